/*
 * Picks which display variable to test from the platform name, without connecting to a display
 * server.
 */
#include "shell/ProgramEntry.h"

#include <cstdlib>
#include <cstring>

namespace wendril {

namespace {

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

bool ProgramEntry::hasDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool x11 = isSet("DISPLAY");
    const bool wayland = isSet("WAYLAND_DISPLAY");
    if (!platform || !*platform)
        return x11 || wayland;
    // Only the start of the name is compared, so "wayland-egl" counts as wayland, just as
    // "wayland" does.
    if (std::strncmp(platform, "xcb", 3) == 0)
        return x11;
    if (std::strncmp(platform, "wayland", 7) == 0)
        return wayland;
    // offscreen, minimal, vnc, eglfs, linuxfb: no display server needed.
    return true;
}

}  // namespace wendril
