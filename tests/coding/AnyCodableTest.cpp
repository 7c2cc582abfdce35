/*
 * Checks that JSON values keep their kind when they are read into AnyCodable, compared, written
 * back as JSON or stored as text in a row. The parse helper supplies the input, and Holder is a
 * minimal record with one optional map, decoded from JSON or from a row through the same keys().
 * Input of the wrong shape has to end in a DecodingError.
 */
#include "coding/AnyCodable.h"
#include "coding/KeyList.h"
#include "support/Printers.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

namespace wendril {
namespace {

// Invalid JSON gives an empty array here, and at(0) then returns Undefined, so a typo in a literal
// does not crash the helper.
QJsonValue parse(const char* json)
{
    // Wrapped so that scalars parse as well.
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

struct Holder {
    std::optional<JsonMap> meta;
    // The name "meta" serves both as the JSON key and as the column name, which lets one type test
    // both ways of decoding.
    static auto keys() { return std::make_tuple(field("meta", &Holder::meta)); }
};

TEST(AnyCodable, ReadsEachKindInOrderAndWritesTheSameJsonBack)
{
    const QJsonValue source = parse(R"({"m":[1,2.5,"t",true,null,{"f":false}]})");
    const AnyCodable value = AnyCodable::fromJson(source);

    ASSERT_NE(value.dictionaryValue(), nullptr);
    const AnyCodable::Array* array = value.dictionaryValue()->at(QStringLiteral("m")).arrayValue();
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->size(), 6u);
    using Kind = AnyCodable::Kind;
    // In the order of the source array. JSON has a single number type, yet 1 must become Int and
    // 2.5 Double.
    const Kind kinds[] = {Kind::Int, Kind::Double, Kind::String, Kind::Bool, Kind::Null, Kind::Dictionary};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ((*array)[i].kind(), kinds[i]) << "element " << i;
    EXPECT_EQ((*array)[0].intValue(), 1);
    EXPECT_EQ((*array)[1].doubleValue(), 2.5);
    EXPECT_EQ((*array)[3].boolValue(), true);  // true is a boolean, never 1
    EXPECT_EQ((*array)[5], AnyCodable(AnyCodable::Dictionary{{QStringLiteral("f"), false}}));

    EXPECT_EQ(value.toJson(), source);
}

TEST(AnyCodable, EmptyAndNullValuesKeepTheirKind)
{
    struct Case {
        const char* json;
        AnyCodable expected;
    };
    // The two qint64 limits catch a detour through double, which cannot hold 9223372036854775807
    // exactly.
    const Case cases[] = {
        {"null", AnyCodable()},
        {"{}", AnyCodable(AnyCodable::Dictionary{})},
        {"[]", AnyCodable(AnyCodable::Array{})},
        {R"({"a":null})", AnyCodable(AnyCodable::Dictionary{{QStringLiteral("a"), nullptr}})},
        {"42", AnyCodable(42)},
        {"42.5", AnyCodable(42.5)},
        {"9223372036854775807", AnyCodable(std::numeric_limits<qint64>::max())},
        {"-9223372036854775808", AnyCodable(std::numeric_limits<qint64>::min())},
    };
    for (const Case& c : cases) {
        const AnyCodable read = AnyCodable::fromJson(parse(c.json));
        // Equality includes the kind, so 42 read as a double or {} read as null would fail here.
        EXPECT_EQ(read, c.expected) << c.json;
        EXPECT_EQ(read.toJson(), parse(c.json)) << c.json;
    }
}

TEST(AnyCodable, EqualityNeedsTheSameKindAndIgnoresMemberOrderOnly)
{
    EXPECT_NE(AnyCodable(1), AnyCodable(1.0));
    EXPECT_NE(AnyCodable(true), AnyCodable(1));
    EXPECT_NE(AnyCodable("1"), AnyCodable(1));
    EXPECT_EQ(AnyCodable(), AnyCodable(nullptr));

    EXPECT_EQ(AnyCodable::fromJson(parse(R"({"a":1,"b":[2,3]})")),
        AnyCodable::fromJson(parse(R"({"b":[2,3],"a":1})")));
    EXPECT_NE(AnyCodable::fromJson(parse("[2,3]")), AnyCodable::fromJson(parse("[3,2]")));
    // A member that holds null is not the same as a missing member.
    EXPECT_NE(AnyCodable::fromJson(parse(R"({"a":1})")), AnyCodable::fromJson(parse(R"({"a":1,"b":null})")));
}

TEST(AnyCodable, StringValueIsOnlyForText)
{
    EXPECT_EQ(AnyCodable(5).stringValue(), std::nullopt);
    EXPECT_EQ(AnyCodable(true).stringValue(), std::nullopt);
    EXPECT_EQ(AnyCodable().stringValue(), std::nullopt);
    EXPECT_EQ(AnyCodable("5").stringValue(), QStringLiteral("5"));
    // Empty text is still text: the optional holds an empty string and is not nullopt.
    EXPECT_EQ(AnyCodable("").stringValue(), QString());
}

TEST(AnyCodable, AValueOfNoKindFailsWithItsDescription)
{
    try {
        AnyCodable::fromJson(QJsonValue(QJsonValue::Undefined));
        // Reached only if nothing was thrown, so silent acceptance fails the test.
        ADD_FAILURE() << "undefined read as a value";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.reason(), QStringLiteral("Unsupported JSON type"));
    }
}

TEST(AnyCodable, MapsSurviveRowTextWithEveryKindIntact)
{
    // A row keeps the map as JSON text; large integers and nesting must come
    // back exactly, not as floating values.
    const JsonMap meta = *Coding::fromJson<Holder>(parse(
        R"({"meta":{"big":9007199254740993,"f":0.5,"s":"Grüße 🙂","n":null,"l":[true,{"x":[]}]}})").toObject()).meta;
    const SqlValue text = ValueCodec<JsonMap>::writeRow(meta);
    ASSERT_EQ(text.type(), SqlValue::Type::Text);

    // A row built by hand with one column, so the text written above is decoded the way a stored
    // value would be.
    const Row row(std::make_shared<QStringList>(QStringList{QStringLiteral("meta")}), {text});
    const Holder back = Coding::fromRow<Holder>(row);
    ASSERT_TRUE(back.meta);
    EXPECT_EQ(*back.meta, meta);
    // This is 2^53 + 1, the first positive integer a double cannot hold. Through a double it would
    // come back as 9007199254740992.
    EXPECT_EQ(back.meta->at(QStringLiteral("big")).intValue(), 9007199254740993);
}

TEST(AnyCodable, MapFieldsRefuseOtherShapesWithTheKey)
{
    // An array, a string and a number. The string contains "{}", but JSON input is not unpacked
    // from text as a row's column is.
    const char* sources[] = {R"({"meta":[1]})", R"({"meta":"{}"})", R"({"meta":3})"};
    for (const char* json : sources) {
        try {
            Coding::fromJson<Holder>(parse(json).toObject());
            ADD_FAILURE() << json << " decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.key(), QStringLiteral("meta")) << error.what();
        }
    }
    // A row whose text is not a JSON object is refused, not read as empty.
    for (const char* text : {"not json", "[1,2]", "{\"a\":"}) {
        // The field is optional, yet unreadable text must throw instead of leaving it unset.
        const Row row(std::make_shared<QStringList>(QStringList{QStringLiteral("meta")}), {SqlValue(text)});
        EXPECT_THROW(Coding::fromRow<Holder>(row), DecodingError) << text;
    }
}

}  // namespace
}  // namespace wendril
