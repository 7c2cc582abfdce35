/*
 * Checks how JSON text becomes a BriefContent and how that is written back. Many cases go through
 * messageOf, which turns the outcome of a parse into one string, so that shape errors, rule errors
 * and success can be compared alike. briefText supplies valid input that a test can extend with
 * further members. The other tests cover the round trip through encodedJSON, the filtering of goal
 * ids, and the JSON schema, which is compared both by its main properties and as a whole tree.
 */
#include "brief/BriefContent.h"

#include "coding/DecodingError.h"
#include "support/TestValues.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using Big3 = BriefContent::Big3Item;

// A valid brief with `picks` Big 3 picks and the given extra members.
QString briefText(int picks = 1, const QString& extra = {})
{
    // Zero picks leave the list empty, which gives "big3":[] and is still a valid brief.
    QStringList big3;
    for (int i = 0; i < picks; ++i)
        big3 << QStringLiteral(R"({"title":"Pick %1","reason":"overdue 3 days","existing_task_id":null,)"
                               R"("target_section":"big3","goal_id":null})")
                    .arg(i);
    // The literal leaves the object open, and extra goes in just before the closing brace, so it
    // has to begin with a comma. It is added after arg() has run, so a percent sign in it is not
    // taken for a placeholder.
    return QStringLiteral(R"({"verdict":"Light Friday.","big3":[%1],"handled":[],"rationale":"One deadline.")")
               .arg(big3.join(QLatin1Char(',')))
        + extra + QLatin1Char('}');
}

// Rule failures come back as their bare description and shape failures with the prefix "decoding:
// ", so a test can tell which stage rejected the text. An exception of another type is not caught
// and fails the test that called this.
QString messageOf(const QString& text)
{
    try {
        BriefContent::parse(text);
    } catch (const BriefValidationError& error) {
        return error.description();
    } catch (const DecodingError& error) {
        return QStringLiteral("decoding: ") + error.description();
    }
    return QStringLiteral("parsed");
}

// The message is either the exact text of the broken rule or "parsed" for input that must be
// accepted.
struct RuleRow {
    std::string name;
    QString text;
    QString message;
};

class ContentRules : public testing::TestWithParam<RuleRow> {};

TEST_P(ContentRules, ReportTheFirstFailureInOrder)
{
    // The expected messages carry no decoding prefix, so each rejected row must have the right
    // shape and fail on a rule alone.
    EXPECT_EQ(messageOf(GetParam().text), GetParam().message);
}

// Rows with several faults fix the order of the checks. The first has a blank verdict, five picks
// with a bad section and a blank rationale, yet only the verdict is reported. Capture items are
// checked one after another: the blank source_ref of item one is reported before the blank title
// of item two, while within one item the title comes first. Sections are compared exactly, so
// neither capitals nor a leading space pass. Picks may leave out existing_task_id and goal_id
// altogether.
INSTANTIATE_TEST_SUITE_P(BriefContent, ContentRules,
    testing::Values(
        RuleRow{"BlankVerdictComesFirst",
            QStringLiteral(R"({"verdict":" \n ","big3":[%1],"handled":[],"rationale":""})")
                .arg(QStringList(5, QStringLiteral(R"({"title":"t","reason":"r","target_section":"x"})"))
                         .join(QLatin1Char(','))),
            QStringLiteral("verdict must be a non-empty string")},
        RuleRow{"BlankRationale", QStringLiteral(R"({"verdict":"v","big3":[],"handled":[],"rationale":"\t"})"),
            QStringLiteral("rationale must be a non-empty string")},
        RuleRow{"FourPicks", briefText(4), QStringLiteral("big3 has 4 items \u2014 at most 3 are allowed")},
        RuleRow{"ThreePicks", briefText(3), QStringLiteral("parsed")},
        RuleRow{"NoPicks", briefText(0), QStringLiteral("parsed")},
        RuleRow{"SectionInCapitals",
            QStringLiteral(R"({"verdict":"v","big3":[{"title":"t","reason":"r","target_section":"Big3"}],)"
                           R"("handled":[],"rationale":"r"})"),
            QStringLiteral("target_section \"Big3\" is not one of big3 | other | evening")},
        RuleRow{"SectionWithLeadingSpace",
            QStringLiteral(R"({"verdict":"v","big3":[{"title":"t","reason":"r","target_section":" big3"}],)"
                           R"("handled":[],"rationale":"r"})"),
            QStringLiteral("target_section \" big3\" is not one of big3 | other | evening")},
        RuleRow{"EveningPasses",
            QStringLiteral(R"({"verdict":"v","big3":[{"title":"t","reason":"r","target_section":"evening"}],)"
                           R"("handled":[],"rationale":"r"})"),
            QStringLiteral("parsed")},
        RuleRow{"CaptureItemsInOrder",
            briefText(0, QStringLiteral(R"(,"capture":[{"title":"a","reason":"r","source_ref":" "},)"
                                        R"({"title":"","reason":"r","source_ref":"PR-1"}])")),
            QStringLiteral("capture item source_ref must be non-empty (it is the dedup key)")},
        RuleRow{"CaptureTitleBeforeItsRef",
            briefText(0, QStringLiteral(R"(,"capture":[{"title":" ","reason":"r","source_ref":""}])")),
            QStringLiteral("capture item title must be a non-empty string")}),
    test::RowName());

