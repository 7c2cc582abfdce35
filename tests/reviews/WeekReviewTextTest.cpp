/*
 * Checks the English text a WeekReview produces: title, sentences, receipt, tooltips and day
 * letters. The helpers build a review by hand as plain values, so a test states its rows, pillars
 * and counts and then compares strings with what the methods return. Wording and figures depend on
 * one another: the counts behind a sentence also decide whether it appears in pemmoLines(). The
 * tests share constants but change just their own local review, so they can run in any order.
 */
#include "reviews/WeekReview.h"
#include "support/Printers.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace wendril {
namespace {

// Zone, first weekday and locale are fixed here so that expected texts such as "3 – 9 March" and
// "Wed 5 Mar" do not depend on the settings of the machine running the tests.
const Calendar berlin(QTimeZone("Europe/Berlin"), Qt::Monday, QLocale(QLocale::English, QLocale::UnitedKingdom));

QDateTime dayStart(const QDate& day)
{
    return berlin.startOfDay(day);
}

// Seven days from `first`, counted from day `firstCounted` on (7: none),
// with no rows, pillars or focus goals.
WeekReview week(const QDate& first, int firstCounted = 0)
{
    // The fields are filled by position, so a change to their order or number in WeekReview must
    // be repeated here and wherever else a review is written out as a braced list.
    WeekReview review{{}, {}, 0, 0, false, {}, 0, berlin};
    // Days are added to the date before the start of day is taken, which keeps entries at local
    // midnight even when the clocks change during the week. With firstCounted 3, the entries for
    // 3, 4 and 5 March are false and 6 March is the first true one.
    for (int i = 0; i < 7; ++i)
        review.days.push_back({dayStart(first.addDays(i)), i >= firstCounted, {}});
    return review;
}

// A Monday, so days[0] is Monday and days[2] is Wednesday 5 March. The expected texts below rely
// on those positions.
const QDate march3(2025, 3, 3);

// Mark and outcome are set independently: row(Mark::Done) still has the outcome carried() unless
// another is passed. That is enough for tests that count marks, while the day tooltip test passes
// the outcome where it matters.
WeekReview::Big3Row row(WeekReview::Mark mark, DayOutcome outcome = DayOutcome::carried(), bool serves = false)
{
    return {QStringLiteral("t"), QStringLiteral("Task"), outcome, mark, serves};
}

// The share is a fraction but the target is a percentage. The last field repeats the target as a
// fraction capped at 1: a target of 35 gives 0.35 and 150 gives 1.0, while targetPercent keeps 150
// for the text.
WeekReview::Pillar pillar(const char* name, int count, double share, std::optional<double> targetPercent = {})
{
    return {name, name, count, share, targetPercent,
        targetPercent ? std::optional<double>(std::min(*targetPercent, 100.0) / 100) : std::nullopt};
}

// The title starts at the first counted day and ends at the last day of the list. Month and year
// are written twice only where the two ends differ in them. The December case starts on a Sunday,
// so the span follows the listed days and not the calendar's first weekday.
TEST(WeekReviewText, TitleSpansFromTheHistoryStartToTheWeeksEnd)
{
    struct Case {
        const char* name;
        QDate first;
        int firstCounted;
        QString title;
    };
    const std::vector<Case> cases = {
        {"same month", march3, 0, "3 – 9 March"},
        {"history from Thursday", march3, 3, "6 – 9 March"},
        {"only the last day counted", march3, 6, "9 March"},
        {"nothing counted starts at the first day", march3, 7, "3 – 9 March"},
        {"across months", QDate(2025, 4, 28), 0, "28 April – 4 May"},
        {"across years", QDate(2025, 12, 28), 0, "28 December 2025 – 3 January 2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(week(c.first, c.firstCounted).title(), c.title);
    }
    // A review may have no days at all, so title() cannot take a first or last day for granted.
    EXPECT_EQ(WeekReview({{}, {}, 0, 0, false, {}, 0, berlin}).title(), QString());

    // A first week needs uncounted days followed by a counted one. With no counted day the title
    // falls back to the whole week, and the review is not presented as a first week.
    const WeekReview nothingCounted = week(march3, 7);
    EXPECT_FALSE(nothingCounted.isFirstWeek());
    EXPECT_TRUE(nothingCounted.isEmpty());
    EXPECT_EQ(nothingCounted.pemmoLines(),
        (QStringList{"Week: 3 – 9 March.", "Nothing was planned or finished this week."}));
    const WeekReview fromThursday = week(march3, 3);
    EXPECT_EQ(fromThursday.eyebrow(), QStringLiteral("First week"));
    EXPECT_TRUE(fromThursday.pemmoLines().first().startsWith(QStringLiteral("Your first week in Wendril: ")));
}

// An expected std::nullopt means the sentence is left out altogether. finished() adds the pillar
// counts and noPillar, while "other" tasks come from otherDone, so each case must keep the two in
// step: in the last one 1 + 7 + 0 + 2 is 10, and so is 1 done row plus 9 others.
TEST(WeekReviewText, SentencesOfTheBigThreeAndTheFinishedTasks)
{
    using Mark = WeekReview::Mark;
    struct Case {
        const char* name;
        std::vector<WeekReview::Big3Row> rows;
        std::vector<WeekReview::Pillar> pillars;
        int noPillar;
        int otherDone;
        bool hasGoals;
        std::optional<QString> big3;
        std::optional<QString> finished;
        std::optional<QString> pillarLine;
    };
    // Let-go rows still make a week non-empty, though they are not counted as rows to be done. The
    // served part needs hasGoals as well as counted rows. Pillar A tells the rounding rules apart:
    // 12.5 must become 13, where rounding halves to even would give 12.
    const std::vector<Case> cases = {
        {"all rows let go, nothing finished", {row(Mark::LetGo), row(Mark::LetGo)}, {}, 0, 0, true,
            "Every Big 3 this week was let go. You finished no tasks.", std::nullopt, std::nullopt},
        {"no rows, one Inbox task, pillars listed", {}, {pillar("Work", 0, 0)}, 1, 1, true,
            "No Big 3 this week. You finished 1 task.", "Finished this week: 1 task.",
            "Pillars: nothing finished in a pillar. No pillar: 1."},
        {"no rows, one Inbox task, no pillars", {}, {}, 1, 1, true, "No Big 3 this week. You finished 1 task.",
            "Finished this week: 1 task.", "No pillar: 1."},
        {"no rows, several finished", {}, {pillar("Work", 2, 1)}, 0, 2, false,
            "No Big 3 this week. You finished 2 tasks.", "Finished this week: 2 tasks.", "Pillars: Work 2 (100%)."},
        {"nothing at all", {}, {}, 0, 0, true, std::nullopt, std::nullopt, std::nullopt},
        {"no goals: no served part", {row(Mark::Done, DayOutcome::completed(), true)}, {pillar("Work", 1, 1)}, 0, 0,
            false, "Big 3: 1 of 1 done. You finished no other tasks.", "Finished this week: 1 task.",
            "Pillars: Work 1 (100%)."},
        {"goals but none served", {row(Mark::Done, DayOutcome::completed()), row(Mark::Missed)},
            {pillar("Work", 2, 1, 150)}, 0, 1, true, "Big 3: 1 of 2 done, 0 served a goal. You also finished 1 other task.",
            "Finished this week: 2 tasks.", "Pillars: Work 2 (100%, target 150%)."},
        {"halves round away from zero", {row(Mark::Done, DayOutcome::completed(), true)},
            {pillar("A", 1, 0.125, 12.5), pillar("B", 7, 0.875), pillar("C", 0, 0)}, 2, 9, true,
            "Big 3: 1 of 1 done, 1 served a goal. You also finished 9 other tasks.", "Finished this week: 10 tasks.",
            "Pillars: A 1 (13%, target 13%), B 7 (88%), C 0 (0%). No pillar: 2."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeekReview review = week(march3);
        // The rows go on Wednesday and the other days stay empty, so a method that looked just at
        // the first day would fail.
        review.days[2].big3 = c.rows;
        review.pillars = c.pillars;
        review.noPillarCount = c.noPillar;
        review.otherDone = c.otherDone;
        review.hasGoals = c.hasGoals;
        EXPECT_EQ(review.big3Sentence(), c.big3);
        EXPECT_EQ(review.finishedSentence(), c.finished);
        EXPECT_EQ(review.pillarSentence(), c.pillarLine);
        // Emptiness depends on rows and finished tasks alone. A listed pillar with count 0 does
        // not make a week non-empty.
        EXPECT_EQ(review.isEmpty(), c.rows.empty() && review.finished() == 0);
        EXPECT_EQ(review.showsBig3(), !c.rows.empty());
        // The assistant says the week, then each sentence there is, in order.
        QStringList lines{QStringLiteral("Week: 3 – 9 March.")};
        if (c.rows.empty() && review.finished() == 0)
            lines << QStringLiteral("Nothing was planned or finished this week.");
        for (const std::optional<QString>& sentence : {c.big3, c.finished, c.pillarLine}) {
            if (sentence && !(c.rows.empty() && review.finished() == 0))
                lines << *sentence;
        }
        EXPECT_EQ(review.pemmoLines(), lines);
    }
}

// Let-go rows leave the total and get a line of their own. Monday and Tuesday together hold one
// missed and two let-go rows, which gives 1 row, 0 done and 2 let go.
TEST(WeekReviewText, ReceiptTooltipCountsTheLetGoRowsApart)
{
    using Mark = WeekReview::Mark;
    WeekReview review = week(march3);
    review.days[0].big3 = {row(Mark::Missed), row(Mark::LetGo)};
    review.days[1].big3 = {row(Mark::LetGo)};
    EXPECT_EQ(review.receiptTooltip(),
        QStringLiteral("1 Big 3 row on this week’s day pages, 0 done.\n2 more were let go and are not counted."));
    EXPECT_EQ(review.receipt(), QStringLiteral("0 of 1 done"));
    // The fullest day has two rows here, yet there are three slots: three is the minimum, and a
    // day with four rows raises it to four.
    EXPECT_EQ(review.big3Slots(), 3);
    review.days[4].big3 = {row(Mark::Done), row(Mark::Done), row(Mark::Done), row(Mark::Done)};
    EXPECT_EQ(review.big3Slots(), 4);
    // Zero takes the plural, and the second line disappears when nothing was let go.
    EXPECT_EQ(week(march3).receiptTooltip(), QStringLiteral("0 Big 3 rows on this week’s day pages, 0 done."));
}

// The wording follows the distance in days from the row's own day: 1 is "Carried to", 2 to 6 name
// the weekday, and anything else gives the date. At 7 days the weekday would be Wednesday again
// and could not be told from the row's own day.
TEST(WeekReviewText, DayTooltipTellsWhereAMissedRowWent)
{
    using Mark = WeekReview::Mark;
    struct Case {
        const char* name;
        WeekReview::Big3Row row;
        QString text;
    };
    // Must be the same day as days[2] below, because the offsets in the table are measured from
    // it.
    const QDate wednesday(2025, 3, 5);
    // The same-day case lies one hour after midnight, so its distance is zero whole days and it
    // gets a date. A move without a target day reads "Unscheduled", and a missed row that was
    // merely carried reads "Not done".
    const std::vector<Case> cases = {
        {"next day", row(Mark::Missed, DayOutcome::moved(dayStart(wednesday.addDays(1)))), "Carried to Thu"},
        {"three days later", row(Mark::Missed, DayOutcome::moved(dayStart(wednesday.addDays(3)))), "Moved to Sat"},
        {"six days later", row(Mark::Missed, DayOutcome::moved(dayStart(wednesday.addDays(6)))), "Moved to Tue"},
        {"seven days later", row(Mark::Missed, DayOutcome::moved(dayStart(wednesday.addDays(7)))), "Moved to 12 Mar"},
        {"eight days later", row(Mark::Missed, DayOutcome::moved(dayStart(wednesday.addDays(8)))), "Moved to 13 Mar"},
        {"an earlier day", row(Mark::Missed, DayOutcome::moved(dayStart(wednesday.addDays(-1)))), "Moved to 4 Mar"},
        {"the same day", row(Mark::Missed, DayOutcome::moved(dayStart(wednesday).addSecs(3600))), "Moved to 5 Mar"},
        {"taken off the plan", row(Mark::Missed, DayOutcome::moved(std::nullopt)), "Unscheduled"},
        {"carried", row(Mark::Missed), "Not done"},
        {"done late", row(Mark::Done, DayOutcome::doneLate()), "Done later"},
        {"let go", row(Mark::LetGo, DayOutcome::canceled()), "Let go, not counted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeekReview review = week(march3);
        review.days[2].big3 = {c.row};
        EXPECT_EQ(review.dayTooltip(review.days[2]), QStringLiteral("Wed 5 Mar\nTask · ") + c.text);
    }
}

TEST(WeekReviewText, SmallLinesAndTooltips)
{
    WeekReview review = week(march3);
    // At zero there is no line at all, rather than a line saying 0.
    EXPECT_EQ(review.pastItsDayLine(), std::nullopt);
    EXPECT_FALSE(review.showsPastItsDay());
    review.pastItsDayCount = 1;
    EXPECT_EQ(review.pastItsDayLine(), QStringLiteral("1 passed without a plan"));

    // A dot without task titles adds no line, and when no line is left the tooltip uses its
    // fallback sentence.
    const WeekReview::FocusGoal quiet{"g", "Goal", {GoalDot{"2025-03-03", false, {}}}};
    EXPECT_EQ(review.focusTooltip(quiet), QStringLiteral("Nothing finished this week"));
    // A day key that cannot be read as a date is shown as it stands, so its tasks are not lost
    // from the tooltip.
    const WeekReview::FocusGoal busy{
        "g", "Goal", {GoalDot{"2025-03-04", false, {"A", "B"}}, GoalDot{"not a day", false, {"C"}}}};
    EXPECT_EQ(review.focusTooltip(busy), QStringLiteral("Tue 4 Mar: A, B\nnot a day: C"));

    // The tooltip's total covers pillars alone: 2 + 4 is 6, although one more task was finished
    // without a pillar.
    review.pillars = {pillar("Work", 2, 1.0 / 3), pillar("Health", 4, 2.0 / 3, 35)};
    review.noPillarCount = 1;
    EXPECT_EQ(review.pillarTooltip(review.pillars[1]),
        QStringLiteral("Health · 4 of 6 finished in pillars (67%) · target 35%"));
    EXPECT_EQ(review.pillarTooltip(review.pillars[0]), QStringLiteral("Work · 2 of 6 finished in pillars (33%)"));
    // Here 2 + 4 + 1 gives 7 while otherDone is still 0, which shows that finished() does not read
    // otherDone.
    EXPECT_EQ(review.finished(), 7);
    EXPECT_TRUE(review.showsPillars());
    EXPECT_FALSE(review.showsFocus());

    // Letters repeat, so they serve as labels and cannot identify a day.
    QStringList letters;
    for (const WeekReview::Day& day : review.days)
        letters << review.dayLetter(day);
    EXPECT_EQ(letters, (QStringList{"M", "T", "W", "T", "F", "S", "S"}));
}

}  // namespace
}  // namespace wendril
