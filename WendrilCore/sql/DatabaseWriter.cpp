/*
 * Wraps database access in transactions and failure reporting, and fetches observations again when
 * tables they read change. A write goes from checkedWrite to the subclass's runWrite, which calls
 * performWrite and then didCommit on the same thread. didCommit compares the changed tables with
 * the region of each live observation and queues a fetch on the context's event loop. That fetch
 * reads through the writer, keeps the tables it touched as the new region, and calls back outside
 * the observation's mutex.
 */
#include "sql/DatabaseWriter.h"

#include "sql/DatabaseChanges.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <sqlite3.h>

namespace wendril {

// One live observation. The registry holds it weakly; the `Observation`
// handle owns it, so releasing the handle ends the observation.
struct ObservationState {
    std::function<void(Database&)> fetch;
    std::function<void()> deliver;
    std::function<void(const DatabaseError&)> onError;
    QPointer<QObject> context;
    // Not owned: fetchAndDeliver first checks `registry`, which expires with the writer, before
    // reading through this pointer.
    DatabaseWriter* writer = nullptr;
    std::weak_ptr<ObservationRegistry> registry;

    // Guards the fields below; those above are filled in before the registry sees the state.
    std::mutex mutex;
    QSet<QString> region;             // tables the last fetch read
    bool scheduled = false;           // a fetch is queued on the context thread
    bool fetching = false;
    QSet<QString> changedDuringFetch; // commits that landed while fetching
    bool changedElsewhereDuringFetch = false;
    DatabaseChanges sinceFetch = DatabaseChanges::unknown();  // every commit since the last fetch began
};

class ObservationRegistry {
public:
    void add(const std::shared_ptr<ObservationState>& state)
    {
        std::lock_guard lock(mutex_);
        std::erase_if(states_, [](const auto& weak) { return weak.expired(); });
        states_.push_back(state);
    }

