/*
 * Checks the connector catalog from JSON to stored row. Decoding is all or nothing, so a broken
 * entry costs the whole list. The catalog loaded without a path is then held to rules that each
 * entry must meet, and finally one entry is turned into a connector row whose secrets go to the
 * keychain and not into the row.
 */
#include "providers/ConnectorCatalog.h"

#include "platform/MemoryKeychain.h"
#include "support/TestValues.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace wendril {
namespace {

// Puts a valid entry before the one under test. A count of 2 means both were kept; 0 shows that
// the bad entry also discarded the good one, where skipping it alone would give 1.
QByteArray catalogWith(const QJsonObject& entry)
{
    const QJsonObject good{{"id", "ok"}, {"name", "Ok"}, {"icon", "star"}, {"description", "d"}, {"command", "npx"}};
    return QJsonDocument(QJsonArray{good, entry}).toJson();
}

TEST(ConnectorCatalog, OneMalformedEntryEmptiesTheCatalog)
{
    // Holds just the required fields; command and args may be left out.
    const QJsonObject base{{"id", "x"}, {"name", "X"}, {"icon", "star"}, {"description", "d"}};
    struct Case {
        const char* name;
        QJsonObject entry;
        qsizetype count;
    };
    QJsonObject noIcon = base;
    noIcon.remove("icon");
    QJsonObject numberArg = base;
    numberArg.insert("args", QJsonArray{"a", 1});
    QJsonObject nullCommand = base;
    nullCommand.insert("command", QJsonValue::Null);
    nullCommand.insert("extra", 5);
    const std::vector<Case> cases{{"complete", base, 2}, {"without an icon", noIcon, 0},
        {"a number among the args", numberArg, 0}, {"null counts as absent, unknown keys are ignored", nullCommand, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConnectorCatalog::decode(catalogWith(c.entry)).size(), c.count);
    }
    // A JSON document that is no array, and a file that can't be read, both give an empty list.
    EXPECT_TRUE(ConnectorCatalog::decode("{}").isEmpty());
    EXPECT_TRUE(ConnectorCatalog::load("/nonexistent.json").isEmpty());
}

TEST(ConnectorCatalog, TheCarriedCatalogPinsItsServersAndHasOneOAuthEntry)
{
    const QList<CatalogConnector> entries = ConnectorCatalog::load();
    ASSERT_FALSE(entries.isEmpty());
    int oauth = 0;
    for (const CatalogConnector& entry : entries) {
        SCOPED_TRACE(entry.id.toStdString());
        EXPECT_EQ(CatalogConnector::fromJson(entry.toJson()), entry);
        if (entry.authType == QStringLiteral("oauth")) {
            ++oauth;
            // An entry that signs in by OAuth can't be added yet, so it is exempt from the version
            // check below.
            EXPECT_FALSE(entry.isAvailable());
            continue;
        }
        ASSERT_TRUE(entry.args.has_value());
        const QString package = entry.args->last();
        EXPECT_TRUE(package.lastIndexOf('@') > 0) << "unpinned: " << package.toStdString();
    }
    EXPECT_EQ(oauth, 1);
}

TEST(ConnectorCatalog, AnAddedEntryBecomesARowWithItsSecretsInTheKeychain)
{
    const CatalogConnector entry = CatalogConnector::fromJson(test::object(R"({
        "id": "gh", "name": "GitHub", "icon": "star", "description": "d", "command": "npx",
        "args": ["-y", "pkg@1.0.0"], "arg_keys": ["Folder"], "env_keys": ["TOKEN", "ORG"]})"));
    EXPECT_TRUE(entry.requiresConfiguration());
    EXPECT_TRUE(entry.isAvailable());
    MemoryKeychain keychain;
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    // Values are matched to arg_keys and env_keys by position, so " t0ken " belongs to TOKEN and
    // "acme" to ORG.
    const MCPConnector row = entry.connectorRow({"/home/me/notes "}, {" t0ken ", "acme"}, now, keychain);
    EXPECT_EQ(row.id, "gh");
    EXPECT_EQ(row.name, "GitHub");
    EXPECT_EQ(row.transport, "stdio");
    EXPECT_EQ(row.command, QStringLiteral("npx"));
    // The user's argument is trimmed and appended after the fixed ones, whereas the secret below
    // keeps its spaces.
    EXPECT_EQ(row.args, QStringLiteral(R"(["-y","pkg@1.0.0","/home/me/notes"])"));
    // The row holds a placeholder for each variable; the value itself is stored under "mcp_env_",
    // the entry's id and the variable's name. QJsonObject sorts its keys, hence ORG before TOKEN.
    EXPECT_EQ(row.envVars, QStringLiteral(R"({"ORG":"__keychain__","TOKEN":"__keychain__"})"));
    EXPECT_EQ(keychain.loadValue("mcp_env_gh_TOKEN"), QStringLiteral(" t0ken "));
    EXPECT_EQ(keychain.loadValue("mcp_env_gh_ORG"), QStringLiteral("acme"));
    EXPECT_TRUE(row.isPrebuilt);
    EXPECT_TRUE(row.enabled);
    EXPECT_FALSE(row.toolPermissions.has_value());
    EXPECT_EQ(row.createdAt, now);

    // An empty env_keys list asks for no configuration, and the row leaves args and variables
    // unset instead of storing empty JSON.
    const CatalogConnector plain = CatalogConnector::fromJson(
        test::object(R"({"id": "m", "name": "M", "icon": "i", "description": "d", "command": "c", "env_keys": []})"));
    EXPECT_FALSE(plain.requiresConfiguration());
    const MCPConnector bare = plain.connectorRow({}, {}, now, keychain);
    EXPECT_FALSE(bare.args.has_value());
    EXPECT_FALSE(bare.envVars.has_value());
}

}  // namespace
}  // namespace wendril
