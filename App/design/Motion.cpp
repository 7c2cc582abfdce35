#include "design/Motion.h"

#include "design/DesignContext.h"

#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace wendril::design::Motion {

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
    const qreal omega = 10.0;
    return 1.0 - (1.0 + omega * t) * std::exp(-omega * t);
}

qreal underDamped(qreal t)
{
    const qreal omega = 12.0;
    const qreal zeta = 0.45;
    const qreal damped = omega * std::sqrt(1 - zeta * zeta);
    if (t >= 1)
        return 1;
    return 1.0
        - std::exp(-zeta * omega * t) * (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
}

}  // namespace

QEasingCurve snappySpring()
{
    QEasingCurve curve;
    curve.setCustomType(criticallyDamped);
    return curve;
}

QEasingCurve bouncySpring()
{
    QEasingCurve curve;
    curve.setCustomType(underDamped);
    return curve;
}

QVariantAnimation* animate(QWidget* owner, DesignContext& context, const QVariant& from, const QVariant& to,
    int milliseconds, const QEasingCurve& curve, std::function<void(const QVariant&)> apply)
{
    const int length = context.duration(milliseconds);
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
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

QVariantAnimation* animate(QWidget* owner, DesignContext& context, const QVariant& from, const QVariant& to,
    AnimationToken token, std::function<void(const QVariant&)> apply)
{
    return animate(owner, context, from, to, token.milliseconds, QEasingCurve(token.curve), std::move(apply));
}

QVariantAnimation* pulse(QWidget* owner, DesignContext& context, double low, int milliseconds,
    std::function<void(double)> apply)
{
    if (context.reducesMotion() || milliseconds <= 0) {
        apply(1.0);
        return nullptr;
    }
    auto* animation = new QVariantAnimation(owner);
    animation->setDuration(milliseconds * 2);
    animation->setStartValue(1.0);
    animation->setKeyValueAt(0.5, low);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setLoopCount(-1);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
        [apply](const QVariant& value) { apply(value.toDouble()); });
    animation->start();
    return animation;
}

void after(QObject* owner, int milliseconds, std::function<void()> step)
{
    QTimer::singleShot(milliseconds, owner, std::move(step));
}

}  // namespace wendril::design::Motion
