#pragma once

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace wendril {

// The manual order of the pillars, kept with numeric sort indexes. A move
// prefers one new index between the new neighbours, so only the moved pillar
// has to be pushed; the whole list is renumbered only when there is no room.
namespace PillarOrder {

struct Entry {
    QString id;
    std::optional<double> sortIndex;

    friend bool operator==(const Entry&, const Entry&) = default;
};

// The largest magnitude an index may have.
inline constexpr int limit = 99999;
// The widest spacing of a renumbering.
inline constexpr int step = 1000;

// Moves the entry with `id` to position `to` (clamped to the list) of the
// entries given in their current order. Returns the new index of every entry
// that must be written; empty when the id is unknown or the entry stays put.
std::map<QString, double> move(const std::vector<Entry>& entries, const QString& id, int to);

}  // namespace PillarOrder

}  // namespace wendril
