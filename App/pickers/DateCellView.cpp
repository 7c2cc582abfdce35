/*
 * Draws one day of a date picker and decides how its states combine. background() and textColor()
 * each reduce the flags to a single result by a fixed order of precedence, and paint() draws that
 * result. On top of it comes either a star or moon symbol or the day number with an optional month
 * label and density dots. dayPreview() works out from the pointer and the modifier keys which of
 * two choices a hovered day would preview.
 */
#include "pickers/DateCellView.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Symbols.h"
#include "pickers/PickerFocus.h"

#include <QPainter>
#include <QPainterPath>

namespace wendril::pickers {

// A past day or one without the pointer previews nothing. Otherwise at most one of the two flags
// is set, and any choice other than Big3 and Evening leaves both false.
DayPreview dayPreview(bool hovered, bool isPast, Qt::KeyboardModifiers modifiers)
{
    if (!hovered || isPast)
        return {};
    const DayChoice choice = dayChoice(modifiers);
    return {choice == DayChoice::Big3, choice == DayChoice::Evening};
}

// The first match wins, so the order is the rule: today under the keys with the Ring style gives
// FocusRing, not TodayRing. A past day never shows focus or hover, but can still be selected.
DateCellView::Background DateCellView::background() const
{
    if (isSelected)
        return Background::Selected;
    if (isKeyboardFocused && !isPast)
        return focusStyle == FocusStyle::Ring ? Background::FocusRing : Background::FocusFill;
    if (isToday)
        return Background::TodayRing;
    if (isHovered && !isPast)
        return Background::Hover;
    return Background::None;
}

// Selection comes first because the text then lies on the accent fill. Focus and hover don't
// change the text color.
QColor DateCellView::textColor(const design::DesignContext& context) const
{
    const auto& palette = context.palette();
    if (isSelected)
        return context.color(palette.textOnAccent);
    if (isToday)
        return context.color(palette.warningText);
    if (isPast)
        return context.color(palette.textDisabled);
    return context.color(palette.textPrimary);
}

void DateCellView::paint(QPainter& painter, const QRectF& rect, const design::DesignContext& context) const
{
    const auto& palette = context.palette();
    painter.save();
    painter.setClipRect(rect);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isPast ? 0.5 : 1.0);

    // The shapes fill the cell: the columns stand edge to edge.
    const QRectF shape = rect;
    // A pen is centered on its path, so the outline moves in by half the width (0.75 for a width
    // of 1.5) to keep the whole stroke within the clipped cell. alpha scales the color's own
    // opacity rather than replacing it.
    auto ring = [&](QColor color, double alpha, double width) {
        color.setAlphaF(float(color.alphaF() * alpha));
        painter.setPen(QPen(color, width));
        painter.setBrush(Qt::NoBrush);
        const double inset = width / 2;
        painter.drawRoundedRect(shape.adjusted(inset, inset, -inset, -inset), 4, 4);
    };
    // The day the keys are on keeps its ring over any fill: a chosen day's
    // fill stands clear of it.
    const bool keyboardHere = isKeyboardFocused && !isPast;
    switch (background()) {
    case Background::Selected:
        painter.setPen(Qt::NoPen);
        painter.setBrush(context.color(palette.accentPrimary));
        if (keyboardHere) {
            // The fill shrinks by 3 on each side while the ring covers the outer 1.5, which leaves
            // a gap of 1.5 between them.
            painter.drawRoundedRect(shape.adjusted(3, 3, -3, -3), 2, 2);
            ring(context.color(palette.accentPrimary), 1, 1.5);
        } else {
            painter.drawRoundedRect(shape, 4, 4);
        }
        break;
    case Background::FocusRing:
        ring(context.color(palette.accentPrimary), 1, 1.5);
        break;
    case Background::TodayRing:
        ring(context.color(palette.accentPrimary), 0.5, 1);
        break;
    case Background::FocusFill:
        painter.setPen(Qt::NoPen);
        painter.setBrush(context.color(palette.bgElevated));
        painter.drawRoundedRect(shape, 4, 4);
        ring(context.color(palette.accentPrimary), 1, 1.5);
        break;
    case Background::Hover:
        painter.setPen(Qt::NoPen);
        painter.setBrush(context.color(palette.bgElevated));
        painter.drawRoundedRect(shape, 4, 4);
        break;
    case Background::None:
        break;
    }

    // A symbol takes the place of the number, label and dots. If both flags are set, the star is
    // drawn.
    if (showStarOverlay || showMoonOverlay) {
        design::Symbols::paint(painter, rect, showStarOverlay ? QStringLiteral("star.fill") : QStringLiteral("moon.fill"),
            context.color(showStarOverlay ? palette.accentStar : palette.accentPrimary), 10);
    } else {
        // Both conditions are needed, since monthLabel is dereferenced further down.
        const bool label = isFirstOfMonth && monthLabel;
        const QFont& numberFont = isToday ? design::DSFont::mdSemibold() : design::DSFont::mdRegular();
        const QFontMetricsF numberMetrics(numberFont);
        const QFontMetricsF labelMetrics(design::DSFont::xsSemibold());
        const DensityDots dots = density && density->total() >= 1 ? densityDots(*density) : DensityDots{};
        const double dotsHeight = dots.count() > 0 ? 4 : 0;
        // Takes 2 off the label's line height so the number sits closer beneath it. The drawing
        // below uses the full height and starts 1 higher.
        const double labelHeight = label ? labelMetrics.height() - 2 : 0;
        const double height = labelHeight + numberMetrics.height() + dotsHeight;
        // Centers label, number and dots as one stack: a number 18 high with dots is 22, so with
        // the center at 20 it starts at 9.
        double y = rect.center().y() - height / 2;
        if (label) {
            painter.setFont(design::DSFont::xsSemibold());
            painter.setPen(context.color(palette.textSecondary));
            painter.drawText(QRectF(rect.left(), y - 1, rect.width(), labelMetrics.height()), Qt::AlignCenter,
                *monthLabel);
            y += labelHeight;
        }
        painter.setFont(numberFont);
        painter.setPen(textColor(context));
        painter.drawText(QRectF(rect.left(), y, rect.width(), numberMetrics.height()), Qt::AlignCenter,
            QString::number(date.day()));
        y += numberMetrics.height();
        if (dots.count() > 0) {
            // Dots are 3 wide with gaps of 2: three dots take 9 + 4 = 13, so the row starts 6.5
            // left of the center.
            const double width = dots.count() * 3 + (dots.count() - 1) * 2;
            double x = rect.center().x() - width / 2;
            painter.setPen(Qt::NoPen);
            // x moves on by 5, one dot and one gap, only after a dot is drawn. A hidden kind
            // therefore leaves no hole in the row.
            auto dot = [&](bool shown, const QColor& color) {
                if (!shown)
                    return;
                painter.setBrush(color);
                painter.drawEllipse(QRectF(x, y, 3, 3));
                x += 5;
            };
            dot(dots.planned, context.color(palette.accentStar));
            dot(dots.regular, context.color(palette.textTertiary));
            dot(dots.events, context.color(palette.accentSuccess));
        }
    }
    // Goes back to full opacity so the border line isn't dimmed on past days.
    painter.setOpacity(1.0);
    if (isLeadingBorderVisible) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(context.color(palette.borderSubtle));
        painter.drawRect(QRectF(rect.left(), rect.top(), 1, rect.height()));
    }
    painter.restore();
}

}  // namespace wendril::pickers
