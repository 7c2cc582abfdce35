/*
 * Reads one day's figures from the database into a snapshot and builds from it the context the
 * chips need. startObserving registers fetch for the active day, and each result arrives in apply,
 * which stores it, signals a change, starts a reconciling write when the snapshot asks for one and
 * passes the snapshot to a callback. The timer moves now_ independently of the database, and
 * context uses it to pick the next meeting. An observation keeps the day it was started for, so
 * moveToDay has to start a new one.
 */
#include "pemmo/ChipContextStore.h"

#include "pemmo/PlanningEngine.h"

#include "assistant/AssistantRows.h"
#include "assistant/CarryLeftovers.h"
#include "days/DayNavigation.h"
#include "diagnostics/Logging.h"
#include "planning/CarryOverEngine.h"
#include "stores/StoreSupport.h"
#include "viewlogic/CalendarLoad.h"

namespace wendril {

ChipContextStore::ChipContextStore(DatabaseManager& db, const QDateTime& activeDay, const Clock& clock,
    std::function<Calendar()> calendar, PreferenceStore& preferences, int tickMs, QObject* parent)
    : QObject(parent), db_(db), clock_(clock), calendar_(std::move(calendar)), preferences_(preferences),
      now_(clock.now()), activeDay_(activeDay)
{
    startObserving();
    tickTimer_.setInterval(tickMs);
    connect(&tickTimer_, &QTimer::timeout, this, [this] {
        const QDateTime at = clock_.now();
        // The signal goes out only when the clock has really moved, so a clock that stands still
        // causes no updates.
        if (at != now_) {
            now_ = at;
            Q_EMIT nowChanged();
        }
    });
    tickTimer_.start();
}

ChipContextStore::Snapshot ChipContextStore::fetch(
    Database& db, const QDateTime& dayStart, const QDateTime& nextDayStart, const Calendar& calendar)
{
    Snapshot snapshot;
    const QString dayString = DayNavigation::dayString(dayStart, calendar);
    snapshot.carryCount = int(CarryLeftovers::pendingRows(dayString).fetchAll(db).size());
    snapshot.dueTodayCount = int(AssistantRows::dueCount(db, dayStart, nextDayStart));
    snapshot.overdueCount = int(AssistantRows::overdueCount(db, dayStart));
    snapshot.planExists = AssistantRows::sectionedTaskCount(db, dayStart, nextDayStart) > 0;
    snapshot.openTodayCount = int(AssistantRows::openSectionedTaskCount(db, dayStart, nextDayStart));
    // Only events that count as meetings are kept. They stay in the order of timedEvents, and
    // context relies on that order being ascending.
    for (const CalendarEvent& event : AssistantRows::timedEvents(db, dayStart, nextDayStart)) {
        const std::optional<CalendarLoadEvent> loadEvent = CalendarLoadEvent::from(event);
        if (loadEvent && CalendarLoad::kind(*loadEvent) == CalendarLoadKind::Meeting)
            snapshot.meetingStarts.push_back(loadEvent->start);
    }
    snapshot.needsReconcile = CarryOverEngine::needsReconcile(db, dayStart, calendar);
    return snapshot;
}

void ChipContextStore::startObserving()
{
    const Calendar calendar = calendar_();
    const QDateTime dayStart = calendar.startOfDay(activeDay_);
    const std::optional<QDateTime> next = calendar.startOfDayAfter(dayStart, 1);
    if (!next)
        return;
    // Drops the earlier observation before the new one is made, so the two never exist side by
    // side.
    observation_.reset();
    // The day's bounds and the calendar are captured by value, so the fetch reads no members of
    // this object and stays tied to the day it was started for.
    observation_ = stores::observeFor<Snapshot, ChipContextStore>(
        this, db_.dbWriter(),
        [dayStart, next = *next, calendar](Database& db) { return fetch(db, dayStart, next, calendar); },
        [](ChipContextStore& store, const Snapshot& snapshot) { store.apply(snapshot); },
        "ChipContextStore observation error");
}

void ChipContextStore::apply(const Snapshot& snapshot)
{
    if (snapshot_ != snapshot) {
        snapshot_ = snapshot;
        Q_EMIT snapshotChanged();
    }
    // Tested on every delivery, even when the snapshot equals the stored one, so a reconcile that
    // failed is tried again with the next delivery.
    if (snapshot.needsReconcile)
        reconcileStaleGhosts();
    if (onSnapshotChanged)
        onSnapshotChanged(snapshot);
}

void ChipContextStore::reconcileStaleGhosts()
{
    int changed = 0;
    try {
        const Calendar calendar = calendar_();
        const QDateTime at = clock_.now();
        changed = db_.dbWriter().write(
            [&](Database& db) { return CarryOverEngine::reconcile(db, activeDay_, at, calendar); });
    } catch (const std::exception& error) {
        qCCritical(logDatabase).noquote() << "ChipContextStore reconcile error:" << QString::fromUtf8(error.what());
        return;
    }
    // Reached only after a write that succeeded; a run that changed nothing stays silent.
    if (changed > 0 && onGhostsSuperseded)
        onGhostsSuperseded();
}

ChipContext ChipContextStore::context(
    bool isDayStale, bool isWeeklyReviewPending, const QStringList& brokenIntegrations) const
{
    ChipContext context;
    context.carryCount = snapshot_.carryCount;
    context.dueTodayCount = snapshot_.dueTodayCount;
    context.overdueCount = snapshot_.overdueCount;
    context.planExists = snapshot_.planExists;
    context.openTodayCount = snapshot_.openTodayCount;
    for (const QDateTime& start : snapshot_.meetingStarts) {
        // The first start strictly after now_ wins: with meetings at 09:00 and 13:00 and now_ at
        // 09:00, the answer is 13:00. When none is left, firstMeeting is not set here.
        if (start > now_) {
            context.firstMeeting = start;
            break;
        }
    }
    context.wrapUpHour = wrapUpHour(preferences_);
    context.isDayStale = isDayStale;
    context.isWeeklyReviewPending = isWeeklyReviewPending;
    context.brokenIntegrations = brokenIntegrations;
    return context;
}

void ChipContextStore::moveToDay(const QDateTime& day)
{
    if (day == activeDay_)
        return;
    // Set before nowChanged goes out, so its listeners already see the new day. snapshot_ is not
    // cleared and keeps its figures until the next apply.
    activeDay_ = day;
    now_ = clock_.now();
    Q_EMIT nowChanged();
    startObserving();
}

}  // namespace wendril
