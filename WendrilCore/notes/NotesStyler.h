#pragma once

// The styled ranges of a note's text, as plain values: the text storage of
// the editor turns them into fonts, colours, boxes, links and chips. Ranges
// are in UTF-16 units of the whole text.

#include "notes/FileReference.h"
#include "notes/NotesRange.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace wendril {

struct NotesStyle {
    enum class Kind {
        Symbol,
        Heading,
        Bold,
        Italic,
        Strikethrough,
        InlineCode,
        CodeBlock,
        Fence,
        Link,
        LinkTarget,
        ListPrefix,
        Box,
        Done,
        Quote,
        FileReference,
    };

    Kind kind = Kind::Symbol;
    int level = 0;                              // Heading
    bool done = false;                          // Box
    QUrl url;                                   // Link
    std::optional<wendril::FileReference> file;  // FileReference

    static NotesStyle of(Kind kind)
    {
        NotesStyle style;
        style.kind = kind;
        return style;
    }
    static NotesStyle symbol() { return of(Kind::Symbol); }
    static NotesStyle heading(int level)
    {
        NotesStyle style = of(Kind::Heading);
        style.level = level;
        return style;
    }
    static NotesStyle bold() { return of(Kind::Bold); }
    static NotesStyle italic() { return of(Kind::Italic); }
    static NotesStyle strikethrough() { return of(Kind::Strikethrough); }
    static NotesStyle inlineCode() { return of(Kind::InlineCode); }
    static NotesStyle codeBlock() { return of(Kind::CodeBlock); }
    static NotesStyle fence() { return of(Kind::Fence); }
    static NotesStyle link(const QUrl& url)
    {
        NotesStyle style = of(Kind::Link);
        style.url = url;
        return style;
    }
    static NotesStyle linkTarget() { return of(Kind::LinkTarget); }
    static NotesStyle listPrefix() { return of(Kind::ListPrefix); }
    static NotesStyle box(bool done)
    {
        NotesStyle style = of(Kind::Box);
        style.done = done;
        return style;
    }
    static NotesStyle doneTask() { return of(Kind::Done); }
    static NotesStyle quote() { return of(Kind::Quote); }
    static NotesStyle fileReference(const wendril::FileReference& reference)
    {
        NotesStyle style = of(Kind::FileReference);
        style.file = reference;
        return style;
    }

    // The case, then its payload.
    friend bool operator==(const NotesStyle& a, const NotesStyle& b);
};

size_t qHash(const NotesStyle& style, size_t seed = 0);

struct NotesSpan {
    NotesRange range;
    NotesStyle style;

    friend bool operator==(const NotesSpan&, const NotesSpan&) = default;
};

namespace NotesStyler {

// All spans of the text, line by line in text order; within a line the block
// spans first, then the inline ones. Spans overlap freely.
std::vector<NotesSpan> spans(const QString& text, std::optional<IntegrationProvider> provider);
// The spans of the lines that `lines` touches only. Fence pairing still looks
// at the whole text, so a few restyled lines know whether they are code.
std::vector<NotesSpan> spans(const QString& text, std::optional<IntegrationProvider> provider, NotesRange lines);

// One range per closed code block, from its opening fence line's start to
// the end of its closing fence line (terminator included), in text order.
std::vector<NotesRange> fenceBlocks(const QString& text);
// The number of fence lines; the text storage restyles everything when an
// edit changes it.
int fenceLineCount(const QString& text);

// Calls `body` with each line's full range (terminator included) and its
// contents range, in order, until it returns false. LF, CR, CRLF, U+0085,
// U+2028 and U+2029 end a line; a text ending in a terminator has no empty
// last line.
void forEachLine(const QString& text, const std::function<bool(NotesRange line, NotesRange contents)>& body);

// The line holding `location` (as the text widgets find it): its full range
// and its contents range.
struct Line {
    NotesRange full;
    NotesRange contents;
};
Line lineAt(const QString& text, qsizetype location);

// Whether a unit ends a line when walking lines.
bool isLineTerminator(QChar c);

}  // namespace NotesStyler

}  // namespace wendril
