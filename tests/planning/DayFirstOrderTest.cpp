/*
 * Checks how a day's task list is ordered and how a task's plan day is labelled, using fixed tasks
 * around 5 March 2026. The make helper builds a task from an id and its times, split or ordered
 * arranges the tasks, and ids reduces the result to strings so that a whole order is compared at
 * once. The calendar passed in decides which day a moment belongs to, so one instant can be dated
 * in Berlin and not in Tokyo.
 */
#include "planning/DayFirstOrder.h"

#include "support/WriteFixtures.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wendril {
namespace {

// These constants are initialised from top to bottom. The calendars need this locale, and the day
// constant needs the Berlin calendar through the default argument of at, so moving one above what
// it uses would read an object that is not constructed yet.
const QLocale english(QLocale::English, QLocale::UnitedKingdom);
const Calendar berlin(QTimeZone("Europe/Berlin"), Qt::Monday, english);
const Calendar tokyo(QTimeZone("Asia/Tokyo"), Qt::Monday, english);

QDateTime at(int month, int day, int hour = 10, int minute = 0, const Calendar& calendar = berlin)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), calendar.timeZone());
}

// Thursday 5 March 2026.
const QDateTime day = at(3, 5, 0);

// Tasks share the creation time of 1 March unless a test passes another, so creation does not
// decide an order by accident.
WendrilTask make(const char* id, std::optional<QDateTime> planned, std::optional<QDateTime> due = std::nullopt,
    QDateTime created = at(3, 1))
{
    WendrilTask t = test::task(QString::fromLatin1(id));
    t.plannedAt = planned;
    t.dueAt = due;
    t.createdAt = created;
    return t;
}

std::vector<std::string> ids(const std::vector<WendrilTask>& tasks)
{
    return test::idStrings(tasks);
}

using Ids = std::vector<std::string>;

// A dated task is one planned on the given day. Dated wins over past its day: passed-but-dated
// qualifies for both groups and appears with the dated ones. An id in the set that matches no task
// has no effect.
TEST(DayFirstOrder, SplitsDatedThenPastItsDayThenTheRestInInputOrder)
{
    const std::vector<WendrilTask> tasks = {
        make("due-on-day", std::nullopt, at(3, 5, 9)),  // a deadline alone does not date a task
        make("older-passed", at(3, 1)),
        make("plain", std::nullopt),
        make("planned", at(3, 5, 9)),
        make("planned-later-due-next-week", at(3, 5, 18), at(3, 12)),
        make("newer-passed", at(3, 3)),
        make("tomorrow", at(3, 6, 0, 0)),
        make("passed-but-dated", at(3, 5, 20)),
    };
    const QSet<QString> pastItsDay = {QStringLiteral("older-passed"), QStringLiteral("newer-passed"),
        QStringLiteral("passed-but-dated"), QStringLiteral("not-in-the-list")};

    const DayFirstOrder::Split split = DayFirstOrder::split(tasks, day, pastItsDay, berlin);
    // The 18:00 task precedes the 09:00 one because it has a deadline and the other two have none.
    // Those two then follow plan time, 09:00 before 20:00.
    EXPECT_EQ(ids(split.dated), (Ids{"planned-later-due-next-week", "planned", "passed-but-dated"}));
    EXPECT_EQ(ids(split.pastItsDay), (Ids{"newer-passed", "older-passed"}));  // newest day first
    EXPECT_EQ(ids(split.rest), (Ids{"due-on-day", "plain", "tomorrow"}));
    EXPECT_EQ(ids(DayFirstOrder::ordered(tasks, day, pastItsDay, berlin)),
        (Ids{"planned-later-due-next-week", "planned", "passed-but-dated", "newer-passed", "older-passed",
            "due-on-day", "plain", "tomorrow"}));

    // With no past-its-day ids everything but the dated tasks keeps its place.
    EXPECT_EQ(ids(DayFirstOrder::ordered(tasks, day, {}, berlin)),
        (Ids{"planned-later-due-next-week", "planned", "passed-but-dated", "due-on-day", "older-passed", "plain",
            "newer-passed", "tomorrow"}));
}

