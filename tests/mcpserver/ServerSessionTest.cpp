/*
 * Sends raw JSON-RPC lines to an MCP server session and checks the exact bytes, the parsed values
 * and the database rows that result. The session tests share a fixture that joins the session to
 * an in-memory database, a fixed clock and a preference store, so a test can change stored state
 * between two calls and see the next call react. Each request sent through the fixture leaves its
 * whole outcome behind, raw reply and diagnostic, for checks that parsing would blur. The
 * remaining tests call the parts around a session directly: string escaping, diagnostic text,
 * command-line arguments and the splitting of input into lines. The splitter tests feed chunks
 * that break at awkward places, since it carries state from one read to the next.
 */
#include "coding/Records.h"
#include "mcpserver/ServerSession.h"
#include "models/ThingsWriteBack.h"
#include "platform/MemoryPreferenceStore.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <vector>

namespace wendril {
namespace {

using test::utc;

// Answers with no value and an error text, so a session can be built and its tools listed without
// a network.
class NoWebSearch final : public WebSearch {
public:
    Result search(const QString&) override { return {std::nullopt, QStringLiteral("offline")}; }
};

// GoogleTest builds a new fixture for each test, so tasks and preferences written by one test are
// not seen by another. Within a test the session and its database live on from call to call.
class ServerSessionTest : public ::testing::Test {
protected:
    // The reply to one line, parsed; an empty object when there is none.
    QJsonObject reply(const QByteArray& line)
    {
        // The outcome is kept whole because the parsed object loses the raw bytes and carries no
        // diagnostic. The next call overwrites it, so check it before sending another line.
        last = session.handleLine(line);
        if (!last.reply)
            return {};
        // Replies are lines themselves: a raw line feed inside one would make the client read two
        // broken messages.
        EXPECT_FALSE(last.reply->contains('\n'));
        // A reply that does not parse, or is not an object, also comes out as an empty object
        // here. Where that must be told apart from silence, look at the outcome's own reply.
        return QJsonDocument::fromJson(*last.reply).object();
    }

    // The tools' answers checked here are JSON documents carried as a string, so callers parse the
    // returned text a second time. If a member is missing on the way down, as in a JSON-RPC error,
    // the result is an empty string.
    static QString text(const QJsonObject& response)
    {
        return response[QStringLiteral("result")][QStringLiteral("content")][0][QStringLiteral("text")].toString();
    }

