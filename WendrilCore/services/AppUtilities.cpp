/*
 * Answers from one stored preference whether the assistant is on.
 */
#include "services/AppUtilities.h"

namespace wendril {

bool PemmoAvailability::isEnabled(const PreferenceStore& defaults)
{
    return defaults.boolean(storageKey).value_or(true);
}

}  // namespace wendril
