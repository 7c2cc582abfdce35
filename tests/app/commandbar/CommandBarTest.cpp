#include "commandbar/CommandBarItems.h"
#include "commandbar/CommandBarRow.h"
#include "commandbar/CommandBarView.h"
#include "detail/DetailPanelView.h"
#include "editor/NotesNSTextView.h"
#include "rows/TaskRowView.h"
#include "window/MainContentRouter.h"
#include "window/PanelCard.h"

#include "app/commandbar/CommandFixture.h"
#include "app/design/DrawnTexts.h"
#include "support/AccessibleEvents.h"
#include "support/AccessibleTree.h"
#include "support/DelayBounds.h"
#include "database/DatabaseManager.h"
#include "design/Controls.h"
#include "design/Symbols.h"
#include "models/AISession.h"
#include "models/FollowUp.h"
#include "pemmo/AISessionManager.h"
#include "stores/FollowUpStore.h"
#include "models/WendrilTask.h"
#include "sql/Database.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "support/FrameAnimationDriver.h"
#include "state/SessionStatus.h"
#include "viewlogic/FrecencyTracker.h"
#include "viewlogic/SidebarPage.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

namespace wendril::test {
namespace {

using commandbar::CommandBarItem;
using commandbar::CommandBarRow;
using Kind = CommandBarItem::Kind;

AISession session(const QString& id, const QString& type, std::optional<QString> name, std::optional<QString> taskId,
    const QDateTime& updatedAt)
{
    AISession s;
    s.id = id;
    s.type = type;
    s.name = std::move(name);
    s.taskId = std::move(taskId);
    s.createdAt = updatedAt.addDays(-1);
    s.updatedAt = updatedAt;
    return s;
}

class CommandBar : public CommandFixture {
protected:
    int indexOf(const QString& itemId) const
    {
        const auto& items = bar->items();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].id() == itemId)
                return int(i);
        return -1;
    }
    // Steps the highlight to the item by the arrows. The list may still be
    // filling in while it steps, so the item's place is read again at each
    // key, and the walk is bounded: a highlight that never gets there fails.
    void highlight(const QString& itemId)
    {
        for (int step = 0; step < 100; ++step) {
            const int index = indexOf(itemId);
            ASSERT_GE(index, 0) << itemId.toStdString();
            const int at = bar->highlightedIndex();
            if (at == index)
                return;
            press(at < index ? Qt::Key_Down : Qt::Key_Up);
        }
        FAIL() << "the highlight never reached " << itemId.toStdString();
    }
    bool taskTitled(const QString& title)
    {
        return state->db().dbWriter().read([&](Database& db) {
            return db.fetchValue<int>("SELECT count(*) FROM task WHERE title = ?", {title}).value_or(0) > 0;
        });
    }
};

TEST_F(CommandBar, EscapeClearsThenClosesAndTheBackdropCloses)
{
    openBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry(), view->rect()) << "the backdrop covers the window's content";
    EXPECT_EQ(bar->panel()->width(), commandbar::CommandBarView::panelWidth);
    EXPECT_EQ(bar->searchField()->placeholderText(), "Search or go to…");
    EXPECT_FALSE(bar->clearButton()->isVisible());
    type("zebra");
    EXPECT_TRUE(bar->clearButton()->isVisible());
    press(Qt::Key_Escape);
    EXPECT_EQ(bar->searchText(), "");
    EXPECT_FALSE(bar->clearButton()->isVisible()) << "no clear button over an empty field";
    EXPECT_TRUE(state->menus().isCommandBarOpen());
    press(Qt::Key_Escape);
    EXPECT_FALSE(state->menus().isCommandBarOpen());
    EXPECT_FALSE(bar->isVisible());

    // A click on the panel keeps it; one on the backdrop closes it.
    openBar();
    QTest::mouseClick(bar->panel(), Qt::LeftButton, {}, QPoint(250, 300));
    EXPECT_TRUE(state->menus().isCommandBarOpen());
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(state->menus().isCommandBarOpen());

    // Each opening starts afresh; Ctrl+K in the bar's own field closes it.
    openBar();
    type("zeb");
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(state->menus().isCommandBarOpen());
    openBar();
    EXPECT_EQ(bar->searchText(), "");
    EXPECT_EQ(bar->highlightedIndex(), 0);
}

// The bar comes in fading and growing from 95 % about its centre over the
// normal animation, and goes the same way back; with motion reduced it is
// there and gone at once.
// Ctrl+K as a screen reader hears it: the field's focus, with nothing of the
// field's text or caret reported ahead of it (a caret move a reader takes in
// after the focus landed makes the field its own without a word), on the
// first opening and on one after a search was left in the field.
TEST_F(CommandBar, OpeningReportsTheFieldsFocusWithNothingOfItsTextAhead)
{
    AccessibleEventLog events;
    for (const char* when : {"the first opening", "an opening after a search was left"}) {
        SCOPED_TRACE(when);
        events.clear();
        openBar();
        const std::optional<QStringList> ahead = reportedAheadOfFocus(events, bar->searchField());
        EXPECT_TRUE(ahead) << "no focus event for the field";
        EXPECT_TRUE(ahead.value_or(QStringList()).isEmpty())
            << "reported ahead of the field's focus: events 0x" << ahead.value_or(QStringList()).join(", 0x").toStdString();
        EXPECT_EQ(bar->searchText(), "");
        type("zeb");
        press(Qt::Key_K, Qt::ControlModifier);
        ASSERT_FALSE(state->menus().isCommandBarOpen());
    }
}

