#include "design/ViewSubtitle.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Motion.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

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

void ViewSubtitle::standOnBaselineOf(ElidedLabel* title)
{
    baselineTitle_ = title;
    // The title's baseline moves as it rewraps or as anything between it
    // and the group is laid out again.
    for (QWidget* at = title; at; at = at->parentWidget()) {
        at->installEventFilter(this);
        if (at == parentWidget())
            break;
    }
    fitToTitleBaseline();
}

bool ViewSubtitle::eventFilter(QObject* watched, QEvent* event)
{
    if (baselineTitle_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        fitToTitleBaseline();
    return ElidedLabel::eventFilter(watched, event);
}

void ViewSubtitle::fitToTitleBaseline()
{
    QWidget* group = parentWidget();
    if (!baselineTitle_ || !group || !group->isAncestorOf(baselineTitle_))
        return;
    // Both stand at the group's foot; the title's last baseline lies this
    // far above it, and a centred line of the subtitle's font lies there in
    // a label of the height below.
    const qreal titleBaseline = baselineTitle_->mapTo(group, QPoint(0, 0)).y() + baselineTitle_->lastBaseline();
    const qreal aboveFoot = group->contentsRect().bottom() + 1 - titleBaseline;
    const QFontMetricsF own(font());
    const int height = std::max(int(std::ceil(own.height())), int(std::lround(2 * (aboveFoot + own.ascent()) - own.height())));
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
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
