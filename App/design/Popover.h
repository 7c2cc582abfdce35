#pragma once

// A small floating panel anchored to a control: a rounded, elevated card
// with an arrow pointing at the control's edge and a shadow under it. Escape
// or a press outside it closes it; every way it closes emits `closed()` once.
// Opening gives its first text field the keyboard.
//
// Where the display blends windows, the card's corners, arrow and shadow lie
// over what is behind it; where it cannot (an X display without a
// compositing manager), the window is cut to the card's shape and has no
// shadow, so nothing is drawn black around it.

#include "design/DesignTokens.h"
#include "design/EventMonitors.h"

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace wendril::design {

class DesignContext;

class Popover : public QWidget {
    Q_OBJECT

public:
    // The anchor's edge the arrow points at: Bottom opens below the anchor,
    // Top above it.
    enum class Edge { Top, Bottom };

    static constexpr int arrowHeight = 8;
    static constexpr int arrowWidth = 16;
    static constexpr int radius = 12;
    // The popovers' shadow unless one is given: black at 25 %, blur 12, 4 down.
    static const ShadowStyle& defaultShadow();

    Popover(DesignContext& context, QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // Puts `content` in the card, the popover named by it.
    void setContent(QWidget* content);
    // Takes effect at the next opening.
    void setShadow(const ShadowStyle& shadow) { shadow_ = shadow; }
    // The card's colour: the elevated background unless one is given.
    void setFill(std::function<QColor()> fill);
    QColor fill() const;
    // Opens at the anchor on `edge`'s side; where the screen has no room
    // for it there, on the other side, or moved in to fit: the card is
    // never cut by the screen's edge. Already open, it moves.
    void open(QWidget* anchor, Edge edge = Edge::Bottom);
    // The side it opened on.
    Edge edge() const { return edge_; }
    QWidget* anchor() const { return anchor_; }
    // Closing gives the keyboard back to an anchor that Tab reaches; one
    // outside the focus chain that its view walks by keys of its own says
    // here that it takes the keyboard too.
    void setAnchorTakesKeyboard(bool takes) { anchorTakesKeyboard_ = takes; }
    // A page of a popover's content whose controls Tab walks among
    // themselves (a form in a picker): a host that sends Tab on from the
    // popover to its own next stop leaves a Tab there to the page.
    static void setTabStaysInside(QWidget* page);
    // Whether a Tab at `focus` belongs to such a page.
    static bool tabStaysAt(const QWidget* focus);
    // Tab (or Shift+Tab) at `focus` in such a page: the keyboard goes on to
    // the page's next stop in the order drawn, round from its last to its
    // first; false, and nothing moved, outside one.
    static bool tabGoesRoundPage(QWidget* focus, bool next);
    // The stops Tab walks inside `page` (a popover, or a page of one), in
    // the order drawn: those shown and enabled, not `page` itself.
    static QList<QWidget*> tabStops(QWidget* page);

    // Whether its window blends with what lies behind it (see above).
    bool blends() const { return blends_; }
    // The card with its arrow, in the popover's coordinates; the rest of the
    // window is shadow.
    QRect cardRect() const;
    // Whether `window` is the popover or a window opened from it (a menu of
    // one of its buttons, a date field's calendar): a press there is inside.
    bool owns(const QWidget* window) const;

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent*) override;
    bool focusNextPrevChild(bool next) override;

private:
    QMargins shadowMargins() const;
    void setEdgeMargins(Edge edge);
    // Places it at the anchor, on its screen, at its present size.
    void place();
    QPainterPath cardShape(double inset) const;
    void focusFirstField();

    DesignContext& context_;
    QWidget* content_;
    QPointer<QWidget> anchor_;
    // What had the keyboard in the anchor's window when it opened.
    QPointer<QWidget> focusAtOpen_;
    Edge edge_ = Edge::Bottom;
    Edge preferredEdge_ = Edge::Bottom;
    int arrowX_ = 0;  // from the card's left edge
    bool blends_;
    bool anchorTakesKeyboard_ = false;
    ShadowStyle shadow_;
    std::function<QColor()> fill_;
    QImage shadowImage_;
    MonitorToken outside_;
};

}  // namespace wendril::design
