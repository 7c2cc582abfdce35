#include "coding/Graphemes.h"

#include <QTextBoundaryFinder>

namespace wendril::Graphemes {

QList<qsizetype> ends(const QString& text)
{
    QList<qsizetype> result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        result.append(finder.position());
    return result;
}

qsizetype count(const QString& text)
{
    return ends(text).size();
}

QString leading(const QString& text, qsizetype count)
{
    const QList<qsizetype> ends = Graphemes::ends(text);
    if (ends.size() <= count)
        return text;
    return text.left(count <= 0 ? 0 : ends[count - 1]);
}

}  // namespace wendril::Graphemes
