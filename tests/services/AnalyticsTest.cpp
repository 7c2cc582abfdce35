#include "services/Analytics.h"
#include "services/CrashReporter.h"

#include "platform/MemoryPreferenceStore.h"
#include "support/FakeBackend.h"
#include "support/Printers.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace wendril {
namespace {

struct Gate {
    const char* name;
    AppEnvironment environment;
    QStringList arguments;
    std::optional<QString> variable;
    bool enabled;
};

class AnalyticsEnvironmentGate : public testing::TestWithParam<Gate> {};

TEST_P(AnalyticsEnvironmentGate, OnlyDevelopmentNeedsASwitch)
{
    Analytics::Configuration configuration;
    configuration.environment = GetParam().environment;
    configuration.arguments = GetParam().arguments;
    configuration.analyticsVariable = GetParam().variable;
    EXPECT_EQ(Analytics::isEnvironmentEnabled(configuration), GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(Builds, AnalyticsEnvironmentGate,
    testing::Values(Gate{"production", AppEnvironment::Production, {}, std::nullopt, true},
        Gate{"staging", AppEnvironment::Staging, {}, std::nullopt, true},
        Gate{"development", AppEnvironment::Development, {}, std::nullopt, false},
        Gate{"development_flag", AppEnvironment::Development, {"wendril", "--analytics"}, std::nullopt, true},
        Gate{"development_variable_one", AppEnvironment::Development, {}, QStringLiteral("1"), true},
        Gate{"development_variable_true", AppEnvironment::Development, {}, QStringLiteral("true"), false},
        Gate{"development_flag_with_value", AppEnvironment::Development, {"--analytics=1"}, std::nullopt, false}),
    test::RowName{});

TEST(AnalyticsConsent, AnythingButAStoredFalseConsents)
{
    MemoryPreferenceStore defaults;
    EXPECT_TRUE(AnalyticsConsent::isGranted(defaults));
    defaults.setValue(AnalyticsConsent::storageKey, QStringLiteral("no"));
    EXPECT_TRUE(AnalyticsConsent::isGranted(defaults));
    defaults.setValue(AnalyticsConsent::storageKey, false);
    EXPECT_FALSE(AnalyticsConsent::isGranted(defaults));
}

struct AnalyticsFixture {
    test::FakeBackend service;
    QNetworkAccessManager network;
    MemoryPreferenceStore defaults;
    FixedClock clock{test::utc(2026, 3, 4, 9, 15, 2, 500)};
    ErrorTracker errors;
    Analytics analytics{configuration(), defaults, clock, errors, &network};

    AnalyticsFixture() { service.route("POST", "/capture/", test::FakeResponse::json(200, QJsonObject{{"status", 1}})); }

    Analytics::Configuration configuration()
    {
        Analytics::Configuration c;
        c.captureUrl = service.baseURL().resolved(QUrl(QStringLiteral("/capture/")));
        c.apiKey = QStringLiteral("phc_test");
        c.environment = AppEnvironment::Staging;
        c.appVersion = QStringLiteral("1.4");
        return c;
    }
    bool sent(qsizetype count)
    {
        return test::processEventsUntil([&] { return service.requests().size() >= count; });
    }
};

TEST(Analytics, SendsTheCaptureBodyWithTheEventsOwnPropertiesWinning)
{
    AnalyticsFixture f;
    f.analytics.track(QStringLiteral("app_opened"));  // before initialising: only logged
    ASSERT_TRUE(f.analytics.initializeIfEnabled(QStringLiteral("user-7")));
    f.analytics.track(QStringLiteral("page_viewed"), {{"page", "inbox"}, {"platform", "mine"}});
    ASSERT_TRUE(f.sent(1));
    ASSERT_EQ(f.service.requests().size(), 1);
    const test::RecordedRequest& request = f.service.requests().front();
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    const QJsonObject expected = test::object(R"({"api_key": "phc_test", "event": "page_viewed",
        "distinct_id": "user-7", "timestamp": "2026-03-04T09:15:02Z",
        "properties": {"page": "inbox", "platform": "mine", "environment": "staging", "app_version": "1.4",
            "app_build": "unknown"}})");
    EXPECT_EQ(request.jsonBody().toObject(), expected);
}

TEST(Analytics, ConsentIsReadAtEveryEventAndGivingItMovesTheCrashWatermark)
{
    AnalyticsFixture f;
    f.defaults.setValue(AnalyticsConsent::storageKey, false);
    EXPECT_FALSE(f.analytics.initializeIfEnabled(QStringLiteral("user-7")));
    EXPECT_FALSE(f.analytics.initializeIfEnabled(std::nullopt));

    bool breadcrumbCleared = false;
    f.defaults.setValue(AnalyticsConsent::storageKey, true);
    f.analytics.consentChanged(true, QStringLiteral("user-7"), {[&] { breadcrumbCleared = true; }});
    EXPECT_TRUE(breadcrumbCleared);
    EXPECT_EQ(f.defaults.string(CrashReporter::lastSeenDateKey), QStringLiteral("2026-03-04T09:15:02.500Z"));
    EXPECT_TRUE(f.analytics.isInitialized());

    f.defaults.setValue(AnalyticsConsent::storageKey, false);
    f.analytics.consentChanged(false, QStringLiteral("user-7"));
    f.analytics.track(QStringLiteral("settings_opened"));
    f.defaults.setValue(AnalyticsConsent::storageKey, true);
    f.analytics.trackProjectCreated(QStringLiteral("p1"));
    ASSERT_TRUE(f.sent(1));
    EXPECT_EQ(f.service.requests().size(), 1);
    EXPECT_EQ(f.service.requests().front().jsonBody()["event"].toString(), QStringLiteral("project_created"));
}

TEST(Analytics, BecomesTheErrorTrackersSender)
{
    AnalyticsFixture f;
    f.analytics.initialize(QStringLiteral("phc_test"), QStringLiteral("user-7"));
    f.errors.trackError(QStringLiteral("sync_cycle"), nullptr, {{"reason", "network"}});
    ASSERT_TRUE(f.sent(1));
    const QJsonObject body = f.service.requests().front().jsonBody().toObject();
    EXPECT_EQ(body["event"].toString(), QStringLiteral("app_error"));
    EXPECT_EQ(body["properties"]["domain"].toString(), QStringLiteral("sync_cycle"));
    EXPECT_EQ(body["properties"]["reason"].toString(), QStringLiteral("network"));
}

}  // namespace
}  // namespace wendril
