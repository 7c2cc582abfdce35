#pragma once

// A later day's page, for planning ahead: the day's record from its own view
// model in the shared day page host, with a toolbar for that day, drops on
// the page into the day's Other section and new tasks made on that day.

#include "daypage/DayPageData.h"
#include "daypage/DayPlanPage.h"
#include "daypage/DayToolbarView.h"

#include <QDateTime>
#include <QWidget>

#include <memory>

namespace wendril {

class Calendar;
class DatabaseManager;
class Drops;
class SidebarState;
class TaskActions;

namespace design {
class DesignContext;
}

namespace stores {
class FutureDayViewModel;
}

namespace daypage {

class FutureDayView : public QWidget {
    Q_OBJECT

public:
    // What the day's model reads, what its drops and new tasks write
    // through, and the page and toolbar.
    struct Sources {
        DatabaseManager& db;
        std::function<Calendar()> calendar;
        Drops& drops;
        TaskActions& actions;
        SidebarState& sidebar;
        DayPlanPage::Sources page;
        DayToolbarView::Sources toolbar;
    };

    FutureDayView(Sources sources, design::DesignContext& context, const DayChrome& chrome, const QDateTime& date,
        QWidget* parent = nullptr);
    ~FutureDayView() override;

    DayPlanPage* page() const { return page_; }
    stores::FutureDayViewModel& viewModel() const { return *viewModel_; }
    DayPageData record() const;
    // Tasks dropped on the page: the end of the day's Other section.
    bool dropOnPage(const QStringList& payload);
    // An untitled task on the day, then its title gets the focus.
    void addTask();

private:
    void refresh();

    Sources sources_;
    std::unique_ptr<stores::FutureDayViewModel> viewModel_;
    DayPlanPage* page_;
    bool refreshQueued_ = false;
};

}  // namespace daypage
}  // namespace wendril
