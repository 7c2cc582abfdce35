/*
 * Drives the Inbox sorting card with synthesized keys and clicks, then compares the stored tasks,
 * the task at the front of the pass and what was announced. A test inserts its tasks, then calls
 * show(), which starts the pass by the menu command and builds the card on the session that
 * command made. From there keys go to the window and answers change the database, which is read
 * back through stored(). The fixture's focusWidget hook returns null, so the keyboard counts as
 * free until a test swaps the hook. Two lists collect announcements: design.announcements has the
 * task and its position, while announced has what the menus post.
 */
#include "suggestions/InboxSortCard.h"

#include "app/design/InPlaceEdits.h"
#include "support/AccessibleEvents.h"
#include "app/suggestions/SuggestionFixtures.h"
#include "assistant/SystemPromptCache.h"
#include "database/FollowUpQueries.h"
#include "models/ProjectPlacement.h"
#include "models/WendrilTask.h"
#include "state/InboxSortSession.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "sync/SyncEngine.h"
#include "window/SuggestionViewSources.h"
#include "design/Tooltip.h"
#include "design/DesignPlatform.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace wendril::test {
namespace {

using suggestions::InboxSortCard;
using Action = InboxSortQueue::Action;
using Picker = InboxSortSession::Picker;

// The card over a pass started the user's way (Go > Sort Inbox), shown in
// the main window.
class SortCard : public SuggestionViews {
protected:
    // The command has to run first: the card takes the session by reference, and that reference
    // comes from dereferencing inboxSort(). The tasks of the pass must be in the database before
    // this is called.
    InboxSortCard& show()
    {
        state->menus().commandSortInbox();
        EXPECT_TRUE(state->menus().inboxSort());
        // The window is the card's parent and deletes it, so nothing here has to.
        card = new InboxSortCard(
            *state->menus().inboxSort(), window::inboxSortCardSources(*state), design.context, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(card);
        // The stretch takes up the spare height, which keeps the card at the top and leaves bare
        // window below it. The test that clicks on empty space depends on that.
        layout->addStretch(1);
        window.show();
        // Runs the event loop briefly, so that work queued by showing the window is done before
        // the test looks at the card.
        design::test::spin(20);
        return *card;
    }
    // The id of the task now being sorted. Without a pass, or with no current task, it is an empty
    // string, so a comparison with an id fails plainly instead of reading through a null.
    QString front() const
    {
        const auto task = state->menus().inboxSort() ? state->menus().inboxSort()->currentTask() : std::nullopt;
        return task ? task->id : QString();
    }
    // Labels in the order answerChips() gives them; comparing the whole list checks the order and
    // the absence of extra chips as well.
    QStringList chipLabels() const
    {
        QStringList labels;
        for (auto* chip : card->answerChips())
            labels << chip->label();
        return labels;
    }

    // Does not own the card. It turns null by itself if the card is deleted.
    QPointer<InboxSortCard> card;
};

// The close button is read as "Stop sorting" and its tooltip names Esc, the
// key that does the same; the step chips and the title name their keys too.
TEST_F(SortCard, TheCloseButtonStepChipsAndTitleSayWhatTheyDoAndTheirKeys)
{
    insertInbox({"a"});
    InboxSortCard& shown = show();
    // The tooltip layer must exist before the pointer events are sent, since its request is what
    // the test reads.
    auto* tips = new design::TooltipLayer(design.context, &window);
    QAbstractButton* close = shown.closeButton();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->accessibleName(), "Stop sorting");
    // The event is sent straight to the button, so the result does not hang on where the real
    // pointer is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), close->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(close, &enter);
    ASSERT_TRUE(tips->request());
    EXPECT_EQ(tips->request()->label, "Stop sorting (Esc)");
    // Ends this hover before the title's begins, so the request read later belongs to the title.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(close, &leave);

