#include "models/WorkflowState.h"

#include <QHashFunctions>

namespace wendril {

size_t qHash(const WorkflowState& state, size_t seed)
{
    // Absent and a value hash apart; an absent value adds only its flag.
    seed = qHashMulti(seed, state.id, state.name, state.color.has_value(), state.color.value_or(QString()));
    seed = qHashMulti(seed, state.sortIndex.has_value(), state.sortIndex.value_or(0.0));
    return qHashMulti(seed, state.integrationKind.has_value(), state.integrationKind.value_or(QString()));
}

}  // namespace wendril
