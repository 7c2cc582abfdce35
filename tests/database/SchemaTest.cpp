#include "database/DatabaseManager.h"
#include "sql/DatabaseQueue.h"
#include "sql/Migrator.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace wendril {
namespace {

// The database's shape after every migration, written down on its own rather
// than derived from the migrations, so that a slip on either side shows.
// Everything is stated as SQLite's pragmas report it: declared type as
// written, default as its SQL text, primary-key position counted from 1.

constexpr bool notNull = true;
// These names stand in for bare true, false and nullptr, so that a row of the description reads
// much like the column's SQL declaration.
constexpr bool nullable = false;
constexpr const char* noDefault = nullptr;

// The expected side of a column. The description fills it by position, so reordering these fields
// would silently swap meanings or stop the lists from compiling. The texts are plain ASCII
// literals, which is why they can be read as Latin-1 when compared.
struct Column {
    const char* name;
    const char* type;
    // Shares its name with the constant above. The rows of the description are written outside
    // this struct, so there the name means the constant.
    bool notNull;
    const char* defaultValue;  // SQL text of the default, nullptr for none
    // A key over several columns numbers them in key order: recurrence_op_task has 1 for op_seq
    // and 2 for task_id.
    int primaryKeyPosition;    // 0 outside the primary key
};

// The expected side of a single-column reference. The two actions are spelled as SQLite reports
// them, so a reference declared without an ON DELETE or ON UPDATE clause is written here as NO
// ACTION, not left empty.
struct ForeignKey {
    const char* from;
    const char* parentTable;
    const char* parentColumn;
    const char* onDelete;
    const char* onUpdate;
};

// The expected side of an index made by CREATE INDEX. The columns are in key order, because an
// index on task_id then state serves other lookups than one on state then task_id. Indexes that
// SQLite creates for primary keys are not listed here, since compareIndexes skips them.
struct Index {
    const char* name;
    QStringList columns;
    // Compared as a yes or no against the partial flag SQLite reports; the WHERE clause itself is
    // not part of the description.
    bool partial = false;  // over the rows its WHERE clause keeps
};

// One table with everything compared about it. Columns stand in physical order, whereas foreign
// keys, indexes and triggers are compared as sets and may be listed in any order. Triggers are
// given by name; what the full-text ones do is covered by the behaviour tests further down.
struct Table {
    const char* name;
    std::vector<Column> columns;
    std::vector<ForeignKey> foreignKeys;
    std::vector<Index> indexes;
    QStringList triggers;
};

// Holds the description in a function-local static, built on the first call and kept until the
// program ends, so the returned reference stays valid and later calls cost nothing.
const std::vector<Table>& referenceTables()
{
    // ALTER TABLE ADD COLUMN puts a new column last, so a column added by such a migration belongs
    // at the end of its table's list here, not beside related ones. In task, for example, the
    // later goal_id follows updated_at, far from parentable_id.
    static const std::vector<Table> tables = {
        {"task",
            {
                {"id", "TEXT", notNull, noDefault, 1},
                {"title", "TEXT", notNull, noDefault, 0},
                {"description", "TEXT", nullable, noDefault, 0},
                {"sort_index", "DOUBLE", nullable, noDefault, 0},
                {"sort_index_pinned", "DOUBLE", nullable, noDefault, 0},
                {"pinned_type", "INTEGER", nullable, noDefault, 0},
                {"pinned_at", "DATETIME", nullable, noDefault, 0},
                {"priority", "INTEGER", nullable, noDefault, 0},
                {"task_type", "INTEGER", nullable, noDefault, 0},
                {"state_id", "TEXT", nullable, noDefault, 0},
                {"parentable_id", "TEXT", nullable, noDefault, 0},
                {"parentable_type", "TEXT", nullable, noDefault, 0},
                {"integration_type", "TEXT", nullable, noDefault, 0},
                {"integration_id", "TEXT", nullable, noDefault, 0},
                {"integration_meta", "TEXT", nullable, noDefault, 0},
                {"completed", "BOOLEAN", notNull, "0", 0},
                {"completed_at", "DATETIME", nullable, noDefault, 0},
                {"archived", "BOOLEAN", notNull, "0", 0},
                {"archived_at", "DATETIME", nullable, noDefault, 0},
                {"canceled", "BOOLEAN", notNull, "0", 0},
                {"canceled_at", "DATETIME", nullable, noDefault, 0},
                {"someday", "BOOLEAN", notNull, "0", 0},
                {"someday_at", "DATETIME", nullable, noDefault, 0},
                {"trashed_at", "DATETIME", nullable, noDefault, 0},
                {"planned_at", "DATETIME", nullable, noDefault, 0},
                {"due_at", "DATETIME", nullable, noDefault, 0},
                {"created_at", "DATETIME", notNull, noDefault, 0},
                {"is_dirty", "BOOLEAN", notNull, "0", 0},
                {"is_new", "BOOLEAN", notNull, "0", 0},
                {"sync_quarantined_at", "DATETIME", nullable, noDefault, 0},
                {"sync_last_error", "TEXT", nullable, noDefault, 0},
                {"recurrence_rule_id", "TEXT", nullable, noDefault, 0},
                {"occurrence_date", "TEXT", nullable, noDefault, 0},
                {"integration_recurring", "BOOLEAN", notNull, "0", 0},
                {"updated_at", "DATETIME", nullable, noDefault, 0},
                {"goal_id", "TEXT", nullable, noDefault, 0},
                {"goal_id_dirty", "BOOLEAN", notNull, "0", 0},
                {"dirty_fields", "INTEGER", notNull, "0", 0},
            },
            {},
            {
                {"idx_task_planned_at", {"planned_at"}},
                {"idx_task_sync_quarantined_at", {"sync_quarantined_at"}},
                {"idx_task_updated_at", {"updated_at"}},
                {"idx_task_goal_id", {"goal_id"}},
                {"idx_task_sort_order", {"sort_index", "created_at", "id", "trashed_at", "completed", "canceled"}},
                {"idx_task_home_order", {"parentable_id", "parentable_type", "sort_index", "created_at", "id"}},
                {"idx_task_due_at", {"due_at"}},
                {"idx_task_open", {"id", "updated_at", "created_at"}, true},
                {"idx_task_trashed", {"trashed_at"}, true},
                {"idx_task_open_unplanned",
                    {"someday", "archived", "pinned_type", "parentable_type", "parentable_id", "created_at",
                        "updated_at", "id", "planned_at", "completed", "canceled", "trashed_at"},
                    true},
                {"idx_task_open_planned", {"planned_at"}, true},
                {"idx_task_open_due", {"due_at"}, true},
                {"idx_task_open_home", {"parentable_id", "archived"}, true},
                {"idx_task_new", {"is_new", "created_at", "id"}, true},
                {"idx_task_goal_linked", {"goal_id"}, true},
                {"idx_task_done_order", {"sort_index", "created_at", "id"}, true},
            },
            {"task_fts_ai", "task_fts_ad", "task_fts_au", "task_trigram_ai", "task_trigram_ad", "task_trigram_au"}},

        {"folder",
            {
                {"id", "TEXT", notNull, noDefault, 1},
                {"name", "TEXT", notNull, noDefault, 0},
                {"percentage", "DOUBLE", nullable, noDefault, 0},
                {"sort_index", "DOUBLE", nullable, noDefault, 0},
                {"created_at", "DATETIME", notNull, noDefault, 0},
                {"integration_meta", "TEXT", nullable, noDefault, 0},
                {"is_dirty", "BOOLEAN", notNull, "0", 0},
                {"is_new", "BOOLEAN", notNull, "0", 0},
                {"deleted_at", "DATETIME", nullable, noDefault, 0},
                {"create_sent_at", "DATETIME", nullable, noDefault, 0},
                {"sort_dirty", "BOOLEAN", notNull, "0", 0},
            },
            {}, {}, {}},

        {"project",
            {
                {"id", "TEXT", notNull, noDefault, 1},
                {"name", "TEXT", notNull, noDefault, 0},
                {"color", "TEXT", nullable, noDefault, 0},
                {"integration_type", "TEXT", nullable, noDefault, 0},
                {"created_at", "DATETIME", notNull, noDefault, 0},
                {"folder_id", "TEXT", nullable, noDefault, 0},
                {"completed_at", "DATETIME", nullable, noDefault, 0},
                {"completed", "BOOLEAN", notNull, "0", 0},
                {"archived_at", "DATETIME", nullable, noDefault, 0},
                {"archived", "BOOLEAN", notNull, "0", 0},
                {"sort_index", "DOUBLE", nullable, noDefault, 0},
                {"integration_id", "TEXT", nullable, noDefault, 0},
                {"integration_meta", "TEXT", nullable, noDefault, 0},
                {"is_dirty", "BOOLEAN", notNull, "0", 0},
                {"goal_id", "TEXT", nullable, noDefault, 0},
                {"goal_id_dirty", "BOOLEAN", notNull, "0", 0},
                {"is_new", "BOOLEAN", notNull, "0", 0},
                {"deleted_at", "DATETIME", nullable, noDefault, 0},
                {"create_sent_at", "DATETIME", nullable, noDefault, 0},
                {"name_dirty", "BOOLEAN", notNull, "0", 0},
                {"placement_dirty", "BOOLEAN", notNull, "0", 0},
            },
            {{"folder_id", "folder", "id", "NO ACTION", "NO ACTION"}}, {}, {}},

        {"goal",
            {
                {"id", "TEXT", notNull, noDefault, 1},
                {"user_id", "TEXT", nullable, noDefault, 0},
                {"folder_id", "TEXT", nullable, noDefault, 0},
                {"description", "TEXT", notNull, noDefault, 0},
                {"created_at", "DATETIME", notNull, noDefault, 0},
                {"is_dirty", "BOOLEAN", notNull, "0", 0},
                {"status", "TEXT", notNull, "'open'", 0},
                {"year", "INTEGER", nullable, noDefault, 0},
                {"is_focus", "BOOLEAN", notNull, "0", 0},
                {"notes", "TEXT", nullable, noDefault, 0},
                {"sort_index", "DOUBLE", nullable, noDefault, 0},
                {"closed_at", "DATETIME", nullable, noDefault, 0},
                {"updated_at", "DATETIME", nullable, noDefault, 0},
                {"is_new", "BOOLEAN", notNull, "0", 0},
                {"deleted_at", "DATETIME", nullable, noDefault, 0},
            },
            {{"folder_id", "folder", "id", "NO ACTION", "NO ACTION"}}, {}, {}},

        {"goal_review",
            {
                {"id", "TEXT", notNull, noDefault, 1},
                {"reviewed_at", "DATETIME", notNull, noDefault, 0},
                {"is_new", "BOOLEAN", notNull, "0", 0},
            },
            {}, {{"idx_goal_review_reviewed_at", {"reviewed_at"}}}, {}},

        {"goals_model_start",
            {
                {"event", "TEXT", notNull, noDefault, 1},
                {"day", "TEXT", notNull, noDefault, 0},
            },
            {}, {}, {}},

        {"follow_up",
            {
                {"id", "TEXT", notNull, noDefault, 1},
                {"user_id", "TEXT", nullable, noDefault, 0},
                {"task_id", "TEXT", notNull, noDefault, 0},
                {"person_name", "TEXT", notNull, noDefault, 0},
                {"follow_up_on", "TEXT", notNull, noDefault, 0},
                {"state", "TEXT", notNull, "'open'", 0},
                {"note", "TEXT", nullable, noDefault, 0},
                {"created_at", "DATETIME", notNull, noDefault, 0},
                {"updated_at", "DATETIME", nullable, noDefault, 0},
                {"is_dirty", "BOOLEAN", notNull, "0", 0},
                {"is_new", "BOOLEAN", notNull, "0", 0},
                {"deleted_at", "DATETIME", nullable, noDefault, 0},
                {"created_by_parse", "BOOLEAN", notNull, "0", 0},
                {"create_sent_at", "DATETIME", nullable, noDefault, 0},
            },
            {},
            {
                {"idx_follow_up_task_state", {"task_id", "state"}},
                {"idx_follow_up_day", {"follow_up_on"}},
            },
            {}},

        {"task_suggestion",
            {
                {"id", "TEXT", notNull, noDefault, 1},
                {"date", "TEXT", nullable, noDefault, 0},
                {"title", "TEXT", notNull, noDefault, 0},
                {"reason", "TEXT", nullable, noDefault, 0},
                {"source", "TEXT", notNull, noDefault, 0},
                {"source_ref", "TEXT", nullable, noDefault, 0},
                {"target_section", "TEXT", nullable, noDefault, 0},
                {"suggested_task_type", "INTEGER", nullable, noDefault, 0},
                {"parentable_id", "TEXT", nullable, noDefault, 0},
                {"status", "TEXT", notNull, "'pending'", 0},
                {"created_at", "DATETIME", notNull, noDefault, 0},
                {"resolved_at", "DATETIME", nullable, noDefault, 0},
                {"accepted_task_id", "TEXT", nullable, noDefault, 0},
                {"goal_id", "TEXT", nullable, noDefault, 0},
            },
            {},
            {
                {"idx_task_suggestion_date_status", {"date", "status"}},
                {"idx_task_suggestion_source_ref", {"source", "source_ref"}},
            },
            {}},

        {"activity_log",
            {
                {"id", "TEXT", notNull, noDefault, 1},
                {"task_id", "TEXT", notNull, noDefault, 0},
                {"action", "TEXT", notNull, noDefault, 0},
                {"actor", "TEXT", notNull, "'user'", 0},
                {"context", "TEXT", notNull, "'manual'", 0},
                {"details", "TEXT", nullable, noDefault, 0},
                {"timestamp", "DATETIME", notNull, noDefault, 0},
                {"is_synced", "BOOLEAN", notNull, "0", 0},
            },
            {},
            {
                {"idx_activity_log_task_id", {"task_id"}},
                {"idx_activity_log_action_timestamp", {"action", "timestamp"}},
                {"idx_activity_log_timestamp_task", {"timestamp", "task_id"}},
            },
            {}},

        {"ai_session",
            {
                {"id", "TEXT", notNull, noDefault, 1},
                {"type", "TEXT", notNull, noDefault, 0},
                {"task_id", "TEXT", nullable, noDefault, 0},
                {"week_start", "TEXT", nullable, noDefault, 0},
                {"created_at", "DATETIME", notNull, noDefault, 0},
                {"updated_at", "DATETIME", notNull, noDefault, 0},
                {"name", "TEXT", nullable, noDefault, 0},
                {"is_dirty", "BOOLEAN", notNull, "0", 0},
            },
            {}, {}, {}},

        {"ai_message",
            {
                {"id", "TEXT", notNull, noDefault, 1},
                {"session_id", "TEXT", notNull, noDefault, 0},
                {"role", "TEXT", notNull, noDefault, 0},
                {"content", "TEXT", notNull, noDefault, 0},
                {"timestamp", "DATETIME", notNull, noDefault, 0},
                {"is_partial", "BOOLEAN", notNull, "0", 0},
                {"is_synced", "BOOLEAN", notNull, "0", 0},
                {"parent_message_id", "TEXT", nullable, noDefault, 0},
                {"archived_at", "DATETIME", nullable, noDefault, 0},
            },
            {
                {"session_id", "ai_session", "id", "CASCADE", "NO ACTION"},
                {"parent_message_id", "ai_message", "id", "SET NULL", "NO ACTION"},
            },
            {{"idx_ai_message_parent", {"parent_message_id"}}}, {}},

        {"ai_memory",
            {
                {"id", "TEXT", notNull, noDefault, 1},
                {"type", "TEXT", notNull, noDefault, 0},
                {"content", "TEXT", notNull, noDefault, 0},
                {"created_at", "DATETIME", notNull, noDefault, 0},
                {"updated_at", "DATETIME", notNull, noDefault, 0},
                {"is_dirty", "BOOLEAN", notNull, "0", 0},
            },
            {}, {}, {}},

        {"daily_brief",
            {
                {"date", "TEXT", notNull, noDefault, 1},
                {"content", "TEXT", nullable, noDefault, 0},
                {"generated_at", "DATETIME", notNull, noDefault, 0},
                {"model", "TEXT", nullable, noDefault, 0},
                {"status", "TEXT", notNull, noDefault, 0},
                {"error", "TEXT", nullable, noDefault, 0},
            },
            {}, {}, {}},

        {"mcp_connector",
            {
                {"id", "TEXT", notNull, noDefault, 1},
                {"name", "TEXT", notNull, noDefault, 0},
                {"transport", "TEXT", notNull, "'stdio'", 0},
                {"command", "TEXT", nullable, noDefault, 0},
                {"args", "TEXT", nullable, noDefault, 0},
                {"url", "TEXT", nullable, noDefault, 0},
                {"env_vars", "TEXT", nullable, noDefault, 0},
                {"is_prebuilt", "BOOLEAN", notNull, "0", 0},
                {"enabled", "BOOLEAN", notNull, "1", 0},
                {"tool_permissions", "TEXT", nullable, noDefault, 0},
                {"created_at", "DATETIME", notNull, noDefault, 0},
                {"updated_at", "DATETIME", notNull, noDefault, 0},
            },
            {}, {}, {}},

        {"calendarEvent",
            {
                {"id", "TEXT", notNull, noDefault, 1},
                {"summary", "TEXT", nullable, noDefault, 0},
                {"description", "TEXT", nullable, noDefault, 0},
                {"location", "TEXT", nullable, noDefault, 0},
                {"start_at", "DATETIME", nullable, noDefault, 0},
                {"end_at", "DATETIME", nullable, noDefault, 0},
                {"start_date", "TEXT", nullable, noDefault, 0},
                {"all_day", "BOOLEAN", notNull, "0", 0},
                {"status", "TEXT", nullable, noDefault, 0},
                {"transparency", "TEXT", nullable, noDefault, 0},
                {"event_type", "TEXT", nullable, noDefault, 0},
                {"conference_url", "TEXT", nullable, noDefault, 0},
                {"html_link", "TEXT", nullable, noDefault, 0},
                {"attendees_count", "INTEGER", nullable, noDefault, 0},
                {"self_response_status", "TEXT", nullable, noDefault, 0},
                {"calendar_name", "TEXT", nullable, noDefault, 0},
                {"calendar_color", "TEXT", nullable, noDefault, 0},
                {"account_email", "TEXT", nullable, noDefault, 0},
            },
            {}, {}, {}},

        {"stat",
            {
                {"id", "TEXT", notNull, noDefault, 1},
                {"completed_amount", "INTEGER", nullable, noDefault, 0},
                {"started_at", "DATETIME", nullable, noDefault, 0},
                {"ended_at", "DATETIME", nullable, noDefault, 0},
                {"parentable_type", "TEXT", nullable, noDefault, 0},
                {"parentable_id", "TEXT", nullable, noDefault, 0},
            },
            {}, {}, {}},

        {"workflowState",
            {
                {"id", "TEXT", notNull, noDefault, 1},
                {"name", "TEXT", notNull, noDefault, 0},
                {"color", "TEXT", nullable, noDefault, 0},
                {"sort_index", "DOUBLE", nullable, noDefault, 0},
                {"integration_kind", "TEXT", nullable, noDefault, 0},
            },
            {}, {}, {}},

        {"thingsSnapshot",
            {
                {"id", "INTEGER", nullable, noDefault, 1},
                {"snapshotData", "BLOB", notNull, noDefault, 0},
                {"createdAt", "DATETIME", notNull, noDefault, 0},
            },
            {}, {}, {}},

        {"recurrence_rule",
            {
                {"id", "TEXT", notNull, noDefault, 1},
                {"user_id", "TEXT", nullable, noDefault, 0},
                {"mode", "TEXT", nullable, noDefault, 0},
                {"freq", "TEXT", nullable, noDefault, 0},
                {"interval", "INTEGER", notNull, "1", 0},
                {"by_weekday", "INTEGER", nullable, noDefault, 0},
                {"by_month_day", "INTEGER", nullable, noDefault, 0},
                {"by_month", "INTEGER", nullable, noDefault, 0},
                {"start_date", "TEXT", nullable, noDefault, 0},
                {"until_date", "TEXT", nullable, noDefault, 0},
                {"next_occurrence_date", "TEXT", nullable, noDefault, 0},
                {"last_spawned_on", "TEXT", nullable, noDefault, 0},
                {"spawned_count", "INTEGER", notNull, "0", 0},
                {"catch_up", "TEXT", nullable, noDefault, 0},
                {"paused_at", "DATETIME", nullable, noDefault, 0},
                {"deleted_at", "DATETIME", nullable, noDefault, 0},
                {"title", "TEXT", nullable, noDefault, 0},
                {"description", "TEXT", nullable, noDefault, 0},
                {"parentable_type", "TEXT", nullable, noDefault, 0},
                {"parentable_id", "TEXT", nullable, noDefault, 0},
                {"priority", "INTEGER", nullable, noDefault, 0},
                {"created_at", "DATETIME", nullable, noDefault, 0},
                {"updated_at", "DATETIME", nullable, noDefault, 0},
            },
            {}, {{"idx_recurrence_rule_deleted_at", {"deleted_at"}}}, {}},

        {"recurrence_op",
            {
                {"seq", "INTEGER", nullable, noDefault, 1},
                {"kind", "TEXT", notNull, noDefault, 0},
                {"rule_id", "TEXT", notNull, noDefault, 0},
                {"task_id", "TEXT", nullable, noDefault, 0},
                {"mode", "TEXT", nullable, noDefault, 0},
                {"freq", "TEXT", nullable, noDefault, 0},
                {"interval", "INTEGER", nullable, noDefault, 0},
                {"by_weekday", "INTEGER", nullable, noDefault, 0},
                {"by_month_day", "INTEGER", nullable, noDefault, 0},
                {"by_month", "INTEGER", nullable, noDefault, 0},
                {"start_date", "TEXT", nullable, noDefault, 0},
                {"until_date", "TEXT", nullable, noDefault, 0},
                {"paused", "BOOLEAN", nullable, noDefault, 0},
                {"created_at", "DATETIME", notNull, noDefault, 0},
            },
            {},
            {
                {"idx_recurrence_op_rule_id", {"rule_id"}},
                {"idx_recurrence_op_task_id", {"task_id"}},
            },
            {}},

        {"recurrence_op_task",
            {
                {"op_seq", "INTEGER", notNull, noDefault, 1},
                {"task_id", "TEXT", notNull, noDefault, 2},
                {"fields", "INTEGER", notNull, "0", 0},
            },
            {{"op_seq", "recurrence_op", "seq", "CASCADE", "NO ACTION"}},
            {{"idx_recurrence_op_task_task_id", {"task_id"}}}, {}},

        {"recurrence_op_sent",
            {
                {"op_seq", "INTEGER", notNull, noDefault, 1},
                {"sent_at", "DATETIME", notNull, noDefault, 0},
            },
            {{"op_seq", "recurrence_op", "seq", "CASCADE", "NO ACTION"}}, {}, {}},

        {"share",
            {
                {"id", "TEXT", notNull, noDefault, 1},
                {"task_id", "TEXT", notNull, noDefault, 0},
                {"token", "TEXT", notNull, noDefault, 0},
                {"url", "TEXT", notNull, noDefault, 0},
                {"created_at", "DATETIME", notNull, noDefault, 0},
                {"expires_at", "DATETIME", nullable, noDefault, 0},
                {"revoked_at", "DATETIME", nullable, noDefault, 0},
                {"touched_at", "DATETIME", nullable, noDefault, 0},
            },
            {}, {{"idx_share_task", {"task_id"}}}, {}},

        {"pull_fill",
            {
                {"name", "TEXT", notNull, noDefault, 1},
                {"done", "INTEGER", notNull, "0", 0},
                {"done_at", "DATETIME", nullable, noDefault, 0},
            },
            {}, {}, {}},

        {"backend_capability",
            {
                {"name", "TEXT", notNull, noDefault, 1},
                {"present", "BOOLEAN", notNull, noDefault, 0},
                {"seen_at", "DATETIME", nullable, noDefault, 0},
            },
            {}, {}, {}},
    };
    // The two full-text tables are not in this list, because their declared form is checked
    // differently; expectReferenceSchema adds their names by hand when it compares the set of
    // tables.
    return tables;
}

// Integer keys that must never be handed out twice (the snapshot history and
// the queue of repeat-rule operations, which `seq` orders).
const QStringList autoincrementTables = {"thingsSnapshot", "recurrence_op"};

// Also serves as the prefix by which schemaTableNames recognises the index's shadow tables, so a
// change of name has to reach both uses through this constant.
const QString fullTextTable = QStringLiteral("task_fts");
// The substring search's candidates: reads the task rows' own text.
const QString trigramTable = QStringLiteral("task_trigram");
// Compared as a list, so the order counts as well as the names.
const QStringList fullTextColumns = {"title", "description"};

// Tables that older builds had and the migrations must have removed.
const QStringList removedTables = {"daily_energy", "tag", "task_tag"};

// Used in two ways: against the identifiers a database has recorded, as a set, and against the
// migrator's registered list, in exact order. A new migration has to be added at the position
// where buildMigrator registers it, or the order test fails even though the migrated shape is
// right.
const QStringList migrationIdentifiers = {
    "v1_create_tables",
    "v2_activity_log_ai_sessions",
    "v3_pemmo_session_architecture",
    "v4_project_is_dirty",
    "addIsPartialToAIMessage",
    "addDailyEnergyTable",
    "v5_migrate_daily_energy",
    "v6_sync_flags",
    "v7_extensibility_infra",
    "v8_day_view_indexes",
    "v9_task_suggestion",
    "v10_daily_brief",
    "v11_task_push_quarantine",
    "v12_clear_task_quarantine_once",
    "v13_recurrence_rules",
    "v14_task_updated_at",
    "v15_goals_model",
    "v16_task_goal_id_dirty",
    "v17_project_goal_id_dirty",
    "v18_goal_review",
    "v19_task_suggestion_goal_id",
    "v20_goals_model_start",
    "v21_folder_project_upload",
    "v22_folder_sort_dirty",
    "v23_follow_up",
    "v24_task_fts",
    "v25_typed_markers",
    "v26_task_dirty_fields",
    "v27_recurrence_op",
    "v28_recurrence_op_task",
    "v29_share",
    "v30_pull_fill",
    "v31_search_indexes",
    "v32_follow_up_create_sent",
    "v33_inbox_count_indexes",
    "v34_start_indexes",
    "v35_done_order_index",
    "v36_file_number",
    "v37_recurrence_op_sent",
};

// ---- Reading the schema back ------------------------------------------------

QStringList textColumn(Database& db, const QString& sql, const Arguments& arguments = {})
{
    // Values come out in the order the query gives them, so callers that depend on an order, such
    // as those listing index columns, must ask for it with ORDER BY.
    QStringList values;
    for (QString& value : db.fetchColumn<QString>(sql, arguments))
        values << std::move(value);
    return values;
}

// The found side of a column, with the same facts as Column but owning its strings, since they
// come from query results. The optional keeps a column without a default apart from one whose
// default is an empty text or the word NULL.
struct FoundColumn {
    QString name;
    QString type;
    bool notNull = false;
    std::optional<QString> defaultValue;
    int primaryKeyPosition = 0;
};

std::vector<FoundColumn> columnsOf(Database& db, const QString& table)
{
    std::vector<FoundColumn> columns;
    for (const Row& row : db.fetchAll(
             QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid"),
             {table})) {
        // SQLite reports a missing default as NULL and an existing one as its SQL text, so the
        // NULL test has to come before the conversion to text. A text default keeps its quotes:
        // goal.status arrives as 'open' with them.
        columns.push_back({row.at(0).toText(), row.at(1).toText(), row.at(2).toInteger() != 0,
            row.at(3).isNull() ? std::nullopt : std::optional<QString>(row.at(3).toText()),
            int(row.at(4).toInteger())});
    }
    return columns;
}

// Used for messages alone. The comparison itself works on the optionals, so a column whose default
// really reads none is not mistaken for one without a default.
QString defaultText(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("none");
}

// Both the expected and the found side are turned into this one line, so comparing two strings
// compares all five properties at once. The folder reference of project becomes: folder_id ->
// folder(id) ON DELETE NO ACTION ON UPDATE NO ACTION. A change in one property therefore shows up
// as one missing and one unexpected key.
QString describeForeignKey(const QString& from, const QString& parentTable, const QString& parentColumn,
    const QString& onDelete, const QString& onUpdate)
{
    return QStringLiteral("%1 -> %2(%3) ON DELETE %4 ON UPDATE %5")
        .arg(from, parentTable, parentColumn, onDelete, onUpdate);
}

// Gives, for example, idx_follow_up_task_state (task_id, state). Since the column order is part of
// the text, the same columns in another order count as a different index.
QString describeIndex(const QString& name, const QStringList& columns)
{
    return QStringLiteral("%1 (%2)").arg(name, columns.join(QStringLiteral(", ")));
}

QStringList foreignKeysOf(Database& db, const QString& table)
{
    QStringList keys;
    for (const Row& row : db.fetchAll(QStringLiteral("SELECT \"table\", \"from\", \"to\", on_delete, on_update "
                                                     "FROM pragma_foreign_key_list(?) ORDER BY id, seq"),
             {table})) {
        const QString parent = row.at(0).toText();
        // A reference written without a column names the parent's primary key.
        QString parentColumn = row.at(2).toText();
        if (row.at(2).isNull()) {
            // Ordered by position in the key, so a parent with several key columns yields their
            // names in key order, joined by commas.
            const QString primaryKey = QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk");
            parentColumn = textColumn(db, primaryKey, {parent}).join(QStringLiteral(", "));
        }
        keys << describeForeignKey(
            row.at(1).toText(), parent, parentColumn, row.at(3).toText(), row.at(4).toText());
    }
    keys.sort();
    return keys;
}

// Reports what is in one list and not the other, as readable lines.
void compareSets(QStringList expected, QStringList found, const QString& what, QStringList& differences)
{
    // The lists are taken by value and sorted here, which gives the messages a steady order
    // without touching the caller's lists. Results are appended, so several comparisons can share
    // one list of differences. With a and b expected and b and c found, for index the lines are:
    // missing index a, unexpected index c. Repeated entries are not counted, because only
    // membership is tested.
    expected.sort();
    found.sort();
    for (const QString& item : expected) {
        if (!found.contains(item))
            differences << QStringLiteral("missing %1 %2").arg(what, item);
    }
    for (const QString& item : found) {
        if (!expected.contains(item))
            differences << QStringLiteral("unexpected %1 %2").arg(what, item);
    }
}

// Works in three passes: which names are missing or unexpected, whether the shared names stand in
// the same order, and whether the properties of each shared column agree. Splitting them keeps one
// slip from being reported several times, as a missing column takes no part in the later passes.
void compareColumns(const Table& expected, const std::vector<FoundColumn>& found, QStringList& differences)
{
    QStringList expectedNames;
    for (const Column& column : expected.columns)
        expectedNames << QString::fromLatin1(column.name);
    QStringList foundNames;
    for (const FoundColumn& column : found)
        foundNames << column.name;

    for (const Column& column : expected.columns) {
        if (!foundNames.contains(QString::fromLatin1(column.name)))
            differences << QStringLiteral("missing column %1").arg(column.name);
    }
    for (const QString& name : foundNames) {
        if (!expectedNames.contains(name))
            differences << QStringLiteral("unexpected column %1").arg(name);
    }

    // Columns are appended by later migrations, so their physical order is
    // part of the shape; compare it over the columns both sides have.
    QStringList expectedOrder;
    // Dropping the names that one side lacks leaves two lists with the same members, so a single
    // missing column is not reported as a shift of all those after it.
    for (const QString& name : expectedNames) {
        if (foundNames.contains(name))
            expectedOrder << name;
    }
    QStringList foundOrder;
    for (const QString& name : foundNames) {
        if (expectedNames.contains(name))
            foundOrder << name;
    }
    // Indexing both lists with the same counter is in range because they hold the same names and
    // SQLite allows no repeated column name in a table. The description must likewise name a
    // column once per table, or the first list would be longer than the second.
    for (qsizetype i = 0; i < expectedOrder.size(); ++i) {
        // Stops at the first mismatch, because one misplaced column displaces those after it. With
        // a, b, c expected and a, c, b found the single message is: after a expected b, found c.
        if (expectedOrder[i] != foundOrder[i]) {
            differences << QStringLiteral("column order: after %1 expected %2, found %3")
                               .arg(i == 0 ? QStringLiteral("the start") : expectedOrder[i - 1], expectedOrder[i],
                                   foundOrder[i]);
            break;
        }
    }

    // Goes through the expected columns alone; unexpected ones have nothing to be compared with
    // and were already named above.
    for (const Column& want : expected.columns) {
        const auto have = std::find_if(found.begin(), found.end(),
            [&](const FoundColumn& column) { return column.name == QLatin1String(want.name); });
        // Already reported as missing, and there is no found column to read from.
        if (have == found.end())
            continue;
        // The declared type is compared as text, case included. DOUBLE and REAL give a column the
        // same affinity in SQLite, yet swapping one for the other is reported, since the
        // description records the type as written.
        if (have->type != QLatin1String(want.type)) {
            differences << QStringLiteral("column %1: type expected %2, found %3")
                               .arg(want.name, want.type, have->type);
        }
        // SQLite reports what was declared, not what the key implies. An INTEGER PRIMARY KEY
        // without NOT NULL counts as nullable, which is why thingsSnapshot.id and
        // recurrence_op.seq are described that way although they cannot hold NULL.
        if (have->notNull != want.notNull) {
            differences << QStringLiteral("column %1: expected %2, found %3")
                               .arg(want.name, want.notNull ? "NOT NULL" : "nullable",
                                   have->notNull ? "NOT NULL" : "nullable");
        }
        // Turns nullptr into an empty optional, so that no default equals no default and a default
        // of 0 equals the text 0.
        const std::optional<QString> wantDefault =
            want.defaultValue ? std::optional<QString>(QString::fromLatin1(want.defaultValue)) : std::nullopt;
        if (have->defaultValue != wantDefault) {
            differences << QStringLiteral("column %1: default expected %2, found %3")
                               .arg(want.name, defaultText(wantDefault), defaultText(have->defaultValue));
        }
        // Catches a key whose columns are right but in another order, as well as a column that has
        // joined or left the key.
        if (have->primaryKeyPosition != want.primaryKeyPosition) {
            differences << QStringLiteral("column %1: primary-key position expected %2, found %3")
                               .arg(want.name)
                               .arg(want.primaryKeyPosition)
                               .arg(have->primaryKeyPosition);
        }
    }
}

// Checks the flags of each index row by row and leaves names and key columns to compareSets at the
// end. An index with the wrong flag but the right columns thus gives one message about the flag
// and none about being missing.
void compareIndexes(Database& db, const Table& expected, QStringList& differences)
{
    QStringList expectedIndexes;
    QStringList partialIndexes;
    for (const Index& index : expected.indexes) {
        expectedIndexes << describeIndex(QString::fromLatin1(index.name), index.columns);
        // Kept as a separate list of names because the text from describeIndex says nothing about
        // being partial.
        if (index.partial)
            partialIndexes << QString::fromLatin1(index.name);
    }

    QStringList foundIndexes;
    for (const Row& row : db.fetchAll(
             QStringLiteral("SELECT name, \"unique\", origin, partial FROM pragma_index_list(?)"), {expected.name})) {
        const QString name = row.at(0).toText();
        // Origin u marks an index that backs a UNIQUE constraint. Its name also begins with
        // sqlite_autoindex_, so this test has to come before the skip below or such constraints
        // would go unnoticed.
        if (row.at(2).toText() == QLatin1String("u"))
            differences << QStringLiteral("a UNIQUE constraint (%1); only primary keys are unique").arg(name);
        // Primary keys such as a TEXT id get an automatic index with this prefix. The description
        // leaves them out, so without the skip nearly all tables would report an unexpected index.
        if (name.startsWith(QLatin1String("sqlite_autoindex_")))
            continue;
        // Reached by indexes made with CREATE INDEX, so it catches a CREATE UNIQUE INDEX, which
        // the origin test above does not see.
        if (row.at(1).toInteger() != 0)
            differences << QStringLiteral("index %1 is UNIQUE, expected an ordinary index").arg(name);
        // Checked in both directions. A partial index where a full one is expected cannot serve
        // queries outside its condition, and a full one where a partial is expected covers rows it
        // was meant to leave out.
        if (row.at(3).toInteger() != 0 && !partialIndexes.contains(name))
            differences << QStringLiteral("index %1 is partial, expected it over every row").arg(name);
        if (row.at(3).toInteger() == 0 && partialIndexes.contains(name))
            differences << QStringLiteral("index %1 is over every row, expected it partial").arg(name);
        // Ordered by position in the index, because the description compares key order too.
        foundIndexes << describeIndex(name,
            textColumn(db, QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {name}));
    }
    compareSets(expectedIndexes, foundIndexes, QStringLiteral("index"), differences);
}

void compareDefinitionText(Database& db, const Table& expected, QStringList& differences)
{
    // If no text comes back the patterns run on an empty string and match nothing. Only a table
    // expected to be AUTOINCREMENT would then report a difference, so the caller checks first that
    // the table exists.
    const QString sql = db.fetchValue<QString>(
                              QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"),
                              {expected.name})
                            .value_or(QString());
    // Ignores case because SQL keywords may be written either way. The word boundaries in the
    // patterns keep a keyword from matching inside a longer name.
    const auto mentions = [&](const char* pattern) {
        return QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption)
            .match(sql)
            .hasMatch();
    };
    // The expectation comes from the separate list of names, so a new table with such a key has to
    // be added there as well as to the description.
    const bool wantsAutoincrement = autoincrementTables.contains(QString::fromLatin1(expected.name));
    // An ordinary integer key takes the largest existing value plus one. With keys 1, 2 and 3,
    // deleting 3 lets the next row be 3 again, while AUTOINCREMENT makes it 4. The comparison
    // works both ways, so an unplanned AUTOINCREMENT is reported too.
    if (mentions("\\bAUTOINCREMENT\\b") != wantsAutoincrement) {
        differences << (wantsAutoincrement ? QStringLiteral("the integer key is not AUTOINCREMENT, so keys are reused")
                                           : QStringLiteral("unexpected AUTOINCREMENT"));
    }
    // The full-text rows are tied to tasks through task.rowid, a column that a WITHOUT ROWID table
    // does not have.
    if (mentions("\\bWITHOUT\\s+ROWID\\b"))
        differences << QStringLiteral("declared WITHOUT ROWID, expected an ordinary rowid table");
    if (mentions("\\bCHECK\\s*\\("))
        differences << QStringLiteral("declares a CHECK constraint");
}

