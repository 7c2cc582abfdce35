/*
 * Looks a tool up by its exact, case-sensitive name; a name not in the list and a tool with an
 * empty handler both give an absent answer.
 */
#include "writetools/ToolDescriptor.h"

#include <algorithm>

namespace wendril::ToolDescriptors {

// The pointer leads into the caller's list, so it must not outlive that list or a change to it.
const ToolDescriptor* find(const std::vector<ToolDescriptor>& descriptors, const QString& tool)
{
    const auto found = std::find_if(descriptors.cbegin(), descriptors.cend(),
        [&](const ToolDescriptor& descriptor) { return descriptor.name == tool; });
    return found == descriptors.cend() ? nullptr : &*found;
}

std::optional<QString> run(
    const std::vector<ToolDescriptor>& descriptors, const QString& tool, const QJsonObject& input,
    const ToolContext& context)
{
    const ToolDescriptor* descriptor = find(descriptors, tool);
    if (!descriptor || !descriptor->handler)
        return std::nullopt;
    return descriptor->handler(input, context);
}

}  // namespace wendril::ToolDescriptors
