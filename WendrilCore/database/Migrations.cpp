#include "database/Migrations.h"

#include "database/FolderProjectMigration.h"
#include "sql/LogOwnership.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace wendril::Migrations {

namespace {

// Every bit of the task's dirty-field set: a task that was dirty before the
// set existed is pushed with all of its fields.
constexpr qint64 allTaskDirtyFields = 0x3fff;

void run(Database& db, const char* sql)
{
    db.executeScript(QString::fromUtf8(sql));
}

void createTables(Database& db)
{
    run(db, R"sql(
CREATE TABLE task (
    id TEXT NOT NULL PRIMARY KEY,
    title TEXT NOT NULL,
    description TEXT,
    sort_index DOUBLE,
    sort_index_pinned DOUBLE,
    pinned_type INTEGER,
    pinned_at DATETIME,
    priority INTEGER,
    task_type INTEGER,
    state_id TEXT,
    parentable_id TEXT,
    parentable_type TEXT,
    integration_type TEXT,
    integration_id TEXT,
    integration_meta TEXT,
    completed BOOLEAN NOT NULL DEFAULT 0,
    completed_at DATETIME,
    archived BOOLEAN NOT NULL DEFAULT 0,
    archived_at DATETIME,
    canceled BOOLEAN NOT NULL DEFAULT 0,
    canceled_at DATETIME,
    someday BOOLEAN NOT NULL DEFAULT 0,
    someday_at DATETIME,
    trashed_at DATETIME,
    planned_at DATETIME,
    due_at DATETIME,
    created_at DATETIME NOT NULL,
    is_dirty BOOLEAN NOT NULL DEFAULT 0,
    is_new BOOLEAN NOT NULL DEFAULT 0
))sql");

    run(db, R"sql(
CREATE TABLE folder (
    id TEXT NOT NULL PRIMARY KEY,
    name TEXT NOT NULL,
    percentage DOUBLE,
    sort_index DOUBLE,
    created_at DATETIME NOT NULL,
    integration_meta TEXT,
    is_dirty BOOLEAN NOT NULL DEFAULT 0
))sql");

    run(db, R"sql(
CREATE TABLE project (
    id TEXT NOT NULL PRIMARY KEY,
    name TEXT NOT NULL,
    color TEXT,
    integration_type TEXT,
    created_at DATETIME NOT NULL,
    folder_id TEXT REFERENCES folder(id),
    completed_at DATETIME,
    completed BOOLEAN NOT NULL DEFAULT 0,
    archived_at DATETIME,
    archived BOOLEAN NOT NULL DEFAULT 0,
    sort_index DOUBLE,
    integration_id TEXT,
    integration_meta TEXT
))sql");

    run(db, R"sql(
CREATE TABLE goal (
    id TEXT NOT NULL PRIMARY KEY,
    user_id TEXT,
    folder_id TEXT REFERENCES folder(id),
    description TEXT NOT NULL,
    created_at DATETIME NOT NULL,
    is_dirty BOOLEAN NOT NULL DEFAULT 0
))sql");

    run(db, R"sql(
CREATE TABLE calendarEvent (
    id TEXT NOT NULL PRIMARY KEY,
    summary TEXT,
    description TEXT,
    location TEXT,
    start_at DATETIME,
    end_at DATETIME,
    start_date TEXT,
    all_day BOOLEAN NOT NULL DEFAULT 0,
    status TEXT,
    transparency TEXT,
    event_type TEXT,
    conference_url TEXT,
    html_link TEXT,
    attendees_count INTEGER,
    self_response_status TEXT,
    calendar_name TEXT,
    calendar_color TEXT,
    account_email TEXT
))sql");

    run(db, R"sql(
CREATE TABLE stat (
    id TEXT NOT NULL PRIMARY KEY,
    completed_amount INTEGER,
    started_at DATETIME,
    ended_at DATETIME,
    parentable_type TEXT,
    parentable_id TEXT
))sql");

    run(db, R"sql(
CREATE TABLE thingsSnapshot (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    snapshotData BLOB NOT NULL,
    createdAt DATETIME NOT NULL
))sql");

    run(db, R"sql(
CREATE TABLE workflowState (
    id TEXT NOT NULL PRIMARY KEY,
    name TEXT NOT NULL,
    color TEXT,
    sort_index DOUBLE,
    integration_kind TEXT
))sql");
}

void createActivityLogAndAISessions(Database& db)
{
    run(db, R"sql(
CREATE TABLE activity_log (
    id TEXT NOT NULL PRIMARY KEY,
    task_id TEXT NOT NULL,
    action TEXT NOT NULL,
    actor TEXT NOT NULL DEFAULT 'user',
    context TEXT NOT NULL DEFAULT 'manual',
    details TEXT,
    timestamp DATETIME NOT NULL
))sql");

    run(db, R"sql(
CREATE TABLE ai_session (
    id TEXT NOT NULL PRIMARY KEY,
    type TEXT NOT NULL,
    task_id TEXT,
    week_start TEXT,
    created_at DATETIME NOT NULL,
    updated_at DATETIME NOT NULL
))sql");

    run(db, R"sql(
CREATE TABLE ai_message (
    id TEXT NOT NULL PRIMARY KEY,
    session_id TEXT NOT NULL REFERENCES ai_session(id) ON DELETE CASCADE,
    role TEXT NOT NULL,
    content TEXT NOT NULL,
    timestamp DATETIME NOT NULL
))sql");
}

void sessionArchitecture(Database& db)
{
    run(db, "ALTER TABLE ai_session ADD COLUMN name TEXT");

    const QString ritual = QStringLiteral("ritual");
    db.execute(QStringLiteral("UPDATE ai_session SET type = ? WHERE type IN (?, ?)"),
        {ritual, QStringLiteral("weekly"), QStringLiteral("work")});

    // One ritual session survives: the most recently updated. Foreign keys
    // are not enforced while a migration runs, so the messages of the
    // sessions removed go by hand, as the cascade would have taken them.
    const std::optional<QString> kept = db.fetchValue<QString>(
        QStringLiteral("SELECT id FROM ai_session WHERE type = ? ORDER BY updated_at DESC LIMIT 1"), {ritual});
    if (kept) {
        db.execute(QStringLiteral("DELETE FROM ai_message WHERE session_id IN "
                                  "(SELECT id FROM ai_session WHERE type = ? AND id <> ?)"),
            {ritual, *kept});
        db.execute(QStringLiteral("DELETE FROM ai_session WHERE type = ? AND id <> ?"), {ritual, *kept});
    }

    run(db, R"sql(
CREATE TABLE ai_memory (
    id TEXT NOT NULL PRIMARY KEY,
    type TEXT NOT NULL,
    content TEXT NOT NULL,
    created_at DATETIME NOT NULL,
    updated_at DATETIME NOT NULL
))sql");
}

void createDailyEnergy(Database& db)
{
    run(db, R"sql(
CREATE TABLE daily_energy (
    date TEXT NOT NULL PRIMARY KEY,
    level TEXT NOT NULL,
    timestamp TEXT NOT NULL
))sql");
}

// A day's energy becomes a memory of the assistant. The content is written by
// a JSON writer, so a level or date holding quotes or backslashes still
// gives an object that reads back.
void migrateDailyEnergy(Database& db)
{
    if (!db.tableExists(QStringLiteral("daily_energy")))
        return;
    const std::vector<Row> rows = db.fetchAll(QStringLiteral("SELECT date, level, timestamp FROM daily_energy"));
    for (const Row& row : rows) {
        const QString date = row.at(0).toText();
        const QString level = row.at(1).toText();
        const QString timestamp = row.at(2).toText();
        const QJsonObject content{{QStringLiteral("energy"), level}, {QStringLiteral("date"), date}};
        db.execute(QStringLiteral("INSERT OR REPLACE INTO ai_memory (id, type, content, created_at, updated_at) "
                                  "VALUES (?, ?, ?, ?, ?)"),
            {QStringLiteral("daily-energy-") + date, QStringLiteral("daily"),
                QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact)), timestamp, timestamp});
    }
    run(db, "DROP TABLE daily_energy");
}

