/*
 * Drives the day page as a user would, typing on the Big 3 lines, clicking chips, chevrons and
 * menus, dropping tasks and walking with Tab, and then compares widgets, stores, database and
 * preferences. The usual path is to write records or place tasks, wait until the view model's plan
 * or a store has caught up, and then build or read the view. A changed plan or goal can rebuild
 * parts of the page, so many checks look widgets up again inside the waiting condition. Colours
 * and gaps are read from grabbed pictures and widget geometry. The progress dots are tested
 * without a session.
 */
#include "daypage/CalendarStripView.h"
#include "daypage/DayFirstPageHero.h"
#include "daypage/DayHeaderView.h"
#include "daypage/DayOneSlotView.h"
#include "daypage/DayPageData.h"
#include "daypage/DayPlanPage.h"
#include "daypage/DayToolbarView.h"
#include "daypage/FirstPageLine.h"
#include "app/design/InPlaceEdits.h"
#include "daypage/FocusGoalsRow.h"
#include "daypage/PillarProgressDots.h"
#include "daypage/DayPromptLine.h"
#include "daypage/TodayView.h"

#include "app/design/DesignFakes.h"
#include "app/design/DrawnTexts.h"
#include "app/design/FocusRings.h"
#include "app/design/ScreenshotPixels.h"
#include "app/menus/MenuClicks.h"
#include "app/state/AppStateFixture.h"
#include "brief/DayStateSentence.h"
#include "database/DatabaseManager.h"
#include "database/FollowUpQueries.h"
#include "days/DayNavigation.h"
#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DragPayloads.h"
#include "design/Hover.h"
#include "design/Popover.h"
#include "design/Shortcuts.h"
#include "integrations/IntegrationManager.h"
#include "models/CalendarEvent.h"
#include "models/FollowUp.h"
#include "models/Goal.h"
#include "models/IntegrationProvider.h"
#include "models/WendrilTask.h"
#include "pickers/SharedCalendarView.h"
#include "planning/DayPlanBuckets.h"
#include "planning/PastItsDay.h"
#include "planning/TodayHeader.h"
#include "rows/RowMarks.h"
#include "sql/Database.h"
#include "state/DaySettling.h"
#include "state/Drops.h"
#include "state/Reviews.h"
#include "state/SelectionState.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "state/SessionStatus.h"
#include "stores/FollowUpStore.h"
#include "stores/GoalStore.h"
#include "stores/TaskStore.h"
#include "suggestions/SuggestionListView.h"
#include "suggestions/SuggestionTagView.h"
#include "stores/TodayViewModel.h"
#include "support/FrameAnimationDriver.h"
#include "support/Printers.h"
#include "support/AccessibleTree.h"
#include "viewlogic/EmptyState.h"
#include "viewlogic/FocusGoals.h"
#include "viewlogic/SidebarPage.h"
#include "viewlogic/ToastManager.h"
#include "window/DayPageSources.h"
#include "window/MainContentRouter.h"
#include "window/PickerViewSources.h"

#include <QAccessible>
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <tuple>
#include <QVBoxLayout>

