/*
 * Exercises the rules for tools and the processes behind them: which tool names need approval, how
 * descriptions are shortened, what a connection status reports and how a search path is filled up.
 * Inputs with many variants run as parameterised tables, where a row holds an input and its exact
 * expected result. The name tests go together: classify is checked on whole tool names, and
 * snakeCased on the splitting that explains why "deleteFile" and "delete_file" get the same
 * answer. The path tests share one made-up home folder and one candidate list, so a change to that
 * list reaches the expected paths as well.
 */
#include "models/MCPPermissions.h"

#include "coding/Graphemes.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using MCPPermissions::Permission;

// Each of the fifty verbs, written out here rather than read from the code,
// so that a verb dropped from the list or misspelt there fails a row.
class EveryWriteVerb : public testing::TestWithParam<const char*> {};

// For "create_" the three tools are "create_item", "CREATE_ITEM" and "create_a_b". The match
// therefore has to ignore case and look at the start of the name, whatever number of words
// follows.
TEST_P(EveryWriteVerb, AsksForApprovalInEveryCase)
{
    const QString prefix = QString::fromLatin1(GetParam());
    for (const QString& tool : {prefix + "item", prefix.toUpper() + "ITEM", prefix + "a_b"})
        EXPECT_EQ(MCPPermissions::classify(tool), Permission::Approval) << tool.toStdString();
}

INSTANTIATE_TEST_SUITE_P(MCPPermissions, EveryWriteVerb,
    testing::Values("create_", "update_", "delete_", "send_", "post_", "write_", "remove_", "modify_", "add_", "set_",
        "put_", "patch_", "edit_", "insert_", "append_", "move_", "copy_", "clear_", "reset_", "drop_", "save_",
        "store_", "upload_", "publish_", "apply_", "execute_", "run_", "cancel_", "complete_", "mark_", "archive_",
        "restore_", "install_", "uninstall_", "register_", "start_", "stop_", "kill_", "close_", "merge_", "push_",
        "commit_", "revert_", "enable_", "disable_", "toggle_", "grant_", "revoke_", "invite_", "assign_"),
    [](const testing::TestParamInfo<const char*>& info) {
        // "create_" gives the test name "create". GoogleTest requires names within one
        // instantiation to be unique, so a verb entered twice stops the run instead of passing
        // unnoticed. An empty entry is not allowed either, as pop_back needs at least one
        // character.
        std::string name = info.param;
        name.pop_back();
        return name;
    });

// One tool name and the permission classify must return for it.
struct ClassifyRow {
    std::string name;
    QString tool;
    Permission permission;
};

class Classify : public testing::TestWithParam<ClassifyRow> {};

// The expected value comes from the row, so the names that stay at Allow are checked here too.
TEST_P(Classify, WriteVerbsAskForApproval)
{
    EXPECT_EQ(MCPPermissions::classify(GetParam().tool), GetParam().permission) << GetParam().tool.toStdString();
}

// The underscore that ends a verb is part of the match. "addressBook" splits to "address_book",
// which does not start with "add_", and "Delete" becomes plain "delete", which lacks the
// underscore; both stay at Allow. Words that run something are compared as a whole first word
// instead: "shell" and "Run" ask on their own, while "shellcheck_report" does not, because its
// first word is "shellcheck". A verb later in the name, as in "get_eval", has no effect.
INSTANTIATE_TEST_SUITE_P(MCPPermissions, Classify,
    testing::Values(ClassifyRow{"SnakeCaseWrite", "create_task", Permission::Approval},
        ClassifyRow{"CapitalisedSnakeCase", "Create_Task", Permission::Approval},
        ClassifyRow{"ResetPassword", "reset_password", Permission::Approval},
        ClassifyRow{"UpperCaseSnakeCase", "ASSIGN_ISSUE", Permission::Approval},
        ClassifyRow{"BarePrefix", "assign_", Permission::Approval},
        ClassifyRow{"LastPrefixInTheList", "invite_member", Permission::Approval},
        // Names in other cases are split into words first.
        ClassifyRow{"CamelCaseDelete", "deleteFile", Permission::Approval},
        ClassifyRow{"CamelCaseSend", "sendMessage", Permission::Approval},
        ClassifyRow{"PascalCase", "CreateTask", Permission::Approval},
        ClassifyRow{"KebabCase", "delete-file", Permission::Approval},
        ClassifyRow{"KebabCaseCapitalised", "Send-Message", Permission::Approval},
        ClassifyRow{"AcronymFirst", "POSTComment", Permission::Approval},
        ClassifyRow{"ReadSnakeCase", "list_tasks", Permission::Allow},
        ClassifyRow{"VerbWithoutWord", "create", Permission::Allow},
        ClassifyRow{"CamelCaseVerbAlone", "Delete", Permission::Allow},
        ClassifyRow{"VerbInsideAWord", "get_created_items", Permission::Allow},
        ClassifyRow{"PrefixOfALongerWord", "runner_status", Permission::Allow},
        ClassifyRow{"AddressIsNotAdd", "addressBook", Permission::Allow},
        ClassifyRow{"SetupIsNotSet", "setup-guide", Permission::Allow},
        ClassifyRow{"VerbLast", "settings_get", Permission::Allow},
        ClassifyRow{"CamelCaseRead", "getCreatedItems", Permission::Allow},
        ClassifyRow{"KebabCaseRead", "list-files", Permission::Allow},
        ClassifyRow{"Empty", "", Permission::Allow},
        // A first word that runs something asks, also on its own.
        ClassifyRow{"ExecCommand", "exec_command", Permission::Approval},
        ClassifyRow{"EvalCamelCase", "evalExpression", Permission::Approval},
        ClassifyRow{"ShellAlone", "shell", Permission::Approval},
        ClassifyRow{"SpawnKebab", "spawn-process", Permission::Approval},
        ClassifyRow{"RunAlone", "Run", Permission::Approval},
        ClassifyRow{"KillAlone", "kill", Permission::Approval},
        ClassifyRow{"ExecuteAlone", "Execute", Permission::Approval},
        ClassifyRow{"ExecutionVerbInsideAWord", "shellcheck_report", Permission::Allow},
        ClassifyRow{"ExecutionVerbLast", "get_eval", Permission::Allow}),
    test::RowName());