void syncFlags(Database& db)
{
    run(db, R"sql(
ALTER TABLE ai_memory ADD COLUMN is_dirty BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE activity_log ADD COLUMN is_synced BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE ai_session ADD COLUMN is_dirty BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE ai_message ADD COLUMN is_synced BOOLEAN NOT NULL DEFAULT 0;
)sql");
    // Memories and sessions made before sync existed still have to reach the
    // backend.
    db.execute(QStringLiteral("UPDATE ai_memory SET is_dirty = ?"), {true});
    db.execute(QStringLiteral("UPDATE ai_session SET is_dirty = ?"), {true});
}

void extensibilityInfra(Database& db)
{
    run(db, R"sql(
ALTER TABLE ai_message ADD COLUMN parent_message_id TEXT REFERENCES ai_message(id) ON DELETE SET NULL;
CREATE INDEX IF NOT EXISTS idx_ai_message_parent ON ai_message(parent_message_id);
ALTER TABLE ai_message ADD COLUMN archived_at DATETIME;
)sql");

    run(db, R"sql(
CREATE TABLE mcp_connector (
    id TEXT NOT NULL PRIMARY KEY,
    name TEXT NOT NULL,
    transport TEXT NOT NULL DEFAULT 'stdio',
    command TEXT,
    args TEXT,
    url TEXT,
    env_vars TEXT,
    is_prebuilt BOOLEAN NOT NULL DEFAULT 0,
    enabled BOOLEAN NOT NULL DEFAULT 1,
    tool_permissions TEXT,
    created_at DATETIME NOT NULL,
    updated_at DATETIME NOT NULL
))sql");
}

