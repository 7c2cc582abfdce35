/*
 * Carries files put into a task's note to the backend: each is copied into the outbox, sent once
 * its task can take it, and referred to by a line in the note. receive checks the rules and has
 * accept make the copy; start launches one run coroutine per upload, which ends in complete,
 * markFailed or remove unless it is cancelled. uploads_ and progress_ are replaced only through
 * setUploads and setProgress, which emit the signals. After a wait, a run first checks that the
 * queue still exists and that it was not cancelled, and only then touches members.
 */
#include "notes/NoteFileUploads.h"

#include "api/APIError.h"
#include "api/AwaitCall.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QSaveFile>

#include <cmath>
#include <stdexcept>

namespace wendril {

Q_LOGGING_CATEGORY(logUploads, "wendril.core.NoteFileUploads")

namespace {

// One folder per upload lets two files of the same name wait side by side, and lets remove delete
// a copy together with its folder.
QString folderName(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Whole percent, halves away from zero.
qint64 percent(double fraction)
{
    // A fraction of 0.125 gives 12.5 and so 13.
    return qint64(std::llround(fraction * 100.0));
}

}  // namespace

NoteFileUploads::NoteFileUploads(QString outbox, Dependencies dependencies, QObject* parent)
    : QObject(parent), outbox_(std::move(outbox)), dependencies_(std::move(dependencies))
{
    // A queue without a clock is a wiring mistake, found at once.
    if (!dependencies_.clock)
        throw std::invalid_argument("note uploads need a clock");
    // From here on sleep is set, so wait calls it without a check.
    if (!dependencies_.sleep)
        dependencies_.sleep = sleepFor;
    // No upload survives a restart or a new sign-in.
    QDir(outbox_).removeRecursively();
}

NoteFileUploads::~NoteFileUploads()
{
    // Each run holds a copy of its Cancellation; cancelling here ends its wait, and its weak
    // pointer keeps it from touching the destroyed queue.
    for (Cancellation& cancellation : running_)
        cancellation.cancel();
}

// The id is kept as given and resolved at each call, so a receiver made before the backend
// re-keyed the task still finds it.
NotesFileReceiver NoteFileUploads::receiver(const QString& taskId)
{
    QPointer<NoteFileUploads> self(this);
    NotesFileReceiver receiver;
    receiver.mayReceive = [self, taskId] { return self ? self->mayReceiveFiles(taskId) : false; };
    receiver.receive = [self, taskId](const QList<NotesIncomingFile>& files) {
        return self ? self->receive(files, taskId) : QList<QUuid>();
    };
    return receiver;
}

bool NoteFileUploads::mayReceiveFiles(const QString& taskId)
{
    // An unknown task is refused without a notice; only the rules' refusal shows one.
    const std::optional<WendrilTask> task = dependencies_.task(dependencies_.resolveTaskId(taskId));
    return task && mayReceiveFiles(*task);
}

bool NoteFileUploads::mayReceiveFiles(const WendrilTask& task)
{
    // Not a pure question: each refused call shows the toast again.
    if (const auto refusal = dependencies_.rules.refusal(task, parentProject(task), dependencies_.isOffline())) {
        dependencies_.showToast(*refusal);
        return false;
    }
    return true;
}

QList<QUuid> NoteFileUploads::receive(const QList<NotesIncomingFile>& files, const QString& taskId)
{
    const std::optional<WendrilTask> task = dependencies_.task(dependencies_.resolveTaskId(taskId));
    if (!task)
        return {};
    return receive(files, *task);
}

QList<QUuid> NoteFileUploads::receive(const QList<NotesIncomingFile>& files, const WendrilTask& task)
{
    if (files.isEmpty())
        return {};
    // Asked here as well, since receive can be called without mayReceiveFiles, and the connection
    // may have changed since that answer.
    if (const auto refusal = dependencies_.rules.refusal(task, parentProject(task), dependencies_.isOffline())) {
        dependencies_.showToast(*refusal);
        return {};
    }
    QList<QUuid> started;
    // One flag for the whole batch: three oversized files among five give a single toast, and the
    // other two still start.
    bool tooLarge = false;
    for (const NotesIncomingFile& file : files) {
        const std::optional<Upload> upload = accept(file, task.id, tooLarge);
        if (!upload)
            continue;
        // The upload must be in the list before start, because a run that cannot find its id ends
        // without a word.
        QList<Upload> next = uploads_;
        next.append(*upload);
        setUploads(std::move(next));
        started.append(upload->id);
        start(upload->id);
    }
    if (tooLarge)
        dependencies_.showToast(dependencies_.rules.tooLarge);
    return started;
}

// Copies one item into its own outbox folder; none when it is skipped.
std::optional<NoteFileUploads::Upload> NoteFileUploads::accept(
    const NotesIncomingFile& file, const QString& taskId, bool& tooLarge)
{
    const NoteUploadRules& rules = dependencies_.rules;
    Upload upload;
    upload.id = QUuid::createUuid();
    upload.taskId = taskId;
    const QString folder = QDir(outbox_).filePath(folderName(upload.id));
    QString error;

    if (const auto* image = std::get_if<NotesIncomingFile::Image>(&file.item)) {
        upload.byteCount = image->bytes.size();
        // The size is checked before anything is written, so an item over the limit leaves no
        // folder behind.
        if (rules.isTooLarge(upload.byteCount)) {
            tooLarge = true;
            return std::nullopt;
        }
        upload.name = rules.pastedImageName(dependencies_.clock->now());
        upload.isImage = true;
        upload.localFile = QDir(folder).filePath(upload.name);
        // Only constructed here; it is opened after mkpath in the chain below, which stops at the
        // first failure and keeps that step's error text.
        QSaveFile out(upload.localFile);
        if (!QDir().mkpath(folder))
            error = QStringLiteral("The folder %1 couldn't be made.").arg(folder);
        else if (!out.open(QIODevice::WriteOnly) || out.write(image->bytes) != image->bytes.size() || !out.commit())
            error = out.errorString();
    } else {
        const QString path = std::get<NotesIncomingFile::File>(file.item).path;
        const QFileInfo info(path);
        // Folders, sockets and vanished paths are no files to attach.
        if (!info.exists() || !info.isFile())
            return std::nullopt;
        upload.byteCount = std::max<qint64>(info.size(), 0);
        if (rules.isTooLarge(upload.byteCount)) {
            tooLarge = true;
            return std::nullopt;
        }
        // The bare name without its directories, so "/home/docs/plan.pdf" becomes "plan.pdf"
        // inside the upload's folder.
        upload.name = info.fileName();
        upload.isImage = rules.isImage(upload.name);
        upload.localFile = QDir(folder).filePath(upload.name);
        // A copy, so that moving, editing or deleting the original later affects neither the
        // upload nor a retry.
        QFile source(path);
        if (!QDir().mkpath(folder))
            error = QStringLiteral("The folder %1 couldn't be made.").arg(folder);
        else if (!source.copy(upload.localFile))
            error = source.errorString();
    }
    if (!error.isEmpty()) {
        qCCritical(logUploads, "A file for a note couldn't be read: %s", qUtf8Printable(error));
        // A failed copy may have left the folder behind. The item is then skipped with a log entry
        // and no toast, and the rest of the batch goes on.
        QDir(folder).removeRecursively();
        return std::nullopt;
    }
    upload.mimeType = rules.mimeType(upload.name);
    upload.state = Upload::State::Uploading;
    return upload;
}

void NoteFileUploads::retry(QUuid id)
{
    // A copy of the entry, still valid after remove or setState has replaced the list.
    const std::optional<Upload> upload = find(id);
    if (!upload || upload->state != Upload::State::Failed)
        return;
    // A task that cannot be found is no refusal: the new run waits for it.
    if (const auto task = dependencies_.task(dependencies_.resolveTaskId(upload->taskId))) {
        // Offline is passed as false on purpose: a refusal here removes the upload for good, while
        // a missing connection, checked below, leaves it Failed for another try.
        if (const auto refusal = dependencies_.rules.refusal(*task, parentProject(*task), false)) {
            dependencies_.showToast(*refusal);
            remove(id);
            return;
        }
    }
    if (dependencies_.isOffline()) {
        dependencies_.showToast(dependencies_.rules.needsConnection);
        return;
    }
    setState(id, Upload::State::Uploading);
    QHash<QUuid, double> progress = progress_;
    progress.remove(id);
    setProgress(std::move(progress));
    start(id);
}

void NoteFileUploads::dismiss(QUuid id)
{
    remove(id);
}

void NoteFileUploads::cancelAll()
{
    // Cancelled before the handles are cleared, since dropping a handle alone would not stop its
    // run.
    for (Cancellation& cancellation : running_)
        cancellation.cancel();
    running_.clear();
    setUploads({});
    setProgress({});
    stashed_.clear();
    QDir(outbox_).removeRecursively();
}

// Picks out the errors that a retry of the same file would not cure: status 413 gives the size
// sentence, an unprocessable request the message from its body. For everything else run keeps the
// upload as Failed, so it can be retried.
std::optional<QString> NoteFileUploads::serverRefusal(const std::exception_ptr& error, const NoteUploadRules& rules)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError& apiError) {
        if (apiError.kind() == APIError::Kind::ServerError && apiError.status() == 413)
            return rules.tooLarge;
        if (apiError.kind() == APIError::Kind::Unprocessable)
            return APIError::message(apiError.body());
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

namespace {

// A free coroutine: its arguments live in its own frame, not in a closure
// that the queue may drop while the upload is in flight.
QCoro::Task<UploadedFile> sendAttachment(WendrilAPI* api, QString taskId, QString localFile, QString name,
    QString mimeType, std::function<void(double)> progress)
{
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    const QByteArray data = file.readAll();
    // A read that stops early must not send the bytes so far as the whole file.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(file.errorString().toStdString());
    // The read itself went well, so its error string would say nothing.
    if (file.size() > 0 && data.size() != file.size())
        throw std::runtime_error("The file changed while it was read.");
    file.close();
    auto form = FileUploads::attachmentForm(name, mimeType, data);
    // A refused form is thrown as a runtime_error, which serverRefusal does not recognise, so the
    // upload ends as Failed.
    if (const auto* refusal = std::get_if<QString>(&form))
        throw std::runtime_error(refusal->toStdString());
    const MultipartFormData body = std::get<MultipartFormData>(std::move(form));
    // 512 of 2048 bytes gives 0.25; a total of 0 or -1 gives 0 instead of a division.
    WendrilAPI::ProgressHandler onProgress = [progress](qint64 sent, qint64 total) {
        if (progress)
            progress(total < 1 ? 0.0 : double(sent) / double(total));
    };
    CompletionAwaiter<APIResult<UploadedFile>> call(
        [api, taskId, body, onProgress](std::function<void(APIResult<UploadedFile>)> completion) {
            FileUploads::uploadFile(*api, taskId, body, onProgress, std::move(completion));
        },
        nullptr);
    APIResult<UploadedFile> result = co_await call;
    // Error results become exceptions of their own type, because serverRefusal tells them apart by
    // catching APIError. A ShareLimitError falls to its catch-all.
    if (auto* error = std::get_if<APIError>(&result))
        throw *error;
    if (auto* limit = std::get_if<ShareLimitError>(&result))
        throw *limit;
    co_return std::move(std::get<UploadedFile>(result));
}

}  // namespace

NoteFileUploads::UploadFunction NoteFileUploads::restUpload(WendrilAPI& api)
{
    // Only the address is captured, so the API must outlive the returned function and every send
    // begun through it.
    return [api = &api](QString taskId, QString localFile, QString name, QString mimeType,
               std::function<void(double)> progress) {
        return sendAttachment(api, std::move(taskId), std::move(localFile), std::move(name), std::move(mimeType),
            std::move(progress));
    };
}

// --- Runs ------------------------------------------------------------------------

void NoteFileUploads::start(const QUuid& id)
{
    // At most one live run per id: the older one is cancelled before insert replaces its handle,
    // after which nothing could stop it.
    if (auto older = running_.find(id); older != running_.end())
        older->cancel();
    Cancellation cancellation;
    running_.insert(id, cancellation);
    // The coroutine runs on by itself once its task object is dropped.
    run(id, cancellation);
}

QCoro::Task<> NoteFileUploads::wait(Cancellation cancellation)
{
    // Errors of the sleep are swallowed, so a cancelled wait returns like a finished one and the
    // caller has to check the cancellation itself.
    QCoro::Task<> sleeping = dependencies_.sleep(dependencies_.pushWait, cancellation);
    try {
        co_await sleeping;
    } catch (...) {
        // A failed sleep is a short one.
    }
}

// Looks at the task once per pushWait until it can take the file, then sends once. The counters
// add up nominal waits, not measured time: with a pushWait of 1 and a missingTaskGrace of 10, a
// missing task is looked up eleven times, and the eleventh, with 10 waited, marks the upload
// failed.
QCoro::Task<> NoteFileUploads::run(QUuid id, Cancellation cancellation)
{
    QPointer<NoteFileUploads> self(this);
    // The run begins from the event loop, never inside the receive or retry
    // that started it.
    QCoro::Task<> turn = sleepFor(0, cancellation);
    co_await turn;
    if (!self || cancellation.isCancelled())
        co_return;
    double missingWaited = 0;
    double providerWaited = 0;
    double newWaited = 0;
    while (true) {
        const std::optional<Upload> upload = find(id);
        if (!upload)
            co_return;
        // Resolved anew on every turn, since the backend may give the task its final id during a
        // wait.
        const QString key = dependencies_.resolveTaskId(upload->taskId);
        const std::optional<WendrilTask> task = dependencies_.task(key);
        bool waits = false;
        if (!task) {
            if (missingWaited >= dependencies_.missingTaskGrace) {
                markFailed(id);
                co_return;
            }
            missingWaited += dependencies_.pushWait;
            waits = true;
        } else {
            // Only absences in a row count towards the missing-task bound. The other two counters
            // keep their sums for the whole run.
            missingWaited = 0;
            if (task->isNew) {
                // A task the sync engine gave up on, or one that stays
                // unsent past the bound, will not take the file.
                if (task->syncQuarantinedAt || newWaited >= dependencies_.newTaskGrace) {
                    qCWarning(logUploads, "An upload's task never reached the backend");
                    markFailed(id);
                    co_return;
                }
                newWaited += dependencies_.pushWait;
                waits = true;
            } else {
                const std::optional<Project> project = parentProject(*task);
                // Asked again because the task or its project may have changed since the file was
                // accepted. Offline is passed as false, so a lost connection ends in a failed send
                // that can be retried, not in removal.
                if (const auto refusal = dependencies_.rules.refusal(*task, project, false)) {
                    dependencies_.showToast(*refusal);
                    remove(id);
                    co_return;
                }
                if (dependencies_.rules.awaitsProviderId(*task, project)) {
                    if (providerWaited >= dependencies_.providerPushGrace) {
                        markFailed(id);
                        co_return;
                    }
                    providerWaited += dependencies_.pushWait;
                    waits = true;
                }
            }
        }
        if (waits) {
            QCoro::Task<> waiting = wait(cancellation);
            co_await waiting;
            if (!self || cancellation.isCancelled())
                co_return;
            continue;
        }

        const std::optional<Upload> current = find(id);
        if (!current)
            co_return;
        // Progress may be reported from any thread, so it is posted to the application's thread,
        // and the queue is looked at only there.
        auto progress = [self, id](double fraction) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, id, fraction] {
                    if (self)
                        self->setFraction(id, fraction);
                },
                Qt::QueuedConnection);
        };
        std::optional<UploadedFile> stored;
        // Kept for after the try block, so that the cancellation check comes before both outcomes.
        std::exception_ptr error;
        try {
            QCoro::Task<UploadedFile> sending =
                dependencies_.upload(key, current->localFile, current->name, current->mimeType, progress);
            stored = co_await sending;
        } catch (...) {
            error = std::current_exception();
        }
        // A file stored after a dismissal or sign-out is ignored.
        if (!self || cancellation.isCancelled())
            co_return;
        if (stored) {
            complete(id, *stored);
            co_return;
        }
        // The handle goes first, so that remove finds no run to cancel: this is that run, and it
        // is ending by itself.
        dropRun(id);
        if (const auto refusal = serverRefusal(error, dependencies_.rules)) {
            dependencies_.showToast(*refusal);
            remove(id);
        } else {
            markFailed(id);
        }
        co_return;
    }
}

