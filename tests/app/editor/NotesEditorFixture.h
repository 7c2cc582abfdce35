#pragma once

// The palette the notes page host would supply, and small helpers shared by
// the editor's widget tests.

#include "models/Theme.h"
#include "notes/NotesPalette.h"

#include <QString>

namespace wendril::editor::fixture {

inline NotesPalette palette(NotesAppearance appearance = NotesAppearance::Light)
{
    return notesPalette(ThemePalette::classic(), appearance);
}

// A note's file reference to an attachment of the app.
inline QString appFile(const QString& name, const QString& id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"))
{
    return QStringLiteral("[%1](wendrilapp://file/%2)").arg(name, id);
}

}  // namespace wendril::editor::fixture
