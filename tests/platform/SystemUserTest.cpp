/*
 * Checks SystemUser::fullName against a table of gecos and login pairs, where each row runs as its
 * own test. The fixture holds no state, so a new case needs only a new row.
 */
#include "platform/SystemUser.h"

#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

struct AccountCase {
    std::string name;
    const char* gecos;
    const char* login;
    QString fullName;
};

class AccountFullName : public testing::TestWithParam<AccountCase> {};

TEST_P(AccountFullName, IsTheGecosNameUpToTheFirstCommaElseTheLogin)
{
    // Both inputs may be null: a null gecos falls back to the login like an empty one, and with
    // both null the result is an empty string.
    EXPECT_EQ(SystemUser::fullName(GetParam().gecos, GetParam().login), GetParam().fullName);
}

INSTANTIATE_TEST_SUITE_P(SystemUser, AccountFullName,
    testing::Values(AccountCase{"plain_name", "Jane Doe", "jane", "Jane Doe"},
        AccountCase{"name_with_office_fields", "Jane Doe,Room 4,555-0100,,", "jane", "Jane Doe"},
        AccountCase{"spaces_around_the_name", "  Jane Doe ,Room 4", "jane", "Jane Doe"},
        AccountCase{"non_ascii_name", "Zoë Ångström,,,", "zoe", QStringLiteral("Zoë Ångström")},
        AccountCase{"empty_gecos", "", "jane", "jane"},
        AccountCase{"only_office_fields", ",Room 4,,", "jane", "jane"},
        AccountCase{"no_gecos", nullptr, "jane", "jane"},
        AccountCase{"nothing_at_all", nullptr, nullptr, ""}),
    test::RowName());

}  // namespace
}  // namespace wendril
