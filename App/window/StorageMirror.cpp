/*
 * Loads stored choices into the application state, then writes later changes back. A changed
 * ritual date goes through ritualMarkChanged, which stores it, passes it to the today view model
 * and compares it with the last one seen. Only a different, non-empty date goes on to the
 * completion callback and analytics. The two daily rituals are tracked through record; the weekly
 * review is tracked with its week, either handed over by the screen or loaded first.
 */
#include "window/StorageMirror.h"

#include "platform/PreferenceStore.h"
#include "reviews/WeekReview.h"
#include "services/Analytics.h"
#include "state/AppState.h"
#include "state/DaySettling.h"
#include "state/Reviews.h"
#include "state/SidebarState.h"
#include "state/TaskActions.h"
#include "state/SessionStatus.h"
#include "stores/TodayViewModel.h"

#include <QJsonObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <utility>

namespace wendril::window {

StorageMirror::StorageMirror(AppState& state, PreferenceStore& preferences, QObject* parent)
    : QObject(parent), state_(state), preferences_(preferences)
{
}

void StorageMirror::copyIntoState()
{
    // Sidebar visibility and selection, the panel mode and the collapsed
    // pillars: the state reads its own four.
    state_.sidebar().restoreNavigationPreferences();
    // Missing and empty text both mean no date, which matches the mirror's habit of storing a
    // cleared mark as an empty string.
    auto day = [this](const QString& key) -> std::optional<QString> {
        const QString text = preferences_.string(key).value_or(QString());
        if (text.isEmpty())
            return std::nullopt;
        return text;
    };
    // Through the setters, so that a page built before the copy follows.
    state_.settling().setLastClosedDate(day(lastClosedDateKey));
    // Read back from the settling object, so that both holders end up with the same value.
    state_.todayVM().setLastClosedDate(state_.settling().lastClosedDate);
    state_.settling().setLastWeeklyReviewDate(day(lastWeeklyReviewDateKey));
    state_.todayVM().setLastWeeklyReviewDate(state_.settling().lastWeeklyReviewDate);
    state_.settling().setLastMorningPlanDate(day(lastMorningPlanDateKey));
    state_.todayVM().setLastMorningPlanDate(state_.settling().lastMorningPlanDate);
    // With nothing stored, power mode is off and the assistant is on.
    state_.session().setPowerMode(preferences_.boolean(powerModeKey).value_or(false));
    state_.session().setPemmoEnabled(preferences_.boolean(pemmoEnabledKey).value_or(true));
}

void StorageMirror::attach()
{
    // A second round of connections would play and record each ritual twice.
    if (attached_)
        return;
    attached_ = true;
    state_.sidebar().mirrorNavigationPreferences();
    connect(&state_.session(), &SessionStatus::isPemmoEnabledChanged, this,
        [this] { preferences_.setValue(pemmoEnabledKey, state_.session().isPemmoEnabled()); });
    connect(&state_.session(), &SessionStatus::isPowerModeChanged, this,
        [this] { preferences_.setValue(powerModeKey, state_.session().isPowerMode()); });
    // Taken before connecting, so the first signal is compared with the value already present and
    // not with nothing.
    seenMorning_ = state_.settling().lastMorningPlanDate;
    seenEvening_ = state_.settling().lastClosedDate;
    seenWeekly_ = state_.settling().lastWeeklyReviewDate;
    connect(&state_.settling(), &DaySettling::lastMorningPlanDateChanged, this, [this] { ritualMarkChanged(Ritual::MorningPlan); });
    connect(&state_.settling(), &DaySettling::lastClosedDateChanged, this, [this] { ritualMarkChanged(Ritual::EveningClose); });
    connect(&state_.settling(), &DaySettling::lastWeeklyReviewDateChanged, this, [this] { ritualMarkChanged(Ritual::WeeklyReview); });
}

void StorageMirror::ritualMarkChanged(Ritual ritual)
{
    // Points at the member for this ritual, so the comparison below is written once for all three.
    std::optional<QString>* seen = nullptr;
    std::optional<QString> now;
    switch (ritual) {
    case Ritual::MorningPlan:
        seen = &seenMorning_;
        now = state_.settling().lastMorningPlanDate;
        // Storing comes before the test for a new date, so a cleared mark is mirrored too.
        preferences_.setValue(lastMorningPlanDateKey, now.value_or(QString()));
        state_.todayVM().setLastMorningPlanDate(now);
        break;
    case Ritual::EveningClose:
        seen = &seenEvening_;
        now = state_.settling().lastClosedDate;
        preferences_.setValue(lastClosedDateKey, now.value_or(QString()));
        state_.todayVM().setLastClosedDate(now);
        break;
    case Ritual::WeeklyReview:
        seen = &seenWeekly_;
        now = state_.settling().lastWeeklyReviewDate;
        preferences_.setValue(lastWeeklyReviewDateKey, now.value_or(QString()));
        state_.todayVM().setLastWeeklyReviewDate(now);
        break;
    }
    // Replaced even when the mark is cleared: a day that is removed and then set again counts as
    // new and plays the completion again.
    const std::optional<QString> old = std::exchange(*seen, now);
    // The week handed over by the on-screen finish is taken with this
    // change, whether or not an event follows.
    std::optional<WeekReview> onScreen;
    if (ritual == Ritual::WeeklyReview)
        onScreen = state_.reviews().takeWeekMarkedOnScreen();
    if (!now || now->isEmpty() || old == now)
        return;
    if (state_.taskActions().playCompletion)
        state_.taskActions().playCompletion();
    if (ritual != Ritual::WeeklyReview) {
        record(ritual);
        return;
    }
    // Checked after the completion has played, so that does not depend on analytics being there.
    Analytics* analytics = state_.analytics();
    if (!analytics)
        return;
    if (onScreen) {
        analytics->trackWeeklyReviewCompleted(0, 0, onScreen, QStringLiteral("screen"));
        return;
    }
    // Marked by the assistant: the week is read first for the details.
    auto report = [](QPointer<AppState> state) -> QCoro::Task<> {
        // The pointer is a parameter so that it lives in the coroutine's frame; a capture would
        // vanish with the lambda when the calling function returns.
        auto loading = state->reviews().loadWeekReview();
        const std::optional<WeekReview> review = co_await loading;
        // The state may be destroyed during the wait, so it and its analytics are checked again.
        if (state && state->analytics())
            state->analytics()->trackWeeklyReviewCompleted(0, 0, review, QStringLiteral("pemmo"));
    };
    // The coroutine starts at once and runs on after this task object is dropped.
    [[maybe_unused]] auto reporting = report(QPointer<AppState>(&state_));
}

void StorageMirror::record(Ritual ritual)
{
    Analytics* analytics = state_.analytics();
    if (!analytics)
        return;
    switch (ritual) {
    case Ritual::MorningPlan:
        analytics->track(QStringLiteral("morning_start_confirmed"),
            QJsonObject{{QStringLiteral("big3_count"), 0}, {QStringLiteral("other_count"), 0}});
        break;
    case Ritual::EveningClose: analytics->trackEveningCloseConfirmed(0, 0, 0); break;
    // Reported by ritualMarkChanged, which has the week's details.
    case Ritual::WeeklyReview: break;
    }
}

}  // namespace wendril::window
