/*
 * Keeps the fixed tables behind the sidebar and the Go menu. One row per page supplies its id,
 * title and symbol; the lookups, the full page list and the menu's page titles draw on it. The
 * sidebar groups are separate hand-written lists. Lists returned by reference are function-local
 * statics, built on first use and then shared by all callers.
 */
#include "viewlogic/SidebarPage.h"

#include <array>

namespace wendril {

namespace {

struct PageRow {
    SidebarPage page;
    const char* raw;
    const char* title;
    const char* symbol;
};

// Rows must stand in the order of the SidebarPage enum, because rowOf uses the enum value as the
// index: Planner is 2 and finds the third row. A page inserted in one place but not the other
// would shift the titles and symbols of those after it.
constexpr std::array<PageRow, 10> pageRows = {{
    {SidebarPage::Inbox, "inbox", "Inbox", "tray.fill"},
    {SidebarPage::Today, "today", "Today", "star.fill"},
    {SidebarPage::Planner, "planner", "Planner", "rectangle.split.3x3"},
    {SidebarPage::All, "all", "All", "square.stack.fill"},
    {SidebarPage::Upcoming, "upcoming", "Upcoming", "calendar"},
    {SidebarPage::Someday, "someday", "Someday", "archivebox.fill"},
    {SidebarPage::Waiting, "waiting", "Waiting", "person.badge.clock"},
    {SidebarPage::Notes, "notes", "Notes", "note.text"},
    {SidebarPage::Logbook, "logbook", "Logbook", "book.closed.fill"},
    {SidebarPage::Trash, "trash", "Trash", "trash"},
}};

const PageRow& rowOf(SidebarPage page)
{
    return pageRows[size_t(page)];
}

}  // namespace

QString SidebarPages::rawValue(SidebarPage page)
{
    return QString::fromLatin1(rowOf(page).raw);
}

std::optional<SidebarPage> SidebarPages::fromRawValue(const QString& raw)
{
    for (const PageRow& row : pageRows) {
        // The match is exact, so "Inbox" finds nothing where "inbox" finds its page.
        if (raw == QLatin1String(row.raw))
            return row.page;
    }
    return std::nullopt;
}

QString SidebarPages::title(SidebarPage page)
{
    return QString::fromLatin1(rowOf(page).title);
}

QString SidebarPages::symbol(SidebarPage page)
{
    return QString::fromLatin1(rowOf(page).symbol);
}

bool SidebarPages::isShown(SidebarPage page, bool hasWaiting)
{
    return page != SidebarPage::Waiting || hasWaiting;
}

const std::vector<SidebarPage>& SidebarPages::allCases()
{
    static const std::vector<SidebarPage> pages = [] {
        std::vector<SidebarPage> all;
        for (const PageRow& row : pageRows)
            all.push_back(row.page);
        return all;
    }();
    return pages;
}

// The lists top, lists and history together hold each of the ten pages once (3 + 5 + 2). A new
// page has to be added to one of them by hand, unlike in allCases, which follows the table.
const std::vector<SidebarPage>& SidebarPages::top()
{
    static const std::vector<SidebarPage> pages = {SidebarPage::Inbox, SidebarPage::Today, SidebarPage::Planner};
    return pages;
}

const std::vector<SidebarPage>& SidebarPages::lists()
{
    static const std::vector<SidebarPage> pages = {
        SidebarPage::All, SidebarPage::Upcoming, SidebarPage::Someday, SidebarPage::Waiting, SidebarPage::Notes};
    return pages;
}

const std::vector<SidebarPage>& SidebarPages::history()
{
    static const std::vector<SidebarPage> pages = {SidebarPage::Logbook, SidebarPage::Trash};
    return pages;
}

const std::vector<std::vector<GoMenu::Item>>& GoMenu::sections()
{
    static const std::vector<std::vector<Item>> table = [] {
        auto key = [](char digit, bool shift = false) { return Shortcut{QLatin1Char(digit), shift}; };
        // Takes the title from the page table, so menu and sidebar agree. It gives a plain digit
        // without Shift, which is why Planner, sharing the 2 with Today, is written out in full
        // below. Items with nullopt have no shortcut.
        auto page = [&](SidebarPage p, char digit) { return Item{Command::to(p), SidebarPages::title(p), key(digit)}; };
        return std::vector<std::vector<Item>>{
            {
                page(SidebarPage::Inbox, '1'),
                Item{Command::sortInbox(), QStringLiteral("Sort Inbox"), key('1', true)},
                page(SidebarPage::Today, '2'),
                Item{Command::to(SidebarPage::Planner), SidebarPages::title(SidebarPage::Planner), key('2', true)},
                Item{Command::pastItsDay(), QStringLiteral("Past Its Day"), std::nullopt},
                page(SidebarPage::All, '3'),
                page(SidebarPage::Upcoming, '4'),
                page(SidebarPage::Someday, '5'),
                page(SidebarPage::Waiting, '6'),
                page(SidebarPage::Notes, '7'),
                page(SidebarPage::Logbook, '8'),
                page(SidebarPage::Trash, '9'),
            },
            {
                Item{Command::goals(), QStringLiteral("Goals"), key('0')},
                Item{Command::weeklyReview(), QStringLiteral("Weekly Review"), std::nullopt},
            },
        };
    }();
    return table;
}

bool GoMenu::isEnabled(const Command& command, bool hasWaiting, bool hasWeekHistory)
{
    // Command equality compares the page for the Page kind, so this matches the jump to Waiting
    // and no other page. The weekly review has no page to compare, and its kind is enough.
    if (command == Command::to(SidebarPage::Waiting))
        return hasWaiting;
    if (command.kind == Command::Kind::WeeklyReview)
        return hasWeekHistory;
    return true;
}

}  // namespace wendril
