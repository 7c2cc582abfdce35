#pragma once

#include "coding/KeyList.h"
#include "coding/Records.h"
#include "models/RecurrenceRule.h"
#include "models/TaskSyncFields.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace wendril {

class Database;

namespace RecurrenceOpQueue {

// The schedule part of a repeat rule, as a queued edit carries it.
struct Schedule {
    RecurrenceMode mode = RecurrenceMode::FixedSchedule;
    RecurrenceFreq freq = RecurrenceFreq::Daily;
    qint64 interval = 1;  // below 2 is stored as 1
    std::optional<qint64> byWeekday;
    std::optional<qint64> byMonthDay;
    std::optional<qint64> byMonth;
    std::optional<QString> untilDate;

    Schedule() = default;
    Schedule(RecurrenceMode mode, RecurrenceFreq freq, qint64 interval, std::optional<qint64> byWeekday = {},
        std::optional<qint64> byMonthDay = {}, std::optional<qint64> byMonth = {},
        std::optional<QString> untilDate = {});

    friend bool operator==(const Schedule&, const Schedule&) = default;
};

}  // namespace RecurrenceOpQueue

namespace RecurrenceOpCodecs {

// The schedule's seven columns. It reads as present only with a known mode
// and frequency text, whatever the other columns hold; an interval that is
// NULL, below 2 or not a number reads as 1. No schedule is seven NULLs.
struct ScheduleColumns {
    using Value = std::optional<RecurrenceOpQueue::Schedule>;
    static constexpr std::array<const char*, 7> columns = {
        "mode", "freq", "interval", "by_weekday", "by_month_day", "by_month", "until_date"};
    static Value read(const ColumnInputs& input);
    static void writeRow(const Value& value, Arguments& values);
};

}  // namespace RecurrenceOpCodecs

// One queued repeat-rule edit: a row of table "recurrence_op". Ascending
// `seq` is the order of the queue.
struct RecurrenceOp {
    enum class Kind { Set, Update, Pause, Stop };

    std::optional<qint64> seq;  // assigned on insert
    Kind kind = Kind::Update;
    QString ruleId;
    std::optional<QString> taskId;  // set: given; stop: optional; update, pause: none
    std::optional<RecurrenceOpQueue::Schedule> schedule;  // set, update
    std::optional<QString> startDate;  // set: "yyyy-MM-dd"
    std::optional<bool> paused;  // pause
    QDateTime createdAt;

    static constexpr const char* tableName = "recurrence_op";
    static constexpr const char* primaryKey = "seq";
    static auto keys();

    // "set", "update", "pause", "stop"; an unknown or missing text reads as
    // an update.
    static QString rawValue(Kind kind);
    static Kind kindFromRaw(const std::optional<QString>& raw);

    // The keys of the chains the edit belongs to: "rule:<rule id>", and
    // "task:<task id>" for a set or stop of a task. Edits sharing a key go
    // to the backend in queue order.
    QSet<QString> chainKeys() const;

    friend bool operator==(const RecurrenceOp&, const RecurrenceOp&) = default;
};

namespace RecurrenceOpCodecs {

// "kind": one of the four raw texts; anything else, NULL included, reads as
// an update.
struct KindText {
    using Value = RecurrenceOp::Kind;
    static Value read(const FieldInput& in);
    static SqlValue writeRow(Value kind) { return RecurrenceOp::rawValue(kind); }
    static std::optional<QJsonValue> writeJson(Value kind) { return QJsonValue(RecurrenceOp::rawValue(kind)); }
};

}  // namespace RecurrenceOpCodecs

inline auto RecurrenceOp::keys()
{
    using namespace RecurrenceOpCodecs;
    using R = RecurrenceOp;
    return std::make_tuple(field("seq", &R::seq), field<KindText>("kind", &R::kind), field("rule_id", &R::ruleId),
        field("task_id", &R::taskId), columnGroup<ScheduleColumns>(&R::schedule), field("start_date", &R::startDate),
        field("paused", &R::paused), field("created_at", &R::createdAt));
}

// The queue of repeat-rule edits not yet on the backend (tables
// "recurrence_op" and "recurrence_op_task"). Each edit is applied to the
// local rule and task rows at once, and again after every pull until it is
// sent, so it shows at once and works offline. Every function runs inside
// its caller's transaction and throws the database's errors. A missing table
// counts as an empty queue.
namespace RecurrenceOpQueue {

// Rules made on this device carry "local-" and a lower-case UUID until the
// backend accepts them.
inline const QString localRulePrefix = QStringLiteral("local-");
bool isLocalRuleId(const QString& id);

// The sentences `set` refuses with.
inline const QString noteRefusal = QStringLiteral("A note can't repeat.");
inline const QString otherAppRefusal = QStringLiteral("This task repeats in the app it comes from. Set the repeat there.");
inline const QString taskNotFoundText = QStringLiteral("No task found with that id.");

// Why `set` refused; nothing was queued or changed.
struct WriteError {
    enum class Kind { Refused, TaskNotFound };
    Kind kind = Kind::Refused;
    QString message;  // for Refused

