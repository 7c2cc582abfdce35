// The real wendril-mcp program, started as an agent starts it: arguments,
// exit statuses, standard error, and bad input on standard input.
#include "sql/Database.h"
#include "sql/DatabasePool.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace wendril {
namespace {

struct ServerRun {
    QList<QJsonObject> replies;
    QString errors;
    int exitCode = -1;
};

ServerRun runServer(const QStringList& arguments, const QByteArray& input,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess server;
    server.setProcessEnvironment(environment);
    server.start(QStringLiteral(WENDRIL_MCP_BINARY), arguments);
    EXPECT_TRUE(server.waitForStarted());
    server.write(input);
    server.closeWriteChannel();
    EXPECT_TRUE(server.waitForFinished(30000));
    ServerRun run;
    for (const QByteArray& line : server.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument reply = QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
        run.replies << reply.object();
    }
    run.errors = QString::fromUtf8(server.readAllStandardError());
    run.exitCode = server.exitStatus() == QProcess::NormalExit ? server.exitCode() : -1;
    return run;
}

// Creates and migrates a planner database as the application does.
void initDatabase(const QString& path)
{
    QProcess tool;
    tool.start(QStringLiteral(WENDRIL_DB_TOOL), {QStringLiteral("init"), path});
    EXPECT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
}

QString createDatabase(const test::TemporaryFolder& folder)
{
    const QString path = folder.filePath(QStringLiteral("wendril.sqlite"));
    initDatabase(path);
    return path;
}

QString toolText(const QJsonObject& reply)
{
    return reply[QStringLiteral("result")][QStringLiteral("content")][0][QStringLiteral("text")].toString();
}

QByteArray call(int id, const char* tool, const char* arguments)
{
    return QStringLiteral(R"({"jsonrpc":"2.0","id":%1,"method":"tools/call","params":{"name":"%2","arguments":%3}})")
        .arg(id)
        .arg(QString::fromLatin1(tool), QString::fromLatin1(arguments))
        .toUtf8()
        + '\n';
}

TEST(ServerProcess, ArgumentsAndDatabaseFailuresExitWithStatusOne)
{
    test::TemporaryFolder folder;
    const QString missing = folder.filePath(QStringLiteral("typo.sqlite"));
    QFile junk(folder.filePath(QStringLiteral("junk")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, '\x7f'));
    junk.close();

    const struct {
        QStringList arguments;
        QString errors;
    } cases[] = {
        {{}, QStringLiteral("Usage: wendril-mcp --db-path <path>\n")},
        {{QStringLiteral("--verbose"), QStringLiteral("--db-path")}, QStringLiteral("Usage: wendril-mcp --db-path <path>\n")},
        {{QStringLiteral("--db-path"), missing}, QStringLiteral("Failed to open database at: ") + missing + u'\n'},
        {{QStringLiteral("--db-path"), folder.path()}, QStringLiteral("Failed to open database at: ") + folder.path() + u'\n'},
        {{QStringLiteral("--db-path"), junk.fileName()}, QStringLiteral("Failed to open database at: ") + junk.fileName() + u'\n'},
        // A path cannot break the line or restyle the terminal.
        {{QStringLiteral("--db-path"), QStringLiteral("typo\n\x1b[2J.sqlite")},
            QStringLiteral("Failed to open database at: typo\\u000A\\u001B[2J.sqlite\n")},
    };
    for (const auto& c : cases) {
        const ServerRun run = runServer(c.arguments, R"({"id":1,"method":"initialize"})" "\n");
        EXPECT_EQ(run.exitCode, 1) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_TRUE(run.replies.isEmpty());
    }
    // Never an empty database left behind a mistyped path.
    EXPECT_FALSE(QFile::exists(missing));
}

// The server never migrates, so a file that is not the planner's is refused
// before anything in it changes: no write-ahead logging switched on for good.
TEST(ServerProcess, AFileThatIsNotAPlannerDatabaseIsRefusedAndLeftAsItWas)
{
    test::TemporaryFolder folder;
    const auto make = [&](const QString& name, const char* sql) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        if (sql)
            Database::open(path, Database::Mode::ReadWrite)->executeScript(QString::fromLatin1(sql));
        return path;
    };
    const QStringList paths = {
        make(QStringLiteral("empty-file"), nullptr),
        make(QStringLiteral("empty-database.sqlite"), "PRAGMA user_version = 7"),
        make(QStringLiteral("notes.sqlite"), "CREATE TABLE note (id INTEGER PRIMARY KEY, body TEXT);"
                                             "INSERT INTO note (body) VALUES ('keep me')"),
        make(QStringLiteral("other-task.sqlite"), "CREATE TABLE task (id TEXT PRIMARY KEY, title TEXT)"),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        QFile before(path);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();

        const ServerRun run = runServer({QStringLiteral("--db-path"), path}, call(1, "create_task", R"({"title":"x"})"));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.errors, QStringLiteral("Failed to open database at: ") + path + u'\n');
        EXPECT_TRUE(run.replies.isEmpty());

        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    }
}

// Nothing a client sends can cut a message on standard error short, run two
// together or reach the terminal as an escape sequence.
TEST(ServerProcess, DiagnosticsAreWholeLinesWithControlCharactersEscaped)
{
    test::TemporaryFolder folder;
    QByteArray input;
    input += QByteArray("{\"a\":\0\"b\"", 9) + "\n";
    input += "\x1b[31mred\x7f\n";
    input += R"({"id":1,"method":"ping"})" "\n";
    const ServerRun run = runServer({QStringLiteral("--db-path"), createDatabase(folder)}, input);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, QStringLiteral("Invalid JSON: {\"a\":\\u0000\"b\"\n"
                                         "Invalid JSON: \\u001B[31mred\\u007F\n"));
    ASSERT_EQ(run.replies.size(), 3);
    EXPECT_EQ(run.replies[2][QStringLiteral("id")], 1);
}

