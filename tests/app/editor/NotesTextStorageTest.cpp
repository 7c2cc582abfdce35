/*
 * Checks the storage that keeps a note's text in a QTextDocument and styles it as Markdown. Edits
 * arrive through replaceCharacters or through a cursor on the document, and the tests then read
 * the restyle count, the last styled range and the formats to see how much was styled and with
 * what look. They also cover the text staying exact through the document, the callbacks for edits,
 * and the chips and boxes found at a character. Positions are UTF-16 offsets throughout.
 */
#include "editor/NotesTextStorage.h"

#include "app/editor/NotesEditorFixture.h"
#include "editor/NotesFonts.h"
#include "notes/NotesPrinters.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace wendril::editor {
namespace {

class NotesTextStorageTest : public testing::Test {
protected:
    NotesTextStorage storage{fixture::palette()};

    // Replaces the whole text, so a second load in one test starts from the state the first one
    // left, restyle count included.
    void load(const QString& text) { storage.replaceCharacters({0, storage.length()}, text); }
    // Types like a user would: through a cursor on the document.
    void type(qsizetype at, const QString& text)
    {
        // The edit reaches the storage through the document's own change signals, not through a
        // call to the storage, which is the path real typing takes.
        QTextCursor cursor(storage.document());
        cursor.setPosition(int(at));
        cursor.insertText(text);
    }
    qsizetype indexOf(const QString& needle) const { return storage.string().indexOf(needle); }
};

TEST_F(NotesTextStorageTest, AKeystrokeRestylesOnlyItsLine)
{
    load("one\ntwo\nthree");
    const int before = storage.restyleCount();
    type(5, "X");
    EXPECT_EQ(storage.string(), "one\ntXwo\nthree");
    EXPECT_EQ(storage.restyleCount(), before + 1);
    // The line starts at 4 and "tXwo" has four characters; the fifth is its line break, which
    // belongs to the styled range.
    EXPECT_EQ(storage.lastStyledRange(), (NotesRange{4, 5}));
}

TEST_F(NotesTextStorageTest, AKeystrokeInsideAFencedBlockRestylesTheBlock)
{
    load("intro\n```\ncode\n```\nafter");
    type(indexOf("code") + 1, "x");
    // The block starts after "intro" and its break, at 6. Its three lines now take 4, 6 and 4
    // characters with their breaks, which makes 14.
    EXPECT_EQ(storage.lastStyledRange(), (NotesRange{6, 14}));
}

TEST_F(NotesTextStorageTest, TouchingFenceLinesRestylesEverything)
{
    load("a\n``\nb");
    // Position 4 is the end of the second line. The insertion turns it into a fence, which changes
    // the meaning of the lines after it, so styling one line would leave old looks behind.
    type(4, "`");  // the third backtick: one fence line more
    EXPECT_EQ(storage.lastStyledRange(), (NotesRange{0, storage.length()}));

    load("a\n```\nb\n```\nc\nd");
    type(5, "js");  // the info string of an existing fence
    EXPECT_EQ(storage.lastStyledRange(), (NotesRange{0, storage.length()}));
    type(storage.length(), "e");  // a plain line after the block
    // The last line is now "de", two characters with no break after it. Being below a closed fence
    // does not widen the pass.
    EXPECT_EQ(storage.lastStyledRange(), (NotesRange{storage.length() - 2, 2}));
}

TEST_F(NotesTextStorageTest, ANoteTooLongToStyleShowsPlainUntilItIsShortAgain)
{
    const QString head = QStringLiteral("# Title\n- [ ] box\n");
    // The tail alone is as long as the limit, so together with the head the note is certainly past
    // it.
    const QString tail(NotesTextStorage::longestStyledLength, u'a');
    load(head);
    ASSERT_FALSE(storage.isPlain());
    ASSERT_TRUE(storage.box(indexOf("[ ]")));

    // Past the limit: one pass clears every look, and edits style nothing.
    type(storage.length(), tail);
    EXPECT_TRUE(storage.isPlain());
    EXPECT_FALSE(storage.box(indexOf("[ ]")));
    // The title and the body line now have the same size, so the heading look is really gone and
    // not just no longer updated.
    EXPECT_EQ(storage.format(0).font().pixelSize(), storage.format(indexOf("box")).font().pixelSize());
    const int restyles = storage.restyleCount();
    // Neither an edit nor an explicit request may start a pass while the note is plain, so the
    // count must stand still.
    type(2, "x");
    storage.restyleAll();
    EXPECT_EQ(storage.restyleCount(), restyles);

    // Short again: the whole note gets its looks back.
    QTextCursor cursor(storage.document());
    // One more than the head's length because of the "x" typed into the title above; the selection
    // covers just the long tail.
    cursor.setPosition(int(head.size() + 1));
    cursor.setPosition(int(storage.length()), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    EXPECT_FALSE(storage.isPlain());
    EXPECT_EQ(storage.lastStyledRange(), (NotesRange{0, storage.length()}));
    EXPECT_TRUE(storage.box(indexOf("[ ]")));

    // A long note loaded whole is plain from the start, without a pass.
    const int before = storage.restyleCount();
    load(head + tail);
    EXPECT_TRUE(storage.isPlain());
    // The short note's looks went with its text when it was replaced, so there is nothing left to
    // clear, unlike when typing crossed the limit.
    EXPECT_EQ(storage.restyleCount(), before);
    EXPECT_FALSE(storage.box(indexOf("[ ]")));
}

// While an input method composes, its text changes with every key, so passes are held back and
// made up for by a single one over the whole note.
TEST_F(NotesTextStorageTest, CompositionDefersStylingToOneWholePass)
{
    load("hello\nworld");
    storage.setComposing(true);
    const int before = storage.restyleCount();
    type(3, "\u3042");
    EXPECT_EQ(storage.restyleCount(), before);
    // Asking early must not use up the pending pass either: the count still rises by one once
    // composition has ended.
    storage.restyleIfPending();  // still composing
    EXPECT_EQ(storage.restyleCount(), before);

    storage.setComposing(false);
    storage.restyleIfPending();
    EXPECT_EQ(storage.restyleCount(), before + 1);
    EXPECT_EQ(storage.lastStyledRange(), (NotesRange{0, storage.length()}));
    // The pass above settled the debt, so asking again does nothing.
    storage.restyleIfPending();
    EXPECT_EQ(storage.restyleCount(), before + 1);
}

TEST_F(NotesTextStorageTest, OnlyRealChangesOfPaletteProviderOrBoxesRestyle)
{
    // The new palette is kept all the same: setting Dark again after the load below counts as no
    // change.
    storage.setPalette(fixture::palette(NotesAppearance::Dark));  // empty text: nothing at all
    EXPECT_EQ(storage.restyleCount(), 0);
    load("- [ ] task");
    const int loaded = storage.restyleCount();
    // All three values are already in force, Dark from above and the other two from construction.
    storage.setPalette(fixture::palette(NotesAppearance::Dark));
    storage.setProvider(std::nullopt);
    storage.setTogglesBoxes(true);
    EXPECT_EQ(storage.restyleCount(), loaded);

    storage.setPalette(fixture::palette(NotesAppearance::Light));
    storage.setProvider(IntegrationProvider::Linear);
    storage.setTogglesBoxes(false);
    // Each setter that changes something runs its own whole pass; the three are not gathered into
    // one.
    EXPECT_EQ(storage.restyleCount(), loaded + 3);
    EXPECT_EQ(storage.lastStyledRange(), (NotesRange{0, storage.length()}));
}

TEST_F(NotesTextStorageTest, BoxesCarryTheArrowWhileTheyCannotBeToggled)
{
    load("- [ ] task");
    // Position 2 is the opening bracket of the box.
    EXPECT_EQ(storage.cursorShape(2), Qt::PointingHandCursor);
    storage.setTogglesBoxes(false);
    EXPECT_EQ(storage.cursorShape(2), Qt::ArrowCursor);
    storage.setTogglesBoxes(true);
    EXPECT_EQ(storage.cursorShape(2), Qt::PointingHandCursor);
}

// QTextDocument turns every kind of line break into a block boundary, so the storage has to
// remember which characters stood there. Losing them would rewrite a note's line ends as soon as
// it is opened.
TEST_F(NotesTextStorageTest, TheTextKeepsItsOwnLineBreaks)
{
    const QString text = "one\r\ntwo\rthree\u2029four\nfive";
    load(text);
    EXPECT_EQ(storage.string(), text) << storage.string().toStdString();
    // Inserts just before the lone carriage return. The breaks on both sides must stay with their
    // own lines.
    type(indexOf("two") + 3, "!");
    EXPECT_EQ(storage.string(), "one\r\ntwo!\rthree\u2029four\nfive");
}

// Covers characters that QTextDocument treats specially: U+2028 is a line break inside a block,
// U+FDD0 and U+FDD1 are its own frame marks, and U+FFFC stands for an embedded object. If one were
// dropped or replaced, every later offset would be wrong.
TEST_F(NotesTextStorageTest, OddCharactersKeepTheirPlaces)
{
    QString text = QStringLiteral("a\u2028b\uFDD0c\uFDD1d\uFFFCe\r\n\r\nf");
    text += QChar(0);
    // The paperclip lies outside the basic plane and takes two UTF-16 units, both of which count
    // in offsets and in the length.
    text += QStringLiteral("g \U0001F4CE h");
    load(text);
    EXPECT_EQ(storage.string(), text);
    type(storage.length(), "!");
    EXPECT_EQ(storage.string(), text + "!");
    type(1, "?");
    EXPECT_EQ(storage.string().left(3), "a?\u2028");
    EXPECT_EQ(storage.length(), text.size() + 2);
}

// Styling changes formats in the same document that the user edits. It must not be reported as a
// text change, or a pass would look like typing, and it must leave nothing on the undo stack.
TEST_F(NotesTextStorageTest, StylingIsNoEditOfItsOwn)
{
    int edits = 0;
    storage.onTextReplaced = [&](qsizetype, const QString&, const QString&) { ++edits; };
    load("# Title\n- [x] done");
    EXPECT_EQ(edits, 1);
    storage.restyleAll();
    storage.setPalette(fixture::palette(NotesAppearance::Dark));
    EXPECT_EQ(edits, 1);
    EXPECT_FALSE(storage.document()->isUndoAvailable());
}

TEST_F(NotesTextStorageTest, EditsAreReportedWithTheirRange)
{
    load("abc\ndef");
    std::vector<std::pair<NotesRange, qsizetype>> seen;
    // The range is the one after the edit and the delta is the change in length, so a removal
    // reports an empty range at its start.
    storage.onCharactersEdited = [&](NotesRange range, qsizetype delta) { seen.push_back({range, delta}); };
    type(2, "XY");
    QTextCursor cursor(storage.document());
    cursor.setPosition(1);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::pair<NotesRange, qsizetype>{{2, 2}, 2}));
    // The text was "abXYc" before the break; removing positions 1 to 4 takes "bXYc" and leaves
    // nothing at 1.
    EXPECT_EQ(seen[1], (std::pair<NotesRange, qsizetype>{{1, 0}, -4}));
    EXPECT_EQ(storage.string(), "a\ndef");
}

