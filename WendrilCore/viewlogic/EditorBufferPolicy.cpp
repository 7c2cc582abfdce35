/*
 * Both functions are chains of early returns whose order matters: the initial load is tested first
 * and so overrides unsaved edits, and for notes composing too.
 */
#include "viewlogic/EditorBufferPolicy.h"

namespace wendril::EditorBufferPolicy {

bool shouldReplace(const QString& buffer, const QString& lastCommitted, const QString& incoming, bool isInitialLoad,
    bool isComposing)
{
    if (isInitialLoad)
        return true;
    if (isComposing)
        return false;
    if (buffer != lastCommitted)
        return false;
    return buffer != incoming;
}

bool shouldReplaceTitle(const QString& buffer, const QString& lastCommitted, const QString& incoming,
    bool isInitialLoad)
{
    if (isInitialLoad)
        return true;
    if (buffer != lastCommitted)
        return false;
    if (buffer == incoming)
        return false;
    // A buffer of "Plan " stays when "Plan" arrives, but gives way to "Plan B".
    return buffer.trimmed() != incoming.trimmed();
}

}  // namespace wendril::EditorBufferPolicy
