// Rituals in the planning thread, their completions, the skills and the
// connector lifecycle.
#include "pemmo/AISessionManager.h"

#include "pemmo/ChipContextStore.h"
#include "providers/ProviderLogging.h"

#include "assistant/AppOpenRitualGate.h"
#include "assistant/AssistantRows.h"
#include "assistant/CarryLeftovers.h"
#include "assistant/RitualTriggerMarker.h"
#include "assistant/StalledGoals.h"
#include "coding/Records.h"
#include "days/DayNavigation.h"
#include "stores/StoreSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <coroutine>

namespace wendril {

namespace {

QString describe(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// The text sent as the user's message when `triggerRitual` starts a turn. The switch names its
// cases without a default, and a value outside them gives an empty string.
QString ritualPrompt(AISessionType type)
{
    switch (type) {
    case AISessionType::MorningPlanning:
        return QStringLiteral("Plan my day");
    case AISessionType::EveningReview:
        return QStringLiteral("Close my day");
    case AISessionType::Onboarding:
        return QStringLiteral("Help me get set up");
    }
    return {};
}

}  // namespace

// Shows the newest ritual session, creating one when the read finds none. If reading or inserting
// throws, it returns before the current session, its messages or the context task are touched.
void AISessionManager::loadOrCreateRitualSession()
{
    std::optional<AISession> session;
    QString trigger = QStringLiteral("app_open");
    try {
        session = db_.dbWriter().read([](Database& db) { return AssistantRows::newestRitualSession(db); });
        if (!session) {
            session = newSession(AISession::SessionType::ritual, QStringLiteral("Ritual"), std::nullopt);
            db_.dbWriter().write([&](Database& db) { Records::insert(db, *session); });
            // Set only after the insert went through; the value then tells the two paths apart
            // below. An existing session is marked read and tracked as "app_open", a fresh one is
            // only tracked as "new_session".
            trigger = QStringLiteral("new_session");
        }
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "AISessionManager ritual session error:" << describe(error);
        return;
    }
    ritualSessionId_ = session->id;
    setCurrentSession(session);
    if (trigger == QStringLiteral("app_open"))
        markRead(session->id);
    track(QStringLiteral("ai_session_started"),
        {{QStringLiteral("session_type"), AISession::SessionType::ritual}, {QStringLiteral("trigger"), trigger}});
    loadMessages();
    stopObservingContextTask();
}

void AISessionManager::popToRitual()
{
    // Loading a ritual session can fail and leave the current one in place, so the attempt is
    // repeated, at most ten times. From a task session the first pass normally loads the ritual
    // session and the second pass sees it and returns.
    for (int step = 0; step < 10; ++step) {
        if (!currentSession_ || currentSession_->type == AISession::SessionType::ritual)
            return;
        if (currentSession_->type == AISession::SessionType::conversation
            || currentSession_->type == AISession::SessionType::task)
            loadOrCreateRitualSession();
    }
}

// An empty list means there is nothing to carry over, while nullopt means that the read failed.
// The day comes from the app's anchor when there is an app, otherwise from the clock and calendar.
std::optional<std::vector<CarryLeftover>> AISessionManager::carryLeftovers() const
{
    const Calendar cal = calendar();
    const PemmoAppHooks* app = hooks();
    const QDateTime day = app ? app->todayAnchorDay() : DayNavigation::activeDay(now(), cal);
    try {
        return db_.dbWriter().read([&](Database& db) { return CarryLeftovers::fetch(db, day, cal); });
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "AISessionManager carry leftovers error:" << describe(error);
        return std::nullopt;
    }
}

// Starts a ritual in the ritual session already on show; with any other session, or none, it does
// nothing. It sets the active ritual, saves a system marker describing it, then sends the matching
// prompt.
void AISessionManager::triggerRitual(AISessionType type, bool skipIfMidConversation,
    const std::optional<QString>& targetDay, const std::optional<RitualChipPayload>& givenPayload)
{
    if (!currentSession_ || currentSession_->type != AISession::SessionType::ritual)
        return;
    const Calendar cal = calendar();
    const QDateTime at = now();
    const QString day = targetDay.value_or(RitualCompletionDates::targetDay(type, at, cal));
    // The gate compares the last message's time, the active ritual, the type and the day. It runs
    // before any state changes, so a skipped trigger leaves the active ritual as it was.
    if (skipIfMidConversation) {
        const std::optional<QDateTime> last
            = messages_.isEmpty() ? std::nullopt : std::optional<QDateTime>(messages_.last().timestamp);
        if (AppOpenRitualGate::shouldSkip(last, activeRitual_, type, day, at))
            return;
    }
    PemmoAppHooks* app = hooks();
    const bool pending = app && app->weeklyReviewPending();
    // A given payload decides the fold by itself, even against a pending weekly review. Without
    // one, only morning planning folds it in: with a review pending, MorningPlanning gives true
    // and EveningReview gives false.
    const bool fold = givenPayload ? givenPayload->foldWeeklyReview
                                   : (type == AISessionType::MorningPlanning && pending);
    ActiveRitual ritual{currentSession_->id, type, day, fold, {}};
    setActiveRitual(ritual);
    const bool foldsInto = shouldFoldWeeklyReview(type);
    std::vector<GoalStall> stalls;
    const bool fast = givenPayload && givenPayload->fastVariant;
    if (StalledGoals::ritualIncludesStalls(type, foldsInto, fast)) {
        StalledGoalLedger ledger(preferences_);
        stalls = ledger.takeUnasked(StalledGoals::stalls(planningEngine_.goalContextItems()));
        if (!stalls.empty()) {
            // `ritual` is a local value that was handed over before the stalls were known, so it
            // has to be set a second time to carry them.
            ritual.stalledGoals = stalls;
            setActiveRitual(ritual);
        }
    }
    setLastExpiredRitual(std::nullopt);

    std::optional<RitualChipPayload> payload = givenPayload;
    // With neither a given payload nor an app, the payload stays nullopt and the marker is built
    // without one. An app without a chip store still gets a payload, from a default context.
    if (!payload && app) {
        const ChipContextStore* chips = app->chipContexts();
        const ChipContext context = chips
            ? chips->context(app->dayIsStale(), pending, app->brokenIntegrationProviders())
            : ChipContext{};
        payload = RitualChipPayload(context, false, 0, std::nullopt, fold);
    }
    if (payload) {
        payload = payload->frontLoadingBrief(type, [app] { return app ? app->briefMarker() : std::nullopt; })
                      .attachingLeftovers(type, [this] { return carryLeftovers(); });
    }
    const QString marker = RitualTriggerMarker::content(type, day, payload, stalls, cal);
    const AIMessage message = newMessage(currentSession_->id, AIMessage::Role::system, marker);
    // The marker must be stored before it is shown or answered. On failure the session gets an
    // error text, nothing is appended and no prompt is sent.
    if (!messageStore_.saveMessage(message)) {
        recordError(couldNotSaveReply, currentSession_->id);
        return;
    }
    appendMessage(message);
    // Sent after the marker has been appended, so that the marker comes before the prompt in the
    // thread.
    sendMessageCancellable(ritualPrompt(type), false);
}

// Notes that a ritual was finished: resolves the day it counts for, hands that day to the app
// where the kind has one to keep, and ends the matching active ritual. Preferences are written
// even without an app.
void AISessionManager::recordRitualCompletion(
    RitualCompletionKind kind, const std::optional<QString>& toolDay, const QDateTime& at)
{
    // Resolved before anything below clears the active or the expired ritual, because both feed
    // into the target day.
    const std::optional<QString> target
        = RitualCompletionDates::resolvedTargetDay(kind, activeRitual_, lastExpiredRitual_);
    const QString day = RitualCompletionDates::completionDateString(kind, toolDay, target, at, calendar());
    // An expired ritual is used up only when no ritual is active and its kind matches; otherwise
    // it stays available for a later completion.
    if (!activeRitual_ && lastExpiredRitual_ && lastExpiredRitual_->matches(kind))
        setLastExpiredRitual(std::nullopt);
    PemmoAppHooks* app = hooks();
    // Ends the active ritual only if it has the completed type. An evening review completed while
    // morning planning is active records its closed day and leaves the planning running.
    const auto endsActive = [&](AISessionType type) {
        if (activeRitual_ && activeRitual_->type == type)
            setActiveRitual(std::nullopt);
    };
    switch (kind) {
    case RitualCompletionKind::MorningPlanning:
        if (app)
            app->setLastMorningPlanDay(day);
        endsActive(AISessionType::MorningPlanning);
        if (app)
            app->acknowledgeStaleDay();
        preferences_.setValue(QStringLiteral("settings.wrapUpTimeAsked"), true);
        break;
    case RitualCompletionKind::EveningReview:
        if (app)
            app->setLastClosedDay(day);
        endsActive(AISessionType::EveningReview);
        break;
    // No active ritual is ended here: a weekly review can be folded into morning planning, which
    // goes on until its own completion arrives.
    case RitualCompletionKind::WeeklyReview:
        if (app)
            app->setLastWeeklyReviewDay(day);
        break;
    case RitualCompletionKind::Onboarding:
        preferences_.setValue(QStringLiteral("settings.onboardingCompleted"), true);
        endsActive(AISessionType::Onboarding);
        break;
    }
}

// --- Skills -----------------------------------------------------------------

namespace {

// Accepts the JSON as bytes or as text. A missing key, malformed JSON or a top level that is not
// an array gives an empty array, so callers simply see no entries.
QJsonArray storedArray(const PreferenceStore& preferences, const QString& key)
{
    const QVariant value = preferences.value(key);
    const QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    return QJsonDocument::fromJson(bytes).array();
}

}  // namespace

std::vector<SkillSource> AISessionManager::loadSkillSources() const
{
    std::vector<SkillSource> stored;
    for (const QJsonValue& value : storedArray(preferences_, QStringLiteral("settings.skillSources"))) {
        if (const std::optional<SkillSource> source = SkillSource::fromJson(value.toObject()))
            stored.push_back(*source);
    }
    std::vector<SkillSource> sources
        = SkillLoader::autoDetectSources(stored, deps_.home.isEmpty() ? QDir::homePath() : deps_.home);
    // Stored entries flagged as auto-detected are not appended, since detection above already
    // received them and decides on their kind. With a stored detected source and a stored manual
    // one, the result is the detection's list followed by the manual one.
    for (const SkillSource& source : stored) {
        if (!source.isAutoDetected)
            sources.push_back(source);
    }
    return sources;
}

QSet<QString> AISessionManager::loadDisabledSkills() const
{
    QSet<QString> disabled;
    for (const QJsonValue& value : storedArray(preferences_, QStringLiteral("settings.disabledSkills"))) {
        if (value.isString())
            disabled.insert(value.toString());
    }
    return disabled;
}

void AISessionManager::refreshSkills()
{
    const std::vector<SkillSource> sources = loadSkillSources();
    const QSet<QString> disabled = loadDisabledSkills();
    std::vector<SkillLoader::DiscoveredSkill> kept;
    for (const SkillLoader::DiscoveredSkill& skill : SkillLoader::discoverAll(sources)) {
        if (!disabled.contains(skill.stableId()))
            kept.push_back(skill);
    }
    // The member is replaced before the signal, so handlers read the new list. Those connected
    // directly run before the executor gets its copy, and the move has to stay last because it
    // empties `kept`.
    enabledSkills_ = kept;
    Q_EMIT enabledSkillsChanged();
    toolExecutor_->setEnabledSkills(std::move(kept));
}

// --- Connector lifecycle ----------------------------------------------------

// One connect or disconnect step; the next step waits until it finished.
struct AISessionManager::LifecycleStep : std::enable_shared_from_this<LifecycleStep> {
    bool finished = false;
    std::vector<std::coroutine_handle<>> waiters;

