#pragma once

// One pass of sorting the Inbox a task at a time. The pass walks the Inbox's
// tasks to triage (open, without a plan day, not stale) in a fixed order;
// each answer is carried out through the task and follow-up stores and kept
// in the queue with the undo history's depth from before its writes, so
// Back reverts exactly what the answer changed and Forward replays it. The
// pass and the Edit menu share the one task history. When nothing is left
// ahead the pass ends itself and says how the Inbox stands. Main thread.

#include "database/DatabaseManager.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "viewlogic/InboxSortQueue.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace wendril {

class ToastManager;

namespace stores {
class FollowUpStore;
class TaskStore;
}  // namespace stores

class InboxSortSession : public QObject {
    Q_OBJECT

public:
    // The picker an answer has opened; the card shows it.
    enum class Picker { Schedule, Move, Waiting };

    struct Services {
        DatabaseManager& db;
        stores::TaskStore& taskStore;
        stores::FollowUpStore& followUpStore;
        ToastManager& toastManager;
        const Clock& clock;
        std::function<Calendar()> calendar;
    };

    static inline const QString couldNotGoBack = QStringLiteral("Couldn't go back");

    // Reads the Inbox at once; the creator keeps the session and then calls
    // `endIfFinished()`. `onEnd` may drop the session, but only with
    // `deleteLater`.
    InboxSortSession(Services services, std::function<void(const InboxSortQueue::Ending&)> onEnd,
        QObject* parent = nullptr);

    const InboxSortQueue& queue() const { return queue_; }
    // The Inbox's tasks to triage as last seen, those behind the position
    // included; an id is open while it is a key here.
    const std::map<QString, WendrilTask>& toSort() const { return toSort_; }
    const std::optional<Picker>& picker() const { return picker_; }

    // The task in front; none once the pass is through.
    std::optional<WendrilTask> currentTask() const;
    // The task the open picker works on.
    std::optional<WendrilTask> pickerTask() const;
    // The ids still open; the open picker's task stays open until it closes.
    QSet<QString> openIds() const;
    bool canUndo() const;
    bool canRedo() const;
    // Whether the history's newest step is the last answer's own.
    bool undoIsHistoryTop() const;

    // One answer for the task in front; Schedule, Move and Waiting open
    // their picker and are recorded when it closes.
    void perform(InboxSortQueue::Action action);
    void pickerClosed();
    void back();
    void forward();
    // Ends the pass through `onEnd` when no open task is left ahead.
    void endIfFinished();
    // The Inbox's tasks to triage, afresh (the Inbox page's observation).
    void inboxChanged(const std::vector<WendrilTask>& toSort);
    // The server gave a task another id.
    void remapTaskId(const QString& from, const QString& to);

Q_SIGNALS:
    void queueChanged();
    void toSortChanged();
    void pickerChanged();

private:
    struct PickerStart {
        Picker kind;
        WendrilTask task;      // as it was when the picker opened
        QString taskId;        // follows a re-key; `task` does not
        int depth = 0;
        std::optional<InboxSortQueue::Handoff> handoff;  // Waiting only
    };

    std::optional<InboxSortQueue::Groups> readGroups() const;
    std::optional<InboxSortQueue::Handoff> readHandoff(const QString& taskId) const;
    bool write(const InboxSortQueue::HandoffWrite& change, const QString& taskId);
    int historyDepth() const;
    void setQueue(InboxSortQueue queue);
    void setToSort(const std::vector<WendrilTask>& tasks);
    void setPicker(std::optional<Picker> picker);
    void record(const QString& taskId, int depth, const std::optional<InboxSortQueue::HandoffChange>& handoff);

    Services services_;
    std::function<void(const InboxSortQueue::Ending&)> onEnd_;
    InboxSortQueue queue_;
    std::map<QString, WendrilTask> toSort_;
    std::optional<Picker> picker_;
    std::optional<PickerStart> pickerStart_;
    int baseDepth_ = 0;
};

}  // namespace wendril
