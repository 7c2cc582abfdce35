/*
 * Paints a note's check boxes and file chips at the places of their characters, and turns text
 * ranges into rectangles. draw walks the blocks that meet the clip, asks the storage for the box
 * or chip at each run, places it with rect or chipRect and passes it to drawBox or drawChip, which
 * share drawSymbol for their glyphs. Positions come from Qt's text layout, so a block has to be
 * laid out before it can be measured. The hovered chip is kept between paints: setHoveredChip
 * changes it and chipFill reads it.
 */
#include "editor/NotesLayoutManager.h"

#include "editor/NotesFonts.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace wendril::editor {

NotesLayoutManager::NotesLayoutManager(const NotesTextStorage& storage)
    : storage_(storage)
{
}

// Returns the ranges whose look changes and repaints nothing itself. Going from one chip straight
// to another gives two ranges, entering or leaving a chip gives one, and a chip no longer found in
// the text gives none. Either side may be null.
std::vector<NotesRange> NotesLayoutManager::setHoveredChip(std::shared_ptr<const NotesChip> chip)
{
    if (chip == hoveredChip_)
        return {};
    std::vector<NotesRange> changed;
    for (const NotesChip* concerned : {hoveredChip_.get(), chip.get()}) {
        if (!concerned)
            continue;
        if (const auto found = range(concerned))
            changed.push_back(*found);
    }
    // Comes after the loop, which still needs the previous chip.
    hoveredChip_ = std::move(chip);
    return changed;
}

// Finds a chip by identity, not by its label, so two chips for the same file stay distinct. The
// walk is not cut short after a match; `found` makes the remaining runs do nothing.
std::optional<NotesRange> NotesLayoutManager::range(const NotesChip* chip) const
{
    std::optional<NotesRange> found;
    storage_.forEachRun({0, storage_.length()}, [&](const NotesTextStorage::Run& run) {
        if (found || !run.format.hasProperty(NotesFormat::Chip))
            return;
        if (storage_.chipWithSerial(run.format.intProperty(NotesFormat::Chip)).get() == chip)
            found = storage_.chip(run.range.location)->range;
    });
    return found;
}

// Measures one line only, the one holding the start of the range, in document coordinates. The
// result is empty when the block has no layout or no lines yet.
QRectF NotesLayoutManager::rect(NotesRange range) const
{
    QTextDocument* document = storage_.document();
    const QTextBlock block = document->findBlock(int(range.location));
    const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
    if (!layout || layout->lineCount() == 0)
        return {};
    const int start = int(range.location - block.position());
    const QTextLine line = layout->lineForTextPosition(start);
    if (!line.isValid())
        return {};
    const double x0 = line.cursorToX(start);
    const int end = int(range.end() - block.position());
    // A range running past the line stops at the right edge of its text: on a line from 20 to 50,
    // an end of 60 uses that edge, while an end of 50 is still measured.
    const double x1 = end <= line.textStart() + line.textLength() ? line.cursorToX(end) : line.naturalTextRect().right();
    const QPointF origin = layout->position();
    return {origin.x() + x0, origin.y() + line.y(), std::max(0.0, x1 - x0), line.height()};
}

// The first character gives only the position and the line height; the width is the chip's own,
// whatever its characters would measure.
QRectF NotesLayoutManager::chipRect(NotesRange range, const NotesChip& chip) const
{
    QRectF result = rect({range.location, 1});
    result.setWidth(chip.width());
    return result;
}

// Selection wins over hover, but only when it covers the whole chip: for a chip from 10 to 25,
// selecting 5 to 25 colours it and 12 to 25 does not. A chip that opens nothing shows no hover.
QColor NotesLayoutManager::chipFill(const NotesChip& chip, NotesRange range, const Selection& selection) const
{
    const NotesPalette& palette = storage_.palette();
    if (selection.range.length >= 1 && selection.range.location <= range.location && selection.range.end() >= range.end())
        return selection.color;
    if (hoveredChip_.get() == &chip && chip.reference().opens.kind != FileReference::Opens::Kind::Nothing)
        return qtColor(palette.chipHover);
    return qtColor(palette.chipBackground);
}

