/*
 * Checks connector records whose arguments, environment and tool permissions are kept as JSON text
 * in nullable columns. The text is stored as given and parsed when an accessor such as arguments()
 * or permission() is called, so malformed text survives storage and merely yields a fallback. Most
 * tests start from bareConnector() and change the fields they need. The secrets tests follow
 * environment values into a keychain, placeholders into the row, and both back together through
 * resolvedEnvironment().
 */
#include "models/MCPConnector.h"

#include "coding/Records.h"
#include "platform/MemoryKeychain.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::utc;

using MCPPermissions::Permission;

// Returns a fresh value on each call, so a test can alter its copy freely. The two flags differ,
// which makes a mix-up of their columns visible, and createdAt carries 125 milliseconds so that a
// loss of precision shows when it is read back.
MCPConnector bareConnector()
{
    return MCPConnector{.id = QStringLiteral("c1"),
        .name = QStringLiteral("Files"),
        .transport = MCPConnector::stdioTransport,
        .command = std::nullopt,
        .args = std::nullopt,
        .url = std::nullopt,
        .envVars = std::nullopt,
        .isPrebuilt = true,
        .enabled = false,
        .toolPermissions = std::nullopt,
        .createdAt = utc(2026, 3, 5, 8, 0, 0, 125),
        .updatedAt = utc(2026, 3, 5, 8, 1, 0)};
}

// Saves a connector without optional values, then saves it again with unreadable JSON in three
// columns. Storage must neither reject nor tidy the text; only the accessors interpret it.
TEST(MCPConnector, RowsRoundTripAndMalformedJsonTextStaysAsItIs)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Records::save(db, bareConnector());
        // Looks at the stored columns through SQL, because a round trip alone would not reveal
        // whether absent values were saved as NULL or as empty text.
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM mcp_connector WHERE command IS NULL AND "
                                                       "args IS NULL AND url IS NULL AND env_vars IS NULL AND "
                                                       "tool_permissions IS NULL AND is_prebuilt = 1 AND enabled = 0")),
            1);
        auto stored = Records::fetchByKey<MCPConnector>(db, QStringLiteral("c1"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->command, std::nullopt);
        EXPECT_EQ(stored->createdAt, bareConnector().createdAt);
        EXPECT_TRUE(stored->isPrebuilt);
        EXPECT_FALSE(stored->enabled);
        EXPECT_TRUE(stored->arguments().isEmpty());
        EXPECT_TRUE(stored->environmentVariables().isEmpty());

        // The copy keeps the id "c1", so saving it replaces the existing row.
        MCPConnector broken = *stored;
        broken.command = QStringLiteral("npx");
        // The three texts fail in different ways: an array cut short, a plain assignment, and an
        // object without quotes or a value.
        broken.args = QStringLiteral("[\"-y\",");
        broken.envVars = QStringLiteral("PATH=/bin");
        broken.toolPermissions = QStringLiteral("{deny}");
        Records::save(db, broken);
        stored = Records::fetchByKey<MCPConnector>(db, QStringLiteral("c1"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->args, broken.args);
        EXPECT_EQ(stored->envVars, broken.envVars);
        EXPECT_EQ(stored->toolPermissions, broken.toolPermissions);
        EXPECT_TRUE(stored->arguments().isEmpty());
        EXPECT_TRUE(stored->environmentVariables().isEmpty());
        // The permission text cannot be parsed, so the answer comes from the tool's name, and
        // delete_file needs approval.
        EXPECT_EQ(stored->permission(QStringLiteral("delete_file")), Permission::Approval);

        // A selection without a required column cannot make a connector.
        const auto partial = db.fetchOne(QStringLiteral("SELECT id, name, transport FROM mcp_connector"));
        ASSERT_TRUE(partial);
        EXPECT_THROW(Coding::fromRow<MCPConnector>(*partial), DecodingError);
    });
}

