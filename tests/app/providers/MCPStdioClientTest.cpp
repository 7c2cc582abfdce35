#include "providers/MCPStdioClient.h"

#include "app/providers/MCPFixtures.h"
#include "providers/MCPStdioError.h"
#include "providers/ProcessTransport.h"

#include "api/KeychainHelper.h"
#include "platform/MemoryKeychain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace wendril {
namespace {

using test::fakeConnector;

// Runs a transport over a shell command and records what it receives.
struct Received {
    QList<QByteArray> messages;
    int ends = 0;
    std::exception_ptr error;
    int unexpectedExits = 0;
};

ProcessTransport::Receiver recordInto(std::shared_ptr<Received> received)
{
    return ProcessTransport::Receiver{[received](const QByteArray& line) { received->messages << line; },
        [received](std::exception_ptr error) {
            ++received->ends;
            received->error = error;
        }};
}

std::unique_ptr<ProcessTransport> shell(const QString& script, std::shared_ptr<Received> received)
{
    ProcessTransport::Settings settings;
    settings.terminateGrace = 0.5;
    auto transport = std::make_unique<ProcessTransport>(QStringLiteral("sh"),
        QStringList{QStringLiteral("-c"), script}, QMap<QString, QString>{},
        [received] { ++received->unexpectedExits; }, settings);
    transport->connect(recordInto(received));
    return transport;
}

bool isKind(const std::exception_ptr& error, MCPStdioError::Kind kind)
{
    try {
        std::rethrow_exception(error);
    } catch (const MCPStdioError& e) {
        return e.kind() == kind;
    } catch (...) {
        return false;
    }
}

// The processes of a group that still run (zombies left out).
int liveMembers(qint64 group)
{
    int members = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 other = entry.toLongLong(&number);
        if (number && ::getpgid(pid_t(other)) == pid_t(group) && test::processAlive(other))
            ++members;
    }
    return members;
}