// What the passes give a character, read back from the document.
struct Look {
    QFont font;
    QColor foreground;
    bool operator==(const Look&) const = default;
};

class NotesTextStorageLooks : public NotesTextStorageTest {
protected:
    // Format at the first place where the needle occurs, moved by offset. A missing needle is
    // reported with EXPECT because GoogleTest's ASSERT macros cannot be used in a function that
    // returns a value.
    QTextCharFormat at(const QString& needle, qsizetype offset = 0)
    {
        const qsizetype index = indexOf(needle);
        EXPECT_GE(index, 0) << needle.toStdString();
        return storage.format(index + offset);
    }
    QColor color(const NotesColor& color) const { return qtColor(color); }
};

TEST_F(NotesTextStorageLooks, HeadingsBodyAndEmphasis)
{
    const NotesPalette palette = fixture::palette();
    load("# Big **bold**\n##### Five\nplain *it*");
    EXPECT_EQ(at("Big").font().pixelSize(), 18);
    EXPECT_EQ(at("Big").font().weight(), QFont::DemiBold);
    EXPECT_EQ(at("bold").font().pixelSize(), 18) << "emphasis keeps the heading's size";
    EXPECT_EQ(at("bold").font().weight(), QFont::Bold);
    EXPECT_EQ(at("Five").font().pixelSize(), 14) << "past the list: the last heading font";
    EXPECT_EQ(at("plain").font().pixelSize(), 14);
    EXPECT_EQ(at("plain").foreground().color(), color(palette.textPrimary));
    EXPECT_TRUE(at("it").font().italic());
    EXPECT_EQ(at("*it").foreground().color(), color(palette.textTertiary)) << "markers are symbols";

    // With no heading fonts at all a heading falls back to the body look, size and weight both.
    NotesPalette noHeadings = palette;
    noHeadings.headingFonts.clear();
    storage.setPalette(noHeadings);
    EXPECT_EQ(at("Big").font().pixelSize(), 14);
    EXPECT_EQ(at("Big").font().weight(), QFont::Normal);
}