void NoteFileUploads::setFraction(const QUuid& id, double fraction)
{
    const std::optional<Upload> upload = find(id);
    // Queued reports can arrive after the upload has failed or gone; letting them in would bring
    // back a fraction that was already cleared.
    if (!upload || upload->state != Upload::State::Uploading)
        return;
    // NaN is tested explicitly, since comparisons with it are false and would let it through. 1.7
    // becomes 1.0 and -0.2 becomes 0.
    const double clamped = std::isnan(fraction) || fraction <= 0 ? 0.0 : std::min(fraction, 1.0);
    // Only a move to another whole percent redraws the notes page.
    if (percent(clamped) == percent(progress_.value(id, 0.0)))
        return;
    // After 0.251, a report of 0.256 gets this far (26 against 25), while 0.254 does not.
    QHash<QUuid, double> progress = progress_;
    progress.insert(id, clamped);
    setProgress(std::move(progress));
}

void NoteFileUploads::complete(const QUuid& id, const UploadedFile& file)
{
    dropRun(id);
    const std::optional<Upload> upload = find(id);
    if (!upload)
        return;
    const std::optional<QString> line = dependencies_.rules.referenceLine(file, upload->name, upload->isImage);
    if (!line) {
        qCCritical(logUploads, "An upload's reply had no usable reference");
        // The backend already holds the file, so the upload is removed, not marked failed: a retry
        // would attach it a second time.
        remove(id);
        const auto provider =
            file.integrationType ? IntegrationProviders::fromRawValue(*file.integrationType) : std::nullopt;
        dependencies_.showToast(dependencies_.rules.addedWithoutReference(provider));
        return;
    }
    // Resolved once more, since the task may have been re-keyed while the file was being sent.
    const QString key = dependencies_.resolveTaskId(upload->taskId);
    const std::shared_ptr<NotesFileEditor> editor = latestLiveEditor(key);
    // Without a live editor, or when the editor does not take the line, it goes to the end of the
    // note. If that fails too, it is only logged, and the upload is still removed because the file
    // is stored.
    if (!editor || !editor->insertFileReference(*line, id)) {
        if (!dependencies_.appendToNote(key, *line))
            qCCritical(logUploads, "A file uploaded, but its task's note couldn't take the reference");
    }
    remove(id);
}

