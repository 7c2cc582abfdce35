/*
 * Keeps a strip of toggle chips in step with a filter and the names on offer. `set` stores both
 * and `rebuild` discards the whole row and makes it again through `makeChip`; nothing is patched
 * in place. A click changes `filter_` first, then reports it through `onChange_`, and queues one
 * more rebuild. `available_` governs visibility and both size hints, so it has to be stored before
 * `rebuild` runs.
 */
#include "rows/MarkerFilterBar.h"

#include "rows/CapsuleChip.h"

#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>

namespace wendril::rows {

using namespace design;

namespace {

// `makeChip` writes these properties and `chip` looks chips up by them. The text a chip shows
// starts with the sigil, so the bare name is kept here.
const char* nameProperty = "wendrilMarkerName";
const char* kindProperty = "wendrilMarkerKind";

class Divider : public QWidget {
public:
    Divider(DesignContext& context, QWidget* parent) : QWidget(parent), context_(context)
    {
        setObjectName(QStringLiteral("markerFilterDivider"));
        setFixedSize(1, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), context_.color(context_.palette().borderDefault));
    }

private:
    DesignContext& context_;
};

}  // namespace

// `rebuild` comes last because it needs `strip_` and `row_`. Nothing is on offer yet at that
// point, so it only hides the bar.
MarkerFilterBar::MarkerFilterBar(DesignContext& context, std::function<void(const MarkerFilter&)> onChange, QWidget* parent)
    : QScrollArea(parent), context_(context), onChange_(std::move(onChange))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("Marker filters"));
    strip_ = new QWidget;
    row_ = new QHBoxLayout(strip_);
    row_->setContentsMargins(12, 8, 12, 8);
    row_->setSpacing(8);
    // The strip is always as wide as its chips, also once chips added while
    // it is on screen have shown (the scroll area does not size it).
    row_->setSizeConstraint(QLayout::SetFixedSize);
    setWidget(strip_);
    // Set after `setWidget`, which turns the fill on: the bar shows the page behind it.
    strip_->setAutoFillBackground(false);
    connect(&context_, &DesignContext::appearanceChanged, strip_, [this] { strip_->update(); });
    rebuild();
}

// Names what a click would do, not the state: for a person "Ann" it gives "Filter by @Ann" while
// off and "Remove @Ann filter" while on.
QString MarkerFilterBar::chipAccessibleName(const QString& name, TaskMarkers::Kind kind, bool active)
{
    const QString label = TaskMarkers::sigil(kind) + name;
    return active ? QStringLiteral("Remove %1 filter").arg(label) : QStringLiteral("Filter by %1").arg(label);
}

// Does not call `onChange_`, so the page may call this from inside that callback without starting
// a loop.
void MarkerFilterBar::set(const MarkerFilter::Available& available, const MarkerFilter& filter)
{
    available_ = available;
    filter_ = filter;
    rebuild();
}

