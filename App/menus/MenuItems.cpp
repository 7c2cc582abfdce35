/*
 * Turns lists of menu items into live `QMenu`s and keeps their colours right while the menus live.
 * `fill` walks the list recursively through `fillMenu`, and only if an item at some depth was
 * destructive does it then lay a drawing style over the whole tree. What later steps need travels
 * as dynamic properties: the symbol name and the destructive mark on an action, and on a menu the
 * mark that it already follows the design. Tinting and painting read these back, which lets the
 * helpers for menus built by hand share the same machinery.
 */
#include "menus/MenuItems.h"

#include "design/DesignContext.h"
#include "design/RoleColours.h"
#include "design/Surfaces.h"
#include "design/Symbols.h"

#include "viewlogic/InboxLetGo.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace wendril::menus {

// The kind stays at its default, `Button`. Enabled state, help and the destructive mark are not
// parameters; a caller that needs them sets them on the returned item.
MenuItem MenuItem::button(
    const QString& label, const QString& symbol, std::function<void()> run, std::optional<design::ShortcutId> shortcut)
{
    MenuItem item;
    item.label = label;
    item.symbol = symbol;
    item.run = std::move(run);
    item.shortcut = shortcut;
    return item;
}

MenuItem MenuItem::divider()
{
    MenuItem item;
    item.kind = Kind::Divider;
    return item;
}

MenuItem MenuItem::submenu(const QString& label, const QString& symbol, std::vector<MenuItem> children)
{
    MenuItem item;
    item.kind = Kind::Submenu;
    item.label = label;
    item.symbol = symbol;
    item.children = std::move(children);
    return item;
}

namespace MenuItems {

namespace {

// Depth first, with the indent growing by two spaces a level: a submenu "Shortcuts" holding a
// button "Clear" gives the lines "Shortcuts ▸" and "  Clear".
void outlineInto(QStringList& lines, const std::vector<MenuItem>& items, const QString& indent)
{
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Kind::Divider: lines << indent + QStringLiteral("—"); break;
        case MenuItem::Kind::Button: lines << indent + item.label; break;
        case MenuItem::Kind::Submenu:
            lines << indent + item.label + QStringLiteral(" ▸");
            outlineInto(lines, item.children, indent + QStringLiteral("  "));
            break;
        }
    }
}

// Draws the items marked destructive in the danger colour; everything else
// is the menu's own style.
class DestructiveItemStyle : public QProxyStyle {
public:
    // A fresh copy of the application's style: a proxy owns its base.
    DestructiveItemStyle(const QString& baseName, std::function<QColor()> danger)
        : QProxyStyle(baseName), danger_(std::move(danger))
    {
    }

