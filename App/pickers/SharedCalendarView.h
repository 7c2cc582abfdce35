#pragma once

// The month calendar several popovers embed: week rows, Monday first, from
// six months back to sixty ahead, each month a block of its own, in a
// scrolling area under a weekday header that turns into the hovered day's
// summary. Each day shows how full it is; while the user scrolls the month
// under the top edge floats over the grid. With keyboard navigation on, the
// arrow keys move a focus ring and Return picks it. The calendar writes
// nothing: it hands the start of the chosen day to its host.

#include "pickers/DateCellView.h"
#include "pickers/DayDensity.h"
#include "pickers/PickerSources.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QScrollArea;
class QVariantAnimation;

namespace wendril::design {
class DesignContext;
class EventMonitor;
}  // namespace wendril::design

namespace wendril::pickers {

class SharedCalendarView : public QWidget {
    Q_OBJECT

public:
    struct Options {
        std::optional<QDateTime> selectedDate;
        // Deadlines have no Big 3 or Evening: no star or moon previews.
        bool isDeadlineMode = false;
        bool keyboardNavEnabled = false;
        // With navigation off, the grid is a Tab stop of its own that takes
        // the arrows and Return while it holds the keyboard: for a host with
        // no key path of its own into the calendar.
        bool tabStop = false;
    };

    static constexpr int monthsBack = 6;
    static constexpr int monthsAhead = 60;
    static constexpr int rowHeight = 32;
    static constexpr int headerHeight = 24;
    static constexpr int gridHeight = 230;
    static constexpr int inset = 8;
    // Its own size wherever it opens: a popover of its own is this wide; a
    // picker around it may narrow it to the minimum, never squeeze it more.
    static constexpr int preferredWidth = 280;
    static constexpr int minimumWidth = 7 * rowHeight + 2 * inset;

    SharedCalendarView(
        CalendarSources sources, design::DesignContext& context, Options options, QWidget* parent = nullptr);
    ~SharedCalendarView() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The start of the chosen day, with the keys held as it was chosen.
    std::function<void(const QDateTime& day, Qt::KeyboardModifiers modifiers)> onSelectDate;

    // The keys the host sees held, for the star and moon previews.
    void setModifierFlags(Qt::KeyboardModifiers modifiers);
    // Whether the pointer turns to the pointing hand over a day (it does by
    // default); off, it stays the arrow, for a host that shows the arrow
    // over all of itself.
    void setPointsOverDays(bool points) { pointsOverDays_ = points; }
    bool pointsOverDays() const { return pointsOverDays_; }
    void setKeyboardNavEnabled(bool enabled);
    bool isKeyboardNavEnabled() const { return keyboardNavEnabled_; }
    bool isTabStop() const { return options_.tabStop && !keyboardNavEnabled_; }

    // Gives the keyboard to the grid, whose day under the arrow keys a
    // screen reader then follows as the focus.
    void takeKeyboard();

    // --- The rows -------------------------------------------------------------
    using Week = std::array<std::optional<QDate>, 7>;
    struct WeekEntry {
        QString id;  // "2025-3-3": the first day's year, month and day
        Week days;
        bool isFirstWeekOfMonth = false;
    };
    // The first day of each month from `back` months before today's to
    // `forward` months after it.
    static std::vector<QDate> computeMonths(const QDate& today, int back, int forward);
    // The rows of the month holding the day; a week across a month's end is
    // shown in both months.
    static std::vector<Week> weeksInMonth(const QDate& day);
    static std::vector<WeekEntry> computeAllWeeks(const std::vector<QDate>& months);

    const std::vector<QDate>& months() const { return months_; }
    const std::vector<WeekEntry>& allWeeks() const { return weeks_; }
    const DensityMap& densityData() const { return density_; }
    std::optional<QDate> hoveredDate() const { return hovered_; }
    std::optional<QDate> keyboardFocusedDate() const { return keyboardFocus_; }
    // The weekday letters, or the hovered day's summary.
    QString headerText() const;
    QString hoverInfoText(const QDate& day) const;
    bool isScrolling() const { return scrolling_; }
    QString visibleMonth() const { return visibleMonth_; }
    // The floating month label over the grid and how far it has faded in
    // (0 to 1): it fades on the normal animation as scrolling starts and ends.
    QWidget* monthLabel() const { return monthLabel_; }
    double monthLabelOpacity() const;
    QDate today() const;
    // The cell's state as it is drawn now.
    DateCellView cellFor(const QDate& day) const;

    // Where a day is drawn in the grid widget (empty when not shown), and
    // the grid's scroll area.
    QWidget* grid() const { return grid_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QRect cellRect(const QDate& day) const;
    std::optional<QDate> dayAt(const QPoint& gridPoint) const;
    // Centres the row holding the day.
    void scrollToDay(const QDate& day, bool animated = true);

    // For the grid: pointer and click.
    void hoverChanged(const std::optional<QDate>& day);
    void choose(const QDate& day);
    // For the grid as a Tab stop (`Options::tabStop`, navigation off): the
    // arrows and Return while it holds the keyboard, from the chosen day or
    // today.
    void gridTookKeyboard();
    void gridLostKeyboard();
    bool gridKey(int key);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void loadDensityData();
    void startKeyEventMonitor();
    void stopKeyEventMonitor();
    bool handleKey(int key);
    void moveFocusByDays(int days);
    void scrolled(int offset);
    void updateVisibleMonth(int offset);
    int rowOf(const QDate& day) const;

    CalendarSources sources_;
    design::DesignContext& context_;
    Options options_;
    bool keyboardNavEnabled_;
    bool pointsOverDays_ = true;
    Qt::KeyboardModifiers modifiers_;
    std::optional<QDate> hovered_;
    std::optional<QDate> keyboardFocus_;
    DensityMap density_;
    std::vector<QDate> months_;
    std::vector<WeekEntry> weeks_;
    QHash<QDate, int> rowOfDay_;
    bool scrolling_ = false;
    QString visibleMonth_;
    int lastOffset_ = 0;
    bool appeared_ = false;
    QTimer scrollDebounce_;
    std::unique_ptr<design::EventMonitor> keyMonitor_;
    QWidget* header_;
    QScrollArea* scroll_;
    QWidget* grid_;
    QWidget* monthLabel_;
    QVariantAnimation* monthLabelFade_;
    QVariantAnimation* scrollAnimation_;
};

}  // namespace wendril::pickers
