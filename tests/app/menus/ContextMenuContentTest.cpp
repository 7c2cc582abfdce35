/*
 * Checks the menus drawn from the callback records: which items appear, in what order, with which
 * keys and symbols, and what choosing them runs. Most tests flatten the items to text lines and
 * compare whole layouts, since the task's state, its kind and the requested style each change the
 * result. One test builds real QMenu objects and triggers their actions. The callbacks used here
 * write names into a list, so no store is involved and a wrong wiring shows as a wrong name.
 */
#include "menus/ContextMenuContent.h"

#include "app/design/DesignFakes.h"
#include "app/menus/MenuClicks.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QAction>
#include <QMenu>

namespace wendril::test {
namespace {

using namespace menus;
using design::ShortcutId;

// A record with every callback and label present; each callback notes its
// field's name when it runs.
struct Everything {
    // The callbacks append here through a captured pointer to this object, so it must outlive the
    // records and menus made from it.
    QStringList ran;
    // Read when shareMenu is called, not when the record is built, so a test can change or reset
    // it to alter the share items.
    std::optional<ShareMenu> share = ShareMenu{{{ShareMenu::Entry::ShareLink, "Share Link", true}}};

    // Fills in even callbacks that contradict each other, such as complete and uncomplete.
    // Whatever is missing from a layout was then left out by the layout itself and not for want of
    // a callback.
    ContextMenuActions actions()
    {
        const auto note = [this](const char* name) { return [this, name] { ran << name; }; };
        ContextMenuActions a;
        a.onWhen = note("when");
        a.onMove = note("move");
        a.onDeadline = note("deadline");
        a.onRepeat = note("repeat");
        a.onWaitingOn = note("waitingOn");
        a.onChaseAgain = note("chaseAgain");
        a.onTakeItBack = note("takeItBack");
        a.waitingPersonName = "Ann";
        a.onMarkCompleted = note("markCompleted");
        a.onMarkCancelled = note("markCancelled");
        a.onUncomplete = note("uncomplete");
        a.onUncancel = note("uncancel");
        a.onToday = note("today");
        a.onThisEvening = note("thisEvening");
        a.onSomeday = note("someday");
        a.onClearSchedule = note("clearSchedule");
        a.onConvertToNote = note("toNote");
        a.onConvertToTask = note("toTask");
        a.onUnarchive = note("unarchive");
        a.onRemoveFromParent = note("removeFromParent");
        a.parentName = "Home";
        a.onOpenInIntegration = note("openIn");
        a.integrationName = "Todoist";
        a.onCopyTitle = note("copyTitle");
        a.onDelete = note("delete");
        a.bringAllLabel = "Bring All 3 from Monday";
        a.onBringAll = note("bringAll");
        a.onDropLeftover = note("dropLeftover");
        a.shareMenu = [this] { return share; };
        // Notes which entry was chosen along with the call, so that a share item passing on the
        // wrong entry is caught.
        a.onShare = [this](ShareMenu::Entry entry) { ran << QStringLiteral("share:%1").arg(int(entry)); };
        return a;
    }
};

// Gives the task both the outside type and the outside id, so that the item for opening it in its
// app has something to go by.
WendrilTask fromTodoist(WendrilTask t)
{
    t.integrationType = "todoist";
    t.integrationId = "td-1";
    return t;
}

// Turns a menu into one line per item: a divider becomes "—", a submenu's title ends in "▸", and
// its entries follow, indented by two spaces.
QStringList outline(const WendrilTask& t, ContextMenuActions a, ContextMenuStyle style)
{
    return MenuItems::outline(ContextMenuContent(t, std::move(a), style).items());
}

TEST(ContextMenuContent, LayoutsOverTheTasksStateKindAndStyle)
{
    // Every variant below is copied from this task, so all of them have a project and an outside
    // app, and the items for those belong in the full layouts.
    const WendrilTask open = inProject(fromTodoist(task("t")), "p-home");
    WendrilTask done = completed(open, utc(2026, 3, 9, 9, 0, 0));
    WendrilTask letGo = open;
    letGo.canceled = true;
    WendrilTask trashed = open;
    trashed.trashedAt = utc(2026, 3, 9, 9, 0, 0);
    WendrilTask archived = open;
    archived.archived = true;
    WendrilTask note = open;
    note.taskType = 0;
    WendrilTask doneNote = completed(note, utc(2026, 3, 9, 9, 0, 0));
    WendrilTask planned = open;
    planned.plannedAt = utc(2026, 3, 10, 12, 0, 0);
    WendrilTask parked = open;
    parked.someday = true;

    // Clear is missing here because it needs a task that is planned or set to Someday; the last
    // two cases add it.
    const QStringList shortcutsWithoutClear = {
        "Shortcuts ▸", "  Add to Today", "  This Evening", "  Someday"};
    const QStringList tail = {"—", "Convert to Note", "Remove from Home", "—", "Open in Todoist", "Copy Task Title",
        "Share Link", "—", "Delete"};
    // Puts a full layout together from its parts. For the completed task, an empty head, the
    // entries Uncomplete and Let Go, no shortcuts and the nine lines of tail give twelve lines:
    // "Complete ▸", two indented entries, then the tail.
    const auto full = [&](QStringList head, const QStringList& complete, bool shortcuts, QStringList end) {
        head << "Complete ▸";
        for (const QString& entry : complete)
            head << "  " + entry;
        if (shortcuts)
            head << shortcutsWithoutClear;
        return head + end;
    };
    // The closing divider belongs to this block. Tasks that are no longer open have neither the
    // block nor its divider, so their menu starts at "Complete ▸".
    const QStringList blockA = {"When...", "Move...", "Deadline...", "Repeat...", "Waiting on Ann...", "Chase again…",
        "Take it back", "—"};

    struct Case {
        const char* name;
        WendrilTask task;
        ContextMenuStyle style;
        QStringList expected;
    };
    // The right-click style is a request that holds for open tasks and notes; completed, let-go,
    // trashed and archived ones get the full layout anyway. In the full open note two dividers
    // meet, because the Complete and Shortcuts submenus between them are absent. In the last two
    // cases the replacement puts line breaks into the Someday entry, and joining and splitting the
    // list turns that one entry into three: Someday, a divider and Clear.
    const Case cases[] = {
        {"open task, right-click", open, ContextMenuStyle::RightClick,
            {"Bring All 3 from Monday", "—", "Complete", "Add to Today", "This Evening", "When...", "Move...",
                "Deadline...", "Someday", "Let Go", "Waiting on Ann...", "Chase again…", "Take it back", "Share Link",
                "—", "Open in Todoist", "—", "Delete"}},
        {"open task, full", open, ContextMenuStyle::Full,
            full(blockA, {"Mark as Completed", "Let Go"}, true, tail)},
        {"completed task asked for right-click", done, ContextMenuStyle::RightClick,
            full({}, {"Uncomplete", "Let Go"}, false, tail)},
        {"let-go task", letGo, ContextMenuStyle::RightClick,
            full({}, {"Mark as Completed", "Bring Back"}, false, tail)},
        {"trashed task", trashed, ContextMenuStyle::RightClick,
            full({}, {"Mark as Completed", "Let Go"}, false, tail)},
        {"archived task", archived, ContextMenuStyle::RightClick,
            full({}, {"Mark as Completed", "Let Go"}, false,
                {"—", "Convert to Note", "Unarchive", "Remove from Home", "—", "Open in Todoist", "Copy Task Title",
                    "Share Link", "—", "Delete"})},
        {"open note, right-click", note, ContextMenuStyle::RightClick,
            {"Move...", "Convert to Task", "Share Link", "—", "Open in Todoist", "—", "Delete"}},
        {"open note, full", note, ContextMenuStyle::Full,
            {"Move...", "Repeat...", "Waiting on Ann...", "Chase again…", "Take it back", "—", "—", "Convert to Task",
                "Remove from Home", "—", "Open in Todoist", "Copy Task Title", "Share Link", "—", "Delete"}},
        {"completed note", doneNote, ContextMenuStyle::RightClick,
            {"Complete ▸", "  Uncomplete", "—", "Convert to Task", "Remove from Home", "—", "Open in Todoist",
                "Copy Task Title", "Share Link", "—", "Delete"}},
        {"planned task, full", planned, ContextMenuStyle::Full,
            full(blockA, {"Mark as Completed", "Let Go"}, true, tail)
                .replaceInStrings("  Someday", "  Someday\n  —\n  Clear")
                .join('\n')
                .split('\n')},
        {"Someday task, full", parked, ContextMenuStyle::Full,
            full(blockA, {"Mark as Completed", "Let Go"}, true, tail)
                .replaceInStrings("  Someday", "  Someday\n  —\n  Clear")
                .join('\n')
                .split('\n')},
    };
    for (const Case& c : cases) {
        // A new record for each case keeps the callbacks and their list apart from the case
        // before.
        Everything record;
        EXPECT_EQ(outline(c.task, record.actions(), c.style), c.expected) << c.name;
    }
}

TEST(ContextMenuContent, ItemsNeedTheirCallbackAndTheTaskFieldsTheyName)
{
    Everything record;
    // An Inbox task from nowhere: no "Remove from", no "Open in" (and in the
    // right-click layout, no divider after it), although the record has both.
    const WendrilTask inbox = task("t");
    EXPECT_EQ(outline(inbox, record.actions(), ContextMenuStyle::RightClick).mid(13),
        (QStringList{"Share Link", "—", "Delete"}));
    EXPECT_FALSE(outline(inbox, record.actions(), ContextMenuStyle::Full).contains("Remove from Home"));

    // The bring-all item needs its label and its action.
    ContextMenuActions labelOnly = record.actions();
    // With the action gone, the divider below the item must go as well, otherwise the menu would
    // begin with a divider and not with "Complete".
    labelOnly.onBringAll = nullptr;
    EXPECT_EQ(outline(inbox, labelOnly, ContextMenuStyle::RightClick).first(), "Complete");

    // No name: "Waiting on..."; an empty name still takes the named form.
    ContextMenuActions unnamed = record.actions();
    // An absent name and an empty one are different cases: the first drops the space and the name,
    // the second puts nothing between "Waiting on " and the dots.
    unnamed.waitingPersonName.reset();
    EXPECT_TRUE(outline(inbox, unnamed, ContextMenuStyle::RightClick).contains("Waiting on..."));
    unnamed.waitingPersonName = "";
    EXPECT_TRUE(outline(inbox, unnamed, ContextMenuStyle::RightClick).contains("Waiting on ..."));

    // Nothing in the record: only the unconditional dividers are left, and
    // the full layout's "Complete" submenu stands empty.
    EXPECT_EQ(outline(inbox, ContextMenuActions(), ContextMenuStyle::RightClick), QStringList{"—"});
    EXPECT_EQ(outline(inbox, ContextMenuActions(), ContextMenuStyle::Full),
        (QStringList{"—", "Complete ▸", "Shortcuts ▸", "—", "—", "—"}));

    // No share menu, or no share action: no share items.
    record.share.reset();
    // The share callback is still in the record here; without a menu to list the entries there is
    // nothing to attach it to.
    EXPECT_FALSE(outline(inbox, record.actions(), ContextMenuStyle::RightClick).contains("Share Link"));
    record.share = ShareMenu{{{ShareMenu::Entry::ShareLink, "Share Link", true}}};
    ContextMenuActions noShare = record.actions();
    // The opposite case: the entries are known, but no callback could run them.
    noShare.onShare = nullptr;
    EXPECT_FALSE(outline(inbox, noShare, ContextMenuStyle::RightClick).contains("Share Link"));
}

TEST(ContextMenuContent, KeyCapsOnlyWhereTheRightClickMenuShowsThem)
{
    Everything record;
    const WendrilTask open = task("t");
    const auto shortcutsOf = [&](ContextMenuStyle style) {
        // Keyed by label, so the comparison ignores the order of the items and looks only at which
        // labels carry a key.
        std::map<QString, ShortcutId> keys;
        // Held in a std::function because the walk calls itself for submenus; a key hidden on a
        // nested item would be missed by a flat loop.
        std::function<void(const std::vector<MenuItem>&)> walk = [&](const std::vector<MenuItem>& items) {
            for (const MenuItem& item : items) {
                if (item.shortcut)
                    keys.emplace(item.label, *item.shortcut);
                walk(item.children);
            }
        };
        walk(ContextMenuContent(open, record.actions(), style).items());
        return keys;
    };
    EXPECT_EQ(shortcutsOf(ContextMenuStyle::RightClick),
        (std::map<QString, ShortcutId>{{"Add to Today", ShortcutId::AddToToday}, {"When...", ShortcutId::SchedulePicker},
            {"Move...", ShortcutId::MovePicker}, {"Deadline...", ShortcutId::DeadlinePicker},
            {"Waiting on Ann...", ShortcutId::WaitingPicker}, {"Delete", ShortcutId::TrashSelection}}));
    // The full layout has the same When, Move, Deadline and Delete items but shows no key for
    // them; the waiting item is the one that keeps its key in both styles.
    EXPECT_EQ(shortcutsOf(ContextMenuStyle::Full),
        (std::map<QString, ShortcutId>{{"Waiting on Ann...", ShortcutId::WaitingPicker}}));
}

TEST(ContextMenuContent, TheBuiltMenuRunsTheCallbacksAndShowsTheTablesKeys)
{
    design::test::Design design;
    Everything record;
    // One enabled and one disabled entry, so the built menu can be checked for both.
    record.share = ShareMenu{{{ShareMenu::Entry::CopyLink, "Copy Link", true},
        {ShareMenu::Entry::StopSharing, "Stop Sharing · Needs a connection", false}}};
    QMenu menu;
    ContextMenuContent(task("t"), record.actions(), ContextMenuStyle::Full).build(menu, &design.context);

    // Searches depth first by the exact text and returns the first match. Submenu titles count as
    // matches too, which the check on "Shortcuts" further down relies on.
    const auto find = [](QMenu& in, const QString& text) -> QAction* {
        std::function<QAction*(QMenu&)> search = [&](QMenu& m) -> QAction* {
            for (QAction* action : m.actions()) {
                if (action->text() == text)
                    return action;
                if (action->menu())
                    if (QAction* inner = search(*action->menu()))
                        return inner;
            }
            return nullptr;
        };
        return search(in);
    };
    QAction* complete = find(menu, "Mark as Completed");
    ASSERT_TRUE(complete);
    // Triggering the action runs its callback directly, without opening the menu or clicking in
    // it.
    complete->trigger();
    EXPECT_EQ(record.ran, QStringList{"markCompleted"});

    QAction* waiting = find(menu, "Waiting on Ann...");
    ASSERT_TRUE(waiting);
    // The expected keys are read from the shortcut table, so the test stays right when a key in
    // the table changes.
    EXPECT_EQ(waiting->shortcut(), design::Shortcuts::keys(ShortcutId::WaitingPicker));
    // Qt can hide shortcuts in context menus, so having the key on the action is not enough for it
    // to be seen.
    EXPECT_TRUE(waiting->isShortcutVisibleInContextMenu());
    EXPECT_TRUE(find(menu, "Copy Task Title")->shortcut().isEmpty());

    QAction* stop = find(menu, "Stop Sharing · Needs a connection");
    ASSERT_TRUE(stop);
    EXPECT_FALSE(stop->isEnabled());
    // Qt ignores trigger() on a disabled action, so the list must still hold the single entry from
    // the completed item above.
    stop->trigger();
    EXPECT_EQ(record.ran.size(), 1) << "a disabled share item does not run";
    find(menu, "Copy Link")->trigger();
    EXPECT_EQ(record.ran.last(), QStringLiteral("share:%1").arg(int(ShareMenu::Entry::CopyLink)));

    QAction* remove = find(menu, "Delete");
    ASSERT_TRUE(remove);
    // Delete is marked through a property on the action; the completed item is checked as well, so
    // that marking everything would fail.
    EXPECT_TRUE(remove->property(MenuItems::destructiveProperty).toBool());
    EXPECT_FALSE(complete->property(MenuItems::destructiveProperty).toBool());
    EXPECT_FALSE(remove->icon().isNull()) << "every item carries its symbol";

    // The items only some tasks have, each drawn with its own symbol, in
    // the right-click menu and the full one.
    const WendrilTask filed = inProject(fromTodoist(task("t")), "p-home");
    QMenu rightClick;
    ContextMenuContent(filed, record.actions(), ContextMenuStyle::RightClick).build(rightClick, &design.context);
    QMenu full;
    ContextMenuContent(filed, record.actions(), ContextMenuStyle::Full).build(full, &design.context);
    // The expected symbols are drawn in the palette's primary text colour; a symbol in another
    // colour would not compare equal.
    const QColor ink = design.context.color(design.context.palette().textPrimary);
    struct Drawn {
        QMenu* menu;
        const char* item;
        const char* symbol;
    };
    // The menu is part of each row because the two layouts differ: bring-all appears in the
    // right-click menu, while "Shortcuts" and "Remove from Home" are in the full one.
    for (const Drawn& d : {Drawn{&rightClick, "Bring All 3 from Monday", "arrow.uturn.forward"},
             Drawn{&rightClick, "Chase again\u2026", "arrow.clockwise"}, Drawn{&full, "Shortcuts", "bolt"},
             Drawn{&full, "Remove from Home", "folder.badge.minus"}, Drawn{&full, "Open in Todoist", "arrow.up.right.square"},
             Drawn{&full, "Copy Link", "link"}, Drawn{&full, "Stop Sharing \u00b7 Needs a connection", "eye.slash"}}) {
        SCOPED_TRACE(d.item);
        QAction* item = find(*d.menu, QString::fromUtf8(d.item));
        ASSERT_TRUE(item);
        // Compares pixels, so the expected image must be made at the same device pixel ratio as
        // the menu; another ratio could differ even for the right symbol.
        EXPECT_EQ(menuclicks::drawnSymbol(item),
            menuclicks::symbolImage(QString::fromUtf8(d.symbol), ink, d.menu->devicePixelRatioF()))
            << "the item shows " << d.symbol;
    }
}

TEST(BatchContextMenu, LabelsCountTheSelectionAndItemsFollowTheRecord)
{
    QStringList ran;
    // Captures the list by reference, so every copy of the record made below still writes into the
    // same list.
    const auto note = [&ran](const char* name) { return [&ran, name] { ran << name; }; };
    BatchContextMenuActions all;
    all.onWhen = note("when");
    all.onMove = note("move");
    all.onDeadline = note("deadline");
    all.onMarkCompleted = note("complete");
    all.onMarkCancelled = note("cancel");
    all.onToday = note("today");
    all.onThisEvening = note("evening");
    all.onSomeday = note("someday");
    all.onClearSchedule = note("clear");
    all.onDelete = note("delete");
    // The number given to the menu appears in the titles of Complete and Delete. Unlike the menu
    // of a single task, this one gets no task to look at, so Clear depends on the callback alone.
    EXPECT_EQ(MenuItems::outline(BatchContextMenu(3, all).items()),
        (QStringList{"When...", "Move...", "Deadline...", "—", "Complete 3 tasks ▸", "  Mark as Completed",
            "  Let Go", "Shortcuts ▸", "  Add to Today", "  This Evening", "  Someday", "  —", "  Clear", "—",
            "Delete 3 tasks"}));

    // Only notes selected, as the standard record leaves it.
    BatchContextMenuActions notes = all;
    // The assignment runs from right to left and leaves all four callbacks empty. With both
    // completion callbacks gone the Complete submenu disappears, where the full layout for a
    // single task keeps an empty one.
    notes.onWhen = notes.onDeadline = notes.onMarkCompleted = notes.onMarkCancelled = nullptr;
    EXPECT_EQ(MenuItems::outline(BatchContextMenu(2, notes).items()),
        (QStringList{"Move...", "—", "Shortcuts ▸", "  Add to Today", "  This Evening", "  Someday", "  —", "  Clear",
            "—", "Delete 2 tasks"}));

    // Only letting go: the submenu holds that one item.
    BatchContextMenuActions letGoOnly = all;
    letGoOnly.onMarkCompleted = nullptr;
    const std::vector<MenuItem> items = BatchContextMenu(4, letGoOnly).items();
    // One of the two completion callbacks is enough to keep the submenu, and its title still
    // counts the whole selection.
    EXPECT_TRUE(MenuItems::outline(items).contains("Complete 4 tasks ▸"));
    EXPECT_FALSE(MenuItems::find(items, "Mark as Completed"));

    // No key caps anywhere; the delete item is destructive and runs its callback.
    std::function<void(const std::vector<MenuItem>&)> noKeys = [&](const std::vector<MenuItem>& list) {
        for (const MenuItem& item : list) {
            EXPECT_FALSE(item.shortcut) << item.label.toStdString();
            noKeys(item.children);
        }
    };
    noKeys(items);
    const MenuItem* remove = MenuItems::find(items, "Delete 4 tasks");
    ASSERT_TRUE(remove);
    EXPECT_TRUE(remove->isDestructive);
    remove->run();
    // Building and outlining the menus above must not have run anything, so the list holds just
    // this one call.
    EXPECT_EQ(ran, QStringList{"delete"});
}

}  // namespace
}  // namespace wendril::test
