/*
 * Checks goals and goal reviews on their way between backend JSON, C++ values and database rows.
 * Much of it turns on one flag, which tells whether a goal came with the goal model's fields:
 * decoding sets it when "status" is present, reading a row always has it set, and JSON output and
 * the push comparison leave it out, while equality includes it. Expected goals are built from a
 * legacy goal or a fully filled one and compared whole. The last tests cover reviews and the
 * answer to creating one, where unreadable input gives no review instead of an error.
 */
#include "models/Goal.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QJsonArray>
#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace wendril {
namespace {

using test::object;
using test::utc;
using test::merged;

// A backend goal object without the goal model's fields.
const char* const legacyGoalJson = R"({"id":"g1","description":"Run a marathon","created_at":"2026-01-05T10:00:00Z"})";

// The C++ form of legacyGoalJson; the two have to change together. The flag is cleared explicitly
// because a goal built in code has it set.
Goal legacyGoal()
{
    Goal goal;
    goal.id = QStringLiteral("g1");
    goal.description = QStringLiteral("Run a marathon");
    goal.createdAt = utc(2026, 1, 5, 10, 0, 0);
    goal.hasModelFields = false;
    return goal;
}

// Has every field filled, so that a lost column or key, or a field cleared by a test, makes a
// visible difference. The fractions .125 and .005 are there for the table, which keeps
// milliseconds. Its folder "p1" is the one that the row test inserts.
Goal fullGoal()
{
    return Goal{.id = QStringLiteral("g2"),
        .userId = QStringLiteral("u1"),
        .folderId = QStringLiteral("p1"),
        .description = QStringLiteral("Learn Portuguese"),
        .status = GoalStatus::Done,
        .year = 2026,
        .isFocus = true,
        .notes = QStringLiteral("Lessons on Tuesdays\nand Fridays"),
        .sortIndex = 2.5,
        .closedAt = utc(2026, 6, 1, 18, 30, 0, 125),
        .createdAt = utc(2026, 1, 2, 8, 0, 0, 5),
        .updatedAt = utc(2026, 6, 1, 18, 30, 1),
        .isDirty = true,
        .isNew = true,
        .deletedAt = utc(2026, 6, 2, 7, 0, 0),
        .hasModelFields = true};
}

// Read alone, a status must be one of the exact texts. Inside a goal the same bad values are read
// as open, as the next test shows.
TEST(GoalStatus, OnItsOwnOnlyTheThreeExactRawTextsAreStatuses)
{
    for (GoalStatus status : GoalStatuses::allCases) {
        const QJsonValue raw = GoalStatuses::rawValue(status);
        EXPECT_EQ(ValueCodec<GoalStatus>::read(FieldInput::ofJsonValue(raw, QStringLiteral("status"))), status);
    }
    // The loop above proves only that writing and reading agree with each other; this pins down
    // one actual text.
    EXPECT_EQ(GoalStatuses::rawValue(GoalStatus::Dropped), QStringLiteral("dropped"));
    for (const QJsonValue& bad : {QJsonValue(QStringLiteral("Open")), QJsonValue(QStringLiteral("archived")),
             QJsonValue(QString()), QJsonValue(1), QJsonValue(QJsonValue::Null)}) {
        EXPECT_THROW(ValueCodec<GoalStatus>::read(FieldInput::ofJsonValue(bad, QStringLiteral("status"))), DecodingError)
            << bad.toVariant().toString().toStdString();
        // fromRawValue() takes text, so the number and the null don't apply to it. Converted with
        // toString() they would merely repeat the empty text case.
        if (bad.isString()) {
            EXPECT_EQ(GoalStatuses::fromRawValue(bad.toString()), std::nullopt);
        }
    }
}

TEST(Goal, BackendGoalsWithoutTheGoalModelStillDecode)
{
    struct Case {
        const char* changes;
        std::function<void(Goal&)> expect;  // applied to `legacyGoal()`
    };
    // The inner function keeps its own copy of the status, because it runs in the loop below, long
    // after the call that made it has returned.
    const auto withModel = [](GoalStatus status) {
        return [status](Goal& goal) {
            goal.hasModelFields = true;
            goal.status = status;
        };
    };
    // The presence of the "status" key sets the flag, whatever its value: null, 2 and "archived"
    // all give an open goal with the flag set. A year or a focus without "status" is read but
    // leaves the flag false. A year of 2026.5 is dropped, not rounded. In the last row
    // 12:00:00.750 at +01:00 becomes 11:00:00.750 UTC, with the fraction kept.
    const Case cases[] = {
        {"{}", [](Goal&) {}},  // no "status": open, no model fields, defaults everywhere
        {R"({"status":null})", withModel(GoalStatus::Open)},
        {R"({"status":"archived"})", withModel(GoalStatus::Open)},
        {R"({"status":"Done"})", withModel(GoalStatus::Open)},  // case-sensitive
        {R"({"status":2})", withModel(GoalStatus::Open)},
        {R"({"status":"dropped"})", withModel(GoalStatus::Dropped)},
        {R"({"year":"2026"})", [](Goal&) {}},
        {R"({"year":2026.5})", [](Goal&) {}},
        {R"({"year":2027})", [](Goal& g) { g.year = 2027; }},
        {R"({"sort_index":"3"})", [](Goal&) {}},
        {R"({"sort_index":-1.25})", [](Goal& g) { g.sortIndex = -1.25; }},
        {R"({"is_focus":"true"})", [](Goal&) {}},
        {R"({"is_focus":1})", [](Goal&) {}},
        {R"({"is_focus":true})", [](Goal& g) { g.isFocus = true; }},
        {R"({"is_dirty":null,"is_new":null,"notes":null,"user_id":null,"folder_id":null,"closed_at":null})",
            [](Goal&) {}},
        {R"({"updated_at":"2026-02-01T12:00:00.750+01:00"})", [](Goal& g) { g.updatedAt = utc(2026, 2, 1, 11, 0, 0, 750); }},
    };
    for (const Case& c : cases) {
        Goal expected = legacyGoal();
        c.expect(expected);
        // Catching here ties an unexpected decoding error to its case and lets the remaining cases
        // run.
        try {
            EXPECT_EQ(Coding::fromJson<Goal>(merged(object(legacyGoalJson), c.changes)), expected) << c.changes;
        } catch (const DecodingError& error) {
            ADD_FAILURE() << c.changes << ": " << error.what();
        }
    }
}

// Goals are stricter than follow-ups: a creation time that is missing or unreadable is an error
// here, not replaced by the current time.
TEST(Goal, RequiredAndStrictKeysFailTheWholeGoal)
{
    struct Case {
        const char* changes;
        const char* failingKey;
    };
    // Several keys accept null in the test above and fail here with a value of the wrong type,
    // such as "notes" with 5 or "closed_at" with free text. A date without a time is not enough
    // for "created_at".
    const Case cases[] = {
        {R"({"id":"<missing>"})", "id"},
        {R"({"id":null})", "id"},
        {R"({"description":"<missing>"})", "description"},
        {R"({"created_at":"<missing>"})", "created_at"},
        {R"({"created_at":"2026-01-05"})", "created_at"},
        {R"({"is_dirty":"true"})", "is_dirty"},  // unlike "is_focus"
        {R"({"is_new":1})", "is_new"},
        {R"({"notes":5})", "notes"},
        {R"({"user_id":7})", "user_id"},
        {R"({"folder_id":false})", "folder_id"},
        {R"({"closed_at":"last week"})", "closed_at"},
        {R"({"deleted_at":0})", "deleted_at"},
    };
    for (const Case& c : cases) {
        try {
            Coding::fromJson<Goal>(merged(object(legacyGoalJson), c.changes));
            ADD_FAILURE() << c.changes << " decoded";
        } catch (const DecodingError& error) {
            // The reported key has to match, otherwise a goal that failed for an unrelated reason
            // would pass this test.
            EXPECT_EQ(error.key(), QString::fromLatin1(c.failingKey)) << c.changes << ": " << error.what();
        }
    }
}

TEST(Goal, EncodingLeavesOutAbsentKeysAndTheModelFlag)
{
    // Sets the flag so that the comparison can show it has no key of its own in the output. The
    // status and the focus are written at their defaults, while the absent optional fields get no
    // key at all.
    Goal bare = legacyGoal();
    bare.hasModelFields = true;
    EXPECT_EQ(Coding::toJson(bare), object(R"({"id":"g1","description":"Run a marathon","status":"open",)"
                                           R"("is_focus":false,"created_at":"2026-01-05T10:00:00Z",)"
                                           R"("is_dirty":false,"is_new":false})"));

    // Backend JSON has whole seconds; everything else survives the trip.
    Goal full = fullGoal();
    // Only these two times of fullGoal() have a fraction. Without rounding them down the goal read
    // back could not equal the one written.
    full.closedAt = utc(2026, 6, 1, 18, 30, 0);
    full.createdAt = utc(2026, 1, 2, 8, 0, 0);
    const QJsonObject written = Coding::toJson(full);
    EXPECT_EQ(written.value(QStringLiteral("status")), QJsonValue(QStringLiteral("done")));
    EXPECT_EQ(written.value(QStringLiteral("closed_at")), QJsonValue(QStringLiteral("2026-06-01T18:30:00Z")));
    EXPECT_FALSE(written.contains(QStringLiteral("hasModelFields")));
    // The flag is not written, yet it comes back as true, because the written "status" key sets it
    // again.
    EXPECT_EQ(Coding::fromJson<Goal>(written), full);
}

TEST(Goal, RowsRoundTripAndAlwaysCarryTheModelFields)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // fullGoal() is filed under "p1", so the folder goes in before any goal that names it.
        db.execute(QStringLiteral("INSERT INTO folder (id, name, created_at) VALUES (?, ?, ?)"),
            {QStringLiteral("p1"), QStringLiteral("Health"), QStringLiteral("2026-01-01 00:00:00.000")});

