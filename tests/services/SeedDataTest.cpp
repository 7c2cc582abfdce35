/*
 * Checks the sample data's seeding against a migrated in-memory database and a clock frozen just
 * after midnight in Berlin. Tasks and calendar events are seeded by separate calls, each with its
 * own test for emptiness, and wouldSeed tells beforehand whether either would write. The tests
 * count rows and read single values back with SQL, so they see what was stored rather than what
 * the seeding reports. The last two tests need no database: they check the decisions on whether
 * seeding was asked for and which credentials to write.
 */
#include "services/SeedData.h"

#include "models/ScheduleChangeDetails.h"
#include "sql/Database.h"
#include "sql/DatabaseQueue.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

// Each test makes its own, so a seeded database is never handed on.
struct SeedFixture {
    std::unique_ptr<DatabaseQueue> database = test::migratedMemoryDatabase();
    // 00:30 on 5 March in Berlin: the calendar day has begun, the planner's
    // 05:00 day has not.
    FixedClock clock{test::utc(2026, 3, 4, 23, 30, 0)};
    // Berlin is an hour ahead of UTC in early March, so its midnight is stored as 23:00 of the day
    // before.
    Calendar calendar{QTimeZone("Europe/Berlin")};

    // The argument is pasted in after FROM, so it may carry a condition: "task WHERE someday = 1"
    // counts just those rows. Pass only fixed text.
    qint64 count(const QString& table)
    {
        return database->read(
            [&](Database& db) { return db.fetchValue<qint64>("SELECT count(*) FROM " + table).value_or(0); });
    }
    // A query that finds no row gives an empty string, which matches none of the texts expected
    // below.
    QString text(const QString& sql)
    {
        return database->read([&](Database& db) { return db.fetchValue<QString>(sql).value_or(QString()); });
    }
};

