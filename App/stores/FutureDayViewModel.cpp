/*
 * Shows one later day, fixed at construction, through two observations: one for its tasks and the
 * names of their homes, one for whether it has calendar events. Each snapshot is split into fields
 * that are published one by one with their own signals.
 */
#include "stores/FutureDayViewModel.h"

#include "stores/DayContents.h"
#include "stores/StoreSupport.h"

namespace wendril::stores {

FutureDayViewModel::FutureDayViewModel(
    DatabaseManager& db, const QDateTime& date, std::function<Calendar()> calendar, QObject* parent)
    : QObject(parent)
    , db_(db)
    , plan_(DayPlanBuckets::empty())
{
    // The calendar is asked once, so the day's start, its end and both queries rest on the same
    // calendar for the life of the model.
    const Calendar current = calendar();
    date_ = current.startOfDay(date);
    startObserving(current);
}

void FutureDayViewModel::startObserving(const Calendar& calendar)
{
    // Copied into a local because the lambdas below capture by value: naming date_ inside them
    // would capture the model's pointer instead of the date.
    const QDateTime dayStart = date_;
    const QDateTime dayEnd = dayEndAfter(dayStart, calendar);
    DatabaseWriter& writer = db_.dbWriter();

    // A merely due task belongs to the active day, not to a later one.
    observation_ = observeFor<DayContents, FutureDayViewModel>(
        this, writer,
        [=](Database& db) { return DayContents::fetch(db, dayStart, dayEnd, false, calendar); },
        [](FutureDayViewModel& model, const DayContents& contents) {
            publish(&model, model.plan_, DayPlanBuckets::pinned(contents.placed), &FutureDayViewModel::planChanged);
            publish(&model, model.candidates_, contents.candidates, &FutureDayViewModel::candidatesChanged);
            publish(&model, model.projectGoalIds_, contents.projectGoalIds(),
                &FutureDayViewModel::projectGoalIdsChanged);
            // Has to follow the publishing of plan_ and candidates_, since the names are worked
            // out from those fields and would otherwise belong to the previous snapshot.
            TaskHomeNames names = homeNames(model.plan_, model.candidates_, contents.pillarNames, contents.projects);
            publish(&model, model.folderNames_, std::move(names.folderNames), &FutureDayViewModel::folderNamesChanged);
            publish(&model, model.projectNames_, std::move(names.projectNames),
                &FutureDayViewModel::projectNamesChanged);
        },
        "FutureDayVM observation error");

    eventObservation_ = observeFor<bool, FutureDayViewModel>(
        this, writer,
        [=](Database& db) { return hasCalendarEvents(db, dayStart, calendar); },
        [](FutureDayViewModel& model, const bool& hasEvents) {
            publish(&model, model.hasEvents_, hasEvents, &FutureDayViewModel::hasEventsChanged);
        },
        "FutureDayVM event observation error");
}

}  // namespace wendril::stores
