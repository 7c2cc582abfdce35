/*
 * Supplies easing curves and the widget animations built on them: single fades, an endless pulse,
 * a value that can be retargeted midway, snapshots that fade or slide away, and a column that
 * opens by its width. Token lengths go through the context's duration(); where nothing is left of
 * one, the code jumps to the end state or creates nothing, so several functions may return null.
 * Animations that are reused are stopped before their ends change, and values they report while
 * stopped are ignored. Temporary pictures and effects are removed once their animation finishes.
 */
#include "design/Motion.h"

#include "design/DesignContext.h"
#include "design/Hover.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>
#include <numbers>

namespace wendril::design::Motion {

// Both control points lie at x 0.2 or beyond with y at 0.8 and 1, so the curve climbs steeply at
// first and spends the rest of its time settling. The segment has to end at 1,1 for the curve to
// be complete.
QEasingCurve emphasized()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    return curve;
}

namespace {

// A damped spring from 0 to 1 over the unit interval.
qreal criticallyDamped(qreal t)
{
    // At this stiffness the curve ends at 1 - 11e^-10, about 0.9995, close enough to 1 to need no
    // clamp. It never passes 1.
    const qreal omega = 10.0;
    return 1.0 - (1.0 + omega * t) * std::exp(-omega * t);
}

qreal underDamped(qreal t)
{
    const qreal omega = 12.0;
    const qreal zeta = 0.45;
    const qreal damped = omega * std::sqrt(1 - zeta * zeta);
    // At t = 1 the swing may still be up to about half a percent off, so the end is pinned to
    // exactly 1.
    if (t >= 1)
        return 1;
    return 1.0
        - std::exp(-zeta * omega * t) * (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
}

}  // namespace

// Position of a spring released at rest from 0 towards 1. `response` is the period of the undamped
// swing in seconds and must be above 0, as it is a divisor. With response 0.5 and damping 1, omega
// is about 12.57, and after 0.25 s the value is 1 - e^-π(1 + π), about 0.82.
double springValue(double response, double dampingFraction, double seconds)
{
    if (seconds <= 0)
        return 0;
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = dampingFraction;
    const double decay = std::exp(-zeta * omega * seconds);
    if (zeta < 1) {
        const double swing = omega * std::sqrt(1 - zeta * zeta);
        return 1 - decay * (std::cos(swing * seconds) + zeta * omega / swing * std::sin(swing * seconds));
    }
    // Exactly critical damping needs its own formula: in both of the others the root would be 0
    // and they would divide by it.
    if (zeta == 1)
        return 1 - decay * (1 + omega * seconds);
    const double spread = omega * std::sqrt(zeta * zeta - 1);
    return 1 - decay * (std::cosh(spread * seconds) + zeta * omega / spread * std::sinh(spread * seconds));
}

double springSettleSeconds(double response, double dampingFraction)
{
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = dampingFraction;
    const double within = std::log(1000.0);
    if (zeta < 1)
        // The swing stays inside its envelope, e^(-zeta omega t) / sqrt(1 - zeta^2).
        return (within - std::log(std::sqrt(1 - zeta * zeta))) / (zeta * omega);
    // The slower of the two decays leads; the critical case's (1 + omega t)
    // costs it a few more time constants.
    const double slowest = omega * (zeta - std::sqrt(zeta * zeta - 1));
    return (within + (zeta == 1 ? 3 : 0)) / slowest;
}

QEasingCurve snappySpring()
{
    QEasingCurve curve;
    // setCustomType takes a plain function pointer that can carry no state, which is why the
    // spring's constants are fixed inside the function.
    curve.setCustomType(criticallyDamped);
    return curve;
}

// Values run past the target on the way: animating from 0 to 100 peaks near 121, so what consumes
// them has to bear that.
QEasingCurve bouncySpring()
{
    QEasingCurve curve;
    curve.setCustomType(underDamped);
    return curve;
}

QVariantAnimation* animate(QWidget* owner, DesignContext& context, const QVariant& from, const QVariant& to,
    int milliseconds, const QEasingCurve& curve, std::function<void(const QVariant&)> apply)
{
    // The context's duration() is applied here and only here; fade() uses the length it is given
    // as it stands.
    return fade(owner, from, to, context.duration(milliseconds), curve, std::move(apply));
}

QVariantAnimation* fade(QWidget* owner, const QVariant& from, const QVariant& to, int length,
    const QEasingCurve& curve, std::function<void(const QVariant&)> apply)
{
    // `apply` runs before the function returns and there is no animation to hand back, so callers
    // have to check for null before connecting to it.
    if (length <= 0) {
        apply(to);
        return nullptr;
    }
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(length);
    animation->setEasingCurve(curve);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner, [apply](const QVariant& value) { apply(value); });
    // The animation deletes itself at its end, so a caller that keeps the pointer needs a QPointer
    // or must drop it on finished().
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

QVariantAnimation* animate(QWidget* owner, DesignContext& context, const QVariant& from, const QVariant& to,
    AnimationToken token, std::function<void(const QVariant&)> apply)
{
    return animate(owner, context, from, to, token.milliseconds, QEasingCurve(token.curve), std::move(apply));
}

QVariantAnimation* fadeIn(QWidget* widget, DesignContext& context, AnimationToken token)
{
    auto* effect = new QGraphicsOpacityEffect(widget);
    // Transparent from the start, so the widget does not show at full strength before the first
    // step. If the length comes out as 0, animate() applies 1.0 at once and the effect is removed
    // again right here.
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    QPointer<QWidget> guarded(widget);
    return animate(widget, context, 0.0, 1.0, token, [guarded](const QVariant& value) {
        if (!guarded)
            return;
        // Removing the effect deletes it. Each step therefore asks the widget for its current
        // effect instead of keeping a pointer, and does nothing if another kind has taken its
        // place.
        if (value.toDouble() >= 1)
            guarded->setGraphicsEffect(nullptr);
        else if (auto* shown = qobject_cast<QGraphicsOpacityEffect*>(guarded->graphicsEffect()))
            shown->setOpacity(value.toDouble());
    });
}

QVariantAnimation* pulse(QWidget* owner, DesignContext& context, double low, int milliseconds,
    std::function<void(double)> apply)
{
    if (context.reducesMotion() || milliseconds <= 0) {
        apply(1.0);
        return nullptr;
    }
    auto* animation = new QVariantAnimation(owner);
    // `milliseconds` is the time for one direction: 600 gives a loop of 1200 with `low` reached at
    // 600. The easing spans the whole loop, but it is symmetric, so the low point stays in the
    // middle.
    animation->setDuration(milliseconds * 2);
    animation->setStartValue(1.0);
    animation->setKeyValueAt(0.5, low);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    // Runs until it is stopped or `owner` goes. It is started without deletion on stop, so a
    // stopped pulse stays with its owner and can be started again.
    animation->setLoopCount(-1);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
        [apply](const QVariant& value) { apply(value.toDouble()); });
    animation->start();
    return animation;
}

