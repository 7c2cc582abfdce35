#pragma once

#include <QtGlobal>

namespace wendril {

// A range of a note's text in UTF-16 units, the unit QString and the text
// widgets count in.
struct NotesRange {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    friend bool operator==(const NotesRange&, const NotesRange&) = default;
};

}  // namespace wendril
