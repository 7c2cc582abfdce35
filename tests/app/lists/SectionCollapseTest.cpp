/*
 * Pins down how a list's section folds are named, defaulted, written and read back. The tests put
 * a SectionCollapse over an in-memory preference store and compare what the object answers with
 * what the store holds under the exact key. Stored values come in through load(), changes go out
 * through set(), and both return whether a fold changed.
 */
#include "lists/SectionCollapse.h"

#include "platform/MemoryPreferenceStore.h"

#include <gtest/gtest.h>

namespace wendril::test {
namespace {

using lists::SectionCollapse;
using Section = SectionCollapse::Section;

TEST(SectionCollapse, KeysNameTheKindTheContainerAndTheSection)
{
    struct Case {
        const char* kind;
        Section section;
        const char* key;
    };
    for (const Case& c : {Case{"folder", Section::Upcoming, "folder.f-1.upcoming.collapsed"},
             Case{"folder", Section::Someday, "folder.f-1.someday.collapsed"},
             Case{"project", Section::Completed, "project.f-1.completed.collapsed"}})
        EXPECT_EQ(SectionCollapse::key(c.kind, "f-1", c.section), c.key);
}

TEST(SectionCollapse, OnlyAChangedFoldIsWritten)
{
    MemoryPreferenceStore preferences;
    SectionCollapse collapse(preferences, "project", "p-1");
    EXPECT_FALSE(collapse.isCollapsed(Section::Upcoming));
    EXPECT_FALSE(collapse.isCollapsed(Section::Someday));
    EXPECT_TRUE(collapse.isCollapsed(Section::Completed)) << "Completed starts folded";

    // Completed is folded from the start, so setting it to true changes nothing: set returns false
    // and no key appears.
    EXPECT_FALSE(collapse.set(Section::Completed, true));
    EXPECT_FALSE(preferences.contains("project.p-1.completed.collapsed")) << "the default stays unwritten";
    EXPECT_TRUE(collapse.set(Section::Upcoming, true));
    EXPECT_EQ(preferences.boolean("project.p-1.upcoming.collapsed"), true);
    // Unfolding Upcoming returns to its default, yet it must be written, because the stored true
    // would otherwise come back on the next load.
    EXPECT_TRUE(collapse.set(Section::Upcoming, false));
    EXPECT_EQ(preferences.boolean("project.p-1.upcoming.collapsed"), false) << "a stored false, not a removal";
    EXPECT_FALSE(preferences.contains("folder.p-1.upcoming.collapsed"));
}

TEST(SectionCollapse, LoadingTakesStoredFoldsAndKeepsTheRest)
{
    MemoryPreferenceStore preferences;
    // Completed is folded by default, so a stored false is the value that proves load() replaced
    // the default.
    preferences.setValue("folder.f-1.completed.collapsed", false);
    preferences.setValue("folder.f-1.someday.collapsed", QStringLiteral("true"));
    preferences.setValue("folder.f-2.upcoming.collapsed", true);
    SectionCollapse collapse(preferences, "folder", "f-1");
    EXPECT_TRUE(collapse.load());
    EXPECT_FALSE(collapse.isCollapsed(Section::Completed)) << "a stored false unfolds";
    EXPECT_FALSE(collapse.isCollapsed(Section::Someday)) << "a value of another type is no fold";
    EXPECT_FALSE(collapse.isCollapsed(Section::Upcoming)) << "another pillar's fold";
    EXPECT_EQ(preferences.string("folder.f-1.someday.collapsed"), QStringLiteral("true")) << "left as found";
    EXPECT_FALSE(collapse.load()) << "nothing new to take";
}

}  // namespace
}  // namespace wendril::test
