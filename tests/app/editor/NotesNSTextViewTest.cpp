/*
 * Drives the notes editor through its public calls and through simulated keys, mouse, input method
 * and paint events. The fixture supplies the view and collects what it reports: changed texts,
 * opened files and links, focus changes and the order of events. Most tests load a note, place the
 * selection, act, and then compare text, selection and reports. Loading starts afresh without a
 * report, while edits made by the user are reported and can be undone. Chips behave as single
 * units for caret, selection and editing, although the text holds their whole reference.
 */
#include "editor/NotesNSTextView.h"

#include "app/editor/NotesViewFixture.h"
#include "notes/NotesPrinters.h"
#include "support/AccessibleEvents.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QPaintEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QTextDocument>

namespace wendril::editor {
namespace {

using fixture::NotesViewTest;

const QString chip = fixture::appFile("plan.pdf");

TEST_F(NotesViewTest, LoadingIsNeitherReportedNorUndoable)
{
    view->load("first");
    // Moves the caret off 0 so that the next load has a selection to reset.
    view->setSelectedRange({3, 0});
    load("- [ ] a note");
    EXPECT_TRUE(reported.empty());
    EXPECT_FALSE(view->history().canUndo());
    EXPECT_EQ(view->selectedRange(), (NotesRange{0, 0}));
    // Undo steps are kept in the view's own history, so the document's built-in undo stays off.
    EXPECT_FALSE(view->document()->isUndoRedoEnabled());
    EXPECT_EQ(view->text(), "- [ ] a note");
}

// Measures work by the number of words given to the spell checker. The note has about 71,000 lines
// of 70 characters, so going through all of it would pass the limit of 5,000 many times over.
TEST_F(NotesViewTest, AFiveMegabyteNoteOpensAndTakesKeysWithoutWorkingThroughAllOfIt)
{
    qsizetype wordsChecked = 0;
    view->spelling().setSpellChecker(std::make_shared<NotesSpellChecker>([&](const QString&) {
        ++wordsChecked;
        // Answering false makes a word count as misspelt, which is what produces the marks checked
        // at the end.
        return false;
    }));
    const QString line = QStringLiteral("- [ ] A **long** line of words and a [link](https://example.com) here\n");
    QString note;
    while (note.size() < 5'000'000)
        note += line;
    focus();
    // Leaves out whatever was checked before the note is loaded.
    wordsChecked = 0;
    load(note);
    ASSERT_EQ(view->text(), note);
    EXPECT_TRUE(view->notesStorage().isPlain());
    // Only the words in sight are checked.
    QTRY_VERIFY_WITH_TIMEOUT(wordsChecked > 0, 10000);
    EXPECT_LT(wordsChecked, 5'000);

    wordsChecked = 0;
    // Loading left the caret at 0, so the x lands in front of the note.
    QTest::keyClick(view.get(), Qt::Key_X);
    EXPECT_EQ(view->text(), u'x' + note);
    ASSERT_EQ(reported.size(), 1u);
    QTRY_VERIFY_WITH_TIMEOUT(wordsChecked > 0, 10000);
    EXPECT_LT(wordsChecked, 5'000);
    EXPECT_FALSE(view->spelling().spellingMarks().empty());
    // A checked word gives at most one mark, so marks cannot outnumber the checks.
    EXPECT_LE(view->spelling().spellingMarks().size(), size_t(wordsChecked));
}

TEST_F(NotesViewTest, ReplacingTheTextKeepsTheSelectionAsFarAsItFits)
{
    load(QString(20, u'a'));
    view->setSelectedRange({10, 5});
    view->replaceText(QString(12, u'b'));
    // The old selection ran from 10 to 15. With 12 characters left it ends at 12, so its length
    // drops to 2.
    EXPECT_EQ(view->selectedRange(), (NotesRange{10, 2}));
    view->setSelectedRange({10, 2});
    view->replaceText(QString(8, u'c'));
    // Position 10 is now past the end, so the selection becomes a caret at 8.
    EXPECT_EQ(view->selectedRange(), (NotesRange{8, 0}));
    // Like loading, replacing the text from outside is neither reported nor undoable.
    EXPECT_TRUE(reported.empty());
    EXPECT_FALSE(view->history().canUndo());
}

TEST_F(NotesViewTest, EachChangeIsReportedOnce)
{
    focus();
    load("note");
    view->setSelectedRange({4, 0});
    QTest::keyClick(view.get(), Qt::Key_S);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.back(), "notes");
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    EXPECT_EQ(reported.size(), 2u);
    view->undo();
    EXPECT_EQ(reported.size(), 3u);
    EXPECT_EQ(view->text(), "notes");
    // Typing, deleting and undoing count one each.
    EXPECT_EQ(view->textReports(), 3);
}

// Ctrl+Z and Ctrl+Shift+Z after a typed line: the editor keeps the
// keyboard, and what the step took out or put back is read out (a
// notification a screen reader speaks as it shows).
TEST_F(NotesViewTest, UndoAndRedoByTheirKeysSayWhatTheyChanged)
{
    focus();
    load("Plan\n");
    // Position 5 is the start of the empty line after "Plan".
    view->setSelectedRange({5, 0});
    QTest::keyClicks(view.get(), QStringLiteral("call Sam"));
    ASSERT_EQ(view->text(), "Plan\ncall Sam");
    // Created after the typing so that it records what undo and redo announce.
    test::AccessibleEventLog events;
    const auto shown = [&](const QString& text) {
        // The announcement may arrive later, so events are processed for up to five seconds until
        // a notification with exactly this text has been shown.
        return test::processEventsUntil([&] {
            for (const test::AccessibleEventLog::Entry& entry : events.entries())
                if (entry.type == QAccessible::ObjectShow && entry.role == QAccessible::Notification && entry.name == text)
                    return true;
            return false;
        }, 5000);
    };
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    // The eight typed letters form one undo step, so a single Ctrl+Z takes them all out.
    ASSERT_EQ(view->text(), "Plan\n");
    EXPECT_TRUE(shown("Undone: call Sam"));
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(view->text(), "Plan\ncall Sam");
    EXPECT_TRUE(shown("Redone: call Sam"));
    EXPECT_TRUE(view->hasFocus());
}

TEST_F(NotesViewTest, TypedTextStartsWithTheBodyLookAndIsStyledAfter)
{
    focus();
    load("# Title");
    view->setSelectedRange({7, 0});
    // The caret stands in an 18 pixel heading, yet new text starts at the body's 14 pixels.
    EXPECT_EQ(view->typingAttributes().font().pixelSize(), 14);
    QTest::keyClicks(view.get(), "s");
    // "# Title" has seven characters, so position 7 is the typed letter.
    EXPECT_EQ(view->notesStorage().format(7).font().pixelSize(), 18) << "the heading's look after styling";
}

// Sends unfinished input method text, with a visible cursor placed after its last character.
void compose(NotesNSTextView& view, const QString& preedit)
{
    QInputMethodEvent event(preedit, {{QInputMethodEvent::Cursor, int(preedit.size()), 1, {}}});
    QApplication::sendEvent(&view, &event);
}

// Sends an event without preedit text, which ends a running composition. An empty text cancels it.
void commit(NotesNSTextView& view, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(&view, &event);
}

TEST_F(NotesViewTest, ACompositionReportsOnceWhenItEnds)
{
    focus();
    load("say ");
    view->setSelectedRange({4, 0});
    // Taken before composing, so that the higher count below shows the text was styled again by
    // the end.
    const int styled = view->notesStorage().restyleCount();
    compose(*view, "に");
    compose(*view, "にほん");
    EXPECT_TRUE(view->isComposing());
    // Preedit text is not part of the note yet, so two composition steps give no report.
    EXPECT_TRUE(reported.empty());
    commit(*view, "日本");
    EXPECT_FALSE(view->isComposing());
    EXPECT_EQ(view->text(), "say 日本");
    // The text is reported before the end of the composition, so a listener already has the final
    // text when it hears of the end.
    EXPECT_EQ(events, (std::vector<std::string>{"text", "compositionEnd"}));
    EXPECT_GT(view->notesStorage().restyleCount(), styled);

    // Cancelled: nothing changed in the text, still one report at the end.
    events.clear();
    compose(*view, "か");
    commit(*view, "");
    EXPECT_EQ(events, (std::vector<std::string>{"text", "compositionEnd"}));
    EXPECT_EQ(view->text(), "say 日本");
}

TEST_F(NotesViewTest, CommittingACompositionAnswersTheText)
{
    focus();
    load("a");
    view->setSelectedRange({1, 0});
    // With no composition running there is nothing to commit, and the answer is empty rather than
    // the current text.
    EXPECT_FALSE(view->commitComposition());
    EXPECT_TRUE(reported.empty());
    compose(*view, "b");
    // The answer is the whole note with the preedit text taken in, not just the committed part.
    // The change is still reported as well.
    EXPECT_EQ(view->commitComposition(), "ab");
    EXPECT_FALSE(view->isComposing());
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(NotesViewTest, TogglingRefusesWhatIsNoBox)
{
    load("- [ ] task\nplain");
    // Positions before the text, at its very end and on a line without a box are all refused and
    // leave the text alone.
    EXPECT_FALSE(view->toggleBox(-1));
    EXPECT_FALSE(view->toggleBox(view->text().size()));
    EXPECT_FALSE(view->toggleBox(indexOf("plain")));
    view->setEditable(false);
    EXPECT_FALSE(view->toggleBox(3));
    EXPECT_EQ(view->text(), "- [ ] task\nplain");
    view->setEditable(true);
    // Position 3 is the character between the brackets. The same call was refused while the view
    // was read-only.
    EXPECT_TRUE(view->toggleBox(3));
    EXPECT_EQ(view->text(), "- [x] task\nplain");
}

TEST_F(NotesViewTest, ClickingABoxTogglesItAsOneUndoStepWithoutMovingTheCaret)
{
    focus();
    load("- [ ] task\nmore");
    // The first line takes 11 characters with its break, so 13 is in the middle of "more", well
    // away from the box.
    view->setSelectedRange({13, 0});
    // The range from 2 with length 3 covers the brackets and what is between them.
    click(centreOf({2, 3}));
    EXPECT_EQ(view->text(), "- [x] task\nmore");
    EXPECT_EQ(view->selectedRange(), (NotesRange{13, 0}));
    EXPECT_EQ(reported.size(), 1u);
    view->undo();
    EXPECT_EQ(view->text(), "- [ ] task\nmore");
    // The toggle was the single step in the history: neither the load nor the click added another.
    EXPECT_FALSE(view->history().canUndo());
    view->redo();
    EXPECT_EQ(view->text(), "- [x] task\nmore");

    view->setEditable(false);
    click(centreOf({2, 3}));
    EXPECT_EQ(view->text(), "- [x] task\nmore");
}

// Loads one app file chip between plain words. The chip takes up start up to but not including
// end, so those two are the caret positions on either side of it.
class NotesViewChips : public NotesViewTest {
protected:
    void SetUp() override
    {
        NotesViewTest::SetUp();
        focus();
        load("ab " + chip + " cd");
        start = 3;
        end = start + chip.size();
    }
    qsizetype start = 0;
    qsizetype end = 0;
};

TEST_F(NotesViewChips, TheCaretSkipsOverAChip)
{
    view->setSelectedRange({start, 0});
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_EQ(view->selectedRange(), (NotesRange{end, 0}));
    QTest::keyClick(view.get(), Qt::Key_Left);
    EXPECT_EQ(view->selectedRange(), (NotesRange{start, 0}));
    // Set from outside: coming from the left lands at the end, from the right at the start.
    view->setSelectedRange({start + 5, 0});
    EXPECT_EQ(view->selectedRange(), (NotesRange{end, 0}));
    // The same call now gives the other edge because the caret stands at end. The result depends
    // on the selection before the call.
    view->setSelectedRange({start + 5, 0});
    EXPECT_EQ(view->selectedRange(), (NotesRange{start, 0}));
}

TEST_F(NotesViewChips, SelectionsHoldOnlyWholeChips)
{
    // Runs from 1 to two characters into the chip, so its end is moved out to the chip's end.
    view->setSelectedRange({1, start + 2 - 1});
    EXPECT_EQ(view->selectedRange(), (NotesRange{1, end - 1}));
    // Starts four characters into the chip, so its start is moved back to the chip's start while
    // its end stays.
    view->setSelectedRange({start + 4, end + 2 - (start + 4)});
    EXPECT_EQ(view->selectedRange(), (NotesRange{start, end + 2 - start}));
}

TEST_F(NotesViewChips, BackspaceAndDeleteFirstSelectAChip)
{
    view->setSelectedRange({end, 0});
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    EXPECT_EQ(view->selectedRange(), (NotesRange{start, chip.size()}));
    // Selecting the chip changes no text, so the first key press is not reported. The second one
    // deletes.
    EXPECT_TRUE(reported.empty());
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    EXPECT_EQ(view->text(), "ab  cd");
    view->undo();
    EXPECT_EQ(view->text(), "ab " + chip + " cd");
    // A single undo empties the history, so selecting the chip was not recorded as a step.
    EXPECT_FALSE(view->history().canUndo());

    view->setSelectedRange({start, 0});
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_EQ(view->selectedRange(), (NotesRange{start, chip.size()}));
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_EQ(view->text(), "ab  cd");
}

TEST_F(NotesViewChips, EditsThatCutIntoAChipAreRefused)
{
    // A refused edit changes no text but moves the selection to show what is in the way, here the
    // whole chip.
    EXPECT_FALSE(view->apply({{start + 2, 4}, "x", std::nullopt}));
    EXPECT_EQ(view->selectedRange(), (NotesRange{start, chip.size()}));
    // Runs from 1 to one character into the chip. The selection shown is the edit's range widened
    // to hold the chip.
    EXPECT_FALSE(view->apply({{1, start + 1 - 1}, "", std::nullopt}));
    EXPECT_EQ(view->selectedRange(), (NotesRange{1, end - 1}));
    // An insertion has no length, so a caret at the chip's edge is left instead of a selection.
    EXPECT_FALSE(view->apply({{start + 3, 0}, "x", std::nullopt}));
    EXPECT_EQ(view->selectedRange(), (NotesRange{end, 0}));
    EXPECT_EQ(view->text(), "ab " + chip + " cd");
    EXPECT_TRUE(reported.empty());

    // A whole chip may go, and undo brings it back exactly.
    EXPECT_TRUE(view->apply({{start, chip.size()}, "", std::nullopt}));
    view->undo();
    EXPECT_EQ(view->text(), "ab " + chip + " cd");
    // The restored text must be recognised as a chip again, with the same range, and not just read
    // the same.
    ASSERT_TRUE(view->notesStorage().chip(start));
    EXPECT_EQ(view->notesStorage().chip(start)->range, (NotesRange{start, chip.size()}));
}

TEST_F(NotesViewChips, WordDeletionStopsAtTheChip)
{
    view->setSelectedRange({end, 0});
    // Deleting by word treats the chip like plain Backspace does: the first press selects it.
    QTest::keyClick(view.get(), Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(view->text(), "ab " + chip + " cd");
    EXPECT_EQ(view->selectedRange(), (NotesRange{start, chip.size()}));
}

TEST_F(NotesViewChips, SpaceOnASelectedAppFileChipOpensIt)
{
    view->setSelectedRange({start, chip.size()});
    // Space opens the file and is not typed, so the selected chip is not replaced.
    QTest::keyClick(view.get(), Qt::Key_Space);
    ASSERT_EQ(openedFiles.size(), 1u);
    EXPECT_EQ(openedFiles[0].label, "plan.pdf");
    EXPECT_EQ(view->text(), "ab " + chip + " cd");

    QTest::keyClick(view.get(), Qt::Key_Space, Qt::ShiftModifier);
    // Still the one file from before. The typed space replaced the chip, which leaves three spaces
    // between the words.
    EXPECT_EQ(openedFiles.size(), 1u);
    EXPECT_EQ(view->text(), "ab   cd") << "Shift+Space types";
}

TEST_F(NotesViewTest, SpaceOnALinkChipTypes)
{
    focus();
    const QString web = "![Site](https://example.com/page)";
    load(web);
    view->setSelectedRange({0, web.size()});
    // A selected web chip does not take Space as a command, so the space replaces it as it would
    // any selection.
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_TRUE(openedFiles.empty());
    EXPECT_EQ(view->text(), " ");
}

TEST_F(NotesViewChips, ClickingAChipOpensItWithoutTakingFocus)
{
    // SetUp() gave the view focus. It is taken away, and the resulting change is cleared from the
    // log before the click.
    view->clearFocus();
    QApplication::processEvents();
    focusChanges.clear();
    click(centreOf({start, 1}));
    ASSERT_EQ(openedFiles.size(), 1u);
    EXPECT_FALSE(view->hasFocus());
    EXPECT_TRUE(focusChanges.empty());

    // Clicking plain text does take focus, so the lack of it above is due to the chip.
    click(centreOf({0, 1}));
    EXPECT_TRUE(view->hasFocus());
    EXPECT_EQ(focusChanges, (std::vector<bool>{true}));
}

TEST_F(NotesViewChips, HoveringAChipShowsItsTooltipUntilTheMouseLeaves)
{
    QTest::mouseMove(view->viewport(), centreOf({start, 1}));
    ASSERT_TRUE(view->layoutManager().hoveredChip());
    EXPECT_EQ(view->layoutManager().hoveredChip()->reference().label, "plan.pdf");
    EXPECT_EQ(view->toolTip(), "Quick Look");
    // The leave event is sent straight to the viewport, and must clear both the hovered chip and
    // the tooltip.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view->viewport(), &leave);
    EXPECT_FALSE(view->layoutManager().hoveredChip());
    EXPECT_EQ(view->toolTip(), "");
}

TEST_F(NotesViewTest, ALinkOpensOnReleaseAndADragSelectsInstead)
{
    focus();
    load("see [the site](https://example.com/x) now");
    const QPoint onLink = centreOf({indexOf("site"), 2});
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, onLink);
    // Pressing alone must not open the link, since the press may still turn into a drag.
    EXPECT_TRUE(openedUrls.empty());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, onLink);
    ASSERT_EQ(openedUrls.size(), 1u);
    EXPECT_EQ(openedUrls[0], QUrl("https://example.com/x"));

    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, onLink);
    // Moving 30 pixels with the button down makes it a drag: text gets selected, and the count of
    // opened links stays at one.
    QTest::mouseMove(view->viewport(), onLink + QPoint(30, 0));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, onLink + QPoint(30, 0));
    EXPECT_EQ(openedUrls.size(), 1u);
    EXPECT_GT(view->selectedRange().length, 0);
}

TEST_F(NotesViewTest, ADoubleClickOnALinkSelectsTheWord)
{
    focus();
    load("see [the site](https://example.com/x) now");
    const QPoint onLink = centreOf({indexOf("site") + 1, 1});
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, onLink);
    // The length 4 covers "site" alone, without the bracket and address that follow it in the
    // text.
    EXPECT_EQ(view->selectedRange(), (NotesRange{indexOf("site"), 4}));
}

