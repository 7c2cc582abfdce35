/*
 * Drives the goal, move and repeat pickers as shown widgets, with simulated keys, clicks and
 * accessibility actions, over the app state's real database and stores. A test files its records,
 * waits until the stores have caught up with the database, opens a picker on the stored task and
 * then compares what is listed, drawn or announced with what ends up stored. That wait is needed
 * because the pickers read from the stores, which follow the database with a delay. The fixture
 * passes its pickers one callback that counts closings, so the expected count grows through a test
 * that opens several. One test at the row level needs no app state and runs without the fixture.
 */
#include "pickers/GoalPickerView.h"
#include "pickers/MovePickerView.h"
#include "support/AccessibleEvents.h"
#include "pickers/PickerFrame.h"
#include "pickers/RepeatEditorControls.h"
#include "pickers/RepeatPickerView.h"

#include "app/design/DesignFakes.h"
#include "app/design/DrawnTexts.h"
#include "app/design/ScreenshotPixels.h"
#include "app/state/AppStateFixture.h"
#include "support/AccessibleTree.h"
#include "assistant/SystemPromptCache.h"
#include "database/DatabaseManager.h"
#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "design/EmptyStateViews.h"
#include "models/Folder.h"
#include "models/Goal.h"
#include "models/Project.h"
#include "models/RecurrenceRule.h"
#include "models/WendrilTask.h"
#include "sql/Database.h"
#include "stores/GoalStore.h"
#include "stores/RecurrenceStore.h"
#include "stores/SidebarViewModel.h"
#include "stores/TaskStore.h"
#include "models/ActivityLog.h"
#include "support/RecurrenceValues.h"
#include "viewlogic/ToastManager.h"
#include "window/PickerViewSources.h"
#include "app/menus/MenuClicks.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace wendril::test {
namespace {

using namespace pickers;

// The goal, move and repeat pickers over the fixture's database; its clock
// reads Tuesday 10 March 2026.
class ListPickersTest : public AppStateFixture {
protected:
    // Without the sample pillars, projects and goals: each test files its own.
    void SetUp() override
    {
        // Must come first: it makes the state whose database is emptied below.
        AppStateFixture::SetUp();
        state->db().dbWriter().write([](Database& db) {
            db.execute(QStringLiteral("DELETE FROM goal"));
            db.execute(QStringLiteral("DELETE FROM project"));
            db.execute(QStringLiteral("DELETE FROM folder"));
        });
        // The stores drop the sample records some time after the delete. Without this wait a test
        // that later waits for, say, one goal could be looking at leftovers. A failed assertion in
        // SetUp also keeps the test body from running.
        ASSERT_TRUE(processEventsUntil([&] {
            return state->goalStore().goals().empty() && state->sidebarVM().folders().empty()
                && state->sidebarVM().unassignedProjects().empty();
        }));
    }
    // A short fixed wait for layout and painting, which offer no condition to poll; where there is
    // one, the tests use processEventsUntil.
    void settle() { design::test::spin(30); }
    // The picker over the stored task, after what it reads from the session.
    template <class Picker, class... Sources> std::unique_ptr<Picker> open(const QString& id, Sources&&... sources)
    {
        // The sources go first in the constructor, then the parts the pickers share. The task is
        // read at this moment and dereferenced, so it must be inserted before a picker is opened.
        // The callback captures the fixture, which outlives the pickers because they are locals of
        // the test body.
        auto picker = std::make_unique<Picker>(
            std::forward<Sources>(sources)..., design.context, *stored(id), [this] { ++dismissals; });
        // The tests ask for visibility, pixels and focus, none of which mean anything for a widget
        // that was not shown.
        picker->show();
        settle();
        return picker;
    }
    std::unique_ptr<GoalPickerView> goalPicker(const QString& id)
    {
        return open<GoalPickerView>(id, state->goalStore(), state->taskStore());
    }
    std::unique_ptr<MovePickerView> movePicker(const QString& id)
    {
        return open<MovePickerView>(id, window::movePickerSources(*state));
    }
    // Holding the keyboard for its rows, as its popover hands it the keys.
    std::unique_ptr<RepeatPickerView> repeatPicker(const QString& id)
    {
        auto picker = open<RepeatPickerView>(id, state->recurrenceStore(), window::calendarSources(*state));
        picker->setFocus(Qt::PopupFocusReason);
        settle();
        return picker;
    }
    // The event goes straight to the widget named, so the test decides who gets the key even when
    // the window is not active.
    void key(QWidget* to, Qt::Key k) { QTest::keyClick(to, k); }
    // Two pillars, with the project Taxes inside Finance and the project Side in no pillar, which
    // is what gives the move picker its "Unassigned" section.
    void homes()
    {
        Folder finance = pillar(QStringLiteral("p-fin"), QStringLiteral("Finance"), 1);
        Folder home = pillar(QStringLiteral("p-home"), QStringLiteral("Home"), 2);
        Project taxes = project(QStringLiteral("pr-tax"), std::nullopt);
        taxes.name = QStringLiteral("Taxes");
        taxes.folderId = finance.id;
        Project side = project(QStringLiteral("pr-side"), std::nullopt);
        side.name = QStringLiteral("Side");
        insert(finance, home, taxes, side);
        ASSERT_TRUE(processEventsUntil([&] { return state->sidebarVM().folders().size() == 2; }));
    }