TEST(BriefContent, TheDecoderIsStrictAboutShapeButLenientAboutOptionals)
{
    // A Markdown fence is not stripped and makes the text invalid JSON, whereas plain white space
    // around the object is allowed.
    EXPECT_TRUE(messageOf(QStringLiteral("```json\n") + briefText() + QStringLiteral("\n```")).startsWith("decoding: "));
    EXPECT_EQ(messageOf(QStringLiteral("\n  ") + briefText() + QStringLiteral(" \n\n")), QStringLiteral("parsed"));
    // With every member missing, the verdict is the one reported.
    EXPECT_EQ(messageOf(QStringLiteral("{}")), QStringLiteral("decoding: verdict: required key is missing"));
    // The handled and big3 lists may be empty but must be present, unlike capture, which other
    // cases here leave out.
    EXPECT_TRUE(messageOf(QStringLiteral(R"({"verdict":"v","big3":[],"rationale":"r"})")).contains("handled"));
    EXPECT_TRUE(messageOf(QStringLiteral(R"({"verdict":"v","handled":[],"rationale":"r"})")).contains("big3"));
    // A null verdict already fails in decoding; a blank one gets as far as the rules and fails
    // there.
    EXPECT_TRUE(messageOf(QStringLiteral(R"({"verdict":null,"big3":[],"handled":[],"rationale":"r"})"))
                    .startsWith("decoding: "));
    // Optional means absent or null, not any type: a number is still refused.
    EXPECT_TRUE(messageOf(briefText(0, QStringLiteral(R"(,"capacity_note":5)"))).startsWith("decoding: "));
    // A null where a value is required, or a value of the wrong kind, is no brief.
    for (const QString& text : {QStringLiteral(R"({"verdict":5,"big3":[],"handled":[],"rationale":"r"})"),
             QStringLiteral(R"({"verdict":"v","big3":[],"handled":[],"rationale":true})"),
             QStringLiteral(R"({"verdict":"v","big3":null,"handled":[],"rationale":"r"})"),
             QStringLiteral(R"({"verdict":"v","big3":[],"handled":null,"rationale":"r"})"),
             QStringLiteral(R"({"verdict":"v","big3":{},"handled":[],"rationale":"r"})"),
             QStringLiteral(R"({"verdict":"v","big3":[{"title":7,"reason":"r","target_section":"big3"}],)"
                            R"("handled":[],"rationale":"r"})"),
             briefText(0, QStringLiteral(R"(,"capture":"none")"))}) {
        // These inputs have no names, so the trace shows which text failed.
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(messageOf(text).startsWith("decoding: ")) << messageOf(text).toStdString();
    }

    // Null counts as absent for the optional members: capture becomes an empty list and the note
    // nullopt.
    const BriefContent nullCapture = BriefContent::parse(briefText(0, QStringLiteral(R"(,"capture":null,"capacity_note":null)")));
    EXPECT_TRUE(nullCapture.capture.empty());
    EXPECT_EQ(nullCapture.capacityNote, std::nullopt);
    // An empty note is kept as a present value; the rule against blank text does not extend to it.
    EXPECT_EQ(BriefContent::parse(briefText(0, QStringLiteral(R"(,"capacity_note":"")"))).capacityNote, QString());

    // Unknown members do not fail the parse, but they are not stored, so encoding again drops
    // them.
    const BriefContent withExtra = BriefContent::parse(briefText(1, QStringLiteral(R"(,"mood":"sunny")")));
    EXPECT_FALSE(withExtra.encodedJSON().contains(QStringLiteral("mood")));
}

