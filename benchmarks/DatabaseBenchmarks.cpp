// Database figures: opening and migrating a new file, a large insert, and a
// full-text query over a large task table.
#include "database/DatabaseManager.h"
#include "sql/DatabasePool.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

namespace wendril {
namespace {

const QString insertTask = QStringLiteral(
    "INSERT INTO task (id, title, description, created_at, planned_at, pinned_type) VALUES (?, ?, ?, ?, ?, ?)");

const char* const words[] = {"plan", "write", "call", "review", "café", "report", "garden", "budget", "email",
    "invoice", "meeting", "groceries", "dentist", "running", "reading", "taxes", "slides", "launch", "ёлка", "draft"};

void insertTasks(Database& db, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString title = QStringLiteral("%1 %2 %3 #%4")
                                  .arg(QString::fromUtf8(words[i % 20]), QString::fromUtf8(words[(i / 20) % 20]),
                                      QString::fromUtf8(words[(i / 400) % 20]))
                                  .arg(i);
        db.execute(insertTask,
            {QUuid::createUuid().toString(QUuid::WithoutBraces), title,
                i % 3 ? SqlValue(QStringLiteral("Some notes about %1").arg(title)) : SqlValue(),
                QStringLiteral("2026-03-05 08:00:00.000"),
                i % 7 ? SqlValue() : SqlValue(QStringLiteral("2026-03-%1 00:00:00.000").arg(1 + i % 28, 2, 10, QLatin1Char('0'))),
                i % 3});
    }
}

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

void BM_Insert100kTasksInOneTransaction(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        DatabaseManager manager(dir.filePath(QStringLiteral("wendril.sqlite3")), std::nullopt);
        state.ResumeTiming();
        manager.dbWriter().write([](Database& db) { insertTasks(db, 100000); });
    }
    state.SetItemsProcessed(state.iterations() * 100000);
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
    std::size_t found = 0;
    for (auto _ : state) {
        found = manager.dbWriter().read([&](Database& db) {
            return db.fetchAll(query, {QStringLiteral("\"cafe\"* \"dentis\"*")}).size();
        });
    }
    state.counters["matches"] = double(found);
}
BENCHMARK(BM_FullTextQueryOver100kTasks)->Unit(benchmark::kMillisecond);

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
