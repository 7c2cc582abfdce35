// wendril-mcp end to end: requests piped into the real program, answers read
// back from its standard output, as an agent talks to it.
#include "BenchmarkData.h"

#include "database/DatabaseManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace wendril {
namespace {

using benchmarks::insertTasks;

// The server measured: this build's, or the program named by
// WENDRIL_BENCH_MCP (another build's, for before and after in one run).
QString serverProgram()
{
    return qEnvironmentVariable("WENDRIL_BENCH_MCP", QStringLiteral(WENDRIL_MCP_BINARY));
}

// One running server on a database file.
class Server {
public:
    explicit Server(const QString& databasePath)
    {
        process_.start(serverProgram(), {QStringLiteral("--db-path"), databasePath});
        process_.waitForStarted();
    }

    ~Server()
    {
        process_.closeWriteChannel();
        process_.waitForFinished(60000);
    }

    // Sends one request and waits for its reply line.
    QByteArray ask(const QByteArray& request)
    {
        process_.write(request);
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(30000))
                return {};
        }
        return process_.readLine();
    }

    QProcess& process() { return process_; }

private:
    QProcess process_;
};

QString migratedDatabase(const QTemporaryDir& dir, int tasks)
{
    const QString path = dir.filePath(QStringLiteral("wendril.sqlite3"));
    DatabaseManager manager(path, std::nullopt);
    if (tasks > 0)
        manager.dbWriter().write([&](Database& db) { insertTasks(db, tasks); });
    return path;
}

QByteArray request(int id, const QString& tool, const QString& arguments)
{
    return QStringLiteral(R"({"jsonrpc":"2.0","id":%1,"method":"tools/call","params":{"name":"%2","arguments":%3}})")
        .arg(id)
        .arg(tool, arguments)
        .toUtf8()
        + '\n';
}

// From starting the program to its answer to "initialize".
void BM_ServerFirstReply(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = migratedDatabase(dir, 0);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto server = std::make_unique<Server>(path);
        const QByteArray reply = server->ask(R"({"jsonrpc":"2.0","id":1,"method":"initialize"})" "\n");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (reply.isEmpty())
            state.SkipWithError("no reply");
        state.PauseTiming();
        server.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ServerFirstReply)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// 10,000 create_task calls written in one go; the time runs until the last
// reply has been read.
void BM_Server10kCreateTask(benchmark::State& state)
{
    constexpr int calls = 10000;
    QByteArray input;
    for (int i = 0; i < calls; ++i)
        input += request(i + 1, QStringLiteral("create_task"), QStringLiteral(R"({"title":"Task number %1"})").arg(i));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = migratedDatabase(dir, 0);
        Server server(path);
        server.ask(R"({"jsonrpc":"2.0","id":0,"method":"initialize"})" "\n");
        state.ResumeTiming();

        server.process().write(input);
        server.process().closeWriteChannel();
        server.process().waitForFinished(600000);
        const qsizetype replies = server.process().readAllStandardOutput().count('\n');
        if (replies != calls)
            state.SkipWithError("missing replies");
    }
    state.SetItemsProcessed(state.iterations() * calls);
}
BENCHMARK(BM_Server10kCreateTask)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// How many of the 100,000 tasks of a read benchmark's file are done: a
// quarter, so that every filter has rows, or few and none, the history of
// someone who clears done tasks away.
enum class DoneShare { Quarter, Few, None };

// The read calls measured over 100,000 tasks, each with the most it may take.
struct ReadCall {
    const char* label;
    const char* tool;
    const char* arguments;
    DoneShare done = DoneShare::Quarter;
};
const ReadCall readCalls[] = {
    {"search_tasks two words", "search_tasks", R"({"query":"cafe kalo"})"},
    {"search_tasks common word", "search_tasks", R"({"query":"kalo"})"},
    {"search_tasks rare word", "search_tasks", R"({"query":"rumiti"})"},
    {"list_tasks default", "list_tasks", "{}"},
    {"list_tasks folder", "list_tasks", R"({"folder_id":"bench-folder"})"},
    {"list_tasks project", "list_tasks", R"({"project_id":"bench-project"})"},
    {"list_tasks completed", "list_tasks", R"({"status":"completed"})"},
    {"list_tasks completed (20 done)", "list_tasks", R"({"status":"completed"})", DoneShare::Few},
    {"list_tasks completed (none done)", "list_tasks", R"({"status":"completed"})", DoneShare::None},
    {"list_tasks all", "list_tasks", R"({"status":"all"})"},
    {"get_task", "get_task", R"({"task_id":"missing"})"},
};
constexpr double searchTargetMs = 5;
constexpr double listTargetMs = 1;

