/*
 * Queues the user's repeat-rule edits in the local database and applies each one at once to the
 * local rule and task rows, so the device shows the result before the backend has answered. Every
 * queueing call builds a RecurrenceOp and hands it to enqueue, which first records what the
 * touched tasks had pending, then stores the op and applies it. The push side reads ops back in
 * seq order, asks through Holds which task fields an op leaves free, and settles an op by removing
 * it, dropping its rule or moving the rule to another id. Ops still queued can be replayed in
 * order over newer rows, so the apply functions must give the same result when run again.
 */
#include "sync/RecurrenceOpQueue.h"

#include "database/TaskDirtyMarking.h"
#include "days/DayNavigation.h"
#include "sql/Database.h"

#include <QUuid>

namespace wendril {

// --- The record -------------------------------------------------------------

RecurrenceOpQueue::Schedule::Schedule(RecurrenceMode mode, RecurrenceFreq freq, qint64 interval,
    std::optional<qint64> byWeekday, std::optional<qint64> byMonthDay, std::optional<qint64> byMonth,
    std::optional<QString> untilDate)
    : mode(mode)
    , freq(freq)
    , interval(interval < 2 ? 1 : interval)
    , byWeekday(byWeekday)
    , byMonthDay(byMonthDay)
    , byMonth(byMonth)
    , untilDate(std::move(untilDate))
{
}

namespace {

struct KindName {
    RecurrenceOp::Kind kind;
    const char* raw;
};

// Both directions of the conversion walk this table, so a new kind needs its line here: without
// one it is stored as "update" and comes back as Update.
constexpr KindName kindNames[] = {
    {RecurrenceOp::Kind::Set, "set"},
    {RecurrenceOp::Kind::Update, "update"},
    {RecurrenceOp::Kind::Pause, "pause"},
    {RecurrenceOp::Kind::Stop, "stop"},
};

// A text column as stored; anything that is not text reads as none.
std::optional<QString> storedText(const FieldInput& in)
{
    if (!in.hasValue() || in.sql().type() != SqlValue::Type::Text)
        return std::nullopt;
    return in.sql().toText();
}

}  // namespace

QString RecurrenceOp::rawValue(Kind kind)
{
    for (const KindName& name : kindNames) {
        if (name.kind == kind)
            return QString::fromLatin1(name.raw);
    }
    return QStringLiteral("update");
}

RecurrenceOp::Kind RecurrenceOp::kindFromRaw(const std::optional<QString>& raw)
{
    if (raw) {
        for (const KindName& name : kindNames) {
            if (*raw == QLatin1String(name.raw))
                return name.kind;
        }
    }
    // Missing, non-text and unknown values all end here. Such a row still loads, and if it carries
    // no schedule, applying it changes nothing.
    return Kind::Update;
}

// Two ops are related when their key sets meet. A Set of rule A on task 7 gives "rule:A" and
// "task:7", and a Stop of rule B on task 7 gives "rule:B" and "task:7": different rules, joined by
// the task. Update and Pause give the rule key alone, even if a task id is present.
QSet<QString> RecurrenceOp::chainKeys() const
{
    QSet<QString> keys{QStringLiteral("rule:") + ruleId};
    if (taskId && (kind == Kind::Set || kind == Kind::Stop))
        keys.insert(QStringLiteral("task:") + *taskId);
    return keys;
}

namespace RecurrenceOpCodecs {

RecurrenceOp::Kind KindText::read(const FieldInput& in)
{
    return RecurrenceOp::kindFromRaw(storedText(in));
}

ScheduleColumns::Value ScheduleColumns::read(const ColumnInputs& input)
{
    const std::optional<QString> modeText = storedText(input("mode"));
    const std::optional<QString> freqText = storedText(input("freq"));
    const std::optional<RecurrenceMode> mode = modeText ? RecurrenceModes::fromRawValue(*modeText) : std::nullopt;
    const std::optional<RecurrenceFreq> freq = freqText ? RecurrenceFreqs::fromRawValue(*freqText) : std::nullopt;
    // Mode and freq decide whether there is a schedule at all. Pause and Stop ops are written with
    // all schedule columns null and so read back as none, while the remaining columns may each be
    // missing without losing the schedule.
    if (!mode || !freq)
        return std::nullopt;
    return RecurrenceOpQueue::Schedule(*mode, *freq, Lenient<qint64>::read(input("interval")).value_or(1),
        Lenient<qint64>::read(input("by_weekday")), Lenient<qint64>::read(input("by_month_day")),
        Lenient<qint64>::read(input("by_month")), Lenient<QString>::read(input("until_date")));
}

// Values are matched to columns by position, so the pushes below have to follow the order of
// `columns`, and the empty case must push exactly as many nulls, or every later value of the row
// would shift.
void ScheduleColumns::writeRow(const Value& schedule, Arguments& values)
{
    if (!schedule) {
        for (size_t i = 0; i < columns.size(); ++i)
            values.push_back(SqlValue());
        return;
    }
    auto optional = [](const auto& value) { return value ? SqlValue(*value) : SqlValue(); };
    values.push_back(RecurrenceModes::rawValue(schedule->mode));
    values.push_back(RecurrenceFreqs::rawValue(schedule->freq));
    values.push_back(schedule->interval);
    values.push_back(optional(schedule->byWeekday));
    values.push_back(optional(schedule->byMonthDay));
    values.push_back(optional(schedule->byMonth));
    values.push_back(optional(schedule->untilDate));
}

}  // namespace RecurrenceOpCodecs

namespace RecurrenceOpQueue {

namespace {

const QString opTable = QStringLiteral("recurrence_op");
const QString linkTable = QStringLiteral("recurrence_op_task");
const QString sentTable = QStringLiteral("recurrence_op_sent");

// Writes only the columns whose stored form differs between the two
// versions of one rule row; nothing when none does.
void saveChangedColumns(Database& db, const RecurrenceRule& before, const RecurrenceRule& after)
{
    // Names and both value lists are paired by index, so all three must come in the same column
    // order.
    static const QStringList names = Coding::columns<RecurrenceRule>();
    const Arguments old = Coding::rowValues(before);
    const Arguments fresh = Coding::rowValues(after);
    QStringList assignments;
    Arguments values;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i] == QLatin1String("id") || old[size_t(i)] == fresh[size_t(i)])
            continue;
        assignments << QStringLiteral("\"%1\" = ?").arg(names[i]);
        values.push_back(fresh[size_t(i)]);
    }
    if (assignments.isEmpty())
        return;
    // The id is bound last because its placeholder stands after those of the SET list.
    values.push_back(before.id);
    db.execute(QStringLiteral("UPDATE \"%1\" SET %2 WHERE \"id\" = ?")
                   .arg(QString::fromLatin1(RecurrenceRule::tableName), assignments.join(QLatin1String(", "))),
        values);
}

