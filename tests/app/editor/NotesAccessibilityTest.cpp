/*
 * Checks how a note is presented to screen readers, first from plain text and then through a live
 * view. The table rows feed text to the box listing and compare bracket ranges, states and labels.
 * The view tests load a note, ask Qt for the view's accessible interface, press or select through
 * it, and look at the view's own text or selection to see what came of it. The later tests read
 * the same view through its text interface, with the caret moved by arrow keys.
 */
#include "editor/NotesAccessibility.h"

#include "app/editor/NotesViewFixture.h"
#include "notes/NotesPrinters.h"
#include "support/TestValues.h"

#include <QAccessible>
#include <QTest>

namespace wendril::editor {

inline void PrintTo(const NotesBoxAccessibility& box, std::ostream* out)
{
    *out << "{";
    PrintTo(box.range, out);
    *out << (box.done ? " done " : " open ");
    ::PrintTo(box.itemText, out);
    *out << "}";
}

namespace {

struct BoxesRow {
    std::string name;
    QString text;
    std::vector<NotesBoxAccessibility> expected;
};

class NotesAccessibilityBoxes : public testing::TestWithParam<BoxesRow> {};

TEST_P(NotesAccessibilityBoxes, ListsTheTasksBoxes)
{
    EXPECT_EQ(NotesAccessibility::boxes(GetParam().text), GetParam().expected);
}

// An expected range is the location and length of the brackets, counted from the start of the
// whole text. In the indented row the second line starts at 2, so three spaces, a dash and a space
// put its bracket at 7; the tab line starts at 13 and has its bracket at 16. In the CRLF row the
// break counts as two characters, which gives 11, and the carriage return stays out of the label.
INSTANTIATE_TEST_SUITE_P(Rows, NotesAccessibilityBoxes,
    testing::Values(BoxesRow{"done_task", "- [x] two words", {{{2, 3}, true, "two words"}}},
        BoxesRow{"empty_task", "- [ ] ", {{{2, 3}, false, ""}}},
        BoxesRow{"bullet_numbered_and_paragraph", "- item\n1. one\nsay [ ] here", {}},
        BoxesRow{"indented_by_spaces_and_tab", "a\n   - [ ] b\n\t* [X] c",
            {{{7, 3}, false, "b"}, {{16, 3}, true, "c"}}},
        BoxesRow{"inside_a_fence", "```\n- [ ] code\n```", {{{6, 3}, false, "code"}}},
        BoxesRow{"crlf_lines", "- [ ] a\r\n- [x] b", {{{2, 3}, false, "a"}, {{11, 3}, true, "b"}}}),
    ::wendril::test::RowName());

using fixture::NotesViewTest;

// Asks for the interface afresh at each call and can return null, so callers assert before they
// use the box.
QAccessibleInterface* boxElement(NotesNSTextView& view, int index)
{
    QAccessibleInterface* notes = QAccessible::queryAccessibleInterface(&view);
    return notes ? notes->child(index) : nullptr;
}

TEST_F(NotesViewTest, BoxesAreAccessibleCheckBoxesOfTheView)
{
    load("- [x] two words\n- [ ] \nplain");
    QAccessibleInterface* notes = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->text(QAccessible::Name), "Notes");
    ASSERT_EQ(notes->childCount(), 2);

    QAccessibleInterface* done = notes->child(0);
    EXPECT_EQ(done->role(), QAccessible::CheckBox);
    EXPECT_EQ(done->text(QAccessible::Name), "two words");
    EXPECT_EQ(done->text(QAccessible::Value), "1");
    EXPECT_TRUE(done->state().checked);
    EXPECT_FALSE(done->state().disabled);
    EXPECT_EQ(done->text(QAccessible::Help), "");
    EXPECT_EQ(done->parent(), notes);
    EXPECT_EQ(notes->indexOfChild(done), 0);
    // Accessible rectangles are in screen coordinates, so the viewport rectangle of the brackets
    // is mapped to global ones before the comparison.
    EXPECT_EQ(done->rect(), QRect(view->viewport()->mapToGlobal(view->pointer().viewportRect({2, 3}).topLeft()),
                                view->pointer().viewportRect({2, 3}).size()));

    QAccessibleInterface* open = notes->child(1);
    // A box whose item has no text still needs a name, so it gets a general one.
    EXPECT_EQ(open->text(QAccessible::Name), "Checkbox");
    EXPECT_EQ(open->text(QAccessible::Value), "0");