    static WriteError refused(const QString& message) { return {Kind::Refused, message}; }
    static WriteError taskNotFound() { return {Kind::TaskNotFound, {}}; }
    // The text for the user.
    QString reason() const;
};

// --- Queueing edits (each applied locally at once) ---------------------------

// Gives the task a new rule starting on `startDate` (else the day it is
// planned for, else today) and returns the rule's local id. Throws
// WriteError for a missing task, a note or a task of another app.
QString set(Database& db, const QString& taskId, const Schedule& schedule, const std::optional<QString>& startDate,
    const QDateTime& now, const Calendar& calendar);
void update(Database& db, const QString& ruleId, const Schedule& schedule, const QDateTime& now,
    const Calendar& calendar);
void pause(Database& db, const QString& ruleId, bool paused, const QDateTime& now, const Calendar& calendar);
void stop(Database& db, const QString& ruleId, const std::optional<QString>& taskId, const QDateTime& now,
    const Calendar& calendar);

// Stores the edit with the pending fields of every task it touches, then
// applies it.
void enqueue(Database& db, RecurrenceOp op, const Calendar& calendar);
// The tasks of the rule, and the edit's own task.
std::vector<WendrilTask> touchedTasks(Database& db, const RecurrenceOp& op);
// Applies one edit to the local rule and task rows.
void apply(Database& db, const RecurrenceOp& op, const Calendar& calendar);
// Applies every queued edit again, in order: an unsent edit wins over a
// pulled copy until it is sent.
void reapplyPending(Database& db, const Calendar& calendar);

// The task fields that would go to the backend for this task now.
TaskSyncFields pendingFields(const WendrilTask& task);

// --- What the push reads --------------------------------------------------

// The queued operations as the task push sees them: each with the task
// fields that were already pending when it was queued.
struct Holds {
    struct Op {
        qint64 seq = 0;
        QString ruleId;
        std::optional<QString> taskId;
        QMap<QString, TaskSyncFields> before;

        friend bool operator==(const Op&, const Op&) = default;
    };

    std::vector<Op> ops;  // ascending seq

    const Op* op(qint64 seq) const;
    // The dirty fields of the task that may be pushed now: none (no
    // restriction) when no queued operation holds it; otherwise what the
    // first holding operation recorded (possibly nothing yet).
    std::optional<TaskSyncFields> allowed(const WendrilTask& task) const;

    friend bool operator==(const Holds&, const Holds&) = default;
};

Holds holds(Database& db);
// Every queued edit, in queue order.
std::vector<RecurrenceOp> all(Database& db);
// The first queued edit after `seq`, if any.
std::optional<RecurrenceOp> next(Database& db, qint64 afterSeq);
qint64 pendingCount(Database& db);
// The synced, dirty, unquarantined tasks an edit holds.
std::vector<WendrilTask> dirtyTasks(Database& db, const Holds::Op& touchedBy);

// --- What the push writes -------------------------------------------------

// Removes one edit (its link rows go with it).
void remove(Database& db, qint64 seq);
// Undoes a rule the backend refused: every queued edit of it, the rule row
// and every task's link to it.
void dropRefusedSet(Database& db, const RecurrenceOp& op);
// Gives a task that a dropped set left without a link the backend's link
// again, then lays the queued edits back over it (a later set or stop of the
// task decides its link; an edit of the backend's rule leaves it alone).
void restoreServerLink(Database& db, const WendrilTask& server, const Calendar& calendar);
// A set about to go to the backend: from then on its answer may be lost
// while the backend holds the rule. Kept in "recurrence_op_sent", which goes
// with the edit; without that table no set counts as sent.
void markSent(Database& db, qint64 seq, const QDateTime& now);
bool wasSent(Database& db, qint64 seq);
// The rule moves from its local id to the backend's: the rule row (kept as
// pulled when the backend's arrived first, else built from `fallback`), its
// tasks and its later edits.
void moveRule(Database& db, const QString& from, const QString& to, const RecurrenceOp& fallback, const QDateTime& now);
// A created task moved onto the backend's id: its queued operations follow.
void rekeyTask(Database& db, const QString& from, const QString& to);
// What an accepted set's answer gives its task: the backend's occurrence day
// (while the task still repeats by that rule), and the backend's plan day
// when the task has none and no change of its plan day waits to be sent, so
// a plan the user cleared while the set was on its way stays cleared.
void takeAcceptedSet(Database& db, const QString& taskId, const QString& ruleId,
    const std::optional<QString>& occurrenceDate, const std::optional<QDateTime>& plannedAt);

}  // namespace RecurrenceOpQueue

}  // namespace wendril

WENDRIL_EXTERN_RECORD_FUNCTIONS(wendril::RecurrenceOp);
