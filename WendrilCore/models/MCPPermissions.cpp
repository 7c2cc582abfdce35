/*
 * Sorts a connector's tool into a permission by its name, cuts tool descriptions and builds the
 * search path for a connector's program. A tool name is first rewritten as snake_case words, and
 * the verb tables are matched against that form only, so their entries must stay lower case. The
 * functions keep no state between calls; the base path and the home folder come from the caller.
 */
#include "models/MCPPermissions.h"

#include "coding/Graphemes.h"

#include <QSet>

namespace wendril {

namespace MCPPermissions {

namespace {
// Names of tools that change something, tried in this order.
constexpr std::array<const char*, 50> writeVerbPrefixes = {"create_", "update_", "delete_", "send_", "post_",
    "write_", "remove_", "modify_", "add_", "set_", "put_", "patch_", "edit_", "insert_", "append_", "move_", "copy_",
    "clear_", "reset_", "drop_", "save_", "store_", "upload_", "publish_", "apply_", "execute_", "run_", "cancel_",
    "complete_", "mark_", "archive_", "restore_", "install_", "uninstall_", "register_", "start_", "stop_", "kill_",
    "close_", "merge_", "push_", "commit_", "revert_", "enable_", "disable_", "toggle_", "grant_", "revoke_",
    "invite_", "assign_"};
// A first word that runs something: such a tool asks first like a write.
constexpr std::array<const char*, 7> executionVerbs = {"exec", "execute", "run", "eval", "shell", "spawn", "kill"};
}  // namespace

QString rawValue(Permission permission)
{
    switch (permission) {
    case Permission::Allow: return QStringLiteral("allow");
    case Permission::Approval: return QStringLiteral("approval");
    case Permission::Deny: return QStringLiteral("deny");
    }
    return {};
}

std::optional<Permission> fromRawValue(const QString& raw)
{
    // Searching through rawValue keeps the texts in one place. A new permission must also join
    // allCases, or its text would be written but not read back.
    for (Permission permission : allCases) {
        if (rawValue(permission) == raw)
            return permission;
    }
    return std::nullopt;
}

QString snakeCased(const QString& toolName)
{
    QString words;
    words.reserve(toolName.size() + 4);
    for (qsizetype i = 0; i < toolName.size(); ++i) {
        const QChar c = toolName.at(i);
        // The capital in "Delete-File" follows a hyphen, which is neither lower nor upper case, so
        // no second underscore is added.
        if (c == QLatin1Char('-')) {
            words += QLatin1Char('_');
            continue;
        }
        // The index test guards the look back at the previous character and keeps a leading
        // capital from producing a leading underscore.
        if (c.isUpper() && i > 0) {
            const QChar before = toolName.at(i - 1);
            const bool afterLower = before.isLower() || before.isDigit();
            // The last capital of an acronym starts the next word: "HTTPRequest".
            const bool endsAcronym = before.isUpper() && i + 1 < toolName.size() && toolName.at(i + 1).isLower();
            if (afterLower || endsAcronym)
                words += QLatin1Char('_');
        }
        words += c;
    }
    return words.toLower();
}

Permission classify(const QString& toolName)
{
    const QString words = snakeCased(toolName);
    // The underscore in each prefix makes the verb a whole word: "settings_list" does not match
    // "set_".
    for (const char* prefix : writeVerbPrefixes) {
        if (words.startsWith(QLatin1String(prefix)))
            return Permission::Approval;
    }
    // Without an underscore the section is the whole name, so a bare "run" is caught here although
    // "run_" missed it. The comparison is exact: "evaluate_x" does not count as "eval".
    const QString firstWord = words.section(QLatin1Char('_'), 0, 0);
    for (const char* verb : executionVerbs) {
        if (firstWord == QLatin1String(verb))
            return Permission::Approval;
    }
    return Permission::Allow;
}

QString capDescription(const QString& description)
{
    // Every character takes at least one code unit: a short text cannot be
    // over the limit.
    if (description.size() <= descriptionLimit)
        return description;
    const QList<qsizetype> ends = Graphemes::ends(description);
    if (ends.size() <= descriptionLimit)
        return description;
    // Index 2047 holds the end of the 2048th character, so the cut never splits a character made
    // of several code units.
    return description.left(ends.at(descriptionLimit - 1));
}

}  // namespace MCPPermissions

std::optional<QString> MCPConnectionStatus::errorMessage() const
{
    if (kind_ != Kind::Failed)
        return std::nullopt;
    return text_;
}

namespace ProcessPATH {

QStringList candidateDirectories(const QString& home)
{
    return {QStringLiteral("/opt/homebrew/bin"), QStringLiteral("/usr/local/bin"),
        home + QStringLiteral("/.local/share/mise/shims"), home + QStringLiteral("/.volta/bin"),
        home + QStringLiteral("/.bun/bin"), home + QStringLiteral("/.deno/bin"), home + QStringLiteral("/.local/bin")};
}

QString enriched(const std::optional<QString>& base, const QString& home)
{
    // An absent base gives an empty list, leaving just the candidates. Candidates are appended, so
    // folders already in the base win the lookup: "/usr/bin::/usr/local/bin" becomes
    // "/usr/bin:/usr/local/bin:/opt/homebrew/bin" and so on.
    QStringList folders = base.value_or(QString()).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QSet<QString> seen(folders.cbegin(), folders.cend());
    for (const QString& candidate : candidateDirectories(home)) {
        if (seen.contains(candidate))
            continue;
        folders << candidate;
        seen.insert(candidate);
    }
    return folders.join(QLatin1Char(':'));
}

}  // namespace ProcessPATH

}  // namespace wendril
