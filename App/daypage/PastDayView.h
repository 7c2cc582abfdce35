#pragma once

// An earlier day's page, read only: the day's plan as the activity history
// rebuilds it, each task with what became of it, the evening after a thin
// rule, and a line of counts. A moved or carried task can be brought to
// today; on the unresolved day before today a carried task can be completed.

#include "daypage/DayToolbarView.h"
#include "planning/PastDay.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace wendril {

class SessionStatus;
class Calendar;
class Clock;
class DatabaseManager;
class SelectionState;
class ToastManager;

namespace design {
class DesignContext;
}

namespace rows {
class CheckboxView;
}

namespace stores {
class PastDayViewModel;
class SuggestionStore;
class TaskStore;
class TodayViewModel;
}  // namespace stores

namespace daypage {

namespace PastDayRules {

// The mark's symbol and the badge of an outcome ("→ Mar 3", "→ unscheduled",
// "done later", "carried"; empty for none).
QString markSymbol(const DayOutcome& outcome);
QString badge(const DayOutcome& outcome, const QLocale& locale = QLocale());
bool isStruck(const DayOutcome& outcome);
// "Planned 6 · Done 3 · Moved 1 · Carried 1 · Let go 1": every row counted once
// ("Let go" only when there is one).
QString footer(const PastDayRecord& record);

}  // namespace PastDayRules

class PastTaskRow : public QWidget {
    Q_OBJECT

public:
    PastTaskRow(design::DesignContext& context, const PastDayEntry& entry, bool isInteractive,
        std::function<void()> onCarriedToggle, std::function<void()> onBring, QWidget* parent = nullptr);

    const PastDayEntry& entry() const { return entry_; }
    // The checkbox of a carried task on the unresolved day before today.
    rows::CheckboxView* checkbox() const { return checkbox_; }
    bool hasMenu() const { return bool(onBring_); }
    QString badgeText() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    design::DesignContext& context_;
    PastDayEntry entry_;
    std::function<void()> onBring_;
    rows::CheckboxView* checkbox_ = nullptr;
};

class PastDayView : public QWidget {
    Q_OBJECT

public:
    // What the day's record is read from, what bringing a task to today and
    // completing a carried one write through, and the toolbar.
    struct Sources {
        DatabaseManager& db;
        const Clock& clock;
        std::function<Calendar()> calendar;
        stores::TodayViewModel& today;
        SelectionState& selection;
        stores::TaskStore& tasks;
        stores::SuggestionStore& suggestionStore;
        ToastManager& toasts;
        // The session's first-pull flag, which the empty state waits on.
        SessionStatus& session;
        DayToolbarView::Sources toolbar;
    };

    PastDayView(Sources sources, design::DesignContext& context, const DayChrome& chrome, const QDateTime& date,
        QWidget* parent = nullptr);
    ~PastDayView() override;

    const QDateTime& date() const { return date_; }
    stores::PastDayViewModel& viewModel() const { return *viewModel_; }
    QList<PastTaskRow*> rows() const;
    QWidget* toolbar() const { return toolbar_; }
    // The counts line, while the day has entries.
    QString footerText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    void reload();

    Sources sources_;
    design::DesignContext& context_;
    QDateTime date_;
    std::unique_ptr<stores::PastDayViewModel> viewModel_;
    QWidget* toolbar_;
    QVBoxLayout* column_;
    QPointer<QWidget> content_;
    QString footer_;
};

}  // namespace daypage
}  // namespace wendril
