#pragma once

#include <QList>
#include <QString>

// User-perceived characters (extended grapheme clusters): what the assistant's
// texts count and cut by, so a limit never splits an emoji sequence, a flag, a
// combining accent or a surrogate pair.
namespace wendril::Graphemes {

// The UTF-16 offset after each character, in order; the last is the text's size.
QList<qsizetype> ends(const QString& text);

qsizetype count(const QString& text);
// Whether the text has more than `limit` characters; reads no further than
// the character past the limit.
bool longerThan(const QString& text, qsizetype limit);

// The first `count` characters (the whole text when it has no more); reads no
// further than the character past the count.
QString leading(const QString& text, qsizetype count);

}  // namespace wendril::Graphemes
