#pragma once

#include "goals/HalfYearReview.h"
#include "platform/Calendar.h"
#include "platform/PreferenceStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace wendril::HalfYearReview {

// The answers of an unfinished review, kept so that closing the sheet loses
// nothing. One draft at a time, tied to its review by `reviewKey`.
struct Draft {
    QString reviewKey;
    int step = 0;                             // 0..2, the index into `stepTitles`
    std::map<QString, Choice> choices;        // only the goals the user chose for
    std::set<QString> starred;                // goal ids and new-goal keys
    std::vector<NewGoal> newGoals;            // in the order added
    std::map<QString, QString> nextSteps;     // goal id or new-goal key -> text as typed
    // The goals the second step listed when last built; absent until it was
    // entered. Tells which focus goals are new to the list on a rebuild.
    std::optional<std::set<QString>> listedLastTime;

    // The stored JSON form, and its reading (absent when unreadable).
    QByteArray toJson() const;
    static std::optional<Draft> fromJson(const QByteArray& json);

    friend bool operator==(const Draft&, const Draft&) = default;
};

// The draft kept in the preferences.
struct DraftStore {
    PreferenceStore& defaults;

    static inline const QString defaultsKey = QStringLiteral("goalReview.draft");

    // The stored draft; absent when none is stored or it cannot be read.
    std::optional<Draft> load() const;
    // Replaces whatever is stored, readable or not.
    void save(const Draft& draft) const;
    void clear() const;
};

// Reviews started without a window share this key.
inline const QString undatedDraftKey = QStringLiteral("undated");

// The review date's day string ("%04d-%02d-%02d"), or "undated".
QString draftKey(const std::optional<QDateTime>& reviewDate, const Calendar& calendar);

// The stored draft when it belongs to the review of `key`, cleaned of
// choices for goals no longer under review and of stars, next steps and
// listed goals that name goals no longer there; absent otherwise.
std::optional<Draft> resume(const std::optional<Draft>& stored, const QString& key,
    const std::set<QString>& candidateIds, const std::set<QString>& goalIds);

}  // namespace wendril::HalfYearReview
