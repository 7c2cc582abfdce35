#pragma once

// Named actions assistive technology can run on a widget ("Rename",
// "Delete", "Show Menu"), offered through the accessibility bridge beside the
// widget's own role and name.

#include <QAccessible>
#include <QString>

#include <functional>

class QWidget;

namespace wendril::design {

// Adds (or replaces) the action `name` on `widget`, which then reports
// `role`. The first call on a widget fixes its role.
void addAccessibilityAction(QWidget* widget, QAccessible::Role role, const QString& name, std::function<void()> run);

// Makes `widget` report `role` (a heading, say) to assistive technology,
// whatever it would report by its class.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

// The names of the widget's actions, in the order added.
QStringList accessibilityActionNames(QWidget* widget);
// Runs the named action through the accessibility interface, as a screen
// reader would; false when there is none.
bool runAccessibilityAction(QWidget* widget, const QString& name);

// Takes the widget and everything inside it out of the accessibility tree
// (a screen reader neither reads nor reaches it) or puts it back.
void setHiddenFromAccessibility(QWidget* widget, bool hidden);
bool isHiddenFromAccessibility(const QWidget* widget);

// Makes the widget a selectable element that carries the selected state
// while `selected` (the marked row of a list, the highlighted row of a
// picker). A button keeps its press action.
void setAccessibleSelected(QWidget* widget, bool selected);

}  // namespace wendril::design
