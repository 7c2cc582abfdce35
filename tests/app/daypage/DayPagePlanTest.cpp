#include "daypage/CalendarStripView.h"
#include "daypage/DayPlanPage.h"
#include "daypage/DayPlanSectionsView.h"
#include "daypage/DayPromptLine.h"
#include "daypage/DayView.h"
#include "daypage/DayToolbarView.h"
#include "daypage/FutureDayView.h"
#include "daypage/PastDayView.h"
#include "daypage/PastItsDaySheet.h"
#include "daypage/SettleGlide.h"
#include "lists/LazyTaskList.h"
#include "daypage/TodayView.h"

#include "api/ResponseEnvelopes.h"
#include "app/design/DrawnTexts.h"
#include "app/design/DesignFakes.h"
#include "app/design/ScreenshotPixels.h"
#include "app/menus/MenuClicks.h"
#include "app/menus/TaskMenuCases.h"
#include "app/state/SessionFixture.h"
#include "brief/DayStateSentence.h"
#include "database/DatabaseManager.h"
#include "days/DayNavigation.h"
#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "design/DragPayloads.h"
#include "design/Hover.h"
#include "design/SectionHeaderView.h"
#include "design/Tooltip.h"
#include "models/CalendarEvent.h"
#include "models/Goal.h"
#include "models/ProjectPlacement.h"
#include "models/TaskSuggestion.h"
#include "models/WendrilTask.h"
#include "planning/DayPlanBuckets.h"
#include "planning/PastDay.h"
#include "planning/PastItsDay.h"
#include "planning/TodayHeader.h"
#include "platform/Calendar.h"
#include "rows/CheckboxView.h"
#include "rows/PastItsDayRow.h"
#include "rows/TodayTaskRow.h"
#include "sql/Database.h"
#include "state/DaySettling.h"
#include "state/Drops.h"
#include "state/MenuCommands.h"
#include "state/MenuRules.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "stores/FutureDayViewModel.h"
#include "stores/GoalStore.h"
#include "stores/PastItsDayStore.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"
#include "suggestions/SuggestionListView.h"
#include "suggestions/SuggestionRow.h"
#include "support/DelayBounds.h"
#include "support/FrameAnimationDriver.h"
#include "support/Printers.h"
#include "support/WriteFixtures.h"
#include "support/AccessibleTree.h"
#include "viewlogic/EmptyState.h"
#include "viewlogic/ToastManager.h"
#include "viewlogic/FocusGoals.h"
#include "writes/DayPlanWrites.h"
#include "writes/TaskActionHistory.h"
#include "window/DayPageSources.h"

#include <QLayout>
#include <QElapsedTimer>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QWheelEvent>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>
#include <QHelpEvent>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <set>

namespace wendril::test {
namespace {

using namespace daypage;

// --- the pure rules -------------------------------------------------------------------

TEST(DayPageRules, StageOverArrivalBig3SettledAndHolding)
{
    const Calendar calendar(QTimeZone::utc());
    const QDateTime today = utc(2026, 3, 10, 5, 0, 0);
    struct Case {
        int hour, minute;
        int big3;
        bool settled;
        std::optional<TodayHeader::Stage> shown;
        bool beatDone;
        TodayHeader::Stage expected;
    };
    using enum TodayHeader::Stage;
    const Case cases[] = {
        {10, 0, 0, false, std::nullopt, false, FirstPage},
        {16, 59, 2, false, std::nullopt, false, FirstPage},
        {17, 0, 0, false, std::nullopt, false, Settled},   // arrived after wrap-up
        {4, 30, 0, false, std::nullopt, false, Settled},   // the day before's late night
        {10, 0, 3, false, std::nullopt, false, Settled},   // a full Big 3 opens settled
        {10, 0, 3, false, FirstPage, false, FirstPage},    // the beat holds the first page
        {10, 0, 3, false, FirstPage, true, Settled},       // the beat is over
        {10, 0, 3, true, FirstPage, false, Settled},       // already recorded
        {10, 0, 1, true, std::nullopt, false, Settled},    // the settle button
    };
    for (const Case& c : cases) {
        const QDateTime arrival = utc(2026, 3, c.hour < 5 ? 11 : 10, c.hour, c.minute, 0);
        const bool holding = DayStage::isHolding(c.shown, c.big3, c.settled, c.beatDone);
        EXPECT_EQ(TodayHeader::stage(today, today, c.big3, c.settled, holding, arrival, 17, calendar), c.expected)
            << c.hour << ":" << c.minute << " big3 " << c.big3 << " settled " << c.settled;
    }
}

TEST(DayPageRules, InsertionPointFromThePointersHeight)
{
    // Three rows 36 high from the top, then the 8-high tail strip.
    const std::vector<PlanDrops::RowSpan> rows{{0, 36}, {36, 72}, {72, 108}};
    const std::pair<int, std::optional<int>> cases[] = {
        {0, 0}, {10, 0}, {17, 0}, {18, 1}, {35, 1}, {36, 1}, {80, 2}, {100, 3}, {107, 3}, {108, 3}, {115, 3},
        {116, std::nullopt}, {-1, std::nullopt},
    };
    for (const auto& [y, index] : cases)
        EXPECT_EQ(PlanDrops::insertionIndex(y, rows), index) << "y " << y;
    // A tall row has no strip in its middle.
    EXPECT_EQ(PlanDrops::insertionIndex(30, {{0, 60}}), std::nullopt);
    EXPECT_EQ(PlanDrops::insertionIndex(45, {{0, 60}}), 1);
    EXPECT_EQ(PlanDrops::insertionIndex(0, {}), std::nullopt);
}

TEST(DayPageRules, PillStateAndTheEventTheBandScrollsTo)
{
    const Calendar calendar(QTimeZone::utc());
    const auto timed = [](const QString& id, int from, std::optional<int> to) {
        CalendarEvent event;
        event.id = id;
        event.startAt = utc(2026, 3, 10, from, 0, 0);
        if (to)
            event.endAt = utc(2026, 3, 10, *to, 0, 0);
        return event;
    };
    CalendarEvent allDay;
    allDay.id = "all";
    allDay.allDay = true;
    allDay.startDate = "2026-03-10";
    const QDateTime at1030 = utc(2026, 3, 10, 10, 30, 0);
    struct Case {
        CalendarEvent event;
        QDateTime now;
        EventPillState state;
    };
    CalendarEvent untimed;
    untimed.id = "x";
    const Case cases[] = {
        {timed("a", 9, 10), at1030, EventPillState::Past},
        {timed("b", 10, 11), at1030, EventPillState::Current},
        {timed("c", 11, 12), at1030, EventPillState::Future},
        {timed("d", 10, std::nullopt), at1030, EventPillState::Future},  // no end: never over
        {timed("e", 11, std::nullopt), at1030, EventPillState::Future},
        {allDay, at1030, EventPillState::Future},  // never current
        {allDay, utc(2026, 3, 11, 0, 0, 0), EventPillState::Past},
        {untimed, at1030, EventPillState::Future},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EventStrip::pillState(c.event, c.now, calendar), c.state) << c.event.id.toStdString();

    const std::vector<CalendarEvent> sorted
        = EventStrip::sorted({timed("a", 9, 10), timed("c", 11, 12), allDay, timed("b", 10, 11)});
    QStringList order;
    for (const CalendarEvent& event : sorted)
        order << event.id;
    EXPECT_EQ(order, (QStringList{"all", "a", "b", "c"}));
    EXPECT_EQ(EventStrip::currentOrNext(sorted, at1030), "b");
    // An event is current up to its end, included, as its pill shows it.
    EXPECT_EQ(EventStrip::currentOrNext(sorted, utc(2026, 3, 10, 11, 0, 0)), "b");
    EXPECT_EQ(EventStrip::pillState(timed("b", 10, 11), utc(2026, 3, 10, 11, 0, 0), calendar), EventPillState::Current);
    EXPECT_EQ(EventStrip::currentOrNext(EventStrip::sorted({timed("a", 9, 10)}), utc(2026, 3, 10, 10, 0, 0)), "a");
    EXPECT_EQ(EventStrip::currentOrNext(sorted, utc(2026, 3, 10, 8, 0, 0)), "a");
    EXPECT_EQ(EventStrip::currentOrNext(sorted, utc(2026, 3, 10, 12, 5, 0)), std::nullopt);
    EXPECT_EQ(EventStrip::dueLabel(1), "1 deadline due, not planned");
    EXPECT_EQ(EventStrip::dueLabel(2), "2 deadlines due, not planned");
}

TEST(DayPageRules, PastItsDayKeyMap)
{
    using Keys = PastItsDayKeys::Situation;
    using E = PastItsDayKeys::Effect;
    const Keys one{true, false, true, true};
    const Keys none{true, false, false, true};
    const Keys picker{true, true, true, true};
    const Keys elsewhere{false, false, true, true};
    const Keys noLetGo{true, false, true, false};
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        Keys situation;
        E effect;
        std::optional<PastItsDay::Action> action;
    };
    const Case cases[] = {
        {Qt::Key_Down, {}, none, E::Move, {}},
        {Qt::Key_Down, Qt::ShiftModifier, one, E::Extend, {}},
        {Qt::Key_Down, Qt::AltModifier, one, E::PassOn, {}},
        {Qt::Key_Up, Qt::ControlModifier, none, E::Today, PastItsDay::Action::Today},
        {Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, one, E::PassOn, {}},
        {Qt::Key_Escape, {}, none, E::Close, {}},
        {Qt::Key_Escape, Qt::ShiftModifier | Qt::ControlModifier, none, E::Close, {}},
        {Qt::Key_Z, Qt::ControlModifier, none, E::Undo, {}},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, none, E::Redo, {}},
        {Qt::Key_A, Qt::ControlModifier, none, E::SelectAll, {}},
        {Qt::Key_S, {}, one, E::Act, PastItsDay::Action::NewDay},
        {Qt::Key_T, Qt::KeypadModifier, one, E::Act, PastItsDay::Action::Today},
        {Qt::Key_O, {}, one, E::Act, PastItsDay::Action::Someday},
        {Qt::Key_X, {}, one, E::Act, PastItsDay::Action::LetGo},
        {Qt::Key_X, {}, noLetGo, E::PassOn, {}},
        {Qt::Key_S, Qt::ShiftModifier, one, E::PassOn, {}},
        {Qt::Key_S, {}, none, E::PassOn, {}},
        {Qt::Key_Q, {}, one, E::PassOn, {}},
        {Qt::Key_Escape, {}, picker, E::PassOn, {}},
        {Qt::Key_S, {}, elsewhere, E::PassOn, {}},
    };
    for (const Case& c : cases) {
        const PastItsDayKeys::Result result = PastItsDayKeys::resolve(c.key, c.mods, c.situation);
        EXPECT_EQ(result.effect, c.effect) << QKeySequence(c.key | int(c.mods)).toString().toStdString();
        EXPECT_EQ(result.action, c.action) << QKeySequence(c.key | int(c.mods)).toString().toStdString();
    }
}

TEST(DayPageRules, PastRowsBadgesAndTheDaysCounts)
{
    design::test::Design design;
    const struct {
        DayOutcome outcome;
        QString badge;
        QString mark;
    } cases[] = {
        {DayOutcome::moved(utc(2026, 3, 3, 0, 0, 0)), "→ Mar 3", "arrow.right.circle"},
        {DayOutcome::moved(std::nullopt), "→ unscheduled", "arrow.right.circle"},
        {DayOutcome::completed(), "", "checkmark.circle.fill"},
        {DayOutcome{DayOutcome::Kind::doneLate, {}}, "done later", "checkmark.circle.fill"},
        {DayOutcome{DayOutcome::Kind::canceled, {}}, "", "xmark.circle"},
        {DayOutcome{DayOutcome::Kind::carried, {}}, "carried", "circle"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PastDayRules::badge(c.outcome, QLocale(QLocale::English)), c.badge);
        EXPECT_EQ(PastDayRules::markSymbol(c.outcome), c.mark);
    }
    PastDayRecord record;
    for (const DayOutcome& outcome : {DayOutcome::completed(), DayOutcome::completed(),
             DayOutcome{DayOutcome::Kind::doneLate, {}}, DayOutcome::moved(std::nullopt),
             DayOutcome{DayOutcome::Kind::carried, {}}})
        record.entries.push_back(PastDayEntry{"t", "T", outcome, DayPageSection::other, 0, false});
    EXPECT_EQ(PastDayRules::footer(record), "Planned 5 · Done 3 · Moved 1 · Carried 1");
    record.entries.push_back(PastDayEntry{"x", "X", DayOutcome::canceled(), DayPageSection::other, 0, false});
    EXPECT_EQ(PastDayRules::footer(record), "Planned 6 · Done 3 · Moved 1 · Carried 1 · Let go 1")
        << "the parts add up to the planned number";

    // Only a carried task on the unresolved day before gets a checkbox; only
    // moved and carried tasks have a menu.
    int completed = 0;
    PastTaskRow carried(design.context, {"c", "Carried", DayOutcome{DayOutcome::Kind::carried, {}}, {}, 0, false}, true,
        [&] { ++completed; }, [] {});
    ASSERT_TRUE(carried.checkbox());
    QTest::mouseClick(carried.checkbox(), Qt::LeftButton);
    EXPECT_EQ(completed, 1);
    PastTaskRow otherDay(design.context, {"c", "Carried", DayOutcome{DayOutcome::Kind::carried, {}}, {}, 0, false},
        false, [] {}, [] {});
    EXPECT_FALSE(otherDay.checkbox());
    PastTaskRow done(design.context, {"d", "Done", DayOutcome::completed(), {}, 0, false}, true, [] {}, {});
    EXPECT_FALSE(done.checkbox());
    EXPECT_FALSE(done.hasMenu());
}

// --- the pages, on a fresh session ------------------------------------------------------

class DayPagePlan : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        start();
        ASSERT_TRUE(state);
        settle();
    }
    // A settled day with `ids` under Other and a task due today among the
    // suggestions.
    void settleWithADueTask(const QStringList& ids)
    {
        insertTasks(ids);
        for (const QString& id : ids)
            state->taskStore().place(id, DayPageSection::other, day());
        WendrilTask due = task(QStringLiteral("due"), QStringLiteral("Renew passport"));
        due.dueAt = day().addSecs(10 * 3600);
        state->db().dbWriter().write([&](Database& db) { wendril::Records::save(db, due); });
        state->settling().settleDay(day());
        ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().other.size() == size_t(ids.size()); }));
    }
    // One task planned for a day before today: what the past-its-day sheet
    // then shows.
    void insertPassedTask()
    {
        state->db().dbWriter().write([&](Database& db) {
            WendrilTask t = task(QStringLiteral("p1"), QStringLiteral("Passed one"));
            t.plannedAt = utc(2026, 3, 8, 9, 0, 0);
            wendril::Records::save(db, t);
        });
        ASSERT_TRUE(waitFor([&] { return state->pastItsDay().count() == 1; }));
    }
    // Tasks "Passed <id>", each planned for a day before today, and the
    // sheet's list holding them all.
    void insertPassedTasks(const QStringList& ids)
    {
        state->db().dbWriter().write([&](Database& db) {
            for (const QString& id : ids) {
                WendrilTask t = task(id, QStringLiteral("Passed ") + id);
                t.plannedAt = utc(2026, 3, 8, 9, 0, 0);
                wendril::Records::save(db, t);
            }
        });
        ASSERT_TRUE(waitFor([&] { return state->pastItsDay().count() == ids.size(); }));
    }

    void insertTasks(const QStringList& ids)
    {
        state->db().dbWriter().write([&](Database& db) {
            for (const QString& id : ids)
                wendril::Records::save(db, task(id, "Task " + id));
        });
    }
    QDateTime day(int offset = 0) const { return *calendar.startOfDayAfter(state->todayVM().todayAnchor(), offset); }
    void settle() { design::test::spin(20); }
    std::vector<QString> ids(const std::vector<WendrilTask>& tasks) const
    {
        std::vector<QString> out;
        for (const WendrilTask& t : tasks)
            out.push_back(t.id);
        return out;
    }
    bool waitFor(const std::function<bool()>& condition)
    {
        return processEventsUntil([&] {
            settle();
            return condition();
        });
    }
    // Puts each task on yesterday's plan, in its section, as planned that
    // morning, so yesterday's history holds it.
    void planYesterday(const std::vector<std::pair<QString, DayPageSection>>& tasks)
    {
        state->db().dbWriter().write([&](Database& db) {
            for (const auto& [id, section] : tasks)
                DayPlanWrites::place(db, id, section, day(-1), std::nullopt, 0,
                    WriteOrigin::user(day(-1).addSecs(8 * 3600)), std::nullopt, calendar);
        });
    }
    std::unique_ptr<PastDayView> showYesterday()
    {
        auto past = std::make_unique<PastDayView>(window::pastDayViewSources(*state), design.context, DayChrome{}, day(-1));
        past->resize(900, 800);
        past->show();
        return past;
    }
    // Yesterday's page, its Big 3 holding one task left open ("left").
    std::unique_ptr<PastDayView> showYesterdayWithATaskLeftOpen()
    {
        insertTasks({"left"});
        planYesterday({{QStringLiteral("left"), DayPageSection::big3}});
        return showYesterday();
    }
    // The task's row on a past day, right-clicked: its menu, or none.
    QMenu* openPastTaskMenu(PastDayView& past, const QString& id)
    {
        PastTaskRow* row = nullptr;
        if (!waitFor([&] {
                for (PastTaskRow* candidate : past.findChildren<PastTaskRow*>())
                    if (candidate->entry().id == id)
                        row = candidate;
                return row != nullptr;
            }))
            return nullptr;
        menuclicks::rightClick(row);
        return menuclicks::named(menuclicks::openMenu(), "pastTaskMenu");
    }
    std::unique_ptr<TodayView> showToday()
    {
        auto view = std::make_unique<TodayView>(window::todayViewSources(*state), design.context, DayChrome{});
        view->resize(900, 900);
        view->show();
        settle();
        return view;
    }
    // Two tasks, p1 and p2, planned for a day gone by, and the sheet of the
    // tasks past their day presented.
    void presentTwoTasksPastTheirDay()
    {
        state->db().dbWriter().write([&](Database& db) {
            for (const char* id : {"p1", "p2"}) {
                WendrilTask t = task(QString::fromLatin1(id));
                t.plannedAt = utc(2026, 3, 8, 9, 0, 0);
                wendril::Records::save(db, t);
            }
        });
        ASSERT_TRUE(waitFor([&] { return state->pastItsDay().count() == 2; }));
        state->sidebar().setPastItsDayPresented(true);
    }
    // Drags the task ids over a widget at a point and drops them there.
    bool dragAndDrop(QWidget* target, QPoint at, const QStringList& ids, const std::function<void()>& whileOver = {})
    {
        std::unique_ptr<QMimeData> data(design::DragPayloads::tasks(ids));
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        if (whileOver)
            whileOver();
        QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }

    design::test::Design design;
};

