// The plan's shading layer: the current surface's triangles coloured by its
// shading mode and bands, and the legend of the bands with their areas.
//
// On the screen the legend stands in the top-left corner (DIPs); on paper it
// stands at the surface's legend easting and northing, the highest band
// first, in page units of 0.1 mm.
#pragma once

#include <cstdint>
#include <vector>

#include "planview/PlanLayers.h"
#include "surface/ShadeBands.h"

class CSurfaceParams;
class CSurfaceParamsList;

namespace planview {

// Draws the shading and, when asked for, the legend. False, with nothing
// drawn, without a surface list, without the current surface's parameters,
// with "Surface Colors" off or without bands; otherwise whether a triangle
// or piece was filled. The engine's result (areas per band) goes to *result
// when given.
bool ShadeSurface(PlanLayerContext& context, surface::ShadeResult* result = nullptr);

// The legends, drawn with the canvas transform reset (screen) or through the
// context's conversion (paper).
void DrawScreenLegend(platform::Canvas& canvas,
                      const std::vector<surface::SurfaceColourBand>& bands,
                      const std::vector<double>& areas, bool withArea);
void DrawPaperLegend(platform::Canvas& canvas, const ViewConversion& conversion, double easting,
                     double northing, const std::vector<surface::SurfaceColourBand>& bands,
                     const std::vector<double>& areas, bool withArea);

// Registers the painter of PlanLayer::Shading.
void RegisterShadingLayers();

}  // namespace planview
