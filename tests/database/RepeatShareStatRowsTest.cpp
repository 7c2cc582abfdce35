/*
 * Checks how share links and stat rows pass between C++ values, JSON and a migrated in-memory
 * SQLite database. Each test that needs a database opens its own, fills it through Records or
 * plain SQL and reads it back, so no test leans on another's rows. The liveness tests pass the
 * moment in as an argument and measure from one fixed UTC time, which makes the expiry boundary
 * exact to the millisecond. The last test compares the models' column lists with the columns the
 * migrated tables really have.
 */
#include "database/ShareLinks.h"

#include "coding/Records.h"
#include "models/RecurrenceRule.h"
#include "models/Stat.h"
#include "support/TestDatabase.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

const QDateTime now(QDate(2026, 3, 5), QTime(10, 0), QTimeZone::utc());

// Token and address are built from the id, so distinct ids give distinct links: "ended" gets the
// token "tok-ended". Leaving out the last two arguments gives a link with no end and no
// revocation.
Share link(const char* id, const char* taskId, const QDateTime& createdAt, std::optional<QDateTime> expiresAt = {},
    std::optional<QDateTime> revokedAt = {})
{
    Share share;
    share.id = QString::fromLatin1(id);
    share.taskId = QString::fromLatin1(taskId);
    share.token = QStringLiteral("tok-") + share.id;
    share.url = QStringLiteral("https://share.example/") + share.token;
    share.createdAt = createdAt;
    share.expiresAt = expiresAt;
    share.revokedAt = revokedAt;
    return share;
}

// Keeps the order of the fetch, so comparing the result checks the sorting as well as the
// selection.
QStringList ids(const std::vector<Share>& links)
{
    QStringList result;
    for (const Share& share : links)
        result << share.id;
    return result;
}

TEST(ShareLinks, LiveMeansNotRevokedAndNotYetExpired)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        const QDateTime created = now.addDays(-1);
        for (const Share& share : {
                 // Two of these seven are live. An end equal to now already counts as over, one a
                 // millisecond later does not, and a revocation time ends the link whatever its
                 // value, even when it lies a day ahead.
                 link("no-end", "t1", created),
                 link("ends-now", "t2", created, now),
                 link("ends-a-moment-later", "t3", created, now.addMSecs(1)),
                 link("ended", "t4", created, now.addSecs(-60)),
                 link("revoked-no-end", "t5", created, {}, now.addDays(-1)),
                 link("revoked-later-end", "t6", created, now.addDays(30), now.addDays(-1)),
                 link("revoked-in-future", "t7", created, {}, now.addDays(1)),
             })
            Records::insert(db, share);

        // Both links were created at the same moment, so the id decides the order.
        EXPECT_EQ(ids(ShareLinks::live(now).fetchAll(db)), (QStringList{"ends-a-moment-later", "no-end"}));
        EXPECT_EQ(ShareLinks::live(db, QStringLiteral("t2"), now), std::nullopt);
        EXPECT_EQ(ShareLinks::live(db, QStringLiteral("t3"), now)->id, QStringLiteral("ends-a-moment-later"));
        EXPECT_EQ(ShareLinks::live(db, QStringLiteral("t6"), now), std::nullopt);

        // The same moment given in another zone is the same moment.
        const QDateTime nowInBerlin = now.toTimeZone(QTimeZone("Europe/Berlin"));
        EXPECT_EQ(ShareLinks::live(db, QStringLiteral("t2"), nowInBerlin), std::nullopt);
        EXPECT_TRUE(ShareLinks::live(db, QStringLiteral("t3"), nowInBerlin).has_value());
        // A millisecond before its end t2 is live again, so the zone change has moved the boundary
        // in neither direction.
        EXPECT_TRUE(ShareLinks::live(db, QStringLiteral("t2"), nowInBerlin.addMSecs(-1)).has_value());
    });
}

