#pragma once

// The ring round a control that has the keyboard, for the controls that have
// no room for it inside their own edge (a text link, a switch, a drop-down, a
// tile, a row of text): the kit's ring (`paintFocusRing`) drawn just outside
// the control, clear of it by a point, so it shows on any fill the control
// has (a switch's accent track, a tile's accent outline) and in both
// schemes. One frame follows the keyboard from control to control; it lies
// over the control's neighbours, takes no clicks and is no object a screen
// reader meets.
//
// A control that paints itself and has the room draws the ring inside its
// own edge instead, as a row does (`paintFocusRing` in its paint).

#include <QColor>

#include <functional>

class QWidget;

namespace wendril::design {

class DesignContext;

// How far outside its control the ring stands.
inline constexpr int focusRingOutset = 3;
// How far inside a control that fills its room the ring stands.
inline constexpr int focusRingInset = 2;

// While `control` has the keyboard, the ring stands round it in `color` (the
// accent), its corners `radius` round as the control's are.
void ringWhileFocused(QWidget* control, std::function<QColor()> color, double radius);
// The same in the context's accent.
void ringWhileFocused(QWidget* control, DesignContext& context, double radius);
// The ring in the accent the program gives every palette (`Highlight`), for a
// control that holds no design context.
void ringWhileFocused(QWidget* control, double radius);
// The ring `outset` outside the control's edge (inside it, below 0), for a
// control that keeps room round what it draws: a check box's glow.
void ringWhileFocused(QWidget* control, DesignContext& context, double radius, int outset);
// The ring inside the edge of a control that fills its room, over what it
// holds: a page that holds the keyboard itself, having no row to give it.
void ringInsideWhileFocused(QWidget* control, DesignContext& context, double radius);
// The ring round a text field (a search field, a title or notes editor), in
// the context's accent, while it has the keyboard from the keyboard: Tab or
// a key that opened its popover or panel. Where a click put the keyboard in
// it (a click in the field, or on a control whose popover hands the field
// the keyboard) its caret alone shows, until the keys bring it back.
void ringTextWhileFocused(QWidget* field, DesignContext& context, double radius);

// The control the ring stands round now, if any.
QWidget* ringedControl();

}  // namespace wendril::design
