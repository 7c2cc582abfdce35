/*
 * Turns the server's tool table into the JSON array that answers "tools/list", wrapping each
 * entry's properties in an object schema.
 */
#include "mcpserver/ServerToolList.h"

#include "mcpserver/ServerTools.h"

namespace wendril::WendrilMCP {

QJsonObject makeTool(const QString& name, const QString& description, const QJsonObject& properties)
{
    const QJsonObject inputSchema{{QStringLiteral("type"), QStringLiteral("object")},
                                  {QStringLiteral("properties"), properties}};
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("description"), description},
                       {QStringLiteral("inputSchema"), inputSchema}};
}

QJsonArray toolDefinitions()
{
    QJsonArray definitions;
    // The entry's reader is not passed on, so a client cannot tell from the list which tools only
    // read.
    for (const ServerTool& tool : tools())
        definitions.append(makeTool(tool.name, tool.description, tool.properties));
    return definitions;
}

}  // namespace wendril::WendrilMCP
