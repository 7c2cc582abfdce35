/*
 * Resolves a tool name to its handler and awaits the answer, with the confirmation gate in front
 * of both the built-in table and the MCP servers. The gate, the MCP dispatch and the user's own
 * messages work on one set of confirmation requests per session, kept in a hash of this object.
 * The helpers at the end read clock, calendar and user from the environment at each call, so a
 * later setEnvironment reaches the next tool call. Error answers are assembled here as JSON text,
 * so all of them have the same shape.
 */
#include "pemmo/AIToolExecutor.h"

#include "pemmo/ToolExecutorParts.h"

#include "providers/MCPServerRegistry.h"

#include "api/KeychainHelper.h"
#include "days/DayNavigation.h"
#include "services/ExportJSON.h"

#include <QHash>

namespace wendril {

AIToolExecutor::AIToolExecutor(DatabaseManager& db, Environment environment, QObject* parent)
    : QObject(parent), db_(db), environment_(std::move(environment))
{
}

AIToolExecutor::~AIToolExecutor() = default;

// The arguments come by value because the coroutine's frame must own them while it is suspended; a
// reference could dangle once the caller has moved on.
QCoro::Task<QString> AIToolExecutor::executeTool(QString name, QJsonObject input, std::optional<QString> sessionId)
{
    const bool confirmationReceived = PemmoToolGate::confirmationReceivedIn(input);
    // Without a provider the gate sees no active ritual.
    const std::optional<ActiveRitual> ritual = activeRitualProvider ? activeRitualProvider() : std::nullopt;
    // A true result means the call is refused. The check stands before both routes, so a tool of
    // an MCP server passes it as well.
    if (PemmoToolGate::check(name, confirmationReceived, ritual, sessionId, confirmationRequests(sessionId))) {
        co_return toolError(PemmoToolGate::confirmationRequiredMessage, PemmoToolGate::confirmationRequiredCode,
            PemmoToolGate::confirmationRequiredRetryable);
    }
    // A null handler means the name is not built in. This route comes before the MCP one, so a
    // server's tool that shares a built-in name is not reached from here.
    if (const Private::Tool tool = Private::route(name)) {
        auto running = tool(*this, ToolCallInput{name, input, sessionId});
        co_return co_await running;
    }
    if (mcpRegistry && mcpRegistry->hasTool(name)) {
        auto dispatching = mcpRegistry->dispatch(name, input, confirmationRequests(sessionId));
        co_return co_await dispatching;
    }
    co_return toolError(QStringLiteral("Unknown tool: ") + name, QStringLiteral("validation"), false);
}

// Looks the name up exactly, with regard to case, in a table filled on the first call and kept
// from then on. Two names may share a handler, as set_waiting_on and clear_waiting_on do;
// executeTool passes the name along in the ToolCallInput, so such a handler can tell them apart.
AIToolExecutor::Private::Tool AIToolExecutor::Private::route(const QString& name)
{
    static const QHash<QString, Tool> routes = {
        {QStringLiteral("list_tasks"), &Private::listTasks},
        {QStringLiteral("create_task"), &Private::createTask},
        {QStringLiteral("suggest_tasks"), &Private::suggestTasks},
        {QStringLiteral("schedule_task"), &Private::scheduleTask},
        {QStringLiteral("complete_task"), &Private::completeTask},
        {QStringLiteral("move_task"), &Private::moveTask},
        {QStringLiteral("pin_task"), &Private::pinTask},
        {QStringLiteral("unpin_task"), &Private::unpinTask},
        {QStringLiteral("move_to_someday"), &Private::moveToSomeday},
        {QStringLiteral("list_folders"), &Private::listFolders},
        {QStringLiteral("list_projects"), &Private::listProjects},
        {QStringLiteral("list_goals"), &Private::listGoals},
        {QStringLiteral("create_goal"), &Private::createGoal},
        {QStringLiteral("set_task_goal"), &Private::setTaskGoal},
        {QStringLiteral("delete_task"), &Private::deleteTask},
        {QStringLiteral("cancel_task"), &Private::cancelTask},
        {QStringLiteral("update_title"), &Private::updateTitle},
        {QStringLiteral("update_description"), &Private::updateDescription},
        {QStringLiteral("set_deadline"), &Private::setDeadline},
        {QStringLiteral("convert_type"), &Private::convertType},
        {QStringLiteral("search_tasks"), &Private::searchTasks},
        {QStringLiteral("get_task"), &Private::getTask},
        {QStringLiteral("set_waiting_on"), &Private::waitingTool},
        {QStringLiteral("clear_waiting_on"), &Private::waitingTool},
        {QStringLiteral("update_goal"), &Private::updateGoal},
        {QStringLiteral("delete_goal"), &Private::deleteGoal},
        {QStringLiteral("create_folder"), &Private::createFolder},
        {QStringLiteral("update_folder"), &Private::updateFolder},
        {QStringLiteral("delete_folder"), &Private::deleteFolder},
        {QStringLiteral("create_project"), &Private::createProject},
        {QStringLiteral("update_project"), &Private::updateProject},
        {QStringLiteral("delete_project"), &Private::deleteProject},
        {QStringLiteral("get_calendar_events"), &Private::getCalendarEvents},
        {QStringLiteral("get_time_stats"), &Private::getTimeStats},
        {QStringLiteral("batch_update_tasks"), &Private::batchUpdateTasks},
        {QStringLiteral("read_knowledge_file"), &Private::readKnowledgeFile},
        {QStringLiteral("write_knowledge_file"), &Private::writeKnowledgeFile},
        {QStringLiteral("edit_knowledge_file"), &Private::editKnowledgeFile},
        {QStringLiteral("list_knowledge_files"), &Private::listKnowledgeFiles},
        {QStringLiteral("search_knowledge"), &Private::searchKnowledge},
        {QStringLiteral("log_energy"), &Private::logEnergy},
        {QStringLiteral("create_note"), &Private::createNote},
        {QStringLiteral("convert_to_note"), &Private::convertToNote},
        {QStringLiteral("invoke_skill"), &Private::invokeSkill},
        {QStringLiteral("mark_ritual_complete"), &Private::markRitualComplete},
        {QStringLiteral("set_wrap_up_time"), &Private::setWrapUpTime},
        {QStringLiteral("send_feedback"), &Private::sendFeedback},
    };
    return routes.value(name, nullptr);
}

// Asks the table that executeTool uses, so the two cannot disagree about a name.
bool AIToolExecutor::isBuiltIn(const QString& name)
{
    return Private::route(name) != nullptr;
}

void AIToolExecutor::setEnabledSkills(std::vector<SkillLoader::DiscoveredSkill> skills)
{
    enabledSkills_ = std::move(skills);
    skillBodyCache_.clear();
}

// The first use of a session inserts a new entry, so no session has to be registered beforehand.
// The entry stays until forgetSession removes it, and a later call with that id starts afresh.
PemmoToolGate::ConfirmationRequests& AIToolExecutor::confirmationRequests(const std::optional<QString>& sessionId)
{
    return confirmationRequests_[sessionId.value_or(QString())];
}

void AIToolExecutor::userSentMessage(const std::optional<QString>& sessionId)
{
    confirmationRequests(sessionId).userSentMessage();
}

void AIToolExecutor::forgetSession(const QString& sessionId)
{
    confirmationRequests_.remove(sessionId);
}

QString AIToolExecutor::escapeJSON(const QString& text)
{
    return ExportJSON::escaped(text);
}

// Put together as text because a QJsonObject would sort the keys by name. toolError("Gone",
// "not_found", false) gives {"error": "Gone", "code": "not_found", "retryable": false}; the flag
// is a bare JSON literal, while both texts are escaped.
QString AIToolExecutor::toolError(const QString& message, const QString& code, bool retryable)
{
    return QStringLiteral("{\"error\": \"") + escapeJSON(message) + QStringLiteral("\", \"code\": \"") + escapeJSON(code)
        + QStringLiteral("\", \"retryable\": ") + (retryable ? QStringLiteral("true") : QStringLiteral("false"))
        + QLatin1Char('}');
}

// A refusal passes on the write's own reason, a missing record names the entity and its id, and a
// failed write gets a fixed text. Of the three, the failed write alone is marked retryable.
QString AIToolExecutor::folderProjectToolError(
    const FolderProjectWrites::WriteError& error, const QString& entity, const QString& id)
{
    switch (error.kind()) {
    case FolderProjectWrites::WriteError::Kind::Refused:
        return toolError(error.reason(), QStringLiteral("refused"), false);
    case FolderProjectWrites::WriteError::Kind::NotFound:
        // Both places are filled in one pass, so a percent sign with a digit inside the entity or
        // id is not replaced again.
        return toolError(QStringLiteral("No %1 found with id %2.").arg(entity, id), QStringLiteral("not_found"), false);
    case FolderProjectWrites::WriteError::Kind::Failed:
        break;
    }
    return toolError(FolderProjectWrites::WriteError::failedReason, QStringLiteral("database"), true);
}

// The environment's clock is borrowed, not owned: whoever sets it must keep it alive while tools
// can run.
const Clock& AIToolExecutor::Private::clock(const AIToolExecutor& executor)
{
    return executor.environment_.clock ? *executor.environment_.clock : Clock::system();
}

Calendar AIToolExecutor::Private::calendar(const AIToolExecutor& executor)
{
    return executor.environment_.calendar ? executor.environment_.calendar() : Calendar::current();
}

QDateTime AIToolExecutor::Private::activeDay(const AIToolExecutor& executor)
{
    return DayNavigation::activeDay(now(executor), calendar(executor));
}

// A provider that is set has the last word: when it answers with no user, the keychain is not
// asked instead.
std::optional<QString> AIToolExecutor::Private::userId(const AIToolExecutor& executor)
{
    return executor.environment_.userId ? executor.environment_.userId() : KeychainHelper::loadUserId();
}

// The moment is moved into the calendar's time zone before its date is taken. With a calendar at
// UTC+2, 23:30 UTC is 01:30 of the next day, and that next day is what gets written.
QString AIToolExecutor::Private::isoDay(const AIToolExecutor& executor, const QDateTime& moment)
{
    return moment.toTimeZone(calendar(executor).timeZone()).date().toString(Qt::ISODate);
}

}  // namespace wendril
