#include "api/WireModels.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <functional>

using namespace wendril;

namespace {

// The key a decode fails at, or "<decoded>" when it does not fail.
QString failingKey(const std::function<void()>& decode)
{
    try {
        decode();
    } catch (const DecodingError& error) {
        return error.key();
    }
    return QStringLiteral("<decoded>");
}

template <class Model>
QString failingKey(const char* json)
{
    return failingKey([&] { Model::fromJson(test::object(json)); });
}

struct Rejection {
    std::function<QString()> failingKey;
    const char* key;
    const char* why;
};

}  // namespace

TEST(WireModelsTest, DecodesOptionalFieldsLeniently)
{
    EXPECT_EQ(UserResponse::fromJson(test::object(R"({"id": "u1", "email": "a@b.c", "name": "ignored"})")),
        (UserResponse{"u1", "a@b.c"}));
    EXPECT_EQ(UserResponse::fromJson(test::object(R"({"id": "u1", "email": null})")), (UserResponse{"u1", {}}));
    EXPECT_EQ(UserResponse::fromJson(test::object(R"({"id": "u1"})")), (UserResponse{"u1", {}}));

    EXPECT_EQ(SettingsResponse::fromJson(test::object(R"({})")), SettingsResponse{});
    EXPECT_EQ(SettingsResponse::fromJson(test::object(
                  R"({"timezone": "Europe/Berlin", "week_start_day": "monday", "default_integration_system": null})")),
        (SettingsResponse{"Europe/Berlin", "monday", {}}));

    EXPECT_EQ(AIConfig::fromJson(test::object(R"({"api_key": "k", "model": "m", "extra": 1})")), (AIConfig{"k", "m"}));
    EXPECT_EQ(FeedbackRecord::fromJson(test::object(R"({"id": "f", "category": "bug", "body": "Crash"})")),
        (FeedbackRecord{"f", "bug", "Crash"}));
    EXPECT_EQ(ThingsSessionResponse::fromJson(test::object(R"({"id": "sess"})")).id, QStringLiteral("sess"));
}

TEST(WireModelsTest, RefusesMissingRequiredFieldsAndWrongKinds)
{
    const std::vector<Rejection> cases = {
        {[] { return failingKey<UserResponse>(R"({"email": "a@b.c"})"); }, "id", "user without id"},
        {[] { return failingKey<UserResponse>(R"({"id": null})"); }, "id", "user with a null id"},
        {[] { return failingKey<UserResponse>(R"({"id": 12})"); }, "id", "numeric user id"},
        {[] { return failingKey<UserResponse>(R"({"id": "u", "email": 5})"); }, "email", "optional of the wrong kind"},
        {[] { return failingKey<SettingsResponse>(R"({"timezone": 3})"); }, "timezone", "settings timezone a number"},
        {[] { return failingKey<SettingsResponse>(R"({"week_start_day": ["mon"]})"); }, "week_start_day", "array"},
        {[] { return failingKey<AIConfig>(R"({"api_key": "k"})"); }, "model", "config without model"},
        // The configuration arrives bare: a wrapped one is refused.
        {[] { return failingKey<AIConfig>(R"({"data": {"api_key": "k", "model": "m"}})"); }, "api_key", "wrapped config"},
        {[] { return failingKey<FeedbackRecord>(R"({"id": "f", "category": "bug"})"); }, "body", "feedback without body"},
        {[] { return failingKey<FeedbackRecord>(R"({"id": "f", "category": null, "body": "b"})"); }, "category", "null category"},
        {[] { return failingKey<FeedbackRecord>(R"({"category": "bug", "body": "b"})"); }, "id", "feedback without id"},
        {[] { return failingKey<ThingsSessionResponse>(R"({"session_id": "s"})"); }, "id", "things session without id"},
        {[] { return failingKey([] { UserResponse::fromJson(QJsonValue(QStringLiteral("u1"))); }); }, "", "not an object"},
        {[] { return failingKey([] { AIConfig::fromJson(QJsonValue()); }); }, "", "null reply"},
    };
    for (const Rejection& c : cases)
        EXPECT_EQ(c.failingKey(), QString::fromLatin1(c.key)) << c.why;
}