    // Supplies the context the pickers draw with; the tests take their expected colours from the
    // same one.
    design::test::Design design;
    // A running total over the pickers opened in a test, not reset between them.
    int dismissals = 0;
};

// One task is taken through several pickers in turn, and each step starts from the link the step
// before left stored, so the steps cannot be reordered freely.
TEST_F(ListPickersTest, GoalPickerListsFocusGoalsFirstNarrowsByTextAndLinksOnReturn)
{
    Goal fit = goal(QStringLiteral("g-fit"), GoalStatus::Open, true);
    fit.description = QStringLiteral("Get fit");
    fit.sortIndex = 1;
    Goal book = goal(QStringLiteral("g-book"), GoalStatus::Open, true);
    book.description = QStringLiteral("Ship the book");
    book.sortIndex = 2;
    Goal garage = goal(QStringLiteral("g-garage"));
    garage.description = QStringLiteral("Outfit the garage");
    garage.sortIndex = 3;
    Goal done = goal(QStringLiteral("g-done"), GoalStatus::Done);
    WendrilTask t = task(QStringLiteral("t1"));
    // The task is linked to a goal that is done. The picker does not list such a goal, so the
    // checkmark is expected on "No goal" although goalId is set.
    t.goalId = done.id;
    insert(fit, book, garage, done, t);
    ASSERT_TRUE(processEventsUntil([&] { return state->goalStore().goals().size() == 4; }));

    auto picker = goalPicker("t1");
    EXPECT_EQ(picker->closeButton()->accessibleName(), "Close goal picker");
    EXPECT_EQ(picker->searchField()->placeholderText(), "Set goal...");
    // In these lines a section title is in capitals, "—" stands for a divider and a trailing "✓"
    // for the current choice. The done goal is missing from them.
    EXPECT_EQ(picker->shownLines(), (QStringList{"FOCUS GOALS", "Get fit", "Ship the book", "OTHER GOALS",
                                        "Outfit the garage", "—", "No goal ✓"}));
    // A search that leaves one kind of goal names no other kind; one that
    // leaves none keeps only "No goal", with no divider above it.
    const struct {
        const char* typed;
        // A lone goal of the other kind loses its heading, as "garage" shows, while focus goals
        // keep theirs even when nothing else matches, as "book" shows.
        QStringList lines;
    } narrowed[] = {
        {"garage", {"Outfit the garage", "—", "No goal ✓"}},
        {"book", {"FOCUS GOALS", "Ship the book", "—", "No goal ✓"}},
        {"zebra", {"No goal ✓"}},
    };
    for (const auto& c : narrowed) {
        QTest::keyClicks(picker->searchField(), c.typed);
        EXPECT_EQ(picker->shownLines(), c.lines) << c.typed;
        // Select all and delete, so that the next word is typed into an empty field and not added
        // to this one.
        QTest::keyClick(picker->searchField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(picker->searchField(), Qt::Key_Backspace);
    }
    // The match may lie inside a word: "fit" finds "Get fit" and also "Outfit the garage". With
    // both kinds left, both headings are back.
    QTest::keyClicks(picker->searchField(), "fit");
    EXPECT_EQ(picker->shownLines(),
        (QStringList{"FOCUS GOALS", "Get fit", "OTHER GOALS", "Outfit the garage", "—", "No goal ✓"}));
    key(picker->searchField(), Qt::Key_Return);  // nothing highlighted yet
    EXPECT_EQ(dismissals, 0);
    // The first Down goes from no highlight to row 0, which under the search still in the field is
    // "Get fit".
    key(picker->searchField(), Qt::Key_Down);
    EXPECT_EQ(picker->highlightedIndex(), 0);
    EXPECT_TRUE(picker->rows()[0]->isHighlighted());
    // Selected is the current choice (the checkmark), not the highlight.
    int selected = 0;
    // Rows that the search has taken off the list can still be children of the picker, so hidden
    // ones are passed over before the states are compared.
    for (HoverablePickerRow* row : picker->findChildren<HoverablePickerRow*>()) {
        if (!row->isVisibleTo(picker.get()))
            continue;
        EXPECT_EQ(accessible(row)->state().selected, row->hasCheckmark()) << row->text().toStdString();
        selected += accessible(row)->state().selected ? 1 : 0;
    }
    // Counting guards the loop above, which would also pass if no row were selected at all.
    EXPECT_EQ(selected, 1) << "No goal";
    key(picker->searchField(), Qt::Key_Return);
    EXPECT_EQ(stored("t1")->goalId, "g-fit");
    EXPECT_EQ(dismissals, 1);

    // Escape with text in the field clears the search and keeps the picker;
    // a second Escape closes it without a write.
    auto again = goalPicker("t1");
    QTest::keyClicks(again->searchField(), "zebra");
    key(again->searchField(), Qt::Key_Escape);
    EXPECT_TRUE(again->searchField()->text().isEmpty());
    EXPECT_EQ(again->shownLines(), (QStringList{"FOCUS GOALS", "Get fit ✓", "Ship the book", "OTHER GOALS",
                                       "Outfit the garage", "—", "No goal"}));
    EXPECT_EQ(dismissals, 1) << "the first Escape only clears";
    key(again->searchField(), Qt::Key_Escape);
    EXPECT_EQ(dismissals, 2);
    EXPECT_EQ(stored("t1")->goalId, "g-fit");

    // The entry for no goal unlinks the task.
    auto unlinking = goalPicker("t1");
    // The rows have no ids, so the entry is found by its text; the assertion below stops the test
    // before a null row is clicked.
    HoverablePickerRow* none = nullptr;
    for (HoverablePickerRow* row : unlinking->rows())
        if (row->text() == "No goal")
            none = row;
    ASSERT_TRUE(none);
    QTest::mouseClick(none, Qt::LeftButton);
    EXPECT_FALSE(stored("t1")->goalId);
    EXPECT_EQ(dismissals, 3);

    // Choosing the goal the picker shows as linked writes nothing and closes
    // it: a link changed elsewhere while it was open stays.
    state->taskStore().setGoal(QStringLiteral("t1"), QStringLiteral("g-fit"), ActivityLog::Actor::user);
    auto linked = goalPicker("t1");
    // This change comes after the picker has opened, so the picker still marks "Get fit" while the
    // database says g-book.
    state->taskStore().setGoal(QStringLiteral("t1"), QStringLiteral("g-book"), ActivityLog::Actor::user);
    HoverablePickerRow* current = nullptr;
    for (HoverablePickerRow* row : linked->rows())
        if (row->text() == "Get fit")
            current = row;
    ASSERT_TRUE(current);
    ASSERT_TRUE(current->hasCheckmark());
    // If the click wrote the marked goal, the link would go back to g-fit and undo the change made
    // elsewhere.
    QTest::mouseClick(current, Qt::LeftButton);
    EXPECT_EQ(dismissals, 4);
    EXPECT_EQ(stored("t1")->goalId, "g-book");

    // "No goal" for a task the picker shows without a goal writes nothing
    // and closes it, as above: a link made elsewhere meanwhile stays.
    state->taskStore().setGoal(QStringLiteral("t1"), std::nullopt, ActivityLog::Actor::user);
    auto unlinked = goalPicker("t1");
    state->taskStore().setGoal(QStringLiteral("t1"), QStringLiteral("g-book"), ActivityLog::Actor::user);
    HoverablePickerRow* noGoal = nullptr;
    for (HoverablePickerRow* row : unlinked->rows())
        if (row->text() == "No goal")
            noGoal = row;
    ASSERT_TRUE(noGoal);
    ASSERT_TRUE(noGoal->hasCheckmark());
    // Had this written, the link to g-book would be gone.
    QTest::mouseClick(noGoal, Qt::LeftButton);
    EXPECT_EQ(dismissals, 5);
    EXPECT_EQ(stored("t1")->goalId, "g-book");
}

// Up moves the highlight to the row above and no further than the first:
// from no highlight it lands on the first row, and at the first it stays.
// Return then links the goal of the row it is on.
TEST_F(ListPickersTest, UpHighlightsTheRowAboveAndStopsAtTheFirst)
{
    Goal fit = goal(QStringLiteral("g-fit"), GoalStatus::Open, true);
    fit.description = QStringLiteral("Get fit");
    fit.sortIndex = 1;
    Goal book = goal(QStringLiteral("g-book"), GoalStatus::Open, true);
    book.description = QStringLiteral("Ship the book");
    book.sortIndex = 2;
    Goal garage = goal(QStringLiteral("g-garage"), GoalStatus::Open, true);
    garage.description = QStringLiteral("Outfit the garage");
    garage.sortIndex = 3;
    insert(fit, book, garage);
    ASSERT_TRUE(processEventsUntil([&] { return state->goalStore().goals().size() == 3; }));
    // The keys are sent in order, then Return; linked is the id of the goal the task must have
    // afterwards.
    struct Case {
        const char* name;
        std::vector<Qt::Key> keys;
        const char* linked;
    };
    // In the last case three Downs reach row 2, the garage, and Up goes back to row 1, the book.
    // In the third, Down gives row 0 and both Ups stay there.
    const Case cases[] = {{"Up with nothing highlighted", {Qt::Key_Up}, "g-fit"},
        {"Up from the second row", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, "g-fit"},
        {"Up at the first row", {Qt::Key_Down, Qt::Key_Up, Qt::Key_Up}, "g-fit"},
        {"Up from the third row", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, "g-book"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new task for each case starts without a goal, so a Return that did nothing would leave
        // goalId empty and fail, and not pass on a link left by the case before.
        const QString id = QStringLiteral("up-%1").arg(++n);
        insert(task(id));
        auto picker = goalPicker(id);
        // The cases count rows from the top, so the order set by sortIndex is checked before the
        // keys are sent.
        ASSERT_EQ(picker->rows()[0]->text(), "Get fit");
        for (const Qt::Key k : c.keys)
            key(picker->searchField(), k);
        key(picker->searchField(), Qt::Key_Return);
        EXPECT_EQ(stored(id)->goalId, QString::fromLatin1(c.linked));
    }
}

// The goal picker is wider than the other list pickers, so a goal's title
// reads whole.
TEST_F(ListPickersTest, TheGoalPickerIs360WideAndShowsALongGoalTitleWhole)
{
    Goal longOne = goal(QStringLiteral("g-long"), GoalStatus::Open, true);
    longOne.description = QStringLiteral("Run the autumn half marathon in April");
    insert(longOne, task(QStringLiteral("t1")));
    ASSERT_TRUE(processEventsUntil([&] { return state->goalStore().goals().size() == 1; }));
    auto picker = goalPicker("t1");
    EXPECT_EQ(picker->width(), 360);
    HoverablePickerRow* row = picker->rows()[0];
    ASSERT_EQ(row->text(), longOne.description);
    // Compared with the last row to show that the long title did not stretch its own row.
    EXPECT_EQ(row->width(), picker->rows().back()->width());
    const QRectF label = row->textPlaces().labelRect;
    EXPECT_TRUE(QRectF(row->rect()).contains(label));
    // The width the title needs when nothing is cut, measured in the row's font; the label may
    // fall short of it by at most one unit of rounding.
    const double advance = QFontMetricsF(design::DSFont::mdMedium()).horizontalAdvance(row->text());
    EXPECT_GE(label.width(), advance - 1) << "not cut";
    EXPECT_TRUE(row->toolTip().isEmpty()) << "a cut label shows itself as its help";
    // Its ink reaches the end of its last letter, where an ellipsis would stop short.
    const QColor fill = design.context.color(design.context.palette().bgElevated);
    // Drawn over a known plain colour, so that pixels far enough from that colour can be counted
    // as ink.
    const QImage drawn = drawnOver(row, fill);
    // Columns are scanned from left to right, so the last hit is the rightmost ink. It stays -1
    // when nothing was drawn, which fails the check below. The threshold of 60 leaves out the
    // faint edges of letters.
    int inkRight = -1;
    for (int x = int(label.left()); x < int(label.right()); ++x)
        for (int y = 0; y < drawn.height(); ++y)
            if (distance(drawn.pixelColor(x, y), fill) > 60)
                inkRight = x;
    // The 4 allows for the blank space a font leaves after its last letter.
    EXPECT_GE(inkRight, int(label.left() + advance) - 4) << "drawn whole";
}

TEST_F(ListPickersTest, MovePickerSuggestsTheBracketedHomeFirstAndOffersToRemoveTheBracket)
{
    homes();
    // The bracketed word matches a pillar's name, and that is what brings up the suggestion; the
    // task itself is still in the Inbox.
    insert(task(QStringLiteral("t1"), QStringLiteral("Pay tax [Finance]")));
    auto picker = movePicker("t1");
    EXPECT_EQ(picker->closeButton()->accessibleName(), "Close move picker");
    ASSERT_FALSE(picker->suggestions().empty());
    EXPECT_EQ(picker->suggestions().front().container.name, "Finance");
    const QStringList lines = picker->shownLines();
    ASSERT_GE(lines.size(), 4);
    // The order of the first four lines is fixed here; of what follows, the heading for projects
    // without a pillar is checked alone.
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"SUGGESTED", "Finance", "—", "Inbox ✓"}));
    EXPECT_TRUE(lines.contains("UNASSIGNED"));
    EXPECT_EQ(picker->rows()[0]->accessibleName(), "Move to Finance");
    // Selected is the task's current home (Inbox), never the Suggested row,
    // whether the keyboard's highlight is on it or not.
    const auto selectedRows = [&] {
        // Read afresh at each call, so the same question can be asked again after the highlight
        // has moved.
        QStringList rows;
        for (HoverablePickerRow* row : picker->findChildren<HoverablePickerRow*>())
            if (row->isVisibleTo(picker.get()) && accessible(row)->state().selected)
                rows << row->text();
        return rows;
    };
    EXPECT_EQ(selectedRows(), QStringList{"Inbox"});
    // The first Down highlights the suggestion in row 0, the second the Inbox in row 1. Selected
    // must stay on the Inbox in both cases, so it cannot be following the highlight.
    for (int i = 0; i < 2; ++i) {
        key(picker->searchField(), Qt::Key_Down);
        ASSERT_TRUE(picker->rows()[0]->isHighlighted() || picker->rows()[1]->isHighlighted());
        EXPECT_EQ(selectedRows(), QStringList{"Inbox"});
    }
    key(picker->searchField(), Qt::Key_Up);

