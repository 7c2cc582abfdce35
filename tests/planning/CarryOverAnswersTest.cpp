/*
 * Checks how the answers about carried-over tasks translate into raw text, label and verb, which
 * section a pinned type leads to, and in what order a bring-all takes the suggestions. The
 * functions are called directly on plain values, without a database or the current time. A table
 * drives the first two tests, and the last compares a sorted list of ids.
 */
#include "planning/CarryOverAnswers.h"

#include "planning/LongCarry.h"
#include "support/Printers.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace wendril {
namespace {

using CarryOverTriage::CarrySection;
using CarryOverTriage::TaskVerb;

TEST(CarryOverAnswers, EachAnswerHasItsTextLabelAndVerb)
{
    struct Case {
        CarryOverAction action;
        const char* raw;
        const char* label;
        TaskVerb verb;
    };
    // The rows must stand in the order of allCases, because the loop compares the two by position.
    const std::vector<Case> cases = {
        {CarryOverAction::BringToday, "bring_today", "Today", TaskVerb::CarryPreservingSection},
        {CarryOverAction::ThisEvening, "this_evening", "This evening", TaskVerb::PinToEvening},
        {CarryOverAction::Someday, "someday", "Someday", TaskVerb::MoveToSomeday},
        {CarryOverAction::Done, "done", "Done", TaskVerb::Complete},
        {CarryOverAction::Drop, "drop", "Let go", TaskVerb::Cancel},
    };
    ASSERT_EQ(CarryOverActions::allCases.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(CarryOverActions::allCases[i], c.action);
        EXPECT_EQ(CarryOverActions::rawValue(c.action), QString::fromLatin1(c.raw));
        EXPECT_EQ(CarryOverActions::fromRawValue(QString::fromLatin1(c.raw)), c.action);
        EXPECT_EQ(LongCarry::answerLabel(c.action), QString::fromLatin1(c.label));
        EXPECT_EQ(CarryOverTriage::verb(c.action), c.verb);
    }
    // Raw text is matched exactly, so the label "Done" is not accepted in place of "done".
    for (const char* other : {"Done", "bring today", "", " drop", "DROP"})
        EXPECT_EQ(CarryOverActions::fromRawValue(QString::fromLatin1(other)), std::nullopt) << other;
}

TEST(CarryOverAnswers, CarrySectionFollowsThePinnedType)
{
    // Only 1 and 2 lead away from Big3. A missing type, 0 and unknown numbers such as 7 or -1 all
    // end there.
    const std::vector<std::pair<std::optional<qint64>, CarrySection>> cases = {
        {std::nullopt, CarrySection::Big3},
        {0, CarrySection::Big3},
        {1, CarrySection::Other},
        {2, CarrySection::Evening},
        {7, CarrySection::Big3},
        {-1, CarrySection::Big3},
    };
    // The -99 only marks a missing type in the failure message; it is not passed to the function.
    for (const auto& [pinnedType, section] : cases)
        EXPECT_EQ(CarryOverTriage::carrySection(pinnedType), section) << pinnedType.value_or(-99);
}

// The minute may be negative: -1 gives 05:59. Suggestions with the same minute have the same
// createdAt and form one run.
TaskSuggestion leftover(const QString& id, const QString& title, int minute)  // minutes after 06:00
{
    TaskSuggestion s;
    s.id = id;
    s.title = title;
    s.source = QStringLiteral("carry_over");
    s.createdAt = QDateTime(QDate(2026, 3, 9), QTime(6, 0), QTimeZone::utc()).addSecs(60 * minute);
    return s;
}

std::vector<QString> idsOf(const std::vector<TaskSuggestion>& suggestions)
{
    std::vector<QString> ids;
    for (const TaskSuggestion& s : suggestions)
        ids.push_back(s.id);
    return ids;
}

TEST(CarryOverAnswers, BringAllCarriesRunsInOrderAndTitlesWithinARun)
{
    EXPECT_TRUE(CarryOverTriage::bringAllOrder({}).empty());

    // "\u00e9" composed and "e\u0301" decomposed are the same title; "Z" sorts
    // before "a" by scalar value.
    const std::vector<TaskSuggestion> input = {
        leftover("later-b", "b", 5),
        leftover("run-b", "b", 0),
        leftover("run-a", "a", 0),
        leftover("run-decomposed", QStringLiteral("e\u0301"), 0),
        leftover("run-Z", "Z", 0),
        leftover("run-composed", QStringLiteral("\u00e9"), 0),
        leftover("run-b-again", "b", 0),
        leftover("earlier", "z", -1),
    };
    // Runs go by time, so 05:59 comes first and 06:05 last, whatever their titles. Within the
    // 06:00 run titles are sorted, and equal titles keep their input order: run-b before
    // run-b-again, run-decomposed before run-composed.
    EXPECT_EQ(idsOf(CarryOverTriage::bringAllOrder(input)),
        (std::vector<QString>{"earlier", "run-Z", "run-a", "run-b", "run-b-again", "run-decomposed", "run-composed",
            "later-b"}));
}

}  // namespace
}  // namespace wendril
