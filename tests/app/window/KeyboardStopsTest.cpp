// The stops Tab meets in the main window and its sheets, as a keyboard user
// meets them: every stop drawn, named, ringed while it has the keyboard, and
// visited in the order the window draws them.

#include "chat/PemmoPanelView.h"
#include "window/MainView.h"
#include "window/MainContentRouter.h"

#include "app/design/DesignFakes.h"
#include "app/design/FocusRings.h"
#include "design/FocusRing.h"
#include "app/state/AppStateFixture.h"
#include "support/AccessibleTree.h"
#include "commandbar/WendrilCommands.h"
#include "daypage/DayHeaderView.h"
#include "lists/LazyTaskList.h"
#include "planmode/BacklogColumnsView.h"
#include "rows/MarkerFilterBar.h"
#include "rows/TaskRowView.h"
#include "sidebar/SidebarView.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "viewlogic/SidebarPage.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>

namespace wendril::test {
namespace {

class KeyboardStops : public AppStateFixture {
protected:
    void openWindow()
    {
        window = std::make_unique<QMainWindow>();
        window->resize(1280, 800);
        view = new MainView(*state, design.context);
        window->setCentralWidget(view);
        new commandbar::WendrilCommands(window->menuBar(), {[this]() -> AppState* { return state.get(); }, [] {}, {}},
            window->menuBar());
        window->show();
        QApplication::setActiveWindow(window.get());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        AppStateFixture::TearDown();
    }

    QWidget* page() const { return view->router()->page(); }

    static void settle()
    {
        for (int turn = 0; turn < 4; ++turn) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // One Tab (Shift+Tab backwards) to the active window, as the keyboard
    // sends it; the stop that has the keyboard once the turn has run.
    static QWidget* tab(bool forward = true)
    {
        QWidget* active = QApplication::activeWindow();
        if (!active)
            return nullptr;
        QTest::keyClick(active->windowHandle(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
            forward ? Qt::NoModifier : Qt::ShiftModifier);
        settle();
        return QApplication::focusWidget();
    }
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keyClick(to, Qt::Key(key), modifiers);
        settle();
    }
    // Tab from where the keyboard is until a stop comes round again: each
    // stop once, in the order Tab visits them.
    static QList<QWidget*> tabRound(int most = 400)
    {
        QList<QWidget*> visited;
        for (int step = 0; step < most; ++step) {
            QWidget* at = tab();
            if (!at || visited.contains(at))
                break;
            visited << at;
        }
        return visited;
    }
    // Tab until the stop a screen reader names `name` has the keyboard.
    static QWidget* tabTo(const QString& name, int most = 400)
    {
        for (int step = 0; step < most; ++step) {
            QWidget* at = tab();
            if (at && nameOf(at) == name)
                return at;
        }
        return nullptr;
    }

    // Tab until a stop in `within` whose name starts with `start` has the
    // keyboard.
    static QWidget* tabToStart(const QString& start, QWidget* within, int most = 400)
    {
        for (int step = 0; step < most; ++step) {
            QWidget* at = tab();
            if (at && within->isAncestorOf(at) && nameOf(at).startsWith(start))
                return at;
        }
        return nullptr;
    }
    // Waits until the keyboard is on a shown stop named `name`.
    static QWidget* keyboardOn(const QString& name)
    {
        QWidget* found = nullptr;
        processEventsUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            found = focus && focus->isVisible() && nameOf(focus) == name ? focus : nullptr;
            return found != nullptr;
        }, 5000);
        settle();
        return found;
    }
    // Ctrl+2 and Down: the keyboard on Today's first row.
    void onTodaysFirstRow()
    {
        press(Qt::Key_2, Qt::ControlModifier);
        ASSERT_TRUE(processEventsUntil([&] {
            return state->sidebar().sidebarSelection().isPage(SidebarPage::Today) && page()
                && !state->selection().visibleTaskIds().isEmpty();
        }, 10000));
        settle();
        press(Qt::Key_Down);
        ASSERT_TRUE(processEventsUntil([&] { return qobject_cast<rows::TaskRowView*>(QApplication::focusWidget()); }, 5000))
            << "the keyboard is on " << described(QApplication::focusWidget());
        settle();
    }
    QColor accent() const { return design.context.color(design.context.palette().accentPrimary); }

