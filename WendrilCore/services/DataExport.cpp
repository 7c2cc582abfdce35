/*
 * Builds one JSON document from database tables and preferences and saves it to a file. What goes
 * out is an allow-list: sections() names the tables and columns, settingsKeys() the preferences.
 * leftOut compares the first list with the tables and columns the database really has, so that
 * omissions appear in the document with a reason. Control runs from write through data to value,
 * which gathers rows, file references and omissions inside a single read call. Settings come from
 * a different store, so settings() collects them separately and the caller passes them in.
 */
#include "services/DataExport.h"

#include "notes/FileReference.h"
#include "sql/Database.h"
#include "sql/DatabaseWriter.h"
#include "sql/Statement.h"

#include <QRegularExpression>
#include <QSaveFile>
#include <QTimeZone>

#include <cmath>

namespace wendril {

namespace {

// Shared by the tasks and projects sections, so both give these columns the same names in the
// export.
const QHash<QString, QString> providerRenames{
    {QStringLiteral("integration_type"), QStringLiteral("provider")},
    {QStringLiteral("integration_id"), QStringLiteral("provider_id")},
    {QStringLiteral("integration_meta"), QStringLiteral("provider_data")},
};

// Works on a copy, so the shared table stays unchanged. A pair for a column that is already there
// replaces the shared name.
QHash<QString, QString> withProviderRenames(std::initializer_list<std::pair<const QString, QString>> more)
{
    QHash<QString, QString> renames = providerRenames;
    for (const auto& [column, name] : more)
        renames.insert(column, name);
    return renames;
}

// The reason is written into the exported document as it stands, so it has to make sense to the
// user who reads the file.
struct LeftOutTable {
    QString table;
    QString why;
};

// Tables left out on purpose. A table belongs either here or in sections(); one that is in neither
// is reported by leftOut as not known. The order here is the order of the entries in the document.
const std::vector<LeftOutTable>& leftOutTables()
{
    static const QString bookkeeping = QStringLiteral("App bookkeeping.");
    static const QString repeatEdits = QStringLiteral("Repeat edits waiting to sync. repeat_rules already has them.");
    static const QString unused = QStringLiteral("Not used by the app.");
    static const std::vector<LeftOutTable> tables{
        {QStringLiteral("calendarEvent"), QStringLiteral("A copy of your Google Calendar. It stays in Google Calendar.")},
        {QStringLiteral("thingsSnapshot"),
            QStringLiteral("A copy of Things 3 used to spot changes. Your Things items are in tasks and projects.")},
        {QStringLiteral("task_fts"), QStringLiteral("The search index: a copy of task titles and notes.")},
        {QStringLiteral("task_trigram"), QStringLiteral("The search index of words inside words.")},
        {QStringLiteral("recurrence_op"), repeatEdits},
        {QStringLiteral("recurrence_op_task"), repeatEdits},
        {QStringLiteral("recurrence_op_sent"), repeatEdits},
        {QStringLiteral("stat"), unused},
        {QStringLiteral("workflowState"), unused},
        {QStringLiteral("share"), QStringLiteral("Links to shared tasks. A link is a secret, so it is not copied.")},
        {QStringLiteral("backend_capability"), bookkeeping},
        {QStringLiteral("goals_model_start"), bookkeeping},
        // Which first pulls have filled older rows: the sync engine's own record.
        {QStringLiteral("pull_fill"), bookkeeping},
        {QStringLiteral("schema_migrations"), bookkeeping},
    };
    return tables;
}

// leftOut does not report these columns as new ones, whichever table they appear in. They share a
// single entry instead. The list does not filter the export itself: a column stays out because its
// section does not name it.
const QStringList syncColumns{QStringLiteral("is_dirty"), QStringLiteral("is_new"), QStringLiteral("is_synced"),
    QStringLiteral("dirty_fields"), QStringLiteral("goal_id_dirty"), QStringLiteral("sort_dirty"),
    QStringLiteral("name_dirty"), QStringLiteral("placement_dirty"), QStringLiteral("create_sent_at"),
    QStringLiteral("sync_quarantined_at"), QStringLiteral("sync_last_error")};
const QStringList accountColumns{QStringLiteral("user_id")};
// Full-text index tables. SQLite keeps helper tables beside such an index, named after it, and
// isShadowTable recognises them by these names.
const QStringList ftsTables{QStringLiteral("task_fts"), QStringLiteral("task_trigram")};

// Matches a Markdown link or image. Group 1 is "!" for an image and empty for a link, group 2 the
// label with its backslash escapes still in place, group 3 the target, which holds no spaces or
// parentheses. In "![Plan \[a\]](x:1)" they are "!", "Plan \[a\]" and "x:1".
const QRegularExpression& referencePattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"re((!?)\[((?:[^\]\\\n]|\\.)*)\]\(([^()\s]+)\))re"));
    Q_ASSERT(pattern.isValid());
    return pattern;
}

