/*
 * Plans tasks onto a day and arranges them in the ordered sections of that day's page. Each
 * single-task operation loads the stored row by id, edits a copy and hands both to `save`, which
 * compares the two, stores the changed columns and logs one history row. The Change it returns
 * holds the row before and after, along with any neighbours renumbered to make room, and
 * `undoPairs` turns that into the list to reverse. Batches go through `place` one task at a time
 * and reread the day's rows in between, because each move can shift the positions the next one
 * relies on.
 */
#include "writes/DayPlanWrites.h"

#include "coding/Records.h"
#include "database/TaskDirtyMarking.h"
#include "database/TaskRequests.h"
#include "models/ActivityLog.h"
#include "models/ScheduleChangeDetails.h"
#include "planning/PinnedSlotMath.h"

#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace wendril::DayPlanWrites {

namespace {

// History action for a move inside one section; `place` logs a move into another section as pinned
// instead.
const QString reordered = QStringLiteral("reordered");

// Any row with that key, whatever its state: a trashed or finished task is
// found too, so `unplan` and `unplace` can tidy it.
WendrilTask fetch(Database& db, const QString& id)
{
    // An empty id raises the same error as a missing row, so `placeAll` passes over both alike.
    if (id.isEmpty())
        throw WriteError::taskNotFound();
    if (std::optional<WendrilTask> task = Records::fetchByKey<WendrilTask>(db, id))
        return *task;
    throw WriteError::taskNotFound();
}

// The window is half-open: a task planned exactly at the next midnight belongs to the next day,
// and one without a planned time lies in no window.
bool liesIn(const WendrilTask& task, const DayWindow& window)
{
    return task.plannedAt && *task.plannedAt >= window.start && *task.plannedAt < window.end;
}

// The note test comes first, so a completed note is reported as a note, not as finished.
std::optional<Skip> skipReason(const WendrilTask& task)
{
    if (task.isNote())
        return Skip::note;
    if (task.completed || task.canceled)
        return Skip::finished;
    return std::nullopt;
}

// The same row stands as before and after with the changed flag off, which makes `undoPairs`
// return nothing for it.
Change unchanged(const WendrilTask& task)
{
    return Change{task, task, false, std::nullopt, false, {}, std::nullopt};
}

bool differs(const WendrilTask& before, const WendrilTask& after)
{
    return !TaskDirtyMarking::changedColumns(before, after).isEmpty();
}

// Saves `after` when it differs from `before`: marked for sync, out of sync
// quarantine (the push gets a fresh try with the new values), changed columns
// only, one history row. Returns the row as saved, or absent when nothing
// was written.
std::optional<WendrilTask> save(Database& db, const WendrilTask& before, WendrilTask after, const QString& action,
    const QString& details, const WriteOrigin& origin)
{
    // Compared before the sync mark and the quarantine reset are applied, so a call that edits
    // nothing leaves a quarantined task in quarantine and logs no history.
    if (!differs(before, after))
        return std::nullopt;
    after.markEdited(before, db);
    after.syncQuarantinedAt.reset();
    after.syncLastError.reset();
    TaskDirtyMarking::saveChangedColumns(db, before, after);
    Records::insert(db, origin.historyRow(before.id, action, details));
    return after;
}

// The order number and the stamp describe the pin, so the three fields are cleared together and
// none outlives the section it belonged to.
void clearPin(WendrilTask& task)
{
    task.pinnedType.reset();
    task.sortIndexPinned.reset();
    task.pinnedAt.reset();
}

void leaveSomeday(WendrilTask& task)
{
    task.someday = false;
    task.somedayAt.reset();
}

DayPlanBuckets dayBuckets(Database& db, const DayWindow& window)
{
    return DayPlanBuckets::pinned(TaskRequests::pinnedDayRequest(window.start, window.end).fetchAll(db));
}

// Rewrites the rows' order numbers to 0, 2, 4, ... so that every odd number
// falls between two of them. These rows only make room: they are marked for
// sync but get no history row and keep their sync quarantine.
std::vector<TaskPair> renumber(Database& db, const std::vector<WendrilTask>& rows)
{
    std::vector<TaskPair> pairs;
    pairs.reserve(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const WendrilTask& stored = rows[k];
        WendrilTask renumbered = stored;
        renumbered.sortIndexPinned = 2.0 * static_cast<double>(k);
        if (differs(stored, renumbered)) {
            renumbered.markEdited(stored, db);
            TaskDirtyMarking::saveChangedColumns(db, stored, renumbered);
        }
        // A row whose number was already right still gets a pair, although nothing was written for
        // it.
        pairs.emplace_back(stored, renumbered);
    }
    return pairs;
}

}  // namespace

