/*
 * Builds small folder trees under a temporary home and checks what the detector reports for each.
 * A detection result combines a flag, an optional database path and an optional error, and the
 * tests go from no container, through a container without a database, to a file that is found but
 * cannot be read. The running check is tested separately by swapping the program it launches.
 */
#include "things/ThingsDetector.h"

#include "support/AsAnOrdinaryUser.h"
#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace wendril {
namespace {

using Error = ThingsDetector::DetectionError;

class ThingsDetectorTest : public testing::Test {
protected:
    // Derived from the detector's own constant, so the tests follow if the container path changes.
    QString container() const { return QDir(home.path()).filePath(QString::fromLatin1(ThingsDetector::groupContainerPath)); }

    // A failed ASSERT here returns from this helper only; the calling test carries on. The content
    // is not a real database, so the detection tests depend on where the file is and whether it
    // can be read, not on what it holds.
    void makeFile(const QString& relative)
    {
        const QString path = QDir(container()).filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("sqlite");
    }

    // Makes a new detector on each call, so no state is carried from one check to the next. A test
    // replaces the program to control the answer of the running check.
    ThingsDetector detector(QString program = QStringLiteral("/usr/bin/pgrep")) const
    {
        ThingsDetector::Environment environment;
        environment.homeFolder = home.path();
        environment.processCheckProgram = std::move(program);
        return ThingsDetector(environment);
    }

    test::TemporaryFolder home;
};

TEST_F(ThingsDetectorTest, NoContainerIsNotInstalledEvenWithADatabaseElsewhere)
{
    // Placed directly in the home folder, outside the container, so it must not count as an
    // installation.
    QFile elsewhere(home.filePath(QStringLiteral("Things.sqlite3")));
    ASSERT_TRUE(elsewhere.open(QIODevice::WriteOnly));
    EXPECT_EQ(detector().detect(), (ThingsDetector::DetectionResult{false, std::nullopt, Error::NotInstalled}));
    EXPECT_EQ(ThingsDetector::text(Error::NotInstalled), QStringLiteral("not_installed"));
}

// An existing but empty container already sets the flag to true; only the path is missing.
TEST_F(ThingsDetectorTest, ContainerWithoutDatabaseIsPathNotFound)
{
    ASSERT_TRUE(QDir().mkpath(container()));
    EXPECT_EQ(detector().detect(), (ThingsDetector::DetectionResult{true, std::nullopt, Error::PathNotFound}));
    EXPECT_EQ(ThingsDetector::text(Error::PathNotFound), QStringLiteral("path_not_found"));
}

TEST_F(ThingsDetectorTest, FindsTheDatabaseUnderTheDataFolder)
{
    makeFile(QStringLiteral("ThingsData-AB12/Things Database.thingsdatabase/main.sqlite"));
    const QString expected = QDir(container()).filePath(QStringLiteral("ThingsData-AB12/Things Database.thingsdatabase/main.sqlite"));
    EXPECT_EQ(detector().detect(), (ThingsDetector::DetectionResult{true, expected, std::nullopt}));
}

TEST_F(ThingsDetectorTest, OnlyTheFirstDataFolderListedIsTried)
{
    ASSERT_TRUE(QDir().mkpath(QDir(container()).filePath(QStringLiteral("ThingsData-AAA"))));
    makeFile(QStringLiteral("ThingsData-BBB/Things Database.thingsdatabase/main.sqlite"));
    // Which entry the file system lists first decides; with the empty one
    // first, nothing is found.
    const QStringList listed = QDir(container()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Either order is accepted, because an unsorted listing differs between file systems. The
    // listing above uses the same folder, and its first entry tells which outcome to expect.
    const std::optional<QString> found = detector().findDatabasePath();
    if (listed.first() == QLatin1String("ThingsData-AAA"))
        EXPECT_EQ(found, std::nullopt);
    else
        EXPECT_TRUE(found.has_value());
}

// With no data folder present, the file directly inside the container is the fallback.
TEST_F(ThingsDetectorTest, AContainerWithOnlyTheOldFileYieldsIt)
{
    makeFile(QStringLiteral("Things.sqlite3"));
    EXPECT_EQ(detector().findDatabasePath(), QDir(container()).filePath(QStringLiteral("Things.sqlite3")));
}

// A database file whose mode refuses reading: found, and refused, whoever
// runs the test (the superuser reads it only with its powers, set aside
// here).
TEST_F(ThingsDetectorTest, AnUnreadableDatabaseIsPermissionDenied)
{
    makeFile(QStringLiteral("Things.sqlite3"));
    const QString path = QDir(container()).filePath(QStringLiteral("Things.sqlite3"));
    // Leaves the owner write permission but no read permission. The result still carries the path
    // and the true flag next to the error.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    {
        const test::AsAnOrdinaryUser ordinary;
        EXPECT_EQ(detector().detect(), (ThingsDetector::DetectionResult{true, path, Error::PermissionDenied}));
    }
    EXPECT_EQ(ThingsDetector::text(Error::PermissionDenied), QStringLiteral("permission_denied"));
    // Readable again, it is found without an error.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const test::AsAnOrdinaryUser ordinary;
    EXPECT_EQ(detector().detect(), (ThingsDetector::DetectionResult{true, path, std::nullopt}));
}

// The standard true and false programs stand in for the process check: exit status 0 means
// running, 1 means not running. A program that cannot be started also counts as not running
// instead of raising an error.
TEST_F(ThingsDetectorTest, RunningFollowsTheCheckExitStatus)
{
    const QString truth = QStandardPaths::findExecutable(QStringLiteral("true"));
    const QString falsehood = QStandardPaths::findExecutable(QStringLiteral("false"));
    ASSERT_FALSE(truth.isEmpty());
    EXPECT_TRUE(test::runTask(detector(truth).isThingsRunning()));
    EXPECT_FALSE(test::runTask(detector(falsehood).isThingsRunning()));
    EXPECT_FALSE(test::runTask(detector(home.filePath(QStringLiteral("no-such-program"))).isThingsRunning()));
}

// pgrep exits with 1 when no process matches, which is read as not running.
TEST_F(ThingsDetectorTest, TheRealCheckFindsNoThingsHere)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/pgrep")))
        GTEST_SKIP() << "no pgrep";
    // No process is named exactly "Things3" on this machine.
    EXPECT_FALSE(test::runTask(detector().isThingsRunning()));
}

}  // namespace
}  // namespace wendril