    // Keep the session below the members it is built from: C++ initialises members in the order
    // they are declared, whatever order the initialisers mention them in.
    std::unique_ptr<DatabaseQueue> database = test::migratedMemoryDatabase();
    // The time of day matters to the time zone test: 09:00 UTC falls on different days for the
    // application in Tokyo and in Los Angeles.
    FixedClock clock{utc(2026, 12, 16, 9, 0, 0)};
    NoWebSearch web;
    // Shared with the contract below, so a value a test sets here is visible to the session that
    // was already built.
    std::shared_ptr<MemoryPreferenceStore> applicationPreferences = std::make_shared<MemoryPreferenceStore>();
    ThingsBackendContract contract{applicationPreferences};
    // The calendar is passed as a function, not a value. Here it is pinned to UTC, so that dates
    // do not depend on the zone of the machine running the tests.
    ServerSession session{{*database, clock, [] { return Calendar(QTimeZone::utc()); }, web, contract}};
    ServerSession::Outcome last;
};

TEST_F(ServerSessionTest, InitializeAndToolListKeepTheRequestId)
{
    // The client asks for a protocol version the server does not speak; the answer must name the
    // server's own version, not echo the request.
    const QJsonObject initialized = reply(
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2099-01-01"}})");
    EXPECT_EQ(initialized[QStringLiteral("jsonrpc")], QStringLiteral("2.0"));
    EXPECT_EQ(initialized[QStringLiteral("id")], 1);
    const QJsonObject result = initialized[QStringLiteral("result")].toObject();
    EXPECT_EQ(result[QStringLiteral("protocolVersion")], QStringLiteral("2024-11-05"));
    // Compared as whole objects, so an extra capability fails the test just as a missing one does.
    EXPECT_EQ(result[QStringLiteral("capabilities")], QJsonObject({{QStringLiteral("tools"), QJsonObject()}}));
    EXPECT_EQ(result[QStringLiteral("serverInfo")],
        QJsonObject({{QStringLiteral("name"), QStringLiteral("wendril-mcp")}, {QStringLiteral("version"), QStringLiteral("1.0")}}));

    // Ids come back exactly as sent, null and objects included; "initialize"
    // is not needed first.
    const QJsonObject listed = reply(R"({"id":null,"method":"tools/list"})");
    EXPECT_TRUE(listed.contains(QStringLiteral("id")));
    EXPECT_TRUE(listed[QStringLiteral("id")].isNull());
    // The count is exact: adding or removing a tool means changing it here.
    EXPECT_EQ(listed[QStringLiteral("result")][QStringLiteral("tools")].toArray().size(), 31);
    EXPECT_EQ(reply(R"({"id":{"n":[1,"a"]},"method":"tools/list"})")[QStringLiteral("id")],
        QJsonObject({{QStringLiteral("n"), QJsonArray{1, QStringLiteral("a")}}}));
    EXPECT_EQ(reply(R"({"id":"abc","method":"initialize"})")[QStringLiteral("id")], QStringLiteral("abc"));
    // This is 2^53 + 1, the first whole number a double cannot hold; passed through one it would
    // come back as 9007199254740992.
    EXPECT_EQ(reply(R"({"id":9007199254740993,"method":"initialize"})")[QStringLiteral("id")].toInteger(),
        9007199254740993LL);
}

// An id is echoed as the bytes the request wrote: a number beyond 2^53
// would otherwise come back rounded, and 1.50 as 1.5.
TEST_F(ServerSessionTest, RequestIdsComeBackByteForByte)
{
    const QByteArray ids[] = {"9223372036854775809", "-9223372036854775809", "123456789012345678901234567890",
        "1.50", "1E2", "-0", R"("a\u0041\"b")", R"([1, {"id" : 2}])", "null"};
    for (const QByteArray& id : ids) {
        for (const QByteArray& line : {R"({"jsonrpc":"2.0","method":"ping","id":)" + id + "}",
                 R"({ "id" : )" + id + R"( , "method" : "initialize", "params" : {"id" : 3}})",
                 R"({"\u0069d":)" + id + R"(,"method":"tools/list"})",
                 R"({"id":"first","method":"ping","id":)" + id + "}"}) {  // the last one counts
            // The parsed object is ignored on purpose: parsing would already turn 1.50 into 1.5
            // and hide the difference this test looks for.
            reply(line);
            ASSERT_TRUE(last.reply) << line.constData();
            const QByteArray& written = *last.reply;
            // The comma or brace after the id makes the match exact; without it, 1.50 would also
            // be found in a reply that said 1.500.
            EXPECT_TRUE(written.contains("\"id\":" + id + ",") || written.contains("\"id\":" + id + "}"))
                << written.left(200).constData();
            EXPECT_FALSE(QJsonDocument::fromJson(written).isNull()) << written.left(200).constData();
            // The losing duplicate must leave no trace. The search covers the whole reply, tool
            // list included, so the word must not occur in a tool's description either.
            EXPECT_FALSE(written.contains("first")) << written.left(200).constData();
        }
    }
}

// Half of a surrogate pair cannot be written as UTF-8: it is stored as the
// replacement character, and whole pairs are kept.
TEST_F(ServerSessionTest, LoneSurrogateEscapesAreStoredAsTheReplacementCharacter)
{
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {R"(A\ud800B)", QStringLiteral("A\uFFFDB")},
        {R"(\udc00)", QStringLiteral("\uFFFD")},
        {R"(\uDC00\uD800)", QStringLiteral("\uFFFD\uFFFD")},
        {R"(x\ud83d)", QStringLiteral("x\uFFFD")},
        {R"(\ud83d\ude00 pair)", QStringLiteral("\U0001F600 pair")},
        {R"(\\ud800 as text)", QStringLiteral("\\ud800 as text")},
        {R"(\\\ud800 after a backslash)", QStringLiteral("\\\uFFFD after a backslash")},
        {R"(x\n\"\udc00 after escapes)", QStringLiteral("x\n\"\uFFFD after escapes")},
        {R"(at the end \ud800)", QStringLiteral("at the end \uFFFD")},
    };
    int id = 0;
    for (const auto& [written, stored] : cases) {
        const QJsonObject created = reply(R"({"id":)" + QByteArray::number(++id)
            + R"(,"method":"tools/call","params":{"name":"create_task","arguments":{"title":")" + written + R"("}}})");
        const QString taskId = QJsonDocument::fromJson(text(created).toUtf8())[QStringLiteral("task_id")].toString();
        // Stops the test here, because the query below dereferences its result without a check and
        // would find no row for an empty id.
        ASSERT_FALSE(taskId.isEmpty()) << text(created).toStdString();
        // The title is read from the table, not from a reply, so the check is on what was stored
        // and not on how an answer is written.
        const QString title = database->read([&](Database& db) {
            return *db.fetchValue<QString>(QStringLiteral("SELECT title FROM task WHERE id = ?"), {taskId});
        });
        EXPECT_EQ(title, stored) << written.constData();
    }
}

TEST_F(ServerSessionTest, UnknownMethodsAreErrorsAndMessagesWithoutIdGetNoReply)
{
    // This server has no "ping", so the call gets -32601, the JSON-RPC code for a method not
    // found, and an error takes the place of the result.
    const QJsonObject ping = reply(R"({"id":7,"method":"ping"})");
    EXPECT_EQ(ping[QStringLiteral("id")], 7);
    EXPECT_FALSE(ping.contains(QStringLiteral("result")));
    EXPECT_EQ(ping[QStringLiteral("error")],
        QJsonObject({{QStringLiteral("code"), -32601}, {QStringLiteral("message"), QStringLiteral("Method not found: ping")}}));
    // A missing method and one that is not a string both count as the empty name, so the message
    // ends right after the colon and space.
    EXPECT_EQ(reply(R"({"id":8})")[QStringLiteral("error")][QStringLiteral("message")], QStringLiteral("Method not found: "));
    EXPECT_EQ(reply(R"({"id":8,"method":42})")[QStringLiteral("error")][QStringLiteral("message")],
        QStringLiteral("Method not found: "));
    // Method names are compared with their case: "Initialize" is not "initialize".
    EXPECT_EQ(reply(R"({"id":8,"method":"Initialize"})")[QStringLiteral("error")][QStringLiteral("code")], -32601);

    // Silence has several causes here: no id, even for a method that would otherwise answer; the
    // "notifications/initialized" method, even with an id; and a line that is blank or empty.
    for (const QByteArray& line : {QByteArray(R"({"method":"notifications/cancelled","params":{"requestId":3}})"),
             QByteArray(R"({"method":"initialize"})"), QByteArray(R"({"method":"notifications/initialized","id":4})"),
             QByteArray("   "), QByteArray("")}) {
        EXPECT_TRUE(reply(line).isEmpty()) << line.constData();
        // These lines are ignored, not faulty, so nothing may be reported for them either.
        EXPECT_FALSE(last.diagnostic) << line.constData();
    }
}

// A client that sent an id with a broken line must not wait for ever: the
// line is answered as JSON-RPC answers it, with a null id, and shown on
// standard error.
TEST_F(ServerSessionTest, LinesThatAreNotRequestsAreAnsweredWithAnErrorAndShownOnStandardError)
{
    // The JSON-RPC codes tell two cases apart: text that is not JSON at all is a parse error,
    // while valid JSON that is not an object, such as 42 or a list, is an invalid request.
    constexpr int parseError = -32700;
    constexpr int invalidRequest = -32600;
    // Eight characters of opening and 300 of filler; the diagnostic keeps the first 100
    // characters, so the opening and 92 times x.
    const QByteArray longLine = "{\"id\":1," + QByteArray(300, 'x');
    // In the emoji case the brace uses up one of the 100 characters, which leaves 99 emoji,
    // although each takes four bytes and two UTF-16 units. Bytes that are not UTF-8 become
    // replacement characters one by one: the overlong spaces of two, three and four bytes give
    // two, three and four of them. After \xc3 the byte \x28 is no continuation, so it stays as the
    // "(" it is.
    const struct {
        QByteArray line;
        int code;
        // The expected diagnostic, not the message inside the JSON error, which is a fixed text
        // for each code.
        QString message;
    } cases[] = {
        {"[1,2]", invalidRequest, QStringLiteral("Invalid JSON: [1,2]")},
        {"  42  ", invalidRequest, QStringLiteral("Invalid JSON: 42")},
        {"\"text\"", invalidRequest, QStringLiteral("Invalid JSON: \"text\"")},
        {"{\"id\":1,", parseError, QStringLiteral("Invalid JSON: {\"id\":1,")},
        {longLine, parseError, QStringLiteral("Invalid JSON: ") + QString::fromLatin1(longLine.left(100))},
        // Cut after 100 characters, not bytes, and never inside a character.
        {QString(QStringLiteral("é")).repeated(150).toUtf8(), parseError,
            QStringLiteral("Invalid JSON: ") + QString(QStringLiteral("é")).repeated(100)},
        {QString(QStringLiteral("中")).repeated(150).toUtf8(), parseError,
            QStringLiteral("Invalid JSON: ") + QString(QStringLiteral("中")).repeated(100)},
        // An emoji, a flag or a letter with its accent is one character.
        {QByteArray("{") + QString(QStringLiteral("😀")).repeated(120).toUtf8(), parseError,
            QStringLiteral("Invalid JSON: {") + QString(QStringLiteral("😀")).repeated(99)},
        {QString(QStringLiteral("\U0001F1E9\U0001F1EA")).repeated(120).toUtf8(), parseError,
            QStringLiteral("Invalid JSON: ") + QString(QStringLiteral("\U0001F1E9\U0001F1EA")).repeated(100)},
        {QString(QStringLiteral("e\u0301")).repeated(120).toUtf8(), parseError,
            QStringLiteral("Invalid JSON: ") + QString(QStringLiteral("e\u0301")).repeated(100)},
        {"\xff\xfe{}", parseError,
            QStringLiteral("Invalid JSON: ") + QString(QChar::ReplacementCharacter).repeated(2) + QStringLiteral("{}")},
        // Bytes that are not UTF-8 inside an otherwise whole request.
        {"{\"id\":7,\"method\":\"tools/list\",\"x\":\"\xc3\x28\"}", parseError,
            QStringLiteral("Invalid JSON: {\"id\":7,\"method\":\"tools/list\",\"x\":\"") + QChar::ReplacementCharacter
                + QStringLiteral("(\"}")},
        // Overlong forms of a space at a line's ends are not UTF-8, so not
        // trimmed as white space.
        {"{\"id\":8,\"method\":\"tools/list\"}\xc0\xa0", parseError,
            QStringLiteral("Invalid JSON: {\"id\":8,\"method\":\"tools/list\"}") + QString(QChar::ReplacementCharacter).repeated(2)},
        {"\xe0\x80\xa0{\"id\":8,\"method\":\"tools/list\"}", parseError,
            QStringLiteral("Invalid JSON: ") + QString(QChar::ReplacementCharacter).repeated(3) + QStringLiteral("{\"id\":8,\"method\":\"tools/list\"}")},
        {"{\"id\":8,\"method\":\"tools/list\"}\xf0\x80\x80\xa0", parseError,
            QStringLiteral("Invalid JSON: {\"id\":8,\"method\":\"tools/list\"}") + QString(QChar::ReplacementCharacter).repeated(4)},
    };
    for (const auto& c : cases) {
        const QJsonObject answer = reply(c.line);
        EXPECT_EQ(answer[QStringLiteral("jsonrpc")], QStringLiteral("2.0")) << c.line.constData();
        // The id is null even when the broken line visibly holds one, such as 7 or 8: a line that
        // fails to parse is not searched for its id.
        EXPECT_TRUE(answer.contains(QStringLiteral("id")) && answer[QStringLiteral("id")].isNull()) << c.line.constData();
        EXPECT_EQ(answer[QStringLiteral("error")][QStringLiteral("code")], c.code) << c.line.constData();
        // The client gets the fixed text only; the offending input is quoted in the diagnostic,
        // not in the reply.
        EXPECT_EQ(answer[QStringLiteral("error")][QStringLiteral("message")],
            c.code == parseError ? QStringLiteral("Parse error") : QStringLiteral("Invalid Request"));
        EXPECT_FALSE(answer.contains(QStringLiteral("result")));
        EXPECT_EQ(last.diagnostic, c.message) << c.line.constData();
    }
}

TEST_F(ServerSessionTest, ToolCallsAnswerInOneTextItemAndFlagFailures)
{
    const QJsonObject created = reply(
        R"({"id":1,"method":"tools/call","params":{"name":"create_task","arguments":{"title":"Call the bank"}}})");
    const QJsonObject createdResult = created[QStringLiteral("result")].toObject();
    // Success is shown by the flag's absence, not by a false value, so a client must not expect
    // the member to be there.
    EXPECT_FALSE(createdResult.contains(QStringLiteral("isError")));
    ASSERT_EQ(createdResult[QStringLiteral("content")].toArray().size(), 1);
    EXPECT_EQ(createdResult[QStringLiteral("content")][0][QStringLiteral("type")], QStringLiteral("text"));
    const QJsonObject answer = QJsonDocument::fromJson(text(created).toUtf8()).object();
    EXPECT_EQ(answer[QStringLiteral("success")], true);
    const QString taskId = answer[QStringLiteral("task_id")].toString();

    // Uses the id from the first answer, which shows that a task created by one call can be found
    // by the next.
    const QJsonObject fetched = reply(QStringLiteral(R"({"id":2,"method":"tools/call","params":{"name":"get_task","arguments":{"task_id":"%1"}}})")
                                          .arg(taskId).toUtf8());
    EXPECT_EQ(QJsonDocument::fromJson(text(fetched).toUtf8())[QStringLiteral("title")], QStringLiteral("Call the bank"));

    // A failure keeps its text and is flagged; a non-object "arguments" counts
    // as none, a non-string name as the empty name.
    const QJsonObject missingTitle
        = reply(R"({"id":3,"method":"tools/call","params":{"name":"create_task","arguments":"title"}})");
    // A tool that fails still gives a JSON-RPC result, with the flag set; the error member is kept
    // for problems with the request itself, such as an unknown method.
    EXPECT_EQ(missingTitle[QStringLiteral("result")][QStringLiteral("isError")], true);
    EXPECT_EQ(QJsonDocument::fromJson(text(missingTitle).toUtf8())[QStringLiteral("code")], QStringLiteral("validation"));
    const QJsonObject unknown = reply(R"({"id":4,"method":"tools/call","params":{"name":17}})");
    EXPECT_EQ(unknown[QStringLiteral("result")][QStringLiteral("isError")], true);
    EXPECT_EQ(text(unknown), QStringLiteral(R"({"error":"Unknown tool: "})"));
    // The members in a document's (sorted) order, as clients have always read them.
    EXPECT_EQ(*last.reply, QByteArray(R"({"id":4,"jsonrpc":"2.0","result":{"content":[{"text":"{\"error\":\"Unknown tool: \"}","type":"text"}],"isError":true}})"));
    const QJsonObject noTask = reply(R"({"id":5,"method":"tools/call","params":{"name":"get_task","arguments":{"task_id":"nope"}}})");
    EXPECT_EQ(noTask[QStringLiteral("result")][QStringLiteral("isError")], true);

    // A call sent without an id still runs; it just is not answered.
    EXPECT_TRUE(reply(R"({"method":"tools/call","params":{"name":"create_task","arguments":{"title":"Quietly"}}})").isEmpty());
    // Nothing was answered to the call above, so its effect has to be looked up. This request also
    // leaves out "arguments" altogether, which a tool without required ones accepts.
    const QString listed = text(reply(R"({"id":6,"method":"tools/call","params":{"name":"list_tasks"}})"));
    EXPECT_TRUE(listed.contains(QStringLiteral("Quietly"))) << listed.toStdString();
}