// Start date, pause time and spawned count are not part of a schedule, so an Update leaves them as
// they are on the rule.
void takeSchedule(RecurrenceRule& rule, const Schedule& schedule)
{
    rule.mode = schedule.mode;
    rule.freq = schedule.freq;
    rule.interval = schedule.interval;
    rule.byWeekday = schedule.byWeekday;
    rule.byMonthDay = schedule.byMonthDay;
    rule.byMonth = schedule.byMonth;
    rule.untilDate = schedule.untilDate;
}

// A rule this device starts from nothing.
RecurrenceRule freshRule(const QString& id, const QDateTime& createdAt)
{
    RecurrenceRule rule;
    rule.id = id;
    rule.interval = 1;
    rule.spawnedCount = 0;
    rule.createdAt = createdAt;
    rule.updatedAt = createdAt;
    return rule;
}

RecurrenceOp queued(RecurrenceOp::Kind kind, const QString& ruleId, const QDateTime& now)
{
    RecurrenceOp op;
    op.kind = kind;
    op.ruleId = ruleId;
    op.createdAt = now;
    return op;
}

void applySet(Database& db, const RecurrenceOp& op, const Calendar& calendar)
{
    if (!op.schedule)
        return;
    // A replayed Set finds the rule it made earlier and writes only the differences instead of
    // inserting a second row. A rule made here takes the op's own time, so a later replay that has
    // to build it again gives the same timestamps.
    const std::optional<RecurrenceRule> existing = Records::fetchByKey<RecurrenceRule>(db, op.ruleId);
    RecurrenceRule rule = existing.value_or(freshRule(op.ruleId, op.createdAt));
    rule.startDate = op.startDate;
    takeSchedule(rule, *op.schedule);
    if (existing)
        saveChangedColumns(db, *existing, rule);
    else
        Records::insert(db, rule);

    if (!op.taskId)
        return;
    const std::optional<WendrilTask> task = Records::fetchByKey<WendrilTask>(db, *op.taskId);
    if (!task)
        return;
    // The link goes to the backend with the edit, not as a task change: the
    // dirty marks stay as they are.
    WendrilTask linked = *task;
    linked.recurrenceRuleId = op.ruleId;
    // An occurrence date already on the task wins. Otherwise it becomes the planned day in the
    // user's calendar, and a task without a plan is linked with no occurrence date.
    if (!linked.occurrenceDate && linked.plannedAt)
        linked.occurrenceDate = DayNavigation::dayString(*linked.plannedAt, calendar);
    TaskDirtyMarking::saveChangedColumns(db, *task, linked);
}

