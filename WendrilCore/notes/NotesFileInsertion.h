#pragma once

#include "api/FileUploads.h"
#include "notes/FileReference.h"
#include "notes/NotesEditing.h"

#include <QString>

#include <optional>

namespace wendril {

// Reference lines of uploaded files and where they go in a note's text.
// Positions and lengths are UTF-16 units. Pure and stateless.
namespace NotesFileInsertion {

// The editor's range and edit: an insertion is applied like any other edit.
using Range = NotesRange;
using Edit = NotesEdit;

// A reference line placed into a text: the edit that inserts it and where
// the line itself (without the line breaks around it) lies in the new text.
struct Placement {
    Edit edit;
    Range lineRange;

    friend bool operator==(const Placement&, const Placement&) = default;
};

// "[name](wendrilapp://file/<id>)", with "!" before it for a picture; the id
// in lowercase.
QString referenceLine(const QString& name, const QString& id, bool isImage);
// The line for a file as the backend stored it: the app's own reference, or
// the provider's link form for Linear and TickTick; none when the note
// cannot refer to it.
std::optional<QString> referenceLine(const UploadedFile& file, const QString& name, bool isImage);

// The label between the brackets: backslash, "]" and "`" escaped, each line
// break (a CR LF pair counting once) a space.
QString escapeLabel(const QString& name);
// Non-empty, with no white space, line break, parenthesis or angle bracket.
bool isLinkSafe(const QString& destination);

// Puts `line` on a line of its own at `anchor` (clamped to the text), adding
// line feeds only where the neighbours are not line breaks, and carries the
// selection over.
Placement insert(const QString& line, const QString& text, qsizetype anchor, const Range& selection);
// Where a position lands when `range` is replaced by `newLength` units.
qsizetype shift(qsizetype position, const Range& range, qsizetype newLength);
// The text with `line` as its last line.
QString appending(const QString& line, const QString& text);

// A line feed, carriage return, line separator or paragraph separator.
bool isLineBreak(QChar character);

}  // namespace NotesFileInsertion

}  // namespace wendril
