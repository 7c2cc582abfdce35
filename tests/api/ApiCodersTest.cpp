/*
 * Checks the ApiCoders helpers that turn dates, member names and response bodies into and out of
 * their wire form. The tests call the helpers directly on literal input, so they share no state
 * and can run in any order. Where a date has to be refused, the DecodingError is caught so that
 * its key and reason can be compared too.
 */
#include "api/ApiCoders.h"
#include "support/Printers.h"

#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace wendril;

namespace {

QDateTime utcMoment(int hour, int minute, int second, int millisecond = 0)
{
    return QDateTime(QDate(2025, 3, 1), QTime(hour, minute, second, millisecond), QTimeZone::utc());
}

// Returns a text that no test expects when the date decodes, so a wrongly accepted value shows up
// as a mismatch in the caller's EXPECT_EQ.
QString reasonOfFailedDate(const QJsonValue& value)
{
    try {
        ApiCoders::decodeDate(value, QStringLiteral("due_at"));
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.key(), QStringLiteral("due_at"));
        return error.reason();
    }
    return QStringLiteral("(decoded)");
}

}  // namespace

TEST(ApiCoders, DecodesDatesWithFractionsWithoutThemAndWithAnOffset)
{
    // The offset is subtracted to reach UTC: 04:00 at -05:30 is 09:30, and the fraction .5 means
    // 500 ms, not 5.
    const struct {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"2025-03-01T09:30:00.123Z", utcMoment(9, 30, 0, 123)},
        {"2025-03-01T09:30:00Z", utcMoment(9, 30, 0)},
        {"2025-03-01T10:30:00+01:00", utcMoment(9, 30, 0)},
        {"2025-03-01T04:00:00.5-05:30", utcMoment(9, 30, 0, 500)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApiCoders::decodeDate(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(ApiCoders, RefusesEverythingButAnInternetDateTimeNamingTheText)
{
    EXPECT_EQ(reasonOfFailedDate(QStringLiteral("2025-03-01")), QStringLiteral("Cannot decode date: 2025-03-01"));
    // Without a zone or offset the text names no single instant, so it is refused rather than read
    // as local time.
    EXPECT_EQ(reasonOfFailedDate(QStringLiteral("2025-03-01T09:30:00")),
        QStringLiteral("Cannot decode date: 2025-03-01T09:30:00"));
    EXPECT_EQ(reasonOfFailedDate(QStringLiteral("2025-02-30T09:30:00Z")),
        QStringLiteral("Cannot decode date: 2025-02-30T09:30:00Z"));
    EXPECT_EQ(reasonOfFailedDate(QStringLiteral("")), QStringLiteral("Cannot decode date: "));
    EXPECT_EQ(reasonOfFailedDate(QJsonValue(1740821400)), QStringLiteral("Cannot decode date: 1740821400"));
}

TEST(ApiCoders, WritesUtcDatesWithoutFractions)
{
    // 10:30:00.987 at 3600 s east is 09:30:00 UTC; the fraction is cut, since rounding would give
    // 09:30:01.
    const QDateTime inBerlin(QDate(2025, 3, 1), QTime(10, 30, 0, 987), QTimeZone(3600));
    EXPECT_EQ(ApiCoders::encodeDate(inBerlin), QStringLiteral("2025-03-01T09:30:00Z"));
}

TEST(ApiCoders, ConvertsMemberNamesToSnakeCaseKeys)
{
    const std::pair<const char*, const char*> cases[] = {
        {"dueAt", "due_at"},
        {"sortIndex", "sort_index"},
        {"userID", "user_id"},
        {"URLPath", "url_path"},
        {"already_snake", "already_snake"},
        {"name", "name"},
    };
    for (const auto& [name, key] : cases)
        EXPECT_EQ(ApiCoders::snakeCaseKey(QString::fromLatin1(name)), QString::fromLatin1(key)) << name;
}

TEST(ApiCoders, ParsesExactlyOneJsonValueOfAnyKind)
{
    EXPECT_EQ(ApiCoders::parseBody("{\"a\":1}"), QJsonValue(QJsonObject{{QStringLiteral("a"), 1}}));
    EXPECT_EQ(ApiCoders::parseBody("[1]"), QJsonValue(QJsonArray{1}));
    EXPECT_EQ(ApiCoders::parseBody("42"), QJsonValue(42));
    for (const QByteArray& bad : {QByteArray(), QByteArray("not json"), QByteArray("1,2"), QByteArray("1],[2")})
        EXPECT_THROW(ApiCoders::parseBody(bad), DecodingError) << bad.constData();
}
