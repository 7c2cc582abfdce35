/*
 * Shows a control's name and shortcut keys while the pointer is over it. A publisher filters the
 * control's events, finds the layer through a property on an ancestor, and hands it a request
 * holding the control's bounds; the layer works out the place, paints the box and fades it. The
 * layer has to exist before the pointer enters, otherwise the help event falls back to the
 * platform's tag. Each layer holds one request, which controls in its window share, so a publisher
 * compares before it takes one back. The placement and truncation helpers hold no state.
 */
#include "design/Tooltip.h"

#include "design/Boxes.h"
#include "coding/Graphemes.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>

namespace wendril::design {

namespace TooltipPlacement {

// For "Save" with two key caps: (4 * 7.5 + 2 * 24 + 24) / 2 = 51.
double estimatedHalfWidth(const QString& label, qsizetype keys)
{
    return (double(Graphemes::count(label)) * 7.5 + double(keys) * 24 + 24) * 0.5;
}

// In a layer 600 tall with a gap of 10, an anchor from 530 to 560 would need 560 + 10 + 30 = 600,
// past the limit of 592, so the centre goes above, at 530 - 10 - 15 = 505.
QPointF centre(const QRectF& anchor, const QSizeF& layer, double gap, const QString& label, qsizetype keys)
{
    const double y = anchor.bottom() + gap + height > layer.height() - margin
        ? anchor.top() - gap - height / 2
        : anchor.bottom() + gap + height / 2;
    const double half = estimatedHalfWidth(label, keys);
    // With a half width of 51, a control centred at 20 gets its tooltip centred at 59.
    double x = std::max(anchor.center().x(), half + margin);
    x = std::min(x, layer.width() - half - margin);
    return {x, y};
}

}  // namespace TooltipPlacement

namespace TruncationHelp {

// Shares isCutOff with help(), so given the same font and width a text is elided exactly when it
// has a help tag.
QString line(const QString& text, const QFont& font, qreal width, Qt::TextElideMode mode)
{
    const QFontMetricsF metrics(font);
    return isCutOff(metrics.horizontalAdvance(text), width) ? metrics.elidedText(text, mode, width) : text;
}

QString help(const QString& text, const QFont& font, qreal width)
{
    return isCutOff(QFontMetricsF(font).horizontalAdvance(text), width) ? text : QString();
}

}  // namespace TruncationHelp

namespace {

const char* const layerProperty = "wendrilTooltipLayer";

constexpr double paddingX = 10;
constexpr double paddingY = 6;
constexpr double spacing = 6;
constexpr double radius = 6;
constexpr double capPaddingX = 5;
constexpr double capPaddingY = 2;
constexpr double capRadius = 4;

// Used for both measuring and painting, which keeps the caps inside the box contentSize() worked
// out.
QSizeF capSize(const QString& key)
{
    const QFontMetricsF metrics(DSFont::roundedSm());
    return {metrics.horizontalAdvance(key) + 2 * capPaddingX, metrics.height() + 2 * capPaddingY};
}

}  // namespace

TooltipLayer::TooltipLayer(DesignContext& context, QWidget* content)
    : QWidget(content)
    , context_(context)
    , fade_(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(content->rect());
    content->installEventFilter(this);
    // Stored as a QObject pointer because of() reads it back as that type; a change to one side
    // needs the same change on the other.
    content->setProperty(layerProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    fade_->setEasingCurve(DSAnimation::fastAnimation.curve);
    // Both ends at zero keep opacity() at 0 until the first request starts a fade.
    fade_->setStartValue(0.0);
    fade_->setEndValue(0.0);
    connect(fade_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // A new request can arrive before the fade-out ends, so the drawn copy is dropped only when
    // there is still none.
    connect(fade_, &QVariantAnimation::finished, this, [this] {
        if (!request_)
            drawn_.reset();
        update();
    });
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    raise();
}

TooltipLayer* TooltipLayer::of(const QWidget* widget)
{
    // Only the control's own window: a sheet or popup over the main window
    // has no layer, and the one under it would draw away from the control.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant layer = w->property(layerProperty);
        if (layer.isValid())
            return qobject_cast<TooltipLayer*>(layer.value<QObject*>());
        if (w->isWindow())
            break;
    }
    return nullptr;
}

double TooltipLayer::opacity() const
{
    return fade_->currentValue().toDouble();
}

void TooltipLayer::setRequest(std::optional<TooltipRequest> request)
{
    // Enter and HoverEnter can both publish the same request; the second one stops here and starts
    // no second fade.
    if (request == request_)
        return;
    const bool arriving = request && !request_;
    const bool leaving = !request && request_;
    request_ = std::move(request);
    // With no request the old copy stays, so there is something to paint during the fade-out.
    if (request_)
        drawn_ = request_;
    raise();
    // One request replacing another directly is neither arriving nor leaving: the contents swap at
    // the current opacity.
    if (arriving || leaving) {
        const int duration = context_.duration(DSAnimation::fastAnimation.milliseconds);
        fadeTo(fade_, arriving ? 1.0 : 0.0, duration);
        // A jump ends no fade, so nothing else lets go of what was drawn.
        if (duration <= 0 && leaving)
            drawn_.reset();
    }
    update();
}

// A label 40 wide with one cap 20 wide gives 40 + 6 + 20 + 2 * 10 = 86. paintEvent() advances by
// the same steps, so a change to the spacing must be made in both.
QSizeF TooltipLayer::contentSize(const TooltipRequest& request) const
{
    const QFontMetricsF metrics(DSFont::smRegular());
    double width = metrics.horizontalAdvance(request.label);
    double height = metrics.height();
    for (const QString& key : request.shortcut) {
        const QSizeF cap = capSize(key);
        width += spacing + cap.width();
        height = std::max(height, cap.height());
    }
    return {width + 2 * paddingX, height + 2 * paddingY};
}

QRectF TooltipLayer::tooltipRect() const
{
    if (!drawn_)
        return {};
    // The size is measured from the fonts, while the centre comes from the fixed height and the
    // estimated width in TooltipPlacement.
    const QSizeF size = contentSize(*drawn_);
    const QPointF centre = TooltipPlacement::centre(drawn_->anchor, QSizeF(this->size()), gap, drawn_->label,
        drawn_->shortcut.size());
    return {centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()};
}

// The layer is a sibling of the content's other children, so it must follow the content's size
// itself and go back on top when a child is added. Returning false leaves the events to the
// content.
bool TooltipLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (watched == parent() && event->type() == QEvent::ChildAdded)
        raise();
    return false;
}

void TooltipLayer::paintEvent(QPaintEvent*)
{
    if (!drawn_ || opacity() <= 0)
        return;
    const ThemePalette& palette = context_.palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());