TEST(SeedData, AnEmptyDatabaseGetsTheWholeSampleOnce)
{
    SeedFixture f;
    // Everything is counted after the second round, so the numbers hold only if that round added
    // nothing.
    for (int run = 0; run < 2; ++run) {
        SeedData::seedTasksIfEmpty(*f.database, f.clock, f.calendar);
        SeedData::seedCalendarEventsIfEmpty(*f.database, f.clock, f.calendar);
    }
    // Taking away the pillars whose id does not start with "f-" leaves the sample's own, whatever
    // pillars the migrations created under other ids.
    const qint64 inboxPillars = f.count(QStringLiteral("folder WHERE id NOT LIKE 'f-%'"));
    EXPECT_EQ(f.count(QStringLiteral("folder")) - inboxPillars, 4);
    EXPECT_EQ(f.count(QStringLiteral("goal")), 4);
    EXPECT_EQ(f.count(QStringLiteral("project")), 8);
    EXPECT_EQ(f.count(QStringLiteral("task")), 34);
    EXPECT_EQ(f.count(QStringLiteral("activity_log")), 6);
    EXPECT_EQ(f.count(QStringLiteral("calendarEvent")), 6);

    // Goals carry both flags and tasks neither: all 4 goals match here, and all 34 tasks match the
    // opposite condition below.
    EXPECT_EQ(f.count(QStringLiteral("goal WHERE is_new = 1 AND is_dirty = 1")), 4);
    EXPECT_EQ(f.count(QStringLiteral("task WHERE is_new = 0 AND is_dirty = 0")), 34);
    EXPECT_EQ(f.count(QStringLiteral("task WHERE someday = 1")), 2);
    EXPECT_EQ(f.count(QStringLiteral("task WHERE completed = 1")), 4);
    // Five sample tasks have no home (the Inbox); the two imported ones are
    // filed under the Inbox pillar.
    EXPECT_EQ(f.count(QStringLiteral("task WHERE parentable_id IS NULL AND parentable_type IS NULL")), 5);
    // The count above says how many tasks have no home; this one says that they are these five.
    EXPECT_EQ(f.count(QStringLiteral("task WHERE parentable_id IS NULL AND id IN "
                                     "('t-o3', 't-e2', 't-i1', 't-i2', 't-i3')")),
        5);
    EXPECT_EQ(f.count(QStringLiteral("task WHERE parentable_id = 'f-inbox' AND parentable_type = 'Folder'")), 2);
    EXPECT_EQ(f.count(QStringLiteral("activity_log WHERE is_synced = 0")), 6);

    // Today is the calendar day of 5 March, stored in UTC as the evening before.
    EXPECT_EQ(f.text("SELECT planned_at FROM task WHERE id = 't-b1'"), QStringLiteral("2026-03-04 23:00:00.000"));
    // Midnight of 28 February in Berlin, five days before the clock's today.
    EXPECT_EQ(f.text("SELECT someday_at FROM task WHERE id = 't-s1'"), QStringLiteral("2026-02-27 23:00:00.000"));
    // The history's plan days are in the form schedule writes record, so
    // they read back as days.
    EXPECT_EQ(f.text("SELECT details FROM activity_log WHERE id = 'al-y2b'"),
        QStringLiteral(R"({"planned_at":{"from":"2026-03-03T23:00:00Z","to":"2026-03-04T23:00:00Z"}})"));
    // A task that had no plan day before is recorded with "nil" as its old value, not with an
    // empty text or a missing key.
    EXPECT_EQ(f.text("SELECT details FROM activity_log WHERE id = 'al-y1'"),
        QStringLiteral(R"({"planned_at":{"from":"nil","to":"2026-03-03T23:00:00Z"}})"));
    // Reads the text back through the parser: the move goes from 4 March to 5 March in Berlin,
    // each day named by its midnight in UTC.
    const auto [from, to] = ScheduleChangeDetails::parse(f.text("SELECT details FROM activity_log WHERE id = 'al-y2b'"));
    EXPECT_EQ(from, RecordedScheduleValue::date(test::utc(2026, 3, 3, 23, 0, 0)));
    EXPECT_EQ(to, RecordedScheduleValue::date(test::utc(2026, 3, 4, 23, 0, 0)));
    // The dash lies outside ASCII and must come back unchanged.
    EXPECT_EQ(f.text("SELECT title FROM task WHERE id = 't-b3'"), QStringLiteral("Morning run \u2014 5K"));
    // Times of day are Berlin's, stored in UTC: 08:00 here is 09:00 there, and the 19:45 below is
    // 20:45.
    EXPECT_EQ(f.text("SELECT start_at FROM calendarEvent WHERE id = 'ce-1'"), QStringLiteral("2026-03-05 08:00:00.000"));
    EXPECT_EQ(f.text("SELECT end_at FROM calendarEvent WHERE id = 'ce-5'"), QStringLiteral("2026-03-05 19:45:00.000"));
    // The all-day event keeps a bare date. It is the local one: taken from the UTC time it would
    // be 4 March.
    EXPECT_EQ(f.text("SELECT start_date FROM calendarEvent WHERE id = 'ce-0'"), QStringLiteral("2026-03-05"));
}

// One task of the user's own is enough to keep all sample tasks out, yet the calendar, still
// empty, is filled.
TEST(SeedData, EachGateIsItsOwn)
{
    SeedFixture f;
    f.database->write([](Database& db) {
        db.execute("INSERT INTO task (id, title, created_at) VALUES ('mine', 'Mine', '2026-03-01 00:00:00.000')");
    });
    SeedData::seedTasksIfEmpty(*f.database, f.clock, f.calendar);
    SeedData::seedCalendarEventsIfEmpty(*f.database, f.clock, f.calendar);
    EXPECT_EQ(f.count(QStringLiteral("task")), 1);
    EXPECT_EQ(f.count(QStringLiteral("calendarEvent")), 6);
}

