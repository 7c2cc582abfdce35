#include "editor/NotesFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

namespace wendril::editor {

namespace {

// Whether code set in the font lines up: narrow, wide and punctuation glyphs
// advance alike. Qt's fixed-pitch flag is not enough, as it is false for
// monospaced families with a few wide glyphs (Noto Sans Mono).
bool advancesAlike(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(QLatin1Char('M'));
    if (advance <= 0)
        return false;
    for (const QChar glyph : QStringLiteral("il.W0_ "))
        if (qAbs(metrics.horizontalAdvance(glyph) - advance) > 0.01)
            return false;
    return true;
}

// The code font's family: the one fontconfig picks for "monospace" (the
// platform's fixed font) when its glyphs advance alike, else the first family
// fontconfig lists as monospaced whose glyphs do. Found once: installed fonts
// do not change while the program runs.
QString codeFamily()
{
    static const QString family = [] {
        const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        if (advancesAlike(fixed))
            return QFontInfo(fixed).family();
        for (const QString& candidate : QFontDatabase::families()) {
            if (QFontDatabase::isFixedPitch(candidate) && advancesAlike(QFont(candidate)))
                return candidate;
        }
        return fixed.family();
    }();
    return family;
}

}  // namespace

QFont qtFont(const NotesFont& font)
{
    QFont result;
    if (font.monospaced) {
        result.setFamily(codeFamily());
        result.setStyleHint(QFont::Monospace);
    }
    result.setPixelSize(qMax(1, qRound(font.pointSize)));
    result.setWeight(font.weight == NotesFont::Weight::Semibold ? QFont::DemiBold : QFont::Normal);
    return result;
}

}  // namespace wendril::editor
