#include "sql/DatabasePool.h"

#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

namespace wendril {

namespace {

const QString logSuffix = QStringLiteral("-wal");
const QString indexSuffix = QStringLiteral("-shm");

// Whether SQLite finds the connection's file gone from its path or another
// file there.
bool hasMoved(Database& db)
{
    int moved = 0;
    sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved);
    return moved != 0;
}

}  // namespace

DatabasePool::DatabasePool(const QString& path, Database::Creation creation, CheckpointPolicy checkpoints)
    : path_(path), checkpointPolicy_(checkpoints)
{
    writer_ = Database::open(path, Database::Mode::ReadWrite, creation);
    identity_ = identityOf(path_);
    if (!identity_ || hasMoved(*writer_))
        throw displacedError();
    // journal_mode answers with a row; WAL must be set outside a transaction.
    const auto mode = writer_->fetchValue<QString>(QStringLiteral("PRAGMA journal_mode = WAL"));
    if (!mode || mode->compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw DatabaseError(SQLITE_ERROR, QStringLiteral("could not switch %1 to write-ahead logging").arg(path));
    rememberCompanions();
    writer_->executeScript(QStringLiteral("PRAGMA synchronous = NORMAL"));
    // Takes the place of SQLite's automatic checkpoint, which runs inside a
    // commit.
    sqlite3_wal_hook(writer_->handle(), &DatabasePool::walCommitted, this);

    dataVersion_ = writer_->fetchValue<qint64>(QStringLiteral("PRAGMA data_version")).value_or(0);

    externalCommitTimer_ = std::make_unique<QTimer>();
    externalCommitTimer_->setInterval(externalCommitCheckMilliseconds);
    QObject::connect(externalCommitTimer_.get(), &QTimer::timeout, externalCommitTimer_.get(), [this] {
        if (!hasLiveObservations()) {
            externalCommitTimer_->stop();
            return;
        }
        checkForExternalCommits();
    });
}

DatabasePool::~DatabasePool()
{
    {
        std::lock_guard lock(checkpointMutex_);
        stopping_ = true;
    }
    checkpointRequested_.notify_one();
    if (checkpointer_.joinable())
        checkpointer_.join();
    if (isDisplaced())
        releaseDisplacedFile();
}

std::optional<DatabasePool::FileIdentity> DatabasePool::identityOf(const QString& path)
{
    struct stat info {};
    if (::stat(path.toUtf8().constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}

bool DatabasePool::isDisplaced() const
{
    return identityOf(path_) != identity_;
}

void DatabasePool::rememberCompanions()
{
    // The writer opens the log and its index on its first read of a file in
    // write-ahead-log mode, and a new file on its first write: from then on
    // they are this file's, for as long as the writer holds them open.
    logIdentity_ = identityOf(path_ + logSuffix);
    indexIdentity_ = identityOf(path_ + indexSuffix);
}

DatabaseError DatabasePool::displacedError() const
{
    return DatabaseError(SQLITE_CANTOPEN,
        QStringLiteral("the database file %1 was deleted, moved or replaced while it was open").arg(path_));
}

std::unique_ptr<Database> DatabasePool::openConnection(Database::Mode mode) const
{
    std::unique_ptr<Database> connection = Database::open(path_, mode, Database::Creation::MustExist);
    if (hasMoved(*connection) || identityOf(path_) != identity_)
        throw displacedError();
    return connection;
}

void DatabasePool::releaseDisplacedFile()
{
    // SQLite leaves the log of a moved file where it is when the connection
    // closes; the next connection by the path would read it as the log of
    // whatever file is there now. So the log goes into this pool's own file
    // first (through the open descriptor, wherever the file is now), and the
    // log and index still beside the path are removed if they are the ones
    // this pool holds: while they are held open, no other file can have
    // their inode.
    try {
        writer_->fetchAll(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (const DatabaseError&) {
        // Another connection still reading the old file: its pages stay in
        // the log, which is removed below all the same.
    }
    for (const auto& [suffix, identity] : {std::pair(logSuffix, logIdentity_), std::pair(indexSuffix, indexIdentity_)}) {
        const QString companion = path_ + suffix;
        if (identity && identityOf(companion) == identity)
            ::unlink(companion.toUtf8().constData());
    }
    idleReaders_.clear();
    writer_.reset();
}

void DatabasePool::observationStarted()
{
    QTimer* timer = externalCommitTimer_.get();
    if (timer->thread() == QThread::currentThread()) {
        if (!timer->isActive())
            timer->start();
        return;
    }
    QMetaObject::invokeMethod(timer, [timer] {
        if (!timer->isActive())
            timer->start();
    }, Qt::QueuedConnection);
}

bool DatabasePool::checkForExternalCommits()
{
    if (writingThread_ == std::this_thread::get_id())
        return false;
    std::unique_lock lock(writerMutex_, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    std::optional<qint64> version;
    try {
        version = writer_->fetchValue<qint64>(QStringLiteral("PRAGMA data_version"));
    } catch (const DatabaseError&) {
        return false;  // a locked or busy file: the next check tries again
    }
    if (!version || *version == dataVersion_)
        return true;
    dataVersion_ = *version;
    lock.unlock();
    didCommitElsewhere();
    return true;
}

void DatabasePool::runWrite(const std::function<void(Database&)>& body, bool inTransaction)
{
    AccessGuard::refuseReentry(writingThread_);
    QSet<QString> changed;
    {
        std::lock_guard lock(writerMutex_);
        AccessGuard guard(writingThread_);
        if (isDisplaced())
            throw displacedError();
        if (catchUpBeforeNextWrite_) {
            // Nothing is added to the log while this write waits, so the
            // copy takes every page and this write starts the log afresh.
            catchUpBeforeNextWrite_ = false;
            waitForCheckpoint(requestCheckpoint());
        }
        changed = performWrite(*writer_, body, inTransaction);
        if (!logIdentity_)
            rememberCompanions();
    }
    didCommit(changed);
}

int DatabasePool::walCommitted(void* self, sqlite3*, const char*, int pages)
{
    // Runs on the writer's thread, under the writer lock.
    auto* pool = static_cast<DatabasePool*>(self);
    if (pages < pool->requestedAtPages_)
        pool->requestedAtPages_ = 0;  // the log has started afresh
    if (pages - pool->requestedAtPages_ >= pool->checkpointPolicy_.startPages) {
        pool->requestedAtPages_ = pages;
        if (pages >= pool->checkpointPolicy_.catchUpPages)
            pool->catchUpBeforeNextWrite_ = true;
        else
            pool->requestCheckpoint();
    }
    return SQLITE_OK;
}

quint64 DatabasePool::requestCheckpoint()
{
    quint64 request;
    {
        std::lock_guard lock(checkpointMutex_);
        request = ++requestedCheckpoints_;
        if (!checkpointer_.joinable())
            checkpointer_ = std::thread([this] { runCheckpoints(); });
    }
    checkpointRequested_.notify_one();
    return request;
}

void DatabasePool::waitForCheckpoint(quint64 request)
{
    std::unique_lock lock(checkpointMutex_);
    checkpointDone_.wait(lock, [&] { return finishedCheckpoints_ >= request || stopping_; });
}

void DatabasePool::runCheckpoints()
{
    std::unique_ptr<Database> connection;
    std::unique_lock lock(checkpointMutex_);
    for (;;) {
        checkpointRequested_.wait(lock, [this] { return requestedCheckpoints_ > finishedCheckpoints_ || stopping_; });
        if (stopping_)
            break;
        const quint64 request = requestedCheckpoints_;
        lock.unlock();
        try {
            if (!connection) {
                connection = openConnection(Database::Mode::ReadWrite);
                // A connection finds the log only when it first reads.
                connection->fetchValue<qint64>(QStringLiteral("PRAGMA schema_version"));
            }
            // Copies the log without stopping anyone: its syncs happen here,
            // not in a write. Busy (another program's copy running) leaves
            // the pages for the next one.
            sqlite3_wal_checkpoint_v2(connection->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        } catch (const DatabaseError&) {
            // Without a connection the log waits for the next request.
        }
        lock.lock();
        finishedCheckpoints_ = request;
        checkpointDone_.notify_all();
    }
    checkpointDone_.notify_all();
}

void DatabasePool::runRead(const std::function<void(Database&)>& body)
{
    std::unique_ptr<Database> reader = takeReader();
    try {
        performRead(*reader, body);
    } catch (...) {
        returnReader(std::move(reader));
        throw;
    }
    returnReader(std::move(reader));
}

std::unique_ptr<Database> DatabasePool::takeReader()
{
    std::unique_lock lock(readersMutex_);
    for (;;) {
        if (!idleReaders_.empty()) {
            std::unique_ptr<Database> reader = std::move(idleReaders_.back());
            idleReaders_.pop_back();
            return reader;
        }
        if (openReaders_ < maximumReaders) {
            ++openReaders_;
            lock.unlock();
            try {
                return openConnection(Database::Mode::ReadOnly);
            } catch (...) {
                lock.lock();
                --openReaders_;
                readerReturned_.notify_one();
                throw;
            }
        }
        readerReturned_.wait(lock);
    }
}

void DatabasePool::returnReader(std::unique_ptr<Database> reader)
{
    {
        std::lock_guard lock(readersMutex_);
        idleReaders_.push_back(std::move(reader));
    }
    readerReturned_.notify_one();
}

}  // namespace wendril
