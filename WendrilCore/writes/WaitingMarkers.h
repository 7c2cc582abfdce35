#pragma once

#include "database/FollowUpQueries.h"
#include "models/FollowUp.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "sql/Database.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

// Keeps a task's follow-up in step with the "#waiting @person" marker of its
// title. Runs inside the caller's write transaction, after the task row is
// saved, so title and follow-up change together. It only renames or closes
// follow-ups a marker made: one set by hand belongs to the user.
namespace WaitingMarkerLink {

struct Outcome {
    enum class Kind { Opened, MovedPerson, Closed, Unchanged };
    Kind kind = Kind::Unchanged;
    std::optional<FollowUp> followUp;  // absent only for `Unchanged`

    static Outcome unchanged() { return {}; }
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The first person of a title that carries the waiting action, else none.
std::optional<QString> waitingPerson(const std::optional<QString>& title);

// After a task write: a title that did not change needs no read at all.
Outcome taskWritten(Database& db, const std::optional<WendrilTask>& before, const WendrilTask& after,
    const QDateTime& now, const Calendar& calendar);

// Opens, renames or closes the task's follow-up for the change of title. A
// refused follow-up write (a name too long, a note) leaves things unchanged;
// only the database's errors come through.
Outcome titleChanged(Database& db, const QString& taskId, const std::optional<QString>& oldTitle,
    const QString& newTitle, const QDateTime& now, const Calendar& calendar);

}  // namespace WaitingMarkerLink

// The reading side of waiting: whether a waiting task keeps its place in the
// day plan, and the notice that says where a task went when it starts waiting.
namespace WaitingQuiet {

inline const QString noticePrefix = QStringLiteral("Waiting on ");
inline const QString noticeUntil = QStringLiteral(" until ");
inline const QString noticeSuffix = QStringLiteral(" · in Waiting");

// A task placed in a section of the active day (or later) stays in the plan.
bool staysInPlan(const WendrilTask& task, const QDateTime& activeDay, const Calendar& calendar);

// "Waiting on <person> until <day> · in Waiting" for a task that has just
// started waiting and leaves the plan; none otherwise.
std::optional<QString> notice(bool wasWaiting, const WendrilTask& task, const std::optional<FollowUp>& followUp,
    const QDateTime& activeDay, const Calendar& calendar, const QLocale& locale);
std::optional<QString> notice(Database& db, const QString& taskId, bool wasWaiting, const QDateTime& activeDay,
    const Calendar& calendar, const QLocale& locale);

// The entries whose task is not already in the day's plan (its Big 3, Other
// and Evening lists), in their order. `Buckets` is the day's plan buckets.
template <class Buckets>
std::vector<WaitingEntry> followUpRows(const std::vector<WaitingEntry>& entries, const Buckets& plan)
{
    QSet<QString> planned;
    for (const auto* list : {&plan.big3, &plan.other, &plan.evening}) {
        for (const auto& task : *list)
            planned.insert(task.id);
    }
    std::vector<WaitingEntry> shown;
    for (const WaitingEntry& entry : entries) {
        if (!planned.contains(entry.followUp.taskId))
            shown.push_back(entry);
    }
    return shown;
}

}  // namespace WaitingQuiet

}  // namespace wendril
