/*
 * Turns database reads for one day into the fields and signals a page binds to. Each observation
 * pairs a static fetch, which builds a plain value from the database alone, with an apply step on
 * the model that publishes that value field by field. The day they share is `todayAnchor_`:
 * `startObserving()` copies it into the closures, so it has to be moved before the observations
 * are restarted. The weekly review state takes another path: it is computed on demand from
 * markers, preferences and clock, and only the value last told is stored.
 */
#include "stores/TodayViewModel.h"

#include "assistant/CarryLeftovers.h"
#include "coding/Records.h"
#include "database/TaskRequests.h"
#include "days/DayNavigation.h"
#include "planning/CarryOverEngine.h"
#include "planning/TodayHeader.h"
#include "reviews/WeekReviewSchedule.h"
#include "sql/Database.h"
#include "stores/StoreSupport.h"
#include "utilities/ObservedPreferences.h"

namespace wendril::stores {

// `todayAnchor_` is computed through the member `calendar_`, since the parameter has already been
// moved from. This relies on `calendar_` being declared before `todayAnchor_` in the class,
// because members are initialised in declaration order.
TodayViewModel::TodayViewModel(DatabaseManager& db, const Clock& clock, std::function<Calendar()> calendar,
    const PreferenceStore& preferences, QObject* parent)
    : QObject(parent)
    , db_(db)
    , clock_(clock)
    , calendar_(std::move(calendar))
    , preferences_(preferences)
    , plan_(DayPlanBuckets::empty())
    , carrySourcePhrase_(CarryOverEngine::Texts::fromYesterday)
    , todayAnchor_(DayNavigation::activeDay(clock.now(), calendar_()))
{
    // Needs `todayAnchor_`, which the initialiser list has set by now.
    startObserving();
    // Assigned directly rather than published: this is the baseline that later refreshes are
    // compared with, and nobody can be connected to the new object yet.
    weeklyReviewPending_ = isWeeklyReviewPending();
    // These are the stored inputs of `isDue` that live in this model. The morning plan and last
    // closed markers are left out because the review's due state does not read them. A new input
    // to `isWeeklyReviewPending()` needs a trigger here or in the preference list below.
    for (auto signal : {&TodayViewModel::lastWeeklyReviewDateChanged, &TodayViewModel::historyStartDayChanged,
             &TodayViewModel::todayAnchorChanged})
        connect(this, signal, this, &TodayViewModel::refreshWeeklyReviewPending);
    utilities::followPreferences(this, preferences_,
        {WeekReviewSchedule::reviewDayKey, WeekReviewSchedule::foldPositionKey}, [this] { refreshWeeklyReviewPending(); });
}

void TodayViewModel::refreshWeeklyReviewPending()
{
    // The new state is worked out afresh and set against the one last told, so several triggers in
    // a row do not each count as a change.
    publish(this, weeklyReviewPending_, isWeeklyReviewPending(), &TodayViewModel::isWeeklyReviewPendingChanged);
}

// Both reads use the same `db`, so the plan and the earlier-Big-3 flag travel as one value and are
// applied together. `dayStart` serves as the start of the day's contents and as the cut-off for
// what counts as earlier.
TodayViewModel::Contents TodayViewModel::fetchContents(
    Database& db, const QDateTime& dayStart, const QDateTime& dayEnd, const Calendar& calendar)
{
    Contents contents;
    contents.day = DayContents::fetch(db, dayStart, dayEnd, true, calendar);
    contents.hasEarlierBig3 = TodayHeader::DayOne::hasPlacedBig3Before(db, dayStart);
    return contents;
}

TodayViewModel::Carry TodayViewModel::fetchCarry(Database& db, const QString& dayString, const Calendar& calendar)
{
    Carry carry;
    carry.suggestions = CarryLeftovers::pendingRows(dayString).fetchAll(db);
    QStringList ids;
    // A suggestion without a `sourceRef` stays in `suggestions` but asks for no task. With three
    // suggestions of which one has no reference, two ids are looked up.
    for (const TaskSuggestion& suggestion : carry.suggestions) {
        if (suggestion.sourceRef)
            ids << *suggestion.sourceRef;
    }
    carry.tasks = TaskRequests::tasksWithIds(db, ids);
    carry.carriedDays = LongCarry::carriedDays(carry.suggestions, db, calendar);
    carry.dropRefusedIds = CarryLeftovers::dropRefusedIds(carry.suggestions, carry.tasks);
    return carry;
}

// Starts the three observations for `todayAnchor_`, replacing those already running. The day and
// calendar are copied into the fetch closures, so a running observation keeps asking about the day
// it began with even after the anchor moves; only another call here rebinds it.
void TodayViewModel::startObserving()
{
    const Calendar calendar = calendar_();
    const QDateTime dayStart = todayAnchor_;
    const QDateTime dayEnd = dayEndAfter(dayStart, calendar);
    DatabaseWriter& writer = db_.dbWriter();

    taskObservation_ = observeFor<Contents, TodayViewModel>(
        this, writer,
        [=](Database& db) { return fetchContents(db, dayStart, dayEnd, calendar); },
        [](TodayViewModel& model, const Contents& contents) { model.applyContents(contents); },
        "TodayVM observation error");

    eventObservation_ = observeFor<bool, TodayViewModel>(
        this, writer,
        [=](Database& db) { return hasCalendarEvents(db, dayStart, calendar); },
        [](TodayViewModel& model, const bool& hasEvents) {
            publish(&model, model.hasEvents_, hasEvents, &TodayViewModel::hasEventsChanged);
        },
        "TodayVM event observation error");

    // Derived from the same `dayStart` and calendar as the other two observations, so the three
    // agree on which day is meant.
    const QString dayString = DayNavigation::dayString(dayStart, calendar);
    suggestionObservation_ = observeFor<Carry, TodayViewModel>(
        this, writer,
        [=](Database& db) { return fetchCarry(db, dayString, calendar); },
        // The phrase is worded in the calendar of the moment it arrives.
        [dayStart](TodayViewModel& model, const Carry& carry) { model.applyCarry(carry, dayStart, model.calendar_()); },
        "TodayVM suggestion observation error");
}

void TodayViewModel::applyContents(const Contents& contents)
{
    processTasks(contents.day.placed, contents.day.candidates, contents.day.pillarNames, contents.day.projects);
    publish(this, projectGoalIds_, contents.day.projectGoalIds(), &TodayViewModel::projectGoalIdsChanged);
    publish(this, hasEarlierBig3_, contents.hasEarlierBig3, &TodayViewModel::hasEarlierBig3Changed);
}

void TodayViewModel::processTasks(const std::vector<WendrilTask>& placed, const std::vector<WendrilTask>& candidates,
    const QHash<QString, QString>& pillarNames, const QHash<QString, DayProject>& projects)
{
    publish(this, plan_, DayPlanBuckets::pinned(placed), &TodayViewModel::planChanged);
    publish(this, candidates_, candidates, &TodayViewModel::candidatesChanged);
    // Reads `plan_` and `candidates_` as just published above, so it must stay after them; run
    // earlier, it would name the homes of the previous set of tasks.
    TaskHomeNames names = homeNames(plan_, candidates_, pillarNames, projects);
    publish(this, folderNames_, std::move(names.folderNames), &TodayViewModel::folderNamesChanged);
    publish(this, projectNames_, std::move(names.projectNames), &TodayViewModel::projectNamesChanged);
}

// Stores the carry-over value and indexes its tasks by id for `leftovers()`. That method joins
// suggestions, tasks and carried days, which are published separately here, so a view showing its
// rows has to follow all three signals.
void TodayViewModel::applyCarry(const Carry& carry, const QDateTime& anchor, const Calendar& calendar)
{
    publish(this, carrySuggestions_, carry.suggestions, &TodayViewModel::carrySuggestionsChanged);
    QHash<QString, WendrilTask> tasks;
    std::vector<QDateTime> plannedDays;
    for (const WendrilTask& task : carry.tasks) {
        tasks.insert(task.id, task);
        // A task with no planned day is still indexed, but has no say in the source phrase.
        if (task.plannedAt)
            plannedDays.push_back(*task.plannedAt);
    }
    publish(this, carryTasks_, std::move(tasks), &TodayViewModel::carryTasksChanged);
    publish(this, carriedDays_, carry.carriedDays, &TodayViewModel::carriedDaysChanged);
    publish(this, dropRefusedIds_, carry.dropRefusedIds, &TodayViewModel::dropRefusedIdsChanged);
    publish(this, carrySourcePhrase_, CarryOverEngine::sourcePhrase(plannedDays, anchor, calendar),
        &TodayViewModel::carrySourcePhraseChanged);
}

// Joins each suggestion to its task and carried-day count, keeping the order of
// `carrySuggestions_`. For suggestions A pointing to a loaded task, B with no reference and C
// pointing to a task that was not loaded, the result is one row, for A. The rows are rebuilt on
// each call.
std::vector<TodayHeader::Leftover> TodayViewModel::leftovers() const
{
    std::vector<TodayHeader::Leftover> rows;
    for (const TaskSuggestion& suggestion : carrySuggestions_) {
        if (!suggestion.sourceRef)
            continue;
        const auto task = carryTasks_.constFind(*suggestion.sourceRef);
        if (task == carryTasks_.cend())
            continue;
        // Carried days are keyed by the suggestion's id, whereas tasks are keyed by their own. A
        // missing count does not drop the row; it becomes `nullopt`, which stays distinct from a
        // count of 0.
        const auto days = carriedDays_.constFind(suggestion.id);
        rows.push_back({suggestion, *task, days == carriedDays_.cend() ? std::nullopt : std::optional<int>(*days)});
    }
    return rows;
}

bool TodayViewModel::isWeeklyReviewPending() const
{
    // Schedule, clock and calendar are read at each call, so the answer does not depend on
    // `weeklyReviewPending_`.
    return WeekReviewSchedule::stored(preferences_).isDue(
        lastWeeklyReviewDate_, historyStartDay_, clock_.now(), calendar_());
}

void TodayViewModel::setHistoryStartDay(const std::optional<QString>& day)
{
    // The signal also drives `refreshWeeklyReviewPending()` through the constructor's connection,
    // so callers need not ask for a refresh; the same holds for the last review date.
    publish(this, historyStartDay_, day, &TodayViewModel::historyStartDayChanged);
}

void TodayViewModel::setLastMorningPlanDate(const std::optional<QString>& day)
{
    publish(this, lastMorningPlanDate_, day, &TodayViewModel::lastMorningPlanDateChanged);
}

void TodayViewModel::setLastWeeklyReviewDate(const std::optional<QString>& day)
{
    publish(this, lastWeeklyReviewDate_, day, &TodayViewModel::lastWeeklyReviewDateChanged);
}

void TodayViewModel::setLastClosedDate(const std::optional<QString>& day)
{
    publish(this, lastClosedDate_, day, &TodayViewModel::lastClosedDateChanged);
}

void TodayViewModel::dayDidChange()
{
    const QDateTime activeDay = DayNavigation::activeDay(clock_.now(), calendar_());
    if (activeDay == todayAnchor_)
        return;
    // Comes before the restart because `startObserving()` reads the anchor from the member. While
    // slots of `todayAnchorChanged` run, the plan and leftovers are still those of the previous
    // day.
    publish(this, todayAnchor_, activeDay, &TodayViewModel::todayAnchorChanged);
    startObserving();
}

}  // namespace wendril::stores
