#include "design/Popover.h"

#include "design/AccessibilityActions.h"
#include "design/DesignContext.h"
#include "design/TabOrder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <cmath>
#include <vector>

namespace wendril::design {

namespace {

// One pass of a box blur along rows (or columns) of a premultiplied image.
void boxBlur(QImage& image, int half, bool alongRows)
{
    const int lines = alongRows ? image.height() : image.width();
    const int length = alongRows ? image.width() : image.height();
    const int window = 2 * half + 1;
    std::vector<QRgb> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> QRgb& {
            return alongRows ? reinterpret_cast<QRgb*>(image.scanLine(l))[i]
                             : reinterpret_cast<QRgb*>(image.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = at(i);
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= length)
                return;
            const QRgb p = line[size_t(i)];
            sum[0] += sign * qAlpha(p);
            sum[1] += sign * qRed(p);
            sum[2] += sign * qGreen(p);
            sum[3] += sign * qBlue(p);
        };
        for (int i = -half; i < half; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            add(i + half, 1);
            at(i) = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
            add(i - half, -1);
        }
    }
}

// Each box pass's half width in device pixels for a blur of `radius`.
int blurHalfWidth(double radius, qreal ratio)
{
    return std::max(1, int(std::lround(radius * ratio / 2 - 0.5)));
}

// The card's shape in the shadow's colour, moved by its offset and blurred:
// three box passes come close to the Gaussian blur the token names.
QImage shadowOf(const QPainterPath& card, const QSize& size, qreal ratio, const ShadowStyle& shadow)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        painter.translate(shadow.x, shadow.y);
        painter.fillPath(card, shadow.color);
    }
    const int half = blurHalfWidth(shadow.radius, ratio);
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(image, half, true);
        boxBlur(image, half, false);
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

}  // namespace

const ShadowStyle& Popover::defaultShadow()
{
    static const ShadowStyle shadow{QColor::fromRgbF(0, 0, 0, 0.25f), 12, 0, 4};
    return shadow;
}