namespace wendril::test {
namespace {

using namespace daypage;

// A fresh session over an empty account: the day starts with no plan.
class DayPage : public SessionFixture {
protected:
    // Shows the toolbar and clicks the day title: its month calendar, or
    // null when none opened.
    static pickers::SharedCalendarView* openTitleCalendar(DayToolbarView& toolbar)
    {
        toolbar.resize(900, 48);
        toolbar.show();
        QTest::mouseClick(toolbar.header()->titleElement(), Qt::LeftButton);
        // The click may be refused, as when the header has no pick action, so the open state is
        // asked first. The pointer returned comes from the toolbar's header: use it only while the
        // toolbar lives.
        if (!toolbar.header()->isCalendarOpen())
            return nullptr;
        return toolbar.header()->monthCalendar();
    }
    void SetUp() override
    {
        // The base fixture is set up first, then start() brings up the session the tests reach
        // through state. A failed assertion here keeps the test body from running on a null state.
        SessionFixture::SetUp();
        start();
        ASSERT_TRUE(state);
        settle();
    }
    template <class... Records>
    void insert(const Records&... records)
    {
        // The fold saves the records from left to right within one write, so the order of the
        // arguments is the order of the rows. The follow-up test below counts on that.
        state->db().dbWriter().write([&](Database& db) { (wendril::Records::save(db, records), ...); });
    }
    void insertTasks(const QStringList& ids)
    {
        for (const QString& id : ids)
            insert(task(id));
    }
    std::optional<WendrilTask> stored(const QString& id)
    {
        // Reads the row from the database rather than from a store, so a test sees what was really
        // saved. Gives nullopt when no task has the id.
        return state->db().dbWriter().read(
            [&](Database& db) { return wendril::Records::fetchByKey<WendrilTask>(db, id); });
    }
    QStringList toasts() const
    {
        // The messages the manager holds at this moment, in its own order. An empty list therefore
        // means that no toast is up.
        QStringList messages;
        for (const Toast& toast : state->toastManager().toasts())
            messages.append(toast.message);
        return messages;
    }
    QDateTime day(int offset = 0) const
    {
        // The start of the day that many days from the view model's anchor: with the anchor on
        // March 10, day(2) is March 12 and day(-1) is March 9. Tests compare viewed and planned
        // days with these values, so both sides must be starts of days.
        return *calendar.startOfDayAfter(state->todayVM().todayAnchor(), offset);
    }
    // Runs the event loop for a short while so that posted redraws and layouts happen. Where the
    // time needed is not known, the tests wait on a condition with processEventsUntil instead.
    void settle() { design::test::spin(20); }
    // The session again as on its first day, when the sample data has ended it.
    void startOnDayOne()
    {
        // Nothing to do when the day is already the first. Otherwise the session starts again, so
        // call this before building a view on the old one.
        if (state->settling().isDayOne())
            return;
        // Both keys are changed before start(), because the new session has to find the first day
        // begun and not done.
        preferences.remove(TodayHeader::DayOne::doneDefaultsKey);
        preferences.setValue(TodayHeader::DayOne::startedDefaultsKey, true);
        start();
    }
    std::unique_ptr<TodayView> showToday()
    {
        // The caller owns the view, and several tests destroy it on purpose to see what its going
        // does.
        auto view = std::make_unique<TodayView>(window::todayViewSources(*state), design.context, DayChrome{});
        view->resize(900, 700);
        view->show();
        // Qt gives a widget the keyboard focus only in the active window, and many tests ask for
        // hasFocus().
        QApplication::setActiveWindow(view.get());
        settle();
        return view;
    }
    std::vector<QString> big3Ids() const
    {
        std::vector<QString> ids;
        for (const WendrilTask& task : state->todayVM().plan().big3)
            ids.push_back(task.id);
        return ids;
    }
    bool waitForBig3(size_t count)
    {
        // Waits for exactly this many tasks, so 0 waits for an empty Big 3. The settle() inside
        // also lets the page redraw before the count is compared. Gives false when the wait runs
        // out.
        return processEventsUntil([&] {
            settle();
            return state->todayVM().plan().big3.size() == count;
        });
    }
    FollowUp followUp(const QString& id, const QString& taskId, const QString& day, int createdMinute)
    {
        // The person is Ana in each one. The day is a yyyy-MM-dd string, and the minute serves
        // only to say which of two follow-ups was made first.
        FollowUp f;
        f.id = id;
        f.taskId = taskId;
        f.personName = QStringLiteral("Ana");
        f.followUpOn = day;
        f.createdAt = utc(2026, 3, 1, 9, createdMinute, 0);
        return f;
    }
    // Drops the task ids on a widget, as a drag would end there.
    bool drop(QWidget* target, const QStringList& ids)
    {
        // Owned here because the two events merely point at it.
        std::unique_ptr<QMimeData> data(design::DragPayloads::tasks(ids));
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        // A drag enters a widget before it is dropped there, so the target gets the enter first
        // and can take its usual path. Both events are at the widget's centre.
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent event(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        // True when the target took the drop, false when it refused the tasks.
        return event.isAccepted();
    }

    // Made anew for each test, since the fixture is, so reduced motion or announcements from one
    // test do not reach the next.
    design::test::Design design;
};

// Asks TodayPage::record for the page's data directly, without building a page: first which
// follow-ups it lists, then when it calls the day closed, and last that the past-its-day count
// comes back as given.
TEST_F(DayPage, TheRecordLeavesOutPlannedFollowUpsAndKnowsAClosedDay)
{
    insertTasks({"t-1", "t-2", "t-3"});
    // Two due the same day, the later-made one first in the table; one not yet due.
    insert(followUp("f-1", "t-1", "2026-03-09", 30), followUp("f-2", "t-2", "2026-03-09", 10),
        followUp("f-3", "t-3", "2026-03-12", 0));
    // Only f-1 and f-2 are due on March 10. The third waits for March 12 and must not be counted.
    ASSERT_TRUE(processEventsUntil([&] { return state->followUpStore().dueEntries().size() == 2; }));
    const auto followUpIds = [&] {
        QStringList ids;
        for (const WaitingEntry& entry :
            TodayPage::record(state->todayVM(), state->followUpStore(), 0, clock.now(), calendar).followUps)
            ids << entry.followUp.id;
        return ids;
    };
    // f-2 was made at minute 10 and f-1 at minute 30, so the list goes by the time of making, not
    // by the order of the rows or the ids.
    EXPECT_EQ(followUpIds(), (QStringList{"f-2", "f-1"}));

    // Once t-1 has a place in the day's plan, its follow-up is left out of the list and f-2
    // remains.
    state->taskStore().place(QStringLiteral("t-1"), DayPageSection::big3, day());
    ASSERT_TRUE(waitForBig3(1));
    EXPECT_EQ(followUpIds(), QStringList{"f-2"});

    struct Case {
        std::optional<QString> lastClosed;
        QDateTime now;
        bool closed;
    };
    // The day is closed when the last closed date is the active day itself. A day closed on March
    // 9 leaves March 10 open, and no date at all leaves it open too.
    for (const Case& c : {Case{std::nullopt, utc(2026, 3, 10, 9, 0, 0), false},
             Case{QString("2026-03-09"), utc(2026, 3, 10, 9, 0, 0), false},
             Case{QString("2026-03-10"), utc(2026, 3, 10, 9, 0, 0), true},
             // Before 05:00 the active day is still the day before.
             Case{QString("2026-03-10"), utc(2026, 3, 11, 4, 59, 0), true},
             Case{QString("2026-03-10"), utc(2026, 3, 11, 5, 0, 0), false}}) {
        state->todayVM().setLastClosedDate(c.lastClosed);
        EXPECT_EQ(TodayPage::record(state->todayVM(), state->followUpStore(), 4, c.now, calendar).isDayClosed, c.closed)
            << c.lastClosed.value_or("none").toStdString() << " at " << c.now.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(TodayPage::record(state->todayVM(), state->followUpStore(), 4, clock.now(), calendar).pastItsDayCount, 4);
}

// A Big 3 task on yesterday shows that the user has planned before, so the first day ends by
// itself, quietly.
TEST_F(DayPage, ABig3OnAnEarlierDayEndsDayOneOnceWithoutAToast)
{
    startOnDayOne();
    ASSERT_TRUE(state->settling().isDayOne());
    auto view = showToday();
    // Asked again after the page is up: showing it must not end the first day, or the steps below
    // would prove nothing.
    EXPECT_TRUE(state->settling().isDayOne());
    insertTasks({"old"});
    // The task is saved before it is placed, because placing goes by its id.
    state->taskStore().place(QStringLiteral("old"), DayPageSection::big3, day(-1));
    ASSERT_TRUE(processEventsUntil([&] { return state->todayVM().hasEarlierBig3(); }));
    settle();
    EXPECT_FALSE(state->settling().isDayOne());
    // The end is also written to the preferences, the key startOnDayOne() has to remove to get the
    // first day back.
    EXPECT_EQ(preferences.boolean(TodayHeader::DayOne::doneDefaultsKey), true);
    EXPECT_TRUE(toasts().isEmpty());
}

// Goes up to the edge: two tasks on the day leave it the first, the third ends it.
TEST_F(DayPage, DayOneEndsWithTheThirdBig3TaskOfTheDayNotBefore)
{
    startOnDayOne();
    ASSERT_TRUE(state->settling().isDayOne());
    auto view = showToday();
    insertTasks({"one", "two", "three"});
    state->taskStore().place(QStringLiteral("one"), DayPageSection::big3, day());
    state->taskStore().place(QStringLiteral("two"), DayPageSection::big3, day());
    ASSERT_TRUE(processEventsUntil([&] { return state->todayVM().plan().big3.size() == 2; }));
    // Gives the page time to react to two tasks, so that the check after it is not merely too
    // early.
    settle();
    EXPECT_TRUE(state->settling().isDayOne()) << "two of three";
    state->taskStore().place(QStringLiteral("three"), DayPageSection::big3, day());
    // The first day ends some turns after the plan has changed, so the condition keeps the loop
    // running rather than reading the flag once.
    ASSERT_TRUE(processEventsUntil([&] {
        settle();
        return !state->settling().isDayOne();
    }));
    EXPECT_EQ(preferences.boolean(TodayHeader::DayOne::doneDefaultsKey), true);
}

// Checks the eyebrow texts by themselves, then two headers: a hero on the active day and a toolbar
// header two days on that cannot go back.
TEST_F(DayPage, HeaderEyebrowsTitleAndPill)
{
    struct Case {
        int offset;
        QString toolbar;
        QString hero;
    };
    // Near days are counted in words and a day a week away is named by its month. From March 10, 7
    // days on is still March, while 25 days on is April 4 and reads APRIL 2026. The hero has words
    // for today and tomorrow, and a single space for the others, not an empty string.
    for (const Case& c : {Case{0, "TODAY", "TODAY"}, Case{1, "TOMORROW", "TOMORROW"}, Case{-1, "YESTERDAY", " "},
             Case{3, "IN 3 DAYS", " "}, Case{-3, "3 DAYS AGO", " "}, Case{7, "MARCH 2026", " "},
             Case{-7, "MARCH 2026", " "}, Case{2, "IN 2 DAYS", " "}, Case{25, "APRIL 2026", " "}}) {
        EXPECT_EQ(DayHeaderView::eyebrow(DayHeaderView::Style::Toolbar, day(c.offset), day(), calendar), c.toolbar)
            << c.offset;
        EXPECT_EQ(DayHeaderView::eyebrow(DayHeaderView::Style::Hero, day(c.offset), day(), calendar), c.hero)
            << c.offset;
    }

    // Counted by reference, so both headers report into the same two numbers.
    int previous = 0, jumped = 0;
    DayHeaderView::Actions actions;
    actions.onPrevious = [&] { ++previous; };
    actions.onJumpToToday = [&] { ++jumped; };
    DayHeaderView today(design.context, window::calendarSources(*state), calendar, day(), day(), actions, true,
        DayHeaderView::Style::Hero);
    EXPECT_EQ(today.titleText(), "Tuesday, March 10");
    EXPECT_FALSE(today.todayPill()) << "no pill on the active day";

    // The false before the style says that there is no going back, which is why the previous
    // chevron is expected to be disabled below.
    DayHeaderView later(design.context, window::calendarSources(*state), calendar, day(2), day(), actions, false,
        DayHeaderView::Style::Toolbar);
    later.show();
    ASSERT_TRUE(later.todayPill());
    EXPECT_EQ(later.todayPill()->accessibleName(), "Jump to today");
    {
        // "Today" in the accent text colour on a faint accent capsule.
        const ThemePalette& roles = design.context.palette();
        const QColor ground = design.context.color(roles.bgPrimary);
        const QImage pill = drawnOver(later.todayPill(), ground);
        QColor faint = design.context.color(roles.accentPrimary);
        // The capsule's 0.12 scales the alpha the accent already has, so a half transparent accent
        // would end at 0.06.
        faint.setAlphaF(faint.alphaF() * 0.12f);
        // One pixel below the top edge at half the width is above the letters, so the capsule's
        // fill is read there without any text.
        EXPECT_LE(distance(pill.pixelColor(pill.width() / 2, 1), over(faint, ground)), 3) << "the capsule";
        // drawnIn answers with the index of the ink it finds, so 0 stands for accentText, the
        // first in the list.
        EXPECT_EQ(drawnIn(pill, pill.rect(),
                      {design.context.color(roles.accentText), design.context.color(roles.textPrimary),
                          design.context.color(roles.textSecondary)}),
            0)
            << "the text";
    }
    QTest::mouseClick(later.todayPill(), Qt::LeftButton);
    EXPECT_EQ(jumped, 1);
    // A chevron that cannot go back takes no click at all.
    EXPECT_FALSE(later.previousButton()->isEnabled());
    // The click is sent to the button all the same, and the counter shows that the action behind
    // it did not run.
    QTest::mouseClick(later.previousButton(), Qt::LeftButton);
    EXPECT_EQ(previous, 0);
    EXPECT_EQ(later.previousButton()->accessibleName(), "Previous day");
    EXPECT_EQ(later.nextButton()->accessibleName(), "Next day");
    {
        // The chevron that cannot go back in textDisabled, the other in textSecondary.
        const ThemePalette& roles = design.context.palette();
        const QColor ground = design.context.color(roles.bgPrimary);
        const std::vector<QColor> inks{design.context.color(roles.textDisabled), design.context.color(roles.textSecondary)};
        const QImage back = drawnOver(later.previousButton(), ground);
        const QImage on = drawnOver(later.nextButton(), ground);
        // The two chevrons are mirror images, so their thin strokes blend
        // alike: the strongest pixel of each stands out from the ground in
        // the proportion of its colour's own contrast.
        const auto strength = [&](const QImage& image) {
            int strongest = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    strongest = std::max(strongest, ground.lightness() - image.pixelColor(x, y).lightness());
            return strongest;
        };
        // The next chevron's strength is the divisor below, so a button that drew nothing has to
        // stop the test here.
        ASSERT_GT(strength(on), 0);
        // The ratio of the two full contrasts. With a ground of lightness 250 and inks of 200 and
        // 125 it is 50 / 125, or 0.4, and the drawn chevrons must stand in that ratio within 0.15.
        const double expected = double(ground.lightness() - inks[0].lightness()) / (ground.lightness() - inks[1].lightness());
        EXPECT_NEAR(double(strength(back)) / strength(on), expected, 0.15) << "the previous chevron in textDisabled";
    }
    // Without a pick action the title opens no calendar.
    QTest::mouseClick(later.titleElement(), Qt::LeftButton);
    EXPECT_FALSE(later.isCalendarOpen());
}

// What a screen reader hears of the title: the hero's heads the page, and a
// title that opens the calendar is a button it can press.
TEST_F(DayPage, TheTitleReportsItsRoleAndPressesOpenTheCalendar)
{
    struct Case {
        const char* name;
        DayHeaderView::Style style;
        bool picks;
        QAccessible::Role role;
    };
    // A hero title is a heading whether or not it can be clicked. A toolbar title is a button when
    // it has a pick action, and its counterpart without one is checked after the loop.
    const Case cases[] = {
        {"hero picking", DayHeaderView::Style::Hero, true, QAccessible::Heading},
        {"hero without a pick", DayHeaderView::Style::Hero, false, QAccessible::Heading},
        {"toolbar picking", DayHeaderView::Style::Toolbar, true, QAccessible::Button},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DayHeaderView::Actions actions;
        // The action does nothing: that it is there at all is what makes the title one that picks.
        if (c.picks)
            actions.onSelectDate = [](const QDateTime&) {};
        QWidget host;
        // The header belongs to the host, which takes it along at the end of each round.
        auto* header = new DayHeaderView(
            design.context, window::calendarSources(*state), calendar, day(), day(), actions, true, c.style, std::nullopt, &host);
        host.resize(900, 120);
        host.show();
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(header->titleElement());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), c.role);
        EXPECT_EQ(read->text(QAccessible::Name), "Tuesday, March 10");
        // Running the press answers whether the title had such an action, so a title that does not
        // pick gives false, and the calendar stays shut on the next check.
        EXPECT_EQ(design::runAccessibilityAction(header->titleElement(), QAccessibleActionInterface::pressAction()),
            c.picks);
        EXPECT_EQ(header->isCalendarOpen(), c.picks);
    }
    // Given no actions at all. What role this title does have is left open; it must merely not be
    // offered as a button.
    DayHeaderView plain(design.context, window::calendarSources(*state), calendar, day(), day(), {}, true,
        DayHeaderView::Style::Toolbar);
    EXPECT_NE(QAccessible::queryAccessibleInterface(plain.titleElement())->role(), QAccessible::Button)
        << "a toolbar title that picks nothing is no button";
}

// A narrow bar wraps the toolbar's title: every word of the day stays.
TEST_F(DayPage, TheToolbarTitleWrapsRatherThanCutting)
{
    QWidget host;
    auto* header = new DayHeaderView(design.context, window::calendarSources(*state), calendar, day(), day(), {}, true,
        DayHeaderView::Style::Toolbar, std::nullopt, &host);
    auto* column = new QVBoxLayout(&host);
    column->addWidget(header);
    column->addStretch(1);
    host.resize(220, 200);
    host.show();
    // Laying out one widget can post a new request to its parent, here when wrapping makes the
    // title taller. The queue is therefore delivered several times, until the host has heard of
    // the new height.
    for (int level = 0; level < 4; ++level)
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* title = header->findChild<wendril::design::ElidedLabel*>(QStringLiteral("title"));
    ASSERT_TRUE(title);
    // If the day fitted on one line, the two checks below would pass without any wrapping, so the
    // width is proved too small first.
    ASSERT_LT(title->width(), title->fullWidth()) << "the title does not fit on one line";
    EXPECT_FALSE(title->isTruncated());
    // Joined by spaces, the lines must give the whole day again: neither a word lost nor an
    // ellipsis added.
    EXPECT_EQ(title->shownLines().join(QLatin1Char(' ')), "Tuesday, March 10");
}

// One toolbar goes through its whole range: the room it leaves at its leading edge, the chevrons,
// the calendar's pick and the add button. Its effects are read from the sidebar state, the
// selection and the database.
TEST_F(DayPage, TheToolbarMovesTheViewedDayAndAddsATaskToOther)
{
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Today));
    DayToolbarView toolbar(window::dayToolbarSources(*state), design.context, DayChrome{}, {});
    toolbar.resize(900, 48);
    toolbar.show();
    EXPECT_EQ(toolbar.leadingInset(), 24);
    EXPECT_FALSE(toolbar.sidebarButton()->isVisibleTo(&toolbar));
    // The same toolbar follows the sidebar without being built again: once the sidebar is hidden
    // it offers the button that brings it back and moves its contents from 24 to 100.
    state->sidebar().setSidebarVisible(false);
    EXPECT_EQ(toolbar.leadingInset(), 100);
    EXPECT_TRUE(toolbar.sidebarButton()->isVisibleTo(&toolbar));
    {
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(toolbar.sidebarButton());
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(QAccessible::Name), "Toggle sidebar") << "what a screen reader reads of the button";
    }

    // The chevrons step the viewed day; stepping back onto today clears it.
    QTest::mouseClick(toolbar.header()->nextButton(), Qt::LeftButton);
    EXPECT_EQ(state->sidebar().viewedDay(), day(1));
    QTest::mouseClick(toolbar.header()->previousButton(), Qt::LeftButton);
    // No viewed day means that the page follows the active day. Storing day(0) instead would tie
    // the page to that date.
    EXPECT_EQ(state->sidebar().viewedDay(), std::nullopt);
    // A pick in the calendar: another day is stored, the active day clears it.
    QTest::mouseClick(toolbar.header()->titleElement(), Qt::LeftButton);
    EXPECT_TRUE(toolbar.header()->isCalendarOpen());
    // The pick comes at 15:00 of the fourth day and is kept as that day's start. The one below, at
    // 01:00 of the active day, counts as today and clears the viewed day.
    toolbar.header()->pick(day(4).addSecs(3600 * 15));
    EXPECT_FALSE(toolbar.header()->isCalendarOpen());
    EXPECT_EQ(state->sidebar().viewedDay(), day(4));
    toolbar.header()->pick(day().addSecs(3600));
    EXPECT_EQ(state->sidebar().viewedDay(), std::nullopt);

    // "+" makes an untitled task in today's Other, selected.
    ASSERT_TRUE(toolbar.indicators()->addButton());
    EXPECT_EQ(toolbar.indicators()->addButton()->accessibleName(), "Add task on this day");
    QTest::mouseClick(toolbar.indicators()->addButton(), Qt::LeftButton);
    ASSERT_TRUE(state->selection().selectedTaskId());
    // Read from the database through the new selection, so the task must be saved by the time the
    // click returns.
    const std::optional<WendrilTask> made = stored(*state->selection().selectedTaskId());
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->title.isEmpty());
    // The section is stored as a number: 1 is Other here, and the Big 3 is stored as 0.
    EXPECT_EQ(made->pinnedType, 1) << "Other";
    // The planned time may be any hour of the day, so its day's start is compared.
    EXPECT_EQ(calendar.startOfDay(*made->plannedAt), day());
}

