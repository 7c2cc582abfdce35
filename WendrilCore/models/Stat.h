#pragma once

#include "coding/KeyList.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace wendril {

// One measured stretch: how much was completed between a start and an end,
// attached to a parent named by type and id (the pair that places a task
// under its pillar or project). One key list serves its row (table "stat")
// and its backend JSON; nothing else reads or writes stat rows.
struct Stat {
    QString id;
    std::optional<qint64> completedAmount;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> endedAt;
    std::optional<QString> parentableType;
    std::optional<QString> parentableId;

    static constexpr const char* tableName = "stat";
    static auto keys()
    {
        return std::make_tuple(field("id", &Stat::id), field("completed_amount", &Stat::completedAmount),
            field("started_at", &Stat::startedAt), field("ended_at", &Stat::endedAt),
            field("parentable_type", &Stat::parentableType), field("parentable_id", &Stat::parentableId));
    }
    friend bool operator==(const Stat&, const Stat&) = default;
};

size_t qHash(const Stat& stat, size_t seed = 0);

}  // namespace wendril