Popover::Popover(DesignContext& context, QWidget* content, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint), context_(context),
      content_(content), blends_(context.windowsBlend()), shadow_(defaultShadow())
{
    // Kept from the window manager: a window it manages gets a frame, and a
    // compositing manager that draws shadows draws one of the frame's, a
    // dark rectangle around the card and a band left behind when it closes.
    // The popover still takes the keyboard: the toolkit gives such a window
    // the input focus itself when it is activated.
    // Decided before the window exists: a window's visual is fixed at its
    // creation.
    setAttribute(Qt::WA_TranslucentBackground, blends_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    setContent(content);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void Popover::setContent(QWidget* content)
{
    if (!content)
        return;
    layout()->addWidget(content);
    // Named by what it shows: the popover says the name, its content does
    // not say it again.
    setAccessibleName(content->accessibleName());
    setAccessibleWindowContent(content);
}

void Popover::setFill(std::function<QColor()> fill)
{
    fill_ = std::move(fill);
    update();
}

QColor Popover::fill() const
{
    return fill_ ? fill_() : context_.color(context_.palette().bgElevated);
}

QMargins Popover::shadowMargins() const
{
    if (!blends_)
        return {};
    // As far as the three box passes spread the card's shape: a margin any
    // smaller cuts the shadow at the window's edge, a hard-edged halo where
    // the windows blend.
    const qreal ratio = devicePixelRatioF();
    const double reach = 3.0 * blurHalfWidth(shadow_.radius, ratio) / ratio;
    const int side = int(std::ceil(reach + std::abs(shadow_.x)));
    return {side, std::max(0, int(std::ceil(reach - shadow_.y))), side,
        int(std::ceil(reach + std::max(0.0, shadow_.y)))};
}

QRect Popover::cardRect() const
{
    return rect().marginsRemoved(shadowMargins());
}

bool Popover::owns(const QWidget* window) const
{
    for (const QWidget* widget = window; widget; widget = widget->parentWidget())
        if (widget == this)
            return true;
    return false;
}

void Popover::open(QWidget* anchor, Edge edge)
{
    anchor_ = anchor;
    focusAtOpen_ = anchor ? anchor->window()->focusWidget() : nullptr;
    preferredEdge_ = edge;
    setEdgeMargins(edge);
    adjustSize();
    resize(sizeHint().expandedTo(minimumSizeHint()));
    place();
    show();
    raise();
    activateWindow();
    focusFirstField();

    outside_ = EventMonitor::mouseDown([this](QMouseEvent* event, QWidget* window) {
        if (owns(window))
            return false;
        const QPoint global = event->globalPosition().toPoint();
        if (anchor_ && QRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size()).contains(global)) {
            // The anchor's own press closes it; its click must not open it again.
            QTimer::singleShot(0, this, &QWidget::hide);
            return true;
        }
        // Later: the monitor cannot go away while it is being called.
        QTimer::singleShot(0, this, &QWidget::hide);
        return false;
    });
}

void Popover::setEdgeMargins(Edge edge)
{
    edge_ = edge;
    QMargins margins = shadowMargins() + QMargins(1, 1, 1, 1);
    if (edge == Edge::Bottom)
        margins.setTop(margins.top() + arrowHeight);
    else
        margins.setBottom(margins.bottom() + arrowHeight);
    layout()->setContentsMargins(margins);
}

void Popover::place()
{
    if (!anchor_)
        return;
    // The arrow's height moves from one side to the other with the edge;
    // the size stays the same.
    const QSize size = this->size();
    const QMargins shadow = shadowMargins();
    const QSize card = size.shrunkBy(shadow);

    const QRect anchorRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
    const int below = anchorRect.bottom() + 1;
    const int above = anchorRect.top() - card.height();
    Edge edge = preferredEdge_;
    QPoint cardTopLeft(anchorRect.center().x() - card.width() / 2, edge == Edge::Bottom ? below : above);
    if (const QScreen* screen = anchor_->screen()) {
        // Kept whole on the anchor's screen: on the other side of the anchor
        // when it does not fit on its own, else on the roomier side, moved
        // in as far as it must.
        const QRect room = screen->availableGeometry();
        const int roomBelow = room.bottom() + 1 - below;
        const int roomAbove = anchorRect.top() - room.top();
        const bool fitsBelow = roomBelow >= card.height();
        const bool fitsAbove = roomAbove >= card.height();
        if (edge == Edge::Bottom && !fitsBelow && (fitsAbove || roomAbove > roomBelow))
            edge = Edge::Top;
        else if (edge == Edge::Top && !fitsAbove && (fitsBelow || roomBelow > roomAbove))
            edge = Edge::Bottom;
        cardTopLeft.setY(edge == Edge::Bottom ? below : above);
        cardTopLeft.setX(
            std::clamp(cardTopLeft.x(), room.left(), std::max(room.left(), room.right() + 1 - card.width())));
        cardTopLeft.setY(
            std::clamp(cardTopLeft.y(), room.top(), std::max(room.top(), room.bottom() + 1 - card.height())));
    }
    if (edge != edge_)
        setEdgeMargins(edge);
    move(cardTopLeft - QPoint(shadow.left(), shadow.top()));
    arrowX_ = std::clamp(anchorRect.center().x() - cardTopLeft.x(), radius + arrowWidth / 2,
        std::max(radius + arrowWidth / 2, card.width() - radius - arrowWidth / 2));
    shadowImage_ = QImage();
    if (!blends_)
        setMask(QRegion(cardShape(0).toFillPolygon().toPolygon(), Qt::WindingFill));
    update();
}

void Popover::focusFirstField()
{
    // Typing right after opening lands in its field: the search of a picker,
    // the "When" field.
    for (QWidget* widget = nextInFocusChain(); widget && widget != this; widget = widget->nextInFocusChain()) {
        if (qobject_cast<QLineEdit*>(widget) && isAncestorOf(widget) && widget->isVisibleTo(this)
            && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus) {
            widget->setFocus(Qt::PopupFocusReason);
            return;
        }
    }
    setFocus(Qt::PopupFocusReason);
}

QPainterPath Popover::cardShape(double inset) const
{
    const QRectF whole = QRectF(cardRect()).adjusted(inset, inset, -inset, -inset);
    QRectF body = whole;
    if (edge_ == Edge::Bottom)
        body.setTop(body.top() + arrowHeight);
    else
        body.setBottom(body.bottom() - arrowHeight);
    QPainterPath path;
    path.addRoundedRect(body, radius, radius);
    QPainterPath arrow;
    const double half = arrowWidth / 2.0;
    const double x = whole.left() + arrowX_;
    if (edge_ == Edge::Bottom) {
        arrow.moveTo(x - half, body.top() + 1);
        arrow.lineTo(x, whole.top());
        arrow.lineTo(x + half, body.top() + 1);
    } else {
        arrow.moveTo(x - half, body.bottom() - 1);
        arrow.lineTo(x, whole.bottom());
        arrow.lineTo(x + half, body.bottom() - 1);
    }
    arrow.closeSubpath();
    return path.united(arrow);
}

void Popover::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Content that grows or shrinks while open is placed afresh, so that
    // the screen's edge never cuts it.
    if (isVisible() && event->oldSize().isValid()) {
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                place();
        });
    }
    shadowImage_ = QImage();
    if (!blends_)
        setMask(QRegion(cardShape(0).toFillPolygon().toPolygon(), Qt::WindingFill));
}

void Popover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = this->fill();
    const QPainterPath card = cardShape(0.5);
    if (blends_) {
        if (shadowImage_.isNull() && shadow_.color.alpha() > 0)
            shadowImage_ = shadowOf(card, size(), devicePixelRatioF(), shadow_);
        painter.drawImage(QPoint(0, 0), shadowImage_);
    } else {
        // The mask cuts the shape; its edge blends into the card's colour.
        painter.fillRect(rect(), fill);
    }
    painter.fillPath(card, fill);
    painter.setPen(QPen(context_.color(context_.palette().borderDefault), 1));
    painter.drawPath(card);
}

