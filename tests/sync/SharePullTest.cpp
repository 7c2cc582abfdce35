/*
 * Tests how a pulled list of share links is reconciled with the stored rows, first at the merge
 * step alone and then through the sync engine. The parameterised cases insert local rows, merge a
 * pulled list into an in-memory database and compare the result as sorted text. The later tests
 * pull from a fake backend into a database file, with a clock they set by hand, and check
 * requests, rows, log lines and the stored capability flag. One instant, pullStart, ties the parts
 * together: a row touched at or after it keeps its local state, while an older or untouched row
 * follows the backend. Rows missing from the list are removed when the list is complete.
 */
#include "coding/Records.h"
#include "database/BackendCapability.h"
#include "database/DatabaseManager.h"
#include "sync/SyncEngine.h"
#include "support/FakeBackend.h"
#include "support/MomentClock.h"
#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>

namespace wendril {
namespace {

using test::FakeBackend;
using test::FakeFault;

const QByteArray sharesPath = "/api/v1/shares";
const QDateTime pullStart = test::utc(2026, 3, 10, 12, 0, 0);

// Places a row's touchedAt relative to pullStart. AtPull is the boundary, and it counts as newer
// than the pull: a row touched at 12:00:00 survives, one touched at 11:59:59 does not.
enum class Touch { Never, BeforePull, AtPull, AfterPull };

std::optional<QDateTime> touchTime(Touch touch)
{
    switch (touch) {
    case Touch::Never:
        return std::nullopt;
    case Touch::BeforePull:
        return pullStart.addSecs(-1);
    case Touch::AtPull:
        return pullStart;
    case Touch::AfterPull:
        return pullStart.addSecs(5);
    }
    // Each enumerator returns above, so control gets here only with a value outside the enum.
    return std::nullopt;
}

// A link whose address names its version, so a test sees which copy won.
Share link(const char* id, const char* taskId, const char* version = "v1", Touch touch = Touch::Never,
    bool revoked = false)
{
    Share share;
    share.id = QString::fromLatin1(id);
    share.taskId = QString::fromLatin1(taskId);
    // Token and creation time don't depend on the version, so two links with the same id and task
    // can differ only in address, revocation and touch time.
    share.token = QStringLiteral("tok-") + share.id;
    share.url = QStringLiteral("https://share.example/%1/%2").arg(share.id, QString::fromLatin1(version));
    share.createdAt = test::utc(2026, 3, 1, 9, 0, 0);
    // The revocation time is fixed and lies before the pull. It is independent of touch, so a link
    // stopped locally during a pull needs both revoked and Touch::AfterPull.
    share.revokedAt = revoked ? std::optional<QDateTime>(test::utc(2026, 3, 9, 9, 0, 0)) : std::nullopt;
    share.touchedAt = touchTime(touch);
    return share;
}

// "id task version [revoked] [touched <time>]" per row, by id.
std::vector<std::string> describe(const std::vector<Share>& rows)
{
    std::vector<std::string> lines;
    for (const Share& row : rows) {
        QString line = row.id + QLatin1Char(' ') + row.taskId + QLatin1Char(' ') + row.url.section(QLatin1Char('/'), -1);
        if (row.revokedAt)
            line += QStringLiteral(" revoked");
        if (row.touchedAt)
            line += QStringLiteral(" touched ") + row.touchedAt->toUTC().toString(Qt::ISODate);
        lines.push_back(line.toStdString());
    }
    // Makes the result independent of the order in which rows are fetched. Expected lists must
    // therefore be written in text order.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// One merge scenario: local rows are inserted first, pulled is the backend's list, and rows is
// what must remain, in the form describe gives. With complete set to false, a row's absence from
// pulled proves nothing, so it stays.
struct MergeCase {
    std::string name;
    std::vector<Share> local;
    std::vector<Share> pulled;
    bool complete;
    std::vector<std::string> rows;
};

class ShareMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(ShareMerge, KeepsLocalChangesAndOneRowPerTask)
{
    const MergeCase& row = GetParam();
    auto queue = test::migratedMemoryDatabase();
    queue->write([&](Database& db) {
        for (const Share& share : row.local)
            Records::insert(db, share);
        // Insert, merge and read share one write block, so the rows are read back through the same
        // database handle that merged them.
        PullStage::mergePulledShares(row.pulled, pullStart, row.complete, db);
        EXPECT_EQ(describe(Records::fetchAll<Share>(db)), row.rows);
    });
}

// A revoked entry acts as if it were not listed: the local row goes on a complete pull and stays
// on an incomplete one. A task holds one link, so pulling "new" for t1 replaces "old", unless
// "old" was touched at or after pullStart, in which case "new" is not stored. Where x and y both
// arrive for t1, their creation times are equal and y, listed later, remains.
INSTANTIATE_TEST_SUITE_P(SharePull, ShareMerge,
    testing::Values(
        MergeCase{"empty_complete_list_keeps_only_rows_newer_here",
            {link("a", "t1"), link("b", "t2", "v1", Touch::BeforePull), link("c", "t3", "v1", Touch::AtPull)}, {},
            true, {"c t3 v1 touched 2026-03-10T12:00:00Z"}},
        MergeCase{"incomplete_list_updates_and_inserts_but_removes_nothing", {link("a", "t1"), link("b", "t2")},
            {link("a", "t1", "v2"), link("n", "t3")}, false, {"a t1 v2", "b t2 v1", "n t3 v1"}},
        MergeCase{"complete_list_removes_unlisted_rows", {link("a", "t1"), link("b", "t2")}, {link("a", "t1")}, true,
            {"a t1 v1"}},
        MergeCase{"revoked_elsewhere_is_not_written_and_goes", {link("a", "t1")}, {link("a", "t1", "v2", Touch::Never, true)},
            true, {}},
        MergeCase{"revoked_elsewhere_stays_on_an_incomplete_pull", {link("a", "t1")},
            {link("a", "t1", "v2", Touch::Never, true)}, false, {"a t1 v1"}},
        MergeCase{"revoked_elsewhere_but_newer_here_stays", {link("a", "t1", "v1", Touch::AtPull)},
            {link("a", "t1", "v2", Touch::Never, true)}, true, {"a t1 v1 touched 2026-03-10T12:00:00Z"}},
        MergeCase{"stopped_here_during_the_pull_stays_stopped", {link("a", "t1", "v1", Touch::AfterPull, true)},
            {link("a", "t1", "v1")}, true, {"a t1 v1 revoked touched 2026-03-10T12:00:05Z"}},
        MergeCase{"touched_before_the_pull_follows_the_backend", {link("a", "t1", "v1", Touch::BeforePull, true)},
            {link("a", "t1", "v2")}, true, {"a t1 v2 touched 2026-03-10T11:59:59Z"}},
        MergeCase{"another_link_of_the_task_is_replaced", {link("old", "t1")}, {link("new", "t1")}, true,
            {"new t1 v1"}},
        MergeCase{"another_link_of_the_task_newer_here_wins", {link("old", "t1", "v1", Touch::AtPull)},
            {link("new", "t1")}, true, {"old t1 v1 touched 2026-03-10T12:00:00Z"}},
        MergeCase{"another_link_newer_here_survives_an_incomplete_pull_too", {link("old", "t1", "v1", Touch::AtPull)},
            {link("new", "t1")}, false, {"old t1 v1 touched 2026-03-10T12:00:00Z"}},
        MergeCase{"two_links_of_one_task_the_later_wins", {}, {link("x", "t1"), link("y", "t1")}, true,
            {"y t1 v1"}},
        MergeCase{"pulled_touch_time_is_never_stored", {link("a", "t1", "v1", Touch::BeforePull)},
            {link("a", "t1", "v2", Touch::AfterPull), link("n", "t2", "v1", Touch::AfterPull)}, true,
            {"a t1 v2 touched 2026-03-10T11:59:59Z", "n t2 v1"}}),
    test::RowName{});

TEST(SharePull, APulledLinkEqualToItsRowWritesNothing)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Records::insert(db, link("a", "t1", "v1", Touch::BeforePull));
        // SQLite's total_changes() counts rows inserted, updated or deleted on this connection, so
        // it also reveals an update that rewrites identical values, which comparing rows would
        // miss.
        const auto changes = [&db] { return *db.fetchValue<qint64>(QStringLiteral("SELECT total_changes()")); };
        const qint64 before = changes();
        // The two copies differ only in touchedAt, 12:00:05 against the stored 11:59:59, so that
        // field must not count as a difference.
        PullStage::mergePulledShares({link("a", "t1", "v1", Touch::AfterPull)}, pullStart, true, db);
        EXPECT_EQ(changes(), before);
    });
}

