/*
 * Shows the current sync and connection state as a row of small icons, one of them a turning
 * arrow. Both status sources report changes to one refresh, which asks the shared icon rules for
 * the wanted list and compares it with the list on show. Widgets whose icon is unchanged are
 * carried over, the rest are built or dropped, and the layout is then filled again in the new
 * order. The icon list and the widget list are parallel, so an index means the same entry in both
 * and they must be replaced together.
 */
#include "chrome/StatusIconsView.h"

#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/Hover.h"
#include "design/Tooltip.h"

#include <QHBoxLayout>
#include <QVariantAnimation>

namespace wendril::design {

// --- The syncing arrow ----------------------------------------------------------

SyncIndicatorView::SyncIndicatorView(DesignContext& context, const QString& label, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , turn_(new QVariantAnimation(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    arrow_ = new SymbolView(QStringLiteral("arrow.triangle.2.circlepath"), 12,
        context_.roleColor(&ThemePalette::textTertiary), this);
    layout->addWidget(arrow_, 0, Qt::AlignCenter);
    setAccessibleName(label);
    tooltip(this, label);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(turnMilliseconds);
    turn_->setLoopCount(-1);
    turn_->setEasingCurve(QEasingCurve::Linear);
    // The animation's value falls back to 0 at each new loop, so the finished loops are added in:
    // in loop 2 at value 90 the arrow stands at 360 * 2 + 90 = 810.
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        arrow_->setRotation(360.0 * turn_->currentLoop() + value.toDouble());
    });
    connect(&context_, &DesignContext::appearanceChanged, arrow_, qOverload<>(&QWidget::update));
}

double SyncIndicatorView::angle() const
{
    return arrow_->rotation();
}

bool SyncIndicatorView::isTurning() const
{
    return turn_->state() == QAbstractAnimation::Running;
}

void SyncIndicatorView::showEvent(QShowEvent*)
{
    // A second show while the arrow turns must not start it again. With reduced motion the arrow
    // is simply left at the angle it has.
    if (!context_.reducesMotion() && !isTurning())
        turn_->start();
}

void SyncIndicatorView::hideEvent(QHideEvent*)
{
    turn_->stop();
}

// --- The row --------------------------------------------------------------------

StatusIconsView::StatusIconsView(DesignContext& context, SyncStatus& sync, ConnectionStatus& connections,
    std::function<void(const QString& section)> openSettings, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , sync_(sync)
    , connections_(connections)
    , openSettings_(std::move(openSettings))
{
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    // The icons are spaced as the trailing items they stand among, so the
    // row reads as one; with no icon the view takes no slot there at all.
    row_->setSpacing(callerSpacing);
    connect(&sync_, &SyncStatus::changed, this, &StatusIconsView::refresh);
    connect(&connections_, &ConnectionStatus::changed, this, &StatusIconsView::refresh);
    refresh();
    // The first refresh returns early when there is nothing to show, because the new list equals
    // the still empty icons_. The visibility is therefore set here as well.
    setVisible(!icons_.empty());
}

std::vector<QWidget*> StatusIconsView::elements() const
{
    return elements_;
}

void StatusIconsView::refresh()
{
    std::vector<StatusIcon> icons = StatusIcons::icons(
        connections_.isOffline(), sync_.isServerUnreachable(), connections_.brokenProviders(), sync_.isSyncing());
    // Either source may report a change that leaves the icons as they were; the row is then not
    // touched.
    if (icons == icons_)
        return;
    // An element stays while its icon's kind and text stay, so the arrow
    // keeps turning; a changed one is made anew.
    std::vector<QWidget*> elements;
    for (const StatusIcon& icon : icons) {
        QWidget* kept = nullptr;
        for (size_t i = 0; i < icons_.size(); ++i) {
            if (icons_[i] == icon && elements_[i]) {
                kept = elements_[i];
                // Taking a widget over clears its old slot, so whatever is still set in elements_
                // after this loop belongs to an icon that is gone.
                elements_[i] = nullptr;
            }
        }
        elements.push_back(kept ? kept : makeElement(icon));
    }
    for (QWidget* old : elements_) {
        if (old) {
            // The deletion waits for the event loop, so the widget is hidden at once to keep it
            // from being seen beside its replacement.
            old->hide();
            old->deleteLater();
        }
    }
    // This deletes the layout's items, not the widgets in them, so kept widgets survive and can be
    // added again in their new places.
    while (row_->count() > 0)
        delete row_->takeAt(0);
    for (QWidget* element : elements) {
        row_->addWidget(element);
        element->show();
    }
    icons_ = std::move(icons);
    elements_ = std::move(elements);
    setVisible(!icons_.empty());
}

QWidget* StatusIconsView::makeElement(const StatusIcon& icon)
{
    switch (icon.kind) {
    case StatusIcon::Kind::Offline: {
        auto* view = new SymbolView(icon.symbol, 14, context_.roleColor(&ThemePalette::textTertiary), this);
        view->setAccessibleName(icon.label);
        tooltip(view, icon.label);
        // With the view as receiver, the connection ends by itself when refresh() drops the view.
        connect(&context_, &DesignContext::appearanceChanged, view, qOverload<>(&QWidget::update));
        return view;
    }
    case StatusIcon::Kind::Syncing:
        return new SyncIndicatorView(context_, icon.label, this);
    case StatusIcon::Kind::BrokenConnection: {
        auto* button = new SymbolButton(icon.symbol, 14, context_.roleColor(&ThemePalette::accentWarning), this);
        button->setAccessibleName(icon.label);
        button->setAccessibleDescription(StatusIcons::reconnectHint);
        tooltip(button, icon.label);
        iconButtonHover(button, context_);
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (openSettings_)
                openSettings_(StatusIcons::integrationsSection);
        });
        return button;
    }
    }
    return nullptr;
}

}  // namespace wendril::design
