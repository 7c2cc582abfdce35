#pragma once

#include <QString>

#include <optional>

namespace wendril::SkillLoader {

// One skill found in a skills folder: a Markdown instruction set whose front
// matter names it and says what it is for.
struct DiscoveredSkill {
    QString id;  // the source folder, a colon and the name
    QString name;
    QString description;
    std::optional<QString> when;  // when to use it, if the skill says
    QString bodyPath;             // the Markdown file that holds it
    QString sourceFolder;

    friend bool operator==(const DiscoveredSkill&, const DiscoveredSkill&) = default;
};

}  // namespace wendril::SkillLoader