// The engine over a migrated temporary database file and the stateful fake.
struct SharePullFixture {
    // Members are built in this order and destroyed in reverse. The folder must exist before the
    // database file, the backend before the clients that take its URL, and the engine goes first
    // at the end, before everything it was built with.
    test::TemporaryFolder folder;
    FakeBackend backend;
    DatabaseManager db{folder.filePath(QStringLiteral("wendril.sqlite3")), std::nullopt};
    WendrilAPI api{backend.baseURL(), nullptr, [] { return std::optional<QString>(QStringLiteral("token")); }};
    MCPClient mcp{backend.baseURL(), nullptr, [] { return std::optional<QString>(QStringLiteral("token")); }};
    test::RecordingErrorTracker tracker;
    test::ManualPollScheduler scheduler;
    QDateTime now = pullStart;
    // Follows now, so a test moves time by assigning to now between pulls.
    test::MomentClock clock{now};
    std::unique_ptr<SyncEngine> engine;

    SharePullFixture()
    {
        // Tests that don't call serve rely on this giving an empty, complete list of shares.
        backend.serveEveryPullList();
        engine = std::make_unique<SyncEngine>(
            api, db, mcp, 10, 60, nullptr, tracker, clock, [] { return Calendar(QTimeZone::utc()); }, scheduler);
        // No delay between retries, so a failing pull doesn't slow the tests.
        engine->pull().pullRetryDelay = [](int) { return 0.0; };
    }