// The day is finished when nothing is left open and something was done: a
// plan of let-go tasks alone earns no finish line.
TEST_F(DayPagePlan, TheFinishLineNeedsADoneTaskNotOnlyLetGoOnes)
{
    struct Case {
        const char* name;
        std::vector<bool> done;  // per task: done, else let go
        bool finished;
    };
    const Case cases[] = {
        {"all let go", {false, false}, false},
        {"one done, one let go", {true, false}, true},
        {"all done", {true, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList ids;
        for (size_t i = 0; i < c.done.size(); ++i)
            ids << QString::fromLatin1(c.name).remove(u' ').remove(u',') + QString::number(i);
        insertTasks(ids);
        for (qsizetype i = 0; i < ids.size(); ++i) {
            state->taskStore().place(ids[i], DayPageSection::other, day());
            if (c.done[size_t(i)])
                state->taskStore().toggleCompleteById(ids[i]);
            else
                state->taskStore().cancelTask(ids[i]);
        }
        state->settling().settleDay(day());
        ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().other.size() == size_t(ids.size()); }));
        auto view = showToday();
        ASSERT_EQ(view->page()->stage(), TodayHeader::Stage::Settled);
        DayPromptLine* prompt = view->page()->promptLine();
        EXPECT_EQ(prompt && prompt->prompt() == DayStateSentence::Prompt::finish(), c.finished);
        view.reset();
        state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DELETE FROM task")); });
        ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().other.empty(); }));
    }
}

// The finish line fades in only for a day finished while the page is open:
// a day that is already finished when the page comes to it shows it at once.
TEST_F(DayPagePlan, ADayFinishedBeforeThePageArrivesShowsItsFinishLineAtOnce)
{
    design.reduceMotion = false;
    insertTasks({"open", "done"});
    state->taskStore().place(QStringLiteral("open"), DayPageSection::other, day());
    state->taskStore().place(QStringLiteral("done"), DayPageSection::other, day(1));
    state->taskStore().toggleCompleteById(QStringLiteral("done"));
    state->settling().settleDay(day());
    state->settling().settleDay(day(1));
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().other.size() == 1; }));
    auto view = showToday();
    DayPlanPage* page = view->page();
    ASSERT_EQ(page->stage(), TodayHeader::Stage::Settled);
    EXPECT_FALSE(page->promptLine()) << "today is still open";

    // Midnight passes: the page comes to tomorrow, finished before it came.
    const QDateTime tomorrow = day(1);
    clock.advance(24 * 3600);
    state->todayVM().dayDidChange();
    ASSERT_TRUE(waitFor([&] { return view->page()->data().day == tomorrow && view->page()->promptLine(); }));
    DayPromptLine* prompt = view->page()->promptLine();
    EXPECT_EQ(prompt->prompt(), DayStateSentence::Prompt::finish());
    EXPECT_EQ(prompt->opacity(), 1.0) << "finished before the page came to it: no fade";
}

// A plan finished on the first page was already finished when the page
// settles: the finish line stands there at once, unannounced.
TEST_F(DayPagePlan, APlanFinishedOnTheFirstPageShowsItsFinishLineAtOnceOnceSettled)
{
    design.reduceMotion = false;
    insertTasks({"a"});
    state->taskStore().place(QStringLiteral("a"), DayPageSection::other, day());
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().other.size() == 1; }));
    auto view = showToday();
    ASSERT_EQ(view->page()->stage(), TodayHeader::Stage::FirstPage);
    rows::TodayTaskRow* row = view->page()->sections()->rowsOf(1).value(0);
    ASSERT_TRUE(row && row->hasCheckbox());
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->leadingRect().center().toPoint());
    ASSERT_TRUE(waitFor([&] {
        const std::vector<WendrilTask>& other = state->todayVM().plan().other;
        return other.size() == 1 && other[0].completed;
    }));
    ASSERT_EQ(view->page()->stage(), TodayHeader::Stage::FirstPage);

    state->settling().settleDay(day());
    ASSERT_TRUE(waitFor(
        [&] { return view->page()->stage() == TodayHeader::Stage::Settled && view->page()->promptLine(); }));
    DayPromptLine* prompt = view->page()->promptLine();
    EXPECT_EQ(prompt->prompt(), DayStateSentence::Prompt::finish());
    EXPECT_EQ(prompt->opacity(), 1.0) << "finished before it settled: no fade";
    EXPECT_FALSE(design.announcements.contains(DayStateSentence::finishLine))
        << design.announcements.join(" | ").toStdString();
}

// Both pages stand 18 below the top on the page's own background, with their
// content 12 in from either side.
TEST_F(DayPagePlan, ThePageSitsOnTheSecondaryBackgroundUnderItsTopInset)
{
    insertTasks({"a"});
    state->taskStore().place(QStringLiteral("a"), DayPageSection::big3, day());
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().big3.size() == 1; }));
    auto view = showToday();
    DayPlanPage* page = view->page();
    ASSERT_EQ(page->stage(), TodayHeader::Stage::FirstPage);
    const QPoint list = page->list()->mapTo(page, QPoint(0, 0));
    EXPECT_EQ(list.y(), DayPlanPage::pageTopInset);
    EXPECT_EQ(page->hero()->mapTo(page, QPoint(0, 0)).y(), DayPlanPage::pageTopInset) << "the hero adds no top of its own";
    // The day's question heads the page for a screen reader.
    QAccessibleInterface* question = QAccessible::queryAccessibleInterface(page->hero()->question());
    ASSERT_TRUE(question);
    EXPECT_EQ(question->role(), QAccessible::Heading);
    EXPECT_EQ(question->text(QAccessible::Name), "What would make today a win?");
    const QRect lines(page->lines()->mapTo(page, QPoint(0, 0)), page->lines()->size());
    EXPECT_EQ(lines.left(), list.x() + 12);
    EXPECT_EQ(page->list()->viewport()->width() - (lines.right() + 1 - list.x()), 12);

    // Below the last section and in the inset above it all, where nothing
    // else is drawn, the page's own fill.
    const QRgb fill = design.context.color(design.context.palette().bgSecondary).rgb();
    const QImage shot = page->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, shot.height() - 2)).rgb(), fill);
    EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, DayPlanPage::pageTopInset / 2)).rgb(), fill);

    // Settled, the toolbar takes the place of the hero under the same inset.
    state->settling().settleDay(day());
    ASSERT_TRUE(waitFor([&] { return view->page()->stage() == TodayHeader::Stage::Settled; }));
    ASSERT_TRUE(view->page()->toolbar());
    EXPECT_EQ(view->page()->toolbar()->mapTo(view->page(), QPoint(0, 0)).y(), DayPlanPage::pageTopInset);
}

// Settled, the Big 3 header stands the page's 8 under the top of the
// scroll area when no sentence shows, and right under the day's sentence
// when one does: the sentence's slot adds nothing of its own.
TEST_F(DayPagePlan, TheBig3HeaderStandsUnderTheInsetOrRightUnderTheDaysSentence)
{
    insertTasks({"a"});
    state->taskStore().place(QStringLiteral("a"), DayPageSection::big3, day());
    state->settling().settleDay(day());
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().big3.size() == 1; }));
    auto view = showToday();
    DayPlanPage* page = view->page();
    ASSERT_EQ(page->stage(), TodayHeader::Stage::Settled);
    const auto top = [&](QWidget* widget) { return widget->mapTo(page->list()->viewport(), QPoint(0, 0)).y(); };
    auto* header = page->sections()->findChild<QWidget*>(QStringLiteral("section0"))->findChild<design::SectionHeaderView*>();
    ASSERT_TRUE(header);
    ASSERT_FALSE(page->promptLine());
    EXPECT_EQ(top(header), 8) << "no sentence: the page's inset alone";

    // The one task done: the finish line stands above the Big 3.
    rows::TodayTaskRow* row = page->sections()->rowsOf(0).value(0);
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->leadingRect().center().toPoint());
    ASSERT_TRUE(waitFor([&] { return page->promptLine() && page->promptLine()->isVisible(); }));
    DayPromptLine* prompt = page->promptLine();
    EXPECT_EQ(top(prompt), 8);
    EXPECT_EQ(top(header), top(prompt) + prompt->height()) << "no gap under the sentence";
}

// A click on a box on Today: the page takes the new plan into the row the
// user clicked, so the box eases from the state it showed (reduce motion
// stills the hover only, never this), and the row under the pointer still
// draws its hover once the box is open again.
TEST_F(DayPagePlan, ABoxClickedOnTodayEasesToItsNewStateAndKeepsItsHover)
{
    insertTasks({"a", "b"});
    for (const QString& id : {QStringLiteral("a"), QStringLiteral("b")})
        state->taskStore().place(id, DayPageSection::other, day());
    state->settling().settleDay(day());
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().other.size() == 2; }));
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "motion reduced" : "with motion");
        design.reduceMotion = reduce;
        auto view = showToday();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        DayPlanPage* page = view->page();
        ASSERT_EQ(page->stage(), TodayHeader::Stage::Settled);
        const auto rowOf = [&] { return page->sections()->rowsOf(1).value(0); };
        rows::TodayTaskRow* row = rowOf();
        ASSERT_TRUE(row && row->task().id == "a");
        const QRect box(row->mapTo(view.get(), row->leadingRect().topLeft().toPoint()), row->leadingRect().size().toSize());
        const auto shot = [&] { return view->grab().toImage(); };
        // Just outside the box's left edge, where the checked box's glow
        // grows in with the fill.
        const QPoint glow(box.left() - 2, box.center().y());
        const QPoint border(box.center().x(), box.top());
        const QColor accent = design.context.color(design.context.palette().accentPrimary);

        QTest::mouseMove(view.get(), QPoint(5, view->height() - 5));
        QTest::mouseMove(view.get(), box.center());
        ASSERT_TRUE(processEventsUntil([&] { return row->checkboxHoverAmount() == 1; }));
        const QImage open = shot();
        ASSERT_EQ(open.pixelColor(border), accent) << "the open box under the pointer";
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->leadingRect().center().toPoint());
        ASSERT_TRUE(processEventsUntil([&] { return rowOf() && rowOf()->task().completed; }));
        EXPECT_EQ(rowOf(), row) << "the same row takes its task's new state";
        // The box's frames from the new plan on, 16 ms apart: how far the
        // glow stands out from the row's ground beside it.
        const auto glowOf = [&](const QImage& image) {
            const QColor at = image.pixelColor(glow);
            const QColor ground = image.pixelColor(glow - QPoint(8, 0));
            return std::abs(at.red() - ground.red()) + std::abs(at.green() - ground.green())
                + std::abs(at.blue() - ground.blue());
        };
        std::vector<int> frames{glowOf(shot())};
        for (int i = 0; i < 10; ++i)
            frames.push_back(glowOf(afterAnimationTime(FrameAnimationDriver::frameMilliseconds, shot)));
        const int before = glowOf(open);
        const int checked = frames.back();
        ASSERT_GT(checked, before + 20) << "the checked box's glow";
        EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
            [&](int amount) { return amount > before && amount < before + (checked - before) * 4 / 5; }))
            << "the glow grows in over the ease, not switched on in one frame";

        // Opened again under the pointer: the border draws the hover.
        rows::TodayTaskRow* checkedRow = rowOf();
        QTest::mouseClick(checkedRow, Qt::LeftButton, Qt::NoModifier, checkedRow->leadingRect().center().toPoint());
        ASSERT_TRUE(processEventsUntil([&] { return rowOf() && !rowOf()->task().completed; }));
        const QImage reopened = afterAnimationTime(150, shot);
        EXPECT_EQ(reopened.pixelColor(border), accent) << "the row under the pointer keeps its hover";
        EXPECT_EQ(glowOf(reopened), before);
    }
    QCursor::setPos(QPoint(5000, 5000));  // out of the way of later tests
}

// The strip's due count opens the settled suggestions and glides them into
// the middle of the page (at once with motion reduced).
TEST_F(DayPagePlan, TheDueCountOpensTheSuggestionsAndGlidesToThem)
{
    QStringList ids;
    for (int i = 0; i < 30; ++i)
        ids << QStringLiteral("o%1").arg(i, 2, 10, QLatin1Char('0'));
    settleWithADueTask(ids);
    if (HasFatalFailure())
        return;
    for (const bool reduced : {true, false}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        design.reduceMotion = reduced;
        auto view = showToday();
        DayPlanPage* page = view->page();
        ASSERT_EQ(page->stage(), TodayHeader::Stage::Settled);
        ASSERT_TRUE(page->strip() && page->strip()->dueChip());
        QScrollBar* bar = page->list()->verticalScrollBar();
        ASSERT_EQ(bar->value(), 0);
        QTest::mouseClick(page->strip()->dueChip(), Qt::LeftButton);
        auto* block = page->findChild<QWidget*>(QStringLiteral("day-page-suggestions"));
        ASSERT_TRUE(block);
        const auto centred = [&] {
            const int middle = block->mapTo(page->list()->viewport(), QPoint(0, block->height() / 2)).y();
            return std::abs(middle - page->list()->viewport()->height() / 2) <= 1 || bar->value() == bar->maximum();
        };
        QList<int> seen;
        ASSERT_TRUE(processEventsUntil([&] {
            if (seen.isEmpty() || seen.last() != bar->value())
                seen << bar->value();
            return bar->value() > 0 && centred();
        }, 10000));
        EXPECT_GT(bar->value(), 0);
        if (reduced) {
            EXPECT_LE(seen.size(), 2) << "from the top straight there";
        } else {
            EXPECT_GE(seen.size(), 250 / FrameAnimationDriver::frameMilliseconds - 2) << "through the frames of 0.25 s";
        }
    }
}