// A query of megabytes would keep every later request waiting for minutes.
TEST(ServerProcess, AnOverlongSearchIsAnsweredAtOnceAndTheNextRequestIsServed)
{
    test::TemporaryFolder folder;
    const QString path = createDatabase(folder);
    QByteArray query;
    for (int i = 0; i < 200000; ++i)
        query += "word ";
    QElapsedTimer timer;
    timer.start();
    const ServerRun run = runServer({QStringLiteral("--db-path"), path},
        call(1, "search_tasks", ("{\"query\":\"" + query + "\"}").constData()) + call(2, "list_tasks", "{}"));
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_EQ(run.replies.size(), 2) << run.errors.toStdString();
    EXPECT_EQ(toolText(run.replies[0]),
        QStringLiteral(R"({"code":"validation","error":"query is too long: at most 1000 characters.","retryable":false})"));
    EXPECT_EQ(run.replies[0][QStringLiteral("result")][QStringLiteral("isError")], true);
    EXPECT_EQ(toolText(run.replies[1]), QStringLiteral("[]"));
}

// A web look-up holds up every request behind it, so a service that stalls,
// answers without end or sends the client elsewhere costs a bounded wait.
struct WebSearchRow {
    std::string name;
    QStringList service;  // the fake service's arguments ("{port}": its own); empty: none runs
    QString baseAddress;  // empty: the fake service's
    QString answer;       // "{port}" as above
    bool isError;
    int minimumMilliseconds = 0;

    friend void PrintTo(const WebSearchRow& row, std::ostream* out) { *out << row.name; }
};

class ServerWebSearch : public ::testing::TestWithParam<WebSearchRow> {};

TEST_P(ServerWebSearch, IsBoundedAndTheNextRequestIsServed)
{
    const WebSearchRow& row = GetParam();
    QProcess service;
    QString port;
    if (!row.service.isEmpty()) {
        service.start(QStringLiteral(WENDRIL_SEARCH_SERVICE), row.service);
        ASSERT_TRUE(service.waitForReadyRead(5000));
        const QByteArray listening = service.readLine().trimmed();
        ASSERT_TRUE(listening.startsWith("port ")) << listening.constData();
        port = QString::fromLatin1(listening.mid(5));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WENDRIL_WEB_SEARCH_URL"),
        row.baseAddress.isEmpty() ? QStringLiteral("http://127.0.0.1:") + port : row.baseAddress);

    test::TemporaryFolder folder;
    const QString path = createDatabase(folder);
    QElapsedTimer timer;
    timer.start();
    const ServerRun run = runServer({QStringLiteral("--db-path"), path},
        call(1, "web_search", R"({"query":"oboe"})") + call(2, "list_tasks", "{}"), environment);
    const qint64 elapsed = timer.elapsed();

    ASSERT_EQ(run.replies.size(), 2) << run.errors.toStdString();
    QString expected = row.answer;
    expected.replace(QStringLiteral("{port}"), port);
    if (row.isError)
        expected = QJsonDocument(QJsonObject{{QStringLiteral("error"), expected}}).toJson(QJsonDocument::Compact);
    EXPECT_EQ(toolText(run.replies[0]), expected);
    EXPECT_EQ(run.replies[0][QStringLiteral("result")][QStringLiteral("isError")].toBool(), row.isError);
    EXPECT_EQ(toolText(run.replies[1]), QStringLiteral("[]"));
    EXPECT_GE(elapsed, row.minimumMilliseconds - 100);
    EXPECT_LT(elapsed, row.minimumMilliseconds + 5000);

    if (!row.service.isEmpty()) {
        service.kill();
        service.waitForFinished();
        // A redirect away was never followed.
        EXPECT_FALSE(service.readAllStandardOutput().contains("request /elsewhere"));
    }
}

INSTANTIATE_TEST_SUITE_P(Services, ServerWebSearch,
    ::testing::Values(
        WebSearchRow{"Answering", {QStringLiteral("answer")}, {}, QStringLiteral("Fake abstract"), false},
        WebSearchRow{"Silent", {QStringLiteral("silent")}, {},
            QStringLiteral("The search service did not answer within 10 seconds."), true, 10000},
        WebSearchRow{"Endless", {QStringLiteral("endless")}, {},
            QStringLiteral("The search service's answer is larger than 2 MB."), true},
        WebSearchRow{"RedirectingToAnotherHost",
            {QStringLiteral("redirect"), QStringLiteral("http://localhost:{port}/elsewhere")}, {},
            QStringLiteral("The search service redirected to another address: http://localhost:{port}"), true},
        WebSearchRow{"RedirectingWithinItsHost", {QStringLiteral("redirect"), QStringLiteral("/moved")}, {},
            QStringLiteral("Moved abstract"), false},
        WebSearchRow{"RedirectingToAnotherPortOfItsHost",
            {QStringLiteral("redirect"), QStringLiteral("http://127.0.0.1:1/elsewhere")}, {},
            QStringLiteral("The search service redirected to another address: http://127.0.0.1:1"), true},
        // An answer of exactly the cap is read whole, whether it gives its
        // length or runs until the service closes; one byte more is refused.
        WebSearchRow{"AtTheSizeCapWithItsLength", {QStringLiteral("sized"), QStringLiteral("2097152"), QStringLiteral("length")},
            {}, QStringLiteral("Sized abstract"), false},
        WebSearchRow{"OnePastTheSizeCapWithItsLength",
            {QStringLiteral("sized"), QStringLiteral("2097153"), QStringLiteral("length")}, {},
            QStringLiteral("The search service's answer is larger than 2 MB."), true},
        WebSearchRow{"AtTheSizeCapUntilItCloses", {QStringLiteral("sized"), QStringLiteral("2097152"), QStringLiteral("close")},
            {}, QStringLiteral("Sized abstract"), false},
        WebSearchRow{"OnePastTheSizeCapUntilItCloses",
            {QStringLiteral("sized"), QStringLiteral("2097153"), QStringLiteral("close")}, {},
            QStringLiteral("The search service's answer is larger than 2 MB."), true},
        // A service's error page holds no abstract: nothing found, not a failure.
        WebSearchRow{"AnErrorStatusWithAPage", {QStringLiteral("status"), QStringLiteral("503")}, {},
            QStringLiteral("No results found for: oboe"), false},
        WebSearchRow{"PlainHttpAwayFromThisComputer", {}, QStringLiteral("http://search.example"),
            QStringLiteral("The search address must use https: http://search.example"), true},
        WebSearchRow{"PlainHttpToAnAddressAwayFromThisComputer", {}, QStringLiteral("http://192.0.2.1"),
            QStringLiteral("The search address must use https: http://192.0.2.1"), true},
        // The configured address may carry secrets: only scheme, host and port are shown.
        WebSearchRow{"AddressWithSecretsShowsOnlySchemeHostAndPort", {},
            QStringLiteral("http://alice:s3cret@search.example:8080/v1?key=k3y#top"),
            QStringLiteral("The search address must use https: http://search.example:8080"), true},
        WebSearchRow{"AddressWithoutAHostShowsNothingOfIt", {}, QStringLiteral("https://alice:s3cret@/?key=k3y"),
            QStringLiteral("Invalid search address."), true}),
    test::RowName());

