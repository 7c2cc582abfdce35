/*
 * Lays parsed markdown out as text runs and shapes for one width, then paints, selects, copies and
 * scrolls the result. New text is parsed into blocks, and the layout is built by Builder when
 * first needed and kept until the width changes or relayout() drops it. Painting, hit testing and
 * selection all read that one cached layout, so run and code indices have a meaning only for the
 * blocks it was built from. The widget fixes its own height from its width, so each resize leads
 * back to the layout. Sideways scroll offsets of code blocks are kept outside the layout and
 * outlive a rebuild.
 */
#include "chat/MarkdownView.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Symbols.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace wendril::chat {

using namespace design;
using ChatMarkdown::Block;
using ChatMarkdown::Span;
using ChatMarkdown::Spans;

namespace {

// The type scale: body text 16, everything else relative to it.
constexpr int bodySize = 16;
constexpr double em = bodySize;
constexpr int smallSize = 14;  // 0.85 em: inline code, code blocks, header cells

// Extra space between two lines of one text, 6.4 px for body text and 3.2 px for code; it is not
// added above the first line or below the last.
constexpr double paragraphLineGap = 0.4 * em;
constexpr double codeLineGap = 0.2 * em;
constexpr double codePadding = 12;
constexpr double codeRadius = 6;
constexpr double quoteIndent = 12;
constexpr double quoteBarWidth = 3;
constexpr double cellPaddingX = 12;
constexpr double cellPaddingY = 8;
constexpr double itemGap = 0.25 * em;
// The least width of the marker column; an ordered list widens it when its highest number needs
// more.
constexpr double bulletColumn = 20;
constexpr double taskBoxSize = 14;

// Space wanted above and below a block. Between neighbours only the larger of the two counts, so a
// paragraph (bottom 12) followed by a level 1 heading (top 20) stands 20 px apart, not 32.
struct Margins {
    double top = 0;
    double bottom = 0;
};

Margins marginsOf(const Block& block)
{
    switch (block.kind) {
    case Block::Kind::Paragraph: return {0, 12};
    case Block::Kind::Heading:
        switch (block.level) {
        case 1: return {20, 10};
        case 2: return {16, 8};
        default: return {12, 6};
        }
    case Block::Kind::Quote: return {4, 12};
    case Block::Kind::Code: return {0, 8};
    case Block::Kind::List: return {0, 12};
    case Block::Kind::Item: return {itemGap, 0};
    case Block::Kind::Table: return {8, 20};
    case Block::Kind::Rule: return {16, 16};
    }
    return {};
}

QFont bodyFont()
{
    return DSFont::make(bodySize, DSFont::Weight::Regular);
}

QFont headingFont(int level)
{
    // With em at 16 this gives 22 px for level 1 and 19 px for level 2. Deeper levels keep the
    // body size and stand out by weight alone.
    const int size = level == 1 ? int(std::round(1.4 * em)) : level == 2 ? int(std::round(1.2 * em)) : bodySize;
    return DSFont::make(size, DSFont::Weight::Semibold);
}

QFont codeFont()
{
    return DSFont::make(smallSize, DSFont::Weight::Regular, FontFamilies::monospaced);
}

QFont headerCellFont()
{
    return DSFont::make(smallSize, DSFont::Weight::Medium);
}

// The text of the blocks, one entry per paragraph, heading, cell or code block.
void collectText(const std::vector<Block>& blocks, QStringList& texts)
{
    for (const Block& block : blocks) {
        // A block's own text comes first, then its table cells row by row, then its children, so
        // nested quotes and lists come out in reading order.
        if (block.kind == Block::Kind::Paragraph || block.kind == Block::Kind::Heading)
            texts << ChatMarkdown::plainText(block.spans);
        else if (block.kind == Block::Kind::Code)
            texts << block.code;
        for (const auto& row : block.rows)
            for (const Spans& cell : row)
                texts << ChatMarkdown::plainText(cell);
        collectText(block.children, texts);
    }
}

QColor faded(QColor color, double opacity)
{
    // Scales the alpha the colour already has rather than replacing it, so a translucent palette
    // colour becomes fainter still.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

}  // namespace

// Everything placed for one width.
struct MarkdownView::Layout {
    // One laid-out text. Runs are stored in document order, which selection depends on: it walks
    // from a lower run index to a higher one.
    struct Run {
        std::unique_ptr<QTextLayout> text;
        // The place before any sideways scroll. Drawing and hit testing must go through
        // runOrigin(), which takes the code block's offset off.
        QPointF origin;
        QColor color;
        // The code block it scrolls with; none outside code.
        std::optional<size_t> code;
    };
    // Everything placed that is not drawn as a run, plus a Text entry for each run so that
    // pieces() can report it.
    struct Shape {
        Piece::Kind kind;
        QRectF rect;
        QString text;
        bool checked = false;
    };

