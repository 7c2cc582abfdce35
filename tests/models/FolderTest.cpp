/*
 * Checks the Folder model through its two stored forms, JSON and a database row, and the
 * predicates that other code bases decisions on. The forms differ on purpose: JSON carries the
 * nested projects and tasks and updated_at, while the row drops them and keeps the integration map
 * as JSON text. Round trips compare whole values, so they lean on equality, which has its own test
 * together with hashing. Database tests each start from a new migrated in-memory database.
 */
#include "coding/Records.h"
#include "models/Folder.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QJsonDocument>
#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace wendril {
namespace {

using test::object;
using test::utc;

// createdAt is a fixed whole second, so that expected JSON can be written out by hand. Everything
// else keeps its default, so the flags are false and the optionals absent.
Folder pillar(const QString& id, const QString& name)
{
    Folder folder;
    folder.id = id;
    folder.name = name;
    folder.createdAt = utc(2025, 1, 2, 3, 4, 5);
    return folder;
}

WendrilTask task(const QString& id)
{
    WendrilTask task = test::task(id, QStringLiteral("Call the bank"), utc(2025, 1, 3, 8, 0, 0));
    task.goalId = QStringLiteral("g1");  // so that its JSON carries the key back
    return task;
}

Project project(const QString& id)
{
    Project project;
    project.id = id;
    project.name = QStringLiteral("Move house");
    project.createdAt = utc(2025, 1, 3, 9, 0, 0);
    project.goalId = QStringLiteral("g2");
    return project;
}

TEST(Folder, InboxIsFoundExactlyButReservedLoosely)
{
    struct Case {
        const char* name;
        bool inboxLike;
        bool reserved;
    };
    // Finding the Inbox needs the exact text, while reserving its name trims spaces and ignores
    // case. "  Inbox\n" is thus reserved but is not the Inbox.
    const Case cases[] = {
        {"Inbox", true, true},
        {"inbox", false, true},
        {"INBOX", false, true},
        {"  Inbox\n", false, true},
        {"\tinbox ", false, true},
        {"Inbox 2", false, false},
        {"In box", false, false},
        {"", false, false},
        {"Work", false, false},
    };
    for (const Case& c : cases) {
        const Folder folder = pillar(QStringLiteral("f"), QString::fromUtf8(c.name));
        EXPECT_EQ(folder.isInboxLike(), c.inboxLike) << '"' << c.name << '"';
        EXPECT_EQ(Folder::isReservedInboxName(folder.name), c.reserved) << '"' << c.name << '"';
    }

    // Filtering uses the exact test, so pillars 2 and 5 are dropped while pillar 3, spelled inbox,
    // stays. The order of the others is kept.
    const std::vector<Folder> folders = {pillar(QStringLiteral("1"), QStringLiteral("Work")),
        pillar(QStringLiteral("2"), QStringLiteral("Inbox")), pillar(QStringLiteral("3"), QStringLiteral("inbox")),
        pillar(QStringLiteral("4"), QStringLiteral("Health")), pillar(QStringLiteral("5"), QStringLiteral("Inbox"))};
    QStringList kept;
    for (const Folder& folder : Folder::excludingInboxLike(folders))
        kept << folder.id;
    EXPECT_EQ(kept, (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")}));
    EXPECT_TRUE(Folder::excludingInboxLike({}).empty());
}

TEST(Folder, ThingsAreaNeedsANonNullMarker)
{
    struct Case {
        std::optional<JsonMap> meta;
        bool thingsArea;
    };
    const QString key = QStringLiteral("things_area_uuid");
    // Any value but null marks an area, whatever its type: the number 7 counts as much as text
    // does. Having the key with null is the same as not having it.
    const Case cases[] = {
        {std::nullopt, false},
        {JsonMap{}, false},
        {JsonMap{{QStringLiteral("todoist_id"), "x"}}, false},
        {JsonMap{{key, nullptr}}, false},
        {JsonMap{{key, ""}}, true},
        {JsonMap{{key, 7}}, true},
        {JsonMap{{key, "A1B2"}}, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Folder folder = pillar(QStringLiteral("f"), QStringLiteral("Home"));
        folder.integrationMeta = cases[i].meta;
        EXPECT_EQ(folder.isThingsArea(), cases[i].thingsArea) << "case " << i;
    }
}

TEST(Folder, OnlyAnUnsentNewPillarCannotExistOnTheServer)
{
    Folder folder = pillar(QStringLiteral("f"), QStringLiteral("Home"));
    // Follows one pillar through its life. While it is not marked new the server may know it, once
    // marked new it cannot, and once the create is sent it may again, even though isNew is still
    // true and no reply is recorded.
    EXPECT_TRUE(folder.mayExistOnServer());
    folder.isNew = true;
    EXPECT_FALSE(folder.mayExistOnServer());
    folder.createSentAt = utc(2025, 1, 2, 3, 5, 0);
    EXPECT_TRUE(folder.mayExistOnServer());
    EXPECT_FALSE(folder.isTombstoned());
    // Deletion is recorded as a time on the pillar, so a tombstone is still a full Folder.
    folder.deletedAt = utc(2025, 1, 2, 3, 6, 0);
    EXPECT_TRUE(folder.isTombstoned());
}

TEST(Folder, JsonDecodingAppliesEachKeysRule)
{
    // The three required keys. Each rest begins with its own comma, so an empty one still gives
    // valid JSON.
    const char* base = R"("id":"f1","name":"Work","created_at":"2025-01-02T03:04:05Z")";
    struct Case {
        QString json;
        const char* failingKey;  // nullptr when it decodes
        bool hasUpdatedAtKey;
        bool flags;  // is_dirty, is_new and sort_dirty all true
    };
    auto with = [&](const char* rest) { return QStringLiteral("{%1%2}").arg(QString::fromLatin1(base), QString::fromLatin1(rest)); };
    // updated_at is the one lenient key here: null, unreadable text and a number all decode to no
    // time. A null flag reads as false, but a flag, percentage, map or deleted_at of the wrong
    // kind fails the whole pillar. A fault in a nested item is reported with its path, such as
    // projects[0].completed, and created_at needs a time of day as well as a date.
    const Case cases[] = {
        {with(""), nullptr, false, false},
        {with(R"(,"updated_at":null)"), nullptr, true, false},
        {with(R"(,"updated_at":"last week")"), nullptr, true, false},  // lenient
        {with(R"(,"updated_at":12)"), nullptr, true, false},
        {with(R"(,"is_dirty":null,"is_new":null,"sort_dirty":null)"), nullptr, false, false},
        {with(R"(,"is_dirty":true,"is_new":true,"sort_dirty":true)"), nullptr, false, true},
        {with(R"(,"is_dirty":"yes")"), "is_dirty", false, false},
        {with(R"(,"percentage":"40")"), "percentage", false, false},
        {with(R"(,"integration_meta":[])"), "integration_meta", false, false},
        {with(R"(,"deleted_at":"soon")"), "deleted_at", false, false},
        {with(R"(,"projects":[{"id":"p","name":"P","created_at":"2025-01-02T03:04:05Z","archived":false}])"),
            "projects[0].completed", false, false},
        {with(R"(,"tasks":[{"id":"t"}])"), "tasks[0].title", false, false},
        {QStringLiteral(R"({"id":"f1","name":"Work"})"), "created_at", false, false},
        {QStringLiteral(R"({"id":"f1","name":"Work","created_at":"2025-01-02"})"), "created_at", false, false},
        {QStringLiteral(R"({"name":"Work","created_at":"2025-01-02T03:04:05Z"})"), "id", false, false},
    };
    for (const Case& c : cases) {
        const QByteArray json = c.json.toUtf8();
        try {
            const Folder folder = Coding::fromJson<Folder>(object(json.constData()));
            // A row that names a failing key must not get this far, so decoding it counts as a
            // failure.
            ASSERT_EQ(c.failingKey, nullptr) << json.constData() << " decoded";
            // The flag remembers that the key was there even when its value could not be used.
            // This keeps "sent as null" apart from "not sent", which updatedAt alone cannot do.
            EXPECT_EQ(folder.hasUpdatedAtKey, c.hasUpdatedAtKey) << json.constData();
            EXPECT_EQ(folder.updatedAt, std::nullopt) << json.constData();
            EXPECT_EQ(folder.isDirty, c.flags) << json.constData();
            EXPECT_EQ(folder.isNew, c.flags) << json.constData();
            EXPECT_EQ(folder.sortDirty, c.flags) << json.constData();
        } catch (const DecodingError& error) {
            // The opposite case: a row meant to decode has thrown. The check also guards the next
            // line, which builds a string from failingKey.
            ASSERT_NE(c.failingKey, nullptr) << json.constData() << ": " << error.what();
            EXPECT_EQ(error.key(), QString::fromLatin1(c.failingKey)) << error.what();
        }
    }
}

TEST(Folder, JsonRoundTripKeepsNestedListsAndLeavesOutWhatIsAbsent)
{
    Folder full = pillar(QStringLiteral("f1"), QStringLiteral("Work"));
    full.percentage = 40;
    full.sortIndex = 1.5;
    full.integrationMeta = JsonMap{{QStringLiteral("things_area_uuid"), "A1"}, {QStringLiteral("n"), 3}};
    full.projects = std::vector<Project>{project(QStringLiteral("p1"))};
    full.tasks = std::vector<WendrilTask>{task(QStringLiteral("t1"))};
    full.updatedAt = utc(2025, 2, 1, 12, 0, 0);
    // Has to agree with updatedAt. Decoding sets the flag when it meets the key, so leaving it
    // false here would make the round trip unequal.
    full.hasUpdatedAtKey = true;
    full.isDirty = true;
    full.deletedAt = utc(2025, 2, 2, 0, 0, 0);
    full.createSentAt = utc(2025, 2, 1, 11, 0, 0);
    EXPECT_EQ(Coding::fromJson<Folder>(Coding::toJson(full)), full);
    // A time on a whole second is written in UTC with Z and without a fraction.
    EXPECT_EQ(Coding::toJson(full).value(QStringLiteral("updated_at")), QJsonValue(QStringLiteral("2025-02-01T12:00:00Z")));

    // Absent optionals are left out; id, name, created_at and the three flags
    // are always written.
    const Folder bare = pillar(QStringLiteral("f2"), QStringLiteral("Health"));
    EXPECT_EQ(Coding::toJson(bare),
        object(R"({"id":"f2","name":"Health","created_at":"2025-01-02T03:04:05Z","is_dirty":false,"is_new":false,)"
               R"("sort_dirty":false})"));
    EXPECT_EQ(Coding::fromJson<Folder>(Coding::toJson(bare)), bare);

    // Empty nested lists are present, not absent.
    Folder empty = bare;
    empty.projects.emplace();
    empty.tasks.emplace();
    EXPECT_EQ(Coding::fromJson<Folder>(Coding::toJson(empty)), empty);
}

TEST(Folder, RowKeepsStoredKeysOnlyAndTheMapAsJsonText)
{
    Folder folder = pillar(QStringLiteral("f1"), QStringLiteral("Work"));
    // The 678 milliseconds here and the single one in createSentAt show that the row keeps
    // fractions, including one that needs leading zeros.
    folder.createdAt = utc(2025, 1, 2, 3, 4, 5, 678);
    folder.percentage = 40;
    folder.sortIndex = -2.25;
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Were the map to
    // pass through doubles, it would come back as 9007199254740992.
    folder.integrationMeta = JsonMap{{QStringLiteral("things_area_uuid"), "A1"},
        {QStringLiteral("big"), qint64(9007199254740993)}, {QStringLiteral("nested"), JsonMap{{QStringLiteral("x"), true}}}};
    folder.projects = std::vector<Project>{project(QStringLiteral("p1"))};
    folder.tasks = std::vector<WendrilTask>{task(QStringLiteral("t1"))};
    folder.updatedAt = utc(2025, 2, 1, 12, 0, 0);
    folder.hasUpdatedAtKey = true;
    folder.isDirty = true;
    folder.isNew = true;
    folder.sortDirty = true;
    folder.createSentAt = utc(2025, 2, 1, 11, 0, 0, 1);

    // What the row is expected to lose: the nested lists and updatedAt have no place in it, and
    // without the time its key flag falls back to false. The dirty, new and sort flags must
    // survive.
    Folder expected = folder;
    expected.projects.reset();
    expected.tasks.reset();
    expected.updatedAt.reset();
    expected.hasUpdatedAtKey = false;

    auto database = test::migratedMemoryDatabase();
    database->write([&](Database& db) {
        Records::save(db, folder);
        EXPECT_EQ(Records::fetchByKey<Folder>(db, folder.id), expected);
        // Queries read the map with SQLite's JSON functions.
        EXPECT_EQ(db.fetchValue<QString>(QStringLiteral(
                      "SELECT json_extract(integration_meta, '$.things_area_uuid') FROM folder WHERE id = ?"),
                      {folder.id}),
            QStringLiteral("A1"));
        // Times are stored as UTC text with a space between date and time and three digits of
        // milliseconds.
        EXPECT_EQ(db.fetchValue<QString>(QStringLiteral("SELECT created_at FROM folder WHERE id = ?"), {folder.id}),
            QStringLiteral("2025-01-02 03:04:05.678"));

        // Saving again writes every column, absent values as NULL.
        Folder cleared = pillar(folder.id, QStringLiteral("Work"));
        Records::save(db, cleared);
        EXPECT_EQ(Records::fetchByKey<Folder>(db, folder.id), cleared);
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral(
                      "SELECT count(*) FROM folder WHERE integration_meta IS NULL AND percentage IS NULL")),
            1);

        // A map JSON cannot hold (NaN, however deep) is dropped, not stored altered.
        Folder unwritable = folder;
        // The NaN sits inside an array inside the map, so a check of the top level alone would
        // miss it. The rest of the pillar is still saved, which is why the row can be read back
        // below.
        unwritable.integrationMeta =
            JsonMap{{QStringLiteral("deep"), AnyCodable::Array{1, std::numeric_limits<double>::quiet_NaN()}}};
        Records::save(db, unwritable);
        EXPECT_EQ(Records::fetchByKey<Folder>(db, folder.id)->integrationMeta, std::nullopt);
    });
}

TEST(Folder, StoredMapThatIsNotJsonFailsTheReadWithItsColumn)
{
    auto database = test::migratedMemoryDatabase();
    database->write([](Database& db) {
        // Raw SQL is needed to get broken text into the column, since saving a Folder writes valid
        // JSON or NULL. The columns not named here take their defaults.
        db.execute(QStringLiteral("INSERT INTO folder (id, name, created_at, integration_meta) VALUES (?, ?, ?, ?)"),
            {"f1", "Work", "2025-01-02 03:04:05", "{broken"});
        try {
            Records::fetchByKey<Folder>(db, QStringLiteral("f1"));
            ADD_FAILURE() << "a broken map was read";
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("integration_meta"))) << error.what();
        }
    });
}

