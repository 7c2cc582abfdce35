/*
 * Checks when the banner for new release notes shows and which entry's id is remembered as seen.
 * The store takes the entries, whether the app has run before, and a preference store, here in
 * memory, and settles the banner when it is constructed. The table covers that decision; the last
 * test covers marking the notes as seen.
 */
#include "services/WhatsNewStore.h"

#include "platform/MemoryPreferenceStore.h"
#include "support/Printers.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

// The newest version comes first, and the tests take the front entry's id as the newest.
const QString notes = QStringLiteral("## 1.5\n### New\n- Sorting the Inbox\n## 1.4\n- Faster sync\n");

struct Launch {
    const char* name;
    bool hasNotes;
    bool hasRunBefore;
    std::optional<QString> stored;  // "newest" stands for the newest id
    bool banner;
    bool storesNewest;
};

class WhatsNewStoreLaunch : public testing::TestWithParam<Launch> {};

TEST_P(WhatsNewStoreLaunch, DecidesTheBannerOnce)
{
    const std::vector<WhatsNewEntry> entries = GetParam().hasNotes ? WhatsNew::parse(notes) : std::vector<WhatsNewEntry>{};
    const QString newest = WhatsNew::parse(notes).front().id();
    MemoryPreferenceStore defaults;
    // No value leaves the key missing, while an empty string is written as such; both must count
    // as nothing seen.
    if (GetParam().stored)
        defaults.setValue(WhatsNew::lastSeenDefaultsKey, *GetParam().stored == "newest" ? newest : *GetParam().stored);

    WhatsNewStore store(GetParam().hasRunBefore, entries, defaults);
    EXPECT_EQ(store.hasUnseen(), GetParam().banner);
    // Deciding to show the banner must not mark anything as seen: only a first launch stores the
    // newest id.
    EXPECT_EQ(defaults.string(WhatsNew::lastSeenDefaultsKey) == newest, GetParam().storesNewest || GetParam().stored == "newest");
}

INSTANTIATE_TEST_SUITE_P(Launches, WhatsNewStoreLaunch,
    testing::Values(Launch{"first_launch", true, false, std::nullopt, false, true},
        Launch{"upgrade_from_before_the_notes", true, true, std::nullopt, true, false},
        Launch{"empty_stored_id_counts_as_none", true, true, QString(), true, false},
        Launch{"seen_the_newest", true, true, QStringLiteral("newest"), false, false},
        Launch{"seen_an_older_one", true, true, QStringLiteral("0123456789abcdef"), true, false},
        Launch{"no_notes_shipped", false, true, std::nullopt, false, false}),
    test::RowName{});

TEST(WhatsNewStore, MarkingSeenHidesTheBannerAndKeepsTheNewestId)
{
    MemoryPreferenceStore defaults;
    WhatsNewStore store(true, WhatsNew::parse(notes), defaults);
    ASSERT_TRUE(store.hasUnseen());
    store.markSeen();
    EXPECT_FALSE(store.hasUnseen());
    EXPECT_EQ(defaults.string(WhatsNew::lastSeenDefaultsKey), store.entries().front().id());

    // A file that cannot be read gives no entries, so there is no id to keep and the key must stay
    // absent.
    MemoryPreferenceStore none;
    WhatsNewStore empty(true, WhatsNewStore::bundledEntries(QStringLiteral("/no/such/WhatsNew.md")), none);
    empty.markSeen();
    EXPECT_FALSE(none.contains(WhatsNew::lastSeenDefaultsKey));
}

}  // namespace
}  // namespace wendril
