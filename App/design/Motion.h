#pragma once

// The kit's motion: the emphasised Bézier every settle uses, two springs, a
// pulse and delayed steps. Every animation is owned by the widget it moves
// and takes its length through the design context, so reduce motion turns a
// movement into a jump to the end (and a pulse into a steady full value)
// and keeps a fade.

#include "design/DesignContext.h"
#include "design/DesignTokens.h"

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QVariant>
#include <QWidget>

#include <cmath>
#include <functional>

class QVariantAnimation;

namespace wendril::design {

namespace Motion {

// The cubic Bézier (0.2, 0.8) (0.2, 1.0): quick start, long settle.
QEasingCurve emphasized();
// Springs as easing curves over a fixed length: a snappy one that settles
// without overshoot and a bouncy one that overshoots once.
QEasingCurve snappySpring();
QEasingCurve bouncySpring();

// A spring from rest at 0 to rest at 1, given as its response (the period,
// in seconds, of its swing were it not damped) and its damping fraction (1
// comes to rest without overshoot; below 1 it overshoots and swings, the
// lower the longer). Each new movement starts from where the last one
// stands, blending in none of its speed.
double springValue(double response, double dampingFraction, double seconds);
// The seconds it takes to come within a thousandth of its end and stay.
double springSettleSeconds(double response, double dampingFraction);

// Such a spring as an easing curve over its settling time, and that time.
struct Spring {
    QEasingCurve curve;
    int milliseconds;
};
template <double response, double dampingFraction>
Spring spring()
{
    QEasingCurve curve;
    curve.setCustomType([](qreal progress) -> qreal {
        if (progress >= 1)
            return 1;
        return springValue(response, dampingFraction, progress * springSettleSeconds(response, dampingFraction));
    });
    return {curve, int(std::ceil(springSettleSeconds(response, dampingFraction) * 1000))};
}

// Runs `apply` with values from `from` to `to` over the token's length on
// `owner`'s lifetime; with motion reduced it applies `to` at once and
// returns null.
QVariantAnimation* animate(QWidget* owner, DesignContext& context, const QVariant& from, const QVariant& to,
    AnimationToken token, std::function<void(const QVariant&)> apply);
QVariantAnimation* animate(QWidget* owner, DesignContext& context, const QVariant& from, const QVariant& to,
    int milliseconds, const QEasingCurve& curve, std::function<void(const QVariant&)> apply);
// The same whatever reduce motion says, for a fade that stays when motion
// is reduced (it moves nothing); null only for a length of 0.
QVariantAnimation* fade(QWidget* owner, const QVariant& from, const QVariant& to, int milliseconds,
    const QEasingCurve& curve, std::function<void(const QVariant&)> apply);

// Fades `widget` in from nothing over the token's length, through an
// opacity effect it drops once whole; with motion reduced it shows whole at
// once and null is returned.
QVariantAnimation* fadeIn(QWidget* widget, DesignContext& context, AnimationToken token);

// Swings `apply` between `low` and 1 and back, ease-in-out, `milliseconds`
// each way, for as long as `owner` lives; with motion reduced it applies 1
// and returns null.
QVariantAnimation* pulse(QWidget* owner, DesignContext& context, double low, int milliseconds,
    std::function<void(double)> apply);

// Runs `step` after `milliseconds` unless `owner` is gone by then.
void after(QObject* owner, int milliseconds, std::function<void()> step);

// A value that glides to each new target from wherever it stands, so a
// hover that comes and goes quickly never jumps; one animation, owned by
// `owner`. With motion reduced every target is reached at once, unless the
// glide is of a kind reduce motion keeps (a fade).
class Glide : public QObject {
    Q_OBJECT

public:
    Glide(QWidget* owner, DesignContext& context, double initial, AnimationToken token,
        std::function<void(double)> apply, MotionKind kind = MotionKind::Movement);

    double value() const { return value_; }
    double target() const { return target_; }
    bool isRunning() const;
    void to(double target);
    // Stops any glide and stands at `target` now.
    void jumpTo(double target);
    // The length and curve of the glides that start from now on.
    void setToken(AnimationToken token);
    AnimationToken token() const { return token_; }

private:
    DesignContext& context_;
    AnimationToken token_;
    MotionKind kind_;
    std::function<void(double)> apply_;
    QVariantAnimation* animation_;
    double value_;
    double target_;
};

// What `widget` draws, over a clear ground, for a picture that moves or
// fades: `grab` lays the palette's window colour under it, which need not
// be the page's (a light one while the scheme follows a dark desktop).
QPixmap pictureOf(QWidget* widget);

// Lays `before` (a picture of what `area` of `host` showed) over the new
// content and fades it out, so the old gives way to the new. With motion
// reduced nothing is laid over and null is returned; the picture goes once
// faded.
QWidget* crossfade(QWidget* host, const QRect& area, const QPixmap& before, DesignContext& context,
    AnimationToken token);

// Brings `block` in through its own top edge while it fades in, over the
// token's length, through a `ShiftFadeEffect` dropped once it stands; with
// motion reduced nothing moves and null is returned.
QVariantAnimation* slideInFromTop(QWidget* block, DesignContext& context, AnimationToken token);
// Lays `picture` (what `area` of `host` showed) back over it and moves it
// out through its top edge while it fades out; the picture goes once gone.
// With motion reduced nothing is laid over and null is returned.
QWidget* slideOutToTop(QWidget* host, const QRect& area, const QPixmap& picture, DesignContext& context,
    AnimationToken token);

// Draws its widget moved by an offset, scaled about its centre and at an
// opacity: a slide, a grow and a fade in one effect. Set it only while the
// widget moves; at rest it costs an off-screen pass for nothing.
class ShiftFadeEffect : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit ShiftFadeEffect(QObject* parent = nullptr);
    void setOffset(QPointF offset);
    QPointF offset() const { return offset_; }
    void setScale(double scale);
    double scale() const { return scale_; }
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }

protected:
    void draw(QPainter* painter) override;

private:
    QPointF offset_;
    double scale_ = 1;
    double opacity_ = 1;
};

// A column whose width glides between nothing and its content's width,
// the content pinned to the column's trailing edge: opening, the content
// comes in from the column's leading edge and the columns beside it make
// room as it goes. Closing, `closed()` is emitted once it is shut. With
// motion reduced it opens and shuts at once or, with `fadesWhenReduced`,
// at full width fading over the same length (a fade is what reduce
// motion keeps).
class SlidingColumn : public QWidget {
    Q_OBJECT

public:
    SlidingColumn(DesignContext& context, AnimationToken token, bool fadesWhenReduced, QWidget* parent = nullptr);

    // The content (shown by the caller); its own width is the open
    // column's width.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // Opens or shuts from wherever the column stands; not `animated`, at once.
    void setOpen(bool open, bool animated = true);
    // The length and curve of the moves that start from now on.
    void setToken(AnimationToken token);
    AnimationToken token() const { return token_; }
    bool isOpen() const { return open_; }
    // 0 shut, 1 open; between while moving.
    double openness() const { return openness_; }
    // The content's opacity (below 1 only while it fades).
    double contentOpacity() const { return opacity_; }
    bool isMoving() const;

Q_SIGNALS:
    void closed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void applyOpacity(double opacity);
    void settle();

    DesignContext& context_;
    AnimationToken token_;
    bool fadesWhenReduced_;
    QPointer<QWidget> content_;
    QVariantAnimation* slide_;
    QVariantAnimation* fade_;
    bool open_ = false;
    double openness_ = 0;
    double opacity_ = 1;
};

}  // namespace Motion

}  // namespace wendril::design
