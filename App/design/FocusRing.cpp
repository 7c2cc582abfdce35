#include "design/FocusRing.h"

#include "design/ApplicationFilters.h"
#include "design/Controls.h"
#include "design/DesignContext.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QChildEvent>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QHash>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <optional>

namespace wendril::design {

namespace {

struct Ringed {
    std::function<QColor()> color;
    double radius = 0;
    // How far outside the control the ring stands (inside it, below 0).
    int outset = focusRingOutset;
    // A text field, ringed only while the keyboard came to it from the keys.
    bool text = false;
    // Whether a click put the keyboard in it (for a text field); none
    // before it first had the keyboard.
    std::optional<bool> byClick;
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
        const auto found = ringedControls().constFind(control_);
        const int outset = found != ringedControls().constEnd() ? found->outset : focusRingOutset;
        const QRect round
            = QRect(control_->mapTo(host, QPoint()), control_->size()).adjusted(-outset, -outset, outset, outset);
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
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            place();
            break;
        case QEvent::ChildAdded:
            // A child the host takes on later (a popover's content) would
            // lie over the ring.
            if (watched == parentWidget() && static_cast<QChildEvent*>(event)->child() != this)
                QMetaObject::invokeMethod(this, [this] { place(); }, Qt::QueuedConnection);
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
        paintFocusRing(painter, QRectF(rect()), found->color(), std::max(0.0, found->radius + found->outset));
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

// Whether the user's latest press was the pointer's rather than a key's.
class LatestPress : public QObject {
public:
    using QObject::QObject;
    static bool& byPointer()
    {
        static bool pointer = false;
        return pointer;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            byPointer() = false;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            byPointer() = true;
            break;
        default:
            break;
        }
        return false;
    }
};

bool showsRing(const QWidget* control)
{
    const auto found = ringedControls().constFind(control);
    return found != ringedControls().constEnd() && !(found->text && found->byClick.value_or(false));
}

void follow(QWidget* now)
{
    if (now && showsRing(now)) {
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

// How the keyboard came to each ringed text field: read from its focus
// event, before the application reports the change of focus.
class TextFocusWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn)
            return false;
        auto* field = static_cast<QWidget*>(watched);
        const auto found = ringedControls().find(field);
        if (found == ringedControls().end())
            return false;
        switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::MouseFocusReason:
            found->byClick = true;
            break;
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            found->byClick = false;
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
        case Qt::MenuBarFocusReason:
            // The keyboard comes back as it left; a field that never had it
            // (its popover's window shown) has it as the latest press gave it.
            if (!found->byClick)
                found->byClick = LatestPress::byPointer();
            break;
        default:
            // Handed over by the program: as the latest press asked for it.
            found->byClick = LatestPress::byPointer();
            break;
        }
        if (field->hasFocus())
            follow(field);
        return false;
    }
};

TextFocusWatch* textFocusWatch()
{
    static QPointer<TextFocusWatch> watch;
    if (!watch)
        watch = new TextFocusWatch(qApp);
    return watch;
}

}  // namespace

void ringWhileFocused(QWidget* control, std::function<QColor()> color, double radius)
{
    if (!control)
        return;
    watchFocus();
    ringedControls().insert(control, Ringed{std::move(color), radius, focusRingOutset, false, std::nullopt});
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

void ringTextWhileFocused(QWidget* field, DesignContext& context, double radius)
{
    if (!field || !qApp)
        return;
    filterTheApplicationOnce<LatestPress>();
    field->installEventFilter(textFocusWatch());
    ringWhileFocused(field, context, radius);
    const auto found = ringedControls().find(field);
    found->text = true;
    if (field->hasFocus()) {
        found->byClick = LatestPress::byPointer();
        follow(field);
    }
}

void ringWhileFocused(QWidget* control, DesignContext& context, double radius, int outset)
{
    if (!control)
        return;
    ringWhileFocused(control, context, radius);
    ringedControls().find(control)->outset = outset;
    if (control->hasFocus())
        follow(control);
}

void ringInsideWhileFocused(QWidget* control, DesignContext& context, double radius)
{
    ringWhileFocused(control, context, radius, -focusRingInset);
}

QWidget* ringedControl()
{
    return frame() && frame()->isVisible() ? frame()->control() : nullptr;
}

}  // namespace wendril::design
