/*
 * Pins down the rules of the planning header: the stage a day opens in, how settled days are
 * recorded, undone and pruned, the texts and keys, and what the Day One slot shows. Dates are
 * built in one Berlin calendar and handed in with the active day, so the machine's clock plays no
 * part. The SettledDays tests are sequences in which a call builds on the records left by earlier
 * ones. The last test uses a migrated in-memory database, because its rule reads saved tasks.
 */
#include "planning/TodayHeader.h"

#include "coding/Records.h"
#include "models/WendrilTask.h"
#include "support/TestDatabase.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace wendril {
namespace {

using TodayHeader::DayOne::Slot;
using TodayHeader::SettledDays;
using TodayHeader::Stage;

// Berlin is an hour ahead of UTC in March, so day bounds never fall on UTC
// midnights. The active day is Thursday 5 March 2026.
const Calendar berlin(QTimeZone("Europe/Berlin"), Qt::Monday, QLocale(QLocale::English, QLocale::UnitedKingdom));

// Without a time this is local midnight: on(3, 5) is 23:00 UTC on 4 March, so code that took the
// UTC date would land on the wrong day.
QDateTime on(int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), berlin.timeZone());
}

// Must stay below berlin: on() reads the calendar's zone, and globals of one file are initialised
// from top to bottom.
const QDateTime activeDay = on(3, 5);

// The checks rank like this. A past day is settled even while held. Otherwise a hold gives the
// first page, whatever the record, rows or hour say. Next, a record or three Big 3 rows settle the
// day. What remains depends on the arrival for the active day, while a future day keeps its first
// page even in the evening.
TEST(TodayHeaderStage, FollowsTheDayTheRecordAndTheArrival)
{
    struct Case {
        const char* name;
        QDateTime day;
        int big3Rows;
        bool isSettled;
        bool isHolding;
        QDateTime arrival;
        int wrapUpHour;
        Stage expected;
    };
    // With wrap-up at 17, arriving from 05:00 to 16:59 opens the active day on its first page, and
    // later or earlier hours settle it: 02:00 on the 6th still belongs to the evening of the 5th.
    // A day given as 00:30 is the active day because dates are compared, not moments.
    const Case cases[] = {
        {"active day in the evening", on(3, 5, 12), 2, false, false, on(3, 5, 18), 17, Stage::Settled},
        {"active day in the morning", on(3, 5, 12), 2, false, false, on(3, 5, 9), 17, Stage::FirstPage},
        {"active day after midnight", on(3, 5, 12), 2, false, false, on(3, 6, 2), 17, Stage::Settled},
        {"just before the flip", on(3, 5), 0, false, false, on(3, 6, 4, 59), 17, Stage::Settled},
        {"right at five", on(3, 5), 0, false, false, on(3, 5, 5), 17, Stage::FirstPage},
        {"a minute before wrap-up", on(3, 5), 0, false, false, on(3, 5, 16, 59), 17, Stage::FirstPage},
        {"at the wrap-up hour", on(3, 5), 0, false, false, on(3, 5, 17), 17, Stage::Settled},
        {"a later wrap-up hour", on(3, 5), 0, false, false, on(3, 5, 18), 20, Stage::FirstPage},
        {"just after midnight is already the shown day", on(3, 5, 0, 30), 0, false, false, on(3, 5, 9), 17,
            Stage::FirstPage},
        {"recorded active day", on(3, 5), 0, true, false, on(3, 5, 9), 17, Stage::Settled},
        {"full Big 3 on the active day", on(3, 5), 3, false, false, on(3, 5, 9), 17, Stage::Settled},
        {"held active day, recorded and full", on(3, 5), 3, true, true, on(3, 5, 18), 17, Stage::FirstPage},
        {"past day", on(3, 4), 0, false, false, on(3, 5, 9), 17, Stage::Settled},
        {"past day while held", on(3, 4, 23, 30), 0, false, true, on(3, 5, 9), 17, Stage::Settled},
        {"future day in the evening", on(3, 6), 2, false, false, on(3, 5, 18), 17, Stage::FirstPage},
        {"future day recorded", on(3, 6), 0, true, false, on(3, 5, 9), 17, Stage::Settled},
        {"future day with a full Big 3", on(3, 6), 3, false, false, on(3, 5, 9), 17, Stage::Settled},
        {"future day held", on(3, 6), 3, true, true, on(3, 5, 9), 17, Stage::FirstPage},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TodayHeader::stage(c.day, activeDay, c.big3Rows, c.isSettled, c.isHolding, c.arrival, c.wrapUpHour,
                      berlin),
            c.expected)
            << c.name;
    }
}

