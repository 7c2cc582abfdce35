#pragma once

// What every store and view model shares: publishing a value so that only a
// real change redraws, a write answering its own error, a live observation
// tied to the store's lifetime, a read off the main thread, and the stores'
// log category.

#include "sql/Database.h"
#include "sql/DatabaseError.h"
#include "sql/DatabaseWriter.h"

#include <QFuture>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

namespace wendril::stores {

Q_DECLARE_LOGGING_CATEGORY(logStores)
// What a store tells about the views' state (a review window opening).
Q_DECLARE_LOGGING_CATEGORY(logStoresUI)

// Sets `field` to `value` and tells the property's readers, unless the value
// is equal to the one held (records field by field, containers element by
// element): an unchanged database result redraws nothing. Answers whether it
// changed.
template <class Owner, class T, class U>
bool publish(Owner* owner, T& field, U&& value, void (Owner::*changed)())
{
    if (field == value)
        return false;
    field = std::forward<U>(value);
    Q_EMIT(owner->*changed)();
    return true;
}

// Writes one error line for a store: "<text>: <error>", where `text` names
// the store and what failed ("FolderStore observation error").
void logStoreError(const char* text, const QString& error);
void logStoreError(const char* text, const std::exception_ptr& error);

// One write transaction for a store whose writes throw an error of their
// own: the body's value, or that error unchanged and unlogged. Any other
// failure is logged under `errorText` ("FolderStore create error") and
// answered `failed`. Either way a failure rolls the transaction back.
template <class Error, class Body>
auto writeOrError(DatabaseWriter& writer, const char* errorText, const Error& failed, Body&& body)
    -> std::variant<std::invoke_result_t<Body&, Database&>, Error>
{
    try {
        return writer.write(std::forward<Body>(body));
    } catch (const Error& error) {
        return error;
    } catch (...) {
        logStoreError(errorText, std::current_exception());
        return failed;
    }
}

// Observes `fetch` for `store`: the first value is applied before this
// returns, later ones on the main thread after each commit that touched a
// table the fetch read. The value reaches `apply` only while the store
// exists. A failed fetch is logged under `errorText` and ends the
// observation: the store keeps what it shows until its owner starts it
// again, and a lasting fault writes one line, not one per commit. Keep the
// handle in the store: releasing it stops watching.
template <class T, class Store>
[[nodiscard]] Observation observeFor(Store* store, DatabaseWriter& writer, std::function<T(Database&)> fetch,
    std::function<void(Store&, const T&)> apply, const char* errorText)
{
    QPointer<Store> weak(store);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // A failure that is not the database's own (a core rule refusing odd
    // data) is reported as one, so it is logged instead of escaping the
    // main thread.
    auto guarded = [fetch = std::move(fetch), ended](Database& db) -> T {
        if (*ended)
            throw DatabaseError(1, QStringLiteral("observation ended"));
        try {
            return fetch(db);
        } catch (const DatabaseError&) {
            throw;
        } catch (const std::exception& error) {
            throw DatabaseError(1, QString::fromUtf8(error.what()));
        }
    };
    return writer.observe<T>(
        std::move(guarded),
        [weak, ended, apply = std::move(apply)](const T& value) {
            if (weak && !*ended)
                apply(*weak, value);
        },
        [errorText, ended](const DatabaseError& error) {
            if (!ended->exchange(true))
                logStoreError(errorText, error.message());
        });
}

// One read on a worker thread, awaited on the calling thread. The read's
// failure is thrown again here. Name the fetch and the task before awaiting
// them: GCC 12 destroys a temporary lambda inside a `co_await` twice.
template <class T>
QCoro::Task<T> readInBackground(DatabaseWriter& writer, std::function<T(Database&)> fetch)
{
    using Outcome = std::variant<std::exception_ptr, T>;
    QFuture<Outcome> future = QtConcurrent::run([&writer, fetch = std::move(fetch)]() -> Outcome {
        try {
            return Outcome(std::in_place_index<1>, writer.read(fetch));
        } catch (...) {
            return Outcome(std::in_place_index<0>, std::current_exception());
        }
    });
    Outcome outcome = co_await future;
    if (outcome.index() == 0)
        std::rethrow_exception(std::get<0>(outcome));
    co_return std::move(std::get<1>(outcome));
}

}  // namespace wendril::stores