// The settled suggestions come and go with a fade (at once with motion
// reduced); a list fading out takes no clicks.
TEST_F(DayPagePlan, TheSettledSuggestionsFadeInAndOutAsTheirLineIsClicked)
{
    settleWithADueTask({QStringLiteral("a")});
    if (HasFatalFailure())
        return;
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        design.reduceMotion = reduced;
        auto view = showToday();
        DayPlanPage* page = view->page();
        ASSERT_EQ(page->stage(), TodayHeader::Stage::Settled);
        auto* line = page->findChild<suggestions::SettledSuggestionsLine*>();
        ASSERT_TRUE(line);
        const auto shown = [&]() -> suggestions::SuggestionListView* {
            return page->findChild<suggestions::SuggestionListView*>();
        };
        const auto opacity = [](QWidget* widget) {
            auto* shade = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
            return shade ? shade->opacity() : 1.0;
        };
        ASSERT_FALSE(shown());

        QTest::mouseClick(line, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return shown() != nullptr; }));
        suggestions::SuggestionListView* list = shown();
        if (!reduced) {
            EXPECT_LT(opacity(list), 1.0) << "it fades in";
        }
        ASSERT_TRUE(processEventsUntil([&] { return opacity(list) == 1.0; }));

        QTest::mouseClick(line, Qt::LeftButton);
        QPointer<QWidget> leaving = list;
        if (!reduced) {
            ASSERT_TRUE(processEventsUntil([&] { return !leaving || opacity(leaving) < 1.0; }));
            if (leaving) {
                EXPECT_TRUE(leaving->testAttribute(Qt::WA_TransparentForMouseEvents));
            }
        }
        ASSERT_TRUE(processEventsUntil([&] { return !leaving; })) << "the closed list goes";
    }
}

TEST_F(DayPagePlan, ADropBetweenRowsLandsThereAndTheLineShowsWhereWhileOver)
{
    insertTasks({"a", "b", "c", "n"});
    for (const char* id : {"a", "b", "c"})
        state->taskStore().place(QString::fromLatin1(id), DayPageSection::other, day());
    state->settling().settleDay(day());
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().other.size() == 3; }));
    auto view = showToday();
    ASSERT_EQ(view->page()->stage(), TodayHeader::Stage::Settled);
    DayPlanSectionsView* sections = view->page()->sections();
    ASSERT_TRUE(sections);
    QWidget* list = sections->listOf(1);
    ASSERT_TRUE(list);
    const QList<rows::TodayTaskRow*> rows = sections->rowsOf(1);
    ASSERT_EQ(rows.size(), 3);

    // The upper strip of the third row: position 2, the line along its top.
    const QPoint upper(list->width() / 2, rows[2]->geometry().top() + 4);
    const bool taken = dragAndDrop(list, upper, {"n"}, [&] {
        EXPECT_EQ(sections->dragInsertionPoint(), (InsertionPoint{1, 2}));
        const QImage shot = list->grab().toImage();
        const QColor accent = design.context.color(design.context.palette().accentPrimary);
        EXPECT_EQ(shot.pixelColor(list->width() / 2, rows[2]->geometry().top()).rgb(), accent.rgb())
            << "the insertion line is painted over the rows";
    });
    EXPECT_TRUE(taken);
    EXPECT_EQ(sections->dragInsertionPoint(), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().other.size() == 4; }));
    EXPECT_EQ(ids(state->todayVM().plan().other), (std::vector<QString>{"a", "b", "n", "c"}));

    // Ids of no task are refused and the line goes all the same.
    sections = view->page()->sections();
    list = sections->listOf(1);
    EXPECT_FALSE(dragAndDrop(list, QPoint(10, 4), {"no-such-task"}));
    EXPECT_EQ(sections->dragInsertionPoint(), std::nullopt);
    EXPECT_EQ(sections->handleDrop({"n"}, 5, 0), false) << "an unknown section";
}

// With motion, a drop into a section and a drop on a later day's page move
// the rows to their new places over 0.15 s ease-out, the dropped task's row
// fading in; the page building its sections afresh on the new plan keeps it.
TEST_F(DayPagePlan, ADropGlidesTheRowsToTheirNewPlaces)
{
    design.reduceMotion = false;
    insertTasks({"a", "b", "c", "n", "m", "x"});
    for (const char* id : {"a", "b", "c"})
        state->taskStore().place(QString::fromLatin1(id), DayPageSection::other, day());
    state->taskStore().place(QStringLiteral("x"), DayPageSection::other, day(1));
    state->settling().settleDay(day());
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().other.size() == 3; }));
    auto view = showToday();
    DayPlanPage* page = view->page();
    ASSERT_EQ(page->stage(), TodayHeader::Stage::Settled);
    QWidget* list = page->sections()->listOf(1);
    const QList<rows::TodayTaskRow*> rows = page->sections()->rowsOf(1);
    ASSERT_EQ(rows.size(), 3);
    ASSERT_TRUE(dragAndDrop(list, QPoint(list->width() / 2, rows[2]->geometry().top() + 4), {"n"}));
    ASSERT_TRUE(processEventsUntil([&] { return page->dropGlide(); })) << "the rows jumped";
    DropGlide* glide = page->dropGlide();
    EXPECT_EQ(glide->animation()->duration(), 150);
    EXPECT_EQ(glide->animation()->easingCurve().type(), QEasingCurve::OutQuad);
    EXPECT_TRUE(glide->ids().contains("c")) << "the row below the drop moves down";
    EXPECT_EQ(glide->arrivals(), QStringList{"n"});
    ASSERT_EQ(page->sections()->rowsOf(1).size(), 4);
    EXPECT_TRUE(page->sections()->rowsOf(1)[3]->graphicsEffect()) << "the row waits unseen for its picture";
    ASSERT_TRUE(processEventsUntil([&] { return !page->dropGlide(); }));
    for (rows::TodayTaskRow* row : page->sections()->rowsOf(1))
        EXPECT_FALSE(row->graphicsEffect());
    view.reset();

    // A later day's page takes a drop anywhere and the task fades in at
    // the end of that day's Other.
    state->sidebar().setViewedDay(day(1));
    DayView router(window::dayViewSources(*state), design.context, DayChrome{});
    router.resize(900, 800);
    router.show();
    settle();
    auto* future = qobject_cast<FutureDayView*>(router.page());
    ASSERT_TRUE(future);
    ASSERT_TRUE(waitFor([&] { return future->page()->sections() && future->page()->sections()->rowsOf(1).size() == 1; }));
    ASSERT_TRUE(dragAndDrop(future->page()->list()->viewport(), QPoint(5, 5), {"m"}));
    ASSERT_TRUE(processEventsUntil([&] { return future->page()->dropGlide(); })) << "the row came at once";
    EXPECT_EQ(future->page()->dropGlide()->arrivals(), QStringList{"m"});
    EXPECT_EQ(future->page()->dropGlide()->animation()->duration(), 150);
    ASSERT_TRUE(processEventsUntil([&] { return !future->page()->dropGlide(); }));
    EXPECT_EQ(ids(future->viewModel().plan().other), (std::vector<QString>{"x", "m"}));
}

TEST_F(DayPagePlan, OverAFullBig3TheLineShowsAtTheHeadOfOtherWhereTheTaskLands)
{
    insertTasks({"b1", "b2", "b3", "o1", "o2", "n"});
    for (const char* id : {"b1", "b2", "b3"})
        state->taskStore().place(QString::fromLatin1(id), DayPageSection::big3, day());
    for (const char* id : {"o1", "o2"})
        state->taskStore().place(QString::fromLatin1(id), DayPageSection::other, day());
    state->settling().settleDay(day());
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().big3.size() == 3 && state->todayVM().plan().other.size() == 2; }));
    auto view = showToday();
    DayPlanSectionsView* sections = view->page()->sections();
    ASSERT_TRUE(sections);
    QWidget* big3 = sections->listOf(0);
    QWidget* other = sections->listOf(1);
    ASSERT_TRUE(big3 && other);
    const QList<rows::TodayTaskRow*> big3Rows = sections->rowsOf(0);
    const QList<rows::TodayTaskRow*> otherRows = sections->rowsOf(1);
    ASSERT_EQ(big3Rows.size(), 3);

    const QPoint between(big3->width() / 2, big3Rows[1]->geometry().top() + 4);
    const bool taken = dragAndDrop(big3, between, {"n"}, [&] {
        EXPECT_EQ(sections->dragInsertionPoint(), (InsertionPoint{1, 0}));
        const QColor accent = design.context.color(design.context.palette().accentPrimary);
        const QImage overOther = other->grab().toImage();
        EXPECT_EQ(overOther.pixelColor(other->width() / 2, std::max(otherRows[0]->geometry().top(), 3)).rgb(), accent.rgb())
            << "the line is drawn at the head of Other";
        const QImage overBig3 = big3->grab().toImage();
        EXPECT_NE(overBig3.pixelColor(big3->width() / 2, big3Rows[1]->geometry().top()).rgb(), accent.rgb())
            << "and not in the full Big 3";
    });
    EXPECT_TRUE(taken);
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().other.size() == 3; }));
    EXPECT_EQ(ids(state->todayVM().plan().other), (std::vector<QString>{"n", "o1", "o2"}));

    // A Big 3 task moved within the Big 3 keeps its line there.
    sections = view->page()->sections();
    big3 = sections->listOf(0);
    const QList<rows::TodayTaskRow*> again = sections->rowsOf(0);
    dragAndDrop(big3, QPoint(big3->width() / 2, again[1]->geometry().top() + 4), {"b3"},
        [&] { EXPECT_EQ(sections->dragInsertionPoint(), (InsertionPoint{0, 1})); });
}

TEST_F(DayPagePlan, APlanRowOpensItsTasksMenuAndTheMenuActsOnIt)
{
    insertTasks({"a", "b"});
    for (const char* id : {"a", "b"})
        state->taskStore().place(QString::fromLatin1(id), DayPageSection::other, day());
    state->settling().settleDay(day());
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().other.size() == 2; }));
    auto view = showToday();
    DayPlanSectionsView* sections = view->page()->sections();
    ASSERT_TRUE(sections);
    const QList<rows::TodayTaskRow*> rows = sections->rowsOf(1);
    ASSERT_EQ(rows.size(), 2);

    const QPoint point(rows[0]->width() / 2, rows[0]->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, rows[0]->mapToGlobal(point));
    QApplication::sendEvent(rows[0], &event);
    QMenu* menu = rows[0]->openMenu();
    ASSERT_TRUE(menu) << "a plan row has its task's menu";
    QAction* someday = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == "Someday")
            someday = action;
        if (action->menu())
            for (QAction* inner : action->menu()->actions())
                if (inner->text() == "Someday")
                    someday = inner;
    }
    ASSERT_TRUE(someday);
    someday->trigger();
    menu->close();
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().other.size() == 1; }));
    EXPECT_EQ(ids(state->todayVM().plan().other), (std::vector<QString>{"b"}));
}

TEST_F(DayPagePlan, ARowsMenuTakesTheSchemeOfThePage)
{
    insertTasks({"a"});
    state->taskStore().place(QStringLiteral("a"), DayPageSection::other, day());
    state->settling().settleDay(day());
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().other.size() == 1; }));
    for (const design::ColorScheme scheme : {design::ColorScheme::Dark, design::ColorScheme::Light}) {
        design.context.setScheme(scheme);
        auto view = showToday();
        DayPlanSectionsView* sections = view->page()->sections();
        ASSERT_TRUE(sections);
        rows::TodayTaskRow* row = sections->rowsOf(1).value(0);
        ASSERT_TRUE(row);
        const QPoint point(row->width() / 2, row->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, row->mapToGlobal(point));
        QApplication::sendEvent(row, &event);
        QMenu* menu = row->openMenu();
        ASSERT_TRUE(menu);
        const QColor background = menu->grab().toImage().pixelColor(3, menu->height() / 2);
        const QColor expected = design.context.color(design.context.palette().bgElevated);
        EXPECT_LT(std::abs(background.lightness() - expected.lightness()), 24)
            << (scheme == design::ColorScheme::Dark ? "dark: " : "light: ") << background.name().toStdString();
        EXPECT_EQ(menu->palette().color(QPalette::Text), design.context.color(design.context.palette().textPrimary));
        menu->close();
    }
}

TEST_F(DayPagePlan, ADragShowsTheEmptySlotsAndTheOtherCountAimsForSix)
{
    QStringList others;
    for (int i = 0; i < 8; ++i)
        others << QString("o%1").arg(i);
    insertTasks(others + QStringList{"big", "new"});
    for (const QString& id : others)
        state->taskStore().place(id, DayPageSection::other, day());
    state->taskStore().place(QStringLiteral("big"), DayPageSection::big3, day());
    state->taskStore().toggleCompleteById(QStringLiteral("o7"));
    state->settling().settleDay(day());
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().other.size() == 8; }));
    auto view = showToday();
    DayPlanSectionsView* sections = view->page()->sections();
    ASSERT_TRUE(sections);
    EXPECT_EQ(PlanDrops::otherCountLabel(state->todayVM().plan()), "7 · aim for 6") << "finished rows never count";
    EXPECT_EQ(PlanDrops::big3CountLabel(state->todayVM().plan()), "0 of 1");

    const QList<Big3DropSlot*> slots = sections->big3Slots();
    ASSERT_EQ(slots.size(), 2);
    EXPECT_EQ(slots[0]->accessibleName(), "Empty Big 3 slot, drop a task here");
    EXPECT_FALSE(slots[0]->showsDropHere());
    design::EmptySlotView* evening = sections->dropZoneOf(2);
    ASSERT_TRUE(evening);
    EXPECT_EQ(evening->accessibleName(), "Empty Evening slot, drop a task here");
    EXPECT_EQ(evening->restingOutlineOpacity(), 0.3) << "softer than an empty slot's while the drag is elsewhere";
    // A drag over the page: every empty place says it takes a drop.
    std::unique_ptr<QMimeData> data(design::DragPayloads::tasks({"new"}));
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->page()->list()->viewport(), &enter);
    EXPECT_TRUE(slots[0]->showsDropHere());
    EXPECT_TRUE(slots[1]->showsDropHere());
    EXPECT_TRUE(evening->showsDropHere());
    // Over the evening zone: it is the target and stops saying "Drop here".
    QDragEnterEvent overZone(QPoint(5, 5), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(evening, &overZone);
    EXPECT_TRUE(evening->isDropTarget());
    EXPECT_FALSE(evening->showsDropHere());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(evening, &leave);
    EXPECT_EQ(sections->dragInsertionPoint(), std::nullopt);

    // Today's page refuses what lands outside the sections' targets, and
    // the empty places stop asking.
    EXPECT_FALSE(dragAndDrop(view->page()->list()->viewport(), QPoint(5, 5), {"new"}));
    EXPECT_FALSE(sections->isDragSessionActive());
    EXPECT_FALSE(slots[0]->showsDropHere());
    // The second slot takes it into the Big 3 like the first.
    EXPECT_TRUE(dragAndDrop(slots[1], QPoint(5, 5), {"new"}));
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().big3.size() == 2; }));
    EXPECT_EQ(ids(state->todayVM().plan().big3), (std::vector<QString>{"big", "new"}));
}

TEST_F(DayPagePlan, TheOtherHeaderCountsFromTheSeventhOpenRow)
{
    QStringList others;
    for (int i = 0; i < 7; ++i)
        others << QString("o%1").arg(i);
    insertTasks(others + QStringList{"big"});
    for (int i = 0; i < 6; ++i)
        state->taskStore().place(others.at(i), DayPageSection::other, day());
    state->taskStore().place(QStringLiteral("big"), DayPageSection::big3, day());
    state->settling().settleDay(day());
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().other.size() == 6; }));
    auto view = showToday();
    const auto otherHeader = [&]() -> design::SectionHeaderView* {
        for (auto* header : view->findChildren<design::SectionHeaderView*>())
            if (header->isVisible() && header->title() == "OTHER")
                return header;
        return nullptr;
    };
    ASSERT_TRUE(otherHeader());
    EXPECT_EQ(otherHeader()->countText(), "") << "six open rows meet the aim";

    state->taskStore().place(others.at(6), DayPageSection::other, day());
    ASSERT_TRUE(waitFor([&] { return otherHeader() && otherHeader()->countText() == "7 · aim for 6"; }))
        << (otherHeader() ? otherHeader()->countText().toStdString() : "no header");
}

