#pragma once

// The scrolling list every task page draws its rows in. The page hands it a
// flat list of items (section headers, task rows, anything of a fixed
// height); the list builds widgets only for the items near the viewport and
// hands widgets leaving it to the next item of the same kind, so a list of
// ten thousand tasks holds a screenful of rows. A header stays pinned to the
// top while its section is in view, when the page asks for it. Reaching the
// end says so once per set of items, which is how a page grows its window.

#include <QEasingCurve>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace wendril::design {
class DesignContext;
class SectionHeaderView;
}  // namespace wendril::design

namespace wendril::lists {

class LazyTaskList : public QScrollArea {
    Q_OBJECT

public:
    struct Item {
        // Unique within the list: a task row uses its task id.
        QString key;
        // Widgets of one kind are interchangeable: a widget that scrolls out
        // is rebound to the next item of its kind. Empty: never reused.
        QString kind;
        int height = 32;
        // Starts a section; pinned while that section is in view.
        bool isHeader = false;
        // Full width, without the list's side insets.
        bool fullWidth = false;
        std::function<QWidget*(QWidget* parent)> make;
        // Fills a made or reused widget with this item.
        std::function<void(QWidget*)> bind;
        // The item in a plain reading of the list: a header's title and
        // count, a row's task id.
        QString outline;
    };

    static inline constexpr int sideInset = 12;
    // Rows built beyond each edge of the viewport.
    static inline constexpr int overscan = 240;

    explicit LazyTaskList(QWidget* parent = nullptr);

    // Replaces the items. Widgets of items still present are rebound in
    // place, the others go back to their kind's pool.
    void setItems(std::vector<Item> items);
    // The next items follow the fold of the section under the header keyed
    // `headerKey` when they change what lies under it (up to the next
    // header): the rows that stay glide from their old places to their new
    // ones, the rows that come fade in where they stand and the rows that go
    // fade out where they stood. The next items end the request either way.
    // A length of 0 (motion reduced) changes at once.
    void foldNextItems(const QString& headerKey, int milliseconds, const QEasingCurve& curve);
    // The items the user's flip of `header` (one of the list's items, or
    // inside one) brings next follow its animation.
    void followFold(design::SectionHeaderView* header, const design::DesignContext& context);
    // The fold running now, if any.
    QVariantAnimation* foldAnimation() const { return fold_; }
    const std::vector<Item>& items() const { return items_; }
    QStringList outline() const;
    void setPinsHeaders(bool pins);

    // The widget built for an item now, if any.
    QWidget* widgetFor(const QString& key) const;
    std::optional<int> indexOf(const QString& key) const;
    // The item's top in the list's content.
    int offsetOf(int index) const { return offsets_.at(size_t(index)); }
    int contentHeight() const { return total_; }
    // Scrolls just far enough to show the item; nothing for an unknown key.
    void scrollToKey(const QString& key);
    // The header drawn at the top in place of its own position, if any.
    QWidget* pinnedHeader() const { return pinned_; }
    // Every widget built now, for rebinding selection and the like.
    QList<QWidget*> liveWidgets() const;
    // The widgets shown now in the order of their items, top to bottom: the
    // order a screen reader reads them in, whatever order they were built,
    // pooled or stacked in.
    QList<QWidget*> shownInOrder() const;
    int builtCount() const { return int(live_.size()); }
    // Calls each live item's bind again.
    void rebindAll();
    // A band behind the items from `first` to `last` (a drop target
    // spanning several items); none clears it. The first item (a day's
    // header) and the items after it each light as a rounded shape of
    // their own.
    // The colour is read as the band paints, in the scheme in effect then.
    void setBand(const std::optional<std::pair<QString, QString>>& keys, std::function<QColor()> color = {});
    std::optional<QRect> bandRect() const;
    // The band's rounded shapes: the first item's, then the rest's.
    std::vector<QRect> bandShapes() const;
    // Paints the part of the band that lies under `item`, one of the list's
    // widgets, in its coordinates: for an item that fills its own ground
    // (a section header that hides the rows beneath it when pinned).
    void paintBandUnder(QPainter& painter, const QWidget* item) const;

Q_SIGNALS:
    // The last item came into view; once per `setItems`.
    void reachedEnd();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    QWidget* acquire(int index);
    void release(const QString& key);
    // A fold asked for: the header whose section folds, and its animation.
    struct FoldRequest {
        QString headerKey;
        int milliseconds;
        QEasingCurve curve;
    };

    void startFold(
        const FoldRequest& fold, const QHash<QString, int>& oldOffsets, const std::vector<std::pair<QPixmap, QRect>>& leaving);
    void stepFold(double progress);
    void endFold();

    std::vector<Item> items_;
    std::vector<int> offsets_;
    QHash<QString, int> indexByKey_;
    int total_ = 0;
    QWidget* content_;
    QHash<QString, QWidget*> live_;
    QHash<QWidget*, QString> kindOf_;
    QHash<QString, QList<QWidget*>> pool_;
    QPointer<QWidget> pinned_;
    bool pinsHeaders_ = false;
    std::optional<std::pair<QString, QString>> band_;
    std::function<QColor()> bandColor_;
    friend class LazyListContent;
    bool endSignalled_ = false;
    // The fold asked for and not yet brought, and the one running.
    std::optional<FoldRequest> foldAsked_;
    QPointer<QVariantAnimation> fold_;
    double foldProgress_ = 1;
    QHash<QString, int> foldFrom_;
    QHash<QString, QPointer<QGraphicsOpacityEffect>> foldEntering_;
    QList<QPointer<QWidget>> foldLeaving_;
};

}  // namespace wendril::lists
