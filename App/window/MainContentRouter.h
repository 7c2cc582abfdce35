#pragma once

// The page column under the toolbar: exactly one page, the one the sidebar
// selection names. A new selection (or another pillar or project id) builds
// the page afresh, so no state of the old page survives; the same selection
// keeps its page. The window lends its right-hand panel to the Planner's
// page itself, and takes it back as the page goes (pageLeaving).

#include "state/SidebarSelection.h"

#include <QWidget>

#include <functional>

namespace wendril {

class AppState;

namespace design {
class DesignContext;
}

namespace window {

class MainContentRouter : public QWidget {
    Q_OBJECT

public:
    MainContentRouter(AppState& state, design::DesignContext& context, QWidget* parent = nullptr);

    QWidget* page() const { return page_; }

Q_SIGNALS:
    // Just before `page` is deleted for the next selection's page: what the
    // window lent it is still there to take back.
    void pageLeaving(QWidget* page);

private:
    void route();

    AppState& state_;
    design::DesignContext& context_;
    QWidget* page_ = nullptr;
    QString shownRaw_;
};

}  // namespace window
}  // namespace wendril