        const Goal full = fullGoal();
        Records::save(db, full);
        EXPECT_EQ(Records::fetchByKey<Goal>(db, full.id), full);
        // Reads the stored text itself: the row has a space between date and time and keeps the
        // .125, where the JSON form has a "T", a "Z" and whole seconds.
        EXPECT_EQ(db.fetchValue<QString>(QStringLiteral("SELECT closed_at FROM goal WHERE id = ?"), {full.id}),
            QStringLiteral("2026-06-01 18:30:00.125"));

        // A goal pulled without the model stores its defaults; read back from
        // its row it has them as model fields.
        const Goal pulled = Coding::fromJson<Goal>(object(legacyGoalJson));
        // The step below is only meaningful if the flag starts out false; otherwise finding it
        // true after the fetch would prove nothing. A failure leaves the function passed to
        // write(), so the rest of the steps are skipped.
        ASSERT_FALSE(pulled.hasModelFields);
        Records::save(db, pulled);
        Goal expected = pulled;
        expected.hasModelFields = true;
        EXPECT_EQ(Records::fetchByKey<Goal>(db, pulled.id), expected);

        // Stored values of another shape read as the backend's would.
        db.execute(QStringLiteral("UPDATE goal SET status = ?, year = ?, sort_index = ?, is_focus = ? WHERE id = ?"),
            {QStringLiteral("archived"), QStringLiteral("next year"), QStringLiteral("first"), QStringLiteral("yes"),
                full.id});
        const std::optional<Goal> odd = Records::fetchByKey<Goal>(db, full.id);
        // Has to stop here when there is no row, because the checks below dereference the
        // optional.
        ASSERT_TRUE(odd.has_value());
        EXPECT_EQ(odd->status, GoalStatus::Open);
        EXPECT_EQ(odd->year, std::nullopt);
        EXPECT_EQ(odd->sortIndex, std::nullopt);
        EXPECT_FALSE(odd->isFocus);
        // The notes were not touched: an unreadable column costs its own value and not the rest of
        // the goal.
        EXPECT_EQ(odd->notes, full.notes);
    });
}

