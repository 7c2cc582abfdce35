/*
 * Checks how share links are decoded, compared, judged live, stored and wrapped in replies. Most
 * tests start from the fullShare JSON and change a few keys, so a row shows just what differs. The
 * rules differ by level: a share without a required text key is refused, an unreadable date is
 * tolerated, a single-share reply fails as a whole, and a list drops bad elements and counts them.
 * Tables of cases drive most of this through parameterized tests.
 */
#include "api/EndpointModels.h"

#include "api/ResponseEnvelopes.h"
#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

// Has a value for every key the record reads, plus an unknown one that must be ignored. created_at
// alone has a fraction, 250 ms, so a decoder that dropped it would be noticed.
const char* const fullShare = R"({"id":"s1","task_id":"t1","token":"tok","url":"https://share.example/tok",
    "created_at":"2026-03-01T09:00:00.250Z","expires_at":"2026-04-01T09:00:00Z",
    "revoked_at":"2026-03-02T09:00:00Z","touched_at":"2026-03-03T09:00:00Z","extra":"ignored"})";

Share decodeShare(const QJsonObject& object)
{
    return Wire::decodeRecord<Share>(object);
}

TEST(ShareRecord, DecodesEveryKeyOfTheBackendsObject)
{
    const Share share = decodeShare(test::object(fullShare));
    EXPECT_EQ(share.id, "s1");
    EXPECT_EQ(share.taskId, "t1");
    EXPECT_EQ(share.token, "tok");
    EXPECT_EQ(share.url, "https://share.example/tok");
    EXPECT_EQ(share.createdAt, test::utc(2026, 3, 1, 9, 0, 0, 250));
    EXPECT_EQ(share.expiresAt, test::utc(2026, 4, 1, 9, 0, 0));
    EXPECT_EQ(share.revokedAt, test::utc(2026, 3, 2, 9, 0, 0));
    EXPECT_EQ(share.touchedAt, test::utc(2026, 3, 3, 9, 0, 0));
}

// The changes are JSON merged over fullShare. "<missing>" asks for the key to be removed: kept as
// text it would be a valid string, and the missing_id row could not fail.
struct RequiredKeyCase {
    std::string name;
    const char* changes;
};

class ShareRequiredKeys : public testing::TestWithParam<RequiredKeyCase> {};

TEST_P(ShareRequiredKeys, RefuseTheShare)
{
    EXPECT_THROW(decodeShare(test::merged(test::object(fullShare), GetParam().changes)), DecodingError);
}

INSTANTIATE_TEST_SUITE_P(Share, ShareRequiredKeys,
    testing::Values(RequiredKeyCase{"missing_id", R"({"id":"<missing>"})"},
        RequiredKeyCase{"null_task_id", R"({"task_id":null})"},
        RequiredKeyCase{"numeric_token", R"({"token":5})"},
        RequiredKeyCase{"missing_url", R"({"url":"<missing>"})"}),
    test::RowName{});

// The flags say what must be left after the merge. createdAt is not optional, so instead of being
// absent it falls back to the time of decoding.
struct LenientDateCase {
    std::string name;
    const char* changes;
    bool createdAtIsNow;
    bool hasExpiresAt;
    bool hasRevokedAt;
    bool hasTouchedAt;
};

class ShareLenientDates : public testing::TestWithParam<LenientDateCase> {};

TEST_P(ShareLenientDates, NeverRefuseTheShare)
{
    const LenientDateCase& row = GetParam();
    // The clock is read on both sides of the decoding and widened by 1 ms each way, so rounding to
    // milliseconds cannot push a fallback date out of the range.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    const Share share = decodeShare(test::merged(test::object(fullShare), row.changes));
    const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);
    if (row.createdAtIsNow) {
        EXPECT_GE(share.createdAt, before);
        EXPECT_LE(share.createdAt, after);
    } else {
        EXPECT_EQ(share.createdAt, test::utc(2026, 3, 1, 9, 0, 0, 250));
    }
    EXPECT_EQ(share.expiresAt.has_value(), row.hasExpiresAt);
    EXPECT_EQ(share.revokedAt.has_value(), row.hasRevokedAt);
    EXPECT_EQ(share.touchedAt.has_value(), row.hasTouchedAt);
}