// Gathers the differences of one table instead of stopping at the first, so a single run shows how
// far the table has drifted. A missing table returns at once, since otherwise each of its columns,
// keys and indexes would be listed as missing too.
QStringList tableDifferences(Database& db, const Table& expected)
{
    if (!db.tableExists(QString::fromLatin1(expected.name)))
        return {QStringLiteral("the table is missing")};

    QStringList differences;
    compareColumns(expected, columnsOf(db, QString::fromLatin1(expected.name)), differences);

    // The expected keys go through the same formatter as the found ones, which is what makes the
    // two lists comparable as text.
    QStringList expectedKeys;
    for (const ForeignKey& key : expected.foreignKeys)
        expectedKeys << describeForeignKey(key.from, key.parentTable, key.parentColumn, key.onDelete, key.onUpdate);
    compareSets(expectedKeys, foreignKeysOf(db, QString::fromLatin1(expected.name)), QStringLiteral("foreign key"),
        differences);

    compareIndexes(db, expected, differences);

    // For a trigger, tbl_name is the table it fires on. A trigger with the right name but moved to
    // another table is therefore missing here and unexpected there.
    const QStringList triggers = textColumn(
        db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?"), {expected.name});
    compareSets(expected.triggers, triggers, QStringLiteral("trigger"), differences);

    compareDefinitionText(db, expected, differences);
    return differences;
}

QStringList fullTextDifferences(Database& db)
{
    const std::optional<QString> sql = db.fetchValue<QString>(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {fullTextTable});
    // Without the statement there is nothing to search, and dereferencing the optional below
    // depends on this return.
    if (!sql)
        return {QStringLiteral("the table is missing")};

    QStringList differences;
    const auto mentions = [&](const char* pattern) {
        return QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption)
            .match(*sql)
            .hasMatch();
    };
    // A virtual table has type table in sqlite_master like an ordinary one, so the module name has
    // to be looked for separately.
    if (!mentions("\\bUSING\\s+fts5\\s*\\("))
        differences << QStringLiteral("not an FTS5 table: %1").arg(*sql);
    // The separators accept blanks and both kinds of quote, because tokenizer arguments may be
    // quoted singly or as one string. The tokenize option is looked for on its own as well, so the
    // words must belong to a statement that really sets a tokenizer.
    if (!mentions("\\btokenize\\s*=") || !mentions("\\bunicode61[\\s'\"]+remove_diacritics[\\s'\"]+2\\b"))
        differences << QStringLiteral("tokenizer is not unicode61 with remove_diacritics 2: %1").arg(*sql);
    // The table keeps its own folded copy of the text; an external or empty
    // content table would hand back the task's unfolded text or nothing.
    if (mentions("\\bcontent\\s*="))
        differences << QStringLiteral("declares a content option, expected the table to store its own text: %1")
                           .arg(*sql);

    QStringList columns;
    for (const FoundColumn& column : columnsOf(db, fullTextTable))
        columns << column.name;
    if (columns != fullTextColumns) {
        differences << QStringLiteral("columns expected %1; found %2")
                           .arg(fullTextColumns.join(QStringLiteral(", ")), columns.join(QStringLiteral(", ")));
    }
    return differences;
}

