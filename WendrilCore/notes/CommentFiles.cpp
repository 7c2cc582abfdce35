#include "notes/CommentFiles.h"

#include "notes/FileReference.h"

#include "api/ApiPath.h"
#include "api/AwaitCall.h"
#include "notes/NotesFileRules.h"

#include <QLoggingCategory>
#include <QPointer>

namespace wendril {

namespace {

Q_LOGGING_CATEGORY(logCommentFiles, "wendril.core.notes.commentfiles")

}  // namespace

FileReference CommentFile::reference() const
{
    const QString name = fileName.trimmed();
    FileReference reference;
    reference.label = name.isEmpty() ? QStringLiteral("File") : name;
    // A known type settles the question: photo.png typed application/pdf is no image, and
    // IMAGE/PNG is one whatever the name.
    reference.isImage = fileType ? fileType->toLower().startsWith(QStringLiteral("image/"))
                                 : FileReference::hasImageExtension(name);
    reference.opens = FileReference::Opens::task(IntegrationProvider::Todoist);
    return reference;
}

QString APIEndpoints::commentFilesPath(const QString& taskId)
{
    return QStringLiteral("/api/v1/tasks/") + ApiPath::segment(taskId) + QStringLiteral("/comment_files");
}

Request<DataOrBare<std::vector<CommentFile>>> APIEndpoints::fetchCommentFiles(const QString& taskId)
{
    return Request<DataOrBare<std::vector<CommentFile>>>::json(QStringLiteral("GET"), commentFilesPath(taskId));
}

CommentFiles::CommentFiles(Fetch fetch, QObject* parent) : QObject(parent), fetch_(std::move(fetch)) {}

CommentFiles::CommentFiles(WendrilAPI& api, QObject* parent)
    : CommentFiles(
          [client = &api](QString taskId) -> QCoro::Task<std::vector<CommentFile>> {
              // The captured client is read only before the wait, because the closure lives in
              // fetch_ and goes away with its owner.
              QCoro::Task<DataOrBare<std::vector<CommentFile>>> call =
                  awaitCall(*client, APIEndpoints::fetchCommentFiles(taskId));
              DataOrBare<std::vector<CommentFile>> reply = co_await call;
              co_return std::move(reply.value);
          },
          parent)
{
}

bool CommentFiles::applies(const WendrilTask& task)
{
    return task.integrationType
        && IntegrationProviders::fromRawValue(*task.integrationType) == IntegrationProvider::Todoist
        && task.integrationId && !task.integrationId->isEmpty();
}

std::vector<CommentFile> CommentFiles::files(const QString& taskId) const
{
    return byTask_.value(taskId);
}

QCoro::Task<> CommentFiles::refresh(WendrilTask task)
{
    if (!applies(task))
        co_return;
    // The object may be deleted while the fetch is pending, so its members are touched afterwards
    // only if this pointer is still set.
    QPointer<CommentFiles> self(this);
    std::optional<std::vector<CommentFile>> fetched;
    try {
        QCoro::Task<std::vector<CommentFile>> call = fetch_(task.id);
        fetched = co_await call;
    } catch (...) {
        // The row keeps what it showed; a failed refresh is not the user's concern.
        qCInfo(logCommentFiles) << "CommentFiles: refresh failed for a task";
    }
    if (!self || !fetched)
        co_return;
    const auto stored = byTask_.constFind(task.id);
    // A first list that is empty is still stored and announced, since the task had no entry to
    // match.
    if (stored != byTask_.constEnd() && *stored == *fetched)
        co_return;
    // Stored before the signal, so a slot that calls files() gets the new list.
    byTask_.insert(task.id, std::move(*fetched));
    Q_EMIT changed(task.id);
}

}  // namespace wendril