void dayViewIndexes(Database& db)
{
    run(db, R"sql(
CREATE INDEX IF NOT EXISTS idx_activity_log_task_id ON activity_log(task_id);
CREATE INDEX IF NOT EXISTS idx_activity_log_action_timestamp ON activity_log(action, timestamp);
CREATE INDEX IF NOT EXISTS idx_task_planned_at ON task(planned_at);
)sql");
}

void createTaskSuggestion(Database& db)
{
    run(db, R"sql(
CREATE TABLE task_suggestion (
    id TEXT NOT NULL PRIMARY KEY,
    date TEXT,
    title TEXT NOT NULL,
    reason TEXT,
    source TEXT NOT NULL,
    source_ref TEXT,
    target_section TEXT,
    suggested_task_type INTEGER,
    parentable_id TEXT,
    status TEXT NOT NULL DEFAULT 'pending',
    created_at DATETIME NOT NULL,
    resolved_at DATETIME,
    accepted_task_id TEXT
))sql");

    run(db, R"sql(
CREATE INDEX IF NOT EXISTS idx_task_suggestion_date_status ON task_suggestion(date, status);
CREATE INDEX IF NOT EXISTS idx_task_suggestion_source_ref ON task_suggestion(source, source_ref);
)sql");
}

void createDailyBrief(Database& db)
{
    run(db, R"sql(
CREATE TABLE daily_brief (
    date TEXT NOT NULL PRIMARY KEY,
    content TEXT,
    generated_at DATETIME NOT NULL,
    model TEXT,
    status TEXT NOT NULL,
    error TEXT
))sql");
}

void taskPushQuarantine(Database& db)
{
    run(db, R"sql(
ALTER TABLE task ADD COLUMN sync_quarantined_at DATETIME;
ALTER TABLE task ADD COLUMN sync_last_error TEXT;
CREATE INDEX IF NOT EXISTS idx_task_sync_quarantined_at ON task(sync_quarantined_at);
)sql");
}

// Tasks that earlier builds set aside are given one more chance to push.
void clearTaskQuarantineOnce(Database& db)
{
    run(db, "UPDATE task SET sync_quarantined_at = NULL, sync_last_error = NULL "
            "WHERE sync_quarantined_at IS NOT NULL");
}

