/*
 * Turns a viewport point into a character index, and that index into a click target or a hover
 * look. Points gain the scroll offset before the layout is asked, and rectangles from the layout
 * lose it before they reach the viewport. The hovered chip itself is kept by the layout manager,
 * which hands back the ranges to repaint when it changes.
 */
#include "editor/NotesPointer.h"

#include "editor/NotesNSTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>

namespace wendril::editor {

NotesPointer::NotesPointer(NotesNSTextView& view)
    : view_(view)
{
}

QPoint NotesPointer::documentOffset() const
{
    return {view_.horizontalScrollBar()->value(), view_.verticalScrollBar()->value()};
}

QRect NotesPointer::viewportRect(NotesRange range) const
{
    // Rounds outwards to whole pixels: an extent from 10.4 to 20.2 becomes 10 to 21.
    return view_.layoutManager().rect(range).translated(-documentOffset()).toAlignedRect();
}

std::optional<qsizetype> NotesPointer::characterIndex(QPoint point) const
{
    if (view_.text().isEmpty())
        return std::nullopt;
    const NotesTextStorage& storage = view_.notesStorage();
    NotesLayoutManager& layout = view_.layoutManager();
    const QPointF at = QPointF(point + documentOffset());
    const int position = view_.document()->documentLayout()->hitTest(at, Qt::FuzzyHit);
    if (position < 0)
        return std::nullopt;
    // The hit test gives a cursor position between two characters. A point on the right half of
    // character 4 yields 5, so the character before is tried too. A fuzzy hit also answers for
    // empty space, hence the rectangle checks.
    for (const qsizetype index : {qsizetype(position), qsizetype(position) - 1}) {
        if (index < 0 || index >= storage.length())
            continue;
        if (const auto chip = storage.chip(index)) {
            // Any point on a chip gives the index of its first character, whichever part was hit.
            if (layout.chipRect(chip->range, *chip->chip).contains(at))
                return chip->range.location;
            continue;
        }
        if (layout.rect({index, 1}).contains(at))
            return index;
    }
    return std::nullopt;
}

std::optional<QUrl> NotesPointer::link(qsizetype index) const
{
    return view_.notesStorage().link(index);
}

std::optional<NotesClickTarget> NotesPointer::clickTarget(QPoint point) const
{
    const auto index = characterIndex(point);
    if (!index)
        return std::nullopt;
    const NotesTextStorage& storage = view_.notesStorage();
    // Box, then chip, then link: the first match settles the click. A box in a read-only view
    // gives no target, even if a link covers the same character.
    if (storage.box(*index)) {
        if (!view_.isEditable())
            return std::nullopt;
        return NotesClickTarget{NotesClickTarget::Kind::Box, *index, {}, {}};
    }
    if (const auto chip = storage.chip(*index)) {
        if (chip->chip->reference().opens.kind == FileReference::Opens::Kind::Nothing)
            return std::nullopt;
        return NotesClickTarget{NotesClickTarget::Kind::File, *index, {}, chip->chip->reference()};
    }
    if (const auto url = link(*index))
        return NotesClickTarget{NotesClickTarget::Kind::Link, *index, *url, {}};
    return std::nullopt;
}

void NotesPointer::updateHover(QPoint point)
{
    const NotesTextStorage& storage = view_.notesStorage();
    const auto index = characterIndex(point);
    const auto chip = index ? storage.chip(*index) : std::nullopt;
    // Off any chip this passes null, which takes the hover look from the previous one.
    redrawChips(view_.layoutManager().setHoveredChip(chip ? chip->chip : nullptr));
    const QString tip = chip ? chip->chip->reference().tooltip().value_or(QString()) : QString();
    if (tip != view_.toolTip())
        view_.setToolTip(tip);
    const auto shape = index ? storage.cursorShape(*index) : std::nullopt;
    view_.viewport()->setCursor(shape ? *shape : Qt::IBeamCursor);
}

void NotesPointer::redrawChips(const std::vector<NotesRange>& ranges)
{
    // Only the chips whose hover look changed.
    for (const NotesRange& range : ranges) {
        // A range whose start holds no chip is skipped, as there is nothing to measure.
        if (const auto chip = view_.notesStorage().chip(range.location)) {
            const QRectF drawn = view_.layoutManager().chipRect(range, *chip->chip).translated(-documentOffset());
            view_.viewport()->update(drawn.toAlignedRect().adjusted(-1, -1, 1, 1));
        }
    }
}

// Drops the chip look and the tooltip, but leaves the cursor shape as updateHover() last set it.
void NotesPointer::clearHover()
{
    redrawChips(view_.layoutManager().setHoveredChip(nullptr));
    if (!view_.toolTip().isEmpty())
        view_.setToolTip(QString());
}

}  // namespace wendril::editor
