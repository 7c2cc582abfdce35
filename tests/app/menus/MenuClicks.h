#pragma once

// Menus used as a person uses them: opened by a right-click or a click at
// a widget's position, a submenu opened by clicking its item, an item
// chosen by a click where it is drawn. Items are named by their path:
// "Delete" at the top, "Shortcuts ▸ Clear" inside a submenu. A submenu the
// program names with an object name (one whose title shows a changing
// value) is named by it in paths: "effortMenu ▸ High".

#include "design/Symbols.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace wendril::test::menuclicks {

inline const QString step = QStringLiteral(" ▸ ");

// How a path names the item: a named submenu by its name, anything else by
// its text.
inline QString pathName(const QAction* action)
{
    if (action->menu() && !action->menu()->objectName().isEmpty())
        return action->menu()->objectName();
    return action->text();
}

// Every item that can be chosen, submenus walked, dividers left out.
inline QStringList itemPaths(const QMenu* menu, const QString& prefix = {})
{
    QStringList paths;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        if (action->menu())
            paths << itemPaths(action->menu(), prefix + pathName(action) + step);
        else
            paths << prefix + action->text();
    }
    return paths;
}

// The action at `path`, without opening anything.
inline QAction* actionAt(const QMenu* menu, const QString& path)
{
    const QStringList names = path.split(step);
    const QMenu* in = menu;
    QAction* found = nullptr;
    for (const QString& name : names) {
        if (!in)
            return nullptr;
        found = nullptr;
        for (QAction* action : in->actions())
            if (!action->isSeparator() && pathName(action) == name)
                found = action;
        if (!found)
            return nullptr;
        in = found->menu();
    }
    return found;
}

// A right-click at the widget's centre: the context-menu request the
// window system sends for it.
inline void rightClick(QWidget* widget)
{
    const QPoint at(widget->width() / 2, widget->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

// The menu that is open now, at the top of the popups.
inline QMenu* openMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Opens the submenus along `path` by clicking their items and clicks the
// item itself where it is drawn. The chosen action, or none when the path
// is not in the menu, an item on it is disabled or a submenu did not open.
inline QAction* choose(QMenu* menu, const QString& path)
{
    const QStringList names = path.split(step);
    QPointer<QMenu> in = menu;
    QAction* found = nullptr;
    for (int i = 0; i < names.size(); ++i) {
        if (!in)
            return nullptr;  // closed under the click
        found = actionAt(in, names[i]);
        if (!found || !found->isEnabled() || !in->isVisible())
            return nullptr;
        QTest::mouseClick(in, Qt::LeftButton, {}, in->actionGeometry(found).center());
        if (i + 1 < names.size()) {
            QPointer<QMenu> sub = found->menu();
            if (!sub || !processEventsUntil([&] { return sub && sub->isVisible(); }))
                return nullptr;
            in = sub;
        }
    }
    return found;
}

// The menu, checked to be the one the program names so. A test that
// counts every item of a menu itself (choosing each and failing on any left
// over) marks the menu it opened with this, so that the architecture test
// `EveryMenuHasATestThatClicksAllItsItems` finds it covered.
inline QMenu* named(QMenu* menu, const QString& name)
{
    EXPECT_TRUE(menu) << "no menu " << name.toStdString() << " open";
    if (menu) {
        EXPECT_EQ(menu->objectName(), name);
    }
    return menu;
}

// The items a click can choose: submenus walked, dividers and disabled
// items left out.
inline QStringList enabledItemPaths(const QMenu* menu, const QString& prefix = {})
{
    QStringList paths;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible() || !action->isEnabled())
            continue;
        if (action->menu())
            paths << enabledItemPaths(action->menu(), prefix + pathName(action) + step);
        else
            paths << prefix + action->text();
    }
    return paths;
}

// One named menu as a test goes through it: every opening is checked to be
// that menu and its items are noted, every item is chosen by a click
// through `choose`, and when the test is done every item any opening
// offered must have been chosen once. The architecture test
// `EveryMenuHasATestThatClicksAllItsItems` asks for one of these (or a menu
// marked with `named`) for each menu the program names.
class EveryItem {
public:
    explicit EveryItem(QString name) : name_(std::move(name)) {}
    EveryItem(const EveryItem&) = delete;
    EveryItem& operator=(const EveryItem&) = delete;
    ~EveryItem()
    {
        EXPECT_FALSE(offered_.isEmpty()) << "the menu " << name_.toStdString() << " never opened";
        QStringList left;
        for (const QString& path : offered_)
            if (!chosen_.contains(path))
                left << path;
        EXPECT_EQ(left, QStringList{}) << "items of the menu " << name_.toStdString() << " no case clicks";
    }

    // Chooses the item of the open menu by clicking it; the chosen action,
    // or none as `menuclicks::choose` says.
    QAction* choose(QMenu* menu, const QString& path);

private:
    QString name_;
    QStringList offered_;
    QStringList chosen_;
};

// What the action draws as its symbol, and what `symbol` in `colour` looks
// like drawn the same way: equal when the item shows that symbol.
inline QImage drawnSymbol(const QAction* action)
{
    return action->icon().pixmap(16).toImage();
}
inline QImage symbolImage(const QString& symbol, const QColor& colour, qreal ratio)
{
    return QIcon(design::Symbols::pixmap(symbol, colour, 16, ratio)).pixmap(16).toImage();
}

inline QAction* EveryItem::choose(QMenu* menu, const QString& path)
{
    if (!named(menu, name_))
        return nullptr;
    for (const QString& offered : enabledItemPaths(menu))
        if (!offered_.contains(offered))
            offered_ << offered;
    QAction* chosen = menuclicks::choose(menu, path);
    if (chosen && !chosen_.contains(path))
        chosen_ << path;
    return chosen;
}

}  // namespace wendril::test::menuclicks