void NoteFileUploads::markFailed(const QUuid& id)
{
    dropRun(id);
    if (!find(id))
        return;
    // The outbox copy stays for a retry.
    setState(id, Upload::State::Failed);
    QHash<QUuid, double> progress = progress_;
    progress.remove(id);
    setProgress(std::move(progress));
}

// Clears every trace of an upload: its run, list entry, fraction, outbox folder and stashed
// anchor. For an id no longer listed it only stops a run that may be left, so a second call does
// no harm.
void NoteFileUploads::remove(const QUuid& id)
{
    if (auto run = running_.find(id); run != running_.end()) {
        run->cancel();
        running_.erase(run);
    }
    const std::optional<Upload> upload = find(id);
    if (!upload)
        return;
    QList<Upload> next = uploads_;
    next.removeIf([&](const Upload& u) { return u.id == id; });
    setUploads(std::move(next));
    QHash<QUuid, double> progress = progress_;
    progress.remove(id);
    setProgress(std::move(progress));
    // The parent of localFile is the folder made for this upload alone, so no other waiting copy
    // is touched.
    QDir(QFileInfo(upload->localFile).path()).removeRecursively();
    pruneStash(id);
}

void NoteFileUploads::dropRun(const QUuid& id)
{
    running_.remove(id);
}

