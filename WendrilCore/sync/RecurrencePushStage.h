#pragma once

#include "api/BackendRPCClient.h"
#include "platform/Calendar.h"
#include "sync/PushStage.h"
#include "sync/RecurrenceOpQueue.h"
#include "sync/RecurrenceOpResult.h"
#include "sync/TaskPushContext.h"

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace wendril {

class TaskPushStage;

// The drain of the repeat-rule queue: each queued edit goes to the backend in
// queue order through the repeat-rule tools, with the task changes it holds
// back pushed just before it (through the task stage). Once an edit is held
// back, every later edit sharing one of its keys waits too, so a rule's and a
// task's edits reach the backend in order. Runs after the task stage, under
// the rules that stage's last load read.
class RecurrencePushStage final : public PushStage {
public:
    struct Hooks {
        std::function<Calendar()> calendar;
        // An edit the backend refused, in the user's words.
        std::function<void(const QString& message)> refused;
        // A rule made here took the backend's id (its set was accepted, or
        // became an edit of the rule the backend's task already has).
        std::function<void(const QString& localId, const QString& serverId)> moved;
    };

    RecurrencePushStage(SyncServices services, TaskRemoteWriting& tools, TaskPushStage& tasks, Hooks hooks);

    const QString& kind() const override;
    // One drain under the task stage's context; its reason is what stopped
    // the drain, else its last passing failure.
    QCoro::Task<std::optional<QString>> run(PushContext context) override;
    // The tasks the last run pushed or read for its edits.
    const QSet<QString>& touchedTaskIds() const { return touchedTaskIds_; }

    // One drain. Does nothing for a writer without the repeat-rule tools.
    QCoro::Task<RecurrenceDrainResult> drain(TaskPushContext context, QDateTime now);

    // The arguments of "set_task_recurrence" and of "update_recurrence".
    static QJsonObject setTaskRecurrenceParams(const RecurrenceOp& op);
    static QMap<QString, MCPArg> updateRecurrenceParams(
        const QString& ruleId, const RecurrenceOpQueue::Schedule& schedule);
    // A tool reply's "error", else its "message", else `fallback`.
    static QString errorText(const QJsonObject& reply, const QString& fallback);

private:
    // The steps for one queued edit; `send` never throws.
    QCoro::Task<RecurrenceOpResult> send(RecurrenceOp op, RecurrenceRemoteWriting& writer, QDateTime now);
    QCoro::Task<RecurrenceOpResult> sendSet(RecurrenceOp op, RecurrenceRemoteWriting& writer, QDateTime now);
    // Undoes a set the backend never took; throws when the backend's copy of
    // its task could not be read (the set stays queued).
    QCoro::Task<> dropSet(RecurrenceOp op);
    void dropSet(const RecurrenceOp& op, const std::optional<WendrilTask>& server);
    // The backend's copy of a task; none when the backend no longer has it.
    // Throws any other failure.
    QCoro::Task<std::optional<WendrilTask>> serverCopy(QString taskId);
    // The set becomes an update of the rule the backend's task already has:
    // the rule, its tasks and its later edits take that id.
    void adoptServerRule(const RecurrenceOp& op, const QString& serverRuleId, const QDateTime& now);
    RecurrenceOpResult settle(const RecurrenceOp& op, const QJsonObject& reply, const QString& refusal);
    RecurrenceOpResult drop(const RecurrenceOp& op);

    SyncServices services_;
    TaskRemoteWriting& tools_;
    TaskPushStage& tasks_;
    Hooks hooks_;
    QSet<QString> touchedTaskIds_;
};

}  // namespace wendril
