#pragma once

// A reply's Markdown, laid out and painted here rather than by a rich-text
// document: paragraphs and headings in the chat's type scale, block quotes
// indented beside their bar, code blocks on a rounded fill with their own
// sideways scroll, lists with bullets, numbers or task boxes, tables with
// every border and rules. Text is selectable across the whole reply and
// copied as plain text; a click on a link hands an http, https or mailto
// address to the owner. Nothing is ever fetched.

#include "viewlogic/ChatMarkdown.h"

#include <QRectF>
#include <QWidget>

#include <algorithm>
#include <compare>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTextLayout;

namespace wendril::design {
class DesignContext;
}

namespace wendril::chat {

class MarkdownView : public QWidget {
    Q_OBJECT

public:
    // What the layout placed, in the view's coordinates: what the tests and
    // the painter read.
    struct Piece {
        enum class Kind { Text, QuoteBar, CodeFill, TaskBox, Marker, Rule, TableFrame, TableLine };
        Kind kind = Kind::Text;
        QRectF rect;
        // A text's plain text, a marker's bullet or number.
        QString text;
        // A task box: ticked.
        bool checked = false;
    };

    // One code block: its frame and how far its content scrolls sideways.
    struct CodeScroll {
        QRectF frame;
        double contentWidth = 0;
        double offset = 0;
        double maximum() const { return std::max(0.0, contentWidth - frame.width()); }
    };

    MarkdownView(design::DesignContext& context, std::function<void(const QUrl&)> openUrl, QWidget* parent = nullptr);
    ~MarkdownView() override;

    // Shows `text`, the reply's Markdown before the repair pass.
    void setMarkdown(const QString& text);
    const QString& markdown() const { return markdown_; }

    std::vector<Piece> pieces() const;
    std::vector<CodeScroll> codeBlocks() const;
    // Scrolls a code block sideways by `dx`, within its range.
    void scrollCode(size_t index, double dx);
    // The link under a point, if any.
    std::optional<QUrl> linkAt(const QPointF& point) const;
    // The reply's text, block after block, and the selected part of it.
    QString plainText() const;
    QString selectedText() const;
    void selectAll();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

public:
    struct Layout;

private:
    struct Position {
        size_t run = 0;
        int cursor = 0;
        friend auto operator<=>(const Position&, const Position&) = default;
    };

    const Layout& layout() const;
    void relayout();
    void fitHeight();
    std::optional<Position> positionAt(const QPointF& point, bool nearest) const;
    QPointF runOrigin(size_t run) const;

    design::DesignContext& context_;
    std::function<void(const QUrl&)> openUrl_;
    QString markdown_;
    std::vector<ChatMarkdown::Block> blocks_;
    mutable std::unique_ptr<Layout> layout_;
    // Each code block's sideways scroll, kept while the layout is made again.
    mutable std::vector<double> codeOffsets_;
    std::optional<Position> anchor_;
    std::optional<Position> focus_;
    QPointF pressedAt_;
    bool selecting_ = false;
};

}  // namespace wendril::chat
