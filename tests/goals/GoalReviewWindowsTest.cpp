/*
 * Checks the windows in which a goal review is offered, from opening through dismissal or
 * completion to lapse and storage. opening takes the saved records and returns a new state in
 * which a record may be added, moved to a changed date or dropped; window only reads a state and
 * tells what to show, so a window needs a refresh before it appears. Records are keyed by review
 * date and keep the day they were opened, two closing flags and the slot of their date. The
 * fixture runs its tests in three time zones; the last tests cover the stored JSON.
 */
#include "goals/GoalReviewWindows.h"

#include "platform/MemoryPreferenceStore.h"
#include "support/Printers.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace wendril {
namespace {

// The preference the review windows have always been kept under.
const QString windowsKey = QStringLiteral("settings.goalReview.windows");

namespace W = GoalReviewWindows;

ReviewMonthDay md(int month, int day)
{
    return *ReviewMonthDay::create(month, day);
}

// Every case runs in a zone of its own; days are that zone's days.
class GoalReviewWindowsTest : public ::testing::TestWithParam<const char*> {
protected:
    Calendar calendar{QTimeZone(GetParam())};

    QDateTime day(int year, int month, int d) const { return calendar.startOfDay(QDate(year, month, d)); }
    QDateTime at(int year, int month, int d, int hour) const
    {
        return QDateTime(QDate(year, month, d), QTime(hour, 0), calendar.timeZone());
    }
    QString key(int year, int month, int d) const
    {
        return QString::asprintf("%04d-%02d-%02d", year, month, d);
    }