    // The suggestion moves the task straight away, and the toast then offers the title change as a
    // separate step, so the title keeps its bracket until that action is pressed.
    QTest::mouseClick(picker->rows()[0], Qt::LeftButton);
    EXPECT_EQ(stored("t1")->parentableId, "p-fin");
    EXPECT_EQ(dismissals, 1);
    ASSERT_EQ(toasts(), QStringList{"Moved to Finance"});
    EXPECT_EQ(state->toastManager().toasts().front().actionLabel, "Remove [Finance] from title");
    pressNewestToastAction();
    // The space before the bracket goes with it: "Pay tax [Finance]" becomes "Pay tax".
    EXPECT_EQ(stored("t1")->title, "Pay tax");

    // The pillar's own row in the list, below its suggestion, files the task
    // there and makes the same offer.
    insert(task(QStringLiteral("t2"), QStringLiteral("Fix the sink [Home]")));
    auto again = movePicker("t2");
    ASSERT_FALSE(again->suggestions().empty());
    EXPECT_EQ(again->suggestions().front().container.name, "Home");
    // "Home" appears twice, as the suggestion on top and as the pillar's own row below. The loop
    // does not stop at a match, so it ends with the lower one.
    HoverablePickerRow* pillarRow = nullptr;
    for (HoverablePickerRow* row : again->rows())
        if (row->text() == "Home")
            pillarRow = row;
    ASSERT_TRUE(pillarRow);
    ASSERT_NE(pillarRow, again->rows()[0]) << "the list's row, not the suggestion";
    QTest::mouseClick(pillarRow, Qt::LeftButton);
    EXPECT_EQ(stored("t2")->parentableId, "p-home");
    // A pillar is stored under the type "Folder"; a project gets "Project".
    EXPECT_EQ(stored("t2")->parentableType, "Folder");
    EXPECT_EQ(dismissals, 2);
    // The newest toast comes first, and the one from the first move may still be there, so just
    // the front is compared. value(0) gives an empty string for an empty list where an index would
    // fail.
    ASSERT_EQ(toasts().value(0), "Moved to Home");
    EXPECT_EQ(state->toastManager().toasts().front().actionLabel, "Remove [Home] from title");
}

TEST_F(ListPickersTest, MovePickerSearchKeepsMatchingProjectsWithTheirPillar)
{
    homes();
    insertTasks({"t1"});
    auto picker = movePicker("t1");
    // The task's title has no bracketed name, so there is nothing to suggest and the list begins
    // with the Inbox.
    EXPECT_TRUE(picker->suggestions().empty());
    // Gives the text of the visible "no results" row, or an empty string when none is showing.
    auto noMatches = [&] {
        for (auto* row : picker->findChildren<design::NoResultsRow*>())
            if (row->isVisible())
                return row->text();
        return QString();
    };
    QTest::keyClicks(picker->searchField(), "zz");
    EXPECT_EQ(noMatches(), "No matches");
    EXPECT_EQ(picker->rows().size(), 1u);  // the Inbox stays
    picker->searchField()->clear();
    // The Inbox counts as a match of its own: "inb" is in no pillar or project name here, yet the
    // message goes away.
    QTest::keyClicks(picker->searchField(), "inb");
    EXPECT_EQ(noMatches(), QString());
    picker->searchField()->clear();
    // Just the project matches "tax". Finance stays because it is the pillar of Taxes, while Home
    // and Side drop out.
    QTest::keyClicks(picker->searchField(), "tax");
    EXPECT_EQ(picker->shownLines(), (QStringList{"Inbox ✓", "—", "Finance", "Taxes"}));
    // From no highlight the four keys go to rows 0, 1 and 2 and then stay at 2, since Inbox,
    // Finance and Taxes are the rows left.
    key(picker->searchField(), Qt::Key_Down);
    key(picker->searchField(), Qt::Key_Down);
    key(picker->searchField(), Qt::Key_Down);
    key(picker->searchField(), Qt::Key_Down);  // stays on the last row
    EXPECT_EQ(picker->highlightedIndex(), 2);
    key(picker->searchField(), Qt::Key_Return);
    EXPECT_EQ(stored("t1")->parentableId, "pr-tax");
    EXPECT_EQ(stored("t1")->parentableType, "Project");
    // The toast seen with a bracketed title does not come for a plain one.
    EXPECT_TRUE(toasts().isEmpty());
}

