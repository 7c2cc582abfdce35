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

}  // namespace wendril::Graphemes
