#include "writetools/ToolRegistry.h"

#include "assistant/ToolGate.h"
#include "assistant/ToolPartition.h"
#include "assistant/ToolSchemas.h"
#include "mcpserver/ServerToolList.h"
#include "mcpserver/ServerTools.h"
#include "writetools/LocalMCPTools.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>

namespace wendril {
namespace {

QByteArray golden(const char* name)
{
    QFile file(QStringLiteral(":/golden/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QStringList namesOf(const QJsonArray& definitions)
{
    QStringList names;
    for (const QJsonValue& definition : definitions)
        names.append(definition.toObject().value(QStringLiteral("name")).toString());
    return names;
}

// What the model is sent, byte for byte as the platform serialiser writes it:
// a changed word, key, type or order in the resource file fails here.
TEST(ToolRegistry, TheAssistantIsSentExactlyTheGoldenDefinitions)
{
    EXPECT_EQ(QJsonDocument(PemmoToolSchemas::all()).toJson(QJsonDocument::Indented),
        golden("assistant-tools.json"));
}

// What an outside agent is shown by "tools/list", byte for byte.
TEST(ToolRegistry, TheServerListsExactlyTheGoldenDefinitions)
{
    EXPECT_EQ(QJsonDocument(WendrilMCP::toolDefinitions()).toJson(QJsonDocument::Indented),
        golden("server-tools.json"));
}

// One row per tool: each served, offered to the assistant or both, and each
// definition of the resource file joined to exactly one row.
TEST(ToolRegistry, EveryToolHasExactlyOneRow)
{
    QStringList rowNames;
    QStringList offered;
    for (const RegisteredTool& tool : ToolRegistry::tools()) {
        SCOPED_TRACE(tool.name.toStdString());
        rowNames.append(tool.name);
        EXPECT_TRUE(tool.server || !tool.definition.isEmpty());
        if (!tool.definition.isEmpty()) {
            offered.append(tool.name);
            EXPECT_EQ(tool.definition.value(QStringLiteral("name")).toString(), tool.name);
        }
        EXPECT_EQ(ToolRegistry::find(tool.name), &tool);
    }
    EXPECT_EQ(rowNames.size(), 48);
    EXPECT_EQ(QStringList(rowNames).removeDuplicates(), 0);

    const QStringList defined = namesOf(ToolRegistry::assistantDefinitions());
    EXPECT_EQ(QSet<QString>(offered.cbegin(), offered.cend()), QSet<QString>(defined.cbegin(), defined.cend()));
    EXPECT_EQ(offered.size(), defined.size());
    EXPECT_EQ(ToolRegistry::find(QStringLiteral("List_tasks")), nullptr);
}

// The server's list is the registry's served rows in their order, with their
// listing; its own readers answer exactly the served read rows, and the
// dispatcher exactly the served write rows.
TEST(ToolRegistry, TheServersListIsTheServedRows)
{
    std::vector<const RegisteredTool*> served;
    for (const RegisteredTool& tool : ToolRegistry::tools()) {
        if (tool.server)
            served.push_back(&tool);
    }
    const std::vector<WendrilMCP::ServerTool>& listed = WendrilMCP::tools();
    ASSERT_EQ(listed.size(), served.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const RegisteredTool& row = *served[i];
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(listed[i].name, row.name);
        EXPECT_EQ(listed[i].description, row.server->description);
        EXPECT_EQ(listed[i].properties, row.server->properties);
        EXPECT_EQ(bool(listed[i].read), row.access == ToolAccess::Read);
        EXPECT_EQ(bool(row.handler), row.access == ToolAccess::Write);
        EXPECT_EQ(LocalMCPTools::knownArguments().value(row.name),
            QSet<QString>(row.arguments.cbegin(), row.arguments.cend()));
    }
}

// The gate and the tools that may run together read their columns: held
// tools keep their class, and only the assistant's read tools run together.
TEST(ToolRegistry, TheGateAndTheParallelToolsFollowTheRows)
{
    for (const RegisteredTool& tool : ToolRegistry::tools()) {
        SCOPED_TRACE(tool.name.toStdString());
        EXPECT_EQ(PemmoToolGate::permission(tool.name), tool.permission);
        EXPECT_EQ(ToolPartition::defaultSafeTools().contains(tool.name),
            tool.access == ToolAccess::Read && !tool.definition.isEmpty());
        if (!tool.server) {
            EXPECT_FALSE(tool.handler);
            EXPECT_TRUE(tool.arguments.isEmpty());
        }
    }
}

}  // namespace
}  // namespace wendril
