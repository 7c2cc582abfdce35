#pragma once

// Draws what the notes text leaves invisible: the task check boxes over their
// three characters and the file chips over their runs, on top of the laid-out
// document, and keeps track of the chip under the mouse. Geometry is in
// document coordinates; the view translates for scrolling.

#include "editor/NotesTextStorage.h"

#include <QColor>
#include <QRectF>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace wendril::editor {

class NotesLayoutManager {
public:
    explicit NotesLayoutManager(const NotesTextStorage& storage);

    const std::shared_ptr<const NotesChip>& hoveredChip() const { return hoveredChip_; }
    // Makes `chip` the hovered one; answers the ranges of the chips whose
    // look changed (the old one and the new one, while still in the text).
    std::vector<NotesRange> setHoveredChip(std::shared_ptr<const NotesChip> chip);
    // Where that very chip object is in the text; none once a restyle replaced it.
    std::optional<NotesRange> range(const NotesChip* chip) const;

    // The rectangle of a range on the line where it starts, up to its end or
    // that line's end.
    QRectF rect(NotesRange range) const;
    // The rectangle a chip run takes: from its first character, the chip's width.
    QRectF chipRect(NotesRange range, const NotesChip& chip) const;

    struct Selection {
        NotesRange range{-1, 0};
        QColor color;
    };
    // Draws the boxes and chips of the blocks that meet `clip`; the painter
    // is in document coordinates.
    void draw(QPainter& painter, const QRectF& clip, const Selection& selection) const;

    enum class Symbol { Doc, Photo, ArrowUpRight, Checkmark };
    static void drawBox(QPainter& painter, bool done, const QRectF& rect, const NotesPalette& palette);
    static void drawChip(QPainter& painter, const NotesChip& chip, const QRectF& rect, const NotesPalette& palette,
        const QColor& fill);
    // A simple vector symbol fitted into the square, never larger than `size`.
    static void drawSymbol(QPainter& painter, Symbol symbol, const QRectF& square, double size, const QColor& color,
        bool bold = false);
    // The fill of a chip: the selection's colour when the selection holds it
    // whole, the hover colour when it is hovered and opens something.
    QColor chipFill(const NotesChip& chip, NotesRange range, const Selection& selection) const;

private:
    const NotesTextStorage& storage_;
    std::shared_ptr<const NotesChip> hoveredChip_;
};

}  // namespace wendril::editor
