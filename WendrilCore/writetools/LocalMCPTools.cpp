#include "writetools/LocalMCPTools.h"

#include "database/FollowUpQueries.h"
#include "sql/Database.h"
#include "writetools/DayPlanTools.h"
#include "writetools/FolderProjectTools.h"
#include "writetools/GoalTools.h"
#include "writetools/TaskTools.h"
#include "writetools/ToolOutput.h"
#include "writetools/WaitingTools.h"
#include "writes/WriteError.h"

#include <algorithm>
#include <exception>

namespace wendril::LocalMCPTools {

namespace {

const QString followUpTable = QStringLiteral("follow_up");

QSet<QString> names(std::initializer_list<const char*> list)
{
    QSet<QString> set;
    for (const char* name : list)
        set.insert(QString::fromLatin1(name));
    return set;
}

}  // namespace

const QStringList& writeTools()
{
    static const QStringList tools = {
        QStringLiteral("create_task"),
        QStringLiteral("schedule_task"),
        QStringLiteral("complete_task"),
        QStringLiteral("move_task"),
        QStringLiteral("pin_task"),
        QStringLiteral("unpin_task"),
        QStringLiteral("move_to_someday"),
        QStringLiteral("delete_task"),
        QStringLiteral("cancel_task"),
        QStringLiteral("update_title"),
        QStringLiteral("update_description"),
        QStringLiteral("set_deadline"),
        QStringLiteral("convert_type"),
        QStringLiteral("set_waiting_on"),
        QStringLiteral("clear_waiting_on"),
        QStringLiteral("create_goal"),
        QStringLiteral("update_goal"),
        QStringLiteral("delete_goal"),
        QStringLiteral("create_folder"),
        QStringLiteral("update_folder"),
        QStringLiteral("delete_folder"),
        QStringLiteral("create_project"),
        QStringLiteral("update_project"),
        QStringLiteral("delete_project"),
    };
    return tools;
}

bool isWriteTool(const QString& tool)
{
    static const QSet<QString> tools(writeTools().cbegin(), writeTools().cend());
    return tools.contains(tool);
}

const QHash<QString, QSet<QString>>& knownArguments()
{
    static const QHash<QString, QSet<QString>> table = {
        // The command-line server's read tools.
        {QStringLiteral("list_tasks"), names({"folder_id", "project_id", "status"})},
        {QStringLiteral("get_task"), names({"task_id"})},
        {QStringLiteral("search_tasks"), names({"query"})},
        {QStringLiteral("list_folders"), {}},
        {QStringLiteral("list_projects"), names({"folder_id"})},
        {QStringLiteral("list_goals"), {}},
        {QStringLiteral("web_search"), names({"query"})},
        // The write tools.
        {QStringLiteral("create_task"),
            names({"title", "folder_id", "project_id", "planned_at", "description", "notes"})},
        {QStringLiteral("schedule_task"), names({"task_id", "planned_at"})},
        {QStringLiteral("complete_task"), names({"task_id"})},
        {QStringLiteral("move_task"), names({"task_id", "folder_id", "project_id"})},
        {QStringLiteral("pin_task"), names({"task_id", "section", "date"})},
        {QStringLiteral("unpin_task"), names({"task_id"})},
        {QStringLiteral("move_to_someday"), names({"task_id"})},
        {QStringLiteral("delete_task"), names({"task_id"})},
        {QStringLiteral("cancel_task"), names({"task_id"})},
        {QStringLiteral("update_title"), names({"task_id", "title"})},
        {QStringLiteral("update_description"), names({"task_id", "description"})},
        {QStringLiteral("set_deadline"), names({"task_id", "due_at"})},
        {QStringLiteral("convert_type"), names({"task_id"})},
        {QStringLiteral("set_waiting_on"), names({"task_id", "person_name", "follow_up_on"})},
        {QStringLiteral("clear_waiting_on"), names({"task_id"})},
        {QStringLiteral("create_goal"),
            names({"description", "folder_id", "status", "year", "is_focus", "notes", "sort_index"})},
        {QStringLiteral("update_goal"),
            names({"goal_id", "description", "folder_id", "status", "year", "is_focus", "notes", "sort_index"})},
        {QStringLiteral("delete_goal"), names({"goal_id"})},
        {QStringLiteral("create_folder"), names({"name", "percentage"})},
        {QStringLiteral("update_folder"), names({"folder_id", "name", "percentage"})},
        {QStringLiteral("delete_folder"), names({"folder_id"})},
        {QStringLiteral("create_project"), names({"name", "folder_id"})},
        {QStringLiteral("update_project"), names({"project_id", "name", "folder_id"})},
        {QStringLiteral("delete_project"), names({"project_id"})},
    };
    return table;
}

QStringList unknownArguments(const QString& tool, const QJsonObject& input)
{
    const auto accepted = knownArguments().constFind(tool);
    if (accepted == knownArguments().cend())
        return {};
    QStringList unknown;
    for (const QString& key : input.keys()) {
        if (!accepted->contains(key))
            unknown.append(key);
    }
    std::sort(unknown.begin(), unknown.end());
    return unknown;
}

std::optional<QString> unknownArgumentsFailure(const QString& tool, const QJsonObject& input)
{
    const QStringList unknown = unknownArguments(tool, input);
    if (unknown.isEmpty())
        return std::nullopt;
    const QString noun = unknown.size() == 1 ? QStringLiteral("argument") : QStringLiteral("arguments");
    const QString sentence = tool + QStringLiteral(" does not accept the ") + noun + QLatin1Char(' ')
        + unknown.join(QStringLiteral(", ")) + QLatin1Char('.');
    return ToolJson::failure(sentence, QStringLiteral("validation"), false);
}

QHash<QString, FollowUp> openFollowUpsByTaskId(Database& db)
{
    if (!db.tableExists(followUpTable))
        return {};
    return FollowUpQueries::openByTaskId(db);
}

std::optional<FollowUp> openFollowUp(Database& db, const QString& taskId)
{
    if (!db.tableExists(followUpTable))
        return std::nullopt;
    return FollowUpQueries::open(db, taskId);
}

std::optional<QString> run(const QString& tool, const QJsonObject& input, const ToolContext& context)
{
    // Read tools and unknown names are the caller's: nothing is read here.
    if (!isWriteTool(tool))
        return std::nullopt;
    // A call with a name the tool does not know is refused before any read,
    // so it leaves no trace in the database.
    if (std::optional<QString> refusal = unknownArgumentsFailure(tool, input))
        return refusal;

    try {
        if (std::optional<QString> answer = TaskTools::run(tool, input, context))
            return answer;
        if (std::optional<QString> answer = DayPlanTools::run(tool, input, context))
            return answer;
        if (std::optional<QString> answer = WaitingTools::run(tool, input, context))
            return answer;
        if (std::optional<QString> answer = GoalTools::run(tool, input, context))
            return answer;
        if (std::optional<QString> answer = FolderProjectTools::run(tool, input, context))
            return answer;
    } catch (...) {
        // The families answer their own errors; this only keeps the promise
        // that nothing escapes a tool call.
        return ToolJson::failure(WriteError::failedReason, QStringLiteral("database"), true);
    }
    return std::nullopt;
}

}  // namespace wendril::LocalMCPTools
