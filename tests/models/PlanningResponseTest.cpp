/*
 * Decodes the planning reply from JSON, first in its valid shapes and then in ten broken ones. The
 * valid replies are also encoded and read again, to show that both directions use the same keys.
 * For a broken reply the error must name the exact place, since one bad suggestion fails the reply
 * as a whole instead of being skipped.
 */
#include "models/PlanningResponse.h"
#include "support/TestValues.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::object;

TEST(PlanningResponse, DecodesTheModelsObjectInItsOrder)
{
    const PlanningResponse empty =
        Coding::fromJson<PlanningResponse>(object(R"({"suggestions":[],"alternatives":[],"calendar_summary":""})"));
    EXPECT_TRUE(empty.suggestions.empty());
    EXPECT_TRUE(empty.alternatives.empty());
    EXPECT_EQ(empty.calendarSummary, QString());

    const PlanningResponse reply = Coding::fromJson<PlanningResponse>(object(R"({
        "suggestions": [{"task_id": "t2", "reasoning": "Due today", "confidence": 0.9},
                        {"task_id": "t1", "reasoning": "Quick win"}],
        "alternatives": [{"task_id": "t3", "reasoning": "If the meeting moves"}],
        "calendar_summary": "Two meetings before noon.",
        "notes": "ignored"})"));
    // "t2" stays ahead of "t1", so the order of the reply is kept and not sorted by id. The extra
    // "confidence" and "notes" keys do no harm.
    EXPECT_EQ(reply.suggestions, (std::vector<PlanningSuggestion>{{"t2", "Due today"}, {"t1", "Quick win"}}));
    EXPECT_EQ(reply.alternatives, (std::vector<PlanningSuggestion>{{"t3", "If the meeting moves"}}));
    EXPECT_EQ(reply.calendarSummary, QStringLiteral("Two meetings before noon."));

    // Compared field by field, so a failure shows which part was lost on the way.
    const PlanningResponse again = Coding::fromJson<PlanningResponse>(Coding::toJson(reply));
    EXPECT_EQ(again.suggestions, reply.suggestions);
    EXPECT_EQ(again.alternatives, reply.alternatives);
    EXPECT_EQ(again.calendarSummary, reply.calendarSummary);
}

TEST(PlanningResponse, AnyMissingOrMisshapenPartFailsTheReply)
{
    // The failing key is a path from the top of the reply with indexes counted from 0: a null
    // after one good suggestion is reported as "suggestions[1]", and a missing reason in the first
    // as "suggestions[0].reasoning".
    struct Case {
        const char* json;
        const char* failingKey;
    };
    // An empty list or an empty summary is valid, but null is not: these three keys have no
    // default to fall back on.
    const Case cases[] = {
        {R"({"suggestions":[],"calendar_summary":""})", "alternatives"},
        {R"({"suggestions":null,"alternatives":[],"calendar_summary":""})", "suggestions"},
        {R"({"suggestions":[],"alternatives":[],"calendar_summary":null})", "calendar_summary"},
        {R"({"suggestions":{},"alternatives":[],"calendar_summary":""})", "suggestions"},
        {R"({"suggestions":[],"alternatives":[],"calendar_summary":3})", "calendar_summary"},
        {R"({"suggestions":[{"task_id":"t1"}],"alternatives":[],"calendar_summary":""})", "suggestions[0].reasoning"},
        {R"({"suggestions":[],"alternatives":[{"reasoning":"r"}],"calendar_summary":""})", "alternatives[0].task_id"},
        {R"({"suggestions":[{"task_id":42,"reasoning":"r"}],"alternatives":[],"calendar_summary":""})", "suggestions[0].task_id"},
        {R"({"suggestions":[{"task_id":"t1","reasoning":"r"},null],"alternatives":[],"calendar_summary":""})", "suggestions[1]"},
        {R"({"suggestions":["t1"],"alternatives":[],"calendar_summary":""})", "suggestions[0]"},
    };
    for (const Case& c : cases) {
        try {
            Coding::fromJson<PlanningResponse>(object(c.json));
            // Reached when the decoder accepted the JSON. It records the failure and lets the loop
            // go on to the remaining cases.
            ADD_FAILURE() << c.json << " decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.key(), QString::fromLatin1(c.failingKey)) << error.what();
        }
    }
}

TEST(PlanningSuggestion, TheSameTaskWithAnotherReasonIsAnotherSuggestion)
{
    const PlanningSuggestion first{QStringLiteral("t1"), QStringLiteral("Due today")};
    const PlanningSuggestion second{QStringLiteral("t1"), QStringLiteral("Quick win")};
    EXPECT_NE(first, second);
    // Three values go in and two remain. The id alone does not make a duplicate; the reasoning
    // counts as well.
    EXPECT_EQ(QSet<PlanningSuggestion>({first, second, first}).size(), 2);
}

}  // namespace
}  // namespace wendril
