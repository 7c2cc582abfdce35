#pragma once

// What each item of one open task's menu does, as the views that show a
// task's menu share it: the row's right-click menu (the first page's lines
// and the suggestions give the same one) and the full menu behind a menu
// button. Each case runs on a task of its own: the menu opened on it as a
// person opens it, the item's symbol read, the item clicked where it is
// drawn and its effect read in the database or in the window.

#include "app/menus/MenuClicks.h"

#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "days/DayNavigation.h"
#include "design/DesignContext.h"
#include "models/WendrilTask.h"
#include "sql/Database.h"
#include "state/AppState.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "sync/TaskSharing.h"

#include <QClipboard>
#include <QGuiApplication>

#include <functional>
#include <vector>

namespace wendril::test::taskmenus {

struct Case {
    QString path;
    QString symbol;
    std::function<bool(const QString& id)> done;
};

inline std::optional<WendrilTask> fetched(AppState& state, const QString& id)
{
    return state.db().dbWriter().read([&](Database& db) { return wendril::Records::fetchByKey<WendrilTask>(db, id); });
}

inline std::function<bool(const QString&)> holds(AppState& state, std::function<bool(const WendrilTask&)> test)
{
    return [&state, test = std::move(test)](const QString& id) {
        const std::optional<WendrilTask> task = fetched(state, id);
        return task && test(*task);
    };
}

// A picker asked for through the menu commands: the task selected and shown
// in the detail panel, where the picker opens.
inline std::function<bool(const QString&)> asked(AppState& state, bool (MenuCommands::*flag)() const)
{
    return [&state, flag](const QString& id) {
        return (state.menus().*flag)() && state.selection().selectedTaskId() == id
            && state.sidebar().panelModeRaw() == "detail";
    };
}

inline QDateTime today(AppState& state)
{
    return DayNavigation::activeDay(state.clock().now(), state.calendar());
}

// The right-click menu of an open task with no day.
inline std::vector<Case> rightClickCases(AppState& state)
{
    const QDateTime day = today(state);
    return {
        {"Complete", "checkmark.circle", holds(state, [](const WendrilTask& t) { return t.completed; })},
        {"Add to Today", "star.fill",
            holds(state, [day](const WendrilTask& t) { return t.plannedAt && t.plannedAt->date() == day.date(); })},
        {"This Evening", "moon.fill", holds(state, [](const WendrilTask& t) { return t.isEvening(); })},
        {"When...", "calendar", asked(state, &MenuCommands::triggerSchedulePicker)},
        {"Move...", "folder", asked(state, &MenuCommands::triggerMovePicker)},
        {"Deadline...", "flag", asked(state, &MenuCommands::triggerDeadlinePicker)},
        {"Someday", "archivebox", holds(state, [](const WendrilTask& t) { return t.someday; })},
        {"Waiting on...", "person.badge.clock", asked(state, &MenuCommands::triggerWaitingPicker)},
        {"Delete", "trash", holds(state, [](const WendrilTask& t) { return t.trashedAt.has_value(); })},
    };
}

// The item a task's menus add while tasks can be shared: a first link asks
// for the sharer's name.
inline Case shareCase(AppState& state)
{
    return {"Share Link", "link.badge.plus", [&state](const QString& id) { return state.sharing().introTaskId() == id; }};
}

// The full menu of an open task planned for a later day; `picker` says
// whether the view's own picker for "When...", "Move..." or "Deadline..."
// is open, `copied` whether the title went where the view copies it.
inline std::vector<Case> fullCases(AppState& state, std::function<std::function<bool(const QString&)>(const QString& path)> picker,
    std::function<bool(const QString& title)> copied)
{
    const QDateTime day = today(state);
    return {
        {"When...", "calendar", picker("When...")},
        {"Move...", "folder", picker("Move...")},
        {"Deadline...", "flag", picker("Deadline...")},
        {"Complete ▸ Mark as Completed", "checkmark.circle", holds(state, [](const WendrilTask& t) { return t.completed; })},
        {"Complete ▸ Let Go", "xmark.circle", holds(state, [](const WendrilTask& t) { return t.canceled; })},
        {"Shortcuts ▸ Add to Today", "star.fill",
            holds(state, [day](const WendrilTask& t) { return t.plannedAt && t.plannedAt->date() == day.date(); })},
        {"Shortcuts ▸ This Evening", "moon.fill", holds(state, [](const WendrilTask& t) { return t.isEvening(); })},
        {"Shortcuts ▸ Someday", "archivebox", holds(state, [](const WendrilTask& t) { return t.someday; })},
        {"Shortcuts ▸ Clear", "xmark", holds(state, [](const WendrilTask& t) { return !t.plannedAt && !t.someday; })},
        {"Convert to Note", "doc.text", holds(state, [](const WendrilTask& t) { return t.isNote(); })},
        {"Copy Task Title", "doc.on.doc",
            [&state, copied](const QString& id) {
                const std::optional<WendrilTask> task = fetched(state, id);
                return task && copied(task->title);
            }},
        {"Delete", "trash", holds(state, [](const WendrilTask& t) { return t.trashedAt.has_value(); })},
        // Last: it hands the task to the detail panel, which in the window
        // takes the place of the view the menu belongs to.
        {"Waiting on...", "person.badge.clock", asked(state, &MenuCommands::triggerWaitingPicker)},
    };
}

// Runs each case: `open` makes the task `id`, opens the menu on it and
// answers the open menu. The requests a case leaves behind are cleared
// before the next. `every` fails at its end on any item offered that no
// case clicked.
inline void clickEach(menuclicks::EveryItem& every, AppState& state, const design::DesignContext& design,
    const std::vector<Case>& cases, const std::function<QMenu*(const QString& id)>& open)
{
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString id = QStringLiteral("menu-case-%1").arg(++made);
        state.selection().deselectTask();
        state.sidebar().setPanelModeRaw("assistant");
        state.menus().setTriggerSchedulePicker(false);
        state.menus().setTriggerMovePicker(false);
        state.menus().setTriggerDeadlinePicker(false);
        state.menus().setTriggerWaitingPicker(false);
        QGuiApplication::clipboard()->clear();
        QMenu* menu = open(id);
        ASSERT_TRUE(menu) << "no menu opened";
        QAction* item = menuclicks::actionAt(menu, c.path);
        ASSERT_TRUE(item) << menuclicks::itemPaths(menu).join(" | ").toStdString();
        // Delete, the one destructive item, draws its symbol in the danger
        // colour; the others in the text's.
        const QColor colour = design.color(
            c.path == QStringLiteral("Delete") ? design.palette().dangerText : design.palette().textPrimary);
        EXPECT_EQ(menuclicks::drawnSymbol(item), menuclicks::symbolImage(c.symbol, colour, menu->devicePixelRatioF()))
            << "the item shows " << c.symbol.toStdString();
        ASSERT_FALSE(c.done(id)) << "done before the click";
        ASSERT_TRUE(every.choose(menu, c.path));
        EXPECT_TRUE(processEventsUntil([&] { return c.done(id); }));
        EXPECT_TRUE(processEventsUntil([] { return !menuclicks::openMenu(); })) << "the menus close";
    }
}

}  // namespace wendril::test::taskmenus
