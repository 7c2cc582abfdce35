#pragma once

#include "api/AnthropicAPI.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace wendril::Config {

// The backend the desktop program talks to when nothing else is set: the
// product's service, over TLS.
inline constexpr const char* defaultBaseURL = "https://api.wendril.app";

// An outside service's address as this process finds it: the names of its
// run-time and build settings, and the address when neither is usable.
struct AddressSetting {
    const char* runtimeName;
    const char* builtName;
    const char* fallback;
};

inline constexpr AddressSetting backendAddress{"API_BASE_URL", "WENDRIL_API_BASE_URL", defaultBaseURL};
// The model provider's API, for every request to the model (turns,
// summaries, the brief, the model list); it has no build setting.
inline constexpr AddressSetting modelAddress{"MODEL_API_BASE_URL", "", AnthropicAPI::defaultBaseURL};

// The backend's base URL for this process, decided at the first call and
// kept: the run-time setting API_BASE_URL, else the build setting
// WENDRIL_API_BASE_URL, else the default.
QUrl baseURL();

// The model API's origin for this process, decided at the first call and
// kept: the run-time setting MODEL_API_BASE_URL, else the default.
QUrl modelBaseURL();

// The rule behind both: the first of `runtime` and `built` that is usable
// wins, else the address's fallback. Usable means non-empty, parsed, https
// with a host, or plain http to 127.0.0.1 only (a local test server), since
// a session token or an API key travels in every request. Anything else is
// logged and passed over.
QUrl resolveBaseURL(const AddressSetting& address, const std::optional<QString>& runtime, const QString& built);

}  // namespace wendril::Config