// SQL parameters can stand for values but not for table or column names, so names are put into the
// query text in this form. An inner quote is doubled: a"b becomes "a""b".
QString quoted(const QString& identifier)
{
    return u'"' + QString(identifier).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

struct Column {
    QString name;
    QString declaredType;  // upper case
};

std::vector<Column> columnsOf(Database& db, const QString& table)
{
    std::vector<Column> columns;
    for (const Row& row : db.fetchAll(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table}))
        columns.push_back({row.get<QString>(0), row.get<QString>(1).toUpper()});
    return columns;
}

qint64 rowCount(Database& db, const QString& table)
{
    return db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM ") + quoted(table)).value_or(0);
}

// Only these two exact declarations count. A column declared as TIMESTAMP, for instance, is
// exported as a plain number or text.
bool isDateColumn(const QString& declaredType)
{
    return declaredType == QLatin1String("DATETIME") || declaredType == QLatin1String("DATE");
}

// Chooses by the type of the stored value first and by the declared type second, because SQLite
// lets one column hold values of different types. The column argument is the database name, not
// the exported one, since labels and json are keyed by it.
ExportJSON columnValue(const SqlValue& value, const QString& column, const QString& declaredType,
    const DataExport::Section& section)
{
    switch (value.type()) {
    case SqlValue::Type::Null:
        return ExportJSON::null();
    case SqlValue::Type::Integer: {
        const qint64 number = value.toInteger();
        // Labels come before the declared type. With the tasks section, pinned_type 1 becomes
        // "other"; a number without a label, such as 7, goes on to the checks below and is not
        // lost.
        if (const auto labels = section.labels.constFind(column); labels != section.labels.constEnd()) {
            if (const auto label = labels->constFind(number); label != labels->constEnd())
                return ExportJSON::string(*label);
        }
        if (declaredType == QLatin1String("BOOLEAN"))
            return ExportJSON::boolean(number != 0);
        // Whole numbers in date columns are read as seconds since 1970 in UTC, so 86400 is
        // midnight on 2 January 1970.
        if (isDateColumn(declaredType))
            return ExportJSON::string(ExportJSON::isoString(QDateTime::fromSecsSinceEpoch(number, QTimeZone::utc())));
        return ExportJSON::integer(number);
    }
    case SqlValue::Type::Double: {
        const double number = value.toDouble();
        // Seconds with a fraction are rounded to whole milliseconds: 1.5 becomes 1500. The finite
        // check comes first because llround has no meaningful result for infinity or NaN.
        if (isDateColumn(declaredType) && std::isfinite(number))
            return ExportJSON::string(
                ExportJSON::isoString(QDateTime::fromMSecsSinceEpoch(qint64(std::llround(number * 1000)), QTimeZone::utc())));
        return ExportJSON::real(number);
    }
    case SqlValue::Type::Text: {
        const QString text = value.toText();
        // Stored JSON is nested as real JSON, not as a quoted string. Text that does not parse
        // falls through and is exported as written, so a damaged value still reaches the user.
        if (section.json.contains(column)) {
            if (std::optional<ExportJSON> parsed = ExportJSON::parse(text.toUtf8()))
                return *parsed;
        }
        // Text that readDate cannot read keeps its original spelling instead of turning into null.
        if (isDateColumn(declaredType)) {
            if (std::optional<QDateTime> date = DataExport::readDate(text))
                return ExportJSON::string(ExportJSON::isoString(*date));
        }
        return ExportJSON::string(text);
    }
    // JSON has no binary type, so the bytes go out as Base64 text, which is plain ASCII and
    // survives the Latin-1 conversion.
    case SqlValue::Type::Blob:
        return ExportJSON::string(QString::fromLatin1(value.toBlob().toBase64()));
    }
    return ExportJSON::null();
}

