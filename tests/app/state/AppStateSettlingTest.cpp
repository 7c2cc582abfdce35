/*
 * Exercises what AppState does with days: settling a day, dropping old records, ending day one,
 * and noticing and acknowledging a new day. A settled day is kept in memory and in the preferences
 * together with the day it was settled on, and may hang on a step of the undo history. Tests move
 * the fixture's clock and then report the change themselves, either through dayDidChange or
 * through the wake signal. The order matters, because the day is worked out from the clock and the
 * calendar when the change is reported.
 */
#include "state/AppState.h"

#include "app/state/AppStateFixture.h"
#include "assistant/ActiveRitual.h"
#include "days/DayNavigation.h"
#include "pemmo/AIRituals.h"
#include "pemmo/AISessionManager.h"
#include "planning/TodayHeader.h"
#include "platform/Calendar.h"
#include "services/DayBoundaryMonitor.h"
#include "state/DayChange.h"
#include "state/DaySettling.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"
#include "viewlogic/ToastManager.h"
#include "writes/TaskActionHistory.h"

namespace wendril::test {
namespace {

class AppStateSettling : public AppStateFixture {
protected:
    // Counts from the anchor as it stands at the call, so after a day change the same offset names
    // a later date.
    QDateTime day(int offset) const { return *calendar.startOfDayAfter(state->todayVM().todayAnchor(), offset); }
    QString dayString(int offset) const { return DayNavigation::dayString(day(offset), calendar); }
    // An absent record reads as an empty string, so the tests can simply look for a day in it.
    QString storedRecord() const { return preferences.string(TodayHeader::settledDaysKey).value_or(QString()); }
};

TEST_F(AppStateSettling, AFullBigThreeSettlesUntilItsStepIsUndone)
{
    insertTasks({"a", "b"});
    state->taskStore().toggleCompleteById(QStringLiteral("a"));
    // Only completing a made a step in the history. Asking for b finds none, while asking for a
    // gives the newest step, whose number equals the history's depth.
    EXPECT_EQ(state->settling().undoStep({QStringLiteral("b")}), std::nullopt);
    const std::optional<int> step = state->settling().undoStep({QStringLiteral("a")});
    ASSERT_EQ(step, state->undoHistory().depth());

    // Two of the three are not enough to settle the day; the same call with three is.
    state->settling().recordFullBig3(day(0), 2, step);
    EXPECT_FALSE(state->settling().settledDays().contains(dayString(0)));
    state->settling().recordFullBig3(day(0), 3, step);
    ASSERT_TRUE(state->settling().settledDays().contains(dayString(0)));
    EXPECT_TRUE(storedRecord().contains(dayString(0)));

    state->undoHistory().undo();
    // The undo has taken the history below the step that settled the day, so the day leaves both
    // the memory and the stored record.
    state->settling().settledDaysAfterUndo();
    EXPECT_FALSE(state->settling().settledDays().contains(dayString(0)));
    EXPECT_FALSE(storedRecord().contains(dayString(0)));
    // A redo does not settle it again by itself.
    state->undoHistory().redo();
    EXPECT_FALSE(state->settling().settledDays().contains(dayString(0)));
}

TEST_F(AppStateSettling, TheSettleActionOutlivesAnUndoOfTheStep)
{
    insertTasks({"a"});
    state->taskStore().toggleCompleteById(QStringLiteral("a"));
    // The day is first tied to the completing step. The explicit action that follows has to cut
    // that tie, or the undo would open the day again.
    state->settling().recordFullBig3(day(1), 3, state->undoHistory().depth());
    state->settling().settleDay(day(1));
    state->undoHistory().undo();
    state->settling().settledDaysAfterUndo();
    EXPECT_TRUE(state->settling().settledDays().contains(dayString(1)));
}

TEST_F(AppStateSettling, StoredDaysArePrunedAndTheOldListIsMigratedOnce)
{
    MemoryPreferenceStore stored;
    const QDateTime now = clock.now();
    const QString today = DayNavigation::dayString(now, calendar);
    const QString yesterday = DayNavigation::dayString(*calendar.startOfDayAfter(now, -1), calendar);
    const QString tomorrow = DayNavigation::dayString(*calendar.startOfDayAfter(now, 1), calendar);
    // Each entry maps a settled day to the day it was settled on. Yesterday was settled yesterday,
    // today was settled today, and tomorrow was settled ahead, also today. Entries made today are
    // kept, which is why tomorrow stays.
    stored.setValue(TodayHeader::settledDaysKey,
        QStringLiteral("{\"%1\":\"%1\",\"%2\":\"%2\",\"%3\":\"%2\"}").arg(yesterday, today, tomorrow));
    stored.setValue(TodayHeader::legacySettledDaysKey, QStringList{today, yesterday});
    const TodayHeader::SettledDays days = DaySettling::storedSettledDays(stored, now, calendar);
    // Yesterday's entry, and the old list recorded on no day, fall away.
    EXPECT_EQ(days.recordedOn, (QMap<QString, QString>{{today, today}, {tomorrow, today}}));
    EXPECT_FALSE(stored.contains(TodayHeader::legacySettledDaysKey));
    // The first read has already migrated and pruned, so a second one gives the same result.
    EXPECT_EQ(DaySettling::storedSettledDays(stored, now, calendar), days);

    // Well-formed JSON that is not an object yields an empty record instead of a failure.
    stored.setValue(TodayHeader::settledDaysKey, QStringLiteral("[1, 2]"));
    EXPECT_TRUE(DaySettling::storedSettledDays(stored, now, calendar).recordedOn.isEmpty());
}

// What was settled on a day belongs to that day: at the next day change the
// day passed and a day settled ahead of it both leave the record, so the new
// day opens on its first page.
TEST_F(AppStateSettling, ADayChangeDropsWhatWasSettledOnTheDayBefore)
{
    state->settling().settleDay(day(0));
    state->settling().settleDay(day(1));
    ASSERT_TRUE(storedRecord().contains(dayString(1)));
    // Kept before the clock moves, because afterwards this date is offset 0 and dayString(1) means
    // the day after it.
    const QString tomorrow = dayString(1);
    clock.advance(24 * 3600);
    state->dayChange().dayDidChange();
    ASSERT_EQ(dayString(0), tomorrow);
    EXPECT_FALSE(state->settling().settledDays().contains(tomorrow));
    EXPECT_TRUE(state->settling().settledDays().recordedOn.isEmpty());
    EXPECT_FALSE(storedRecord().contains(tomorrow));

    // Settled on the new day, it stays.
    state->settling().settleDay(day(0));
    EXPECT_TRUE(state->settling().settledDays().contains(dayString(0)));
}

TEST_F(AppStateSettling, DayOneEndsOnceWithItsToast)
{
    start(/*seedMode=*/true);
    state->toastManager();
    // Day one may not be running after the first start. The stored marks are then set to started
    // and not done, and the state is started again so that it reads them.
    if (!state->settling().isDayOne()) {
        preferences.remove(TodayHeader::DayOne::doneDefaultsKey);
        preferences.setValue(TodayHeader::DayOne::startedDefaultsKey, true);
        start(/*seedMode=*/true);
    }
    ASSERT_TRUE(state->settling().isDayOne());
    state->settling().endDayOne(true);
    // Day one is already over at this second call, so no second toast may follow.
    state->settling().endDayOne(true);
    EXPECT_FALSE(state->settling().isDayOne());
    EXPECT_EQ(toasts(), QStringList{"That's today's Big 3. Start with the first one."});
    EXPECT_EQ(preferences.boolean(TodayHeader::DayOne::doneDefaultsKey), true);
}

TEST(AppStateLifecycle, TheLastCloseDayIsNormalisedOnce)
{
    MemoryPreferenceStore stored;
    const Calendar calendar{QTimeZone::utc()};
    const QDateTime now = utc(2026, 3, 10, 9, 0, 0);
    const QString today = DayNavigation::dayString(now, calendar);
    const QString yesterday = DayNavigation::dayString(*calendar.startOfDayAfter(now, -1), calendar);
    stored.setValue(DaySettling::lastClosedDateKey, today);
    // Set up before the call, so that the message logged by the normalisation is caught.
    test::LogCapture log("wendril.app.UI");
    DaySettling::normalizeLifecycleStateIfNeeded(stored, now, calendar);
    EXPECT_EQ(stored.string(DaySettling::lastClosedDateKey), yesterday);
    EXPECT_EQ(log.matching(QStringLiteral("Lifecycle S4 normalization")).size(), 1);
    // The same value again, but the normalisation has already run on this store. Today now stands,
    // so a day closed later is not moved back to yesterday.
    stored.setValue(DaySettling::lastClosedDateKey, today);
    DaySettling::normalizeLifecycleStateIfNeeded(stored, now, calendar);
    EXPECT_EQ(stored.string(DaySettling::lastClosedDateKey), today);
}

TEST_F(AppStateSettling, AStaleDayIsAcknowledgedOnce)
{
    int changes = 0;
    QObject::connect(&state.get()->dayChange(), &DayChange::isDayStaleChanged, [&] { ++changes; });
    clock.advance(24 * 3600);
    state->dayChange().dayDidChange();
    EXPECT_TRUE(state->dayChange().isDayStale());
    state->dayChange().acknowledgeDayStale();
    state->dayChange().acknowledgeDayStale();
    EXPECT_FALSE(state->dayChange().isDayStale());
    // One change when the day turns stale and one at the first acknowledgement; the second
    // acknowledgement finds nothing to change.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(state->dayBoundaryMonitor().lastKnownDate(), DayNavigation::activeDay(clock.now(), calendar));
}

// The day boundary reads the program's calendar at each check: after the
// zone changes, the new day starts at 05:00 of the new zone.
TEST_F(AppStateSettling, TheNewDayFollowsAZoneChangedWhileTheProgramRuns)
{
    clock.advance(15 * 3600);  // midnight in UTC: still the 10th's active day
    // The wake signal prompts the check of the day. Midnight is before the 05:00 boundary, so the
    // 10th is still the active day.
    Q_EMIT wake.didWake();
    EXPECT_FALSE(state->dayChange().isDayStale());
    // Replaced in place while the clock stands still, so the second wake differs from the first in
    // the zone alone.
    calendar = Calendar(QTimeZone("Asia/Tokyo"));  // 09:00 on the 11th there
    Q_EMIT wake.didWake();
    EXPECT_TRUE(state->dayChange().isDayStale());
}

TEST_F(AppStateSettling, FinishingTheMorningRitualAcknowledgesAStaleDay)
{
    clock.advance(24 * 3600);
    state->dayChange().dayDidChange();
    ASSERT_TRUE(state->dayChange().isDayStale());
    // Nothing here calls acknowledgeDayStale, so recording the finished ritual has to clear the
    // stale flag by itself.
    state->aiSessionManager().rituals().recordRitualCompletion(
        RitualCompletionKind::MorningPlanning, std::nullopt, clock.now());
    EXPECT_FALSE(state->dayChange().isDayStale());
    // The monitor counts from the new day, so it does not call it new again.
    EXPECT_EQ(state->dayBoundaryMonitor().lastKnownDate(), DayNavigation::activeDay(clock.now(), calendar));
}

}  // namespace
}  // namespace wendril::test
