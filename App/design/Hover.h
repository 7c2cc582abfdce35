#pragma once

// Hover feedback for icon buttons. `iconButtonHover` gives the button a hit
// area of at least 28 × 28 and, under the pointer, a rounded wash of
// bgElevated at half opacity behind it; `iconButtonOpacityHover` draws the
// button at 0.8 opacity at rest and fully under the pointer. Both fade over
// 0.1 s (ease-out), at once while motion is reduced. Neither adds an action:
// the button's own action, tooltip and accessibility stay the caller's.

#include <QColor>
#include <QObject>

class QGraphicsOpacityEffect;
class QPainter;
class QRectF;
class QVariantAnimation;
class QWidget;

namespace wendril::design {

class DesignContext;

// Whether the pointer is over `widget`, eased in and out over 0.1 s
// (ease-out), at once while motion is reduced. The widget draws its own
// hover from `amount()`; it is repainted on every step.
class HoverFade : public QObject {
    Q_OBJECT

public:
    // Owned by `widget`. With `followsPointer` false it leaves the pointer
    // to its widget, which calls `setHovered` (a hover of part of it); hidden,
    // the widget loses the hover at once either way.
    HoverFade(QWidget* widget, DesignContext& context, bool followsPointer = true);

    bool isHovered() const { return hovered_; }
    void setHovered(bool hovered) { setHovered(hovered, true); }
    // 0 at rest, 1 under the pointer; between while fading.
    double amount() const;
    bool isAnimating() const;

Q_SIGNALS:
    void hoveredChanged(bool hovered);
    void amountChanged(double amount);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovered(bool hovered, bool animated);

    QWidget* widget_;
    DesignContext& context_;
    QVariantAnimation* fade_;
    bool followsPointer_;
    bool hovered_ = false;
};

class IconButtonHover : public QObject {
    Q_OBJECT

public:
    // Owned by `button`.
    IconButtonHover(QWidget* button, DesignContext& context);

    bool isHovered() const { return hover_->isHovered(); }
    // 0 at rest, 1 under the pointer; between while fading.
    double amount() const { return hover_->amount(); }
    bool isAnimating() const { return hover_->isAnimating(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* button_;
    DesignContext& context_;
    HoverFade* hover_;
};

class IconButtonOpacityHover : public QObject {
    Q_OBJECT

public:
    IconButtonOpacityHover(QWidget* button, DesignContext& context);

    bool isHovered() const { return hovered_; }
    double opacity() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovered(bool hovered, bool animated);

    QWidget* button_;
    DesignContext& context_;
    QGraphicsOpacityEffect* effect_;
    QVariantAnimation* fade_;
    bool hovered_ = false;
};

// The icon-button wash, `amount` of the way in, filling `rect` (a view
// whose icon is not a button of its own draws it behind its icon).
void paintIconButtonWash(QPainter& painter, const QRectF& rect, const DesignContext& context, double amount);
// The least side of an icon button's hit area and wash.
inline constexpr int iconButtonMinimumSide = 28;

// `rest` turned `amount` (a hover's 0 to 1) of the way to `hovered`.
QColor hoverMix(const QColor& rest, const QColor& hovered, double amount);

// Whether the pointer is over the shown `widget` now, read from where it is:
// for a widget that cannot trust the last enter or leave it heard (a menu of
// its own took the pointer's events meanwhile).
bool pointerIsOver(const QWidget* widget);

// Widgets that moved or changed size under a resting pointer (a column
// opened beside them) hear of it only at the pointer's next move: this sends
// that move now, where the pointer rests, once the window's pending layout
// has run, so every hover in `widget`'s window follows what is under it.
void followRestingPointer(QWidget* widget);

IconButtonHover* iconButtonHover(QWidget* button, DesignContext& context);
// The same wash for an icon button that opens a menu.
IconButtonHover* menuIconButtonHover(QWidget* button, DesignContext& context);
IconButtonOpacityHover* iconButtonOpacityHover(QWidget* button, DesignContext& context);

}  // namespace wendril::design