    // The style option carries no action, so the one being drawn is found by the centre of its
    // rectangle in the menu. Whatever is not an enabled destructive action falls through to the
    // base style, so a disabled one keeps the usual disabled look.
    void drawControl(
        ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override
    {
        if (element == CE_MenuItem) {
            const auto* menu = qobject_cast<const QMenu*>(widget);
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            if (menu && item) {
                const QAction* action = menu->actionAt(item->rect.center());
                if (action && action->property(destructiveProperty).toBool() && action->isEnabled()) {
                    // The option is const, so the colour goes into a copy. Three roles are set
                    // because base styles differ in which one they take the menu text from.
                    QStyleOptionMenuItem red = *item;
                    const QColor danger = danger_();
                    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                        red.palette.setColor(role, danger);
                    QProxyStyle::drawControl(element, &red, painter, widget);
                    return;
                }
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    // Read at each paint: the menu may stay open through a scheme change.
    std::function<QColor()> danger_;
};

// The symbol an item was given, kept so that its icon can be tinted again.
constexpr const char* symbolProperty = "wendril-menu-symbol";

// An empty or unknown name gives a null icon, and the item then shows its label alone.
QIcon symbolIcon(const QString& name, const QColor& color, qreal ratio)
{
    if (name.isEmpty() || !design::Symbols::exists(name))
        return {};
    return QIcon(design::Symbols::pixmap(name, color, 16, ratio));
}

// The items' symbols in the text colour, a destructive one's in the
// danger colour, for the scheme in effect.
void tintIcons(QMenu& menu, const design::DesignContext& design)
{
    const qreal ratio = menu.devicePixelRatioF();
    const QColor text = design.color(design.palette().textPrimary);
    const QColor danger = design.color(design.palette().dangerText);
    // Covers this menu's own actions and does not descend: a submenu follows the design through
    // its own `colourMenu` call. Actions with no stored symbol, dividers among them, are left as
    // they are.
    for (QAction* action : menu.actions()) {
        const QString symbol = action->property(symbolProperty).toString();
        if (symbol.isEmpty())
            continue;
        // An action that opens a submenu takes the text colour even if it is marked, matching what
        // `fillMenu` gives it at the start.
        const bool destructive = action->property(destructiveProperty).toBool() && !action->menu();
        action->setIcon(symbolIcon(symbol, destructive ? danger : text, ratio));
    }
}

// Marks a menu that follows the design already.
constexpr const char* followsProperty = "wendril-menu-follows";

// The menu in the design's scheme, whatever the program's menus take, and
// again at every change while it is open.
void colourMenu(QMenu& menu, const design::DesignContext& design)
{
    // Without this check a further call would subscribe again, and one change of scheme would tint
    // the same icons several times.
    if (menu.property(followsProperty).toBool())
        return;
    menu.setProperty(followsProperty, true);
    design::colourMenu(&menu, design);
    design::followAppearance(&menu, design, [&menu, &design] { tintIcons(menu, design); });
}

// `colourMenu` runs before this call has added any actions, so each icon gets its first colour
// here and the subscription handles later changes. `anyDestructive` is one flag shared by the
// whole recursion; it is raised and never lowered, so a destructive item deep in a submenu still
// reaches `fill`.
void fillMenu(QMenu& menu, const std::vector<MenuItem>& items, const design::DesignContext* design, bool& anyDestructive)
{
    if (design)
        colourMenu(menu, *design);
    const qreal ratio = menu.devicePixelRatioF();
    const QColor text = design ? design->color(design->palette().textPrimary) : menu.palette().color(QPalette::Text);
    // The fixed red must stay equal to the one in `fill`: this one colours the symbol, that one
    // the label beside it.
    const QColor danger = design ? design->color(design->palette().dangerText) : QColor(0xd0, 0x30, 0x30);
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Kind::Divider: menu.addSeparator(); break;
        case MenuItem::Kind::Submenu: {
            // Of a submenu item only the label, the symbol and the children are read here.
            QMenu* sub = menu.addMenu(symbolIcon(item.symbol, text, ratio), item.label);
            // `menuAction` is the entry that stands for the submenu in its parent, which is where
            // `tintIcons` looks for the name.
            sub->menuAction()->setProperty(symbolProperty, item.symbol);
            fillMenu(*sub, item.children, design, anyDestructive);
            break;
        }
        case MenuItem::Kind::Button: {
            QAction* action = menu.addAction(symbolIcon(item.symbol, item.isDestructive ? danger : text, ratio), item.label);
            action->setEnabled(item.isEnabled);
            action->setProperty(symbolProperty, item.symbol);
            if (!item.help.isEmpty()) {
                action->setToolTip(item.help);
                // `QMenu` shows no tool tips by default. One item with help turns them on for the
                // menu that holds it.
                menu.setToolTipsVisible(true);
            }
            if (item.shortcut) {
                action->setShortcut(design::Shortcuts::keys(*item.shortcut));
                // The key is the menu bar's and the window's: here it is
                // only shown.
                action->setShortcutContext(Qt::WidgetShortcut);
                // Platforms may hide key caps in context menus, so the cap is asked for
                // explicitly.
                action->setShortcutVisibleInContextMenu(true);
            }
            if (item.isDestructive) {
                action->setProperty(destructiveProperty, true);
                anyDestructive = true;
            }
            // The function is copied into the connection, so the item list may be destroyed once
            // the menu is filled. An empty function is not connected, since calling it would
            // throw.
            if (item.run)
                QObject::connect(action, &QAction::triggered, &menu, [run = item.run] { run(); });
            break;
        }
        }
    }
}

// `setStyle` takes no ownership, so each style is made a child of its menu and dies with it. A
// style set on one widget does not pass to its children, hence the recursion. It reaches only
// submenus that already exist, so the menu must be filled first.
void styleDestructive(QMenu& menu, const std::function<QColor()>& danger)
{
    auto* style = new DestructiveItemStyle(QApplication::style()->name(), danger);
    style->setParent(&menu);
    menu.setStyle(style);
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu())
            styleDestructive(*sub, danger);
    }
}

}  // namespace

