#pragma once

// The page column under the toolbar: exactly one page, the one the sidebar
// selection names. A new selection (or another pillar or project id) builds
// the page afresh, so no state of the old page survives; the same selection
// keeps its page. The Planner's page also holds the window's right-hand
// panel, beside its backlog.

#include "state/SidebarSelection.h"

#include <QWidget>

#include <functional>

namespace wendril {

class AppState;

namespace design {
class DesignContext;
}

namespace window {

class ContentRouter : public QWidget {
    Q_OBJECT

public:
    ContentRouter(AppState& state, design::DesignContext& context, QWidget* parent = nullptr);

    QWidget* page() const { return page_; }
    // The planner's panel: built by the window, shown inside the planner page.
    void setPlannerPanel(QWidget* panel);

private:
    void route();

    AppState& state_;
    design::DesignContext& context_;
    QWidget* page_ = nullptr;
    QString shownRaw_;
    QWidget* plannerPanel_ = nullptr;
};

}  // namespace window
}  // namespace wendril
