#include "pickers/DeadlinePickerView.h"
#include "pickers/PickerFrame.h"
#include "pickers/ScheduleBadgeView.h"
#include "pickers/SchedulePickerView.h"
#include "pickers/SharedCalendarView.h"

#include "app/design/DesignFakes.h"
#include "app/design/DrawnSymbols.h"
#include "app/design/DrawnTexts.h"
#include "app/design/FocusRings.h"
#include "app/design/PointerCursor.h"
#include "app/design/ScreenshotPixels.h"
#include "app/state/AppStateFixture.h"
#include "support/AccessibleEvents.h"
#include "support/AccessibleTree.h"
#include "support/DelayBounds.h"
#include "assistant/SystemPromptCache.h"
#include "database/DatabaseManager.h"
#include "design/Controls.h"
#include "models/CalendarEvent.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "sql/Database.h"
#include "window/PickerViewSources.h"
#include "writes/WriteError.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <functional>
#include <map>
#include <string_view>

namespace wendril::test {
namespace {

using namespace pickers;

// The fixture's clock reads Tuesday 10 March 2026, 09:00 UTC.
class SchedulePickersTest : public AppStateFixture {
protected:
    void settle() { design::test::spin(30); }

    std::unique_ptr<SchedulePickerView> whenPicker(const QString& id)
    {
        auto picker = std::make_unique<SchedulePickerView>(
            window::datePickerSources(*state), design.context, *stored(id), [this] { ++dismissals; });
        picker->show();
        settle();
        return picker;
    }
    // Its field holding the keyboard, as its popover hands it the keys.
    std::unique_ptr<DeadlinePickerView> deadlinePicker(const QString& id)
    {
        auto picker = std::make_unique<DeadlinePickerView>(
            window::datePickerSources(*state), design.context, *stored(id), [this] { ++dismissals; });
        picker->show();
        picker->searchField()->setFocus(Qt::PopupFocusReason);
        settle();
        return picker;
    }
    // Planned on the day at noon, in the section (none: no section).
    void plan(const QString& id, const QDate& day, std::optional<qint64> section, double index = 0)
    {
        WendrilTask t = task(id);
        t.plannedAt = QDateTime(day, QTime(12, 0), QTimeZone::utc());
        t.pinnedType = section;
        if (section)
            t.sortIndexPinned = index;
        insert(t);
    }
    void clickDay(SchedulePickerView& picker, const QDate& day, Qt::KeyboardModifiers keys = {})
    {
        const QRect cell = picker.inlineCalendar()->cellRect(day);
        ASSERT_FALSE(cell.isEmpty()) << day.toString().toStdString();
        QTest::mouseClick(picker.inlineCalendar(), Qt::LeftButton, keys, cell.center());
    }
    void key(QWidget* to, Qt::Key k, Qt::KeyboardModifiers keys = {}) { QTest::keyClick(to, k, keys); }
    // Presses the modifier keys one by one, as a person does, with the
    // picker open.
    static void hold(QWidget* to, Qt::KeyboardModifiers keys)
    {
        Qt::KeyboardModifiers held;
        for (const auto& [flag, k] : {std::pair{Qt::ShiftModifier, Qt::Key_Shift},
                 std::pair{Qt::ControlModifier, Qt::Key_Control}, std::pair{Qt::AltModifier, Qt::Key_Alt}})
            if (keys & flag) {
                QTest::keyPress(to, k, held);
                held |= flag;
            }
    }
    // Shift held from before the picker opened: the keys the click carries
    // and no press the picker saw.
    void pressHeldDayIn(SchedulePickerView& picker, const QDate& day, Qt::KeyboardModifiers keys, bool pressedOpen)
    {
        if (pressedOpen)
            hold(picker.searchField(), keys);
        clickDay(picker, day, keys);
    }
    QDate plannedDay(const QString& id) { return stored(id)->plannedAt->toTimeZone(QTimeZone::utc()).date(); }

