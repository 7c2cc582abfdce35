/*
 * Checks how recommended models are read from JSON, kept in a preference store, and turned into
 * the model and effort to use. Parsing, saving and loading come first, then the pure selection
 * rules, then the variant that reads the stored preferences, and last the reconcile step that
 * writes a corrected selection back. Selection and reconciling are handed a catalog built from
 * plain entries, so no real model list is needed. Every test builds its own store, so their order
 * does not matter. Where writes are counted, setup goes straight to the inner store and leaves the
 * count untouched.
 */
#include "assistant/RecommendedModels.h"

#include "platform/MemoryPreferenceStore.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

using namespace wendril;

namespace {

// The preferences the Codex choice has always been kept under.
const QString codexPickedKey = QStringLiteral("wendril.codexModelPicked");
const QString codexModelKey = QStringLiteral("wendril.codexModel");
const QString codexEffortKey = QStringLiteral("wendril.codexEffort");

using Recommended = PemmoRecommendedModels;
using Selection = PemmoRecommendedModels::CodexSelection;

// The smallest type that works as a catalog entry. An empty effort list means the entry names no
// efforts of its own, and a missing default means it prefers none; both cases steer the effort
// rules tested below.
struct Entry {
    QString id;
    QStringList efforts;
    std::optional<QString> defaultEffort;
};
// Checked at compile time, so a change to the concept that this type no longer meets fails here
// with a clear message instead of deep inside a template. Both container types are checked because
// the reconcile tests pass both.
static_assert(PemmoCatalogEntry<Entry>);
static_assert(PemmoCatalog<std::vector<Entry>>);
static_assert(PemmoCatalog<QList<Entry>>);

using Catalog = std::vector<Entry>;

// Gives a filled optional even for a null pointer, which becomes a null string inside it. Callers
// that mean "absent" have to pass std::nullopt themselves.
std::optional<QString> text(const char* value)
{
    return QString::fromUtf8(value);
}

// Text that does not parse, or whose root is not an object, turns into an empty object without an
// error. That is why the array row in the parse test builds its value directly.
QJsonValue json(const char* source)
{
    return QJsonDocument::fromJson(source).object();
}

// The three parameters share one type, so swapped arguments still compile; the order is Claude
// model, Codex model, Codex effort.
Recommended recommended(std::optional<QString> claude, std::optional<QString> codex, std::optional<QString> effort)
{
    return Recommended{std::move(claude), std::move(codex), std::move(effort)};
}

// Records every write, so a test can tell an unchanged value from a rewrite.
class RecordingStore final : public PreferenceStore {
public:
    QVariant value(const QString& key) const override { return store.value(key); }
    bool setValue(const QString& key, const QVariant& value) override
    {
        // Noted before the call is passed on, so writing an equal value counts as a write too.
        writes << key;
        return store.setValue(key, value);
    }
    void remove(const QString& key) override
    {
        // A removal is listed just like a write, so a test that expects no writes also rules out
        // removals.
        writes << key;
        store.remove(key);
    }

    // Open to the tests so they can seed and inspect values without adding to the list of writes.
    MemoryPreferenceStore store;
    // Keys in the order of the calls, with repeats kept, so comparing the whole list checks order
    // and number at once.
    QStringList writes;
};

}  // namespace

// Each field is judged alone: one that is missing, not text, or blank after trimming becomes
// nullopt. When no field is left, the whole result is nullopt rather than an object with three
// empty fields. The row with a spaces-only model and the effort 5 has both sections, yet nothing
// usable, and so gives none.
TEST(PemmoRecommendedModels, ParseReadsTrimmedTextsFieldByField)
{
    const std::optional<Recommended> none;
    const struct {
        const char* name;
        QJsonValue value;
        std::optional<Recommended> expected;
    } cases[] = {
        {"absent", QJsonValue(QJsonValue::Undefined), none},
        {"null", QJsonValue(QJsonValue::Null), none},
        {"text", QJsonValue(QStringLiteral("claude-opus-5")), none},
        {"array", QJsonDocument::fromJson("[{\"claude\":{\"model\":\"m\"}}]").array(), none},
        {"empty object", json("{}"), none},
        {"all three, trimmed",
            json(R"({"claude":{"model":"  claude-opus-5\n"},"codex":{"model":"\tgpt-5.6-sol ","effort":" high\r\n"}})"),
            recommended(text("claude-opus-5"), text("gpt-5.6-sol"), text("high"))},
        {"spaces-only model and number effort", json(R"({"claude":{"model":"   "},"codex":{"effort":5}})"), none},
        {"section that is not an object", json(R"({"claude":"claude-opus-5","codex":["gpt"]})"), none},
        {"effort only", json(R"({"codex":{"model":null,"effort":"medium"}})"),
            recommended(std::nullopt, std::nullopt, text("medium"))},
        {"a bad field leaves the others", json(R"({"claude":{"model":"claude-opus-5","effort":"high"},"codex":{"model":7,"effort":"\n"}})"),
            recommended(text("claude-opus-5"), std::nullopt, std::nullopt)},
    };
    for (const auto& c : cases) {
        // All rows share one EXPECT line, so without the trace a failure would not say which row
        // it came from.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Recommended::parse(c.value), c.expected);
    }
}

