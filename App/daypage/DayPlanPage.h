#pragma once

// The page of one planning day, today or a later one: the first page (the
// hero, the three Big 3 lines, the Day One slot, then Other and Evening) or,
// once the day has settled, the toolbar, the calendar band and the plan
// sections. The stage comes from the core's rule; when the third line fills,
// a short beat holds the first page (the lines pulse), then the page settles
// with a glide of the views both pages share.

#include "daypage/CalendarStripView.h"
#include "daypage/DayFirstPageHero.h"
#include "daypage/DayOneSlotView.h"
#include "daypage/DayPageData.h"
#include "daypage/DayPlanSectionsView.h"
#include "daypage/DayPromptLine.h"
#include "daypage/DayToolbarView.h"
#include "daypage/FirstPageLine.h"
#include "daypage/SettleGlide.h"
#include "planning/TodayHeader.h"
#include "sql/DatabaseWriter.h"
#include "stores/GoalsPanelViewModel.h"
#include "suggestions/SuggestionListView.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

#include <functional>
#include <optional>

class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace wendril {

class AppState;
class SessionStatus;
class DaySettling;
class Drops;
class GoalStore;
class IntegrationManager;
class PreferenceStore;
class Reviews;
class SelectionState;
class SidebarState;
class SyncEngine;
class ToastManager;

namespace design {
class DesignContext;
class ScrollsSelectionIntoView;
}  // namespace design

namespace stores {
class SuggestionStore;
class TodayViewModel;
}  // namespace stores

namespace daypage {

namespace DayStage {

// The beat after the third line: the pulse, then the settle.
inline constexpr int pulseAfterMs = 640;
inline constexpr int settleAfterPulseMs = 760;
inline constexpr int reducedBeatMs = 200;
// The settle's change: a glide, or a plain change under reduce motion.
inline constexpr int glideMs = 680;
inline constexpr int reducedChangeMs = 250;

// Holding keeps the first page while the beat runs: only from a first page
// already drawn, with a full Big 3, no settled record and no finished beat.
bool isHolding(std::optional<TodayHeader::Stage> shown, int big3Rows, bool isSettled, bool beatDone);

}  // namespace DayStage

class DayPlanPage : public QWidget {
    Q_OBJECT

public:
    // Builds the toolbar the settled page shows, with the page's motion
    // namespace for the date's shared frame.
    using ToolbarBuilder = std::function<QWidget*(const std::optional<QString>& motion, QWidget* parent)>;

    // What the page reads and writes, and what its parts are built with.
    struct Sources {
        // The day plans and imports it counts, the clock and the calendar.
        pickers::CalendarSources days;
        stores::TodayViewModel& today;
        SelectionState& selection;
        DaySettling& settling;
        Drops& drops;
        GoalStore& goals;
        IntegrationManager& integrations;
        SyncEngine& sync;
        Reviews& reviews;
        PreferenceStore& preferences;
        stores::SuggestionStore& suggestionStore;
        ToastManager& toasts;
        SidebarState& sidebar;
        // The whole state for the task menus, which build over it.
        AppState& state;
        // The session's first-pull flag.
        SessionStatus& session;
        DayFirstPageHero::Sources hero;
        FirstPageLine::Sources lines;
        DayPlanSectionsView::Sources sections;
        suggestions::SuggestionListView::Sources suggestions;
    };

    struct Options {
        ToolbarBuilder toolbar;
        std::function<bool(const QStringList& ids)> onPageDrop;
        std::function<void()> onAddTask;
    };

    // The namespace in which the first page and the settled page share
    // their views' frames.
    static inline const QString motionNamespace = QStringLiteral("day-page");
    static inline const QString bandFrameId = QStringLiteral("day-page-band");
    static constexpr int pageTopInset = 18;

    DayPlanPage(Sources sources, design::DesignContext& context, DayChrome chrome, Options options,
        QWidget* parent = nullptr);
    ~DayPlanPage() override;

    void setData(const DayPageData& data);
    const DayPageData& data() const { return data_; }
    TodayHeader::Stage stage() const { return stage_; }
    bool isHoldingSettle() const;
    bool isBeatRunning() const;

