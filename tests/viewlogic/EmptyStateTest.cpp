/*
 * Checks what the app shows when a list has nothing in it, and when it may say so. Fixed
 * placeholders and sentences are compared word for word. The gate and the first-pull rule keep an
 * empty message back until an answer is in and no first pull is awaited. Small rules then settle
 * the fade, the layout of an empty inbox and the row for a search without results.
 */
#include "viewlogic/EmptyState.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using Style = EmptyState::Style;

TEST(EmptyStates, SharedPlaceholders)
{
    // What differs between the shared placeholders; the two optional fields must be empty for each
    // of them.
    struct Row {
        const EmptyState& state;
        const char* symbol;
        const char* title;
        Style style;
    };
    for (const Row& row : {Row{EmptyState::inbox(), "tray", "Inbox zero", Style::Finish},
             Row{EmptyState::all(), "square.stack", "All clear", Style::Finish},
             Row{EmptyState::someday(), "archivebox", "Nothing parked", Style::Page},
             Row{EmptyState::notes(), "note.text", "No notes yet", Style::Page},
             Row{EmptyState::logbook(), "book.closed", "No history yet", Style::Page},
             Row{EmptyState::trash(), "trash", "Trash is empty", Style::Page},
             Row{EmptyState::waiting(), "person.badge.clock", "Nothing waiting", Style::Page},
             Row{EmptyState::noMatchingTasks(), "line.3.horizontal.decrease", "No matching tasks", Style::Page},
             Row{EmptyState::pastItsDayClear(), "checkmark.circle", "Nothing left behind", Style::Finish}}) {
        EXPECT_EQ(row.state, (EmptyState{row.symbol, row.title, row.style, std::nullopt, std::nullopt}));
    }
    // Kept out of the table because it fills the last optional field.
    EXPECT_EQ(EmptyState::goals(), (EmptyState{"scope", "No goals yet", Style::Page, std::nullopt, "Add a goal"}));
}

TEST(EmptyStates, NamedPlaceholdersKeepTheNameAsGiven)
{
    // The name goes in without trimming or a fallback, so an empty one leaves two blanks in the
    // sentence.
    EXPECT_EQ(EmptyState::pillar("Health").title, "Nothing in Health yet");
    EXPECT_EQ(EmptyState::pillar("").title, "Nothing in  yet");
    EXPECT_EQ(EmptyState::pillar("x").symbol, "folder");
    EXPECT_EQ(EmptyState::project("Garden").title, "Nothing in Garden yet");
    EXPECT_EQ(EmptyState::project("Garden").symbol, "rectangle.stack");
    // The flag adds the note; with false both optional fields stay empty.
    EXPECT_EQ(EmptyState::pastDay(false), (EmptyState{"moon.zzz", "Nothing planned", Style::Page, std::nullopt, std::nullopt}));
    EXPECT_EQ(EmptyState::pastDay(true).note, "Days before Wendril kept history may be incomplete.");
}

TEST(EmptyStateCopyTexts, FixedSentences)
{
    // The three bytes are the UTF-8 form of U+2026, a single ellipsis character. With three dots
    // the size checked below would be 18, not 16.
    EXPECT_EQ(EmptyStateCopy::gettingTasks, QString::fromUtf8("Getting your tasks\xE2\x80\xA6"));
    EXPECT_EQ(EmptyStateCopy::openingWendril, QString::fromUtf8("Opening Wendril\xE2\x80\xA6"));
    EXPECT_EQ(EmptyStateCopy::openingWendril.size(), 16) << "one ellipsis character";
    EXPECT_EQ(EmptyStateCopy::signInHeadline, "Three things today. Everything else can wait.");
    EXPECT_EQ(EmptyStateCopy::checkEmailTitle, "Check your email");
    EXPECT_EQ(EmptyStateCopy::useDifferentEmail, "Use a different email");
    EXPECT_EQ(EmptyStateCopy::resend, "Resend");
    EXPECT_EQ(EmptyStateCopy::termsLabel, "Terms");
    EXPECT_EQ(EmptyStateCopy::privacyLabel, "Privacy");
    EXPECT_EQ(EmptyStateCopy::noResults, "No results");
    EXPECT_EQ(EmptyStateCopy::noMatches, "No matches");
    EXPECT_EQ(EmptyStateCopy::noResultsSymbol, "magnifyingglass");
    EXPECT_EQ(EmptyStateCopy::focusGoalsHint(), "Star up to 3 goals.");
    EXPECT_EQ(EmptyStateCopy::resendDelay.count(), 30);
    // The address is trimmed first. A missing one and one made of white space both give the short
    // sentence, so it can't end in "to" with nothing behind it.
    EXPECT_EQ(EmptyStateCopy::linkSent(std::nullopt), "Link sent");
    EXPECT_EQ(EmptyStateCopy::linkSent("  \n"), "Link sent");
    EXPECT_EQ(EmptyStateCopy::linkSent(" ana@example.com\n"), "Link sent to ana@example.com");
}

