#pragma once

#include "api/TransportError.h"
#include "api/WendrilAPI.h"
#include "coding/DecodingError.h"
#include "models/PlanningResponse.h"

#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <functional>
#include <variant>

namespace wendril {

// One non-streaming request to the Anthropic Messages API that asks a model
// for a day plan, with the user's own API key. It goes straight to the model
// provider: not through the backend, its client or its coders; no retry, no
// streaming, no tools. Nothing is logged or stored.
namespace AnthropicAPI {

// The failures this request adds to the transport's and the decoder's.
enum class AnthropicError {
    RequestFailed,  // not an HTTP answer, or a status outside 200..299
    NoTextContent,  // no "text" block, or the first one carries no text
    InvalidJSON,    // the JSON cut out of the reply cannot become UTF-8
};

using Result = std::variant<PlanningResponse, AnthropicError, TransportError, DecodingError>;
using Completion = std::function<void(Result)>;

inline const QString messagesPath = QStringLiteral("/v1/messages");
inline const QByteArray apiVersion = QByteArrayLiteral("2023-06-01");
inline constexpr int maxTokens = 1024;

// The provider's API origin unless the process is told another
// (Config::modelBaseURL).
inline constexpr const char* defaultBaseURL = "https://api.anthropic.com";

struct Settings {
    // The provider's API host; tests point it at a local server.
    QUrl baseURL = QUrl(QString::fromLatin1(defaultBaseURL));
    // Seconds without progress before the request fails as timed out.
    double timeout = 30;
};

// Posts the request on the shared session and returns at once. The
// completion runs exactly once from the event loop (never inside this call
// or cancel()) with the plan or the failure; transport failures arrive as
// TransportError. The session must outlive the call: destroying it drops the
// completion.
APICall requestPlanning(QNetworkAccessManager& session, const QString& apiKey, const QString& model,
    const QString& systemPrompt, const QString& userMessage, Completion completion, const Settings& settings = {});

namespace detail {

// The compact JSON body: "model", "max_tokens", "system" and one user message.
QByteArray requestBody(const QString& model, const QString& systemPrompt, const QString& userMessage);

// The text to decode from the model's reply: the inside of the first
// ```json fence (lower case) when a fence closes it, else the inside of the
// first pair of fences (a language name after the opening fence stays),
// else the whole text; trimmed in every case.
QString extractJSON(const QString& text);

// What one 2xx body means: the plan, or why there is none.
Result decodeReply(const QByteArray& body);

}  // namespace detail

}  // namespace AnthropicAPI

}  // namespace wendril
