#pragma once

// The line grammar of the notes' small Markdown dialect. A line's kind
// depends on that line alone; fenced code blocks, the one construct that spans
// lines, are paired by the styler.

#include <QSet>
#include <QString>

namespace wendril::NotesMarkdown {

// The kind of one line with the parts the styler and the edit commands use.
struct Block {
    enum class Kind { Heading, Bullet, Task, Numbered, Quote, Paragraph, Blank, Rule };

    Kind kind = Kind::Blank;
    int level = 0;       // Heading: the number of hashes, 1 to 6
    QString indent;      // Bullet, Task, Numbered: spaces and tabs before the marker, as typed
    bool done = false;   // Task: the box holds "x" or "X"
    QString marker;      // Numbered: the digits with their "." or ")"
    QString content;     // the text after the markup; Paragraph: the whole line

    static Block heading(int level, const QString& content) { return {Kind::Heading, level, {}, false, {}, content}; }
    static Block bullet(const QString& indent, const QString& content) { return {Kind::Bullet, 0, indent, false, {}, content}; }
    static Block task(const QString& indent, bool done, const QString& content) { return {Kind::Task, 0, indent, done, {}, content}; }
    static Block numbered(const QString& indent, const QString& marker, const QString& content)
    {
        return {Kind::Numbered, 0, indent, false, marker, content};
    }
    static Block quote(const QString& content) { return {Kind::Quote, 0, {}, false, {}, content}; }
    static Block paragraph(const QString& line) { return {Kind::Paragraph, 0, {}, false, {}, line}; }
    static Block blank() { return {}; }
    static Block rule() { return {Kind::Rule, 0, {}, false, {}, {}}; }

    friend bool operator==(const Block&, const Block&) = default;
};

// The kind of one line, given without its terminator. Never fails.
Block classify(const QString& line);

// Whether the line opens or closes a fenced code block: at most three spaces,
// then three backticks; a line holding a line break is never a fence.
bool isFence(const QString& line);

// "http", "https" and "mailto": the schemes a link may have to be clickable.
// Callers compare a scheme in lower case.
const QSet<QString>& allowedLinkSchemes();

// Whitespace for trimming and blank lines: tab and the Unicode space
// separators, never a line break.
bool isWhitespace(QChar c);
QString trimmedWhitespace(const QString& text);

// Whether a unit ends a line: LF, CR, U+0085, U+2028, U+2029.
bool isLineBreak(QChar c);

}  // namespace wendril::NotesMarkdown