void after(QObject* owner, int milliseconds, std::function<void()> step)
{
    // With `owner` as the timer's context, the step is dropped if the owner is destroyed first.
    QTimer::singleShot(milliseconds, owner, std::move(step));
}

// Starts at rest on `initial` and does not call `apply`, so the caller has to show the first value
// itself.
Glide::Glide(QWidget* owner, DesignContext& context, double initial, AnimationToken token,
    std::function<void(double)> apply, MotionKind kind)
    : QObject(owner), context_(context), token_(token), kind_(kind), apply_(std::move(apply)),
      animation_(new QVariantAnimation(this)),
      value_(initial), target_(initial)
{
    animation_->setEasingCurve(QEasingCurve(token.curve));
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // A stopped animation reports a value when its ends are set anew.
        if (animation_->state() != QAbstractAnimation::Running)
            return;
        value_ = value.toDouble();
        apply_(value_);
    });
}

bool Glide::isRunning() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void Glide::to(double target)
{
    // Asking again for the target under way, or already reached, must not restart the easing.
    if (target == target_ && (isRunning() || value_ == target))
        return;
    target_ = target;
    // Stopping leaves value_ at the last reported step, and the new run starts from there. Turned
    // back at 0.6 on the way to 1, it goes from 0.6 to 0 over the full length, without a jump.
    animation_->stop();
    const int length = context_.duration(token_.milliseconds, kind_);
    if (length <= 0 || value_ == target) {
        value_ = target;
        apply_(value_);
        return;
    }
    animation_->setStartValue(value_);
    animation_->setEndValue(target);
    animation_->setDuration(length);
    animation_->setEasingCurve(QEasingCurve(token_.curve));
    animation_->start();
}