// Unlike a Set, an Update never creates the rule: if a Stop or a pull has removed it, the edit has
// nothing to act on.
void applyUpdate(Database& db, const RecurrenceOp& op)
{
    if (!op.schedule)
        return;
    const std::optional<RecurrenceRule> existing = Records::fetchByKey<RecurrenceRule>(db, op.ruleId);
    if (!existing)
        return;
    RecurrenceRule rule = *existing;
    takeSchedule(rule, *op.schedule);
    saveChangedColumns(db, *existing, rule);
}

void applyPause(Database& db, const RecurrenceOp& op)
{
    if (!op.paused)
        return;
    const std::optional<RecurrenceRule> existing = Records::fetchByKey<RecurrenceRule>(db, op.ruleId);
    if (!existing)
        return;
    RecurrenceRule rule = *existing;
    // Pausing a rule that is already paused keeps the first time: paused at 09:00 and again at
    // 10:00, it still reads 09:00. The time comes from the op and not from the clock, so a replay
    // does not move it.
    if (!*op.paused)
        rule.pausedAt.reset();
    else if (!rule.pausedAt)
        rule.pausedAt = op.createdAt;
    saveChangedColumns(db, *existing, rule);
}

// The task named by the op loses its link even when it is finished. Without a named task NULL is
// bound, and since "id = NULL" is never true in SQL, only the open tasks match.
void applyStop(Database& db, const RecurrenceOp& op)
{
    Records::deleteByKey<RecurrenceRule>(db, op.ruleId);
    // Finished occurrences keep their rule: they are its history.
    db.execute(QStringLiteral("UPDATE task SET recurrence_rule_id = NULL, occurrence_date = NULL\n"
                              "WHERE recurrence_rule_id = ? AND (id = ? OR (completed = 0 AND canceled = 0))"),
        {op.ruleId, op.taskId ? SqlValue(*op.taskId) : SqlValue()});
}

}  // namespace

bool isLocalRuleId(const QString& id)
{
    return id.startsWith(localRulePrefix);
}

QString WriteError::reason() const
{
    return kind == Kind::TaskNotFound ? taskNotFoundText : message;
}

// A dirty task with an empty field set means that everything is pending, so it widens to all
// fields. A new task returns its set as stored, even when empty, and a clean task returns an empty
// set.
TaskSyncFields pendingFields(const WendrilTask& task)
{
    if (task.isNew)
        return task.dirtyFields;
    if (task.isDirty)
        return task.dirtyFields.isEmpty() ? TaskSyncFields::all : task.dirtyFields;
    return TaskSyncFields();
}

// --- Queueing edits -----------------------------------------------------------

QString set(Database& db, const QString& taskId, const Schedule& schedule, const std::optional<QString>& startDate,
    const QDateTime& now, const Calendar& calendar)
{
    // All checks come before the first write, so a refused call leaves neither an op nor a rule
    // behind.
    const std::optional<WendrilTask> task = Records::fetchByKey<WendrilTask>(db, taskId);
    if (!task)
        throw WriteError::taskNotFound();
    if (task->integrationId)
        throw WriteError::refused(otherAppRefusal);
    if (task->isNote())
        throw WriteError::refused(noteRefusal);

    // Each call makes a new rule id, marked with the local prefix that isLocalRuleId tests for.
    // The rule keeps it until moveRule puts another id in its place.
    RecurrenceOp op = queued(RecurrenceOp::Kind::Set,
        localRulePrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(), now);
    op.taskId = taskId;
    op.schedule = schedule;
    // The start is the given date, else the task's planned day, else the day of `now`, the last
    // two read in the user's calendar.
    op.startDate = startDate ? *startDate : DayNavigation::dayString(task->plannedAt.value_or(now), calendar);
    // Copied out first, because `op` is moved from on the next line.
    const QString ruleId = op.ruleId;
    enqueue(db, std::move(op), calendar);
    return ruleId;
}

