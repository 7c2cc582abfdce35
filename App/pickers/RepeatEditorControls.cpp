/*
 * Draws and lays out three small form controls: a button that opens a menu, a button on a filled
 * background, and a minus/value/plus stepper. The owner sets the text or number shown, hears of a
 * press through a signal or a menu action, and answers by setting the new text or number. The two
 * buttons read their colours at each paint and repaint when the design context reports a changed
 * appearance.
 */
#include "pickers/RepeatEditorControls.h"

#include "design/AccessibilityActions.h"

#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Symbols.h"
#include "design/RoleColours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace wendril::pickers {

namespace {

// Both sizeHint and paintEvent build on these three, so the chevron lands inside the width that
// was asked for.
constexpr double chevronGap = 4;
constexpr double chevronSize = 10;
constexpr double pullDownPadding = 4;

// A symbol button of the stepper: 26 square, its whole area taking clicks.
class StepperButton : public design::SymbolButton {
public:
    StepperButton(design::DesignContext& context, const QString& symbol, const QString& name, QWidget* parent)
        : SymbolButton(symbol, 12, context.roleColor(&ThemePalette::textSecondary), parent)
    {
        // The button shows a symbol and no text, so a screen reader has nothing else to read.
        setAccessibleName(name);
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
        setFocusColor(context.roleColor(&ThemePalette::accentPrimary));
    }
};

}  // namespace

// --- PullDownButton ------------------------------------------------------------------

PullDownButton::PullDownButton(design::DesignContext& context, QWidget* parent)
    : QAbstractButton(parent), context_(context), menu_(new QMenu(this))
{
    menu_->setObjectName(QStringLiteral("pullDownMenu"));
    setFont(design::DSFont::mdMedium());
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab but not by a click, so pressing it with the pointer leaves the keyboard where
    // it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A menu without actions is not opened. popup() returns at once, and the choice arrives
        // later through the chosen action's slot.
        if (!menu_->isEmpty())
            menu_->popup(mapToGlobal(QPoint(0, height())));
    });
    // Read by the choice it shows, as a button that opens a menu.
    design::setAccessibleOpensMenu(this);
    // The overload without arguments has to be picked by hand, since QWidget::update has several.
    connect(&context_, &design::DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QSize PullDownButton::sizeHint() const
{
    // From left to right: padding, text, gap, chevron, padding. A text 40.3 wide needs 40.3 + 4 +
    // 10 + 8 = 62.3, rounded up to 63, so that a fraction never cuts the chevron. The height is at
    // least 26 and grows with a tall font.
    const QFontMetricsF metrics(font());
    const double width = metrics.horizontalAdvance(text()) + chevronGap + chevronSize + 2 * pullDownPadding;
    return {int(std::ceil(width)), std::max(26, int(std::ceil(metrics.height())) + 6)};
}

void PullDownButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& palette = context_.palette();
    painter.setOpacity(isDown() ? 0.7 : 1.0);
    painter.setFont(font());
    painter.setPen(context_.color(palette.textPrimary));
    const QFontMetricsF metrics(font());
    const double textWidth = metrics.horizontalAdvance(text());
    // One unit wider than measured, so that rounding does not clip the last letter.
    painter.drawText(QRectF(pullDownPadding, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    design::Symbols::paint(painter,
        QRectF(pullDownPadding + textWidth + chevronGap, 0, chevronSize, height()),
        QStringLiteral("chevron.up.chevron.down"), context_.color(palette.textTertiary), int(chevronSize));
    // The pressed state dims the text and chevron but not the focus ring.
    painter.setOpacity(1);
    if (hasFocus())
        design::paintFocusRing(painter, QRectF(rect()), context_, 4);
}

// --- FilledButton ----------------------------------------------------------------------

FilledButton::FilledButton(
    design::DesignContext& context, const QString& text, const QFont& font, double radius, QWidget* parent)
    : QAbstractButton(parent), context_(context), radius_(radius)
{
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(&context_, &design::DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QSize FilledButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 16, 28};
}

void FilledButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& palette = context_.palette();
    // A button that cannot be checked counts as lit, which gives "Done" the accent fill; a weekday
    // chip is lit while checked.
    const bool lit = !isCheckable() || isChecked();
    painter.setOpacity(isDown() ? 0.8 : 1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lit ? context_.color(palette.accentPrimary) : context_.color(palette.bgElevated));
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    painter.setFont(font());
    painter.setPen(lit ? context_.color(palette.textOnAccent) : context_.color(palette.textSecondary));
    painter.drawText(rect(), Qt::AlignCenter, text());
    painter.setOpacity(1);
    if (hasFocus()) {
        // Inside the fill, so it shows on the accent too.
        painter.setPen(QPen(lit ? context_.color(palette.textOnAccent) : context_.color(palette.accentPrimary), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius_ - 1, radius_ - 1);
    }
}

// --- IntervalStepper -------------------------------------------------------------------

IntervalStepper::IntervalStepper(design::DesignContext& context, QWidget* parent)
    : QWidget(parent), context_(context)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    minus_ = new StepperButton(context_, QStringLiteral("minus"), QStringLiteral("Fewer"), this);
    value_ = new QLabel(this);
    value_->setFont(design::DSFont::mdMedium());
    // Keeps room for short numbers, so the plus button stays put when the value goes from 9 to 10.
    value_->setMinimumWidth(24);
    value_->setAlignment(Qt::AlignCenter);
    plus_ = new StepperButton(context_, QStringLiteral("plus"), QStringLiteral("More"), this);
    row->addWidget(minus_);
    row->addWidget(value_);
    row->addWidget(plus_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The buttons announce the wanted value and leave current_ alone until the owner calls
    // setValue. At 3 minus asks for 2; at 1 it asks for 1 again.
    connect(minus_, &QAbstractButton::clicked, this, [this] { Q_EMIT stepped(std::max(1, current_ - 1)); });
    connect(plus_, &QAbstractButton::clicked, this, [this] { Q_EMIT stepped(current_ + 1); });
    // Comes last, because it writes into the label created above.
    setValue(1);
}

void IntervalStepper::setValue(int value)
{
    current_ = value;
    value_->setText(QString::number(value));
    design::colourWidget(value_, context_, {{QPalette::WindowText, &ThemePalette::textPrimary}});
}

void IntervalStepper::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(context_.color(context_.palette().bgElevated));
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
}

}  // namespace wendril::pickers