// The first page's and the day toolbar's fixed texts, each read as it is
// drawn: the hero on today, and the toolbar on today and on a later day,
// with its Today pill.
TEST_F(DayPage, TheFixedTextsAreDrawnAsWritten)
{
    auto view = showToday();
    ASSERT_TRUE(view->page()->lines());
    // With no day the toolbar shows the active one, and with a day it is held to that day. The
    // result owns the toolbar, since the table below keeps bare pointers.
    const auto toolbarOn = [&](std::optional<QDateTime> day) {
        DayToolbarView::Options options;
        options.day = day;
        auto toolbar = std::make_unique<DayToolbarView>(window::dayToolbarSources(*state), design.context, DayChrome{}, options);
        toolbar->resize(900, 48);
        toolbar->show();
        return toolbar;
    };
    const std::unique_ptr<DayToolbarView> today = toolbarOn(std::nullopt);
    const std::unique_ptr<DayToolbarView> later = toolbarOn(day(2));
    settle();
    struct Case {
        const char* state;
        QWidget* view;
        std::vector<const char*> texts;
    };
    const Case cases[] = {
        {"the first page", view.get(), {"TODAY", "What would make today a win?", "Type a task"}},
        {"the toolbar on today", today.get(), {"TODAY", "Tuesday, March 10"}},
        {"the toolbar two days on", later.get(), {"IN 2 DAYS", "Thursday, March 12", "Today"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Answers with the texts it could not find in the picture, so an empty string means that
        // each one was drawn.
        EXPECT_EQ(design::test::notDrawn(c.view, c.texts), QString());
    }
}

// Under the Day One slot the settle button counts the lines filled so far,
// as the suggestion list's does.
TEST_F(DayPage, TheSettleButtonUnderTheDayOneSlotCountsTheFilledLines)
{
    startOnDayOne();
    ASSERT_TRUE(state->settling().isDayOne());
    auto view = showToday();
    // An import that runs keeps the slot up while lines are typed.
    state->settling().setDayOneImport(
        DaySettling::DayOneImport{IntegrationProvider::Todoist, QDateTime::currentDateTimeUtc().addSecs(3600)});
    // The import starts an hour ahead of the system clock, so no sync that ends during the test
    // can finish it.
    settle();
    ASSERT_TRUE(view->page()->dayOneSlot());
    // The foot line is looked up at each call, because the page may build it again as lines fill.
    // A foot line that is absent or hidden reads as an empty string, which matches neither label.
    const auto settleText = [&] {
        auto* foot = view->page()->findChild<suggestions::SuggestionFootLine*>();
        return foot && foot->isVisible() && foot->settleButton() ? foot->settleButton()->text() : QString();
    };
    EXPECT_EQ(settleText(), "Skip");
    QLineEdit* field = view->page()->lines()->field();
    field->setFocus();
    QTest::keyClicks(field, "Write the brief");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitForBig3(1));
    // Normally a task on the first line puts the slot away. It has to be still there, or the label
    // below would not be the one under the slot.
    ASSERT_TRUE(view->page()->dayOneSlot());
    EXPECT_TRUE(processEventsUntil([&] { return settleText() == "Start with 1"; })) << settleText().toStdString();
}

// Types the three tasks one after the other into the single field the page moves from line to
// line, then checks that the order typed is the order stored and that the third task settles the
// day.
TEST_F(DayPage, TypingThreeLinesFillsTheBig3LineByLine)
{
    auto view = showToday();
    FirstPageLines* lines = view->page()->lines();
    ASSERT_TRUE(lines);
    // What is read out counts the lines from 1, while line() and openLine() count from 0.
    EXPECT_EQ(lines->line(0)->accessibilityText(), "Big 3, line 1, empty");
    EXPECT_EQ(lines->openLine(), 0);
    QLineEdit* field = lines->field();
    field->setFocus();
    settle();

    // Blank text creates nothing and stays.
    QTest::keyClicks(field, "   ");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "   ");
    field->clear();

    const QStringList titles{"Write the brief", "Call the bank", "Plan the trip"};
    for (int i = 0; i < 3; ++i) {
        QTest::keyClicks(field, titles[i]);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(field->text().isEmpty());
        // The field was checked just before this wait. After the third task the first page gives
        // way, so neither the field nor the lines are touched from here on in that round.
        ASSERT_TRUE(waitForBig3(size_t(i + 1)));
        settle();
        // The third line settles the day, and the first page gives way.
        if (i < 2) {
            EXPECT_EQ(lines->line(i)->accessibilityText(), QString("Big 3, line %1: %2").arg(i + 1).arg(titles[i]));
            EXPECT_EQ(lines->openLine(), i + 1);
            // The focus moves after the plan has redrawn, so it is waited for rather than read at
            // once.
            EXPECT_TRUE(processEventsUntil([&] { return field->hasFocus(); })) << "the caret moves on to line " << i + 2;
            // The same QLineEdit is put into the next line, which is why the pointer taken at the
            // start still serves.
            EXPECT_EQ(field->parentWidget(), lines->line(i + 1));
        }
    }
    const std::vector<QString> ids = big3Ids();
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(stored(ids[0])->title, "Write the brief");
    // 0 is the Big 3's number in the database.
    EXPECT_EQ(stored(ids[0])->pinnedType, 0);
    EXPECT_TRUE(processEventsUntil([&] { return view->page()->stage() == TodayHeader::Stage::Settled; }));
    // The settled page has a toolbar of its own, in place of the hero the first page shows.
    EXPECT_TRUE(view->page()->toolbar());
}

// Follows the open line from rest to armed and back with Escape, then checks the rule for the
// placeholder text by itself.
TEST_F(DayPage, EscapeClearsTheLineAndReleasesAnArmedGoal)
{
    insert(wendril::test::goal("g-1", GoalStatus::Open, /*focus=*/true));
    auto view = showToday();
    FirstPageLines* lines = view->page()->lines();
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->placeholder(), "Type a task");
    EXPECT_FALSE(lines->isPlaceholderArmed());

    // The goal store hears of the saved goal through the event loop. Arming waits for it, since
    // the placeholder is made from the goal.
    ASSERT_TRUE(processEventsUntil([&] { return !state->goalStore().goals().empty(); }));
    // An arm is a goal together with a day's date string. The page takes it up because the string
    // is that of its own day.
    state->drops().setFocusGoalArm(FocusGoalArm{"g-1", DayNavigation::dayString(day(), calendar)});
    settle();
    EXPECT_TRUE(lines->isPlaceholderArmed());
    EXPECT_TRUE(lines->placeholder().startsWith("A step for "));
    EXPECT_TRUE(lines->field()->placeholderText().isEmpty()) << "the armed text is drawn in the accent instead";
    EXPECT_TRUE(processEventsUntil([&] { return lines->field()->hasFocus(); })) << "arming puts the caret on the line";

    QTest::keyClicks(lines->field(), "draft");
    // One Escape does three things: it empties the draft, gives up the keyboard and releases the
    // arm.
    QTest::keyClick(lines->field(), Qt::Key_Escape);
    EXPECT_TRUE(lines->field()->text().isEmpty());
    EXPECT_FALSE(lines->field()->hasFocus());
    EXPECT_FALSE(state->drops().focusGoalArm());
    settle();
    EXPECT_EQ(lines->placeholder(), "Type a task");

    // Without an arm Escape leaves the arm alone (there is none to keep).
    using FirstPageRules::placeholder;
    // A goal's title gives "A step for Run" here although two of the flags are false. Without a
    // title the longer hint needs all three flags: with any one of them false the text is the
    // plain "Type a task".
    EXPECT_EQ(placeholder(QString("Run"), false, true, false).text, "A step for Run");
    EXPECT_EQ(placeholder(std::nullopt, true, true, true).text, "Type a task, or star one below");
    EXPECT_EQ(placeholder(std::nullopt, true, false, true).text, "Type a task");
    EXPECT_EQ(placeholder(std::nullopt, true, true, false).text, "Type a task");
    EXPECT_EQ(placeholder(std::nullopt, false, true, true).text, "Type a task");
}

// A page built while a focus goal of its day is armed (the goal armed
// before the page is on screen) puts the caret on the open line as it comes
// on screen.
TEST_F(DayPage, APageBuiltWhileAGoalIsArmedFocusesTheOpenLine)
{
    insert(wendril::test::goal("g-1", GoalStatus::Open, /*focus=*/true));
    ASSERT_TRUE(processEventsUntil([&] { return !state->goalStore().goals().empty(); }));
    // Set before any view exists, so the page cannot hear of the arm as a change and has to find
    // it while it is being built.
    state->drops().setFocusGoalArm(FocusGoalArm{"g-1", DayNavigation::dayString(day(), calendar)});
    // Into a column already on screen, as the window puts up a page.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    window.resize(900, 700);
    // The window is shown and active before the page is put in, so the page can get the keyboard
    // as soon as it appears.
    window.show();
    QApplication::setActiveWindow(&window);
    auto* view = new TodayView(window::todayViewSources(*state), design.context, DayChrome{}, &window);
    column->addWidget(view);
    FirstPageLines* lines = view->page()->lines();
    ASSERT_TRUE(lines);
    // Read without running the event loop: the lines are armed from the moment they are built.
    EXPECT_TRUE(lines->isPlaceholderArmed());
    EXPECT_TRUE(processEventsUntil([&] { return lines->field()->hasFocus(); }));
    // Typed at whatever widget has the keyboard, not at the field, so the text arriving in the
    // field proves where the caret is.
    QTest::keyClicks(QApplication::focusWidget(), "Long run");
    EXPECT_EQ(lines->field()->text(), "Long run");
}

// Another list, or another day, and back: the routers delete the page,
// which ends the arm of its day; the page built on return is not armed.
TEST_F(DayPage, LeavingThePageThroughTheRoutersEndsItsDaysArm)
{
    insert(wendril::test::goal("g-1", GoalStatus::Open, /*focus=*/true));
    ASSERT_TRUE(processEventsUntil([&] { return !state->goalStore().goals().empty(); }));
    const QString today = DayNavigation::dayString(day(), calendar);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // The router is what builds and deletes the page here. A TodayView made by hand would not be
    // taken away by a change of the sidebar.
    column->addWidget(new window::MainContentRouter(*state, design.context, &window));
    window.resize(900, 700);
    state->sidebar().setSidebarSelection(SidebarPage::Today);
    window.show();
    settle();
    // Two ways for the page to go: the router shows another list, or it stays on Today but shows
    // another day.
    const std::vector<std::pair<const char*, std::function<void()>>> leavings = {
        {"another list", [&] { state->sidebar().setSidebarSelection(SidebarPage::Inbox); }},
        {"a past day", [&] { state->sidebar().setViewedDay(day(-1)); }},
    };
    for (const auto& [name, leave] : leavings) {
        state->drops().setFocusGoalArm(FocusGoalArm{"g-1", today});
        settle();
        leave();
        settle();
        EXPECT_EQ(state->drops().focusGoalArm(), std::nullopt) << name;
        // Both settings are put back whichever of them was changed, so each round starts from
        // today's page.
        state->sidebar().setSidebarSelection(SidebarPage::Today);
        state->sidebar().setViewedDay(std::nullopt);
        settle();
        // The page from before was deleted, so the new one has to be looked for.
        auto* page = window.findChild<DayPlanPage*>();
        ASSERT_TRUE(page) << name;
        ASSERT_TRUE(page->lines()) << name;
        EXPECT_FALSE(page->lines()->isPlaceholderArmed()) << name;
    }
}

// Drops tasks on lines in three situations, unknown task, filled line and empty line, and selects
// lines with the mouse in between, while the Big 3 still has room and the lines are still on
// screen.
TEST_F(DayPage, LinesTakeDropsAtTheirPlaceAndClicksSelect)
{
    insertTasks({"a", "b", "c"});
    state->taskStore().place(QStringLiteral("a"), DayPageSection::big3, day());
    ASSERT_TRUE(waitForBig3(1));
    auto view = showToday();
    FirstPageLines* lines = view->page()->lines();

    // The id belongs to no task, so the line refuses the drop and the plan stays as it was.
    EXPECT_FALSE(drop(lines->line(1), {"no-such-task"}));
    // Onto a filled line: at that line's place.
    EXPECT_TRUE(drop(lines->line(0), {"c"}));
    ASSERT_TRUE(waitForBig3(2));
    // c takes the place of the line it fell on, and a moves down by one: the task there is not
    // replaced.
    EXPECT_EQ(big3Ids(), (std::vector<QString>{"c", "a"}));
    // The highlight under the drag is gone once the tasks have been dropped.
    EXPECT_FALSE(lines->targetedLine());

    // Plain click selects, Shift extends over the lines, Ctrl toggles.
    settle();
    QTest::mouseClick(lines->line(0), Qt::LeftButton, {}, QPoint(200, 24));
    EXPECT_EQ(state->selection().selectedTaskId(), "c");
    // Shift takes the lines from the last one clicked to this one, so c and a are both selected.
    QTest::mouseClick(lines->line(1), Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 24));
    EXPECT_EQ(state->selection().selectedTaskIds(), (QSet<QString>{"c", "a"}));
    // The dragged task is part of a selection of two, so the label counts the tasks instead of
    // showing the title it was given.
    EXPECT_EQ(state->drops().dragLabel(QStringLiteral("c"), QStringLiteral("Book the dentist")), "2 tasks");
    // With both keys held Ctrl decides: c is toggled out of the selection and a stays, where Shift
    // alone would have kept the range.
    QTest::mouseClick(lines->line(0), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, QPoint(200, 24));
    EXPECT_EQ(state->selection().selectedTaskIds(), (QSet<QString>{"a"}));

    // Onto an empty line: at the end.
    EXPECT_TRUE(drop(lines->line(2), {"b"}));
    ASSERT_TRUE(waitForBig3(3));
    EXPECT_EQ(big3Ids(), (std::vector<QString>{"c", "a", "b"}));
}

