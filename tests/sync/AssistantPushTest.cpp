/*
 * Tests how pending assistant records (memories, activity logs, sessions and messages) leave the
 * local database in bulk requests and are then marked as sent. The fixture joins a database, a
 * fake backend and an engine whose pushRecords runs the assistant stages alone. A test writes
 * rows, pushes, then compares the requests the backend recorded, the rows still pending and the
 * ledger of failed kinds. Route handlers that change rows while a request is being answered place
 * an edit between the stage's read and its mark. The Kind constants let one test body run against
 * each of the four tables.
 */
#include "api/WendrilAPI.h"
#include "coding/Records.h"
#include "models/AIMemory.h"
#include "models/AIMessage.h"
#include "models/AISession.h"
#include "models/ActivityLog.h"
#include "sql/Database.h"
#include "sync/AssistantPushRows.h"
#include "sync/AssistantPushStage.h"
#include "sync/PushLedger.h"
#include "sync/SyncEngine.h"
#include "support/EngineFixture.h"
#include "support/FakeBackend.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace wendril;
using test::FakeFault;
using test::FakeResponse;
using test::RecordedRequest;

namespace {

const QByteArray memoriesPath = "/api/v1/ai_memories/sync";
const QByteArray logsPath = "/api/v1/activity_logs/sync";
const QByteArray sessionsPath = "/api/v1/ai_sessions/sync";
const QByteArray messagesPath = "/api/v1/ai_messages/sync";

// The helpers give this one time to every row they add, as both creation and update time where a
// table has the two. In a request it must read "2026-03-01T09:00:00Z".
const QDateTime written = test::utc(2026, 3, 1, 9, 0, 0);

// The engine with its assistant-record step callable on its own.
class AssistantPushEngine : public SyncEngine {
public:
    using SyncEngine::SyncEngine;

    // Runs the assistant stages one after another on this engine and collects their outcomes in a
    // ledger made anew for the call, so failures of an earlier push do not show up in a later one.
    PushLedger pushRecords()
    {
        PushLedger ledger;
        for (const auto& stage : stages().assistantRecords) {
            const std::optional<QString> reason = test::runTask(stage->run(pushContext()));
            // Checked before filing: a cancelled stage leaves no entry in the ledger, and the
            // stages after it do not start.
            if (stage->wasCancelled())
                break;
            // Filed on success too, with no reason; the tests count on such an entry leaving
            // failedKinds empty. A failure does not end the loop, so the later kinds still get
            // their turn.
            ledger.file(stage->kind(), reason);
        }
        return ledger;
    }
};

// The ids of the records a bulk request carried.
QStringList recordIds(const RecordedRequest& request)
{
    // Keeps the order of the request. A body without a "records" list gives an empty list, not an
    // error, so a malformed request shows up as a wrong id list or a batch of size 0.
    QStringList ids;
    for (const QJsonValue& record : request.jsonBody().toObject().value(QStringLiteral("records")).toArray())
        ids << record.toObject().value(QStringLiteral("id")).toString();
    return ids;
}

// The backend's answer to a bulk request: how many records it took.
FakeResponse accepted(const RecordedRequest& request)
{
    // The count comes from the request itself, so two records are answered with {"data":
    // {"synced": 2}}.
    return FakeResponse::json(200, QJsonObject{{"data", QJsonObject{{"synced", recordIds(request).size()}}}});
}

// Takes every kind's requests by default. A test that needs another answer routes the same path
// again or sets a fault on it after construction, and the remaining kinds keep the plain answer.
struct AssistantPushFixture : test::EngineFixture<test::FakeBackend, AssistantPushEngine> {
    AssistantPushFixture()
    {
        for (const QByteArray& path : {memoriesPath, logsPath, sessionsPath, messagesPath})
            backend.route("POST", path, accepted);
    }

    PushLedger push() { return engine->pushRecords(); }