TEST(Goal, PushedContentIsWhatThePushSendsPlusTheDeletion)
{
    struct Case {
        const char* change;
        std::function<void(Goal&)> apply;
        bool same;
    };
    // Each row changes one field of fullGoal(), which has them all filled, so clearing one is a
    // real difference. The closing time does not count although the status does, and neither does
    // the model flag. Setting the notes to empty text counts, since that differs from having none,
    // and so does a single trailing space in the description.
    const Case cases[] = {
        {"id", [](Goal& g) { g.id = QStringLiteral("server-id"); }, true},
        {"userId", [](Goal& g) { g.userId.reset(); }, true},
        {"closedAt", [](Goal& g) { g.closedAt.reset(); }, true},
        {"createdAt", [](Goal& g) { g.createdAt = g.createdAt.addDays(1); }, true},
        {"updatedAt", [](Goal& g) { g.updatedAt.reset(); }, true},
        {"isDirty", [](Goal& g) { g.isDirty = false; }, true},
        {"isNew", [](Goal& g) { g.isNew = false; }, true},
        {"hasModelFields", [](Goal& g) { g.hasModelFields = false; }, true},
        {"description", [](Goal& g) { g.description += QLatin1Char(' '); }, false},
        {"folderId", [](Goal& g) { g.folderId.reset(); }, false},
        {"status", [](Goal& g) { g.status = GoalStatus::Dropped; }, false},
        {"year", [](Goal& g) { g.year.reset(); }, false},
        {"isFocus", [](Goal& g) { g.isFocus = false; }, false},
        {"notes", [](Goal& g) { g.notes = QString(); }, false},  // empty is not absent
        {"sortIndex", [](Goal& g) { g.sortIndex = 3.0; }, false},
        {"deletedAt", [](Goal& g) { g.deletedAt.reset(); }, false},
    };
    const Goal sent = fullGoal();
    for (const Case& c : cases) {
        Goal stored = sent;
        c.apply(stored);
        // Both orders must give the same answer, whichever of the two goals is the stored one.
        EXPECT_EQ(stored.hasSamePushedContent(sent), c.same) << c.change;
        EXPECT_EQ(sent.hasSamePushedContent(stored), c.same) << c.change;
    }
}