// Taking a task off its line removes its section and nothing else, and the button for it is there
// for the mouse on hover and for a screen reader at any time.
TEST_F(DayPage, TakeItOffKeepsTheTaskOnItsDay)
{
    insertTasks({"a"});
    state->taskStore().place(QStringLiteral("a"), DayPageSection::big3, day());
    ASSERT_TRUE(waitForBig3(1));
    auto view = showToday();
    FirstPageLine* line = view->page()->lines()->line(0);
    EXPECT_EQ(design::accessibilityActionNames(line), QStringList{"Take it off"});
    // Hidden until hovered, but in its place.
    EXPECT_TRUE(line->removeButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The enter event is made by hand, so the test does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), line->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(line, &enter);
    EXPECT_FALSE(line->removeButton()->testAttribute(Qt::WA_TransparentForMouseEvents));

    EXPECT_TRUE(design::runAccessibilityAction(line, "Take it off"));
    ASSERT_TRUE(waitForBig3(0));
    // The section is cleared but the planned time stays, so the task is still one of today's.
    EXPECT_EQ(stored("a")->pinnedType, std::nullopt);
    EXPECT_EQ(calendar.startOfDay(*stored("a")->plannedAt), day());
    // The line redraws on the turn after the plan changes.
    const auto lineText = [&] { return view->page()->lines()->line(0)->accessibilityText(); };
    EXPECT_TRUE(processEventsUntil([&] { return lineText() == "Big 3, line 1, empty"; })) << lineText().toStdString();
}

// A filled line is one element whose actions are what it shows now: the
// follow-up's answers while one is due, none once it is empty.
TEST_F(DayPage, ALinesActionsFollowWhatItShows)
{
    insertTasks({"a"});
    insert(followUp("f-1", "a", "2026-03-09", 0));
    // The follow-up is known to the store before the task is placed, so the line can show its
    // answers when the page is built.
    ASSERT_TRUE(processEventsUntil([&] { return state->followUpStore().dueEntry(QStringLiteral("a")).has_value(); }));
    state->taskStore().place(QStringLiteral("a"), DayPageSection::big3, day());
    ASSERT_TRUE(waitForBig3(1));
    auto view = showToday();
    FirstPageLine* line = view->page()->lines()->line(0);
    // Qt may add its own action for taking the focus. It is set aside, so that the list holds the
    // line's own actions.
    const auto actions = [&] {
        QStringList names = accessible(line)->actionInterface()->actionNames();
        names.removeAll(QAccessibleActionInterface::setFocusAction());
        return names;
    };
    EXPECT_EQ(actions(), (QStringList{"Take it off", "Done", "Chase again", "Take it back", "Let go"}));
    // The line hides its parts from the accessibility tree, so a screen reader meets one element
    // with a list of actions and not a row of small buttons.
    EXPECT_EQ(accessibleNodes(line).size(), 1) << "the remove button and the tag are the line's";
    EXPECT_FALSE(reachedFrom(view.get(), line->removeButton()));

    // This "Done" answers the follow-up. The task keeps its line, so "Take it off" is what remains
    // of the list.
    ASSERT_TRUE(design::runAccessibilityAction(line, "Done"));
    EXPECT_TRUE(processEventsUntil([&] { return actions() == QStringList{"Take it off"}; }))
        << actions().join(", ").toStdString();
    ASSERT_TRUE(design::runAccessibilityAction(line, "Take it off"));
    ASSERT_TRUE(waitForBig3(0));
    // An empty line offers nothing, and here too the actions change only after the page has heard
    // of the new plan.
    EXPECT_TRUE(processEventsUntil([&] { return actions().isEmpty(); })) << actions().join(", ").toStdString();
}

// A filled line is heard with whom its task waits on, and as a follow-up
// to make today once that day has come.
TEST_F(DayPage, ALineIsHeardWithWhoItsTaskWaitsOn)
{
    insert(task("w", "Call the bank @Bea"), task("d", "Ping the vet"));
    // One follow-up still ahead, one due today.
    insert(followUp("f-1", "w", "2026-03-12", 0), followUp("f-2", "d", "2026-03-09", 0));
    // Waiting for d is enough to know that the store has read the follow-ups. The one for w is not
    // due, so it would not be found this way.
    ASSERT_TRUE(processEventsUntil([&] { return state->followUpStore().dueEntry(QStringLiteral("d")).has_value(); }));
    state->taskStore().place(QStringLiteral("w"), DayPageSection::big3, day());
    state->taskStore().place(QStringLiteral("d"), DayPageSection::big3, day());
    ASSERT_TRUE(waitForBig3(2));
    auto view = showToday();
    const auto heard = [&](int i) { return accessible(view->page()->lines()->line(i))->text(QAccessible::Name); };
    // A follow-up still ahead is read as whom the task waits on, with the person marked in the
    // title after it.
    EXPECT_TRUE(processEventsUntil([&] { return heard(0) == "Big 3, line 1: Call the bank, waiting on Ana, @Bea"; }))
        << heard(0).toStdString();
    // f-2 was due on March 9, a day earlier, and is still read as one to make today.
    EXPECT_TRUE(processEventsUntil([&] { return heard(1) == "Big 3, line 2: Ping the vet, follow up with Ana today"; }))
        << heard(1).toStdString();
}

// A line's drag shows its title whole, at the line's own size and fully
// opaque, however long the title (the task row's drag is its own).
// A line's drag shows its title at the line's own size and fully opaque:
// whole while it fits in 280 points, cut there with an ellipsis beyond, as a
// task row's drag is.
TEST_F(DayPage, ALinesDragShowsItsTitleAtFullSizeAndOpacityCutAtTwoHundredEightyPoints)
{
    // Measured in the font the line's title is expected to have in the drag, so the expected
    // widths hold whatever font the machine provides.
    const QFontMetricsF metrics(design::DSFont::baseMedium());
    const QString fits = QStringLiteral("Write the quarterly report");
    const QString longer = QStringLiteral("Write the quarterly report for the board and send it round before Friday");
    // These two guards make sure that one title fits in 280 and the other does not. With an odd
    // font the test stops here rather than checking the wrong case.
    ASSERT_LE(metrics.horizontalAdvance(fits), 280);
    ASSERT_GT(metrics.horizontalAdvance(longer), 280);
    // The plate is the text with 12 on either side: for the cut title 12 + 280 + 12 = 304.
    const std::pair<QString, double> cases[] = {
        {fits, 12 + std::ceil(metrics.horizontalAdvance(fits)) + 12},
        {longer, 12 + 280 + 12},
    };
    for (const auto& [title, width] : cases) {
        SCOPED_TRACE(title.toStdString());
        const QString id = title == fits ? QStringLiteral("a") : QStringLiteral("b");
        insert(task(id, title));
        state->taskStore().place(id, DayPageSection::big3, day());
        // The tasks of both rounds stay on the page, so the second round waits for two.
        ASSERT_TRUE(waitForBig3(id == QStringLiteral("a") ? 1 : 2));
        auto view = showToday();
        FirstPageLine* line = nullptr;
        // Looks for the line by its title, because the second round has two filled lines. The
        // search goes on until the page shows the task.
        ASSERT_TRUE(processEventsUntil([&] {
            for (int i = 0; i < 3 && !line; ++i)
                if (FirstPageLine* candidate = view->page()->lines()->line(i);
                    candidate && candidate->task() && candidate->task()->title == title)
                    line = candidate;
            return line != nullptr;
        }));
        QImage image;
        QPoint hotSpot;
        // Takes the place of running the drag, which would block until a real drop, and keeps the
        // picture and the hot spot for the checks.
        line->runDrag = [&](QDrag& drag) {
            image = drag.pixmap().toImage();
            hotSpot = drag.hotSpot();
        };
        const QPoint from(120, FirstPageLine::lineHeight / 2);
        QTest::mousePress(line, Qt::LeftButton, {}, from);
        QTest::mouseMove(line, from + QPoint(24, 0));
        // This move says that the left button is held, and it lies 24 to the right of the press,
        // more than Qt's usual start distance of 10, so the line begins a drag.
        QMouseEvent move(QEvent::MouseMove, from + QPoint(24, 0), line->mapToGlobal(from + QPoint(24, 0)), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(line, &move);
        QTest::mouseRelease(line, Qt::LeftButton, {}, from + QPoint(24, 0));
        // A null picture means that runDrag was not called, so there would be nothing to measure.
        ASSERT_FALSE(image.isNull()) << "the drag ran";

        // The picture is in device pixels and the widths are in points. At a ratio of 2 a plate of
        // 608 pixels is 304 points.
        const qreal ratio = image.devicePixelRatio();
        // The plate: the opaque run of pixels through the picture's middle row.
        const int middle = int(hotSpot.y() * ratio);
        int left = -1;
        int right = -1;
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, middle).alpha() == 255) {
                // The first opaque pixel fixes the left end and each later one moves the right
                // end. Pixels with any transparency, such as a soft edge, are not counted.
                if (left < 0)
                    left = x;
                right = x;
            }
        ASSERT_GE(left, 0) << "the plate is drawn fully opaque";
        if (title == fits)
            EXPECT_NEAR((right - left + 1) / ratio, width, 2) << "the title whole, at the line's own size";
        else {
            // A cut title may end somewhat short of 280, because the ellipsis falls between
            // letters. Any width above 264 and up to 306 is accepted, which still shows text of
            // full size.
            EXPECT_LE((right - left + 1) / ratio, width + 2) << "the title cut at 280 points";
            EXPECT_GT((right - left + 1) / ratio, 12 + 240 + 12) << "at the line's own size";
        }
    }
}

// Sets a task on a lone line as an arrival, once with motion and once reduced, and reads the first
// values before the event loop has run and the last ones when the landing is over.
TEST_F(DayPage, ALandingLineDrawsItsRuleAndOnlyFadesWithMotionReduced)
{
    for (bool reduce : {false, true}) {
        design.reduceMotion = reduce;
        // The 2 is the line's number as it is read out, counted from 1.
        FirstPageLine line(window::firstPageLineSources(*state), design.context, 2, std::nullopt);
        line.resize(500, 48);
        line.show();
        WendrilTask t = task("x", "Buy #milk");
        // Marked as not initial, the task counts as arriving on the line. The initial one at the
        // end of the test is simply shown.
        line.setTask(t, /*initial=*/false);
        EXPECT_EQ(line.shownTitle(), "Buy");
        // The marker is cut from the title that is drawn, but it is still read out after it.
        EXPECT_EQ(line.accessibilityText(), "Big 3, line 2: Buy, #milk");
        // The two ways of landing exclude each other: with motion reduced the rule is whole from
        // the start and the contents fade in, otherwise the contents are there at once and the
        // rule grows.
        if (reduce) {
            EXPECT_EQ(line.ruleScale(), 1);
            EXPECT_LT(line.contentOpacity(), 1);
        } else {
            EXPECT_EQ(line.ruleScale(), 0) << "the accent rule starts from nothing";
            EXPECT_EQ(line.contentOpacity(), 1);
        }
        // Whichever way it landed, the line must come to the same rest: rule whole, contents
        // opaque, numeral at its own size and without accent.
        EXPECT_TRUE(processEventsUntil([&] {
            return line.ruleScale() == 1 && line.contentOpacity() == 1 && line.numeralScale() == 1
                && line.numeralAccent() == 0;
        }, 3000));
        // A pulse lifts the numeral only while motion is allowed.
        line.pulse();
        design::test::spin(200);
        // Read in the middle of the pulse: lifted with motion, and not lifted at all with motion
        // reduced.
        EXPECT_EQ(line.numeralLift() > 0, !reduce);
    }
    // A cancelled task reads as done.
    FirstPageLine done(window::firstPageLineSources(*state), design.context, 1, std::nullopt);
    WendrilTask cancelled = task("y", "#milk");
    cancelled.canceled = true;
    done.setTask(cancelled, true);
    // The title consists of a marker alone, so it is shown as it is rather than left empty. The
    // marker is also read as a marker, hence the text twice, and then "done" for the cancelled
    // task.
    EXPECT_EQ(done.accessibilityText(), "Big 3, line 1: #milk, #milk, done") << "markers alone: the raw title";
}

// A line already filled when the page is built shows its task at rest; a
// task written on the open line afterwards lands there.
TEST_F(DayPage, OnlyATaskArrivingAfterThePageIsBuiltLands)
{
    // Set before the page is built, since with motion reduced a landing would leave the rule at
    // full length and could not be told from rest.
    design.reduceMotion = false;
    insertTasks({"a"});
    state->taskStore().place(QStringLiteral("a"), DayPageSection::big3, day());
    ASSERT_TRUE(waitForBig3(1));
    auto view = showToday();
    FirstPageLines* lines = view->page()->lines();
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->line(0)->task()->id, "a");
    // Read as soon as the page is shown. A landing would have started the rule from 0.
    EXPECT_EQ(lines->line(0)->ruleScale(), 1) << "no landing for a task that was there first";
    EXPECT_EQ(lines->line(0)->numeralScale(), 1);

    QLineEdit* field = lines->field();
    field->setFocus();
    QTest::keyClicks(field, "Call the bank");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitForBig3(2));
    FirstPageLine* second = view->page()->lines()->line(1);
    // The landing passes quickly, so either sign of it will do: a rule not yet whole or a numeral
    // still enlarged. The condition is asked while the event loop runs.
    EXPECT_TRUE(processEventsUntil([&] { return second->ruleScale() < 1 || second->numeralScale() > 1; }))
        << "the new task lands";
    EXPECT_EQ(view->page()->lines()->line(0)->ruleScale(), 1);
}