    design::test::Design design;
    int dismissals = 0;
};

TEST_F(SchedulePickersTest, AClickDatesShiftClickFillsBig3OrSaysItIsFullAndShiftCtrlPlansTheEvening)
{
    insertTasks({"plain", "big", "overflow", "evening"});
    for (int i = 0; i < 3; ++i)
        plan(QStringLiteral("full-%1").arg(i), QDate(2026, 3, 13), 0, i);

    clickDay(*whenPicker("plain"), QDate(2026, 3, 12));
    EXPECT_EQ(plannedDay("plain"), QDate(2026, 3, 12));
    EXPECT_FALSE(stored("plain")->pinnedType);

    pressHeldDayIn(*whenPicker("big"), QDate(2026, 3, 12), Qt::ShiftModifier | Qt::AltModifier, true);
    EXPECT_EQ(stored("big")->pinnedType, 0);
    EXPECT_TRUE(toasts().isEmpty());

    pressHeldDayIn(*whenPicker("overflow"), QDate(2026, 3, 13), Qt::ShiftModifier, true);
    EXPECT_EQ(stored("overflow")->pinnedType, 1);
    EXPECT_EQ(toasts(), QStringList{"Big 3 is full — moved to Other"});

    pressHeldDayIn(*whenPicker("evening"), QDate(2026, 3, 13), Qt::ShiftModifier | Qt::ControlModifier, true);
    EXPECT_EQ(stored("evening")->pinnedType, 2);
    EXPECT_EQ(plannedDay("evening"), QDate(2026, 3, 13));
    EXPECT_EQ(dismissals, 4);
}

// A modifier held since before the popover opened counts only from its next
// change: the day shows no star, and the click, the month calendar's click
// and its Return only date the task.
TEST_F(SchedulePickersTest, AShiftHeldFromBeforeThePickerOpenedOnlyDatesTheDay)
{
    insertTasks({"inline", "month", "month-return", "month-shift"});
    pressHeldDayIn(*whenPicker("inline"), QDate(2026, 3, 12), Qt::ShiftModifier, false);
    EXPECT_EQ(plannedDay("inline"), QDate(2026, 3, 12));
    EXPECT_FALSE(stored("inline")->pinnedType);

    const auto monthPicker = [&](const QString& id) {
        auto picker = whenPicker(id);
        picker->setShowFullCalendar(true);
        settle();
        SharedCalendarView* month = picker->monthCalendar();
        EXPECT_TRUE(month);
        month->scrollToDay(QDate(2026, 3, 12), false);
        EXPECT_TRUE(design::test::processEventsUntil([&] { return !month->isScrolling(); }, 10000));
        return picker;
    };
    {
        auto picker = monthPicker("month");
        SharedCalendarView* month = picker->monthCalendar();
        QTest::mouseMove(month->grid(), month->cellRect(QDate(2026, 3, 12)).center());
        EXPECT_FALSE(month->cellFor(QDate(2026, 3, 12)).showStarOverlay);
        QTest::mouseClick(month->grid(), Qt::LeftButton, Qt::ShiftModifier, month->cellRect(QDate(2026, 3, 12)).center());
        EXPECT_EQ(plannedDay("month"), QDate(2026, 3, 12));
        EXPECT_FALSE(stored("month")->pinnedType);
    }
    {
        auto picker = monthPicker("month-return");
        // The keys carry the held Shift; its press came before the opening.
        for (const Qt::Key k : {Qt::Key_Right, Qt::Key_Return}) {
            QKeyEvent press(QEvent::KeyPress, k, Qt::ShiftModifier);
            QApplication::sendEvent(picker->searchField(), &press);
        }
        EXPECT_EQ(plannedDay("month-return"), QDate(2026, 3, 11));
        EXPECT_FALSE(stored("month-return")->pinnedType);
    }
    {
        // Pressed with the month open, Shift files the day into Big 3.
        auto picker = monthPicker("month-shift");
        SharedCalendarView* month = picker->monthCalendar();
        hold(picker->searchField(), Qt::ShiftModifier);
        QTest::mouseClick(month->grid(), Qt::LeftButton, Qt::ShiftModifier, month->cellRect(QDate(2026, 3, 12)).center());
        EXPECT_EQ(stored("month-shift")->pinnedType, 0);
    }
    EXPECT_EQ(dismissals, 4);
}

TEST_F(SchedulePickersTest, HoveringADaySummarisesItsTasksAndEventsAndShiftPreviewsTheStar)
{
    insertTasks({"t1"});
    plan("a", QDate(2026, 3, 17), 0);
    plan("b", QDate(2026, 3, 17), 2);
    plan("c", QDate(2026, 3, 17), 2, 1);
    CalendarEvent meeting;
    meeting.id = QStringLiteral("standup");
    meeting.startAt = utc(2026, 3, 17, 10, 0, 0);
    insert(meeting);

    auto picker = whenPicker("t1");
    InlineCalendarView* calendar = picker->inlineCalendar();
    const QPoint onDay = calendar->cellRect(QDate(2026, 3, 17)).center();
    QTest::mouseMove(calendar, onDay);
    EXPECT_EQ(calendar->headerText(), "Tue Mar 17 · 3 tasks (1★ 2☽) · 1 event");
    EXPECT_EQ(design::test::cursorShownOver(calendar, onDay), Qt::PointingHandCursor) << "a day is a link";
    EXPECT_EQ(calendar->cellAt(1, 1).density, (DensityInfo{1, 2, 0, 1}));

    QTest::keyPress(picker->searchField(), Qt::Key_Shift);
    EXPECT_TRUE(calendar->cellAt(1, 1).showStarOverlay);
    QTest::keyRelease(picker->searchField(), Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_FALSE(calendar->cellAt(1, 1).showStarOverlay);

    // The first week's Monday, before the active Tuesday, is blank.
    const QPoint blank = calendar->cellRect(QDate(2026, 3, 10)).center() - QPoint(calendar->cellRect(QDate(2026, 3, 10)).width(), 0);
    QTest::mouseMove(calendar, blank);
    EXPECT_EQ(design::test::cursorShownOver(calendar, blank), Qt::ArrowCursor) << "a blank cell is no link";
    QTest::mouseMove(calendar, QPoint(2, 2));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(calendar, &leave);
    EXPECT_EQ(calendar->headerText(), "Mo Tu We Th Fr Sa Su");
}

TEST_F(SchedulePickersTest, TypedDaysOfferRowsAndReturnTakesTheFirst)
{
    insertTasks({"t1"});
    auto picker = whenPicker("t1");
    auto labels = [&] {
        QStringList out;
        for (HoverablePickerRow* row : picker->suggestionRows())
            out << row->text() + " / " + row->trailingText();
        return out;
    };
    QTest::keyClicks(picker->searchField(), "next fri");
    EXPECT_EQ(labels(), QStringList{"Next Friday / Friday"});
    picker->searchField()->clear();
    QTest::keyClicks(picker->searchField(), "in 3");
    EXPECT_EQ(labels(), QStringList{"In 3 days / Friday"});
    picker->searchField()->selectAll();
    QTest::keyClicks(picker->searchField(), "tom");
    EXPECT_EQ(labels(), QStringList{"Tomorrow / Tomorrow"});
    EXPECT_TRUE(picker->suggestionRows()[0]->isVisible());
    EXPECT_FALSE(picker->inlineCalendar()->isVisible());

    key(picker->searchField(), Qt::Key_Return);
    EXPECT_EQ(plannedDay("t1"), QDate(2026, 3, 11));
    EXPECT_EQ(dismissals, 1);
}

// A bare number is a count of days from 1 to 99, and up to 31 also a day of
// the month, in both pickers: each limit and one past it, read from the rows
// as they are drawn. A number that gives no row leaves the quick options.
TEST_F(SchedulePickersTest, ABareNumberCountsDaysFromOneToNinetyNineAndNamesADayOfTheMonthUpToThirtyOne)
{
    insertTasks({"t1"});
    // A row's two texts, as drawn: its label and its relative text.
    const auto drawn = [](const std::vector<HoverablePickerRow*>& rows) {
        QStringList shown;
        for (HoverablePickerRow* row : rows) {
            if (!row->isVisible())
                continue;
            QStringList texts = design::test::paintedTexts(row);
            texts.sort();
            shown << texts.join(QLatin1String(" + "));
        }
        return shown;
    };
    const auto rows = [](std::initializer_list<std::pair<const char*, const char*>> pairs) {
        QStringList shown;
        for (const auto& [label, relative] : pairs) {
            QStringList texts{QString::fromUtf8(label), QString::fromUtf8(relative)};
            texts.sort();
            shown << texts.join(QLatin1String(" + "));
        }
        return shown;
    };
    struct Case {
        const char* typed;
        QStringList when;
        QStringList deadline;
    };
    // From Tuesday 10 March 2026.
    const Case cases[] = {
        {"0", {}, {}},
        {"1", rows({{"In 1 day", "Tomorrow"}, {"Wednesday, Apr 1", "1 Apr"}}),
            rows({{"In 1 day", "11 Mar"}, {"1 Apr", "1 Apr"}})},
        {"31", rows({{"In 31 days", "10 Apr"}, {"Tuesday, Mar 31", "31 Mar"}}),
            rows({{"In 31 days", "10 Apr"}, {"31 Mar", "31 Mar"}})},
        {"32", rows({{"In 32 days", "11 Apr"}}), rows({{"In 32 days", "11 Apr"}})},
        {"99", rows({{"In 99 days", "17 Jun"}}), rows({{"In 99 days", "17 Jun"}})},
        {"100", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto when = whenPicker("t1");
        QTest::keyClicks(when->searchField(), c.typed);
        EXPECT_EQ(drawn(when->suggestionRows()), c.when);
        EXPECT_EQ(when->row(QuickOptionRow::Today)->isVisible(), c.when.isEmpty());
        auto deadline = deadlinePicker("t1");
        QTest::keyClicks(deadline->searchField(), c.typed);
        EXPECT_EQ(drawn(deadline->suggestionRows()), c.deadline);
        EXPECT_EQ(deadline->row(DeadlinePickerFocus::Today)->isVisible(), c.deadline.isEmpty());
    }
}

// "31/02" reads as no day: Return takes nothing (not the highlighted row
// the user never chose) and the text stays to be put right; once the arrow
// keys move the highlight, Return takes it.
TEST_F(SchedulePickersTest, ReturnOnTypedTextThatGivesNoDayDoesNothing)
{
    insertTasks({"t1", "t2"});
    auto when = whenPicker("t1");
    QTest::keyClicks(when->searchField(), "31/02");
    ASSERT_TRUE(when->suggestions().empty());
    key(when->searchField(), Qt::Key_Return);
    EXPECT_FALSE(stored("t1")->plannedAt) << "not planned for today";
    EXPECT_EQ(when->searchField()->text(), "31/02");
    EXPECT_EQ(dismissals, 0);
    key(when->searchField(), Qt::Key_Down);
    key(when->searchField(), Qt::Key_Return);
    EXPECT_EQ(stored("t1")->pinnedType, 2) << "This Evening, chosen with the keys";
    EXPECT_EQ(dismissals, 1);

    auto deadline = deadlinePicker("t2");
    QTest::keyClicks(deadline->searchField(), "31/02");
    ASSERT_TRUE(deadline->suggestions().empty());
    key(deadline->searchField(), Qt::Key_Return);
    EXPECT_FALSE(stored("t2")->dueAt) << "no deadline of today";
    EXPECT_EQ(deadline->searchField()->text(), "31/02");
    EXPECT_EQ(dismissals, 1);
    key(deadline->searchField(), Qt::Key_Down);
    key(deadline->searchField(), Qt::Key_Return);
    EXPECT_EQ(stored("t2")->dueAt, utc(2026, 3, 11, 0, 0, 0)) << "Tomorrow, chosen with the keys";
    EXPECT_EQ(dismissals, 2);
}

TEST_F(SchedulePickersTest, EscapeEmptiesTheFieldThenCloses)
{
    insertTasks({"t1"});
    auto picker = whenPicker("t1");
    QTest::keyClicks(picker->searchField(), "tom");
    key(picker->searchField(), Qt::Key_Down);
    key(picker->searchField(), Qt::Key_Escape);
    EXPECT_TRUE(picker->searchField()->text().isEmpty());
    EXPECT_TRUE(picker->suggestions().empty());
    EXPECT_TRUE(picker->pickerFocus() == PickerFocus::onRow(QuickOptionRow::Today));
    EXPECT_EQ(dismissals, 0);
    key(picker->searchField(), Qt::Key_Escape);
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(stored("t1")->plannedAt);
}

TEST_F(SchedulePickersTest, ArrowKeysWalkOneHighlightAndReturnDatesTheFocusedDay)
{
    insertTasks({"t1"});
    auto picker = whenPicker("t1");
    QLineEdit* field = picker->searchField();
    EXPECT_TRUE(picker->row(QuickOptionRow::Today)->isHighlighted());
    key(field, Qt::Key_Up);
    EXPECT_TRUE(picker->pickerFocus() == PickerFocus::onRow(QuickOptionRow::Today));
    key(field, Qt::Key_Down);
    key(field, Qt::Key_Down);
    EXPECT_TRUE(picker->pickerFocus() == PickerFocus::onCell(0, 1));  // today, a Tuesday
    EXPECT_FALSE(picker->row(QuickOptionRow::Today)->isHighlighted());
    key(field, Qt::Key_Right);
    EXPECT_TRUE(picker->inlineCalendar()->cellAt(0, 2).isKeyboardFocused);
    key(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(plannedDay("t1"), QDate(2026, 3, 11));
    EXPECT_EQ(stored("t1")->pinnedType, 0);

    // Below the four weeks come Someday, then Clear schedule: Return on
    // each does what its click does.
    insertTasks({"t2"});
    plan("t3", QDate(2026, 3, 10), std::nullopt);
    const struct {
        const char* id;
        int downs;
        QuickOptionRow row;
    } below[] = {{"t2", 6, QuickOptionRow::Someday}, {"t3", 7, QuickOptionRow::Clear}};
    for (const auto& c : below) {
        SCOPED_TRACE(c.id);
        auto walked = whenPicker(c.id);
        for (int i = 0; i < c.downs; ++i)
            key(walked->searchField(), Qt::Key_Down);
        ASSERT_TRUE(walked->row(c.row));
        EXPECT_TRUE(walked->row(c.row)->isHighlighted());
        key(walked->searchField(), Qt::Key_Return);
    }
    EXPECT_TRUE(stored("t2")->someday);
    EXPECT_FALSE(stored("t3")->plannedAt);
    EXPECT_FALSE(stored("t3")->someday);
}

// The day the arrows are on in the four weeks is ringed in the accent, in
// both schemes: a day not chosen under its fill, the task's chosen day round
// its own accent fill, which then stands clear of the ring.
TEST_F(SchedulePickersTest, TheDayTheArrowsAreOnIsRingedChosenOrNot)
{
    const QDate wednesday(2026, 3, 11);
    plan("chosen", wednesday, std::nullopt);
    insertTasks({"open"});
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark})
        for (const char* id : {"open", "chosen"}) {
            SCOPED_TRACE(std::string(scheme == design::ColorScheme::Dark ? "dark " : "light ") + id);
            design.context.setScheme(scheme);
            auto picker = whenPicker(QString::fromUtf8(id));
            QLineEdit* field = picker->searchField();
            InlineCalendarView* weeks = picker->inlineCalendar();
            const QRect cell = weeks->cellRect(wednesday);
            const QRect around = cell.adjusted(-ringReach, -ringReach, ringReach, ringReach);
            const auto picture = [&] {
                settle();
                return weeks->grab(around).toImage().convertToFormat(QImage::Format_RGB32);
            };
            key(field, Qt::Key_Down);
            key(field, Qt::Key_Down);
            key(field, Qt::Key_Right);
            ASSERT_TRUE(weeks->cellAt(0, 2).isKeyboardFocused);
            const QImage focused = picture();
            key(field, Qt::Key_Right);
            ASSERT_FALSE(weeks->cellAt(0, 2).isKeyboardFocused);
            const QImage unfocused = picture();
            const QColor accent = design.context.color(design.context.palette().accentPrimary);
            if (QString::fromUtf8(id) == QStringLiteral("open")) {
                EXPECT_EQ(ringSides(focused, unfocused, accent), 4);
                continue;
            }
            // Each side's middle: the edge is the accent either way; just
            // inside it the fill gives way to the gap round the ring.
            const int left = ringReach;
            const int top = ringReach;
            const int right = ringReach + cell.width() - 1;
            const int bottom = ringReach + cell.height() - 1;
            const int midX = ringReach + cell.width() / 2;
            const int midY = ringReach + cell.height() / 2;
            const std::pair<QPoint, QPoint> sides[] = {{{midX, top}, {0, 1}}, {{midX, bottom}, {0, -1}},
                {{left, midY}, {1, 0}}, {{right, midY}, {-1, 0}}};
            for (const auto& [at, step] : sides) {
                EXPECT_LT(distance(focused.pixelColor(at), accent), 60) << "no ring at the edge";
                EXPECT_LT(distance(unfocused.pixelColor(at + step * 2), accent), 60) << "the chosen day's fill";
                EXPECT_GE(distance(focused.pixelColor(at + step * 2), accent), 60) << "no gap inside the ring";
            }
        }
}

// A screen reader finds each day of the four weeks by its date, as a
// button it can press; the keyboard's day reads selected.
TEST_F(SchedulePickersTest, EachDayOfTheFourWeeksIsAButtonAScreenReaderFindsAndPresses)
{
    insertTasks({"t1"});
    auto picker = whenPicker("t1");
    QLineEdit* field = picker->searchField();
    key(field, Qt::Key_Down);
    key(field, Qt::Key_Down);
    key(field, Qt::Key_Right);
    ASSERT_TRUE(picker->pickerFocus() == PickerFocus::onCell(0, 2));

    std::map<QString, QAccessibleInterface*> days;
    for (QAccessibleInterface* node : accessibleNodes(picker->inlineCalendar()))
        if (node->role() == QAccessible::Button && node->object() != picker->inlineCalendar()->arrowButton())
            days[node->text(QAccessible::Name)] = node;
    EXPECT_EQ(days.size(), 26u) << "Tuesday 10 March to Saturday 4 April, each once";
    EXPECT_TRUE(reachedFrom(picker->inlineCalendar(), picker->inlineCalendar()->arrowButton()));
    ASSERT_TRUE(days.count("Tuesday 10 March 2026"));
    ASSERT_TRUE(days.count("Saturday 4 April 2026"));
    ASSERT_TRUE(days.count("Thursday 12 March 2026"));
    for (const auto& [name, node] : days) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(node->state().selected, name == "Wednesday 11 March 2026");
        ASSERT_TRUE(node->actionInterface());
        EXPECT_EQ(node->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        EXPECT_FALSE(node->rect().isEmpty());
    }
    const QRect thursday = days.at("Thursday 12 March 2026")->rect();
    EXPECT_EQ(thursday.center(),
        picker->inlineCalendar()->mapToGlobal(picker->inlineCalendar()->cellRect(QDate(2026, 3, 12)).center()));

    days.at("Thursday 12 March 2026")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(plannedDay("t1"), QDate(2026, 3, 12));
    EXPECT_EQ(dismissals, 1);
}

// The arrows in the four weeks while the field keeps the keys: each day
// they come to is what a screen reader is told took the keyboard (the
// grid's active descendant, read as focused), never the field again.
TEST_F(SchedulePickersTest, TheDayTheArrowsAreOnIsHeardWhileTheFieldKeepsTheKeys)
{
    insertTasks({"t1"});
    auto picker = whenPicker("t1");
    QLineEdit* field = picker->searchField();
    picker->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
    AccessibleEventLog events;
    QCoreApplication::processEvents();
    events.clear();
    while (picker->pickerFocus().kind == PickerFocus::Kind::Row) {
        key(field, Qt::Key_Down);
        ASSERT_LT(events.entries().size(), 200u);
    }
    ASSERT_TRUE(picker->pickerFocus() == PickerFocus::onCell(0, 1));
    for (const AccessibleEventLog::Entry& entry : events.entries())
        EXPECT_FALSE(entry.type == QAccessible::Focus && entry.object == field) << "the field heard again";
    const std::optional<AccessibleEventLog::Entry> focus = events.lastFocus();
    ASSERT_TRUE(focus) << "nothing told of the day";
    EXPECT_EQ(focus->name, "Tuesday 10 March 2026");
    EXPECT_TRUE(focus->focusedState);
    ASSERT_TRUE(events.lastActiveDescendant()) << "the grid's active descendant";
    EXPECT_EQ(events.lastActiveDescendant()->name, "Tuesday 10 March 2026");

    for (const auto& [arrow, day] : {std::pair{Qt::Key_Right, "Wednesday 11 March 2026"},
             std::pair{Qt::Key_Down, "Wednesday 18 March 2026"}, std::pair{Qt::Key_Left, "Tuesday 17 March 2026"}}) {
        SCOPED_TRACE(day);
        events.clear();
        key(field, arrow);
        EXPECT_TRUE(field->hasFocus()) << "typed text still goes to the field";
        EXPECT_EQ(events.lastFocusName(), day);
        ASSERT_TRUE(events.lastFocus());
        EXPECT_TRUE(events.lastFocus()->focusedState);
    }
    // Back up to the rows: the row is heard again.
    events.clear();
    for (int i = 0; i < 2; ++i)
        key(field, Qt::Key_Up);
    ASSERT_EQ(picker->pickerFocus().kind, PickerFocus::Kind::Row);
    ASSERT_TRUE(events.lastFocus());
    EXPECT_NE(events.lastFocus()->object, field);
    EXPECT_FALSE(events.lastFocus()->name.isEmpty());
}

TEST_F(SchedulePickersTest, ReturnGoesByTheModifiersSeenSinceTheOpeningNotTheKeysOwn)
{
    insertTasks({"t1"});
    auto picker = whenPicker("t1");
    QLineEdit* field = picker->searchField();
    key(field, Qt::Key_Down);
    key(field, Qt::Key_Down);
    key(field, Qt::Key_Right);
    ASSERT_TRUE(picker->pickerFocus() == PickerFocus::onCell(0, 2));
    // Shift was held before the popover opened: Return carries it, but no
    // press of it was seen.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier);
    QApplication::sendEvent(field, &press);
    EXPECT_EQ(plannedDay("t1"), QDate(2026, 3, 11));
    EXPECT_NE(stored("t1")->pinnedType, std::optional<qint64>(0)) << "a plain day, not the Big 3";
}

TEST_F(SchedulePickersTest, TheHighlightEasesOutOverTheWholeRowAndReadsAsSelected)
{
    design.reduceMotion = false;
    insertTasks({"t1"});
    auto picker = whenPicker("t1");
    HoverablePickerRow* today = picker->row(QuickOptionRow::Today);
    HoverablePickerRow* evening = picker->row(QuickOptionRow::Evening);
    const auto selected = [](QWidget* row) { return QAccessible::queryAccessibleInterface(row)->state().selected; };
    EXPECT_TRUE(selected(today));
    EXPECT_FALSE(selected(evening));
    key(picker->searchField(), Qt::Key_Down);
    EXPECT_TRUE(selected(evening));
    EXPECT_FALSE(selected(today));

    auto* fade = evening->findChild<QVariantAnimation*>();
    ASSERT_TRUE(fade);
    fade->pause();
    fade->setCurrentTime(50);
    EXPECT_NEAR(evening->fillAmount(), 0.75, 0.02) << "ease-out: three quarters lit at half its 0.1 s";
    fade->setCurrentTime(100);
    ASSERT_DOUBLE_EQ(evening->fillAmount(), 1.0);
    // The fill reaches the row's own edges.
    const QImage shot = evening->grab().toImage();
    EXPECT_EQ(shot.pixelColor(1, shot.height() / 2), design.context.color(design.context.palette().bgElevated));
}

TEST_F(SchedulePickersTest, ARestingPointerDoesNotStealTheHighlight)
{
    insertTasks({"t1"});
    auto picker = whenPicker("t1");
    QCursor::setPos(QPoint(400, 400));
    key(picker->searchField(), Qt::Key_Down);
    ASSERT_TRUE(picker->pickerFocus() == PickerFocus::onRow(QuickOptionRow::Evening));
    picker->row(QuickOptionRow::Someday)->onHoverChange(true);
    EXPECT_TRUE(picker->pickerFocus() == PickerFocus::onRow(QuickOptionRow::Evening));
    QCursor::setPos(QPoint(460, 400));
    picker->row(QuickOptionRow::Someday)->onHoverChange(true);
    EXPECT_TRUE(picker->pickerFocus() == PickerFocus::onRow(QuickOptionRow::Someday));
    // Leaving keeps the highlight where it is.
    picker->row(QuickOptionRow::Someday)->onHoverChange(false);
    EXPECT_TRUE(picker->row(QuickOptionRow::Someday)->isHighlighted());
}

TEST_F(SchedulePickersTest, TheArrowOpensTheMonthCalendarAndEscapeOrBackReturns)
{
    WendrilTask t = task("t1");
    t.someday = true;
    insert(t);
    auto picker = whenPicker("t1");
    EXPECT_EQ(picker->closeButton()->accessibleName(), "Close schedule picker");
    ASSERT_TRUE(picker->row(QuickOptionRow::Clear));  // in Someday: Clear schedule is offered
    // The arrow is a button a screen reader finds by its name, over the
    // last Sunday's slot; a click on it opens the month calendar.
    QAccessibleInterface* weeks = QAccessible::queryAccessibleInterface(picker->inlineCalendar());
    QAccessibleInterface* arrowElement = nullptr;
    for (int i = 0; i < weeks->childCount(); ++i)
        if (weeks->child(i)->text(QAccessible::Name) == "Show full calendar")
            arrowElement = weeks->child(i);
    ASSERT_TRUE(arrowElement);
    EXPECT_EQ(arrowElement->role(), QAccessible::Button);
    const QRect arrow = picker->inlineCalendar()->slotRect(3, 6);
    EXPECT_EQ(arrowElement->rect().center(), picker->inlineCalendar()->mapToGlobal(arrow.center()));
    QTest::mouseClick(picker->inlineCalendar(), Qt::LeftButton, {}, arrow.center());
    ASSERT_TRUE(picker->isShowingFullCalendar());
    ASSERT_TRUE(picker->monthCalendar());
    EXPECT_EQ(picker->backButton()->accessibleName(), "Back");
    EXPECT_EQ(picker->backButton()->toolTip(), "Back");
    settle();
    // The month calendar takes the arrow keys: Right then Return picks tomorrow.
    EXPECT_EQ(picker->monthCalendar()->keyboardFocusedDate(), QDate(2026, 3, 10));
    key(picker->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(picker->isShowingFullCalendar());
    EXPECT_EQ(dismissals, 0);

    picker->setShowFullCalendar(true);
    settle();
    key(picker->searchField(), Qt::Key_Right);
    key(picker->searchField(), Qt::Key_Return);
    EXPECT_EQ(plannedDay("t1"), QDate(2026, 3, 11));
    EXPECT_FALSE(stored("t1")->someday);
    EXPECT_EQ(dismissals, 1);
}

TEST_F(SchedulePickersTest, TheFixedRowsWriteAndATaskWithoutADayHasNoClearRow)
{
    insertTasks({"t1", "t2"});
    auto picker = whenPicker("t1");
    EXPECT_FALSE(picker->row(QuickOptionRow::Clear));
    QTest::mouseClick(picker->row(QuickOptionRow::Evening), Qt::LeftButton);
    EXPECT_EQ(stored("t1")->pinnedType, 2);
    EXPECT_EQ(plannedDay("t1"), QDate(2026, 3, 10));

    auto second = whenPicker("t2");
    QTest::mouseClick(second->row(QuickOptionRow::Someday), Qt::LeftButton);
    EXPECT_TRUE(stored("t2")->someday);
    EXPECT_EQ(dismissals, 2);
}

// Someday and Clear schedule have no padding of their own: each stands right
// under its divider, and the last one closes the picker.
TEST_F(SchedulePickersTest, SomedayAndClearScheduleStandRightOnTheirDividers)
{
    insertTasks({"t1"});
    plan("t1", QDate(2026, 3, 12), std::nullopt);
    auto picker = whenPicker("t1");
    QWidget* someday = picker->row(QuickOptionRow::Someday);
    QWidget* clear = picker->row(QuickOptionRow::Clear);
    ASSERT_TRUE(someday && clear);
    const QRect somedayBox(someday->mapTo(picker.get(), QPoint(0, 0)), someday->size());
    const QRect clearBox(clear->mapTo(picker.get(), QPoint(0, 0)), clear->size());
    EXPECT_EQ(clearBox.top(), somedayBox.bottom() + 2) << "one divider between them";
    // Each row's top edge is a divider's bottom.
    QList<int> dividerBottoms;
    for (const PickerDivider* divider : picker->findChildren<PickerDivider*>())
        if (divider->isVisibleTo(picker.get()))
            dividerBottoms << divider->mapTo(picker.get(), QPoint(0, divider->height() - 1)).y();
    EXPECT_TRUE(dividerBottoms.contains(somedayBox.top() - 1));
    EXPECT_TRUE(dividerBottoms.contains(clearBox.top() - 1));
    EXPECT_EQ(clearBox.bottom(), picker->height() - 1) << "nothing below the last row";
    // Someday's label is textPrimary, Clear schedule's textSecondary (its
    // icon too), in either scheme.
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design.context.setScheme(scheme);
        const auto& palette = design.context.palette();
        const std::vector<QColor> roles = {design.context.color(palette.textPrimary),
            design.context.color(palette.textSecondary), design.context.color(palette.textTertiary)};
        const QColor fill = design.context.color(palette.bgElevated);
        const QImage somedayDrawn = drawnOver(someday, fill);
        const QImage clearDrawn = drawnOver(clear, fill);
        EXPECT_EQ(drawnIn(somedayDrawn, somedayDrawn.rect(), roles), 0);
        EXPECT_EQ(drawnIn(clearDrawn, clearDrawn.rect(), roles), 1);
    }
}

// A pick for a task that went while the picker was open (deleted from
// another window, say) says why, whichever of the day picks it was.
TEST_F(SchedulePickersTest, ADayPickTheStoreRefusesSaysWhyInAToast)
{
    struct Case {
        const char* pick;
        std::function<void(SchedulePickerView&)> make;
    };
    const Case cases[] = {
        {"a day", [&](SchedulePickerView& p) { clickDay(p, QDate(2026, 3, 12)); }},
        {"a day into the Big 3", [&](SchedulePickerView& p) { clickDay(p, QDate(2026, 3, 12), Qt::ShiftModifier); }},
        {"a day's evening",
            [&](SchedulePickerView& p) { clickDay(p, QDate(2026, 3, 12), Qt::ShiftModifier | Qt::ControlModifier); }},
        {"Add to Today", [](SchedulePickerView& p) { QTest::mouseClick(p.row(QuickOptionRow::Today), Qt::LeftButton); }},
        {"This Evening", [](SchedulePickerView& p) { QTest::mouseClick(p.row(QuickOptionRow::Evening), Qt::LeftButton); }},
        {"Clear schedule", [](SchedulePickerView& p) { QTest::mouseClick(p.row(QuickOptionRow::Clear), Qt::LeftButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick);
        plan("gone", QDate(2026, 3, 11), std::nullopt);
        auto picker = whenPicker("gone");
        ASSERT_TRUE(picker->row(QuickOptionRow::Clear));
        state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DELETE FROM task WHERE id = 'gone'")); });
        c.make(*picker);
        EXPECT_EQ(toasts(), QStringList{"No task found with that id."});
        while (!state->toastManager().toasts().empty())
            state->toastManager().dismiss(state->toastManager().toasts().front().id);
    }
    EXPECT_EQ(dismissals, int(std::size(cases)));
}

// The When and Deadline pickers' fixed texts, each read as it is drawn:
// for a task with nothing set, and for one with a day or a deadline (which
// adds the row that clears it).
TEST_F(SchedulePickersTest, TheFixedTextsAreDrawnAsWritten)
{
    insertTasks({"bare"});
    plan("planned", QDate(2026, 3, 12), std::nullopt);
    WendrilTask due = task("due");
    due.dueAt = utc(2026, 3, 10, 0, 0, 0);
    insert(due);
    struct Case {
        const char* picker;
        const char* task;
        std::vector<const char*> texts;
    };
    const Case cases[] = {
        {"When", "bare", {"When", "Add to Today", "This Evening", "Someday"}},
        {"When", "planned", {"When", "Add to Today", "This Evening", "Someday", "Clear schedule"}},
        {"Deadline", "bare", {"Set deadline", "When", "Today", "Tomorrow", "Next week", "In 2 weeks"}},
        {"Deadline", "due", {"Due today", "When", "Today", "Tomorrow", "Next week", "In 2 weeks", "Clear deadline"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picker) + " picker on " + c.task);
        std::unique_ptr<QWidget> picker;
        if (c.picker == std::string_view("When"))
            picker = whenPicker(QString::fromLatin1(c.task));
        else
            picker = deadlinePicker(QString::fromLatin1(c.task));
        EXPECT_EQ(design::test::notDrawn(picker.get(), c.texts), QString());
    }
}

TEST_F(SchedulePickersTest, TheMonthCalendarSummarisesAHoveredDayAndReportsAClick)
{
    plan("a", QDate(2026, 3, 20), std::nullopt);
    SharedCalendarView calendar(window::calendarSources(*state), design.context, {std::nullopt, false, false});
    std::optional<QDateTime> chosen;
    Qt::KeyboardModifiers held;
    calendar.onSelectDate = [&](const QDateTime& day, Qt::KeyboardModifiers keys) {
        chosen = day;
        held = keys;
    };
    calendar.resize(260, 254);
    calendar.show();
    design::test::processEventsUntil([&] { return calendar.scrollArea()->verticalScrollBar()->value() > 0; }, 10000);
    const QDate day(2026, 3, 20);
    calendar.scrollToDay(day, false);
    // Hovers count once the scrolling has settled.
    ASSERT_TRUE(design::test::processEventsUntil([&] { return !calendar.isScrolling(); }, 10000));
    const QRect cell = calendar.cellRect(day);
    calendar.hoverChanged(day);
    EXPECT_EQ(calendar.headerText(), "Fri Mar 20 · 1 task");
    EXPECT_TRUE(calendar.cellFor(QDate(2026, 3, 10)).isToday);
    EXPECT_EQ(calendar.cellFor(QDate(2026, 4, 1)).monthLabel, QStringLiteral("Apr"));
    EXPECT_EQ(calendar.cellFor(QDate(2027, 1, 1)).monthLabel, QStringLiteral("Jan 27"));
    // The click reports the keys its host has seen change, not its own.
    QTest::mouseClick(calendar.grid(), Qt::LeftButton, Qt::ShiftModifier, cell.center());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, utc(2026, 3, 20, 0, 0, 0));
    EXPECT_EQ(held, Qt::NoModifier);
    calendar.setModifierFlags(Qt::ShiftModifier);
    QTest::mouseClick(calendar.grid(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(held, Qt::ShiftModifier);
}

// The day numbers in their roles, read from the grid's drawing: today's in
// the warning colour, another coming day's in the primary text colour.
TEST_F(SchedulePickersTest, TheMonthCalendarDrawsTodaysNumberInTheWarningColour)
{
    SharedCalendarView calendar(window::calendarSources(*state), design.context, {std::nullopt, false, false});
    calendar.resize(260, 254);
    calendar.show();
    calendar.scrollToDay(QDate(2026, 3, 10), false);
    ASSERT_TRUE(design::test::processEventsUntil([&] { return !calendar.isScrolling(); }, 10000));
    const ThemePalette& roles = design.context.palette();
    const std::vector<QColor> inks{design.context.color(roles.warningText), design.context.color(roles.textPrimary),
        design.context.color(roles.textDisabled)};
    const QImage drawn = calendar.grid()->grab().toImage();
    // Inside the cell, clear of today's ring.
    const auto numberIn = [&](const QDate& day) { return drawnIn(drawn, calendar.cellRect(day).adjusted(4, 4, -4, -4), inks); };
    EXPECT_EQ(numberIn(QDate(2026, 3, 10)), 0) << "today";
    EXPECT_EQ(numberIn(QDate(2026, 3, 19)), 1) << "a coming day";
}

// The label's fade is no motion: reduce motion keeps it.
TEST_F(SchedulePickersTest, TheFloatingMonthFadesInAsTheGridScrollsAndOutWhenItRests)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "motion reduced" : "motion on");
        design.reduceMotion = reduced;
        SharedCalendarView calendar(window::calendarSources(*state), design.context, {std::nullopt, false, false});
        calendar.resize(260, 254);
        calendar.show();
        // The opening scroll to today starts the label's fade in.
        ASSERT_TRUE(design::test::processEventsUntil([&] { return calendar.isScrolling(); }, 10000));
        ASSERT_TRUE(calendar.monthLabel()->isVisible());
        EXPECT_LT(calendar.monthLabelOpacity(), 1.0);
        ASSERT_TRUE(design::test::processEventsUntil(
            [&] { return calendar.monthLabelOpacity() > 0.0 && calendar.monthLabelOpacity() < 1.0; }, 10000));
        ASSERT_TRUE(design::test::processEventsUntil([&] { return calendar.monthLabelOpacity() == 1.0; }, 10000));
        // At rest it fades out, seen part way, and then leaves.
        ASSERT_TRUE(design::test::processEventsUntil([&] { return !calendar.isScrolling(); }, 10000));
        EXPECT_TRUE(calendar.monthLabel()->isVisible());
        ASSERT_TRUE(design::test::processEventsUntil(
            [&] { return calendar.monthLabelOpacity() > 0.0 && calendar.monthLabelOpacity() < 1.0; }, 10000));
        EXPECT_TRUE(calendar.monthLabel()->isVisible());
        ASSERT_TRUE(design::test::processEventsUntil([&] { return !calendar.monthLabel()->isVisible(); }, 10000));
        EXPECT_EQ(calendar.monthLabelOpacity(), 0.0);
    }
}

// A turn of the wheel keeps the grid scrolling, its month label up and its
// hover off, for half a second after the move: not less, not twice as long.
TEST_F(SchedulePickersTest, TheGridCountsAsScrollingUntilHalfASecondAfterItsLastMove)
{
    SharedCalendarView calendar(window::calendarSources(*state), design.context, {std::nullopt, false, false});
    calendar.resize(260, 254);
    calendar.show();
    // The opening scroll to today's week first comes to rest.
    ASSERT_TRUE(design::test::processEventsUntil([&] { return calendar.isScrolling(); }, 10000));
    ASSERT_TRUE(design::test::processEventsUntil([&] { return !calendar.isScrolling(); }, 10000));
    QWidget* viewport = calendar.scrollArea()->viewport();
    const QPoint at = viewport->rect().center();
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    ASSERT_TRUE(calendar.isScrolling()) << "the wheel did not move the grid";
    const DelayWindow rest = happensAfterAbout(500, [&] { return !calendar.isScrolling(); });
    EXPECT_FALSE(rest.byEarly) << "the grid was at rest before half a second";
    EXPECT_TRUE(rest.byLate) << "the grid still counted as scrolling well after half a second";
}

TEST_F(SchedulePickersTest, TheSelectedDaysFillReachesTheCellsEdges)
{
    const QDate day(2026, 3, 20);
    SharedCalendarView calendar(window::calendarSources(*state), design.context,
        {QDateTime(day, QTime(0, 0), QTimeZone::utc()), false, false});
    calendar.resize(260, 254);
    calendar.show();
    calendar.scrollToDay(day, false);
    ASSERT_TRUE(calendar.cellFor(day).isSelected);
    const QRect cell = calendar.cellRect(day);
    const QImage shot = calendar.grid()->grab(cell).toImage();
    const QColor accent = design.context.color(design.context.palette().accentPrimary);
    EXPECT_EQ(shot.pixelColor(1, shot.height() / 2), accent);
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, 1), accent);
}

// A calendar opened for the keys: the last focus event at its opening names
// the day the keys are on, not the table.
TEST_F(SchedulePickersTest, ACalendarOpenedForTheKeysAnnouncesItsFocusedDay)
{
    AccessibleEventLog events;
    const QDate day(2026, 3, 12);
    SharedCalendarView calendar(window::calendarSources(*state), design.context,
        {QDateTime(day, QTime(0, 0), QTimeZone::utc()), false, true});
    calendar.resize(280, 290);
    calendar.show();
    calendar.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&calendar));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calendar.grid()->hasFocus(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const std::optional<AccessibleEventLog::Entry> focus = events.lastFocus();
        return focus && focus->name == "Thursday 12 March 2026" && focus->role == QAccessible::Button && focus->focusedState;
    }, 2000)) << "the last focus event named " << events.lastFocusName().toStdString();
}

