/*
 * Pins down how the envelopes PaginatedResponse, DataWrapper and DataOrBare decode and encode
 * JSON, mostly with a two-field Probe and now and then with a real Folder or WendrilTask. Most
 * tests are tables: a row's text goes through json() into fromJson, and the result is compared
 * with the expected fields or with the key path and reason of the DecodingError. failureOf turns
 * that exception into a plain value that can be compared. The encoding tests feed toJson output
 * back into fromJson, so both directions have to agree on one shape.
 */
#include "api/ResponseEnvelopes.h"
#include "models/Folder.h"
#include "models/WendrilTask.h"
#include "support/TestValues.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace wendril;

namespace {

// A small record standing in for the carried data-model records.
struct Probe {
    QString id;
    std::optional<QString> note;

    // Ties the JSON names to the members; Probe has no decoder of its own. In the tables below a
    // missing or null id is an error, while a missing note becomes nullopt and is left out again
    // on encoding.
    static auto keys() { return std::make_tuple(jsonOnly("id", &Probe::id), jsonOnly("note", &Probe::note)); }
    // Compares note as well as id, so the round-trip checks also notice a note that gets lost on
    // the way.
    friend bool operator==(const Probe&, const Probe&) = default;
};

// Any JSON text, bare scalars included.
QJsonValue json(const char* text)
{
    QJsonParseError error;
    // A JSON document from Qt has an object or array at its root, so a scalar is wrapped in an
    // array first and taken out again: null is parsed as [null] and element 0 is returned.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + text + "]", &error);
    // Reports a typo in a row's JSON with its text. The helper still goes on, and at(0) of the
    // then empty array gives an undefined value.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.array().at(0);
}

// Keeps order and length but drops the notes, so a row can state its expected list as bare ids.
QStringList probeIds(const std::vector<Probe>& probes)
{
    QStringList ids;
    for (const Probe& probe : probes)
        ids << probe.id;
    return ids;
}

// Outlives the caught exception. reasonPart receives the complete reason; the tables search it for
// their shorter fragment with contains().
struct Failure {
    QString key;
    QString reasonPart;
};

// The error a decode throws; fails the test when it throws none.
Failure failureOf(const std::function<void()>& decode)
{
    // Only a DecodingError counts as a refusal. An exception of another type leaves this helper
    // and fails the test through GoogleTest.
    try {
        decode();
    } catch (const DecodingError& error) {
        return {error.key(), error.reason()};
    }
    // Records the failure without leaving the function, so a value must still be returned. Some
    // rows expect an empty key, so the empty Failure alone could not tell "no error" from "error
    // at the root".
    ADD_FAILURE() << "decoded without an error";
    return {};
}

}  // namespace

TEST(PaginatedResponseTest, DecodesPages)
{
    struct Case {
        const char* json;
        QStringList ids;
        bool hasMore;
        // A row's {} is nullopt here, which does not equal an optional holding an empty string.
        std::optional<QString> after;
        std::optional<QString> before;
    };
    // An absent cursor and a null one both decode to nullopt, and an absent "has_more" to false.
    // Cursors are stricter than "has_more": a number in "after" fails the page, as the next test
    // shows.
    const std::vector<Case> cases = {
        {R"({"data": {"list": []}})", {}, false, {}, {}},
        {R"({"data": {"list": [{"id": "a"}, {"id": "b"}], "has_more": true, "after": "c2", "before": "c0"}})",
            {"a", "b"}, true, "c2", "c0"},
        {R"({"data": {"list": [], "has_more": false, "after": null, "before": null}})", {}, false, {}, {}},
        // "has_more" never fails the page: anything but a boolean is false.
        {R"({"data": {"list": [], "has_more": "true", "after": "x"}})", {}, false, "x", {}},
        {R"({"data": {"list": [], "has_more": 1}})", {}, false, {}, {}},
        {R"({"data": {"list": [], "has_more": null}})", {}, false, {}, {}},
        {R"({"data": {"list": [], "has_more": {}}})", {}, false, {}, {}},
        // Keys the page does not list are ignored, at both levels.
        {R"({"data": {"list": [{"id": "a", "extra": 1}], "total": 9, "has_more": true}, "meta": {}})", {"a"}, true, {}, {}},
    };
    for (const Case& c : cases) {
        // The checks below share their source lines among the rows, so the trace adds the row's
        // JSON to a failure message to tell which one broke.
        SCOPED_TRACE(c.json);
        const auto page = PaginatedResponse<Probe>::fromJson(json(c.json));
        EXPECT_EQ(probeIds(page.data), c.ids);
        EXPECT_EQ(page.hasMore, c.hasMore);
        EXPECT_EQ(page.after, c.after);
        EXPECT_EQ(page.before, c.before);
    }
}

