/*
 * Checks the provider that runs a command-line agent and turns its output, one JSON object per
 * line, into ChatEvents. Line parsing and prompt folding are tested as plain function calls. Whole
 * turns run against a shell script written into a temporary folder, which stands for the agent.
 * That script leaves its arguments and a copy of its configuration in the same folder, so a test
 * first runs the turn and then reads those files.
 */
#include "providers/CLIStreamingProvider.h"

#include "app/providers/ProviderFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace wendril {
namespace {

// The parser has two results: the event it returns and the accumulated text it edits in place.
// Every case checks both, because the text decides how later lines are read.
TEST(CLIStreamingProvider, ReadsEachOutputLineAgainstTheTextSoFar)
{
    struct Case {
        const char* name;
        // The reply text before the line is read; `after` is the text expected once it has been
        // read.
        QString accumulated;
        QString line;
        std::optional<ChatEvent> event;
        QString after;
    };
    // An assistant block carries the whole text so far, so only its new tail is sent: with "Hel"
    // held, "Hello" gives the token "lo", and with "Hello" held it gives nothing. A block that
    // doesn't extend the held text, such as "Bye" after "Hello", replaces it and is sent whole.
    // Errors leave the text alone, and lines that are not JSON or have an unknown type are passed
    // over without an event.
    const std::vector<Case> cases{
        {"a delta", "Hi", R"({"type":"content_block_delta","delta":{"text":" you"}})", ChatEvent::token(" you"), "Hi you"},
        {"an enveloped delta", "", R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"text":"A"}}})",
            ChatEvent::token("A"), "A"},
        {"a block start with text", "", R"({"type":"content_block_start","content_block":{"text":"B"}})", ChatEvent::token("B"), "B"},
        {"an empty delta", "x", R"({"type":"content_block_delta","delta":{"text":""}})", std::nullopt, "x"},
        {"message bookkeeping", "x", R"({"type":"message_stop"})", std::nullopt, "x"},
        {"an assistant block that extends the text", "Hel",
            R"({"type":"assistant","message":{"content":[{"type":"text","text":"Hello"}]}})", ChatEvent::token("lo"), "Hello"},
        {"an assistant block equal to the text", "Hello",
            R"({"type":"assistant","message":{"content":[{"type":"text","text":"Hello"}]}})", std::nullopt, "Hello"},
        {"an assistant block that starts anew", "Hello",
            R"({"type":"assistant","message":{"content":[{"type":"text","text":"Bye"}]}})", ChatEvent::token("Bye"), "Bye"},
        {"a result replaces the text", "partial", R"({"type":"result","result":"Final"})", ChatEvent::messageCompleted("Final"),
            "Final"},
        {"an error result without text", "x", R"({"type":"result","is_error":true})", ChatEvent::error("Unknown CLI error"), "x"},
        {"an error result", "x", R"({"type":"result","is_error":true,"result":"quota"})", ChatEvent::error("quota"), "x"},
        {"an error event", "", R"({"type":"error","message":"boom"})", ChatEvent::error("boom"), ""},
        {"an error event's own error comes before its message", "",
            R"({"type":"error","error":"overloaded","message":"boom"})", ChatEvent::error("overloaded"), ""},
        {"an error event whose error is no text", "", R"({"type":"error","error":{"code":5},"message":"boom"})",
            ChatEvent::error("boom"), ""},
        {"an error result that is no text", "x", R"({"type":"result","is_error":true,"result":5})",
            ChatEvent::error("Unknown CLI error"), "x"},
        {"an empty result keeps the text", "partial", R"({"type":"result","result":""})", std::nullopt, "partial"},
        {"an error event without words", "", R"({"type":"error"})", ChatEvent::error("Unknown stream error"), ""},
        {"an unknown type", "x", R"({"type":"system","subtype":"init"})", std::nullopt, "x"},
        {"not JSON", "x", "warning: slow", std::nullopt, "x"},
        {"untyped with a result", "", R"({"result":"R"})", ChatEvent::messageCompleted("R"), "R"},
        {"untyped with content", "", R"({"content":[{"type":"image"},{"type":"text","text":"T"}]})", ChatEvent::token("T"), "T"},
        {"untyped without text", "x", R"({"content":[]})", std::nullopt, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, since the parser writes to it and the case is const.
        QString accumulated = c.accumulated;
        EXPECT_EQ(CLIStreamingProvider::parseNDJSONLine(c.line, accumulated), c.event);
        EXPECT_EQ(accumulated, c.after);
    }
}

