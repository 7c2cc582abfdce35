#pragma once

// The notes palette's plain fonts and colours as the ones Qt draws with.
// Sizes are logical pixels; "the system typeface" is the application's
// default font family.

#include "design/DesignContext.h"
#include "notes/NotesPalette.h"

#include <QColor>
#include <QFont>

namespace wendril::editor {

QFont qtFont(const NotesFont& font);
// A palette colour is the design kit's: one conversion for every view.
using design::qtColor;

}  // namespace wendril::editor
