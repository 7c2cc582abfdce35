#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <vector>

namespace wendril {

// One row of Things' TMTask table: a to-do (type 0), a project (1) or a
// heading (2). Its JSON object keeps Things' own column names in mixed case,
// also inside request bodies whose other keys are snake_case.
struct ThingsTask {
    QString uuid;
    QString title;
    std::optional<QString> notes;
    qint64 type = 0;
    qint64 status = 0;
    std::optional<qint64> deadline;   // packed day
    std::optional<qint64> startDate;  // packed day
    qint64 start = 0;
    std::optional<QString> project;
    std::optional<QString> area;
    std::optional<QString> heading;
    qint64 trashed = 0;
    double userModificationDate = 0;
    std::optional<double> stopDate;
    std::optional<QString> repeatingTemplate;

    // The seven keys always; the optional ones only when set; "deadlineAt"
    // beside "deadline": the deadline day's midnight in `zone`, when the
    // packed day converts.
    QJsonObject toJson(const QTimeZone& zone = QTimeZone::systemTimeZone()) const;
    // Strict on the seven required keys (throws DecodingError); optional
    // keys may be absent or null; "deadlineAt" and unknown keys are ignored.
    static ThingsTask fromJson(const QJsonObject& object);

    friend bool operator==(const ThingsTask&, const ThingsTask&) = default;
};

struct ThingsArea {
    QString uuid;
    QString title;

    QJsonObject toJson() const;
    static ThingsArea fromJson(const QJsonObject& object);
    friend bool operator==(const ThingsArea&, const ThingsArea&) = default;
};

// Everything one read of Things yields.
struct ThingsSnapshot {
    std::vector<ThingsTask> tasks;     // to-dos, no repeat templates
    std::vector<ThingsTask> projects;  // projects, no repeat templates
    std::vector<ThingsArea> areas;
    std::vector<ThingsTask> headings;  // untrashed headings
    QStringList templateUuids;
};

// What changed between two snapshots; areas and headings travel whole.
struct ThingsDiff {
    std::vector<ThingsTask> created;
    std::vector<ThingsTask> updated;
    QStringList deleted;
    std::vector<ThingsArea> areas;
    std::vector<ThingsTask> headings;
};

// A deadline the backend asks for or expects: a day or instant as it sent it,
// or none. Where it is optional, no value ("leave it alone") is a third state.
struct ThingsDeadline {
    std::optional<QString> at;  // none: the empty deadline

    static ThingsDeadline empty() { return {}; }
    static ThingsDeadline on(QString text) { return {std::move(text)}; }
    bool isEmpty() const { return !at.has_value(); }
    friend bool operator==(const ThingsDeadline&, const ThingsDeadline&) = default;
};

}  // namespace wendril
