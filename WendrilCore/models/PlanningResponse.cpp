/*
 * Hashes a suggestion from the same two fields its equality compares.
 */
#include "models/PlanningResponse.h"

#include <QHashFunctions>

namespace wendril {

size_t qHash(const PlanningSuggestion& suggestion, size_t seed)
{
    return qHashMulti(seed, suggestion.taskId, suggestion.reasoning);
}

}  // namespace wendril
