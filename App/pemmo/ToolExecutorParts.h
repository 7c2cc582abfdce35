/*
 * Declares the common inside of the tool executor: the shape of a tool call, the lookup from a
 * name to a tool function, and the helpers the tools share. A call arrives as a ToolCallInput,
 * route() turns its name into a function pointer, and that function answers with text in a
 * coroutine task. Tools take the time and calendar from the shared helpers, and send task and day
 * plan changes through runners that choose between the task store and the database. Nothing here
 * holds state of its own; it all comes from the executor passed in.
 */
#pragma once

// The executor's inside, shared by its sources: one source per group of
// tools, the router, and the guards and write runners every tool uses.
// Nothing outside App/pemmo includes this.

#include "pemmo/AIToolExecutor.h"

#include "stores/TaskStore.h"
#include "writes/DayPlanWrites.h"
#include "writes/FolderProjectWrites.h"
#include "writes/TaskWrites.h"

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <variant>

namespace wendril {

// One tool call as the router hands it on.
struct ToolCallInput {
    QString name;
    // The arguments as sent, not yet checked. Each tool has to test type and presence itself, as
    // logEnergy and getTimeStats do with isString() and a default.
    QJsonObject input;
    std::optional<QString> sessionId;
};

// Has static members only, so it is never needed as an object. Being nested in AIToolExecutor, it
// can reach the executor's private members, such as db_ and taskStoreRef. Every tool must keep the
// exact signature of Tool, or route() can't return it. The input is taken by value, so the
// coroutine owns its copy; the executor is taken by reference and must outlive the task.
struct AIToolExecutor::Private {
    using Tool = QCoro::Task<QString> (*)(AIToolExecutor&, ToolCallInput);

    // The built-in tool of this exact name, or null.
    static Tool route(const QString& name);

    // --- Shared pieces ---------------------------------------------------------
    static const Clock& clock(const AIToolExecutor& executor);
    // Carries the time zone in which days are reckoned. getTimeStats uses it to find today and the
    // period's midnight, and taskTool passes its zone to the output.
    static Calendar calendar(const AIToolExecutor& executor);
    // Tools ask here rather than the system clock, so they all share the executor's one source of
    // time. A tool that needs several related dates should call it once and keep the value.
    static QDateTime now(const AIToolExecutor& executor) { return clock(executor).now(); }
    static QDateTime activeDay(const AIToolExecutor& executor);
    static std::optional<QString> userId(const AIToolExecutor& executor);
    // "yyyy-MM-dd" of the moment in the user's time zone.
    static QString isoDay(const AIToolExecutor& executor, const QDateTime& moment);

    // A task write through the store (undo suspended) or, with the store
    // gone, straight on the database; answered as the task tool output.
    static QString taskTool(AIToolExecutor& executor, const std::function<stores::TaskStore::TaskResult(stores::TaskStore&)>& viaStore,
        const std::function<TaskWrites::Change(Database&)>& direct);
    // The step under taskTool, for a caller that needs the result itself rather than JSON. Just
    // one of the two functions runs, depending on whether the task store still exists, so both
    // must describe the same change.
    static TaskWrites::Result taskResult(AIToolExecutor& executor,
        const std::function<stores::TaskStore::TaskResult(stores::TaskStore&)>& viaStore,
        const std::function<TaskWrites::Change(Database&)>& direct);
    // Throws the write's error unchanged.
    static DayPlanWrites::Change dayPlanWrite(AIToolExecutor& executor, const std::function<DayPlanWrites::Change(Database&)>& write);
    // Holds either the written value or the reason it failed. The caller has to check which one is
    // present before reading it.
    template <class T>
    using FolderProjectOutcome = std::variant<T, FolderProjectWrites::WriteError>;
    // Turns exceptions into a returned value, unlike dayPlanWrite, which lets them through. It
    // always writes straight to the database and doesn't involve the task store. The body stands
    // in the header because it is a template that each including source instantiates for its own
    // T.
    template <class T>
    static FolderProjectOutcome<T> folderProjectWrite(AIToolExecutor& executor, const std::function<T(Database&)>& write)
    {
        try {
            // The lambda's T is converted into the variant on return. An exception thrown by
            // write, or by the database around it, leaves this line and lands in one of the
            // handlers below.
            return executor.db_.dbWriter().write([&](Database& db) { return write(db); });
        } catch (const FolderProjectWrites::WriteError& error) {
            // Keeps the specific reason, so the tool can tell the user what was refused. The
            // catch-all must stay after this handler.
            return error;
        } catch (...) {
            // Any other exception, a database error for example, becomes the general failure, and
            // its own message is dropped.
            return FolderProjectWrites::WriteError::failed();
        }
    }

    // --- Task writes -----------------------------------------------------------
    static QCoro::Task<QString> createTask(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> scheduleTask(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> completeTask(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> moveTask(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> unpinTask(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> moveToSomeday(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> setTaskGoal(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> deleteTask(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> cancelTask(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> updateTitle(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> updateDescription(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> setDeadline(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> convertType(AIToolExecutor&, ToolCallInput);

    // --- Goal, pillar and project writes ---------------------------------------
    static QCoro::Task<QString> createGoal(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> updateGoal(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> deleteGoal(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> createFolder(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> updateFolder(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> deleteFolder(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> createProject(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> updateProject(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> deleteProject(AIToolExecutor&, ToolCallInput);

    // --- Reads -----------------------------------------------------------------
    static QCoro::Task<QString> listTasks(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> searchTasks(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> getTask(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> listFolders(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> listProjects(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> listGoals(AIToolExecutor&, ToolCallInput);
    // One goal as "list_goals" writes it, deleted or not; none without a row.
    static std::optional<QString> goalJSON(AIToolExecutor& executor, const QString& id);

    // --- Day plan, calendar, statistics, batches --------------------------------
    static QCoro::Task<QString> pinTask(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> suggestTasks(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> getCalendarEvents(AIToolExecutor&, ToolCallInput);
    // Reads the rows that logEnergy stores, so the two share an id prefix and a content format.
    static QCoro::Task<QString> getTimeStats(AIToolExecutor&, ToolCallInput);
    // Takes a "level" and files it under the current local day. A missing level counts as
    // "medium", an unknown one is answered with a validation error.
    static QCoro::Task<QString> logEnergy(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> batchUpdateTasks(AIToolExecutor&, ToolCallInput);

    // --- Notes, waiting-on, feedback -------------------------------------------
    static QCoro::Task<QString> waitingTool(AIToolExecutor&, ToolCallInput);
    // Like the rest of this group, it is routed with the full signature but answers with an
    // "Unknown tool" error for now.
    static QCoro::Task<QString> createNote(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> convertToNote(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> sendFeedback(AIToolExecutor&, ToolCallInput);

    // --- Knowledge files ---------------------------------------------------------
    static QCoro::Task<QString> readKnowledgeFile(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> writeKnowledgeFile(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> editKnowledgeFile(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> listKnowledgeFiles(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> searchKnowledge(AIToolExecutor&, ToolCallInput);

    // --- Skills, rituals, wrap-up ----------------------------------------------
    static QCoro::Task<QString> invokeSkill(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> markRitualComplete(AIToolExecutor&, ToolCallInput);
    static QCoro::Task<QString> setWrapUpTime(AIToolExecutor&, ToolCallInput);
};

}  // namespace wendril
