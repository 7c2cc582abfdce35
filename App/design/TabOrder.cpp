#include "design/TabOrder.h"

#include <QLayout>
#include <QList>
#include <QSet>
#include <QWidget>

namespace wendril::design {

namespace {

void collect(QWidget* widget, QList<QWidget*>& order, QSet<QWidget*>& seen);

void collectLayout(QLayout* layout, QList<QWidget*>& order, QSet<QWidget*>& seen)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* child = item->widget())
            collect(child, order, seen);
        else if (QLayout* inner = item->layout())
            collectLayout(inner, order, seen);
    }
}

void collect(QWidget* widget, QList<QWidget*>& order, QSet<QWidget*>& seen)
{
    if (seen.contains(widget))
        return;
    seen.insert(widget);
    if (widget->focusPolicy() & Qt::TabFocus)
        order << widget;
    if (QLayout* layout = widget->layout())
        collectLayout(layout, order, seen);
    // Children no layout holds (placed by hand), in the chain's order.
    for (QWidget* at = widget->nextInFocusChain(); at && at != widget; at = at->nextInFocusChain()) {
        if (!widget->isAncestorOf(at))
            continue;
        if (at->parentWidget() == widget && !seen.contains(at))
            collect(at, order, seen);
    }
}

}  // namespace

void followLayoutOrder(QWidget* region)
{
    if (!region)
        return;
    QList<QWidget*> order;
    QSet<QWidget*> seen;
    collect(region, order, seen);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

}  // namespace wendril::design