TEST_F(DayPagePlan, TheThirdBig3TaskSettlesThePageAndUndoReturnsTheFirstPage)
{
    insertTasks({"a", "b", "c"});
    state->taskStore().place(QStringLiteral("a"), DayPageSection::big3, day());
    state->taskStore().place(QStringLiteral("b"), DayPageSection::big3, day());
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().big3.size() == 2; }));
    auto view = showToday();
    state->sidebar().setMainWindow(view.get());
    state->menus().keyWindow = [&] { return view.get(); };
    DayPlanPage* page = view->page();
    ASSERT_EQ(page->stage(), TodayHeader::Stage::FirstPage);
    // The third line through the page's own drop: one undo step.
    QElapsedTimer sinceDrop;
    sinceDrop.start();
    ASSERT_TRUE(state->drops().dropTasks({"c"}, DayPageSection::big3, day()));
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().big3.size() == 3; }));
    // The page hears of the third line a turn after the model, and on a busy
    // machine the beat may be over by the time the test looks again: while
    // the beat runs the page is on its first page, and it never settles
    // sooner than the beat.
    ASSERT_TRUE(waitFor([&] { return page->isBeatRunning() || page->stage() == TodayHeader::Stage::Settled; }));
    if (page->isBeatRunning()) {
        EXPECT_EQ(page->stage(), TodayHeader::Stage::FirstPage) << "the beat holds the first page";
    }
    EXPECT_EQ(page->pulseTrigger(), 0) << "no pulse with reduce motion";
    ASSERT_TRUE(waitFor([&] { return page->stage() == TodayHeader::Stage::Settled; }));
    // A coarse timer may fire up to a twentieth early.
    EXPECT_GE(sinceDrop.elapsed(), DayStage::reducedBeatMs * 19 / 20) << "the first page held for the beat";
    EXPECT_EQ(page->pulseTrigger(), 0);
    ASSERT_TRUE(page->glide());
    EXPECT_TRUE(page->glide()->isReduced()) << "a plain change, nothing glides";
    EXPECT_EQ(page->glide()->duration(), DayStage::reducedChangeMs);
    ASSERT_TRUE(page->sections());
    EXPECT_EQ(page->sections()->rowsOf(0).size(), 3);
    EXPECT_EQ(state->selection().visibleTaskIds().mid(0, 3), (QStringList{"a", "b", "c"}));

    // Ctrl+Z takes the task off and drops the settled record.
    state->menus().commandUndo();
    ASSERT_TRUE(waitFor([&] { return page->stage() == TodayHeader::Stage::FirstPage; }));
    EXPECT_EQ(state->todayVM().plan().big3.size(), 2u);
}

TEST_F(DayPagePlan, WithMotionTheBeatPulsesAndTheSharedViewsGlide)
{
    design.reduceMotion = false;
    insertTasks({"a", "b", "c"});
    state->taskStore().place(QStringLiteral("a"), DayPageSection::big3, day());
    state->taskStore().place(QStringLiteral("b"), DayPageSection::big3, day());
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().big3.size() == 2; }));
    auto view = showToday();
    DayPlanPage* page = view->page();
    ASSERT_TRUE(state->drops().dropTasks({"c"}, DayPageSection::big3, day()));
    ASSERT_TRUE(waitFor([&] { return page->pulseTrigger() == 1; })) << "the lines pulse after 0.64 s";
    EXPECT_EQ(page->stage(), TodayHeader::Stage::FirstPage);
    ASSERT_TRUE(waitFor([&] { return page->stage() == TodayHeader::Stage::Settled; }));
    ASSERT_TRUE(page->glide());
    EXPECT_FALSE(page->glide()->isReduced());
    EXPECT_EQ(page->glide()->duration(), DayStage::glideMs);
    // What is not tagged takes the same motion: the old page fades out
    // over the new one along the glide.
    EXPECT_TRUE(page->glide()->fadesOldPage());
    const QStringList gliding = page->glide()->ids();
    for (const char* id : {"day-page-date", "day-page-big3-a", "day-page-big3-b", "day-page-big3-c"})
        EXPECT_TRUE(gliding.contains(QString::fromLatin1(id))) << id << " in " << gliding.join(", ").toStdString();
}

// The shared "day-page-date" is the date title alone: the hero's title
// glides into the toolbar's, its eyebrow, chevrons and pill left behind.
TEST_F(DayPagePlan, OnlyTheDateTitleGlidesIntoTheToolbar)
{
    design.reduceMotion = false;
    insertTasks({"a", "b", "c"});
    state->taskStore().place(QStringLiteral("a"), DayPageSection::big3, day());
    state->taskStore().place(QStringLiteral("b"), DayPageSection::big3, day());
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().big3.size() == 2; }));
    auto view = showToday();
    DayPlanPage* page = view->page();
    const auto dateView = [&]() -> QWidget* {
        for (const auto& [id, widget] : SettleGlide::tagged(page))
            if (id == QStringLiteral("day-page-date"))
                return widget;
        return nullptr;
    };
    const auto frameOf = [&](QWidget* widget) { return QRect(widget->mapTo(page, QPoint()), widget->size()); };
    QWidget* hero = dateView();
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->objectName(), "title");
    EXPECT_EQ(hero->accessibleName(), "Tuesday, March 10");
    const QRect from = frameOf(hero);
    ASSERT_TRUE(state->drops().dropTasks({"c"}, DayPageSection::big3, day()));
    ASSERT_TRUE(waitFor([&] { return page->stage() == TodayHeader::Stage::Settled; }));
    QPointer<SettleGlide> glide = page->glide();
    ASSERT_TRUE(glide);
    QWidget* toolbar = dateView();
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->objectName(), "title");
    const QRect to = frameOf(toolbar);
    // Frame by frame the title's frame runs from the hero's title to the
    // toolbar's, never the size of a whole header.
    std::vector<QRect> frames;
    ASSERT_TRUE(waitFor([&] {
        if (!glide)
            return true;
        const QRect at = glide->frameAt(QStringLiteral("day-page-date"));
        if (frames.empty() || frames.back() != at)
            frames.push_back(at);
        return false;
    }));
    ASSERT_GE(frames.size(), 3u);
    EXPECT_LE((frames.front().topLeft() - from.topLeft()).manhattanLength(), 40) << "from the hero's title";
    EXPECT_EQ(frames.back().size(), to.size()) << "into the toolbar's title";
    for (const QRect& frame : frames) {
        EXPECT_LE(frame.height(), std::max(from.height(), to.height()));
        EXPECT_LE(frame.width(), std::max(from.width(), to.width()));
    }
}

// With motion, the lines pulse 0.64 s into the beat and the page settles
// 0.76 s after the pulse: each step neither sooner nor twice as late.
TEST_F(DayPagePlan, WithMotionThePulseAndTheSettlingComeOnTime)
{
    design.reduceMotion = false;
    insertTasks({"a", "b", "c"});
    state->taskStore().place(QStringLiteral("a"), DayPageSection::big3, day());
    state->taskStore().place(QStringLiteral("b"), DayPageSection::big3, day());
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().big3.size() == 2; }));
    auto view = showToday();
    DayPlanPage* page = view->page();
    ASSERT_TRUE(state->drops().dropTasks({"c"}, DayPageSection::big3, day()));
    ASSERT_TRUE(waitFor([&] { return page->isBeatRunning(); }));
    ASSERT_EQ(page->pulseTrigger(), 0);
    // The pulse is set in the beat's own timer: half as long again is room.
    const DelayWindow pulse = happensBetween(640 * 4 / 5, 640 * 3 / 2, [&] { return page->pulseTrigger() == 1; });
    EXPECT_FALSE(pulse.byEarly) << "the lines pulsed early";
    ASSERT_TRUE(pulse.byLate) << "the lines had not pulsed";
    EXPECT_EQ(page->stage(), TodayHeader::Stage::FirstPage) << "the first page holds through the pulse";

    // The pulse's window ran on half its time past it: the settling is due
    // 0.76 s after the pulse, the window counts from half the pulse's time
    // after it.
    const DelayWindow settling = happensBetween(760 * 4 / 5 - 640 / 2, 760 * 3 / 2 - 640 / 2,
        [&] { return page->stage() == TodayHeader::Stage::Settled; });
    EXPECT_FALSE(settling.byEarly) << "the page settled early";
    EXPECT_TRUE(settling.byLate) << "the page had not settled";
}

// With reduce motion the beat is a fifth of a second: the page has settled
// half as long again after the beat started. (Its lower bound, from the
// drop, is in the test above.)
TEST_F(DayPagePlan, TheReducedBeatIsOverWithinAFifthOfASecond)
{
    insertTasks({"a", "b", "c"});
    state->taskStore().place(QStringLiteral("a"), DayPageSection::big3, day());
    state->taskStore().place(QStringLiteral("b"), DayPageSection::big3, day());
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().big3.size() == 2; }));
    auto view = showToday();
    DayPlanPage* page = view->page();
    ASSERT_TRUE(state->drops().dropTasks({"c"}, DayPageSection::big3, day()));
    ASSERT_TRUE(waitFor([&] { return page->isBeatRunning() || page->stage() == TodayHeader::Stage::Settled; }));
    if (!page->isBeatRunning())
        GTEST_SKIP() << "the machine ran the whole beat before the test saw it start";
    const DelayWindow settling = happensBetween(1, 200 * 3 / 2, [&] { return page->stage() == TodayHeader::Stage::Settled; });
    EXPECT_TRUE(settling.byLate) << "still on the first page half as long again after the beat started";
}

TEST_F(DayPagePlan, TheFirstPagesCalendarBandGlidesIntoTheSettledPage)
{
    design.reduceMotion = false;
    insertTasks({"a", "b", "c"});
    state->taskStore().place(QStringLiteral("a"), DayPageSection::big3, day());
    state->taskStore().place(QStringLiteral("b"), DayPageSection::big3, day());
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().big3.size() == 2; }));
    auto view = showToday();
    DayPlanPage* page = view->page();
    ASSERT_EQ(page->stage(), TodayHeader::Stage::FirstPage);
    ASSERT_TRUE(page->hero());
    EXPECT_FALSE(page->hero()->strip()) << "a day without events has no band";

    // An event synced in while the first page is up brings the band, under
    // the header and above the day's question, without a due chip.
    CalendarEvent standup;
    standup.id = "m";
    standup.summary = "Standup";
    standup.startAt = utc(2026, 3, 10, 11, 0, 0);
    standup.endAt = utc(2026, 3, 10, 11, 30, 0);
    state->db().dbWriter().write([&](Database& db) { wendril::Records::save(db, standup); });
    ASSERT_TRUE(waitFor([&] { return page->hero() && page->hero()->strip() && page->hero()->strip()->pills().size() == 1; }));
    CalendarStripView* band = page->hero()->strip();
    EXPECT_TRUE(band->isVisible());
    EXPECT_EQ(band->pills()[0]->titleText(), "Standup");
    EXPECT_FALSE(band->dueChip());
    const auto top = [&](QWidget* w) { return w->mapTo(page, QPoint(0, 0)).y(); };
    // The band's place comes with the next layout pass, however late that runs.
    const auto placed = [&] {
        return top(band) > top(page->hero()->header()) && top(band) < top(page->hero()->question());
    };
    EXPECT_TRUE(waitFor(placed)) << "band at " << top(band) << ", header at " << top(page->hero()->header())
                                 << ", question at " << top(page->hero()->question());

    // The third line settles the page and the band glides to its place above the plan.
    ASSERT_TRUE(state->drops().dropTasks({"c"}, DayPageSection::big3, day()));
    ASSERT_TRUE(waitFor([&] { return page->stage() == TodayHeader::Stage::Settled; }));
    ASSERT_TRUE(page->glide());
    EXPECT_TRUE(page->glide()->ids().contains("day-page-band")) << page->glide()->ids().join(", ").toStdString();
    ASSERT_TRUE(page->strip());
    EXPECT_EQ(page->strip()->pills().size(), 1);

    // A later day's first page shows that day's events, not today's.
    CalendarEvent review = standup;
    review.id = "r";
    review.summary = "Review";
    review.startAt = utc(2026, 3, 12, 15, 0, 0);
    review.endAt = utc(2026, 3, 12, 16, 0, 0);
    state->db().dbWriter().write([&](Database& db) { wendril::Records::save(db, review); });
    state->sidebar().setViewedDay(day(2));
    DayView router(window::dayViewSources(*state), design.context, DayChrome{});
    router.resize(900, 800);
    router.show();
    auto* future = qobject_cast<FutureDayView*>(router.page());
    ASSERT_TRUE(future);
    ASSERT_TRUE(waitFor([&] {
        DayFirstPageHero* hero = future->page()->hero();
        return hero && hero->strip() && hero->strip()->pills().size() == 1;
    }));
    EXPECT_EQ(future->page()->hero()->strip()->pills()[0]->titleText(), "Review");
}

TEST_F(DayPagePlan, TheDaysFocusArmEndsWhenItsGoalLeavesTheGoalsRow)
{
    state->db().dbWriter().write([&](Database& db) {
        for (const char* id : {"g-1", "g-2", "g-3"})
            wendril::Records::save(db, goal(QString::fromLatin1(id), GoalStatus::Open, true));
    });
    ASSERT_TRUE(waitFor([&] { return state->goalStore().goals().size() == 3; }));
    auto view = showToday();
    DayPlanPage* page = view->page();
    ASSERT_EQ(page->stage(), TodayHeader::Stage::FirstPage);
    const QString today = DayNavigation::dayString(day(), calendar);
    const auto rowSize = [&] { return FocusGoals::row(state->goalStore().goals(), page->stage()).size(); };

    // Another goal leaving the row keeps the arm.
    state->drops().setFocusGoalArm(FocusGoalArm{"g-1", today});
    ASSERT_FALSE(state->goalStore().setFocus(QStringLiteral("g-2"), false));
    ASSERT_TRUE(waitFor([&] { return rowSize() == 2; }));
    EXPECT_EQ(state->drops().focusGoalArm(), (FocusGoalArm{"g-1", today}));
    EXPECT_TRUE(page->lines()->isPlaceholderArmed());

    // An arm for another day is not this page's to end.
    const FocusGoalArm tomorrow{"g-3", DayNavigation::dayString(day(1), calendar)};
    state->drops().setFocusGoalArm(tomorrow);
    ASSERT_FALSE(state->goalStore().setFocus(QStringLiteral("g-3"), false));
    ASSERT_TRUE(waitFor([&] { return rowSize() == 1; }));
    EXPECT_EQ(state->drops().focusGoalArm(), tomorrow);

    // Unstarring the armed goal takes it off the row and ends the arm.
    state->drops().setFocusGoalArm(FocusGoalArm{"g-1", today});
    settle();
    ASSERT_TRUE(page->lines()->isPlaceholderArmed());
    ASSERT_FALSE(state->goalStore().setFocus(QStringLiteral("g-1"), false));
    ASSERT_TRUE(waitFor([&] { return rowSize() == 0; }));
    EXPECT_EQ(state->drops().focusGoalArm(), std::nullopt);
    EXPECT_EQ(page->lines()->placeholder(), "Type a task");
}

TEST_F(DayPagePlan, LeavingDuringTheBeatRecordsTheDayAndTheSettleButtonSettlesAtOnce)
{
    insertTasks({"a", "b", "c"});
    state->taskStore().place(QStringLiteral("a"), DayPageSection::big3, day());
    state->taskStore().place(QStringLiteral("b"), DayPageSection::big3, day());
    ASSERT_TRUE(waitFor([&] { return state->todayVM().plan().big3.size() == 2; }));
    {
        auto view = showToday();
        ASSERT_TRUE(state->drops().dropTasks({"c"}, DayPageSection::big3, day()));
        ASSERT_TRUE(waitFor([&] { return view->page()->isBeatRunning(); }));
        view->hide();
    }
    EXPECT_TRUE(state->settling().settledDays().contains(DayNavigation::dayString(day(), calendar)));

    // A later day with one line: the settle button settles it whatever it holds.
    state->sidebar().setViewedDay(day(2));
    DayView router(window::dayViewSources(*state), design.context, DayChrome{});
    router.resize(900, 800);
    router.show();
    settle();
    auto* future = qobject_cast<FutureDayView*>(router.page());
    ASSERT_TRUE(future);
    ASSERT_EQ(future->page()->stage(), TodayHeader::Stage::FirstPage);
    future->page()->settle();
    ASSERT_TRUE(waitFor([&] { return future->page()->stage() == TodayHeader::Stage::Settled; }));
    EXPECT_TRUE(future->page()->toolbar());
}

// A task added from a later day's toolbar asks for its title's focus a beat
// after it is made (the detail panel comes meanwhile): 0.15 s, neither at
// once nor twice as late.
TEST_F(DayPagePlan, ATaskAddedOnALaterDayAsksForItsTitleABeatLater)
{
    state->sidebar().setViewedDay(day(2));
    DayView router(window::dayViewSources(*state), design.context, DayChrome{});
    router.resize(900, 800);
    router.show();
    settle();
    auto* future = qobject_cast<FutureDayView*>(router.page());
    ASSERT_TRUE(future);
    future->page()->settle();
    ASSERT_TRUE(waitFor([&] { return future->page()->stage() == TodayHeader::Stage::Settled; }));
    auto* toolbar = qobject_cast<DayToolbarView*>(future->page()->toolbar());
    ASSERT_TRUE(toolbar && toolbar->indicators() && toolbar->indicators()->addButton());
    state->sidebar().setTriggerFocusDetailTitle(false);
    QTest::mouseClick(toolbar->indicators()->addButton(), Qt::LeftButton);
    ASSERT_TRUE(state->selection().selectedTaskId()) << "the click made no task";
    const DelayWindow asked = happensAfterAbout(150, [&] { return state->sidebar().triggerFocusDetailTitle(); });
    EXPECT_FALSE(asked.byEarly) << "the title was asked for before the beat";
    EXPECT_TRUE(asked.byLate) << "the title was not asked for well after the beat";
}

