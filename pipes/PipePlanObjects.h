// The pipe network on the plan view: the layer painter that draws it (on
// the screen and on paper), and the pipes as the plan's mouse tools reach
// them (selection, node picks and drags, Delete and Esc, the insert tools'
// polylines, the Select and Trim lines and the lateral copy's guide lines).
//
// RegisterPipePlanObjects installs both, so that every plan tool controller
// gets the pipes of its job.
#pragma once

#include <functional>
#include <memory>

#include "planview/PlanTools.h"

class CBrantlowDoc;

namespace pipes {

// What the plan's pipes need of the window around the view; each is
// optional (nothing happens without it).
struct PipeViewHooks {
    // The pipe pane shown for the current pipe.
    std::function<void(CBrantlowDoc&)> showPipePane;
    // The surface the job's plan view shows, and showing one again there.
    std::function<int(CBrantlowDoc&)> currentSurface;
    std::function<void(CBrantlowDoc&, int number)> selectSurface;
};
void SetPipeViewHooks(PipeViewHooks hooks);

std::unique_ptr<planview::IPlanObjects> MakePipePlanObjects(CBrantlowDoc& doc,
                                                            planview::CPlanToolController& tools);

// Installs the pipes' layer painter and plan objects (call once at start-up).
void RegisterPipePlanObjects();
// Removes them again (tests).
void UnregisterPipePlanObjects();

}  // namespace pipes
