/*
 * Pins the rules that build the Today header: which tasks and follow-ups are suggested and in what
 * order, how they are worded, and what the header shows of them. The first group of tests covers
 * the building blocks, with suggestions() turning leftovers, candidate tasks and follow-ups into
 * one ordered list. The TodayHeaderResolve tests then feed ready-made rows to resolve() and check
 * how the stage and the list state decide the visible rows, foot, prompt, status and settled line.
 * Days are judged by the Berlin calendar, and the fixtures below build fixed dates in 2026 so that
 * no result depends on the clock.
 */
#include "planning/TodayHeaderRows.h"
#include "support/WriteFixtures.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace wendril {
namespace {

using TodayHeader::Foot;
using TodayHeader::Leftover;
using TodayHeader::ListState;
using TodayHeader::Stage;
using TodayHeader::Suggestion;
using TodayHeader::Tag;

// Berlin is an hour ahead of UTC in March, so day bounds never fall on UTC
// midnights. The active day is Thursday 5 March 2026.
const Calendar berlin(QTimeZone("Europe/Berlin"), Qt::Monday, QLocale(QLocale::English, QLocale::UnitedKingdom));

// Takes Berlin wall-clock time. With no hour given it is midnight, which is the first moment of
// that day and therefore already outside the window of the day before.
QDateTime on(int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), berlin.timeZone());
}

const QDateTime activeDay = on(3, 5);

WendrilTask task(const QString& id, std::optional<QDateTime> plannedAt = std::nullopt,
    std::optional<QDateTime> dueAt = std::nullopt, std::optional<qint64> pinnedType = std::nullopt)
{
    WendrilTask t = test::task(id, QStringLiteral("Task ") + id, on(2, 1));
    t.plannedAt = plannedAt;
    t.dueAt = dueAt;
    t.pinnedType = pinnedType;
    return t;
}

// The suggestion points at its task through sourceRef and copies its title, so the two halves of a
// leftover agree. Without carriedDays the leftover has no carried count, and its wording has to
// come from the planned date.
Leftover leftover(const QString& suggestionId, const WendrilTask& carried, std::optional<int> carriedDays = {})
{
    TaskSuggestion suggestion;
    suggestion.id = suggestionId;
    suggestion.date = QStringLiteral("2026-03-05");
    suggestion.title = carried.title;
    suggestion.source = SuggestionSource::carryOver().rawValue();
    suggestion.sourceRef = carried.id;
    suggestion.createdAt = on(3, 5, 5);
    return {suggestion, carried, carriedDays};
}

// The task id is derived from the follow-up id, so entries with the same id are equal duplicates
// and entries with different ids never share a task.
WaitingEntry waiting(const QString& id, const QString& person, const QString& taskTitle)
{
    FollowUp followUp;
    followUp.id = id;
    followUp.personName = person;
    followUp.taskId = QStringLiteral("t-") + id;
    return {followUp, taskTitle, std::nullopt};
}

// A row as "id kind tag", to compare whole lists readably.
QString summary(const Suggestion& row)
{
    // Indexed by the position of the active alternative in kind, so the names must stay in the
    // order of the alternatives and a new alternative needs a name here.
    static const char* kinds[] = {"leftover", "followUp", "due", "dated"};
    QString tag = QStringLiteral("-");
    // A goal tag has no label, so its text is read directly. The other kinds are expected to have
    // one, and it is dereferenced without a check.
    if (row.tag)
        tag = row.tag->kind == Tag::Kind::Goal ? QStringLiteral("goal:") + row.tag->text : *row.tag->label();
    return QStringLiteral("%1 %2 %3").arg(row.id(), QString::fromLatin1(kinds[row.kind.index()]), tag);
}

QStringList summaries(const std::vector<Suggestion>& rows)
{
    QStringList lines;
    for (const Suggestion& row : rows)
        lines.append(summary(row));
    return lines;
}

