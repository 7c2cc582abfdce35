/*
 * Turns an attachment id into the path of a local file: it asks the backend for a link, returns
 * the cached copy when its size matches, and otherwise downloads the bytes and stores them in the
 * cache. localCopy registers a shared Fetch record for each open and leaves the work to fetch. Two
 * signals end an open as cancelled: the flag in its record, and the cache generation read when the
 * open began. cancelAll uses both, so a late download cannot write into the cleared cache.
 */
#include "notes/NoteFileOpener.h"

#include "api/AwaitCall.h"
#include "api/FileUploads.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>

#include <stdexcept>

namespace wendril {

namespace {

Q_LOGGING_CATEGORY(logOpener, "wendril.core.notes.opener")

NoteFileOpener::Failure failureOf(const APIError& error)
{
    // Only a network error can read as a missing connection or a cancel; the other kinds all end
    // as NotFound.
    if (error.kind() != APIError::Kind::NetworkError)
        return NoteFileOpener::Failure::NotFound;
    if (error.transport() && error.transport()->kind == TransportError::Kind::Cancelled)
        return NoteFileOpener::Failure::Cancelled;
    return NoteFileOpener::Failure::Offline;
}

// The failure for either error alternative, or none when the result holds its value, so fetch can
// then call std::get on the value without a throw.
template <class R>
std::optional<NoteFileOpener::Failure> failureOf(const APIResult<R>& result)
{
    if (const auto* error = std::get_if<APIError>(&result))
        return failureOf(*error);
    if (std::holds_alternative<ShareLimitError>(result))
        return NoteFileOpener::Failure::NotFound;
    return std::nullopt;
}

// Replaces the attachment's folder (older copies under another name go) by
// one holding the downloaded bytes, written atomically.
void store(const QString& target, const QByteArray& data)
{
    const QString folder = QFileInfo(target).absolutePath();
    // With a target of "files/42/b.pdf" the whole folder "files/42" goes, so an "a.pdf" stored
    // before a rename does not linger.
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the attachment's folder");
    // QSaveFile puts the bytes under the target's name only at commit, so a failed write leaves no
    // partial file there for a later size check.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw std::runtime_error("cannot write the attachment");
}

}  // namespace

// One open's handles, so cancelAll can stop it wherever it waits.
struct NoteFileOpener::Fetch {
    bool cancelled = false;
    APICall linkCall;
    // Weak, because fetch disposes of the reply when it ends while others may still hold this
    // record.
    QPointer<QNetworkReply> reply;

