#pragma once

// The small drawn pieces the kit's views are made of: a symbol, a plain
// text or symbol button (no bezel, no background), a text that is cut off
// with an ellipsis, the segmented control and the small spinner. Each takes its colour as a
// function read while painting, so a theme or scheme change only needs a
// redraw.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFont>
#include <QWidget>

#include <functional>
#include <optional>

class QContextMenuEvent;
class QAction;
class QMenu;
class QPainter;
class QVariantAnimation;

namespace wendril::design {

class DesignContext;

using ColorFn = std::function<QColor()>;

// The ring of a control that has the keyboard focus: the accent, 2 wide,
// inside the rectangle's rounded edge.
void paintFocusRing(QPainter& painter, const QRectF& rect, const DesignContext& context, double radius);
// The same ring in another colour (the palette's `Highlight`, which the
// program makes the accent, for a control that holds no design context).
void paintFocusRing(QPainter& painter, const QRectF& rect, const QColor& color, double radius);

// Opens a context menu where its event asks. Opened from the keyboard (the
// Menu key, Shift+F10), its first item is made active once it is up, so
// that the keys and a screen reader start there.
void popupContextMenu(QMenu* menu, const QContextMenuEvent* event);
// A menu's first item that can be chosen; in a menu with none, the first
// the keys still reach (its style lets them reach disabled ones); none when
// it has none of either.
QAction* firstItem(const QMenu* menu);
// Makes a shown menu's first item that can be chosen its active one, and
// tells assistive technology so.
void startAtFirstItem(QMenu* menu);

class SymbolView : public QWidget {
    Q_OBJECT

public:
    SymbolView(const QString& symbol, int pixelSize, ColorFn color, QWidget* parent = nullptr);
    QString symbol() const { return symbol_; }
    QSize sizeHint() const override { return {pixelSize_, pixelSize_}; }
    // Turns the drawing about its centre (the syncing arrow).
    void setRotation(double degrees);
    double rotation() const { return rotation_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    int pixelSize_;
    ColorFn color_;
    double rotation_ = 0;
};

// A plain button showing its text; its accessible name is the text unless
// set otherwise. A Tab stop: while it has the keyboard the ring stands
// round it (`ringWhileFocused`).
class TextButton : public QAbstractButton {
    Q_OBJECT

public:
    TextButton(const QString& text, const QFont& font, ColorFn color, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The pointing hand over the button.
    void setLinkCursor(bool link);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ColorFn color_;
};

// A plain button showing a symbol; give it an accessible name.
// A Tab stop: while it has the keyboard it draws the focus ring, in the
// accent the program gives its buttons' palette (`Highlight`) unless
// `setFocusColor` names another.
class SymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    SymbolButton(const QString& symbol, int pixelSize, ColorFn color, QWidget* parent = nullptr);
    QString symbol() const { return symbol_; }
    QSize sizeHint() const override;
    void setFocusColor(ColorFn color) { focusColor_ = std::move(color); }
    // Turns the drawing about its centre (a disclosure chevron).
    void setRotation(double degrees);
    double rotation() const { return rotation_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    int pixelSize_;
    ColorFn color_;
    ColorFn focusColor_;
    double rotation_ = 0;
};

// One choice out of a few, side by side; `currentIndex` is -1 for none.
class SegmentedControl : public QWidget {
    Q_OBJECT

public:
    SegmentedControl(DesignContext& context, const QStringList& titles, QWidget* parent = nullptr);
    int currentIndex() const;
    void setCurrentIndex(int index);
    QAbstractButton* segment(int index) const;

Q_SIGNALS:
    // The user chose a segment.
    void activated(int index);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DesignContext& context_;
    QButtonGroup group_;
};

// A text of at most `maxLines` lines, cut off with an ellipsis (at the end,
// or in the middle for one line) when the room runs out.
class ElidedLabel : public QWidget {
    Q_OBJECT

public:
    ElidedLabel(const QString& text, const QFont& font, ColorFn color, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setMaxLines(int lines);
    // As tall as its lines at the width a layout gives it, up to the most
    // lines it may have: by default its height is one line's, and a layout
    // holds a wrapped text to that.
    void setGrowsWithItsLines();
    // The widest a text of several lines is laid out, however much room it
    // is given: a layout then asks for the width and height of the wrapped
    // lines rather than of one long line. None by default.
    void setWrapWidth(int width);
    void setElideMode(Qt::TextElideMode mode);
    // Where each line sits across the width: leading (the default), centred
    // or trailing.
    void setTextAlignment(Qt::Alignment horizontal);
    // The full text as the help tag, but only while it is cut off.
    void setHelpWhenTruncated(bool help);
    // The full text as the help tag always.
    void setAlwaysHelp(bool help);
    // Every digit of a one-line text as wide as the widest, so a count keeps
    // its width as it changes and counts line up in a column.
    void setEqualWidthDigits(bool equal);
    bool hasEqualWidthDigits() const { return equalWidthDigits_; }

    // The width the text gets, and the width it would need on one line.
    qreal shownWidth() const;
    qreal fullWidth() const;
    bool isTruncated() const;
    // The lines as drawn, ellipsis included.
    QStringList shownLines() const;
    // Where the last line drawn stands: its baseline, from the label's top.
    qreal lastBaseline() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return maxLines_ > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // At most `limit` lines; the last one takes the rest of the text, cut off.
    QStringList layoutLines(qreal width, int limit) const;
    // The width the lines are laid out in when given `width`.
    qreal lineWidth(qreal width) const;
    void updateHelp();

    QString text_;
    ColorFn color_;
    int maxLines_ = 1;
    std::optional<int> wrapWidth_;
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool equalWidthDigits_ = false;
    bool helpWhenTruncated_ = false;
    bool alwaysHelp_ = false;
};

// The indeterminate progress spinner, small (14) inside controls or of the
// regular control size (32) on its own; it stands still while motion is
// reduced.
class Spinner : public QWidget {
    Q_OBJECT

public:
    enum class Size { Small, Regular };
    Spinner(DesignContext& context, ColorFn color, QWidget* parent = nullptr, Size size = Size::Small);
    QSize sizeHint() const override;
    bool isTurning() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    DesignContext& context_;
    ColorFn color_;
    Size size_;
    QVariantAnimation* turn_;
};

// A small upper-case section label: 11-pixel semibold capitals with
// 0.5 tracking in textTertiary, in a row 32 tall, aligned to the leading edge.
class SectionHeader : public QWidget {
    Q_OBJECT

public:
    SectionHeader(DesignContext& context, const QString& text, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QColor textColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DesignContext& context_;
    QString text_;
};

}  // namespace wendril::design
