#include "platform/NetworkState.h"

namespace wendril::NetworkState {

bool isOffline()
{
    // The initialiser runs once per process, so a failed load isn't retried and later calls keep
    // answering false. The reachability itself is read afresh on each call.
    static const bool loaded = QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend();
    const QNetworkInformation* information = loaded ? QNetworkInformation::instance() : nullptr;
    return information && countsAsOffline(information->reachability());
}

bool countsAsOffline(QNetworkInformation::Reachability reachability)
{
    return reachability == QNetworkInformation::Reachability::Disconnected;
}

}  // namespace wendril::NetworkState
