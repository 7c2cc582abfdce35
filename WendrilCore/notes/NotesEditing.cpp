/*
 * Computes edits to a note's Markdown as values and leaves applying them to the caller. Each
 * function checks the given range or caret, reads the text around it and returns a NotesEdit that
 * replaces one range. Line splitting and code fences come from NotesStyler and the kind of a line
 * from NotesMarkdown, so newline continues just what those two recognise as a list item. No state
 * is kept between calls, and positions always refer to the text passed in.
 */
#include "notes/NotesEditing.h"

#include "notes/NotesMarkdown.h"
#include "notes/NotesStyler.h"

#include <QRegularExpression>

namespace wendril::NotesEditing {

namespace {

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimmedSpacesAndTabs(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text[start]))
        ++start;
    while (end > start && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(start, end - start).toString();
}

// The prefix of the next item of a list, or none for a kind that does not continue.
std::optional<QString> continuationPrefix(const NotesMarkdown::Block& block, const QString& prefix)
{
    using Kind = NotesMarkdown::Block::Kind;
    switch (block.kind) {
    case Kind::Bullet:
        return prefix;
    case Kind::Task: {
        // Every match in the prefix is replaced, but the prefix ends where the item's words begin,
        // so an "[x]" within the words is not touched.
        static const QRegularExpression ticked(QStringLiteral(R"re(\[[xX]\])re"));
        QString next = prefix;
        return next.replace(ticked, QStringLiteral("[ ]"));
    }
    case Kind::Numbered: {
        const QString& marker = block.marker;
        bool ok = false;
        // The last character of the marker is its closing sign and is cut off before parsing: "9)"
        // gives 9, and the next marker is "10)". When the digits do not fit a qint64, ok is false
        // and the list restarts at 1.
        const qint64 number = marker.isEmpty() ? 0 : marker.chopped(1).toLongLong(&ok, 10);
        const QString close = marker.isEmpty() ? QStringLiteral(".") : marker.right(1);
        // The spacing after the old marker is reused, so the gap before the words stays as the
        // user typed it.
        const QString spacing = prefix.mid(block.indent.size() + marker.size());
        return block.indent + QString::number((ok ? number : 0) + 1) + close + spacing;
    }
    default:
        return std::nullopt;
    }
}

}  // namespace

std::optional<NotesEdit> toggleBox(const QString& text, NotesRange box)
{
    // The bounds are checked before any character is read; the indexing below relies on it.
    if (box.length != 3 || box.location < 0 || box.end() > text.size())
        return std::nullopt;
    if (text[box.location] != u'[' || text[box.end() - 1] != u']')
        return std::nullopt;
    const QChar mark = text[box.location + 1];
    QString replacement;
    if (mark == u' ')
        replacement = QStringLiteral("x");
    else if (mark == u'x' || mark == u'X')
        replacement = QStringLiteral(" ");
    else
        return std::nullopt;
    // For a box at 4 the edit covers {5, 1}. The length of the text does not change, so positions
    // elsewhere in the note stay valid.
    return NotesEdit{{box.location + 1, 1}, replacement, std::nullopt};
}

std::optional<NotesEdit> newline(const QString& text, NotesRange selection)
{
    if (selection.length != 0 || selection.location < 0 || selection.location > text.size())
        return std::nullopt;
    const qsizetype caret = selection.location;
    const NotesStyler::Line line = NotesStyler::lineAt(text, caret);
    const qsizetype lineStart = line.contents.location;
    const qsizetype contentsEnd = line.contents.end();
    // Here the caret lies past the line's contents, within its terminator, and an insertion would
    // split that terminator.
    if (caret > contentsEnd)
        return std::nullopt;
    // Return inside code is always a plain line break.
    for (const NotesRange& block : NotesStyler::fenceBlocks(text))
        if (lineStart >= block.location && lineStart < block.end())
            return std::nullopt;

    const QString contents = text.mid(lineStart, line.contents.length);
    const NotesMarkdown::Block block = NotesMarkdown::classify(contents);
    // The prefix is whatever precedes the words: in "- buy milk" the content has 8 units of 10,
    // which leaves "- ".
    const QString prefix = contents.left(contents.size() - block.content.size());
    const auto next = continuationPrefix(block, prefix);
    if (!next)
        return std::nullopt;
    const qsizetype contentStart = lineStart + prefix.size();
    // With the caret still inside the prefix, continuing the list would cut the marker in two, so
    // the caller makes a plain break.
    if (caret < contentStart)
        return std::nullopt;
    if (!trimmedSpacesAndTabs(block.content).isEmpty()) {
        // Only an insertion is made, so text after the caret moves into the new item. In "- buy
        // milk" with the caret at 5, "\n- " goes in and the caret lands at 8.
        const QString inserted = QStringLiteral("\n") + *next;
        return NotesEdit{{caret, 0}, inserted, NotesRange{caret + inserted.size(), 0}};
    }
    // An empty item ends the list: its marker goes, the line stays.
    return NotesEdit{{lineStart, contentsEnd - lineStart}, QString(), NotesRange{lineStart, 0}};
}

NotesEdit wrap(const QString& text, NotesRange selection, const QString& marker)
{
    // With "**" and the caret at 4, "****" is inserted and the caret goes to 6. A negative length
    // is treated as a caret as well.
    if (selection.length <= 0)
        return NotesEdit{{selection.location, 0}, marker + marker, NotesRange{selection.location + marker.size(), 0}};

    const QString selected = text.mid(selection.location, selection.length);
    QString replaced;
    std::vector<NotesRange> wrapped;
    // Lines are wrapped one by one because Markdown emphasis does not carry across separate blocks
    // such as list items. Blank lines and terminators are copied unchanged.
    NotesStyler::forEachLine(selected, [&](NotesRange line, NotesRange contents) {
        const QStringView content = QStringView(selected).mid(contents.location, contents.length);
        const QStringView terminator = QStringView(selected).mid(contents.end(), line.end() - contents.end());
        const QString words = trimmedSpacesAndTabs(content);
        if (words.isEmpty()) {
            replaced += content;
            replaced += terminator;
            return true;
        }
        qsizetype leading = 0;
        // The loop needs no bound: words is not empty, so a character that is neither space nor
        // tab is certain to stop it.
        while (isSpaceOrTab(content[leading]))
            ++leading;
        const qsizetype trailingFrom = leading + words.size();
        replaced += content.left(leading);
        replaced += marker;
        // Recorded after the opening marker is appended, so the size of replaced is the offset of
        // the words in the new text. With a selection at 10, " hi" and "**" give {13, 2}.
        wrapped.push_back({selection.location + replaced.size(), words.size()});
        replaced += words;
        replaced += marker;
        replaced += content.mid(trailingFrom);
        replaced += terminator;
        return true;
    });
    // One wrapped line leaves just its words selected, without the markers. Several lines, or
    // none, leave the whole replacement selected.
    const NotesRange newSelection =
        wrapped.size() == 1 ? wrapped.front() : NotesRange{selection.location, replaced.size()};
    return NotesEdit{selection, replaced, newSelection};
}

}  // namespace wendril::NotesEditing
