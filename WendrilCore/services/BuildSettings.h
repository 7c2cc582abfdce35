#pragma once

// The outside addresses and keys this build was configured with (CMake
// cache settings). Empty means the service is off for this build: no
// analytics without a key, no updates without a feed and its signing key.

#include <QString>
#include <QUrl>

namespace wendril::BuildSettings {

// The backend's base URL as built (empty: the program's default).
QString apiBaseUrl();
// The analytics service's capture endpoint and project key.
QUrl analyticsCaptureUrl();
QString analyticsKey();
// The update feed and the Base64 Ed25519 key its downloads are signed with.
QUrl updateFeedUrl();
QString updatePublicKey();

}  // namespace wendril::BuildSettings