ExportJSON noteEntry(const QString& what, const QString& why)
{
    return ExportJSON::object({{QStringLiteral("what"), ExportJSON::string(what)},
        {QStringLiteral("why"), ExportJSON::string(why)}});
}

// Like noteEntry, with the row count added, so the reader can see how much data a table left out
// holds.
ExportJSON tableEntry(const QString& what, qint64 rows, const QString& why)
{
    return ExportJSON::object({{QStringLiteral("what"), ExportJSON::string(what)},
        {QStringLiteral("rows"), ExportJSON::integer(rows)}, {QStringLiteral("why"), ExportJSON::string(why)}});
}

}  // namespace

// The members of each entry go by position: export key, table, sort order, columns, renames, JSON
// columns, number labels, omitted columns. A new database column must be added to the columns or
// to the omitted ones; until then it is not exported and leftOut reports it. Omitted columns are
// those that can hold keys or tokens, as in connectors.
const std::vector<DataExport::Section>& DataExport::sections()
{
    using L = QHash<qint64, QString>;
    // The sequence of entries is the sequence of sections in the document. Each sort order is put
    // into SQL as written, and nearly all end in id so that rows with equal times keep a stable
    // order.
    static const std::vector<Section> all{
        {QStringLiteral("tasks"), QStringLiteral("task"), QStringLiteral("created_at, id"),
            {"id", "title", "description", "sort_index", "sort_index_pinned", "pinned_type", "pinned_at", "priority",
                "task_type", "state_id", "parentable_id", "parentable_type", "integration_type", "integration_id",
                "integration_meta", "completed", "completed_at", "archived", "archived_at", "canceled", "canceled_at",
                "someday", "someday_at", "trashed_at", "planned_at", "due_at", "created_at", "recurrence_rule_id",
                "occurrence_date", "integration_recurring", "updated_at", "goal_id"},
            withProviderRenames({{"description", "notes"}, {"sort_index_pinned", "plan_sort_index"},
                {"pinned_type", "plan_section"}, {"pinned_at", "placed_at"}, {"recurrence_rule_id", "repeat_rule_id"},
                {"integration_recurring", "repeats_in_provider"}}),
            {"integration_meta"},
            {{"pinned_type", L{{0, "big3"}, {1, "other"}, {2, "evening"}}}, {"task_type", L{{0, "note"}}}}, {}},
        {QStringLiteral("pillars"), QStringLiteral("folder"), QStringLiteral("sort_index, created_at, id"),
            {"id", "name", "percentage", "sort_index", "created_at", "integration_meta", "deleted_at"},
            {{"integration_meta", "provider_data"}}, {"integration_meta"}, {}, {}},
        {QStringLiteral("projects"), QStringLiteral("project"), QStringLiteral("sort_index, created_at, id"),
            {"id", "name", "color", "integration_type", "created_at", "folder_id", "completed_at", "completed",
                "archived_at", "archived", "sort_index", "integration_id", "integration_meta", "goal_id", "deleted_at"},
            withProviderRenames({{"folder_id", "pillar_id"}}), {"integration_meta"}, {}, {}},
        {QStringLiteral("goals"), QStringLiteral("goal"), QStringLiteral("sort_index, created_at, id"),
            {"id", "folder_id", "description", "created_at", "status", "year", "is_focus", "notes", "sort_index",
                "closed_at", "updated_at", "deleted_at"},
            {{"folder_id", "pillar_id"}, {"description", "title"}}, {}, {}, {}},
        {QStringLiteral("goal_reviews"), QStringLiteral("goal_review"), QStringLiteral("reviewed_at, id"),
            {"id", "reviewed_at"}, {}, {}, {}, {}},
        {QStringLiteral("follow_ups"), QStringLiteral("follow_up"), QStringLiteral("created_at, id"),
            {"id", "task_id", "person_name", "follow_up_on", "state", "note", "created_at", "updated_at", "deleted_at",
                "created_by_parse"},
            {}, {}, {}, {}},
        {QStringLiteral("repeat_rules"), QStringLiteral("recurrence_rule"), QStringLiteral("created_at, id"),
            {"id", "mode", "freq", "interval", "by_weekday", "by_month_day", "by_month", "start_date", "until_date",
                "next_occurrence_date", "last_spawned_on", "spawned_count", "catch_up", "paused_at", "deleted_at",
                "title", "description", "parentable_type", "parentable_id", "priority", "created_at", "updated_at"},
            {{"description", "notes"}}, {}, {}, {}},
        {QStringLiteral("history"), QStringLiteral("activity_log"), QStringLiteral("timestamp, id"),
            {"id", "task_id", "action", "actor", "context", "details", "timestamp"}, {}, {"details"}, {}, {}},
        {QStringLiteral("briefs"), QStringLiteral("daily_brief"), QStringLiteral("date"),
            {"date", "content", "generated_at", "model", "status", "error"}, {}, {"content"}, {}, {}},
        {QStringLiteral("suggestions"), QStringLiteral("task_suggestion"), QStringLiteral("created_at, id"),
            {"id", "date", "title", "reason", "source", "source_ref", "target_section", "suggested_task_type",
                "parentable_id", "status", "created_at", "resolved_at", "accepted_task_id", "goal_id"},
            {}, {}, {{"suggested_task_type", L{{0, "note"}}}}, {}},
        {QStringLiteral("pemmo_sessions"), QStringLiteral("ai_session"), QStringLiteral("created_at, id"),
            {"id", "type", "task_id", "week_start", "created_at", "updated_at", "name"}, {}, {}, {}, {}},
        {QStringLiteral("pemmo_messages"), QStringLiteral("ai_message"), QStringLiteral("timestamp, id"),
            {"id", "session_id", "role", "content", "timestamp", "is_partial", "parent_message_id", "archived_at"}, {},
            {}, {}, {}},
        {QStringLiteral("pemmo_memories"), QStringLiteral("ai_memory"), QStringLiteral("created_at, id"),
            {"id", "type", "content", "created_at", "updated_at"}, {}, {}, {}, {}},
        {QStringLiteral("connectors"), QStringLiteral("mcp_connector"), QStringLiteral("created_at, id"),
            {"id", "name", "transport", "is_prebuilt", "enabled", "tool_permissions", "created_at", "updated_at"}, {},
            {"tool_permissions"}, {}, {"command", "args", "url", "env_vars"}},
    };
    return all;
}

