/*
 * Shows the buttons that act on a multi-selection and opens the move, schedule and deadline
 * popovers for it. The constructor builds the header, the scrolling area and the key hint once;
 * rebuildButtons then refills the scrolling area when the selected ids or the note flags change.
 * The action buttons read the ids at the moment of the click and pass them to TaskActions. The
 * property buttons and the requests left in MenuCommands meet in present(), which keeps one
 * popover at a time, and a day picked there goes on to pickedDay.
 */
#include "detail/BatchActionsPanel.h"

#include "days/DayNavigation.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Hover.h"
#include "design/Popover.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"
#include "detail/BatchMovePickerView.h"
#include "detail/DetailTexts.h"
#include "models/ProjectPlacement.h"
#include "pickers/PickerFrame.h"
#include "pickers/SharedCalendarView.h"
#include "planning/BatchSelectionRules.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/TaskActions.h"
#include "stores/TaskStore.h"
#include "viewlogic/InboxLetGo.h"
#include "viewlogic/ToastManager.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace wendril::detail {

using namespace design;

namespace {

// One batch button: symbol, title, and the whole row takes the click.
class BatchButton : public QAbstractButton {
public:
    // The colour comes as a function and is called at each paint, so a repaint is enough to pick
    // up what it returns by then.
    BatchButton(DesignContext& context, const QString& title, const QString& symbol, ColorFn color, QWidget* parent)
        : QAbstractButton(parent), context_(context), symbol_(symbol), color_(std::move(color))
        , hover_(new HoverFade(this, context))
    {
        // The strength of the wash is read from hover_ while painting, so each step of the fade
        // has to ask for a repaint.
        connect(hover_, &HoverFade::amountChanged, this, qOverload<>(&QWidget::update));
        // The text is both what paintEvent draws and what BatchActionsPanel::button() compares, so
        // a changed wording also changes the lookup.
        setText(title);
        setAccessibleName(title);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {240, int(QFontMetricsF(DSFont::baseMedium()).height()) + 16}; }
    QString symbol() const { return symbol_; }

    // The icon's frame in the row; the hover wash is centred on it.
    QRectF iconRect() const { return QRectF(16, (height() - 14) / 2.0, 20, 14); }
    double hoverAmount() const { return hover_->amount(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The icon-button wash behind the icon while the row is hovered.
        constexpr double side = iconButtonMinimumSide;
        // The wash is a square around the icon's centre, not around its frame: the frame runs from
        // x 16 to 36, so the centre is at x 26, and the square reaches half its side each way.
        paintIconButtonWash(painter,
            QRectF(iconRect().center() - QPointF(side / 2, side / 2), QSizeF(side, side)), context_, hover_->amount());
        const QColor color = color_();
        Symbols::paint(painter, iconRect(), symbol_, color, 14);
        painter.setFont(DSFont::baseMedium());
        painter.setPen(context_.color(context_.palette().textPrimary));
        // The title starts at 16 + 20 + 8 = 44, past the icon and its gap, and leaves 16 free on
        // the right: a row 240 wide gives it 180.
        painter.drawText(QRectF(16 + 20 + 8, 0, width() - 44 - 16, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    DesignContext& context_;
    QString symbol_;
    ColorFn color_;
    HoverFade* hover_;
};

class Rule : public QWidget {
public:
    // The height alone is fixed; the width comes from the layout that holds the line.
    Rule(DesignContext& context, QWidget* parent) : QWidget(parent), context_(context) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), context_.color(context_.palette().borderSubtle));
    }

private:
    DesignContext& context_;
};

// "ESC" on its key cap.
class KeyCap : public QWidget {
public:
    KeyCap(DesignContext& context, const QString& text, QWidget* parent) : QWidget(parent), context_(context), text_(text)
    {
        // Fixed both ways, so the spare width of the foot goes to the stretches beside the hint
        // and not into the cap.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // Rounded up, so a fractional text width is not cut, then 4 added at each side and 2 above
        // and below: text 21.3 wide gives 22 + 8 = 30.
        const QFontMetricsF metrics(DSFont::smMedium());
        return {int(std::ceil(metrics.horizontalAdvance(text_))) + 8, int(std::ceil(metrics.height())) + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 3, 3);
        painter.fillPath(path, context_.color(context_.palette().bgTertiary));
        painter.setFont(DSFont::smMedium());
        painter.setPen(context_.color(context_.palette().textSecondary));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text_);
    }

private:
    DesignContext& context_;
    QString text_;
};

}  // namespace

