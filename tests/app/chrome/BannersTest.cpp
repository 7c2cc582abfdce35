/*
 * Checks the strips that sit above the main window's content: when each one shows, how much room
 * it takes, what it tells assistive tools and what its buttons do. A test builds a Design, one or
 * more fakes and a Host, and places a banner that reads its state from those fakes. It then
 * changes the fakes' fields and calls announce(), or uses setStuck(), before checking the banner
 * and the content's position. Calls to the engine and to the dialogs are recorded by the fakes
 * together with their callbacks, so a test decides when an answer arrives and can look at the
 * state in between.
 */
#include "chrome/Banners.h"

#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/Popover.h"
#include "design/Tooltip.h"
#include "planning/PastItsDay.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "app/chrome/ChromeFakes.h"
#include "app/design/DrawnTexts.h"
#include "app/design/PointerCursor.h"
#include "app/design/ScreenshotPixels.h"
#include "support/AccessibleTree.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace wendril::design {
namespace {

using test::Design;
using test::FakeDialogs;
using test::FakeSyncStatus;
using test::FakeUpdater;
using test::stuckTask;
using wendril::test::accessible;
using wendril::test::accessibleNodes;

// A window column that holds one banner above the content, as the main
// window stacks them.
struct Host {
    // A test declares its Host after the design and the fakes, so the window and the banners in it
    // are destroyed first, while what they refer to still exists.
    QWidget window;
    QVBoxLayout* column = new QVBoxLayout(&window);
    QWidget* content = new QWidget(&window);

