/*
 * Covers how a list keeps its selection through clicks and keys, and where the selection goes when
 * rows leave. Table rows run steps on a ListSelection and compare the selected ids and the anchor,
 * the row that ranges start from. ListSelection::successor and NextSelection::after then choose a
 * row to select after a removal. NextSelection::openIds is run on a database, and yields the kind
 * of open set that after() takes as input.
 */
#include "viewlogic/ListSelection.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace wendril {
namespace {

const QStringList rows{"r1", "r2", "r3", "r4", "r5"};

QSet<QString> set(const QStringList& ids)
{
    return QSet<QString>(ids.cbegin(), ids.cend());
}

// One sequence of clicks and keys, then the selection it leaves.
struct SelectionRow {
    std::string name;
    // Runs on a new, empty ListSelection, so a row must set up any selection or anchor it relies
    // on.
    std::function<void(ListSelection&)> steps;
    QStringList selected;  // in list order
    std::optional<QString> anchor;
};

class ListSelectionSteps : public ::testing::TestWithParam<SelectionRow> {};

TEST_P(ListSelectionSteps, LeaveTheSelectionAndAnchor)
{
    ListSelection selection;
    GetParam().steps(selection);
    EXPECT_EQ(selection.ordered(rows), GetParam().selected);
    // Comparing the count as well catches a selected id that is not in rows, which the ordered
    // list need not show.
    EXPECT_EQ(selection.count(), GetParam().selected.size()) << "no id outside the list";
    EXPECT_EQ(selection.anchor(), GetParam().anchor);
}

// A toggle moves the anchor even when it deselects: r1, then r3 added, then r1 removed leaves r3
// selected with the anchor on r1.
INSTANTIATE_TEST_SUITE_P(Rows, ListSelectionSteps,
    ::testing::Values(
        SelectionRow{"ClickSelectsOne", [](ListSelection& s) { s.select("r2"); s.select("r4"); }, {"r4"}, "r4"},
        SelectionRow{"ToggleAddsAndRemoves",
            [](ListSelection& s) { s.select("r1"); s.toggle("r3"); s.toggle("r1"); }, {"r3"}, "r1"},
        SelectionRow{"ShiftClickWithoutAnchorSelectsTheRow", [](ListSelection& s) { s.extend("r3", rows); },
            {"r3"}, "r3"},
        SelectionRow{"ShiftClickWithPrunedAnchorSelectsTheRow",
            [](ListSelection& s) {
                s.select("gone");
                // Pruning drops "gone" and the anchor with it, so the extend has no start and acts
                // like a plain click on r3.
                s.prune(rows);
                s.extend("r3", rows);
            },
            {"r3"}, "r3"},
        SelectionRow{"ShiftClickRangeNeverShrinks",
            [](ListSelection& s) {
                s.select("r2");
                s.extend("r5", rows);
                // Both ranges start at r2. The first selects r2 to r5; the second spans r2 to r3
                // and takes nothing away, so r4 and r5 stay.
                s.extend("r3", rows);
            },
            {"r2", "r3", "r4", "r5"}, "r2"},
        SelectionRow{"ShiftClickUpwardKeepsToggledRows",
            [](ListSelection& s) {
                s.select("r4");
                // The toggle makes r1 the anchor. The range is therefore r1 to r3, and r4 remains
                // from the first click.
                s.toggle("r1");
                s.extend("r3", rows);
            },
            {"r1", "r2", "r3", "r4"}, "r1"},
        SelectionRow{"MoveDownFromLastStays", [](ListSelection& s) { s.select("r5"); s.move(1, rows); }, {"r5"}, "r5"},
        SelectionRow{"MoveUpWithoutAnchorTakesLast", [](ListSelection& s) { s.move(-1, rows); }, {"r5"}, "r5"},
        SelectionRow{"MoveDownWithoutAnchorTakesFirst", [](ListSelection& s) { s.move(1, rows); }, {"r1"}, "r1"},
        SelectionRow{"MoveSelectsOnlyTheNextRow",
            [](ListSelection& s) { s.selectAll(rows); s.move(-1, rows); }, {"r4"}, "r4"},
        SelectionRow{"ExtendDownThenUpKeepsBoth",
            [](ListSelection& s) {
                s.select("r2");
                s.extend(1, rows);
                // The step up goes from r3, the row last reached, back to r2. Counted from the
                // anchor it would have added r1. Turning back does not deselect r3.
                s.extend(-1, rows);
            },
            {"r2", "r3"}, "r2"},
        SelectionRow{"ExtendWithoutAnchorMoves", [](ListSelection& s) { s.extend(-1, rows); }, {"r5"}, "r5"},
        SelectionRow{"ExtendClampsAtTheTop",
            [](ListSelection& s) { s.select("r1"); s.extend(-1, rows); }, {"r1"}, "r1"},
        SelectionRow{"SelectAllAnchorsTheLast", [](ListSelection& s) { s.selectAll(rows); }, rows, "r5"},
        SelectionRow{"SelectAllOfNothingChangesNothing",
            [](ListSelection& s) { s.select("r2"); s.selectAll({}); s.move(1, {}); s.extend(1, {}); }, {"r2"}, "r2"},
        SelectionRow{"PruneKeepsShownRows",
            [](ListSelection& s) {
                s.selectAll(rows);
                // selectAll left the anchor on r5, which is no longer shown. The anchor is cleared
                // and not moved to a row that remains.
                s.prune({"r2", "r4"});
            },
            {"r2", "r4"}, std::nullopt},
        SelectionRow{"ClearEmpties", [](ListSelection& s) { s.selectAll(rows); s.clear(); }, {}, std::nullopt}),
    test::RowName());

struct SuccessorRow {
    std::string name;
    QStringList leaving;
    std::optional<QString> expected;
};

class ListSelectionSuccessor : public ::testing::TestWithParam<SuccessorRow> {};

TEST_P(ListSelectionSuccessor, AfterTheLastLeavingElseBefore)
{
    EXPECT_EQ(ListSelection::successor(set(GetParam().leaving), {"A", "B", "C", "D"}), GetParam().expected);
}

// When B and D leave, the last one leaving is D and nothing follows it, so the nearest staying row
// above it, C, is chosen. When A leaves, B follows it. An empty set, or ids that are not on the
// list, gives no successor.
INSTANTIATE_TEST_SUITE_P(Rows, ListSelectionSuccessor,
    ::testing::Values(SuccessorRow{"BAndD", {"B", "D"}, "C"}, SuccessorRow{"CAndD", {"C", "D"}, "B"},
        SuccessorRow{"A", {"A"}, "B"}, SuccessorRow{"All", {"A", "B", "C", "D"}, std::nullopt},
        SuccessorRow{"NoneOnTheList", {"X"}, std::nullopt}, SuccessorRow{"Nothing", {}, std::nullopt}),
    test::RowName());

// The open ids are passed in separately from the page, so a row can be on the page and still not
// be a candidate.
struct NextRow {
    std::string name;
    QStringList removing;
    QString selected;
    QStringList open;
    std::optional<QString> expected;
};

class NextSelectionAfter : public ::testing::TestWithParam<NextRow> {};

TEST_P(NextSelectionAfter, FirstOpenRowBelowElseAbove)
{
    const NextRow& row = GetParam();
    EXPECT_EQ(NextSelection::after(set(row.removing), row.selected, {"a", "b", "c", "d", "e"}, set(row.open)),
        row.expected);
}

// A candidate must be open and not on its way out. The search starts at the selected row, goes
// down to the end and then up: from e, with d not open, it reaches c. The selected row is not a
// candidate itself, so with c removed and b selected the answer is d, not b. A selected id missing
// from the page gives nothing, though a and b are open.
INSTANTIATE_TEST_SUITE_P(Rows, NextSelectionAfter,
    ::testing::Values(NextRow{"NextBelow", {"b"}, "b", {"a", "b", "c", "d", "e"}, "c"},
        NextRow{"CompletedBelowPassedOver", {"b"}, "b", {"a", "b", "d", "e"}, "d"},
        NextRow{"RemovedBelowPassedOver", {"b", "c"}, "b", {"a", "b", "c", "d", "e"}, "d"},
        NextRow{"LastRowTakesNearestAbove", {"e"}, "e", {"a", "b", "c", "e"}, "c"},
        NextRow{"SelectedEvenIfNotRemoving", {"c"}, "b", {"a", "b", "c", "d"}, "d"},
        NextRow{"NothingQualifies", {"a", "b"}, "a", {"a", "b"}, std::nullopt},
        NextRow{"SelectedNotOnPage", {"x"}, "x", {"a", "b"}, std::nullopt}),
    test::RowName());

TEST(NextSelectionOpenIds, NotCompletedNorCancelledOnTheDatabase)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& d) {
        Records::insert(d, test::task("open"));
        Records::insert(d, test::completed(test::task("done"), test::utc(2026, 3, 2, 9, 0, 0)));
        WendrilTask cancelled = test::task("cancelled");
        cancelled.canceled = true;
        Records::insert(d, cancelled);
        WendrilTask trashed = test::task("trashed");
        trashed.trashedAt = test::utc(2026, 3, 2, 9, 0, 0);
        Records::insert(d, trashed);
        WendrilTask archived = test::task("archived");
        archived.archived = true;
        Records::insert(d, archived);
        WendrilTask someday = test::task("someday");
        someday.someday = true;
        Records::insert(d, someday);
        // An open task whose id is not passed in below. It would appear in the result if the query
        // ignored the ids.
        Records::insert(d, test::task("not asked"));
    });
    const auto openIds = [&](const QStringList& ids) {
        return db->read([&](Database& d) { return NextSelection::openIds(d, ids); });
    };
    // Asking for no ids must give an empty set, not every open task.
    EXPECT_EQ(openIds({}), QSet<QString>());
    // Being trashed, archived or set to someday does not close a task here; completing or
    // cancelling does. An id with no record is left out without an error.
    EXPECT_EQ(openIds({"open", "done", "cancelled", "trashed", "archived", "someday", "missing"}),
        set({"open", "trashed", "archived", "someday"}));
}

}  // namespace
}  // namespace wendril