TEST(Folder, EqualPillarsHashEquallyWhateverZoneTheirTimesAreIn)
{
    Folder a = pillar(QStringLiteral("f1"), QStringLiteral("Work"));
    a.integrationMeta = JsonMap{{QStringLiteral("k"), 0.0}};
    a.projects = std::vector<Project>{project(QStringLiteral("p1"))};
    a.tasks = std::vector<WendrilTask>{task(QStringLiteral("t1"))};
    Folder b = a;
    // The same instant written with an offset of five hours. QDateTime compares instants, so the
    // pillars stay equal, and the hash must not take in the local time or the offset.
    b.createdAt = a.createdAt.toOffsetFromUtc(5 * 3600);
    // 0.0 and -0.0 are equal but have different bits, so hashing the raw bits would break the rule
    // that equal values hash equally.
    b.integrationMeta = JsonMap{{QStringLiteral("k"), -0.0}};
    (*b.projects)[0].createdAt = (*a.projects)[0].createdAt.toOffsetFromUtc(-3600);
    ASSERT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // The nested project differs by an offset of one hour and must follow the same rule, here with
    // a seed other than the default.
    EXPECT_EQ(qHash((*a.projects)[0], 7), qHash((*b.projects)[0], 7));

    Folder renamed = a;
    renamed.name = QStringLiteral("Play");
    // Differs from a in hasUpdatedAtKey alone, which is enough to make it another value.
    Folder withoutKey = a;
    withoutKey.hasUpdatedAtKey = true;
    const QSet<Folder> set{a, b, renamed, withoutKey};
    // Four pillars go in and three stay: a and b are equal and share a place, provided that their
    // hashes agree too.
    EXPECT_EQ(set.size(), 3);
}

TEST(Folder, LiveLeavesOutTombstones)
{
    auto database = test::migratedMemoryDatabase();
    database->write([](Database& db) {
        Folder kept = pillar(QStringLiteral("f1"), QStringLiteral("Work"));
        Folder gone = pillar(QStringLiteral("f2"), QStringLiteral("Old"));
        // The tombstone is saved as a row like any other, so leaving it out is the work of live
        // and not of save.
        gone.deletedAt = utc(2025, 3, 1, 0, 0, 0);
        Records::save(db, kept);
        Records::save(db, gone);
        const std::vector<Folder> live = Folder::live(db);
        // Must hold before front is read, as front on an empty vector is undefined.
        ASSERT_EQ(live.size(), 1u);
        EXPECT_EQ(live.front(), kept);
    });
}

}  // namespace
}  // namespace wendril