TEST(BriefContent, EncodesCompactSortedAndWithoutAbsentOptionals)
{
    // The values are matched to fields by position: verdict, big3, handled, capture, rationale,
    // capacityNote. Swapping two fields of the same type would still compile and put texts in the
    // wrong place.
    const BriefContent content{QStringLiteral("Busy, but doable."),
        {Big3{QStringLiteral("Ship the draft"), QStringLiteral("due today"), std::nullopt, QStringLiteral("big3"),
            std::nullopt}},
        {}, {}, QStringLiteral("One hard deadline."), std::nullopt};
    const QString text = content.encodedJSON();
    // Keys are sorted at each level. Optionals without a value are left out instead of being
    // written as null, while empty lists are still written as [].
    EXPECT_EQ(text, QStringLiteral(R"({"big3":[{"reason":"due today","target_section":"big3","title":"Ship the draft"}],)"
                                   R"("capture":[],"handled":[],"rationale":"One hard deadline.",)"
                                   R"("verdict":"Busy, but doable."})"));
    EXPECT_EQ(BriefContent::parse(text), content);

    const BriefContent full{QStringLiteral("v"),
        {Big3{QStringLiteral("t"), QStringLiteral("r"), QStringLiteral("task-1"), QStringLiteral("other"),
            QStringLiteral("g1")}},
        {BriefContent::HandledItem{QStringLiteral("PR merged")}},
        {BriefContent::CaptureItem{QStringLiteral("Reply to Ana"), QStringLiteral("asked Tuesday"), QStringLiteral("msg-7")}},
        QStringLiteral("r"), QStringLiteral("Too much.")};
    // Only the beginning is compared, and the round trip below covers the rest. Sorting puts
    // capacity_note before capture because "capa" comes before "capt".
    EXPECT_TRUE(full.encodedJSON().startsWith(QStringLiteral(
        R"({"big3":[{"existing_task_id":"task-1","goal_id":"g1","reason":"r","target_section":"other","title":"t"}],)"
        R"("capacity_note":"Too much.","capture":[{"reason":"asked Tuesday","source_ref":"msg-7","title":"Reply to Ana"}])")));
    EXPECT_EQ(BriefContent::parse(full.encodedJSON()), full);
}

TEST(BriefContent, KeepingGoalIdsClearsOnlyForeignGoals)
{
    // The generated picks have a null goal_id, so after the two assignments the third pick still
    // has no goal.
    BriefContent content = BriefContent::parse(briefText(3));
    content.big3[0].goalId = QStringLiteral("focus");
    content.big3[1].goalId = QStringLiteral("other");
    // Works on a copy and clears just the goal id: the second pick loses "other" but stays in the
    // list with its title.
    const BriefContent kept = content.keepingGoalIds({QStringLiteral("focus")});
    EXPECT_EQ(kept.big3[0].goalId, QStringLiteral("focus"));
    EXPECT_EQ(kept.big3[1].goalId, std::nullopt);
    EXPECT_EQ(kept.big3[2].goalId, std::nullopt);
    EXPECT_EQ(kept.big3[1].title, content.big3[1].title);
    // An empty set means that no goal is allowed, so even "focus" is cleared.
    EXPECT_EQ(content.keepingGoalIds({}).big3[0].goalId, std::nullopt);
    EXPECT_EQ(content.big3[1].goalId, QStringLiteral("other"));  // the original is untouched

    const QString text = content.encodedJSON();
    // With a second argument, parse applies the same filter while reading: allowing "other" keeps
    // the goal of the second pick and clears that of the first. Without that argument goal ids
    // stay as they are, as the round trip with "g1" relies on.
    EXPECT_EQ(BriefContent::parse(text, {QStringLiteral("other")}).big3[1].goalId, QStringLiteral("other"));
    EXPECT_EQ(BriefContent::parse(text, {QStringLiteral("other")}).big3[0].goalId, std::nullopt);
}

