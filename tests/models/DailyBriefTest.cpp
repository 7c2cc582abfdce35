/*
 * Checks that a DailyBrief survives the trip to its daily_brief row and back, and that equality
 * sees small differences. Records::save writes a brief under its date, and the tests read it back
 * both as a DailyBrief and with raw SQL, so that the stored text and NULLs are checked apart from
 * the decoder. Rows with unusual statuses are inserted by hand to reach the decoder directly.
 */
#include "models/DailyBrief.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::utc;

// A brief with all fields set but the error. The 250 milliseconds in generatedAt make a round trip
// fail if the stored time were cut to whole seconds.
DailyBrief generatedBrief()
{
    return DailyBrief{.date = QStringLiteral("2026-03-05"),
        .content = QStringLiteral(R"({"big3":[],"handled":[],"rationale":"Two meetings, nothing due.","verdict":"A light day."})"),
        .generatedAt = utc(2026, 3, 5, 6, 30, 0, 250),
        .model = QStringLiteral("claude-sonnet"),
        .status = BriefStatus::Generated,
        .error = std::nullopt};
}

TEST(DailyBrief, RowsRoundTripWithAbsentFieldsAsNull)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        const DailyBrief skipped{.date = QStringLiteral("2026-03-04"),
            .content = std::nullopt,
            .generatedAt = utc(2026, 3, 4, 6, 0, 0),
            .model = std::nullopt,
            .status = BriefStatus::SkippedEmpty,
            .error = std::nullopt};
        Records::save(db, skipped);
        // Looks at the columns themselves. A decoder that mapped some placeholder text back to an
        // absent value would satisfy the comparison below, but not this count.
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM daily_brief WHERE date = ? AND status = ? "
                                                       "AND content IS NULL AND model IS NULL AND error IS NULL"),
                      {QStringLiteral("2026-03-04"), QStringLiteral("skipped_empty")}),
            1);
        EXPECT_EQ(Records::fetchByKey<DailyBrief>(db, QStringLiteral("2026-03-04")), skipped);

        // The engine saves the day's row again at the end of a later run.
        DailyBrief failed = skipped;
        // The copy keeps the date 2026-03-04, so saving it replaces the skipped row. Three saves
        // over two dates therefore leave two rows.
        failed.status = BriefStatus::Failed;
        failed.error = QStringLiteral("Couldn't read your local data for the brief.");
        Records::save(db, failed);
        Records::save(db, generatedBrief());
        EXPECT_EQ(Records::fetchByKey<DailyBrief>(db, QStringLiteral("2026-03-04")), failed);
        EXPECT_EQ(Records::fetchByKey<DailyBrief>(db, QStringLiteral("2026-03-05")), generatedBrief());
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM daily_brief")), 2);
    });
}

TEST(DailyBrief, OnlyTheThreeExactStatusTextsDecode)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        struct Case {
            const char* status;
            std::optional<BriefStatus> decoded;
        };
        // The match is exact: a capital letter or a hyphen in place of the underscore is enough to
        // fail.
        const Case cases[] = {
            {"generated", BriefStatus::Generated},
            {"skipped_empty", BriefStatus::SkippedEmpty},
            {"failed", BriefStatus::Failed},
            {"Generated", std::nullopt},
            {"skipped-empty", std::nullopt},
            {"", std::nullopt},
        };
        for (const Case& c : cases) {
            // Raw SQL lets status texts in that no BriefStatus value would produce. The date is
            // the same in each round, so OR REPLACE leaves one row in the table, and the fetchAll
            // below can fail on no other.
            db.execute(QStringLiteral("INSERT OR REPLACE INTO daily_brief (date, generated_at, status) VALUES (?, ?, ?)"),
                {QStringLiteral("2026-03-05"), QStringLiteral("2026-03-05 06:00:00"), QString::fromLatin1(c.status)});
            if (c.decoded) {
                const auto brief = Records::fetchByKey<DailyBrief>(db, QStringLiteral("2026-03-05"));
                ASSERT_TRUE(brief) << c.status;
                EXPECT_EQ(brief->status, *c.decoded) << c.status;
                // The inserted time has no fraction, and must read as UTC with zero milliseconds.
                EXPECT_EQ(brief->generatedAt, utc(2026, 3, 5, 6, 0, 0));
            } else {
                try {
                    Records::fetchAll<DailyBrief>(db);
                    ADD_FAILURE() << "status \"" << c.status << "\" decoded";
                } catch (const DatabaseError& error) {
                    // The error has to name the column, so that a bad row can be traced.
                    EXPECT_TRUE(error.message().contains(QStringLiteral("status"))) << error.what();
                }
            }
        }
    });
}

TEST(DailyBrief, EqualityTakesEveryFieldIntoAccount)
{
    const DailyBrief brief = generatedBrief();
    DailyBrief later = brief;
    // One millisecond, from 250 to 251, is the smallest step a QDateTime can take, so equality may
    // not round.
    later.generatedAt = later.generatedAt.addMSecs(1);
    EXPECT_NE(later, brief);
    DailyBrief withoutModel = brief;
    withoutModel.model.reset();
    EXPECT_NE(withoutModel, brief);
    DailyBrief emptyError = brief;
    emptyError.error = QString();  // an empty sentence is still a sentence
    EXPECT_NE(emptyError, brief);
}

}  // namespace
}  // namespace wendril
