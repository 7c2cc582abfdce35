/*
 * Checks how a follow-up day is put into words, how the day picker marks its quick rows, and how
 * the waiting picker offers names, saves, takes back and closes. The first two parts run on a
 * fixed clock with no store. The rest share a fixture that holds real app state with two
 * remembered people, opens a picker on a stored task and counts how often it asks to close. Store
 * writes land later than the call that starts them, so a test pumps events until the store shows
 * the result before it reads it. Colours are read from grabbed pixels, names and roles from the
 * accessibility tree.
 */
#include "rows/FollowUpDayPicker.h"
#include "rows/WaitingPickerView.h"

#include "app/rows/RowFixtures.h"
#include "app/design/DrawnSymbols.h"
#include "app/design/ScreenshotPixels.h"
#include "app/state/AppStateFixture.h"
#include "models/FollowUp.h"
#include "pickers/SharedCalendarView.h"
#include "platform/Clock.h"
#include "stores/FollowUpStore.h"
#include "support/AccessibleTree.h"
#include "window/PickerViewSources.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <QTest>

namespace wendril::test {
namespace {

using namespace rows;

TEST(FollowUpDayFormat, PhrasesFromTheActiveDay)
{
    const QDateTime monday = utc(2025, 3, 10, 9, 0, 0);
    struct Case {
        const char* day;
        const char* text;
    };
    // The cases sit on both sides of each limit around Monday 10 March. Six days ahead, the 16th,
    // is still a weekday name, while seven, the 17th, becomes a date. Six days back, the 4th, is
    // "last Tuesday" and seven back, the 3rd, is a date again. A day without dashes can't be read
    // as one and comes back unchanged.
    for (const Case& c : {Case{"2025-03-10", "today"}, Case{"2025-03-11", "tomorrow"}, Case{"2025-03-09", "yesterday"},
             Case{"2025-03-14", "Friday"}, Case{"2025-03-16", "Sunday"}, Case{"2025-03-17", "17 Mar"},
             Case{"2025-03-04", "last Tuesday"}, Case{"2025-03-03", "3 Mar"}, Case{"20250310", "20250310"}}) {
        EXPECT_EQ(FollowUpDayFormat::shortPhrase(c.day, monday, englishUtc()), c.text) << c.day;
    }
    EXPECT_EQ(FollowUpDayFormat::shortPhrase("2025-03-10", utc(2025, 3, 10, 2, 0, 0), englishUtc()), "tomorrow")
        << "before 05:00 the active day is still yesterday";
}

TEST(FollowUpDayPicker, QuickRowsMarkTheChosenDay)
{
    design::test::Design design;
    FixedClock clock(utc(2025, 3, 10, 9, 0, 0));
    QString changed;
    // The picker starts on the 17th, seven days after the clock's 10 March, so the middle quick
    // row is marked before anything is clicked. The callback records the day the picker reports,
    // which lets the test see the change from outside.
    FollowUpDayPicker picker(design.context, clock, [] { return englishUtc(); }, "2025-03-17",
        [&](const QString& day) { changed = day; });
    // Targets count from the clock's day and not from the chosen one: 10 March plus 3, 7 and 14
    // gives the 13th, 17th and 24th.
    EXPECT_EQ(picker.target(3), "2025-03-13");
    EXPECT_EQ(picker.target(7), "2025-03-17");
    EXPECT_EQ(picker.target(14), "2025-03-24");
    EXPECT_FALSE(picker.isChosen(3));
    EXPECT_TRUE(picker.isChosen(7)) << "a week out marks \"In a week\"";
    EXPECT_EQ(picker.quickRowButton(1)->accessibleName(), "In a week");
    // Buttons go by row position, while target() and isChosen() go by days out. Position 2 is the
    // row for 14 days, hence the 24th.
    QTest::mouseClick(picker.quickRowButton(2), Qt::LeftButton);
    EXPECT_EQ(changed, "2025-03-24");
    EXPECT_TRUE(picker.isChosen(14));
    // The 14-day row is marked at this point and the text names that same date without its dashes.
    // A lenient parser would keep the mark, so the loop below shows that only the dashed form
    // counts.
    picker.setDay("20250324");
    for (const auto& row : FollowUpDayPicker::quickRows)
        EXPECT_FALSE(picker.isChosen(row.daysOut)) << "a malformed day marks no row";
}

// Fixture for the waiting picker. Its tests take the current day as 10 March 2026: a week out is
// the 17th and two weeks out the 24th.
class WaitingPicker : public AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        insertTasks({"w-1", "w-2", "w-old-1", "w-old-2"});
        stores::FollowUpStore& store = state->followUpStore();
        // The names go on tasks of their own, so w-1 and w-2 start out not waiting while the store
        // already has two people to suggest.
        store.setWaiting("w-old-1", "Back office", "2026-03-20");
        store.setWaiting("w-old-2", "Accounts", "2026-03-20");
        // The history fills only once events have run. A picker opened before that could find no
        // names to offer.
        ASSERT_TRUE(processEventsUntil([&] { return store.personHistory().size() >= 2; }));
    }
    // The task must already be stored, since the result of stored() is dereferenced unchecked. The
    // callback only counts: it doesn't destroy the picker, so a test can go on reading it after it
    // has asked to close.
    std::unique_ptr<WaitingPickerView> open(const QString& id)
    {
        auto picker = std::make_unique<WaitingPickerView>(state->followUpStore(), state->taskActions(),
            window::calendarSources(*state), design.context, *stored(id), [this] { ++dismissed; });
        picker->show();
        return picker;
    }
    // Gives back a copy, so the result stays usable when the store's map changes later. Empty
    // means that the task has no open follow-up.
    std::optional<FollowUp> openFollowUp(const QString& id)
    {
        const auto& open = state->followUpStore().openByTaskId();
        const auto found = open.find(id);
        return found == open.end() ? std::nullopt : std::optional(found->second);
    }

