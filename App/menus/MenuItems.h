#pragma once

// A menu as plain values, and the one place that turns it into a `QMenu`.
// The menus here decide their items as a list of `MenuItem`s (which the
// tests read without opening anything); `fill` builds the widgets each time
// a menu opens: symbols in the text colour, key caps from the shortcut
// table shown beside the label, submenus, and a destructive item drawn in
// the danger colour.

#include "design/Shortcuts.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMenu;

namespace wendril::design {
class DesignContext;
}

namespace wendril::menus {

struct MenuItem {
    enum class Kind { Button, Divider, Submenu };

    Kind kind = Kind::Button;
    QString label;
    QString symbol;
    std::optional<design::ShortcutId> shortcut;
    bool isEnabled = true;
    bool isDestructive = false;
    // Shown while the pointer rests on the item: a disabled item says why.
    QString help;
    std::function<void()> run;       // a button's action
    std::vector<MenuItem> children;  // a submenu's items

    static MenuItem button(const QString& label, const QString& symbol, std::function<void()> run,
        std::optional<design::ShortcutId> shortcut = std::nullopt);
    static MenuItem divider();
    static MenuItem submenu(const QString& label, const QString& symbol, std::vector<MenuItem> children);
};

namespace MenuItems {

// The labels of a list, "—" for a divider and "Label ▸" with its children
// indented by two spaces for a submenu: how the tests read a layout.
QStringList outline(const std::vector<MenuItem>& items);
// The first button with this label at any depth, or none.
const MenuItem* find(const std::vector<MenuItem>& items, const QString& label);

// Appends the items to the menu. Without a design context the symbols take
// the menu's own text colour.
void fill(QMenu& menu, const std::vector<MenuItem>& items, const design::DesignContext* design = nullptr);
// A menu built by hand, in the design's scheme as `fill` colours it: its
// items' symbols (`setSymbol`) are tinted again at every change of scheme
// while it lives. Once per menu is enough; a second call changes nothing.
void followDesign(QMenu& menu, const design::DesignContext& design);
// An item of a menu built by hand shows `symbol` in the text colour of the
// scheme in effect, now and after every change.
void setSymbol(QMenu& menu, QAction* action, const QString& symbol, const design::DesignContext& design);
// A submenu with its symbol, built by hand, in the design's scheme.
QMenu* addSubmenu(QMenu& menu, const QString& symbol, const QString& title, const design::DesignContext& design);

// Draws an action of a menu built elsewhere in the danger colour, as `fill`
// draws a destructive item.
void markDestructive(QMenu& menu, QAction* action, const design::DesignContext& design);

// The property that marks a destructive action of a built menu.
inline constexpr const char* destructiveProperty = "wendrilDestructive";

}  // namespace MenuItems

// The labels both task menus share, so completing and letting go read the
// same in the single-task and the batch menu.
namespace MenuLabels {

inline const QString markCompleted = QStringLiteral("Mark as Completed");
inline const QString completeSymbol = QStringLiteral("checkmark.circle");
inline const QString letGoSymbol = QStringLiteral("xmark.circle");

MenuItem markCompletedItem(std::function<void()> run);
MenuItem letGoItem(std::function<void()> run);

}  // namespace MenuLabels

}  // namespace wendril::menus