    void pull() { test::runTask(engine->pull().pullShares()); }
    void serve(const QJsonArray& shares) { backend.state()[QStringLiteral("shares")] = shares; }
    int requests() const { return backend.count("GET", sharesPath); }
    void store(const Share& share)
    {
        db.dbWriter().write([&](Database& d) { Records::insert(d, share); });
    }
    std::vector<std::string> rows()
    {
        return describe(db.dbWriter().read([](Database& d) { return Records::fetchAll<Share>(d); }));
    }
    // Has three outcomes: nullopt when nothing has been recorded, 0 when the backend lacks
    // sharing, 1 when it has it.
    std::optional<qint64> capability()
    {
        return db.dbWriter().read([](Database& d) {
            return d.fetchValue<qint64>(
                QStringLiteral("SELECT present FROM backend_capability WHERE name = 'task_sharing'"));
        });
    }
};

// A 404 is taken as an answer, not a failure: it is recorded as 0 and further pulls send no
// request until 600 seconds have passed.
TEST(SharePull, ABackendWithoutSharingIsAskedAgainOnlyAfterTenMinutes)
{
    SharePullFixture f;
    f.store(link("a", "t1"));
    f.backend.fault("GET", sharesPath, FakeFault::notFound());
    // Has to exist before the pull whose log line is checked.
    test::LogCapture log("wendril.core.sync");

    f.pull();
    EXPECT_EQ(f.requests(), 1);
    EXPECT_EQ(f.engine->pull().shareProbedAbsentAt(), pullStart);
    EXPECT_EQ(f.capability(), std::optional<qint64>(0));
    EXPECT_EQ(f.rows(), std::vector<std::string>{"a t1 v1"}) << "local links stay for the controller to hide";
    EXPECT_EQ(log.matching(QStringLiteral("Sharing is not on this backend (404); hiding it")).size(), 1);

    // One second short of the limit, so the count stays at 1. At exactly 600 seconds the next
    // request goes out, and its success clears the probe time.
    f.now = pullStart.addSecs(599);
    f.pull();
    EXPECT_EQ(f.requests(), 1);

    f.backend.clearFaults();
    f.now = pullStart.addSecs(600);
    f.pull();
    EXPECT_EQ(f.requests(), 2);
    EXPECT_EQ(f.engine->pull().shareProbedAbsentAt(), std::nullopt);
    EXPECT_EQ(f.capability(), std::optional<qint64>(1));
    EXPECT_EQ(f.rows(), std::vector<std::string>{}) << "an empty complete list removes the untouched row";
}

