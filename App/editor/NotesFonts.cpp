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

QColor qtColor(const NotesColor& color)
{
    const auto unit = [](double component) { return std::clamp(component, 0.0, 1.0); };
    return QColor::fromRgbF(float(unit(color.red)), float(unit(color.green)), float(unit(color.blue)),
        float(unit(color.alpha)));
}

}  // namespace wendril::editor
