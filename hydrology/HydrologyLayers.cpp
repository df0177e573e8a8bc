/*
 * Paints the document's outlets, stops and bank alignments on the plan. Registration hands the
 * plan view one function per layer; when called, a painter fetches its list from the context's
 * document and draws it on the context's canvas through its transform.
 */
#include "hydrology/HydrologyLayers.h"

#include "hydrology/AllwayOutlet.h"
#include "hydrology/AllwayStop.h"
#include "hydrology/BankAlignment.h"
#include "hydrology/HydrologyJobParts.h"
#include "planview/PlanLayers.h"
#include "platform/Canvas.h"

namespace hydrology {

namespace {

void PaintOutlets(planview::PlanLayerContext& c)
{
    const CAllwayOutletList* outlets = GetOutlets(c.doc);
    // A document made before the parts were registered has no list; the layer then stays empty.
    if (!outlets) return;
    outlets->Draw(c.canvas, c.conversion.transform);
    const platform::Font font("Arial", c.textHeight);
    for (const auto& o : outlets->outlets) {
        // The name hangs on the first node, so an outlet without nodes gets none.
        if (o->nodes.empty()) continue;
        const auto p = c.conversion.transform.TransformPoint(o->nodes[0].x, o->nodes[0].y);
        // The outlets' colour number 255 read as 0xRRGGBB: blue.
        c.canvas.DrawText(p.x, p.y, o->name, font, platform::MakeColour(0, 0, 255));
    }
}

void PaintStops(planview::PlanLayerContext& c)
{
    if (const CAllwayStopList* stops = GetStops(c.doc))
        stops->Draw(c.canvas, c.conversion.transform);
}

// Bank alignments black, stop lines blue (their colour numbers).
void PaintBanks(planview::PlanLayerContext& c)
{
    if (const CBankAlignmentList* banks = GetBanks(c.doc))
        banks->Draw(c.canvas, c.conversion.transform);
}

}  // namespace

void RegisterHydrologyLayers()
{
    planview::RegisterLayerPainter(planview::PlanLayer::Outlets, PaintOutlets);
    planview::RegisterLayerPainter(planview::PlanLayer::Stops, PaintStops);
    planview::RegisterLayerPainter(planview::PlanLayer::Banks, PaintBanks);
}

}  // namespace hydrology