// The highlight the arrows move while the search field keeps the keys, as
// a screen reader hears it: the row announced as the focus and as the
// list's active descendant; the rows are pressed as a click presses them. The repeat picker, which holds the keys itself, the same.
TEST_F(ListPickersTest, TheHighlightedRowIsHeardWhileTheSearchFieldKeepsTheKeys)
{
    homes();
    insertTasks({"t1"});
    // Listening starts before the picker opens, and the log is cleared once the field has focus,
    // so what is read later was caused by the arrow keys alone.
    AccessibleEventLog events;
    auto picker = movePicker("t1");
    // Qt reports hasFocus() just for a widget in the active window, so the window is activated
    // before the focus is waited for.
    QApplication::setActiveWindow(picker.get());
    picker->searchField()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->searchField()->hasFocus(); }, 2000));
    ASSERT_GE(picker->rows().size(), 3u);
    events.clear();
    key(picker->searchField(), Qt::Key_Down);
    key(picker->searchField(), Qt::Key_Down);
    // Two Downs from no highlight end on the second row.
    HoverablePickerRow* row = picker->rows()[1];
    // Keyboard focus and announced focus differ on purpose: the widget with the keys is the field,
    // while the accessible focus is the row.
    EXPECT_TRUE(picker->searchField()->hasFocus());
    const std::optional<AccessibleEventLog::Entry> focus = events.lastFocus();
    ASSERT_TRUE(focus) << "no focus event";
    EXPECT_EQ(focus->object, row) << "the focus event named " << focus->name.toStdString();
    EXPECT_EQ(focus->name, accessible(row)->text(QAccessible::Name));
    EXPECT_TRUE(accessible(row)->state().focused);
    const std::optional<AccessibleEventLog::Entry> descendant = events.lastActiveDescendant();
    ASSERT_TRUE(descendant) << "no active descendant event";
    EXPECT_EQ(descendant->object, row);
    ASSERT_TRUE(accessible(row)->actionInterface());
    EXPECT_TRUE(accessible(row)->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Each home reads as one choice of several, the task's own (the Inbox)
    // chosen, the same as the highlight comes to it and leaves it.
    for (size_t i = 0; i < picker->rows().size() + 1; ++i) {
        // The highlight begins on row 1 and the outer loop makes one pass more than there are
        // rows, so Down is also pressed on the last row. At each stop the checked state must
        // belong to the Inbox and not to the highlighted row.
        for (HoverablePickerRow* each : picker->rows()) {
            const QString name = accessible(each)->text(QAccessible::Name);
            SCOPED_TRACE(name.toStdString() + (each->isHighlighted() ? " (highlighted)" : ""));
            EXPECT_EQ(accessible(each)->role(), QAccessible::RadioButton);
            EXPECT_EQ(accessible(each)->state().checked, name == QLatin1String("Move to Inbox"));
        }
        key(picker->searchField(), Qt::Key_Down);
    }

    // Typing rebuilds the rows: the field is heard again.
    events.clear();
    // The row that was announced before is gone after the rebuild, so the focus has to be
    // announced anew.
    QTest::keyClicks(picker->searchField(), "h");
    ASSERT_TRUE(events.lastFocus());
    EXPECT_EQ(events.lastFocus()->object, picker->searchField());
    // Closed before the repeat picker opens, so that its events cannot be mistaken for the
    // other's.
    picker.reset();

    WendrilTask t = task(QStringLiteral("t2"));
    t.plannedAt = utc(2026, 3, 12, 12, 0, 0);
    insert(t);
    auto repeat = repeatPicker("t2");
    QApplication::setActiveWindow(repeat.get());
    repeat->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return repeat->hasFocus(); }, 2000));
    events.clear();
    // One key is enough here: the repeat picker opens with row 0 highlighted, so Down lands on row
    // 1.
    key(repeat.get(), Qt::Key_Down);
    ASSERT_TRUE(events.lastFocus()) << "no focus event";
    EXPECT_EQ(events.lastFocus()->object, repeat->rows()[1]) << "the focus event named " << events.lastFocusName().toStdString();
}