QString rawValue(Skip skip)
{
    return skip == Skip::note ? QStringLiteral("note") : QStringLiteral("finished");
}

QString reason(Skip skip)
{
    return skip == Skip::note ? noteSkipReason : finishedSkipReason;
}

std::vector<TaskPair> Change::undoPairs() const
{
    if (!changed)
        return {};
    // Neighbours come first and the moved task last, the order in which `place` wrote them.
    std::vector<TaskPair> pairs = renumbered;
    pairs.emplace_back(before, after);
    return pairs;
}

// The end comes from the calendar rather than from adding 24 hours, since a day with a clock
// change can last 23 or 25. The fixed 86400 seconds serve only when the calendar gives no next
// day.
DayWindow dayWindow(const QDateTime& day, const Calendar& calendar)
{
    const QDateTime start = calendar.startOfDay(day);
    const std::optional<QDateTime> next = calendar.addingDays(start, 1);
    return DayWindow{start, next ? calendar.startOfDay(*next) : start.addSecs(86400)};
}

// A pin counts only on the day the task is planned for; on any other day the result is absent even
// if a pin type is stored.
std::optional<DayPageSection> placement(const WendrilTask& task, const QDateTime& day, const Calendar& calendar)
{
    if (!liesIn(task, dayWindow(day, calendar)))
        return std::nullopt;
    return pinnedSection(task.pinnedType);
}

// The match is exact, and an absent or unknown name falls to Other.
DayPageSection section(const std::optional<QString>& name)
{
    if (name == QStringLiteral("big3"))
        return DayPageSection::big3;
    if (name == QStringLiteral("evening"))
        return DayPageSection::evening;
    return DayPageSection::other;
}

// Counts distinct listed ids that occur in the pairs. With pairs for A, B and C and the ids A, A,
// D the result is 1: the repeated A counts once, D has no pair, and B and C were not asked for.
int changedTaskCount(const std::vector<TaskPair>& pairs, const QStringList& ids)
{
    QSet<QString> touched;
    for (const TaskPair& pair : pairs)
        touched.insert(pair.first.id);
    QSet<QString> counted;
    for (const QString& id : ids) {
        if (touched.contains(id))
            counted.insert(id);
    }
    return static_cast<int>(counted.size());
}

Change nominate(
    Database& db, const QString& id, const QDateTime& day, const WriteOrigin& origin, const Calendar& calendar)
{
    const WendrilTask task = fetch(db, id);
    if (std::optional<Skip> skip = skipReason(task)) {
        Change change = unchanged(task);
        change.skipped = skip;
        return change;
    }
    const DayWindow window = dayWindow(day, calendar);
    WendrilTask after = task;
    // A task already on this day keeps its planned time and its section. One coming from another
    // day, or from none, starts at the window's first moment without a pin, as its old section
    // belonged to the other day.
    if (!liesIn(task, window)) {
        after.plannedAt = window.start;
        clearPin(after);
    }
    leaveSomeday(after);
    const std::optional<WendrilTask> saved = save(db, task, after, ActivityLog::Action::scheduled,
        ScheduleChangeDetails::json(task.plannedAt, after.plannedAt), origin);
    if (!saved)
        return unchanged(task);
    return Change{task, *saved, true, std::nullopt, false, {}, std::nullopt};
}

