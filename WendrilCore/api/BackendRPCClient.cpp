/*
 * Sends backend tool calls as JSON-RPC posts and turns each reply into a result object or a
 * failure. The named calls only shape their arguments; callTool does the work for all of them: it
 * fetches the token, posts the body and starts the idle timer. When the reply finishes, outcome()
 * sorts transport and status failures from a 2xx body, unwrap() digs the tool's object out of that
 * body, and deliverLater() queues the completion. One CallState per call is shared by the returned
 * APICall and the handlers here. isRefusal and toolRefusal are for the receiver of a result, to
 * tell a final no from a passing failure.
 */
#include "api/BackendRPCClient.h"

#include "api/ApiLogging.h"
#include "api/ApiPath.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <chrono>

namespace wendril {

namespace {

// The backend answers every call alike, so the id never counts up.
constexpr int rpcRequestId = 1;

// JSON-RPC codes for a request the backend will never accept as sent.
constexpr qint64 rpcParseError = -32700;
constexpr qint64 rpcInvalidRequest = -32600;
constexpr qint64 rpcInvalidParams = -32602;

// The 4xx answers that ask for the same call again later.
constexpr int requestTimeoutStatus = 408;
constexpr int tooManyRequestsStatus = 429;

// The key varies because the task tools take "id" while the repeat-rule tools take "rule_id".
QJsonObject idArgument(const QString& key, const QString& id)
{
    return QJsonObject{{key, id}};
}

// The JSON object that the first content item holds as text, if it does.
std::optional<QJsonObject> contentObject(const QJsonObject& reply)
{
    const QJsonValue result = reply.value(QLatin1String("result"));
    if (!result.isObject())
        return std::nullopt;
    const QJsonValue content = result.toObject().value(QLatin1String("content"));
    if (!content.isArray() || content.toArray().isEmpty())
        return std::nullopt;
    const QJsonArray items = content.toArray();
    // Only the first item is read, but one item that is not an object disqualifies the whole list:
    // [{"text":"{}"}, 5] yields nothing, and unwrap then returns the full reply.
    for (const QJsonValue& item : items) {
        if (!item.isObject())
            return std::nullopt;
    }
    const QJsonValue text = items.first().toObject().value(QLatin1String("text"));
    if (!text.isString())
        return std::nullopt;
    QJsonParseError error;
    // Plain prose, or a JSON array held as text, is no failure: it yields nothing here and the
    // caller falls back to the whole reply.
    const QJsonDocument inner = QJsonDocument::fromJson(text.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !inner.isObject())
        return std::nullopt;
    return inner.object();
}

// What one finished reply means; 2xx bodies are unwrapped.
MCPResult outcome(QNetworkReply& reply, TransportError::Abort abort, const QString& tool)
{
    const QString endpoint = MCPClient::endpointPath;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The transport is judged before the status, because a reply can have received its status line
    // and still have been cut off or aborted. An abort wins even over a status of 200, so a
    // partial body is never unwrapped.
    if (abort != TransportError::Abort::None || (!status.isValid() && reply.error() != QNetworkReply::NoError)
        || TransportError::isNetworkLayer(reply.error())) {
        // The error text may quote the URL; this endpoint's holds no secret.
        const TransportError failure = TransportError::fromReply(reply.error(), abort, reply.errorString());
        qCInfo(logApi).noquote() << "POST" << endpoint << tool << "failed:" << failure.description;
        return MCPFailure(failure);
    }
    if (!status.isValid())
        return MCPFailure(MCPError::serverError(0));
    const int code = status.toInt();
    qCDebug(logApi).noquote() << "POST" << endpoint << tool << "->" << code;
    // This has to come before the range check: as a ServerError, 401 would fall into the 4xx range
    // that isRefusal treats as final.
    if (code == 401)
        return MCPFailure(MCPError::unauthorized());
    if (code < 200 || code > 299)
        return MCPFailure(MCPError::serverError(code));
    return MCPClient::unwrap(reply.readAll());
}

}  // namespace

QJsonValue MCPArg::toJson() const
{
    // The variant's type picks the branch at compile time. The null state needs its own branch
    // because QJsonValue cannot be built from std::monostate.
    return std::visit(
        [](const auto& content) -> QJsonValue {
            using T = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return QJsonValue(QJsonValue::Null);
            else
                return QJsonValue(content);
        },
        value);
}

// A private session is a child of this client and goes away with it; a session passed in stays the
// caller's and must outlive the client's use of it.
MCPClient::MCPClient(QUrl baseURL, QNetworkAccessManager* session, TokenProvider tokenProvider, double timeout,
    QObject* parent)
    : QObject(parent), baseURL_(std::move(baseURL)), session_(session ? session : new QNetworkAccessManager(this)),
      tokenProvider_(std::move(tokenProvider)), timeout_(timeout)
{
}

// Deleting task "t1" gives
// {"id":1,"jsonrpc":"2.0","method":"tools/call","params":{"arguments":{"id":"t1"},"name":"delete_task"}};
// QJsonObject keeps its keys sorted.
QByteArray MCPClient::requestBody(const QString& name, const QJsonObject& arguments)
{
    const QJsonObject body{
        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
        {QStringLiteral("method"), QStringLiteral("tools/call")},
        {QStringLiteral("params"), QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("arguments"), arguments}}},
        {QStringLiteral("id"), rpcRequestId},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

MCPClient::Result MCPClient::unwrap(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // An empty body also ends here, since it is not JSON.
    if (parseError.error != QJsonParseError::NoError)
        return Failure(parseError);
    if (!document.isObject())
        return Failure(MCPError::invalidResponse());
    const QJsonObject reply = document.object();

    // An "error" that is not an object is not a JSON-RPC error.
    const QJsonValue error = reply.value(QLatin1String("error"));
    // The error is looked at before the result, so a reply that carries both counts as failed.
    if (error.isObject()) {
        const QJsonObject details = error.toObject();
        const QJsonValue code = details.value(QLatin1String("code"));
        const QJsonValue message = details.value(QLatin1String("message"));
        // A code that is missing, not a number or not whole becomes 0, which isRefusal treats as
        // transient; -32600 is kept and counts as a refusal.
        return Failure(MCPError::rpcError(code.isDouble() ? code.toInteger(0) : 0,
            message.isString() ? message.toString() : MCPError::unknownRpcMessage));
    }
    // An inner object with "success" false is still returned as a result, so the receiver has to
    // ask toolRefusal as well.
    if (std::optional<QJsonObject> inner = contentObject(reply))
        return *inner;
    return reply;
}

bool MCPClient::isRefusal(const Failure& failure)
{
    const auto* error = std::get_if<MCPError>(&failure);
    if (!error)
        return false;
    switch (error->kind) {
    case MCPError::Kind::ServerError:
        // 404 is a refusal; 408, 429, 503 and the 0 of a reply without a status are not.
        return error->status >= 400 && error->status <= 499 && error->status != requestTimeoutStatus
            && error->status != tooManyRequestsStatus;
    case MCPError::Kind::RpcError:
        return error->code == rpcParseError || error->code == rpcInvalidRequest || error->code == rpcInvalidParams;
    default:
        return false;
    }
}

std::optional<QString> MCPClient::toolRefusal(const QJsonObject& result)
{
    // Only a real JSON false counts: a missing "success" or the string "false" is no refusal.
    const QJsonValue success = result.value(QLatin1String("success"));
    if (!success.isBool() || success.toBool())
        return std::nullopt;
    // A key whose value is not a string is passed over:
    // {"success":false,"error":{},"message":"Locked"} gives "Locked".
    for (const char* key : {"error", "message"}) {
        const QJsonValue text = result.value(QLatin1String(key));
        if (text.isString())
            return text.toString();
    }
    // An empty text still means refused, so callers must test whether there is a value, not
    // whether the text is empty.
    return QString();
}

QUrl MCPClient::endpointURL() const
{
    return ApiPath::appending(baseURL_, endpointPath);
}

APICall MCPClient::callTool(const QString& name, const QJsonObject& arguments, Completion completion)
{
    auto state = std::make_shared<detail::CallState>();
    // No provider and a provider without a token end alike: noToken, with nothing sent.
    const std::optional<QString> token = tokenProvider_ ? tokenProvider_() : std::nullopt;
    if (!token) {
        deliverLater(state, std::move(completion), Failure(MCPError::noToken()));
        return APICall(state);
    }

    QNetworkRequest request(endpointURL());
    request.setTransferTimeout(0);  // the client runs its own timer
    request.setRawHeader("Content-Type", "application/json");
    // An empty token is still a token: the backend decides.
    QByteArray authorization = token->toUtf8();
    // Qt removes a header whose value is a null QByteArray, so an empty token needs an empty but
    // non-null value to be sent at all.
    if (authorization.isNull())
        authorization = QByteArray("");
    request.setRawHeader("Authorization", authorization);
    QNetworkReply* reply = session_->post(request, requestBody(name, arguments));
    state->reply = reply;

    // The time-out counts time without progress.
    detail::abortWhenIdle(state, reply, timeout_);

    // Delivered through the event loop: aborting a reply finishes it at once,
    // and the completion never runs inside cancel().
    connect(reply, &QNetworkReply::finished, this, [this, reply, state, name, completion = std::move(completion)] {
        // The reply is emitting this signal, so it can't be deleted directly; the deferred delete
        // also keeps it alive for outcome() below.
        reply->deleteLater();
        if (auto* timer = reply->findChild<QTimer*>())
            timer->stop();
        // outcome() runs now, while the reply and its body still exist; only the completion waits
        // for the event loop.
        deliverLater(state, completion, outcome(*reply, state->abort, name));
    });
    return APICall(state);
}

APICall MCPClient::createTask(const QJsonObject& fields, Completion completion)
{
    return callTool(QStringLiteral("create_task"), fields, std::move(completion));
}

APICall MCPClient::updateTask(const QJsonObject& fields, Completion completion)
{
    return callTool(QStringLiteral("update_task"), fields, std::move(completion));
}

APICall MCPClient::deleteTask(const QString& id, Completion completion)
{
    return callTool(QStringLiteral("delete_task"), idArgument(QStringLiteral("id"), id), std::move(completion));
}

APICall MCPClient::completeTask(const QString& id, Completion completion)
{
    return callTool(QStringLiteral("complete_task"), idArgument(QStringLiteral("id"), id), std::move(completion));
}

APICall MCPClient::undoTask(const QString& id, Completion completion)
{
    return callTool(QStringLiteral("undo_task"), idArgument(QStringLiteral("id"), id), std::move(completion));
}

APICall MCPClient::redoTask(const QString& id, Completion completion)
{
    return callTool(QStringLiteral("redo_task"), idArgument(QStringLiteral("id"), id), std::move(completion));
}

// One request carries all the ids and the same updates for each; an empty id list is still sent.
APICall MCPClient::batchUpdateTasks(const QStringList& taskIds, const QJsonObject& updates, Completion completion)
{
    const QJsonObject arguments{
        {QStringLiteral("task_ids"), QJsonArray::fromStringList(taskIds)},
        {QStringLiteral("updates"), updates},
    };
    return callTool(QStringLiteral("batch_update_tasks"), arguments, std::move(completion));
}

APICall MCPClient::setTaskRecurrence(const QJsonObject& params, Completion completion)
{
    return callTool(QStringLiteral("set_task_recurrence"), params, std::move(completion));
}

APICall MCPClient::updateRecurrence(const QMap<QString, MCPArg>& params, Completion completion)
{
    QJsonObject arguments;
    // A null argument is sent as JSON null, while a key absent from the map is not sent at all, so
    // a field to be cleared must be in the map.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        arguments.insert(it.key(), it.value().toJson());
    return callTool(QStringLiteral("update_recurrence"), arguments, std::move(completion));
}

APICall MCPClient::removeRecurrence(const QString& ruleId, Completion completion)
{
    return callTool(QStringLiteral("remove_recurrence"), idArgument(QStringLiteral("rule_id"), ruleId),
        std::move(completion));
}

APICall MCPClient::pauseRecurrence(const QString& ruleId, bool paused, Completion completion)
{
    const QJsonObject arguments{{QStringLiteral("rule_id"), ruleId}, {QStringLiteral("paused"), paused}};
    return callTool(QStringLiteral("pause_recurrence"), arguments, std::move(completion));
}

APICall MCPClient::listRecurrenceRules(Completion completion)
{
    return callTool(QStringLiteral("list_recurrence_rules"), QJsonObject(), std::move(completion));
}

void MCPClient::deliverLater(std::shared_ptr<detail::CallState> state, Completion completion, Result result)
{
    // The client is the context object, so calls still queued when it is destroyed are dropped and
    // their completions don't run.
    QMetaObject::invokeMethod(
        this,
        [state, completion = std::move(completion), result = std::move(result)] {
            if (state->finished)
                return;
            // Set before the completion runs, so that code called from it already sees the call as
            // ended.
            state->finished = true;
            completion(result);
        },
        Qt::QueuedConnection);
}

}  // namespace wendril
