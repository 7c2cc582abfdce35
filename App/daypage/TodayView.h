#pragma once

// The Today page: `TodayView` assembles the day's record from the Today view
// model and the stores, and shows it in `DayPlanPage`, which puts the first
// page (the hero and the three Big 3 lines) or, once the day has settled,
// the day toolbar above the settled plan.

#include "daypage/DayFirstPageHero.h"
#include "daypage/DayOneSlotView.h"
#include "daypage/DayPageData.h"
#include "daypage/DayPromptLine.h"
#include "daypage/DayToolbarView.h"
#include "daypage/FirstPageLine.h"
#include "planning/TodayHeader.h"
#include "sql/DatabaseWriter.h"
#include "stores/GoalsPanelViewModel.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace wendril {

class AppState;

namespace design {
class DesignContext;
class ScrollsSelectionIntoView;
}  // namespace design

namespace stores {
class TodayViewModel;
}

namespace daypage {

class DayPlanPage : public QWidget {
    Q_OBJECT

public:
    // Builds the toolbar the settled page shows, with the page's motion
    // namespace for the date's shared frame.
    using ToolbarBuilder = std::function<QWidget*(const std::optional<QString>& motion, QWidget* parent)>;

    struct Options {
        ToolbarBuilder toolbar;
        std::function<bool(const QStringList& ids)> onPageDrop;
        std::function<void()> onAddTask;
    };

    // The namespace in which the first page and the settled page share
    // their views' frames.
    static inline const QString motionNamespace = QStringLiteral("day-page");

    DayPlanPage(AppState& state, design::DesignContext& context, DayChrome chrome, Options options,
        QWidget* parent = nullptr);

    void setData(const DayPageData& data);
    const DayPageData& data() const { return data_; }
    TodayHeader::Stage stage() const { return stage_; }

    DayFirstPageHero* hero() const { return hero_; }
    FirstPageLines* lines() const { return lines_; }
    QWidget* toolbar() const { return toolbar_; }
    // Where the settled plan's sections go.
    QWidget* settledPlan() const { return settled_; }
    QScrollArea* list() const { return list_; }
    // The day-state line under the lines, when the day has one.
    DayPromptLine* promptLine() const { return prompt_; }
    // The first day's import slot under the lines, while it shows.
    DayOneSlotView* dayOneSlot() const { return dayOne_; }
    // What that slot shows now.
    TodayHeader::DayOne::Slot resolveDayOneSlot() const;
    int pulseTrigger() const { return pulseTrigger_; }
    // Draws the eye to the numerals.
    void pulse();

private:
    TodayHeader::Stage resolveStage() const;
    void rebuild();
    void refreshLines();
    void refreshPrompt();
    void refreshGoalsRow();
    void refreshDayOne();
    void countImport();
    std::optional<QString> armedGoalTitle() const;

    AppState& state_;
    design::DesignContext& context_;
    DayChrome chrome_;
    Options options_;
    DayPageData data_;
    bool hasData_ = false;
    TodayHeader::Stage stage_ = TodayHeader::Stage::FirstPage;
    QDateTime arrival_;
    QDateTime builtDay_;
    int pulseTrigger_ = 0;
    QVBoxLayout* column_;
    QScrollArea* list_;
    QWidget* listContent_ = nullptr;
    QPointer<QWidget> toolbar_;
    QPointer<DayFirstPageHero> hero_;
    QPointer<FirstPageLines> lines_;
    QPointer<QWidget> settled_;
    QPointer<DayPromptLine> prompt_;
    QPointer<DayOneSlotView> dayOne_;
    // Days since each focus goal last moved, for the goal chips.
    stores::GoalsPanelViewModel goalsModel_;
    std::optional<Observation> importCount_;
    std::optional<IntegrationProvider> countedProvider_;
    int importedCount_ = 0;
    QStringList goalsRowKey_;
    QWidget* promptSlot_ = nullptr;
    std::optional<bool> wasFinished_;
    design::ScrollsSelectionIntoView* scroller_;
};

class TodayView : public QWidget {
    Q_OBJECT

public:
    TodayView(AppState& state, design::DesignContext& context, DayChrome chrome, QWidget* parent = nullptr);

    DayPlanPage* page() const { return page_; }
    // The record as it stands now.
    DayPageData record() const;

private:
    void refresh();
    void watchEarlierBig3();

    AppState& state_;
    stores::TodayViewModel& viewModel_;
    DayPlanPage* page_;
    bool refreshQueued_ = false;
};

}  // namespace daypage
}  // namespace wendril