TEST(ServerProcess, BadLinesAreSkippedAndEveryRequestIsAnsweredInOrder)
{
    test::TemporaryFolder folder;
    const QString path = createDatabase(folder);
    const QByteArray endless = "{\"title\":\"" + QByteArray(70 * 1024 * 1024, 'a');
    QByteArray input;
    input += "\n   \n";
    input += "[1,2,3]\n42\r\n";
    input += "{\"id\":1,\"method\":\"tools/list\"\r\n";  // broken
    input += "\xc3\x28\xff\n";                          // not UTF-8
    input += endless + "\"}\n";                          // beyond any line's size
    input += R"({"id":2,"method":"tools/call","params":[1]})" "\n";
    input += call(3, "create_task", R"({"title":["not","a","string"]})");
    input += call(4, "create_task", R"({"title":"Renew passport","description":17,"planned_at":true})");
    input += R"({"method":"notifications/cancelled","params":{"requestId":2}})" "\r";
    input += call(5, "list_tasks", "{}");
    input += R"({"id":6,"method":"ping"})";  // the last line may lack its break

    const ServerRun run = runServer({QStringLiteral("--db-path"), path}, input);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.replies.size(), 10) << run.errors.toStdString();
    // Every bad line is answered, as JSON-RPC answers a line it cannot read
    // a request from: with a null id, in its place in the order.
    const int badLineCodes[] = {-32600, -32600, -32700, -32700, -32700};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(run.replies[i][QStringLiteral("id")].isNull()) << i;
        EXPECT_EQ(run.replies[i][QStringLiteral("error")][QStringLiteral("code")], badLineCodes[i]) << i;
    }
    const QList<QJsonObject> answered = run.replies.mid(5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(answered[i][QStringLiteral("id")], i + 2);
    EXPECT_EQ(toolText(answered[0]), QStringLiteral(R"({"error":"Unknown tool: "})"));
    EXPECT_EQ(answered[1][QStringLiteral("result")][QStringLiteral("isError")], true);
    EXPECT_TRUE(toolText(answered[3]).contains(QStringLiteral("Renew passport"))) << toolText(answered[3]).toStdString();
    EXPECT_EQ(answered[4][QStringLiteral("error")][QStringLiteral("code")], -32601);

    const QStringList errors = run.errors.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(errors.size(), 5) << run.errors.toStdString();
    EXPECT_EQ(errors[0], QStringLiteral("Invalid JSON: [1,2,3]"));
    EXPECT_EQ(errors[1], QStringLiteral("Invalid JSON: 42"));
    EXPECT_EQ(errors[2], QStringLiteral(R"(Invalid JSON: {"id":1,"method":"tools/list")"));
    EXPECT_TRUE(errors[3].startsWith(QStringLiteral("Invalid JSON: ")));
    EXPECT_EQ(errors[4], QStringLiteral("Invalid JSON: ") + QString::fromLatin1(endless.left(100)));
}

// Unicode white space and line breaks around a line are not part of it: a
// request padded with them is answered, and a line of nothing else is not.
TEST(ServerProcess, UnicodeSpaceAroundALineIsTrimmed)
{
    test::TemporaryFolder folder;
    const QString path = createDatabase(folder);
    QByteArray input;
    input += "{\"id\":1,\"method\":\"tools/list\"}\xc2\xa0\n";           // then U+00A0
    input += "\xe3\x80\x80\xe3\x80\x80\n";                               // U+3000 twice
    input += "\xe2\x80\xa8\xc2\x85{\"id\":2,\"method\":\"initialize\"}\t\xe2\x80\x89\n";  // U+2028 U+0085 … U+2009
    input += "\xc2\xa0";

    const ServerRun run = runServer({QStringLiteral("--db-path"), path}, input);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.replies.size(), 2) << run.errors.toStdString();
    EXPECT_EQ(run.replies[0][QStringLiteral("id")], 1);
    EXPECT_TRUE(run.replies[0][QStringLiteral("result")][QStringLiteral("tools")].isArray());
    EXPECT_EQ(run.replies[1][QStringLiteral("id")], 2);
    EXPECT_TRUE(run.replies[1][QStringLiteral("result")].isObject());
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
}

// A percentage is read as a number and stored in 64 bits, as the desktop
// program stores it; only a value past 64 bits is refused.
TEST(ServerProcess, APercentagePastThirtyTwoBitsIsStored)
{
    test::TemporaryFolder folder;
    const QString path = createDatabase(folder);
    const ServerRun created = runServer({QStringLiteral("--db-path"), path},
        call(1, "create_folder", R"({"name":"Big","percentage":3000000000})")
            + call(2, "create_folder", R"({"name":"Huge","percentage":9223372036854775808})"));
    ASSERT_EQ(created.replies.size(), 2) << created.errors.toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(toolText(created.replies[0]).toUtf8()).object();
    const QString id = answer[QStringLiteral("folder_id")].toString();
    ASSERT_FALSE(id.isEmpty()) << toolText(created.replies[0]).toStdString();
    EXPECT_TRUE(toolText(created.replies[1]).contains(QStringLiteral("percentage is out of range.")));

    const QByteArray update = QStringLiteral(
        R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"update_folder","arguments":{"folder_id":"%1","percentage":-4000000000.4}}})")
                                  .arg(id)
                                  .toUtf8()
        + '\n';
    const ServerRun listed = runServer({QStringLiteral("--db-path"), path},
        call(4, "list_folders", "{}") + update + call(5, "list_folders", "{}"));
    ASSERT_EQ(listed.replies.size(), 3) << listed.errors.toStdString();
    const auto percentageOf = [&](const QJsonObject& reply) {
        const QJsonDocument folders = QJsonDocument::fromJson(toolText(reply).toUtf8());
        for (const QJsonValue& row : folders.array())
            if (row[QStringLiteral("id")] == id)
                return row[QStringLiteral("percentage")].toDouble();
        return 0.0;
    };
    EXPECT_EQ(percentageOf(listed.replies[0]), 3000000000.0) << toolText(listed.replies[0]).toStdString();
    EXPECT_TRUE(listed.replies[1][QStringLiteral("result")][QStringLiteral("isError")].isUndefined())
        << toolText(listed.replies[1]).toStdString();
    EXPECT_EQ(percentageOf(listed.replies[2]), -4000000000.0) << toolText(listed.replies[2]).toStdString();
}