TEST(SharePull, ListedLinksLandAndAnUnreadableEntryRemovesNothing)
{
    SharePullFixture f;
    f.store(link("gone", "t9"));
    QJsonObject listed = Coding::toJson(link("a", "t1"));
    // The second entry has an id and nothing else, so it can't be read and the list counts as
    // incomplete. "a" is still stored and "gone" stays, until the next pull delivers a fully
    // readable list without it.
    f.serve(QJsonArray{listed, QJsonObject{{"id", "broken"}}});
    f.pull();
    EXPECT_EQ(f.rows(), (std::vector<std::string>{"a t1 v1", "gone t9 v1"}));
    EXPECT_EQ(f.capability(), std::optional<qint64>(1));

    f.serve(QJsonArray{listed});
    f.pull();
    EXPECT_EQ(f.rows(), std::vector<std::string>{"a t1 v1"});
}

// Unlike a 404, a server error says nothing about whether sharing exists, so neither the probe
// time nor the capability is set and the next pull asks at once.
TEST(SharePull, OtherFailuresChangeNothingAndAreTriedAgainNextTime)
{
    SharePullFixture f;
    f.store(link("a", "t1"));
    f.backend.fault("GET", sharesPath, FakeFault::serverError(500));
    test::LogCapture log("wendril.core.sync");
    f.pull();
    EXPECT_EQ(log.matching(QStringLiteral("Share pull failed: ")).size(), 1);
    EXPECT_EQ(f.engine->pull().shareProbedAbsentAt(), std::nullopt);
    EXPECT_EQ(f.capability(), std::nullopt);
    EXPECT_EQ(f.rows(), std::vector<std::string>{"a t1 v1"});

    f.backend.clearFaults();
    f.pull();
    // One request per pull: the 500 was not retried within the first.
    EXPECT_EQ(f.requests(), 2);
    EXPECT_EQ(f.rows(), std::vector<std::string>{});
}

TEST(SharePull, EveryPullAsksForTheLinksOnceWithoutFailingTheCycle)
{
    SharePullFixture f;
    f.serve(QJsonArray{Coding::toJson(link("a", "t1"))});
    test::runTask(f.engine->syncCycle());
    EXPECT_EQ(f.requests(), 1);
    EXPECT_EQ(f.rows(), std::vector<std::string>{"a t1 v1"});

    // The second cycle still sends its request, and the 503 must not show up as a failure of the
    // engine.
    f.backend.fault("GET", sharesPath, FakeFault::serverError(503));
    test::runTask(f.engine->syncCycle());
    EXPECT_EQ(f.requests(), 2);
    EXPECT_FALSE(f.engine->failure()) << "a share failure never fails the pull";
}

}  // namespace
}  // namespace wendril
