/*
 * Animates a page from its old arrangement to its new one with pictures drawn on a
 * mouse-transparent overlay, while the real widgets already stand in their final places at zero
 * opacity. SettleGlide takes its pictures, runs the change itself, then matches tagged views by id
 * and fades the old page out beneath them. DropGlide is called after the change, with row frames
 * recorded before it, and moves or fades in the rows. In both, one animation drives a progress
 * from 0 to 1, and finishing or destruction gives the widgets back their visibility.
 */
#include "daypage/SettleGlide.h"

#include "daypage/DayPlanPage.h"
#include "design/Motion.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace wendril::daypage {

// The id is what follows the first slash of the property, so "a/b" gives "b" and views with
// different prefixes can match. Visibility is judged relative to the root, so a root not yet shown
// still yields its views.
std::vector<std::pair<QString, QWidget*>> SettleGlide::tagged(QWidget* root)
{
    std::vector<std::pair<QString, QWidget*>> found;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        const QString frame = widget->property("sharedFrame").toString();
        if (frame.isEmpty() || !widget->isVisibleTo(root))
            continue;
        found.emplace_back(frame.section(QLatin1Char('/'), 1), widget);
    }
    return found;
}

namespace {

QRect frameIn(QWidget* page, QWidget* widget)
{
    return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size());
}

// Delivers pending layout requests and activates the layouts by hand, so frames can be read
// without returning to the event loop. It repeats because activating one layout can resize or
// invalidate others.
void layOut(QWidget* page)
{
    // The new page's frames exist only once its layouts have run.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (page->layout())
            page->layout()->activate();
        for (QWidget* child : page->findChildren<QWidget*>())
            if (child->layout())
                child->layout()->activate();
    }
}


}  // namespace

// The order matters: pictures and old frames must be taken before the change, new frames only
// after layout. The overlay exists by then but is not shown, so it stays out of the grab. A view
// without a partner on the other side gets no flying picture; it goes or comes with the page fade
// alone. With reduced motion there are no frames, only that fade.
SettleGlide* SettleGlide::run(QWidget* page, bool reduceMotion, const std::function<void()>& change)
{
    auto* glide = new SettleGlide(page, reduceMotion);
    // The old page's picture fades out over the new one either way, so
    // that what comes, goes or moves untagged takes the settle's motion too.
    glide->before_ = page->grab();
    if (!reduceMotion) {
        for (const auto& [id, widget] : tagged(page))
            glide->frames_.push_back({id, design::Motion::pictureOf(widget), frameIn(page, widget), {}, {}});
    }
    change();
    layOut(page);
    if (!reduceMotion) {
        const auto after = tagged(page);
        std::vector<Frame> kept;
        for (Frame& frame : glide->frames_) {
            for (const auto& [id, widget] : after) {
                if (id != frame.id)
                    continue;
                frame.to = frameIn(page, widget);
                frame.target = widget;
                // The new view waits unseen until its picture arrives.
                auto* hidden = new QGraphicsOpacityEffect(widget);
                // Opacity rather than hide(), so the widget keeps its place in the layout and its
                // frame can still be read.
                hidden->setOpacity(0);
                widget->setGraphicsEffect(hidden);
                kept.push_back(frame);
                break;
            }
        }
        glide->frames_ = kept;
    }
    glide->start();
    return glide;
}

SettleGlide::SettleGlide(QWidget* page, bool reduced)
    : QWidget(page)
    , reduced_(reduced)
{
    setObjectName(QStringLiteral("settleGlide"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    if (reduced) {
        animation_->setDuration(DayStage::reducedChangeMs);
        animation_->setEasingCurve(QEasingCurve::InOutQuad);
    } else {
        animation_->setDuration(DayStage::glideMs);
        QEasingCurve curve(QEasingCurve::BezierSpline);
        // Fast start, long soft landing, no overshoot: 80% of the way is covered after 27.5% of
        // the time.
        curve.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
        animation_->setEasingCurve(curve);
    }
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });
    connect(animation_, &QVariantAnimation::finished, this, &SettleGlide::finish);
}

// Covers a glide destroyed midway, whose views would otherwise stay invisible. After finish() the
// list is empty and this does nothing.
SettleGlide::~SettleGlide()
{
    for (Frame& frame : frames_)
        if (frame.target)
            frame.target->setGraphicsEffect(nullptr);
}

void SettleGlide::start()
{
    // Matching the page's rectangle makes page coordinates, as frameIn gives them, valid for
    // painting here.
    setGeometry(parentWidget()->rect());
    raise();
    show();
    animation_->start();
}

void SettleGlide::finish()
{
    progress_ = 1;
    for (Frame& frame : frames_)
        if (frame.target)
            frame.target->setGraphicsEffect(nullptr);
    // Emptied now because deletion comes later: the destructor must not strip an effect that
    // another glide has put on the same views in between.
    frames_.clear();
    hide();
    // Deferred, since this runs inside a signal of the animation, which is a child of this object.
    deleteLater();
}

QStringList SettleGlide::ids() const
{
    QStringList ids;
    for (const Frame& frame : frames_)
        ids << frame.id;
    return ids;
}

int SettleGlide::duration() const
{
    return animation_->duration();
}

QRect SettleGlide::frameAt(const QString& id) const
{
    for (const Frame& frame : frames_) {
        if (frame.id != id)
            continue;
        // From 100 to 200 at progress 0.25 gives 125. Progress 1 lands exactly on the target.
        const auto mix = [this](int a, int b) { return int(std::lround(a + (b - a) * progress_)); };
        // Towards where the view stands now: views that show a turn later
        // may still move it.
        const QRect to = frame.target ? frameIn(parentWidget(), frame.target) : frame.to;
        // Size and position both move; the picture stays centred in its frame.
        return QRect(QPoint(mix(frame.from.x(), to.x()), mix(frame.from.y(), to.y())),
            QSize(mix(frame.from.width(), to.width()), mix(frame.from.height(), to.height())));
    }
    return {};
}