// An unreadable created_at gives the current time, while an unreadable expires_at, revoked_at or
// touched_at gives no value and leaves the other dates alone. The row with +00:00 names the same
// instant as fullShare, so createdAtIsNow is false there. Numbers are not taken as timestamps:
// 1700000000 counts as unreadable.
INSTANTIATE_TEST_SUITE_P(Share, ShareLenientDates,
    testing::Values(LenientDateCase{"created_missing", R"({"created_at":"<missing>"})", true, true, true, true},
        LenientDateCase{"created_null", R"({"created_at":null})", true, true, true, true},
        LenientDateCase{"created_not_iso", R"({"created_at":"March 1st"})", true, true, true, true},
        LenientDateCase{"created_a_number", R"({"created_at":1700000000})", true, true, true, true},
        LenientDateCase{"created_without_fraction", R"({"created_at":"2026-03-01T09:00:00.250+00:00"})", false,
            true, true, true},
        LenientDateCase{"expires_not_a_date", R"({"expires_at":"soon"})", false, false, true, true},
        LenientDateCase{"expires_null", R"({"expires_at":null})", false, false, true, true},
        LenientDateCase{"revoked_a_number", R"({"revoked_at":12})", false, true, false, true},
        LenientDateCase{"touched_missing", R"({"touched_at":"<missing>"})", false, true, true, false}),
    test::RowName{});

TEST(ShareRecord, AnUnreadableEndCountsAsLiveUntilRevoked)
{
    const Share share =
        decodeShare(test::merged(test::object(fullShare), R"({"expires_at":"next week","revoked_at":null})"));
    // With no readable end and no revocation, no later moment can end the share, so even 2100
    // counts as live.
    EXPECT_TRUE(share.isLive(test::utc(2100, 1, 1, 0, 0, 0)));
}

TEST(ShareRecord, EncodingLeavesAbsentDatesOut)
{
    Share share = decodeShare(test::object(fullShare));
    share.expiresAt.reset();
    share.revokedAt.reset();
    share.touchedAt.reset();
    const QJsonObject json = Coding::toJson(share);
    const QStringList keys = json.keys();
    // Absent dates must leave no key at all, not a null. The keys are compared as sets because
    // their order does not matter.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()), (QSet<QString>{"id", "token", "url", "task_id", "created_at"}));
}

struct LiveCase {
    std::string name;
    std::optional<QDateTime> expiresAt;
    std::optional<QDateTime> revokedAt;
    bool isLive;
};

// A fixed "now" handed to isLive, so the rows do not depend on the clock and can sit 1 ms from the
// boundary.
const QDateTime asked = test::utc(2026, 3, 5, 10, 0, 0);

class ShareLiveness : public testing::TestWithParam<LiveCase> {};

TEST_P(ShareLiveness, FollowsTheEndAndTheRevocation)
{
    Share share = decodeShare(test::object(fullShare));
    // Both dates of fullShare are replaced, so the row alone decides the outcome.
    share.expiresAt = GetParam().expiresAt;
    share.revokedAt = GetParam().revokedAt;
    EXPECT_EQ(share.isLive(asked), GetParam().isLive);
    EXPECT_EQ(share.isRevoked(), GetParam().revokedAt.has_value());
}

// The end is exclusive: 1 ms after the asked moment is still live, exactly at it is not. For a
// revocation its presence counts and not its time, so one dated a day ahead already ends the
// share, whatever its expiry.
INSTANTIATE_TEST_SUITE_P(Share, ShareLiveness,
    testing::Values(LiveCase{"no_end", std::nullopt, std::nullopt, true},
        LiveCase{"ends_later", asked.addMSecs(1), std::nullopt, true},
        LiveCase{"ends_exactly_now", asked, std::nullopt, false},
        LiveCase{"ended", asked.addSecs(-60), std::nullopt, false},
        LiveCase{"revoked_no_end", std::nullopt, asked.addDays(-1), false},
        LiveCase{"revoked_later_end", asked.addDays(30), asked.addDays(-1), false},
        LiveCase{"revoked_in_the_future", std::nullopt, asked.addDays(1), false}),
    test::RowName{});

