// The application state's launch services: the note-file upload queue and
// task sharing with what they reach through the state, the feedback
// submitter, carry-over suggestions and the assistant configuration fetch.

#include "state/AppState.h"

#include "coding/Records.h"
#include "models/Project.h"
#include "notes/NoteFileCache.h"
#include "notes/NoteFileUploads.h"
#include "notes/NotesFileRules.h"
#include "platform/AppEnvironment.h"
#include "stores/PastItsDayStore.h"
#include "sync/TaskSharing.h"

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
        return weak ? weak->parts_.taskStore->fetchTask(id) : std::nullopt;
    };
    uploads.project = [&database](const QString& id) -> std::optional<Project> {
        try {
            return database.dbWriter().read([&](Database& db) { return Records::fetchByKey<Project>(db, id); });
        } catch (...) {
            return std::nullopt;
        }
    };
    uploads.resolveTaskId = [weak](const QString& id) { return weak ? weak->taskIdRedirects_.resolve(id) : id; };
    uploads.appendToNote = [weak](const QString& taskId, const QString& line) {
        return weak && weak->parts_.taskStore->appendToNotes(taskId, line);
    };
    uploads.isOffline = [weak] { return weak && weak->isOffline_; };
    uploads.showToast = [weak](const QString& text) {
        if (weak)
            weak->parts_.toastManager->show(text);
    };
    uploads.clock = &environment_.clock;
    uploads.rules = NotesFileRules::uploadRules(environment_.calendar());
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
    sharing.isOffline = [weak] { return weak && weak->isOffline_; };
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

}  // namespace wendril