// The stored form is flat and has its own key names, unlike the nested input that parse reads, so
// the two readers cannot stand in for each other. The full value is saved over the partial one to
// show that a save replaces what was there.
TEST(PemmoRecommendedModels, SaveStoresCompactJsonTextThatLoadReadsBack)
{
    MemoryPreferenceStore defaults;
    EXPECT_EQ(Recommended::load(defaults), std::nullopt);

    const Recommended partial = recommended(text("claude-opus-5"), std::nullopt, text("high"));
    partial.save(defaults);
    // Compares the exact text, so spacing counts, and a missing field has to be left out rather
    // than written as null.
    EXPECT_EQ(defaults.string("wendril.pemmoRecommended"), text(R"({"claudeModel":"claude-opus-5","codexEffort":"high"})"));
    EXPECT_EQ(Recommended::load(defaults), partial);

    const Recommended full = recommended(text("claude-sonnet-4-6"), text("gpt-5.6-sol"), text("xhigh"));
    full.save(defaults);
    EXPECT_EQ(Recommended::load(defaults), full);
}

// Loading is stricter than parsing: one field of the wrong type spoils the whole value. The last
// row holds a good Claude model beside an object as Codex model and still loads as none, where
// parse would keep the good field.
TEST(PemmoRecommendedModels, UnreadableStoredValuesLoadAsNone)
{
    const QVariant stored[] = {
        QVariant(true),
        QVariant(qint64(3)),
        QVariant(QStringList{QStringLiteral("{}")}),
        QVariant(QStringLiteral("")),
        QVariant(QStringLiteral("not json")),
        QVariant(QStringLiteral(R"(["claude-opus-5"])")),
        QVariant(QStringLiteral(R"({"claudeModel":5})")),
        QVariant(QStringLiteral(R"({"claudeModel":"claude-opus-5","codexModel":{}})")),
    };
    for (const QVariant& value : stored) {
        SCOPED_TRACE(value.toString().toStdString());
        MemoryPreferenceStore defaults;
        // The write has to succeed, because an empty store also loads as none and the row would
        // then pass without testing its value.
        ASSERT_TRUE(defaults.setValue(Recommended::defaultsKey, value));
        EXPECT_EQ(Recommended::load(defaults), std::nullopt);
    }
}

TEST(PemmoRecommendedModels, BriefModelPrefersManagedThenRecommendedThenDefault)
{
    const Recommended rec = recommended(text("claude-opus-5"), text("gpt-5.6-sol"), std::nullopt);
    EXPECT_EQ(Recommended::briefModel(text("claude-opus-4-7"), rec), "claude-opus-4-7");
    EXPECT_EQ(Recommended::briefModel(std::nullopt, rec), "claude-opus-5");
    // A recommendation that names just a Codex model does not help here, so the built-in default
    // is used, as it is with no recommendation at all.
    EXPECT_EQ(Recommended::briefModel(std::nullopt, recommended(std::nullopt, text("gpt"), std::nullopt)),
        "claude-sonnet-4-6");
    EXPECT_EQ(Recommended::briefModel(std::nullopt, std::nullopt), "claude-sonnet-4-6");
}

// An entry's own list comes back in the entry's order, unsorted. An entry without efforts is
// treated like no entry, and its default effort plays no part in the list.
TEST(PemmoRecommendedModels, CodexEffortsFallBackToTheStandardList)
{
    const QStringList standard{"low", "medium", "high", "xhigh"};
    const Entry listing{"m1", {"high", "low"}, std::nullopt};
    const Entry listingNone{"m2", {}, text("high")};
    EXPECT_EQ(Recommended::codexEfforts(&listing), QStringList({"high", "low"}));
    EXPECT_EQ(Recommended::codexEfforts(&listingNone), standard);
    EXPECT_EQ(Recommended::codexEfforts(nullptr), standard);
}

