/*
 * Checks when analytics events may be sent and what their requests contain. The fixture points a
 * real Analytics object at a fake local backend, so an event passes through the environment and
 * consent checks, becomes a JSON request and is read back from the recorded requests. Sending is
 * asynchronous: a test has to initialise, track, and then wait with sent() before it looks at a
 * request. Consent lives in the preference store, which the tests and Analytics share.
 */
#include "services/Analytics.h"
#include "services/CrashReporter.h"

#include "platform/MemoryPreferenceStore.h"
#include "reviews/WeekReview.h"
#include "support/FakeBackend.h"
#include "support/Printers.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTimeZone>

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

// Development stays off unless an argument is exactly "--analytics" or the variable is "1". Near
// misses such as "--analytics=1" and "true" leave it off.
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

// Consent is the default. A missing value grants it, and so does a value of another type, such as
// the text "no"; the stored boolean false withdraws it.
TEST(AnalyticsConsent, AnythingButAStoredFalseConsents)
{
    MemoryPreferenceStore defaults;
    EXPECT_TRUE(AnalyticsConsent::isGranted(defaults));
    defaults.setValue(AnalyticsConsent::storageKey, QStringLiteral("no"));
    EXPECT_TRUE(AnalyticsConsent::isGranted(defaults));
    defaults.setValue(AnalyticsConsent::storageKey, false);
    EXPECT_FALSE(AnalyticsConsent::isGranted(defaults));
}

// Member order matters. Building analytics calls configuration(), which reads service.baseURL(),
// and passes in the other members, so those must be declared before it. Destruction runs in
// reverse, so analytics goes first while they still exist.
struct AnalyticsFixture {
    test::FakeBackend service;
    QNetworkAccessManager network;
    MemoryPreferenceStore defaults;
    // The half second is deliberate test data: event timestamps drop it, while the crash watermark
    // keeps it as ".500Z".
    FixedClock clock{test::utc(2026, 3, 4, 9, 15, 2, 500)};
    ErrorTracker errors;
    Analytics analytics{configuration(), defaults, clock, errors, &network};

    // The route is in place before a test can send anything, so captures get a 200 answer.
    AnalyticsFixture() { service.route("POST", "/capture/", test::FakeResponse::json(200, QJsonObject{{"status", 1}})); }

    Analytics::Configuration configuration()
    {
        Analytics::Configuration c;
        c.captureUrl = service.baseURL().resolved(QUrl(QStringLiteral("/capture/")));
        c.apiKey = QStringLiteral("phc_test");
        // Staging needs no switch, so in these tests consent and the user decide whether
        // initializeIfEnabled() succeeds.
        c.environment = AppEnvironment::Staging;
        c.appVersion = QStringLiteral("1.4");
        return c;
    }
    // Waits for at least this many requests. Extra ones end the wait too, so a test that needs an
    // exact number must compare the size itself.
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
    // "platform" is also a common property. Passing it here shows that the event's own value
    // replaces the common one, while the remaining common properties are still added.
    f.analytics.track(QStringLiteral("page_viewed"), {{"page", "inbox"}, {"platform", "mine"}});
    ASSERT_TRUE(f.sent(1));
    ASSERT_EQ(f.service.requests().size(), 1);
    const test::RecordedRequest& request = f.service.requests().front();
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    // No build number is configured, so "unknown" is expected instead of a missing key.
    const QJsonObject expected = test::object(R"({"api_key": "phc_test", "event": "page_viewed",
        "distinct_id": "user-7", "timestamp": "2026-03-04T09:15:02Z",
        "properties": {"page": "inbox", "platform": "mine", "environment": "staging", "app_version": "1.4",
            "app_build": "unknown"}})");
    EXPECT_EQ(request.jsonBody().toObject(), expected);
}

