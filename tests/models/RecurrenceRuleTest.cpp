/*
 * Checks how a recurrence rule is written to and read from database rows and JSON. One fully
 * filled rule and one holding just an id go through both forms and must come back equal, apart
 * from fractions of a second, which JSON drops. Hand-built rows then probe the reader with input
 * that saving would not produce. Two policies emerge: odd mode, frequency and catch-up values are
 * read as absent, whereas wrong values in the other columns tested stop the read with an error
 * naming the column.
 */
#include "models/RecurrenceRule.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::utc;

// Fills the fields with values unlike the defaults, so that a column dropped or mixed up on the
// way shows as a difference.
RecurrenceRule fullRule()
{
    RecurrenceRule rule;
    rule.id = QStringLiteral("3f0c5a3e-8d1b-4a53-9b43-2f1e1c0a7d11");
    rule.userId = QStringLiteral("user-1");
    rule.mode = RecurrenceMode::AfterCompletion;
    rule.freq = RecurrenceFreq::Monthly;
    rule.interval = 3;
    rule.byWeekday = 2;
    rule.byMonthDay = 31;
    rule.byMonth = 12;
    rule.startDate = QStringLiteral("2026-01-31");
    rule.untilDate = QStringLiteral("2027-01-31");
    rule.nextOccurrenceDate = QStringLiteral("2026-04-30");
    rule.lastSpawnedOn = QStringLiteral("2026-01-31");
    rule.spawnedCount = 4;
    rule.catchUp = RecurrenceCatchUp::SurfaceLatest;
    // The milliseconds matter: rows must keep them, JSON does not.
    rule.pausedAt = utc(2026, 2, 1, 9, 30, 0, 125);
    rule.deletedAt = utc(2026, 2, 2, 10, 0, 0);
    rule.title = QStringLiteral("Pay rent");
    // Quotes, a semicolon and a non-ASCII letter show that text is stored as it is, without being
    // cut or altered.
    rule.description = QStringLiteral("Transfer to \"landlord\"; memo: März");
    rule.parentableType = QStringLiteral("Project");
    rule.parentableId = QStringLiteral("p-1");
    rule.priority = 2;
    rule.createdAt = utc(2026, 1, 30, 8, 0, 0);
    rule.updatedAt = utc(2026, 1, 31, 8, 0, 0, 999);
    return rule;
}

// A row as a query returns it, with only the columns given.
Row rowOf(std::initializer_list<std::pair<const char*, SqlValue>> columns)
{
    // Names and values are parallel lists filled in the same order. A column given as {} is
    // present and NULL, while one left out does not exist in the row; the reader has to cope with
    // both.
    auto names = std::make_shared<QStringList>();
    std::vector<SqlValue> values;
    for (const auto& [name, value] : columns) {
        *names << QString::fromLatin1(name);
        values.push_back(value);
    }
    return Row(names, values);
}

// The value the rule writes into `column`.
SqlValue rowValue(const RecurrenceRule& rule, const char* column)
{
    // Relies on the column list and the written values having the same order. An unknown name
    // gives index -1, which is turned into a marker text so that the comparison fails instead of
    // indexing out of range.
    const qsizetype index = Coding::columns<RecurrenceRule>().indexOf(QString::fromLatin1(column));
    return index < 0 ? SqlValue(QStringLiteral("<no such column>")) : Coding::rowValues(rule)[size_t(index)];
}

