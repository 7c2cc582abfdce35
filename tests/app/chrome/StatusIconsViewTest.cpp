/*
 * Checks which status icons appear for which state, in what order, colours and spacing, and how
 * the syncing arrow turns. The tests change the fakes, announce the change and read the widgets
 * back through elements(). Tests of the arrow's movement build the row with reduced motion off,
 * since the arrow stands still otherwise.
 */
#include "chrome/StatusIconsView.h"

#include "support/DelayBounds.h"

#include "design/Controls.h"
#include "app/chrome/ChromeFakes.h"
#include "app/design/ScreenshotPixels.h"

#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace wendril::design {
namespace {

using test::Design;
using test::FakeConnections;
using test::FakeSyncStatus;

// Members are destroyed in reverse order, so window goes first and takes the view with it while
// the sources and the design it refers to still exist. Moving window above them would break that.
struct Row {
    Design design;
    FakeSyncStatus sync;
    FakeConnections connections;
    QStringList opened;
    QWidget window;
    StatusIconsView* view;

    // Motion is reduced unless a test asks for it, which keeps the arrow still while other things
    // are measured.
    explicit Row(bool reduceMotion = true)
        : design(reduceMotion)
    {
        view = new StatusIconsView(design.context, sync, connections,
            [this](const QString& section) { opened << section; }, &window);
        window.show();
    }
};

TEST(StatusIconsView, EmptyWhenAllIsWell)
{
    Row row;
    EXPECT_TRUE(row.view->icons().empty());
    EXPECT_TRUE(row.view->elements().empty());
}

TEST(StatusIconsView, ThreeIconsInOrderWithTheirNames)
{
    Row row;
    row.connections.offline = true;
    row.connections.broken = {QStringLiteral("todoist")};
    row.sync.syncing = true;
    // Set on top of offline and syncing to show that it adds no fourth icon beside them.
    row.sync.unreachable = true;
    // One signal is enough for the sync fields set above as well: the view is expected to show the
    // state of both sources after either announces.
    row.connections.announce();

    const std::vector<QWidget*> elements = row.view->elements();
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0]->accessibleName(), StatusIcons::offlineLabel);
    EXPECT_NE(qobject_cast<SyncIndicatorView*>(elements[1]), nullptr);
    EXPECT_EQ(elements[1]->accessibleName(), QStringLiteral("Syncing"));
    auto* reconnect = qobject_cast<SymbolButton*>(elements[2]);
    ASSERT_NE(reconnect, nullptr);
    EXPECT_EQ(reconnect->accessibleName(), QStringLiteral("Todoist needs reconnecting"));
    EXPECT_EQ(reconnect->accessibleDescription(), QStringLiteral("Opens Settings, Integrations"));
    EXPECT_GE(reconnect->minimumWidth(), 28);
    EXPECT_LT(elements[0]->x(), elements[1]->x());
    EXPECT_LT(elements[1]->x(), elements[2]->x());

    // Each symbol is drawn in its role, in either scheme: offline
    // textTertiary, the broken connection accentWarning.
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == ColorScheme::Dark ? "dark" : "light");
        row.design.context.setScheme(scheme);
        const auto& palette = row.design.context.palette();
        // The position in this list is what drawnIn is compared with: 2 is textTertiary, 3 is
        // accentWarning. The first two are there as wrong answers the symbol could be mistaken
        // for.
        const std::vector<QColor> roles = {row.design.context.color(palette.textPrimary),
            row.design.context.color(palette.textSecondary), row.design.context.color(palette.textTertiary),
            row.design.context.color(palette.accentWarning)};
        // The syncing arrow in the middle is left out; only the two symbols named above are
        // measured.
        for (const auto& [element, role] : {std::pair{elements[0], 2}, std::pair{elements[2], 3}}) {
            const QImage drawn = wendril::test::drawnOver(element, row.design.context.color(palette.bgPrimary));
            EXPECT_EQ(wendril::test::drawnIn(drawn, drawn.rect(), roles), role) << element->accessibleName().toStdString();
            // The nearest of four roles could still be far off, so the best matching pixel must
            // also lie within 24 of the role's colour.
            EXPECT_LE(wendril::test::distance(wendril::test::closest(drawn, drawn.rect(), roles[role]), roles[role]), 24);
        }
    }

    QTest::mouseClick(reconnect, Qt::LeftButton);
    EXPECT_EQ(row.opened, QStringList{"integrations"});
}

TEST(StatusIconsView, AnUnreachableServerAloneSaysSo)
{
    Row row;
    row.sync.unreachable = true;
    row.sync.announce();
    ASSERT_EQ(row.view->elements().size(), 1u);
    EXPECT_EQ(row.view->elements()[0]->accessibleName(), StatusIcons::unreachableLabel);
    row.sync.unreachable = false;
    row.sync.announce();
    // An icon that goes is given a turn of the event loop before the row is read again.
    test::spin();
    EXPECT_TRUE(row.view->elements().empty());
}