// Whether a seeding would write, told by reading only.
TEST(SeedData, WouldSeedWhileEitherTableIsEmpty)
{
    SeedFixture f;
    EXPECT_TRUE(SeedData::wouldSeed(*f.database));
    SeedData::seedTasksIfEmpty(*f.database, f.clock, f.calendar);
    EXPECT_TRUE(SeedData::wouldSeed(*f.database)) << "no calendar event yet";
    SeedData::seedCalendarEventsIfEmpty(*f.database, f.clock, f.calendar);
    EXPECT_FALSE(SeedData::wouldSeed(*f.database));

    // A fresh database for the opposite case, events without tasks, since the first one now has
    // both.
    SeedFixture eventsOnly;
    SeedData::seedCalendarEventsIfEmpty(*eventsOnly.database, eventsOnly.clock, eventsOnly.calendar);
    EXPECT_TRUE(SeedData::wouldSeed(*eventsOnly.database)) << "no task yet";
}

// The task table is empty, so seeding starts, and then meets a project id that is already taken.
// The whole sample has to be undone, pillars and goals included, while the user's project stays.
// Nothing here expects an exception, so one that left the call would fail the test.
TEST(SeedData, AClashingIdLeavesNoSampleRowBehind)
{
    SeedFixture f;
    f.database->write([](Database& db) {
        db.execute("INSERT INTO project (id, name, created_at) VALUES ('p-linear', 'Mine', '2026-03-01 00:00:00.000')");
    });
    const qint64 pillarsBefore = f.count(QStringLiteral("folder"));
    SeedData::seedTasksIfEmpty(*f.database, f.clock, f.calendar);
    EXPECT_EQ(f.count(QStringLiteral("task")), 0);
    EXPECT_EQ(f.count(QStringLiteral("folder")), pillarsBefore);
    EXPECT_EQ(f.count(QStringLiteral("goal")), 0);
    EXPECT_EQ(f.count(QStringLiteral("project")), 1);
}

// The argument is needed in any case: without it even Development with the last flag set is
// refused. With it, Production passes only when that flag is true.
TEST(SeedData, OnlyADevelopmentLaunchAsksForIt)
{
    const QStringList asked{"wendril", "--seed-data"};
    EXPECT_TRUE(SeedData::isRequested(asked, AppEnvironment::Development, false));
    EXPECT_TRUE(SeedData::isRequested(asked, AppEnvironment::Production, true));
    EXPECT_FALSE(SeedData::isRequested(asked, AppEnvironment::Production, false));
    EXPECT_FALSE(SeedData::isRequested(asked, AppEnvironment::Staging, false));
    EXPECT_FALSE(SeedData::isRequested({"wendril"}, AppEnvironment::Development, true));
}

TEST(SeedData, CredentialsOnlyForASeededDevelopmentRunWithATokenSetting)
{
    struct Case {
        const char* name;
        bool requested;
        AppEnvironment environment;
        bool tokenStored;
        QString setting;
        bool writes;
    };
    const QString token = QStringLiteral("amber-otter-fig-sun");
    // Each row after the first changes a single input from it, so a failure points to the
    // condition that broke.
    const std::vector<Case> cases = {
        {"development, nothing stored", true, AppEnvironment::Development, false, token, true},
        {"setting with spaces", true, AppEnvironment::Development, false, QStringLiteral("  ") + token, true},
        {"token already stored", true, AppEnvironment::Development, true, token, false},
        {"no setting", true, AppEnvironment::Development, false, {}, false},
        {"blank setting", true, AppEnvironment::Development, false, QStringLiteral("  "), false},
        {"production keychain", true, AppEnvironment::Production, false, token, false},
        {"staging keychain", true, AppEnvironment::Staging, false, token, false},
        {"not requested", false, AppEnvironment::Development, false, token, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto credentials = SeedData::credentialsToWrite(c.requested, c.environment, c.tokenStored, c.setting);
        // An assertion, so the first wrong row ends the test; the trace above names it.
        ASSERT_EQ(credentials.has_value(), c.writes);
        if (credentials) {
            // The expected token has no spaces in both writing cases, so the padded setting must
            // have been trimmed.
            EXPECT_EQ(*credentials, (SeedData::Credentials{token, QStringLiteral("seed-user-001"),
                                        QString::fromLatin1(SeedData::seedEmail)}));
        }
    }
}

}  // namespace
}  // namespace wendril
