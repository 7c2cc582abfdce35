/*
 * Builds the table of tools once and answers lookups in it. The rows written in code carry a
 * tool's access, permission, argument names, server listing and handler, while the schemas for the
 * assistant's model come from a JSON resource. On first use tools() has assistantDefinitions()
 * read and parse that resource, then copies a definition into the row of the same name. Both
 * results sit in function-local statics, so later calls share them and find() can hand out
 * pointers into the table. The name is the sole link between row and definition: a mismatch leaves
 * the row's definition empty, and no error is raised.
 */
#include "writetools/ToolRegistry.h"

#include "writetools/DayPlanTools.h"
#include "writetools/FolderProjectTools.h"
#include "writetools/GoalTools.h"
#include "writetools/TaskTools.h"
#include "writetools/WaitingTools.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QtGlobal>

#include <algorithm>

namespace wendril::ToolRegistry {

namespace {

// The assistant's definitions, kept as the model reads them (see the file).
const QString definitionsResource = QStringLiteral(":/tools/assistant-tools.json");

// wendril-mcp advertises every argument as a string, even the ones that also
// take null to clear a date; only the folder percentages are numbers.
QJsonObject text(const QString& description)
{
    // One property in the shape ServerListing asks for. The shape has no place for "may be null"
    // or "may be omitted", so such rules go into the description text, as in schedule_task's "Date
    // (YYYY-MM-DD) or null to clear".
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                       {QStringLiteral("description"), description}};
}

// Same shape as text(), but typed as a JSON number, so a client reading the listing sends 25 and
// not "25".
QJsonObject number(const QString& description)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("number")},
                       {QStringLiteral("description"), description}};
}

// The property set for tools that take nothing but a task, such as complete_task and get_task. A
// row using it must still name task_id in its argument list, because the list and the properties
// are separate fields and neither is derived from the other.
QJsonObject taskIdOnly()
{
    return QJsonObject{{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))}};
}

// A tool wendril-mcp serves: the dispatcher answers it through `handler`, or
// the server itself when there is none (its read tools).
RegisteredTool served(const QString& name, ToolAccess access, const QStringList& arguments,
    const QString& description, const QJsonObject& properties, const ToolDescriptor::Handler& handler,
    ToolPermission permission = ToolPermission::Open)
{
    // The initialiser follows the field order of RegisteredTool, not the parameter order:
    // permission is third in the struct but last among the parameters, where it can default to
    // Open. A row that leaves it out therefore runs without confirmation, so a destructive tool
    // has to name its permission. The empty braces at the end are the definition, which tools()
    // fills in afterwards.
    return RegisteredTool{name, access, permission, arguments, ServerListing{description, properties}, handler, {}};
}

// Makes a row without a server listing, which is what keeps the tool off the server. Having no
// arguments is not the same thing: list_folders has none either, but its listing is present with
// an empty property object, so it is served.
RegisteredTool assistantOnly(const QString& name, ToolAccess access, ToolPermission permission = ToolPermission::Open)
{
    // The first empty braces are the argument list. They do not mean that the tool takes no
    // arguments, since that list is checked for served tools alone; what the model may send is
    // described by the schema in the definition.
    return RegisteredTool{name, access, permission, {}, std::nullopt, {}, {}};
}

