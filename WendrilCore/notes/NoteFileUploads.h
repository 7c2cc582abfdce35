#pragma once

#include "api/AsyncSleep.h"
#include "api/Cancellation.h"
#include "api/FileUploads.h"
#include "models/IntegrationProvider.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "notes/NotesFileEditor.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace wendril {

// One item dropped, pasted or attached into a note: a file on disk (its
// local path) or the bytes of a pasted picture.
struct NotesIncomingFile {
    struct File {
        QString path;
        friend bool operator==(const File&, const File&) = default;
    };
    struct Image {
        QByteArray bytes;
        friend bool operator==(const Image&, const Image&) = default;
    };
    std::variant<File, Image> item;

    static NotesIncomingFile file(const QString& path) { return {File{path}}; }
    static NotesIncomingFile image(const QByteArray& bytes) { return {Image{bytes}}; }
    friend bool operator==(const NotesIncomingFile&, const NotesIncomingFile&) = default;
};

// The text view's way into the queue for one task. Both callables hold the
// queue weakly: once it is gone they answer false and an empty list.
struct NotesFileReceiver {
    // Whether files may be dropped now; a refusal is shown as a notice.
    std::function<bool()> mayReceive;
    // Accepts the files; the ids of the uploads started, in input order.
    std::function<QList<QUuid>(const QList<NotesIncomingFile>&)> receive;
};

// The attachment rules the queue asks: which homes refuse files, when a task
// still waits for its outside service's id, the reference line of a stored
// file and the sentences shown about uploads. The application binds them to
// the notes' file rules; tests give their own.
struct NoteUploadRules {
    // The sentence refusing new files for the task in its parent project, or none.
    std::function<std::optional<QString>(const WendrilTask&, const std::optional<Project>&, bool isOffline)> refusal;
    // The task's files go to its outside service, which has not given the task its id yet.
    std::function<bool(const WendrilTask&, const std::optional<Project>&)> awaitsProviderId;
    // The note's line for a stored file, or none when it cannot be referred to.
    std::function<std::optional<QString>(const UploadedFile&, const QString& name, bool isImage)> referenceLine;
    // Shown when the file went to the provider but no line could be written.
    std::function<QString(std::optional<IntegrationProvider>)> addedWithoutReference;
    // The name of a picture pasted at that moment, in the user's calendar.
    std::function<QString(const QDateTime&)> pastedImageName;
    std::function<bool(const QString& fileName)> isImage;
    std::function<QString(const QString& fileName)> mimeType;
    // "<name> didn't upload."
    std::function<QString(const QString& name)> failedText;
    // "Uploading <name>" or "Uploading <n> files".
    std::function<QString(const QStringList& names)> uploadingText;
    // Whether a file of that many bytes is over the limit.
    std::function<bool(qint64 byteCount)> isTooLarge;
    QString tooLarge = QStringLiteral("Files up to 25 MB");
    QString needsConnection = QStringLiteral("Needs a connection");
};

// The queue that turns files put into a task's notes into attachments of the
// task on the backend. Each file is copied into a private outbox folder,
// uploaded once the task can receive it, and its reference line then goes
// into the open editor at the file's anchor, or at the end of the note.
// Nothing is persisted: the outbox is emptied at creation and at sign-out.
// Main thread only.
class NoteFileUploads : public QObject {
    Q_OBJECT

public:
    struct Upload {
        enum class State { Uploading, Failed };

        QUuid id;  // also the editor's anchor id and the outbox folder's name
        QString taskId;  // as received; resolved at every use
        QString name;
        bool isImage = false;
        QString mimeType;
        qint64 byteCount = 0;
        QString localFile;
        State state = State::Uploading;
        friend bool operator==(const Upload&, const Upload&) = default;
    };

    struct Status {
        struct Failure {
            QUuid id;
            QString name;
            QString text;  // the rules' failure sentence of the name
            friend bool operator==(const Failure&, const Failure&) = default;
        };
        std::optional<QString> uploadingText;
        double fraction = 0;
        QList<Failure> failures;

        bool isEmpty() const { return !uploadingText && failures.isEmpty(); }
        friend bool operator==(const Status&, const Status&) = default;
    };