    // The state after a refresh on the day, with open goals and no review.
    GoalReviewWindowState refreshed(const QDateTime& on, const GoalReviewWindowState& state = {},
        const std::vector<ReviewMonthDay>& dates = {}, std::optional<QDateTime> lastReviewedAt = {},
        bool hasOpenGoals = true) const
    {
        // Returns a new state and leaves the one passed in alone, so tests can compare before and
        // after. Empty dates stand for the defaults, 31 December as slot 0 and 1 August as slot 1.
        return W::opening(on, dates, state, lastReviewedAt, hasOpenGoals, calendar);
    }
    std::optional<GoalReviewWindow> shown(const QDateTime& on, const GoalReviewWindowState& state,
        const std::vector<ReviewMonthDay>& dates = {}, std::optional<QDateTime> lastReviewedAt = {}) const
    {
        // Asks only what is visible; unlike refreshed it opens nothing, so the state must come
        // from an earlier refresh or be built by hand.
        return W::window(on, dates, state, lastReviewedAt, calendar);
    }
};

TEST_P(GoalReviewWindowsTest, AnAugustWindowOpensShowsItsPromptAWeekAndLapsesAfter42Days)
{
    const GoalReviewWindowState state = refreshed(at(2026, 8, 1, 9));
    ASSERT_EQ(state.records.size(), 1u);
    const GoalReviewWindowRecord& record = state.records.at(key(2026, 8, 1));
    EXPECT_EQ(record.openedOn, day(2026, 8, 1));
    EXPECT_EQ(record.slot, 1);
    EXPECT_FALSE(record.isClosed());

    // Counting 1 August as day 0, the sentence shows through day 6 (7 August) and the window
    // through day 41 (11 September). Both end at the change of date, at hour 0, and not at the
    // hour of the first refresh.
    const struct {
        QDateTime on;
        std::optional<bool> sentence;  // absent: no window
    } cases[] = {
        {at(2026, 8, 1, 23), true}, {at(2026, 8, 7, 12), true}, {at(2026, 8, 8, 0), false},
        {at(2026, 9, 11, 23), false}, {at(2026, 9, 12, 0), std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<GoalReviewWindow> window = shown(c.on, state);
        ASSERT_EQ(window.has_value(), c.sentence.has_value()) << c.on.toString(Qt::ISODate).toStdString();
        if (window) {
            // The fields are the review date, the day the window opened and whether the sentence
            // shows.
            EXPECT_EQ(*window, (GoalReviewWindow{day(2026, 8, 1), day(2026, 8, 1), *c.sentence}));
        }
    }
    // A second refresh on a later day changes nothing: a record is never reopened.
    EXPECT_EQ(refreshed(at(2026, 8, 20, 9), state), state);
}

TEST_P(GoalReviewWindowsTest, ALateFirstRefreshOpensFromThatDayUntil41DaysAfterTheDate)
{
    const GoalReviewWindowState late = refreshed(at(2026, 8, 20, 9));
    EXPECT_EQ(late.records.at(key(2026, 8, 1)).openedOn, day(2026, 8, 20));
    // The 42 days run from the opening: 20 August plus 41 is 30 September, the last day shown.
    EXPECT_TRUE(shown(day(2026, 9, 30), late));
    EXPECT_FALSE(shown(day(2026, 10, 1), late));

    // A first refresh can open the window through day 41 after the review date, 11 September; one
    // day later the date is passed over.
    EXPECT_TRUE(refreshed(at(2026, 9, 11, 9)).records.contains(key(2026, 8, 1)));
    EXPECT_TRUE(refreshed(at(2026, 9, 12, 9)).records.empty());
}

TEST_P(GoalReviewWindowsTest, OpensOnlyWithOpenGoalsAndWhenNotCoveredByTheLastReview)
{
    // Without open goals nothing is recorded, not even a closed record, so the window can still
    // open when a goal is added two days later.
    const GoalReviewWindowState noGoals = refreshed(at(2026, 8, 1, 9), {}, {}, {}, false);
    EXPECT_TRUE(noGoals.records.empty());
    const GoalReviewWindowState goalAdded = refreshed(at(2026, 8, 3, 9), noGoals);
    EXPECT_EQ(goalAdded.records.at(key(2026, 8, 1)).openedOn, day(2026, 8, 3));

    // A review written at 03:00 counts for the day before (active day 31 July).
    EXPECT_FALSE(W::isCovered(day(2026, 8, 1), at(2026, 8, 1, 3), calendar));
    // By nine in the morning the review counts for 1 August itself, and a review on the date
    // covers it.
    EXPECT_TRUE(W::isCovered(day(2026, 8, 1), at(2026, 8, 1, 9), calendar));
    EXPECT_FALSE(W::isCovered(day(2026, 8, 1), std::nullopt, calendar));

    EXPECT_EQ(refreshed(at(2026, 8, 2, 9), {}, {}, at(2026, 8, 1, 3)).records.size(), 1u);
    EXPECT_TRUE(refreshed(at(2026, 8, 2, 9), {}, {}, at(2026, 8, 1, 9)).records.empty());

    // A review written while the window is open hides it; the record stays open.
    const GoalReviewWindowState open = refreshed(at(2026, 8, 1, 8));
    EXPECT_FALSE(shown(day(2026, 8, 2), open, {}, at(2026, 8, 1, 10)));
    EXPECT_FALSE(open.records.at(key(2026, 8, 1)).isClosed());
}

TEST_P(GoalReviewWindowsTest, DismissedAndFinishedWindowsStayClosed)
{
    const GoalReviewWindowState open = refreshed(at(2026, 8, 1, 9));

    const GoalReviewWindowState dismissed = W::dismissing(at(2026, 8, 1, 15), open, calendar);
    EXPECT_TRUE(dismissed.records.at(key(2026, 8, 1)).dismissed);
    EXPECT_EQ(refreshed(at(2026, 8, 2, 9), dismissed), dismissed);
    EXPECT_FALSE(shown(day(2026, 8, 2), dismissed));
    // A review started by hand still belongs to the dismissed date while its
    // window would have run.
    EXPECT_EQ(W::reviewDateForStart(day(2026, 8, 10), {}, dismissed, std::nullopt, calendar), day(2026, 8, 1));
    EXPECT_EQ(W::reviewDateForStart(day(2026, 9, 11), {}, dismissed, std::nullopt, calendar), day(2026, 8, 1));
    EXPECT_EQ(W::reviewDateForStart(day(2026, 9, 12), {}, dismissed, std::nullopt, calendar), std::nullopt);

    EXPECT_EQ(W::reviewDateForStart(day(2026, 8, 2), {}, open, std::nullopt, calendar), day(2026, 8, 1));
    const GoalReviewWindowState finished = W::finishing(day(2026, 8, 1), dismissed, calendar);
    const GoalReviewWindowRecord& record = finished.records.at(key(2026, 8, 1));
    EXPECT_TRUE(record.finished);
    EXPECT_TRUE(record.dismissed);  // finishing does not clear the other flag
    EXPECT_EQ(record.openedOn, day(2026, 8, 1));
    EXPECT_FALSE(shown(day(2026, 8, 3), finished));
    // Once finished, the date takes no second review, although its 42 days are still running.
    EXPECT_EQ(W::reviewDateForStart(day(2026, 8, 3), {}, finished, std::nullopt, calendar), std::nullopt);
    // There is no record, and the latest date, 31 December 2025, is 62 days back, so a review
    // started now belongs to no date.
    EXPECT_EQ(W::reviewDateForStart(day(2026, 3, 3), {}, {}, std::nullopt, calendar), std::nullopt);
}

TEST_P(GoalReviewWindowsTest, DismissingADateWithoutRecordKeepsItOpenedOnThatDateWithoutSlot)
{
    // dismissing is not given the list of dates, so it cannot tell the slot and leaves it empty.
    // openedOn becomes the start of 31 December, not 22:00.
    const GoalReviewWindowState state = W::dismissing(at(2026, 12, 31, 22), {}, calendar);
    const GoalReviewWindowRecord record = state.records.at(key(2026, 12, 31));
    EXPECT_EQ(record, (GoalReviewWindowRecord{day(2026, 12, 31), true, false, std::nullopt}));

    const QJsonObject stored =
        QJsonDocument::fromJson(state.toJson()).object()[QStringLiteral("records")][key(2026, 12, 31)].toObject();
    // An absent slot is left out of the JSON instead of being written as null, while both flags
    // are written even when false.
    EXPECT_FALSE(stored.contains(QStringLiteral("slot")));
    EXPECT_EQ(stored[QStringLiteral("dismissed")], QJsonValue(true));
    EXPECT_EQ(stored[QStringLiteral("finished")], QJsonValue(false));
}

TEST_P(GoalReviewWindowsTest, TheDecemberWindowRunsIntoTheNewYear)
{
    const GoalReviewWindowState state = refreshed(at(2026, 12, 31, 20));
    EXPECT_EQ(state.records.at(key(2026, 12, 31)).slot, 0);
    // 6 January is day 6 from 31 December, the last with the sentence; the review date stays in
    // the old year.
    EXPECT_EQ(shown(at(2027, 1, 6, 12), state), (GoalReviewWindow{day(2026, 12, 31), day(2026, 12, 31), true}));
    EXPECT_EQ(shown(at(2027, 2, 10, 12), state)->showsDaySentence, false);  // day 41
    EXPECT_FALSE(shown(at(2027, 2, 11, 12), state));
    // Nothing opens the day before.
    EXPECT_TRUE(refreshed(at(2026, 12, 30, 23)).records.empty());
    EXPECT_EQ(W::reviewDateForStart(at(2027, 1, 2, 12), {}, state, std::nullopt, calendar), day(2026, 12, 31));
}

TEST_P(GoalReviewWindowsTest, OnlyTheLatestReviewDatesWindowIsShown)
{
    const std::vector<ReviewMonthDay> dates = {md(8, 1), md(8, 20)};
    const GoalReviewWindowState first = refreshed(day(2026, 8, 1), {}, dates);
    // The slot is the position in the list of dates, so 1 August is slot 0 here and slot 1 with
    // the defaults.
    EXPECT_EQ(first.records.at(key(2026, 8, 1)).slot, 0);
    EXPECT_TRUE(shown(day(2026, 8, 19), first, dates));
    // The first window has run only 19 days, but 20 August is now the latest date and has no
    // record yet, so nothing shows until the refresh below.
    EXPECT_FALSE(shown(day(2026, 8, 20), first, dates));

    const GoalReviewWindowState second = refreshed(day(2026, 8, 20), first, dates);
    EXPECT_EQ(second.records.at(key(2026, 8, 20)), (GoalReviewWindowRecord{day(2026, 8, 20), false, false, 1}));
    EXPECT_EQ(second.records.at(key(2026, 8, 1)), first.records.at(key(2026, 8, 1)));

    // Two equal dates give the lower slot.
    EXPECT_EQ(refreshed(day(2026, 8, 1), {}, {md(8, 1), md(8, 1)}).records.at(key(2026, 8, 1)).slot, 0);
}

TEST_P(GoalReviewWindowsTest, AnOpenWindowFollowsItsDateMovedEarlier)
{
    const GoalReviewWindowState open = refreshed(at(2026, 8, 1, 9));
    // Only the second date changes, so the moved date keeps slot 1, the slot of the open record.
    const std::vector<ReviewMonthDay> moved = {md(12, 31), md(7, 20)};
    // Until the next refresh moves it, the record sits under a date that is
    // no review date any more.
    EXPECT_FALSE(shown(day(2026, 8, 3), open, moved));

    const GoalReviewWindowState after = refreshed(at(2026, 8, 3, 9), open, moved);
    ASSERT_EQ(after.records.size(), 1u);
    EXPECT_EQ(after.records.at(key(2026, 7, 20)), open.records.at(key(2026, 8, 1)));
    // The sentence counts from the opening: 3 August is 14 days after the new date but only 2
    // after 1 August.
    EXPECT_EQ(shown(day(2026, 8, 3), after, moved), (GoalReviewWindow{day(2026, 7, 20), day(2026, 8, 1), true}));
    // For the same reason the window still ends after 11 September; counted from 20 July it would
    // have ended after 30 August.
    EXPECT_TRUE(shown(day(2026, 9, 11), after, moved));
    EXPECT_FALSE(shown(day(2026, 9, 12), after, moved));

    // Of several records that could follow the date, the one opened last
    // does; the others stay where they are.
    GoalReviewWindowState orphans;
    // The record opened last sits under the middle key, so neither the first nor the last key
    // would give the right one.
    orphans.records[key(2026, 7, 25)] = {day(2026, 8, 1), false, false, 1};
    orphans.records[key(2026, 7, 28)] = {day(2026, 8, 3), false, false, 1};
    orphans.records[key(2026, 8, 1)] = {day(2026, 8, 2), false, false, 1};
    const GoalReviewWindowState followed = refreshed(day(2026, 8, 5), orphans, moved);
    ASSERT_EQ(followed.records.size(), 3u);
    EXPECT_EQ(followed.records.at(key(2026, 7, 20)), orphans.records.at(key(2026, 7, 28)));
    EXPECT_FALSE(followed.records.contains(key(2026, 7, 28)));
    EXPECT_EQ(followed.records.at(key(2026, 7, 25)), orphans.records.at(key(2026, 7, 25)));
    EXPECT_EQ(followed.records.at(key(2026, 8, 1)), orphans.records.at(key(2026, 8, 1)));
}

TEST_P(GoalReviewWindowsTest, AWindowDoesNotFollowItsDateMovedLaterOrIntoTheOtherSlot)
{
    const GoalReviewWindowState open = refreshed(at(2026, 8, 1, 9));
    const std::vector<ReviewMonthDay> moved = {md(12, 31), md(8, 15)};
    // Now the latest date is 31 December 2025 (slot 0): the 1 August record
    // of slot 1 cannot go there, and no new window opens for a date 42 or
    // more days back.
    EXPECT_FALSE(shown(day(2026, 8, 5), open, moved));
    EXPECT_EQ(refreshed(day(2026, 8, 5), open, moved), open);

    // On 15 August a new window opens; the 1 August record opened before
    // that date and stays where it is.
    const GoalReviewWindowState later = refreshed(day(2026, 8, 15), open, moved);
    EXPECT_EQ(later.records.at(key(2026, 8, 15)), (GoalReviewWindowRecord{day(2026, 8, 15), false, false, 1}));
    EXPECT_EQ(later.records.at(key(2026, 8, 1)), open.records.at(key(2026, 8, 1)));
}

TEST_P(GoalReviewWindowsTest, AFinishedReviewFollowsItsDateAndIsNotAskedAgain)
{
    const GoalReviewWindowState finished = W::finishing(day(2026, 8, 1), refreshed(at(2026, 8, 1, 9)), calendar);
    const std::vector<ReviewMonthDay> moved = {md(12, 31), md(8, 10)};
    const std::optional<QDateTime> lastReview = at(2026, 8, 2, 10);  // does not cover 10 August

    // The review of 2 August does not cover the new date, so without the move a fresh window would
    // open here and ask again.
    const GoalReviewWindowState after = refreshed(day(2026, 8, 10), finished, moved, lastReview);
    ASSERT_EQ(after.records.size(), 1u);
    EXPECT_EQ(after.records.at(key(2026, 8, 10)), finished.records.at(key(2026, 8, 1)));
    EXPECT_FALSE(shown(day(2026, 8, 10), after, moved, lastReview));

    // A closed record whose date lay 42 or more days away is not moved.
    const std::vector<ReviewMonthDay> farAway = {md(12, 31), md(9, 12)};
    // From 1 August to 12 September is exactly 42 days, one more than a record can follow, so a
    // new window opens beside the finished one.
    const GoalReviewWindowState far = refreshed(day(2026, 9, 12), finished, farAway);
    EXPECT_TRUE(far.records.contains(key(2026, 8, 1)));
    EXPECT_TRUE(far.records.at(key(2026, 9, 12)) == (GoalReviewWindowRecord{day(2026, 9, 12), false, false, 1}));

    // Nor one whose date lay 42 or more days after the new one.
    GoalReviewWindowState laterDate;
    // 20 September is 50 days after 1 August, the latest default date on the day of this refresh,
    // which itself opens no window at 51 days.
    laterDate.records[key(2026, 9, 20)] = {day(2026, 9, 20), false, true, 1};
    EXPECT_EQ(refreshed(day(2026, 9, 21), laterDate), laterDate);
    // Within 41 days after it, it follows.
    GoalReviewWindowState nearDate;
    // 40 days after 1 August. The refresh on 11 September could still open a window for that date,
    // so moving the finished record is what prevents it.
    nearDate.records[key(2026, 9, 10)] = {day(2026, 9, 10), false, true, 1};
    const GoalReviewWindowState near = refreshed(day(2026, 9, 11), nearDate);
    ASSERT_EQ(near.records.size(), 1u);
    EXPECT_EQ(near.records.at(key(2026, 8, 1)), nearDate.records.at(key(2026, 9, 10)));
}

TEST_P(GoalReviewWindowsTest, RecordsAreDroppedOnlyAfter400Days)
{
    GoalReviewWindowState state;
    state.records[QStringLiteral("2025-06-01")] = {day(2025, 6, 1), false, true, 1};
    state.records[QStringLiteral("2025-06-02")] = {day(2025, 6, 2), true, false, 1};
    state.records[QStringLiteral("garbage")] = {day(2026, 6, 1), true, false, std::nullopt};
    // 6 July 2026 is 399 days after 2 June 2025 and 400 after 1 June.
    const GoalReviewWindowState pruned = refreshed(day(2026, 7, 6), state, {}, std::nullopt, false);
    // 400 days is already too old and 399 is not. This pruning runs although the refresh is told
    // there are no open goals.
    EXPECT_FALSE(pruned.records.contains(QStringLiteral("2025-06-01")));
    EXPECT_TRUE(pruned.records.contains(QStringLiteral("2025-06-02")));
    // A closed record under an unreadable key is never moved.
    EXPECT_TRUE(pruned.records.contains(QStringLiteral("garbage")));
}

TEST_P(GoalReviewWindowsTest, StateSurvivesThePreferenceStore)
{
    MemoryPreferenceStore defaults;
    EXPECT_EQ(GoalReviewWindowState::load(defaults), GoalReviewWindowState{});

    GoalReviewWindowState state = refreshed(at(2026, 8, 1, 9));
    state = W::dismissing(day(2025, 12, 31), state, calendar);
    // Saving and loading keep a record far older than 400 days, as the dropping is done by a
    // refresh. The extra 250 milliseconds check that fractions of a second survive.
    state.records[QStringLiteral("2024-08-01")] = {at(2024, 8, 3, 7).addMSecs(250), false, true, 1};
    state.save(defaults);
    EXPECT_EQ(GoalReviewWindowState::load(defaults), state);

    EXPECT_TRUE(GoalReviewSchedule::isReviewOpen(day(2026, 8, 2), std::nullopt, defaults, calendar));
    EXPECT_FALSE(GoalReviewSchedule::isReviewOpen(day(2026, 8, 2), at(2026, 8, 2, 10), defaults, calendar));
    // isReviewOpen reads the stored dates: with the date moved, nothing shows.
    defaults.setValue(GoalReviewSchedule::secondDateKey, QStringLiteral("07-20"));
    // No refresh has moved the record to 20 July, so the latest date has none.
    EXPECT_FALSE(GoalReviewSchedule::isReviewOpen(day(2026, 8, 2), std::nullopt, defaults, calendar));
}

INSTANTIATE_TEST_SUITE_P(Zones, GoalReviewWindowsTest,
    ::testing::Values("Europe/Berlin", "Pacific/Auckland", "America/Los_Angeles"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        // GoogleTest allows no slash in these names, so America/Los_Angeles becomes LosAngeles.
        return QString::fromUtf8(info.param).section(QLatin1Char('/'), 1).remove(QLatin1Char('_')).toStdString();
    });

TEST(GoalReviewWindowState, StoredTimesAreSecondsSince2001)
{
    GoalReviewWindowState state;
    // 1.5 seconds after the start of 2001 in UTC, so the stored number is 1.5 and shows that the
    // fraction is kept.
    state.records[QStringLiteral("2001-01-01")] = {QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), Qt::UTC), false, false, 0};
    const QJsonObject record = QJsonDocument::fromJson(state.toJson())
                                   .object()[QStringLiteral("records")][QStringLiteral("2001-01-01")]
                                   .toObject();
    EXPECT_DOUBLE_EQ(record[QStringLiteral("openedOn")].toDouble(), 1.5);
    // The default -1 tells a stored slot 0 from a missing one.
    EXPECT_EQ(record[QStringLiteral("slot")].toInt(-1), 0);

