#pragma once

#include "things/ThingsBridgeInterfaces.h"

namespace wendril {

class WendrilAPI;

// The Things bridge's backend calls over the REST client: the Things sync
// and reconcile endpoints with the stored sign-in token. A failed call
// throws ThingsCallError with the client's sentence for its APIError.
class WendrilAPIThingsBridgeAdapter : public ThingsBridgeAPI {
public:
    explicit WendrilAPIThingsBridgeAdapter(WendrilAPI& api);

    QCoro::Task<ThingsSyncResponse> sync(ThingsSyncRequestBody body) override;
    QCoro::Task<ThingsReconcileResponse> reconcile(ThingsReconcileRequest request) override;

private:
    WendrilAPI& api_;
};

}  // namespace wendril
