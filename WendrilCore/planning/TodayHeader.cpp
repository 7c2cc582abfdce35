/*
 * Decides whether a day opens on the first page or on its plan, keeps the record of settled days
 * behind that choice, and words the first page. `recordsSettle` is the shared threshold: `stage`
 * applies it to the rows it is given, and `SettledDays::arrive` uses it before recording a day. In
 * `SettledDays`, each method here that adds or drops an undo step keeps the two maps in line, so a
 * step belongs to a recorded day. The Day One functions are separate and work from flags and
 * counts passed by the caller, apart from one database lookup.
 */
#include "planning/TodayHeader.h"

#include "days/DayNavigation.h"
#include "planning/DatedCandidates.h"
#include "sql/SqlTraits.h"

namespace wendril::TodayHeader {

int wrapUpHour(std::optional<qint64> stored)
{
    // Zero and negative values count as unset. There is no upper limit: with 24, the evening test
    // in `stage` never matches, because an hour is at most 23.
    if (!stored || *stored < 1)
        return defaultWrapUpHour;
    return int(*stored);
}

// The first matching test wins, so their order is the rule. A past day is settled even while the
// caller holds the first page, and a hold in turn beats a recorded settle or a full Big 3. The
// arrival hour matters only for the active day; a later day that is not settled shows the first
// page at any hour. With a wrap-up hour of 17, arriving on an unsettled active day at 18 gives the
// plan.
Stage stage(const QDateTime& day, const QDateTime& activeDay, int big3Rows, bool isSettled, bool isHoldingSettle,
    const QDateTime& arrival, int wrapUpHour, const Calendar& calendar)
{
    const QDate shown = calendar.day(day);
    const QDate active = calendar.day(activeDay);
    if (shown < active)
        return Stage::Settled;
    if (isHoldingSettle)
        return Stage::FirstPage;
    if (isSettled || recordsSettle(big3Rows))
        return Stage::Settled;
    if (shown > active)
        return Stage::FirstPage;
    // Late in the evening, or after midnight before the day flips, the user
    // wants the planned day rather than the morning question.
    const int hour = calendar.hour(arrival);
    return hour >= wrapUpHour || hour < DayNavigation::dayFlipHour ? Stage::Settled : Stage::FirstPage;
}

bool recordsSettle(int big3Rows)
{
    return big3Rows > 2;
}

SettledDays SettledDays::fromStored(const QMap<QString, QString>& stored)
{
    SettledDays settled;
    settled.recordedOn = stored;
    return settled;
}

SettledDays SettledDays::fromLegacyDays(const QSet<QString>& days)
{
    SettledDays settled;
    for (const QString& day : days)
        settled.recordedOn.insert(day, QString());
    return settled;
}

QSet<QString> SettledDays::days() const
{
    const QList<QString> keys = recordedOn.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

void SettledDays::settle(const QString& day, const QString& recordedOnDay, std::optional<int> byUndoStep)
{
    // Settling by hand drops any earlier undo step, so a later `undone` cannot take the day back.
    if (!byUndoStep) {
        undoSteps.remove(day);
        recordedOn.insert(day, recordedOnDay);
        return;
    }
    // A day already settled keeps its record: a later full Big 3 must not
    // make a hand settle undoable.
    if (contains(day))
        return;
    undoSteps.insert(day, *byUndoStep);
    recordedOn.insert(day, recordedOnDay);
}

void SettledDays::arrive(const QString& day, const QString& recordedOnDay, int big3Rows, std::optional<int> undoStep)
{
    // The `contains` test is needed here as well as in `settle`: without an undo step, `settle`
    // would overwrite the existing record and remove its step.
    if (!recordsSettle(big3Rows) || contains(day))
        return;
    settle(day, recordedOnDay, undoStep);
}

bool SettledDays::undone(int toDepth)
{
    // Days are collected first and removed afterwards, because removing entries from the map
    // during the loop would invalidate its iterator. With `toDepth` 4, a day settled by step 5 is
    // forgotten and one settled by step 4 stays.
    QStringList undoneDays;
    for (auto it = undoSteps.cbegin(); it != undoSteps.cend(); ++it) {
        if (it.value() > toDepth)
            undoneDays.append(it.key());
    }
    for (const QString& day : undoneDays) {
        undoSteps.remove(day);
        recordedOn.remove(day);
    }
    return !undoneDays.isEmpty();
}

void SettledDays::prune(const QDateTime& activeDay, const Calendar& calendar)
{
    // Days are compared as text, which relies on day strings sorting in date order. Both the day
    // and the day it was recorded on must pass: a Friday settled on Thursday is dropped once
    // Friday is active, so Friday can open on its first page again.
    const QString today = DayNavigation::dayString(activeDay, calendar);
    for (auto it = recordedOn.begin(); it != recordedOn.end();) {
        if (it.key() < today || it.value() < today)
            it = recordedOn.erase(it);
        else
            ++it;
    }
    // Runs after the records are pruned, so that no undo step outlives its day.
    for (auto it = undoSteps.begin(); it != undoSteps.end();) {
        if (!recordedOn.contains(it.key()))
            it = undoSteps.erase(it);
        else
            ++it;
    }
}

QString settleLabel(int filledLines)
{
    if (filledLines == 0)
        return QStringLiteral("Skip");
    return QStringLiteral("Start with %1").arg(filledLines);
}

std::optional<QString> eyebrow(const QDateTime& day, const QDateTime& activeDay, const Calendar& calendar)
{
    switch (dayDistance(day, activeDay, calendar)) {
    case 0:
        return QStringLiteral("TODAY");
    case 1:
        return QStringLiteral("TOMORROW");
    default:
        return std::nullopt;
    }
}

QString question(const QDateTime& day, const QDateTime& activeDay, const Calendar& calendar)
{
    return QStringLiteral("What would make %1 a win?").arg(dayPhrase(day, activeDay, calendar));
}

QString lineLabel(int line)
{
    return QStringLiteral("Big 3, line %1").arg(line);
}

QString linePlaceholder(bool isDayOne, bool hasSuggestions)
{
    if (isDayOne && hasSuggestions)
        return QStringLiteral("Type a task, or star one below");
    return QStringLiteral("Type a task");
}

int dayDistance(const QDateTime& day, const QDateTime& reference, const Calendar& calendar)
{
    // The reference goes first, so later days are positive and earlier ones negative;
    // `leftoverPhrase` relies on that sign.
    return calendar.daysBetween(reference, day).value_or(0);
}

QString dayPhrase(const QDateTime& day, const QDateTime& activeDay, const Calendar& calendar)
{
    if (dayDistance(day, activeDay, calendar) == 1)
        return QStringLiteral("tomorrow");
    return DatedCandidates::dayPhrase(day, activeDay, calendar);
}

namespace DayOne {

bool isActive(bool hasRunBefore, bool isStarted, bool isDone)
{
    // Being done overrides the other flags. A started Day One stays active on later runs, when
    // `hasRunBefore` is true.
    return !isDone && (!hasRunBefore || isStarted);
}

bool ends(int big3Rows, bool placedBig3Before)
{
    return big3Rows >= 3 || placedBig3Before;
}

bool hasPlacedBig3Before(Database& db, const QDateTime& activeDay)
{
    // The inner `LIMIT 1` stops the search at the first match, so the count is 0 or 1 however many
    // tasks qualify. The comparison is strict: a task planned exactly at `activeDay` does not
    // count.
    static const QString sql = QStringLiteral(
        "SELECT COUNT(*) FROM (SELECT 1 FROM task WHERE pinned_type = 0 AND planned_at IS NOT NULL "
        "AND planned_at < ? LIMIT 1)");
    return db.fetchValue<qint64>(sql, {RowTimestamp::format(activeDay)}).value_or(0) > 0;
}

// Earlier tests take precedence: waiting for the first pull hides a running import, and an import
// holds the slot only until it is settled. The connect question needs all three signs of an empty
// start, so one typed task or one connected app is enough to give the suggestions slot, even with
// no suggestions to show.
Slot slot(bool isDayOne, bool isAwaitingFirstPull, std::optional<IntegrationProvider> importing, int importedCount,
    bool isImportSettled, bool hasConnectedApp, bool hasTypedTask, int suggestionCount)
{
    if (!isDayOne)
        return Slot::suggestions();
    if (isAwaitingFirstPull)
        return Slot::waiting();
    if (importing && !isImportSettled)
        return Slot::importing(*importing, importedCount);
    if (suggestionCount <= 0 && !hasConnectedApp && !hasTypedTask)
        return Slot::connect();
    return Slot::suggestions();
}

QString importLine(IntegrationProvider provider, int count)
{
    return QStringLiteral("%1 %2 from %3")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("task") : QStringLiteral("tasks"))
        .arg(IntegrationProviders::displayName(provider));
}

}  // namespace DayOne

}  // namespace wendril::TodayHeader
