/*
 * Paints the field onto a canvas: links, heights, markers, grade strings, section labels and
 * bearing arrows. RegisterFieldLayer hooks a painter into the plan view that gathers the options
 * from the document and calls DrawField, which builds a short-lived Painter for one pass. World
 * coordinates go through the matrix to find positions, while widths, marker sizes and arrow
 * lengths are canvas units taken from the target's Style, so zooming does not change them. The one
 * lasting state here is the grade strings source, which has to be set before painting for those
 * strings to appear.
 */
#include "fields/FieldDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/HookList.h"
#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/SectionGrading.h"
#include "planview/PlanLayers.h"
#include "surface/SurfaceServices.h"

namespace fields {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Widths and sizes of one target. Distances of the bearing arrows are
// multiplied by `scale`.
struct Style {
    double linkWidth;
    double flagWidth;  // current section, fence and hinge links
    double selectedWidth;
    double endSquare;    // side of the squares at a selected link's ends
    bool filledEnds;     // the end squares drawn with the link's pen (paper)
    double dragSquare;   // side of the dragged vertex's marker
    bool filledDrag;     // paper fills it
    double handleWidth;  // the drag handle of a bearing arrow
    double scale;
    double labelFont, heightFont;
    double heightStep;  // between the height labels of one vertex
};

// The values are positional and follow the member order of Style, so a member added or moved there
// means changing all three rows.
Style StyleOf(FieldTarget target)
{
    switch (target) {
    case FieldTarget::Picture:
        return {2, 2, 2, 4, false, 6, false, 1, 1, 12, 10, 12};
    case FieldTarget::Paper:
        // A page is drawn in points, not in a printer's pixels: the arrows
        // and labels take the screen's sizes, so that the page shows the
        // field as the screen does (three times the screen's sizes made a
        // bearing arrow two inches long and its "X" half an inch tall).
        return {2, 3, 3, 4, true, 6, true, 1, 1, 12, 10, 12};
    case FieldTarget::View:
    default:
        return {2, 1, 2, 4, false, 6, false, 1, 1, 12, 10, 12};
    }
}

GradeStringsSource& Source()
{
    // A local static is built on first use, so the source exists even when it is reached during
    // static initialisation of another source file.
    static GradeStringsSource source;
    return source;
}

// The listing reports the hook as filled only once a non-empty source has been set.
const core::ListedHook kGradeStringsListing(
    "field drawing: the grade strings of the sections (field links' windows)",
    [] { return static_cast<bool>(Source()); });

// Draws one field on one canvas. It keeps references to the canvas, field, matrix and options, so
// it must not outlive the call that supplied them; only the style is its own copy.
class Painter {
public:
    Painter(platform::Canvas& canvas, CField& field, const Matrix3x2D& m,
            const FieldDrawOptions& options)
        : m_canvas(canvas),
          m_field(field),
          m_m(m),
          m_options(options),
          m_style(StyleOf(options.target))
    {
    }

    void Draw();
    void Arrows(int section);

private:
    platform::CanvasPoint At(double x, double y) const
    {
        const auto p = m_m.TransformPointD(x, y);
        return {p.x, p.y};
    }
    platform::CanvasPoint VertexAt(int v) const
    {
        return At(m_field.GetVertexX(v), m_field.GetVertexY(v));
    }
    // Returns false, leaving a and b untouched, when either end is unset or not a vertex. Callers
    // rely on this test because VertexAt throws on a bad index. A link index outside the list also
    // ends here, since its ends read as 0xFFFF.
    bool LinkEnds(int l, platform::CanvasPoint& a, platform::CanvasPoint& b) const
    {
        const int s = m_field.GetLinkStart(l), e = m_field.GetLinkEnd(l);
        if (!m_field.IsValidVertex(s) || !m_field.IsValidVertex(e)) return false;
        a = VertexAt(s);
        b = VertexAt(e);
        return true;
    }
    void Line(platform::CanvasPoint a, platform::CanvasPoint b, const platform::Pen& pen)
    {
        m_canvas.DrawLine(a.x, a.y, b.x, b.y, pen);
    }
    // A screen point moved by d along bearing a (radians, clockwise from
    // north; screen Y grows downwards).
    static platform::CanvasPoint Off(platform::CanvasPoint p, double a, double d)
    {
        // With d = 10, bearing 0 moves the point 10 up (y - 10) and a bearing of 90 degrees moves
        // it 10 to the right (x + 10).
        return {p.x + std::sin(a) * d, p.y - std::cos(a) * d};
    }
    void Shaft(platform::CanvasPoint p, double a, double length, const platform::Pen& pen);

