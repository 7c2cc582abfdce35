#pragma once

#include "goals/GoalProgress.h"
#include "models/Goal.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QMenu;

namespace wendril::design {
class DesignContext;
class ElidedLabel;
}  // namespace wendril::design

namespace wendril::goals {

class GoalWeekDotsView;

// One goal of the goals panel: its focus star, its title (a text field
// while it is renamed), the title hint, the last-moved line, a trailing
// detail by section, and a context menu with every action on the goal. It
// owns no data and writes nothing: each action goes to its owner.
class GoalRowView : public QWidget {
    Q_OBJECT

public:
    enum class Style { Focus, Open, Closed };

    struct Actions {
        std::function<void()> toggleFocus;
        std::function<void()> beginRename;
        std::function<void()> commitRename;
        std::function<void()> cancelRename;
        std::function<void(const std::optional<QString>&)> setPillar;
        std::function<void(GoalStatus)> setStatus;
        std::function<void()> moveToLater;
        std::function<void()> moveToThisYear;
        std::function<void()> remove;
    };

    struct Input {
        Goal goal;
        Style style = Style::Open;
        std::optional<std::vector<GoalDot>> dots;
        std::optional<QString> lastMoved;
        std::optional<QString> pillarName;
        std::vector<std::pair<QString, QString>> pillars;  // id, name
        bool offersMoveToLater = false;
        // Present exactly while this goal is renamed: the draft, and where
        // each keystroke goes.
        std::optional<QString> renameDraft;
        std::function<void(const QString&)> editDraft;
        std::optional<QString> focusBlockedReason;
        bool isKeyFocused = false;
        Actions actions;
    };

    GoalRowView(design::DesignContext& context, Input input, QWidget* parent = nullptr);

    const Goal& goal() const { return input_.goal; }
    Style style() const { return input_.style; }
    QAbstractButton* starButton() const { return star_; }
    QAbstractButton* titleButton() const { return title_; }
    QLineEdit* renameField() const { return renameField_; }
    QWidget* hintLine() const;
    GoalWeekDotsView* dotsView() const { return dots_; }
    // The texts of the row as drawn: title, last-moved line, trailing text.
    QString lastMovedText() const;
    QString trailingText() const;
    bool isStarVisible() const;
    bool isHighlighted() const { return hovered_ || input_.isKeyFocused || hasFocus(); }
    // The context menu, built afresh; the caller owns it.
    QMenu* buildMenu(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateHint();
    // Lowers the trailing text onto the title's first baseline.
    void alignTrailing();

    design::DesignContext& context_;
    Input input_;
    bool hovered_ = false;
    QAbstractButton* star_ = nullptr;
    QAbstractButton* title_ = nullptr;
    QLineEdit* renameField_ = nullptr;
    design::ElidedLabel* hint_ = nullptr;
    design::ElidedLabel* lastMoved_ = nullptr;
    design::ElidedLabel* trailing_ = nullptr;
    QWidget* trailingBox_ = nullptr;
    design::ElidedLabel* titleText_ = nullptr;
    GoalWeekDotsView* dots_ = nullptr;
};

}  // namespace wendril::goals