void recurrenceRules(Database& db)
{
    run(db, R"sql(
CREATE TABLE recurrence_rule (
    id TEXT NOT NULL PRIMARY KEY,
    user_id TEXT,
    mode TEXT,
    freq TEXT,
    interval INTEGER NOT NULL DEFAULT 1,
    by_weekday INTEGER,
    by_month_day INTEGER,
    by_month INTEGER,
    start_date TEXT,
    until_date TEXT,
    next_occurrence_date TEXT,
    last_spawned_on TEXT,
    spawned_count INTEGER NOT NULL DEFAULT 0,
    catch_up TEXT,
    paused_at DATETIME,
    deleted_at DATETIME,
    title TEXT,
    description TEXT,
    parentable_type TEXT,
    parentable_id TEXT,
    priority INTEGER,
    created_at DATETIME,
    updated_at DATETIME
))sql");

    run(db, R"sql(
ALTER TABLE task ADD COLUMN recurrence_rule_id TEXT;
ALTER TABLE task ADD COLUMN occurrence_date TEXT;
ALTER TABLE task ADD COLUMN integration_recurring BOOLEAN NOT NULL DEFAULT 0;
CREATE INDEX IF NOT EXISTS idx_recurrence_rule_deleted_at ON recurrence_rule(deleted_at);
)sql");
}

void taskUpdatedAt(Database& db)
{
    run(db, R"sql(
ALTER TABLE task ADD COLUMN updated_at DATETIME;
CREATE INDEX IF NOT EXISTS idx_task_updated_at ON task(updated_at);
)sql");
}

void goalsModel(Database& db)
{
    run(db, R"sql(
ALTER TABLE goal ADD COLUMN status TEXT NOT NULL DEFAULT 'open';
ALTER TABLE goal ADD COLUMN year INTEGER;
ALTER TABLE goal ADD COLUMN is_focus BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE goal ADD COLUMN notes TEXT;
ALTER TABLE goal ADD COLUMN sort_index DOUBLE;
ALTER TABLE goal ADD COLUMN closed_at DATETIME;
ALTER TABLE goal ADD COLUMN updated_at DATETIME;
ALTER TABLE goal ADD COLUMN is_new BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE goal ADD COLUMN deleted_at DATETIME;
ALTER TABLE task ADD COLUMN goal_id TEXT;
ALTER TABLE project ADD COLUMN goal_id TEXT;
CREATE INDEX IF NOT EXISTS idx_task_goal_id ON task(goal_id);
)sql");

    // A goal belongs to the UTC year of its stored creation time.
    run(db, "UPDATE goal SET year = CAST(substr(created_at, 1, 4) AS INTEGER) WHERE created_at IS NOT NULL");

    // The three oldest goals that say something become the focus goals.
    db.execute(QStringLiteral("UPDATE goal SET is_focus = ? WHERE id IN (SELECT id FROM goal "
                              "WHERE trim(description) <> '' ORDER BY created_at ASC, id ASC LIMIT ?)"),
        {true, 3});

    // Goals whose ids the backend could not have made are created there anew.
    db.execute(QStringLiteral("UPDATE goal SET is_new = ?, is_dirty = ? "
                              "WHERE id <> lower(id) OR length(id) <> 36 OR substr(id, 9, 1) <> '-' "
                              "OR substr(id, 14, 1) <> '-' OR substr(id, 19, 1) <> '-' OR substr(id, 24, 1) <> '-'"),
        {true, true});
}

void taskGoalIdDirty(Database& db)
{
    run(db, "ALTER TABLE task ADD COLUMN goal_id_dirty BOOLEAN NOT NULL DEFAULT 0");
}

void projectGoalIdDirty(Database& db)
{
    run(db, "ALTER TABLE project ADD COLUMN goal_id_dirty BOOLEAN NOT NULL DEFAULT 0");
}

void createGoalReview(Database& db)
{
    run(db, R"sql(
CREATE TABLE goal_review (
    id TEXT NOT NULL PRIMARY KEY,
    reviewed_at DATETIME NOT NULL,
    is_new BOOLEAN NOT NULL DEFAULT 0
))sql");
    run(db, "CREATE INDEX IF NOT EXISTS idx_goal_review_reviewed_at ON goal_review(reviewed_at)");
}

void taskSuggestionGoalId(Database& db)
{
    run(db, "ALTER TABLE task_suggestion ADD COLUMN goal_id TEXT");
}

void createGoalsModelStart(Database& db)
{
    run(db, R"sql(
CREATE TABLE goals_model_start (
    event TEXT NOT NULL PRIMARY KEY,
    day TEXT NOT NULL
))sql");
}