    // The colour the main button's label is drawn in: 0 accentText, 1
    // textTertiary.
    int mainButtonInk(WaitingPickerView& picker)
    {
        QAbstractButton* button = picker.mainButton();
        const QImage drawn = button->grab().toImage();
        const ThemePalette& palette = design.context.palette();
        // The order of this list sets the number returned, so it has to match the comment above.
        // Only the button is grabbed, which keeps other text out of the match.
        return drawnIn(drawn, drawn.rect(),
            {design.context.color(palette.accentText), design.context.color(palette.textTertiary)});
    }
    // The colour the header's person-and-clock symbol is drawn in: 0
    // textSecondary, 1 accentPrimary.
    int headerSymbolInk(WaitingPickerView& picker)
    {
        const QImage drawn = picker.grab().toImage();
        // A grabbed image is measured in device pixels, the layout in logical ones. At a ratio of
        // 2 the 60 by 36 corner becomes 120 by 72 and the symbol size 28. Without the scaling the
        // search would cover only part of the header.
        const qreal scale = drawn.devicePixelRatio();
        const ThemePalette& palette = design.context.palette();
        return drawnSymbol(drawn, QRect(0, 0, int(60 * scale), int(36 * scale)), QStringLiteral("person.badge.clock"),
            int(14 * scale), {design.context.color(palette.textSecondary), design.context.color(palette.accentPrimary)})
            .colour;
    }

    design::test::Design design;
    // Counts over the whole test and not per picker, so a second picker that closes brings it to
    // 2.
    int dismissed = 0;
};

