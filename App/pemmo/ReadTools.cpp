// The tools that read tasks, pillars, projects and goals. Their answers are
// joined by hand in a fixed member order; every text goes through the JSON
// string escaping.

#include "pemmo/ToolExecutorParts.h"

#include "coding/Records.h"
#include "database/AssistantTaskList.h"
#include "database/FolderQueries.h"
#include "database/FollowUpQueries.h"
#include "database/TaskSearch.h"
#include "goals/GoalQueries.h"
#include "goals/GoalRules.h"
#include "models/ClientIds.h"
#include "writetools/ToolOutput.h"
#include "writetools/WaitingTools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <cmath>

namespace wendril {

namespace {

using Private = AIToolExecutor::Private;

// The two quote marks are added here, outside the escaping, so the text must come in raw: text
// that is already quoted or escaped would be escaped a second time.
QString quoted(const QString& text)
{
    return QLatin1Char('"') + AIToolExecutor::escapeJSON(text) + QLatin1Char('"');
}

// The key is quoted here, but json goes in as it stands. A text value has to pass through quoted
// first, while a number or boolean is handed over as its bare literal: member("completed", "true")
// gives "completed":true.
QString member(const QString& key, const QString& json)
{
    return quoted(key) + QLatin1Char(':') + json;
}

QString boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// An empty id is treated like a missing one, so a project_id of "" leaves the filter field unset
// instead of asking for tasks whose project id is empty.
std::optional<QString> normalisedId(const std::optional<QString>& id)
{
    if (!id || id->isEmpty())
        return std::nullopt;
    return ClientIds::lowercasedIfUUID(*id);
}

// Expects finished JSON objects and only joins them. The key is pasted in without escaping, so it
// has to be a plain literal. Two tasks a and b give {"tasks":[a,b],"count":2}, and an empty list
// still gives a full answer, {"tasks":[],"count":0}.
QString list(const QString& key, const QStringList& objects)
{
    return QStringLiteral("{\"") + key + QStringLiteral("\":[") + objects.join(QLatin1Char(','))
        + QStringLiteral("],\"count\":") + QString::number(objects.size()) + QLatin1Char('}');
}

// Collects one task's members in the order of the calls, which is also their order in the answer,
// so moving a call changes the output. It refers to the executor without owning it and must not
// outlive it; here each object lives for one loop pass or one call.
struct TaskObject {
    const AIToolExecutor& executor;
    QStringList members;