TEST(TodayHeaderRows, SuggestionsFollowTheGroupOrderWithEachRowOnce)
{
    // One leftover from section 0, one that is also due on the active day, and one carried for
    // four days. They are passed below in a different order from the expected one, so the test
    // fails if the input order is simply kept.
    const WendrilTask big3 = task("big3", on(3, 4, 9), std::nullopt, 0);
    const WendrilTask dueLeftover = task("due-leftover", on(3, 3, 9), on(3, 5, 18), 1);
    const WendrilTask longCarried = task("long", on(3, 1, 9), std::nullopt, 1);
    const std::vector<Leftover> leftovers = {
        leftover("s-long", longCarried, 4),
        leftover("s-due", dueLeftover),
        leftover("s-big3", big3, 1),
        leftover("s-big3-again", big3),  // the same task again: the first leftover speaks for it
    };
    // The due leftover is also a candidate here and must not come back as a second row. The window
    // ends before 6 March 00:00, so the last two candidates sit exactly on the excluded edge, one
    // by its deadline and one by its planned date.
    const std::vector<WendrilTask> candidates = {
        dueLeftover,
        task("overdue", std::nullopt, on(3, 1, 12)),
        task("dated-and-due", on(3, 5, 8), on(3, 5, 23, 30)),  // serves a focus goal, but due first
        task("dated", on(3, 5, 9)),
        task("focus", on(3, 5, 23, 30)),  // late in Berlin, still the 5th
        task("due-at-end", std::nullopt, on(3, 6)),  // due at the next day's start: not yet due
        task("tomorrow", on(3, 6, 0, 0)),
    };
    // The repeated f1 must yield a single row, with the first occurrence deciding its place.
    const std::vector<WaitingEntry> followUps = {
        waiting("f1", "Ana", "Send the contract"),
        waiting("f2", "Ben", "Review the draft"),
        waiting("f1", "Ana", "Send the contract"),
    };
    // Answers for two tasks, but just "focus" ends up with a goal tag: "dated-and-due" is already
    // taken by the due group, whose tag is Due.
    const auto focusGoal = [](const WendrilTask& t) -> std::optional<QString> {
        if (t.id == "focus" || t.id == "dated-and-due")
            return QStringLiteral("Run a marathon");
        return std::nullopt;
    };

    const std::vector<Suggestion> rows
        = TodayHeader::suggestions(leftovers, candidates, followUps, focusGoal, activeDay, activeDay, berlin);
    // The order is the section 0 leftover, the due leftover, other due tasks, dated tasks serving
    // a focus goal, other dated tasks, the long-carried leftover, then follow-ups. Within the
    // input "dated" comes before "focus", so their swapped places show the goal taking precedence.
    // The Big 3 leftover was carried one day, which is too short for a day count, so it is worded
    // by its planned date as "yesterday".
    EXPECT_EQ(summaries(rows), (QStringList{
                                   "big3 leftover yesterday",
                                   "due-leftover leftover Due",
                                   "overdue due Due",
                                   "dated-and-due due Due",
                                   "focus dated goal:Run a marathon",
                                   "dated dated -",
                                   "long leftover 4 days",
                                   "followup:f1 followUp follow up",
                                   "followup:f2 followUp follow up",
                               }));
    // A due leftover keeps its carry-over suggestion and carried days.
    EXPECT_EQ(rows[1], (Suggestion{dueLeftover, Suggestion::LeftoverKind{leftovers[1].suggestion, std::nullopt},
                           Tag::due()}));
    // Both leftovers of this task would give the same row id, so the suggestion id is what shows
    // that the first one was kept.
    EXPECT_EQ(rows[0].carryRow()->id, "s-big3");
    // A follow-up has no task of its own in the row; its title is put together from the person and
    // the title of the task waited for.
    EXPECT_EQ(rows[7].title(), "Follow up with Ana: Send the contract");
    EXPECT_FALSE(rows[7].task.has_value());
}

TEST(TodayHeaderRows, SuggestionsOfAnotherDayUseThatDaysWindow)
{
    // Seen from 6 March, the task planned for the 5th falls out of the window, although the 5th is
    // the active day.
    const std::vector<WendrilTask> candidates = {
        task("today", on(3, 5, 9)),
        task("tomorrow", on(3, 6, 23, 59)),
        task("due-tomorrow", std::nullopt, on(3, 6, 20)),
    };
    // A null focusGoal is accepted and means that no row gets a goal tag. The day is passed as
    // noon, yet the window still covers the whole of 6 March, up to the task at 23:59.
    const std::vector<Suggestion> rows
        = TodayHeader::suggestions({}, candidates, {}, nullptr, on(3, 6, 12), activeDay, berlin);
    EXPECT_EQ(summaries(rows), (QStringList{"due-tomorrow due Due", "tomorrow dated -"}));
}