    void addMemory(const QString& id, const QString& content = QStringLiteral("Prefers mornings"), bool dirty = true)
    {
        write([&](Database& d) {
            Records::insert(d, AIMemory{id, AIMemory::MemoryType::global, content, written, written, dirty});
        });
    }
    // Adds `count` logs in one write. A second call on the same fixture needs its own prefix,
    // since the numbering starts at 0 each time.
    void addLogs(int count, bool synced = false, const QString& prefix = QStringLiteral("log"))
    {
        write([&](Database& d) {
            for (int i = 0; i < count; ++i) {
                ActivityLog log = ActivityLog::makeLocal(QStringLiteral("t1"), ActivityLog::Action::created,
                    ActivityLog::Actor::user, ActivityLog::Context::manual, std::nullopt, written);
                // Replaces the id from makeLocal with a predictable one. Padding to five digits
                // makes text order match number order: i = 7 gives "log-00007", which sorts before
                // "log-00010".
                log.id = prefix + QStringLiteral("-%1").arg(i, 5, 10, QLatin1Char('0'));
                log.isSynced = synced;
                Records::insert(d, log);
            }
        });
    }
    // A name, task or week passed as std::nullopt is stored as an absent value, which the tests of
    // the mark depend on.
    void addSession(const QString& id, std::optional<QString> name = QStringLiteral("Plan"),
        std::optional<QString> taskId = std::nullopt, std::optional<QString> weekStart = std::nullopt, bool dirty = true)
    {
        write([&](Database& d) {
            Records::insert(d, AISession{id, AISession::SessionType::conversation, name, taskId, weekStart, written,
                                   written, dirty});
        });
    }
    // Adds the message's session first if there is none with that id. That session is not dirty,
    // so a test about messages does not cause a session request as well.
    void addMessage(const QString& id, const QString& content = QStringLiteral("Hello"), bool partial = false,
        bool synced = false, const QString& sessionId = QStringLiteral("chat"))
    {
        write([&](Database& d) {
            if (!d.fetchValue<QString>(QStringLiteral("SELECT id FROM ai_session WHERE id = ?"), {sessionId}))
                Records::insert(d, AISession{sessionId, AISession::SessionType::conversation, std::nullopt,
                                       std::nullopt, std::nullopt, written, written, false});
            Records::insert(d, AIMessage{id, sessionId, AIMessage::Role::user, content, written, partial, synced,
                                   std::nullopt, std::nullopt});
        });
    }
    // Fills a large backlog in writes of at most 500 rows: 10150 messages take 21 writes, the last
    // with 150. The session goes in with the first write only. Call it once per fixture, because
    // ids and session are the same on every call.
    void addMessages(int count)
    {
        for (int i = 0; i < count; i += 500) {
            write([&](Database& d) {
                if (i == 0)
                    Records::insert(d, AISession{QStringLiteral("chat"), AISession::SessionType::conversation,
                                           std::nullopt, std::nullopt, std::nullopt, written, written, false});
                for (int j = i; j < std::min(count, i + 500); ++j)
                    Records::insert(d, AIMessage{QStringLiteral("msg-%1").arg(j, 5, 10, QLatin1Char('0')),
                                           QStringLiteral("chat"), AIMessage::Role::user, QStringLiteral("Hi"),
                                           written, false, false, std::nullopt, std::nullopt});
            });
        }
    }

