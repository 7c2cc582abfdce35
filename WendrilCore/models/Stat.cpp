#include "models/Stat.h"

#include <QHashFunctions>

namespace wendril {

namespace {

// An optional adds whether it is there.
template <class T>
void combine(size_t& seed, const std::optional<T>& value)
{
    seed = value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

}  // namespace

size_t qHash(const Stat& stat, size_t seed)
{
    seed = qHashMulti(seed, stat.id);
    combine(seed, stat.completedAmount);
    combine(seed, stat.startedAt);
    combine(seed, stat.endedAt);
    combine(seed, stat.parentableType);
    combine(seed, stat.parentableId);
    return seed;
}

}  // namespace wendril