// Goes through the kinds of prompt line by text, height and link, then looks at the finish line's
// role and at its fade when it has just been earned.
TEST_F(DayPage, ThePromptLineSaysWhereTheDayStands)
{
    using DayStateSentence::Action;
    using DayStateSentence::Prompt;
    struct Case {
        Prompt prompt;
        QString text;
        QString accessible;
        // The finish line asks for 40, the other prompts for 32.
        int minimumHeight;
        // What a click on the link opens, where the fixture lets it open.
        std::function<bool()> opened;
    };
    const Case cases[] = {
        {Prompt::link(DayStateSentence::goalReviewLabel, Action::StartGoalReview), "Goal review is open ›",
            "Start the goal review", 32, [&] { return state->reviews().goalReview() != nullptr; }},
        {Prompt::link(DayStateSentence::weeklyReviewLabel, Action::WeeklyReview), "Weekly review is due ›",
            "Weekly review is due. Opens the weekly review", 32, {}},
        {Prompt::note(DayStateSentence::dayClosedLine), "Day closed. See you tomorrow.", "", 32, {}},
        {Prompt::finish(), "That's the day", "", 40, {}},
    };
    for (const Case& c : cases) {
        DayPromptLine line(state->reviews(), design.context, c.prompt, false);
        line.show();
        EXPECT_EQ(line.text(), c.text);
        EXPECT_EQ(line.minimumHeight(), c.minimumHeight);
        // An empty accessible text stands for a prompt without a link, and then there is no link
        // to ask about.
        if (!c.accessible.isEmpty()) {
            ASSERT_TRUE(line.link());
            EXPECT_EQ(line.link()->accessibleName(), c.accessible);
        }
        if (c.opened) {
            // False before the click, so that the true after it is the click's doing. Prompts with
            // an empty function are not clicked.
            EXPECT_FALSE(c.opened()) << c.accessible.toStdString();
            QTest::mouseClick(line.link(), Qt::LeftButton);
            EXPECT_TRUE(processEventsUntil(c.opened)) << c.accessible.toStdString();
        }
        // The last argument of these lines was false, not just earned, so they are fully opaque
        // without waiting.
        EXPECT_EQ(line.opacity(), 1.0);
    }
    {
        // The finish line reads as a heading.
        DayPromptLine finish(state->reviews(), design.context, Prompt::finish(), false);
        QWidget* label = nullptr;
        // The label is found by what it is called for a screen reader, so the test does not depend
        // on how the line is put together.
        for (QWidget* child : finish.findChildren<QWidget*>())
            if (child->accessibleName() == DayStateSentence::finishLine)
                label = child;
        ASSERT_TRUE(label);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(label);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::Heading);
    }
    EXPECT_TRUE(design.announcements.isEmpty()) << "a finish line already there is not announced";

    // The finish line that has just been earned fades in once, announced.
    design.reduceMotion = false;
    DayPromptLine earned(state->reviews(), design.context, Prompt::finish(), true);
    // Already transparent before it is shown, so it cannot flash up at full strength and then
    // start its fade.
    EXPECT_EQ(earned.opacity(), 0.0);
    earned.show();
    EXPECT_TRUE(processEventsUntil([&] { return earned.opacity() == 1.0; }, 10000));
    // One entry in the list: the line is announced once, not at each step of its fade.
    EXPECT_EQ(design.announcements, QStringList{"That's the day"});
}

// Checks the summary's arithmetic, then the width and places of the dots, then their colours in a
// picture. The widget needs only a design context, so no session is started.
TEST(PillarProgressDots, SummaryAndDots)
{
    struct Case {
        PillarProgress progress;
        double percentage;
        QString summary;
    };
    // planned, done and target are set apart from the dots, so the summary can be tested with
    // numbers that the dots do not repeat.
    const auto progress = [](std::vector<PillarDotState> dots, int target, int planned, int done) {
        PillarProgress p;
        p.dots = std::move(dots);
        p.target = target;
        p.planned = planned;
        p.done = done;
        return p;
    };
    using enum PillarDotState;
    // The count in the summary is planned plus done: 3 + 2 gives 5 of 7. The percentage is rounded
    // to a whole number with halves going up, so 12.5 reads 13% and 12.4 reads 12%.
    const Case cases[] = {
        {progress({Done, Done, Planned, Planned, Empty}, 7, 3, 2), 20, "Health · 20% · 5 of 7 this week (2 done)"},
        {progress({Empty}, 4, 0, 0), 12.5, "Health · 13% · 0 of 4 this week (0 done)"},
        {progress({Empty}, 4, 0, 0), 12.4, "Health · 12% · 0 of 4 this week (0 done)"},
    };
    design::test::Design design;
    for (const Case& c : cases) {
        PillarProgressDots dots(design.context, c.progress, "Health", c.percentage);
        EXPECT_EQ(dots.summary(), c.summary);
        EXPECT_EQ(dots.accessibleName(), c.summary);
    }
    // One dot: the leading padding and no spacing.
    PillarProgressDots one(design.context, progress({Done}, 1, 0, 1), "Health", 5);
    EXPECT_EQ(one.width(), 4 + 5);
    EXPECT_EQ(one.dotRect(0).left(), 4);
    // Dots drawn in the order given: done solid, planned faint, empty a ring.
    PillarProgressDots three(design.context, progress({Empty, Planned, Done}, 3, 1, 1), "Health", 5);
    three.resize(three.sizeHint());
    const QImage image = three.grab().toImage();
    const auto centre = [&](int i) { return image.pixelColor(three.dotRect(i).center().toPoint()); };
    // The corner lies in the leading padding, where no dot is drawn, so this is the ground the
    // dots are compared with.
    const QColor background = image.pixelColor(0, 0);
    EXPECT_NE(centre(1), background);
    // In this light scheme stronger means darker, hence the lower lightness.
    EXPECT_LT(centre(2).lightness(), centre(1).lightness()) << "done is stronger than planned";
    EXPECT_LT(centre(2).lightness(), centre(0).lightness()) << "an empty dot is only a ring";
    // 4 between the dots, each 5 wide; done in textTertiary, planned in it at
    // 0.4, an empty dot's ring in it at 0.5.
    EXPECT_EQ(three.width(), 4 + 3 * 5 + 2 * 4);
    EXPECT_EQ(three.dotRect(1).left() - three.dotRect(0).right(), 4);
    EXPECT_EQ(three.dotRect(2).left() - three.dotRect(1).right(), 4);
    const QColor ink = design.context.color(design.context.palette().textTertiary);
    // Fades the ink the way a painter's opacity does and lays it on the ground, to get the colour
    // a pixel should end up with. At 0.4 an opaque ink counts for two fifths and the ground for
    // three.
    const auto faded = [&](double opacity) {
        QColor c = ink;
        c.setAlphaF(float(c.alphaF() * opacity));
        return wendril::test::over(c, background);
    };
    EXPECT_LE(wendril::test::distance(centre(2), wendril::test::over(ink, background)), 12) << "done";
    EXPECT_LE(wendril::test::distance(centre(1), faded(0.4)), 12) << "planned";
    const QRectF empty = three.dotRect(0);
    // The leftmost pixel at half the dot's height lies on the ring itself, while the middle of an
    // empty dot shows the ground.
    const QColor ring = image.pixelColor(int(empty.left()), int(empty.center().y()));
    EXPECT_LE(wendril::test::distance(ring, faded(0.5)), 24) << "an empty dot's ring";
}

// Follows two goals through what a chip can do: arming by mouse and keys, passing the goal on to a
// typed task, renaming and finishing. The steps build on each other, so their order matters.
TEST_F(DayPage, FocusGoalChipsArmRenameAndFinishTheirGoals)
{
    Goal run = wendril::test::goal("g-1", GoalStatus::Open, true);
    run.description = QStringLiteral("  Run a 10k \n");
    insert(run, wendril::test::goal("g-2", GoalStatus::Open, true));
    ASSERT_TRUE(processEventsUntil([&] { return state->goalStore().goals().size() == 2; }));
    auto view = showToday();
    auto* row = view->findChild<FocusGoalsRow*>();
    ASSERT_TRUE(row) << "the hero shows the day's focus goals";
    FocusGoalChip* first = row->chip("g-1");
    FocusGoalChip* second = row->chip("g-2");
    ASSERT_TRUE(first && second);
    // Blanks and the line break around the stored description are left out on the chip. The
    // database keeps them as they are.
    EXPECT_EQ(first->text(), "Run a 10k");
    EXPECT_EQ(first->accessibleName(), "Run a 10k");
    const QString today = DayNavigation::dayString(day(), calendar);

    // A click arms, another goal's click moves the arm, the same click disarms.
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(state->drops().focusGoalArm(), (FocusGoalArm{"g-1", today}));
    EXPECT_TRUE(first->isArmed());
    // A screen reader learns of the arm from the selected state, as nothing is put into the
    // description.
    EXPECT_TRUE(accessible(first)->state().selected);
    EXPECT_FALSE(accessible(second)->state().selected);
    EXPECT_TRUE(first->accessibleDescription().isEmpty());
    {
        // Armed: the title in accentText on accentPrimary at 0.12; at rest
        // (neither hovered nor focused): textTertiary on nothing.
        const ThemePalette& roles = design.context.palette();
        // The chips are drawn over this ground by the test, so the expected colours are blended
        // with it too.
        const QColor ground = design.context.color(roles.bgSecondary);
        QColor faint = design.context.color(roles.accentPrimary);
        faint.setAlphaF(faint.alphaF() * 0.12f);
        const std::vector<QColor> inks{design.context.color(roles.accentText), design.context.color(roles.textSecondary),
            design.context.color(roles.textTertiary)};
        ASSERT_FALSE(second->hasFocus());
        // Each entry holds the chip, its expected fill and the index of its title's ink: 0 is
        // accentText and 2 is textTertiary.
        for (const auto& [chip, fill, ink] : {std::tuple{first, over(faint, ground), 0}, std::tuple{second, ground, 2}}) {
            SCOPED_TRACE(chip == first ? "armed" : "at rest");
            const QImage drawn = drawnOver(chip, ground);
            // Just under the top edge, above the letters, so that the fill is read and not the
            // text.
            EXPECT_LE(distance(drawn.pixelColor(chip->width() / 2, 1), fill), 4) << "the fill";
            // The title begins after 6 of padding, the mark's 12 and a gap of 4, so at 22, and
            // ends 6 before the right edge. The mark is left out so that its colour cannot be
            // taken for the title's.
            const QRect title(6 + 12 + 4, 0, chip->width() - (6 + 12 + 4) - 6, chip->height());
            EXPECT_EQ(drawnIn(drawn, title, inks), ink) << "the title";
        }
    }
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(state->drops().focusGoalArm(), (FocusGoalArm{"g-2", today}));
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_FALSE(state->drops().focusGoalArm());

    // Keys: Return arms, the arrows move along (and are taken at the ends), Escape disarms.
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(state->drops().focusGoalArm(), (FocusGoalArm{"g-1", today}));
    // There is no chip to the left of the first one, so the focus stays where it was.
    QTest::keyClick(first, Qt::Key_Left);
    EXPECT_TRUE(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Right);
    EXPECT_TRUE(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Right);
    EXPECT_TRUE(second->hasFocus()) << "the last chip keeps the focus: the arrows do not wrap";
    QTest::keyClick(second, Qt::Key_Escape);
    EXPECT_FALSE(state->drops().focusGoalArm()) << "Escape on any chip clears the day's arm";

    // The armed goal's task: typed on the open line, it serves the goal.
    QTest::mouseClick(row->chip("g-1"), Qt::LeftButton);
    QTest::keyClicks(view->page()->lines()->field(), "Long run");
    QTest::keyClick(view->page()->lines()->field(), Qt::Key_Return);
    ASSERT_TRUE(waitForBig3(1));
    // The chip says which line serves its goal once the new plan has arrived. The row is looked up
    // each time, since it may have been rebuilt for it.
    ASSERT_TRUE(processEventsUntil([&] {
        settle();
        auto* now = view->findChild<FocusGoalsRow*>();
        return now && now->chip("g-1") && now->chip("g-1")->accessibleName() == "Run a 10k, on line 1";
    }));
    // The link to the goal is saved with the task and is not merely shown on the chip.
    EXPECT_EQ(stored(big3Ids().front())->goalId, "g-1");
    // The arm serves for one task. The next line typed would belong to no goal.
    EXPECT_FALSE(state->drops().focusGoalArm());

    // Rename in place: Escape drops the draft, Return writes a new title.
    row = view->findChild<FocusGoalsRow*>();
    // The description as the store holds it, with its blanks. Comparing it before and after shows
    // whether anything at all was written.
    const auto title = [&] {
        for (const Goal& g : state->goalStore().goals())
            if (g.id == "g-1")
                return g.description;
        return QString();
    };
    const QString before = title();
    ASSERT_TRUE(design::runAccessibilityAction(row->chip("g-1"), "Rename"));
    ASSERT_TRUE(processEventsUntil([&] { return row->renameField() != nullptr; }));
    row->renameField()->selectAll();
    QTest::keyClicks(row->renameField(), "Run a marathon");
    QTest::keyClick(row->renameField(), Qt::Key_Escape);
    // Leaving the field builds the chips again, so both the row and the chip are looked up until
    // the field is gone.
    ASSERT_TRUE(processEventsUntil([&] {
        row = view->findChild<FocusGoalsRow*>();
        return row && !row->renameField() && row->chip("g-1");
    }));
    // A write would arrive a little later. Without this pause the check could pass before a wrong
    // one had come through.
    design::test::spin(50);
    EXPECT_EQ(title(), before) << "Escape writes nothing";
    EXPECT_TRUE(row->chip("g-1")->accessibleName().startsWith("Run a 10k")) << "the chip keeps its title";
    // Which of the two goals comes first in the store is not assumed, so g-1 is picked by its id.
    row->beginRename(state->goalStore().goals().front().id == "g-1" ? state->goalStore().goals().front()
                                                                      : state->goalStore().goals().back());
    ASSERT_TRUE(row->renameField());
    // The draft starts from the title as the chip shows it, without the blanks of the stored text.
    EXPECT_EQ(row->renameField()->text(), "Run a 10k");
    row->renameField()->setText("Run a half marathon");
    QTest::keyClick(row->renameField(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] {
        for (const Goal& g : state->goalStore().goals())
            if (g.id == "g-1")
                return g.description == "Run a half marathon";
        return false;
    }));

    // "Done" through the chip's accessibility action, with its toast.
    row = view->findChild<FocusGoalsRow*>();
    ASSERT_TRUE(processEventsUntil([&] {
        row = view->findChild<FocusGoalsRow*>();
        return row && row->chip("g-2");
    }));
    EXPECT_EQ(design::accessibilityActionNames(row->chip("g-2")),
        (QStringList{"Rename", "Remove from focus", "Done", "Open Goals"}));
    // Run from the accessibility list, so the goal is finished without opening a menu.
    EXPECT_TRUE(design::runAccessibilityAction(row->chip("g-2"), "Done"));
    EXPECT_EQ(toasts().value(0), "Done: Goal g-2");
}

