#pragma once

// One day of the pickers' calendars as a value: its states decided by the
// calendar that draws it, and how a cell with those states is painted (the
// background, the number or the star or moon preview, the density dots).
// Equal cells paint alike, so a calendar repaints only the cells that
// changed.

#include "pickers/DayDensity.h"

#include <QDate>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace wendril::design {
class DesignContext;
}

namespace wendril::pickers {

struct DateCellView {
    // The month calendar rings the keyboard focus; the When picker's four
    // weeks fill it like a hovered day and ring it too.
    enum class FocusStyle { Ring, Fill };

    QDate date;
    bool isToday = false;
    bool isPast = false;
    bool isSelected = false;
    bool isHovered = false;
    bool isKeyboardFocused = false;
    bool isFirstOfMonth = false;
    std::optional<QString> monthLabel;
    std::optional<DensityInfo> density;
    bool showStarOverlay = false;
    bool showMoonOverlay = false;
    bool isLeadingBorderVisible = false;
    FocusStyle focusStyle = FocusStyle::Ring;

    friend bool operator==(const DateCellView&, const DateCellView&) = default;

    enum class Background { None, Selected, FocusRing, FocusFill, TodayRing, Hover };
    Background background() const;
    // The role of the day number: textOnAccent, warningText, textDisabled or
    // textPrimary.
    QColor textColor(const design::DesignContext& context) const;
    void paint(QPainter& painter, const QRectF& rect, const design::DesignContext& context) const;
};

// Star and moon previews of the day under the pointer: Shift alone a star
// (Big 3), Shift with Ctrl a moon (Evening); never on a past day.
struct DayPreview {
    bool star = false;
    bool moon = false;
};
DayPreview dayPreview(bool hovered, bool isPast, Qt::KeyboardModifiers modifiers);

}  // namespace wendril::pickers
