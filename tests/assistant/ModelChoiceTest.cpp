/*
 * Checks how a model id decides the thinking mode, the effort and the code execution tool of a
 * request. Resolve picks the model and effort from user overrides, a managed value and a
 * recommendation; thinking then turns that pair into one of three cases, and requestFields turns
 * the case into JSON members. The tests cover each step with a table and then join steps, since
 * the effort left open by resolve changes what thinking returns.
 */
#include "assistant/ModelChoice.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace wendril;
using PemmoModelChoice::Thinking;

namespace {

// Qt writes the keys of an object in sorted order, so the output is stable. The expected strings
// must be sorted too: "budget_tokens" stands before "type", and "output_config" before "thinking".
QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Returns an optional so that a table cell can hold either a text or none without a cast.
std::optional<QString> text(const char* value)
{
    return QString::fromUtf8(value);
}

// The budget expected wherever a model thinks on a budget; it doesn't vary with the model or the
// effort.
const Thinking fixedBudget = Thinking::budget(10000);

}  // namespace

TEST(PemmoModelChoice, FamiliesDecideThinkingEffortAndCodeExecution)
{
    // Each model is asked twice, without and with an effort, because the hybrid family changes
    // mode between the two. For the budget family and unknown models both columns are equal: the
    // effort is ignored.
    struct Case {
        const char* model;
        Thinking withoutEffort;
        Thinking withEffort;  // effort "medium"
        bool takesEffort;
        const char* codeExecution;
    };
    const Thinking adaptiveNone = Thinking::adaptive(std::nullopt);
    const Thinking adaptiveMedium = Thinking::adaptive(QStringLiteral("medium"));
    const Thinking omitted = Thinking::omitted();
    const char* older = "code_execution_20250825";
    const char* hybrid = "code_execution_20250522";

    // A date after the major version is not a minor version: an id ending in 4-20250514 must stay
    // in the budget family, although 20250514 is a larger number than 6 or 7. The bare id without
    // that date matches no family at all, so thinking is omitted for it.
    const Case cases[] = {
        // Budget family, including dated ids that would otherwise look newer.
        {"claude-haiku-4-5", fixedBudget, fixedBudget, false, older},
        {"claude-haiku-4-5-20251001", fixedBudget, fixedBudget, false, older},
        {"claude-opus-4-20250514", fixedBudget, fixedBudget, false, older},
        {"claude-sonnet-4-20250514", fixedBudget, fixedBudget, false, older},
        {"claude-sonnet-4-5-20250929", fixedBudget, fixedBudget, false, older},
        {"claude-opus-4-1-20250805", fixedBudget, fixedBudget, false, older},
        {"claude-opus-4-0", fixedBudget, fixedBudget, false, older},
        {"claude-3-7-sonnet-latest", fixedBudget, fixedBudget, false, older},
        // Hybrid family: adaptive only when an effort is given.
        {"claude-sonnet-4-6", fixedBudget, adaptiveMedium, true, hybrid},
        {"claude-opus-4-6-20260115", fixedBudget, adaptiveMedium, true, hybrid},
        // Adaptive family.
        {"claude-opus-4-7", adaptiveNone, adaptiveMedium, true, older},
        {"claude-opus-4-8", adaptiveNone, adaptiveMedium, true, older},
        {"claude-opus-5", adaptiveNone, adaptiveMedium, true, older},
        {"claude-sonnet-5-20270101", adaptiveNone, adaptiveMedium, true, older},
        {"claude-mythos-5", adaptiveNone, adaptiveMedium, true, older},
        // No family: prefixes are case-sensitive and must match in full.
        {"claude-opus-4", omitted, omitted, false, older},
        {"claude-3-5-sonnet-20241022", omitted, omitted, false, older},
        {"Claude-Sonnet-4-6", omitted, omitted, false, older},
        {"gpt-5.6-sol", omitted, omitted, false, older},
        {"", omitted, omitted, false, older},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const QString model = QString::fromUtf8(c.model);
        EXPECT_EQ(PemmoModelChoice::thinking(model, std::nullopt), c.withoutEffort);
        EXPECT_EQ(PemmoModelChoice::thinking(model, QStringLiteral("medium")), c.withEffort);
        // True exactly in the rows where an effort leads to adaptive thinking, so the two answers
        // can't drift apart unnoticed.
        EXPECT_EQ(PemmoModelChoice::takesAdaptiveThinking(model), c.takesEffort);
        EXPECT_EQ(PemmoModelChoice::codeExecutionToolType(model), QString::fromUtf8(c.codeExecution));
    }
}

