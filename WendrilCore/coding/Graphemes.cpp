/*
 * Counts and cuts text at grapheme boundaries, with positions as UTF-16 offsets. Counting walks
 * the whole text, while the limit test and the cut share a helper that stops early.
 */
#include "coding/Graphemes.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>

namespace wendril::Graphemes {

QList<qsizetype> ends(const QString& text)
{
    QList<qsizetype> result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The finder returns -1 past the end, so empty text yields an empty list.
    while (finder.toNextBoundary() > 0)
        result.append(finder.position());
    return result;
}

qsizetype count(const QString& text)
{
    return ends(text).size();
}

namespace {

// The end of the `count`th character, or none when the text has no more than
// `count` characters.
std::optional<qsizetype> endOfCharacter(const QString& text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype end = 0;
    while (seen <= count) {
        const qsizetype next = finder.toNextBoundary();
        if (next <= 0)
            return std::nullopt;
        // Returns only once a further character is known to exist: "abc" with count 2 gives 2,
        // with count 3 nothing.
        if (seen == count)
            return end;
        end = next;
        ++seen;
    }
    return end;
}

}  // namespace

bool longerThan(const QString& text, qsizetype limit)
{
    // Without the clamp a negative limit would skip the loop and call even empty text too long.
    return endOfCharacter(text, std::max<qsizetype>(0, limit)).has_value();
}

QString leading(const QString& text, qsizetype count)
{
    const std::optional<qsizetype> end = endOfCharacter(text, std::max<qsizetype>(0, count));
    return end ? text.left(*end) : text;
}

}  // namespace wendril::Graphemes
