#pragma once

// The command bar's entries and what they do, apart from any widget: the
// list for a search text (ranked by the core's list builder over the
// sessions, tasks and places read here), the titles, state labels, symbols
// and spoken labels of the rows, and performing an entry.

#include "models/AISession.h"
#include "models/WendrilTask.h"
#include "state/SidebarSelection.h"
#include "viewlogic/CommandBarListBuilder.h"
#include "viewlogic/MarkerSuggestions.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace wendril {

class AISessionManager;
class SessionStatus;
class Calendar;
class Clock;
class DatabaseManager;
class FrecencyTracker;
class MenuCommands;
class PreferenceStore;
class Reviews;
class SelectionState;
class SidebarState;
class TaskActions;
namespace stores {
class FollowUpStore;
class SidebarViewModel;
}  // namespace stores

namespace commandbar {

// What the command bar reads and performs its entries through.
struct CommandBarSources {
    DatabaseManager& db;
    stores::FollowUpStore& followUps;
    stores::SidebarViewModel& sidebarVM;
    AISessionManager& sessions;
    SelectionState& selection;
    SidebarState& sidebar;
    MenuCommands& menus;
    TaskActions& taskActions;
    Reviews& reviews;
    PreferenceStore& preferences;
    const Clock& clock;
    std::function<Calendar()> calendar;
    // The assistant switch.
    SessionStatus& session;
};

// A destination in the sidebar.
struct CommandBarPlace {
    SidebarSelection selection;
    QString title;
    friend bool operator==(const CommandBarPlace& a, const CommandBarPlace& b)
    {
        return a.selection.rawValue() == b.selection.rawValue() && a.title == b.title;
    }
};

struct CommandBarItem {
    enum class Kind { Task, Session, CreateWithTitle, Place, NewConversation, NewTask, Goals, WeeklyReview };

    Kind kind = Kind::NewTask;
    std::optional<WendrilTask> task;
    std::optional<AISession> session;
    std::optional<CommandBarPlace> place;
    QString createTitle;

    static CommandBarItem ofTask(const WendrilTask& task);
    static CommandBarItem ofSession(const AISession& session);
    static CommandBarItem createWithTitle(const QString& title);
    static CommandBarItem ofPlace(const CommandBarPlace& place);
    static CommandBarItem ofKind(Kind kind);

    // "task_<id>", "session_<id>", "action_create_with_title_<title>",
    // "place_<selection>", "action_new_conversation", "action_new_task",
    // "action_goals", "action_weekly_review".
    QString id() const;
    // The five entries that act rather than open something.
    bool isAction() const;

    friend bool operator==(const CommandBarItem& a, const CommandBarItem& b) { return a.id() == b.id(); }
};

// The row's title of an entry; a session's comes from `sessionTitle`.
QString titleFor(const CommandBarItem& item, const std::function<QString(const AISession&)>& sessionTitle);
// "Done", the let-go word or "Archived" for a finished task; none otherwise.
std::optional<QString> stateLabel(const CommandBarItem& item);
// The symbol a place's row shows.
QString placeSymbol(const SidebarSelection& selection);
// The symbol of the entry's leading glyph; none for tasks and sessions,
// which draw their own.
std::optional<QString> leadingSymbol(const CommandBarItem& item);

// What a row says about itself besides its entry.
struct RowFacts {
    QString title;
    bool isStreaming = false;
    bool isUnread = false;
    bool isActiveItem = false;
    std::optional<QDateTime> updatedAt;
};
// The spoken label of a row.
QString spokenLabel(const CommandBarItem& item, const RowFacts& facts, const QDateTime& now, const QTimeZone& zone);

// One opening's list and the actions behind it.
class CommandBarModel {
public:
    static constexpr int sessionsRead = 20;
    static constexpr int maxSessions = 6;
    static constexpr int maxTasks = 8;

    CommandBarModel(const CommandBarSources& sources, FrecencyTracker& frecency);

    // Recomputes the entries for the search text.
    void rebuild(const QString& searchText);
    const std::vector<CommandBarItem>& items() const { return items_; }
    bool showsNoResults() const { return showsNoResults_; }
    // The listed task sessions whose task still exists.
    const QSet<QString>& resolvedTaskSessionIds() const { return resolvedTaskSessionIds_; }

    // "Pemmo" for the ritual, else its name, a task session's task title
    // ("Task Session" once the task is gone), "New Conversation" or "Session".
    QString sessionDisplayTitle(const AISession& session) const;
    std::vector<WendrilTask> fetchActiveTasks(const QString& searchQuery) const;
    struct Places {
        std::vector<CommandBarListBuilder::PlaceInput> inputs;
        QHash<QString, SidebarSelection> selections;
    };
    Places placeInputs() const;

    // Performs an entry; `close` runs first. `forceTaskDetail` opens a task
    // session's task in the detail panel instead of the assistant.
    void select(const CommandBarItem& item, bool forceTaskDetail, const std::function<void()>& close);

    // The marker words of the titles, read at most once per model.
    const TaskMarkerVocabulary::Words& markerWords();

private:
    std::optional<WendrilTask> taskById(const QString& id) const;

    CommandBarSources sources_;
    FrecencyTracker& frecency_;
    std::vector<CommandBarItem> items_;
    bool showsNoResults_ = false;
    QSet<QString> resolvedTaskSessionIds_;
    std::optional<TaskMarkerVocabulary::Words> markerWords_;
};

}  // namespace commandbar
}  // namespace wendril