TEST(MCPPermissions, SnakeCasedSplitsCamelAcronymsAndHyphens)
{
    EXPECT_EQ(MCPPermissions::snakeCased("deleteFile"), "delete_file");
    EXPECT_EQ(MCPPermissions::snakeCased("delete-file"), "delete_file");
    EXPECT_EQ(MCPPermissions::snakeCased("DELETE_FILE"), "delete_file");
    // A run of capitals stays one word up to the capital that begins the next: "HTTP" and
    // "Request", not "h_t_t_p".
    EXPECT_EQ(MCPPermissions::snakeCased("HTTPRequest"), "http_request");
    // A digit stays with the letter before it and the next capital opens a new word, so "V2Items"
    // gives "v2_items".
    EXPECT_EQ(MCPPermissions::snakeCased("getV2Items"), "get_v2_items");
    // The underscore already there is not doubled by the capital after it.
    EXPECT_EQ(MCPPermissions::snakeCased("Create_Task"), "create_task");
}

TEST(MCPPermissions, RawValuesRoundTripAndOnlyExactTextsParse)
{
    for (Permission permission : MCPPermissions::allCases)
        EXPECT_EQ(MCPPermissions::fromRawValue(MCPPermissions::rawValue(permission)), permission);
    EXPECT_EQ(MCPPermissions::rawValue(Permission::Approval), "approval");
    // Neither case nor surrounding space is forgiven. Unknown text gives nullopt rather than some
    // default permission, so the caller has to decide what that means.
    EXPECT_EQ(MCPPermissions::fromRawValue("Deny"), std::nullopt);
    EXPECT_EQ(MCPPermissions::fromRawValue(" allow"), std::nullopt);
    EXPECT_EQ(MCPPermissions::fromRawValue(""), std::nullopt);
}

TEST(MCPPermissions, DescriptionsAreCutByCharactersNotBytes)
{
    // Exactly at the limit of 2,048 characters, where nothing may be cut; the next check goes one
    // over.
    const QString exact(2048, QLatin1Char('d'));
    EXPECT_EQ(MCPPermissions::capDescription(exact), exact);
    EXPECT_EQ(MCPPermissions::capDescription(exact + QLatin1Char('x')), exact);
    EXPECT_EQ(MCPPermissions::capDescription(QString()), QString());

    // 2,048 emoji: 4,096 UTF-16 units and far more bytes, yet not too long.
    QString emoji;
    for (int i = 0; i < 2048; ++i)
        emoji += QStringLiteral("\U0001F600");
    EXPECT_EQ(MCPPermissions::capDescription(emoji), emoji);
    // One more is cut whole, never half a surrogate pair.
    const QString longer = emoji + QStringLiteral("\U0001F44D\U0001F3FD");
    // The thumb and its skin tone are two code points but one character, number 2,049, so both go.
    EXPECT_EQ(MCPPermissions::capDescription(longer), emoji);
    // A flag counts as one character.
    const QString flags = QString(2047, QLatin1Char('a')) + QStringLiteral("\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA");
    // Each flag is two code points and four UTF-16 units. The 2,047 letters and the first flag
    // make 2,048 characters, although the string is 2,051 units long; the second flag is dropped
    // whole.
    EXPECT_EQ(MCPPermissions::capDescription(flags), QString(2047, QLatin1Char('a')) + QStringLiteral("\U0001F1EB\U0001F1F7"));
    EXPECT_EQ(Graphemes::count(MCPPermissions::capDescription(flags)), 2048);
}

