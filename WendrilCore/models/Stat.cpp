/*
 * Hands the hashing of a stat to the shared `Coding` helper.
 */
#include "models/Stat.h"

#include "coding/Hashing.h"

#include <QHashFunctions>

namespace wendril {

size_t qHash(const Stat& stat, size_t seed)
{
    return Coding::hash(stat, seed);
}

}  // namespace wendril
