#pragma once

// The notes palette's plain fonts and colours as the ones Qt draws with.
// Sizes are logical pixels; "the system typeface" is the application's
// default font family.

#include "notes/NotesPalette.h"

#include <QColor>
#include <QFont>

namespace wendril::editor {

QFont qtFont(const NotesFont& font);
QColor qtColor(const NotesColor& color);

}  // namespace wendril::editor
