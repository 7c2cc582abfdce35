#pragma once

#include "models/WendrilTask.h"

#include <QString>

#include <optional>
#include <vector>

namespace wendril {

// The sections of a day's plan, stored on a task as its pinned type.
enum class DayPageSection { big3 = 0, other = 1, evening = 2 };

// The section a stored pinned type names; none for any other number.
inline std::optional<DayPageSection> pinnedSection(std::optional<qint64> pinnedType)
{
    if (pinnedType && *pinnedType >= 0 && *pinnedType <= 2)
        return DayPageSection(*pinnedType);
    return std::nullopt;
}

// One day's pinned tasks sorted into sections. The Big 3 shows at most three
// open tasks: a Big 3 task beyond the third open one overflows to the head of
// Other, without any change to its stored row.
struct DayPlanBuckets {
    std::vector<WendrilTask> big3;
    std::vector<WendrilTask> other;
    std::vector<WendrilTask> evening;
    std::vector<WendrilTask> openBig3;  // every open Big 3 task, the overflow included

    static constexpr int big3Capacity = 3;

    // `tasks` in the day's pinned order; each list keeps that order. Tasks
    // without a known pinned type are in no list.
    static DayPlanBuckets pinned(const std::vector<WendrilTask>& tasks);
    static const DayPlanBuckets& empty();

    const std::vector<WendrilTask>& rows(DayPageSection section) const;
    std::vector<WendrilTask> rows() const;
    std::vector<WendrilTask> openRows(DayPageSection section) const;
    // A drop position counted among the section's open rows, as a position
    // among all its rows; the end when it names no open row.
    int insertionIndex(int beforeOpen, DayPageSection section) const;

    std::vector<WendrilTask> big3Live() const;
    std::vector<WendrilTask> big3Finished() const;
    std::vector<WendrilTask> big3Done() const;  // completed only: a let-go task is not done
    int big3PlaceholderCount() const;
    // "done of placed", absent while the Big 3 is empty.
    std::optional<QString> big3Progress() const;
    bool hasPlacedRows() const;

    static int big3Placeholders(int open, int closed);
    static std::optional<QString> big3ProgressLabel(int done, int placed);

    friend bool operator==(const DayPlanBuckets&, const DayPlanBuckets&) = default;
};

}  // namespace wendril
