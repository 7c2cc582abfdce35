#pragma once

// The controls of the repeat rule editor, drawn in the theme's roles: the
// pull-down menu button (its value, then the up-down chevron), the filled
// button of the weekday chips and "Done", and the interval stepper. Each
// takes the keyboard by Tab and acts on Space, showing the accent ring while
// it has the focus.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;

namespace wendril::design {
class DesignContext;
}

namespace wendril::pickers {

// A borderless pull-down: a click (or Space) opens its menu under it.
class PullDownButton : public QAbstractButton {
    Q_OBJECT

public:
    PullDownButton(design::DesignContext& context, QWidget* parent = nullptr);
    // Owned by the button; an action's own slot makes the choice.
    QMenu* menu() const { return menu_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    QMenu* menu_;
};

// Text centred on a rounded fill: accentPrimary under textOnAccent while
// checked (or always, when not checkable), else bgElevated under
// textSecondary.
class FilledButton : public QAbstractButton {
    Q_OBJECT

public:
    FilledButton(design::DesignContext& context, const QString& text, const QFont& font, double radius,
        QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    double radius_;
};

// Minus, the value and plus on one bgElevated rounded rectangle; minus stops
// at 1, plus has no limit.
class IntervalStepper : public QWidget {
    Q_OBJECT

public:
    IntervalStepper(design::DesignContext& context, QWidget* parent = nullptr);
    QAbstractButton* minusButton() const { return minus_; }
    QAbstractButton* plusButton() const { return plus_; }
    void setValue(int value);

Q_SIGNALS:
    // The value a button asks for.
    void stepped(int value);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    QAbstractButton* minus_;
    QLabel* value_;
    QAbstractButton* plus_;
    int current_ = 1;
};

}  // namespace wendril::pickers
