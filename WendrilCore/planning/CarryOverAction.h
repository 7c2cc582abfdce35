#pragma once

#include <QString>

#include <array>
#include <optional>

namespace wendril {

// What the user may do with a task carried over from an earlier day, in the
// order the choices are offered.
enum class CarryOverAction { BringToday, ThisEvening, Someday, Done, Drop };

namespace CarryOverActions {

inline constexpr std::array<CarryOverAction, 5> allCases = {CarryOverAction::BringToday,
    CarryOverAction::ThisEvening, CarryOverAction::Someday, CarryOverAction::Done, CarryOverAction::Drop};

QString rawValue(CarryOverAction action);  // "bring_today", "this_evening", "someday", "done", "drop"
// The action whose raw text is exactly `raw` (case-sensitive), else absent.
std::optional<CarryOverAction> fromRawValue(const QString& raw);

}  // namespace CarryOverActions

}  // namespace wendril
