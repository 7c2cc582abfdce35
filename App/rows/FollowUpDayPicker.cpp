/*
 * Offers a few quick days and, when there is a database, a calendar for choosing a follow-up day.
 * The chosen day is the string day_, and the rows work out their target and phrase from the clock
 * whenever asked. A click on a row or a calendar day goes through choose, which updates the picker
 * by setDay and then reports through onChange_. A day set from outside uses setDay alone and is
 * not reported. The calendar cannot be told a new day, so setDay builds another in its place.
 */
#include "rows/FollowUpDayPicker.h"

#include "design/AccessibilityActions.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/Symbols.h"
#include "pickers/SharedCalendarView.h"

#include "days/DayNavigation.h"
#include "models/FollowUp.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

namespace wendril::rows {

using namespace design;

namespace FollowUpDayFormat {

// Words a day by its distance from the active day: 3 gives the weekday's name, -3 the same with
// "last" before it, and 7 or -7 a day and month.
QString shortPhrase(const QString& day, const QDateTime& now, const Calendar& calendar)
{
    // A string that is no day is shown as it came.
    const auto date = DayNavigation::date(day, calendar);
    if (!date)
        return day;
    const QDateTime activeDay = DayNavigation::activeDay(now, calendar);
    const int n = calendar.daysBetween(activeDay, *date).value_or(0);
    if (n == 0)
        return QStringLiteral("today");
    if (n == 1)
        return QStringLiteral("tomorrow");
    if (n == -1)
        return QStringLiteral("yesterday");
    // The names stop at 6 because the day 7 away has the same weekday name as the active day
    // itself.
    if (n >= 2 && n <= 6)
        return calendar.format(*date, QStringLiteral("dddd"));
    if (n <= -2 && n >= -6)
        return QStringLiteral("last ") + calendar.format(*date, QStringLiteral("dddd"));
    return calendar.format(*date, QStringLiteral("d MMM"));
}

}  // namespace FollowUpDayFormat

namespace {

// One quick row: calendar glyph, label, the day's phrase and a check when
// it is the chosen day.
class QuickRowButton : public QAbstractButton {
public:
    // Both functions are called while painting, so the row holds no copy of the day or its phrase;
    // a plain update() is enough to show a new choice.
    QuickRowButton(DesignContext& context, const QString& label, std::function<QString()> phrase,
        std::function<bool()> chosen, QWidget* parent)
        : QAbstractButton(parent), context_(context), phrase_(std::move(phrase)), chosen_(std::move(chosen))
    {
        setText(label);
        setFixedHeight(32);
        // A stop of the picker's Tab round: Space or Return chooses it.
        setFocusPolicy(Qt::TabFocus);
        design::ringInsideWhileFocused(this, context_, 6);
    }

    QSize sizeHint() const override { return {256, 32}; }
    bool isChosen() const { return chosen_(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemePalette& palette = context_.palette();
        const bool chosen = chosen_();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        double x = 12;
        const double mid = height() / 2.0;
        Symbols::paint(painter, QRectF(x, mid - 6, 12, 12), QStringLiteral("calendar"),
            chosen ? context_.color(palette.accentPrimary) : context_.color(palette.textTertiary), 12);
        x += 12 + 8;
        painter.setFont(DSFont::mdRegular());
        painter.setPen(context_.color(palette.textPrimary));
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        double right = width() - 12;
        if (chosen) {
            Symbols::paint(painter, QRectF(right - 10, mid - 5, 10, 10), QStringLiteral("checkmark"),
                context_.color(palette.accentPrimary), 10);
            // The check takes its 10 and a gap of 8 from the phrase's room: in a 256-wide row the
            // phrase ends at 244, or at 226 when chosen.
            right -= 10 + 8;
        }
        painter.setFont(DSFont::smRegular());
        painter.setPen(context_.color(palette.textTertiary));
        painter.drawText(QRectF(x, 0, right - x, height()), Qt::AlignRight | Qt::AlignVCenter, phrase_());
    }

private:
    DesignContext& context_;
    std::function<QString()> phrase_;
    std::function<bool()> chosen_;
};

class Divider : public QWidget {
public:
    Divider(DesignContext& context, QWidget* parent) : QWidget(parent), context_(context) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), context_.color(context_.palette().borderSubtle));
    }

private:
    DesignContext& context_;
};

}  // namespace

