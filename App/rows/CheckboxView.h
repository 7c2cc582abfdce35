#pragma once

// The square check control of an actionable task, and the slash of a task
// that was let go. The box decides nothing: its caller maps the task to a
// `CheckboxState` and does the write in `onToggle`. The task row paints the
// same box itself (`CheckboxMotion`) so a long list holds no child widgets.
// There is no haptic engine on this platform, so checking gives no tap.

#include <QAbstractButton>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>
#include <QRectF>

#include <functional>

namespace wendril::design {
class DesignContext;
class HoverFade;
}

namespace wendril::rows {

enum class CheckboxState { Unchecked, Checked, Canceled, Someday };

// The look of one box.
struct CheckboxStyle {
    double size = 16;
    double borderWidth = 1.5;
    double glowRadius = 4;
    double glowOpacity = 0.25;
};

// One straight segment from the rectangle's top-right corner to its
// bottom-left corner.
QPainterPath diagonalLine(const QRectF& rect);

// Paints the box in `rect` (a `style.size` square): `hover` is how far the
// open box's border has turned to the accent under the pointer, and `fill`
// the grown share of the checked fill, each 0 to 1 (the fill grows from the
// centre).
void paintCheckbox(QPainter& painter, const QRectF& rect, CheckboxState state, double hover, double fill,
    const CheckboxStyle& style, const design::DesignContext& context);

// The box on its way from `from` to `to`: the fill at `fill`, the old border
// and mark fading out and the new ones in as `change` runs from 0 to 1.
void paintCheckboxChange(QPainter& painter, const QRectF& rect, CheckboxState from, CheckboxState to, double change,
    double hover, double fill, const CheckboxStyle& style, const design::DesignContext& context);

// A box's state and its way there from the last one: a new state eases the
// whole box over 0.1 s (fill, glow, border and mark), repainting `owner` as
// it goes. The checkbox view and the task row's painted box both hold one.
class CheckboxMotion {
public:
    CheckboxMotion(QWidget* owner, design::DesignContext& context, CheckboxState state);

    CheckboxState state() const { return state_; }
    void setState(CheckboxState state);
    // Stands at `state` at once, any change under way dropped: a box that
    // now shows another task has no way there to show.
    void jumpTo(CheckboxState state);
    double fill() const { return fill_; }
    // How far the last change of state has come, 0 to 1.
    double change() const { return change_; }
    void paint(QPainter& painter, const QRectF& rect, double hover, const CheckboxStyle& style) const;

private:
    QWidget* owner_;
    design::DesignContext& context_;
    CheckboxState state_;
    // The state the box is leaving while `change_` runs.
    CheckboxState previous_;
    double fill_ = 0;
    double change_ = 1;
    QPointer<QVariantAnimation> animation_;
};

class CheckboxView : public QAbstractButton {
    Q_OBJECT

public:
    CheckboxView(design::DesignContext& context, CheckboxState state, std::function<void()> onToggle,
        CheckboxStyle style = {}, QWidget* parent = nullptr);

    CheckboxState state() const { return motion_.state(); }
    // A new state animates the whole box over 0.1 s: fill, glow, border
    // and mark.
    void setState(CheckboxState state);
    bool isHovered() const;
    // The border's hover, eased over 0.1 s.
    const design::HoverFade& hover() const { return *hover_; }
    double fill() const { return motion_.fill(); }
    // How far the last change of state has come, 0 to 1.
    double change() const { return motion_.change(); }
    // The view keeps room round the box for the checked glow, so that it is
    // drawn whole wherever the box stands; a host places the box, not the
    // view, where it wants it.
    int glowMargin() const;
    QRect boxRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    // The whole square takes clicks, its transparent corners too; the glow
    // around it does not.
    bool hitButton(const QPoint& pos) const override { return boxRect().contains(pos); }

private:
    design::DesignContext& context_;
    CheckboxStyle style_;
    std::function<void()> onToggle_;
    design::HoverFade* hover_;
    CheckboxMotion motion_;
};

}  // namespace wendril::rows