// A rename under way is saved when the row goes away with its page; a
// refused write says why.
TEST_F(DayPage, ARenameLeftOpenIsSavedWhenThePageGoesAndAFailureSaysWhy)
{
    insert(wendril::test::goal("g-1", GoalStatus::Open, true));
    ASSERT_TRUE(processEventsUntil([&] { return state->goalStore().goals().size() == 1; }));
    // Read from the database right after the page has gone, with no events run in between, so the
    // saving must be complete by the time the view is destroyed.
    const auto title = [&] {
        return state->db().dbWriter().read(
            [&](Database& db) { return wendril::Records::fetchByKey<Goal>(db, "g-1")->description; });
    };
    for (const bool refused : {false, true}) {
        if (refused)
            state->db().dbWriter().write([](Database& db) {
                // Makes SQLite refuse any change of a goal's description and leaves other writes
                // alone. It is added in the second round, after the first rename has been saved.
                db.execute(QStringLiteral("CREATE TRIGGER refuse_goal BEFORE UPDATE OF description ON goal "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
            });
        const QString typed = refused ? "Run a marathon" : "Run a half marathon";
        auto view = showToday();
        FocusGoalChip* chip = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            auto* row = view->findChild<FocusGoalsRow*>();
            chip = row ? row->chip("g-1") : nullptr;
            return chip != nullptr;
        }));
        ASSERT_TRUE(design::runAccessibilityAction(chip, "Rename"));
        auto* row = view->findChild<FocusGoalsRow*>();
        // The field gets the keyboard a little after it appears, and the keys typed next are meant
        // for a field that is really being edited.
        ASSERT_TRUE(processEventsUntil([&] { return row->renameField() && row->renameField()->hasFocus(); }));
        row->renameField()->selectAll();
        QTest::keyClicks(row->renameField(), typed);
        // Destroys the page with the rename still open: neither Return nor Escape has been
        // pressed.
        view.reset();
        if (refused) {
            // The title is still the one saved in the first round.
            EXPECT_NE(title(), typed);
            EXPECT_EQ(toasts(), QStringList{"The goal could not be saved."});
        } else {
            EXPECT_EQ(title(), typed);
            EXPECT_TRUE(toasts().isEmpty());
        }
    }
}

// A click on a part of the window that takes no keyboard ends a chip's
// rename: the draft is saved once and the keys typed next stay out of it.
TEST_F(DayPage, AClickOnEmptySpaceEndsAFocusGoalsRenameAndTheNextKeysStayOut)
{
    insert(wendril::test::goal("g-1", GoalStatus::Open, true));
    ASSERT_TRUE(processEventsUntil([&] { return state->goalStore().goals().size() == 1; }));
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    // A widget beside the page that takes no focus, so a click on it would not move the keyboard
    // by itself.
    QWidget* strip = wendril::test::blankStrip(&host);
    column->addWidget(strip);
    auto* view = new TodayView(window::todayViewSources(*state), design.context, DayChrome{}, &host);
    column->addWidget(view, 1);
    host.resize(900, 740);
    host.show();
    host.activateWindow();
    // The keys go to the display's keyboard holder, so the window must really be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    settle();
    // Found afresh: a saved title builds the row again.
    const auto row = [&] { return view->findChild<FocusGoalsRow*>(); };
    ASSERT_TRUE(processEventsUntil([&] { return row() && row()->chip("g-1"); }));
    // From here on the database keeps a list of the texts written to it. A title saved twice would
    // show up as two entries, which reading the goal alone could not tell.
    state->db().dbWriter().write([](Database& db) { wendril::test::recordStoredTexts(db); });
    const auto stored = [&] {
        return state->db().dbWriter().read([](Database& db) { return wendril::test::storedTexts(db); });
    };

    // The page takes the keyboard on a click of its own: the empty space is
    // a strip beside it.
    QStringList expected;
    // Each round brings its own text and mouse button, so the rename is ended in more than one
    // way.
    for (const wendril::test::EmptySpaceClick& c :
        wendril::test::emptySpaceClicks(QStringLiteral("Run a 10k"), QStringLiteral("Run a half marathon"))) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(processEventsUntil([&] { return row() && row()->chip("g-1"); }));
        ASSERT_TRUE(design::runAccessibilityAction(row()->chip("g-1"), "Rename"));
        ASSERT_TRUE(processEventsUntil([&] { return row()->renameField() && row()->renameField()->hasFocus(); }));
        row()->renameField()->selectAll();
        wendril::test::typeOnTheDisplay(c.typed);
        // Makes sure of the premise: if the strip took the keyboard, the field would lose it
        // anyway and the test would show nothing.
        ASSERT_TRUE(wendril::test::takesNoKeyboard(strip));
        QTest::mouseClick(strip, c.button, {}, strip->rect().center());
        // Typed after the click. If the field still had the keyboard, these letters would end up
        // in the draft.
        wendril::test::typeOnTheDisplay(QStringLiteral("xyz"));
        // The list grows by one entry a round and is compared as a whole, so a late write from an
        // earlier round is caught as well.
        expected << QStringLiteral("goal: ") + c.typed;
        ASSERT_TRUE(processEventsUntil([&] { return stored() == expected && row() && !row()->renameField(); }))
            << stored().join(u'|').toStdString();
        // The condition is never met, so this simply lets events run for 50 before looking whether
        // a second save has come in.
        processEventsUntil([] { return false; }, 50);
        EXPECT_EQ(stored(), expected) << "saved again, or with the keys typed after the click";
        EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            << "the keys went to " << wendril::test::keyboardHolder();
    }
}

// A line serves the goal of its own task before its project's goal, even
// when its own goal is no focus goal.
TEST_F(DayPage, ALineServesItsTasksOwnGoalBeforeItsProjectsFocusGoal)
{
    // Both tasks are in the project that serves g-focus, but this one also names g-other, which is
    // not in focus.
    WendrilTask own = inProject(task("own"), "pr");
    own.goalId = QStringLiteral("g-other");
    insert(wendril::test::goal("g-focus", GoalStatus::Open, true), wendril::test::goal("g-other"),
        project("pr", QStringLiteral("g-focus")), own, inProject(task("plain"), "pr"));
    ASSERT_TRUE(processEventsUntil([&] { return state->goalStore().goals().size() == 2; }));
    state->taskStore().place(QStringLiteral("own"), DayPageSection::big3, day());
    state->taskStore().place(QStringLiteral("plain"), DayPageSection::big3, day());
    ASSERT_TRUE(waitForBig3(2));
    ASSERT_EQ(big3Ids(), (std::vector<QString>{"own", "plain"}));
    auto view = showToday();
    FocusGoalChip* chip = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        auto* row = view->findChild<FocusGoalsRow*>();
        chip = row ? row->chip("g-focus") : nullptr;
        return chip != nullptr;
    }));
    EXPECT_EQ(chip->accessibleName(), "Goal g-focus, on line 2");
    EXPECT_EQ(chip->toolTip(), "Goal g-focus\nOn line 2");
}

// Every item of a focus goal chip's menu, opened with a right-click on the
// chip and clicked where it is drawn, with its effect.
TEST_F(DayPage, EveryItemOfAFocusGoalChipsMenuClickedDoesWhatItSays)
{
    // Gives a copy of the goal as the store has it now, or nullopt when the store no longer holds
    // it.
    const auto goal = [this](const QString& id) -> std::optional<Goal> {
        for (const Goal& g : state->goalStore().goals())
            if (g.id == id)
                return g;
        return std::nullopt;
    };
    struct Case {
        const char* item;
        std::function<bool(FocusGoalsRow* row, const QString& id)> done;  // the row is gone with the last focus goal
    };
    // Each check has to be false before the click and true after it. "Done" accepts a goal that
    // has left the store as well as one still there with the status Done.
    const Case cases[] = {
        {"Rename", [](FocusGoalsRow* row, const QString& id) {
             return row && row->renameField() && row->renameField()->text() == QStringLiteral("Goal ") + id;
         }},
        {"Remove from focus", [&](FocusGoalsRow*, const QString& id) { return goal(id) && !goal(id)->isFocus; }},
        {"Done", [&](FocusGoalsRow*, const QString& id) { return !goal(id) || goal(id)->status == GoalStatus::Done; }},
        {"Open Goals", [this](FocusGoalsRow*, const QString&) { return state->sidebar().isGoalsOpen(); }},
    };
    // Filled from the menu itself when it first opens. Each item clicked is struck off, and
    // whatever is left at the end fails the test, so an item added to the menu needs a row in the
    // table.
    QStringList uncovered;
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // A new goal for each item, g-1 to g-4, since an item may finish its goal or take it out
        // of focus.
        const QString id = QStringLiteral("g-%1").arg(++made);
        insert(wendril::test::goal(id, GoalStatus::Open, true));
        ASSERT_TRUE(processEventsUntil([&] { return goal(id).has_value(); }));
        // The goals are closed before each round, so that "Open Goals" has something to change.
        state->sidebar().setGoalsOpen(false);
        auto view = showToday();
        FocusGoalsRow* row = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            row = view->findChild<FocusGoalsRow*>();
            return row && row->chip(id);
        }));
        ASSERT_FALSE(c.done(row, id)) << "done before the click";
        menuclicks::rightClick(row->chip(id));
        QMenu* menu = menuclicks::named(menuclicks::openMenu(), "focusGoalMenu");
        ASSERT_TRUE(menu);
        if (uncovered.isEmpty()) {
            uncovered = menuclicks::itemPaths(menu);
            EXPECT_EQ(uncovered, (QStringList{"Rename", "Remove from focus", "Done", "Open Goals"}));
            // The item shows the same keys that the shortcut table holds for going to the goals.
            EXPECT_EQ(menuclicks::actionAt(menu, "Open Goals")->shortcut(),
                design::Shortcuts::keys(design::ShortcutId::GoGoals));
        }
        ASSERT_TRUE(menuclicks::choose(menu, QString::fromUtf8(c.item)));
        // The row may be null by now, because with the last focus goal the row goes too. The
        // checks have to cope with that.
        EXPECT_TRUE(processEventsUntil([&] {
            row = view->findChild<FocusGoalsRow*>();
            return c.done(row, id);
        }));
        // Waited for, so that the next round's openMenu() cannot find this round's menu.
        EXPECT_TRUE(processEventsUntil([] { return !menuclicks::openMenu(); })) << "the menu closes";
        uncovered.removeAll(QString::fromUtf8(c.item));
        // The goal leaves the focus for the next row's.
        state->goalStore().setFocus(id, false);
    }
    EXPECT_EQ(uncovered, QStringList{}) << "items of the menu without a row";
}