// Supplies the part of the table that is written in code, by value, so that tools() can complete
// it before it becomes const. A row's argument list and its listed properties may differ:
// create_goal accepts seven argument names, but its listing shows just description and folder_id.
// A new argument needs a decision on both, because the first governs what a call may carry and the
// second what a server client gets to see.
std::vector<RegisteredTool> rows()
{
    // The position of a row is visible outside, as the server lists its tools in this order. Names
    // must stay unique, since find() stops at the first match. Among the served rows, the Read
    // ones pass an empty handler and the Write ones name a function; a write added without a
    // handler would not be answered by the dispatcher. The four delete tools use ConfirmAlways,
    // while complete_task, cancel_task and clear_waiting_on use ConfirmInConversation; the other
    // served rows keep the default.
    return {
        served(QStringLiteral("list_tasks"), ToolAccess::Read, {"folder_id", "project_id", "status"},
            QStringLiteral("List tasks, optionally filtered by folder_id or status"),
            {{QStringLiteral("folder_id"), text(QStringLiteral("Filter by folder ID"))},
             {QStringLiteral("project_id"), text(QStringLiteral("Filter by project ID"))},
             {QStringLiteral("status"), text(QStringLiteral("Filter: active, completed, all"))}}, {}),

        served(QStringLiteral("create_task"), ToolAccess::Write,
            {"title", "folder_id", "project_id", "planned_at", "description", "notes"},
            QStringLiteral("Create a new task"),
            {{QStringLiteral("title"), text(QStringLiteral("Task title"))},
             {QStringLiteral("folder_id"), text(QStringLiteral("Folder ID"))},
             {QStringLiteral("project_id"), text(QStringLiteral("Project ID"))},
             {QStringLiteral("planned_at"), text(QStringLiteral("Planned date (YYYY-MM-DD)"))},
             {QStringLiteral("description"),
              text(QStringLiteral("Notes/description. Canonical name \u2014 matches update_description."))},
             {QStringLiteral("notes"), text(QStringLiteral("Alias for description; both are accepted."))}},
            TaskTools::createTask),

        served(QStringLiteral("schedule_task"), ToolAccess::Write, {"task_id", "planned_at"},
            QStringLiteral("Date a task for a day. The date makes it a candidate on that day; it does not "
                           "put it in the plan (use pin_task). Null clears the date and any placement."),
            {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
             {QStringLiteral("planned_at"), text(QStringLiteral("Date (YYYY-MM-DD) or null to clear"))}},
            DayPlanTools::scheduleTask),

        served(QStringLiteral("complete_task"), ToolAccess::Write, {"task_id"},
            QStringLiteral("Toggle task completion. The answer says whether it is completed now. A note "
                           "can't be completed."),
            taskIdOnly(),
            TaskTools::completeTask, ToolPermission::ConfirmInConversation),

        served(QStringLiteral("move_task"), ToolAccess::Write, {"task_id", "folder_id", "project_id"},
            QStringLiteral("Move a task to a different folder (pillar) or project. A task from TickTick, "
                           "Todoist, Things or Linear stays in its own app's list or team while it files "
                           "under a pillar or a Wendril project (Wendril only); a Linear issue really moves "
                           "only between Linear teams. A Wendril task can also go into a TickTick, Todoist "
                           "or Linear list, which adds it there. A move anywhere else is refused, and the "
                           "error says why."),
            {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
             {QStringLiteral("folder_id"), text(QStringLiteral("Target folder ID"))},
             {QStringLiteral("project_id"), text(QStringLiteral("Target project ID"))}},
            TaskTools::moveTask),

        served(QStringLiteral("pin_task"), ToolAccess::Write, {"task_id", "section", "date"},
            QStringLiteral("Place a task in a day's plan (Big 3, Other or Evening). Placing also dates it "
                           "for that day."),
            {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
             {QStringLiteral("section"), text(QStringLiteral("big3, other, or evening"))},
             {QStringLiteral("date"), text(QStringLiteral("Day (YYYY-MM-DD); today when omitted"))}},
            DayPlanTools::pinTask),

        served(QStringLiteral("unpin_task"), ToolAccess::Write, {"task_id"},
            QStringLiteral("Take a task out of its day's plan. It keeps its date."),
            taskIdOnly(),
            DayPlanTools::unpinTask),

        served(QStringLiteral("move_to_someday"), ToolAccess::Write, {"task_id"},
            QStringLiteral("Move task to Someday/Maybe"),
            taskIdOnly(),
            TaskTools::moveToSomeday),

        served(QStringLiteral("delete_task"), ToolAccess::Write, {"task_id"},
            QStringLiteral("Move a task to Trash (it can be restored)"),
            taskIdOnly(),
            TaskTools::deleteTask, ToolPermission::ConfirmAlways),

        served(QStringLiteral("cancel_task"), ToolAccess::Write, {"task_id"},
            QStringLiteral("Let go of (drop) a task. TickTick marks it Won't Do and Linear moves it to "
                           "Canceled. Todoist has no let go, so it closes the task, and a repeating one "
                           "skips this occurrence; the answer's note says so. A note can't be dropped; the "
                           "error says why."),
            taskIdOnly(),
            TaskTools::cancelTask, ToolPermission::ConfirmInConversation),

        served(QStringLiteral("update_title"), ToolAccess::Write, {"task_id", "title"},
            QStringLiteral("Update a task's title. A title the task's home owns (a Trello or Google "
                           "Calendar task, or a done Things 3 to-do) is refused; the error says where to "
                           "change it."),
            {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
             {QStringLiteral("title"), text(QStringLiteral("New title"))}},
            TaskTools::updateTitle),

        served(QStringLiteral("update_description"), ToolAccess::Write, {"task_id", "description"},
            QStringLiteral("Update a task's description (notes). Notes the task's home owns (a Trello or "
                           "Google Calendar task, or a done Things 3 to-do) are refused."),
            {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
             {QStringLiteral("description"), text(QStringLiteral("New description"))}},
            TaskTools::updateDescription),

        served(QStringLiteral("set_deadline"), ToolAccess::Write, {"task_id", "due_at"},
            QStringLiteral("Set or clear a task's deadline"),
            {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
             {QStringLiteral("due_at"),
              text(QStringLiteral("Deadline date (YYYY-MM-DD); null or omitted clears it"))}},
            TaskTools::setDeadline),

        served(QStringLiteral("convert_type"), ToolAccess::Write, {"task_id"},
            QStringLiteral("Convert between task and note"),
            taskIdOnly(),
            TaskTools::convertType),

        served(QStringLiteral("search_tasks"), ToolAccess::Read, {"query"},
            QStringLiteral("Search tasks by keyword"),
            {{QStringLiteral("query"), text(QStringLiteral("Search query"))}}, {}),

        served(QStringLiteral("get_task"), ToolAccess::Read, {"task_id"},
            QStringLiteral("Get a single task by ID"),
            taskIdOnly(), {}),

        served(QStringLiteral("set_waiting_on"), ToolAccess::Write, {"task_id", "person_name", "follow_up_on"},
            QStringLiteral("Mark a task as waiting on a person, with the day to chase them. Use this "
                           "instead of renaming a task to \"Check with <name>\": the task keeps its title "
                           "and dates, goes quiet in Today, the Inbox, the Planner and Someday, and comes "
                           "back on the follow-up day. Calling it again on the same task moves the person "
                           "and the day."),
            {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
             {QStringLiteral("person_name"),
              text(QStringLiteral("Who the task is waiting on (max 100 characters)"))},
             {QStringLiteral("follow_up_on"), text(QStringLiteral("The day to chase them, strictly YYYY-MM-DD"))}},
            WaitingTools::setWaitingOn),

        served(QStringLiteral("clear_waiting_on"), ToolAccess::Write, {"task_id"},
            QStringLiteral("Take a task back: clear the \"waiting on\" marker. The task itself is unchanged."),
            taskIdOnly(),
            WaitingTools::clearWaitingOn, ToolPermission::ConfirmInConversation),

        served(QStringLiteral("list_folders"), ToolAccess::Read, {},
            QStringLiteral("List all folders/pillars"),
            QJsonObject{}, {}),

        served(QStringLiteral("list_projects"), ToolAccess::Read, {"folder_id"},
            QStringLiteral("List all projects"),
            QJsonObject{}, {}),

        served(QStringLiteral("list_goals"), ToolAccess::Read, {},
            QStringLiteral("List quarterly goals"),
            QJsonObject{}, {}),

        served(QStringLiteral("create_goal"), ToolAccess::Write,
            {"description", "folder_id", "status", "year", "is_focus", "notes", "sort_index"},
            QStringLiteral("Create a new goal"),
            {{QStringLiteral("description"), text(QStringLiteral("Goal description"))},
             {QStringLiteral("folder_id"), text(QStringLiteral("Folder ID"))}},
            GoalTools::createGoal),

        served(QStringLiteral("update_goal"), ToolAccess::Write,
            {"goal_id", "description", "folder_id", "status", "year", "is_focus", "notes", "sort_index"},
            QStringLiteral("Update a goal"),
            {{QStringLiteral("goal_id"), text(QStringLiteral("Goal ID"))},
             {QStringLiteral("description"), text(QStringLiteral("New description"))}},
            GoalTools::updateGoal),

        served(QStringLiteral("delete_goal"), ToolAccess::Write, {"goal_id"},
            QStringLiteral("Delete a goal"),
            {{QStringLiteral("goal_id"), text(QStringLiteral("Goal ID"))}},
            GoalTools::deleteGoal, ToolPermission::ConfirmAlways),

        served(QStringLiteral("create_folder"), ToolAccess::Write, {"name", "percentage"},
            QStringLiteral("Create a new folder/pillar. A folder can't be named Inbox."),
            {{QStringLiteral("name"), text(QStringLiteral("Folder name"))},
             {QStringLiteral("percentage"), number(QStringLiteral("Target percentage"))}},
            FolderProjectTools::createFolder),

        served(QStringLiteral("update_folder"), ToolAccess::Write, {"folder_id", "name", "percentage"},
            QStringLiteral("Update a folder. The Inbox and Things-area folders can't be renamed."),
            {{QStringLiteral("folder_id"), text(QStringLiteral("Folder ID"))},
             {QStringLiteral("name"), text(QStringLiteral("New name"))},
             {QStringLiteral("percentage"), number(QStringLiteral("New percentage"))}},
            FolderProjectTools::updateFolder),

        served(QStringLiteral("delete_folder"), ToolAccess::Write, {"folder_id"},
            QStringLiteral("Delete a folder. Its projects move to Unassigned and its tasks to Inbox. The "
                           "Inbox and Things-area folders can't be deleted."),
            {{QStringLiteral("folder_id"), text(QStringLiteral("Folder ID"))}},
            FolderProjectTools::deleteFolder, ToolPermission::ConfirmAlways),

        served(QStringLiteral("create_project"), ToolAccess::Write, {"name", "folder_id"},
            QStringLiteral("Create a new project"),
            {{QStringLiteral("name"), text(QStringLiteral("Project name"))},
             {QStringLiteral("folder_id"), text(QStringLiteral("Folder ID"))}},
            FolderProjectTools::createProject),

        served(QStringLiteral("update_project"), ToolAccess::Write, {"project_id", "name", "folder_id"},
            QStringLiteral("Update a project. A project linked to an integration may not be renameable "
                           "here (the error says why). A Things project that sits in a Things area can't be "
                           "moved: it moves with its area. Send a rename in its own call, without "
                           "folder_id: a refused move rolls back the rename made in the same call."),
            {{QStringLiteral("project_id"), text(QStringLiteral("Project ID"))},
             {QStringLiteral("name"), text(QStringLiteral("New name"))},
             {QStringLiteral("folder_id"), text(QStringLiteral("New folder ID"))}},
            FolderProjectTools::updateProject),

        served(QStringLiteral("delete_project"), ToolAccess::Write, {"project_id"},
            QStringLiteral("Delete a project. Its tasks move to Inbox. A project linked to an integration "
                           "can't be deleted here; the error says where to delete it."),
            {{QStringLiteral("project_id"), text(QStringLiteral("Project ID"))}},
            FolderProjectTools::deleteProject, ToolPermission::ConfirmAlways),

        served(QStringLiteral("web_search"), ToolAccess::Read, {"query"},
            QStringLiteral("Search the web"),
            {{QStringLiteral("query"), text(QStringLiteral("Search query"))}}, {}),

        // Offered to the assistant only; its executor answers them.
        assistantOnly(QStringLiteral("suggest_tasks"), ToolAccess::Write),
        assistantOnly(QStringLiteral("set_task_goal"), ToolAccess::Write),
        assistantOnly(QStringLiteral("get_calendar_events"), ToolAccess::Read),
        assistantOnly(QStringLiteral("get_time_stats"), ToolAccess::Read),
        assistantOnly(QStringLiteral("batch_update_tasks"), ToolAccess::Write),
        assistantOnly(QStringLiteral("read_knowledge_file"), ToolAccess::Read),
        assistantOnly(QStringLiteral("list_knowledge_files"), ToolAccess::Read),
        assistantOnly(QStringLiteral("write_knowledge_file"), ToolAccess::Write),
        assistantOnly(QStringLiteral("edit_knowledge_file"), ToolAccess::Write),
        assistantOnly(QStringLiteral("search_knowledge"), ToolAccess::Read),
        assistantOnly(QStringLiteral("log_energy"), ToolAccess::Write),
        assistantOnly(QStringLiteral("create_note"), ToolAccess::Write),
        assistantOnly(QStringLiteral("convert_to_note"), ToolAccess::Write, ToolPermission::ConfirmInConversation),
        assistantOnly(QStringLiteral("invoke_skill"), ToolAccess::Read),
        assistantOnly(QStringLiteral("mark_ritual_complete"), ToolAccess::Write),
        assistantOnly(QStringLiteral("send_feedback"), ToolAccess::Write, ToolPermission::ConfirmInConversation),
        assistantOnly(QStringLiteral("set_wrap_up_time"), ToolAccess::Write),
    };
}

