/*
 * Checks the rules that decide how long a task's link lives, what its row and menu show, which
 * words a failure gets and how the sharer's name is tidied. The rules are called as plain
 * functions, with values in and a value out, so no state passes from one test to the next. Where
 * time matters the moment is an argument, here mostly the fixed `now`, which makes boundaries of
 * one second repeatable. Most rules have a table made of a case struct, an empty fixture class
 * that carries it, one parameterised test and the rows.
 */
#include "sync/ShareRules.h"

#include "api/APIError.h"
#include "api/ShareLimitError.h"
#include "api/TransportError.h"
#include "support/TestValues.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {

// Readable failures: "offOn(<moment>)", "whileOpen", "off"; menus as their items.
void PrintTo(const LinkLife& life, std::ostream* out)
{
    // GoogleTest finds PrintTo through the namespace of the printed type, so both overloads stand
    // in wendril and outside the unnamed namespace below. Only OffOn has its date printed, turned
    // to UTC first so that a moment built in Berlin time reads like the others.
    switch (life.kind) {
    case LinkLife::Kind::OffOn:
        *out << "offOn(" << life.offAt.toUTC().toString(Qt::ISODate).toStdString() << ")";
        return;
    case LinkLife::Kind::WhileOpen:
        *out << "whileOpen";
        return;
    case LinkLife::Kind::Off:
        *out << "off";
        return;
    }
}

// Also used when a menu row fails on its optional menu, because GoogleTest prints the value inside
// an optional. Quotes around the title make stray spaces visible.
void PrintTo(const ShareMenu& menu, std::ostream* out)
{
    for (const ShareMenu::Item& item : menu.items)
        *out << "[" << int(item.entry) << " \"" << item.title.toStdString() << "\" "
             << (item.isEnabled ? "enabled" : "disabled") << "]";
}

