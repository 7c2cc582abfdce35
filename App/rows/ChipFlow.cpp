/*
 * Places child items in wrapping lines. One routine, frames, does the wrapping for a given width;
 * height, size hint and final placement all come from it, so the measured and the laid-out result
 * agree.
 */
#include "rows/ChipFlow.h"

#include <QWidget>

#include <limits>

namespace wendril::rows {

ChipFlow::ChipFlow(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing)
{
    // The frames take no account of margins, so there must be none.
    setContentsMargins(0, 0, 0, 0);
}

ChipFlow::~ChipFlow()
{
    // The layout owns its items; whatever takeAt hands out passes to the caller.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ChipFlow::addItem(QLayoutItem* item)
{
    items_.append(item);
}

QLayoutItem* ChipFlow::itemAt(int index) const
{
    // Qt walks a layout until it gets null, so an index past the end must give null.
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* ChipFlow::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QList<QRect> ChipFlow::frames(int maxWidth) const
{
    QList<QRect> frames;
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    for (QLayoutItem* item : items_) {
        const QSize size = item->sizeHint();
        // The first chip of a line never moves on.
        if (x > 0 && qint64(x) + size.width() > maxWidth) {
            y += lineHeight + gap_;
            x = 0;
            lineHeight = 0;
        }
        frames.append(QRect(QPoint(x, y), size));
        lineHeight = std::max(lineHeight, size.height());
        x += size.width() + gap_;
    }
    return frames;
}

namespace {

QSize bounds(const QList<QRect>& frames)
{
    int width = 0;
    int height = 0;
    for (const QRect& frame : frames) {
        // QRect::right() is one less than x plus width, so the edge is summed here.
        width = std::max(width, frame.x() + frame.width());
        height = std::max(height, frame.y() + frame.height());
    }
    return {width, height};
}

}  // namespace

int ChipFlow::heightForWidth(int width) const
{
    return bounds(frames(width)).height();
}

QSize ChipFlow::sizeHint() const
{
    return bounds(frames(std::numeric_limits<int>::max()));
}

QSize ChipFlow::minimumSize() const
{
    int width = 0;
    for (QLayoutItem* item : items_)
        width = std::max(width, item->sizeHint().width());
    // The widest chip must fit; the height is left to heightForWidth.
    return {width, 0};
}

void ChipFlow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QList<QRect> placed = frames(rect.width());
    for (qsizetype i = 0; i < items_.size(); ++i)
        items_[i]->setGeometry(placed[i].translated(rect.topLeft()));
}

}  // namespace wendril::rows