TEST(RecurrenceRule, RowsRoundTripThroughTheMigratedTable)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        const RecurrenceRule full = fullRule();
        // Keeps the defaults for everything but the id, which is how the NULL columns come about.
        RecurrenceRule bare;
        bare.id = QStringLiteral("bare");
        Records::save(db, full);
        Records::save(db, bare);

        EXPECT_EQ(Records::fetchByKey<RecurrenceRule>(db, full.id), full);
        EXPECT_EQ(Records::fetchByKey<RecurrenceRule>(db, bare.id), bare);

        // Other programs read these columns: the raw texts and the row
        // timestamp form, and NULL for every absent value.
        const auto stored = [&](const QString& id) {
            // Reads the columns directly, without the record decoding. A round trip alone would
            // also pass if writer and reader agreed on a wrong form.
            return db.fetchOne(QStringLiteral("SELECT mode, freq, catch_up, interval, spawned_count, paused_at, "
                                              "updated_at, title FROM recurrence_rule WHERE id = ?"),
                {id});
        };
        const Row fullRow = *stored(full.id);
        EXPECT_EQ(fullRow[QStringLiteral("mode")], SqlValue("after_completion"));
        EXPECT_EQ(fullRow[QStringLiteral("freq")], SqlValue("monthly"));
        EXPECT_EQ(fullRow[QStringLiteral("catch_up")], SqlValue("surface_latest"));
        // Row timestamps use a space, three decimals and no zone letter, unlike the JSON form
        // tested further down.
        EXPECT_EQ(fullRow[QStringLiteral("paused_at")], SqlValue("2026-02-01 09:30:00.125"));
        EXPECT_EQ(fullRow[QStringLiteral("updated_at")], SqlValue("2026-01-31 08:00:00.999"));
        const Row bareRow = *stored(bare.id);
        for (const char* column : {"mode", "freq", "catch_up", "paused_at", "updated_at", "title"})
            EXPECT_TRUE(bareRow[QString::fromLatin1(column)].isNull()) << column;
        // These two are plain numbers in the rule, not optionals, so a bare rule stores its
        // defaults 1 and 0 instead of NULL.
        EXPECT_EQ(bareRow[QStringLiteral("interval")], SqlValue(1));
        EXPECT_EQ(bareRow[QStringLiteral("spawned_count")], SqlValue(0));

        // Saving again updates the row in place, clearing what became absent.
        RecurrenceRule changed = full;
        // An absent value has to overwrite the old text with NULL; if the update skipped it,
        // "after_completion" would come back.
        changed.mode.reset();
        changed.catchUp = RecurrenceCatchUp::SkipForward;
        changed.spawnedCount = 5;
        Records::save(db, changed);
        EXPECT_EQ(Records::fetchByKey<RecurrenceRule>(db, full.id), changed);
        // Still the full and the bare rule: the third save matched an existing id and added no
        // row.
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM recurrence_rule")), 2);
    });
}

TEST(RecurrenceRule, EveryCaseIsStoredAsItsRawTextAndReadBack)
{
    // The texts are spelled out here instead of being taken from the enum's own conversion, so
    // that renaming one by accident fails the test.
    const std::pair<RecurrenceMode, const char*> modes[] = {
        {RecurrenceMode::FixedSchedule, "fixed_schedule"}, {RecurrenceMode::AfterCompletion, "after_completion"}};
    const std::pair<RecurrenceFreq, const char*> freqs[] = {{RecurrenceFreq::Daily, "daily"},
        {RecurrenceFreq::Weekly, "weekly"}, {RecurrenceFreq::Monthly, "monthly"}, {RecurrenceFreq::Yearly, "yearly"}};
    const std::pair<RecurrenceCatchUp, const char*> catchUps[] = {
        {RecurrenceCatchUp::SkipForward, "skip_forward"}, {RecurrenceCatchUp::SurfaceLatest, "surface_latest"}};

    for (const auto& [mode, raw] : modes) {
        // The row carries an id because reading fails without one; the remaining columns are
        // simply missing.
        const RecurrenceRule rule = Coding::fromRow<RecurrenceRule>(rowOf({{"id", "r"}, {"mode", raw}}));
        EXPECT_EQ(rule.mode, mode) << raw;
        // The same text must come out again, so reading and writing are checked separately for
        // each value.
        EXPECT_EQ(rowValue(rule, "mode"), SqlValue(raw));
    }
    for (const auto& [freq, raw] : freqs) {
        const RecurrenceRule rule = Coding::fromRow<RecurrenceRule>(rowOf({{"id", "r"}, {"freq", raw}}));
        EXPECT_EQ(rule.freq, freq) << raw;
        EXPECT_EQ(rowValue(rule, "freq"), SqlValue(raw));
    }
    for (const auto& [catchUp, raw] : catchUps) {
        const RecurrenceRule rule = Coding::fromRow<RecurrenceRule>(rowOf({{"id", "r"}, {"catch_up", raw}}));
        EXPECT_EQ(rule.catchUp, catchUp) << raw;
        EXPECT_EQ(rowValue(rule, "catch_up"), SqlValue(raw));
    }
}

