/*
 * Builds the trigger text that opens a ritual: a list of parts, joined with " | " inside one pair
 * of brackets, then the leftovers block if it has text. The ritual name comes first and is always
 * there; the target, the payload's parts and the stalled goals follow in a fixed order and are
 * left out when absent.
 */
#include "assistant/RitualTriggerMarker.h"

#include "assistant/CarryLeftovers.h"
#include "days/TimeDisplay.h"

#include <QStringList>

namespace wendril::RitualTriggerMarker {

namespace {

QString kindName(AISessionType kind)
{
    // There is no default case, so a compiler can warn about an unhandled kind; a value that
    // matches no case gives an empty name.
    switch (kind) {
    case AISessionType::MorningPlanning: return QStringLiteral("morning planning");
    case AISessionType::EveningReview: return QStringLiteral("evening review");
    case AISessionType::Onboarding: return QStringLiteral("onboarding");
    }
    return {};
}

QString countsPart(const RitualChipPayload& payload, const Calendar& calendar)
{
    // Attached leftovers are counted as they are, even when none are left.
    const qsizetype carry = payload.leftovers ? qsizetype(payload.leftovers->size()) : payload.carryCount;
    const QString meeting = payload.firstMeeting
        ? TimeDisplay::shortTime(*payload.firstMeeting, calendar.locale(), calendar.timeZone())
        : QStringLiteral("none");
    // Each single `arg` fills the lowest marker left, so their order must match the text; the last
    // call fills %4 and %5 in one pass.
    return QStringLiteral("carry: %1, due today: %2, overdue: %3, first meeting: %4, fast: %5")
        .arg(carry)
        .arg(payload.dueTodayCount)
        .arg(payload.overdueCount)
        .arg(meeting, payload.fastVariant ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace

QString content(AISessionType kind, const std::optional<QString>& targetDay,
    const std::optional<RitualChipPayload>& payload, const std::vector<GoalStall>& stalledGoals,
    const Calendar& calendar)
{
    QStringList parts{QStringLiteral("Ritual trigger: ") + kindName(kind)};
    if (targetDay)
        parts << QStringLiteral("target: ") + *targetDay;
    if (payload) {
        parts << countsPart(*payload, calendar);
        // Zero is left out here, whereas the counts above are written even when they are 0.
        if (payload->unresolvedDayCount > 0)
            parts << QStringLiteral("unresolved days: ") + QString::number(payload->unresolvedDayCount);
        if (payload->foldWeeklyReview)
            parts << QStringLiteral("weekly review folded");
        if (payload->brief) {
            parts << QStringLiteral("brief: ") + payload->brief->verdict;
            parts << QStringLiteral("brief big3: ") + payload->brief->big3Titles.join(QStringLiteral("; "));
            parts << QStringLiteral("brief rationale: ") + payload->brief->rationale;
        }
    }
    if (const std::optional<QString> stalled = StalledGoals::markerPart(stalledGoals))
        parts << *stalled;

    const QString firstLine = QLatin1Char('[') + parts.join(QStringLiteral(" | ")) + QLatin1Char(']');
    // The block needs attached leftovers; a payload with just `carryCount` shows its number in the
    // line and adds no block.
    const QString block = payload && payload->leftovers ? CarryLeftovers::formattedBlock(*payload->leftovers) : QString();
    if (block.isEmpty())
        return firstLine;
    return firstLine + QLatin1Char('\n') + block;
}

}  // namespace wendril::RitualTriggerMarker