    struct Dependencies {
        // Sends the local file as an attachment of the task, reporting the
        // fraction sent (0 to 1) from any thread; throws APIError or any error.
        std::function<QCoro::Task<UploadedFile>(QString taskId, QString localFile, QString name, QString mimeType,
            std::function<void(double)> progress)>
            upload;
        std::function<std::optional<WendrilTask>(const QString& id)> task;
        std::function<std::optional<Project>(const QString& id)> project;
        // The task's current id once the backend re-keyed it, else the id itself.
        std::function<QString(const QString& id)> resolveTaskId;
        // Appends the line at the end of the task's note; false when it could not.
        std::function<bool(const QString& taskId, const QString& line)> appendToNote;
        std::function<bool()> isOffline;
        std::function<void(const QString& text)> showToast;
        // The clock; must be set and outlive the queue.
        const Clock* clock = nullptr;
        // Seconds: every single wait of a run, the total wait for a task that
        // cannot be found, for an outside service's id, and for a task the
        // backend has not created yet.
        double pushWait = 1;
        double missingTaskGrace = 10;
        double providerPushGrace = 60;
        // A task that never reaches the backend must not keep its upload
        // "uploading" for ever.
        double newTaskGrace = 300;
        // How a run waits (a cancellable timer when unset).
        Sleeper sleep;
        NoteUploadRules rules;
    };

    NoteFileUploads(QString outbox, Dependencies dependencies, QObject* parent = nullptr);
    ~NoteFileUploads() override;

    const QList<Upload>& uploads() const { return uploads_; }
    // The last published fraction of each uploading upload; absent means 0.
    const QHash<QUuid, double>& progress() const { return progress_; }
    const QString& outbox() const { return outbox_; }

    NotesFileReceiver receiver(const QString& taskId);
    bool mayReceiveFiles(const QString& taskId);
    bool mayReceiveFiles(const WendrilTask& task);
    QList<QUuid> receive(const QList<NotesIncomingFile>& files, const QString& taskId);
    QList<QUuid> receive(const QList<NotesIncomingFile>& files, const WendrilTask& task);
    // Ids by value: a caller's id may live in the list these replace.
    void retry(QUuid id);
    void dismiss(QUuid id);
    // Sign-out: every run stops, every upload and stashed anchor goes, the
    // outbox is deleted. Registered editors stay.
    void cancelAll();

    // The editor registry: a finished upload's line goes to the task's latest
    // live editor; the anchors of pending uploads outlive their editor.
    void registerEditor(const std::shared_ptr<NotesFileEditor>& editor, const QString& taskId);
    void unregisterEditor(const std::shared_ptr<NotesFileEditor>& editor, const QString& taskId);
    bool hasStatus(const QString& taskId) const;
    Status status(const QString& taskId) const;
    // The anchors kept for a task while no editor of it is open.
    const std::map<QString, NotesFileAnchorSnapshot>& stashed() const { return stashed_; }

    // The application's `upload`: reads the whole file, posts it as the one
    // "file" part of a multipart form and passes progress on as sent ÷ total
    // (0 below a total of 1). A read failure or a refused form throws
    // std::runtime_error; the client's errors arrive as APIError.
    using UploadFunction = decltype(Dependencies::upload);
    static UploadFunction restUpload(WendrilAPI& api);

    // The reason a failed upload's error removes it instead, or none.
    static std::optional<QString> serverRefusal(const std::exception_ptr& error, const NoteUploadRules& rules);

Q_SIGNALS:
    void uploadsChanged();
    void progressChanged();

private:
    struct EditorEntry {
        QString taskId;  // resolved at registration
        std::weak_ptr<NotesFileEditor> editor;
    };

    std::optional<Project> parentProject(const WendrilTask& task) const;
    std::optional<Upload> find(const QUuid& id) const;
    void setUploads(QList<Upload> uploads);
    void setProgress(QHash<QUuid, double> progress);
    void setState(const QUuid& id, Upload::State state);
    std::optional<Upload> accept(const NotesIncomingFile& file, const QString& taskId, bool& tooLarge);

    void start(const QUuid& id);
    QCoro::Task<> run(QUuid id, Cancellation cancellation);
    QCoro::Task<> wait(Cancellation cancellation);
    void setFraction(const QUuid& id, double fraction);
    void complete(const QUuid& id, const UploadedFile& file);
    void markFailed(const QUuid& id);
    void remove(const QUuid& id);
    void dropRun(const QUuid& id);

    std::shared_ptr<NotesFileEditor> latestLiveEditor(const QString& key) const;
    void pruneStash(const QUuid& id);
    QList<QUuid> pendingIds(const QString& key) const;

    QString outbox_;
    Dependencies dependencies_;
    QList<Upload> uploads_;
    QHash<QUuid, double> progress_;
    QHash<QUuid, Cancellation> running_;
    std::vector<EditorEntry> editors_;
    std::map<QString, NotesFileAnchorSnapshot> stashed_;
};

}  // namespace wendril