// Rows with unexpected content that must still load. An unrecognised mode, frequency or catch-up
// becomes absent, and a missing or NULL count takes its default, 1 for the interval and 0 for the
// spawned count.
TEST(RecurrenceRule, LenientColumnsReadOddRowsWithTheNeutralValue)
{
    struct Case {
        const char* what;
        Row row;
        std::optional<RecurrenceMode> mode;
        std::optional<RecurrenceFreq> freq;
        std::optional<RecurrenceCatchUp> catchUp;
        qint64 interval;
        qint64 spawnedCount;
    };
    // Matching is exact: case, spaces and the enum's code name all count as differences. 2.0
    // passes as an interval because it is whole. The last row shows that one unknown text does not
    // affect its neighbours, since mode and catch-up are still read.
    const Case cases[] = {
        {"NULL counts", rowOf({{"id", "r"}, {"interval", {}}, {"spawned_count", {}}}), {}, {}, {}, 1, 0},
        {"columns missing (an older table)", rowOf({{"id", "r"}}), {}, {}, {}, 1, 0},
        {"a whole real number is an integer", rowOf({{"id", "r"}, {"interval", 2.0}, {"spawned_count", 7}}), {}, {},
            {}, 2, 7},
        {"the case name instead of the raw text", rowOf({{"id", "r"}, {"mode", "fixedSchedule"}}), {}, {}, {}, 1, 0},
        {"raw texts compare case-sensitively",
            rowOf({{"id", "r"}, {"mode", "Fixed_Schedule"}, {"freq", "Weekly"}, {"catch_up", "SKIP_FORWARD"}}), {},
            {}, {}, 1, 0},
        {"surrounding spaces are not trimmed", rowOf({{"id", "r"}, {"freq", " daily"}, {"catch_up", "skip_forward "}}),
            {}, {}, {}, 1, 0},
        {"empty and unknown texts", rowOf({{"id", "r"}, {"mode", ""}, {"freq", "hourly"}, {"catch_up", "latest"}}), {},
            {}, {}, 1, 0},
        {"values that are not text", rowOf({{"id", "r"}, {"mode", 1}, {"freq", 2.5}, {"catch_up", QByteArray("x")}}),
            {}, {}, {}, 1, 0},
        {"known texts next to unknown ones",
            rowOf({{"id", "r"}, {"mode", "after_completion"}, {"freq", "fortnightly"}, {"catch_up", "skip_forward"}}),
            RecurrenceMode::AfterCompletion, {}, RecurrenceCatchUp::SkipForward, 1, 0},
    };
    for (const Case& c : cases) {
        // An exception would end the test at the first bad row; caught here, it counts as a
        // failure of that row and the loop goes on.
        try {
            const RecurrenceRule rule = Coding::fromRow<RecurrenceRule>(c.row);
            EXPECT_EQ(rule.mode, c.mode) << c.what;
            EXPECT_EQ(rule.freq, c.freq) << c.what;
            EXPECT_EQ(rule.catchUp, c.catchUp) << c.what;
            EXPECT_EQ(rule.interval, c.interval) << c.what;
            EXPECT_EQ(rule.spawnedCount, c.spawnedCount) << c.what;
        } catch (const DecodingError& error) {
            ADD_FAILURE() << c.what << ": " << error.what();
        }
    }
}

