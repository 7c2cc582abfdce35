#pragma once

#include "writetools/ToolCall.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace wendril {

// One tool as the dispatcher knows it: its name, every argument name a call
// may carry, and what answers a call. The dispatcher's list is derived from
// the tool registry.
struct ToolDescriptor {
    // The answer of one call, success or failure, with its failure flag.
    using Handler = std::function<ToolResult(const QJsonObject& input, const ToolContext& context)>;

    QString name;
    QStringList arguments;
    Handler handler;  // empty for a tool another program answers
};

}  // namespace wendril
