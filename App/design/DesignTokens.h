#pragma once

// The named fonts, drop shadows and animation timings every view draws
// with, instead of literal sizes. Sizes are logical pixels; the tokens do not
// depend on the theme or the colour scheme.

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QString>

class QVariantAnimation;
class QWidget;

namespace wendril::design {

// The families behind the four designs; each falls back to the system's
// fonts when missing.
namespace FontFamilies {
inline const QString standard = QStringLiteral("Inter");
inline const QString monospaced = QStringLiteral("JetBrains Mono");
inline const QString serif = QStringLiteral("Noto Serif");
// No rounded face is packaged; key caps use the default design's medium.
inline const QString rounded = QStringLiteral("Inter");
}  // namespace FontFamilies

namespace DSFont {

const QFont& xsRegular();
const QFont& xsMedium();
const QFont& xsSemibold();
const QFont& smRegular();
const QFont& smMedium();
const QFont& smSemibold();
const QFont& baseRegular();
const QFont& baseMedium();
const QFont& baseSemibold();
const QFont& mdRegular();
const QFont& mdMedium();
const QFont& mdSemibold();
const QFont& lgRegular();
const QFont& lgSemibold();
const QFont& xlRegular();
const QFont& xlSemibold();
const QFont& monoXs();
const QFont& monoSm();
const QFont& monoBase();
const QFont& roundedSm();
const QFont& editorialTitle();
const QFont& editorialEyebrow();
// The eyebrow as headers set it, its letters tracked 0.5 apart.
const QFont& editorialEyebrowTracked();
const QFont& editorialHero();
const QFont& editorialQuestion();
const QFont& editorialNumeral();
const QFont& lineTitle();
const QFont& lineInput();
// The platform's caption text style, for the small print a view names by it.
const QFont& caption();

// The symbol images' font size and weight stand for their drawn size.
enum class Weight { Regular, Medium, Semibold };
QFont make(int pixelSize, Weight weight, const QString& family = FontFamilies::standard, bool italic = false);

}  // namespace DSFont

struct ShadowStyle {
    QColor color;
    double radius = 0;  // blur
    double x = 0;
    double y = 0;  // positive points down

    friend bool operator==(const ShadowStyle&, const ShadowStyle&) = default;
};

// Black in both schemes and both themes; only the strength differs.
namespace DSShadow {
const ShadowStyle& elevated();
const ShadowStyle& modal();
}  // namespace DSShadow

// Gives the widget the drop shadow (a graphics effect it owns).
void dsShadow(QWidget* widget, const ShadowStyle& style);

struct AnimationToken {
    QEasingCurve::Type curve = QEasingCurve::Linear;
    int milliseconds = 0;
};

namespace DSAnimation {
// Small changes, hover feedback and the tooltip layer: ease-out 0.1 s.
inline constexpr AnimationToken fastAnimation{QEasingCurve::OutQuad, 100};
inline constexpr AnimationToken normalAnimation{QEasingCurve::InOutQuad, 150};
// Toasts, slower transitions: ease-in-out 0.25 s.
inline constexpr AnimationToken slowAnimation{QEasingCurve::InOutQuad, 250};
inline constexpr AnimationToken panelAnimation{QEasingCurve::InOutQuad, 300};
}  // namespace DSAnimation

// Moves the animation's value from where it is now to `target`, over
// `milliseconds` on `curve` (the hover fades' ease-out unless told), or at
// once for 0 (motion reduced); no `finished` signal comes of the jump.
void fadeTo(QVariantAnimation* fade, double target, int milliseconds,
    QEasingCurve::Type curve = DSAnimation::fastAnimation.curve);

}  // namespace wendril::design
