#pragma once

#include "writetools/ToolDescriptor.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace wendril {

// Whether a tool only reads (so several may run at once) or changes something.
enum class ToolAccess { Read, Write };

// How much say the user has before the assistant runs a tool.
enum class ToolPermission {
    Open,                   // runs without confirmation
    ConfirmAlways,          // always waits for the user's confirmation
    ConfirmInConversation,  // waits, except inside the running ritual's own session
};

// What wendril-mcp's "tools/list" shows of a tool it serves.
struct ServerListing {
    QString description;
    QJsonObject properties;  // argument name to {"type", "description"}; empty without arguments
};

// One tool of the system: every program that offers, checks or runs a tool
// reads it here.
struct RegisteredTool {
    QString name;
    ToolAccess access = ToolAccess::Write;
    ToolPermission permission = ToolPermission::Open;
    // Every argument name a call through the dispatcher or the server may
    // carry; checked for served tools only.
    QStringList arguments;
    std::optional<ServerListing> server;  // absent: wendril-mcp does not serve it
    ToolDescriptor::Handler handler;      // the dispatcher's answer; empty: the executor answers it itself
    QJsonObject definition;               // what the assistant's model is offered; empty: not offered
};

// The one table of tools. The assistant's definitions (its schemas and the
// texts the model reads) are data in a resource file, joined to the rows by
// name; the server's list, the dispatcher's routing and argument check, the
// confirmation gate and the tools that may run together all derive from it.
namespace ToolRegistry {

// Every tool, built once on first use (safe from any thread): the server's
// tools in the order "tools/list" shows them, then those only the assistant
// is offered.
const std::vector<RegisteredTool>& tools();

// The tool named exactly `name`, or null.
const RegisteredTool* find(const QString& name);

// The assistant's definitions, each {"name", "description", "strict",
// "input_schema"}, in the order of the resource file; what the model is sent.
// Empty, with a warning, only if the resource does not parse.
const QJsonArray& assistantDefinitions();

}  // namespace ToolRegistry

}  // namespace wendril
