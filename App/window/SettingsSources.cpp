/*
 * Builds the settings page's record from the session, with the account, about and assistant
 * sections nested inside it. Callbacks that run later hold the state weakly, while the other
 * entries are read from it at once.
 */
#include "window/SettingsSources.h"

#include "api/WendrilAPI.h"
#include "state/AppState.h"
#include "state/AuthManager.h"
#include "state/Reviews.h"

#include <QPointer>

namespace wendril::window {

settings::SettingsView::Sources settingsViewSources(AppState& state)
{
    // Becomes null when the state is destroyed, so a late logout does nothing and a late analytics
    // lookup gives null.
    QPointer<AppState> weak(&state);
    settings::AccountSettingsSection::Sources account{state.db(), state.clock(), state.calendarSource(),
        state.preferences(), [weak] {
            // The manager is checked as well, since a session may have none.
            if (weak && weak->authManager())
                weak->authManager()->logout();
        },
        &state.toastManager(), !state.api().hasBackend()};
    settings::AboutSettingsSection::Sources about{
        state.feedbackSubmitter(), state.clock(), state.toastManager(), QPointer<QObject>(&state)};
    return {state.sidebar(), state.db(), state.preferences(), state.clock(), state.calendarSource(),
        state.folderStore(), state.reviews().goalReviewStore(), state.integrationManager(), state.toastManager(),
        [weak] { return weak ? weak->analytics() : nullptr; }, pemmoSettingsSources(state), std::move(account),
        std::move(about)};
}

settings::PemmoSettingsSection::Sources pemmoSettingsSources(AppState& state)
{
    return {state.session(), state.preferences(), state.aiSessionManager(), state.db(), state.toastManager(),
        state.clock()};
}

}  // namespace wendril::window