// --- Bookkeeping -----------------------------------------------------------------

std::optional<Project> NoteFileUploads::parentProject(const WendrilTask& task) const
{
    // A parent of another type, or a project without an id, gives none, and the rules then judge
    // the task by itself.
    if (task.parentableType == QStringLiteral("Project") && task.parentableId)
        return dependencies_.project(*task.parentableId);
    return std::nullopt;
}

std::optional<NoteFileUploads::Upload> NoteFileUploads::find(const QUuid& id) const
{
    for (const Upload& upload : uploads_) {
        if (upload.id == id)
            return upload;
    }
    return std::nullopt;
}

void NoteFileUploads::setUploads(QList<Upload> uploads)
{
    if (uploads == uploads_)
        return;
    uploads_ = std::move(uploads);
    Q_EMIT uploadsChanged();
}

void NoteFileUploads::setProgress(QHash<QUuid, double> progress)
{
    // Lets callers drop the fraction of an upload that has none without causing a needless redraw.
    if (progress == progress_)
        return;
    progress_ = std::move(progress);
    Q_EMIT progressChanged();
}

void NoteFileUploads::setState(const QUuid& id, Upload::State state)
{
    // Changed in a copy, because setUploads compares with uploads_: an edit in place would look
    // like no change and emit no signal.
    QList<Upload> next = uploads_;
    for (Upload& upload : next) {
        if (upload.id == id)
            upload.state = state;
    }
    setUploads(std::move(next));
}

}  // namespace wendril