// Tables and views of the schema, without SQLite's own, the full-text index's
// shadow tables and the migrator's bookkeeping.
QStringList schemaTableNames(Database& db)
{
    // Views are included on purpose of the comparison: the description has none, so one left
    // behind by a migration is reported as an unexpected table.
    QStringList names;
    for (const QString& name :
        textColumn(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view')"))) {
        // The underscore after the table name matters. It skips shadow tables such as
        // task_fts_data but lets task_fts itself through, which the caller expects to find. A new
        // ordinary table must not start with either prefix, or this check would hide it.
        if (name.startsWith(QLatin1String("sqlite_")) || name.startsWith(fullTextTable + QLatin1Char('_'))
            || name.startsWith(trigramTable + QLatin1Char('_')) || name == QLatin1String(Migrator::bookkeepingTable)) {
            continue;
        }
        names << name;
    }
    return names;
}

// Gives a std::string so that GoogleTest prints readable text on failure. An empty list becomes an
// empty string, which tests use to say that nothing matched.
std::string joined(const QStringList& list)
{
    return list.join(QStringLiteral(", ")).toStdString();
}

// Begins with a line break, so that the differences stand indented below the sentence that
// introduces them.
std::string lines(const QStringList& list)
{
    return (QStringLiteral("\n  ") + list.join(QStringLiteral("\n  "))).toStdString();
}

// Runs the complete comparison on an open database. It uses EXPECT throughout, so a broken table
// does not hide the state of the others, and it takes a DatabaseWriter so that the in-memory queue
// and the manager's connection can both be passed.
void expectReferenceSchema(DatabaseWriter& writer)
{
    writer.read([](Database& db) {
        // The full-text tables are absent from referenceTables, so they are named here; without
        // this they would show up as unexpected.
        QStringList expectedNames{fullTextTable, trigramTable};
        for (const Table& table : referenceTables())
            expectedNames << QString::fromLatin1(table.name);
        QStringList tableSet;
        compareSets(expectedNames, schemaTableNames(db), QStringLiteral("table"), tableSet);
        EXPECT_TRUE(tableSet.isEmpty()) << "the set of tables differs:" << lines(tableSet);
        // The set comparison above would also list these as unexpected. Naming them here says
        // outright that a removal did not happen.
        for (const QString& removed : removedTables)
            EXPECT_FALSE(db.tableExists(removed)) << removed.toStdString() << " still exists";

        // A table that is missing is reported twice, once in the set above and once here with its
        // name, and the loop still goes on to the next.
        for (const Table& table : referenceTables()) {
            const QStringList differences = tableDifferences(db, table);
            EXPECT_TRUE(differences.isEmpty()) << "table " << table.name << ":" << lines(differences);
        }
        const QStringList fullText = fullTextDifferences(db);
        EXPECT_TRUE(fullText.isEmpty()) << "full-text table " << fullTextTable.toStdString() << ":" << lines(fullText);

        // Compared as a set: this shows which migrations ran, not in which order. The order is
        // fixed by the test on buildMigrator.
        QStringList recorded;
        compareSets(migrationIdentifiers, Migrator::appliedIdentifiers(db).values(), QStringLiteral("migration"),
            recorded);
        EXPECT_TRUE(recorded.isEmpty()) << "the applied migrations differ:" << lines(recorded);
    });
}

// Takes the shortest way to a migrated database, the helper that the behaviour tests below start
// from, so those tests stand on a schema that has been compared here.
TEST(Schema, MigratedMemoryDatabaseHasTheReferenceShape)
{
    const std::unique_ptr<DatabaseQueue> queue = test::migratedMemoryDatabase();
    expectReferenceSchema(*queue);
}

// Repeats the comparison through DatabaseManager's own way of opening a file, which could differ
// from the test helper in how it sets up and migrates the database.
TEST(Schema, FileOpenedByTheManagerHasTheReferenceShape)
{
    // Declared before the manager and so destroyed after it: the manager is gone before its folder
    // is.
    const test::TemporaryFolder folder;
    std::unique_ptr<DatabaseManager> manager;
    try {
        manager = std::make_unique<DatabaseManager>(folder.filePath(QStringLiteral("wendril.sqlite3")),
            QStringLiteral("2026-03-06"));
    } catch (const DatabaseError& error) {
        // FAIL returns from the test, so the manager is known to be set when it is dereferenced
        // below.
        FAIL() << "opening failed: " << error.description().toStdString();
    }
    expectReferenceSchema(manager->dbWriter());
}

// Joining each list into one text with line breaks compares order, number and spelling together,
// and lets GoogleTest show the mismatch as a line-by-line difference.
TEST(Schema, MigrationsAreRegisteredInTheirFixedOrder)
{
    EXPECT_EQ(DatabaseManager::buildMigrator().identifiers().join(QLatin1Char('\n')).toStdString(),
        migrationIdentifiers.join(QLatin1Char('\n')).toStdString());
}

// ---- Behaviour the schema carries on its own --------------------------------

const QString createdAt = QStringLiteral("2026-03-06 09:00:00.000");

// Names only the columns that are NOT NULL without a default, plus the description, so flags take
// their defaults and the insert triggers run as for an ordinary row. Returns the rowid because the
// full-text row of a task carries the same one. The id must be new in the database, as it is the
// primary key.
qint64 insertTask(Database& db, const QString& id, const QString& title,
    const std::optional<QString>& description = std::nullopt)
{
    db.execute(QStringLiteral("INSERT INTO task (id, title, description, created_at) VALUES (?, ?, ?, ?)"),
        {id, title, description, createdAt});
    return db.fetchValue<qint64>(QStringLiteral("SELECT rowid FROM task WHERE id = ?"), {id}).value();
}

// Runs a full-text query and maps the hits back to task ids through the shared rowid. A hit whose
// task is gone drops out of the join, so tests on leftover index rows count task_fts directly
// instead. Sorting by id makes the result independent of ranking.
QStringList tasksMatching(Database& db, const QString& query)
{
    return textColumn(db,
        QStringLiteral("SELECT task.id FROM task_fts JOIN task ON task.rowid = task_fts.rowid "
                       "WHERE task_fts MATCH ? ORDER BY task.id"),
        {query});
}

// Reads the text as the index stores it, which can differ from the task's spelling. Empty when the
// index has no row with that rowid.
std::optional<Row> fullTextRow(Database& db, qint64 rowid)
{
    return db.fetchOne(QStringLiteral("SELECT title, description FROM task_fts WHERE rowid = ?"), {rowid});
}

// Repeats in C++ the folding expected of the stored index text: U+0451 becomes U+0435 and U+0401
// becomes U+0415, with case kept. Other accents stay, so Café is stored as it is and the tokenizer
// deals with the accent when it matches.
QString yoFolded(QString text)
{
    return text.replace(QChar(0x0451), QChar(0x0435)).replace(QChar(0x0401), QChar(0x0415));
}

// Runs the body as a write and hands back the database error it raised, or nothing if the write
// went through. Exceptions of other types are not caught and fail the test by themselves.
std::optional<DatabaseError> writeError(DatabaseWriter& writer, const std::function<void(Database&)>& body)
{
    try {
        writer.write(body);
    } catch (const DatabaseError& error) {
        return error;
    }
    return std::nullopt;
}

// A query that gives no value yields -1, which no count can equal, so it cannot pass for an
// expected 0.
qint64 countOf(DatabaseWriter& writer, const QString& sql, const Arguments& arguments = {})
{
    return writer.read([&](Database& db) { return db.fetchValue<qint64>(sql, arguments).value_or(-1); });
}

// Checks three things per case: the folded query finds the task, the task keeps its own spelling,
// and the index holds the folded text.
TEST(Schema, FullTextIndexFoldsYoAndDiacritics)
{
    struct Case {
        const char* id;
        const char* title;
        const char* description;  // nullptr for none
        const char* query;
    };
    // All cases share one database, so each query must find its own task and none of the other
    // four. Queries are typed without the accent or with the plain letter, as the stored titles
    // are not.
    const Case cases[] = {
        {"yo-small", "Купить ёлку", nullptr, "елку"},
        {"yo-capital", "Ёлочные игрушки", nullptr, "елочные"},
        {"yo-description", "Позвонить", "Спросить про ёжика", "ежика"},
        {"acute", "Café au lait", nullptr, "cafe"},
        // Letters with two diacritics lose both only with remove_diacritics 2.
        {"two-diacritics", "Phở bò", nullptr, "pho"},
    };
    const auto queue = test::migratedMemoryDatabase();
    // The inserts finish before the first query, since a query run in between could not show a
    // false match with a later case.
    queue->write([&](Database& db) {
        for (const Case& c : cases) {
            insertTask(db, QString::fromUtf8(c.id), QString::fromUtf8(c.title),
                c.description ? std::optional<QString>(QString::fromUtf8(c.description)) : std::nullopt);
        }
    });

    queue->read([&](Database& db) {
        for (const Case& c : cases) {
            // Two hits would be joined into a text with a comma and so fail, which is how the
            // comparison also proves that the task is found alone.
            EXPECT_EQ(joined(tasksMatching(db, QString::fromUtf8(c.query))), c.id)
                << c.id << " is not found, alone, by " << c.query;

            const QString title = QString::fromUtf8(c.title);
            const qint64 rowid = db.fetchValue<qint64>(QStringLiteral("SELECT rowid FROM task WHERE id = ?"),
                                       {QString::fromUtf8(c.id)})
                                     .value();
            // Folding belongs to the index; if a trigger wrote it back to the task, the user's own
            // text would be changed.
            EXPECT_EQ(db.fetchValue<QString>(QStringLiteral("SELECT title FROM task WHERE rowid = ?"), {rowid})
                          .value_or(QString())
                          .toStdString(),
                title.toStdString())
                << c.id << ": the task keeps its own spelling";
            const std::optional<Row> indexed = fullTextRow(db, rowid);
            // Leaves the lambda on failure, because the lines after it read from the row. The
            // remaining cases are then skipped too.
            ASSERT_TRUE(indexed) << c.id << " has no full-text row";
            EXPECT_EQ(indexed->at(0).toText().toStdString(), yoFolded(title).toStdString()) << c.id;
            if (c.description) {
                EXPECT_EQ(indexed->at(1).toText().toStdString(),
                    yoFolded(QString::fromUtf8(c.description)).toStdString())
                    << c.id;
            } else {
                // NULL must not turn into an empty text on its way through the folding in the
                // trigger.
                EXPECT_TRUE(indexed->at(1).isNull()) << c.id << ": a missing description stays NULL";
            }
        }
    });
}

// Pins down when the update trigger fires: for statements that set the title or description, and
// not for others, so that changes to dates or flags do not rewrite the index.
TEST(Schema, FullTextRowFollowsTitleAndDescriptionUpdatesOnly)
{
    const auto queue = test::migratedMemoryDatabase();
    const qint64 rowid = queue->write([](Database& db) { return insertTask(db, "t1", "Plan the week"); });

    // A marker written straight into the index shows whether the update
    // trigger ran: it rewrites the row from the task and wipes the marker.
    const auto markIndexedTitle = [&] {
        // Changes the index row alone; the task keeps its title, and that is where the trigger
        // later takes the text from.
        queue->write([&](Database& db) {
            db.execute(QStringLiteral("UPDATE task_fts SET title = ? WHERE rowid = ?"), {"marker", rowid});
        });
    };
    // Calling value() throws if the row has disappeared, so a trigger that deletes without
    // inserting again also fails the test.
    const auto indexedTitle = [&] {
        return queue->read([&](Database& db) { return fullTextRow(db, rowid).value().at(0).toText(); }).toStdString();
    };

    markIndexedTitle();
    queue->write([](Database& db) {
        db.execute(QStringLiteral("UPDATE task SET planned_at = ? WHERE id = ?"), {createdAt, "t1"});
    });
    EXPECT_EQ(indexedTitle(), "marker") << "an update of planned_at alone rewrote the full-text row";

    // One update and the title the index should hold after it.
    struct Case {
        const char* sql;
        Arguments arguments;
        const char* indexedTitle;
    };
    const Case rewrites[] = {
        // The trigger follows the SET list, not whether the value changed.
        {"UPDATE task SET title = title WHERE id = ?", {"t1"}, "Plan the week"},
        {"UPDATE task SET description = description WHERE id = ?", {"t1"}, "Plan the week"},
        {"UPDATE task SET title = ? WHERE id = ?", {"Review the quarter", "t1"}, "Review the quarter"},
    };
    // The marker has to be set again before each statement. After the first rewrite the index
    // already reads Plan the week, so without a new marker the second case would pass even if the
    // trigger did not run.
    for (const Case& c : rewrites) {
        markIndexedTitle();
        queue->write([&](Database& db) { db.execute(QString::fromUtf8(c.sql), c.arguments); });
        EXPECT_EQ(indexedTitle(), c.indexedTitle) << c.sql;
    }

    // The last update replaced Plan the week with Review the quarter, so the word from the old
    // title must find nothing and the new one must find the task.
    queue->read([](Database& db) {
        EXPECT_EQ(joined(tasksMatching(db, "week")), "") << "the old title is still indexed";
        EXPECT_EQ(joined(tasksMatching(db, "quarter")), "t1");
    });
    // Four rewrites of one task must still leave a single row, which shows that the trigger
    // replaces the row and does not add another.
    EXPECT_EQ(countOf(*queue, "SELECT count(*) FROM task_fts"), 1) << "one full-text row per task";
}

TEST(Schema, DeletingATaskRemovesItsFullTextRow)
{
    // Both titles contain the word water, so the later search tells the removal of one index row
    // from the loss of both.
    const auto queue = test::migratedMemoryDatabase();
    // The rowid of the second task is kept from the insert, as it can no longer be looked up by id
    // once the task is deleted.
    const qint64 rowid = queue->write([](Database& db) {
        insertTask(db, "stays", "Water the plants");
        return insertTask(db, "goes", "Water the lawn");
    });
    queue->write([](Database& db) { db.execute(QStringLiteral("DELETE FROM task WHERE id = ?"), {"goes"}); });

    // Counted in the index itself, because a search joined with task would hide a leftover row.
    EXPECT_EQ(countOf(*queue, "SELECT count(*) FROM task_fts WHERE rowid = ?", {rowid}), 0);
    queue->read([](Database& db) { EXPECT_EQ(joined(tasksMatching(db, "water")), "stays"); });
}

// Exercises the two rules on ai_message: deleting a parent message clears the link in its replies,
// while deleting a session removes its messages. SQLite enforces foreign keys per connection and
// by default not at all, so this also shows that enforcement is switched on here.
TEST(Schema, AssistantSessionsAndMessagesCascade)
{
    const auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        for (const char* session : {"s1", "s2"}) {
            db.execute(QStringLiteral("INSERT INTO ai_session (id, type, created_at, updated_at) VALUES (?, ?, ?, ?)"),
                {session, "task", createdAt, createdAt});
        }
        struct Message {
            const char* id;
            const char* session;
            const char* parent;
        };
        // The reply in s2 answers a message in s1, which separates the two rules: its link depends
        // on root, but its life depends on s2. The order matters as well, because a reply can be
        // inserted only once its parent exists.
        const Message messages[] = {
            {"root", "s1", nullptr},
            {"reply-same", "s1", "root"},
            {"reply-other", "s2", "root"},
        };
        for (const Message& m : messages) {
            db.execute(QStringLiteral("INSERT INTO ai_message (id, session_id, role, content, timestamp, "
                                      "parent_message_id) VALUES (?, ?, ?, ?, ?, ?)"),
                {m.id, m.session, "user", "Hello", createdAt, m.parent ? SqlValue(m.parent) : SqlValue()});
        }
    });

    queue->write([](Database& db) { db.execute(QStringLiteral("DELETE FROM ai_message WHERE id = ?"), {"root"}); });
    // Both replies remain with an empty link, so this count and the total below are 2.
    EXPECT_EQ(countOf(*queue, "SELECT count(*) FROM ai_message WHERE parent_message_id IS NULL"), 2)
        << "replies to a deleted message keep a link to it";
    EXPECT_EQ(countOf(*queue, "SELECT count(*) FROM ai_message"), 2) << "replies must survive their parent";

    // With root already gone, s1 still holds reply-same, which goes with it. The reply in s2
    // stays.
    queue->write([](Database& db) { db.execute(QStringLiteral("DELETE FROM ai_session WHERE id = ?"), {"s1"}); });
    EXPECT_EQ(joined(queue->read([](Database& db) {
        return textColumn(db, QStringLiteral("SELECT id FROM ai_message ORDER BY id"));
    })),
        "reply-other");
}