    // Without margins or spacing the content's y is exactly the height of what stands above it,
    // which is what bannerRoom() relies on.
    Host()
    {
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        window.resize(900, 300);
    }
    // Adds the banner and then the content, which takes the remaining height. It may be called
    // again for a second banner: Qt takes a widget out of its layout before adding it anew, so the
    // content moves back to the bottom. The layout gives the banner to the window, which deletes
    // it, so the returned pointer lasts as long as the Host.
    template <class Banner>
    Banner* place(Banner* banner)
    {
        column->addWidget(banner);
        column->addWidget(content, 1);
        window.show();
        column->activate();
        return banner;
    }
    // The room the banner takes above the content.
    int bannerRoom() const
    {
        // A banner that has just changed its height only marks the layout as outdated. Activating
        // it here applies the change at once, so callers need not run the event loop before they
        // measure.
        column->activate();
        return content->y();
    }
};

// --- Sync error banner ----------------------------------------------------------

struct ErrorRow {
    // Labels the case in the test's full name. Googletest takes only unique names made of ASCII
    // letters, digits and underscores.
    const char* name;
    std::optional<QString> error;
    bool shown;
};

// Holds nothing of its own; it only ties the row type to the parameterised test.
class SyncErrorVisibility : public ::testing::TestWithParam<ErrorRow> {};

TEST_P(SyncErrorVisibility, ShowsOnlyForANonEmptyError)
{
    Design design;
    FakeSyncStatus sync;
    // The error is set before the banner is built and announce() is not called, so this also
    // checks that the constructor reads the current state.
    sync.error = GetParam().error;
    Host host;
    auto* banner = host.place(new SyncErrorBanner(design.context, sync));

    EXPECT_EQ(banner->isShown(), GetParam().shown);
    EXPECT_EQ(banner->isVisible(), GetParam().shown);
    EXPECT_EQ(host.bannerRoom(), GetParam().shown ? BannerFrame::stripHeight : 0);
    if (GetParam().shown) {
        // The error exactly as the engine wrote it, between the fixed words.
        EXPECT_EQ(banner->accessibleName(), QStringLiteral("Sync error: ") + *GetParam().error + ". Tap retry to try again.");
    }
}

// No error and a present but empty one both hide the banner. Nothing is trimmed: a single blank
// counts as an error, and the sentence keeps its two blanks at either end inside the accessible
// name.
INSTANTIATE_TEST_SUITE_P(Banners, SyncErrorVisibility,
    ::testing::Values(ErrorRow{"NoError", std::nullopt, false}, ErrorRow{"EmptyError", QString(), false},
        ErrorRow{"OneBlank", QStringLiteral(" "), true},
        ErrorRow{"Sentence", QStringLiteral("  The server timed out.  "), true}),
    wendril::test::RowName());

// Takes one banner through a whole round by changing the fake and announcing it: hidden, error
// shown, cycle running, error gone. The counter in the fake tells whether a click reached the
// engine.
TEST(SyncErrorBanner, FollowsTheErrorAndSpinsWhileACycleRuns)
{
    Design design;
    FakeSyncStatus sync;
    Host host;
    auto* banner = host.place(new SyncErrorBanner(design.context, sync));
    EXPECT_FALSE(banner->isVisible());

    sync.error = QStringLiteral("Offline");
    sync.announce();
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(host.bannerRoom(), 30);
    ASSERT_TRUE(banner->retryButton()->isEnabled());
    QTest::mouseClick(banner->retryButton(), Qt::LeftButton);
    EXPECT_EQ(sync.retryNowCalls, 1);

    // The error is still set during the cycle, so the banner stays up and only swaps its button
    // for the spinner.
    sync.syncing = true;
    sync.announce();
    EXPECT_FALSE(banner->retryButton()->isEnabled());
    EXPECT_FALSE(banner->retryButton()->isVisible());
    EXPECT_TRUE(banner->spinner()->isVisible());
    // The click is sent straight to the disabled button, and the count has to stay at 1: a running
    // cycle must not be asked to start again.
    QTest::mouseClick(banner->retryButton(), Qt::LeftButton);
    EXPECT_EQ(sync.retryNowCalls, 1);

    // Both fields change before the single announce(), so the banner goes from spinning to hidden
    // in one step and does not offer Retry in between.
    sync.syncing = false;
    sync.error.reset();
    sync.announce();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(host.bannerRoom(), 0);
}

// Both banners are one element each: the label says it all, the button is
// an action of the banner, and nothing inside is read on its own.
TEST(Banners, TheSyncErrorAndTheUpdateAreOneElementEach)
{
    Design design;
    FakeSyncStatus sync;
    FakeUpdater updater;
    Host host;
    auto* error = host.place(new SyncErrorBanner(design.context, sync));
    // The last argument supplies the title. A fixed text keeps this test apart from the real
    // wording.
    auto* update = host.place(new UpdateReadyBanner(
        design.context, updater, [](const std::optional<QString>&) { return QStringLiteral("An update is ready"); }));
    sync.error = QStringLiteral("Offline");
    sync.announce();
    updater.ready = true;
    updater.announce();
    for (QWidget* banner : std::initializer_list<QWidget*>{error, update}) {
        EXPECT_EQ(accessibleNodes(banner).size(), 1) << banner->accessibleName().toStdString();
        EXPECT_EQ(accessible(banner)->text(QAccessible::Name), banner->accessibleName());
    }
    EXPECT_TRUE(accessible(error)->actionInterface()->actionNames().contains("Retry"));
    // The action has to end in the same engine call as a click on the button, hence the same
    // counter.
    ASSERT_TRUE(runAccessibilityAction(error, "Retry"));
    EXPECT_EQ(sync.retryNowCalls, 1);
    // During a cycle the action leaves the list altogether, so assistive tools do not offer
    // something that would do nothing.
    sync.syncing = true;
    sync.announce();
    EXPECT_FALSE(accessible(error)->actionInterface()->actionNames().contains("Retry")) << "no Retry while it spins";
    ASSERT_TRUE(runAccessibilityAction(update, "Update"));
    EXPECT_EQ(updater.installs, 1);
}

TEST(BannerFrame, ComesDownFromTheTopFadingInAndGoesBackUpFadingOut)
{
    // With false, reduce motion is off and the banner animates. The steps below therefore have to
    // wait for a stage of the movement instead of checking straight after announce().
    Design design(false);
    FakeSyncStatus sync;
    Host host;
    auto* banner = host.place(new SyncErrorBanner(design.context, sync));
    ASSERT_FALSE(banner->isVisible());

    sync.error = QStringLiteral("Offline");
    sync.announce();
    EXPECT_TRUE(banner->isVisible());
    // No events have run since announce(), so the movement is only at its start: the banner is
    // already visible but has not reached its full height.
    EXPECT_LT(banner->height(), BannerFrame::stripHeight);
    // Part way: the strip is partly in and partly faded, its row standing
    // above the top edge, and the content below has made part of the room.
    ASSERT_TRUE(test::processEventsUntil([&] { return banner->reveal() > 0.2 && banner->reveal() < 0.8; }));
    // The opacity effect exists only while the strip moves. Its bounds are looser than the 0.2 to
    // 0.8 awaited for reveal(), so the opacity need not equal the reveal value.
    const auto* fade = qobject_cast<QGraphicsOpacityEffect*>(banner->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_GT(fade->opacity(), 0.1);
    EXPECT_LT(fade->opacity(), 0.9);
    const int roomPartWay = host.bannerRoom();
    EXPECT_GT(roomPartWay, 0);
    EXPECT_LT(roomPartWay, BannerFrame::stripHeight);
    // Kept for comparison with the resting place. The row slides down from above, so this y has to
    // be smaller than the final one.
    const int retryPartWay = banner->retryButton()->y();

    // Waits for exactly 1.0, so the animation must end on that value and not merely near it. At
    // rest the effect is removed and the strip is painted directly again.
    ASSERT_TRUE(test::processEventsUntil([&] { return banner->reveal() == 1.0; }));
    EXPECT_EQ(host.bannerRoom(), BannerFrame::stripHeight);
    EXPECT_EQ(banner->graphicsEffect(), nullptr);
    EXPECT_LT(retryPartWay, banner->retryButton()->y());

    // Going, it stays on screen while it moves up and fades, then takes no room.
    sync.error.reset();
    sync.announce();
    // isShown() is what the banner is heading for, isVisible() whether the widget is still on
    // screen. They differ while it leaves, and hiding the widget at once would cut the movement
    // off.
    EXPECT_FALSE(banner->isShown());
    EXPECT_TRUE(banner->isVisible());
    ASSERT_TRUE(test::processEventsUntil([&] { return banner->reveal() > 0.2 && banner->reveal() < 0.8; }));
    EXPECT_TRUE(banner->isVisible());
    EXPECT_LT(host.bannerRoom(), BannerFrame::stripHeight);
    // The widget is hidden only at the end of the movement, so its visibility is what marks the
    // end here.
    ASSERT_TRUE(test::processEventsUntil([&] { return !banner->isVisible(); }));
    EXPECT_EQ(host.bannerRoom(), 0);
}

// The same way in and out as in the animated test, but no events are processed between announce()
// and the checks: each change has to be complete when announce() returns.
TEST(BannerFrame, ShowsAndGoesAtOnceWithReduceMotion)
{
    Design design(true);
    FakeSyncStatus sync;
    Host host;
    auto* banner = host.place(new SyncErrorBanner(design.context, sync));
    sync.error = QStringLiteral("Offline");
    sync.announce();
    EXPECT_EQ(banner->reveal(), 1.0);
    EXPECT_EQ(host.bannerRoom(), BannerFrame::stripHeight);
    EXPECT_EQ(banner->graphicsEffect(), nullptr);
    sync.error.reset();
    sync.announce();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(host.bannerRoom(), 0);
}

TEST(BannerFrame, IsThirtyTallWithTheContentAfterTheGap)
{
    Design design;
    FakeSyncStatus sync;
    // An unbroken run of 200 letters cannot wrap, so it would show up as a taller strip or one
    // wider than the window if the text were able to push the banner's size.
    sync.error = QString(200, QLatin1Char('x'));
    Host host;
    auto* banner = host.place(new SyncErrorBanner(design.context, sync));
    EXPECT_EQ(banner->height(), 30);
    EXPECT_EQ(banner->width(), host.window.width());
    // The symbol starts 16 + 64 + 12 in.
    QWidget* symbol = banner->findChild<SymbolView*>();
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->x(), 92);
    EXPECT_EQ(banner->fill(), qtColor(ThemePalette::minimal().accentDanger));
}

// --- Quarantine notice ----------------------------------------------------------

struct NoticeRow {
    const char* name;
    std::optional<QString> error;
    std::optional<QString> warning;
    size_t stuck;
    bool shown;
};

// Carries the rows for the rule alone; no widget is built.
class QuarantineVisibility : public ::testing::TestWithParam<NoticeRow> {};

// showsFor() is static and depends on its three arguments only, so the rule is checked here
// without a window. Whether the notice follows a changing status is covered by the tests that use
// Notice.
TEST_P(QuarantineVisibility, NeedsAWarningStuckItemsAndNoSyncError)
{
    const NoticeRow& row = GetParam();
    EXPECT_EQ(SyncQuarantineNotice::showsFor(row.error, row.warning, row.stuck), row.shown);
}

// Each hidden row breaks a single condition. An empty error does not hide the notice, in step with
// the sync error banner, which stays hidden for an empty error too; so one strip gives way to the
// other.
INSTANTIATE_TEST_SUITE_P(Banners, QuarantineVisibility,
    ::testing::Values(NoticeRow{"WarningAndItems", std::nullopt, QStringLiteral("w"), 1, true},
        NoticeRow{"EmptyErrorDoesNotHide", QString(), QStringLiteral("w"), 2, true},
        NoticeRow{"SyncErrorHides", QStringLiteral("Offline"), QStringLiteral("w"), 2, false},
        NoticeRow{"WarningWithoutItems", std::nullopt, QStringLiteral("w"), 0, false},
        NoticeRow{"ItemsWithoutWarning", std::nullopt, std::nullopt, 3, false}),
    wendril::test::RowName());

// Everything a quarantine test needs around one notice. The host comes after the design, the fakes
// and the log, and is therefore destroyed before them; the notice itself belongs to the host's
// window.
struct Notice {
    Design design;
    FakeSyncStatus sync;
    FakeDialogs dialogs;
    // The navigation calls in the order they were made, such as "task t1" or "deselect", so a
    // single comparison covers both the target and the absence of further calls.
    QStringList calls;
    std::optional<QString> selected;
    Host host;
    SyncQuarantineNotice* notice;