    // What a screen reader reads for `widget`.
    static QString nameOf(QWidget* widget)
    {
        QAccessibleInterface* node = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        return node ? node->text(QAccessible::Name) : QString();
    }
    static std::string described(QWidget* widget)
    {
        if (!widget)
            return "nothing";
        return nameOf(widget).toStdString() + " (" + widget->metaObject()->className() + ")";
    }
    static std::string describedAll(const QList<QWidget*>& stops)
    {
        QStringList names;
        for (QWidget* stop : stops)
            names << QString::fromStdString(described(stop));
        return names.join(QStringLiteral(" | ")).toStdString();
    }

    // The stop with the keyboard draws the kit's ring: a closed line in the
    // accent on all four sides, gone once Tab has moved on. Leaves the
    // keyboard on the stop after it.
    ::testing::AssertionResult ringsAndTabsOn(QWidget* stop)
    {
        if (!stop || QApplication::focusWidget() != stop)
            return ::testing::AssertionFailure() << described(stop) << " does not have the keyboard";
        const QImage focused = pictureAround(stop);
        if (tab() == stop)
            return ::testing::AssertionFailure() << "Tab stays on " << described(stop);
        const QImage unfocused = pictureAround(stop);
        const int sides = ringSides(focused, unfocused, design.context.color(design.context.palette().accentPrimary));
        if (sides < 4)
            return ::testing::AssertionFailure() << described(stop) << " draws no ring: " << sides << " sides of it";
        return ::testing::AssertionSuccess();
    }

    // Seventy tasks more for each of the Inbox, the Work pillar, the Wendril
    // App project, Someday and Upcoming: more than a list builds at once.
    void insertManyTasks()
    {
        const QDateTime later = clock.now().addDays(4);
        state->db().dbWriter().write([&](Database& db) {
            for (int i = 0; i < 70; ++i) {
                const QString n = QString::number(i).rightJustified(2, QLatin1Char('0'));
                const QDateTime made = clock.now().addSecs(-60 * (i + 1));
                WendrilTask inbox = task(QStringLiteral("in-") + n, QStringLiteral("Inbox errand ") + n, made);
                inbox.parentableId = QStringLiteral("f-inbox");
                inbox.parentableType = QStringLiteral("Folder");
                WendrilTask work = task(QStringLiteral("wk-") + n, QStringLiteral("Work errand ") + n, made);
                work.parentableId = QStringLiteral("f-work");
                work.parentableType = QStringLiteral("Folder");
                WendrilTask app = task(QStringLiteral("ap-") + n, QStringLiteral("App errand ") + n, made);
                app.parentableId = QStringLiteral("p-wendril");
                app.parentableType = QStringLiteral("Project");
                WendrilTask someday = task(QStringLiteral("sd-") + n, QStringLiteral("Someday errand ") + n, made);
                someday.parentableId = QStringLiteral("f-personal");
                someday.parentableType = QStringLiteral("Folder");
                someday.somedayAt = made;
                WendrilTask coming = task(QStringLiteral("up-") + n, QStringLiteral("Coming errand ") + n, made);
                coming.parentableId = QStringLiteral("f-personal");
                coming.parentableType = QStringLiteral("Folder");
                coming.plannedAt = later.addSecs(60 * i);
                for (const WendrilTask& one : {inbox, work, app, someday, coming})
                    wendril::Records::save(db, one);
            }
        });
    }
    // Scrolls `list` to its end and back by its bar, so that the rows it
    // builds for the top are reused ones.
    static void scrollThrough(QAbstractScrollArea* list)
    {
        QScrollBar* bar = list->verticalScrollBar();
        for (int value = 0; value <= bar->maximum(); value += 200) {
            bar->setValue(value);
            settle();
        }
        for (int value = bar->maximum(); value >= 0; value -= 200) {
            bar->setValue(value);
            settle();
        }
        bar->setValue(0);
        settle();
    }

