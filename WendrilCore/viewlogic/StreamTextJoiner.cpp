/*
 * Puts a line feed between streamed text blocks by remembering the last character passed on and
 * whether a separator is owed.
 */
#include "viewlogic/StreamTextJoiner.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace wendril {

namespace {

QString lastCharacter(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype start = finder.toPreviousBoundary();
    return text.mid(start < 0 ? 0 : start);
}

bool isWhiteSpace(const QString& character)
{
    return !character.isEmpty() && QChar::isSpace(character.toUcs4().constFirst());
}

}  // namespace

void StreamTextJoiner::textBlockStarted()
{
    if (lastTail && !isWhiteSpace(*lastTail))
        pendingSeparator = true;
}

QString StreamTextJoiner::consume(const QString& chunk)
{
    // An empty chunk leaves any owed line feed owed.
    if (chunk.isEmpty())
        return chunk;
    QString result = chunk;
    if (pendingSeparator) {
        result.prepend(QLatin1Char('\n'));
        pendingSeparator = false;
    }
    // Runs for non-empty results, so an empty chunk keeps the earlier tail.
    lastTail = lastCharacter(result);
    return result;
}

}  // namespace wendril
