#pragma once

#include "sql/Database.h"
#include "sql/DatabaseError.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace wendril {

class ObservationRegistry;

// Marks the calling thread as inside an access to a connection while it
// lives. A nested access from the same thread would wait for itself forever,
// so it is refused instead.
class AccessGuard {
public:
    explicit AccessGuard(std::atomic<std::thread::id>& owner);
    ~AccessGuard();
    AccessGuard(const AccessGuard&) = delete;
    AccessGuard& operator=(const AccessGuard&) = delete;
    // Throws when the calling thread already owns the connection.
    static void refuseReentry(const std::atomic<std::thread::id>& owner);

private:
    std::atomic<std::thread::id>& owner_;
};

// Stops a live observation when released (or on `cancel`).
class Observation {
public:
    Observation() = default;
    explicit Observation(std::shared_ptr<void> state) : state_(std::move(state)) {}
    void cancel() { state_.reset(); }
    bool isActive() const { return bool(state_); }

private:
    std::shared_ptr<void> state_;
};

// The access to one database: a pool over a file or a private in-memory
// database. `write` runs its function in a write transaction that commits on
// return and rolls back on any exception; `read` runs its function in a read
// transaction that sees the last committed state. Both block the calling
// thread until done and return the function's result.
class DatabaseWriter {
public:
    virtual ~DatabaseWriter();

    template <class F>
    auto write(F&& body)
    {
        return run(std::forward<F>(body), [this](const std::function<void(Database&)>& f) { checkedWrite(f, true); });
    }

    template <class F>
    auto read(F&& body)
    {
        return run(std::forward<F>(body), [this](const std::function<void(Database&)>& f) { checkedRead(f); });
    }

    // The writer connection outside any transaction, for the migrator, which
    // must switch foreign keys off before it begins its own transactions.
    template <class F>
    auto writeWithoutTransaction(F&& body)
    {
        return run(std::forward<F>(body), [this](const std::function<void(Database&)>& f) { checkedWrite(f, false); });
    }

    // Observes the value that `fetch` reads. The first value is delivered at
    // once, before `observe` returns; after that, every commit on this writer
    // that changed one of the tables the last fetch read runs the fetch again
    // and delivers the new value on the thread of `context` (the application
    // object when none is given). A pool over a file also notices commits by
    // other connections to that file (another process) and fetches again. A
    // failed fetch goes to `onError`.
    template <class T>
    [[nodiscard]] Observation observe(std::function<T(Database&)> fetch, std::function<void(const T&)> onChange,
        std::function<void(const DatabaseError&)> onError = {}, QObject* context = nullptr)
    {
        auto latest = std::make_shared<std::optional<T>>();
        return startObservation(
            [fetch = std::move(fetch), latest](Database& db) { *latest = fetch(db); },
            [onChange = std::move(onChange), latest]() {
                if (*latest)
                    onChange(**latest);
            },
            std::move(onError), context);
    }

    // Told, once, on the thread of the access, when a read or write finds the
    // file damaged (DatabaseError::meansDamagedFile); the error still goes to
    // the access's caller, who only sees that one access fail. Set it before
    // the first access from another thread.
    void setDamageHandler(std::function<void(const DatabaseError&)> handler);

    // Every write first waits for `check`; once it has failed, every write
    // fails with its error (and goes to the damage handler as that error
    // would). For a file opened while its check still runs: nothing is
    // written to a file before it has passed. Set it before the first access
    // from another thread.
    void holdWritesFor(std::shared_future<void> check);

protected:
    DatabaseWriter();
    virtual void runWrite(const std::function<void(Database&)>& body, bool inTransaction) = 0;
    virtual void runRead(const std::function<void(Database&)>& body) = 0;

    // Runs a write body on `db`, in a transaction unless told otherwise, and
    // returns the tables it changed. Implementations call it under their
    // writer lock and pass the result to `didCommit` after releasing it.
    static QSet<QString> performWrite(Database& db, const std::function<void(Database&)>& body, bool inTransaction);
    // Runs a read body in a read transaction on `db`.
    static void performRead(Database& db, const std::function<void(Database&)>& body);
    void didCommit(const QSet<QString>& changedTables);
    // Another connection committed to the same file: which tables it changed
    // is unknown, so every live observation fetches again.
    void didCommitElsewhere();
    bool hasLiveObservations() const;
    // Called on the observing thread each time an observation starts.
    virtual void observationStarted() {}

private:
    void checkedRead(const std::function<void(Database&)>& body);
    void checkedWrite(const std::function<void(Database&)>& body, bool inTransaction);
    void noticeFailure(const DatabaseError& error);

    template <class F, class Runner>
    static auto run(F&& body, Runner&& runner)
    {
        using Result = std::invoke_result_t<F, Database&>;
        if constexpr (std::is_void_v<Result>) {
            runner([&](Database& db) { body(db); });
        } else {
            std::optional<Result> result;
            runner([&](Database& db) { result.emplace(body(db)); });
            return std::move(*result);
        }
    }

    Observation startObservation(std::function<void(Database&)> fetch, std::function<void()> deliver,
        std::function<void(const DatabaseError&)> onError, QObject* context);

    std::shared_ptr<ObservationRegistry> observations_;
    std::function<void(const DatabaseError&)> damageHandler_;
    std::atomic<bool> damageReported_ = false;
    std::shared_future<void> writeHold_;
};

}  // namespace wendril