void folderSortDirty(Database& db)
{
    run(db, "ALTER TABLE folder ADD COLUMN sort_dirty BOOLEAN NOT NULL DEFAULT 0");
}

void createFollowUp(Database& db)
{
    run(db, R"sql(
CREATE TABLE follow_up (
    id TEXT NOT NULL PRIMARY KEY,
    user_id TEXT,
    task_id TEXT NOT NULL,
    person_name TEXT NOT NULL,
    follow_up_on TEXT NOT NULL,
    state TEXT NOT NULL DEFAULT 'open',
    note TEXT,
    created_at DATETIME NOT NULL,
    updated_at DATETIME,
    is_dirty BOOLEAN NOT NULL DEFAULT 0,
    is_new BOOLEAN NOT NULL DEFAULT 0,
    deleted_at DATETIME
))sql");

    run(db, R"sql(
CREATE INDEX IF NOT EXISTS idx_follow_up_task_state ON follow_up(task_id, state);
CREATE INDEX IF NOT EXISTS idx_follow_up_day ON follow_up(follow_up_on);
)sql");
}

// Without IF NOT EXISTS on purpose: a stray table of that name must fail the
// migration rather than leave search on something that is not the index.
// The triggers and the fill fold ё into е (and Ё into Е), as searches do,
// so a word finds its match however it was typed.
void createTaskFullText(Database& db)
{
    run(db, R"sql(
CREATE VIRTUAL TABLE task_fts USING fts5(
    title,
    description,
    tokenize = "unicode61 remove_diacritics 2"
))sql");

    run(db, R"sql(
CREATE TRIGGER task_fts_ai AFTER INSERT ON task BEGIN
    INSERT INTO task_fts (rowid, title, description)
    VALUES (new.rowid,
            replace(replace(new.title, 'ё', 'е'), 'Ё', 'Е'),
            replace(replace(new.description, 'ё', 'е'), 'Ё', 'Е'));
END;

CREATE TRIGGER task_fts_ad AFTER DELETE ON task BEGIN
    DELETE FROM task_fts WHERE rowid = old.rowid;
END;

CREATE TRIGGER task_fts_au AFTER UPDATE OF title, description ON task BEGIN
    DELETE FROM task_fts WHERE rowid = old.rowid;
    INSERT INTO task_fts (rowid, title, description)
    VALUES (new.rowid,
            replace(replace(new.title, 'ё', 'е'), 'Ё', 'Е'),
            replace(replace(new.description, 'ё', 'е'), 'Ё', 'Е'));
END;

INSERT INTO task_fts (rowid, title, description)
SELECT rowid,
       replace(replace(title, 'ё', 'е'), 'Ё', 'Е'),
       replace(replace(description, 'ё', 'е'), 'Ё', 'Е')
FROM task;
)sql");
}

// The tag tables of older builds gave way to typed markers; their contents
// are not carried over.
void typedMarkers(Database& db)
{
    run(db, R"sql(
ALTER TABLE follow_up ADD COLUMN created_by_parse BOOLEAN NOT NULL DEFAULT 0;
DROP TABLE IF EXISTS task_tag;
DROP TABLE IF EXISTS tag;
)sql");
}

void taskDirtyFields(Database& db)
{
    run(db, "ALTER TABLE task ADD COLUMN dirty_fields INTEGER NOT NULL DEFAULT 0");
    db.execute(QStringLiteral("UPDATE task SET dirty_fields = ? WHERE is_dirty = ?"), {allTaskDirtyFields, true});
}

void createRecurrenceOp(Database& db)
{
    run(db, R"sql(
CREATE TABLE recurrence_op (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    kind TEXT NOT NULL,
    rule_id TEXT NOT NULL,
    task_id TEXT,
    mode TEXT,
    freq TEXT,
    interval INTEGER,
    by_weekday INTEGER,
    by_month_day INTEGER,
    by_month INTEGER,
    start_date TEXT,
    until_date TEXT,
    paused BOOLEAN,
    created_at DATETIME NOT NULL
))sql");

    run(db, R"sql(
CREATE INDEX IF NOT EXISTS idx_recurrence_op_rule_id ON recurrence_op(rule_id);
CREATE INDEX IF NOT EXISTS idx_recurrence_op_task_id ON recurrence_op(task_id);
)sql");
}

