#include "design/TabOrder.h"

#include "design/ApplicationFilters.h"
#include "design/FocusRing.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHash>
#include <QLayout>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QWidget>

#include <algorithm>

namespace wendril::design {

namespace {

struct Walk {
    // Each widget's children in the focus chain's order, for those that no
    // layout holds.
    QHash<QWidget*, QList<QWidget*>> children;
    QSet<QWidget*> seen;
    QList<QWidget*> order;

    void widget(QWidget* at)
    {
        if (seen.contains(at))
            return;
        seen.insert(at);
        if (at->focusPolicy() & Qt::TabFocus)
            order << at;
        if (QLayout* own = at->layout())
            layout(own);
        // The children no layout places stand where their geometry puts
        // them (rows a list lays out by hand, reused in any order): from the
        // top down, and along each line from the leading edge.
        QList<QWidget*> placed = children.value(at);
        const bool rightToLeft = at->layoutDirection() == Qt::RightToLeft;
        std::stable_sort(placed.begin(), placed.end(), [rightToLeft](const QWidget* a, const QWidget* b) {
            const QRect first = a->geometry();
            const QRect second = b->geometry();
            if (first.top() != second.top())
                return first.top() < second.top();
            return rightToLeft ? first.right() > second.right() : first.left() < second.left();
        });
        for (QWidget* child : placed)
            widget(child);
    }
    void layout(QLayout* at)
    {
        for (int i = 0; i < at->count(); ++i) {
            QLayoutItem* item = at->itemAt(i);
            if (QWidget* child = item->widget())
                widget(child);
            else if (QLayout* inner = item->layout())
                layout(inner);
        }
    }
};

}  // namespace

QList<QWidget*> layoutOrder(QWidget* region)
{
    if (!region)
        return {};
    Walk walk;
    for (QWidget* at = region->nextInFocusChain(); at && at != region; at = at->nextInFocusChain())
        if (QWidget* parent = at->parentWidget(); parent && !at->isWindow() && (parent == region || region->isAncestorOf(parent)))
            walk.children[parent] << at;
    walk.widget(region);
    return walk.order;
}

void followLayoutOrder(QWidget* region)
{
    const QList<QWidget*> order = layoutOrder(region);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

namespace {

class ScrollAreasAreNoStops : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A text editor or a list view is a scroll area of another kind,
        // and a stop of its own.
        if (event->type() == QEvent::Polish)
            if (auto* area = qobject_cast<QScrollArea*>(watched))
                area->setFocusPolicy(Qt::NoFocus);
        if (event->type() == QEvent::FocusIn && watched->isWidgetType())
            bringIntoView(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)->reason());
        return false;
    }

private:
    // A stop the keys reach while it is scrolled out of sight (behind the
    // header above its area, or below the area's end) scrolls into view,
    // its ring with it, in every area it lies in from the innermost out.
    static void bringIntoView(QWidget* stop, Qt::FocusReason reason)
    {
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
            return;
        for (QWidget* at = stop->parentWidget(); at; at = at->parentWidget()) {
            if (at->isWindow())
                return;
            auto* area = qobject_cast<QScrollArea*>(at);
            if (area && area->widget() && area->widget()->isAncestorOf(stop))
                area->ensureWidgetVisible(stop, focusRingOutset + 1, focusRingOutset + 1);
        }
    }
};

}  // namespace

void installScrollAreaStops()
{
    filterTheApplicationOnce<ScrollAreasAreNoStops>();
}

}  // namespace wendril::design