    // 807148800 seconds are 9342 days, which lead from 1 January 2001 to 31 July 2026. Unknown
    // fields are ignored and a missing slot loads as empty.
    const auto loaded = GoalReviewWindowState::fromJson(
        R"({"records":{"2026-08-01":{"openedOn":807148800,"dismissed":false,"finished":true,"extra":1}},"other":2})");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->records.at(QStringLiteral("2026-08-01")),
        (GoalReviewWindowRecord{QDateTime(QDate(2026, 7, 31), QTime(0, 0), Qt::UTC), false, true, std::nullopt}));
}

TEST(GoalReviewWindowState, UnreadableDataLoadsAsEmptyAndIsReplacedByTheNextSave)
{
    // Types are checked strictly: a number in quotes, 0 for false or a slot that is not whole
    // makes a record unreadable, and so does a missing flag.
    const char* unreadable[] = {
        "not json",
        "[]",
        R"({})",
        R"({"records":[]})",
        // One bad record discards the whole value.
        R"({"records":{"2026-08-01":{"openedOn":1,"dismissed":false,"finished":false},"2025-12-31":{"openedOn":1,"dismissed":false}}})",
        R"({"records":{"2026-08-01":{"openedOn":"1","dismissed":false,"finished":false}}})",
        R"({"records":{"2026-08-01":{"openedOn":1,"dismissed":0,"finished":false}}})",
        R"({"records":{"2026-08-01":{"openedOn":1,"dismissed":false,"finished":false,"slot":"1"}}})",
        R"({"records":{"2026-08-01":{"openedOn":1,"dismissed":false,"finished":false,"slot":0.5}}})",
    };
    MemoryPreferenceStore defaults;
    for (const char* text : unreadable) {
        defaults.setValue(windowsKey, QString::fromUtf8(text));
        EXPECT_EQ(GoalReviewWindowState::load(defaults), GoalReviewWindowState{}) << text;
    }
    defaults.setValue(windowsKey, 42);
    EXPECT_EQ(GoalReviewWindowState::load(defaults), GoalReviewWindowState{});

    GoalReviewWindowState state;
    state.records[QStringLiteral("2026-08-01")] = {QDateTime(QDate(2026, 8, 1), QTime(9, 0), Qt::UTC), false, false, 1};
    state.save(defaults);
    EXPECT_EQ(GoalReviewWindowState::load(defaults), state);

    // The next save replaced the unreadable value under that same preference,
    // and a store holding only that preference loads the same windows.
    const std::optional<QString> saved = defaults.string(windowsKey);
    ASSERT_TRUE(saved.has_value());
    MemoryPreferenceStore fresh;
    fresh.setValue(windowsKey, *saved);
    EXPECT_EQ(GoalReviewWindowState::load(fresh), state);
}

}  // namespace
}  // namespace wendril
