/*
 * Colours the current surface's triangles on the plan and adds a legend of the colour bands. The
 * painter registered for the shading layer calls ShadeSurface, which gathers the model, parameters
 * and points into a request and hands it to the shading engine with a sink. The engine passes
 * coloured polygons to the sink, which draws them under the view transform, and returns the areas
 * per band that the legend rows then print. Canvas state is saved and restored around the shading
 * and again around the legend, so the caller's transform survives both.
 */
#include "planview/SurfaceShading.h"

#include "document/BrantlowDoc.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"

using surface::SurfaceColourBand;

namespace planview {

namespace {

// Fills each piece through the view transform: outlined with a 1-unit pen
// and filled, both in the piece's colour, so that neighbouring pieces meet
// without hairline gaps.
class CanvasShadeSink : public surface::ShadeSink {
public:
    // Room for four corners is set aside once and the buffer is kept between calls, since
    // FillPolygon runs for every piece and would otherwise allocate each time.
    explicit CanvasShadeSink(platform::Canvas& canvas) : m_canvas(canvas) { m_points.reserve(4); }

    void FillPolygon(const surface::ShadePoint* corners, int count, std::uint32_t colour) override
    {
        m_points.clear();
        for (int i = 0; i < count; ++i) m_points.push_back({corners[i].x, corners[i].y});
        platform::Pen pen(colour, 1.0);
        platform::Brush brush(colour);
        m_canvas.DrawPolygon(m_points, &pen, &brush);
    }

private:
    platform::Canvas& m_canvas;
    std::vector<platform::CanvasPoint> m_points;
};

// The bands keep their index from the parameters, because the legends look up each area by that
// same index.
std::vector<SurfaceColourBand> BandsOf(const CSurfaceParams& params)
{
    std::vector<SurfaceColourBand> bands(static_cast<std::size_t>(params.GetColourBandCount()));
    for (std::size_t k = 0; k < bands.size(); ++k)
        params.GetColourBand(static_cast<int>(k), bands[k].height, bands[k].colour);
    return bands;
}

double AreaOf(const std::vector<double>& areas, std::size_t k)
{
    // The area list may be shorter than the band list; a band without an entry counts as 0 instead
    // of being read past the end.
    return k < areas.size() ? areas[k] : 0.0;
}

}  // namespace

void DrawScreenLegend(platform::Canvas& canvas, const std::vector<SurfaceColourBand>& bands,
                      const std::vector<double>& areas, bool withArea)
{
    canvas.Save();
    canvas.ResetTransform();
    const platform::Font font("Verdana", 8.0, 400, false);
    const platform::Colour black = platform::MakeColour(0, 0, 0);
    canvas.DrawText(30, 15, "Legend", font, black);
    double y = 35;
    // Rows are 20 apart and swatches 18 high, which leaves a gap of 2: band 0 spans 35 to 53, band
    // 1 spans 55 to 73.
    for (std::size_t k = 0; k < bands.size(); ++k, y += 20) {
        platform::Pen pen(bands[k].colour, 1.0);
        platform::Brush brush(bands[k].colour);
        canvas.DrawRectangle(30, y, 50, y + 18, &pen, &brush);
        canvas.DrawText(
            55, y, surface::LegendRowText(bands, static_cast<int>(k), withArea, AreaOf(areas, k)),
            font, black);
    }
    canvas.Restore();
}

void DrawPaperLegend(platform::Canvas& canvas, const ViewConversion& conversion, double easting,
                     double northing, const std::vector<SurfaceColourBand>& bands,
                     const std::vector<double>& areas, bool withArea)
{
    // Page units are tenths of a millimetre with y growing down the page.
    Matrix3x2D::PointD origin = conversion.transform.TransformPointD(easting, northing);
    canvas.Save();
    canvas.ResetTransform();
    const platform::Font font("Courier New", 40.0, 700, true);
    const platform::Colour black = platform::MakeColour(0, 0, 0);
    const double x = origin.x, y = origin.y;
    canvas.DrawText(x, y, "Legend", font, black);
    const double r = y + 50;
    const int n = static_cast<int>(bands.size());
    for (int k = 0; k < n; ++k) {
        // Rows are placed from the last band down: with three bands, band 2 gets g = 0 and lies at
        // r, just under the title, while band 0 gets g = 2 and lies at r + 100. Colour, text and
        // area still go by k, not g.
        const int g = n - 1 - k;
        const double t = r + 50.0 * g;
        const std::uint32_t colour = bands[static_cast<std::size_t>(k)].colour;
        platform::Pen pen(colour, 1.0);
        platform::Brush brush(colour);
        canvas.DrawPolygon({{x, t}, {x + 50, t}, {x + 50, t + 40}, {x, t + 40}}, &pen, &brush);
        canvas.DrawText(
            x + 60, t,
            surface::LegendRowText(bands, k, withArea, AreaOf(areas, static_cast<std::size_t>(k))),
            font, black);
    }
    canvas.Restore();
}

bool ShadeSurface(PlanLayerContext& context, surface::ShadeResult* out)
{
    CSurfaceParamsList* list = surface::GetSurfaceList(context.doc);
    FormTri* model = surface::GetWorkingModel(context.doc);
    // The early returns come before the canvas is touched, so they need no Restore, and they leave
    // *out as it was.
    if (!list || !model) return false;
    CSurfaceParams* params = list->SurfaceByNumber(context.currentSurface);
    if (!params || !params->GetShowColours() || params->GetColourBandCount() <= 0) return false;

    surface::ShadeRequest request;
    request.model = model;
    request.params = params;
    request.surfaceNumber = context.currentSurface;
    request.points = &context.doc.m_points;
    // The bearing is worked out for the two grade modes only; in other modes the request keeps its
    // default.
    if (params->GetShadingMode() == surface::kShadeMainGrade ||
        params->GetShadingMode() == surface::kShadeCrossGrade)
        request.sectionBearing = surface::SectionBearingFor(context.doc);
    // The callback holds the context by reference, which works because the request is a local that
    // ends with this call.
    request.aborted = [&context] { return context.Aborted(); };

    platform::Canvas& canvas = context.canvas;
    canvas.Save();
    canvas.SetTransform(context.conversion.transform.ToCanvas());
    CanvasShadeSink sink(canvas);
    surface::ShadeResult result = surface::ShadeSurface(request, sink);
    canvas.Restore();

    // Drawn after the shading so that the legend lies on top of the coloured pieces.
    if (result.legend) {
        std::vector<SurfaceColourBand> bands = BandsOf(*params);
        if (context.printing)
            DrawPaperLegend(canvas, context.conversion, params->GetLegendEasting(),
                            params->GetLegendNorthing(), bands, result.areas,
                            params->GetShowArea());
        else {
            DrawScreenLegend(canvas, bands, result.areas, params->GetShowArea());
            // Set for the screen legend only: the paper legend stands at a world position and so
            // follows the view transform.
            context.drewFixedToWindow = true;
        }
    }
    // Read before the move below, after which result should not be relied on.
    bool drew = result.drew;
    if (out) *out = std::move(result);
    return drew;
}

void RegisterShadingLayers()
{
    RegisterLayerPainter(PlanLayer::Shading,
                         [](PlanLayerContext& context) { ShadeSurface(context); });
}

}  // namespace planview