QStringList outline(const std::vector<MenuItem>& items)
{
    QStringList lines;
    outlineInto(lines, items, QString());
    return lines;
}

// Searches in list order and enters a submenu when it meets it, so a button inside an earlier
// submenu wins over a later one at the top level. A submenu's own label does not match. The
// pointer leads into the caller's list and is valid only while that list is unchanged.
const MenuItem* find(const std::vector<MenuItem>& items, const QString& label)
{
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::Kind::Button && item.label == label)
            return &item;
        if (item.kind == MenuItem::Kind::Submenu) {
            if (const MenuItem* inner = find(item.children, label))
                return inner;
        }
    }
    return nullptr;
}

// Changes how the label is drawn but not the icon. Called before `setSymbol`, it makes that
// function pick the danger colour for the symbol too.
void markDestructive(QMenu& menu, QAction* action, const design::DesignContext& design)
{
    action->setProperty(destructiveProperty, true);
    styleDestructive(menu, design.roleColor(&ThemePalette::dangerText));
}

void fill(QMenu& menu, const std::vector<MenuItem>& items, const design::DesignContext* design)
{
    bool anyDestructive = false;
    fillMenu(menu, items, design, anyDestructive);
    // A menu with nothing destructive keeps the style it had.
    if (anyDestructive) {
        styleDestructive(menu, design ? design->roleColor(&ThemePalette::dangerText)
                                      : std::function<QColor()>([] { return QColor(0xd0, 0x30, 0x30); }));
    }
}

void followDesign(QMenu& menu, const design::DesignContext& design)
{
    colourMenu(menu, design);
}

// The name is stored first so that later tinting finds it. `colourMenu` subscribes the menu if
// nothing has yet, which makes a separate `followDesign` call optional.
void setSymbol(QMenu& menu, QAction* action, const QString& symbol, const design::DesignContext& design)
{
    action->setProperty(symbolProperty, symbol);
    colourMenu(menu, design);
    const bool destructive = action->property(destructiveProperty).toBool() && !action->menu();
    const QColor ink = design.color(destructive ? design.palette().dangerText : design.palette().textPrimary);
    action->setIcon(symbolIcon(symbol, ink, menu.devicePixelRatioF()));
}

// Parent and submenu are both subscribed, since tinting does not descend. The new menu belongs to
// `menu`, so the caller must not delete it separately.
QMenu* addSubmenu(QMenu& menu, const QString& symbol, const QString& title, const design::DesignContext& design)
{
    QMenu* sub = menu.addMenu(title);
    setSymbol(menu, sub->menuAction(), symbol, design);
    colourMenu(*sub, design);
    return sub;
}

}  // namespace MenuItems

namespace MenuLabels {

MenuItem markCompletedItem(std::function<void()> run)
{
    return MenuItem::button(markCompleted, completeSymbol, std::move(run));
}

MenuItem letGoItem(std::function<void()> run)
{
    return MenuItem::button(LetGoWording::menuItem, letGoSymbol, std::move(run));
}

}  // namespace MenuLabels

}  // namespace wendril::menus
