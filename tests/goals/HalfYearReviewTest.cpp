#include "goals/HalfYearReview.h"

#include "support/WriteFixtures.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using HalfYearReview::GoalUpdate;

GoalUpdate update(const QString& goalId, std::optional<bool> focus, std::optional<GoalStatus> status = {})
{
    GoalChange change;
    change.isFocus = focus;
    change.status = status;
    return GoalUpdate{goalId, change};
}

TEST(HalfYearReview, WriteOrderPutsNewStarsLastAndKeepsEachGroupsOrder)
{
    const GoalUpdate starA = update("a", true);
    const GoalUpdate closeB = update("b", std::nullopt, GoalStatus::Done);
    const GoalUpdate starC = update("c", true);
    const GoalUpdate keepD = update("d", false);
    EXPECT_EQ(HalfYearReview::writeOrder({starA, closeB, starC, keepD}),
        (std::vector<GoalUpdate>{closeB, keepD, starA, starC}));
    EXPECT_EQ(HalfYearReview::writeOrder({}), std::vector<GoalUpdate>{});
}


using HalfYearReview::Choice;
using HalfYearReview::NewGoal;

const Calendar berlin(QTimeZone("Europe/Berlin"));
const QLocale english(QLocale::English, QLocale::UnitedKingdom);

QDateTime at(int year, int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), berlin.timeZone());
}

QDateTime dayStart(int year, int month, int day)
{
    return berlin.startOfDay(QDate(year, month, day));
}

Goal goal(const QString& id, std::optional<qint64> year, bool isFocus = false, double sortIndex = 0)
{
    Goal g;
    g.id = id;
    g.description = QStringLiteral("Goal ") + id;
    g.year = year;
    g.isFocus = isFocus;
    g.sortIndex = sortIndex;
    g.createdAt = at(2026, 1, 5);
    return g;
}

using test::ids;

TEST(HalfYearReview, ChoicesHaveRawTextsAndLabels)
{
    struct Row {
        Choice choice;
        const char* raw;
        const char* label;
    };
    const Row rows[] = {{Choice::Done, "done", "Done"}, {Choice::Keep, "keep", "Keep"},
        {Choice::Later, "later", "Later"}, {Choice::Drop, "drop", "Drop"}};
    ASSERT_EQ(std::size(HalfYearReview::allChoices), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(HalfYearReview::allChoices[i], rows[i].choice);
        EXPECT_EQ(HalfYearReview::rawValue(rows[i].choice), QString::fromLatin1(rows[i].raw));
        EXPECT_EQ(HalfYearReview::label(rows[i].choice), QString::fromLatin1(rows[i].label));
        EXPECT_EQ(HalfYearReview::choiceFromRawValue(QString::fromLatin1(rows[i].raw)), rows[i].choice);
    }
    EXPECT_EQ(HalfYearReview::choiceFromRawValue(QStringLiteral("Keep")), std::nullopt);
    EXPECT_EQ(HalfYearReview::stepTitles, (QStringList{QStringLiteral("What happened to each goal?"),
                                              QStringLiteral("What is the next half for?"),
                                              QStringLiteral("What is the next step for each focus goal?")}));
}

TEST(HalfYearReview, CandidatesAreOpenLiveGoalsUpToTheYearFocusFirst)
{
    Goal done = goal("done", 2026);
    done.status = GoalStatus::Done;
    Goal deleted = goal("deleted", 2026);
    deleted.deletedAt = at(2026, 2, 1);
    Goal blank = goal("blank", 2026);
    blank.description = QStringLiteral(" \n ");
    const std::vector<Goal> goals = {goal("someday", std::nullopt, false, 1), goal("year", 2026, false, 2),
        goal("focus", 2026, true, 3), goal("later", 2027, true, 4), goal("old", 2025, false, 5),
        goal("somedayFocus", std::nullopt, true, 6), done, deleted, blank};
    EXPECT_EQ(ids(HalfYearReview::candidates(goals, 2026)),
        (QStringList{"focus", "somedayFocus", "year", "old", "someday"}));

    EXPECT_EQ(HalfYearReview::defaultChoice(goal("x", std::nullopt)), Choice::Later);
    EXPECT_EQ(HalfYearReview::defaultChoice(goal("x", std::nullopt, true)), Choice::Keep);
    EXPECT_EQ(HalfYearReview::defaultChoice(goal("x", 2026)), Choice::Keep);
    EXPECT_EQ(HalfYearReview::choice(goal("x", 2026), {{QStringLiteral("x"), Choice::Drop}}), Choice::Drop);
}

