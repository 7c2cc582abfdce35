#pragma once

#include "writetools/ToolCall.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace wendril {

// One tool as the dispatcher knows it: its name, every argument name a call
// may carry, and what answers a call. Each family lists its own; the
// dispatcher's names, argument check and routing all come from these lists.
struct ToolDescriptor {
    // The answer text of one call, success or failure.
    using Handler = std::function<QString(const QJsonObject& input, const ToolContext& context)>;

    QString name;
    QStringList arguments;
    Handler handler;  // empty for a tool another program answers
};

namespace ToolDescriptors {

// The descriptor named exactly `tool`, or null.
const ToolDescriptor* find(const std::vector<ToolDescriptor>& descriptors, const QString& tool);

// The answer of the descriptor named `tool`; absent when none has that name
// or it has no handler. Whatever the handler throws passes through.
std::optional<QString> run(
    const std::vector<ToolDescriptor>& descriptors, const QString& tool, const QJsonObject& input,
    const ToolContext& context);

}  // namespace ToolDescriptors

}  // namespace wendril