TEST(ShareLinks, AnEndWrittenWithoutMillisecondsComparesAsTheSameMoment)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Records::insert(db, link("s", "t", now.addDays(-1)));
        // As SQL's datetime() writes it, without the fraction.
        db.execute(QStringLiteral("UPDATE share SET expires_at = ?"), {QStringLiteral("2026-03-05 10:00:00")});
        // Read as text, 10:00:00 is a prefix of 10:00:00.000 and sorts just below it, yet the link
        // has to be over at 10:00:00.000 and still live at 09:59:59.999.
        EXPECT_EQ(ShareLinks::live(db, QStringLiteral("t"), now), std::nullopt);
        EXPECT_EQ(ShareLinks::live(db, QStringLiteral("t"), now.addMSecs(1)), std::nullopt);
        EXPECT_TRUE(ShareLinks::live(db, QStringLiteral("t"), now.addMSecs(-1)).has_value());
    });
}

TEST(ShareLinks, EachTaskGetsItsNewestLiveLink)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // With no rows the map is empty and the single lookup yields no value; neither is an
        // error.
        EXPECT_TRUE(ShareLinks::liveByTaskId(db, now).isEmpty());
        EXPECT_EQ(ShareLinks::live(db, QStringLiteral("t1"), now), std::nullopt);

        const QDateTime older = now.addDays(-2);
        const QDateTime newer = now.addDays(-1);
        for (const Share& share : {
                 // t1: the later creation wins, whatever the ids say.
                 link("a", "t1", older), link("z", "t1", newer),
                 // t2: the same creation time; the smaller id wins.
                 link("n", "t2", newer), link("m", "t2", newer),
                 // t3: the newest link is revoked, so the older one shows.
                 link("p", "t3", older), link("q", "t3", newer, {}, older),
                 // t4: only an expired link.
                 link("x", "t4", newer, now.addSecs(-1)),
             })
            Records::insert(db, share);

        // The request returns all live links, not one per task: the later creation time first,
        // then the smaller id. That puts m, n and z before a and p, while the revoked q and the
        // expired x are left out.
        EXPECT_EQ(ids(ShareLinks::live(now).fetchAll(db)), (QStringList{"m", "n", "z", "a", "p"}));

        const QHash<QString, Share> byTask = ShareLinks::liveByTaskId(db, now);
        EXPECT_EQ(byTask.size(), 3);
        EXPECT_EQ(byTask.value(QStringLiteral("t1")).id, QStringLiteral("z"));
        EXPECT_EQ(byTask.value(QStringLiteral("t2")).id, QStringLiteral("m"));
        EXPECT_EQ(byTask.value(QStringLiteral("t3")).id, QStringLiteral("p"));
        EXPECT_FALSE(byTask.contains(QStringLiteral("t4")));
        // The single lookup and the map have to pick the same link. Presence is compared first, so
        // t4 checks that both report nothing, and the optional is read only when it holds a link.
        for (const char* task : {"t1", "t2", "t3", "t4"}) {
            const std::optional<Share> newest = ShareLinks::live(db, QString::fromLatin1(task), now);
            EXPECT_EQ(newest.has_value(), byTask.contains(QString::fromLatin1(task))) << task;
            if (newest) {
                EXPECT_EQ(*newest, byTask.value(QString::fromLatin1(task))) << task;
            }
        }

        // A narrowed request keeps the live rule and the order.
        const std::vector<Share> narrowed =
            ShareLinks::live(now).filtered(QStringLiteral("task_id IN (?, ?)"), {"t1", "t3"}).fetchAll(db);
        // The added condition joins the live rule instead of replacing it: q belongs to t3 but
        // stays out because it is revoked.
        EXPECT_EQ(ids(narrowed), (QStringList{"z", "a", "p"}));
    });
}