    platform::Canvas& m_canvas;
    CField& m_field;
    const Matrix3x2D& m_m;
    const FieldDrawOptions& m_options;
    Style m_style;
};

// The order of the steps is the stacking order: each step paints over the ones before it, so a
// selected link hides its fence colour, and the fence colour hides that of the current section.
void Painter::Draw()
{
    CField& f = m_field;
    platform::CanvasPoint a, b;

    // 1. Every link.
    const platform::Pen linkPen(kLinkColour, m_style.linkWidth);
    // Links are collected as consecutive point pairs and drawn in one call; links with a missing
    // end are left out.
    std::vector<platform::CanvasPoint> segments;
    for (int l = 0; l < f.GetLinkCount(); ++l)
        if (LinkEnds(l, a, b)) segments.insert(segments.end(), {a, b});
    if (!segments.empty()) m_canvas.DrawSegments(segments, linkPen);

    // 2. The current section's links.
    if (f.GetSectionCount() > 0 && f.GetLinkCount() > 0) {
        // An out-of-range current section falls back to the first one for drawing only; the
        // field's own value is not changed here.
        int current = f.GetCurrentSection();
        if (current < 0 || current >= f.GetSectionCount()) current = 0;
        const platform::Pen pen(kCurrentSectionColour, m_style.flagWidth);
        for (std::uint16_t l : f.GetSectionLinks(current))
            if (l < f.GetLinkCount() && LinkEnds(l, a, b)) Line(a, b, pen);
    }

    // 3. Design heights at the section vertices.
    if (m_options.showHeights) {
        const platform::Font font("Verdana", m_style.heightFont);
        for (int k = 0; k < f.GetVertexCount(); ++k) {
            const std::vector<std::string> labels = VertexHeightLabels(f, k, m_options);
            const platform::CanvasPoint p = VertexAt(k);
            // Labels of sections meeting at one vertex are stacked downwards: with a step of 12
            // they sit 0, 12 and 24 below the vertex.
            for (std::size_t n = 0; n < labels.size(); ++n)
                m_canvas.DrawText(p.x, p.y + m_style.heightStep * static_cast<double>(n), labels[n],
                                  font, kTextColour);
        }
    }

    // 4. The vertex being dragged.
    if (f.m_dragVertex != -1 && f.IsValidVertex(f.m_dragVertex)) {
        const platform::CanvasPoint p = VertexAt(f.m_dragVertex);
        // Half the side, so the square is centred on the vertex: a side of 6 reaches 3 each way.
        const double h = m_style.dragSquare / 2;
        if (m_style.filledDrag) {
            const platform::Brush brush(kDragVertexColour);
            m_canvas.DrawRectangle(p.x - h, p.y - h, p.x + h, p.y + h, nullptr, &brush);
        } else {
            const platform::Pen pen(kDragVertexColour, 1);
            m_canvas.DrawRectangle(p.x - h, p.y - h, p.x + h, p.y + h, &pen, nullptr);
        }
    }

    // 5. Fence and hinge links.
    for (int l = 0; l < f.GetLinkCount(); ++l) {
        const std::uint32_t flags = f.GetLinkFlags(l);
        if (flags == 0 || !LinkEnds(l, a, b)) continue;
        const bool fence = (flags & CField::kFenceLink) != 0;
        const bool hinge = (flags & CField::kHingeLink) != 0;
        // Flags 1 give the fence colour, 2 the hinge colour and 3 the combined one.
        const platform::Colour c = fence && hinge ? kFenceAndHingeColour
                                   : fence        ? kFenceColour
                                                  : kHingeColour;
        Line(a, b, platform::Pen(c, m_style.flagWidth));
    }

    // 6. The selected links with a square at each end.
    {
        const platform::Pen pen(kSelectedColour, m_style.selectedWidth);
        const platform::Pen squarePen(kSelectedColour,
                                      m_style.filledEnds ? m_style.selectedWidth : 1);
        const double h = m_style.endSquare / 2;
        for (std::uint16_t l : f.m_selectedLinks) {
            if (l >= f.GetLinkCount() || !LinkEnds(l, a, b)) continue;
            Line(a, b, pen);
            for (const platform::CanvasPoint& p : {a, b})
                m_canvas.DrawRectangle(p.x - h, p.y - h, p.x + h, p.y + h, &squarePen, nullptr);
        }
    }

    // 7. On paper, the view's grade strings but the last.
    if (m_options.target == FieldTarget::Paper && m_options.gradeStrings) {
        const auto& strings = m_options.gradeStrings->strings;
        const platform::Pen pen(kGradeStringColour, 1);
        // Writing i + 1 < size() instead of i < size() - 1 keeps an empty list from wrapping round
        // to a huge unsigned count. With no string or just one, nothing is drawn.
        for (std::size_t i = 0; i + 1 < strings.size(); ++i) {
            std::vector<platform::CanvasPoint> line;
            for (const GradeStringVertex& v : strings[i]) line.push_back(At(v.x, v.y));
            if (line.size() >= 2) m_canvas.DrawPolyline(line, pen);
        }
    }

    // 8. Section labels and bearing arrows.
    const bool onlyWholeJob = f.GetSectionCount() == 1 && f.GetLinkCount() == 0;
    if (f.GetSectionCount() > 0 && !onlyWholeJob) {
        const platform::Font font("Verdana", m_style.labelFont);
        std::vector<double> X, Y;
        for (int i = 0; i < f.GetSectionCount(); ++i) {
            if (!f.GetSectionOutline(i, X, Y)) continue;
            double lx = 0, ly = 0;
            if (!f.FindLabelPosition(m_options.points, i, lx, ly)) continue;
            // The name list may be shorter than the section count; a section beyond its end gets
            // no label, whereas an empty name becomes "Section 1", "Section 2" and so on.
            if (i >= static_cast<int>(f.m_name.size())) continue;
            std::string text = f.m_name[static_cast<std::size_t>(i)];
            if (text.empty()) {
                char buffer[32];
                std::snprintf(buffer, sizeof buffer, "Section %1d", i + 1);
                text = buffer;
            }
            const platform::CanvasPoint p = At(lx, ly);
            m_canvas.DrawText(p.x, p.y, text, font, kTextColour);
        }
        // Arrows do not depend on a closed outline, so a section skipped by the label loop can
        // still show them.
        for (int i = 0; i < f.GetSectionCount(); ++i) Arrows(i);
    } else {
        Arrows(0);
    }
}

// Draws a line of the given length from p along bearing a, with an open arrowhead. At scale 1,
// bearing 0 and length 50, the tip lies 50 above p and the two barbs run to it from points 45
// above p and 6.66 to either side.
void Painter::Shaft(platform::CanvasPoint p, double a, double length, const platform::Pen& pen)
{
    const double k = m_style.scale;
    const platform::CanvasPoint tip = Off(p, a, length);
    Line(p, tip, pen);
    const platform::CanvasPoint head = Off(p, a, length - 5 * k);
    Line(Off(head, a - kPi / 2, 6.66 * k), tip, pen);
    Line(tip, Off(head, a + kPi / 2, 6.66 * k), pen);
}

void Painter::Arrows(int i)
{
    CField& f = m_field;
    // The bearing list can be shorter than the section count or hold entries beyond it, so both
    // are tested. With no sections at all, the list alone decides, which lets the whole-job arrows
    // through.
    if (i < 0 || i >= static_cast<int>(f.m_bearing.size())) return;
    if (f.GetSectionCount() > 0 && i >= f.GetSectionCount()) return;
    double lx = 0, ly = 0;
    if (!f.FindLabelPosition(m_options.points, i, lx, ly)) return;
    const platform::CanvasPoint p = At(lx, ly);
    const double theta = f.m_bearing[static_cast<std::size_t>(i)] * kPi / 180.0;
    const double k = m_style.scale;
    const bool dragged = i == f.m_bearingDragSection;
    // The arrow is five times longer while its bearing is dragged.
    const double length = (dragged ? 250.0 : 50.0) * k;

    if (dragged) {
        // The handle is a square of 20 by 20 centred on the shaft. At scale 1 the dragged length
        // is 250, so it covers 210 to 230 along the shaft and 10 to each side.
        const platform::CanvasPoint base = Off(p, theta, length - 40 * k);
        const platform::CanvasPoint c1 = Off(base, theta + kPi / 2, 10 * k);
        const platform::CanvasPoint c2 = Off(c1, theta, 20 * k);
        const platform::CanvasPoint c3 = Off(Off(base, theta, 20 * k), theta + kPi / 2, -10 * k);
        const platform::CanvasPoint c4 = Off(base, theta + kPi / 2, -10 * k);
        const platform::Pen pen(kArrowHandleColour, m_style.handleWidth);
        m_canvas.DrawPolygon({c1, c2, c3, c4}, &pen, nullptr);
    }
    const platform::Pen pen(kArrowColour, 1);
    Shaft(p, theta, length, pen);
    const platform::CanvasPoint x = Off(p, theta, length + 10 * k);
    m_canvas.DrawText(x.x, x.y, "X", platform::Font("Verdana", m_style.labelFont), kTextColour);
    // The second arrow is turned 90 degrees anticlockwise from the first: with a bearing of 90 the
    // "X" arrow points right and this one points up.
    Shaft(p, theta - kPi / 2, length, pen);
}

}  // namespace

