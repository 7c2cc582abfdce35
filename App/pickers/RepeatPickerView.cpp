/*
 * Lets the user give a task a repeat rule, change it or stop it, on two pages: a list of presets
 * and a custom editor. The list is driven by one index that the arrow keys and the pointer both
 * move and that Return acts on. The editor's controls write into one draft and then refresh every
 * control from it, so the draft is the single source of what the form shows. Both pages end in the
 * same write to the recurrence store, followed by a dismissal that happens once. A key monitor
 * runs while the picker is shown and decides which keys the list takes.
 */
#include "pickers/RepeatPickerView.h"

#include "days/CalendarDay.h"
#include "days/DayNavigation.h"
#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/EventMonitors.h"
#include "design/Popover.h"
#include "design/Surfaces.h"
#include "design/RoleColours.h"
#include "models/RecurrenceRule.h"
#include "models/RecurrenceSummary.h"
#include "models/WendrilTask.h"
#include "pickers/PickerFrame.h"
#include "pickers/RepeatEditorControls.h"
#include "pickers/SharedCalendarView.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "stores/RecurrenceStore.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace wendril::pickers {

namespace {

// Fills a menu with the days 1 to 31 and "Last day", which is passed on as -1. The button is the
// context of each action, so the connections end with it.
void fillDayMenu(PullDownButton* button, const std::function<void(int)>& chosen)
{
    QMenu* menu = button->menu();
    for (int day = 1; day <= 31; ++day)
        menu->addAction(QString::number(day), button, [chosen, day] { chosen(day); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Last day"), button, [chosen] { chosen(-1); });
}

// The reverse of the values fillDayMenu hands out: -1 reads "Last day", 31 reads "31".
QString dayLabel(int day)
{
    return day == -1 ? QStringLiteral("Last day") : QString::number(day);
}

}  // namespace

RepeatPickerView::RepeatPickerView(stores::RecurrenceStore& recurrence, CalendarSources days,
    design::DesignContext& context, const WendrilTask& task, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent)
    , recurrence_(recurrence)
    , days_(days)
    , clock_(days.clock)
    , calendar_(days.calendar)
    , context_(context)
    , task_(task)
    , onDismiss_(std::move(onDismiss))
{
    setAccessibleName(QStringLiteral("Repeat"));
    // The picker holds the keyboard for its rows: the arrow keys move the
    // highlight, which a screen reader follows as the focus, while no row
    // takes Space or draws a focus ring.
    setFocusPolicy(Qt::StrongFocus);
    setFixedWidth(pickerWidth);
    auto* pages = new QVBoxLayout(this);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);
    // Both pages have to exist before refreshPresets runs, because it touches the rows, the stop
    // box and the header icon, and setFocusIndex looks at the rows too. The draft is not filled
    // here but when the picker is first shown.
    buildPresetPage();
    buildEditorPage();
    pages->addWidget(presetPage_);
    pages->addWidget(editorPage_);
    editorPage_->hide();
    // A rule written, changed or removed elsewhere while the picker is open moves the checkmark
    // and shows or hides Stop Repeating.
    connect(&recurrence_, &stores::RecurrenceStore::rulesByIdChanged, this, &RepeatPickerView::refreshPresets);
    refreshPresets();
}

RepeatPickerView::~RepeatPickerView() = default;

// The day a new rule starts from, and the day the summary and the weekday mask are worked out
// against: the task's planned day, or the active day by the clock when it has no plan. The
// calendar is fetched once, so both conversions in a call agree on it.
LocalDate RepeatPickerView::anchor() const
{
    const Calendar calendar = calendar_();
    if (task_.plannedAt)
        return LocalDate::fromMoment(*task_.plannedAt, calendar);
    return LocalDate::fromMoment(DayNavigation::activeDay(clock_.now(), calendar), calendar);
}

// Null when the task names no rule, and also when the store holds no rule under that id; callers
// treat both as "does not repeat". The pointer leads to the store's own entry, so each caller asks
// anew instead of keeping it.
const RecurrenceRule* RepeatPickerView::currentRule() const
{
    if (!task_.recurrenceRuleId)
        return nullptr;
    const auto& rules = recurrence_.rulesById();
    const auto found = rules.find(*task_.recurrenceRuleId);
    return found == rules.end() ? nullptr : &found->second;
}

// The presets, After Completion and Custom, plus Stop Repeating while there is a rule. With five
// presets that is 7 or 8. It has to equal the size of rows().
int RepeatPickerView::focusableCount() const
{
    return presetCount + 2 + (currentRule() ? 1 : 0);
}

// The order here defines what a focus index means: presets from 0, then After Completion at
// presetCount, Custom at presetCount + 1 and Stop Repeating at presetCount + 2. The positions
// given to hoverTo and the branches of activateFocusedRow rely on the same order, so a new row has
// to be added in all three places.
std::vector<HoverablePickerRow*> RepeatPickerView::rows() const
{
    std::vector<HoverablePickerRow*> all = presetRows_;
    all.push_back(afterCompletionRow_);
    all.push_back(customRow_);
    if (currentRule())
        all.push_back(stopRow_);
    return all;
}

// --- The presets page ---------------------------------------------------------------

void RepeatPickerView::buildPresetPage()
{
    presetPage_ = new QWidget(this);
    auto* column = new QVBoxLayout(presetPage_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(presetPage_);
    header->setFixedHeight(36);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 0, 12, 0);
    headerRow->setSpacing(8);
    // The colour is a function of the current rule, not a fixed value, so refreshPresets just asks
    // the icon to repaint when the rule comes or goes.
    headerIcon_ = new design::SymbolView(QStringLiteral("repeat"), 14, [this] {
        return currentRule() ? context_.color(context_.palette().accentPrimary)
                             : context_.color(context_.palette().textSecondary);
    });
    headerRow->addWidget(headerIcon_);
    headerRow->addWidget(new design::ElidedLabel(
        QStringLiteral("Repeat"), design::DSFont::smSemibold(), context_.roleColor(&ThemePalette::textPrimary)), 1);
    closeButton_ = new design::SymbolButton(QStringLiteral("xmark"), 10, context_.roleColor(&ThemePalette::textTertiary));
    closeButton_->setFixedSize(20, 20);
    closeButton_->setAccessibleName(QStringLiteral("Close repeat picker"));
    closeButton_->setCursor(Qt::PointingHandCursor);
    connect(closeButton_, &QAbstractButton::clicked, this, &RepeatPickerView::dismiss);
    headerRow->addWidget(closeButton_);
    column->addWidget(header);
    column->addWidget(new PickerDivider(context_));

    // Stacks rows without gaps in a box with 4 above and below, and appends it to the page; the
    // order of the calls is the order on screen.
    auto group = [&](std::initializer_list<QWidget*> widgets) {
        auto* box = new QWidget(presetPage_);
        auto* rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 4, 0, 4);
        rows->setSpacing(0);
        for (QWidget* widget : widgets)
            rows->addWidget(widget);
        column->addWidget(box);
        return box;
    };
    // The pointer moves the same highlight as the arrow keys. Leaving a row does nothing, so the
    // last row pointed at stays highlighted and Return acts on it.
    auto hoverTo = [this](HoverablePickerRow* row, int position) {
        row->onHoverChange = [this, position](bool entered) {
            if (entered)
                setFocusIndex(position);
        };
    };
    const auto shown = presets();
    for (int i = 0; i < presetCount; ++i) {
        // The marked preset's icon takes the accent with its checkmark.
        auto* row = new HoverablePickerRow(context_, QStringLiteral("repeat"),
            [this, i] {
                // The row does not exist yet when this function is made, so it is looked up by
                // index later. That works because the rows are pushed in the order of i.
                return presetRows_[size_t(i)]->hasCheckmark() ? context_.color(context_.palette().accentPrimary)
                                                               : context_.color(context_.palette().textSecondary);
            },
            shown[size_t(i)].label, context_.roleColor(&ThemePalette::textPrimary));
        // Asks for the presets again at the click instead of keeping the list the page was built
        // from, just as Return does in activateFocusedRow.
        connect(row, &QAbstractButton::clicked, this, [this, i] { apply(presets()[size_t(i)]); });
        hoverTo(row, i);
        presetRows_.push_back(row);
    }
    // The rows are named one by one, so this list has to change together with presetCount; a row
    // left out would belong to no layout.
    group({presetRows_[0], presetRows_[1], presetRows_[2], presetRows_[3], presetRows_[4]});
    column->addWidget(new PickerDivider(context_));
    afterCompletionRow_ = new HoverablePickerRow(context_, QStringLiteral("slider.horizontal.3"),
        context_.roleColor(&ThemePalette::textSecondary), QStringLiteral("After Completion…"),
        context_.roleColor(&ThemePalette::textPrimary));
    afterCompletionRow_->setTrailingSymbol(QStringLiteral("chevron.right"));
    // The mode goes into the draft first, because opening the editor fills its controls from the
    // draft. Custom, below, opens the editor with whatever mode the draft already has.
    connect(afterCompletionRow_, &QAbstractButton::clicked, this, [this] {
        draft_.mode = RecurrenceMode::AfterCompletion;
        setShowCustomEditor(true);
    });
    hoverTo(afterCompletionRow_, presetCount);
    customRow_ = new HoverablePickerRow(context_, QStringLiteral("slider.horizontal.3"),
        context_.roleColor(&ThemePalette::textSecondary), QStringLiteral("Custom…"),
        context_.roleColor(&ThemePalette::textPrimary));
    customRow_->setTrailingSymbol(QStringLiteral("chevron.right"));
    connect(customRow_, &QAbstractButton::clicked, this, [this] { setShowCustomEditor(true); });
    hoverTo(customRow_, presetCount + 1);
    group({afterCompletionRow_, customRow_});