TEST(Goal, IdentityEqualityAndRekeying)
{
    // Built in code, a goal carries the model fields.
    EXPECT_TRUE(Goal{}.hasModelFields);

    // Marked dirty and new, and without the model flag, so that all three differ from a goal built
    // in code. A withId() that started from a fresh goal and forgot to copy one of them would be
    // caught below.
    const Goal pulled = Coding::fromJson<Goal>(merged(object(legacyGoalJson), R"({"is_dirty":true,"is_new":true})"));
    const Goal rekeyed = pulled.withId(QStringLiteral("g-server"));
    Goal expected = pulled;
    expected.id = QStringLiteral("g-server");
    EXPECT_EQ(rekeyed, expected);
    EXPECT_FALSE(rekeyed.hasModelFields);
    EXPECT_TRUE(rekeyed.isNew && rekeyed.isDirty);

    Goal flagged = pulled;
    flagged.hasModelFields = true;
    EXPECT_NE(flagged, pulled);
    // Five goals go in and three stay: the two copies of pulled are one, flagged differs from it
    // only by the flag, and the two full goals are one. For this the hash has to agree with
    // equality, so a field added to the hash must also be part of the comparison.
    EXPECT_EQ(QSet<Goal>({pulled, pulled, flagged, fullGoal(), fullGoal()}).size(), 3);
}

