#include "providers/ModelCatalog.h"

#include "platform/MemoryPreferenceStore.h"
#include "support/FakeBackend.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace wendril {

inline void PrintTo(const CatalogModel& model, std::ostream* out)
{
    *out << model.id.toStdString() << " \"" << model.name.toStdString() << "\" [" << model.efforts.join(",").toStdString()
         << "] " << model.defaultEffort.value_or("-").toStdString();
}

namespace {

class ModelCatalogTest : public testing::Test {
protected:
    ModelCatalogTest() : previousHome_(qgetenv("HOME"))
    {
        qputenv("HOME", home.path().toUtf8());
        QDir(home.path()).mkpath(".codex");
        QFile file(home.path() + "/.codex/auth.json");
        file.open(QIODevice::WriteOnly);
        file.write(R"({"tokens":{"access_token":"tok-c"}})");
    }
    ~ModelCatalogTest() override { qputenv("HOME", previousHome_); }

    std::unique_ptr<ModelCatalog> catalog()
    {
        ModelCatalog::Settings settings;
        settings.codexOrigin = backend.baseURL();
        settings.anthropicOrigin = backend.baseURL();
        return std::make_unique<ModelCatalog>(session, defaults, clock, settings);
    }

    static void settle(const ModelCatalog& c)
    {
        test::processEventsUntil([&] { return !c.isFetchingCodex() && !c.isFetchingClaude(); });
    }

    QTemporaryDir home;
    QByteArray previousHome_;
    test::FakeBackend backend;
    QNetworkAccessManager session;
    MemoryPreferenceStore defaults;
    FixedClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc())};
};