TEST(CLIStreamingProvider, FoldsEarlierMessagesIntoTheSystemPrompt)
{
    // A system message in the list is dropped: its "x" turns up in neither part, and with no
    // earlier turns left the system prompt gets no conversation section.
    const auto single = CLIStreamingProvider::prepare("Sys", {{{"role", "system"}, {"content", "x"}}, {{"role", "user"}, {"content", "Q"}}});
    EXPECT_EQ(single.systemPrompt, "Sys");
    EXPECT_EQ(single.prompt, "Q");
    // The last message becomes the prompt. The ones before it are appended to the system prompt as
    // "[role]: content", with a blank line between them.
    const auto three = CLIStreamingProvider::prepare("Sys",
        {{{"role", "user"}, {"content", "one"}}, {{"role", "assistant"}, {"content", "two"}}, {{"role", "user"}, {"content", "three"}}});
    EXPECT_EQ(three.systemPrompt, "Sys\n\nPrevious conversation:\n[user]: one\n\n[assistant]: two");
    EXPECT_EQ(three.prompt, "three");
}

// Runs real child processes. The script, its recorded arguments and its copied configuration share
// fixed names in one folder, so each agent() or run() overwrites what the one before left there.
class CLIStreamingProviderRun : public testing::Test {
protected:
    // An agent that records its arguments, prints `output` and exits with `code`.
    QString agent(const QByteArray& output, int code, const QByteArray& before = {})
    {
        const QString path = dir.filePath("agent.sh");
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Writes one argument per line, so an argument that itself held a line break would read
        // back as two.
        file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + dir.filePath("args").toUtf8() + "'\n");
        // Copies an argument ending in .json while the script runs, because the provider's
        // configuration file no longer exists after the turn.
        file.write("for a in \"$@\"; do case \"$a\" in *.json) cp \"$a\" '" + dir.filePath("config").toUtf8() + "';; esac; done\n");
        // Runs after the recording and before the output, so it may replace the shell with exec
        // and keep the lines below from being reached.
        file.write(before);
        // The output is placed between single quotes and so must not contain one. The %s format
        // copies backslashes and percent signs unchanged and adds no line feed, which lets a test
        // end its output in the middle of a line.
        file.write("printf '%s' '" + output + "'\nexit " + QByteArray::number(code) + "\n");
        file.close();
        // A newly written file is not executable, so the owner's bit has to be added before the
        // provider can start it.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    // Without a server path the provider passes no --mcp-config argument. Its temporary files go
    // to the fixture's folder, where a test can recognise them by their path.
    std::shared_ptr<CLIStreamingProvider> provider(const QString& agentPath, bool withServer = true)
    {
        CLIStreamingProvider::Settings settings;
        settings.mcpServerPath = withServer ? std::optional<QString>("/opt/wendril/wendril-mcp") : std::nullopt;
        settings.temporaryFolder = dir.path();
        return std::make_shared<CLIStreamingProvider>(agentPath, "/data/planner.sqlite3", settings);
    }

    QStringList recordedArgs() const
    {
        QFile file(dir.filePath("args"));
        file.open(QIODevice::ReadOnly);
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        // Each argument ends in a line feed, so splitting "a\nb\n" gives "a", "b" and an empty
        // last item, which is dropped here.
        lines.removeLast();
        return lines;
    }

    std::vector<ChatEvent> run(const std::shared_ptr<CLIStreamingProvider>& p)
    {
        return test::collect(p->stream("Sys", {{{"role", "user"}, {"content", "Plan"}}}, {}));
    }

    QTemporaryDir dir;
};

