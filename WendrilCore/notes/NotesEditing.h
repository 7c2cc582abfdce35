#pragma once

// The editor's own changes to a note's Markdown besides typing: ticking a
// box, continuing a list on Return, and wrapping the selection in a bold or
// italic marker. Each is a pure function of the text and the selection; the
// text view applies the result through its own undoable replace.

#include "notes/NotesRange.h"

#include <QString>

#include <optional>

namespace wendril {

// One computed change of a note's text.
struct NotesEdit {
    NotesRange range;     // the range of the current text to replace
    QString replacement;  // what replaces it
    // The selection after the change, in the new text's coordinates; none
    // leaves it to the text view.
    std::optional<NotesRange> selection;

    friend bool operator==(const NotesEdit&, const NotesEdit&) = default;
};

namespace NotesEditing {

// Ticks or unticks the box at `box` (three units, as the styler reports it):
// only the middle character changes. None for anything that is no box.
std::optional<NotesEdit> toggleBox(const QString& text, NotesRange box);

// Return with a caret in a bullet, task or numbered item: continues the list
// (a new task unticked, a number counted on), or on an empty item ends the
// list. None means a plain line break.
std::optional<NotesEdit> newline(const QString& text, NotesRange selection);

// Wraps each non-blank selected line's words in `marker` ("**" bold, "*"
// italic); with a caret, puts two markers there and the caret between them.
NotesEdit wrap(const QString& text, NotesRange selection, const QString& marker);

}  // namespace NotesEditing

}  // namespace wendril
