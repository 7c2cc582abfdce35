/*
 * GoogleTest finds PrintTo by argument lookup, so failed checks show the JSON text.
 */
#pragma once

#include "services/ExportJSON.h"

#include <ostream>

namespace wendril {

inline void PrintTo(const ExportJSON& value, std::ostream* out)
{
    QByteArray text;
    value.write(text);
    *out << text.toStdString();
}

}  // namespace wendril