TEST_F(SchedulePickersTest, DeadlineReturnAfterTheHandoffSetsTheCalendarsDay)
{
    insertTasks({"t1"});
    auto picker = deadlinePicker("t1");
    EXPECT_EQ(picker->headerText(), "Set deadline");
    EXPECT_EQ(picker->closeButton()->accessibleName(), "Close deadline picker");
    EXPECT_FALSE(picker->row(DeadlinePickerFocus::Clear));
    QLineEdit* field = picker->searchField();
    for (int i = 0; i < 3; ++i)
        key(field, Qt::Key_Down);
    EXPECT_EQ(picker->pickerFocus(), DeadlinePickerFocus::InTwoWeeks);
    key(field, Qt::Key_Down);  // past the last row: the calendar has the keyboard
    ASSERT_TRUE(picker->calendarHasFocus());
    settle();
    EXPECT_EQ(picker->calendar()->keyboardFocusedDate(), QDate(2026, 3, 10));
    EXPECT_TRUE(picker->row(DeadlinePickerFocus::InTwoWeeks)->isHighlighted());
    key(field, Qt::Key_Right);
    // Each day in view is an element of its own; the keyboard's day reads
    // as selected.
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(picker->calendar()->grid());
    std::map<QString, bool> days;
    for (int i = 0; i < grid->childCount(); ++i)
        days[grid->child(i)->text(QAccessible::Name)] = grid->child(i)->state().selected;
    ASSERT_TRUE(days.count("Wednesday 11 March 2026")) << "the days in view are reachable";
    EXPECT_TRUE(days.at("Wednesday 11 March 2026"));
    EXPECT_FALSE(days.at("Tuesday 10 March 2026"));
    key(field, Qt::Key_Return);
    EXPECT_EQ(stored("t1")->dueAt, utc(2026, 3, 11, 0, 0, 0));
    EXPECT_EQ(dismissals, 1);
}

