/*
 * Checks display rules that need no window, each on plain values: which content the side panel
 * shows, which sort indexes change when a pillar moves, how a pillar's share is written, read and
 * limited, and when an imported project is hidden. The groups share no state and can change
 * separately. The panel and move rules run as named table rows; the rest loop over short lists or
 * check single calls.
 */
#include "viewlogic/PanelRules.h"

#include "models/PillarOrder.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <limits>

namespace wendril {
namespace {

using PanelVisibility::Content;

struct PanelCase {
    std::string name;
    // Rules apply from the top. Several selected tasks win over everything, even with no single
    // task given. With one task, the assistant shows if its mode is on and it is enabled, open or
    // not; otherwise the task's detail shows. Without a task, open goals come first, then an
    // assistant that is both open and enabled.
    PanelVisibility::State state;
    // No value means that no panel is shown.
    std::optional<Content> expected;
};

// multi, selected, pemmo mode, pemmo open, pemmo enabled, goals open
const std::vector<PanelCase> panelCases = {
    {"MultiSelectionWinsOverEverything", {true, "t1", true, true, true, true}, Content::batch()},
    {"MultiSelectionWithoutATask", {true, std::nullopt, false, false, false, false}, Content::batch()},
    {"NothingOpenNoPanel", {false, std::nullopt, false, false, true, false}, std::nullopt},
    {"GoalsWinOverAnOpenAssistantWithoutSelection", {false, std::nullopt, false, true, true, true}, Content::goals()},
    {"OpenAssistantWithoutSelection", {false, std::nullopt, false, true, true, false}, Content::pemmo()},
    {"DisabledAssistantShowsNothingWithoutSelection", {false, std::nullopt, true, true, false, false}, std::nullopt},
    {"SelectionShowsDetail", {false, "t1", false, true, true, true}, Content::detail("t1")},
    {"SelectionInAssistantModeShowsTheAssistantEvenClosed", {false, "t1", true, false, true, false}, Content::pemmo()},
    {"SelectionInAssistantModeButDisabledShowsDetail", {false, "t1", true, true, false, false}, Content::detail("t1")},
    {"GoalsDoNotCountWithASelection", {false, "t1", false, false, false, true}, Content::detail("t1")},
};

class PanelResolve : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PanelResolve, FirstRuleThatApplies)
{
    EXPECT_EQ(PanelVisibility::resolve(GetParam().state), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PanelResolve, ::testing::ValuesIn(panelCases), test::RowName());

using PillarOrder::Entry;
using Changes = std::map<QString, double>;

struct OrderCase {
    std::string name;
    std::vector<Entry> entries;
    QString id;
    // The position in the list after the move, counted from zero. Moving a to 1 among a, b, c
    // therefore puts it between b and c, and a position past the end, such as 9, means the last
    // place.
    int to;
    // Holds only the indexes that change. When d moves to the front of a, b, c, d, the renumbering
    // gives b the 3000 it already has, so b is missing from the expected map.
    Changes expected;
};

// Copied into several rows below while they are initialized, so it has to stay above them.
const std::vector<Entry> even = {{"a", 1000}, {"b", 2000}, {"c", 3000}};

// A moved pillar gets the middle between its neighbours, 2500 between 2000 and 3000. At either end
// the missing neighbour is taken as 2000 away: in front of 10 that is -1990, and the middle is
// -990. If no whole number fits, or another pillar's index is missing, fractional, out of range or
// not rising, all are renumbered in steps of 1000. The moved pillar's own old index is never
// looked at.
const std::vector<OrderCase> orderCases = {
    {"ThirdToTheFrontAloneAtZero", even, "c", 0, {{"c", 0}}},
    {"FirstToTheEndAloneAt4000", even, "a", 2, {{"a", 4000}}},
    {"BeyondTheEndIsTheEnd", even, "a", 9, {{"a", 4000}}},
    {"OwnPositionChangesNothing", even, "b", 1, {}},
    {"UnknownIdChangesNothing", even, "z", 0, {}},
    {"NoRoomRenumbersAll", {{"a", 1000}, {"b", 2000}, {"c", 2001}}, "a", 1, {{"a", 2000}, {"b", 1000}, {"c", 3000}}},
    {"MissingIndexOfAnotherRenumbers", {{"a", 1000}, {"b", std::nullopt}, {"c", 3000}}, "c", 0,
        {{"c", 1000}, {"a", 2000}, {"b", 3000}}},
    {"FractionalIndexOfAnotherRenumbers", {{"a", 1000}, {"b", 2000.5}, {"c", 3000}}, "c", 0,
        {{"c", 1000}, {"a", 2000}, {"b", 3000}}},
    {"IndexBeyondTheLimitRenumbers", {{"a", 1000}, {"b", 2000}, {"c", 100000}}, "a", 1,
        {{"a", 2000}, {"b", 1000}, {"c", 3000}}},
    {"TheMovedPillarsOwnIndexDoesNotCount", {{"a", std::nullopt}, {"b", 2000}, {"c", 3000}}, "a", 1, {{"a", 2500}}},
    {"OrderThatDoesNotRiseRenumbers", {{"a", 1000}, {"b", 3000}, {"c", 2000}, {"d", 4000}}, "d", 0,
        {{"d", 1000}, {"a", 2000}, {"c", 4000}}},
    {"NoRoomBelowTheFrontBoundRenumbers", {{"a", -99999}, {"b", 5}}, "b", 0, {{"b", 1000}, {"a", 2000}}},
    {"FrontReachesAtMost2000Below", {{"a", 10}, {"b", 20}}, "b", 0, {{"b", -990}}},
};

class PillarOrderMoves : public ::testing::TestWithParam<OrderCase> {};

TEST_P(PillarOrderMoves, OneIndexBetweenNeighboursOrARenumbering)
{
    const OrderCase& c = GetParam();
    EXPECT_EQ(PillarOrder::move(c.entries, c.id, c.to), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PillarOrderMoves, ::testing::ValuesIn(orderCases), test::RowName());

TEST(PillarOrderRenumbering, ManyPillarsShareTheRange)
{
    // None of the pillars has an index, so the move has to renumber all 150.
    std::vector<Entry> many;
    for (int i = 0; i < 150; ++i)
        many.push_back({QString::number(i), std::nullopt});
    const Changes changes = PillarOrder::move(many, "0", 149);
    ASSERT_EQ(changes.size(), 150u);
    // Steps of 1000 would run to 150000, beyond the allowed range, so the step shrinks to 666.
    // Pillar 1 is now first and gets 666; pillar 0 is last and gets 150 times 666, which is 99900.
    EXPECT_EQ(changes.at("1"), 666);
    EXPECT_EQ(changes.at("0"), 99900);
}

struct ShareTextCase {
    std::string name;
    std::optional<double> share;
    QString text;
};

TEST(PillarShareText, RoundsHalfAwayFromZero)
{
    // Halves move away from zero, so -2.5 becomes -3. A share that is missing, not finite or too
    // large for an integer gives empty text; converting such a double to an integer would be
    // undefined in C++.
    const std::vector<ShareTextCase> cases = {{"None", std::nullopt, ""}, {"Half", 33.5, "34"},
        {"NegativeHalf", -2.5, "-3"}, {"Whole", 40, "40"}, {"Below", 12.49, "12"},
        {"NotFinite", std::numeric_limits<double>::infinity(), ""}, {"NotANumber", std::nan(""), ""},
        {"BeyondTheIntegerRange", 1e300, ""}};
    for (const ShareTextCase& c : cases)
        EXPECT_EQ(PillarPercentageField::text(c.share), c.text) << c.name;
}

TEST(PillarShareValue, ReadsOnlyTheDigits)
{
    // Characters that aren't numbers are skipped, sign and comma included, so "-5" reads as 5 and
    // "1,5" as 15. A numeric character other than 0 to 9 voids the whole text instead of being
    // skipped, and so does a number too large for qint64.
    const std::vector<std::pair<QString, std::optional<qint64>>> cases = {{"40%", 40}, {"-5", 5}, {"1,5", 15},
        {" 7 ", 7}, {"abc", std::nullopt}, {"", std::nullopt}, {QString::fromUtf8("12½"), std::nullopt},
        {QString::fromUtf8("٣"), std::nullopt}, {"99999999999999999999", std::nullopt}, {"007", 7}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(PillarPercentageField::value(text), value) << text.toStdString();
}

TEST(PillarShareLimit, FiveSharesLockTheEmptyFields)
{
    // Five of these seven fields hold a number. Equal shares count separately, while the blank
    // field and "x" don't count.
    const QStringList fields = {"20", "20%", "", "10", "x", "25", "25"};
    EXPECT_EQ(PillarPercentageField::shareCount(fields), 5);
    // The count passed in covers all fields. At five or more, a field without a number is locked,
    // but one that has a share stays open, so it can still be cleared to make room.
    EXPECT_TRUE(PillarPercentageField::isLocked("", 5));
    EXPECT_TRUE(PillarPercentageField::isLocked("x", 6));
    EXPECT_FALSE(PillarPercentageField::isLocked("20", 5));
    EXPECT_FALSE(PillarPercentageField::isLocked("", 4));
    EXPECT_EQ(PillarPercentageField::shareLimitReason(), "Up to 5 pillars can have a share. Clear one first.");
}

TEST(ImportedProjects, HiddenWithAnIntegrationTypeAndNoActiveTask)
{
    // Both conditions are needed: two active tasks keep an imported project visible, and a project
    // without an integration type shows even with none.
    EXPECT_TRUE(ProjectVisibility::isHiddenImportProject(QString("todoist"), 0));
    EXPECT_TRUE(ProjectVisibility::isHiddenImportProject(QString(""), 0));
    EXPECT_FALSE(ProjectVisibility::isHiddenImportProject(QString("todoist"), 2));
    EXPECT_FALSE(ProjectVisibility::isHiddenImportProject(std::nullopt, 0));
}

}  // namespace
}  // namespace wendril
