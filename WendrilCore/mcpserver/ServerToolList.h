#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace wendril {

// The tools that wendril-mcp offers an outside agent, as the answer to
// "tools/list". They are data only: what a call may carry is decided by
// LocalMCPTools::knownArguments(), not by these schemas.
namespace WendrilMCP {

// One definition: exactly "name", "description" and "inputSchema", the
// schema being {"type": "object", "properties": properties}. `properties`
// maps each argument name to {"type": ..., "description": ...}; it is an
// empty object for a tool without arguments.
QJsonObject makeTool(const QString& name, const QString& description, const QJsonObject& properties);

// The 31 definitions in their fixed order (WendrilMCP::tools()), built anew
// on every call.
QJsonArray toolDefinitions();

}  // namespace WendrilMCP

}  // namespace wendril
