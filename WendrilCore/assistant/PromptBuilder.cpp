/*
 * Assembles the prompt text for each kind of chat from the fixed wording in PromptTexts and the
 * data the caller passes in. kind() maps a session to one of the builders; the builder fills a
 * Blocks list in reading order, starting with the identity and the clock, and joins it. Order
 * matters, because some texts point at others with words such as "above" and "below". Helpers
 * return an empty string for a block that should vanish, and addUnlessEmpty() then drops it. Dates
 * and hours come from the given moment and Calendar, not from the system clock.
 */
#include "assistant/PromptBuilder.h"

#include "assistant/PromptTexts.h"
#include "models/AISession.h"

#include <QLocale>
#include <QStringList>

namespace wendril::PemmoPromptBuilder {

namespace Texts = PemmoPromptTexts;

namespace {

// Shared by the clock and the hand-off date, so the model sees one date form, the same one the
// tool descriptions ask for.
const QString dayFormat = QStringLiteral("yyyy-MM-dd");

// The text goes in as it stands, without escaping, with each tag on a line of its own.
QString wrapped(const QString& tag, const QString& text)
{
    return QLatin1Char('<') + tag + QStringLiteral(">\n") + text + QStringLiteral("\n</") + tag + QLatin1Char('>');
}

// The block list of a prompt. Optional blocks are left out entirely when their
// input is empty, so no empty tags and no doubled blank lines appear.
class Blocks {
public:
    // Takes even an empty block, which would leave two separators in a row; use it only for blocks
    // that have content. Returning the object lets calls be chained, also on a temporary.
    Blocks& add(const QString& block)
    {
        blocks_ << block;
        return *this;
    }
    Blocks& addUnlessEmpty(const QString& block)
    {
        if (!block.isEmpty())
            blocks_ << block;
        return *this;
    }
    // Whitespace-only input counts as content: only a zero-length text drops the block.
    Blocks& addWrappedUnlessEmpty(const QString& tag, const QString& text)
    {
        // The test must look at the raw text: after wrapping, the tags alone would make the block
        // non-empty and it would never be dropped.
        if (!text.isEmpty())
            blocks_ << wrapped(tag, text);
        return *this;
    }
    // Separators stand only between blocks, so three blocks get two blank lines and the prompt has
    // none at either end.
    QString joined() const { return blocks_.join(QStringLiteral("\n\n")); }

private:
    QStringList blocks_;
};

QString historyBlock(const QString& compactedSummaries)
{
    // Checked before the heading is added; otherwise a heading with nothing under it would reach
    // the prompt.
    if (compactedSummaries.isEmpty())
        return {};
    return wrapped(QStringLiteral("history"), Texts::historyHeading() + QLatin1Char('\n') + compactedSummaries);
}

QString todaySummaryBlock(const QString& todaySummary)
{
    if (todaySummary.isEmpty())
        return {};
    return wrapped(
        QStringLiteral("today_summary"), Texts::todaySummaryPreamble() + QStringLiteral("\n\n") + todaySummary);
}

// The later limit is tested first, since hour 15 would also pass the test for 11. Hours 11 to 13
// count as late morning; before 11 the result is empty and the block is dropped.
QString morningTimeContext(int hour)
{
    if (hour >= 14)
        return Texts::afternoon();
    if (hour >= 11)
        return Texts::lateMorning();
    return {};
}

// Hours 0 to 4 belong to the evening that has just passed, 22 and 23 are late, and 5 to 21 need no
// remark.
QString eveningTimeContext(int hour)
{
    if (hour <= 4)
        return Texts::pastMidnight();
    if (hour >= 22)
        return Texts::lateEvening();
    return {};
}

// The opening and the optional step each end with their own line break, so STEP 10 starts on a new
// line with or without the step.
QString morningMethodology(bool askWrapUpTime)
{
    return Texts::morningMethodologyOpening() + (askWrapUpTime ? Texts::wrapUpTimeStep() : QString())
        + Texts::morningMethodologyClosing();
}

// The opening text carries the start tag and the last literal here closes it. An empty
// weekReviewBlock selects the wording without numbers in both W1 and W2, so the two steps cannot
// disagree.
QString weeklyReviewBlock(bool morning, const RitualInput& input, const Calendar& calendar)
{
    // The pieces bring their own spaces and line breaks. releases() ends with one break and W4
    // gets another before it, which makes a blank line; pastItsDayStep() starts and ends with a
    // break, so that spacing also holds when it is present.
    return Texts::weeklyReviewOpening(morning) + Texts::weeklyReviewImportant()
        + QStringLiteral("\n\n") + w1Step(input.weekReviewBlock)
        + QStringLiteral("\n\n") + Texts::w2Heading()
        + (input.weekReviewBlock.isEmpty() ? Texts::w2UnreadableWeek() : Texts::w2WeekRead())
        + (morning ? Texts::cleanupOffer() : QString()) + QStringLiteral("\n\n") + Texts::w3Heading()
        + Texts::w3AlwaysRun()
        + Texts::staleTaskQuestion(morning)
        + w3HandOff(input.currentTime, calendar)
        + Texts::releases(morning)
        + pastItsDayStep(input.pastItsDayBlock)
        + QLatin1Char('\n') + Texts::w4FocusGoals()
        + QStringLiteral("\n\n") + Texts::w5ToW7(morning) + QStringLiteral("\n</weekly_review>");
}

// The same wall-clock time some days away; the moment itself when the day
// cannot be reached, so the prompt still gets a date.
QDateTime daysAway(const QDateTime& moment, int days, const Calendar& calendar)
{
    return calendar.addingDays(moment, days).value_or(moment);
}

}  // namespace

// An unknown session type gets the fallback prompt, while a ritual session always gets a ritual
// prompt except during onboarding.
Kind kind(const QString& sessionType, const QString& sessionId, const std::optional<ActiveRitual>& activeRitual)
{
    if (sessionType == AISession::SessionType::ritual) {
        // The check for a value comes first because the comparison dereferences it. A ritual
        // running in another session counts as none here.
        if (!activeRitual || activeRitual->sessionId != sessionId)
            return Kind::MorningPlanning;  // no ritual runs in this thread
        switch (activeRitual->type) {
        case AISessionType::EveningReview:
            return Kind::EveningReview;
        case AISessionType::Onboarding:
            return Kind::Fallback;
        case AISessionType::MorningPlanning:
            return Kind::MorningPlanning;
        }
        // Reached only by a value outside the enumerators above. With no default case, a compiler
        // can warn when a new enumerator is not handled.
        return Kind::MorningPlanning;
    }
    if (sessionType == AISession::SessionType::task)
        return Kind::TaskSession;
    if (sessionType == AISession::SessionType::conversation)
        return Kind::Conversation;
    return Kind::Fallback;
}

QString morningPlanning(const RitualInput& input, const Calendar& calendar)
{
    Blocks blocks;
    blocks.add(coreIdentity())
        .add(clockBlock(input.currentTime, calendar))
        .add(Texts::morningSession())
        .addUnlessEmpty(morningTimeContext(calendar.hour(input.currentTime)));
    // Placed before the methodology because its opening tells the model to finish the review
    // before the morning plan "below".
    if (input.includeWeeklyReview)
        blocks.add(weeklyReviewBlock(true, input, calendar));
    // The context block is added even when its text is empty, since the methodology and the tool
    // rules refer to it by name.
    blocks.add(morningMethodology(input.askWrapUpTime))
        .add(Texts::fastPath())
        .add(Texts::brief())
        .addUnlessEmpty(StalledGoals::promptBlock(input.stalledGoals, input.includeWeeklyReview))
        .addUnlessEmpty(historyBlock(input.compactedSummaries))
        .add(wrapped(QStringLiteral("context"), input.planningContext))
        .addWrappedUnlessEmpty(QStringLiteral("custom_instructions"), input.customInstructions)
        .addWrappedUnlessEmpty(QStringLiteral("active_ritual"), input.ritualTrigger)
        .add(Texts::toolUsage())
        .add(Texts::tools());
    return blocks.joined();
}

// Here the weekly review follows the methodology, the reverse of the morning order, because its
// text has the user close today first.
QString eveningReview(const RitualInput& input, const Calendar& calendar)
{
    Blocks blocks;
    blocks.add(coreIdentity())
        .add(clockBlock(input.currentTime, calendar))
        .add(Texts::eveningSession())
        .addUnlessEmpty(eveningTimeContext(calendar.hour(input.currentTime)))
        .add(Texts::eveningMethodology())
        .addUnlessEmpty(todaySummaryBlock(input.todaySummary));
    // Stalled goals are asked about in the evening only inside the weekly
    // review; otherwise the next morning asks.
    if (input.includeWeeklyReview) {
        blocks.add(weeklyReviewBlock(false, input, calendar))
            .addUnlessEmpty(StalledGoals::promptBlock(input.stalledGoals, true));
    }
    blocks.addUnlessEmpty(historyBlock(input.compactedSummaries))
        .add(wrapped(QStringLiteral("context"), input.planningContext))
        .addWrappedUnlessEmpty(QStringLiteral("custom_instructions"), input.customInstructions)
        .addWrappedUnlessEmpty(QStringLiteral("active_ritual"), input.ritualTrigger)
        .add(Texts::toolUsage())
        .add(Texts::tools());
    return blocks.joined();
}

// The task block must come before taskTools(), which speaks of the Task ID in the block "above".
QString taskSession(
    const QString& taskContext, const QString& customInstructions, const QDateTime& now, const Calendar& calendar)
{
    return Blocks()
        .add(coreIdentity())
        .add(clockBlock(now, calendar))
        .add(Texts::taskSession())
        .add(wrapped(QStringLiteral("task"), taskContext))
        .add(Texts::taskTools())
        .addWrappedUnlessEmpty(QStringLiteral("custom_instructions"), customInstructions)
        .add(Texts::tools())
        .joined();
}

// Leaves out toolUsage(), so the ritual prompts' ban on list-style calls does not apply in a free
// chat.
QString conversation(
    const QString& planningContext, const QString& customInstructions, const QDateTime& now, const Calendar& calendar)
{
    return Blocks()
        .add(coreIdentity())
        .add(clockBlock(now, calendar))
        .add(Texts::conversationSession())
        .add(wrapped(QStringLiteral("context"), planningContext))
        .addWrappedUnlessEmpty(QStringLiteral("custom_instructions"), customInstructions)
        .add(Texts::tools())
        .joined();
}

// With no custom instructions, only the identity and the clock remain; no tools are described.
QString fallback(const QString& customInstructions, const QDateTime& now, const Calendar& calendar)
{
    return Blocks()
        .add(coreIdentity())
        .add(clockBlock(now, calendar))
        .addWrappedUnlessEmpty(QStringLiteral("custom_instructions"), customInstructions)
        .joined();
}

QString skillsDescriptionBlock(const std::vector<SkillLoader::DiscoveredSkill>& skills)
{
    if (skills.empty())
        return {};
    // The leading line break sets the heading off from the prompt this is appended to, and the
    // empty last entry puts a blank line before the list.
    QStringList lines{QStringLiteral("\n## Available Skills"),
        QStringLiteral("You can invoke these skills when they match the user's request."),
        QStringLiteral("Call the invoke_skill tool with the skill name to load its full instructions."), QString()};
    for (const SkillLoader::DiscoveredSkill& skill : skills) {
        QString line = QStringLiteral("- ") + skill.name + QStringLiteral(": ") + skill.description;
        // Both an absent and an empty hint are skipped, so no line ends in a bare "Use at:".
        if (skill.when && !skill.when->isEmpty())
            line += QStringLiteral(". Use at: ") + *skill.when;
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString userTurnTimestamp(const QDateTime& moment, const QTimeZone& timeZone)
{
    // The model reads these markers, so they stay English and 24-hour
    // whatever the user's own locale.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The weekday is taken after the zone change: Sunday 23:30 UTC in a zone two hours ahead gives
    // "[Sent Monday 01:30]".
    return QStringLiteral("[Sent ") + english.toString(moment.toTimeZone(timeZone), QStringLiteral("dddd HH:mm"))
        + QLatin1Char(']');
}

QString clockBlock(const QDateTime& now, const Calendar& calendar)
{
    const QString todayName = calendar.format(now, QStringLiteral("dddd, ") + dayFormat);
    const QString today = calendar.format(now, dayFormat);
    const QString tomorrow = calendar.format(daysAway(now, 1, calendar), dayFormat);
    // Weekdays counted Sunday 1 to Saturday 7: Monday is 2, so 9 - w reaches
    // the next Monday; on a Monday itself that is a week later.
    const int weekday = calendar.day(now).dayOfWeek() % 7 + 1;
    // Wednesday is 4, giving 5 days; Sunday is 1, giving 8 % 7 = 1; Monday is 2, giving 0, which
    // the next test turns into 7.
    int toMonday = (9 - weekday) % 7;
    if (toMonday == 0)
        toMonday = 7;
    const QString nextMonday = calendar.format(daysAway(now, toMonday, calendar), dayFormat);

    return QStringList{QStringLiteral("<clock>"), QStringLiteral("Current date: ") + todayName,
        QStringLiteral("ISO date: ") + today, QStringLiteral("Tomorrow: ") + tomorrow,
        QStringLiteral("Next Monday: ") + nextMonday,
        QStringLiteral("Use these dates for schedule_task and due dates. \"Tomorrow\" = ") + tomorrow
            + QStringLiteral(". \"Next week\" = ") + nextMonday + QLatin1Char('.'),
        QStringLiteral("</clock>")}
        .join(QLatin1Char('\n'));
}

// Names the week_review block in the prompt only when it exists.
QString w1Step(const QString& block)
{
    if (block.isEmpty())
        return Texts::w1WithoutNumbers();
    return Texts::w1WithNumbers() + QStringLiteral("\n\n") + wrapped(QStringLiteral("week_review"), block);
}

// The 7 here must agree with the "7 days from today" spelled out in handOffCallSuffix().
QString w3HandOff(const QDateTime& currentTime, const Calendar& calendar)
{
    const QString followUpDay = calendar.format(daysAway(currentTime, 7, calendar), dayFormat);
    return Texts::handOffQuestion() + QLatin1Char(' ') + Texts::handOffCallPrefix() + QLatin1Char('"') + followUpDay
        + QLatin1Char('"') + Texts::handOffCallSuffix() + QLatin1Char(' ') + Texts::handOffNeverRename();
}

QString pastItsDayStep(const QString& block)
{
    if (block.isEmpty())
        return {};
    return QLatin1Char('\n') + Texts::w3bPastItsDay() + QStringLiteral("\n\n")
        + wrapped(QStringLiteral("past_its_day"), block) + QLatin1Char('\n');
}

// Refers to a function-local static, so the reference stays valid for later calls.
const QString& coreIdentity()
{
    return Texts::identity();
}

}  // namespace wendril::PemmoPromptBuilder
