#pragma once

#include <QString>

#include <stdexcept>

namespace wendril {

// The failures of the connector layer, each with the sentence callers show
// or hand to the model.
class MCPStdioError : public std::runtime_error {
public:
    enum class Kind { rpcError, missingCommand, notConnected, processExited, invalidResponse, timeout, lineTooLong };

    static MCPStdioError rpcError(const QString& message) { return MCPStdioError(Kind::rpcError, message); }
    static MCPStdioError missingCommand() { return MCPStdioError(Kind::missingCommand); }
    static MCPStdioError notConnected() { return MCPStdioError(Kind::notConnected); }
    static MCPStdioError processExited() { return MCPStdioError(Kind::processExited); }
    static MCPStdioError invalidResponse() { return MCPStdioError(Kind::invalidResponse); }
    static MCPStdioError timeout() { return MCPStdioError(Kind::timeout); }
    // The server wrote more than a message may hold without a line feed.
    static MCPStdioError lineTooLong() { return MCPStdioError(Kind::lineTooLong); }

    Kind kind() const { return kind_; }
    const QString& message() const { return message_; }  // rpcError only
    QString description() const { return QString::fromUtf8(what()); }

private:
    explicit MCPStdioError(Kind kind, const QString& message = {})
        : std::runtime_error(describe(kind, message).toStdString()), kind_(kind), message_(message)
    {
    }

    static QString describe(Kind kind, const QString& message)
    {
        switch (kind) {
        case Kind::rpcError: return QStringLiteral("MCP error: ") + message;
        case Kind::missingCommand: return QStringLiteral("MCP connector has no command configured");
        case Kind::notConnected: return QStringLiteral("MCP server is not connected");
        case Kind::processExited: return QStringLiteral("MCP server process exited unexpectedly");
        case Kind::invalidResponse: return QStringLiteral("Invalid JSON-RPC response from MCP server");
        case Kind::timeout: return QStringLiteral("MCP server did not respond within timeout");
        case Kind::lineTooLong:
            return QStringLiteral("MCP server sent a message over 64 MB without a line break and was stopped "
                                  "\u2014 use Retry to reconnect");
        }
        return {};
    }

    Kind kind_;
    QString message_;
};

// A tool input that is not JSON.
class MCPInputError : public std::runtime_error {
public:
    explicit MCPInputError(const QString& reason) : std::runtime_error(reason.toStdString()) {}
};

}  // namespace wendril
