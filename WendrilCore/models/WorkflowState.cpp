/*
 * Hands hashing to the shared Coding::hash, passing the caller's seed along.
 */
#include "models/WorkflowState.h"

#include "coding/Hashing.h"

#include <QHashFunctions>

namespace wendril {

size_t qHash(const WorkflowState& state, size_t seed)
{
    return Coding::hash(state, seed);
}

}  // namespace wendril
