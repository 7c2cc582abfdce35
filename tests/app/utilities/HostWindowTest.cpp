/*
 * Checks small utilities through callbacks that record or count what they are told: the window a
 * widget is in, an editor's undo history going, a preference changing, a completion feedback
 * playing. The window and preference tests run the event loop before they check, while the undo
 * and feedback tests check straight after the call. Widgets need a running QApplication, which
 * nothing here creates.
 */
#include "utilities/HapticFeedback.h"
#include "utilities/HostWindow.h"
#include "utilities/ObservedPreferences.h"
#include "platform/MemoryPreferenceStore.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace wendril::utilities {
namespace {

TEST(HostWindow, ReportsTheWindowOnceTheWidgetJoinedItAndNoneOutsideOne)
{
    QWidget window;
    auto* inner = new QWidget(&window);
    std::vector<QWidget*> reported;
    findHostWindow(inner, [&](QWidget* found) { reported.push_back(found); });
    QCoreApplication::processEvents();
    // One null entry, not an empty list: the callback has run exactly once and was given no
    // window.
    EXPECT_EQ(reported, std::vector<QWidget*>{nullptr}) << "not shown yet: in no window";
    window.show();
    QCoreApplication::processEvents();
    // Calling back() on an empty vector is undefined, so this stops the test first.
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), &window);
}

TEST(HostWindow, AClosedEditorLeavesNothingToUndo)
{
    QWidget window;
    auto* editor = new QPlainTextEdit(&window);
    int windowDrops = 0;
    dropsTextUndoOnDisappear(editor, editor->document(), [&] { ++windowDrops; });
    window.show();
    QTest::keyClicks(editor, QStringLiteral("typed"));
    // Without typed text to undo, the check after hide() would pass even if nothing was dropped.
    ASSERT_TRUE(editor->document()->isUndoAvailable());
    editor->hide();
    EXPECT_FALSE(editor->document()->isUndoAvailable());
    EXPECT_EQ(windowDrops, 1);
}

// A value written through the program's store reaches, on the next turn,
// the objects that follow its key, and only those.
TEST(ObservedPreferences, AWrittenValueReachesTheObjectsThatFollowItsKey)
{
    MemoryPreferenceStore store;
    ObservedPreferences preferences(store);
    QObject follower;
    int refreshed = 0;
    followPreferences(&follower, preferences, {QStringLiteral("appearance")}, [&] { ++refreshed; });
    EXPECT_TRUE(preferences.setValue(QStringLiteral("appearance"), QStringLiteral("dark")));
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshed, 1);
    preferences.setValue(QStringLiteral("wrapUpHour"), 18);
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshed, 1) << "another key";
    // Removing the key counts as a change too, taking the count from 1 to 2.
    preferences.remove(QStringLiteral("appearance"));
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshed, 2);
}

TEST(HapticFeedback, PlaysOnlyWithInterfaceSoundsOn)
{
    int played = 0;
    HapticFeedback::playCompletion(false, [&] { ++played; });
    EXPECT_EQ(played, 0);
    HapticFeedback::playCompletion(true, [&] { ++played; });
    EXPECT_EQ(played, 1);
}

}  // namespace
}  // namespace wendril::utilities
