/*
 * Runs the ritual thread: it finds or creates its session, starts a ritual in it, and records when
 * one is completed. Starting a ritual sets the active ritual, saves a system marker message that
 * describes it, and then sends a fixed prompt as a turn. Completion uses the active or last
 * expired ritual to settle the day, then updates the app hooks or preferences and clears the
 * matching ritual. Sessions, messages, preferences and the clock all belong to the session
 * manager, and the app hooks may be absent, so each use of them is checked.
 */
#include "pemmo/AIRituals.h"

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
#include "reviews/WeekReview.h"

namespace wendril {

namespace {

QString describe(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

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
    // Reached only by a value outside the cases above; it gives an empty prompt.
    return {};
}

}  // namespace

AIRituals::AIRituals(AISessionManager& sessions) : manager_(sessions) {}

AIRituals::~AIRituals() = default;

void AIRituals::setActiveRitual(const std::optional<ActiveRitual>& ritual)
{
    // Setting an equal value emits nothing, so listeners hear of real changes only. The signal
    // follows the assignment, so a slot that reads the ritual gets the new one.
    if (activeRitual_ == ritual)
        return;
    activeRitual_ = ritual;
    Q_EMIT activeRitualChanged();
}

void AIRituals::setLastExpiredRitual(const std::optional<ActiveRitual>& ritual)
{
    if (lastExpiredRitual_ == ritual)
        return;
    lastExpiredRitual_ = ritual;
    Q_EMIT lastExpiredRitualChanged();
}

void AIRituals::loadOrCreateRitualSession()
{
    std::optional<AISession> session;
    QString trigger = QStringLiteral("app_open");
    try {
        // An existing session is reused, and a new one is inserted before it becomes current. If
        // either step throws, the method returns with the current session and its messages
        // unchanged.
        session = manager_.db_.dbWriter().read([](Database& db) { return AssistantRows::newestRitualSession(db); });
        if (!session) {
            session = manager_.newSession(AISession::SessionType::ritual, QStringLiteral("Ritual"), std::nullopt);
            manager_.db_.dbWriter().write([&](Database& db) { Records::insert(db, *session); });
            trigger = QStringLiteral("new_session");
        }
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "AISessionManager ritual session error:" << describe(error);
        return;
    }
    manager_.setCurrentSession(session);
    // Only a session that already existed can carry an unread mark; one just created has a fresh
    // id.
    if (trigger == QStringLiteral("app_open"))
        manager_.markRead(session->id);
    manager_.track(QStringLiteral("ai_session_started"),
        {{QStringLiteral("session_type"), AISession::SessionType::ritual}, {QStringLiteral("trigger"), trigger}});
    // Needs the current session set above, since loadMessages reads the rows of whatever session
    // is current.
    manager_.loadMessages();
    manager_.stopObservingContextTask();
}

void AIRituals::popToRitual()
{
    // A successful load makes the ritual session current, and the next pass returns. A failed load
    // leaves the session as it was, so it is tried again, and the limit of 10 passes keeps lasting
    // failure from looping forever.
    for (int step = 0; step < 10; ++step) {
        if (!manager_.currentSession_ || manager_.currentSession_->type == AISession::SessionType::ritual)
            return;
        if (manager_.currentSession_->type == AISession::SessionType::conversation
            || manager_.currentSession_->type == AISession::SessionType::task)
            loadOrCreateRitualSession();
    }
}

std::optional<std::vector<CarryLeftover>> AIRituals::carryLeftovers() const
{
    const Calendar cal = manager_.calendar();
    const PemmoAppHooks* app = manager_.hooks();
    // The app's own idea of today comes first; without hooks the day is worked out from the clock
    // and calendar.
    const QDateTime day = app ? app->todayAnchorDay() : DayNavigation::activeDay(manager_.now(), cal);
    try {
        return manager_.db_.dbWriter().read([&](Database& db) { return CarryLeftovers::fetch(db, day, cal); });
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "AISessionManager carry leftovers error:" << describe(error);
        // No value means the read failed, which callers can tell apart from an empty list of
        // leftovers.
        return std::nullopt;
    }
}

void AIRituals::triggerRitual(AISessionType type, bool skipIfMidConversation,
    const std::optional<QString>& targetDay, const std::optional<RitualChipPayload>& givenPayload)
{
    // The marker and prompt below go into the current session, so a ritual starts only while the
    // ritual session is current. Otherwise the call does nothing; popToRitual or
    // loadOrCreateRitualSession must come first.
    if (!manager_.currentSession_ || manager_.currentSession_->type != AISession::SessionType::ritual)
        return;
    const Calendar cal = manager_.calendar();
    const QDateTime at = manager_.now();
    const QString day = targetDay.value_or(RitualCompletionDates::targetDay(type, at, cal));
    if (skipIfMidConversation) {
        const QList<AIMessage>& messages = manager_.messages_;
        // An empty thread has no last timestamp, and calling last() on an empty list is not
        // allowed, so the gate gets no value instead.
        const std::optional<QDateTime> last
            = messages.isEmpty() ? std::nullopt : std::optional<QDateTime>(messages.last().timestamp);
        if (AppOpenRitualGate::shouldSkip(last, activeRitual_, type, day, at))
            return;
    }
    PemmoAppHooks* app = manager_.hooks();
    const bool pending = app && app->weeklyReviewPending();
    // A given payload decides the fold by itself. Without one, only morning planning with a weekly
    // review pending folds it in; an evening review starts with false here even when one is
    // pending.
    const bool fold = givenPayload ? givenPayload->foldWeeklyReview
                                   : (type == AISessionType::MorningPlanning && pending);
    ActiveRitual ritual{manager_.currentSession_->id, type, day, fold, {}};
    // Must come before shouldFoldWeeklyReview, which looks at the active ritual's fold flag.
    // Called earlier, it would judge by the previous ritual.
    setActiveRitual(ritual);
    const bool foldsInto = shouldFoldWeeklyReview(type);
    std::vector<GoalStall> stalls;
    const bool fast = givenPayload && givenPayload->fastVariant;
    if (StalledGoals::ritualIncludesStalls(type, foldsInto, fast)) {
        StalledGoalLedger ledger(manager_.preferences_);
        stalls = ledger.takeUnasked(StalledGoals::stalls(manager_.planningEngine_.goalContextItems()));
        if (!stalls.empty()) {
            // The ritual is set a second time only when there are stalls to add. With none, the
            // value set above already holds and no second signal goes out.
            ritual.stalledGoals = stalls;
            setActiveRitual(ritual);
        }
    }
    // A new ritual replaces the expired one, so a later completion cannot be matched to the older
    // run.
    setLastExpiredRitual(std::nullopt);

    std::optional<RitualChipPayload> payload = givenPayload;
    // With neither a given payload nor hooks, the payload stays empty and the marker is built
    // without one.
    if (!payload && app) {
        const ChipContextStore* chips = app->chipContexts();
        const ChipContext context = chips
            ? chips->context(app->dayIsStale(), pending, app->brokenIntegrationProviders())
            : ChipContext{};
        payload = RitualChipPayload(context, false, 0, std::nullopt, fold);
    }
    if (payload) {
        // The lambda checks app because a given payload can reach this point without hooks.
        payload = payload->frontLoadingBrief(type, [app] { return app ? app->briefMarker() : std::nullopt; })
                      .attachingLeftovers(type, [this] { return carryLeftovers(); });
    }
    const QString marker = RitualTriggerMarker::content(type, day, payload, stalls, cal);
    const AIMessage message = manager_.newMessage(manager_.currentSession_->id, AIMessage::Role::system, marker);
    // The marker is stored before the prompt is sent. If the save fails, the error is recorded for
    // this session and no turn starts, so the prompt never goes out without its marker.
    if (!manager_.messageStore_.saveMessage(message)) {
        manager_.recordError(AISessionManager::couldNotSaveReply, manager_.currentSession_->id);
        return;
    }
    manager_.appendMessage(message);
    manager_.turns().sendMessageCancellable(ritualPrompt(type), false);
}

void AIRituals::recordRitualCompletion(
    RitualCompletionKind kind, const std::optional<QString>& toolDay, const QDateTime& at)
{
    // The day has to be settled before the lines below clear either ritual, because both are
    // inputs to it.
    const std::optional<QString> target
        = RitualCompletionDates::resolvedTargetDay(kind, activeRitual_, lastExpiredRitual_);
    const QString day = RitualCompletionDates::completionDateString(kind, toolDay, target, at, manager_.calendar());
    // An expired ritual is used up only when none is active and its kind matches; an active one
    // leaves it alone.
    if (!activeRitual_ && lastExpiredRitual_ && lastExpiredRitual_->matches(kind))
        setLastExpiredRitual(std::nullopt);
    PemmoAppHooks* app = manager_.hooks();
    // Clears the active ritual only if it is of the completed type. Finishing morning planning
    // while an evening review is active leaves the review running.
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
        manager_.preferences_.setValue(QStringLiteral("settings.wrapUpTimeAsked"), true);
        break;
    case RitualCompletionKind::EveningReview:
        if (app)
            app->setLastClosedDay(day);
        endsActive(AISessionType::EveningReview);
        break;
    // There is no endsActive call here: a weekly review can be folded into another ritual, and
    // that ritual stays active after the review is recorded.
    case RitualCompletionKind::WeeklyReview:
        if (app)
            app->setLastWeeklyReviewDay(day);
        break;
    case RitualCompletionKind::Onboarding:
        manager_.preferences_.setValue(QStringLiteral("settings.onboardingCompleted"), true);
        endsActive(AISessionType::Onboarding);
        break;
    }
}

bool AIRituals::shouldFoldWeeklyReview(AISessionType type) const
{
    // A morning ritual that started with the fold keeps it for as long as it is active, whatever
    // the schedule now says.
    if (type == AISessionType::MorningPlanning && activeRitual_ && activeRitual_->foldWeeklyReview)
        return true;
    const WeekReviewSchedule schedule = WeekReviewSchedule::stored(manager_.preferences_);
    // The schedule gives the fold to one ritual only. With an evening fold, asking for morning
    // planning returns false below, unless the active ritual already settled it above.
    const AISessionType folding
        = schedule.isEveningFold() ? AISessionType::EveningReview : AISessionType::MorningPlanning;
    if (type != folding)
        return false;
    const PemmoAppHooks* app = manager_.hooks();
    return schedule.isDue(manager_.preferences_.string(QStringLiteral("lastWeeklyReviewDate")),
        app ? app->historyStart() : std::nullopt, manager_.now(), manager_.calendar());
}


}  // namespace wendril
