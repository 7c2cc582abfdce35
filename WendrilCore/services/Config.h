#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace wendril::Config {

// The backend the desktop program talks to when nothing else is set: the
// product's service, over TLS.
inline constexpr const char* defaultBaseURL = "https://api.wendril.app";

// The backend's base URL for this process, decided at the first call and
// kept: the run-time setting API_BASE_URL, else the build setting
// WENDRIL_API_BASE_URL, else the default.
QUrl baseURL();

// The rule behind baseURL(): the first of `runtime` and `built` that is
// usable wins. Usable means non-empty, parsed, https with a host, or plain
// http to 127.0.0.1 only (a local test server), since the session token
// travels in every request. Anything else is logged and passed over.
QUrl resolveBaseURL(const std::optional<QString>& runtime, const QString& built);

}  // namespace wendril::Config
