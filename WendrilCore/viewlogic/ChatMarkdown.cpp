/*
 * Turns a reply's text into a tree of Block and Span values, and can print that tree as text.
 * `blocks` sends the text through `repaired` and then `parse`, which runs a fresh cmark parser,
 * walks its nodes with `blocksOf` and `blockOf`, and lets `collectSpans` flatten the inline nodes
 * into runs. The cmark tree lives only inside `parse`; its strings are copied into QStrings before
 * it is freed. `outlineBlocks` walks the finished blocks in the same recursive way, so a new block
 * kind needs a case both there and in `blockOf`.
 */
#include "viewlogic/ChatMarkdown.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace wendril::ChatMarkdown {

// Text that already ends in a line feed gains one more, because `split` yields an empty last part:
// "a\n" becomes "a\n\n".
QString repaired(const QString& text)
{
    // The letter after the asterisks is what marks an opening bold: "Done.** Next" has a space
    // there and stays as it is, while "done.**Next**" becomes "done.", an empty line and
    // "**Next**".
    static const QRegularExpression gluedBold(QStringLiteral("([.!?])(\\*\\*[A-Za-z])"));
    QString result;
    bool insideFence = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        const bool fence = line.startsWith(QLatin1String("```"));
        // Equal flags mean an ordinary line outside a fence (both false) or the line that closes
        // one (both true). Code lines and the opening fence line have unequal flags and pass
        // through unchanged.
        if (insideFence == fence)
            line.replace(gluedBold, QStringLiteral("\\1\n\n\\2"));
        result += line;
        result += QLatin1Char('\n');
        // Flipped after the line is handled, so the test above sees the state that held before
        // this fence.
        if (fence)
            insideFence = !insideFence;
    }
    return result;
}

namespace {

// Freeing a node frees its whole subtree, so a Document must hold the root and no child pointer
// may outlive it.
struct NodeDeleter {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
using Document = std::unique_ptr<cmark_node, NodeDeleter>;

struct ParserDeleter {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
using Parser = std::unique_ptr<cmark_parser, ParserDeleter>;

// A parser serves one document; `parse` makes a new one for each call.
Parser newParser()
{
    // The static initialiser runs once, even with several threads, and must come before the
    // lookups below: an extension is found by name only after it is registered.
    static const bool registered = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    (void)registered;
    Parser parser(cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_HARDBREAKS));
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
        // An extension that is not found is skipped, and its syntax is then read as ordinary
        // Markdown text.
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    return parser;
}

// Extension nodes get their type numbers at run time, so they can't be `case` labels and are
// recognised by name instead.
bool isType(cmark_node* node, const char* name)
{
    const char* type = cmark_node_get_type_string(node);
    return type && std::strcmp(type, name) == 0;
}

// cmark keeps ownership of the literal; the QString is a copy. A node without one gives an empty
// string.
QString literalOf(cmark_node* node)
{
    const char* literal = cmark_node_get_literal(node);
    return literal ? QString::fromUtf8(literal) : QString();
}

// Joins text to the last run when style and link agree, so "a<i>b</i>" gives one run "ab" once the
// tags are dropped. A line break is stored without style or link and is never joined from either
// side, which lets readers find it by comparing the text with "\n".
void append(Spans& spans, const QString& text, int style, const QString& link)
{
    if (text.isEmpty())
        return;
    const bool lineBreak = text == QLatin1String("\n");
    if (!lineBreak && !spans.empty() && spans.back().style == style && spans.back().link == link
        && spans.back().text != QLatin1String("\n")) {
        spans.back().text += text;
        return;
    }
    spans.push_back(Span{text, lineBreak ? Span::Plain : style, lineBreak ? QString() : link});
}

// The inline content of `node`'s children, in the style and link given.
void collectSpans(cmark_node* node, int style, const QString& link, Spans& spans)
{
    for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child)) {
        switch (cmark_node_get_type(child)) {
        case CMARK_NODE_TEXT: append(spans, literalOf(child), style, link); break;
        // Styles are bits that add up on the way down: code inside bold has Strong | Code, 1 | 4 =
        // 5.
        case CMARK_NODE_CODE: append(spans, literalOf(child), style | Span::Code, link); break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK: append(spans, QStringLiteral("\n"), style, link); break;
        case CMARK_NODE_STRONG: collectSpans(child, style | Span::Strong, link, spans); break;
        case CMARK_NODE_EMPH: collectSpans(child, style | Span::Emphasis, link, spans); break;
        case CMARK_NODE_LINK: {
            const char* url = cmark_node_get_url(child);
            collectSpans(child, style, url ? QString::fromUtf8(url) : QString(), spans);
            break;
        }
        case CMARK_NODE_IMAGE: {
            // A link named by its alt text, or by its address without one.
            const char* url = cmark_node_get_url(child);
            // This address replaces that of a link around the image, so an image inside a link
            // leads to the image.
            const QString address = url ? QString::fromUtf8(url) : QString();
            const size_t before = spans.size();
            collectSpans(child, style, address, spans);
            if (spans.size() == before)
                append(spans, address, style, address);
            break;
        }
        // Drops the tag alone. The text between an opening and a closing tag is a sibling node and
        // is still shown.
        case CMARK_NODE_HTML_INLINE: break;
        // An unknown inline node loses its own look, but its children are still read.
        default:
            if (isType(child, "strikethrough"))
                collectSpans(child, style | Span::Strike, link, spans);
            else
                collectSpans(child, style, link, spans);
            break;
        }
    }
}

