#pragma once

// The Planner page: the day toolbar with a hint to drag tasks into the shown
// day's plan, that day's calendar strip, the plan grid, and the backlog
// columns with the window's right-hand panel beside them. It owns the
// view model and keeps its observation in step with the active day, the
// shown day and the last closed day; it routes drops on the grid to the
// application state and drops back on the backlog to the task store, joins
// the drop targets' hover into one drag-session flag (the page itself only
// notices a drag over it, and refuses the drop), and publishes the order of
// the rows it shows for the keyboard.

#include "daypage/CalendarStripView.h"
#include "daypage/DayToolbarView.h"
#include "planmode/PlanModeSources.h"
#include "planning/PlanGridLayout.h"
#include "stores/TaskStore.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace wendril {

namespace design {
class DesignContext;
}

namespace daypage {
class CalendarStripView;
}

namespace stores {
class PlanModeViewModel;
}

namespace planmode {

class BacklogColumnsView;
class PlanGridView;

class PlanModeView : public QWidget {
    Q_OBJECT

public:
    static constexpr int topInset = 18;

    PlanModeView(const PlanModeSources& sources, design::DesignContext& context, daypage::DayChrome chrome,
        QWidget* parent = nullptr);
    ~PlanModeView() override;

    stores::PlanModeViewModel& model() const { return *model_; }
    PlanGridView* grid() const { return grid_; }
    BacklogColumnsView* backlog() const { return backlog_; }
    daypage::DayToolbarView* toolbar() const { return toolbar_; }
    daypage::CalendarStripView* strip() const { return strip_; }
    // The row under the grid: the backlog, then the side panel.
    QHBoxLayout* backlogRow() const { return backlogRow_; }

    // The window lends its right-hand panel to the page while the page
    // shows: it sits to the right of the backlog, under the grid, shown or
    // hidden as its owner left it. The owner keeps it: lending another (or
    // none) gives the first back as releaseSidePanel() does.
    void setSidePanel(QWidget* panel);
    // Takes the lent panel out of the page and hands it back, hidden and
    // without a parent (or in the place its owner already moved it to),
    // for its owner to place; none when none was lent.
    // The page gives it back by itself before it goes, so it never deletes it.
    QWidget* releaseSidePanel();
    QWidget* sidePanel() const { return sidePanel_; }

    bool isPageTargeted() const { return pageTargeted_; }
    bool isDragSessionActive() const;
    // How many times the observation was started, for the checks.
    int observationStarts() const { return starts_; }

    // A drop on a grid slot; whether it was taken.
    bool handleGridDrop(const QStringList& payload, const PlanGridLayout::Cell& cell);
    // One task dropped back on the backlog: taken out of the shown day's
    // plan when it was in it; what the write did (nothing when it was not).
    stores::TaskStore::UnplaceResult handleUnpin(const QString& taskId);
    // The ids of the rows shown, grid first, in screen order.
    QStringList visibleOrder() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ObservedDays {
        QDateTime activeDay;
        QDateTime shownDay;
        std::optional<QString> lastClosedDate;
        friend bool operator==(const ObservedDays&, const ObservedDays&) = default;
    };

    ObservedDays observedDays() const;
    void daysMayHaveMoved();
    void startObserving();
    void rebuildDayChrome();
    void updateVisibleTaskIds();
    void dragStateChanged();

    PlanModeSources sources_;
    design::DesignContext& context_;
    daypage::DayChrome chrome_;
    stores::PlanModeViewModel* model_;
    QVBoxLayout* layout_;
    QPointer<daypage::DayToolbarView> toolbar_;
    QPointer<daypage::CalendarStripView> strip_;
    QWidget* stripHolder_;
    PlanGridView* grid_;
    BacklogColumnsView* backlog_;
    QHBoxLayout* backlogRow_;
    QPointer<QWidget> sidePanel_;
    std::optional<ObservedDays> observed_;
    QDateTime chromeDay_;
    bool pageTargeted_ = false;
    bool lastDragActive_ = false;
    int starts_ = 0;
};

}  // namespace planmode
}  // namespace wendril
