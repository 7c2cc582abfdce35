#pragma once

// A later day's page, for planning ahead: the day's record from its own view
// model in the shared day page host, with a toolbar for that day, drops on
// the page into the day's Other section and new tasks made on that day.

#include "daypage/DayPageData.h"

#include <QDateTime>
#include <QWidget>

#include <memory>

namespace wendril {

class AppState;

namespace design {
class DesignContext;
}

namespace stores {
class FutureDayViewModel;
}

namespace daypage {

class DayPlanPage;
struct DayChrome;

class FutureDayView : public QWidget {
    Q_OBJECT

public:
    FutureDayView(AppState& state, design::DesignContext& context, const DayChrome& chrome, const QDateTime& date,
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

    AppState& state_;
    std::unique_ptr<stores::FutureDayViewModel> viewModel_;
    DayPlanPage* page_;
    bool refreshQueued_ = false;
};

}  // namespace daypage
}  // namespace wendril
