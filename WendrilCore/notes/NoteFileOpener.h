#pragma once

#include "api/WendrilAPI.h"
#include "notes/NoteFileCache.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <variant>

class QNetworkAccessManager;

namespace wendril {

// Downloads the attachments that notes refer to into the file cache. One per
// signed-in session; used from the main thread.
//
// Every open asks the backend for a fresh link first (links expire), so an
// open without a connection fails even when the file is cached. Links are
// followed only over https.
class NoteFileOpener : public QObject {
    Q_OBJECT

public:
    enum class Failure { NotFound, Offline, Cancelled };
    // "File not found", "Needs a connection"; none for a cancelled open.
    static std::optional<QString> message(Failure failure);

    // The local copy's path, or why there is none.
    using Result = std::variant<QString, Failure>;

    static constexpr int downloadTimeoutMilliseconds = 60000;

    // `session` carries the downloads (not owned; `downloadSession()` in the
    // application); `api` must outlive the opener.
    NoteFileOpener(WendrilAPI& api, NoteFileCache cache, QNetworkAccessManager* session, QObject* parent = nullptr);
    ~NoteFileOpener() override;

    const NoteFileCache& cache() const { return cache_; }

    // A local copy of the attachment. Never throws: every failure is a
    // `Failure`. Opens of the same id at once each fetch on their own.
    QCoro::Task<Result> localCopy(QString id);

    // Stops every download (each ends as cancelled), clears the cache and
    // drops the cached answers of every link asked for.
    void cancelAll();

    // How many opens are running.
    int runningCount() const { return int(running_.size()); }

    // The shared session for downloads: no response cache. Lives on the main
    // thread for the whole process.
    static QNetworkAccessManager* downloadSession();
    // The failure an error of a link request or a download stands for.
    static Failure failure(const std::exception_ptr& error);
    // The file's size in bytes; none when it cannot be read.
    static std::optional<qint64> byteCount(const QString& path);

private:
    struct Fetch;

    QCoro::Task<Result> fetch(QString id, qint64 generation, std::shared_ptr<Fetch> state);

    WendrilAPI& api_;
    NoteFileCache cache_;
    QNetworkAccessManager* session_;
    QHash<QUuid, std::shared_ptr<Fetch>> running_;
    QSet<QString> fetched_;
};

}  // namespace wendril
