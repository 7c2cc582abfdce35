/*
 * Answers the tool calls of an outside agent and builds the table of tools offered to it. A call
 * passes through executeTool, the outer guard, into runTool, which offers it to the shared
 * dispatcher first, then has its arguments checked, and only then looks for a reader in the table.
 * The database readers run inside one read access and mostly give compact JSON text, while the web
 * search reader uses the supplied client and no database. The table is built once, by joining the
 * registry's served tools with the readers by name.
 */
#include "mcpserver/ServerTools.h"

#include "database/FolderQueries.h"
#include "database/TaskSearch.h"
#include "days/DayNavigation.h"
#include "models/ClientIds.h"
#include "sql/Database.h"
#include "sql/DatabaseError.h"
#include "sql/DatabaseWriter.h"
#include "writetools/LocalMCPTools.h"
#include "writetools/ToolCall.h"
#include "writetools/ToolRegistry.h"
#include "writetools/WaitingTools.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include <exception>
#include <functional>
#include <utility>

namespace wendril {

namespace WebSearchRequest {

QString url(const QString& baseAddress, const QString& query)
{
    // toPercentEncoding keeps exactly the unreserved characters by default.
    const QByteArray encoded = query.toUtf8().toPercentEncoding();
    // The encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing: the query "a&b
    // é" arrives here as "a%26b%20%C3%A9".
    return baseAddress + QStringLiteral("/?q=") + QString::fromLatin1(encoded)
        + QStringLiteral("&format=json&no_html=1");
}

std::optional<QString> abstract(const QByteArray& body)
{
    // A body that does not parse gives a null document, for which isObject() is false, so bad
    // JSON, an empty body and a top-level array all leave by the same return.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    // A missing member reads as an undefined value, which is not a string, so it needs no check of
    // its own.
    const QJsonValue value = document.object().value(QStringLiteral("AbstractText"));
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

}  // namespace WebSearchRequest

namespace WendrilMCP {

namespace {

// The fallback replaces empty bytes and bytes that are not UTF-8. Callers pass one that is itself
// valid JSON, so the client can parse the answer either way.
QString utf8Text(const QByteArray& bytes, const QString& fallback)
{
    if (bytes.isEmpty())
        return fallback;
    auto decode = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decode(bytes);
    // The decoder notes errors while it converts, so this check has to come after the conversion
    // to a QString.
    return decode.hasError() ? fallback : text;
}

// An empty array is written as "[]" as well, so the fallback reads to the client like a list
// without entries.
QString arrayText(const QJsonArray& array)
{
    return utf8Text(QJsonDocument(array).toJson(QJsonDocument::Compact), QStringLiteral("[]"));
}

QString objectText(const QJsonObject& object, const QString& fallback)
{
    return utf8Text(QJsonDocument(object).toJson(QJsonDocument::Compact), fallback);
}

ToolAnswer errorAnswer(const QString& description)
{
    // QJsonDocument escapes the text, so a quote in a tool name or an error
    // message cannot break the object.
    return {objectText(QJsonObject{{QStringLiteral("error"), description}}, QStringLiteral("{\"error\":\"\"}")), true};
}

// An argument that ToolArguments::string does not find reads as an empty string, so callers cannot
// tell a missing one from an empty one; listTasks takes both as "no filter".
QString stringArgument(const QJsonObject& input, const QString& key)
{
    return ToolArguments::string(input, key).value_or(QString());
}

// Having no context gives an explicit JSON null, so the "waiting_on" key is present in every task
// object.
QJsonValue waitingOn(const std::optional<FollowUp>& followUp)
{
    const std::optional<QJsonObject> context = PemmoWaitingToolOutput::taskContext(followUp);
    return context ? QJsonValue(*context) : QJsonValue(QJsonValue::Null);
}

std::optional<FollowUp> openFollowUpOf(const QHash<QString, FollowUp>& open, const QString& taskId)
{
    const auto found = open.constFind(taskId);
    if (found == open.cend())
        return std::nullopt;
    return *found;
}

// Grows one statement from the filters given. Placeholders are filled by position, so each filter
// must add its condition and its argument together and in the same order. With both a folder and a
// project id, the two parent types exclude each other and the list is empty.
QString listTasks(Database& db, const QJsonObject& input)
{
    QString sql = QStringLiteral(
        "SELECT id, title, planned_at, due_at, completed, canceled, someday, parentable_id, parentable_type, "
        "pinned_type FROM task WHERE trashed_at IS NULL");
    Arguments arguments;
    // Ids arrive in whatever case the agent copied them; stored folder and
    // project ids are lower case, so a real UUID is compared in lower case
    // and anything else is left alone.
    const QString folderId = stringArgument(input, QStringLiteral("folder_id"));
    if (!folderId.isEmpty()) {
        sql += QStringLiteral(" AND parentable_id = ? AND parentable_type = 'Folder'");
        arguments.push_back(ClientIds::lowercasedIfUUID(folderId));
    }
    const QString projectId = stringArgument(input, QStringLiteral("project_id"));
    if (!projectId.isEmpty()) {
        sql += QStringLiteral(" AND parentable_id = ? AND parentable_type = 'Project'");
        arguments.push_back(ClientIds::lowercasedIfUUID(projectId));
    }
    // A missing status means "active". Any value other than "active" and "completed" that gets
    // this far adds no condition, so open and finished tasks are listed together.
    const QString status =
        ToolArguments::string(input, QStringLiteral("status")).value_or(QStringLiteral("active"));
    if (status == QLatin1String("active"))
        sql += QStringLiteral(" AND completed = 0 AND canceled = 0");
    else if (status == QLatin1String("completed"))
        // A task let go counts as done.
        sql += QStringLiteral(" AND (completed = 1 OR canceled = 1)");
    // A task made by create_task has no sort index; those come first, oldest
    // first, so that which 50 are listed never depends on the scan.
    sql += QStringLiteral(" ORDER BY sort_index ASC, created_at ASC, id ASC LIMIT %1").arg(listTasksLimit);

    const std::vector<Row> rows = db.fetchAll(sql, arguments);
    // Fetched once for the whole list and then looked up by task id, instead of asking the
    // database again for each of up to 50 rows.
    const QHash<QString, FollowUp> open = LocalMCPTools::openFollowUpsByTaskId(db);
    QJsonArray array;
    for (const Row& row : rows) {
        const QString id = row.get<QString>(QStringLiteral("id"));
        array.append(QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("title"), row.get<QString>(QStringLiteral("title"))},
            {QStringLiteral("planned_at"), row[QStringLiteral("planned_at")].toText()},
            {QStringLiteral("completed"), row.get<bool>(QStringLiteral("completed"))},
            {QStringLiteral("waiting_on"), waitingOn(openFollowUpOf(open, id))},
        });
    }
    return arrayText(array);
}

// Finding no row is an ordinary result, not an exception, so readTool would not notice it; the
// error flag has to be set here. The row is matched by id alone, without the trash condition of
// listTasks.
ToolAnswer getTask(Database& db, const QJsonObject& input)
{
    const QString taskId = stringArgument(input, QStringLiteral("task_id"));
    const std::optional<Row> row = db.fetchOne(QStringLiteral("SELECT * FROM task WHERE id = ?"), {taskId});
    if (!row)
        return {taskNotFoundText, true};
    const QJsonObject object{
        {QStringLiteral("id"), row->get<QString>(QStringLiteral("id"))},
        {QStringLiteral("title"), row->get<QString>(QStringLiteral("title"))},
        {QStringLiteral("description"), (*row)[QStringLiteral("description")].toText()},
        {QStringLiteral("planned_at"), (*row)[QStringLiteral("planned_at")].toText()},
        {QStringLiteral("due_at"), (*row)[QStringLiteral("due_at")].toText()},
        {QStringLiteral("completed"), row->get<bool>(QStringLiteral("completed"))},
        {QStringLiteral("waiting_on"), waitingOn(LocalMCPTools::openFollowUp(db, taskId))},
    };
    return {objectText(object, QStringLiteral("{}")), false};
}

// Hits keep the order the search gave them. The follow-ups come from the same read access as the
// hits, so the two cannot disagree about a change made in between.
QString searchTasks(Database& db, const QJsonObject& input)
{
    const std::vector<TaskSearch::Hit> hits =
        TaskSearch::localMCP(stringArgument(input, QStringLiteral("query")), db);
    const QHash<QString, FollowUp> open = LocalMCPTools::openFollowUpsByTaskId(db);
    QJsonArray array;
    for (const TaskSearch::Hit& hit : hits) {
        array.append(QJsonObject{
            {QStringLiteral("id"), hit.id},
            {QStringLiteral("title"), hit.title},
            {QStringLiteral("waiting_on"), waitingOn(openFollowUpOf(open, hit.id))},
        });
    }
    return arrayText(array);
}

// A folder without a percentage is reported as 0, the same as one whose percentage is 0.
QString listFolders(Database& db)
{
    QJsonArray array;
    for (const Folder& folder : FolderQueries::livePillarsInOrder(db)) {
        array.append(QJsonObject{
            {QStringLiteral("id"), folder.id},
            {QStringLiteral("name"), folder.name},
            {QStringLiteral("percentage"), folder.percentage.value_or(0)},
        });
    }
    return arrayText(array);
}

// A project outside any folder carries an empty "folder_id" string, not null.
QString listProjects(Database& db)
{
    QJsonArray array;
    for (const Project& project : FolderQueries::openProjectsInOrder(db)) {
        array.append(QJsonObject{
            {QStringLiteral("id"), project.id},
            {QStringLiteral("name"), project.name},
            {QStringLiteral("folder_id"), project.folderId.value_or(QString())},
        });
    }
    return arrayText(array);
}

QString listGoals(Database& db)
{
    QJsonArray array;
    // "sort_index IS NULL" is 0 or 1, so goals without an index go last, the reverse of listTasks:
    // indexes 2, NULL, 1 come out as 1, 2, NULL. Goals with equal indexes, or with none, go by
    // creation time.
    for (const Row& row : db.fetchAll(QStringLiteral(
             "SELECT id, description, folder_id, status, year, is_focus FROM goal WHERE deleted_at IS NULL "
             "ORDER BY sort_index IS NULL, sort_index, created_at"))) {
        // Read as an optional so that a goal without a year gives null and not year 0.
        const std::optional<qint64> year = row.get<std::optional<qint64>>(QStringLiteral("year"));
        array.append(QJsonObject{
            {QStringLiteral("id"), row.get<QString>(QStringLiteral("id"))},
            {QStringLiteral("description"), row.get<QString>(QStringLiteral("description"))},
            {QStringLiteral("status"), row.get<QString>(QStringLiteral("status"))},
            {QStringLiteral("is_focus"), row.get<bool>(QStringLiteral("is_focus"))},
            {QStringLiteral("year"), year ? QJsonValue(*year) : QJsonValue(QJsonValue::Null)},
        });
    }
    return arrayText(array);
}

// A failure is looked at first and wins over any abstract. Finding nothing is a successful answer
// that names the query, not an error.
ToolAnswer webSearch(WebSearch& service, const QJsonObject& input)
{
    const QString query = stringArgument(input, QStringLiteral("query"));
    const WebSearch::Result result = service.search(query);
    if (result.failure)
        return errorAnswer(*result.failure);
    // An empty abstract counts as none; passing it on would break the promise that an answer's
    // text is never empty.
    if (result.abstract && !result.abstract->isEmpty())
        return {*result.abstract, false};
    return {noResultsPrefix + query, false};
}

// One database read tool in one read access, so it sees one state of the
// file; whatever stops it becomes the error object.
ToolAnswer readTool(DatabaseWriter& writer, const std::function<ToolAnswer(Database&)>& body)
{
    // Handlers are tried from the top: a DatabaseError is answered with its own description(),
    // other standard exceptions with what(), and anything else, which has no text to offer, with a
    // fixed sentence.
    try {
        return writer.read([&](Database& db) { return body(db); });
    } catch (const DatabaseError& error) {
        return errorAnswer(error.description());
    } catch (const std::exception& error) {
        return errorAnswer(QString::fromUtf8(error.what()));
    } catch (...) {
        return errorAnswer(QStringLiteral("The database could not be read."));
    }
}

// For readers that have no failure answer of their own: what goes wrong in them travels as an
// exception to readTool, which flags it.
ToolAnswer plain(const QString& text)
{
    return {text, false};
}

// A read tool over the database: `body` runs in one read access.
ServerTool::Reader database(const std::function<ToolAnswer(Database&, const QJsonObject&)>& body)
{
    // `body` is captured by value because the reader lives on in the static tool table, long after
    // this function has returned. The inner lambda may use references, since it runs before
    // readTool returns.
    return [body](const QJsonObject& input, DatabaseWriter& writer, WebSearch&) {
        return readTool(writer, [&](Database& db) { return body(db, input); });
    };
}

// The server's own answers, by tool: its read tools. Every other tool it
// serves is the dispatcher's.
QHash<QString, ServerTool::Reader> readers()
{
    // The keys must equal the registry's tool names, because makeTools joins on them. A reader
    // under a name the registry does not serve is never attached to a tool.
    return {
        {QStringLiteral("list_tasks"),
            database([](Database& db, const QJsonObject& input) { return plain(listTasks(db, input)); })},
        // An endless query is refused before any read with the other
        // arguments past their limits (LocalMCPTools).
        {QStringLiteral("search_tasks"),
            database([](Database& db, const QJsonObject& input) { return plain(searchTasks(db, input)); })},
        {QStringLiteral("get_task"), database(getTask)},
        {QStringLiteral("list_folders"),
            database([](Database& db, const QJsonObject&) { return plain(listFolders(db)); })},
        {QStringLiteral("list_projects"),
            // Every open project: this tool takes no filter, whatever it is given.
            database([](Database& db, const QJsonObject&) { return plain(listProjects(db)); })},
        {QStringLiteral("list_goals"),
            database([](Database& db, const QJsonObject&) { return plain(listGoals(db)); })},
        {QStringLiteral("web_search"),
            [](const QJsonObject& input, DatabaseWriter&, WebSearch& service) { return webSearch(service, input); }},
    };
}

// The registry's served tools, in its order, each with its reader if it has one.
std::vector<ServerTool> makeTools()
{
    const QHash<QString, ServerTool::Reader> own = readers();
    std::vector<ServerTool> list;
    for (const RegisteredTool& tool : ToolRegistry::tools()) {
        // A tool without a server part is left out of the table. For a served tool that has no
        // reader here, own.value() gives an empty function, which runTool tests as false.
        if (tool.server)
            list.push_back(
                ServerTool{tool.name, tool.server->description, tool.server->properties, own.value(tool.name)});
    }
    return list;
}

ToolAnswer runTool(const QString& name, const QJsonObject& input, DatabaseWriter& writer, const Clock& clock,
    const Calendar& calendar, WebSearch& service)
{
    // The moment is read once, while the context is built, so the active day is worked out for
    // that moment even if the clock moves on. The calendar is captured by reference and must
    // outlive the context.
    const ToolContext context{writer, clock,
        ActiveDay([now = clock.now(), &calendar] { return DayNavigation::activeDay(now, calendar); }), std::nullopt,
        calendar.timeZone()};
    // A write tool's answer comes flagged from the tool that wrote it.
    if (std::optional<ToolResult> answer = LocalMCPTools::call(name, input, context))
        return ToolAnswer{std::move(*answer)};
    // Reached only when the dispatcher gave no answer. Checking before the reader is looked up
    // means a refused call neither opens a read access nor sends a web search.
    if (std::optional<QString> refusal = LocalMCPTools::argumentsFailure(name, input))
        return {*refusal, true};

    // A tool whose reader is empty is passed over, so a name nobody answers ends below: "foo"
    // gives {"error":"Unknown tool: foo"}.
    for (const ServerTool& tool : tools()) {
        if (tool.name == name && tool.read)
            return tool.read(input, writer, service);
    }
    return errorAnswer(unknownToolPrefix + name);
}

}  // namespace

const std::vector<ServerTool>& tools()
{
    // Built on the first call and kept until the program ends, so references to it and its entries
    // stay valid. Initialisation of a local static is thread-safe, and later calls do not consult
    // the registry again.
    static const std::vector<ServerTool> list = makeTools();
    return list;
}

ToolAnswer executeTool(const QString& name, const QJsonObject& input, DatabaseWriter& writer, const Clock& clock,
    const Calendar& calendar, WebSearch& webSearch)
{
    // The guard covers the dispatcher, the argument check and the building of the context as well
    // as the readers.
    try {
        return runTool(name, input, writer, clock, calendar, webSearch);
    } catch (const std::exception& error) {
        // The tools answer their own failures; this keeps the promise that
        // nothing escapes a call, whatever an outside search client throws.
        return errorAnswer(QString::fromUtf8(error.what()));
    } catch (...) {
        return errorAnswer(QStringLiteral("The tool failed."));
    }
}

}  // namespace WendrilMCP

}  // namespace wendril
