/*
 * Checks the wording the detail panel shows for deadlines, planned days, age and source apps. The
 * functions get the current time and the calendar as arguments, so fixed values stand in for the
 * clock and the locale, and no widget or store is needed. Day wording counts from the active day,
 * which in the small hours is still the previous date, while the age of a task counts elapsed
 * time.
 */
#include "detail/DetailTexts.h"

#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril::test {
namespace {

using namespace ::wendril::detail;

Calendar english()
{
    // Zone, first weekday and language are all fixed, so the expected texts do not change with the
    // settings of the machine that runs the tests.
    return Calendar(QTimeZone::utc(), Qt::Monday, QLocale(QLocale::English, QLocale::UnitedStates));
}

// Tuesday 10 March 2026.
const QDateTime tuesday = utc(2026, 3, 10, 9, 0, 0);

TEST(DetailTexts, DaysReadFromTheActiveDay)
{
    struct Case {
        QDateTime date;
        QDateTime now;
        QString deadline;
    };
    // The distance in whole days picks the wording, and the time of day does not matter: noon
    // today is still "Today" at 09:00. Three days back gives "Saturday" and six days ahead gives
    // "Monday", while seven either way needs the date. The year is added when it differs from the
    // current one, as for 4 January 2027.
    const Case cases[] = {
        {utc(2026, 3, 10, 12, 0, 0), tuesday, "Today"},
        {utc(2026, 3, 11, 0, 0, 0), tuesday, "Tomorrow"},
        {utc(2026, 3, 9, 0, 0, 0), tuesday, "Yesterday"},
        {utc(2026, 3, 7, 0, 0, 0), tuesday, "Saturday"},
        {utc(2026, 3, 16, 0, 0, 0), tuesday, "Monday"},
        // A week away either way is no longer named by its weekday alone.
        {utc(2026, 3, 17, 0, 0, 0), tuesday, "Tue, Mar 17"},
        {utc(2026, 3, 3, 0, 0, 0), tuesday, "Tue, Mar 3"},
        {utc(2026, 3, 20, 0, 0, 0), tuesday, "Fri, Mar 20"},
        {utc(2027, 1, 4, 0, 0, 0), tuesday, "Mon, Jan 4, 2027"},
        // At 02:00 the active day is still the day before.
        {utc(2026, 3, 9, 0, 0, 0), utc(2026, 3, 10, 2, 0, 0), "Today"},
        {utc(2026, 3, 10, 0, 0, 0), utc(2026, 3, 10, 2, 0, 0), "Tomorrow"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetailTexts::deadlineDate(c.date, c.now, english()), c.deadline) << c.date.toString().toStdString();
}

TEST(DetailTexts, WhenNamesSomedayEveningTodayAndDays)
{
    // One task is changed step by step, so earlier values stay set and each step also shows which
    // property wins. The last member of When is false only for the task with nothing planned.
    WendrilTask t = task("t");
    EXPECT_EQ(DetailTexts::when(t, tuesday, english()), (DetailTexts::When{"calendar", "None", false}));
    t.plannedAt = utc(2026, 3, 10, 0, 0, 0);
    EXPECT_EQ(DetailTexts::when(t, tuesday, english()), (DetailTexts::When{"star.fill", "Today", true}));
    t.pinnedType = 2;
    EXPECT_EQ(DetailTexts::when(t, tuesday, english()), (DetailTexts::When{"moon.fill", "This Evening", true}));
    // pinnedType is still 2 here, yet the text is "Tomorrow": the evening wording applies only
    // when the planned day is the active day.
    t.plannedAt = utc(2026, 3, 11, 0, 0, 0);
    EXPECT_EQ(DetailTexts::when(t, tuesday, english()).text, "Tomorrow");
    t.plannedAt = utc(2026, 3, 9, 0, 0, 0);
    // The day before reads as its weekday here, whereas deadlineDate says "Yesterday" for the same
    // date.
    EXPECT_EQ(DetailTexts::when(t, tuesday, english()).text, "Monday");
    // Someday wins over both the planned day and the evening pin, which are still set.
    t.someday = true;
    EXPECT_EQ(DetailTexts::when(t, tuesday, english()), (DetailTexts::When{"archivebox.fill", "Someday", true}));
    // 04:30, before the day turns: today's date is tomorrow.
    WendrilTask early = task("e");
    early.plannedAt = utc(2026, 3, 10, 0, 0, 0);
    EXPECT_EQ(DetailTexts::when(early, utc(2026, 3, 10, 4, 30, 0), english()).text, "Tomorrow");
}

TEST(DetailTexts, FooterStatusAndAge)
{
    WendrilTask t = task("t");
    // The result is optional, and a task without a deadline has no status.
    EXPECT_FALSE(DetailTexts::deadlineStatus(t, tuesday, english()));
    t.dueAt = utc(2026, 3, 9, 0, 0, 0);
    EXPECT_EQ(DetailTexts::deadlineStatus(t, tuesday, english()),
        (DetailTexts::DeadlineStatus{"Overdue by 1 day", DetailTexts::DeadlineStatus::Tone::Danger}));
    t.dueAt = utc(2026, 3, 8, 0, 0, 0);
    EXPECT_EQ(DetailTexts::deadlineStatus(t, tuesday, english())->text, "Overdue by 2 days");
    // February 2026 has 28 days, so 26 February is 2 + 10 = 12 days before 10 March.
    t.dueAt = utc(2026, 2, 26, 0, 0, 0);
    EXPECT_EQ(DetailTexts::deadlineStatus(t, tuesday, english())->text, "Overdue by 12 days");
    t.dueAt = utc(2026, 3, 10, 0, 0, 0);
    EXPECT_EQ(DetailTexts::deadlineStatus(t, tuesday, english()),
        (DetailTexts::DeadlineStatus{"Due today", DetailTexts::DeadlineStatus::Tone::Warning}));
    // At 01:00 the next morning the deadline is still today's.
    EXPECT_EQ(DetailTexts::deadlineStatus(t, utc(2026, 3, 11, 1, 0, 0), english())->text, "Due today");
    // A deadline still ahead gives no status, even when it is only two days away.
    t.dueAt = utc(2026, 3, 12, 0, 0, 0);
    EXPECT_FALSE(DetailTexts::deadlineStatus(t, tuesday, english()));
    // Finished either way, a deadline past or today has nothing to tell.
    for (const QDateTime& due : {utc(2026, 3, 1, 0, 0, 0), utc(2026, 3, 10, 0, 0, 0)}) {
        // Fresh tasks keep completed and canceled apart, so each flag has to silence the status
        // alone. An open task would read "Overdue by 9 days" for the first date and "Due today"
        // for the second.
        WendrilTask done = task("done");
        done.dueAt = due;
        done.completed = true;
        EXPECT_FALSE(DetailTexts::deadlineStatus(done, tuesday, english())) << "completed";
        WendrilTask letGo = task("gone");
        letGo.dueAt = due;
        letGo.canceled = true;
        EXPECT_FALSE(DetailTexts::deadlineStatus(letGo, tuesday, english())) << "let go";
    }

    // Age is measured between the two moments: 48 hours make 2 days, exactly 24 hours already make
    // "1 day" in the singular, and 06:00 to 09:00 stays in hours.
    EXPECT_EQ(DetailTexts::created(utc(2026, 3, 8, 9, 0, 0), tuesday), "Created 2 days ago");
    EXPECT_EQ(DetailTexts::created(utc(2026, 3, 9, 9, 0, 0), tuesday), "Created 1 day ago");
    EXPECT_EQ(DetailTexts::created(utc(2026, 3, 10, 6, 0, 0), tuesday), "Created 3 hours ago");
    // A time ahead of this computer's clock (another device's) reads ahead.
    EXPECT_EQ(DetailTexts::created(utc(2026, 3, 10, 11, 0, 0), tuesday), "Created in 2 hours");
}

TEST(DetailTexts, SourceAppsAndTheirLinks)
{
    struct Case {
        std::optional<QString> type;
        std::optional<QString> id;
        QString footer;
        QString repeat;
        bool opens;
    };
    // The footer and the repeat line can name the same source differently, as "Things 3" and
    // "Things" do, and an unknown type falls back to a general word in each. Having an id is not
    // enough for a link to open: the google_calendar and asana rows have one and still expect
    // false.
    const Case cases[] = {
        {"todoist", "123", "Todoist", "Todoist", true},
        {"ticktick", "9", "TickTick", "TickTick", true},
        {"trello", "c-7", "Trello", "Trello", true},
        {"things", "abc", "Things 3", "Things", false},  // Things 3 is not on this computer
        {"google_calendar", "ev", "Google Calendar", "Google Calendar", false},
        {"asana", "1", "Integration", "the source app", false},
        {"linear", std::nullopt, "Linear", "Linear", false},
        {"todoist", "", "Todoist", "Todoist", false},  // an empty id names no item
    };
    for (const Case& c : cases) {
        WendrilTask t = task("t");
        t.integrationType = c.type;
        t.integrationId = c.id;
        EXPECT_EQ(DetailTexts::providerName(c.type), c.footer);
        EXPECT_EQ(DetailTexts::repeatSource(t), c.repeat);
        // The false argument says that Things 3 is not installed. Each case needs a type, because
        // the failure message dereferences it.
        EXPECT_EQ(DetailTexts::sourceLinkOpens(t, false), c.opens) << c.type->toStdString();
    }
    // Same type and id as the things row in the table; only the flag differs, so the flag alone
    // decides whether the link opens.
    WendrilTask things = task("t");
    things.integrationType = "things";
    things.integrationId = "abc";
    EXPECT_TRUE(DetailTexts::sourceLinkOpens(things, true));
}

}  // namespace
}  // namespace wendril::test
