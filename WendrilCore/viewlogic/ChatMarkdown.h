#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace wendril {

// The assistant's replies as blocks to draw: a small repair pass over the
// model's text, then GitHub-flavoured Markdown (tables, strikethrough,
// autolinks, task lists, soft breaks kept as line breaks) read into plain
// values that the chat's painter lays out. Raw HTML in a reply is dropped,
// and an image becomes a link named by its alt text, so nothing is fetched
// while a reply is shown.
namespace ChatMarkdown {

// Puts a bold lead-in glued to a sentence mark ("done.**Next**") into a new
// paragraph; lines of fenced code are left as they are. Every line ends in
// a line feed.
QString repaired(const QString& text);

// A run of text in one look. A line break is a run of its own, "\n".
struct Span {
    enum Style { Plain = 0, Strong = 1, Emphasis = 2, Code = 4, Strike = 8 };

    QString text;
    int style = Plain;
    // The address of a link; empty outside links.
    QString link;

    friend bool operator==(const Span&, const Span&) = default;
};
using Spans = std::vector<Span>;

struct Block {
    enum class Kind { Paragraph, Heading, Quote, Code, List, Item, Table, Rule };

    Kind kind = Kind::Paragraph;
    // A heading's level, 1 to 6.
    int level = 0;
    // A paragraph's or a heading's text.
    Spans spans;
    // A code block's lines, without the last line feed.
    QString code;
    // A list: numbered from `start`, or bulleted.
    bool ordered = false;
    int start = 1;
    // A task-list item: its box, ticked or not.
    std::optional<bool> task;
    // A quote's and an item's blocks, a list's items.
    std::vector<Block> children;
    // A table's rows of cells, the header row first.
    std::vector<std::vector<Spans>> rows;

    friend bool operator==(const Block&, const Block&) = default;
};

// The blocks of `markdown` (no repair pass).
std::vector<Block> parse(const QString& markdown);
// What a reply is drawn from: repaired, then parsed.
std::vector<Block> blocks(const QString& text);

// The blocks as indented text, one block or span per line: how the tests
// read a parse.
QString outline(const std::vector<Block>& blocks);
// The text of some spans, line breaks as line feeds.
QString plainText(const Spans& spans);

// Links a click may open: http, https and mailto only.
bool opensInBrowser(const QUrl& url);

}  // namespace ChatMarkdown

}  // namespace wendril
