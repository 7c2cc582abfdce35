/*
 * Decides which items a task's menu offers by filling callbacks or leaving them empty, and
 * connects each one to the stores and pickers. ContextMenuActions::standard holds the rules for
 * one task, forPemmoPanel starts from its record and swaps the pickers, and the batch factory
 * applies its own rules to the selection. The rules are settled while the record is built; only
 * the share menu is asked for later. Callbacks that need the application state reach it through a
 * weak pointer, so a record may outlive it.
 */
#include "menus/ContextMenuActions.h"

#include "design/Surfaces.h"
#include "state/AppState.h"
#include "stores/FollowUpStore.h"
#include "stores/TaskStore.h"

#include "database/DatabaseManager.h"
#include "days/DayNavigation.h"
#include "models/IntegrationProvider.h"
#include "models/ProjectPlacement.h"
#include "models/TaskHome.h"
#include "models/WendrilTask.h"
#include "planning/DayPlanBuckets.h"
#include "platform/Clock.h"
#include "services/IntegrationLinks.h"
#include "sql/Migrator.h"
#include "state/Drops.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "state/TaskActions.h"
#include "sync/ShareRules.h"
#include "sync/TaskSharing.h"
#include "viewlogic/TaskMenuAvailability.h"
#include "viewlogic/ToastManager.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>

