// The application state's side of the assistant: the day change of its
// services, and the hooks the session manager reads and calls.

#include "state/PemmoHooks.h"

#include "state/AppState.h"
#include "state/DayChange.h"
#include "state/DaySettling.h"
#include "state/SessionStatus.h"

#include "assistant/ActiveRitual.h"
#include "assistant/ChipContext.h"
#include "brief/BriefContent.h"
#include "days/DayNavigation.h"
#include "integrations/IntegrationManager.h"
#include "models/DailyBrief.h"
#include "pemmo/AISessionManager.h"
#include "pemmo/BriefEngine.h"
#include "pemmo/ChipContextStore.h"
#include "stores/TodayViewModel.h"

namespace wendril {

// Keeps no data of its own beyond a reference to the application state: a hook looks up the owning
// service when it is called, so an answer is as current as that service. Most hooks pass one read
// or one write straight through. Two do more: the day change retires the running ritual before it
// moves the chips and the brief, and the brief marker reduces the active brief to a payload or to
// nothing.
PemmoHooks::PemmoHooks(AppState& state) : state_(state) {}

void PemmoHooks::pemmoDayChanged(const QDateTime& activeDay)
{
    AISessionManager& manager = state_.aiSessionManager();
    // The ritual is copied out first, so it can be recorded as expired and then cleared. One that
    // is still streaming stays active, and nothing here comes back to it when the stream ends.
    if (const std::optional<ActiveRitual> ritual = manager.rituals().activeRitual();
        ritual && !manager.turns().isSessionStreaming(ritual->sessionId)) {
        manager.rituals().setLastExpiredRitual(ritual);
        manager.rituals().setActiveRitual(std::nullopt);
    }
    state_.chipContextStore().moveToDay(activeDay);
    state_.briefEngine().dayDidChange(activeDay);
    if (state_.session().isPemmoEnabled()) {
        // The result is neither awaited nor checked, so the day change does not depend on a brief
        // being made. The engine has been told of the new day above even when the assistant is
        // switched off.
        [[maybe_unused]] auto brief = state_.briefEngine().generateIfNeeded(activeDay);
    }
}

std::optional<QString> PemmoHooks::lastClosedDay() const
{
    return state_.settling().lastClosedDate;
}

// The assistant's ritual completions go through the setters, so that every
// view of the marks and the stored-state mirror hear of them.
void PemmoHooks::setLastMorningPlanDay(const QString& day)
{
    state_.settling().setLastMorningPlanDate(day);
}

void PemmoHooks::setLastClosedDay(const QString& day)
{
    state_.settling().setLastClosedDate(day);
}

void PemmoHooks::setLastWeeklyReviewDay(const QString& day)
{
    state_.settling().setLastWeeklyReviewDate(day);
}

void PemmoHooks::acknowledgeStaleDay()
{
    state_.dayChange().acknowledgeDayStale();
}

QDateTime PemmoHooks::todayAnchorDay() const
{
    return state_.todayVM().todayAnchor();
}

std::optional<QString> PemmoHooks::historyStart() const
{
    return state_.todayVM().historyStartDay();
}

bool PemmoHooks::weeklyReviewPending() const
{
    return state_.todayVM().isWeeklyReviewPending();
}

bool PemmoHooks::dayIsStale() const
{
    return state_.dayChange().isDayStale();
}

ChipContextStore* PemmoHooks::chipContexts() const
{
    return &state_.chipContextStore();
}

QStringList PemmoHooks::brokenIntegrationProviders() const
{
    return state_.integrationManager().brokenProviders();
}

std::optional<BriefMarkerPayload> PemmoHooks::briefMarker() const
{
    const std::optional<DailyBrief>& brief = state_.briefEngine().activeBrief();
    // A brief in another status gives no marker, even if it already holds content.
    if (!brief || brief->status != BriefStatus::Generated || !brief->content)
        return std::nullopt;
    // Content that does not parse counts as no marker, so the exception does not reach the caller.
    try {
        return BriefMarkerPayload(BriefContent::parse(*brief->content));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace wendril
