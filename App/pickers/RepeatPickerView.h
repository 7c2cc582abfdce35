#pragma once

// The repeat popover: makes one task repeat, changes its rule or stops it.
// The first page offers five rules built from the task's day (the current
// one checked), "After Completion…" and "Custom…" (the rule editor page)
// and, while it repeats, "Stop Repeating". A choice starts the write and
// closes the popover at once; a failed write shows as a toast.

#include "days/CalendarDay.h"
#include "models/RecurrenceRule.h"
#include "models/WendrilTask.h"
#include "pickers/RepeatPresets.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QDateEdit;
class QLabel;
class QToolButton;

namespace wendril {
class AppState;
}
namespace wendril::design {
class DesignContext;
class EventMonitor;
class SymbolButton;
class SymbolView;
}  // namespace wendril::design

namespace wendril::pickers {

class HoverablePickerRow;

class RepeatPickerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int presetCount = 5;

    RepeatPickerView(AppState& state, design::DesignContext& context, const WendrilTask& task,
        std::function<void()> onDismiss, QWidget* parent = nullptr);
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
    QButtonGroup* modeSegments() const { return modes_; }
    QToolButton* unitMenu() const { return unitMenu_; }
    QToolButton* plusButton() const { return plus_; }
    QToolButton* minusButton() const { return minus_; }
    QToolButton* weekdayChip(int index) const { return chips_[size_t(index)]; }
    QToolButton* doneButton() const { return done_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent*) override;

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

    AppState& state_;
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

    QLabel* summary_ = nullptr;
    QButtonGroup* modes_ = nullptr;
    QToolButton* minus_ = nullptr;
    QLabel* intervalLabel_ = nullptr;
    QToolButton* plus_ = nullptr;
    QToolButton* unitMenu_ = nullptr;
    QWidget* chipsRow_ = nullptr;
    std::vector<QToolButton*> chips_;
    QWidget* monthDayRow_ = nullptr;
    QToolButton* monthDayMenu_ = nullptr;
    QWidget* yearRow_ = nullptr;
    QToolButton* monthMenu_ = nullptr;
    QToolButton* yearDayMenu_ = nullptr;
    QToolButton* endsMenu_ = nullptr;
    QDateEdit* endsDate_ = nullptr;
    QToolButton* done_ = nullptr;
};

}  // namespace wendril::pickers