// A chip's hover eases in and out over a tenth of a second (at once with
// motion reduced); its title is edited in a field on the input fill with the
// goal's mark beside it.
TEST_F(DayPage, AFocusGoalChipEasesItsHoverAndIsRenamedInItsOwnField)
{
    insert(wendril::test::goal("g-1", GoalStatus::Open, true));
    ASSERT_TRUE(processEventsUntil([&] { return state->goalStore().goals().size() == 1; }));
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        design.reduceMotion = reduced;
        auto view = showToday();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        auto* row = view->findChild<FocusGoalsRow*>();
        ASSERT_TRUE(row);
        FocusGoalChip* chip = row->chip("g-1");
        ASSERT_TRUE(chip);
        // The fill with the pointer elsewhere, kept to show that the chip comes back to exactly
        // this colour.
        const QColor rest = chip->fill();
        int steps = 0;
        // Counts the steps of the fade, so the test sees that it ran over several frames and not
        // in one jump.
        QObject::connect(&chip->hover(), &design::HoverFade::amountChanged, chip, [&steps] { ++steps; });
        QTest::mouseMove(view.get(), chip->mapTo(view.get(), chip->rect().center()));
        ASSERT_TRUE(chip->hover().isHovered());
        if (!reduced) {
            EXPECT_LT(chip->hover().amount(), 1.0) << "the hover eases in";
            ASSERT_TRUE(processEventsUntil([&] { return !chip->hover().isAnimating(); }));
            // A tenth of a second divided by the length of a frame: with frames of 16 ms that is 6
            // in whole numbers, so 5 to 8 steps pass. The margin allows for the first and last
            // frame.
            EXPECT_GE(steps, 100 / FrameAnimationDriver::frameMilliseconds - 1);
            EXPECT_LE(steps, 100 / FrameAnimationDriver::frameMilliseconds + 2);
        }
        EXPECT_EQ(chip->hover().amount(), 1.0);
        EXPECT_GT(chip->fill().alphaF(), rest.alphaF());
        // Near the bottom left corner of the page, well away from the chip.
        QTest::mouseMove(view.get(), QPoint(2, view->height() - 2));
        ASSERT_TRUE(processEventsUntil([&] { return chip->hover().amount() == 0.0; }));
        EXPECT_EQ(chip->fill(), rest);
    }

    auto view = showToday();
    auto* row = view->findChild<FocusGoalsRow*>();
    ASSERT_TRUE(row);
    ASSERT_TRUE(design::runAccessibilityAction(row->chip("g-1"), "Rename"));
    ASSERT_TRUE(row->renameField());
    // The field takes the keyboard once it is laid out.
    ASSERT_TRUE(processEventsUntil([&] { return row->renameField() && row->renameField()->hasFocus(); }));
    // The box and its field are laid out in nested layouts, and each can ask for another pass, so
    // the places below are read after several.
    for (int level = 0; level < 4; ++level)
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget* box = row->renameField()->parentWidget();
    ASSERT_NE(box, row) << "the field sits in a box of its own";
    auto* mark = box->findChild<design::SymbolView*>();
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->symbol(), "scope");
    const QRect field = row->renameField()->geometry();
    EXPECT_EQ(mark->x(), 6);
    // QRect's right() is the last pixel inside, hence the 1 added before the gap of 4. A mark 12
    // wide at 6 ends at 17, and the field starts at 22.
    EXPECT_EQ(field.left(), mark->geometry().right() + 1 + 4);
    EXPECT_EQ(field.top(), 3);
    // bottom() is also the last pixel inside, so the 1 taken off leaves the true space below the
    // field: 3, the same as above it.
    EXPECT_EQ(box->height() - field.bottom() - 1, 3);
    const QImage shot = box->grab().toImage();
    // At x 3 the picture shows the box's own fill, left of the mark that begins at 6.
    EXPECT_EQ(QColor(shot.pixel(3, shot.height() / 2)).rgb(),
        design.context.color(design.context.palette().bgInput).rgb());
    // Makes the style apply now, so the palette read next is the one the field is drawn with.
    row->renameField()->ensurePolished();
    EXPECT_EQ(row->renameField()->palette().color(QPalette::Text).rgb(),
        design.context.color(design.context.palette().textPrimary).rgb());
}

// Opens the calendar with the mouse and picks a day in it: the calendar is closed when choose()
// returns, and the viewed day is set.
TEST_F(DayPage, TheMonthCalendarPicksADayAndClosesFirst)
{
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Today));
    DayToolbarView toolbar(window::dayToolbarSources(*state), design.context, DayChrome{}, {});
    pickers::SharedCalendarView* month = openTitleCalendar(toolbar);
    ASSERT_TRUE(month);
    // Opened by a click, the calendar does not listen to the arrow keys. Opened with Return it
    // does, as the last test shows.
    EXPECT_FALSE(month->isKeyboardNavEnabled());
    // The day's start is a moment in time, so it is turned into the calendar's time zone before
    // its date is taken. In another zone the same moment could fall on the day before.
    const QDate target = day(4).toTimeZone(calendar.timeZone()).date();
    month->choose(target);
    EXPECT_FALSE(toolbar.header()->isCalendarOpen());
    EXPECT_EQ(state->sidebar().viewedDay(), day(4));
}

// The title's month calendar has the calendar's own size, the one it has
// in every popover: seven columns of whole day cells, never squeezed.
TEST_F(DayPage, TheTitlesMonthCalendarHasTheCalendarsOwnSize)
{
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Today));
    DayToolbarView toolbar(window::dayToolbarSources(*state), design.context, DayChrome{}, {});
    pickers::SharedCalendarView* month = openTitleCalendar(toolbar);
    ASSERT_TRUE(month);
    using pickers::SharedCalendarView;
    EXPECT_EQ(month->size(), QSize(SharedCalendarView::preferredWidth,
                                  SharedCalendarView::headerHeight + SharedCalendarView::gridHeight));
    // The width without both insets, shared by seven columns: a day's cell is at least as wide as
    // a row is high.
    EXPECT_GE((month->width() - 2 * SharedCalendarView::inset) / 7, SharedCalendarView::rowHeight);

    // In the popover's fixed 320 by 380 frame, whole, on bgPrimary.
    const design::Popover* popover = toolbar.header()->calendarPopover();
    EXPECT_EQ(popover->content()->size(), QSize(320, 380));
    // The month's rectangle in the popover's own coordinates, so that contains() can tell whether
    // any of it is cut off.
    const QRect inFrame(month->mapTo(popover->content(), QPoint(0, 0)), month->size());
    EXPECT_TRUE(popover->content()->rect().contains(inFrame)) << inFrame.x() << "," << inFrame.y();
    EXPECT_EQ(popover->fill(), design.context.color(design.context.palette().bgPrimary));
}

// While the first download runs, the slot holds a quiet 32-point row at its
// leading edge: the spinner first, then "Getting your tasks…" centred on it.
TEST_F(DayPage, TheDayOneSlotWaitsOnALeadingRow)
{
    // The slot is built by itself and told to wait, so no download has to be running.
    DayOneSlotView slot(state->integrationManager(), state->settling(), clock, design.context,
        TodayHeader::DayOne::Slot::waiting());
    slot.resize(600, 200);
    slot.show();
    settle();
    auto* line = slot.findChild<QWidget*>(QStringLiteral("DayOneWaitingLine"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->height(), 32);
    EXPECT_EQ(line->x(), FirstPageLine::ruleInset) << "under the lines' titles";
    auto* spinner = line->findChild<design::Spinner*>();
    auto* text = line->findChild<design::ElidedLabel*>();
    ASSERT_TRUE(spinner && text);
    EXPECT_EQ(spinner->x(), 0);
    // The text starts 8 after the spinner's last pixel.
    EXPECT_EQ(text->x(), spinner->geometry().right() + 1 + 8);
    EXPECT_EQ(text->text(), EmptyStateCopy::gettingTasks);
    EXPECT_NEAR(text->geometry().center().y(), line->height() / 2.0, 1);
    EXPECT_NEAR(spinner->geometry().center().y(), line->height() / 2.0, 1);
}

// Takes the slot through its states in one sitting: asking for a service, counting an import,
// asking again after a failure and stepping aside for a task.
TEST_F(DayPage, TheDayOneSlotAsksWhereTasksLiveAndCountsTheImport)
{
    startOnDayOne();
    ASSERT_TRUE(state->settling().isDayOne());
    // While the first download is awaited the slot would wait instead of asking, so that is ruled
    // out first.
    ASSERT_FALSE(state->session().isAwaitingFirstPull());
    auto view = showToday();
    DayOneSlotView* slot = view->page()->dayOneSlot();
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->slot(), TodayHeader::DayOne::Slot::connect());
    // Things 3 is not on this computer and TickTick cannot sign in here:
    // two services, in order.
    QStringList names;
    for (DayOneProviderButton* button : slot->buttons())
        names << button->accessibleName();
    EXPECT_EQ(names, QStringList({"Connect Todoist", "Connect Linear"}));

    // A click starts that service's sign-in (no browser opens here, so it
    // fails and asks again); the slot counts what arrives from an import.
    QTest::mouseClick(slot->buttons().front(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return state->integrationManager().error("todoist").has_value(); }));
    // Syncs are stamped by the system clock: the import runs until a sync
    // after its start has ended.
    state->settling().setDayOneImport(
        DaySettling::DayOneImport{IntegrationProvider::Todoist, QDateTime::currentDateTimeUtc().addSecs(3600)});
    settle();
    ASSERT_TRUE(view->page()->dayOneSlot());
    // The count starts at 0 with the import, before anything has arrived.
    EXPECT_EQ(view->page()->dayOneSlot()->importLine(), "0 tasks from Todoist");
    WendrilTask first = task("i-1");
    first.integrationType = QStringLiteral("todoist");
    WendrilTask other = task("i-2");
    // From another service, so it must not be counted. With it the line would say 2 tasks.
    other.integrationType = QStringLiteral("linear");
    insert(first, other);
    ASSERT_TRUE(processEventsUntil([&] {
        settle();
        return view->page()->dayOneSlot() && view->page()->dayOneSlot()->importLine() == "1 task from Todoist";
    }));

    // A failed connection ends its own import and asks again.
    view->page()->dayOneSlot()->connectProvider(IntegrationProvider::Things);
    // Things cannot connect on this computer, so the import that the slot began for it is cleared
    // as soon as the failure is known.
    ASSERT_TRUE(processEventsUntil([&] { return !state->settling().dayOneImport(); }));
    settle();
    ASSERT_TRUE(view->page()->dayOneSlot());
    EXPECT_EQ(view->page()->dayOneSlot()->slot(), TodayHeader::DayOne::Slot::connect());
    // The slot itself asks again, and no toast is put up for a failed connection.
    EXPECT_TRUE(toasts().isEmpty());

    // A task on the first line steps the slot aside.
    insertTasks({"a"});
    state->taskStore().place(QStringLiteral("a"), DayPageSection::big3, day());
    ASSERT_TRUE(waitForBig3(1));
    settle();
    EXPECT_FALSE(view->page()->dayOneSlot());
}

// One service's connection failing while another's import runs leaves that
// import counting: a failure ends only its own service's import.
TEST_F(DayPage, AFailedConnectionLeavesAnotherServicesImportRunning)
{
    startOnDayOne();
    auto view = showToday();
    DayOneSlotView* slot = view->page()->dayOneSlot();
    ASSERT_TRUE(slot);
    // Linear's import begins just as the Things connection's failure is
    // stored, before the slot hears of the failure.
    const DaySettling::DayOneImport linear{IntegrationProvider::Linear, QDateTime::currentDateTimeUtc().addSecs(3600)};
    // The slot is already there when this is connected. The view is the context object, so the
    // connection ends with it.
    QObject::connect(&state->integrationManager(), &IntegrationManager::errorsChanged, view.get(),
        [&](const QString& provider) {
            // The signal names the service but not whether it now has an error, so the stored
            // error is asked for before Linear's import is begun.
            if (provider == QStringLiteral("things") && state->integrationManager().error(provider))
                state->settling().setDayOneImport(linear);
        });
    slot->connectProvider(IntegrationProvider::Things);
    ASSERT_TRUE(processEventsUntil([&] { return state->integrationManager().error("things").has_value(); }));
    settle();
    // The same service and the same start: the import was neither ended nor replaced by another.
    EXPECT_EQ(state->settling().dayOneImport(), std::optional(linear));
    ASSERT_TRUE(view->page()->dayOneSlot());
    EXPECT_EQ(view->page()->dayOneSlot()->importLine(), "0 tasks from Linear");
}

// The markers typed into a title are taken out of its text and shown as chips in the order in
// which they were written.
TEST_F(DayPage, AFilledLineShowsItsMarkerChipsAfterTheTitle)
{
    insert(task("m", "Call the bank #call @Ann"));
    state->taskStore().place(QStringLiteral("m"), DayPageSection::big3, day());
    ASSERT_TRUE(waitForBig3(1));
    auto view = showToday();
    FirstPageLine* line = view->page()->lines()->line(0);
    EXPECT_EQ(line->shownTitle(), "Call the bank");
    ASSERT_EQ(line->markerChips().size(), 2u);
    // The places of the chips are worked out as the line is painted, so it is grabbed once before
    // they are read.
    line->grab();
    ASSERT_EQ(line->chipRects().size(), 2u);
    // After the title, inside the line, one after the other.
    const QRectF first = line->chipRects()[0];
    const QRectF second = line->chipRects()[1];
    EXPECT_GT(first.left(), 40);
    EXPECT_GT(second.left(), first.right());
    EXPECT_LT(second.right(), line->width());
    EXPECT_EQ(rows::chipLabel(line->markerChips()[0]), "#call");
}

