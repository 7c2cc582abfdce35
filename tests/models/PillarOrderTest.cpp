#include "models/PillarOrder.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace wendril {
namespace {

TEST(PillarOrderMove, FindsRoomBetweenNeighboursOrRenumbers)
{
    using PillarOrder::Entry;
    const std::vector<Entry> even = {{"a", 1000}, {"b", 2000}, {"c", 3000}};
    EXPECT_EQ(PillarOrder::move(even, "c", 0), (std::map<QString, double>{{"c", 0}}));
    EXPECT_EQ(PillarOrder::move(even, "a", 2), (std::map<QString, double>{{"a", 4000}}));
    EXPECT_EQ(PillarOrder::move(even, "a", 99), (std::map<QString, double>{{"a", 4000}}));
    EXPECT_TRUE(PillarOrder::move(even, "a", -3).empty());
    EXPECT_TRUE(PillarOrder::move(even, "zz", 1).empty());

    // The moved entry's own index does not count; the others' do.
    EXPECT_EQ(PillarOrder::move({{"a", std::nullopt}, {"b", 10}, {"c", 20}}, "a", 1), (std::map<QString, double>{{"a", 15}}));
    EXPECT_EQ(PillarOrder::move({{"a", 1}, {"b", 10.5}, {"c", 20}}, "a", 2),
        (std::map<QString, double>{{"a", 3000}, {"b", 1000}, {"c", 2000}}));
    EXPECT_EQ(PillarOrder::move({{"a", 1000}, {"b", std::nullopt}, {"c", 3000}}, "c", 0),
        (std::map<QString, double>{{"a", 2000}, {"b", 3000}, {"c", 1000}}));
    EXPECT_EQ(PillarOrder::move({{"a", 1}, {"b", 99999}, {"c", 100000}}, "a", 2).size(), 3u);
    // Near the limit there is no room past the last one.
    EXPECT_EQ(PillarOrder::move({{"a", 1}, {"b", 99999}}, "a", 1), (std::map<QString, double>{{"a", 2000}, {"b", 1000}}));

    std::vector<Entry> many;
    for (int i = 0; i < 150; ++i)
        many.push_back({QString::number(i), std::nullopt});
    const std::map<QString, double> renumbered = PillarOrder::move(many, "0", 149);
    EXPECT_EQ(renumbered.size(), 150u);
    EXPECT_EQ(renumbered.at("1"), 666);
    EXPECT_EQ(renumbered.at("0"), 99900);
}

TEST(PillarOrderMove, NoRoomBetweenCloseOrEqualNeighboursRenumbers)
{
    // 1000, 2000 and 2001: the first between the other two would get 2000,
    // which is not above 2000, so all three are renumbered.
    EXPECT_EQ(PillarOrder::move({{"a", 1000}, {"b", 2000}, {"c", 2001}}, "a", 1),
        (std::map<QString, double>{{"a", 2000}, {"b", 1000}, {"c", 3000}}));
    // Two others with the same index are not in ascending order; the one
    // already at its new index is not written.
    EXPECT_EQ(PillarOrder::move({{"a", 1}, {"b", 2000}, {"c", 2000}}, "a", 2),
        (std::map<QString, double>{{"a", 3000}, {"b", 1000}}));
}

TEST(PillarOrderMove, AtEitherEndTheGapStopsAtAHundredThousand)
{
    // Past the first at -99000 the bound is -100000, not -101000: the
    // midpoint -99500 is within the limit.
    EXPECT_EQ(PillarOrder::move({{"a", -99000}, {"b", 5}}, "b", 0), (std::map<QString, double>{{"b", -99500}}));
    // Past the last at 99000 likewise 100000, not 101000.
    EXPECT_EQ(PillarOrder::move({{"a", 5}, {"b", 99000}}, "a", 1), (std::map<QString, double>{{"a", 99500}}));
    // A neighbour at exactly the limit still counts as a clean index.
    EXPECT_EQ(PillarOrder::move({{"a", 5}, {"b", -99999}, {"c", 0}}, "a", 1), (std::map<QString, double>{{"a", -50000}}));
}

}  // namespace
}  // namespace wendril