// A database in the application's own folder belongs to it: the write-back
// version the application stored decides what an agent may change on a
// Things 3 to-do, read afresh on every call.
TEST(ServerProcess, TheApplicationsStoredWriteBackVersionHoldsForItsDatabase)
{
    test::TemporaryFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("WendrilApp")));
    const QString path = folder.filePath(QStringLiteral("WendrilApp/wendril.sqlite"));
    initDatabase(path);
    Database::open(path, Database::Mode::ReadWrite, Database::Creation::MustExist)
        ->execute(QStringLiteral("INSERT INTO task (id, title, integration_type, integration_id, created_at) "
                                 "VALUES ('T1', 'Water the plants', 'things', 'things-1', '2026-03-01 09:00:00.000')"));

    const QString configuration = folder.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(configuration));
    const auto storeVersion = [&](int version) {
        QFile preferences(configuration + QStringLiteral("/com.wendril.deskapp.json"));
        ASSERT_TRUE(preferences.open(QIODevice::WriteOnly | QIODevice::Truncate));
        preferences.write(QJsonDocument(QJsonObject{{QStringLiteral("things.writeBackVersion"), version}}).toJson());
        preferences.close();
        preferences.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configuration);
    const auto rename = [&](const char* title) {
        const QByteArray arguments = QByteArray(R"({"task_id":"T1","title":")") + title + R"("})";
        const ServerRun run
            = runServer({QStringLiteral("--db-path"), path}, call(1, "update_title", arguments.constData()), environment);
        EXPECT_EQ(run.replies.size(), 1) << run.errors.toStdString();
        return run.replies.value(0);
    };

    storeVersion(2);
    const QJsonObject renamed = rename("Water the ferns");
    EXPECT_TRUE(renamed[QStringLiteral("result")][QStringLiteral("isError")].isUndefined()) << toolText(renamed).toStdString();
    storeVersion(1);
    const QJsonObject refused = rename("Water the roses");
    EXPECT_EQ(refused[QStringLiteral("result")][QStringLiteral("isError")], true);
    EXPECT_EQ(QJsonDocument::fromJson(toolText(refused).toUtf8())[QStringLiteral("error")],
        QStringLiteral("Things 3 owns this title. Change it in Things 3."));
    EXPECT_EQ(Database::open(path, Database::Mode::ReadOnly)
                  ->fetchValue<QString>(QStringLiteral("SELECT title FROM task WHERE id = 'T1'")),
        QStringLiteral("Water the ferns"));
}

// A client that stops reading (its end of the pipe closed) must not kill the
// server by SIGPIPE mid-call: the call it made is kept, the server says why
// it stops, and no later call runs.
TEST(ServerProcess, AClosedReaderStopsTheServerWithALineAfterTheCallItMade)
{
    test::TemporaryFolder folder;
    const QString path = createDatabase(folder);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    QProcess server;
    server.setChildProcessModifier([out = ends[1]] { ::dup2(out, STDOUT_FILENO); });
    server.start(QStringLiteral(WENDRIL_MCP_BINARY), {QStringLiteral("--db-path"), path});
    ASSERT_TRUE(server.waitForStarted());
    ::close(ends[1]);
    server.write(call(1, "create_task", R"({"title":"Answered into a closed pipe"})"));
    server.write(call(2, "create_task", R"({"title":"Never run"})"));
    server.closeWriteChannel();
    ASSERT_TRUE(server.waitForFinished(30000));

    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(server.readAllStandardError()),
        QStringLiteral("Standard output was closed (Broken pipe): stopping after the last call.\n"));
    std::unique_ptr<Database> db = Database::open(path, Database::Mode::ReadOnly);
    EXPECT_EQ(db->fetchValue<int>(QStringLiteral("SELECT COUNT(*) FROM task WHERE title = 'Answered into a closed pipe'")), 1);
    EXPECT_EQ(db->fetchValue<int>(QStringLiteral("SELECT COUNT(*) FROM task WHERE title = 'Never run'")), 0);
}

TEST(ServerProcess, EndOfInputRightAwayEndsQuietly)
{
    test::TemporaryFolder folder;
    const ServerRun run = runServer({QStringLiteral("--db-path"), createDatabase(folder)}, {});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.replies.isEmpty());
    EXPECT_TRUE(run.errors.isEmpty());
}

// The application writing at the same moment: a short lock is waited for, a
// lock held too long fails that one call, and serving goes on.
TEST(ServerProcess, AWriteWaitsForTheApplicationsLockAndFailsCleanlyWhenItLasts)
{
    test::TemporaryFolder folder;
    const QString path = createDatabase(folder);
    QProcess server;
    server.start(QStringLiteral(WENDRIL_MCP_BINARY), {QStringLiteral("--db-path"), path});
    ASSERT_TRUE(server.waitForStarted());
    const auto ask = [&](const QByteArray& request) {
        server.write(request);
        while (!server.canReadLine())
            if (!server.waitForReadyRead(15000))
                return QJsonObject();
        return QJsonDocument::fromJson(server.readLine()).object();
    };
    const auto holdLock = [&](QProcess& holder, const char* milliseconds) {
        holder.start(QStringLiteral(WENDRIL_LOCK_HOLDER), {path, QString::fromLatin1(milliseconds)});
        ASSERT_TRUE(holder.waitForReadyRead(5000));
        ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));
    };

    QProcess briefHolder;
    holdLock(briefHolder, "600");
    QElapsedTimer timer;
    timer.start();
    const QJsonObject waited = ask(call(1, "create_task", R"({"title":"After the app"})"));
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_FALSE(waited[QStringLiteral("result")].toObject().contains(QStringLiteral("isError"))) << toolText(waited).toStdString();
    briefHolder.waitForFinished();

    QProcess longHolder;
    holdLock(longHolder, "7000");
    const QJsonObject refused = ask(call(2, "create_task", R"({"title":"Too late"})"));
    EXPECT_EQ(refused[QStringLiteral("result")][QStringLiteral("isError")], true);
    EXPECT_FALSE(toolText(refused).isEmpty());
    longHolder.waitForFinished(10000);

    const QString listed = toolText(ask(call(3, "list_tasks", "{}")));
    EXPECT_TRUE(listed.contains(QStringLiteral("After the app")));
    EXPECT_FALSE(listed.contains(QStringLiteral("Too late")));
    server.closeWriteChannel();
    ASSERT_TRUE(server.waitForFinished(5000));
    EXPECT_EQ(server.exitCode(), 0);
}

