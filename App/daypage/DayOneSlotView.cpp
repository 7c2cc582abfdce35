/*
 * Draws the first day's slot from one state given at construction, and starts a service's
 * connection when its button is clicked. The state stays fixed for the life of the view, so
 * another state means another view. While the question shows, providers() decides what is offered,
 * rebuildButtons() turns that into buttons, and showEvent() looks for Things again when the slot
 * comes on screen. A click goes to connectProvider(), which first records the import on
 * DaySettling and then runs connectAndSettle(), a coroutine that takes the record back if the
 * connection leaves an error.
 */
#include "daypage/DayOneSlotView.h"

#include "design/Boxes.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/EmptyStateViews.h"
#include "design/IntegrationIcons.h"
#include "integrations/IntegrationManager.h"
#include "models/IntegrationProvider.h"
#include "planning/TodayHeader.h"
#include "platform/Clock.h"
#include "state/DaySettling.h"
#include "viewlogic/EmptyState.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace wendril::daypage {

using namespace design;

namespace {

constexpr int buttonHeight = 32;
constexpr int buttonPadding = 12;
constexpr int logoSize = 14;
constexpr int iconGap = 8;

// Runs the connection; a failure stored for this service ends the import,
// but only while the import is still this service's (another click may have
// replaced it).
QCoro::Task<> connectAndSettle(
    QPointer<IntegrationManager> integrations, QPointer<DaySettling> settling, IntegrationProvider provider)
{
    // The parameters and this local live in the coroutine's frame, so they can still be used after
    // the wait, when the button and the slot may be gone.
    const QString id = IntegrationProviders::rawValue(provider);
    QCoro::Task<> connecting = integrations->connect(id);
    co_await connecting;
    // Either object may have been destroyed during the wait; its QPointer then reads null and
    // there is nothing left to settle.
    if (!integrations || !settling || !integrations->error(id))
        co_return;
    // Read after the wait and not before it, so that the comparison sees the import that runs now.
    const auto& running = settling->dayOneImport();
    if (running && running->provider == provider)
        settling->setDayOneImport(std::nullopt);
}

}  // namespace

// --- DayOneProviderButton ----------------------------------------------------------

