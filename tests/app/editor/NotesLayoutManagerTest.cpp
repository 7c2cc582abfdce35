/*
 * Checks how chips and task boxes are coloured, drawn and placed. The first fixture joins a text
 * storage to a layout manager without a view: the storage finds the chips, and the manager answers
 * fill colours and the ranges to redraw when the hover moves. The second paints single chips and
 * boxes on a blank image and samples pixels. The last test uses the full view, because line breaks
 * depend on its width.
 */
#include "editor/NotesLayoutManager.h"

#include "app/editor/NotesViewFixture.h"
#include "editor/NotesFonts.h"
#include "notes/NotesPrinters.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>

namespace wendril::editor {
namespace {

class NotesLayoutManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        storage.document()->setTextWidth(2000);
        // The app file chip comes first so that its range starts at 0, which the selection ranges
        // in the tests rely on.
        storage.replaceCharacters({0, 0}, app + " and " + nothing + " and " + web);
    }
    NotesTextStorage::ChipAt chipOf(const QString& reference) const
    {
        // The result is dereferenced unchecked, so the reference must be in the text and must be
        // recognised as a chip.
        return *storage.chip(storage.string().indexOf(reference));
    }

    // Members are built in this order: the storage needs the palette and the layout needs the
    // storage. The strings come last, which is fine because SetUp() reads them after construction.
    const NotesPalette palette = fixture::palette();
    NotesTextStorage storage{palette};
    NotesLayoutManager layout{storage};
    const QString app = fixture::appFile("plan.pdf");
    const QString nothing = "![](ftp://host/pic.png)";
    const QString web = "![Site](https://example.com/page)";
};

TEST_F(NotesLayoutManagerTest, AChipWhollySelectedTakesTheSelectionColour)
{
    const auto chip = chipOf(app);
    const QColor selection(Qt::magenta);
    const auto fill = [&](NotesRange selected) {
        return layout.chipFill(*chip.chip, chip.range, {selected, selection});
    };
    EXPECT_EQ(fill({0, chip.range.length}), selection);
    EXPECT_EQ(fill({0, storage.length()}), selection);
    // The range starts at 1 and so misses the chip's first character, although it reaches one past
    // its end.
    EXPECT_EQ(fill({1, chip.range.length}), qtColor(palette.chipBackground)) << "only part of it";
    EXPECT_EQ(fill({0, 0}), qtColor(palette.chipBackground));
}

TEST_F(NotesLayoutManagerTest, HoverShowsOnlyOnChipsThatOpenSomething)
{
    const auto opening = chipOf(app);
    const auto inert = chipOf(nothing);
    // The answer lists the ranges to redraw: here one chip, as nothing was hovered before.
    EXPECT_EQ(layout.setHoveredChip(opening.chip), (std::vector<NotesRange>{opening.range}));
    EXPECT_EQ(layout.chipFill(*opening.chip, opening.range, {}), qtColor(palette.chipHover));
    // Moving to another chip redraws both.
    EXPECT_EQ(layout.setHoveredChip(inert.chip), (std::vector<NotesRange>{opening.range, inert.range}));
    // A chip that opens nothing still becomes the hovered one and is listed for redrawing, but it
    // keeps its plain background.
    EXPECT_EQ(layout.chipFill(*inert.chip, inert.range, {}), qtColor(palette.chipBackground));
    // Hovering the same chip again changes nothing, so there is nothing to redraw.
    EXPECT_TRUE(layout.setHoveredChip(inert.chip).empty());
}

TEST_F(NotesLayoutManagerTest, ARestyledChipLosesItsHoverUntilTheMouseMoves)
{
    const auto before = chipOf(app);
    layout.setHoveredChip(before.chip);
    // Restyling replaces the chip objects. The hover belongs to the old object, which "before"
    // keeps alive, so its pointer can still be looked up and is found to have no range.
    storage.restyleAll();
    const auto after = chipOf(app);
    EXPECT_FALSE(layout.range(before.chip.get()));
    EXPECT_EQ(layout.chipFill(*after.chip, after.range, {}), qtColor(palette.chipBackground));
    // The old chip has no place in the text any more, so the new range alone is returned.
    EXPECT_EQ(layout.setHoveredChip(after.chip), (std::vector<NotesRange>{after.range}));
}

// Draws one chip or box on a white square and answers the picture.
class NotesDrawing : public testing::Test {
protected:
    QImage canvas() const
    {
        QImage image(400, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        return image;
    }
    const NotesPalette palette = fixture::palette();
};

TEST_F(NotesDrawing, AChipsBackgroundLeavesHalfAGapAtEachEnd)
{
    const NotesChip chip({"plan.pdf", false, FileReference::Opens::link(QUrl("https://x.example"))}, palette);
    QImage image = canvas();
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&image);
        NotesLayoutManager::drawChip(painter, chip, QRectF(100, 10, chip.width(), 20), palette, Qt::red);
    }
    // The chip spans x from 100 to 100 + width. One pixel in from either end is still white, and
    // four pixels in is filled. Row 20 is the middle of the 20 pixel high rectangle.
    EXPECT_EQ(image.pixelColor(101, 20), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(104, 20), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(int(100 + chip.width() - 4), 20), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(int(100 + chip.width() - 1), 20), QColor(Qt::white));
}

