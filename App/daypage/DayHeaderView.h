#pragma once

// Which day a day page shows, and the way to the others: the upper-case
// eyebrow ("TODAY", "IN 3 DAYS", …), the editorial date, the previous and
// next chevrons, a "Today" pill on any other day, and, when the caller lets
// the user pick a day, a month calendar under the title. Two layouts: the
// compact row of the day toolbars and the large hero of the first page. The
// header changes nothing itself: every move is an action of its caller.

#include "design/Popover.h"
#include "pickers/PickerSources.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace wendril {

namespace design {
class DesignContext;
class ElidedLabel;
class SymbolButton;
}  // namespace design

namespace pickers {
class SharedCalendarView;
}

namespace daypage {

class DayHeaderView : public QWidget {
    Q_OBJECT

public:
    enum class Style { Toolbar, Hero };

    struct Actions {
        std::function<void()> onPrevious = [] {};
        std::function<void()> onNext = [] {};
        std::function<void()> onJumpToToday = [] {};
        // Absent: the title takes no clicks and there is no calendar. Gets
        // the start of the picked day, after the calendar has closed.
        std::function<void(const QDateTime&)> onSelectDate;
    };

    // The shared-frame id the date carries between the first page and the
    // settled page.
    static inline const QString dateFrameId = QStringLiteral("day-page-date");

    DayHeaderView(design::DesignContext& context, pickers::CalendarSources days, const Calendar& calendar,
        const QDateTime& date, const QDateTime& activeDay, Actions actions, bool canGoBack, Style style,
        std::optional<QString> titleNamespace = std::nullopt, QWidget* parent = nullptr);
    ~DayHeaderView() override;

    // The eyebrow of a style: one space when the style has none for the day.
    static QString eyebrow(Style style, const QDateTime& date, const QDateTime& activeDay, const Calendar& calendar);

    QString eyebrowText() const { return eyebrow_; }
    QString titleText() const { return title_; }
    design::SymbolButton* previousButton() const { return previous_; }
    design::SymbolButton* nextButton() const { return next_; }
    // None on the active day.
    QAbstractButton* todayPill() const { return pill_; }
    // What takes the calendar click: the title (hero) or the eyebrow and
    // title block (toolbar).
    QWidget* titleElement() const { return titleElement_; }
    // The title's month calendar opens in a frame of this size.
    static constexpr QSize calendarFrameSize{320, 380};
    bool isCalendarOpen() const { return calendar_ && calendar_->isVisible(); }
    // The toolbar's date title, whose last line a subtitle beside it stands on.
    design::ElidedLabel* toolbarTitle() const;
    // The month calendar in the open popover, or null.
    pickers::SharedCalendarView* monthCalendar() const;
    design::Popover* calendarPopover() const { return calendar_; }
    // Picks a day as the calendar would.
    void pick(const QDateTime& day);
    // The title's font size after shrinking to fit (hero only).
    double titleScale() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opened from the keys, the calendar takes them: the arrows move its
    // focused day and Return picks it.
    void toggleCalendar(bool byKeys = false);

    design::DesignContext& context_;
    pickers::CalendarSources days_;
    Calendar calendar_zone_;
    QDateTime date_;
    Actions actions_;
    Style style_;
    QString eyebrow_;
    QString title_;
    design::SymbolButton* previous_;
    design::SymbolButton* next_;
    QAbstractButton* pill_ = nullptr;
    QWidget* titleElement_ = nullptr;
    QWidget* titleView_ = nullptr;
    QPointer<design::Popover> calendar_;
};

}  // namespace daypage
}  // namespace wendril
