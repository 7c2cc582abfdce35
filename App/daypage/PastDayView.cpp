/*
 * Shows an earlier day as rows of outcomes in up to three groups with a counts line beneath, or an
 * empty state when there are no entries. The view model holds the record: showing the page asks it
 * to reload, and its change signals run rebuild, which throws the content away and makes it again.
 * The rules functions turn an outcome into mark, badge and strike for the rows. A row writes
 * nothing itself; it is handed callbacks that write through the stores and then reload the page.
 */
#include "daypage/PastDayView.h"

#include "database/DatabaseManager.h"
#include "daypage/DayPlanSectionsView.h"
#include "daypage/DayToolbarView.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/EmptyStateViews.h"
#include "design/SectionHeaderView.h"
#include "design/Symbols.h"
#include "design/RoleColours.h"
#include "planning/DayPlanBuckets.h"
#include "planning/PastDay.h"
#include "platform/Clock.h"
#include "models/WendrilTask.h"
#include "rows/CheckboxView.h"
#include "rows/TaskRowView.h"
#include "state/SelectionState.h"
#include "state/SessionStatus.h"
#include "stores/PastDayViewModel.h"
#include "stores/SuggestionStore.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"
#include "viewlogic/EmptyState.h"
#include "viewlogic/InboxLetGo.h"
#include "viewlogic/LeftoversBulk.h"
#include "viewlogic/ToastManager.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace wendril::daypage {

using namespace design;

namespace {

// Theme and scheme changes redraw the view.
void redrawOnAppearance(DesignContext& context, QWidget* view)
{
    QObject::connect(&context, &DesignContext::appearanceChanged, view, qOverload<>(&QWidget::update));
}

}  // namespace
using Kind = DayOutcome::Kind;

// --- rules ------------------------------------------------------------------------

QString PastDayRules::markSymbol(const DayOutcome& outcome)
{
    // Done in time and done late share one mark; only the badge tells them apart. Carried leaves
    // the switch for the plain open circle.
    switch (outcome.kind) {
    case Kind::moved: return QStringLiteral("arrow.right.circle");
    case Kind::completed:
    case Kind::doneLate: return QStringLiteral("checkmark.circle.fill");
    case Kind::canceled: return QStringLiteral("xmark.circle");
    case Kind::carried: break;
    }
    return QStringLiteral("circle");
}

// An empty string means no badge, and the row then keeps no room for one. Completed and canceled
// have none, as their marks already differ. The pattern puts month before day whatever the locale,
// which supplies only the month's name.
QString PastDayRules::badge(const DayOutcome& outcome, const QLocale& locale)
{
    switch (outcome.kind) {
    case Kind::moved:
        return outcome.movedTo ? QStringLiteral("→ ") + locale.toString(outcome.movedTo->date(), QStringLiteral("MMM d"))
                               : QStringLiteral("→ unscheduled");
    case Kind::doneLate: return QStringLiteral("done later");
    case Kind::carried: return QStringLiteral("carried");
    case Kind::completed:
    case Kind::canceled: break;
    }
    return {};
}

// The strike means the task was ended, not that it was ended on its day: done later counts, moved
// and carried do not.
bool PastDayRules::isStruck(const DayOutcome& outcome)
{
    return outcome.kind == Kind::completed || outcome.kind == Kind::doneLate || outcome.kind == Kind::canceled;
}

QString PastDayRules::footer(const PastDayRecord& record)
{
    // Every row is counted once: the parts add up to the planned number.
    QString line = QStringLiteral("Planned %1 · Done %2 · Moved %3 · Carried %4")
                       .arg(record.entries.size())
                       .arg(record.doneCount())
                       .arg(record.movedCount())
                       .arg(record.carriedCount());
    // Canceled rows are in the planned number too, so the sum needs them. With 5 planned, 3 done
    // and 2 canceled the line ends in a fifth part with 2; with none canceled the four parts stand
    // alone.
    if (const int canceled = record.canceledCount(); canceled > 0)
        line += QStringLiteral(" · ") + LetGoWording::state + QLatin1Char(' ') + QString::number(canceled);
    return line;
}

