#pragma once

#include "api/BackendRPCClient.h"
#include "api/WendrilAPI.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace wendril {

// Thrown by an asynchronous operation that was cancelled before it ended. A
// cancelled network call arrives as its client's own error instead (a
// transport failure of kind Cancelled); both count as cancellations.
struct OperationCancelled {
    friend bool operator==(const OperationCancelled&, const OperationCancelled&) = default;
};

// The awaitable side of the completion-callback clients, for coroutines on
// the main event loop (QCoro::Task). The clients keep their completion
// interface; these adapters start one call and resume the awaiting coroutine
// from the event loop when its completion runs.
//
// `guard`: the object whose member coroutine awaits. When it is destroyed
// before the completion runs, the coroutine is left suspended for good
// instead of resuming into a destroyed object.
template <class Result>
class CompletionAwaiter {
public:
    using Start = std::function<void(std::function<void(Result)>)>;

    CompletionAwaiter(Start start, const QObject* guard) : start_(std::move(start)), guard_(guard), guarded_(guard) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        // Both clients promise never to complete inside the call itself, so
        // resuming from the completion is always a resumption from the loop.
        start_([this, awaiting, guard = guard_, guarded = guarded_](Result result) {
            if (guarded && !guard)
                return;
            result_.emplace(std::move(result));
            awaiting.resume();
        });
    }

    Result await_resume() { return std::move(*result_); }

private:
    Start start_;
    QPointer<const QObject> guard_;
    bool guarded_;
    std::optional<Result> result_;
};

// Suspends for `delay` on the event loop. As with a guarded call, when
// `guard` is destroyed first the coroutine is left suspended for good
// instead of resuming into a destroyed object.
class GuardedDelay {
public:
    GuardedDelay(std::chrono::milliseconds delay, const QObject* guard) : delay_(delay), guard_(guard) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        // A timer of the guard's: it goes with the guard.
        if (guard_)
            QTimer::singleShot(delay_, guard_, [awaiting] { awaiting.resume(); });
        else
            QTimer::singleShot(delay_, [awaiting] { awaiting.resume(); });
    }
    void await_resume() const noexcept {}

private:
    std::chrono::milliseconds delay_;
    const QObject* guard_;
};

// Awaits one completion-shaped call: `start` receives the completion.
template <class Result>
CompletionAwaiter<Result> awaitCompletion(
    typename CompletionAwaiter<Result>::Start start, const QObject* guard = nullptr)
{
    return CompletionAwaiter<Result>(std::move(start), guard);
}

// One authenticated REST call: the decoded reply, or the APIError (or
// ShareLimitError) thrown as a value.
template <class R>
QCoro::Task<R> awaitCall(WendrilAPI& api, Request<R> request, const QObject* guard = nullptr)
{
    // Named, not a temporary of the co_await expression: GCC 12 mishandles
    // the lifetime of such temporaries.
    CompletionAwaiter<APIResult<R>> call(
        [&api, request = std::move(request)](std::function<void(APIResult<R>)> completion) {
            api.execute(request, std::move(completion));
        },
        guard);
    APIResult<R> result = co_await call;
    if (auto* error = std::get_if<APIError>(&result))
        throw *error;
    if (auto* limit = std::get_if<ShareLimitError>(&result))
        throw *limit;
    co_return std::move(std::get<R>(result));
}

// One backend tool call through a task or repeat-rule writer: the tool's
// result object, or the failure (MCPError, TransportError or
// QJsonParseError) thrown as a value.
inline QCoro::Task<QJsonObject> awaitTool(std::function<APICall(MCPCompletion)> call, const QObject* guard = nullptr)
{
    CompletionAwaiter<MCPResult> awaiter(
        [call = std::move(call)](std::function<void(MCPResult)> completion) { call(std::move(completion)); }, guard);
    MCPResult result = co_await awaiter;
    if (auto* failure = std::get_if<MCPFailure>(&result))
        std::visit([](const auto& error) { throw error; }, *failure);
    co_return std::move(std::get<QJsonObject>(result));
}

}  // namespace wendril
