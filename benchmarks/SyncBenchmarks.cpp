// Sync figures against the fake backend on 127.0.0.1: the first pull of a
// large account into a new file, and the push of many edited tasks. The
// fake answers from bytes built before the clock starts, so the figures are
// the engine's: requests, decoding, the merge and the database.
#include "BenchmarkData.h"

#include "api/BackendRPCClient.h"
#include "api/WendrilAPI.h"
#include "database/DatabaseManager.h"
#include "platform/Clock.h"
#include "sql/Database.h"
#include "sql/SqlTraits.h"
#include "support/FakeBackend.h"
#include "support/SyncFixtures.h"
#include "sync/PullStage.h"
#include "sync/SyncEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace wendril {
namespace {

using test::FakeBackend;
using test::FakeResponse;
using test::RecordedRequest;

// Each count sizes the fake account and also serves as the number its benchmark checks or reports,
// so changing one here changes the load and the expected result together.
constexpr int accountTasks = 10000;
constexpr int pushedTasks = 1000;

// The engine's pull and push, reachable from here.
class BenchEngine : public SyncEngine {
public:
    using SyncEngine::SyncEngine;
    using SyncEngine::pullAll;
    using SyncEngine::pushDirty;
};

// A task as the backend lists it: every fourth in a project, the rest in one
// of five pillars; some planned, pinned, prioritised or done.
QJsonObject accountTask(int index, const QStringList& words)
{
    // Every stamp is a valid date: months run 1 to 9, so the literal zero before %1 always gives
    // two digits, and days run 10 to 27, which every month has. Index 100 gives month 2, day 20,
    // minute 40: 2026-02-20T09:40:00.000Z.
    const QString stamp = QStringLiteral("2026-0%1-%2T09:%3:00.000Z")
                              .arg(1 + index % 9)
                              .arg(10 + index % 18)
                              .arg(index % 60, 2, 10, QLatin1Char('0'));
    QString title;
    // Three to six words, picked by arithmetic on the index and not at random, so the same index
    // has the same title in every run and every call.
    for (int word = 0; word < 3 + index % 4; ++word)
        title += (word ? QStringLiteral(" ") : QString()) + words.at((index * 7 + word * 13) % words.size());
    QJsonObject task{{"id", QStringLiteral("srv-%1").arg(index)}, {"title", title}, {"completed", index % 5 == 0},
        {"archived", false}, {"canceled", false}, {"someday", index % 11 == 0}, {"task_type", 1},
        {"priority", index % 4}, {"created_at", stamp}, {"updated_at", stamp}, {"goal_id", QJsonValue::Null}};
    // Only multiples of 4 get here, so index % 40 yields ten projects: 0, 4, 8 and so on up to 36.
    if (index % 4 == 0) {
        task.insert("parentable_type", "Project");
        task.insert("parentable_id", QStringLiteral("project-%1").arg(index % 40));
    } else {
        task.insert("parentable_type", "Folder");
        task.insert("parentable_id", QStringLiteral("pillar-%1").arg(index % 5));
    }
    if (index % 3 == 0)
        task.insert("description", QStringLiteral("Notes for ") + title);
    if (index % 7 == 0) {
        task.insert("planned_at", stamp);
        task.insert("pinned_type", index % 3);
        task.insert("sort_index_pinned", double(index));
    }
    // Same condition as the completed flag above, so a task has a completion time exactly when it
    // is done.
    if (index % 5 == 0)
        task.insert("completed_at", stamp);
    return task;
}

// The pages of the task list, 100 tasks each, keyed by their cursor.
QHash<QString, QByteArray> taskPages(int count)
{
    const QStringList words = benchmarks::vocabulary();
    QHash<QString, QByteArray> pages;
    // A cursor names the index its page starts at. With 1,000 tasks and pages of 100, the first
    // page points to cursor-100 and the last one, cursor-900, finds next equal to count, so it
    // says has_more false and a null cursor, and the pull is never sent on to an empty page.
    for (int start = 0; start < count; start += int(PullStage::corePageSize)) {
        QJsonArray list;
        for (int index = start; index < qMin(count, start + int(PullStage::corePageSize)); ++index)
            list.append(accountTask(index, words));
        const int next = start + int(PullStage::corePageSize);
        const bool more = next < count;
        const QJsonObject page{{"list", list}, {"has_more", more}, {"before", QJsonValue::Null},
            {"after", more ? QJsonValue(QStringLiteral("cursor-%1").arg(next)) : QJsonValue(QJsonValue::Null)}};
        // The first page is stored under an empty key because the first request carries no cursor;
        // the route in Account falls back to the same empty key.
        pages.insert(start ? QStringLiteral("cursor-%1").arg(start) : QString(),
            QJsonDocument(QJsonObject{{"data", page}}).toJson(QJsonDocument::Compact));
    }
    return pages;
}

// A backend whose task list is served from prepared pages; every other
// list of the pull is empty.
struct Account {
    // The benchmarks declare the Account before the databases and engines that use it, so it is
    // destroyed after them. That order matters: the temporary folder deletes the database files
    // when it goes.
    FakeBackend backend;
    test::RecordingErrorTracker tracker;
    test::ManualPollScheduler scheduler;
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc())};
    QTemporaryDir dir;

    explicit Account(int tasks)
    {
        backend.serveEveryPullList();
        // The pages are built once, while the route is registered, and kept inside the handler, so
        // answering a request is a hash lookup with no JSON work. A cursor that no page has would
        // get status 200 with an empty body.
        backend.route("GET", "/api/v1/tasks", [pages = taskPages(tasks)](const RecordedRequest& request) {
            const QByteArray body = pages.value(request.queryItem(QStringLiteral("after")).value_or(QString()));
            return FakeResponse{200, {{"Content-Type", "application/json"}}, body, 0, false};
        });
    }

    std::unique_ptr<BenchEngine> engine(DatabaseManager& db, WendrilAPI& api, MCPClient& mcp)
    {
        auto engine = std::make_unique<BenchEngine>(api, db, mcp, 10, 60, nullptr, tracker, clock,
            [] { return Calendar(QTimeZone::utc()); }, scheduler);
        // Without a delay, a retried request adds its own cost to the figure but no sleep.
        engine->pull().pullRetryDelay = [](int) { return 0.0; };
        return engine;
    }
};

