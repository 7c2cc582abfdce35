#include "mcpserver/ServerToolList.h"

namespace wendril::WendrilMCP {

namespace {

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

}  // namespace

QJsonObject makeTool(const QString& name, const QString& description, const QJsonObject& properties)
{
    const QJsonObject inputSchema{{QStringLiteral("type"), QStringLiteral("object")},
                                  {QStringLiteral("properties"), properties}};
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("description"), description},
                       {QStringLiteral("inputSchema"), inputSchema}};
}

QJsonArray toolDefinitions()
{
    return QJsonArray{
        makeTool(QStringLiteral("list_tasks"),
                 QStringLiteral("List tasks, optionally filtered by folder_id or status"),
                 {{QStringLiteral("folder_id"), text(QStringLiteral("Filter by folder ID"))},
                  {QStringLiteral("project_id"), text(QStringLiteral("Filter by project ID"))},
                  {QStringLiteral("status"), text(QStringLiteral("Filter: active, completed, all"))}}),

        makeTool(QStringLiteral("create_task"), QStringLiteral("Create a new task"),
                 {{QStringLiteral("title"), text(QStringLiteral("Task title"))},
                  {QStringLiteral("folder_id"), text(QStringLiteral("Folder ID"))},
                  {QStringLiteral("project_id"), text(QStringLiteral("Project ID"))},
                  {QStringLiteral("planned_at"), text(QStringLiteral("Planned date (YYYY-MM-DD)"))},
                  {QStringLiteral("description"),
                   text(QStringLiteral("Notes/description. Canonical name \u2014 matches update_description."))},
                  {QStringLiteral("notes"), text(QStringLiteral("Alias for description; both are accepted."))}}),

        makeTool(QStringLiteral("schedule_task"),
                 QStringLiteral("Date a task for a day. The date makes it a candidate on that day; it does not "
                                "put it in the plan (use pin_task). Null clears the date and any placement."),
                 {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
                  {QStringLiteral("planned_at"), text(QStringLiteral("Date (YYYY-MM-DD) or null to clear"))}}),

        makeTool(QStringLiteral("complete_task"),
                 QStringLiteral("Toggle task completion. The answer says whether it is completed now. A note "
                                "can't be completed."),
                 taskIdOnly()),

        makeTool(QStringLiteral("move_task"),
                 QStringLiteral("Move a task to a different folder (pillar) or project. A task from TickTick, "
                                "Todoist, Things or Linear stays in its own app's list or team while it files "
                                "under a pillar or a Wendril project (Wendril only); a Linear issue really moves "
                                "only between Linear teams. A Wendril task can also go into a TickTick, Todoist "
                                "or Linear list, which adds it there. A move anywhere else is refused, and the "
                                "error says why."),
                 {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
                  {QStringLiteral("folder_id"), text(QStringLiteral("Target folder ID"))},
                  {QStringLiteral("project_id"), text(QStringLiteral("Target project ID"))}}),

        makeTool(QStringLiteral("pin_task"),
                 QStringLiteral("Place a task in a day's plan (Big 3, Other or Evening). Placing also dates it "
                                "for that day."),
                 {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
                  {QStringLiteral("section"), text(QStringLiteral("big3, other, or evening"))},
                  {QStringLiteral("date"), text(QStringLiteral("Day (YYYY-MM-DD); today when omitted"))}}),

        makeTool(QStringLiteral("unpin_task"),
                 QStringLiteral("Take a task out of its day's plan. It keeps its date."), taskIdOnly()),

        makeTool(QStringLiteral("move_to_someday"), QStringLiteral("Move task to Someday/Maybe"), taskIdOnly()),

        makeTool(QStringLiteral("delete_task"), QStringLiteral("Move a task to Trash (it can be restored)"),
                 taskIdOnly()),

        makeTool(QStringLiteral("cancel_task"),
                 QStringLiteral("Let go of (drop) a task. TickTick marks it Won't Do and Linear moves it to "
                                "Canceled. Todoist has no let go, so it closes the task, and a repeating one "
                                "skips this occurrence; the answer's note says so. A note can't be dropped; the "
                                "error says why."),
                 taskIdOnly()),

        makeTool(QStringLiteral("update_title"),
                 QStringLiteral("Update a task's title. A title the task's home owns (a Trello or Google "
                                "Calendar task, or a done Things 3 to-do) is refused; the error says where to "
                                "change it."),
                 {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
                  {QStringLiteral("title"), text(QStringLiteral("New title"))}}),

        makeTool(QStringLiteral("update_description"),
                 QStringLiteral("Update a task's description (notes). Notes the task's home owns (a Trello or "
                                "Google Calendar task, or a done Things 3 to-do) are refused."),
                 {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
                  {QStringLiteral("description"), text(QStringLiteral("New description"))}}),

        makeTool(QStringLiteral("set_deadline"), QStringLiteral("Set or clear a task's deadline"),
                 {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
                  {QStringLiteral("due_at"),
                   text(QStringLiteral("Deadline date (YYYY-MM-DD); null or omitted clears it"))}}),

        makeTool(QStringLiteral("convert_type"), QStringLiteral("Convert between task and note"), taskIdOnly()),

        makeTool(QStringLiteral("search_tasks"), QStringLiteral("Search tasks by keyword"),
                 {{QStringLiteral("query"), text(QStringLiteral("Search query"))}}),

        makeTool(QStringLiteral("get_task"), QStringLiteral("Get a single task by ID"), taskIdOnly()),

        makeTool(QStringLiteral("set_waiting_on"),
                 QStringLiteral("Mark a task as waiting on a person, with the day to chase them. Use this "
                                "instead of renaming a task to \"Check with <name>\": the task keeps its title "
                                "and dates, goes quiet in Today, the Inbox, the Planner and Someday, and comes "
                                "back on the follow-up day. Calling it again on the same task moves the person "
                                "and the day."),
                 {{QStringLiteral("task_id"), text(QStringLiteral("Task ID"))},
                  {QStringLiteral("person_name"),
                   text(QStringLiteral("Who the task is waiting on (max 100 characters)"))},
                  {QStringLiteral("follow_up_on"), text(QStringLiteral("The day to chase them, strictly YYYY-MM-DD"))}}),

        makeTool(QStringLiteral("clear_waiting_on"),
                 QStringLiteral("Take a task back: clear the \"waiting on\" marker. The task itself is unchanged."),
                 taskIdOnly()),

        makeTool(QStringLiteral("list_folders"), QStringLiteral("List all folders/pillars"), QJsonObject{}),

        makeTool(QStringLiteral("list_projects"), QStringLiteral("List all projects"), QJsonObject{}),

        makeTool(QStringLiteral("list_goals"), QStringLiteral("List quarterly goals"), QJsonObject{}),

        makeTool(QStringLiteral("create_goal"), QStringLiteral("Create a new goal"),
                 {{QStringLiteral("description"), text(QStringLiteral("Goal description"))},
                  {QStringLiteral("folder_id"), text(QStringLiteral("Folder ID"))}}),

        makeTool(QStringLiteral("update_goal"), QStringLiteral("Update a goal"),
                 {{QStringLiteral("goal_id"), text(QStringLiteral("Goal ID"))},
                  {QStringLiteral("description"), text(QStringLiteral("New description"))}}),

        makeTool(QStringLiteral("delete_goal"), QStringLiteral("Delete a goal"),
                 {{QStringLiteral("goal_id"), text(QStringLiteral("Goal ID"))}}),

        makeTool(QStringLiteral("create_folder"),
                 QStringLiteral("Create a new folder/pillar. A folder can't be named Inbox."),
                 {{QStringLiteral("name"), text(QStringLiteral("Folder name"))},
                  {QStringLiteral("percentage"), number(QStringLiteral("Target percentage"))}}),

        makeTool(QStringLiteral("update_folder"),
                 QStringLiteral("Update a folder. The Inbox and Things-area folders can't be renamed."),
                 {{QStringLiteral("folder_id"), text(QStringLiteral("Folder ID"))},
                  {QStringLiteral("name"), text(QStringLiteral("New name"))},
                  {QStringLiteral("percentage"), number(QStringLiteral("New percentage"))}}),

        makeTool(QStringLiteral("delete_folder"),
                 QStringLiteral("Delete a folder. Its projects move to Unassigned and its tasks to Inbox. The "
                                "Inbox and Things-area folders can't be deleted."),
                 {{QStringLiteral("folder_id"), text(QStringLiteral("Folder ID"))}}),

        makeTool(QStringLiteral("create_project"), QStringLiteral("Create a new project"),
                 {{QStringLiteral("name"), text(QStringLiteral("Project name"))},
                  {QStringLiteral("folder_id"), text(QStringLiteral("Folder ID"))}}),

        makeTool(QStringLiteral("update_project"),
                 QStringLiteral("Update a project. A project linked to an integration may not be renameable "
                                "here (the error says why). A Things project that sits in a Things area can't be "
                                "moved: it moves with its area. Send a rename in its own call, without "
                                "folder_id: a refused move rolls back the rename made in the same call."),
                 {{QStringLiteral("project_id"), text(QStringLiteral("Project ID"))},
                  {QStringLiteral("name"), text(QStringLiteral("New name"))},
                  {QStringLiteral("folder_id"), text(QStringLiteral("New folder ID"))}}),

        makeTool(QStringLiteral("delete_project"),
                 QStringLiteral("Delete a project. Its tasks move to Inbox. A project linked to an integration "
                                "can't be deleted here; the error says where to delete it."),
                 {{QStringLiteral("project_id"), text(QStringLiteral("Project ID"))}}),

        makeTool(QStringLiteral("web_search"), QStringLiteral("Search the web"),
                 {{QStringLiteral("query"), text(QStringLiteral("Search query"))}}),
    };
}

}  // namespace wendril::WendrilMCP
