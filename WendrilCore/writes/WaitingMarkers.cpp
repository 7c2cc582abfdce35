/*
 * Turns a change in a task's title into a change of its follow-up, and words the notice shown when
 * a task starts waiting. titleChanged compares the person read from the old title with the one
 * from the new, then closes, renames or opens; taskWritten stands in front of it and drops writes
 * whose whole title is the same. Nothing is kept between calls: the rows are read through the
 * Database passed in, inside the caller's transaction. On the notice side, one overload loads the
 * task and its open follow-up and the other decides and builds the sentence.
 */
#include "writes/WaitingMarkers.h"

#include "coding/Records.h"
#include "days/DayNavigation.h"
#include "models/TaskMarkers.h"
#include "writes/FollowUpWrites.h"

namespace wendril {

namespace WaitingMarkerLink {

namespace {

using Kind = Outcome::Kind;

// Gives a marker-made follow-up the marker's new person; the day stays.
Outcome renamed(Database& db, FollowUp followUp, const QString& person)
{
    // The names are compared exactly, so a marker going from "anna" to "Anna" still counts as a
    // new name here.
    if (!followUp.createdByParse || followUp.personName == person)
        return Outcome::unchanged();
    const std::optional<QString> name = FollowUpRules::normalizedPersonName(person);
    if (!name)
        return Outcome::unchanged();
    // followUp is this function's own copy, so the stored row keeps the old person until the
    // update below.
    followUp.personName = *name;
    followUp.isDirty = true;
    if (!Records::update(db, followUp))
        Records::insert(db, followUp);
    return {Kind::MovedPerson, followUp};
}

// Without an open follow-up this does nothing, so respelling the person after the wait was closed
// does not start it again.
Outcome renameOnly(Database& db, const QString& taskId, const QString& person)
{
    std::optional<FollowUp> open = FollowUpQueries::open(db, taskId);
    if (!open)
        return Outcome::unchanged();
    return renamed(db, std::move(*open), person);
}

Outcome openOrRename(Database& db, const QString& taskId, const QString& person, const QDateTime& now,
    const Calendar& calendar)
{
    // An open follow-up set by hand also ends here: renamed leaves it alone, and no second one is
    // opened beside it.
    if (std::optional<FollowUp> open = FollowUpQueries::open(db, taskId))
        return renamed(db, std::move(*open), person);
    const std::optional<WendrilTask> task = Records::fetchByKey<WendrilTask>(db, taskId);
    // A finished, archived or trashed task gets no new follow-up, though one still open was
    // already handled above.
    if (!task || task->completed || task->canceled || task->archived || task->trashedAt)
        return Outcome::unchanged();
    const QString day = FollowUpRules::defaultDay(now, FollowUpRules::parsedDaysOut, calendar);
    return {Kind::Opened, FollowUpWrites::setWaiting(db, taskId, person, day, std::nullopt,
        FollowUpWrites::WaitingSource::titleMarker, now)};
}

Outcome closeMarkerFollowUp(Database& db, const QString& taskId, const QDateTime& now)
{
    const std::optional<FollowUp> open = FollowUpQueries::open(db, taskId);
    if (!open || !open->createdByParse)
        return Outcome::unchanged();
    return {Kind::Closed, FollowUpWrites::close(db, open->id, FollowUpState::Cancelled, now)};
}

}  // namespace

// An absent title gives no person, so a task with no earlier row is treated like one whose old
// title had no marker.
std::optional<QString> waitingPerson(const std::optional<QString>& title)
{
    if (!title)
        return std::nullopt;
    return TaskMarkers::parse(*title).waitingPerson();
}

Outcome taskWritten(Database& db, const std::optional<WendrilTask>& before, const WendrilTask& after,
    const QDateTime& now, const Calendar& calendar)
{
    if (before && before->title == after.title)
        return Outcome::unchanged();
    return titleChanged(db, after.id, before ? std::optional<QString>(before->title) : std::nullopt, after.title, now,
        calendar);
}

Outcome titleChanged(Database& db, const QString& taskId, const std::optional<QString>& oldTitle,
    const QString& newTitle, const QDateTime& now, const Calendar& calendar)
{
    const std::optional<QString> oldPerson = waitingPerson(oldTitle);
    const std::optional<QString> newPerson = waitingPerson(newTitle);
    if (!oldPerson && !newPerson)
        return Outcome::unchanged();
    // Only the person counts: rewording the rest of the title leaves the follow-up as it is,
    // without a query.
    if (oldPerson && newPerson && *oldPerson == *newPerson)
        return Outcome::unchanged();
    try {
        // From "Call #waiting @Anna" to "Call" there is an old person but no new one, so the wait
        // is cancelled.
        if (!newPerson)
            return closeMarkerFollowUp(db, taskId, now);
        // Equal names have already returned, so an equal key here means the same person written
        // differently. This must be tested before openOrRename, which could open a new follow-up
        // for a mere respelling.
        if (oldPerson && TaskMarkers::key(*oldPerson) == TaskMarkers::key(*newPerson))
            return renameOnly(db, taskId, *newPerson);
        return openOrRename(db, taskId, *newPerson, now, calendar);
    } catch (const FollowUpWrites::WriteError&) {
        // The marker is only a hint: a follow-up the writes refuse is no
        // reason to fail the task write that carried it.
        return Outcome::unchanged();
    }
}

}  // namespace WaitingMarkerLink

namespace WaitingQuiet {

// The bound is the start of the active day, not its current moment: with activeDay at 14:00 on 5
// March, a task planned for 00:00 that day stays, and one planned for 4 March does not.
bool staysInPlan(const WendrilTask& task, const QDateTime& activeDay, const Calendar& calendar)
{
    return task.pinnedType.has_value() && !task.taskType.has_value() && !task.trashedAt && task.plannedAt
        && *task.plannedAt >= calendar.startOfDay(activeDay);
}

std::optional<QString> notice(bool wasWaiting, const WendrilTask& task, const std::optional<FollowUp>& followUp,
    const QDateTime& activeDay, const Calendar& calendar, const QLocale& locale)
{
    if (wasWaiting)
        return std::nullopt;
    // The caller supplies the pair, so a closed follow-up or one of another task gives no notice.
    if (!followUp || !followUp->isOpen() || followUp->taskId != task.id)
        return std::nullopt;
    if (staysInPlan(task, activeDay, calendar))
        return std::nullopt;

    // The stored text is the fallback when it cannot be turned into a date.
    QString dayText = followUp->followUpOn;
    if (const std::optional<QDateTime> start = DayNavigation::date(followUp->followUpOn, calendar)) {
        const QDate day = calendar.day(*start);
        const QDate active = calendar.day(activeDay);
        // The year must match too, or the same month of another year would lose its month name.
        // With 28 January 2026 active, 30 January reads "Fri 30" and 2 February reads "Mon 2 Feb"
        // in English.
        const bool sameMonth = day.year() == active.year() && day.month() == active.month();
        dayText = locale.toString(day, sameMonth ? QStringLiteral("ddd d") : QStringLiteral("ddd d MMM"));
    }
    return noticePrefix + followUp->personName + noticeUntil + dayText + noticeSuffix;
}

std::optional<QString> notice(Database& db, const QString& taskId, bool wasWaiting, const QDateTime& activeDay,
    const Calendar& calendar, const QLocale& locale)
{
    // Tested here as well as in the other overload, to spare both queries.
    if (wasWaiting)
        return std::nullopt;
    const std::optional<WendrilTask> task = Records::fetchByKey<WendrilTask>(db, taskId);
    if (!task)
        return std::nullopt;
    return notice(false, *task, FollowUpQueries::open(db, taskId), activeDay, calendar, locale);
}

}  // namespace WaitingQuiet

}  // namespace wendril