// A deadline the store refuses (the task went while the picker was open)
// shows the store's refusal, and the picker closes.
TEST_F(SchedulePickersTest, ADeadlineTheStoreRefusesShowsItsRefusal)
{
    insertTasks({"t1"});
    auto picker = deadlinePicker("t1");
    state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DELETE FROM task WHERE id = 't1'")); });
    QTest::mouseClick(picker->row(DeadlinePickerFocus::Tomorrow), Qt::LeftButton);
    EXPECT_EQ(toasts(), QStringList{WriteError::taskNotFoundReason});
    EXPECT_EQ(dismissals, 1);
}

TEST_F(SchedulePickersTest, DeadlineQuickOptionsTypedDaysAndClear)
{
    WendrilTask due = task("due");
    due.dueAt = utc(2026, 3, 9, 0, 0, 0);
    insert(due);
    insertTasks({"t1"});

    auto picker = deadlinePicker("due");
    EXPECT_EQ(picker->headerText(), "Overdue by 1 day");
    QStringList offered;
    for (DeadlinePickerFocus focus : {DeadlinePickerFocus::Today, DeadlinePickerFocus::Tomorrow,
             DeadlinePickerFocus::NextWeek, DeadlinePickerFocus::InTwoWeeks, DeadlinePickerFocus::Clear})
        offered << (picker->row(focus) ? picker->row(focus)->text() : QString());
    EXPECT_EQ(offered, (QStringList{"Today", "Tomorrow", "Next week", "In 2 weeks", "Clear deadline"}));
    // The header's flag is 14, the search row's magnifying glass 12.
    std::map<QString, int> symbolSizes;
    for (const auto* symbol : picker->findChildren<design::SymbolView*>())
        symbolSizes[symbol->symbol()] = symbol->sizeHint().width();
    EXPECT_EQ(symbolSizes["flag.fill"], 14);
    EXPECT_EQ(symbolSizes["magnifyingglass"], 12);
    key(picker->searchField(), Qt::Key_Down);
    key(picker->searchField(), Qt::Key_Down);
    key(picker->searchField(), Qt::Key_Return);  // Next week: the next Monday
    EXPECT_EQ(stored("due")->dueAt, utc(2026, 3, 16, 0, 0, 0));
    // In 2 weeks: fourteen days after today, at the start of that day.
    auto fortnight = deadlinePicker("t1");
    QTest::mouseClick(fortnight->row(DeadlinePickerFocus::InTwoWeeks), Qt::LeftButton);
    EXPECT_EQ(stored("t1")->dueAt, utc(2026, 3, 24, 0, 0, 0));

    auto typed = deadlinePicker("t1");
    QTest::keyClicks(typed->searchField(), "in 3");
    ASSERT_EQ(typed->suggestionRows().size(), 1u);
    EXPECT_EQ(typed->suggestionRows()[0]->trailingText(), "13 Mar");
    key(typed->searchField(), Qt::Key_Escape);
    EXPECT_TRUE(typed->suggestions().empty());
    QTest::keyClicks(typed->searchField(), "in 3");
    QTest::mouseClick(typed->suggestionRows()[0], Qt::LeftButton);
    EXPECT_EQ(stored("t1")->dueAt, utc(2026, 3, 13, 0, 0, 0));
    // Up and Down walk the proposed rows, held at the last and the first,
    // and Return takes the row they rest on: "31" proposes in 31 days, then
    // the 31st of the month.
    const struct {
        std::vector<Qt::Key> keys;
        QDateTime due;
    } walks[] = {
        {{Qt::Key_Down, Qt::Key_Down}, utc(2026, 3, 31, 0, 0, 0)},
        {{Qt::Key_Down, Qt::Key_Up, Qt::Key_Up}, utc(2026, 4, 10, 0, 0, 0)},
    };
    for (const auto& walk : walks) {
        auto walked = deadlinePicker("t1");
        QTest::keyClicks(walked->searchField(), "31");
        ASSERT_EQ(walked->suggestionRows().size(), 2u);
        for (Qt::Key k : walk.keys)
            key(walked->searchField(), k);
        key(walked->searchField(), Qt::Key_Return);
        EXPECT_EQ(stored("t1")->dueAt, walk.due);
    }

    auto clearing = deadlinePicker("due");
    ASSERT_TRUE(clearing->row(DeadlinePickerFocus::Clear));
    QTest::mouseClick(clearing->row(DeadlinePickerFocus::Clear), Qt::LeftButton);
    EXPECT_FALSE(stored("due")->dueAt);
    EXPECT_EQ(dismissals, 6);
}

