#pragma once

// The Deadline popover: sets, changes or clears one task's deadline. A day
// typed in words, four quick options (Today, Tomorrow, Next week, In 2
// weeks) over the month calendar, and Clear deadline while there is one.
// Down past the last row hands the arrow keys and Return to the calendar;
// Escape stays the picker's. Every choice writes at once and dismisses.

#include "models/WendrilTask.h"
#include "pickers/DateSuggestions.h"
#include "pickers/PickerFocus.h"
#include "pickers/PickerSources.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace wendril {
}
namespace wendril::design {
class DesignContext;
class ElidedLabel;
class EventMonitor;
class SymbolButton;
class SymbolView;
}  // namespace wendril::design

namespace wendril::pickers {

class HoverablePickerRow;
class SharedCalendarView;

// "Due today", "Due in 3 days", "Overdue by 2 days", "Due 14 Mar": counted
// from the active day.
QString relativeDeadlineText(const QDateTime& deadline, const QDateTime& now, const Calendar& calendar);

class DeadlinePickerView : public QWidget {
    Q_OBJECT

public:
    DeadlinePickerView(DatePickerSources sources, design::DesignContext& context, const WendrilTask& task,
        std::function<void()> onDismiss, QWidget* parent = nullptr);
    ~DeadlinePickerView() override;

    // Writes the deadline (none clears it) and dismisses.
    void setDeadline(const std::optional<QDateTime>& date);

    QLineEdit* searchField() const { return searchField_; }
    QString headerText() const;
    design::SymbolButton* closeButton() const { return closeButton_; }
    HoverablePickerRow* row(DeadlinePickerFocus focus) const;
    const std::vector<DateSuggestion>& suggestions() const { return suggestions_; }
    std::vector<HoverablePickerRow*> suggestionRows() const { return suggestionRows_; }
    int selectedSuggestionIndex() const { return selectedSuggestion_; }
    DeadlinePickerFocus pickerFocus() const { return focus_; }
    bool calendarHasFocus() const { return calendarHasFocus_; }
    SharedCalendarView* calendar() const { return calendar_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void parseDeadlineSearch(const QString& text);
    void refreshSections();
    bool handleKey(QKeyEvent* event);
    void setFocusValue(DeadlinePickerFocus focus);
    void mouseDidHover(DeadlinePickerFocus focus);
    void activateCurrentFocus();
    QDateTime quickDate(DeadlinePickerFocus focus) const;
    void dismiss();

    DatePickerSources sources_;
    design::DesignContext& context_;
    WendrilTask task_;
    std::function<void()> onDismiss_;

    DeadlinePickerFocus focus_ = DeadlinePickerFocus::Today;
    bool calendarHasFocus_ = false;
    std::optional<QPoint> lastMouseAtKeyPress_;
    std::vector<DateSuggestion> suggestions_;
    int selectedSuggestion_ = 0;
    // Typed text that gives no day leaves Return nothing to take until the
    // arrow keys move the highlight.
    bool typedWithoutADay_ = false;
    bool dismissed_ = false;
    std::unique_ptr<design::EventMonitor> keyMonitor_;

    design::ElidedLabel* headerLabel_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    design::SymbolButton* closeButton_ = nullptr;
    QWidget* suggestionsBox_ = nullptr;
    QVBoxLayout* suggestionsLayout_ = nullptr;
    std::vector<HoverablePickerRow*> suggestionRows_;
    QWidget* quickBox_ = nullptr;
    std::vector<std::pair<DeadlinePickerFocus, HoverablePickerRow*>> rows_;
    SharedCalendarView* calendar_ = nullptr;
};

}  // namespace wendril::pickers
