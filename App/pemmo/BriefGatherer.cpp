/*
 * Reads what a brief is written from out of the database, the planning engine and the connected
 * connectors. BriefEngine asks for wakeGateInput first and calls gather when the gate lets the day
 * through. gather takes its local figures without waiting, then awaits the connector sources that
 * makeConnectorSources builds, run under connectorTimeout. The private fetch helpers and
 * fetchEvents log a database error and return an empty value, so a brief can be written from what
 * is left. wakeGateInput lets the error out instead, so that its caller can tell a failed read
 * from an empty day.
 */
#include "pemmo/BriefGatherer.h"

#include "providers/ProviderLogging.h"

#include "assistant/AssistantRows.h"
#include "assistant/CarryLeftovers.h"
#include "assistant/ToolGate.h"
#include "coding/Graphemes.h"
#include "database/CalendarEventRequests.h"
#include "days/DayNavigation.h"
#include "models/AIMemory.h"
#include "models/MCPPermissions.h"
#include "viewlogic/CalendarLoad.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace wendril {

namespace {

QString describe(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

}  // namespace

MCPConnectorBriefSource::MCPConnectorBriefSource(QString id, QStringList toolNames, Dispatch dispatch)
    : id_(std::move(id)), toolNames_(std::move(toolNames)), dispatch_(std::move(dispatch))
{
}

// Calls the tools one at a time, in list order, and keeps the usable replies; a failed or blank
// reply costs just its own finding.
QCoro::Task<std::vector<BriefInput::ConnectorFinding>> MCPConnectorBriefSource::gather(Cancellation cancellation)
{
    Q_UNUSED(cancellation);
    std::vector<BriefInput::ConnectorFinding> findings;
    // The id, names and dispatch are copied into the coroutine's frame, so nothing after the first
    // wait depends on this object still existing.
    const QString id = id_;
    const QStringList names = toolNames_;
    const Dispatch dispatch = dispatch_;
    for (const QString& name : names) {
        QCoro::Task<QString> call = dispatch(name);
        const QString result = co_await call;
        const QJsonDocument document = QJsonDocument::fromJson(result.toUtf8());
        // Drops a JSON object with a top-level "error" key, whatever its value. Plain text and
        // JSON arrays do not match and go on as findings.
        if (document.isObject() && document.object().contains(QStringLiteral("error")))
            continue;
        const QString trimmed = result.trimmed();
        if (trimmed.isEmpty())
            continue;
        // The limit covers the reply alone, not the prefix: for list_issues the finding can reach
        // 11 + 2 + 600 = 613 characters. Trimming comes first so that blanks do not use up the
        // limit.
        findings.push_back({id, name + QStringLiteral(": ") + Graphemes::leading(trimmed, findingLimit)});
    }
    co_return findings;
}

BriefGatherer::BriefGatherer(DatabaseManager& db, PlanningEngine& planningEngine, MCPServerRegistry* registry,
    const Clock& clock, std::function<Calendar()> calendar, PreferenceStore& preferences)
    : db_(db), planningEngine_(planningEngine), registry_(registry), clock_(clock), calendar_(std::move(calendar)),
      preferences_(preferences)
{
}

BriefWakeGate::Input BriefGatherer::wakeGateInput(const QDateTime& day) const
{
    const Calendar calendar = calendar_();
    const QDateTime start = calendar.startOfDay(day);
    // The end comes from the calendar and not from adding 24 hours, because a day on which the
    // clocks change lasts 23 or 25.
    const std::optional<QDateTime> end = calendar.startOfDayAfter(start, 1);
    // Without an end there is no range to count in, so the gate gets its default input.
    if (!end)
        return {};
    const QString dayString = DayNavigation::dayString(start, calendar);
    BriefWakeGate::Input input;
    // The registry may be null or already deleted; the connector count then keeps its default.
    if (registry_) {
        for (const MCPConnectionStatus& status : registry_->connectionStatus()) {
            if (status.kind() == MCPConnectionStatus::Kind::Connected)
                ++input.connectedMCPCount;
        }
    }
    // Nothing is caught here: the error reaches BriefEngine, which saves localDataError as the
    // day's outcome, while gather falls back to zero.
    db_.dbWriter().read([&](Database& db) {
        input.plannedTodayCount = AssistantRows::sectionedTaskCount(db, start, *end);
        input.overdueCount = AssistantRows::overdueCount(db, start);
        input.eventsTodayCount = CalendarEventRequests::on(start, calendar).fetchCount(db);
        input.pendingSuggestionCount = AssistantRows::pendingSuggestionCount(db, dayString);
    });
    return input;
}

std::vector<BriefInput::CarryItem> BriefGatherer::fetchPendingCarry(const QString& dayString) const
{
    try {
        const std::vector<TaskSuggestion> rows
            = db_.dbWriter().read([&](Database& db) { return CarryLeftovers::pendingRows(dayString).fetchAll(db); });
        std::vector<BriefInput::CarryItem> items;
        for (const TaskSuggestion& row : rows)
            items.push_back({row.title, row.reason.value_or(QStringLiteral("carried over")), row.sourceRef.value_or(row.id)});
        return items;
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "BriefGatherer fetchPendingCarry error:" << describe(error);
        return {};
    }
}

// Builds the day's list in two passes over the same order: the first works out load notes from the
// events that take up time, the second lists the events and attaches the notes by id.
std::vector<BriefInput::EventItem> BriefGatherer::fetchEvents(const QDateTime& day) const
{
    const Calendar calendar = calendar_();
    const QDateTime start = calendar.startOfDay(day);
    try {
        const std::vector<CalendarEvent> events = db_.dbWriter().read([&](Database& db) {
            return CalendarEventRequests::on(start, calendar).fetchAll(db);
        });
        // These pointers point into events, which must stay alive and unchanged until the items
        // are built.
        std::vector<const CalendarEvent*> ordered;
        for (const CalendarEvent& event : events)
            ordered.push_back(&event);
        // Events without a start come first and keep their fetched order among themselves: 09:00,
        // none, 08:00 becomes none, 08:00, 09:00. Testing for missing starts first also keeps the
        // dereference below valid.
        std::stable_sort(ordered.begin(), ordered.end(), [](const CalendarEvent* a, const CalendarEvent* b) {
            if (!a->startAt || !b->startAt)
                return !a->startAt && b->startAt;
            return *a->startAt < *b->startAt;
        });
        std::vector<CalendarLoadEvent> loadEvents;
        for (const CalendarEvent* event : ordered) {
            // All-day and cancelled events do not count towards the load, but they stay in ordered
            // and so still appear in the result, without a note of their own.
            if (event->allDay || event->status == QStringLiteral("cancelled"))
                continue;
            if (std::optional<CalendarLoadEvent> loadEvent = CalendarLoadEvent::from(*event))
                loadEvents.push_back(*loadEvent);
        }
        // The load is measured within the working window, whose end depends on the user's wrap-up
        // hour.
        const CalendarLoad::Window window
            = CalendarLoad::workWindow(calendar.day(start), wrapUpHour(preferences_), calendar);
        const CalendarLoad load = CalendarLoad::compute(loadEvents, window.start, window.end, calendar);
        QHash<QString, QString> notes;
        for (const CalendarLoadItem& item : load.items) {
            if (const std::optional<QString> tag = item.tag())
                notes.insert(item.event.id, *tag);
        }
        // Times are shown in the calendar's zone: 07:30 UTC becomes "09:30" at UTC+2. A missing
        // moment gives an empty string.
        const auto hhmm = [&](const std::optional<QDateTime>& moment) {
            return moment ? calendar.inZone(*moment).toString(QStringLiteral("HH:mm")) : QString();
        };
        std::vector<BriefInput::EventItem> items;
        for (const CalendarEvent* event : ordered) {
            std::optional<QString> note;
            if (const auto it = notes.constFind(event->id); it != notes.constEnd())
                note = *it;
            items.push_back({event->summary.value_or(QStringLiteral("(untitled)")), hhmm(event->startAt),
                hhmm(event->endAt), event->allDay, note});
        }
        return items;
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "BriefGatherer fetchEvents error:" << describe(error);
        return {};
    }
}

QStringList BriefGatherer::fetchMemorySummaries() const
{
    try {
        const std::vector<AIMemory> rows
            = db_.dbWriter().read([](Database& db) { return AIMemories::fetchNewestCompactedSummaries(db, 3); });
        QStringList contents;
        for (const AIMemory& row : rows)
            contents << row.content;
        return contents;
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "BriefGatherer fetchMemorySummaries error:" << describe(error);
        // An empty list stands for both a failed read and no summaries, so the caller cannot tell
        // them apart.
        return {};
    }
}

qint64 BriefGatherer::fetchBig3FilledCount(const QDateTime& day) const
{
    const Calendar calendar = calendar_();
    const QDateTime start = calendar.startOfDay(day);
    const std::optional<QDateTime> end = calendar.startOfDayAfter(start, 1);
    // Zero is also the answer when the day has no end or the read fails.
    if (!end)
        return 0;
    try {
        return db_.dbWriter().read([&](Database& db) { return AssistantRows::big3FilledCount(db, start, *end); });
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "BriefGatherer fetchBig3FilledCount error:" << describe(error);
        return 0;
    }
}

// Picks, for each connected connector, up to two tools that may run without the user being asked.
// Without a registry the list is empty.
std::vector<std::shared_ptr<BriefConnectorSource>> BriefGatherer::makeConnectorSources() const
{
    std::vector<std::shared_ptr<BriefConnectorSource>> sources;
    if (!registry_)
        return sources;
    QStringList ids;
    for (auto it = registry_->connectionStatus().constBegin(); it != registry_->connectionStatus().constEnd(); ++it) {
        if (it.value().kind() == MCPConnectionStatus::Kind::Connected)
            ids << it.key();
    }
    // Ids and tool names are sorted so that the same connectors and tools lead to the same choice
    // each time.
    std::sort(ids.begin(), ids.end());
    for (const QString& id : ids) {
        QStringList names = registry_->toolNames(id);
        std::sort(names.begin(), names.end());
        QStringList passing;
        for (const QString& name : names) {
            // A tool must pass both tests: the permission class and a reading verb. "Get_Events"
            // matches "get_" once lowercased, while "getEvents" does not, for want of the
            // underscore. The original spelling is kept for the call.
            if (MCPPermissions::classify(name) != MCPPermissions::Permission::Allow)
                continue;
            const QString lower = name.toLower();
            if (std::any_of(readVerbPrefixes.begin(), readVerbPrefixes.end(),
                    [&](const QString& prefix) { return lower.startsWith(prefix); }))
                passing << name;
        }
        if (passing.isEmpty())
            continue;
        QPointer<MCPServerRegistry> registry = registry_;
        auto requests = std::make_shared<PemmoToolGate::ConfirmationRequests>();
        // This coroutine reads its captures after being started, so the std::function holding it
        // must outlive the call; the copy in the source's gather sees to that. The QPointer covers
        // a registry deleted in the meantime.
        MCPConnectorBriefSource::Dispatch dispatch = [registry, requests](QString name) -> QCoro::Task<QString> {
            if (!registry)
                co_return MCPServerRegistry::errorJSON(QStringLiteral("The connector is gone"), QStringLiteral("gone"));
            QCoro::Task<QString> call = registry->dispatch(name, QJsonObject(), *requests);
            co_return co_await call;
        };
        // The first two by name are taken: get_user, list_issues and search_docs leave get_user
        // and list_issues. A single passing tool is fine too.
        sources.push_back(std::make_shared<MCPConnectorBriefSource>(id, passing.mid(0, 2), dispatch));
    }
    return sources;
}

QCoro::Task<BriefInput> BriefGatherer::gather(QDateTime day)
{
    const Calendar calendar = calendar_();
    const QString dayString = DayNavigation::dayString(day, calendar);
    const PlanningContext context = planningEngine_.computeContext();
    std::vector<BriefInput::CarryItem> carryOver = fetchPendingCarry(dayString);
    std::vector<BriefInput::EventItem> events = fetchEvents(day);
    QStringList memories = fetchMemorySummaries();
    qint64 plannedToday = 0;
    // Reuses the gate's count so that both see the same figure for planned tasks; an error leaves
    // it at 0 instead of ending the brief.
    try {
        plannedToday = wakeGateInput(day).plannedTodayCount;
    } catch (const std::exception&) {
    }
    const qint64 big3Filled = fetchBig3FilledCount(day);
    const BriefInput::GoalSignal goals = BriefInput::goalSignal(context.goals, calendar.day(day).year());
    std::vector<BriefInput::PillarItem> pillars;
    for (const PlanningContext::PillarShare& share : context.pillarDistribution) {
        // Pillars without a target are passed over and do not use up one of the six places, so
        // with eight shares of which two have target 0, the other six are all kept.
        if (share.target > 0 && pillars.size() < 6)
            pillars.push_back({share.name, share.actual, share.target});
    }
    // Read before the connectors' wait: a log-out during it ends this gatherer.
    const int wrapUp = wrapUpHour(preferences_);
    std::vector<std::shared_ptr<BriefConnectorSource>> sources = makeConnectorSources();
    QCoro::Task<BriefConnectorRunner::Result> running = BriefConnectorRunner::run(std::move(sources), connectorTimeout);
    BriefConnectorRunner::Result found = co_await running;
    // From here on the values come from locals read before the wait, so the result does not need
    // the gatherer any more.
    BriefInput::PlanningSlice slice;
    slice.plannedTodayCount = plannedToday;
    slice.big3FilledCount = big3Filled;
    slice.freeHoursToday = context.freeHoursToday;
    slice.meetingCount = context.meetingCount;
    slice.meetingHours = context.meetingHours;
    slice.largestFreeBlock = context.largestFreeBlock;
    slice.focusHours = context.focusHoursToday;
    slice.unansweredCount = context.unansweredInvites;
    co_return BriefInput(dayString, context.candidatePool, context.candidatePoolTruncated, goals.goals,
        goals.otherGoalTitles, pillars, carryOver, events, slice, memories, wrapUp,
        found.findings, found.dropped);
}

}  // namespace wendril