// For the model, a picked one stays while it is listed; otherwise a listed recommendation wins,
// and an unlisted one gives way to the first entry. The effort that goes with the choice is then
// checked against the chosen entry, followed by the entry's default, its first effort, and finally
// "low". Example: unpicked m1 with "low" and recommendation zz with "medium" gives m1; "medium" is
// not in low/high, so the default "high" is taken, and the stored "low" is not tried.
TEST(PemmoRecommendedModels, CodexSelectionRules)
{
    const Entry lowHigh{"m1", {"low", "high"}, text("high")};
    // Without efforts of its own this entry accepts the standard ones, which is why the
    // recommended "xhigh" holds for m2.
    const Entry bare{"m2", {}, std::nullopt};
    const Entry noDefault{"m3", {"medium", "high"}, std::nullopt};
    // The default lies outside the entry's own list on purpose, to show that it is used as it
    // stands.
    const Entry untrustedDefault{"m4", {"low"}, text("ultra")};
    const std::optional<Recommended> noRec;
    // Null stands for a missing field and is tested before text() is called, since text() would
    // return a filled optional for it.
    const auto rec = [](const char* model, const char* effort) {
        return std::optional<Recommended>(
            recommended(std::nullopt, model ? text(model) : std::nullopt, effort ? text(effort) : std::nullopt));
    };

    const struct {
        const char* name;
        bool picked;
        const char* storedModel;
        const char* storedEffort;
        std::optional<Recommended> recommended;
        Catalog catalog;
        Selection expected;
    } cases[] = {
        // An empty catalog lists every model.
        {"empty catalog keeps stored model and standard effort", false, "anything", "medium", noRec, {},
            {"anything", "medium"}},
        {"empty catalog, stored effort not standard", false, "anything", "turbo", noRec, {}, {"anything", "low"}},
        {"empty catalog, nothing stored", false, "", "", noRec, {}, {"gpt-5.6-sol", "low"}},
        {"empty catalog, unpicked model gives way to recommendation", false, "mine", "medium", rec("r1", "xhigh"), {},
            {"r1", "xhigh"}},
        {"empty catalog, picked model stays", true, "mine", "medium", rec("r1", "xhigh"), {}, {"mine", "medium"}},
        // Stored model listed but not picked, recommendation not listed: first entry.
        {"unlisted recommendation, its effort listed", false, "m1", "high", rec("zz", "low"), {lowHigh}, {"m1", "low"}},
        {"unlisted recommendation, its effort not listed", false, "m1", "low", rec("zz", "medium"), {lowHigh},
            {"m1", "high"}},
        {"listed recommendation wins over unpicked model", false, "m1", "low", rec("m2", "xhigh"), {lowHigh, bare},
            {"m2", "xhigh"}},
        {"picked model wins over listed recommendation", true, "m1", "low", rec("m2", "xhigh"), {lowHigh, bare},
            {"m1", "low"}},
        {"picked model no longer listed", true, "gone", "low", noRec, {lowHigh, bare}, {"m1", "low"}},
        {"stored effort not offered by the entry: default effort", true, "m1", "xhigh", noRec, {lowHigh},
            {"m1", "high"}},
        {"no default effort: first effort", false, "", "", noRec, {noDefault}, {"m3", "medium"}},
        {"entry offers nothing: fallback effort", false, "m2", "", noRec, {bare}, {"m2", "low"}},
        {"default effort is not checked", false, "m4", "", noRec, {untrustedDefault}, {"m4", "ultra"}},
        // A recommendation without a Codex model counts as none, its effort too.
        {"recommended effort without model is ignored", false, "m3", "", rec(nullptr, "high"), {noDefault},
            {"m3", "medium"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Recommended::codexSelection(c.picked, QString::fromUtf8(c.storedModel),
                      QString::fromUtf8(c.storedEffort), c.recommended, c.catalog),
            c.expected);
    }
}

// Covers the variant that reads flag, model and effort from the store. m2 lists no efforts, so the
// recommended "medium" passes against the standard list whenever m2 is chosen.
TEST(PemmoRecommendedModels, CodexSelectionFromPreferencesReadsOnlyTypedValues)
{
    const Catalog catalog{{"m1", {"low", "high"}, text("high")}, {"m2", {}, std::nullopt}};
    const std::optional<Recommended> rec = recommended(std::nullopt, text("m2"), text("medium"));

    RecordingStore defaults;
    defaults.store.setValue(codexModelKey, QStringLiteral("m1"));
    defaults.store.setValue(codexEffortKey, QStringLiteral("low"));
    // Absent flag: not picked, so the listed recommendation wins.
    EXPECT_EQ(Recommended::codexSelection(defaults, rec, catalog), Selection({"m2", "medium"}));
    // A flag stored as text is not a bool and reads as not picked.
    defaults.store.setValue(codexPickedKey, QStringLiteral("true"));
    EXPECT_EQ(Recommended::codexSelection(defaults, rec, catalog), Selection({"m2", "medium"}));
    defaults.store.setValue(codexPickedKey, true);
    EXPECT_EQ(Recommended::codexSelection(defaults, rec, catalog), Selection({"m1", "low"}));
    // A model stored as a number reads as empty.
    defaults.store.setValue(codexModelKey, qint64(1));
    // The flag is still true here, but an empty model is not in the catalog, so the pick does not
    // hold and the recommendation wins.
    EXPECT_EQ(Recommended::codexSelection(defaults, rec, catalog), Selection({"m2", "medium"}));
    // Selecting only reads; storing the outcome is left to reconcileCodex.
    EXPECT_TRUE(defaults.writes.isEmpty());
}

// An empty catalog counts as listing every model, so it cannot prove a pick stale. The picked
// "gone" therefore survives even though a recommendation is at hand.
TEST(PemmoRecommendedModels, ReconcileWithAnEmptyCatalogWritesNothing)
{
    RecordingStore defaults;
    defaults.store.setValue(codexPickedKey, true);
    defaults.store.setValue(codexModelKey, QStringLiteral("gone"));
    Recommended::reconcileCodex(defaults, Catalog{}, recommended(std::nullopt, text("m1"), text("high")));
    EXPECT_TRUE(defaults.writes.isEmpty());

    RecordingStore blank;
    // A blank store stays blank as well: no default model or effort is written without a catalog
    // to choose from.
    Recommended::reconcileCodex(blank, QList<Entry>{}, std::nullopt);
    EXPECT_TRUE(blank.writes.isEmpty());
}

// "gone" is not in the catalog, so the flag is cleared and the selection is made as for an
// unpicked model: m2 is recommended and listed, and "xhigh" replaces the stored "medium".
TEST(PemmoRecommendedModels, ReconcileClearsAStalePickAndStoresTheNewSelection)
{
    const Catalog catalog{{"m1", {"low", "high"}, text("high")}, {"m2", {}, std::nullopt}};
    RecordingStore defaults;
    defaults.store.setValue(codexPickedKey, true);
    defaults.store.setValue(codexModelKey, QStringLiteral("gone"));
    defaults.store.setValue(codexEffortKey, QStringLiteral("medium"));

    Recommended::reconcileCodex(defaults, catalog, recommended(std::nullopt, text("m2"), text("xhigh")));

    EXPECT_EQ(defaults.store.boolean(codexPickedKey), false);
    EXPECT_EQ(defaults.store.string(codexModelKey), text("m2"));
    EXPECT_EQ(defaults.store.string(codexEffortKey), text("xhigh"));
    // Fixes the order as flag, model, effort, with one write each.
    EXPECT_EQ(defaults.writes,
        QStringList({codexPickedKey, codexModelKey, codexEffortKey}));
}

TEST(PemmoRecommendedModels, ReconcileWritesOnlyValuesThatChange)
{
    const Catalog catalog{{"m1", {"low", "high"}, text("high")}, {"m2", {}, std::nullopt}};

    // A listed pick stays picked; only the effort the entry no longer offers changes.
    RecordingStore picked;
    picked.store.setValue(codexPickedKey, true);
    picked.store.setValue(codexModelKey, QStringLiteral("m1"));
    picked.store.setValue(codexEffortKey, QStringLiteral("xhigh"));
    Recommended::reconcileCodex(picked, catalog, std::nullopt);
    EXPECT_EQ(picked.writes, QStringList({codexEffortKey}));
    // m1 offers low and high, so the stored "xhigh" falls back to the entry's default.
    EXPECT_EQ(picked.store.string(codexEffortKey), text("high"));

    // Already in line: nothing is written, and a second run changes nothing either.
    Recommended::reconcileCodex(picked, catalog, std::nullopt);
    // The list still holds the single key from the first run, so the second run wrote nothing.
    EXPECT_EQ(picked.writes, QStringList({codexEffortKey}));

    // Nothing stored yet: the model and effort are written, the absent flag is left alone.
    RecordingStore fresh;
    Recommended::reconcileCodex(fresh, catalog, std::nullopt);
    EXPECT_EQ(fresh.writes, QStringList({codexModelKey, codexEffortKey}));
    // With no pick and no recommendation the first entry is chosen, along with its default effort.
    EXPECT_EQ(fresh.store.string(codexModelKey), text("m1"));
    EXPECT_EQ(fresh.store.string(codexEffortKey), text("high"));
    // An absent flag already reads as not picked, so there is no false to store.
    EXPECT_FALSE(fresh.store.contains(codexPickedKey));
}
