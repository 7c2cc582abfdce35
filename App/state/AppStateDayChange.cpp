// A new active day while the program runs: every store, engine and flag
// that shows a day moves to it, in a fixed order; and the hooks the brief
// engine and the suggestion store call back through.

#include "state/AppState.h"

#include "days/DayNavigation.h"

namespace wendril {

void AppState::wireDayHooks()
{
    QPointer<AppState> weak(this);
    briefEngine_->isNetworkReachable = [weak] { return weak ? !weak->isOffline_ : true; };
    briefEngine_->mayRetry = [weak] { return weak ? weak->isPemmoEnabled_ : false; };
    suggestionStore_->onImplicitMorningCompletion = [weak](const QString& dayString) {
        if (weak)
            weak->parts_.aiSessionManager->recordRitualCompletion(
                RitualCompletionKind::MorningPlanning, dayString, weak->clock().now());
    };
}

void AppState::dayDidChange()
{
    if (!isDayStale_) {
        isDayStale_ = true;
        Q_EMIT isDayStaleChanged();
    }
    parts_.todayVM->dayDidChange();
    pruneSettledDays();
    // The sidebar's Today count belongs to the day it was started on.
    parts_.sidebarVM->restartObserving();

    const QDateTime anchor = parts_.todayVM->todayAnchor();
    followUpStore_->setActiveDay(anchor);
    if (parts_.pastItsDay->activeDay() != anchor)
        parts_.pastItsDay->dayDidChange(anchor);
    refreshCarrySuggestions();
    goalReviewStore_->refresh(anchor);
    // The assistant's side: a ritual left over from the old day ends unless
    // its reply is still coming in; the chips and the brief follow the day.
    pemmoDayChanged(anchor);

    if (viewedDay_) {
        const Calendar cal = calendar();
        const QDateTime viewed = cal.startOfDay(*viewedDay_);
        const QDateTime active = cal.startOfDay(anchor);
        if (sidebarSelection_.isPage(SidebarPage::Planner))
            setViewedDay(viewed > active ? std::optional<QDateTime>(viewed) : std::nullopt);
        else
            setViewedDay(viewed == active ? std::nullopt : std::optional<QDateTime>(viewed));
    }
}

void AppState::refreshCarrySuggestions()
{
    std::optional<QString> closed = lastClosedDate;
    if (!closed)
        closed = environment_.preferences.string(lastClosedDateKey);
    if (closed && closed->isEmpty())
        closed.reset();
    suggestionStore_->regenerate(parts_.todayVM->todayAnchor(), closed);
}

}  // namespace wendril