// The quick rows' calendar icons in the roles each row names, read from the
// picker's drawing: Today in the star colour, Tomorrow and Next week in the
// accent, In 2 weeks in the secondary text colour.
TEST_F(SchedulePickersTest, DeadlineQuickRowsDrawTheirIconsInTheirRoles)
{
    insertTasks({"t1"});
    auto picker = deadlinePicker("t1");
    const ThemePalette& roles = design.context.palette();
    const std::vector<QColor> inks{design.context.color(roles.accentStar), design.context.color(roles.accentPrimary),
        design.context.color(roles.textSecondary), design.context.color(roles.textTertiary)};
    const QImage drawn = drawnOver(picker.get(), design.context.color(roles.bgPrimary));
    const std::vector<std::pair<DeadlinePickerFocus, int>> rows{{DeadlinePickerFocus::Today, 0},
        {DeadlinePickerFocus::Tomorrow, 1}, {DeadlinePickerFocus::NextWeek, 1}, {DeadlinePickerFocus::InTwoWeeks, 2}};
    for (const auto& [focus, ink] : rows) {
        QWidget* row = picker->row(focus);
        ASSERT_TRUE(row);
        SCOPED_TRACE(row->accessibleName().toStdString());
        // The icon's 20-point column at the row's leading edge.
        const QRect icon(row->mapTo(picker.get(), QPoint(8, 0)), QSize(28, row->height()));
        EXPECT_EQ(drawnSymbol(drawn, icon, QStringLiteral("calendar"), 14, inks).colour, ink);
    }
}

