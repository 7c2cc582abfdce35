// The application's first values over years of history: how long the Today
// page's model and the sidebar's model take to fill when they start, and how
// long a completed task takes to reach both. Each median is printed beside
// the most it may take.
#include "BenchmarkData.h"

#include "database/DatabaseManager.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/MemoryPreferenceStore.h"
#include "stores/SidebarViewModel.h"
#include "stores/TodayViewModel.h"
#include "writes/TaskStateWrites.h"
#include "writes/WriteOrigin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace wendril {
namespace {

using stores::SidebarViewModel;
using stores::TodayViewModel;

constexpr int historyTasks = 100000;
constexpr double firstValuesTargetMs = 15;
constexpr double completionTargetMs = 10;

// The moment the models are asked at; the day starts at 05:00 in UTC.
const QDateTime benchmarkNow(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc());
const QString todayTaskId = QStringLiteral("bench-today-task");

// 100,000 tasks spread over the three years before the day shown, nine in ten
// of them done, each with its history row, plus a day's plan: what years of
// use leave behind.
struct History {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("wendril.sqlite3"));

    History()
    {
        DatabaseManager manager(path, std::nullopt);
        manager.dbWriter().write([](Database& db) {
            benchmarks::insertTasks(db, historyTasks);
            db.executeScript(QStringLiteral(
                "UPDATE task SET "
                "  created_at = strftime('%Y-%m-%d %H:%M:%f', '2026-03-09 10:00:00', '-' || (rowid % 1095) || ' days'),"
                "  planned_at = CASE WHEN rowid % 5 = 0 THEN NULL ELSE strftime('%Y-%m-%d %H:%M:%f', "
                "    '2026-03-09 10:00:00', '-' || (rowid % 1095) || ' days') END,"
                "  pinned_type = CASE WHEN rowid % 5 = 0 THEN NULL ELSE rowid % 3 END,"
                "  due_at = CASE WHEN rowid % 13 = 0 THEN strftime('%Y-%m-%d %H:%M:%f', '2026-03-09 10:00:00', "
                "    '-' || (rowid % 1095) || ' days', '+3 days') END,"
                "  completed = rowid % 10 <> 0;"
                "INSERT INTO activity_log (id, task_id, action, actor, context, details, timestamp, is_synced) "
                "  SELECT lower(hex(randomblob(16))), id, 'created', 'user', 'manual', NULL, created_at, 1 FROM task;"));
            // The day shown: a few planned tasks and one to complete.
            db.execute(QStringLiteral(
                "INSERT INTO task (id, title, created_at, planned_at, pinned_type) "
                "VALUES (?, 'Finish the report', '2026-03-10 06:00:00.000', '2026-03-10 08:00:00.000', 1)"),
                {todayTaskId});
            db.executeScript(QStringLiteral(
                "WITH RECURSIVE n(value) AS (SELECT 1 UNION ALL SELECT value + 1 FROM n WHERE value < 12) "
                "INSERT INTO task (id, title, created_at, planned_at, pinned_type) "
                "  SELECT 'bench-today-' || value, 'Planned for today ' || value, '2026-03-10 06:00:00.000', "
                "  '2026-03-10 09:00:00.000', CASE WHEN value % 2 = 0 THEN value % 3 END FROM n;"));
        });
    }
};

const History& history()
{
    static const History file;
    return file;
}

struct Models {
    DatabaseManager db{history().path, std::nullopt};
    FixedClock clock{benchmarkNow};
    MemoryPreferenceStore preferences;
    std::function<Calendar()> calendar = [] { return Calendar(QTimeZone::utc()); };
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void report(benchmark::State& state, const char* label, const std::vector<double>& milliseconds, double target)
{
    const double middle = median(milliseconds);
    state.counters["median_ms"] = middle;
    state.counters["target_ms"] = target;
    state.SetLabel(std::string(label) + (middle <= target ? " within target" : " OVER TARGET"));
}

// From constructing the model to its first values, which it holds when the
// constructor returns.
template <class Make>
void firstValues(benchmark::State& state, const char* label, Make&& make)
{
    Models models;
    make(models);  // warm the connections and the page cache
    std::vector<double> milliseconds;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto model = make(models);
        milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(model.get());
    }
    report(state, label, milliseconds, firstValuesTargetMs);
}

std::unique_ptr<TodayViewModel> today(Models& m)
{
    return std::make_unique<TodayViewModel>(m.db, m.clock, m.calendar, m.preferences);
}

std::unique_ptr<SidebarViewModel> sidebar(Models& m)
{
    return std::make_unique<SidebarViewModel>(m.db, m.clock, m.calendar);
}

void BM_TodayFirstValuesOver100kTasks(benchmark::State& state)
{
    firstValues(state, "TodayViewModel first values", today);
}
BENCHMARK(BM_TodayFirstValuesOver100kTasks)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SidebarFirstValuesOver100kTasks(benchmark::State& state)
{
    firstValues(state, "SidebarViewModel first values", sidebar);
}
BENCHMARK(BM_SidebarFirstValuesOver100kTasks)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// From the write that completes (or reopens) a task planned for today to
// both models showing it: the plan and the Today badge.
void BM_CompletionReachesTodayAndSidebar(benchmark::State& state)
{
    Models models;
    const auto todayModel = today(models);
    const auto sidebarModel = sidebar(models);
    if (todayModel->plan().other.empty() || sidebarModel->todayCount() == 0)
        state.SkipWithError("the day shown has no plan");
    bool planSeen = false;
    bool badgeSeen = false;
    QObject::connect(todayModel.get(), &TodayViewModel::planChanged, [&] { planSeen = true; });
    QObject::connect(sidebarModel.get(), &SidebarViewModel::todayCountChanged, [&] { badgeSeen = true; });
    bool completed = false;
    std::vector<double> milliseconds;
    for (auto _ : state) {
        planSeen = badgeSeen = false;
        completed = !completed;
        QElapsedTimer timer;
        timer.start();
        models.db.dbWriter().write([&](Database& db) {
            TaskWrites::setCompleted(db, todayTaskId, completed, WriteOrigin::user(models.clock.now()));
        });
        while (!(planSeen && badgeSeen) && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!(planSeen && badgeSeen))
            state.SkipWithError("the completion did not reach both models");
    }
    report(state, "completion reaches TodayViewModel and SidebarViewModel", milliseconds, completionTargetMs);
}
BENCHMARK(BM_CompletionReachesTodayAndSidebar)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace wendril

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