// Parsing is all or nothing. One element that is not a string, as in ["-y",2], empties the whole
// list, so a program is never given part of its arguments.
TEST(MCPConnector, ArgumentsAreAJsonArrayOfStringsOrNothing)
{
    struct Case {
        std::optional<QString> args;
        QStringList arguments;
    };
    const Case cases[] = {
        {QStringLiteral(R"(["-y","@scope/server","--root","/Users/me/My Files"])"),
            {"-y", "@scope/server", "--root", "/Users/me/My Files"}},
        {QStringLiteral(R"(["-y","@scope\/server"])"), {"-y", "@scope/server"}},  // escaped slashes read the same
        {QStringLiteral("[]"), {}},
        {QStringLiteral(R"(["-y",2])"), {}},
        {QStringLiteral(R"({"0":"-y"})"), {}},
        {QStringLiteral(R"("-y")"), {}},
        {QStringLiteral("-y server"), {}},
        {QString(), {}},
        {std::nullopt, {}},
    };
    for (const Case& c : cases) {
        MCPConnector connector = bareConnector();
        connector.args = c.args;
        EXPECT_EQ(connector.arguments(), c.arguments) << c.args.value_or(QStringLiteral("<absent>")).toStdString();
    }

    struct LineCase {
        const char* line;
        std::optional<QStringList> arguments;  // absent: no `args`
    };
    const LineCase lines[] = {
        {"-y  @scope/server   --verbose ", QStringList{"-y", "@scope/server", "--verbose"}},
        {"--name=\"two words\"", QStringList{"--name=\"two", "words\""}},  // no quoting: split at every space
        {"a\tb", QStringList{"a\tb"}},                                      // only spaces separate
        {"    ", std::nullopt},
        {"", std::nullopt},
    };
    for (const LineCase& c : lines) {
        MCPConnector connector = bareConnector();
        // The line is split and encoded as a JSON array, and arguments() decodes it again, so the
        // check covers both directions. Runs of spaces produce no empty arguments, and a line
        // without any words gives no value instead of an empty array.
        connector.args = MCPConnectorRules::argsFromLine(QString::fromLatin1(c.line));
        // Presence is compared separately because arguments() returns an empty list both for
        // absent args and for an empty array.
        EXPECT_EQ(connector.args.has_value(), c.arguments.has_value()) << c.line;
        if (c.arguments) {
            EXPECT_EQ(connector.arguments(), *c.arguments) << c.line;
        }
    }
}

// A stored member decides only if its value is exactly a known permission text. "Deny" with a
// capital and the number 3 are both passed over, and the tool's name then decides as if there were
// no member.
TEST(MCPConnector, StoredPermissionsWinAndEverythingElseFallsBackToTheToolName)
{
    MCPConnector connector = bareConnector();
    connector.toolPermissions =
        QStringLiteral(R"({"list_files":"deny","delete_file":"allow","move_file":"Deny","send_mail":3})");
    struct Case {
        const char* tool;
        Permission permission;
    };
    const Case cases[] = {
        {"list_files", Permission::Deny},       // the user's choice over the default
        {"delete_file", Permission::Allow},     // the user's choice over the default
        {"move_file", Permission::Approval},    // not a permission text
        {"send_mail", Permission::Approval},    // not text at all
        {"copy_file", Permission::Approval},    // no member
        {"read_file", Permission::Allow},       // no member
    };
    for (const Case& c : cases)
        EXPECT_EQ(connector.permission(QString::fromLatin1(c.tool)), c.permission) << c.tool;

    // Setting one tool keeps the others, even those the registry ignores.
    connector.toolPermissions = MCPConnectorRules::withToolPermission(connector.toolPermissions,
        QStringLiteral("move_file"), Permission::Allow);
    // The unusable "Deny" has been replaced by the new choice, so the stored value now takes
    // effect for move_file.
    EXPECT_EQ(connector.permission(QStringLiteral("move_file")), Permission::Allow);
    EXPECT_EQ(connector.permission(QStringLiteral("list_files")), Permission::Deny);
    // The member with the number 3 has no effect on permissions but is still carried over, so
    // changing one tool does not discard another tool's data.
    EXPECT_TRUE(connector.toolPermissions->contains(QStringLiteral(R"("send_mail":3)")));

    // Absent text, an array and broken JSON offer no members to keep. In each case a new object
    // holding just the one tool is returned.
    for (const std::optional<QString>& unreadable :
        {std::optional<QString>(), std::optional<QString>(QStringLiteral("[]")),
            std::optional<QString>(QStringLiteral("{oops"))}) {
        EXPECT_EQ(MCPConnectorRules::withToolPermission(unreadable, QStringLiteral("run_query"), Permission::Deny),
            QStringLiteral(R"({"run_query":"deny"})"));
    }
}

