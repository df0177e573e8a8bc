// The surface dialog commands: 32792 "Surface Parameters" opens the surface
// property sheet on its surface page, 33384 "Surface Colors" on its colours
// page.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class CBrantlowDoc;
class wxView;

namespace surfaceui {

class SheetView;

inline constexpr int kCommandSurfaceParameters = 32792;
inline constexpr int kCommandSurfaceColors = 33384;

// The plan view adapts itself for the sheet (current surface, contour
// interpolation, repaint) and hands over its selected point numbers. Without
// a provider, or when it answers null, the sheet goes through the plan view
// binding of the surface commands when the view is a plan view, else it
// works on the document's current surface; the selection is then empty.
using SheetViewProvider = std::function<SheetView*(wxView* view)>;
using SelectedPointsProvider =
    std::function<std::vector<std::int32_t>*(CBrantlowDoc& doc, wxView* view)>;
void SetSheetViewProvider(SheetViewProvider provider);
void SetSelectedPointsProvider(SelectedPointsProvider provider);

void RegisterSurfaceDialogCommands();

}  // namespace surfaceui
