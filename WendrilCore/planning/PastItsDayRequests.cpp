#include "planning/PastItsDayRequests.h"

#include "models/TaskSuggestion.h"
#include "sql/SqlTraits.h"

namespace wendril::TaskRequests {

namespace {

SqlValue carryOverSource()
{
    return SuggestionSource::carryOver().rawValue();
}

SqlValue status(SuggestionStatus value)
{
    return SuggestionStatuses::rawValue(value);
}

}  // namespace

TaskRequest openPast(const PastItsDay::Window& window)
{
    const TaskRequest request{
        {QStringLiteral("trashed_at IS NULL"), QStringLiteral("archived = 0"), QStringLiteral("someday = 0"),
            QStringLiteral("task_type IS NULL"), QStringLiteral("completed = 0"), QStringLiteral("canceled = 0")},
        {},
        {},
        {},
    };
    // Deadlines from a week ago to the end of today belong to today's
    // candidates; a task with a ghost still pending today is carry-over's.
    return request.filtered(excludingWaitingSQL())
        .filtered(TaskPredicate{
            QStringLiteral("NOT (due_at IS NOT NULL AND due_at >= ? AND due_at < ?)"),
            {RowTimestamp::bound(window.dueSince), RowTimestamp::bound(window.todayEnd)},
        })
        .filtered(TaskPredicate{
            QStringLiteral("id NOT IN (SELECT source_ref FROM task_suggestion\n"
                           "           WHERE source = ? AND status = ? AND date = ?\n"
                           "             AND source_ref IS NOT NULL)"),
            {carryOverSource(), status(SuggestionStatus::Pending), window.dayString},
        });
}

TaskRequest openPastDated(const PastItsDay::Window& window)
{
    return openPast(window).filtered(TaskPredicate{
        QStringLiteral("planned_at IS NOT NULL AND planned_at < ?"),
        {RowTimestamp::bound(window.todayStart)},
    });
}

TaskRequest pastItsDayRequest(const PastItsDay::Window& window)
{
    QString passedUnplanned = QStringLiteral(
        "pinned_type IS NULL OR planned_at < ?"
        " OR id IN (SELECT source_ref FROM task_suggestion\n"
        "       WHERE source = ? AND status = ? AND source_ref IS NOT NULL)");
    Arguments arguments{RowTimestamp::bound(window.todayStart), RowTimestamp::bound(window.carryStart), carryOverSource(),
        status(SuggestionStatus::Declined)};
    if (window.closedEnd) {
        passedUnplanned += QStringLiteral(" OR planned_at < ?");
        arguments.push_back(RowTimestamp::bound(*window.closedEnd));
    }
    arguments.push_back(RowTimestamp::bound(window.dueSince));
    arguments.push_back(RowTimestamp::bound(window.todayStart));

    TaskRequest request = openPast(window).filtered(TaskPredicate{
        QStringLiteral("(planned_at IS NOT NULL AND planned_at < ? AND (%1))"
                       " OR (due_at IS NOT NULL AND due_at < ? AND (planned_at IS NULL OR planned_at < ?))")
            .arg(passedUnplanned),
        arguments,
    });
    // The unary plus keeps the order off the planned-day index: walking that
    // index in order would visit every open task, where the two ranges of the
    // open tasks' indexes (planned before today, due before today) hold only
    // the candidates.
    request.ordering = QStringLiteral("+planned_at DESC, created_at ASC");
    return request;
}

TaskRequest pastItsDayRequest(const QDateTime& activeDay, const std::optional<QString>& lastClosedDate,
    int lookbackDays, const Calendar& calendar)
{
    return pastItsDayRequest(PastItsDay::window(activeDay, lastClosedDate, lookbackDays, calendar));
}

}  // namespace wendril::TaskRequests