void NotesLayoutManager::draw(QPainter& painter, const QRectF& clip, const Selection& selection) const
{
    QTextDocument* document = storage_.document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    const NotesPalette& palette = storage_.palette();
    // A plain note has neither boxes nor chips: no walk over its blocks.
    if (storage_.isPlain())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QRectF bounds = layout->blockBoundingRect(block);
        if (bounds.bottom() < clip.top())
            continue;
        // Blocks run from top to bottom, so nothing after this one can reach the clip.
        if (bounds.top() > clip.bottom())
            break;
        // A block's length counts its separator, which is left out here.
        const NotesRange blockRange{block.position(), block.length() - 1};
        // Where the last drawn box or chip ends. If a box from 40 to 43 is split into several
        // runs, the first draws it whole and those starting at 41 or 42 are skipped; drawing it
        // again would thicken its smoothed edges.
        qsizetype drawnTo = blockRange.location;
        storage_.forEachRun(blockRange, [&](const NotesTextStorage::Run& run) {
            if (run.range.location < drawnTo)
                return;
            if (run.format.hasProperty(NotesFormat::Box)) {
                const auto box = storage_.box(run.range.location);
                drawBox(painter, box->done, rect(box->range), palette);
                drawnTo = box->range.end();
            } else if (run.format.hasProperty(NotesFormat::Chip)) {
                const auto chip = storage_.chip(run.range.location);
                if (!chip)
                    return;
                drawChip(painter, *chip->chip, chipRect(chip->range, *chip->chip), palette,
                    chipFill(*chip->chip, chip->range, selection));
                drawnTo = chip->range.end();
            }
        });
    }
    painter.restore();
}