TEST_F(ServerSessionTest, EachCallRunsUnderTheApplicationsStoredWriteBackVersion)
{
    // A Things 3 to-do takes a new title only from write-back version 2 on,
    // and the application may change its version between two calls.
    database->write([](Database& db) {
        // Inserted straight into the database so that the task carries the integration fields of a
        // to-do that belongs to Things 3.
        WendrilTask todo = test::task(QStringLiteral("T1"), QStringLiteral("Water the plants"));
        todo.integrationType = QStringLiteral("things");
        todo.integrationId = QStringLiteral("things-1");
        Records::insert(db, todo);
    });
    // The title is pasted into the JSON as it is, so pass plain text here, without quotes or
    // backslashes.
    const auto rename = [&](const char* title) {
        return reply(QStringLiteral(R"({"id":1,"method":"tools/call","params":{"name":"update_title","arguments":{"task_id":"T1","title":"%1"}}})")
                         .arg(QLatin1String(title))
                         .toUtf8());
    };
    const auto storedTitle = [&] {
        return database->read([](Database& db) { return test::stored(db, QStringLiteral("T1")).title; });
    };

    // Set after the session was built, so the rename can succeed only if the version is looked up
    // when the call runs.
    applicationPreferences->setValue(QString::fromLatin1(ThingsWriteBack::versionPreferenceKey), qint64(2));
    const QJsonObject renamed = rename("Water the ferns");
    EXPECT_FALSE(renamed[QStringLiteral("result")].toObject().contains(QStringLiteral("isError"))) << text(renamed).toStdString();
    EXPECT_EQ(storedTitle(), QStringLiteral("Water the ferns"));

    // Lowered again within the same session: a version remembered from the first call would let
    // this rename through.
    applicationPreferences->setValue(QString::fromLatin1(ThingsWriteBack::versionPreferenceKey), qint64(1));
    const QJsonObject refused = rename("Water the roses");
    EXPECT_EQ(refused[QStringLiteral("result")][QStringLiteral("isError")], true);
    EXPECT_EQ(QJsonDocument::fromJson(text(refused).toUtf8())[QStringLiteral("error")],
        QStringLiteral("Things 3 owns this title. Change it in Things 3."));
    // A refusal must leave the row alone, so the title is still the one the first rename stored.
    EXPECT_EQ(storedTitle(), QStringLiteral("Water the ferns"));

    // The version is pinned for the call only.
    EXPECT_EQ(ThingsWriteBack::backendVersion(), 0);
}

