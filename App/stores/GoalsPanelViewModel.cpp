/*
 * Turns snapshots of the goals into the sections, progress dots and last-moved lines of a panel
 * for one active day. `start` opens the observation for a day, its handler passes changed
 * snapshots to `apply`, and `apply` rebuilds all results before it signals. `stop` ends the
 * observation but leaves the last results in place.
 */
#include "stores/GoalsPanelViewModel.h"

#include "days/DayNavigation.h"
#include "stores/StoreSupport.h"

namespace wendril::stores {

GoalsPanelViewModel::GoalsPanelViewModel(
    DatabaseManager& db, std::function<Calendar()> calendar, const QDateTime& now, QObject* parent)
    : QObject(parent), db_(db), calendar_(std::move(calendar))
{
    // Set here so that `currentYear` has a day to work from before the first `start`.
    activeDay_ = DayNavigation::activeDay(now, calendar_());
}

int GoalsPanelViewModel::currentYear() const
{
    return GoalSections::currentYear(activeDay_, calendar_());
}

void GoalsPanelViewModel::start(const QDateTime& activeDay)
{
    // After `stop` the same day starts afresh, since `observation_` is then empty.
    if (observation_ && observedDay_ == activeDay)
        return;
    observedDay_ = activeDay;
    activeDay_ = activeDay;
    // A restart always applies its first value, so a new day recomputes.
    snapshot_.reset();
    // Ends the old observation before the new one is made; assignment alone would let both exist
    // for a moment.
    observation_.reset();
    observation_ = observeFor<GoalPanelQueries::Snapshot, GoalsPanelViewModel>(
        this, db_.dbWriter(), [](Database& db) { return GoalPanelQueries::snapshot(db); },
        [](GoalsPanelViewModel& model, const GoalPanelQueries::Snapshot& snapshot) {
            if (model.snapshot_ == snapshot)
                return;
            model.apply(snapshot);
        },
        "GoalsPanel observation error");
}

void GoalsPanelViewModel::stop()
{
    observation_.reset();
    observedDay_.reset();
}

void GoalsPanelViewModel::apply(const GoalPanelQueries::Snapshot& snapshot)
{
    snapshot_ = snapshot;
    const Calendar calendar = calendar_();
    GoalSections sections = GoalSections::build(snapshot.goals, GoalSections::currentYear(activeDay_, calendar));
    std::map<QString, std::vector<GoalDot>> dots;
    std::map<QString, QString> lines;
    std::map<QString, int> days;
    for (const Goal& goal : sections.focus) {
        dots[goal.id] = GoalProgress::dots(goal.id, snapshot.linkedTasks, snapshot.projects, snapshot.goals,
            activeDay_, std::nullopt, calendar);
        const int since = GoalProgress::daysSinceMoved(goal, snapshot.linkedTasks, snapshot.projects, snapshot.goals,
            snapshot.linksStartDay, activeDay_, calendar);
        days[goal.id] = since;
        if (const std::optional<QString> line = GoalProgress::lastMovedLine(since))
            lines[goal.id] = *line;
    }
    // Must be worked out before the moves below, which empty the new values into the fields.
    const bool differs = sections_ != sections || dotsByGoal_ != dots || lastMovedByGoal_ != lines
        || daysSinceMovedByGoal_ != days;
    sections_ = std::move(sections);
    dotsByGoal_ = std::move(dots);
    lastMovedByGoal_ = std::move(lines);
    daysSinceMovedByGoal_ = std::move(days);
    // The first snapshot is announced even when nothing differs, so a view can tell an empty panel
    // from one not yet read.
    if (!hasAnswered_) {
        hasAnswered_ = true;
        Q_EMIT hasAnsweredChanged();
    }
    if (differs)
        Q_EMIT changed();
}

}  // namespace wendril::stores
