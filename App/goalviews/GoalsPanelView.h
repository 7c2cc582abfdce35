#pragma once

#include "chrome/Banners.h"
#include "goalviews/GoalRowView.h"
#include "stores/GoalsPanelViewModel.h"

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QVariantAnimation>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace wendril {
class Analytics;
class Calendar;
class Clock;
class DatabaseManager;
class GoalStore;
class Reviews;
class SessionStatus;
class SidebarState;
class ToastManager;
namespace stores {
class SidebarViewModel;
class TodayViewModel;
}  // namespace stores
}  // namespace wendril

namespace wendril::goals {

// The goals of the year in the right-hand panel: Focus, Also this year,
// Later and Closed, each goal a row with its actions; adding, renaming and
// deleting goals in place; and the footer that starts the half-year review.
// Every write goes through the goal store; the rows redraw from the
// observations. Up and Down move between rows while one has the keyboard.
class GoalsPanelView : public QWidget {
    Q_OBJECT

public:
    // The goals it shows and writes, the review it starts, the pillars it
    // names, and whether the first pull is still awaited.
    struct Sources {
        DatabaseManager& db;
        const Clock& clock;
        std::function<Calendar()> calendar;
        SidebarState& sidebar;
        GoalStore& goalStore;
        Reviews& reviews;
        stores::SidebarViewModel& sidebarVM;
        SessionStatus& session;
        stores::TodayViewModel& todayVM;
        ToastManager& toastManager;
        // Asked at each use: the start-up may hand the client in later.
        std::function<Analytics*()> analytics;
    };

    GoalsPanelView(Sources sources, design::DesignContext& context,
        design::BannerDialogs& dialogs = design::BannerDialogs::messageBoxes(), QWidget* parent = nullptr);
    ~GoalsPanelView() override;

    stores::GoalsPanelViewModel& viewModel() { return viewModel_; }

    // What is on screen, for those who look: the rows in screen order with
    // their keys, the add row, the empty state, the footer.
    std::vector<GoalRowView*> rows() const;
    GoalRowView* row(const QString& key) const;
    QStringList keyOrder() const;
    QAbstractButton* addGoalButton() const { return addButton_; }
    QLineEdit* addGoalField() const { return addField_; }
    QWidget* addGoalHint() const { return addHint_; }
    QAbstractButton* emptyStateAction() const { return emptyAction_; }
    QString emptyStateText() const;
    QString footerText() const;
    QAbstractButton* startReviewButton() const { return startReview_; }
    QAbstractButton* closeButton() const { return close_; }
    QAbstractButton* laterLine() const { return laterLine_; }
    QAbstractButton* closedLine() const { return closedLine_; }
    // While a Later or Closed line opens or folds: its chevron's turn, and
    // the old picture of what lies below it, fading.
    QVariantAnimation* chevronTurn() const { return chevronTurn_; }
    QWidget* rowsCrossfade() const { return rowsCrossfade_; }
    QStringList sectionTitles() const;
    bool showsFocusHint() const { return focusHint_ != nullptr; }
    const std::optional<QString>& focusedRowKey() const { return focusedRowKey_; }

    void beginAddingGoal();
    void commitNewGoal();
    void commitRename();

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    struct RenameState {
        QString key;
        QString goalId;
        QString original;
        QString draft;
        // Its field has been shown and given the keyboard.
        bool fieldShown = false;
    };
    struct Row {
        QString key;
        Goal goal;
    };

    void scheduleRebuild();
    void rebuild();
    void buildSections(QVBoxLayout* column);
    QWidget* sectionTitle(const QString& title);
    QAbstractButton* collapsedLine(const QString& title, size_t count, bool expanded, bool* flag);
    QWidget* addGoalRow();
    QWidget* goalRow(const Row& row, GoalRowView::Style style);
    std::vector<Row> rowsOf(const std::vector<Goal>& goals) const;
    std::optional<QString> pillarName(const Goal& goal) const;
    void moveKeyFocus(const QString& from, int step);
    void beginRename(const Goal& goal, const QString& key);
    void requestDelete(const Goal& goal);
    void showFailure(const QString& reason);
    void disappear();
    bool hasGoals() const { return !viewModel_.sections().isEmpty(); }

    Sources sources_;
    design::DesignContext& context_;
    design::BannerDialogs& dialogs_;
    stores::GoalsPanelViewModel viewModel_;

    bool isLaterExpanded_ = false;
    bool isClosedExpanded_ = false;
    bool isAddingGoal_ = false;
    QString newGoalTitle_;
    bool isCreatingFirstGoal_ = false;
    bool hadGoals_ = false;
    std::optional<RenameState> rename_;
    std::optional<QString> focusedRowKey_;
    // The rows' keys in the order the last build showed them.
    QStringList shownKeys_;
    // A goal was added with Return in its field.
    bool addedByKeys_ = false;
    bool focusAddField_ = false;
    bool rebuilding_ = false;
    bool rebuildPending_ = false;

    QAbstractButton* close_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QWidget* content_ = nullptr;
    std::vector<std::pair<QString, GoalRowView*>> rows_;
    QAbstractButton* addButton_ = nullptr;
    QLineEdit* addField_ = nullptr;
    QWidget* addHint_ = nullptr;
    QAbstractButton* emptyAction_ = nullptr;
    QWidget* emptyText_ = nullptr;
    QWidget* focusHint_ = nullptr;
    QWidget* footerLabel_ = nullptr;
    QAbstractButton* startReview_ = nullptr;
    QAbstractButton* laterLine_ = nullptr;
    QAbstractButton* closedLine_ = nullptr;
    QStringList sectionTitles_;
    // The line being opened or folded, and the picture below it before.
    bool* turning_ = nullptr;
    QPixmap turnBefore_;
    QRect turnArea_;
    QPointer<QVariantAnimation> chevronTurn_;
    QPointer<QWidget> rowsCrossfade_;
};

}  // namespace wendril::goals