TEST(ShareRecord, EqualityAndHashLeaveTheTouchTimeOut)
{
    const Share share = decodeShare(test::object(fullShare));
    Share touchedAgain = share;
    // touchedAt takes part in neither equality nor hash, so a share that was merely touched again,
    // or never, still counts as the same one.
    touchedAgain.touchedAt = test::utc(2026, 5, 1, 0, 0, 0);
    Share neverTouched = share;
    neverTouched.touchedAt.reset();
    EXPECT_EQ(share, touchedAgain);
    EXPECT_EQ(share, neverTouched);
    EXPECT_EQ(qHash(share), qHash(touchedAgain));
    EXPECT_EQ(qHash(share), qHash(neverTouched));

    // The same moments given in another zone are the same link.
    Share inBerlin = share;
    // Dates compare by instant, and the hash has to follow: equal values with different hashes
    // would break lookups in QSet and QHash.
    inBerlin.createdAt = share.createdAt.toTimeZone(QTimeZone("Europe/Berlin"));
    EXPECT_EQ(share, inBerlin);
    EXPECT_EQ(qHash(share), qHash(inBerlin));

    Share revokedNow = share;
    // The other fields do count; dropping the revocation or changing the url makes a different
    // share.
    revokedNow.revokedAt.reset();
    EXPECT_NE(share, revokedNow);
    Share otherUrl = share;
    otherUrl.url = "https://share.example/other";
    EXPECT_NE(share, otherUrl);
}

TEST(ShareRecord, ARowWithoutRevocationClearsTheColumn)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Share share = decodeShare(test::object(fullShare));
        Records::insert(db, share);
        // The row already holds a revocation date. Saving without one must write NULL over it, as
        // an update that skipped absent values would keep the link revoked.
        share.revokedAt.reset();
        share.touchedAt = test::utc(2026, 3, 4, 0, 0, 0);
        Records::save(db, share);
        const std::optional<Share> stored = Records::fetchOne<Share>(db, QStringLiteral("WHERE id = 's1'"), {});
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->revokedAt, std::nullopt);
        EXPECT_EQ(stored->touchedAt, test::utc(2026, 3, 4, 0, 0, 0));
        // The dates that were not changed survive the second write, including the 250 ms of
        // createdAt.
        EXPECT_EQ(stored->expiresAt, test::utc(2026, 4, 1, 9, 0, 0));
        EXPECT_EQ(stored->createdAt, test::utc(2026, 3, 1, 9, 0, 0, 250));
    });
}

TEST(ShareReply, ReadsTheShareUnderItsKeyBareOrInData)
{
    // The backend may send the reply directly or inside "data"; DataOrBare must read the same
    // share from both.
    const QString bare = QStringLiteral(R"({"share":%1})").arg(fullShare);
    const QString wrapped = QStringLiteral(R"({"data":{"share":%1}})").arg(fullShare);
    const Share expected = decodeShare(test::object(fullShare));
    EXPECT_EQ(DataOrBare<ShareReply>::fromJson(test::object(bare)).value.share, expected);
    EXPECT_EQ(DataOrBare<ShareReply>::fromJson(test::object(wrapped)).value.share, expected);

    // Written dates carry whole seconds, so round-trip one without a fraction.
    ShareReply reply{expected};
    reply.share.createdAt = test::utc(2026, 3, 1, 9, 0, 0);
    EXPECT_EQ(reply.toJson().keys(), QStringList{"share"});
    EXPECT_EQ(ShareReply::fromJson(reply.toJson()), reply);
}

struct BadReplyCase {
    std::string name;
    const char* json;
};

class ShareReplyRefusals : public testing::TestWithParam<BadReplyCase> {};

