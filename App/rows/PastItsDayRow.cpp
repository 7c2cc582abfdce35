/*
 * Extends a task row with the choices for a day that has passed, and runs the picker one of them
 * opens. The constructor fixes the chips and accessibility actions from the task it is given,
 * while the menu is composed from the task and count current when the provider is called.
 * `setPickerPresented` is the one place where the picker opens and closes: chip, accessibility
 * action, host, destructor and the popover's own closing all go through it.
 */
#include "rows/PastItsDayRow.h"

#include "rows/CapsuleChip.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Popover.h"
#include "design/Shortcuts.h"
#include "pickers/PickerFrame.h"
#include "pickers/SharedCalendarView.h"
// After the calendar, which its header uses whole.
#include "pickers/SchedulePickerView.h"
#include "stores/TaskStore.h"

#include "models/ActivityLog.h"
#include "models/TaskHome.h"
#include "models/WendrilTask.h"
#include "planning/PastItsDay.h"
#include "viewlogic/InboxLetGo.h"

#include <QHBoxLayout>
#include <QMenu>

namespace wendril::rows {

using namespace design;

namespace {

// The menu provider finds an item's action by checking which of these titles the item starts with,
// so no title may be the beginning of another.
QString menuTitle(PastItsDay::Action action)
{
    switch (action) {
    case PastItsDay::Action::NewDay:
        return QStringLiteral("New Day\u2026");
    case PastItsDay::Action::Today:
        return QStringLiteral("Add to Today");
    case PastItsDay::Action::Someday:
        return QStringLiteral("Move to Someday");
    case PastItsDay::Action::LetGo:
        return LetGoWording::menuItem;
    }
    return QString();
}

// A count of 1 adds nothing; 3 adds " (3)".
QString suffix(int menuCount)
{
    return menuCount >= 2 ? QStringLiteral(" (%1)").arg(menuCount) : QString();
}

// A free function because the base class needs its inputs before any member of the row exists.
TaskRowView::Inputs inputsFor(const WendrilTask& task, const std::optional<QString>& projectName,
    const std::optional<QString>& folderName, bool isSelected, std::function<void(Qt::KeyboardModifiers)> onTap)
{
    TaskRowView::Inputs inputs;
    inputs.task = task;
    inputs.configuration = PastItsDayRow::configuration();
    inputs.projectName = projectName;
    inputs.folderName = folderName;
    inputs.isSelected = isSelected;
    inputs.onTap = std::move(onTap);
    return inputs;
}

}  // namespace

// The base is initialised first, so `callbacks.onTap` is copied into its inputs before `callbacks`
// is moved into the member.
PastItsDayRow::PastItsDayRow(RowContext context, pickers::DatePickerSources dates, const WendrilTask& task,
    const std::optional<QString>& projectName, const std::optional<QString>& folderName, bool isSelected,
    Callbacks callbacks, int menuCount, QWidget* parent)
    : TaskRowView(context, inputsFor(task, projectName, folderName, isSelected, callbacks.onTap), parent)
    , dates_(std::move(dates))
    , design_(context.design)
    , callbacks_(std::move(callbacks))
    , menuCount_(menuCount)
{
    stores::TaskStore* tasks = &dates_.tasks;
    // `this->task()` asks for the row's task at the time of the toggle; a bare `task` would name
    // the constructor's parameter.
    setOnToggle([this, tasks] { tasks->toggleComplete(this->task(), ActivityLog::Actor::user); });
    // `menuCount_` is read when the menu is filled, so `setMenuCount` takes effect without setting
    // the provider again.
    setContextMenuProvider([this](QMenu& menu, const WendrilTask& shown) {
        for (const QString& item : menuItems(shown, menuCount_)) {
            if (item == QLatin1String("-")) {
                menu.addSeparator();
                continue;
            }
            for (PastItsDay::Action action : PastItsDay::Actions::allCases) {
                // Matched by prefix because the item may carry a count: "Add to Today (3)" starts
                // with "Add to Today" and so maps to `Today`.
                if (item.startsWith(menuTitle(action))) {
                    menu.addAction(item, this, [this, action] {
                        // New Day goes to the host here as well, unlike the chip, which opens this
                        // row's own picker.
                        if (callbacks_.onMenu)
                            callbacks_.onMenu(action);
                    });
                    break;
                }
            }
        }
    });
    std::vector<std::pair<QString, std::function<void()>>> actions{
        {PastItsDay::Actions::label(PastItsDay::Action::NewDay), [this] { setPickerPresented(true); }},
        {QStringLiteral("Add to Today"),
            [this] {
                if (callbacks_.onChip)
                    callbacks_.onChip(PastItsDay::Action::Today);
            }},
        {PastItsDay::Actions::label(PastItsDay::Action::Someday), [this] {
             if (callbacks_.onChip)
                 callbacks_.onChip(PastItsDay::Action::Someday);
         }}};
    if (!refusesLetGo(task)) {
        actions.emplace_back(PastItsDay::Actions::label(PastItsDay::Action::LetGo), [this] {
            if (callbacks_.onChip)
                callbacks_.onChip(PastItsDay::Action::LetGo);
        });
    }
    setExtraAccessibilityActions(std::move(actions));
    // The strip is the hover accessory: set it the way the row takes one.
    strip_ = makeChips();
    setHoverAccessory(strip_);
}

// With no picker open this does nothing. Otherwise listeners still get a last
// `pickerPresentedChanged(false)`, sent while the members are intact.
PastItsDayRow::~PastItsDayRow()
{
    setPickerPresented(false);
}

TaskRowConfiguration PastItsDayRow::configuration()
{
    return TaskRowConfiguration{TaskRowHeight::Md, true, false, true, TimelineDirection::Forward};
}

// Letting go is judged by the task home's answer for the cancel field.
bool PastItsDayRow::refusesLetGo(const WendrilTask& task)
{
    return TaskHome::answerFor(TaskHome::Field::Cancel, task).isRefused();
}

QString PastItsDayRow::chipHelp(PastItsDay::Action action)
{
    return PastItsDay::Actions::help(action, design::Shortcuts::caps(design::ShortcutId::AddToToday).join(QLatin1Char('+')));
}

// For a task that refuses, a count of 1 gives three entries; a count of 3 gives five, the divider
// and Let go included, each title ending in " (3)".
QStringList PastItsDayRow::menuItems(const WendrilTask& task, int menuCount)
{
    QStringList items;
    for (PastItsDay::Action action : {PastItsDay::Action::NewDay, PastItsDay::Action::Today, PastItsDay::Action::Someday})
        items << menuTitle(action) + suffix(menuCount);
    // With several tasks the host decides what happens to one that refuses.
    if (!refusesLetGo(task) || menuCount >= 2)
        items << QStringLiteral("-") << menuTitle(PastItsDay::Action::LetGo) + suffix(menuCount);
    return items;
}

QWidget* PastItsDayRow::makeChips()
{
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 4, 0);
    row->setSpacing(4);
    const bool letGo = !refusesLetGo(task());
    for (PastItsDay::Action action : PastItsDay::Actions::allCases) {
        if (action == PastItsDay::Action::LetGo && !letGo)
            continue;
        auto* chip = new CapsuleChip(PastItsDay::Actions::label(action), DSFont::xsMedium(),
            action == PastItsDay::Action::Today ? design_.roleColor(&ThemePalette::accentText)
                                                : design_.roleColor(&ThemePalette::textSecondary),
            design_.roleColor(&ThemePalette::bgTertiary), QSize(8, 2), strip);
        chip->setToolTip(chipHelp(action));
        connect(chip, &QAbstractButton::clicked, this, [this, action] {
            if (action == PastItsDay::Action::NewDay)
                setPickerPresented(true);
            else if (callbacks_.onChip)
                callbacks_.onChip(action);
        });
        row->addWidget(chip);
    }
    // The strip has no parent yet, so it takes its size from its chips here.
    strip->adjustSize();
    return strip;
}

