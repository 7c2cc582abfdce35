#include "design/FocusRing.h"

#include "design/Controls.h"
#include "design/DesignContext.h"

#include <QApplication>
#include <QFocusFrame>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>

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

// The frame's measures: it stands `focusRingOutset` outside its control and
// over everything in the control's window (or the scrolled view it lies in),
// so a neighbour never hides it.
class RingStyle : public QProxyStyle {
public:
    RingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin)
            return focusRingOutset;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* returned) const override
    {
        if (hint == SH_FocusFrame_AboveWidget)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

RingStyle& ringStyle()
{
    static RingStyle* style = [] {
        auto* made = new RingStyle;
        made->setParent(qApp);
        return made;
    }();
    return *style;
}

// The toolkit's focus frame follows its control's moves, size, stacking and
// visibility and keeps out of the accessibility tree; it draws the kit's
// ring.
class OutsideRing : public QFocusFrame {
public:
    OutsideRing()
    {
        setObjectName(QStringLiteral("focusRing"));
        setStyle(&ringStyle());
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto found = ringedControls().constFind(widget());
        if (!widget() || found == ringedControls().constEnd())
            return;
        QPainter painter(this);
        paintFocusRing(painter, QRectF(rect()), found->color(), found->radius + focusRingOutset);
    }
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
        frame()->setWidget(now);
        frame()->update();
    } else if (frame() && frame()->widget()) {
        frame()->setWidget(nullptr);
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
        if (frame() && frame()->widget() == control)
            frame()->setWidget(nullptr);
    });
    if (control->hasFocus())
        follow(control);
}

void ringWhileFocused(QWidget* control, DesignContext& context, double radius)
{
    ringWhileFocused(control, context.roleColor(&ThemePalette::accentPrimary), radius);
    QObject::connect(&context, &DesignContext::appearanceChanged, control, [control] {
        if (frame() && frame()->widget() == control)
            frame()->update();
    });
}

void ringWhileFocused(QWidget* control, double radius)
{
    ringWhileFocused(control, [control] { return control->palette().color(QPalette::Highlight); }, radius);
}

QWidget* ringedControl()
{
    return frame() && frame()->isVisible() ? frame()->widget() : nullptr;
}

}  // namespace wendril::design