    DayFirstPageHero* hero() const { return hero_; }
    FirstPageLines* lines() const { return lines_; }
    QWidget* toolbar() const { return toolbar_; }
    // The plan sections (Other and Evening on the first page).
    DayPlanSectionsView* sections() const { return sections_; }
    CalendarStripView* strip() const { return strip_; }
    QScrollArea* list() const { return list_; }
    // The day-state line, when the day has one.
    DayPromptLine* promptLine() const { return prompt_; }
    // The first day's import slot under the lines, while it shows.
    DayOneSlotView* dayOneSlot() const { return dayOne_; }
    // What that slot shows now.
    TodayHeader::DayOne::Slot resolveDayOneSlot() const;
    int pulseTrigger() const { return pulseTrigger_; }
    // Draws the eye to the numerals.
    void pulse();
    // The first page's settle button: settles whatever the lines hold.
    void settle();
    // The glide of the last settle, while it runs.
    SettleGlide* glide() const { return glide_; }
    // The rows' glide of the last drop, while it runs.
    DropGlide* dropGlide() const { return dropGlide_; }
    // Runs a drop's write; with motion, once the plan it makes arrives, the
    // rows glide to their new places.
    bool dropWithMotion(const std::function<bool()>& drop);
    // The day's header as the page resolves it now.
    TodayHeader::Header header() const;
    // The suggestion list, where it shows (first page, or opened settled).
    suggestions::SuggestionListView* suggestionList() const { return suggestionList_; }
    // The settled page's "N more for today" line.
    suggestions::SettledSuggestionsLine* settledLine() const { return settledLine_; }
    bool isListOpen() const { return isListOpen_; }
    bool isListExpanded() const { return isListExpanded_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TodayHeader::Stage resolveStage() const;
    void rebuild();
    void buildSections(QVBoxLayout* content);
    void refreshSections();
    void refreshBand();
    void refreshLines();
    void refreshPrompt();
    void refreshGoalsRow();
    // Clears this day's focus-goal arm when its goal leaves the goals row.
    void focusGoalsChanged();
    void refreshDayOne();
    void refreshDayOneSlot(const TodayHeader::DayOne::Slot& slot);
    void countImport();
    void publishVisibleIds();
    std::vector<TodayHeader::Suggestion> suggestionRows() const;
    suggestions::SuggestionListContent listContent(const TodayHeader::Header& header, bool withSettle);
    // The suggestion list, its rows opening their task's menu.
    suggestions::SuggestionListView* newSuggestionList(suggestions::SuggestionListContent content, QWidget* parent);
    void refreshSuggestions();
    QWidget* settledList();
    void setListExpanded(bool expanded);
    std::optional<QString> armedGoalTitle() const;
    std::optional<QString> motion() const;
    int dueCount() const;
    // The strip's due count was clicked: the opened suggestions glide into
    // the middle of the page.
    void scrollToSuggestions();
    void fadeSettledList(QWidget* list, bool in);
    // Every planned row done or let go, and at least one done.
    bool isFinished() const;
    bool isActiveDay() const;

    void arrive();
    void leave();
    void big3RowsChanged(int count);
    void holdThenSettle();
    void settleWithMotion(const std::function<void()>& body);
    void finishBeat(std::optional<int> step);
    void cancelBeat();
    std::vector<std::pair<QString, QWidget*>> planRows() const;
    void playDropMotion();

    Sources sources_;
    design::DesignContext& context_;
    DayChrome chrome_;
    Options options_;
    DayPageData data_;
    bool hasData_ = false;
    TodayHeader::Stage stage_ = TodayHeader::Stage::FirstPage;
    std::optional<TodayHeader::Stage> shownStage_;
    QDateTime arrival_;
    QDateTime builtDay_;
    int pulseTrigger_ = 0;
    int big3Count_ = -1;
    bool beatDone_ = false;
    bool arrived_ = false;
    // The beat: one timer whose next step is held here; stopping it cancels.
    QTimer* beat_;
    std::function<void()> beatStep_;
    std::optional<int> beatFillStep_;
    QVBoxLayout* column_;
    QScrollArea* list_;
    QWidget* listContent_ = nullptr;
    QPointer<QWidget> toolbar_;
    QPointer<CalendarStripView> strip_;
    // The due count the settled band was built with (-1: no band).
    std::optional<int> bandDue_;
    QPointer<DayFirstPageHero> hero_;
    QPointer<FirstPageLines> lines_;
    QPointer<DayPlanSectionsView> sections_;
    QPointer<QWidget> sectionsHost_;
    QPointer<DayPromptLine> prompt_;
    QPointer<DayOneSlotView> dayOne_;
    QPointer<SettleGlide> glide_;
    // A drop's rows as they stood, until the plan the drop makes arrives.
    std::optional<DropGlide::Frames> dropBefore_;
    QStringList dropPlanIds_;
    QDeadlineTimer dropDeadline_;
    QPointer<DropGlide> dropGlide_;
    QPointer<suggestions::SuggestionListView> suggestionList_;
    QPointer<suggestions::SuggestionFootLine> footLine_;
    QPointer<suggestions::SettledSuggestionsLine> settledLine_;
    QPointer<QVariantAnimation> suggestionsScroll_;
    bool isListExpanded_ = false;
    bool isListOpen_ = false;
    // Days since each focus goal last moved, for the goal chips.
    stores::GoalsPanelViewModel goalsModel_;
    std::optional<Observation> importCount_;
    std::optional<IntegrationProvider> countedProvider_;
    int importedCount_ = 0;
    QStringList goalsRowKey_;
    // The ids of the goals row as last seen; none before the first look.
    std::optional<QStringList> focusGoalIds_;
    QWidget* promptSlot_ = nullptr;
    std::optional<bool> wasFinished_;
    design::ScrollsSelectionIntoView* scroller_;
};

}  // namespace daypage
}  // namespace wendril