    stopRow_ = new HoverablePickerRow(context_, QStringLiteral("xmark.circle"),
        context_.roleColor(&ThemePalette::accentDanger), QStringLiteral("Stop Repeating"),
        context_.roleColor(&ThemePalette::dangerText));
    connect(stopRow_, &QAbstractButton::clicked, this, &RepeatPickerView::stopRepeating);
    hoverTo(stopRow_, presetCount + 2);
    // The divider and the row share one box, so hiding the box when there is no rule takes the
    // line away with the row.
    stopBox_ = new QWidget(presetPage_);
    auto* stopColumn = new QVBoxLayout(stopBox_);
    stopColumn->setContentsMargins(0, 0, 0, 0);
    stopColumn->setSpacing(0);
    stopColumn->addWidget(new PickerDivider(context_));
    auto* stopPadding = new QWidget(stopBox_);
    auto* stopRows = new QVBoxLayout(stopPadding);
    stopRows->setContentsMargins(0, 4, 0, 4);
    stopRows->addWidget(stopRow_);
    stopColumn->addWidget(stopPadding);
    column->addWidget(stopBox_);
}

// Brings the page in line with the current rule. A rule that fits no preset, such as one made in
// the editor, leaves every preset without a checkmark.
void RepeatPickerView::refreshPresets()
{
    const RecurrenceRule* rule = currentRule();
    const auto shown = presets();
    for (int i = 0; i < presetCount; ++i) {
        const bool current = rule && shown[size_t(i)].matches(*rule);
        presetRows_[size_t(i)]->setCheckmark(current);
        // The labels are set again as well, so they follow the presets as they are computed now
        // and not as they were when the page was built.
        presetRows_[size_t(i)]->setText(shown[size_t(i)].label);
    }
    stopBox_->setVisible(rule != nullptr);
    headerIcon_->update();
    // The focus stays where it was, even on a Stop Repeating that has just
    // gone: Return there then does nothing rather than open another row.
    setFocusIndex(focusIndex_);
}

