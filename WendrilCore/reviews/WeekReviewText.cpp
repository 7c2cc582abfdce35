// The counts, states and texts of the weekly review, all derived from the
// loaded value. The assistant is told to read these sentences out as they
// are and never to compute a number itself, so they are the only wording of
// the week's numbers the user hears.

#include "reviews/WeekReview.h"

#include "days/DayNavigation.h"

#include <algorithm>
#include <cmath>

namespace wendril {

namespace {

// A range dash joins the two ends of a date range in title(), while the dot separates fields
// within one tooltip line.
const QString rangeDash = QStringLiteral(" – ");
const QString dot = QStringLiteral(" · ");

// Date formats, in Qt's notation.
const QString dayMonthFormat = QStringLiteral("d MMMM");
const QString dayMonthYearFormat = QStringLiteral("d MMMM yyyy");
const QString dayOnlyFormat = QStringLiteral("d");
const QString weekdayDateFormat = QStringLiteral("ddd d MMM");
const QString weekdayFormat = QStringLiteral("ddd");
const QString shortDateFormat = QStringLiteral("d MMM");

const QString receiptJoin = QStringLiteral(" of ");
const QString receiptEnd = QStringLiteral(" done");
const QString rowsOnDayPages = QStringLiteral(" on this week’s day pages, ");
// The line for one row carries its own newline and number. The text for several has neither,
// because receiptTooltip() puts the newline and the count in front of it.
const QString oneLetGoLine = QStringLiteral("\n1 more was let go and is not counted.");
const QString manyLetGoEnd = QStringLiteral(" more were let go and are not counted.");

const QString beforeWendril = QStringLiteral("\nBefore Wendril");
const QString noBig3 = QStringLiteral("\nNo Big 3");
const QString doneText = QStringLiteral("Done");
const QString doneLaterText = QStringLiteral("Done later");
const QString letGoText = QStringLiteral("Let go, not counted");
const QString notDoneText = QStringLiteral("Not done");
const QString unscheduledText = QStringLiteral("Unscheduled");
const QString carriedToPrefix = QStringLiteral("Carried to ");
const QString movedToPrefix = QStringLiteral("Moved to ");

const QString finishedInPillarsText = QStringLiteral(" finished in pillars (");
const QString targetInTooltip = QStringLiteral(" · target ");
const QString noPillarTooltipEnd = QStringLiteral(" finished in no pillar: Inbox, or a project with no pillar");
const QString passedWithoutPlan = QStringLiteral(" passed without a plan");
const QString nothingFinished = QStringLiteral("Nothing finished this week");

const QString big3Lead = QStringLiteral("Big 3: ");
const QString servedAGoal = QStringLiteral(" served a goal");
const QString noOtherTasks = QStringLiteral("You finished no other tasks.");
const QString alsoFinished = QStringLiteral("You also finished ");
const QString allLetGoLead = QStringLiteral("Every Big 3 this week was let go. ");
const QString noBig3Lead = QStringLiteral("No Big 3 this week. ");
const QString finishedNoTasks = QStringLiteral("You finished no tasks.");
const QString youFinished = QStringLiteral("You finished ");
const QString finishedThisWeek = QStringLiteral("Finished this week: ");
const QString oneTask = QStringLiteral("1 task");

const QString pillarsLead = QStringLiteral("Pillars: ");
const QString nothingInAPillar = QStringLiteral("Pillars: nothing finished in a pillar. ");
const QString noPillarLead = QStringLiteral("No pillar: ");
const QString targetInSentence = QStringLiteral(", target ");

const QString firstWeekLead = QStringLiteral("Your first week in Wendril: ");
const QString weekLead = QStringLiteral("Week: ");
const QString nothingThisWeek = QStringLiteral("Nothing was planned or finished this week.");
const QString bullet = QStringLiteral("- ");

// QString::number ignores the locale, so counts have plain digits and no group separators in both
// the tooltips and the assistant's sentences.
QString number(qint64 value)
{
    return QString::number(value);
}

// A percentage as a whole number, halves away from zero.
QString wholePercent(double percent)
{
    return number(std::llround(percent));
}

QString tasksWord(int count)
{
    return count == 1 ? QStringLiteral("task") : QStringLiteral("tasks");
}

}  // namespace

// Flattens the days' rows in day order, let-go rows included. The result is a fresh copy on each
// call, so callers keep it in a local before taking begin() and end(), which must come from the
// same vector.
std::vector<WeekReview::Big3Row> WeekReview::rows() const
{
    std::vector<Big3Row> all;
    for (const Day& day : days)
        all.insert(all.end(), day.big3.begin(), day.big3.end());
    return all;
}

int WeekReview::big3Done() const
{
    const std::vector<Big3Row> all = rows();
    return int(std::count_if(all.begin(), all.end(), [](const Big3Row& row) { return row.mark == Mark::Done; }));
}

// Done and missed rows together; a let-go row drops out of the total instead of counting against
// the user. With 3 done, 1 missed and 1 let go this gives 4, and receipt() reads "3 of 4 done".
int WeekReview::big3Counted() const
{
    const std::vector<Big3Row> all = rows();
    return int(std::count_if(all.begin(), all.end(), [](const Big3Row& row) { return row.mark != Mark::LetGo; }));
}

int WeekReview::big3LetGo() const
{
    const std::vector<Big3Row> all = rows();
    return int(std::count_if(all.begin(), all.end(), [](const Big3Row& row) { return row.mark == Mark::LetGo; }));
}

// Counts within the done rows, so it cannot exceed big3Done(). A missed row that serves a goal
// adds nothing.
int WeekReview::servedGoal() const
{
    const std::vector<Big3Row> all = rows();
    return int(std::count_if(
        all.begin(), all.end(), [](const Big3Row& row) { return row.mark == Mark::Done && row.servesGoal; }));
}

int WeekReview::finishedInPillars() const
{
    int sum = 0;
    for (const Pillar& pillar : pillars)
        sum += pillar.count;
    return sum;
}

// The total of finished tasks, in a pillar or not. The pillar, focus and emptiness checks rest on
// it, as do the sentences.
int WeekReview::finished() const
{
    return finishedInPillars() + noPillarCount;
}

// The set holds day strings written in this value's calendar, so a lookup must build its key the
// same way.
QSet<QString> WeekReview::uncountedDays() const
{
    QSet<QString> uncounted;
    for (const Day& day : days) {
        if (!day.isCounted)
            uncounted.insert(DayNavigation::dayString(day.date, calendar));
    }
    return uncounted;
}

// Three slots at least, more when a single day holds more rows: days with 2, 5 and 0 rows give 5.
int WeekReview::big3Slots() const
{
    size_t most = 3;
    for (const Day& day : days)
        most = std::max(most, day.big3.size());
    return int(most);
}

// True when the week opens on an uncounted day but has a counted one somewhere. A week with no
// counted day is not a first week, nor is one whose only uncounted days come later. The empty
// check must stay first, as front() needs an element.
bool WeekReview::isFirstWeek() const
{
    return !days.empty() && !days.front().isCounted
        && std::any_of(days.begin(), days.end(), [](const Day& day) { return day.isCounted; });
}

bool WeekReview::showsBig3() const
{
    return !rows().empty();
}

// Depends on finished tasks and not on the pillar list, so a week whose tasks all lack a pillar
// still shows this section.
bool WeekReview::showsPillars() const
{
    return finished() > 0;
}

bool WeekReview::showsFocus() const
{
    return !focus.empty() && finished() > 0;
}

bool WeekReview::showsPastItsDay() const
{
    return pastItsDayCount > 0;
}

// Let-go rows keep the week from being empty, since rows() includes them. Tasks past their day and
// focus goals play no part.
bool WeekReview::isEmpty() const
{
    return rows().empty() && finished() <= 0;
}

QString WeekReview::eyebrow() const
{
    return isFirstWeek() ? firstWeekEyebrow : reviewEyebrow;
}

// Names the range from the first counted day to the last day, repeating only what differs: "3 – 9
// March" within a month, "28 April – 4 May" across two. If no day is counted, it starts at the
// first day. Without days it is empty.
QString WeekReview::title() const
{
    if (days.empty())
        return {};
    const auto firstCounted = std::find_if(days.begin(), days.end(), [](const Day& day) { return day.isCounted; });
    const QDateTime start = firstCounted != days.end() ? firstCounted->date : days.front().date;
    const QDateTime end = days.back().date;
    const QDate startDay = calendar.day(start);
    const QDate endDay = calendar.day(end);
    // Happens when the last day is the only counted one, as when counting begins on the final day
    // of the week.
    if (startDay == endDay)
        return calendar.format(end, dayMonthFormat);
    // The year is compared before the month, so the month check below only ever sees two days of
    // the same year. A range across New Year shows the year at both ends.
    if (startDay.year() != endDay.year())
        return calendar.format(start, dayMonthYearFormat) + rangeDash + calendar.format(end, dayMonthYearFormat);
    if (startDay.month() == endDay.month())
        return calendar.format(start, dayOnlyFormat) + rangeDash + calendar.format(end, dayMonthFormat);
    return calendar.format(start, dayMonthFormat) + rangeDash + calendar.format(end, dayMonthFormat);
}

QString WeekReview::receipt() const
{
    return number(big3Done()) + receiptJoin + number(big3Counted()) + receiptEnd;
}

QString WeekReview::receiptTooltip() const
{
    const int counted = big3Counted();
    QString text = number(counted) + QStringLiteral(" Big 3 ") + (counted == 1 ? QStringLiteral("row") : QStringLiteral("rows"))
        + rowsOnDayPages + number(big3Done()) + QStringLiteral(" done.");
    // Let-go rows were left out of the total above, so they are mentioned on a line of their own.
    // With none, the tooltip stays at one line.
    const int letGo = big3LetGo();
    if (letGo == 1)
        text += oneLetGoLine;
    else if (letGo > 1)
        text += QStringLiteral("\n") + number(letGo) + manyLetGoEnd;
    return text;
}

QString WeekReview::dayLetter(const Day& day) const
{
    // QDate counts 1 Monday to 7 Sunday, as standaloneDayName expects, so no conversion is needed.
    // An invalid date has no weekday and gives an empty letter.
    const QDate date = calendar.day(day.date);
    if (!date.isValid())
        return {};
    return calendar.locale().standaloneDayName(date.dayOfWeek(), QLocale::NarrowFormat);
}

QString WeekReview::dayTooltip(const Day& day) const
{
    QString text = calendar.format(day.date, weekdayDateFormat);
    // The uncounted check comes before the rows are looked at, so such a day reads "Before
    // Wendril" and never "No Big 3".
    if (!day.isCounted)
        return text + beforeWendril;
    if (day.big3.empty())
        return text + noBig3;
    for (const Big3Row& row : day.big3)
        text += QStringLiteral("\n") + row.title + dot + outcomeText(row, day.date, calendar);
    return text;
}

// The mark decides first: a done or let-go row returns at once, whatever move its outcome records,
// except that a late finish reads "Done later". Only a missed row goes on to say where the task
// went.
QString WeekReview::outcomeText(const Big3Row& row, const QDateTime& date, const Calendar& calendar)
{
    switch (row.mark) {
    case Mark::Done:
        return row.outcome.kind == DayOutcome::Kind::doneLate ? doneLaterText : doneText;
    case Mark::LetGo:
        return letGoText;
    case Mark::Missed:
        break;
    }
    if (row.outcome.kind != DayOutcome::Kind::moved)
        return notDoneText;
    // A move without a target day means the task was taken off its day and given no other.
    if (!row.outcome.movedTo)
        return unscheduledText;
    const QDateTime target = *row.outcome.movedTo;
    // Both moments are cut to the start of their day, so the time of day cannot change the count.
    const std::optional<int> days = calendar.daysBetween(calendar.startOfDay(date), calendar.startOfDay(target));
    // From 1 to 6 days ahead, a weekday name points to one day only. At 7 it would repeat the
    // row's own weekday, so the day and month are used, as they are for the same day, an earlier
    // day or an unknown distance.
    const bool withinWeek = days && *days >= 1 && *days <= 6;
    const QString when = calendar.format(target, withinWeek ? weekdayFormat : shortDateFormat);
    // Exactly one day ahead is "Carried to", anything else "Moved to". An empty distance does not
    // equal 1, so it also reads "Moved to".
    return (days == 1 ? carriedToPrefix : movedToPrefix) + when;
}

QString WeekReview::pillarTooltip(const Pillar& pillar) const
{
    // The "of" total covers pillar tasks only. With 4 here, 6 in another pillar and 2 in none, it
    // reads "4 of 10".
    QString text = pillar.name + dot + number(pillar.count) + receiptJoin + number(finishedInPillars())
        + finishedInPillarsText + number(pillar.sharePercent()) + QStringLiteral("%)");
    if (pillar.targetPercent)
        text += targetInTooltip + wholePercent(*pillar.targetPercent) + QStringLiteral("%");
    return text;
}

QString WeekReview::noPillarTooltip() const
{
    return number(noPillarCount) + noPillarTooltipEnd;
}

std::optional<QString> WeekReview::pastItsDayLine() const
{
    // Returns no line at all for zero, so the caller never shows "0 passed without a plan".
    if (pastItsDayCount < 1)
        return std::nullopt;
    return number(pastItsDayCount) + passedWithoutPlan;
}

QString WeekReview::focusTooltip(const FocusGoal& goal) const
{
    QStringList lines;
    for (const GoalDot& goalDot : goal.dots) {
        if (goalDot.taskTitles.isEmpty())
            continue;
        // A day string that cannot be read as a date is shown as it stands, so its task titles are
        // not lost.
        const std::optional<QDateTime> day = DayNavigation::date(goalDot.day, calendar);
        const QString label = day ? calendar.format(*day, weekdayDateFormat) : goalDot.day;
        lines << label + QStringLiteral(": ") + goalDot.taskTitles.join(QStringLiteral(", "));
    }
    if (lines.isEmpty())
        return nothingFinished;
    return lines.join(QLatin1Char('\n'));
}

// Covers three kinds of week: rows that count, rows that were all let go, and no rows but some
// finished tasks. With none of these there is no sentence. A full one reads "Big 3: 3 of 4 done, 2
// served a goal. You also finished 5 other tasks."
std::optional<QString> WeekReview::big3Sentence() const
{
    const int counted = big3Counted();
    const int done = finished();
    if (counted > 0) {
        QString text = big3Lead + number(big3Done()) + receiptJoin + number(counted) + receiptEnd;
        if (hasGoals)
            text += QStringLiteral(", ") + number(servedGoal()) + servedAGoal;
        text += QStringLiteral(". ");
        if (otherDone < 1)
            text += noOtherTasks;
        else
            text += alsoFinished + number(otherDone) + QStringLiteral(" other ") + tasksWord(otherDone)
                + QStringLiteral(".");
        return text;
    }
    QString lead;
    // Let-go rows are tested before finished tasks, so "No Big 3 this week" is never said of a
    // week that had some.
    if (big3LetGo() > 0)
        lead = allLetGoLead;
    else if (done >= 1)
        lead = noBig3Lead;
    else
        return std::nullopt;
    // Reached only with the let-go lead, because the other lead already requires a finished task.
    if (done < 1)
        return lead + finishedNoTasks;
    if (done == 1)
        return lead + youFinished + oneTask + QStringLiteral(".");
    return lead + youFinished + number(done) + QStringLiteral(" tasks.");
}

std::optional<QString> WeekReview::finishedSentence() const
{
    const int done = finished();
    if (done < 1)
        return std::nullopt;
    return finishedThisWeek + (done == 1 ? oneTask : number(done) + QStringLiteral(" tasks")) + QStringLiteral(".");
}

std::optional<QString> WeekReview::pillarSentence() const
{
    if (finished() < 1)
        return std::nullopt;
    const QString noPillarPart
        = noPillarCount >= 1 ? noPillarLead + number(noPillarCount) + QStringLiteral(".") : QString();
    // With no pillars, finished() equals noPillarCount, which is therefore at least 1 here, so the
    // returned part has text.
    if (pillars.empty())
        return noPillarPart;
    if (finishedInPillars() < 1)
        return nothingInAPillar + noPillarPart;
    QStringList parts;
    for (const Pillar& pillar : pillars) {
        // A count of 4 with a share of 40 and a target of 30 reads "4 (40%, target 30%)" after the
        // name. The bracket is closed last because the target is optional.
        QString part = pillar.name + QStringLiteral(" ") + number(pillar.count) + QStringLiteral(" (")
            + number(pillar.sharePercent()) + QStringLiteral("%");
        if (pillar.targetPercent)
            part += targetInSentence + wholePercent(*pillar.targetPercent) + QStringLiteral("%");
        parts << part + QStringLiteral(")");
    }
    QString text = pillarsLead + parts.join(QStringLiteral(", ")) + QStringLiteral(".");
    if (!noPillarPart.isEmpty())
        text += QStringLiteral(" ") + noPillarPart;
    return text;
}

// The heading line is always present, and an empty week gets one fixed sentence after it.
// Otherwise the Big 3, finished and pillar sentences follow in that order, skipping those that
// have nothing to say.
QStringList WeekReview::pemmoLines() const
{
    QStringList lines{(isFirstWeek() ? firstWeekLead : weekLead) + title() + QStringLiteral(".")};
    if (rows().empty() && finished() < 1)
        return lines << nothingThisWeek;
    for (const std::optional<QString>& sentence : {big3Sentence(), finishedSentence(), pillarSentence()}) {
        if (sentence)
            lines << *sentence;
    }
    return lines;
}

QString WeekReview::pemmoBlock() const
{
    QStringList lines;
    for (const QString& line : pemmoLines())
        lines << bullet + line;
    // Joining puts newlines only between lines, so the block has no trailing one.
    return lines.join(QLatin1Char('\n'));
}

}  // namespace wendril