// Builds one text per section whose outline passes through vertex k, in section order. Plane
// sections take the height from their plane, others from the designHeightAt callback; an invalid
// vertex gives an empty list.
std::vector<std::string> VertexHeightLabels(const CField& f, int k, const FieldDrawOptions& options)
{
    std::vector<std::string> labels;
    if (!f.IsValidVertex(k)) return labels;
    const double vx = f.GetVertexX(k), vy = f.GetVertexY(k);
    std::vector<double> X, Y;
    // Sections beyond the end of m_aa have no plane values yet and are left out.
    const int count = std::min(f.GetSectionCount(), static_cast<int>(f.m_aa.size()));
    for (int l = 0; l < count; ++l) {
        if (!f.GetSectionOutline(l, X, Y)) continue;
        for (std::size_t j = 0; j < X.size(); ++j) {
            // Outlines hold coordinates, not vertex indexes, so the vertex is recognised by
            // position, within 0.001 in each direction.
            if (std::fabs(X[j] - vx) >= 0.001 || std::fabs(Y[j] - vy) >= 0.001) continue;
            double height = 0;
            // A section missing from the type list is treated as not plane and so goes to the
            // callback.
            const bool plane = static_cast<std::size_t>(l) < f.m_type.size() &&
                               f.m_type[static_cast<std::size_t>(l)] == CField::kPlane;
            if (plane) {
                height = f.GetPlaneHeight(l, X[j], Y[j]);
            } else {
                if (!options.designHeightAt) break;
                height = options.designHeightAt(X[j], Y[j]);
                // Written as a negated comparison so that NaN is rejected along with the no-value
                // heights.
                if (!(std::fabs(height) < CField::kNoValueLimit)) break;
            }
            char buffer[64];
            // Section index 1 at height 101.5 gives "2, 101.500": numbers are shown from 1 and the
            // height is padded to eight characters.
            std::snprintf(buffer, sizeof buffer, "%d,%8.3f", l + 1, height);
            labels.emplace_back(buffer);
            // Stopping at the first match prevents a second label when the vertex is the outline's
            // first point, which is repeated at its end.
            break;
        }
    }
    return labels;
}

