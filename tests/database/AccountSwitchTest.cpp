/*
 * Checks what happens to the local database when someone signs in, depending on who signed in
 * last. AccountSwitchTracker keeps that user's id in a preference store and compares it with the
 * new one. For a different user it first deletes the database files, or moves them aside if they
 * hold unsent or unreadable data, and only then records the new id. The tests set the stored id
 * and the files, call registerLogin, then look at its result, the id and what is left on disk. A
 * second group tests the search for unsent rows and the moving aside on their own.
 */
#include "database/AccountSwitch.h"
#include "database/DatabaseManager.h"
#include "platform/Calendar.h"
#include "services/SeedData.h"
#include "sql/Database.h"

#include <QTimeZone>
#include "platform/FilePreferenceStore.h"
#include "platform/MemoryPreferenceStore.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace wendril {
namespace {

// A preference store whose writes can be made to fail, as a full disk would.
class FailingPreferenceStore final : public PreferenceStore {
public:
    QVariant value(const QString& key) const override { return values_.value(key); }
    bool setValue(const QString& key, const QVariant& value) override
    {
        // A refused write leaves the old value in place, because the flag is tested before the
        // inner store is touched. Reading and removing go on working, so a test can see what was
        // stored before the failure.
        return !failWrites && values_.setValue(key, value);
    }
    void remove(const QString& key) override { values_.remove(key); }

    bool failWrites = false;

private:
    MemoryPreferenceStore values_;
};

// Gives each test its own folder, an empty preference store and a tracker that works on that
// store, so no recorded user or file carries over from one test to another.
class AccountSwitchTest : public ::testing::Test {
protected:
    QString databasePath() const { return folder_.filePath(QStringLiteral("wendril.sqlite3")); }
    QStringList files() const { return AccountSwitchTracker::databaseFiles(databasePath()); }

    // The main file is a database with nothing left to send (one that cannot
    // be read is kept, never removed); its companions are placeholders.
    void createFiles(const QStringList& paths)
    {
        for (const QString& path : paths) {
            if (path == databasePath()) {
                // The database returned by open is a temporary, so it is closed at the end of this
                // statement, before the placeholder companions are written. The main file comes
                // first in files(), which keeps that order. The table has no mark for unsent rows,
                // so the file counts as fully sent.
                Database::open(path, Database::Mode::ReadWrite)->execute(QStringLiteral("CREATE TABLE sent (x)"));
                continue;
            }
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
            file.write("previous account");
        }
    }
    // Keeps the order of files(), so the result can be compared directly with files() when
    // everything is there, or with an empty list when all is gone.
    QStringList existingFiles() const
    {
        QStringList existing;
        for (const QString& path : files()) {
            if (QFileInfo::exists(path))
                existing.append(path);
        }
        return existing;
    }
    // Reads the preference itself and not through the tracker, which shows that the id was really
    // stored under the expected key.
    std::optional<QString> lastUser() const
    {
        return preferences_.string(QString::fromLatin1(AccountSwitchTracker::lastUserIdKey));
    }