// The key is a dotted path from the root, with list positions counted from zero. When the second
// item lacks its id, the first decodes and the error is at data.list[1].id. If the reply itself
// has the wrong type, there is no path yet and the key is empty.
TEST(PaginatedResponseTest, RefusesMalformedPagesNamingTheKey)
{
    struct Case {
        const char* json;
        const char* key;
        const char* reasonPart;
    };
    const std::vector<Case> cases = {
        {R"({"list": []})", "data", "missing"},
        {R"({"data": null})", "data", "null"},
        {R"({"data": [{"id": "a"}]})", "data", "expected an object, found an array"},
        {R"({"data": {}})", "data.list", "missing"},
        {R"({"data": {"list": null}})", "data.list", "null"},
        {R"({"data": {"list": {"id": "a"}}})", "data.list", "expected an array"},
        {R"({"data": {"list": [], "after": 5}})", "data.after", "expected text, found a number"},
        {R"({"data": {"list": [], "before": true}})", "data.before", "expected text"},
        {R"({"data": {"list": [{"id": "a"}, {"note": "no id"}]}})", "data.list[1].id", "missing"},
        {R"({"data": {"list": [{"id": "a"}, null]}})", "data.list[1]", "expected an object, found null"},
        {R"({"data": {"list": [{"id": "a", "note": 3}]}})", "data.list[0].note", "expected text"},
        {R"([])", "", "expected an object, found an array"},
        {R"("page")", "", "expected an object, found text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Failure failure = failureOf([&] { PaginatedResponse<Probe>::fromJson(json(c.json)); });
        EXPECT_EQ(failure.key, QString::fromLatin1(c.key));
        EXPECT_TRUE(failure.reasonPart.contains(QString::fromLatin1(c.reasonPart))) << failure.reasonPart.toStdString();
    }
}

TEST(PaginatedResponseTest, CarriesRealRecordsAndNamesTheirBrokenDates)
{
    const auto page = PaginatedResponse<Folder>::fromJson(json(R"({"data": {"list": [
        {"id": "f1", "name": "Work", "created_at": "2025-03-01T09:30:00.123Z"},
        {"id": "f2", "name": "Home", "created_at": "2025-03-01T10:30:00+01:00"}], "has_more": true, "after": "f2"}})"));
    // An ASSERT, because the lines below index both elements and must not run on a shorter list.
    ASSERT_EQ(page.data.size(), 2u);
    EXPECT_EQ(page.data[0].createdAt, test::utc(2025, 3, 1, 9, 30, 0, 123));
    // The offset is applied: 10:30 at +01:00 is 09:30 UTC, the same moment as the first folder
    // apart from its 123 milliseconds.
    EXPECT_EQ(page.data[1].createdAt, test::utc(2025, 3, 1, 9, 30, 0));
    EXPECT_EQ(page.after, QStringLiteral("f2"));

    // A date without a time is refused, not read as midnight. The path leads to the field inside
    // the list item, and the reason quotes the text that could not be read.
    const Failure failure = failureOf([] {
        PaginatedResponse<Folder>::fromJson(
            json(R"({"data": {"list": [{"id": "f1", "name": "Work", "created_at": "2025-03-01"}]}})"));
    });
    EXPECT_EQ(failure.key, QStringLiteral("data.list[0].created_at"));
    EXPECT_EQ(failure.reasonPart, QStringLiteral("Cannot decode date: 2025-03-01"));
}

TEST(PaginatedResponseTest, EncodesInTheShapeItReads)
{
    // Empty cursors are left out when encoding, not written as null, and so is the missing note;
    // "has_more" is written even when false.
    const PaginatedResponse<Probe> last{{Probe{"a", std::nullopt}}, false, std::nullopt, std::nullopt};
    EXPECT_EQ(last.toJson(), test::object(R"({"data": {"list": [{"id": "a"}], "has_more": false}})"));

    const PaginatedResponse<Probe> middle{{Probe{"a", "n"}, Probe{"b", std::nullopt}}, true, "b", "a"};
    EXPECT_EQ(middle.toJson(),
        test::object(R"({"data": {"list": [{"id": "a", "note": "n"}, {"id": "b"}], "has_more": true, "after": "b", "before": "a"}})"));
    EXPECT_EQ(PaginatedResponse<Probe>::fromJson(middle.toJson()), middle);
    EXPECT_EQ(PaginatedResponse<Probe>::fromJson(last.toJson()), last);
}