    // Hands out owning pointers, so each state outlives the caller's loop, and the registry mutex
    // is released before any state's mutex is taken.
    std::vector<std::shared_ptr<ObservationState>> live()
    {
        std::lock_guard lock(mutex_);
        std::vector<std::shared_ptr<ObservationState>> result;
        for (const auto& weak : states_) {
            if (auto state = weak.lock())
                result.push_back(std::move(state));
        }
        return result;
    }

private:
    std::mutex mutex_;
    std::vector<std::weak_ptr<ObservationState>> states_;
};

namespace {

// What the fetch running on this thread is told (see
// DatabaseChanges::sinceLastFetch).
thread_local const DatabaseChanges* changesOfThisFetch = nullptr;

// What the last write on this thread changed, from `performWrite` to the
// `didCommit` its writer calls next on the same thread.
thread_local DatabaseChanges changesOfThisWrite;

void fetchAndDeliver(const std::shared_ptr<ObservationState>& state, bool deliverNow);

void schedule(const std::shared_ptr<ObservationState>& state)
{
    // Called with state->mutex held.
    if (state->scheduled)
        return;
    // Merges bursts: three commits before the event loop runs queue one fetch, which covers all
    // three.
    state->scheduled = true;
    QObject* context = state->context ? state->context.data() : QCoreApplication::instance();
    // Weak, so a queued call does not prolong an observation whose handle was released; it then
    // does nothing.
    std::weak_ptr<ObservationState> weak = state;
    auto refresh = [weak] {
        if (auto strong = weak.lock())
            fetchAndDeliver(strong, true);
    };
    if (context)
        QMetaObject::invokeMethod(context, refresh, Qt::QueuedConnection);
    else
        state->scheduled = false;  // no event loop to deliver on
}

void fetchAndDeliver(const std::shared_ptr<ObservationState>& state, bool deliverNow)
{
    if (state->registry.expired())
        return;  // the writer is gone
    {
        std::lock_guard lock(state->mutex);
        state->scheduled = false;
        state->fetching = true;
        state->changedDuringFetch.clear();
        state->changedElsewhereDuringFetch = false;
    }
    // Taken before the read begins: a commit after this point is in the
    // next fetch's changes, even when this read already sees it.
    DatabaseChanges changes;
    {
        std::lock_guard lock(state->mutex);
        changes = std::exchange(state->sinceFetch, DatabaseChanges{});
    }
    QSet<QString> region;
    std::optional<DatabaseError> failure;
    try {
        state->writer->read([&](Database& db) {
            db.startReadTracking();
            // Points at a local of this call, so the former value is put back on both the normal
            // and the throwing path.
            const DatabaseChanges* outer = std::exchange(changesOfThisFetch, &changes);
            try {
                state->fetch(db);
            } catch (...) {
                changesOfThisFetch = outer;
                db.stopReadTracking();
                throw;
            }
            changesOfThisFetch = outer;
            region = db.stopReadTracking();
        });
    } catch (const DatabaseError& error) {
        failure = error;
    }
    {
        std::lock_guard lock(state->mutex);
        // The changes taken above were used up without a result, so the next fetch has to assume
        // that anything changed.
        if (failure)
            state->sinceFetch = DatabaseChanges::unknown();
        state->fetching = false;
        if (!failure)
            state->region = region;
        // Compares with the region just read, not the earlier one: if the last fetch read only
        // table a and this one reads a and b, a commit to b meanwhile still queues another fetch.
        // That fetch may be redundant when this read already saw the commit.
        if (state->changedDuringFetch.intersects(state->region) || state->changedElsewhereDuringFetch)
            schedule(state);
        state->changedDuringFetch.clear();
        state->changedElsewhereDuringFetch = false;
    }
    if (failure) {
        if (state->onError)
            state->onError(*failure);
    } else if (deliverNow) {
        state->deliver();
    }
}

}  // namespace

DatabaseWriter::DatabaseWriter() : observations_(std::make_shared<ObservationRegistry>()) {}

DatabaseWriter::~DatabaseWriter() = default;

namespace {
// A commit that throws takes the same path as a failing body: roll back, then pass the error on.
void runInTransaction(Database& db, Database::TransactionKind kind, const std::function<void(Database&)>& body)
{
    db.beginTransaction(kind);
    try {
        body(db);
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
}
}  // namespace

// Returns the changed tables and also leaves the full changes in changesOfThisWrite for didCommit.
// A body that throws reaches neither step, so a failed write announces nothing.
QSet<QString> DatabaseWriter::performWrite(
    Database& db, const std::function<void(Database&)>& body, bool inTransaction)
{
    db.discardChangedTables();
    if (inTransaction) {
        // Immediate takes SQLite's write lock at the start, so the body cannot fail halfway when a
        // read lock would have to be upgraded.
        runInTransaction(db, Database::TransactionKind::Immediate, body);
    } else {
        try {
            body(db);
        } catch (...) {
            db.rollback();
            throw;
        }
    }
    changesOfThisWrite = DatabaseChangeTracking::take(db);
    return changesOfThisWrite.tables;
}

void DatabaseWriter::performRead(Database& db, const std::function<void(Database&)>& body)
{
    // The transaction makes all statements of one body see the same state of the database.
    runInTransaction(db, Database::TransactionKind::Deferred, body);
}

void DatabaseWriter::setDamageHandler(std::function<void(const DatabaseError&)> handler)
{
    damageHandler_ = std::move(handler);
}

void DatabaseWriter::checkedRead(const std::function<void(Database&)>& body)
{
    try {
        runRead(body);
    } catch (const DatabaseError& error) {
        noticeFailure(error);
        throw;
    }
}

// Later writes wait for the check, while reads go ahead. If the check ended in an exception, every
// write rethrows it, since a shared future can be asked repeatedly.
void DatabaseWriter::holdWritesFor(std::shared_future<void> check)
{
    writeHold_ = std::move(check);
}

void DatabaseWriter::checkedWrite(const std::function<void(Database&)>& body, bool inTransaction)
{
    try {
        if (writeHold_.valid())
            writeHold_.get();
        runWrite(body, inTransaction);
    } catch (const DatabaseError& error) {
        noticeFailure(error);
        throw;
    }
}

void DatabaseWriter::noticeFailure(const DatabaseError& error)
{
    // The exchange comes last, so damage noticed before a handler is set does not use up the
    // single report.
    if (error.meansDamagedFile() && damageHandler_ && !damageReported_.exchange(true))
        damageHandler_(error);
}

AccessGuard::AccessGuard(std::atomic<std::thread::id>& owner) : owner_(owner)
{
    owner_ = std::this_thread::get_id();
}

AccessGuard::~AccessGuard()
{
    // A default id equals that of no running thread, so it marks the database as unowned.
    owner_ = std::thread::id();
}

void AccessGuard::refuseReentry(const std::atomic<std::thread::id>& owner)
{
    // Reliable without the lock: only this thread ever stores its own id, so other threads'
    // changes cannot produce a false match.
    if (owner == std::this_thread::get_id())
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("database access started inside another on the same thread"));
}

void DatabaseWriter::didCommit(const QSet<QString>& changedTables)
{
    DatabaseChanges changes = std::exchange(changesOfThisWrite, DatabaseChanges{});
    // The detailed changes count only if they belong to the write being announced; with any other
    // set of tables the observations are told that the changes are unknown.
    if (changes.tables != changedTables)
        changes = DatabaseChanges::unknown();
    if (changedTables.isEmpty())
        return;
    for (const auto& state : observations_->live()) {
        std::lock_guard lock(state->mutex);
        // Added even when the region is untouched, because the next fetch is told of everything
        // since the last one began.
        state->sinceFetch.add(changes);
        // During a fetch the region is about to be replaced, so the decision waits until
        // fetchAndDeliver knows the new one.
        if (state->fetching)
            state->changedDuringFetch.unite(changedTables);
        else if (state->region.intersects(changedTables))
            schedule(state);
    }
}

// Which tables the other connection changed is not known here, so every live observation fetches
// again whatever its region.
void DatabaseWriter::didCommitElsewhere()
{
    for (const auto& state : observations_->live()) {
        std::lock_guard lock(state->mutex);
        state->sinceFetch = DatabaseChanges::unknown();
        if (state->fetching)
            state->changedElsewhereDuringFetch = true;
        else
            schedule(state);
    }
}

bool DatabaseWriter::hasLiveObservations() const
{
    return !observations_->live().empty();
}

Observation DatabaseWriter::startObservation(std::function<void(Database&)> fetch, std::function<void()> deliver,
    std::function<void(const DatabaseError&)> onError, QObject* context)
{
    auto state = std::make_shared<ObservationState>();
    state->fetch = std::move(fetch);
    state->deliver = std::move(deliver);
    state->onError = std::move(onError);
    state->context = context;
    state->writer = this;
    state->registry = observations_;
    // Registered before the first fetch, so that a commit landing during that read is recorded and
    // leads to another fetch.
    observations_->add(state);
    // Runs on the calling thread: the first result or error arrives before the caller holds the
    // returned handle.
    fetchAndDeliver(state, true);
    observationStarted();
    return Observation(state);
}

// Outside an observation's fetch the answer is "unknown". Inside one, the reference is valid only
// until that fetch ends.
const DatabaseChanges& DatabaseChanges::sinceLastFetch()
{
    static const DatabaseChanges nothingKnown = unknown();
    return changesOfThisFetch ? *changesOfThisFetch : nothingKnown;
}

}  // namespace wendril