void createRecurrenceOpTask(Database& db)
{
    run(db, R"sql(
CREATE TABLE recurrence_op_task (
    op_seq INTEGER NOT NULL REFERENCES recurrence_op(seq) ON DELETE CASCADE,
    task_id TEXT NOT NULL,
    fields INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (op_seq, task_id)
))sql");
    run(db, "CREATE INDEX IF NOT EXISTS idx_recurrence_op_task_task_id ON recurrence_op_task(task_id)");
}

void createShare(Database& db)
{
    run(db, R"sql(
CREATE TABLE share (
    id TEXT NOT NULL PRIMARY KEY,
    task_id TEXT NOT NULL,
    token TEXT NOT NULL,
    url TEXT NOT NULL,
    created_at DATETIME NOT NULL,
    expires_at DATETIME,
    revoked_at DATETIME,
    touched_at DATETIME
))sql");
    run(db, "CREATE INDEX IF NOT EXISTS idx_share_task ON share(task_id)");
}

// A follow-up's create can reach the backend while its answer is lost, so
// the push marks when it first sent one. Rows an earlier build may already
// have sent (new, with a task the backend has) count as sent at their
// creation: a delete of one goes to the backend, where not found is fine.
void followUpCreateSent(Database& db)
{
    run(db, "ALTER TABLE follow_up ADD COLUMN create_sent_at DATETIME");
    run(db, "UPDATE follow_up SET create_sent_at = created_at\n"
            "WHERE is_new = 1 AND task_id NOT IN (SELECT id FROM task WHERE is_new = 1)");
}

// A repeat set can reach the backend while its answer is lost, so the push
// marks each set it has sent. A set an earlier build may already have sent
// (its task is on the backend) counts as sent when it was queued.
void createRecurrenceOpSent(Database& db)
{
    run(db, R"sql(
CREATE TABLE recurrence_op_sent (
    op_seq INTEGER NOT NULL PRIMARY KEY REFERENCES recurrence_op(seq) ON DELETE CASCADE,
    sent_at DATETIME NOT NULL
))sql");
    run(db, "INSERT INTO recurrence_op_sent (op_seq, sent_at)\n"
            "SELECT seq, created_at FROM recurrence_op\n"
            "WHERE kind = 'set' AND task_id IN (SELECT id FROM task WHERE is_new = 0)");
}

// Which one-time fills of history from the backend ended completely, so an
// unfinished one is tried again on a later pull.
void createPullFill(Database& db)
{
    run(db, R"sql(
CREATE TABLE pull_fill (
    name TEXT NOT NULL PRIMARY KEY,
    done INTEGER NOT NULL DEFAULT 0,
    done_at DATETIME
))sql");
}

// Indexes for reads over a long history. The trigram table is where the
// substring search takes its candidates from: it reads the text from "task"
// itself (external content), so it holds only the index, kept in step by
// triggers. Its entries are the raw text, unfolded, so a LIKE match on a
// task row is always among its candidates; positions are left out (the LIKE
// checks every candidate anyway), which keeps it a fraction of the text's
// size. The order indexes let the agent's task list, whole or of one home,
// stop after its first rows instead of sorting the table; the status columns
// ride along so a filter is checked without reading the row. With the due
// date indexed, the day's candidates (planned in the day OR due in the
// window) are two index ranges instead of a scan of every task. The two
// partial indexes hold only open and only trashed tasks: the sidebar's stale
// count reads the open ones, its trash count the trashed ones, never the
// years of finished history.
void createSearchIndexes(Database& db)
{
    run(db, R"sql(
CREATE VIRTUAL TABLE task_trigram USING fts5(
    title,
    description,
    content = 'task',
    content_rowid = 'rowid',
    tokenize = 'trigram',
    detail = 'column',
    columnsize = 0
))sql");

    run(db, R"sql(
CREATE TRIGGER task_trigram_ai AFTER INSERT ON task BEGIN
    INSERT INTO task_trigram (rowid, title, description) VALUES (new.rowid, new.title, new.description);
END;

CREATE TRIGGER task_trigram_ad AFTER DELETE ON task BEGIN
    INSERT INTO task_trigram (task_trigram, rowid, title, description)
    VALUES ('delete', old.rowid, old.title, old.description);
END;

CREATE TRIGGER task_trigram_au AFTER UPDATE OF title, description ON task BEGIN
    INSERT INTO task_trigram (task_trigram, rowid, title, description)
    VALUES ('delete', old.rowid, old.title, old.description);
    INSERT INTO task_trigram (rowid, title, description) VALUES (new.rowid, new.title, new.description);
END;

INSERT INTO task_trigram (task_trigram) VALUES ('rebuild');

CREATE INDEX IF NOT EXISTS idx_task_sort_order ON task(sort_index, created_at, id, trashed_at, completed, canceled);
CREATE INDEX IF NOT EXISTS idx_task_home_order ON task(parentable_id, parentable_type, sort_index, created_at, id);
CREATE INDEX IF NOT EXISTS idx_task_due_at ON task(due_at);
CREATE INDEX IF NOT EXISTS idx_task_open ON task(id, updated_at, created_at)
    WHERE completed = 0 AND canceled = 0 AND trashed_at IS NULL;
CREATE INDEX IF NOT EXISTS idx_task_trashed ON task(trashed_at) WHERE trashed_at IS NOT NULL;
)sql");
}