TEST_F(DayPagePlan, TheRouterShowsTheViewedDaysPageAndAFutureDayTakesPageDrops)
{
    insertTasks({"x"});
    DayView router(window::dayViewSources(*state), design.context, DayChrome{});
    router.resize(900, 800);
    router.show();
    settle();
    QPointer<QWidget> today = router.page();
    EXPECT_TRUE(qobject_cast<TodayView*>(today));
    // A later time on the active day keeps today's page.
    state->sidebar().setViewedDay(day().addSecs(15 * 3600));
    settle();
    EXPECT_EQ(router.page(), today.data());

    state->sidebar().setViewedDay(day(1));
    settle();
    auto* future = qobject_cast<FutureDayView*>(router.page());
    ASSERT_TRUE(future);
    EXPECT_FALSE(today) << "today's page goes with its branch";
    EXPECT_FALSE(future->dropOnPage({"nothing"}));
    // Dropped on the page: the end of that day's Other section.
    EXPECT_TRUE(future->dropOnPage({"x"}));
    ASSERT_TRUE(waitFor([&] { return future->viewModel().plan().other.size() == 1; }));
    QPointer<QWidget> tomorrow = router.page();
    state->sidebar().setViewedDay(day(2));
    settle();
    EXPECT_FALSE(tomorrow) << "each later day gets a page of its own";
    EXPECT_TRUE(qobject_cast<FutureDayView*>(router.page()));

    state->sidebar().setViewedDay(day(-1));
    settle();
    auto* past = qobject_cast<PastDayView*>(router.page());
    ASSERT_TRUE(past);
    past->layout()->activate();
    auto* pastToolbar = past->findChild<DayToolbarView*>();
    ASSERT_TRUE(pastToolbar);
    EXPECT_EQ(pastToolbar->y(), 18) << "the page keeps 18 above its toolbar";
    EXPECT_EQ(past->grab().toImage().pixelColor(past->width() / 2, 9),
        design.context.color(design.context.palette().bgSecondary))
        << "the toolbar's surface runs on above it";
    EXPECT_TRUE(state->selection().visibleTaskIds().isEmpty());
    state->sidebar().setViewedDay(std::nullopt);
    settle();
    EXPECT_TRUE(qobject_cast<TodayView*>(router.page()));
}

// A task left open on yesterday's plan: its row on yesterday's page, its
// menu opened with a right-click and "Bring to today" clicked where it is
// drawn, puts it on today's plan and says so.
TEST_F(DayPagePlan, BringToTodayFromAPastDaysRowPlansTheTaskToday)
{
    std::unique_ptr<PastDayView> past = showYesterdayWithATaskLeftOpen();
    QMenu* menu = openPastTaskMenu(*past, QStringLiteral("left"));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menuclicks::itemPaths(menu), QStringList{"Bring to today"});
    ASSERT_TRUE(menuclicks::choose(menu, QStringLiteral("Bring to today")));
    const auto planned = [&] {
        return state->db().dbWriter().read([&](Database& db) { return wendril::Records::fetchByKey<WendrilTask>(db, "left"); });
    };
    EXPECT_TRUE(waitFor([&] { return planned() && planned()->plannedAt && planned()->plannedAt->date() == day().date(); }));
    ASSERT_FALSE(state->toastManager().toasts().empty());
    EXPECT_EQ(state->toastManager().toasts().back().message, "Brought to today");
}

// "Brought to today" says only what happened: a task already on today when
// its Bring to today is clicked changes nothing and says nothing.
TEST_F(DayPagePlan, BringingATaskAlreadyOnTodayShowsNoReceipt)
{
    std::unique_ptr<PastDayView> past = showYesterdayWithATaskLeftOpen();
    QMenu* menu = openPastTaskMenu(*past, QStringLiteral("left"));
    ASSERT_TRUE(menu);
    // Planned for today elsewhere while the menu is open.
    ASSERT_EQ(state->taskStore().carryToTodayPreservingSection(QStringLiteral("left")), CarryLanding::Big3);
    const size_t before = state->toastManager().toasts().size();
    ASSERT_TRUE(menuclicks::choose(menu, QStringLiteral("Bring to today")));
    settle();
    EXPECT_EQ(state->toastManager().toasts().size(), before);
}

// The line between a past day's plan and its evening is drawn only: a
// screen reader walking the page never meets it, not even as an unnamed node.
TEST_F(DayPagePlan, APastDaysEveningDividerIsOutOfTheAccessibilityTree)
{
    insertTasks({"left", "late"});
    planYesterday({{QStringLiteral("left"), DayPageSection::big3}, {QStringLiteral("late"), DayPageSection::evening}});
    std::unique_ptr<PastDayView> past = showYesterday();
    QWidget* divider = nullptr;
    ASSERT_TRUE(waitFor([&] {
        divider = past->findChild<QWidget*>(QStringLiteral("eveningDivider"));
        return divider != nullptr;
    }));
    EXPECT_FALSE(reachedFrom(past.get(), divider));
    EXPECT_TRUE(reachedFrom(past.get(), divider->parentWidget())) << "the evening's rows stay in the tree";
}

// A leftover's row on today's page, its menu opened with a right-click and
// the items the row adds to its task's menu clicked where they are drawn:
// Someday and Let Go answer the carry suggestion, Bring All takes every
// leftover to today.
TEST_F(DayPagePlan, ALeftoversMenuAnswersItsCarrySuggestion)
{
    struct Case {
        const char* item;
        std::function<bool(const WendrilTask& left, const WendrilTask& other)> done;
    };
    const Case cases[] = {
        {"Bring All 2 from Yesterday", [&](const WendrilTask& left, const WendrilTask& other) {
                return left.plannedAt && left.plannedAt->date() == day().date() && other.plannedAt
                    && other.plannedAt->date() == day().date();
            }},
        {"Someday", [](const WendrilTask& left, const WendrilTask&) { return left.someday; }},
        {"Let Go", [](const WendrilTask& left, const WendrilTask&) { return left.canceled; }},
    };
    const auto fetch = [&](const QString& id) {
        return state->db().dbWriter().read([&](Database& db) { return wendril::Records::fetchByKey<WendrilTask>(db, id); });
    };
    const auto suggestionStatus = [&](const QString& id) {
        return state->db().dbWriter().read([&](Database& db) { return wendril::Records::fetchByKey<TaskSuggestion>(db, id)->status; });
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const QString left = QStringLiteral("left-%1").arg(++made);
        const QString other = QStringLiteral("other-%1").arg(made);
        insertTasks({left, other});
        for (const QString& id : {left, other}) {
            state->db().dbWriter().write([&](Database& db) {
                DayPlanWrites::place(db, id, DayPageSection::other, day(-1), std::nullopt, 0,
                    WriteOrigin::user(day(-1).addSecs(8 * 3600)), std::nullopt, calendar);
                TaskSuggestion carry;
                carry.id = QStringLiteral("s-") + id;
                carry.date = DayNavigation::dayString(day(), calendar);
                carry.title = QStringLiteral("Task ") + id;
                carry.source = SuggestionSource::carryOver().rawValue();
                carry.sourceRef = id;
                carry.createdAt = day().addSecs(6 * 3600);
                wendril::Records::save(db, carry);
            });
        }
        auto view = showToday();
        suggestions::SuggestionRow* row = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (auto* candidate : view->findChildren<suggestions::SuggestionRow*>())
                if (candidate->isVisible() && candidate->suggestion().task && candidate->suggestion().task->id == left)
                    row = candidate;
            return row != nullptr;
        }));
        menuclicks::rightClick(row);
        ASSERT_TRUE(processEventsUntil([] { return menuclicks::openMenu() != nullptr; }));
        QMenu* menu = menuclicks::openMenu();
        ASSERT_FALSE(c.done(*fetch(left), *fetch(other))) << "done before the click";
        ASSERT_TRUE(menuclicks::choose(menu, QString::fromUtf8(c.item))) << menuclicks::itemPaths(menu).join(" | ").toStdString();
        EXPECT_TRUE(waitFor([&] { return c.done(*fetch(left), *fetch(other)); }));
        EXPECT_EQ(suggestionStatus(QStringLiteral("s-") + left), SuggestionStatus::Accepted) << "answered, not left pending";
    }
}

// A task due today among the suggestions: its row's menu, opened with a
// right-click, is its task's menu, and every item clicked where it is drawn
// does what it says.
TEST_F(DayPagePlan, EveryItemOfASuggestedTasksMenuClickedDoesWhatItSays)
{
    std::unique_ptr<TodayView> view;
    std::vector<taskmenus::Case> cases = taskmenus::rightClickCases(*state);
    cases.insert(cases.end() - 1, taskmenus::shareCase(*state));
    std::optional<QString> last;
    menuclicks::EveryItem every(QStringLiteral("suggestionRowMenu"));
    taskmenus::clickEach(every, *state, design.context, cases, [&](const QString& id) -> QMenu* {
        view.reset();
        WendrilTask due = task(id, QStringLiteral("Task ") + id);
        due.dueAt = day().addSecs(10 * 3600);
        state->db().dbWriter().write([&](Database& db) {
            // The last case's task leaves the suggestions, so that the
            // list keeps room for this one.
            if (last)
                if (std::optional<WendrilTask> before = wendril::Records::fetchByKey<WendrilTask>(db, *last)) {
                    before->dueAt.reset();
                    wendril::Records::save(db, *before);
                }
            wendril::Records::save(db, due);
        });
        last = id;
        view = showToday();
        suggestions::SuggestionRow* row = nullptr;
        if (!waitFor([&] {
                for (auto* candidate : view->findChildren<suggestions::SuggestionRow*>())
                    if (candidate->isVisible() && candidate->suggestion().task && candidate->suggestion().task->id == id)
                        row = candidate;
                return row != nullptr;
            }))
            return nullptr;
        menuclicks::rightClick(row);
        processEventsUntil([] { return menuclicks::openMenu() != nullptr; });
        return menuclicks::openMenu();
    });
}

TEST_F(DayPagePlan, TheStripShowsTheDaysEventsAndTheDueChip)
{
    design.context.setScheme(design::ColorScheme::Light);
    CalendarEvent meeting;
    meeting.id = "m";
    meeting.summary = "Standup";
    meeting.startAt = utc(2026, 3, 10, 8, 30, 0);
    meeting.endAt = utc(2026, 3, 10, 9, 30, 0);
    meeting.htmlLink = "https://example.com/standup";
    CalendarEvent lunch = meeting;
    lunch.id = "l";
    lunch.summary = "Lunch";
    lunch.startAt = utc(2026, 3, 10, 12, 0, 0);
    lunch.endAt = utc(2026, 3, 10, 13, 0, 0);
    lunch.htmlLink.reset();
    state->db().dbWriter().write([&](Database& db) {
        wendril::Records::save(db, meeting);
        wendril::Records::save(db, lunch);
    });
    CalendarStripView::Inputs inputs;
    inputs.dueCount = 2;
    int dueTaps = 0;
    inputs.onDueTap = [&] { ++dueTaps; };
    CalendarStripView strip(state->db(), state->clock(), state->calendarSource(), design.context, inputs);
    QList<QUrl> opened;
    strip.setOpenUrl([&](const QUrl& url) { opened << url; });
    strip.resize(700, 30);
    strip.show();
    ASSERT_TRUE(waitFor([&] { return strip.pills().size() == 2; }));
    ASSERT_TRUE(strip.dueChip());
    EXPECT_EQ(strip.dueChip()->text(), "2 due");
    QAccessibleInterface* due = QAccessible::queryAccessibleInterface(strip.dueChip());
    ASSERT_TRUE(due);
    EXPECT_EQ(due->text(QAccessible::Name), "2 deadlines due, not planned");
    EXPECT_EQ(due->text(QAccessible::Description), "Shows them in the list under Evening");
    QTest::mouseClick(strip.dueChip(), Qt::LeftButton);
    EXPECT_EQ(dueTaps, 1);
    CalendarEventPill* standup = strip.pills()[0];
    EXPECT_EQ(standup->titleText(), "Standup");
    EXPECT_EQ(standup->state(), EventPillState::Current);
    EXPECT_TRUE(standup->isPulsing()) << "the pulse stays under reduce motion";
    // It breathes 1.2 s out and 1.2 s back, eased at both ends.
    QVariantAnimation* breath = standup->pulseAnimation();
    for (const auto& [ms, amount] : {std::pair{0, 0.0}, std::pair{600, 0.5}, std::pair{1200, 1.0}, std::pair{1800, 0.5},
             std::pair{2399, 0.0}}) {
        breath->setCurrentTime(ms);
        EXPECT_NEAR(standup->pulseAmount(), amount, 0.01) << ms << " ms";
    }
    EXPECT_FALSE(strip.pills()[1]->isPulsing());
    QTest::mouseClick(standup, Qt::LeftButton);
    QTest::mouseClick(strip.pills()[1], Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.com/standup")}) << "an event without a link opens nothing";

    // Left on screen while the scheme changes, its middle dots take the new
    // scheme's colour.
    const QColor lightDot = design.context.color(design.context.palette().textDisabled);
    design.context.setScheme(design::ColorScheme::Dark);
    settle();
    const QColor dot = design.context.color(design.context.palette().textDisabled);
    const QColor ground = design.context.color(design.context.palette().bgSecondary);
    const QImage image = drawnOver(&strip, ground);
    int dots = 0;
    for (QLabel* label : strip.findChildren<QLabel*>()) {
        if (label->text() != QStringLiteral("·") || !label->isVisibleTo(&strip))
            continue;
        ++dots;
        const QRect area(label->mapTo(&strip, QPoint()), label->size());
        // The glyph is too small for a pixel of its full colour: its
        // strongest pixel stands no farther from the ground than the
        // scheme's colour does, where the old colour's stands far beyond.
        int strongest = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                strongest = std::max(strongest, distance(image.pixelColor(x, y), ground));
        EXPECT_GT(strongest, 0) << "dot " << dots << " is drawn";
        EXPECT_LE(strongest, distance(over(dot, ground), ground) + 12) << "dot " << dots;
        EXPECT_GT(distance(over(lightDot, ground), ground), distance(over(dot, ground), ground) + 60);
    }
    EXPECT_EQ(dots, 2) << "after the due chip and between the two events";
}

// The titles in the strip as drawn, in both schemes: an out-of-office event
// (by its type or its title) in the warning ink, focus time in the accent
// (even with OOO in its title), any other in the secondary text colour;
// each read against every ink a title could take, the danger one included.
TEST_F(DayPagePlan, TheStripDrawsOutOfOfficeTitlesInTheWarningInk)
{
    struct Tone {
        const char* id;
        const char* summary;
        std::optional<QString> type;
        SchemePair ThemePalette::* role;  // none: the fixed accent
    };
    const Tone tones[] = {
        {"plain", "Design sync", std::nullopt, &ThemePalette::textSecondary},
        {"away", "Conference", QStringLiteral("outOfOffice"), &ThemePalette::warningText},
        {"ooo", "OOO dentist", std::nullopt, &ThemePalette::warningText},
        {"out", "Out of office", QStringLiteral("default"), &ThemePalette::warningText},
        {"focus", "Deep work OOO", QStringLiteral("focusTime"), nullptr},
    };
    state->db().dbWriter().write([&](Database& db) {
        int hour = 13;
        for (const Tone& tone : tones) {
            CalendarEvent event;
            event.id = QString::fromUtf8(tone.id);
            event.summary = QString::fromUtf8(tone.summary);
            event.eventType = tone.type;
            event.startAt = utc(2026, 3, 10, hour, 0, 0);
            event.endAt = utc(2026, 3, 10, hour, 30, 0);
            ++hour;
            wendril::Records::save(db, event);
        }
    });
    CalendarStripView strip(state->db(), state->clock(), state->calendarSource(), design.context, {});
    strip.resize(1600, 30);
    strip.show();
    ASSERT_TRUE(waitFor([&] { return strip.pills().size() == qsizetype(std::size(tones)); }));
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design.context.setScheme(scheme);
        settle();
        const ThemePalette& palette = design.context.palette();
        const QColor ground = design.context.color(palette.bgSecondary);
        const std::vector<QColor> inks{over(design.context.color(palette.textSecondary), ground),
            over(design.context.color(palette.warningText), ground), over(design.context.color(palette.dangerText), ground),
            over(design.context.color(palette.accentPrimary), ground)};
        const auto inkOf = [&](SchemePair ThemePalette::* role) {
            if (!role)
                return 3;
            return role == &ThemePalette::textSecondary ? 0 : role == &ThemePalette::warningText ? 1 : 2;
        };
        for (size_t i = 0; i < std::size(tones); ++i) {
            CalendarEventPill* pill = strip.pills()[int(i)];
            SCOPED_TRACE(pill->titleText().toStdString());
            ASSERT_EQ(pill->state(), EventPillState::Future);
            // The title is the pill's trailing text, after the time in the
            // secondary colour.
            const int title = QFontMetrics(design::DSFont::smRegular()).horizontalAdvance(pill->titleText());
            const QImage drawn = drawnOver(pill, ground);
            EXPECT_EQ(drawnIn(drawn, QRect(pill->width() - title, 0, title, pill->height()), inks), inkOf(tones[i].role));
        }
    }
}

