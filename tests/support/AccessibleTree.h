#pragma once

// The accessibility tree under a widget as assistive technology walks it:
// from the widget's interface through its children's, never through the
// widget tree.

#include <QAccessible>
#include <QStringList>
#include <QWidget>

namespace wendril::test {

inline QAccessibleInterface* accessible(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

// The text the bridge carries for a node: what its text interface holds
// (a label's words, a value given as text). Empty when it has none.
inline QString bridgedText(QAccessibleInterface* node)
{
    QAccessibleTextInterface* text = node ? node->textInterface() : nullptr;
    return text ? text->text(0, text->characterCount()) : QString();
}

// Every interface under `root` (itself included), depth first.
inline QList<QAccessibleInterface*> accessibleNodes(QWidget* root)
{
    QList<QAccessibleInterface*> nodes;
    QList<QAccessibleInterface*> stack{accessible(root)};
    while (!stack.isEmpty()) {
        QAccessibleInterface* node = stack.takeLast();
        if (!node)
            continue;
        nodes << node;
        for (int i = node->childCount() - 1; i >= 0; --i)
            stack << node->child(i);
    }
    return nodes;
}

// Whether the walk from `root` reaches `widget`.
inline bool reachedFrom(QWidget* root, const QObject* widget)
{
    for (QAccessibleInterface* node : accessibleNodes(root))
        if (node->object() == widget)
            return true;
    return false;
}

// The names the walk from `root` reads, in tree order.
inline QStringList accessibleNames(QWidget* root)
{
    QStringList names;
    for (QAccessibleInterface* node : accessibleNodes(root))
        names << node->text(QAccessible::Name);
    return names;
}

// The controls among a node's ancestors, as "name (role in hex)", nearest
// first, up to its window: what a screen reader says of where the focus has
// come before the focused node itself (a plain container it passes over).
inline QStringList controlsAround(QWidget* widget)
{
    QStringList controls;
    QAccessibleInterface* node = accessible(widget);
    for (QAccessibleInterface* up = node ? node->parent() : nullptr; up; up = up->parent()) {
        const QAccessible::Role role = up->role();
        if (role == QAccessible::Window || role == QAccessible::Application || role == QAccessible::Dialog)
            break;
        if (role == QAccessible::Client || role == QAccessible::Grouping || role == QAccessible::Pane
            || role == QAccessible::NoRole || role == QAccessible::ScrollBar || role == QAccessible::Separator)
            continue;
        controls << QStringLiteral("%1 (0x%2)").arg(up->text(QAccessible::Name)).arg(int(role), 0, 16);
    }
    return controls;
}

// The object a screen reader reads as focused: from the widget with the
// keyboard down its interfaces' focused children.
inline QAccessibleInterface* focusedObject(QWidget* focusWidget)
{
    QAccessibleInterface* at = accessible(focusWidget);
    for (int depth = 0; at && depth < 16; ++depth) {
        QAccessibleInterface* next = at->focusChild();
        if (!next || QAccessible::uniqueId(next) == QAccessible::uniqueId(at))
            break;
        at = next;
    }
    return at;
}

}  // namespace wendril::test