    design::test::Design design;
    std::unique_ptr<QMainWindow> window;
    MainView* view = nullptr;
};


// A pillar's page and a project's page whose tasks carry no markers: the
// marker bar draws nothing, so Tab never stops on it and a screen reader
// never meets it.
TEST_F(KeyboardStops, AnEmptyMarkerBarIsNoStopAndNothingAScreenReaderMeets)
{
    openWindow();
    for (const SidebarSelection& shown : {SidebarSelection::folder("f-work"), SidebarSelection::project("p-wendril")}) {
        SCOPED_TRACE(shown.id.toStdString());
        state->sidebar().selectSidebarItem(shown);
        ASSERT_TRUE(processEventsUntil([&] {
            return page() && page()->property("identity").toString() == shown.id
                && !state->selection().visibleTaskIds().isEmpty();
        }, 10000));
        settle();
        auto* bar = page()->findChild<rows::MarkerFilterBar*>();
        ASSERT_TRUE(bar);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(bar);
        ASSERT_TRUE(node);
        EXPECT_TRUE(node->state().invisible) << "a screen reader meets the empty marker bar";
        const QList<QWidget*> stops = tabRound();
        ASSERT_GE(stops.size(), 3) << describedAll(stops);
        for (QWidget* stop : stops) {
            EXPECT_NE(nameOf(stop), QStringLiteral("Marker filters")) << "Tab went " << describedAll(stops);
            EXPECT_GT(stop->height(), 0) << described(stop) << " is a stop no one sees";
        }
    }
}

// The sidebar's folder chevron: while it has the keyboard it shows, in the
// kit's ring; Space folds the pillar and the keyboard stays on the chevron,
// which now says it expands the pillar and still shows its ring.
TEST_F(KeyboardStops, AFolderChevronShowsItsRingAndKeepsTheKeyboardWhenItFolds)
{
    openWindow();
    view->sidebarView()->searchButton()->setFocus(Qt::TabFocusReason);
    settle();
    QWidget* chevron = tabTo(QStringLiteral("Collapse Work"));
    ASSERT_TRUE(chevron) << "Tab never reaches the Work pillar's chevron";
    EXPECT_TRUE(ringsAndTabsOn(chevron));
    ASSERT_EQ(tab(false), chevron);
    press(Qt::Key_Space);
    ASSERT_TRUE(processEventsUntil([&] { return state->sidebar().collapsedFolderIDs().contains("f-work"); }, 5000));
    settle();
    QWidget* now = QApplication::focusWidget();
    EXPECT_EQ(nameOf(now), QStringLiteral("Expand Work")) << "the keyboard went to " << described(now);
    ASSERT_TRUE(now && view->sidebarView()->isAncestorOf(now));
    EXPECT_TRUE(ringsAndTabsOn(now));
}

// The sidebar's New List, the day header's Today and the feedback sheet's
// category and diagnostics disclosure draw the kit's ring while they have
// the keyboard.
TEST_F(KeyboardStops, NewListJumpToTodayTheFeedbackCategoryAndTheDiagnosticsDisclosureDrawTheRing)
{
    openWindow();
    view->sidebarView()->searchButton()->setFocus(Qt::TabFocusReason);
    settle();
    QWidget* newList = tabTo(QStringLiteral("New List"));
    ASSERT_TRUE(newList);
    EXPECT_TRUE(ringsAndTabsOn(newList));

    // Tomorrow's page offers the way back to today.
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Today));
    ASSERT_TRUE(processEventsUntil([&] { return page() && page()->findChild<daypage::DayHeaderView*>(); }, 10000));
    settle();
    view->sidebarView()->searchButton()->setFocus(Qt::TabFocusReason);
    settle();
    press(Qt::Key_Right, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return state->sidebar().viewedDay().has_value(); }, 10000));
    settle();
    QWidget* today = tabTo(QStringLiteral("Jump to today"));
    ASSERT_TRUE(today) << "Tab never reaches Jump to today";
    EXPECT_TRUE(ringsAndTabsOn(today));

    press(Qt::Key_Slash, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(processEventsUntil([&] {
        QWidget* sheet = QApplication::activeWindow();
        return sheet && sheet != window.get() && sheet->isVisible();
    }, 5000)) << "no feedback sheet";
    // The category chosen is the segments' one stop.
    QWidget* bug = tabTo(QStringLiteral("Bug"), 40);
    ASSERT_TRUE(bug) << "Tab never reaches the Bug category";
    EXPECT_TRUE(ringsAndTabsOn(bug));
    QWidget* disclosure = tabTo(QStringLiteral("Included diagnostics"), 40);
    ASSERT_TRUE(disclosure) << "Tab never reaches Included diagnostics";
    EXPECT_TRUE(ringsAndTabsOn(disclosure));
    press(Qt::Key_Escape);
}


