#pragma once

#include "coding/Records.h"
#include "models/ActivityLog.h"
#include "models/Folder.h"
#include "models/Goal.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "support/TestValues.h"
#include "writes/WriteError.h"
#include "writetools/ToolRegistry.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace wendril::test {

// Whether the dispatcher answers `tool` with exactly this family handler.
inline bool routedTo(const QString& tool, ToolResult (*handler)(const QJsonObject&, const ToolContext&))
{
    const RegisteredTool* row = ToolRegistry::find(tool);
    if (!row || !row->handler)
        return false;
    const auto* target = row->handler.target<ToolResult (*)(const QJsonObject&, const ToolContext&)>();
    return target && *target == handler;
}

// A plain open task with a title and a creation time; a test that needs
// either of its own passes it.
inline WendrilTask task(const QString& id, const QString& title = QStringLiteral("Book the dentist"),
    const QDateTime& createdAt = utc(2026, 3, 1, 9, 0, 0))
{
    WendrilTask t;
    t.id = id;
    t.title = title;
    t.createdAt = createdAt;
    return t;
}

// The task finished at the moment.
inline WendrilTask completed(WendrilTask t, const QDateTime& when)
{
    t.completed = true;
    t.completedAt = when;
    return t;
}

// The task filed under the project.
inline WendrilTask inProject(WendrilTask t, const QString& projectId)
{
    t.parentableType = QStringLiteral("Project");
    t.parentableId = projectId;
    return t;
}

// A pillar of the user's own, created 1 January 2026 09:00 UTC.
inline Folder pillar(const QString& id, const QString& name, std::optional<double> sortIndex = std::nullopt)
{
    Folder folder;
    folder.id = id;
    folder.name = name;
    folder.sortIndex = sortIndex;
    folder.createdAt = utc(2026, 1, 1, 9, 0, 0);
    return folder;
}

// A project of the user's own, serving `goalId` if given.
inline Project project(const QString& id, const std::optional<QString>& goalId)
{
    Project p;
    p.id = id;
    p.name = QStringLiteral("Project ") + id;
    p.goalId = goalId;
    p.createdAt = utc(2026, 3, 1, 9, 0, 0);
    return p;
}

// A goal titled "Goal <id>", created 5 January 2026 09:00 UTC.
inline Goal goal(const QString& id, GoalStatus status = GoalStatus::Open, bool focus = false)
{
    Goal g;
    g.id = id;
    g.description = QStringLiteral("Goal ") + id;
    g.status = status;
    g.isFocus = focus;
    g.createdAt = utc(2026, 1, 5, 9, 0, 0);
    return g;
}

// The task's row as it is stored now.
inline WendrilTask stored(Database& db, const QString& id)
{
    return *Records::fetchByKey<WendrilTask>(db, id);
}

// Every activity-log row, oldest first.
inline std::vector<ActivityLog> history(Database& db)
{
    return Records::fetchAll<ActivityLog>(db, QStringLiteral("ORDER BY rowid"));
}

// A tool's answer as the JSON object it holds; fails the test when there is
// no answer.
inline QJsonObject parsed(const std::optional<QString>& answer)
{
    EXPECT_TRUE(answer.has_value());
    return QJsonDocument::fromJson(answer.value_or(QString()).toUtf8()).object();
}

// The write error `body` throws; fails the test when it throws none.
template <class Body>
WriteError errorOf(Body&& body)
{
    try {
        body();
    } catch (const WriteError& error) {
        return error;
    }
    ADD_FAILURE() << "no write error";
    return WriteError::failed();
}

}  // namespace wendril::test