void Popover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    // Return on a button that Tab reached, which leaves it unused, presses
    // it as Space does.
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier && button && isAncestorOf(button)
        && (button->focusPolicy() & Qt::TabFocus) && button->isEnabled()) {
        button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Popover::focusNextPrevChild(bool next)
{
    // Tab walks the popover's stops; in one that holds a single stop (a
    // month calendar alone) it has nowhere to go inside: the popover closes
    // and the keyboard goes on from the control that opened it, as Tab from
    // there goes. (The toolkit moves the keyboard this way too off a part
    // being hidden: that stays inside.)
    QWidget* focus = QApplication::focusWidget();
    if (!isVisible() || !focus || !focus->isVisible() || !isAncestorOf(focus))
        return QWidget::focusNextPrevChild(next);
    if (tabGoesRoundPage(focus, next))
        return true;
    int stops = 0;
    for (QWidget* widget = nextInFocusChain(); widget && widget != this; widget = widget->nextInFocusChain())
        if (isAncestorOf(widget) && widget->isVisibleTo(this) && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus))
            ++stops;
    const QPointer<QWidget> anchor = anchor_;
    const bool anchorTakesKeyboard = anchor && (anchorTakesKeyboard_ || (anchor->focusPolicy() & Qt::TabFocus));
    if (stops > 1 || !anchorTakesKeyboard || !anchor->isVisible())
        return QWidget::focusNextPrevChild(next);
    hide();
    // Once the anchor's window has the keys back (the window system gives
    // them on a later turn), Tab goes on from the anchor.
    const auto goOn = [anchor, next] {
        QKeyEvent tab(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab, next ? Qt::NoModifier : Qt::ShiftModifier);
        QCoreApplication::sendEvent(anchor, &tab);
    };
    if (anchor->hasFocus()) {
        goOn();
    } else if (anchor->window()->focusWidget() == anchor) {
        auto watch = std::make_shared<QMetaObject::Connection>();
        *watch = connect(qApp, &QApplication::focusChanged, anchor, [watch, anchor, goOn](QWidget*, QWidget* now) {
            if (!now)
                return;
            QObject::disconnect(*watch);
            if (now == anchor)
                goOn();
        });
    }
    return true;
}

void Popover::hideEvent(QHideEvent*)
{
    if (!outside_)
        return;
    outside_.reset();
    // The keys go back to the window it was opened from, to the control
    // that opened it unless a click outside gave them to another. An anchor
    // that never takes the keys (a title, a row's frame) leaves them where
    // they are, in a field typed in before it opened.
    if (anchor_ && anchor_->window()) {
        QWidget* window = anchor_->window();
        QWidget* now = window->focusWidget();
        const bool takesKeyboard = anchorTakesKeyboard_ || (anchor_->focusPolicy() & Qt::TabFocus);
        if (anchor_->isVisible() && takesKeyboard && (!now || now == focusAtOpen_))
            anchor_->setFocus(Qt::PopupFocusReason);
        window->activateWindow();
    }
    Q_EMIT closed();
}

namespace {
constexpr char tabStaysProperty[] = "wendrilTabStaysInside";
}

void Popover::setTabStaysInside(QWidget* page)
{
    if (page)
        page->setProperty(tabStaysProperty, true);
}

namespace {

// The page that keeps Tab at `focus`, shown; none where Tab is the window's.
QWidget* tabStaysPage(QWidget* focus)
{
    for (QWidget* at = focus; at; at = at->parentWidget()) {
        if (at->property(tabStaysProperty).toBool())
            return at->isVisible() ? at : nullptr;
        if (at->isWindow())
            break;
    }
    return nullptr;
}

}  // namespace

bool Popover::tabStaysAt(const QWidget* focus)
{
    return tabStaysPage(const_cast<QWidget*>(focus)) != nullptr;
}

QList<QWidget*> Popover::tabStops(QWidget* page)
{
    // Never the page's holder or anything else of the window around it, nor
    // a part that hands the keyboard to its control (a date field's text).
    QList<QWidget*> stops;
    for (QWidget* stop : layoutOrder(page))
        if (stop != page && !stop->focusProxy() && stop->isVisibleTo(page) && stop->isEnabled())
            stops << stop;
    return stops;
}

bool Popover::tabGoesRoundPage(QWidget* focus, bool next)
{
    QWidget* page = tabStaysPage(focus);
    if (!page)
        return false;
    // The page's stops, from the last round to the first.
    const QList<QWidget*> stops = tabStops(page);
    qsizetype at = -1;
    for (qsizetype i = 0; i < stops.size() && at < 0; ++i)
        if (stops.at(i) == focus || stops.at(i)->isAncestorOf(focus))
            at = i;
    if (stops.isEmpty())
        return false;
    const qsizetype count = stops.size();
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace wendril::design