TEST(DataWrapperTest, DecodesTheValueUnderData)
{
    // The "meta" key beside "data" is ignored, as unknown keys are in a page.
    EXPECT_EQ(DataWrapper<Probe>::fromJson(json(R"({"data": {"id": "a", "note": "n"}, "meta": 1})")).data,
        (Probe{"a", "n"}));

    struct Case {
        const char* json;
        const char* key;
        const char* reasonPart;
    };
    const std::vector<Case> cases = {
        {R"({})", "data", "missing"},
        // A bare record is not accepted here: only DataOrBare falls back.
        {R"({"id": "a"})", "data", "missing"},
        {R"({"data": null})", "data", "null"},
        {R"({"data": [{"id": "a"}]})", "data", "expected an object, found an array"},
        {R"({"data": {"note": "n"}})", "data.id", "missing"},
        {R"({"data": {"id": 7}})", "data.id", "expected text, found a number"},
        {R"("data")", "", "expected an object, found text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Failure failure = failureOf([&] { DataWrapper<Probe>::fromJson(json(c.json)); });
        EXPECT_EQ(failure.key, QString::fromLatin1(c.key));
        EXPECT_TRUE(failure.reasonPart.contains(QString::fromLatin1(c.reasonPart))) << failure.reasonPart.toStdString();
    }
}

TEST(DataWrapperTest, CarriesATaskAndRoundTrips)
{
    const auto wrapped = DataWrapper<WendrilTask>::fromJson(json(R"({"data": {"id": "t1", "title": "Write",
        "completed": false, "archived": false, "canceled": false, "someday": false,
        "created_at": "2025-03-01T09:30:00Z", "planned_at": "2025-03-02T08:00:00.500Z"}})"));
    EXPECT_EQ(wrapped.data.id, QStringLiteral("t1"));
    EXPECT_EQ(wrapped.data.plannedAt, test::utc(2025, 3, 2, 8, 0, 0, 500));

    const QJsonObject encoded = wrapped.toJson();
    // toObject() on a value that is no object gives an empty one, so without this stop the next
    // check would fail with a less telling message.
    ASSERT_TRUE(encoded.value(QStringLiteral("data")).isObject());
    // A time on a whole second is written without a fraction, in the same text it was read from.
    EXPECT_EQ(encoded.value(QStringLiteral("data")).toObject().value(QStringLiteral("created_at")).toString(),
        QStringLiteral("2025-03-01T09:30:00Z"));
    EXPECT_EQ(DataWrapper<WendrilTask>::fromJson(encoded).data.id, QStringLiteral("t1"));
}

