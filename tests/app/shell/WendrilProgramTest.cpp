// The real program, started as its users start it.

#include "shell/LinkForwarding.h"
#include "shell/ProgramEntry.h"
#include "sql/Database.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace wendril::test {
namespace {

// The program's environment with a home of its own: its data, settings and
// socket stay in `home`, and no keychain answers.
QProcessEnvironment sandboxed(const QString& home)
{
    // Starts from the inherited environment so that what the child needs to load and run, such as
    // PATH and library paths, stays as it is; the lines below replace or remove single variables
    // in this copy, and the test's own environment is untouched.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    // The folder has to exist before its permissions can be narrowed. Owner-only access, mode
    // 0700, is what the XDG base directory specification requires of XDG_RUNTIME_DIR.
    QDir().mkpath(home + QStringLiteral("/runtime"));
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // A value set in the shell that runs the tests would otherwise pass on to the program.
    environment.remove(QStringLiteral("API_BASE_URL"));
    // A real X server when there is one (the Xvfb run), else offscreen.
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty())
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    else
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// Answers -1 for as long as there is nothing to count: no file, no task table, or a database that
// can't be read. Callers poll it while the program is still creating that file, so an unfinished
// database has to mean "not yet" and differ from a real count of 0.
qint64 taskCount(const QString& path)
{
    if (!QFile::exists(path))
        return -1;
    try {
        // Read-only, so that polling changes nothing in a database another process is writing.
        auto db = Database::open(path, Database::Mode::ReadOnly);
        if (!db->tableExists(QStringLiteral("task")))
            return -1;
        return db->fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM task")).value_or(-1);
    } catch (const std::exception&) {
        return -1;
    }
}

TEST(WendrilProgram, WithoutADisplaySaysHowToUseTheServerInstead)
{
    TemporaryFolder home;
    QProcessEnvironment environment = sandboxed(home.path());
    // Removed after sandboxed(), which itself sets QT_QPA_PLATFORM to offscreen when DISPLAY is
    // empty; done earlier, that platform would come back.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(WENDRIL_BINARY), {});
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 2);
    // Compared whole, so one more warning on stderr fails the test as well.
    EXPECT_EQ(program.readAllStandardError(), QByteArray(ProgramEntry::noDisplaySentence));
    EXPECT_TRUE(QByteArray(ProgramEntry::noDisplaySentence).contains("wendril-mcp --db-path <file>"));
    // The home isn't empty, since sandboxed() made its runtime folder; the filter therefore looks
    // for .local alone. Its absence shows that the program gave up before it made its data folder.
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden)
                    .filter(QStringLiteral(".local"))
                    .isEmpty());
}

TEST(WendrilProgram, ADevelopmentRunWithSampleDataTakesLinksAndSecondLaunchesAndEndsOnSigterm)
{
    TemporaryFolder home;
    QProcessEnvironment environment = sandboxed(home.path());
    environment.insert(QStringLiteral("WENDRIL_ENVIRONMENT"), QStringLiteral("development"));
    environment.insert(QStringLiteral("WENDRIL_SEED_TOKEN"), QStringLiteral("amber-otter-fig-sun"));
    const QString database = home.path() + QStringLiteral("/.local/share/WendrilApp-dev/wendril.sqlite3");

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(WENDRIL_BINARY), {QStringLiteral("--seed-data")});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The samples are complete at 34 tasks. The later launches need the first program up and
    // seeded, so nothing else starts before this holds.
    const bool seeded = processEventsUntil([&] { return taskCount(database) == 34; }, 30000);
    ASSERT_TRUE(seeded) << program.readAllStandardError().constData();

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(WENDRIL_BINARY), {QStringLiteral("wendrilapp:///auth/someone/some-token")});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    QByteArray firstLog;
    processEventsUntil(
        [&] {
            // Each read empties the channel, so the pieces are collected in firstLog; a sentence
            // that arrives in two reads is still found, and both waits of this test search the
            // same text.
            firstLog += program.readAllStandardError();
            return firstLog.contains("Ignored a sign-in link while signed in");
        },
        10000);
    EXPECT_TRUE(firstLog.contains("Ignored a sign-in link while signed in")) << firstLog.constData();

    // A plain second launch opens no second window on the same database:
    // the running program comes to the front instead.
    QProcess plain;
    plain.setProcessEnvironment(environment);
    plain.start(QStringLiteral(WENDRIL_BINARY), {QStringLiteral("--seed-data")});
    ASSERT_TRUE(plain.waitForFinished(10000)) << "a second program kept running";
    EXPECT_EQ(plain.exitCode(), 0);
    processEventsUntil(
        [&] {
            firstLog += program.readAllStandardError();
            return firstLog.contains("A second launch brought this window to the front");
        },
        10000);
    EXPECT_TRUE(firstLog.contains("A second launch brought this window to the front")) << firstLog.constData();

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    // terminate() sends SIGTERM on Unix. Ended by the signal's default action, the program would
    // report CrashExit, so a normal exit with code 0 shows that it caught the signal and shut
    // itself down.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // Still 34 although the plain launch carried --seed-data too: the handover added no second set
    // of samples.
    EXPECT_EQ(taskCount(database), 34);
}

