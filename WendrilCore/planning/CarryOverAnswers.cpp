/*
 * Turns an answer to a carried task into the change to make, derives the day section from a stored
 * pinned type, and sorts leftovers for handling in one go; the three rules keep no state and stand
 * apart.
 */
#include "planning/CarryOverAnswers.h"

#include <algorithm>

namespace wendril::CarryOverTriage {

namespace {

// Compares by Unicode scalar values, so the order does not depend on how a
// title was composed or on UTF-16 surrogates.
std::vector<char32_t> scalars(const QString& text)
{
    const QList<uint> ucs4 = text.normalized(QString::NormalizationForm_C).toUcs4();
    return std::vector<char32_t>(ucs4.begin(), ucs4.end());
}

}  // namespace

TaskVerb verb(CarryOverAction action)
{
    switch (action) {
    case CarryOverAction::BringToday: return TaskVerb::CarryPreservingSection;
    case CarryOverAction::ThisEvening: return TaskVerb::PinToEvening;
    case CarryOverAction::Someday: return TaskVerb::MoveToSomeday;
    case CarryOverAction::Done: return TaskVerb::Complete;
    case CarryOverAction::Drop: return TaskVerb::Cancel;
    }
    // Reached only by a value outside the enum, which is then treated like BringToday.
    return TaskVerb::CarryPreservingSection;
}

CarrySection carrySection(std::optional<qint64> pinnedType)
{
    if (pinnedType == 1)
        return CarrySection::Other;
    if (pinnedType == 2)
        return CarrySection::Evening;
    return CarrySection::Big3;
}

std::vector<TaskSuggestion> bringAllOrder(std::vector<TaskSuggestion> suggestions)
{
    // Titles are converted only when the creation times are equal. Comparison is by code point, so
    // "Zoo" comes before "apple".
    std::stable_sort(suggestions.begin(), suggestions.end(), [](const TaskSuggestion& a, const TaskSuggestion& b) {
        if (a.createdAt != b.createdAt)
            return a.createdAt < b.createdAt;
        return scalars(a.title) < scalars(b.title);
    });
    return suggestions;
}

}  // namespace wendril::CarryOverTriage
