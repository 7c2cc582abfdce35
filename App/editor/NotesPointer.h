#pragma once

// What lies under a point of the notes editor: the character, and the box,
// link or file chip a click would act on; and the hover look of chips, with
// their tooltips and the mouse cursor they ask for. Points are in viewport
// coordinates.

#include "notes/FileReference.h"
#include "notes/NotesRange.h"

#include <QPoint>
#include <QRect>
#include <QUrl>

#include <optional>
#include <vector>

namespace wendril::editor {

class NotesNSTextView;

struct NotesClickTarget {
    enum class Kind { Box, Link, File };
    Kind kind = Kind::Box;
    qsizetype index = 0;  // Box
    QUrl url;             // Link
    FileReference file;   // File
};

class NotesPointer {
public:
    explicit NotesPointer(NotesNSTextView& view);

    std::optional<NotesClickTarget> clickTarget(QPoint point) const;
    std::optional<qsizetype> characterIndex(QPoint point) const;
    std::optional<QUrl> link(qsizetype index) const;
    // The viewport rectangle of a range's start (for boxes and hit tests).
    QRect viewportRect(NotesRange range) const;
    // Where the viewport's top left lies in the document.
    QPoint documentOffset() const;

    void updateHover(QPoint point);
    void clearHover();

private:
    void redrawChips(const std::vector<NotesRange>& ranges);

    NotesNSTextView& view_;
};

}  // namespace wendril::editor
