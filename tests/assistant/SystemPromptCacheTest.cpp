/*
 * Checks a cache that holds one prompt together with the key it was built for. Each test passes a
 * key and a counting build function to prompt, then reads from the returned text or the counter
 * whether a build took place. The remaining tests cover the values a key is made of: the skills
 * fingerprint, the text hash and the local date stamp.
 */
#include "assistant/SystemPromptCache.h"

#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using Key = SystemPromptCache::Key;

Key key(const QString& session = QStringLiteral("s1"))
{
    return Key(session, std::nullopt, QStringLiteral("2026-03-09"), 11, 22, 0);
}

// Counts the builds and answers "prompt N" for the Nth.
struct Builder {
    int builds = 0;
    QString operator()() { return QStringLiteral("prompt %1").arg(++builds); }
};

TEST(SystemPromptCache, AnEqualKeyReturnsTheCachedPromptWithoutBuilding)
{
    SystemPromptCache cache;
    EXPECT_EQ(cache.cachedKey(), std::nullopt);
    Builder builder;
    // The lambda refers to the local builder, so the count read at the end is the one the cache
    // advanced, however the cache handles its callable.
    const auto build = [&] { return builder(); };
    EXPECT_EQ(cache.prompt(key(), build), "prompt 1");
    EXPECT_EQ(cache.prompt(key(), build), "prompt 1");
    EXPECT_EQ(builder.builds, 1);
    EXPECT_EQ(cache.cachedKey(), key());
}

struct MissRow {
    std::string name;
    Key changed;
};

class Miss : public testing::TestWithParam<MissRow> {};

TEST_P(Miss, AnyChangedFieldRebuilds)
{
    SystemPromptCache cache;
    Builder builder;
    const auto build = [&] { return builder(); };
    cache.prompt(key(), build);
    EXPECT_EQ(cache.prompt(GetParam().changed, build), "prompt 2");
    EXPECT_EQ(cache.cachedKey(), GetParam().changed);
    // The old key is gone: only the last prompt is held.
    EXPECT_EQ(cache.prompt(key(), build), "prompt 3");
}

// Each row differs from key() in exactly one field, so a field left out of the comparison fails
// under its own name. RitualTypeEmptyText separates a present but empty ritual type from an absent
// one.
INSTANTIATE_TEST_SUITE_P(SystemPromptCache, Miss,
    testing::Values(MissRow{"Session", Key("s2", std::nullopt, "2026-03-09", 11, 22, 0)},
        MissRow{"RitualTypePresent", Key("s1", QString("morningPlanning"), "2026-03-09", 11, 22, 0)},
        MissRow{"RitualTypeEmptyText", Key("s1", QString(""), "2026-03-09", 11, 22, 0)},
        MissRow{"DateStamp", Key("s1", std::nullopt, "2026-03-10", 11, 22, 0)},
        MissRow{"Skills", Key("s1", std::nullopt, "2026-03-09", 12, 22, 0)},
        MissRow{"RitualTrigger", Key("s1", std::nullopt, "2026-03-09", 11, 23, 0)},
        MissRow{"ArchivalGeneration", Key("s1", std::nullopt, "2026-03-09", 11, 22, 1)}),
    test::RowName());

TEST(SystemPromptCache, InvalidateEmptiesTheCache)
{
    SystemPromptCache cache;
    Builder builder;
    const auto build = [&] { return builder(); };
    cache.prompt(key(), build);
    cache.invalidate();
    EXPECT_EQ(cache.cachedKey(), std::nullopt);
    EXPECT_EQ(cache.prompt(key(), build), "prompt 2");
}

TEST(SystemPromptCache, AlternatingKeysBuildEveryTime)
{
    SystemPromptCache cache;
    Builder builder;
    const auto build = [&] { return builder(); };
    cache.prompt(key("a"), build);
    cache.prompt(key("b"), build);
    cache.prompt(key("a"), build);
    // The second "a" builds again because "b" has replaced the first one in the single slot.
    EXPECT_EQ(builder.builds, 3);
}

TEST(SystemPromptCache, AnEmptyPromptIsCachedToo)
{
    SystemPromptCache cache;
    int builds = 0;
    const auto build = [&] {
        ++builds;
        return QString();
    };
    // Whether something is cached must not be judged by the prompt being empty, or a builder that
    // returns no text would run on every call.
    EXPECT_EQ(cache.prompt(key(), build), QString());
    EXPECT_EQ(cache.prompt(key(), build), QString());
    EXPECT_EQ(builds, 1);
}

TEST(SystemPromptCache, KeyPartsFromTheSessionsInputs)
{
    // The skills' order does not matter, their set does.
    EXPECT_EQ(SystemPromptCache::skillsFingerprint({"tools:review", "/x/skills:a"}),
        SystemPromptCache::skillsFingerprint({"/x/skills:a", "tools:review"}));
    EXPECT_NE(SystemPromptCache::skillsFingerprint({"tools:review"}),
        SystemPromptCache::skillsFingerprint({"tools:review", "/x/skills:a"}));
    // Joined with a colon both lists read a:b:c, so the fingerprint has to keep the boundaries
    // between the names.
    EXPECT_NE(SystemPromptCache::skillsFingerprint({"a:b", "c"}), SystemPromptCache::skillsFingerprint({"a", "b:c"}));
    EXPECT_EQ(SystemPromptCache::textHash("[Ritual: morning]"), SystemPromptCache::textHash("[Ritual: morning]"));
    EXPECT_NE(SystemPromptCache::textHash("[Ritual: morning]"), SystemPromptCache::textHash(QString()));

    // The day changes at midnight in the calendar's zone, not in UTC.
    const Calendar tokyo(QTimeZone("Asia/Tokyo"));
    // Tokyo is nine hours ahead of UTC: 14:59 UTC is 23:59 on the 9th there, and 15:00 UTC is
    // midnight on the 10th.
    EXPECT_EQ(SystemPromptCache::dateStamp(test::utc(2026, 3, 9, 14, 59, 0), tokyo), "2026-03-09");
    EXPECT_EQ(SystemPromptCache::dateStamp(test::utc(2026, 3, 9, 15, 0, 0), tokyo), "2026-03-10");
}

TEST(SystemPromptCache, EqualKeysHashAlike)
{
    EXPECT_EQ(qHash(key()), qHash(key()));
    // QSet finds duplicates by hash first and equality second, so the two equal keys collapse into
    // one only if both agree.
    QSet<Key> keys{key(), key(), key("other")};
    EXPECT_EQ(keys.size(), 2);
}

}  // namespace
}  // namespace wendril