// A preference that is not listed here is not exported, so a new user setting has to be added by
// hand. The list also fixes the order of the fields.
const QStringList& DataExport::settingsKeys()
{
    static const QStringList keys{"theme", "appearance", "settings.weeklyReviewDay", "settings.wrapUpHour",
        "settings.weeklyReviewFoldPosition", "settings.goalReview.firstDate", "settings.goalReview.secondDate",
        "settings.pemmoEnabled", "settings.powerMode", "settings.shareAnalytics", "settings.knowledgeFolderPath",
        "settings.skillSources", "settings.disabledSkills", "settings.useClaudeCodeCredentials",
        "wendril.devAIProvider", "wendril.claudeModel", "wendril.claudeEffort", "wendril.codexModel",
        "wendril.codexModelPicked", "wendril.codexEffort"};
    return keys;
}

// The calendar decides which day the moment falls on. Zero padding makes the names sort by date: 7
// March 2025 gives "Wendril export 2025-03-07.json".
QString DataExport::defaultFileName(const QDateTime& now, const Calendar& calendar)
{
    const QDate day = calendar.day(now);
    return QString::asprintf("Wendril export %04d-%02d-%02d.json", day.year(), day.month(), day.day());
}

ExportJSON DataExport::settings(const PreferenceStore& store)
{
    ExportJSON::Object fields;
    for (const QString& key : settingsKeys()) {
        const QVariant value = store.value(key);
        // A preference that was never set is skipped, not written as null, so the document shows
        // which values were really stored.
        if (value.isValid())
            fields.push_back({key, ExportJSON::from(value)});
    }
    return ExportJSON::object(std::move(fields));
}