// When its event stops being current, a swollen dot eases back to rest
// rather than jumping there.
TEST_F(DayPagePlan, AnEventPillsDotEasesBackWhenItsEventIsOver)
{
    design.reduceMotion = false;
    CalendarEvent standup;
    standup.id = "m";
    standup.summary = "Standup";
    standup.startAt = utc(2026, 3, 10, 8, 30, 0);
    standup.endAt = utc(2026, 3, 10, 9, 30, 0);
    CalendarEventPill pill(design.context, standup, EventPillState::Current);
    pill.show();
    pill.pulseAnimation()->setCurrentTime(CalendarEventPill::breathMilliseconds);
    ASSERT_NEAR(pill.pulseAmount(), 1.0, 0.01);
    pill.setState(EventPillState::Past);
    EXPECT_FALSE(pill.isPulsing());
    QVariantAnimation* settle = pill.settleAnimation();
    ASSERT_TRUE(settle) << "the dot jumped back";
    EXPECT_EQ(settle->duration(), design::DSAnimation::slowAnimation.milliseconds);
    EXPECT_EQ(settle->easingCurve().type(), design::DSAnimation::slowAnimation.curve);
    EXPECT_GT(pill.pulseAmount(), 0.9);
    EXPECT_TRUE(waitFor([&] { return pill.pulseAmount() == 0; }));
}

TEST_F(DayPagePlan, EveryPillOfTheStripShowsWholeAndTheBandStartsAtItsFirstOrTheCurrentOne)
{
    // A day like the sample data's: an all-day event, then five timed ones;
    // the fixture's clock stands at 09:00, in the standup.
    std::vector<CalendarEvent> events;
    CalendarEvent week;
    week.id = "all-day";
    week.summary = "Alpha feedback week — owner screenshots due";
    week.allDay = true;
    week.startDate = "2026-03-10";
    events.push_back(week);
    for (const auto& [id, hour, title] : {std::tuple{"a", 9, "Team standup"}, std::tuple{"b", 11, "Client call"},
             std::tuple{"c", 12, "Lunch"}, std::tuple{"d", 15, "Sprint review"}, std::tuple{"e", 20, "Evening sync with US team"}}) {
        CalendarEvent event;
        event.id = id;
        event.summary = QString::fromUtf8(title);
        event.startAt = utc(2026, 3, 10, hour, 0, 0);
        event.endAt = utc(2026, 3, 10, hour, 30, 0);
        events.push_back(event);
    }
    state->db().dbWriter().write([&](Database& db) {
        for (const CalendarEvent& event : events)
            wendril::Records::save(db, event);
    });
    // Wide enough for every pill, then too narrow: the band scrolls the
    // current event to its leading edge, clear of the 12-point leading fade
    // when no due chip leads it.
    for (const auto& [width, due] : {std::pair{2000, 2}, std::pair{900, 2}, std::pair{560, 2}, std::pair{2000, 0},
             std::pair{560, 0}}) {
        SCOPED_TRACE(testing::Message() << width << " wide, " << due << " due");
        CalendarStripView::Inputs inputs;
        inputs.dueCount = due;
        // Built before it shows, as a page builds it.
        QWidget page;
        auto* strip =
            new CalendarStripView(state->db(), state->clock(), state->calendarSource(), design.context, inputs, &page);
        ASSERT_TRUE(waitFor([&] { return strip->pills().size() == 6; }));
        strip->setGeometry(0, 0, width, 30);
        page.resize(width, 30);
        page.show();
        settle();
        QScrollArea* band = strip->band();
        for (CalendarEventPill* pill : strip->pills())
            EXPECT_EQ(pill->width(), pill->sizeHint().width()) << pill->titleText().toStdString() << " is cut";
        const int shownFrom = band->horizontalScrollBar()->value();
        const bool fits = band->widget()->width() <= band->viewport()->width();
        EXPECT_EQ(fits, width == 2000);
        if (fits) {
            EXPECT_EQ(shownFrom, 0);
        } else {
            EXPECT_EQ(shownFrom, strip->pills()[1]->x()) << "the standup at the band's leading edge";
            EXPECT_EQ(strip->pills()[1]->mapTo(band, QPoint(0, 0)).x(), due >= 1 ? 0 : 12);
            EXPECT_GE(band->widget()->width() - shownFrom, band->viewport()->width()) << "room to scroll the last pill in";
        }
        EXPECT_EQ(strip->pills()[0]->timeText(), "All day");
    }
}

// When the current event ends the band glides to the next one over a
// quarter of a second (at once with reduced motion); a new list of events
// gives way to the old one over 0.15 s. Off screen the strip neither
// watches the events nor ticks; back on screen it catches up.
TEST_F(DayPagePlan, TheBandGlidesToTheNextEventAndRestsWhileOffScreen)
{
    const auto timed = [](const char* id, int hour, const char* title) {
        CalendarEvent event;
        event.id = id;
        event.summary = QString::fromUtf8(title);
        event.startAt = utc(2026, 3, 10, hour, 0, 0);
        event.endAt = utc(2026, 3, 10, hour, 30, 0);
        return event;
    };
    state->db().dbWriter().write([&](Database& db) {
        for (const auto& [id, hour, title] : {std::tuple{"a", 9, "Team standup"}, std::tuple{"b", 11, "Client call"},
                 std::tuple{"c", 12, "Lunch"}, std::tuple{"d", 15, "Sprint review"},
                 std::tuple{"e", 20, "Evening sync with US team"}})
            wendril::Records::save(db, timed(id, hour, title));
    });
    int extra = 0;
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        clock.set(utc(2026, 3, 10, 9, 0, 0));
        design::test::Design look(reduced);
        QWidget page;
        auto* strip = new CalendarStripView(state->db(), state->clock(), state->calendarSource(), look.context, {}, &page);
        strip->setGeometry(0, 0, 420, 30);
        page.resize(420, 30);
        page.show();
        const qsizetype shownAtFirst = 5 + extra;
        ASSERT_TRUE(waitFor([&] { return strip->pills().size() == shownAtFirst; }));
        settle();
        QScrollBar* bar = strip->band()->horizontalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the band overflows";
        EXPECT_EQ(bar->value(), strip->pills()[0]->x()) << "the standup at the leading edge";

        clock.set(utc(2026, 3, 10, 10, 0, 0));
        strip->tick();
        const int next = strip->pills()[1]->x();
        if (reduced) {
            EXPECT_FALSE(strip->isScrolling());
        } else {
            ASSERT_TRUE(strip->isScrolling());
            EXPECT_LT(bar->value(), next) << "on its way";
            std::set<int> steps;
            ASSERT_TRUE(processEventsUntil([&] {
                steps.insert(bar->value());
                return !strip->isScrolling();
            }));
            // 250 ms in frames of 16 ms.
            EXPECT_GE(steps.size(), size_t(250 / FrameAnimationDriver::frameMilliseconds - 1));
            EXPECT_LE(steps.size(), size_t(250 / FrameAnimationDriver::frameMilliseconds + 2));
        }
        EXPECT_EQ(bar->value(), next) << "the client call at the leading edge";

        page.hide();
        EXPECT_FALSE(strip->isObserving());
        EXPECT_FALSE(strip->isTicking());
        ++extra;
        state->db().dbWriter().write([&](Database& db) {
            CalendarEvent late = timed("late", 18, "Late one");
            late.id = QStringLiteral("late-%1").arg(extra);
            wendril::Records::save(db, late);
        });
        settle();
        EXPECT_EQ(strip->pills().size(), shownAtFirst) << "nothing is read off screen";
        bool crossfaded = false;
        page.show();
        EXPECT_TRUE(strip->isObserving());
        EXPECT_TRUE(strip->isTicking());
        ASSERT_TRUE(waitFor([&] {
            crossfaded = crossfaded || strip->band()->viewport()->findChild<QWidget*>("crossfade");
            return strip->pills().size() == shownAtFirst + 1;
        }));
        EXPECT_EQ(crossfaded, !reduced) << "the old pills give way to the new";
    }
}

TEST_F(DayPagePlan, TheSheetSaysHowManyTasksPassedTheirDayFromTheFirstOne)
{
    ASSERT_NO_FATAL_FAILURE(insertPassedTask());
    QWidget window;
    state->sidebar().setMainWindow(&window);
    state->sidebar().setPastItsDayPresented(true);
    PastItsDaySheet sheet(window::pastItsDaySheetSources(*state), design.context, &window);
    sheet.show();
    settle();
    QStringList headings;
    for (QAccessibleInterface* node : accessibleNodes(&sheet))
        if (node->role() == QAccessible::Heading)
            headings << node->text(QAccessible::Name);
    EXPECT_EQ(headings, QStringList{"Past its day"});
    const QString expected
        = QStringLiteral("1 task passed its day without a plan. Give each a new day, move it to Someday, or let it go.");
    QLabel* shown = nullptr;
    for (QLabel* label : sheet.findChildren<QLabel*>())
        if (label->text() == expected)
            shown = label;
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
}

// The main window's tooltips are drawn in its own layer only: the pointer
// moved onto the sheet's close button asks the layer under the sheet for
// nothing, and the button's help comes as the platform's help tag over the
// sheet itself.
TEST_F(DayPagePlan, TheSheetsCloseButtonSendsNoTooltipToTheWindowUnderIt)
{
    ASSERT_NO_FATAL_FAILURE(insertPassedTask());
    QWidget window;
    window.setGeometry(0, 0, 900, 700);
    auto* pemmo = new QPushButton(QStringLiteral("P"), &window);
    pemmo->setGeometry(20, 20, 28, 28);
    design::tooltip(pemmo, QStringLiteral("Pemmo"));
    auto* layer = new design::TooltipLayer(design.context, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The pointer reaches the layer's own controls the way it reaches the sheet's.
    QTest::mouseMove(pemmo, pemmo->rect().center());
    ASSERT_TRUE(processEventsUntil([&] { return layer->request().has_value(); }));
    EXPECT_EQ(layer->request()->label, QStringLiteral("Pemmo"));
    QTest::mouseMove(&window, QPoint(600, 600));
    ASSERT_TRUE(processEventsUntil([&] { return !layer->request(); }));

    state->sidebar().setMainWindow(&window);
    state->sidebar().setPastItsDayPresented(true);
    PastItsDaySheet sheet(window::pastItsDaySheetSources(*state), design.context, &window);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    settle();
    auto* close = sheet.findChild<QAbstractButton*>(QStringLiteral("closeButton"));
    ASSERT_TRUE(close);
    // This platform gives the pointer to the first window under it, not
    // the topmost: the main window steps aside from under the sheet.
    window.move(sheet.geometry().right() + 50, sheet.geometry().bottom() + 50);
    ASSERT_FALSE(window.geometry().intersects(sheet.geometry())) << "the sheet went along";
    QTest::mouseMove(close, close->rect().center());
    ASSERT_TRUE(processEventsUntil([&] { return close->underMouse(); }));
    settle();
    EXPECT_FALSE(layer->request()) << layer->request()->label.toStdString();
    EXPECT_TRUE(layer->tooltipRect().isEmpty());
    // Resting there, the platform asks the button for its help.
    QHelpEvent asked(QEvent::ToolTip, close->rect().center(), close->mapToGlobal(close->rect().center()));
    QCoreApplication::sendEvent(close, &asked);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Close (Esc)"));
    EXPECT_FALSE(layer->request());
    QToolTip::hideText();
    QTest::mouseMove(&sheet, QPoint(2, 2));
}

// A footer chip's capsule and label light under the pointer over a tenth
// of a second (at once with reduced motion); a disabled chip stays unlit.
TEST(PastItsDayFooter, AChipLightsUnderThePointerOverATenthOfASecond)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        design::test::Design design(reduced);
        QWidget window;
        window.resize(300, 60);
        auto* chip = new PastItsDayFooterChip(design.context, PastItsDay::Action::Someday, &window);
        chip->setGeometry(QRect(QPoint(20, 20), chip->sizeHint()));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::mouseMove(&window, QPoint(5, 55));
        const auto capsuleTop = [&] {
            return chip->grab().toImage().pixelColor(chip->width() / 2, 0);
        };
        const QColor resting = capsuleTop();

        int steps = 0;
        QObject::connect(&chip->hover(), &design::HoverFade::amountChanged, chip, [&steps] { ++steps; });
        QTest::mouseMove(&window, chip->geometry().center());
        ASSERT_TRUE(chip->hover().isHovered());
        if (reduced) {
            EXPECT_EQ(chip->hover().amount(), 1.0) << "at once";
        } else {
            EXPECT_LT(chip->hover().amount(), 1.0) << "eased, not switched";
            ASSERT_TRUE(processEventsUntil([&] { return chip->hover().amount() > 0.2 && chip->hover().amount() < 0.8; }));
            const QColor between = capsuleTop();
            ASSERT_TRUE(processEventsUntil([&] { return !chip->hover().isAnimating(); }));
            EXPECT_NE(between, resting) << "on its way";
            EXPECT_NE(between, capsuleTop());
            // 100 ms in frames of 16 ms.
            EXPECT_GE(steps, 100 / FrameAnimationDriver::frameMilliseconds - 1);
            EXPECT_LE(steps, 100 / FrameAnimationDriver::frameMilliseconds + 2);
        }
        EXPECT_NE(capsuleTop(), resting) << "the capsule lit";

        chip->setEnabled(false);
        QImage disabled = chip->grab().toImage();
        chip->setEnabled(true);
        QTest::mouseMove(&window, QPoint(5, 55));
        ASSERT_TRUE(processEventsUntil([&] { return !chip->hover().isAnimating(); }));
        EXPECT_EQ(capsuleTop(), resting);
        chip->setEnabled(false);
        EXPECT_EQ(chip->grab().toImage(), disabled) << "a disabled chip looks the same hovered or not";
    }
    QCursor::setPos(QPoint(5000, 5000));  // out of the way of later tests
}

// Walking the list with the keys brings each new anchor row into view with
// the least scrolling, eased over a tenth of a second (at once with reduced
// motion). The close button lights under the pointer like the kit's icons.
TEST_F(DayPagePlan, TheSheetGlidesToTheAnchorRowAndItsCloseButtonLights)
{
    state->db().dbWriter().write([&](Database& db) {
        for (int i = 0; i < 20; ++i) {
            WendrilTask t = task(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Passed %1").arg(i));
            t.plannedAt = utc(2026, 3, 8, 9, 0, 0);
            wendril::Records::save(db, t);
        }
    });
    ASSERT_TRUE(waitFor([&] { return state->pastItsDay().count() == 20; }));
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        design::test::Design look(reduced);
        QWidget window;
        state->sidebar().setMainWindow(&window);
        state->sidebar().setPastItsDayPresented(true);
        PastItsDaySheet sheet(window::pastItsDaySheetSources(*state), look.context, &window);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        sheet.activateWindow();
        settle();
        QScrollBar* bar = sheet.list()->verticalScrollBar();
        ASSERT_EQ(bar->value(), 0);
        ASSERT_GT(bar->maximum(), 0) << "more rows than the list shows";

        int presses = 0;
        while (bar->value() == 0 && !sheet.isScrollingToAnchor() && presses < 20) {
            QTest::keyClick(&sheet, Qt::Key_Down);
            ++presses;
        }
        ASSERT_LT(presses, 20) << "the list scrolled";
        std::set<int> steps;
        if (reduced) {
            EXPECT_FALSE(sheet.isScrollingToAnchor());
        } else {
            ASSERT_TRUE(sheet.isScrollingToAnchor());
            ASSERT_TRUE(processEventsUntil([&] {
                steps.insert(bar->value());
                return !sheet.isScrollingToAnchor();
            }));
            // 100 ms in frames of 16 ms; the first value is the start.
            EXPECT_GE(steps.size(), size_t(100 / FrameAnimationDriver::frameMilliseconds - 1));
            EXPECT_LE(steps.size(), size_t(100 / FrameAnimationDriver::frameMilliseconds + 3));
        }
        const QStringList order = state->pastItsDay().orderedIds();
        rows::PastItsDayRow* anchorRow = sheet.row(order[presses - 1]);
        ASSERT_TRUE(anchorRow);
        const int rowBottom = anchorRow->mapTo(sheet.list()->viewport(), QPoint(0, anchorRow->height())).y();
        EXPECT_EQ(rowBottom, sheet.list()->viewport()->height()) << "the least scrolling: the row just shows";

        auto* close = sheet.findChild<QAbstractButton*>(QStringLiteral("closeButton"));
        ASSERT_TRUE(close);
        auto* hover = close->findChild<design::IconButtonHover*>();
        ASSERT_TRUE(hover);
        QTest::mouseMove(close, close->rect().center());
        EXPECT_TRUE(hover->isHovered());
        state->sidebar().setPastItsDayPresented(false);
    }
    QCursor::setPos(QPoint(5000, 5000));  // out of the way of later tests
}