QList<QAbstractButton*> PastItsDayRow::chips() const
{
    QList<QAbstractButton*> list;
    for (auto* chip : strip_->findChildren<CapsuleChip*>())
        list << chip;
    return list;
}

void PastItsDayRow::setPickerPresented(bool presented)
{
    // Also ends the round trip on closing: hiding the popover may emit `closed`, whose handler
    // calls back with false and stops here, because the flag is already changed.
    if (pickerPresented_ == presented)
        return;
    pickerPresented_ = presented;
    // Keeps the chips in view while the pointer is away from the row, in the picker.
    setKeepsAccessoryVisible(presented);
    if (presented) {
        // Under the row; the picker writes the day, then closes.
        const pickers::DatePickerSources sources = dates_;
        // The builder gets copies of the sources and the task and no pointer to the row.
        const WendrilTask shown = task();
        DesignContext* design = &design_;
        popover_ = pickers::presentPicker(design_, this, [sources, shown, design](std::function<void()> dismiss) {
            return new pickers::SchedulePickerView(sources, *design, shown, std::move(dismiss));
        });
        // When the popover closes by itself, this brings the flag and the accessory back in line.
        connect(popover_, &Popover::closed, this, [this] { setPickerPresented(false); });
    } else if (popover_) {
        // Cleared before hiding, so anything that runs during `hide` already finds no popover on
        // the row.
        Popover* open = popover_;
        popover_ = nullptr;
        open->hide();
    }
    // Sent last and once per real change, so a listener that asks the row sees the settled state.
    Q_EMIT pickerPresentedChanged(presented);
}

}  // namespace wendril::rows