// Moves the highlight and tells the screen reader which row has it. Any index is accepted: one
// outside the rows lights none of them and is still remembered.
void RepeatPickerView::setFocusIndex(int index)
{
    focusIndex_ = index;
    const auto all = rows();
    for (size_t i = 0; i < all.size(); ++i)
        all[i]->setHighlighted(int(i) == focusIndex_);
    // Without a rule this row is missing from rows(), so the loop above does not reach it and an
    // old highlight would still be there when the row came back.
    if (!currentRule())
        stopRow_->setHighlighted(false);
    // With five presets and no rule there are 7 rows, so an index of 7 left over from Stop
    // Repeating names no row, and the reader is pointed at none. The same holds while the editor
    // is shown.
    const bool onRow = !showCustomEditor_ && focusIndex_ >= 0 && focusIndex_ < int(all.size());
    design::setAccessibleFocusChild(this, onRow ? all[size_t(focusIndex_)] : nullptr);
}

// Switches pages in a fixed order: fill the editor, note where the keyboard is, swap the pages,
// place the keyboard, then fit the window to the new page.
void RepeatPickerView::setShowCustomEditor(bool show)
{
    showCustomEditor_ = show;
    if (show)
        refreshEditor();
    // Read before the pages are swapped, because hiding a widget that has the focus makes Qt move
    // the focus elsewhere.
    const bool keysInEditor = editorPage_->isAncestorOf(QApplication::focusWidget());
    presetPage_->setVisible(!show);
    editorPage_->setVisible(show);
    // Back on the presets the picker takes the keys again from the editor's
    // control that has gone; on the editor its first control takes them
    // from the picker, so the arrows, Return, Tab and typing reach the form.
    if (!show && keysInEditor)
        setFocus(Qt::OtherFocusReason);
    // The keyboard goes to the selected mode segment, or to the first one if none is selected and
    // the index is -1.
    if (show)
        if (QAbstractButton* mode = modes_->segment(std::max(0, modes_->currentIndex())))
            mode->setFocus(Qt::TabFocusReason);
    // The index has not changed, but whether a row may be announced depends on the page now shown.
    setFocusIndex(focusIndex_);
    fitWindow();
}

void RepeatPickerView::fitWindow()
{
    // Does nothing while the picker is hidden or is a window itself, so it can be called from any
    // refresh.
    QWidget* top = window();
    if (!top || top == this || !isVisible())
        return;
    // The layouts up to the window first: their hints still measure the page
    // or rows shown before, so the window would only ever grow.
    for (QWidget* at = this; at; at = at->parentWidget()) {
        // Works from the inside out, so each parent measures children that are already up to date.
        // invalidate() drops the cached hints and activate() lays out again at once instead of on
        // a later event.
        if (QLayout* layout = at->layout()) {
            layout->invalidate();
            layout->activate();
        }
        // The window may have a parent widget of its own in another window, whose layout must be
        // left alone.
        if (at == top)
            break;
    }
    top->adjustSize();
}

// --- Writing ------------------------------------------------------------------------

