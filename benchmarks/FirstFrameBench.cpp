// wendril-first-frame-bench: the desktop program's first frame over 10,000
// tasks. It makes one database of 10,000 tasks across pillars, projects and
// two years of days through the record layer, starts its own X server
// (Xvfb), then starts the real wendril on it again and again as a signed-in
// development run ("--seed-data": signed in with the development token, it
// never syncs, so no backend is asked, and the database already holds the
// sample calendar events, so a start writes nothing), each on a fresh copy of
// that database in one home of its own. Each start logs "First frame after N
// ms", the time from the process's start to the first paint of the main view
// with its page's rows; the
// benchmark reads it, ends the program and prints the median and the 90th
// percentile beside the target. A measurement, not a test.
//
//   wendril-first-frame-bench [--starts N] [--tasks N] [--folder DIR] [--program PATH]
//
// 30 starts by default; --tasks makes another number of tasks, to compare
// with on the same machine under the same load.
//
// The first start is a warm-up and not counted: it fills the home's font
// cache, which every later start finds as a user's program does. Nothing
// leaves the machine: the backend address is a closed port on 127.0.0.1,
// the assistant is off in the preferences, and a development run sends no
// usage analytics and checks no updates in a build without their settings.
#include "BenchmarkData.h"

#include "coding/BulkRecords.h"
#include "database/DatabaseManager.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "platform/FilePreferenceStore.h"
#include "services/AppUtilities.h"
#include "services/SeedData.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace wendril;

// The most the first frame may take: over 10,000 tasks, and over 100,000.
double targetMs(int tasks)
{
    return tasks >= 100000 ? 300 : 500;
}
// How long one start may take to log its first frame, and to end.
constexpr int startLimitMs = 60000;
constexpr int endLimitMs = 10000;

struct Options {
    int starts = 30;
    // Fewer for a comparison on the same machine at the same time.
    int tasks = 10000;
    QString folder;
    QString program = QStringLiteral(WENDRIL_BINARY);
};

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "wendril-first-frame-bench: %s\n", qPrintable(message));
    std::exit(1);
}