// The messages say pillar for a row of folder. The references from project and goal use NO ACTION,
// so the delete is refused while a row still names the folder and succeeds once the link is
// cleared.
TEST(Schema, PillarStillNamedByAProjectOrGoalCannotBeDeleted)
{
    struct Case {
        const char* table;
        const char* insertSql;
        const char* unlinkSql;
    };
    // The second column differs, name for a project and description for a goal, but the four
    // values have the same order, so one argument list fits both statements.
    const Case cases[] = {
        {"project", "INSERT INTO project (id, name, created_at, folder_id) VALUES (?, ?, ?, ?)",
            "UPDATE project SET folder_id = NULL"},
        {"goal", "INSERT INTO goal (id, description, created_at, folder_id) VALUES (?, ?, ?, ?)",
            "UPDATE goal SET folder_id = NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // A new database per case, so that the table under test is the only one naming the folder.
        const auto queue = test::migratedMemoryDatabase();
        queue->write([&](Database& db) {
            db.execute(QStringLiteral("INSERT INTO folder (id, name, created_at) VALUES (?, ?, ?)"),
                {"f1", "Health", createdAt});
            db.execute(QString::fromUtf8(c.insertSql), {"linked", "Run a marathon", createdAt, "f1"});
        });

        const auto deleteFolder = [](Database& db) {
            db.execute(QStringLiteral("DELETE FROM folder WHERE id = ?"), {"f1"});
        };
        const std::optional<DatabaseError> error = writeError(*queue, deleteFolder);
        ASSERT_TRUE(error) << "a pillar still named by a " << c.table << " was deleted";
        // This is SQLite's extended result code, so it tells a foreign-key refusal from other
        // constraint failures such as NOT NULL, which a plain SQLITE_CONSTRAINT would not.
        EXPECT_EQ(error->code(), SQLITE_CONSTRAINT_FOREIGNKEY) << error->description().toStdString();
        // The refused write must have left the folder in place.
        EXPECT_EQ(countOf(*queue, "SELECT count(*) FROM folder"), 1);

        // Clearing the link and deleting the folder work in one write as long as the link is
        // cleared first, since the key is checked at the end of each statement.
        const std::optional<DatabaseError> afterUnlink = writeError(*queue, [&](Database& db) {
            db.execute(QString::fromUtf8(c.unlinkSql));
            deleteFolder(db);
        });
        // GoogleTest evaluates the streamed message only on failure, so the optional is not read
        // when it is empty.
        EXPECT_FALSE(afterUnlink) << afterUnlink->description().toStdString();
        EXPECT_EQ(countOf(*queue, "SELECT count(*) FROM folder"), 0);
    }
}

// Shows that the cascade follows op_seq and leaves rows of other operations alone, even when they
// concern the same task.
TEST(Schema, DeletingARecurrenceOpRemovesItsTaskRows)
{
    const auto queue = test::migratedMemoryDatabase();
    const std::pair<qint64, qint64> ops = queue->write([](Database& db) {
        const auto insertOp = [&] {
            db.execute(QStringLiteral("INSERT INTO recurrence_op (kind, rule_id, created_at) VALUES (?, ?, ?)"),
                {"update", "rule-1", createdAt});
            // seq is an INTEGER PRIMARY KEY and so an alias of the rowid, which makes the last
            // inserted rowid the new operation's seq.
            return db.lastInsertRowId();
        };
        const qint64 first = insertOp();
        const qint64 second = insertOp();
        const QString insertTaskRow = QStringLiteral("INSERT INTO recurrence_op_task (op_seq, task_id) VALUES (?, ?)");
        // Task a appears under both operations. The key spans op_seq and task_id, so this is
        // allowed, and it would expose a delete that went by task.
        db.execute(insertTaskRow, {first, "a"});
        db.execute(insertTaskRow, {first, "b"});
        db.execute(insertTaskRow, {second, "a"});
        return std::pair{first, second};
    });

    queue->write([&](Database& db) {
        db.execute(QStringLiteral("DELETE FROM recurrence_op WHERE seq = ?"), {ops.first});
    });
    // The first operation had two rows and must have none left; the second keeps its one.
    EXPECT_EQ(countOf(*queue, "SELECT count(*) FROM recurrence_op_task WHERE op_seq = ?", {ops.first}), 0);
    EXPECT_EQ(countOf(*queue, "SELECT count(*) FROM recurrence_op_task WHERE op_seq = ?", {ops.second}), 1);
}

// Inserts rows without naming the flags and reads back what SQLite filled in, which checks the
// effect of the defaults rather than their declared text.
TEST(Schema, OmittedFlagsTakeTheirDefaults)
{
    const auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        insertTask(db, "t1", "Stretch");
        db.execute(
            QStringLiteral("INSERT INTO mcp_connector (id, name, created_at, updated_at) VALUES (?, ?, ?, ?)"),
            {"c1", "Files", createdAt, createdAt});
    });

    queue->read([](Database& db) {
        const Row task = db.fetchOne(QStringLiteral("SELECT * FROM task WHERE id = ?"), {"t1"}).value();
        // These are the task columns declared NOT NULL with a default of 0; a new one of that kind
        // belongs in this list.
        for (const char* column : {"completed", "archived", "canceled", "someday", "is_dirty", "is_new",
                 "integration_recurring", "goal_id_dirty", "dirty_fields"}) {
            const SqlValue& value = task[QString::fromLatin1(column)];
            EXPECT_TRUE(value == SqlValue(0)) << column << " stored " << value.toText().toStdString()
                                              << (value.isNull() ? "NULL" : "");
        }

        // These two defaults are not zero: a connector starts enabled, and its transport reads
        // back as stdio without the quotes that the declared default carries.
        const Row connector = db.fetchOne(QStringLiteral("SELECT transport, enabled FROM mcp_connector")).value();
        EXPECT_EQ(connector.at(0).toText().toStdString(), "stdio");
        EXPECT_TRUE(connector.at(1) == SqlValue(1)) << "enabled stored " << connector.at(1).toText().toStdString();
    });
}

}  // namespace
}  // namespace wendril