TEST(ShareLinks, ABackendLinkIsStoredAndReadBackUnchanged)
{
    const QJsonObject reply = QJsonDocument::fromJson(R"({"id":"s1","token":"abc","url":"https://share.example/abc",
        "task_id":"t1","created_at":"2026-03-01T08:00:00.250Z","expires_at":"2026-04-01T10:00:00+02:00",
        "revoked_at":null,"extra":"ignored"})")
                                  .object();
    const Share share = Coding::fromJson<Share>(reply);
    // 10:00 at +02:00 is 08:00 UTC.
    EXPECT_EQ(share.expiresAt, QDateTime(QDate(2026, 4, 1), QTime(8, 0), QTimeZone::utc()));
    EXPECT_EQ(share.revokedAt, std::nullopt);

    auto queue = test::migratedMemoryDatabase();
    queue->write([&](Database& db) {
        Records::save(db, share);
        EXPECT_EQ(Records::fetchByKey<Share>(db, QStringLiteral("s1")), share);
        // Dates are stored as UTC text with a space and three decimals, so the 250 milliseconds
        // must survive.
        EXPECT_EQ(db.fetchValue<QString>(QStringLiteral("SELECT created_at FROM share")),
            QStringLiteral("2026-03-01 08:00:00.250"));
    });

    // Only a missing text refuses a link; unreadable dates fall back (now, or absent).
    EXPECT_THROW(Coding::fromJson<Share>(QJsonDocument::fromJson(
                     R"({"id":"s","token":"t","url":"u","created_at":"2026-03-01T08:00:00Z"})")
                         .object()),
        DecodingError);
    const Share lenient = Coding::fromJson<Share>(QJsonDocument::fromJson(
        R"({"id":"s","token":"t","url":"u","task_id":"t1","created_at":null,"expires_at":"soon"})")
                                                      .object());
    // The fallback is the clock's time, so the test can ask for validity but not for a particular
    // value.
    EXPECT_TRUE(lenient.createdAt.isValid());
    EXPECT_EQ(lenient.expiresAt, std::nullopt);
}

TEST(StatRows, StoredAndReadBackWithAbsentValuesAsNull)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Stat full;
        full.id = QStringLiteral("st1");
        full.completedAmount = 25;
        // The five milliseconds show that the fraction of a second survives the round trip.
        full.startedAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0, 0, 5), QTimeZone::utc());
        full.endedAt = full.startedAt->addSecs(1500);
        full.parentableType = QStringLiteral("Project");
        full.parentableId = QStringLiteral("p1");
        Stat bare;
        bare.id = QStringLiteral("st2");
        Records::save(db, full);
        Records::save(db, bare);

        EXPECT_EQ(Records::fetchByKey<Stat>(db, full.id), full);
        EXPECT_EQ(Records::fetchByKey<Stat>(db, bare.id), bare);
        // Reading back an equal value would not prove how absence is stored, so the row is also
        // counted in SQL by its NULL columns.
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM stat WHERE completed_amount IS NULL AND "
                                                        "started_at IS NULL AND ended_at IS NULL AND parentable_type "
                                                        "IS NULL AND parentable_id IS NULL")),
            1);

        // A date written without a fraction still reads back, and as UTC.
        db.execute(QStringLiteral("UPDATE stat SET ended_at = ? WHERE id = ?"), {"2026-03-05 09:30:00", "st2"});
        EXPECT_EQ(Records::fetchByKey<Stat>(db, bare.id)->endedAt,
            QDateTime(QDate(2026, 3, 5), QTime(9, 30), QTimeZone::utc()));
    });
}

// A column the key list does not know would never be written, and saving
// would leave stale values in it.
TEST(RepeatShareStatRows, KeyListsCoverEveryColumnOfTheirTables)
{
    auto queue = test::migratedMemoryDatabase();
    queue->read([](Database& db) {
        // Takes its list by value to sort a copy. The order of columns is thereby ignored, but a
        // name present on one side alone still fails the comparison.
        const auto sorted = [](QStringList names) {
            names.sort();
            return names;
        };
        EXPECT_EQ(sorted(db.columnNames(QString::fromLatin1(RecurrenceRule::tableName))),
            sorted(Coding::columns<RecurrenceRule>()));
        EXPECT_EQ(sorted(db.columnNames(QString::fromLatin1(Share::tableName))), sorted(Coding::columns<Share>()));
        EXPECT_EQ(sorted(db.columnNames(QString::fromLatin1(Stat::tableName))), sorted(Coding::columns<Stat>()));
    });
}

}  // namespace
}  // namespace wendril