TEST_F(NotesDrawing, OnlyChipsThatLeaveTheAppShowAnArrow)
{
    // Counts the pixels that are not white where the arrow would be. The chip is filled white on a
    // white canvas, so its background adds nothing to the count.
    const auto arrowInk = [&](const FileReference::Opens& opens) {
        const NotesChip chip({"a.txt", false, opens}, palette);
        QImage image = canvas();
        {
            QPainter painter(&image);
            NotesLayoutManager::drawChip(painter, chip, QRectF(0, 10, chip.width(), 20), palette, Qt::white);
        }
        // The arrow's square: after the name and a gap.
        const double x = palette.chipGap * 0.5 + palette.chipPadding + palette.chipIconSize + palette.chipGap
            + chip.nameWidth() + palette.chipGap;
        int inked = 0;
        for (int px = int(x); px < int(x + palette.chipArrowSize); ++px) {
            // Rows 15 to 24 lie around the chip's middle at 20.
            for (int py = 15; py < 25; ++py)
                inked += image.pixelColor(px, py) != QColor(Qt::white);
        }
        return inked;
    };
    EXPECT_GT(arrowInk(FileReference::Opens::link(QUrl("https://x.example"))), 0);
    EXPECT_GT(arrowInk(FileReference::Opens::task(IntegrationProvider::Linear)), 0);
    EXPECT_EQ(arrowInk(FileReference::Opens::wendrilFile("id")), 0);
    EXPECT_EQ(arrowInk(FileReference::Opens::nothing()), 0);
}

TEST_F(NotesDrawing, PicturesAndOtherFilesHaveTheirOwnIcons)
{
    const auto icon = [&](bool isImage) {
        // Both chips have the same name and target, and the picture is cut down to the icon's
        // square, so a difference can come from the icon alone.
        const NotesChip chip({"a", isImage, FileReference::Opens::nothing()}, palette);
        QImage image = canvas();
        {
            QPainter painter(&image);
            NotesLayoutManager::drawChip(painter, chip, QRectF(0, 10, chip.width(), 20), palette, Qt::white);
        }
        const int x = int(palette.chipGap * 0.5 + palette.chipPadding);
        return image.copy(x, 14, int(palette.chipIconSize), int(palette.chipIconSize));
    };
    EXPECT_NE(icon(true), icon(false));
}

TEST_F(NotesDrawing, DoneBoxesAreFilledAndOpenOnesOutlined)
{
    QImage image = canvas();
    {
        QPainter painter(&image);
        NotesLayoutManager::drawBox(painter, true, QRectF(10, 10, 20, 20), palette);
        NotesLayoutManager::drawBox(painter, false, QRectF(60, 10, 20, 20), palette);
    }
    const double half = palette.boxSize / 2;
    // The box is centred in its rectangle, here at 20, 20. Sampling two pixels inside its left
    // edge finds the fill and stays clear of the check mark.
    EXPECT_EQ(image.pixelColor(int(20 - half + 2), 20), qtColor(palette.accentPrimary).toRgb());
    EXPECT_NE(image.pixelColor(20, 20), QColor(Qt::white)) << "the check mark or the fill";
    EXPECT_EQ(image.pixelColor(70, 20), QColor(Qt::white));
    // The open box is centred at 70: white in the middle, with the outline one pixel inside its
    // left edge.
    EXPECT_NE(image.pixelColor(int(70 - half + 1), 20), QColor(Qt::white));
}

using fixture::NotesViewTest;

TEST_F(NotesViewTest, AChipThatDoesNotFitMovesToTheNextLineWhole)
{
    const QString chip = fixture::appFile("a rather long file name.pdf");
    QString words;
    // Eighty times five characters, enough to wrap at the widths below, so the chip follows text
    // that breaks differently at each width.
    while (words.size() < 400)
        words += "word ";
    load(words + chip + " tail");
    const qsizetype start = indexOf("[");
    const auto found = view->notesStorage().chip(start);
    ASSERT_TRUE(found);
    // Wherever the lines happen to break, the chip is never cut at the margin.
    for (int width = 260; width < 420; width += 7) {
        view->resize(width, 400);
        // Lets the resize take effect before the chip's rectangle is read.
        QApplication::processEvents();
        const QRectF drawn = view->layoutManager().chipRect(found->range, *found->chip);
        EXPECT_LE(drawn.right(), view->viewport()->width() + 0.5) << width;
    }
}

}  // namespace
}  // namespace wendril::editor
