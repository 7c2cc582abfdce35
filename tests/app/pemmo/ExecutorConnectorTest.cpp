/*
 * Connects a memory server through the registry and checks that the executor passes on a tool name
 * it does not know itself. The registry has to be connected and then assigned to the executor;
 * until then the name is unknown. Names match by exact case.
 */
#include "app/pemmo/ExecutorFixture.h"
#include "app/providers/MCPFixtures.h"

#include "providers/MCPServerRegistry.h"

#include <QTemporaryDir>

namespace wendril {
namespace {

class ExecutorConnectorTest : public test::ExecutorFixture {
protected:
    void TearDown() override { test::runTask(registry.disconnectAll()); }

    // Declared before registry, which takes its address, so it is destroyed after it.
    test::RecordingErrorTracker tracker;
    MCPServerRegistry registry{test::quickDeadlines(), &tracker};
};

TEST_F(ExecutorConnectorTest, ANameNoBuiltInToolHasGoesToTheServerThatOwnsIt)
{
    WENDRIL_SKIP_WITHOUT_MEMORY_SERVER();
    QTemporaryDir dir;
    MCPConnector memory = test::fakeConnector("memory");
    memory.args = test::jsonText(QJsonArray{test::memoryServerScript()});
    // Keeps the server's data in the test's own temporary folder.
    memory.envVars = test::jsonText(QJsonObject{{"MEMORY_FILE_PATH", dir.filePath("memory.jsonl")}});
    test::runTask(registry.connectAll({memory}));
    ASSERT_TRUE(registry.hasTool("read_graph"));

    // Without the registry the same name is unknown.
    EXPECT_EQ(call("read_graph"), R"({"error": "Unknown tool: read_graph", "code": "validation", "retryable": false})");
    executor.mcpRegistry = &registry;
    EXPECT_TRUE(call("read_graph").contains("entities"));
    EXPECT_TRUE(call("Read_Graph").contains("Unknown tool: Read_Graph"));
}

}  // namespace
}  // namespace wendril