// Qt's own compact writer is the reference: whatever it produces for a text, the hand-written
// escaping must produce too, byte for byte.
TEST(ServerReplies, AnswersAreEscapedByteForByteAsADocumentWritesThem)
{
    // Every UTF-16 code unit alone (lone surrogates included), pairs, and
    // texts mixing escapes with plain and wide characters.
    std::vector<QString> texts;
    // The counter is wider than the 16-bit units it runs through; a char16_t would wrap from
    // 0xFFFF to 0 and the loop would never end.
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit)
        texts.push_back(QString(QChar(char16_t(unit))));
    // Besides an emoji, these are the first and the last code point that need a surrogate pair.
    texts.push_back(QString::fromUcs4(U"\U0001F600 \U00010000\U0010FFFF"));
    // Shaped like a tool's answer, a JSON text that is about to be put inside another one, so its
    // quotes and backslashes have to be escaped once more.
    texts.push_back(QStringLiteral("{\"error\":\"a \\\"quote\\\" \\\\ back\",\"t\":\"\u00e9\u2028\u0001\\n\"}"));
    // No high half is directly followed by a low one here, so none of the four may be joined into
    // a pair.
    texts.push_back(QString(QChar(0xD83D)) + QStringLiteral("x") + QChar(0xDE00) + QChar(0xDE00) + QChar(0xD83D));
    // A null string must still be written as a pair of quotes, not as nothing.
    texts.push_back(QString());
    // Each kind of character at each place in a run of plain ones, and runs
    // of characters that take six bytes each.
    for (const char16_t unit : {u'"', u'\\', u'\n', u'\x01', u'\x1f', u' ', u'\x7f', u'\x80', u'\xe9', u'\u2028', char16_t(0xD83D),
             char16_t(0xDE00)}) {
        // Positions 0 and 9 put the character at either end of the text, where there are no plain
        // ones before or after it. The units sit on both sides of each limit: 0x1f is escaped and
        // the space is not, 0x7f takes one byte and 0x80 two.
        for (qsizetype at = 0; at < 10; ++at) {
            QString text(10, u'a');
            text[at] = QChar(unit);
            texts.push_back(text);
        }
    }
    // The greatest growth there is: 300 units become 1800 bytes, plus the two quotes.
    texts.push_back(QString(300, QChar(u'\x01')));
    texts.push_back(QStringLiteral("plain ") + QString(200, QChar(0xD800)) + QStringLiteral(" and plain"));
    for (const QString& text : texts) {
        // A document has to have an array or object at the top, so the text is wrapped in an
        // array, and the comparison below cuts off the bracket at each end.
        const QByteArray document = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        QByteArray written;
        WendrilMCP::appendJsonString(written, text);
        // Stops at the first difference, since one mistake could otherwise be reported for
        // thousands of texts. The message names the first unit only; for the mixed texts that need
        // not be the one at fault.
        ASSERT_EQ(written, document.sliced(1, document.size() - 2)) << "code unit " << int(text.isEmpty() ? 0 : text[0].unicode());
    }
}

