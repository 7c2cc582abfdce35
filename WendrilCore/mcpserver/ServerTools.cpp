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
#include "writetools/ToolOutput.h"
#include "writetools/WaitingTools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include <exception>
#include <functional>

namespace wendril {

namespace WebSearchRequest {

QString url(const QString& baseAddress, const QString& query)
{
    // toPercentEncoding keeps exactly the unreserved characters by default.
    const QByteArray encoded = query.toUtf8().toPercentEncoding();
    return baseAddress + QStringLiteral("/?q=") + QString::fromLatin1(encoded)
        + QStringLiteral("&format=json&no_html=1");
}

std::optional<QString> abstract(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue value = document.object().value(QStringLiteral("AbstractText"));
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

}  // namespace WebSearchRequest

namespace WendrilMCP {

namespace {

QString utf8Text(const QByteArray& bytes, const QString& fallback)
{
    if (bytes.isEmpty())
        return fallback;
    auto decode = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decode(bytes);
    return decode.hasError() ? fallback : text;
}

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

QString stringArgument(const QJsonObject& input, const QString& key)
{
    return ToolArguments::string(input, key).value_or(QString());
}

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
    for (const Row& row : db.fetchAll(QStringLiteral(
             "SELECT id, description, folder_id, status, year, is_focus FROM goal WHERE deleted_at IS NULL "
             "ORDER BY sort_index IS NULL, sort_index, created_at"))) {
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

ToolAnswer webSearch(WebSearch& service, const QJsonObject& input)
{
    const QString query = stringArgument(input, QStringLiteral("query"));
    const WebSearch::Result result = service.search(query);
    if (result.failure)
        return errorAnswer(*result.failure);
    if (result.abstract && !result.abstract->isEmpty())
        return {*result.abstract, false};
    return {noResultsPrefix + query, false};
}

// One database read tool in one read access, so it sees one state of the
// file; whatever stops it becomes the error object.
ToolAnswer readTool(DatabaseWriter& writer, const std::function<ToolAnswer(Database&)>& body)
{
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

ToolAnswer plain(const QString& text)
{
    return {text, false};
}

// A read tool over the database: `body` runs in one read access.
ServerTool::Reader database(const std::function<ToolAnswer(Database&, const QJsonObject&)>& body)
{
    return [body](const QJsonObject& input, DatabaseWriter& writer, WebSearch&) {
        return readTool(writer, [&](Database& db) { return body(db, input); });
    };
}

// Every argument is advertised as a string, even the ones that also take
// null to clear a date; only the folder percentages are numbers.
QJsonObject text(const QString& description)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                       {QStringLiteral("description"), description}};
}

QJsonObject number(const QString& description)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("number")},
                       {QStringLiteral("description"), description}};
}

QJsonObject taskIdOnly()
{
    return QJsonObject{{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))}};
}

// The reader of a write tool: none, the shared dispatcher answers it.
const ServerTool::Reader writeTool;