// The assistant's session button, the first stop of its panel's header,
// draws the kit's ring while it has the keyboard.
TEST_F(KeyboardStops, TheAssistantsSessionButtonDrawsTheRing)
{
    openWindow();
    state->sidebar().setPemmoOpen(true);
    chat::PemmoPanelView* panel = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        return (panel = view->findChild<chat::PemmoPanelView*>()) && panel->isVisible();
    }, 10000));
    settle();
    QWidget* session = tabToStart(QStringLiteral("Pemmo"), panel, 120);
    ASSERT_TRUE(session) << "Tab never reaches the panel's session button";
    EXPECT_TRUE(ringsAndTabsOn(session));
}


// Every page built on the scrolling list, with more rows than it builds at
// once, scrolled to its end and back so that its rows are reused out of
// order: Tab from the first row visits the rows from the top down as they
// are drawn, passing over none.
TEST_F(KeyboardStops, TabVisitsTheRowsOfEveryScrollingListInTheOrderDrawn)
{
    insertManyTasks();
    openWindow();
    const std::vector<std::pair<const char*, SidebarSelection>> pages{{"Inbox", SidebarSelection(SidebarPage::Inbox)},
        {"All", SidebarSelection(SidebarPage::All)}, {"Upcoming", SidebarSelection(SidebarPage::Upcoming)},
        {"Someday", SidebarSelection(SidebarPage::Someday)}, {"Work", SidebarSelection::folder("f-work")},
        {"Wendril App", SidebarSelection::project("p-wendril")}};
    for (const auto& [title, shown] : pages) {
        SCOPED_TRACE(title);
        state->sidebar().selectSidebarItem(shown);
        ASSERT_TRUE(processEventsUntil([&] {
            return state->selection().visibleTaskIds().size() >= 60 && page()->findChild<rows::TaskRowView*>();
        }, 10000));
        settle();
        auto* list = page()->findChild<lists::LazyTaskList*>();
        ASSERT_TRUE(list);
        scrollThrough(list);
        rows::TaskRowView* first = nullptr;
        for (rows::TaskRowView* row : list->widget()->findChildren<rows::TaskRowView*>())
            if (row->isVisible() && (!first || row->y() < first->y()))
                first = row;
        ASSERT_TRUE(first);
        first->setFocus(Qt::TabFocusReason);
        settle();
        // Read at each step: the list binds its row widgets to other tasks
        // as it scrolls.
        QStringList went{nameOf(first)};
        int lastY = first->mapTo(list->widget(), QPoint()).y();
        for (int step = 0; step < 120; ++step) {
            QWidget* at = tab();
            if (!at || !list->isAncestorOf(at))
                break;
            const int y = at->mapTo(list->widget(), QPoint()).y();
            EXPECT_GT(y, lastY) << described(at) << " comes after a stop drawn below it; Tab went "
                                << went.join(QStringLiteral(" | ")).toStdString();
            for (rows::TaskRowView* row : list->widget()->findChildren<rows::TaskRowView*>()) {
                const int rowY = row->mapTo(list->widget(), QPoint()).y();
                EXPECT_FALSE(row->isVisible() && rowY > lastY && rowY < y)
                    << row->task().title.toStdString() << " is passed over on the way to " << described(at);
            }
            lastY = y;
            went << nameOf(at);
        }
        EXPECT_GE(went.size(), 60) << "Tab leaves the list early: " << went.join(QStringLiteral(" | ")).toStdString();
    }
}