    void cancel()
    {
        // The flag goes first: abort() emits finished, which may resume fetch inside this call,
        // and fetch must then see it set.
        cancelled = true;
        linkCall.cancel();
        if (reply)
            reply->abort();
    }
};

std::optional<QString> NoteFileOpener::message(Failure failure)
{
    switch (failure) {
    case Failure::NotFound:
        return QStringLiteral("File not found");
    case Failure::Offline:
        return QStringLiteral("Needs a connection");
    case Failure::Cancelled:
        break;
    }
    return std::nullopt;
}

NoteFileOpener::NoteFileOpener(WendrilAPI& api, NoteFileCache cache, QNetworkAccessManager* session, QObject* parent)
    : QObject(parent), api_(api), cache_(std::move(cache)), session_(session)
{
}

NoteFileOpener::~NoteFileOpener()
{
    for (const std::shared_ptr<Fetch>& state : std::as_const(running_))
        state->cancel();
}

QCoro::Task<NoteFileOpener::Result> NoteFileOpener::localCopy(QString id)
{
    // Read before the link is requested, so a clear at any later point makes the final write
    // refuse the bytes.
    const qint64 generation = cache_.generation();
    auto state = std::make_shared<Fetch>();
    // Keyed by a token of its own, not by the id: two opens of one id would overwrite each other's
    // record, and one could no longer be cancelled.
    const QUuid token = QUuid::createUuid();
    running_.insert(token, state);
    // Kept after the open ends, since cancelAll also drops the cached link answers of finished
    // opens.
    fetched_.insert(id);
    QPointer<NoteFileOpener> self(this);
    QCoro::Task<Result> fetching = fetch(id, generation, state);
    Result result = co_await fetching;
    if (self)
        running_.remove(token);
    co_return result;
}

QCoro::Task<NoteFileOpener::Result> NoteFileOpener::fetch(QString id, qint64 generation, std::shared_ptr<Fetch> state)
{
    CompletionAwaiter<APIResult<DataOrBare<FileLink>>> linkCall(
        [this, id, state](std::function<void(APIResult<DataOrBare<FileLink>>)> completion) {
            state->linkCall = api_.execute(FileUploads::fetchFileLink(id), std::move(completion));
        },
        this);
    APIResult<DataOrBare<FileLink>> linkResult = co_await linkCall;
    if (std::optional<Failure> failed = failureOf(linkResult))
        co_return *failed;
    if (state->cancelled || cache_.generation() != generation)
        co_return Failure::Cancelled;

    const FileLink link = std::get<DataOrBare<FileLink>>(linkResult).value;
    const QString target = cache_.fileURL(id, link.filename);
    // Size alone decides: for a link size of 2048, a 2048-byte file is returned as it is, while
    // one of 2047 bytes or none is downloaded. A link without a size is always downloaded.
    if (link.size && byteCount(target) == *link.size)
        co_return target;

    // The link comes from the backend's reply; a plain-http or other link
    // would send the file (and the link's signature) in the clear.
    if (link.url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0) {
        qCWarning(logOpener) << "NoteFileOpener: refused a download link that is not https";
        co_return Failure::NotFound;
    }

    QNetworkRequest request(link.url);
    request.setTransferTimeout(downloadTimeoutMilliseconds);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Redirects are followed but never from https to http, so the scheme check above holds for
    // them too.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = session_->get(request);
    // deleteLater, because the coroutine may be resumed from within the reply's own finished
    // signal, where a direct delete would destroy the emitter.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) { r->deleteLater(); });
    state->reply = reply;
    CompletionAwaiter<bool> download(
        [reply](std::function<void(bool)> completion) {
            QObject::connect(reply, &QNetworkReply::finished, reply, [completion] { completion(true); },
                Qt::SingleShotConnection);
        },
        this);
    co_await download;

    if (state->cancelled)
        co_return Failure::Cancelled;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // No HTTP answer: the connection failed or timed out.
        co_return reply->error() == QNetworkReply::NoError ? Failure::NotFound : Failure::Offline;
    }
    if (status.toInt() < 200 || status.toInt() > 299)
        co_return Failure::NotFound;

    const QByteArray data = reply->readAll();
    bool ran = false;
    std::exception_ptr writeError;
    try {
        // Three outcomes are kept apart: store threw, the generation had moved and store never
        // ran, or the file is in place.
        ran = cache_.write(generation, [&] { store(target, data); });
    } catch (...) {
        writeError = std::current_exception();
    }
    if (writeError)
        co_return failure(writeError);
    if (!ran)
        co_return Failure::Cancelled;
    co_return target;
}

void NoteFileOpener::cancelAll()
{
    // Copied first, because cancel() may resume an open at once, and its localCopy then removes an
    // entry from running_.
    const QList<std::shared_ptr<Fetch>> states = running_.values();
    const QSet<QString> ids = fetched_;
    running_.clear();
    fetched_.clear();
    cache_.clearAll();
    for (const std::shared_ptr<Fetch>& state : states)
        state->cancel();
    // No download link outlives the session.
    for (const QString& id : ids)
        api_.removeCachedResponse(FileUploads::fileLinkPath(id));
}

QNetworkAccessManager* NoteFileOpener::downloadSession()
{
    // No cache is set, so nothing downloaded is kept beside the file cache.
    static QNetworkAccessManager* session = new QNetworkAccessManager(QCoreApplication::instance());
    return session;
}

// Anything not recognised, including the runtime_error thrown by store, ends as NotFound.
NoteFileOpener::Failure NoteFileOpener::failure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OperationCancelled&) {
        return Failure::Cancelled;
    } catch (const APIError& apiError) {
        return failureOf(apiError);
    } catch (const TransportError& transport) {
        return transport.kind == TransportError::Kind::Cancelled ? Failure::Cancelled : Failure::Offline;
    } catch (...) {
        return Failure::NotFound;
    }
}

std::optional<qint64> NoteFileOpener::byteCount(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    return info.size();
}

}  // namespace wendril
