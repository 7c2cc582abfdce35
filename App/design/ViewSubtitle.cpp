#include "design/ViewSubtitle.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Motion.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include <algorithm>

namespace wendril::design {

ViewSubtitle::ViewSubtitle(
    DesignContext& context, PreferenceStore& preferences, const QString& text, const QString& screen, QWidget* parent)
    : ElidedLabel(text, DSFont::smRegular(), context.roleColor(&ThemePalette::textTertiary), parent)
    , context_(context)
    , preferences_(preferences)
    , screen_(screen)
{
    setAccessibleName(text);
    // Transparent, it still takes its place.
    effect_ = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect_);
    firstVisit_ = record();
    setOpacity(firstVisit_ ? 1 : 0);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QStringList ViewSubtitle::seenScreens(const PreferenceStore& preferences)
{
    return preferences.string(key).value_or(QString()).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

bool ViewSubtitle::record()
{
    QStringList seen = seenScreens(preferences_);
    if (seen.contains(screen_))
        return false;
    if (!screen_.isEmpty()) {
        seen << screen_;
        seen.removeDuplicates();
        std::sort(seen.begin(), seen.end());
        preferences_.setValue(key, seen.join(QLatin1Char(',')));
    }
    return true;
}

void ViewSubtitle::showEvent(QShowEvent* event)
{
    // Coming back on screen with the same identity keeps a first visit.
    if (record() && !firstVisit_)
        continueFirstVisit();
    ElidedLabel::showEvent(event);
}

void ViewSubtitle::continueFirstVisit()
{
    firstVisit_ = true;
    if (fade_)
        fade_->stop();
    setOpacity(1);
}

void ViewSubtitle::setOpacity(double opacity)
{
    opacity_ = opacity;
    effect_->setOpacity(opacity);
}

void ViewSubtitle::setTitleHovered(bool hovered)
{
    titleHovered_ = hovered;
    if (firstVisit_)
        return;
    if (fade_)
        fade_->stop();
    // A fade, which reduce motion leaves as it is.
    fade_ = Motion::fade(this, opacity_, hovered ? 1.0 : 0.0, DSAnimation::normalAnimation.milliseconds,
        QEasingCurve(QEasingCurve::OutQuad), [this](const QVariant& value) { setOpacity(value.toDouble()); });
}

}  // namespace wendril::design
