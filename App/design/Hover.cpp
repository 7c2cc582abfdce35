/*
 * Turns pointer events on a widget into an eased value and draws hover feedback from it. Event
 * filters translate enter, leave and hide into a change of a hovered flag, which sends an
 * animation towards its new end; each step then repaints the widget or sets an opacity effect. The
 * wash reads its strength from a fade it creates on the same button, while the brightening runs an
 * animation of its own. The filters return false, so the widget still receives what they saw. Two
 * helpers read the real pointer position for cases where the events alone leave hover out of date.
 */
#include "design/Hover.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace wendril::design {

namespace {

struct HoverChange {
    bool hovered;
    bool animated;
};

// What a pointer or visibility event does to a hover state. Hidden, a
// button loses it at once: shown again, it waits for the pointer anew.
std::optional<HoverChange> hoverChange(QEvent::Type type)
{
    // With WA_Hover set, one crossing of the pointer can arrive as both Enter and HoverEnter, or
    // both leaves. That is harmless, since the setHovered methods ignore a state they already
    // have.
    switch (type) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        return HoverChange{true, true};
    case QEvent::Leave:
    case QEvent::HoverLeave:
        return HoverChange{false, true};
    case QEvent::Hide:
        return HoverChange{false, false};
    // No value means the event has no bearing on hover, which is different from a change to not
    // hovered.
    default:
        return std::nullopt;
    }
}

constexpr int minimumSide = iconButtonMinimumSide;
constexpr double washRadius = 4;
constexpr double washOpacity = 0.5;
constexpr double restingOpacity = 0.8;

// Sets both ends, so currentValue() holds a number before the first run. It sets no duration: the
// length is passed along with each change of hover.
QVariantAnimation* makeFade(QObject* parent)
{
    auto* fade = new QVariantAnimation(parent);
    fade->setEasingCurve(DSAnimation::fastAnimation.curve);
    fade->setStartValue(0.0);
    fade->setEndValue(0.0);
    return fade;
}

}  // namespace

QColor hoverMix(const QColor& rest, const QColor& hovered, double amount)
{
    if (amount <= 0)
        return rest;
    if (amount >= 1)
        return hovered;
    const auto between = [amount](float a, float b) { return a + (b - a) * float(amount); };
    return QColor::fromRgbF(between(rest.redF(), hovered.redF()), between(rest.greenF(), hovered.greenF()),
        between(rest.blueF(), hovered.blueF()), between(rest.alphaF(), hovered.alphaF()));
}

// The pointer is mapped into the widget's own coordinates, where rect() starts at 0,0. Only the
// rectangle is tested, so a widget covered by another one there still counts as under the pointer.
bool pointerIsOver(const QWidget* widget)
{
    return widget->isVisible() && widget->rect().contains(widget->mapFromGlobal(QCursor::pos(widget->screen())));
}

void followRestingPointer(QWidget* widget)
{
    if (!widget)
        return;
    // Queued behind the layout requests the change posted.
    QTimer::singleShot(0, widget->window(), [window = QPointer<QWidget>(widget->window())] {
        // The window may have been hidden between the request and this queued call. It also has no
        // window handle until its native window exists, and that handle receives the event below.
        if (!window || !window->isVisible() || !window->windowHandle())
            return;
        // A press or a popup owns the pointer's events meanwhile.
        if (QApplication::mouseButtons() != Qt::NoButton || QApplication::activePopupWidget())
            return;
        // Read when the call runs, so a pointer that moved on since the request is taken where it
        // is now.
        const QPoint global = QCursor::pos(window->screen());
        const QPoint local = window->mapFromGlobal(global);
        // Only where the pointer rests on this window.
        if (!window->rect().contains(local))
            return;
        // Not through another window that lies over this one there.
        if (QWidget* top = QApplication::topLevelAt(global); top && top != window)
            return;
        // Not over the menu bar: its hover is a highlight that a screen reader
        // hears as the focus, and nothing there moved.
        for (QWidget* under = window->childAt(local); under; under = under->parentWidget())
            if (qobject_cast<QMenuBar*>(under))
                return;
        // The move names no button, so it reads as hovering and not as a drag. It goes to the
        // native window and not to a widget, which leaves it to Qt to find the widget under the
        // point and to send the enter and leave events.
        QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, QApplication::keyboardModifiers());
        QCoreApplication::sendEvent(window->windowHandle(), &move);
    });
}

// --- The fade -------------------------------------------------------------------

HoverFade::HoverFade(QWidget* widget, DesignContext& context, bool followsPointer)
    : QObject(widget)
    , widget_(widget)
    , context_(context)
    , fade_(makeFade(this))
    , followsPointer_(followsPointer)
{
    // Makes Qt send the HoverEnter and HoverLeave events that hoverChange translates.
    widget->setAttribute(Qt::WA_Hover);
    widget->installEventFilter(this);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        widget_->update();
        Q_EMIT amountChanged(value.toDouble());
    });
}

// Read from the animation itself, so it can still be near its old end just after isHovered() has
// flipped.
double HoverFade::amount() const
{
    return fade_->currentValue().toDouble();
}