// The Planner's backlog, its columns full and scrolled through: Tab from the
// first column's first row goes down each column's rows as drawn, every one
// of them, then on to the column drawn right of it.
TEST_F(KeyboardStops, TabVisitsEveryRowOfThePlannersBacklogInTheOrderDrawn)
{
    insertManyTasks();
    openWindow();
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Planner));
    planmode::BacklogColumnsView* backlog = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        backlog = page()->findChild<planmode::BacklogColumnsView*>();
        return backlog && backlog->isVisible() && backlog->findChild<rows::TaskRowView*>();
    }, 10000));
    settle();
    const QList<lists::LazyTaskList*> lists = backlog->findChildren<lists::LazyTaskList*>();
    ASSERT_GE(lists.size(), 2);
    for (lists::LazyTaskList* list : lists)
        scrollThrough(list);
    // The first row of the column drawn leftmost.
    rows::TaskRowView* first = nullptr;
    const auto place = [&](QWidget* widget) { return widget->mapTo(backlog, QPoint()); };
    for (rows::TaskRowView* row : backlog->findChildren<rows::TaskRowView*>())
        if (row->isVisible()
            && (!first || place(row).x() < place(first).x()
                || (place(row).x() == place(first).x() && place(row).y() < place(first).y())))
            first = row;
    ASSERT_TRUE(first);
    first->setFocus(Qt::TabFocusReason);
    settle();
    const auto listOf = [&](QWidget* row) {
        for (lists::LazyTaskList* list : lists)
            if (list->isAncestorOf(row))
                return list;
        return static_cast<lists::LazyTaskList*>(nullptr);
    };
    // Read at each step: the lists bind their row widgets to other tasks as
    // they scroll.
    QStringList went{nameOf(first)};
    lists::LazyTaskList* lastList = listOf(first);
    int lastY = first->mapTo(lastList->widget(), QPoint()).y();
    QSet<lists::LazyTaskList*> columnsReached{lastList};
    for (int step = 0; step < 400; ++step) {
        QWidget* at = tab();
        if (!at || !backlog->isAncestorOf(at))
            break;
        lists::LazyTaskList* list = listOf(at);
        if (!list || !qobject_cast<rows::TaskRowView*>(at)) {
            went << nameOf(at);
            continue;
        }
        const int y = at->mapTo(list->widget(), QPoint()).y();
        if (list == lastList) {
            EXPECT_GT(y, lastY) << described(at) << " comes after a row drawn below it; Tab went "
                                << went.join(QStringLiteral(" | ")).toStdString();
            for (rows::TaskRowView* row : list->widget()->findChildren<rows::TaskRowView*>()) {
                const int rowY = row->mapTo(list->widget(), QPoint()).y();
                EXPECT_FALSE(row->isVisible() && rowY > lastY && rowY < y)
                    << row->task().title.toStdString() << " is passed over on the way to " << described(at);
            }
        } else {
            EXPECT_GT(place(list).x(), place(lastList).x())
                << described(at) << " is in a column drawn left of the one before; Tab went "
                << went.join(QStringLiteral(" | ")).toStdString();
            // The column left behind was gone through to its end.
            for (rows::TaskRowView* row : lastList->widget()->findChildren<rows::TaskRowView*>())
                EXPECT_FALSE(row->isVisible() && row->mapTo(lastList->widget(), QPoint()).y() > lastY)
                    << row->task().title.toStdString() << " is never reached";
            columnsReached.insert(list);
        }
        lastList = list;
        lastY = y;
        went << nameOf(at);
    }
    EXPECT_GE(columnsReached.size(), 2) << went.join(QStringLiteral(" | ")).toStdString();
    // The window closes on Today: the panel the Planner borrows is home.
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Today));
    ASSERT_TRUE(processEventsUntil([&] { return !page()->findChild<planmode::BacklogColumnsView*>(); }, 10000));
}