// Every C0 and C1 control character, DEL included, is written as an escape:
// a CSI (U+009B) alone can start a terminal's escape sequence.
TEST(ServerDiagnostics, ControlCharactersAreEscapedAndEveryOtherCharacterKept)
{
    // The cases stand on both sides of each limit: 0x1f and 0x20, 0x7e and 0x7f, 0x9f and 0xa0.
    // Escapes have four upper-case hex digits, and kept characters appear as their UTF-8 bytes.
    const struct {
        char16_t code;
        QByteArray written;
    } cases[] = {
        {0x00, "\\u0000"}, {0x0a, "\\u000A"}, {0x1b, "\\u001B"}, {0x1f, "\\u001F"},
        {0x7f, "\\u007F"}, {0x80, "\\u0080"}, {0x9b, "\\u009B"}, {0x9f, "\\u009F"},
        {0x20, " "}, {0x7e, "~"}, {0xa0, "\xc2\xa0"}, {0xe9, "\xc3\xa9"}, {0x2028, "\xe2\x80\xa8"},
    };
    for (const auto& c : cases) {
        // The letters around the character show that nothing next to it is swallowed. As a line
        // feed in the text is escaped, the one at the end is the only real one and a diagnostic
        // stays on one line.
        EXPECT_EQ(WendrilMCP::diagnosticLine(QStringLiteral("a") + QChar(c.code) + QStringLiteral("b")),
            "a" + c.written + "b\n")
            << "U+" << std::hex << int(c.code);
    }
}

