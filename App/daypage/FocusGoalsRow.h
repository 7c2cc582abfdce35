#pragma once

// The goals in focus on the first page, one chip each (at most three),
// saying which of the day's lines serve the goal. A chip arms its goal: the
// next task written on an empty line then serves it. From a chip the user
// renames the goal in place, takes it out of focus, marks it done or opens
// the goals panel.

#include "models/Goal.h"
#include "viewlogic/FocusGoals.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QHBoxLayout;

namespace wendril {

class Calendar;
class Drops;
class GoalStore;
class SidebarState;
class ToastManager;

namespace design {
class DesignContext;
class HoverFade;
}

namespace daypage {

class FocusGoalChip : public QAbstractButton {
    Q_OBJECT

public:
    FocusGoalChip(design::DesignContext& context, const QString& title, QWidget* parent = nullptr);
    void setServed(bool served);
    void setArmed(bool armed);
    bool isArmed() const { return armed_; }
    QColor textColor() const;
    QColor fill() const;
    QSize sizeHint() const override;
    // The symbol and an ellipsis: the title is cut at its tail before the
    // chip grows past the row.
    QSize minimumSizeHint() const override;
    const design::HoverFade& hover() const { return *hover_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    design::DesignContext& context_;
    bool served_ = false;
    bool armed_ = false;
    design::HoverFade* hover_ = nullptr;
    // 0 at rest, 1 under the pointer or with the keyboard's focus.
    double hoverAmount() const;
};

class FocusGoalsRow : public QWidget {
    Q_OBJECT

public:
    // `goals` in display order; `servedLines` by goal id; `daysSinceMoved`
    // by goal id, absent when never.
    FocusGoalsRow(GoalStore& goalStore, Drops& drops, SidebarState& sidebar, ToastManager& toasts,
        std::function<Calendar()> calendar, design::DesignContext& context, const QDateTime& day,
        std::vector<Goal> goals, FocusGoals::ServedLines servedLines, bool hasEmptyLine,
        std::map<QString, int> daysSinceMoved = {}, QWidget* parent = nullptr);
    ~FocusGoalsRow() override;

    FocusGoalChip* chip(const QString& goalId) const;
    QLineEdit* renameField() const { return renameField_; }

    void toggleArm(const Goal& goal);
    void beginRename(const Goal& goal);
    void commitRename();
    void cancelRename();
    void removeFromFocus(const Goal& goal);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct RenameState {
        QString goalId;
        QString original;
    };

    void rebuild();
    // Writes the edited title unless it is blank or unchanged; a refused
    // write shows its reason as a toast.
    void saveRename(const RenameState& edit, const QString& draft);
    void refreshArms();
    void showMenu(const Goal& goal, const QPoint& at);
    const Goal* goalOf(QObject* chip) const;
    QString dayString() const;

    GoalStore& goalStore_;
    Drops& drops_;
    SidebarState& sidebar_;
    ToastManager& toasts_;
    std::function<Calendar()> calendar_;
    design::DesignContext& context_;
    QDateTime day_;
    std::vector<Goal> goals_;
    FocusGoals::ServedLines served_;
    bool hasEmptyLine_;
    std::map<QString, int> daysSinceMoved_;
    QHBoxLayout* row_;
    std::map<QString, FocusGoalChip*> chips_;
    QPointer<QLineEdit> renameField_;
    std::optional<RenameState> rename_;
};

}  // namespace daypage
}  // namespace wendril
