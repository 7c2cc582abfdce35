/*
 * Checks the in-memory keychain: a save replaces the value under its key, a load tells an absent
 * item from an empty one, and a switch makes saves fail so that callers' error paths can be
 * tested. Values are passed first and keys second, both as plain strings, so swapped arguments
 * would still compile.
 */
#include "platform/MemoryKeychain.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

TEST(MemoryKeychain, SavesReplaceLoadsReadAndDeletesAreSilent)
{
    MemoryKeychain keychain;
    EXPECT_EQ(keychain.loadValue(QStringLiteral("ai_key")), std::nullopt);
    // Deleting a key that was never saved must not throw.
    keychain.deleteValue(QStringLiteral("ai_key"));

    keychain.saveValue(QStringLiteral("first"), QStringLiteral("ai_key"));
    keychain.saveValue(QStringLiteral("second"), QStringLiteral("ai_key"));
    EXPECT_EQ(keychain.loadValue(QStringLiteral("ai_key")), QStringLiteral("second"));

    keychain.saveValue(QString(), QStringLiteral("user_email"));
    const std::optional<QString> empty = keychain.loadValue(QStringLiteral("user_email"));
    ASSERT_TRUE(empty.has_value());  // the empty text is a value, not a missing item
    EXPECT_TRUE(empty->isEmpty());

    keychain.deleteValue(QStringLiteral("ai_key"));
    EXPECT_EQ(keychain.loadValue(QStringLiteral("ai_key")), std::nullopt);
    EXPECT_TRUE(keychain.loadValue(QStringLiteral("user_email")).has_value());
}

TEST(MemoryKeychain, ARefusedSaveThrowsItsStatusAndKeepsThePreviousValue)
{
    MemoryKeychain keychain;
    keychain.saveValue(QStringLiteral("old"), QStringLiteral("auth_token"));
    // From here on saves throw an error carrying this status, until refuseSaves gets no value.
    keychain.refuseSaves(-25293);
    try {
        keychain.saveValue(QStringLiteral("new"), QStringLiteral("auth_token"));
        // Without this line a save that failed to throw would skip the catch block and its checks
        // unnoticed.
        ADD_FAILURE() << "the save went through";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error.kind(), KeychainError::Kind::SaveFailed);
        EXPECT_EQ(error.status(), -25293);
    }
    EXPECT_EQ(keychain.loadValue(QStringLiteral("auth_token")), QStringLiteral("old"));

    keychain.refuseSaves(std::nullopt);
    keychain.saveValue(QStringLiteral("new"), QStringLiteral("auth_token"));
    EXPECT_EQ(keychain.loadValue(QStringLiteral("auth_token")), QStringLiteral("new"));
}

}  // namespace
}  // namespace wendril