    // The step chips and the title say which keys do what they do; the
    // title's help under the pointer says how to edit it.
    const auto hint = [](QWidget* widget) {
        // Qt may return no interface for a widget; the empty string then fails the comparison
        // instead of crashing the test.
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
        return node ? node->text(QAccessible::Description) : QString();
    };
    EXPECT_EQ(hint(shown.backChip()), "Key Left Arrow, or Ctrl+Z");
    EXPECT_EQ(hint(shown.skipChip()), "Key Right Arrow");
    EXPECT_EQ(hint(shown.titleButton()), "Edits the title. Key Return");
    EXPECT_EQ(hint(shown.titleField()), "Return saves, Escape cancels");
    QAbstractButton* title = shown.titleButton();
    QEnterEvent onTitle(QPointF(2, 2), QPointF(2, 2), title->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(title, &onTitle);
    ASSERT_TRUE(tips->request());
    EXPECT_EQ(tips->request()->label, "Click or press Return to edit");
}

// One pass over three tasks, from first key to last answer. T answers a and b comes up; Left, Redo
// and Undo move between the two; Right then skips a, Someday answers b and Shift+D answers c,
// which ends the pass.
TEST_F(SortCard, LettersAnswerArrowsStepAndTheLastAnswerEndsThePass)
{
    insertInbox({"a", "b", "c"});
    InboxSortCard& shown = show();
    EXPECT_EQ(shown.progressText(), "1 of 3");
    // The visible text is the bare count; the accessible name adds the noun, which a listener
    // could not infer.
    EXPECT_EQ(shown.progressLabel()->accessibleName(), "Task 1 of 3");
    EXPECT_EQ(chipLabels(), (QStringList{"Add to Today", "Schedule", "Move", "Someday", "Waiting", "Done", "Let go"}));
    EXPECT_FALSE(shown.backChip()->isVisible()) << "nothing to go back to yet";
    EXPECT_TRUE(shown.hasKeyMonitor());
    EXPECT_TRUE(design.announcements.contains("Task a, 1 of 3"));

    QTest::keyClick(&window, Qt::Key_T);
    EXPECT_TRUE(stored("a")->plannedAt) << "T plans the task for today";
    EXPECT_EQ(front(), "b");
    EXPECT_EQ(shown.progressText(), "2 of 3");
    EXPECT_TRUE(shown.backChip()->isVisible());
    EXPECT_TRUE(design.announcements.contains("Task b, 2 of 3"));

    QTest::keyClick(&window, Qt::Key_Left);
    EXPECT_EQ(front(), "a");
    EXPECT_FALSE(stored("a")->plannedAt) << "Back undoes the answer's change";
    // Redo and undo are run here as menu commands, not as keys on the card. The card's Back and
    // the menu must therefore work on the same history of the pass.
    state->menus().commandRedo();
    EXPECT_EQ(front(), "b") << "Forward replays it";
    EXPECT_TRUE(stored("a")->plannedAt);
    state->menus().commandUndo();
    EXPECT_EQ(front(), "a") << "Ctrl+Z steps the pass back too";
    // The pass is already back at its first task, so this second undo has nothing to take back: a
    // stays in front and the menu entry is disabled.
    state->menus().commandUndo();
    EXPECT_EQ(front(), "a") << "never below where the pass began";
    EXPECT_FALSE(state->menus().undoMenuEnabled());

    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_EQ(front(), "b") << "Right skips";
    shown.chip(Action::Someday)->click();
    EXPECT_TRUE(stored("b")->someday);
    QTest::keyClick(&window, Qt::Key_D, Qt::ShiftModifier);
    EXPECT_TRUE(stored("c")->completed) << "Shift with a letter answers like the letter";
    EXPECT_FALSE(state->menus().inboxSort()) << "the last answer ends the pass";
    // Three tasks, two answers: b and c are done with, and a, whose answer was undone, was
    // skipped, so 3 - 2 = 1 is left. Comparing the whole list also shows that the menus announced
    // nothing earlier in the pass.
    EXPECT_EQ(announced, QStringList{"1 task left to sort"});
}

// Every case sends T and Return while something other than the pass should have the keyboard. T
// would plan the task and Return would open the title, so the checks cover the front task, its
// plan and the title edit.
TEST_F(SortCard, KeysPassOnWhileSomethingElseHasTheKeyboard)
{
    insertInbox({"a", "b"});
    insertTasks({"x", "y"});
    InboxSortCard& shown = show();
    QLineEdit field(&window);
    // Has no parent, so it is a window of its own and keys sent to it do not belong to the card's
    // window.
    QWidget settings;
    // arrange sets up the competing state and undo removes it again; target is the widget the keys
    // are sent to.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
        QWidget* target;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    // The text field case replaces the focusWidget hook instead of moving real focus, and its undo
    // puts the null hook back. Were it left in place, the cases after it would pass for the wrong
    // reason.
    const std::vector<Case> cases = {
        {"a task selected elsewhere", [&] { state->selection().selectTask("x"); }, [&] { state->selection().deselectTask(); }, &window},
        {"two tasks selected", [&] { selectRows({"x", "y"}); }, [&] { state->selection().deselectTask(); }, &window},
        {"the command bar open", [&] { state->menus().setCommandBarOpen(true); }, [&] { state->menus().setCommandBarOpen(false); }, &window},
        {"a text field with the keyboard", [&] { state->menus().focusWidget = [&] { return &field; }; },
            [&] { state->menus().focusWidget = [] { return nullptr; }; }, &field},
        {"another window", [] {}, [] {}, &settings},
        {"Ctrl with a letter", [] {}, [] {}, &window, Qt::ControlModifier},
        {"Alt with a letter", [] {}, [] {}, &window, Qt::AltModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        QTest::keyClick(c.target, Qt::Key_T, c.modifiers);
        QTest::keyClick(c.target, Qt::Key_Return, c.modifiers);
        // Undone before the checks, so a failed expectation does not carry the arranged state into
        // the next case.
        c.undo();
        EXPECT_EQ(front(), "a");
        EXPECT_FALSE(stored("a")->plannedAt);
        EXPECT_FALSE(shown.editingTaskId());
    }

    // An open picker keeps every key.
    QTest::keyClick(&window, Qt::Key_S);
    // The next lines read the popover of this picker, so the test stops here if S did not open it.
    ASSERT_EQ(state->menus().inboxSort()->picker(), Picker::Schedule);
    ASSERT_TRUE(shown.pickerPopover());
    EXPECT_EQ(shown.pickerPopover()->anchor(), shown.chip(Action::Schedule)) << "below its chip";
    // With the picker closed this key would plan the task for today, as the main pass test shows.
    QTest::keyClick(&window, Qt::Key_T);
    EXPECT_FALSE(stored("a")->plannedAt);
    // Closed by a click elsewhere: the session hears it once, nothing changed.
    shown.pickerPopover()->hide();
    // The session is asked about its picker after the event loop has run, which gives the
    // popover's closing time to reach it.
    design::test::spin(10);
    EXPECT_FALSE(state->menus().inboxSort()->picker());
    EXPECT_EQ(front(), "a");
    // Closing the picker is not an answer, so it must not leave a step that Back could undo.
    EXPECT_FALSE(state->menus().inboxSort()->queue().canGoBack());

    // Ctrl+Alt+W is Waiting on…
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(state->menus().inboxSort()->picker(), Picker::Waiting);
    ASSERT_TRUE(shown.pickerPopover());
    shown.pickerPopover()->hide();
    design::test::spin(10);

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(state->menus().inboxSort()) << "Escape stops the pass";
    EXPECT_TRUE(announced.isEmpty()) << "stopping announces nothing";
    design::test::spin(10);  // the stopped pass goes away
    EXPECT_FALSE(shown.hasKeyMonitor());
    // The card may still exist here, but with its monitor gone a letter must not reach the task.
    QTest::keyClick(&window, Qt::Key_T);
    EXPECT_FALSE(stored("a")->plannedAt);
}

TEST_F(SortCard, ANoteOffersMoveAloneAndIgnoresTheOtherLetters)
{
    // Created at 9:40, later than the 9:30 that insertInbox gives its first task. The newest comes
    // first, so the note leads the pass.
    WendrilTask note = task("n", "Meeting notes", utc(2026, 3, 9, 9, 40, 0));
    // This value is what makes the task a note: the progress line then says Note and the chips
    // shrink to Move.
    note.taskType = 0;
    insert(note);
    insertInbox({"a"});
    InboxSortCard& shown = show();
    EXPECT_EQ(shown.progressText(), "1 of 2 · Note");
    EXPECT_EQ(shown.progressLabel()->accessibleName(), "Note 1 of 2");
    EXPECT_EQ(chipLabels(), QStringList{"Move"});
    for (int key : {Qt::Key_T, Qt::Key_D, Qt::Key_X, Qt::Key_O})
        QTest::keyClick(&window, Qt::Key(key));
    EXPECT_EQ(front(), "n");
    // Move needs a destination, so the letter opens the picker and the note stays unanswered.
    QTest::keyClick(&window, Qt::Key_M);
    EXPECT_EQ(state->menus().inboxSort()->picker(), Picker::Move);
}

TEST_F(SortCard, TheTitleIsEditedInPlace)
{
    insertInbox({"a", "b"});
    // Writes the notes straight into the column, with spaces before and a line break after the
    // text, so that the preview has something to trim.
    state->db().dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("UPDATE task SET description = '  Bring the passport\n' WHERE id = 'b'"));
    });
    // At 9:50 this is the newest task, so the pass runs u, a, b. Its title is empty and its notes
    // are white space.
    WendrilTask blank = task("u", "", utc(2026, 3, 9, 9, 50, 0));
    blank.description = QStringLiteral("  \n ");
    insert(blank);
    InboxSortCard& shown = show();
    EXPECT_EQ(shown.titleButton()->accessibleName(), "Untitled");
    EXPECT_TRUE(design.announcements.contains("Untitled, 1 of 3"));
    EXPECT_FALSE(shown.notesPreview()->isVisible()) << "white-space notes show no preview";
    // The title's container keeps at least this height even for a task with no title and no
    // visible notes.
    EXPECT_GE(shown.titleButton()->parentWidget()->height(), 104);
    QTest::keyClick(&window, Qt::Key_Right);
    ASSERT_EQ(front(), "a");