    void finish()
    {
        // `finished` is set first, so that later awaiters do not suspend. Waiters are then resumed
        // through the event loop rather than inside this call, and the exchange empties the list
        // so that none is resumed twice.
        finished = true;
        for (std::coroutine_handle<> waiter : std::exchange(waiters, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    // Holds a share of the step, which keeps it alive while something waits on it. A null step
    // counts as finished, which lets the very first step start at once.
    struct Awaiter {
        std::shared_ptr<LifecycleStep> step;
        bool await_ready() const noexcept { return !step || step->finished; }
        void await_suspend(std::coroutine_handle<> handle) { step->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
};

void AISessionManager::connectMCPConnectorsIfNeeded()
{
    // Counts requests, not connections: it rises even when connectors are already wanted or there
    // is no registry.
    ++connectRequests_;
    if (mcpConnectorsWanted_ || !toolExecutor_->mcpRegistry)
        return;
    mcpConnectorsWanted_ = true;
    startLifecycleTask(true, ++mcpLifecycleGeneration_);
}

void AISessionManager::disconnectMCPConnectors()
{
    ++disconnectRequests_;
    if (!mcpConnectorsWanted_)
        return;
    mcpConnectorsWanted_ = false;
    // Raised even without a registry, so that a connect still under way no longer matches the
    // latest generation.
    ++mcpLifecycleGeneration_;
    if (!toolExecutor_->mcpRegistry)
        return;
    startLifecycleTask(false, mcpLifecycleGeneration_);
}

// Queues a step behind the previous one by swapping itself in as the latest. Requests made during
// a step therefore run afterwards, in the order they came.
void AISessionManager::startLifecycleTask(bool connect, qint64 generation)
{
    auto step = std::make_shared<LifecycleStep>();
    std::shared_ptr<LifecycleStep> previous = std::exchange(mcpLifecycleTask_, step);
    QPointer<AISessionManager> weak(this);
    QPointer<MCPServerRegistry> registry = toolExecutor_->mcpRegistry;
    DatabaseWriter* writer = &db_.dbWriter();
    // The lambda captures nothing, because it is gone once this function returns while the
    // coroutine may still be suspended. Parameters taken by value are kept in the coroutine's own
    // frame.
    auto body = [](std::shared_ptr<LifecycleStep> step, std::shared_ptr<LifecycleStep> previous,
                    QPointer<AISessionManager> weak, QPointer<MCPServerRegistry> registry, DatabaseWriter* writer,
                    bool connect, qint64 generation) -> QCoro::Task<> {
        LifecycleStep::Awaiter waiting{previous};
        co_await waiting;
        if (connect) {
            // The wish may have changed while waiting. If connect, disconnect, connect and
            // disconnect arrive during a long first step, the third step finds the flag false and
            // skips the work; it must still finish to release the fourth.
            if (!weak || !weak->mcpConnectorsWanted_ || !registry) {
                step->finish();
                co_return;
            }
            AssistantRows::ConnectorRows rows;
            try {
                QCoro::Task<AssistantRows::ConnectorRows> reading = stores::readInBackground<AssistantRows::ConnectorRows>(
                    *writer, [](Database& db) { return AssistantRows::enabledConnectors(db); });
                rows = co_await reading;
            } catch (const std::exception& error) {
                // Clearing the flag lets a later request try again, but only if no newer request
                // has come. If generation 1 fails after a disconnect and a new connect have made
                // it 3, the flag belongs to that connect and stays true.
                if (weak && weak->mcpLifecycleGeneration_ == generation)
                    weak->mcpConnectorsWanted_ = false;
                qCCritical(logAI).noquote() << "Failed to load MCP connectors:" << QString::fromUtf8(error.what());
                step->finish();
                co_return;
            }
            // Checked again because the registry may have been destroyed during the read; the
            // QPointer is then null.
            if (registry) {
                for (const AssistantRows::ConnectorRows::Unreadable& row : rows.unreadable)
                    registry->markUnreadable(row.standIn.id);
            }
            if (!rows.readable.empty() && registry) {
                QCoro::Task<> connecting
                    = registry->connectAll(QList<MCPConnector>(rows.readable.begin(), rows.readable.end()));
                co_await connecting;
            }
        } else if (registry) {
            QCoro::Task<> disconnecting = registry->disconnectAll();
            co_await disconnecting;
        }
        step->finish();
    };
    QCoro::Task<> task = body(step, previous, weak, registry, writer, connect, generation);
    // The task is dropped on purpose: a QCoro coroutine starts when called and runs on after its
    // Task object is destroyed. Completion is followed through `LifecycleStep` instead.
    Q_UNUSED(task);
}

QCoro::Task<> AISessionManager::mcpLifecycleSettled()
{
    for (;;) {
        std::shared_ptr<LifecycleStep> step = mcpLifecycleTask_;
        LifecycleStep::Awaiter waiting{step};
        co_await waiting;
        // Another step may have taken over during the wait, in which case the loop waits for that
        // one too. With no step at all, both pointers are null and it returns at once.
        if (step == mcpLifecycleTask_)
            co_return;
    }
}

}  // namespace wendril
