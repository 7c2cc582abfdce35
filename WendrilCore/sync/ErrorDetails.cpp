/*
 * Turns a thrown error of whatever type into one flat record. The pointer is rethrown and the
 * catch clauses sort it by type; the first match wins, so std::exception has to follow the types
 * derived from it and the catch-all comes last. Transport failures go through one helper whether
 * they arrive bare or wrapped in an APIError, so both forms get the same domain, code, reason and
 * cancellation flag.
 */
#include "sync/ErrorDetails.h"

#include "api/APIError.h"
#include "api/AwaitCall.h"
#include "api/BackendRPCClient.h"
#include "api/ShareLimitError.h"
#include "api/TransportError.h"
#include "coding/DecodingError.h"
#include "sql/DatabaseError.h"
#include "sync/SyncFailure.h"

#include <QJsonParseError>

namespace wendril {

namespace {

// The reason a model-request classifier gives a URL-loading failure.
QString transportReason(TransportError::Kind kind)
{
    // Kinds other than these two, including one added later, count as "network".
    switch (kind) {
    case TransportError::Kind::TimedOut: return QStringLiteral("timeout");
    case TransportError::Kind::Cancelled: return QStringLiteral("cancelled");
    default: return QStringLiteral("network");
    }
}

ErrorDetails transport(const TransportError& error)
{
    return {QStringLiteral("TransportError"), urlErrorDomain, error.urlErrorCode(), error.description,
        transportReason(error.kind), error.kind == TransportError::Kind::Cancelled};
}

QString apiReason(const APIError& error)
{
    // NetworkError gets here only when it carries no transport error, since the caller handles the
    // other case first; it then falls through to "unknown".
    switch (error.kind()) {
    case APIError::Kind::ServerError: return QStringLiteral("serverError");
    case APIError::Kind::DecodingError: return QStringLiteral("decoding");
    case APIError::Kind::Unprocessable:
    case APIError::Kind::NotFound: return QStringLiteral("invalidRequest");
    case APIError::Kind::Unauthorized:
    case APIError::Kind::NoToken: return QStringLiteral("auth");
    case APIError::Kind::NoBackend: return QStringLiteral("noBackend");
    case APIError::Kind::NetworkError: break;
    }
    return QStringLiteral("unknown");
}

}  // namespace

ErrorDetails ErrorDetails::of(const std::exception_ptr& error)
{
    const QString unknown = QStringLiteral("unknown");
    // Rethrowing a null pointer is undefined, so null is answered first. Its reason is "unknown"
    // rather than empty.
    if (!error)
        return {QStringLiteral("none"), QString(), 0, QString(), unknown, false};
    try {
        std::rethrow_exception(error);
    } catch (const APIError& apiError) {
        // Only the type and message are replaced by the API error's own. A wrapped timeout
        // therefore reads type "APIError", domain "URLError" and reason "timeout", and a wrapped
        // cancellation still counts as one.
        if (apiError.kind() == APIError::Kind::NetworkError && apiError.transport()) {
            ErrorDetails details = transport(*apiError.transport());
            details.type = QStringLiteral("APIError");
            details.message = apiError.errorDescription();
            return details;
        }
        // A server error reports its status, such as 503. The other kinds report their enum
        // number, so reordering the enum would change the reported codes.
        const qint64 code = apiError.kind() == APIError::Kind::ServerError ? apiError.status() : qint64(apiError.kind());
        return {QStringLiteral("APIError"), QStringLiteral("APIError"), code, apiError.errorDescription(),
            apiReason(apiError), false};
    } catch (const TransportError& transportError) {
        return transport(transportError);
    } catch (const OperationCancelled&) {
        // Shares the URL-loading code for a cancelled request and sets the flag, so callers treat
        // both sorts of cancellation alike.
        return {QStringLiteral("OperationCancelled"), QStringLiteral("Cancellation"), UrlErrorCode::cancelled,
            QStringLiteral("The operation was cancelled."), QStringLiteral("cancelled"), true};
    } catch (const SyncError& syncError) {
        return {QStringLiteral("SyncError"), QStringLiteral("SyncError"), qint64(syncError.kind()),
            syncError.errorDescription(), unknown, false};
    } catch (const DecodingError& decodingError) {
        return {QStringLiteral("DecodingError"), QStringLiteral("Decoding"), 0, decodingError.description(),
            QStringLiteral("decoding"), false};
    } catch (const DatabaseError& databaseError) {
        return {QStringLiteral("DatabaseError"), QStringLiteral("SQLite"), databaseError.code(),
            databaseError.description(), unknown, false};
    } catch (const MCPError& mcpError) {
        // An RPC error brings its own message and code; the other kinds get a fixed sentence, with
        // the status as their code.
        const QString message = mcpError.kind == MCPError::Kind::RpcError
            ? mcpError.message
            : QStringLiteral("The backend's task tool failed.");
        return {QStringLiteral("MCPError"), QStringLiteral("MCPError"),
            mcpError.kind == MCPError::Kind::RpcError ? mcpError.code : qint64(mcpError.status), message, unknown, false};
    } catch (const ShareLimitError&) {
        // The domain is that of API errors and 429 is HTTP's "too many requests", while the type
        // keeps its own name.
        return {QStringLiteral("ShareLimitError"), QStringLiteral("APIError"), 429,
            QStringLiteral("The share limit was reached."), unknown, false};
    } catch (const QJsonParseError& parseError) {
        // Qt's parse error is a plain struct that does not derive from std::exception, so without
        // this clause its text would be lost to the catch-all.
        return {QStringLiteral("QJsonParseError"), QStringLiteral("JSON"), qint64(parseError.error),
            parseError.errorString(), QStringLiteral("decoding"), false};
    } catch (const std::exception& other) {
        return {QStringLiteral("std::exception"), QStringLiteral("Exception"), 0, QString::fromUtf8(other.what()), unknown,
            false};
    } catch (...) {
        return {QStringLiteral("unknown"), QStringLiteral("Unknown"), 0, QStringLiteral("An unknown error occurred."),
            unknown, false};
    }
}

}  // namespace wendril
