/*
 * Packs the caller's opacity and callbacks into the options of a new rows::TaskDropTarget, with
 * the hover set to end after the drop and not before it.
 */
#include "planmode/PlanDropTarget.h"

namespace wendril::planmode {

rows::TaskDropTarget* planDropTarget(QWidget* target, design::DesignContext& context, double fillOpacity,
    rows::TaskDropTarget::Targeted onTargeted, rows::TaskDropTarget::Handler onDrop)
{
    rows::TaskDropTarget::Options options;
    options.fillOpacity = fillOpacity;
    options.onTargeted = std::move(onTargeted);
    options.endsHover = rows::TaskDropTarget::EndsHover::AfterDrop;
    return new rows::TaskDropTarget(target, context, std::move(options), std::move(onDrop));
}

}  // namespace wendril::planmode