// The move picker's fixed texts, each read as it is drawn: with a suggested
// home and every section, and with a search that matches nothing.
TEST_F(ListPickersTest, TheMovePickersFixedTextsAreDrawnAsWritten)
{
    homes();
    insert(task(QStringLiteral("t1"), QStringLiteral("Pay tax [Finance]")));
    auto picker = movePicker("t1");
    ASSERT_FALSE(picker->suggestions().empty());
    // What the picker draws: its labels and rows, and its section titles.
    const auto drawn = [&] {
        // Section titles are added from title(), which has them as written, "Suggested", where
        // shownLines() gives "SUGGESTED".
        QStringList texts = design::test::drawnTexts(picker.get());
        for (const QWidget* widget : picker->findChildren<QWidget*>())
            if (const auto* label = dynamic_cast<const PickerSectionLabel*>(widget); label && label->isVisibleTo(picker.get()))
                texts << label->title();
        return texts;
    };
    // texts must be among those drawn; others may be drawn as well, and the order does not matter.
    struct Case {
        const char* state;
        const char* typed;
        std::vector<const char*> texts;
        int erased = 0;  // Backspaces after the typing
    };
    // The cases run on one picker and build on each other: the third types nothing and erases the
    // "zz" left by the second with two Backspaces, so the order must be kept.
    const Case cases[] = {
        {"opened", "", {"Move to...", "Suggested", "Finance", "Inbox", "Unassigned", "Side", "Home", "Taxes"}},
        {"nothing matches", "zz", {"No matches", "Inbox"}},
        {"search erased", "", {"Suggested", "Finance", "Inbox", "Unassigned", "Home"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        QTest::keyClicks(picker->searchField(), c.typed);
        for (int i = 0; i < c.erased; ++i)
            QTest::keyClick(picker->searchField(), Qt::Key_Backspace);
        settle();
        const QStringList texts = drawn();
        // The failure message lists what was drawn, since a bare false would not tell what stood
        // in the text's place.
        for (const char* text : c.texts)
            EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text << " in " << texts.join(" | ").toStdString();
    }
}

TEST_F(ListPickersTest, AProjectRowShowsItsPillarDimmedBeforeItsName)
{
    homes();
    // The bracket names a project this time, so the suggestion is a project row and has a pillar
    // to show.
    insert(task(QStringLiteral("t1"), QStringLiteral("File the return [Taxes]")));
    auto picker = movePicker("t1");
    ASSERT_FALSE(picker->suggestions().empty());
    HoverablePickerRow* taxes = nullptr;
    // Taxes is listed twice, as the suggestion and under Finance. The !taxes test keeps the first
    // match, which is the suggestion on top.
    for (HoverablePickerRow* row : picker->rows())
        if (row->text() == "Taxes" && !taxes)
            taxes = row;  // the suggestion, with its pillar before it
    ASSERT_TRUE(taxes);
    // The row's text is the project name alone, so the pillar has to be added to the spoken name.
    EXPECT_EQ(taxes->accessibleName(), "Move to Finance, Taxes");
    const HoverablePickerRow::TextPlaces places = taxes->textPlaces();
    EXPECT_EQ(places.prefix, QStringLiteral("Finance \u203A"));
    EXPECT_DOUBLE_EQ(places.prefixRect.width(), QFontMetricsF(design::DSFont::mdRegular()).horizontalAdvance(places.prefix))
        << "the prefix is set in the regular weight";
    // Both rectangles share the row's coordinates, so the difference is the gap between prefix and
    // name.
    EXPECT_DOUBLE_EQ(places.labelRect.left() - places.prefixRect.right(), 4);
}

TEST(PickerRow, ALabelCutOffShowsItInFullAsItsHelpAndOneThatFitsHasNone)
{
    // A text that is a fraction wider than a whole number of units; the cases below need that
    // fraction, so the test is skipped when the font offers none.
    const std::optional<design::test::JustOver> over = design::test::textJustOverAWholeWidth(design::DSFont::mdMedium());
    if (!over)
        GTEST_SKIP() << "every width is whole in this font";
    design::test::Design design;
    const auto color = [] { return QColor(Qt::black); };
    HoverablePickerRow row(design.context, QStringLiteral("folder"), color, over->text, color);
    row.show();
    // What the row takes up besides its label. Adding it to a wanted label width gives the row
    // width to set, and the assertion in the loop confirms that the label came out as wanted.
    const int besideLabel = int(row.width() - row.textPlaces().labelRect.width());
    struct Case {
        const char* name;
        int labelWidth;
        bool help;
    };
    // The middle case is the edge: the label is short by a fraction of a unit, which must not
    // count as cut off, whereas 12 units less must.
    for (const Case& c : {Case{"wide enough", over->width + 20, false},
             Case{"half a point short", over->width, false}, Case{"cut off", over->width - 12, true}}) {
        row.resize(c.labelWidth + besideLabel, row.height());
        ASSERT_DOUBLE_EQ(row.textPlaces().labelRect.width(), c.labelWidth) << c.name;
        // grab() makes the row paint at its new size; the tooltip read before that would belong to
        // the size before.
        row.grab();  // the help follows what is drawn
        EXPECT_EQ(row.toolTip(), c.help ? over->text : QString()) << c.name;
    }
}

TEST_F(ListPickersTest, RepeatPickerOffersPresetsFromTheTaskDayAndKeysWalkThem)
{
    WendrilTask t = task(QStringLiteral("t1"));
    t.plannedAt = utc(2026, 3, 12, 12, 0, 0);  // a Thursday
    insert(t);
    auto picker = repeatPicker("t1");
    EXPECT_EQ(picker->closeButton()->accessibleName(), "Close repeat picker");
    QStringList labels;
    for (HoverablePickerRow* row : picker->rows())
        labels << row->text();
    // The presets follow the planned day and not today: the clock reads Tuesday the 10th, yet the
    // labels say Thursday, the 12th and Mar 12.
    EXPECT_EQ(labels, (QStringList{"Every Day", "Every Weekday", "Weekly on Thursday", "Monthly on the 12th",
                          "Yearly on Mar 12", "After Completion…", "Custom…"}));
    EXPECT_TRUE(picker->rows()[0]->isHighlighted());
    QWidget* to = picker.get();
    // Seven rows, starting at index 0: six Downs reach index 6 and the other two stay there.
    for (int i = 0; i < 8; ++i)
        key(to, Qt::Key_Down);
    EXPECT_EQ(picker->focusIndex(), 6);  // no rule: no Stop Repeating
    // Index 6 is "Custom…", which turns the picker to its editor and does not close it.
    key(to, Qt::Key_Return);
    ASSERT_TRUE(picker->isShowingCustomEditor());
    // While the editor is open the arrow must not move the focus in the list behind it; the index
    // read after Escape is still 6.
    key(to, Qt::Key_Down);  // the editor's own
    key(to, Qt::Key_Escape);
    EXPECT_FALSE(picker->isShowingCustomEditor());
    EXPECT_EQ(picker->focusIndex(), 6);
    // The same key that left the editor now closes the picker, because the presets page is
    // showing.
    key(to, Qt::Key_Escape);
    EXPECT_EQ(dismissals, 1);
}

// The rule going while Stop Repeating has the focus leaves the focus there:
// Return then does nothing.
TEST_F(ListPickersTest, TheFocusStaysOnStopRepeatingWhenTheRuleGoes)
{
    WendrilTask t = task(QStringLiteral("t1"));
    t.plannedAt = utc(2026, 3, 12, 12, 0, 0);
    t.recurrenceRuleId = QStringLiteral("r1");
    // Task and rule are filed directly, so the picker opens on a task that already repeats.
    insert(t, serverRule(QStringLiteral("r1")));
    // The picker takes its rule from the store, so the store must have it before the picker opens;
    // otherwise there would be no row to stop it.
    ASSERT_TRUE(processEventsUntil([&] { return state->recurrenceStore().rulesById().count(QStringLiteral("r1")); }));
    auto picker = repeatPicker("t1");
    // With a rule there are eight rows, so the eight Downs end at index 7, one further than for a
    // task that does not repeat.
    for (int i = 0; i < 8; ++i)
        key(picker.get(), Qt::Key_Down);
    ASSERT_EQ(picker->focusIndex(), 7) << "Stop Repeating";

    // Removes the rule behind the picker's back, as a change made elsewhere would.
    state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DELETE FROM recurrence_rule")); });
    ASSERT_TRUE(processEventsUntil([&] { return state->recurrenceStore().rulesById().empty(); }));
    settle();
    // The index outlives its row. Moving it up to "Custom…" would make the Return below open the
    // editor without the user having gone there.
    EXPECT_EQ(picker->focusIndex(), 7);
    for (HoverablePickerRow* row : picker->rows())
        EXPECT_FALSE(row->isHighlighted()) << row->text().toStdString();
    key(picker.get(), Qt::Key_Return);
    EXPECT_FALSE(picker->isShowingCustomEditor());
    EXPECT_EQ(dismissals, 0);
}

// The editor's summary takes its text's height, and its labels follow a
// change of scheme while it is open.
TEST_F(ListPickersTest, TheCustomEditorsTextsTakeTheirHeightAndFollowTheScheme)
{
    WendrilTask t = task(QStringLiteral("t1"));
    t.plannedAt = utc(2026, 3, 12, 12, 0, 0);
    insert(t);
    auto picker = repeatPicker("t1");
    // Opens the editor directly; the way there by click and by key is covered by other tests.
    picker->setShowCustomEditor(true);
    settle();
    QLabel* summary = picker->summaryLabel();
    ASSERT_EQ(summary->text(), "Every day");
    EXPECT_EQ(summary->height(), QFontMetrics(summary->font()).height()) << "one line";

    // "Custom", "Every" and "Ends" drawn in textPrimary, the summary in
    // textSecondary, in the scheme of the moment.
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design.context.setScheme(scheme);
        const auto& palette = design.context.palette();
        // The position in this list is what drawnIn is compared with below: 0 for textPrimary, 1
        // for textSecondary. The third colour is there so that a label in it would be told apart.
        const std::vector<QColor> roles = {design.context.color(palette.textPrimary),
            design.context.color(palette.textSecondary), design.context.color(palette.textTertiary)};
        // Counts the labels checked: "Custom", "Every", "Ends" and the summary "Every day" make 4.
        // Without it the loop would pass when none of them was found.
        int read = 0;
        for (QLabel* label : picker->findChildren<QLabel*>()) {
            if (!label->isVisible() || !QStringList{"Custom", "Every", "Ends", "Every day"}.contains(label->text()))
                continue;
            ++read;
            const QImage drawn = drawnOver(label, design.context.color(palette.bgElevated));
            EXPECT_EQ(drawnIn(drawn, drawn.rect(), roles), label == summary ? 1 : 0) << label->text().toStdString();
        }
        EXPECT_EQ(read, 4);
    }
    design.context.setScheme(design::ColorScheme::Light);
}

TEST_F(ListPickersTest, CustomRuleSummarisesAsEditedAndDoneSavesIt)
{
    WendrilTask t = task(QStringLiteral("t1"));
    t.plannedAt = utc(2026, 3, 12, 12, 0, 0);
    insert(t);
    auto picker = repeatPicker("t1");
    picker->setShowCustomEditor(true);
    EXPECT_EQ(picker->summaryLabel()->text(), "Every day");
    // The interval starts at 1 and goes no lower, so minus leaves it unchanged.
    picker->stepper()->minusButton()->click();
    EXPECT_EQ(picker->draft().interval, 1);
    // The interval is now 2, which turns the unit into its plural on the button and in the menu.
    picker->stepper()->plusButton()->click();
    EXPECT_EQ(picker->unitMenu()->text(), "days");
    QStringList units;
    for (QAction* unit : picker->unitMenu()->menu()->actions())
        units << unit->text();
    EXPECT_EQ(units, (QStringList{"days", "weeks", "months", "years"}));
    picker->unitMenu()->menu()->actions().at(1)->trigger();  // weeks
    ASSERT_TRUE(picker->weekdayChip(0)->isVisible());
    // Chips count from Monday at 0, so 3 is Thursday, the one day lit at first. It can be turned
    // off before another is on: the summary below names Monday and Wednesday alone.
    picker->weekdayChip(3)->click();  // the anchor's Thursday off
    picker->weekdayChip(0)->click();
    picker->weekdayChip(2)->click();
    EXPECT_EQ(picker->summaryLabel()->text(), "Every 2 weeks on Mon, Wed");
    // After completion has no fixed weekdays, so the chips go and the summary drops the days, but
    // the interval and the unit stay.
    picker->modeSegments()->segment(1)->click();
    EXPECT_FALSE(picker->weekdayChip(0)->isVisible());
    EXPECT_EQ(picker->summaryLabel()->text(), "2 weeks after completion");
    // Going back to the schedule keeps the days chosen before, as the stored mask shows.
    picker->modeSegments()->segment(0)->click();
    picker->doneButton()->click();
    EXPECT_EQ(dismissals, 1);
    ASSERT_TRUE(processEventsUntil([&] { return !state->recurrenceStore().rulesById().empty(); }));
    const RecurrenceRule& rule = state->recurrenceStore().rulesById().begin()->second;
    EXPECT_EQ(rule.freq, RecurrenceFreq::Weekly);
    EXPECT_EQ(rule.interval, 2);
    // Bit 0 is Monday and bit 2 Wednesday, together 0b101, or 5.
    EXPECT_EQ(rule.byWeekday, 0b101);
    // The rule starts on the task's planned day, although the clock reads the 10th.
    EXPECT_EQ(rule.startDate, "2026-03-12");
}

// The custom editor as a screen reader meets it: each menu read by the
// choice it shows and opened by its action, the interval read as its
// number, and the segments and chips chosen by their actions as by clicks.
TEST_F(ListPickersTest, TheCustomEditorReadsItsChoicesAndItsActionsMakeThem)
{
    WendrilTask t = task(QStringLiteral("t1"));
    t.plannedAt = utc(2026, 3, 12, 12, 0, 0);
    insert(t);
    auto picker = repeatPicker("t1");
    // Five presets take rows 0 to 4 and "After Completion…" row 5, so presetCount + 1 is row 6.
    QTest::mouseClick(picker->rows()[RepeatPickerView::presetCount + 1], Qt::LeftButton);  // Custom…
    ASSERT_TRUE(picker->isShowingCustomEditor());
    // Checks that the action is offered before doing it, so a missing one fails with the list of
    // those there are. The assertions leave the lambda and not the test, which is why it returns
    // nothing.
    const auto press = [](QWidget* widget, const QString& action) {
        QAccessibleInterface* read = accessible(widget);
        ASSERT_TRUE(read && read->actionInterface());
        ASSERT_TRUE(read->actionInterface()->actionNames().contains(action))
            << read->actionInterface()->actionNames().join(",").toStdString();
        read->actionInterface()->doAction(action);
    };

    EXPECT_TRUE(accessibleNames(picker->stepper()).contains("1"));
    press(picker->stepper()->plusButton(), QAccessibleActionInterface::pressAction());
    EXPECT_EQ(picker->draft().interval, 2);
    EXPECT_TRUE(accessibleNames(picker->stepper()).contains("2"));
    // The number itself must be what is read; a fixed name such as "Interval" would hide the value
    // from the listener.
    EXPECT_FALSE(accessibleNames(picker->stepper()).contains("Interval"));
    EXPECT_EQ(accessible(picker->unitMenu())->text(QAccessible::Name), "days");
    EXPECT_EQ(accessible(picker->endsMenu())->text(QAccessible::Name), "Never");
    for (QWidget* menu : {static_cast<QWidget*>(picker->unitMenu()), static_cast<QWidget*>(picker->endsMenu())})
        EXPECT_TRUE(accessible(menu)->state().hasPopup);
    // The menu opens through the event loop, so it is waited for before an item is chosen.
    press(picker->unitMenu(), QAccessibleActionInterface::showMenuAction());
    ASSERT_TRUE(processEventsUntil([] { return menuclicks::openMenu() != nullptr; }));
    ASSERT_TRUE(menuclicks::choose(menuclicks::openMenu(), QStringLiteral("weeks")));
    EXPECT_EQ(accessible(picker->unitMenu())->text(QAccessible::Name), "weeks");

    // The Thursday of the task's day is lit; Monday toggled joins it.
    EXPECT_EQ(accessible(picker->weekdayChip(0))->role(), QAccessible::CheckBox);
    // Monday, bit 0, joins Thursday, bit 3: 0b1001. The Thursday bit comes from the planned day
    // and stays on, unlike in a choice of one.
    press(picker->weekdayChip(0), QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(picker->draft().weekdayMask, 0b1001);
    EXPECT_TRUE(accessible(picker->weekdayChip(0))->state().checked);
    EXPECT_EQ(picker->summaryLabel()->text(), "Every 2 weeks on Mon, Thu");
    // The live summary is read as it shows.
    EXPECT_EQ(accessible(picker->summaryLabel())->text(QAccessible::Name), "Every 2 weeks on Mon, Thu");

    QAccessibleInterface* after = accessible(picker->modeSegments()->segment(1));
    EXPECT_EQ(after->role(), QAccessible::RadioButton);
    EXPECT_EQ(accessible(picker->modeSegments())->text(QAccessible::Name), "Repeats");
    // The segments are one choice of several, hence the radio role, yet they are pressed through
    // the toggle action like the chips.
    press(picker->modeSegments()->segment(1), QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(picker->draft().mode, RecurrenceMode::AfterCompletion);
    EXPECT_EQ(picker->summaryLabel()->text(), "2 weeks after completion");
}

TEST_F(ListPickersTest, RepeatOnANoteClosesAndSaysItCannotRepeat)
{
    WendrilTask note = task(QStringLiteral("n1"));
    // Type 0 makes the task a note, which the store refuses to repeat.
    note.taskType = 0;
    insert(note);
    auto picker = repeatPicker("n1");
    // Row 0 has the highlight on opening, so Return alone picks it. The picker closes although no
    // rule is made, and the toast is left to tell why.
    key(picker.get(), Qt::Key_Return);  // Every Day
    EXPECT_EQ(dismissals, 1);
    ASSERT_TRUE(processEventsUntil([&] { return !toasts().isEmpty(); }));
    EXPECT_EQ(toasts(), QStringList{"A note can't repeat."});
    EXPECT_TRUE(state->recurrenceStore().rulesById().empty());
}


// The fixed texts of the presets page as they are drawn while the task
// repeats, "Stop Repeating" among them; a click on that row stops the rule:
// it is gone from the store and from the task.
TEST_F(ListPickersTest, RepeatPickerOfARepeatingTaskOffersStopRepeatingAndItsClickStopsTheRule)
{
    WendrilTask t = task(QStringLiteral("t1"));
    t.plannedAt = utc(2026, 3, 12, 12, 0, 0);
    insert(t);
    {
        // The inner block destroys this picker before the second one opens. Its closing has
        // already counted, which is why the test ends at two dismissals.
        auto first = repeatPicker("t1");
        QTest::mouseClick(first->rows()[0], Qt::LeftButton);  // Every Day
    }
    // Two waits, in this order: the task must first carry a rule id to look for, and then the
    // store must know that rule, since the second picker reads it from there.
    ASSERT_TRUE(processEventsUntil([&] { return stored("t1")->recurrenceRuleId.has_value(); }));
    const QString ruleId = *stored("t1")->recurrenceRuleId;
    ASSERT_TRUE(processEventsUntil([&] { return state->recurrenceStore().rulesById().contains(ruleId); }));

    auto picker = repeatPicker("t1");
    const std::vector<HoverablePickerRow*> rows = picker->rows();
    // Five presets, then "After Completion…", "Custom…" and "Stop Repeating": 5 + 3 = 8 rows.
    ASSERT_EQ(rows.size(), size_t(RepeatPickerView::presetCount + 3)) << "Stop Repeating is the eighth row";
    // The marked preset's symbol takes the accent, the others stay secondary.
    const QColor accent = design.context.color(design.context.palette().accentPrimary);
    const QColor secondary = design.context.color(design.context.palette().textSecondary);
    for (int i = 0; i < RepeatPickerView::presetCount; ++i) {
        HoverablePickerRow* row = rows[size_t(i)];
        // The strip from x 12, 20 wide, is where the row's symbol is drawn. The result is an index
        // into the two colours, so 0 means accent and 1 secondary.
        const QImage drawn = row->grab().toImage();
        EXPECT_EQ(row->hasCheckmark(), i == 0) << row->text().toStdString();
        EXPECT_EQ(drawnIn(drawn, QRect(12, 0, 20, drawn.height()), {accent, secondary}), i == 0 ? 0 : 1)
            << row->text().toStdString();
    }
    // Every row here, the checked preset too, reads selected as the
    // keyboard's highlight moves.
    for (int focus : {0, 1, RepeatPickerView::presetCount}) {
        // Moves downwards only, so the focus values above must be in rising order: 0, 1, then the
        // first row after the presets.
        while (picker->focusIndex() < focus)
            key(picker.get(), Qt::Key_Down);
        // Here selected follows the highlight, unlike in the goal and move pickers, where it marks
        // the current choice. The check covers the other rows too, so exactly one may be selected.
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(accessible(rows[i])->state().selected, int(i) == focus)
                << rows[i]->text().toStdString() << " with the focus on " << focus;
    }
    struct Case {
        int row;
        const char* text;
    };
    const Case cases[] = {{RepeatPickerView::presetCount, "After Completion…"}, {RepeatPickerView::presetCount + 1, "Custom…"},
        {RepeatPickerView::presetCount + 2, "Stop Repeating"}};
    for (const Case& c : cases) {
        HoverablePickerRow* row = rows[size_t(c.row)];
        SCOPED_TRACE(c.text);
        EXPECT_EQ(row->text(), QString::fromUtf8(c.text));
        EXPECT_TRUE(row->isVisibleTo(picker.get()));
        // Both checks are needed: a label could lie inside its row because it was cut, or be full
        // width and run out of it.
        const QRectF label = row->textPlaces().labelRect;
        EXPECT_TRUE(QRectF(row->rect()).contains(label)) << "drawn whole inside its row";
        EXPECT_GE(label.width(), row->fontMetrics().horizontalAdvance(row->text()) - 1) << "not cut";
    }
    // The header's title is a different kind of widget from the rows, so it is looked for among
    // the elided labels; it stays null when it is missing, and the check below then fails without
    // using it.
    design::ElidedLabel* title = nullptr;
    for (design::ElidedLabel* label : picker->findChildren<design::ElidedLabel*>())
        if (label->text() == QStringLiteral("Repeat"))
            title = label;
    EXPECT_TRUE(title && title->isVisibleTo(picker.get())) << "the header's title";

    HoverablePickerRow* stop = rows.back();
    QTest::mouseClick(stop, Qt::LeftButton, {}, stop->rect().center());
    EXPECT_EQ(dismissals, 2);
    // The store and the task are waited for separately, as they need not change at the same
    // moment.
    EXPECT_TRUE(processEventsUntil([&] { return !state->recurrenceStore().rulesById().contains(ruleId); }));
    EXPECT_TRUE(processEventsUntil([&] { return !stored("t1")->recurrenceRuleId.has_value(); }));
}

// The custom editor's weekday chips and months, each against what the rule
// stores (the weekday bits from Monday at bit 0, the month from 1 for
// January): the chip or month chosen by a click, Done clicked, the rule read.
TEST_F(ListPickersTest, TheEditorsWeekdaysAndMonthsStoreTheirOwnNumbers)
{
    // Numbers the tasks and links the two lambdas: editor raises it and ruleOf builds the same id
    // from it. So ruleOf must be called for the latest editor, before another is opened.
    int made = 0;
    // A task planned on Thursday 12 March, its editor open on this unit.
    const auto editor = [&](const QString& unit) -> std::unique_ptr<RepeatPickerView> {
        // A new task each time, so a rule read later cannot be one saved in an earlier round.
        const QString id = QStringLiteral("r-%1").arg(++made);
        WendrilTask t = task(id);
        t.plannedAt = utc(2026, 3, 12, 12, 0, 0);
        insert(t);
        auto picker = repeatPicker(id);
        QTest::mouseClick(picker->rows()[RepeatPickerView::presetCount + 1], Qt::LeftButton);  // Custom…
        EXPECT_TRUE(picker->isShowingCustomEditor());
        QTest::mouseClick(picker->unitMenu(), Qt::LeftButton);
        EXPECT_TRUE(processEventsUntil([] { return menuclicks::openMenu() != nullptr; }));
        // EXPECT is used since the lambda returns a picker: GoogleTest's ASSERT macros need a
        // function that returns nothing. On failure the menu's items are printed.
        EXPECT_TRUE(menuclicks::choose(menuclicks::openMenu(), unit))
            << menuclicks::itemPaths(picker->unitMenu()->menu()).join(" | ").toStdString();
        return picker;
    };
    const auto ruleOf = [&](RepeatPickerView& picker) -> std::optional<RecurrenceRule> {
        // Closings add up over the nineteen pickers of this test, so the click is measured against
        // the count just before it.
        const int before = dismissals;
        QTest::mouseClick(picker.doneButton(), Qt::LeftButton);
        EXPECT_EQ(dismissals, before + 1) << "Done closes the picker";
        const QString id = QStringLiteral("r-%1").arg(made);
        // Looks up the task's rule id and then that rule in the store, anew at each call, and
        // gives null until both are there. That makes it usable as the condition to wait for.
        const auto rule = [&]() -> const RecurrenceRule* {
            const std::optional<QString> ruleId = stored(id)->recurrenceRuleId;
            const auto& rules = state->recurrenceStore().rulesById();
            const auto found = ruleId ? rules.find(*ruleId) : rules.end();
            return found == rules.end() ? nullptr : &found->second;
        };
        if (!processEventsUntil([&] { return rule() != nullptr; }))
            return std::nullopt;
        // Returned as a copy, so the caller does not hold a pointer into the store's map while
        // later rounds add rules to it.
        return *rule();
    };

    const char* days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (int bit = 0; bit < 7; ++bit) {
        SCOPED_TRACE(days[bit]);
        auto picker = editor(QStringLiteral("week"));
        auto* chip = picker->weekdayChip(bit);
        EXPECT_EQ(chip->accessibleName(), days[bit]);
        // The chip shows two letters, "Mo", while the screen reader gets the whole name.
        EXPECT_EQ(chip->text(), QString::fromLatin1(days[bit]).left(2));
        // Thursday, bit 3, is lit from the start, and a click would turn it off, so that round
        // goes straight to Done. In the others the new day is lit first and Thursday cleared
        // after, so the rule is never without a day.
        if (bit != 3) {
            QTest::mouseClick(chip, Qt::LeftButton);
            QTest::mouseClick(picker->weekdayChip(3), Qt::LeftButton);  // the anchor's Thursday off
        }
        const std::optional<RecurrenceRule> rule = ruleOf(*picker);
        ASSERT_TRUE(rule);
        // One bit for one day: Saturday, bit 5, is stored as 32.
        EXPECT_EQ(rule->byWeekday, 1 << bit);
    }
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int month = 1; month <= 12; ++month) {
        // The names are an array from 0 while the stored month counts from 1, hence the minus one.
        // March is already set from the planned day, and picking it again must store 3 all the
        // same.
        SCOPED_TRACE(months[month - 1]);
        auto picker = editor(QStringLiteral("year"));
        QTest::mouseClick(picker->monthMenu(), Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([] { return menuclicks::openMenu() != nullptr; }));
        ASSERT_TRUE(menuclicks::choose(menuclicks::openMenu(), QString::fromLatin1(months[month - 1])));
        EXPECT_EQ(picker->monthMenu()->text(), months[month - 1]);
        const std::optional<RecurrenceRule> rule = ruleOf(*picker);
        ASSERT_TRUE(rule);
        EXPECT_EQ(rule->byMonth, month);
    }
}

// The custom editor's fixed texts, each read as it is drawn, as the page
// changes under the user's clicks: each unit's own rows, a plural unit, an
// end date and the after-completion mode.
TEST_F(ListPickersTest, TheCustomEditorsFixedTextsAreDrawnAsWritten)
{
    WendrilTask t = task(QStringLiteral("t1"));
    t.plannedAt = utc(2026, 3, 12, 12, 0, 0);
    insert(t);
    auto picker = repeatPicker("t1");
    // Waits for the menu to open and again for it to close, so that the texts read afterwards, and
    // the next click, meet the page and not a menu still in front of it.
    const auto pick = [&](PullDownButton* button, const char* item) {
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([] { return menuclicks::openMenu() != nullptr; }));
        ASSERT_TRUE(menuclicks::choose(menuclicks::openMenu(), QString::fromUtf8(item)));
        ASSERT_TRUE(processEventsUntil([] { return !menuclicks::openMenu(); }));
    };
    const auto click = [](QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); };
    // act changes the page and texts are what must then be drawn; further texts on the page are
    // not an error.
    struct Step {
        const char* state;
        std::function<void()> act;
        std::vector<const char*> texts;
    };
    // The steps share one picker and each goes on from the state before, so the order counts: the
    // plus click gives "2 years" because the unit is already the year, and the last step still
    // shows the end date set in the one before.
    const Step steps[] = {
        {"opened from Custom…", [&] { click(picker->rows()[RepeatPickerView::presetCount + 1]); },
            {"Custom", "Every day", "Schedule", "After completion", "Every", "day", "Ends", "Never", "Done"}},
        {"weekly", [&] { pick(picker->unitMenu(), "week"); }, {"Weekly on Thu", "week", "Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"}},
        {"monthly", [&] { pick(picker->unitMenu(), "month"); }, {"Monthly on the 12th", "month", "On day", "12"}},
        {"the last day", [&] { pick(picker->monthDayMenu(), "Last day"); }, {"Monthly on the last day", "On day", "Last day"}},
        {"yearly", [&] { pick(picker->unitMenu(), "year"); }, {"On", "Mar", "year"}},
        {"every 2 years", [&] { click(picker->stepper()->plusButton()); }, {"years", "Every", "Ends", "Never"}},
        {"an end date", [&] { pick(picker->endsMenu(), "On date"); }, {"Ends", "On date", "Done"}},
        {"after completion", [&] { click(picker->modeSegments()->segment(1)); },
            {"2 years after completion", "Schedule", "After completion", "Every", "years", "Ends", "On date", "Done"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.state);
        step.act();
        settle();
        ASSERT_TRUE(picker->isShowingCustomEditor());
        // Gives the texts that are missing, so an empty string means they were all found and a
        // failure names the ones that were not.
        EXPECT_EQ(design::test::notDrawn(picker.get(), step.texts), QString());
    }
}

// Every item of the custom editor's pull-down menus (the unit, the day of
// the month, the month, the day in it, the end), each opened by a click on
// its button and clicked where it is drawn: what each sets in the rule
// being edited.
TEST_F(ListPickersTest, EveryItemOfTheEditorsMenusClickedSetsTheRule)
{
    WendrilTask t = task(QStringLiteral("t1"));
    t.plannedAt = utc(2026, 3, 12, 12, 0, 0);
    insert(t);
    auto picker = repeatPicker("t1");
    QTest::mouseClick(picker->rows()[RepeatPickerView::presetCount + 1], Qt::LeftButton);  // Custom…
    ASSERT_TRUE(picker->isShowingCustomEditor());
    menuclicks::EveryItem every(QStringLiteral("pullDownMenu"));
    // Tells by its result whether the item was chosen and the menu closed again, so the callers
    // can stop at the first failure. The button has to be on the page, which depends on the unit
    // picked before.
    const auto pick = [&](PullDownButton* button, const QString& item) {
        EXPECT_TRUE(button->isVisible()) << item.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        if (!processEventsUntil([] { return menuclicks::openMenu() != nullptr; }))
            return false;
        return every.choose(menuclicks::openMenu(), item) != nullptr
            && processEventsUntil([] { return !menuclicks::openMenu(); });
    };
    using F = RecurrenceFreq;
    // "day" is the unit the editor opens with, so picking it now would change nothing; it comes
    // last, after "year". Ending on "month" here brings up the day menu used next.
    const std::pair<const char*, F> units[] = {{"week", F::Weekly}, {"month", F::Monthly}};
    for (const auto& [unit, freq] : units) {
        ASSERT_TRUE(pick(picker->unitMenu(), QString::fromLatin1(unit)));
        EXPECT_EQ(picker->draft().freq, freq);
    }
    // The days, on the month's row and then on the year's.
    const auto everyDay = [&](PullDownButton* button) {
        // Day 12 is seeded from the plan, but the walk reaches it from 11, so that pick is a
        // change as well.
        for (int day = 1; day <= 31; ++day) {
            SCOPED_TRACE(day);
            ASSERT_TRUE(pick(button, QString::number(day)));
            EXPECT_EQ(picker->draft().monthDay, day);
            EXPECT_EQ(button->text(), QString::number(day));
        }
        ASSERT_TRUE(pick(button, QStringLiteral("Last day")));
        // The last day is kept as -1 and not as a number such as 31, so it can stand for the end
        // of a month of any length.
        EXPECT_EQ(picker->draft().monthDay, -1);
    };
    // Must run while the unit is the month, because this menu is on the month's row; the year has
    // a day menu of its own, walked below.
    everyDay(picker->monthDayMenu());
    ASSERT_TRUE(pick(picker->unitMenu(), QStringLiteral("year")));
    EXPECT_EQ(picker->draft().freq, F::Yearly);
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int month = 12; month >= 1; --month) {  // from the seeded March, every pick a change
        SCOPED_TRACE(months[month - 1]);
        ASSERT_TRUE(pick(picker->monthMenu(), QString::fromLatin1(months[month - 1])));
        EXPECT_EQ(picker->draft().month, month);
    }
    // The loop above ends on January, so the walk to 31 is made in a month that has a 31st.
    everyDay(picker->yearDayMenu());
    ASSERT_TRUE(pick(picker->unitMenu(), QStringLiteral("day")));
    EXPECT_EQ(picker->draft().freq, F::Daily);
    // Choosing "On date" fills in a date at once: 12 March plus three months is 12 June.
    ASSERT_TRUE(pick(picker->endsMenu(), QStringLiteral("On date")));
    EXPECT_EQ(picker->draft().endsOn, QDate(2026, 6, 12)) << "three months after the plan day";
    // "Never" takes the date away again, so no end is left behind in the draft.
    ASSERT_TRUE(pick(picker->endsMenu(), QStringLiteral("Never")));
    EXPECT_FALSE(picker->draft().endsOn);
}

}  // namespace
}  // namespace wendril::test
