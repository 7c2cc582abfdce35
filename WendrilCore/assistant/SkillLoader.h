#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace wendril {

// One folder of skills, as the user's settings keep it (a JSON array under
// "settings.skillSources").
struct SkillSource {
    QString path;  // absolute
    bool enabled = true;
    bool isAutoDetected = false;

    // {"path", "enabled", "isAutoDetected"}, all required.
    QJsonObject toJson() const;
    // Absent unless all three keys hold values of their types.
    static std::optional<SkillSource> fromJson(const QJsonObject& object);

    friend bool operator==(const SkillSource&, const SkillSource&) = default;
};

// Skills: Markdown instruction sets in folders on disk. Their YAML front
// matter names them and says when to use them; the assistant lists them in
// its prompt and loads a body only when a request matches. Finding skills
// never fails: whatever cannot be read or parsed is left out, with a log
// line for a file that is no regular file, larger than 1 MB, not UTF-8, or
// whose front matter is invalid YAML, larger than 64 KB, nested more than 64
// deep or holding more than 64 aliases.
namespace SkillLoader {

// One skill found in a skills folder.
struct DiscoveredSkill {
    QString id;  // the source folder, a colon and the name
    QString name;
    QString description;
    std::optional<QString> when;  // when to use it, if the skill says
    QString bodyPath;             // the Markdown file that holds it
    QString sourceFolder;

    // The id the user's on/off choice is kept under: for a cached agent
    // plugin the plugin's folder instead of the source folder, so the choice
    // survives the plugin's next version; else the source folder. Then a
    // colon and the name.
    QString stableId() const;

    friend bool operator==(const DiscoveredSkill&, const DiscoveredSkill&) = default;
};

// A skill file that could not be read: not a regular file, larger than
// the limit, or not UTF-8 text. `reason` is a clause such as "it is not a
// regular file".
class ReadError : public std::runtime_error {
public:
    ReadError(const QString& path, const QString& reason);
    const QString& path() const { return path_; }

private:
    QString path_;
};

// The folders found under `home`, in order: "/.claude/skills" when it
// exists, "/Documents/Wendril/skills" always, then the "skills" folder of
// the newest version (last by name) of every cached agent plugin under
// "/.claude/plugins/cache/<marketplace>/<plugin>/". Each keeps the enabled
// flag stored for exactly its path; without one the user's own two folders
// start enabled and plugin folders start disabled, because their text is
// someone else's.
std::vector<SkillSource> autoDetectSources(const std::vector<SkillSource>& storedSources, const QString& home);

// The skills of one folder, one level deep: each sub-folder holding
// "SKILL.md", and each other ".md" file but "README.md". Entries in name
// order; a file reached twice through symbolic links is listed once.
std::vector<DiscoveredSkill> discoverSkills(const QString& folder);

// The skills of the enabled sources, in order; a file reached from two
// sources (its path standardized) is listed from the first.
std::vector<DiscoveredSkill> discoverAll(const std::vector<SkillSource>& sources);

// The skill described by the text's front matter: the lines between a first
// line of "---" and the next such line (spaces and tabs around allowed), a
// YAML mapping with non-empty strings "name" and "description" and
// optionally "when" (else "whenToUse"). Absent for anything else.
std::optional<DiscoveredSkill> parseFrontmatter(const QString& content, const QString& filePath);

// The instructions: what follows the front matter, trimmed, or the whole
// text unchanged when it has none. Reads the file unless `content` is given;
// throws ReadError when it cannot.
QString loadBody(const QString& path, const std::optional<QString>& content = std::nullopt);

}  // namespace SkillLoader

}  // namespace wendril