void DrawField(platform::Canvas& canvas, CField& field, const Matrix3x2D& worldToCanvas,
               const FieldDrawOptions& options)
{
    Painter(canvas, field, worldToCanvas, options).Draw();
}

void DrawBearingArrow(platform::Canvas& canvas, CField& field, const Matrix3x2D& worldToCanvas,
                      int section, const FieldDrawOptions& options)
{
    // Any section number may be passed, since Arrows ignores those outside its lists.
    Painter(canvas, field, worldToCanvas, options).Arrows(section);
}

void SetGradeStringsSource(GradeStringsSource source)
{
    // The new source replaces the previous one; an empty one switches the grade strings off,
    // because the layer tests it before calling.
    Source() = std::move(source);
}

void RegisterFieldLayer()
{
    planview::RegisterLayerPainter(planview::PlanLayer::Fields, [](planview::PlanLayerContext& c) {
        CField* field = GetField(c.doc);
        if (!field) return;
        FieldDrawOptions options;
        options.target = c.printing ? FieldTarget::Paper : FieldTarget::View;
        options.showHeights = c.flags.showFieldEdgeHeights;
        options.points = &c.doc.m_points;
        // The callback captures a plain pointer to the document, which is enough because the
        // options are used only within this paint call.
        CBrantlowDoc* doc = &c.doc;
        options.designHeightAt = [doc](double x, double y) {
            return CSurfaceServices(*doc).DesignHeightAt(x, y);
        };
        // Draw uses these strings only when the target is paper.
        if (Source()) options.gradeStrings = Source()(c.doc);
        DrawField(c.canvas, *field, c.conversion.transform, options);
    });
}

}  // namespace fields
