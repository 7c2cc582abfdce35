/*
 * Checks the list of tasks dated for today that are not yet in the plan: its text block, the
 * wording of a day relative to the active day, and the query that fills it. The text tests work on
 * fixed instants without a database, while the last test stores tasks and fetches them.
 * Throughout, the calendar passed in decides which day an instant belongs to, so the same moment
 * is read in Berlin and in New York. DayNavigation turns a clock time into the active day, which
 * changes at 05:00 and not at midnight.
 */
#include "planning/DatedCandidates.h"

#include "coding/Records.h"
#include "days/DayNavigation.h"
#include "models/FollowUp.h"
#include "support/TestDatabase.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace wendril {
namespace {

// Must stay above the two calendars, which are built from it when the constants are initialised in
// order.
const QLocale english(QLocale::English, QLocale::UnitedKingdom);
const Calendar berlin(QTimeZone("Europe/Berlin"), Qt::Monday, english);
const Calendar newYork(QTimeZone("America/New_York"), Qt::Sunday, english);

// The numbers are wall-clock time in the calendar's zone, so the same arguments give different
// instants for Berlin and New York.
QDateTime at(const Calendar& calendar, int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), calendar.timeZone());
}

QDateTime dayStart(const Calendar& calendar, int year, int month, int day)
{
    return calendar.startOfDay(QDate(year, month, day));
}

TEST(DatedCandidates, EmptyBlockIsOneLine)
{
    // No items still yields a line, not an empty string, and it has no trailing line break.
    EXPECT_EQ(DatedCandidates::contextBlock({}, berlin), "- Dated for today, not yet in the plan: none");
}

TEST(DatedCandidates, BlockListsItemsInOrderWithTheDeadlineDayOfTheCalendar)
{
    // 23:30 UTC on 5 March is already the 6th in Berlin.
    const std::vector<DatedCandidates::Item> items = {
        {QStringLiteral("b-1"), QStringLiteral("Send the invoice"),
            QDateTime(QDate(2026, 3, 5), QTime(23, 30), QTimeZone::utc())},
        {QStringLiteral("a-2"), QStringLiteral("Call\nMum")},
        {QStringLiteral("c-3"), QStringLiteral("Two\r\nlines\u2028and more")},
    };
    // Items keep the order given and are not sorted by id or deadline. Each line-break character
    // becomes one space, so "\r\n" leaves two and U+2028 one, and every item stays on its own
    // line. Without a deadline the "due" part is left out.
    EXPECT_EQ(DatedCandidates::contextBlock(items, berlin),
        "- Dated for today, not yet in the plan (propose from these first; ids are ready for pin_task):\n"
        "  - \"Send the invoice\" (due 2026-03-06, id: b-1)\n"
        "  - \"Call Mum\" (id: a-2)\n"
        "  - \"Two  lines and more\" (id: c-3)");
    // The same instant is 18:30 on the 5th in New York, so the deadline reads a day earlier than
    // in Berlin.
    EXPECT_EQ(DatedCandidates::contextBlock({items[0]}, newYork),
        "- Dated for today, not yet in the plan (propose from these first; ids are ready for pin_task):\n"
        "  - \"Send the invoice\" (due 2026-03-05, id: b-1)");
}

TEST(DatedCandidates, ItemCopiesTheTasksIdTitleAndDeadline)
{
    WendrilTask task = test::task(QStringLiteral("t-1"));
    task.dueAt = test::utc(2026, 3, 5, 9, 0, 0);
    task.description = QStringLiteral("not copied");
    EXPECT_EQ(DatedCandidates::Item(task),
        (DatedCandidates::Item{QStringLiteral("t-1"), QStringLiteral("Book the dentist"), test::utc(2026, 3, 5, 9, 0, 0)}));
    // The deadline takes part in the comparison: the same id and title without it make a different
    // item.
    EXPECT_NE(DatedCandidates::Item(task), (DatedCandidates::Item{QStringLiteral("t-1"), QStringLiteral("Book the dentist")}));
}

