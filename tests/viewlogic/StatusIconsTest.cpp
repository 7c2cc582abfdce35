/*
 * Checks which status icons show for a given connection and sync state, in what order and with
 * which words. StatusIcons::icons turns two connection flags, a list of broken integrations and a
 * syncing flag into a list of icons; reconnectLabel words the sentence for the broken ones. Table
 * rows compare the kinds and the first label, and separate tests fix the symbols and the grammar.
 */
#include "viewlogic/StatusIcons.h"

#include "support/Printers.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using Kind = StatusIcon::Kind;

struct Situation {
    const char* name;
    bool offline;
    // Gives the same single Offline icon as being offline, with a different label. If both are
    // set, the offline wording is used.
    bool unreachable;
    QStringList broken;
    bool syncing;
    std::vector<Kind> kinds;
    QString firstLabel;
};

class StatusIconsRow : public testing::TestWithParam<Situation> {};

TEST_P(StatusIconsRow, ShowsItsIconsInOrder)
{
    const Situation& s = GetParam();
    const std::vector<StatusIcon> icons = StatusIcons::icons(s.offline, s.unreachable, s.broken, s.syncing);
    std::vector<Kind> kinds;
    for (const StatusIcon& icon : icons)
        kinds.push_back(icon.kind);
    EXPECT_EQ(kinds, s.kinds);
    // Calling front on an empty vector is undefined, so with no icons the expected label isn't
    // compared.
    if (!icons.empty()) {
        EXPECT_EQ(icons.front().label, s.firstLabel);
    }
}

// The order is Offline, Syncing, BrokenConnection. Syncing still shows while offline, as
// everything_at_once expects.
INSTANTIATE_TEST_SUITE_P(Situations, StatusIconsRow,
    testing::Values(Situation{"all_well", false, false, {}, false, {}, {}},
        Situation{"offline_and_unreachable", true, true, {}, false, {Kind::Offline}, QStringLiteral("You're offline. Changes sync when you're back online.")},
        Situation{"unreachable", false, true, {}, false, {Kind::Offline}, QStringLiteral("Can't reach Wendril. Changes sync when it's back.")},
        Situation{"syncing", false, false, {}, true, {Kind::Syncing}, QStringLiteral("Syncing")},
        Situation{"everything_at_once", true, false, {QStringLiteral("todoist")}, true,
            {Kind::Offline, Kind::Syncing, Kind::BrokenConnection}, QStringLiteral("You're offline. Changes sync when you're back online.")},
        Situation{"broken_only", false, false, {QStringLiteral("todoist")}, false, {Kind::BrokenConnection},
            QStringLiteral("Todoist needs reconnecting")}),
    test::RowName{});

TEST(StatusIcons, SymbolsAreFixedPerKind)
{
    // Offline, syncing and one broken integration together give one icon of each kind, so a single
    // call covers all the symbols.
    const std::vector<StatusIcon> icons = StatusIcons::icons(true, false, {QStringLiteral("linear")}, true);
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_EQ(icons[0].symbol, QStringLiteral("cloud.slash"));
    EXPECT_EQ(icons[1].symbol, QStringLiteral("arrow.triangle.2.circlepath"));
    EXPECT_EQ(icons[2].symbol, QStringLiteral("exclamationmark.triangle.fill"));
}

TEST(StatusIcons, ReconnectSentence)
{
    // With nothing broken the label is empty. One name takes "needs", several take "need", and the
    // last is joined with "and".
    EXPECT_EQ(StatusIcons::reconnectLabel({}), QString());
    EXPECT_EQ(StatusIcons::reconnectLabel({QStringLiteral("things")}), QStringLiteral("Things 3 needs reconnecting"));
    EXPECT_EQ(StatusIcons::reconnectLabel({QStringLiteral("todoist"), QStringLiteral("linear")}),
        QStringLiteral("Todoist and Linear need reconnecting"));
    // An id without a display name, here notion, is shown as it is, and a repeated id is listed
    // again, not merged.
    EXPECT_EQ(StatusIcons::reconnectLabel(
                  {QStringLiteral("google_calendar"), QStringLiteral("notion"), QStringLiteral("google_calendar")}),
        QStringLiteral("Google Calendar, notion and Google Calendar need reconnecting"));
    // The broken-connection button's hint and where it leads.
    EXPECT_EQ(StatusIcons::reconnectHint, QStringLiteral("Opens Settings, Integrations"));
    EXPECT_EQ(StatusIcons::integrationsSection, QStringLiteral("integrations"));
}

}  // namespace
}  // namespace wendril
