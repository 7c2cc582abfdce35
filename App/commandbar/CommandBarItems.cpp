/*
 * Builds the command bar's list of results and carries out the one that is chosen. A rebuild
 * gathers sessions, tasks and places as plain inputs, lets the shared list builder match, rank and
 * limit them, and turns the returned ids back into full items. The free functions derive a row's
 * title, symbol, state and spoken text from an item's kind. Choosing an item notes its use for
 * later ranking, closes the bar and then changes the selection, panel or session. Failed database
 * reads are caught here, so the bar keeps working with less to show.
 */
#include "commandbar/CommandBarItems.h"

#include "database/DatabaseManager.h"
#include "database/TaskRequests.h"
#include "models/AISession.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "models/TaskHome.h"
#include "models/WendrilTask.h"
#include "pemmo/AISessionManager.h"
#include "sql/Database.h"
#include "state/MenuCommands.h"
#include "state/Reviews.h"
#include "state/SelectionState.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "state/StateLogging.h"
#include "state/TaskActions.h"
#include "state/SessionStatus.h"
#include "stores/FollowUpStore.h"
#include "stores/SidebarViewModel.h"
#include "viewlogic/FrecencyTracker.h"
#include "viewlogic/InboxLetGo.h"
#include "viewlogic/SidebarPage.h"

#include <QLocale>