// The keys apply in turn: deadline, with none coming last, then plan time, creation time and id.
// So due-earlier leads with 6 March against 9 March although it is planned at 23:00, and a-same
// precedes b-same by id alone, against the input order.
TEST(DayFirstOrder, DatedTasksTieBreakOnDeadlinePlanTimeCreationAndId)
{
    const std::vector<WendrilTask> tasks = {
        make("no-due-late", at(3, 5, 20)),
        make("b-same", at(3, 5, 9), at(3, 9), at(2, 1)),
        make("a-same", at(3, 5, 9), at(3, 9), at(2, 1)),
        make("created-earlier", at(3, 5, 9), at(3, 9), at(1, 1)),
        make("planned-earlier", at(3, 5, 8), at(3, 9), at(2, 20)),
        make("due-earlier", at(3, 5, 23), at(3, 6), at(2, 28)),
        make("no-due-early", at(3, 5, 7)),
    };
    EXPECT_EQ(ids(DayFirstOrder::split(tasks, day, {}, berlin).dated),
        (Ids{"due-earlier", "planned-earlier", "created-earlier", "a-same", "b-same", "no-due-early", "no-due-late"}));
}

TEST(DayFirstOrder, SameDayFollowsTheCalendarsZone)
{
    // 23:30 in Berlin is already 07:30 of the next day in Tokyo.
    const std::vector<WendrilTask> tasks = {make("late", at(3, 5, 23, 30)), make("plain", std::nullopt)};
    EXPECT_EQ(ids(DayFirstOrder::split(tasks, day, {}, berlin).dated), Ids{"late"});
    EXPECT_EQ(ids(DayFirstOrder::split(tasks, at(3, 5, 0, 0, tokyo), {}, tokyo).dated), Ids{});
    EXPECT_EQ(ids(DayFirstOrder::split(tasks, at(3, 6, 0, 0, tokyo), {}, tokyo).dated), Ids{"late"});
}

// The caller supplies the dated tasks already in order. Sorting them again would put dated-a,
// planned at 08:00, before dated-b at 09:00. As dated-a is also in the rest and in the past ids,
// its place in the dated list has to win over both.
TEST(DayFirstOrder, BacklogOrderKeepsTheGivenDatedListAndShowsEachTaskOnce)
{
    const std::vector<WendrilTask> dated = {make("dated-b", at(3, 5, 9)), make("dated-a", at(3, 5, 8))};
    const std::vector<WendrilTask> rest = {make("fresh", std::nullopt), make("dated-a", at(3, 5, 8)),
        make("older-passed", at(3, 1)), make("newer-passed", at(3, 3)), make("old", std::nullopt)};
    const QSet<QString> pastItsDay = {
        QStringLiteral("older-passed"), QStringLiteral("newer-passed"), QStringLiteral("dated-a")};
    EXPECT_EQ(ids(DayFirstOrder::ordered(dated, rest, pastItsDay, berlin)),
        (Ids{"dated-b", "dated-a", "newer-passed", "older-passed", "fresh", "old"}));
    EXPECT_EQ(ids(DayFirstOrder::ordered({}, rest, {}, berlin)), ids(rest));
}

// A marker requires a plan on the shown day itself. The wording depends on the distance from the
// active day, Thursday 5 March: the 11th, six days ahead, is still a weekday name, but the 12th
// would be Thursday again and takes the date form, as earlier days do.
TEST(DayFirstOrder, MarkerNamesTheShownDayRelativeToTheActiveDay)
{
    const QDateTime active = day;
    const std::optional<QString> none;
    struct Case {
        const char* name;
        std::optional<QDateTime> planned;
        QDateTime shown;
        std::optional<QString> marker;
    } cases[] = {
        {"planned on the active day", at(3, 5, 21), active, QStringLiteral("today")},
        {"planned tomorrow, tomorrow shown", at(3, 6, 9), at(3, 6, 0), QStringLiteral("tomorrow")},
        {"two days ahead", at(3, 7, 9), at(3, 7, 0), QStringLiteral("Saturday")},
        {"six days ahead", at(3, 11, 9), at(3, 11, 0), QStringLiteral("Wednesday")},
        {"a week ahead", at(3, 12, 9), at(3, 12, 0), QStringLiteral("12 Mar")},
        {"an earlier day", at(3, 2, 9), at(3, 2, 0), QStringLiteral("2 Mar")},
        {"not planned on the shown day", at(3, 5, 9), at(3, 6, 0), none},
        {"no plan day", std::nullopt, active, none},
    };
    for (const Case& c : cases) {
        const WendrilTask task = make("t", c.planned);
        EXPECT_EQ(DayFirstOrder::marker(task, c.shown, active, berlin), c.marker) << c.name;
    }
}

}  // namespace
}  // namespace wendril