    open->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(view->text(), "- [x] two words\n- [x] \nplain");
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_TRUE(notes->child(1)->state().checked) << "made afresh for the new text";
}

TEST_F(NotesViewTest, BoxesOfAReadOnlyNoteCannotBePressed)
{
    load("- [ ] task");
    view->setEditable(false);
    // Built straight from the listing, so that the result of the press itself can be checked.
    NotesBoxAccessibilityElement element(NotesAccessibility::boxes(view->text())[0], view.get());
    EXPECT_TRUE(element.state().disabled);
    EXPECT_EQ(element.text(QAccessible::Help), "Not editable");
    EXPECT_FALSE(element.performPress());
    EXPECT_EQ(view->text(), "- [ ] task");
    ASSERT_NE(boxElement(*view, 0), nullptr);
    EXPECT_TRUE(boxElement(*view, 0)->state().disabled);
}

TEST_F(NotesViewTest, ATaskInsideCodeIsListedButCannotBePressed)
{
    load("```\n- [ ] code\n```");
    ASSERT_NE(boxElement(*view, 0), nullptr);
    NotesBoxAccessibilityElement element(NotesAccessibility::boxes(view->text())[0], view.get());
    EXPECT_FALSE(element.performPress());
    EXPECT_EQ(view->text(), "```\n- [ ] code\n```");
}

TEST_F(NotesViewTest, AnElementOutlivesItsViewHarmlessly)
{
    load("- [ ] task");
    NotesBoxAccessibilityElement element(NotesAccessibility::boxes(view->text())[0], view.get());
    EXPECT_FALSE(element.rect().isEmpty());
    // The element lives on here after its view is gone, so its calls must answer empty, false or
    // null without reaching for the view.
    view.reset();
    EXPECT_EQ(element.rect(), QRect());
    EXPECT_FALSE(element.performPress());
    EXPECT_EQ(element.parent(), nullptr);
}

}  // namespace
}  // namespace wendril::editor

namespace wendril::editor {
namespace {

// The line a screen reader speaks where the caret stands: the line at the
// caret, read run by run of its text attributes, as the desktop's screen
// reader joins them.
QString spokenLine(QAccessibleTextInterface* text)
{
    int lineStart = 0;
    int lineEnd = 0;
    text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &lineStart, &lineEnd);
    QString spoken;
    int start = lineStart;
    int end = lineStart;
    for (int offset = lineStart; offset < lineEnd;) {
        int runStart = 0;
        int runEnd = 0;
        text->attributes(offset, &runStart, &runEnd);
        if (offset == lineStart)
            start = std::max(runStart, offset);
        end = runEnd;
        // Moves on by at least one character, so an empty run cannot loop for ever. The end keeps
        // the run's own answer, so a last run reported one short loses the line's last character
        // in what is heard.
        offset = std::max(runEnd, offset + 1);
    }
    // A run may reach past the line, so its end is cut to the line's.
    spoken = text->text(start, std::min(end, lineEnd));
    while (spoken.endsWith(QLatin1Char('\n')))
        spoken.chop(1);
    return spoken;
}

// Each line is heard whole as the arrows come to it, its last character
// too.
TEST_F(NotesViewTest, EachLineIsHeardWholeAsTheArrowsComeToIt)
{
    load("Plan\n- [ ] call Sam\n40");
    view->setFocus();
    view->setSelectedRange({0, 0});
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(view.get())->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(spokenLine(text), "Plan");
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(spokenLine(text), "- [ ] call Sam");
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(spokenLine(text), "40");
}

TEST_F(NotesViewTest, TheNotesReadAsEditableText)
{
    load("- [ ] call Sam\nplain words");
    QAccessibleInterface* notes = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_NE(notes, nullptr);
    QAccessibleTextInterface* text = notes->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), view->text().size());
    EXPECT_EQ(text->text(6, 14), "call Sam");
    EXPECT_TRUE(notes->state().editable);
    // The text interface takes a start and an end, the view a location and a length: 15 to 20 is
    // the range at 15 of length 5, the word "plain".
    text->setSelection(0, 15, 20);
    EXPECT_EQ(view->selectedRange(), (NotesRange{15, 5}));
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(15, 20));
    view->setEditable(false);
    EXPECT_TRUE(notes->state().readOnly);
}

}  // namespace
}  // namespace wendril::editor