    // Goes past the model types, so a test can change a single column, add a trigger or store a
    // value that the models cannot read.
    void execute(const QString& sql)
    {
        write([&](Database& d) { d.execute(sql); });
    }
    // The ids of a table's rows that match `condition`, sorted.
    QStringList ids(const QString& table, const QString& condition)
    {
        // Table and condition become part of the SQL text, so both must be valid SQL written by
        // the test. The sorting lets results be compared with fixed lists whatever the order of
        // insertion.
        return read([&](Database& d) {
            QStringList result;
            for (const QString& id : d.fetchColumn<QString>(
                     QStringLiteral("SELECT id FROM %1 WHERE %2 ORDER BY id").arg(table, condition)))
                result << id;
            return result;
        });
    }
    // The number of records in each request to `path`, in order.
    std::vector<qsizetype> batchSizes(const QByteArray& path) const
    {
        // Counts refused requests as well as accepted ones, since it reads what the backend
        // recorded. Requests of earlier pushes are included until clearRequests is called.
        std::vector<qsizetype> sizes;
        for (const RecordedRequest& request : backend.requests("POST", path))
            sizes.push_back(recordIds(request).size());
        return sizes;
    }
    QStringList sentIds(const QByteArray& path) const
    {
        // Joins the ids of all requests to the path, so a row that was sent twice appears twice.
        // An id here means the row was sent, not that the backend took it.
        QStringList ids;
        for (const RecordedRequest& request : backend.requests("POST", path))
            ids << recordIds(request);
        return ids;
    }
};

// One kind of assistant record as the tests see it.
struct Kind {
    QString name;  // filed under this
    QByteArray path;
    QString table;
    // An SQL condition, because the tables mark their rows in opposite ways: memories and sessions
    // are pending while is_dirty is 1, logs and messages while is_synced is 0.
    QString pending;  // a pending row
    // How the log line of a failed push begins; the description of the error follows it.
    QString failureLog;
    // A pending row that the push cannot read (a date that is no date).
    QString unreadableRow;
};

const Kind memories{PushKinds::memories, memoriesPath, "ai_memory", "is_dirty = 1", "AI memory push failed: ",
    "INSERT INTO ai_memory (id, type, content, created_at, updated_at, is_dirty) "
    "VALUES ('bad', 'global', 'x', 'no date', 'no date', 1)"};
// The unreadable row leaves is_synced out and so relies on the column's default to be pending.
const Kind logs{PushKinds::activityLogs, logsPath, "activity_log", "is_synced = 0", "Activity log push failed: ",
    "INSERT INTO activity_log (id, task_id, action, timestamp) VALUES ('bad', 't1', 'created', 'no date')"};
const Kind sessions{PushKinds::sessions, sessionsPath, "ai_session", "is_dirty = 1", "AI session push failed: ",
    "INSERT INTO ai_session (id, type, created_at, updated_at, is_dirty) "
    "VALUES ('bad', 'conversation', 'no date', 'no date', 1)"};
// The unreadable row names session "a", so addTwoOfEachKind has to run before it is inserted.
const Kind messages{PushKinds::messages, messagesPath, "ai_message", "is_synced = 0", "AI message push failed: ",
    "INSERT INTO ai_message (id, session_id, role, content, timestamp) VALUES ('bad', 'a', 'user', 'x', 'no date')"};
const Kind allKinds[] = {memories, logs, sessions, messages};

// Two pending rows of every kind, inserted in the order "a", "b".
void addTwoOfEachKind(AssistantPushFixture& f)
{
    for (const QString& id : {QStringLiteral("a"), QStringLiteral("b")}) {
        f.addMemory(id);
        f.write([&](Database& d) {
            ActivityLog log = ActivityLog::makeLocal(QStringLiteral("t1"), ActivityLog::Action::completed,
                ActivityLog::Actor::ai, ActivityLog::Context::morningPlanning, std::nullopt, written);
            log.id = id;
            Records::insert(d, log);
        });
        // The session must come before the message. Otherwise addMessage would create session "a"
        // itself, not dirty, and addSession would then insert the same id again. Both messages
        // belong to session "a", which the first pass adds.
        f.addSession(id);
        f.addMessage(id, QStringLiteral("Message ") + id, false, false, QStringLiteral("a"));
    }
}

// --- What is sent, and in which order -----------------------------------------

TEST(AssistantPushTest, NothingPendingSendsNoRequest)
{
    // Each row is held back for its own reason: the memory and the session are not dirty, the logs
    // and one message are already synced, and the last message is unsynced but still partial.
    AssistantPushFixture f;
    f.addMemory(QStringLiteral("clean"), QStringLiteral("Known"), false);
    f.addLogs(3, true);
    f.addSession(QStringLiteral("chat"), QStringLiteral("Old chat"), std::nullopt, std::nullopt, false);
    f.addMessage(QStringLiteral("sent"), QStringLiteral("Hello"), false, true);
    f.addMessage(QStringLiteral("streaming"), QStringLiteral("Half a repl"), true);

    const PushLedger ledger = f.push();

    EXPECT_TRUE(f.backend.writes().isEmpty());
    EXPECT_TRUE(ledger.failedKinds.isEmpty());
}

TEST(AssistantPushTest, KindsGoInOrderAsRecordsBodiesAndAreMarkedSent)
{
    AssistantPushFixture f;
    addTwoOfEachKind(f);
    const PushLedger ledger = f.push();

    QList<QByteArray> paths;
    for (const RecordedRequest& request : f.backend.writes())
        paths << request.path;
    // Comparing the whole list checks the order and also that each kind needed just one request
    // for its two rows.
    EXPECT_EQ(paths, (QList<QByteArray>{memoriesPath, logsPath, sessionsPath, messagesPath}));
    for (const Kind& kind : allKinds) {
        EXPECT_EQ(f.sentIds(kind.path), (QStringList{"a", "b"})) << kind.name.toStdString();
        EXPECT_EQ(f.ids(kind.table, kind.pending), QStringList()) << kind.name.toStdString();
    }
    EXPECT_TRUE(ledger.failedKinds.isEmpty());

    // Each record in its backend form: snake_case keys, UTC dates without
    // fractions, the whole list under "records".
    const QJsonObject body = f.backend.requests("POST", logsPath).front().jsonBody().toObject();
    // The only key allowed at the top level, so extra fields beside the list fail the test.
    EXPECT_EQ(body.keys(), QStringList{"records"});
    const QJsonObject log = body.value("records").toArray().first().toObject();
    EXPECT_EQ(log.value("task_id"), QJsonValue("t1"));
    EXPECT_EQ(log.value("actor"), QJsonValue("ai"));
    EXPECT_EQ(log.value("context"), QJsonValue("morning_planning"));
    EXPECT_EQ(log.value("timestamp"), QJsonValue("2026-03-01T09:00:00Z"));
    const QJsonObject message = f.backend.requests("POST", messagesPath).front().jsonBody()["records"][0].toObject();
    EXPECT_EQ(message.value("session_id"), QJsonValue("a"));
    EXPECT_EQ(message.value("content"), QJsonValue("Message a"));
}

// A backlog of one kind and the batch sizes expected from two pushes in a row. An empty secondPush
// means the second push sends nothing for that kind.
struct BatchCase {
    std::string name;
    bool messages;  // else activity logs
    int pending;
    std::vector<qsizetype> firstPush;
    std::vector<qsizetype> secondPush;
};

// GoogleTest finds this function by its argument type and prints the case's name in messages;
// without it the parameter would appear as raw bytes.
void PrintTo(const BatchCase& c, std::ostream* out)
{
    *out << c.name;
}

class AssistantBatchTest : public testing::TestWithParam<BatchCase> {};

TEST_P(AssistantBatchTest, SendsAtMostAHundredPerRequestAndAHundredAndOneRequestsPerPush)
{
    const BatchCase& c = GetParam();
    AssistantPushFixture f;
    const Kind& kind = c.messages ? messages : logs;
    if (c.messages)
        f.addMessages(c.pending);
    else
        f.addLogs(c.pending);

    f.push();
    EXPECT_EQ(f.batchSizes(kind.path), c.firstPush);
    const QStringList sent = f.sentIds(kind.path);
    // A set drops repeated ids, so the two sizes are equal only if no row was sent twice.
    EXPECT_EQ(QSet<QString>(sent.begin(), sent.end()).size(), sent.size()) << "a row went twice";
    // Rows beyond the limit of a push must still be pending: with 10150 rows, 10100 are sent and
    // 50 remain.
    EXPECT_EQ(f.ids(kind.table, kind.pending).size(), c.pending - sent.size());

    // Without this, batchSizes would list the first push's requests again in front of the
    // second's.
    f.backend.clearRequests();
    f.push();
    EXPECT_EQ(f.batchSizes(kind.path), c.secondPush);
    EXPECT_EQ(f.ids(kind.table, kind.pending), QStringList());
}

std::vector<qsizetype> fullBatches(int count, std::vector<qsizetype> tail = {})
{
    // Parentheses are needed here: they make `count` elements of 100, while braces would make a
    // list of two elements. For 101 the batches add up to 10100 rows.
    std::vector<qsizetype> sizes(size_t(count), 100);
    sizes.insert(sizes.end(), tail.begin(), tail.end());
    return sizes;
}

// The sizes sit on the edges. Exactly 100 rows must not lead to an empty second request, 101 leave
// a batch of one, and 10150 are more than 101 requests can carry, so the last 50 wait for the
// second push.
INSTANTIATE_TEST_SUITE_P(Backlogs, AssistantBatchTest,
    testing::Values(BatchCase{"logs_250", false, 250, {100, 100, 50}, {}},
        BatchCase{"logs_exactly_100", false, 100, {100}, {}},
        BatchCase{"logs_101", false, 101, {100, 1}, {}},
        BatchCase{"logs_over_the_cap", false, 10150, fullBatches(101), {50}},
        BatchCase{"messages_250", true, 250, {100, 100, 50}, {}},
        BatchCase{"messages_over_the_cap", true, 10150, fullBatches(101), {50}}),
    test::RowName());

// In SQL, NULL = NULL is not true. A mark that compared the sent values with a plain equals sign
// would never match "bare", whose name, task and week are all absent, and the session would be
// sent again on every push.
TEST(AssistantPushTest, SessionsAreMarkedSentWhateverTheirAbsentValues)
{
    AssistantPushFixture f;
    f.addSession(QStringLiteral("bare"), std::nullopt, std::nullopt, std::nullopt);
    f.addSession(QStringLiteral("task"), QStringLiteral("About the report"), QStringLiteral("t1"));
    f.addSession(QStringLiteral("weekly"), std::nullopt, std::nullopt, QStringLiteral("2026-03-09"));

    f.push();

    EXPECT_EQ(f.sentIds(sessionsPath), (QStringList{"bare", "task", "weekly"}));
    EXPECT_EQ(f.ids("ai_session", "is_dirty = 1"), QStringList());
}

TEST(AssistantPushTest, PartialAndBlankMessagesAreNeverSentNorMarked)
{
    AssistantPushFixture f;
    // Blanks around real text do not make a message blank, so this is the one row that may be
    // sent.
    f.addMessage(QStringLiteral("done"), QStringLiteral("  Plan the week  "));
    f.addMessage(QStringLiteral("empty"), QString());
    f.addMessage(QStringLiteral("spaces"), QStringLiteral("    "));
    f.addMessage(QStringLiteral("breaks"), QStringLiteral(" \n\t\r\n "));
    f.addMessage(QStringLiteral("streaming"), QStringLiteral("Half a repl"), true);

    // Pushed twice, because the skipped rows stay pending and are met again. The list below covers
    // both pushes, so "done" must appear in it once.
    f.push();
    f.push();

    EXPECT_EQ(f.sentIds(messagesPath), QStringList{"done"});
    EXPECT_EQ(f.ids("ai_message", "is_synced = 0"), (QStringList{"breaks", "empty", "spaces", "streaming"}));

    // A reply that finished streaming goes with the next push.
    f.execute(QStringLiteral("UPDATE ai_message SET is_partial = 0, content = 'Half a reply' WHERE id = 'streaming'"));
    f.backend.clearRequests();
    f.push();
    EXPECT_EQ(f.sentIds(messagesPath), QStringList{"streaming"});
}

// --- Edits made while a request is in flight ----------------------------------

struct InFlightEditCase {
    std::string name;
    bool session;  // else a memory
    // Plain SQL that changes one column of the row.
    QString edit;  // run on row "a" while its request is in flight
};

void PrintTo(const InFlightEditCase& c, std::ostream* out)
{
    *out << c.name;
}

class AssistantInFlightEditTest : public testing::TestWithParam<InFlightEditCase> {};

TEST_P(AssistantInFlightEditTest, EditedRowStaysDirtyAndGoesAgainNextPush)
{
    const InFlightEditCase& c = GetParam();
    AssistantPushFixture f;
    const Kind& kind = c.session ? sessions : memories;
    if (c.session) {
        f.addSession(QStringLiteral("a"), QStringLiteral("Plan"), std::nullopt, std::nullopt);
        // Row "b" travels in the same request and is not edited. It must be marked although "a" is
        // not, which shows that the mark is decided row by row.
        f.addSession(QStringLiteral("b"), std::nullopt, QStringLiteral("t2"), QStringLiteral("2026-03-09"));
    } else {
        f.addMemory(QStringLiteral("a"), QStringLiteral("Prefers mornings"));
        f.addMemory(QStringLiteral("b"), QStringLiteral("Walks at noon"));
    }
    bool edited = false;
    // The handler runs after the stage has read and sent its rows and before it has the answer, so
    // the edit lands just ahead of the mark. The `edited` flag limits this to the first request,
    // leaving the second push undisturbed.
    f.backend.route("POST", kind.path, [&](const RecordedRequest& request) {
        if (!edited) {
            f.execute(c.edit);
            edited = true;
        }
        return accepted(request);
    });

    EXPECT_TRUE(f.push().failedKinds.isEmpty());
    EXPECT_EQ(f.ids(kind.table, kind.pending), QStringList{"a"});

    f.push();
    const auto requests = f.backend.requests("POST", kind.path);
    // Two requests over two pushes: the first push leaves the edited row for the next one and does
    // not send it again itself.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(recordIds(requests[1]), QStringList{"a"});
    EXPECT_EQ(f.ids(kind.table, kind.pending), QStringList());
}

// The statements touch neither is_dirty nor updated_at. A mark that looked only at those would
// take the row as unchanged and clear the flag, and the edit would never be sent. One case per
// column shows that each of these values counts.
INSTANTIATE_TEST_SUITE_P(Edits, AssistantInFlightEditTest,
    testing::Values(InFlightEditCase{"memory_content", false, "UPDATE ai_memory SET content = 'Prefers evenings' WHERE id = 'a'"},
        InFlightEditCase{"memory_type", false, "UPDATE ai_memory SET type = 'weekly' WHERE id = 'a'"},
        InFlightEditCase{"session_renamed", true, "UPDATE ai_session SET name = 'Week plan' WHERE id = 'a'"},
        InFlightEditCase{"session_name_cleared", true, "UPDATE ai_session SET name = NULL WHERE id = 'a'"},
        InFlightEditCase{"session_given_a_task", true, "UPDATE ai_session SET task_id = 't1' WHERE id = 'a'"},
        InFlightEditCase{"session_given_a_week", true, "UPDATE ai_session SET week_start = '2026-03-09' WHERE id = 'a'"},
        InFlightEditCase{"session_type", true, "UPDATE ai_session SET type = 'ritual' WHERE id = 'a'"}),
    test::RowName());

// A batch with fewer than 100 rows does not end the push: the stage looks for pending rows again
// after each one. The first log batch holds a single row, yet the log added meanwhile still goes
// in this push.
TEST(AssistantPushTest, RowsWrittenDuringABatchGoInTheNextBatchOfThePush)
{
    AssistantPushFixture f;
    f.addLogs(1);
    f.addMessage(QStringLiteral("first"));
    f.addMessage(QStringLiteral("streaming"), QStringLiteral("Half"), true);
    f.backend.route("POST", logsPath, [&](const RecordedRequest& request) {
        // The count already includes the request being answered, so 1 means the first. Adding a
        // log on every request would keep the push supplied with new rows.
        if (f.backend.count("POST", logsPath) == 1)
            f.addLogs(1, false, QStringLiteral("late"));
        return accepted(request);
    });
    f.backend.route("POST", messagesPath, [&](const RecordedRequest& request) {
        if (f.backend.count("POST", messagesPath) == 1)
            f.execute(QStringLiteral("UPDATE ai_message SET is_partial = 0, content = 'Whole' WHERE id = 'streaming'"));
        return accepted(request);
    });

    f.push();

    const auto logRequests = f.backend.requests("POST", logsPath);
    ASSERT_EQ(logRequests.size(), 2);
    EXPECT_EQ(recordIds(logRequests[0]), QStringList{"log-00000"});
    EXPECT_EQ(recordIds(logRequests[1]), QStringList{"late-00000"});
    const auto messageRequests = f.backend.requests("POST", messagesPath);
    ASSERT_EQ(messageRequests.size(), 2);
    EXPECT_EQ(recordIds(messageRequests[1]), QStringList{"streaming"});
    EXPECT_EQ(f.ids("activity_log", "is_synced = 0"), QStringList());
    EXPECT_EQ(f.ids("ai_message", "is_synced = 0"), QStringList());
}

// --- Failures -----------------------------------------------------------------

enum class Failure { ServerError, DroppedConnection, UndecodableReply, WriteBackRefused, UnreadableRow };

struct FailureCase {
    std::string name;
    Kind kind;
    Failure failure;
    QString reason;
    // 1 when the failure comes with or after the answer, 0 when the rows cannot even be read.
    int requests;  // to the failing kind's path
};

// Combines four kinds with five ways to fail into 20 cases, named like "memories_server_error".
std::vector<FailureCase> failureCases()
{
    struct Way {
        const char* name;
        Failure failure;
        const char* reason;
        int requests;
    };
    const Way ways[] = {{"server_error", Failure::ServerError, "serverError", 1},
        {"dropped_connection", Failure::DroppedConnection, "network", 1},
        {"undecodable_reply", Failure::UndecodableReply, "decoding", 1},
        {"write_back_refused", Failure::WriteBackRefused, "unknown", 1},
        {"unreadable_row", Failure::UnreadableRow, "unknown", 0}};
    const std::pair<const char*, Kind> kinds[] = {
        {"memories", memories}, {"activity_logs", logs}, {"sessions", sessions}, {"messages", messages}};
    std::vector<FailureCase> cases;
    for (const auto& [kindName, kind] : kinds) {
        for (const Way& way : ways)
            cases.push_back({std::string(kindName) + "_" + way.name, kind, way.failure, way.reason, way.requests});
    }
    return cases;
}

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class AssistantFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(AssistantFailureTest, FilesTheKindKeepsItsRowsPendingAndTheOtherKindsStillGo)
{
    const FailureCase& c = GetParam();
    AssistantPushFixture f;
    addTwoOfEachKind(f);
    switch (c.failure) {
    case Failure::ServerError: f.backend.fault("POST", c.kind.path, FakeFault::serverError(500)); break;
    case Failure::DroppedConnection: f.backend.fault("POST", c.kind.path, FakeFault::droppedConnection()); break;
    case Failure::UndecodableReply:
        // Status 200 but no "synced" count, so the reply cannot be decoded. The status alone must
        // not be enough to mark the rows.
        f.backend.route("POST", c.kind.path, FakeResponse::json(200, QJsonObject{{"ok", true}}));
        break;
    // RAISE(ABORT) undoes only the statement that fired the trigger. The mark on "a" goes away
    // only if the marks of a batch share one transaction that is rolled back as a whole.
    case Failure::WriteBackRefused:
        // Refuses the second mark, after the first has run: the whole batch
        // must stay pending.
        f.execute(QStringLiteral("CREATE TRIGGER refuse_mark BEFORE UPDATE ON %1 WHEN OLD.id = 'b' "
                                 "BEGIN SELECT RAISE(ABORT, 'marks refused'); END")
                      .arg(c.kind.table));
        break;
    case Failure::UnreadableRow: f.execute(c.kind.unreadableRow); break;
    }
    // Read after the failure has been prepared, so with an unreadable row the list is "a", "b" and
    // "bad".
    const QStringList pendingBefore = f.ids(c.kind.table, c.kind.pending);
    test::LogCapture log("wendril.core.sync");

    const PushLedger ledger = f.push();

    EXPECT_EQ(ledger.failedKinds, QSet<QString>{c.kind.name});
    EXPECT_EQ(ledger.reasons.value(c.kind.name), c.reason);
    EXPECT_EQ(f.ids(c.kind.table, c.kind.pending), pendingBefore) << "nothing of the failed kind is marked";
    EXPECT_EQ(f.backend.count("POST", c.kind.path), c.requests) << "a failed kind is not tried again in the push";
    for (const Kind& other : allKinds) {
        if (other.name == c.kind.name)
            continue;
        // This also holds when sessions are the failing kind: the messages are sent although the
        // session they belong to was not taken.
        EXPECT_EQ(f.sentIds(other.path), (QStringList{"a", "b"})) << other.name.toStdString();
        EXPECT_EQ(f.ids(other.table, other.pending), QStringList()) << other.name.toStdString();
    }
    const QStringList failures = log.matching(QStringLiteral(" push failed: "));
    ASSERT_EQ(failures.size(), 1) << failures.join('\n').toStdString();
    EXPECT_TRUE(failures.front().startsWith(c.kind.failureLog)) << failures.front().toStdString();
    EXPECT_GT(failures.front().size(), c.kind.failureLog.size()) << "the error is described";
}

INSTANTIATE_TEST_SUITE_P(Kinds, AssistantFailureTest, testing::ValuesIn(failureCases()), test::RowName());

// Each batch is marked before the next is sent. Of 250 logs the first 200 are marked, the third
// request fails, and its 50 rows alone stay pending.
TEST(AssistantPushTest, BatchesSentBeforeAFailureStayMarked)
{
    AssistantPushFixture f;
    f.addLogs(250);
    f.addSession(QStringLiteral("chat"));
    const FakeResponse ok = FakeResponse::json(200, QJsonObject{{"data", QJsonObject{{"synced", 100}}}});
    f.backend.routeSequence("POST", logsPath, {ok, ok, FakeResponse::json(500, QJsonObject{{"error", "boom"}})});

    const PushLedger ledger = f.push();

    EXPECT_EQ(f.batchSizes(logsPath), (std::vector<qsizetype>{100, 100, 50}));
    EXPECT_EQ(f.ids("activity_log", "is_synced = 0").size(), 50);
    EXPECT_EQ(ledger.failedKinds, QSet<QString>{PushKinds::activityLogs});
    EXPECT_EQ(f.sentIds(sessionsPath), QStringList{"chat"});
}

TEST(AssistantPushTest, OfflineEveryKindIsTriedAndFiled)
{
    AssistantPushFixture f;
    addTwoOfEachKind(f);
    // Points at an address where no server answers. It is declared before the engine that uses it
    // and so outlives it.
    WendrilAPI offline{test::FakeBackend::unusedAddress(), nullptr,
        [] { return std::optional<QString>(QStringLiteral("token")); }};
    AssistantPushEngine engine(offline, f.db, f.mcp, 10, 60, nullptr, f.tracker, f.clock,
        [] { return Calendar(QTimeZone::utc()); }, f.scheduler);
    test::LogCapture log("wendril.core.sync");

    const PushLedger ledger = engine.pushRecords();

    // Losing the connection on the first kind does not spare the others: each kind makes its own
    // attempt and gets its own entry.
    EXPECT_EQ(ledger.failedKinds,
        (QSet<QString>{PushKinds::memories, PushKinds::activityLogs, PushKinds::sessions, PushKinds::messages}));
    for (const Kind& kind : allKinds) {
        EXPECT_EQ(ledger.reasons.value(kind.name), QStringLiteral("network")) << kind.name.toStdString();
        EXPECT_EQ(log.matching(kind.failureLog).size(), 1) << kind.name.toStdString();
        EXPECT_EQ(f.ids(kind.table, kind.pending), (QStringList{"a", "b"})) << kind.name.toStdString();
    }
    EXPECT_TRUE(f.tracker.reports.empty()) << "a push failure is filed for the cycle, not reported here";
}

// One kind's stage on its own, with no engine: it sends only its own rows and
// gives the reason of a failure rather than filing it.
TEST(AssistantPushTest, TheStageAloneSendsOnlyItsOwnKind)
{
    AssistantPushFixture f;
    addTwoOfEachKind(f);
    AssistantPushStage stage(SyncServices{f.api, f.db, f.tracker, f.clock}, AssistantPushStage::Records::Sessions);
    EXPECT_EQ(stage.kind(), PushKinds::sessions);
    f.backend.fault("POST", sessionsPath, FakeFault::serverError(503));

    EXPECT_EQ(test::runTask(stage.run(PushContext{})), std::optional<QString>(QStringLiteral("serverError")));
    EXPECT_FALSE(stage.wasCancelled());
    EXPECT_EQ(f.ids(sessions.table, sessions.pending), (QStringList{"a", "b"}));

    f.backend.clearFaults();
    // The same stage object runs again after its failure and must succeed, so nothing of the
    // failed run may linger in it. No reason means success.
    EXPECT_EQ(test::runTask(stage.run(PushContext{})), std::nullopt);
    EXPECT_EQ(f.ids(sessions.table, sessions.pending), QStringList());
    for (const Kind& other : {memories, logs, messages}) {
        EXPECT_TRUE(f.sentIds(other.path).isEmpty()) << other.name.toStdString();
        EXPECT_EQ(f.ids(other.table, other.pending), (QStringList{"a", "b"})) << other.name.toStdString();
    }
    EXPECT_TRUE(f.tracker.reports.empty());
}

}  // namespace