void Glide::setToken(AnimationToken token)
{
    // A run in progress keeps its length and curve; the new token counts from the next to() that
    // starts one.
    token_ = token;
}

// Calls apply_ even if the value is already there, unlike a repeated to().
void Glide::jumpTo(double target)
{
    animation_->stop();
    target_ = target;
    value_ = target;
    apply_(value_);
}

namespace {

// The old picture over the new content, fading out.
class FadingPicture : public QWidget {
public:
    FadingPicture(QWidget* host, const QPixmap& picture) : QWidget(host), picture_(picture)
    {
        setObjectName(QStringLiteral("crossfade"));
        // The picture lies over live content, so clicks have to pass through to what is
        // underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    void setOpacity(double opacity)
    {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(opacity_);
        // Drawn into the whole widget, so a picture of another size is stretched to the area.
        painter.drawPixmap(rect(), picture_);
    }

private:
    QPixmap picture_;
    double opacity_ = 1;
};

}  // namespace

// A widget of 100 by 40 at ratio 2 gives a pixmap of 200 by 80 pixels that still draws as 100 by
// 40. It starts transparent because a new pixmap's content is undefined, and DrawChildren alone
// leaves out the window background, so unpainted parts stay see-through.
QPixmap pictureOf(QWidget* widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    QPixmap picture(widget->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

// `before` has to be taken before the content changes, for instance with pictureOf. The returned
// widget deletes itself after the fade, and its animation goes with it as its child.
QWidget* crossfade(QWidget* host, const QRect& area, const QPixmap& before, DesignContext& context,
    AnimationToken token)
{
    const int length = context.duration(token.milliseconds);
    if (length <= 0 || before.isNull() || area.isEmpty())
        return nullptr;
    auto* picture = new FadingPicture(host, before);
    picture->setGeometry(area);
    picture->show();
    picture->raise();
    auto* animation = new QVariantAnimation(picture);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setDuration(length);
    animation->setEasingCurve(QEasingCurve(token.curve));
    QObject::connect(animation, &QVariantAnimation::valueChanged, picture,
        [picture](const QVariant& value) { picture->setOpacity(value.toDouble()); });
    QObject::connect(animation, &QVariantAnimation::finished, picture, &QObject::deleteLater);
    animation->start();
    return picture;
}

namespace {

// Runs a top-edge slide with a fade on `widget`: `shown` 0 is gone above
// the edge and transparent, 1 in place and whole. `length` is above 0, so
// the fade always returns its animation.
QVariantAnimation* slideFromTop(QWidget* widget, int length, AnimationToken token, double from, double to)
{
    auto* effect = new ShiftFadeEffect(widget);
    widget->setGraphicsEffect(effect);
    QPointer<QWidget> guarded(widget);
    const auto apply = [guarded, effect](double shown) {
        // The raw effect pointer is only compared until it proves to be the installed one. The
        // widget deletes an effect when another replaces it, and the remaining steps then do
        // nothing.
        if (!guarded || guarded->graphicsEffect() != effect)
            return;
        // The height is read at each step, so a resize midway is followed. At a height of 50 and
        // `shown` 0.25 the offset is -37.5.
        effect->setOffset(QPointF(0, -(1 - shown) * guarded->height()));
        effect->setOpacity(shown);
    };
    // Puts the widget at its first position before the animation starts, so it is not painted in
    // its resting place first.
    apply(from);
    return fade(widget, from, to, length, QEasingCurve(token.curve),
        [apply](const QVariant& value) { apply(value.toDouble()); });
}

}  // namespace

QVariantAnimation* slideInFromTop(QWidget* block, DesignContext& context, AnimationToken token)
{
    const int length = context.duration(token.milliseconds);
    if (length <= 0 || !block)
        return nullptr;
    QVariantAnimation* animation = slideFromTop(block, length, token, 0.0, 1.0);
    QPointer<QWidget> guarded(block);
    // Remembered so that the end of this slide removes only its own effect. If a second slide has
    // begun, this pointer is null by then and the newer effect stays.
    QPointer<QGraphicsEffect> effect(block->graphicsEffect());
    QObject::connect(animation, &QVariantAnimation::finished, block, [guarded, effect] {
        // At rest the effect would cost an off-screen pass for nothing.
        if (guarded && effect && guarded->graphicsEffect() == effect)
            guarded->setGraphicsEffect(nullptr);
    });
    return animation;
}

QWidget* slideOutToTop(QWidget* host, const QRect& area, const QPixmap& picture, DesignContext& context,
    AnimationToken token)
{
    const int length = context.duration(token.milliseconds);
    if (length <= 0 || picture.isNull() || area.isEmpty())
        return nullptr;
    // A picture does the leaving, so the widget it was taken from may already be hidden or gone.
    auto* leaving = new FadingPicture(host, picture);
    leaving->setObjectName(QStringLiteral("slideOut"));
    leaving->setGeometry(area);
    leaving->show();
    leaving->raise();
    QVariantAnimation* animation = slideFromTop(leaving, length, token, 1.0, 0.0);
    QObject::connect(animation, &QVariantAnimation::finished, leaving, &QObject::deleteLater);
    return leaving;
}

ShiftFadeEffect::ShiftFadeEffect(QObject* parent) : QGraphicsEffect(parent) {}

void ShiftFadeEffect::setOffset(QPointF offset)
{
    if (offset_ == offset)
        return;
    offset_ = offset;
    update();
}

void ShiftFadeEffect::setOpacity(double opacity)
{
    if (opacity_ == opacity)
        return;
    opacity_ = opacity;
    update();
}

void ShiftFadeEffect::setScale(double scale)
{
    if (scale_ == scale)
        return;
    scale_ = scale;
    update();
}

void ShiftFadeEffect::draw(QPainter* painter)
{
    QPoint at;
    const QPixmap picture = sourcePixmap(Qt::DeviceCoordinates, &at, QGraphicsEffect::NoPad);
    if (picture.isNull())
        return;
    // The paint system's clip still holds: what moves past the widget's
    // edge is cut there.
    painter->save();
    // The source pixmap and its position are in device coordinates, so the painter's transform is
    // already accounted for and would otherwise apply twice.
    painter->setWorldTransform(QTransform());
    // Multiplied into the painter's own opacity, so an outer fade still takes effect.
    painter->setOpacity(painter->opacity() * opacity_);
    // The offset is in logical units: -10 at ratio 2 moves the picture by -20 device pixels.
    const QPointF origin = QPointF(at) + offset_ * picture.devicePixelRatio();
    if (scale_ != 1) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF centre = QRectF(origin, QSizeF(picture.size())).center();
        painter->translate(centre);
        painter->scale(scale_, scale_);
        painter->translate(-centre);
    }
    painter->drawPixmap(origin, picture);
    painter->restore();
}

SlidingColumn::SlidingColumn(DesignContext& context, AnimationToken token, bool fadesWhenReduced, QWidget* parent)
    : QWidget(parent), context_(context), token_(token), fadesWhenReduced_(fadesWhenReduced),
      slide_(new QVariantAnimation(this)), fade_(new QVariantAnimation(this))
{
    for (QVariantAnimation* animation : {slide_, fade_})
        animation->setEasingCurve(QEasingCurve(token.curve));
    // A stopped animation reports a value when its ends are set anew.
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (slide_->state() != QAbstractAnimation::Running)
            return;
        openness_ = value.toDouble();
        place();
    });
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (fade_->state() == QAbstractAnimation::Running)
            applyOpacity(value.toDouble());
    });
    connect(slide_, &QVariantAnimation::finished, this, &SlidingColumn::settle);
    connect(fade_, &QVariantAnimation::finished, this, &SlidingColumn::settle);
    // Begins shut; from here on place() decides the width.
    setFixedWidth(0);
}

