/*
 * Checks that one connector row which cannot be read neither fails the query nor hides the rows
 * around it. Four rows go in by plain SQL, because the bad time could not come from a valid
 * connector object, and are then read once as the enabled ones and once as all.
 */
#include "assistant/AssistantRows.h"
#include "sql/DatabaseQueue.h"
#include "sql/SqlTraits.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

// A row another version wrote badly: the connectors around it still start,
// and it is there to be shown as failed.
TEST(ConnectorRows, AnUnreadableRowStopsNoOtherConnector)
{
    const std::unique_ptr<DatabaseQueue> queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        const QString insert = QStringLiteral(
            "INSERT INTO mcp_connector (id, name, command, enabled, created_at, updated_at) VALUES (?, ?, 'run', ?, ?, ?)");
        const SqlValue good = RowTimestamp::bound(test::utc(2026, 3, 1, 9, 0, 0));
        db.execute(insert, {QStringLiteral("first"), QStringLiteral("First"), 1, good, good});
        db.execute(insert, {QStringLiteral("broken"), QStringLiteral("Broken"), 1, QStringLiteral("not a time"), good});
        // Well formed but disabled, so it may appear in the full list and nowhere in the enabled
        // result.
        db.execute(insert, {QStringLiteral("off"), QStringLiteral("Off"), 0, good, good});
        db.execute(insert, {QStringLiteral("last"), QStringLiteral("Last"), 1, good, good});
    });

    const AssistantRows::ConnectorRows enabled = queue->read([](Database& db) { return AssistantRows::enabledConnectors(db); });
    EXPECT_EQ(test::ids(enabled.readable), QStringList({QStringLiteral("first"), QStringLiteral("last")}));
    // Has to be an assertion, since front() below needs an element.
    ASSERT_EQ(enabled.unreadable.size(), 1u);
    EXPECT_EQ(enabled.unreadable.front().standIn.id, QStringLiteral("broken"));
    EXPECT_EQ(enabled.unreadable.front().standIn.name, QStringLiteral("Broken"));
    EXPECT_TRUE(enabled.unreadable.front().standIn.enabled);
    EXPECT_TRUE(enabled.unreadable.front().problem.contains(QStringLiteral("created_at")))
        << enabled.unreadable.front().problem.toStdString();

    const std::vector<MCPConnector> all = queue->read([](Database& db) { return AssistantRows::allConnectors(db); });
    // The unreadable row keeps its place in the full list, between its neighbours.
    EXPECT_EQ(test::ids(all), QStringList({QStringLiteral("first"), QStringLiteral("broken"), QStringLiteral("off"),
                            QStringLiteral("last")}));
}

}  // namespace
}  // namespace wendril