    const QRectF box = tooltipRect();
    paintBox(painter, box, radius, context_.color(palette.bgPrimary), QPen(context_.color(palette.borderDefault), 1));

    const QFontMetricsF labelMetrics(DSFont::smRegular());
    double x = box.left() + paddingX;
    const double middle = box.center().y();
    painter.setFont(DSFont::smRegular());
    painter.setPen(context_.color(palette.textPrimary));
    const double labelWidth = labelMetrics.horizontalAdvance(drawn_->label);
    painter.drawText(QRectF(x, middle - labelMetrics.height() / 2, labelWidth + 1, labelMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, drawn_->label);
    // Leaves out the extra 1 given to the text rectangle, so the caps start where contentSize()
    // counted them.
    x += labelWidth;

    painter.setFont(DSFont::roundedSm());
    for (const QString& key : drawn_->shortcut) {
        x += spacing;
        const QSizeF cap = capSize(key);
        const QRectF capRect(x, middle - cap.height() / 2, cap.width(), cap.height());
        QPainterPath capShape;
        capShape.addRoundedRect(capRect, capRadius, capRadius);
        painter.fillPath(capShape, context_.color(palette.bgTertiary));
        painter.setPen(context_.color(palette.textSecondary));
        painter.drawText(capRect, Qt::AlignCenter, key);
        x += cap.width();
    }
}

namespace {

// One per control and its child, so it lives as long as the control. It keeps the label and keys,
// and works out the bounds afresh each time it publishes.
class TooltipPublisher : public QObject {
public:
    TooltipPublisher(QWidget* control, QString label, QStringList shortcut)
        : QObject(control)
        , control_(control)
        , label_(std::move(label))
        , shortcut_(std::move(shortcut))
    {
        // Without this attribute Qt sends the control no HoverEnter or HoverLeave.
        control->setAttribute(Qt::WA_Hover);
        control->installEventFilter(this);
    }
    // A control that goes away takes its tooltip with it.
    ~TooltipPublisher() override { withdraw(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != control_) {
            // A panel or list that moves carries the control away with it.
            if (event->type() == QEvent::Move)
                publish(false);
            return false;
        }
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::HoverEnter:
            publish(true);
            break;
        case QEvent::ToolTip:
            // A window without a layer (a sheet, a popover) shows the
            // platform's help tag, in the control's own window.
            if (!TooltipLayer::of(control_)) {
                // "Save" with the keys Ctrl and S reads "Save (Ctrl+S)".
                const QString text = shortcut_.isEmpty()
                    ? label_
                    : label_ + QStringLiteral(" (") + shortcut_.join(QLatin1Char('+')) + QLatin1Char(')');
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, control_);
                // Consumes the event, so the control's own tooltip handling does not run after
                // this one.
                return true;
            }
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
        case QEvent::Hide:
        case QEvent::Destroy:
        // A press acts (the panel it opens may cover the place), and a
        // control that moves or resizes no longer sits where its tooltip
        // points; the pointer reaching it again shows it anew.
        case QEvent::MouseButtonPress:
        case QEvent::Move:
        case QEvent::Resize:
            publish(false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void publish(bool visible)
    {
        TooltipLayer* layer = TooltipLayer::of(control_);
        if (!layer)
            return;
        if (visible) {
            // The layer covers the content from its top left corner, so a point mapped to the
            // content is also right in the layer.
            const QPoint topLeft = control_->mapTo(layer->parentWidget(), QPoint(0, 0));
            layer->setRequest(TooltipRequest{label_, shortcut_, QRectF(QRect(topLeft, control_->size()))});
            shownIn_ = layer;
            watchAncestors(layer->parentWidget());
        } else {
            withdraw();
        }
    }
    // Also runs from the destructor, while the control itself is being destroyed, so it must work
    // without touching control_. It reaches the layer and the ancestors through guarded pointers,
    // as either may be gone already.
    void withdraw()
    {
        // Only this control's own request is taken back.
        if (shownIn_ && shownIn_->request() && shownIn_->request()->label == label_
            && shownIn_->request()->shortcut == shortcut_)
            shownIn_->setRequest(std::nullopt);
        // Done even when another control's request has taken over, so that this one stops watching
        // its ancestors.
        shownIn_.clear();
        for (const QPointer<QWidget>& ancestor : ancestors_)
            if (ancestor)
                ancestor->removeEventFilter(this);
        ancestors_.clear();
    }
    // While the tooltip shows, the widgets between the control and the
    // layer's content: one of them moving moves the control in the layer.
    void watchAncestors(QWidget* content)
    {
        // Already watching: a repeated publish adds no duplicate entries.
        if (!ancestors_.isEmpty())
            return;
        // Stops short of the content, since the layer is its child and moves along with it.
        for (QWidget* at = control_->parentWidget(); at && at != content; at = at->parentWidget()) {
            at->installEventFilter(this);
            ancestors_.append(at);
        }
    }

    QWidget* control_;
    QString label_;
    QStringList shortcut_;
    // The layer showing this control's tooltip, while it does.
    QPointer<TooltipLayer> shownIn_;
    // Filled while the tooltip shows and emptied by withdraw(); empty means no ancestor is being
    // watched.
    QList<QPointer<QWidget>> ancestors_;
};

}  // namespace

// Deleting the returned object before the control takes down its tooltip and ends the filtering.
QObject* tooltip(QWidget* control, const QString& label, const QStringList& shortcut)
{
    return new TooltipPublisher(control, label, shortcut);
}

}  // namespace wendril::design