// Accepts a date alone or with a time down to fractions of a second, separated by a space or "T",
// and reads it as UTC. Text with a zone suffix such as "Z" does not match and gives nothing.
std::optional<QDateTime> DataExport::readDate(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Fractions past milliseconds are cut.
    const int milliseconds = match.captured(7).isEmpty() ? 0 : match.captured(7).left(3).leftJustified(3, u'0').toInt();
    // Groups that did not take part are empty and convert to 0, so "2024-05-01" means midnight.
    // The fraction is padded on the right: ".5" is 500 milliseconds, ".1239" is 123.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), milliseconds);
    // The pattern checks only the digits. 30 February or hour 25 gets this far and is rejected
    // here.
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time, QTimeZone::utc());
}

ExportJSON DataExport::rows(Database& db, const Section& section)
{
    // A database without the table still gives an empty array, so the section's key is present in
    // the document either way.
    if (!db.tableExists(section.table))
        return ExportJSON::array({});
    std::vector<Column> kept;
    // Starts from the columns the table really has, so one that is missing from this database is
    // skipped and does not break the query. The fields follow the table's column order, not the
    // order in the section.
    for (Column& column : columnsOf(db, section.table)) {
        if (section.columns.contains(column.name))
            kept.push_back(std::move(column));
    }
    // Without this the SELECT would have an empty column list, which is not valid SQL.
    if (kept.empty())
        return ExportJSON::array({});

    QStringList names;
    for (const Column& column : kept)
        names << quoted(column.name);
    Statement statement(db, QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
            + quoted(section.table) + QStringLiteral(" ORDER BY ") + section.order);
    statement.bind({});
    ExportJSON::Array result;
    while (statement.step()) {
        ExportJSON::Object fields;
        fields.reserve(kept.size());
        // The select list was built from kept, so result column i belongs to kept[i]. The two must
        // stay in step.
        for (int i = 0; i < int(kept.size()); ++i) {
            const Column& column = kept[size_t(i)];
            // Only the field name is renamed; columnValue gets the database name. For goals,
            // description is written as title.
            fields.push_back({section.renames.value(column.name, column.name),
                columnValue(statement.column(i), column.name, column.declaredType, section)});
        }
        result.push_back(ExportJSON::object(std::move(fields)));
    }
    return ExportJSON::array(std::move(result));
}

// Gives pairs of file id and label in the order they appear in the note. A file mentioned twice
// appears twice; files() merges them.
std::vector<std::pair<QString, QString>> DataExport::fileReferences(const QString& note)
{
    std::vector<std::pair<QString, QString>> found;
    QRegularExpressionMatchIterator matches = referencePattern().globalMatch(note);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const std::optional<FileReference> reference =
            FileReference::parse(match.captured(2), match.captured(3), !match.captured(1).isEmpty(), std::nullopt);
        // The pattern also matches ordinary web links, so what the target opens decides whether it
        // is kept.
        if (reference && reference->opens.kind == FileReference::Opens::Kind::WendrilFile)
            found.emplace_back(reference->opens.id, reference->label);
    }
    return found;
}