// The strict counterpart to the lenient columns: a value of the wrong kind is an error, not a
// default.
TEST(RecurrenceRule, RowsTheSystemNeverWritesFailTheReadNamingTheColumn)
{
    struct Case {
        Row row;
        const char* column;
    };
    // The id must be present, not NULL and text. Numbers are not parsed from text, so "3" fails
    // although it looks like one, and 1.5 is refused rather than rounded. The paused_at value has
    // the JSON timestamp form, which is not accepted in a row.
    const Case cases[] = {
        {rowOf({{"id", {}}}), "id"},
        {rowOf({{"user_id", "u"}}), "id"},
        {rowOf({{"id", 42}}), "id"},
        {rowOf({{"id", "r"}, {"interval", "weekly"}}), "interval"},
        {rowOf({{"id", "r"}, {"interval", 1.5}}), "interval"},
        {rowOf({{"id", "r"}, {"spawned_count", "3"}}), "spawned_count"},
        {rowOf({{"id", "r"}, {"by_month", "May"}}), "by_month"},
        {rowOf({{"id", "r"}, {"paused_at", "2026-02-01T09:30:00Z"}}), "paused_at"},
        {rowOf({{"id", "r"}, {"start_date", 20260131}}), "start_date"},
    };
    for (const Case& c : cases) {
        try {
            Coding::fromRow<RecurrenceRule>(c.row);
            // Reached when nothing was thrown, which is the failure being looked for.
            ADD_FAILURE() << c.column << ": a broken row was read";
        } catch (const DecodingError& error) {
            // The key names the column at fault, so a maintainer adding a field should keep its
            // column name in the error.
            EXPECT_EQ(error.key(), QString::fromLatin1(c.column)) << error.what();
        }
    }

    // In the table, such a row stops the read with an error and stays as it is.
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Records::save(db, fullRule());
        // There is no WHERE clause, but the table holds a single row at this point.
        db.execute(QStringLiteral("UPDATE recurrence_rule SET interval = 'often'"));
        try {
            Records::fetchAll<RecurrenceRule>(db);
            ADD_FAILURE() << "a broken row was read";
        } catch (const DatabaseError& error) {
            // Through the database the failure arrives as a DatabaseError, not as the
            // DecodingError seen above, and its message still has to mention the column.
            EXPECT_TRUE(error.message().contains(QStringLiteral("interval"))) << error.what();
        }
        // Reading as text shows that the failed fetch neither repaired nor removed the row.
        EXPECT_EQ(db.fetchValue<QString>(QStringLiteral("SELECT interval FROM recurrence_rule")),
            QStringLiteral("often"));
    });
}

TEST(RecurrenceRule, JsonLeavesOutAbsentValuesAndReadsTheSameWay)
{
    RecurrenceRule bare;
    bare.id = QStringLiteral("r");
    const QJsonObject written = Coding::toJson(bare);
    // Absent fields are left out instead of being written as null, while the two counts appear
    // even at their defaults.
    EXPECT_EQ(written, (QJsonObject{{"id", "r"}, {"interval", 1}, {"spawned_count", 0}}));
    EXPECT_EQ(Coding::fromJson<RecurrenceRule>(written), bare);

    const RecurrenceRule full = fullRule();
    const QJsonObject fullJson = Coding::toJson(full);
    EXPECT_EQ(fullJson.value(QStringLiteral("freq")), QJsonValue(QStringLiteral("monthly")));
    // The 125 ms of the original are cut off, and the form is the T and Z one.
    EXPECT_EQ(fullJson.value(QStringLiteral("paused_at")), QJsonValue(QStringLiteral("2026-02-01T09:30:00Z")));
    RecurrenceRule decoded = Coding::fromJson<RecurrenceRule>(fullJson);
    EXPECT_EQ(decoded.pausedAt, utc(2026, 2, 1, 9, 30, 0));  // JSON dates carry whole seconds
    // Both timestamps with milliseconds are put back from the original, so that the comparison
    // below covers the remaining fields in full.
    decoded.pausedAt = full.pausedAt;
    decoded.updatedAt = full.updatedAt;
    EXPECT_EQ(decoded, full);

    // The same leniency as for rows: a text that belongs to another enum, a null and a boolean
    // each read as absent. The engine rule's decoder, by contrast, throws on a mode of "weekly".
    const RecurrenceRule odd = Coding::fromJson<RecurrenceRule>(
        QJsonObject{{"id", "r"}, {"mode", "weekly"}, {"freq", QJsonValue::Null}, {"catch_up", true}});
    EXPECT_EQ(odd.mode, std::nullopt);
    EXPECT_EQ(odd.freq, std::nullopt);
    EXPECT_EQ(odd.catchUp, std::nullopt);
}

}  // namespace
}  // namespace wendril
