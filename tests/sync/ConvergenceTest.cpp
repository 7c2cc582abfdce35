// Two devices, each with its own engine and database file, sync through one
// fake backend while a seeded script edits both of them through the real
// write layer, runs their sync cycles in random order and breaks requests
// at random (dropped connections, 5xx, 429, answers later than the client
// waits). Once the faults stop and both devices have synced until nothing
// changes any more, the two databases and the backend must hold the same
// records, and no local edit may have been lost on the way.
//
// What "lost" means here. Each operation of the script notes the edits it
// makes, by the backend's wire name of each field and the value the user
// chose (a title, a cleared deadline, a pause), together with the changes
// the writes make along with it by their stated rules (done clears let go,
// a note leaves the plan, a day in the plan leaves Someday, a goal done or
// dropped is no longer a focus). Neither the
// device's record nor any builder of the engine decides what an edit is.
// Each device's last edit of each field of each record (earlier ones were
// replaced on the device itself before they could leave) must then appear
// in the backend's log of accepted writes: a write of that record,
// accepted after the edit, that set the field to the chosen value, or the
// backend held that value already. It is judged as soon as a cycle of its
// device ends with the device's push marks for it gone (the marks say when,
// never what), else at the end. A repeat edit's mark is the operation it
// queued: a set that meets a rule its task already has on the backend stays
// queued, moved to that rule's id, as an edit of it until that is taken. A
// later accepted write of the field by the other device may replace it
// there: the last accepted write wins, and the agreement check shows that
// both devices end on it.
// Exempt, by the rules the devices follow:
// - records that went away: a delete the backend accepted; a record the
//   script deleted, or a task it trashed, on its device before it was ever
//   created on the backend (by design it never leaves);
// - values naming a pillar or project the backend had deleted (it files
//   the task in the Inbox instead, and drops the pillar);
// - a goal link to a goal that was deleted: deleting a goal takes the links
//   to it off that device's tasks and projects, so a link not yet sent
//   there never leaves; a pull that finds a goal gone leaves the links to
//   it alone, so the other device's link goes out, and the backend keeps no
//   link to a goal it no longer has;
// - the start day of a repeat set on a task that already repeated on the
//   backend (the set becomes an update of the backend's rule, which keeps
//   its own start), and a set its device drops before it goes: its task
//   made a note, or in the Trash on its device when the set is sent (a set
//   whose task is in the Trash then is dropped; judged over the cycle in
//   which it left the device's queue, with the task as the device left it
//   or as a pull since its last completed one may have brought it), and a
//   set on a task that repeated on the backend by a rule the backend
//   deleted afterwards (the set became an edit of that rule, which went
//   with it);
// - the open state of a follow-up whose task then became finished on its
//   device: a task that is completed now and was not before closes its open
//   follow-up as done (let go, as cancelled), by the device's own later edit
//   or by a pull of the other device's that it had not pulled before; and
//   so a follow-up never sent whose task was let go after it (cancelled
//   before it left, it is deleted).
//
// Tasks and goals whose create the backend took while the answer was lost
// are created twice (their create carries no id of the device's, so the
// device cannot know the backend has it), and one the device deleted before
// it sent the create again stays on the backend: both devices then show the
// backend's copy. Each run's summary line counts these duplicates, and the
// soak's last line adds them up.
//
// A failing run names its seed and the operations it ran. A run is
// deterministic given its seed: the same edits on the same records, the
// same faults on the same requests (faults are drawn per request from the
// seed, the request's method, path, query or tool and how many such
// requests came before; edits during a cycle are made only while a write
// waits, and writes go one at a time). Only a machine so loaded that a
// healthy answer takes longer than a time-out can make two runs differ.
//
// CI runs the seeds of ConvergenceTest.Seeds. A longer soak, by hand:
//   WENDRIL_SOAK_SEEDS=500 build/tests/wendril-core-tests --gtest_filter='ConvergenceSoak*'
// (WENDRIL_SOAK_FIRST_SEED=<n> starts elsewhere, 1000 unless set, so that
// several processes can share a range; WENDRIL_SOAK_OPERATIONS=<n> sets the
// edits per run, WENDRIL_SOAK_FAULT_RATE=<percent> how many requests fail;
// WENDRIL_CONVERGENCE_JOURNAL=1 prints every operation, write and fault of a
// run.) Every seed runs; the last line gives the totals and the seeds that
// failed.
#include "api/BackendRPCClient.h"
#include "api/Endpoints.h"
#include "api/WendrilAPI.h"
#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "goals/HalfYearReview.h"
#include "models/Folder.h"
#include "models/FollowUp.h"
#include "models/Goal.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "sql/Database.h"
#include "sync/RecurrenceOpQueue.h"
#include "sync/SyncEngine.h"
#include "writes/DayPlanWrites.h"
#include "writes/FolderProjectWrites.h"
#include "writes/FollowUpWrites.h"
#include "writes/GoalWrites.h"
#include "writes/HalfYearReviewWriter.h"
#include "writes/TaskDrafts.h"
#include "writes/TaskFieldWrites.h"
#include "writes/TaskMoves.h"
#include "writes/TaskStateWrites.h"
#include "writes/TaskWrites.h"
#include "support/FakeBackend.h"
#include "support/MomentClock.h"
#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>

using namespace wendril;
using test::FakeBackend;
using test::FakeFault;

