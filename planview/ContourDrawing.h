// Drawing the contours of a surface in the plan.
//
// The contour lines of stream "contour<n>" are read once into a render set:
// one entry per contour with its points, bounding box and the index of its
// brush, and one brush per distinct colour and width. Each paint transforms
// and culls only: a contour whose box lies wholly off the target is skipped,
// then each segment whose ends both lie beyond one side of it.
//
// Major contours carry their height as labels written into gaps cut in the
// line: " <height> " turned along the line and kept upright, at the label
// distances stored with the contour (or, when it has none, spread along the
// line as drawn). Labelled lines go through a ContourLineSink, so the gap
// and label geometry is the same on any target.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/DrawingCache.h"
#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"

class CContours;
class CLineTypes;
namespace planview {
struct PlanLayerContext;
}
namespace platform {
class CancelToken;
}

// One contour line of the render set, in world units.
struct RenderContour {
    double minX = 1e15, minY = 1e15, maxX = -1e15, maxY = -1e15;
    int brush = 0;
    double level = 0;
    bool major = false;
    std::vector<double> labels;  // distances along the line, world units
    std::vector<platform::CanvasPoint> points;

    void AddPoint(double x, double y);
    int GetPointCount() const { return static_cast<int>(points.size()); }
    const platform::CanvasPoint& GetPoint(int i) const
    {
        return points[static_cast<std::size_t>(i)];
    }
};

class RenderContourSet : public CDrawingCache {
public:
    void Clear();
    // The entry of that colour and width (a new one when there is none).
    int FindOrAddBrush(platform::Colour colour, double width);
    int GetBrushCount() const { return static_cast<int>(m_colours.size()); }
    platform::Colour GetColour(int entry) const
    {
        return m_colours[static_cast<std::size_t>(entry)];
    }
    double GetWidth(int entry) const { return m_widths[static_cast<std::size_t>(entry)]; }
    void AddContour(std::unique_ptr<RenderContour> contour);
    int GetContourCount() const { return static_cast<int>(m_contours.size()); }
    const RenderContour* GetContour(int i) const
    {
        return m_contours[static_cast<std::size_t>(i)].get();
    }
    // Decimals of the labels (from the surface's minor interval).
    int labelPrecision = 1;

private:
    std::vector<platform::Colour> m_colours;
    std::vector<double> m_widths;
    std::vector<std::unique_ptr<RenderContour>> m_contours;
};

namespace planview {

// The contour set's render set, made on first use and kept with it.
RenderContourSet& GetContourRenderSet(CContours& contours);

// Rebuilds the set from "contour<surface>" of the contour set's storage, with
// the surface's colours and widths (black and 1 without a surface). A
// missing stream leaves the set empty; a damaged record ends the reading
// with the contours read so far. False when there was no stream.
bool LoadRenderContourSet(CContours& contours, int surface, RenderContourSet& set,
                          const platform::CancelToken* cancel = nullptr);

// Where a labelled contour line goes: pieces of line, and labels. Device
// units (canvas user units), y down.
class ContourLineSink {
public:
    virtual ~ContourLineSink() = default;
    virtual void Polyline(const std::vector<double>& x, const std::vector<double>& y) = 0;
    // Text with its baseline's left end at (x, y), turned counter-clockwise
    // as seen by angleDegrees.
    virtual void Label(double x, double y, const std::string& text, double angleDegrees) = 0;
    virtual void Measure(const std::string& text, double& width, double& height) = 0;
};

// " %1.*f ".
std::string ContourLabelText(double level, int precision);

}  // namespace planview

// Draws one contour polyline (device units) with gaps cut at the label
// distances (device units along the line) and the level written into them.
// Fewer than two points draw nothing; two points without labels a plain
// line; more than 100 labels draw nothing. A negative distance makes no
// gap; a gap that runs past the end of the line leaves the rest unbroken
// and gets no label. Each gap lies at its own distance.
void DrawContour(planview::ContourLineSink& sink, const std::vector<double>& x,
                 const std::vector<double>& y, double level, const std::vector<double>& labels,
                 int precision);

namespace planview {

// Label distances for a drawn line that has none stored: one every
// `spacing` device units, the first half a spacing from the start, none on
// lines shorter than three text widths.
std::vector<double> SpreadLabels(const std::vector<double>& x, const std::vector<double>& y,
                                 double textWidth, double spacing);

// What a paint did (for tests and the overlay statistics).
struct ContourDrawStats {
    int contoursDrawn = 0;
    int contoursCulled = 0;
    int segmentsDrawn = 0;
    int segmentsCulled = 0;
    int labels = 0;
};

struct ContourDrawOptions {
    bool labels = true;         // write the heights of major contours
    double labelSpacing = 400;  // device units between spread labels
    double fontSize = 10;       // user units
    // The lines' linetype in the table (0 and 1 plain; plain without a table).
    int lineType = 1;
    CLineTypes* lineTypes = nullptr;
    bool printing = false;
};

// Draws the set on the canvas through the world-to-canvas transform onto a
// target of width x height user units.
ContourDrawStats DrawRenderContourSet(platform::Canvas& canvas, const RenderContourSet& set,
                                      const Matrix3x2D& worldToCanvas, double width, double height,
                                      const ContourDrawOptions& options = {});

// The painter of the plan's contour layer: reloads the contour set's render
// set when it is stale or holds another surface than the view shows.
void PaintContourLayer(planview::PlanLayerContext& context);

// Registers the contour layer's painter (the plan layers' list calls this).
void RegisterContourLayers();

}  // namespace planview