void RepeatPickerView::applyRule(const RepeatDraft& values, std::optional<int> byWeekday,
    std::optional<int> byMonthDay, std::optional<int> byMonth, const std::optional<LocalDate>& until)
{
    // The one place where a rule is written: an existing rule is updated under its id, otherwise a
    // new one is set on the task. The start day goes along with a new rule only; an update does
    // not pass one. An empty optional means that the part does not apply to this kind of rule.
    stores::RecurrenceStore& store = recurrence_;
    if (const RecurrenceRule* rule = currentRule()) {
        QCoro::Task<> writing = store.updateRecurrence(
            rule->id, values.mode, values.freq, values.interval, byWeekday, byMonthDay, byMonth, until);
        // The task is not awaited: the picker is dismissed below without waiting for the write or
        // learning how it ended.
        Q_UNUSED(writing);
    } else {
        QCoro::Task<> writing = store.setRecurrence(
            task_.id, values.mode, values.freq, values.interval, byWeekday, byMonthDay, byMonth, anchor(), until);
        Q_UNUSED(writing);
    }
    dismiss();
}

void RepeatPickerView::apply(const RepeatPreset& preset)
{
    // Choosing a preset keeps the end date of the rule it replaces. Without a rule or an end date
    // it stays empty, and so it does when the stored text cannot be read as a date.
    std::optional<LocalDate> until;
    if (const RecurrenceRule* rule = currentRule(); rule && rule->untilDate)
        until = LocalDate::fromIso(*rule->untilDate);
    // Only mode, frequency and interval are filled in, since applyRule reads nothing else from the
    // draft; the weekday, month day and month travel as their own arguments.
    RepeatDraft values;
    values.mode = preset.mode;
    values.freq = preset.freq;
    values.interval = preset.interval;
    applyRule(values, preset.byWeekday, preset.byMonthDay, preset.byMonth, until);
}

void RepeatPickerView::stopRepeating()
{
    // The rule may have gone while the picker was open; then there is nothing to stop and the
    // picker just closes.
    if (const RecurrenceRule* rule = currentRule()) {
        QCoro::Task<> stopping = recurrence_.stopRecurrence(rule->id, task_.id);
        Q_UNUSED(stopping);
    }
    dismiss();
}

void RepeatPickerView::applyCustom()
{
    // The draft keeps a weekday mask, a day and a month whatever unit is chosen, so switching
    // units loses nothing. Here the parts that do not apply are dropped. Yearly on day 15 of month
    // 3 passes 15 and 3 and no weekdays; Monthly passes 15 alone; After completion passes none of
    // them.
    const bool fixed = draft_.mode == RecurrenceMode::FixedSchedule;
    using F = RecurrenceFreq;
    const std::optional<int> weekdays =
        fixed && draft_.freq == F::Weekly ? std::optional(normalizedWeekdayMask(draft_, anchor())) : std::nullopt;
    const std::optional<int> monthDay =
        fixed && (draft_.freq == F::Monthly || draft_.freq == F::Yearly) ? std::optional(draft_.monthDay) : std::nullopt;
    const std::optional<int> month = fixed && draft_.freq == F::Yearly ? std::optional(draft_.month) : std::nullopt;
    std::optional<LocalDate> until;
    if (draft_.endsOn)
        until = LocalDate(draft_.endsOn->year(), draft_.endsOn->month(), draft_.endsOn->day());
    applyRule(draft_, weekdays, monthDay, month, until);
}

void RepeatPickerView::dismiss()
{
    // Reached from the close button, Escape and every write, so a second call must not run the
    // callback again.
    if (dismissed_)
        return;
    // Set before the callback runs, so that a call coming back in from it ends at the check above.
    // It also keeps showEvent from starting a new monitor.
    dismissed_ = true;
    // Escape and Return get here from inside the monitor's own handler, so the monitor must not be
    // destroyed on the spot.
    retireMonitor(keyMonitor_);
    if (onDismiss_)
        onDismiss_();
}

// --- The custom editor -----------------------------------------------------------------

QString RepeatPickerView::liveSummary() const
{
    return draftSummary(draft_, anchor());
}