TEST_F(ModelCatalogTest, StartsFromTheCacheOrTheBuiltInClaudeModels)
{
    auto fresh = catalog();
    EXPECT_TRUE(fresh->codex().isEmpty());
    // Before any fetch or cache, the built-in Claude models, in this order,
    // with no efforts; each id also names its model.
    const QList<std::pair<QString, QString>> builtIn{{"claude-sonnet-4-6", "Sonnet 4.6"}, {"claude-opus-4-8", "Opus 4.8"},
        {"claude-sonnet-5", "Sonnet 5"}, {"claude-haiku-4-5-20251001", "Haiku 4.5"}};
    QList<CatalogModel> expected;
    for (const auto& [id, name] : builtIn) {
        expected << CatalogModel{id, name, {}, std::nullopt};
        EXPECT_EQ(ModelCatalog::knownName(id), name);
    }
    EXPECT_EQ(fresh->claude(), expected);
    EXPECT_FALSE(ModelCatalog::knownName("claude-unknown"));

    struct Case {
        const char* name;
        QString cached;
        QList<CatalogModel> codex;
    };
    const std::vector<Case> cases{
        {"an empty list", "[]", {}},
        {"an entry without efforts spoils the list", R"([{"id":"a","name":"A","efforts":[]},{"id":"b","name":"B"}])", {}},
        {"a good list", R"([{"id":"a","name":"A","efforts":["low"],"defaultEffort":"low"}])",
            {CatalogModel{"a", "A", {"low"}, "low"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setValue(ModelCatalog::codexCacheKey, c.cached);
        EXPECT_EQ(catalog()->codex(), c.codex);
    }
}

TEST_F(ModelCatalogTest, FetchesTheCodexListOnceAnHourAndReconcilesTheChoice)
{
    const QJsonObject reply = test::object(R"({"models": [
        {"slug": "late", "display_name": "gpt-late", "visibility": "list"},
        {"slug": "hidden", "visibility": "hide", "priority": 0},
        {"slug": "first", "display_name": "gpt-5-codex", "priority": 1,
         "supported_reasoning_levels": [{"effort": "low"}, {}, {"effort": "high"}], "default_reasoning_level": "high"},
        {"slug": "", "priority": 0},
        {"slug": "third", "priority": 3}]})");
    backend.route("GET", "/backend-api/codex/models", test::FakeResponse::json(200, reply));
    defaults.setValue("wendril.codexModel", "gone");

    auto c = catalog();
    c->refreshCodexIfNeeded();
    c->refreshCodexIfNeeded();
    settle(*c);
    const QList<CatalogModel> expected{CatalogModel{"first", "gpt 5 codex", {"low", "high"}, "high"},
        CatalogModel{"third", "third", {}, std::nullopt}, CatalogModel{"late", "gpt late", {}, std::nullopt}};
    EXPECT_EQ(c->codex(), expected);
    ASSERT_EQ(backend.requests().size(), 1);
    EXPECT_EQ(backend.requests()[0].queryItem("client_version"), QStringLiteral("0.153.4"));
    EXPECT_EQ(backend.requests()[0].header("Authorization"), QByteArray("Bearer tok-c"));
    EXPECT_EQ(backend.requests()[0].header("originator"), QByteArray("codex_cli_rs"));
    EXPECT_EQ(catalog()->codex(), expected);  // cached
    EXPECT_EQ(defaults.value("wendril.codexModel").toString(), "first");

    clock.advance(3599);
    c->refreshCodexIfNeeded();
    settle(*c);
    EXPECT_EQ(backend.requests().size(), 1);
    c->refreshCodexIfNeeded(true);
    settle(*c);
    EXPECT_EQ(backend.requests().size(), 2);
}

TEST_F(ModelCatalogTest, AFailedFetchKeepsTheListAndWaitsTheHour)
{
    for (const test::FakeResponse& response :
        {test::FakeResponse::json(500, QJsonObject()), test::FakeResponse::json(200, QJsonObject{{"data", 1}})}) {
        backend.route("GET", "/backend-api/codex/models", response);
        auto c = catalog();
        c->refreshCodexIfNeeded();
        settle(*c);
        EXPECT_TRUE(c->codex().isEmpty());
        EXPECT_EQ(c->lastCodexFetch(), clock.now());
        c->refreshCodexIfNeeded();
        settle(*c);
    }
    EXPECT_EQ(backend.requests().size(), 2);

    qputenv("HOME", "/nonexistent");
    auto noLogin = catalog();
    noLogin->refreshCodexIfNeeded();
    EXPECT_FALSE(noLogin->lastCodexFetch().has_value());
}

TEST_F(ModelCatalogTest, KeepsTheEightNewestClaudeModels)
{
    QJsonArray data;
    for (int day = 1; day <= 12; ++day)
        data.append(QJsonObject{{"id", QStringLiteral("claude-m%1").arg(day)}, {"display_name", QStringLiteral("Claude M %1").arg(day)},
            {"created_at", QStringLiteral("2026-01-%1T00:00:00Z").arg(day, 2, 10, QLatin1Char('0'))}});
    data.append(QJsonObject{{"id", "claude-undated"}});
    data.append(QJsonObject{{"id", "gpt-4"}, {"created_at", "2027-01-01T00:00:00Z"}});
    const QJsonObject reply{{"data", data}};
    backend.route("GET", "/v1/models", test::FakeResponse::json(200, reply));
    defaults.setValue(ModelCatalog::claudeChoiceKey, "claude-m1");

    auto c = catalog();
    c->refreshClaudeIfNeeded(std::nullopt);
    c->refreshClaudeIfNeeded(QString());
    EXPECT_FALSE(c->lastClaudeFetch().has_value());
    c->refreshClaudeIfNeeded(QStringLiteral("sk-own"));
    settle(*c);
    ASSERT_EQ(c->claude().size(), 8);
    EXPECT_EQ(c->claude().first(), (CatalogModel{"claude-m12", "M 12", {}, std::nullopt}));
    EXPECT_EQ(c->claude().last().id, "claude-m5");
    EXPECT_EQ(backend.requests()[0].rawQuery, QByteArray("limit=100"));
    EXPECT_EQ(backend.requests()[0].header("x-api-key"), QByteArray("sk-own"));
    EXPECT_EQ(backend.requests()[0].header("anthropic-version"), QByteArray("2023-06-01"));
    EXPECT_EQ(defaults.value(ModelCatalog::claudeChoiceKey).toString(), "");

    // An undated model sorts after every dated one.
    EXPECT_EQ(ModelCatalog::claudeModels(test::object(
                  R"({"data":[{"id":"claude-x"},{"id":"claude-y","created_at":"2020-01-01T00:00:00Z"}]})"))
                  .first()
                  .id,
        "claude-y");
}

}  // namespace
}  // namespace wendril
