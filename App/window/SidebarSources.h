#pragma once

// The sidebar, the list pages' toolbar and the assistant's sparkle read off
// the session.

#include "sidebar/PemmoSparkleButton.h"
#include "sidebar/SidebarView.h"
#include "sidebar/ToolbarView.h"

#include <functional>

namespace wendril {

class AppState;

namespace window {

sidebar::PemmoSparkleButton::Sources sparkleSources(AppState& state);
sidebar::SidebarView::Sources sidebarViewSources(AppState& state);
// The status icons' sources come from the window, which owns them.
sidebar::ToolbarView::Sources toolbarSources(AppState& state, design::SyncStatus& sync,
    design::ConnectionStatus& connections, std::function<void(const QString& section)> openSettings);

}  // namespace window
}  // namespace wendril
