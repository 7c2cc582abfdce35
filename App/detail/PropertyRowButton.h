#pragma once

// The two building blocks of the detail panel's properties: a full-width
// row showing one property's value (or its placeholder) that opens the
// property's picker on a click and offers a clear button while hovered, and
// the small capsule chip that adds a property the task does not have yet.
// Neither knows tasks: the section hands in texts, colours and actions.

#include "design/Controls.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;

namespace wendril::design {
class DesignContext;
class HoverFade;
class SymbolButton;
}  // namespace wendril::design

namespace wendril::detail {

class PropertyRowButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int rowHeight = 32;

    struct Inputs {
        QString icon;
        design::ColorFn iconColor;
        QString label;
        QString value;
        design::ColorFn valueColor;  // none: textPrimary
        bool hasValue = false;
        std::optional<QString> inheritedGoal;
        std::function<void()> onTap;
        std::function<void()> onClear;  // none: no clear button
    };

    PropertyRowButton(design::DesignContext& context, Inputs inputs, QWidget* parent = nullptr);

    const Inputs& inputs() const { return inputs_; }
    bool isHovered() const;
    // The hover's fill and clear button, faded in and out.
    const design::HoverFade& hover() const { return *hover_; }
    // Present only with a value, while hovered, when the row can clear; it
    // fades out before it goes.
    design::SymbolButton* clearButton() const { return clear_; }
    QWidget* goalBadge() const { return badge_; }
    // What the row draws as its text: the value or "Label...".
    QString shownText() const;
    QColor shownTextColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    void showClear(double amount);
    void place();

    design::DesignContext& context_;
    Inputs inputs_;
    design::HoverFade* hover_;
    design::SymbolButton* clear_ = nullptr;
    QGraphicsOpacityEffect* clearOpacity_ = nullptr;
    QWidget* badge_ = nullptr;
};

class PropertyAddChip : public QAbstractButton {
    Q_OBJECT

public:
    PropertyAddChip(design::DesignContext& context, const QString& icon, const QString& label,
        std::function<void()> action, QWidget* parent = nullptr);

    QString label() const { return label_; }
    bool isHovered() const;
    const design::HoverFade& hover() const { return *hover_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    design::DesignContext& context_;
    QString icon_;
    QString label_;
    design::HoverFade* hover_;
};

}  // namespace wendril::detail
