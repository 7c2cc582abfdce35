#include "goals/HalfYearReviewDraft.h"

#include "platform/MemoryPreferenceStore.h"
#include "support/Printers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace wendril {
namespace {

// The preference the draft has always been kept under.
const QString draftPreference = QStringLiteral("goalReview.draft");

using HalfYearReview::Choice;
using HalfYearReview::Draft;
using HalfYearReview::DraftStore;

Draft sampleDraft()
{
    Draft draft;
    draft.reviewKey = QStringLiteral("2026-08-01");
    draft.step = 1;
    draft.choices = {{QStringLiteral("g1"), Choice::Keep}, {QStringLiteral("g2"), Choice::Drop}};
    draft.starred = {"g1", "new-1", "gone"};
    draft.newGoals = {{QStringLiteral("new-1"), QStringLiteral("Learn Dutch"), QStringLiteral("pillar")},
        {QStringLiteral("new-2"), QStringLiteral("Swim \u00E9t\u00E9"), std::nullopt}};
    draft.nextSteps = {{QStringLiteral("g1"), QStringLiteral(" Call Ann ")}, {QStringLiteral("new-1"), QStringLiteral("Buy a book")},
        {QStringLiteral("gone"), QStringLiteral("Stale")}};
    draft.listedLastTime = std::set<QString>{"g1", "gone"};
    return draft;
}

TEST(HalfYearReviewDraft, KeyIsTheReviewDatesDayInTheCalendar)
{
    const Calendar berlin(QTimeZone("Europe/Berlin"));
    const Calendar losAngeles(QTimeZone("America/Los_Angeles"));
    EXPECT_EQ(HalfYearReview::draftKey(std::nullopt, berlin), QStringLiteral("undated"));
    EXPECT_EQ(HalfYearReview::draftKey(berlin.startOfDay(QDate(2026, 8, 1)), berlin), QStringLiteral("2026-08-01"));
    // Berlin's start of 1 August is still 31 July in Los Angeles.
    EXPECT_EQ(HalfYearReview::draftKey(berlin.startOfDay(QDate(2026, 8, 1)), losAngeles), QStringLiteral("2026-07-31"));
}

TEST(HalfYearReviewDraft, SaveLoadAndClearThroughThePreferences)
{
    MemoryPreferenceStore defaults;
    const DraftStore store{defaults};
    EXPECT_EQ(store.load(), std::nullopt);

    const Draft draft = sampleDraft();
    store.save(draft);
    EXPECT_EQ(store.load(), draft);

    const QJsonObject json =
        QJsonDocument::fromJson(defaults.string(draftPreference)->toUtf8()).object();
    EXPECT_EQ(json[QStringLiteral("choices")][QStringLiteral("g2")], QJsonValue(QStringLiteral("drop")));
    const QJsonArray newGoals = json[QStringLiteral("newGoals")].toArray();
    EXPECT_EQ(newGoals[0][QStringLiteral("folderId")], QJsonValue(QStringLiteral("pillar")));
    EXPECT_FALSE(newGoals[1].toObject().contains(QStringLiteral("folderId")));

    Draft unlisted = draft;
    unlisted.listedLastTime.reset();
    store.save(unlisted);
    EXPECT_FALSE(QJsonDocument::fromJson(defaults.string(draftPreference)->toUtf8())
                     .object()
                     .contains(QStringLiteral("listedLastTime")));
    EXPECT_EQ(store.load(), unlisted);

    store.clear();
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_FALSE(defaults.contains(draftPreference));
}

TEST(HalfYearReviewDraft, UnreadableDataLoadsAsNoDraftAndIsReplacedByTheNextSave)
{
    const char* valid =
        R"({"reviewKey":"undated","step":0,"choices":{},"starred":[],"newGoals":[{"key":"new-1","title":"T"}],"nextSteps":{}})";
    ASSERT_TRUE(Draft::fromJson(valid));
    EXPECT_EQ(Draft::fromJson(R"({"reviewKey":"undated","step":2.0,"choices":{},"starred":[],"newGoals":[],"nextSteps":{},"listedLastTime":null})")->step, 2);

    const char* unreadable[] = {
        "{",
        "[]",
        R"({"step":0,"choices":{},"starred":[],"newGoals":[],"nextSteps":{}})",
        R"({"reviewKey":"undated","choices":{},"starred":[],"newGoals":[],"nextSteps":{}})",
        R"({"reviewKey":"undated","step":0,"starred":[],"newGoals":[],"nextSteps":{}})",
        R"({"reviewKey":"undated","step":0,"choices":{},"newGoals":[],"nextSteps":{}})",
        R"({"reviewKey":"undated","step":0,"choices":{},"starred":[],"nextSteps":{}})",
        R"({"reviewKey":"undated","step":0,"choices":{},"starred":[],"newGoals":[]})",
        R"({"reviewKey":"undated","step":0,"choices":{"g":"maybe"},"starred":[],"newGoals":[],"nextSteps":{}})",
        R"({"reviewKey":"undated","step":"1","choices":{},"starred":[],"newGoals":[],"nextSteps":{}})",
        R"({"reviewKey":"undated","step":1.5,"choices":{},"starred":[],"newGoals":[],"nextSteps":{}})",
        R"({"reviewKey":"undated","step":0,"choices":{},"starred":[1],"newGoals":[],"nextSteps":{}})",
        R"({"reviewKey":"undated","step":0,"choices":{},"starred":[],"newGoals":[{"key":"new-1"}],"nextSteps":{}})",
        R"({"reviewKey":"undated","step":0,"choices":{},"starred":[],"newGoals":[{"title":"T"}],"nextSteps":{}})",
        R"({"reviewKey":"undated","step":0,"choices":{},"starred":[],"newGoals":[{"key":7,"title":"T"}],"nextSteps":{}})",
        R"({"reviewKey":"undated","step":0,"choices":{},"starred":[],"newGoals":[{"key":"new-1","title":"T","folderId":3}],"nextSteps":{}})",
        R"({"reviewKey":"undated","step":0,"choices":{},"starred":[],"newGoals":[],"nextSteps":{"g":1}})",
        R"({"reviewKey":"undated","step":0,"choices":{},"starred":[],"newGoals":[],"nextSteps":{},"listedLastTime":"g"})",
    };
    MemoryPreferenceStore defaults;
    const DraftStore store{defaults};
    for (const char* text : unreadable) {
        defaults.setValue(draftPreference, QString::fromUtf8(text));
        EXPECT_EQ(store.load(), std::nullopt) << text;
    }
    defaults.setValue(draftPreference, true);
    EXPECT_EQ(store.load(), std::nullopt);

    store.save(sampleDraft());
    EXPECT_EQ(store.load(), sampleDraft());
}

TEST(HalfYearReviewDraft, ResumeBelongsToOneReviewAndDropsWhatIsGone)
{
    const Draft stored = sampleDraft();
    const std::set<QString> candidates = {"g1"};       // g2 was closed meanwhile
    const std::set<QString> goals = {"g1", "g2", "g3"};  // "gone" was deleted

    EXPECT_EQ(HalfYearReview::resume(std::nullopt, stored.reviewKey, candidates, goals), std::nullopt);
    EXPECT_EQ(HalfYearReview::resume(stored, QStringLiteral("undated"), candidates, goals), std::nullopt);

    Draft expected = stored;
    expected.choices = {{QStringLiteral("g1"), Choice::Keep}};
    expected.starred = {"g1", "new-1"};
    expected.nextSteps = {{QStringLiteral("g1"), QStringLiteral(" Call Ann ")}, {QStringLiteral("new-1"), QStringLiteral("Buy a book")}};
    expected.listedLastTime = std::set<QString>{"g1"};
    EXPECT_EQ(HalfYearReview::resume(stored, stored.reviewKey, candidates, goals), expected);

    Draft unlisted = stored;
    unlisted.listedLastTime.reset();
    for (const auto& [step, resumed] : {std::pair{5, 2}, {-1, 0}, {2, 2}}) {
        unlisted.step = step;
        const std::optional<Draft> result = HalfYearReview::resume(unlisted, stored.reviewKey, candidates, goals);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->step, resumed);
        EXPECT_EQ(result->listedLastTime, std::nullopt);
    }
}

}  // namespace
}  // namespace wendril