Options parse(const QStringList& arguments)
{
    Options options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        const QString value = arguments.value(i + 1);
        if ((name == QLatin1String("--starts") || name == QLatin1String("--tasks")) && !value.isEmpty()) {
            bool read = false;
            const int number = value.toInt(&read);
            if (!read || number < 1)
                fail(QStringLiteral("%1 needs a positive number, not \"%2\"").arg(name, value));
            (name == QLatin1String("--starts") ? options.starts : options.tasks) = number;
        } else if (name == QLatin1String("--folder") && !value.isEmpty()) {
            options.folder = value;
        } else if (name == QLatin1String("--program") && !value.isEmpty()) {
            options.program = value;
        } else {
            fail(QStringLiteral("usage: wendril-first-frame-bench [--starts N] [--tasks N] [--folder DIR] [--program PATH]"));
        }
        ++i;
    }
    return options;
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Five pillars and the Inbox, eight projects in each pillar, and 10,000
// tasks: ten or eleven a day planned over the two years up to four weeks
// ahead (today: a full Big 3, six others and one for the evening), all but
// one a day done in the past, and three a day unplanned. A third sit in a
// project, a third in a pillar, a third in the Inbox; notes on one in three,
// a due date on one in thirteen.
void makeDatabase(const QString& path, int taskCount)
{
    const Calendar calendar = Calendar::current();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime today = calendar.startOfDay(now);
    const auto day = [&](int days) { return calendar.startOfDayAfter(today, days).value_or(today.addDays(days)); };

    DatabaseManager manager(path, std::nullopt);
    manager.dbWriter().write([&](Database& db) {
        std::vector<Folder> pillars;
        const QStringList pillarNames = {QStringLiteral("Inbox"), QStringLiteral("Work"), QStringLiteral("Health"),
            QStringLiteral("Family"), QStringLiteral("Learning"), QStringLiteral("Home")};
        for (int i = 0; i < pillarNames.size(); ++i) {
            Folder pillar;
            pillar.id = newId();
            pillar.name = pillarNames[i];
            if (i > 0) {
                pillar.percentage = 20;
                pillar.sortIndex = i;
            }
            pillar.createdAt = day(-730);
            Records::insert(db, pillar);
            pillars.push_back(pillar);
        }
        std::vector<Project> projects;
        const QStringList colors = {QStringLiteral("#4B7CF3"), QStringLiteral("#10b981"), QStringLiteral("#f59e0b"),
            QStringLiteral("#ef4444"), QStringLiteral("#8b5cf6"), QStringLiteral("#0ea5e9")};
        for (int p = 1; p < int(pillars.size()); ++p) {
            for (int n = 1; n <= 8; ++n) {
                Project project;
                project.id = newId();
                project.name = QStringLiteral("%1 project %2").arg(pillars[p].name).arg(n);
                project.color = colors[(p + n) % colors.size()];
                project.folderId = pillars[p].id;
                project.sortIndex = n;
                project.createdAt = day(-700 + 10 * n);
                Records::insert(db, project);
                projects.push_back(project);
            }
        }

        const QStringList words = benchmarks::vocabulary();
        std::mt19937 random(42);
        std::uniform_int_distribution<int> length(3, 6);
        std::uniform_int_distribution<int> pick(0, int(words.size()) - 1);
        std::vector<WendrilTask> page;
        for (int i = 0; i < taskCount; ++i) {
            WendrilTask task;
            task.id = newId();
            QStringList title;
            for (int n = length(random); n > 0; --n)
                title << words[pick(random)];
            task.title = title.join(QLatin1Char(' '));
            if (i % 3 == 0)
                task.description = QStringLiteral("Notes: %1 %2").arg(words[pick(random)], words[pick(random)]);
            switch (i % 3) {
            case 0:
                task.parentableId = projects[size_t(i / 3) % projects.size()].id;
                task.parentableType = QStringLiteral("Project");
                break;
            case 1:
                task.parentableId = pillars[1 + size_t(i / 3) % (pillars.size() - 1)].id;
                task.parentableType = QStringLiteral("Folder");
                break;
            default:
                task.parentableId = pillars[0].id;
                task.parentableType = QStringLiteral("Folder");
                break;
            }
            task.sortIndex = i;
            // 730 days with up to 14 tasks each; the day's k-th is unplanned
            // for k 0, 5 and 10, in the Big 3 for k 1 to 3, in the evening
            // for 12 and 13, open for 7 and done otherwise on a past day.
            const int offset = i % 730 - 700;
            const int k = i / 730;
            task.createdAt = day(std::min(offset, 0) - 3).addSecs(9 * 3600);
            if (k % 5 != 0) {
                task.plannedAt = day(offset);
                task.pinnedType = k <= 3 ? 0 : (k >= 12 ? 2 : 1);
                task.sortIndexPinned = k;
                if (offset < 0 && k != 7) {
                    task.completed = true;
                    task.completedAt = day(offset).addSecs(17 * 3600);
                }
            }
            if (i % 13 == 0)
                task.dueAt = day(offset + 3);
            page.push_back(std::move(task));
            if (page.size() == 1000 || i + 1 == taskCount) {
                Records::insertAll(db, page);
                page.clear();
            }
        }
    });
    // The sample day's calendar events, which a development run would
    // otherwise write at every start: a user's start writes nothing.
    SeedData::seedCalendarEventsIfEmpty(manager.dbWriter(), Clock::system(), calendar);
}

// The program's home: its data, settings, caches and runtime folder, with
// the prepared database where a development run looks for it.
struct Home {
    QString root;
    QString database;

    explicit Home(const QString& folder) : root(folder + QStringLiteral("/home"))
    {
        for (const char* sub : {"/.local/share/WendrilApp-dev", "/.config", "/.cache", "/runtime"})
            QDir().mkpath(root + QString::fromLatin1(sub));
        QFile::setPermissions(root + QStringLiteral("/runtime"),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        database = root + QStringLiteral("/.local/share/WendrilApp-dev/wendril.sqlite3");
        FilePreferenceStore preferences(root + QStringLiteral("/.config/com.wendril.deskapp.dev.json"));
        preferences.setValue(PemmoAvailability::storageKey, false);
    }

    QProcessEnvironment environment(const QString& display) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), root);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("WENDRIL_ENVIRONMENT"), QStringLiteral("development"));
        environment.insert(QStringLiteral("WENDRIL_SEED_TOKEN"), QStringLiteral("amber-otter-fig-sun"));
        // A closed port: anything that did try the backend would find no one.
        environment.insert(QStringLiteral("API_BASE_URL"), QStringLiteral("http://127.0.0.1:9"));
        // No session bus: no keychain (the session stays in memory), no
        // accessibility bridge.
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "WENDRIL_ANALYTICS",
                 "QT_LINUX_ACCESSIBILITY_ALWAYS_ON"})
            environment.remove(QString::fromLatin1(name));
        return environment;
    }
};