TEST_F(NotesViewTest, ReturnContinuesAList)
{
    focus();
    load("- [x] first");
    view->setSelectedRange({11, 0});
    QTest::keyClick(view.get(), Qt::Key_Return);
    // The new item gets an open box even though the item before it is done.
    EXPECT_EQ(view->text(), "- [x] first\n- [ ] ");
    // The line break and the new list marker are one change, so one undo removes both.
    EXPECT_EQ(reported.size(), 1u);
    view->undo();
    EXPECT_EQ(view->text(), "- [x] first");

    load("plain");
    view->setSelectedRange({5, 0});
    QTest::keyClick(view.get(), Qt::Key_Return, Qt::ShiftModifier);
    // Outside a list, Shift+Return adds a bare line break.
    EXPECT_EQ(view->text(), "plain\n");
}

TEST_F(NotesViewTest, CtrlBAndCtrlIWrapTheSelection)
{
    focus();
    load("one word");
    view->setSelectedRange({4, 4});
    QTest::keyClick(view.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(view->text(), "one **word**");
    view->undo();
    view->setSelectedRange({0, 3});
    QTest::keyClick(view.get(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(view->text(), "*one* word");

    load("one word");
    view->setSelectedRange({4, 4});
    // With Shift or Alt added, Ctrl+B no longer wraps the selection.
    QTest::keyClick(view.get(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(view->text().contains("**")) << "left to the text widget";
}

TEST_F(NotesViewTest, WrapMarkersFollowThePhysicalKeyOnOtherScripts)
{
    // Builds a key press with a given scan code and asks for its marker directly, without a view.
    // No value means that the key does not wrap.
    const auto marker = [](int key, Qt::KeyboardModifiers modifiers, quint32 scanCode) {
        const QKeyEvent event(QEvent::KeyPress, key, modifiers, scanCode, 0, 0);
        return NotesNSTextView::wrapMarker(event);
    };
    EXPECT_EQ(marker(Qt::Key_B, Qt::ControlModifier, 56), "**");
    EXPECT_EQ(marker(Qt::Key_I, Qt::ControlModifier, 31), "*");
    EXPECT_EQ(marker(0x0418, Qt::ControlModifier, 56), "**") << "Cyrillic on the B key";
    EXPECT_EQ(marker(0x0428, Qt::ControlModifier, 31), "*");
    // The same letter gave a marker with scan code 31 and gives none with 40: for letters of
    // another script the physical key decides.
    EXPECT_EQ(marker(0x0428, Qt::ControlModifier, 40), std::nullopt);
    EXPECT_EQ(marker(Qt::Key_K, Qt::ControlModifier, 45), std::nullopt);
    // Control must be the only one of the modifiers: adding Shift or dropping Control gives no
    // marker.
    EXPECT_EQ(marker(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier, 56), std::nullopt);
    EXPECT_EQ(marker(Qt::Key_B, Qt::NoModifier, 56), std::nullopt);

    focus();
    load("x");
    view->setSelectedRange({0, 1});
    // The event carries a letter as its text, yet the selection has to be wrapped and not replaced
    // by that letter.
    QKeyEvent cyrillic(QEvent::KeyPress, 0x0418, Qt::ControlModifier, 56, 0, 0, QString(QChar(0x0438)));
    QApplication::sendEvent(view.get(), &cyrillic);
    EXPECT_EQ(view->text(), "**x**");
}

TEST_F(NotesViewTest, TypingIsUndoneAsARunAndAppliedEditsOneByOne)
{
    focus();
    load("");
    QTest::keyClicks(view.get(), "abc");
    // The applied edit is a step of its own, so the first undo removes the X and the second the
    // whole run "abc".
    EXPECT_TRUE(view->apply({{0, 0}, "X", std::nullopt}));
    view->undo();
    EXPECT_EQ(view->text(), "abc");
    view->undo();
    EXPECT_EQ(view->text(), "");
    EXPECT_FALSE(view->history().canUndo());
    view->redo();
    // One redo brings back one step, the typed run, and not the X applied after it.
    EXPECT_EQ(view->text(), "abc");
}

TEST_F(NotesViewTest, AppliedEditsAreRefusedWhileReadOnlyOrComposing)
{
    focus();
    load("text");
    view->setEditable(false);
    EXPECT_FALSE(view->apply({{0, 0}, "x", std::nullopt}));
    view->setEditable(true);
    view->setSelectedRange({4, 0});
    compose(*view, "k");
    // The edit is refused while preedit text is pending, and accepted below once the composition
    // has been committed.
    EXPECT_FALSE(view->apply({{0, 0}, "x", std::nullopt}));
    commit(*view, "k");
    // The third value is the selection to leave behind: a caret at 1, just after the inserted x.
    EXPECT_TRUE(view->apply({{0, 0}, "x", NotesRange{1, 0}}));
    EXPECT_EQ(view->text(), "xtextk");
    EXPECT_EQ(view->selectedRange(), (NotesRange{1, 0}));
}

TEST_F(NotesViewTest, ThePlaceholderShowsOnlyOnAnEmptyNote)
{
    load("");
    const QImage blank = view->viewport()->grab().toImage();
    view->setPlaceholder("Add notes");
    const QImage withPlaceholder = view->viewport()->grab().toImage();
    EXPECT_NE(blank, withPlaceholder);
    load("x");
    // The placeholder from before is still set, so it is cleared first. The picture then shows the
    // x alone, and setting a placeholder again must not change it.
    view->setPlaceholder("");
    const QImage typed = view->viewport()->grab().toImage();
    view->setPlaceholder("Add notes");
    EXPECT_EQ(view->viewport()->grab().toImage(), typed);
}

// Records the rectangles a widget is asked to repaint.
class PaintLog : public QObject {
public:
    std::vector<QRect> rects;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        // Lets the event go on to the widget. Answering true would stop the painting that is being
        // watched.
        return false;
    }
};

TEST_F(NotesViewTest, TheBlinkingCaretRepaintsOnlyAroundItself)
{
    const int flash = QApplication::cursorFlashTime();
    // The flash time belongs to the whole application, so it is put back however the test ends,
    // also when an ASSERT returns early.
    const auto restoreFlash = qScopeGuard([flash] { QApplication::setCursorFlashTime(flash); });
    // A full cycle of 60 milliseconds shows the caret for 30 and hides it for 30.
    QApplication::setCursorFlashTime(60);
    focus();
    // The box and the chip are on other lines than the caret, so repainting them would show up as
    // rectangles that miss it.
    load("- [ ] one\nsome words on a line\n" + chip + "\n");
    view->setSelectedRange({indexOf("words"), 0});
    // Gives repaints caused by loading and selecting a moment to finish before logging starts.
    QTest::qWait(10);
    PaintLog log;
    view->viewport()->installEventFilter(&log);
    // What reaches the screen around the caret: it shows and hides.
    const QRect caret = view->cursorRect();
    // The screen is grabbed relative to the window, so the caret's place is mapped there from the
    // viewport, with four pixels added on either side.
    const QRect around(view->viewport()->mapTo(view->window(), caret.topLeft() - QPoint(4, 0)),
        QSize(8 + caret.width(), caret.height()));
    std::vector<QImage> seen;
    // Ten looks at least, and more until it has blinked on a slow machine.
    QElapsedTimer sampling;
    sampling.start();
    for (int i = 0; i < 10 || (seen.size() < 2 && sampling.elapsed() < 5000); ++i) {
        QTest::qWait(20);
        // Reads the screen rather than calling grab() on the view, which would render the widget
        // and add paint events of its own to the log.
        const QImage shot = view->screen()
                                ->grabWindow(view->window()->winId(), around.x(), around.y(), around.width(),
                                    around.height())
                                .toImage();
        if (std::find(seen.begin(), seen.end(), shot) == seen.end())
            seen.push_back(shot);
    }
    view->viewport()->removeEventFilter(&log);
    // Two different pictures are expected, caret shown and caret hidden. A third would mean that
    // something else near the caret had changed.
    EXPECT_EQ(seen.size(), 2u);
    ASSERT_FALSE(log.rects.empty());
    for (const QRect& rect : log.rects) {
        // Each repaint has to touch the caret and stay close to its size, so a blink never redraws
        // a whole line or the viewport.
        EXPECT_TRUE(rect.intersects(caret)) << rect.x() << "," << rect.y();
        EXPECT_LT(rect.width(), 20);
        EXPECT_LE(rect.height(), caret.height() + 8);
    }
}

}  // namespace
}  // namespace wendril::editor
