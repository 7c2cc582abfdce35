#pragma once

#include "providers/MCPStdioClient.h"

#include "support/SyncFixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>

namespace wendril::test {

inline QString fakeServerScript()
{
    return QStringLiteral(WENDRIL_PROVIDER_FAKES "/fake-mcp-server.mjs");
}

// The outside MCP server pinned in tests/e2e, run by Node. A checkout whose
// npm packages were never installed has none: its tests skip, saying so.
inline QString memoryServerScript()
{
    return QStringLiteral(WENDRIL_E2E_MODULES "/@modelcontextprotocol/server-memory/dist/index.js");
}

#define WENDRIL_SKIP_WITHOUT_MEMORY_SERVER()                                                           \
    if (!QFile::exists(::wendril::test::memoryServerScript()))                                       \
    GTEST_SKIP() << "The outside MCP server is not installed in tests/e2e/node_modules: run "        \
                    "scripts/setup.sh (it runs \"npm ci --prefix tests/e2e\")"

inline QString jsonText(const QJsonValue& value)
{
    return value.isArray() ? QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact))
                           : QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// A connector row that runs the Node fake with the given flags.
inline MCPConnector fakeConnector(const QString& id, const QStringList& flags = {},
    const QJsonObject& environment = {}, const QString& name = {})
{
    MCPConnector connector;
    connector.id = id;
    connector.name = name.isEmpty() ? id : name;
    connector.transport = MCPConnector::stdioTransport;
    connector.command = QStringLiteral(WENDRIL_NODE);
    connector.args = jsonText(QJsonArray::fromStringList(QStringList{fakeServerScript()} + flags));
    if (!environment.isEmpty())
        connector.envVars = jsonText(environment);
    connector.enabled = true;
    return connector;
}

// Deadlines short enough that a silent server fails in a test's time, and
// long enough that a live one answers within them on a loaded machine (where
// Node alone can take seconds to start). A test of a deadline passing waits
// far longer than it.
inline MCPStdioClient::Deadlines quickDeadlines()
{
    MCPStdioClient::Deadlines deadlines;
    deadlines.connect = 15;
    deadlines.listTools = 15;
    deadlines.callTool = 5;
    deadlines.probe = 3;
    deadlines.transport.terminateGrace = 0.5;
    deadlines.transport.pollInterval = 0.05;
    return deadlines;
}

// True while the process exists and is not a zombie.
inline bool processAlive(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

// A planner database made as the application makes one.
inline QString plannerDatabase(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("planner.sqlite3"));
    QProcess tool;
    tool.start(QStringLiteral(WENDRIL_DB_TOOL), {QStringLiteral("init"), path});
    tool.waitForFinished(20000);
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return path;
}

}  // namespace wendril::test