void RepeatPickerView::buildEditorPage()
{
    // Builds every control once, for all modes and units; refreshEditor then shows those that
    // apply. Each control's slot changes the draft and calls refreshEditor, and none of them
    // writes to the store until Done.
    editorPage_ = new QWidget(this);
    // Its controls take Tab among themselves, wherever the picker opened.
    design::Popover::setTabStaysInside(editorPage_);
    auto* column = new QVBoxLayout(editorPage_);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    const auto primary = &ThemePalette::textPrimary;
    // Each label takes its role's colour again when the scheme changes.
    auto label = [&](const QString& text, const QFont& font, SchemePair ThemePalette::* role) {
        auto* l = new QLabel(text, editorPage_);
        l->setFont(font);
        design::colourWidget(l, context_, {{QPalette::WindowText, role}});
        return l;
    };
    // Returns the layout, not the box around it. Where a whole row has to be hidden later, its box
    // is found again through the layout's parentWidget().
    auto row = [&]() {
        auto* box = new QWidget(editorPage_);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        column->addWidget(box);
        return layout;
    };

    QHBoxLayout* header = row();
    auto* back = backButton_ = new design::SymbolButton(
        QStringLiteral("chevron.left"), 12, context_.roleColor(&ThemePalette::textSecondary), editorPage_);
    back->setAccessibleName(QStringLiteral("Back"));
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QAbstractButton::clicked, this, [this] { setShowCustomEditor(false); });
    header->addWidget(back);
    header->addWidget(label(QStringLiteral("Custom"), design::DSFont::smSemibold(), primary));
    header->addStretch(1);

    // The summary takes its text's height, at the top of a box that keeps
    // the room of the longest summary the controls can make, so a press on
    // "+" or a day never moves the controls under the pointer.
    summaryBox_ = new QWidget(editorPage_);
    auto* summaryColumn = new QVBoxLayout(summaryBox_);
    summaryColumn->setContentsMargins(0, 0, 0, 0);
    summaryColumn->setSpacing(0);
    summary_ = label(QString(), design::DSFont::smRegular(), &ThemePalette::textSecondary);
    // label() creates its text under the page, so it is moved into the box that reserves the room.
    summary_->setParent(summaryBox_);
    summary_->setWordWrap(true);
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    summaryColumn->addWidget(summary_);
    summaryColumn->addStretch(1);
    column->addWidget(summaryBox_);

    modes_ = new design::SegmentedControl(
        context_, {QStringLiteral("Schedule"), QStringLiteral("After completion")}, editorPage_);
    modes_->setAccessibleName(QStringLiteral("Repeats"));
    column->addWidget(modes_);
    connect(modes_, &design::SegmentedControl::activated, this, [this](int chosen) {
        // The segments are matched by position, Schedule at 0, the same numbering that
        // refreshEditor uses to select one.
        draft_.mode = chosen == 0 ? RecurrenceMode::FixedSchedule : RecurrenceMode::AfterCompletion;
        refreshEditor();
    });

    QHBoxLayout* every = row();
    every->addWidget(label(QStringLiteral("Every"), design::DSFont::mdRegular(), primary));
    stepper_ = new IntervalStepper(context_, editorPage_);
    // The stepper waits for its new number: the draft takes it, and refreshEditor hands it back
    // through setValue.
    connect(stepper_, &IntervalStepper::stepped, this, [this](int interval) {
        draft_.interval = interval;
        refreshEditor();
    });
    every->addWidget(stepper_);
    unitMenu_ = new PullDownButton(context_, editorPage_);
    every->addWidget(unitMenu_);
    every->addStretch(1);

    chipsRow_ = new QWidget(editorPage_);
    auto* chips = new QHBoxLayout(chipsRow_);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(4);
    for (int i = 0; i < 7; ++i) {
        // Two letters fit the narrow chip; the full weekday name goes to the screen reader.
        auto* chip = new FilledButton(context_, RecurrenceSummary::shortWeekdayNames[size_t(i)].left(2),
            design::DSFont::xsSemibold(), 4, chipsRow_);
        chip->setAccessibleName(RecurrenceSummary::fullWeekdayNames[size_t(i)]);
        chip->setCheckable(true);
        chip->setFixedHeight(28);
        chip->setMinimumWidth(0);
        // The chips ignore their text widths and share the row equally through the stretch of 1,
        // so a wide pair of letters does not make its chip wider than the others.
        chip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(chip, &QAbstractButton::clicked, this, [this, i] {
            // Bit i stands for the weekday at index i of the names. Flipping bit 2 turns 0b0000101
            // into 0b0000001, and flipping it again brings the day back.
            draft_.weekdayMask ^= 1 << i;
            refreshEditor();
        });
        chips->addWidget(chip, 1);
        chips_.push_back(chip);
    }
    column->addWidget(chipsRow_);

    QHBoxLayout* monthDay = row();
    monthDayRow_ = monthDay->parentWidget();
    monthDay->addWidget(label(QStringLiteral("On day"), design::DSFont::mdRegular(), primary));
    monthDayMenu_ = new PullDownButton(context_, editorPage_);
    // Shared by the monthly and the yearly day menu, so the chosen day survives a switch between
    // the two units.
    const auto chooseDay = [this](int day) {
        draft_.monthDay = day;
        refreshEditor();
    };
    fillDayMenu(monthDayMenu_, chooseDay);
    monthDay->addWidget(monthDayMenu_);
    monthDay->addStretch(1);

    QHBoxLayout* year = row();
    yearRow_ = year->parentWidget();
    year->addWidget(label(QStringLiteral("On"), design::DSFont::mdRegular(), primary));
    monthMenu_ = new PullDownButton(context_, editorPage_);
    // Months count from 1 in the draft and from 0 in the array of names.
    for (int m = 1; m <= 12; ++m)
        monthMenu_->menu()->addAction(RecurrenceSummary::shortMonthNames[size_t(m - 1)], this, [this, m] {
            draft_.month = m;
            refreshEditor();
        });
    year->addWidget(monthMenu_);
    yearDayMenu_ = new PullDownButton(context_, editorPage_);
    fillDayMenu(yearDayMenu_, chooseDay);
    year->addWidget(yearDayMenu_);
    year->addStretch(1);

    QHBoxLayout* ends = row();
    ends->addWidget(label(QStringLiteral("Ends"), design::DSFont::mdRegular(), primary));
    endsMenu_ = new PullDownButton(context_, editorPage_);
    endsMenu_->menu()->addAction(QStringLiteral("Never"), this, [this] {
        draft_.endsOn.reset();
        refreshEditor();
    });
    endsMenu_->menu()->addAction(QStringLiteral("On date"), this, [this] {
        // Choosing "On date" again keeps the date already set. A first end date is three months
        // after the planned or active day; addMonths stays within the target month, so 30 November
        // leads to the last day of February.
        if (!draft_.endsOn) {
            const Calendar calendar = calendar_();
            const QDateTime from = task_.plannedAt.value_or(DayNavigation::activeDay(clock_.now(), calendar));
            draft_.endsOn = calendar.day(from).addMonths(3);
        }
        refreshEditor();
    });
    ends->addWidget(endsMenu_);
    endsDate_ = new QDateEdit(editorPage_);
    endsDate_->setDisplayFormat(QStringLiteral("MMM d, yyyy"));
    // The calendar button beside it stands for the arrows (Up and Down still
    // step the date), so the whole date shows, its widest month included.
    endsDate_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    endsDate_->setMinimumWidth(endsDate_->fontMetrics().horizontalAdvance(QStringLiteral("Mmm 30, 2030")) + 12);
    endsDate_->setAccessibleName(QStringLiteral("End date"));
    connect(endsDate_, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        // Ignores changes while the rule has no end, and a date the draft already holds, so that a
        // refresh is not set off for nothing.
        if (draft_.endsOn && date != *draft_.endsOn) {
            draft_.endsOn = date;
            refreshEditor();
        }
    });
    ends->addWidget(endsDate_);
    endsCalendarButton_ = new design::SymbolButton(
        QStringLiteral("calendar"), 14, context_.roleColor(&ThemePalette::textSecondary), editorPage_);
    endsCalendarButton_->setCursor(Qt::PointingHandCursor);
    endsCalendarButton_->setAccessibleName(QStringLiteral("Choose the end date"));
    connect(endsCalendarButton_, &QAbstractButton::clicked, this, &RepeatPickerView::openEndCalendar);
    ends->addWidget(endsCalendarButton_);
    ends->addStretch(1);

    done_ = new FilledButton(context_, QStringLiteral("Done"), design::DSFont::mdMedium(), 6, editorPage_);
    done_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    done_->setFixedHeight(32);
    connect(done_, &QAbstractButton::clicked, this, &RepeatPickerView::applyCustom);
    column->addWidget(done_);
}