Spans spansOf(cmark_node* node)
{
    Spans spans;
    collectSpans(node, Span::Plain, QString(), spans);
    return spans;
}

// Declared ahead because quotes, lists and items call it from `blockOf`, which it calls in turn.
std::vector<Block> blocksOf(cmark_node* parent);

std::optional<Block> blockOf(cmark_node* node)
{
    Block block;
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_PARAGRAPH:
        block.kind = Block::Kind::Paragraph;
        block.spans = spansOf(node);
        return block;
    case CMARK_NODE_HEADING:
        block.kind = Block::Kind::Heading;
        block.level = cmark_node_get_heading_level(node);
        block.spans = spansOf(node);
        return block;
    case CMARK_NODE_BLOCK_QUOTE:
        block.kind = Block::Kind::Quote;
        block.children = blocksOf(node);
        return block;
    case CMARK_NODE_CODE_BLOCK:
        block.kind = Block::Kind::Code;
        block.code = literalOf(node);
        // cmark ends the code with a line feed that is not a line of its own. One is removed, so
        // "a\n\n" keeps its empty last line.
        if (block.code.endsWith(QLatin1Char('\n')))
            block.code.chop(1);
        return block;
    case CMARK_NODE_LIST:
        block.kind = Block::Kind::List;
        block.ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
        // A bulleted list keeps the default 1, so the field carries no meaning there.
        block.start = block.ordered ? cmark_node_get_list_start(node) : 1;
        block.children = blocksOf(node);
        return block;
    case CMARK_NODE_ITEM:
        block.kind = Block::Kind::Item;
        // A task item has the ordinary item type and differs only in its type name. `task` stays
        // empty for a plain item, which is not the same as an unticked box (false).
        if (isType(node, "tasklist"))
            block.task = cmark_gfm_extensions_get_tasklist_item_checked(node);
        block.children = blocksOf(node);
        return block;
    case CMARK_NODE_THEMATIC_BREAK:
        block.kind = Block::Kind::Rule;
        return block;
    default:
        break;
    }
    if (isType(node, "table")) {
        block.kind = Block::Kind::Table;
        for (cmark_node* row = cmark_node_first_child(node); row; row = cmark_node_next(row)) {
            std::vector<Spans> cells;
            for (cmark_node* cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell))
                cells.push_back(spansOf(cell));
            block.rows.push_back(std::move(cells));
        }
        return block;
    }
    // Raw HTML and anything unknown is not shown.
    return std::nullopt;
}

std::vector<Block> blocksOf(cmark_node* parent)
{
    std::vector<Block> blocks;
    for (cmark_node* child = cmark_node_first_child(parent); child; child = cmark_node_next(child)) {
        if (std::optional<Block> block = blockOf(child))
            blocks.push_back(std::move(*block));
    }
    return blocks;
}

