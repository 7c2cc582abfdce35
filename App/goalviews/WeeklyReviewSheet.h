#pragma once

#include "daypage/PastItsDaySheet.h"
#include "reviews/WeekReview.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace wendril {
class Drops;
class GoalStore;
class MenuCommands;
class Reviews;
class SelectionState;
class SessionStatus;
class SidebarState;
class ToastManager;
namespace stores {
class PastItsDayStore;
class TodayViewModel;
class WeeklyReviewViewModel;
}  // namespace stores
}  // namespace wendril

namespace wendril::design {
class DesignContext;
class ToastContainerView;
}

namespace wendril::goals {

// The weekly review, a window-modal sheet over one week: the Big 3 of each
// day as dots, the tasks finished per pillar against its target, the tasks
// that passed their day, and the focus goals (renamed, unstarred or
// completed from here). "Done" marks the week reviewed; the close button
// leaves it due. The sheet follows its model and closes itself when the
// state lets go of it; its scroll area grows with its content up to the
// parent window's height.
class WeeklyReviewSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 560;
    // The hairline around the sheet.
    static constexpr int edge = 1;
    static constexpr int minimumBody = 360;

    // The review's owner, the goals it edits, and what opening the
    // past-its-day list over it takes.
    struct Sources {
        Reviews& reviews;
        SidebarState& sidebar;
        SessionStatus& session;
        ToastManager& toastManager;
        stores::TodayViewModel& todayVM;
        GoalStore& goalStore;
        Drops& drops;
        stores::PastItsDayStore& pastItsDay;
        SelectionState& selection;
        MenuCommands& menus;
        // Builds the past-its-day sheet, parented to the review.
        std::function<QDialog*(design::DesignContext& context, QWidget* parent)> pastItsDaySheet;
    };

    WeeklyReviewSheet(Sources sources, stores::WeeklyReviewViewModel& model, design::DesignContext& context,
        QWidget* parent = nullptr);
    ~WeeklyReviewSheet() override;

    QDialog* pastItsDaySheet() const { return pastItsDaySheet_; }
    // The toasts shown inside the sheet.
    design::ToastContainerView* toasts() const { return toasts_; }

    // What is on screen, for those who look.
    QAbstractButton* closeButton() const { return close_; }
    QPushButton* doneButton() const { return done_; }
    QAbstractButton* pemmoButton() const { return pemmo_; }
    QAbstractButton* pastItsDayButton() const { return pastItsDay_; }
    QStringList blockTitles() const { return blockTitles_; }
    QStringList pillarRowNames() const { return pillarNames_; }
    QString receiptText() const { return receipt_; }
    bool showsEmptyState() const { return showsEmpty_; }
    std::vector<QWidget*> dayColumns() const { return dayColumns_; }
    std::vector<QWidget*> pillarBars() const { return pillarBars_; }
    std::vector<QWidget*> focusRows() const { return focusRows_; }
    QLineEdit* renameField() const { return renameField_; }
    QMenu* buildFocusMenu(const WeekReview::FocusGoal& goal, QWidget* parent);
    int bodyLimit() const;
    int scrollHeight() const;
    void commitRename();

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    struct Rename {
        QString goalId;
        QString original;
        QString draft;
        // Its field has had the keyboard.
        bool fieldFocused = false;
    };

    void scheduleRebuild();
    void rebuild();
    void buildContent(QVBoxLayout* column, const WeekReview& week);
    QWidget* sectionTitle(const QString& text);
    QWidget* big3Block(const WeekReview& week);
    QWidget* pillarsBlock(const WeekReview& week);
    QWidget* pastItsDayRow(const QString& line, int count);
    QWidget* focusBlock(const WeekReview& week);
    void openPastItsDay();
    void updatePastItsDaySheet();
    void updateSizes();
    void updateShortcuts();
    // The close button's help and name say whether the review stays due.
    void updateCloseHelp();
    void beginRename(const WeekReview::FocusGoal& goal);
    void complete(const WeekReview::FocusGoal& goal);

    Sources sources_;
    QPointer<stores::WeeklyReviewViewModel> model_;
    design::DesignContext& context_;
    QPointer<QDialog> pastItsDaySheet_;
    QPointer<QWidget> parentWindow_;

    std::optional<Rename> rename_;
    bool rebuildPending_ = false;
    bool rebuilding_ = false;

    QWidget* header_ = nullptr;
    QWidget* footer_ = nullptr;
    QAbstractButton* close_ = nullptr;
    QPushButton* done_ = nullptr;
    QAbstractButton* pemmo_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    design::ToastContainerView* toasts_ = nullptr;
    QWidget* content_ = nullptr;
    QString eyebrow_;
    QString title_;
    QString receipt_;
    bool showsEmpty_ = false;
    QStringList blockTitles_;
    QStringList pillarNames_;
    QAbstractButton* pastItsDay_ = nullptr;
    std::vector<QWidget*> dayColumns_;
    std::vector<QWidget*> pillarBars_;
    std::vector<QWidget*> focusRows_;
    std::vector<QString> focusGoalIds_;
    QLineEdit* renameField_ = nullptr;
    QWidget* eyebrowLabel_ = nullptr;
    QWidget* titleLabel_ = nullptr;
};

}  // namespace wendril::goals