TEST(Goal, BlankTombstonedAndOpen)
{
    // Blank covers Unicode white space too: the last text is a no-break space and a line
    // separator, which a check for ASCII spaces would miss.
    for (const char* description : {"", " ", "\n", " \t\r\n ", "\u00a0\u2028"}) {
        Goal goal = legacyGoal();
        goal.description = QString::fromUtf8(description);
        EXPECT_TRUE(goal.isBlank()) << description;
    }
    Goal goal = legacyGoal();
    goal.description = QStringLiteral(" x ");
    EXPECT_FALSE(goal.isBlank());

    // Deleting and closing are separate: a goal with a deletion time still answers isOpen() from
    // its status alone, so code that wants live open goals has to ask both questions.
    goal.deletedAt = utc(2026, 3, 1, 0, 0, 0);
    EXPECT_TRUE(goal.isTombstoned());
    EXPECT_TRUE(goal.isOpen());  // deletion is not a status
    goal.status = GoalStatus::Done;
    EXPECT_FALSE(goal.isOpen());
}

TEST(GoalReview, DecodesLenientlyOnlyWhereAllowedAndRoundTripsItsRow)
{
    // A null "is_new" reads as false, but text in its place fails the review, as does a missing id
    // or review time.
    const GoalReview review =
        Coding::fromJson<GoalReview>(object(R"({"id":"r1","reviewed_at":"2026-07-01T09:00:00Z","is_new":null})"));
    EXPECT_EQ(review, (GoalReview{QStringLiteral("r1"), utc(2026, 7, 1, 9, 0, 0), false}));
    EXPECT_EQ(Coding::toJson(review), object(R"({"id":"r1","reviewed_at":"2026-07-01T09:00:00Z","is_new":false})"));

    for (const char* json : {R"({"id":"r1","reviewed_at":"2026-07-01T09:00:00Z","is_new":"no"})",
             R"({"id":"r1"})", R"({"reviewed_at":"2026-07-01T09:00:00Z"})"}) {
        EXPECT_THROW(Coding::fromJson<GoalReview>(object(json)), DecodingError) << json;
    }

    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // The 42 milliseconds have to survive the row, though the JSON form would drop them.
        const GoalReview stored{QStringLiteral("r2"), utc(2026, 7, 1, 9, 0, 0, 42), true};
        Records::save(db, stored);
        EXPECT_EQ(Records::fetchByKey<GoalReview>(db, stored.id), stored);
    });
}

TEST(GoalReviewCreateResponse, AnUnreadableAnswerHasNoReviewAndNoError)
{
    // These go from valid JSON with an unusable review, through JSON of the wrong shape, to text
    // that isn't JSON and an empty body. The array holds a readable review, but not under "data",
    // so it doesn't count. None of them may throw: the caller sees only that there is no review.
    const char* const noReview[] = {
        R"({})",
        R"({"data":null})",
        R"({"data":{"id":"r1"}})",
        R"({"data":{"id":"r1","reviewed_at":"yesterday"}})",
        R"({"data":"r1"})",
        R"([{"id":"r1","reviewed_at":"2026-07-01T09:00:00Z"}])",
        R"("ok")",
        R"(not json)",
        "",
    };
    for (const char* body : noReview)
        EXPECT_EQ(GoalReviewCreateResponse::decode(QByteArray(body)).review, std::nullopt) << body;
    // The same rule for the overload that takes JSON already parsed.
    EXPECT_EQ(GoalReviewCreateResponse::decode(QJsonValue(QJsonArray{1})).review, std::nullopt);

    // Unknown keys beside "data" are ignored, and the missing "is_new" is false. The half second
    // is kept when reading and is gone when the answer is written again below.
    const GoalReviewCreateResponse created = GoalReviewCreateResponse::decode(
        QByteArray(R"({"data":{"id":"r1","reviewed_at":"2026-07-01T09:00:00.500Z"},"meta":{}})"));
    EXPECT_EQ(created.review, (GoalReview{QStringLiteral("r1"), utc(2026, 7, 1, 9, 0, 0, 500), false}));

    // Without a review the "data" key is left out altogether, not written as null.
    EXPECT_EQ(Coding::toJson(GoalReviewCreateResponse{}), QJsonObject());
    EXPECT_EQ(Coding::toJson(created),
        object(R"({"data":{"id":"r1","reviewed_at":"2026-07-01T09:00:00Z","is_new":false}})"));
}

}  // namespace
}  // namespace wendril
