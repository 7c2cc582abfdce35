#pragma once

// The settings page and its sections read off the session.

#include "settings/SettingsView.h"

namespace wendril {

class AppState;

namespace window {

settings::SettingsView::Sources settingsViewSources(AppState& state);
settings::PemmoSettingsSection::Sources pemmoSettingsSources(AppState& state);

}  // namespace window
}  // namespace wendril