// Notes and finished tasks are not skipped here, unlike in `nominate` and `place`. The someday
// state stays as it was unless the caller asks to clear it.
Change unplan(Database& db, const QString& id, SomedayFlag someday, const WriteOrigin& origin)
{
    const WendrilTask task = fetch(db, id);
    WendrilTask after = task;
    after.plannedAt.reset();
    clearPin(after);
    if (someday == SomedayFlag::clear)
        leaveSomeday(after);
    const std::optional<WendrilTask> saved = save(db, task, after, ActivityLog::Action::scheduled,
        ScheduleChangeDetails::json(task.plannedAt, std::nullopt), origin);
    if (!saved)
        return unchanged(task);
    return Change{task, *saved, true, std::nullopt, false, {}, std::nullopt};
}

Change unplace(Database& db, const QString& id, const WriteOrigin& origin)
{
    const WendrilTask task = fetch(db, id);
    WendrilTask after = task;
    clearPin(after);
    QJsonObject extra;
    // Read from the row as loaded, because the copy has already lost its pin.
    if (task.pinnedType)
        extra.insert(QStringLiteral("from_pinned_type"), *task.pinnedType);
    const std::optional<WendrilTask> saved = save(db, task, after, ActivityLog::Action::unpinned,
        ScheduleChangeDetails::json(task.plannedAt, after.plannedAt, extra), origin);
    if (!saved)
        return unchanged(task);
    return Change{task, *saved, true, std::nullopt, false, {}, std::nullopt};
}

Change place(Database& db, const QString& id, DayPageSection section, const QDateTime& day,
    std::optional<int> index, int overflowIndex, const WriteOrigin& origin, const std::optional<QString>& source,
    const Calendar& calendar)
{
    const WendrilTask task = fetch(db, id);
    if (std::optional<Skip> skip = skipReason(task)) {
        Change change = unchanged(task);
        change.skipped = skip;
        return change;
    }

    const DayWindow window = dayWindow(day, calendar);
    const bool inWindow = liesIn(task, window);
    // A pin left from another day counts as no section, so such a task is treated as new to the
    // page and may overflow.
    const std::optional<DayPageSection> current = inWindow ? pinnedSection(task.pinnedType) : std::nullopt;
    const DayPlanBuckets buckets = dayBuckets(db, window);

    // A task new to the Big 3 needs a free open slot; finished Big 3 tasks
    // hold none, and a task moving within the Big 3 frees its own.
    bool overflowed = false;
    DayPageSection target = section;
    if (section == DayPageSection::big3 && current != DayPageSection::big3) {
        int openOthers = 0;
        for (const WendrilTask& row : buckets.openBig3) {
            if (row.id != task.id)
                ++openOthers;
        }
        if (openOthers >= DayPlanBuckets::big3Capacity) {
            target = DayPageSection::other;
            overflowed = true;
        }
    }
    const std::vector<WendrilTask>& rows = buckets.rows(target);
    const bool sameSection = current == target;

    std::optional<int> currentIndex;
    if (sameSection) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].id == task.id) {
                currentIndex = static_cast<int>(i);
                break;
            }
        }
    }

    int insertion = 0;
    // Overflow takes precedence, since `index` was meant for the full Big 3 and not for Other.
    // Without an index, a task already in the section stays put and a new one goes to the end.
    if (overflowed)
        insertion = overflowIndex;
    else if (index)
        insertion = *index;
    else if (sameSection)
        return Change{task, task, false, current, false, {}, std::nullopt};
    else
        insertion = static_cast<int>(rows.size());

    if (PinnedSlotMath::isSameLocation(insertion, currentIndex))
        return Change{task, task, false, target, overflowed, {}, std::nullopt};

    std::vector<WendrilTask> others;
    std::vector<std::optional<double>> otherIndexes;
    for (const WendrilTask& row : rows) {
        if (row.id != task.id) {
            others.push_back(row);
            otherIndexes.push_back(row.sortIndexPinned);
        }
    }
    // `insertion` counts places in `rows`, which may still hold the task, whereas `others` leaves
    // it out, so the place is converted before a number is chosen.
    const int adjusted = PinnedSlotMath::adjustedInsertionIndex(insertion, currentIndex);

    WendrilTask after = task;
    if (!inWindow)
        after.plannedAt = window.start;
    leaveSomeday(after);
    after.pinnedType = static_cast<qint64>(target);
    // `settlingPull` compares this stamp to tell a section chosen for the new day from one carried
    // over from the old day.
    after.pinnedAt = origin.now;

    const PinnedSlotMath::Outcome outcome = PinnedSlotMath::sortIndex(adjusted, otherIndexes);
    after.sortIndexPinned = outcome.number;
    // Checked before `renumber`, so neighbours are not rewritten for a move that saves nothing.
    // `save` repeats the test on the same two rows, which is why `saved` is sure to hold a value
    // below.
    if (!differs(task, after))
        return Change{task, task, false, target, overflowed, {}, std::nullopt};

    std::vector<TaskPair> renumbered;
    // The task's number was fixed above and must fit the new numbering: with neighbours at 0, 2
    // and 4, a 1 puts it between the first and the second.
    if (outcome.kind == PinnedSlotMath::Outcome::Kind::Renormalize)
        renumbered = renumber(db, others);

    QJsonObject extra;
    extra.insert(QStringLiteral("pinned_type"), static_cast<qint64>(target));
    extra.insert(QStringLiteral("sort_index_pinned"), outcome.number);
    if (source)
        extra.insert(QStringLiteral("source"), *source);
    if (overflowed)
        extra.insert(QStringLiteral("overflow"), true);
    const QString action = sameSection ? reordered : ActivityLog::Action::pinned;
    const std::optional<WendrilTask> saved = save(db, task, after, action,
        ScheduleChangeDetails::json(task.plannedAt, after.plannedAt, extra), origin);
    return Change{task, *saved, true, target, overflowed, std::move(renumbered), std::nullopt};
}