// The rows as a screen reader meets them: buttons pressed as a click presses
// them, the highlighted one selected and, while the field keeps the keys,
// announced as the list's active descendant and the focus.
TEST_F(CommandBar, TheHighlightedRowIsHeardWhileTheFieldKeepsTheKeys)
{
    AccessibleEventLog events;
    openBar();
    type("groc");
    ASSERT_TRUE(processEventsUntil([&] { return bar->rows().size() >= 2; }, 5000)) << bar->layoutOutline().join(" | ").toStdString();
    events.clear();
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_TRUE(bar->searchField()->hasFocus()) << "typed text still goes to the field";
    const int highlighted = bar->highlightedIndex();
    CommandBarRow* row = bar->rowFor(bar->items()[size_t(highlighted)].id());
    ASSERT_TRUE(row);
    QAccessibleInterface* node = accessible(row);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_TRUE(node->state().selected);
    EXPECT_TRUE(node->state().focused);
    ASSERT_TRUE(node->actionInterface());
    EXPECT_TRUE(node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    for (CommandBarRow* other : bar->rows())
        EXPECT_EQ(accessible(other)->state().selected, other == row) << other->state().title.toStdString();
    const std::optional<AccessibleEventLog::Entry> focus = events.lastFocus();
    ASSERT_TRUE(focus) << "no focus event";
    EXPECT_EQ(focus->object, row) << "the focus event named " << focus->name.toStdString();
    EXPECT_EQ(focus->name, node->text(QAccessible::Name));
    const std::optional<AccessibleEventLog::Entry> descendant = events.lastActiveDescendant();
    ASSERT_TRUE(descendant) << "no active descendant event";
    EXPECT_EQ(descendant->object, row);

    // Typing again: the rows rebuilt, what Return would now open is what
    // is followed (heard already when it was the first result before).
    type("e");
    CommandBarRow* first = bar->rowFor(bar->items()[size_t(bar->highlightedIndex())].id());
    ASSERT_TRUE(first);
    EXPECT_TRUE(accessible(first)->state().focused);

    // The press action does what a click does: the task opens.
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    const CommandBarItem item = bar->items()[size_t(bar->highlightedIndex())];
    ASSERT_EQ(item.kind, Kind::Task);
    CommandBarRow* chosen = bar->rowFor(item.id());
    ASSERT_TRUE(chosen);
    accessible(chosen)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(state->menus().isCommandBarOpen());
    EXPECT_EQ(state->selection().selectedTaskId(), item.task->id);
}

// Each typed key: what Return would open is what a screen reader is told
// took the keyboard, the field keeping the keys, by a row still there after
// the letters that followed (a reader falls behind the typing; a row built
// again for each letter is gone by the time it reads it, and the same
// result is not told again); emptied, the field again.
TEST_F(CommandBar, WhatReturnWouldOpenIsHeardAsTheTextIsTyped)
{
    struct Case {
        const char* typed;
        const char* heard;
    };
    for (const Case& c : {Case{"groc", "Buy groceries"}, Case{"zzzqx", "Create \"zzzqx\""}}) {
        SCOPED_TRACE(c.typed);
        AccessibleEventLog events;
        openBar();
        ASSERT_TRUE(processEventsUntil([&] { return bar->searchField()->hasFocus(); }, 5000));
        events.clear();
        type(c.typed);
        EXPECT_TRUE(bar->searchField()->hasFocus()) << "typed text still goes to the field";
        const std::optional<AccessibleEventLog::Entry> focus = events.lastFocus();
        ASSERT_TRUE(focus) << "nothing told after the typing";
        EXPECT_TRUE(focus->name.startsWith(QString::fromUtf8(c.heard))) << focus->name.toStdString();
        EXPECT_TRUE(focus->object) << "the row told is gone";
        EXPECT_TRUE(focus->focusedState);
        const std::optional<AccessibleEventLog::Entry> descendant = events.lastActiveDescendant();
        ASSERT_TRUE(descendant);
        EXPECT_EQ(descendant->name, focus->name);
        // Return opens what was heard (its row kept through the letters
        // after it, and not heard again).
        ASSERT_GE(bar->highlightedIndex(), 0);
        CommandBarRow* highlighted = bar->rowFor(bar->items()[size_t(bar->highlightedIndex())].id());
        ASSERT_TRUE(highlighted);
        EXPECT_EQ(accessible(highlighted)->text(QAccessible::Name), focus->name);
        EXPECT_TRUE(accessible(highlighted)->state().focused) << "the row stands for the field's focus";

        events.clear();
        for (int i = 0; i < int(qstrlen(c.typed)); ++i)
            press(Qt::Key_Backspace);
        ASSERT_TRUE(events.lastFocus());
        EXPECT_EQ(events.lastFocus()->object, bar->searchField()) << "emptied: the field itself";
        // Emptied by Escape, the same.
        type(c.typed);
        events.clear();
        design.announcements.clear();
        press(Qt::Key_Escape);
        EXPECT_TRUE(state->menus().isCommandBarOpen());
        ASSERT_TRUE(events.lastFocus()) << "nothing told after Escape emptied the field";
        EXPECT_EQ(events.lastFocus()->object, bar->searchField()) << "emptied by Escape: the field itself";
        // The field was what a screen reader was on already: the emptying
        // is said, once.
        EXPECT_EQ(design.announcements, QStringList{QStringLiteral("Search cleared")});
        design.announcements.clear();
        press(Qt::Key_Escape);
        EXPECT_TRUE(design.announcements.isEmpty()) << "closing the bar says nothing of a search";
        ASSERT_TRUE(processEventsUntil([&] { return !state->menus().isCommandBarOpen(); }, 5000));
    }
}

TEST_F(CommandBar, TheBarGrowsAsItFades)
{
    openBar();
    EXPECT_FALSE(bar->transition()) << "motion reduced: at once";
    press(Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());

    design.reduceMotion = false;
    QVariantAnimation* frames = bar->transitionAnimation();
    for (const bool opening : {true, false}) {
        SCOPED_TRACE(opening ? "opening" : "closing");
        int steps = 0;
        bool sawHalfWay = false;
        const QMetaObject::Connection counting = QObject::connect(frames, &QVariantAnimation::valueChanged, bar, [&] {
            if (frames->state() != QAbstractAnimation::Running)
                return;  // setting the ends anew reports a value too
            ++steps;
            const design::Motion::ShiftFadeEffect* effect = bar->transition();
            if (!effect || effect->opacity() <= 0.2 || effect->opacity() >= 0.8)
                return;
            sawHalfWay = true;
            EXPECT_GT(effect->scale(), 0.95);
            EXPECT_LT(effect->scale(), 1.0);
            EXPECT_NEAR(effect->scale(), 0.95 + 0.05 * effect->opacity(), 1e-9) << "the grow follows the fade";
        });
        press(opening ? Qt::Key_K : Qt::Key_Escape, opening ? Qt::ControlModifier : Qt::NoModifier);
        ASSERT_TRUE(bar->transition());
        EXPECT_TRUE(bar->isVisible()) << "still drawn while it goes";
        ASSERT_TRUE(processEventsUntil([&] { return frames->state() != QAbstractAnimation::Running; }));
        QObject::disconnect(counting);
        EXPECT_TRUE(sawHalfWay);
        // 150 ms in frames of 16 ms, counted from the first frame seen.
        EXPECT_GE(steps, 150 / FrameAnimationDriver::frameMilliseconds - 3);
        EXPECT_LE(steps, 150 / FrameAnimationDriver::frameMilliseconds + 2);
        EXPECT_FALSE(bar->transition()) << "at rest the bar is drawn plainly";
        EXPECT_EQ(bar->isVisible(), opening);
        if (opening) {
            ASSERT_TRUE(QTest::qWaitFor([this] { return bar->searchField()->hasFocus(); }, 1000));
        }
    }
}

TEST_F(CommandBar, TypedTextFindsPlacesAndTasksOrOffersToCreate)
{
    openBar();
    type("inb");
    ASSERT_FALSE(bar->items().empty());
    EXPECT_EQ(bar->items().front().id(), "place_inbox");
    EXPECT_EQ(bar->layoutOutline().value(0), "label: GO TO");
    press(Qt::Key_Return);
    EXPECT_FALSE(state->menus().isCommandBarOpen());
    EXPECT_TRUE(state->sidebar().sidebarSelection().isPage(SidebarPage::Inbox));

    // The first finished task after an open one gets a divider above it, the
    // finished ones after it none; the create entry comes last, after its
    // own divider.
    state->db().dbWriter().write([](Database& db) {
        WendrilTask letGo = task(QStringLiteral("z-let-go"), QStringLiteral("Zebra report old"));
        letGo.canceled = true;
        letGo.canceledAt = utc(2026, 3, 1, 9, 0, 0);
        Records::save(db, letGo);
    });
    openBar();
    type("zebra report");
    ASSERT_TRUE(processEventsUntil([&] { return bar->layoutOutline().contains("row: Zebra report old"); }))
        << bar->layoutOutline().join(" | ").toStdString();
    const QStringList outline = bar->layoutOutline();
    const qsizetype open = outline.indexOf("row: Zebra report draft");
    const qsizetype done = outline.indexOf("row: Zebra report final");
    const qsizetype letGo = outline.indexOf("row: Zebra report old");
    ASSERT_GE(open, 0) << outline.join(" | ").toStdString();
    ASSERT_GT(done, open);
    ASSERT_GT(letGo, open);
    EXPECT_EQ(std::abs(done - letGo), 1) << outline.join(" | ").toStdString();
    EXPECT_EQ(outline.mid(open + 1, std::max(done, letGo) - open).count("divider"), 1) << outline.join(" | ").toStdString();
    EXPECT_EQ(outline.value(outline.size() - 2), "divider");
    EXPECT_TRUE(outline.back() == "row: Create \"zebra report\"" || outline.back() == "row: New task");
    CommandBarRow* finished = bar->rowFor("task_z-done");
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->state().stateLabel, "Done");
    EXPECT_EQ(finished->accessibleName(), "Zebra report final, task, Done");

    // Nothing found: the no-results row, then the create entry, which
    // Return performs.
    press(Qt::Key_Escape);
    type("Buy qqzx");
    EXPECT_TRUE(bar->showsNoResults());
    EXPECT_EQ(bar->layoutOutline(), (QStringList{"no results", "divider", "row: Create \"Buy qqzx\""}));
    EXPECT_EQ(bar->items().at(size_t(bar->highlightedIndex())).kind, Kind::CreateWithTitle);
    press(Qt::Key_Return);
    EXPECT_FALSE(state->menus().isCommandBarOpen());
    EXPECT_TRUE(taskTitled("Buy qqzx"));
    EXPECT_TRUE(state->selection().selectedTaskId().has_value());
}

