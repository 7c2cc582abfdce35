// The application state's services: the note-file upload queue and task
// sharing with what they reach through the state, the feedback submitter,
// the assistant configuration fetch, and the assistant's brief engine, chip
// store and learning loop with the hooks they call back through.

#include "state/AppState.h"

#include "api/ClosedNetwork.h"
#include "api/EvalAnthropicClient.h"
#include "assistant/BriefRetryPolicy.h"
#include "coding/Records.h"
#include "days/DayNavigation.h"
#include "models/Project.h"
#include "notes/NoteFileCache.h"
#include "notes/NoteFileUploads.h"
#include "notes/NotesFileRules.h"
#include "platform/AppEnvironment.h"
#include "stores/PastItsDayStore.h"
#include "sync/TaskSharing.h"
#include "assistant/ActiveRitual.h"
#include "database/DatabaseManager.h"
#include "database/FollowUpQueries.h"
#include "goals/HalfYearReviewDraft.h"
#include "models/DailyBrief.h"
#include "models/FolderProjectEditPolicy.h"
#include "models/TaskHome.h"
#include "models/TaskSuggestion.h"
#include "models/TaskSyncFields.h"
#include "models/WendrilTask.h"
#include "pemmo/AISessionManager.h"
#include "pemmo/BriefEngine.h"
#include "pemmo/BriefGatherer.h"
#include "pemmo/ChipContextStore.h"
#include "pemmo/SuggestionLearningLoop.h"
#include "platform/Clock.h"
#include "providers/AIAnthropicClient.h"
#include "services/FeedbackSubmitter.h"
#include "sql/Database.h"
#include "state/AuthManager.h"
#include "state/SelectionState.h"
#include "state/SessionStatus.h"
#include "stores/GoalStore.h"
#include "stores/SuggestionStore.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"
#include "sync/PullStage.h"
#include "viewlogic/ToastManager.h"

#include <QClipboard>
#include <QGuiApplication>