// The sidebar's Inbox count over a long history. Open unplanned tasks are a
// small part of it, and this index holds every column the count reads, so
// the count walks it without touching the table. Staleness is read from the
// activity of the recent days, a range of the second index, instead of the
// last activity of every open task.
void createInboxCountIndexes(Database& db)
{
    run(db, R"sql(
CREATE INDEX IF NOT EXISTS idx_task_open_unplanned ON task(
    someday, archived, pinned_type, parentable_type, parentable_id, created_at, updated_at, id,
    planned_at, completed, canceled, trashed_at)
    WHERE planned_at IS NULL AND completed = 0 AND canceled = 0 AND trashed_at IS NULL;
CREATE INDEX IF NOT EXISTS idx_activity_log_timestamp_task ON activity_log(timestamp, task_id);
)sql");
}

// The reads of the program's start over a long history, each bounded by what
// it shows rather than by the number of tasks. The open tasks are a small
// part of the history: the past-its-day list takes its candidates from two
// ranges of them, by planned day and by due date, and each project's count of
// open tasks is a range of the third. Unsent drafts are the few tasks made
// here and not yet uploaded; the goal links are the few tasks with a goal.
void createStartIndexes(Database& db)
{
    run(db, R"sql(
CREATE INDEX IF NOT EXISTS idx_task_open_planned ON task(planned_at)
    WHERE completed = 0 AND canceled = 0 AND trashed_at IS NULL;
CREATE INDEX IF NOT EXISTS idx_task_open_due ON task(due_at)
    WHERE completed = 0 AND canceled = 0 AND trashed_at IS NULL;
CREATE INDEX IF NOT EXISTS idx_task_open_home ON task(parentable_id, archived)
    WHERE completed = 0 AND canceled = 0 AND trashed_at IS NULL;
CREATE INDEX IF NOT EXISTS idx_task_new ON task(is_new, created_at, id) WHERE is_new = 1;
CREATE INDEX IF NOT EXISTS idx_task_goal_linked ON task(goal_id) WHERE goal_id IS NOT NULL AND goal_id != '';
)sql");
}

// The agent's list of finished tasks in the list's own order. Finished tasks
// may be few, or none, in a long history: walking the whole order index for
// its first 50 would read every task, this one holds only the finished ones.
void createDoneOrderIndex(Database& db)
{
    run(db, R"sql(
CREATE INDEX IF NOT EXISTS idx_task_done_order ON task(sort_index, created_at, id)
    WHERE trashed_at IS NULL AND (completed = 1 OR canceled = 1)
)sql");
}

}  // namespace

