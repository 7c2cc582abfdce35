#include "assistant/ChipContext.h"

#include "coding/Graphemes.h"

namespace wendril {

BriefMarkerPayload::BriefMarkerPayload(const BriefContent& content)
    : verdict(Graphemes::leading(content.verdict, verdictLimit)), rationale(Graphemes::leading(content.rationale, rationaleLimit))
{
    for (size_t i = 0; i < content.big3.size() && i < big3Limit; ++i)
        big3Titles << Graphemes::leading(content.big3[i].title, titleLimit);
}

RitualChipPayload::RitualChipPayload(int carryCount, int dueTodayCount, int overdueCount,
    std::optional<QDateTime> firstMeeting, bool fastVariant, int unresolvedDayCount,
    std::optional<BriefMarkerPayload> brief, bool foldWeeklyReview, std::optional<std::vector<CarryLeftover>> leftovers)
    : carryCount(carryCount), dueTodayCount(dueTodayCount), overdueCount(overdueCount),
      firstMeeting(std::move(firstMeeting)), fastVariant(fastVariant), unresolvedDayCount(unresolvedDayCount),
      brief(std::move(brief)), foldWeeklyReview(foldWeeklyReview), leftovers(std::move(leftovers))
{
}

RitualChipPayload::RitualChipPayload(const ChipContext& context, bool fastVariant, int unresolvedDayCount,
    std::optional<BriefMarkerPayload> brief, bool foldWeeklyReview)
    : RitualChipPayload(context.carryCount, context.dueTodayCount, context.overdueCount, context.firstMeeting,
          fastVariant, unresolvedDayCount, std::move(brief), foldWeeklyReview, std::nullopt)
{
}

RitualChipPayload RitualChipPayload::frontLoadingBrief(AISessionType kind,
    const std::function<std::optional<BriefMarkerPayload>()>& brief) const
{
    RitualChipPayload copy = *this;
    if (kind == AISessionType::MorningPlanning && !copy.brief) {
        if (std::optional<BriefMarkerPayload> given = brief())
            copy.brief = std::move(given);
    }
    return copy;
}

RitualChipPayload RitualChipPayload::attachingLeftovers(AISessionType kind,
    const std::function<std::optional<std::vector<CarryLeftover>>()>& leftovers) const
{
    RitualChipPayload copy = *this;
    if (kind == AISessionType::MorningPlanning && !copy.leftovers) {
        if (std::optional<std::vector<CarryLeftover>> given = leftovers())
            copy.leftovers = std::move(given);
    }
    return copy;
}

}  // namespace wendril