    test::TemporaryFolder folder_;
    MemoryPreferenceStore preferences_;
    // Declared after preferences_, which has to exist before the tracker is built on it. Tests
    // change that store directly, and the tracker sees the change.
    AccountSwitchTracker tracker_{preferences_};
};

TEST_F(AccountSwitchTest, DatabaseFilesAreTheFileAndItsTwoCompanions)
{
    EXPECT_EQ(AccountSwitchTracker::databaseFiles(QStringLiteral("/d/wendril.sqlite3")),
        (QStringList{QStringLiteral("/d/wendril.sqlite3"), QStringLiteral("/d/wendril.sqlite3-wal"),
            QStringLiteral("/d/wendril.sqlite3-shm")}));
}

TEST_F(AccountSwitchTest, FirstAndRepeatedSignInKeepTheDatabase)
{
    createFiles(files());
    EXPECT_FALSE(tracker_.lastUserId().has_value());

    // The result tells whether the account changed. With no user recorded there is nothing to
    // compare with, so the first sign-in returns false and leaves the files alone.
    EXPECT_FALSE(tracker_.registerLogin(QStringLiteral("user-a"), databasePath()));
    EXPECT_EQ(tracker_.lastUserId(), QStringLiteral("user-a"));
    EXPECT_EQ(lastUser(), QStringLiteral("user-a"));

    EXPECT_FALSE(tracker_.registerLogin(QStringLiteral("user-a"), databasePath()));
    EXPECT_EQ(tracker_.lastUserId(), QStringLiteral("user-a"));
    EXPECT_EQ(existingFiles(), files());
}

TEST_F(AccountSwitchTest, AnotherUserRemovesThePreviousDatabaseThenIsRecorded)
{
    // Companions that are already gone count as removed.
    const QStringList presentBefore[] = {files(), {databasePath()}, {databasePath() + QStringLiteral("-wal")}, {}};
    // Four starting states are tried: all three files, only the main file, only the -wal file, and
    // none. The result is true even with nothing to delete, since it reports the change of user
    // and not the deletion.
    for (const QStringList& present : presentBefore) {
        // The round before ended with user-b recorded, so without this reset the next sign-in
        // would count as a repeated one and remove nothing.
        preferences_.setValue(QString::fromLatin1(AccountSwitchTracker::lastUserIdKey), QStringLiteral("user-a"));
        createFiles(present);

        const std::string label = present.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(tracker_.registerLogin(QStringLiteral("user-b"), databasePath())) << label;
        EXPECT_EQ(existingFiles(), QStringList()) << label;
        EXPECT_EQ(tracker_.lastUserId(), QStringLiteral("user-b"));
    }
    // Ids are compared exactly.
    createFiles(files());
    // The recorded id is "user-b", so a difference in case alone makes this another user and
    // removes the database.
    EXPECT_TRUE(tracker_.registerLogin(QStringLiteral("USER-B"), databasePath()));
    EXPECT_EQ(existingFiles(), QStringList());
}

// What another account's sign-in cannot delete is moved aside under a dated
// name, and the sign-in says in one sentence where it went.
TEST_F(AccountSwitchTest, AnotherUserKeepsUnsentOrUnreadableDataAsideAndSaysWhere)
{
    // The name of the kept file contains the time, so the clock is fixed: 07:08:09 on 4 May 2026
    // becomes 2026-05-04-070809.
    const FixedClock clock(QDateTime(QDate(2026, 5, 4), QTime(7, 8, 9), Qt::UTC));
    AccountSwitchTracker tracker(preferences_, clock);
    // The kept name differs by reason, "unsent" or "unreadable", and so does the sentence shown to
    // the user. The %1 in the notice is replaced by the full path of the kept file.
    struct Case {
        const char* name;
        const char* kept;
        QString notice;
    };
    const Case cases[] = {
        {"unsent", "wendril-unsent-2026-05-04-070809.sqlite3",
            QStringLiteral("The previous account had changes that never reached the server; they were kept in %1.")},
        {"unreadable", "wendril-unreadable-2026-05-04-070809.sqlite3",
            QStringLiteral("The previous account's data on this computer could not be read, so it was kept in %1 "
                           "instead of being deleted.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preferences_.setValue(QString::fromLatin1(AccountSwitchTracker::lastUserIdKey), QStringLiteral("user-a"));
        // Comparing through string_view compares the text; two plain char pointers would be
        // compared by address.
        if (std::string_view(c.name) == "unsent") {
            // The database is closed at the end of this block, so the sign-in below finds a
            // finished file with no open connection.
            const std::unique_ptr<Database> db = Database::open(databasePath(), Database::Mode::ReadWrite);
            db->execute(QStringLiteral("CREATE TABLE task (id TEXT, is_dirty BOOLEAN)"));
            // One row with is_dirty set is enough to make the whole database worth keeping.
            db->execute(QStringLiteral("INSERT INTO task VALUES ('t1', 1)"));
        } else {
            QFile file(databasePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // A run of the same letter lacks the header that every SQLite file starts with, so the
            // file exists but cannot be opened as a database.
            file.write(QByteArray(4096, 'x'));
        }

        QString notice;
        EXPECT_TRUE(tracker.registerLogin(QStringLiteral("user-b"), databasePath(), &notice));
        const QString kept = folder_.filePath(QString::fromLatin1(c.kept));
        EXPECT_EQ(notice, c.notice.arg(kept));
        EXPECT_TRUE(QFile::exists(kept));
        // The original name must be free again, because the new user's database will be created
        // there.
        EXPECT_EQ(existingFiles(), QStringList());
        EXPECT_EQ(tracker.lastUserId(), QStringLiteral("user-b"));
    }

    // A database with nothing left to send is deleted, and nothing is said.
    preferences_.setValue(QString::fromLatin1(AccountSwitchTracker::lastUserIdKey), QStringLiteral("user-a"));
    createFiles(files());
    QString notice;
    EXPECT_TRUE(tracker.registerLogin(QStringLiteral("user-b"), databasePath(), &notice));
    EXPECT_EQ(notice, QString());
    EXPECT_EQ(existingFiles(), QStringList());
}

TEST_F(AccountSwitchTest, FailedRemovalStopsTheSwitchAndKeepsEverything)
{
    preferences_.setValue(QString::fromLatin1(AccountSwitchTracker::lastUserIdKey), QStringLiteral("user-a"));
    // Root may delete any file, but not a folder that is not empty (a file
    // that cannot be read would be kept aside instead).
    const QString folder = databasePath();
    // A folder with a file in it takes the place of the database, so deleting the main path fails
    // whatever rights the test runs with. It has to be made before createFiles, which writes into
    // it.
    ASSERT_TRUE(QDir().mkpath(folder));
    createFiles({folder + QStringLiteral("/frame"), databasePath() + QStringLiteral("-wal"),
        databasePath() + QStringLiteral("-shm")});

    try {
        tracker_.registerLogin(QStringLiteral("user-b"), databasePath());
        // FAIL leaves the test by returning, not by throwing, so the handler below sees only
        // errors from registerLogin.
        FAIL() << "the switch went ahead";
    } catch (const AccountSwitchError& error) {
        EXPECT_EQ(error.reason(), AccountSwitchError::Reason::PreviousDataNotRemoved);
        EXPECT_EQ(error.message(), QString::fromUtf8(AccountSwitchError::previousDataNotRemovedMessage));
        EXPECT_TRUE(error.detail().contains(folder)) << error.detail().toStdString();
    }
    // The old id has to stay. If user-b were recorded now, the next sign-in would look like a
    // repeated one and user-b would get the previous account's data.
    EXPECT_EQ(tracker_.lastUserId(), QStringLiteral("user-a"));
    // The companions are still there too, so a failed switch does not leave the main file without
    // its -wal and -shm.
    EXPECT_EQ(existingFiles(), files());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/frame")));

    // Once the obstacle is gone the same sign-in goes through.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_TRUE(tracker_.registerLogin(QStringLiteral("user-b"), databasePath()));
    EXPECT_EQ(existingFiles(), QStringList());
    EXPECT_EQ(tracker_.lastUserId(), QStringLiteral("user-b"));
}

TEST_F(AccountSwitchTest, SignInThatCannotBeRecordedIsStopped)
{
    FailingPreferenceStore preferences;
    AccountSwitchTracker tracker(preferences);
    // The store starts empty and refuses writes, so this is a first sign-in whose id cannot be
    // saved. No data is at stake yet, and the files must stay.
    preferences.failWrites = true;
    createFiles(files());

    // With no user recorded, a later account could not be told apart.
    try {
        tracker.registerLogin(QStringLiteral("user-a"), databasePath());
        FAIL() << "the sign-in went ahead unrecorded";
    } catch (const AccountSwitchError& error) {
        EXPECT_EQ(error.reason(), AccountSwitchError::Reason::SignInNotRecorded);
        EXPECT_EQ(error.message(), QString::fromUtf8(AccountSwitchError::signInNotRecordedMessage));
    }
    EXPECT_FALSE(tracker.lastUserId().has_value());
    EXPECT_EQ(existingFiles(), files());

    // A switch whose new user cannot be recorded leaves the previous one,
    // so the next attempt removes again.
    preferences.failWrites = false;
    preferences.setValue(QString::fromLatin1(AccountSwitchTracker::lastUserIdKey), QStringLiteral("user-a"));
    preferences.failWrites = true;
    EXPECT_THROW(tracker.registerLogin(QStringLiteral("user-b"), databasePath()), AccountSwitchError);
    EXPECT_EQ(tracker.lastUserId(), QStringLiteral("user-a"));
    // The files are gone although the sign-in failed, since removal comes before recording.
    // Repeating the sign-in is harmless to the new user: user-a is still recorded, so it is
    // treated as a switch again.
    EXPECT_EQ(existingFiles(), QStringList());
}

TEST_F(AccountSwitchTest, SeedIfAbsentNeverOverwrites)
{
    tracker_.seedIfAbsent(QStringLiteral("user-a"));
    EXPECT_EQ(tracker_.lastUserId(), QStringLiteral("user-a"));
    // The second call finds user-a and does nothing; only an empty slot is filled.
    tracker_.seedIfAbsent(QStringLiteral("user-b"));
    EXPECT_EQ(tracker_.lastUserId(), QStringLiteral("user-a"));

    // The seeded user counts as the last one.
    createFiles(files());
    EXPECT_FALSE(tracker_.registerLogin(QStringLiteral("user-a"), databasePath()));
    EXPECT_EQ(existingFiles(), files());
}

TEST_F(AccountSwitchTest, StoredValueOfAnotherTypeIsNoUser)
{
    // A number could be converted to the text "42", but it is not taken for an id. The slot
    // therefore counts as empty, and seedIfAbsent replaces the number.
    preferences_.setValue(QString::fromLatin1(AccountSwitchTracker::lastUserIdKey), 42);
    EXPECT_FALSE(tracker_.lastUserId().has_value());
    tracker_.seedIfAbsent(QStringLiteral("user-a"));
    EXPECT_EQ(tracker_.lastUserId(), QStringLiteral("user-a"));
}

TEST_F(AccountSwitchTest, LastUserSurvivesInThePreferenceFile)
{
    const QString path = folder_.filePath(QStringLiteral("prefs.json"));
    {
        // The inner scope ends this store's life, so the id seen by the next one can only have
        // come from the file.
        FilePreferenceStore preferences(path);
        EXPECT_FALSE(AccountSwitchTracker(preferences).registerLogin(QStringLiteral("user-a"), databasePath()));
    }
    createFiles(files());
    FilePreferenceStore preferences(path);
    AccountSwitchTracker tracker(preferences);
    EXPECT_EQ(tracker.lastUserId(), QStringLiteral("user-a"));
    EXPECT_TRUE(tracker.registerLogin(QStringLiteral("user-b"), databasePath()));
    EXPECT_EQ(existingFiles(), QStringList());
    // Opens the file a third time while the second store is still alive, so the new id must
    // already be on disk and not wait for that store to be destroyed.
    EXPECT_EQ(FilePreferenceStore(path).string(QString::fromLatin1(AccountSwitchTracker::lastUserIdKey)),
        QStringLiteral("user-b"));
}

}  // namespace
}  // namespace wendril

namespace wendril {
namespace {

// Each case starts from a seeded database with all marks cleared and applies at most one change,
// so the answer depends on that change alone. The tables do not share one set of marks: project
// has five, while goal_review has only is_new.
TEST(AccountSwitchUnsent, AnyRowWaitingToBeSentCounts)
{
    // Every mark of a row the backend has not taken yet, cleared.
    const char* const allSent[] = {"UPDATE task SET is_dirty = 0, is_new = 0, goal_id_dirty = 0",
        "UPDATE folder SET is_dirty = 0, is_new = 0, sort_dirty = 0",
        "UPDATE project SET is_dirty = 0, is_new = 0, name_dirty = 0, placement_dirty = 0, goal_id_dirty = 0",
        "UPDATE goal SET is_dirty = 0, is_new = 0", "UPDATE follow_up SET is_dirty = 0, is_new = 0",
        "UPDATE goal_review SET is_new = 0", "UPDATE ai_session SET is_dirty = 0", "UPDATE ai_memory SET is_dirty = 0"};
    const FixedClock clock(QDateTime(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC));
    // A null change leaves the cleared database as it is. Rows inserted without any mark expect
    // false, so the default values of those columns must mean "sent".
    struct Case {
        const char* name;
        const char* change;
        bool unsent;
    };
    // Marking only the row with the lowest id shows that one row is enough. If the seed left a
    // table empty, the update would change nothing and the case would fail. A row in recurrence_op
    // carries no mark at all: being in the queue is what makes it unsent.
    const std::vector<Case> cases = {
        {"everything sent", nullptr, false},
        {"a changed task", "UPDATE task SET is_dirty = 1 WHERE id = (SELECT min(id) FROM task)", true},
        {"a task's new goal", "UPDATE task SET goal_id_dirty = 1 WHERE id = (SELECT min(id) FROM task)", true},
        {"a changed pillar", "UPDATE folder SET is_dirty = 1 WHERE id = (SELECT min(id) FROM folder)", true},
        {"a new pillar", "UPDATE folder SET is_new = 1 WHERE id = (SELECT min(id) FROM folder)", true},
        {"a pillar moved in the list", "UPDATE folder SET sort_dirty = 1 WHERE id = (SELECT min(id) FROM folder)", true},
        {"a changed project", "UPDATE project SET is_dirty = 1 WHERE id = (SELECT min(id) FROM project)", true},
        {"a new project", "UPDATE project SET is_new = 1 WHERE id = (SELECT min(id) FROM project)", true},
        {"a renamed project", "UPDATE project SET name_dirty = 1 WHERE id = (SELECT min(id) FROM project)", true},
        {"a project moved to another pillar",
            "UPDATE project SET placement_dirty = 1 WHERE id = (SELECT min(id) FROM project)", true},
        {"a project's new goal", "UPDATE project SET goal_id_dirty = 1 WHERE id = (SELECT min(id) FROM project)", true},
        {"a changed goal", "UPDATE goal SET is_dirty = 1 WHERE id = (SELECT min(id) FROM goal)", true},
        {"a new goal", "UPDATE goal SET is_new = 1 WHERE id = (SELECT min(id) FROM goal)", true},
        {"a new follow-up", "INSERT INTO follow_up (id, task_id, person_name, follow_up_on, created_at, is_new) "
                            "VALUES ('f1', 't1', 'Ana', '2026-05-06', '2026-05-04T09:00:00Z', 1)", true},
        {"a changed follow-up", "INSERT INTO follow_up (id, task_id, person_name, follow_up_on, created_at, is_dirty) "
                                "VALUES ('f1', 't1', 'Ana', '2026-05-06', '2026-05-04T09:00:00Z', 1)", true},
        {"a follow-up sent", "INSERT INTO follow_up (id, task_id, person_name, follow_up_on, created_at) "
                             "VALUES ('f1', 't1', 'Ana', '2026-05-06', '2026-05-04T09:00:00Z')", false},
        {"a goal review not sent", "INSERT INTO goal_review (id, reviewed_at, is_new) "
                                   "VALUES ('r1', '2026-05-04T09:00:00Z', 1)", true},
        {"a goal review sent", "INSERT INTO goal_review (id, reviewed_at) VALUES ('r1', '2026-05-04T09:00:00Z')", false},
        {"a conversation not sent", "INSERT INTO ai_session (id, type, created_at, updated_at, is_dirty) "
                                    "VALUES ('s1', 'task', '2026-05-04T09:00:00Z', '2026-05-04T09:00:00Z', 1)", true},
        {"a memory not sent", "INSERT INTO ai_memory (id, type, content, created_at, updated_at, is_dirty) "
                              "VALUES ('m1', 'fact', 'Likes mornings', '2026-05-04T09:00:00Z', '2026-05-04T09:00:00Z', 1)",
            true},
        {"a repeat change queued", "INSERT INTO recurrence_op (kind, rule_id, created_at) "
                                   "VALUES ('pause', 'rule-1', '2026-05-04T09:00:00Z')", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder folder;
        const QString path = folder.filePath(QStringLiteral("wendril.sqlite3"));
        {
            // The manager lives in its own block, so the database is closed before
            // hasUnsentChanges opens it by path.
            DatabaseManager db(path, std::nullopt);
            SeedData::seedTasksIfEmpty(db.dbWriter(), clock, Calendar(QTimeZone::utc()));
            db.dbWriter().write([&](Database& d) {
                // The marks are cleared first and the change comes last; the other way round, it
                // would be wiped out again.
                for (const char* statement : allSent)
                    d.execute(QString::fromLatin1(statement));
                if (c.change)
                    d.execute(QString::fromLatin1(c.change));
            });
        }
        EXPECT_EQ(AccountSwitchTracker::hasUnsentChanges(path), c.unsent);
    }
    test::TemporaryFolder empty;
    // A file that does not exist has nothing to send, so the answer is false and not an error.
    EXPECT_FALSE(AccountSwitchTracker::hasUnsentChanges(empty.filePath(QStringLiteral("missing.sqlite3"))));
}

TEST(AccountSwitchUnsent, MovingAsideKeepsEveryFileUnderADatedName)
{
    test::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("wendril.sqlite3"));
    // Each file gets its own path as content, so after the move it is possible to tell which file
    // ended up under which name.
    for (const QString& file : AccountSwitchTracker::databaseFiles(path)) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file.toUtf8());
    }
    const QString kept = AccountSwitchTracker::moveDatabaseAside(path, QDateTime(QDate(2026, 5, 4), QTime(7, 8, 9), Qt::UTC));
    EXPECT_EQ(kept, folder.filePath(QStringLiteral("wendril-unsent-2026-05-04-070809.sqlite3")));
    const QStringList from = AccountSwitchTracker::databaseFiles(path);
    // The companions have to take the new name as well, because SQLite looks for them beside the
    // database under its name plus -wal and -shm. Both lists are in the same order, so equal
    // positions belong together.
    const QStringList to = AccountSwitchTracker::databaseFiles(kept);
    for (qsizetype i = 0; i < from.size(); ++i) {
        EXPECT_FALSE(QFile::exists(from[i]));
        QFile f(to[i]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), from[i].toUtf8());
    }

    // Another copy kept in the same second takes a name of its own.
    QFile again(path);
    // The first move freed the path, so an empty file is enough to have something to move again,
    // this time without companions.
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    again.close();
    EXPECT_EQ(AccountSwitchTracker::moveDatabaseAside(path, QDateTime(QDate(2026, 5, 4), QTime(7, 8, 9), Qt::UTC)),
        folder.filePath(QStringLiteral("wendril-unsent-2026-05-04-070809-2.sqlite3")));
    // The first copy is still there: the second one took the suffix -2 and did not overwrite it.
    EXPECT_TRUE(QFile::exists(kept));
}

}  // namespace
}  // namespace wendril