    QTest::keyClick(&window, Qt::Key_Return);
    design::test::spin(10);
    ASSERT_EQ(shown.editingTaskId(), "a");
    ASSERT_TRUE(shown.titleField()->isVisible());
    // setText leaves the cursor at the end, so the T typed next is appended: "  Call the bank  t".
    // Saving trims the ends but not the middle, which gives "Call the bank  t" with both inner
    // spaces.
    shown.titleField()->setText("  Call the bank  ");
    QTest::keyClick(shown.titleField(), Qt::Key_T);  // goes to the field, not the pass
    EXPECT_EQ(front(), "a");
    QTest::keyClick(shown.titleField(), Qt::Key_Return);
    EXPECT_FALSE(shown.editingTaskId());
    EXPECT_EQ(stored("a")->title, "Call the bank  t");

    // Emptied: nothing written, the old title back.
    shown.titleButton()->click();
    design::test::spin(10);
    shown.titleField()->clear();
    QTest::keyClick(shown.titleField(), Qt::Key_Return);
    EXPECT_EQ(stored("a")->title, "Call the bank  t");

    // Escape cancels the edit, not the pass.
    shown.titleButton()->click();
    design::test::spin(10);
    shown.titleField()->setText("Dropped");
    // Sent to the field. Escape on the window would stop the whole pass, which is why the session
    // is checked as well.
    QTest::keyClick(shown.titleField(), Qt::Key_Escape);
    EXPECT_FALSE(shown.editingTaskId());
    EXPECT_TRUE(state->menus().inboxSort());
    EXPECT_EQ(stored("a")->title, "Call the bank  t");

