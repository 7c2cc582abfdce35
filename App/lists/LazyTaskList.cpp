/*
 * Shows a long column of items of known height while building widgets only for those near the
 * viewport. setItems() turns the heights into offsets, and relayout() then picks the items in
 * range, hands the other widgets to release() and gets the needed ones from acquire(), which
 * reuses pooled widgets of the same kind. Scrolling, resizing and the steps of a fold go through
 * relayout() too. Items, live widgets and fold data are tied together by the item's key, so keys
 * have to be unique within a list. A fold has to be announced before the setItems() call it
 * belongs to.
 */
#include "lists/LazyTaskList.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Motion.h"
#include "design/SectionHeaderView.h"

#include <QAccessibleWidget>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace wendril::lists {

// The content draws the band behind the items.
class LazyListContent : public QWidget {
    Q_OBJECT
public:
    explicit LazyListContent(LazyTaskList* list) : list_(list) {}

    const LazyTaskList* list() const { return list_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        list_->paintBandUnder(painter, this);
    }

private:
    LazyTaskList* list_;
};

namespace {

// The content as a screen reader walks it: the items shown, in the order
// drawn (the toolkit's own lists its children in the order they were made).
class LazyListContentAccessible : public QAccessibleWidget {
public:
    explicit LazyListContentAccessible(LazyListContent* content) : QAccessibleWidget(content, QAccessible::Client) {}

    // Worked out afresh for each question, so counts and indexes follow the scrolling. The cast
    // holds because contentAccessibleFactory() creates this class for a LazyListContent only.
    QList<QWidget*> shown() const { return static_cast<LazyListContent*>(widget())->list()->shownInOrder(); }

