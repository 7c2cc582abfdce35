// Database figures: opening and migrating a new file, a large insert, and a
// full-text query over a large task table.
#include "BenchmarkData.h"

#include "database/DatabaseManager.h"
#include "database/TaskSearch.h"
#include "writes/TaskStateWrites.h"
#include "writes/TaskWrites.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace wendril {
namespace {

using benchmarks::insertTasks;

void BM_OpenAndMigrateNewFile(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wendril.sqlite3"));
        state.ResumeTiming();
        DatabaseManager manager(path, QStringLiteral("2026-03-05"));
        benchmark::DoNotOptimize(&manager);
    }
}
BENCHMARK(BM_OpenAndMigrateNewFile)->Unit(benchmark::kMillisecond);

// Rows a second, beside the least they may be.
void BM_Insert100kTasksInOneTransaction(benchmark::State& state)
{
    constexpr double targetRowsPerSecond = 50000;
    std::vector<double> rowsPerSecond;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        DatabaseManager manager(dir.filePath(QStringLiteral("wendril.sqlite3")), std::nullopt);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        manager.dbWriter().write([](Database& db) { insertTasks(db, 100000); });
        rowsPerSecond.push_back(100000 / (double(timer.nsecsElapsed()) / 1e9));
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    std::sort(rowsPerSecond.begin(), rowsPerSecond.end());
    const double median = rowsPerSecond[rowsPerSecond.size() / 2];
    state.counters["median_rows_per_s"] = median;
    state.SetLabel(QStringLiteral("100,000 tasks in one transaction: %1 rows/s, target >= %2: %3")
                       .arg(median, 0, 'f', 0)
                       .arg(targetRowsPerSecond, 0, 'f', 0)
                       .arg(median >= targetRowsPerSecond ? QStringLiteral("within target")
                                                          : QStringLiteral("OFF TARGET"))
                       .toStdString());
}
BENCHMARK(BM_Insert100kTasksInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FullTextQueryOver100kTasks(benchmark::State& state)
{
    QTemporaryDir dir;
    DatabaseManager manager(dir.filePath(QStringLiteral("wendril.sqlite3")), std::nullopt);
    manager.dbWriter().write([](Database& db) { insertTasks(db, 100000); });
    // The search box's query: every typed word a required prefix, matched
    // through the full-text index, the first 20 hits in table order.
    const QString query = QStringLiteral(
        "SELECT id, title FROM task WHERE rowid IN (SELECT rowid FROM task_fts WHERE task_fts MATCH ?) "
        "AND trashed_at IS NULL ORDER BY rowid LIMIT 20");
    // Two typed words, the usual case; then one short prefix that matches
    // thousands of tasks, the worst case of typing the first letters.
    static const char* const terms[] = {"\"cafe\"* \"kalo\"*", "\"ka\"*"};
    std::size_t found = 0;
    for (auto _ : state) {
        found = manager.dbWriter().read([&](Database& db) {
            return db.fetchAll(query, {QString::fromUtf8(terms[state.range(0)])}).size();
        });
    }
    state.counters["matches"] = double(found);
}
BENCHMARK(BM_FullTextQueryOver100kTasks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The command bar's search over 100,000 tasks: through the full-text index,
// and through the substring fallback of a file without the index (the tasks
// written with today's columns, then the index tables dropped, as a file from
// before the index has none).
void BM_TaskSearchOver100kTasks(benchmark::State& state)
{
    const bool withFullText = state.range(0) == 0;
    QTemporaryDir dir;
    DatabaseManager manager(dir.filePath(QStringLiteral("wendril.sqlite3")), std::nullopt);
    DatabaseWriter& writer = manager.dbWriter();
    writer.write([&](Database& db) {
        insertTasks(db, 100000);
        if (!withFullText) {
            db.executeScript(QStringLiteral(
                "DROP TRIGGER task_fts_ai; DROP TRIGGER task_fts_ad; DROP TRIGGER task_fts_au; DROP TABLE task_fts;"
                "DROP TRIGGER task_trigram_ai; DROP TRIGGER task_trigram_ad; DROP TRIGGER task_trigram_au;"
                "DROP TABLE task_trigram;"));
        }
    });
    std::size_t found = 0;
    for (auto _ : state) {
        found = writer.read([](Database& db) { return TaskSearch::commandBar(QStringLiteral("cafe kalo"), db).size(); });
    }
    state.counters["matches"] = double(found);
}
BENCHMARK(BM_TaskSearchOver100kTasks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 10,000 task writes through the write frame, each in its own transaction:
// completing and reopening tasks of a 10,000-task file in turn.
void BM_10kTaskWritesEachInItsOwnTransaction(benchmark::State& state)
{
    QTemporaryDir dir;
    DatabaseManager manager(dir.filePath(QStringLiteral("wendril.sqlite3")), std::nullopt);
    manager.dbWriter().write([](Database& db) { insertTasks(db, 10000); });
    const std::vector<QString> ids = manager.dbWriter().read(
        [](Database& db) { return db.fetchColumn<QString>(QStringLiteral("SELECT id FROM task ORDER BY rowid")); });
    const QDateTime now(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc());
    bool complete = true;
    for (auto _ : state) {
        for (const QString& id : ids) {
            const TaskWrites::Result result = TaskWrites::run(manager.dbWriter(), [&](Database& db) {
                return TaskWrites::setCompleted(db, id, complete, WriteOrigin::user(now));
            });
            benchmark::DoNotOptimize(result.index());
        }
        complete = !complete;
    }
    state.SetItemsProcessed(state.iterations() * qint64(ids.size()));
}
BENCHMARK(BM_10kTaskWritesEachInItsOwnTransaction)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace wendril

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