// A filled line's items stand 12 apart: the title, its chips, then at least
// 32 before the tag or the remove button, whichever comes first.
TEST_F(DayPage, AFilledLinesItemsKeepTheirGaps)
{
    struct Case {
        const char* title;
        bool tagged;
        bool fits;
    };
    // A short title without and with a tag, and one too long for the line's 420. In the last the
    // title has to give way, not the gaps.
    for (const Case& c : {Case{"Call the bank #call", false, true}, Case{"Call the bank #call", true, true},
             Case{"Call the bank about the mortgage and the overdraft and the card #call", true, false}}) {
        SCOPED_TRACE(c.title);
        FirstPageLine line(window::firstPageLineSources(*state), design.context, 1, std::nullopt);
        line.resize(420, 48);
        line.show();
        // Set as initial, so the line is at rest and no landing is under way when it is measured.
        line.setTask(task("g", c.title), true);
        if (c.tagged)
            line.setTag(TodayHeader::Tag::due());
        line.grab();
        ASSERT_EQ(line.chipRects().size(), 1u);
        const QRectF chip = line.chipRects().front();
        // Measured in the line's own title font. The chip should begin one gap of 12 after the
        // text's end.
        const int title = QFontMetrics(design::DSFont::lineTitle()).horizontalAdvance(line.shownTitle());
        // A title too long for the line is cut, so its full width says nothing about where the
        // chip begins.
        if (c.fits) {
            EXPECT_EQ(chip.left(), FirstPageLine::ruleInset + title + 12);
        }
        // Whichever comes first after the chips is the neighbour that the gap of 32 is measured
        // to.
        const int next = c.tagged ? line.tagView()->x() : line.removeButton()->x();
        EXPECT_GE(next - chip.right(), 32);
        if (c.tagged) {
            // The 1 makes up for QRect's right() being the last pixel inside: a tag at 300 that is
            // 60 wide ends at 359, and the button stands at 372.
            EXPECT_EQ(line.tagView()->geometry().right() + 1 + 12, line.removeButton()->x());
        }
    }
}

// A filled line says why its task is there with the suggestion rows' own
// tag: a task due by the day's end wears the red "Due" chip.
TEST_F(DayPage, AFilledLineWearsTheSuggestionTagOfItsTask)
{
    WendrilTask due = task("d", "Renew passport");
    // 10:00 of the active day, so the deadline falls before the day is over.
    due.dueAt = day().addSecs(10 * 3600);
    insert(due, task("p", "Water plants"));
    for (const char* id : {"d", "p"})
        state->taskStore().place(QString::fromLatin1(id), DayPageSection::big3, day());
    ASSERT_TRUE(waitForBig3(2));
    auto view = showToday();
    FirstPageLines* lines = view->page()->lines();
    ASSERT_EQ(lines->line(0)->task()->id, "d");

    suggestions::SuggestionTagView* tag = lines->line(0)->tagView();
    ASSERT_TRUE(tag);
    EXPECT_TRUE(tag->isVisible());
    EXPECT_TRUE(tag->isChip());
    EXPECT_EQ(tag->tag(), TodayHeader::Tag::due());
    // The title has to make room for the tag and not the other way round.
    EXPECT_EQ(tag->size(), tag->sizeHint()) << "the tag keeps its natural width";
    // Between the title and the remove button, inside the line.
    EXPECT_EQ(tag->geometry().right() + 1 + 12, lines->line(0)->removeButton()->x());
    EXPECT_GT(tag->x(), 40);

    // Placed in the same way but without a deadline or a goal, so there is nothing for a tag to
    // say.
    EXPECT_FALSE(lines->line(1)->tagView()) << "a task on the page for no reason of its own has no tag";
    EXPECT_FALSE(lines->line(2)->tagView());
}

// The due tag is for an open task whose deadline falls by the day's end:
// one already past it wears it, one due the next day and one let go (still
// on the page, struck through) do not. Two lines at a time: a third would
// fill the Big 3 and settle the day, which puts the lines away.
TEST_F(DayPage, AFilledLineIsTaggedDueOnlyWhileItsTaskIsOpenAndDueByTheDaysEnd)
{
    WendrilTask letGo = task("c", "Renew passport");
    letGo.dueAt = day().addSecs(10 * 3600);
    WendrilTask overdue = task("o", "File the return");
    overdue.dueAt = day().addDays(-1).addSecs(10 * 3600);
    WendrilTask tomorrow = task("t", "Book the dentist");
    tomorrow.dueAt = day().addDays(1).addSecs(10 * 3600);
    insert(letGo, overdue, tomorrow);
    // A finished task is never placed: the task takes its line while open
    // and, let go afterwards, stays on it.
    state->taskStore().place(QStringLiteral("c"), DayPageSection::big3, day());
    ASSERT_TRUE(waitForBig3(1));
    // The store answers with one of several results. Change is the one that says the task was
    // really let go.
    ASSERT_TRUE(std::holds_alternative<TaskWrites::Change>(state->taskStore().cancelTask("c")));
    // Waits for the plan to hold the task as cancelled. The count alone would already be right
    // before the change arrives.
    ASSERT_TRUE(processEventsUntil([&] {
        settle();
        const std::vector<WendrilTask>& big3 = state->todayVM().plan().big3;
        return big3.size() == 1 && big3.front().canceled;
    }));
    auto view = showToday();
    // Three answers: tagged, not tagged, and nullopt when the lines are gone or the task is on
    // none of them. Since nullopt equals neither true nor false, a missing line cannot pass for
    // one without a tag.
    const auto dueTagged = [&](const QString& id) -> std::optional<bool> {
        FirstPageLines* lines = view->page()->lines();
        if (!lines)
            return std::nullopt;
        for (int i = 0; i < 3; ++i) {
            FirstPageLine* line = lines->line(i);
            if (line->task() && line->task()->id == id) {
                suggestions::SuggestionTagView* tag = line->tagView();
                return tag && tag->isVisible() && tag->tag() == TodayHeader::Tag::due();
            }
        }
        return std::nullopt;
    };
    struct Case {
        const char* id;
        bool due;
    };
    for (const Case& c : {Case{"o", true}, Case{"t", false}}) {
        const QString id = QString::fromLatin1(c.id);
        SCOPED_TRACE(c.id);
        state->taskStore().place(id, DayPageSection::big3, day());
        ASSERT_TRUE(waitForBig3(2));
        ASSERT_EQ(dueTagged(id), c.due);
        EXPECT_EQ(dueTagged("c"), false) << "a task let go wears no due tag";
        // Frees the second line for the next task, so the Big 3 stays below three and the lines
        // stay on screen.
        state->taskStore().unplace(id);
        ASSERT_TRUE(waitForBig3(1));
    }
}

// A line names the focus goal its task serves as the suggestion rows do: the
// task's own goal, or its project's when its own goal is gone.
TEST_F(DayPage, AFilledLineWearsItsProjectsGoalWhenItsOwnGoalIsGone)
{
    // Names the project as the task's parent and gives the task a goal of its own, which need not
    // exist.
    const auto inProject = [this](const QString& id, const QString& goalId) {
        WendrilTask t = task(id, "Task " + id);
        t.goalId = goalId;
        t.parentableType = QStringLiteral("Project");
        t.parentableId = QStringLiteral("pr");
        return t;
    };
    // No goal g-deleted is saved, so the first task points at one that is gone. The project serves
    // g-1, which is in focus.
    insert(wendril::test::goal("g-1", GoalStatus::Open, /*focus=*/true), wendril::test::goal("g-2"),
        wendril::test::project("pr", QStringLiteral("g-1")), inProject("gone", "g-deleted"),
        inProject("own", "g-2"));
    for (const char* id : {"gone", "own"})
        state->taskStore().place(QString::fromLatin1(id), DayPageSection::big3, day());
    ASSERT_TRUE(waitForBig3(2));
    ASSERT_TRUE(processEventsUntil([&] { return state->goalStore().goals().size() == 2; }));
    auto view = showToday();
    FirstPageLines* lines = view->page()->lines();
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->line(0)->task()->id, "gone");
    // The goals can reach the page after the plan does, so the tag is waited for.
    ASSERT_TRUE(processEventsUntil([&] { return lines->line(0)->tagView() != nullptr; }))
        << "the project's focus goal";
    EXPECT_EQ(lines->line(0)->tagView()->tag(), TodayHeader::Tag::goal("Goal g-1"));
    EXPECT_FALSE(lines->line(1)->tagView()) << "its own goal, which is no focus goal";
}


// The day title, the due chip and the event pills are Tab stops, ringed in
// both schemes where the keyboard is, and they do by the keys what a click
// does: Return or Space on the title opens the month calendar, whose arrows
// then move its day and Return picks it; Space on the chip shows the
// deadlines; Return on a pill opens its event's link.
TEST_F(DayPage, TheDayTitleTheDueChipAndTheEventPillsWorkByTheKeysWithARing)
{
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Today));
    CalendarEvent standup;
    standup.id = "standup";
    standup.summary = "Standup";
    // Times are counted from the active day's start, so both events fall on the day that the strip
    // shows.
    standup.startAt = day().addSecs(9 * 3600);
    standup.endAt = day().addSecs(10 * 3600);
    standup.htmlLink = "https://example.com/standup";
    CalendarEvent lunch = standup;
    lunch.id = "lunch";
    lunch.summary = "Lunch";
    lunch.startAt = day().addSecs(12 * 3600);
    lunch.endAt = day().addSecs(13 * 3600);
    lunch.htmlLink = "https://example.com/lunch";
    insert(standup, lunch);
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        // Set before the widgets are built in each round, and the accent is read afterwards, so
        // that it is the one of this scheme.
        design.context.setScheme(scheme);
        const QColor accent = design.context.color(design.context.palette().accentPrimary);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* toolbar = new DayToolbarView(window::dayToolbarSources(*state), design.context, DayChrome{}, {}, &window);
        column->addWidget(toolbar);
        CalendarStripView::Inputs inputs;
        inputs.dueCount = 2;
        int dueTaps = 0;
        inputs.onDueTap = [&] { ++dueTaps; };
        auto* strip = new CalendarStripView(state->db(), state->clock(), state->calendarSource(), design.context, inputs, &window);
        QList<QUrl> opened;
        // Collects the links instead of handing them to a browser, so the test can compare what
        // was opened.
        strip->setOpenUrl([&](const QUrl& url) { opened << url; });
        column->addWidget(strip);
        column->addStretch(1);
        window.resize(900, 200);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The strip reads its events from the database by way of the event loop, so the pills
        // appear a little later.
        ASSERT_TRUE(processEventsUntil([&] { return strip->pills().size() == 2; }));
        settle();

        // Tab walks the window until the control has the keyboard; its ring
        // is read against its picture once the keyboard has moved on.
        const auto tabTo = [&](QWidget* control) {
            // At most 20 steps, so a control that Tab cannot reach makes the test fail instead of
            // running on for ever. When nothing has the keyboard yet, the key goes to the window.
            for (int step = 0; step < 20 && !control->hasFocus(); ++step)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
            return control->hasFocus();
        };
        // Two pictures of the same place, with the keyboard there and after Tab has moved it on:
        // what differs in the accent colour is the ring. The answer is the number of sides that
        // have it.
        const auto ringed = [&](QWidget* control) {
            settle();
            const QImage with = pictureAround(control);
            QTest::keyClick(control, Qt::Key_Tab);
            settle();
            const int sides = ringSides(with, pictureAround(control), accent);
            // Given back with a keyboard reason, so that the control is again in the state that
            // Tab had left it in.
            control->setFocus(Qt::BacktabFocusReason);
            settle();
            return sides;
        };

        QWidget* title = toolbar->header()->titleElement();
        ASSERT_TRUE(tabTo(title)) << "Tab never reached the day title";
        EXPECT_EQ(ringed(title), 4) << "no ring round the day title";
        QTest::keyClick(title, Qt::Key_Return);
        ASSERT_TRUE(processEventsUntil([&] { return toolbar->header()->isCalendarOpen(); })) << "Return did not open the calendar";
        pickers::SharedCalendarView* month = toolbar->header()->monthCalendar();
        ASSERT_TRUE(month);
        EXPECT_TRUE(month->isKeyboardNavEnabled());
        // Return opens the calendar, and its grid then takes the keyboard. The arrows below are
        // sent to whatever holds it.
        ASSERT_TRUE(processEventsUntil([&] { return month->grid()->hasFocus(); }));
        const QDate today = day().toTimeZone(calendar.timeZone()).date();
        ASSERT_EQ(month->keyboardFocusedDate(), today);
        // Two steps to the right from today, so Return picks the day after tomorrow, day(2).
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        EXPECT_EQ(month->keyboardFocusedDate(), today.addDays(2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(processEventsUntil([&] { return state->sidebar().viewedDay() == day(2); })) << "Return did not pick the day";
        EXPECT_FALSE(toolbar->header()->isCalendarOpen());
        state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Today));
        // The pick left the page two days on, so two steps back bring it to today again, which the
        // next scheme's round starts from.
        state->sidebar().navigateDay(-2);
        settle();

        ASSERT_TRUE(strip->dueChip());
        ASSERT_TRUE(tabTo(strip->dueChip())) << "Tab never reached the due chip";
        EXPECT_EQ(ringed(strip->dueChip()), 4) << "no ring round the due chip";
        QTest::keyClick(strip->dueChip(), Qt::Key_Space);
        EXPECT_EQ(dueTaps, 1);

        // The pills stand in the order of their start times, so the second is lunch and its link
        // is the one expected.
        CalendarEventPill* second = strip->pills()[1];
        ASSERT_TRUE(tabTo(second)) << "Tab never reached the second pill";
        EXPECT_EQ(ringed(second), 4) << "no ring round a pill";
        QTest::keyClick(second, Qt::Key_Return);
        // Exactly one link: Tab passing over the pills and the taking of pictures have opened
        // nothing.
        EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.com/lunch")});
    }
}

}  // namespace
}  // namespace wendril::test
