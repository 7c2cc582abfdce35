#include "planmode/PlanDropTarget.h"

#include "design/DesignContext.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

namespace wendril::planmode {

PlanDropTarget::PlanDropTarget(
    QWidget* target, design::DesignContext& context, double fillOpacity, Targeted onTargeted, Drop onDrop)
    : QObject(target)
    , target_(target)
    , context_(context)
    , fillOpacity_(fillOpacity)
    , onTargeted_(std::move(onTargeted))
    , onDrop_(std::move(onDrop))
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

void PlanDropTarget::setTargeted(bool targeted)
{
    if (targeted_ == targeted)
        return;
    targeted_ = targeted;
    target_->update();
    if (onTargeted_)
        onTargeted_(targeted);
}

bool PlanDropTarget::eventFilter(QObject* watched, QEvent* event)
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
        if (!drop->mimeData() || !drop->mimeData()->hasText()) {
            setTargeted(false);
            drop->ignore();
            return true;
        }
        // The handler's write may rebuild the owner, this target with it.
        QPointer<PlanDropTarget> self(this);
        const bool taken = onDrop_ && onDrop_(QStringList{drop->mimeData()->text()});
        if (!self)
            return true;
        setTargeted(false);
        if (taken)
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    case QEvent::Paint:
        if (targeted_ && fillOpacity_ > 0) {
            // Behind the target's own drawing, which follows.
            QPainter painter(target_);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(target_->rect()), 6, 6);
            QColor fill = context_.color(context_.palette().accentPrimary);
            fill.setAlphaF(float(fillOpacity_));
            painter.fillPath(shape, fill);
        }
        return false;
    default:
        return false;
    }
}

}  // namespace wendril::planmode