TEST_F(NotesTextStorageLooks, CodeQuotesDoneTasksAndStrikes)
{
    const NotesPalette palette = fixture::palette();
    load("```\nlet x\n```\n> quoted\n- [x] finished\nsome `tick` ~~gone~~");
    const QFontMetricsF code(at("let").font());
    // Narrow and wide letters take the same room only in a fixed-pitch font, so this proves the
    // code font without naming one, whatever is installed.
    EXPECT_NEAR(code.horizontalAdvance(QStringLiteral("iiii")), code.horizontalAdvance(QStringLiteral("MMMM")), 0.05);
    EXPECT_EQ(at("let").background().color(), color(palette.codeBackground));
    EXPECT_EQ(at("```").foreground().color(), color(palette.textTertiary));
    EXPECT_EQ(at("quoted").foreground().color(), color(palette.textSecondary));
    EXPECT_EQ(at("finished").foreground().color(), color(palette.textSecondary));
    EXPECT_EQ(at("tick").background().color(), color(palette.codeBackground));
    EXPECT_TRUE(at("gone").fontStrikeOut());
    EXPECT_EQ(at("gone").foreground().color(), color(palette.textSecondary));
    // The paragraph around the inline code must have no brush, so the code background ends with
    // the code.
    EXPECT_FALSE(at("some").background().style() != Qt::NoBrush);
}