// Hundreds of tasks past their day cost a screenful of rows: the rest are
// built as the wheel or the keys bring them near, and the selection, the
// keys and a row's picker reach rows that were not built at first.
TEST_F(DayPagePlan, TheSheetBuildsOnlyTheRowsNearTheViewAndKeysReachTheRest)
{
    constexpr int total = 300;
    state->db().dbWriter().write([&](Database& db) {
        for (int i = 0; i < total; ++i) {
            WendrilTask t = task(QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Passed %1").arg(i));
            t.plannedAt = utc(2026, 3, 6 + i % 3, 9, 0, 0);
            wendril::Records::save(db, t);
        }
    });
    ASSERT_TRUE(waitFor([&] { return state->pastItsDay().count() == total; }));
    QWidget window;
    state->sidebar().setMainWindow(&window);
    state->sidebar().setPastItsDayPresented(true);
    PastItsDaySheet sheet(window::pastItsDaySheetSources(*state), design.context, &window);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.activateWindow();
    settle();
    const QStringList order = state->pastItsDay().orderedIds();
    constexpr qsizetype screenful = 40;
    ASSERT_FALSE(sheet.rows().isEmpty());
    EXPECT_LT(sheet.rows().size(), screenful) << "only the rows near the viewport are built";
    EXPECT_EQ(sheet.rows().front()->task().id, order.front());
    EXPECT_FALSE(sheet.row(order.back()));

    // The wheel brings the last rows and lets the first ones go.
    QScrollBar* bar = sheet.list()->verticalScrollBar();
    QWidget* viewport = sheet.list()->viewport();
    for (int turns = 0; bar->value() < bar->maximum() && turns < 1000; ++turns) {
        const QPointF at = viewport->rect().center();
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(0, -60), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    ASSERT_EQ(bar->value(), bar->maximum());
    rows::PastItsDayRow* last = sheet.row(order.back());
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->isVisible());
    EXPECT_FALSE(sheet.row(order.front()));
    EXPECT_LT(sheet.rows().size(), screenful);

    // A click on the last row, then the keys walk up past rows built only
    // as the list glides to them.
    QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(40, last->height() / 2));
    ASSERT_EQ(sheet.selection().ordered(order), QStringList{order.back()});
    constexpr int walked = 60;
    for (int i = 0; i < walked; ++i)
        QTest::keyClick(&sheet, Qt::Key_Up);
    QTest::keyClick(&sheet, Qt::Key_Up, Qt::ShiftModifier);
    ASSERT_TRUE(processEventsUntil([&] { return !sheet.isScrollingToAnchor(); }));
    const QString anchor = order[total - 2 - walked];
    EXPECT_EQ(sheet.selection().anchor(), anchor) << "Shift-Up moves the anchor";
    EXPECT_EQ(sheet.selection().ordered(order), (QStringList{anchor, order[total - 1 - walked]}));
    rows::PastItsDayRow* shown = sheet.row(anchor);
    ASSERT_TRUE(shown);
    const int top = shown->mapTo(viewport, QPoint(0, 0)).y();
    EXPECT_GE(top, 0);
    EXPECT_LE(top + shown->height(), viewport->height()) << "the selected rows show";
    for (rows::PastItsDayRow* row : sheet.rows())
        EXPECT_EQ(row->isSelected(), sheet.selection().contains(row->task().id)) << row->task().id.toStdString();
    EXPECT_LT(sheet.rows().size(), screenful);

    // The selection acts as one, on rows built late.
    QTest::keyClick(&sheet, Qt::Key_O);
    EXPECT_EQ(sheet.receipt(), PastItsDay::receipt(PastItsDay::Action::Someday, 2));
    ASSERT_TRUE(waitFor([&] { return state->pastItsDay().orderedIds().size() == total - 2; }));
    ASSERT_EQ(sheet.selection().count(), 1);
    const QString next = *sheet.selection().anchor();

    // Wheeled away from its row, the selection's New day still opens the
    // row's own picker, bringing the row back into view.
    for (int turns = 0; bar->value() > 0 && turns < 1000; ++turns) {
        const QPointF at = viewport->rect().center();
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(0, 60), QPoint(0, 120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    ASSERT_EQ(bar->value(), 0);
    ASSERT_FALSE(sheet.row(next));
    QTest::mouseClick(sheet.chip(PastItsDay::Action::NewDay), Qt::LeftButton);
    EXPECT_EQ(sheet.pickerTaskId(), next);
    rows::PastItsDayRow* picking = sheet.row(next);
    ASSERT_TRUE(picking);
    EXPECT_TRUE(picking->isPickerPresented());
    EXPECT_TRUE(picking->isVisible());
    const QPointer<design::Popover> picker = picking->pickerPopover();
    ASSERT_TRUE(picker);

    // Wheeled out of view, the row takes its picker with it, and the keys
    // are the sheet's again.
    for (int turns = 0; bar->value() < bar->maximum() && turns < 1000; ++turns) {
        const QPointF at = viewport->rect().center();
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(0, -60), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    ASSERT_TRUE(processEventsUntil([&] { return !sheet.row(next) && (!picker || !picker->isVisible()); }));
    EXPECT_FALSE(sheet.pickerTaskId());
    QTest::keyClick(&sheet, Qt::Key_Down);
    EXPECT_EQ(sheet.selection().anchor(), order[order.indexOf(next) + 1]);
    // The sheet goes with a picker open.
    QTest::keyClick(&sheet, Qt::Key_S);
    EXPECT_TRUE(sheet.pickerTaskId());
    state->sidebar().setPastItsDayPresented(false);
}

TEST_F(DayPagePlan, TheSheetActsOnTheSelectionWithReceiptsUndoAndAFinishFade)
{
    insertPassedTasks({"p1", "p2", "p3"});
    QWidget window;
    state->sidebar().setMainWindow(&window);
    state->sidebar().setPastItsDayPresented(true);
    PastItsDaySheet sheet(window::pastItsDaySheetSources(*state), design.context, &window);
    state->menus().keyWindow = [&] { return &sheet; };
    sheet.show();
    settle();
    EXPECT_EQ(sheet.size(), PastItsDaySheet::sheetSize);
    const QStringList order = state->pastItsDay().orderedIds();
    ASSERT_EQ(sheet.rows().size(), 3);
    EXPECT_EQ(sheet.footerStatusShort(), "Click a task, or Ctrl+A for all.");
    EXPECT_FALSE(sheet.chip(PastItsDay::Action::Today)->isEnabled());

    // Keys from another window are left alone.
    QWidget other;
    EXPECT_FALSE(sheet.handleKey(Qt::Key_Down, {}, &other));
    EXPECT_TRUE(sheet.handleKey(Qt::Key_Down, {}, &sheet));
    EXPECT_EQ(sheet.selection().ordered(order), QStringList{order[0]});
    design.announcements.clear();
    EXPECT_TRUE(sheet.handleKey(Qt::Key_O, {}, &sheet));
    EXPECT_EQ(sheet.receipt(), PastItsDay::receipt(PastItsDay::Action::Someday, 1));
    EXPECT_EQ(sheet.footerStatus(), *sheet.receipt() + " Ctrl+Z undoes it.");
    // The receipt is heard as well as shown, once.
    EXPECT_EQ(design.announcements, QStringList{"Moved 1 to Someday."});
    EXPECT_EQ(sheet.selection().ordered(order), QStringList{order[1]}) << "the next row takes the selection";
    ASSERT_TRUE(waitFor([&] { return state->pastItsDay().orderedIds().size() == 2; }));

    // Ctrl+Z takes it back in one step and clears the receipt.
    EXPECT_TRUE(sheet.handleKey(Qt::Key_Z, Qt::ControlModifier, &sheet));
    EXPECT_FALSE(sheet.receipt());
    ASSERT_TRUE(waitFor([&] { return state->pastItsDay().orderedIds().size() == 3; }));

    // All of them let go at once: one receipt, the finish state fades in and
    // the footer keeps the receipt.
    EXPECT_TRUE(sheet.handleKey(Qt::Key_A, Qt::ControlModifier, &sheet));
    EXPECT_EQ(sheet.footerStatusShort(), "3 selected");
    EXPECT_TRUE(sheet.chip(PastItsDay::Action::LetGo)->isEnabled());
    design.announcements.clear();
    QTest::mouseClick(sheet.chip(PastItsDay::Action::LetGo), Qt::LeftButton);
    EXPECT_EQ(sheet.receipt(), PastItsDay::receipt(PastItsDay::Action::LetGo, 3));
    EXPECT_TRUE(design.announcements.contains("Let go of 3.")) << design.announcements.join(" | ").toStdString();
    EXPECT_EQ(design.announcements.count("Let go of 3."), 1);
    ASSERT_TRUE(waitFor([&] { return sheet.finishState() != nullptr; }));
    EXPECT_TRUE(sheet.finishState()->state().title == EmptyState::pastItsDayClear().title);
    EXPECT_FALSE(sheet.footer()->isHidden());
    EXPECT_TRUE(sheet.isVisible()) << "an empty list does not close the sheet";

    // Escape closes it through the state's flag only.
    EXPECT_TRUE(sheet.handleKey(Qt::Key_Escape, Qt::ShiftModifier, &sheet));
    EXPECT_FALSE(state->sidebar().isPastItsDayPresented());
    EXPECT_FALSE(sheet.isVisible());
}

// A row's menu, opened with a right-click, acts on the selection the row
// belongs to, in list order, and moves the selection on; on a row outside
// the selection, or on a row selected alone, it acts on that row alone and
// the selection is not moved on. A row's own chip acts on its row alone,
// also inside a selection.
TEST_F(DayPagePlan, ARowsMenuActsOnTheSelectionItBelongsTo)
{
    insertPassedTasks({"p1", "p2", "p3", "p4", "p5", "p6"});
    QWidget window;
    state->sidebar().setMainWindow(&window);
    state->sidebar().setPastItsDayPresented(true);
    PastItsDaySheet sheet(window::pastItsDaySheetSources(*state), design.context, &window);
    state->menus().keyWindow = [&] { return &sheet; };
    sheet.show();
    settle();
    const QStringList order = state->pastItsDay().orderedIds();
    ASSERT_EQ(order.size(), 6);
    const auto click = [&](const QString& id, Qt::KeyboardModifiers modifiers) {
        rows::PastItsDayRow* row = sheet.row(id);
        ASSERT_TRUE(row);
        QTest::mouseClick(row, Qt::LeftButton, modifiers, QPoint(row->width() / 3, row->height() / 2));
        settle();
    };
    const auto chooseInMenu = [&](const QString& id, const QString& item) {
        rows::PastItsDayRow* row = sheet.row(id);
        if (!row)
            return false;
        menuclicks::rightClick(row);
        if (!processEventsUntil([] { return menuclicks::openMenu() != nullptr; }))
            return false;
        QMenu* menu = menuclicks::openMenu();
        const bool chosen = menuclicks::choose(menu, item) != nullptr;
        EXPECT_TRUE(chosen) << menuclicks::itemPaths(menu).join(" | ").toStdString();
        return chosen;
    };
    const auto someday = [&](const QString& id) {
        const std::optional<WendrilTask> stored = state->db().dbWriter().read(
            [&](Database& db) { return wendril::Records::fetchByKey<WendrilTask>(db, id); });
        return stored && stored->someday;
    };

    const auto listed = [&](const QString& id) { return state->pastItsDay().orderedIds().contains(id); };

    // The fifth and sixth selected; the sixth's own Someday chip, clicked
    // where the pointer shows it, moves the sixth alone.
    click(order[4], {});
    click(order[5], Qt::ControlModifier);
    ASSERT_EQ(sheet.selection().ordered(order), (QStringList{order[4], order[5]}));
    {
        rows::PastItsDayRow* row = sheet.row(order[5]);
        ASSERT_TRUE(row);
        QTest::mouseMove(row, QPoint(row->width() / 3, row->height() / 2));
        ASSERT_TRUE(processEventsUntil([&] { return row->isAccessoryShown(); }));
        QAbstractButton* chip = nullptr;
        for (QAbstractButton* each : row->chips())
            if (each->text() == PastItsDay::Actions::label(PastItsDay::Action::Someday))
                chip = each;
        ASSERT_TRUE(chip);
        ASSERT_TRUE(processEventsUntil([&] { return chip->isVisible(); }));
        QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    }
    ASSERT_TRUE(waitFor([&] { return someday(order[5]) && !listed(order[5]); }));
    EXPECT_FALSE(someday(order[4])) << "the chip acts on its own row only";
    EXPECT_EQ(sheet.receipt(), PastItsDay::receipt(PastItsDay::Action::Someday, 1));
    EXPECT_EQ(sheet.selection().ordered(state->pastItsDay().orderedIds()), QStringList{order[4]})
        << "the selection is not moved on";

    // The fifth selected alone: its menu, uncounted, moves it and leaves
    // nothing selected once it has left the list.
    click(order[4], {});
    ASSERT_EQ(sheet.selection().ordered(order), QStringList{order[4]});
    ASSERT_TRUE(chooseInMenu(order[4], "Move to Someday"));
    ASSERT_TRUE(waitFor([&] { return someday(order[4]) && !listed(order[4]); }));
    settle();
    EXPECT_EQ(sheet.receipt(), PastItsDay::receipt(PastItsDay::Action::Someday, 1));
    EXPECT_TRUE(sheet.selection().ordered(state->pastItsDay().orderedIds()).isEmpty())
        << "a row selected alone hands the selection on to no other row";

    // The second and third selected; the menu of the fourth, outside them.
    click(order[1], {});
    click(order[2], Qt::ControlModifier);
    ASSERT_EQ(sheet.selection().ordered(order), (QStringList{order[1], order[2]}));
    ASSERT_TRUE(chooseInMenu(order[3], "Move to Someday"));
    ASSERT_TRUE(waitFor([&] { return someday(order[3]); }));
    EXPECT_FALSE(someday(order[1]));
    EXPECT_FALSE(someday(order[2]));
    EXPECT_EQ(sheet.selection().ordered(order), (QStringList{order[1], order[2]})) << "the selection stays";
    EXPECT_EQ(sheet.receipt(), PastItsDay::receipt(PastItsDay::Action::Someday, 1));

    // The third's menu, inside the selection, counts it and acts on both.
    ASSERT_TRUE(chooseInMenu(order[2], "Move to Someday (2)"));
    ASSERT_TRUE(waitFor([&] { return someday(order[1]) && someday(order[2]); }));
    EXPECT_FALSE(someday(order[0]));
    EXPECT_EQ(sheet.receipt(), PastItsDay::receipt(PastItsDay::Action::Someday, 2));
    EXPECT_EQ(sheet.selection().ordered(order), QStringList{order[0]}) << "the row left takes the selection";
    state->menus().keyWindow = nullptr;
    state->sidebar().setPastItsDayPresented(false);
}

// A receipt counts the tasks the write changed: one of three selected
// already on today when Today is clicked makes "2", not "3"; a single one
// already there makes none.
TEST_F(DayPagePlan, TheSheetsReceiptCountsOnlyTheTasksTheWriteChanged)
{
    struct Case {
        const char* name;
        QStringList ids;
        std::optional<QString> receipt;
    };
    for (const Case& c : {Case{"three", {"p2", "p1", "p3"}, PastItsDay::receipt(PastItsDay::Action::Today, 2)},
             Case{"one", {"q"}, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        state->db().dbWriter().write([&](Database& db) {
            for (const QString& id : c.ids) {
                WendrilTask t = task(id, "Passed " + id);
                t.plannedAt = utc(2026, 3, 8, 9, 0, 0);
                wendril::Records::save(db, t);
            }
        });
        ASSERT_TRUE(waitFor([&] { return state->pastItsDay().count() == c.ids.size(); }));
        QWidget window;
        state->sidebar().setMainWindow(&window);
        state->sidebar().setPastItsDayPresented(true);
        PastItsDaySheet sheet(window::pastItsDaySheetSources(*state), design.context, &window);
        state->menus().keyWindow = [&] { return &sheet; };
        sheet.show();
        settle();
        EXPECT_TRUE(sheet.handleKey(Qt::Key_A, Qt::ControlModifier, &sheet));
        ASSERT_EQ(sheet.footerStatusShort(), QString("%1 selected").arg(c.ids.size()));
        // Another device put the first on today a moment ago.
        ASSERT_FALSE(state->taskStore().addToToday(c.ids.front()) == stores::TaskStore::PlaceResult::Failed);
        QTest::mouseClick(sheet.chip(PastItsDay::Action::Today), Qt::LeftButton);
        EXPECT_EQ(sheet.receipt(), c.receipt);
        state->menus().keyWindow = nullptr;
        settle();
    }
}

// The batch picker's calendar, opened with S for two selected rows, takes
// the keyboard: a screen reader reads its focused day, and Right moves it.
TEST_F(DayPagePlan, TheBatchPickersCalendarTakesTheKeyboardForItsArrows)
{
    ASSERT_NO_FATAL_FAILURE(presentTwoTasksPastTheirDay());
    PastItsDaySheet sheet(window::pastItsDaySheetSources(*state), design.context);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    settle();
    const QStringList order = state->pastItsDay().orderedIds();
    sheet.tap(order[0], {});
    sheet.tap(order[1], Qt::ShiftModifier);
    QTest::keyClick(&sheet, Qt::Key_S);
    ASSERT_TRUE(sheet.batchPicker());
    const auto readDay = [] {
        QWidget* focus = QApplication::focusWidget();
        QAccessibleInterface* node = focus ? focusedObject(focus) : nullptr;
        return node && node->state().focused && node->role() == QAccessible::Button ? node->text(QAccessible::Name)
                                                                                    : QString();
    };
    EXPECT_TRUE(processEventsUntil([&] { return readDay() == "Tuesday 10 March 2026"; }))
        << "read: " << readDay().toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_TRUE(processEventsUntil([&] { return readDay() == "Wednesday 11 March 2026"; })) << readDay().toStdString();
    state->sidebar().setPastItsDayPresented(false);
}

TEST_F(DayPagePlan, SOpensOneRowsPickerOrTheBatchPickerAndAnOpenPickerPassesKeysOn)
{
    ASSERT_NO_FATAL_FAILURE(presentTwoTasksPastTheirDay());
    PastItsDaySheet sheet(window::pastItsDaySheetSources(*state), design.context);
    sheet.show();
    settle();
    const QStringList order = state->pastItsDay().orderedIds();
    sheet.tap(order[0], {});
    EXPECT_TRUE(sheet.handleKey(Qt::Key_S, {}, &sheet));
    EXPECT_EQ(sheet.pickerTaskId(), order[0]);
    EXPECT_TRUE(sheet.row(order[0])->isPickerPresented());
    EXPECT_FALSE(sheet.handleKey(Qt::Key_Escape, {}, &sheet)) << "an open picker gets the keys";
    sheet.row(order[0])->setPickerPresented(false);
    EXPECT_FALSE(sheet.pickerTaskId());

    sheet.tap(order[1], Qt::ShiftModifier);
    EXPECT_TRUE(sheet.handleKey(Qt::Key_S, {}, &sheet));
    ASSERT_TRUE(sheet.batchPicker());
    sheet.pickBatchDay(day(3));
    EXPECT_EQ(sheet.receipt(), PastItsDay::receipt(PastItsDay::Action::NewDay, 2));
    ASSERT_TRUE(waitFor([&] { return state->pastItsDay().orderedIds().isEmpty(); }));
}

// A day picked in the batch picker moves the selection on to the row after
// the ones it sent away, as a single row's actions do.
TEST_F(DayPagePlan, ABatchPickedDayMovesTheSelectionOnToTheNextRow)
{
    insertPassedTasks({"p1", "p2", "p3"});
    state->sidebar().setPastItsDayPresented(true);
    PastItsDaySheet sheet(window::pastItsDaySheetSources(*state), design.context);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    settle();
    const QStringList order = state->pastItsDay().orderedIds();
    sheet.tap(order[0], {});
    sheet.tap(order[1], Qt::ShiftModifier);
    QTest::keyClick(&sheet, Qt::Key_S);
    ASSERT_TRUE(sheet.batchPicker());
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() != nullptr; }));
    // Tomorrow, picked from the calendar's keys.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(sheet.receipt(), PastItsDay::receipt(PastItsDay::Action::NewDay, 2));
    ASSERT_TRUE(waitFor([&] { return state->pastItsDay().orderedIds() == QStringList{order[2]}; }));
    settle();
    // The receipt holds the footer until a click or a key clears it; an arrow
    // key then moves on from the row the pick selected.
    EXPECT_EQ(sheet.footerStatusShort(), "Gave 2 a new day.");
    rows::PastItsDayRow* last = sheet.row(order[2]);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->isSelected());
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(last);
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->state().selected) << "a screen reader hears the row after them selected";
    QTest::keyClick(&sheet, Qt::Key_Down);
    EXPECT_EQ(sheet.footerStatusShort(), "1 selected");
    EXPECT_TRUE(last->isSelected()) << "the only row keeps the selection";
    state->sidebar().setPastItsDayPresented(false);
}