// The bar's fixed texts, each read as it is drawn: opened with nothing
// typed, with a place found, and with nothing found.
TEST_F(CommandBar, TheFixedTextsAreDrawnAsWritten)
{
    insert(session("s-conv", AISession::SessionType::conversation, QStringLiteral("Trip planning"), std::nullopt,
        clock.now().addSecs(-60)));
    // What the bar draws: its labels and field, its section titles and its
    // rows' titles.
    const auto drawn = [&] {
        QStringList texts = design::test::drawnTexts(bar);
        for (const QString& line : bar->layoutOutline())
            if (line.startsWith(QStringLiteral("label: ")))
                texts << line.mid(7);
        for (const CommandBarRow* row : bar->rows())
            if (row->isVisibleTo(bar))
                texts << row->shownTitle();
        return texts;
    };
    struct Case {
        const char* state;
        const char* typed;
        std::vector<const char*> texts;
    };
    const Case cases[] = {
        {"nothing typed", "", {"Search or go to…", "SESSIONS", "New conversation", "TASKS", "Goals", "New task"}},
        {"a place found", "inb", {"GO TO", "Inbox"}},
        {"nothing found", "Buy qqzx", {"No results", "Create \"Buy qqzx\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        openBar();
        type(QString::fromUtf8(c.typed));
        QTest::qWait(1);
        const QStringList texts = drawn();
        for (const char* text : c.texts)
            EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text << " in " << texts.join(" | ").toStdString();
        press(Qt::Key_Escape);
        if (state->menus().isCommandBarOpen())
            press(Qt::Key_Escape);
    }
}

TEST_F(CommandBar, ArrowsWrapAndThePointerTakesTheHighlightOnlyOnceItMoves)
{
    openBar();
    const int count = int(bar->items().size());
    ASSERT_GT(count, 3);
    press(Qt::Key_Up);
    EXPECT_EQ(bar->highlightedIndex(), count - 1) << "Up from the first wraps to the last";
    press(Qt::Key_Down);
    EXPECT_EQ(bar->highlightedIndex(), 0);

    // The pointer rests where it was at the last key: a row sliding under
    // it stays unhighlighted.
    press(Qt::Key_Down);
    ASSERT_EQ(bar->pointerAtLastKey(), pointer);
    bar->hoverHighlight(2);
    EXPECT_EQ(bar->highlightedIndex(), 1);
    pointer += QPoint(0, 7);
    const int scrolled = bar->resultsList()->verticalScrollBar()->value();
    bar->hoverHighlight(2);
    EXPECT_EQ(bar->highlightedIndex(), 2);
    EXPECT_FALSE(bar->pointerAtLastKey());
    EXPECT_EQ(bar->resultsList()->verticalScrollBar()->value(), scrolled) << "the pointer's highlight never scrolls";
    EXPECT_TRUE(bar->rowFor(bar->items()[2].id())->isHighlighted());
    EXPECT_FALSE(bar->rowFor(bar->items()[1].id())->isHighlighted());
    // Out of range: nothing.
    bar->hoverHighlight(count + 4);
    EXPECT_EQ(bar->highlightedIndex(), 2);

    // Typing puts the highlight back on the first entry.
    type("z");
    EXPECT_EQ(bar->highlightedIndex(), 0);
}

// Tab and Shift+Tab with nothing to complete keep the keyboard in the open
// bar: in its field while it is empty, on its Clear search button once there
// is text; the arrows still move the highlight, and the window behind the
// bar takes none of the keys while it is open.
TEST_F(CommandBar, TabWithNothingToCompleteKeepsTheKeyboardInTheBar)
{
    const struct {
        const char* name;
        const char* typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* lands;  // the name of what has the keyboard then
    } cases[] = {
        {"Tab in the empty field", "", Qt::Key_Tab, Qt::NoModifier, "Search"},
        {"Shift+Tab in the empty field", "", Qt::Key_Backtab, Qt::ShiftModifier, "Search"},
        {"Tab after a word", "in", Qt::Key_Tab, Qt::NoModifier, "Clear search"},
        {"Shift+Tab after a word", "in", Qt::Key_Backtab, Qt::ShiftModifier, "Clear search"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        openBar();
        type(QString::fromLatin1(test.typed));
        QTest::keyClick(window.windowHandle(), test.key, test.modifiers);
        QCoreApplication::processEvents();
        QAccessibleInterface* read = QApplication::focusWidget() ? QAccessible::queryAccessibleInterface(QApplication::focusWidget()) : nullptr;
        ASSERT_TRUE(read) << "nothing has the keyboard";
        EXPECT_TRUE(bar->isAncestorOf(QApplication::focusWidget()));
        EXPECT_EQ(read->text(QAccessible::Name).toStdString(), test.lands);
        EXPECT_TRUE(state->menus().isCommandBarOpen());
        EXPECT_EQ(bar->searchText(), QString::fromLatin1(test.typed));
        ASSERT_GT(bar->items().size(), 1u);
        const int before = bar->highlightedIndex();
        press(Qt::Key_Down);
        EXPECT_EQ(bar->highlightedIndex(), (before + 1) % int(bar->items().size())) << "the arrows stopped working";
        press(Qt::Key_Escape);
        if (state->menus().isCommandBarOpen())
            press(Qt::Key_Escape);
        ASSERT_FALSE(state->menus().isCommandBarOpen());
    }
}

TEST_F(CommandBar, MarkerCompletionTakesTheKeysAndEscapeClosesOnlyIt)
{
    openBar();
    type("Call #");
    ASSERT_TRUE(bar->areCompletionsShown());
    EXPECT_TRUE(bar->completionList()->isVisible());
    EXPECT_FALSE(bar->resultsList()->isVisible());
    const int resultHighlight = bar->highlightedIndex();
    press(Qt::Key_Down);
    EXPECT_EQ(bar->markerAutocomplete().highlighted, 1);
    EXPECT_EQ(bar->highlightedIndex(), resultHighlight);
    for (int i = 0; i < 20; ++i)
        press(Qt::Key_Down);
    EXPECT_EQ(bar->markerAutocomplete().highlighted, int(bar->markerAutocomplete().items.size()) - 1)
        << "the completions stop at the end";

    press(Qt::Key_Escape);
    EXPECT_FALSE(bar->areCompletionsShown());
    EXPECT_EQ(bar->searchText(), "Call #");
    EXPECT_TRUE(state->menus().isCommandBarOpen());
    EXPECT_TRUE(bar->resultsList()->isVisible());
    // Typing on in the marker brings them back; Tab picks.
    type("ca");
    ASSERT_TRUE(bar->areCompletionsShown());
    EXPECT_EQ(bar->markerAutocomplete().items.front().name, "call");
    // The keypad's Enter picks only in the task panel: here it goes on.
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(bar->searchText(), "Call #ca");
    EXPECT_TRUE(bar->areCompletionsShown());
    press(Qt::Key_Tab);
    EXPECT_EQ(bar->searchText(), "Call #call ");
    EXPECT_FALSE(bar->areCompletionsShown());
    EXPECT_TRUE(bar->searchField()->hasFocus());

    press(Qt::Key_Escape);
    EXPECT_EQ(bar->searchText(), "");
    press(Qt::Key_Escape);
    EXPECT_FALSE(state->menus().isCommandBarOpen());
}

TEST_F(CommandBar, SessionsLeadTheEmptyListAndCtrlReturnOpensTheTask)
{
    const QDateTime now = clock.now();
    insert(session("s-conv", AISession::SessionType::conversation, QStringLiteral("Trip planning"), std::nullopt,
               now.addSecs(-7200)),
        session("s-ritual", AISession::SessionType::ritual, QStringLiteral("Morning"), std::nullopt, now.addSecs(-60)),
        session("s-task", AISession::SessionType::task, std::nullopt, QStringLiteral("z-open"), now.addSecs(-59)),
        session("s-gone", AISession::SessionType::task, std::nullopt, QStringLiteral("missing"), now.addDays(-8)),
        // An empty stored name is no name.
        session("s-blank", AISession::SessionType::conversation, QString(""), std::nullopt, now.addDays(-9)));
    openBar();
    const QStringList outline = bar->layoutOutline();
    ASSERT_EQ(outline.value(0), "label: SESSIONS");
    for (const char* row : {"row: Pemmo", "row: Trip planning", "row: Zebra report draft", "row: Task Session",
             "row: New Conversation", "row: New conversation", "label: TASKS", "row: Goals", "row: New task"})
        EXPECT_TRUE(outline.contains(row)) << row << " in " << outline.join(" | ").toStdString();
    EXPECT_EQ(outline.mid(outline.size() - 3), (QStringList{"divider", "row: Goals", "row: New task"}));
    EXPECT_TRUE(bar->model().resolvedTaskSessionIds().contains("s-task"));
    EXPECT_FALSE(bar->model().resolvedTaskSessionIds().contains("s-gone"));

    // Times: under a minute "now"; the ritual none.
    EXPECT_EQ(bar->rowFor("session_s-task")->trailingTexts(), QStringList{"now"});
    EXPECT_FALSE(bar->rowFor("session_s-ritual")->state().updatedAt);
    EXPECT_EQ(bar->rowFor("session_s-ritual")->accessibleName(), "Pemmo");
    EXPECT_TRUE(bar->rowFor("session_s-conv")->accessibleName().startsWith("Trip planning, "));

    // Highlighted, a task session whose task exists offers both keys.
    highlight("session_s-gone");
    EXPECT_EQ(bar->rowFor("session_s-gone")->trailingTexts(), QStringList{"⏎"});
    highlight("session_s-task");
    EXPECT_EQ(bar->rowFor("session_s-task")->trailingTexts(), (QStringList{"⏎ session", "Ctrl ⏎ task"}));
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(state->menus().isCommandBarOpen());
    EXPECT_EQ(state->sidebar().panelModeRaw(), "detail");
    EXPECT_EQ(state->selection().selectedTaskId(), QStringLiteral("z-open"));
    EXPECT_GT(FrecencyTracker(preferences, clock).score("s-task"), 0) << "opening records frecency";

    // With the assistant off no session is offered.
    state->session().setPemmoEnabled(false);
    openBar();
    EXPECT_FALSE(bar->layoutOutline().contains("label: SESSIONS"));
    EXPECT_EQ(indexOf("action_new_conversation"), -1);
}

// Return and Ctrl+Return on a highlighted entry while another task is
// already selected (and the assistant's panel showing, or a batch
// selected): the entry decides what is selected and which panel shows, not
// what was there before.
TEST_F(CommandBar, ReturnAndCtrlReturnActOnTheHighlightOverAnEarlierSelection)
{
    const QDateTime now = clock.now();
    insert(session("s-task", AISession::SessionType::task, std::nullopt, QStringLiteral("z-open"), now.addSecs(-59)),
        session("s-ritual", AISession::SessionType::ritual, QStringLiteral("Morning"), std::nullopt, now.addSecs(-60)),
        task(QStringLiteral("k-other"), QStringLiteral("Kiwi crate")),
        task(QStringLiteral("k-third"), QStringLiteral("Kiwi lid")), task(QStringLiteral("q-jam"), QStringLiteral("Quince jam")));
    struct Case {
        const char* name;
        const char* entry;
        // Typed first, to find a task the empty list leaves out.
        const char* query;
        Qt::KeyboardModifiers modifiers;
        // Before the key: one other task, or two.
        bool batch;
        // The panel's side before the key and after it.
        const char* panelBefore;
        std::optional<QString> selected;
        const char* panel;
    };
    const Case cases[] = {
        {"Ctrl+Return on a task session opens its task's details", "session_s-task", "", Qt::ControlModifier, false,
            "pemmo", QStringLiteral("z-open"), "detail"},
        {"Ctrl+Return on a task session over a batch", "session_s-task", "", Qt::ControlModifier, true, "pemmo",
            QStringLiteral("z-open"), "detail"},
        {"Return on a task session opens its task with the assistant", "session_s-task", "", Qt::NoModifier, false,
            "detail", QStringLiteral("z-open"), "pemmo"},
        {"Return on a task selects it", "task_q-jam", "Quince", Qt::NoModifier, false, "detail", QStringLiteral("q-jam"),
            "detail"},
        {"Ctrl+Return on a task selects it as Return does", "task_q-jam", "Quince", Qt::ControlModifier, true, "detail",
            QStringLiteral("q-jam"), "detail"},
        {"Return on the ritual clears the selection", "session_s-ritual", "", Qt::NoModifier, false, "detail",
            std::nullopt, "pemmo"},
        {"Return on a new conversation clears the selection", "action_new_conversation", "", Qt::NoModifier, true,
            "detail", std::nullopt, "pemmo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->sidebar().setPanelModeRaw(QString::fromLatin1(c.panelBefore));
        state->selection().selectTask(QStringLiteral("k-other"));
        if (c.batch)
            state->selection().toggleTaskInSelection(QStringLiteral("k-third"));
        openBar();
        type(QString::fromLatin1(c.query));
        ASSERT_TRUE(processEventsUntil([&] { return indexOf(QString::fromLatin1(c.entry)) >= 0; }, 2000))
            << bar->layoutOutline().join(" | ").toStdString();
        ASSERT_NO_FATAL_FAILURE(highlight(QString::fromLatin1(c.entry)));
        press(Qt::Key_Return, c.modifiers);
        EXPECT_FALSE(state->menus().isCommandBarOpen());
        EXPECT_EQ(state->selection().selectedTaskId(), c.selected);
        const QSet<QString>& ids = state->selection().selectedTaskIds();
        EXPECT_FALSE(ids.contains("k-other") || ids.contains("k-third")) << "the earlier selection is gone";
        EXPECT_EQ(state->sidebar().panelModeRaw(), c.panel);
        EXPECT_FALSE(qobject_cast<QPlainTextEdit*>(QApplication::focusWidget()))
            << "no title took the keys: the key went to the entry";
        state->selection().deselectTask();
    }
}

// Return acts when it goes down, not again while it is held: the key's
// repeats leave the bar open on what it shows.
TEST_F(CommandBar, AReturnHeldDownActsOnceOnItsFirstPress)
{
    insert(task(QStringLiteral("q-jam"), QStringLiteral("Quince jam")));
    openBar();
    type(QStringLiteral("Quince"));
    ASSERT_TRUE(processEventsUntil([&] { return indexOf(QStringLiteral("task_q-jam")) >= 0; }, 2000));
    ASSERT_NO_FATAL_FAILURE(highlight(QStringLiteral("task_q-jam")));
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QApplication::sendEvent(bar->searchField(), &held);
    QTest::qWait(1);
    EXPECT_TRUE(state->menus().isCommandBarOpen()) << "a repeat of Return is no press";
    EXPECT_EQ(state->selection().selectedTaskId(), std::nullopt);
    press(Qt::Key_Return);
    EXPECT_FALSE(state->menus().isCommandBarOpen());
    EXPECT_EQ(state->selection().selectedTaskId(), QStringLiteral("q-jam"));
}

// A conversation keeps the task selected before it and opens in the
// assistant's panel; Goals opens the goals panel (letting go of the
// selection) and New task makes an untitled task.
TEST_F(CommandBar, AConversationKeepsTheSelectionAndTheActionsOpenWhatTheyName)
{
    insert(session("s-conv", AISession::SessionType::conversation, QStringLiteral("Trip planning"), std::nullopt,
               clock.now().addSecs(-60)),
        task(QStringLiteral("k-other"), QStringLiteral("Kiwi crate")));
    const auto untitled = [&] {
        return state->db().dbWriter().read(
            [](Database& db) { return db.fetchValue<int>("SELECT count(*) FROM task WHERE title = ''").value_or(0); });
    };
    const int untitledBefore = untitled();

    state->sidebar().setPanelModeRaw(QStringLiteral("detail"));
    state->selection().selectTask(QStringLiteral("k-other"));
    openBar();
    ASSERT_NO_FATAL_FAILURE(highlight(QStringLiteral("session_s-conv")));
    press(Qt::Key_Return);
    EXPECT_FALSE(state->menus().isCommandBarOpen());
    EXPECT_EQ(state->selection().selectedTaskId(), QStringLiteral("k-other"));
    EXPECT_EQ(state->sidebar().panelModeRaw(), QStringLiteral("pemmo"));
    ASSERT_TRUE(state->aiSessionManager().currentSession());
    EXPECT_EQ(state->aiSessionManager().currentSession()->id, QStringLiteral("s-conv"));

    openBar();
    ASSERT_NO_FATAL_FAILURE(highlight(QStringLiteral("action_goals")));
    press(Qt::Key_Return);
    EXPECT_FALSE(state->menus().isCommandBarOpen());
    EXPECT_TRUE(state->sidebar().isGoalsOpen());
    EXPECT_FALSE(state->selection().selectedTaskId());

    openBar();
    ASSERT_NO_FATAL_FAILURE(highlight(QStringLiteral("action_new_task")));
    press(Qt::Key_Return);
    EXPECT_FALSE(state->menus().isCommandBarOpen());
    EXPECT_EQ(untitled(), untitledBefore + 1);
}

// The assistant's field takes the keyboard a moment after its panel opens;
// a command bar opened within that moment keeps it.
TEST_F(CommandBar, ABarOpenedAsTheAssistantOpensKeepsTheKeyboard)
{
    insert(session("s-conv", AISession::SessionType::conversation, QStringLiteral("Trip planning"), std::nullopt,
        clock.now().addSecs(-60)));
    openBar();
    ASSERT_NO_FATAL_FAILURE(highlight(QStringLiteral("session_s-conv")));
    press(Qt::Key_Return);
    ASSERT_EQ(state->sidebar().panelModeRaw(), QStringLiteral("pemmo"));
    openBar();
    const test::DelayWindow lost = test::happensBetween(50, 600, [&] { return !bar->searchField()->hasFocus(); });
    EXPECT_FALSE(lost.byLate) << "the assistant's field took the keyboard from the open bar";
    EXPECT_TRUE(state->menus().isCommandBarOpen());
}

// The list before anything is typed offers eight open tasks at most, at the
// limit and past it.
TEST_F(CommandBar, TheEmptyListOffersEightTasksAtMost)
{
    state->db().dbWriter().write([](Database& db) { db.execute("DELETE FROM task"); });
    struct Case {
        const char* name;
        int tasks;
        int listed;
    };
    const Case cases[] = {{"seven tasks", 7, 7}, {"eight tasks", 8, 8}, {"nine tasks", 9, 8}};
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->db().dbWriter().write([&](Database& db) {
            for (; made < c.tasks; ++made)
                Records::save(db, task(QStringLiteral("kiwi-%1").arg(made), QStringLiteral("Kiwi crate %1").arg(made)));
        });
        const auto listed = [&] {
            const QStringList outline = bar->layoutOutline();
            return std::count_if(outline.begin(), outline.end(),
                [](const QString& line) { return line.startsWith("row: Kiwi crate "); });
        };
        openBar();
        EXPECT_TRUE(processEventsUntil([&] { return listed() == c.listed; }, 2000))
            << listed() << " listed: " << bar->layoutOutline().join(" | ").toStdString();
        press(Qt::Key_Escape);
        ASSERT_FALSE(state->menus().isCommandBarOpen());
    }
}

// The list before anything is typed offers six sessions at most, the ritual
// among them: at the limit and past it.
// The Waiting page is a place to go only while someone is waited on; then
// it is heard as a list and a click goes there.
TEST_F(CommandBar, TheWaitingPageIsOfferedOnlyWhileSomeoneIsWaitedOn)
{
    ASSERT_TRUE(state->followUpStore().entries().empty());
    openBar();
    type("Waiting");
    EXPECT_FALSE(bar->rowFor("place_waiting")) << bar->layoutOutline().join(" | ").toStdString();
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
    ASSERT_FALSE(state->menus().isCommandBarOpen());

    FollowUp up;
    up.id = QStringLiteral("bar-up");
    up.taskId = QStringLiteral("z-open");
    up.personName = QStringLiteral("Ada");
    up.followUpOn = QStringLiteral("2026-03-12");
    up.createdAt = utc(2026, 3, 9, 9, 0, 0);
    insert(up);
    ASSERT_TRUE(processEventsUntil([&] { return !state->followUpStore().entries().empty(); }, 10000));
    openBar();
    type("Waiting");
    CommandBarRow* row = bar->rowFor("place_waiting");
    ASSERT_TRUE(row) << bar->layoutOutline().join(" | ").toStdString();
    EXPECT_EQ(accessible(row)->text(QAccessible::Name), "Waiting, list");
    pointer += QPoint(40, 40);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    EXPECT_FALSE(state->menus().isCommandBarOpen());
    EXPECT_TRUE(state->sidebar().sidebarSelection().isPage(SidebarPage::Waiting));
}

TEST_F(CommandBar, TheEmptyListOffersSixSessionsAtMost)
{
    const auto listed = [&] {
        const auto& items = bar->items();
        return int(std::count_if(items.begin(), items.end(), [](const CommandBarItem& item) { return item.kind == Kind::Session; }));
    };
    openBar();
    const int already = listed();
    press(Qt::Key_Escape);
    ASSERT_LT(already, 5);
    const QDateTime now = clock.now();
    int made = 0;
    for (int total : {5, 6, 7}) {
        SCOPED_TRACE(total);
        for (; already + made < total; ++made)
            insert(session(QStringLiteral("s-%1").arg(made), AISession::SessionType::conversation,
                QStringLiteral("Talk %1").arg(made), std::nullopt, now.addSecs(-60 * (made + 1))));
        openBar();
        EXPECT_EQ(listed(), std::min(total, 6)) << bar->layoutOutline().join(" | ").toStdString();
        press(Qt::Key_Escape);
        ASSERT_FALSE(state->menus().isCommandBarOpen());
    }
}

// The field takes the keys a twentieth of a second after the bar opens, not
// at once and not a tenth later.
TEST_F(CommandBar, TheFieldTakesTheKeysAFewFramesAfterOpening)
{
    press(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(state->menus().isCommandBarOpen());
    const DelayWindow focus = happensAfterAbout(50, [&] { return bar->searchField()->hasFocus(); });
    EXPECT_FALSE(focus.byEarly) << "the field took the keys before the delay ran out";
    EXPECT_TRUE(focus.byLate) << "the field had not taken the keys when the delay ran out";
}

TEST(CommandBarItems, LabelsAndSymbolsByKind)
{
    WendrilTask both = task("t", "Pay rent");
    both.completed = true;
    both.canceled = true;
    WendrilTask letGo = task("u", "Old plan");
    letGo.canceled = true;
    letGo.archived = true;
    EXPECT_EQ(commandbar::stateLabel(CommandBarItem::ofTask(both)), "Done");
    EXPECT_EQ(commandbar::stateLabel(CommandBarItem::ofTask(letGo)), "Let go");
    WendrilTask archived = task("w", "Old notes");
    archived.archived = true;
    EXPECT_EQ(commandbar::stateLabel(CommandBarItem::ofTask(archived)), "Archived");
    EXPECT_EQ(commandbar::stateLabel(CommandBarItem::ofTask(task("v"))), std::nullopt);

    const QDateTime now = utc(2026, 3, 10, 9, 0, 0);
    AISession chat;
    chat.id = "c";
    chat.type = AISession::SessionType::conversation;
    auto titled = [](const QString& title) {
        commandbar::RowFacts facts;
        facts.title = title;
        return facts;
    };
    commandbar::RowFacts chatFacts = titled("Chat");
    chatFacts.isStreaming = chatFacts.isUnread = chatFacts.isActiveItem = true;
    chatFacts.updatedAt = now.addSecs(-120);
    struct Case {
        CommandBarItem item;
        commandbar::RowFacts facts;
        QString spoken;
    };
    // Unread is heard only while the reply is not streaming in.
    commandbar::RowFacts unreadFacts = titled("Chat");
    unreadFacts.isUnread = true;
    const std::vector<Case> cases = {
        {CommandBarItem::ofSession(chat), chatFacts, "Chat, streaming, active, 2 minutes ago"},
        {CommandBarItem::ofSession(chat), unreadFacts, "Chat, unread"},
        {CommandBarItem::ofTask(task("v", "Buy milk")), titled("Buy milk"), "Buy milk, task"},
        {CommandBarItem::ofTask(both), titled("Pay rent"), "Pay rent, task, Done"},
        {CommandBarItem::ofTask(letGo), titled("Old plan"), "Old plan, task, Let go"},
        {CommandBarItem::ofPlace({SidebarSelection::folder("f"), "Work"}), titled("Work"), "Work, pillar"},
        {CommandBarItem::ofPlace({SidebarSelection::project("p"), "Move"}), titled("Move"), "Move, project"},
        {CommandBarItem::ofPlace({SidebarPage::Logbook, "Logbook"}), titled("Logbook"), "Logbook, list"},
        {CommandBarItem::createWithTitle("Milk"), titled("Create \"Milk\""), "Create \"Milk\", action"},
        {CommandBarItem::ofKind(Kind::WeeklyReview), titled("Weekly Review"), "Weekly Review, opens the weekly review"},
        {CommandBarItem::ofKind(Kind::NewConversation), titled("New conversation"), "New conversation, action"},
        {CommandBarItem::ofKind(Kind::NewTask), titled("New task"), "New task, action"},
        {CommandBarItem::ofKind(Kind::Goals), titled("Goals"), "Goals, opens the Goals panel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spoken.toStdString());
        EXPECT_EQ(commandbar::spokenLabel(c.item, c.facts, now, QTimeZone::utc()), c.spoken);
    }
    EXPECT_EQ(commandbar::titleFor(CommandBarItem::createWithTitle("Milk"), {}), "Create \"Milk\"");
    for (SidebarPage page : SidebarPages::allCases())
        EXPECT_TRUE(design::Symbols::exists(commandbar::placeSymbol(page))) << SidebarPages::rawValue(page).toStdString();
    EXPECT_TRUE(design::Symbols::exists(*commandbar::leadingSymbol(CommandBarItem::ofKind(Kind::NewConversation))));
}

}  // namespace
}  // namespace wendril::test

namespace wendril::test {
namespace {

// The keyboard after the bar has acted, as a screen reader reads it: on the
// task it opened (its row), or on the page another entry showed; never on the
// sidebar's Search button the closing bar would hand it to.
TEST_F(CommandBar, AnEntryChosenLeavesTheKeyboardOnWhatItShows)
{
    const auto readAsFocused = []() -> QAccessibleInterface* {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focusedObject(focus) : nullptr;
    };
    const auto described = [&] {
        QAccessibleInterface* node = readAsFocused();
        return node ? node->text(QAccessible::Name).toStdString() : std::string("nothing");
    };
    // The keyboard in another task's notes.
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Inbox));
    state->selection().selectTask(QStringLiteral("z-done"));
    wendril::detail::DetailPanelView* panel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        panel = qobject_cast<wendril::detail::DetailPanelView*>(view->panelCard()->contentView());
        return panel && panel->notesEditor() && panel->notesEditor()->isVisible();
    }, 5000));
    QTest::mouseClick(panel->notesEditor()->viewport(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->notesEditor()->hasFocus(); }, 1000));

    openBar();
    type("Zebra report draft");
    press(Qt::Key_Return);
    EXPECT_FALSE(state->menus().isCommandBarOpen());
    EXPECT_EQ(state->selection().selectedTaskId(), QStringLiteral("z-open"));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QAccessibleInterface* node = readAsFocused();
        auto* row = node ? qobject_cast<rows::TaskRowView*>(node->object()) : nullptr;
        return row && row->task().id == "z-open" && node->state().focused;
    }, 5000)) << "on the task's row, not " << described();
    // A Space there does not open the bar again.
    press(Qt::Key_Space);
    EXPECT_FALSE(state->menus().isCommandBarOpen());

    openBar();
    type("Trash");
    press(Qt::Key_Return);
    ASSERT_TRUE(state->sidebar().sidebarSelection().isPage(SidebarPage::Trash));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QAccessibleInterface* node = readAsFocused();
        return node && node->object() == view->router()->page();
    }, 5000)) << "on the Trash page, not " << described();
}

}  // namespace
}  // namespace wendril::test
