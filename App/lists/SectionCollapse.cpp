/*
 * Keeps three fold flags in memory and writes each change through to the preference store; `load`
 * goes through `set`, so both use the same test for a change.
 */
#include "lists/SectionCollapse.h"

#include "platform/PreferenceStore.h"

namespace wendril::lists {

SectionCollapse::SectionCollapse(PreferenceStore& preferences, const QString& kind, const QString& id)
    : preferences_(preferences), kind_(kind), id_(id)
{
}

QString SectionCollapse::key(const QString& kind, const QString& id, Section section)
{
    // Indexed by the Section value, so the order must follow the enum: Someday is 1 and gives
    // ".someday.collapsed".
    static const char* const suffixes[] = {".upcoming.collapsed", ".someday.collapsed", ".completed.collapsed"};
    return kind + QLatin1Char('.') + id + QLatin1String(suffixes[size_t(section)]);
}

bool SectionCollapse::set(Section section, bool collapsed)
{
    bool& flag = flags_[size_t(section)];
    if (flag == collapsed)
        return false;
    flag = collapsed;
    preferences_.setValue(key(kind_, id_, section), collapsed);
    return true;
}

bool SectionCollapse::load()
{
    bool changed = false;
    // `set` stands left of `||` so that it still runs after an earlier section has changed.
    for (const Section section : {Section::Upcoming, Section::Someday, Section::Completed})
        if (const std::optional<bool> stored = preferences_.boolean(key(kind_, id_, section)))
            changed = set(section, *stored) || changed;
    return changed;
}

}  // namespace wendril::lists
