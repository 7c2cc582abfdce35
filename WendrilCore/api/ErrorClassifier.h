#pragma once

#include "api/TransportError.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace wendril {

// Why a model request failed. The raw value is the case name.
enum class FailoverReason {
    rateLimit, overloaded, contextOverflow, auth, billing, timeout, serverError, network, invalidRequest, cancelled,
    unknown
};

namespace FailoverReasons {
inline constexpr std::array<FailoverReason, 11> allCases = {FailoverReason::rateLimit, FailoverReason::overloaded,
    FailoverReason::contextOverflow, FailoverReason::auth, FailoverReason::billing, FailoverReason::timeout,
    FailoverReason::serverError, FailoverReason::network, FailoverReason::invalidRequest, FailoverReason::cancelled,
    FailoverReason::unknown};
QString rawValue(FailoverReason reason);
std::optional<FailoverReason> fromRawValue(const QString& raw);
}  // namespace FailoverReasons

// Whose key the request used: the one the service hands out, or the user's
// own. Failures only the service can fix read as the service being
// unreachable; with the user's key they point at the key or the account.
enum class PemmoKeyMode { managed, customKey };

// The verdict on one failed model request.
struct ClassifiedError {
    FailoverReason reason = FailoverReason::unknown;
    bool retryable = false;
    std::optional<double> backoffSeconds;  // the server's own wait hint, for retryable reasons
    bool shouldCompress = false;           // older messages must be summarised first
    QString userMessage;

    friend bool operator==(const ClassifiedError&, const ClassifiedError&) = default;
};

// Turns a failed model request into a reason, a retry rule and the sentence
// the user reads. Every sentence here is compared character for character by
// the brief's retry policy. Pure.
namespace ErrorClassifier {

inline constexpr int maxAttempts = 3;
inline const QString unreachableWendril = QStringLiteral("Couldn't reach Wendril");

// The provider's hosts named in the own-key sentences (deployment settings).
inline const QString apiHost = QStringLiteral("api.anthropic.com");
inline const QString consoleHost = QStringLiteral("console.anthropic.com");

inline const QString contextOverflowText = QStringLiteral(
    "This conversation is too long for the model. Start a new session \u2014 older messages will be summarized.");
inline const QString badRequestText = QStringLiteral("Bad request. Try rephrasing your message.");
inline const QString invalidKeyText = QStringLiteral("Invalid API key. Check your key in Settings.");
inline const QString rateLimitText = QStringLiteral("Rate limit reached. Wait a moment and try again.");
inline const QString overloadedText = QStringLiteral("Anthropic is overloaded right now. Try again in a moment.");
inline const QString serverErrorText = QStringLiteral("Anthropic is experiencing issues. Try again in a moment.");
inline const QString interruptedText = QStringLiteral("Response interrupted.");
inline const QString cancelledText = QStringLiteral("Cancelled");
inline const QString streamErrorText = QStringLiteral("Stream error");

QString billingText(PemmoKeyMode mode);
QString unreachableText(PemmoKeyMode mode);

ClassifiedError classify(qint64 statusCode, const QString& body, const std::optional<QString>& retryAfterHeader,
    const QDateTime& now, PemmoKeyMode keyMode);
ClassifiedError classifyStreamError(const QString& type, const QString& message);
ClassifiedError classifyURLError(qint64 code, PemmoKeyMode keyMode);

// Seconds from a Retry-After value (decimal seconds, or an HTTP date).
std::optional<double> parseRetryAfter(const QString& value, const QDateTime& now);

// A uniform double from the closed range [low, high].
using RandomSource = std::function<double(double low, double high)>;
RandomSource systemRandom();

// The wait before the next attempt after attempt `attempt` (0-based) failed.
double backoffDelay(int attempt, std::optional<double> hint, const RandomSource& random = systemRandom());

}  // namespace ErrorClassifier

}  // namespace wendril