TEST_F(NotesTextStorageLooks, LinksAndBoxesCarryTheirProperties)
{
    const NotesPalette palette = fixture::palette();
    load("- [ ] see [site](https://example.com/a)\n- [x] done");
    EXPECT_EQ(at("site").foreground().color(), color(palette.accentText));
    EXPECT_EQ(storage.link(indexOf("site")), QUrl("https://example.com/a"));
    EXPECT_EQ(storage.cursorShape(indexOf("site")), Qt::PointingHandCursor);
    EXPECT_FALSE(storage.link(indexOf("see")));
    EXPECT_EQ(at("https").font().pixelSize(), 12) << "the link target is small";

    // Position 3 is the middle of the box. Asking for any of its characters returns the whole
    // three-character range starting at 2.
    const auto open = storage.box(3);
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->done);
    EXPECT_EQ(open->range, (NotesRange{2, 3}));
    // The bracket characters stay in the text but are fully transparent, since the box is painted
    // in their place.
    EXPECT_EQ(at("[ ]").foreground().color().alpha(), 0);
    const auto done = storage.box(indexOf("[x]") + 2);
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->done);
    // The dash of the list item is not part of the box.
    EXPECT_FALSE(storage.box(0));
}

TEST_F(NotesTextStorageLooks, ListItemsHangUnderTheirText)
{
    load("- item\nplain");
    const QTextBlock item = storage.document()->findBlockByNumber(0);
    // The indent is as wide as "- " in the body font. A left margin moves the whole item in and an
    // equal negative text indent brings its first line back out, so wrapped lines start under the
    // item's text.
    const double prefix = QFontMetricsF(qtFont(fixture::palette().bodyFont)).horizontalAdvance("- ");
    EXPECT_DOUBLE_EQ(item.blockFormat().leftMargin(), prefix);
    EXPECT_DOUBLE_EQ(item.blockFormat().textIndent(), -prefix);
    EXPECT_EQ(storage.document()->findBlockByNumber(1).blockFormat().leftMargin(), 0);

    // The line stops being a list item: the indent goes.
    QTextCursor cursor(storage.document());
    cursor.setPosition(0);
    // Removes the dash, which leaves a plain line. Block formats stay until something resets them,
    // so the pass has to clear the margin itself.
    cursor.deleteChar();
    EXPECT_EQ(storage.document()->findBlockByNumber(0).blockFormat().leftMargin(), 0);
}

// The advance of the characters of `range` as laid out.
double advance(QTextDocument* document, NotesRange range)
{
    // Very wide, so that the text does not wrap: the two x positions below are comparable only on
    // the same layout line. The range must also stay within one block.
    document->setTextWidth(10000);
    document->documentLayout();  // lays the document out
    const QTextBlock block = document->findBlock(int(range.location));
    QTextLayout* layout = block.layout();
    // QTextLayout counts from the start of its block, so the document positions are shifted by the
    // block's position.
    const QTextLine line = layout->lineForTextPosition(int(range.location - block.position()));
    return line.cursorToX(int(range.end() - block.position())) - line.cursorToX(int(range.location - block.position()));
}

