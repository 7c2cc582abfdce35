/*
 * Gives the tools that aren't built yet a body, so that the names declared in ToolExecutorParts.h
 * link and can be routed. Each one ignores the executor and answers with a validation error naming
 * the tool that was asked for. Nothing is read or written, so a call leaves no trace. To build a
 * tool, move its body out of here, because two definitions of the same function don't link.
 */
#include "pemmo/ToolExecutorParts.h"

namespace wendril {

// Tools not built yet answer as unknown.

QCoro::Task<QString> AIToolExecutor::Private::waitingTool(AIToolExecutor&, ToolCallInput call)
{
    // The name comes from the call itself, so the message repeats exactly what the caller sent.
    co_return toolError(QStringLiteral("Unknown tool: ") + call.name, QStringLiteral("validation"), false);
}

QCoro::Task<QString> AIToolExecutor::Private::createNote(AIToolExecutor&, ToolCallInput call)
{
    co_return toolError(QStringLiteral("Unknown tool: ") + call.name, QStringLiteral("validation"), false);
}

QCoro::Task<QString> AIToolExecutor::Private::convertToNote(AIToolExecutor&, ToolCallInput call)
{
    co_return toolError(QStringLiteral("Unknown tool: ") + call.name, QStringLiteral("validation"), false);
}

QCoro::Task<QString> AIToolExecutor::Private::sendFeedback(AIToolExecutor&, ToolCallInput call)
{
    co_return toolError(QStringLiteral("Unknown tool: ") + call.name, QStringLiteral("validation"), false);
}

// The co_return makes even this one-line body a coroutine, which is how a plain text answer
// becomes the Task that the shared signature demands.
QCoro::Task<QString> AIToolExecutor::Private::readKnowledgeFile(AIToolExecutor&, ToolCallInput call)
{
    co_return toolError(QStringLiteral("Unknown tool: ") + call.name, QStringLiteral("validation"), false);
}

QCoro::Task<QString> AIToolExecutor::Private::writeKnowledgeFile(AIToolExecutor&, ToolCallInput call)
{
    co_return toolError(QStringLiteral("Unknown tool: ") + call.name, QStringLiteral("validation"), false);
}

QCoro::Task<QString> AIToolExecutor::Private::editKnowledgeFile(AIToolExecutor&, ToolCallInput call)
{
    co_return toolError(QStringLiteral("Unknown tool: ") + call.name, QStringLiteral("validation"), false);
}

QCoro::Task<QString> AIToolExecutor::Private::listKnowledgeFiles(AIToolExecutor&, ToolCallInput call)
{
    co_return toolError(QStringLiteral("Unknown tool: ") + call.name, QStringLiteral("validation"), false);
}

QCoro::Task<QString> AIToolExecutor::Private::searchKnowledge(AIToolExecutor&, ToolCallInput call)
{
    co_return toolError(QStringLiteral("Unknown tool: ") + call.name, QStringLiteral("validation"), false);
}

QCoro::Task<QString> AIToolExecutor::Private::invokeSkill(AIToolExecutor&, ToolCallInput call)
{
    co_return toolError(QStringLiteral("Unknown tool: ") + call.name, QStringLiteral("validation"), false);
}

QCoro::Task<QString> AIToolExecutor::Private::markRitualComplete(AIToolExecutor&, ToolCallInput call)
{
    co_return toolError(QStringLiteral("Unknown tool: ") + call.name, QStringLiteral("validation"), false);
}

// The executor parameter is left unnamed because it isn't used; it stays in the list so the
// function still fits the Tool pointer type.
QCoro::Task<QString> AIToolExecutor::Private::setWrapUpTime(AIToolExecutor&, ToolCallInput call)
{
    co_return toolError(QStringLiteral("Unknown tool: ") + call.name, QStringLiteral("validation"), false);
}

}  // namespace wendril