    Notice()
    {
        // The callbacks capture this and write to the members above. They are usable only while
        // this Notice lives.
        StuckItemNavigation navigation;
        navigation.openTask = [this](const QString& id) { calls << "task " + id; };
        navigation.openProject = [this](const QString& id) { calls << "project " + id; };
        navigation.openFolder = [this](const QString& id) { calls << "folder " + id; };
        navigation.selectedTaskId = [this] { return selected; };
        // Clears the selection as well as logging the call, so that selectedTaskId() gives a
        // truthful answer if the notice asks again.
        navigation.deselectTask = [this] {
            calls << QStringLiteral("deselect");
            selected.reset();
        };
        notice = host.place(new SyncQuarantineNotice(design.context, sync, navigation, dialogs));
    }
};

// With exactly one item the notice speaks of that item by its title, in its text and in the names
// of its buttons, and "Show" goes straight to it without a list.
TEST(SyncQuarantineNotice, OneStuckItemOpensDirectlyAndOffersDiscard)
{
    Notice n;
    EXPECT_FALSE(n.notice->isVisible());
    // setStuck() does its own announcing, so no announce() follows it.
    n.sync.setStuck({stuckTask("t1", "Call the bank")});

    ASSERT_TRUE(n.notice->isVisible());
    EXPECT_EQ(n.notice->warningLabel()->text(), QStringLiteral("'Call the bank' couldn't be saved: the server refused it"));
    // The label may be cut short in a narrow window; the tooltip and the accessible name keep the
    // full text.
    EXPECT_EQ(n.notice->warningLabel()->toolTip(), n.notice->warningLabel()->text());
    EXPECT_EQ(n.notice->accessibleName(), n.notice->warningLabel()->text());
    EXPECT_EQ(n.notice->showButton()->accessibleName(), QStringLiteral("Show Call the bank"));
    EXPECT_TRUE(n.notice->discardButton()->isVisible());
    EXPECT_EQ(n.notice->discardButton()->accessibleName(), QStringLiteral("Discard the local change to Call the bank"));
    EXPECT_EQ(n.notice->retryButton()->accessibleName(), QStringLiteral("Try saving again"));
    // The pointer takes the link style over each of its buttons.
    for (QWidget* button : {static_cast<QWidget*>(n.notice->showButton()), static_cast<QWidget*>(n.notice->retryButton()),
             static_cast<QWidget*>(n.notice->discardButton())})
        EXPECT_EQ(design::test::cursorShownOver(button, button->rect().center()), Qt::PointingHandCursor)
            << button->accessibleName().toStdString();

    QTest::mouseClick(n.notice->showButton(), Qt::LeftButton);
    EXPECT_EQ(n.calls, QStringList{"task t1"});
    EXPECT_FALSE(n.notice->isListShown());
}

TEST(SyncQuarantineNotice, OpensProjectsAndPillarsInTheSidebar)
{
    Notice n;
    StuckSyncItem project = stuckTask("p1", "House");
    // stuckTask() makes a task. Changing the kind afterwards leaves the id and the title as they
    // were, and the kind alone decides which callback is called.
    project.kind = StuckSyncItem::Kind::Project;
    n.sync.setStuck({project});
    QTest::mouseClick(n.notice->showButton(), Qt::LeftButton);
    StuckSyncItem folder = stuckTask("f1", "Health");
    folder.kind = StuckSyncItem::Kind::Folder;
    // Replaces the item while the notice is already up: "Show" has to open the current item, not
    // the one present when the notice first appeared.
    n.sync.setStuck({folder});
    QTest::mouseClick(n.notice->showButton(), Qt::LeftButton);
    EXPECT_EQ(n.calls, (QStringList{"project p1", "folder f1"}));

    // In the list each row wears its kind's symbol and opens its item.
    n.calls.clear();
    n.sync.setStuck({stuckTask("t1", "Call the bank"), project, folder});
    QTest::mouseClick(n.notice->showButton(), Qt::LeftButton);
    ASSERT_TRUE(n.notice->isListShown());
    QStringList symbols;
    // The children come in the order they were created, so the symbols follow the order of the
    // stuck items: task, project, folder. The exact comparison also means that the list holds no
    // symbols besides those of its rows.
    for (const design::SymbolView* symbol : n.notice->list()->findChildren<design::SymbolView*>())
        symbols << symbol->symbol();
    EXPECT_EQ(symbols, (QStringList{"circle", "list.bullet", "folder"}));
    ASSERT_EQ(n.notice->list()->openButtons().size(), 3);
    QTest::mouseClick(n.notice->list()->openButtons()[2], Qt::LeftButton);
    EXPECT_EQ(n.calls, (QStringList{"folder f1"}));
}

// The fake keeps the completion callback of each retry and does not call it, which holds the
// notice in its waiting state until the test lets the engine return.
TEST(SyncQuarantineNotice, TryAgainPressedTwiceRetriesOnce)
{
    Notice n;
    n.sync.setStuck({stuckTask("t1", "A"), stuckTask("t2", "B")});
    QTest::mouseClick(n.notice->retryButton(), Qt::LeftButton);
    QTest::mouseClick(n.notice->retryButton(), Qt::LeftButton);
    EXPECT_EQ(n.sync.pendingQuarantineRetries.size(), 1u);
    EXPECT_TRUE(n.notice->isRetrying());
    // The first check ties the button to the shared constant, the second pins the constant's
    // actual text, ellipsis included.
    EXPECT_EQ(n.notice->retryButton()->text(), SyncQuarantineNotice::trying);
    EXPECT_EQ(n.notice->retryButton()->text(), QString::fromUtf8("Trying\u2026"));
    EXPECT_FALSE(n.notice->retryButton()->isEnabled());

    // The engine's call returns: the button is back, and a new press retries again.
    n.sync.pendingQuarantineRetries.front()();
    // Removed only after it has run, because popping destroys the callback. The count of 1 at the
    // end then stands for the second retry alone.
    n.sync.pendingQuarantineRetries.pop_front();
    EXPECT_FALSE(n.notice->isRetrying());
    EXPECT_EQ(n.notice->retryButton()->text(), QStringLiteral("Try again"));
    EXPECT_TRUE(n.notice->retryButton()->isEnabled());
    QTest::mouseClick(n.notice->retryButton(), Qt::LeftButton);
    EXPECT_EQ(n.sync.pendingQuarantineRetries.size(), 1u);
}

TEST(SyncQuarantineNotice, SeveralItemsShowAListWithoutTheDiscardButton)
{
    Notice n;
    // The third argument marks an item that never reached the server, the fourth is the server's
    // reason. One item has a reason and the other has none.
    n.sync.setStuck({stuckTask("t1", "A", false, "server said no"), stuckTask("t2", "B", false, QString())});
    EXPECT_FALSE(n.notice->discardButton()->isVisible());
    EXPECT_EQ(n.notice->showButton()->accessibleName(), QStringLiteral("Show the items that couldn't be saved"));
    EXPECT_EQ(n.notice->warningLabel()->text(), QStringLiteral("2 items couldn't be saved"));

    QTest::mouseClick(n.notice->showButton(), Qt::LeftButton);
    ASSERT_TRUE(n.notice->isListShown());
    StuckItemList* list = n.notice->list();
    EXPECT_EQ(list->header(), QStringLiteral("2 items couldn't be saved"));
    // The reason is shown with a capital. A missing one stays in place as an empty text, so the
    // reasons still line up with the rows.
    EXPECT_EQ(list->reasons(), (QStringList{"Server said no", ""}));
    EXPECT_EQ(list->width(), StuckItemList::fixedWidth);
    // The kit's popover, hanging from the button on a secondary background.
    auto* popover = qobject_cast<design::Popover*>(list->window());
    ASSERT_TRUE(popover) << "the list is the content of a popover";
    EXPECT_EQ(popover->anchor(), n.notice->showButton());
    EXPECT_EQ(popover->fill(), n.design.context.color(n.design.context.palette().bgSecondary));
    // The rows lie on that colour too, beside their text.
    const QImage shot = popover->grab().toImage();
    // A point at the height of the first row's middle, taken from its Open button, and 4 pixels in
    // from the list's left edge, to the left of the row's text. A row painting a background of its
    // own would show there.
    const QPoint beside = list->mapTo(popover, QPoint(4, 0))
        + QPoint(0, list->openButtons()[0]->mapTo(list, QPoint(0, list->openButtons()[0]->height() / 2)).y());
    // The picture is in device pixels and the point in logical ones: at a ratio of 2, x = 4 is
    // read at 8.
    EXPECT_EQ(shot.pixelColor(beside * shot.devicePixelRatio()), popover->fill());
    ASSERT_EQ(list->openButtons().size(), 2);
    EXPECT_EQ(list->openButtons()[1]->accessibleName(), QStringLiteral("Open B"));
    EXPECT_EQ(list->discardButtons()[0]->accessibleName(), QStringLiteral("Discard the local change to A"));

    // Down to one while open: the list stays, its wording plural.
    n.sync.setStuck({stuckTask("t2", "B")});
    // A single item that arrives while the list is closed would be opened directly. An open list
    // must not vanish under the pointer, so it stays up with its count brought down to 1.
    ASSERT_TRUE(n.notice->isListShown());
    EXPECT_EQ(n.notice->list()->header(), QStringLiteral("1 items couldn't be saved"));

    // The list and its buttons are fetched again, since the rows have changed: index 0 is now t2,
    // which was at index 1 before.
    QTest::mouseClick(n.notice->list()->openButtons()[0], Qt::LeftButton);
    EXPECT_FALSE(n.notice->isListShown());
    EXPECT_EQ(n.calls, QStringList{"task t2"});
}

// A text too long for its room gives way before the gaps do: at least
// 12 + 12 + 12 between the warning and "Show", 12 + 8 + 12 between a stuck
// row's texts and its "Open".
TEST(SyncQuarantineNotice, ALongTextKeepsTheGapsBeforeShowAndOpen)
{
    Notice n;
    // 33 characters repeated 12 times make 396, far more than fits across the 900 pixel window.
    const QString longTitle = QStringLiteral("Call the bank about the mortgage ").repeated(12);
    n.sync.setStuck({stuckTask("t1", longTitle)});
    ASSERT_TRUE(n.notice->isVisible());
    // Lets the event loop run briefly so that the new text is laid out before positions are read.
    design::test::spin(20);
    ElidedLabel* warning = n.notice->warningLabel();
    // Has to hold first: a text that fits would leave a wide gap by itself, and the measurement
    // below would prove nothing.
    ASSERT_TRUE(warning->isTruncated());
    // Both edges are brought into the notice's coordinates, as the label and the button need not
    // have the same parent. The label's width is the first x beyond it, so the difference is the
    // free room, at least 36.
    const int warningEnd = warning->mapTo(n.notice, QPoint(warning->width(), 0)).x();
    EXPECT_GE(n.notice->showButton()->mapTo(n.notice, QPoint()).x() - warningEnd, 12 + 12 + 12);

    n.sync.setStuck({stuckTask("t1", longTitle, false, "server said no"), stuckTask("t2", longTitle)});
    QTest::mouseClick(n.notice->showButton(), Qt::LeftButton);
    ASSERT_TRUE(n.notice->isListShown());
    StuckItemList* list = n.notice->list();
    design::test::spin(20);
    ASSERT_EQ(list->openButtons().size(), 2);
    for (TextButton* open : list->openButtons()) {
        QWidget* row = open->parentWidget();
        // The furthest end among the row's texts counts, since the title and the reason differ in
        // length. QRect::right() is the last column inside, so one is added: x 10 and width 100
        // give right 109 and end 110.
        int textsEnd = 0;
        for (ElidedLabel* text : row->findChildren<ElidedLabel*>())
            textsEnd = std::max(textsEnd, text->geometry().right() + 1);
        EXPECT_GE(open->x() - textsEnd, 12 + 8 + 12);
    }
}

// The notice with a long warning and its list, on a real X server, light
// and dark; the pictures stay in the build folder for a person to look at.
TEST(SyncQuarantineNotice, Screenshot)
{
    const QString folder = qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR");
    // Needs both a folder to write to and a platform other than offscreen. The skip leaves the
    // function, so nothing below runs in an ordinary test run.
    if (folder.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    for (const auto& [scheme, name] : {std::pair{ColorScheme::Light, "light"}, std::pair{ColorScheme::Dark, "dark"}}) {
        // A new notice for each scheme, so that no list left open by the first round gets into the
        // second. The scheme is set after the notice is built and has to reach it as a change.
        Notice n;
        n.design.context.setScheme(scheme);
        const QString longTitle = QStringLiteral("Call the bank about the mortgage ").repeated(8);
        n.sync.setStuck({stuckTask("t1", longTitle)});
        QTest::qWait(200);
        EXPECT_TRUE(n.notice->grab().save(folder + QStringLiteral("/quarantine-notice-%1.png").arg(QLatin1String(name))));
        n.sync.setStuck({stuckTask("t1", longTitle, false, "server said no"), stuckTask("t2", QStringLiteral("Renew the passport"))});
        QTest::mouseClick(n.notice->showButton(), Qt::LeftButton);
        ASSERT_TRUE(n.notice->isListShown());
        // Gives the popover time to appear and be laid out; a picture taken at once could catch it
        // unfinished.
        QTest::qWait(300);
        // Grabs the list's window, so the popover around the list is in the picture too.
        EXPECT_TRUE(n.notice->list()->window()->grab().save(
            folder + QStringLiteral("/quarantine-list-%1.png").arg(QLatin1String(name))));
    }
}

// The question is recorded by the dialogs fake and stays unanswered here, so the notice can be
// seen waiting: the list is closed and the item in question is held in pendingDiscard().
TEST(SyncQuarantineNotice, DiscardInARowClosesTheListBeforeAsking)
{
    Notice n;
    n.sync.setStuck({stuckTask("t1", "A"), stuckTask("t2", "B")});
    QTest::mouseClick(n.notice->showButton(), Qt::LeftButton);
    ASSERT_TRUE(n.notice->isListShown());
    QTest::mouseClick(n.notice->list()->discardButtons()[1], Qt::LeftButton);
    EXPECT_FALSE(n.notice->isListShown());
    ASSERT_EQ(n.dialogs.confirmations.size(), 1u);
    // Compared with the text of a freshly made equal item, which shows that the question is about
    // the row that was pressed and not about the first one.
    EXPECT_EQ(n.dialogs.confirmations[0].texts, stuckTask("t2", "B").discardConfirmation());
    ASSERT_TRUE(n.notice->pendingDiscard());
    EXPECT_EQ(n.notice->pendingDiscard()->id, QStringLiteral("t2"));
}

TEST(SyncQuarantineNotice, EscapeInTheListClosesIt)
{
    Notice n;
    n.sync.setStuck({stuckTask("t1", "A"), stuckTask("t2", "B")});
    QTest::mouseClick(n.notice->showButton(), Qt::LeftButton);
    ASSERT_TRUE(n.notice->isListShown());
    // The key goes to the popover's window, where a real key press would arrive, not to the list
    // inside it.
    QTest::keyClick(n.notice->list()->window(), Qt::Key_Escape);
    EXPECT_FALSE(n.notice->isListShown());
    EXPECT_TRUE(n.calls.isEmpty()) << "nothing opened";
}

TEST(SyncQuarantineNotice, CancelChangesNothing)
{
    Notice n;
    // A never synced task that is also selected is the one case where agreeing would deselect it.
    // The empty log below therefore shows that nothing is deselected before the answer.
    n.sync.setStuck({stuckTask("t1", "A", true)});
    n.selected = QStringLiteral("t1");
    QTest::mouseClick(n.notice->discardButton(), Qt::LeftButton);
    ASSERT_EQ(n.dialogs.confirmations.size(), 1u);
    n.dialogs.confirmations[0].answer(false);
    EXPECT_FALSE(n.notice->pendingDiscard());
    EXPECT_TRUE(n.sync.discarded.empty());
    EXPECT_TRUE(n.calls.isEmpty());
    EXPECT_TRUE(n.notice->isVisible());
}

// One case of the deselection rule: whether the task ever reached the server, what is selected,
// and whether discarding has to clear that selection.
struct DiscardRow {
    const char* name;
    bool neverSynced;
    std::optional<QString> selected;
    bool deselects;
};

class DiscardSelection : public ::testing::TestWithParam<DiscardRow> {};

// Discarding a task that exists only locally removes it, so it must not remain selected. The
// checks after the answer run while the engine's callback is still pending: the deselection does
// not wait for the outcome.
TEST_P(DiscardSelection, ANeverSyncedSelectedTaskIsDeselectedFirst)
{
    Notice n;
    n.sync.setStuck({stuckTask("t1", "A", GetParam().neverSynced)});
    n.selected = GetParam().selected;
    QTest::mouseClick(n.notice->discardButton(), Qt::LeftButton);
    ASSERT_EQ(n.dialogs.confirmations.size(), 1u);
    n.dialogs.confirmations[0].answer(true);
    ASSERT_EQ(n.sync.discarded.size(), 1u);
    EXPECT_EQ(n.sync.discarded[0].id, QStringLiteral("t1"));
    EXPECT_EQ(n.calls.contains(QStringLiteral("deselect")), GetParam().deselects);
    // A selection survives if there was one and it was not cleared. With t9 selected this gives
    // true; with nothing selected it gives false although nothing was deselected.
    EXPECT_EQ(n.selected.has_value(), !GetParam().deselects && GetParam().selected.has_value());

    // Discarded: the engine refreshed its items and the notice goes.
    n.sync.setStuck({});
    // Success is reported after the items have been refreshed, so the notice is already without an
    // item and must go quietly, without a message.
    n.sync.pendingDiscards.front()(DiscardOutcome::discarded());
    EXPECT_FALSE(n.notice->isVisible());
    EXPECT_TRUE(n.dialogs.messages.empty());
}

// Only never synced and selected together lead to a deselection; each of the other rows lacks one
// of the two.
INSTANTIATE_TEST_SUITE_P(Banners, DiscardSelection,
    ::testing::Values(DiscardRow{"NeverSyncedAndSelected", true, QStringLiteral("t1"), true},
        DiscardRow{"SyncedAndSelected", false, QStringLiteral("t1"), false},
        DiscardRow{"NeverSyncedOtherSelected", true, QStringLiteral("t9"), false},
        DiscardRow{"NeverSyncedNothingSelected", true, std::nullopt, false}),
    wendril::test::RowName());

TEST(SyncQuarantineNotice, AFailedDiscardIsReportedInAnAlert)
{
    Notice n;
    n.sync.setStuck({stuckTask("t1", "A")});
    QTest::mouseClick(n.notice->discardButton(), Qt::LeftButton);
    n.dialogs.confirmations[0].answer(true);
    ASSERT_EQ(n.sync.pendingDiscards.size(), 1u);
    // The stuck items are left as they were, since a failed discard changes nothing on the
    // engine's side. That is why the notice is still visible afterwards.
    n.sync.pendingDiscards.front()(DiscardOutcome::failed(QStringLiteral("Couldn't reach the server. Try again when you're online.")));

    ASSERT_EQ(n.dialogs.messages.size(), 1u);
    EXPECT_EQ(n.dialogs.messages[0].title, QStringLiteral("Couldn't discard"));
    EXPECT_EQ(n.dialogs.messages[0].message, QStringLiteral("Couldn't reach the server. Try again when you're online."));
    EXPECT_EQ(n.notice->discardError(), QStringLiteral("Couldn't reach the server. Try again when you're online."));
    EXPECT_TRUE(n.notice->isVisible());
    // The error is kept for as long as the alert is open and cleared by its closing callback.
    n.dialogs.messages[0].closed();
    EXPECT_FALSE(n.notice->discardError());
}

struct ReasonRow {
    const char* name;
    QString reason;
    QString shown;
};

class ReasonCapital : public ::testing::TestWithParam<ReasonRow> {};

TEST_P(ReasonCapital, UpperCasesTheFirstCharacterOnly)
{
    EXPECT_EQ(SyncQuarantineNotice::capitalizedReason(GetParam().reason), GetParam().shown);
}

// The first character is what a reader sees as one, not one code unit. Upper-casing can lengthen
// the text, as the sharp s turns into SS and three characters become four, and a combining accent
// has to stay behind its letter. The rest is untouched, including the accented letter at the end
// of the last row.
INSTANTIATE_TEST_SUITE_P(Banners, ReasonCapital,
    ::testing::Values(ReasonRow{"LowerCase", "the title is too long", "The title is too long"},
        ReasonRow{"AlreadyUpper", "Title missing", "Title missing"}, ReasonRow{"Empty", "", ""},
        ReasonRow{"SharpS", QString::fromUtf8("\u00dfig"), QString::fromUtf8("SSig")},
        ReasonRow{"CombiningMark", QString::fromUtf8("e\u0301t\u00e9"), QString::fromUtf8("E\u0301t\u00e9")}),
    wendril::test::RowName());

TEST(SyncQuarantineNotice, HidesWhileASyncErrorIsShown)
{
    Notice n;
    n.sync.setStuck({stuckTask("t1", "A")});
    EXPECT_TRUE(n.notice->isVisible());
    n.sync.error = QStringLiteral("Offline");
    n.sync.announce();
    EXPECT_FALSE(n.notice->isVisible());
    // Set to an empty text instead of being reset: that too counts as no error and brings the
    // notice back, its item still being stuck.
    n.sync.error = QString();
    n.sync.announce();
    EXPECT_TRUE(n.notice->isVisible());
}

// --- Update ready, What's New, past its day -------------------------------------

// The application's updater behind the banner, with the shared wording.
class DownloadedUpdate final : public UpdateFramework {
public:
    // The interface demands these members; they answer with fixed values or do nothing, as the
    // test only needs a finished download.
    bool start(QString*) override { return true; }
    void setAutomaticallyDownloadsUpdates(bool) override {}
    bool canCheckForUpdates() const override { return false; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return std::nullopt; }
    void checkForUpdatesInBackground() override {}
    void checkForUpdates() override {}
    // Plays a download that finished in the background: it hands the driver the two version texts
    // and the action to run on install. The counter is reached through its pointer and must still
    // exist when the button is clicked.
    void downloaded(int* installs)
    {
        driver()->updateDownloadedInBackground({"1.8.0", "1.8"}, [installs] { ++*installs; });
    }
};

TEST(UpdateReadyBanner, FollowsTheApplicationsUpdaterWithTheSharedTitle)
{
    Design design;
    FixedClock clock(QDateTime::currentDateTimeUtc());
    // The updater takes ownership just below. The plain pointer is kept to trigger the download
    // later and is valid only as long as the updater lives.
    auto* framework = new DownloadedUpdate;
    AppUpdater updater(std::unique_ptr<UpdateFramework>(framework), clock);
    AppUpdaterStatus status(updater);
    Host host;
    auto* banner = host.place(new UpdateReadyBanner(design.context, status));
    EXPECT_FALSE(banner->isVisible());

    int installs = 0;
    framework->downloaded(&installs);
    // Lets anything queued on the way from the updater to the banner be delivered before the
    // banner is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(banner->isVisible());
    // The title is built from the first of the two version texts, 1.8.0 and not 1.8.
    EXPECT_EQ(banner->title(), UpdateNotice::bannerTitle(QStringLiteral("1.8.0")));
    QTest::mouseClick(banner->updateButton(), Qt::LeftButton);
    EXPECT_EQ(installs, 1);
}

TEST(UpdateReadyBanner, ShowsWhileAnUpdateWaitsAndInstallsOnClick)
{
    Design design;
    FakeUpdater updater;
    Host host;
    std::vector<std::optional<QString>> asked;
    // The title is asked for with the version if one is known, so an update without a version
    // still gets a sensible text.
    auto* banner = host.place(new UpdateReadyBanner(design.context, updater, [&](const std::optional<QString>& version) {
        asked.push_back(version);
        return version ? QStringLiteral("Version %1 is ready").arg(*version) : QStringLiteral("An update is ready");
    }));
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(host.bannerRoom(), 0);

    updater.ready = true;
    updater.announce();
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->accessibleName(), QStringLiteral("An update is ready. Click Update to install and relaunch."));
    // The version becomes known while the banner is already up; the next announce() has to fetch
    // the title again.
    updater.version = QStringLiteral("2.4");
    updater.announce();
    EXPECT_EQ(banner->title(), QStringLiteral("Version 2.4 is ready"));
    EXPECT_TRUE(banner->accessibleName().endsWith(QStringLiteral(". Click Update to install and relaunch.")));
    EXPECT_EQ(banner->fill(), qtColor(ThemePalette::minimal().accentPrimary));
    EXPECT_EQ(design::test::cursorShownOver(banner->updateButton(), banner->updateButton()->rect().center()),
        Qt::PointingHandCursor);

    QTest::mouseClick(banner->updateButton(), Qt::LeftButton);
    EXPECT_EQ(updater.installs, 1);
}

TEST(NoticeBanners, HiddenTakeNoRoomWhateverTheCount)
{
    Design design;
    Host host;
    // The count of 4 would be worth showing, but the flag is false, and the flag alone decides.
    auto* banner = host.place(new PastItsDayBanner(design.context, false, 4, [] {}, [] {}));
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(host.bannerRoom(), 0);
    banner->setVisibleFlag(true);
    EXPECT_EQ(host.bannerRoom(), 30);
}

TEST(NoticeBanners, TheBlankPartOpensAndTheCrossOnlyDismisses)
{
    Design design;
    Host host;
    int opened = 0;
    int dismissed = 0;
    // Tooltips are requested from the layer on the window, so it has to exist before the pointer
    // enters the cross.
    auto* layer = new design::TooltipLayer(design.context, &host.window);
    auto* banner = host.place(new WhatsNewBanner(design.context, true, [&] { ++opened; }, [&] { ++dismissed; }));
    QAbstractButton* open = banner->openButton();
    EXPECT_EQ(open->accessibleName(), QStringLiteral("Wendril updated. Show what's new."));
    EXPECT_EQ(banner->dismissButton()->accessibleName(), QStringLiteral("Dismiss"));
    // The window's own tooltip, shown the moment the pointer is over the cross.
    QEnterEvent entering(QPointF(2, 2), QPointF(2, 2), banner->dismissButton()->mapToGlobal(QPointF(2, 2)));
    // The event is sent directly because no real pointer moves during the test.
    QCoreApplication::sendEvent(banner->dismissButton(), &entering);
    ASSERT_TRUE(layer->request());
    EXPECT_EQ(layer->request()->label, QStringLiteral("Dismiss"));
    EXPECT_TRUE(layer->request()->shortcut.isEmpty());
    // Over the whole open button, its texts and the blank room after them,
    // the pointer takes the link style; over the cross it stays the arrow.
    for (const QPoint at : {QPoint(open->width() - 3, open->height() / 2), QPoint(open->width() / 2, open->height() / 2),
             banner->leadLabel()->mapTo(open, banner->leadLabel()->rect().center())})
        EXPECT_EQ(design::test::cursorShownOver(open, at), Qt::PointingHandCursor) << at.x();
    EXPECT_EQ(design::test::cursorShownOver(banner->dismissButton(), banner->dismissButton()->rect().center()),
        Qt::ArrowCursor);
    // Far right of the open button, past the link text.
    QTest::mouseClick(open, Qt::LeftButton, {}, QPoint(open->width() - 3, open->height() / 2));
    EXPECT_EQ(opened, 1);
    // The two buttons lie in the same strip, so after each click both counters are checked:
    // neither button may set off the other's action.
    EXPECT_EQ(dismissed, 0);
    QTest::mouseClick(banner->dismissButton(), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(dismissed, 1);
    // The host hides it; clicking does not.
    EXPECT_TRUE(banner->isVisible());
}

// Expected texts come from PastItsDay::summary(), which keeps the wording in one place; what is
// tested is that the banner uses it and follows setCount().
TEST(NoticeBanners, PastItsDayUsesTheSummaryForItsCount)
{
    Design design;
    Host host;
    auto* banner = host.place(new PastItsDayBanner(design.context, true, 1, [] {}, [] {}));
    EXPECT_EQ(banner->leadLabel()->text(), PastItsDay::summary(1));
    EXPECT_EQ(banner->openButton()->accessibleName(), PastItsDay::summary(1) + " Review them.");
    banner->setCount(3);
    EXPECT_EQ(banner->leadLabel()->text(), PastItsDay::summary(3));
    // Guards the check before it: if the summaries for 1 and 3 were the same, a setCount() without
    // effect would go unnoticed.
    EXPECT_NE(PastItsDay::summary(1), PastItsDay::summary(3));
    EXPECT_EQ(banner->height(), 30);
}

// What each notice banner draws, in its roles in either scheme: on
// bgSecondary its symbol and lead text in textSecondary, then the link in
// accentText.
TEST(NoticeBanners, DrawTheirSymbolLeadAndLinkInTheirRoles)
{
    struct Case {
        const char* name;
        // A function and not a finished banner, because each round has its own Design and Host and
        // needs a banner built against them.
        std::function<NoticeBanner*(DesignContext&)> make;
        const char* symbol;
        QString lead;
        QString link;
    };
    const Case cases[] = {
        {"what's new", [](DesignContext& c) { return new WhatsNewBanner(c, true, [] {}, [] {}); }, "sparkles",
            QStringLiteral("Wendril updated."), QStringLiteral("What's new \u203A")},
        {"past its day", [](DesignContext& c) { return new PastItsDayBanner(c, true, 2, [] {}, [] {}); },
            "calendar.badge.clock", PastItsDay::summary(2), QStringLiteral("Review \u203A")},
    };
    for (const Case& c : cases) {
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            SCOPED_TRACE(std::string(c.name) + (scheme == ColorScheme::Dark ? ", dark" : ", light"));
            Design design(true, scheme);
            Host host;
            NoticeBanner* banner = host.place(c.make(design.context));
            const DesignContext& context = design.context;
            const ThemePalette& palette = context.palette();
            EXPECT_EQ(banner->fill(), context.color(palette.bgSecondary));
            // Reads what is really painted, so a label that holds the right text but draws it cut
            // short or not at all would fail here.
            const QStringList texts = design::test::drawnTexts(banner);
            EXPECT_TRUE(texts.contains(c.lead)) << texts.join(" | ").toStdString();
            EXPECT_TRUE(texts.contains(c.link)) << texts.join(" | ").toStdString();
            SymbolView* symbol = nullptr;
            ElidedLabel* link = nullptr;
            for (auto* view : banner->openButton()->findChildren<SymbolView*>())
                symbol = view;
            // The lead is an ElidedLabel like the link, so the link is told apart by its text. If
            // no label matches, the pointer stays null and the assertion below ends the test.
            for (auto* label : banner->openButton()->findChildren<ElidedLabel*>())
                if (label->text() == c.link)
                    link = label;
            ASSERT_TRUE(symbol);
            ASSERT_TRUE(link);
            EXPECT_EQ(symbol->symbol(), c.symbol);

            // drawnIn() answers with a position in this list, so the order matters: 1 stands for
            // textSecondary and 3 for accentText in the checks below. Adding or moving a colour
            // means changing those numbers.
            const std::vector<QColor> inks = {context.color(palette.textPrimary), context.color(palette.textSecondary),
                context.color(palette.textTertiary), context.color(palette.accentText)};
            const QImage drawn = banner->grab().toImage();
            const double ratio = drawn.devicePixelRatio();
            // Turns a part's rectangle into the picture's device pixels. At a ratio of 2, a part
            // at x 10 with width 20 becomes x 20 with width 40.
            const auto area = [&](QWidget* part) {
                const QRect r(part->mapTo(banner, QPoint(0, 0)), part->size());
                return QRect(int(r.x() * ratio), int(r.y() * ratio), int(r.width() * ratio), int(r.height() * ratio));
            };
            EXPECT_EQ(wendril::test::drawnIn(drawn, area(symbol), inks), 1) << "the symbol";
            EXPECT_EQ(wendril::test::drawnIn(drawn, area(banner->leadLabel()), inks), 1) << "the lead";
            EXPECT_EQ(wendril::test::drawnIn(drawn, area(link), inks), 3) << "the link";
        }
    }
}

}  // namespace
}  // namespace wendril::design
