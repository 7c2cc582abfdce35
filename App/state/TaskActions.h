#pragma once

#include "state/NewTaskPlace.h"
#include "viewlogic/WaitingList.h"
#include "writes/TaskActionHistory.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace wendril {

class Calendar;
class Clock;
class DatabaseManager;
class DaySettling;
class SelectionState;
class SidebarState;
class ToastManager;
struct WaitingEntry;
namespace stores {
class FollowUpStore;
class TaskStore;
class TodayViewModel;
}  // namespace stores

// Task creation where the user is, the batch actions, moving to Trash and
// letting go with "Undo" in the toast, and the waiting-on answers.
class TaskActions : public QObject {
    Q_OBJECT

public:
    // What the actions read and write; the calendar is read afresh.
    struct Sources {
        std::function<Calendar()> calendar;
        const Clock& clock;
        DatabaseManager& db;
        stores::FollowUpStore& followUpStore;
        SelectionState& selection;
        DaySettling& settling;
        SidebarState& sidebar;
        stores::TaskStore& taskStore;
        ToastManager& toastManager;
        stores::TodayViewModel& todayVM;
        TaskActionHistory& undoHistory;
    };

    explicit TaskActions(Sources sources);

    // Where a new task goes for the page shown.
    NewTaskPlace newTaskPlace() const;
    // A task made undoably where the user is (or at `place`), then selected
    // with its details shown; none after "Couldn't create the task".
    std::optional<QString> createTask(
        const QString& title, const std::optional<NewTaskPlace>& place, const QString& source);
    void batchComplete(const QSet<QString>& ids);
    void batchCancel(const QSet<QString>& ids);
    void batchAddToToday(const QSet<QString>& ids);
    void batchThisEvening(const QSet<QString>& ids);
    void batchSomeday(const QSet<QString>& ids);
    // To Trash with "Undo" in the toast; the number moved.
    int deleteTasks(const QSet<QString>& ids);
    // Lets Inbox tasks go with "Undo" in the toast; the number changed.
    int letGoTasks(const QSet<QString>& ids);
    void answerFollowUp(FollowUpRowAction action, const WaitingEntry& entry, const std::optional<QString>& chaseDay);
    // The notice of a task that just started waiting on someone.
    void announceWaitingQuiet(const QString& taskId, bool wasWaiting);

    // The completion feedback (sound when interface sounds are on).
    std::function<void()> playCompletion;
    // The light feedback of a one-task drop; this platform has none.
    std::function<void()> playAlignment = [] {};

private:
    void undoTrash(const std::optional<TaskActionHistory::Action>& noted, const QStringList& ids);
    void undoLetGo(const std::optional<TaskActionHistory::Action>& noted, const QStringList& ids);

    Sources sources_;
};

}  // namespace wendril
