/*
 * Pins the exact text sent to the model for a morning brief: the snapshot block with its sections,
 * the user message that wraps it, and the system prompt. Most tests start from one small fixed
 * day, add data to it and compare the rendered text literally, so a change of wording, rounding or
 * section order shows up here. Others check how goals are divided before rendering and where the
 * list of other goals is cut.
 */
#include "assistant/BriefInput.h"
#include "assistant/BriefPromptBuilder.h"

#include "support/TestValues.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

const Calendar calendar(QTimeZone("Europe/Berlin"));

// Sets only the day, the planning numbers and the wrap-up hour, and leaves all lists empty. The
// expected capacity text below is written for exactly these values, so the two must change
// together.
BriefInput emptyDay()
{
    BriefInput in;
    in.dayString = QStringLiteral("2025-03-10");
    in.planning.plannedTodayCount = 4;
    in.planning.big3FilledCount = 2;
    in.planning.freeHoursToday = 5.3;
    in.planning.meetingCount = 3;
    in.planning.meetingHours = 2;
    in.planning.largestFreeBlock = QStringLiteral("09:00\u201311:30");
    in.wrapUpHour = 9;
    return in;
}

// Shows the number formats as well: two meeting hours appear as 2.0h and the wrap-up hour 9 as
// 9:00. Clauses for own blocks and unanswered invites are absent because their values are unset.
const QString capacityLine = QStringLiteral(
    "Capacity: 4 tasks planned (2 Big 3 filled), ~5.3h free, 3 meetings (2.0h busy, overlaps counted once), largest "
    "free block 09:00\u201311:30, wrap-up at 9:00");

// Leaves pillar and last progress unset, which is why the goal line below reads "no pillar" and
// "nothing finished yet".
GoalContextItem goalItem(const QString& id, bool focus, std::optional<qint64> year)
{
    GoalContextItem item;
    item.id = id;
    item.title = QStringLiteral("Goal ") + id;
    item.isFocus = focus;
    item.year = year;
    return item;
}

TEST(BriefInput, AnEmptySnapshotIsTheDayAndCapacityLines)
{
    // Sections without data leave out their headings too, so only two lines remain.
    EXPECT_EQ(emptyDay().formattedBlock(calendar), QStringLiteral("Day: 2025-03-10\n") + capacityLine);
}

TEST(BriefInput, EverySectionInOrder)
{
    BriefInput in = emptyDay();
    // Rounds to 0.0h in the text, yet the clause about own blocks still appears: the decision to
    // show it is made on the unrounded value.
    in.planning.focusHours = 0.04;
    in.planning.unansweredCount = 1;
    // One event for each form: timed with a note, all-day, and timed without a note. The note
    // "hidden" on the all-day event must not appear in the output.
    in.events = {BriefInput::EventItem{QStringLiteral("Standup"), QStringLiteral("09:00"), QStringLiteral("09:15"), false,
                     QStringLiteral("unanswered invite")},
        BriefInput::EventItem{QStringLiteral("Holiday"), {}, {}, true, QStringLiteral("hidden")},
        BriefInput::EventItem{QStringLiteral("Focus"), QStringLiteral("13:00"), QStringLiteral("15:00"), false, std::nullopt}};
    in.carryOver = {BriefInput::CarryItem{QStringLiteral("Tax form"), QStringLiteral("planned yesterday"), QStringLiteral("t9")}};
    // The second goal is not a focus goal, so it gets no line in the expected text even though it
    // is in the list.
    in.goals = {goalItem(QStringLiteral("g1"), true, 2025), goalItem(QStringLiteral("g2"), false, 2025)};
    in.otherGoalTitles = {QStringLiteral("Read more")};
    // The label comes from the unrounded share and allows one point either way. 48.9 is 1.1 below
    // 50 and counts as behind, while 49 is exactly one below and is on target, although both print
    // as 49%. 51.5 is 1.5 above, so it is ahead and prints as 52%.
    in.pillars = {BriefInput::PillarItem{QStringLiteral("Work"), 48.9, 50}, BriefInput::PillarItem{QStringLiteral("Home"), 51.5, 50},
        BriefInput::PillarItem{QStringLiteral("Health"), 49, 50}};
    in.candidates = {CandidateTask{QStringLiteral("c1"), QStringLiteral("Ship"), std::nullopt, std::nullopt, 2,
        CandidateTask::Bucket::InboxTop}};
    in.connectorFindings = {BriefInput::ConnectorFinding{QStringLiteral("GitHub"), QStringLiteral("PR #12 awaits review")}};
    in.droppedSources = {QStringLiteral("Linear")};
    in.memorySummaries = {QStringLiteral("Prefers mornings for deep work")};

    // Compared as a list of lines, so a missing, extra or misplaced section shifts the list and
    // fails.
    const QStringList lines = in.formattedBlock(calendar).split(QLatin1Char('\n'));
    const QStringList expected = {QStringLiteral("Day: 2025-03-10"),
        QStringLiteral("Capacity: 4 tasks planned (2 Big 3 filled), ~5.3h free, 3 meetings (2.0h busy, overlaps counted "
                       "once), 0.0h of your own blocks (no guests \u2014 task time, not meetings), 1 unanswered "
                       "invite(s) not counted as busy, largest free block 09:00\u201311:30, wrap-up at 9:00"),
        QStringLiteral("Calendar:"), QStringLiteral("- 09:00\u201309:15 Standup (unanswered invite)"),
        QStringLiteral("- Holiday (all day)"), QStringLiteral("- 13:00\u201315:00 Focus"),
        QStringLiteral("From yesterday (pending carry ghosts, task ids usable as existing_task_id):"),
        QStringLiteral("- \"Tax form\" (planned yesterday, id: t9)"),
        QStringLiteral("Goals (the focus goals, with ids; prefer Big 3 picks that move one of these; when a pick serves "
                       "one, set its goal_id to that goal's id):"),
        QStringLiteral("- \"Goal g1\" [focus] (id: g1, pillar: no pillar, year: 2025, last moved: nothing finished yet)"),
        QStringLiteral("Other open goals this year (titles only, context for ranking; never a goal_id):"),
        QStringLiteral("- \"Read more\""),
        QStringLiteral("Pillars (recent effort share vs your target \u2014 \"behind\" = under-served, where a "
                       "goal-advancing pick pays off most):"),
        QStringLiteral("- Work: 49% now vs 50% target (behind)"), QStringLiteral("- Home: 52% now vs 50% target (ahead)"),
        QStringLiteral("- Health: 49% now vs 50% target (on target)"),
        QStringLiteral("Candidate task pool (propose the Big 3 and Other tasks FROM these; ids are ready for pin_task):"),
        QStringLiteral("Inbox (newest):"), QStringLiteral("- \"Ship\" (2d, id: c1)"), QStringLiteral("Connected tools:"),
        QStringLiteral("- [GitHub] PR #12 awaits review"),
        QStringLiteral("Note: Linear didn't answer in time \u2014 its data is missing from this brief."),
        QStringLiteral("Memory (recent summaries):"), QStringLiteral("- Prefers mornings for deep work")};
    EXPECT_EQ(lines, expected);
}