TEST(DeadlineText, CountsFromTheActiveDay)
{
    const Calendar calendar{QTimeZone::utc()};
    const QDateTime now = utc(2026, 3, 10, 9, 0, 0);
    EXPECT_EQ(relativeDeadlineText(utc(2026, 3, 10, 0, 0, 0), now, calendar), "Due today");
    EXPECT_EQ(relativeDeadlineText(utc(2026, 3, 11, 0, 0, 0), now, calendar), "Due tomorrow");
    EXPECT_EQ(relativeDeadlineText(utc(2026, 3, 16, 0, 0, 0), now, calendar), "Due in 6 days");
    EXPECT_EQ(relativeDeadlineText(utc(2026, 3, 17, 0, 0, 0), now, calendar), "Due 17 Mar");
    EXPECT_EQ(relativeDeadlineText(utc(2026, 3, 5, 0, 0, 0), now, calendar), "Overdue by 5 days");
    // Before 05:00 the previous day is still today.
    EXPECT_EQ(relativeDeadlineText(utc(2026, 3, 10, 0, 0, 0), utc(2026, 3, 10, 3, 0, 0), calendar), "Due tomorrow");
}

TEST_F(SchedulePickersTest, TheBadgeShowsAPlannedDayAndHidesItOnItsOwnDay)
{
    WendrilTask later = task("later");
    later.plannedAt = utc(2026, 3, 12, 12, 0, 0);
    later.pinnedType = 2;
    ScheduleBadgeView badge(design.context, clock, [this] { return calendar; });
    badge.setInputs({later, false, TimelineDirection::Forward, std::nullopt});
    EXPECT_EQ(badge.indicator(), (BadgeIndicator{BadgeIndicator::Kind::Date, "Thu", 2}));
    EXPECT_EQ(badge.accessibleName(), "Thu");
    EXPECT_GT(badge.sizeHint().width(), 20);
    badge.setInputs({later, false, TimelineDirection::Forward, utc(2026, 3, 12, 0, 0, 0)});
    EXPECT_EQ(badge.indicator().kind, BadgeIndicator::Kind::None);
    EXPECT_TRUE(badge.isHidden());
}