FollowUpDayPicker::FollowUpDayPicker(DesignContext& context, const Clock& clock, std::function<Calendar()> calendar,
    QString day, std::function<void(const QString&)> onChange, DatabaseManager* db, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , clock_(clock)
    , calendarOf_(std::move(calendar))
    , day_(std::move(day))
    , onChange_(std::move(onChange))
    , db_(db)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (size_t i = 0; i < quickRows.size(); ++i) {
        // Copied out so that the lambdas below keep the number itself; they run long after the
        // loop has ended.
        const int daysOut = quickRows[i].daysOut;
        auto* row = new QuickRowButton(
            context_, QString::fromLatin1(quickRows[i].label),
            [this, daysOut] { return FollowUpDayFormat::shortPhrase(target(daysOut), clock_.now(), calendarOf_()); },
            [this, daysOut] { return isChosen(daysOut); }, this);
        row->setAccessibleName(QString::fromLatin1(quickRows[i].label));
        // The target is worked out at the click, so a picker left open past a change of day picks
        // by the present clock.
        connect(row, &QAbstractButton::clicked, this, [this, daysOut] { choose(target(daysOut)); });
        // Rows keep the order of quickRows, since tellChosenRow pairs the two by index.
        rows_[i] = row;
        column->addWidget(row);
    }
    // Needs all the rows in place, so it runs after the loop.
    tellChosenRow();
    column->addWidget(new Divider(context_, this));
    // Made after the rows, which puts it behind them in the default Tab order.
    calendar_ = makeCalendar();
    if (calendar_)
        column->addWidget(calendar_);
    connect(&context_, &DesignContext::appearanceChanged, this, [this] {
        for (auto* row : rows_)
            row->update();
    });
}

QWidget* FollowUpDayPicker::makeCalendar()
{
    // The calendar reads the day plans; without the database (a test, a
    // gallery) the quick rows are the choices.
    if (!db_)
        return nullptr;
    pickers::SharedCalendarView::Options options;
    // Read from day_, so a caller must store the new day before building.
    options.selectedDate = DayNavigation::date(day_, calendarOf_());
    options.isDeadlineMode = true;
    options.keyboardNavEnabled = false;
    // Past the quick rows by Tab, the arrows go through its days.
    options.tabStop = true;
    auto* calendar = new pickers::SharedCalendarView({*db_, clock_, calendarOf_}, context_, options, this);
    // The arrow over all of the picker, its days included.
    calendar->setPointsOverDays(false);
    // Runs inside the calendar's own callback, and choose may replace that very calendar; setDay
    // therefore retires the old one with deleteLater.
    calendar->onSelectDate = [this](const QDateTime& day, Qt::KeyboardModifiers) {
        choose(DayNavigation::dayString(day, calendarOf_()));
    };
    return calendar;
}

QString FollowUpDayPicker::target(int daysOut) const
{
    return FollowUpRules::defaultDay(clock_.now(), daysOut, calendarOf_());
}

void FollowUpDayPicker::setDay(const QString& day)
{
    // Compared before day_ is overwritten. Setting the same day again keeps the calendar, along
    // with its focus.
    const bool changed = day != day_;
    day_ = day;
    for (auto* row : rows_)
        row->update();
    tellChosenRow();
    // The calendar marks the day it was built with: a new day, a new
    // calendar (after the click that chose it has been handled).
    if (changed && calendar_) {
        QWidget* old = calendar_;
        // A day chosen by the keys leaves them on the new calendar, on it.
        QWidget* focus = QApplication::focusWidget();
        // Asked before the old calendar is hidden, because hiding a widget takes the focus away
        // from it.
        const bool hadKeys = focus && old->isAncestorOf(focus);
        calendar_ = makeCalendar();
        layout()->replaceWidget(old, calendar_);
        // Deletion waits for the event loop, so the old calendar is hidden at once to keep it from
        // showing beside the new one.
        old->hide();
        old->deleteLater();
        if (auto* calendar = qobject_cast<pickers::SharedCalendarView*>(calendar_); calendar && hadKeys)
            calendar->grid()->setFocus(Qt::OtherFocusReason);
    }
}

void FollowUpDayPicker::tellChosenRow()
{
    // A choice of one: the row of the day is heard chosen, the others not.
    for (size_t i = 0; i < rows_.size(); ++i)
        design::setAccessibleSelected(rows_[i], isChosen(quickRows[i].daysOut));
}

// The picker is brought up to date before the owner hears of it. An owner that answers by calling
// setDay with the same day then finds nothing changed, and the calendar is not built twice.
// Choosing the day already chosen is still reported.
void FollowUpDayPicker::choose(const QString& day)
{
    setDay(day);
    if (onChange_)
        onChange_(day);
}

// An index outside the rows gives null, negative ones included; the sign is tested before the cast
// to size_t.
QAbstractButton* FollowUpDayPicker::quickRowButton(int index) const
{
    return index >= 0 && index < int(rows_.size()) ? rows_[size_t(index)] : nullptr;
}

}  // namespace wendril::rows