// --- a past day's rows as drawn -----------------------------------------------------------

// Each outcome's row as it is drawn: the title greyed and struck through for
// what was done or let go, in the primary text colour and whole otherwise.
// The title's gap of spaces is crossed only by a strike-through line.
TEST(PastTaskRowDrawing, EachOutcomesTitleIsStruckAndGreyedAsDrawn)
{
    design::test::Design design;
    design.context.setScheme(design::ColorScheme::Light);
    const ThemePalette& palette = design.context.palette();
    const QColor ground = design.context.color(palette.bgSecondary);
    const QColor primary = design.context.color(palette.textPrimary);
    const QColor tertiary = design.context.color(palette.textTertiary);
    const QColor success = design.context.color(palette.accentSuccess);
    const struct {
        const char* name;
        DayOutcome outcome;
        bool struck;
        bool doneMark;  // the mark in accentSuccess, else textTertiary
        const char* badge;
    } cases[] = {
        {"moved", DayOutcome::moved(utc(2026, 3, 3, 0, 0, 0)), false, false, "→ Mar 3"},
        {"moved, no date", DayOutcome::moved(std::nullopt), false, false, "→ unscheduled"},
        {"completed", DayOutcome::completed(), true, true, nullptr},
        {"done later", DayOutcome{DayOutcome::Kind::doneLate, {}}, true, true, "done later"},
        {"let go", DayOutcome::canceled(), true, false, nullptr},
        {"carried", DayOutcome{DayOutcome::Kind::carried, {}}, false, false, "carried"},
    };
    const QString title = QStringLiteral("H") + QString(12, QLatin1Char(' ')) + QStringLiteral("H");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PastTaskRow row(design.context, {"t", title, c.outcome, DayPageSection::other, 0, false}, false, [] {}, [] {});
        row.resize(600, 40);
        const QImage image = drawnOver(&row, ground);
        // The title starts after the 14-point mark and its 8-point gap.
        const QFontMetrics metrics(design::DSFont::mdRegular());
        const int left = 12 + 14 + 8;
        const QRect text(left, 0, metrics.horizontalAdvance(title), 40);
        EXPECT_EQ(drawnIn(image, text, {primary, tertiary}), c.struck ? 1 : 0) << "the title's colour";
        const int gapStart = left + metrics.horizontalAdvance(QStringLiteral("H")) + 3;
        const QRect gap(gapStart, 0, metrics.horizontalAdvance(QString(12, QLatin1Char(' '))) - 6, 40);
        const QColor ink = c.struck ? tertiary : primary;
        EXPECT_EQ(distance(closest(image, gap, over(ink, ground)), over(ink, ground)) < 40, c.struck)
            << "a line across the gap between the words";
        EXPECT_EQ(drawnIn(image, QRect(12, (40 - 14) / 2, 14, 14), {success, tertiary}), c.doneMark ? 0 : 1)
            << "the mark's colour";
        const QStringList painted = design::test::paintedTexts(&row);
        if (c.badge)
            EXPECT_TRUE(painted.contains(QString::fromUtf8(c.badge))) << painted.join(" | ").toStdString();
        else
            EXPECT_TRUE(painted.join(QString()).remove(QLatin1Char('H')).trimmed().isEmpty())
                << "the title alone: " << painted.join(" | ").toStdString();
    }
}

// The carried row's box on the unresolved day before reads as a task row's
// open box does, and a click on it completes the task.
TEST_F(DayPagePlan, APastDaysCarriedBoxIsNamedAsATaskRowsAndCompletesOnAClick)
{
    std::unique_ptr<PastDayView> past = showYesterdayWithATaskLeftOpen();
    rows::CheckboxView* box = nullptr;
    ASSERT_TRUE(waitFor([&] {
        const QList<PastTaskRow*> rows = past->rows();
        box = rows.size() == 1 ? rows.front()->checkbox() : nullptr;
        return box != nullptr;
    }));
    QAccessibleInterface* node = accessible(box);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->text(QAccessible::Name), "Mark as complete");
    EXPECT_TRUE(reachedFrom(past.get(), box));
    QTest::mouseClick(box, Qt::LeftButton, {}, box->boxRect().center());
    const auto stored = [&] {
        return state->db().dbWriter().read([&](Database& db) { return wendril::Records::fetchByKey<WendrilTask>(db, "left"); });
    };
    EXPECT_TRUE(waitFor([&] { return stored() && stored()->completed; }));
}

// A past day's counts line, left open while the scheme changes, is drawn in
// the new scheme's colour.
TEST_F(DayPagePlan, APastDaysFooterFollowsASchemeChangeWhileShown)
{
    design.context.setScheme(design::ColorScheme::Light);
    std::unique_ptr<PastDayView> past = showYesterdayWithATaskLeftOpen();
    QLabel* footer = nullptr;
    ASSERT_TRUE(waitFor([&] { return (footer = past->findChild<QLabel*>(QStringLiteral("pastDayFooter"))); }));
    const QColor light = design.context.color(design.context.palette().textTertiary);
    design.context.setScheme(design::ColorScheme::Dark);
    settle();
    const QColor dark = design.context.color(design.context.palette().textTertiary);
    const QImage image = drawnOver(past.get(), Qt::magenta);
    const QRect area(footer->mapTo(past.get(), QPoint()), footer->size());
    const QColor ground = design.context.color(design.context.palette().bgSecondary);
    EXPECT_EQ(image.pixelColor(area.topLeft()), ground);
    EXPECT_EQ(drawnIn(image, area, {over(light, ground), over(dark, ground)}), 1);
}

// A failed bring to today says so and never says it was brought.
TEST_F(DayPagePlan, APastDaysFailedBringShowsItsErrorNotAReceipt)
{
    std::unique_ptr<PastDayView> past = showYesterdayWithATaskLeftOpen();
    QMenu* menu = openPastTaskMenu(*past, QStringLiteral("left"));
    ASSERT_TRUE(menu);
    // Gone on another device while the menu is open.
    state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DELETE FROM task WHERE id = 'left'")); });
    const size_t before = state->toastManager().toasts().size();
    ASSERT_TRUE(menuclicks::choose(menu, QStringLiteral("Bring to today")));
    settle();
    ASSERT_EQ(state->toastManager().toasts().size(), before + 1);
    EXPECT_EQ(state->toastManager().toasts().back().message, "Couldn't bring the task to today.");
}

// A chip's write that fails says why, once, and leaves no receipt: the
// footer keeps saying what is selected. The task removed elsewhere a moment
// before the click, or a database that takes no write (told once, as every
// failed write is).
TEST_F(DayPagePlan, TheSheetsFailedWriteShowsItsErrorNotAReceipt)
{
    for (const bool removed : {true, false}) {
        for (const PastItsDay::Action action :
            {PastItsDay::Action::Today, PastItsDay::Action::Someday, PastItsDay::Action::LetGo}) {
            SCOPED_TRACE(removed ? "removed elsewhere" : "no write taken");
            SCOPED_TRACE(PastItsDay::Actions::label(action).toStdString());
            ASSERT_NO_FATAL_FAILURE(insertPassedTask());
            QWidget window;
            state->sidebar().setMainWindow(&window);
            state->sidebar().setPastItsDayPresented(true);
            PastItsDaySheet sheet(window::pastItsDaySheetSources(*state), design.context, &window);
            sheet.show();
            settle();
            sheet.tap(QStringLiteral("p1"), {});
            ASSERT_TRUE(sheet.chip(action)->isEnabled());
            state->db().dbWriter().write([&](Database& db) {
                db.execute(removed ? QStringLiteral("DELETE FROM task WHERE id = 'p1'")
                                   : QStringLiteral("CREATE TEMP TRIGGER refuse_task BEFORE UPDATE ON task "
                                                    "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
            });
            for (const auto& toast : std::vector(state->toastManager().toasts()))
                state->toastManager().dismiss(toast.id);
            QTest::mouseClick(sheet.chip(action), Qt::LeftButton);
            EXPECT_FALSE(sheet.receipt());
            EXPECT_EQ(sheet.footerStatus(), "1 selected");
            ASSERT_EQ(state->toastManager().toasts().size(), 1u) << "the error is shown once";
            if (removed)
                EXPECT_FALSE(state->toastManager().toasts().front().message.isEmpty());
            else
                EXPECT_EQ(state->toastManager().toasts().front().message, "Couldn't save the change.");
            state->db().dbWriter().write([](Database& db) {
                db.execute(QStringLiteral("DROP TRIGGER IF EXISTS temp.refuse_task"));
                db.execute(QStringLiteral("DELETE FROM task WHERE id = 'p1'"));
            });
            state->sidebar().setPastItsDayPresented(false);
            ASSERT_TRUE(waitFor([&] { return state->pastItsDay().count() == 0; }));
        }
    }
}

// The sheet left open while the scheme changes: its title, summary, footer
// ground and status are drawn in the new scheme's colours.
TEST_F(DayPagePlan, TheSheetsTextsAndFooterFollowASchemeChangeWhileShown)
{
    design.context.setScheme(design::ColorScheme::Light);
    ASSERT_NO_FATAL_FAILURE(insertPassedTask());
    QWidget window;
    state->sidebar().setMainWindow(&window);
    state->sidebar().setPastItsDayPresented(true);
    PastItsDaySheet sheet(window::pastItsDaySheetSources(*state), design.context, &window);
    sheet.show();
    settle();
    const ThemePalette& palette = design.context.palette();
    const QColor lightPrimary = design.context.color(palette.textPrimary);
    const QColor lightSecondary = design.context.color(palette.textSecondary);
    const QColor lightFooter = design.context.color(palette.bgSecondary);
    design.context.setScheme(design::ColorScheme::Dark);
    settle();
    const QColor darkPrimary = design.context.color(palette.textPrimary);
    const QColor darkSecondary = design.context.color(palette.textSecondary);
    const QColor darkFooter = design.context.color(palette.bgSecondary);
    const QColor sheetGround = design.context.color(palette.bgPrimary);
    const QImage image = drawnOver(&sheet, Qt::magenta);
    const auto areaOf = [&](QWidget* widget) { return QRect(widget->mapTo(&sheet, QPoint()), widget->size()); };
    QLabel* title = nullptr;
    QLabel* summary = nullptr;
    for (QLabel* label : sheet.findChildren<QLabel*>()) {
        if (label->text() == PastItsDay::title)
            title = label;
        else if (label->text().startsWith(PastItsDay::summary(1)))
            summary = label;
    }
    ASSERT_TRUE(title && summary);
    EXPECT_EQ(drawnIn(image, areaOf(title), {over(lightPrimary, sheetGround), over(darkPrimary, sheetGround)}), 1)
        << "the title";
    EXPECT_EQ(drawnIn(image, areaOf(summary), {over(lightSecondary, sheetGround), over(darkSecondary, sheetGround)}), 1)
        << "the summary";
    QWidget* footer = sheet.footer();
    ASSERT_TRUE(footer);
    const QRect footerArea = areaOf(footer);
    EXPECT_EQ(image.pixelColor(footerArea.left() + 2, footerArea.top() + 2), darkFooter) << "the footer's ground";
    EXPECT_NE(darkFooter, lightFooter);
    QLabel* status = sheet.findChild<QLabel*>(QStringLiteral("footerStatus"));
    ASSERT_TRUE(status);
    EXPECT_EQ(drawnIn(image, areaOf(status), {over(lightSecondary, darkFooter), over(darkSecondary, darkFooter)}), 1)
        << "the status";
    state->sidebar().setPastItsDayPresented(false);
}

}  // namespace
}  // namespace wendril::test
