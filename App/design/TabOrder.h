#pragma once

// Tab in the order a region draws its controls. A control built after its
// neighbours (a header rebuilt for a new day, a section added when a switch
// turns on, a list's row reused for another item) joins the window's Tab
// chain at the end; this puts the region's stops back in the order drawn:
// the order its layouts lay them out, and where a widget places its
// children by hand, the order of their places.

#include <QList>

class QWidget;

namespace wendril::design {

// Reorders the Tab stops inside `region` (its own included when it is one)
// to the order drawn, depth first: each layout's items in turn, each child
// widget's own stops where that widget stands. Children that no layout
// holds follow those that one does, from the top down and along each line
// from the leading edge, as their geometry places them.
void followLayoutOrder(QWidget* region);
// The Tab stops inside `region` (its own included), in that order.
QList<QWidget*> layoutOrder(QWidget* region);

// Makes no scroll area of the program a Tab stop: the rows and controls it
// scrolls are the stops. An area left a stop would be an unnamed frame drawn
// without a ring, which Tab stops on for nothing (and a screen reader reads
// as nothing). Set as each area is first shown, before anything can give it
// the keyboard. A stop that Tab or Shift+Tab reaches while it is scrolled
// out of sight (under the header above its area) scrolls into view with its
// ring. Once for the application; each design context does it.
void installScrollAreaStops();

}  // namespace wendril::design