// Backslashes are doubled first; in the other order the backslash put before a quote mark would be
// doubled too. The text a"b comes out as "a\"b".
QString quoted(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

void outlineSpans(const Spans& spans, const QString& indent, QStringList& lines)
{
    for (const Span& span : spans) {
        if (span.text == QLatin1String("\n")) {
            lines << indent + QStringLiteral("break");
            continue;
        }
        // The words come in a fixed order whatever the nesting was: style 5 on "x" prints as
        // strong code "x".
        QStringList words;
        if (span.style & Span::Strong)
            words << QStringLiteral("strong");
        if (span.style & Span::Emphasis)
            words << QStringLiteral("emphasis");
        if (span.style & Span::Code)
            words << QStringLiteral("code");
        if (span.style & Span::Strike)
            words << QStringLiteral("strike");
        if (!span.link.isEmpty())
            words << QStringLiteral("link(") + span.link + QLatin1Char(')');
        words << quoted(span.text);
        lines << indent + words.join(QLatin1Char(' '));
    }
}

void outlineBlocks(const std::vector<Block>& blocks, const QString& indent, QStringList& lines)
{
    const QString inner = indent + QStringLiteral("  ");
    for (const Block& block : blocks) {
        switch (block.kind) {
        case Block::Kind::Paragraph:
            lines << indent + QStringLiteral("paragraph");
            outlineSpans(block.spans, inner, lines);
            break;
        case Block::Kind::Heading:
            lines << indent + QStringLiteral("heading %1").arg(block.level);
            outlineSpans(block.spans, inner, lines);
            break;
        case Block::Kind::Quote:
            lines << indent + QStringLiteral("quote");
            outlineBlocks(block.children, inner, lines);
            break;
        case Block::Kind::Code:
            lines << indent + QStringLiteral("code");
            // The bar keeps empty lines and leading spaces of the code visible. An empty code
            // block still prints one bare bar, since splitting an empty string gives one empty
            // part.
            for (const QString& line : block.code.split(QLatin1Char('\n')))
                lines << inner + QLatin1Char('|') + line;
            break;
        case Block::Kind::List:
            lines << indent
                    + (block.ordered ? QStringLiteral("list numbered from %1").arg(block.start) : QStringLiteral("list bulleted"));
            outlineBlocks(block.children, inner, lines);
            break;
        case Block::Kind::Item:
            lines << indent + QStringLiteral("item")
                    + (block.task ? (*block.task ? QStringLiteral(" [x]") : QStringLiteral(" [ ]")) : QString());
            outlineBlocks(block.children, inner, lines);
            break;
        case Block::Kind::Table:
            lines << indent + QStringLiteral("table");
            for (size_t r = 0; r < block.rows.size(); ++r) {
                lines << inner + (r == 0 ? QStringLiteral("header") : QStringLiteral("row"));
                for (const Spans& cell : block.rows[r]) {
                    lines << inner + QStringLiteral("  cell");
                    outlineSpans(cell, inner + QStringLiteral("    "), lines);
                }
            }
            break;
        case Block::Kind::Rule: lines << indent + QStringLiteral("rule"); break;
        }
    }
}

}  // namespace

std::vector<Block> parse(const QString& markdown)
{
    const QByteArray bytes = markdown.toUtf8();
    Parser parser = newParser();
    cmark_parser_feed(parser.get(), bytes.constData(), size_t(bytes.size()));
    // Finishing hands the tree over to the caller, so parser and document are freed separately.
    Document document(cmark_parser_finish(parser.get()));
    if (!document)
        return {};
    return blocksOf(document.get());
}

std::vector<Block> blocks(const QString& text)
{
    return parse(repaired(text));
}

// The result ends in a line feed even for no blocks, when it is just "\n".
QString outline(const std::vector<Block>& blocks)
{
    QStringList lines;
    outlineBlocks(blocks, QString(), lines);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString plainText(const Spans& spans)
{
    QString text;
    for (const Span& span : spans)
        text += span.text;
    return text;
}

// A list of allowed schemes, so any other, such as "file", is refused, and so is a relative
// address, whose scheme is empty.
bool opensInBrowser(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"));
}

}  // namespace wendril::ChatMarkdown
