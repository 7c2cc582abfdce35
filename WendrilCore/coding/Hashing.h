#pragma once

#include "coding/AnyCodable.h"
#include "coding/KeyList.h"

#include <QHashFunctions>

#include <optional>
#include <type_traits>
#include <vector>

namespace wendril::Coding {

// Feeds values into a running hash: an absent value adds only its flag, a
// list its length and elements, a nested record its keyed fields.
struct FieldHasher {
    size_t seed;

    template <class T>
    void add(const T& value)
    {
        if constexpr (requires { T::keys(); }) {
            std::apply([&](const auto&... spec) { (add(value.*(spec.member)), ...); }, T::keys());
        } else if constexpr (std::is_enum_v<T>) {
            seed = qHashMulti(seed, std::underlying_type_t<T>(value));
        } else {
            seed = qHashMulti(seed, value);
        }
    }
    template <class T>
    void add(const std::optional<T>& value)
    {
        add(value.has_value());
        if (value)
            add(*value);
    }
    template <class T>
    void add(const std::vector<T>& values)
    {
        add(values.size());
        for (const T& value : values)
            add(value);
    }
    void add(const JsonMap& map)
    {
        // Equal maps have the same keys and kinds; values are left to equality.
        add(map.size());
        for (const auto& [key, value] : map)
            seed = qHashMulti(seed, key, int(value.kind()));
    }
};

// A hash over every field of the record's key list, for records whose
// equality compares those fields by value (QDateTime hashes the instant, so
// equal moments in different zones agree).
template <class Record>
size_t hash(const Record& record, size_t seed = 0)
{
    FieldHasher hasher{seed};
    hasher.add(record);
    return hasher.seed;
}

}  // namespace wendril::Coding
