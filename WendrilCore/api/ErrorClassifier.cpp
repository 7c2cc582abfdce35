/*
 * Sorts failed AI calls into a reason, a retry decision and a text for the user. There are three
 * ways in: an HTTP status with its body, an error event inside a stream, and a transport error
 * code. Only the HTTP route can carry a server wait time, which parseRetryAfter reads from the
 * header and backoffDelay later turns into the actual pause. The key mode changes some of the
 * texts but not the reason or the retry decision. Time and randomness come in as arguments, so
 * results can be reproduced.
 */
#include "api/ErrorClassifier.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace wendril {

namespace FailoverReasons {

// The texts match the enumerator names and are what fromRawValue reads back, so changing one
// breaks reading of values written earlier.
QString rawValue(FailoverReason reason)
{
    switch (reason) {
    case FailoverReason::rateLimit: return QStringLiteral("rateLimit");
    case FailoverReason::overloaded: return QStringLiteral("overloaded");
    case FailoverReason::contextOverflow: return QStringLiteral("contextOverflow");
    case FailoverReason::auth: return QStringLiteral("auth");
    case FailoverReason::billing: return QStringLiteral("billing");
    case FailoverReason::timeout: return QStringLiteral("timeout");
    case FailoverReason::serverError: return QStringLiteral("serverError");
    case FailoverReason::network: return QStringLiteral("network");
    case FailoverReason::invalidRequest: return QStringLiteral("invalidRequest");
    case FailoverReason::cancelled: return QStringLiteral("cancelled");
    case FailoverReason::unknown: return QStringLiteral("unknown");
    }
    return {};
}

// Compares against rawValue for each entry of allCases, so the two directions can't drift apart. A
// new reason needs both a case above and an entry in allCases to be found. The match is exact and
// case-sensitive.
std::optional<FailoverReason> fromRawValue(const QString& raw)
{
    for (FailoverReason reason : allCases) {
        if (rawValue(reason) == raw)
            return reason;
    }
    return std::nullopt;
}

}  // namespace FailoverReasons

namespace ErrorClassifier {

namespace {

struct ErrorBody {
    QString type;
    QString message;
};

// Expects {"error": {"type": "...", "message": "..."}}. Text that isn't JSON gives an empty
// document, and a field that isn't a string gives an empty text, so callers only need to test for
// emptiness.
ErrorBody parseAnthropicErrorBody(const QString& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    const QJsonValue error = document.object().value(QStringLiteral("error"));
    if (!document.isObject() || !error.isObject())
        return {};
    const QJsonObject object = error.toObject();
    const QJsonValue type = object.value(QStringLiteral("type"));
    const QJsonValue message = object.value(QStringLiteral("message"));
    return {type.isString() ? type.toString() : QString(), message.isString() ? message.toString() : QString()};
}

// The input must already be lower case. "too long" counts only together with "token", so a
// complaint such as "name is too long" is not taken for a full context.
bool isContextOverflow(const QString& lowered)
{
    return lowered.contains(QLatin1String("prompt is too long")) || lowered.contains(QLatin1String("exceed context"))
        || lowered.contains(QLatin1String("maximum context"))
        || (lowered.contains(QLatin1String("too long")) && lowered.contains(QLatin1String("token")));
}

// "Fixed" means without a server wait time, not without retry: the stream and transport routes
// pass `true` for errors worth another try.
ClassifiedError fixed(FailoverReason reason, bool retryable, const QString& text)
{
    return ClassifiedError{reason, retryable, std::nullopt, false, text};
}

}  // namespace

// With a managed key the user sees the general unreachable text and no word about credit, though
// the reason is still billing.
QString billingText(PemmoKeyMode mode)
{
    if (mode == PemmoKeyMode::managed)
        return unreachableWendril;
    return QStringLiteral("Your Anthropic account is out of credit. Top up at %1.").arg(consoleHost);
}

QString unreachableText(PemmoKeyMode mode)
{
    if (mode == PemmoKeyMode::managed)
        return QStringLiteral("Couldn't reach Wendril. Check your internet connection and try again.");
    return QStringLiteral("Can't reach the Anthropic API (%1). Check your internet connection and try again.")
        .arg(apiHost);
}

ClassifiedError classify(qint64 statusCode, const QString& body, const std::optional<QString>& retryAfterHeader,
    const QDateTime& now, PemmoKeyMode keyMode)
{
    const ErrorBody parsed = parseAnthropicErrorBody(body);
    const QString lowered = parsed.message.toLower();
    // An unreadable header counts as no header. The hint reaches the result only through the
    // `retryable` helper below, so a 400 or 401 drops it.
    const std::optional<double> hint = retryAfterHeader ? parseRetryAfter(*retryAfterHeader, now) : std::nullopt;
    const auto retryable = [&](FailoverReason reason, const QString& text) {
        return ClassifiedError{reason, true, hint, false, text};
    };

    // Status 400 covers several causes that only the message tells apart, so the specific phrases
    // are tested before the general answer. A context overflow is the one result here with the
    // fourth field set to true.
    if (statusCode == 400) {
        if (isContextOverflow(lowered))
            return ClassifiedError{FailoverReason::contextOverflow, false, std::nullopt, true, contextOverflowText};
        if (lowered.contains(QLatin1String("credit balance")))
            return fixed(FailoverReason::billing, false, billingText(keyMode));
        return fixed(FailoverReason::invalidRequest, false, parsed.message.isEmpty() ? badRequestText : parsed.message);
    }
    if (statusCode == 401 || statusCode == 403)
        return fixed(FailoverReason::auth, false, keyMode == PemmoKeyMode::customKey ? invalidKeyText : unreachableWendril);
    if (statusCode == 402)
        return fixed(FailoverReason::billing, false, billingText(keyMode));
    if (statusCode == 429)
        return retryable(FailoverReason::rateLimit, rateLimitText);
    // 529 also lies in the 500–599 range below, so it has to be tested first; otherwise it would
    // count as overloaded only when the body says so.
    if (statusCode == 529)
        return retryable(FailoverReason::overloaded, overloadedText);
    if (statusCode >= 500 && statusCode <= 599) {
        if (parsed.type == QLatin1String("overloaded_error"))
            return retryable(FailoverReason::overloaded, overloadedText);
        return retryable(FailoverReason::serverError, serverErrorText);
    }
    // Reached by the statuses not handled above, such as 404. None of them is retried, and the
    // server's own message is preferred over a made-up one.
    if (!parsed.message.isEmpty())
        return fixed(FailoverReason::unknown, false, parsed.message);
    if (keyMode == PemmoKeyMode::customKey)
        return fixed(FailoverReason::unknown, false,
            QStringLiteral("API error (%1). Try again or check your key in Settings.").arg(statusCode));
    return fixed(FailoverReason::unknown, false, QStringLiteral("Couldn't reach Wendril (error %1)").arg(statusCode));
}

// The error arrives inside the stream, so the type text alone decides and there is no wait hint.
// An unlisted type is not retried.
ClassifiedError classifyStreamError(const QString& type, const QString& message)
{
    if (type == QLatin1String("overloaded_error"))
        return fixed(FailoverReason::overloaded, true, overloadedText);
    if (type == QLatin1String("rate_limit_error"))
        return fixed(FailoverReason::rateLimit, true, rateLimitText);
    if (type == QLatin1String("api_error") || type == QLatin1String("internal_server_error"))
        return fixed(FailoverReason::serverError, true, serverErrorText);
    return fixed(FailoverReason::unknown, false, message.isEmpty() ? streamErrorText : message);
}

ClassifiedError classifyURLError(qint64 code, PemmoKeyMode keyMode)
{
    switch (code) {
    case UrlErrorCode::notConnectedToInternet:
    case UrlErrorCode::dnsLookupFailed:
    case UrlErrorCode::networkConnectionLost:
    case UrlErrorCode::cannotConnectToHost:
    case UrlErrorCode::cannotFindHost:
        return fixed(FailoverReason::network, true, unreachableText(keyMode));
    case UrlErrorCode::timedOut:
        return fixed(FailoverReason::timeout, true, interruptedText);
    case UrlErrorCode::cancelled:
        return fixed(FailoverReason::cancelled, false, cancelledText);
    default:
        // Other codes still count as network errors but are not retried, unlike the connection
        // failures listed above.
        return fixed(FailoverReason::network, false, unreachableText(keyMode));
    }
}

// Reads either a number of seconds or an HTTP date and returns the seconds to wait, never below
// zero. Nullopt means the text was neither.
std::optional<double> parseRetryAfter(const QString& value, const QDateTime& now)
{
    qsizetype from = 0;
    qsizetype to = value.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(value.at(from)))
        ++from;
    while (to > from && blank(value.at(to - 1)))
        --to;
    const QString text = value.mid(from, to - from);

