// The application state's side of the assistant: building the brief engine,
// the chip store and the learning loop, the day change, and the hooks the
// session manager reads and calls.
#include "state/AppState.h"

#include "api/EvalAnthropicClient.h"
#include "assistant/BriefRetryPolicy.h"
#include "brief/BriefContent.h"
#include "days/DayNavigation.h"

namespace wendril {

// Builds the brief gatherer, the brief engine, the chip store and the learning loop on one
// database, clock and network session, and ties them together with callbacks. The callbacks hold a
// weak pointer to the state and test it before use, so one that fires after the state is gone does
// nothing or returns a fixed answer. A chip snapshot can wake a brief that was skipped as empty,
// and superseded ghosts lead through the suggestion store to a recorded morning completion. At a
// day change the ritual is settled first, then the chips and the brief move to the new day. The
// short accessors further down answer from the view model, the stores and the brief engine.
void AppState::buildPemmoServices()
{
    DatabaseManager& db = *parts_.db;
    AISessionManager& manager = *parts_.aiSessionManager;
    const QDateTime today = parts_.todayVM->todayAnchor();
    QNetworkAccessManager* network = environment_.api.session();
    // The one-shot model requests go to the process's model origin.
    auto anthropicClient = [network, origin = environment_.modelBaseURL](const QString& key) {
        // Each call makes a new client for the given key. The origin is a copy, but network is a
        // raw pointer, so the session must outlive whoever keeps this function.
        EvalAnthropicClient::Settings settings;
        settings.baseURL = origin;
        return std::shared_ptr<BriefLLMClient>(std::make_shared<EvalAnthropicClient>(key, *network, settings));
    };

    // The engine is handed *briefGatherer_ below, so the gatherer has to be built first.
    briefGatherer_ = std::make_unique<BriefGatherer>(db, manager.planningEngine(), &manager.mcpRegistry(),
        environment_.clock, environment_.calendar, environment_.preferences);
    BriefEngine::Dependencies briefDeps;
    briefDeps.clock = &environment_.clock;
    briefDeps.calendar = environment_.calendar;
    briefDeps.preferences = &environment_.preferences;
    briefDeps.network = network;
    briefDeps.modelCatalog = parts_.modelCatalog.get();
    briefDeps.anthropicClient = anthropicClient;
    briefEngine_ = std::make_unique<BriefEngine>(db, *briefGatherer_, manager.anthropicClient(), today, briefDeps);
    QPointer<AppState> weak(this);
    // Once the state is gone the network counts as reachable, but mayRetry answers false, so no
    // retry is allowed.
    briefEngine_->isNetworkReachable = [weak] { return !weak || !weak->isOffline_; };
    briefEngine_->mayRetry = [weak] { return weak && weak->isPemmoEnabled_; };

    chipContextStore_ = std::make_unique<ChipContextStore>(
        db, today, environment_.clock, environment_.calendar, environment_.preferences);
    // The day is read when the hook fires. The `today` captured above would be out of date after
    // the first day change.
    chipContextStore_->onGhostsSuperseded = [weak] {
        if (weak)
            weak->suggestionStore_->checkImplicitMorningCompletion(
                DayNavigation::dayString(weak->parts_.todayVM->todayAnchor(), weak->calendar()));
    };
    chipContextStore_->onSnapshotChanged = [weak](const ChipContextStore::Snapshot& snapshot) {
        if (!weak || !weak->isPemmoEnabled_)
            return;
        const std::optional<DailyBrief>& brief = weak->briefEngine_->activeBrief();
        // Only a brief skipped as empty can be woken by the chips. A brief in another state, or
        // none at all, is left alone, so ordinary snapshot changes do not start the pipeline.
        if (!brief || brief->status != BriefStatus::SkippedEmpty)
            return;
        if (!BriefWakeGate::hasChipWakeSignal(snapshot.planExists, snapshot.dueTodayCount, snapshot.overdueCount,
                qint64(snapshot.meetingStarts.size()), snapshot.carryCount))
            return;
        const QDateTime day = weak->parts_.todayVM->todayAnchor();
        [[maybe_unused]] auto run
            = weak->briefEngine_->runPipeline(day, DayNavigation::dayString(day, weak->calendar()));
    };
    suggestionStore_->onImplicitMorningCompletion = [weak](const QString& dayString) {
        if (weak)
            weak->parts_.aiSessionManager->recordRitualCompletion(
                RitualCompletionKind::MorningPlanning, dayString, weak->environment_.clock.now());
    };

    SuggestionLearningLoop::Dependencies loopDeps;
    loopDeps.clock = &environment_.clock;
    loopDeps.network = network;
    loopDeps.modelCatalog = parts_.modelCatalog.get();
    loopDeps.anthropicClient = anthropicClient;
    learningLoop_ = std::make_unique<SuggestionLearningLoop>(
        db, manager.anthropicClient(), environment_.preferences, loopDeps);
}

void AppState::pemmoDayChanged(const QDateTime& activeDay)
{
    AISessionManager& manager = *parts_.aiSessionManager;
    if (const std::optional<ActiveRitual> ritual = manager.activeRitual();
        ritual && !manager.isSessionStreaming(ritual->sessionId)) {
        // Recorded as expired before the active ritual is cleared, so whoever reacts to the
        // clearing can already find it.
        manager.setLastExpiredRitual(ritual);
        manager.setActiveRitual(std::nullopt);
    }
    chipContextStore_->moveToDay(activeDay);
    briefEngine_->dayDidChange(activeDay);
    // Generation comes after dayDidChange, so it starts from an engine that is already on the new
    // day. With the assistant off, the day still moves but no brief is made.
    if (isPemmoEnabled_) {
        [[maybe_unused]] auto brief = briefEngine_->generateIfNeeded(activeDay);
    }
}

std::optional<QString> AppState::lastClosedDay() const
{
    return lastClosedDate;
}

// The assistant's ritual completions go through the setters, so that every
// view of the marks and the stored-state mirror hear of them.
void AppState::setLastMorningPlanDay(const QString& day)
{
    setLastMorningPlanDate(day);
}

void AppState::setLastClosedDay(const QString& day)
{
    setLastClosedDate(day);
}

void AppState::setLastWeeklyReviewDay(const QString& day)
{
    setLastWeeklyReviewDate(day);
}

void AppState::acknowledgeStaleDay()
{
    // A repeated call emits nothing, so listeners hear only of a real change.
    if (!isDayStale_)
        return;
    isDayStale_ = false;
    Q_EMIT isDayStaleChanged();
}

QDateTime AppState::todayAnchorDay() const
{
    return parts_.todayVM->todayAnchor();
}

std::optional<QString> AppState::historyStart() const
{
    return parts_.todayVM->historyStartDay();
}

bool AppState::weeklyReviewPending() const
{
    return parts_.todayVM->isWeeklyReviewPending();
}

QStringList AppState::brokenIntegrationProviders() const
{
    return integrationManager_->brokenProviders();
}

std::optional<BriefMarkerPayload> AppState::briefMarker() const
{
    const std::optional<DailyBrief>& brief = briefEngine_->activeBrief();
    if (!brief || brief->status != BriefStatus::Generated || !brief->content)
        return std::nullopt;
    // Content that cannot be parsed gives no marker, the same answer as no brief, and the
    // exception does not reach the caller.
    try {
        return BriefMarkerPayload(BriefContent::parse(*brief->content));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace wendril