TEST(ServerArguments, TheFirstDbPathOptionNamesTheDatabase)
{
    using WendrilMCP::databasePathArgument;
    const auto args = [](std::initializer_list<const char*> list) {
        // The list starts with the program's name, as an application's arguments do.
        QStringList result{QStringLiteral("wendril-mcp")};
        for (const char* item : list)
            result << QString::fromUtf8(item);
        return result;
    };
    EXPECT_EQ(databasePathArgument(args({})), std::nullopt);
    // An option with nothing after it counts as not given.
    EXPECT_EQ(databasePathArgument(args({"--db-path"})), std::nullopt);
    EXPECT_EQ(databasePathArgument(args({"--verbose", "--db-path", "a.db", "--db-path", "b.db"})), QStringLiteral("a.db"));
    // Whatever follows the option is its value, even if it looks like an option itself.
    EXPECT_EQ(databasePathArgument(args({"--db-path", "--db-path"})), QStringLiteral("--db-path"));
    // An empty value is still a value: the result holds an empty string, which does not compare
    // equal to no result.
    EXPECT_EQ(databasePathArgument(args({"--db-path", ""})), QString());
    EXPECT_EQ(databasePathArgument(args({"--db-path=a.db"})), std::nullopt);
}

TEST(ServerLines, BreaksAreLineFeedsCarriageReturnsOrBoth)
{
    const auto split = [](const std::vector<QByteArray>& chunks) {
        ServerLoop::LineSplitter splitter;
        QList<QByteArray> lines;
        const auto collect = [&](QByteArrayView line, bool truncated) {
            EXPECT_FALSE(truncated);
            // Copied, because a view does not own its bytes and the list outlives the callback.
            lines << line.toByteArray();
        };
        for (const QByteArray& chunk : chunks)
            splitter.feed(chunk, collect);
        // Hands over a last line that has no break, such as the "d" in the first case below; when
        // nothing is left over, it adds no line.
        splitter.finish(collect);
        return lines;
    };
    using Lines = QList<QByteArray>;
    EXPECT_EQ(split({"a\nb\r\nc\rd"}), (Lines{"a", "b", "c", "d"}));
    // The line feed that opens the second read belongs to the carriage return before it; counted
    // separately, it would put an empty line between a and b.
    EXPECT_EQ(split({"a\r", "\nb\n"}), (Lines{"a", "b"}));  // CR LF split over two reads
    EXPECT_EQ(split({"ab", "c", "\n", "d"}), (Lines{"abc", "d"}));
    // A break ends a line and does not start one: two breaks make two empty lines, not three.
    EXPECT_EQ(split({"\n\n"}), (Lines{"", ""}));
    EXPECT_EQ(split({""}), Lines{});
}