// Another program replaying the file's log after a crash holds every
// connection off for longer than a busy lock is waited for: a server started
// meanwhile waits for it, then serves.
TEST(ServerProcess, AStartWaitsForAReplayInProgress)
{
    test::TemporaryFolder folder;
    const QString path = createDatabase(folder);
    QProcess replay;
    replay.start(QStringLiteral(WENDRIL_REPLAY_HOLDER),
        {path, QString::number(Database::busyTimeoutMilliseconds + 1500)});
    ASSERT_TRUE(replay.waitForReadyRead(5000));
    ASSERT_EQ(replay.readLine().trimmed(), QByteArray("replaying"));
    const ServerRun run = runServer({QStringLiteral("--db-path"), path}, call(1, "list_tasks", "{}"));
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    ASSERT_EQ(run.replies.size(), 1) << run.errors.toStdString();
    EXPECT_EQ(toolText(run.replies[0]), QStringLiteral("[]"));
    EXPECT_TRUE(replay.waitForFinished(10000));
}

// A server kept running between requests.
class LiveServer {
public:
    explicit LiveServer(const QString& path)
    {
        process_.start(QStringLiteral(WENDRIL_MCP_BINARY), {QStringLiteral("--db-path"), path});
        EXPECT_TRUE(process_.waitForStarted());
    }

    // The reply to one request; an empty object when none came in time.
    QJsonObject ask(const QByteArray& request)
    {
        process_.write(request);
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(15000))
                return QJsonObject();
        return QJsonDocument::fromJson(process_.readLine()).object();
    }

    void kill()
    {
        process_.kill();
        EXPECT_TRUE(process_.waitForFinished(10000));
    }

    int finish()
    {
        process_.closeWriteChannel();
        EXPECT_TRUE(process_.waitForFinished(15000));
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

private:
    QProcess process_;
};

QString errorText(const QString& message)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("error"), message}}).toJson(QJsonDocument::Compact));
}

bool isError(const QJsonObject& reply)
{
    return reply[QStringLiteral("result")][QStringLiteral("isError")].toBool();
}

qint64 tasksTitled(const QString& path, const QString& prefix);

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What becomes of the database file while the server runs.
enum class PathHolds { Nothing, Junk, PlannerDatabase };

struct FileSwapRow {
    std::string name;
    // Changes what the path names; `backup` is a copy of the database taken
    // after its first tasks.
    std::function<void(const QString& path, const QString& backup)> swap;
    PathHolds after;
    qint64 firstTasksAfter = 0;  // for a planner database there

    friend void PrintTo(const FileSwapRow& row, std::ostream* out) { *out << row.name; }
};

class ServerFileSwap : public ::testing::TestWithParam<FileSwapRow> {};

const QByteArray junkBytes(8192, '\x7f');