// The picker offers five names at most and the store remembers eight people:
// each at its limit and one past it.
TEST_F(WaitingPicker, FiveNamesAreOfferedAndEightPeopleAreRemembered)
{
    stores::FollowUpStore& store = state->followUpStore();
    const auto waitOnMore = [&](const QStringList& people) {
        QStringList ids;
        for (const QString& person : people)
            ids << QStringLiteral("w-") + person;
        insertTasks(ids);
        for (const QString& person : people)
            store.setWaiting(QStringLiteral("w-") + person, person, "2026-03-20");
        // The store reads its waiting list and the names in one go.
        ASSERT_TRUE(processEventsUntil([&] {
            // Waits for the tasks and not for the size of the history: with the ninth person that
            // size stays at 8 and would not show that the write has landed.
            return std::all_of(ids.begin(), ids.end(), [&](const QString& id) { return store.openByTaskId().contains(id); });
        }));
    };
    struct Case {
        const char* name;
        QStringList more;  // people waited on besides the two of the fixture
        qsizetype remembered;
        qsizetype offered;
    };
    // The cases build on each other in one store, so their order matters: 2 from the fixture plus
    // 3 makes 5, then 6, 8 and 9. The ninth person leaves 8 remembered.
    const Case cases[] = {
        {"five people, five offered", {"Cara", "Dev", "Eli"}, 5, 5},
        {"six people, five offered", {"Fay"}, 6, 5},
        {"eight people, eight remembered", {"Gus", "Hal"}, 8, 5},
        {"nine people, eight remembered", {"Ivy"}, 8, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        waitOnMore(c.more);
        EXPECT_EQ(store.personHistory().size(), c.remembered);
        // A new picker for each case, on a task that isn't waiting, so its name field is empty and
        // no typed text narrows the suggestions.
        auto picker = open("w-1");
        EXPECT_EQ(picker->suggestions().size(), c.offered);
    }
}

TEST_F(WaitingPicker, NamesAreOfferedPrefixFirstAndWaitNeedsAName)
{
    auto picker = open("w-1");
    EXPECT_FALSE(picker->isWaiting());
    EXPECT_EQ(picker->title(), "Wait on someone");
    EXPECT_EQ(picker->mainButton()->text(), "Wait");
    EXPECT_FALSE(picker->mainButton()->isEnabled()) << "an empty name";
    EXPECT_EQ(mainButtonInk(*picker), 1) << "an empty name's Wait in textTertiary";
    EXPECT_EQ(headerSymbolInk(*picker), 0) << "not waiting: the symbol in textSecondary";
    EXPECT_EQ(accessible(picker->nameField())->text(QAccessible::Name), "Who?");
    EXPECT_EQ(picker->nameField()->placeholderText(), "Who?");
    EXPECT_FALSE(picker->takeBackButton());
    EXPECT_EQ(picker->suggestions().size(), 2);
    EXPECT_EQ(picker->day(), "2026-03-17") << "a week out";
    auto* calendar = qobject_cast<pickers::SharedCalendarView*>(picker->dayPicker()->calendarView());
    ASSERT_TRUE(calendar) << "the month calendar under the quick rows";
    // 2 April is none of the quick rows' days, so this value can only come from the calendar. The
    // quick row clicked next then has to replace it.
    calendar->onSelectDate(utc(2026, 4, 2, 0, 0, 0), Qt::NoModifier);
    EXPECT_EQ(picker->day(), "2026-04-02");
    QTest::mouseClick(picker->dayPicker()->quickRowButton(1), Qt::LeftButton);
    EXPECT_EQ(picker->day(), "2026-03-17");

    // Matching ignores case and also looks inside a name: "ac" begins "Accounts" and sits within
    // "Back office", which therefore comes second.
    QTest::keyClicks(picker->nameField(), "ac");
    EXPECT_EQ(picker->suggestions(), (QStringList{"Accounts", "Back office"}));
    // The spaces and the small letter show that the field is compared with the remembered names
    // after trimming and without regard to case.
    picker->nameField()->setText(" accounts ");
    EXPECT_EQ(picker->suggestions(), QStringList{}) << "the name in the field is not offered again";
    EXPECT_TRUE(picker->mainButton()->isEnabled());
    EXPECT_EQ(mainButtonInk(*picker), 0) << "a valid name's Wait in accentText";

    // The limit is 100 characters: 101 turns the button off, and 100 below turns it on again.
    picker->nameField()->setText(QString(101, 'x'));
    EXPECT_FALSE(picker->mainButton()->isEnabled());
    EXPECT_EQ(mainButtonInk(*picker), 1) << "an over-long name's Wait in textTertiary";
    // Called directly because a click on a disabled button does nothing. save() has to refuse the
    // name by itself and leave the panel open.
    picker->save();
    EXPECT_EQ(dismissed, 0);
    picker->nameField()->setText(QString(100, 'x'));
    EXPECT_TRUE(picker->mainButton()->isEnabled());

    picker->nameField()->setText(" accounts ");
    // Row 0 is three days out, the 13th. It differs from the 17th the picker opened with, so the
    // saved day proves that the choice was carried over.
    QTest::mouseClick(picker->dayPicker()->quickRowButton(0), Qt::LeftButton);
    QTest::keyClick(picker->nameField(), Qt::Key_Return);
    EXPECT_EQ(dismissed, 1);
    // The panel asks to close before the follow-up can be relied on to be in the store. The wait
    // also guards the lines below, which dereference the optional.
    ASSERT_TRUE(processEventsUntil([&] { return openFollowUp("w-1").has_value(); }));
    EXPECT_EQ(openFollowUp("w-1")->personName, "accounts") << "trimmed, in the case typed";
    EXPECT_EQ(openFollowUp("w-1")->followUpOn, "2026-03-13");
    // A task that starts waiting is told where it went.
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_TRUE(toasts().front().startsWith("Waiting on accounts until ")) << toasts().front().toStdString();
}

TEST_F(WaitingPicker, AWaitingTaskOpensFilledAndCanBeTakenBack)
{
    state->followUpStore().setWaiting("w-2", "Dana", "2026-03-24");
    ASSERT_TRUE(processEventsUntil([&] { return openFollowUp("w-2").has_value(); }));
    auto picker = open("w-2");
    EXPECT_TRUE(picker->isWaiting());
    EXPECT_EQ(picker->title(), "Waiting on");
    EXPECT_EQ(picker->nameField()->text(), "Dana");
    EXPECT_EQ(picker->day(), "2026-03-24");
    // 24 March is 14 days after the 10th, so a day that was stored earlier marks its quick row
    // just as a clicked one does.
    EXPECT_TRUE(picker->dayPicker()->isChosen(14));
    EXPECT_EQ(picker->mainButton()->text(), "Save");
    EXPECT_EQ(headerSymbolInk(*picker), 1) << "waiting: the symbol in accentPrimary";
    ASSERT_TRUE(picker->takeBackButton());
    EXPECT_EQ(picker->takeBackButton()->toolTip(), "Clears the marker; the task comes back to your lists");
    // Saved as it opened: it closes, still waiting on the same person and
    // day, and tells nothing, since the task was waiting already.
    QTest::mouseClick(picker->mainButton(), Qt::LeftButton);
    EXPECT_EQ(dismissed, 1);
    // Nothing is expected to change here, so there is no condition to wait for. The pause gives a
    // wrong write or toast time to show up before the checks.
    design::test::spin(10);
    ASSERT_TRUE(openFollowUp("w-2"));
    EXPECT_EQ(openFollowUp("w-2")->personName, "Dana");
    EXPECT_EQ(openFollowUp("w-2")->followUpOn, "2026-03-24");
    EXPECT_EQ(toasts(), QStringList{});

    // The new picker takes the place of the first one, which is destroyed by the assignment.
    picker = open("w-2");
    ASSERT_TRUE(picker->takeBackButton());
    QTest::mouseClick(picker->takeBackButton(), Qt::LeftButton);
    EXPECT_EQ(dismissed, 2);
    EXPECT_EQ(toasts(), QStringList{}) << "taking it back tells nothing either";
    ASSERT_TRUE(processEventsUntil([&] { return !openFollowUp("w-2"); }));
    // Opened only after the follow-up has gone from the store, so the picker reads the task as not
    // waiting and starts with an empty name.
    auto again = open("w-2");
    EXPECT_FALSE(again->isWaiting());
    EXPECT_EQ(again->nameField()->text(), "");
}

TEST_F(WaitingPicker, ADoneTaskKeepsThePanelOpenWithTheReason)
{
    insert(completed(task("w-done"), utc(2026, 3, 9, 9, 0, 0)));
    auto picker = open("w-done");
    // A valid name goes in first, so that what is refused is the finished task and not the name.
    picker->nameField()->setText("Ann");
    QTest::mouseClick(picker->mainButton(), Qt::LeftButton);
    EXPECT_EQ(dismissed, 0);
    EXPECT_EQ(picker->errorMessage(),
        "Only an open task can wait on someone. This one is done, let go, in Trash or a note.");
    EXPECT_EQ(picker->nameField()->text(), "Ann") << "the input stays";
}

// Every choice of the picker takes the keys, Tab going on from the name
// field: a remembered name by Space, which gives the keyboard back to the
// field holding it; a quick row by Space; and in the month calendar the
// arrows go over the days from the chosen one and Return chooses the day
// they are on, the keys staying on the calendar, which marks it.
TEST_F(WaitingPicker, EveryChoiceTakesTheKeys)
{
    auto picker = open("w-1");
    picker->activateWindow();
    // Key presses below go to the application's focus widget, which needs an active window.
    // Without this wait there might be none.
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
    // As the popover that holds it gives the keys.
    picker->nameField()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(processEventsUntil([&] { return picker->nameField()->hasFocus(); }));
    const auto tabTo = [&](const std::function<bool(QWidget*)>& reached) {
        // The check comes before each Tab, so a control that already has the focus takes no steps.
        // The bound of 12 makes an unreachable control fail the test instead of looping for ever.
        for (int step = 0; step < 12 && !reached(QApplication::focusWidget()); ++step)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return reached(QApplication::focusWidget());
    };
    const auto named = [](const QString& name) {
        // The name is captured by value because the returned check outlives the call, and a
        // reference to the argument would dangle.
        return [name](QWidget* focus) {
            QAccessibleInterface* node = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
            return node && node->text(QAccessible::Name) == name;
        };
    };

    ASSERT_TRUE(tabTo(named("Accounts")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(picker->nameField()->text(), "Accounts");
    EXPECT_TRUE(processEventsUntil([&] { return picker->nameField()->hasFocus(); }));

    ASSERT_TRUE(tabTo(named("In a week")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(picker->day(), "2026-03-17");
    // Heard as a choice of one: the row pressed chosen, the others not.
    for (int row = 0; row < 3; ++row) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(picker->dayPicker()->quickRowButton(row));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::RadioButton) << row;
        EXPECT_EQ(read->state().checked, row == 1) << row;
    }

    // Looks for the visible calendar afresh on each call, so no step depends on a pointer kept
    // from before a day was chosen.
    const auto calendarShown = [&] {
        for (auto* calendar : picker->findChildren<pickers::SharedCalendarView*>())
            if (calendar->isVisible())
                return calendar;
        // The cast gives this return the same pointer type as the one in the loop, which a lambda
        // without a declared return type needs.
        return static_cast<pickers::SharedCalendarView*>(nullptr);
    };
    ASSERT_TRUE(tabTo([&](QWidget* focus) { return calendarShown() && focus == calendarShown()->grid(); }));
    EXPECT_EQ(calendarShown()->keyboardFocusedDate(), QDate(2026, 3, 17)) << "from the chosen day";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(calendarShown()->keyboardFocusedDate(), QDate(2026, 3, 18));
    EXPECT_EQ(picker->day(), "2026-03-17") << "the arrows only move";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The 18th is eight days out and belongs to no quick row, so the day can only have come from
    // the calendar.
    EXPECT_EQ(picker->day(), "2026-03-18");
    EXPECT_EQ(dismissed, 0) << "Return in the calendar chooses a day, not the follow-up";
    ASSERT_TRUE(processEventsUntil([&] { return calendarShown() && QApplication::focusWidget() == calendarShown()->grid(); }));
    EXPECT_EQ(calendarShown()->keyboardFocusedDate(), QDate(2026, 3, 18));
    EXPECT_TRUE(calendarShown()->cellFor(QDate(2026, 3, 18)).isSelected);

    // Tab out of it: no day is the keys' any more.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), calendarShown()->grid());
    EXPECT_FALSE(calendarShown()->keyboardFocusedDate());
}

// The close button is the one a screen reader finds by its name, and it
// closes the panel.
TEST_F(WaitingPicker, TheCloseButtonIsReadAsClosingTheWaitingPicker)
{
    auto picker = open("w-1");
    QAbstractButton* close = nullptr;
    // Searches by role and name as a screen reader would, so renaming the button or changing its
    // role fails here. The failure message lists the names that were found.
    for (QAccessibleInterface* node : accessibleNodes(picker.get()))
        if (node->role() == QAccessible::Button && node->text(QAccessible::Name) == "Close the waiting picker")
            close = qobject_cast<QAbstractButton*>(node->object());
    ASSERT_TRUE(close) << accessibleNames(picker.get()).join(", ").toStdString();
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    EXPECT_EQ(dismissed, 1);
}

}  // namespace
}  // namespace wendril::test
