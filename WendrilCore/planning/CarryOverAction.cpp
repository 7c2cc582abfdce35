/*
 * Maps each carry-over answer to its text form and back.
 */
#include "planning/CarryOverAction.h"

namespace wendril::CarryOverActions {

QString rawValue(CarryOverAction action)
{
    switch (action) {
    case CarryOverAction::BringToday: return QStringLiteral("bring_today");
    case CarryOverAction::ThisEvening: return QStringLiteral("this_evening");
    case CarryOverAction::Someday: return QStringLiteral("someday");
    case CarryOverAction::Done: return QStringLiteral("done");
    case CarryOverAction::Drop: return QStringLiteral("drop");
    }
    return {};
}

std::optional<CarryOverAction> fromRawValue(const QString& raw)
{
    // Each action is compared through rawValue, so the spellings live in one switch; an action
    // added to the enum but not to allCases would not be found here.
    for (CarryOverAction action : allCases) {
        if (rawValue(action) == raw)
            return action;
    }
    return std::nullopt;
}

}  // namespace wendril::CarryOverActions