    // An answer commits an open edit first.
    shown.titleButton()->click();
    design::test::spin(10);
    shown.titleField()->setText("Pay the rent");
    // The click has to save the open edit before it moves on; otherwise the new title would be
    // lost or land on b.
    shown.skipChip()->click();
    EXPECT_EQ(stored("a")->title, "Pay the rent");
    EXPECT_EQ(front(), "b");
    // Notes show under the title trimmed, and are read as notes.
    EXPECT_TRUE(shown.notesPreview()->isVisible());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(shown.notesPreview())->text(QAccessible::Name),
        "Notes: Bring the passport");
}

// The title field that Return opens, as a screen reader hears it: its focus
// told ahead of anything of its text, by its name and its hint, and its
// text then selected whole.
TEST_F(SortCard, TheTitleFieldIsHeardByItsNameAndHintBeforeItsSelection)
{
    insertInbox({"a", "b"});
    InboxSortCard& shown = show();
    window.activateWindow();
    // A widget has keyboard focus only in an active window, and this test waits for real focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QString title = shown.titleButton()->accessibleName();
    // With an empty title the wait below would be met by a field in which nothing is selected.
    ASSERT_FALSE(title.isEmpty());
    wendril::test::AccessibleEventLog events;
    // In front of the log, as in front of the bridge.
    design::installAccessibleEventTap();
    QTest::keyClick(&window, Qt::Key_Return);
    QLineEdit* field = shown.titleField();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus() && field->selectedText() == title; }, 2000))
        << "the field holds " << field->text().toStdString() << ", selected " << field->selectedText().toStdString();
    // No value means that the field's focus was never reported, while an empty list means that
    // nothing came before it. The two are checked apart because only the second is wanted.
    const std::optional<QStringList> ahead = wendril::test::reportedAheadOfFocus(events, field);
    ASSERT_TRUE(ahead) << "no focus event for the field";
    EXPECT_TRUE(ahead->isEmpty()) << "reported ahead of the field's focus: events 0x" << ahead->join(", 0x").toStdString();
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(field);
    EXPECT_EQ(node->text(QAccessible::Name), "Title");
    EXPECT_EQ(node->text(QAccessible::Description), "Return saves, Escape cancels");
    EXPECT_EQ(events.lastFocusName(), "Title");
}