    // A plain decimal number (no hex, no exponent-only oddities beyond what
    // a decimal float allows).
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    if (decimal.match(text).hasMatch()) {
        const double seconds = text.toDouble();
        return (std::isnan(seconds) || seconds < 0) ? 0.0 : seconds;
    }

    // "EEE, dd MMM yyyy HH:mm:ss zzz" in en_US_POSIX and GMT: the zone name
    // is read by hand, since Qt's parser knows no zone abbreviations.
    const qsizetype lastSpace = text.lastIndexOf(QLatin1Char(' '));
    // The zone is the part after the last space, so a text without a space can't be a date.
    if (lastSpace < 0)
        return std::nullopt;
    const QString zone = text.mid(lastSpace + 1);
    if (zone != QLatin1String("GMT") && zone != QLatin1String("UTC"))
        return std::nullopt;
    QDateTime date = QLocale::c().toDateTime(text.left(lastSpace), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"));
    if (!date.isValid())
        return std::nullopt;
    // The text was read as local time. setTimeZone keeps the clock reading and only relabels it as
    // UTC, where a conversion would shift it by the local offset.
    date.setTimeZone(QTimeZone::utc());
    const double seconds = double(now.msecsTo(date)) / 1000.0;
    // A date 30 seconds ahead of `now` gives 30; one already past gives 0, meaning no wait.
    return seconds > 0 ? seconds : 0.0;
}

// Scales a draw from [0, 1) to the range: 0.25 between 0.5 and 1.5 gives 0.75.
RandomSource systemRandom()
{
    return [](double low, double high) {
        // bounded() is half-open; the closed range differs by nothing that matters.
        return low + QRandomGenerator::global()->generateDouble() * (high - low);
    };
}

double backoffDelay(int attempt, std::optional<double> hint, const RandomSource& random)
{
    // A server hint replaces the exponential steps. Up to a second is added so that clients don't
    // all return together: 12 gives 12 to 13, and 120 is cut to 60.
    if (hint)
        return std::min(*hint + random(0.0, 1.0), 60.0);
    // Attempts count from 0 and give 2, 4, 8, 16 and then 30 seconds; negative ones count as 0.
    const double base = std::min(std::pow(2.0, double(std::max(attempt, 0) + 1)), 30.0);
    // The spread is applied after the first cap, so a second cap is needed: a base of 30 gives 15
    // to 30, and a base of 2 gives 1 to 3.
    return std::min(base * random(0.5, 1.5), 30.0);
}

}  // namespace ErrorClassifier

}  // namespace wendril