void registerAll(Migrator& migrator)
{
    // The identifiers are recorded in every database file: never rename one,
    // never edit a shipped body, only append. The numbers inside them are
    // names, not positions.
    migrator.registerMigration(QStringLiteral("v1_create_tables"), createTables);
    migrator.registerMigration(QStringLiteral("v2_activity_log_ai_sessions"), createActivityLogAndAISessions);
    migrator.registerMigration(QStringLiteral("v3_pemmo_session_architecture"), sessionArchitecture);
    migrator.registerMigration(QStringLiteral("v4_project_is_dirty"), [](Database& db) {
        run(db, "ALTER TABLE project ADD COLUMN is_dirty BOOLEAN NOT NULL DEFAULT 0");
    });
    migrator.registerMigration(QStringLiteral("addIsPartialToAIMessage"), [](Database& db) {
        run(db, "ALTER TABLE ai_message ADD COLUMN is_partial BOOLEAN NOT NULL DEFAULT 0");
    });
    migrator.registerMigration(QStringLiteral("addDailyEnergyTable"), createDailyEnergy);
    migrator.registerMigration(QStringLiteral("v5_migrate_daily_energy"), migrateDailyEnergy);
    migrator.registerMigration(QStringLiteral("v6_sync_flags"), syncFlags);
    migrator.registerMigration(QStringLiteral("v7_extensibility_infra"), extensibilityInfra);
    migrator.registerMigration(QStringLiteral("v8_day_view_indexes"), dayViewIndexes);
    migrator.registerMigration(QStringLiteral("v9_task_suggestion"), createTaskSuggestion);
    migrator.registerMigration(QStringLiteral("v10_daily_brief"), createDailyBrief);
    migrator.registerMigration(QStringLiteral("v11_task_push_quarantine"), taskPushQuarantine);
    migrator.registerMigration(QStringLiteral("v12_clear_task_quarantine_once"), clearTaskQuarantineOnce);
    migrator.registerMigration(QStringLiteral("v13_recurrence_rules"), recurrenceRules);
    migrator.registerMigration(QStringLiteral("v14_task_updated_at"), taskUpdatedAt);
    migrator.registerMigration(QStringLiteral("v15_goals_model"), goalsModel);
    migrator.registerMigration(QStringLiteral("v16_task_goal_id_dirty"), taskGoalIdDirty);
    migrator.registerMigration(QStringLiteral("v17_project_goal_id_dirty"), projectGoalIdDirty);
    migrator.registerMigration(QStringLiteral("v18_goal_review"), createGoalReview);
    migrator.registerMigration(QStringLiteral("v19_task_suggestion_goal_id"), taskSuggestionGoalId);
    migrator.registerMigration(QStringLiteral("v20_goals_model_start"), createGoalsModelStart);
    migrator.registerMigration(QStringLiteral("v21_folder_project_upload"), FolderProjectMigration::migrate);
    migrator.registerMigration(QStringLiteral("v22_folder_sort_dirty"), folderSortDirty);
    migrator.registerMigration(QStringLiteral("v23_follow_up"), createFollowUp);
    migrator.registerMigration(QStringLiteral("v24_task_fts"), createTaskFullText);
    migrator.registerMigration(QStringLiteral("v25_typed_markers"), typedMarkers);
    migrator.registerMigration(QStringLiteral("v26_task_dirty_fields"), taskDirtyFields);
    migrator.registerMigration(QStringLiteral("v27_recurrence_op"), createRecurrenceOp);
    migrator.registerMigration(QStringLiteral("v28_recurrence_op_task"), createRecurrenceOpTask);
    migrator.registerMigration(QStringLiteral("v29_share"), createShare);
    migrator.registerMigration(QStringLiteral("v30_pull_fill"), createPullFill);
    migrator.registerMigration(QStringLiteral("v31_search_indexes"), createSearchIndexes);
    migrator.registerMigration(QStringLiteral("v32_follow_up_create_sent"), followUpCreateSent);
    migrator.registerMigration(QStringLiteral("v33_inbox_count_indexes"), createInboxCountIndexes);
    migrator.registerMigration(QStringLiteral("v34_start_indexes"), createStartIndexes);
    migrator.registerMigration(QStringLiteral("v35_done_order_index"), createDoneOrderIndex);
    // Tells the file apart from another made the same way (see
    // LogOwnership::stampIn); a new file gets its number here too.
    migrator.registerMigration(QStringLiteral("v36_file_number"), LogOwnership::stamp);
    migrator.registerMigration(QStringLiteral("v37_recurrence_op_sent"), createRecurrenceOpSent);
}

}  // namespace wendril::Migrations
