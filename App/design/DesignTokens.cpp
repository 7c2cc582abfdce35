/*
 * Hands out shared fonts and shadows, and applies shadows and value fades to the objects it is
 * given. Each font and shadow accessor keeps its value in a function-local static, built on the
 * first call and returned by const reference, so a caller that needs a variant copies it first.
 * The fonts go through make(), which turns a size, weight and family into a QFont.
 */
#include "design/DesignTokens.h"

#include <QGraphicsDropShadowEffect>
#include <QVariantAnimation>
#include <QWidget>

namespace wendril::design {

namespace DSFont {

QFont make(int pixelSize, Weight weight, const QString& family, bool italic)
{
    QFont font(family);
    font.setFamilies({family, QFont().defaultFamily()});
    font.setPixelSize(pixelSize);
    switch (weight) {
    case Weight::Regular:
        font.setWeight(QFont::Normal);
        break;
    case Weight::Medium:
        font.setWeight(QFont::Medium);
        break;
    case Weight::Semibold:
        font.setWeight(QFont::DemiBold);
        break;
    }
    font.setItalic(italic);
    // The hint steers Qt towards a similar face when the family is missing.
    if (family == FontFamilies::monospaced)
        font.setStyleHint(QFont::Monospace);
    else if (family == FontFamilies::serif)
        font.setStyleHint(QFont::Serif);
    return font;
}

// The arguments go straight to make(), so a line that stops after the weight gets the standard
// family, upright.
#define WENDRIL_FONT(name, ...)                    \
    const QFont& name()                            \
    {                                              \
        static const QFont font = make(__VA_ARGS__); \
        return font;                               \
    }

WENDRIL_FONT(xsRegular, 11, Weight::Regular)
WENDRIL_FONT(xsMedium, 11, Weight::Medium)
WENDRIL_FONT(xsSemibold, 11, Weight::Semibold)
WENDRIL_FONT(smRegular, 12, Weight::Regular)
WENDRIL_FONT(smMedium, 12, Weight::Medium)
WENDRIL_FONT(smSemibold, 12, Weight::Semibold)
WENDRIL_FONT(baseRegular, 13, Weight::Regular)
WENDRIL_FONT(baseMedium, 13, Weight::Medium)
WENDRIL_FONT(baseSemibold, 13, Weight::Semibold)
WENDRIL_FONT(mdRegular, 14, Weight::Regular)
WENDRIL_FONT(mdMedium, 14, Weight::Medium)
WENDRIL_FONT(mdSemibold, 14, Weight::Semibold)
WENDRIL_FONT(lgRegular, 16, Weight::Regular)
WENDRIL_FONT(lgSemibold, 16, Weight::Semibold)
WENDRIL_FONT(xlRegular, 18, Weight::Regular)
WENDRIL_FONT(xlSemibold, 18, Weight::Semibold)
WENDRIL_FONT(monoXs, 11, Weight::Regular, FontFamilies::monospaced)
WENDRIL_FONT(monoSm, 12, Weight::Regular, FontFamilies::monospaced)
WENDRIL_FONT(monoBase, 13, Weight::Regular, FontFamilies::monospaced)
WENDRIL_FONT(roundedSm, 12, Weight::Medium, FontFamilies::rounded)
WENDRIL_FONT(editorialTitle, 22, Weight::Semibold, FontFamilies::serif)
WENDRIL_FONT(editorialEyebrow, 11, Weight::Semibold)
WENDRIL_FONT(editorialHero, 40, Weight::Semibold, FontFamilies::serif)
WENDRIL_FONT(editorialQuestion, 20, Weight::Regular, FontFamilies::serif, true)
WENDRIL_FONT(editorialNumeral, 24, Weight::Medium, FontFamilies::serif)
WENDRIL_FONT(lineTitle, 15, Weight::Medium)
WENDRIL_FONT(lineInput, 15, Weight::Regular)
WENDRIL_FONT(caption, 10, Weight::Regular)

#undef WENDRIL_FONT

const QFont& editorialEyebrowTracked()
{
    static const QFont font = [] {
        // This copies, so the shared eyebrow font keeps its normal spacing.
        QFont tracked = editorialEyebrow();
        tracked.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        return tracked;
    }();
    return font;
}

}  // namespace DSFont

namespace DSShadow {

const ShadowStyle& elevated()
{
    static const ShadowStyle style{QColor::fromRgbF(0, 0, 0, 0.3f), 6, 0, 4};
    return style;
}

const ShadowStyle& modal()
{
    static const ShadowStyle style{QColor::fromRgbF(0, 0, 0, 0.5f), 24, 0, 16};
    return style;
}

}  // namespace DSShadow

void dsShadow(QWidget* widget, const ShadowStyle& style)
{
    // A widget holds one graphics effect and deletes the old one when another is set, so this
    // replaces an opacity effect or an earlier shadow.
    auto* effect = new QGraphicsDropShadowEffect(widget);
    effect->setColor(style.color);
    // Qt's blur radius spreads about half as far as the token's.
    effect->setBlurRadius(style.radius * 2);
    effect->setOffset(style.x, style.y);
    widget->setGraphicsEffect(effect);
}

void fadeTo(QVariantAnimation* fade, double target, int milliseconds, QEasingCurve::Type curve)
{
    // Read before the new start and end values go in, because setting those recomputes the current
    // value. A fade caught at 0.4 and sent to 0 runs from 0.4, over the full duration.
    const double current = fade->currentValue().toDouble();
    // start() does nothing on a running animation, so it has to stop first.
    fade->stop();
    fade->setEasingCurve(curve);
    fade->setStartValue(current);
    fade->setEndValue(target);
    if (milliseconds <= 0) {
        // Time 1 of a duration of 1 is the end of the run, so the value reaches `target` inside
        // this call, without start(). Negative durations take this path too.
        fade->setDuration(1);
        fade->setCurrentTime(1);
        return;
    }
    fade->setDuration(milliseconds);
    fade->start();
}

}  // namespace wendril::design
