#pragma once

// The folds of the three closing sections of a page that lists one
// container's tasks (a pillar, a project): Upcoming and Someday start open,
// Completed starts folded. Each fold is remembered per container in the
// preference store under "<kind>.<id>.upcoming.collapsed",
// ".someday.collapsed" and ".completed.collapsed", as a Bool.

#include <QString>

#include <array>
#include <optional>

namespace wendril {

class PreferenceStore;

namespace lists {

class SectionCollapse {
public:
    enum class Section { Upcoming, Someday, Completed };

    // `kind` is the key's first part, "folder" or "project".
    SectionCollapse(PreferenceStore& preferences, const QString& kind, const QString& id);

    static QString key(const QString& kind, const QString& id, Section section);

    bool isCollapsed(Section section) const { return flags_[size_t(section)]; }
    // Sets the flag and, when it changes, remembers it under the section's
    // key. Returns whether it changed.
    bool set(Section section, bool collapsed);
    // Takes every stored fold; presence counts, so a stored false unfolds
    // Completed and a missing one keeps the flag. Returns whether any changed.
    bool load();

private:
    PreferenceStore& preferences_;
    QString kind_;
    QString id_;
    std::array<bool, 3> flags_{false, false, true};
};

}  // namespace lists
}  // namespace wendril
