#pragma once

// A small floating panel anchored to a control: a rounded, elevated body
// with an arrow pointing at the control's edge. Escape or a press outside
// it closes it; every way it closes emits `closed()` once.

#include "design/EventMonitors.h"

#include <QPointer>
#include <QWidget>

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
    static constexpr int radius = 10;

    Popover(DesignContext& context, QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // Opens at the anchor (keeping on its screen); already open, it moves.
    void open(QWidget* anchor, Edge edge = Edge::Bottom);
    Edge edge() const { return edge_; }
    QWidget* anchor() const { return anchor_; }

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent*) override;

private:
    DesignContext& context_;
    QWidget* content_;
    QPointer<QWidget> anchor_;
    Edge edge_ = Edge::Bottom;
    int arrowX_ = 0;
    MonitorToken outside_;
};

}  // namespace wendril::design