// The picker's header the day before, on and after today: its flag and
// its deadline text red only once the day has gone, read where drawn.
TEST_F(SchedulePickersTest, TheDeadlineHeaderTurnsRedOnlyAfterItsDay)
{
    const ThemePalette& palette = design.context.palette();
    const auto colour = [&](const auto& role) { return design.context.color(role); };
    struct Case {
        const char* name;
        QDateTime due;
        bool overdue;
    };
    const Case cases[] = {{"yesterday", utc(2026, 3, 9, 0, 0, 0), true}, {"today", utc(2026, 3, 10, 0, 0, 0), false},
        {"tomorrow", utc(2026, 3, 11, 0, 0, 0), false}};
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("due-%1").arg(++made);
        WendrilTask t = task(id);
        t.dueAt = c.due;
        insert(t);
        auto picker = deadlinePicker(id);
        design::SymbolView* flag = nullptr;
        for (design::SymbolView* symbol : picker->findChildren<design::SymbolView*>())
            if (!flag && symbol->symbol() == QStringLiteral("flag.fill"))
                flag = symbol;
        ASSERT_TRUE(flag);
        const QImage drawnFlag = flag->grab().toImage();
        EXPECT_EQ(drawnIn(drawnFlag, drawnFlag.rect(), {colour(palette.accentDanger), colour(palette.accentPrimary)}),
            c.overdue ? 0 : 1)
            << "the flag: 0 red, 1 the accent";
        design::ElidedLabel* header = nullptr;
        for (design::ElidedLabel* label : picker->findChildren<design::ElidedLabel*>())
            if (label->text() == picker->headerText())
                header = label;
        ASSERT_TRUE(header);
        const QImage drawnText = header->grab().toImage();
        EXPECT_EQ(drawnIn(drawnText, drawnText.rect(), {colour(palette.dangerText), colour(palette.textPrimary)}),
            c.overdue ? 0 : 1)
            << "the text: 0 red, 1 plain";
    }
}