// Placed as its callers place it: in a row spaced 8 apart, before a button.
TEST(StatusIconsView, TheCallersSpacingLaysTheIconsOutAndNoIconTakesNoSlot)
{
    // Each row adds one more icon to the one before, and icons is the number expected.
    struct Case {
        bool offline, syncing, broken;
        size_t icons;
    };
    for (const Case& c : {Case{false, false, false, 0}, Case{true, false, false, 1}, Case{true, true, false, 2},
             Case{true, true, true, 3}}) {
        SCOPED_TRACE(c.icons);
        Design design;
        FakeSyncStatus sync;
        FakeConnections connections;
        connections.offline = c.offline;
        sync.syncing = c.syncing;
        if (c.broken)
            connections.broken = {QStringLiteral("todoist")};
        // Declared after the design and the fakes so that it is destroyed, with the view inside
        // it, before them.
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(StatusIconsView::callerSpacing);
        auto* view = new StatusIconsView(design.context, sync, connections, {}, &window);
        row->addWidget(view);
        auto* next = new QWidget(&window);
        next->setFixedSize(16, 16);
        row->addWidget(next);
        // Takes up the spare width of the 300 wide window, so the gaps measured below come from
        // the spacing and not from stretched widgets.
        row->addStretch(1);
        window.resize(300, 40);
        window.show();
        test::spin();

        EXPECT_EQ(StatusIconsView::callerSpacing, 8);
        const std::vector<QWidget*> elements = view->elements();
        ASSERT_EQ(elements.size(), c.icons);
        // With no icons the button must start at 0: an empty view that still held a slot would
        // push it along by the spacing of 8.
        if (c.icons == 0) {
            EXPECT_EQ(next->x(), 0);
            continue;
        }
        // QRect::right() is the last column inside the rectangle, hence the extra 1. An icon at 0
        // that is 16 wide ends at 15, and a next one at 24 gives 24 - 15 - 1 = 8.
        for (size_t i = 1; i < elements.size(); ++i)
            EXPECT_EQ(elements[i]->geometry().left() - elements[i - 1]->geometry().right() - 1, 8) << i;
        // An element's own position counts from its parent, so it is mapped to the window before
        // being compared with the button, which sits there directly.
        const QRect last(elements.back()->mapTo(&window, QPoint(0, 0)), elements.back()->size());
        EXPECT_EQ(next->x() - last.right() - 1, 8);
    }
}

TEST(SyncIndicatorView, StandsStillUnderReduceMotion)
{
    Row row(true);
    row.sync.syncing = true;
    row.sync.announce();
    // at() throws on an empty list, so a missing icon fails the test instead of reading past the
    // end.
    auto* arrow = qobject_cast<SyncIndicatorView*>(row.view->elements().at(0));
    ASSERT_NE(arrow, nullptr);
    EXPECT_FALSE(arrow->isTurning());
    EXPECT_EQ(arrow->angle(), 0.0);
}

TEST(SyncIndicatorView, TurnsWhileShownAndKeepsTurningAcrossRedraws)
{
    Row row(false);
    row.sync.syncing = true;
    row.sync.announce();
    auto* arrow = qobject_cast<SyncIndicatorView*>(row.view->elements().at(0));
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->isTurning());
    EXPECT_TRUE(test::processEventsUntil([&] { return arrow->angle() > 0.0; }));
    // Another icon arriving leaves the arrow as it is.
    row.connections.offline = true;
    row.connections.announce();
    // The offline icon comes first, so the arrow moves from place 0 to 1. Comparing pointers shows
    // that the same widget was kept; a new one would start its turn again.
    EXPECT_EQ(row.view->elements().at(1), arrow);
}

// One turn of the arrow takes a second and a half.
TEST(SyncIndicatorView, OneTurnTakesASecondAndAHalf)
{
    Row row(false);
    row.sync.syncing = true;
    row.sync.announce();
    auto* arrow = qobject_cast<SyncIndicatorView*>(row.view->elements().at(0));
    ASSERT_NE(arrow, nullptr);
    ASSERT_TRUE(arrow->isTurning());
    // At 360 degrees in 1500 ms, 750 ms make 180. The tolerance of 20 degrees is about 83 ms of
    // turning. The next reading is taken a further 750 ms on, which completes the turn.
    EXPECT_NEAR(wendril::test::afterAnimationTime(750, [&] { return arrow->angle(); }), 180.0, 20.0) << "half a turn";
    EXPECT_NEAR(wendril::test::afterAnimationTime(750, [&] { return arrow->angle(); }), 360.0, 20.0) << "one turn";
}

}  // namespace
}  // namespace wendril::design
