#include "sql/DatabasePool.h"

#include <QThread>
#include <QTimer>

#include <sqlite3.h>

namespace wendril {

DatabasePool::DatabasePool(const QString& path, Database::Creation creation) : path_(path)
{
    writer_ = Database::open(path, Database::Mode::ReadWrite, creation);
    // journal_mode answers with a row; WAL must be set outside a transaction.
    const auto mode = writer_->fetchValue<QString>(QStringLiteral("PRAGMA journal_mode = WAL"));
    if (!mode || mode->compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw DatabaseError(SQLITE_ERROR, QStringLiteral("could not switch %1 to write-ahead logging").arg(path));
    writer_->executeScript(QStringLiteral("PRAGMA synchronous = NORMAL"));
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

DatabasePool::~DatabasePool() = default;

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
        changed = performWrite(*writer_, body, inTransaction);
    }
    didCommit(changed);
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
                return Database::open(path_, Database::Mode::ReadOnly);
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
