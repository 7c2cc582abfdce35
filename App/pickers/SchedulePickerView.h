#pragma once

// The When popover: gives one task its day. A day typed in words, the fixed
// rows (Add to Today, This Evening, Someday, Clear schedule), four weeks
// from the active day, or the full month calendar. Shift on a day puts the
// task into that day's Big 3, Shift+Ctrl into its Evening. The arrow keys,
// Return and Escape drive one highlight that the pointer moves too. Every
// choice writes through the task store and ends with the dismiss action.

#include "models/WendrilTask.h"
#include "pickers/DateCellView.h"
#include "pickers/DateSuggestions.h"
#include "pickers/DayGridAccessible.h"
#include "pickers/DayDensity.h"
#include "pickers/PickerFocus.h"
#include "pickers/PickerSources.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPointer>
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
class EventMonitor;
class SymbolButton;
}  // namespace wendril::design

namespace wendril::pickers {

class HoverablePickerRow;
class InlineCalendarView;
class ModifierMonitor;
class SharedCalendarView;

class SchedulePickerView : public QWidget {
    Q_OBJECT

public:
    inline static const QString big3FullMessage = QStringLiteral("Big 3 is full — moved to Other");

    SchedulePickerView(DatePickerSources sources, design::DesignContext& context, const WendrilTask& task,
        std::function<void()> onDismiss, QWidget* parent = nullptr);
    ~SchedulePickerView() override;

    // Dates the task for the day by the keys held: Shift into the Big 3,
    // Shift+Ctrl into the Evening, else only dated; then dismisses.
    void selectDate(const QDateTime& date);
    void selectDay(const QDate& day);
    void scheduleThisEvening();

    // --- What is on screen -----------------------------------------------------
    QLineEdit* searchField() const { return searchField_; }
    design::SymbolButton* closeButton() const { return closeButton_; }
    HoverablePickerRow* row(QuickOptionRow row) const;
    const std::vector<DateSuggestion>& suggestions() const { return suggestions_; }
    std::vector<HoverablePickerRow*> suggestionRows() const { return suggestionRows_; }
    int selectedSuggestionIndex() const { return selectedSuggestion_; }
    PickerFocus pickerFocus() const { return focus_; }
    Qt::KeyboardModifiers modifierFlags() const { return modifiers_; }
    bool isShowingFullCalendar() const { return showFullCalendar_; }
    void setShowFullCalendar(bool show);
    InlineCalendarView* inlineCalendar() const { return inlineCalendar_; }
    SharedCalendarView* monthCalendar() const { return monthCalendar_; }
    design::SymbolButton* backButton() const { return backButton_; }
    const DensityMap& inlineDensityData() const { return inlineDensity_; }

    // --- For the inline calendar ---------------------------------------------
    QDate activeDay() const;
    std::optional<QDate> plannedDay() const;
    // The pointer entered an element: it takes the highlight unless the
    // pointer still rests where it stood at the last arrow key.
    void mouseDidHover(const PickerFocus& focus);
    // Tab gave the "Show full calendar" arrow the keyboard: the highlight
    // goes with it.
    void arrowTookKeyboard();
    QString hoverInfoText(const QDate& day) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void build();
    void parseSearchInput(const QString& text);
    void applySuggestion(const DateSuggestion& suggestion);
    void activateCurrentFocus();
    bool handleKey(QKeyEvent* event);
    void setFocusValue(const PickerFocus& focus);
    void setModifierFlags(Qt::KeyboardModifiers modifiers);
    void refreshSections();
    void loadInlineDensity();
    void addToToday();
    void moveToSomeday();
    void clearSchedule();
    void dismiss();
    void startMonitoring();
    void stopMonitoring();

    DatePickerSources sources_;
    design::DesignContext& context_;
    WendrilTask task_;
    std::function<void()> onDismiss_;

    Qt::KeyboardModifiers modifiers_;
    PickerFocus focus_ = PickerFocus::onRow(QuickOptionRow::Today);
    std::optional<QPoint> lastMouseAtKeyPress_;
    std::vector<DateSuggestion> suggestions_;
    int selectedSuggestion_ = 0;
    // Typed text that gives no day leaves Return nothing to take until the
    // arrow keys move the highlight.
    bool typedWithoutADay_ = false;
    bool showFullCalendar_ = false;
    DensityMap inlineDensity_;
    bool dismissed_ = false;

    std::unique_ptr<design::EventMonitor> keyMonitor_;
    std::unique_ptr<ModifierMonitor> modifierMonitor_;

    QWidget* inlineMode_ = nullptr;
    QWidget* monthMode_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    design::SymbolButton* closeButton_ = nullptr;
    QWidget* suggestionsBox_ = nullptr;
    QVBoxLayout* suggestionsLayout_ = nullptr;
    std::vector<HoverablePickerRow*> suggestionRows_;
    QWidget* quickBox_ = nullptr;
    HoverablePickerRow* todayRow_ = nullptr;
    HoverablePickerRow* eveningRow_ = nullptr;
    HoverablePickerRow* somedayRow_ = nullptr;
    HoverablePickerRow* clearRow_ = nullptr;
    InlineCalendarView* inlineCalendar_ = nullptr;
    design::SymbolButton* backButton_ = nullptr;
    QVBoxLayout* monthLayout_ = nullptr;
    QPointer<SharedCalendarView> monthCalendar_;
};

// The four weeks under the When picker's fixed rows: weekday letters (or the
// hovered day's summary) over four rows of days and the "Show full
// calendar" arrow in the last Sunday slot.
class InlineCalendarView : public QWidget, public PaintedDays {
    Q_OBJECT

public:
    static constexpr int headerHeight = 24;
    static constexpr int rowHeight = 32;

    InlineCalendarView(SchedulePickerView& picker, design::DesignContext& context, QWidget* parent = nullptr);

    WeekGrid grid() const;
    std::optional<QDate> hoveredDate() const { return hovered_; }
    bool isArrowHovered() const { return arrowHovered_; }
    QString headerText() const;
    // Where a slot is drawn (week 0…3, column 0…6; the arrow is (3, 6)).
    QRect slotRect(int week, int column) const;
    QRect cellRect(const QDate& day) const;
    DateCellView cellAt(int week, int column) const;
    void setModifierFlags(Qt::KeyboardModifiers modifiers);
    // The "Show full calendar" button over the last Sunday's slot: the
    // calendar draws it, the button takes the pointer and names it.
    QAbstractButton* arrowButton() const { return arrow_; }

    // The day the keyboard's highlight is on, if it is on a day.
    std::optional<QDate> keyboardDay() const;
    // Each day a button for a screen reader, pressed to pick it.
    std::vector<QDate> daysInView() const override;
    QRect dayRect(const QDate& day) const override { return cellRect(day); }
    std::optional<QDate> dayAtPoint(const QPoint& point) const override;
    std::optional<QDate> keyboardFocusedDay() const override { return keyboardDay(); }
    void pressDay(const QDate& day) override;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Slot {
        int week = -1;
        int column = -1;
    };
    Slot slotAt(const QPoint& point) const;
    void pointerAt(const QPoint& point);
    void setArrowHovered(bool hovered);

    SchedulePickerView& picker_;
    design::DesignContext& context_;
    std::optional<QDate> hovered_;
    bool arrowHovered_ = false;
    Qt::KeyboardModifiers modifiers_;
    QAbstractButton* arrow_ = nullptr;
};

}  // namespace wendril::pickers