namespace {

const QDateTime now = test::utc(2026, 3, 20, 12, 0, 0);
// Seven days of 86,400 seconds. The type is signed, so -week and 1 - week can go to addSecs() to
// step back from now.
constexpr qint64 week = 604'800;

// The id is the one liveShare() points to by default. None of the finishing marks are set here, so
// each row adds just the marks it is about.
WendrilTask openTask()
{
    WendrilTask task;
    task.id = QStringLiteral("t1");
    return task;
}

// Sets the flag and the date together, since the rules count a completion only when both are
// there. Two rows of the life table set one without the other.
WendrilTask completedAt(const QDateTime& moment)
{
    WendrilTask task = openTask();
    task.completed = true;
    task.completedAt = moment;
    return task;
}

// The starting point for revoked() and withEnd(), which change one date each, so a row differs
// from a live link in a single respect.
Share liveShare(const QString& taskId = QStringLiteral("t1"))
{
    return Share{QStringLiteral("s1"), taskId, QStringLiteral("tok"), QStringLiteral("https://share.example/tok"),
        now.addDays(-2), std::nullopt, std::nullopt, std::nullopt};
}

// The task is held as a function, so openTask can be named directly and a lambda can build the odd
// ones. It is called when the test runs.
struct LifeCase {
    std::string name;
    std::function<WendrilTask()> task;
    LinkLife life;
};

class LinkLives : public testing::TestWithParam<LifeCase> {};

TEST_P(LinkLives, FollowTheTasksFinish)
{
    EXPECT_EQ(ShareRules::life(GetParam().task(), now), GetParam().life);
}

// The week ends on its last second: finished 604,800 seconds ago is off, while finished 604,799
// seconds ago still has one second left, so the off moment is now plus 1.
INSTANTIATE_TEST_SUITE_P(ShareRules, LinkLives,
    testing::Values(LifeCase{"open", openTask, LinkLife::whileOpen()},
        LifeCase{"completed_an_hour_ago", [] { return completedAt(now.addSecs(-3600)); },
            LinkLife::offOn(now.addSecs(-3600 + week))},
        LifeCase{"completed_a_week_ago_to_the_second", [] { return completedAt(now.addSecs(-week)); }, LinkLife::off()},
        LifeCase{"completed_a_second_less_than_a_week_ago", [] { return completedAt(now.addSecs(1 - week)); },
            LinkLife::offOn(now.addSecs(1))},
        LifeCase{"completed_without_its_date",
            [] {
                // A flag without its date gives no moment to count from, so the link is treated as
                // that of an open task.
                WendrilTask task = openTask();
                task.completed = true;
                return task;
            },
            LinkLife::whileOpen()},
        LifeCase{"completion_date_without_the_flag",
            [] {
                // Thirty days is well past the week, so this row would come out as off if the date
                // counted without its flag.
                WendrilTask task = openTask();
                task.completedAt = now.addDays(-30);
                return task;
            },
            LinkLife::whileOpen()},
        LifeCase{"cancelled_after_completing",
            [] {
                // The later of the two dates counts. The completion alone ran out three days ago,
                // but the cancellation a day ago leaves six days.
                WendrilTask task = completedAt(now.addDays(-10));
                task.canceled = true;
                task.canceledAt = now.addDays(-1);
                return task;
            },
            LinkLife::offOn(now.addDays(-1).addSecs(week))},
        LifeCase{"completed_after_cancelling",
            [] {
                // The same two dates the other way round, which shows that the later date wins and
                // not one kind of finish over the other.
                WendrilTask task = completedAt(now.addDays(-1));
                task.canceled = true;
                task.canceledAt = now.addDays(-10);
                return task;
            },
            LinkLife::offOn(now.addDays(-1).addSecs(week))},
        LifeCase{"cancelled_only",
            [] {
                WendrilTask task = openTask();
                task.canceled = true;
                task.canceledAt = now.addDays(-2);
                return task;
            },
            LinkLife::offOn(now.addDays(-2).addSecs(week))},
        LifeCase{"trashed_while_open",
            [] {
                // The trash ends the link at once, with no week of grace, even though the task was
                // never finished.
                WendrilTask task = openTask();
                task.trashedAt = now.addDays(-1);
                return task;
            },
            LinkLife::off()},
        LifeCase{"archived",
            [] {
                // Finished a minute ago, the task would have almost the whole week left, so the
                // off result comes from the archive flag.
                WendrilTask task = completedAt(now.addSecs(-60));
                task.archived = true;
                return task;
            },
            LinkLife::off()}),
    test::RowName{});

TEST(ShareRules, TheOffMomentIsAFixedIntervalAcrossADaylightSavingChange)
{
    // Berlin moves its clocks forward on 29 March 2026: a week later by the
    // calendar would be an hour further away than 604,800 seconds.
    const QTimeZone berlin("Europe/Berlin");
    // Noon at UTC+1 is 11:00 UTC. After 604,800 seconds it is 11:00 UTC on 1 April, which Berlin,
    // by then at UTC+2, reads as 13:00. Adding seven calendar days would give 12:00.
    const QDateTime completed(QDate(2026, 3, 25), QTime(12, 0), berlin);
    const LinkLife life = ShareRules::life(completedAt(completed), completed);
    EXPECT_EQ(life, LinkLife::offOn(completed.addSecs(week)));
    EXPECT_EQ(life.offAt.toTimeZone(berlin).time(), QTime(13, 0));
}

// A new task is refused although it is open, so being on the server is a condition of its own. For
// the finished ones, six days ago leaves a day of link life and eight days ago leaves none.
TEST(ShareRules, OnlyATaskOnTheServerWithALinkLifeCanBeShared)
{
    WendrilTask fresh = openTask();
    fresh.isNew = true;
    EXPECT_FALSE(ShareRules::canShare(fresh, now));
    EXPECT_TRUE(ShareRules::canShare(openTask(), now));
    EXPECT_TRUE(ShareRules::canShare(completedAt(now.addDays(-6)), now));
    EXPECT_FALSE(ShareRules::canShare(completedAt(now.addDays(-8)), now));
}

const Calendar berlinCalendar(QTimeZone("Europe/Berlin"), Qt::Monday, QLocale(QLocale::English, QLocale::UnitedKingdom));

struct OffTextCase {
    std::string name;
    QDateTime date;
    QTimeZone zone;
    QLocale locale;
    QString text;
};

class OffTexts : public testing::TestWithParam<OffTextCase> {};

// The date is a moment, and the day named for it depends on the calendar's zone. That is why each
// row brings its own zone.
TEST_P(OffTexts, NameTheDayInTheCalendarsZone)
{
    const Calendar calendar(GetParam().zone, Qt::Monday, GetParam().locale);
    EXPECT_EQ(ShareRules::offText(GetParam().date, calendar, GetParam().locale), GetParam().text);
}

// Two rows cross midnight: 23:30 UTC on 27 March is 00:30 on the 28th in Berlin, and 03:00 UTC on
// 1 January is 22:00 on 31 December in New York. The German row changes the month name, while the
// words around it stay English.
INSTANTIATE_TEST_SUITE_P(ShareRules, OffTexts,
    testing::Values(OffTextCase{"english", test::utc(2026, 3, 27, 12, 0, 0), QTimeZone("Europe/Berlin"),
                        QLocale(QLocale::English, QLocale::UnitedKingdom), "Off on 27 Mar"},
        OffTextCase{"late_utc_is_next_day_in_berlin", test::utc(2026, 3, 27, 23, 30, 0), QTimeZone("Europe/Berlin"),
            QLocale(QLocale::English, QLocale::UnitedKingdom), "Off on 28 Mar"},
        OffTextCase{"early_utc_is_previous_day_in_new_york", test::utc(2026, 1, 1, 3, 0, 0),
            QTimeZone("America/New_York"), QLocale(QLocale::English, QLocale::UnitedStates), "Off on 31 Dec"},
        OffTextCase{"german_month_name", test::utc(2026, 5, 4, 12, 0, 0), QTimeZone("Europe/Berlin"),
            QLocale(QLocale::German, QLocale::Germany), "Off on 4 Mai"}),
    test::RowName{});

// An empty text means that the row shows nothing about sharing.
struct RowTextCase {
    std::string name;
    std::function<WendrilTask()> task;
    std::optional<Share> share;
    bool isCapable;
    std::optional<QString> text;
};

Share withEnd(const QDateTime& end)
{
    Share share = liveShare();
    share.expiresAt = end;
    return share;
}

Share revoked()
{
    Share share = liveShare();
    share.revokedAt = now.addSecs(-10);
    return share;
}

class ShareRowTexts : public testing::TestWithParam<RowTextCase> {};

TEST_P(ShareRowTexts, ShowTheLinksLife)
{
    const RowTextCase& row = GetParam();
    EXPECT_EQ(ShareRules::rowText(row.task(), row.share, row.isCapable, now, berlinCalendar, berlinCalendar.locale()),
        row.text);
}

// A link whose end equals now has already ended, and one second more keeps it alive, still with
// "Copy link" and not its end date. For finished_with_link, 23:30 UTC on 19 March is already the
// 20th in Berlin, so a week later is the 27th there, though still the 26th in UTC.
INSTANTIATE_TEST_SUITE_P(ShareRules, ShareRowTexts,
    testing::Values(RowTextCase{"open_with_link", openTask, liveShare(), true, QStringLiteral("Copy link")},
        RowTextCase{"finished_with_link", [] { return completedAt(test::utc(2026, 3, 19, 23, 30, 0)); }, liveShare(),
            true, QStringLiteral("Off on 27 Mar")},
        RowTextCase{"not_capable", openTask, liveShare(), false, std::nullopt},
        RowTextCase{"no_link", openTask, std::nullopt, true, std::nullopt},
        RowTextCase{"revoked_link", openTask, revoked(), true, std::nullopt},
        RowTextCase{"link_ending_now", openTask, withEnd(now), true, std::nullopt},
        RowTextCase{"link_ending_later", openTask, withEnd(now.addSecs(1)), true, QStringLiteral("Copy link")},
        RowTextCase{"finished_too_long_ago", [] { return completedAt(now.addDays(-8)); }, liveShare(), true,
            std::nullopt}),
    test::RowName{});

using Entry = ShareMenu::Entry;

// An empty menu value means no menu at all, which is not the same as a menu whose items are
// disabled.
struct MenuCase {
    std::string name;
    std::function<WendrilTask()> task;
    std::optional<Share> share;
    bool isOffline;
    bool isCapable;
    std::optional<ShareMenu> menu;
};

const ShareMenu linkedOnline{{{Entry::CopyLink, "Copy Link", true}, {Entry::StopSharing, "Stop Sharing", true}}};
// Copying needs no server, so it stays enabled offline. Stopping does, so its item remains in
// place, disabled, with the reason added to the title.
const ShareMenu linkedOffline{
    {{Entry::CopyLink, "Copy Link", true}, {Entry::StopSharing, "Stop Sharing \u00B7 Needs a connection", false}}};
const ShareMenu unlinkedOnline{{{Entry::ShareLink, "Share Link", true}}};
const ShareMenu unlinkedOffline{{{Entry::ShareLink, "Share Link \u00B7 Needs a connection", false}}};

WendrilTask newTask()
{
    WendrilTask task = openTask();
    task.isNew = true;
    return task;
}

class ShareMenus : public testing::TestWithParam<MenuCase> {};

TEST_P(ShareMenus, OfferWhatTheLinkAndConnectionAllow)
{
    const MenuCase& row = GetParam();
    EXPECT_EQ(ShareRules::menu(row.task(), row.share, row.isOffline, row.isCapable, now), row.menu);
}

// A revoked or ended link counts as no link, so the menu offers to make a new one. When the task
// itself can't be shared, even a live link brings no menu, and the same holds when isCapable is
// false.
INSTANTIATE_TEST_SUITE_P(ShareRules, ShareMenus,
    testing::Values(MenuCase{"live_link_online", openTask, liveShare(), false, true, linkedOnline},
        MenuCase{"live_link_offline", openTask, liveShare(), true, true, linkedOffline},
        MenuCase{"no_link_online", openTask, std::nullopt, false, true, unlinkedOnline},
        MenuCase{"no_link_offline", openTask, std::nullopt, true, true, unlinkedOffline},
        MenuCase{"revoked_link", openTask, revoked(), false, true, unlinkedOnline},
        MenuCase{"expired_link", openTask, withEnd(now), false, true, unlinkedOnline},
        MenuCase{"not_capable_with_link", openTask, liveShare(), false, false, std::nullopt},
        MenuCase{"not_capable_without_link", openTask, std::nullopt, false, false, std::nullopt},
        MenuCase{"new_task", newTask, std::nullopt, false, true, std::nullopt},
        MenuCase{"finished_recently", [] { return completedAt(now.addDays(-1)); }, std::nullopt, false, true,
            unlinkedOnline},
        MenuCase{"finished_too_long_ago_with_link", [] { return completedAt(now.addDays(-8)); }, liveShare(), false,
            true, std::nullopt},
        MenuCase{"trashed_with_link",
            [] {
                WendrilTask task = openTask();
                task.trashedAt = now;
                return task;
            },
            liveShare(), false, true, std::nullopt}),
    test::RowName{});

// An exception_ptr lets one table hold errors of unrelated types, and each error is put through
// both message functions.
struct FailureCase {
    std::string name;
    std::exception_ptr error;
    QString shareMessage;
    QString stopMessage;
};

class ShareFailureTexts : public testing::TestWithParam<FailureCase> {};

TEST_P(ShareFailureTexts, SayWhatWentWrong)
{
    EXPECT_EQ(ShareRules::failureMessage(GetParam().error), GetParam().shareMessage);
    EXPECT_EQ(ShareRules::stopFailureMessage(GetParam().error), GetParam().stopMessage);
}

// Used bare and wrapped in an APIError, because both forms have to read as a lost connection.
TransportError transportFailure()
{
    return TransportError{};
}

// The daily limit has its own words only for sharing; on stopping it falls back to the general
// text. A 429 from the server is not taken for that limit and gets the general text as well.
INSTANTIATE_TEST_SUITE_P(ShareRules, ShareFailureTexts,
    testing::Values(FailureCase{"share_limit", std::make_exception_ptr(ShareLimitError{}),
                        "50 links shared today. Try again tomorrow.", "Couldn't turn off the link"},
        FailureCase{"network_error", std::make_exception_ptr(APIError::networkError(transportFailure())),
            "Needs a connection", "Needs a connection"},
        FailureCase{"bare_transport_error", std::make_exception_ptr(transportFailure()), "Needs a connection",
            "Needs a connection"},
        FailureCase{"server_error_500", std::make_exception_ptr(APIError::serverError(500)), "Couldn't share",
            "Couldn't turn off the link"},
        FailureCase{"server_error_429", std::make_exception_ptr(APIError::serverError(429)), "Couldn't share",
            "Couldn't turn off the link"},
        FailureCase{"not_found", std::make_exception_ptr(APIError::notFound()), "Couldn't share",
            "Couldn't turn off the link"},
        FailureCase{"other_exception", std::make_exception_ptr(std::runtime_error("disk")), "Couldn't share",
            "Couldn't turn off the link"}),
    test::RowName{});

struct FirstShareCase {
    std::string name;
    bool introSeen;
    bool hasLiveShares;
    bool nameUnsaved;
    bool isFirst;
};

class FirstShares : public testing::TestWithParam<FirstShareCase> {};

TEST_P(FirstShares, ComeBeforeTheFirstLinkOrAfterAFailedSave)
{
    const FirstShareCase& row = GetParam();
    EXPECT_EQ(ShareIntro::isFirstShare(row.introSeen, row.hasLiveShares, row.nameUnsaved), row.isFirst);
}

// Once the intro is seen the answer is no, whatever the other two say. Before that it is yes,
// unless there are live links and the name was saved.
INSTANTIATE_TEST_SUITE_P(ShareIntro, FirstShares,
    testing::Values(FirstShareCase{"fresh_account", false, false, false, true},
        FirstShareCase{"links_already", false, true, false, false},
        FirstShareCase{"links_and_unsaved_name", false, true, true, true},
        FirstShareCase{"no_links_unsaved_name", false, false, true, true},
        FirstShareCase{"seen", true, false, false, false},
        FirstShareCase{"seen_with_unsaved_name", true, true, true, false}),
    test::RowName{});

struct NameCase {
    std::string name;
    QString input;
    QString normalized;
};

class NormalizedNames : public testing::TestWithParam<NameCase> {};

TEST_P(NormalizedNames, DropInvisibleCharactersTrimAndCut)
{
    EXPECT_EQ(ShareIntro::normalizedName(GetParam().input), GetParam().normalized);
}

// Two code units, a letter and its combining accent, that a reader sees as one character.
const QString eAcute = QStringLiteral("e\u0301");

// Tabs and line breaks are dropped and not turned into spaces, which is why Ada and Lovelace join
// up. The limit is 60 characters as a reader counts them: sixty accented letters take 120 code
// units, and 59 letters plus a thumb with its skin tone take 63, with the z after them cut.
INSTANTIATE_TEST_SUITE_P(ShareIntro, NormalizedNames,
    testing::Values(NameCase{"spaces_tab_line_break", "  Ada\tLovelace\n", "AdaLovelace"},
        NameCase{"inner_spaces_stay", "Ada  Lovelace", "Ada  Lovelace"},
        NameCase{"seventy_letters", QString(70, QLatin1Char('a')), QString(60, QLatin1Char('a'))},
        NameCase{"spaces_only", "    ", ""},
        NameCase{"format_and_private_use", QStringLiteral("Ada\u200B Love\uE000lace\u202E"), "Ada Lovelace"},
        NameCase{"lone_surrogate", QStringLiteral("Ada") + QChar(0xD800) + QStringLiteral("x"), "Adax"},
        NameCase{"combining_mark_counts_once", eAcute.repeated(70), eAcute.repeated(60)},
        NameCase{"emoji_with_modifier_kept_whole",
            QString(59, QLatin1Char('a')) + QStringLiteral("\U0001F44D\U0001F3FDz"),
            QString(59, QLatin1Char('a')) + QStringLiteral("\U0001F44D\U0001F3FD")}),
    test::RowName{});

// The byline is tidied before it is judged, so one made of blanks counts as not saved and the full
// name steps in, trimmed too.
TEST(ShareIntro, TheDefaultNameIsTheSavedBylineElseTheFullName)
{
    EXPECT_EQ(ShareIntro::defaultName(QStringLiteral(" Ada "), "Augusta King"), "Ada");
    EXPECT_EQ(ShareIntro::defaultName(QStringLiteral(" \t "), " Augusta King "), "Augusta King");
    EXPECT_EQ(ShareIntro::defaultName(std::nullopt, "Augusta King"), "Augusta King");
}

struct SendCase {
    std::string name;
    QString entered;
    std::optional<QString> saved;
    std::optional<QString> sent;
};

class NamesToSend : public testing::TestWithParam<SendCase> {};

TEST_P(NamesToSend, OnlyWhenTheBylineChanges)
{
    EXPECT_EQ(ShareIntro::nameToSend(GetParam().entered, GetParam().saved), GetParam().sent);
}

// The entered name is tidied before it is compared, so extra spaces alone send nothing. Emptying
// the field is a change: the result then holds an empty name, while nullopt means that there is
// nothing to send.
INSTANTIATE_TEST_SUITE_P(ShareIntro, NamesToSend,
    testing::Values(SendCase{"same_but_spaces", "  Ada ", QStringLiteral("Ada"), std::nullopt},
        SendCase{"changed", "Ada L", QStringLiteral("Ada"), QStringLiteral("Ada L")},
        SendCase{"nothing_saved", " Ada ", std::nullopt, QStringLiteral("Ada")},
        SendCase{"emptied_field", "  ", QStringLiteral("Ada"), QString()},
        SendCase{"empty_and_nothing_saved", "", std::nullopt, std::nullopt}),
    test::RowName{});

}  // namespace
}  // namespace wendril
