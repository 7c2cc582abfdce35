#pragma once

#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "sync/GoalLinkRules.h"
#include "sync/PushStage.h"
#include "sync/RecurrenceOpQueue.h"
#include "sync/TaskPushContext.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace wendril {

class PushAccounting;
class TaskRemoteWriting;

// The task push: before every other stage the parent repair (homeless rows
// go under the Inbox pillar; a synced task without a home takes the
// server's), then, after the homes and goals they point at, each dirty task
// created or updated through the task tools. A task a queued repeat edit
// holds back sends only what that edit allows; after the repeat-rule drain
// the tasks it held or touched go again (`pushHeldForRepeats`).
//
// A terminal failure is counted against the row in the accounting
// (quarantine at the third); any other is this stage's reason.
class TaskPushStage final : public PushStage {
public:
    struct Hooks {
        // A created task now has the backend's id.
        std::function<void(const QString& localId, const QString& serverId)> taskRekeyed;
        // The user's calendar, for tasks stored from the server's copy.
        std::function<Calendar()> calendar;
    };

    TaskPushStage(SyncServices services, TaskRemoteWriting& tools, PushAccounting& accounting, Hooks hooks);

    const QString& kind() const override;
    // The tasks read by the last `load`, each created or updated.
    QCoro::Task<std::optional<QString>> run(PushContext context) override;

    // Files homeless tasks under the Inbox and repairs the parents of synced
    // ones from the server's copy. Never throws.
    QCoro::Task<> repairParents();
    // Reads this push's dirty tasks and what they are pushed against; throws
    // when the database cannot be read (the push cannot go on).
    void load(GoalModelSupport support);
    // What the last load read, for the pushes after the repeat-rule drain.
    const TaskPushContext& context() const { return context_; }
    // Tasks the last run sent only in part because a queued repeat edit held them.
    const QSet<QString>& heldIds() const { return heldIds_; }

    // Pushes the dirty ones among `ids` under `context`: a task whose edit
    // went out sends everything, one still held only what its edit allows.
    QCoro::Task<std::optional<QString>> pushHeldForRepeats(QSet<QString> ids, TaskPushContext context);
    // Sends the dirty fields of a task the backend has (cut to `allowed`
    // when given); a failure becomes its reason (none for a terminal one,
    // which is counted against the row).
    QCoro::Task<std::optional<QString>> pushUpdateIsolated(WendrilTask task, std::optional<TaskSyncFields> allowed,
        GoalModelSupport support, QSet<QString> unsyncedGoalIds);
    // Files a homeless synced task under the Inbox pillar from the server's
    // copy, and sends that home when the server has another.
    QCoro::Task<> repairParentFromServer(QString taskId);

    // The backend's contract takes a reply without "success" as done; that
    // is logged once per task.
    void noteUnconfirmedReply(const QString& tool, const QString& taskId, const QJsonObject& reply);

    // The arguments of "update_task" for exactly these fields (no goal link).
    static QJsonObject taskUpdateParams(const WendrilTask& task, TaskSyncFields fields);
    // A date as the task tools take it: UTC, whole seconds, "Z"; null for none.
    static QJsonValue isoString(const std::optional<QDateTime>& date);
    // The arguments of "create_task": no id (the backend chooses it), and no
    // completion, cancellation, Someday, trash or pin, which follow as an
    // update.
    static QJsonObject taskCreateParams(const WendrilTask& task, const GoalLinkPush& link);

private:
    QCoro::Task<std::optional<QString>> pushTask(WendrilTask task);
    QCoro::Task<std::optional<QString>> createTask(WendrilTask task);
    // Throws the call's or the settle's error; a refusal in the reply is
    // counted, not thrown.
    QCoro::Task<> pushTaskUpdate(WendrilTask task, std::optional<TaskSyncFields> allowed, GoalModelSupport support,
        QSet<QString> unsyncedGoalIds);

    SyncServices services_;
    TaskRemoteWriting& tools_;
    PushAccounting& accounting_;
    Hooks hooks_;
    QSet<QString> loggedUnconfirmedReplies_;
    // This push's rows, from `repairParents` and `load`.
    QStringList repairIds_;
    TaskPushContext context_;
    std::vector<WendrilTask> tasks_;
    RecurrenceOpQueue::Holds holds_;
    QSet<QString> heldIds_;
};

}  // namespace wendril
