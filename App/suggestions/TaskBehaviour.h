#pragma once

// Gives a suggestion row the behaviour of a task row, and nothing else: a
// click selects the task (Ctrl toggles it in the selection, else Shift
// extends the range, else it alone), a press and move drags it (the whole
// selection when it is part of one), and a right click opens the page's
// menu for it. A row that stands only for a follow-up's task selects that
// task on any click; a row with neither reacts to nothing. It draws nothing
// on the row.

#include "models/WendrilTask.h"

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <optional>

class QDrag;
class QWidget;

namespace wendril {
class Drops;
class SelectionState;
namespace design {
class DesignContext;
}
}  // namespace wendril

namespace wendril::suggestions {

class TaskBehaviour : public QObject {
    Q_OBJECT

public:
    // Fills the menu for the row's task; absent: no menu.
    using MenuProvider = std::function<void(QMenu& menu, const WendrilTask& task)>;

    // Installed on `row`, which owns it.
    TaskBehaviour(QWidget* row, SelectionState& selection, Drops& drops, design::DesignContext& design,
        std::optional<WendrilTask> task, std::optional<QString> followUpTaskId, MenuProvider menu);

    enum class Mode { Task, FollowUp, None };
    Mode mode() const;
    void setTask(std::optional<WendrilTask> task, std::optional<QString> followUpTaskId);
    void setMenuProvider(MenuProvider menu) { menu_ = std::move(menu); }

    // A click on the row with these modifiers held.
    void click(Qt::KeyboardModifiers modifiers);
    // The dragged ids, one per entry, and the picture's label.
    QStringList dragIds() const;
    QString dragLabel() const;
    // Runs a started drag; tests replace it to read the drag.
    std::function<void(QDrag&)> runDrag;
    QMenu* openMenu() const { return openMenu_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startDrag();
    void showMenu(const QPoint& globalPos);

    QWidget* row_;
    SelectionState& selection_;
    Drops& drops_;
    design::DesignContext& design_;
    std::optional<WendrilTask> task_;
    std::optional<QString> followUpTaskId_;
    MenuProvider menu_;
    QPoint pressAt_;
    bool pressed_ = false;
    QPointer<QMenu> openMenu_;
};

}  // namespace wendril::suggestions