TEST(BriefInput, OtherGoalTitlesAreCutToTen)
{
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve << QStringLiteral("G%1").arg(i);
    const BriefInput in(QStringLiteral("2025-03-10"), {}, 0, {}, twelve, {}, {}, {}, {}, {}, 17, {}, {});
    EXPECT_EQ(in.otherGoalTitles.size(), 10);
    // Assigning the field directly bypasses the cut made by the constructor, so this checks that
    // rendering limits the list to ten as well.
    BriefInput widened = in;
    widened.otherGoalTitles = twelve;
    // The pattern matches only the title lines here, since this input has no goals, carried tasks
    // or candidates that would also start with a quoted name.
    EXPECT_EQ(widened.formattedBlock(calendar).count(QStringLiteral("\n- \"G")), 10);
}

TEST(BriefInput, GoalSignalSplitsFocusFromThisYearsOthers)
{
    // One goal for each case against the year 2025. The focus goal is kept although it has no
    // year. Of the rest, 2024 and 2025 go to the titles, while 2026 and the goal without a year
    // are left out, so an unfinished goal from an earlier year still counts.
    const BriefInput::GoalSignal signal = BriefInput::goalSignal(
        {goalItem(QStringLiteral("f"), true, std::nullopt), goalItem(QStringLiteral("next"), false, 2026),
            goalItem(QStringLiteral("none"), false, std::nullopt), goalItem(QStringLiteral("last"), false, 2024),
            goalItem(QStringLiteral("now"), false, 2025)},
        2025);
    ASSERT_EQ(signal.goals.size(), 1u);
    EXPECT_EQ(signal.goals[0].id, QStringLiteral("f"));
    EXPECT_EQ(signal.otherGoalTitles, QStringList({QStringLiteral("Goal last"), QStringLiteral("Goal now")}));
    EXPECT_EQ(BriefGoalLink::focusGoalIds(signal.goals), QSet<QString>{QStringLiteral("f")});

    // Of twelve goals of this year, the first ten in input order.
    std::vector<GoalContextItem> twelve;
    QStringList firstTen;
    for (int i = 0; i < 12; ++i) {
        twelve.push_back(goalItem(QStringLiteral("g%1").arg(i), false, 2025));
        if (i < 10)
            firstTen << QStringLiteral("Goal g%1").arg(i);
    }
    EXPECT_EQ(BriefInput::goalSignal(twelve, 2025).otherGoalTitles, firstTen);
}

TEST(BriefPromptBuilder, TheUserMessageWrapsTheBlockInDataTags)
{
    // The day occurs twice, once in the opening sentence and once as the first line of the block.
    // The closing tag stands on its own line, although the block itself does not end in a newline.
    EXPECT_EQ(BriefPromptBuilder::userMessage(emptyDay(), calendar),
        QStringLiteral("Compose the Morning Brief for 2025-03-10 from this snapshot:\n\n<data>\nDay: 2025-03-10\n")
            + capacityLine + QStringLiteral("\n</data>"));
}

TEST(BriefPromptBuilder, TheSystemPromptIsFifteenLinesWithOneEmpty)
{
    const QString prompt = BriefPromptBuilder::systemPrompt();
    const QStringList lines = prompt.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 15);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("You compose a Morning Brief for a daily planner.")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Rules:")));
    EXPECT_EQ(lines[1], QString());
    // After the introduction and the empty line, the remaining thirteen lines must each be a
    // single-line rule.
    for (int i = 2; i < 15; ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("- "))) << i;
    EXPECT_EQ(lines[3], QStringLiteral("- Never invent urgency. No manufactured deadlines, no motivational filler."));
    EXPECT_EQ(lines[13], QStringLiteral("- A note saying a source didn't answer means that data is missing \u2014 do "
                                        "not guess what it would have said."));
    EXPECT_FALSE(prompt.endsWith(QLatin1Char('\n')));
    // The two counts agree only if each em dash in the prompt has a space on both sides.
    EXPECT_EQ(prompt.count(QStringLiteral(" \u2014 ")), prompt.count(QChar(0x2014)));
}

}  // namespace
}  // namespace wendril