void update(Database& db, const QString& ruleId, const Schedule& schedule, const QDateTime& now,
    const Calendar& calendar)
{
    RecurrenceOp op = queued(RecurrenceOp::Kind::Update, ruleId, now);
    op.schedule = schedule;
    enqueue(db, std::move(op), calendar);
}

// Resuming is the same op with `paused` false. An op with no value at all would be ignored by
// applyPause.
void pause(Database& db, const QString& ruleId, bool paused, const QDateTime& now, const Calendar& calendar)
{
    RecurrenceOp op = queued(RecurrenceOp::Kind::Pause, ruleId, now);
    op.paused = paused;
    enqueue(db, std::move(op), calendar);
}

void stop(Database& db, const QString& ruleId, const std::optional<QString>& taskId, const QDateTime& now,
    const Calendar& calendar)
{
    RecurrenceOp op = queued(RecurrenceOp::Kind::Stop, ruleId, now);
    op.taskId = taskId;
    enqueue(db, std::move(op), calendar);
}

void enqueue(Database& db, RecurrenceOp op, const Calendar& calendar)
{
    // Read before anything changes: the link rows keep what was pending
    // before the edit.
    const std::vector<WendrilTask> touched = touchedTasks(db, op);
    // A seq carried in by the caller must not be reused: the database gives the number, and the
    // number sets the op's place in the queue. It is read back straight after the insert, because
    // the link inserts below would replace the last row id.
    op.seq.reset();
    Records::insert(db, op);
    op.seq = db.lastInsertRowId();
    if (db.tableExists(linkTable)) {
        // Example: a task with only its title pending gets a link row holding just the title, and
        // Holds::allowed later answers with that set while this op is the oldest one holding the
        // task.
        for (const WendrilTask& task : touched) {
            db.execute(QStringLiteral("INSERT OR REPLACE INTO recurrence_op_task (op_seq, task_id, fields) VALUES (?, ?, ?)"),
                {*op.seq, task.id, pendingFields(task)});
        }
    }
    apply(db, op, calendar);
}

// For a fresh Set no task carries the new rule id yet, so the named task is the only match. For
// other ops the rule id finds every linked task, finished ones included.
std::vector<WendrilTask> touchedTasks(Database& db, const RecurrenceOp& op)
{
    if (op.taskId)
        return Records::fetchAll<WendrilTask>(db, QStringLiteral("WHERE recurrence_rule_id = ? OR id = ?"), {op.ruleId, *op.taskId});
    return Records::fetchAll<WendrilTask>(db, QStringLiteral("WHERE recurrence_rule_id = ?"), {op.ruleId});
}

void apply(Database& db, const RecurrenceOp& op, const Calendar& calendar)
{
    switch (op.kind) {
    case RecurrenceOp::Kind::Set: applySet(db, op, calendar); return;
    case RecurrenceOp::Kind::Update: applyUpdate(db, op); return;
    case RecurrenceOp::Kind::Pause: applyPause(db, op); return;
    case RecurrenceOp::Kind::Stop: applyStop(db, op); return;
    }
}

// Oldest first, so a later edit overrides an earlier one. A Set followed by a Stop of the same
// rule brings the rule back for a moment, and the Stop then removes it again.
void reapplyPending(Database& db, const Calendar& calendar)
{
    for (const RecurrenceOp& op : all(db))
        apply(db, op, calendar);
}

// --- What the push reads ------------------------------------------------------

const Holds::Op* Holds::op(qint64 seq) const
{
    // The result points into `ops`, so it is good only while this Holds exists and its list is
    // unchanged.
    for (const Op& candidate : ops) {
        if (candidate.seq == seq)
            return &candidate;
    }
    return nullptr;
}

// No value means that no queued op concerns the task; an empty set means that one does and leaves
// none of its fields free. The oldest matching op decides, since `ops` is in seq order: if op 3
// recorded the title and op 5 the title and the plan, the answer is the title. A task linked to
// the rule after the op was queued has no recorded set and gets the empty one.
std::optional<TaskSyncFields> Holds::allowed(const WendrilTask& task) const
{
    for (const Op& candidate : ops) {
        const bool holdsTask = candidate.before.contains(task.id) || candidate.taskId == task.id
            || (task.recurrenceRuleId && *task.recurrenceRuleId == candidate.ruleId);
        if (holdsTask)
            return candidate.before.value(task.id, TaskSyncFields());
    }
    return std::nullopt;
}