int RepeatPickerView::summaryRoom() const
{
    // The longest summary this unit can read as the editor's own controls
    // change it: a two-digit interval, six weekdays and an end date. Its
    // height is kept, so that a press on "+" or on a day never moves the
    // controls under the pointer as the summary takes another line.
    RepeatDraft longest = draft_;
    // At least 99, but never less than the current interval: 12 is measured as 99, and 120 as 120.
    longest.interval = std::max(draft_.interval, 99);
    // Bits 0 to 5, every day but the last.
    longest.weekdayMask = 0b0111111;
    longest.endsOn = QDate(2030, 9, 30);
    // The picker's width less the page's margin of 12 on each side: 260 - 24 = 236. refreshEditor
    // measures the summary with the same width.
    const int width = pickerWidth - 24;
    const QFontMetrics metrics(summary_->font());
    int room = 0;
    // The present summary is measured too, so the box is never lower than the text it holds. The
    // height of 1 << 16 stands for "no limit" and lets the text wrap onto as many lines as it
    // needs.
    for (const RepeatDraft& shown : {draft_, longest})
        room = std::max(room,
            metrics.boundingRect(QRect(0, 0, width, 1 << 16), Qt::TextWordWrap, draftSummary(shown, anchor())).height());
    return room;
}

void RepeatPickerView::refreshEditor()
{
    using F = RecurrenceFreq;
    // Copies the whole draft into the controls. It runs after each change, so a slot need not know
    // which other controls its change affects.
    const bool fixed = draft_.mode == RecurrenceMode::FixedSchedule;
    summary_->setText(liveSummary());
    summary_->setFixedHeight(
        QFontMetrics(summary_->font()).boundingRect(QRect(0, 0, pickerWidth - 24, 1 << 16), Qt::TextWordWrap, summary_->text()).height());
    summaryBox_->setFixedHeight(summaryRoom());
    modes_->setCurrentIndex(fixed ? 0 : 1);
    stepper_->setValue(draft_.interval);
    unitMenu_->setText(unitWord(draft_.freq, draft_.interval));
    QMenu* units = unitMenu_->menu();
    // The menu is rebuilt each time because the words for the units depend on the interval as well
    // as on the unit.
    units->clear();
    for (F freq : {F::Daily, F::Weekly, F::Monthly, F::Yearly})
        units->addAction(unitWord(freq, draft_.interval), this, [this, freq] {
            draft_.freq = freq;
            refreshEditor();
        });
    // setChecked does not emit clicked, so showing the mask here does not flip its bits.
    for (int i = 0; i < 7; ++i)
        chips_[size_t(i)]->setChecked(draft_.weekdayMask & (1 << i));
    // At most one of these three rows shows, and in Daily or After completion none does, matching
    // the parts that applyCustom passes on.
    chipsRow_->setVisible(fixed && draft_.freq == F::Weekly);
    monthDayRow_->setVisible(fixed && draft_.freq == F::Monthly);
    yearRow_->setVisible(fixed && draft_.freq == F::Yearly);
    monthDayMenu_->setText(dayLabel(draft_.monthDay));
    yearDayMenu_->setText(dayLabel(draft_.monthDay));
    // The clamp keeps the index inside the twelve names: a month of 0 shows the first name and 13
    // the last.
    monthMenu_->setText(RecurrenceSummary::shortMonthNames[size_t(std::clamp(draft_.month, 1, 12) - 1)]);
    endsMenu_->setText(draft_.endsOn ? QStringLiteral("On date") : QStringLiteral("Never"));
    endsDate_->setVisible(draft_.endsOn.has_value());
    endsCalendarButton_->setVisible(draft_.endsOn.has_value());
    if (draft_.endsOn) {
        // No end before the rule starts.
        const Calendar calendar = calendar_();
        // The lowest end date is the planned or active day, unless the current rule has a readable
        // start date, which then takes its place.
        QDate lower = calendar.day(task_.plannedAt.value_or(DayNavigation::activeDay(clock_.now(), calendar)));
        if (const RecurrenceRule* rule = currentRule(); rule && rule->startDate)
            if (const auto start = LocalDate::fromIso(*rule->startDate))
                lower = QDate(int(start->year), int(start->month), int(start->day));
        // Raising the minimum can move the field's date and emit dateChanged, which would write to
        // the draft and start another refresh in the middle of this one.
        QSignalBlocker quiet(endsDate_);
        endsDate_->setMinimumDate(lower);
        endsDate_->setDate(*draft_.endsOn);
    }
    // Rows may have appeared or gone and the summary's box may have changed height, so the window
    // is fitted last.
    fitWindow();
}

