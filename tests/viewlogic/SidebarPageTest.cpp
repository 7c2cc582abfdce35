/*
 * Fixes the sidebar's pages and the Go menu to literal tables, so that a changed id, title,
 * shortcut or order fails a test. Pages are checked for stable ids, for sections that together
 * make up the full list, and for visibility. The menu is compared row by row and then asked which
 * commands are enabled. Both sides follow the same idea: the Waiting page is hidden, and its menu
 * item disabled, while no task is waiting.
 */
#include "viewlogic/SidebarPage.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using GoMenu::Command;

TEST(SidebarPages, RawValuesAreExactAndRoundTrip)
{
    EXPECT_EQ(SidebarPages::fromRawValue("inbox"), SidebarPage::Inbox);
    // Lookup is case-sensitive, and an unknown id gives no value instead of a default page.
    EXPECT_EQ(SidebarPages::fromRawValue("Inbox"), std::nullopt);
    EXPECT_EQ(SidebarPages::fromRawValue(""), std::nullopt);
    // Walks the full list, so a page added there is covered too; the count below then has to be
    // raised with it.
    for (SidebarPage page : SidebarPages::allCases())
        EXPECT_EQ(SidebarPages::fromRawValue(SidebarPages::rawValue(page)), page);
    EXPECT_EQ(SidebarPages::allCases().size(), 10u);
    EXPECT_EQ(SidebarPages::title(SidebarPage::Planner), "Planner");

    // The raw value is the page's stable id (the stored selection, the command bar's place id).
    const std::pair<SidebarPage, const char*> ids[] = {{SidebarPage::Inbox, "inbox"}, {SidebarPage::Today, "today"},
        {SidebarPage::Planner, "planner"}, {SidebarPage::All, "all"}, {SidebarPage::Upcoming, "upcoming"},
        {SidebarPage::Someday, "someday"}, {SidebarPage::Waiting, "waiting"}, {SidebarPage::Notes, "notes"},
        {SidebarPage::Logbook, "logbook"}, {SidebarPage::Trash, "trash"}};
    // The round trip above would still pass if an id were renamed in both directions. Comparing
    // with literals catches that, and a stored selection depends on it.
    for (const auto& [page, raw] : ids) {
        EXPECT_EQ(SidebarPages::rawValue(page), QString::fromLatin1(raw));
        EXPECT_EQ(SidebarPages::fromRawValue(QString::fromLatin1(raw)), page) << raw;
    }
}

TEST(SidebarPages, SectionsCoverEveryPageOnceInOrder)
{
    // A copy, so that appending the other sections leaves the list behind top() unchanged.
    std::vector<SidebarPage> joined = SidebarPages::top();
    // Taking these addresses compiles only because lists and history return references.
    for (const auto* section : {&SidebarPages::lists(), &SidebarPages::history()})
        joined.insert(joined.end(), section->begin(), section->end());
    // Comparing whole vectors catches a missing page, a page in two sections and a wrong order
    // alike.
    EXPECT_EQ(joined, SidebarPages::allCases());
}

TEST(SidebarPages, OnlyWaitingDependsOnAWaitingTask)
{
    for (SidebarPage page : SidebarPages::allCases()) {
        EXPECT_TRUE(SidebarPages::isShown(page, true));
        EXPECT_EQ(SidebarPages::isShown(page, false), page != SidebarPage::Waiting) << SidebarPages::rawValue(page).toStdString();
    }
}

// title, key (0 for none), shift
struct MenuRow {
    const char* title;
    // The number 0 means no shortcut; the character '0' is a real key, used by Goals.
    char key;
    bool shift;
};

TEST(GoMenuTable, ItemsKeysAndSections)
{
    const std::vector<std::vector<MenuRow>> expected = {
        {{"Inbox", '1', false}, {"Sort Inbox", '1', true}, {"Today", '2', false}, {"Planner", '2', true},
            {"Past Its Day", 0, false}, {"All", '3', false}, {"Upcoming", '4', false}, {"Someday", '5', false},
            {"Waiting", '6', false}, {"Notes", '7', false}, {"Logbook", '8', false}, {"Trash", '9', false}},
        {{"Goals", '0', false}, {"Weekly Review", 0, false}},
    };
    const auto& sections = GoMenu::sections();
    // This stops the test on a mismatch, as does the check on each section's size, because the
    // loops index the expected rows by the actual sizes.
    ASSERT_EQ(sections.size(), expected.size());
    for (size_t s = 0; s < sections.size(); ++s) {
        ASSERT_EQ(sections[s].size(), expected[s].size());
        for (size_t i = 0; i < sections[s].size(); ++i) {
            const GoMenu::Item& item = sections[s][i];
            const MenuRow& row = expected[s][i];
            EXPECT_EQ(item.title, row.title);
            if (row.key == 0) {
                EXPECT_EQ(item.shortcut, std::nullopt) << row.title;
            } else {
                // The extra parentheses keep the macro from splitting its arguments at the comma
                // inside the braces.
                EXPECT_EQ(item.shortcut, (GoMenu::Shortcut{QLatin1Char(row.key), row.shift})) << row.title;
            }
        }
    }
    // The rows compare titles and keys only, so some commands are checked here by position: Sort
    // Inbox, Planner, Past Its Day and Weekly Review.
    EXPECT_EQ(sections[0][1].command, Command::sortInbox());
    EXPECT_EQ(sections[0][3].command, Command::to(SidebarPage::Planner));
    EXPECT_EQ(sections[0][4].command, Command::pastItsDay());
    EXPECT_EQ(sections[1][1].command, Command::weeklyReview());
}

TEST(GoMenuTable, CommandsCompareByCaseAndPage)
{
    EXPECT_EQ(Command::to(SidebarPage::All), Command::to(SidebarPage::All));
    // The page is part of the comparison, not just the kind of command.
    EXPECT_NE(Command::to(SidebarPage::All), Command::to(SidebarPage::Trash));
    EXPECT_NE(Command::goals(), Command::weeklyReview());
}

TEST(GoMenuTable, WaitingNeedsAWaitingTaskAndTheReviewItsHistory)
{
    // All four combinations run against every item, which also shows that neither flag affects the
    // other's command and that the remaining items stay enabled throughout.
    for (bool hasWaiting : {false, true}) {
        for (bool hasWeekHistory : {false, true}) {
            for (const auto& section : GoMenu::sections()) {
                for (const GoMenu::Item& item : section) {
                    bool expected = true;
                    if (item.command == Command::to(SidebarPage::Waiting))
                        expected = hasWaiting;
                    else if (item.command == Command::weeklyReview())
                        expected = hasWeekHistory;
                    EXPECT_EQ(GoMenu::isEnabled(item.command, hasWaiting, hasWeekHistory), expected)
                        << item.title.toStdString() << " waiting " << hasWaiting << " history " << hasWeekHistory;
                }
            }
        }
    }
}

}  // namespace
}  // namespace wendril
