#pragma once

#include "goalviews/ReviewChoiceBar.h"
#include "stores/GoalReviewStore.h"

#include <QDialog>
#include <QPointer>
#include <QVariantAnimation>
#include <QString>

#include <optional>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace wendril {
class Reviews;
namespace stores {
class SidebarViewModel;
}  // namespace stores
}

namespace wendril::design {
class DesignContext;
class ElidedLabel;
}  // namespace wendril::design

namespace wendril::goals {

// The half-year goal review, a window-modal sheet of three steps over one
// review model: what happened to each goal, what the next half is for (at
// most three stars, new goals typed on the spot), and the next step of each
// focus goal. Closing keeps the answers as a draft; "Not this time" closes
// the window until the next date; "Finish" writes the review. The sheet
// closes itself when the state lets go of its review.
class GoalReviewSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 560;
    // The steps' content stands this far in from the sheet's sides.
    static constexpr int stepInset = 24;
    static constexpr int scrollHeight = 380;

    GoalReviewSheet(Reviews& reviews, stores::SidebarViewModel& sidebar, GoalReviewViewModel& review,
        design::DesignContext& context, QWidget* parent = nullptr);

    // What is on screen, for those who look.
    QString counterText() const;
    QString stepTitleText() const;
    QString hintText() const;
    QAbstractButton* closeButton() const { return close_; }
    QPushButton* leadingButton() const { return leading_; }
    QPushButton* primaryButton() const { return primary_; }
    std::vector<ReviewChoiceBar*> choiceBars() const { return choiceBars_; }
    QAbstractButton* starButton(const QString& key) const;
    QAbstractButton* removeButton(const QString& key) const;
    QAbstractButton* addGoalButton() const { return addButton_; }
    QLineEdit* newGoalField() const { return newGoalField_; }
    QComboBox* pillarMenu() const { return pillarMenu_; }
    QWidget* titleHint() const { return titleHint_; }
    QString capReasonText() const;
    QVariantAnimation* capReasonFade() const { return capReasonFade_; }
    QWidget* capReasonCrossfade() const { return capReasonCrossfade_; }
    QString emptyLineText() const;
    QLineEdit* nextStepField(const QString& key) const;
    std::vector<QLineEdit*> nextStepFields() const;

protected:
    void reject() override;

private:
    using Step = GoalReviewViewModel::Step;

    void scheduleRebuild();
    void rebuild();
    void buildOutcomes(QVBoxLayout* column);
    void buildFocus(QVBoxLayout* column);
    void buildNextSteps(QVBoxLayout* column);
    // `pillar`: the id of the goal's pillar, if any.
    QWidget* focusRow(const QString& key, const QString& title, const std::optional<QString>& pillar, bool removable);
    QWidget* emptyLine(const QString& text);
    std::optional<QString> pillarName(const std::optional<QString>& id) const;
    // The pillars as they stand now: the focus rows' pillar names and the
    // new goal's pillar menu, in place.
    void followPillars();
    void fillPillarMenu();
    void stepChanged();
    void commitNewGoal();
    void addTypedGoal();
    void submitNextStep(size_t index);
    void pressPrimary();
    void closeKeepingAnswers();
    void updateDefaultButton();
    void styleField(QLineEdit* field);

    Reviews& reviews_;
    stores::SidebarViewModel& sidebar_;
    QPointer<GoalReviewViewModel> review_;
    design::DesignContext& context_;

    bool isAddingGoal_ = false;
    QString newGoalTitle_;
    std::optional<QString> newGoalFolderId_;
    bool focusNewGoal_ = false;
    bool rebuildPending_ = false;

    design::ElidedLabel* counter_ = nullptr;
    design::ElidedLabel* title_ = nullptr;
    design::ElidedLabel* stepTitle_ = nullptr;
    design::ElidedLabel* hint_ = nullptr;
    QAbstractButton* close_ = nullptr;
    QWidget* stepContent_ = nullptr;
    QVBoxLayout* stepHost_ = nullptr;
    QPushButton* leading_ = nullptr;
    QPushButton* primary_ = nullptr;

    std::vector<ReviewChoiceBar*> choiceBars_;
    std::vector<std::pair<QString, QAbstractButton*>> stars_;
    std::vector<std::pair<QString, QAbstractButton*>> removes_;
    QAbstractButton* addButton_ = nullptr;
    QLineEdit* newGoalField_ = nullptr;
    QComboBox* pillarMenu_ = nullptr;
    // Each focus row's pillar name with the pillar's id.
    std::vector<std::pair<design::ElidedLabel*, QString>> pillarLabels_;
    QWidget* titleHint_ = nullptr;
    design::ElidedLabel* capReason_ = nullptr;
    // The star-limit sentence fades in when it comes and its picture fades
    // out where it stood when it goes.
    QPointer<QVariantAnimation> capReasonFade_;
    QPointer<QWidget> capReasonCrossfade_;
    design::ElidedLabel* emptyLine_ = nullptr;
    std::vector<std::pair<QString, QLineEdit*>> nextStepFields_;
};

}  // namespace wendril::goals