namespace wendril::commandbar {

using Kind = CommandBarItem::Kind;

// An item's kind says which of its fields is filled, and the functions below read that field
// without checking. Items should therefore be made through these functions, which set the two
// together.
CommandBarItem CommandBarItem::ofTask(const WendrilTask& task)
{
    CommandBarItem item;
    item.kind = Kind::Task;
    item.task = task;
    return item;
}

CommandBarItem CommandBarItem::ofSession(const AISession& session)
{
    CommandBarItem item;
    item.kind = Kind::Session;
    item.session = session;
    return item;
}

CommandBarItem CommandBarItem::createWithTitle(const QString& title)
{
    CommandBarItem item;
    item.kind = Kind::CreateWithTitle;
    item.createTitle = title;
    return item;
}

CommandBarItem CommandBarItem::ofPlace(const CommandBarPlace& place)
{
    CommandBarItem item;
    item.kind = Kind::Place;
    item.place = place;
    return item;
}

// Meant for the kinds that carry no data. A Task made this way would have no task, and id() would
// read an empty value.
CommandBarItem CommandBarItem::ofKind(Kind kind)
{
    CommandBarItem item;
    item.kind = kind;
    return item;
}

// The prefix keeps ids of different kinds apart: a task and a session that both have the id 7
// become task_7 and session_7. The id for creating a task contains the title, so it changes as the
// title does.
QString CommandBarItem::id() const
{
    switch (kind) {
    case Kind::Task: return QStringLiteral("task_") + task->id;
    case Kind::Session: return QStringLiteral("session_") + session->id;
    case Kind::CreateWithTitle: return QStringLiteral("action_create_with_title_") + createTitle;
    case Kind::Place: return QStringLiteral("place_") + place->selection.rawValue();
    case Kind::NewConversation: return QStringLiteral("action_new_conversation");
    case Kind::NewTask: return QStringLiteral("action_new_task");
    case Kind::Goals: return QStringLiteral("action_goals");
    case Kind::WeeklyReview: return QStringLiteral("action_weekly_review");
    }
    return {};
}

// True for rows that do or open something by themselves; tasks, sessions and places are things
// that were found. The switch names each kind, so a new kind needs a decision here.
bool CommandBarItem::isAction() const
{
    switch (kind) {
    case Kind::CreateWithTitle:
    case Kind::NewConversation:
    case Kind::NewTask:
    case Kind::Goals:
    case Kind::WeeklyReview: return true;
    case Kind::Task:
    case Kind::Session:
    case Kind::Place: return false;
    }
    return false;
}

// A session's title may need a database lookup, so the caller passes in the way to get it, and it
// is called for sessions only.
QString titleFor(const CommandBarItem& item, const std::function<QString(const AISession&)>& sessionTitle)
{
    switch (item.kind) {
    case Kind::Task: return item.task->title;
    case Kind::Session: return sessionTitle(*item.session);
    case Kind::CreateWithTitle: return QStringLiteral("Create \"%1\"").arg(item.createTitle);
    case Kind::Place: return item.place->title;
    case Kind::NewConversation: return QStringLiteral("New conversation");
    case Kind::NewTask: return QStringLiteral("New task");
    case Kind::Goals: return CommandBarListBuilder::goalsTitle;
    case Kind::WeeklyReview: return CommandBarListBuilder::weeklyReviewTitle;
    }
    return {};
}

std::optional<QString> stateLabel(const CommandBarItem& item)
{
    if (item.kind != Kind::Task)
        return std::nullopt;
    // The order decides when several flags are set: a task that is both completed and archived
    // reads as Done. An active task has no label.
    if (item.task->completed)
        return QStringLiteral("Done");
    if (item.task->canceled)
        return LetGoWording::state;
    if (item.task->archived)
        return QStringLiteral("Archived");
    return std::nullopt;
}

QString placeSymbol(const SidebarSelection& selection)
{
    switch (selection.kind) {
    case SidebarSelection::Kind::Folder: return QStringLiteral("folder.fill");
    case SidebarSelection::Kind::Project: return QStringLiteral("rectangle.stack");
    case SidebarSelection::Kind::Page: break;
    }
    // Only a page selection gets here, and the page field is read for that kind alone.
    return SidebarPages::symbol(selection.page);
}

std::optional<QString> leadingSymbol(const CommandBarItem& item)
{
    switch (item.kind) {
    case Kind::CreateWithTitle:
    case Kind::NewTask: return QStringLiteral("plus");
    case Kind::NewConversation: return QStringLiteral("square.and.pencil");
    case Kind::Goals: return QStringLiteral("scope");
    case Kind::WeeklyReview: return QStringLiteral("calendar");
    case Kind::Place: return placeSymbol(item.place->selection);
    case Kind::Task:
    // Tasks and sessions have no fixed symbol, which the empty result tells the caller.
    case Kind::Session: return std::nullopt;
    }
    return std::nullopt;
}

// Puts the row into one sentence for a screen reader: the title, then what the row is or what
// state it is in. The facts come from the caller, so nothing is looked up here.
QString spokenLabel(const CommandBarItem& item, const RowFacts& facts, const QDateTime& now, const QTimeZone& zone)
{
    switch (item.kind) {
    case Kind::Task:
        if (const std::optional<QString> state = stateLabel(item))
            return facts.title + QStringLiteral(", task, ") + *state;
        return facts.title + QStringLiteral(", task");
    case Kind::Session: {
        QString label = facts.title;
        // Streaming hides unread, while active and the time are added independently. A session
        // named Plan that is streaming, unread and active starts as "Plan, streaming, active",
        // followed by its time if it has one.
        if (facts.isStreaming)
            label += QStringLiteral(", streaming");
        else if (facts.isUnread)
            label += QStringLiteral(", unread");
        if (facts.isActiveItem)
            label += QStringLiteral(", active");
        if (facts.updatedAt)
            label += QStringLiteral(", ") + RelativeTimeFormatter::verboseLabel(*facts.updatedAt, now, zone);
        return label;
    }
    case Kind::CreateWithTitle: return facts.title + QStringLiteral(", action");
    case Kind::Place:
        switch (item.place->selection.kind) {
        case SidebarSelection::Kind::Folder: return facts.title + QStringLiteral(", pillar");
        case SidebarSelection::Kind::Project: return facts.title + QStringLiteral(", project");
        case SidebarSelection::Kind::Page: return facts.title + QStringLiteral(", list");
        }
        return facts.title;
    case Kind::NewConversation: return QStringLiteral("New conversation, action");
    case Kind::NewTask: return QStringLiteral("New task, action");
    case Kind::Goals: return QStringLiteral("Goals, opens the Goals panel");
    case Kind::WeeklyReview: return QStringLiteral("Weekly Review, opens the weekly review");
    }
    return facts.title;
}

// --- The model ----------------------------------------------------------------

CommandBarModel::CommandBarModel(const CommandBarSources& sources, FrecencyTracker& frecency)
    : sources_(sources), frecency_(frecency)
{
}

// An empty result means either that no such task exists or that the read failed; callers can't
// tell which. Each call is a database read of its own, so calls inside loops add up.
std::optional<WendrilTask> CommandBarModel::taskById(const QString& id) const
{
    try {
        std::vector<WendrilTask> found =
            sources_.db.dbWriter().read([&](Database& db) { return TaskRequests::tasksWithIds(db, {id}); });
        if (!found.empty())
            return found.front();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

QString CommandBarModel::sessionDisplayTitle(const AISession& session) const
{
    // Ritual sessions come first, so a name stored on one is not shown. After that a session's own
    // name wins, then the title of its task, and last a fixed text for its type.
    if (session.type == AISession::SessionType::ritual)
        return QStringLiteral("Pemmo");
    if (session.name && !session.name->isEmpty())
        return *session.name;
    if (session.type == AISession::SessionType::task) {
        if (session.taskId)
            if (const std::optional<WendrilTask> task = taskById(*session.taskId))
                return task->title;
        // Reached when the session has no task id, and also when its task can't be read.
        return QStringLiteral("Task Session");
    }
    if (session.type == AISession::SessionType::conversation)
        return QStringLiteral("New Conversation");
    return QStringLiteral("Session");
}

std::vector<WendrilTask> CommandBarModel::fetchActiveTasks(const QString& searchQuery) const
{
    try {
        return sources_.db.dbWriter().read(
            [&](Database& db) { return CommandBarListBuilder::tasks(db, searchQuery); });
    } catch (const std::exception& error) {
        // A failed read gives an empty task list, and the rest of the bar's results are still
        // built.
        qCCritical(logAppDB).noquote() << "CommandBarView failed to fetch active tasks:" << error.what();
        return {};
    }
}

// Returns the places twice: as an ordered list of ids and titles for the builder, and as a map
// from id to selection, by which rebuild() finds its way back. Pages come first, then projects
// without a folder, then each folder followed by its own projects.
CommandBarModel::Places CommandBarModel::placeInputs() const
{
    Places places;
    auto append = [&](const SidebarSelection& selection, const QString& title) {
        const QString id = selection.rawValue();
        places.inputs.push_back({id, title});
        // If an id comes up twice, the first selection is kept in the map, while the list gets
        // both entries.
        if (!places.selections.contains(id))
            places.selections.insert(id, selection);
    };
    const bool hasWaiting = !sources_.followUps.entries().empty();
    for (SidebarPage page : SidebarPages::allCases()) {
        // The Waiting page is offered only while there is at least one follow-up entry.
        if (page == SidebarPage::Waiting && !hasWaiting)
            continue;
        append(SidebarSelection(page), SidebarPages::title(page));
    }
    const stores::SidebarViewModel& sidebar = sources_.sidebarVM;
    const QSet<QString>& hidden = sidebar.hiddenProjectIds();
    for (const Project& project : sidebar.unassignedProjects())
        if (!hidden.contains(project.id))
            append(SidebarSelection::project(project.id), project.name);
    for (const Folder& folder : sidebar.folders()) {
        append(SidebarSelection::folder(folder.id), folder.name);
        // A folder may come without a project list; the folder itself is still offered.
        if (!folder.projects)
            continue;
        for (const Project& project : *folder.projects)
            if (!hidden.contains(project.id))
                append(SidebarSelection::project(project.id), project.name);
    }
    return places;
}

void CommandBarModel::rebuild(const QString& searchText)
{
    const QString query = CommandBarListBuilder::trimmedQuery(searchText);
    // Both forms are needed: the task search gets the lower-case text, while the builder gets the
    // text as typed, so "Call Ann" keeps its capitals on the way to the builder.
    const QString lowered = query.toLower();
    const bool pemmo = sources_.session.isPemmoEnabled();

    const std::vector<AISession> sessions = sources_.sessions.recentSessions(sessionsRead);
    std::vector<CommandBarListBuilder::SessionInput> sessionInputs;
    // With Pemmo off the builder gets no sessions, so none can come back as results.
    if (pemmo) {
        // Titles are worked out before matching, so that the builder sees the text the row will
        // show. For an unnamed task session this reads its task from the database.
        for (const AISession& session : sessions)
            sessionInputs.push_back({session.id, session.type, session.taskId, sessionDisplayTitle(session),
                session.type == AISession::SessionType::ritual});
    }
    const std::vector<WendrilTask> tasks = fetchActiveTasks(lowered);
    const std::vector<CommandBarListBuilder::TaskInput> taskInputs =
        CommandBarListBuilder::taskInputs(tasks, !lowered.isEmpty());
    const Places places = placeInputs();
    // The row follows the menu command, so the bar doesn't offer the weekly review while the menu
    // has it disabled.
    const bool offersWeeklyReview = sources_.menus.isGoCommandEnabled(GoMenu::Command::weeklyReview());

    const std::vector<CommandBarListBuilder::ResultItem> result = CommandBarListBuilder::build(sessionInputs,
        taskInputs, query, frecency_, maxSessions, maxTasks, pemmo, places.inputs, offersWeeklyReview);
    showsNoResults_ = CommandBarListBuilder::showsNoResults(query, result);

    using ResultKind = CommandBarListBuilder::ResultItem::Kind;
    // The builder's order is kept. Its entries hold ids and titles, so the full session or task is
    // found again in the lists read above, and an entry without a match is left out rather than
    // shown half filled.
    items_.clear();
    for (const CommandBarListBuilder::ResultItem& entry : result) {
        switch (entry.kind) {
        case ResultKind::Session: {
            const auto found = std::find_if(
                sessions.begin(), sessions.end(), [&](const AISession& s) { return s.id == entry.id; });
            if (found != sessions.end())
                items_.push_back(CommandBarItem::ofSession(*found));
            break;
        }
        case ResultKind::Task: {
            const auto found =
                std::find_if(tasks.begin(), tasks.end(), [&](const WendrilTask& t) { return t.id == entry.id; });
            if (found != tasks.end())
                items_.push_back(CommandBarItem::ofTask(*found));
            break;
        }
        case ResultKind::CreateWithTitle: items_.push_back(CommandBarItem::createWithTitle(entry.title)); break;
        case ResultKind::Place:
            // The map gives the selection and the entry gives the title; an id that is not in the
            // map adds no row.
            if (const auto selection = places.selections.constFind(entry.id); selection != places.selections.constEnd())
                items_.push_back(CommandBarItem::ofPlace({*selection, entry.title}));
            break;
        case ResultKind::NewConversation: items_.push_back(CommandBarItem::ofKind(Kind::NewConversation)); break;
        case ResultKind::NewTask: items_.push_back(CommandBarItem::ofKind(Kind::NewTask)); break;
        case ResultKind::Goals: items_.push_back(CommandBarItem::ofKind(Kind::Goals)); break;
        case ResultKind::WeeklyReview: items_.push_back(CommandBarItem::ofKind(Kind::WeeklyReview)); break;
        }
    }

    // Collects the listed task sessions whose task can still be read. The set is made anew with
    // each list, so it holds no sessions from an earlier one.
    resolvedTaskSessionIds_.clear();
    for (const CommandBarItem& item : items_) {
        // The order of the tests matters: the kind is checked before the session is used and the
        // task id before it is read, and the database is asked last, only for sessions that passed
        // the rest.
        if (item.kind == Kind::Session && item.session->type == AISession::SessionType::task && item.session->taskId
            && taskById(*item.session->taskId))
            resolvedTaskSessionIds_.insert(item.session->id);
    }
}

// Runs in a fixed order: the use is recorded, the bar is closed, and only then does the app move
// to the chosen item. Sessions are handled after the switch, because their path depends on the
// type and on forceTaskDetail.
void CommandBarModel::select(const CommandBarItem& item, bool forceTaskDetail, const std::function<void()>& close)
{
    // Only sessions and tasks are counted; actions and places leave the tracker as it was.
    if (item.kind == Kind::Session)
        frecency_.recordOpen(item.session->id);
    else if (item.kind == Kind::Task)
        frecency_.recordOpen(item.task->id);
    if (close)
        close();

    const QString source = QStringLiteral("command_bar");
    const QString pemmo = PanelModes::rawValue(PanelMode::Pemmo);
    AISessionManager& sessions = sources_.sessions;
    switch (item.kind) {
    case Kind::Task: sources_.selection.selectTask(item.task->id); return;
    case Kind::CreateWithTitle:
        // An empty title creates nothing here, whereas the NewTask case below passes an empty
        // title on purpose.
        if (!item.createTitle.isEmpty())
            sources_.taskActions.createTask(item.createTitle, std::nullopt, source);
        return;
    case Kind::Place: sources_.sidebar.selectSidebarItem(item.place->selection); return;
    case Kind::NewConversation:
        // The task is deselected and the panel switched and revealed before the conversation is
        // created, so the new one arrives in a panel that is ready for it.
        sources_.selection.deselectTask();
        sources_.sidebar.setPanelModeRaw(pemmo);
        sources_.sidebar.revealPemmo();
        sessions.createConversationSession();
        return;
    case Kind::NewTask: sources_.taskActions.createTask(QString(), std::nullopt, source); return;
    case Kind::Goals: sources_.sidebar.openGoals(); return;
    case Kind::WeeklyReview: sources_.reviews.openWeeklyReview(); return;
    // Leaves the switch for the session handling below; the other cases have returned by then, so
    // item.session is set from here on.
    case Kind::Session: break;
    }

    const AISession& session = *item.session;
    sessions.markRead(session.id);
    // This comes before the tests on type, so a session of any type that has a task id opens that
    // task's details when the caller asks for it.
    if (forceTaskDetail && session.taskId) {
        sources_.sidebar.setPanelModeRaw(PanelModes::rawValue(PanelMode::Detail));
        sources_.selection.selectTask(*session.taskId);
    } else if (session.type == AISession::SessionType::task && session.taskId) {
        sources_.sidebar.setPanelModeRaw(pemmo);
        sources_.sidebar.revealPemmo();
        sources_.selection.selectTask(*session.taskId);
    } else if (session.type == AISession::SessionType::conversation) {
        sources_.sidebar.setPanelModeRaw(pemmo);
        sources_.sidebar.revealPemmo();
        sessions.loadSession(session.id);
    } else {
        // A ritual (or any other kind) clears the task selection first.
        sources_.selection.deselectTask();
        sources_.sidebar.setPanelModeRaw(pemmo);
        sources_.sidebar.revealPemmo();
        sessions.loadSession(session.id);
    }
}

// The words are read on the first call, with the locale of that moment, and kept for later calls.
const TaskMarkerVocabulary::Words& CommandBarModel::markerWords()
{
    if (!markerWords_) {
        try {
            markerWords_ = sources_.db.dbWriter().read(
                [](Database& db) { return TaskMarkerVocabulary::fetch(db, QLocale()); });
        } catch (const std::exception&) {
            // The empty words are kept as well, so after a failed read later calls return them
            // without asking the database again.
            markerWords_ = TaskMarkerVocabulary::Words::empty;
        }
    }
    return *markerWords_;
}

}  // namespace wendril::commandbar