void removeWithLogAndIndex(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// The file deleted, replaced or moved under a running server: a write never
// answers success unless it is in the file the path names, the old file's
// log is never read as another file's, and every call on a path without a
// planner database says so.
TEST_P(ServerFileSwap, NoWriteIsLostAndNoOtherFileIsDamaged)
{
    const FileSwapRow& row = GetParam();
    test::TemporaryFolder folder;
    const QString path = createDatabase(folder);
    const QString backup = folder.filePath(QStringLiteral("backup.sqlite"));
    LiveServer server(path);
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(isError(server.ask(call(i + 1, "create_task", qPrintable(QStringLiteral(R"({"title":"First %1"})").arg(i))))));
    Database::open(path, Database::Mode::ReadOnly)->execute(QStringLiteral("VACUUM INTO ?"), {backup});
    // These stay in the write-ahead log beside the path.
    for (int i = 0; i < 40; ++i)
        ASSERT_FALSE(isError(server.ask(call(i + 10, "create_task", qPrintable(QStringLiteral(R"({"title":"Later %1"})").arg(i))))));

    row.swap(path, backup);
    const QJsonObject written = server.ask(call(100, "create_task", R"({"title":"Swapped 1"})"));
    const QJsonObject listed = server.ask(call(101, "list_tasks", "{}"));
    const QJsonObject writtenAgain = server.ask(call(102, "create_task", R"({"title":"Swapped 2"})"));
    EXPECT_EQ(server.finish(), 0);

    for (const QJsonObject& reply : {written, listed, writtenAgain}) {
        ASSERT_FALSE(reply.isEmpty());
        EXPECT_EQ(isError(reply), row.after != PathHolds::PlannerDatabase) << toolText(reply).toStdString();
        if (row.after != PathHolds::PlannerDatabase) {
            EXPECT_EQ(toolText(reply), errorText(QStringLiteral("The database file at %1 was deleted, moved or replaced, and "
                                                                "there is no planner database there now. Nothing was read or changed.")
                                                     .arg(path)));
        }
    }
    switch (row.after) {
    case PathHolds::Nothing:
        EXPECT_FALSE(QFile::exists(path));
        break;
    case PathHolds::Junk:
        EXPECT_EQ(fileBytes(path), junkBytes);
        break;
    case PathHolds::PlannerDatabase: {
        std::unique_ptr<Database> db = Database::open(path, Database::Mode::ReadOnly);
        EXPECT_EQ(db->fetchValue<QString>(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        EXPECT_EQ(tasksTitled(path, QStringLiteral("First")), row.firstTasksAfter);
        EXPECT_EQ(tasksTitled(path, QStringLiteral("Later")), 0);
        EXPECT_EQ(tasksTitled(path, QStringLiteral("Swapped")), 2);
        break;
    }
    }
    // Nothing of the old file is left beside the path to be read as another's.
    if (row.after != PathHolds::PlannerDatabase) {
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-shm")));
    }
}

INSTANTIATE_TEST_SUITE_P(Swaps, ServerFileSwap,
    ::testing::Values(
        FileSwapRow{"Deleted", [](const QString& path, const QString&) { QFile::remove(path); }, PathHolds::Nothing},
        FileSwapRow{"DeletedWithItsLogAndIndex", [](const QString& path, const QString&) { removeWithLogAndIndex(path); },
            PathHolds::Nothing},
        // What signing in to another account does.
        FileSwapRow{"DeletedAndANewDatabaseMadeThere",
            [](const QString& path, const QString&) {
                removeWithLogAndIndex(path);
                initDatabase(path);
            },
            PathHolds::PlannerDatabase, 0},
        FileSwapRow{"BackupMovedOverIt",
            [](const QString& path, const QString& backup) {
                ASSERT_EQ(std::rename(backup.toUtf8().constData(), path.toUtf8().constData()), 0);
            },
            PathHolds::PlannerDatabase, 3},
        FileSwapRow{"AnotherFileMovedOverIt",
            [](const QString& path, const QString& backup) {
                QFile junk(backup + QStringLiteral(".junk"));
                ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
                junk.write(junkBytes);
                junk.close();
                ASSERT_EQ(std::rename(junk.fileName().toUtf8().constData(), path.toUtf8().constData()), 0);
            },
            PathHolds::Junk}),
    test::RowName());

// How a backup takes the place of the file a running server serves.
struct SecondServerRow {
    std::string name;
    // Renamed onto the path (a new file there), or copied over the old one
    // in place (the same file, other bytes).
    bool inPlace = false;
    // The first server killed at once, leaving its log and index behind.
    bool firstKilled = false;
    // A program opened the backup once: that gives it the change counter,
    // and with no free page in the file the whole header, of the file it
    // replaces.
    bool backupOpenedBefore = false;

    friend void PrintTo(const SecondServerRow& row, std::ostream* out) { *out << row.name; }
};

class ServerBackupRestored : public ::testing::TestWithParam<SecondServerRow> {};

// A backup put in the place of the file while a server holds it, then a
// second server started on the path: neither reads the old file's log as the
// backup's, the first refuses a write it cannot put into the file the path
// names, and every write either answered as a success is in that file.
TEST_P(ServerBackupRestored, EveryAnsweredWriteIsInTheFileThePathNames)
{
    const SecondServerRow& row = GetParam();
    test::TemporaryFolder folder;
    const QString path = createDatabase(folder);
    const QString backup = folder.filePath(QStringLiteral("backup.sqlite"));
    auto first = std::make_unique<LiveServer>(path);
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(isError(first->ask(call(i + 1, "create_task", qPrintable(QStringLiteral(R"({"title":"First %1"})").arg(i))))));
    Database::open(path, Database::Mode::ReadOnly)->execute(QStringLiteral("VACUUM INTO ?"), {backup});
    if (row.backupOpenedBefore)
        DatabasePool opened(backup);
    // These stay in the write-ahead log beside the path: fewer pages than
    // start a checkpoint, which copying the backup over the file while it
    // runs would mix into it.
    for (int i = 0; i < 10; ++i)
        ASSERT_FALSE(isError(first->ask(call(i + 10, "create_task", qPrintable(QStringLiteral(R"({"title":"Later %1"})").arg(i))))));
    ASSERT_LT(QFileInfo(path + QStringLiteral("-wal")).size(), CheckpointPolicy{}.startPages * 4096);

    if (row.inPlace) {
        QFile target(path);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write(fileBytes(backup));
        target.close();
    } else {
        ASSERT_EQ(std::rename(backup.toUtf8().constData(), path.toUtf8().constData()), 0);
    }
    if (row.firstKilled)
        first->kill();

    int answeredByFirst = 0;
    const auto writeWithTheFirst = [&] {
        const QJsonObject afterSwap = first->ask(call(100, "create_task", R"({"title":"Restored 1"})"));
        // Copied in place, the file is the same one: the write notices it
        // was rewritten and is refused; a moved file is followed at once.
        EXPECT_EQ(isError(afterSwap), row.inPlace) << toolText(afterSwap).toStdString();
        if (row.inPlace) {
            EXPECT_TRUE(toolText(afterSwap).contains(QStringLiteral("deleted, moved or replaced")))
                << toolText(afterSwap).toStdString();
        }
        answeredByFirst += isError(afterSwap) ? 0 : 1;
        const QJsonObject again = first->ask(call(101, "create_task", R"({"title":"Restored 2"})"));
        EXPECT_FALSE(isError(again)) << toolText(again).toStdString();
        answeredByFirst += isError(again) ? 0 : 1;
    };
    // A file rewritten in place is still the first server's (SQLite starts
    // no fresh log beside a file another program has open) until its next
    // write notices and lets it go.
    if (row.inPlace && !row.firstKilled)
        writeWithTheFirst();

    LiveServer second(path);
    const QString listed = toolText(second.ask(call(1, "list_tasks", "{}")));
    EXPECT_TRUE(listed.contains(QStringLiteral("First 0"))) << listed.toStdString();
    EXPECT_FALSE(listed.contains(QStringLiteral("Later 0"))) << listed.toStdString();
    EXPECT_FALSE(isError(second.ask(call(2, "create_task", R"({"title":"Second 1"})"))));
    if (!row.inPlace && !row.firstKilled)
        writeWithTheFirst();
    EXPECT_FALSE(isError(second.ask(call(3, "create_task", R"({"title":"Second 2"})"))));
    if (!row.firstKilled) {
        EXPECT_EQ(first->finish(), 0);
    }
    EXPECT_EQ(second.finish(), 0);

    std::unique_ptr<Database> db = Database::open(path, Database::Mode::ReadOnly);
    EXPECT_EQ(db->fetchValue<QString>(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(tasksTitled(path, QStringLiteral("First")), 3);
    EXPECT_EQ(tasksTitled(path, QStringLiteral("Later")), 0);
    EXPECT_EQ(tasksTitled(path, QStringLiteral("Second")), 2);
    EXPECT_EQ(tasksTitled(path, QStringLiteral("Restored")), answeredByFirst);
    // A log left by a server that was not there to take it away is kept
    // aside; one whose server lived on is gone with it.
    const QStringList setAside = QDir(folder.path()).entryList({QStringLiteral("*.set-aside-*")});
    EXPECT_EQ(setAside.isEmpty(), !row.firstKilled) << setAside.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Restores, ServerBackupRestored,
    ::testing::Values(SecondServerRow{"MovedOntoThePath", false, false}, SecondServerRow{"CopiedOverInPlace", true, false},
        SecondServerRow{"MovedOntoThePathAndTheServerKilled", false, true},
        SecondServerRow{"CopiedOverInPlaceAndTheServerKilled", true, true},
        SecondServerRow{"CopiedOverInPlaceUnderTheFilesHeader", true, false, true},
        SecondServerRow{"CopiedOverInPlaceUnderTheFilesHeaderAndTheServerKilled", true, true, true}),
    test::RowName());

// What the server serving the path does once another planner file was
// copied over it in place.
enum class ThenTheServer { WritesOn, Quits, IsKilled };

struct SiblingRestoreRow {
    std::string name;
    ThenTheServer then;

    friend void PrintTo(const SiblingRestoreRow& row, std::ostream* out) { *out << row.name; }
};

class ServerSiblingRestored : public ::testing::TestWithParam<SiblingRestoreRow> {};

// Two planner files made the same way and written the same number of times
// have the same size and, but for what tells them apart, the same header.
// One copied over the other in place while a server holds it: the next
// server finds the copied file's tasks and not the old file's log, and the
// running one refuses the write it cannot put into the file the path names.
TEST_P(ServerSiblingRestored, TheCopiedFileIsToldApartFromTheOneItReplaces)
{
    const SiblingRestoreRow& row = GetParam();
    test::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("p.sqlite3"));
    const QString backup = folder.filePath(QStringLiteral("backup.sqlite3"));
    for (const auto& [file, title] : {std::pair(path, "Path 1"), std::pair(backup, "Back 1")}) {
        initDatabase(file);
        const ServerRun run = runServer({QStringLiteral("--db-path"), file},
            call(1, "create_task", qPrintable(QStringLiteral(R"({"title":"%1"})").arg(QLatin1String(title)))));
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        ASSERT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
    }
    const QByteArray served = fileBytes(path);
    const QByteArray copied = fileBytes(backup);
    ASSERT_EQ(served.size(), copied.size());
    // Alike up to the user version, where the planner keeps a file's own
    // number, and after it.
    ASSERT_EQ(served.first(60), copied.first(60));
    ASSERT_EQ(served.sliced(64, 36), copied.sliced(64, 36));

    auto second = std::make_unique<LiveServer>(path);
    for (int i = 0; i < 2; ++i)
        ASSERT_FALSE(isError(second->ask(call(i + 1, "create_task", qPrintable(QStringLiteral(R"({"title":"Second %1"})").arg(i))))));
    // What `cp backup.sqlite3 p.sqlite3` does: the same file, other bytes.
    QFile target(path);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(copied);
    target.close();

    int answeredBySecond = 0;
    switch (row.then) {
    case ThenTheServer::WritesOn: {
        const QJsonObject refused = second->ask(call(10, "create_task", R"({"title":"Restored 1"})"));
        EXPECT_TRUE(isError(refused)) << toolText(refused).toStdString();
        EXPECT_TRUE(toolText(refused).contains(QStringLiteral("deleted, moved or replaced"))) << toolText(refused).toStdString();
        const QJsonObject again = second->ask(call(11, "create_task", R"({"title":"Restored 2"})"));
        EXPECT_FALSE(isError(again)) << toolText(again).toStdString();
        answeredBySecond = isError(again) ? 0 : 1;
        break;
    }
    case ThenTheServer::Quits: EXPECT_EQ(second->finish(), 0); break;
    case ThenTheServer::IsKilled: second->kill(); break;
    }

    LiveServer third(path);
    const QString listed = toolText(third.ask(call(1, "list_tasks", "{}")));
    EXPECT_TRUE(listed.contains(QStringLiteral("Back 1"))) << listed.toStdString();
    EXPECT_FALSE(listed.contains(QStringLiteral("Path 1"))) << listed.toStdString();
    EXPECT_FALSE(listed.contains(QStringLiteral("Second 0"))) << listed.toStdString();
    EXPECT_FALSE(isError(third.ask(call(2, "create_task", R"({"title":"Third 1"})"))));
    if (row.then == ThenTheServer::WritesOn) {
        EXPECT_EQ(second->finish(), 0);
    }
    EXPECT_EQ(third.finish(), 0);

    std::unique_ptr<Database> db = Database::open(path, Database::Mode::ReadOnly);
    EXPECT_EQ(db->fetchValue<QString>(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(tasksTitled(path, QStringLiteral("Back")), 1);
    EXPECT_EQ(tasksTitled(path, QStringLiteral("Path")), 0);
    EXPECT_EQ(tasksTitled(path, QStringLiteral("Second")), 0);
    EXPECT_EQ(tasksTitled(path, QStringLiteral("Restored")), answeredBySecond);
    EXPECT_EQ(tasksTitled(path, QStringLiteral("Third")), 1);
}

INSTANTIATE_TEST_SUITE_P(Restores, ServerSiblingRestored,
    ::testing::Values(SiblingRestoreRow{"WhileTheServerWritesOn", ThenTheServer::WritesOn},
        SiblingRestoreRow{"AndTheServerQuits", ThenTheServer::Quits},
        SiblingRestoreRow{"AndTheServerIsKilled", ThenTheServer::IsKilled}),
    test::RowName());

// A change of the file's metadata alone, as a user or a backup tool makes it.
struct MetadataChangeRow {
    std::string name;
    std::function<void(const QString& path)> change;

    friend void PrintTo(const MetadataChangeRow& row, std::ostream* out) { *out << row.name; }
};

class ServerMetadataChange : public ::testing::TestWithParam<MetadataChangeRow> {};

// The file's times, mode, owner, links, attributes or a rename back while a
// server serves it, and again after it was killed: no write is refused, every
// answered write is in the file a second server opens, and no log is set aside.
TEST_P(ServerMetadataChange, KeepsEveryAnsweredWrite)
{
    const MetadataChangeRow& row = GetParam();
    test::TemporaryFolder folder;
    const QString path = createDatabase(folder);
    auto first = std::make_unique<LiveServer>(path);
    // These stay in the log: fewer pages than start a checkpoint.
    for (int i = 0; i < 10; ++i)
        ASSERT_FALSE(isError(first->ask(call(i + 1, "create_task", qPrintable(QStringLiteral(R"({"title":"Before %1"})").arg(i))))));
    row.change(path);
    const QJsonObject after = first->ask(call(20, "create_task", R"({"title":"After 1"})"));
    EXPECT_FALSE(isError(after)) << toolText(after).toStdString();
    first->kill();
    row.change(path);

    LiveServer second(path);
    const QJsonObject listed = second.ask(call(1, "list_tasks", "{}"));
    EXPECT_FALSE(isError(listed)) << toolText(listed).toStdString();
    EXPECT_FALSE(isError(second.ask(call(2, "create_task", R"({"title":"Second 1"})"))));
    EXPECT_EQ(second.finish(), 0);

    std::unique_ptr<Database> db = Database::open(path, Database::Mode::ReadOnly);
    EXPECT_EQ(db->fetchValue<QString>(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(tasksTitled(path, QStringLiteral("Before")), 10);
    EXPECT_EQ(tasksTitled(path, QStringLiteral("After")), 1);
    EXPECT_EQ(tasksTitled(path, QStringLiteral("Second")), 1);
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.set-aside-*")}), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Changes, ServerMetadataChange,
    ::testing::Values(
        MetadataChangeRow{"Touched",
            [](const QString& path) {
                // Well past now, so that the times move on any file system.
                timespec times[2];
                clock_gettime(CLOCK_REALTIME, &times[0]);
                times[0].tv_sec += 3600;
                times[1] = times[0];
                ASSERT_EQ(::utimensat(AT_FDCWD, path.toUtf8().constData(), times, 0), 0);
            }},
        MetadataChangeRow{"ModeChanged",
            [](const QString& path) {
                struct stat info {};
                ASSERT_EQ(::stat(path.toUtf8().constData(), &info), 0);
                ASSERT_EQ(::chmod(path.toUtf8().constData(), (info.st_mode & 07777) ^ S_IROTH), 0);
            }},
        MetadataChangeRow{"OwnerSetAgain",
            [](const QString& path) { ASSERT_EQ(::chown(path.toUtf8().constData(), ::geteuid(), ::getegid()), 0); }},
        MetadataChangeRow{"HardLinked",
            [](const QString& path) {
                static int links = 0;
                ASSERT_EQ(::link(path.toUtf8().constData(), (path + QStringLiteral(".link%1").arg(++links)).toUtf8().constData()), 0);
            }},
        MetadataChangeRow{"GivenAnAttribute",
            [](const QString& path) {
                static int values = 0;
                const QByteArray value = QByteArray::number(++values);
                ASSERT_EQ(::setxattr(path.toUtf8().constData(), "user.backup.seen", value.constData(), size_t(value.size()), 0), 0);
            }},
        MetadataChangeRow{"RenamedAwayAndBack",
            [](const QString& path) {
                const QByteArray away = (path + QStringLiteral(".away")).toUtf8();
                ASSERT_EQ(std::rename(path.toUtf8().constData(), away.constData()), 0);
                ASSERT_EQ(std::rename(away.constData(), path.toUtf8().constData()), 0);
            }}),
    test::RowName());

QByteArray createCalls(const QString& prefix, int count)
{
    QByteArray input;
    for (int i = 0; i < count; ++i)
        input += call(i + 1, "create_task", qPrintable(QStringLiteral(R"({"title":"%1 %2"})").arg(prefix).arg(i)));
    return input;
}

qint64 tasksTitled(const QString& path, const QString& prefix)
{
    std::unique_ptr<Database> db = Database::open(path, Database::Mode::ReadOnly);
    return *db->fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM task WHERE title LIKE ?"), {prefix + QStringLiteral(" %")});
}

// Several programs writing the same file at once, each call in its own
// transaction: every call succeeds and every task is there.
TEST(ServerProcess, SeveralWritersAtOnceLoseNothing)
{
    test::TemporaryFolder folder;
    const QString path = createDatabase(folder);
    constexpr int writers = 3;
    constexpr int calls = 300;
    std::vector<std::unique_ptr<QProcess>> servers;
    for (int w = 0; w < writers; ++w) {
        auto server = std::make_unique<QProcess>();
        server->start(QStringLiteral(WENDRIL_MCP_BINARY), {QStringLiteral("--db-path"), path});
        ASSERT_TRUE(server->waitForStarted());
        server->write(createCalls(QStringLiteral("Writer%1").arg(w), calls));
        server->closeWriteChannel();
        servers.push_back(std::move(server));
    }
    for (int w = 0; w < writers; ++w) {
        QProcess& server = *servers[size_t(w)];
        ASSERT_TRUE(server.waitForFinished(120000));
        const QByteArray output = server.readAllStandardOutput();
        EXPECT_EQ(output.count('\n'), calls);
        EXPECT_EQ(output.count(R"("isError")"), 0) << output.left(2000).constData();
        EXPECT_EQ(tasksTitled(path, QStringLiteral("Writer%1").arg(w)), calls);
    }
}

// A writer killed in the middle of a stream of calls: every call it
// answered is in the file, which opens and reads as before.
TEST(ServerProcess, AKilledWriterKeepsEveryCallItAnswered)
{
    test::TemporaryFolder folder;
    const QString path = createDatabase(folder);
    QProcess server;
    server.start(QStringLiteral(WENDRIL_MCP_BINARY), {QStringLiteral("--db-path"), path});
    ASSERT_TRUE(server.waitForStarted());
    server.write(createCalls(QStringLiteral("Killed"), 3000));
    QStringList answeredIds;
    while (answeredIds.size() < 1000) {
        if (!server.canReadLine() && !server.waitForReadyRead(30000))
            break;
        while (server.canReadLine()) {
            const QJsonObject reply = QJsonDocument::fromJson(server.readLine()).object();
            answeredIds << QJsonDocument::fromJson(toolText(reply).toUtf8())[QStringLiteral("task_id")].toString();
        }
    }
    server.kill();
    ASSERT_TRUE(server.waitForFinished(10000));
    ASSERT_GE(answeredIds.size(), 1000);

    std::unique_ptr<Database> db = Database::open(path, Database::Mode::ReadWrite);
    EXPECT_EQ(db->fetchValue<QString>(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    for (const QString& id : answeredIds)
        ASSERT_TRUE(db->fetchOne(QStringLiteral("SELECT 1 FROM task WHERE id = ?"), {id}).has_value()) << id.toStdString();
    // The history row of each went with it.
    EXPECT_EQ(db->fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM task")),
        db->fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM activity_log WHERE action = 'created'")));
}

}  // namespace
}  // namespace wendril