void NotesLayoutManager::drawBox(QPainter& painter, bool done, const QRectF& rect, const NotesPalette& palette)
{
    const double size = palette.boxSize;
    // Centred on the characters' rectangle, so the box keeps its size whatever they measure.
    const QRectF square(rect.center().x() - size * 0.5, rect.center().y() - size * 0.5, size, size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (done) {
        QPainterPath path;
        path.addRoundedRect(square, palette.boxRadius, palette.boxRadius);
        painter.fillPath(path, qtColor(palette.accentPrimary));
        // The inset applies on every side: a 14 pixel box with a line width of 1.5 leaves 8 pixels
        // for the checkmark, which checkSize can reduce further.
        const double inset = 2 * palette.boxLineWidth;
        drawSymbol(painter, Symbol::Checkmark, square.adjusted(inset, inset, -inset, -inset), palette.checkSize,
            qtColor(palette.onAccent), true);
    } else {
        // A pen paints half its width on each side of the path. Moving the path in by that half
        // keeps the outline within the square, as large as a filled box.
        const double inset = palette.boxLineWidth * 0.5;
        QPen pen(qtColor(palette.boxStroke), palette.boxLineWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(square.adjusted(inset, inset, -inset, -inset), palette.boxRadius, palette.boxRadius);
    }
    painter.restore();
}

void NotesLayoutManager::drawChip(QPainter& painter, const NotesChip& chip, const QRectF& rect,
    const NotesPalette& palette, const QColor& fill)
{
    // Half the gap is left free at each end: a chip 120 wide with a gap of 4 gets a background 116
    // wide, and two chips side by side stand 4 apart.
    const QRectF background(rect.x() + palette.chipGap * 0.5, rect.y(), chip.width() - palette.chipGap, rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(background, palette.chipRadius, palette.chipRadius);
    painter.fillPath(path, fill);

    const bool opensNothing = chip.reference().opens.kind == FileReference::Opens::Kind::Nothing;
    const QColor iconColor = qtColor(opensNothing ? palette.textTertiary : palette.textSecondary);
    const QColor nameColor = qtColor(opensNothing ? palette.textTertiary : palette.textPrimary);
    const double midY = background.center().y();

    // From here the pieces follow from left to right, each placed from the one before: padding,
    // icon, gap, name, gap, arrow. Nothing checks that they fit the background, so a change to
    // this spacing has to agree with the chip's width().
    const QRectF icon(background.x() + palette.chipPadding, midY - palette.chipIconSize * 0.5, palette.chipIconSize,
        palette.chipIconSize);
    drawSymbol(painter, chip.reference().isImage ? Symbol::Photo : Symbol::Doc, icon, palette.chipIconSize, iconColor);

    const QFont small = qtFont(palette.smallFont);
    const QFontMetricsF metrics(small);
    const double lineHeight = metrics.height();
    const QRectF name(icon.right() + palette.chipGap, midY - lineHeight * 0.5, chip.nameWidth(), lineHeight);
    painter.setFont(small);
    painter.setPen(nameColor);
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        metrics.elidedText(chip.reference().label, Qt::ElideMiddle, chip.nameWidth()));

    if (chip.hasArrow()) {
        const QRectF arrow(name.x() + chip.nameWidth() + palette.chipGap, midY - palette.chipArrowSize * 0.5,
            palette.chipArrowSize, palette.chipArrowSize);
        drawSymbol(painter, Symbol::ArrowUpRight, arrow, palette.chipArrowSize, qtColor(palette.textTertiary));
    }
    painter.restore();
}

void NotesLayoutManager::drawSymbol(QPainter& painter, Symbol symbol, const QRectF& square, double size,
    const QColor& color, bool bold)
{
    // `size` is an upper limit: a square of 8 with size 10 gives a side of 8. Insets can leave
    // nothing to draw in, hence the check below.
    const double side = std::min({square.width(), square.height(), size});
    if (side <= 0)
        return;
    const QRectF box(square.center().x() - side * 0.5, square.center().y() - side * 0.5, side, side);
    // Maps a unit square to the box, with (0, 0) at the top left and (1, 1) at the bottom right,
    // so the shapes below scale with the side.
    const auto at = [&](double x, double y) { return QPointF(box.x() + x * side, box.y() + y * side); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Strokes scale too, but never below 1: a side of 8 gives 1.28 when bold, and 0.72 raised to 1
    // otherwise.
    QPen pen(color, std::max(1.0, side * (bold ? 0.16 : 0.09)), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (symbol) {
    case Symbol::Checkmark: {
        QPainterPath path(at(0.12, 0.52));
        path.lineTo(at(0.40, 0.80));
        path.lineTo(at(0.88, 0.22));
        painter.drawPath(path);
        break;
    }
    case Symbol::Doc: {
        QPainterPath path(at(0.2, 0.05));
        path.lineTo(at(0.58, 0.05));
        path.lineTo(at(0.8, 0.27));
        path.lineTo(at(0.8, 0.95));
        path.lineTo(at(0.2, 0.95));
        path.closeSubpath();
        // A second subpath for the folded corner, begun after the outline is closed so that it
        // stays an open line.
        path.moveTo(at(0.58, 0.05));
        path.lineTo(at(0.58, 0.27));
        path.lineTo(at(0.8, 0.27));
        painter.drawPath(path);
        break;
    }
    case Symbol::Photo: {
        painter.drawRoundedRect(QRectF(at(0.05, 0.15), at(0.95, 0.85)), side * 0.12, side * 0.12);
        QPainterPath hills(at(0.12, 0.78));
        hills.lineTo(at(0.4, 0.46));
        hills.lineTo(at(0.6, 0.66));
        hills.lineTo(at(0.72, 0.56));
        hills.lineTo(at(0.88, 0.78));
        painter.drawPath(hills);
        // The brush is set only now, for the dot; set earlier, it would fill the frame and the
        // hills as well.
        painter.setBrush(color);
        painter.drawEllipse(at(0.7, 0.33), side * 0.07, side * 0.07);
        break;
    }
    case Symbol::ArrowUpRight: {
        painter.drawLine(at(0.2, 0.8), at(0.8, 0.2));
        // The middle point of the head is the end of the shaft, so the two meet in one tip.
        QPainterPath head(at(0.35, 0.2));
        head.lineTo(at(0.8, 0.2));
        head.lineTo(at(0.8, 0.65));
        painter.drawPath(head);
        break;
    }
    }
    painter.restore();
}

}  // namespace wendril::editor
