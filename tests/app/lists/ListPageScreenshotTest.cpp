/*
 * Shows the main window on a virtual X server, once in each colour scheme, fills the account, and
 * saves pictures of the Inbox, Upcoming and Trash pages. Beside each picture it reads a few pixels
 * and compares them with colours worked out from the palette, within a tolerance. The start page
 * is set in the preferences before the window is made, and rows are looked up after the lists have
 * filled. Drags are sent first to a row and then to the window itself, and the day they light must
 * look the same both ways.
 */
#include "lists/InboxView.h"
#include "lists/LazyTaskList.h"
#include "lists/SimpleListViews.h"
#include "lists/UpcomingView.h"
#include "window/MainView.h"

#include "app/design/DesignFakes.h"
#include "app/design/ScreenshotPixels.h"
#include "app/menus/MenuClicks.h"
#include "design/DragPayloads.h"
#include "app/state/SessionFixture.h"
#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "models/TaskSuggestion.h"
#include "models/WendrilTask.h"
#include "rows/TaskRowView.h"
#include "sql/Database.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "stores/SuggestionStore.h"
#include "support/WriteFixtures.h"
#include "viewlogic/SidebarPage.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

namespace wendril::test {
namespace {

// The Inbox and Upcoming pages in the main window on a real X server, light
// and dark (the run sets WENDRIL_SCREENSHOT_DIR), empty and then crowded.
// The pictures stay in the build folder for a person to look at; a pinned
// header and a row's checkbox are checked here.
class ListPageScreenshots : public SessionFixture, public ::testing::WithParamInterface<design::ColorScheme> {
protected:
    QString shotFolder() const { return qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR"); }
    QString suffix() const { return GetParam() == design::ColorScheme::Dark ? "dark" : "light"; }
    // The scheme is part of the file name, so "inbox" gives inbox-light.png and inbox-dark.png and
    // the two runs do not overwrite each other. A failed save marks the test failed but returns
    // from this helper only.
    void save(const QImage& image, const QString& name) const
    {
        ASSERT_TRUE(image.save(shotFolder() + QStringLiteral("/%1-%2.png").arg(name, suffix())));
    }
    // Fills the account in one write, so the pages see a single change. The tasks are numbered
    // t-00 to t-39 with padded numbers, and each is added a minute after the one before, which
    // gives them a fixed order by time.
    void crowd()
    {
        state->db().dbWriter().write([&](Database& db) {
            const QStringList titles = {"Renew the passport #errand", "Call Ana about the lease @ana",
                "Draft the quarterly report", "Book flights for the conference", "Water the plants",
                "Reply to the school newsletter", "Fix the bike's back brake #errand", "Plan the garden beds"};
            for (int i = 0; i < 40; ++i) {
                WendrilTask t = task(QStringLiteral("t-%1").arg(i, 2, 10, QLatin1Char('0')), titles[i % titles.size()],
                    utc(2026, 3, 9, 9, i, 0));
                // Every third task gets a day: t-00 has 11 March, t-03 has 12 March, and so on to
                // t-39 on 24 March. That is one task a day over 14 days, enough for Upcoming to
                // scroll.
                if (i % 3 == 0)
                    t.plannedAt = utc(2026, 3, 11 + i / 3, 10, 0, 0);
                // The last four tasks are moved back to December, long before the others, so that
                // the Inbox has old tasks as well. Of these, t-36 and t-39 also have a planned
                // day.
                if (i >= 36)
                    t.createdAt = utc(2025, 12, 1, 9, i, 0);
                Records::save(db, t);
            }
            Records::save(db, completed(task("done", "Send the invoice"), utc(2026, 3, 10, 8, 0, 0)));
            // Two capture suggestions, one with a reason line.
            for (const auto& [id, title, reason] : {std::tuple{"s-1", "Call the plumber", "From your chat this morning"},
                     std::tuple{"s-2", "Order printer ink", ""}}) {
                TaskSuggestion ghost;
                ghost.id = QString::fromLatin1(id);
                ghost.title = QString::fromLatin1(title);
                // This tests the first character, so the empty string of the second suggestion
                // leaves its reason unset instead of storing an empty one.
                if (*reason)
                    ghost.reason = QString::fromLatin1(reason);
                ghost.source = SuggestionSource::chat().rawValue();
                ghost.createdAt = utc(2026, 3, 10, 6, 0, 0);
                Records::save(db, ghost);
            }
        });
        state->suggestionStore().observeCaptureGhosts(true);
    }
};

TEST_P(ListPageScreenshots, InboxAndUpcoming)
{
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    start();
    ASSERT_TRUE(state);
    design::test::Design design(true, GetParam());
    preferences.setValue(QStringLiteral("sidebar.selection"), QStringLiteral("inbox"));
    MainView view(*state, design.context);
    view.resize(1280, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(1300);
    QDir().mkpath(shotFolder());
    save(view.grab().toImage(), "inbox-empty");

    crowd();
    ASSERT_TRUE(processEventsUntil([&] { return state->selection().visibleTaskIds().size() >= 20; }));
    QTest::qWait(300);
    auto* inbox = view.findChild<lists::InboxView*>();
    ASSERT_TRUE(inbox);
    const QImage crowdedInbox = view.grab().toImage();
    save(crowdedInbox, "inbox");
    const auto& palette = design.context.palette();
    auto* row = qobject_cast<rows::TaskRowView*>(inbox->list()->widgetFor(state->selection().visibleTaskIds().front()));
    ASSERT_TRUE(row);
    // The checkbox's place is given in the row's own coordinates. It is moved by the row's origin
    // in the window, because the picture was taken of the whole window.
    const QRect box = row->leadingRect().toAlignedRect().translated(row->mapTo(&view, QPoint(0, 0)));
    // The border colour may be see-through, so it is laid over the page's ground before comparing.
    // The search then takes the nearest pixel in the checkbox's area, so the exact place of the
    // stroke does not matter.
    const QColor stroke = over(design.context.color(palette.borderStrong), design.context.color(palette.bgSecondary));
    EXPECT_LE(distance(closest(crowdedInbox, box, stroke), stroke), 60)
        << closest(crowdedInbox, box, stroke).name().toStdString();

    state->sidebar().setSidebarSelection(SidebarPage::Upcoming);
    QTest::qWait(300);
    auto* upcoming = view.findChild<lists::UpcomingView*>();
    ASSERT_TRUE(upcoming);
    save(view.grab().toImage(), "upcoming");
    // Scrolled into the list, the day at the top keeps its header pinned.
    const std::optional<int> friday = upcoming->list()->indexOf(QStringLiteral("header:Friday"));
    ASSERT_TRUE(friday);
    // Five pixels past the header's own place: unpinned, its top would stand 5 pixels above the
    // viewport. Held in place, it is at 0, as the check on its position below expects.
    upcoming->list()->verticalScrollBar()->setValue(upcoming->list()->offsetOf(*friday) + 5);
    QTest::qWait(200);
    QWidget* pinned = upcoming->list()->pinnedHeader();
    ASSERT_TRUE(pinned);
    const QImage scrolled = view.grab().toImage();
    save(scrolled, "upcoming-scrolled");
    // One point in the header, 20 pixels from its right edge and halfway down, is read in the
    // scrolled picture and in both drag pictures, so the unlit and lit colours come from the same
    // place.
    const QPoint inHeader = pinned->mapTo(&view, QPoint(pinned->width() - 20, pinned->height() / 2));
    const QColor header = design.context.color(palette.bgSecondary);
    EXPECT_LE(distance(scrolled.pixelColor(inHeader), header), 12) << scrolled.pixelColor(inHeader).name().toStdString();
    EXPECT_EQ(pinned->mapTo(upcoming->list()->viewport(), QPoint(0, 0)).y(), 0);

    // A drag over the day's first row lights the pinned header with it.
    QWidget* below = pinned->parentWidget()->childAt(pinned->x() + 40, pinned->geometry().bottom() + 12);
    ASSERT_TRUE(below);
    std::unique_ptr<QMimeData> data(design::DragPayloads::tasks({state->selection().visibleTaskIds().front()}));
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(below, &enter);
    ASSERT_TRUE(upcoming->targetedDay());
    QTest::qWait(100);
    const QImage lit = view.grab().toImage();
    save(lit, "upcoming-drop-target");
    QColor tint = design.context.color(palette.accentPrimary);
    // The lit band is the accent at 15 percent of its own strength over the header's ground, so an
    // accent with alpha 1.0 is laid on with 0.15.
    tint.setAlphaF(tint.alphaF() * 0.15f);
    EXPECT_LE(distance(lit.pixelColor(inHeader), over(tint, header)), 12) << lit.pixelColor(inHeader).name().toStdString();
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(below, &leave);
    ASSERT_FALSE(upcoming->targetedDay());

    // The same day lit by a drag over its pinned header itself, as the
    // window system brings the drag in.
    QWindow* window = view.window()->windowHandle();
    ASSERT_TRUE(window);
    // Events sent to the window carry the window's coordinates. Qt finds the widget under the
    // point itself, which the drag sent straight to the row above leaves out.
    const QPoint onHeader = pinned->mapTo(view.window(), QPoint(pinned->width() / 2, pinned->height() / 2));
    QDragEnterEvent enterHeader(onHeader, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enterHeader);
    QDragMoveEvent moveHeader(onHeader, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &moveHeader);
    ASSERT_TRUE(upcoming->targetedDay());
    QTest::qWait(100);
    const QImage litByHeader = view.grab().toImage();
    save(litByHeader, "upcoming-header-drop-target");
    EXPECT_LE(distance(litByHeader.pixelColor(inHeader), over(tint, header)), 12)
        << litByHeader.pixelColor(inHeader).name().toStdString();
    const QPoint inRow = below->mapTo(&view, QPoint(below->width() - 20, 2));
    EXPECT_LE(distance(litByHeader.pixelColor(inRow), lit.pixelColor(inRow)), 2) << "its rows light with it";
    QDragLeaveEvent leaveHeader;
    QCoreApplication::sendEvent(window, &leaveHeader);
    EXPECT_FALSE(upcoming->targetedDay());
}

// The Trash page with a row's menu open: "Restore" with its symbol, the
// menu in the scheme's colours.
TEST_P(ListPageScreenshots, TrashRowMenu)
{
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    start();
    ASSERT_TRUE(state);
    design::test::Design design(true, GetParam());
    state->db().dbWriter().write([&](Database& db) {
        WendrilTask trashed = task("gone", "Renew the passport", utc(2026, 3, 9, 9, 0, 0));
        trashed.trashedAt = utc(2026, 3, 10, 8, 0, 0);
        Records::save(db, trashed);
    });
    preferences.setValue(QStringLiteral("sidebar.selection"), QStringLiteral("trash"));
    MainView view(*state, design.context);
    view.resize(1280, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* trash = view.findChild<lists::TrashView*>();
    ASSERT_TRUE(trash);
    ASSERT_TRUE(processEventsUntil([&] { return trash->list()->widgetFor("gone"); }));
    QWidget* row = trash->list()->widgetFor("gone");
    menuclicks::rightClick(row);
    QMenu* menu = menuclicks::openMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(processEventsUntil([&] { return menu->isVisible(); }));
    // The folder is made here as well, since this test can run without the other one.
    QDir().mkpath(shotFolder());
    const QImage shot = menu->grab().toImage();
    save(shot, "trash-menu");
    const QColor fill = design.context.color(design.context.palette().bgElevated);
    EXPECT_LE(distance(shot.pixelColor(shot.width() / 2, 3), fill), 24) << shot.pixelColor(shot.width() / 2, 3).name().toStdString();
    menu->close();
}

// The last argument names the runs, so they end in "/Light" and "/Dark" instead of a number. Test
// names may hold letters and digits here, which both words keep to.
INSTANTIATE_TEST_SUITE_P(Appearances, ListPageScreenshots,
    ::testing::Values(design::ColorScheme::Light, design::ColorScheme::Dark),
    [](const auto& info) { return info.param == design::ColorScheme::Dark ? std::string("Dark") : std::string("Light"); });

}  // namespace
}  // namespace wendril::test