// Lists each referenced file once, with the tasks whose notes mention it. The entries hold ids,
// names and references, not the contents of the files.
ExportJSON DataExport::files(Database& db)
{
    struct File {
        QString id;
        QString name;
        QStringList taskIds;
    };
    std::vector<File> files;
    // Maps a file id to its position in files. A position stays valid when the vector grows and
    // moves its elements, while a pointer or reference would not.
    QHash<QString, size_t> index;
    // The LIKE test only narrows the rows down; fileReferences decides what is a real reference.
    // The order puts older tasks first, and with it the order of the files and their task ids.
    Statement statement(db, QStringLiteral("SELECT id, description FROM task\nWHERE description LIKE "
                                           "'%wendrilapp://file/%'\nORDER BY created_at, id"));
    statement.bind({});
    while (statement.step()) {
        const QString taskId = statement.column(0).toText();
        for (const auto& [id, label] : fileReferences(statement.column(1).toText())) {
            auto found = index.constFind(id);
            // The first mention sets the name. Later mentions with another label only add their
            // task.
            if (found == index.constEnd()) {
                found = index.insert(id, files.size());
                files.push_back({id, label, {}});
            }
            File& file = files[*found];
            // Rows come one task at a time, so a repeat within a note can only match the last id.
            // If task A mentions a file twice and task B once, the list is A, B.
            if (file.taskIds.isEmpty() || file.taskIds.last() != taskId)
                file.taskIds << taskId;
        }
    }
    ExportJSON::Array entries;
    for (const File& file : files) {
        ExportJSON::Array taskIds;
        for (const QString& taskId : file.taskIds)
            taskIds.push_back(ExportJSON::string(taskId));
        entries.push_back(ExportJSON::object({{QStringLiteral("id"), ExportJSON::string(file.id)},
            {QStringLiteral("name"), ExportJSON::string(file.name)},
            {QStringLiteral("reference"), ExportJSON::string(FileReference::wendrilFileURL(file.id))},
            {QStringLiteral("task_ids"), ExportJSON::array(std::move(taskIds))}}));
    }
    return ExportJSON::array(std::move(entries));
}

// The underscore matters: task_fts_data is a helper table of the index, while task_fts is the
// index itself and has its own entry in leftOutTables.
bool DataExport::isShadowTable(const QString& table)
{
    for (const QString& fts : ftsTables) {
        if (table.startsWith(fts + u'_'))
            return true;
    }
    return false;
}

