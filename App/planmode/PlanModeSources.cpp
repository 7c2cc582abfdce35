/*
 * Builds a row context whose addresses point at the referenced objects, not into this struct.
 */
#include "planmode/PlanModeSources.h"

#include "rows/TaskRowView.h"

namespace wendril::planmode {

rows::RowContext PlanModeSources::rows(design::DesignContext& design) const
{
    return {design, clock, calendar, &followUps, &taskActions, &drops};
}

}  // namespace wendril::planmode