void SettleGlide::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(oldPageOpacity());
    painter.drawPixmap(0, 0, before_);
    painter.setOpacity(1);
    for (const Frame& frame : frames_) {
        const QRect at = frameAt(frame.id);
        // The pixmap counts device pixels, the frame logical ones, hence the division. A picture
        // 300 wide in a frame 200 wide is drawn at two thirds; in a frame 400 wide it keeps its
        // 300 and is centred.
        const QSizeF size = QSizeF(frame.pixmap.size()) / frame.pixmap.devicePixelRatio();
        // Shrunk to a narrower frame's width (never grown), keeping its
        // shape, so a large title going into a small place stays whole.
        const double scale = std::min(1.0, at.width() / size.width());
        QRectF picture(QPointF(0, 0), size * scale);
        picture.moveCenter(QRectF(at).center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform, scale < 1);
        painter.drawPixmap(picture, frame.pixmap, QRectF(frame.pixmap.rect()));
    }
}

// --- a drop's motion ------------------------------------------------------------------

DropGlide::Frames DropGlide::frames(QWidget* page, const std::vector<std::pair<QString, QWidget*>>& rows)
{
    // Rows hidden now are left out, so one that shows after the change counts as an arrival.
    Frames found;
    for (const auto& [id, widget] : rows)
        if (widget->isVisibleTo(page))
            found.emplace_back(id, frameIn(page, widget));
    return found;
}

// Returns null when no row needs to move or appear, so callers must expect no glide. Rows that
// left the page are not in the list and get no picture.
DropGlide* DropGlide::run(QWidget* page, const QRect& area, const Frames& before,
    const std::vector<std::pair<QString, QWidget*>>& rows)
{
    layOut(page);
    std::vector<Row> moving;
    for (const auto& [id, widget] : rows) {
        if (!widget->isVisibleTo(page))
            continue;
        const QRect to = frameIn(page, widget);
        std::optional<QRect> from;
        for (const auto& [was, frame] : before)
            if (was == id)
                from = frame;
        // Only the position counts: a row that merely grew in place is not animated.
        if (from && from->topLeft() == to.topLeft())
            continue;
        // Neither end in view: nothing to see.
        if (!area.intersects(to) && (!from || !area.intersects(*from)))
            continue;
        // A row that moves carries the page's ground under it; one that
        // comes is drawn over what moves, on nothing.
        moving.push_back({id, from ? page->grab(to) : design::Motion::pictureOf(widget), from, to, widget});
    }
    if (moving.empty())
        return nullptr;
    // The effects go on only after the loop above has taken all pictures; a row hidden earlier
    // would be missing from later grabs of the page.
    auto* glide = new DropGlide(page, area);
    glide->rows_ = std::move(moving);
    for (Row& row : glide->rows_) {
        // The row waits unseen until its picture arrives.
        auto* hidden = new QGraphicsOpacityEffect(row.target);
        hidden->setOpacity(0);
        row.target->setGraphicsEffect(hidden);
    }
    glide->setGeometry(page->rect());
    glide->raise();
    glide->show();
    glide->animation_->start();
    return glide;
}

DropGlide::DropGlide(QWidget* page, const QRect& area)
    : QWidget(page)
    , area_(area)
{
    setObjectName(QStringLiteral("dropGlide"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(milliseconds);
    animation_->setEasingCurve(curve);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });
    connect(animation_, &QVariantAnimation::finished, this, &DropGlide::finish);
}

DropGlide::~DropGlide()
{
    for (Row& row : rows_)
        if (row.target)
            row.target->setGraphicsEffect(nullptr);
}

void DropGlide::finish()
{
    progress_ = 1;
    for (Row& row : rows_)
        if (row.target)
            row.target->setGraphicsEffect(nullptr);
    // Cleared so that the delayed destructor leaves the rows' effects alone.
    rows_.clear();
    hide();
    deleteLater();
}

QStringList DropGlide::ids() const
{
    QStringList ids;
    for (const Row& row : rows_)
        if (row.from)
            ids << row.id;
    return ids;
}

QStringList DropGlide::arrivals() const
{
    QStringList ids;
    for (const Row& row : rows_)
        if (!row.from)
            ids << row.id;
    return ids;
}

QRect DropGlide::frameAt(const QString& id) const
{
    for (const Row& row : rows_) {
        if (row.id != id)
            continue;
        // Towards where the row stands now: views that show a turn later
        // (added to the page with it) may still move it.
        const QRect to = row.target ? frameIn(parentWidget(), row.target) : row.to;
        // An arrival stands at its destination throughout and only fades in.
        if (!row.from)
            return to;
        const auto mix = [this](int a, int b) { return int(std::lround(a + (b - a) * progress_)); };
        // The size is the final one from the start, because the picture was taken after the
        // change.
        return QRect(QPoint(mix(row.from->x(), to.x()), mix(row.from->y(), to.y())), to.size());
    }
    return {};
}

void DropGlide::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Rows gliding in from outside the area must not be painted over the rest of the page.
    painter.setClipRect(area_);
    // Two passes put the arrivals on top of the moving rows, whatever the list order.
    for (const bool arriving : {false, true})
        for (const Row& row : rows_)
            if (!row.from == arriving) {
                painter.setOpacity(arriving ? progress_ : 1);
                painter.drawPixmap(frameAt(row.id).topLeft(), row.pixmap);
            }
}

}  // namespace wendril::daypage