TEST_F(NotesTextStorageTest, ChipsAreMeasuredFromTheirLabel)
{
    const NotesPalette palette = fixture::palette();
    const QFont small = qtFont(palette.smallFont);
    const FileReference app{"notes.txt", false, FileReference::Opens::wendrilFile("x")};
    const NotesChip chip(app, palette);
    // Rounded up to whole pixels, so the label is never given less room than it needs.
    const double measured = std::ceil(QFontMetricsF(small).horizontalAdvance("notes.txt"));
    EXPECT_EQ(chip.nameWidth(), measured);
    // The fixed parts come to 28, so a label measured at 60 would give a chip 88 wide.
    EXPECT_EQ(chip.width(), measured + 2 * 4 + 12 + 2 * 4);
    EXPECT_FALSE(chip.hasArrow());

    // The same label, but opening a web address: the chip gains an arrow and one gap beside it,
    // and nothing else may change its width.
    const NotesChip web({"notes.txt", false, FileReference::Opens::link(QUrl("https://example.com"))}, palette);
    EXPECT_EQ(web.width(), chip.width() + palette.chipGap + palette.chipArrowSize);

    const NotesChip longName({QString(200, u'w'), false, FileReference::Opens::nothing()}, palette);
    // A name of 200 letters is held to the palette's maximum width.
    EXPECT_EQ(longName.nameWidth(), palette.chipMaxNameWidth);
    // sameAs compares what two chips show, not whether they are one object.
    EXPECT_TRUE(chip.sameAs(NotesChip(app, palette)));
    EXPECT_FALSE(chip.sameAs(web));
}

// The reference's characters stay in the text, so their advance must be stretched or squeezed to
// the chip's width; otherwise the text after the chip would overlap it or leave a hole.
TEST_F(NotesTextStorageTest, AChipRunAdvancesByExactlyTheChipsWidth)
{
    // The second name has an umlaut, a possible "ffi" ligature and an emoji, whose shaping can
    // make the run's width differ from the sum of its characters.
    for (const QString& name : {QStringLiteral("report.pdf"), QStringLiteral("Übersicht ffi 📎.png")}) {
        const QString reference = fixture::appFile(name);
        // The chip stands in a heading, so the larger heading font must not change its width.
        load("# See " + reference + " now");
        const qsizetype start = indexOf("[");
        const auto found = storage.chip(start);
        ASSERT_TRUE(found) << name.toStdString();
        EXPECT_EQ(found->range, (NotesRange{start, reference.size()}));
        // The layout works in fractions of a pixel, so the two widths may differ by a little over
        // half of one.
        EXPECT_NEAR(advance(storage.document(), found->range), found->chip->width(), 0.6) << name.toStdString();
        EXPECT_EQ(found->chip->reference().label, name);
        EXPECT_EQ(storage.format(start + 3).foreground().color().alpha(), 0);
    }
}

// Over a chip the pointing hand shows only where the chip opens something:
// an attachment does, an image with no address to go to does not.
TEST_F(NotesTextStorageTest, AChipThatOpensNothingKeepsTheArrow)
{
    load(fixture::appFile("report.pdf") + " and ![shot.png](shot.png)");
    const auto attachment = storage.chip(1);
    ASSERT_TRUE(attachment);
    EXPECT_EQ(storage.cursorShape(1), Qt::PointingHandCursor);
    const qsizetype image = indexOf("![");
    // A reference that opens nothing is still shown as a chip; only its cursor differs.
    const auto still = storage.chip(image + 1);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->chip->reference().opens.kind, FileReference::Opens::Kind::Nothing);
    EXPECT_EQ(storage.cursorShape(image + 1), Qt::ArrowCursor);
}

TEST_F(NotesTextStorageTest, ChipAtAnswersTheWholeRunAndNothingOutside)
{
    const QString reference = fixture::appFile("a.txt");
    load(reference + " tail");
    EXPECT_FALSE(storage.chip(-1));
    EXPECT_FALSE(storage.chip(storage.length()));
    // The run's end is exclusive: the first character after the reference has no chip.
    EXPECT_FALSE(storage.chip(reference.size()));
    const auto first = storage.chip(0);
    ASSERT_TRUE(first);
    for (qsizetype i = 0; i < reference.size(); ++i) {
        const auto found = storage.chip(i);
        ASSERT_TRUE(found) << i;
        EXPECT_EQ(found->range, (NotesRange{0, reference.size()})) << i;
        // Every position in the run answers with the same chip object, not with equal copies.
        EXPECT_EQ(found->chip, first->chip) << i;
    }
    EXPECT_FALSE(storage.chipStartingBefore(0));
    // The chip starts at 0, which is before 1 but not before 0.
    EXPECT_TRUE(storage.chipStartingBefore(1));
    EXPECT_EQ(storage.cursorShape(0), Qt::PointingHandCursor);

    // Every pass makes new chips.
    storage.restyleAll();
    EXPECT_NE(storage.chip(0)->chip, first->chip);
    // The earlier answer is still read here after the pass, so the chip in it has to outlive its
    // replacement in the storage.
    EXPECT_TRUE(storage.chip(0)->chip->sameAs(*first->chip));
}

}  // namespace
}  // namespace wendril::editor