SharedCalendarView* RepeatPickerView::endCalendar() const
{
    return endsCalendar_;
}

void RepeatPickerView::openEndCalendar()
{
    // One calendar at a time, and none without an end date, which is read below as the selected
    // day.
    if (endsCalendar_ || !draft_.endsOn)
        return;
    // The kit's month calendar in a window of its own, under the date field;
    // a window opened from the popover is inside it.
    auto* popup = new QWidget(endsDate_, Qt::Popup);
    // Closing the popup, by a choice or by a click outside, deletes it together with the month
    // view inside.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    design::colourPopup(popup, context_);
    popup->setAutoFillBackground(true);
    const Calendar calendar = calendar_();
    SharedCalendarView::Options options;
    options.selectedDate = calendar.startOfDay(*draft_.endsOn);
    options.isDeadlineMode = true;
    options.keyboardNavEnabled = true;
    auto* month = new SharedCalendarView(days_, context_, options, popup);
    month->setFixedWidth(pickerWidth);
    auto* column = new QVBoxLayout(popup);
    column->setContentsMargins(1, 1, 1, 1);
    column->addWidget(month);
    month->onSelectDate = [this, popup](const QDateTime& day, Qt::KeyboardModifiers) {
        // A day before the minimum is ignored and the calendar stays open for another choice.
        const QDate chosen = calendar_().day(day);
        // No end before the rule starts: the field's lowest date.
        if (chosen < endsDate_->minimumDate())
            return;
        draft_.endsOn = chosen;
        refreshEditor();
        // Closing comes last. Qt deletes the popup on a later turn of the event loop, so this
        // callback, which belongs to the month view inside it, can finish first.
        popup->close();
    };
    endsCalendar_ = month;
    // The popup needs its final size now, since the placing below reckons with its width and
    // height.
    popup->adjustSize();
    QPoint at = endsDate_->mapToGlobal(QPoint(0, endsDate_->height() + 4));
    if (const QScreen* screen = endsDate_->screen()) {
        const QRect room = screen->availableGeometry();
        // On a screen from 0 to 1919 a popup 262 wide starts at 1657 at the latest. The inner max
        // keeps the upper bound from falling below the lower one, which std::clamp does not allow,
        // when the popup is wider than the screen.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popup->width())));
        // Too low for the screen, it goes above the field with the same gap of 4. If it does not
        // fit there either, the line after this pins it to the top edge.
        if (at.y() + popup->height() > room.bottom())
            at.setY(endsDate_->mapToGlobal(QPoint(0, 0)).y() - popup->height() - 4);
        at.setY(std::max(at.y(), room.top()));
    }
    popup->move(at);
    popup->show();
}

