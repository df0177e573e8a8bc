// Command 33256 on the plan view (no menu or ribbon entry): the simplex
// grading of the field's first section on its raster, with the grid size
// dialog.
#pragma once

#include "gridlp/SimplexFieldGrading.h"

namespace kit {
class IPlanView;
}
class wxWindow;

namespace gridlpui {

inline constexpr int kCmdSimplexGradeField = 33256;

gridlp::SimplexFieldEnd OnSimplexGradeField(kit::IPlanView& view, wxWindow* parent);
void RegisterSimplexFieldGradingCommand();

}  // namespace gridlpui