    // The key of the cache: layout() rebuilds when this differs from the widget's width.
    int width = 0;
    double height = 0;
    std::vector<Run> runs;
    std::vector<Shape> shapes;
    // Indexed by Run::code, and in step with codeOffsets_ of the view.
    std::vector<CodeScroll> codes;
};

namespace {

// Walks the block tree and appends to the given layout. Each method takes the top edge `y` and
// returns the bottom edge it reached, so blocks stack by handing the value on. It changes nothing
// but that layout, which lets heightForWidth() run it on a throwaway one.
class Builder {
public:
    Builder(const DesignContext& context, MarkdownView::Layout& out) : context_(context), out_(out) {}

    // Lays the blocks out from `y` in the column [x, x + width); returns the
    // bottom of the last one, without its bottom margin.
    double blocks(const std::vector<Block>& blocks, double x, double width, double y)
    {
        // Empty until one block is placed, so the first block's top margin is dropped and the
        // column starts exactly at `y`.
        std::optional<double> pendingBottom;
        for (const Block& block : blocks) {
            const Margins margins = marginsOf(block);
            if (pendingBottom)
                y += std::max(*pendingBottom, margins.top);
            // `this->` is needed because the loop variable hides the method of the same name.
            y = this->block(block, x, width, y);
            pendingBottom = margins.bottom;
        }
        return y;
    }

private:
    QColor primary() const { return context_.color(context_.palette().textPrimary); }

    double block(const Block& block, double x, double width, double y)
    {
        switch (block.kind) {
        case Block::Kind::Paragraph: return text(block.spans, bodyFont(), primary(), x, width, y, paragraphLineGap);
        case Block::Kind::Heading: return text(block.spans, headingFont(block.level), primary(), x, width, y, 0);
        case Block::Kind::Quote: {
            // The children go first because the bar's height is known only from their bottom.
            // Nested quotes each lose another 12 px of width, and text() keeps the wrapping width
            // at 1 px or more however deep they go.
            const double bottom = blocks(block.children, x + quoteIndent, width - quoteIndent, y);
            out_.shapes.push_back({MarkdownView::Piece::Kind::QuoteBar, QRectF(x, y, quoteBarWidth, bottom - y), {}, false});
            return bottom;
        }
        case Block::Kind::Code: return code(block.code, x, width, y);
        case Block::Kind::List: return list(block, x, width, y);
        case Block::Kind::Item: return blocks(block.children, x, width, y);
        case Block::Kind::Table: return table(block, x, width, y);
        case Block::Kind::Rule:
            out_.shapes.push_back({MarkdownView::Piece::Kind::Rule, QRectF(x, y, width, 1), {}, false});
            return y + 1;
        }
        return y;
    }