TEST(MCPConnectionStatus, CasesTellConnectionAndError)
{
    EXPECT_TRUE(MCPConnectionStatus::connected().isConnected());
    for (const MCPConnectionStatus& status : {MCPConnectionStatus::connecting(), MCPConnectionStatus::disconnected(),
             MCPConnectionStatus::failed("boom")})
        EXPECT_FALSE(status.isConnected());
    for (const MCPConnectionStatus& status :
        {MCPConnectionStatus::connecting(), MCPConnectionStatus::connected(), MCPConnectionStatus::disconnected()})
        EXPECT_EQ(status.errorMessage(), std::nullopt);

    // A failure without text still carries a message, an empty one. Callers can thus tell it from
    // the states that return nullopt.
    EXPECT_EQ(MCPConnectionStatus::failed("").errorMessage(), std::optional<QString>(QString()));
    EXPECT_EQ(MCPConnectionStatus::failed(MCPConnectionStatus::notRespondingReason).errorMessage(),
        std::optional<QString>("Not responding \u2014 use Retry to reconnect"));
    EXPECT_NE(MCPConnectionStatus::failed("a"), MCPConnectionStatus::failed("b"));
    EXPECT_EQ(MCPConnectionStatus::failed("a"), MCPConnectionStatus::failed("a"));
    // Kind counts in the comparison as well as text, so an empty failure is not mistaken for a
    // plain disconnect.
    EXPECT_NE(MCPConnectionStatus::failed(""), MCPConnectionStatus::disconnected());
    EXPECT_NE(MCPConnectionStatus::connecting(), MCPConnectionStatus::connected());
}

const QString home = QStringLiteral("/home/ada");
// Order matters, because the tests compare this list and the joined path position by position. The
// first two folders are fixed; the other five lie below the home folder.
const QStringList candidates{"/opt/homebrew/bin", "/usr/local/bin", "/home/ada/.local/share/mise/shims",
    "/home/ada/.volta/bin", "/home/ada/.bun/bin", "/home/ada/.deno/bin", "/home/ada/.local/bin"};

TEST(ProcessPATH, CandidatesFollowTheHomeFolder)
{
    EXPECT_EQ(ProcessPATH::candidateDirectories(home), candidates);
}

// A base of nullopt stands for no path at all, as opposed to an empty one. The expected folders
// are listed singly and joined with colons in the test.
struct PathRow {
    std::string name;
    std::optional<QString> base;
    QStringList expected;
};

class Enriched : public testing::TestWithParam<PathRow> {};

TEST_P(Enriched, KeepsTheBaseAndAppendsMissingCandidates)
{
    EXPECT_EQ(ProcessPATH::enriched(GetParam().base, home), GetParam().expected.join(QLatin1Char(':')));
}

// For "/usr/bin::/bin:/usr/local/bin" the empty piece goes, the three folders keep their order,
// and six of the seven candidates follow, since /usr/local/bin is there already. On Unix an empty
// piece in PATH means the current directory, so leaving it in would change where programs are
// looked up. Folders are compared as text: "/usr/local/bin/" does not count as "/usr/local/bin",
// and both end up in the result. Repeats already in the base are left alone.
INSTANTIATE_TEST_SUITE_P(ProcessPATH, Enriched,
    testing::Values(PathRow{"NoBase", std::nullopt, candidates},
        PathRow{"EmptyBase", QString(), candidates},
        PathRow{"OnlyColons", QStringLiteral("::"), candidates},
        PathRow{"EmptyPieceDroppedAndCandidateNotRepeated", QStringLiteral("/usr/bin::/bin:/usr/local/bin"),
            QStringList{"/usr/bin", "/bin", "/usr/local/bin", "/opt/homebrew/bin", "/home/ada/.local/share/mise/shims",
                "/home/ada/.volta/bin", "/home/ada/.bun/bin", "/home/ada/.deno/bin", "/home/ada/.local/bin"}},
        PathRow{"RepeatsInTheBaseStay", QStringLiteral("/bin:/bin"), QStringList{"/bin", "/bin"} + candidates},
        PathRow{"TrailingSlashIsAnotherFolder", QStringLiteral("/usr/local/bin/"),
            QStringList{"/usr/local/bin/"} + candidates},
        PathRow{"AllCandidatesPresent", candidates.join(QLatin1Char(':')), candidates}),
    test::RowName());

}  // namespace
}  // namespace wendril