// 100,000 tasks as create_task makes them, a tenth of them filed in a folder,
// a tenth in a project and `done`'s share done; each file made once a run.
QString readDatabase(DoneShare done)
{
    static std::map<DoneShare, std::pair<std::unique_ptr<QTemporaryDir>, QString>> made;
    if (const auto found = made.find(done); found != made.end())
        return found->second.second;
    auto folder = std::make_unique<QTemporaryDir>();
    const QString file = migratedDatabase(*folder, 100000);
    DatabaseManager manager(file, std::nullopt);
    manager.dbWriter().write([done](Database& db) {
        db.executeScript(QStringLiteral(
            "UPDATE task SET parentable_id = 'bench-folder', parentable_type = 'Folder' WHERE rowid % 10 = 1;"
            "UPDATE task SET parentable_id = 'bench-project', parentable_type = 'Project' WHERE rowid % 10 = 2;"));
        if (done == DoneShare::Quarter)
            db.executeScript(QStringLiteral("UPDATE task SET completed = 1 WHERE rowid % 4 = 0;"));
        else if (done == DoneShare::Few)
            db.executeScript(QStringLiteral("UPDATE task SET completed = 1 WHERE rowid % 5000 = 0;"));
        // The figures of a file without the read indexes, for comparison.
        if (qEnvironmentVariableIsSet("WENDRIL_BENCH_WITHOUT_READ_INDEXES")) {
            db.executeScript(QStringLiteral(
                "DROP TRIGGER task_trigram_ai; DROP TRIGGER task_trigram_ad; DROP TRIGGER task_trigram_au;"
                "DROP TABLE task_trigram; DROP INDEX idx_task_sort_order; DROP INDEX idx_task_home_order;"
                "DROP INDEX idx_task_due_at; DROP INDEX idx_task_done_order;"));
        }
    });
    made[done] = {std::move(folder), file};
    return file;
}

// The median of the benchmark's round trips of one call, after one that
// warms the connection and the page cache.
double medianRoundTripMs(benchmark::State& state, Server& server, const QByteArray& call)
{
    server.ask(call);
    std::vector<double> milliseconds;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (server.ask(call).isEmpty())
            state.SkipWithError("no reply");
        milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    return milliseconds.empty() ? 0 : milliseconds[milliseconds.size() / 2];
}

// One read tool at a time on a 100,000-task file; the median is of single
// round trips, set beside the most it may take.
void BM_ServerReadToolOver100kTasks(benchmark::State& state)
{
    const ReadCall& read = readCalls[state.range(0)];
    Server server(readDatabase(read.done));
    const QByteArray call =
        request(1, QString::fromLatin1(read.tool), QString::fromUtf8(read.arguments));
    const double median = medianRoundTripMs(state, server, call);
    const QString tool = QString::fromLatin1(read.tool);
    const double target = tool == QLatin1String("search_tasks") ? searchTargetMs : listTargetMs;
    state.counters["median_ms"] = median;
    state.counters["target_ms"] = target;
    state.SetLabel(QStringLiteral("%1 %2").arg(QString::fromLatin1(read.label),
                       median <= target ? QStringLiteral("within target") : QStringLiteral("OVER TARGET"))
                       .toStdString());
}
BENCHMARK(BM_ServerReadToolOver100kTasks)
    ->DenseRange(0, int(std::size(readCalls)) - 1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A file of `tasks` tasks for the searches at each size, made once and kept
// in the build folder: the million takes a while to write. Titles as
// `insertTasks` makes them, one in ten ending "weekly review". A file that
// an earlier benchmark left unfinished is made again.
QString searchDatabase(int tasks)
{
    const QString folder = QStringLiteral(WENDRIL_BENCH_DATA_FOLDER);
    QDir().mkpath(folder);
    const QString path = QStringLiteral("%1/search-%2-tasks-v1.sqlite3").arg(folder).arg(tasks);
    if (!QFileInfo::exists(path)) {
        const QString partial = path + QStringLiteral(".partial");
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(partial + QString::fromLatin1(suffix));
        {
            DatabaseManager manager(partial, std::nullopt);
            manager.dbWriter().write([&](Database& db) { insertTasks(db, tasks, benchmarks::commonPhrase); });
        }
        // The log, when the close left one, goes along with its file.
        for (const char* suffix : {"-wal", "-shm", ""})
            QFile::rename(partial + QString::fromLatin1(suffix), path + QString::fromLatin1(suffix));
    }
    // The server opens whatever the migrations of this build left.
    DatabaseManager migrated(path, std::nullopt);
    return path;
}

// search_tasks at 1,000 to 1,000,000 tasks: a word in a tenth of the titles,
// and two such words together; the median beside the limit at a million.
void BM_ServerSearchAtSize(benchmark::State& state)
{
    const int tasks = int(state.range(0));
    const bool severalWords = state.range(1) == 1;
    Server server(searchDatabase(tasks));
    const QByteArray call = request(1, QStringLiteral("search_tasks"),
        severalWords ? QStringLiteral(R"({"query":"weekly review"})") : QStringLiteral(R"({"query":"weekly"})"));
    const double median = medianRoundTripMs(state, server, call);
    state.counters["median_ms"] = median;
    QString label = QStringLiteral("search_tasks %1 at %2 tasks")
                        .arg(severalWords ? QStringLiteral("several common words") : QStringLiteral("a common word"))
                        .arg(tasks);
    if (tasks == 1000000) {
        state.counters["target_ms"] = searchTargetMs;
        label += median <= searchTargetMs ? QStringLiteral(" within target") : QStringLiteral(" OVER TARGET");
    }
    state.SetLabel(label.toStdString());
}
BENCHMARK(BM_ServerSearchAtSize)
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendril
