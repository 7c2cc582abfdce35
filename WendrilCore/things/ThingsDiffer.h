#pragma once

#include "things/ThingsModel.h"

#include <optional>

namespace wendril {

// Turns snapshots into change sets against one remembered baseline, kept in
// memory only. A row changed when its modification date, status or trash
// flag differs; areas and headings travel whole in every diff.
class ThingsDiffer {
public:
    // Without a baseline everything is created. With `advance`, `current`
    // becomes the baseline afterwards.
    ThingsDiff diff(const ThingsSnapshot& current, bool advance);
    void advance(const ThingsSnapshot& to);
    void reset();
    bool hasBaseline() const { return previous_.has_value(); }

private:
    std::optional<ThingsSnapshot> previous_;
};

}  // namespace wendril
