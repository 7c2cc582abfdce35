/*
 * Watches one widget from outside, through an event filter, and turns its drag, drop and paint
 * events into a lit state and a call of the owner's handler. Entering and moving drags set the
 * state, and a leave or a drop clears it. Each change repaints the widget, whose paint event first
 * draws the fill here and then goes on to the widget itself.
 */
#include "rows/TaskDropTarget.h"

#include "design/DesignContext.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

namespace wendril::rows {

TaskDropTarget::TaskDropTarget(QWidget* target, design::DesignContext& context, Handler onDrop)
    : TaskDropTarget(target, context, Options{}, std::move(onDrop))
{
}

TaskDropTarget::TaskDropTarget(QWidget* target, design::DesignContext& context, Options options, Handler onDrop)
    : QObject(target), target_(target), context_(context), options_(std::move(options)), onDrop_(std::move(onDrop))
{
    // Without this the toolkit sends the widget no drag events, and the filter below would see
    // none.
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

void TaskDropTarget::setTargeted(bool targeted)
{
    // Drag moves arrive in a stream; a repaint and a word to the owner are due only when the state
    // changes.
    if (targeted_ == targeted)
        return;
    targeted_ = targeted;
    target_->update();
    if (options_.onTargeted)
        options_.onTargeted(targeted);
}

bool TaskDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != target_)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!drag->mimeData() || !drag->mimeData()->hasText()) {
            drag->ignore();
            return true;
        }
        drag->acceptProposedAction();
        setTargeted(true);
        return true;
    }
    case QEvent::DragLeave:
        setTargeted(false);
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const bool withText = drop->mimeData() && drop->mimeData()->hasText();
        // A drop without text does not reach the handler, so its hover ends here whatever
        // endsHover says.
        if (!withText || options_.endsHover == EndsHover::BeforeDrop)
            setTargeted(false);
        if (!withText) {
            drop->ignore();
            return true;
        }
        // The handler may rebuild the owner, the target with it.
        QPointer<TaskDropTarget> self(this);
        const bool taken = onDrop_ && onDrop_(QStringList{drop->mimeData()->text()});
        if (!self)
            return true;
        if (options_.endsHover == EndsHover::AfterDrop)
            setTargeted(false);
        if (taken)
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    case QEvent::Paint:
        // The painter lives only in this block: it has to end before the target opens its own, as
        // a widget takes one painter at a time.
        if (targeted_ && options_.fillOpacity > 0) {
            // Behind the target's own drawing, which follows.
            QPainter painter(target_);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(target_->rect()), 6, 6);
            QColor fill = context_.color(context_.palette().accentPrimary);
            fill.setAlphaF(float(options_.fillOpacity));
            painter.fillPath(shape, fill);
        }
        return false;
    default:
        return false;
    }
}

TaskDropTarget* taskDropTarget(QWidget* target, design::DesignContext& context, TaskDropTarget::Handler onDrop)
{
    return new TaskDropTarget(target, context, std::move(onDrop));
}

}  // namespace wendril::rows