// A line of exactly the cap is whole; one byte more is cut, whether its
// break comes in the same read or in the next one.
TEST(ServerLines, ALineIsCutOnlyPastTheCap)
{
    constexpr qsizetype cap = ServerLoop::maximumLineBytes;
    const struct {
        const char* name;
        qsizetype length;
        bool breakInTheNextRead;
    } cases[] = {
        {"at the cap, break in the same read", cap, false},
        {"one past the cap, break in the same read", cap + 1, false},
        {"at the cap, break in the next read", cap, true},
        {"one past the cap, break in the next read", cap + 1, true},
    };
    for (const auto& c : cases) {
        ServerLoop::LineSplitter splitter;
        // Sizes and flags are enough to tell the cases apart and avoid keeping copies of lines as
        // long as the cap.
        std::vector<std::pair<qsizetype, bool>> seen;
        const auto collect = [&](QByteArrayView line, bool truncated) { seen.emplace_back(line.size(), truncated); };
        QByteArray line(c.length, 'x');
        if (c.breakInTheNextRead) {
            // At the end of this read the line may be exactly full with no break seen yet, so the
            // splitter must not call it cut until another byte of the line arrives.
            splitter.feed(line, collect);
            splitter.feed("\n", collect);
        } else {
            line += '\n';
            splitter.feed(line, collect);
        }
        // A short line follows to show that the splitter has recovered: the byte past the cap must
        // be dropped, not carried into this line.
        splitter.feed("{}\n", collect);
        // With a length of cap + 1 the first entry is (cap, true), with a length of cap it is
        // (cap, false); the "{}" is whole in both.
        const std::vector<std::pair<qsizetype, bool>> expected = {
            {std::min(c.length, cap), c.length > cap}, {qsizetype(2), false}};
        EXPECT_EQ(seen, expected) << c.name;
    }
}

