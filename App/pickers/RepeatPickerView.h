#pragma once

// The repeat popover: makes one task repeat, changes its rule or stops it.
// The first page offers five rules built from the task's day (the current
// one checked), "After Completion…" and "Custom…" (the rule editor page)
// and, while it repeats, "Stop Repeating". A choice starts the write and
// closes the popover at once; a failed write shows as a toast.

#include "days/CalendarDay.h"
#include "models/RecurrenceRule.h"
#include "models/WendrilTask.h"
#include "pickers/PickerSources.h"
#include "pickers/RepeatPresets.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QDateEdit;
class QLabel;

namespace wendril {
class Calendar;
class Clock;
namespace stores {
class RecurrenceStore;
}  // namespace stores
}
namespace wendril::design {
class DesignContext;
class EventMonitor;
class SegmentedControl;
class SymbolButton;
class SymbolView;
}  // namespace wendril::design

namespace wendril::pickers {

class FilledButton;
class HoverablePickerRow;
class IntervalStepper;
class PullDownButton;

class SharedCalendarView;

class RepeatPickerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int presetCount = 5;

    // The end date's month calendar reads `days`.
    RepeatPickerView(stores::RecurrenceStore& recurrence, CalendarSources days, design::DesignContext& context,
        const WendrilTask& task, std::function<void()> onDismiss, QWidget* parent = nullptr);
    ~RepeatPickerView() override;

    LocalDate anchor() const;
    std::vector<RepeatPreset> presets() const { return repeatPresets(anchor()); }
    const RecurrenceRule* currentRule() const;

    void apply(const RepeatPreset& preset);
    void stopRepeating();
    void applyCustom();

    // --- What is on screen -----------------------------------------------------
    int focusIndex() const { return focusIndex_; }
    int focusableCount() const;
    bool isShowingCustomEditor() const { return showCustomEditor_; }
    void setShowCustomEditor(bool show);
    std::vector<HoverablePickerRow*> rows() const;
    HoverablePickerRow* stopRow() const { return stopRow_; }
    const RepeatDraft& draft() const { return draft_; }
    QString liveSummary() const;
    design::SymbolButton* closeButton() const { return closeButton_; }
    QLabel* summaryLabel() const { return summary_; }
    design::SegmentedControl* modeSegments() const { return modes_; }
    IntervalStepper* stepper() const { return stepper_; }
    PullDownButton* unitMenu() const { return unitMenu_; }
    FilledButton* weekdayChip(int index) const { return chips_[size_t(index)]; }
    PullDownButton* monthDayMenu() const { return monthDayMenu_; }
    PullDownButton* monthMenu() const { return monthMenu_; }
    PullDownButton* yearDayMenu() const { return yearDayMenu_; }
    PullDownButton* endsMenu() const { return endsMenu_; }
    QDateEdit* endDateField() const { return endsDate_; }
    // Opens the month calendar under the end date.
    design::SymbolButton* endCalendarButton() const { return endsCalendarButton_; }
    // The month calendar while it is open.
    SharedCalendarView* endCalendar() const;
    FilledButton* doneButton() const { return done_; }
    design::SymbolButton* backButton() const { return backButton_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void buildPresetPage();
    void buildEditorPage();
    void refreshPresets();
    void refreshEditor();
    void setFocusIndex(int index);
    void activateFocusedRow();
    bool handleKey(int key);
    void applyRule(const RepeatDraft& values, std::optional<int> byWeekday, std::optional<int> byMonthDay,
        std::optional<int> byMonth, const std::optional<LocalDate>& until);
    void dismiss();
    void openEndCalendar();
    // The popover's window to the page shown, smaller as well as larger.
    void fitWindow();
    // The summary's height: that of the longest text its unit can take.
    int summaryRoom() const;

    stores::RecurrenceStore& recurrence_;
    CalendarSources days_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;
    design::DesignContext& context_;
    WendrilTask task_;
    std::function<void()> onDismiss_;
    bool showCustomEditor_ = false;
    int focusIndex_ = 0;
    bool dismissed_ = false;
    RepeatDraft draft_;
    std::unique_ptr<design::EventMonitor> keyMonitor_;

    QWidget* presetPage_ = nullptr;
    QWidget* editorPage_ = nullptr;
    design::SymbolView* headerIcon_ = nullptr;
    design::SymbolButton* closeButton_ = nullptr;
    std::vector<HoverablePickerRow*> presetRows_;
    HoverablePickerRow* afterCompletionRow_ = nullptr;
    HoverablePickerRow* customRow_ = nullptr;
    QWidget* stopBox_ = nullptr;
    HoverablePickerRow* stopRow_ = nullptr;

    design::SymbolButton* backButton_ = nullptr;
    QLabel* summary_ = nullptr;
    QWidget* summaryBox_ = nullptr;
    design::SegmentedControl* modes_ = nullptr;
    IntervalStepper* stepper_ = nullptr;
    PullDownButton* unitMenu_ = nullptr;
    QWidget* chipsRow_ = nullptr;
    std::vector<FilledButton*> chips_;
    QWidget* monthDayRow_ = nullptr;
    PullDownButton* monthDayMenu_ = nullptr;
    QWidget* yearRow_ = nullptr;
    PullDownButton* monthMenu_ = nullptr;
    PullDownButton* yearDayMenu_ = nullptr;
    PullDownButton* endsMenu_ = nullptr;
    QDateEdit* endsDate_ = nullptr;
    design::SymbolButton* endsCalendarButton_ = nullptr;
    QPointer<SharedCalendarView> endsCalendar_;
    FilledButton* done_ = nullptr;
};

}  // namespace wendril::pickers
