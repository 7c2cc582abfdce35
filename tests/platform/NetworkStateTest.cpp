/*
 * Checks that countsAsOffline is true for a known disconnection alone, so an unknown state is
 * treated like a connection.
 */
#include "platform/NetworkState.h"

#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

struct ReachabilityCase {
    std::string name;
    QNetworkInformation::Reachability reachability;
    bool offline;
};

class Reachability : public testing::TestWithParam<ReachabilityCase> {};

TEST_P(Reachability, OnlyAKnownDisconnectionIsOffline)
{
    EXPECT_EQ(NetworkState::countsAsOffline(GetParam().reachability), GetParam().offline);
}

using R = QNetworkInformation::Reachability;
// Local and Site describe limited reach, yet they do not count as offline either. The rows cover
// the five values of Qt's enumeration.
INSTANTIATE_TEST_SUITE_P(NetworkState, Reachability,
    testing::Values(ReachabilityCase{"unknown", R::Unknown, false},
        ReachabilityCase{"disconnected", R::Disconnected, true}, ReachabilityCase{"local", R::Local, false},
        ReachabilityCase{"site", R::Site, false}, ReachabilityCase{"online", R::Online, false}),
    test::RowName());

}  // namespace
}  // namespace wendril
