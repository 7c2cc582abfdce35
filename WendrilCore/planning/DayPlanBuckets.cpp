/*
 * Sorts a day's pinned tasks into section lists once, in pinned(), and then answers questions from
 * those copied lists. The queries build on one another: openRows filters rows(section),
 * insertionIndex uses both, and the placeholder and progress figures are worked out from the Big 3
 * list. Open here means neither completed nor canceled; no other task state is looked at. The
 * buckets hold copies, so a change to a task shows up only after pinned() runs again.
 */
#include "planning/DayPlanBuckets.h"

namespace wendril {

namespace {

bool isOpen(const WendrilTask& task)
{
    return !task.completed && !task.canceled;
}

template <class Keep>
std::vector<WendrilTask> keeping(const std::vector<WendrilTask>& tasks, Keep keep)
{
    std::vector<WendrilTask> kept;
    for (const WendrilTask& task : tasks) {
        if (keep(task))
            kept.push_back(task);
    }
    return kept;
}

}  // namespace

DayPlanBuckets DayPlanBuckets::pinned(const std::vector<WendrilTask>& tasks)
{
    DayPlanBuckets buckets;
    // Counts open tasks alone, so finished ones take no slot and big3 can hold more than three
    // rows. Given done, open, open, open, done, the first four go to big3 and the last overflows.
    int openSeen = 0;
    std::vector<WendrilTask> overflow;
    for (const WendrilTask& task : tasks) {
        if (task.pinnedType != 0)
            continue;
        if (isOpen(task))
            buckets.openBig3.push_back(task);
        // Once the third open task is in, every later Big 3 task overflows,
        // finished ones included.
        if (openSeen < big3Capacity) {
            buckets.big3.push_back(task);
            if (isOpen(task))
                ++openSeen;
        } else {
            overflow.push_back(task);
        }
    }
    // This assignment replaces the whole list, so it has to come before the loop that appends the
    // tasks pinned to Other; that also puts the overflow at the head.
    buckets.other = std::move(overflow);
    for (const WendrilTask& task : tasks) {
        if (task.pinnedType == 1)
            buckets.other.push_back(task);
        else if (task.pinnedType == 2)
            buckets.evening.push_back(task);
    }
    return buckets;
}

const DayPlanBuckets& DayPlanBuckets::empty()
{
    // Built on first use and kept for the life of the program, so callers may hold the reference.
    static const DayPlanBuckets none;
    return none;
}

const std::vector<WendrilTask>& DayPlanBuckets::rows(DayPageSection section) const
{
    switch (section) {
    case DayPageSection::big3: return big3;
    case DayPageSection::other: return other;
    case DayPageSection::evening: return evening;
    }
    // Reached only when a number outside the enumerators was cast to the section type.
    return other;
}

std::vector<WendrilTask> DayPlanBuckets::rows() const
{
    std::vector<WendrilTask> all = big3;
    all.insert(all.end(), other.begin(), other.end());
    all.insert(all.end(), evening.begin(), evening.end());
    return all;
}

std::vector<WendrilTask> DayPlanBuckets::openRows(DayPageSection section) const
{
    return keeping(rows(section), isOpen);
}

int DayPlanBuckets::insertionIndex(int beforeOpen, DayPageSection section) const
{
    const std::vector<WendrilTask>& all = rows(section);
    const std::vector<WendrilTask> open = openRows(section);
    // With rows done A, open B, done C, open D, a beforeOpen of 1 names D and gives 3. A
    // beforeOpen of 2, or a negative one, gives 4, the end.
    if (beforeOpen >= 0 && beforeOpen < int(open.size())) {
        const QString& id = open[size_t(beforeOpen)].id;
        for (size_t index = 0; index < all.size(); ++index) {
            if (all[index].id == id)
                return int(index);
        }
    }
    return int(all.size());
}

std::vector<WendrilTask> DayPlanBuckets::big3Live() const
{
    return keeping(big3, isOpen);
}

std::vector<WendrilTask> DayPlanBuckets::big3Finished() const
{
    return keeping(big3, [](const WendrilTask& task) { return !isOpen(task); });
}

std::vector<WendrilTask> DayPlanBuckets::big3Done() const
{
    return keeping(big3, [](const WendrilTask& task) { return task.completed; });
}

int DayPlanBuckets::big3PlaceholderCount() const
{
    // Live and finished are exact opposites, so together they cover the whole Big 3 list. A
    // finished task fills a placeholder although it takes no open slot in pinned().
    return big3Placeholders(int(big3Live().size()), int(big3Finished().size()));
}

std::optional<QString> DayPlanBuckets::big3Progress() const
{
    return big3ProgressLabel(int(big3Done().size()), int(big3.size()));
}

bool DayPlanBuckets::hasPlacedRows() const
{
    return !big3.empty() || !other.empty() || !evening.empty();
}

int DayPlanBuckets::big3Placeholders(int open, int closed)
{
    const int shown = open + closed;
    // Finished rows can push the total past three; four shown rows give 0, not -1.
    return shown <= big3Capacity ? big3Capacity - shown : 0;
}

std::optional<QString> DayPlanBuckets::big3ProgressLabel(int done, int placed)
{
    if (placed < 1)
        return std::nullopt;
    // The total is the rows placed, not the capacity: one done, one canceled and two open tasks
    // read "1 of 4".
    return QString::number(done) + QStringLiteral(" of ") + QString::number(placed);
}

}  // namespace wendril