template <class T>
std::exception_ptr failureOf(QCoro::Task<T> task)
{
    try {
        test::runTask(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

TEST(ProcessTransport, FramesLinesAcrossReadsAndReportsAnExitOnce)
{
    auto received = std::make_shared<Received>();
    // Two messages in one write, one message in two writes, blank lines,
    // and a last line without its line feed.
    auto transport = shell(R"(printf '{"a":1}\n{"b":2}\n'; printf '{"c":'; sleep 0.1; printf '3}\n\n\n'; printf '{"partial":')",
        received);
    ASSERT_TRUE(test::processEventsUntil([&] { return received->ends > 0; }));
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(received->messages, (QList<QByteArray>{R"({"a":1})", R"({"b":2})", R"({"c":3})"}));
    EXPECT_EQ(received->ends, 1);
    EXPECT_TRUE(isKind(received->error, MCPStdioError::Kind::processExited));
    EXPECT_EQ(received->unexpectedExits, 1);
}

TEST(ProcessTransport, ALineOverTheLimitEndsTheStreamAndStopsTheGroup)
{
    auto received = std::make_shared<Received>();
    ProcessTransport::Settings settings;
    settings.terminateGrace = 0.5;
    settings.maximumLineBytes = 1024 * 1024;
    // One message, then bytes without end and never a line feed.
    ProcessTransport transport(QStringLiteral("sh"),
        QStringList{QStringLiteral("-c"), QStringLiteral(R"(printf '{"a":1}\n'; exec cat /dev/zero)")}, {},
        [received] { ++received->unexpectedExits; }, settings);
    transport.connect(recordInto(received));
    const qint64 group = *transport.processId();
    ASSERT_TRUE(test::processEventsUntil([&] { return received->unexpectedExits > 0; }, 20000));
    EXPECT_EQ(received->messages, (QList<QByteArray>{R"({"a":1})"}));
    EXPECT_EQ(received->ends, 1);
    EXPECT_TRUE(isKind(received->error, MCPStdioError::Kind::lineTooLong));
    EXPECT_EQ(transport.stopReason(), MCPStdioError::lineTooLong().description());
    EXPECT_TRUE(test::processEventsUntil([&] { return ::kill(-pid_t(group), 0) != 0; }));
}

TEST(ProcessTransport, SendsOneLineFeedPerMessageAndFailsWithoutAChild)
{
    auto received = std::make_shared<Received>();
    ProcessTransport idle(QStringLiteral("cat"), {}, {}, nullptr);
    EXPECT_THROW(idle.send("x"), MCPStdioError);

    auto transport = shell(QStringLiteral("cat"), received);
    transport->send("one");
    transport->send("two\n");
    ASSERT_TRUE(test::processEventsUntil([&] { return received->messages.size() == 2; }));
    EXPECT_EQ(received->messages, (QList<QByteArray>{"one", "two"}));

    // A requested stop ends the stream without an error and reports no exit.
    test::runTask(transport->disconnect());
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(received->ends, 1);
    EXPECT_FALSE(received->error);
    EXPECT_EQ(received->unexpectedExits, 0);
    EXPECT_THROW(transport->send("three"), MCPStdioError);
}

TEST(ProcessTransport, AWriteToADeadChildFailsWithoutEndingTheProgram)
{
    auto received = std::make_shared<Received>();
    auto transport = shell(QStringLiteral("exec 0<&-; sleep 0.2"), received);
    // The child closed its input: the write meets a broken pipe.
    test::processEventsUntil([] { return false; }, 50);
    try {
        for (int i = 0; i < 50; ++i)
            transport->send(QByteArray(64 * 1024, 'x'));
    } catch (const MCPStdioError&) {
    }
    ASSERT_TRUE(test::processEventsUntil([&] { return received->ends > 0; }));
    EXPECT_THROW(transport->send("after"), MCPStdioError);
    test::runTask(transport->disconnect());
}

// The stream follows the end of the output, not the exit of the process
// the transport started.
TEST(ProcessTransport, ALauncherThatBackgroundsItsServerKeepsTheServersMessagesFlowing)
{
    auto received = std::make_shared<Received>();
    // The launcher exits at once; its server answers every line for a while.
    auto transport = shell(QStringLiteral(R"(exec 3<&0; (while read -r line; do printf '{"echo":"%s"}\n' "$line"; done) <&3 3<&- & exit 0)"),
        received);
    const qint64 group = *transport->processId();
    ASSERT_TRUE(test::processEventsUntil([&] { return !test::processAlive(group); }));
    transport->send("one");
    ASSERT_TRUE(test::processEventsUntil([&] { return received->messages.size() == 1; }));
    transport->send("two");
    ASSERT_TRUE(test::processEventsUntil([&] { return received->messages.size() == 2; }));
    EXPECT_EQ(received->messages, (QList<QByteArray>{R"({"echo":"one"})", R"({"echo":"two"})"}));
    EXPECT_EQ(received->ends, 0);
    EXPECT_EQ(received->unexpectedExits, 0);

    // Stopping reaches the server the launcher left behind.
    test::runTask(transport->disconnect());
    EXPECT_EQ(liveMembers(group), 0);
    EXPECT_EQ(received->unexpectedExits, 0);
}

TEST(ProcessTransport, AServerThatClosesItsOutputIsReportedAtOnceThoughItRunsOn)
{
    auto received = std::make_shared<Received>();
    QElapsedTimer clock;
    clock.start();
    auto transport = shell(QStringLiteral(R"(printf '{"a":1}\n'; exec 1>&-; sleep 30)"), received);
    ASSERT_TRUE(test::processEventsUntil([&] { return received->unexpectedExits > 0; }, 10000));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(test::processAlive(*transport->processId()));
    EXPECT_EQ(received->messages, (QList<QByteArray>{R"({"a":1})"}));
    EXPECT_EQ(received->ends, 1);
    EXPECT_TRUE(isKind(received->error, MCPStdioError::Kind::processExited));
    const qint64 group = *transport->processId();
    test::runTask(transport->disconnect());
    EXPECT_EQ(liveMembers(group), 0);
    EXPECT_EQ(received->unexpectedExits, 1);
}

// A server that stops reading: the next line sent fails quietly instead of
// ending the program by SIGPIPE, and the servers started after it begin with
// SIGPIPE as this program had it, not ignored.
TEST(ProcessTransport, AWriteToAServerThatStoppedReadingFailsQuietlyAndServersKeepTheirSignals)
{
    const quint64 brokenPipe = quint64(1) << (SIGPIPE - 1);
    // The signals a process ignores, from its status file.
    const auto ignoredSignals = [](const QByteArray& status) -> quint64 {
        for (const QByteArray& line : status.split('\n'))
            if (line.startsWith("SigIgn:"))
                return line.mid(7).trimmed().toULongLong(nullptr, 16);
        return 0;
    };
    QFile ownStatus(QStringLiteral("/proc/self/status"));
    ASSERT_TRUE(ownStatus.open(QIODevice::ReadOnly));
    const bool startedIgnoringIt = ignoredSignals(ownStatus.readAll()) & brokenPipe;
    auto received = std::make_shared<Received>();
    auto deaf = shell(QStringLiteral(R"(exec 0<&-; printf '{"ready":1}\n'; sleep 30)"), received);
    ASSERT_TRUE(test::processEventsUntil([&] { return received->messages.size() == 1; }));
    // More than a pipe holds, so the write meets the closed end at once.
    EXPECT_ANY_THROW(deaf->send(QByteArray(200000, 'x')));
    EXPECT_ANY_THROW(deaf->send(QByteArray("after")));
    test::runTask(deaf->disconnect());

    if (startedIgnoringIt)
        GTEST_SKIP() << "this test program was started with SIGPIPE ignored";
    auto told = std::make_shared<Received>();
    auto server = shell(QStringLiteral(R"sh(printf '{"ignored":"%s"}\n' "$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)"; sleep 30)sh"), told);
    ASSERT_TRUE(test::processEventsUntil([&] { return told->messages.size() == 1; }));
    const QByteArray line = told->messages.constFirst();
    ASSERT_TRUE(line.startsWith("{\"ignored\":\"") && line.endsWith("\"}")) << line.constData();
    const QByteArray mask = line.mid(12, line.size() - 14);
    EXPECT_EQ(ignoredSignals("SigIgn:\t" + mask) & brokenPipe, 0u) << mask.constData();
    test::runTask(server->disconnect());
}

TEST(ProcessTransport, ConnectorVariablesReachTheChildExceptBlockedNames)
{
    const QProcessEnvironment env = ProcessTransport::launchEnvironment(QProcessEnvironment(),
        {{"path", "/evil"}, {"Path", "/evil"}, {"Dyld_Library_Path", "x"}, {"ld_preload", "x"}, {"HOME", "/x"},
            {"API_TOKEN", "t"}},
        QStringLiteral("/usr/bin:/bin"), QStringLiteral("/home/u"));
    EXPECT_EQ(env.keys(), (QStringList{"API_TOKEN", "PATH"}));
    EXPECT_TRUE(env.value("PATH").startsWith("/usr/bin:/bin:"));
    EXPECT_TRUE(env.value("PATH").endsWith("/home/u/.local/bin"));
}

class MCPStdioClientTest : public testing::Test {
protected:
    void SetUp() override { KeychainHelper::setStore(keychain); }
    void TearDown() override
    {
        for (const auto& client : clients)
            test::runTask(client->disconnect());
        KeychainHelper::setStore(nullptr);
    }

    std::shared_ptr<MCPStdioClient> client(const MCPConnector& connector)
    {
        auto made = std::make_shared<MCPStdioClient>(connector, [this] { ++exits; }, test::quickDeadlines());
        clients.push_back(made);
        return made;
    }

    std::shared_ptr<MCPStdioClient> connected(const QStringList& flags = {}, const QJsonObject& environment = {})
    {
        auto made = client(fakeConnector(QStringLiteral("fake"), flags, environment));
        test::runTask(made->connect());
        return made;
    }

    QString call(const std::shared_ptr<MCPStdioClient>& c, const QString& name, const QByteArray& input)
    {
        return test::runTask(c->callTool(name, input));
    }

    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::vector<std::shared_ptr<MCPStdioClient>> clients;
    int exits = 0;
};

TEST_F(MCPStdioClientTest, AConnectorWithoutACommandStartsNothing)
{
    MCPConnector row = fakeConnector("none");
    row.command.reset();
    EXPECT_TRUE(isKind(failureOf(client(row)->connect()), MCPStdioError::Kind::missingCommand));
}

TEST_F(MCPStdioClientTest, ASilentServerTimesOutAndIsStopped)
{
    MCPStdioClient::Deadlines deadlines = test::quickDeadlines();
    deadlines.connect = 0.5;
    auto silent = std::make_shared<MCPStdioClient>(fakeConnector("silent", {"silent"}), nullptr, deadlines);
    const std::exception_ptr error = failureOf(silent->connect());
    EXPECT_TRUE(isKind(error, MCPStdioError::Kind::timeout));
    EXPECT_EQ(MCPStdioClient::describe(error), "MCP server did not respond within timeout");
    EXPECT_FALSE(silent->isConnected());
}

TEST_F(MCPStdioClientTest, ListsTheFirstPageWithDescriptionsCut)
{
    auto c = connected({"paged", "no-description"});
    const std::vector<MCPDiscoveredTool> tools = test::runTask(c->listTools());
    ASSERT_EQ(tools.size(), 9u);
    EXPECT_EQ(tools[0].name, "echo");
    EXPECT_EQ(tools[0].description.size(), 2048);
    EXPECT_EQ(tools[1].description, "");
    EXPECT_EQ(tools[2].inputSchema, R"({"properties":{},"type":"object"})");
    EXPECT_EQ(c->discoveredTools(), tools);
}

TEST_F(MCPStdioClientTest, CallsToolsWithTheirArgumentsAndReadsTheirText)
{
    auto c = connected();
    struct Case {
        const char* name;
        QString tool;
        QByteArray input;
        QString result;
    };
    const std::vector<Case> cases{
        {"no input sends no arguments", "echo", "", "null"},
        {"an empty object", "echo", "{}", "{}"},
        {"an array sends an empty object", "echo", "[1,2]", "{}"},
        {"values keep their types", "echo", R"({"n":3,"f":2.5,"b":true,"s":"x","z":null})",
            R"({"b":true,"f":2.5,"n":3,"s":"x","z":null})"},
        {"an image only gives no text", "image", "{}", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(call(c, row.tool, row.input), row.result);
    }
    EXPECT_THROW(call(c, "echo", "{not json"), MCPInputError);

    const std::exception_ptr failed = failureOf(c->callTool("fail", "{}"));
    EXPECT_EQ(MCPStdioClient::describe(failed), "MCP error: first\nsecond");
    EXPECT_TRUE(c->isConnected());
}

TEST_F(MCPStdioClientTest, SeveralCallsWaitOnOneServerAtOnce)
{
    auto c = connected();
    QCoro::Task<QString> slow = c->callTool("slow", R"({"ms":400})");
    QCoro::Task<QString> quick = c->callTool("slow", R"({"ms":10})");
    EXPECT_EQ(test::runTask(std::move(quick)), "slept 10");
    EXPECT_EQ(test::runTask(std::move(slow)), "slept 400");
}

TEST_F(MCPStdioClientTest, ADeadlinePassingDisconnectsTheClient)
{
    auto c = connected({"hung-ping"});
    test::runTask(c->listTools());
    const qint64 pid = *c->processId();
    EXPECT_TRUE(isKind(failureOf(c->probe()), MCPStdioError::Kind::timeout));
    EXPECT_FALSE(c->isConnected());
    EXPECT_TRUE(c->discoveredTools().empty());
    EXPECT_TRUE(isKind(failureOf(c->callTool("echo", "{}")), MCPStdioError::Kind::notConnected));
    EXPECT_TRUE(test::processEventsUntil([&] { return !test::processAlive(pid); }));

    auto d = connected();
    test::runTask(d->listTools());
    EXPECT_TRUE(isKind(failureOf(d->callTool("slow", R"({"ms":60000})")), MCPStdioError::Kind::timeout));
    EXPECT_FALSE(d->isConnected());
    EXPECT_TRUE(d->discoveredTools().empty());
    EXPECT_EQ(exits, 0);
}

TEST_F(MCPStdioClientTest, AnswersTheServersOwnRequests)
{
    auto c = connected({"ask-client"});
    test::runTask(c->listTools());
    const QJsonArray answers = QJsonDocument::fromJson(call(c, "client-answers", "{}").toUtf8()).array();
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0].toObject().value("result"), QJsonObject());
    EXPECT_EQ(answers[1].toObject().value("error").toObject().value("code"), -32601);
}

TEST_F(MCPStdioClientTest, SecretsComeFromTheKeychainAndBlockedNamesNeverReachTheServer)
{
    keychain->saveValue("s3cret", "mcp_env_fake_API_TOKEN");
    auto c = connected({}, {{"API_TOKEN", "__keychain__"}, {"MISSING", "__keychain__"}, {"PLAIN", "v"},
                               {"Home", "/evil"}, {"ld_library_path", "/evil"}});
    const auto env = [&](const QString& name) { return call(c, "env", test::jsonText(QJsonObject{{"name", name}}).toUtf8()); };
    EXPECT_EQ(env("API_TOKEN"), "s3cret");
    EXPECT_EQ(env("MISSING"), "");
    EXPECT_EQ(env("PLAIN"), "v");
    EXPECT_EQ(env("Home"), "<unset>");
    EXPECT_EQ(env("ld_library_path"), "<unset>");
    EXPECT_EQ(env("HOME"), qEnvironmentVariable("HOME"));
}

TEST_F(MCPStdioClientTest, AServerThatExitsIsReportedOnceAndAFloodOfErrorsNeverBlocksIt)
{
    auto c = connected({"stderr-flood"});
    test::runTask(c->listTools());
    EXPECT_EQ(call(c, "search", "{}"), "search ran");
    EXPECT_FALSE(failureOf(c->callTool("exit", "{}")) == nullptr);
    ASSERT_TRUE(test::processEventsUntil([&] { return exits > 0; }));
    test::processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(exits, 1);
}

TEST_F(MCPStdioClientTest, StoppingLeavesNoProcessOfTheServerBehind)
{
    auto c = connected({"ignore-term", "grandchild"});
    const qint64 pid = *c->processId();
    QDir proc(QStringLiteral("/proc"));
    const auto groupMembers = [&] {
        int members = 0;
        for (const QString& entry : proc.entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 other = entry.toLongLong(&number);
            if (number && ::getpgid(pid_t(other)) == pid_t(pid) && test::processAlive(other))
                ++members;
        }
        return members;
    };
    // The server and the child it started, once both run.
    EXPECT_TRUE(test::processEventsUntil([&] { return groupMembers() == 2; }));
    test::runTask(c->disconnect());
    EXPECT_EQ(groupMembers(), 0);
    EXPECT_EQ(exits, 0);
}

TEST_F(MCPStdioClientTest, TalksToTheCommandLineServerOfThePlanner)
{
    QTemporaryDir dir;
    MCPConnector row = fakeConnector("wendril");
    row.command = QStringLiteral(WENDRIL_MCP_BINARY);
    row.args = test::jsonText(QJsonArray{"--db-path", test::plannerDatabase(dir)});
    auto c = client(row);
    test::runTask(c->connect());
    QStringList names;
    for (const MCPDiscoveredTool& tool : test::runTask(c->listTools()))
        names << tool.name;
    EXPECT_TRUE(names.contains("list_tasks"));
    EXPECT_FALSE(call(c, "list_tasks", "{}").isEmpty());
    // This server answers a ping with "Method not found": an answer all the same, so it is alive.
    test::runTask(c->probe());
    EXPECT_TRUE(c->isConnected());
    test::runTask(c->disconnect());
    EXPECT_FALSE(c->isConnected());
    EXPECT_EQ(exits, 0);
}

TEST_F(MCPStdioClientTest, TalksToAnOutsideServerThatAnswersOutOfOrder)
{
    WENDRIL_SKIP_WITHOUT_MEMORY_SERVER();
    QTemporaryDir dir;
    MCPConnector row = fakeConnector("memory");
    row.args = test::jsonText(QJsonArray{test::memoryServerScript()});
    row.envVars = test::jsonText(QJsonObject{{"MEMORY_FILE_PATH", dir.filePath("memory.jsonl")}});
    auto c = client(row);
    test::runTask(c->connect());
    QStringList names;
    for (const MCPDiscoveredTool& tool : test::runTask(c->listTools()))
        names << tool.name;
    EXPECT_TRUE(names.contains("create_entities"));
    EXPECT_TRUE(names.contains("read_graph"));

    const QByteArray entity = R"({"entities":[{"name":"Ada","entityType":"person","observations":["likes tea"]}]})";
    QCoro::Task<QString> create = c->callTool("create_entities", entity);
    QCoro::Task<> ping = c->probe();
    test::runTask(std::move(ping));
    EXPECT_TRUE(test::runTask(std::move(create)).contains("Ada"));
    EXPECT_TRUE(call(c, "read_graph", "{}").contains("likes tea"));
    const qint64 pid = *c->processId();
    test::runTask(c->disconnect());
    EXPECT_FALSE(test::processAlive(pid));
    EXPECT_EQ(exits, 0);
}

}  // namespace
}  // namespace wendril