TEST(TodayHeaderRows, SuggestionMembers)
{
    // Three carried days is the lowest count that makes a row long carried; two is not enough, and
    // a row that isn't a leftover never qualifies. The task has no planned date because these
    // members don't need one.
    const Leftover carried = leftover("s1", task("t1"), 3);
    const Suggestion longRow{carried.task, Suggestion::LeftoverKind{carried.suggestion, 3}, std::nullopt};
    const Suggestion shortRow{carried.task, Suggestion::LeftoverKind{carried.suggestion, 2}, std::nullopt};
    const Suggestion datedRow{task("t2"), Suggestion::DatedKind{}, std::nullopt};
    // A row without a task that isn't a follow-up answers with empty strings for id and title, so
    // callers can ask without checking first.
    const Suggestion empty{std::nullopt, Suggestion::DueKind{}, std::nullopt};

    EXPECT_TRUE(longRow.isLongCarried());
    EXPECT_FALSE(shortRow.isLongCarried());
    EXPECT_FALSE(datedRow.isLongCarried());
    EXPECT_EQ(longRow.carryRow(), carried.suggestion);
    EXPECT_EQ(datedRow.carryRow(), std::nullopt);
    EXPECT_EQ(datedRow.id(), "t2");
    EXPECT_EQ(datedRow.title(), "Task t2");
    EXPECT_EQ(empty.id(), "");
    EXPECT_EQ(empty.title(), "");
    // The two rows differ just in the carried days, so equality has to look inside the kind.
    EXPECT_NE(longRow, shortRow);

    EXPECT_EQ(Tag::since("2 days").label(), QStringLiteral("2 days"));
    // Goal tags and the plannerOnly foot have no label; code that shows them must handle the
    // missing value.
    EXPECT_EQ(Tag::goal("Run").label(), std::nullopt);
    EXPECT_EQ(Tag::due().label(), QStringLiteral("Due"));
    EXPECT_EQ(Tag::followUp().label(), QStringLiteral("follow up"));
    EXPECT_EQ(Foot::more(3).label(), QStringLiteral("3 more"));
    EXPECT_EQ(Foot::pickFromPlanner().label(), QStringLiteral("Pick from the Planner"));
    EXPECT_EQ(Foot::plannerOnly().label(), std::nullopt);
    EXPECT_EQ(Foot::fewer().label(), QStringLiteral("Fewer"));
}

TEST(TodayHeaderRows, LeftoverPhrase)
{
    // From three carried days on, the count wins over the planned date: 5 days with a plan for
    // yesterday reads "5 days". Below that the date decides. One day back is "yesterday", two to
    // six days back is the weekday, and from seven days back it is the date. With no planned date,
    // or one on the active day itself, the phrase falls back to "yesterday".
    struct Case {
        std::optional<QDateTime> plannedAt;
        std::optional<int> carriedDays;
        const char* expected;
    };
    const Case cases[] = {
        {on(3, 4), 5, "5 days"},
        {std::nullopt, 3, "3 days"},
        {on(3, 2), 2, "Monday"},
        {std::nullopt, std::nullopt, "yesterday"},
        {on(3, 4, 12), std::nullopt, "yesterday"},
        {on(3, 5, 12), std::nullopt, "yesterday"},
        {on(2, 27), std::nullopt, "Friday"},       // six days back
        {on(2, 26), std::nullopt, "26 Feb"},       // seven days back
        {on(2, 23, 10), std::nullopt, "23 Feb"},
        {on(3, 3, 0, 30), std::nullopt, "Tuesday"},  // still the 2nd in UTC
    };
    for (const Case& c : cases)
        EXPECT_EQ(TodayHeader::leftoverPhrase(c.plannedAt, c.carriedDays, activeDay, berlin), c.expected);
}

