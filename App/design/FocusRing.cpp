#include "design/FocusRing.h"

#include "design/Controls.h"
#include "design/DesignContext.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusFrame>
#include <QHash>
#include <QPainter>
#include <QPointer>

namespace wendril::design {

namespace {

struct Ringed {
    std::function<QColor()> color;
    double radius = 0;
};

QHash<const QWidget*, Ringed>& ringedControls()
{
    static QHash<const QWidget*, Ringed> controls;
    return controls;
}

// The ring's own widget: a focus frame, so that no screen reader meets it,
// placed by hand over the control's window (or over the scrolled view the
// control lies in, so that it scrolls with it), `focusRingOutset` round the
// control, above its neighbours, letting every click through.
class OutsideRing : public QFocusFrame {
public:
    OutsideRing()
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    QWidget* control() const { return control_; }

    void ringRound(QWidget* control)
    {
        for (const QPointer<QWidget>& watched : std::as_const(watched_))
            if (watched)
                watched->removeEventFilter(this);
        watched_.clear();
        control_ = control;
        if (!control) {
            hide();
            return;
        }
        QWidget* host = control->window();
        for (QWidget* at = control->parentWidget(); at; at = at->parentWidget()) {
            if (at->isWindow()) {
                host = at;
                break;
            }
            if (auto* area = qobject_cast<QAbstractScrollArea*>(at->parentWidget()); area && area->viewport() == at) {
                host = at;
                break;
            }
        }
        for (QWidget* at = control; at && at != host; at = at->parentWidget()) {
            at->installEventFilter(this);
            watched_ << at;
        }
        host->installEventFilter(this);
        watched_ << host;
        if (parentWidget() != host)
            setParent(host);
        place();
    }

    void place()
    {
        QWidget* host = parentWidget();
        if (!control_ || !host || !control_->isVisible() || !(host == control_ || host->isAncestorOf(control_))) {
            hide();
            return;
        }
        const QRect round = QRect(control_->mapTo(host, QPoint()), control_->size())
                                .adjusted(-focusRingOutset, -focusRingOutset, focusRingOutset, focusRingOutset);
        setGeometry(round);
        raise();
        show();
        update();
    }

protected:
    bool event(QEvent* event) override
    {
        // The toolkit's frame would place itself on its own: this one is
        // placed here only.
        return QWidget::event(event);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            place();
            break;
        default:
            break;
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        const auto found = ringedControls().constFind(control_);
        if (!control_ || found == ringedControls().constEnd())
            return;
        QPainter painter(this);
        paintFocusRing(painter, QRectF(rect()), found->color(), found->radius + focusRingOutset);
    }

private:
    QPointer<QWidget> control_;
    QList<QPointer<QWidget>> watched_;
};

QPointer<OutsideRing>& frame()
{
    static QPointer<OutsideRing> ring;
    return ring;
}

void follow(QWidget* now)
{
    if (now && ringedControls().contains(now)) {
        if (!frame())
            frame() = new OutsideRing;
        frame()->ringRound(now);
    } else if (frame() && frame()->control()) {
        frame()->ringRound(nullptr);
    }
}

void watchFocus()
{
    static bool watching = false;
    if (watching || !qApp)
        return;
    watching = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) { follow(now); });
}

}  // namespace

void ringWhileFocused(QWidget* control, std::function<QColor()> color, double radius)
{
    if (!control)
        return;
    watchFocus();
    ringedControls().insert(control, Ringed{std::move(color), radius});
    QObject::connect(control, &QObject::destroyed, qApp, [control] {
        ringedControls().remove(control);
        // Its pointer is cleared by now.
        if (frame() && !frame()->control())
            frame()->ringRound(nullptr);
    });
    if (control->hasFocus())
        follow(control);
}

void ringWhileFocused(QWidget* control, DesignContext& context, double radius)
{
    ringWhileFocused(control, context.roleColor(&ThemePalette::accentPrimary), radius);
    QObject::connect(&context, &DesignContext::appearanceChanged, control, [control] {
        if (frame() && frame()->control() == control)
            frame()->update();
    });
}

void ringWhileFocused(QWidget* control, double radius)
{
    ringWhileFocused(control, [control] { return control->palette().color(QPalette::Highlight); }, radius);
}

QWidget* ringedControl()
{
    return frame() && frame()->isVisible() ? frame()->control() : nullptr;
}

}  // namespace wendril::design
