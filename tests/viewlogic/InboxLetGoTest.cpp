/*
 * Checks the wording and the selection rules around letting inbox tasks go and bringing them back.
 * Group titles, fold defaults and toast texts are compared with tables, the toasts in two locales.
 * ids picks the tasks that can be let go, and notBroughtBackCount reads the database after an undo
 * to find how many did not return. The last case runs the request for pending captures against
 * stored suggestions and checks its filter and order.
 */
#include "viewlogic/InboxLetGo.h"

#include "coding/Records.h"
#include "models/TaskSuggestion.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::utc;

TEST(InboxGroupSections, TitlesFoldsAndHeaderCounts)
{
    // countOfSeven is what headerCount returns for a group of seven tasks. In this table the
    // groups that start folded show the number and the open ones show none.
    struct Row {
        InboxGroup group;
        const char* title;
        bool folded;
        std::optional<int> countOfSeven;
    };
    const Row rows[] = {{InboxGroup::ToSort, "To sort", false, std::nullopt},
        {InboxGroup::Scheduled, "Scheduled", false, std::nullopt},
        {InboxGroup::Untouched, "Untouched 60+ days", true, 7},
        {InboxGroup::FinishedToday, "Finished today", true, 7}};
    // Has to stop the test on failure, because the loop below indexes allCases by the row number.
    ASSERT_EQ(std::size(rows), InboxGroups::allCases.size());
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(InboxGroups::allCases[i], rows[i].group);
        EXPECT_EQ(InboxGroups::title(rows[i].group), rows[i].title);
        EXPECT_EQ(InboxGroups::startsFolded(rows[i].group), rows[i].folded);
        EXPECT_EQ(InboxGroups::headerCount(rows[i].group, 7), rows[i].countOfSeven);
    }
    // The keys say stale and completed where the titles say Untouched and Finished today, so a key
    // can't be derived from its title.
    EXPECT_EQ(InboxGroups::untouchedFoldedKey, "inbox.stale.collapsed");
    EXPECT_EQ(InboxGroups::finishedFoldedKey, "inbox.completed.collapsed");
}

TEST(LetGoWordingTexts, FixedWords)
{
    EXPECT_EQ(LetGoWording::action, "Let go");
    EXPECT_EQ(LetGoWording::menuItem, "Let Go");
    EXPECT_EQ(LetGoWording::undoAction, "Bring back");
    EXPECT_EQ(LetGoWording::undoMenuItem, "Bring Back");
    EXPECT_EQ(LetGoWording::state, "Let go");
}

struct ToastRow {
    std::string name;
    int count;
    const char* plain;    // LetGoWording::toast
    const char* english;  // InboxLetGo::toast, en_US
    const char* german;   // InboxLetGo::toast, de_DE
};

class LetGoToasts : public ::testing::TestWithParam<ToastRow> {};

// Both toasts take the same count and differ in grouping: 1234 stays plain in the first and
// becomes 1,234 or 1.234 in the second. The locale changes the digits alone, and the words stay
// English in German too.
TEST_P(LetGoToasts, PlainDigitsForSelectionsAndGroupedForTheInbox)
{
    const ToastRow& row = GetParam();
    EXPECT_EQ(LetGoWording::toast(row.count), QString::fromUtf8(row.plain));
    EXPECT_EQ(InboxLetGo::toast(row.count, QLocale(QLocale::English, QLocale::UnitedStates)),
        QString::fromUtf8(row.english));
    EXPECT_EQ(InboxLetGo::toast(row.count, QLocale(QLocale::German, QLocale::Germany)), QString::fromUtf8(row.german));
}

// gtest builds the test names from the generator passed last, and it needs them unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, LetGoToasts,
    ::testing::Values(ToastRow{"Zero", 0, "Let go of 0 tasks", "Let go of 0 tasks", "Let go of 0 tasks"},
        ToastRow{"One", 1, "Let go of 1 task", "Let go of 1 task", "Let go of 1 task"},
        ToastRow{"Two", 2, "Let go of 2 tasks", "Let go of 2 tasks", "Let go of 2 tasks"},
        ToastRow{"Thousands", 1234, "Let go of 1234 tasks", "Let go of 1,234 tasks", "Let go of 1.234 tasks"}),
    test::RowName());

