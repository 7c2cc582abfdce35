#include "design/ViewSubtitle.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Motion.h"

#include <QGraphicsOpacityEffect>

#include <algorithm>

namespace wendril::design {

ViewSubtitle::ViewSubtitle(
    DesignContext& context, PreferenceStore& preferences, const QString& text, const QString& screen, QWidget* parent)
    : ElidedLabel(text, DSFont::smRegular(), context.roleColor(&ThemePalette::textTertiary), parent), context_(context)
{
    QStringList seen = preferences.string(key).value_or(QString()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!seen.contains(screen)) {
        firstVisit_ = true;
        seen << screen;
        std::sort(seen.begin(), seen.end());
        preferences.setValue(key, seen.join(QLatin1Char(',')));
    }
    opacity_ = firstVisit_ ? 1 : 0;
    // Transparent, it still takes its place.
    effect_ = new QGraphicsOpacityEffect(this);
    effect_->setOpacity(opacity_);
    setGraphicsEffect(effect_);
}

void ViewSubtitle::setTitleHovered(bool hovered)
{
    if (firstVisit_)
        return;
    Motion::animate(this, context_, opacity_, hovered ? 1.0 : 0.0, DSAnimation::normalAnimation.milliseconds,
        QEasingCurve(QEasingCurve::OutQuad), [this](const QVariant& value) {
            opacity_ = value.toDouble();
            effect_->setOpacity(opacity_);
        });
}

}  // namespace wendril::design
