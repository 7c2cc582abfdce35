#pragma once

// What assistive technology learns of a widget beyond its class: a role (a
// heading, a link), a selected or expanded state, a value, named actions
// ("Rename", "Delete", "Show Menu"), and whether it and its children are in
// the accessibility tree at all. Each is set with one call and read through
// the widget's accessibility interface, as a screen reader reads it.

#include <QAccessible>
#include <QList>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace wendril::design {

// Puts the kit's reading in place for every widget made from now on: the
// drop-down list by its name with its choice as value, every button
// pressable (a checkable one toggled, one opening a menu opened) through
// what a click does, a cut label by its whole text, and what the calls
// below set. Each design context does it; once is enough.
void installAccessibility();

// Adds (or replaces) the action `name` on `widget`, which then reports
// `role`. The first call on a widget fixes its role.
void addAccessibilityAction(QWidget* widget, QAccessible::Role role, const QString& name, std::function<void()> run);

// Takes the action `name` off `widget`; nothing when it has none.
void removeAccessibilityAction(QWidget* widget, const QString& name);

using AccessibilityActionList = std::vector<std::pair<QString, std::function<void()>>>;

// Replaces every action of `widget` with `actions`, in their order: for a
// row whose actions follow what it shows now. `widget` reports `role`.
void setAccessibilityActions(QWidget* widget, QAccessible::Role role, AccessibilityActionList actions);

// Makes `widget` report `role` (a heading, say) to assistive technology,
// whatever it would report by its class.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

// The names of the widget's actions, in the order added.
QStringList accessibilityActionNames(QWidget* widget);
// Runs the named action through the accessibility interface, as a screen
// reader would; false when there is none.
bool runAccessibilityAction(QWidget* widget, const QString& name);

// Takes the widget and everything inside it out of the accessibility tree
// (a screen reader neither reads nor reaches it; its parent does not list
// it) or puts it back.
void setHiddenFromAccessibility(QWidget* widget, bool hidden);
bool isHiddenFromAccessibility(const QWidget* widget);

// Makes the widget one element of its own: it is read by its own name and
// offers its own actions, and the widgets inside it are left out of the
// tree (a row whose parts the name already reads). False puts them back.
void setAccessibleElement(QWidget* widget, bool element = true);

// Makes `parts` (controls drawn in the element `element`, through which the
// element's arrow keys move a ring while it keeps the keyboard) what a screen
// reader reaches inside it: the element still reads as one, by its own name
// and actions, and lists the parts shown as its children, each reading the
// element as its parent. With `setAccessibleFocusChild` the ringed part is
// the one followed. Empty: no parts again.
void setAccessibleElementParts(QWidget* element, const QList<QWidget*>& parts);

// Makes the widget a selectable element that carries the selected state
// while `selected` (the marked row of a list, the current choice of a
// picker). A button keeps its press action.
void setAccessibleSelected(QWidget* widget, bool selected);

// Says that the widget's selected state is a list's highlight (the row the
// keys are on, heard as the focus), not a choice: the widget keeps its own
// role rather than reading as a chosen radio button.
void setAccessibleSelectedIsHighlight(QWidget* widget, bool highlight = true);

// Makes `child` what a screen reader follows while `holder` has the
// keyboard: for a list whose arrow keys move a highlight while the list
// keeps the keys (no Space presses a row, no row draws a focus ring). The
// holder reports `child` as its focused child, `child` reads as focused, and
// each move, and the holder's taking the keyboard, is announced as a focus
// change to `child`. Null: the holder itself again.
void setAccessibleFocusChild(QWidget* holder, QWidget* child);

// Tells assistive technology that `widget` has the keyboard, as what a
// screen reader follows for it (the focus child it was given, the row its
// field follows), for a widget that has it back with no focus change the
// toolkit would report: a menu closed over it.
void tellAccessibleFocus(QWidget* widget);

// Makes `row` what a screen reader follows while the text field `field`
// keeps the keyboard and its arrow keys move a highlight through `list` (a
// search field over its results): typed text still goes to the field, the
// row reads as focused, and each move (and the field's taking the keyboard
// again) is announced as the list's active descendant and a focus change to
// the row. Null: the field itself again, announced as such when a row was
// followed. `tell` false: the row stands in for one just heard (the same
// result built again), followed without a word.
void setAccessibleHighlightFollowed(QWidget* field, QWidget* list, QWidget* row, bool tell = true);

// Makes the widget that fills a window read as a plain container of it: what
// it holds speaks, and a name it shares with its window (a popover named by
// its picker) is the window's alone.
void setAccessibleWindowContent(QWidget* content);

// Makes a checkable button read as a plain button, with no checked state:
// for a control whose name already says what it is set to.
void setAccessiblePlainButton(QWidget* button);

// Says that a press on the button opens a menu: it reports a popup and
// offers the action "ShowMenu" beside "Press", both doing what a click does.
void setAccessibleOpensMenu(QWidget* button);

// Makes the widget expandable, reporting expanded or collapsed.
void setAccessibleExpanded(QWidget* widget, bool expanded);

// The widget's value as a screen reader reads it after its name ("open",
// "3 of 7 days"), given as its text (the bridge carries no other text than
// the name and the description); an empty text takes it away.
void setAccessibleValue(QWidget* widget, const QString& value);

}  // namespace wendril::design
