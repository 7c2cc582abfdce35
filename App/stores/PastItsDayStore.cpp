#include "stores/PastItsDayStore.h"

#include "stores/StoreSupport.h"

#include "planning/PastItsDayNotice.h"
#include "sql/Database.h"

namespace wendril::stores {

namespace {

std::optional<QString> dayOrNone(const std::optional<QString>& day)
{
    if (!day || day->isEmpty())
        return std::nullopt;
    return day;
}

}  // namespace

PastItsDayStore::Fetched PastItsDayStore::fetch(
    Database& db, const QDateTime& activeDay, const std::optional<QString>& lastClosedDate, const Calendar& calendar)
{
    Fetched fetched;
    fetched.tasks = PastItsDay::fetch(db, activeDay, lastClosedDate, PastItsDay::recentDays, calendar);
    DayContents::fetchHomes(db, fetched.folders, fetched.projects);
    return fetched;
}

PastItsDay::Counts PastItsDayStore::fetchCounts(
    Database& db, const QDateTime& activeDay, const std::optional<QString>& lastClosedDate, const Calendar& calendar)
{
    return PastItsDay::count(db, activeDay, lastClosedDate, PastItsDay::recentDays, calendar);
}

PastItsDayStore::PastItsDayStore(DatabaseManager& db, const QDateTime& activeDay, bool hasRunBefore,
    PreferenceStore& preferences, std::function<Calendar()> calendar, QObject* parent)
    : QObject(parent)
    , db_(db)
    , preferences_(preferences)
    , calendar_(std::move(calendar))
    , activeDay_(activeDay)
    , lastClosedDate_(dayOrNone(preferences.string(lastClosedDateKey)))
{
    switch (PastItsDayNotice::launchAction(PastItsDayNotice::isDone(preferences_), hasRunBefore)) {
    case PastItsDayNotice::LaunchAction::Nothing: break;
    case PastItsDayNotice::LaunchAction::Pending: isNoticePending_ = true; break;
    case PastItsDayNotice::LaunchAction::RecordDone: PastItsDayNotice::markDone(preferences_); break;
    }
    startObserving();
}

QStringList PastItsDayStore::orderedIds() const
{
    QStringList ordered;
    for (const PastItsDay::DayGroup& group : groups_) {
        for (const WendrilTask& task : group.tasks)
            ordered << task.id;
    }
    return ordered;
}

void PastItsDayStore::keepList()
{
    if (keepsList_)
        return;
    keepsList_ = true;
    startObserving();
}

void PastItsDayStore::closedDateDidChange(const std::optional<QString>& lastClosedDate)
{
    if (publish(this, lastClosedDate_, dayOrNone(lastClosedDate), &PastItsDayStore::lastClosedDateChanged))
        startObserving();
}

void PastItsDayStore::dayDidChange(const QDateTime& activeDay)
{
    if (publish(this, activeDay_, activeDay, &PastItsDayStore::activeDayChanged))
        startObserving();
}

void PastItsDayStore::markNoticeDone()
{
    publish(this, isNoticePending_, false, &PastItsDayStore::isNoticePendingChanged);
    PastItsDayNotice::markDone(preferences_);
}

void PastItsDayStore::startObserving()
{
    // The fetch keeps the day and the closed day it was started with; a new
    // one of either starts a new observation.
    const QDateTime day = activeDay_;
    const std::optional<QString> closed = lastClosedDate_;
    const Calendar calendar = calendar_();
    if (!keepsList_) {
        observation_ = observeFor<PastItsDay::Counts, PastItsDayStore>(
            this, db_.dbWriter(),
            [day, closed, calendar](Database& db) { return fetchCounts(db, day, closed, calendar); },
            [](PastItsDayStore& store, const PastItsDay::Counts& counts) { store.applyCounts(counts); },
            "PastItsDayStore observation error");
        return;
    }
    observation_ = observeFor<Fetched, PastItsDayStore>(
        this, db_.dbWriter(),
        [day, closed, calendar](Database& db) { return fetch(db, day, closed, calendar); },
        [day](PastItsDayStore& store, const Fetched& fetched) { store.apply(fetched, day); },
        "PastItsDayStore observation error");
}

void PastItsDayStore::apply(const Fetched& fetched, const QDateTime& day)
{
    const Calendar calendar = calendar_();
    QSet<QString> ids;
    for (const WendrilTask& task : fetched.tasks)
        ids.insert(task.id);
    const PastItsDay::Counts counts{int(fetched.tasks.size()),
        int(PastItsDay::recent(fetched.tasks, day, PastItsDay::recentDays, calendar).size())};

    publish(this, tasks_, fetched.tasks, &PastItsDayStore::tasksChanged);
    publish(this, ids_, std::move(ids), &PastItsDayStore::idsChanged);
    publish(this, groups_, PastItsDay::groups(fetched.tasks, day, calendar), &PastItsDayStore::groupsChanged);

    TaskHomeNames names;
    for (const WendrilTask& task : fetched.tasks)
        names.add(task, fetched.folders, fetched.projects);
    publish(this, projectNames_, std::move(names.projectNames), &PastItsDayStore::projectNamesChanged);
    publish(this, folderNames_, std::move(names.folderNames), &PastItsDayStore::folderNamesChanged);
    applyCounts(counts);
}

void PastItsDayStore::applyCounts(const PastItsDay::Counts& counts)
{
    publish(this, count_, counts.total, &PastItsDayStore::countChanged);
    publish(this, recentCount_, counts.recent, &PastItsDayStore::recentCountChanged);

    if (!hasReadOnce_) {
        hasReadOnce_ = true;
        // An empty first list has nothing to introduce: the notice retires
        // unseen. Later lists never touch it.
        if (isNoticePending_ && PastItsDayNotice::settles(counts.total))
            markNoticeDone();
    }
}

}  // namespace wendril::stores