// A click on a part of the window that takes no keyboard ends a title edit:
// the title is saved once, the keys typed next stay out of it and the pass
// goes on (keys that answer nothing here).
TEST_F(SortCard, AClickOnEmptySpaceEndsATitleEditAndTheNextKeysStayOut)
{
    insertInbox({"a", "b"});
    InboxSortCard& shown = show();
    // An edit a failure leaves open ends while the session is still there.
    const auto hidden = qScopeGuard([&] { window.hide(); });
    // Tall enough to leave bare window under the card for the click.
    window.resize(600, 800);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    design::test::spin(10);
    // Recording has to begin before the first edit, so that the list starts empty and each round
    // adds its own entry.
    state->db().dbWriter().write([](Database& db) { recordStoredTexts(db); });
    // Hides the fixture's stored(id) within this test: here it returns every text recorded so far.
    const auto stored = [&] { return state->db().dbWriter().read([](Database& db) { return storedTexts(db); }); };
    // Below the card, the window's own empty space.
    const QPoint blank(window.width() / 2, window.height() - 4);
    // No child at that point means that the click reaches the window itself and not the card.
    ASSERT_EQ(window.childAt(blank), nullptr);
    ASSERT_TRUE(takesNoKeyboard(&window));

    QStringList expected;
    for (const EmptySpaceClick& c : emptySpaceClicks(QStringLiteral("Call the bank"), QStringLiteral("Pay the rent"))) {
        SCOPED_TRACE(c.name);
        const QString task = front();
        QTest::mouseClick(shown.titleButton(), Qt::LeftButton, {}, shown.titleButton()->rect().center());
        ASSERT_TRUE(processEventsUntil([&] { return shown.titleField()->isVisible() && shown.titleField()->hasFocus(); }));
        // Typing replaces the selected title, so what is saved equals c.typed exactly.
        shown.titleField()->selectAll();
        // Takes no target widget, so the letters go wherever the keyboard focus is. That is the
        // point of the second call, after the click.
        typeOnTheDisplay(c.typed);
        QTest::mouseClick(&window, c.button, {}, blank);
        typeOnTheDisplay(QStringLiteral("qyz"));
        // The list grows by one entry a round and is compared whole, so an extra save or a stray
        // letter shows up.
        expected << QStringLiteral("task: ") + c.typed;
        ASSERT_TRUE(processEventsUntil([&] { return stored() == expected && !shown.editingTaskId(); }))
            << stored().join(u'|').toStdString();
        // Waits on after the match, so that a late second save would still be caught by the next
        // check.
        design::test::spin(50);
        EXPECT_EQ(stored(), expected) << "saved again, or with the keys typed after the click";
        // The cast gives null both when nothing has the focus and when something other than a line
        // edit has it; either will do.
        EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget())) << "the keys went to " << keyboardHolder();
        EXPECT_EQ(front(), task) << "the keys answered the pass";
    }
}

TEST_F(SortCard, AServerRekeyMidPassKeepsTheCardAndTheEdit)
{
    insertInbox({"a", "b"});
    InboxSortCard& shown = show();
    shown.beginTitleEdit();
    // Counted with the edit already open, so the later comparison sees just what the change of id
    // announces.
    const int announcements = int(design.announcements.size());

    // The row is stored under its new id before the engine reports the change, so a2 can be read
    // when the pass looks for it.
    WendrilTask renamed = *stored("a");
    renamed.id = "a2";
    insert(renamed);
    state->syncEngine().onTaskIdRekeyed("a", "a2");
    design::test::spin(10);
    ASSERT_EQ(front(), "a2");
    EXPECT_EQ(shown.editingTaskId(), "a2") << "the edit follows the new id";
    EXPECT_EQ(design.announcements.size(), announcements) << "the same task is not announced again";
    // Types into the field that was open before the change of id; the commit has to write to a2.
    shown.titleField()->setText("Renamed");
    shown.commitTitleEdit();
    EXPECT_EQ(stored("a2")->title, "Renamed");
}

TEST_F(SortCard, ComingOnScreenTwiceInstallsOneMonitorAndLeavingRemovesIt)
{
    insertInbox({"a"});
    InboxSortCard& shown = show();
    // Showing the window has already started the monitor, so this is a second start. Hiding the
    // window once must still remove everything that was installed.
    shown.startKeyMonitor();
    window.hide();
    EXPECT_FALSE(shown.hasKeyMonitor());
    window.show();
    design::test::spin(10);
    EXPECT_TRUE(shown.hasKeyMonitor());
    // The monitor that came back with the window still answers: a is the only task, so one T
    // completes the pass.
    QTest::keyClick(&window, Qt::Key_T);
    EXPECT_FALSE(state->menus().inboxSort()) << "one key, one answer";
}

}  // namespace
}  // namespace wendril::test