TEST(HalfYearReview, NextHalfYearLooksPastTheReviewDay)
{
    const Calendar auckland(QTimeZone("Pacific/Auckland"));
    EXPECT_EQ(HalfYearReview::nextHalfYear(dayStart(2026, 12, 31), at(2027, 1, 2), berlin), 2027);
    EXPECT_EQ(HalfYearReview::nextHalfYear(dayStart(2026, 8, 1), at(2026, 8, 2), berlin), 2026);
    EXPECT_EQ(HalfYearReview::nextHalfYear(std::nullopt, at(2026, 3, 15), berlin), 2026);
    // 11:00 UTC on 30 December is 31 December in Auckland.
    const QDateTime moment(QDate(2026, 12, 30), QTime(11, 0), Qt::UTC);
    EXPECT_EQ(HalfYearReview::nextHalfYear(std::nullopt, moment, auckland), 2027);
    EXPECT_EQ(HalfYearReview::nextHalfYear(std::nullopt, moment, berlin), 2026);
}

TEST(HalfYearReview, PeriodAndTitleRunFromTheLastReviewToTheClosedMonth)
{
    EXPECT_EQ(HalfYearReview::periodStart(at(2026, 8, 1, 10), dayStart(2026, 12, 31), berlin), at(2026, 8, 1, 10));
    EXPECT_EQ(HalfYearReview::periodStart(std::nullopt, dayStart(2026, 8, 1), berlin), dayStart(2026, 1, 1));

    const struct {
        std::optional<QDateTime> lastReview;
        QDateTime reviewDay;
        const char* title;
    } cases[] = {
        {std::nullopt, dayStart(2026, 8, 1), "Close January to July"},
        {at(2026, 8, 1, 10), dayStart(2026, 12, 31), "Close August to December"},
        // Written at 03:00 on 2 August: its active day is 1 August.
        {at(2026, 8, 2, 3), dayStart(2026, 12, 31), "Close August to December"},
        {at(2026, 8, 2, 10), dayStart(2026, 12, 31), "Close August to December"},
        {at(2026, 8, 31, 10), dayStart(2026, 12, 31), "Close September to December"},
        // Nothing between the last review and the closed month.
        {at(2026, 7, 10, 10), dayStart(2026, 8, 1), "Close July"},
        {std::nullopt, dayStart(2026, 1, 31), "Close January"},
        {std::nullopt, dayStart(2026, 1, 15), "Close January"},
        // A month's last day closes that month, also in February.
        {at(2025, 12, 31, 10), dayStart(2026, 2, 28), "Close January to February"},
        {at(2025, 12, 31, 10), dayStart(2026, 3, 31), "Close January to March"},
        {at(2025, 12, 31, 10), dayStart(2026, 3, 30), "Close January to February"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HalfYearReview::title(c.lastReview, c.reviewDay, berlin, english), QString::fromUtf8(c.title))
            << c.title;
    EXPECT_EQ(HalfYearReview::title(std::nullopt, dayStart(2026, 8, 1), berlin, QLocale(QLocale::German)),
        QStringLiteral("Close Januar to Juli"));
}

TEST(HalfYearReview, EvidenceCountsWorkSinceThePeriodStart)
{
    const Goal g = goal("g", 2026);
    auto finished = [](const char* id, const QDateTime& when) {
        WendrilTask t = test::task(QString::fromUtf8(id));
        t.goalId = QStringLiteral("g");
        t.completed = true;
        t.completedAt = when;
        return t;
    };
    WendrilTask canceled = finished("c", at(2026, 8, 1, 11));
    canceled.canceled = true;
    WendrilTask other = finished("o", at(2026, 8, 1, 11));
    other.goalId = QStringLiteral("elsewhere");
    const std::vector<WendrilTask> tasks = {finished("early", at(2026, 7, 20, 9, 59)),
        finished("a", at(2026, 7, 20, 10, 0)), finished("b", at(2026, 8, 1, 11)), canceled, other};
    const std::vector<Goal> goals = {g};

    EXPECT_EQ(HalfYearReview::evidence(g, tasks, {}, goals, std::nullopt, at(2026, 7, 20, 10), dayStart(2026, 8, 13), berlin),
        QStringLiteral("2 tasks done \u00B7 last moved 12 days ago"));
    EXPECT_EQ(HalfYearReview::evidence(g, tasks, {}, goals, std::nullopt, at(2026, 7, 21), dayStart(2026, 8, 2), berlin),
        QStringLiteral("1 task done \u00B7 last moved yesterday"));
    // Never moved: counted from the later of its creation and the links start.
    EXPECT_EQ(HalfYearReview::evidence(g, {}, {}, goals, QStringLiteral("2026-03-01"), at(2026, 1, 1), dayStart(2026, 3, 1), berlin),
        QStringLiteral("No tasks done \u00B7 last moved today"));

    EXPECT_EQ(HalfYearReview::lastMovedLabel(0), QStringLiteral("last moved today"));
    EXPECT_EQ(HalfYearReview::lastMovedLabel(1), QStringLiteral("last moved yesterday"));
    EXPECT_EQ(HalfYearReview::lastMovedLabel(2), QStringLiteral("last moved 2 days ago"));
}

TEST(HalfYearReview, TheSecondStepListsKeptGoalsThenLaterFocusGoals)
{
    const std::vector<Goal> all = {goal("f1", 2026, true, 1), goal("f2", 2026, true, 2), goal("y", 2026, false, 3),
        goal("s", std::nullopt, false, 4), goal("next", 2027, true, 5), goal("nextPlain", 2027, false, 6),
        goal("f3", 2026, true, 7)};
    const std::vector<Goal> candidates = HalfYearReview::candidates(all, 2026);
    const std::map<QString, Choice> choices = {{QStringLiteral("f2"), Choice::Done}};
    const std::vector<Goal> second = HalfYearReview::focusStepGoals(candidates, choices, all);
    EXPECT_EQ(ids(second), (QStringList{"f1", "f3", "y", "next"}));

    // Four focus goals: the first three in list order start starred.
    EXPECT_EQ(HalfYearReview::initialStars(second), (std::set<QString>{"f1", "f3", "next"}));
    const std::vector<Goal> four = {goal("a", 2026, true), goal("b", 2026, false), goal("c", 2026, true),
        goal("d", 2026, true), goal("e", 2026, true)};
    EXPECT_EQ(HalfYearReview::initialStars(four), (std::set<QString>{"a", "c", "d"}));

    EXPECT_EQ(HalfYearReview::starRejection(2), std::nullopt);
    EXPECT_EQ(HalfYearReview::starRejection(3), GoalRuleError::FocusLimitReached);
}

TEST(HalfYearReview, PlanAppliesEveryChoiceAndTheStars)
{
    const std::vector<Goal> all = {goal("keep", 2026, false, 1), goal("focusDone", 2026, true, 2),
        goal("drop", 2026, false, 3), goal("someday", std::nullopt, false, 4), goal("somedayFocus", std::nullopt, true, 5),
        goal("laterFocus", 2027, true, 6), goal("laterPlain", 2027, false, 7)};
    const std::vector<Goal> candidates = HalfYearReview::candidates(all, 2026);
    const std::map<QString, Choice> choices = {{QStringLiteral("focusDone"), Choice::Done},
        {QStringLiteral("drop"), Choice::Drop}};
    const std::vector<NewGoal> newGoals = {{QStringLiteral("new-1"), QStringLiteral("  Run a marathon "), QStringLiteral("pillar")},
        {QStringLiteral("new-2"), QStringLiteral(" \n"), std::nullopt}, {QStringLiteral("new-3"), QStringLiteral("Read"), std::nullopt}};
    const std::set<QString> starred = {"keep", "new-1", "new-2"};
    const std::map<QString, QString> nextSteps = {{QStringLiteral("keep"), QStringLiteral("  Call Ann  ")},
        {QStringLiteral("new-1"), QStringLiteral(" ")}, {QStringLiteral("new-2"), QStringLiteral("Ghost step")},
        {QStringLiteral("somedayFocus"), QStringLiteral("Not starred")}};

    const HalfYearReview::Plan plan =
        HalfYearReview::plan(candidates, choices, all, starred, newGoals, nextSteps, 2027);

    auto change = [](auto fill) {
        GoalChange c;
        fill(c);
        return c;
    };
    using U = HalfYearReview::GoalUpdate;
    const std::vector<U> expected = {
        U{"focusDone", change([](GoalChange& c) { c.status = GoalStatus::Done; })},
        U{"somedayFocus", change([](GoalChange& c) { c.year = std::optional<qint64>(2027); c.isFocus = false; })},
        U{"keep", change([](GoalChange& c) { c.year = std::optional<qint64>(2027); c.isFocus = true; })},
        U{"drop", change([](GoalChange& c) { c.status = GoalStatus::Dropped; })},
        U{"someday", change([](GoalChange& c) { c.year = std::optional<qint64>(); c.isFocus = false; })},
        // Unstarred in the second step: only its star goes.
        U{"laterFocus", change([](GoalChange& c) { c.isFocus = false; })},
    };
    EXPECT_EQ(plan.updates, expected);
    EXPECT_EQ(plan.creates, (std::vector<HalfYearReview::GoalCreate>{
                                {"new-1", "Run a marathon", QStringLiteral("pillar"), 2027, true},
                                {"new-3", "Read", std::nullopt, 2027, false}}));
    EXPECT_EQ(plan.nextSteps, (std::vector<HalfYearReview::NextStep>{{"keep", "Call Ann"}}));

    const std::vector<Goal> second = HalfYearReview::focusStepGoals(candidates, choices, all);
    EXPECT_EQ(HalfYearReview::focusItems(second, newGoals, starred),
        (std::vector<HalfYearReview::FocusItem>{{"keep", "Goal keep"}, {"new-1", "Run a marathon"}}));

    // Starring a later focus goal that is not one yet stars it; nothing else.
    const HalfYearReview::Plan starring = HalfYearReview::plan(candidates, choices, all,
        {"laterFocus"}, {}, {{QStringLiteral("laterFocus"), QStringLiteral("Plan it")}}, 2027);
    EXPECT_EQ(starring.updates.size(), candidates.size());  // laterFocus keeps its star: no update
    EXPECT_EQ(starring.nextSteps, (std::vector<HalfYearReview::NextStep>{{"laterFocus", "Plan it"}}));
}

}  // namespace
}  // namespace wendril
