#pragma once

// What the program decides before any Qt object exists.

namespace wendril::ProgramEntry {

// The one sentence printed when there is no display to open windows on.
inline constexpr const char* noDisplaySentence =
    "wendril needs a graphical display and none was found; to use your planner from a terminal, run "
    "wendril-mcp --db-path <file> instead.\n";
inline constexpr int noDisplayStatus = 2;

// Whether windows can be shown: a platform named in QT_QPA_PLATFORM that
// needs no display server (offscreen and the like), or a display server
// named by DISPLAY or WAYLAND_DISPLAY for the platform that uses it.
// Reads only the process environment.
bool hasDisplay();

}  // namespace wendril::ProgramEntry