    void add(const QString& key, const QString& json) { members << member(key, json); }
    // A missing moment leaves the key out altogether; no null is written.
    void day(const QString& key, const std::optional<QDateTime>& moment)
    {
        if (moment)
            add(key, quoted(Private::isoDay(executor, *moment)));
    }
    // The two halves are tested separately, so a task that has only one of them gets only that
    // member.
    void home(const WendrilTask& task)
    {
        if (task.parentableId)
            add(QStringLiteral("parentable_id"), quoted(*task.parentableId));
        if (task.parentableType)
            add(QStringLiteral("parentable_type"), quoted(*task.parentableType));
    }
    // Works on a copy, so members stays as it was, and puts the follow-up context last. That
    // context is joined like any other member, also when there is no follow-up, so taskContextJSON
    // has to return members without braces; an empty text would leave a stray comma at the end.
    QString text(const std::optional<FollowUp>& followUp) const
    {
        QStringList all = members;
        all << PemmoWaitingToolOutput::taskContextJSON(followUp);
        return QLatin1Char('{') + all.join(QLatin1Char(',')) + QLatin1Char('}');
    }
};

// Returns a copy of the entry, so the result does not depend on the hash staying alive. A task
// without an entry gives nothing, which text() passes on to the context as it is.
std::optional<FollowUp> openFollowUp(const QHash<QString, FollowUp>& open, const QString& taskId)
{
    const auto found = open.constFind(taskId);
    if (found == open.constEnd())
        return std::nullopt;
    return *found;
}

}  // namespace

// Turns the arguments into a filter, reads the matching tasks together with the open follow-ups,
// and then pairs the two by task id in memory. That takes one follow-up call for the whole list
// instead of one for each task.
QCoro::Task<QString> AIToolExecutor::Private::listTasks(AIToolExecutor& executor, ToolCallInput call)
{
    AssistantTaskList::Filter filter;
    filter.projectId = normalisedId(ToolArguments::string(call.input, QStringLiteral("project_id")));
    filter.folderId = normalisedId(ToolArguments::string(call.input, QStringLiteral("folder_id")));
    // Just two words change the filter. "active", a missing status and a word that is not known
    // all fall through both branches and leave the status the filter starts with.
    const QString status = ToolArguments::string(call.input, QStringLiteral("status")).value_or(QStringLiteral("active"));
    if (status == QStringLiteral("completed"))
        filter.status = AssistantTaskList::Status::Completed;
    else if (status == QStringLiteral("someday"))
        filter.status = AssistantTaskList::Status::Someday;
    // Only a JSON true switches this on. toBool does not convert, so the text "true" or the number
    // 1 gives the default, false.
    filter.pinnedOnly = call.input.value(QStringLiteral("pinned")).toBool(false);
    std::vector<WendrilTask> tasks;
    QHash<QString, FollowUp> open;
    try {
        executor.db_.dbWriter().read([&](Database& db) {
            tasks = AssistantTaskList::fetch(db, filter);
            open = FollowUpQueries::openByTaskId(db);
        });
    } catch (...) {
        // A database failure passes true as the last argument in these tools, while bad input and
        // rows that are not found pass false. A new error should follow the same split.
        co_return toolError(QStringLiteral("Failed to fetch tasks"), QStringLiteral("database"), true);
    }
    QStringList objects;
    for (const WendrilTask& task : tasks) {
        TaskObject object{executor, {}};
        object.add(QStringLiteral("id"), quoted(task.id));
        object.add(QStringLiteral("title"), quoted(task.title));
        object.day(QStringLiteral("planned_at"), task.plannedAt);
        // A pinned type of 0 or less is left out here, as if the task had none. getTask differs:
        // it writes whatever value is stored, 0 included.
        if (task.pinnedType && *task.pinnedType >= 1)
            object.add(QStringLiteral("pinned_type"), QString::number(*task.pinnedType));
        object.home(task);
        object.add(QStringLiteral("completed"), boolean(task.completed));
        objects << object.text(openFollowUp(open, task.id));
    }
    co_return list(QStringLiteral("tasks"), objects);
}

// Works like listTasks, with a text query in place of the filter, and its objects carry neither
// pinned_type nor completed.
QCoro::Task<QString> AIToolExecutor::Private::searchTasks(AIToolExecutor& executor, ToolCallInput call)
{
    const QString query = ToolArguments::requiredString(call.input, QStringLiteral("query"));
    // The query is built here just to see whether anything searchable is left. If not, the call
    // ends as a validation error before the database is touched; otherwise the search below gets
    // the plain text, not this result.
    if (!TaskSearch::ftsQuery(query))
        co_return toolError(QStringLiteral("Search query cannot be empty"), QStringLiteral("validation"), false);
    std::vector<WendrilTask> tasks;
    QHash<QString, FollowUp> open;
    try {
        executor.db_.dbWriter().read([&](Database& db) {
            tasks = TaskSearch::pemmoTool(query, db);
            open = FollowUpQueries::openByTaskId(db);
        });
    } catch (...) {
        co_return toolError(QStringLiteral("Search failed"), QStringLiteral("database"), true);
    }
    QStringList objects;
    for (const WendrilTask& task : tasks) {
        TaskObject object{executor, {}};
        object.add(QStringLiteral("id"), quoted(task.id));
        object.add(QStringLiteral("title"), quoted(task.title));
        object.day(QStringLiteral("planned_at"), task.plannedAt);
        object.home(task);
        objects << object.text(openFollowUp(open, task.id));
    }
    co_return list(QStringLiteral("tasks"), objects);
}

// Answers with one task in more detail than the lists give. Optional fields are left out when they
// have no value, while the three state flags are written for every task.
QCoro::Task<QString> AIToolExecutor::Private::getTask(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = ToolArguments::requiredString(call.input, QStringLiteral("task_id"));
    std::optional<WendrilTask> task;
    std::optional<FollowUp> followUp;
    try {
        task = executor.db_.dbWriter().read([&](Database& db) { return Records::fetchByKey<WendrilTask>(db, id); });
        // The follow-up is read only for a task that was found, so an unknown id costs one read
        // and goes straight to the not_found answer.
        if (task)
            followUp = executor.db_.dbWriter().read([&](Database& db) { return FollowUpQueries::open(db, id); });
    } catch (...) {
        co_return toolError(QStringLiteral("Failed to fetch task"), QStringLiteral("database"), true);
    }
    if (!task)
        co_return toolError(QStringLiteral("Task not found"), QStringLiteral("not_found"), false);
    TaskObject object{executor, {}};
    object.add(QStringLiteral("id"), quoted(task->id));
    object.add(QStringLiteral("title"), quoted(task->title));
    object.add(QStringLiteral("completed"), boolean(task->completed));
    object.add(QStringLiteral("canceled"), boolean(task->canceled));
    object.add(QStringLiteral("someday"), boolean(task->someday));
    if (task->description)
        object.add(QStringLiteral("description"), quoted(*task->description));
    object.day(QStringLiteral("planned_at"), task->plannedAt);
    object.day(QStringLiteral("due_at"), task->dueAt);
    object.home(*task);
    if (task->pinnedType)
        object.add(QStringLiteral("pinned_type"), QString::number(*task->pinnedType));
    if (task->taskType)
        object.add(QStringLiteral("task_type"), QString::number(*task->taskType));
    if (task->goalId)
        object.add(QStringLiteral("goal_id"), quoted(*task->goalId));
    // text() cannot be used here: it closes the object right after the follow-up context, and
    // created_at has to come after that context.
    QStringList all = object.members;
    all << PemmoWaitingToolOutput::taskContextJSON(followUp);
    all << member(QStringLiteral("created_at"), quoted(isoDay(executor, task->createdAt)));
    co_return QLatin1Char('{') + all.join(QLatin1Char(',')) + QLatin1Char('}');
}

QCoro::Task<QString> AIToolExecutor::Private::listFolders(AIToolExecutor& executor, ToolCallInput)
{
    std::vector<Folder> folders;
    try {
        folders = executor.db_.dbWriter().read([](Database& db) { return FolderQueries::livePillarsInOrder(db); });
    } catch (...) {
        co_return toolError(QStringLiteral("Failed to fetch folders"), QStringLiteral("database"), true);
    }
    QStringList objects;
    for (const Folder& folder : folders) {
        QStringList members{member(QStringLiteral("id"), quoted(folder.id)),
            member(QStringLiteral("name"), quoted(folder.name))};
        // Converting NaN or infinity to an integer is undefined in C++, so such a value is dropped
        // before the cast. A finite one loses its fraction: 33.9 is written as 33.
        if (folder.percentage && std::isfinite(*folder.percentage))
            members << member(QStringLiteral("percentage"), QString::number(qint64(std::trunc(*folder.percentage))));
        objects << QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    co_return list(QStringLiteral("folders"), objects);
}

// Fetches the open projects in their order and applies the pillar in the loop, so the order of the
// query is kept and the count covers just the projects that passed.
QCoro::Task<QString> AIToolExecutor::Private::listProjects(AIToolExecutor& executor, ToolCallInput call)
{
    const std::optional<QString> folderId = ToolArguments::string(call.input, QStringLiteral("folder_id"));
    const std::optional<QString> pillar = folderId ? std::optional(ClientIds::lowercasedIfUUID(*folderId)) : std::nullopt;
    std::vector<Project> projects;
    try {
        projects = executor.db_.dbWriter().read([](Database& db) { return FolderQueries::openProjectsInOrder(db); });
    } catch (...) {
        co_return toolError(QStringLiteral("Failed to fetch projects"), QStringLiteral("database"), true);
    }
    QStringList objects;
    for (const Project& project : projects) {
        // Both sides are optionals. A project without a folder therefore never equals a given
        // pillar and is skipped, while a call without folder_id lets every project through.
        if (pillar && project.folderId != pillar)
            continue;
        QStringList members{member(QStringLiteral("id"), quoted(project.id)),
            member(QStringLiteral("name"), quoted(project.name))};
        if (project.folderId)
            members << member(QStringLiteral("folder_id"), quoted(*project.folderId));
        objects << QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    co_return list(QStringLiteral("projects"), objects);
}

// Builds its answer from QJson values instead of joined text, so its member order is not set by
// the order written here.
QCoro::Task<QString> AIToolExecutor::Private::listGoals(AIToolExecutor& executor, ToolCallInput)
{
    std::vector<Goal> goals;
    try {
        goals = executor.db_.dbWriter().read([](Database& db) { return GoalQueries::live(db); });
    } catch (...) {
        co_return toolError(QStringLiteral("Failed to fetch goals"), QStringLiteral("database"), true);
    }
    QJsonArray listed;
    // The vector is moved into the ordering and must not be read afterwards. Blank goals are
    // dropped only in the loop, and the count is taken from the filtered array, so it matches what
    // is listed.
    for (const Goal& goal : GoalRules::ordered(std::move(goals))) {
        if (!goal.isBlank())
            listed.append(PemmoGoalToolOutput::dictionary(goal));
    }
    co_return ToolJson::text(QJsonObject{{QStringLiteral("goals"), listed}, {QStringLiteral("count"), listed.size()}});
}

// Gives one goal in the same form listGoals uses, though without leaving out a blank one. A failed
// read and a missing goal both come back as nothing, so the caller cannot take an empty result as
// proof that the goal is gone.
std::optional<QString> AIToolExecutor::Private::goalJSON(AIToolExecutor& executor, const QString& id)
{
    try {
        const std::optional<Goal> goal
            = executor.db_.dbWriter().read([&](Database& db) { return Records::fetchByKey<Goal>(db, id); });
        if (!goal)
            return std::nullopt;
        return ToolJson::text(PemmoGoalToolOutput::dictionary(*goal));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace wendril