TEST(DatedCandidates, DayPhraseTable)
{
    struct Case {
        const char* name;
        const Calendar& calendar;
        QDateTime active;
        QDateTime day;
        const char* phrase;
    };
    const QDateTime thursday = dayStart(berlin, 2026, 3, 5);
    // The same day is "today", one to six days ahead give the weekday, and anything further or in
    // the past gives a date without a year. Days are counted on the calendar, not in hours: from 7
    // March 00:00 to 14 March 00:30 in New York is 167.5 hours because of the clock change, short
    // of seven times 24, yet it is 7 days and must read "14 Mar".
    const Case cases[] = {
        {"the active day", berlin, thursday, at(berlin, 2026, 3, 5), "today"},
        {"the active day late", berlin, thursday, at(berlin, 2026, 3, 5, 23, 59), "today"},
        {"the day after", berlin, thursday, at(berlin, 2026, 3, 6), "Friday"},
        {"the day after in the small hours", berlin, thursday, at(berlin, 2026, 3, 6, 2), "Friday"},
        {"6 days ahead", berlin, thursday, at(berlin, 2026, 3, 11, 18), "Wednesday"},
        {"7 days ahead", berlin, thursday, at(berlin, 2026, 3, 12), "12 Mar"},
        {"the day before", berlin, thursday, at(berlin, 2026, 3, 4, 23), "4 Mar"},
        {"year end, no year", berlin, thursday, at(berlin, 2026, 12, 31), "31 Dec"},
        {"instant read in the calendar's zone", berlin, thursday,
            QDateTime(QDate(2026, 3, 5), QTime(23, 30), QTimeZone::utc()), "Friday"},
        {"same instant in New York", newYork, dayStart(newYork, 2026, 3, 5),
            QDateTime(QDate(2026, 3, 5), QTime(23, 30), QTimeZone::utc()), "today"},
        // Active during the small hours of the clock change: still the 7th.
        {"over the clock change", newYork, DayNavigation::activeDay(at(newYork, 2026, 3, 8, 4, 30), newYork),
            at(newYork, 2026, 3, 8, 4, 30), "Sunday"},
        {"6 days over the change", newYork, dayStart(newYork, 2026, 3, 7), at(newYork, 2026, 3, 13, 0, 30), "Friday"},
        {"7 days over the change", newYork, dayStart(newYork, 2026, 3, 7), at(newYork, 2026, 3, 14, 0, 30), "14 Mar"},
        {"into the new year", newYork, dayStart(newYork, 2026, 12, 29), at(newYork, 2027, 1, 4), "Monday"},
        {"a week into the new year", newYork, dayStart(newYork, 2026, 12, 29), at(newYork, 2027, 1, 5), "5 Jan"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DatedCandidates::dayPhrase(c.day, c.active, c.calendar), QString::fromUtf8(c.phrase)) << c.name;

    // Weekday names come from the calendar's locale, so the same Friday reads in German here.
    const Calendar german(QTimeZone("Europe/Berlin"), Qt::Monday, QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DatedCandidates::dayPhrase(at(german, 2026, 3, 6), dayStart(german, 2026, 3, 5), german), "Freitag");
    // An invalid moment reads as today instead of producing an empty phrase.
    EXPECT_EQ(DatedCandidates::dayPhrase(QDateTime(), dayStart(german, 2026, 3, 5), german), "today");
}

// The active day in New York on Sunday 8 March 2026, when the clocks go
// forward: a 23-hour day that starts at 05:00 UTC and ends at 04:00 UTC.
TEST(DatedCandidates, FetchesTheActiveDaysCandidatesOverAClockChange)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // Returns a copy of the saved task, so that a test can change it and save it again under
        // the same id.
        auto planned = [&](const char* id, const QDateTime& plannedAt, std::optional<qint64> pinnedType = std::nullopt) {
            WendrilTask t = test::task(QString::fromLatin1(id));
            t.title = QString::fromLatin1(id);
            t.plannedAt = plannedAt;
            t.pinnedType = pinnedType;
            Records::save(db, t);
            return t;
        };
        // These four mark the edges of the day: its first moment belongs to it, and the first
        // moment of the next day does not.
        planned("first-moment", dayStart(newYork, 2026, 3, 8));
        planned("last-moment", at(newYork, 2026, 3, 8, 23, 59));
        planned("day-before", at(newYork, 2026, 3, 7, 23, 59));
        planned("day-after", dayStart(newYork, 2026, 3, 9));
        // Section 0 is a set value and not the same as none, so this task counts as placed and is
        // not listed.
        planned("placed", at(newYork, 2026, 3, 8, 9), 0);
        // Planned for the 20th, outside both days tested, so only its deadline can bring it into
        // the list.
        WendrilTask due = planned("due", at(newYork, 2026, 3, 20, 9));
        due.dueAt = at(newYork, 2026, 3, 1, 12);  // 7 days back, inside the deadline window
        Records::save(db, due);
        // Planned within the day and unplaced, but the open follow-up below keeps it out.
        planned("waiting", at(newYork, 2026, 3, 8, 10));
        FollowUp waiting;
        waiting.id = QStringLiteral("f-1");
        waiting.taskId = QStringLiteral("waiting");
        waiting.personName = QStringLiteral("Sam");
        waiting.state = FollowUpState::Open;
        waiting.createdAt = test::utc(2026, 3, 1, 10, 0, 0);
        Records::save(db, waiting);

        struct Case {
            const char* name;
            QDateTime now;
            QStringList ids;
        };
        // One minute apart, the two times fall on different active days: at 04:59 Saturday's plan
        // is listed, at 05:00 Sunday's. The deadline of 1 March is 6 and then 7 days back, so that
        // task appears in both lists.
        const Case cases[] = {
            {"before the flip it is still Saturday", at(newYork, 2026, 3, 8, 4, 59),
                {QStringLiteral("due"), QStringLiteral("day-before")}},
            {"at the flip", at(newYork, 2026, 3, 8, 5),
                {QStringLiteral("due"), QStringLiteral("first-moment"), QStringLiteral("last-moment")}},
        };
        for (const Case& c : cases) {
            QStringList ids;
            for (const DatedCandidates::Item& item :
                DatedCandidates::fetch(db, DayNavigation::activeDay(c.now, newYork), newYork))
                ids << item.id;
            // Order counts too: the task with a deadline comes first although its plan is the
            // latest, then the others by planned time.
            EXPECT_EQ(ids, c.ids) << c.name;
        }
    });
}

}  // namespace
}  // namespace wendril