// Saving splits an environment in two: values go to the keychain, and the returned JSON text holds
// a placeholder under each name. Resolving needs both halves, the stored connector and the same
// keychain.
TEST(MCPConnectorSecrets, SecretsStayInTheKeychainAndTheRowHoldsPlaceholders)
{
    MemoryKeychain keychain;
    MCPConnector connector = bareConnector();
    connector.envVars = MCPConnectorSecrets::storeEnvironment(keychain, connector.id,
        {{QStringLiteral("GITHUB_TOKEN"), QStringLiteral("ghp_s3cret")}, {QString(), QStringLiteral("nameless")},
            {QStringLiteral("EMPTY"), QString()}});
    // The account name joins the prefix, the connector id and the variable name, so two connectors
    // can use the same variable without sharing a value.
    EXPECT_EQ(keychain.loadValue(QStringLiteral("mcp_env_c1_GITHUB_TOKEN")), QStringLiteral("ghp_s3cret"));
    // An empty value is saved as an item of its own, which differs from having no item, as the
    // next check expects for the nameless variable.
    EXPECT_EQ(keychain.loadValue(QStringLiteral("mcp_env_c1_EMPTY")), QString());
    EXPECT_EQ(keychain.loadValue(QStringLiteral("mcp_env_c1_")), std::nullopt);  // a variable needs a name

    auto queue = test::migratedMemoryDatabase();
    queue->write([&](Database& db) {
        Records::save(db, connector);
        const auto row = db.fetchOne(QStringLiteral("SELECT * FROM mcp_connector"));
        ASSERT_TRUE(row);
        // Every column is searched, so the value would be noticed even if it ended up outside
        // env_vars.
        for (int column = 0; column < row->count(); ++column) {
            EXPECT_FALSE(row->at(column).toText().contains(QStringLiteral("s3cret")))
                << row->columnNames().at(column).toStdString();
        }
        const auto stored = Records::fetchByKey<MCPConnector>(db, connector.id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->environmentVariables(),
            (QMap<QString, QString>{{"EMPTY", "__keychain__"}, {"GITHUB_TOKEN", "__keychain__"}}));

        using Environment = QMap<QString, QString>;
        EXPECT_EQ(MCPConnectorSecrets::resolvedEnvironment(keychain, *stored),
            (Environment{{"EMPTY", ""}, {"GITHUB_TOKEN", "ghp_s3cret"}}));

        // A missing item starts the program with an empty value; values that
        // are not placeholders go through as stored.
        keychain.deleteValue(MCPConnectorSecrets::account(connector.id, QStringLiteral("GITHUB_TOKEN")));
        MCPConnector edited = *stored;
        // Mixes a placeholder whose item was just deleted with an ordinary value, to show that
        // resolution is decided for each variable separately.
        edited.envVars = QStringLiteral(R"({"GITHUB_TOKEN":"__keychain__","LOG_LEVEL":"debug"})");
        EXPECT_EQ(MCPConnectorSecrets::resolvedEnvironment(keychain, edited),
            (Environment{{"GITHUB_TOKEN", ""}, {"LOG_LEVEL", "debug"}}));
    });
}

// A failed save has to reach the caller as an exception. Returning text with placeholders would
// leave a row pointing at values that were never stored.
TEST(MCPConnectorSecrets, ARefusedSaveReturnsNoEnvironment)
{
    MemoryKeychain keychain;
    keychain.refuseSaves(-25308);
    try {
        MCPConnectorSecrets::storeEnvironment(keychain, QStringLiteral("c1"),
            {{QStringLiteral("TOKEN"), QStringLiteral("t")}});
        // Reached only when the call returns normally; without it, a missing exception would let
        // the test pass.
        ADD_FAILURE() << "the refusal was swallowed";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error.kind(), KeychainError::Kind::SaveFailed);
        EXPECT_EQ(error.status(), -25308);
    }
    // Saves are still refused at this point, yet an empty environment does not throw. It gives no
    // value, so the column stays absent.
    EXPECT_EQ(MCPConnectorSecrets::storeEnvironment(keychain, QStringLiteral("c1"), {}), std::nullopt);
}

}  // namespace
}  // namespace wendril