TEST(TodayHeaderRows, OnlyAPlainLeftoverCanBeDismissed)
{
    // Three tasks planned for the day before, which differ by deadline: none, late on the active
    // day, and on the next day. The last one is not due yet, so it behaves like the plain one.
    const Leftover plain = leftover("s1", task("plain", on(3, 4)));
    const Leftover due = leftover("s2", task("due", on(3, 4), on(3, 5, 23)));
    const Leftover dueLater = leftover("s3", task("due-later", on(3, 4), on(3, 6, 9)));
    struct Case {
        const char* name;
        Suggestion row;
        bool expected;
    };
    // A row can be dismissed when it is a leftover, has a task, was carried for fewer than three
    // days and isn't due by the end of the day. The false cases break one of these conditions at a
    // time where they can, so a failing name points to the condition that changed. The kind
    // matters as well as the task: the plain task in a dated row can't be dismissed.
    const Case cases[] = {
        {"plain", {plain.task, Suggestion::LeftoverKind{plain.suggestion, std::nullopt}, std::nullopt}, true},
        {"carried 2 days", {plain.task, Suggestion::LeftoverKind{plain.suggestion, 2}, std::nullopt}, true},
        {"carried 3 days", {plain.task, Suggestion::LeftoverKind{plain.suggestion, 3}, std::nullopt}, false},
        {"due today", {due.task, Suggestion::LeftoverKind{due.suggestion, std::nullopt}, Tag::due()}, false},
        {"due tomorrow", {dueLater.task, Suggestion::LeftoverKind{dueLater.suggestion, std::nullopt}, std::nullopt},
            true},
        {"no task", {std::nullopt, Suggestion::LeftoverKind{plain.suggestion, std::nullopt}, std::nullopt}, false},
        {"due row", {due.task, Suggestion::DueKind{}, Tag::due()}, false},
        {"dated row", {plain.task, Suggestion::DatedKind{}, std::nullopt}, false},
        {"follow-up", {std::nullopt, Suggestion::FollowUpKind{waiting("f", "Ana", "x")}, Tag::followUp()}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TodayHeader::canDismiss(c.row, activeDay, berlin), c.expected) << c.name;
}

TEST(TodayHeaderRows, DueCountCountsDeadlinesBeforeTheDaysEnd)
{
    // A deadline counts when it lies before the start of the next day, however old it is, and a
    // task without one is skipped. On 5 March that gives the overdue task and the one at 23:59, so
    // 2. On 6 March the deadline at 00:00 joins them, so 3.
    const std::vector<WendrilTask> tasks = {
        task("none"),
        task("overdue", std::nullopt, on(2, 1)),
        task("late today", std::nullopt, on(3, 5, 23, 59)),
        task("at midnight", std::nullopt, on(3, 6)),
    };
    EXPECT_EQ(TodayHeader::dueCount(tasks, on(3, 5, 12), berlin), 2);
    EXPECT_EQ(TodayHeader::dueCount(tasks, on(3, 6), berlin), 3);
    EXPECT_EQ(TodayHeader::dueCount({}, activeDay, berlin), 0);
}

TEST(TodayHeaderRows, FocusGoalTitleTakesTheDisplayedGoalTheTaskServes)
{
    // The goals differ just in what decides the result: title, focus flag, status and, for one of
    // them, a deletion date set afterwards.
    const auto goal = [](const QString& id, const QString& title, bool isFocus,
                          GoalStatus status = GoalStatus::Open) {
        Goal g;
        g.id = id;
        g.description = title;
        g.isFocus = isFocus;
        g.status = status;
        g.createdAt = on(1, 1);
        return g;
    };
    // Still open and flagged as focus, so the deletion date is the sole reason for leaving it out.
    Goal deleted = goal("deleted", "Gone", true);
    deleted.deletedAt = on(2, 1);
    const std::vector<Goal> goals = {
        goal("marathon", "  Run a marathon \n", true),
        goal("plain", "Tidy the garage", false),
        goal("done", "Finished", true, GoalStatus::Done),
        goal("blank", " \n ", true),
        deleted,
        goal("book", "Write the book", true),
    };
    struct Case {
        const char* name;
        std::optional<QString> taskGoal;
        std::optional<QString> projectGoal;
        std::optional<QString> expected;
    };
    // The task's own goal is tried first. If it can be displayed, it settles the answer, even when
    // it isn't a focus goal and the answer is therefore no title. The project's goal is used when
    // the task has no goal, or has one that is done or blank. Surrounding white space is trimmed
    // from the title, so " \n " counts as blank. Empty and unknown ids find no goal and give no
    // title.
    const Case cases[] = {
        {"own focus goal, trimmed", "marathon", "book", QStringLiteral("Run a marathon")},
        {"own goal not a focus goal", "plain", "book", std::nullopt},
        {"own goal done", "done", "book", QStringLiteral("Write the book")},
        {"own goal blank", "blank", "book", QStringLiteral("Write the book")},
        {"own goal deleted", "deleted", std::nullopt, std::nullopt},
        {"only a project goal", std::nullopt, "marathon", QStringLiteral("Run a marathon")},
        {"empty ids", QString(), QString(), std::nullopt},
        {"unknown ids", "nope", "nope", std::nullopt},
    };
    for (const Case& c : cases) {
        WendrilTask t = task("t");
        t.goalId = c.taskGoal;
        EXPECT_EQ(TodayHeader::focusGoalTitle(t, c.projectGoal, goals), c.expected) << c.name;
    }

    // This overload looks up the project's goal by the task's parent id, where the calls above
    // pass the goal id directly.
    const QHash<QString, QString> projectGoals = {{"p1", "book"}};
    WendrilTask inProject = task("t");
    inProject.parentableId = QStringLiteral("p1");
    inProject.parentableType = QStringLiteral("Project");
    EXPECT_EQ(TodayHeader::focusGoalTitle(inProject, projectGoals, goals), QStringLiteral("Write the book"));
    // With both present, the task's own goal wins over the project's.
    inProject.goalId = QStringLiteral("marathon");
    EXPECT_EQ(TodayHeader::focusGoalTitle(inProject, projectGoals, goals), QStringLiteral("Run a marathon"));
    // The parent id is the same "p1", but the type isn't Project, so the map must not be
    // consulted. Without the type check this would wrongly find "Write the book".
    WendrilTask inPillar = task("t");
    inPillar.parentableId = QStringLiteral("p1");
    inPillar.parentableType = QStringLiteral("Folder");
    EXPECT_EQ(TodayHeader::focusGoalTitle(inPillar, projectGoals, goals), std::nullopt);
}

TEST(TodayHeaderRows, BringAllLabel)
{
    // One row or none gets no label, since there is nothing to bring as a group.
    EXPECT_EQ(TodayHeader::bringAllLabel(1, "from yesterday"), std::nullopt);
    EXPECT_EQ(TodayHeader::bringAllLabel(0, "from yesterday"), std::nullopt);
    // The first letter of the words is raised while "from" and "the" stay as written, and runs of
    // spaces collapse to one. An existing capital is kept, as in "From élan", and the raising also
    // works on letters outside ASCII.
    EXPECT_EQ(TodayHeader::bringAllLabel(3, "from yesterday"), QStringLiteral("Bring All 3 from Yesterday"));
    EXPECT_EQ(TodayHeader::bringAllLabel(2, "  from  the   past week "), QStringLiteral("Bring All 2 from the Past Week"));
    EXPECT_EQ(TodayHeader::bringAllLabel(4, QStringLiteral("From élan")), QStringLiteral("Bring All 4 From Élan"));
    // An empty phrase still leaves the space after the count.
    EXPECT_EQ(TodayHeader::bringAllLabel(2, ""), QStringLiteral("Bring All 2 "));
}

TEST(TodayHeaderRows, DayIsFinishedWhenNothingIsOpenAndSomethingIsDone)
{
    // Canceled is a separate flag from completed: a canceled task is not open, but it doesn't
    // count as done either.
    WendrilTask done = task("done");
    done.completed = true;
    WendrilTask canceled = task("canceled");
    canceled.canceled = true;
    const WendrilTask open = task("open");
    struct Case {
        const char* name;
        DayPlanBuckets buckets;
        bool expected;
    };
    // The buckets are filled by position, so reordering the fields of DayPlanBuckets would
    // silently change these cases. One completed task in any of the tried buckets is enough,
    // provided no bucket holds an open one. An empty day and a day with nothing but canceled tasks
    // are not finished.
    const Case cases[] = {
        {"empty", {}, false},
        {"done and canceled", {{done}, {}, {canceled}, {}}, true},
        {"only canceled", {{canceled}, {canceled}, {}, {}}, false},
        {"done in Other only", {{}, {done}, {}, {}}, true},
        {"an open evening row", {{done}, {}, {open}, {}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TodayHeader::isDayFinished(c.buckets), c.expected) << c.name;
}

// Ids are the running numbers, so the rows are distinct and a comparison with a prefix also
// notices a wrong order.
std::vector<Suggestion> rowsOf(int count)
{
    std::vector<Suggestion> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({task(QString::number(i)), Suggestion::DatedKind{}, std::nullopt});
    return rows;
}

TEST(TodayHeaderResolve, RowsFootAndSettledLineForEachListState)
{
    struct Case {
        Stage stage;
        int count;
        ListState list;
        int shown;
        std::optional<Foot> foot;
        std::optional<QString> settledLine;
    };
    // At most four rows show until the list is expanded, and the foot counts the rest: 7 rows give
    // 4 shown and "3 more". Expanding shows the full list with the fewer foot, even when 3 rows
    // would have fit anyway. On the first page, at rest and open look the same. Once settled, at
    // rest hides the rows and the foot and leaves just the line, which counts all 7 rows whatever
    // the list state. With no rows, the first page offers the planner and the settled stage shows
    // nothing.
    const Case cases[] = {
        {Stage::FirstPage, 7, ListState::AtRest, 4, Foot::more(3), std::nullopt},
        {Stage::FirstPage, 7, ListState::Open, 4, Foot::more(3), std::nullopt},
        {Stage::FirstPage, 7, ListState::Expanded, 7, Foot::fewer(), std::nullopt},
        {Stage::FirstPage, 5, ListState::Open, 4, Foot::more(1), std::nullopt},
        {Stage::FirstPage, 4, ListState::AtRest, 4, Foot::plannerOnly(), std::nullopt},
        {Stage::FirstPage, 3, ListState::Expanded, 3, Foot::fewer(), std::nullopt},
        {Stage::FirstPage, 0, ListState::AtRest, 0, Foot::pickFromPlanner(), std::nullopt},
        {Stage::FirstPage, 0, ListState::Expanded, 0, Foot::pickFromPlanner(), std::nullopt},
        {Stage::Settled, 7, ListState::AtRest, 0, std::nullopt, QStringLiteral("7 more for today")},
        {Stage::Settled, 7, ListState::Open, 4, Foot::more(3), QStringLiteral("7 more for today")},
        {Stage::Settled, 7, ListState::Expanded, 7, Foot::fewer(), QStringLiteral("7 more for today")},
        {Stage::Settled, 4, ListState::Open, 4, Foot::plannerOnly(), QStringLiteral("4 more for today")},
        {Stage::Settled, 3, ListState::AtRest, 0, std::nullopt, QStringLiteral("3 more for today")},
        {Stage::Settled, 0, ListState::Open, 0, std::nullopt, std::nullopt},
        {Stage::Settled, 0, ListState::Expanded, 0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << int(c.stage) << ", " << c.count << " rows, list "
                                        << int(c.list));
        const std::vector<Suggestion> rows = rowsOf(c.count);
        const TodayHeader::Header header = TodayHeader::resolve(
            c.stage, activeDay, activeDay, false, 0, rows, c.list, std::nullopt, 0, berlin);
        // Visible rows are the leading ones in their given order. The shown count of a case must
        // not exceed its row count, or the end iterator would lie outside the vector.
        EXPECT_EQ(header.rows, std::vector<Suggestion>(rows.begin(), rows.begin() + c.shown));
        EXPECT_EQ(header.foot, c.foot);
        EXPECT_EQ(header.settledLine, c.settledLine);
    }
}

TEST(TodayHeaderResolve, PromptFollowsTheStage)
{
    // The same day prompt goes to both stages, so the difference in the results comes from the
    // stage.
    const auto prompt = DayStateSentence::Prompt::link("Weekly review is due ›", DayStateSentence::Action::WeeklyReview);
    const auto rows = rowsOf(2);

    // The first page ignores the given day prompt and asks its question, worded for the shown day,
    // here tomorrow.
    const TodayHeader::Header first
        = TodayHeader::resolve(Stage::FirstPage, on(3, 6), activeDay, false, 0, rows, ListState::Open, prompt, 0, berlin);
    EXPECT_EQ(first.prompt, TodayHeader::Prompt::question("What would make tomorrow a win?"));
    EXPECT_TRUE(first.prompt->isQuestion());

    // The settled stage passes the day prompt through and asks no question.
    const TodayHeader::Header settled
        = TodayHeader::resolve(Stage::Settled, activeDay, activeDay, false, 0, rows, ListState::AtRest, prompt, 0, berlin);
    EXPECT_EQ(settled.prompt, TodayHeader::Prompt::day(prompt));
    EXPECT_FALSE(settled.prompt->isQuestion());
    // Same text with another action must compare unequal, which shows that equality covers the
    // action too.
    EXPECT_NE(settled.prompt, TodayHeader::Prompt::day(DayStateSentence::Prompt::link(
                                  "Weekly review is due ›", DayStateSentence::Action::StartGoalReview)));
    EXPECT_NE(settled.prompt, TodayHeader::Prompt::day(DayStateSentence::Prompt::finish()));

    // No day prompt means no header prompt at all, not a prompt wrapped around an empty value.
    EXPECT_EQ(TodayHeader::resolve(Stage::Settled, activeDay, activeDay, false, 0, rows, ListState::AtRest,
                  std::nullopt, 0, berlin)
                  .prompt,
        std::nullopt);
}

TEST(TodayHeaderResolve, StatusCountsDueOnlyOnTheActiveDay)
{
    struct Case {
        const char* name;
        Stage stage;
        QDateTime day;
        bool hasEvents;
        int dueCount;
        std::optional<TodayHeader::Status> expected;
    };
    // The due count appears in the settled stage on the active day, judged by date, so 00:30 still
    // counts. Elsewhere the given 2 is replaced by 0. A status of 0 is still a status: it is there
    // because the day has events. With neither events nor a count to show, there is no status.
    const Case cases[] = {
        {"first page without events", Stage::FirstPage, activeDay, false, 2, std::nullopt},
        {"first page with events", Stage::FirstPage, activeDay, true, 2, TodayHeader::Status{0}},
        {"settled, due today", Stage::Settled, on(3, 5, 0, 30), false, 2, TodayHeader::Status{2}},
        {"settled, nothing due, no events", Stage::Settled, activeDay, false, 0, std::nullopt},
        {"settled, nothing due, events", Stage::Settled, activeDay, true, 0, TodayHeader::Status{0}},
        {"settled tomorrow, no events", Stage::Settled, on(3, 6), false, 2, std::nullopt},
        {"settled tomorrow, events", Stage::Settled, on(3, 6), true, 2, TodayHeader::Status{0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TodayHeader::resolve(c.stage, c.day, activeDay, c.hasEvents, c.dueCount, rowsOf(1),
                      ListState::Open, std::nullopt, 0, berlin)
                      .status,
            c.expected)
            << c.name;
    }
}

TEST(TodayHeaderResolve, PastItsDayRowAndSettledLineDayPhrase)
{
    struct Case {
        const char* name;
        Stage stage;
        QDateTime day;
        ListState list;
        int pastItsDay;
        bool expected;
    };
    // The row needs three things at once: an expanded list, the active day as the shown day, and
    // at least one task past its day. The stage doesn't matter, and 23:00 still belongs to the
    // active day.
    const Case cases[] = {
        {"expanded today", Stage::Settled, activeDay, ListState::Expanded, 1, true},
        {"expanded today, first page", Stage::FirstPage, on(3, 5, 23), ListState::Expanded, 3, true},
        {"open today", Stage::Settled, activeDay, ListState::Open, 1, false},
        {"at rest today", Stage::FirstPage, activeDay, ListState::AtRest, 1, false},
        {"expanded tomorrow", Stage::Settled, on(3, 6), ListState::Expanded, 1, false},
        {"nothing past its day", Stage::Settled, activeDay, ListState::Expanded, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TodayHeader::resolve(c.stage, c.day, activeDay, false, 0, rowsOf(2), c.list, std::nullopt,
                      c.pastItsDay, berlin)
                      .showsPastItsDayRow,
            c.expected)
            << c.name;
    }

    // Fixes everything but the day, so the lines below differ just in how the day is worded.
    const auto settledLine = [](const QDateTime& day) {
        return TodayHeader::resolve(
            Stage::Settled, day, activeDay, false, 0, rowsOf(3), ListState::AtRest, std::nullopt, 0, berlin)
            .settledLine;
    };
    // Within the coming week the line uses the weekday, as for 9 March, four days ahead. Seven
    // days ahead a weekday would be the same as the active day's, Thursday, and the date is used.
    // A day before the active one also gets its date and isn't moved up to the active day.
    EXPECT_EQ(settledLine(on(3, 6)), QStringLiteral("3 more for tomorrow"));
    EXPECT_EQ(settledLine(on(3, 9)), QStringLiteral("3 more for Monday"));
    EXPECT_EQ(settledLine(on(3, 12)), QStringLiteral("3 more for 12 Mar"));
    EXPECT_EQ(settledLine(on(3, 4)), QStringLiteral("3 more for 4 Mar"));
}

}  // namespace
}  // namespace wendril