// An absent, zero or negative hour gives 17, and 1 is the lowest value kept. With 0 let through,
// any arrival would count as past wrap-up.
TEST(TodayHeaderStage, WrapUpHourFallsBackBelowOne)
{
    EXPECT_EQ(TodayHeader::wrapUpHour(std::nullopt), 17);
    EXPECT_EQ(TodayHeader::wrapUpHour(0), 17);
    EXPECT_EQ(TodayHeader::wrapUpHour(-4), 17);
    EXPECT_EQ(TodayHeader::wrapUpHour(1), 1);
    EXPECT_EQ(TodayHeader::wrapUpHour(20), 20);
    // Three is a lower bound, the same one that makes the Big 3 full in the stage cases, so a
    // fourth row still settles.
    EXPECT_FALSE(TodayHeader::recordsSettle(2));
    EXPECT_TRUE(TodayHeader::recordsSettle(3));
    EXPECT_TRUE(TodayHeader::recordsSettle(4));
}

// arrive and settle take the day first and the date of recording second. arrive records nothing
// below three rows. settle without a step is the settling by hand, which overwrites a record and
// drops its step; with a step it leaves an existing record alone.
TEST(TodayHeaderSettledDays, HandSettleOverridesAndAFullBig3NeverReplacesIt)
{
    SettledDays days;
    days.arrive("2026-03-05", "2026-03-05", 2, 7);
    EXPECT_EQ(days, SettledDays());  // two rows settle nothing

    days.settle("2026-03-05", "2026-03-05");
    // The 5th already has a record made by hand, so neither the full Big 3 seen on the 6th nor the
    // settle with step 8 changes its date or adds a step.
    days.arrive("2026-03-05", "2026-03-06", 3, 7);
    days.settle("2026-03-05", "2026-03-06", 8);
    EXPECT_EQ(days.recordedOn, (QMap<QString, QString>{{"2026-03-05", "2026-03-05"}}));
    EXPECT_TRUE(days.undoSteps.isEmpty());
    EXPECT_FALSE(days.undone(0));  // a hand settle is never undone

    days.arrive("2026-03-06", "2026-03-05", 3, 5);
    EXPECT_EQ(days.undoSteps, (QMap<QString, int>{{"2026-03-06", 5}}));
    // Settling it by hand afterwards drops the step and rewrites the record.
    days.settle("2026-03-06", "2026-03-06");
    EXPECT_TRUE(days.undoSteps.isEmpty());
    EXPECT_EQ(days.recordedOn.value("2026-03-06"), "2026-03-06");
    EXPECT_EQ(days.days(), (QSet<QString>{"2026-03-05", "2026-03-06"}));
}

// undone(n) takes back the days whose step is greater than n and tells whether there were such
// days. With steps 5 and 2, undone(5) changes nothing, undone(4) drops the 5th and undone(0) drops
// the 6th. The 7th has no step and outlasts them.
TEST(TodayHeaderSettledDays, UndoTakesBackOnlyTheDaysOfUndoneSteps)
{
    SettledDays days;
    days.arrive("2026-03-05", "2026-03-05", 3, 5);
    days.arrive("2026-03-06", "2026-03-05", 4, 2);
    days.arrive("2026-03-07", "2026-03-05", 3, std::nullopt);  // no step: not undoable
    const SettledDays before = days;

    EXPECT_FALSE(days.undone(5));
    EXPECT_EQ(days, before);

    EXPECT_TRUE(days.undone(4));
    EXPECT_FALSE(days.contains("2026-03-05"));
    EXPECT_EQ(days.recordedOn, (QMap<QString, QString>{{"2026-03-06", "2026-03-05"}, {"2026-03-07", "2026-03-05"}}));
    EXPECT_EQ(days.undoSteps, (QMap<QString, int>{{"2026-03-06", 2}}));

    EXPECT_TRUE(days.undone(0));
    EXPECT_EQ(days.days(), (QSet<QString>{"2026-03-07"}));
}