Holds holds(Database& db)
{
    Holds result;
    if (!db.tableExists(opTable))
        return result;
    // Link rows are read once and grouped by op here, rather than queried per op. An op without
    // link rows gets an empty map.
    QMap<qint64, QMap<QString, TaskSyncFields>> before;
    if (db.tableExists(linkTable)) {
        for (const Row& row : db.fetchAll(QStringLiteral("SELECT op_seq, task_id, fields FROM recurrence_op_task")))
            before[row.get<qint64>(QStringLiteral("op_seq"))].insert(row.get<QString>(QStringLiteral("task_id")), row.get<TaskSyncFields>(QStringLiteral("fields")));
    }
    for (const RecurrenceOp& op : all(db)) {
        if (!op.seq)
            continue;
        result.ops.push_back(Holds::Op{*op.seq, op.ruleId, op.taskId, before.value(*op.seq)});
    }
    return result;
}

std::vector<RecurrenceOp> all(Database& db)
{
    if (!db.tableExists(opTable))
        return {};
    return Records::fetchAll<RecurrenceOp>(db, QStringLiteral("ORDER BY seq ASC"));
}

// `afterSeq` itself is excluded, so a caller can step past an op that stays queued: with 3, 5 and
// 8 waiting, 5 leads to 8, and 8 leads to none.
std::optional<RecurrenceOp> next(Database& db, qint64 afterSeq)
{
    if (!db.tableExists(opTable))
        return std::nullopt;
    return Records::fetchOne<RecurrenceOp>(db, QStringLiteral("WHERE seq > ? ORDER BY seq ASC LIMIT 1"), {afterSeq});
}

qint64 pendingCount(Database& db)
{
    if (!db.tableExists(opTable))
        return 0;
    return db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM recurrence_op")).value_or(0);
}

std::vector<WendrilTask> dirtyTasks(Database& db, const Holds::Op& touchedBy)
{
    // One placeholder is made per id, and the rule id is bound after them to match its place in
    // the query. An id listed twice does no harm inside IN, and SQLite accepts an empty list as
    // matching nothing. New and quarantined tasks are left out.
    QStringList ids = touchedBy.before.keys();
    if (touchedBy.taskId)
        ids << *touchedBy.taskId;
    QStringList marks;
    Arguments arguments;
    for (const QString& id : std::as_const(ids)) {
        marks << QStringLiteral("?");
        arguments.push_back(id);
    }
    arguments.push_back(touchedBy.ruleId);
    return Records::fetchAll<WendrilTask>(db,
        QStringLiteral("WHERE (id IN (%1) OR recurrence_rule_id = ?) AND is_dirty = 1 AND is_new = 0 "
                       "AND sync_quarantined_at IS NULL")
            .arg(marks.join(QLatin1String(", "))),
        arguments);
}

// --- What the push writes -----------------------------------------------------

void remove(Database& db, qint64 seq)
{
    // Only the queue entry goes; what the edit did to the local rule and tasks stays.
    db.execute(QStringLiteral("DELETE FROM recurrence_op WHERE seq = ?"), {seq});
}

void dropRefusedSet(Database& db, const RecurrenceOp& op)
{
    // Later edits of the rule go too: there is no rule left for them.
    db.execute(QStringLiteral("DELETE FROM recurrence_op WHERE rule_id = ?"), {op.ruleId});
    // Unlike a Stop, this also unlinks finished tasks: the rule was refused, so there is no
    // history to keep.
    Records::deleteByKey<RecurrenceRule>(db, op.ruleId);
    db.execute(QStringLiteral("UPDATE task SET recurrence_rule_id = NULL, occurrence_date = NULL WHERE recurrence_rule_id = ?"),
        {op.ruleId});
}

void restoreServerLink(Database& db, const WendrilTask& server, const Calendar& calendar)
{
    // Only a task without a link is filled, so a link it still has is never replaced. When the
    // server's task has no rule, only the replay below runs.
    if (server.recurrenceRuleId) {
        db.execute(QStringLiteral("UPDATE task SET recurrence_rule_id = ?, occurrence_date = ? "
                                  "WHERE id = ? AND recurrence_rule_id IS NULL"),
            {*server.recurrenceRuleId, server.occurrenceDate ? SqlValue(*server.occurrenceDate) : SqlValue(), server.id});
    }
    // A pull brings the link back only when the task changes on the backend,
    // so it is given here; the edits still queued lie on top of it.
    reapplyPending(db, calendar);
}

