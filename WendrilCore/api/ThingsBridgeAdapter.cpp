/*
 * Forwards the two Things calls to the REST client through one coroutine that turns its errors
 * into ThingsCallError.
 */
#include "api/ThingsBridgeAdapter.h"

#include "api/AwaitCall.h"
#include "api/Endpoints.h"

namespace wendril {

namespace {

// The request is held by value in the coroutine, but `api` is a reference and must outlive the
// task.
template <class R>
QCoro::Task<R> call(WendrilAPI& api, Request<R> request)
{
    try {
        auto calling = awaitCall(api, std::move(request));
        co_return co_await calling;
    } catch (const APIError& error) {
        throw ThingsCallError(error.errorDescription());
    } catch (const ShareLimitError&) {
        // A share limit reads here like any other 429.
        throw ThingsCallError(APIError::serverError(429).errorDescription());
    }
}

}  // namespace

WendrilAPIThingsBridgeAdapter::WendrilAPIThingsBridgeAdapter(WendrilAPI& api) : api_(api) {}

QCoro::Task<ThingsSyncResponse> WendrilAPIThingsBridgeAdapter::sync(ThingsSyncRequestBody body)
{
    return call(api_, APIEndpoints::syncThings(body));
}

QCoro::Task<ThingsReconcileResponse> WendrilAPIThingsBridgeAdapter::reconcile(ThingsReconcileRequest request)
{
    return call(api_, APIEndpoints::reconcileThings(request));
}

}  // namespace wendril
