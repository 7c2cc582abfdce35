/*
 * Checks the system prompts built for each kind of session: which blocks appear, in which order,
 * and which texts depend on the time, the weekly review or optional input. The ritual builders
 * take one input struct and a calendar, while the others take their texts and the time directly.
 * Time zone and locale come from the calendar, so tests pass fixed moments in Auckland or Berlin
 * instead of reading the system clock. A small tag parser checks the structure of a whole prompt,
 * and the other tests compare exact passages, including the line breaks where two parts meet.
 */
#include "assistant/PromptBuilder.h"
#include "assistant/PromptTexts.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include <functional>

using namespace wendril;
namespace Prompt = wendril::PemmoPromptBuilder;
namespace Texts = wendril::PemmoPromptTexts;

namespace {

// Auckland is far from UTC (+13 in its summer), so a formatter that slipped
// into UTC would show another day or hour.
Calendar auckland()
{
    return Calendar(QTimeZone("Pacific/Auckland"), Qt::Monday, QLocale(QLocale::English, QLocale::UnitedKingdom));
}

// The German locale is the default on purpose of the date tests: the clock block is expected to
// show weekday names such as "Sonntag".
Calendar berlin(QLocale locale = QLocale(QLocale::German, QLocale::Germany))
{
    return Calendar(QTimeZone("Europe/Berlin"), Qt::Monday, locale);
}

// The hour and minute are wall-clock time in the calendar's own zone, so the same arguments mean
// different instants for Auckland and Berlin.
QDateTime local(const Calendar& calendar, int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), calendar.timeZone());
}

// One entry is enough, because the builders leave the block out only when the list is empty.
std::vector<GoalStall> someStalls()
{
    return {GoalStall{"G1", "Run a marathon", 9, "2026-02-20"}};
}

// The tags of the top-level blocks, in order. Also checks that the blocks are
// joined with exactly one blank line: every top-level block but the first
// follows an empty line that follows the previous block's closing tag.
QStringList topLevelTags(const QString& prompt)
{
    // Matches a tag only when it fills the whole line. Prose that mentions a tag, such as "The
    // <past_its_day> block lists", is therefore not taken for a block.
    static const QRegularExpression opening(QStringLiteral("^<([a-z_]+)>$"));
    static const QRegularExpression closing(QStringLiteral("^</([a-z_]+)>$"));
    const QStringList lines = prompt.split(QLatin1Char('\n'));
    QStringList tags;
    // A stack of the blocks not yet closed. A tag counts as top-level only while the stack is
    // empty, so a <week_review> inside <weekly_review> is tracked but not listed.
    QStringList open;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto match = opening.match(lines[i]); match.hasMatch()) {
            if (open.isEmpty()) {
                tags << match.captured(1);
                // The first block has nothing before it. For a later one the two lines above must
                // be a closing tag and a blank line, as in "</identity>", "", "<clock>".
                if (i > 0) {
                    EXPECT_GE(i, 2) << prompt.toStdString();
                    EXPECT_TRUE(lines[i - 1].isEmpty()) << "before <" << match.captured(1).toStdString() << ">";
                    EXPECT_TRUE(closing.match(lines[i - 2]).hasMatch())
                        << "before <" << match.captured(1).toStdString() << ">";
                }
            }
            open << match.captured(1);
        } else if (const auto match = closing.match(lines[i]); match.hasMatch()) {
            EXPECT_FALSE(open.isEmpty());
            // The check above records a failure but lets the function go on, and takeLast must not
            // be called on an empty list.
            if (!open.isEmpty()) {
                // A closing tag must match the block opened last, so overlapping blocks fail here.
                EXPECT_EQ(open.takeLast(), match.captured(1));
            }
        }
    }
    EXPECT_TRUE(open.isEmpty()) << "unclosed " << open.join(',').toStdString();
    EXPECT_TRUE(closing.match(lines.last()).hasMatch()) << "the prompt ends with a closing tag";
    return tags;
}

}  // namespace

