#pragma once

// The drop behaviour every Planner target shares (grid slots, column and
// project headers, the backlog area): the rows' task drop target, filled
// with the accent at the target's own opacity while a drag hovers, telling
// the owner when one comes over it and when it goes, and keeping the target
// lit until the owner has answered the drop.

#include "rows/TaskDropTarget.h"

namespace wendril::planmode {

// Owned by `target`. A `fillOpacity` of 0 leaves the drawing to the target.
rows::TaskDropTarget* planDropTarget(QWidget* target, design::DesignContext& context, double fillOpacity,
    rows::TaskDropTarget::Targeted onTargeted, rows::TaskDropTarget::Handler onDrop);

}  // namespace wendril::planmode