TEST(BriefContent, SchemaRequiresEveryPropertyAndLimitsNothing)
{
    const QJsonObject schema = BriefContent::jsonSchema();
    // The schema asks for more than the parser does: capture and capacity_note are listed as
    // required here, although parse accepts a brief without them. The order of the names counts,
    // because arrays are compared element by element.
    EXPECT_EQ(schema.value("required").toArray(),
        QJsonArray({"verdict", "big3", "handled", "capture", "rationale", "capacity_note"}));
    EXPECT_EQ(schema.value("additionalProperties"), QJsonValue(false));
    const QJsonObject properties = schema.value("properties").toObject();
    // As the member must be present, null is how the absence of a note is expressed.
    EXPECT_EQ(properties.value("capacity_note").toObject().value("type").toArray(), QJsonArray({"string", "null"}));
    const QJsonObject pick = properties.value("big3").toObject().value("items").toObject();
    EXPECT_EQ(pick.value("required").toArray(),
        QJsonArray({"title", "reason", "existing_task_id", "target_section", "goal_id"}));
    // These are the same three sections that the parser's rule accepts, so the two have to change
    // together.
    EXPECT_EQ(pick.value("properties").toObject().value("target_section").toObject().value("enum").toArray(),
        QJsonArray({"big3", "other", "evening"}));
    // QJsonObject returns its keys sorted, and the exact list also shows that handled has no
    // description.
    EXPECT_EQ(properties.value("handled").toObject().keys(), QStringList({"items", "type"}));
    // Searching the serialized text finds a limit at any depth. The maximum of three picks is
    // therefore only described in the schema; parse is what enforces it.
    const QString text = QString::fromUtf8(QJsonDocument(schema).toJson());
    for (const char* limit : {"maxItems", "minItems", "maxLength", "minLength"})
        EXPECT_FALSE(text.contains(QLatin1String(limit))) << limit;
}

TEST(BriefContent, SchemaIsExactlyTheTreeTheModelIsSent)
{
    // Every description is what the model reads about a field.
    const char* expected = R"({
      "type": "object", "additionalProperties": false,
      "required": ["verdict", "big3", "handled", "capture", "rationale", "capacity_note"],
      "properties": {
        "verdict": {"type": "string", "description": "One sentence giving the shape of the day"},
        "big3": {"type": "array", "description": "At most 3 proposed Big-3 picks", "items": {
          "type": "object", "additionalProperties": false,
          "required": ["title", "reason", "existing_task_id", "target_section", "goal_id"],
          "properties": {
            "title": {"type": "string"},
            "reason": {"type": "string", "description": "The receipt \u2014 grounded in the provided data, never invented"},
            "existing_task_id": {"type": ["string", "null"], "description": "id from the candidate pool / carry list when this proposes an EXISTING task; null when it proposes a new one"},
            "target_section": {"type": "string", "enum": ["big3", "other", "evening"]},
            "goal_id": {"type": ["string", "null"], "description": "id of the goal marked [focus] in the Goals section that this pick serves; null when it serves none"}}}},
        "handled": {"type": "array", "items": {
          "type": "object", "additionalProperties": false, "required": ["text"],
          "properties": {"text": {"type": "string"}}}},
        "capture": {"type": "array", "description": "Undated Inbox capture picks: actionable items that should EXIST as a task but are not Big-3-worthy today. Empty [] unless a connector finding clearly asks for a new task. Never duplicate a big3 pick here.", "items": {
          "type": "object", "additionalProperties": false, "required": ["title", "reason", "source_ref"],
          "properties": {
            "title": {"type": "string"},
            "reason": {"type": "string", "description": "The receipt \u2014 grounded in the provided data, never invented"},
            "source_ref": {"type": "string", "description": "Stable origin id for dedup (email message-id, PR number, issue key) \u2014 REQUIRED, never empty"}}}},
        "rationale": {"type": "string", "description": "One plain-language sentence explaining the ranking"},
        "capacity_note": {"type": ["string", "null"], "description": "Plain overcommitment warning when planned load exceeds free hours; null when load and capacity are fine"}}
    })";
    EXPECT_EQ(BriefContent::jsonSchema(), QJsonDocument::fromJson(expected).object());
}

}  // namespace
}  // namespace wendril
