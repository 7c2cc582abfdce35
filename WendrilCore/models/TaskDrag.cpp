#include "models/TaskDrag.h"

#include <algorithm>
#include <vector>

namespace wendril::TaskDrag {

namespace {

// Every character that ends a line, carriage return and line feed pairs
// included (they give an empty piece, which is dropped).
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// White space within a line: the tab and the space separators. Line breaks
// are gone by the time this is asked.
bool isInlineSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedInline(const QString& piece)
{
    qsizetype start = 0;
    qsizetype end = piece.size();
    while (start < end && isInlineSpace(piece.at(start)))
        ++start;
    while (end > start && isInlineSpace(piece.at(end - 1)))
        --end;
    return piece.mid(start, end - start);
}

// Compared by Unicode scalar values, whatever the composition or the UTF-16
// surrogates of the text.
std::vector<char32_t> scalars(const QString& text)
{
    const QList<uint> ucs4 = text.normalized(QString::NormalizationForm_C).toUcs4();
    return std::vector<char32_t>(ucs4.begin(), ucs4.end());
}

}  // namespace

QStringList ids(const QString& dragged, const QSet<QString>& selection, const QStringList& order)
{
    if (selection.size() <= 1 || !selection.contains(dragged))
        return {dragged};
    QStringList result;
    QSet<QString> listed;
    for (const QString& id : order) {
        if (selection.contains(id) && !listed.contains(id)) {
            listed.insert(id);
            result.append(id);
        }
    }
    QStringList unlisted;
    for (const QString& id : selection) {
        if (!listed.contains(id))
            unlisted.append(id);
    }
    std::sort(unlisted.begin(), unlisted.end(),
        [](const QString& a, const QString& b) { return scalars(a) < scalars(b); });
    return result + unlisted;
}

QString payload(const QStringList& ids)
{
    return ids.join(QLatin1Char('\n'));
}

QString label(const QStringList& ids, const QString& draggedTitle)
{
    if (ids.size() <= 1)
        return draggedTitle;
    return QString::number(ids.size()) + QStringLiteral(" tasks");
}

QStringList ids(const QStringList& payloadTexts)
{
    QStringList result;
    for (const QString& text : payloadTexts) {
        qsizetype pieceStart = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i < text.size() && !isLineBreak(text.at(i)))
                continue;
            const QString piece = trimmedInline(text.mid(pieceStart, i - pieceStart));
            if (!piece.isEmpty())
                result.append(piece);
            pieceStart = i + 1;
        }
    }
    return result;
}

}  // namespace wendril::TaskDrag