// --- PastTaskRow --------------------------------------------------------------------

PastTaskRow::PastTaskRow(DesignContext& context, const PastDayEntry& entry, bool isInteractive,
    std::function<void()> onCarriedToggle, std::function<void()> onBring, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , entry_(entry)
    , onBring_(std::move(onBring))
{
    setObjectName(QStringLiteral("pastTaskRow"));
    setFixedHeight(40);
    // The title and badge are painted, not held in labels, so a screen reader finds them through
    // this name: a carried task called Call home reads as "Call home, carried".
    setAccessibleName(PastDayRules::badge(entry.outcome).isEmpty()
            ? entry.title
            : entry.title + QStringLiteral(", ") + PastDayRules::badge(entry.outcome));
    // All three conditions are needed for a box. Where one fails checkbox_ stays null, and
    // paintEvent takes that as the sign to paint a mark in its place.
    if (isInteractive && entry.outcome.kind == Kind::carried && onCarriedToggle) {
        checkbox_ = new rows::CheckboxView(context, rows::CheckboxState::Unchecked, std::move(onCarriedToggle), {}, this);
        // Read as a task row's open box is: the carried task is still open.
        WendrilTask open;
        open.id = entry.id;
        open.title = entry.title;
        checkbox_->setAccessibleName(rows::TaskRowText::checkboxLabel(open));
        // The box at 12, its glow round it.
        const QRect box = checkbox_->boxRect();
        // boxRect is the box inside a larger widget, so its offset is taken off. With a box of 16
        // at 4, 4 the widget goes to 8, 8 and the box itself lands at 12, 12.
        checkbox_->move(12 - box.x(), (40 - box.height()) / 2 - box.y());
    }
    redrawOnAppearance(context, this);
}

QString PastTaskRow::badgeText() const
{
    return PastDayRules::badge(entry_.outcome);
}

// The row is filled from both ends: the mark or checkbox from the left, the badge from the right,
// and the title gets what is left between them.
void PastTaskRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& palette = context_.palette();
    const bool struck = PastDayRules::isStruck(entry_.outcome);
    const bool done = entry_.outcome.kind == Kind::completed || entry_.outcome.kind == Kind::doneLate;
    int x = 12;
    if (!checkbox_) {
        const QColor mark = done ? context_.color(palette.accentSuccess) : context_.color(palette.textTertiary);
        Symbols::paint(painter, QRectF(x, (height() - 14) / 2.0, 14, 14), PastDayRules::markSymbol(entry_.outcome), mark, 14);
        x += 14 + 8;
    } else {
        x += checkbox_->boxRect().width() + 8;
    }
    const QString badgeText = PastDayRules::badge(entry_.outcome);
    int badgeWidth = 0;
    if (!badgeText.isEmpty()) {
        const bool capsule = entry_.outcome.kind == Kind::moved;
        const QFont& font = capsule ? DSFont::xsMedium() : DSFont::xsRegular();
        painter.setFont(font);
        const int textWidth = painter.fontMetrics().horizontalAdvance(badgeText);
        // The capsule adds 8 on each side of its text. A text 40 wide gives 56, and the gap of 8
        // added below makes 64; in a row 400 wide with a mark the title starts at 34 and has 400 -
        // 12 - 64 - 34 = 290.
        badgeWidth = textWidth + (capsule ? 16 : 0);
        const QRect badge(width() - 12 - badgeWidth, (height() - 18) / 2, badgeWidth, 18);
        if (capsule) {
            QPainterPath path;
            path.addRoundedRect(QRectF(badge), 9, 9);
            painter.fillPath(path, context_.color(palette.bgTertiary));
        }
        painter.setPen(context_.color(palette.textTertiary));
        painter.drawText(badge, Qt::AlignCenter, badgeText);
        badgeWidth += 8;
    }
    QFont font = DSFont::mdRegular();
    font.setStrikeOut(struck);
    painter.setFont(font);
    painter.setPen(context_.color(struck ? palette.textTertiary : palette.textPrimary));
    const int room = std::max(0, width() - 12 - badgeWidth - x);
    painter.drawText(QRect(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
        painter.fontMetrics().elidedText(entry_.title, Qt::ElideRight, room));
}

void PastTaskRow::contextMenuEvent(QContextMenuEvent* event)
{
    if (!onBring_)
        return;
    // Not the row's child, and not run in a loop of its own: bringing the
    // task reloads the page, which replaces this row while the menu may
    // still be up.
    auto* menu = new QMenu(window());
    menu->setObjectName(QStringLiteral("pastTaskMenu"));
    // The menu belongs to the window, so without this each one opened would stay until the window
    // goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The action holds its own copy of the callback, not the row, so it still works once the row
    // has been replaced.
    menu->addAction(QStringLiteral("Bring to today"), menu, [bring = onBring_] { bring(); });
    design::popupContextMenu(menu, event);
}

// --- PastDayView ----------------------------------------------------------------------

PastDayView::PastDayView(Sources sources, DesignContext& context, const DayChrome& chrome, const QDateTime& date,
    QWidget* parent)
    : QWidget(parent)
    , sources_(std::move(sources))
    , context_(context)
    , date_(date)
    , viewModel_(std::make_unique<stores::PastDayViewModel>(sources_.db, date, sources_.clock, sources_.calendar))
{
    setObjectName(QStringLiteral("PastDayView"));
    redrawOnAppearance(context_, this);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 18, 0, 0);
    column_->setSpacing(0);
    DayToolbarView::Options options;
    options.day = date;
    options.showsIndicators = false;
    toolbar_ = new DayToolbarView(sources_.toolbar, context_, chrome, options, this);
    column_->addWidget(toolbar_);
    connect(viewModel_.get(), &stores::PastDayViewModel::recordChanged, this, &PastDayView::rebuild);
    connect(viewModel_.get(), &stores::PastDayViewModel::isLoadingChanged, this, &PastDayView::rebuild);
    connect(viewModel_.get(), &stores::PastDayViewModel::isInteractiveYesterdayChanged, this, &PastDayView::rebuild);
    // Gives the page content at once from the model's present state; this view asks for a reload
    // only when shown or after an action on a row.
    rebuild();
}

