#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace wendril {

// A brief the model wrote that decodes but breaks a content rule. The
// description is the sentence sent back to the model in the corrective call.
class BriefValidationError : public std::runtime_error {
public:
    enum class Kind {
        tooManyBig3, invalidTargetSection, emptyVerdict, emptyRationale, emptyCaptureTitle, emptyCaptureSourceRef
    };

    static BriefValidationError tooManyBig3(int count);
    static BriefValidationError invalidTargetSection(const QString& value);
    static BriefValidationError emptyVerdict();
    static BriefValidationError emptyRationale();
    static BriefValidationError emptyCaptureTitle();
    static BriefValidationError emptyCaptureSourceRef();

    Kind kind() const { return kind_; }
    int count() const { return count_; }
    const QString& value() const { return value_; }
    QString description() const { return QString::fromUtf8(what()); }

    friend bool operator==(const BriefValidationError& a, const BriefValidationError& b)
    {
        return a.kind_ == b.kind_ && a.count_ == b.count_ && a.value_ == b.value_;
    }

private:
    BriefValidationError(Kind kind, const QString& message, int count = 0, QString value = {});
    Kind kind_;
    int count_ = 0;
    QString value_;
};

// The morning brief of one day as structured data: the verdict, at most three
// Big 3 picks, what resolved itself, undated capture picks, the rationale
// and an optional capacity warning. Its JSON (`encodedJSON`) is what a day's
// brief row stores and what the model is asked to write (`jsonSchema`).
struct BriefContent {
    struct Big3Item {
        QString title;
        QString reason;                         // the receipt: a fact from the brief's input
        std::optional<QString> existingTaskId;  // absent: the pick proposes a new task
        QString targetSection;                  // "big3", "other" or "evening"
        std::optional<QString> goalId;          // the focus goal the pick serves

        static const QSet<QString>& validTargetSections();
        friend bool operator==(const Big3Item&, const Big3Item&) = default;
    };

    struct HandledItem {
        QString text;
        friend bool operator==(const HandledItem&, const HandledItem&) = default;
    };

    struct CaptureItem {
        QString title;
        QString reason;
        QString sourceRef;  // the finding's stable origin id; the dedup key of its ghost
        friend bool operator==(const CaptureItem&, const CaptureItem&) = default;
    };

    QString verdict;
    std::vector<Big3Item> big3;
    std::vector<HandledItem> handled;
    std::vector<CaptureItem> capture;
    QString rationale;
    std::optional<QString> capacityNote;

    friend bool operator==(const BriefContent&, const BriefContent&) = default;

    // The schema handed to the model: every property required, optional
    // values as string-or-null; the limits live only in `parse`.
    static QJsonObject jsonSchema();

    // Decodes one JSON object (whitespace around it allowed, nothing else)
    // and tests the content rules in a fixed order. Throws DecodingError or
    // the first BriefValidationError.
    static BriefContent parse(const QString& text);
    static BriefContent parse(const QString& text, const QSet<QString>& focusGoalIds);

    // A copy whose Big 3 goal ids are kept only when in the set.
    BriefContent keepingGoalIds(const QSet<QString>& ids) const;

    // Compact JSON with sorted keys; absent optionals are left out.
    QString encodedJSON() const;

    // Decoding without the content rules (the keyed decoder alone).
    static BriefContent decode(const QJsonObject& object);
    QJsonObject toJson() const;
};

}  // namespace wendril
