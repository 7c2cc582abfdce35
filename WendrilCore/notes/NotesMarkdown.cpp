/*
 * Sorts one line of a note into a block kind by testing whole-line patterns in a fixed order, and
 * separately tells whether a line is a code fence. The styler pairs the fences first and passes
 * only lines outside a pair to classify, which knows nothing of neighbouring lines. The patterns
 * and the scheme set are shared statics, built on first use and then only read.
 */
#include "notes/NotesMarkdown.h"

#include <QRegularExpression>

namespace wendril::NotesMarkdown {

namespace {

// classify reads the captures by number, so adding or reordering a group changes what a Block
// holds.
struct Patterns {
    // "\z" is the very end of the input; "." never crosses a line break.
    // "(*ANY)" makes every Unicode line break one (U+000A to U+000D, U+0085,
    // U+2028, U+2029), not only the line feed.
    QRegularExpression heading{QStringLiteral(R"re((*ANY)^(?:(#{1,6})[ \t]+(.*))\z)re"),
        QRegularExpression::UseUnicodePropertiesOption};
    QRegularExpression rule{QStringLiteral(R"re((*ANY)^(?:[ ]{0,3}(?:(?:-[ \t]*){3,}|(?:\*[ \t]*){3,}|(?:_[ \t]*){3,}))\z)re"),
        QRegularExpression::UseUnicodePropertiesOption};
    QRegularExpression task{QStringLiteral(R"re((*ANY)^(?:([ \t]*)[-*+][ \t]+\[([ xX])\][ \t]+(.*))\z)re"),
        QRegularExpression::UseUnicodePropertiesOption};
    QRegularExpression bullet{QStringLiteral(R"re((*ANY)^(?:([ \t]*)[-*+][ \t]+(.*))\z)re"),
        QRegularExpression::UseUnicodePropertiesOption};
    QRegularExpression numbered{QStringLiteral(R"re((*ANY)^(?:([ \t]*)(\d{1,9}[.)])[ \t]+(.*))\z)re"),
        QRegularExpression::UseUnicodePropertiesOption};
    QRegularExpression quote{QStringLiteral(R"re((*ANY)^(?:[ ]{0,3}>[ ]?(.*))\z)re"),
        QRegularExpression::UseUnicodePropertiesOption};

    Patterns()
    {
        for (QRegularExpression* pattern : {&heading, &rule, &task, &bullet, &numbered, &quote})
            pattern->optimize();
    }
};

// Compiled once, on first use, safely under concurrent first use.
const Patterns& patterns()
{
    static const Patterns shared;
    return shared;
}

// Lets classify skip the patterns for ordinary prose. A new pattern starting with a character not
// listed here would never be tried.
bool isBlockStart(QChar c)
{
    static const QString starts = QStringLiteral("#-*+_>0123456789");
    return starts.contains(c);
}

}  // namespace

bool isWhitespace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// U+000B and U+000C count too. The styler does not end lines at them, so a line can hold one;
// classify then gives a paragraph and isFence returns false.
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString trimmedWhitespace(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isWhitespace(text[start]))
        ++start;
    while (end > start && isWhitespace(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

Block classify(const QString& line)
{
    if (trimmedWhitespace(line).isEmpty())
        return Block::blank();
    qsizetype first = 0;
    while (first < line.size() && (line[first] == u' ' || line[first] == u'\t'))
        ++first;
    if (first >= line.size() || !isBlockStart(line[first]))
        return Block::paragraph(line);

    // The order matters: "- - -" and "- [x] a" also fit bullet, so rule and task are tried first.
    // "- [x]" lacks the space task needs after the box and becomes a bullet with content "[x]".
    const Patterns& p = patterns();
    if (const auto m = p.heading.match(line); m.hasMatch())
        return Block::heading(int(m.capturedLength(1)), trimmedWhitespace(m.captured(2)));
    if (p.rule.match(line).hasMatch())
        return Block::rule();
    if (const auto m = p.task.match(line); m.hasMatch())
        return Block::task(m.captured(1), m.captured(2) != QStringLiteral(" "), m.captured(3));
    // The content stays untrimmed, because the styler finds its start by subtracting its length
    // from the line's end.
    if (const auto m = p.bullet.match(line); m.hasMatch())
        return Block::bullet(m.captured(1), m.captured(2));
    if (const auto m = p.numbered.match(line); m.hasMatch())
        return Block::numbered(m.captured(1), m.captured(2), m.captured(3));
    if (const auto m = p.quote.match(line); m.hasMatch())
        return Block::quote(m.captured(1));
    return Block::paragraph(line);
}

// Whatever follows the three backticks is accepted, except a line break. With four leading spaces
// the scan stops after three and the rest starts with a space, so the line is no fence.
bool isFence(const QString& line)
{
    qsizetype start = 0;
    while (start < 3 && start < line.size() && line[start] == u' ')
        ++start;
    const QStringView rest = QStringView(line).mid(start);
    if (!rest.startsWith(QStringLiteral("```")))
        return false;
    for (QChar c : rest)
        if (isLineBreak(c))
            return false;
    return true;
}

const QSet<QString>& allowedLinkSchemes()
{
    static const QSet<QString> schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")};
    return schemes;
}

}  // namespace wendril::NotesMarkdown
