#include "pemmo/ToolExecutorParts.h"

namespace wendril {

// Tools not built yet answer as unknown.

QCoro::Task<QString> AIToolExecutor::Private::invokeSkill(AIToolExecutor&, ToolCallInput call)
{
    co_return toolError(QStringLiteral("Unknown tool: ") + call.name, QStringLiteral("validation"), false);
}

QCoro::Task<QString> AIToolExecutor::Private::markRitualComplete(AIToolExecutor&, ToolCallInput call)
{
    co_return toolError(QStringLiteral("Unknown tool: ") + call.name, QStringLiteral("validation"), false);
}

QCoro::Task<QString> AIToolExecutor::Private::setWrapUpTime(AIToolExecutor&, ToolCallInput call)
{
    co_return toolError(QStringLiteral("Unknown tool: ") + call.name, QStringLiteral("validation"), false);
}

}  // namespace wendril
