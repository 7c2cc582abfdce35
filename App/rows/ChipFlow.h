#pragma once

// Lays small widgets (chips) left to right and wraps them onto further
// lines when the width runs out, like words: `spacing` between chips and
// between lines, every line from the leading edge, the chips of a line
// sharing its top. A chip wider than the width stands alone and overflows.
// Each child is asked for its ideal size (its size hint); nothing is cached.

#include <QLayout>
#include <QList>
#include <QRect>

namespace wendril::rows {

class ChipFlow : public QLayout {
    Q_OBJECT

public:
    explicit ChipFlow(int spacing, QWidget* parent = nullptr);
    ~ChipFlow() override;

    // The frames of the children for a width, relative to the top-left.
    QList<QRect> frames(int maxWidth) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // All on one line: the unconstrained size.
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> items_;
    int gap_;
};

}  // namespace wendril::rows
