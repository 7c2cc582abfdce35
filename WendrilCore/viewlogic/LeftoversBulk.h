#pragma once

#include "models/TaskSuggestion.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace wendril {

// Where one task landed when it was brought to today.
enum class CarryLanding { Big3, OtherOverflow, Other, Evening, AlreadyToday, Failed };

namespace CarryLandings {

inline constexpr std::array<CarryLanding, 6> allCases = {CarryLanding::Big3, CarryLanding::OtherOverflow,
    CarryLanding::Other, CarryLanding::Evening, CarryLanding::AlreadyToday, CarryLanding::Failed};

// "big3", "otherOverflow", "other", "evening", "alreadyToday", "failed".
QString rawValue(CarryLanding landing);
std::optional<CarryLanding> fromRawValue(const QString& raw);

}  // namespace CarryLandings

// Bringing all of today's leftovers at once, or dismissing them: which
// suggestions take part, the tally of a run and the one toast that reports
// it. The writes are the stores'.
namespace LeftoversBulk {

struct BringResult {
    int moved = 0;              // placed into Big 3, Other or Evening
    int overflowedToOther = 0;  // of those, meant for a full Big 3
    int alreadyOnToday = 0;
    QStringList failedTitles;  // in the order they were tried

    void record(CarryLanding landing, const QString& title);
    friend bool operator==(const BringResult&, const BringResult&) = default;
};

struct DismissResult {
    int dismissed = 0;
    QHash<QString, int> keptBack;  // task id to days carried: these need their own answer
    friend bool operator==(const DismissResult&, const DismissResult&) = default;
};

// The pending suggestions that bring a task back, oldest first, then by
// title.
std::vector<TaskSuggestion> bringTargets(const std::vector<TaskSuggestion>& suggestions);

// "Brought 3 to today · Big 3 was full, 1 went to Other · 2 were already
// there"; absent when there is nothing to tell.
std::optional<QString> bringToast(const BringResult& result);
// "Dismissed 4 · 2 carried 3+ days need an answer"; absent when there is
// nothing to tell.
std::optional<QString> dismissToast(const DismissResult& result);

}  // namespace LeftoversBulk

}  // namespace wendril