// Each tool with what the list shows and its reader.
std::vector<ServerTool> makeTools()
{
    return {
        {QStringLiteral("list_tasks"),
            QStringLiteral("List tasks, optionally filtered by folder_id or status"),
            {{QStringLiteral("folder_id"), text(QStringLiteral("Filter by folder ID"))},
             {QStringLiteral("project_id"), text(QStringLiteral("Filter by project ID"))},
             {QStringLiteral("status"), text(QStringLiteral("Filter: active, completed, all"))}},
            database([](Database& db, const QJsonObject& input) { return plain(listTasks(db, input)); })},

        {QStringLiteral("create_task"), QStringLiteral("Create a new task"),
            {{QStringLiteral("title"), text(QStringLiteral("Task title"))},
             {QStringLiteral("folder_id"), text(QStringLiteral("Folder ID"))},
             {QStringLiteral("project_id"), text(QStringLiteral("Project ID"))},
             {QStringLiteral("planned_at"), text(QStringLiteral("Planned date (YYYY-MM-DD)"))},
             {QStringLiteral("description"),
              text(QStringLiteral("Notes/description. Canonical name \u2014 matches update_description."))},
             {QStringLiteral("notes"), text(QStringLiteral("Alias for description; both are accepted."))}}, writeTool},

        {QStringLiteral("schedule_task"),
            QStringLiteral("Date a task for a day. The date makes it a candidate on that day; it does not "
                           "put it in the plan (use pin_task). Null clears the date and any placement."),
            {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
             {QStringLiteral("planned_at"), text(QStringLiteral("Date (YYYY-MM-DD) or null to clear"))}}, writeTool},

        {QStringLiteral("complete_task"),
            QStringLiteral("Toggle task completion. The answer says whether it is completed now. A note "
                           "can't be completed."),
            taskIdOnly(), writeTool},

        {QStringLiteral("move_task"),
            QStringLiteral("Move a task to a different folder (pillar) or project. A task from TickTick, "
                           "Todoist, Things or Linear stays in its own app's list or team while it files "
                           "under a pillar or a Wendril project (Wendril only); a Linear issue really moves "
                           "only between Linear teams. A Wendril task can also go into a TickTick, Todoist "
                           "or Linear list, which adds it there. A move anywhere else is refused, and the "
                           "error says why."),
            {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
             {QStringLiteral("folder_id"), text(QStringLiteral("Target folder ID"))},
             {QStringLiteral("project_id"), text(QStringLiteral("Target project ID"))}}, writeTool},

        {QStringLiteral("pin_task"),
            QStringLiteral("Place a task in a day's plan (Big 3, Other or Evening). Placing also dates it "
                           "for that day."),
            {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
             {QStringLiteral("section"), text(QStringLiteral("big3, other, or evening"))},
             {QStringLiteral("date"), text(QStringLiteral("Day (YYYY-MM-DD); today when omitted"))}}, writeTool},

        {QStringLiteral("unpin_task"),
            QStringLiteral("Take a task out of its day's plan. It keeps its date."), taskIdOnly(), writeTool},

        {QStringLiteral("move_to_someday"), QStringLiteral("Move task to Someday/Maybe"), taskIdOnly(), writeTool},

        {QStringLiteral("delete_task"), QStringLiteral("Move a task to Trash (it can be restored)"),
            taskIdOnly(), writeTool},

        {QStringLiteral("cancel_task"),
            QStringLiteral("Let go of (drop) a task. TickTick marks it Won't Do and Linear moves it to "
                           "Canceled. Todoist has no let go, so it closes the task, and a repeating one "
                           "skips this occurrence; the answer's note says so. A note can't be dropped; the "
                           "error says why."),
            taskIdOnly(), writeTool},

        {QStringLiteral("update_title"),
            QStringLiteral("Update a task's title. A title the task's home owns (a Trello or Google "
                           "Calendar task, or a done Things 3 to-do) is refused; the error says where to "
                           "change it."),
            {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
             {QStringLiteral("title"), text(QStringLiteral("New title"))}}, writeTool},

        {QStringLiteral("update_description"),
            QStringLiteral("Update a task's description (notes). Notes the task's home owns (a Trello or "
                           "Google Calendar task, or a done Things 3 to-do) are refused."),
            {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
             {QStringLiteral("description"), text(QStringLiteral("New description"))}}, writeTool},

        {QStringLiteral("set_deadline"), QStringLiteral("Set or clear a task's deadline"),
            {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
             {QStringLiteral("due_at"),
              text(QStringLiteral("Deadline date (YYYY-MM-DD); null or omitted clears it"))}}, writeTool},

        {QStringLiteral("convert_type"), QStringLiteral("Convert between task and note"), taskIdOnly(), writeTool},

        {QStringLiteral("search_tasks"), QStringLiteral("Search tasks by keyword"),
            {{QStringLiteral("query"), text(QStringLiteral("Search query"))}},
            [](const QJsonObject& input, DatabaseWriter& writer, WebSearch&) {
                // Refused before any read: one endless query would hold up
                // every request behind it.
                if (stringArgument(input, QStringLiteral("query")).size() > searchQueryMaximumLength)
                    return errorAnswer(searchQueryTooLongMessage);
                return readTool(writer, [&](Database& db) { return plain(searchTasks(db, input)); });
            }},

        {QStringLiteral("get_task"), QStringLiteral("Get a single task by ID"), taskIdOnly(),
            database(getTask)},

        {QStringLiteral("set_waiting_on"),
            QStringLiteral("Mark a task as waiting on a person, with the day to chase them. Use this "
                           "instead of renaming a task to \"Check with <name>\": the task keeps its title "
                           "and dates, goes quiet in Today, the Inbox, the Planner and Someday, and comes "
                           "back on the follow-up day. Calling it again on the same task moves the person "
                           "and the day."),
            {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
             {QStringLiteral("person_name"),
              text(QStringLiteral("Who the task is waiting on (max 100 characters)"))},
             {QStringLiteral("follow_up_on"), text(QStringLiteral("The day to chase them, strictly YYYY-MM-DD"))}}, writeTool},

        {QStringLiteral("clear_waiting_on"),
            QStringLiteral("Take a task back: clear the \"waiting on\" marker. The task itself is unchanged."),
            taskIdOnly(), writeTool},

        {QStringLiteral("list_folders"), QStringLiteral("List all folders/pillars"), QJsonObject{},
            database([](Database& db, const QJsonObject&) { return plain(listFolders(db)); })},

        {QStringLiteral("list_projects"), QStringLiteral("List all projects"), QJsonObject{},
            // Every open project: this tool takes no filter, whatever it is given.
            database([](Database& db, const QJsonObject&) { return plain(listProjects(db)); })},

        {QStringLiteral("list_goals"), QStringLiteral("List quarterly goals"), QJsonObject{},
            database([](Database& db, const QJsonObject&) { return plain(listGoals(db)); })},

        {QStringLiteral("create_goal"), QStringLiteral("Create a new goal"),
            {{QStringLiteral("description"), text(QStringLiteral("Goal description"))},
             {QStringLiteral("folder_id"), text(QStringLiteral("Folder ID"))}}, writeTool},

        {QStringLiteral("update_goal"), QStringLiteral("Update a goal"),
            {{QStringLiteral("goal_id"), text(QStringLiteral("Goal ID"))},
             {QStringLiteral("description"), text(QStringLiteral("New description"))}}, writeTool},

        {QStringLiteral("delete_goal"), QStringLiteral("Delete a goal"),
            {{QStringLiteral("goal_id"), text(QStringLiteral("Goal ID"))}}, writeTool},

        {QStringLiteral("create_folder"),
            QStringLiteral("Create a new folder/pillar. A folder can't be named Inbox."),
            {{QStringLiteral("name"), text(QStringLiteral("Folder name"))},
             {QStringLiteral("percentage"), number(QStringLiteral("Target percentage"))}}, writeTool},

        {QStringLiteral("update_folder"),
            QStringLiteral("Update a folder. The Inbox and Things-area folders can't be renamed."),
            {{QStringLiteral("folder_id"), text(QStringLiteral("Folder ID"))},
             {QStringLiteral("name"), text(QStringLiteral("New name"))},
             {QStringLiteral("percentage"), number(QStringLiteral("New percentage"))}}, writeTool},

        {QStringLiteral("delete_folder"),
            QStringLiteral("Delete a folder. Its projects move to Unassigned and its tasks to Inbox. The "
                           "Inbox and Things-area folders can't be deleted."),
            {{QStringLiteral("folder_id"), text(QStringLiteral("Folder ID"))}}, writeTool},

        {QStringLiteral("create_project"), QStringLiteral("Create a new project"),
            {{QStringLiteral("name"), text(QStringLiteral("Project name"))},
             {QStringLiteral("folder_id"), text(QStringLiteral("Folder ID"))}}, writeTool},

        {QStringLiteral("update_project"),
            QStringLiteral("Update a project. A project linked to an integration may not be renameable "
                           "here (the error says why). A Things project that sits in a Things area can't be "
                           "moved: it moves with its area. Send a rename in its own call, without "
                           "folder_id: a refused move rolls back the rename made in the same call."),
            {{QStringLiteral("project_id"), text(QStringLiteral("Project ID"))},
             {QStringLiteral("name"), text(QStringLiteral("New name"))},
             {QStringLiteral("folder_id"), text(QStringLiteral("New folder ID"))}}, writeTool},

        {QStringLiteral("delete_project"),
            QStringLiteral("Delete a project. Its tasks move to Inbox. A project linked to an integration "
                           "can't be deleted here; the error says where to delete it."),
            {{QStringLiteral("project_id"), text(QStringLiteral("Project ID"))}}, writeTool},

        {QStringLiteral("web_search"), QStringLiteral("Search the web"),
            {{QStringLiteral("query"), text(QStringLiteral("Search query"))}},
            [](const QJsonObject& input, DatabaseWriter&, WebSearch& service) { return webSearch(service, input); }},
    };
}

ToolAnswer runTool(const QString& name, const QJsonObject& input, DatabaseWriter& writer, const Clock& clock,
    const Calendar& calendar, WebSearch& service)
{
    const ToolContext context{
        writer, clock, DayNavigation::activeDay(clock.now(), calendar), std::nullopt, calendar.timeZone()};
    if (std::optional<QString> answer = LocalMCPTools::run(name, input, context))
        return {*answer, ToolJson::isFailure(*answer)};
    if (std::optional<QString> refusal = LocalMCPTools::unknownArgumentsFailure(name, input))
        return {*refusal, true};

    for (const ServerTool& tool : tools()) {
        if (tool.name == name && tool.read)
            return tool.read(input, writer, service);
    }
    return errorAnswer(unknownToolPrefix + name);
}

}  // namespace

const std::vector<ServerTool>& tools()
{
    static const std::vector<ServerTool> list = makeTools();
    return list;
}

ToolAnswer executeTool(const QString& name, const QJsonObject& input, DatabaseWriter& writer, const Clock& clock,
    const Calendar& calendar, WebSearch& webSearch)
{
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
