// wendril-write-bench: wendril-mcp's create_task against the floor, side by
// side in one run. On each file system it makes new databases with
// wendril-db init, then in turn pipes N create_task calls into wendril-mcp
// (timed from the first request written to the last answer read) and has
// wendril-write-floor insert the same rows (timed inside it), and prints the
// calls per second of both and their ratio, medians over the rounds.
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

// Seconds from writing the first call to reading the last answer.
double serverRun(const QString& path, const QByteArray& input, int calls)
{
    QProcess server;
    server.start(QStringLiteral(WENDRIL_MCP_BINARY), {QStringLiteral("--db-path"), path});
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
    return seconds;
}

double floorRun(const QString& path, int calls)
{
    QProcess floor;
    floor.start(QStringLiteral(WENDRIL_FLOOR_BINARY), {path, QString::number(calls)});
    if (!floor.waitForFinished(600000) || floor.exitCode() != 0)
        fail(QStringLiteral("wendril-write-floor failed: %1").arg(QString::fromUtf8(floor.readAllStandardError())));
    const QList<QByteArray> fields = floor.readAllStandardOutput().trimmed().split(' ');
    bool ok = false;
    const double seconds = fields.size() == 2 ? fields[1].toDouble(&ok) : 0;
    if (!ok || seconds <= 0)
        fail(QStringLiteral("wendril-write-floor printed no time"));
    return seconds;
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

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const Options options = parse(QCoreApplication::arguments());
    const QByteArray input = createTaskRequests(options.calls);

    std::printf("create_task: %d calls a run, one transaction each; medians of %d rounds\n", options.calls,
        options.rounds);
    std::printf("%-34s %14s %14s %8s\n", "folder (file system)", "wendril-mcp/s", "floor/s", "ratio");
    std::fflush(stdout);
    for (const QString& folder : options.folders) {
        QDir().mkpath(folder);
        std::vector<double> server, floor, ratios;
        for (int round = 0; round < options.rounds; ++round) {
            QTemporaryDir dir(QDir(folder).filePath(QStringLiteral("wendril-write-bench-XXXXXX")));
            if (!dir.isValid())
                fail(QStringLiteral("cannot make a folder in %1").arg(folder));
            const double serverSeconds = serverRun(newDatabase(dir, QStringLiteral("server.sqlite3")), input, options.calls);
            const double floorSeconds = floorRun(newDatabase(dir, QStringLiteral("floor.sqlite3")), options.calls);
            server.push_back(options.calls / serverSeconds);
            floor.push_back(options.calls / floorSeconds);
            ratios.push_back(floorSeconds / serverSeconds);
        }
        const QString label = QStringLiteral("%1 (%2)").arg(folder, QString::fromUtf8(QStorageInfo(folder).fileSystemType()));
        std::printf("%-34s %14.0f %14.0f %8.2f\n", qPrintable(label), median(server), median(floor), median(ratios));
        std::fflush(stdout);
    }
    return 0;
}