// A day survives when neither the day nor the date it was recorded on lies before today. With
// today on the 6th, the 8th recorded on the 7th stays. A dropped day takes its undo step with it.
TEST(TodayHeaderSettledDays, PruneKeepsDaysSettledAndRecordedFromTodayOn)
{
    SettledDays days = SettledDays::fromStored({
        {"2026-03-07", "2026-03-05"},  // recorded yesterday: gone although the day lies ahead
        {"2026-03-05", "2026-03-06"},  // a past day: gone
        {"2026-03-06", "2026-03-06"},
        {"2026-03-08", "2026-03-07"},
    });
    EXPECT_TRUE(days.undoSteps.isEmpty());
    days.undoSteps = {{"2026-03-07", 3}, {"2026-03-08", 4}};

    // Late on the 6th in Berlin is still the 6th, though UTC already says the 7th.
    days.prune(on(3, 6, 23, 30), berlin);
    EXPECT_EQ(days.recordedOn, (QMap<QString, QString>{{"2026-03-06", "2026-03-06"}, {"2026-03-08", "2026-03-07"}}));
    EXPECT_EQ(days.undoSteps, (QMap<QString, int>{{"2026-03-08", 4}}));

    // The legacy list names days but not when they were recorded, so prune drops both, although
    // one is today and the other lies ahead.
    SettledDays legacy = SettledDays::fromLegacyDays({"2026-03-06", "2026-03-09"});
    EXPECT_EQ(legacy.recordedOn, (QMap<QString, QString>{{"2026-03-06", ""}, {"2026-03-09", ""}}));
    legacy.prune(on(3, 6), berlin);
    EXPECT_TRUE(legacy.recordedOn.isEmpty());
}

// One false flag is enough to lose the hint about starring. lineLabel prints its number as given,
// so callers count lines from one.
TEST(TodayHeaderTexts, FirstPageTexts)
{
    EXPECT_EQ(TodayHeader::settleLabel(0), "Skip");
    EXPECT_EQ(TodayHeader::settleLabel(1), "Start with 1");
    EXPECT_EQ(TodayHeader::settleLabel(2), "Start with 2");
    EXPECT_EQ(TodayHeader::lineLabel(3), "Big 3, line 3");
    EXPECT_EQ(TodayHeader::linePlaceholder(true, true), "Type a task, or star one below");
    EXPECT_EQ(TodayHeader::linePlaceholder(true, false), "Type a task");
    EXPECT_EQ(TodayHeader::linePlaceholder(false, true), "Type a task");
    EXPECT_EQ(TodayHeader::lineCount, 3);
    EXPECT_EQ(TodayHeader::restRows, 4);
}

