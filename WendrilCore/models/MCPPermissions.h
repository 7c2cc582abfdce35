#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// What the connector side shares: the permission levels of a connector's
// tools, the state of a connection, and the PATH a connector's program gets.
// All pure.
namespace wendril {

// What the user lets the assistant do with one tool of a connector.
namespace MCPPermissions {

enum class Permission { Allow, Approval, Deny };

inline constexpr std::array<Permission, 3> allCases = {Permission::Allow, Permission::Approval, Permission::Deny};

QString rawValue(Permission permission);  // "allow", "approval", "deny"
// The permission whose raw text is exactly `raw` (case-sensitive), else absent.
std::optional<Permission> fromRawValue(const QString& raw);

// Descriptions of listed tools are cut to this many user-perceived characters.
inline constexpr qsizetype descriptionLimit = 2048;

// The name as lower-case snake_case words: "deleteFile", "delete-file" and
// "DELETE_FILE" all give "delete_file", "HTTPRequest" gives "http_request".
QString snakeCased(const QString& toolName);

// The permission of a tool the user has not decided on: approval when its
// name, in snake_case words, begins with a write verb ("create_", "delete_",
// "send_", ...) or its first word is one that runs something ("exec",
// "run", "shell", "spawn", ...), else allow. Never deny: only the user
// denies.
Permission classify(const QString& toolName);

// The description, cut to `descriptionLimit` characters with nothing added.
QString capDescription(const QString& description);

}  // namespace MCPPermissions

// The connection of one connector, as the registry keeps it. Compared by
// case and, for a failure, by its text.
class MCPConnectionStatus {
public:
    enum class Kind { Failed, Connecting, Connected, Disconnected };

    // The failure text of a connector that stopped answering.
    static inline const QString notRespondingReason = QStringLiteral("Not responding \u2014 use Retry to reconnect");

    static MCPConnectionStatus failed(const QString& text) { return {Kind::Failed, text}; }
    static MCPConnectionStatus connecting() { return {Kind::Connecting, {}}; }
    static MCPConnectionStatus connected() { return {Kind::Connected, {}}; }
    static MCPConnectionStatus disconnected() { return {Kind::Disconnected, {}}; }

    Kind kind() const { return kind_; }
    bool isConnected() const { return kind_ == Kind::Connected; }
    // The failure's text (the empty text too); absent for every other state.
    std::optional<QString> errorMessage() const;

    friend bool operator==(const MCPConnectionStatus&, const MCPConnectionStatus&) = default;

private:
    MCPConnectionStatus(Kind kind, QString text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    QString text_;  // empty unless failed, so equality stays by case
};

// The PATH of a connector's program. An application started from the
// desktop gets a short PATH, without the folders where package managers put
// the programs connectors run (npx, uvx, bunx, ...).
namespace ProcessPATH {

// Where those programs usually live, in the order they are added; `home` is
// joined as it is.
QStringList candidateDirectories(const QString& home);

// `base`'s folders in their order (empty pieces dropped, repeats kept), then
// each candidate folder that is not among them yet. Folders compare as exact
// text.
QString enriched(const std::optional<QString>& base, const QString& home);

}  // namespace ProcessPATH

}  // namespace wendril
