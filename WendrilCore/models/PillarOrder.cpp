/*
 * Works out which sort indexes to write when one entry changes place. The new order is built in a
 * copy, then a single whole number is sought between the entry's new neighbours; if that fails,
 * the list is renumbered and just the differing indexes are returned.
 */
#include "models/PillarOrder.h"

#include <algorithm>
#include <cmath>

namespace wendril::PillarOrder {

namespace {

// How far past its only neighbour an entry moved to either end may go.
constexpr double endGap = 2000;
// The outermost bound at either end; the value itself must stay within `limit`.
constexpr double outerBound = 100000;

bool isUsableIndex(const std::optional<double>& index)
{
    return index && std::isfinite(*index) && std::floor(*index) == *index && std::fabs(*index) <= limit;
}

// A whole-number index strictly between the new neighbours of the entry at
// `position`, when every other entry already has a clean ascending index.
std::optional<double> valueBetweenNeighbours(const std::vector<Entry>& order, size_t position)
{
    // Position 0 reads order[1] below, so two entries are the minimum.
    if (order.size() < 2)
        return std::nullopt;
    std::optional<double> previous;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i == position)
            continue;
        if (!isUsableIndex(order[i].sortIndex))
            return std::nullopt;
        // Equal indexes fail here too, since they leave the order of the two entries undecided.
        if (previous && !(*order[i].sortIndex > *previous))
            return std::nullopt;
        previous = order[i].sortIndex;
    }

    double lower = 0;
    double upper = 0;
    if (position == 0) {
        upper = *order[1].sortIndex;
        lower = std::max(upper - endGap, -outerBound);
    } else if (position == order.size() - 1) {
        lower = *order[position - 1].sortIndex;
        upper = std::min(lower + endGap, outerBound);
    } else {
        lower = *order[position - 1].sortIndex;
        upper = *order[position + 1].sortIndex;
    }
    // Between 1000 and 2000 this gives 1500. Between 1000 and 1001 the floor is 1000, which is not
    // above the lower bound, so the list is renumbered.
    const double value = std::floor((lower + upper) / 2);
    if (value > lower && value < upper && std::fabs(value) <= limit)
        return value;
    return std::nullopt;
}

std::map<QString, double> renumbered(const std::vector<Entry>& order)
{
    // For 200 entries the spacing is floor(99999 / 200) = 499 and the last index 99800; up to 99
    // entries get the full step of 1000.
    const double spacing =
        std::clamp(std::floor(double(limit) / double(order.size())), 1.0, double(step));
    std::map<QString, double> changes;
    for (size_t i = 0; i < order.size(); ++i) {
        const double value = spacing * double(i + 1);
        if (!order[i].sortIndex || *order[i].sortIndex != value)
            changes[order[i].id] = value;
    }
    return changes;
}

}  // namespace

std::map<QString, double> move(const std::vector<Entry>& entries, const QString& id, int to)
{
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; });
    if (found == entries.end())
        return {};
    const size_t from = size_t(found - entries.begin());
    // The entry was found, so the list is not empty and the clamp's upper bound is at least 0.
    const size_t target = size_t(std::clamp(qint64(to), qint64(0), qint64(entries.size()) - 1));
    if (target == from)
        return {};

    std::vector<Entry> order = entries;
    // Copied before the erase, which shifts the elements. The target counts positions in the
    // finished list: moving A to 2 in A, B, C first leaves B, C, then gives B, C, A.
    const Entry moving = order[from];
    order.erase(order.begin() + qsizetype(from));
    order.insert(order.begin() + qsizetype(target), moving);

    if (const std::optional<double> value = valueBetweenNeighbours(order, target))
        return {{moving.id, *value}};
    return renumbered(order);
}

}  // namespace wendril::PillarOrder