TEST_F(CLIStreamingProviderRun, RunsTheAgentWithThePlannersServerAndEndsTheTurn)
{
    // Mixes in a line that is not JSON and an empty one, neither of which may end the turn or give
    // an event.
    const QByteArray output = R"({"type":"content_block_delta","delta":{"text":"Hel"}}
{"type":"content_block_delta","delta":{"text":"lo"}}
not json

{"type":"content_block_delta","delta":{"text":"!"}})";  // the last line has no line feed
    auto p = provider(agent(output, 0));
    // The agent sent no result line, so the provider itself completes the message with the joined
    // text: "Hel", "lo" and "!" give "Hello!".
    EXPECT_EQ(run(p), (std::vector<ChatEvent>{ChatEvent::token("Hel"), ChatEvent::token("lo"), ChatEvent::token("!"),
                          ChatEvent::messageCompleted("Hello!"), ChatEvent::turnComplete()}));

    const QStringList args = recordedArgs();
    // Nine fixed arguments, two for the configuration and five for tools, system prompt and
    // prompt.
    ASSERT_EQ(args.size(), 16);
    EXPECT_EQ(args.mid(0, 9), (QStringList{"-p", "--output-format", "stream-json", "--include-partial-messages", "--verbose",
                                  "--no-session-persistence", "--disable-slash-commands", "--model", "claude-sonnet-4-6"}));
    EXPECT_EQ(args[9], "--mcp-config");
    // Only the start of the path is fixed; the rest of the name is left open.
    EXPECT_TRUE(args[10].startsWith(dir.path() + "/wendril-mcp-"));
    EXPECT_EQ(args.mid(11), (QStringList{"--allowedTools", "mcp__wendril__*", "--system-prompt", "Sys", "Plan"}));
    QFile config(dir.filePath("config"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(config.readAll()).object(),
        test::object(R"({"mcpServers":{"wendril":{"command":"/opt/wendril/wendril-mcp","args":["--db-path","/data/planner.sqlite3"]}}})"));
    // The temporary configuration is gone once the turn ends.
    EXPECT_FALSE(QFile::exists(args[10]));
}

TEST_F(CLIStreamingProviderRun, ExitStatusesEndTheTurn)
{
    struct Case {
        const char* name;
        QByteArray output;
        int code;
        bool withServer;
        std::vector<ChatEvent> events;
    };
    // A result line already completes the message, so the text is not completed a second time at
    // exit. An exit with no text gives the end of the turn alone. A failing status gives an error
    // in place of both the completed message and the end of the turn, though the token already
    // sent stays.
    const std::vector<Case> cases{
        {"a result suppresses the final text", R"({"type":"content_block_delta","delta":{"text":"a"}}
{"type":"result","result":"Done"}
)", 0, true, {ChatEvent::token("a"), ChatEvent::messageCompleted("Done"), ChatEvent::turnComplete()}},
        {"no text at all", "", 0, false, {ChatEvent::turnComplete()}},
        {"a failing agent", R"({"type":"content_block_delta","delta":{"text":"a"}}
)", 2, true, {ChatEvent::token("a"), ChatEvent::error("Claude CLI exited with code 2")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The turn must finish first: the next line reads the arguments that this run recorded.
        EXPECT_EQ(run(provider(agent(c.output, c.code), c.withServer)), c.events);
        EXPECT_EQ(recordedArgs().contains("--mcp-config"), c.withServer);
    }
}

TEST_F(CLIStreamingProviderRun, CancelStopsTheAgentAndTheTurnEndsWithItsExit)
{
    // The line feed lets the provider read the delta while the agent is still running. With exec,
    // sleep takes over the script's process, so a signal sent to the agent reaches sleep itself
    // and not a shell waiting for it.
    auto p = provider(agent("", 0, "printf '%s\\n' '{\"type\":\"content_block_delta\",\"delta\":{\"text\":\"a\"}}'\nexec sleep 10\n"));
    ChatEventStream stream = p->stream("Sys", {{{"role", "user"}, {"content", "Plan"}}}, {});
    // Waiting for the token proves that the agent has started before it is cancelled.
    EXPECT_EQ(test::runTask(stream.next()), ChatEvent::token("a"));
    p->cancel();
    // A second cancel must add neither an event nor an error.
    p->cancel();
    // 15 is the number of SIGTERM. The turn ends by the agent's exit, and the "a" already received
    // is not completed as a message.
    EXPECT_EQ(test::runTask(stream.next()), ChatEvent::error("Claude CLI exited with code 15"));
    EXPECT_EQ(test::runTask(stream.next()), std::nullopt);

    auto missing = provider(dir.filePath("no-such-agent"));
    const std::vector<ChatEvent> got = run(missing);
    ASSERT_EQ(got.size(), 1u);
    // Only the start is compared, since the rest gives the reason for the failed launch. This one
    // error is the whole turn.
    EXPECT_TRUE(got[0].text.startsWith("Failed to launch Claude CLI: "));
}

}  // namespace
}  // namespace wendril