std::optional<QString> token()
{
    return QStringLiteral("token");
}

// Runs a step on the event loop; false when it threw.
bool run(QCoro::Task<> step)
{
    // The task is taken by value so that it lives in the coroutine's own frame until it finishes.
    // The lambda captures nothing, so nothing in the coroutine depends on the closure object. An
    // exception becomes false here and does not escape through waitFor into the benchmark loop.
    auto guarded = [](QCoro::Task<> inner) -> QCoro::Task<bool> {
        try {
            co_await inner;
        } catch (...) {
            co_return false;
        }
        co_return true;
    };
    return QCoro::waitFor(guarded(std::move(step)));
}

// The median pull beside the most it may take.
void BM_FirstPullOf10kTasksIntoNewFile(benchmark::State& state)
{
    constexpr double targetMs = 500;
    std::vector<double> milliseconds;
    Account account(accountTasks);
    WendrilAPI api{account.backend.baseURL(), nullptr, token};
    MCPClient mcp{account.backend.baseURL(), nullptr, token};
    int file = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new file name each round, pull-0, pull-1 and so on, keeps every pull a first pull; a
        // reused file would already hold the tasks.
        DatabaseManager db(account.dir.filePath(QStringLiteral("pull-%1.sqlite3").arg(file++)), std::nullopt);
        std::unique_ptr<BenchEngine> engine = account.engine(db, api, mcp);
        state.ResumeTiming();
        // This timer brackets pullAll alone, so the median leaves out opening the file, the count
        // below and closing the database at the end of the round.
        QElapsedTimer timer;
        timer.start();
        const bool pulled = run(engine->pullAll());
        milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        // A pull can end without throwing and still store too few rows, so the table is counted as
        // well.
        const qint64 stored = db.dbWriter().read(
            [](Database& d) { return d.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM task")).value_or(0); });
        if (!pulled || stored != accountTasks) {
            state.SkipWithError(pulled ? "the pull stored the wrong number of tasks" : "the pull failed");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * accountTasks);
    if (milliseconds.empty())
        return;
    std::sort(milliseconds.begin(), milliseconds.end());
    // With five rounds this is the third smallest; an even number of rounds would take the upper
    // of the two middle values.
    const double median = milliseconds[milliseconds.size() / 2];
    state.counters["median_ms"] = median;
    // The label rounds the median but the verdict compares the exact value, so 499.6 reads as 500
    // ms and is still within target.
    state.SetLabel(QStringLiteral("first pull of 10,000 tasks: %1 ms, target < %2: %3")
                       .arg(median, 0, 'f', 0)
                       .arg(targetMs, 0, 'f', 0)
                       .arg(median < targetMs ? QStringLiteral("within target") : QStringLiteral("OFF TARGET"))
                       .toStdString());
}
BENCHMARK(BM_FirstPullOf10kTasksIntoNewFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_PushOf1000DirtyTasks(benchmark::State& state)
{
    Account account(pushedTasks);
    account.backend.serveTaskTools();
    // The backend holds the tasks the pull brought, so the updates find them.
    const QStringList words = benchmarks::vocabulary();
    for (int index = 0; index < pushedTasks; ++index)
        account.backend.collection(QStringLiteral("tasks")).append(accountTask(index, words));
    WendrilAPI api{account.backend.baseURL(), nullptr, token};
    MCPClient mcp{account.backend.baseURL(), nullptr, token};
    DatabaseManager db(account.dir.filePath(QStringLiteral("push.sqlite3")), std::nullopt);
    std::unique_ptr<BenchEngine> engine = account.engine(db, api, mcp);
    // One untimed pull fills the file with tasks whose ids the backend knows; every round then
    // edits and pushes these same rows.
    if (!run(engine->pullAll())) {
        state.SkipWithError("the pull failed");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every task gets a new title and a plan day, as after a busy review.
        db.dbWriter().write([&](Database& d) {
            // The round number makes each title differ from the one pushed before: " 0" is added
            // first, then " 1". The plan day stays the same, so the dirty flag and field mask are
            // set by hand to mark both fields as changed in every row.
            d.execute(QStringLiteral("UPDATE task SET title = title || ?, planned_at = ?, is_dirty = 1, "
                                     "dirty_fields = ?"),
                {QStringLiteral(" %1").arg(round++),
                    SqlTraits<QDateTime>::encode(QDateTime(QDate(2026, 3, 11), QTime(9, 0), QTimeZone::utc())),
                    (TaskSyncFields::title | TaskSyncFields::plannedAt).rawValue});
        });
        state.ResumeTiming();
        // The returned flag is not used; a push that fails shows up as rows still dirty in the
        // count below.
        run(engine->pushDirty());
        state.PauseTiming();
        const qint64 dirty = db.dbWriter().read([](Database& d) {
            return d.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM task WHERE is_dirty = 1")).value_or(0);
        });
        if (dirty != 0) {
            state.SkipWithError("some tasks stayed dirty");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * pushedTasks);
}
BENCHMARK(BM_PushOf1000DirtyTasks)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace wendril

int main(int argc, char** argv)
{
    // Set before anything looks up a standard path, so the run stays out of the user's real data
    // and settings folders.
    QStandardPaths::setTestModeEnabled(true);
    // The event loop that run() waits on needs an application object, so this must exist before
    // any benchmark starts.
    QCoreApplication app(argc, argv);
    // A line per request would be most of the work measured.
    QLoggingCategory::setFilterRules(QStringLiteral("wendril.*.info=false\nwendril.*.debug=false"));
    // Initialize removes the flags it knows from argv; whatever is left counts as unrecognized and
    // ends the program with 1 before anything is measured.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