TEST(PemmoModelChoice, ThinkingEqualityComparesCaseAndPayload)
{
    EXPECT_EQ(Thinking::budget(10000), Thinking::budget(10000));
    EXPECT_NE(Thinking::budget(10000), Thinking::budget(5000));
    EXPECT_EQ(Thinking::adaptive(QStringLiteral("high")), Thinking::adaptive(QStringLiteral("high")));
    EXPECT_NE(Thinking::adaptive(QStringLiteral("high")), Thinking::adaptive(QStringLiteral("low")));
    // Adaptive without an effort is a value of its own, different both from adaptive with one and
    // from omitted.
    EXPECT_NE(Thinking::adaptive(std::nullopt), Thinking::adaptive(QStringLiteral("high")));
    EXPECT_NE(Thinking::adaptive(std::nullopt), Thinking::omitted());
    // A budget of zero is still a budget; a comparison by number alone could take it for omitted.
    EXPECT_NE(Thinking::budget(0), Thinking::omitted());
}

TEST(PemmoModelChoice, RequestFieldsAreTheExactTopLevelMembers)
{
    // The effort sits in a separate "output_config" member beside "thinking", and that member is
    // absent when there is no effort. Omitted thinking adds no member at all, not a null or an
    // empty object.
    const struct {
        Thinking thinking;
        const char* json;
    } cases[] = {
        {Thinking::budget(10000), R"({"thinking":{"budget_tokens":10000,"type":"enabled"}})"},
        {Thinking::adaptive(QStringLiteral("high")), R"({"output_config":{"effort":"high"},"thinking":{"type":"adaptive"}})"},
        {Thinking::adaptive(std::nullopt), R"({"thinking":{"type":"adaptive"}})"},
        {Thinking::omitted(), "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(compact(c.thinking.requestFields()), QString::fromUtf8(c.json));
    }
    EXPECT_EQ(compact(PemmoModelChoice::thinking(QStringLiteral("claude-opus-5"), std::nullopt).requestFields()),
        R"({"thinking":{"type":"adaptive"}})");
}

TEST(PemmoModelChoice, ResolvePicksModelThenEffortByFamily)
{
    const std::optional<QString> none;
    // The two user settings are plain strings where empty means not set, while the managed and
    // recommended models use an optional. With nothing set, the built-in default model is used
    // without an effort. The default effort "high" appears only when the user named the model: the
    // same id from the managed value gets none.
    const struct {
        const char* override;
        const char* effortOverride;
        std::optional<QString> managed;
        std::optional<QString> recommended;
        const char* model;
        std::optional<QString> effort;
    } cases[] = {
        {"", "", none, none, "claude-sonnet-4-6", none},
        {"claude-opus-4-6", "", none, none, "claude-opus-4-6", text("high")},
        {"claude-opus-4-6", "low", none, none, "claude-opus-4-6", text("low")},
        // The same model from the configuration or the recommendation takes no default effort.
        {"", "", text("claude-opus-4-6"), none, "claude-opus-4-6", none},
        {"", "", none, text("claude-opus-4-6"), "claude-opus-4-6", none},
        // An effort the user chose still applies to a model they did not choose.
        {"", "max", none, text("claude-opus-5"), "claude-opus-5", text("max")},
        // Budget family and unknown models take no effort at all.
        {"claude-haiku-4-5-20251001", "high", none, none, "claude-haiku-4-5-20251001", none},
        {"gpt-5.6-sol", "high", none, none, "gpt-5.6-sol", none},
        // Precedence: override, then managed, then recommended.
        {"claude-opus-5", "", text("claude-sonnet-4-5"), text("claude-opus-4-7"), "claude-opus-5", text("high")},
        {"", "", text("claude-sonnet-4-5"), text("claude-opus-4-7"), "claude-sonnet-4-5", none},
    };
    for (const auto& c : cases) {
        // Rows that set neither override share the same label, so for those the reported model and
        // effort tell which one failed.
        SCOPED_TRACE(std::string(c.override) + " / " + c.effortOverride);
        const PemmoModelChoice::Resolved resolved = PemmoModelChoice::resolve(
            QString::fromUtf8(c.override), QString::fromUtf8(c.effortOverride), c.managed, c.recommended);
        EXPECT_EQ(resolved.model, QString::fromUtf8(c.model));
        EXPECT_EQ(resolved.effort, c.effort);
    }
}

TEST(PemmoModelChoice, HybridModelWithoutChosenEffortThinksOnABudget)
{
    // The model comes from the managed value, so resolve leaves the effort empty, and a hybrid
    // model without an effort falls back to the fixed budget. Had the user chosen the same model,
    // the effort would be "high" and thinking adaptive.
    const PemmoModelChoice::Resolved resolved =
        PemmoModelChoice::resolve(QString(), QString(), QStringLiteral("claude-opus-4-6"), std::nullopt);
    EXPECT_EQ(PemmoModelChoice::thinking(resolved.model, resolved.effort), fixedBudget);
}