TEST(EmptyStateGatePhase, EmptyOnlyOnceAnsweredAndNotAwaitingThePull)
{
    using EmptyStateGate::Phase;
    // All four combinations of "answered" and "awaiting the pull". Just one leads to Empty; an
    // early answer during the pull still waits.
    EXPECT_EQ(EmptyStateGate::phase(false, false), Phase::Waiting);
    EXPECT_EQ(EmptyStateGate::phase(true, true), Phase::Waiting);
    EXPECT_EQ(EmptyStateGate::phase(false, true), Phase::Waiting);
    EXPECT_EQ(EmptyStateGate::phase(true, false), Phase::Empty);
    EXPECT_EQ(EmptyStateGate::loadingLineDelay.count(), 1);
}

TEST(FirstPullAtLaunch, AnyTaskRowCountsEvenTrashedOnes)
{
    auto queue = test::migratedMemoryDatabase();
    // Taken while the table has no rows. The wait then depends on two inputs, the time of the last
    // sync and whether the pull failed, and either one ends it.
    const FirstPull empty = queue->read([](Database& db) { return FirstPull::atLaunch(db); });
    EXPECT_FALSE(empty.hadTasksAtLaunch);
    EXPECT_TRUE(empty.isAwaiting(std::nullopt, false)) << "a new machine waits for its first pull";
    EXPECT_FALSE(empty.isAwaiting(std::nullopt, true)) << "a failed pull ends the wait";
    EXPECT_FALSE(empty.isAwaiting(test::utc(2026, 5, 1, 9, 0, 0), false)) << "a finished sync ends the wait";

    // The row is in the trash, so no ordinary list would show it, but it is a task row and that is
    // what counts.
    queue->write([](Database& db) {
        WendrilTask trashed = test::task("t1");
        trashed.trashedAt = test::utc(2026, 4, 1, 9, 0, 0);
        Records::insert(db, trashed);
    });
    const FirstPull onlyTrash = queue->read([](Database& db) { return FirstPull::atLaunch(db); });
    EXPECT_TRUE(onlyTrash.hadTasksAtLaunch);
    // The same inputs made the empty database wait; one existing row is enough to end that.
    EXPECT_FALSE(onlyTrash.isAwaiting(std::nullopt, false));
}

TEST(FinishFadeRule, FadesOnlyWhenJustFinishedOutsideASync)
{
    // The arguments are the earlier state, the present state and whether a sync is running.
    // Without an earlier state there was no change to show, so a first display doesn't fade in. A
    // list emptied by a sync doesn't either.
    EXPECT_FALSE(FinishFade::fadesIn(std::nullopt, true, false));
    EXPECT_FALSE(FinishFade::fadesIn(false, true, true));
    EXPECT_TRUE(FinishFade::fadesIn(false, true, false));
    EXPECT_FALSE(FinishFade::fadesIn(true, true, false));
    EXPECT_FALSE(FinishFade::fadesIn(false, false, false));
}

TEST(InboxEmptyLayoutRule, FromItsCounts)
{
    using L = InboxEmptyLayout;
    // Undated tasks or suggestions mean ordinary rows, whatever else is there. Scheduled or
    // completed tasks alone put the message above their rows. A negative count is treated like
    // zero.
    struct Row {
        int undated, scheduled, completed, suggestions;
        L layout;
    };
    for (const Row& r : {Row{0, 0, 0, 0, L::InboxZero}, Row{0, 1, 0, 0, L::InboxZeroAboveRows},
             Row{0, 0, 2, 0, L::InboxZeroAboveRows}, Row{0, 0, 0, 1, L::Rows}, Row{1, 3, 0, 0, L::Rows},
             Row{0, -1, 0, 0, L::InboxZero}}) {
        EXPECT_EQ(InboxEmptyLayouts::of(r.undated, r.scheduled, r.completed, r.suggestions), r.layout)
            << r.undated << " " << r.scheduled << " " << r.completed << " " << r.suggestions;
    }
    // Both layouts with the message count as finished, also the one that still has rows below it.
    EXPECT_TRUE(InboxEmptyLayouts::isFinished(L::InboxZero));
    EXPECT_TRUE(InboxEmptyLayouts::isFinished(L::InboxZeroAboveRows));
    EXPECT_FALSE(InboxEmptyLayouts::isFinished(L::Rows));
}

TEST(NoResultsRules, RowAndPickerMatch)
{
    // The row needs a search text that isn't blank and a result count of zero; blanks around the
    // text don't matter.
    EXPECT_FALSE(NoResults::showsRow("   ", 0));
    EXPECT_TRUE(NoResults::showsRow(" x ", 0));
    EXPECT_FALSE(NoResults::showsRow("x", 1));
    // The query is trimmed and case is ignored. A blank query matches everything, so an untouched
    // picker shows its full list.
    EXPECT_TRUE(NoResults::matches("Buy Milk", "milk  "));
    EXPECT_TRUE(NoResults::matches("anything", " \t"));
    EXPECT_FALSE(NoResults::matches("Buy Milk", "bread"));
    // Case depends on the language: in Turkish the dotted capital İ becomes a plain "i". Unicode's
    // default mapping adds a combining dot behind it, and "istanbul" would then not be found.
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    EXPECT_TRUE(NoResults::matches(QString::fromUtf8("İstanbul trip"), "istanbul", turkish));
}

}  // namespace
}  // namespace wendril
