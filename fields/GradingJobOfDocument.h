// A job document as the grading engine sees it. The plan view adds its own
// settings (grids, node placement, report lines, the field pane) to what this
// gives.
#pragma once

#include "fields/SectionGrading.h"

class CBrantlowDoc;

namespace fields {

// The document's points, attributes, layers, field, working model and unit.
// The field or model are null when the job has no such part.
GradingJob GradingJobOf(CBrantlowDoc& doc);

}  // namespace fields
