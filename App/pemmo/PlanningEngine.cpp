/*
 * Gathers the user's planning figures from the database into one context and hands out a copy of
 * it. A request first tries the cached context; when that is absent or too old, the figures are
 * computed one after another, and the result is stored with its time. Database reads go through a
 * small helper that turns a failure into a fallback, so one broken query costs its own figures and
 * leaves the others intact. Because the figures come from separate reads, they do not form a
 * single snapshot of the database.
 */
#include "pemmo/PlanningEngine.h"

#include "providers/ProviderLogging.h"

#include "assistant/AssistantRows.h"
#include "database/CalendarEventRequests.h"
#include "days/DayNavigation.h"
#include "planning/Big3Adherence.h"
#include "viewlogic/CalendarLoad.h"

namespace wendril {

namespace {

// Runs one read and swallows std::exception, logging it after the given text. Callers name T
// outright because a fallback written as {} gives the compiler nothing to deduce it from.
// Exceptions of other types pass through.
template <class T, class Body>
T metric(DatabaseManager& db, const char* text, T fallback, Body&& body)
{
    try {
        return db.dbWriter().read(std::forward<Body>(body));
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << text << QString::fromUtf8(error.what());
        return fallback;
    }
}

}  // namespace

int wrapUpHour(const PreferenceStore& preferences)
{
    // A missing setting becomes 0 and so shares the path of stored values below 1: missing, 0 and
    // -3 all give 17, while 1 stays 1 and 20 stays 20.
    const qint64 hour = preferences.integer(QStringLiteral("settings.wrapUpHour")).value_or(0);
    return hour < 1 ? 17 : int(hour);
}

// The database, clock and preferences are kept as references and must outlive the engine. The
// calendar is a function called anew for each computation, so a changed calendar is picked up
// without rebuilding the engine.
PlanningEngine::PlanningEngine(
    DatabaseManager& db, const Clock& clock, std::function<Calendar()> calendar, PreferenceStore& preferences)
    : db_(db), clock_(clock), calendar_(std::move(calendar)), preferences_(preferences)
{
}

PlanningContext PlanningEngine::computeContext()
{
    // The limit is 30 * 1000 = 30000 ms and is exclusive: a context aged 29999 ms is reused, one
    // aged 30000 ms is computed again.
    if (cachedContext_ && cacheTimestamp_ && cacheTimestamp_->msecsTo(clock_.now()) < qint64(cacheTTL * 1000))
        return *cachedContext_;
    PlanningContext context = computeContextFromDB();
    cachedContext_ = context;
    // The age counts from the end of the computation, so a slow one does not use up its own
    // lifetime.
    cacheTimestamp_ = clock_.now();
    return context;
}

void PlanningEngine::invalidate()
{
    // Both fields are cleared together, as they are set together. Expiry alone clears neither, so
    // hasCachedContext can be true for a context that computeContext would no longer reuse.
    cachedContext_.reset();
    cacheTimestamp_.reset();
}

QDateTime PlanningEngine::big3WindowStart(const QDateTime& now) const
{
    // If the calendar cannot step back, the window starts at now and so takes in no past days.
    return calendar_().addingDays(now, -7).value_or(now);
}

std::vector<GoalContextItem> PlanningEngine::goalContextItems()
{
    const Calendar calendar = calendar_();
    const QDateTime activeDay = DayNavigation::activeDay(clock_.now(), calendar);
    return metric<std::vector<GoalContextItem>>(db_, "PlanningEngine goals error:", {},
        [&](Database& db) { return GoalContext::fetchItems(db, activeDay, calendar); });
}

PlanningContext PlanningEngine::computeContextFromDB()
{
    const Calendar calendar = calendar_();
    PlanningContext c;
    // The clock is read at each use, when the query's lambda is built, so the three windows based
    // on it may start moments apart.
    const auto weekAgo = [&] {
        const QDateTime now = clock_.now();
        return calendar.addingDays(now, -7).value_or(now);
    };

    const double completed = double(metric<qint64>(db_, "PlanningEngine 7-day completion rate error:", 0,
        [since = weekAgo()](Database& db) { return PlanningMetrics::completedSince(db, since); }));
    // The divisor is 7 however many days had activity: 10 completed tasks give about 1.43 a day,
    // even if all fell on one day.
    c.completionAvg7Day = completed / 7.0;
    c.pillarDistribution = metric<std::vector<PlanningContext::PillarShare>>(db_,
        "PlanningEngine pillar distribution error:", {},
        [since = weekAgo()](Database& db) { return PlanningMetrics::pillarDistribution(db, since); });
    c.recurringUncommitted = metric<std::vector<PlanningContext::PlanCount>>(db_,
        "PlanningEngine recurring uncommitted error:", {},
        [](Database& db) { return PlanningMetrics::recurringUncommitted(db); });
    c.creationVelocity = double(metric<qint64>(db_, "PlanningEngine creation velocity error:", 0,
                             [since = weekAgo()](Database& db) { return PlanningMetrics::createdSince(db, since); }))
        / 7.0;

    const QDateTime big3Since = big3WindowStart(clock_.now());
    const Big3Adherence adherence = metric<Big3Adherence>(db_, "PlanningEngine Big 3 adherence error:", {},
        [&](Database& db) {
            const std::vector<WendrilTask> tasks = PlanningMetrics::big3PlacedSince(db, big3Since);
            // With no placed tasks the result is the default value, the same one a failed read
            // yields, and compute is not called on an empty list.
            return tasks.empty() ? Big3Adherence{} : Big3Adherence::compute(tasks, calendar);
        });
    c.big3Adherence = adherence.fraction;
    c.big3DaysCompleted = adherence.adherentDays;
    c.big3DaysTotal = adherence.totalDays;

    const QDateTime activeDay = DayNavigation::activeDay(clock_.now(), calendar);
    const std::optional<QDateTime> dayEnd = calendar.startOfDayAfter(activeDay, 1);
    {
        const CalendarLoad::Window window
            = CalendarLoad::workWindow(calendar.day(activeDay), wrapUpHour(preferences_), calendar);
        // The text "unknown" marks a calendar that could not be read; the numbers keep their
        // default values.
        CalendarLoad fallback;
        fallback.largestFreeBlock = QStringLiteral("unknown");
        const CalendarLoad load = metric<CalendarLoad>(db_, "PlanningEngine calendar error:", fallback,
            [&](Database& db) {
                std::vector<CalendarLoadEvent> events;
                // Without an end of day no events are fetched, yet compute still runs and
                // describes a day without events. Events that CalendarLoadEvent::from gives no
                // value for are left out.
                if (dayEnd) {
                    for (const CalendarEvent& event : AssistantRows::timedEvents(db, activeDay, *dayEnd)) {
                        if (std::optional<CalendarLoadEvent> loadEvent = CalendarLoadEvent::from(event))
                            events.push_back(*loadEvent);
                    }
                }
                return CalendarLoad::compute(events, window.start, window.end, calendar);
            });
        c.meetingCount = load.meetingCount;
        c.meetingHours = load.busyHours;
        c.largestFreeBlock = load.largestFreeBlock;
        c.freeHoursToday = load.freeHours;
        c.focusHoursToday = load.focusHours;
        c.unansweredInvites = load.unansweredCount;
    }

    c.activeTasks = metric<qint64>(db_, "PlanningEngine active task count error:", 0,
        [](Database& db) { return PlanningMetrics::activeTaskCount(db); });
    // Yesterday runs from its own start up to the active day. Section 0 is the Big 3, as the
    // assignment of today's lists below shows; if the date cannot be worked out, the list stays
    // empty.
    if (const std::optional<QDateTime> yesterday = calendar.startOfDayAfter(activeDay, -1)) {
        c.yesterdayBig3 = metric<std::vector<PlanningContext::TitleDone>>(db_,
            "PlanningEngine yesterday Big 3 error:", {},
            [&](Database& db) { return PlanningMetrics::sectionTitles(db, 0, *yesterday, activeDay, 3); });
    }
    if (dayEnd) {
        using Lists = std::array<std::vector<PlanningContext::TitleDone>, 3>;
        // The three sections share one read, so a failure in any of them empties all three lists.
        // The index is the section number: 0 is the Big 3, 1 the other tasks, 2 the evening.
        const Lists plan = metric<Lists>(db_, "PlanningEngine today plan error:", {}, [&](Database& db) {
            Lists lists;
            for (qint64 section = 0; section < 3; ++section)
                lists[size_t(section)]
                    = PlanningMetrics::sectionTitles(db, section, activeDay, *dayEnd, std::nullopt);
            return lists;
        });
        c.todayBig3 = plan[0];
        c.todayOther = plan[1];
        c.todayEvening = plan[2];
    }
    c.todayCandidates = metric<std::vector<DatedCandidates::Item>>(db_, "PlanningEngine today candidates error:", {},
        [&](Database& db) { return DatedCandidates::fetch(db, activeDay, calendar); });
    // This call fetches its own calendar and active day and has its own fallback, so it behaves
    // just as when it is called from outside.
    c.goals = goalContextItems();
    c.staleTasks = metric<std::vector<PlanningContext::StaleTask>>(db_, "PlanningEngine stale tasks error:", {},
        [&](Database& db) { return PlanningMetrics::staleTasks(db, clock_.now(), calendar); });
    // The last closed day comes from the preferences, not the database, and is passed on as empty
    // when none is stored.
    const std::optional<QString> lastClosed = preferences_.string(QStringLiteral("lastClosedDate"));
    const CandidatePool::Fetched pool = metric<CandidatePool::Fetched>(db_, "PlanningEngine candidate pool error:",
        {}, [&](Database& db) { return CandidatePool::fetch(db, clock_.now(), activeDay, lastClosed, calendar); });
    // The two counts travel with the pool, so a reader of the context can tell that tasks were cut
    // off or hidden as stale. After a failed read they keep their defaults beside an empty pool.
    c.candidatePool = pool.pool;
    c.candidatePoolTruncated = pool.truncatedCount;
    c.candidatePoolHiddenStale = pool.hiddenStaleCount;
    return c;
}

}  // namespace wendril