TEST(ServerLines, AnEndlessLineIsCutAndTheNextLineStillArrives)
{
    ServerLoop::LineSplitter splitter;
    std::vector<std::pair<qsizetype, bool>> seen;
    QByteArray last;
    const auto collect = [&](QByteArrayView line, bool truncated) {
        seen.emplace_back(line.size(), truncated);
        // Eight bytes are just enough for the short line checked at the end, and save copying the
        // huge one. Each line replaces the one before, so the last line's text remains.
        last = line.first(std::min<qsizetype>(line.size(), 8)).toByteArray();
    };
    const QByteArray chunk(16 * 1024 * 1024, 'x');
    splitter.feed("[", collect);
    for (int i = 0; i < 5; ++i)  // 80 MiB, more than a line may hold
        splitter.feed(chunk, collect);
    // The first line feed ends the endless line; what follows must be read as a new request.
    splitter.feed("\n{\"id\":1}\n", collect);
    // The entries are indexed below, so the count has to be right first. It also shows that the
    // cut line is handed over once, not in pieces.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::pair(ServerLoop::maximumLineBytes, true));
    EXPECT_EQ(seen[1], std::pair(qsizetype(8), false));
    EXPECT_EQ(last, "{\"id\":1}");
}


// Served as the program serves, the session reads the device's zone at
// every call (here from TZ, where this system takes it from): a change while
// it runs counts from the next call.
TEST_F(ServerSessionTest, TodayFollowsAZoneChangedWhileTheServerRuns)
{
    // TZ as it was, whatever the test's end.
    struct RestoredZone {
        // Needed beside the value because qgetenv gives an empty array both for an unset variable
        // and for an empty one, and the two must be restored differently.
        bool had = qEnvironmentVariableIsSet("TZ");
        QByteArray value = qgetenv("TZ");
        // Done in a destructor so that it also happens when the test returns early; the variable
        // belongs to the whole process and would otherwise change the zone for later tests.
        ~RestoredZone() { had ? void(qputenv("TZ", value)) : void(qunsetenv("TZ")); }
    } restoredZone;
    // A second session on the fixture's database and clock. It takes the device's zone, where the
    // fixture's own session is fixed to UTC.
    ServerSession device{ServerSession::onThisComputer(*database, clock, web, contract)};
    // Pins the task and returns the day the server chose for it. If there is no usable answer the
    // day is an empty string, so the comparison fails instead of the test crashing.
    const auto pinnedDay = [&](int id, const QString& taskId) {
        const ServerSession::Outcome outcome = device.handleLine(
            QStringLiteral(R"({"id":%1,"method":"tools/call","params":{"name":"pin_task","arguments":{"task_id":"%2","section":"big3"}}})")
                .arg(id)
                .arg(taskId)
                .toUtf8());
        EXPECT_TRUE(outcome.reply);
        const QString answer = text(QJsonDocument::fromJson(outcome.reply.value_or(QByteArray())).object());
        return QJsonDocument::fromJson(answer.toUtf8())[QStringLiteral("date")].toString();
    };
    // The number fills both places marked %1, so request 1 creates a task titled "T1".
    const auto created = [&](int id) {
        const ServerSession::Outcome outcome = device.handleLine(
            QStringLiteral(R"({"id":%1,"method":"tools/call","params":{"name":"create_task","arguments":{"title":"T%1"}}})")
                .arg(id)
                .toUtf8());
        const QString answer = text(QJsonDocument::fromJson(outcome.reply.value_or(QByteArray())).object());
        return QJsonDocument::fromJson(answer.toUtf8())[QStringLiteral("task_id")].toString();
    };

    // 09:00 UTC is 18:00 in Tokyo, and 01:00 in Los Angeles, before that
    // day's 05:00 start.
    qputenv("TZ", "Asia/Tokyo");
    // The inner call has to run first, which is why it takes the lower request id.
    EXPECT_EQ(pinnedDay(2, created(1)), QStringLiteral("2026-12-16"));
    qputenv("TZ", "America/Los_Angeles");
    // The clock has not moved and the session is the same one, so the earlier day can come only
    // from the new zone.
    EXPECT_EQ(pinnedDay(4, created(3)), QStringLiteral("2026-12-15"));
}

}  // namespace
}  // namespace wendril