namespace wendril {

using namespace stores;

void AppState::buildLaunchServices()
{
    // The closures outlive nothing: each holds the state weakly and acts as
    // if it were gone once it is.
    QPointer<AppState> weak(this);
    DatabaseManager& database = *parts_.db;

    NoteFileUploads::Dependencies uploads;
    uploads.upload = NoteFileUploads::restUpload(environment_.api);
    uploads.task = [weak](const QString& id) -> std::optional<WendrilTask> {
        return weak ? weak->parts_.taskStore->reads().fetchTask(id) : std::nullopt;
    };
    uploads.project = [&database](const QString& id) -> std::optional<Project> {
        try {
            return database.dbWriter().read([&](Database& db) { return Records::fetchByKey<Project>(db, id); });
        } catch (...) {
            return std::nullopt;
        }
    };
    uploads.resolveTaskId = [weak](const QString& id) { return weak ? weak->selection().taskIdRedirects().resolve(id) : id; };
    uploads.appendToNote = [weak](const QString& taskId, const QString& line) {
        return weak && weak->parts_.taskStore->appendToNotes(taskId, line);
    };
    uploads.isOffline = [weak] { return weak && weak->session_ && weak->session_->isOffline(); };
    uploads.showToast = [weak](const QString& text) {
        if (weak)
            weak->parts_.toastManager->show(text);
    };
    uploads.clock = &environment_.clock;
    uploads.rules = NotesFileRules::uploadRules(environment_.calendar());
    // Without a backend no file can ever arrive: refused at once, not shown
    // uploading until a bound runs out.
    if (environment_.seedMode) {
        uploads.rules.refusal = [](const WendrilTask&, const std::optional<Project>&, bool) -> std::optional<QString> {
            return ClosedNetwork::sentence(QStringLiteral("Attachments need"));
        };
    }
    QString outbox = environment_.noteOutboxFolder;
    if (outbox.isEmpty())
        outbox = NoteFileCache::forApp(AppEnvironments::bundleIdentifier(AppEnvironments::current())).outboxDirectory();
    noteFiles_ = std::make_unique<NoteFileUploads>(outbox, std::move(uploads));

    std::function<void(const QString&)> copy = environment_.copyText;
    if (!copy) {
        copy = [](const QString& text) {
            if (QClipboard* clipboard = QGuiApplication::clipboard()) {
                clipboard->clear();
                clipboard->setText(text);
            }
        };
    }
    TaskSharing::Dependencies sharing = TaskSharing::Dependencies::standard(environment_.api,
        environment_.preferences, environment_.clock, environment_.calendar, std::move(copy),
        [weak](const QString& message, const std::optional<QString>& actionTitle, TaskSharing::ToastAction action) {
            if (weak)
                weak->parts_.toastManager->show(message, actionTitle, std::move(action));
        });
    sharing.isOffline = [weak] { return weak && weak->session_ && weak->session_->isOffline(); };
    sharing_ = std::make_unique<TaskSharing>(database, std::move(sharing));

    feedbackSubmitter_ = std::make_unique<FeedbackSubmitter>(
        environment_.api, *parts_.syncEngine, environment_.analytics, environment_.feedbackBuild);
    // The assistant's feedback tool sends through the same submitter.
    parts_.aiSessionManager->toolExecutor().feedbackSubmitter = feedbackSubmitter_.get();
}

void AppState::fetchAIConfig()
{
    // A sample-data launch talks to no backend.
    if (environment_.seedMode)
        return;
    [[maybe_unused]] auto fetching = parts_.aiSessionManager->anthropicClient().fetchAIConfig(10);
}

// --- The assistant's services ----------------------------------------------

void AppState::buildPemmoServices()
{
    DatabaseManager& db = *parts_.db;
    AISessionManager& manager = *parts_.aiSessionManager;
    const QDateTime today = parts_.todayVM->todayAnchor();
    QNetworkAccessManager* network = environment_.api.session();
    // The one-shot model requests go to the process's model origin.
    auto anthropicClient = [network, origin = environment_.modelBaseURL](const QString& key) {
        EvalAnthropicClient::Settings settings;
        settings.baseURL = origin;
        return std::shared_ptr<BriefLLMClient>(std::make_shared<EvalAnthropicClient>(key, *network, settings));
    };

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

    chipContextStore_ = std::make_unique<ChipContextStore>(
        db, today, environment_.clock, environment_.calendar, environment_.preferences);
    chipContextStore_->onGhostsSuperseded = [weak] {
        if (weak)
            weak->suggestionStore_->checkImplicitMorningCompletion(
                DayNavigation::dayString(weak->parts_.todayVM->todayAnchor(), weak->calendar()));
    };
    chipContextStore_->onSnapshotChanged = [weak](const ChipContextStore::Snapshot& snapshot) {
        if (!weak || !weak->session_ || !weak->session_->isPemmoEnabled())
            return;
        const std::optional<DailyBrief>& brief = weak->briefEngine_->activeBrief();
        if (!brief || brief->status != BriefStatus::SkippedEmpty)
            return;
        if (!BriefWakeGate::hasChipWakeSignal(snapshot.planExists, snapshot.dueTodayCount, snapshot.overdueCount,
                qint64(snapshot.meetingStarts.size()), snapshot.carryCount))
            return;
        const QDateTime day = weak->parts_.todayVM->todayAnchor();
        [[maybe_unused]] auto run
            = weak->briefEngine_->runPipeline(day, DayNavigation::dayString(day, weak->calendar()));
    };

    SuggestionLearningLoop::Dependencies loopDeps;
    loopDeps.clock = &environment_.clock;
    loopDeps.network = network;
    loopDeps.modelCatalog = parts_.modelCatalog.get();
    loopDeps.anthropicClient = anthropicClient;
    learningLoop_ = std::make_unique<SuggestionLearningLoop>(
        db, manager.anthropicClient(), environment_.preferences, loopDeps);
}

}  // namespace wendril