TEST_P(ShareReplyRefusals, FailTheWholeReply)
{
    EXPECT_THROW(ShareReply::fromJson(test::object(GetParam().json)), DecodingError);
}

// A bare share without the "share" key is no reply, and an error inside the share is passed on
// instead of skipped as it is in a list.
INSTANTIATE_TEST_SUITE_P(ShareReply, ShareReplyRefusals,
    testing::Values(BadReplyCase{"no_share_key", R"({"id":"s1","task_id":"t1","token":"t","url":"u"})"},
        BadReplyCase{"null_share", R"({"share":null})"},
        BadReplyCase{"share_without_task", R"({"share":{"id":"s1","token":"t","url":"u"}})"},
        BadReplyCase{"share_not_an_object", R"({"share":"s1"})"}),
    test::RowName{});

// Joins raw JSON fragments unchecked, so a test can place elements of the wrong type among good
// shares.
QString listOf(const QStringList& elements)
{
    return QStringLiteral(R"({"shares":[%1]})").arg(elements.join(QLatin1Char(',')));
}

const QString goodA = QStringLiteral(R"({"id":"a","task_id":"t1","token":"ta","url":"ua"})");
const QString goodB = QStringLiteral(R"({"id":"b","task_id":"t2","token":"tb","url":"ub"})");

// The expected ids are in order of arrival, and skipped counts the elements that could not be
// read.
struct ListCase {
    std::string name;
    QString json;
    QStringList ids;
    int skipped;
};

class ShareListDecoding : public testing::TestWithParam<ListCase> {};

TEST_P(ShareListDecoding, KeepsTheReadableSharesInOrderAndCountsTheRest)
{
    const ShareListReply reply = DataOrBare<ShareListReply>::fromJson(test::object(GetParam().json)).value;
    EXPECT_EQ(test::ids(reply.shares), GetParam().ids);
    EXPECT_EQ(reply.skipped, GetParam().skipped);
}

// In odd_elements null, 3, "s" and [] are dropped one by one, which leaves b and a count of 4. An
// empty array is a valid reply with nothing skipped.
INSTANTIATE_TEST_SUITE_P(ShareListReply, ShareListDecoding,
    testing::Values(ListCase{"all_readable", listOf({goodA, goodB}), {"a", "b"}, 0},
        ListCase{"middle_lacks_task_id", listOf({goodA, R"({"id":"x","token":"t","url":"u"})", goodB}), {"a", "b"}, 1},
        ListCase{"odd_elements", listOf({"null", "3", R"("s")", "[]", goodB}), {"b"}, 4},
        ListCase{"empty", listOf({}), {}, 0},
        ListCase{"in_data", QStringLiteral(R"({"data":%1})").arg(listOf({goodB, goodA})), {"b", "a"}, 0}),
    test::RowName{});

TEST(ShareListReply, WithoutASharesArrayFails)
{
    // Leniency covers the elements, not the array itself: absent, null or an object in its place
    // fails, so a malformed reply is not taken for an empty list.
    for (const char* json : {R"({})", R"({"shares":null})", R"({"shares":{}})", R"({"data":{"list":[]}})"})
        EXPECT_THROW(DataOrBare<ShareListReply>::fromJson(test::object(json)), DecodingError) << json;
}

TEST(ShareListReply, EncodesOnlyTheShares)
{
    // The 7 is skipped, so the count is 1. It is not written out, and the list read back from the
    // JSON therefore counts 0.
    ShareListReply reply = DataOrBare<ShareListReply>::fromJson(test::object(listOf({goodA, "7"}))).value;
    ASSERT_EQ(reply.skipped, 1);
    const QJsonObject json = reply.toJson();
    EXPECT_EQ(json.keys(), QStringList{"shares"});
    const ShareListReply again = ShareListReply::fromJson(json);
    EXPECT_EQ(test::ids(again.shares), test::ids(reply.shares));
    EXPECT_EQ(again.skipped, 0);
}

}  // namespace
}  // namespace wendril
