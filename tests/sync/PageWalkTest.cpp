#include "sync/PullStage.h"

#include "support/SyncFixtures.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

using namespace wendril;

namespace {

// What the backend says of every page after the first in one row of the table.
struct PageAnswer {
    bool hasMore = true;
    bool withRecord = true;
    bool withCursor = true;
};

struct WalkRow {
    std::string name;
    // The first page always has more, one record and a cursor; this is every later page.
    PageAnswer later;
    // How many pages the walk asks for before it stops: 0 for "never stops on its own".
    int lastPage;
    int expectedFetches;
    bool expectedComplete;
};

class PageWalkStops : public testing::TestWithParam<WalkRow> {};

// The walk counts pages, not records, and stops whatever the server keeps saying.
TEST_P(PageWalkStops, StopsWhereTheServerOrTheLimitSays)
{
    const WalkRow& row = GetParam();
    int fetches = 0;
    std::vector<std::optional<QString>> cursors;
    const auto fetch = [&](std::optional<QString> cursor) -> QCoro::Task<PaginatedResponse<int>> {
        ++fetches;
        if (cursors.size() < 3)
            cursors.push_back(cursor);
        PaginatedResponse<int> page;
        const bool first = fetches == 1;
        const bool last = row.lastPage > 0 && fetches >= row.lastPage;
        const PageAnswer answer = first ? PageAnswer{} : row.later;
        page.hasMore = last ? false : answer.hasMore;
        if (answer.withRecord)
            page.data = {fetches};
        if (answer.withCursor)
            page.after = QStringLiteral("c%1").arg(fetches);
        co_return page;
    };

    const PageWalk<int> walk = test::runTask(PullStage::walkPages<int>(fetch));

    EXPECT_EQ(fetches, row.expectedFetches);
    EXPECT_EQ(walk.complete, row.expectedComplete);
    // The first request has no cursor; each later one carries the previous reply's.
    ASSERT_FALSE(cursors.empty());
    EXPECT_FALSE(cursors.front().has_value());
    if (cursors.size() > 1) {
        EXPECT_EQ(cursors.at(1), QStringLiteral("c1"));
    }
}

INSTANTIATE_TEST_SUITE_P(PageWalkers, PageWalkStops,
    testing::Values(
        // An endless "has more": the first page and 10,000 more, never complete.
        WalkRow{"EndlessHasMoreStopsAfterTenThousandAndOnePages", {}, 0, 10001, false},
        // A list that ends on the limit's own page is still complete.
        WalkRow{"AListEndingOnTheLastAllowedPageIsComplete", {}, 10001, 10001, true},
        WalkRow{"TheLastPageEndsTheWalkComplete", {}, 3, 3, true},
        WalkRow{"AnEmptyPageStopsTheWalkIncomplete", {true, false, true}, 0, 2, false},
        WalkRow{"AMissingCursorStopsTheWalkIncomplete", {true, true, false}, 0, 2, false}),
    test::RowName());

}  // namespace