// One Xvfb for every start; it writes its display number once it takes
// connections.
class XServer {
public:
    XServer()
    {
        process_.setProgram(QStringLiteral("Xvfb"));
        process_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
            QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start();
        if (!process_.waitForStarted(10000))
            fail(QStringLiteral("Xvfb did not start (apt-get install xvfb): %1").arg(process_.errorString()));
        QElapsedTimer waited;
        waited.start();
        while (!process_.canReadLine() && waited.elapsed() < 20000 && process_.state() == QProcess::Running)
            process_.waitForReadyRead(1000);
        const QByteArray number = process_.readLine().trimmed();
        if (number.isEmpty())
            fail(QStringLiteral("Xvfb gave no display number"));
        display_ = QStringLiteral(":") + QString::fromLatin1(number);
    }
    ~XServer()
    {
        process_.terminate();
        if (!process_.waitForFinished(endLimitMs))
            process_.kill();
        process_.waitForFinished(endLimitMs);
    }
    const QString& display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

// Starts the program on a fresh copy of the database and reads its first
// frame; ends it either way.
std::optional<int> firstFrame(const Options& options, const Home& home, const QString& prepared, const QString& display,
    QString& log)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(home.database + QString::fromLatin1(suffix));
    if (!QFile::copy(prepared, home.database))
        fail(QStringLiteral("could not copy the database to %1").arg(home.database));

    static const QRegularExpression logged(QStringLiteral("First frame after (\\d+) ms"));
    QProcess program;
    program.setProcessEnvironment(home.environment(display));
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(options.program, {QStringLiteral("--seed-data")});
    if (!program.waitForStarted(10000))
        fail(QStringLiteral("%1 did not start: %2").arg(options.program, program.errorString()));
    std::optional<int> milliseconds;
    QElapsedTimer waited;
    waited.start();
    while (!milliseconds && waited.elapsed() < startLimitMs && program.state() == QProcess::Running) {
        program.waitForReadyRead(200);
        log += QString::fromLocal8Bit(program.readAll());
        const QRegularExpressionMatch match = logged.match(log);
        if (match.hasMatch())
            milliseconds = match.captured(1).toInt();
    }
    program.terminate();
    if (!program.waitForFinished(endLimitMs)) {
        program.kill();
        program.waitForFinished(endLimitMs);
    }
    log += QString::fromLocal8Bit(program.readAll());
    return milliseconds;
}

// The nearest-rank percentile of sorted figures.
int percentile(const std::vector<int>& sorted, double share)
{
    const auto rank = size_t(std::ceil(share * double(sorted.size())));
    return sorted[std::clamp(rank, size_t(1), sorted.size()) - 1];
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parse(QCoreApplication::arguments());
    QTemporaryDir temporary;
    const QString folder = options.folder.isEmpty() ? temporary.path() : options.folder;
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("could not make %1").arg(folder));

    const Home home(folder);
    const QString prepared = folder + QStringLiteral("/prepared.sqlite3");
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(prepared + QString::fromLatin1(suffix));
    QElapsedTimer making;
    making.start();
    makeDatabase(prepared, options.tasks);
    std::printf("first frame: made %d tasks in %.1f s; load average %s\n", options.tasks, double(making.elapsed()) / 1000,
        qPrintable(loadAverage()));
    std::fflush(stdout);

    const XServer x;
    std::vector<int> figures;
    for (int start = 0; start <= options.starts; ++start) {
        QString log;
        const std::optional<int> figure = firstFrame(options, home, prepared, x.display(), log);
        if (!figure)
            fail(QStringLiteral("start %1 logged no first frame within %2 s; its output:\n%3")
                     .arg(start)
                     .arg(startLimitMs / 1000)
                     .arg(log));
        if (start > 0)
            figures.push_back(*figure);
    }

    QStringList each;
    for (int figure : figures)
        each << QString::number(figure);
    std::printf("first frame: %d starts (ms): %s\n", int(figures.size()), qPrintable(each.join(QLatin1Char(' '))));
    std::sort(figures.begin(), figures.end());
    const int median = figures.size() % 2 ? figures[figures.size() / 2]
                                          : (figures[figures.size() / 2 - 1] + figures[figures.size() / 2]) / 2;
    const int p90 = percentile(figures, 0.9);
    const double target = targetMs(options.tasks);
    const auto beside = [&](int figure) { return figure <= target ? "within" : "over"; };
    std::printf("first frame over %d tasks: median %d ms (%s), 90th percentile %d ms (%s); target %.0f ms: %s; "
                "load average %s\n",
        options.tasks, median, beside(median), p90, beside(p90), target,
        median <= target ? "within target" : "OFF TARGET", qPrintable(loadAverage()));
    return 0;
}
