#pragma once

#include "api/TransportError.h"
#include "api/WendrilAPI.h"

#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <variant>

namespace wendril {

// A typed JSON value for repeat-rule updates; null clears the field on
// the backend.
struct MCPArg {
    std::variant<std::monostate, QString, qint64, bool> value;

    static MCPArg string(const QString& text) { return {text}; }
    static MCPArg integer(qint64 number) { return {number}; }
    static MCPArg boolean(bool flag) { return {flag}; }
    static MCPArg null() { return {}; }

    QJsonValue toJson() const;

    friend bool operator==(const MCPArg&, const MCPArg&) = default;
};

// The client's own errors. They carry no user-facing text: the callers
// describe them. `status` 0 for ServerError: the reply was not HTTP.
struct MCPError {
    enum class Kind { ServerError, RpcError, NoToken, Unauthorized, InvalidResponse };

    static inline const QString unknownRpcMessage = QStringLiteral("Unknown error");

    Kind kind = Kind::InvalidResponse;
    int status = 0;        // ServerError
    qint64 code = 0;       // RpcError
    QString message;       // RpcError

    static MCPError serverError(int status) { return {Kind::ServerError, status, 0, {}}; }
    static MCPError rpcError(qint64 code, const QString& message) { return {Kind::RpcError, 0, code, message}; }
    static MCPError noToken() { return {Kind::NoToken, 0, 0, {}}; }
    static MCPError unauthorized() { return {Kind::Unauthorized, 0, 0, {}}; }
    static MCPError invalidResponse() { return {Kind::InvalidResponse, 0, 0, {}}; }

    friend bool operator==(const MCPError&, const MCPError&) = default;
};

// Why a call failed: the client's own error, the transport failure passed
// on as it came (offline, timed out, cancelled, broken reply), or the JSON
// parser's error for a body that is not JSON.
using MCPFailure = std::variant<MCPError, TransportError, QJsonParseError>;
// The tool's result object, or why there is none.
using MCPResult = std::variant<QJsonObject, MCPFailure>;
using MCPCompletion = std::function<void(MCPResult)>;

// The task writes of the push. Each answers the tool's result object.
class TaskRemoteWriting {
public:
    virtual ~TaskRemoteWriting() = default;
    virtual APICall createTask(const QJsonObject& fields, MCPCompletion completion) = 0;
    virtual APICall updateTask(const QJsonObject& fields, MCPCompletion completion) = 0;
    virtual APICall deleteTask(const QString& id, MCPCompletion completion) = 0;
};

// The repeat-rule writes of the push's queue; pushed only when the task
// writer also implements this.
class RecurrenceRemoteWriting {
public:
    virtual ~RecurrenceRemoteWriting() = default;
    virtual APICall setTaskRecurrence(const QJsonObject& params, MCPCompletion completion) = 0;
    virtual APICall updateRecurrence(const QMap<QString, MCPArg>& params, MCPCompletion completion) = 0;
    virtual APICall removeRecurrence(const QString& ruleId, MCPCompletion completion) = 0;
    virtual APICall pauseRecurrence(const QString& ruleId, bool paused, MCPCompletion completion) = 0;
};

// The backend's JSON-RPC tool calls: the only way tasks and repeat rules
// reach the backend (every other record kind goes over the REST endpoints).
//
// Each call is one "tools/call" request posted to "/api/v1/mcp" with the
// stored sign-in token. This client has a session of its own: it never
// retries a 401 and never tells the sign-in manager; the push treats that as
// a transient failure and tries again on a later cycle.
//
// Completion shape as for WendrilAPI: every call takes a completion function
// and returns an APICall at once; the completion runs exactly once from the
// client's event loop (never inside the call), with the tool's result object
// or the failure.
class MCPClient : public QObject, public TaskRemoteWriting, public RecurrenceRemoteWriting {
    Q_OBJECT

public:
    using MCPArg = wendril::MCPArg;
    using MCPError = wendril::MCPError;
    using Failure = MCPFailure;
    using Result = MCPResult;
    using Completion = MCPCompletion;
    using TokenProvider = WendrilAPI::TokenProvider;

    static inline const QString endpointPath = QStringLiteral("/api/v1/mcp");
    static constexpr double defaultTimeout = 60;

    // `baseURL` is the backend's address (the REST client's). `session` (not
    // owned, may be null for a private one) sends the requests.
    // `tokenProvider` is asked once per call; its value is sent unchanged as
    // the "Authorization" header. `timeout`: seconds without progress before
    // a call fails.
    MCPClient(QUrl baseURL, QNetworkAccessManager* session, TokenProvider tokenProvider, double timeout = defaultTimeout,
        QObject* parent = nullptr);

    const QUrl& baseURL() const { return baseURL_; }

    // Calls the named backend tool with these arguments, unchanged.
    APICall callTool(const QString& name, const QJsonObject& arguments, Completion completion);

    APICall createTask(const QJsonObject& fields, Completion completion) override;
    APICall updateTask(const QJsonObject& fields, Completion completion) override;
    APICall deleteTask(const QString& id, Completion completion) override;
    APICall completeTask(const QString& id, Completion completion);
    APICall undoTask(const QString& id, Completion completion);
    APICall redoTask(const QString& id, Completion completion);
    APICall batchUpdateTasks(const QStringList& taskIds, const QJsonObject& updates, Completion completion);
    APICall setTaskRecurrence(const QJsonObject& params, Completion completion) override;
    APICall updateRecurrence(const QMap<QString, MCPArg>& params, Completion completion) override;
    APICall removeRecurrence(const QString& ruleId, Completion completion) override;
    APICall pauseRecurrence(const QString& ruleId, bool paused, Completion completion) override;
    APICall listRecurrenceRules(Completion completion);

    // The request body of one tool call (the JSON-RPC id is always 1).
    static QByteArray requestBody(const QString& name, const QJsonObject& arguments);

    // The tool's result from a 2xx reply's body: the JSON object held as text
    // in the first content item, else the whole reply object.
    static Result unwrap(const QByteArray& body);

    // True for a failure that sending the same call again cannot fix: a 4xx
    // status, or a JSON-RPC parse error, invalid request or invalid params.
    // Everything else (5xx, transport, malformed body, no token, 401, other
    // JSON-RPC codes) is transient, and so are 408 and 429: the server asks
    // for the same call again later, so counting them against a task would
    // quarantine it, and drop a repeat edit, for a busy moment.
    static bool isRefusal(const Failure& failure);

    // A tool that refused inside a successful answer ("success" false): its
    // text ("error", else "message", else empty). None for any other result.
    static std::optional<QString> toolRefusal(const QJsonObject& result);

private:
    QUrl endpointURL() const;
    void deliverLater(std::shared_ptr<detail::CallState> state, Completion completion, Result result);

    QUrl baseURL_;
    QNetworkAccessManager* session_;
    TokenProvider tokenProvider_;
    double timeout_;
};

}  // namespace wendril