// The second argument, the number of tasks let go, picks the sentence. With one task it reads "it"
// whether the failed count is 1 or 0; with more, the failed count is shown and grouped by the
// locale.
TEST(InboxLetGoUndo, FailureWording)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(InboxLetGo::undoFailure(1, 1, english), "Couldn't bring it back");
    EXPECT_EQ(InboxLetGo::undoFailure(0, 1, english), "Couldn't bring it back");
    EXPECT_EQ(InboxLetGo::undoFailure(2, 5, english), "Couldn't bring back 2");
    EXPECT_EQ(InboxLetGo::undoFailure(1500, 2000, english), "Couldn't bring back 1,500");
}

TEST(InboxLetGoIds, LeavesNotesAndRefusingHomesOut)
{
    // Type 0 makes this task a note, which ids leaves out under either refusal rule.
    WendrilTask note = test::task("note");
    note.taskType = 0;
    WendrilTask linear = test::task("linear");
    linear.integrationType = "linear";
    linear.integrationId = "LIN-1";
    const std::vector<WendrilTask> tasks{note, test::task("plain"), linear, test::task("other")};

    EXPECT_EQ(InboxLetGo::ids(tasks), QStringList({"plain", "linear", "other"}))
        << "Linear takes let-go, so only the note is left out";
    // A predicate passed in takes the place of the default rule, so the linear task, accepted
    // before, is now left out. The order of the remaining ids does not change.
    const auto refusesOutside = [](const WendrilTask& t) { return t.integrationType.has_value(); };
    EXPECT_EQ(InboxLetGo::ids(tasks, refusesOutside), QStringList({"plain", "other"}));
    EXPECT_EQ(InboxLetGo::ids({}), QStringList());
}

TEST(InboxLetGoUndo, NotBroughtBackCountsDistinctIdsStillCancelledOrGone)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& d) {
        WendrilTask cancelled = test::task("cancelled");
        cancelled.canceled = true;
        Records::insert(d, cancelled);
        Records::insert(d, test::task("back"));
        // The quote inside this id checks that ids reach the query intact; if it broke the lookup,
        // the task would be counted as not back.
        Records::insert(d, test::task("quote\"d"));
    });
    const auto count = [&](const QStringList& ids) {
        return db->read([&](Database& d) { return InboxLetGo::notBroughtBackCount(d, ids); });
    };
    EXPECT_EQ(count({}), 0);
    EXPECT_EQ(count({"back"}), 0);
    EXPECT_EQ(count({"back", "back", "quote\"d"}), 0);
    EXPECT_EQ(count({"cancelled", "cancelled"}), 1) << "an id listed twice counts once";
    // cancelled still has its cancel mark and deleted has no row, which makes 2; back is found
    // uncancelled and adds nothing.
    EXPECT_EQ(count({"cancelled", "deleted", "back"}), 2) << "a task with no row is not back";
}

// Leaves status, date and targetSection at their defaults, which is the state the request is meant
// to return. A test sets one of them to make the suggestion drop out.
TaskSuggestion suggestion(const QString& id, const QDateTime& createdAt)
{
    TaskSuggestion s;
    s.id = id;
    s.title = "Capture " + id;
    s.source = SuggestionSource::chat().rawValue();
    s.createdAt = createdAt;
    return s;
}

TEST(PendingCapturesRequest, UndatedUnplacedPendingNewestFirst)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& d) {
        const QDateTime early = utc(2026, 3, 1, 9, 0, 0);
        const QDateTime late = utc(2026, 3, 2, 9, 0, 0);
        Records::insert(d, suggestion("z-old", early));
        // The next two share one time and go in with b first, yet a is expected first, so
        // insertion order does not settle the tie.
        Records::insert(d, suggestion("b-same-first", late));
        Records::insert(d, suggestion("a-same-second", late));
        TaskSuggestion dated = suggestion("dated", late);
        dated.date = "2026-03-02";
        Records::insert(d, dated);
        TaskSuggestion placed = suggestion("placed", late);
        placed.targetSection = TaskSuggestion::TargetSection::other;
        Records::insert(d, placed);
        // Each answered status gets its own row with the status text as its id, so a status that
        // slips through shows up by name in the result.
        for (SuggestionStatus status : {SuggestionStatus::Accepted, SuggestionStatus::Declined,
                 SuggestionStatus::Expired, SuggestionStatus::Superseded}) {
            TaskSuggestion answered = suggestion(SuggestionStatuses::rawValue(status), late);
            answered.status = status;
            Records::insert(d, answered);
        }
    });
    const auto rows = db->read([](Database& d) { return PendingCaptures::request().fetchAll(d); });
    EXPECT_EQ(test::ids(rows), QStringList({"a-same-second", "b-same-first", "z-old"}));
}

}  // namespace
}  // namespace wendril
