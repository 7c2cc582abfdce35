// wendril-write-bench: wendril-mcp's create_task against the floor, side by
// side in one run. On each file system it makes new databases with
// wendril-db init, then in turn pipes N create_task calls into wendril-mcp
// (timed from the first request written to the last answer read) and has
// wendril-write-floor insert the same rows (timed inside it), and prints the
// calls per second of both and their ratio, and the CPU time (user + system)
// of each process per call and their ratio, medians over the rounds; then
// each figure beside its target.
//
//   wendril-write-bench [--calls N] [--rounds R] [--folder DIR]...
//
// Without --folder: the build folder's disk, and /dev/shm when it is a
// tmpfs.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <sys/resource.h>

namespace {

struct Options {
    int calls = 10000;
    int rounds = 3;
    QStringList folders;
};

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "wendril-write-bench: %s\n", qPrintable(message));
    std::exit(1);
}

QString newDatabase(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QProcess init;
    init.start(QStringLiteral(WENDRIL_DB_BINARY), {QStringLiteral("init"), path});
    if (!init.waitForFinished(60000) || init.exitCode() != 0)
        fail(QStringLiteral("wendril-db init %1 failed: %2").arg(path, QString::fromUtf8(init.readAllStandardError())));
    return path;
}

// The CPU seconds (user + system) of the children reaped so far.
double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One program's run: wall seconds of the timed part, CPU seconds of the
// whole process (its start-up included, a small share over many calls).
struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
};

QByteArray createTaskRequests(int calls)
{
    QByteArray input;
    for (int i = 0; i < calls; ++i) {
        input += QStringLiteral(R"({"jsonrpc":"2.0","id":%1,"method":"tools/call","params":{"name":"create_task",)"
                                R"("arguments":{"title":"Task number %2"}}})")
                     .arg(i + 1)
                     .arg(i)
                     .toUtf8();
        input += '\n';
    }
    return input;
}

// The server measured: this build's, or the program named by
// WENDRIL_BENCH_MCP (another build's, for before and after in one run).
QString serverProgram()
{
    return qEnvironmentVariable("WENDRIL_BENCH_MCP", QStringLiteral(WENDRIL_MCP_BINARY));
}

// Seconds from writing the first call to reading the last answer.
Run serverRun(const QString& path, const QByteArray& input, int calls)
{
    const double cpuBefore = childrenCpuSeconds();
    QProcess server;
    server.start(serverProgram(), {QStringLiteral("--db-path"), path});
    if (!server.waitForStarted())
        fail(QStringLiteral("wendril-mcp did not start"));
    server.write(R"({"jsonrpc":"2.0","id":0,"method":"initialize"})" "\n");
    while (!server.canReadLine()) {
        if (!server.waitForReadyRead(30000))
            fail(QStringLiteral("wendril-mcp did not answer initialize"));
    }
    server.readAll();

    QElapsedTimer timer;
    timer.start();
    server.write(input);
    int answers = 0;
    qsizetype failures = 0;
    while (answers < calls) {
        if (!server.waitForReadyRead(60000))
            fail(QStringLiteral("wendril-mcp stopped answering after %1 calls").arg(answers));
        const QByteArray chunk = server.readAll();
        answers += int(chunk.count('\n'));
        failures += chunk.count(R"("isError")");
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (failures > 0)
        fail(QStringLiteral("%1 calls failed").arg(failures));
    server.closeWriteChannel();
    server.waitForFinished(60000);
    return {seconds, childrenCpuSeconds() - cpuBefore};
}

Run floorRun(const QString& path, int calls)
{
    const double cpuBefore = childrenCpuSeconds();
    QProcess floor;
    floor.start(QStringLiteral(WENDRIL_FLOOR_BINARY), {path, QString::number(calls)});
    if (!floor.waitForFinished(600000) || floor.exitCode() != 0)
        fail(QStringLiteral("wendril-write-floor failed: %1").arg(QString::fromUtf8(floor.readAllStandardError())));
    const QList<QByteArray> fields = floor.readAllStandardOutput().trimmed().split(' ');
    bool ok = false;
    const double seconds = fields.size() == 2 ? fields[1].toDouble(&ok) : 0;
    if (!ok || seconds <= 0)
        fail(QStringLiteral("wendril-write-floor printed no time"));
    return {seconds, childrenCpuSeconds() - cpuBefore};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Options parse(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("--calls") && hasValue)
            options.calls = std::max(1, arguments[++i].toInt());
        else if (argument == QLatin1String("--rounds") && hasValue)
            options.rounds = std::max(1, arguments[++i].toInt());
        else if (argument == QLatin1String("--folder") && hasValue)
            options.folders << arguments[++i];
        else
            fail(QStringLiteral("usage: wendril-write-bench [--calls N] [--rounds R] [--folder DIR]..."));
    }
    if (options.folders.isEmpty()) {
        options.folders << QStringLiteral(WENDRIL_BUILD_FOLDER);
        const QStorageInfo shm(QStringLiteral("/dev/shm"));
        if (shm.isValid() && shm.fileSystemType() == "tmpfs" && QFileInfo(shm.rootPath()).isWritable())
            options.folders << QStringLiteral("/dev/shm");
    }
    return options;
}

}  // namespace

