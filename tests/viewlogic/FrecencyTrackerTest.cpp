/*
 * Checks a history of opens per id that ranks ids by how often and how recently they were opened.
 * recordOpen and injectRecord feed the records, score and sortedByFrecency read them, and encode
 * and decode convert them to and from the JSON text kept under one preference key. The fixture
 * shares a memory store and a fixed clock, so ages are exact and a second tracker can be opened
 * over the same data. The later cases pin down when the oldest records are dropped.
 */
#include "viewlogic/FrecencyTracker.h"

#include "platform/MemoryPreferenceStore.h"
#include "support/TestValues.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace wendril {
namespace {

// The preference the records have always been kept under.
const QString frecencyKey = QStringLiteral("com.wendril.frecency");

using test::utc;

// Members are initialised in the order they are declared, and tracker is built from store and
// clock, so it has to stay below them.
class FrecencyTrackerTest : public ::testing::Test {
protected:
    MemoryPreferenceStore store;
    FixedClock clock{utc(2026, 5, 10, 12, 0, 0)};
    FrecencyTracker tracker{store, clock};

    // An hour is 3600000 milliseconds; what is left below a millisecond is cut off.
    QDateTime hoursAgo(double hours) const { return clock.now().addMSecs(qint64(-hours * 3600000)); }
    // Parses the raw preference instead of calling decode, so the stored layout is checked on its
    // own. A missing preference gives an empty object.
    QJsonObject stored() const
    {
        return QJsonDocument::fromJson(store.string(frecencyKey).value_or(QString()).toUtf8()).object();
    }
};

TEST_F(FrecencyTrackerTest, AFreshStoreKnowsNothingAndKeepsTheInputOrder)
{
    EXPECT_EQ(tracker.score("a"), 0.0);
    EXPECT_EQ(tracker.entryCount(), 0);
    EXPECT_EQ(tracker.sortedByFrecency({"c", "a", "b"}), (QStringList{"c", "a", "b"}));
}

// The score is the count times e^(-hours / 72). Three opens 72 hours ago give 3 * 0.368 = 1.104,
// and one open 24 hours ago gives e^(-1/3) = 0.717.
TEST_F(FrecencyTrackerTest, ScoreDecaysByTheNaturalExponentialOver72Hours)
{
    struct Case {
        qint64 count;
        double hours;
        double score;
    };
    for (const Case& c : {Case{1, 0, 1.0}, Case{1, 24, 0.717}, Case{3, 72, 1.104}, Case{1, 168, 0.097},
             Case{1, 72, 0.368}, Case{5, 200, 0.311}}) {
        // Injecting x again replaces its record, so counts do not add up from one row to the next.
        tracker.injectRecord("x", c.count, hoursAgo(c.hours));
        EXPECT_NEAR(tracker.score("x"), c.score, 0.0005) << c.count << " opens " << c.hours << " hours ago";
    }
}

// The twins score 2 * e^(-10/72), about 1.74, fresh scores 1.0 and old about 0.31. Unknown ids
// score 0 and go last. twinB stays before twinA because the input has it that way.
TEST_F(FrecencyTrackerTest, OrdersByScoreAndKeepsTiesInInputOrder)
{
    tracker.injectRecord("old", 5, hoursAgo(200));
    tracker.injectRecord("fresh", 1, clock.now());
    tracker.injectRecord("twinA", 2, hoursAgo(10));
    tracker.injectRecord("twinB", 2, hoursAgo(10));
    EXPECT_EQ(tracker.sortedByFrecency({"unknown1", "old", "twinB", "twinA", "fresh", "unknown2"}),
        (QStringList{"twinB", "twinA", "fresh", "old", "unknown1", "unknown2"}));
}

TEST_F(FrecencyTrackerTest, RecordingCountsOpensAndMovesTheLastOpen)
{
    tracker.recordOpen("a");
    clock.advance(3600);
    tracker.recordOpen("a");
    const QJsonObject record = stored().value("a").toObject();
    EXPECT_EQ(record.value("openCount").toInteger(), 2);
    // Seconds since 2001-01-01 00:00:00 UTC as a number, not text.
    ASSERT_TRUE(record.value("lastOpenedAt").isDouble());
    EXPECT_DOUBLE_EQ(record.value("lastOpenedAt").toDouble(), double(utc(2001, 1, 1, 0, 0, 0).secsTo(clock.now())));
    // QJsonObject returns its keys sorted, and comparing the whole list also rules out further
    // fields.
    EXPECT_EQ(record.keys(), (QStringList{"lastOpenedAt", "openCount"}));
}

// The clock stands still, so nothing decays and two opens score exactly 2.0.
TEST_F(FrecencyTrackerTest, RecordsSurviveANewTrackerOverTheSameStore)
{
    tracker.recordOpen("a");
    tracker.recordOpen("a");
    tracker.recordOpen("b");
    FrecencyTracker reopened(store, clock);
    EXPECT_EQ(reopened.entryCount(), 2);
    EXPECT_DOUBLE_EQ(reopened.score("a"), 2.0);
    EXPECT_EQ(reopened.sortedByFrecency({"b", "a"}), (QStringList{"a", "b"}));
}

// The cases are text that is no JSON, a missing time, a count stored as text, a fractional count
// and an array at the top. Each loads as an empty history.
TEST_F(FrecencyTrackerTest, UnreadableStoredDataIsNoHistoryUntilTheNextOpenReplacesIt)
{
    for (const char* bad : {"not json", R"({"a": {"openCount": 1}})", R"({"a": {"openCount": "1", "lastOpenedAt": 5}})",
             R"({"a": {"openCount": 1.5, "lastOpenedAt": 5}})", R"([1, 2])"}) {
        store.setValue(frecencyKey, QString::fromUtf8(bad));
        FrecencyTracker fresh(store, clock);
        EXPECT_EQ(fresh.entryCount(), 0) << bad;
        EXPECT_EQ(fresh.score("a"), 0.0) << bad;
        EXPECT_EQ(store.string(frecencyKey), QString::fromUtf8(bad)) << "left alone until a save";
        fresh.recordOpen("z");
        EXPECT_EQ(stored().keys(), QStringList{"z"}) << bad;
    }
}

TEST_F(FrecencyTrackerTest, ANewIdBeyond500DropsTheOldestRecord)
{
    FrecencyTracker::Records records;
    // Record i was last opened 1000 - i hours ago, which makes "0" the oldest at 1000 hours and
    // "499" the newest at 501.
    for (int i = 0; i < 500; ++i)
        records.insert(QString::number(i), FrecencyRecord{1, hoursAgo(1000 - i)});
    store.setValue(frecencyKey, FrecencyTracker::encode(records));
    FrecencyTracker full(store, clock);

    full.recordOpen("new");
    EXPECT_EQ(full.entryCount(), 500);
    EXPECT_EQ(full.score("0"), 0.0) << "the oldest went";
    // After 999 hours the score is about e^(-13.9), tiny but above zero, so it tells a kept record
    // from a dropped one.
    EXPECT_GT(full.score("1"), 0.0);
    EXPECT_EQ(FrecencyTracker(store, clock).entryCount(), 500);
}

// Loading 501 records trims nothing, and neither do the first 49 opens of a known id. The fiftieth
// brings the count back to 500 by dropping "0".
TEST_F(FrecencyTrackerTest, AnExistingIdCleansUpOnlyOnEveryFiftiethWrite)
{
    FrecencyTracker::Records records;
    for (int i = 0; i < 501; ++i)
        records.insert(QString::number(i), FrecencyRecord{1, hoursAgo(1000 - i)});
    store.setValue(frecencyKey, FrecencyTracker::encode(records));
    FrecencyTracker full(store, clock);

    for (int write = 1; write < 50; ++write)
        full.recordOpen("400");
    EXPECT_EQ(full.entryCount(), 501);
    full.recordOpen("400");
    EXPECT_EQ(full.entryCount(), 500);
    EXPECT_EQ(full.score("0"), 0.0);
}

TEST_F(FrecencyTrackerTest, InjectingNeitherCountsAsAWriteNorCleansUp)
{
    for (int i = 0; i < 501; ++i)
        tracker.injectRecord(QString::number(i), 1, hoursAgo(i));
    EXPECT_EQ(tracker.entryCount(), 501);
}

TEST(FrecencyRecordCoding, RoundTripsThroughTheStoredForm)
{
    const FrecencyTracker::Records records{{"s1", FrecencyRecord{7, utc(2026, 1, 2, 3, 4, 5)}},
        {"t-ä", FrecencyRecord{1, utc(2001, 1, 1, 0, 0, 0)}}};
    EXPECT_EQ(FrecencyTracker::decode(FrecencyTracker::encode(records)), records);
    const QJsonObject json = QJsonDocument::fromJson(FrecencyTracker::encode(records).toUtf8()).object();
    EXPECT_EQ(json.value("t-ä").toObject().value("lastOpenedAt").toDouble(), 0.0);
}

}  // namespace
}  // namespace wendril
