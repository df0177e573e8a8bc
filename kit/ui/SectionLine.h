// The program's section line: drawn by Define Section (or set from a drain
// or an outlet) on a plan view, shown along its length by the profile
// window. The frame's one line, held here so that the plan views and the
// profile window share it without naming the frame.
#pragma once

#include "planview/SectionLine.h"

namespace kit {

planview::SectionLine& GetSectionLine();

}  // namespace kit
