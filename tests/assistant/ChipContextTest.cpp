/*
 * Checks the values that travel with a ritual chip: the shortened brief, the payload copied from a
 * context, and the brief or leftovers added to it later. The two adding methods take a callable
 * instead of a value, and a shared counter in each test shows when it is run. They return a new
 * payload, so the same bare one serves as the starting point and as the expected result where
 * nothing may change.
 */
#include "assistant/ChipContext.h"

#include "coding/Graphemes.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

BriefContent::Big3Item pick(const QString& title)
{
    return BriefContent::Big3Item{title, QStringLiteral("because"), std::nullopt, QStringLiteral("big3"), std::nullopt};
}

BriefContent brief(const QString& verdict, std::vector<BriefContent::Big3Item> big3, const QString& rationale)
{
    BriefContent content;
    content.verdict = verdict;
    content.big3 = std::move(big3);
    content.rationale = rationale;
    content.handled = {{QStringLiteral("not carried")}};
    content.capacityNote = QStringLiteral("not carried either");
    return content;
}

// Initialised by position, so the order has to match the members of ChipContext. The three counts
// differ, which lets a swapped pair show up in a comparison.
ChipContext context()
{
    return ChipContext{2, 1, 3, QDateTime(QDate(2025, 3, 14), QTime(9, 30), QTimeZone::utc()), true, 18, 4, false,
        true, {"todoist"}};
}

TEST(BriefMarkerPayload, CutsVerdictTitlesAndRationaleByCharacters)
{
    // A family emoji is one character of several code units; a cut never splits it.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QString longVerdict;
    // Each emoji takes 8 UTF-16 code units, three surrogate pairs and two joiners, so the verdict
    // is 500 characters but 4000 code units long.
    for (int i = 0; i < 500; ++i)
        longVerdict += family;
    const QString title100 = QString(100, QLatin1Char('t'));
    const BriefMarkerPayload payload(brief(longVerdict,
        {pick(title100), pick("Two"), pick("Three"), pick("Four"), pick("Five")}, QString(60, QLatin1Char('r'))));

    EXPECT_EQ(Graphemes::count(payload.verdict), 200);
    // 200 whole emoji are 1600 code units; a cut at 200 code units would keep just 25 of them.
    EXPECT_EQ(payload.verdict, longVerdict.left(200 * family.size()));
    // The first title shrinks from 100 to 80 characters, and of five picks the first three stay in
    // their order.
    EXPECT_EQ(payload.big3Titles, (QStringList{QString(80, QLatin1Char('t')), "Two", "Three"}));
    EXPECT_EQ(payload.rationale, QString(60, QLatin1Char('r')));
}

TEST(BriefMarkerPayload, ShortTextsStayAndNoBig3GivesNoTitles)
{
    const QString verdict60 = QString(60, QLatin1Char('v'));
    // One character over the limit: 201 become 200, with no ellipsis added.
    const BriefMarkerPayload payload(brief(verdict60, {}, QString(201, QLatin1Char('r'))));
    EXPECT_EQ(payload.verdict, verdict60);
    EXPECT_TRUE(payload.big3Titles.isEmpty());
    EXPECT_EQ(payload.rationale, QString(200, QLatin1Char('r')));
}

TEST(RitualChipPayload, FromAContextCopiesCountsAndMeetingOnly)
{
    const RitualChipPayload payload(context(), true, 2, std::nullopt, true);
    EXPECT_EQ(payload, (RitualChipPayload{2, 1, 3, context().firstMeeting, true, 2, std::nullopt, true, std::nullopt}));
}

TEST(RitualChipPayload, FrontLoadingBriefOnlyFillsAMorningPayloadWithoutOne)
{
    const RitualChipPayload bare(context(), false, 0, std::nullopt, false);
    const BriefMarkerPayload todays{"Light day", {"Ship"}, "Because"};
    int calls = 0;
    const auto yields = [&](std::optional<BriefMarkerPayload> value) {
        // The returned callable outlives the parameter, so it holds its own copy of value; calls
        // is captured by reference so that all callables count together.
        return [&calls, value]() -> std::optional<BriefMarkerPayload> {
            ++calls;
            return value;
        };
    };

    EXPECT_EQ(bare.frontLoadingBrief(AISessionType::EveningReview, yields(todays)), bare);
    EXPECT_EQ(bare.frontLoadingBrief(AISessionType::Onboarding, yields(todays)), bare);
    EXPECT_EQ(calls, 0) << "another ritual never evaluates the brief";

    EXPECT_EQ(bare.frontLoadingBrief(AISessionType::MorningPlanning, yields(todays)).brief, todays);
    // A morning payload does ask, but an answer of nullopt leaves it equal to bare.
    EXPECT_EQ(bare.frontLoadingBrief(AISessionType::MorningPlanning, yields(std::nullopt)), bare);
    EXPECT_EQ(calls, 2);

    RitualChipPayload withBrief = bare;
    withBrief.brief = BriefMarkerPayload{"Old", {}, "Old"};
    // The old brief wins over today's, so front-loading twice cannot replace what the first call
    // put in.
    EXPECT_EQ(withBrief.frontLoadingBrief(AISessionType::MorningPlanning, yields(todays)), withBrief);
    EXPECT_EQ(calls, 2) << "a brief already there is kept without asking";
}

TEST(RitualChipPayload, AttachingAnEmptyListIsNotLeavingItAbsent)
{
    const RitualChipPayload bare(context(), false, 0, std::nullopt, false);
    using Leftovers = std::optional<std::vector<CarryLeftover>>;
    int calls = 0;
    const auto yields = [&](Leftovers value) {
        return [&calls, value]() -> Leftovers {
            ++calls;
            return value;
        };
    };
    const std::vector<CarryLeftover> one{{"T1", "Renew passport", "Other", std::nullopt, std::nullopt}};

    // An empty list means that leftovers were looked up and none were found, whereas nullopt means
    // that no list was attached. The two must not compare equal.
    const RitualChipPayload empty = bare.attachingLeftovers(AISessionType::MorningPlanning, yields(std::vector<CarryLeftover>{}));
    ASSERT_TRUE(empty.leftovers.has_value());
    EXPECT_TRUE(empty.leftovers->empty());
    EXPECT_NE(empty, bare);
    EXPECT_EQ(bare.attachingLeftovers(AISessionType::MorningPlanning, yields(std::nullopt)), bare);
    // The empty list counts as already attached, so the callable is not run and calls stays at 2.
    EXPECT_EQ(empty.attachingLeftovers(AISessionType::MorningPlanning, yields(one)), empty);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(bare.attachingLeftovers(AISessionType::EveningReview, yields(one)), bare);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(bare.attachingLeftovers(AISessionType::MorningPlanning, yields(one)).leftovers, one);
}

TEST(ChipContext, BrokenIntegrationsCompareInOrder)
{
    ChipContext a = context();
    ChipContext b = context();
    a.brokenIntegrations = {"todoist", "linear"};
    // Same entries in another order make the contexts unequal; the assignment below restores
    // equality and so shows that nothing else differed.
    b.brokenIntegrations = {"linear", "todoist"};
    EXPECT_NE(a, b);
    b.brokenIntegrations = a.brokenIntegrations;
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace wendril
