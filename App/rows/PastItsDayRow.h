#pragma once

// A task whose planned day passed without a plan, in the past-its-day
// sheet: a medium task row whose hover accessory is a strip of four chips
// ("New day", "Today", "Someday", "Let go"), with the same four actions in
// its context menu (with the count, "Add to Today (3)", when the menu acts
// on a selection) and as accessibility actions. The row decides nothing:
// it reports chips to `onChip` and menu items to `onMenu`; "New day" opens
// the When picker, which writes the day itself. Let go is not offered for
// a task whose home refuses it (unless the menu acts on several tasks).

#include "pickers/PickerSources.h"
#include "rows/TaskRowView.h"

#include "design/Popover.h"
#include "planning/PastItsDay.h"

#include <QPointer>

class QAbstractButton;

namespace wendril::rows {

class PastItsDayRow : public TaskRowView {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(Qt::KeyboardModifiers)> onTap;
        std::function<void(PastItsDay::Action)> onChip;
        std::function<void(PastItsDay::Action)> onMenu;
    };

    // `dates` writes the day the row's When picker chooses.
    PastItsDayRow(RowContext context, pickers::DatePickerSources dates, const WendrilTask& task,
        const std::optional<QString>& projectName, const std::optional<QString>& folderName, bool isSelected,
        Callbacks callbacks, int menuCount, QWidget* parent = nullptr);
    // A row that goes (scrolled out of a lazy list, or rebuilt) closes its
    // picker rather than leave it open on nothing.
    ~PastItsDayRow() override;

    static TaskRowConfiguration configuration();
    // The task's home refuses letting it go.
    static bool refusesLetGo(const WendrilTask& task);
    // The menu's items in order, "-" for the divider.
    static QStringList menuItems(const WendrilTask& task, int menuCount);
    // A chip's help, its chord in the shortcut table's key caps.
    static QString chipHelp(PastItsDay::Action action);

    void setMenuCount(int count) { menuCount_ = count; }
    bool isPickerPresented() const { return pickerPresented_; }
    // The host's binding: true opens the When picker, false closes it.
    void setPickerPresented(bool presented);
    QList<QAbstractButton*> chips() const;
    design::Popover* pickerPopover() const { return popover_; }

Q_SIGNALS:
    void pickerPresentedChanged(bool presented);

private:
    QWidget* makeChips();

    pickers::DatePickerSources dates_;
    design::DesignContext& design_;
    Callbacks callbacks_;
    int menuCount_;
    bool pickerPresented_ = false;
    QWidget* strip_ = nullptr;
    QPointer<design::Popover> popover_;
};

}  // namespace wendril::rows
