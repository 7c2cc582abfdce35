/*
 * Checks which id ends up in the link of a task from an outside service. A TickTick task takes the
 * project id from its own data, or else from the local project it belongs to, which is looked up
 * in the database.
 */
#include "services/IntegrationLinks.h"

#include "sql/Database.h"
#include "sql/DatabaseQueue.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

WendrilTask ticktick(std::optional<QString> projectId, std::optional<QString> parentType)
{
    WendrilTask task;
    task.id = QStringLiteral("t1");
    task.integrationType = QStringLiteral("ticktick");
    task.integrationId = QStringLiteral("tt-task");
    if (projectId)
        task.integrationMeta = JsonMap{{QStringLiteral("project_id"), AnyCodable(*projectId)}};
    task.parentableType = parentType;
    // Matches the id of the row inserted in the test, whatever the parent type says.
    task.parentableId = QStringLiteral("local-project");
    return task;
}

TEST(IntegrationLinks, ATickTickTaskFindsItsProjectOnlyWhenItsDataNamesNone)
{
    const auto database = test::migratedMemoryDatabase();
    database->write([](Database& db) {
        db.execute("INSERT INTO project (id, name, created_at, integration_type, integration_id) "
                   "VALUES ('local-project', 'Home', '2026-03-01 00:00:00.000', 'ticktick', 'tt-project')");
    });
    const auto link = [&](const WendrilTask& task) {
        const std::optional<QUrl> url = IntegrationLinks::taskURL(task, *database);
        return url ? url->toString() : QString();
    };
    EXPECT_TRUE(link(ticktick(QStringLiteral("abc"), QStringLiteral("Project"))).contains("abc"));
    // QString() still fills the optional, so project_id is present but empty. An empty id counts
    // as none, and the parent's tt-project is used.
    EXPECT_TRUE(link(ticktick(QString(), QStringLiteral("Project"))).contains("tt-project"));
    // The id would match a project, but the parent is a folder, so no project is looked up.
    EXPECT_FALSE(link(ticktick(QString(), QStringLiteral("Folder"))).contains("tt-project"));

    WendrilTask todoist;
    todoist.id = QStringLiteral("t2");
    todoist.integrationType = QStringLiteral("todoist");
    todoist.integrationId = QStringLiteral("123");
    EXPECT_TRUE(link(todoist).contains("123"));
}

}  // namespace
}  // namespace wendril
