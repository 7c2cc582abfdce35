/*
 * Converts sidebar selections and panel modes to the strings they are stored by, and back. Both
 * directions share the two prefix constants, so a written container reads back as the same kind
 * and id.
 */
#include "state/SidebarSelection.h"

namespace wendril {

namespace {
const QString folderPrefix = QStringLiteral("folder:");
const QString projectPrefix = QStringLiteral("project:");
}  // namespace

QString SidebarSelection::rawValue() const
{
    switch (kind) {
    case Kind::Folder:
        return folderPrefix + id;
    case Kind::Project:
        return projectPrefix + id;
    case Kind::Page:
        break;
    }
    return SidebarPages::rawValue(page);
}

std::optional<SidebarSelection> SidebarSelection::fromRawValue(const QString& raw)
{
    if (const std::optional<SidebarPage> shown = SidebarPages::fromRawValue(raw))
        return SidebarSelection(*shown);
    // For "folder:today" the page lookup above finds nothing, and cutting the 7 characters of the
    // prefix leaves the id "today".
    if (raw.startsWith(folderPrefix))
        return folder(raw.mid(folderPrefix.size()));
    if (raw.startsWith(projectPrefix))
        return project(raw.mid(projectPrefix.size()));
    return std::nullopt;
}

namespace PanelModes {

QString rawValue(PanelMode mode)
{
    return mode == PanelMode::Pemmo ? QStringLiteral("pemmo") : QStringLiteral("detail");
}

PanelMode fromRawValue(const QString& raw)
{
    return raw == QLatin1String("pemmo") ? PanelMode::Pemmo : PanelMode::Detail;
}

}  // namespace PanelModes

}  // namespace wendril