// Reads `filter_` once: `active` is fixed for the chip's life, so a changed selection needs a new
// chip. The palette, by contrast, is read each time a colour function runs, so colours follow the
// appearance.
CapsuleChip* MarkerFilterBar::makeChip(const QString& name, TaskMarkers::Kind kind)
{
    const bool active = filter_.isSelected(name, kind);
    const bool person = kind == TaskMarkers::Kind::Person;
    DesignContext* context = &context_;
    ColorFn foreground = [context, active, person] {
        const ThemePalette& p = context->palette();
        if (active)
            return context->color(p.textOnAccent);
        return person ? context->color(p.accentText) : context->color(p.textSecondary);
    };
    ColorFn fill = [context, active, person] {
        const ThemePalette& p = context->palette();
        if (active)
            return context->color(p.accentPrimary);
        if (person) {
            QColor wash = context->color(p.accentPrimary);
            // Scales the alpha the colour already has: an opaque accent ends at 0.12, one at 0.5
            // ends at 0.06.
            wash.setAlphaF(wash.alphaF() * 0.12f);
            return wash;
        }
        return context->color(p.bgTertiary);
    };
    auto* chip = new CapsuleChip(TaskMarkers::sigil(kind) + name, DSFont::smMedium(), foreground, fill, QSize(8, 4), strip_);
    chip->setProperty(nameProperty, name);
    chip->setProperty(kindProperty, int(kind));
    // A button that reads as selected while active, not a check box.
    setAccessibleSelected(chip, active);
    chip->setAccessibleName(chipAccessibleName(name, kind, active));
    connect(chip, &QAbstractButton::clicked, this, [this, name, kind] {
        // The callback gets this local copy, which stays unchanged even if the page calls `set`
        // and so replaces `filter_` while the callback runs.
        MarkerFilter next = filter_;
        next.toggle(name, kind);
        filter_ = next;
        if (onChange_)
            onChange_(next);
        // The page usually sets the bar again; this keeps it right if not.
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    return chip;
}

void MarkerFilterBar::rebuild()
{
    // `takeAt` hands over the layout item but not its widget, so each is disposed of separately.
    while (QLayoutItem* item = row_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop because the widget may be the very chip whose
            // click led here. Until then it is still a child of the strip, so it is hidden to keep
            // it from showing among the new chips.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // These are plain pointers to widgets now due for deletion; they are reset before the early
    // return below so that none outlives its widget.
    chips_.clear();
    divider_ = nullptr;
    clear_ = nullptr;
    if (available_.isEmpty()) {
        // No markers: no space, whatever the filter still holds.
        setVisible(false);
        return;
    }
    for (const QString& name : available_.actions) {
        chips_ << makeChip(name, TaskMarkers::Kind::Action);
        row_->addWidget(chips_.back());
    }
    if (!available_.actions.isEmpty() && !available_.people.isEmpty()) {
        // 4 of padding on each side, beyond the row's spacing.
        auto* divider = new Divider(context_, strip_);
        row_->addSpacing(4);
        row_->addWidget(divider);
        divider_ = divider;
        row_->addSpacing(4);
    }
    for (const QString& name : available_.people) {
        chips_ << makeChip(name, TaskMarkers::Kind::Person);
        row_->addWidget(chips_.back());
    }
    // Asks the filter rather than the chips, so a selection whose name is no longer on offer can
    // still be cleared.
    if (!filter_.isEmpty()) {
        auto* clear = new SymbolButton(QStringLiteral("xmark.circle.fill"), 12, context_.roleColor(&ThemePalette::textTertiary), strip_);
        clear->setObjectName(QStringLiteral("markerFilterClear"));
        clear->setAccessibleName(QStringLiteral("Clear filters"));
        clear->setToolTip(QStringLiteral("Clear filters"));
        connect(clear, &QAbstractButton::clicked, this, [this] {
            filter_ = MarkerFilter();
            if (onChange_)
                onChange_(filter_);
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        row_->addWidget(clear);
        clear_ = clear;
    }
    // Shown now, not when the layout gets round to it: a strip on screen is
    // sized by what it shows, and hidden chips would leave it empty.
    for (int i = 0; i < row_->count(); ++i)
        if (QWidget* widget = row_->itemAt(i)->widget())
            widget->show();
    // Lays the strip out at once, so its fixed size already fits the new chips before the bar is
    // shown and measured.
    row_->activate();
    setVisible(true);
    // The size hints depend on the chips, so the surrounding layout has to ask for them again.
    updateGeometry();
}

// Compares the kind as well as the name, since an action and a person may share a word. Null when
// no such chip is shown.
CapsuleChip* MarkerFilterBar::chip(const QString& name, TaskMarkers::Kind kind) const
{
    for (CapsuleChip* chip : chips_) {
        if (chip->property(nameProperty).toString() == name && chip->property(kindProperty).toInt() == int(kind))
            return chip;
    }
    return nullptr;
}

bool MarkerFilterBar::hasDivider() const
{
    return divider_ != nullptr;
}

QAbstractButton* MarkerFilterBar::clearButton() const
{
    return clear_;
}

QSize MarkerFilterBar::sizeHint() const
{
    if (available_.isEmpty())
        return {0, 0};
    return {strip_->sizeHint().width(), strip_->sizeHint().height()};
}

void MarkerFilterBar::setVisible(bool visible)
{
    QScrollArea::setVisible(visible && !available_.isEmpty());
}

// The width may shrink to nothing because the strip scrolls sideways; the height may not, or the
// chips would be cut off.
QSize MarkerFilterBar::minimumSizeHint() const
{
    return {0, available_.isEmpty() ? 0 : strip_->sizeHint().height()};
}

}  // namespace wendril::rows
