#pragma once

// The page column under the toolbar: exactly one page, the one the sidebar
// selection names. A new selection (or another pillar or project id) builds
// the page afresh, so no state of the old page survives; the same selection
// keeps its page. The pages themselves come with their own views; until
// then each is a quiet placeholder naming the page.

#include "state/SidebarSelection.h"

#include <QWidget>

#include <functional>

namespace wendril {

class AppState;

namespace design {
class DesignContext;
}

namespace window {

// The page of one selection; the planner's page holds the right-hand panel
// beside its grid when one resolves.
class PlaceholderPage : public QWidget {
    Q_OBJECT

public:
    PlaceholderPage(design::DesignContext& context, const QString& pageType, const QString& title, QWidget* parent = nullptr);
    const QString& pageType() const { return pageType_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    QString pageType_;
    QString title_;
};

class ContentRouter : public QWidget {
    Q_OBJECT

public:
    // The type name of each selection's page, as the pages will be named.
    static QString pageType(const SidebarSelection& selection);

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