namespace {

// Time-outs while faults are on: short, so that an answer held back past
// them costs little. Afterwards patient ones, so that a loaded machine
// cannot fail a healthy request.
constexpr double quickTimeout = 0.5;
constexpr int heldBackMilliseconds = 700;
constexpr double patientTimeout = 10;
// The share of requests that fail while faults are on (WENDRIL_SOAK_FAULT_RATE
// changes it, in percent).
constexpr double defaultFaultRate = 0.12;
// Rounds of one cycle on each device allowed to reach a quiet state.
constexpr int settleRounds = 12;

const QString folderKind = QStringLiteral("folder");
const QString projectKind = QStringLiteral("project");
const QString goalKind = QStringLiteral("goal");
const QString taskKind = QStringLiteral("task");
const QString followUpKind = QStringLiteral("follow_up");
const QString reviewKind = QStringLiteral("review");
const QString ruleKind = QStringLiteral("rule");
// The key of a record's deletion among its edits.
const QString deletedKey = QStringLiteral("(deleted)");

// --- The compared fields -------------------------------------------------------
//
// Each kind of record by the backend's own wire names, and how a value of
// each field reads. The same reading serves the backend's JSON, a device's
// columns (named as the wire names them) and the script's own edits, so
// that no builder of the engine chooses what is compared or how:
// - tasks: title, notes ("description"), note or task, the completed,
//   canceled, archived and Someday flags with the times the backend stamps
//   for them, trash time, plan day, deadline, home, day-plan section, order
//   and pin time, priority, state, goal link, repeat rule and occurrence day;
// - pillars: name, percentage and order as whole numbers (as sent);
// - projects: name, pillar (no pillar means the Inbox pillar, where the
//   backend files it), goal link and colour;
// - goals: title ("description"), pillar, status, year, focus, notes, order
//   and the time it closed (stamped by the backend);
// - follow-ups: task, person, day, state and note;
// - repeat rules: mode, frequency, interval, weekday, day of month, month,
//   start and end day, and when it was paused (stamped by the backend);
// - goal reviews: the time of the newest one (a pull fetches only that one).
// Not compared: creation and change times and sync marks (each side keeps
// its own), the tasks' own order ("sort_index", which no push sends and
// each device keeps for itself), the assistant's records (a device pulls
// that history once, so the two devices' copies differ by design; the quiet
// check holds that every local one was sent) and the ids of goal reviews
// (the backend gives its own). Projects archived locally because the
// backend no longer lists them are left out: the backend has nothing to
// compare them with.

enum class Form {
    Text,     // text; empty counts as none
    Flag,     // true or false; none is false
    Time,     // a moment, to the millisecond, in UTC
    Number,   // a number
    Whole,    // a number as sent: rounded to a whole one
    Note,     // "note" for a note, none for a task (a device stores 0)
    Pillar,   // a project's pillar: none is the Inbox pillar
    Present,  // whether there is a value at all (a trash or pause time)
};

struct Field {
    QString name;
    Form form;
};

const std::vector<Field>& fieldsOf(const QString& kind)
{
    static const std::map<QString, std::vector<Field>> fields{
        {QStringLiteral("task"),
            {{"title", Form::Text}, {"description", Form::Text}, {"task_type", Form::Note},
                {"completed", Form::Flag}, {"canceled", Form::Flag}, {"archived", Form::Flag},
                {"someday", Form::Flag}, {"completed_at", Form::Time}, {"canceled_at", Form::Time},
                {"archived_at", Form::Time}, {"someday_at", Form::Time}, {"trashed_at", Form::Time},
                {"planned_at", Form::Time}, {"due_at", Form::Time}, {"parentable_id", Form::Text},
                {"parentable_type", Form::Text}, {"pinned_type", Form::Number}, {"sort_index_pinned", Form::Number},
                {"pinned_at", Form::Time}, {"priority", Form::Number}, {"state_id", Form::Text},
                {"goal_id", Form::Text}, {"recurrence_rule_id", Form::Text}, {"occurrence_date", Form::Text}}},
        {QStringLiteral("folder"), {{"name", Form::Text}, {"percentage", Form::Whole}, {"sort_index", Form::Whole}}},
        {QStringLiteral("project"),
            {{"name", Form::Text}, {"folder_id", Form::Pillar}, {"goal_id", Form::Text}, {"color", Form::Text}}},
        {QStringLiteral("goal"),
            {{"description", Form::Text}, {"folder_id", Form::Text}, {"status", Form::Text}, {"year", Form::Number},
                {"is_focus", Form::Flag}, {"notes", Form::Text}, {"sort_index", Form::Number},
                {"closed_at", Form::Time}}},
        {QStringLiteral("follow_up"),
            {{"task_id", Form::Text}, {"person_name", Form::Text}, {"follow_up_on", Form::Text},
                {"state", Form::Text}, {"note", Form::Text}}},
        {QStringLiteral("rule"),
            {{"mode", Form::Text}, {"freq", Form::Text}, {"interval", Form::Number}, {"by_weekday", Form::Number},
                {"by_month_day", Form::Number}, {"by_month", Form::Number}, {"start_date", Form::Text},
                {"until_date", Form::Text}, {"paused_at", Form::Time}}},
        {QStringLiteral("review"), {{"reviewed_at", Form::Time}}},
    };
    static const std::vector<Field> none;
    const auto found = fields.find(kind);
    return found == fields.end() ? none : found->second;
}

Form formOf(const QString& kind, const QString& key)
{
    for (const Field& field : fieldsOf(kind)) {
        if (field.name == key)
            return field.form;
    }
    return Form::Text;
}

// How an edit of a field is judged: a trash or a pause by whether there is
// a time at all (each side stamps its own), everything else as compared.
Form editFormOf(const QString& kind, const QString& key)
{
    if ((kind == QLatin1String("task") && key == QLatin1String("trashed_at"))
        || (kind == QLatin1String("rule") && key == QLatin1String("paused_at")))
        return Form::Present;
    return formOf(kind, key);
}

QJsonValue reading(Form form, const QJsonValue& value)
{
    const bool none = value.isNull() || value.isUndefined() || (value.isString() && value.toString().isEmpty());
    switch (form) {
    case Form::Text:
        return none ? QJsonValue() : value;
    case Form::Flag:
        return value.isBool() ? value.toBool() : value.isDouble() ? value.toDouble() != 0 : false;
    case Form::Time: {
        if (none)
            return QJsonValue();
        QString text = value.toString();
        text.replace(u' ', u'T');
        if (!text.endsWith(u'Z') && !text.contains(u'+') && text.lastIndexOf(u'-') < 10)
            text += u'Z';
        const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
        return moment.isValid() ? QJsonValue(moment.toUTC().toString(Qt::ISODateWithMs)) : value;
    }
    case Form::Number:
        return none ? QJsonValue() : QJsonValue(value.toDouble());
    case Form::Whole:
        return none ? QJsonValue() : QJsonValue(std::round(value.toDouble()));
    case Form::Note:
        return value == QJsonValue(QStringLiteral("note")) || (value.isDouble() && value.toDouble() == 0)
            ? QJsonValue(QStringLiteral("note"))
            : QJsonValue();
    case Form::Pillar:
        return none ? QJsonValue(FakeBackend::inboxId) : value;
    case Form::Present:
        return !none && value != QJsonValue(false);
    }
    return value;
}

QJsonValue columnValue(const SqlValue* value)
{
    if (!value || value->isNull())
        return QJsonValue();
    switch (value->type()) {
    case SqlValue::Type::Integer:
    case SqlValue::Type::Double:
        return value->toText().toDouble();
    default:
        return value->toText();
    }
}

QString compact(const QJsonValue& value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// One backend record, read field by field.
QJsonObject wireFields(const QString& kind, const QJsonObject& record)
{
    QJsonObject fields;
    for (const Field& field : fieldsOf(kind))
        fields.insert(field.name, reading(field.form, record.value(field.name)));
    return fields;
}

// Records by "kind|id", each with its fields.
using View = std::map<QString, QJsonObject>;

QString recordKey(const QString& kind, const QString& id)
{
    return kind + QLatin1Char('|') + id;
}

// A device's records, read from its columns. Deleted records and archived
// projects are left out.
View deviceView(Database& db)
{
    const std::pair<QString, QString> tables[] = {
        {taskKind, QStringLiteral("SELECT * FROM task")},
        {folderKind, QStringLiteral("SELECT * FROM folder WHERE deleted_at IS NULL")},
        {projectKind, QStringLiteral("SELECT * FROM project WHERE deleted_at IS NULL AND archived = 0")},
        {goalKind, QStringLiteral("SELECT * FROM goal WHERE deleted_at IS NULL")},
        {followUpKind, QStringLiteral("SELECT * FROM follow_up WHERE deleted_at IS NULL")},
        {ruleKind, QStringLiteral("SELECT * FROM recurrence_rule WHERE deleted_at IS NULL")},
    };
    View view;
    for (const auto& [kind, query] : tables) {
        for (const Row& row : db.fetchAll(query)) {
            QJsonObject fields;
            for (const Field& field : fieldsOf(kind))
                fields.insert(field.name, reading(field.form, columnValue(row.find(field.name))));
            view[recordKey(kind, columnValue(row.find(QStringLiteral("id"))).toString())] = fields;
        }
    }
    return view;
}

// The kind of record a backend collection holds; empty for the others.
QString kindOf(const QString& collection)
{
    static const QHash<QString, QString> kinds{{QStringLiteral("tasks"), taskKind},
        {QStringLiteral("folders"), folderKind}, {QStringLiteral("projects"), projectKind},
        {QStringLiteral("goals"), goalKind}, {QStringLiteral("follow_ups"), followUpKind},
        {QStringLiteral("goal_reviews"), reviewKind}, {QStringLiteral("recurrence_rules"), ruleKind}};
    return kinds.value(collection);
}

// The backend collection of a kind of record.
QString collectionOf(const QString& kind)
{
    static const QHash<QString, QString> collections{{taskKind, QStringLiteral("tasks")},
        {folderKind, QStringLiteral("folders")}, {projectKind, QStringLiteral("projects")},
        {goalKind, QStringLiteral("goals")}, {followUpKind, QStringLiteral("follow_ups")},
        {reviewKind, QStringLiteral("goal_reviews")}, {ruleKind, QStringLiteral("recurrence_rules")}};
    return collections.value(kind);
}

View backendView(FakeBackend& backend)
{
    View view;
    for (const char* collection : {"tasks", "folders", "projects", "goals", "follow_ups", "recurrence_rules"}) {
        const QString name = QString::fromLatin1(collection);
        for (const QJsonObject& record : backend.collection(name))
            view[recordKey(kindOf(name), record.value(QStringLiteral("id")).toString())] = wireFields(kindOf(name), record);
    }
    return view;
}

// A repeat schedule as the wire names it: what a set and an edit of a rule
// both carry.
const QStringList scheduleKeys{QStringLiteral("mode"), QStringLiteral("freq"), QStringLiteral("interval"),
    QStringLiteral("by_weekday"), QStringLiteral("by_month_day"), QStringLiteral("by_month"), QStringLiteral("until_date")};

QJsonObject scheduleOf(const QJsonObject& record)
{
    QJsonObject schedule;
    for (const QString& key : scheduleKeys)
        schedule.insert(key, reading(formOf(ruleKind, key), record.value(key)));
    return schedule;
}

QJsonObject scheduleOf(const RecurrenceOpQueue::Schedule& schedule)
{
    static const char* const modes[] = {"fixed_schedule", "after_completion"};
    static const char* const freqs[] = {"daily", "weekly", "monthly", "yearly"};
    auto number = [](const std::optional<qint64>& value) { return value ? QJsonValue(double(*value)) : QJsonValue(); };
    return scheduleOf(QJsonObject{{"mode", QLatin1String(modes[int(schedule.mode)])},
        {"freq", QLatin1String(freqs[int(schedule.freq)])}, {"interval", double(qMax<qint64>(1, schedule.interval))},
        {"by_weekday", number(schedule.byWeekday)}, {"by_month_day", number(schedule.byMonthDay)},
        {"by_month", number(schedule.byMonth)},
        {"until_date", schedule.untilDate ? QJsonValue(*schedule.untilDate) : QJsonValue()}});
}

// The rows a device still has to send, each named; empty when quiet.
QStringList unsentRows(Database& db)
{
    const std::pair<const char*, const char*> checks[] = {
        {"task", "is_dirty = 1 OR goal_id_dirty = 1 OR is_new = 1 OR sync_quarantined_at IS NOT NULL"},
        {"folder", "is_dirty = 1 OR sort_dirty = 1 OR is_new = 1 OR deleted_at IS NOT NULL"},
        // A project archived because the backend no longer lists it keeps
        // what it had unsent: nothing of it can be sent any more.
        {"project",
            "archived = 0 AND (name_dirty = 1 OR placement_dirty = 1 OR goal_id_dirty = 1 OR is_new = 1 "
            "OR deleted_at IS NOT NULL)"},
        {"goal", "is_dirty = 1 OR is_new = 1 OR deleted_at IS NOT NULL"},
        {"follow_up", "is_dirty = 1 OR is_new = 1 OR deleted_at IS NOT NULL"},
        {"goal_review", "is_new = 1"},
        {"activity_log", "is_synced = 0"},
        {"ai_memory", "is_dirty = 1"},
        {"ai_session", "is_dirty = 1"},
        {"recurrence_op", "1 = 1"},
    };
    QStringList rows;
    for (const auto& [table, condition] : checks) {
        if (!db.tableExists(QString::fromLatin1(table)))
            continue;
        const QString key = QLatin1String(table) == QLatin1String("recurrence_op") ? QStringLiteral("seq")
                                                                                     : QStringLiteral("id");
        for (const Row& row : db.fetchAll(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(QLatin1String(table), QLatin1String(condition)))) {
            QStringList columns;
            for (const char* column : {"is_dirty", "dirty_fields", "goal_id_dirty", "is_new", "sync_quarantined_at",
                     "sync_last_error", "sort_dirty", "name_dirty", "placement_dirty", "deleted_at", "trashed_at"}) {
                const SqlValue* value = row.find(QString::fromLatin1(column));
                if (value && !value->isNull())
                    columns.append(QStringLiteral("%1=%2").arg(QLatin1String(column), value->toText()));
            }
            const SqlValue* id = row.find(key);
            rows.append(QStringLiteral("%1 %2 (%3)")
                            .arg(QLatin1String(table), id ? id->toText() : QString(), columns.join(u' ')));
        }
    }
    return rows;
}

// The task writer of one device: the same backend through a client with
// quick time-outs while faults are on, and one with patient ones after.
class ToolClients final : public TaskRemoteWriting, public RecurrenceRemoteWriting {
public:
    ToolClients(const QUrl& url, const WendrilAPI::TokenProvider& token)
        : quick_(url, nullptr, token, quickTimeout), patient_(url, nullptr, token, patientTimeout)
    {
    }

    void setPatient(bool patient) { patientActive_ = patient; }

    APICall createTask(const QJsonObject& fields, MCPCompletion done) override { return current().createTask(fields, std::move(done)); }
    APICall updateTask(const QJsonObject& fields, MCPCompletion done) override { return current().updateTask(fields, std::move(done)); }
    APICall deleteTask(const QString& id, MCPCompletion done) override { return current().deleteTask(id, std::move(done)); }
    APICall setTaskRecurrence(const QJsonObject& params, MCPCompletion done) override
    {
        return current().setTaskRecurrence(params, std::move(done));
    }
    APICall updateRecurrence(const QMap<QString, MCPArg>& params, MCPCompletion done) override
    {
        return current().updateRecurrence(params, std::move(done));
    }
    APICall removeRecurrence(const QString& ruleId, MCPCompletion done) override
    {
        return current().removeRecurrence(ruleId, std::move(done));
    }
    APICall pauseRecurrence(const QString& ruleId, bool paused, MCPCompletion done) override
    {
        return current().pauseRecurrence(ruleId, paused, std::move(done));
    }

private:
    MCPClient& current() { return patientActive_ ? patient_ : quick_; }

    MCPClient quick_;
    MCPClient patient_;
    bool patientActive_ = false;
};

// One signed-in device: its database file, clients and engine.
struct Device {
    Device(int deviceIndex, const QUrl& url, const QDateTime* clock)
        : index(deviceIndex), name(deviceIndex == 0 ? QStringLiteral("A") : QStringLiteral("B")),
          token(QStringLiteral("device-") + name), api(url, nullptr, [this] { return std::optional(token); }),
          tools(url, [this] { return std::optional(token); }), clock(*clock)
    {
        engine = std::make_unique<SyncEngine>(api, db, tools, 10, 60, nullptr, tracker, this->clock,
            [] { return Calendar(QTimeZone::utc()); }, scheduler);
        engine->pull().pullRetryDelay = [](int) { return 0.0; };
    }

    void setPatient(bool patient)
    {
        const double seconds = patient ? patientTimeout : quickTimeout;
        api.setTimeout(seconds);
        engine->pull().pageTimeout = seconds;
        tools.setPatient(patient);
    }

    int index;
    QString name;
    // Each device signs in with its own token, so the backend's log tells
    // which of them sent a write.
    QString token;
    test::TemporaryFolder folder;
    DatabaseManager db{folder.filePath(QStringLiteral("wendril.sqlite3")), std::nullopt};
    WendrilAPI api;
    ToolClients tools;
    test::RecordingErrorTracker tracker;
    test::ManualPollScheduler scheduler;
    test::MomentClock clock;
    std::unique_ptr<SyncEngine> engine;
};

quint64 fnv1a(const QByteArray& bytes, quint64 hash = 1469598103934665603ULL)
{
    for (const char byte : bytes) {
        hash ^= quint8(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// One edit of the script: the value a device's user gave one field of one
// record (or its deletion), by the field's wire name and in its reading,
// and how far the backend's log of accepted writes had got then.
struct Edit {
    int device = 0;
    QString kind;
    // The record under the id the device held it by then.
    QString id;
    QString key;
    QJsonValue value;
    qsizetype acceptedBefore = 0;
    int operation = 0;
    // Checked once: when its device's push marks for it were first seen
    // gone after a cycle, else at the end.
    bool checked = false;
    // A repeat edit's mark: the queued operation it made, by its place in
    // the device's queue.
    std::optional<qint64> queued;
    // How far the backend's log had got when the device last pulled before
    // the edit: the other device's writes from there on may come to it later.
    qsizetype seenBefore = 0;
    // A finish ("completed" or "canceled" set) of a task that was neither
    // done nor let go on its device: the one that closes its open follow-up.
    bool finishes = false;
};

class ConvergenceRun;

// One kind of local edit. `apply` runs inside the device's write
// transaction and returns what it edited, or none when the device has no
// record to edit.
struct Operation {
    const char* name;
    int weight;
    std::optional<QString> (ConvergenceRun::*apply)(Device&, Database&);
};

class ConvergenceRun {
public:
    ConvergenceRun(quint64 seed, int operations) : seed_(seed), operations_(operations), random_(seed)
    {
        backend_.serveEverything();
        backend_.clock = [this] { return now_; };
        // An account that has been used: one task and one goal, so that both
        // devices see the backend's goal model from their first pull.
        backend_.collection(QStringLiteral("tasks")).append(QJsonObject{{"id", "srv-first-task"},
            {"title", "First task"}, {"completed", false}, {"canceled", false}, {"archived", false},
            {"someday", false}, {"parentable_id", FakeBackend::inboxId}, {"parentable_type", "Folder"},
            {"created_at", "2026-03-01T09:00:00.000Z"}, {"updated_at", "2026-03-01T09:00:00.000Z"}});
        backend_.collection(QStringLiteral("goals")).append(QJsonObject{{"id", "srv-first-goal"},
            {"description", "First goal"}, {"status", "open"}, {"is_focus", false}, {"year", 2026},
            {"created_at", "2026-03-01T09:00:00.000Z"}, {"updated_at", "2026-03-01T09:00:00.000Z"}});
        backend_.faultPolicy = [this](const test::RecordedRequest& request) { return chooseFault(request); };
        backend_.onRequest = [this](const test::RecordedRequest& request) { editWhileWaiting(request); };
        for (int i = 0; i < 2; ++i) {
            devices_.push_back(std::make_unique<Device>(i, backend_.baseURL(), &now_));
            SyncEngine& engine = *devices_.back()->engine;
            engine.onRecurrenceRefused = [this, i](const QString& message) {
                note(QStringLiteral("  %1 told: %2").arg(devices_[size_t(i)]->name, message));
            };
        }
    }

    void play();

    // Operations, failures and timing, for the test's report.
    // Records the backend made twice because the answer to a create was
    // lost and the create was sent again: tasks and goals get their id from
    // the backend, and nothing in "create_task" or a goal's create lets it
    // know a call it has already taken. Both devices then show the extra
    // record; the checks cannot tell it from one a user made, so the run
    // reports how many there were.
    int duplicates();
    int edits() const { return edits_; }
    int cycles() const { return cycles_; }
    int faults() const { return faults_; }
    int heldBack() const { return heldBack_; }
    QString journalTail(int lines) const { return journal_.mid(qMax(0, journal_.size() - lines)).join(u'\n'); }

private:
    // --- Driving ---
    void cycle(Device& device);
    void edit(int deviceIndex);
    void editWhileWaiting(const test::RecordedRequest& request);
    std::optional<FakeFault> chooseFault(const test::RecordedRequest& request);
    void settle();
    void note(const QString& line) { journal_.append(line); }

    // --- Checks ---
    void checkQuiet();
    void checkAgreement();
    void checkNothingLost();
    std::optional<QString> lossOf(const Edit& edit);
    // When to judge an edit, never what it was: the device no longer holds
    // it as unsent.
    bool marksCleared(Database& db, const Edit& edit);
    void checkSettledEdits(int deviceIndex);
    // A later edit of the same field of the same record on the same device
    // replaces an earlier one there before it can leave: by device, record
    // (the backend's one it stands for) and field, the last edit's number.
    QString fieldKey(const Edit& edit);
    QHash<QString, int> lastEdits();
    // The id the device holds the record under now: its own while it has
    // it, else the backend's.
    QString heldId(Database& db, const Edit& edit);
    // Whether the follow-up's task became finished by the flag ("completed"
    // or "canceled") on the edit's device after the edit: by the device's own
    // later finish of a task neither done nor let go, or by a pull of the
    // other device's finish that it had not pulled before the edit.
    bool closedWithTaskAfter(const Edit& edit, const QString& flag);
    // Whether the set's task was in the Trash on its device when the set was
    // sent: in the cycle of its device in which it left the queue.
    struct RuleSet;
    bool inTrashWhenSent(const RuleSet& set, const QString& task);
    // Notes an edit the running operation made: the record by its kind and
    // the id the device holds it by, the field by its wire name, the value
    // the user chose.
    void made(const QString& kind, const QString& id, const QString& key, const QJsonValue& value)
    {
        made_.push_back({0, kind, id, key, reading(editFormOf(kind, key), value), 0, 0, false, std::nullopt});
    }
    // The same, only when it differs from what the device showed the user.
    void changed(const QString& kind, const QString& id, const QString& key, const QJsonValue& shown, const QJsonValue& value)
    {
        if (reading(editFormOf(kind, key), shown) != reading(editFormOf(kind, key), value))
            made(kind, id, key, value);
    }
    // The task's open follow-ups as the device shows them; they close with
    // the task.
    QStringList openFollowUps(Database& db, const QString& task)
    {
        QStringList ids;
        for (const FollowUp& followUp : followUps(db)) {
            if (followUp.taskId == task && followUp.isOpen())
                ids.append(followUp.id);
        }
        return ids;
    }
    // The write closes one of them: followed when there is only the one.
    void stoppedWaiting(const QStringList& followUps, const QString& state)
    {
        if (followUps.size() == 1)
            made(followUpKind, followUps.first(), QStringLiteral("state"), state);
    }
    // Keeps a value drawn for an argument and passes it on.
    template <class T>
    static T kept(T& into, T value)
    {
        into = value;
        return value;
    }
    // A task given a day or a place in the plan leaves Someday.
    void leftSomeday(const WendrilTask& task) { changed(taskKind, task.id, QStringLiteral("someday"), task.someday, false); }
    // A task given a place or a day in the plan: planned for the start of
    // that day (in this run's calendar, UTC) unless already within it; given
    // only a day, it leaves its place on another one.
    void plannedFor(const WendrilTask& task, const QDateTime& moment, bool dayOnly)
    {
        const QDateTime start(moment.date(), QTime(0, 0), QTimeZone::utc());
        if (!task.plannedAt || *task.plannedAt < start || *task.plannedAt >= start.addDays(1)) {
            made(taskKind, task.id, QStringLiteral("planned_at"), time(start));
            if (dayOnly)
                unpinned(task);
        }
        leftSomeday(task);
    }
    // A task taken out of the plan, into Someday or the Inbox, or made a
    // note loses its place in the day.
    void unpinned(const WendrilTask& task)
    {
        changed(taskKind, task.id, QStringLiteral("pinned_type"), number(task.pinnedType), QJsonValue());
    }
    static QJsonValue time(const std::optional<QDateTime>& moment)
    {
        return moment ? QJsonValue(moment->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue();
    }
    static QJsonValue optional(const std::optional<QString>& value) { return value ? QJsonValue(*value) : QJsonValue(); }
    static QJsonValue number(const std::optional<double>& value) { return value ? QJsonValue(*value) : QJsonValue(); }
    static QJsonValue number(const std::optional<qint64>& value) { return value ? QJsonValue(double(*value)) : QJsonValue(); }
    // The backend record a device's record stands for: a created task or
    // goal is the backend's record its create made, a goal the device
    // created again after the backend lost it the one made then, and a
    // repeat rule the one its set made or became an edit of.
    QString resolveTask(int device, QString id) { return resolve(learned().tasks[device], std::move(id)); }
    QString resolveGoal(int device, QString id) { return resolve(learned().goals[device], std::move(id)); }
    QString resolveRule(int device, QString id) { return resolve(learned().rules[device], std::move(id)); }
    static QString resolve(const QHash<QString, QString>& rekeys, QString id);
    // Every id the record went by, the device's own first.
    static QStringList idsOf(const QHash<QString, QString>& rekeys, QString id);
    // Where each record went, read from the backend's log of accepted writes
    // and the script's own edits, never from what the engines say.
    struct Learned {
        qsizetype writes = -1;
        size_t sets = 0;
        size_t edits = 0;
        QHash<QString, QString> tasks[2];
        QHash<QString, QString> goals[2];
        QHash<QString, QString> rules[2];
        // The sets (by their device's rule id) that met a rule the task had
        // on the backend already and became an edit of it.
        QSet<QString> setsBecameEdits[2];
        // The creates of tasks and goals that a device took as its record's.
        QSet<QString> adopted;
    };
    const Learned& learned();
    void learnCreates(const QString& kind, Learned& into) const;
    void learnRules(Learned& into);

    // --- Random choices ---
    int below(int n) { return n <= 0 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(random_)); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    template <class T>
    std::optional<T> pick(const std::vector<T>& items)
    {
        if (items.empty())
            return std::nullopt;
        return items[size_t(below(int(items.size())))];
    }
    QString words(int count);
    QDateTime someDay() { return QDateTime(now_.date().addDays(below(14) - 3), QTime(0, 0), QTimeZone::utc()); }
    QDateTime someTime() { return someDay().addSecs(3600 * (6 + below(14))); }
    WriteOrigin origin() const { return WriteOrigin::user(now_); }
    Calendar calendar() const { return Calendar(QTimeZone::utc()); }

    // --- What the operations pick from ---
    std::vector<WendrilTask> tasks(Database& db);
    std::vector<Folder> pillars(Database& db);
    std::vector<Project> projects(Database& db);
    std::vector<Goal> goals(Database& db);
    std::vector<FollowUp> followUps(Database& db);
    std::optional<TaskWrites::Parent> somewhere(Database& db);

    // --- The operations ---
    std::optional<QString> createTask(Device&, Database&);
    std::optional<QString> retitleTask(Device&, Database&);
    std::optional<QString> setNotes(Device&, Database&);
    std::optional<QString> setDeadline(Device&, Database&);
    std::optional<QString> toggleNote(Device&, Database&);
    std::optional<QString> complete(Device&, Database&);
    std::optional<QString> letGo(Device&, Database&);
    std::optional<QString> trash(Device&, Database&);
    std::optional<QString> restore(Device&, Database&);
    std::optional<QString> someday(Device&, Database&);
    std::optional<QString> linkGoal(Device&, Database&);
    std::optional<QString> moveTask(Device&, Database&);
    std::optional<QString> nominate(Device&, Database&);
    std::optional<QString> place(Device&, Database&);
    std::optional<QString> unplan(Device&, Database&);
    std::optional<QString> unplace(Device&, Database&);
    std::optional<QString> createPillar(Device&, Database&);
    std::optional<QString> renamePillar(Device&, Database&);
    std::optional<QString> setPercentage(Device&, Database&);
    std::optional<QString> reorderPillar(Device&, Database&);
    std::optional<QString> deletePillar(Device&, Database&);
    std::optional<QString> createProject(Device&, Database&);
    std::optional<QString> renameProject(Device&, Database&);
    std::optional<QString> moveProject(Device&, Database&);
    std::optional<QString> deleteProject(Device&, Database&);
    std::optional<QString> linkProjectGoal(Device&, Database&);
    std::optional<QString> createGoal(Device&, Database&);
    std::optional<QString> editGoal(Device&, Database&);
    std::optional<QString> deleteGoal(Device&, Database&);
    std::optional<QString> recordReview(Device&, Database&);
    std::optional<QString> wait(Device&, Database&);
    std::optional<QString> stopWaiting(Device&, Database&);
    std::optional<QString> closeFollowUp(Device&, Database&);
    std::optional<QString> chase(Device&, Database&);
    std::optional<QString> setRepeat(Device&, Database&);
    std::optional<QString> changeRepeat(Device&, Database&);
    std::optional<QString> pauseRepeat(Device&, Database&);
    std::optional<QString> stopRepeat(Device&, Database&);
    std::vector<RecurrenceRule> rules(Database& db);
    RecurrenceOpQueue::Schedule schedule();

    static const std::vector<Operation>& operationTable();

    quint64 seed_;
    int operations_;
    double faultRate_ = qEnvironmentVariableIsSet("WENDRIL_SOAK_FAULT_RATE")
        ? qEnvironmentVariableIntValue("WENDRIL_SOAK_FAULT_RATE") / 100.0
        : defaultFaultRate;
    std::mt19937_64 random_;
    QDateTime now_ = test::utc(2026, 3, 10, 12, 0, 0);
    FakeBackend backend_;
    std::vector<std::unique_ptr<Device>> devices_;
    bool faultsOn_ = false;
    Device* cycling_ = nullptr;
    bool editing_ = false;
    QHash<QByteArray, int> requestCounts_;
    QHash<QString, int> idOrder_;
    // Every title of a task and name of a goal the script gave, by
    // "kind|text", with the device and the record it gave it to: each is
    // unique, so a create on the backend that carries one tells which record
    // of which device it came from.
    QHash<QString, std::pair<int, QString>> namedBy_;
    // Each repeat set the script made: on which device, the rule's id there,
    // its task and its schedule.
    struct RuleSet {
        int device = 0;
        QString rule;
        QString task;
        QJsonObject schedule;
        qsizetype acceptedBefore = 0;
        int operation = 0;
        std::optional<qint64> queued = std::nullopt;
        // The cycle of its device in which its operation left the queue:
        // the edits made before it began and by its end, and how far the
        // backend's log had got when it began.
        bool left = false;
        int leftFrom = 0;
        int leftBy = 0;
        qsizetype leftLog = 0;
        // How far the log had got at the device's last completed pull before
        // that cycle.
        qsizetype leftSeen = 0;
    };
    std::vector<RuleSet> sets_;
    // The set the running edit makes, kept once the write holds.
    std::optional<RuleSet> pendingSet_;
    Learned learned_;
    // The edits of the running operation, kept once its write holds.
    std::vector<Edit> made_;
    // Every edit of the script, in order.
    std::vector<Edit> allEdits_;
    // Tasks a device put in the Trash, by "device|id".
    QSet<QString> trashedTasks_;
    // How far the backend's log had got when each device began its last
    // cycle that ended in a completed pull.
    qsizetype pulledUpTo_[2] = {0, 0};
    QStringList lost_;
    int edits_ = 0;
    int cycles_ = 0;
    int faults_ = 0;
    int heldBack_ = 0;
    int counter_ = 0;
    QStringList journal_;
};

// Every kind of local edit, with how often it is picked.
const std::vector<Operation>& ConvergenceRun::operationTable()
{
    using R = ConvergenceRun;
    static const std::vector<Operation> table{
        {"task.create", 10, &R::createTask},
        {"task.title", 5, &R::retitleTask},
        {"task.notes", 3, &R::setNotes},
        {"task.deadline", 3, &R::setDeadline},
        {"task.note", 2, &R::toggleNote},
        {"task.complete", 4, &R::complete},
        {"task.let_go", 2, &R::letGo},
        {"task.trash", 2, &R::trash},
        {"task.restore", 2, &R::restore},
        {"task.someday", 2, &R::someday},
        {"task.goal", 3, &R::linkGoal},
        {"task.move", 4, &R::moveTask},
        {"plan.nominate", 3, &R::nominate},
        {"plan.place", 4, &R::place},
        {"plan.unplan", 2, &R::unplan},
        {"plan.unplace", 2, &R::unplace},
        {"pillar.create", 3, &R::createPillar},
        {"pillar.rename", 2, &R::renamePillar},
        {"pillar.percentage", 2, &R::setPercentage},
        {"pillar.reorder", 2, &R::reorderPillar},
        {"pillar.delete", 1, &R::deletePillar},
        {"project.create", 3, &R::createProject},
        {"project.rename", 2, &R::renameProject},
        {"project.move", 2, &R::moveProject},
        {"project.delete", 1, &R::deleteProject},
        {"project.goal", 2, &R::linkProjectGoal},
        {"goal.create", 3, &R::createGoal},
        {"goal.edit", 4, &R::editGoal},
        {"goal.delete", 1, &R::deleteGoal},
        {"goal.review", 1, &R::recordReview},
        {"follow_up.wait", 3, &R::wait},
        {"follow_up.stop", 1, &R::stopWaiting},
        {"follow_up.close", 2, &R::closeFollowUp},
        {"follow_up.chase", 2, &R::chase},
        {"repeat.set", 3, &R::setRepeat},
        {"repeat.change", 2, &R::changeRepeat},
        {"repeat.pause", 2, &R::pauseRepeat},
        {"repeat.stop", 1, &R::stopRepeat},
    };
    return table;
}

QString ConvergenceRun::resolve(const QHash<QString, QString>& rekeys, QString id)
{
    for (int hops = 0; hops < 16 && rekeys.contains(id); ++hops)
        id = rekeys.value(id);
    return id;
}

QStringList ConvergenceRun::idsOf(const QHash<QString, QString>& rekeys, QString id)
{
    QStringList ids{id};
    for (int hops = 0; hops < 16 && rekeys.contains(id); ++hops) {
        id = rekeys.value(id);
        ids.append(id);
    }
    return ids;
}

int ConvergenceRun::duplicates()
{
    const QSet<QString> adopted = learned().adopted;
    int count = 0;
    for (const test::AcceptedWrite& write : backend_.acceptedWrites()) {
        const QString kind = kindOf(write.collection);
        if (write.kind == test::AcceptedWrite::Kind::Create && (kind == taskKind || kind == goalKind)
            && !adopted.contains(recordKey(kind, write.id)))
            ++count;
    }
    return count;
}

const ConvergenceRun::Learned& ConvergenceRun::learned()
{
    if (learned_.writes == backend_.acceptedWrites().size() && learned_.sets == sets_.size()
        && learned_.edits == allEdits_.size())
        return learned_;
    Learned fresh;
    fresh.writes = backend_.acceptedWrites().size();
    fresh.sets = sets_.size();
    fresh.edits = allEdits_.size();
    learnCreates(taskKind, fresh);
    learnCreates(goalKind, fresh);
    learned_ = std::move(fresh);
    learnRules(learned_);
    return learned_;
}

// A task or goal create carries its title, which names the record and the
// device the script gave it to. When a device's create was taken more than
// once (an answer lost), the device's record is the one whose answer came
// back: later edits belong there; one taken with its answer lost is a
// duplicate, also when the device never got an answer for any (it deleted
// the record before it was sent again). A goal the device made again after the backend lost it carries
// a name the script gave that goal, on either device.
void ConvergenceRun::learnCreates(const QString& kind, Learned& into) const
{
    const QString titleKey = kind == taskKind ? QStringLiteral("title") : QStringLiteral("description");
    QHash<QString, QString>* moves = kind == taskKind ? into.tasks : into.goals;
    struct Made {
        QString id;
        bool answered = false;
    };
    // By the device that made the create, the device the script named the
    // record on, and the record's id there.
    std::map<std::tuple<int, int, QString>, std::vector<Made>> made;
    for (const test::AcceptedWrite& write : backend_.acceptedWrites()) {
        if (write.kind != test::AcceptedWrite::Kind::Create || kindOf(write.collection) != kind)
            continue;
        const auto named = namedBy_.constFind(recordKey(kind, write.record.value(titleKey).toString()));
        if (named == namedBy_.constEnd())
            continue;
        for (int device = 0; device < 2; ++device) {
            if (write.client == devices_[size_t(device)]->token.toUtf8())
                made[{device, named.value().first, named.value().second}].push_back({write.id, !write.answerLost});
        }
    }
    // A device's own records first: a name the other device gave names a
    // record this one knows by the backend's id.
    for (const bool own : {true, false}) {
        for (const auto& [from, creates] : made) {
            const auto& [device, namedOn, named] = from;
            if ((device == namedOn) != own)
                continue;
            // Each create whose answer came back made the record the device
            // went on with, the next one after the backend lost it. One whose
            // answer never came back left the device's record new: the
            // device creates it again, or, deleted there first, never.
            QString record = own ? named : resolve(moves[namedOn], named);
            for (const Made& create : creates) {
                if (!create.answered)
                    continue;
                moves[device].insert(record, create.id);
                into.adopted.insert(recordKey(kind, create.id));
                record = create.id;
            }
        }
    }
}

// A device's repeat set makes a rule on the backend (a create by that
// device, which links the set's task to it) or, where the task repeats
// there already, becomes an edit of that rule (an update by that device of
// the rule the backend's task names then, with the set's schedule). The
// device's own rule id stands for that rule. Each write counts for one set,
// the sets in the order they were made.
void ConvergenceRun::learnRules(Learned& into)
{
    const QList<test::AcceptedWrite>& log = backend_.acceptedWrites();
    auto scheduleHeld = [](const QJsonObject& record) {
        return scheduleOf(record);
    };
    QSet<qsizetype> claimed;
    for (const RuleSet& set : sets_) {
        const QString task = resolve(into.tasks[set.device], set.task);
        const QByteArray client = devices_[size_t(set.device)]->token.toUtf8();
        // The set goes with its own schedule, or with one the device's user
        // gave the rule before it went.
        QList<QJsonObject> schedules{set.schedule};
        std::map<int, QJsonObject> changes;
        for (const Edit& edit : allEdits_) {
            if (edit.device == set.device && edit.kind == ruleKind && edit.id == set.rule
                && edit.operation > set.operation && scheduleKeys.contains(edit.key))
                changes[edit.operation].insert(edit.key, edit.value);
        }
        for (const auto& [operation, schedule] : changes)
            schedules.append(schedule);
        QString link;
        for (qsizetype i = 0; i < log.size(); ++i) {
            const test::AcceptedWrite& write = log.at(i);
            if (i >= set.acceptedBefore && write.client == client && write.collection == collectionOf(ruleKind)
                && !claimed.contains(i) && schedules.contains(scheduleHeld(write.record))) {
                const bool made = write.kind == test::AcceptedWrite::Kind::Create && i + 1 < log.size()
                    && log.at(i + 1).collection == collectionOf(taskKind) && log.at(i + 1).id == task
                    && log.at(i + 1).record.value(QStringLiteral("recurrence_rule_id")).toString() == write.id;
                const bool became = write.kind == test::AcceptedWrite::Kind::Update
                    && write.keys.contains(QStringLiteral("freq")) && link == write.id;
                if (made || became) {
                    claimed.insert(i);
                    into.rules[set.device].insert(set.rule, write.id);
                    if (became)
                        into.setsBecameEdits[set.device].insert(set.rule);
                    break;
                }
            }
            if (write.collection == collectionOf(taskKind) && write.id == task
                && write.record.contains(QStringLiteral("recurrence_rule_id")))
                link = write.record.value(QStringLiteral("recurrence_rule_id")).toString();
        }
    }
}

QString ConvergenceRun::words(int count)
{
    static const char* const pool[] = {"plan", "call", "draft", "review", "garden", "budget", "letter", "trip",
        "report", "paint", "order", "fix", "read", "music", "visit", "clean", "bake", "file", "taxes", "run"};
    QStringList picked;
    for (int i = 0; i < count; ++i)
        picked.append(QString::fromLatin1(pool[below(int(std::size(pool)))]));
    return picked.join(u' ');
}

// --- Driving -------------------------------------------------------------------

void ConvergenceRun::play()
{
    // Both devices have signed in and synced once before anything happens.
    for (auto& device : devices_) {
        device->setPatient(true);
        cycle(*device);
    }
    faultsOn_ = true;
    for (auto& device : devices_)
        device->setPatient(false);

    while (edits_ < operations_) {
        if (chance(0.3)) {
            cycle(*devices_[size_t(below(2))]);
        } else {
            now_ = now_.addSecs(5 + below(600));
            edit(below(2));
        }
    }
    settle();
    checkQuiet();
    checkAgreement();
    checkNothingLost();
}

void ConvergenceRun::cycle(Device& device)
{
    const int cycleStartEdits = edits_;
    now_ = now_.addSecs(1 + below(30));
    note(QStringLiteral("cycle %1").arg(device.name));
    ++cycles_;
    cycling_ = &device;
    const qsizetype logAtStart = backend_.acceptedWrites().size();
    const qsizetype seenAtStart = pulledUpTo_[device.index];
    const std::optional<QDateTime> lastSync = device.engine->lastSyncDate();
    test::runTask(device.engine->syncCycle());
    cycling_ = nullptr;
    if (device.engine->lastSyncDate() != lastSync)
        pulledUpTo_[device.index] = logAtStart;
    // The repeat sets whose operation left the queue in this cycle.
    device.db.dbWriter().read([&](Database& db) {
        for (RuleSet& set : sets_) {
            if (set.device != device.index || set.left || !set.queued
                || db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM recurrence_op WHERE seq = ?"), {*set.queued})
                        .value_or(0)
                    > 0)
                continue;
            set.left = true;
            set.leftFrom = cycleStartEdits;
            set.leftBy = edits_;
            set.leftLog = logAtStart;
            set.leftSeen = seenAtStart;
        }
    });
    checkSettledEdits(device.index);
}

// While a push waits for a write, the user may go on editing on either
// device. Reads are skipped: the three core lists are asked for together,
// so their order is not the script's to fix.
void ConvergenceRun::editWhileWaiting(const test::RecordedRequest& request)
{
    if (request.method != "GET")
        note(QStringLiteral("  %1 %2 %3").arg(QString::fromUtf8(request.method), QString::fromUtf8(request.path), request.toolName()));
    if (!faultsOn_ || !cycling_ || editing_ || request.method == "GET" || edits_ >= operations_)
        return;
    if (chance(0.3))
        edit(below(2));
}

void ConvergenceRun::edit(int deviceIndex)
{
    Device& device = *devices_[size_t(deviceIndex)];
    const std::vector<Operation>& table = operationTable();
    int total = 0;
    for (const Operation& operation : table)
        total += operation.weight;
    int draw = below(total);
    const Operation* chosen = &table.front();
    for (const Operation& operation : table) {
        if (draw < operation.weight) {
            chosen = &operation;
            break;
        }
        draw -= operation.weight;
    }

    ++edits_;
    const int number = edits_;
    const qsizetype acceptedBefore = backend_.acceptedWrites().size();
    editing_ = true;
    std::optional<QString> target;
    std::optional<qint64> queued;
    QString refusal;
    pendingSet_.reset();
    made_.clear();
    try {
        device.db.dbWriter().write([&](Database& db) {
            target = (this->*chosen->apply)(device, db);
            // A repeat edit waits in the queue as the operation just made.
            if (std::any_of(made_.begin(), made_.end(), [](const Edit& change) { return change.kind == ruleKind; }))
                queued = db.fetchValue<qint64>(QStringLiteral("SELECT max(seq) FROM recurrence_op"));
        });
    } catch (const wendril::WriteError& error) {
        refusal = error.reason();
    } catch (const FolderProjectWrites::WriteError& error) {
        refusal = error.reason();
    } catch (const GoalWrites::WriteError& error) {
        refusal = error.reason();
    } catch (const FollowUpWrites::WriteError& error) {
        refusal = error.reason();
    } catch (const RecurrenceOpQueue::WriteError& error) {
        refusal = error.reason();
    }
    editing_ = false;
    if (!refusal.isEmpty())
        made_.clear();
    if (pendingSet_ && refusal.isEmpty()) {
        pendingSet_->acceptedBefore = acceptedBefore;
        pendingSet_->operation = number;
        pendingSet_->queued = queued;
        sets_.push_back(*pendingSet_);
    }
    pendingSet_.reset();

    for (Edit change : std::exchange(made_, {})) {
        change.device = deviceIndex;
        change.acceptedBefore = acceptedBefore;
        change.seenBefore = pulledUpTo_[deviceIndex];
        change.operation = number;
        if (change.kind == ruleKind)
            change.queued = queued;
        if ((change.kind == taskKind && change.key == QLatin1String("title"))
            || (change.kind == goalKind && change.key == QLatin1String("description")))
            namedBy_.insert(recordKey(change.kind, change.value.toString()), {change.device, change.id});
        allEdits_.push_back(change);
        if (change.kind == taskKind && change.key == QLatin1String("trashed_at") && change.value.toBool())
            trashedTasks_.insert(QStringLiteral("%1|%2").arg(deviceIndex).arg(change.id));
    }
    note(QStringLiteral("#%1 %2 %3 %4%5")
             .arg(number)
             .arg(device.name, QLatin1String(chosen->name), target.value_or(QStringLiteral("(nothing to edit)")),
                 refusal.isEmpty() ? QString() : QStringLiteral(" refused: ") + refusal));
}

std::optional<FakeFault> ConvergenceRun::chooseFault(const test::RecordedRequest& request)
{
    if (!faultsOn_)
        return std::nullopt;
    QString target = QString::fromUtf8(request.method + ' ' + request.path + '?' + request.rawQuery.value_or(QByteArray()))
        + u' ' + request.toolName();
    // Pillars, projects and follow-ups get random ids: each stands for the
    // order in which it first showed up.
    static const QRegularExpression uuid(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    for (QRegularExpressionMatch match = uuid.match(target); match.hasMatch(); match = uuid.match(target)) {
        const QString id = match.captured();
        if (!idOrder_.contains(id))
            idOrder_.insert(id, int(idOrder_.size()));
        target.replace(id, QStringLiteral("#%1").arg(idOrder_.value(id)));
    }
    const QByteArray key = target.toUtf8();
    const int occurrence = ++requestCounts_[key];
    std::mt19937_64 draw(seed_ ^ fnv1a(key) ^ (quint64(occurrence) * 0x9E3779B97F4A7C15ULL));
    std::uniform_real_distribution<double> unit(0, 1);
    if (unit(draw) >= faultRate_)
        return std::nullopt;
    ++faults_;
    const double kind = unit(draw);
    note(QStringLiteral("  fault %1 on %2").arg(kind).arg(QString::fromUtf8(key)));
    if (kind < 0.32)
        return FakeFault::serverError(kind < 0.16 ? 500 : 503);
    if (kind < 0.6)
        return FakeFault::tooManyRequests();
    if (kind < 0.94)
        return FakeFault::droppedConnection();
    ++heldBack_;
    return FakeFault::delayed(heldBackMilliseconds);
}

// Faults off and patient time-outs; the drafts trashed before they were
// ever sent are old enough to be purged. Then one cycle on each device in
// turn until a round changes nothing and neither device has anything left
// to send. Each round starts late enough for the goal review to be asked
// for again.
void ConvergenceRun::settle()
{
    faultsOn_ = false;
    for (auto& device : devices_)
        device->setPatient(true);
    now_ = now_.addSecs(TaskDrafts::deadLitterAge + 60);
    auto state = [this] {
        QStringList parts;
        for (auto& device : devices_) {
            const View view = device->db.dbWriter().read([](Database& db) { return deviceView(db); });
            for (const auto& [key, fields] : view)
                parts.append(key + compact(fields));
            parts.append(device->db.dbWriter().read([](Database& db) { return unsentRows(db); }));
            parts.append(device->db.dbWriter().read([](Database& db) {
                return db.fetchValue<QString>(QStringLiteral("SELECT MAX(reviewed_at) FROM goal_review")).value_or(QString());
            }));
        }
        parts.append(QString::number(backend_.acceptedWrites().size()));
        return parts;
    };
    for (int round = 0; round < settleRounds; ++round) {
        now_ = now_.addSecs(PullStage::goalReviewPullInterval);
        const QStringList before = state();
        for (auto& device : devices_)
            cycle(*device);
        bool quiet = state() == before;
        for (auto& device : devices_)
            quiet = quiet && device->db.dbWriter().read([](Database& db) { return unsentRows(db); }).isEmpty();
        if (quiet)
            return;
    }
}

// --- Checks --------------------------------------------------------------------

void ConvergenceRun::checkQuiet()
{
    for (auto& device : devices_) {
        const QStringList rows = device->db.dbWriter().read([](Database& db) { return unsentRows(db); });
        EXPECT_TRUE(rows.isEmpty()) << "device " << device->name.toStdString() << " still has to send, after "
                                    << settleRounds << " rounds without faults:\n"
                                    << rows.join(u'\n').toStdString();
    }
}

void ConvergenceRun::checkAgreement()
{
    const View server = backendView(backend_);
    for (auto& device : devices_) {
        const View local = device->db.dbWriter().read([](Database& db) { return deviceView(db); });
        QStringList differences;
        for (const auto& [key, fields] : server) {
            const auto found = local.find(key);
            if (found == local.end())
                differences.append(QStringLiteral("missing here: %1 %2").arg(key, compact(fields)));
            else if (found->second != fields) {
                for (const QString& field : fields.keys()) {
                    if (found->second.value(field) != fields.value(field))
                        differences.append(QStringLiteral("%1 %2: here %3, backend %4")
                                               .arg(key, field, compact(found->second.value(field)),
                                                   compact(fields.value(field))));
                }
            }
        }
        for (const auto& [key, fields] : local) {
            if (!server.contains(key))
                differences.append(QStringLiteral("not on the backend: %1 %2").arg(key, compact(fields)));
        }
        // Reviews: a pull fetches only the newest one.
        const std::optional<QString> newest = device->db.dbWriter().read([](Database& db) {
            return db.fetchValue<QString>(QStringLiteral("SELECT reviewed_at FROM goal_review ORDER BY reviewed_at DESC LIMIT 1"));
        });
        const QList<QJsonObject>& reviews = backend_.collection(QStringLiteral("goal_reviews"));
        const QJsonValue localNewest = reading(Form::Time, newest ? QJsonValue(*newest) : QJsonValue());
        const QJsonValue serverNewest = reviews.isEmpty()
            ? QJsonValue()
            : reading(Form::Time, reviews.first().value(QStringLiteral("reviewed_at")));
        if (localNewest != serverNewest)
            differences.append(QStringLiteral("newest goal review: here %1, backend %2")
                                   .arg(compact(localNewest), compact(serverNewest)));
        EXPECT_TRUE(differences.isEmpty()) << "device " << device->name.toStdString()
                                           << " and the backend disagree:\n"
                                           << differences.join(u'\n').toStdString();
    }
}

// Why the edit counts as lost, or none. Judged from the backend's log of
// accepted writes alone, by the field's wire name: the edit holds when a
// write of the record accepted after it set the field to the value the user
// chose (the other device may have chosen the same), or when the backend
// held that value already.
std::optional<QString> ConvergenceRun::lossOf(const Edit& edit)
{
    const QList<test::AcceptedWrite>& log = backend_.acceptedWrites();
    QSet<QString> reached;
    QSet<QString> deleted;
    for (const test::AcceptedWrite& write : log) {
        const QString key = recordKey(kindOf(write.collection), write.id);
        reached.insert(key);
        if (write.kind == test::AcceptedWrite::Kind::Delete)
            deleted.insert(key);
    }

    const QString id = edit.kind == taskKind ? resolveTask(edit.device, edit.id)
        : edit.kind == goalKind              ? resolveGoal(edit.device, edit.id)
        : edit.kind == ruleKind              ? resolveRule(edit.device, edit.id)
                                             : edit.id;
    const QString key = recordKey(edit.kind, id);
    const Form form = editFormOf(edit.kind, edit.key);
    // A value naming a task or goal names the backend's record for it, by
    // whichever id it had when the value went.
    QJsonValue value = edit.value;
    QStringList named{value.toString()};
    if (edit.key == QLatin1String("goal_id") && value.isString())
        named = idsOf(learned().goals[edit.device], value.toString());
    if (edit.key == QLatin1String("task_id") && value.isString())
        named = idsOf(learned().tasks[edit.device], value.toString());
    if (value.isString())
        value = named.last();
    auto held = [&](const QJsonObject& record) { return reading(form, record.value(edit.key)); };
    auto sets = [&](const QJsonObject& record) {
        const QJsonValue there = held(record);
        return there == value || (edit.value.isString() && there.isString() && named.contains(there.toString()));
    };
    const QString where = QStringLiteral("device %1, edit #%2: %3 %4")
                              .arg(devices_[size_t(edit.device)]->name)
                              .arg(edit.operation)
                              .arg(key, edit.key);

    if (edit.kind == reviewKind) {
        // The backend gives a review its own id: found by its time.
        for (qsizetype i = edit.acceptedBefore; i < log.size(); ++i) {
            if (log.at(i).collection == QLatin1String("goal_reviews") && held(log.at(i).record) == value)
                return std::nullopt;
        }
        return QStringLiteral("%1 %2 never reached the backend").arg(where, compact(value));
    }
    if (deleted.contains(key))
        return std::nullopt;
    if (!reached.contains(key)) {
        // Never created on the backend: only a record the script deleted on
        // this device, or a task it trashed there, before its create may
        // stay behind.
        bool discarded = trashedTasks_.contains(QStringLiteral("%1|%2").arg(edit.device).arg(edit.id));
        for (const Edit& other : allEdits_) {
            if (other.device == edit.device && other.kind == edit.kind && other.id == edit.id
                && (other.key == deletedKey
                    || (other.kind == followUpKind && other.key == QLatin1String("state")
                        && other.value == QJsonValue(QStringLiteral("cancelled")))))
                discarded = true;
        }
        // A follow-up never sent that closes as its task is let go, on either
        // device, leaves as it came: a cancelled follow-up the backend never
        // had is deleted.
        if (edit.kind == followUpKind && closedWithTaskAfter(edit, QStringLiteral("canceled")))
            discarded = true;
        // One whose task never reached the backend waits for it for good (the
        // task's own edits say whether it should have).
        if (edit.kind == followUpKind) {
            for (const Edit& made : allEdits_) {
                if (made.kind == followUpKind && made.id == edit.id && made.key == QLatin1String("task_id")
                    && !reached.contains(recordKey(taskKind, resolveTask(made.device, made.value.toString()))))
                    discarded = true;
            }
        }
        // A repeat set its device dropped before it was sent: its task made
        // a note (a note never repeats), or in the Trash on its device when
        // the set was sent (a set whose task is in the Trash then is
        // dropped).
        for (const RuleSet& set : sets_) {
            if (edit.kind != ruleKind || set.device != edit.device || set.rule != edit.id)
                continue;
            const QString task = resolveTask(set.device, set.task);
            for (const Edit& other : allEdits_) {
                if (other.kind == taskKind && resolveTask(other.device, other.id) == task
                    && other.operation > set.operation && other.key == QLatin1String("task_type")
                    && other.value == QJsonValue(QStringLiteral("note")))
                    discarded = true;
            }
            if (inTrashWhenSent(set, task))
                discarded = true;
            // On a task that repeats on the backend the set becomes an edit
            // of the rule the task has there; a stop of that rule the backend
            // takes after the set was made takes the edit with it.
            QString linked;
            QSet<QString> met;
            for (qsizetype i = 0; i < log.size(); ++i) {
                const test::AcceptedWrite& write = log.at(i);
                if (i == set.acceptedBefore && !linked.isEmpty())
                    met.insert(linked);
                if (write.collection == collectionOf(taskKind) && write.id == task
                    && write.record.contains(QStringLiteral("recurrence_rule_id"))) {
                    linked = write.record.value(QStringLiteral("recurrence_rule_id")).toString();
                    if (i >= set.acceptedBefore && !linked.isEmpty())
                        met.insert(linked);
                }
                if (i >= set.acceptedBefore && write.kind == test::AcceptedWrite::Kind::Delete
                    && write.collection == collectionOf(ruleKind) && met.contains(write.id))
                    discarded = true;
            }
        }
        if (discarded)
            return std::nullopt;
        return QStringLiteral("%1 %2: the record never reached the backend").arg(where, compact(value));
    }
    const QString collection = collectionOf(edit.kind);
    const QByteArray client = devices_[size_t(edit.device)]->token.toUtf8();
    // A record the device created whose create the backend took but whose
    // answer never came back: worth knowing when the edit went missing.
    QString unansweredCreate;
    for (const test::AcceptedWrite& write : log) {
        if (write.kind == test::AcceptedWrite::Kind::Create && write.answerLost && write.collection == collection
            && write.id == id && write.client == client)
            unansweredCreate = QStringLiteral(" [the backend took this device's create of it, but the answer never came back]");
    }
    if (edit.key == deletedKey)
        return QStringLiteral("%1: deleted here, never deleted on the backend%2").arg(where, unansweredCreate);

    // A value naming a record the backend deleted, or the script deleted on
    // either device, lands as if named after the delete (the Inbox, no goal,
    // no pillar): the delete takes the link away; so does the type of a home.
    QSet<QString> gone = deleted;
    for (const Edit& other : allEdits_) {
        if (other.key == deletedKey) {
            const QString otherId = other.kind == goalKind ? resolveGoal(other.device, other.id) : other.id;
            gone.insert(recordKey(other.kind, otherId));
            gone.insert(recordKey(other.kind, other.id));
        }
    }
    auto namesDeleted = [&](const QJsonValue& named) {
        return named.isString()
            && (gone.contains(recordKey(folderKind, named.toString()))
                || gone.contains(recordKey(projectKind, named.toString())));
    };
    if (edit.value.isString() && std::any_of(named.begin(), named.end(), [&](const QString& name) { return namesDeleted(name); }))
        return std::nullopt;
    // A goal link: deleting a goal takes the links to it off that device's
    // tasks and projects, and a pull that finds the goal gone leaves the
    // links alone, so the link goes out; the backend keeps none to a goal it
    // no longer has. Only those two cases let it go missing.
    if (edit.key == QLatin1String("goal_id") && edit.value.isString()) {
        for (const Edit& other : allEdits_) {
            if (other.key == deletedKey && other.kind == goalKind && other.device == edit.device
                && other.operation > edit.operation
                && (named.contains(other.id) || named.contains(resolveGoal(other.device, other.id))))
                return std::nullopt;
        }
        qsizetype goalDeleted = -1;
        for (qsizetype i = 0; i < log.size(); ++i) {
            const test::AcceptedWrite& write = log.at(i);
            if (goalDeleted < 0 && write.kind == test::AcceptedWrite::Kind::Delete
                && write.collection == collectionOf(goalKind) && named.contains(write.id))
                goalDeleted = i;
            if (goalDeleted >= 0 && i >= edit.acceptedBefore && write.collection == collection && write.id == id
                && write.client == client && write.keys.contains(edit.key))
                return std::nullopt;
        }
    }
    if (edit.key == QLatin1String("parentable_type")) {
        for (const Edit& home : allEdits_) {
            if (home.operation == edit.operation && home.key == QLatin1String("parentable_id") && namesDeleted(home.value))
                return std::nullopt;
        }
    }
    // A repeat set on a task that already repeats on the backend (either
    // device set one before) becomes an update of the backend's rule, which
    // carries the schedule but never a start day: the rule keeps its own.
    if (edit.kind == ruleKind && edit.key == QLatin1String("start_date")
        && learned().setsBecameEdits[edit.device].contains(edit.id))
        return std::nullopt;

    // A task that is completed now and was not before closes its open
    // follow-up as done (let go, as cancelled): an open state the device
    // still held unsent when that happened there never leaves.
    if (edit.kind == followUpKind && edit.key == QLatin1String("state") && value == QJsonValue(QStringLiteral("open"))
        && (closedWithTaskAfter(edit, QStringLiteral("completed")) || closedWithTaskAfter(edit, QStringLiteral("canceled"))))
        return std::nullopt;

    const QStringList ids = edit.kind == taskKind ? idsOf(learned().tasks[edit.device], edit.id)
        : edit.kind == goalKind                   ? idsOf(learned().goals[edit.device], edit.id)
        : edit.kind == ruleKind                   ? idsOf(learned().rules[edit.device], edit.id)
                                                  : QStringList{edit.id};
    // The value the backend already held when the user chose it: the last
    // write of the field before the edit.
    for (qsizetype i = edit.acceptedBefore - 1; i >= 0; --i) {
        const test::AcceptedWrite& write = log.at(i);
        if (write.collection != collection || !ids.contains(write.id)
            || (write.kind != test::AcceptedWrite::Kind::Delete && !write.keys.contains(edit.key)))
            continue;
        if (write.kind != test::AcceptedWrite::Kind::Delete && sets(write.record))
            return std::nullopt;
        break;
    }
    for (qsizetype i = edit.acceptedBefore; i < log.size(); ++i) {
        const test::AcceptedWrite& write = log.at(i);
        if (write.collection == collection && ids.contains(write.id) && write.keys.contains(edit.key)
            && sets(write.record))
            return std::nullopt;
    }
    QJsonValue server;
    for (const QJsonObject& record : backend_.collection(collection)) {
        if (record.value(QStringLiteral("id")).toString() == id)
            server = held(record);
    }
    // The backend's writes of the record, for the report: where the edit
    // came, and what each write set.
    QStringList writes;
    for (qsizetype i = 0; i < log.size(); ++i) {
        const test::AcceptedWrite& write = log.at(i);
        if (i == edit.acceptedBefore)
            writes.append(QStringLiteral("    (the edit)"));
        if (write.collection != collection || write.id != id)
            continue;
        writes.append(QStringLiteral("    %1%2 by %3: %4 = %5")
                          .arg(write.kind == test::AcceptedWrite::Kind::Create ? QStringLiteral("create")
                                  : write.kind == test::AcceptedWrite::Kind::Delete ? QStringLiteral("delete")
                                                                                      : QStringLiteral("update"),
                              write.cascade ? QStringLiteral(" (cascade)") : QString(),
                              QString::fromUtf8(write.client), edit.key,
                              write.keys.contains(edit.key) ? compact(held(write.record)) : QStringLiteral("(not set)")));
    }
    return QStringLiteral("%1 %2 never reached the backend; it holds %3%4; its writes:\n%5")
        .arg(where, compact(value), compact(server), unansweredCreate, writes.join(u'\n'));
}

QString ConvergenceRun::heldId(Database& db, const Edit& edit)
{
    auto has = [&](const QString& id) {
        const char* table = edit.kind == taskKind ? "task" : edit.kind == goalKind ? "goal" : "recurrence_rule";
        return db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM %1 WHERE id = ?").arg(QLatin1String(table)), {id})
                   .value_or(0)
            > 0;
    };
    if (edit.kind == taskKind)
        return has(edit.id) ? edit.id : resolveTask(edit.device, edit.id);
    if (edit.kind == goalKind)
        return has(edit.id) ? edit.id : resolveGoal(edit.device, edit.id);
    if (edit.kind == ruleKind)
        return has(edit.id) ? edit.id : resolveRule(edit.device, edit.id);
    return edit.id;
}

// Whether the device no longer holds the edit as unsent: its push marks for
// that field are gone (or the record is).
bool ConvergenceRun::marksCleared(Database& db, const Edit& edit)
{
    const QString& key = edit.key;
    if (edit.kind == taskKind) {
        const std::optional<WendrilTask> task = Records::fetchByKey<WendrilTask>(db, heldId(db, edit));
        if (!task)
            return true;
        if (task->isNew)
            return false;
        if (key == QLatin1String("goal_id"))
            return !task->goalIdDirty;
        static const QHash<QString, TaskSyncFields> bits{{"title", TaskSyncFields::title},
            {"description", TaskSyncFields::notes}, {"task_type", TaskSyncFields::taskType},
            {"completed", TaskSyncFields::completed | TaskSyncFields::canceled},
            {"canceled", TaskSyncFields::completed | TaskSyncFields::canceled},
            {"archived", TaskSyncFields::archived}, {"someday", TaskSyncFields::someday},
            {"trashed_at", TaskSyncFields::trash}, {"planned_at", TaskSyncFields::plannedAt},
            {"due_at", TaskSyncFields::dueAt}, {"parentable_id", TaskSyncFields::parent},
            {"parentable_type", TaskSyncFields::parent}, {"pinned_type", TaskSyncFields::pin},
            {"sort_index_pinned", TaskSyncFields::pin}, {"pinned_at", TaskSyncFields::pin},
            {"priority", TaskSyncFields::priority}, {"state_id", TaskSyncFields::state}};
        return (task->pendingSyncFields() & bits.value(key, TaskSyncFields::all)).isEmpty();
    }
    if (edit.kind == folderKind) {
        const std::optional<Folder> folder = Records::fetchByKey<Folder>(db, edit.id);
        if (!folder || key == deletedKey)
            return !folder;
        return !folder->isNew && (key == QLatin1String("sort_index") ? !folder->sortDirty : !folder->isDirty);
    }
    if (edit.kind == projectKind) {
        const std::optional<Project> project = Records::fetchByKey<Project>(db, edit.id);
        if (!project || key == deletedKey)
            return !project;
        if (project->isNew)
            return false;
        if (key == QLatin1String("goal_id"))
            return !project->goalIdDirty;
        return key == QLatin1String("name") ? !project->nameDirty : !project->placementDirty;
    }
    if (edit.kind == goalKind) {
        const std::optional<Goal> goal = Records::fetchByKey<Goal>(db, heldId(db, edit));
        if (!goal || key == deletedKey)
            return !goal;
        return !goal->isNew && !goal->isDirty;
    }
    if (edit.kind == followUpKind) {
        const std::optional<FollowUp> followUp = Records::fetchByKey<FollowUp>(db, edit.id);
        if (!followUp || key == deletedKey)
            return !followUp;
        return !followUp->isNew && !followUp->isDirty;
    }
    if (edit.kind == ruleKind) {
        // Sent once the operation it queued has left the queue. A set that
        // met a rule its task already had stays queued as an edit of that
        // rule, under the backend's id, until that edit is taken.
        return !edit.queued
            || db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM recurrence_op WHERE seq = ?"), {*edit.queued})
                       .value_or(0)
            == 0;
    }
    const std::optional<GoalReview> review = Records::fetchByKey<GoalReview>(db, edit.id);
    return !review || !review->isNew;
}


QString ConvergenceRun::fieldKey(const Edit& edit)
{
    const QString id = edit.kind == taskKind ? resolveTask(edit.device, edit.id)
        : edit.kind == goalKind              ? resolveGoal(edit.device, edit.id)
        : edit.kind == ruleKind              ? resolveRule(edit.device, edit.id)
                                             : edit.id;
    return QStringLiteral("%1|%2|%3|%4").arg(edit.device).arg(edit.kind, id, edit.key);
}

QHash<QString, int> ConvergenceRun::lastEdits()
{
    QHash<QString, int> last;
    for (const Edit& edit : allEdits_)
        last.insert(fieldKey(edit), edit.operation);
    return last;
}

// After a cycle of the device: each edit whose push marks it has now shed
// must have reached the backend by then.
void ConvergenceRun::checkSettledEdits(int deviceIndex)
{
    Device& device = *devices_[size_t(deviceIndex)];
    const QHash<QString, int> last = lastEdits();
    device.db.dbWriter().read([&](Database& db) {
        for (Edit& edit : allEdits_) {
            if (edit.device != deviceIndex || edit.checked || last.value(fieldKey(edit)) > edit.operation
                || !marksCleared(db, edit))
                continue;
            edit.checked = true;
            if (const std::optional<QString> loss = lossOf(edit))
                lost_.append(*loss + QStringLiteral(" (its marks were gone after cycle %1)").arg(cycles_));
        }
    });
}

bool ConvergenceRun::inTrashWhenSent(const RuleSet& set, const QString& task)
{
    if (!set.left)
        return false;
    // The device's own edits: its last trash or restore before that cycle,
    // and a trash made while it ran.
    bool trashed = false;
    for (const Edit& other : allEdits_) {
        if (other.device != set.device || other.kind != taskKind || other.key != QLatin1String("trashed_at")
            || resolveTask(other.device, other.id) != task)
            continue;
        if (other.operation <= set.leftFrom)
            trashed = other.value.toBool();
        else if (other.operation <= set.leftBy && other.value.toBool())
            return true;
    }
    if (trashed)
        return true;
    // What a pull may have brought: the backend's copy from the device's
    // last completed pull before that cycle until the cycle's own.
    const QList<test::AcceptedWrite> log = backend_.acceptedWrites();
    bool held = false;
    for (qsizetype i = 0; i < log.size() && i < set.leftLog; ++i) {
        if (i == set.leftSeen && held)
            return true;
        const test::AcceptedWrite& write = log.at(i);
        if (write.collection != collectionOf(taskKind) || write.id != task
            || (write.kind != test::AcceptedWrite::Kind::Create && !write.keys.contains(QStringLiteral("trashed_at"))))
            continue;
        held = write.kind != test::AcceptedWrite::Kind::Delete && !write.record.value(QStringLiteral("trashed_at")).isNull();
        if (held && i >= set.leftSeen)
            return true;
    }
    return held;
}

bool ConvergenceRun::closedWithTaskAfter(const Edit& edit, const QString& flag)
{
    QStringList tasks;
    for (const Edit& made : allEdits_) {
        if (made.kind == followUpKind && made.id == edit.id && made.key == QLatin1String("task_id"))
            tasks = idsOf(learned().tasks[made.device], made.value.toString());
    }
    const QList<test::AcceptedWrite> log = backend_.acceptedWrites();
    for (const Edit& finish : allEdits_) {
        if (!finish.finishes || finish.key != flag || !tasks.contains(resolveTask(finish.device, finish.id)))
            continue;
        // Finished on the same device after the edit.
        if (finish.device == edit.device) {
            if (finish.operation > edit.operation)
                return true;
            continue;
        }
        // Finished on the other device: it reaches this one by a pull, once
        // the backend took it, unless this device had pulled it before the
        // edit.
        const QByteArray client = devices_[size_t(finish.device)]->token.toUtf8();
        for (qsizetype i = finish.acceptedBefore; i < log.size(); ++i) {
            const test::AcceptedWrite& write = log.at(i);
            if (write.collection == collectionOf(taskKind) && tasks.contains(write.id) && write.client == client
                && write.keys.contains(flag) && write.record.value(flag) == QJsonValue(true)) {
                if (i >= edit.seenBefore)
                    return true;
                break;
            }
        }
    }
    return false;
}

// Each device's last edit of each field of each record is followed: the
// earlier ones were replaced on the device itself before they could leave.
// A record is the backend's one it stands for, whichever id the device
// held it by when it was edited.
void ConvergenceRun::checkNothingLost()
{
    const QHash<QString, int> last = lastEdits();
    for (Edit& edit : allEdits_) {
        if (edit.checked || last.value(fieldKey(edit)) > edit.operation)
            continue;
        edit.checked = true;
        if (const std::optional<QString> loss = lossOf(edit))
            lost_.append(*loss + QStringLiteral(" (at the end)"));
    }
    EXPECT_TRUE(lost_.isEmpty()) << "edits lost:\n" << lost_.join(u'\n').toStdString();
}

// --- What the operations pick from -------------------------------------------------

std::vector<WendrilTask> ConvergenceRun::tasks(Database& db)
{
    return Records::fetchAll<WendrilTask>(db, QStringLiteral("ORDER BY id"));
}

std::vector<Folder> ConvergenceRun::pillars(Database& db)
{
    return Folder::excludingInboxLike(
        Records::fetchAll<Folder>(db, QStringLiteral("WHERE deleted_at IS NULL ORDER BY name, id")));
}

std::vector<Project> ConvergenceRun::projects(Database& db)
{
    return Records::fetchAll<Project>(db, QStringLiteral("WHERE deleted_at IS NULL AND archived = 0 ORDER BY name, id"));
}

std::vector<Goal> ConvergenceRun::goals(Database& db)
{
    return Records::fetchAll<Goal>(db, QStringLiteral("WHERE deleted_at IS NULL ORDER BY id"));
}

std::vector<FollowUp> ConvergenceRun::followUps(Database& db)
{
    return Records::fetchAll<FollowUp>(db, QStringLiteral("WHERE deleted_at IS NULL ORDER BY task_id, created_at, id"));
}

std::optional<TaskWrites::Parent> ConvergenceRun::somewhere(Database& db)
{
    switch (below(3)) {
    case 0:
        if (const std::optional<Folder> pillar = pick(pillars(db)))
            return TaskWrites::Parent{pillar->id, TaskWrites::folderParentType};
        break;
    case 1:
        if (const std::optional<Project> project = pick(projects(db)))
            return TaskWrites::Parent{project->id, TaskWrites::projectParentType};
        break;
    default:
        break;
    }
    return std::nullopt;
}

// --- The operations ------------------------------------------------------------

std::optional<QString> ConvergenceRun::createTask(Device& device, Database& db)
{
    const QString id = QStringLiteral("%1-task-%2").arg(device.name.toLower()).arg(++counter_);
    const std::optional<TaskWrites::Parent> parent = somewhere(db);
    const std::optional<QString> notes = chance(0.3) ? std::optional(words(4)) : std::nullopt;
    // The draws stay inside the one call, in the order the compiler gives
    // its arguments, so that a seed keeps making the same edits.
    QString title;
    bool isNote = false;
    TaskWrites::create(db, kept(title, words(2) + QStringLiteral(" %1").arg(counter_)), parent, notes, id, origin(),
        calendar(), {.isNote = kept(isNote, chance(0.1))});
    made(taskKind, id, QStringLiteral("title"), title);
    made(taskKind, id, QStringLiteral("description"), optional(notes));
    made(taskKind, id, QStringLiteral("task_type"), isNote ? QJsonValue(QStringLiteral("note")) : QJsonValue());
    if (parent) {
        made(taskKind, id, QStringLiteral("parentable_id"), parent->id);
        made(taskKind, id, QStringLiteral("parentable_type"), parent->type);
    }
    return id;
}

std::optional<QString> ConvergenceRun::retitleTask(Device&, Database& db)
{
    const std::optional<WendrilTask> task = pick(tasks(db));
    if (!task)
        return std::nullopt;
    // Each title is the script's own, so that a create names its task.
    const QString title = words(3) + QStringLiteral(" #%1").arg(edits_);
    TaskWrites::setTitle(db, task->id, title, origin(), calendar());
    made(taskKind, task->id, QStringLiteral("title"), title);
    return task->id;
}

std::optional<QString> ConvergenceRun::setNotes(Device&, Database& db)
{
    const std::optional<WendrilTask> task = pick(tasks(db));
    if (!task)
        return std::nullopt;
    const std::optional<QString> notes = chance(0.8) ? std::optional(words(5)) : std::nullopt;
    TaskWrites::setNotes(db, task->id, notes, origin());
    changed(taskKind, task->id, QStringLiteral("description"), optional(task->description), optional(notes));
    return task->id;
}

std::optional<QString> ConvergenceRun::setDeadline(Device&, Database& db)
{
    const std::optional<WendrilTask> task = pick(tasks(db));
    if (!task)
        return std::nullopt;
    const std::optional<QDateTime> deadline = chance(0.75) ? std::optional(someDay()) : std::nullopt;
    TaskWrites::setDeadline(db, task->id, deadline, origin());
    changed(taskKind, task->id, QStringLiteral("due_at"), time(task->dueAt), time(deadline));
    return task->id;
}

std::optional<QString> ConvergenceRun::toggleNote(Device&, Database& db)
{
    const std::optional<WendrilTask> task = pick(tasks(db));
    if (!task)
        return std::nullopt;
    TaskWrites::setNote(db, task->id, !task->isNote(), origin());
    made(taskKind, task->id, QStringLiteral("task_type"), task->isNote() ? QJsonValue() : QJsonValue(QStringLiteral("note")));
    // A note is never finished, in Someday or planned.
    if (!task->isNote()) {
        unpinned(*task);
        changed(taskKind, task->id, QStringLiteral("completed"), task->completed, false);
        changed(taskKind, task->id, QStringLiteral("canceled"), task->canceled, false);
        changed(taskKind, task->id, QStringLiteral("someday"), task->someday, false);
        changed(taskKind, task->id, QStringLiteral("planned_at"), time(task->plannedAt), QJsonValue());
    }
    return task->id;
}

std::optional<QString> ConvergenceRun::complete(Device&, Database& db)
{
    const std::optional<WendrilTask> task = pick(tasks(db));
    if (!task)
        return std::nullopt;
    const QStringList waiting = openFollowUps(db, task->id);
    TaskWrites::setCompleted(db, task->id, !task->completed, origin());
    made(taskKind, task->id, QStringLiteral("completed"), !task->completed);
    made_.back().finishes = !task->completed && !task->canceled;
    // Done is not let go, and a task done stops waiting.
    if (!task->completed) {
        changed(taskKind, task->id, QStringLiteral("canceled"), task->canceled, false);
        if (!task->canceled)
            stoppedWaiting(waiting, QStringLiteral("done"));
    }
    return task->id;
}

std::optional<QString> ConvergenceRun::letGo(Device&, Database& db)
{
    const std::optional<WendrilTask> task = pick(tasks(db));
    if (!task)
        return std::nullopt;
    const QStringList waiting = openFollowUps(db, task->id);
    TaskWrites::setCanceled(db, task->id, !task->canceled, origin());
    made(taskKind, task->id, QStringLiteral("canceled"), !task->canceled);
    made_.back().finishes = !task->canceled && !task->completed;
    // Let go is not done, and a task let go stops waiting.
    if (!task->canceled) {
        changed(taskKind, task->id, QStringLiteral("completed"), task->completed, false);
        if (!task->completed)
            stoppedWaiting(waiting, QStringLiteral("cancelled"));
    }
    return task->id;
}

std::optional<QString> ConvergenceRun::trash(Device&, Database& db)
{
    const std::optional<WendrilTask> task = pick(tasks(db));
    if (!task)
        return std::nullopt;
    TaskWrites::trash(db, task->id, origin());
    changed(taskKind, task->id, QStringLiteral("trashed_at"), time(task->trashedAt), true);
    return task->id;
}

std::optional<QString> ConvergenceRun::restore(Device&, Database& db)
{
    const std::vector<WendrilTask> trashed =
        Records::fetchAll<WendrilTask>(db, QStringLiteral("WHERE trashed_at IS NOT NULL ORDER BY id"));
    const std::optional<WendrilTask> task = pick(trashed);
    if (!task)
        return std::nullopt;
    TaskWrites::restoreFromTrash(db, task->id, origin());
    made(taskKind, task->id, QStringLiteral("trashed_at"), false);
    return task->id;
}

std::optional<QString> ConvergenceRun::someday(Device&, Database& db)
{
    const std::optional<WendrilTask> task = pick(tasks(db));
    if (!task)
        return std::nullopt;
    TaskWrites::moveToSomeday(db, task->id, std::nullopt, origin());
    changed(taskKind, task->id, QStringLiteral("someday"), task->someday, true);
    changed(taskKind, task->id, QStringLiteral("planned_at"), time(task->plannedAt), QJsonValue());
    unpinned(*task);
    return task->id;
}

std::optional<QString> ConvergenceRun::linkGoal(Device&, Database& db)
{
    const std::optional<WendrilTask> task = pick(tasks(db));
    if (!task)
        return std::nullopt;
    const std::optional<Goal> goal = chance(0.8) ? pick(goals(db)) : std::nullopt;
    const std::optional<QString> link = goal ? std::optional(goal->id) : std::nullopt;
    TaskWrites::setGoal(db, task->id, link, origin());
    changed(taskKind, task->id, QStringLiteral("goal_id"), optional(task->goalId), optional(link));
    return task->id;
}

std::optional<QString> ConvergenceRun::moveTask(Device&, Database& db)
{
    const std::optional<WendrilTask> task = pick(tasks(db));
    if (!task)
        return std::nullopt;
    const std::optional<TaskWrites::Parent> parent = somewhere(db);
    const TaskWrites::MoveTarget target = !parent ? TaskWrites::MoveTarget::inbox()
        : parent->type == TaskWrites::folderParentType ? TaskWrites::MoveTarget::pillar(parent->id)
                                                       : TaskWrites::MoveTarget::project(parent->id);
    TaskWrites::move(db, task->id, target, origin());
    // The Inbox is the Inbox pillar.
    const QString home = parent ? parent->id : FakeBackend::inboxId;
    const QString type = parent ? parent->type : TaskWrites::folderParentType;
    if (optional(task->parentableId) != QJsonValue(home) || optional(task->parentableType) != QJsonValue(type)) {
        made(taskKind, task->id, QStringLiteral("parentable_id"), home);
        made(taskKind, task->id, QStringLiteral("parentable_type"), type);
    }
    // Into the Inbox it leaves the plan and Someday.
    if (!parent) {
        leftSomeday(*task);
        unpinned(*task);
        changed(taskKind, task->id, QStringLiteral("planned_at"), time(task->plannedAt), QJsonValue());
    }
    return task->id;
}

std::optional<QString> ConvergenceRun::nominate(Device&, Database& db)
{
    const std::optional<WendrilTask> task = pick(tasks(db));
    if (!task)
        return std::nullopt;
    const QDateTime moment = someTime();
    if (DayPlanWrites::nominate(db, task->id, moment, origin(), calendar()).changed)
        plannedFor(*task, moment, true);
    return task->id;
}

std::optional<QString> ConvergenceRun::place(Device&, Database& db)
{
    const std::optional<WendrilTask> task = pick(tasks(db));
    if (!task)
        return std::nullopt;
    const DayPageSection section = DayPageSection(below(3));
    const std::optional<int> index = chance(0.5) ? std::optional(below(4)) : std::nullopt;
    const QDateTime moment = someTime();
    const DayPlanWrites::Change placed =
        DayPlanWrites::place(db, task->id, section, moment, index, 0, origin(), std::nullopt, calendar());
    if (placed.changed) {
        plannedFor(*task, moment, false);
        // The section it went to: Other when the Big 3 was full.
        if (placed.section)
            changed(taskKind, task->id, QStringLiteral("pinned_type"), number(task->pinnedType),
                double(int(*placed.section)));
    }
    return task->id;
}

std::optional<QString> ConvergenceRun::unplan(Device&, Database& db)
{
    const std::optional<WendrilTask> task = pick(tasks(db));
    if (!task)
        return std::nullopt;
    const DayPlanWrites::SomedayFlag flag =
        chance(0.5) ? DayPlanWrites::SomedayFlag::keep : DayPlanWrites::SomedayFlag::clear;
    DayPlanWrites::unplan(db, task->id, flag, origin());
    changed(taskKind, task->id, QStringLiteral("planned_at"), time(task->plannedAt), QJsonValue());
    unpinned(*task);
    if (flag == DayPlanWrites::SomedayFlag::clear)
        leftSomeday(*task);
    return task->id;
}

std::optional<QString> ConvergenceRun::unplace(Device&, Database& db)
{
    const std::optional<WendrilTask> task = pick(tasks(db));
    if (!task)
        return std::nullopt;
    DayPlanWrites::unplace(db, task->id, origin());
    changed(taskKind, task->id, QStringLiteral("pinned_type"), number(task->pinnedType), QJsonValue());
    return task->id;
}

std::optional<QString> ConvergenceRun::createPillar(Device&, Database& db)
{
    const std::optional<int> percentage = chance(0.5) ? std::optional(below(101)) : std::nullopt;
    const QString name = QStringLiteral("Pillar %1").arg(++counter_);
    const QString id = FolderProjectWrites::createFolder(db, name, percentage, now_).id;
    made(folderKind, id, QStringLiteral("name"), name);
    made(folderKind, id, QStringLiteral("percentage"), percentage ? QJsonValue(*percentage) : QJsonValue());
    return id;
}

std::optional<QString> ConvergenceRun::renamePillar(Device&, Database& db)
{
    const std::optional<Folder> pillar = pick(pillars(db));
    if (!pillar)
        return std::nullopt;
    const QString name = QStringLiteral("Pillar %1").arg(++counter_);
    FolderProjectWrites::renameFolder(db, pillar->id, name);
    made(folderKind, pillar->id, QStringLiteral("name"), name);
    return pillar->id;
}

std::optional<QString> ConvergenceRun::setPercentage(Device&, Database& db)
{
    const std::optional<Folder> pillar = pick(pillars(db));
    if (!pillar)
        return std::nullopt;
    const std::optional<int> percentage = chance(0.8) ? std::optional(below(101)) : std::nullopt;
    FolderProjectWrites::setFolderPercentage(db, pillar->id, percentage);
    changed(folderKind, pillar->id, QStringLiteral("percentage"), number(pillar->percentage),
        percentage ? QJsonValue(*percentage) : QJsonValue());
    return pillar->id;
}

std::optional<QString> ConvergenceRun::reorderPillar(Device&, Database& db)
{
    const std::vector<Folder> all = pillars(db);
    if (all.size() < 2)
        return std::nullopt;
    const std::optional<Folder> moving = pick(all);
    const std::optional<Folder> onto = pick(all);
    if (moving->id == onto->id)
        return std::nullopt;
    FolderProjectWrites::movePillar(db, moving->id, onto->id);
    return moving->id;
}

std::optional<QString> ConvergenceRun::deletePillar(Device&, Database& db)
{
    const std::optional<Folder> pillar = pick(pillars(db));
    if (!pillar)
        return std::nullopt;
    FolderProjectWrites::deleteFolder(db, pillar->id, now_);
    made(folderKind, pillar->id, deletedKey, true);
    return pillar->id;
}

std::optional<QString> ConvergenceRun::createProject(Device&, Database& db)
{
    const std::optional<Folder> pillar = chance(0.7) ? pick(pillars(db)) : std::nullopt;
    const QString name = QStringLiteral("Project %1").arg(++counter_);
    const QString id =
        FolderProjectWrites::createProject(db, name, pillar ? std::optional(pillar->id) : std::nullopt, now_).id;
    made(projectKind, id, QStringLiteral("name"), name);
    made(projectKind, id, QStringLiteral("folder_id"), pillar ? QJsonValue(pillar->id) : QJsonValue());
    return id;
}

std::optional<QString> ConvergenceRun::renameProject(Device&, Database& db)
{
    const std::optional<Project> project = pick(projects(db));
    if (!project)
        return std::nullopt;
    const QString name = QStringLiteral("Project %1").arg(++counter_);
    FolderProjectWrites::renameProject(db, project->id, name);
    made(projectKind, project->id, QStringLiteral("name"), name);
    return project->id;
}

std::optional<QString> ConvergenceRun::moveProject(Device&, Database& db)
{
    const std::optional<Project> project = pick(projects(db));
    if (!project)
        return std::nullopt;
    const std::optional<Folder> pillar = chance(0.8) ? pick(pillars(db)) : std::nullopt;
    FolderProjectWrites::moveProject(db, project->id, pillar ? std::optional(pillar->id) : std::nullopt);
    changed(projectKind, project->id, QStringLiteral("folder_id"), optional(project->folderId),
        pillar ? QJsonValue(pillar->id) : QJsonValue());
    return project->id;
}

std::optional<QString> ConvergenceRun::deleteProject(Device&, Database& db)
{
    const std::optional<Project> project = pick(projects(db));
    if (!project)
        return std::nullopt;
    FolderProjectWrites::deleteProject(db, project->id, now_);
    made(projectKind, project->id, deletedKey, true);
    return project->id;
}

// No write links a project to a goal yet (the goal page will); this sets the
// link and its push mark as such a write would.
std::optional<QString> ConvergenceRun::linkProjectGoal(Device&, Database& db)
{
    const std::optional<Project> project = pick(projects(db));
    if (!project)
        return std::nullopt;
    const std::optional<Goal> goal = chance(0.8) ? pick(goals(db)) : std::nullopt;
    db.execute(QStringLiteral("UPDATE project SET goal_id = ?, goal_id_dirty = 1 WHERE id = ?"),
        {goal ? SqlValue(goal->id) : SqlValue(), project->id});
    made(projectKind, project->id, QStringLiteral("goal_id"), goal ? QJsonValue(goal->id) : QJsonValue());
    return project->id;
}

std::optional<QString> ConvergenceRun::createGoal(Device& device, Database& db)
{
    const QString id = QStringLiteral("%1-goal-%2").arg(device.name.toLower()).arg(++counter_);
    const std::optional<Folder> pillar = chance(0.5) ? pick(pillars(db)) : std::nullopt;
    // The draws stay inside the one call (see createTask).
    QString title;
    std::optional<qint64> year;
    std::optional<QString> notes;
    std::optional<double> order;
    GoalWrites::create(db, kept(title, QStringLiteral("Goal %1 ").arg(counter_) + words(2)),
        pillar ? std::optional(pillar->id) : std::nullopt, GoalStatus::Open,
        kept(year, chance(0.7) ? std::optional<qint64>(2026) : std::nullopt), false,
        kept(notes, chance(0.4) ? std::optional(words(4)) : std::nullopt),
        kept(order, chance(0.5) ? std::optional<double>(below(20)) : std::nullopt), std::nullopt, id, now_);
    made(goalKind, id, QStringLiteral("description"), title);
    made(goalKind, id, QStringLiteral("folder_id"), pillar ? QJsonValue(pillar->id) : QJsonValue());
    made(goalKind, id, QStringLiteral("status"), QStringLiteral("open"));
    made(goalKind, id, QStringLiteral("year"), number(year));
    made(goalKind, id, QStringLiteral("is_focus"), false);
    made(goalKind, id, QStringLiteral("notes"), optional(notes));
    made(goalKind, id, QStringLiteral("sort_index"), number(order));
    return id;
}

std::optional<QString> ConvergenceRun::editGoal(Device&, Database& db)
{
    const std::optional<Goal> goal = pick(goals(db));
    if (!goal)
        return std::nullopt;
    GoalChange change;
    static const char* const statuses[] = {"open", "done", "dropped"};
    QString key;
    QJsonValue shown;
    QJsonValue value;
    switch (below(7)) {
    case 0:
        change.description = QStringLiteral("Goal %1 ").arg(++counter_) + words(2);
        key = QStringLiteral("description");
        shown = goal->description;
        value = *change.description;
        break;
    case 1: {
        const int status = below(3);
        change.status = GoalStatus(status);
        key = QStringLiteral("status");
        shown = QLatin1String(statuses[int(goal->status)]);
        value = QLatin1String(statuses[status]);
        // A goal done or dropped is no longer a focus.
        if (change.status != GoalStatus::Open)
            changed(goalKind, goal->id, QStringLiteral("is_focus"), goal->isFocus, false);
        break;
    }
    case 2:
        change.year = chance(0.7) ? std::optional<qint64>(2026 + below(2)) : std::nullopt;
        key = QStringLiteral("year");
        shown = number(goal->year);
        value = number(*change.year);
        break;
    case 3:
        change.isFocus = chance(0.5);
        key = QStringLiteral("is_focus");
        shown = goal->isFocus;
        value = *change.isFocus;
        break;
    case 4:
        change.notes = chance(0.7) ? std::optional(words(3)) : std::nullopt;
        key = QStringLiteral("notes");
        shown = optional(goal->notes);
        value = optional(*change.notes);
        break;
    case 5:
        change.sortIndex = chance(0.8) ? std::optional<double>(below(20)) : std::nullopt;
        key = QStringLiteral("sort_index");
        shown = number(goal->sortIndex);
        value = number(*change.sortIndex);
        break;
    default: {
        const std::optional<Folder> pillar = chance(0.7) ? pick(pillars(db)) : std::nullopt;
        change.folderId = pillar ? std::optional(pillar->id) : std::nullopt;
        key = QStringLiteral("folder_id");
        shown = optional(goal->folderId);
        value = optional(*change.folderId);
        break;
    }
    }
    GoalWrites::update(db, goal->id, change, now_);
    changed(goalKind, goal->id, key, shown, value);
    return goal->id;
}

std::optional<QString> ConvergenceRun::deleteGoal(Device&, Database& db)
{
    const std::optional<Goal> goal = pick(goals(db));
    if (!goal)
        return std::nullopt;
    GoalWrites::remove(db, goal->id, now_);
    made(goalKind, goal->id, deletedKey, true);
    return goal->id;
}

std::optional<QString> ConvergenceRun::recordReview(Device& device, Database& db)
{
    const QString id = QStringLiteral("%1-review-%2").arg(device.name.toLower()).arg(++counter_);
    HalfYearReviewWriter::write(HalfYearReview::Plan{}, now_, std::nullopt, id,
        [this] { return QStringLiteral("review-step-%1").arg(++counter_); }, calendar(), db);
    made(reviewKind, id, QStringLiteral("reviewed_at"), time(now_));
    return id;
}

std::optional<QString> ConvergenceRun::wait(Device&, Database& db)
{
    const std::optional<WendrilTask> task = pick(tasks(db));
    if (!task)
        return std::nullopt;
    static const char* const people[] = {"Ana", "Ben", "Chloé", "Dev", "Ezra"};
    // The task's open follow-up, if it has one, is the one it changes.
    std::optional<FollowUp> shown;
    for (const FollowUp& followUp : followUps(db)) {
        if (followUp.taskId == task->id && followUp.state == FollowUpState::Open)
            shown = followUp;
    }
    // The draws stay inside the one call (see createTask).
    QString person;
    QString day;
    const FollowUp written = FollowUpWrites::setWaiting(db, task->id,
        kept(person, QString::fromUtf8(people[below(int(std::size(people)))])),
        kept(day, someDay().date().toString(Qt::ISODate)), std::nullopt, FollowUpWrites::WaitingSource::byHand, now_);
    if (!shown) {
        made(followUpKind, written.id, QStringLiteral("task_id"), task->id);
        made(followUpKind, written.id, QStringLiteral("state"), QStringLiteral("open"));
    }
    changed(followUpKind, written.id, QStringLiteral("person_name"), shown ? QJsonValue(shown->personName) : QJsonValue(), person);
    changed(followUpKind, written.id, QStringLiteral("follow_up_on"), shown ? QJsonValue(shown->followUpOn) : QJsonValue(), day);
    return task->id;
}

std::optional<QString> ConvergenceRun::stopWaiting(Device&, Database& db)
{
    const std::optional<FollowUp> followUp = pick(followUps(db));
    if (!followUp)
        return std::nullopt;
    const FollowUp closed = FollowUpWrites::clearWaiting(db, followUp->taskId, now_);
    made(followUpKind, closed.id, QStringLiteral("state"), QStringLiteral("cancelled"));
    return followUp->id;
}

std::optional<QString> ConvergenceRun::closeFollowUp(Device&, Database& db)
{
    const std::optional<FollowUp> followUp = pick(followUps(db));
    if (!followUp)
        return std::nullopt;
    static const char* const states[] = {"open", "done", "cancelled"};
    const int state = below(3);
    FollowUpWrites::close(db, followUp->id, FollowUpState(state), now_);
    changed(followUpKind, followUp->id, QStringLiteral("state"), QLatin1String(states[int(followUp->state)]),
        QLatin1String(states[state]));
    return followUp->id;
}

std::optional<QString> ConvergenceRun::chase(Device&, Database& db)
{
    const std::optional<FollowUp> followUp = pick(followUps(db));
    if (!followUp)
        return std::nullopt;
    static const char* const states[] = {"open", "done", "cancelled"};
    const QString day = someDay().date().toString(Qt::ISODate);
    FollowUpWrites::chase(db, followUp->id, day);
    changed(followUpKind, followUp->id, QStringLiteral("follow_up_on"), followUp->followUpOn, day);
    changed(followUpKind, followUp->id, QStringLiteral("state"), QLatin1String(states[int(followUp->state)]),
        QStringLiteral("open"));
    return followUp->id;
}

std::vector<RecurrenceRule> ConvergenceRun::rules(Database& db)
{
    return Records::fetchAll<RecurrenceRule>(db, QStringLiteral("WHERE deleted_at IS NULL ORDER BY created_at, id"));
}

RecurrenceOpQueue::Schedule ConvergenceRun::schedule()
{
    const RecurrenceFreq freq = RecurrenceFreq(below(4));
    RecurrenceOpQueue::Schedule made(RecurrenceMode(below(2)), freq, 1 + below(3));
    if (freq == RecurrenceFreq::Weekly && chance(0.6))
        made.byWeekday = 1 + below(7);
    if (freq == RecurrenceFreq::Monthly && chance(0.6))
        made.byMonthDay = 1 + below(28);
    if (freq == RecurrenceFreq::Yearly && chance(0.6)) {
        made.byMonth = 1 + below(12);
        made.byMonthDay = 1 + below(28);
    }
    if (chance(0.3))
        made.untilDate = now_.date().addDays(30 + below(300)).toString(Qt::ISODate);
    return made;
}

std::optional<QString> ConvergenceRun::setRepeat(Device& device, Database& db)
{
    const std::optional<WendrilTask> task = pick(tasks(db));
    if (!task)
        return std::nullopt;
    const std::optional<QString> start = chance(0.5) ? std::optional(someDay().date().toString(Qt::ISODate)) : std::nullopt;
    const RecurrenceOpQueue::Schedule made = schedule();
    const QString rule = RecurrenceOpQueue::set(db, task->id, made, start, now_, calendar());
    pendingSet_ = RuleSet{device.index, rule, task->id, scheduleOf(made), 0};
    note(QStringLiteral("  (the repeat of %1)").arg(task->id));
    const QJsonObject schedule = scheduleOf(made);
    for (auto it = schedule.begin(); it != schedule.end(); ++it)
        this->made(ruleKind, rule, it.key(), it.value());
    if (start)
        this->made(ruleKind, rule, QStringLiteral("start_date"), *start);
    return rule;
}

std::optional<QString> ConvergenceRun::changeRepeat(Device&, Database& db)
{
    const std::optional<RecurrenceRule> rule = pick(rules(db));
    if (!rule)
        return std::nullopt;
    const RecurrenceOpQueue::Schedule made = schedule();
    RecurrenceOpQueue::update(db, rule->id, made, now_, calendar());
    const QJsonObject values = scheduleOf(made);
    for (auto it = values.begin(); it != values.end(); ++it)
        this->made(ruleKind, rule->id, it.key(), it.value());
    return rule->id;
}

std::optional<QString> ConvergenceRun::pauseRepeat(Device&, Database& db)
{
    const std::optional<RecurrenceRule> rule = pick(rules(db));
    if (!rule)
        return std::nullopt;
    RecurrenceOpQueue::pause(db, rule->id, !rule->isPaused(), now_, calendar());
    made(ruleKind, rule->id, QStringLiteral("paused_at"), !rule->isPaused());
    return rule->id;
}

// Stopped without naming a task: the backend's "remove_recurrence" names none
// either, and both unlink the rule's open tasks only.
std::optional<QString> ConvergenceRun::stopRepeat(Device&, Database& db)
{
    const std::optional<RecurrenceRule> rule = pick(rules(db));
    if (!rule)
        return std::nullopt;
    RecurrenceOpQueue::stop(db, rule->id, std::nullopt, now_, calendar());
    made(ruleKind, rule->id, deletedKey, true);
    return rule->id;
}

// --- The tests -----------------------------------------------------------------

// Edits per run in CI.
constexpr int ciOperations = 250;

// What one run or a soak of many counted.
struct RunTotals {
    int edits = 0;
    int faults = 0;
    int duplicates = 0;
    bool failed = false;
};

// The failed checks of the running test so far.
int failuresSoFar()
{
    const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
    int failures = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        failures += result->GetTestPartResult(i).failed() ? 1 : 0;
    return failures;
}

RunTotals runSeed(quint64 seed, int operations)
{
    SCOPED_TRACE(testing::Message() << "convergence seed " << seed << " (" << operations << " edits)");
    const int failuresBefore = failuresSoFar();
    QElapsedTimer elapsed;
    elapsed.start();
    ConvergenceRun run(seed, operations);
    try {
        run.play();
    } catch (const std::runtime_error&) {
        // A cycle that never finished (reported as it happened): the next
        // seed still runs.
    }
    if (std::getenv("WENDRIL_CONVERGENCE_JOURNAL"))
        std::printf("%s\n", qPrintable(run.journalTail(1 << 30)));
    const bool failed = failuresSoFar() > failuresBefore;
    if (failed) {
        ADD_FAILURE() << "seed " << seed << " failed; its last operations:\n"
                      << run.journalTail(60).toStdString();
    }
    std::printf("[ convergence ] seed %llu: %d edits, %d cycles, %d faults (%d held back), %d duplicates, %lld ms\n",
        static_cast<unsigned long long>(seed), run.edits(), run.cycles(), run.faults(), run.heldBack(), run.duplicates(),
        static_cast<long long>(elapsed.elapsed()));
    return {run.edits(), run.faults(), run.duplicates(), failed};
}

struct CISeed {
    quint64 seed;
    int operations = ciOperations;
};

class ConvergenceTest : public testing::TestWithParam<CISeed> {};

TEST_P(ConvergenceTest, Seeds)
{
    runSeed(GetParam().seed, GetParam().operations);
}

// Besides 1-4, seeds that meet losses 1-4 never meet in their 250 edits: a
// cleared deadline (6), a follow-up closed after its create went without an
// answer (60), a repeat stopped after its set went without an answer (3024).
// Two losses show only in a longer run, so two seeds run 400 edits: a
// repeat set dropped on its device that must give the task the backend's
// repeat back (3004), and a project deleted after its create went without
// an answer, whose delete must still reach the backend (81070).
INSTANTIATE_TEST_SUITE_P(CI, ConvergenceTest,
    testing::Values(CISeed{1}, CISeed{2}, CISeed{3}, CISeed{4}, CISeed{6}, CISeed{60}, CISeed{3024},
        CISeed{3004, 400}, CISeed{81070, 400}),
    [](const auto& info) {
        return "seed_" + std::to_string(info.param.seed)
            + (info.param.operations == ciOperations ? std::string() : "_" + std::to_string(info.param.operations) + "_edits");
    });

int environmentNumber(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : fallback;
}

// Skipped unless WENDRIL_SOAK_SEEDS is set (see the top of the file).
TEST(ConvergenceSoak, ManySeeds)
{
    const int seeds = environmentNumber("WENDRIL_SOAK_SEEDS", 0);
    if (seeds <= 0)
        GTEST_SKIP() << "set WENDRIL_SOAK_SEEDS to soak";
    const int first = environmentNumber("WENDRIL_SOAK_FIRST_SEED", 1000);
    const int operations = environmentNumber("WENDRIL_SOAK_OPERATIONS", 400);
    RunTotals totals;
    QStringList failed;
    for (int seed = first; seed < first + seeds; ++seed) {
        const RunTotals run = runSeed(quint64(seed), operations);
        totals.edits += run.edits;
        totals.faults += run.faults;
        totals.duplicates += run.duplicates;
        if (run.failed)
            failed.append(QString::number(seed));
    }
    std::printf("[ convergence ] seeds %d to %d: %d edits, %d faults, %d duplicates; failed: %s\n", first,
        first + seeds - 1, totals.edits, totals.faults, totals.duplicates,
        failed.isEmpty() ? "none" : qPrintable(failed.join(u' ')));
}

}  // namespace