bool HoverFade::isAnimating() const
{
    return fade_->state() == QAbstractAnimation::Running;
}

// The flag changes before the fade starts and before the signal goes out, so a receiver of
// hoveredChanged already reads the new isHovered(). A repeated state returns early and neither
// restarts the fade nor signals again.
void HoverFade::setHovered(bool hovered, bool animated)
{
    if (hovered == hovered_)
        return;
    hovered_ = hovered;
    fadeTo(fade_, hovered ? 1 : 0, animated ? context_.duration(DSAnimation::fastAnimation.milliseconds) : 0);
    // Requested here too, so the repaint does not depend on the fade reporting a step.
    widget_->update();
    Q_EMIT hoveredChanged(hovered);
}

// With followsPointer_ false, Enter and Leave are skipped and only Hide gets through, so a hover
// set by the widget itself cannot outlast its being shown.
bool HoverFade::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_)
        if (const std::optional<HoverChange> change = hoverChange(event->type());
            change && (followsPointer_ || event->type() == QEvent::Hide))
            setHovered(change->hovered, change->animated);
    return false;
}

// --- The wash -------------------------------------------------------------------

IconButtonHover::IconButtonHover(QWidget* button, DesignContext& context)
    : QObject(button)
    , button_(button)
    , context_(context)
    , hover_(new HoverFade(button, context))
{
    // Only ever raises the minimum: a button with a minimum of 40 by 20 ends up with 40 by 28.
    button->setMinimumSize(std::max(button->minimumWidth(), minimumSide), std::max(button->minimumHeight(), minimumSide));
    button->installEventFilter(this);
    // The wash colour is looked up while painting, so a change of appearance needs no more than a
    // repaint.
    connect(&context_, &DesignContext::appearanceChanged, button, qOverload<>(&QWidget::update));
}

bool IconButtonHover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != button_)
        return false;
    switch (event->type()) {
    // The filter runs before the button's own paintEvent, which puts the wash behind the icon. The
    // painter must be gone before the filter returns, because the button then opens its own on the
    // same device.
    case QEvent::Paint: {
        const double shown = amount();
        if (shown > 0) {
            QPainter painter(button_);
            paintIconButtonWash(painter, QRectF(button_->rect()), context_, shown);
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void paintIconButtonWash(QPainter& painter, const QRectF& rect, const DesignContext& context, double amount)
{
    if (amount <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor wash = context.color(context.palette().bgElevated);
    // The three factors multiply: an opaque colour halfway through the fade gets 1 × 0.5 × 0.5 =
    // 0.25 alpha.
    wash.setAlphaF(float(wash.alphaF() * washOpacity * amount));
    QPainterPath shape;
    shape.addRoundedRect(rect, washRadius, washRadius);
    painter.fillPath(shape, wash);
    painter.restore();
}

// --- The brightening ------------------------------------------------------------

IconButtonOpacityHover::IconButtonOpacityHover(QWidget* button, DesignContext& context)
    : QObject(button)
    , button_(button)
    , context_(context)
    , effect_(new QGraphicsOpacityEffect(button))
    , fade_(makeFade(this))
{
    effect_->setOpacity(restingOpacity);
    button->setGraphicsEffect(effect_);
    button->setAttribute(Qt::WA_Hover);
    button->installEventFilter(this);
    // makeFade leaves both ends at 0. They move to the resting opacity before the slot is
    // connected, so currentValue() matches the effect ahead of the first hover.
    fade_->setStartValue(restingOpacity);
    fade_->setEndValue(restingOpacity);
    connect(fade_, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { effect_->setOpacity(value.toDouble()); });
}

double IconButtonOpacityHover::opacity() const
{
    return effect_->opacity();
}

void IconButtonOpacityHover::setHovered(bool hovered, bool animated)
{
    if (hovered == hovered_)
        return;
    hovered_ = hovered;
    fadeTo(fade_, hovered ? 1 : restingOpacity,
        animated ? context_.duration(DSAnimation::fastAnimation.milliseconds) : 0);
    // Copies the fade's value at once, without waiting for it to report a step.
    effect_->setOpacity(fade_->currentValue().toDouble());
}

bool IconButtonOpacityHover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != button_)
        return false;
    if (const std::optional<HoverChange> change = hoverChange(event->type()))
        setHovered(change->hovered, change->animated);
    return false;
}

IconButtonHover* iconButtonHover(QWidget* button, DesignContext& context)
{
    return new IconButtonHover(button, context);
}

IconButtonHover* menuIconButtonHover(QWidget* button, DesignContext& context)
{
    // Fixes the size once from the present hint, so a later change of the hint is not followed. A
    // hint of 20 by 32 becomes 28 by 32, which the minimum set by IconButtonHover then leaves as
    // it is.
    button->setFixedSize(button->sizeHint().expandedTo(QSize(minimumSide, minimumSide)));
    return new IconButtonHover(button, context);
}

IconButtonOpacityHover* iconButtonOpacityHover(QWidget* button, DesignContext& context)
{
    return new IconButtonOpacityHover(button, context);
}

}  // namespace wendril::design