// Two things are kept apart: consentChanged() reacts to the switch, while the stored value decides
// at each track call. The test therefore writes the store before it reports a change.
TEST(Analytics, ConsentIsReadAtEveryEventAndGivingItMovesTheCrashWatermark)
{
    AnalyticsFixture f;
    f.defaults.setValue(AnalyticsConsent::storageKey, false);
    EXPECT_FALSE(f.analytics.initializeIfEnabled(QStringLiteral("user-7")));
    EXPECT_FALSE(f.analytics.initializeIfEnabled(std::nullopt));

    bool breadcrumbCleared = false;
    f.defaults.setValue(AnalyticsConsent::storageKey, true);
    // Giving consent initialises analytics, runs the callback before returning and sets the last
    // seen crash date to now.
    f.analytics.consentChanged(true, QStringLiteral("user-7"), {[&] { breadcrumbCleared = true; }});
    EXPECT_TRUE(breadcrumbCleared);
    EXPECT_EQ(f.defaults.string(CrashReporter::lastSeenDateKey), QStringLiteral("2026-03-04T09:15:02.500Z"));
    EXPECT_TRUE(f.analytics.isInitialized());

    f.defaults.setValue(AnalyticsConsent::storageKey, false);
    f.analytics.consentChanged(false, QStringLiteral("user-7"));
    f.analytics.track(QStringLiteral("settings_opened"));
    // Consent returns through the store alone, without a consentChanged() call, and the next event
    // is still sent.
    f.defaults.setValue(AnalyticsConsent::storageKey, true);
    f.analytics.trackProjectCreated(QStringLiteral("p1"));
    ASSERT_TRUE(f.sent(1));
    // One request, holding the later event, shows that the one tracked without consent was dropped
    // and not kept for later.
    EXPECT_EQ(f.service.requests().size(), 1);
    EXPECT_EQ(f.service.requests().front().jsonBody()["event"].toString(), QStringLiteral("project_created"));
}

// What the analytics service receives from each typed sender: the event and
// its own properties, beside the common ones.
TEST(Analytics, TypedSendersSendTheirEventsProperties)
{
    AnalyticsFixture f;
    ASSERT_TRUE(f.analytics.initializeIfEnabled(QStringLiteral("user-7")));
    using Mark = WeekReview::Mark;
    const auto row = [](Mark mark, bool serves) {
        return WeekReview::Big3Row{QStringLiteral("t"), QStringLiteral("Task"), DayOutcome::completed(), mark, serves};
    };
    // The fourth value is the 4 expected as other_done. Of the four rows the let-go one is not
    // counted, which gives big3_rows 3, big3_done 2 and big3_served_goal 1.
    WeekReview review{{}, {}, 0, 4, true, {}, 0, Calendar(QTimeZone::utc())};
    review.days.push_back({test::utc(2026, 3, 2, 0, 0, 0), true,
        {row(Mark::Done, true), row(Mark::Done, false), row(Mark::Missed, false), row(Mark::LetGo, false)}});

    f.analytics.trackTaskCompleted(QStringLiteral("t1"), QStringLiteral("f-work"), true);
    // Without a pillar the property is left out of the JSON, not sent as null.
    f.analytics.trackTaskCompleted(QStringLiteral("batch:3"), std::nullopt, false);
    // The arguments are completed, total and let go, in that order, which differs from the sorted
    // order in the expected JSON.
    f.analytics.trackEveningCloseConfirmed(2, 5, 1);
    // Released comes before kept: 3 and 1 arrive as stale_released and stale_kept.
    f.analytics.trackWeeklyReviewCompleted(3, 1, review, QStringLiteral("sheet"));
    // Without a review the Big 3 figures and other_done are missing, but the two stale counts are
    // sent even at zero.
    f.analytics.trackWeeklyReviewCompleted(0, 0, std::nullopt, QStringLiteral("pemmo"));
    ASSERT_TRUE(f.sent(5));

    // Sent at once, they may arrive in any order.
    QStringList received;
    for (const test::RecordedRequest& request : f.service.requests()) {
        const QJsonObject body = request.jsonBody().toObject();
        QJsonObject own = body[QStringLiteral("properties")].toObject();
        // Taking out the common properties leaves what the sender itself added, so a change to the
        // common set does not alter these expectations unless a new key is added.
        for (const char* common : {"platform", "environment", "app_version", "app_build"})
            own.remove(QLatin1String(common));
        received << body[QStringLiteral("event")].toString() + QLatin1Char(' ')
                + QString::fromUtf8(QJsonDocument(own).toJson(QJsonDocument::Compact));
    }
    // Sorting makes the comparison independent of arrival order. Keys within an object need no
    // such step, since QJsonObject writes them in sorted order.
    received.sort();
    EXPECT_EQ(received,
        (QStringList{
            R"(evening_close_confirmed {"completed_count":2,"let_go_count":1,"total_count":5})",
            R"(task_completed {"pillar":"f-work","task_id":"t1","was_big3":true})",
            R"(task_completed {"task_id":"batch:3","was_big3":false})",
            R"(weekly_review_completed {"big3_done":2,"big3_rows":3,"big3_served_goal":1,"other_done":4,"review_version":2,)"
            R"("source":"sheet","stale_kept":1,"stale_released":3})",
            R"(weekly_review_completed {"review_version":2,"source":"pemmo","stale_kept":0,"stale_released":0})",
        }));
}

// The test never connects the two objects itself: initialize() must do so, after which an error
// reported to the tracker leaves as an "app_error" event. The domain is sent as a property beside
// the caller's own.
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