namespace wendril::menus {

namespace {

const QString userActor = QStringLiteral("user");
const QString detailPanel = QStringLiteral("detail");

// The callbacks hold the state weakly: a menu left open across a sign-out
// does nothing.
template <class Body>
MenuAction onState(AppState& state, Body body)
{
    // The body receives the state as a parameter. A body that captured its own reference would get
    // past the check of the weak pointer.
    return [weak = QPointer<AppState>(&state), body = std::move(body)] {
        if (weak)
            body(*weak);
    };
}

// Select the task, show its details, then raise the picker flag, so the
// panel already shows the task when it sees the flag.
MenuAction pickerRequest(AppState& state, const QString& id, void (MenuCommands::*trigger)(bool))
{
    return onState(state, [id, trigger](AppState& s) {
        s.selection().selectTask(id);
        s.sidebar().setPanelModeRaw(detailPanel);
        (s.menus().*trigger)(true);
    });
}

bool homeAllows(TaskHome::Field field, const WendrilTask& task)
{
    return TaskHome::canEdit(field, task);
}

// An app this computer can open a task in: Google Calendar events have no
// task page and Things 3 is never installed here.
std::optional<IntegrationProvider> openableProvider(const WendrilTask& task)
{
    // Needs both the type and the id. A type string that matches no known provider also gives
    // nullopt, and the menu then has no such item.
    if (!task.integrationType || !task.integrationId)
        return std::nullopt;
    const std::optional<IntegrationProvider> provider = IntegrationProviders::fromRawValue(*task.integrationType);
    if (!provider || *provider == IntegrationProvider::GoogleCalendar || *provider == IntegrationProvider::Things)
        return std::nullopt;
    return provider;
}

}  // namespace

MenuSystem MenuSystem::standard()
{
    return {[](const QUrl& url) { design::openLink(nullptr, url); },
        [](const QString& text) {
            // Without a clipboard the copy does nothing.
            if (QClipboard* clipboard = QGuiApplication::clipboard()) {
                clipboard->clear();
                clipboard->setText(text);
            }
        }};
}

ContextMenuActions ContextMenuActions::standard(const WendrilTask& task, AppState& state, const MenuSystem& system)
{
    const QString id = task.id;
    // A task in the trash can still count as open here. With trashedAt set and no other flag, open
    // is true and editable is false, so the task gets none of the four picker items below.
    const bool open = !task.completed && !task.canceled && !task.archived;
    const bool editable = open && !task.trashedAt;
    const bool note = task.isNote();

    ContextMenuActions a;
    if (editable) {
        a.onWhen = pickerRequest(state, id, &MenuCommands::setTriggerSchedulePicker);
        a.onMove = pickerRequest(state, id, &MenuCommands::setTriggerMovePicker);
        a.onDeadline = pickerRequest(state, id, &MenuCommands::setTriggerDeadlinePicker);
        // Only Repeat is held back from notes at this point. When and Deadline are filled for an
        // editable note as well, and the layouts in ContextMenuContent leave them out.
        if (!note && homeAllows(TaskHome::Field::RepeatRule, task))
            a.onRepeat = pickerRequest(state, id, &MenuCommands::setTriggerRepeatPicker);
    }
    if (TaskPropertyLayout::canWait(task))
        a.onWaitingOn = pickerRequest(state, id, &MenuCommands::setTriggerWaitingPicker);

    // An open follow-up on this task supplies the name for the menu's label and the callback that
    // ends the wait. The name is copied, so a menu already built keeps it when the store changes.
    const auto& waiting = state.followUpStore().openByTaskId();
    if (const auto found = waiting.find(id); found != waiting.end()) {
        a.waitingPersonName = found->second.personName;
        a.onTakeItBack = onState(state, [id](AppState& s) {
            // The result is a variant, and only its error alternative is reported; any other
            // outcome stays silent.
            const stores::FollowUpStore::Result result = s.followUpStore().clearWaiting(id);
            if (const auto* error = std::get_if<stores::FollowUpStore::WriteError>(&result))
                s.toastManager().show(error->reason());
        });
    }

    a.onMarkCompleted = onState(state, [task](AppState& s) {
        showRefusal(s.toastManager(), s.taskStore().toggleComplete(task, userActor));
    });
    if (homeAllows(TaskHome::Field::Cancel, task))
        a.onMarkCancelled = onState(state, [id](AppState& s) {
            showRefusal(s.toastManager(), s.taskStore().cancelTask(id, userActor));
        });
    // Completing is a toggle, so the same callback serves for reopening. onMarkCompleted stays
    // filled beside it, and the full layout chooses between the two by task.completed.
    if (task.completed)
        a.onUncomplete = a.onMarkCompleted;
    // Needs both the cancelled state and the home's consent, whereas onMarkCancelled above asks
    // only the home. A cancelled task can therefore carry both callbacks, and the menu picks one.
    if (task.canceled && homeAllows(TaskHome::Field::Uncancel, task))
        a.onUncancel = onState(state, [id](AppState& s) {
            showRefusal(s.toastManager(), s.taskStore().uncancelTask(id, userActor));
        });

    // This and the next three planning callbacks are filled for every task, whatever its state.
    // Whether they appear is left to the layout.
    a.onToday = onState(state, [id](AppState& s) {
        showRefusal(s.toastManager(), s.taskStore().addToTodayTellingWhy(id).error);
    });
    a.onThisEvening = onState(state, [id](AppState& s) {
        // The active day is worked out on the click, not when the menu is built, so a menu left
        // open across the change of day plans for the new day.
        const QDateTime today = DayNavigation::activeDay(s.clock().now(), s.calendar());
        showRefusal(s.toastManager(), s.taskStore().placeTellingWhy(id, DayPageSection::evening, today).error);
    });
    a.onSomeday = onState(state, [id](AppState& s) {
        showRefusal(s.toastManager(), s.taskStore().moveToSomeday(id, userActor));
    });
    a.onClearSchedule = onState(state, [id](AppState& s) {
        showRefusal(s.toastManager(), s.taskStore().unplan(id, true).error);
    });

    // The store is given only the id, not a direction. Filling just one of the two callbacks keeps
    // the item's label in line with what the task is now.
    const MenuAction convert = onState(state, [id](AppState& s) {
        showRefusal(s.toastManager(), s.taskStore().convertTaskType(id, userActor));
    });
    if (note)
        a.onConvertToTask = convert;
    else
        a.onConvertToNote = convert;
    if (task.archived)
        a.onUnarchive = onState(state, [id](AppState& s) {
            showRefusal(s.toastManager(), s.taskStore().unarchiveTask(id));
        });

    if (const std::optional<IntegrationProvider> provider = openableProvider(task)) {
        a.integrationName = IntegrationProviders::displayName(*provider);
        // The functions of system are copied into the callbacks, since system may be the temporary
        // from the default argument. The address is looked up on the click, and nothing opens if
        // there is none or if no opener was given.
        a.onOpenInIntegration = onState(state, [task, open = system.openUrl](AppState& s) {
            if (const std::optional<QUrl> url = IntegrationLinks::taskURL(task, s.db().dbWriter()); url && open)
                open(*url);
        });
    }
    // Needs no application state, so it copies the title as it was when the menu was built, even
    // after a sign-out.
    a.onCopyTitle = [title = task.title, copy = system.copyText] {
        if (copy)
            copy(title);
    };
    a.onDelete = onState(state, [id](AppState& s) { s.taskActions().deleteTasks({id}); });

    // onState only makes callbacks that take and return nothing, so this one and onShare check the
    // weak pointer themselves. With the state gone there is no share menu, which hides its items.
    a.shareMenu = [weak = QPointer<AppState>(&state), task]() -> std::optional<ShareMenu> {
        if (!weak)
            return std::nullopt;
        return weak->sharing().menu(task);
    };
    a.onShare = [weak = QPointer<AppState>(&state), task](ShareMenu::Entry entry) {
        if (weak)
            weak->drops().performShare(entry, task);
    };
    return a;
}

ContextMenuActions ContextMenuActions::forPemmoPanel(const WendrilTask& task, AppState& state,
    MenuAction onShowMovePicker, MenuAction onShowSchedulePicker, MenuAction onShowDeadlinePicker,
    const MenuSystem& system)
{
    // Starting from the standard record keeps all its rules for the items that the panel does not
    // replace.
    ContextMenuActions a = standard(task, state, system);
    const QString id = task.id;
    // The reference to state is used only while this function runs; onState turns it into a weak
    // pointer for the callback that is kept.
    const auto selectThen = [&state, id](MenuAction show) {
        return onState(state, [id, show = std::move(show)](AppState& s) {
            s.selection().selectTask(id);
            if (show)
                show();
        });
    };
    // Testing the standard callback carries its rule over. For a task in the trash onWhen is empty
    // and stays empty, although the panel passed a picker for it.
    if (a.onWhen)
        a.onWhen = selectThen(std::move(onShowSchedulePicker));
    if (a.onMove)
        a.onMove = selectThen(std::move(onShowMovePicker));
    if (a.onDeadline)
        a.onDeadline = selectThen(std::move(onShowDeadlinePicker));
    a.onRepeat = nullptr;
    return a;
}

BatchContextMenuActions BatchContextMenuActions::standard(AppState& state)
{
    const QSet<QString> ids = state.selection().selectedTaskIds();
    // Two tasks and a note give allNotes = false and anyNote = true: When and Deadline are
    // offered, completing and cancelling are not. A selection of notes alone keeps Move as its
    // only picker.
    const bool allNotes = state.selection().selectionIsAllNotes();
    const bool anyNote = state.selection().selectionIncludesNote();
    const auto request = [&state](MenuCommands::BatchPicker picker) {
        return onState(state, [picker](AppState& s) { s.menus().setBatchPickerRequest(picker); });
    };

    BatchContextMenuActions a;
    if (!allNotes) {
        a.onWhen = request(MenuCommands::BatchPicker::When);
        a.onDeadline = request(MenuCommands::BatchPicker::Deadline);
    }
    a.onMove = request(MenuCommands::BatchPicker::Move);
    if (!anyNote) {
        a.onMarkCompleted = onState(state, [ids](AppState& s) { s.taskActions().batchComplete(ids); });
        a.onMarkCancelled = onState(state, [ids](AppState& s) { s.taskActions().batchCancel(ids); });
    }
    a.onToday = onState(state, [ids](AppState& s) { s.taskActions().batchAddToToday(ids); });
    a.onThisEvening = onState(state, [ids](AppState& s) { s.taskActions().batchThisEvening(ids); });
    a.onSomeday = onState(state, [ids](AppState& s) { s.taskActions().batchSomeday(ids); });
    // Calls the store directly and not through a batch method of taskActions, so it plays the
    // completion, if one is set, and clears the selection itself. Clearing last does no harm to
    // ids, which is a copy.
    a.onClearSchedule = onState(state, [ids](AppState& s) {
        s.taskStore().batchUnplan(QStringList(ids.begin(), ids.end()), true);
        if (s.taskActions().playCompletion)
            s.taskActions().playCompletion();
        s.selection().clearSelection();
    });
    a.onDelete = onState(state, [ids](AppState& s) { s.taskActions().deleteTasks(ids); });
    return a;
}

}  // namespace wendril::menus
