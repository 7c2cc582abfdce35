/*
 * Turns the callback records into ordered menu items, for one task and for a multi-selection. For
 * one task, items() picks a layout from the style and the task's state, and a builder for that
 * layout places the items; build then fills a QMenu with the result. An item needs both a place in
 * the chosen layout and a filled callback, so a callback in the record may well stay hidden.
 * Building the items runs none of the actions, but it does ask for the current share menu.
 */
#include "menus/ContextMenuContent.h"

#include "viewlogic/InboxLetGo.h"

#include <QMenu>

namespace wendril::menus {

using design::ShortcutId;
namespace Text = ContextMenuText;

namespace ContextMenuText {

// With the name "Ana" the label reads "Waiting on Ana..."; without a name it is "Waiting on...".
QString waitingOn(const std::optional<QString>& personName)
{
    return personName ? QStringLiteral("Waiting on ") + *personName + QStringLiteral("...")
                      : QStringLiteral("Waiting on...");
}

QString removeFrom(const QString& parentName)
{
    return QStringLiteral("Remove from ") + parentName;
}

QString openIn(const QString& integrationName)
{
    return QStringLiteral("Open in ") + integrationName;
}

QString completeCount(qint64 count)
{
    return QStringLiteral("Complete %1 tasks").arg(count);
}

QString deleteCount(qint64 count)
{
    return QStringLiteral("Delete %1 tasks").arg(count);
}

}  // namespace ContextMenuText

namespace {

// Appends the button only when its callback is present.
void addIf(std::vector<MenuItem>& items, const MenuAction& run, const QString& label, const QString& symbol,
    std::optional<ShortcutId> shortcut = std::nullopt)
{
    // The label has been computed by the time this test runs. A caller whose label reads an
    // optional, such as the parent's name, must check that optional before the call.
    if (run)
        items.push_back(MenuItem::button(label, symbol, run, shortcut));
}

// Does not look at the callback, unlike addIf, so its callers test onDelete first.
MenuItem deleteItem(const QString& label, MenuAction run, std::optional<ShortcutId> shortcut)
{
    MenuItem item = MenuItem::button(label, QStringLiteral("trash"), std::move(run), shortcut);
    item.isDestructive = true;
    return item;
}

QString shareSymbol(ShareMenu::Entry entry)
{
    // There is no default case, so a compiler that warns about switches can point out an entry
    // added later. The empty string below covers a value outside the enum.
    switch (entry) {
    case ShareMenu::Entry::ShareLink: return QStringLiteral("link.badge.plus");
    case ShareMenu::Entry::CopyLink: return QStringLiteral("link");
    case ShareMenu::Entry::StopSharing: return QStringLiteral("eye.slash");
    }
    return {};
}

}  // namespace

ContextMenuContent::ContextMenuContent(WendrilTask task, ContextMenuActions actions, ContextMenuStyle style)
    : task_(std::move(task)), actions_(std::move(actions)), style_(style)
{
}

ContextMenuContent::Layout ContextMenuContent::layout() const
{
    // Unlike the flag of the same name in ContextMenuActions::standard, this one also rules out
    // the trash. A completed task gets the full layout even on a right click, because reopening,
    // undoing a cancel and unarchiving have a place only there.
    const bool open = !task_.completed && !task_.canceled && !task_.archived && !task_.trashedAt;
    if (style_ == ContextMenuStyle::Full || !open)
        return Layout::Full;
    return task_.isNote() ? Layout::NoteRightClick : Layout::RightClick;
}

std::vector<MenuItem> ContextMenuContent::items() const
{
    switch (layout()) {
    case Layout::RightClick: return rightClickItems();
    case Layout::NoteRightClick: return noteRightClickItems();
    case Layout::Full: return fullItems();
    }
    return {};
}

void ContextMenuContent::build(QMenu& menu, const design::DesignContext* design) const
{
    MenuItems::fill(menu, items(), design);
}

std::vector<MenuItem> ContextMenuContent::rightClickItems() const
{
    const ContextMenuActions& a = actions_;
    std::vector<MenuItem> items;
    // Needs the label as well as the callback, since the label is shown as given. The divider
    // belongs to the item and is added only with it.
    if (a.bringAllLabel && a.onBringAll) {
        items.push_back(MenuItem::button(*a.bringAllLabel, QStringLiteral("arrow.uturn.forward"), a.onBringAll));
        items.push_back(MenuItem::divider());
    }
    addIf(items, a.onMarkCompleted, Text::complete, MenuLabels::completeSymbol);
    addIf(items, a.onToday, Text::addToToday, QStringLiteral("star.fill"), ShortcutId::AddToToday);
    addIf(items, a.onThisEvening, Text::thisEvening, QStringLiteral("moon.fill"));
    addIf(items, a.onWhen, Text::when, QStringLiteral("calendar"), ShortcutId::SchedulePicker);
    addIf(items, a.onMove, Text::move, QStringLiteral("folder"), ShortcutId::MovePicker);
    addIf(items, a.onDeadline, Text::deadline, QStringLiteral("flag"), ShortcutId::DeadlinePicker);
    addIf(items, a.onSomeday, Text::someday, QStringLiteral("archivebox"));
    // onMarkCancelled has no place in this layout. Letting go appears here only when a caller
    // fills onDropLeftover, as the Waiting page does; the standard record leaves it empty.
    if (a.onDropLeftover)
        items.push_back(MenuLabels::letGoItem(a.onDropLeftover));
    addWaitingItems(items);
    addShareItems(items);
    items.push_back(MenuItem::divider());
    addOpenInGroup(items);
    if (a.onDelete)
        items.push_back(deleteItem(Text::remove, a.onDelete, ShortcutId::TrashSelection));
    return items;
}

// An open note gets no planning, completing or waiting items here, even where its record carries
// those callbacks.
std::vector<MenuItem> ContextMenuContent::noteRightClickItems() const
{
    const ContextMenuActions& a = actions_;
    std::vector<MenuItem> items;
    addIf(items, a.onMove, Text::move, QStringLiteral("folder"), ShortcutId::MovePicker);
    addIf(items, a.onConvertToTask, Text::convertToTask, QStringLiteral("checkmark.square"));
    addShareItems(items);
    items.push_back(MenuItem::divider());
    addOpenInGroup(items);
    if (a.onDelete)
        items.push_back(deleteItem(Text::remove, a.onDelete, ShortcutId::TrashSelection));
    return items;
}

std::vector<MenuItem> ContextMenuContent::fullItems() const
{
    const ContextMenuActions& a = actions_;
    const WendrilTask& t = task_;
    // The same test as in layout(), repeated because this layout also serves open tasks when the
    // style is Full.
    const bool open = !t.completed && !t.canceled && !t.archived && !t.trashedAt;
    const bool note = t.isNote();
    std::vector<MenuItem> items;

    // A closed or trashed task skips this whole block, including the waiting items, even if it
    // still has an open follow-up.
    if (open) {
        if (!note)
            addIf(items, a.onWhen, Text::when, QStringLiteral("calendar"));
        addIf(items, a.onMove, Text::move, QStringLiteral("folder"));
        if (!note)
            addIf(items, a.onDeadline, Text::deadline, QStringLiteral("flag"));
        addIf(items, a.onRepeat, Text::repeat, QStringLiteral("repeat"));
        addWaitingItems(items);
        items.push_back(MenuItem::divider());
    }

    // A task has this submenu in every state, a note only once it is completed or cancelled, so
    // that this can be undone. A completed task offers reopening and, if the callback is filled,
    // letting go; a completed note offers only reopening.
    if (!note || t.completed || t.canceled) {
        std::vector<MenuItem> complete;
        if (t.completed)
            addIf(complete, a.onUncomplete, Text::uncomplete, MenuLabels::completeSymbol);
        else if (!note && a.onMarkCompleted)
            complete.push_back(MenuLabels::markCompletedItem(a.onMarkCompleted));
        if (t.canceled)
            addIf(complete, a.onUncancel, LetGoWording::undoMenuItem, QStringLiteral("arrow.uturn.backward"));
        else if (!note && a.onMarkCancelled)
            complete.push_back(MenuLabels::letGoItem(a.onMarkCancelled));
        items.push_back(MenuItem::submenu(Text::complete, MenuLabels::completeSymbol, std::move(complete)));
    }

    if (open && !note) {
        std::vector<MenuItem> shortcuts;
        addIf(shortcuts, a.onToday, Text::addToToday, QStringLiteral("star.fill"));
        addIf(shortcuts, a.onThisEvening, Text::thisEvening, QStringLiteral("moon.fill"));
        addIf(shortcuts, a.onSomeday, Text::someday, QStringLiteral("archivebox"));
        // Clearing is offered only when there is a plan or a someday mark to clear, and its
        // divider comes and goes with it.
        if ((t.plannedAt || t.someday) && a.onClearSchedule) {
            shortcuts.push_back(MenuItem::divider());
            shortcuts.push_back(MenuItem::button(Text::clear, QStringLiteral("xmark"), a.onClearSchedule));
        }
        items.push_back(MenuItem::submenu(Text::shortcuts, QStringLiteral("bolt"), std::move(shortcuts)));
    }

    // Converting stands outside the open test, so closed tasks offer it too.
    items.push_back(MenuItem::divider());
    if (note)
        addIf(items, a.onConvertToTask, Text::convertToTask, QStringLiteral("checkmark.square"));
    else
        addIf(items, a.onConvertToNote, Text::convertToNote, QStringLiteral("doc.text"));
    if (t.archived)
        addIf(items, a.onUnarchive, Text::unarchive, QStringLiteral("archivebox"));
    // The check of parentName guards the dereference in the label, which happens even when the
    // callback is empty.
    if (t.parentableId && a.parentName)
        addIf(items, a.onRemoveFromParent, Text::removeFrom(*a.parentName), QStringLiteral("folder.badge.minus"));
    items.push_back(MenuItem::divider());
    // Shares a group with copying the title here, so it adds the bare item without the divider
    // that addOpenInGroup would bring.
    if (std::optional<MenuItem> openIn = openInItem())
        items.push_back(std::move(*openIn));
    addIf(items, a.onCopyTitle, Text::copyTaskTitle, QStringLiteral("doc.on.doc"));
    addShareItems(items);
    items.push_back(MenuItem::divider());
    if (a.onDelete)
        items.push_back(deleteItem(Text::remove, a.onDelete, std::nullopt));
    return items;
}

// Shared by the right-click layout for tasks and the full one, so both show the same order and the
// same shortcut. Chasing again appears only for callers that fill it, since the standard record
// never does.
void ContextMenuContent::addWaitingItems(std::vector<MenuItem>& items) const
{
    const ContextMenuActions& a = actions_;
    addIf(items, a.onWaitingOn, Text::waitingOn(a.waitingPersonName), QStringLiteral("person.badge.clock"),
        ShortcutId::WaitingPicker);
    addIf(items, a.onChaseAgain, Text::chaseAgain, QStringLiteral("arrow.clockwise"));
    addIf(items, a.onTakeItBack, Text::takeItBack, QStringLiteral("arrow.uturn.backward"));
}

void ContextMenuContent::addShareItems(std::vector<MenuItem>& items) const
{
    if (!actions_.shareMenu || !actions_.onShare)
        return;
    // Asked on each build and not stored, so the entries follow the sharing state at that moment.
    // No answer means no share items at all.
    const std::optional<ShareMenu> menu = actions_.shareMenu();
    if (!menu)
        return;
    for (const ShareMenu::Item& share : menu->items) {
        // The callback copies onShare and the entry and does not capture this, so the menu items
        // keep working after this object is gone.
        MenuItem item = MenuItem::button(
            share.title, shareSymbol(share.entry), [onShare = actions_.onShare, entry = share.entry] { onShare(entry); });
        // An entry that is not enabled is still listed, just greyed out.
        item.isEnabled = share.isEnabled;
        items.push_back(std::move(item));
    }
}

std::optional<MenuItem> ContextMenuContent::openInItem() const
{
    const ContextMenuActions& a = actions_;
    // The task's type, the app's name and the callback must all be present. The standard record
    // fills the last two together, and only for a provider that can be opened.
    if (!task_.integrationType || !a.integrationName || !a.onOpenInIntegration)
        return std::nullopt;
    return MenuItem::button(Text::openIn(*a.integrationName), QStringLiteral("arrow.up.right.square"), a.onOpenInIntegration);
}

void ContextMenuContent::addOpenInGroup(std::vector<MenuItem>& items) const
{
    // Item and divider are added together, so a task without an openable app leaves no extra
    // divider behind.
    if (std::optional<MenuItem> openIn = openInItem()) {
        items.push_back(std::move(*openIn));
        items.push_back(MenuItem::divider());
    }
}

// The count is used for labels only. The actions carry their own ids, so the caller has to pass
// the count of that same selection.
BatchContextMenu::BatchContextMenu(qint64 selectedCount, BatchContextMenuActions actions)
    : count_(selectedCount), actions_(std::move(actions))
{
}

std::vector<MenuItem> BatchContextMenu::items() const
{
    const BatchContextMenuActions& a = actions_;
    std::vector<MenuItem> items;
    addIf(items, a.onWhen, Text::when, QStringLiteral("calendar"));
    addIf(items, a.onMove, Text::move, QStringLiteral("folder"));
    addIf(items, a.onDeadline, Text::deadline, QStringLiteral("flag"));
    items.push_back(MenuItem::divider());
    // With neither callback the submenu is left out, so it never shows up empty. The standard
    // batch record has that case when the selection includes a note; three selected tasks give
    // "Complete 3 tasks".
    if (a.onMarkCompleted || a.onMarkCancelled) {
        std::vector<MenuItem> complete;
        if (a.onMarkCompleted)
            complete.push_back(MenuLabels::markCompletedItem(a.onMarkCompleted));
        if (a.onMarkCancelled)
            complete.push_back(MenuLabels::letGoItem(a.onMarkCancelled));
        items.push_back(MenuItem::submenu(Text::completeCount(count_), MenuLabels::completeSymbol, std::move(complete)));
    }
    std::vector<MenuItem> shortcuts;
    addIf(shortcuts, a.onToday, Text::addToToday, QStringLiteral("star.fill"));
    addIf(shortcuts, a.onThisEvening, Text::thisEvening, QStringLiteral("moon.fill"));
    addIf(shortcuts, a.onSomeday, Text::someday, QStringLiteral("archivebox"));
    // The batch record knows nothing of the tasks' plans, so clearing is offered whenever the
    // callback is filled, without the test for a plan that the menu of a single task makes.
    if (a.onClearSchedule) {
        shortcuts.push_back(MenuItem::divider());
        shortcuts.push_back(MenuItem::button(Text::clear, QStringLiteral("xmark"), a.onClearSchedule));
    }
    items.push_back(MenuItem::submenu(Text::shortcuts, QStringLiteral("bolt"), std::move(shortcuts)));
    items.push_back(MenuItem::divider());
    if (a.onDelete)
        items.push_back(deleteItem(Text::deleteCount(count_), a.onDelete, std::nullopt));
    return items;
}

void BatchContextMenu::build(QMenu& menu, const design::DesignContext* design) const
{
    MenuItems::fill(menu, items(), design);
}

}  // namespace wendril::menus