    int childCount() const override { return int(shown().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> widgets = shown();
        if (index < 0 || index >= widgets.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(widgets.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        return int(shown().indexOf(qobject_cast<QWidget*>(child->object())));
    }
};

QAccessibleInterface* contentAccessibleFactory(const QString&, QObject* object)
{
    if (auto* content = qobject_cast<LazyListContent*>(object))
        return new LazyListContentAccessible(content);
    return nullptr;
}

}  // namespace

LazyTaskList::LazyTaskList(QWidget* parent) : QScrollArea(parent), content_(new LazyListContent(this))
{
    static const bool installed = [] {
        QAccessible::installFactory(contentAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFrameShape(QFrame::NoFrame);
    // The keyboard walks the rows through the selection, not the scroll area.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content's size is set by setItems() and resizeEvent(), because it has to reflect the
    // heights of all items and not just the widgets that exist at the moment.
    setWidgetResizable(false);
    content_->setObjectName(QStringLiteral("lazyListContent"));
    setWidget(content_);
    // The page column's background shows through (setWidget turns filling
    // on); section headers draw the same colour, so a pinned one hides the
    // rows beneath it.
    content_->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(16);
}

namespace {

// The keys of the items under a header, up to the next header.
QStringList sectionKeys(const std::vector<LazyTaskList::Item>& items, const QString& headerKey)
{
    QStringList keys;
    auto it = std::find_if(
        items.begin(), items.end(), [&](const LazyTaskList::Item& item) { return item.key == headerKey; });
    if (it == items.end())
        return keys;
    for (++it; it != items.end() && !it->isHeader; ++it)
        keys.append(it->key);
    return keys;
}

}  // namespace

void LazyTaskList::foldNextItems(const QString& headerKey, int milliseconds, const QEasingCurve& curve)
{
    // With no duration a request still waiting is dropped as well, so the next setItems() moves
    // everything at once.
    if (milliseconds <= 0) {
        foldAsked_.reset();
        return;
    }
    foldAsked_ = FoldRequest{headerKey, milliseconds, curve};
}

// `context` is captured by reference and has to outlive the connection, which ends when the header
// or the list is destroyed. The header may be an item's whole widget or sit inside one, hence the
// two tests in the loop.
void LazyTaskList::followFold(design::SectionHeaderView* header, const design::DesignContext& context)
{
    // The rows the fold hides or shows move with the header's 0.15 s.
    connect(header, &design::SectionHeaderView::collapseToggled, this, [this, header, &context] {
        // The header's item now: a widget may have been rebound since it was made.
        for (auto it = live_.constBegin(); it != live_.constEnd(); ++it)
            if (it.value() == header || it.value()->isAncestorOf(header)) {
                foldNextItems(it.key(), context.duration(design::DSAnimation::normalAnimation.milliseconds),
                    QEasingCurve(design::DSAnimation::normalAnimation.curve));
                return;
            }
    });
}

void LazyTaskList::setItems(std::vector<Item> items)
{
    // Where every item stood and what the leaving rows showed, for a fold.
    // Items that leave the folded header's section as it was (a sync,
    // another section's change) bring no fold; the request ends here either way.
    QHash<QString, int> oldOffsets;
    std::vector<std::pair<QPixmap, QRect>> leaving;
    const std::optional<FoldRequest> fold = std::exchange(foldAsked_, std::nullopt);
    // Going from the keys a, b, c to none, or back, counts as a change; new data under the same
    // three keys does not.
    const bool folds = fold && sectionKeys(items_, fold->headerKey) != sectionKeys(items, fold->headerKey);
    if (folds) {
        // A fold still running is finished first, so that its rows stand at their offsets and its
        // pictures are on their way out before the new snapshot is taken.
        endFold();
        // Every old item is noted, also those without a widget, so that a row that comes into
        // range during the fold can glide in from its former place.
        for (size_t i = 0; i < items_.size(); ++i)
            oldOffsets.insert(items_[i].key, offsets_[i]);
        QSet<QString> kept;
        for (const Item& item : items)
            kept.insert(item.key);
        // Leaving rows are kept as pictures because their widgets go back to a pool or are deleted
        // further down.
        for (auto it = live_.constBegin(); it != live_.constEnd(); ++it)
            if (!kept.contains(it.key()) && it.value()->isVisible())
                leaving.emplace_back(design::Motion::pictureOf(it.value()), it.value()->geometry());
    }
    items_ = std::move(items);
    offsets_.assign(items_.size(), 0);
    indexByKey_.clear();
    int y = 0;
    // Heights of 32, 40 and 40 give the offsets 0, 32 and 72 and a total of 112. The offsets rise
    // with the index, which the binary searches in relayout() rely on.
    for (size_t i = 0; i < items_.size(); ++i) {
        offsets_[i] = y;
        y += items_[i].height;
        indexByKey_.insert(items_[i].key, int(i));
    }
    total_ = y;
    // Widgets of items still listed keep their place and take the new data;
    // the rest go back to their pools.
    const QStringList keys = live_.keys();
    for (const QString& key : keys) {
        const auto found = indexByKey_.constFind(key);
        QWidget* widget = live_.value(key);
        const Item* item = found == indexByKey_.constEnd() ? nullptr : &items_[size_t(*found)];
        // A widget of no kind without a bind is made afresh for its new data.
        if (!item || item->kind != kindOf_.value(widget) || (item->kind.isEmpty() && !item->bind)) {
            release(key);
            continue;
        }
        if (const auto& bind = items_[size_t(*found)].bind)
            bind(widget);
    }
    endSignalled_ = false;
    content_->resize(viewport()->width(), std::max(total_, viewport()->height()));
    // The fold has to be set up before relayout(), which then starts the rows from their old
    // places. An update without a fold of its own lets a running one go on, now towards the new
    // offsets.
    if (folds)
        startFold(*fold, oldOffsets, leaving);
    relayout();
}

void LazyTaskList::startFold(
    const FoldRequest& fold, const QHash<QString, int>& oldOffsets, const std::vector<std::pair<QPixmap, QRect>>& leaving)
{
    foldFrom_ = oldOffsets;
    foldProgress_ = 0;
    // The rows that go stay a moment where they were, fading under the rest.
    for (const auto& [picture, area] : leaving) {
        auto* ghost = new QLabel(content_);
        ghost->setObjectName(QStringLiteral("foldLeaving"));
        // Aligned to the top left so that stepFold() can shrink the label and cut the picture from
        // below. The full area is stored as a property because the label's own geometry shrinks
        // with it.
        ghost->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        ghost->setProperty("foldArea", area);
        ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
        ghost->setPixmap(picture);
        ghost->setGeometry(area);
        ghost->setGraphicsEffect(new QGraphicsOpacityEffect(ghost));
        ghost->show();
        ghost->lower();
        foldLeaving_.append(ghost);
    }
    fold_ = new QVariantAnimation(this);
    fold_->setStartValue(0.0);
    fold_->setEndValue(1.0);
    fold_->setDuration(fold.milliseconds);
    fold_->setEasingCurve(fold.curve);
    connect(fold_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { stepFold(value.toDouble()); });
    connect(fold_, &QAbstractAnimation::finished, this, &LazyTaskList::endFold);
    fold_->start(QAbstractAnimation::DeleteWhenStopped);
}

void LazyTaskList::stepFold(double progress)
{
    foldProgress_ = progress;
    // The rows are moved first, because cover() reads their current y.
    relayout();
    // The top of the rows gliding over a band: the first of them that stood
    // (or will stand) below its bottom. What they have covered is cut off,
    // so the section closes under them and opens from beneath them.
    const auto cover = [this](int bottom, bool byOldPlace) {
        int top = std::numeric_limits<int>::max();
        for (auto it = live_.constBegin(); it != live_.constEnd(); ++it) {
            const auto from = foldFrom_.constFind(it.key());
            const std::optional<int> index = indexOf(it.key());
            // Only rows listed both before and after can cover anything. The pinned header is
            // skipped since its place follows the viewport and not its offset.
            if (from == foldFrom_.constEnd() || !index || it.value() == pinned_)
                continue;
            if ((byOldPlace ? *from : offsets_[size_t(*index)]) >= bottom)
                top = std::min(top, it.value()->y());
        }
        return top;
    };
    for (const QPointer<QWidget>& ghost : std::as_const(foldLeaving_)) {
        if (!ghost)
            continue;
        static_cast<QGraphicsOpacityEffect*>(ghost->graphicsEffect())->setOpacity(1 - progress);
        const QRect area = ghost->property("foldArea").toRect();
        // A picture at y 100 and 40 high looks for rows that stood at 140 or further down; if the
        // topmost of them is now at 120, 20 pixels remain. With no such row the cover is the
        // largest int, and the clamp leaves the full height.
        ghost->resize(area.width(), std::clamp(cover(area.bottom() + 1, true) - area.top(), 0, area.height()));
    }
    for (auto it = foldEntering_.constBegin(); it != foldEntering_.constEnd(); ++it) {
        QWidget* widget = live_.value(it.key(), nullptr);
        if (!it.value() || !widget)
            continue;
        it.value()->setOpacity(progress);
        // The same sum for rows that come in, measured by where the rows below them will stand.
        // The lower bound of 1 keeps the mask region from being empty.
        const int shown = std::clamp(cover(widget->geometry().bottom() + 1, false) - widget->y(), 1, widget->height());
        if (shown < widget->height())
            widget->setMask(QRegion(0, 0, widget->width(), shown));
        else
            widget->clearMask();
    }
}

void LazyTaskList::endFold()
{
    if (fold_) {
        QVariantAnimation* running = fold_;
        // The pointer is cleared and the connections are cut before stop(), so the animation
        // cannot call back in here and the relayout() below puts the rows at their final offsets.
        fold_ = nullptr;
        running->disconnect(this);
        running->stop();
    }
    if (foldFrom_.isEmpty() && foldLeaving_.isEmpty() && foldEntering_.isEmpty())
        return;
    foldProgress_ = 1;
    foldFrom_.clear();
    for (const QPointer<QWidget>& ghost : std::as_const(foldLeaving_))
        if (ghost)
            ghost->deleteLater();
    foldLeaving_.clear();
    for (auto it = foldEntering_.constBegin(); it != foldEntering_.constEnd(); ++it) {
        QWidget* widget = live_.value(it.key(), nullptr);
        // The effect is removed only if it is still the one this fold installed;
        // setGraphicsEffect(nullptr) also deletes it.
        if (it.value() && widget && widget->graphicsEffect() == it.value()) {
            widget->setGraphicsEffect(nullptr);
            widget->clearMask();
        }
    }
    foldEntering_.clear();
    relayout();
}

void LazyTaskList::setPinsHeaders(bool pins)
{
    pinsHeaders_ = pins;
    relayout();
}

QWidget* LazyTaskList::widgetFor(const QString& key) const
{
    return live_.value(key, nullptr);
}

std::optional<int> LazyTaskList::indexOf(const QString& key) const
{
    const auto found = indexByKey_.constFind(key);
    if (found == indexByKey_.constEnd())
        return std::nullopt;
    return *found;
}

// A row already in full view stays where it is. In a viewport of 400 at scroll position 0, a row
// from 600 to 640 moves the bar to 240; going back up to a row at 100 under a pinned header of 32
// gives 68.
void LazyTaskList::scrollToKey(const QString& key)
{
    const std::optional<int> index = indexOf(key);
    if (!index)
        return;
    const int top = offsets_[size_t(*index)];
    const int bottom = top + items_[size_t(*index)].height;
    // A pinned header covers the top of the viewport: keep the row below it.
    const int covered = pinsHeaders_ && pinned_ ? pinned_->height() : 0;
    QScrollBar* bar = verticalScrollBar();
    const int shownTop = bar->value() + covered;
    const int shownBottom = bar->value() + viewport()->height();
    if (top < shownTop)
        bar->setValue(top - covered);
    else if (bottom > shownBottom)
        bar->setValue(bottom - viewport()->height());
    relayout();
}

QStringList LazyTaskList::outline() const
{
    QStringList lines;
    for (const Item& item : items_)
        lines << item.outline;
    return lines;
}

QList<QWidget*> LazyTaskList::liveWidgets() const
{
    return live_.values();
}

void LazyTaskList::rebindAll()
{
    for (auto it = live_.constBegin(); it != live_.constEnd(); ++it) {
        const std::optional<int> index = indexOf(it.key());
        if (index && items_[size_t(*index)].bind)
            items_[size_t(*index)].bind(it.value());
    }
}

void LazyTaskList::setBand(const std::optional<std::pair<QString, QString>>& keys, std::function<QColor()> color)
{
    // The colour is a function so that each paint asks for the current one. The rows are repainted
    // along with the content because paintBandUnder() can draw the band beneath them as well.
    band_ = keys;
    bandColor_ = std::move(color);
    content_->update();
    for (QWidget* item : std::as_const(live_))
        item->update();
}

void LazyTaskList::paintBandUnder(QPainter& painter, const QWidget* item) const
{
    const std::optional<QRect> band = bandRect();
    if (!band || !bandColor_)
        return;
    // The band is known in content coordinates while the painter works in the item's own. pos() is
    // relative to the parent, so the item has to be a direct child of the content. For an item at
    // y 200, a band starting at 180 is drawn from -20.
    const QPoint origin = item == content_ ? QPoint() : item->pos();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    for (const QRect& shape : bandShapes())
        path.addRoundedRect(QRectF(shape.translated(-origin)), 6, 6);
    painter.fillPath(path, bandColor_());
    painter.restore();
}

std::optional<QRect> LazyTaskList::bandRect() const
{
    if (!band_)
        return std::nullopt;
    // A band whose first or last item has left the list is not drawn. The first key has to stand
    // above the second, as the height runs from the one's top to the other's bottom.
    const std::optional<int> first = indexOf(band_->first);
    const std::optional<int> last = indexOf(band_->second);
    if (!first || !last)
        return std::nullopt;
    const int top = offsets_[size_t(*first)];
    const int bottom = offsets_[size_t(*last)] + items_[size_t(*last)].height;
    return QRect(sideInset, top, std::max(0, content_->width() - 2 * sideInset), bottom - top);
}

std::vector<QRect> LazyTaskList::bandShapes() const
{
    const std::optional<QRect> band = bandRect();
    if (!band)
        return {};
    const int first = *indexOf(band_->first);
    const int headerBottom = offsets_[size_t(first)] + items_[size_t(first)].height;
    // The +1 makes up for QRect::bottom(), which is the last pixel inside. A first item from 0 to
    // 32 in a band ending at 152 gives shapes of 32 and 120; a band of just that item stays one
    // shape.
    if (headerBottom >= band->bottom() + 1)
        return {*band};
    return {QRect(band->left(), band->top(), band->width(), headerBottom - band->top()),
        QRect(band->left(), headerBottom, band->width(), band->bottom() + 1 - headerBottom)};
}

void LazyTaskList::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    content_->resize(viewport()->width(), std::max(total_, viewport()->height()));
    relayout();
}

void LazyTaskList::scrollContentsBy(int dx, int dy)
{
    // The base class has to move the content first, as relayout() reads the scroll position from
    // it.
    QScrollArea::scrollContentsBy(dx, dy);
    relayout();
}

void LazyTaskList::relayout()
{
    // Where the content stands now, which is the bar's value once it has
    // moved the content.
    const int top = -content_->y();
    const int bottom = top + viewport()->height();
    const int from = top - overscan;
    const int to = bottom + overscan;
    const int width = content_->width();

    // The first item whose bottom lies below `from`, then on while items
    // start above `to`.
    const auto first = std::upper_bound(offsets_.begin(), offsets_.end(), from) - offsets_.begin();
    // With offsets 0, 32, 72 and `from` at 50, the search stops at 72, and one step back gives the
    // item from 32 to 72, which holds 50. Near the top `from` is negative and the search gives 0,
    // hence the max.
    int begin = std::max<int>(0, int(first) - 1);
    QSet<int> wanted;
    for (int i = begin; i < int(items_.size()) && offsets_[size_t(i)] < to; ++i)
        if (offsets_[size_t(i)] + items_[size_t(i)].height > from)
            wanted.insert(i);

    // The header of the section at the top, when its own place has scrolled
    // out of view.
    std::optional<int> pinnedIndex;
    if (pinsHeaders_ && !items_.empty()) {
        // Finds the last item that starts at or above the top edge and walks up to the nearest
        // header, which alone decides. One exactly at the edge is still in its own place and needs
        // no pinning.
        const auto at = std::upper_bound(offsets_.begin(), offsets_.end(), top) - offsets_.begin() - 1;
        for (int i = int(at); i >= 0; --i)
            if (items_[size_t(i)].isHeader) {
                if (offsets_[size_t(i)] < top)
                    pinnedIndex = i;
                break;
            }
        if (pinnedIndex)
            wanted.insert(*pinnedIndex);
    }

    const QStringList keys = live_.keys();
    // Releasing before acquiring lets the rows that come in take over the widgets of those that go
    // out.
    for (const QString& key : keys) {
        const std::optional<int> index = indexOf(key);
        if (!index || !wanted.contains(*index))
            release(key);
    }
    QWidget* pinned = nullptr;
    for (const int i : wanted) {
        const Item& item = items_[size_t(i)];
        QWidget* widget = acquire(i);
        int y = offsets_[size_t(i)];
        if (pinnedIndex && i == *pinnedIndex) {
            int sectionEnd = total_;
            for (size_t next = size_t(i) + 1; next < items_.size(); ++next)
                if (items_[next].isHeader) {
                    sectionEnd = offsets_[next];
                    break;
                }
            // The next header pushes the pinned one out: with the top at 500 and the section
            // ending at 520, a header of 32 stands at 488, so 12 pixels of it are already gone.
            y = std::min(top, sectionEnd - item.height);
            pinned = widget;
        }
        if (fold_ && widget != pinned) {
            // Mid-fold a row that stays glides from where it stood; a new
            // one fades in where it stands, beneath the rows that move.
            const auto from = foldFrom_.constFind(item.key);
            if (from != foldFrom_.constEnd()) {
                // A row going from 200 to 80 stands at 170 when the progress is 0.25.
                y = int(std::lround(*from + (y - *from) * foldProgress_));
            } else if (!foldEntering_.contains(item.key) && !widget->graphicsEffect()) {
                // Rows that already carry a graphics effect are left alone, as a widget holds just
                // one and setting another deletes the first. Starting at the current progress lets
                // a row that scrolls in mid-fold match the others.
                auto* effect = new QGraphicsOpacityEffect(widget);
                effect->setOpacity(foldProgress_);
                widget->setGraphicsEffect(effect);
                widget->lower();
                foldEntering_.insert(item.key, effect);
            }
        }
        const int x = item.fullWidth ? 0 : sideInset;
        widget->setGeometry(x, y, std::max(0, width - 2 * x), item.height);
        if (!widget->isVisibleTo(content_))
            widget->show();
    }
    pinned_ = pinned;
    if (pinned)
        pinned->raise();

    if (!endSignalled_ && !items_.empty() && offsets_.back() < bottom) {
        // Sent at most once for each setItems(), when the last item starts above the viewport's
        // bottom edge. It is queued so that a receiver can set new items without doing so in the
        // middle of this layout.
        endSignalled_ = true;
        QMetaObject::invokeMethod(this, &LazyTaskList::reachedEnd, Qt::QueuedConnection);
    }
}

QList<QWidget*> LazyTaskList::shownInOrder() const
{
    QList<QWidget*> widgets;
    for (const Item& item : items_)
        if (QWidget* widget = live_.value(item.key, nullptr); widget && widget->isVisibleTo(content_))
            widgets.append(widget);
    return widgets;
}

QWidget* LazyTaskList::acquire(int index)
{
    const Item& item = items_[size_t(index)];
    if (QWidget* widget = live_.value(item.key, nullptr))
        return widget;
    QWidget* widget = nullptr;
    if (!item.kind.isEmpty()) {
        // A pooled widget still carries the data of its last item, so an item with a kind needs a
        // bind that replaces all of it.
        QList<QWidget*>& pool = pool_[item.kind];
        if (!pool.isEmpty())
            widget = pool.takeLast();
    }
    if (!widget) {
        widget = item.make(content_);
        // The kind is noted for each widget because release() gets only the key, whose item may
        // already have left the list.
        kindOf_.insert(widget, item.kind);
    }
    if (item.bind)
        item.bind(widget);
    live_.insert(item.key, widget);
    return widget;
}

void LazyTaskList::release(const QString& key)
{
    QWidget* widget = live_.take(key);
    if (!widget)
        return;
    // A row that leaves mid-fold loses its fading and its mask here, or it would come back out of
    // the pool half transparent and cut off.
    if (const QPointer<QGraphicsOpacityEffect> fading = foldEntering_.take(key); fading && widget->graphicsEffect() == fading) {
        widget->setGraphicsEffect(nullptr);
        widget->clearMask();
    }
    const QString kind = kindOf_.value(widget);
    if (kind.isEmpty()) {
        // The entry goes before the widget does, so that a later widget at the same address does
        // not inherit it. Deletion is deferred since a signal of the widget itself may have led
        // here.
        kindOf_.remove(widget);
        widget->hide();
        widget->deleteLater();
        return;
    }
    widget->hide();
    pool_[kind].append(widget);
}

}  // namespace wendril::lists

#include "LazyTaskList.moc"