// Reads the whole resource and returns its top-level array. A resource that can't be opened,
// malformed JSON and a top level that is not an array each log a warning and give an empty array,
// so emptiness doubles as the failure value. The rows stay in the table in that case, with their
// listings and handlers, but their definitions are empty.
QJsonArray parseDefinitions()
{
    QFile file(definitionsResource);
    // The ":/" prefix names a Qt resource built into the binary, so a failure here points at how
    // the resource is compiled or linked in, not at the working directory or a file on disk. A
    // resource in a static library, for instance, may need Q_INIT_RESOURCE before it can be
    // opened.
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Built-in tool definitions are missing: %s", qUtf8Printable(file.errorString()));
        return {};
    }
    QJsonParseError error{};
    // fromJson does not throw. It reports trouble through `error`, whose offset is the position in
    // the text where parsing stopped, and returns a null document.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Both tests are needed. Text whose top level is an object parses without an error, yet
    // array() on that document would give an empty array with nothing logged to explain it.
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        // Only an edit of the file can get here; the tests catch it. The
        // assistant then offers no built-in tools rather than failing.
        qWarning("Built-in tool definitions do not parse: %s at offset %d", qPrintable(error.errorString()),
            error.offset);
        return {};
    }
    return document.array();
}

}  // namespace

// Keeps the parsed array for the life of the program. A failed read is kept as well: the warning
// is logged once and the array stays empty until a restart. The entries are those of the resource,
// untouched by the join in tools(), so one whose name has no row is still in here.
const QJsonArray& assistantDefinitions()
{
    // C++ runs the initialiser of a local static once, even when several threads arrive together;
    // the others wait until it has finished.
    static const QJsonArray definitions = parseDefinitions();
    return definitions;
}