PastDayView::~PastDayView() = default;

void PastDayView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reload();
    // Nothing here takes part in keyboard steps between task rows.
    sources_.selection.setVisibleTaskIds({});
}

void PastDayView::paintEvent(QPaintEvent*)
{
    // The toolbar's surface runs on under the whole page, its top inset too.
    QPainter painter(this);
    painter.fillRect(rect(), context_.color(context_.palette().bgSecondary));
}

// Both days are taken from the Today model at each call and not kept, so a reload after the day
// has moved on uses the new ones. The page then follows through the change signals.
void PastDayView::reload()
{
    viewModel_->reload(sources_.today.todayAnchor(), sources_.today.lastClosedDate());
}

QList<PastTaskRow*> PastDayView::rows() const
{
    return content_ ? content_->findChildren<PastTaskRow*>() : QList<PastTaskRow*>{};
}

QString PastDayView::footerText() const
{
    return footer_;
}

void PastDayView::rebuild()
{
    // Deleting the widget also takes it out of the layout, and the guarded pointer turns null. On
    // the first call there is nothing to delete.
    delete content_;
    footer_.clear();
    const std::optional<PastDayRecord>& record = viewModel_->record();
    if (record && !record->entries.empty()) {
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        auto* inner = new QWidget(scroll);
        auto* stack = new QVBoxLayout(inner);
        stack->setContentsMargins(12, 0, 12, 0);
        stack->setSpacing(16);
        const bool interactive = viewModel_->isInteractiveYesterday();
        const auto row = [this, interactive](const PastDayEntry& entry, QWidget* parent) {
            // The closures below outlive this loop, and a reload may replace the record the entry
            // is part of, so they keep the id and not a reference.
            const QString id = entry.id;
            std::function<void()> onBring;
            if (entry.outcome.kind == Kind::moved || entry.outcome.kind == Kind::carried) {
                onBring = [this, id] {
                    const CarryLanding landing = sources_.tasks.carryToTodayPreservingSection(id);
                    // Only a change that happened is reported as one.
                    if (landing == CarryLanding::Failed)
                        sources_.toasts.show(QStringLiteral("Couldn't bring the task to today."));
                    else if (landing != CarryLanding::AlreadyToday)
                        sources_.toasts.show(QStringLiteral("Brought to today"));
                    // Runs whatever the landing was, so the page also catches up when the task was
                    // on today already.
                    reload();
                };
            }
            // The toggle is handed to each row whatever its outcome; the row uses it only where it
            // shows a checkbox.
            return new PastTaskRow(context_, entry, interactive,
                [this, id] {
                    sources_.suggestionStore.completeCarriedTask(id);
                    reload();
                },
                onBring, parent);
        };
        const auto group = [&](std::optional<DayPageSection> section, const QString& title) {
            std::vector<const PastDayEntry*> entries;
            for (const PastDayEntry& entry : record->entries) {
                // An entry without a section goes under other. The footer counts it, so it has to
                // have a row somewhere.
                const DayPageSection at = entry.section.value_or(DayPageSection::other);
                if (at == section)
                    entries.push_back(&entry);
            }
            if (entries.empty())
                return;
            auto* box = new QWidget(inner);
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            if (title.isEmpty())
                column->addWidget(new EveningSectionDivider(context_, box));
            else
                column->addWidget(new SectionHeaderView(context_, title, box));
            for (const PastDayEntry* entry : entries)
                column->addWidget(row(*entry, box));
            stack->addWidget(box);
        };
        group(DayPageSection::big3, QStringLiteral("DAILY BIG 3"));
        group(DayPageSection::other, QStringLiteral("OTHER"));
        group(DayPageSection::evening, QString());
        // Kept for footerText as well as the label; rebuild clears it first, so it is empty
        // whenever the empty state shows.
        footer_ = PastDayRules::footer(*record);
        auto* footer = new QLabel(footer_, inner);
        footer->setObjectName(QStringLiteral("pastDayFooter"));
        footer->setAlignment(Qt::AlignCenter);
        footer->setFont(DSFont::smRegular());
        footer->setContentsMargins(0, 16, 0, 16);
        design::colourWidget(footer, context_, {{QPalette::WindowText, &ThemePalette::textTertiary}});
        stack->addWidget(footer);
        stack->addStretch(1);
        scroll->setWidget(inner);
        // setWidget turns background filling on, so it has to be turned off after that call, or
        // the page's own colour would be covered.
        inner->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        content_ = scroll;
    } else {
        // An empty record can still be degraded, and the choice of text depends on it; no record
        // at all counts as not degraded.
        const bool degraded = record && record->isDegraded;
        auto* gate = new GatedEmptyState(context_, [this, degraded] {
            EmptyStateView::Options options;
            options.fillsSpace = true;
            options.bottomInset = 48;
            return new EmptyStateView(context_, EmptyState::pastDay(degraded), options);
        }, this);
        gate->followFirstPull(sources_.session);
        // While the model loads the gate has no answer yet. The end of loading rebuilds the page,
        // and the new gate is told so.
        gate->setHasAnswered(!viewModel_->isLoading());
        content_ = gate;
    }
    column_->addWidget(content_, 1);
}

}  // namespace wendril::daypage
