#pragma once

#include <QChar>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

// The planner's pages, in sidebar order. The raw value is a page's stable id
// (the command bar's place id); the title is what the sidebar shows.
enum class SidebarPage { Inbox, Today, Planner, All, Upcoming, Someday, Waiting, Notes, Logbook, Trash };

namespace SidebarPages {

QString rawValue(SidebarPage page);
// Exactly the ten raw values, case-sensitive.
std::optional<SidebarPage> fromRawValue(const QString& raw);
QString title(SidebarPage page);
// The name of the page's symbol, the same in the sidebar and the command bar.
QString symbol(SidebarPage page);
// Waiting shows only while some task waits on someone; the rest always.
bool isShown(SidebarPage page, bool hasWaiting);

const std::vector<SidebarPage>& allCases();
const std::vector<SidebarPage>& top();
const std::vector<SidebarPage>& lists();
const std::vector<SidebarPage>& history();

}  // namespace SidebarPages

// The Go menu: jumps to the pages and a few sheets by keyboard. Keys are
// digits; the menu bar adds Ctrl (and Shift where `shift` is set).
namespace GoMenu {

struct Command {
    enum class Kind { Page, SortInbox, PastItsDay, Goals, WeeklyReview };
    Kind kind = Kind::Page;
    SidebarPage page = SidebarPage::Inbox;  // read only for `Page`

    static Command to(SidebarPage page) { return {Kind::Page, page}; }
    static Command sortInbox() { return {Kind::SortInbox, SidebarPage::Inbox}; }
    static Command pastItsDay() { return {Kind::PastItsDay, SidebarPage::Inbox}; }
    static Command goals() { return {Kind::Goals, SidebarPage::Inbox}; }
    static Command weeklyReview() { return {Kind::WeeklyReview, SidebarPage::Inbox}; }

    friend bool operator==(const Command& a, const Command& b)
    {
        return a.kind == b.kind && (a.kind != Kind::Page || a.page == b.page);
    }
};

struct Shortcut {
    QChar key;
    bool shift = false;

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// Identified by its title.
struct Item {
    Command command;
    QString title;
    std::optional<Shortcut> shortcut;

    friend bool operator==(const Item&, const Item&) = default;
};

// Two sections, a divider between them.
const std::vector<std::vector<Item>>& sections();

// Waiting needs a waiting task and the weekly review a review history; every
// other command is always enabled.
bool isEnabled(const Command& command, bool hasWaiting, bool hasWeekHistory);

}  // namespace GoMenu

}  // namespace wendril