// The order of the two readings decides the result. With {"data": null, "id": "top"} the wrapped
// reading fails, the top level is then decoded as the record, and its "data" key is ignored there
// as unknown.
TEST(DataOrBareTest, PrefersTheWrappedValueThenFallsBackToTheBareReply)
{
    struct Case {
        const char* json;
        Probe expected;
    };
    const std::vector<Case> cases = {
        {R"({"data": {"id": "wrapped"}})", {"wrapped", std::nullopt}},
        {R"({"id": "bare", "note": "n"})", {"bare", "n"}},
        {R"({"data": null, "id": "top"})", {"top", std::nullopt}},
        // The wrapped value is not a valid record: the top level is read.
        {R"({"data": {"note": "no id"}, "id": "top"})", {"top", std::nullopt}},
        {R"({"data": "text", "id": "top"})", {"top", std::nullopt}},
        // A record whose own "data" member is itself a valid record yields
        // that member.
        {R"({"id": "outer", "data": {"id": "inner"}})", {"inner", std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(DataOrBare<Probe>::fromJson(json(c.json)).value, c.expected);
    }
}

// When both readings fail, the wrapped one's error is dropped. {"data": null} could be blamed on
// the null, but the bare reading looks for an id at the top level and reports that as missing.
TEST(DataOrBareTest, ReportsOnlyTheBareReadingsError)
{
    struct Case {
        const char* json;
        const char* key;
        const char* reasonPart;
    };
    const std::vector<Case> cases = {
        // Neither reading works: the error is the bare one's ("id", not "data.id").
        {R"({"data": {"note": "n"}, "note": "m"})", "id", "missing"},
        {R"({"data": null})", "id", "missing"},
        {R"({"id": 4})", "id", "expected text"},
        {R"([{"id": "a"}])", "", "expected an object, found an array"},
        {R"(null)", "", "expected an object, found null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Failure failure = failureOf([&] { DataOrBare<Probe>::fromJson(json(c.json)); });
        EXPECT_EQ(failure.key, QString::fromLatin1(c.key));
        EXPECT_TRUE(failure.reasonPart.contains(QString::fromLatin1(c.reasonPart))) << failure.reasonPart.toStdString();
    }
}

TEST(DataOrBareTest, CarriesArrays)
{
    using Probes = DataOrBare<std::vector<Probe>>;
    EXPECT_EQ(probeIds(Probes::fromJson(json(R"([{"id": "a"}, {"id": "b"}])")).value), (QStringList{"a", "b"}));
    EXPECT_EQ(probeIds(Probes::fromJson(json(R"({"data": [{"id": "a"}]})")).value), (QStringList{"a"}));
    EXPECT_TRUE(Probes::fromJson(json(R"([])")).value.empty());

    // The wrapped reading fails on null, then the bare one finds the outer object where it needs
    // an array. The error is therefore about the root: an empty key, and "an object" as what was
    // found.
    Failure failure = failureOf([] { Probes::fromJson(json(R"({"data": null})")); });
    EXPECT_EQ(failure.key, QString());
    EXPECT_EQ(failure.reasonPart, QStringLiteral("expected an array, found an object"));

    // A bad element of a bare array is named by its index.
    failure = failureOf([] { Probes::fromJson(json(R"([{"id": "a"}, {"id": null}])")); });
    EXPECT_EQ(failure.key, QStringLiteral("[1].id"));
}

// Encoding adds no "data" level. Reading the result back therefore takes the fallback: the encoded
// Probe has no "data" key and an array has no keys, so only the bare reading can succeed.
TEST(DataOrBareTest, EncodesBareSoEitherReadingTakesItBack)
{
    const DataOrBare<Probe> one{Probe{"a", "n"}};
    EXPECT_EQ(one.toJson(), QJsonValue(test::object(R"({"id": "a", "note": "n"})")));
    EXPECT_EQ(DataOrBare<Probe>::fromJson(one.toJson()), one);

    const DataOrBare<std::vector<Probe>> many{{Probe{"a", std::nullopt}, Probe{"b", std::nullopt}}};
    EXPECT_TRUE(many.toJson().isArray());
    EXPECT_EQ(DataOrBare<std::vector<Probe>>::fromJson(many.toJson()), many);
}

TEST(WireTest, DecodesPlainValuesAndNestedEnvelopes)
{
    // Envelopes nest: each level names its part of the path.
    const auto nested = DataWrapper<PaginatedResponse<Probe>>::fromJson(
        json(R"({"data": {"data": {"list": [{"id": "a"}], "has_more": true}}})"));
    EXPECT_EQ(probeIds(nested.data.data), QStringList{"a"});
    // The empty item lacks its id. The wrapper contributes the first "data", the page "data.list",
    // and the item its index, which gives data.data.list[0].id.
    const Failure failure = failureOf([] {
        DataWrapper<PaginatedResponse<Probe>>::fromJson(json(R"({"data": {"data": {"list": [{}]}}})"));
    });
    EXPECT_EQ(failure.key, QStringLiteral("data.data.list[0].id"));

    EXPECT_EQ(DataWrapper<QString>::fromJson(json(R"({"data": "ok"})")).data, QStringLiteral("ok"));
    // This number is 2^53 + 1, which a double cannot hold; it would become 9007199254740992. The
    // check passes only if the value stays an integer all the way.
    EXPECT_EQ(DataWrapper<qint64>::fromJson(json(R"({"data": 9007199254740993})")).data, 9007199254740993LL);
    // A fraction is refused for an integer target instead of being cut to 1.
    EXPECT_EQ(failureOf([] { DataWrapper<qint64>::fromJson(json(R"({"data": 1.5})")); }).key, QStringLiteral("data"));
}
