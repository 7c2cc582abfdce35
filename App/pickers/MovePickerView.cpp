/*
 * Lists the places a task can move to and moves it to the one chosen. flatItems() alone decides
 * the order: suggestions, Inbox, projects outside any folder, then each folder followed by its
 * projects. populate() draws from that list, and choose() builds it again to turn a row index into
 * a place. Suggestions load when the picker appears or the search is emptied, and go away once
 * there is search text. After a successful move to the place that a bracket in the title names, a
 * toast offers to remove the bracket.
 */
#include "pickers/MovePickerView.h"

#include "design/DesignContext.h"
#include "design/EmptyStateViews.h"
#include "models/ActivityLog.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "models/TaskHome.h"
#include "models/WendrilTask.h"
#include "pickers/PickerFrame.h"
#include "planning/TodayHeaderRows.h"
#include "platform/Clock.h"
#include "state/SelectionState.h"
#include "stores/ContainerSuggestionStore.h"
#include "stores/SidebarViewModel.h"
#include "stores/TaskStore.h"
#include "viewlogic/ContainerHistory.h"
#include "viewlogic/ContainerSuggestionVisibility.h"
#include "viewlogic/EmptyState.h"
#include "viewlogic/ToastManager.h"

namespace wendril::pickers {

namespace {

// Key of the Inbox item, which has no container id. The other keys start with "suggested_",
// "project_" or "folder_", so a container listed both as a suggestion and in its usual place has
// two different keys.
const QString inboxId = QStringLiteral("__inbox__");

}  // namespace

MovePickerView::MovePickerView(MovePickerSources sources, design::DesignContext& context, const WendrilTask& task,
    std::function<void()> onDismiss, QWidget* parent)
    : ListPicker(context, QStringLiteral("folder"), QStringLiteral("Move to..."), QStringLiteral("Close move picker"),
        std::move(onDismiss), parent)
    , sources_(std::move(sources))
    , task_(task)
{
    setAccessibleName(QStringLiteral("Move"));
    // A pillar or project made, renamed or removed while open shows at once.
    stores::SidebarViewModel& sidebar = sources_.sidebar;
    connect(&sidebar, &stores::SidebarViewModel::foldersChanged, this, &MovePickerView::rebuild);
    connect(&sidebar, &stores::SidebarViewModel::unassignedProjectsChanged, this, &MovePickerView::rebuild);
    // This first fill has no suggestions yet; appeared() loads them and the list is then drawn
    // again.
    rebuild();
}

bool MovePickerView::matchesSearch(const QString& name) const
{
    const QString query = searchText();
    return query.isEmpty() || name.toLower().contains(query.toLower());
}

// Asks only whether the task may move there. The search text plays no part, so the Inbox row stays
// while the user types.
bool MovePickerView::inboxListed() const
{
    return TaskHome::canMove(task_, TaskHome::Place::inbox());
}

// A task counts as in the Inbox when it has no parent, when the parent id is empty, or when its
// parent is one of the sidebar's inbox folders. A task in a project never does.
bool MovePickerView::isInInbox() const
{
    if (!task_.parentableId || task_.parentableId->isEmpty())
        return true;
    return task_.parentableType == QStringLiteral("Folder")
        && sources_.sidebar.inboxFolderIds().contains(*task_.parentableId);
}

// Built afresh on each call from the sidebar, the search text and suggestions_. populate() finds
// its sections by position, so a change of order here needs the same change there.
std::vector<MovePickerView::Item> MovePickerView::flatItems() const
{
    const stores::SidebarViewModel& sidebar = sources_.sidebar;
    std::vector<Item> items;
    // These come first, so the first suggestions_.size() items are the suggestions. Only a project
    // shows its folder's name as a prefix.
    for (const ContainerSuggestion& suggestion : suggestions_) {
        const bool project = suggestion.container.kind == SuggestionContainer::Kind::Project;
        items.push_back({Item::Kind::Suggestion, QStringLiteral("suggested_") + suggestion.container.id,
            suggestion.container.id, suggestion.container.name,
            project ? suggestion.container.folderName.value_or(QString()) : QString(), project});
    }
    if (inboxListed())
        items.push_back({Item::Kind::Inbox, inboxId, {}, QStringLiteral("Inbox"), {}, false});
    // The last flag marks a project outside any folder. These items form one unbroken run, which
    // populate() counts to place its "Unassigned" label and the divider after it.
    for (const Project& project : sidebar.unassignedProjects())
        if (matchesSearch(project.name) && TaskHome::canMove(task_, TaskHome::Place::of(project)))
            items.push_back({Item::Kind::Project, QStringLiteral("project_") + project.id, project.id, project.name,
                {}, true, true});
    const QString query = searchText().toLower();
    for (const Folder& folder : sidebar.folders()) {
        const std::vector<Project> projects = folder.projects.value_or(std::vector<Project>{});
        const bool folderMatches = query.isEmpty() || folder.name.toLower().contains(query);
        bool anyProject = false;
        for (const Project& project : projects)
            anyProject = anyProject || project.name.toLower().contains(query);
        // A folder stays if its own name or one of its projects matches. Searching "home" with a
        // folder Work that holds Home page and Budget lists Work and Home page; Budget is dropped
        // below.
        if (!folderMatches && !anyProject)
            continue;
        // A folder that cannot take the task gets no row of its own, but its projects may still be
        // listed. They then carry the folder's name as a prefix, since no row above them shows it.
        const bool folderListed = TaskHome::canMove(task_, TaskHome::Place::of(folder));
        if (folderListed)
            items.push_back(
                {Item::Kind::Folder, QStringLiteral("folder_") + folder.id, folder.id, folder.name, {}, false});
        for (const Project& project : projects)
            if (matchesSearch(project.name) && TaskHome::canMove(task_, TaskHome::Place::of(project)))
                items.push_back({Item::Kind::Project, QStringLiteral("project_") + project.id, project.id,
                    project.name, folderListed ? QString() : folder.name, true});
    }
    return items;
}

void MovePickerView::populate()
{
    const std::vector<Item> items = flatItems();
    const size_t suggested = suggestions_.size();
    auto row = [&](const Item& item) {
        // A suggestion has its own kind, so isProject decides whether it gets the folder or the
        // project icon.
        const bool folder = item.kind == Item::Kind::Folder
            || (item.kind == Item::Kind::Suggestion && !item.isProject);
        const QString icon = item.kind == Item::Kind::Inbox ? QStringLiteral("tray.fill")
            : folder                                      ? QStringLiteral("folder")
                                                          : QStringLiteral("rectangle.stack");
        const bool accent = item.kind != Item::Kind::Project;
        HoverablePickerRow* r = addRow(icon,
            accent ? context_.roleColor(&ThemePalette::accentPrimary) : context_.roleColor(&ThemePalette::textSecondary), item.name);
        // Selected only as the task's current home: a Suggested row never is.
        r->setSelectedReads(HoverablePickerRow::SelectedReads::Choice);
        // The prefix is read out too, so that projects of the same name in different folders can
        // be told apart by ear.
        if (!item.prefix.isEmpty()) {
            r->setPathPrefix(item.prefix);
            r->setAccessibleName(QStringLiteral("Move to %1, %2").arg(item.prefix, item.name));
        } else {
            r->setAccessibleName(QStringLiteral("Move to ") + item.name);
        }
        // These are the names that parentableType is compared with below. A suggestion leaves the
        // text empty and so skips the checkmark.
        const QString type = item.kind == Item::Kind::Folder ? QStringLiteral("Folder")
            : item.kind == Item::Kind::Project              ? QStringLiteral("Project")
                                                            : QString();
        if (item.kind == Item::Kind::Inbox)
            r->setCheckmark(isInInbox());
        else if (!type.isEmpty())
            r->setCheckmark(task_.parentableId == item.homeId && task_.parentableType == type);
    };

    size_t i = 0;
    if (suggested > 0) {
        addLabel(QStringLiteral("Suggested"));
        for (; i < suggested; ++i)
            row(items[i]);
        addDivider(false);
    }
    const bool inbox = inboxListed();
    // Suggestions are left out of the count, and so is the Inbox, which is listed under any search
    // and counts only if its name matches. With the Inbox alone on the list, 1 - 0 - 1 leaves 0
    // matches, not 1.
    int matches = int(items.size() - suggested) - (inbox ? 1 : 0);
    if (inbox && NoResults::matches(QStringLiteral("Inbox"), searchText()))
        ++matches;
    if (NoResults::showsRow(searchText(), matches)) {
        // Not a flat item, so i stays where it is and the row indexes still fit flatItems().
        addWidget(new design::NoResultsRow(context_, EmptyStateCopy::noMatches, 20, 8));
        addDivider(false);
    }
    if (inbox) {
        // After the suggestions i points at the Inbox, because flatItems() puts it right behind
        // them. The divider below it is drawn only if more items follow.
        row(items[i++]);
        if (i < items.size())
            addDivider(false);
    }
    const size_t firstTree = i;
    size_t unassigned = 0;
    while (firstTree + unassigned < items.size() && items[firstTree + unassigned].underNoPillar)
        ++unassigned;
    if (unassigned > 0)
        addLabel(QStringLiteral("Unassigned"));
    for (; i < items.size(); ++i) {
        // Falls before the first folder item. With firstTree at 1 and 2 unassigned projects, that
        // is index 3; with no folder items after them the loop ends first and no divider is drawn.
        if (unassigned > 0 && i == firstTree + unassigned)
            addDivider(true);
        row(items[i]);
    }
}

void MovePickerView::choose(int index)
{
    // The index fits only while this list equals the one last drawn, so whatever changes an input
    // of flatItems() has to be followed by a rebuild. Being a local copy, it also keeps item valid
    // if the move redraws the picker.
    const std::vector<Item> items = flatItems();
    if (index < 0 || index >= int(items.size()))
        return;
    const Item& item = items[size_t(index)];
    switch (item.kind) {
    case Item::Kind::Inbox:
        sources_.tasks.moveToInbox(task_.id);
        dismiss();
        return;
    case Item::Kind::Folder:
        moveToFolder(item.homeId);
        return;
    case Item::Kind::Project:
        moveToProject(item.homeId);
        return;
    case Item::Kind::Suggestion:
        if (item.isProject)
            moveToProject(item.homeId);
        else
            moveToFolder(item.homeId);
        return;
    }
}

void MovePickerView::moveToFolder(const QString& folderId)
{
    const auto result = sources_.tasks.updateFolder(task_.id, folderId, ActivityLog::Actor::user);
    // A failed write makes no offer, but the picker closes all the same. The offer comes before
    // dismiss() because it reads members of the picker, and the owner's callback may end the
    // picker's life.
    if (!std::holds_alternative<WriteError>(result))
        offerBracketRemoval(folderId, SuggestionContainer::Kind::Folder);
    dismiss();
}

void MovePickerView::moveToProject(const QString& projectId)
{
    const auto result = sources_.tasks.moveToProject(task_.id, projectId, ActivityLog::Actor::user);
    if (!std::holds_alternative<WriteError>(result))
        offerBracketRemoval(projectId, SuggestionContainer::Kind::Project);
    dismiss();
}

void MovePickerView::offerBracketRemoval(const QString& movedTo, SuggestionContainer::Kind kind)
{
    // Both id and kind must fit the place the bracket names. If it names the project Home, a move
    // to the folder Work offers nothing.
    if (!bracketMatch_ || bracketMatch_->container.id != movedTo || bracketMatch_->container.kind != kind)
        return;
    // Removing the bracket changes the title, so a task whose title may not be edited gets no
    // offer.
    if (!TaskHome::canEdit(TaskHome::Field::Title, task_))
        return;
    // The toast can outlast the picker, so its action holds copies of the texts and pointers to
    // the two stores, never the picker itself. Both stores must live as long as the toast.
    const QString bracket = bracketMatch_->bracket;
    const QString taskId = task_.id;
    stores::TaskStore* tasks = &sources_.tasks;
    SelectionState* selection = &sources_.selection;
    sources_.toasts.show(QStringLiteral("Moved to ") + bracketMatch_->container.name,
        QStringLiteral("Remove %1 from title").arg(bracket), [tasks, selection, taskId, bracket] {
            // Sync may have given the task a new id since.
            tasks->removeTitleBracket(selection->taskIdRedirects().resolve(taskId), bracket);
        });
}

// Runs before the list is rebuilt, so the first typed letter already draws a list without
// suggestions.
void MovePickerView::searchChanged(const QString& text)
{
    if (!text.isEmpty())
        suggestions_.clear();
    else
        loadSuggestions();
}

void MovePickerView::appeared()
{
    loadSuggestions();
}

void MovePickerView::loadSuggestions()
{
    const stores::SidebarViewModel& sidebar = sources_.sidebar;
    stores::ContainerSuggestionStore& store = sources_.suggestions;
    // Comes before index() is read below, so the ranking can work with the folders and projects
    // the sidebar has now.
    store.refreshIfNeeded(
        stores::ContainerSuggestionStore::signature(sidebar.folders(), sidebar.unassignedProjects()));
    const ContainerSuggestionResult result = ContainerSuggester::rank(task_.title, task_.description, store.index(),
        sources_.clock.now(), ContainerSuggester::Weights::standard(), 3);
    const auto live = ContainerSuggestionVisibility::liveContainers(sidebar.folders(), sidebar.unassignedProjects());
    // Kept apart from the suggestions: typing clears those but not this match, so a destination
    // found by searching can still bring the offer to remove the bracket.
    bracketMatch_ = ContainerBracket::match(task_.title, live);
    std::vector<ContainerSuggestion> kept;
    // When ranked suggestions are not to be shown, kept stays empty and only the bracket match is
    // left to lead the list.
    if (ContainerSuggestionVisibility::shouldShow(result, task_, sidebar.inboxFolderIds(), searchText()))
        kept = ContainerSuggestionVisibility::keepingLive(result.suggestions, live);
    const auto led = ContainerSuggestionVisibility::leadingBracketMatch(bracketMatch_, kept, task_, searchText());
    // Refilled with only the places the task may move to. If one of three is refused, two remain,
    // and populate() takes its count from this vector.
    suggestions_.clear();
    for (const ContainerSuggestion& suggestion : led)
        if (canMoveTo(suggestion.container))
            suggestions_.push_back(suggestion);
}

// A suggestion carries an id and a name but not the record that TaskHome needs, so the record is
// looked up in the sidebar. A container that is no longer there gives false.
bool MovePickerView::canMoveTo(const SuggestionContainer& container) const
{
    const stores::SidebarViewModel& sidebar = sources_.sidebar;
    if (container.kind == SuggestionContainer::Kind::Folder) {
        for (const Folder& folder : sidebar.folders())
            if (folder.id == container.id)
                return TaskHome::canMove(task_, TaskHome::Place::of(folder));
        return false;
    }
    for (const Folder& folder : sidebar.folders())
        for (const Project& project : folder.projects.value_or(std::vector<Project>{}))
            if (project.id == container.id)
                return TaskHome::canMove(task_, TaskHome::Place::of(project));
    // Projects outside any folder are kept in a list of their own, so searching the folders alone
    // would miss them.
    for (const Project& project : sidebar.unassignedProjects())
        if (project.id == container.id)
            return TaskHome::canMove(task_, TaskHome::Place::of(project));
    return false;
}

}  // namespace wendril::pickers
