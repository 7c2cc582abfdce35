/*
 * Turns the outcomes of recent task suggestions into stored preferences with the help of a
 * language model. runIfDue is the way in and lets one run through at a time; run counts the
 * resolved suggestions, asks the gate, settles on a client, fetches the rows, has them distilled
 * and replaces the old preferences. The time of the last run is saved only after that write or
 * after an empty result, so a run that fails earlier can be tried again on a later call. The loop
 * may be gone after any co_await, so the lifetime token is tested before members are used again.
 */
#include "pemmo/SuggestionLearningLoop.h"

#include "providers/ModelCatalog.h"
#include "providers/ProviderLogging.h"

#include "api/EvalAnthropicClient.h"
#include "api/EvalOpenAIClient.h"
#include "assistant/AssistantRows.h"
#include "assistant/LoopPreferenceSynthesizer.h"
#include "assistant/RecommendedModels.h"
#include "assistant/SuggestionOutcomeSummary.h"
#include "coding/Records.h"
#include "models/AIMemory.h"
#include "stores/StoreSupport.h"
#include "sync/ErrorTracker.h"

namespace wendril {

SuggestionLearningLoop::SuggestionLearningLoop(
    DatabaseManager& db, AIAnthropicClient& anthropicClient, PreferenceStore& defaults, Dependencies dependencies)
    : db_(db), anthropicClient_(anthropicClient), defaults_(defaults), deps_(std::move(dependencies))
{
}

// The flag is set before the first suspension, so a second call that arrives while a run is
// waiting returns at once; it is not queued.
QCoro::Task<> SuggestionLearningLoop::runIfDue(QDateTime now)
{
    if (running_)
        co_return;
    running_ = true;
    // This weak pointer lives in the coroutine's own frame and can be read even when the loop no
    // longer exists. Touching running_ without asking it first would write to freed memory.
    const std::weak_ptr<int> alive = lifetime_;
    QCoro::Task<> running = run(now);
    co_await running;
    if (!alive.expired())
        running_ = false;
}

QCoro::Task<> SuggestionLearningLoop::run(QDateTime now)
{
    const std::weak_ptr<int> alive = lifetime_;
    // 604800 seconds are 7 times 86400, so the window opens exactly seven days before now. The
    // count and the later fetch both use this start.
    const QDateTime windowStart = now.addSecs(-604800);
    std::optional<QDateTime> lastRun;
    if (const std::optional<QString> stored = defaults_.string(lastRunKey)) {
        const QDateTime parsed = QDateTime::fromString(*stored, Qt::ISODateWithMs);
        // Text that does not parse leaves lastRun empty, as on a first run.
        if (parsed.isValid())
            lastRun = parsed;
    }
    qint64 resolved = 0;
    try {
        QCoro::Task<qint64> counting = stores::readInBackground<qint64>(db_.dbWriter(),
            [windowStart](Database& db) { return AssistantRows::resolvedSuggestionCount(db, windowStart); });
        resolved = co_await counting;
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "SuggestionLearningLoop count error:" << QString::fromUtf8(error.what());
        co_return;
    }
    if (alive.expired())
        co_return;
    // The gate is asked before a client is made or rows are loaded, so a call that is not due
    // costs no more than the count.
    if (!SuggestionLoopGate::shouldRun(now, lastRun, resolved, 7, 15))
        co_return;

    std::shared_ptr<BriefLLMClient> client;
    // A missing preference does not equal "openai" and so takes the Anthropic branch.
    if (defaults_.string(QStringLiteral("wendril.devAIProvider")) == QStringLiteral("openai")) {
        const QList<CatalogModel> catalog = deps_.modelCatalog ? deps_.modelCatalog->codex() : QList<CatalogModel>{};
        const auto selection = PemmoRecommendedModels::codexSelection(
            defaults_, PemmoRecommendedModels::load(defaults_), catalog);
        client = deps_.codexClient
            ? deps_.codexClient(selection.model, QStringLiteral("low"))
            : std::make_shared<EvalOpenAIClient>(selection.model, QStringLiteral("low"), *deps_.network);
    } else {
        std::optional<QString> key = anthropicClient_.resolveAPIKey();
        // The configuration is requested only when no usable key is at hand. If that brings none
        // either, the run ends quietly, without touching the last-run time.
        if (!key || key->isEmpty()) {
            QCoro::Task<std::optional<AIConfigResponse>> fetch = anthropicClient_.fetchAIConfig(10);
            const std::optional<AIConfigResponse> config = co_await fetch;
            if (alive.expired())
                co_return;
            key = config ? config->apiKey : std::nullopt;
        }
        if (!key || key->isEmpty())
            co_return;
        client = deps_.anthropicClient ? deps_.anthropicClient(*key)
                                       : std::make_shared<EvalAnthropicClient>(*key, *deps_.network);
    }

    std::vector<TaskSuggestion> rows;
    try {
        QCoro::Task<std::vector<TaskSuggestion>> fetching = stores::readInBackground<std::vector<TaskSuggestion>>(
            db_.dbWriter(), [windowStart](Database& db) { return AssistantRows::resolvedSuggestions(db, windowStart); });
        rows = co_await fetching;
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "SuggestionLearningLoop fetch error:" << QString::fromUtf8(error.what());
        co_return;
    }
    if (alive.expired())
        co_return;
    const Clock& clock = deps_.clock ? *deps_.clock : Clock::system();
    const LoopPreferenceSynthesizer synthesizer(client, clock, deps_.deadline);
    QCoro::Task<LoopOutcome> distilling = synthesizer.distill(SuggestionOutcomeSummarizer::summarize(rows, 7));
    const LoopOutcome outcome = co_await distilling;
    if (alive.expired())
        co_return;
    if (!outcome.isDistilled()) {
        ErrorTracker& tracker = deps_.errorTracker ? *deps_.errorTracker : ErrorTracker::shared();
        tracker.trackError(QStringLiteral("learning_loop"), nullptr,
            {{QStringLiteral("stage"), QStringLiteral("distill")}, {QStringLiteral("reason"), outcome.error()}});
        co_return;
    }
    // An empty result counts as a finished run: the time is saved, and the earlier preferences
    // stay because the delete below is not reached.
    if (outcome.preferences().isEmpty()) {
        defaults_.setValue(lastRunKey, now.toUTC().toString(Qt::ISODateWithMs));
        co_return;
    }
    try {
        const std::vector<AIMemory> memories = AIMemories::makeLoopPreferenceRows(outcome.preferences(), now, false);
        db_.dbWriter().write([&](Database& db) {
            // The old rows go first, so the new set takes their place instead of adding to them.
            AssistantRows::deleteLoopPreferences(db);
            for (const AIMemory& memory : memories)
                Records::save(db, memory);
        });
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "SuggestionLearningLoop write error:" << QString::fromUtf8(error.what());
        co_return;
    }
    // Saved in UTC, so the text names the same instant even if the user's time zone changes before
    // it is read back.
    defaults_.setValue(lastRunKey, now.toUTC().toString(Qt::ISODateWithMs));
}

}  // namespace wendril
