/*
 * Checks when a weekly review falls due, which seven days it covers, and from which day there is
 * history to review. Most tests walk a table of cases, each with a fixed moment on Berlin's clock,
 * so no result depends on the machine's time or zone. The schedule itself is a plain value of
 * review day and fold position, and the stored record and history start are handed in with each
 * call. Only the history test needs a database. Two notions of a day meet here: the calendar day,
 * from midnight, for anchors, and the active day, from 05:00, for history.
 */
#include "reviews/WeekReviewSchedule.h"

#include "coding/Records.h"
#include "days/DayNavigation.h"
#include "models/ActivityLog.h"
#include "platform/MemoryPreferenceStore.h"
#include "reviews/WeekReview.h"
#include "support/TestDatabase.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace wendril {
namespace {

const Calendar berlin(QTimeZone("Europe/Berlin"), Qt::Monday, QLocale(QLocale::English, QLocale::UnitedKingdom));

// A moment of 2025 on Berlin's clock; 3 and 10 March 2025 are Mondays.
QDateTime at(int month, int day, int hour = 10, int minute = 0)
{
    // The default of 10:00 lies after the 05:00 flip, so calendar day and active day agree unless
    // a case sets an earlier hour.
    return QDateTime(QDate(2025, month, day), QTime(hour, minute), berlin.timeZone());
}

QStringList dayStrings(const std::vector<QDateTime>& days)
{
    QStringList texts;
    for (const QDateTime& day : days)
        texts << DayNavigation::dayString(day, berlin);
    return texts;
}

// The seven day strings from the given one on.
QStringList weekFrom(const QString& firstDay)
{
    // Steps through plain dates rather than moments, so a clock change can't shift a day, and
    // month ends come out right: from 2025-02-24 the seventh day is 2025-03-02.
    const QDate first = QDate::fromString(firstDay, Qt::ISODate);
    QStringList texts;
    for (int day = 0; day < 7; ++day)
        texts << first.addDays(day).toString(Qt::ISODate);
    return texts;
}

TEST(WeekReviewSchedule, ReadsItsPreferencesWithDefaults)
{
    struct Case {
        const char* name;
        QVariant day;
        QVariant position;
        // Review days count from Sunday as 1 to Saturday as 7, so the default of 2 is Monday. Zero
        // and negative numbers fall back to that default.
        WeekReviewSchedule expected;
    };
    const std::vector<Case> cases = {
        {"nothing stored", {}, {}, {2, "morning"}},
        {"zero", qint64(0), {}, {2, "morning"}},
        {"negative", qint64(-3), {}, {2, "morning"}},
        {"Sunday in the evening", qint64(1), QStringLiteral("evening"), {1, "evening"}},
        {"Saturday", qint64(7), QStringLiteral("morning"), {7, "morning"}},
        {"another text is kept as it is", qint64(4), QStringLiteral("Evening"), {4, "Evening"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferenceStore store;
        // A case's {} is an invalid QVariant, which leaves the key out of the store and so tests a
        // missing preference, not a stored null.
        if (c.day.isValid())
            store.setValue(WeekReviewSchedule::reviewDayKey, c.day);
        if (c.position.isValid())
            store.setValue(WeekReviewSchedule::foldPositionKey, c.position);
        EXPECT_EQ(WeekReviewSchedule::stored(store), c.expected);
    }
    // The key texts are spelled out because values already stored are found by them; a changed key
    // would silently bring back the defaults.
    EXPECT_EQ(WeekReviewSchedule::reviewDayKey, QStringLiteral("settings.weeklyReviewDay"));
    EXPECT_EQ(WeekReviewSchedule::foldPositionKey, QStringLiteral("settings.weeklyReviewFoldPosition"));
}

TEST(WeekReviewSchedule, AnchorsTheWeekOnTheCalendarDay)
{
    struct Case {
        const char* name;
        // An evening fold moves the anchor to the day before the review day, but the week stays
        // the same. With a Monday review the morning anchor is 10 March and the evening anchor 9
        // March, and both cover 3 to 9 March. The week thus ends the day before a morning anchor,
        // and on an evening anchor itself.
        WeekReviewSchedule schedule;
        QDateTime now;
        QString anchor;
        QString weekStart;
    };
    const std::vector<Case> cases = {
        {"Monday review on the Monday", {2, "morning"}, at(3, 10), "2025-03-10", "2025-03-03"},
        {"two days later", {2, "morning"}, at(3, 12), "2025-03-10", "2025-03-03"},
        {"the Sunday before", {2, "morning"}, at(3, 9, 23, 59), "2025-03-03", "2025-02-24"},
        // Midnight, not the 05:00 flip: the active day is still Sunday.
        {"02:00 on the Monday", {2, "morning"}, at(3, 10, 2), "2025-03-10", "2025-03-03"},
        {"evening fold falls due on the Sunday", {2, "evening"}, at(3, 9), "2025-03-09", "2025-03-03"},
        {"evening fold on the Monday after", {2, "evening"}, at(3, 10), "2025-03-09", "2025-03-03"},
        {"Sunday review in the evening falls due on Saturday", {1, "evening"}, at(3, 8), "2025-03-08",
            "2025-03-02"},
        {"another letter case is the morning", {2, "Evening"}, at(3, 9), "2025-03-03", "2025-02-24"},
        {"Friday review", {6, "morning"}, at(3, 10), "2025-03-07", "2025-02-28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.schedule.latestAnchor(c.now, berlin), *DayNavigation::date(c.anchor, berlin));
        const std::vector<QDateTime> week = c.schedule.week(c.now, berlin);
        EXPECT_EQ(dayStrings(week), weekFrom(c.weekStart));
        // The day strings compared above drop the time of day, so this loop makes sure that each
        // entry is the very start of its day.
        for (const QDateTime& day : week)
            EXPECT_EQ(day, berlin.startOfDay(day));
    }
}

TEST(WeekReviewSchedule, DueUntilAReviewIsRecordedForTheLatestAnchor)
{
    const WeekReviewSchedule schedule;  // Monday, morning
    // Starts long before the cases, so that only the record and the moment decide whether the
    // review is due.
    const std::optional<QString> history = QStringLiteral("2025-01-01");
    struct Case {
        const char* name;
        // With no record, or an empty one, the review is due on the anchor day alone. An earlier
        // record keeps it due until one on or after the anchor exists: 5 March settles the anchor
        // of 3 March, but not that of 10 March.
        std::optional<QString> recorded;
        QDateTime now;
        bool due;
        // Not the opposite of due: a user who never reviewed is neither due nor reviewed on the
        // Tuesday.
        bool reviewed;
    };
    const std::vector<Case> cases = {
        {"never reviewed, on the Monday", std::nullopt, at(3, 3), true, false},
        {"never reviewed, from midnight", std::nullopt, at(3, 3, 0, 1), true, false},
        {"never reviewed, on the Tuesday", std::nullopt, at(3, 4), false, false},
        {"never reviewed, on the Sunday", std::nullopt, at(3, 9), false, false},
        {"empty record on the Monday", QString(), at(3, 3), true, false},
        {"empty record on the Tuesday", QString(), at(3, 4), false, false},
        {"reviewed the day before the anchor", QStringLiteral("2025-03-02"), at(3, 3), true, false},
        {"a missed review stays due", QStringLiteral("2025-03-02"), at(3, 6), true, false},
        {"reviewed on the anchor", QStringLiteral("2025-03-03"), at(3, 3), false, true},
        {"reviewed after the anchor", QStringLiteral("2025-03-05"), at(3, 6), false, true},
        {"last week's review, next Monday", QStringLiteral("2025-03-05"), at(3, 10), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(schedule.isDue(c.recorded, history, c.now, berlin), c.due);
        EXPECT_EQ(schedule.isReviewed(c.recorded, c.now, berlin), c.reviewed);
    }
}

TEST(WeekReviewSchedule, NeedsHistoryUpToTheWeeksLastDay)
{
    const WeekReviewSchedule schedule;
    const QDateTime monday = at(3, 10);  // the week is 3 to 9 March
    struct Case {
        const char* name;
        std::optional<QString> historyStart;
        bool hasHistory;
    };
    const std::vector<Case> cases = {
        {"no history", std::nullopt, false},
        {"long before", QStringLiteral("2024-12-01"), true},
        {"on the week's last day", QStringLiteral("2025-03-09"), true},
        {"the day after the week", QStringLiteral("2025-03-10"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(schedule.hasHistory(c.historyStart, monday, berlin), c.hasHistory);
        // Both records would make the review due on this Monday, the missing one because it is the
        // anchor day, 1 March because it precedes the anchor. Only the history can turn the answer
        // to false.
        EXPECT_EQ(schedule.isDue(std::nullopt, c.historyStart, monday, berlin), c.hasHistory);
        EXPECT_EQ(schedule.isDue(QStringLiteral("2025-03-01"), c.historyStart, monday, berlin), c.hasHistory);
    }
}

TEST(WeekReviewSchedule, HistoryStartsOnTheActiveDayOfTheFirstEvent)
{
    auto queue = test::migratedMemoryDatabase();
    // Saves and reads share one block, so each expectation sees exactly the events saved above it.
    // The second event is saved later but happened earlier, which shows that the start follows the
    // event's time, not the order of saving.
    queue->write([&](Database& db) {
        EXPECT_EQ(WeekReview::historyStartDay(db, berlin), std::nullopt);
        const WeekReviewSchedule schedule;
        EXPECT_FALSE(schedule.hasHistory(WeekReview::historyStartDay(db, berlin), at(3, 10), berlin));

        Records::save(db, ActivityLog::makeLocal(QStringLiteral("t"), ActivityLog::Action::created,
                              ActivityLog::Actor::user, ActivityLog::Context::manual, std::nullopt, at(3, 11, 9)));
        EXPECT_EQ(WeekReview::historyStartDay(db, berlin), QStringLiteral("2025-03-11"));
        // Before the 05:00 flip the history starts on the day before.
        Records::save(db, ActivityLog::makeLocal(QStringLiteral("t"), ActivityLog::Action::created,
                              ActivityLog::Actor::user, ActivityLog::Context::manual, std::nullopt, at(3, 10, 3, 30)));
        EXPECT_EQ(WeekReview::historyStartDay(db, berlin), QStringLiteral("2025-03-09"));
    });
}

TEST(WeekReviewSchedule, ThePlannersDayStartsAtFive)
{
    // Unlike the active day, this does not step back before 05:00: at 00:10 on 10 March the result
    // is 05:00 that same day, still ahead of the moment.
    EXPECT_EQ(WeekReview::wendrilDayStart(at(3, 10, 14, 20), berlin), at(3, 10, 5));
    EXPECT_EQ(WeekReview::wendrilDayStart(at(3, 10, 0, 10), berlin), at(3, 10, 5));
    // The day the clocks go forward (at 02:00) still starts at 05:00 CEST.
    EXPECT_EQ(WeekReview::wendrilDayStart(at(3, 30, 12), berlin), QDateTime(QDate(2025, 3, 30), QTime(3, 0), QTimeZone::utc()));
    // The calendar day of the moment in the calendar's zone, not in UTC.
    const Calendar tokyo(QTimeZone("Asia/Tokyo"), Qt::Monday, QLocale(QLocale::English));
    // 23:00 UTC on 10 March is 08:00 on 11 March in Tokyo, so the day start belongs to the 11th.
    EXPECT_EQ(WeekReview::wendrilDayStart(QDateTime(QDate(2025, 3, 10), QTime(23, 0), QTimeZone::utc()), tokyo),
        QDateTime(QDate(2025, 3, 11), QTime(5, 0), tokyo.timeZone()));
}

}  // namespace
}  // namespace wendril
