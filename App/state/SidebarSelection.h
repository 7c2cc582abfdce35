#pragma once

#include "viewlogic/SidebarPage.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace wendril {

// The page the main window's centre shows: a pillar, a project or one of the
// ten fixed pages. Its string form ("folder:<id>", "project:<id>" or the
// page's name) is what it is compared, hashed and stored by, so a pillar
// whose id is "today" is still not the Today page.
struct SidebarSelection {
    enum class Kind { Folder, Project, Page };

    Kind kind = Kind::Page;
    SidebarPage page = SidebarPage::Today;  // read only for `Page`
    QString id;                             // read only for `Folder` and `Project`

    SidebarSelection() = default;
    SidebarSelection(SidebarPage shown) : page(shown) {}  // NOLINT: a page is a selection

    static SidebarSelection folder(const QString& id) { return {Kind::Folder, id}; }
    static SidebarSelection project(const QString& id) { return {Kind::Project, id}; }

    QString rawValue() const;
    // The ten page names exactly (case-sensitive), else "folder:" or
    // "project:" followed by any id, the empty one too; nothing else.
    static std::optional<SidebarSelection> fromRawValue(const QString& raw);

    bool isPage(SidebarPage shown) const { return kind == Kind::Page && page == shown; }
    bool isContainer() const { return kind != Kind::Page; }

    friend bool operator==(const SidebarSelection& a, const SidebarSelection& b) { return a.rawValue() == b.rawValue(); }

private:
    SidebarSelection(Kind k, const QString& containerId) : kind(k), id(containerId) {}
};

inline size_t qHash(const SidebarSelection& selection, size_t seed = 0)
{
    return qHash(selection.rawValue(), seed);
}

// The right-hand panel's mode while one task is selected: its details or the
// assistant for that task. Kept as its raw string; any other string reads as
// the details.
enum class PanelMode { Detail, Pemmo };

namespace PanelModes {

QString rawValue(PanelMode mode);
PanelMode fromRawValue(const QString& raw);

}  // namespace PanelModes

}  // namespace wendril