DayOneProviderButton::DayOneProviderButton(DesignContext& context, IntegrationProvider provider, QWidget* parent)
    : QAbstractButton(parent)
    , context_(context)
    , provider_(provider)
{
    const QString name = IntegrationProviders::displayName(provider);
    // The name is in no child label: sizeHint() measures text() and paintEvent() draws it.
    setText(name);
    setObjectName(QStringLiteral("DayOneProvider-") + IntegrationProviders::rawValue(provider));
    setAccessibleName(QStringLiteral("Connect ") + name);
    setCursor(Qt::PointingHandCursor);
    // Tab gives the button focus and a click does not, so the ring in paintEvent() does not appear
    // on a mouse press.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(buttonHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(buttonPadding, 0, buttonPadding, 0);
    row->setSpacing(iconGap);
    auto* icon = new IntegrationIconView(IntegrationProviders::rawValue(provider), logoSize,
        context.roleColor(&ThemePalette::textPrimary), this);
    // Presses on the logo go to the button underneath instead of stopping at the icon.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

QSize DayOneProviderButton::sizeHint() const
{
    // Must match the row built in the constructor and the text offset in paintEvent(). A name 60
    // wide gives 12 + 14 + 8 + 60 + 12 = 106, by 32 high.
    const int textWidth = QFontMetrics(DSFont::baseMedium()).horizontalAdvance(text());
    return {buttonPadding + logoSize + iconGap + textWidth + buttonPadding, buttonHeight};
}

void DayOneProviderButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& palette = context_.palette();
    paintBox(painter, QRectF(rect()), 8, context_.color(hovered_ ? palette.bgTertiary : palette.bgSecondary),
        QPen(context_.color(hovered_ ? palette.borderStrong : palette.borderDefault), 1));
    painter.setFont(DSFont::baseMedium());
    painter.setPen(context_.color(palette.textPrimary));
    // The text starts at 12 + 14 + 8 = 34, just past the logo, which is a child widget and paints
    // itself.
    const QRect textRect = rect().adjusted(buttonPadding + logoSize + iconGap, 0, -buttonPadding, 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
    // Drawn last, so the ring lies over the box's own border on the same 8 radius outline.
    if (hasFocus()) {
        painter.setPen(QPen(context_.color(palette.accentText), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outlineShape(QRectF(rect()), 8));
    }
}

void DayOneProviderButton::enterEvent(QEnterEvent* event)
{
    // The hover colours are chosen in paintEvent(), so the flag needs a repaint to show.
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DayOneProviderButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// --- DayOneSlotView ---------------------------------------------------------------

DayOneSlotView::DayOneSlotView(IntegrationManager& integrations, DaySettling& settling, const Clock& clock,
    DesignContext& context, TodayHeader::DayOne::Slot slot, QWidget* parent)
    : QWidget(parent)
    , integrations_(integrations)
    , settling_(settling)
    , clock_(clock)
    , context_(context)
    , slot_(slot)
{
    setObjectName(QStringLiteral("DayOneSlot"));
    using Kind = TodayHeader::DayOne::Slot::Kind;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(50, 0, 0, 0);
    column->setSpacing(8);
    switch (slot_.kind) {
    case Kind::Suggestions:
        // The suggestions shown elsewhere on the page take over.
        hide();
        break;
    case Kind::Waiting: {
        // A quiet line at the slot's leading edge, shown after the loading
        // delay; not the page's centred loading line.
        auto* waiting = new QWidget(this);
        waiting->setObjectName(QStringLiteral("DayOneWaitingLine"));
        waiting->setMinimumHeight(32);
        waiting->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        waiting->setAccessibleName(EmptyStateCopy::gettingTasks);
        auto* row = new QHBoxLayout(waiting);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new Spinner(context, context.roleColor(&ThemePalette::textSecondary), waiting));
        row->addWidget(new ElidedLabel(
            EmptyStateCopy::gettingTasks, DSFont::smRegular(), context.roleColor(&ThemePalette::textSecondary), waiting));
        row->addStretch(1);
        LoadingDelayReveal::apply(waiting);
        column->addWidget(waiting);
        break;
    }
    case Kind::Importing: {
        // Kept in a member for importLine(), which stays empty in the other states. The count is
        // the one the slot was built with.
        importLine_ = TodayHeader::DayOne::importLine(slot_.provider, slot_.count);
        auto* line = new QWidget(this);
        line->setObjectName(QStringLiteral("DayOneImportLine"));
        line->setMinimumHeight(32);
        line->setAccessibleName(importLine_);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(
            new ElidedLabel(importLine_, DSFont::smRegular(), context.roleColor(&ThemePalette::textSecondary), line));
        row->addWidget(new Spinner(context, context.roleColor(&ThemePalette::textSecondary), line));
        row->addStretch(1);
        column->addWidget(line);
        break;
    }
    case Kind::Connect: {
        column->setContentsMargins(50, 4, 0, 8);
        auto* question = new ElidedLabel(TodayHeader::DayOne::connectQuestion, DSFont::baseRegular(),
            context.roleColor(&ThemePalette::textSecondary), this);
        question->setAccessibleName(TodayHeader::DayOne::connectQuestion);
        column->addWidget(question);
        // Created in this state alone; buttons() takes a null row to mean that there are none.
        buttonRow_ = new QWidget(this);
        auto* row = new QHBoxLayout(buttonRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        column->addWidget(buttonRow_);
        // isThingsInstalled_ is still false here, so Things is missing from this first row until
        // showEvent() has looked for it.
        rebuildButtons();
        break;
    }
    }
}

std::vector<IntegrationProvider> DayOneSlotView::providers() const
{
    std::vector<IntegrationProvider> offered;
    // Only what can connect on this computer.
    for (IntegrationProvider provider : TodayHeader::DayOne::providers) {
        // Things depends on the installed app found by showEvent(), the others on whether sign-in
        // is offered. The order of TodayHeader::DayOne::providers is kept.
        const bool connects = provider == IntegrationProvider::Things
            ? isThingsInstalled_
            : IntegrationManager::offersSignIn(IntegrationProviders::rawValue(provider));
        if (connects)
            offered.push_back(provider);
    }
    return offered;
}

std::vector<DayOneProviderButton*> DayOneSlotView::buttons() const
{
    if (!buttonRow_)
        return {};
    std::vector<DayOneProviderButton*> list;
    auto* row = buttonRow_->layout();
    for (int i = 0; i < row->count(); ++i) {
        // The trailing stretch is a layout item without a widget; the cast gives null for it and
        // it is skipped.
        if (auto* button = qobject_cast<DayOneProviderButton*>(row->itemAt(i)->widget()))
            list.push_back(button);
    }
    return list;
}

QString DayOneSlotView::importLine() const
{
    return importLine_;
}

void DayOneSlotView::rebuildButtons()
{
    auto* row = static_cast<QHBoxLayout*>(buttonRow_->layout());
    // takeAt() hands over the item but not its widget, so both are deleted; for the stretch the
    // widget is null, which delete accepts. The buttons go at once, so this must not run from a
    // button's own click.
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (IntegrationProvider provider : providers()) {
        auto* button = new DayOneProviderButton(context_, provider, buttonRow_);
        connect(button, &QAbstractButton::clicked, this, [this, provider] { connectProvider(provider); });
        row->addWidget(button);
    }
    row->addStretch(1);
}

void DayOneSlotView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Things 3 is looked for each time the question comes on screen.
    if (slot_.kind != TodayHeader::DayOne::Slot::Kind::Connect || event->spontaneous())
        return;
    // A spontaneous show, such as a window restored by the system, has already returned above. The
    // row is rebuilt only when the answer changed, so otherwise the buttons and their focus stay.
    const bool installed = integrations_.isThingsInstalled();
    if (installed != isThingsInstalled_) {
        isThingsInstalled_ = installed;
        rebuildButtons();
    }
}

void DayOneSlotView::connectProvider(IntegrationProvider provider)
{
    // Recorded before the connection starts: the coroutine runs at once up to its first wait, and
    // a failure that comes early must find this record to clear it. The time lets the page tell a
    // sync finished since the click from an older one.
    settling_.setDayOneImport(DaySettling::DayOneImport{provider, clock_.now()});
    // Runs to its end even when the slot goes away.
    [[maybe_unused]] auto started = connectAndSettle(&integrations_, &settling_, provider);
}

}  // namespace wendril::daypage
