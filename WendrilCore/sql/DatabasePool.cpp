#include "sql/DatabasePool.h"

#include "diagnostics/Logging.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

namespace wendril {

using LogOwnership::identityOf;
using LogOwnership::indexSuffix;
using LogOwnership::logSuffix;

namespace {

quint32 headerNumber(const QByteArray& header, int offset)
{
    return qFromBigEndian<quint32>(header.constData() + offset);
}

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
    LogOwnership::hold(*identity_);
    // Let go again if the rest of the opening fails.
    struct Holding {
        DatabasePool* pool;
        ~Holding()
        {
            if (pool)
                LogOwnership::letGo(*pool->identity_);
        }
    } holding{this};
    // journal_mode answers with a row; WAL must be set outside a transaction.
    const auto mode = writer_->fetchValue<QString>(QStringLiteral("PRAGMA journal_mode = WAL"));
    if (!mode || mode->compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw DatabaseError(SQLITE_ERROR, QStringLiteral("could not switch %1 to write-ahead logging").arg(path));
    rememberCompanions();
    seenOnDisk_ = lookAtDisk().before;
    writer_->executeScript(QStringLiteral("PRAGMA synchronous = NORMAL"));
    // A large transaction (the first pull, an import) keeps its changed pages
    // in memory until it commits: spilled to the log before, every page it
    // changes again is written and read back there once more. The journals
    // of single statements stay in memory too, where the index upkeep of a
    // many-row insert would write them out to temporary files.
    writer_->executeScript(QStringLiteral("PRAGMA cache_spill = OFF; PRAGMA temp_store = MEMORY"));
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
    holding.pool = nullptr;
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
    LogOwnership::letGo(*identity_);
    // A file copied over this one since the last write gets nothing of the
    // log at the close, which would copy the old file's pages into it.
    if (!rewritten_ && identityOf(path_) == identity_ && looksRewritten(seenOnDisk_, lookAtDisk().after)) {
        rewritten_ = true;
        qCWarning(logDatabase).noquote() << "The database file" << path_ << "was rewritten in place while it was open";
    }
    if (isDisplaced())
        releaseDisplacedFile();
}

bool DatabasePool::isDisplaced() const
{
    return rewritten_ || identityOf(path_) != identity_;
}

bool DatabasePool::looksRewritten(const DiskState& seen, const DiskState& now)
{
    if (seen.header.isEmpty())
        return false;  // a new file: its first pages are still in the log
    if (now.header.isEmpty())
        return true;
    // The file's number never changes once it is in the file.
    if (LogOwnership::isAnotherFile(seen.header, now.header))
        return true;
    // Only a checkpoint writes the file: its header changed while the log
    // shows none (a copy of the file made when it had no free page can bear
    // its change counter and page count).
    if (seen.sighting && now.sighting && LogOwnership::writtenOutsideTheLog(*seen.sighting, *now.sighting))
        return true;
    // The format's name and the page size never change.
    constexpr int fixedBytes = 18;
    if (now.header.first(fixedBytes) != seen.header.first(fixedBytes))
        return true;
    // A connection adds one to the change counter when it first writes after
    // another did; only a vacuum, which these programs never run, makes a
    // file smaller without a new counter; a checkpoint writes the header
    // first and truncates the file last.
    constexpr int changeCounter = 24;
    constexpr int pageCount = 28;
    const quint32 seenCounter = headerNumber(seen.header, changeCounter);
    const quint32 counter = headerNumber(now.header, changeCounter);
    if (counter < seenCounter)
        return true;
    if (counter == seenCounter && headerNumber(now.header, pageCount) < headerNumber(seen.header, pageCount))
        return true;
    return now.header == seen.header && now.size < seen.size;
}

void DatabasePool::rememberCompanions()
{
    // The writer opens the log and its index on its first read of a file in
    // write-ahead-log mode, and a new file on its first write: from then on
    // they are this file's, for as long as the writer holds them open.
    logIdentity_ = identityOf(path_ + logSuffix);
    indexIdentity_ = identityOf(path_ + indexSuffix);
    if (logIdentity_)
        LogOwnership::claim(path_, *identity_);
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

DatabasePool::Look DatabasePool::lookAtDisk() const
{
    sqlite3* handle = writer_->handle();
    const std::optional<LogOwnership::LogProgress> logBefore = LogOwnership::logProgress(handle);
    Look look;
    look.file = LogOwnership::stateOf(path_);
    if (!look.file)
        return look;
    look.before = {LogOwnership::fileHeader(handle), look.file->size, std::nullopt};
    const std::optional<LogOwnership::LogProgress> logAfter = LogOwnership::logProgress(handle);
    look.after = look.before;
    if (logBefore && logAfter) {
        look.before.sighting = LogOwnership::Sighting{*logBefore, look.before.header, look.before.size};
        look.after.sighting = LogOwnership::Sighting{*logAfter, look.after.header, look.after.size};
    }
    return look;
}

void DatabasePool::refuseWriteToDisplacedFile()
{
    const Look look = lookAtDisk();
    if (rewritten_ || !look.file || look.file->identity != identity_)
        throw displacedError();
    if (looksRewritten(seenOnDisk_, look.after)) {
        rewritten_ = true;
        qCWarning(logDatabase).noquote() << "The database file" << path_ << "was rewritten in place while it was open";
        throw displacedError();
    }
    seenOnDisk_ = look.before;
    // For a program opening the path next, whose connection judges the log
    // before it reads it; noted again only when it tells something new.
    if (seenOnDisk_.sighting && seenOnDisk_.sighting != notedSighting_ && logIdentity_
        && identityOf(path_ + logSuffix) == logIdentity_) {
        LogOwnership::noteSighting(path_, *seenOnDisk_.sighting);
        notedSighting_ = seenOnDisk_.sighting;
    }
}

void DatabasePool::releaseDisplacedFile()
{
    // A moved file takes what its log holds along (through the open
    // descriptor, wherever the file is now). A file rewritten in place gets
    // nothing of the log: its pages belong to the file that was there before.
    if (!rewritten_) {
        try {
            writer_->fetchAll(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        } catch (const DatabaseError&) {
            // Another connection still reading the old file: its pages stay in
            // the log, which is removed below all the same.
        }
    }
    // SQLite closing the last connection to a file checkpoints and removes
    // the log and index by the path's name, which may be another file's by
    // now.
    for (const std::unique_ptr<Database>& connection : idleReaders_)
        sqlite3_db_config(connection->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_db_config(writer_->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    idleReaders_.clear();
    writer_.reset();
    // Another pool of this program on the same file still uses them.
    if (LogOwnership::isHeld(*identity_))
        return;

    // The log and index this pool opened, beside the path or where another
    // program set them aside: while they are open here no other file has
    // their inode, and once another program has them open they are its.
    std::vector<QString> opened;
    bool heldElsewhere = false;
    for (const auto& [suffix, identity] : {std::pair(logSuffix, logIdentity_), std::pair(indexSuffix, indexIdentity_)}) {
        if (!identity)
            continue;
        for (const QString& name : {path_ + suffix, LogOwnership::setAsideName(path_ + suffix, *identity)}) {
            if (identityOf(name) != identity)
                continue;
            opened.push_back(name);
            if (suffix == indexSuffix)
                heldElsewhere = LogOwnership::indexHeldElsewhere(name);
        }
    }
    if (heldElsewhere)
        return;
    for (const QString& name : opened)
        ::unlink(name.toUtf8().constData());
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
        refuseWriteToDisplacedFile();
        if (catchUpBeforeNextWrite_) {
            // A passive copy never catches up with other programs writing all
            // the while, and the log starts afresh only once it has: this one
            // waits for every writer and reader to be done with the log (each
            // as long as a busy lock is waited for), copies all of it and
            // empties it, whichever program's write gets here first.
            catchUpBeforeNextWrite_ = false;
            emptyLog();
        } else if (copyFinished_.exchange(false)) {
            copyRestOfLog();
        }
        changed = performWrite(*writer_, body, inTransaction);
        if (!logIdentity_)
            rememberCompanions();
    }
    didCommit(changed);
}

void DatabasePool::emptyLog()
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        int logFrames = 0;
        const int rc = sqlite3_wal_checkpoint_v2(writer_->handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, nullptr);
        // Another connection's copy holding the checkpoint lock makes it
        // busy at once, without the busy wait: tried again while that lasts.
        if (rc != SQLITE_BUSY || logFrames != -1 || waited.elapsed() >= Database::busyTimeoutMilliseconds)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void DatabasePool::copyRestOfLog()
{
    // The log starts afresh only at a write that finds every page of it in
    // the file. Under a stream of writes the thread's copy ends with the
    // pages of a commit or two made while it ran still in the log, and
    // nothing would copy those before the next request: the log would run on
    // to the catch-up size, and every commit would pay for a longer one. What
    // is left is usually one commit's pages (the thread synced the pages it
    // copied); another program's copy under way makes this one give up at
    // once, without waiting.
    sqlite3_wal_checkpoint_v2(writer_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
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

void DatabasePool::requestCheckpoint()
{
    {
        std::lock_guard lock(checkpointMutex_);
        ++requestedCheckpoints_;
        if (!checkpointer_.joinable())
            checkpointer_ = std::thread([this] { runCheckpoints(); });
    }
    checkpointRequested_.notify_one();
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
            int logFrames = 0;
            int copiedFrames = 0;
            const int rc = sqlite3_wal_checkpoint_v2(
                connection->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames);
            if (rc == SQLITE_OK)
                copyFinished_ = true;
            if (rc == SQLITE_OK && copiedFrames < logFrames) {
                // Commits came in while it ran: the pages copied are synced
                // here, so that the writer's copy of the rest (which syncs the
                // file again once the log is all in it) waits on a few pages only.
                sqlite3_file* file = nullptr;
                if (sqlite3_file_control(connection->handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK
                    && file && file->pMethods)
                    file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
            }
        } catch (const DatabaseError&) {
            // Without a connection the log waits for the next request.
        }
        lock.lock();
        finishedCheckpoints_ = request;
    }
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