// Explains what the export lacks, in this order: tables left out on purpose, unknown tables,
// unknown columns of exported tables, then fixed notes. Unknown names are listed rather than
// exported, so a schema change shows up here without its data going out.
ExportJSON DataExport::leftOut(Database& db)
{
    const QStringList existing = [&] {
        QStringList names;
        for (const Row& row : db.fetchAll(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                                         "name NOT LIKE 'sqlite_%' ORDER BY name")))
            names << row.get<QString>(0);
        return names;
    }();
    QSet<QString> known;
    for (const Section& section : sections())
        known.insert(section.table);
    for (const LeftOutTable& table : leftOutTables())
        known.insert(table.table);

    ExportJSON::Array entries;
    for (const LeftOutTable& table : leftOutTables()) {
        // Only tables present in this database are listed, and this check also keeps rowCount from
        // querying a table that does not exist.
        if (existing.contains(table.table))
            entries.push_back(tableEntry(table.table, rowCount(db, table.table), table.why));
    }
    for (const QString& table : existing) {
        if (!known.contains(table) && !isShadowTable(table))
            entries.push_back(
                tableEntry(table, rowCount(db, table), QStringLiteral("Not known to this version of the export.")));
    }
    for (const Section& section : sections()) {
        if (!existing.contains(section.table))
            continue;
        for (const Column& column : columnsOf(db, section.table)) {
            // Skips columns that are exported or are explained by one of the notes below. What
            // remains is new to this code, and only its name is written, not its values.
            if (section.columns.contains(column.name) || section.omitted.contains(column.name)
                || syncColumns.contains(column.name) || accountColumns.contains(column.name))
                continue;
            entries.push_back(noteEntry(section.table + u'.' + column.name,
                QStringLiteral("A new column, not checked yet: it could hold a secret.")));
        }
    }
    // These two notes are added without looking at the tables, so they appear even if no table has
    // such a column.
    entries.push_back(noteEntry(syncColumns.join(QStringLiteral(", ")), QStringLiteral("Sync bookkeeping.")));
    entries.push_back(
        noteEntry(accountColumns.join(QStringLiteral(", ")), QStringLiteral("Your account id, the same on every row.")));
    // Names the omitted columns by export key, as in "connectors: command, args, url, env_vars".
    for (const Section& section : sections()) {
        if (!section.omitted.isEmpty())
            entries.push_back(noteEntry(section.key + QStringLiteral(": ") + section.omitted.join(QStringLiteral(", ")),
                QStringLiteral("They can hold keys or tokens.")));
    }
    entries.push_back(noteEntry(QStringLiteral("Keychain"),
        QStringLiteral("Pemmo chats are included as written, so anything you pasted into Pemmo is in this file. Keys "
                       "you saved in Settings stay on this computer. So do your sign-in and email.")));
    entries.push_back(noteEntry(
        QStringLiteral("other preferences"), QStringLiteral("App state such as window layout, not choices you made.")));
    return ExportJSON::array(std::move(entries));
}

// The sections, the file list and the omissions are all read in the same call, and the document is
// put together there too. The settings and the time are arguments, so the result depends only on
// the inputs and the database.
ExportJSON DataExport::value(
    DatabaseWriter& reader, const ExportJSON& settings, const QString& appVersion, const QDateTime& now)
{
    return reader.read([&](Database& db) {
        ExportJSON::Object data;
        for (const Section& section : sections())
            data.push_back({section.key, rows(db, section)});
        // This list sits inside data. The outer member also called files holds only an explanatory
        // note.
        data.push_back({QStringLiteral("files"), files(db)});
        ExportJSON left = leftOut(db);
        data.push_back({QStringLiteral("settings"), settings});
        return ExportJSON::object({
            {QStringLiteral("format"), ExportJSON::string(format)},
            {QStringLiteral("version"), ExportJSON::integer(version)},
            {QStringLiteral("exported_at"), ExportJSON::string(ExportJSON::isoString(now))},
            {QStringLiteral("app_version"), ExportJSON::string(appVersion)},
            {QStringLiteral("files"), ExportJSON::string(filesNote)},
            {QStringLiteral("left_out"), std::move(left)},
            {QStringLiteral("data"), ExportJSON::object(std::move(data))},
        });
    });
}

QByteArray DataExport::data(
    DatabaseWriter& reader, const ExportJSON& settings, const QString& appVersion, const QDateTime& now)
{
    return value(reader, settings, appVersion, now).encoded();
}

void DataExport::write(const QString& path, DatabaseWriter& reader, const ExportJSON& settings,
    const QString& appVersion, const QDateTime& now)
{
    // The whole document is built in memory before the file is opened, so a database error leaves
    // the target untouched.
    const QByteArray bytes = data(reader, settings, appVersion, now);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed or
    // short write keeps an earlier export intact. The steps stop at the first failure, and the
    // error text then describes that step.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

QString DataExport::failureLine(const std::exception& error)
{
    // The text is read as UTF-8, which matches toStdString in write, so a translated system
    // message keeps its accents.
    return QStringLiteral("Couldn't export. ") + QString::fromUtf8(error.what());
}

}  // namespace wendril