// --- Keys ------------------------------------------------------------------------------

void RepeatPickerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A further show while the monitor runs leaves the draft alone, so edits are kept, and a
    // dismissed picker does not start listening again.
    if (keyMonitor_ || dismissed_)
        return;
    // Seeded on showing, from the rule and day as they are at that moment.
    draft_ = seededDraft(currentRule(), anchor());
    // A retired monitor lives on until the next turn of the event loop and may outlast the picker,
    // so the handler checks that the picker is still there.
    QPointer<RepeatPickerView> self(this);
    keyMonitor_ = pickerKeyMonitor(this, [self](QKeyEvent* key) { return self && self->handleKey(key->key()); });
}

void RepeatPickerView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Brings back the highlight that focusOutEvent took off; the index itself was kept.
    setFocusIndex(focusIndex_);
}

void RepeatPickerView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // The keyboard gone on to another of its controls (Tab to the close
    // button) takes the rows' highlight with it, so that only what has the
    // keyboard shows it; it comes back with the keyboard. Its window losing
    // the keys leaves it.
    QWidget* now = QApplication::focusWidget();
    // Nothing to do in the editor, when no widget has the focus, or when the focus went outside
    // the picker. Only a move to one of the picker's own children clears the rows.
    if (showCustomEditor_ || !now || now == this || !isAncestorOf(now))
        return;
    // Clears the rows directly and not through setFocusIndex, which would overwrite the remembered
    // position.
    for (HoverablePickerRow* row : rows())
        row->setHighlighted(false);
    design::setAccessibleFocusChild(this, nullptr);
}

void RepeatPickerView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The monitor sees the keys of the whole application, so a hidden picker must not go on
    // swallowing them.
    retireMonitor(keyMonitor_);
}

bool RepeatPickerView::handleKey(int key)
{
    // Returns true for a key it has used up. Escape comes before any look at the focus, so it
    // works from every control: from the editor it goes back to the presets, and from there it
    // closes the picker.
    if (key == Qt::Key_Escape) {
        if (showCustomEditor_)
            setShowCustomEditor(false);
        else
            dismiss();
        return true;
    }
    // The keys given on to a control of its own (the close button) are
    // that control's: the rows' highlight is not where the keyboard is.
    if (QWidget* focus = QApplication::focusWidget(); !showCustomEditor_ && focus && focus != this && isAncestorOf(focus))
        return false;
    if (showCustomEditor_) {
        // Return in the date field finishes the rule, as Done does.
        QWidget* focus = QApplication::focusWidget();
        // The date field types into a line edit of its own, which is the widget that holds the
        // focus, so the field's children count as well.
        if (key == Qt::Key_Return && endsDate_->isVisible()
            && (focus == endsDate_ || endsDate_->isAncestorOf(focus))) {
            // Takes over text that is typed but not yet turned into a date. That updates the draft
            // through dateChanged before applyCustom reads it.
            endsDate_->interpretText();
            applyCustom();
            return true;
        }
        // Return on one of the form's buttons presses it, as Space does.
        if (auto* button = qobject_cast<QAbstractButton*>(focus);
            key == Qt::Key_Return && button && editorPage_->isAncestorOf(button)) {
            button->click();
            return true;
        }
        // Everything else, such as Tab, Space, digits and the arrows, goes on to the control that
        // has the focus.
        return false;
    }
    switch (key) {
    case Qt::Key_Up:
        // The highlight stops at both ends instead of wrapping round. With 7 rows, Down at 6 stays
        // at 6.
        setFocusIndex(std::max(focusIndex_ - 1, 0));
        return true;
    case Qt::Key_Down:
        setFocusIndex(std::min(focusIndex_ + 1, focusableCount() - 1));
        return true;
    // The keypad's Enter is not Return here: it goes on.
    case Qt::Key_Return:
        activateFocusedRow();
        return true;
    default:
        return false;
    }
}

void RepeatPickerView::activateFocusedRow()
{
    // Does what a click on the highlighted row would do, by the index order of rows(). An index
    // that matches no row, such as Stop Repeating after its rule has gone, does nothing.
    if (focusIndex_ >= 0 && focusIndex_ < presetCount) {
        apply(presets()[size_t(focusIndex_)]);
    } else if (focusIndex_ == presetCount) {
        draft_.mode = RecurrenceMode::AfterCompletion;
        setShowCustomEditor(true);
    } else if (focusIndex_ == presetCount + 1) {
        setShowCustomEditor(true);
    } else if (focusIndex_ == presetCount + 2 && currentRule()) {
        stopRepeating();
    }
}

void RepeatPickerView::paintEvent(QPaintEvent*)
{
    paintPickerCard(*this, context_);
}

}  // namespace wendril::pickers