// Two homes whose programs meet in one runtime folder (the same
// XDG_RUNTIME_DIR, or none, where the toolkit picks one folder for both):
// each launch runs on its own database; a launch that finds its own
// database's program hands over to it and says so.
TEST(WendrilProgram, ALaunchHandsOverOnlyToTheProgramOnItsOwnDatabaseAndSaysSo)
{
    // Declared before the processes and so destroyed after them: when an assertion returns early,
    // each QProcess destructor first kills its program.
    TemporaryFolder firstHome;
    TemporaryFolder secondHome;
    QProcessEnvironment first = sandboxed(firstHome.path());
    QProcessEnvironment second = sandboxed(secondHome.path());
    const QString runtime = first.value(QStringLiteral("XDG_RUNTIME_DIR"));
    second.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    for (QProcessEnvironment* environment : {&first, &second})
        environment->insert(QStringLiteral("WENDRIL_ENVIRONMENT"), QStringLiteral("development"));
    // QDir::System is needed because Qt lists Unix sockets as system files and leaves them out
    // under Files alone.
    const auto sockets = [&] { return QDir(runtime).entryList({QStringLiteral("*.links")}, QDir::System | QDir::Files); };

    QProcess running;
    running.setProcessEnvironment(first);
    running.start(QStringLiteral(WENDRIL_BINARY), {});
    ASSERT_TRUE(running.waitForStarted(10000));
    ASSERT_TRUE(processEventsUntil([&] { return sockets().size() == 1; }, 30000)) << running.readAllStandardError().constData();

    // The other home's launch opens a window of its own.
    QProcess other;
    other.setProcessEnvironment(second);
    other.start(QStringLiteral(WENDRIL_BINARY), {});
    ASSERT_TRUE(other.waitForStarted(10000));
    // Ends as well when the program exits, so that a wrong handover is reported by the next check
    // at once and not after 30 seconds.
    EXPECT_TRUE(processEventsUntil([&] { return sockets().size() == 2 || other.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(other.state(), QProcess::Running) << "it handed itself to the first home's window: "
                                                << other.readAllStandardError().constData();
    EXPECT_EQ(sockets().size(), 2);

    // A second launch in that home finds its program, hands over and says so.
    QProcess again;
    again.setProcessEnvironment(second);
    again.start(QStringLiteral(WENDRIL_BINARY), {});
    ASSERT_TRUE(again.waitForFinished(10000)) << "a second program kept running";
    EXPECT_EQ(again.exitCode(), 0);
    const QString database = secondHome.path() + QStringLiteral("/.local/share/WendrilApp-dev/wendril.sqlite3");
    EXPECT_EQ(QString::fromUtf8(again.readAllStandardError()), LinkForwarding::handedOverSentence(false, database));

    for (QProcess* program : {&running, &other}) {
        program->terminate();
        EXPECT_TRUE(program->waitForFinished(10000));
    }
}

}  // namespace
}  // namespace wendril::test
