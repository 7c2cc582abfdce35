#pragma once

#include "models/FollowUp.h"
#include "models/WendrilTask.h"
#include "writes/TaskActionHistory.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace wendril {

// One run of sorting the Inbox a task at a time: the order of the run, where
// it stands, the answers given with the undo-history depth at which their
// writes began, and the answers stepped back over (so Forward can replay
// them). A plain value: the sorting session does every write and keeps the
// set of tasks still open in the Inbox.
struct InboxSortQueue {
    // The answers a task can get, in the order every offered list uses.
    enum class Action { Today, Schedule, Move, Someday, Waiting, Done, Drop, Skip };
    static constexpr std::array<Action, 8> allActions = {Action::Today, Action::Schedule, Action::Move,
        Action::Someday, Action::Waiting, Action::Done, Action::Drop, Action::Skip};

    // "today", "schedule", "move", "someday", "waiting", "done", "drop", "skip".
    static QString rawValue(Action action);
    static std::optional<Action> actionFromRawValue(const QString& raw);
    // The button title ("Add to Today", ..., "Let go", "Skip").
    static QString label(Action action);
    // The one-character name of the answer's key; Skip's is the right arrow.
    static QString keyLabel(Action action);

    // The physical letter keys T, S, M, O, W, D and X by their xkb key codes
    // (the evdev code plus 8, what Qt gives as a key event's native scan
    // code on Linux), so a non-Latin layout still reaches the answers.
    static const std::map<std::uint16_t, Action>& physicalKeys();
    // The answer whose key label is the typed text, ignoring case; Skip has
    // no letter and longer texts match nothing.
    static std::optional<Action> actionForKey(const QString& key);
    // ASCII characters decide alone (even when they match nothing); with no
    // characters or any non-ASCII one the physical key decides.
    static std::optional<Action> actionForKey(const QString& characters, std::uint16_t keyCode);

    // The open Inbox tasks in three lists, each in the input order.
    struct Groups {
        std::vector<WendrilTask> toTriage;   // no plan day and not stale
        std::vector<WendrilTask> scheduled;  // with a plan day, stale or not
        std::vector<WendrilTask> stale;      // no plan day and stale
        int undatedCount() const { return int(toTriage.size() + stale.size()); }
        friend bool operator==(const Groups&, const Groups&) = default;
    };

    // A task's waiting-on state.
    struct Handoff {
        QString personName;
        QString followUpOn;  // "yyyy-MM-dd"
        static Handoff of(const FollowUp& followUp) { return {followUp.personName, followUp.followUpOn}; }
        friend bool operator==(const Handoff&, const Handoff&) = default;
    };

    // Give the task this open follow-up, or (absent) leave it with none.
    struct HandoffWrite {
        std::optional<Handoff> set;
        static HandoffWrite setting(const Handoff& handoff) { return {handoff}; }
        static HandoffWrite clear() { return {std::nullopt}; }
        bool isClear() const { return !set.has_value(); }
        friend bool operator==(const HandoffWrite&, const HandoffWrite&) = default;
    };

    struct HandoffChange {
        std::optional<Handoff> before;
        std::optional<Handoff> after;
        bool isChange() const { return before != after; }
        HandoffWrite undo() const { return before ? HandoffWrite::setting(*before) : HandoffWrite::clear(); }
        HandoffWrite redo() const { return after ? HandoffWrite::setting(*after) : HandoffWrite::clear(); }
        friend bool operator==(const HandoffChange&, const HandoffChange&) = default;
    };

    struct Answer {
        QString taskId;
        int index = 0;  // the task's place in `ids`
        int depth = 0;  // the undo history's depth just before the answer's writes
        std::optional<HandoffChange> handoff;  // a Waiting answer that changed the follow-up
        friend bool operator==(const Answer&, const Answer&) = default;
    };

    struct TakenBack {
        Answer answer;
        std::vector<TaskActionHistory::Action> steps;  // undone to step back, as the history listed them
        friend bool operator==(const TakenBack&, const TakenBack&) = default;
    };

    // How a run ends, from a fresh read of the Inbox.
    struct Ending {
        enum class Kind { Left, InboxZero, NothingToSort };
        Kind kind = Kind::InboxZero;
        int left = 0;  // tasks still to sort, for `Left`

        static Ending of(const Groups& groups);
        // What is announced: nothing for Inbox zero.
        std::optional<QString> announcement() const;
        friend bool operator==(const Ending&, const Ending&) = default;
    };

    QStringList ids;
    int position = 0;  // the first index not yet passed
    std::vector<Answer> answers;      // oldest first
    std::vector<TakenBack> takenBack;  // the most recent last

    InboxSortQueue() = default;
    explicit InboxSortQueue(QStringList ids) : ids(std::move(ids)) {}
    // A run over the to-sort group of the open tasks.
    InboxSortQueue(const std::vector<WendrilTask>& openTasks, const QSet<QString>& staleIds);

    static Groups groups(const std::vector<WendrilTask>& tasks, const QSet<QString>& staleIds);
    // A note gets Move and Skip; other tasks every answer, less Let go when
    // their home refuses cancelling and Waiting once they are finished or
    // in the trash.
    static std::vector<Action> actions(const WendrilTask& task);
    // The same with the refusal of cancelling given.
    static std::vector<Action> actions(
        const WendrilTask& task, const std::function<bool(const WendrilTask&)>& refusesCancel);
    // Whether a schedule or move picker changed where the task is or its
    // state; a task gone (absent) counts as changed.
    static bool pickerChangedTask(const WendrilTask& before, const std::optional<WendrilTask>& after);

    // The first task at or after `position` still open in the Inbox.
    std::optional<int> currentIndex(const QSet<QString>& openIds) const;
    std::optional<QString> currentId(const QSet<QString>& openIds) const;
    // "3 of 5": the total counts passed and vanished tasks too.
    std::optional<QString> progressLabel(const QSet<QString>& openIds) const;
    bool isFinished(const QSet<QString>& openIds) const { return !currentIndex(openIds); }

    // Copies, so that they outlive the step they are taken for.
    std::optional<Answer> lastAnswer() const;
    bool canGoBack() const { return !answers.empty(); }
    std::optional<TakenBack> nextForward() const;

    // Records an answer for a task not yet passed; tasks between are passed
    // over. Empties what Forward could replay.
    void answer(const QString& taskId, int depth, const std::optional<HandoffChange>& handoff = std::nullopt);
    // Call only after the caller's undo went through.
    std::optional<Answer> back(const std::vector<TaskActionHistory::Action>& undoneSteps);
    // Call only after the caller's redo went through.
    std::optional<TakenBack> forward();
    // The server gave a task a new id: every mention moves, undo steps too.
    void remapTaskId(const QString& from, const QString& to);

    friend bool operator==(const InboxSortQueue&, const InboxSortQueue&) = default;
};

}  // namespace wendril
