#include "editor/NotesFonts.h"

#include <QFontDatabase>

namespace wendril::editor {

QFont qtFont(const NotesFont& font)
{
    QFont result = font.monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    result.setPixelSize(qMax(1, qRound(font.pointSize)));
    result.setWeight(font.weight == NotesFont::Weight::Semibold ? QFont::DemiBold : QFont::Normal);
    if (font.monospaced)
        result.setStyleHint(QFont::Monospace);
    return result;
}

}  // namespace wendril::editor
