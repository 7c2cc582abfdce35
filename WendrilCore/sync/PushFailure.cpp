#include "sync/PushFailure.h"

#include "api/APIError.h"
#include "api/BackendRPCClient.h"
#include "coding/Graphemes.h"
#include "database/DatabaseManager.h"
#include "diagnostics/Logging.h"
#include "sql/Database.h"
#include "sql/SqlTraits.h"
#include "sync/ErrorDetails.h"
#include "sync/ErrorTracker.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

#include <utility>

namespace wendril {

namespace {

// A report's reason never grows past this.
constexpr qsizetype reportedReasonLimit = 100;

QString capped(const QString& text)
{
    return Graphemes::leading(text, reportedReasonLimit);
}

// A code a backend sets for machines: letters, digits and a few joiners,
// no spaces. Anything else may be prose, and prose may quote the user.
bool isMachineCode(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.\\-]+$"));
    return pattern.match(text).hasMatch();
}

// A JSON "code" member that is a machine code or a whole number.
std::optional<QString> codeMember(const QJsonObject& object)
{
    const QJsonValue code = object.value(QLatin1String("code"));
    if (code.isString() && isMachineCode(code.toString()))
        return code.toString();
    if (code.isDouble()) {
        const double number = code.toDouble();
        if (number == double(qint64(number)))
            return QString::number(qint64(number));
    }
    return std::nullopt;
}

// The machine-readable code of a reply body: its JSON "code", else the first
// quoted string value made only of lower-case letters, digits and
// underscores (such as "not_found"; a member's name does not count).
std::optional<QString> bodyCode(const QString& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (document.isObject()) {
        if (std::optional<QString> code = codeMember(document.object()))
            return code;
    }
    static const QRegularExpression token(QStringLiteral("\"([a-z0-9_]+)\"(?!\\s*:)"));
    const QRegularExpressionMatch match = token.match(body);
    if (match.hasMatch())
        return match.captured(1);
    return std::nullopt;
}

QString withCode(const QString& status, const std::optional<QString>& code)
{
    return capped(code ? status + QLatin1Char(' ') + *code : status);
}

}  // namespace

const QSet<qint64>& PushFailure::terminalJSONRPCCodes()
{
    static const QSet<qint64> codes{-32700, -32600, -32602};
    return codes;
}

bool PushFailure::isTerminal(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const MCPError& mcpError) {
        return MCPClient::isRefusal(MCPFailure(mcpError));
    } catch (const APIError& apiError) {
        return apiError.kind() == APIError::Kind::Unprocessable || apiError.kind() == APIError::Kind::NotFound;
    } catch (...) {
        return false;
    }
}

QString PushFailure::terminalReason(const std::exception_ptr& error)
{
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const MCPError& mcpError) {
            if (mcpError.kind == MCPError::Kind::RpcError)
                return mcpError.message;
        } catch (const APIError& apiError) {
            if (apiError.kind() == APIError::Kind::Unprocessable)
                return apiError.body();
        } catch (...) {
            // Neither a tool error nor a refusal: no text of the server's.
        }
    }
    return ErrorTracker::reason(error);
}

QString PushFailure::reportedReason(const std::exception_ptr& error)
{
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const MCPError& mcpError) {
            switch (mcpError.kind) {
            case MCPError::Kind::ServerError:
                if (mcpError.status > 0)
                    return QString::number(mcpError.status);
                break;
            case MCPError::Kind::RpcError:
                return QStringLiteral("rpc ") + QString::number(mcpError.code);
            case MCPError::Kind::Unauthorized:
                return QStringLiteral("401");
            default:
                break;
            }
        } catch (const APIError& apiError) {
            switch (apiError.kind()) {
            case APIError::Kind::Unprocessable:
                return withCode(QStringLiteral("422"), bodyCode(apiError.body()));
            case APIError::Kind::NotFound:
                return QStringLiteral("404");
            case APIError::Kind::ServerError:
                if (apiError.status() > 0)
                    return QString::number(apiError.status());
                break;
            default:
                break;
            }
        } catch (...) {
            // Not a backend reply: the general reason below.
        }
    }
    return capped(ErrorTracker::reason(error));
}

QString PushFailure::reportedRefusal(const QJsonObject& reply, const QString& fallback)
{
    return capped(codeMember(reply).value_or(fallback));
}

void PushFailure::reportTerminal(ErrorTracker& tracker, const QString& entity, const std::optional<QString>& action,
    const QString& reportedReason)
{
    ErrorTracker::Context context{{QStringLiteral("entity"), entity}, {QStringLiteral("reason"), reportedReason},
        {QStringLiteral("class"), QStringLiteral("terminal")}};
    if (action)
        context.insert(QStringLiteral("action"), *action);
    tracker.trackError(QStringLiteral("sync_push"), nullptr, context);
}

TerminalFailure TerminalFailure::refusal(const QJsonObject& reply, const QString& fallback)
{
    const QString text = MCPClient::toolRefusal(reply).value_or(QString());
    return {text.isEmpty() ? fallback : text, PushFailure::reportedRefusal(reply, fallback)};
}

}  // namespace wendril
