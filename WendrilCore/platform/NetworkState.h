#pragma once

#include <QNetworkInformation>

namespace wendril::NetworkState {

// True while the system reports no network at all. Without a network
// information backend nothing is known, and that counts as online. Loads the
// platform's default backend at the first call; call from the main thread.
bool isOffline();

// Only a known disconnection counts as offline. A wrong "offline" would
// block actions the backend could have taken; a wrong "online" ends in the
// request's own connection failure.
bool countsAsOffline(QNetworkInformation::Reachability reachability);

}  // namespace wendril::NetworkState
