/*
 * Turns a row's mouse events into selection, drag and menu actions through an event filter. The
 * mode is worked out from the stored task and follow-up id on each call, so replacing them changes
 * the behaviour at once. A left press is remembered and then ends either as a drag or, on release,
 * as a click. Mouse events are passed on to the row except for the move that starts a drag.
 */
#include "suggestions/TaskBehaviour.h"

#include "design/DragPayloads.h"
#include "models/FollowUp.h"
#include "models/WendrilTask.h"
#include "sql/Database.h"
#include "state/Drops.h"
#include "state/SelectionState.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMouseEvent>
#include <QWidget>

namespace wendril::suggestions {

// The row is both the parent and the watched object, so this object goes when the row does. The
// selection, drops and design are held by reference and must outlive it.
TaskBehaviour::TaskBehaviour(QWidget* row, SelectionState& selection, Drops& drops, design::DesignContext& design,
    std::optional<WendrilTask> task, std::optional<QString> followUpTaskId, MenuProvider menu)
    : QObject(row)
    , runDrag([](QDrag& drag) { drag.exec(Qt::MoveAction | Qt::CopyAction); })
    , row_(row)
    , selection_(selection)
    , drops_(drops)
    , design_(design)
    , task_(std::move(task))
    , followUpTaskId_(std::move(followUpTaskId))
    , menu_(std::move(menu))
{
    row->installEventFilter(this);
}

TaskBehaviour::Mode TaskBehaviour::mode() const
{
    // A task wins when a follow-up id is given as well.
    if (task_)
        return Mode::Task;
    return followUpTaskId_ ? Mode::FollowUp : Mode::None;
}

// Both values are replaced together; passing neither makes the row inert.
void TaskBehaviour::setTask(std::optional<WendrilTask> task, std::optional<QString> followUpTaskId)
{
    task_ = std::move(task);
    followUpTaskId_ = std::move(followUpTaskId);
}

void TaskBehaviour::click(Qt::KeyboardModifiers modifiers)
{
    switch (mode()) {
    case Mode::Task:
        // Ctrl is asked first, so Ctrl+Shift toggles.
        if (modifiers & Qt::ControlModifier)
            selection_.toggleTaskInSelection(task_->id);
        else if (modifiers & Qt::ShiftModifier)
            selection_.selectRange(task_->id);
        else
            selection_.selectTask(task_->id);
        return;
    case Mode::FollowUp:
        selection_.selectTask(*followUpTaskId_);
        return;
    case Mode::None:
        return;
    }
}

QStringList TaskBehaviour::dragIds() const
{
    if (!task_)
        return {};
    // The payload separates ids by newlines, and empty parts are dropped: "a\nb\n" gives two
    // entries.
    return drops_.dragPayload(task_->id).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString TaskBehaviour::dragLabel() const
{
    return task_ ? drops_.dragLabel(task_->id, task_->title) : QString();
}

void TaskBehaviour::startDrag()
{
    // The payload is read now, so a selection changed since the row was
    // drawn is honoured.
    auto* drag = new QDrag(row_);
    // The drag takes ownership of the mime data.
    drag->setMimeData(design::DragPayloads::tasks(dragIds()));
    // The row's pixel ratio keeps the picture sharp on a scaled screen.
    const design::DragImage preview = design::labelDragPreview(design_, dragLabel(), row_->devicePixelRatioF());
    drag->setPixmap(preview.pixmap);
    drag->setHotSpot(preview.hotSpot);
    runDrag(*drag);
}

void TaskBehaviour::showMenu(const QPoint& globalPos)
{
    if (!task_ || !menu_)
        return;
    // Built afresh for each request, so the entries fit the task as it is now.
    auto* menu = new QMenu(row_);
    menu->setObjectName(QStringLiteral("suggestionRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu_(*menu, *task_);
    // An empty menu is never shown and so never closes, which means delete-on-close would not free
    // it.
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    // The popup call returns at once; the guarded pointer becomes null when the closed menu is
    // deleted.
    openMenu_ = menu;
    menu->popup(globalPos);
}

bool TaskBehaviour::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != row_ || mode() == Mode::None)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton)
            return false;
        pressed_ = true;
        pressAt_ = press->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        // The distance is the sum of both axes: with a start distance of 10, a move of 6 and 5
        // starts a drag, and one of 4 and 5 does not. Only a task can be dragged.
        if (pressed_ && mode() == Mode::Task && (move->buttons() & Qt::LeftButton)
            && (move->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the drag runs, so a release that arrives afterwards does not count as
            // a click.
            pressed_ = false;
            startDrag();
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* release = static_cast<QMouseEvent*>(event);
        // Without a remembered left press there is no click, as after a drag.
        if (release->button() != Qt::LeftButton || !pressed_)
            return false;
        pressed_ = false;
        click(release->modifiers());
        return false;
    }
    case QEvent::ContextMenu:
        if (mode() != Mode::Task)
            return false;
        showMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default:
        return false;
    }
}

}  // namespace wendril::suggestions