    // The spans as one wrapped text; returns its bottom.
    double text(const Spans& spans, const QFont& font, const QColor& color, double x, double width, double y,
        double lineGap, std::optional<size_t> code = std::nullopt)
    {
        QString plain;
        QList<QTextLayout::FormatRange> formats;
        for (const Span& span : spans) {
            QString piece = span.text;
            // QTextLayout breaks a line at U+2028 and not at a newline. One character replaces
            // one, so format ranges and cursor positions still fit; the copying methods turn it
            // back.
            piece.replace(QLatin1Char('\n'), QChar::LineSeparator);
            QTextCharFormat format;
            if (span.style & Span::Strong)
                format.setFontWeight(QFont::DemiBold);
            if (span.style & Span::Emphasis)
                format.setFontItalic(true);
            if (span.style & Span::Strike)
                format.setFontStrikeOut(true);
            if (span.style & Span::Code) {
                format.setFontFamilies(QStringList{FontFamilies::monospaced, QStringLiteral("monospace")});
                format.setProperty(QTextFormat::FontPixelSize, smallSize);
            }
            if (!span.link.isEmpty()) {
                format.setAnchor(true);
                format.setAnchorHref(span.link);
                // A foreground in the format wins over the painter's pen, so links keep their
                // accent colour while the rest of the run takes Run::color.
                format.setForeground(context_.color(context_.palette().accentText));
            }
            // The range starts at the length gathered so far, so it must be added before the piece
            // is appended. A plain "ab" followed by a strong "cd" gives start 2, length 2; plain
            // spans need no range.
            if (format.propertyCount() > 0)
                formats.append({int(plain.size()), int(piece.size()), format});
            plain += piece;
        }
        auto layout = std::make_unique<QTextLayout>(plain, font);
        layout->setCacheEnabled(true);
        layout->setFormats(formats);
        QTextOption option;
        option.setWrapMode(code ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        double lineY = 0;
        double widest = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            // A code line never wraps: its block scrolls sideways instead.
            line.setLineWidth(code ? 1e6 : std::max(1.0, width));
            // True from the second line on, so the gap falls between lines only: three lines of 20
            // px with a gap of 6.4 end at 72.8.
            if (lineY > 0)
                lineY += lineGap;
            line.setPosition(QPointF(0, lineY));
            lineY += line.height();
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout->endLayout();
        // Includes the padding on both sides, so that it compares directly with the frame's width.
        if (code)
            out_.codes[*code].contentWidth = widest + 2 * codePadding;
        // Code reports its natural width, since it does not wrap; other text reports the column it
        // was given, even when its lines are shorter.
        out_.shapes.push_back({MarkdownView::Piece::Kind::Text, QRectF(x, y, code ? widest : width, lineY), plain, false});
        out_.runs.push_back({std::move(layout), QPointF(x, y), color, code});
        return y + lineY;
    }

    double code(const QString& code, double x, double width, double y)
    {
        // The entry must exist before text() runs, because text() writes the content width into it
        // through this index.
        const size_t index = out_.codes.size();
        out_.codes.push_back({});
        out_.shapes.push_back({MarkdownView::Piece::Kind::CodeFill, QRectF(), {}, false});
        // Kept as an index, not a reference: text() appends to the same vector and may move its
        // elements. The rectangle stays empty until the text's height is known.
        const size_t fill = out_.shapes.size() - 1;
        const double bottom = text({Span{code, Span::Plain, {}}}, codeFont(), primary(), x + codePadding,
            width - 2 * codePadding, y + codePadding, codeLineGap, index);
        // `bottom` already holds the upper padding, so only the lower one is added. With y = 100
        // and 40 px of text, the text runs from 112 to 152 and the frame ends at 164.
        const QRectF frame(x, y, width, bottom - y + codePadding);
        out_.codes[index].frame = frame;
        out_.shapes[fill].rect = frame;
        return frame.bottom();
    }

    double list(const Block& list, double x, double width, double y)
    {
        const QFontMetricsF metrics(bodyFont());
        double column = bulletColumn;
        if (list.ordered) {
            // The column is sized for the highest number, so that all items of the list share one
            // indent: a list starting at 8 with five items measures "12.". The 6 px added are the
            // gap between marker and text.
            const int last = list.start + int(list.children.size()) - 1;
            column = std::max(column, std::ceil(metrics.horizontalAdvance(QString::number(last) + QLatin1Char('.'))) + 6);
        }
        std::optional<double> pendingBottom;
        int number = list.start;
        for (const Block& item : list.children) {
            if (pendingBottom)
                y += std::max(*pendingBottom, marginsOf(item).top);
            // The marker sits on the item's first line.
            const double lineCentre = y + metrics.height() / 2;
            if (item.task) {
                out_.shapes.push_back({MarkdownView::Piece::Kind::TaskBox,
                    QRectF(x, lineCentre - taskBoxSize / 2, taskBoxSize, taskBoxSize), {}, *item.task});
            } else {
                const QString marker = list.ordered ? QString::number(number) + QLatin1Char('.') : QStringLiteral("\u2022");
                out_.shapes.push_back({MarkdownView::Piece::Kind::Marker,
                    QRectF(x, y, column - 6, metrics.height()), marker, false});
            }
            // A task item is indented by its box and a gap, 14 + 8 = 22 px, whatever the list's
            // marker column is.
            const double content = item.task ? taskBoxSize + 8 : column;
            y = blocks(item.children, x + content, width - content, y);
            // An item with no content, or with less than a line of it, still takes the full line
            // its marker stands on.
            y = std::max(y, lineCentre + metrics.height() / 2);
            pendingBottom = marginsOf(item).bottom;
            // Counts task items too, although they show a box in place of the number.
            ++number;
        }
        return y;
    }

    double table(const Block& table, double x, double width, double y)
    {
        // Rows may differ in length; the longest decides, and shorter rows leave their last cells
        // empty.
        size_t columns = 0;
        for (const auto& row : table.rows)
            columns = std::max(columns, row.size());
        // A table without cells takes no space and adds no shapes. The loops below rely on at
        // least one column.
        if (columns == 0)
            return y;
        // Each column as wide as its widest cell, all narrowed alike when
        // the table would not fit.
        std::vector<double> widths(columns, 2 * cellPaddingX);
        for (size_t r = 0; r < table.rows.size(); ++r) {
            const QFont font = r == 0 ? headerCellFont() : bodyFont();
            for (size_t c = 0; c < table.rows[r].size(); ++c) {
                // Measures the cell unwrapped but with its own line breaks, in the font its row
                // will be drawn with.
                QTextLayout probe(ChatMarkdown::plainText(table.rows[r][c]).replace(QLatin1Char('\n'), QChar::LineSeparator), font);
                probe.beginLayout();
                double widest = 0;
                for (QTextLine line = probe.createLine(); line.isValid(); line = probe.createLine()) {
                    line.setLineWidth(1e6);
                    widest = std::max(widest, line.naturalTextWidth());
                }
                probe.endLayout();
                // Rounded up with a pixel to spare, so that rounding does not force a wrap: text
                // 70.3 wide gives 71 + 24 + 1 = 96, of which 72 are left for the text.
                widths[c] = std::max(widths[c], std::ceil(widest) + 2 * cellPaddingX + 1);
            }
        }
        double total = 0;
        for (double w : widths)
            total += w;
        if (total > width) {
            // 48 px, so that at least 24 px of text width remain in a narrowed column.
            const double minimum = 2 * cellPaddingX + 24;
            const double scale = width / total;
            for (double& w : widths)
                w = std::max(minimum, std::floor(w * scale));
            // Summed again because rounding down and the minimum both change it. Columns of 200,
            // 160 and 40 in a width of 300 scale by 0.75 to 150, 120 and 30; the last is raised to
            // 48 and the total becomes 318.
            total = 0;
            for (double w : widths)
                total += w;
        }
        const double top = y;
        std::vector<double> rowLines;
        for (size_t r = 0; r < table.rows.size(); ++r) {
            const QFont font = r == 0 ? headerCellFont() : bodyFont();
            const QColor color = r == 0 ? context_.color(context_.palette().textTertiary) : primary();
            double cellX = x;
            // The least height is one line plus padding, which keeps a row of missing or empty
            // cells visible. The tallest cell then decides the height for the whole row.
            double rowBottom = y + 2 * cellPaddingY + QFontMetricsF(font).height();
            for (size_t c = 0; c < columns; ++c) {
                if (c < table.rows[r].size()) {
                    const double bottom = text(table.rows[r][c], font, color, cellX + cellPaddingX, widths[c] - 2 * cellPaddingX,
                        y + cellPaddingY, 0);
                    rowBottom = std::max(rowBottom, bottom + cellPaddingY);
                }
                // Moves on for a missing cell as well, so that columns stay aligned in short rows.
                cellX += widths[c];
            }
            y = rowBottom;
            rowLines.push_back(y);
        }
        // Added after the cells, since the height comes from them, and with the recomputed total
        // rather than the column's width.
        out_.shapes.push_back({MarkdownView::Piece::Kind::TableFrame, QRectF(x, top, total, y - top), {}, false});
        // The line under the last row is left out because the frame draws it. Writing `r + 1 <
        // size` also avoids the unsigned wrap that `size - 1` would give on an empty table.
        for (size_t r = 0; r + 1 < rowLines.size(); ++r)
            out_.shapes.push_back({MarkdownView::Piece::Kind::TableLine, QRectF(x, rowLines[r], total, 0), {}, false});
        double columnX = x;
        for (size_t c = 0; c + 1 < columns; ++c) {
            columnX += widths[c];
            // A rectangle of zero width, as the row lines have zero height; paintEvent() draws it
            // from corner to corner.
            out_.shapes.push_back({MarkdownView::Piece::Kind::TableLine, QRectF(columnX, top, 0, y - top), {}, false});
        }
        return y;
    }

    const DesignContext& context_;
    MarkdownView::Layout& out_;
};

}  // namespace

MarkdownView::MarkdownView(DesignContext& context, std::function<void(const QUrl&)> openUrl, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , openUrl_(std::move(openUrl))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change over a link.
    setMouseTracking(true);
    // The copy and select-all keys reach the view only once a click has given it the focus.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Colours are stored in the runs and formats when they are laid out, so a repaint alone would
    // keep the old ones.
    connect(&context_, &DesignContext::appearanceChanged, this, [this] { relayout(); });
}

// Defaulted here, below the definition of Layout, so that destroying the cached layout sees a
// complete type.
MarkdownView::~MarkdownView() = default;

void MarkdownView::setMarkdown(const QString& text)
{
    // Setting the same text again keeps the layout and the selection.
    if (text == markdown_ && layout_)
        return;
    markdown_ = text;
    blocks_ = ChatMarkdown::blocks(text);
    // Both ends of the selection name runs of the old text and could point past the new ones, so
    // they go before anything is laid out again.
    anchor_.reset();
    focus_.reset();
    relayout();
    QStringList texts;
    collectText(blocks_, texts);
    setAccessibleName(texts.join(QLatin1Char('\n')));
}

void MarkdownView::relayout()
{
    // The cache must be dropped before fitHeight(), which would otherwise measure the old layout.
    layout_.reset();
    fitHeight();
    update();
}

// Builds the layout on demand and returns the cached one. The reference is good only until the
// next rebuild, so it should not be held across a change of text, width or appearance.
const MarkdownView::Layout& MarkdownView::layout() const
{
    // A widget not yet given a width is laid out at 1 px rather than 0.
    const int w = std::max(1, width());
    if (!layout_ || layout_->width != w) {
        auto laid = std::make_unique<Layout>();
        laid->width = w;
        laid->height = Builder(context_, *laid).blocks(blocks_, 0, w, 0);
        layout_ = std::move(laid);
        // A block keeps its sideways scroll across new widths, within its range.
        codeOffsets_.resize(layout_->codes.size(), 0);
        // The clamped value is stored back too: a block scrolled by 120 whose range shrinks to 80
        // stays at 80, even if the range grows again. Blocks new to the list start at 0.
        for (size_t i = 0; i < layout_->codes.size(); ++i) {
            codeOffsets_[i] = std::clamp(codeOffsets_[i], 0.0, layout_->codes[i].maximum());
            layout_->codes[i].offset = codeOffsets_[i];
        }
    }
    return *layout_;
}

int MarkdownView::heightForWidth(int width) const
{
    // The current width is answered from the cache; a width of zero or less is treated as the
    // current one.
    if (width == this->width() || width <= 0)
        return int(std::ceil(layout().height));
    // Any other width is laid out in a local that is thrown away, so that a size query from the
    // parent's layout disturbs neither the cached layout nor the scroll offsets.
    Layout probe;
    probe.width = width;
    return int(std::ceil(Builder(context_, probe).blocks(blocks_, 0, width, 0)));
}

QSize MarkdownView::sizeHint() const
{
    // Assumes at least 200 px, because a view still without a width would otherwise wrap into an
    // extremely tall column.
    const int w = std::max(width(), 200);
    return {w, heightForWidth(w)};
}

QSize MarkdownView::minimumSizeHint() const
{
    return {50, 0};
}

void MarkdownView::resizeEvent(QResizeEvent*)
{
    // A new width means new wrapping and so a new height. The resize this causes comes back here,
    // finds the height already right and stops.
    fitHeight();
}

void MarkdownView::fitHeight()
{
    // As tall as the text at the width it has (or would have).
    const int wanted = heightForWidth(std::max(width(), 200));
    // The second test catches a view that happens to have the wanted height but whose height has
    // not been fixed yet.
    if (wanted != height() || minimumHeight() != maximumHeight())
        setFixedHeight(wanted);
}

// Copies in the order Builder added them: a code fill and a list marker come before their text, a
// quote bar and a table frame after their content.
std::vector<MarkdownView::Piece> MarkdownView::pieces() const
{
    std::vector<Piece> list;
    for (const Layout::Shape& shape : layout().shapes)
        list.push_back({shape.kind, shape.rect, shape.text, shape.checked});
    return list;
}

std::vector<MarkdownView::CodeScroll> MarkdownView::codeBlocks() const
{
    return layout().codes;
}

void MarkdownView::scrollCode(size_t index, double dx)
{
    // Called first because it brings codeOffsets_ to the same length as the code list, so one
    // bounds check covers both.
    const Layout& laid = layout();
    if (index >= laid.codes.size())
        return;
    const double offset = std::clamp(codeOffsets_[index] + dx, 0.0, laid.codes[index].maximum());
    if (offset == codeOffsets_[index])
        return;
    // Written in two places: codeOffsets_ survives a rebuild, while the copy in the layout is what
    // runOrigin() reads. With offset 70, range 80 and dx 30 both become 80.
    codeOffsets_[index] = offset;
    layout_->codes[index].offset = offset;
    update();
}

QPointF MarkdownView::runOrigin(size_t run) const
{
    const Layout::Run& r = layout().runs[run];
    return r.code ? r.origin - QPointF(layout().codes[*r.code].offset, 0) : r.origin;
}

// Finds the run and cursor for a point. With `nearest` any point gives a position as long as there
// is text, which a drag past the edges needs; without it the point must lie within the run's
// height and at most 4 px to its side.
std::optional<MarkdownView::Position> MarkdownView::positionAt(const QPointF& point, bool nearest) const
{
    const Layout& laid = layout();
    std::optional<Position> best;
    double bestDistance = 0;
    for (size_t i = 0; i < laid.runs.size(); ++i) {
        const QTextLayout& text = *laid.runs[i].text;
        if (text.lineCount() == 0)
            continue;
        const QPointF origin = runOrigin(i);
        double widest = 0;
        for (int l = 0; l < text.lineCount(); ++l)
            widest = std::max(widest, text.lineAt(l).naturalTextWidth());
        const QTextLine last = text.lineAt(text.lineCount() - 1);
        const QRectF reach(origin, QSizeF(widest, last.y() + last.height()));
        const double dy = point.y() < reach.top() ? reach.top() - point.y()
            : point.y() > reach.bottom()          ? point.y() - reach.bottom()
                                                  : 0;
        const double dx = point.x() < reach.left() ? reach.left() - point.x()
            : point.x() > reach.right()           ? point.x() - reach.right()
                                                  : 0;
        // Rows count before columns: a point beside a line belongs to it.
        const double distance = dy * 1000 + dx;
        if (!nearest && (dy > 0 || dx > 4))
            continue;
        // On a tie the earlier run stays.
        if (best && distance >= bestDistance)
            continue;
        const QPointF local = point - origin;
        // Takes the first line whose bottom lies below the point; a point under the whole run ends
        // on the last line.
        QTextLine chosen = text.lineAt(0);
        for (int l = 0; l < text.lineCount(); ++l) {
            chosen = text.lineAt(l);
            if (local.y() < chosen.y() + chosen.height())
                break;
        }
        best = Position{i, chosen.xToCursor(local.x())};
        bestDistance = distance;
    }
    return best;
}

std::optional<QUrl> MarkdownView::linkAt(const QPointF& point) const
{
    const Layout& laid = layout();
    for (size_t i = 0; i < laid.runs.size(); ++i) {
        const QTextLayout& text = *laid.runs[i].text;
        const QPointF local = point - runOrigin(i);
        for (int l = 0; l < text.lineCount(); ++l) {
            const QTextLine line = text.lineAt(l);
            if (local.y() < line.y() || local.y() >= line.y() + line.height())
                continue;
            if (local.x() < line.x() || local.x() > line.x() + line.naturalTextWidth())
                return std::nullopt;
            // Asks for the character under the pointer, not the nearest gap between two. The right
            // half of a link's last character would otherwise round to the cursor after it and
            // fall outside the range, whose end is exclusive.
            const int cursor = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
            for (const QTextLayout::FormatRange& range : text.formats()) {
                if (range.format.isAnchor() && cursor >= range.start && cursor < range.start + range.length)
                    return QUrl(range.format.anchorHref());
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

QString MarkdownView::plainText() const
{
    // Bullets, numbers and task boxes are shapes, not runs, and so are not part of this text.
    QStringList parts;
    for (const Layout::Run& run : layout().runs)
        parts << run.text->text().replace(QChar::LineSeparator, QLatin1Char('\n'));
    return parts.join(QLatin1Char('\n'));
}

QString MarkdownView::selectedText() const
{
    if (!anchor_ || !focus_ || *anchor_ == *focus_)
        return {};
    // Sorted, so a drag upwards gives the same text as one downwards.
    const Position from = std::min(*anchor_, *focus_);
    const Position to = std::max(*anchor_, *focus_);
    QStringList parts;
    const Layout& laid = layout();
    // The first run gives its tail, the last its head and those between their whole text. From run
    // 1, cursor 4 to run 3, cursor 2 copies run 1 from its fifth character, all of run 2 and two
    // characters of run 3, joined by newlines.
    for (size_t i = from.run; i <= to.run && i < laid.runs.size(); ++i) {
        const QString text = laid.runs[i].text->text();
        const int start = i == from.run ? from.cursor : 0;
        const int end = i == to.run ? to.cursor : int(text.size());
        parts << text.mid(start, end - start).replace(QChar::LineSeparator, QLatin1Char('\n'));
    }
    return parts.join(QLatin1Char('\n'));
}

void MarkdownView::selectAll()
{
    const Layout& laid = layout();
    // An empty view has no last run to end the selection on.
    if (laid.runs.empty())
        return;
    anchor_ = Position{0, 0};
    focus_ = Position{laid.runs.size() - 1, int(laid.runs.back().text->text().size())};
    update();
}

void MarkdownView::paintEvent(QPaintEvent*)
{
    const Layout& laid = layout();
    const ThemePalette& palette = context_.palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor line = faded(context_.color(palette.borderSubtle), 0.5);

    // All shapes are painted before any run, so that fills and boxes lie under the text.
    for (const Layout::Shape& shape : laid.shapes) {
        switch (shape.kind) {
        case Piece::Kind::CodeFill: {
            QPainterPath fill;
            fill.addRoundedRect(shape.rect, codeRadius, codeRadius);
            painter.fillPath(fill, context_.color(palette.bgTertiary));
            break;
        }
        case Piece::Kind::QuoteBar: painter.fillRect(shape.rect, context_.color(palette.borderSubtle)); break;
        case Piece::Kind::Rule: painter.fillRect(shape.rect, line); break;
        case Piece::Kind::TableFrame:
            painter.setPen(QPen(line, 1));
            painter.setBrush(Qt::NoBrush);
            // Moved in by half a pixel, so that the 1 px pen covers whole pixels inside the
            // rectangle instead of straddling its edge.
            painter.drawRect(shape.rect.adjusted(0.5, 0.5, -0.5, -0.5));
            break;
        case Piece::Kind::TableLine:
            painter.setPen(QPen(line, 1));
            painter.drawLine(shape.rect.topLeft() + QPointF(0.5, 0.5), shape.rect.bottomRight() + QPointF(0.5, 0.5));
            break;
        case Piece::Kind::Marker:
            painter.setFont(bodyFont());
            painter.setPen(context_.color(palette.textSecondary));
            // Aligned right, so that the dots of "9." and "10." stand under each other next to the
            // text.
            painter.drawText(shape.rect, Qt::AlignRight | Qt::AlignTop, shape.text);
            break;
        case Piece::Kind::TaskBox: {
            QPainterPath box;
            // Half of the 1.5 px pen, which keeps the outline within the box.
            const QRectF inside = shape.rect.adjusted(0.75, 0.75, -0.75, -0.75);
            box.addRoundedRect(inside, 3, 3);
            if (shape.checked) {
                painter.fillPath(box, context_.color(palette.accentPrimary));
                Symbols::paint(painter, shape.rect.adjusted(2, 2, -2, -2), QStringLiteral("checkmark"),
                    context_.color(palette.textOnAccent), 10);
            } else {
                painter.setPen(QPen(context_.color(palette.borderStrong), 1.5));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(box);
            }
            break;
        }
        case Piece::Kind::Text: break;
        }
    }

    std::optional<Position> from;
    std::optional<Position> to;
    if (anchor_ && focus_ && *anchor_ != *focus_) {
        from = std::min(*anchor_, *focus_);
        to = std::max(*anchor_, *focus_);
    }
    QTextCharFormat selected;
    selected.setBackground(faded(context_.color(palette.accentPrimary), 0.3));
    for (size_t i = 0; i < laid.runs.size(); ++i) {
        const Layout::Run& run = laid.runs[i];
        painter.save();
        // Scrolled code is cut off at the rounded frame. The save and restore around each run keep
        // this clip from reaching the next one.
        if (run.code) {
            QPainterPath clip;
            clip.addRoundedRect(laid.codes[*run.code].frame, codeRadius, codeRadius);
            painter.setClipPath(clip);
        }
        QList<QTextLayout::FormatRange> selections;
        if (from && i >= from->run && i <= to->run) {
            const int start = i == from->run ? from->cursor : 0;
            const int end = i == to->run ? to->cursor : int(run.text->text().size());
            // A selection that ends at the very start of a run, or begins at its end, has nothing
            // to mark there.
            if (end > start)
                selections.append({start, end - start, selected});
        }
        painter.setPen(run.color);
        run.text->draw(&painter, runOrigin(i), selections);
        painter.restore();
    }
}

void MarkdownView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressedAt_ = event->position();
    // Takes the nearest text, so a drag can begin in a margin. In a view without text both ends
    // stay unset.
    anchor_ = positionAt(event->position(), true);
    focus_ = anchor_;
    selecting_ = true;
    update();
}

void MarkdownView::mouseMoveEvent(QMouseEvent* event)
{
    // The flag alone is not enough: the button must still be down, in case its release never
    // arrived here.
    if (selecting_ && (event->buttons() & Qt::LeftButton)) {
        if (const auto at = positionAt(event->position(), true)) {
            focus_ = at;
            update();
        }
        return;
    }
    setCursor(linkAt(event->position()) ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void MarkdownView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    selecting_ = false;
    // Small movements still count as a click, up to the platform's drag distance measured as |dx|
    // + |dy|. Anything longer was a drag, and its selection stays.
    const bool click = (event->position() - pressedAt_).manhattanLength() < QApplication::startDragDistance();
    if (!click)
        return;
    anchor_.reset();
    focus_.reset();
    update();
    // The callback is tested as well, because calling an empty std::function throws.
    if (const auto link = linkAt(event->position()); link && ChatMarkdown::opensInBrowser(*link) && openUrl_)
        openUrl_(*link);
}

void MarkdownView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The word under the pointer.
    const auto at = positionAt(event->position(), false);
    if (!at)
        return;
    const QTextLayout& text = *layout().runs[at->run].text;
    anchor_ = Position{at->run, text.previousCursorPosition(at->cursor + 1, QTextLayout::SkipWords)};
    focus_ = Position{at->run, text.nextCursorPosition(at->cursor, QTextLayout::SkipWords)};
    update();
}

void MarkdownView::wheelEvent(QWheelEvent* event)
{
    // Sideways over a code block that is wider than its frame scrolls it;
    // everything else goes on to the transcript.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 4 : event->pixelDelta();
    // Shift turns a plain vertical wheel into sideways movement. One usual wheel step of 120 angle
    // units becomes 30 px by the division above.
    const double dx = delta.x() != 0 ? delta.x() : (event->modifiers() & Qt::ShiftModifier ? delta.y() : 0);
    const std::vector<CodeScroll>& codes = layout().codes;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i].frame.contains(event->position()) && codes[i].maximum() > 0 && dx != 0) {
            // Negated because a positive delta moves the content to the right, which means a
            // smaller offset.
            scrollCode(i, -dx);
            event->accept();
            return;
        }
    }
    // An ignored wheel event goes on to the parent widget.
    event->ignore();
}

void MarkdownView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        // With nothing selected the clipboard keeps what it had, yet the key still counts as
        // handled and is not passed on.
        if (const QString text = selectedText(); !text.isEmpty())
            QApplication::clipboard()->setText(text);
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MarkdownView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("replyTextMenu"));
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    // Decided once as the menu opens; exec() below blocks until the menu closes, so the local menu
    // outlives its actions.
    copy->setEnabled(!selectedText().isEmpty());
    connect(copy, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(selectedText()); });
    QAction* all = menu.addAction(QStringLiteral("Select All"));
    connect(all, &QAction::triggered, this, [this] { selectAll(); });
    menu.exec(event->globalPos());
}

}  // namespace wendril::chat