TEST(WireModelsTest, LeavesAbsentOptionalsOutWhenEncoding)
{
    EXPECT_EQ(UserResponse({"u1", {}}).toJson(), test::object(R"({"id": "u1"})"));
    EXPECT_EQ(SettingsResponse{}.toJson(), QJsonObject());
    const SettingsResponse settings{"UTC", std::nullopt, "google"};
    EXPECT_EQ(settings.toJson(), test::object(R"({"timezone": "UTC", "default_integration_system": "google"})"));
    EXPECT_EQ(SettingsResponse::fromJson(settings.toJson()), settings);

    const AIConfig config{"k", "m"};
    EXPECT_EQ(AIConfig::fromJson(config.toJson()), config);
    const FeedbackRecord feedback{"f", "idea", "More \u00fcmlauts"};
    EXPECT_EQ(FeedbackRecord::fromJson(feedback.toJson()), feedback);
    EXPECT_EQ(ThingsSessionResponse::fromJson(ThingsSessionResponse{"s"}.toJson()).id, QStringLiteral("s"));
}

TEST(WireModelsTest, CarriedInsideEnvelopes)
{
    EXPECT_EQ(DataWrapper<UserResponse>::fromJson(test::object(R"({"data": {"id": "u1", "email": null}})")).data,
        (UserResponse{"u1", {}}));
    EXPECT_EQ(failingKey([] { DataWrapper<FeedbackRecord>::fromJson(test::object(R"({"data": {"id": "f", "body": "b"}})")); }),
        QStringLiteral("data.category"));
}

TEST(AnthropicResponseTest, DecodesBlocksWithAndWithoutText)
{
    const auto response = AnthropicResponse::fromJson(test::object(R"({"id": "msg", "content": [
        {"type": "text", "text": "Plan: write first."},
        {"type": "tool_use", "id": "t1", "name": "plan", "input": {}}], "stop_reason": "end_turn"})"));
    ASSERT_EQ(response.content.size(), 2u);
    EXPECT_EQ(response.content[0], (AnthropicResponse::ContentBlock{"text", "Plan: write first."}));
    EXPECT_EQ(response.content[1], (AnthropicResponse::ContentBlock{"tool_use", std::nullopt}));

    EXPECT_TRUE(AnthropicResponse::fromJson(test::object(R"({"content": []})")).content.empty());
    EXPECT_EQ(AnthropicResponse::fromJson(response.toJson()), response);
    EXPECT_FALSE(response.toJson().value(QStringLiteral("content")).toArray().at(1).toObject().contains(QStringLiteral("text")));

    const std::vector<Rejection> cases = {
        {[] { return failingKey<AnthropicResponse>(R"({})"); }, "content", "no content"},
        {[] { return failingKey<AnthropicResponse>(R"({"content": null})"); }, "content", "null content"},
        {[] { return failingKey<AnthropicResponse>(R"({"content": {"type": "text"}})"); }, "content", "not an array"},
        {[] { return failingKey<AnthropicResponse>(R"({"content": [{"type": "text", "text": 5}]})"); }, "content[0].text", "text not a string"},
        {[] { return failingKey<AnthropicResponse>(R"({"content": [{"type": "text", "text": "a"}, {"text": "b"}]})"); }, "content[1].type", "block without type"},
    };
    for (const Rejection& c : cases)
        EXPECT_EQ(c.failingKey(), QString::fromLatin1(c.key)) << c.why;
}

TEST(CalendarEventRangeTest, AllEventsListsDaysInOrderAndEachEventOnce)
{
    // Days given latest first; "shared" spans both and is listed under each.
    const auto response = Coding::fromJson<CalendarEventRangeResponse>(test::object(R"({
        "start_date": "2025-03-01", "end_date": "2025-03-02",
        "events_by_date": {
            "2025-03-02": [{"id": "late", "all_day": false}, {"id": "shared", "summary": "second day", "all_day": true}],
            "2025-03-01": [{"id": "early", "all_day": false}, {"id": "shared", "summary": "first day", "all_day": true}]
        }})"));
    const std::vector<CalendarEvent> events = allEvents(response);
    QStringList ids, summaries;
    for (const CalendarEvent& event : events) {
        ids << event.id;
        summaries << event.summary.value_or(QString());
    }
    EXPECT_EQ(ids, (QStringList{"early", "shared", "late"}));
    EXPECT_EQ(summaries.at(1), QStringLiteral("first day"));

    EXPECT_TRUE(allEvents(CalendarEventRangeResponse{}).empty());
}
