#include "window/StorageMirror.h"

#include "services/Analytics.h"
#include "state/AppState.h"

#include <QJsonObject>

namespace wendril::window {

StorageMirror::StorageMirror(AppState& state, PreferenceStore& preferences, QObject* parent)
    : QObject(parent), state_(state), preferences_(preferences)
{
    recorder_ = [this](Ritual ritual) { record(ritual); };
    poll_.setInterval(250);
    connect(&poll_, &QTimer::timeout, this, &StorageMirror::checkRitualMarks);
}

void StorageMirror::copyIntoState()
{
    // Sidebar visibility and selection, the panel mode and the collapsed
    // pillars: the state reads its own four.
    state_.restoreNavigationPreferences();
    auto day = [this](const QString& key) -> std::optional<QString> {
        const QString text = preferences_.string(key).value_or(QString());
        if (text.isEmpty())
            return std::nullopt;
        return text;
    };
    state_.lastClosedDate = day(lastClosedDateKey);
    state_.todayVM().setLastClosedDate(state_.lastClosedDate);
    state_.lastWeeklyReviewDate = day(lastWeeklyReviewDateKey);
    state_.todayVM().setLastWeeklyReviewDate(state_.lastWeeklyReviewDate);
    state_.lastMorningPlanDate = day(lastMorningPlanDateKey);
    state_.todayVM().setLastMorningPlanDate(state_.lastMorningPlanDate);
    state_.setPowerMode(preferences_.boolean(powerModeKey).value_or(false));
    state_.setPemmoEnabled(preferences_.boolean(pemmoEnabledKey).value_or(true));
}

void StorageMirror::attach()
{
    if (attached_)
        return;
    attached_ = true;
    state_.mirrorNavigationPreferences();
    connect(&state_, &AppState::isPemmoEnabledChanged, this,
        [this] { preferences_.setValue(pemmoEnabledKey, state_.isPemmoEnabled()); });
    connect(&state_, &AppState::isPowerModeChanged, this,
        [this] { preferences_.setValue(powerModeKey, state_.isPowerMode()); });
    seenMorning_ = state_.lastMorningPlanDate;
    seenEvening_ = state_.lastClosedDate;
    seenWeekly_ = state_.lastWeeklyReviewDate;
    poll_.start();
}

void StorageMirror::checkRitualMarks()
{
    if (!attached_)
        return;
    const struct {
        Ritual ritual;
        std::optional<QString>* seen;
        const std::optional<QString>& now;
    } marks[] = {
        {Ritual::MorningPlan, &seenMorning_, state_.lastMorningPlanDate},
        {Ritual::EveningClose, &seenEvening_, state_.lastClosedDate},
        {Ritual::WeeklyReview, &seenWeekly_, state_.lastWeeklyReviewDate},
    };
    for (const auto& mark : marks) {
        if (*mark.seen == mark.now)
            continue;
        const std::optional<QString> old = *mark.seen;
        *mark.seen = mark.now;
        ritualMarkChanged(mark.ritual, old, mark.now);
    }
}

void StorageMirror::ritualMarkChanged(Ritual ritual, const std::optional<QString>& old, const std::optional<QString>& now)
{
    const QString text = now.value_or(QString());
    switch (ritual) {
    case Ritual::MorningPlan:
        preferences_.setValue(lastMorningPlanDateKey, text);
        state_.todayVM().setLastMorningPlanDate(now);
        break;
    case Ritual::EveningClose:
        preferences_.setValue(lastClosedDateKey, text);
        state_.todayVM().setLastClosedDate(now);
        break;
    case Ritual::WeeklyReview:
        preferences_.setValue(lastWeeklyReviewDateKey, text);
        state_.todayVM().setLastWeeklyReviewDate(now);
        break;
    }
    if (!text.isEmpty() && old != now && recorder_)
        recorder_(ritual);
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
    case Ritual::WeeklyReview:
        // The review's details come with the weekly review's own flow; the
        // mark alone says it was done.
        analytics->trackWeeklyReviewCompleted(0, 0, std::nullopt, QStringLiteral("pemmo"));
        break;
    }
}

}  // namespace wendril::window
