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

// Short deadlines, so that a silent server fails in a test's time.
inline MCPStdioClient::Deadlines quickDeadlines()
{
    MCPStdioClient::Deadlines deadlines;
    deadlines.connect = 4;
    deadlines.listTools = 4;
    deadlines.callTool = 1.5;
    deadlines.probe = 0.5;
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