TEST(PromptBuilder, BlockOrderPerBuilder)
{
    const Calendar calendar = auckland();
    const QDateTime nine = local(calendar, 2026, 3, 2, 9, 0);
    const QDateTime noon = local(calendar, 2026, 3, 2, 12, 0);
    const QDateTime lateNight = local(calendar, 2026, 3, 2, 23, 0);

    // Sets just the time, so what remains in the prompt are the blocks that are present without
    // any optional input.
    Prompt::RitualInput bare;
    bare.currentTime = nine;

    // Fills each optional field, so that all optional blocks appear and their order can be checked
    // in one string. Noon also brings in the morning's time block.
    Prompt::RitualInput full;
    full.planningContext = "Today's current plan: nothing";
    full.customInstructions = "Be brief.";
    full.compactedSummaries = "We planned the week.";
    full.ritualTrigger = "[Ritual trigger] morning";
    full.includeWeeklyReview = true;
    full.askWrapUpTime = true;
    full.stalledGoals = someStalls();
    full.pastItsDayBlock = "3 tasks passed their day.";
    full.weekReviewBlock = "- Week 10";
    full.todaySummary = "Big 3: Write";
    full.currentTime = noon;

    Prompt::RitualInput stallsOnly = bare;
    stallsOnly.stalledGoals = someStalls();

    Prompt::RitualInput eveningFull = full;
    eveningFull.currentTime = lateNight;

    // Noon lies outside both evening time bands, so no time_context appears. The stalled goals are
    // set but expected to be missing, because the evening shows them only with a weekly review.
    Prompt::RitualInput eveningStallsOnly = stallsOnly;
    eveningStallsOnly.currentTime = noon;

    // The lambdas hold references to the inputs above and run in the loop below, while those
    // inputs are still alive. Note the differing order: the weekly review comes before the
    // methodology in the morning, but after the methodology and the day's summary in the evening.
    const struct {
        const char* name;
        std::function<QString()> build;
        QString expected;
    } cases[] = {
        {"morning, bare", [&] { return Prompt::morningPlanning(bare, calendar); },
            "identity clock session methodology fast_path brief context tool_usage tools"},
        {"morning, everything", [&] { return Prompt::morningPlanning(full, calendar); },
            "identity clock session time_context weekly_review methodology fast_path brief stalled_goals history "
            "context custom_instructions active_ritual tool_usage tools"},
        {"morning, stalls without weekly review", [&] { return Prompt::morningPlanning(stallsOnly, calendar); },
            "identity clock session methodology fast_path brief stalled_goals context tool_usage tools"},
        {"evening, stalls without weekly review", [&] { return Prompt::eveningReview(eveningStallsOnly, calendar); },
            "identity clock session methodology context tool_usage tools"},
        {"evening, everything", [&] { return Prompt::eveningReview(eveningFull, calendar); },
            "identity clock session time_context methodology today_summary weekly_review stalled_goals history "
            "context custom_instructions active_ritual tool_usage tools"},
        {"task", [&] { return Prompt::taskSession("", "", nine, calendar); },
            "identity clock session task task_tools tools"},
        {"task with instructions", [&] { return Prompt::taskSession("Task ID: T1", "Be brief.", nine, calendar); },
            "identity clock session task task_tools custom_instructions tools"},
        {"conversation", [&] { return Prompt::conversation("", "", nine, calendar); },
            "identity clock session context tools"},
        {"conversation with instructions", [&] { return Prompt::conversation("ctx", "Be brief.", nine, calendar); },
            "identity clock session context custom_instructions tools"},
        {"fallback", [&] { return Prompt::fallback("", nine, calendar); }, "identity clock"},
        {"fallback with instructions", [&] { return Prompt::fallback("Be brief.", nine, calendar); },
            "identity clock custom_instructions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString prompt = c.build();
        EXPECT_EQ(topLevelTags(prompt).join(' '), c.expected);
        // Covers the inside of the blocks too, which the tag check doesn't look at. A builder that
        // joined an empty part with its separators would leave three line breaks in a row.
        EXPECT_FALSE(prompt.contains("\n\n\n")) << "no empty block leaves a doubled blank line";
    }
}

TEST(PromptBuilder, TimeContextFollowsTheLocalHourAtTheBandEdges)
{
    const Calendar calendar = auckland();
    // Cuts the block out with both tags, so it can be compared with the text constants directly.
    // It returns an empty string when the prompt has no such block.
    auto timeContext = [](const QString& prompt) {
        const qsizetype start = prompt.indexOf("<time_context>");
        if (start < 0)
            return QString();
        const QString end = "</time_context>";
        return prompt.mid(start, prompt.indexOf(end, start) + end.size() - start);
    };
    // Passes the moment in UTC, so the builder has to convert it itself. 11:00 on 2 March in
    // Auckland arrives as 22:00 on 1 March; reading the hour without converting would pick another
    // band.
    auto morningAt = [&](int hour, int minute) {
        Prompt::RitualInput input;
        input.currentTime = local(calendar, 2026, 3, 2, hour, minute).toUTC();
        return timeContext(Prompt::morningPlanning(input, calendar));
    };
    auto eveningAt = [&](int hour, int minute) {
        Prompt::RitualInput input;
        input.currentTime = local(calendar, 2026, 3, 2, hour, minute).toUTC();
        return timeContext(Prompt::eveningReview(input, calendar));
    };

    // The lower edge of a band is included and the upper one is not. For the morning, 11:00 to
    // 13:59 is late morning and 14:00 to 23:59 afternoon; any earlier hour, midnight included,
    // needs no remark.
    EXPECT_EQ(morningAt(10, 59), QString());
    EXPECT_EQ(morningAt(11, 0), Texts::lateMorning());
    EXPECT_EQ(morningAt(13, 59), Texts::lateMorning());
    EXPECT_EQ(morningAt(14, 0), Texts::afternoon());
    EXPECT_EQ(morningAt(23, 59), Texts::afternoon());
    EXPECT_EQ(morningAt(0, 0), QString());

    // The evening has two bands with a gap between them: 00:00 to 4:59 is past midnight, and from
    // 22:00 it is late evening. The normal hours from 5:00 to 21:59 give no block.
    EXPECT_EQ(eveningAt(0, 0), Texts::pastMidnight());
    EXPECT_EQ(eveningAt(4, 59), Texts::pastMidnight());
    EXPECT_EQ(eveningAt(5, 0), QString());
    EXPECT_EQ(eveningAt(21, 59), QString());
    EXPECT_EQ(eveningAt(22, 0), Texts::lateEvening());
}

TEST(PromptBuilder, CallerTextsAreWrappedAsGiven)
{
    const Calendar calendar = auckland();
    const QDateTime now = local(calendar, 2026, 3, 2, 9, 0);

    Prompt::RitualInput input;
    // Three spaces are not an empty text, so the block appears and keeps them unchanged. Only a
    // truly empty string leaves the block out.
    input.customInstructions = "   ";
    input.compactedSummaries = "Earlier: the week was planned.";
    input.currentTime = now;
    for (const QString& prompt : {Prompt::morningPlanning(input, calendar), Prompt::eveningReview(input, calendar),
             Prompt::conversation("", "   ", now, calendar)}) {
        EXPECT_TRUE(prompt.contains("\n\n<context>\n\n</context>\n\n")) << "an empty context is still a block";
        EXPECT_TRUE(prompt.contains("\n\n<custom_instructions>\n   \n</custom_instructions>\n\n"));
    }
    EXPECT_TRUE(Prompt::morningPlanning(input, calendar)
                    .contains("\n\n<history>\nPrevious conversation context (compacted):\nEarlier: the week was "
                              "planned.\n</history>\n\n"));
    // Like the context, the task block stays even when its text is empty, so the rest of the
    // prompt can refer to it.
    EXPECT_TRUE(Prompt::taskSession("", "", now, calendar).contains("\n\n<task>\n\n</task>\n\n"));

    // Added only now, since the checks above need no day's summary. The preamble comes first, then
    // one blank line, then the caller's text unchanged.
    input.todaySummary = "Big 3: Write (done)";
    EXPECT_TRUE(Prompt::eveningReview(input, calendar)
                    .contains("\n\n<today_summary>\n" + Texts::todaySummaryPreamble()
                        + "\n\nBig 3: Write (done)\n</today_summary>\n\n"));
    // Three line breaks mean a preamble of four lines with none at its end; the blank line before
    // the summary is added by the builder.
    EXPECT_EQ(Texts::todaySummaryPreamble().count('\n'), 3);
}

TEST(PromptBuilder, WeekNumbersStepsFollowTheWeekBlock)
{
    // Without a block the step still runs, but tells the model to give no numbers and not to
    // estimate any. With a block the instruction comes first and the numbers follow it in their
    // own tags.
    EXPECT_EQ(Prompt::w1Step(""),
        "STEP W1 — Week Summary: Give the calendar summary (meeting hours vs focus time). The week's numbers could "
        "not be read this time: give none, and never compute or estimate them yourself.");
    EXPECT_TRUE(Prompt::w1Step("- Week 10\n- Finished: 12")
                    .endsWith(" Then give the calendar summary (meeting hours vs focus time).\n\n<week_review>\n- "
                              "Week 10\n- Finished: 12\n</week_review>"));

    const Calendar calendar = berlin();
    Prompt::RitualInput input;
    input.includeWeeklyReview = true;
    input.currentTime = local(calendar, 2026, 3, 1, 8, 0);
    for (bool morning : {true, false}) {
        SCOPED_TRACE(morning ? "morning" : "evening");
        // Takes the input as a parameter, so each pass can build the prompt twice from the same
        // struct with a different week block.
        auto build = [&](const Prompt::RitualInput& in) {
            return morning ? Prompt::morningPlanning(in, calendar) : Prompt::eveningReview(in, calendar);
        };
        // Needed for the second pass: the input lives outside the loop and still holds the week
        // block set at the end of the morning pass.
        input.weekReviewBlock.clear();
        const QString unread = build(input);
        EXPECT_TRUE(unread.contains(Texts::weeklyReviewImportant() + "\n\n" + Prompt::w1Step("")
            + "\n\nSTEP W2 — Commitment Budget Trend: " + Texts::w2UnreadableWeek()));
        // The line break after the tag matters: it looks for a real block and would not trip over
        // a mention of the tag within a sentence.
        EXPECT_FALSE(unread.contains("<week_review>\n"));

        input.weekReviewBlock = "- Week 9 · Mar 2026";
        const QString read = build(input);
        // Steps W1 and W2 must agree on whether the numbers were read. Here W2 uses its text for a
        // readable week, and the next check makes sure the other version is gone.
        EXPECT_TRUE(read.contains(Texts::w1WithNumbers() + "\n\n<week_review>\n- Week 9 · Mar 2026\n</week_review>"
            + "\n\nSTEP W2 — Commitment Budget Trend: " + Texts::w2WeekRead()));
        EXPECT_FALSE(read.contains(Texts::w2UnreadableWeek()));
    }
}

TEST(PromptBuilder, WeeklyReviewVariants)
{
    // The week block is left empty, so both prompts contain the W2 text for an unreadable week.
    // The joins below build on that text.
    const Calendar calendar = berlin();
    Prompt::RitualInput input;
    input.includeWeeklyReview = true;
    input.currentTime = local(calendar, 2026, 3, 1, 8, 0);
    const QString morning = Prompt::morningPlanning(input, calendar);
    const QString evening = Prompt::eveningReview(input, calendar);

    EXPECT_TRUE(morning.contains("<weekly_review>\nToday is your weekly review day. Complete this review BEFORE "
                                 "starting the morning plan below.\n\nIMPORTANT: "));
    EXPECT_TRUE(evening.contains("<weekly_review>\nThis is the night before your weekly review day. After closing "
                                 "today, complete this weekly review.\n\nIMPORTANT: "));

    // Only the morning offers the cleanup; both then start W3 after one blank line.
    EXPECT_TRUE(morning.contains(Texts::w2UnreadableWeek() + Texts::cleanupOffer() + "\n\n" + Texts::w3Heading()
        + Texts::w3AlwaysRun() + " Surface tasks"));
    // Without the cleanup offer W3 follows W2 after exactly one blank line, so leaving the offer
    // out must not leave its line breaks behind.
    EXPECT_TRUE(evening.contains(Texts::w2UnreadableWeek() + "\n\n" + Texts::w3Heading() + Texts::w3AlwaysRun()
        + " Surface tasks"));
    // The morning spells out what letting go means, while the evening uses a short form. Matching
    // up to the closing bracket and the next sentence keeps the two from being swapped.
    EXPECT_TRUE(morning.contains("\"Let go\" (use cancel_task for Let go — releasing the commitment, NOT completing "
                                 "the task). For \"Hand off\""));
    EXPECT_TRUE(evening.contains("\"Let go\" (use cancel_task for Let go). For \"Hand off\""));

    // No tasks passed their day in this input, so W4 follows W3 directly. The two prompts end W3
    // with different sentences, but the gap is one blank line in both.
    EXPECT_TRUE(morning.contains("then point the user to it.\n\nSTEP W4 — Focus Goals: "));
    EXPECT_TRUE(evening.contains("(\"That's N fewer open loops.\").\n\nSTEP W4 — Focus Goals: "));
    EXPECT_TRUE(morning.contains(Texts::w4FocusGoals() + "\n\nSTEP W5 — Strategic Question: "));
    EXPECT_TRUE(
        morning.contains("(weekly always records the current day).\n\nNow let's plan today.\n</weekly_review>"));
    EXPECT_TRUE(
        evening.contains("(weekly always records the current day).\n\nYou're ready for next week.\n</weekly_review>"));
    EXPECT_TRUE(morning.contains("based on actual patterns from the context, not generic praise."));
    EXPECT_TRUE(evening.contains("based on actual patterns, not generic praise."));
}

TEST(PromptBuilder, PastItsDayStepSitsBetweenReleasesAndW4)
{
    // The step brings one line break of its own at each end, and the text around it supplies the
    // other two. With a step there is thus a blank line on both sides; with an empty one the two
    // outer breaks form the single blank line between W3 and W4. Adding or removing a break here
    // changes both cases.
    EXPECT_EQ(Prompt::pastItsDayStep(""), QString());
    EXPECT_EQ(Prompt::pastItsDayStep("4 open tasks passed their day."),
        "\n" + Texts::w3bPastItsDay() + "\n\n<past_its_day>\n4 open tasks passed their day.\n</past_its_day>\n");
    EXPECT_TRUE(Texts::w3bPastItsDay().contains("Go ▸ Past Its Day"));

    const Calendar calendar = berlin();
    Prompt::RitualInput input;
    input.includeWeeklyReview = true;
    input.pastItsDayBlock = "4 open tasks passed their day.";
    input.currentTime = local(calendar, 2026, 3, 1, 8, 0);
    // Checks the join before the step, where the evening's last sentence of W3 differs from the
    // morning's.
    EXPECT_TRUE(Prompt::eveningReview(input, calendar)
                    .contains("(\"That's N fewer open loops.\").\n\nSTEP W3b — Past its day: The <past_its_day> "
                              "block lists open tasks whose day passed without a plan."));
    EXPECT_TRUE(Prompt::morningPlanning(input, calendar)
                    .contains("point the user to it.\n\nSTEP W3b — Past its day: "));
    // Checks the join after the step: the closing tag, one blank line, then W4.
    EXPECT_TRUE(Prompt::morningPlanning(input, calendar)
                    .contains("\n<past_its_day>\n4 open tasks passed their day.\n</past_its_day>\n\nSTEP W4 — Focus "
                              "Goals: "));
}

TEST(PromptBuilder, StalledGoalsInTheMorningAlwaysAndInTheEveningOnlyInTheWeeklyReview)
{
    const Calendar calendar = berlin();
    Prompt::RitualInput input;
    input.stalledGoals = someStalls();
    input.currentTime = local(calendar, 2026, 3, 2, 8, 0);

    EXPECT_TRUE(
        Prompt::morningPlanning(input, calendar).contains(StalledGoals::promptBlock(input.stalledGoals, false)));
    // The goals are set in the input, but an evening without a weekly review must not mention
    // them.
    EXPECT_FALSE(Prompt::eveningReview(input, calendar).contains("<stalled_goals>"));

    // Switches the block to its weekly wording, chosen by the second argument of promptBlock. Its
    // place differs as well: after the brief in the morning, after the weekly review in the
    // evening.
    input.includeWeeklyReview = true;
    EXPECT_TRUE(Prompt::morningPlanning(input, calendar)
                    .contains("</brief>\n\n" + StalledGoals::promptBlock(input.stalledGoals, true) + "\n\n"));
    EXPECT_TRUE(Prompt::eveningReview(input, calendar)
                    .contains("</weekly_review>\n\n" + StalledGoals::promptBlock(input.stalledGoals, true) + "\n\n"));
}

TEST(PromptBuilder, WrapUpQuestionOnlyWhenAsked)
{
    const Calendar calendar = berlin();
    Prompt::RitualInput input;
    input.currentTime = local(calendar, 2026, 3, 2, 8, 0);

    const QString without = Prompt::morningPlanning(input, calendar);
    EXPECT_FALSE(without.contains("STEP 9b"));
    // Without the question, step 10 follows the sentence before it after a single line break, so
    // the optional step leaves no gap.
    EXPECT_TRUE(without.contains("IF-THEN plans triple completion rates.\nSTEP 10 — Mark Done: "));

    input.askWrapUpTime = true;
    const QString with = Prompt::morningPlanning(input, calendar);
    // The question goes between the same two sentences as above, again with single line breaks.
    // The numbering 9b lets step 10 keep its number whether or not it is asked.
    EXPECT_TRUE(with.contains(
        "IF-THEN plans triple completion rates.\nSTEP 9b — Wrap-up Time (first time only): Ask \"When do you usually "
        "wind down for the day? I'll time the wrap-up reminder then.\" When they give a time, call "
        "set_wrap_up_time(hour) with the 24-hour value (12-23). If they decline or aren't sure, move on without "
        "pushing — this question is never asked again either way.\nSTEP 10 — Mark Done: "));
    // The evening review never asks it.
    EXPECT_FALSE(Prompt::eveningReview(input, calendar).contains("STEP 9b"));
}

TEST(PromptBuilder, ClockNamesTheLocalDaysInTheUsersLocale)
{
    // Monday 08:00 in Auckland is still Sunday in UTC.
    const Calendar nz = auckland();
    // The moment is passed as 19:00 UTC on Sunday 1 March, yet the block must name Monday the 2nd.
    // On a Monday, "Next Monday" is a week later, the 9th, not the day itself.
    EXPECT_EQ(Prompt::clockBlock(local(nz, 2026, 3, 2, 8, 0).toUTC(), nz),
        "<clock>\n"
        "Current date: Monday, 2026-03-02\n"
        "ISO date: 2026-03-02\n"
        "Tomorrow: 2026-03-03\n"
        "Next Monday: 2026-03-09\n"
        "Use these dates for schedule_task and due dates. \"Tomorrow\" = 2026-03-03. \"Next week\" = 2026-03-09.\n"
        "</clock>");

    const Calendar de = berlin();
    // On a Sunday, tomorrow and next Monday are the same date. Monday at 00:00 already counts as
    // Monday. Around the clock changes, adding 24 hours would go wrong: from 28 March 23:30 it
    // lands on the 30th at 00:30 and skips Sunday, and from 25 October 00:30 it lands at 23:30 on
    // the same day. On 28 March 02:30, one day later is a local time that doesn't exist.
    const struct {
        QDateTime now;
        const char* name;
        const char* tomorrow;
        const char* nextMonday;
    } cases[] = {
        {local(de, 2026, 3, 1, 12, 0), "Sonntag, 2026-03-01", "2026-03-02", "2026-03-02"},
        {local(de, 2026, 3, 2, 0, 0), "Montag, 2026-03-02", "2026-03-03", "2026-03-09"},
        {local(de, 2026, 3, 7, 23, 59), "Samstag, 2026-03-07", "2026-03-08", "2026-03-09"},
        // Clocks go forward on Sunday 29 March: a day is 23 hours long there.
        {local(de, 2026, 3, 28, 23, 30), "Samstag, 2026-03-28", "2026-03-29", "2026-03-30"},
        {local(de, 2026, 3, 28, 2, 30), "Samstag, 2026-03-28", "2026-03-29", "2026-03-30"},
        // Clocks go back on Sunday 25 October: a day is 25 hours long there.
        {local(de, 2026, 10, 25, 0, 30), "Sonntag, 2026-10-25", "2026-10-26", "2026-10-26"},
        {local(de, 2026, 10, 24, 0, 30), "Samstag, 2026-10-24", "2026-10-25", "2026-10-26"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = Prompt::clockBlock(c.now, de).split('\n');
        // Two tags and five lines of text make seven; the fatal check guards the indexes that
        // follow.
        ASSERT_EQ(lines.size(), 7);
        EXPECT_EQ(lines[1], QString("Current date: ") + c.name);
        EXPECT_EQ(lines[3], QString("Tomorrow: ") + c.tomorrow);
        EXPECT_EQ(lines[4], QString("Next Monday: ") + c.nextMonday);
    }
}

TEST(PromptBuilder, HandOffFollowsUpSevenCalendarDaysLater)
{
    const Calendar de = berlin();
    // Across the spring change, seven days are 167 hours.
    const QString text = Prompt::w3HandOff(local(de, 2026, 3, 25, 23, 30), de);
    EXPECT_EQ(text,
        "For \"Hand off\": if the user hasn't already said who takes the task over, ask \"Who's taking this over?\" "
        "as one short question. Then call set_waiting_on with that task_id, person_name and follow_up_on "
        "\"2026-04-01\" (7 days from today). Never rename the task and never schedule it: the marker does both jobs, "
        "and the task comes back by itself on the follow-up day. If the user changes their mind, clear_waiting_on "
        "takes it back.");
}

TEST(PromptBuilder, SkillsBlock)
{
    // No skills give an empty text, without the heading or the instructions for a tool that would
    // have nothing to load.
    EXPECT_EQ(Prompt::skillsDescriptionBlock({}), QString());

    // The three skills differ in the fourth field: a text, an empty text, and none. The last two
    // must look alike, with no "Use at:" part. The period after the description belongs to that
    // part, so it is absent as well.
    SkillLoader::DiscoveredSkill inbox{"user:inbox", "inbox-zero", "Empty the Inbox", QString("morning"), "", ""};
    SkillLoader::DiscoveredSkill emptyWhen{"user:trip", "trip", "Plan a trip", QString(""), "", ""};
    SkillLoader::DiscoveredSkill noWhen{"user:read", "reading", "Pick a book", std::nullopt, "", ""};
    EXPECT_EQ(Prompt::skillsDescriptionBlock({inbox, emptyWhen, noWhen}),
        "\n## Available Skills\n"
        "You can invoke these skills when they match the user's request.\n"
        "Call the invoke_skill tool with the skill name to load its full instructions.\n"
        "\n"
        "- inbox-zero: Empty the Inbox. Use at: morning\n"
        "- trip: Plan a trip\n"
        "- reading: Pick a book");
}

TEST(PromptBuilder, UserTurnTimestampIsEnglishWhateverTheLocale)
{
    // The default locale is shared by the whole process. The destructor puts the old one back on
    // any way out of the test, so later tests don't run under French or German.
    struct DefaultLocale {
        QLocale saved;
        ~DefaultLocale() { QLocale::setDefault(saved); }
    } restore{QLocale()};

    // Monday 2 March 2026, 14:05 in Berlin is 13:05 UTC.
    const QDateTime moment = QDateTime(QDate(2026, 3, 2), QTime(13, 5), QTimeZone::utc());
    for (const QLocale& locale :
        {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France)}) {
        // With a German or French default, a formatter that used it would write "Montag" or
        // "lundi". The text goes to the model and is expected in English regardless.
        QLocale::setDefault(locale);
        EXPECT_EQ(Prompt::userTurnTimestamp(moment, QTimeZone("Europe/Berlin")), "[Sent Monday 14:05]");
    }
    // Auckland is 13 hours ahead of UTC at this date, so 13:05 becomes 02:05 on the next day and
    // the weekday has to change with it.
    EXPECT_EQ(Prompt::userTurnTimestamp(moment, QTimeZone("Pacific/Auckland")), "[Sent Tuesday 02:05]");
}

TEST(PromptBuilder, IdentityNamesNoPlatform)
{
    const QString& identity = Prompt::coreIdentity();
    EXPECT_TRUE(identity.startsWith("<identity>\nYou are Pemmo, the daily planning assistant in Wendril, a desktop "));
    EXPECT_TRUE(identity.endsWith("\n</identity>"));
    EXPECT_FALSE(identity.contains("macOS", Qt::CaseInsensitive));
    // Case-sensitive and with a space after it, so that a word such as "Machine" doesn't match.
    EXPECT_FALSE(identity.contains("Mac "));
    EXPECT_TRUE(identity.contains(" · "));
    // Compares addresses, not text: each call must return the same object, which is what makes it
    // fine to keep the reference taken above.
    EXPECT_EQ(&identity, &Prompt::coreIdentity()) << "built once";
}

TEST(PromptBuilder, KindFollowsSessionTypeAndTheRitualRunningInIt)
{
    // Returns an optional, since that is what kind takes; most rows need a running ritual and the
    // others pass nullopt.
    auto ritual = [](const QString& sessionId, AISessionType type) {
        ActiveRitual active;
        active.sessionId = sessionId;
        active.type = type;
        return std::optional<ActiveRitual>(active);
    };
    using Prompt::Kind;
    // The ritual only matters in a session of type "ritual", and only if its session id is the one
    // asked about, here "S1". An evening review in "S2" is ignored and the thread falls back to
    // morning planning, while a task session stays one even with a ritual under its own id. A type
    // that is not known gives the fallback prompt instead of an error.
    const struct {
        const char* name;
        QString type;
        std::optional<ActiveRitual> active;
        Kind expected;
    } cases[] = {
        {"planning thread, no ritual", "ritual", std::nullopt, Kind::MorningPlanning},
        {"morning planning running", "ritual", ritual("S1", AISessionType::MorningPlanning), Kind::MorningPlanning},
        {"evening review running", "ritual", ritual("S1", AISessionType::EveningReview), Kind::EveningReview},
        {"evening review of another session", "ritual", ritual("S2", AISessionType::EveningReview),
            Kind::MorningPlanning},
        {"onboarding running", "ritual", ritual("S1", AISessionType::Onboarding), Kind::Fallback},
        {"task", "task", ritual("S1", AISessionType::EveningReview), Kind::TaskSession},
        {"conversation", "conversation", std::nullopt, Kind::Conversation},
        {"older weekly kind", "weekly", std::nullopt, Kind::Fallback},
        {"empty type", "", std::nullopt, Kind::Fallback},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Prompt::kind(c.type, "S1", c.active), c.expected) << c.name;
}
