/*
 * Turns a request for a day's brief into a stored DailyBrief row and follows failed runs with
 * delayed retries. generateIfNeeded checks the stored row and enters runPipeline, which passes the
 * wake gate, picks a client, gathers input, synthesizes and saves. Its endings go through
 * runEnded, whose retry decision may lead back to generateIfNeeded by way of schedule and
 * runRetry. The pipeline does not set activeBrief_ itself: the database observation copies the
 * active day's row there. Coroutines can outlive the engine, so a QPointer is tested after a wait
 * before members are used again.
 */
#include "pemmo/BriefEngine.h"

#include "providers/ModelCatalog.h"
#include "providers/ProviderLogging.h"

#include "api/EvalAnthropicClient.h"
#include "api/EvalOpenAIClient.h"
#include "api/ErrorClassifier.h"
#include "api/KeychainHelper.h"
#include "assistant/BriefSynthesizer.h"
#include "assistant/RecommendedModels.h"
#include "brief/BriefGhostPlanner.h"
#include "coding/Records.h"
#include "days/DayNavigation.h"
#include "stores/StoreSupport.h"
#include "sync/ErrorTracker.h"

namespace wendril {

namespace {

QString describe(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

}  // namespace

const QString& BriefEngine::saveFailedText()
{
    // Counted as transient by the retry policy: a write that failed once
    // (a busy database) is worth another run.
    return ErrorClassifier::interruptedText;
}

// clock_ is initialised from deps_, which works because the header declares deps_ first; swapping
// those two fields would read an unbuilt deps_.
BriefEngine::BriefEngine(DatabaseManager& db, BriefGatherer& gatherer, AIAnthropicClient& anthropicClient,
    const QDateTime& activeDay, Dependencies dependencies, QObject* parent)
    : QObject(parent), db_(db), gatherer_(gatherer), anthropicClient_(anthropicClient),
      deps_(std::move(dependencies)), clock_(deps_.clock ? deps_.clock : &Clock::system()), activeDay_(activeDay)
{
    if (!deps_.calendar)
        deps_.calendar = [] { return Calendar::current(); };
    // Must follow the calendar default above, because the row key is computed through
    // deps_.calendar.
    startObserving();
}

BriefEngine::~BriefEngine()
{
    cancelRetry();
}

// The row key, the observation and the retry policy share this string, so a day must be turned
// into a key here and nowhere else.
QString BriefEngine::dayString(const QDateTime& day) const
{
    return DayNavigation::dayString(day, deps_.calendar());
}

void BriefEngine::startObserving()
{
    const QString key = dayString(activeDay_);
    // Ends the old observation before the new one is created; plain assignment would build the new
    // one while the old still runs.
    observation_.reset();
    observation_ = stores::observeFor<std::optional<DailyBrief>, BriefEngine>(
        this, db_.dbWriter(), [key](Database& db) { return Records::fetchByKey<DailyBrief>(db, key); },
        [](BriefEngine& engine, const std::optional<DailyBrief>& row) {
            // A delivery with an unchanged row emits no signal.
            if (engine.activeBrief_ != row) {
                engine.activeBrief_ = row;
                Q_EMIT engine.activeBriefChanged();
            }
        },
        "BriefEngine observation error");
}

// A stored row with any status but Failed ends the call, so a day saved as SkippedEmpty is not
// tried again from here even if tasks are added later. No row, or a Failed one, starts a run.
QCoro::Task<> BriefEngine::generateIfNeeded(QDateTime day)
{
    requestedDays_.push_back(day);
    QPointer<BriefEngine> weak(this);
    const QString key = dayString(day);
    std::optional<DailyBrief> row;
    try {
        QCoro::Task<std::optional<DailyBrief>> reading = stores::readInBackground<std::optional<DailyBrief>>(
            db_.dbWriter(), [key](Database& db) { return Records::fetchByKey<DailyBrief>(db, key); });
        row = co_await reading;
    } catch (const std::exception&) {
        // An unreadable row counts as a missing one, so the run goes ahead and reports database
        // trouble itself.
        row.reset();
    }
    if (!weak || (row && row->status != BriefStatus::Failed))
        co_return;
    QCoro::Task<> run = runPipeline(day, key);
    co_await run;
}

// Errors stop here: a skipped or failed outcome that cannot be written is logged, and the run
// still ends with that outcome.
void BriefEngine::save(const DailyBrief& row)
{
    try {
        db_.dbWriter().write([&](Database& db) { Records::save(db, row); });
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "BriefEngine save error:" << describe(error);
    }
}

// A call made while another run is active returns at once, whatever its day, without runFinished
// and without touching the retry state.
QCoro::Task<> BriefEngine::runPipeline(QDateTime day, QString dayKey)
{
    if (pipelineRunning_)
        co_return;
    pipelineRunning_ = true;
    QPointer<BriefEngine> weak(this);
    const Calendar calendar = deps_.calendar();
    ErrorTracker& tracker = deps_.errorTracker ? *deps_.errorTracker : ErrorTracker::shared();
    const auto failedRow = [&](const QString& error, std::optional<QString> model) {
        return DailyBrief{dayKey, std::nullopt, clock_->now(), std::move(model), BriefStatus::Failed, error};
    };
    // The order matters to slots on runFinished: by then the retry is already scheduled or
    // cancelled and the running flag is down, so a slot may start a new run.
    const auto finish = [&](const std::optional<QString>& failure) {
        runEnded(day, dayKey, failure);
        pipelineRunning_ = false;
        Q_EMIT runFinished();
    };

    try {
        const QDateTime at = clock_->now();
        // Comes before the wake gate, which counts pending suggestions, and so happens on skipped
        // days too. A failure here does not stop the run.
        db_.dbWriter().write([&](Database& db) { BriefGhostPlanner::expireStale(db, day, at, calendar); });
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "BriefEngine expireStale error:" << describe(error);
    }

    BriefWakeGate::Input input;
    try {
        input = gatherer_.wakeGateInput(day);
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "BriefEngine wakeGateInput error:" << describe(error);
        tracker.trackError(QStringLiteral("brief_generation"), std::current_exception(),
            {{QStringLiteral("stage"), QStringLiteral("wake_gate")}});
        save(failedRow(localDataError, std::nullopt));
        finish(localDataError);
        co_return;
    }
    if (!BriefWakeGate::shouldGenerate(input)) {
        // An empty day counts as a success for the retry policy, so finish gets no failure text.
        save(DailyBrief{dayKey, std::nullopt, clock_->now(), std::nullopt, BriefStatus::SkippedEmpty, std::nullopt});
        finish(std::nullopt);
        co_return;
    }

    std::shared_ptr<BriefLLMClient> client;
    // Unlike the clock, calendar and tracker, the preferences have no fallback and must be
    // supplied. The network is needed as well wherever a client factory is empty.
    PreferenceStore& preferences = *deps_.preferences;
    if (preferences.string(QStringLiteral("wendril.devAIProvider")) == QStringLiteral("openai")) {
        const QList<CatalogModel> catalog = deps_.modelCatalog ? deps_.modelCatalog->codex() : QList<CatalogModel>{};
        const auto selection = PemmoRecommendedModels::codexSelection(
            preferences, PemmoRecommendedModels::load(preferences), catalog);
        client = deps_.codexClient
            ? deps_.codexClient(selection.model, QStringLiteral("medium"))
            : std::make_shared<EvalOpenAIClient>(selection.model, QStringLiteral("medium"), *deps_.network);
    } else {
        std::optional<QString> key = anthropicClient_.resolveAPIKey();
        // A missing and an empty key are treated alike, here and after the fetch; the fetch is
        // awaited just when no key is at hand.
        if (!key || key->isEmpty()) {
            QCoro::Task<std::optional<AIConfigResponse>> fetch = anthropicClient_.fetchAIConfig(10);
            const std::optional<AIConfigResponse> config = co_await fetch;
            if (!weak)
                co_return;
            key = config ? config->apiKey : std::nullopt;
        }
        if (!key || key->isEmpty()) {
            const QString text = ErrorClassifier::unreachableText(PemmoKeyMode::managed);
            save(failedRow(text, std::nullopt));
            finish(text);
            co_return;
        }
        client = deps_.anthropicClient ? deps_.anthropicClient(*key)
                                       : std::make_shared<EvalAnthropicClient>(*key, *deps_.network);
    }

    QCoro::Task<BriefInput> gathering = gatherer_.gather(day);
    const BriefInput briefInput = co_await gathering;
    if (!weak)
        co_return;
    // A non-empty key of the user's own keeps the cached managed model out of the choice.
    const std::optional<QString> ownKey = KeychainHelper::loadAIKey();
    const QString model = PemmoRecommendedModels::briefModel(
        ownKey && !ownKey->isEmpty() ? std::nullopt : anthropicClient_.cachedManagedModel(),
        anthropicClient_.recommended());
    const BriefSynthesizer synthesizer(client, *clock_, calendar, model, deps_.synthesisDeadline);
    QCoro::Task<BriefOutcome> synthesizing = synthesizer.synthesize(briefInput);
    const BriefOutcome outcome = co_await synthesizing;
    if (!weak)
        co_return;
    if (const QString* reason = outcome.failure()) {
        // The synthesizer reports failure as text, not by throwing, so there is no exception to
        // pass on.
        tracker.trackError(QStringLiteral("brief_generation"), nullptr,
            {{QStringLiteral("stage"), QStringLiteral("synthesize")}, {QStringLiteral("reason"), *reason}});
        save(failedRow(*reason, model));
        finish(*reason);
        co_return;
    }
    const BriefContent& content = *outcome.content();
    QString json;
    try {
        json = content.encodedJSON();
    } catch (const std::exception&) {
        // The brief still counts as Generated, since the suggestions below are built from content
        // and not from this JSON.
        json = QStringLiteral("{}");
    }
    const DailyBrief row{dayKey, json, clock_->now(), model, BriefStatus::Generated, std::nullopt};
    try {
        const QDateTime at = clock_->now();
        // The row and its suggestions share one write, so an error from either takes the same
        // failure path.
        db_.dbWriter().write([&](Database& db) {
            Records::save(db, row);
            BriefGhostPlanner::syncGhosts(db, content, dayKey, at);
        });
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "BriefEngine save+ghosts error:" << describe(error);
        tracker.trackError(QStringLiteral("brief_generation"), std::current_exception(),
            {{QStringLiteral("stage"), QStringLiteral("persist")}});
        // No Failed row is saved, as the database has just refused a write. The retry policy
        // learns of the failure through the text alone.
        finish(saveFailedText());
        co_return;
    }
    finish(std::nullopt);
}

void BriefEngine::runEnded(const QDateTime& day, const QString& key, const std::optional<QString>& failure)
{
    if (failure) {
        const BriefRetryPolicy::Decision decision = retry_.runFailed(key, *failure, isNetworkReachable());
        schedule(decision, day);
        return;
    }
    retry_.runSucceeded(key);
    cancelRetry();
}

void BriefEngine::cancelRetry()
{
    if (retryCancel_) {
        retryCancel_->cancel();
        retryCancel_.reset();
    }
}

// At most one retry waits at a time. A decision other than Retry returns before cancelRetry, so a
// wait already under way goes on.
void BriefEngine::schedule(const BriefRetryPolicy::Decision& decision, const QDateTime& day)
{
    if (decision.kind != BriefRetryPolicy::Decision::Kind::Retry)
        return;
    qCInfo(logAI).noquote() << QStringLiteral("BriefEngine: brief retry in %1s").arg(qint64(decision.delaySeconds));
    cancelRetry();
    Cancellation cancellation;
    retryCancel_ = cancellation;
    QPointer<BriefEngine> weak(this);
    // Everything is passed as a parameter because parameters are copied into the coroutine's
    // frame, while captures would live in this local lambda and be gone once schedule returns.
    auto body = [](QPointer<BriefEngine> weak, Sleeper sleeper, double delay, Cancellation cancellation,
                    QDateTime day) -> QCoro::Task<> {
        QCoro::Task<> sleeping = sleeper(delay, cancellation);
        co_await sleeping;
        if (cancellation.isCancelled() || !weak)
            co_return;
        QCoro::Task<> retrying = weak->runRetry(day);
        co_await retrying;
    };
    // Dropping the task does not stop the coroutine; it goes on by itself until the sleep ends.
    QCoro::Task<> task = body(weak, deps_.sleeper, decision.delaySeconds, cancellation, day);
    Q_UNUSED(task);
}

QCoro::Task<> BriefEngine::runRetry(QDateTime day)
{
    // The wait is over, so hasPendingRetry turns false before the new run can schedule another.
    retryCancel_.reset();
    if (!mayRetry())
        co_return;
    // Asked again after the wait, since the active day or the network may have changed meanwhile.
    if (!retry_.retryDue(dayString(day), dayString(activeDay_), isNetworkReachable()))
        co_return;
    // Goes through the row check again, so a brief stored during the wait is not overwritten.
    QCoro::Task<> run = generateIfNeeded(day);
    co_await run;
}

void BriefEngine::networkBecameReachable()
{
    schedule(retry_.networkBecameReachable(dayString(activeDay_)), activeDay_);
}

void BriefEngine::dayDidChange(const QDateTime& activeDay)
{
    // Compares moments, not dates: 08:00 and 09:00 of one day count as a change and cancel the
    // waiting retry.
    if (activeDay == activeDay_)
        return;
    // Set before startObserving, which takes its key from this field. A run in progress is not
    // stopped and finishes for its own day.
    activeDay_ = activeDay;
    cancelRetry();
    startObserving();
}

}  // namespace wendril