void SlidingColumn::setContent(QWidget* content)
{
    content_ = content;
    content->setParent(this);
    // Watched for changes of width, which the column's own width is derived from.
    content->installEventFilter(this);
    place();
}

void SlidingColumn::setToken(AnimationToken token)
{
    token_ = token;
}

bool SlidingColumn::isMoving() const
{
    return slide_->state() == QAbstractAnimation::Running || fade_->state() == QAbstractAnimation::Running;
}

void SlidingColumn::setOpen(bool open, bool animated)
{
    // A repeated request is ignored, except that an unanimated one during a movement cuts it short
    // and goes to the end.
    if (open == open_ && (animated || !isMoving()))
        return;
    open_ = open;
    const double target = open ? 1 : 0;
    // Has to be read before the reduced branch sets openness_ to 1.
    const bool wasShut = openness_ == 0;
    // An animation stopped early does not emit finished(), so settle() does not run for the
    // abandoned movement.
    slide_->stop();
    fade_->stop();
    const int length = context_.duration(token_.milliseconds);
    if (!animated || !content_ || (length <= 0 && !fadesWhenReduced_)) {
        openness_ = target;
        applyOpacity(1);
        place();
        settle();
        return;
    }
    for (QVariantAnimation* animation : {slide_, fade_})
        animation->setEasingCurve(QEasingCurve(token_.curve));
    if (length > 0) {
        // Clears what an interrupted fade left behind. The slide then starts from the present
        // openness, so a column turned back at 0.4 closes from 0.4.
        applyOpacity(1);
        slide_->setStartValue(openness_);
        slide_->setEndValue(target);
        slide_->setDuration(length);
        slide_->start();
        return;
    }
    // Reduced: in place at full width, fading.
    const double from = open && wasShut ? 0 : opacity_;
    openness_ = 1;
    applyOpacity(from);
    place();
    fade_->setStartValue(from);
    fade_->setEndValue(target);
    // Uses the token's own length, because the context's duration() came out as 0 or less in this
    // branch.
    fade_->setDuration(token_.milliseconds);
    fade_->start();
}

