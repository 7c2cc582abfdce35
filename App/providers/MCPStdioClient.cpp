#include "providers/MCPStdioClient.h"

#include "providers/MCPRpcSession.h"
#include "providers/MCPStdioError.h"

#include "api/MCPDeadline.h"
#include "models/MCPPermissions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace wendril {

struct MCPStdioClient::Link {
    std::shared_ptr<ProcessTransport> transport;
    std::shared_ptr<MCPRpcSession> session;
};

namespace {

using Link = MCPStdioClient::Link;

std::function<QCoro::Task<>()> stopping(std::shared_ptr<Link> link)
{
    return [link] { return link->transport->disconnect(); };
}

QCoro::Task<bool> startAndInitialize(std::shared_ptr<Link> link, Cancellation cancellation)
{
    link->transport->connect(link->session->receiver());
    QCoro::Task<> initialize = link->session->initialize(cancellation);
    co_await initialize;
    co_return true;
}

std::function<QCoro::Task<QJsonValue>(Cancellation)> requesting(
    std::shared_ptr<Link> link, QString method, QJsonObject params)
{
    return [link, method, params](Cancellation cancellation) {
        return link->session->request(method, params, std::move(cancellation));
    };
}

bool exceeded(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MCPDeadline::Exceeded&) {
        return true;
    } catch (...) {
        return false;
    }
}

bool answeredWithError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MCPStdioError& failure) {
        return failure.kind() == MCPStdioError::Kind::rpcError;
    } catch (...) {
        return false;
    }
}

}  // namespace

MCPStdioClient::MCPStdioClient(MCPConnector connector, std::function<void()> onUnexpectedExit, Deadlines deadlines)
    : connector_(std::move(connector)), onUnexpectedExit_(std::move(onUnexpectedExit)), deadlines_(std::move(deadlines))
{
}

MCPStdioClient::~MCPStdioClient() = default;

std::optional<qint64> MCPStdioClient::processId() const
{
    return link_ ? link_->transport->processId() : std::nullopt;
}

QString MCPStdioClient::describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MCPStdioError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

bool MCPStdioClient::isTimeout(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MCPStdioError& e) {
        return e.kind() == MCPStdioError::Kind::timeout;
    } catch (...) {
        return false;
    }
}

std::optional<QString> MCPStdioClient::stopReason() const
{
    return link_ ? link_->transport->stopReason() : std::nullopt;
}

std::shared_ptr<MCPStdioClient::Link> MCPStdioClient::requireLink() const
{
    if (!connected_ || !link_)
        throw MCPStdioError::notConnected();
    return link_;
}

QCoro::Task<> MCPStdioClient::connect()
{
    if (connected_)
        co_return;
    if (!connector_.command)
        throw MCPStdioError::missingCommand();
    auto link = std::make_shared<Link>();
    link->transport = std::make_shared<ProcessTransport>(connector_, onUnexpectedExit_, deadlines_.transport);
    link->session = std::make_shared<MCPRpcSession>(link->transport);

    std::exception_ptr failure;
    try {
        const std::function<QCoro::Task<bool>(Cancellation)> operation
            = [link](Cancellation cancellation) { return startAndInitialize(link, std::move(cancellation)); };
        QCoro::Task<bool> run = MCPDeadline::run<bool>(deadlines_.connect, stopping(link), operation);
        co_await run;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        QCoro::Task<> stop = link->transport->disconnect();
        co_await stop;
        if (exceeded(failure))
            throw MCPStdioError::timeout();
        std::rethrow_exception(failure);
    }
    link_ = link;
    connected_ = true;
}

QCoro::Task<std::vector<MCPDiscoveredTool>> MCPStdioClient::listTools()
{
    QCoro::Task<QJsonValue> request = requestWithin(deadlines_.listTools, QStringLiteral("tools/list"), {});
    const QJsonValue result = co_await request;
    std::vector<MCPDiscoveredTool> tools;
    for (const QJsonValue& value : result.toObject().value(QStringLiteral("tools")).toArray()) {
        const QJsonObject tool = value.toObject();
        const QJsonValue schema = tool.value(QStringLiteral("inputSchema"));
        tools.push_back(MCPDiscoveredTool{tool.value(QStringLiteral("name")).toString(),
            MCPPermissions::capDescription(tool.value(QStringLiteral("description")).toString()),
            schema.isObject() ? QString::fromUtf8(QJsonDocument(schema.toObject()).toJson(QJsonDocument::Compact))
                              : QStringLiteral("{}")});
    }
    tools_ = tools;
    co_return tools;
}

QCoro::Task<QString> MCPStdioClient::callTool(QString name, QByteArray inputJSON)
{
    requireLink();  // "not connected" comes before any complaint about the input
    QJsonObject params{{QStringLiteral("name"), name}};
    if (!inputJSON.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument input = QJsonDocument::fromJson(inputJSON, &error);
        if (error.error != QJsonParseError::NoError)
            throw MCPInputError(error.errorString());
        params.insert(QStringLiteral("arguments"), input.isObject() ? input.object() : QJsonObject());
    }
    QCoro::Task<QJsonValue> request = requestWithin(deadlines_.callTool, QStringLiteral("tools/call"), params);
    const QJsonValue result = co_await request;
    QStringList texts;
    for (const QJsonValue& item : result.toObject().value(QStringLiteral("content")).toArray()) {
        const QJsonObject content = item.toObject();
        if (content.value(QStringLiteral("type")).toString() == QLatin1String("text"))
            texts << content.value(QStringLiteral("text")).toString();
    }
    const QString text = texts.join(QLatin1Char('\n'));
    if (result.toObject().value(QStringLiteral("isError")).toBool())
        throw MCPStdioError::rpcError(text);
    co_return text;
}

QCoro::Task<> MCPStdioClient::probe()
{
    std::exception_ptr failure;
    try {
        QCoro::Task<QJsonValue> ping = requestWithin(deadlines_.probe, QStringLiteral("ping"), {});
        co_await ping;
    } catch (...) {
        failure = std::current_exception();
    }
    // An error answer is still an answer: a server that does not know
    // "ping" (older servers, ours among them) is alive all the same.
    if (failure && !answeredWithError(failure))
        std::rethrow_exception(failure);
}

QCoro::Task<QJsonValue> MCPStdioClient::requestWithin(double seconds, QString method, QJsonObject params)
{
    const std::shared_ptr<Link> link = requireLink();
    std::exception_ptr failure;
    QJsonValue result;
    try {
        QCoro::Task<QJsonValue> run
            = MCPDeadline::run<QJsonValue>(seconds, stopping(link), requesting(link, std::move(method), std::move(params)));
        result = co_await run;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (exceeded(failure)) {
            QCoro::Task<> stop = disconnect();
            co_await stop;
            throw MCPStdioError::timeout();
        }
        std::rethrow_exception(failure);
    }
    co_return result;
}

QCoro::Task<> MCPStdioClient::disconnect()
{
    const std::shared_ptr<Link> link = std::exchange(link_, nullptr);
    connected_ = false;
    tools_.clear();
    if (link) {
        QCoro::Task<> stop = link->transport->disconnect();
        co_await stop;
    }
}

}  // namespace wendril
