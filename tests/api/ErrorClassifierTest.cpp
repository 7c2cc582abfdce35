/*
 * Checks how failures become a ClassifiedError, be it from an HTTP status with body and retry
 * hint, from an error type reported in a stream, or from a URL error code. Each source has a row
 * type, a parameterized test and a table, and the test compares the complete ClassifiedError, so
 * reason, retry flag, wait and sentence must all match. The closing tests cover the step from
 * transport failures to URL codes, the raw names of the reasons and the limits of the backoff
 * delay.
 */
#include "api/ErrorClassifier.h"

#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wendril {
namespace {

// Stands in for the clock, so a date in a retry hint gives an exact wait: 12:01:30 on this day is
// 90.0 seconds ahead.
const QDateTime now = test::utc(2025, 3, 10, 12, 0, 0);

// Both arguments are inserted as they are, without JSON escaping, so they must not contain quotes
// or backslashes. The two-argument arg() fills both places in one pass, so a %1 inside the type
// would not be replaced again.
QString errorBody(const QString& type, const QString& message)
{
    return QStringLiteral(R"({"type":"error","error":{"type":"%1","message":"%2"}})").arg(type, message);
}

// Network failures have one sentence per key mode. The texts are spelled out here, so a change of
// wording in the classifier makes the rows fail.
const QString ownKeyUnreachable = QStringLiteral(
    "Can't reach the Anthropic API (api.anthropic.com). Check your internet connection and try again.");
const QString managedUnreachable = QStringLiteral("Couldn't reach Wendril. Check your internet connection and try again.");
// Expected for a 402 as well as for a 400 whose message speaks of the credit balance, as both end
// up as billing.
const QString ownKeyBilling
    = QStringLiteral("Your Anthropic account is out of credit. Top up at console.anthropic.com.");

struct StatusRow {
    // GoogleTest needs parameter names that are unique within a suite and made of letters, digits
    // and underscores, so a new row must keep to that.
    std::string name;
    // The rows mark the edge of the server range: 599 is still a retryable serverError, 600 is
    // unknown and shows its number in the sentence. A 529 is overloaded whatever the body says, a
    // 503 only when the body's error type is overloaded_error.
    qint64 status;
    // May be empty or not JSON at all. For a 400 and for a status without a rule of its own, such
    // as 418, the body's message becomes the sentence; without a message a fixed text is used.
    QString body;
    // Seconds or an HTTP date, nullopt when there is no hint. Blanks around it are dropped, so "
    // 12\t" gives 12.0, while "-5" and a past date give 0.0. Text that cannot be read, such as
    // "soon" or a 32nd of March, leaves the wait empty but the error retryable. The 401 row
    // carries "30" and still expects no wait, because that error is not retried.
    std::optional<QString> retryAfter;
    // Changes only the sentence in these rows, not the reason or the retry flag. A user with an
    // own key is told to check the key or top up; in managed mode the text speaks of reaching
    // Wendril instead.
    PemmoKeyMode mode;
    ClassifiedError expected;
};

// Has no state; it only binds the row type to a suite name.
class ClassifyStatus : public testing::TestWithParam<StatusRow> {};

TEST_P(ClassifyStatus, GivesReasonRuleAndSentence)
{
    const StatusRow& row = GetParam();
    EXPECT_EQ(ErrorClassifier::classify(row.status, row.body, row.retryAfter, now, row.mode), row.expected);
}

using R = FailoverReason;
constexpr PemmoKeyMode own = PemmoKeyMode::customKey;
constexpr PemmoKeyMode managed = PemmoKeyMode::managed;

// Sets the fourth member to false. The contextOverflow rows need true there, so they build the
// struct by hand.
ClassifiedError plain(R reason, bool retryable, const QString& text, std::optional<double> backoff = std::nullopt)
{
    return ClassifiedError{reason, retryable, backoff, false, text};
}

const QString overflowText = QStringLiteral(
    "This conversation is too long for the model. Start a new session \u2014 older messages will be summarized.");

// The first rows fix the order of the rules for a 400. Overflow comes before credit: "credit
// balance low; prompt is too long" fits both and must be contextOverflow, not billing. "prompt is
// too long" is enough by itself, but another "too long" must also mention tokens: "INPUT TOO LONG
// IN TOKENS" matches, whatever its case, while "title too long" stays an invalidRequest.
INSTANTIATE_TEST_SUITE_P(ErrorClassifier, ClassifyStatus,
    testing::Values(
        StatusRow{"PromptTooLong", 400, errorBody("invalid_request_error", "prompt is too long: 210000 tokens"),
            std::nullopt, own, ClassifiedError{R::contextOverflow, false, std::nullopt, true, overflowText}},
        StatusRow{"TooLongAndTokensInCapitals", 400, errorBody("invalid_request_error", "INPUT TOO LONG IN TOKENS"),
            std::nullopt, managed, ClassifiedError{R::contextOverflow, false, std::nullopt, true, overflowText}},
        StatusRow{"ExceedContext", 400, errorBody("x", "would exceed context window"), std::nullopt, own,
            ClassifiedError{R::contextOverflow, false, std::nullopt, true, overflowText}},
        StatusRow{"MaximumContext", 400, errorBody("x", "maximum context length reached"), std::nullopt, own,
            ClassifiedError{R::contextOverflow, false, std::nullopt, true, overflowText}},
        StatusRow{"OverflowBeatsCredit", 400, errorBody("x", "credit balance low; prompt is too long"), std::nullopt,
            own, ClassifiedError{R::contextOverflow, false, std::nullopt, true, overflowText}},
        StatusRow{"TooLongWithoutTokenIsTheBodysMessage", 400, errorBody("x", "title too long"), std::nullopt, own,
            plain(R::invalidRequest, false, QStringLiteral("title too long"))},
        StatusRow{"CreditBalanceOwnKey", 400, errorBody("x", "Your credit balance is too low"), std::nullopt, own,
            plain(R::billing, false, ownKeyBilling)},
        StatusRow{"CreditBalanceManaged", 400, errorBody("x", "Your credit balance is too low"), std::nullopt, managed,
            plain(R::billing, false, QStringLiteral("Couldn't reach Wendril"))},
        StatusRow{"BadRequestNotJson", 400, QStringLiteral("<html>"), std::nullopt, own,
            plain(R::invalidRequest, false, QStringLiteral("Bad request. Try rephrasing your message."))},
        StatusRow{"BadRequestWithoutMessage", 400, QStringLiteral(R"({"error":{"type":"x"}})"), std::nullopt, own,
            plain(R::invalidRequest, false, QStringLiteral("Bad request. Try rephrasing your message."))},
        StatusRow{"UnauthorizedOwnKey", 401, QString(), QStringLiteral("30"), own,
            plain(R::auth, false, QStringLiteral("Invalid API key. Check your key in Settings."))},
        StatusRow{"ForbiddenManaged", 403, QString(), std::nullopt, managed,
            plain(R::auth, false, QStringLiteral("Couldn't reach Wendril"))},
        StatusRow{"ForbiddenOwnKey", 403, QString(), std::nullopt, own,
            plain(R::auth, false, QStringLiteral("Invalid API key. Check your key in Settings."))},
        StatusRow{"PaymentRequiredOwnKey", 402, QString(), std::nullopt, own, plain(R::billing, false, ownKeyBilling)},
        StatusRow{"PaymentRequiredManaged", 402, QString(), std::nullopt, managed,
            plain(R::billing, false, QStringLiteral("Couldn't reach Wendril"))},
        StatusRow{"RateLimitWithSeconds", 429, QString(), QStringLiteral(" 12\t"), own,
            plain(R::rateLimit, true, QStringLiteral("Rate limit reached. Wait a moment and try again."), 12.0)},
        StatusRow{"RateLimitNegativeHint", 429, QString(), QStringLiteral("-5"), own,
            plain(R::rateLimit, true, QStringLiteral("Rate limit reached. Wait a moment and try again."), 0.0)},
        StatusRow{"RateLimitDateInThePast", 429, QString(), QStringLiteral("Sun, 09 Mar 2025 12:00:00 GMT"), own,
            plain(R::rateLimit, true, QStringLiteral("Rate limit reached. Wait a moment and try again."), 0.0)},
        StatusRow{"RateLimitDateAhead", 429, QString(), QStringLiteral("Mon, 10 Mar 2025 12:01:30 GMT"), managed,
            plain(R::rateLimit, true, QStringLiteral("Rate limit reached. Wait a moment and try again."), 90.0)},
        StatusRow{"RateLimitUnparseableHint", 429, QString(), QStringLiteral("soon"), own,
            plain(R::rateLimit, true, QStringLiteral("Rate limit reached. Wait a moment and try again."))},
        StatusRow{"RateLimitImpossibleDate", 429, QString(), QStringLiteral("Mon, 32 Mar 2025 12:01:30 GMT"), own,
            plain(R::rateLimit, true, QStringLiteral("Rate limit reached. Wait a moment and try again."))},
        StatusRow{"OverloadedWhateverTheBody", 529, errorBody("api_error", "x"), std::nullopt, own,
            plain(R::overloaded, true, QStringLiteral("Anthropic is overloaded right now. Try again in a moment."))},
        StatusRow{"ServiceUnavailableOverloaded", 503, errorBody("overloaded_error", "Overloaded"),
            QStringLiteral("3"), own,
            plain(R::overloaded, true, QStringLiteral("Anthropic is overloaded right now. Try again in a moment."),
                3.0)},
        StatusRow{"ServiceUnavailableOther", 503, errorBody("api_error", "x"), std::nullopt, managed,
            plain(R::serverError, true, QStringLiteral("Anthropic is experiencing issues. Try again in a moment."))},
        StatusRow{"InternalError", 500, QString(), std::nullopt, own,
            plain(R::serverError, true, QStringLiteral("Anthropic is experiencing issues. Try again in a moment."))},
        StatusRow{"LastServerStatus", 599, QString(), std::nullopt, own,
            plain(R::serverError, true, QStringLiteral("Anthropic is experiencing issues. Try again in a moment."))},
        StatusRow{"PastTheServerStatuses", 600, QString(), std::nullopt, own,
            plain(R::unknown, false, QStringLiteral("API error (600). Try again or check your key in Settings."))},
        StatusRow{"TeapotOwnKey", 418, QString(), std::nullopt, own,
            plain(R::unknown, false, QStringLiteral("API error (418). Try again or check your key in Settings."))},
        StatusRow{"TeapotManaged", 418, QString(), std::nullopt, managed,
            plain(R::unknown, false, QStringLiteral("Couldn't reach Wendril (error 418)"))},
        StatusRow{"TeapotWithMessage", 418, errorBody("x", "I am a teapot"), std::nullopt, managed,
            plain(R::unknown, false, QStringLiteral("I am a teapot"))},
        StatusRow{"Redirect", 302, QString(), std::nullopt, own,
            plain(R::unknown, false, QStringLiteral("API error (302). Try again or check your key in Settings."))}),
    test::RowName());

// A stream error comes without status, hint or key mode, so the sentence cannot depend on the mode
// and no row expects a wait.
struct StreamRow {
    std::string name;
    QString type;
    QString message;
    ClassifiedError expected;
};

class ClassifyStreamError : public testing::TestWithParam<StreamRow> {};

TEST_P(ClassifyStreamError, GivesReasonRuleAndSentence)
{
    EXPECT_EQ(ErrorClassifier::classifyStreamError(GetParam().type, GetParam().message), GetParam().expected);
}

// Types are matched exactly, case included, so "Overloaded_Error" is unknown. A known type has a
// fixed sentence and its message is not shown: "busy" does not appear in the expected text. An
// unknown type shows its message, or "Stream error" when that is empty.
INSTANTIATE_TEST_SUITE_P(ErrorClassifier, ClassifyStreamError,
    testing::Values(
        StreamRow{"Overloaded", QStringLiteral("overloaded_error"), QStringLiteral("busy"),
            plain(R::overloaded, true, QStringLiteral("Anthropic is overloaded right now. Try again in a moment."))},
        StreamRow{"RateLimit", QStringLiteral("rate_limit_error"), QString(),
            plain(R::rateLimit, true, QStringLiteral("Rate limit reached. Wait a moment and try again."))},
        StreamRow{"ApiError", QStringLiteral("api_error"), QString(),
            plain(R::serverError, true, QStringLiteral("Anthropic is experiencing issues. Try again in a moment."))},
        StreamRow{"InternalServerError", QStringLiteral("internal_server_error"), QString(),
            plain(R::serverError, true, QStringLiteral("Anthropic is experiencing issues. Try again in a moment."))},
        StreamRow{"CaseMatters", QStringLiteral("Overloaded_Error"), QString(),
            plain(R::unknown, false, QStringLiteral("Stream error"))},
        StreamRow{"OtherWithMessage", QStringLiteral("invalid_request_error"), QStringLiteral("bad tool"),
            plain(R::unknown, false, QStringLiteral("bad tool"))}),
    test::RowName());

struct UrlRow {
    std::string name;
    qint64 code;
    PemmoKeyMode mode;
    ClassifiedError expected;
};

class ClassifyURLError : public testing::TestWithParam<UrlRow> {};

TEST_P(ClassifyURLError, GivesReasonRuleAndSentence)
{
    EXPECT_EQ(ErrorClassifier::classifyURLError(GetParam().code, GetParam().mode), GetParam().expected);
}

// Reason and retry flag are separate decisions: -1200 is a network error with the same sentence as
// its neighbours, yet it is not retryable. A timeout is retried, a cancellation is not.
INSTANTIATE_TEST_SUITE_P(ErrorClassifier, ClassifyURLError,
    testing::Values(UrlRow{"NotConnectedOwnKey", -1009, own, plain(R::network, true, ownKeyUnreachable)},
        UrlRow{"NotConnectedManaged", -1009, managed, plain(R::network, true, managedUnreachable)},
        UrlRow{"DnsLookupFailed", -1006, own, plain(R::network, true, ownKeyUnreachable)},
        UrlRow{"ConnectionLost", -1005, own, plain(R::network, true, ownKeyUnreachable)},
        UrlRow{"CannotConnect", -1004, managed, plain(R::network, true, managedUnreachable)},
        UrlRow{"CannotFindHost", -1003, own, plain(R::network, true, ownKeyUnreachable)},
        UrlRow{"TimedOut", -1001, managed, plain(R::timeout, true, QStringLiteral("Response interrupted."))},
        UrlRow{"Cancelled", -999, own, plain(R::cancelled, false, QStringLiteral("Cancelled"))},
        UrlRow{"SecureConnectionFailed", -1200, own, plain(R::network, false, ownKeyUnreachable)}),
    test::RowName());

// urlErrorCode() supplies the input of classifyURLError, so the two work as a chain: Offline
// becomes -1009, which the table above classifies as a retryable network error.
TEST(ErrorClassifier, TransportFailuresMapOntoUrlCodes)
{
    using K = TransportError::Kind;
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the comma inside the braces.
    EXPECT_EQ((TransportError{K::Offline, {}}.urlErrorCode()), -1009);
    EXPECT_EQ((TransportError{K::TimedOut, {}}.urlErrorCode()), -1001);
    EXPECT_EQ((TransportError{K::Cancelled, {}}.urlErrorCode()), -999);
    EXPECT_EQ((TransportError{K::ConnectionLost, {}}.urlErrorCode()), -1005);
    // For Server the code itself is left open; what is fixed is that its classification is not
    // retryable.
    EXPECT_FALSE(ErrorClassifier::classifyURLError((TransportError{K::Server, {}}.urlErrorCode()), own).retryable);
}

TEST(ErrorClassifier, FailoverReasonsRoundTripTheirCaseNames)
{
    // Runs over allCases, so a reason added to that list is covered without a change here. A name
    // that cannot be read back gives nullopt and fails the comparison.
    for (FailoverReason reason : FailoverReasons::allCases)
        EXPECT_EQ(FailoverReasons::fromRawValue(FailoverReasons::rawValue(reason)), reason);
    EXPECT_EQ(FailoverReasons::rawValue(FailoverReason::contextOverflow), QStringLiteral("contextOverflow"));
    // Raw names are case sensitive, and an unknown one gives nullopt, not a default reason.
    EXPECT_EQ(FailoverReasons::fromRawValue(QStringLiteral("RateLimit")), std::nullopt);
}

TEST(ErrorClassifier, BackoffStaysWithinItsBounds)
{
    // These replace the random pick: each receives the ends of the allowed range and returns one
    // of them, which makes the results below exact.
    const auto lowest = [](double low, double) { return low; };
    const auto highest = [](double, double high) { return high; };
    // The expected values fit a base of 2^(attempt + 1) seconds with a range that starts at half
    // of it: attempt 0 has base 2 and a shortest wait of 1.0, attempt 2 has base 8 and 4.0.
    EXPECT_DOUBLE_EQ(ErrorClassifier::backoffDelay(0, std::nullopt, lowest), 1.0);
    // A hint raises the lower end: without one this attempt waits at most 3.0, with one even the
    // lowest pick is 5.0.
    EXPECT_DOUBLE_EQ(ErrorClassifier::backoffDelay(0, 5.0, lowest), 5.0);
    EXPECT_DOUBLE_EQ(ErrorClassifier::backoffDelay(0, std::nullopt, highest), 3.0);
    EXPECT_DOUBLE_EQ(ErrorClassifier::backoffDelay(2, std::nullopt, lowest), 4.0);
    // 2^11 is far above the limit, so the longest wait without a hint stays at 30.
    EXPECT_DOUBLE_EQ(ErrorClassifier::backoffDelay(10, std::nullopt, highest), 30.0);
    // With a hint the wait may pass 30, but here it stops at 60.
    EXPECT_DOUBLE_EQ(ErrorClassifier::backoffDelay(0, 59.5, highest), 60.0);
    // Without a picker the wait is random, so only its bounds can be checked. The lower bound
    // grows up to attempt 3, where it is 8, and from attempt 4 on stays at 15, because 2^5 = 32 is
    // already cut to 30.
    for (int attempt = 0; attempt < 12; ++attempt) {
        const double wait = ErrorClassifier::backoffDelay(attempt, std::nullopt);
        EXPECT_LE(wait, 30.0);
        EXPECT_GE(wait, 0.5 * std::min(std::pow(2.0, attempt + 1), 30.0));
    }
}

}  // namespace
}  // namespace wendril
