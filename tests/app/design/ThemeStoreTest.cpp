/*
 * Checks how the theme choice passes through a preference store: each test keeps one in memory,
 * and builds a fresh ThemeStore over it to see what a later start would read.
 */
#include "design/ThemeStore.h"

#include "platform/MemoryPreferenceStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace wendril::design {
namespace {

TEST(ThemeStore, StartsFromTheStoredChoiceAndLeavesAnUnknownOneAlone)
{
    MemoryPreferenceStore defaults;
    EXPECT_EQ(ThemeStore(defaults).theme(), Theme::Minimal);
    defaults.setValue(ThemeStore::key, QStringLiteral("classic"));
    EXPECT_EQ(ThemeStore(defaults).theme(), Theme::Classic);
    EXPECT_EQ(ThemeStore(defaults).palette(), ThemePalette::classic());
    // Case counts: "Classic" is not "classic", so the theme falls back to Minimal, while the
    // stored text stays as it was.
    defaults.setValue(ThemeStore::key, QStringLiteral("Classic"));
    EXPECT_EQ(ThemeStore(defaults).theme(), Theme::Minimal);
    EXPECT_EQ(defaults.string(ThemeStore::key), QStringLiteral("Classic"));
}

TEST(ThemeStore, OnlyAChangeIsAnnouncedAndWritten)
{
    MemoryPreferenceStore defaults;
    ThemeStore store(defaults);
    QSignalSpy changes(&store, &ThemeStore::themeChanged);

    // Minimal is already the theme of an empty store, so this is no change.
    store.setTheme(Theme::Minimal);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(defaults.contains(ThemeStore::key));

    store.setTheme(Theme::Classic);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(defaults.string(ThemeStore::key), QStringLiteral("classic"));
    EXPECT_EQ(ThemeStore(defaults).theme(), Theme::Classic);
}

}  // namespace
}  // namespace wendril::design
