#pragma once

// The kit's motion: the emphasised Bézier every settle uses, two springs, a
// pulse and delayed steps. Every animation is owned by the widget it moves
// and takes its length through the design context, so reduce motion turns it
// into a jump to the end (and a pulse into a steady full value).

#include "design/DesignTokens.h"

#include <QEasingCurve>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QVariant>

#include <functional>

class QVariantAnimation;
class QWidget;

namespace wendril::design {

class DesignContext;

namespace Motion {

// The cubic Bézier (0.2, 0.8) (0.2, 1.0): quick start, long settle.
QEasingCurve emphasized();
// Springs as easing curves over a fixed length: a snappy one that settles
// without overshoot and a bouncy one that overshoots once.
QEasingCurve snappySpring();
QEasingCurve bouncySpring();

// Runs `apply` with values from `from` to `to` over the token's length on
// `owner`'s lifetime; with motion reduced it applies `to` at once and
// returns null.
QVariantAnimation* animate(QWidget* owner, DesignContext& context, const QVariant& from, const QVariant& to,
    AnimationToken token, std::function<void(const QVariant&)> apply);
QVariantAnimation* animate(QWidget* owner, DesignContext& context, const QVariant& from, const QVariant& to,
    int milliseconds, const QEasingCurve& curve, std::function<void(const QVariant&)> apply);

// Swings `apply` between `low` and 1 and back, ease-in-out, `milliseconds`
// each way, for as long as `owner` lives; with motion reduced it applies 1
// and returns null.
QVariantAnimation* pulse(QWidget* owner, DesignContext& context, double low, int milliseconds,
    std::function<void(double)> apply);

// Runs `step` after `milliseconds` unless `owner` is gone by then.
void after(QObject* owner, int milliseconds, std::function<void()> step);

// A value that glides to each new target from wherever it stands, so a
// hover that comes and goes quickly never jumps; one animation, owned by
// `owner`. With motion reduced every target is reached at once.
class Glide : public QObject {
    Q_OBJECT

public:
    Glide(QWidget* owner, DesignContext& context, double initial, AnimationToken token,
        std::function<void(double)> apply);

    double value() const { return value_; }
    double target() const { return target_; }
    bool isRunning() const;
    void to(double target);
    // Stops any glide and stands at `target` now.
    void jumpTo(double target);

private:
    DesignContext& context_;
    AnimationToken token_;
    std::function<void(double)> apply_;
    QVariantAnimation* animation_;
    double value_;
    double target_;
};

// Lays `before` (a picture of what `area` of `host` showed) over the new
// content and fades it out, so the old gives way to the new. With motion
// reduced nothing is laid over and null is returned; the picture goes once
// faded.
QWidget* crossfade(QWidget* host, const QRect& area, const QPixmap& before, DesignContext& context,
    AnimationToken token);

}  // namespace Motion

}  // namespace wendril::design
