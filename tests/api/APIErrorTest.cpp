/*
 * Checks how an APIError words itself, how a message is picked out of an error body, and how two
 * special failures are told from the rest. The first two tests walk tables of input and expected
 * result, so a new case is one more row. The third hands errors over as exception pointers, the
 * form in which isNotFound and isNoBackend take them. Nothing here touches the network.
 */
#include "api/APIError.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace wendril;

TEST(APIError, DescribesEveryCaseInItsOwnSentence)
{
    // A rejected request quotes the whole body, not just its message field. The bytes ff fe are
    // not valid UTF-8, so that row gets a fixed word in place of the body. A status is printed as
    // given, even 0.
    const std::pair<APIError, const char*> cases[] = {
        {APIError::unprocessable(QByteArray("{\"message\":\"title is blank\"}")),
            "The server rejected the request: {\"message\":\"title is blank\"}"},
        {APIError::unprocessable(QByteArray("\xff\xfe")), "The server rejected the request: Unprocessable"},
        {APIError::serverError(503), "The server returned an error (503)."},
        {APIError::serverError(0), "The server returned an error (0)."},
        {APIError::networkError({TransportError::Kind::Offline, QStringLiteral("Connection refused")}),
            "Network error: Connection refused"},
        {APIError::decodingError(DecodingError(QStringLiteral("id"), QStringLiteral("missing"))),
            "Received data from the server in an unexpected format."},
        {APIError::unauthorized(), "Your session has expired. Please log in again."},
        {APIError::notFound(), "The server couldn't find a requested resource (404)."},
        {APIError::noToken(), "Not logged in."},
        {APIError::noBackend(), "This needs the Wendril backend, which this development run doesn't have."},
    };
    for (const auto& [error, sentence] : cases)
        EXPECT_EQ(error.errorDescription(), QString::fromUtf8(sentence));
}

TEST(APIError, FindsTheMessageOfAnErrorBody)
{
    // A top-level message wins over error, and an empty one gives way to it. In errors only the
    // first entry's text is expected. No usable text means nullopt, never an empty string.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {R"({"message":"share_limit"})", QStringLiteral("share_limit")},
        {R"({"message":"","error":"share_limit"})", QStringLiteral("share_limit")},
        {R"({"message":"slow down","error":"share_limit"})", QStringLiteral("slow down")},
        {R"({"errors":[{"message":"first","detail":"d"},{"message":"second"}]})", QStringLiteral("first")},
        {R"({"errors":[{"detail":"the detail"}]})", QStringLiteral("the detail")},
        // An empty string message is not replaced by the detail.
        {R"({"errors":[{"message":"","detail":"the detail"}]})", std::nullopt},
        {R"({"errors":["text"],"error":"fallback"})", QStringLiteral("fallback")},
        {R"({"error":""})", std::nullopt},
        {R"([{"message":"in an array"}])", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [body, expected] : cases)
        EXPECT_EQ(APIError::message(QString::fromUtf8(body)), expected) << body;
}

// Callers tell a missing record and a run without a backend from every
// other failure, an error of another type included.
TEST(APIError, TellsAMissingRecordAndARunWithoutABackendApart)
{
    const auto thrown = [](auto error) { return std::make_exception_ptr(error); };
    EXPECT_TRUE(APIError::isNotFound(thrown(APIError::notFound())));
    // The kind of error decides, not the number it carries: a server error with status 404 is
    // still not notFound.
    EXPECT_FALSE(APIError::isNotFound(thrown(APIError::serverError(404))));
    EXPECT_FALSE(APIError::isNotFound(thrown(APIError::noBackend())));
    // A similar text in a foreign exception must not match either.
    EXPECT_FALSE(APIError::isNotFound(thrown(std::runtime_error("not found"))));
    EXPECT_TRUE(APIError::isNoBackend(thrown(APIError::noBackend())));
    EXPECT_FALSE(APIError::isNoBackend(thrown(APIError::notFound())));
    EXPECT_FALSE(APIError::isNoBackend(thrown(APIError::noToken())));
    EXPECT_FALSE(APIError::isNoBackend(thrown(std::runtime_error("no backend"))));
}