// Joins the rows with the definitions on the first call and returns the same vector from then on.
// Since the vector is const and does not grow afterwards, references and pointers to its elements
// stay valid for as long as the table lives.
const std::vector<RegisteredTool>& tools()
{
    // The lambda is called on the spot, which lets the table be built in several steps and still
    // be const. Nothing it calls may lead back to tools() or find(): entering the initialiser of a
    // static again while it is running is undefined behaviour.
    static const std::vector<RegisteredTool> table = [] {
        // An index by name, so that the join takes one pass over the definitions and one over the
        // rows instead of a search for each row.
        QHash<QString, QJsonObject> definitions;
        for (const QJsonValue& definition : assistantDefinitions()) {
            // An entry that is not an object becomes an empty object here. Its name then reads as
            // an empty string, which matches none of the rows, so such an entry drops out of the
            // join without stopping it.
            const QJsonObject object = definition.toObject();
            // insert replaces an earlier value under the same key. If the resource named a tool
            // twice, the later entry would end up in the table, while assistantDefinitions() would
            // still hold both.
            definitions.insert(object.value(QStringLiteral("name")).toString(), object);
        }
        std::vector<RegisteredTool> all = rows();
        // Taken by reference, because a copy would receive the definition and then be discarded.
        // value() gives an empty object for an unknown name, which marks the tool as not offered
        // to the model. For example, the row "pin_task" takes the entry whose "name" is
        // "pin_task"; an entry spelled "Pin_Task" would leave that row empty, as the hash compares
        // names exactly.
        for (RegisteredTool& tool : all)
            tool.definition = definitions.value(tool.name);
        return all;
    }();
    return table;
}

// Scans the table from the front and compares names exactly, so "Create_Task" or "create_task "
// with a trailing blank finds nothing. The returned pointer aims into the static table: the caller
// does not own it, must not delete it, and has to test it for null before use. The first call may
// also be the one that builds the table.
const RegisteredTool* find(const QString& name)
{
    const std::vector<RegisteredTool>& all = tools();
    const auto found =
        std::find_if(all.cbegin(), all.cend(), [&](const RegisteredTool& tool) { return tool.name == name; });
    // The end test has to come first, since dereferencing the end iterator is undefined. `&*`
    // turns the iterator into a plain pointer to the element itself, not to a copy.
    return found == all.cend() ? nullptr : &*found;
}

}  // namespace wendril::ToolRegistry