// The wording follows the distance from the active day. Today and tomorrow have words of their own
// and an eyebrow; two days ahead gives the weekday. Seven days ahead is a Thursday again, like the
// active day, so the date is printed, as it is for a past day.
TEST(TodayHeaderTexts, EyebrowAndQuestionNameTheDayFromTheActiveDay)
{
    struct Case {
        QDateTime day;
        std::optional<QString> eyebrow;
        const char* question;
    };
    const Case cases[] = {
        {on(3, 5, 23, 30), QStringLiteral("TODAY"), "What would make today a win?"},
        {on(3, 6), QStringLiteral("TOMORROW"), "What would make tomorrow a win?"},
        {on(3, 7), std::nullopt, "What would make Saturday a win?"},
        {on(3, 12), std::nullopt, "What would make 12 Mar a win?"},
        {on(3, 4), std::nullopt, "What would make 4 Mar a win?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TodayHeader::eyebrow(c.day, activeDay, berlin), c.eyebrow) << c.question;
        EXPECT_EQ(TodayHeader::question(c.day, activeDay, berlin), QString::fromUtf8(c.question));
    }
}

// The result is the first date minus the second, ignoring the time of day: from 23:59 to 00:01 is
// one day although two minutes passed, and the 2nd seen from the 5th is -3.
TEST(TodayHeaderTexts, DayDistanceCountsCalendarDays)
{
    EXPECT_EQ(TodayHeader::dayDistance(on(3, 5, 23, 59), on(3, 5), berlin), 0);
    EXPECT_EQ(TodayHeader::dayDistance(on(3, 6, 0, 1), on(3, 5, 23, 59), berlin), 1);
    EXPECT_EQ(TodayHeader::dayDistance(on(3, 2), on(3, 5, 12), berlin), -3);
    // Summer time begins on 29 March: that day has 23 hours but counts as one.
    EXPECT_EQ(TodayHeader::dayDistance(on(3, 30), on(3, 28), berlin), 2);
    // An invalid date gives 0, the same answer as for equal days, so the result alone does not
    // reveal a bad date.
    EXPECT_EQ(TodayHeader::dayDistance(QDateTime(), on(3, 5), berlin), 0);
}

TEST(TodayHeaderDayOne, ActiveEndsAndSlot)
{
    // isActive: not done, and either a first run or already started.
    EXPECT_TRUE(TodayHeader::DayOne::isActive(false, false, false));
    // The first argument is false on a first run, the second is the started flag and the third the
    // done flag, which overrules both. A later run counts only once it has started.
    EXPECT_TRUE(TodayHeader::DayOne::isActive(true, true, false));
    EXPECT_FALSE(TodayHeader::DayOne::isActive(true, false, false));
    EXPECT_FALSE(TodayHeader::DayOne::isActive(false, true, true));
    EXPECT_FALSE(TodayHeader::DayOne::isActive(false, false, true));

    EXPECT_FALSE(TodayHeader::DayOne::ends(2, false));
    EXPECT_TRUE(TodayHeader::DayOne::ends(3, false));
    EXPECT_TRUE(TodayHeader::DayOne::ends(0, true));

    struct Case {
        const char* name;
        bool isDayOne;
        bool isAwaitingFirstPull;
        std::optional<IntegrationProvider> importing;
        bool isImportSettled;
        bool hasConnectedApp;
        bool hasTypedTask;
        int suggestionCount;
        Slot expected;
    };
    const auto things = IntegrationProvider::Things;
    // The checks run in order. Outside Day One the slot shows suggestions, even with a pull
    // awaited. Inside it, waiting comes before an import, and the import shows until it is
    // settled. After that a typed task, a connected app or a positive count brings suggestions;
    // with none of them the slot asks to connect. A count of -1 is treated like zero.
    const Case cases[] = {
        {"not Day One", false, true, things, false, false, false, 0, Slot::suggestions()},
        {"awaiting the first pull", true, true, things, false, false, false, 0, Slot::waiting()},
        {"importing", true, false, things, false, false, false, 0, Slot::importing(things, 12)},
        {"import settled, nothing yet", true, false, things, true, false, false, 0, Slot::connect()},
        {"import settled, a typed task", true, false, things, true, false, true, 0, Slot::suggestions()},
        {"no import, a connected app", true, false, std::nullopt, false, true, false, 0, Slot::suggestions()},
        {"no import, suggestions", true, false, std::nullopt, false, false, false, 2, Slot::suggestions()},
        {"no import, negative count", true, false, std::nullopt, false, false, false, -1, Slot::connect()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TodayHeader::DayOne::slot(c.isDayOne, c.isAwaitingFirstPull, c.importing, 12, c.isImportSettled,
                      c.hasConnectedApp, c.hasTypedTask, c.suggestionCount),
            c.expected)
            << c.name;
    }
    EXPECT_NE(Slot::importing(things, 12), Slot::importing(things, 13));
    EXPECT_NE(Slot::importing(things, 12), Slot::importing(IntegrationProvider::Linear, 12));
    // Provider and count matter when two import slots are compared but are ignored for connect
    // slots, so a leftover Linear and 4 make no difference.
    EXPECT_EQ((Slot{Slot::Kind::Connect, IntegrationProvider::Linear, 4}), Slot::connect());
}

TEST(TodayHeaderDayOne, TextsAndProviders)
{
    EXPECT_EQ(TodayHeader::DayOne::importLine(IntegrationProvider::Things, 1), "1 task from Things 3");
    EXPECT_EQ(TodayHeader::DayOne::importLine(IntegrationProvider::Things, 2), "2 tasks from Things 3");
    EXPECT_EQ(TodayHeader::DayOne::importLine(IntegrationProvider::TickTick, 0), "0 tasks from TickTick");
    EXPECT_EQ(TodayHeader::DayOne::importLine(IntegrationProvider::GoogleCalendar, 12), "12 tasks from Google Calendar");
    EXPECT_EQ(TodayHeader::DayOne::providers,
        (std::array{IntegrationProvider::TickTick, IntegrationProvider::Todoist, IntegrationProvider::Things,
            IntegrationProvider::Linear}));
    EXPECT_EQ(TodayHeader::DayOne::firstBig3Toast, "That's today's Big 3. Start with the first one.");
    EXPECT_EQ(TodayHeader::DayOne::connectQuestion, "Where do your tasks live?");
}

// Stored values are found by these strings. After a rename the old value would go unread, and a
// chosen wrap-up hour would return to 17.
TEST(TodayHeader, PreferencesKeepTheKeysTheyHaveAlwaysHad)
{
    EXPECT_EQ(TodayHeader::wrapUpHourKey, "settings.wrapUpHour");
    EXPECT_EQ(TodayHeader::settledDaysKey, "today.settledDays.recorded");
    EXPECT_EQ(TodayHeader::legacySettledDaysKey, "today.settledDays");
    EXPECT_EQ(TodayHeader::DayOne::doneDefaultsKey, "today.dayOneDone");
    EXPECT_EQ(TodayHeader::DayOne::startedDefaultsKey, "today.dayOneStarted");
}

TEST(TodayHeaderDayOne, PlacedBig3BeforeLooksOnlyAtEarlierDays)
{
    const auto big3 = [](const QString& id, std::optional<QDateTime> plannedAt, qint64 pinnedType = 0) {
        WendrilTask t;
        t.id = id;
        t.title = id;
        t.createdAt = on(3, 1);
        t.pinnedType = pinnedType;
        t.plannedAt = plannedAt;
        return t;
    };
    auto queue = test::migratedMemoryDatabase();
    queue->write([&](Database& db) {
        EXPECT_FALSE(TodayHeader::DayOne::hasPlacedBig3Before(db, activeDay));
        // Just after midnight in Berlin is still the previous day in UTC.
        Records::save(db, big3("today", on(3, 5, 0, 30)));
        // This one is planned on an earlier day but has pinnedType 1, and the next has no planned
        // time, so neither counts.
        Records::save(db, big3("other-yesterday", on(3, 4, 9), 1));
        Records::save(db, big3("unplanned", std::nullopt));
        EXPECT_FALSE(TodayHeader::DayOne::hasPlacedBig3Before(db, activeDay));
        Records::save(db, big3("yesterday", on(3, 4, 23, 30)));
        // A start of 23:30 on the 4th lies before the active day, which is enough for a match.
        // Asked about the 4th itself, the same row is on the day and not before it.
        EXPECT_TRUE(TodayHeader::DayOne::hasPlacedBig3Before(db, activeDay));
        EXPECT_FALSE(TodayHeader::DayOne::hasPlacedBig3Before(db, on(3, 4)));
    });
}

}  // namespace
}  // namespace wendril
