/*
 * Checks how the export's JSON values are written as text, compared, converted from untyped Qt
 * values and parsed. A table of values with their expected text drives the writer, one test per
 * row. The conversion and parsing tests compare values directly, so they lean on an equality that
 * tells integers from doubles and respects the order of object keys.
 */
#include "services/ExportJSON.h"

#include "services/ExportPrinters.h"
#include "support/Printers.h"
#include "support/TestValues.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace wendril {
namespace {

// Gives the bare text of a value. The closing line feed is added by encoded(), not by write(), so
// the expected texts in the table have none.
std::string text(const ExportJSON& value)
{
    QByteArray out;
    value.write(out);
    return out.toStdString();
}

// One row of the table. GoogleTest allows only letters, digits and underscores in the names of
// parameterised tests and wants them unique, so the row names keep to that.
struct Written {
    const char* name;
    ExportJSON value;
    const char* text;
};

class ExportJSONWriting : public testing::TestWithParam<Written> {};

TEST_P(ExportJSONWriting, WritesTheFixedText)
{
    EXPECT_EQ(text(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, ExportJSONWriting,
    testing::Values(Written{"null", ExportJSON::null(), "null"},
        Written{"booleans", ExportJSON::array({ExportJSON::boolean(true), ExportJSON::boolean(false)}),
            "[\n  true,\n  false\n]"},
        Written{"negative_integer", ExportJSON::integer(-42), "-42"},
        Written{"whole_double", ExportJSON::real(3), "3.0"}, Written{"half", ExportJSON::real(0.5), "0.5"},
        Written{"shortest_round_trip", ExportJSON::real(0.1), "0.1"},
        Written{"large_double", ExportJSON::real(1e300), "1e+300"},
        Written{"whole_hundred_thousand", ExportJSON::real(1e5), "100000.0"},
        Written{"whole_million", ExportJSON::real(1e6), "1000000.0"},
        Written{"whole_billions", ExportJSON::real(-1.7e9), "-1700000000.0"},
        Written{"whole_at_2_to_the_54", ExportJSON::real(0x1p54), "18014398509481984.0"},
        Written{"beyond_2_to_the_54", ExportJSON::real(1e17), "1e+17"},
        Written{"small_plain", ExportJSON::real(0.0001), "0.0001"},
        Written{"small_exponent", ExportJSON::real(0.00001), "1e-05"},
        Written{"negative_zero", ExportJSON::real(-0.0), "-0.0"},
        Written{"nan", ExportJSON::real(std::nan("")), "null"},
        Written{"infinity", ExportJSON::real(std::numeric_limits<double>::infinity()), "null"},
        Written{"control_bytes", ExportJSON::string(QStringLiteral("a\u0001b\u001f\t\n\r\b\f")),
            R"("a\u0001b\u001f\t\n\r\b\f")"},
        Written{"quote_backslash_slash", ExportJSON::string(QStringLiteral("\"\\/\u007f")), "\"\\\"\\\\/\x7f\""},
        Written{"raw_utf8", ExportJSON::string(QStringLiteral("café 🌿")), "\"café 🌿\""},
        Written{"empty_containers",
            ExportJSON::object({{QStringLiteral("a"), ExportJSON::array({})}, {QStringLiteral("b"), ExportJSON::object({})}}),
            "{\n  \"a\": [],\n  \"b\": {}\n}"},
        Written{"array_of_an_empty_object", ExportJSON::array({ExportJSON::object({})}), "[\n  {}\n]"},
        Written{"escaped_key_and_nesting",
            ExportJSON::object({{QStringLiteral("k\"1"),
                ExportJSON::object({{QStringLiteral("z"), ExportJSON::integer(1)}, {QStringLiteral("a"), ExportJSON::null()}})}}),
            "{\n  \"k\\\"1\": {\n    \"z\": 1,\n    \"a\": null\n  }\n}"}),
    test::RowName{});

TEST(ExportJSON, EncodedEndsWithOneLineFeed)
{
    const QByteArray bytes = ExportJSON::object({{QStringLiteral("a"), ExportJSON::integer(1)}}).encoded();
    EXPECT_EQ(bytes.toStdString(), "{\n  \"a\": 1\n}\n");
}

TEST(ExportJSON, UntypedValuesKeepTheirKinds)
{
    // A boolean has to stay true and not turn into 1, just as 1.0 below stays a double.
    EXPECT_EQ(ExportJSON::from(QVariant(true)), ExportJSON::boolean(true));
    EXPECT_EQ(ExportJSON::from(QVariant(qint64(3))), ExportJSON::integer(3));
    EXPECT_EQ(ExportJSON::from(QVariant(1.0)), ExportJSON::real(1));
    EXPECT_EQ(ExportJSON::from(QVariant()), ExportJSON::null());
    EXPECT_EQ(ExportJSON::from(QVariant(QStringList{"b", "a"})),
        ExportJSON::array({ExportJSON::string("b"), ExportJSON::string("a")}));
    // QVariantMap sorts its keys, so the object comes out with a before b although b was given
    // first.
    EXPECT_EQ(ExportJSON::from(QVariant(QVariantMap{{"b", 1}, {"a", 2}})),
        ExportJSON::object({{"a", ExportJSON::integer(2)}, {"b", ExportJSON::integer(1)}}));
    EXPECT_EQ(ExportJSON::from(QVariant(test::utc(2026, 3, 4, 9, 15, 2, 123))),
        ExportJSON::string("2026-03-04T09:15:02.123Z"));
    // Bytes holding JSON become that JSON, sorted; other bytes their Base64.
    EXPECT_EQ(ExportJSON::from(QVariant(QByteArray(R"({"y":[1,2.5],"x":"s"})"))),
        ExportJSON::object({{"x", ExportJSON::string("s")},
            {"y", ExportJSON::array({ExportJSON::integer(1), ExportJSON::real(2.5)})}}));
    // These bytes don't parse as JSON, so they fall back to a Base64 string.
    EXPECT_EQ(ExportJSON::from(QVariant(QByteArray("\x01\x02not json"))),
        ExportJSON::string(QString::fromLatin1(QByteArray("\x01\x02not json").toBase64())));
}

TEST(ExportJSON, ParsesTopLevelFragmentsButNotTwoValues)
{
    EXPECT_EQ(ExportJSON::parse("7"), ExportJSON::integer(7));
    EXPECT_EQ(ExportJSON::parse("\"day\""), ExportJSON::string("day"));
    // The text null parses to a null value, which differs from the std::nullopt that reports a
    // failed parse.
    EXPECT_EQ(ExportJSON::parse("null"), ExportJSON::null());
    EXPECT_EQ(ExportJSON::parse("1, 2"), std::nullopt);
    EXPECT_EQ(ExportJSON::parse("not json"), std::nullopt);
    // Two objects with the same members in another order are unequal, so the comparisons above
    // check key order too.
    EXPECT_NE(ExportJSON::object({{"a", ExportJSON::null()}, {"b", ExportJSON::null()}}),
        ExportJSON::object({{"b", ExportJSON::null()}, {"a", ExportJSON::null()}}));
}

}  // namespace
}  // namespace wendril