// A row that clashes with one already there is ignored, so the earlier time stays. Where the table
// does not exist nothing is recorded, and wasSent then answers false.
void markSent(Database& db, qint64 seq, const QDateTime& now)
{
    if (db.tableExists(sentTable))
        db.execute(QStringLiteral("INSERT OR IGNORE INTO recurrence_op_sent (op_seq, sent_at) VALUES (?, ?)"),
            {seq, RowTimestamp::bound(now)});
}

bool wasSent(Database& db, qint64 seq)
{
    return db.tableExists(sentTable)
        && db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM recurrence_op_sent WHERE op_seq = ?"), {seq})
               .value_or(0)
        > 0;
}

// The occurrence date is taken only while the task still hangs on `ruleId`, so that must be the id
// the local rows hold now, after any moveRule. For the plan day, dirty_fields = 0 on a dirty task
// counts as all fields pending and blocks the write, as does the plannedAt bit, while a task with
// only another field pending still takes the day.
void takeAcceptedSet(Database& db, const QString& taskId, const QString& ruleId,
    const std::optional<QString>& occurrenceDate, const std::optional<QDateTime>& plannedAt)
{
    if (occurrenceDate)
        db.execute(QStringLiteral("UPDATE task SET occurrence_date = ? WHERE id = ? AND recurrence_rule_id = ?"),
            {*occurrenceDate, taskId, ruleId});
    // A plan day the user chose or cleared meanwhile stays as it is: the
    // backend's day fills only one that is empty and not about to be sent.
    if (plannedAt)
        db.execute(QStringLiteral("UPDATE task SET planned_at = ? WHERE id = ? AND planned_at IS NULL "
                                  "AND NOT (is_dirty = 1 AND (dirty_fields = 0 OR (dirty_fields & %1) != 0))")
                       .arg(TaskSyncFields::plannedAt.rawValue),
            {RowTimestamp::bound(*plannedAt), taskId});
}

void moveRule(Database& db, const QString& from, const QString& to, const RecurrenceOp& fallback, const QDateTime& now)
{
    // Nothing moves onto itself (and the row must not be deleted as the old one).
    if (from == to)
        return;
    const std::optional<RecurrenceRule> local = Records::fetchByKey<RecurrenceRule>(db, from);
    // A copy that came with a pull meanwhile is the backend's own: it stays.
    if (!Records::fetchByKey<RecurrenceRule>(db, to)) {
        // The local row may already be gone, for instance when a Stop queued after the Set has
        // deleted it. The rule is then rebuilt from the op's start date and schedule, so `to` has
        // a row either way.
        RecurrenceRule rule = local.value_or([&] {
            RecurrenceRule built = freshRule(from, now);
            built.startDate = fallback.startDate;
            if (fallback.schedule)
                takeSchedule(built, *fallback.schedule);
            return built;
        }());
        Records::insert(db, rule.withId(to));
    }
    // The old row goes only once the new one is in place. Tasks and queued ops are then pointed at
    // the new id; otherwise later edits would still name a rule that no longer exists.
    Records::deleteByKey<RecurrenceRule>(db, from);
    db.execute(QStringLiteral("UPDATE task SET recurrence_rule_id = ? WHERE recurrence_rule_id = ?"), {to, from});
    db.execute(QStringLiteral("UPDATE recurrence_op SET rule_id = ? WHERE rule_id = ?"), {to, from});
}

// The op and its link rows both store the task id, so both must change together: Holds looks up
// the recorded fields by that id and would otherwise give the renamed task an empty set. The task
// row itself is not touched here.
void rekeyTask(Database& db, const QString& from, const QString& to)
{
    if (!db.tableExists(opTable))
        return;
    db.execute(QStringLiteral("UPDATE recurrence_op SET task_id = ? WHERE task_id = ?"), {to, from});
    if (db.tableExists(linkTable))
        db.execute(QStringLiteral("UPDATE recurrence_op_task SET task_id = ? WHERE task_id = ?"), {to, from});
}

}  // namespace RecurrenceOpQueue

}  // namespace wendril

WENDRIL_INSTANTIATE_RECORD_FUNCTIONS(wendril::RecurrenceOp);