std::vector<Change> placeAll(Database& db, const QStringList& ids, DayPageSection section, const QDateTime& day,
    std::optional<int> index, const WriteOrigin& origin, const std::optional<QString>& source,
    const Calendar& calendar)
{
    const DayWindow window = dayWindow(day, calendar);
    const QSet<QString> batch(ids.cbegin(), ids.cend());

    // The batch lands in front of the first row at or after `index` that is
    // not part of it; that row stays the anchor while the batch moves in.
    std::optional<QString> anchor;
    // With rows A, B, C, index 1 and the batch B, X, the search starts at B, skips it as part of
    // the batch and anchors on C; the section ends up as A, B, X, C. A negative index counts as 0.
    if (index) {
        const DayPlanBuckets buckets = dayBuckets(db, window);
        const std::vector<WendrilTask>& rows = buckets.rows(section);
        for (std::size_t i = static_cast<std::size_t>(std::max(*index, 0)); i < rows.size(); ++i) {
            if (!batch.contains(rows[i].id)) {
                anchor = rows[i].id;
                break;
            }
        }
    }

    std::vector<Change> changes;
    int overflows = 0;
    for (const QString& id : ids) {
        std::optional<int> position;
        if (index) {
            const DayPlanBuckets buckets = dayBuckets(db, window);
            const std::vector<WendrilTask>& rows = buckets.rows(section);
            // Without an anchor, because the index was past the end or only batch rows followed
            // it, each task goes to the end, which keeps the batch in order.
            position = static_cast<int>(rows.size());
            for (std::size_t i = 0; anchor && i < rows.size(); ++i) {
                if (rows[i].id == *anchor) {
                    position = static_cast<int>(i);
                    break;
                }
            }
        }
        try {
            // `overflows` serves as the place in Other: the first task moved there lands at 0 and
            // the next at 1, so they keep their batch order ahead of the rows already there.
            Change change = place(db, id, section, day, position, overflows, origin, source, calendar);
            if (change.changed && change.overflowed)
                ++overflows;
            changes.push_back(std::move(change));
        } catch (const WriteError& error) {
            // A task that no longer exists is left out, so the result can be shorter than `ids`
            // and must not be matched to it by position. Any other error ends the batch.
            if (error.kind() != WriteError::Kind::TaskNotFound)
                throw;
        }
    }
    return changes;
}

}  // namespace wendril::DayPlanWrites