// The targets: on disk at least 1.5 times the floor's calls per second, on
// tmpfs at least the floor's, and at most 1.1 times the floor's CPU per
// call.
constexpr double diskRatioTarget = 1.5;
constexpr double tmpfsRatioTarget = 1.0;
constexpr double cpuRatioTarget = 1.1;

const char* verdict(bool within)
{
    return within ? "within target" : "OFF TARGET";
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const Options options = parse(QCoreApplication::arguments());
    const QByteArray input = createTaskRequests(options.calls);

    std::printf("create_task: %d calls a run, one transaction each; medians of %d rounds\n", options.calls,
        options.rounds);
    std::printf("%-34s %14s %14s %8s %14s %14s %8s\n", "folder (file system)", "wendril-mcp/s", "floor/s", "ratio",
        "mcp cpu us/call", "floor cpu us", "ratio");
    std::fflush(stdout);
    QStringList verdicts;
    for (const QString& folder : options.folders) {
        QDir().mkpath(folder);
        std::vector<double> server, floor, ratios, serverCpu, floorCpu, cpuRatios;
        for (int round = 0; round < options.rounds; ++round) {
            QTemporaryDir dir(QDir(folder).filePath(QStringLiteral("wendril-write-bench-XXXXXX")));
            if (!dir.isValid())
                fail(QStringLiteral("cannot make a folder in %1").arg(folder));
            const Run serverTimes = serverRun(newDatabase(dir, QStringLiteral("server.sqlite3")), input, options.calls);
            const Run floorTimes = floorRun(newDatabase(dir, QStringLiteral("floor.sqlite3")), options.calls);
            server.push_back(options.calls / serverTimes.seconds);
            floor.push_back(options.calls / floorTimes.seconds);
            ratios.push_back(floorTimes.seconds / serverTimes.seconds);
            serverCpu.push_back(serverTimes.cpuSeconds * 1e6 / options.calls);
            floorCpu.push_back(floorTimes.cpuSeconds * 1e6 / options.calls);
            cpuRatios.push_back(serverTimes.cpuSeconds / floorTimes.cpuSeconds);
        }
        const QByteArray type = QStorageInfo(folder).fileSystemType();
        const QString label = QStringLiteral("%1 (%2)").arg(folder, QString::fromUtf8(type));
        std::printf("%-34s %14.0f %14.0f %8.2f %14.0f %14.0f %8.2f\n", qPrintable(label), median(server),
            median(floor), median(ratios), median(serverCpu), median(floorCpu), median(cpuRatios));
        std::fflush(stdout);
        const double ratioTarget = type == "tmpfs" ? tmpfsRatioTarget : diskRatioTarget;
        verdicts << QStringLiteral("  %1: %2 calls/s, %3 times the floor's, target >= %4: %5")
                        .arg(label)
                        .arg(median(server), 0, 'f', 0)
                        .arg(median(ratios), 0, 'f', 2)
                        .arg(ratioTarget, 0, 'f', 1)
                        .arg(QString::fromLatin1(verdict(median(ratios) >= ratioTarget)));
        verdicts << QStringLiteral("  %1: %2 times the floor's CPU a call, target <= %3: %4")
                        .arg(label)
                        .arg(median(cpuRatios), 0, 'f', 2)
                        .arg(cpuRatioTarget, 0, 'f', 1)
                        .arg(QString::fromLatin1(verdict(median(cpuRatios) <= cpuRatioTarget)));
    }
    std::printf("targets:\n%s\n", qPrintable(verdicts.join(QLatin1Char('\n'))));
    return 0;
}