// Today's page scrolled to its end, its top out of sight under the day
// header: each stop Tab reaches in the page, coming from the header or
// going round the window, is in view whole when it has the keyboard.
TEST_F(KeyboardStops, AStopOutOfSightUnderTheDayHeaderComesIntoViewWhenTabReachesIt)
{
    openWindow();
    window->resize(1280, 480);
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Today));
    QScrollArea* area = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        area = page() ? page()->findChild<QScrollArea*>(QStringLiteral("dayPageScroll")) : nullptr;
        return area && area->isVisible() && page()->findChild<rows::TaskRowView*>();
    }, 10000));
    settle();
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0) << "the page fits: nothing is out of sight";
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    settle();
    view->sidebarView()->searchButton()->setFocus(Qt::TabFocusReason);
    settle();
    int inPage = 0;
    QList<QWidget*> visited;
    for (int step = 0; step < 200; ++step) {
        QWidget* at = tab();
        if (!at || visited.contains(at))
            break;
        visited << at;
        if (!area->widget()->isAncestorOf(at))
            continue;
        ++inPage;
        const QRect shown(at->mapTo(area->viewport(), QPoint()), at->size());
        EXPECT_TRUE(area->viewport()->rect().contains(shown))
            << described(at) << " has the keyboard out of sight, at " << shown.y() << " in a view "
            << area->viewport()->height() << " high";
    }
    EXPECT_GE(inPage, 2) << describedAll(visited);
}


// The day header's month calendar, opened and used by the keys: once it has
// picked a day, the keyboard is on a named stop of the window, not on the
// page that holds the new day.
TEST_F(KeyboardStops, AfterTheMonthCalendarPicksADayTheKeyboardIsOnANamedStop)
{
    openWindow();
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Today));
    daypage::DayHeaderView* header = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        header = page() ? page()->findChild<daypage::DayHeaderView*>() : nullptr;
        return header && header->isVisible() && header->titleElement();
    }, 10000));
    settle();
    view->sidebarView()->searchButton()->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(tabTo(nameOf(header->titleElement()))) << "Tab never reaches the day's date";
    press(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return header->isCalendarOpen(); }, 5000));
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return state->sidebar().viewedDay().has_value(); }, 5000));
    for (int turn = 0; turn < 10; ++turn)
        settle();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus) << "the keyboard is nowhere";
    EXPECT_TRUE(focus->isVisible() && (focus->focusPolicy() & Qt::TabFocus) && !nameOf(focus).isEmpty())
        << "the keyboard rests on " << described(focus) << ", no stop of the window";
    EXPECT_EQ(focus->window(), window.get());
}

// The search field of each picker a row's keys open (When, Move) is ringed while the keys brought the keyboard to it, in both schemes.
// A click in it gives it the keyboard with its caret alone; Tab away and
// Shift+Tab back rings it again.
TEST_F(KeyboardStops, APickersSearchFieldIsRingedFromTheKeysButNotAfterAClick)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* field;
    } pickers[] = {{Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "When"},
        {Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier, "Move to..."}};
    openWindow();
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design.context.setScheme(scheme);
        onTodaysFirstRow();
        for (const auto& picker : pickers) {
            SCOPED_TRACE(picker.field);
            press(picker.key, picker.modifiers);
            QWidget* field = keyboardOn(QString::fromUtf8(picker.field));
            ASSERT_TRUE(field) << "the keyboard is on " << described(QApplication::focusWidget());
            ASSERT_NE(field->window(), window.get()) << "the picker opens in its popover";
            ASSERT_TRUE(processEventsUntil([&] {
                return QApplication::activeWindow() == field->window() && design::ringedControl() == field;
            }, 5000)) << "the ring is round " << described(design::ringedControl());
            settle();
            const QImage keyed = pictureAround(field);
            // The same place without the keyboard.
            field->clearFocus();
            settle();
            const QImage unfocused = pictureAround(field);
            EXPECT_EQ(ringSides(keyed, unfocused, accent()), 4) << "no ring from the keys";

            QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
            settle();
            ASSERT_TRUE(field->hasFocus()) << "a click in the field gives it the keyboard";
            EXPECT_EQ(ringSides(pictureAround(field), unfocused, accent()), 0) << "ringed after a click";

            if (QString::fromUtf8(picker.field) == QStringLiteral("When")) {
                ASSERT_NE(tab(), field);
                ASSERT_EQ(tab(false), field);
                EXPECT_EQ(ringSides(pictureAround(field), unfocused, accent()), 4) << "Shift+Tab back to the field";
            }
            press(Qt::Key_Escape);
            ASSERT_TRUE(processEventsUntil([&] { return QApplication::activeWindow() == window.get(); }, 5000));
            onTodaysFirstRow();
        }
    }
}

