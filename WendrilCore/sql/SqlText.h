#pragma once

#include <QString>

namespace wendril::SqlText {

// "?, ?, ?": one placeholder per value of an IN list, so the values travel
// as bound arguments.
QString placeholders(qsizetype count);

}  // namespace wendril::SqlText
