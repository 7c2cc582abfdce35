#pragma once

// The items of one task's menu, laid out from the task and its record of
// callbacks. The record says what can be done (an item exists only where
// its callback does); this decides order, dividers, submenus, labels,
// symbols and key caps, and nothing else.
//
// Two styles: the right-click menu of a task row (short, with key caps) and
// the full menu behind the detail panel's and the assistant panel's menu
// buttons (with "Complete" and "Shortcuts" submenus). A finished, let-go,
// archived or trashed task always gets the full layout; an open note has a
// right-click layout of its own.

#include "menus/ContextMenuActions.h"
#include "menus/MenuItems.h"

#include "models/WendrilTask.h"

#include <vector>

class QMenu;

namespace wendril::design {
class DesignContext;
}

namespace wendril::menus {

enum class ContextMenuStyle { RightClick, Full };

class ContextMenuContent {
public:
    enum class Layout { RightClick, NoteRightClick, Full };

    ContextMenuContent(WendrilTask task, ContextMenuActions actions, ContextMenuStyle style);

    Layout layout() const;
    // Built anew at each call (the share menu is asked each time).
    std::vector<MenuItem> items() const;
    // Appends the items to the menu.
    void build(QMenu& menu, const design::DesignContext* design = nullptr) const;

    const WendrilTask& task() const { return task_; }
    const ContextMenuActions& actions() const { return actions_; }

private:
    std::vector<MenuItem> rightClickItems() const;
    std::vector<MenuItem> noteRightClickItems() const;
    std::vector<MenuItem> fullItems() const;
    void addWaitingItems(std::vector<MenuItem>& items) const;
    void addShareItems(std::vector<MenuItem>& items) const;
    // The open-in button with its divider, as the right-click layouts show it.
    void addOpenInGroup(std::vector<MenuItem>& items) const;
    std::optional<MenuItem> openInItem() const;

    WendrilTask task_;
    ContextMenuActions actions_;
    ContextMenuStyle style_;
};

// The menu of a multi-selection: pickers, the completion submenu and the
// scheduling shortcuts, and delete, with the count in two labels.
class BatchContextMenu {
public:
    BatchContextMenu(qint64 selectedCount, BatchContextMenuActions actions);

    std::vector<MenuItem> items() const;
    void build(QMenu& menu, const design::DesignContext* design = nullptr) const;

private:
    qint64 count_;
    BatchContextMenuActions actions_;
};

// The fixed labels and symbols of the task menus.
namespace ContextMenuText {

inline const QString when = QStringLiteral("When...");
inline const QString move = QStringLiteral("Move...");
inline const QString deadline = QStringLiteral("Deadline...");
inline const QString repeat = QStringLiteral("Repeat...");
inline const QString complete = QStringLiteral("Complete");
inline const QString uncomplete = QStringLiteral("Uncomplete");
inline const QString addToToday = QStringLiteral("Add to Today");
inline const QString thisEvening = QStringLiteral("This Evening");
inline const QString someday = QStringLiteral("Someday");
inline const QString clear = QStringLiteral("Clear");
inline const QString shortcuts = QStringLiteral("Shortcuts");
inline const QString chaseAgain = QStringLiteral("Chase again…");
inline const QString takeItBack = QStringLiteral("Take it back");
inline const QString convertToNote = QStringLiteral("Convert to Note");
inline const QString convertToTask = QStringLiteral("Convert to Task");
inline const QString unarchive = QStringLiteral("Unarchive");
inline const QString copyTaskTitle = QStringLiteral("Copy Task Title");
inline const QString remove = QStringLiteral("Delete");

// "Waiting on Ann..." with a name (even an empty one), else "Waiting on...".
QString waitingOn(const std::optional<QString>& personName);
QString removeFrom(const QString& parentName);
QString openIn(const QString& integrationName);
// "Complete 3 tasks", "Delete 3 tasks".
QString completeCount(qint64 count);
QString deleteCount(qint64 count);

}  // namespace ContextMenuText

}  // namespace wendril::menus