// Return on a row opens its task in the panel; Tab goes on to its title and
// its notes, each ringed while it has the keyboard.
TEST_F(KeyboardStops, TheDetailPanelsTitleAndNotesAreRingedWhileTheyHaveTheKeyboard)
{
    openWindow();
    onTodaysFirstRow();
    press(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return state->selection().selectedTaskId().has_value(); }, 5000));
    settle();
    QWidget* title = tabTo(QStringLiteral("Task title"), 60);
    ASSERT_TRUE(title) << "Tab never reaches the task's title";
    EXPECT_TRUE(ringsAndTabsOn(title));
    QWidget* notes = QApplication::focusWidget() && nameOf(QApplication::focusWidget()) == QStringLiteral("Notes")
        ? QApplication::focusWidget()
        : tabTo(QStringLiteral("Notes"), 30);
    ASSERT_TRUE(notes) << "Tab never reaches the task's notes";
    EXPECT_TRUE(ringsAndTabsOn(notes));
}

// Ctrl+7 on a notes page with no notes: the page holds the keyboard
// itself, ringed inside its edge over the empty page, in both schemes.
TEST_F(KeyboardStops, APageWithNoRowHoldsTheKeyboardRingedInsideItsEdge)
{
    openWindow();
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design.context.setScheme(scheme);
        // From a row of the Inbox, as the keyboard comes to a page.
        press(Qt::Key_1, Qt::ControlModifier);
        ASSERT_TRUE(processEventsUntil([&] { return state->sidebar().sidebarSelection().isPage(SidebarPage::Inbox); }, 10000));
        settle();
        if (!qobject_cast<rows::TaskRowView*>(QApplication::focusWidget()))
            press(Qt::Key_Down);
        ASSERT_TRUE(processEventsUntil([&] { return qobject_cast<rows::TaskRowView*>(QApplication::focusWidget()); }, 5000))
            << "the keyboard is on " << described(QApplication::focusWidget());
        press(Qt::Key_7, Qt::ControlModifier);
        ASSERT_TRUE(processEventsUntil([&] {
            return state->sidebar().sidebarSelection().isPage(SidebarPage::Notes) && page()
                && QApplication::focusWidget() == page();
        }, 10000)) << "the keyboard is on " << described(QApplication::focusWidget());
        settle();
        EXPECT_TRUE(ringsAndTabsOn(page()));
    }
}

// On the Work pillar's page its project rows and the folding Completed
// header are Tab stops ringed while they have the keyboard.
TEST_F(KeyboardStops, APillarsProjectRowsAndItsCompletedHeaderDrawTheRing)
{
    openWindow();
    state->sidebar().selectSidebarItem(SidebarSelection::folder("f-work"));
    ASSERT_TRUE(processEventsUntil([&] {
        return page() && page()->property("identity").toString() == QStringLiteral("f-work")
            && !state->selection().visibleTaskIds().isEmpty();
    }, 10000));
    settle();
    for (const char* start : {"Wendril App", "Client Project", "Completed"}) {
        SCOPED_TRACE(start);
        view->sidebarView()->searchButton()->setFocus(Qt::TabFocusReason);
        settle();
        QWidget* stop = tabToStart(QString::fromUtf8(start), page(), 120);
        ASSERT_TRUE(stop) << "Tab never reaches " << start;
        EXPECT_TRUE(ringsAndTabsOn(stop));
    }

}

}  // namespace
}  // namespace wendril::test