// Everything outside sections_ is made once here. The closing call of rebuildButtons writes to
// header_ and sections_, so both must exist by then; as the panel is not yet visible, that first
// count is not announced.
BatchActionsPanel::BatchActionsPanel(const Sources& sources, DesignContext& context, QWidget* parent)
    : QWidget(parent), sources_(sources), context_(context)
{
    setObjectName(QStringLiteral("BatchActionsPanel"));
    setAccessibleName(QStringLiteral("Batch actions"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);

    auto* top = new QWidget(this);
    top->setFixedHeight(48);
    auto* headerRow = new QHBoxLayout(top);
    headerRow->setContentsMargins(16, 0, 16, 0);
    header_ = new ElidedLabel(QString(), DSFont::xlSemibold(), context_.roleColor(&ThemePalette::textPrimary), top);
    headerRow->addWidget(header_, 1, Qt::AlignTop);
    auto* close = new SymbolButton(QStringLiteral("xmark"), 14, context_.roleColor(&ThemePalette::textSecondary), top);
    close->setAccessibleName(QStringLiteral("Clear selection"));
    close->setFocusPolicy(Qt::NoFocus);
    tooltip(close, QStringLiteral("Close"));
    iconButtonHover(close, context_);
    connect(close, &QAbstractButton::clicked, this, [this] { sources_.selection.clearSelection(); });
    close_ = close;
    headerRow->addWidget(close, 0, Qt::AlignTop);
    column->addWidget(top);
    column->addWidget(new Rule(context_, this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, which lets the Expanding buttons fill the row
    // while the horizontal bar is off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    sections_ = new QWidget(scroll);
    // The parent argument installs the layout on sections_. rebuildButtons fetches it back with a
    // static_cast to QVBoxLayout, so another kind of layout here would break that cast unnoticed.
    new QVBoxLayout(sections_);
    scroll->setWidget(sections_);
    // setWidget turns the fill back on; the panel's ground shows through.
    sections_->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    auto* foot = new QHBoxLayout;
    foot->setSpacing(4);
    // Equal stretches before and after the three pieces keep the hint centred.
    foot->addStretch(1);
    foot->addWidget(new ElidedLabel(QStringLiteral("Press"), DSFont::smRegular(), context_.roleColor(&ThemePalette::textTertiary), this));
    foot->addWidget(new KeyCap(context_, QStringLiteral("ESC"), this));
    foot->addWidget(new ElidedLabel(QStringLiteral("to clear selection"), DSFont::smRegular(), context_.roleColor(&ThemePalette::textTertiary), this));
    foot->addStretch(1);
    column->addLayout(foot);

    // The ids and the two note flags decide which buttons stand, and each has its own signal. One
    // change of selection may therefore rebuild more than once; each run starts from an emptied
    // column, so nothing is listed twice.
    connect(&sources_.selection, &SelectionState::selectedTaskIdsChanged, this, &BatchActionsPanel::rebuildButtons);
    connect(&sources_.selection, &SelectionState::selectionIncludesNoteChanged, this, &BatchActionsPanel::rebuildButtons);
    connect(&sources_.selection, &SelectionState::selectionIsAllNotesChanged, this, &BatchActionsPanel::rebuildButtons);
    // Serves a request at once while the panel is on screen; one made while it is hidden stays
    // pending until showEvent.
    connect(&sources_.menus, &MenuCommands::batchPickerRequestChanged, this, &BatchActionsPanel::serveRequest);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    rebuildButtons();
}

// The zero timer at the end lets this event finish before a popover opens. It is bound to the
// panel, so it does not fire if the panel is destroyed first.
void BatchActionsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The panel that opened is heard by its count ("25 tasks selected"):
    // the keyboard stays on the page, where the change was made. The count
    // is the selection's now (the panel may show before it hears of it),
    // and none goes out while there is no selection to count.
    const qsizetype selected = sources_.selection.selectedTaskIds().size();
    if (selected >= 2) {
        // The header says it from now on, so the selection's change that
        // follows is not told a second time.
        header_->setText(QStringLiteral("%1 tasks selected").arg(selected));
        context_.announce(this, header_->text());
    }
    // A request made before the panel came serves once it is on screen.
    QTimer::singleShot(0, this, &BatchActionsPanel::serveRequest);
}

// Discards the whole content of sections_ and makes it anew, so a pointer got from button() must
// not be kept across a change of selection.
void BatchActionsPanel::rebuildButtons()
{
    const qsizetype selected = sources_.selection.selectedTaskIds().size();
    const QString count = QStringLiteral("%1 tasks selected").arg(selected);
    // A new count is heard while the panel stands for a selection (two or
    // more); the selection ending (Escape, a batch action) is not a count.
    if (isVisible() && header_->text() != count && selected >= 2)
        context_.announce(this, count);
    // Replaced only after the comparison above, which needs the old text. Going from 3 to 4
    // announces the new count; going from 2 to 1 changes the header silently.
    header_->setText(count);
    auto* column = static_cast<QVBoxLayout*>(sections_->layout());
    QLayoutItem* item;
    // deleteLater and not delete, because this can run inside a button's own click: Delete All
    // clears the selection, whose signal leads here while that button is still emitting.
    while ((item = column->takeAt(0))) {
        if (item->widget())
            item->widget()->deleteLater();
        // takeAt hands the item to the caller, so it is deleted here apart from its widget.
        delete item;
    }
    // The list holds plain pointers to widgets now due for deletion, so it must be emptied before
    // the new buttons are appended.
    buttons_.clear();
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);
    // Any note in the selection removes completing and letting go; a selection of notes alone also
    // loses the two dates. Two tasks and a note thus get seven buttons, tasks alone get nine.
    const bool includesNote = sources_.selection.selectionIncludesNote();
    const bool allNotes = sources_.selection.selectionIsAllNotes();
    // Returns the inner column for add() to fill. The sections stand 8 apart in the outer column
    // and their rows 4 apart in the inner one; the label's margin of 16 lines it up with the icon
    // frames.
    const auto section = [&](const QString& title) {
        auto* box = new QWidget(sections_);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        boxColumn->setSpacing(4);
        auto* label = new ElidedLabel(title, DSFont::xsMedium(), context_.roleColor(&ThemePalette::textTertiary), box);
        auto* labelRow = new QHBoxLayout;
        labelRow->setContentsMargins(16, 0, 16, 0);
        labelRow->addWidget(label);
        boxColumn->addLayout(labelRow);
        column->addWidget(box);
        return boxColumn;
    };
    // The button starts as a child of sections_, but adding it to a section's column makes that
    // section's box its parent. Deleting the box at the next rebuild therefore takes its buttons
    // along.
    const auto add = [&](QVBoxLayout* into, const QString& title, const QString& symbol, ColorFn color,
                         std::function<void()> action) {
        auto* button = new BatchButton(context_, title, symbol, std::move(color), sections_);
        connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        into->addWidget(button);
        buttons_.append(button);
    };
    QVBoxLayout* actions = section(QStringLiteral("ACTIONS"));
    if (!includesNote)
        add(actions, QStringLiteral("Complete All"), QStringLiteral("checkmark.circle"),
            context_.roleColor(&ThemePalette::accentSuccess), [this] { sources_.taskActions.batchComplete(sources_.selection.selectedTaskIds()); });
    add(actions, QStringLiteral("Add to Today"), QStringLiteral("star.fill"), context_.roleColor(&ThemePalette::accentStar),
        [this] { sources_.taskActions.batchAddToToday(sources_.selection.selectedTaskIds()); });
    add(actions, QStringLiteral("This Evening"), QStringLiteral("moon.fill"), context_.roleColor(&ThemePalette::accentPrimary),
        [this] { sources_.taskActions.batchThisEvening(sources_.selection.selectedTaskIds()); });
    add(actions, QStringLiteral("Move to Someday"), QStringLiteral("archivebox"), context_.roleColor(&ThemePalette::textSecondary),
        [this] { sources_.taskActions.batchSomeday(sources_.selection.selectedTaskIds()); });
    if (!includesNote)
        add(actions, LetGoWording::menuItem + QStringLiteral(" of All"), QStringLiteral("xmark.circle"),
            context_.roleColor(&ThemePalette::textSecondary), [this] { sources_.taskActions.batchCancel(sources_.selection.selectedTaskIds()); });
    // The order matters: the ids are read from the live selection, so clearing first would leave
    // nothing to delete.
    add(actions, QStringLiteral("Delete All"), QStringLiteral("trash"), context_.roleColor(&ThemePalette::accentDanger), [this] {
        sources_.taskActions.deleteTasks(sources_.selection.selectedTaskIds());
        sources_.selection.clearSelection();
    });
    // The line sits in a widget of its own rather than in a bare layout, because the clearing loop
    // above deletes widgets it finds directly in the column and would leave a nested layout's line
    // behind.
    auto* divider = new QWidget(sections_);
    auto* dividerRow = new QHBoxLayout(divider);
    dividerRow->setContentsMargins(12, 0, 12, 0);
    dividerRow->addWidget(new Rule(context_, divider));
    column->addWidget(divider);
    QVBoxLayout* properties = section(QStringLiteral("SET PROPERTY"));
    add(properties, QStringLiteral("Move..."), QStringLiteral("folder"), context_.roleColor(&ThemePalette::textSecondary),
        [this] { present(MenuCommands::BatchPicker::Move); });
    if (!allNotes) {
        add(properties, QStringLiteral("Schedule..."), QStringLiteral("calendar"), context_.roleColor(&ThemePalette::textSecondary),
            [this] { present(MenuCommands::BatchPicker::When); });
        add(properties, QStringLiteral("Deadline..."), QStringLiteral("flag"), context_.roleColor(&ThemePalette::textSecondary),
            [this] { present(MenuCommands::BatchPicker::Deadline); });
    }
    // Takes the spare height so the rows stay at the top. It is an item without a widget, which is
    // why the clearing loop tests for one.
    column->addStretch(1);
}

// Matches the full title, dots included: "Move..." is found, "Move" is not. Null also when the
// selection does not offer the button, such as "Complete All" with a note selected.
QAbstractButton* BatchActionsPanel::button(const QString& title) const
{
    for (QAbstractButton* button : buttons_)
        if (button->text() == title)
            return button;
    return nullptr;
}

// In the order shown, since add() appends each button as it places it.
QStringList BatchActionsPanel::buttonTitles() const
{
    QStringList titles;
    for (QAbstractButton* button : buttons_)
        titles.append(button->text());
    return titles;
}

Popover* BatchActionsPanel::popover() const
{
    return popover_;
}

// Called both when a request changes and after the panel shows. While the panel is hidden the
// request is left untouched, so the later call can still find it.
void BatchActionsPanel::serveRequest()
{
    const auto request = sources_.menus.batchPickerRequest();
    if (!request || !isVisible())
        return;
    // Cleared before the popover opens, so one request opens one picker. Clearing can itself
    // signal a change and come back here, where the empty request ends the second call; the local
    // copy still holds the choice.
    sources_.menus.setBatchPickerRequest(std::nullopt);
    present(*request);
}

void BatchActionsPanel::present(MenuCommands::BatchPicker picker)
{
    // An open popover is put away before popover_ is overwritten, as nothing here could reach it
    // afterwards.
    if (popover_)
        popover_->hide();
    presented_ = picker;
    popover_ = pickers::presentPicker(context_, this, [this, picker](std::function<void()> dismiss) -> QWidget* {
        // The move picker receives the ids as they are now and closes itself through dismiss. The
        // calendar gets no ids: pickedDay reads the selection when a day is chosen and hides the
        // popover itself.
        if (picker == MenuCommands::BatchPicker::Move)
            return new BatchMovePickerView(sources_.sidebarVM, sources_.db, sources_.drops, context_,
                sources_.selection.selectedTaskIds(), std::move(dismiss));
        auto* box = new QWidget;
        box->setAccessibleName(picker == MenuCommands::BatchPicker::When ? QStringLiteral("Schedule") : QStringLiteral("Deadline"));
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        pickers::SharedCalendarView::Options options;
        // Schedule and Deadline share one calendar; this flag and the accessible name are what
        // differ between them here.
        options.isDeadlineMode = picker == MenuCommands::BatchPicker::Deadline;
        options.keyboardNavEnabled = true;
        auto* calendar = new pickers::SharedCalendarView(sources_.days, context_, options, box);
        calendar->onSelectDate = [this, picker](const QDateTime& day, Qt::KeyboardModifiers) { pickedDay(picker, day); };
        boxColumn->addWidget(calendar);
        return box;
    });
    // The handler remembers which popover it belongs to. If Move replaces an open Schedule and
    // Schedule's closed signal arrives late, the comparison fails and the state of Move is kept.
    const QPointer<Popover> shown = popover_;
    connect(popover_, &Popover::closed, this, [this, shown] {
        if (popover_ == shown) {
            popover_ = nullptr;
            presented_.reset();
        }
    });
}

void BatchActionsPanel::pickedDay(MenuCommands::BatchPicker picker, const QDateTime& day)
{
    // A copy, taken before anything below can change the selection. A set has no order, so the ids
    // reach the store in no particular one.
    const QSet<QString> selected = sources_.selection.selectedTaskIds();
    const QStringList ids(selected.begin(), selected.end());
    const bool when = picker == MenuCommands::BatchPicker::When;
    // The store's result, not the size of the selection, is the number the toast is built from.
    const int changed = when ? sources_.tasks.batchNominate(ids, day) : sources_.tasks.batchSetDeadline(ids, day);
    if (popover_)
        popover_->hide();
    // Composed while the selection still stands, since the all-notes flag is read live; after
    // clearSelection it would no longer describe the items just changed.
    const QString message = BatchSelectionRules::pickerToast(
        when ? BatchSelectionRules::Picker::When : BatchSelectionRules::Picker::Deadline, changed, sources_.selection.selectionIsAllNotes());
    // The callback may be unset, in which case the step is skipped.
    if (sources_.taskActions.playCompletion)
        sources_.taskActions.playCompletion();
    sources_.toasts.show(message);
    // Last, because it sets off rebuildButtons and takes away the selection that the steps above
    // read.
    sources_.selection.clearSelection();
}

}  // namespace wendril::detail
