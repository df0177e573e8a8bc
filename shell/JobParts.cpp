/*
 * Hands over to each subsystem's own register function in a fixed sequence; nothing is kept or
 * checked here, so a subsystem joins by a call at its place.
 */
#include "shell/JobParts.h"

#include "drains/DrainJobPart.h"
#include "fields/FieldJobPart.h"
#include "hydrology/HydrologyJobParts.h"
#include "pipes/PipeJobParts.h"
#include "planview/BackgroundImage.h"
#include "surface/SurfaceJobParts.h"

namespace shell {

void RegisterJobParts()
{
    surface::RegisterSurfaceJobParts();
    fields::RegisterFieldJobPart();
    drains::RegisterDrainJobPart();
    hydrology::RegisterHydrologyJobParts();
    pipes::RegisterPipeJobParts();
    planview::RegisterBackgroundImagesJobPart();
}

}  // namespace shell