void SlidingColumn::settle()
{
    // Reached from either animation's end and directly from setOpen; it waits if one of them still
    // runs.
    if (isMoving())
        return;
    applyOpacity(1);
    // What stands beside the column moved or changed size under a pointer
    // that may rest there.
    followRestingPointer(this);
    if (open_)
        return;
    // After a fade the column is still at full width, so this is where it collapses. closed()
    // follows once the width is 0, and opening has no such signal.
    openness_ = 0;
    place();
    Q_EMIT closed();
}

// The content keeps its full width and is shifted left, so its right edge moves with the column's
// edge. Content 240 wide at openness 0.25 shows 60 pixels and sits at x = -180.
void SlidingColumn::place()
{
    const int full = content_ ? content_->width() : 0;
    const int shown = int(std::lround(openness_ * full));
    setFixedWidth(shown);
    if (content_)
        content_->setGeometry(shown - full, 0, full, height());
}

void SlidingColumn::applyOpacity(double opacity)
{
    opacity_ = opacity;
    if (!content_)
        return;
    // Only our own effect: the content may fade by itself too.
    auto* effect = qobject_cast<ShiftFadeEffect*>(content_->graphicsEffect());
    if (opacity >= 1) {
        // At full opacity the effect is removed rather than set to 1, which saves the off-screen
        // pass.
        if (effect)
            content_->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new ShiftFadeEffect(content_);
        content_->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

void SlidingColumn::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

bool SlidingColumn::eventFilter(QObject* watched, QEvent* event)
{
    // Only a change of width matters. place() itself sets the content's height, and reacting to
    // that would call it again for nothing.
    if (watched == content_ && event->type() == QEvent::Resize
        && static_cast<QResizeEvent*>(event)->oldSize().width() != content_->width())
        place();
    return QWidget::eventFilter(watched, event);
}

}  // namespace wendril::design::Motion
