/*
 * Prints a colour's four channels, so a failed comparison shows which one differs.
 */
#pragma once

#include "models/Theme.h"

#include <ostream>

namespace wendril {

inline void PrintTo(const RGBA& color, std::ostream* out)
{
    *out << "rgba(" << color.red << ", " << color.green << ", " << color.blue << ", " << color.alpha << ")";
}

}  // namespace wendril