// Typed into right after it opens, while its first scroll to today still
// floats the month's name over the grid: the calendar goes while the typed
// text lists its days, and shown again the name is gone, half a second after
// the grid last moved, not left over the grid for good.
TEST_F(SchedulePickersTest, TheMonthLabelGoesAfterTypingRightAfterTheDeadlinePickerOpens)
{
    insert(task(QStringLiteral("t"), QStringLiteral("File taxes")));
    auto picker = std::make_unique<DeadlinePickerView>(
        window::datePickerSources(*state), design.context, *stored(QStringLiteral("t")), [this] { ++dismissals; });
    picker->show();
    picker->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
    SharedCalendarView* month = picker->calendar();
    ASSERT_TRUE(month);
    ASSERT_TRUE(processEventsUntil([&] { return month->isScrolling() && month->monthLabel()->isVisible(); }, 3000))
        << "the first scroll to today floats the month's name";
    auto* field = picker->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    field->setFocus(Qt::PopupFocusReason);
    QTest::keyClicks(field, QStringLiteral("3"));
    ASSERT_TRUE(processEventsUntil([&] { return !month->isVisible(); })) << "the typed text lists its days";
    for (int i = 0; i < 1; ++i)
        QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_TRUE(processEventsUntil([&] { return month->isVisible(); }));
    EXPECT_TRUE(processEventsUntil([&] { return !month->monthLabel()->isVisible() && !month->isScrolling(); }, 2000))
        << "the month's name stays over the grid";
}

}  // namespace
}  // namespace wendril::test
