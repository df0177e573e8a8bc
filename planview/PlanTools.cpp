/*
 * Drives the mouse and keyboard tools of a plan view: it collects world vertices from presses,
 * draws rubber bands to the cursor, and turns the finished shape into field links, a section line,
 * a measure or a selection. An armed tool is a flag, or a count for the triangle polyline;
 * OnLButtonDown passes its presses to AddToolPoint, OnMouseMove tracks the band, and CutArea picks
 * its work from whichever is still set. With no tool armed, presses fall through to one-shot picks
 * and then the selection chain. OnEscape drops tools and selections, and a plan deletion or a new
 * field ends with it too.
 */
#include "planview/PlanTools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "coords/GeoidSettings.h"
#include "coords/GisTransform.h"
#include "coords/MasterBench.h"
#include "coords/Redfearn.h"
#include "coords/StatePlane.h"
#include "core/Arcs.h"
#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/Text.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "planview/AreaVolumes.h"
#include "planview/DrawingPass.h"
#include "planview/LinkPoints.h"
#include "planview/PlanCommandMap.h"
#include "planview/TempLines.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceTools.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"

using coords::EstablishMasterBenchReference;
using coords::FindMasterBench;
using coords::kGeoidMasterBenchLatLon;
using coords::kGeoidNotDefined;
using coords::kGeoidStatePlane;
using coords::kGeoidTrimbleFl2;
using coords::kGeoidUtmWgs84;
using coords::LocalToLatLongThroughBench;
using surface::GetDocumentPlanViews;

namespace planview {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Heights and coordinates of this magnitude or more, of either sign, are treated as absent rather
// than as numbers.
constexpr double kNoValueLimit = 1e10;
// Written to both ends of a link by OnDeleteKey before ValidateLinks runs. Code that reads link
// ends has to reject it before using the end as a vertex index.
constexpr int kUnsetVertex = 0xFFFF;

// The format must take exactly one double, so whole numbers go through as %.0f, as in "Section
// %.0f". Text beyond 127 characters is cut off, not overrun.
std::string Format(const char* format, double value)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

bool HasValue(double v)
{
    // A NaN also counts as having no value, because the comparison with it is false.
    return std::fabs(v) < kNoValueLimit;
}

std::string Upper(std::string s)
{
    // toupper is undefined for negative values other than EOF, and a plain char above 127 may be
    // negative, hence the cast to unsigned char first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// ---- formatting
// --------------------------------------------------------------------------------------

std::string UnitText(int unit)
{
    // The unit's own suffix, as the job's lengths are written everywhere else.
    return unit >= 0 && unit <= 5 ? core::UnitSuffix(unit) : "?";
}

// Sums the cross products of neighbouring corners and adds the closing side itself, so the first
// corner need not be repeated. The absolute value makes the winding direction irrelevant. For
// (0,0), (4,0), (4,3), (0,3) a is 24 and b is 0, which gives an area of 12.
double ShoelaceArea(const std::vector<double>& X, const std::vector<double>& Y)
{
    const std::size_t n = std::min(X.size(), Y.size());
    // Lists of unequal length are used up to the shorter one. The test also keeps n - 1 below from
    // wrapping round when a list is empty.
    if (n < 2) return 0.0;
    double a = 0.0, b = 0.0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        a += X[k] * Y[k + 1];
        b += X[k + 1] * Y[k];
    }
    a += X[n - 1] * Y[0];
    b += X[0] * Y[n - 1];
    return std::fabs(a - b) / 2.0;
}

std::string AreaText(double squareUnits, int lengthUnit)
{
    // Unit 0 is the metric case; any other unit is taken as feet. 87120 square feet read "2.000
    // Acres", while 25000 in unit 0 reads "2.500 Hectares".
    if (lengthUnit != 0) return Format("%.3f Acres", squareUnits / 43560.0);
    return Format("%.3f Hectares", squareUnits / 10000.0);
}

std::string LengthGradeText(double x1, double y1, double x2, double y2, const double startZ[2],
                            const double endZ[2])
{
    // Index 0 of the height pairs is the natural surface and index 1 the design surface, and each
    // gets its own grade line. A rise from 10 to 11 over a length of 50 gives (11 - 10) * 100 /
    // 50, shown as "2.000%".
    const double d = PointDistance(x1, y1, x2, y2);
    const double bearing = DegreesToDms(PointBearing(x1, y1, x2, y2) * 180.0 / kPi);
    auto grade = [d](double a, double b, const char* none) {
        // The length test keeps a line of nearly no length from dividing by zero; such a line
        // reports the "no grade" text, as does one with a missing height at either end.
        if (HasValue(a) && HasValue(b) && d > 0.001) return Format("%.03f%%", (b - a) * 100.0 / d);
        return std::string(none);
    };
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%.3f\r\n%.4f dms\r\n%s\r\n%s", d, bearing,
                  grade(startZ[0], endZ[0], "no grade").c_str(),
                  grade(startZ[1], endZ[1], "no design grade").c_str());
    return buffer;
}

std::string AreaVolumeText(double cutArea, double fillArea, double matchArea, double cutVolume,
                           double fillVolume, int lengthUnit)
{
    char buffer[512];
    // Volumes arrive in cubic job units. Metric ones are printed as they are, while the others are
    // taken as cubic feet and divided by 27, so 2700 becomes 100 cubic yards.
    if (lengthUnit == 0)
        std::snprintf(buffer, sizeof buffer,
                      "CutArea: %.3f hectares\r\nFill Area: %.3f hectares\r\nMatch Area: %.3f "
                      "hectares\r\nCut Volume: %.0f cubic meters\r\nFill Volume: %.0f cubic meters",
                      cutArea / 10000.0, fillArea / 10000.0, matchArea / 10000.0, cutVolume,
                      fillVolume);
    else
        std::snprintf(buffer, sizeof buffer,
                      "CutArea: %.3f acres\r\nFill Area: %.3f acres\r\nMatch Area: %.3f "
                      "acres\r\nCut Volume: %.0f cubic yards\r\nFill Volume: %.0f cubic yards",
                      cutArea / 43560.0, fillArea / 43560.0, matchArea / 43560.0, cutVolume / 27.0,
                      fillVolume / 27.0);
    return buffer;
}

// ---- the controller
// -------------------------------------------------------------------------------

namespace {

// The table is a local static, built on the first call, so a subsystem can register its maker even
// while other globals are still being initialised.
std::array<PlanObjectsMaker, 5>& PlanObjectsMakers()
{
    static std::array<PlanObjectsMaker, 5> makers;
    return makers;
}

}  // namespace

// The kind is used directly as the array index, and a second registration replaces the first.
// Makers have to be registered before a controller is constructed, since the constructor reads the
// table once.
void RegisterPlanObjects(CPlanToolController::ObjectKind kind, PlanObjectsMaker maker)
{
    PlanObjectsMakers()[static_cast<std::size_t>(kind)] = std::move(maker);
}

// What the field's mouse editing asks of the view, answered by the tools.
class CPlanToolController::FieldHost : public IToolFieldHost {
public:
    // The host keeps a reference to the controller that owns it through m_fieldHost, so it must
    // not be used after that controller is gone.
    explicit FieldHost(CPlanToolController& tools) : m_tools(tools) {}
    const ViewConversion& FieldConversion() const override { return m_tools.m_conversion; }
    const CPointDatabase* FieldPoints() const override { return &m_tools.m_doc.m_points; }
    void DeleteLinkPointsOfLink(int link) override
    {
        // The field passes a link index, but the points laid along a link are found by its id, so
        // the index is translated first.
        if (m_tools.m_field) DeleteLinkPoints(m_tools.m_doc, m_tools.m_field->GetLinkId(link));
    }
    void AddFieldOfSelectedLinks() override { m_tools.OnAddField(); }
    void FieldSectionSelected(int section) override { m_tools.m_host.SelectFieldSection(section); }
    void FieldPaneUpdate(int section) override { m_tools.m_host.UpdateFieldPaneSection(section); }
    void FieldInvalidate(int mode) override
    {
        // Mode 0 asks for a plain redraw and leaves the current drag mode alone. Another mode is
        // stored before the redraw is requested, so that it is in place when the view paints.
        if (mode == 0) {
            m_tools.m_host.Redraw(false);
        } else {
            m_tools.m_dragMode = mode;
            m_tools.m_host.Redraw(false);
        }
    }

private:
    CPlanToolController& m_tools;
};

CPlanToolController::CPlanToolController(CBrantlowDoc& doc, CTempLines& tempLines, IToolHost& host)
    : m_doc(doc),
      m_tempLines(tempLines),
      m_host(host),
      m_fieldHost(std::make_unique<FieldHost>(*this))
{
    // The makers receive *this while the constructor is still running; by then the members in the
    // initialiser list are set, but no field has been attached.
    const auto& makers = PlanObjectsMakers();
    for (std::size_t k = 0; k < makers.size(); ++k) {
        // A kind nobody registered gets no object, which is why each loop over m_objects tests the
        // pointer. m_madeObjects owns the objects, and m_objects holds plain pointers to them.
        if (!makers[k]) continue;
        m_madeObjects[k] = makers[k](doc, *this);
        m_objects[k] = m_madeObjects[k].get();
    }
}

// Null is accepted and leaves the tools without a field. Users such as PickFieldVertex and
// ToggleLinkAt therefore test m_field before touching it.
void CPlanToolController::SetField(IToolField* field)
{
    m_field = field;
    if (m_field) m_field->SetToolHost(m_fieldHost.get());
}

// The triangle polyline has no flag of its own: a count above zero means it is armed, even before
// its first vertex is entered.
bool CPlanToolController::AnyEntryTool() const
{
    return m_toolFieldEdge || m_toolLengthGrade || m_toolDefineSection || m_toolAreaVolume ||
           m_toolInsertDrain || m_toolInsertPipe || m_toolInsertBank || m_toolInsertStopBank ||
           m_toolInsertStop || m_toolInsertOutlet || m_toolSectionAlignment ||
           m_toolSelectPointsPolygon || m_toolSelectPipes || m_toolTrimPipes || m_toolLateralCopy ||
           m_triPolylineCount > 0;
}

// The vertex, height and word lists run in parallel and are emptied together. A rubber end of
// kNone means no band has been drawn yet, so the next move has no old line to take away.
void CPlanToolController::ResetToolPoints()
{
    m_rubberEnd[0] = m_rubberEnd[1] = kNone;
    m_toolX.clear();
    m_toolY.clear();
    m_toolNaturalZ.clear();
    m_toolDesignZ.clear();
    m_toolWords.clear();
}

void CPlanToolController::OnInsertFieldEdge()
{
    ResetToolPoints();
    m_toolFieldEdge = true;
}

// The show flag is separate from the tool flag: FinishLengthGrade clears only the tool, so the
// finished measure stays on until ClearEntryTools runs.
void CPlanToolController::OnMeasureLengthGrade()
{
    ResetToolPoints();
    m_toolLengthGrade = true;
    m_showLengthGrade = true;
    // No measure is shown until the line has both its ends.
    m_measureStart[0] = m_measureStart[1] = m_measureEnd[0] = m_measureEnd[1] = kNone;
    m_lengthGradeText.clear();
}

// CutArea leaves the polygon's points in place for this tool, so the reset here is also what
// removes the polygon of the previous measurement.
void CPlanToolController::OnMeasureAreaVolume()
{
    ResetToolPoints();
    m_toolAreaVolume = true;
    m_showAreaVolume = true;
}

void CPlanToolController::OnDefineSection()
{
    ResetToolPoints();
    m_toolDefineSection = true;
}

void CPlanToolController::OnDefineSectionAlignment()
{
    ResetToolPoints();
    m_toolSectionAlignment = true;
}

// An earlier polygon's points are dropped here, because CutPointsPolygon adds to the list without
// clearing it.
void CPlanToolController::OnPointsSelectPolygon()
{
    ResetToolPoints();
    m_selectedPointIndexes.clear();
    m_toolSelectPointsPolygon = true;
}

void CPlanToolController::OnSelectTrianglesByLine()
{
    // The count is one more than the number of entered vertices, as the last slot follows the
    // cursor: 1 means armed with nothing entered, 3 means two vertices and a cursor slot.
    m_triPolylineCount = 1;
    m_triPolygonMode = 0;
    // Lets CutTrianglePolyline make its selection once; it puts this back to 0 when it does.
    m_triPolylineFresh = 1;
    m_triPolyline[0] = TriPolylineEntry{};
    m_host.CaptureMouse();
    m_captured = true;
}

void CPlanToolController::OnSelectTrianglesByPolygon()
{
    // The line version resets the polygon mode to 0, so the mode has to be set after this call.
    OnSelectTrianglesByLine();
    m_triPolygonMode = 1;
}

// The command is a toggle, and choosing it a second time ends single picking. OnEscape ends it as
// well.
void CPlanToolController::OnSelectSingleTriangles()
{
    m_selectSingleTriangles = m_selectSingleTriangles ? 0 : 1;
}

void CPlanToolController::OnClearTriangleSelection()
{
    m_doc.m_selectedTriangles.clear();
    // The outlines of selected triangles are ordinary temporary lines, so they go together with
    // any other temporary line on the plan.
    m_tempLines.Clear();
    m_host.Redraw(false);
}

void CPlanToolController::OnDeleteSelectedTriangles()
{
    // This is the whole Delete key path: selected links, marks, points and the section line are
    // dealt with along with the triangles.
    OnDeleteKey();
}

void CPlanToolController::OnSelectTrianglesNotInSection()
{
    if (!m_field || m_field->GetSectionCount() == 0) {
        platform::CurrentPrompt().Message(kNoSectionsMessage);
        return;
    }
    FormTri* model = surface::GetWorkingModel(m_doc);
    if (!model) return;
    for (int s = 0; s < model->GetTriangleCount(); ++s) {
        if (!model->ValidateTriangle(s)) continue;
        double x0, y0, x1, y1, x2, y2;
        model->GetTriangleCoordinates(s, x0, y0, x1, y1, x2, y2);
        // A triangle belongs to a section by its centroid alone, so one that straddles a boundary
        // is judged by where its middle lies. Corners (0,0), (3,0), (0,3) are tested at (1,1).
        if (m_field->FindSectionContaining((x0 + x1 + x2) / 3.0, (y0 + y1 + y2) / 3.0) == -1)
            SelectTriangleIndex(s);
    }
    // Adding a triangle outline does not redraw by itself, so one overlay redraw after the loop
    // shows them all.
    m_host.RedrawOverlay(kRedrawOnce);
}

// ---- hit tests
// -------------------------------------------------------------------------------------

bool CPlanToolController::IsWithinPixels(double wx, double wy, int x, int y, int n) const
{
    // Compared in pixels, so the reach on the screen is the same at any zoom. The area is a square
    // and the limit is exclusive: with n = 5 a press 4 pixels off hits and one 5 pixels off
    // misses.
    const ScreenPoint p = WorldToScreen(wx, wy);
    return std::abs(p.x - x) < n && std::abs(p.y - y) < n;
}

bool CPlanToolController::IsNearSegment(double x1, double y1, double x2, double y2, int x,
                                        int y) const
{
    // Builds a rectangle along the segment, reaching kSegmentTolerance pixels to either side, and
    // tests whether the press lies inside. The rectangle stops at the segment's ends, so a press
    // beyond an end is not near it.
    const ScreenPoint a = WorldToScreen(x1, y1), b = WorldToScreen(x2, y2);
    // Screen Y runs down: bearings are taken with Y up.
    const double ax = a.x, ay = -a.y, bx = b.x, by = -b.y;
    // Adding a quarter turn to the segment's bearing gives the direction across it, along which
    // the rectangle's sides are offset.
    const double across = PointBearing(ax, ay, bx, by) + kPi / 2.0;
    double dx = 0, dy = 0;
    PolarOffset(across, kSegmentTolerance, &dx, &dy);
    const double X[5] = {ax + dx, bx + dx, bx - dx, ax - dx, ax + dx};
    const double Y[5] = {ay + dy, by + dy, by - dy, ay - dy, ay + dy};
    // The press needs the same sign change in Y as the corners; otherwise it would be tested
    // against a mirrored rectangle.
    return PointInPolygon(X, Y, 5, x, -y) != 0;
}

// Turns the pixel tolerance into a world distance by converting two positions that far apart in x.
// At 0.5 world units a pixel the radius is half of kSegmentTolerance, and it grows as the view
// zooms out.
double CPlanToolController::PickRadius(int x, int y) const
{
    return ScreenToWorld(x + kSegmentTolerance, y).x - ScreenToWorld(x, y).x;
}

// Returns a record index, not a point number, and -1 when there is no database or nothing within
// the pick radius. Callers that keep the result turn it into a number with GetPointNumber.
std::int32_t CPlanToolController::PickNearestPoint(int x, int y)
{
    if (!m_doc.m_points.GetHeader()) return -1;
    const WorldPoint w = ScreenToWorld(x, y);
    std::vector<std::int32_t> list;
    m_doc.m_points.FindWithin(w.x, w.y, PickRadius(x, y), list);
    if (list.empty()) return -1;
    // With several candidates the host chooses and answers with an index into the list. Zero, a
    // negative answer or one past the end keeps the first entry.
    if (list.size() > 1) {
        const int chosen = m_host.ChooseClosestPoint(list);
        if (chosen > 0 && chosen < static_cast<int>(list.size()))
            std::swap(list[0], list[static_cast<std::size_t>(chosen)]);
    }
    return list[0];
}

// ---- calculation messages to the view itself ----------------------------------------------------

bool CPlanToolController::ApplySelfMessage(const document::Message& m)
{
    using namespace document;
    // std::get throws when the record holds another alternative than the one asked for, so the
    // record is checked against its code before any case unpacks it.
    if (!RecordFitsCode(m)) return false;
    switch (m.code) {
    case kRubberBandLine: {
        const auto& r = std::get<LineRecord>(m.record);
        m_tempLines.Add(r.x1, r.y1, r.x2, r.y2, r.colour, 1.0f, 0, 1, CTempLines::kWorldLine);
        m_host.RedrawOverlay(kRedrawRubberBand);
        return true;
    }
    case kMoveAreaVertex:
    case kPointSelectionPolygon: {
        const auto& r = std::get<LineRecord>(m.record);
        // The tools that use these two codes enter each vertex twice, so the last entry is the
        // cursor's copy and can be moved without disturbing a pressed corner. No line is added
        // here; the redraw shows the changed polygon.
        if (m_toolX.size() > 1 && m_toolY.size() == m_toolX.size()) {
            m_toolX.back() = r.x2;
            m_toolY.back() = r.y2;
        }
        m_host.RedrawOverlay(kRedrawRubberBand);
        return true;
    }
    case kPipeArc: {
        const auto& r = std::get<ArcRecord>(m.record);
        std::vector<double> X, Y;
        // The arc is drawn as straight chords between the points AddTangentArc returns. Pairs
        // start at index 1, so a result of fewer than two points draws nothing.
        AddTangentArc(X, Y, r.startBearing, r.startX, r.startY, r.endX, r.endY, 10.0);
        for (std::size_t i = 1; i < X.size() && i < Y.size(); ++i)
            m_tempLines.Add(X[i - 1], Y[i - 1], X[i], Y[i], kRubberColour, 1.0f, 0, 1,
                            CTempLines::kWorldLine);
        m_host.RedrawOverlay(kRedrawRubberBand);
        return true;
    }
    case kSelectedTriangleOutline: {
        FormTri* model = surface::GetWorkingModel(m_doc);
        const int index = std::get<TriangleIndexRecord>(m.record).index;
        // An index can outlive the model it came from, so one that is out of range or deleted is
        // refused instead of drawing old corners.
        if (!model || index < 0 || index >= model->GetTriangleCount() || model->IsDeleted(index))
            return false;
        double c[6];
        model->GetTriangleCoordinates(index, c[0], c[1], c[2], c[3], c[4], c[5]);
        // The three sides 0-1, 0-2 and 1-2 are added under their own line kind. The redraw is left
        // to the caller, which may be selecting many triangles in one go.
        m_tempLines.Add(c[0], c[1], c[2], c[3], kRubberColour, 1.0f, 0, 1,
                        CTempLines::kTriangleEdge);
        m_tempLines.Add(c[0], c[1], c[4], c[5], kRubberColour, 1.0f, 0, 1,
                        CTempLines::kTriangleEdge);
        m_tempLines.Add(c[2], c[3], c[4], c[5], kRubberColour, 1.0f, 0, 1,
                        CTempLines::kTriangleEdge);
        return true;
    }
    default:
        return false;
    }
}

void CPlanToolController::SendLine(double x1, double y1, double x2, double y2)
{
    ApplySelfMessage(
        {document::kRubberBandLine, document::LineRecord{x1, y1, x2, y2, kRubberColour}});
}

// Used after each chord of a pipe arc is appended, so that the chord is drawn as soon as it has
// both its ends. With fewer than two vertices nothing happens.
void CPlanToolController::SendLastSegment()
{
    const std::size_t n = m_toolX.size();
    if (n >= 2) SendLine(m_toolX[n - 2], m_toolY[n - 2], m_toolX[n - 1], m_toolY[n - 1]);
}

void CPlanToolController::SelectTriangleIndex(int index)
{
    // The outline is added only if the service accepts the triangle, which keeps the drawn
    // outlines in step with the selection.
    if (CSurfaceServices(m_doc).SelectTriangle(index) != -1)
        ApplySelfMessage(
            {document::kSelectedTriangleOutline, document::TriangleIndexRecord{index}});
}

// ---- left press
// ------------------------------------------------------------------------------------

void CPlanToolController::AppendVertex(double x, double y, double natural, double design)
{
    // The four lists grow together, so one index addresses the same vertex in all of them. CutArea
    // relies on this when it removes duplicates.
    m_toolX.push_back(x);
    m_toolY.push_back(y);
    m_toolNaturalZ.push_back(natural);
    m_toolDesignZ.push_back(design);
}

void CPlanToolController::AppendWithHeights(double x, double y)
{
    CSurfaceServices surfaces(m_doc);
    AppendVertex(x, y, surfaces.CurrentHeightAt(x, y), surfaces.DesignHeightAt(x, y));
}

// The first matching mode takes the press and returns, so the order of the tests is the order of
// priority: entry tools, one-shot picks, the point receiver, the triangle polyline, single
// triangles and finally ordinary selection. A new tool has to be placed ahead of the modes it
// should override.
void CPlanToolController::OnLButtonDown(int x, int y)
{
    // 1-6: the entry tools.
    if (m_toolLateralCopy || m_toolFieldEdge || m_toolSectionAlignment) {
        AddToolPoint(x, y);
        return;
    }
    if (m_toolLengthGrade) {
        AddToolPoint(x, y);
        return;
    }
    if (m_toolDefineSection || m_toolInsertDrain) {
        AddToolPoint(x, y);
        return;
    }
    if (m_toolInsertPipe) {
        AddToolPoint(x, y);
        m_host.SetStatusText("Specify next point or [Arc]:");
        return;
    }
    if (m_toolInsertBank || m_toolInsertStopBank || m_toolInsertStop || m_toolInsertOutlet ||
        m_toolAreaVolume || m_toolSelectPointsPolygon || m_toolSelectPipes || m_toolTrimPipes) {
        AddToolPoint(x, y);
        return;
    }
    // 7: the zoom window is the view's own (it never reaches here while armed).
    // 8-9: one-shot picks.
    if (m_pickPointPending) {
        // One press spends the pick, whether or not a point was near. On a miss
        // m_pickedPointNumber keeps its former value and the point constraint command is not run
        // again.
        const std::int32_t record = PickNearestPoint(x, y);
        if (record >= 0) {
            m_pickedPointNumber = m_doc.m_points.GetPointNumber(record);
            if (m_reopenPointConstraint) {
                m_pickPointPending = m_reopenPointConstraint = false;
                m_host.RunCommand(cmd::kAddPointConstraint);
            }
        }
        m_pickPointPending = m_reopenPointConstraint = false;
        return;
    }
    if (m_pickPositionPending) {
        // Cleared before a command is run, since the command may itself ask for another position.
        m_pickPositionPending = false;
        const WorldPoint w = ScreenToWorld(x, y);
        if (m_reopenPointConstraint) {
            m_pickedPosition[0] = w.x;
            m_pickedPosition[1] = w.y;
            m_reopenPointConstraint = false;
            m_host.RunCommand(cmd::kAddPointConstraint);
        }
        // The same pending flag serves two requests of the contour bank command: a seed position
        // here, and a bearing in FinishLengthGrade.
        if (m_contourBankPending) {
            m_contourBankSeed[0] = w.x;
            m_contourBankSeed[1] = w.y;
            m_contourBankPending = false;
            m_host.RunCommand(cmd::kInsertContourBank);
        }
        return;
    }
    // 10: the point receiver.
    if (m_pointReceiver) {
        SendCoordMsgSequence(x, y);
        return;
    }
    // 11: the triangle polyline.
    if (m_triPolylineCount >= 1) {
        AddToolPoint(x, y);
        return;
    }
    // 12: single triangles.
    if (m_selectSingleTriangles) {
        const WorldPoint w = ScreenToWorld(x, y);
        // A result of -1 means no triangle was taken at the press, and then neither an outline nor
        // a redraw is needed.
        const int t = CSurfaceServices(m_doc).SelectTriangleAt(w.x, w.y);
        if (t != -1) {
            ApplySelfMessage(
                {document::kSelectedTriangleOutline, document::TriangleIndexRecord{t}});
            m_host.RedrawOverlay(kRedrawOnce);
        }
        return;
    }
    // 13: the selection chain.
    SelectionChain(x, y);
}

// Sends the receiver up to three messages in a fixed order: 0 with the number of a nearby point, 8
// with the pressed position at height 0, then 12. Message 0 is left out when no point lies within
// the pick radius; the other two go out regardless.
void CPlanToolController::SendCoordMsgSequence(int x, int y)
{
    const std::int32_t record = PickNearestPoint(x, y);
    if (record >= 0 && m_pointReceiver)
        m_pointReceiver->OnCoordMsg(0, m_doc.m_points.GetPointNumber(record), nullptr);
    const WorldPoint w = ScreenToWorld(x, y);
    const double position[3] = {w.x, w.y, 0.0};
    // The pointer is tested afresh before each message, because a receiver may detach itself while
    // handling the one before.
    if (m_pointReceiver) m_pointReceiver->OnCoordMsg(8, 0, position);
    if (m_pointReceiver) m_pointReceiver->OnCoordMsg(12, 0, nullptr);
}

void CPlanToolController::KeepRubberAsSegment(double px, double py)
{
    // The rubber band to the press stays on the plan as the entered segment;
    // when the last move ended elsewhere, the band is redrawn to the press.
    if (m_toolX.empty()) return;
    const double lx = m_toolX.back(), ly = m_toolY.back();
    const double rx = m_rubberEnd[0], ry = m_rubberEnd[1];
    const bool rSet = HasValue(rx) && HasValue(ry);
    // When the band already ends within 0.001 of the press on both axes, it is the segment itself
    // and nothing has to be sent.
    if (rSet && std::fabs(rx - px) < 0.001 && std::fabs(ry - py) < 0.001) return;
    // The old band is sent a second time before the new segment, the same order in which
    // TrackRubberBand replaces a line.
    if (rSet) SendLine(lx, ly, rx, ry);
    SendLine(lx, ly, px, py);
}

// Adds the press to whichever tool is armed. Tools that draw a segment call KeepRubberAsSegment
// before appending, because the band starts at the last vertex in the list and that would already
// be the press afterwards.
void CPlanToolController::AddToolPoint(int x, int y)
{
    const WorldPoint w = ScreenToWorld(x, y);
    m_dragMode = kRedrawRubberBand;
    // The first copy is the corner and the second is the one the cursor may drag. Presses at A and
    // B leave A A B B, which CutArea reduces to A B.
    auto appendTwice = [&] {
        AppendVertex(w.x, w.y, kNone, kNone);
        AppendVertex(w.x, w.y, kNone, kNone);
    };
    if (m_toolLengthGrade) {
        // Two stored ends mean the previous line was finished, so this press starts a new one.
        if (m_toolX.size() >= 2) {
            m_toolX.clear();
            m_toolY.clear();
            m_toolNaturalZ.clear();
            m_toolDesignZ.clear();
        }
        if (m_toolX.size() == 1) {
            // The second press ends the line there.
            const double startX = m_toolX[0], startY = m_toolY[0];
            // Has to come before the append: the measure runs from the last vertex in the list,
            // which must still be the start of the line.
            UpdateLengthGrade(w.x, w.y);
            AppendWithHeights(w.x, w.y);
            FinishLengthGrade(startX, startY, w.x, w.y);
            return;
        }
        AppendWithHeights(w.x, w.y);
        // Kept in pixels so that OnLButtonUp can tell a drag from a click.
        m_pressAt = {x, y};
        m_rubberEnd[0] = m_rubberEnd[1] = kNone;
        return;
    }
    if (m_toolDefineSection) {
        if (!m_toolX.empty()) {
            // The second press completes the section line without Enter. The flag is cleared after
            // CutArea, since CutArea needs it to know what to build.
            AppendVertex(w.x, w.y, 0.0, 0.0);
            CutArea();
            m_toolDefineSection = false;
        } else {
            AppendWithHeights(w.x, w.y);
            m_rubberEnd[0] = m_rubberEnd[1] = kNone;
        }
        return;
    }
    if (m_toolInsertDrain) {
        KeepRubberAsSegment(w.x, w.y);
        appendTwice();
        m_rubberEnd[0] = m_rubberEnd[1] = kNone;
        return;
    }
    if (m_toolInsertPipe) {
        const std::size_t n = m_toolX.size();
        // A tangent arc needs the direction of the segment before it, hence two earlier vertices.
        // With fewer, the press is taken as a straight segment and the arc request is dropped all
        // the same.
        if (m_arcNext && n >= 2) {
            std::vector<double> X, Y;
            const double bearing =
                PointBearing(m_toolX[n - 2], m_toolY[n - 2], m_toolX[n - 1], m_toolY[n - 1]);
            AddTangentArc(X, Y, bearing, m_toolX[n - 1], m_toolY[n - 1], w.x, w.y, 10.0);
            // Starts at 1 because the arc's first point is the vertex already in the list.
            for (std::size_t i = 1; i < X.size() && i < Y.size(); ++i) {
                AppendVertex(X[i], Y[i], kNone, kNone);
                SendLastSegment();
            }
        } else {
            KeepRubberAsSegment(w.x, w.y);
            // Pipe vertices are entered once, unlike those of the other polylines. The last two
            // entries give the tangent bearing for an arc, and a doubled vertex would leave that
            // segment with no length.
            AppendVertex(w.x, w.y, kNone, kNone);
        }
        m_rubberEnd[0] = m_rubberEnd[1] = kNone;
        m_arcNext = false;
        return;
    }
    if (m_toolLateralCopy || m_toolInsertBank || m_toolInsertStopBank || m_toolInsertStop ||
        m_toolInsertOutlet || m_toolSelectPipes || m_toolTrimPipes) {
        // The band is made a segment while the previous vertex is still last in the list; only
        // then is the new vertex added.
        KeepRubberAsSegment(w.x, w.y);
        appendTwice();
        m_host.SetStatusText("Hit enter key to end polyline entry or esc key to abort.");
        m_rubberEnd[0] = m_rubberEnd[1] = kNone;
        return;
    }
    if (m_toolAreaVolume || m_toolSelectPointsPolygon) {
        appendTwice();
        m_rubberEnd[0] = m_rubberEnd[1] = kNone;
        m_host.RedrawOverlay(kRedrawRubberBand);
        return;
    }
    if (m_toolSectionAlignment) {
        KeepRubberAsSegment(w.x, w.y);
        appendTwice();
        m_rubberEnd[0] = m_rubberEnd[1] = kNone;
        return;
    }
    if (m_toolFieldEdge) {
        KeepRubberAsSegment(w.x, w.y);
        // Field edge vertices are entered once, with both surface heights, and m_toolWords gets
        // one entry a vertex to match.
        AppendWithHeights(w.x, w.y);
        m_toolWords.push_back(0);
        m_rubberEnd[0] = m_rubberEnd[1] = kNone;
        // The rubber band already drew the segment to the press; it stays.
        return;
    }
    // The press fills the cursor slot and opens a new one: from count 1 it writes slot 0, raises
    // the count to 2 and empties slot 1. Presses are ignored once the count reaches
    // kTriPolylineSize, so at most kTriPolylineSize - 1 vertices can be entered.
    if (m_triPolylineCount >= 1 && m_triPolylineCount < kTriPolylineSize) {
        TriPolylineEntry& e = m_triPolyline[static_cast<std::size_t>(m_triPolylineCount - 1)];
        e.x = w.x;
        e.y = w.y;
        e.flag = 0;
        ++m_triPolylineCount;
        if (m_triPolylineCount - 1 < kTriPolylineSize)
            m_triPolyline[static_cast<std::size_t>(m_triPolylineCount - 1)] = TriPolylineEntry{};
    }
}

// ---- the selection chain ------------------------------------------------------------------------

bool CPlanToolController::PickFieldVertex(int x, int y)
{
    if (!m_field) return false;
    // Picking takes two steps: a press on an unselected vertex selects it, and a press on the
    // selected one starts the drag, so a vertex cannot be moved by a single stray press. The first
    // vertex within tolerance wins.
    for (int i = 0; i < m_field->GetVertexCount(); ++i) {
        if (!IsWithinPixels(m_field->GetVertexX(i), m_field->GetVertexY(i), x, y, kVertexTolerance))
            continue;
        if (m_field->GetSelectedVertex() == i) {
            m_draggingFieldVertex = true;
            m_field->StartVertexDrag(i);
        } else {
            m_field->SetSelectedVertex(i);
            m_host.Redraw(true);
        }
        return true;
    }
    // A press away from the vertices drops the selection, and the false result lets SelectionChain
    // try the links.
    if (m_field->GetSelectedVertex() != -1) {
        m_field->SetSelectedVertex(-1);
        m_host.Redraw(true);
    }
    return false;
}

// Toggles each link that passes near the press, not just the first, so a press where links meet
// changes all of them. Returns whether any was hit.
bool CPlanToolController::ToggleLinkAt(int x, int y)
{
    if (!m_field) return false;
    bool any = false;
    for (int k = 0; k < m_field->GetLinkCount(); ++k) {
        const int s = m_field->GetLinkStart(k), e = m_field->GetLinkEnd(k);
        // Also filters out links whose ends were set to kUnsetVertex, as long as the field has
        // fewer vertices than that.
        if (s < 0 || e < 0 || s >= m_field->GetVertexCount() || e >= m_field->GetVertexCount())
            continue;
        if (!IsNearSegment(m_field->GetVertexX(s), m_field->GetVertexY(s), m_field->GetVertexX(e),
                           m_field->GetVertexY(e), x, y))
            continue;
        std::vector<std::uint16_t>& sel = m_field->SelectedLinks();
        auto it = std::find(sel.begin(), sel.end(), static_cast<std::uint16_t>(k));
        if (it == sel.end())
            sel.push_back(static_cast<std::uint16_t>(k));
        else
            sel.erase(it);
        any = true;
        m_host.Redraw(true);
    }
    return any;
}

// Considers points with a positive number and flag bit 0x01 set, and stops at the first hit. The
// point number is stored, not the record index; OnDeleteKey looks the record up again when it
// needs it.
bool CPlanToolController::TogglePickedFixedPoint(int x, int y)
{
    const CPointDatabase& points = m_doc.m_points;
    const std::int32_t count = points.GetHeader() ? points.GetCount() : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t number = points.GetPointNumber(i);
        if (number <= 0 || !(points.GetFlags(i) & 0x01)) continue;
        if (!IsWithinPixels(points.GetX(i), points.GetY(i), x, y, kVertexTolerance)) continue;
        // A second press on the same point releases it. -1 stands for nothing picked, which is
        // free because numbers of 0 or less were skipped above.
        m_pickedFixedPoint = m_pickedFixedPoint == number ? -1 : number;
        m_host.Redraw(false);
        return true;
    }
    return false;
}

bool CPlanToolController::TogglePickedMark(int x, int y)
{
    const CPointDatabase& points = m_doc.m_points;
    const std::int32_t count = points.GetHeader() ? points.GetCount() : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t number = points.GetPointNumber(i);
        if (number <= 0) continue;
        const std::string code = Upper(points.GetCode(i));
        // rfind with position 0 tests for a prefix, so "mb12" matches after the conversion to
        // upper case while "AMB" does not.
        if (code.rfind("MB", 0) != 0 && code.rfind("BM", 0) != 0 && code.rfind("PIVOT", 0) != 0)
            continue;
        if (!IsWithinPixels(points.GetX(i), points.GetY(i), x, y, kVertexTolerance)) continue;
        m_pickedMark = m_pickedMark == number ? -1 : number;
        m_host.Redraw(false);
        return true;
    }
    return false;
}

bool CPlanToolController::PickSectionLineVertex(int x, int y)
{
    SectionLine& line = (*m_line);
    // Works in the same two steps as PickFieldVertex: the first press selects, and a press on the
    // selected vertex starts dragging it. The shorter of the two coordinate lists bounds the
    // search.
    for (std::size_t i = 0; i < line.X.size() && i < line.Y.size(); ++i) {
        if (!IsWithinPixels(line.X[i], line.Y[i], x, y, kVertexTolerance)) continue;
        if (line.selectedVertex == static_cast<int>(i)) {
            line.dragging = true;
        } else {
            line.selectedVertex = static_cast<int>(i);
            m_host.Redraw(false);
        }
        return true;
    }
    if (line.selectedVertex != -1) {
        line.selectedVertex = -1;
        m_host.Redraw(false);
    }
    return false;
}

// Marks the line as a whole, which is what OnDeleteKey looks for before it clears the line. A
// second press does not release it.
bool CPlanToolController::HitTestSectionLine(int x, int y)
{
    SectionLine& line = (*m_line);
    for (std::size_t i = 1; i < line.X.size() && i < line.Y.size(); ++i) {
        if (IsNearSegment(line.X[i - 1], line.Y[i - 1], line.X[i], line.Y[i], x, y)) {
            line.selected = true;
            m_host.Redraw(false);
            return true;
        }
    }
    return false;
}

// One press is offered to all kinds of objects in turn, so it may select several at once. Two
// pairs exclude each other: links are tried if no field vertex was hit, and the section line as a
// whole if none of its vertices was.
void CPlanToolController::SelectionChain(int x, int y)
{
    if (!PickFieldVertex(x, y)) ToggleLinkAt(x, y);
    if (m_field && m_field->HitTestBearingArrow(x, y)) m_host.Redraw(false);
    if (m_grids && m_grids->StartDrag(x, y) > 0) m_host.Redraw(true);
    TogglePickedFixedPoint(x, y);
    TogglePickedMark(x, y);
    if (!PickSectionLineVertex(x, y)) HitTestSectionLine(x, y);
    for (IPlanObjects* objects : m_objects)
        if (objects && objects->OnLButtonDown(x, y, m_ctrlDown)) m_host.Redraw(true);
    if (m_drainageLines && m_drainageLines->OnLButtonDown(x, y)) m_host.Redraw(false);
    if (m_field) {
        const WorldPoint w = ScreenToWorld(x, y);
        const int s = m_field->HitTestSection(w.x, w.y);
        // A press inside the section that is already current is ignored, which saves a needless
        // pane change and redraw.
        if (s != -1 && s != m_field->GetCurrentSection()) {
            m_field->SetCurrentSection(s);
            m_host.SelectFieldSection(s);
            m_host.Redraw(false);
        }
    }
    if (m_host.GetActivePane() == kPointsPane) {
        const std::int32_t record = PickNearestPoint(x, y);
        // With the points pane active the press is mirrored in its table, and -1 tells the table
        // that no point was near.
        m_host.ShowPointInTable(record >= 0 ? m_doc.m_points.GetPointNumber(record) : -1);
    }
}

// ---- Enter and release --------------------------------------------------------------------------

bool CPlanToolController::IsEnteringPolyline() const
{
    // Length and grade and the section line are left out, because their second press ends them.
    // The right button therefore does not finish those two.
    const bool polylineTool = m_toolFieldEdge || m_toolInsertDrain || m_toolInsertPipe ||
                              m_toolInsertBank || m_toolInsertStopBank || m_toolInsertStop ||
                              m_toolInsertOutlet || m_toolAreaVolume || m_toolSelectPointsPolygon ||
                              m_toolSelectPipes || m_toolTrimPipes || m_toolSectionAlignment ||
                              m_toolLateralCopy;
    // A triangle polyline counts from 2 upwards, since a count of 1 means it is armed with no
    // vertex entered yet.
    return (polylineTool && !m_toolX.empty()) || m_triPolylineCount >= 2;
}

void CPlanToolController::DropCursorVertex()
{
    // Each press entered its vertex twice and the mouse moves drag the last
    // copy with the cursor: where the cursor stopped is no corner.
    const std::size_t n = std::min(m_toolX.size(), m_toolY.size());
    // The doubled entry always leaves an even number of vertices, so an odd count is left alone.
    // With A A B M, where M is the cursor, the list becomes A A B B, and CutArea then merges it to
    // A B.
    if (n < 2 || n % 2 != 0) return;
    m_toolX[n - 1] = m_toolX[n - 2];
    m_toolY[n - 1] = m_toolY[n - 2];
}

void CPlanToolController::OnEnterKey()
{
    if (m_toolAreaVolume || m_toolSelectPointsPolygon) {
        DropCursorVertex();
        // The polygon as it is taken is what the plan shows while its
        // message is up, without the line to where the cursor stopped.
        m_host.RedrawOverlay(kRedrawRubberBand);
    }
    if (m_toolLateralCopy) {
        CutArea();
        return;
    }
    // The first armed tool in this list is finished and the rest are not looked at.
    bool* const order[] = {&m_toolFieldEdge,      &m_toolLengthGrade,        &m_toolDefineSection,
                           &m_toolInsertDrain,    &m_toolInsertPipe,         &m_toolInsertBank,
                           &m_toolInsertStopBank, &m_toolInsertStop,         &m_toolInsertOutlet,
                           &m_toolAreaVolume,     &m_toolSelectPointsPolygon};
    for (bool* flag : order) {
        if (!*flag) continue;
        // The entry's "Hit enter key ..." prompt goes with the entry.
        const bool prompted = flag == &m_toolInsertPipe || flag == &m_toolInsertBank ||
                              flag == &m_toolInsertStopBank || flag == &m_toolInsertStop ||
                              flag == &m_toolInsertOutlet;
        // The flag stays set until CutArea returns: CutArea chooses its branch by it, and for the
        // area tool also decides by it to keep the polygon.
        CutArea();
        *flag = false;
        m_tempLines.Clear();
        if (prompted) m_host.SetStatusText(std::string());
        return;
    }
    if (m_toolSelectPipes || m_toolTrimPipes) {
        CutArea();
        // Cleared after CutArea, which still needs to tell the select tool from the trim tool.
        m_toolSelectPipes = m_toolTrimPipes = false;
        m_tempLines.Clear();
        return;
    }
    if (m_toolSectionAlignment) {
        CutArea();
        m_toolSectionAlignment = false;
        m_tempLines.Clear();
        return;
    }
    if (m_triPolylineCount >= 1) CutArea();
}

void CPlanToolController::OnLButtonUp(int x, int y)
{
    // Field edges are entered by presses alone, so a release must not end drags or redraw in
    // between.
    if (m_toolFieldEdge) return;
    if ((*m_line).dragging) {
        (*m_line).selectedVertex = -1;
        (*m_line).dragging = false;
        m_host.UpdateOtherViews();
    } else if (m_field && m_field->IsBearingDragging()) {
        m_field->EndBearingDrag();
        m_dragMode = 0;
        m_host.UpdateOtherViews();
    }
    if (m_draggingFieldVertex) DropFieldVertex();
    if (m_toolLengthGrade) {
        // A drag ends the line where the button comes up; a click leaves the
        // start in place and the next press ends the line.
        if (m_toolX.size() == 1 && (std::abs(x - m_pressAt.x) >= kVertexTolerance / 2 ||
                                    std::abs(y - m_pressAt.y) >= kVertexTolerance / 2)) {
            const WorldPoint w = ScreenToWorld(x, y);
            // The measure uses the start still held in m_toolX, and FinishLengthGrade then disarms
            // the tool, so dragging gives the same measure as two clicks.
            UpdateLengthGrade(w.x, w.y);
            FinishLengthGrade(m_toolX[0], m_toolY[0], w.x, w.y);
        }
    }
    if (m_grids) {
        m_grids->EndDrag();
        m_host.UpdateGridPane();
    }
    for (IPlanObjects* objects : m_objects)
        if (objects) objects->OnLButtonUp(x, y);
    m_host.Redraw(false);
}

// Gathers the ids of the links that meet at the vertex and deletes their points in one call. The
// result tells whether any such points matched, which callers use to decide on further updates; a
// negative vertex gives false.
bool CPlanToolController::DeleteLinkPointsAtVertex(int vertex)
{
    if (!m_field || vertex < 0) return false;
    std::vector<std::int32_t> ids;
    for (int k = 0; k < m_field->GetLinkCount(); ++k)
        if (m_field->GetLinkStart(k) == vertex || m_field->GetLinkEnd(k) == vertex)
            ids.push_back(m_field->GetLinkId(k));
    return !ids.empty() && DeleteLinkPointsOf(m_doc, ids).matched;
}

void CPlanToolController::ReformNaturalSurface()
{
    // The view stays null when there is no plan view registry, and the surface is then formed
    // without one.
    CSurfaceFormingView* view = nullptr;
    if (CDocumentPlanViews* views = GetDocumentPlanViews()) view = views->GetPlanView(m_doc);
    {
        // The inner block ends the forming object's life before surface 1 is copied to surfaces 2
        // and 3.
        CSurfaceForming forming(m_doc, view);
        forming.CreateNaturalSurface();
    }
    surface::CopyTrianglesToSurface(m_doc, 1, 2);
    surface::CopyTrianglesToSurface(m_doc, 1, 3);
}

void CPlanToolController::DropFieldVertex()
{
    m_draggingFieldVertex = false;
    if (m_field) {
        // The index returned by DropVertex is used from here on, not the one that was dragged,
        // since the field may settle on another. A negative result means there is nothing to
        // update.
        const int vertex = m_field->DropVertex(m_field->GetSelectedVertex());
        if (vertex >= 0) {
            // Points grading laid along the moved links no longer lie on them.
            if (DeleteLinkPointsAtVertex(vertex)) {
                m_host.PointsChanged();
                ReformNaturalSurface();
            }
            // Regrading is last, once stale link points are gone and the natural surface has been
            // formed again. Just the sections that touch the vertex are regraded.
            if (m_host.IsDesignContoursShown()) {
                std::vector<std::uint16_t> sections;
                m_field->FindSectionsAtVertex(sections, vertex);
                m_host.RegradeSections(sections);
            }
        }
    }
    m_dragMode = 0;
    m_host.Redraw(false);
}

// ---- mouse move
// -----------------------------------------------------------------------------------

bool CPlanToolController::CursorToLatLong(double e, double n, double& latitude, double& longitude)
{
    platform::Storage* root = m_doc.GetJobStorage();
    // This runs on mouse moves, so the job's settings are read once and kept. The flag is set
    // before the read, so an unsuccessful read is not tried again on each move; the type then
    // stays undefined and the switch returns false.
    if (!m_geoRead) {
        m_geoRead = true;
        m_geoType = kGeoidNotDefined;
        ReadGeoidSettings(root, &m_geoType, &m_geoZone, &m_geoNorthern, &m_geoStateZone,
                          &m_geoTrimbleZone, &m_geoTrimbleNorthern, &m_geoBenchLat, &m_geoBenchLon,
                          &m_geoRotation);
    }
    // The projections below work in metres, so the position is converted from job units to unit 0.
    // StatePlaneToLatLong instead gets the unit and the unconverted position, northing first.
    const int unit = m_doc.m_nLengthUnit2;
    double me = e, mn = n;
    ConvertUnits(unit, 0, &me);
    ConvertUnits(unit, 0, &mn);
    switch (m_geoType) {
    case kGeoidUtmWgs84: {
        // UTM has zones 1 to 60, so another number cannot be converted and the caller falls back
        // to eastings and northings.
        if (m_geoZone < 1 || m_geoZone > 60) {
            latitude = longitude = 0;
            return false;
        }
        Redfearn r;
        if (r.GridToGeo(me, mn, m_geoZone, m_geoNorthern != 0) != 0) return false;
        latitude = r.latitude;
        longitude = r.longitude;
        return true;
    }
    case kGeoidStatePlane: {
        // The conversion reads its zone from the settings: written only when
        // the job's zone is not the one stored, not on every move.
        platform::Settings& settings = platform::CurrentSettings();
        if (settings.GetString("TrimbleGPS", "StatePlane", "") != m_geoStateZone)
            settings.SetString("TrimbleGPS", "StatePlane", m_geoStateZone);
        double h = 0;
        return StatePlaneToLatLong(unit, n, e, 0.0, latitude, longitude, h);
    }
    case kGeoidTrimbleFl2: {
        const std::int32_t bench = FindMasterBench(m_doc.m_points);
        // This conversion hangs on the master bench, so it fails if the job has none or if the
        // zone is out of range.
        if (bench < 0 || m_geoTrimbleZone < 1 || m_geoTrimbleZone > 60) return false;
        double be = m_doc.m_points.GetX(bench), bn = m_doc.m_points.GetY(bench);
        ConvertUnits(unit, 0, &be);
        ConvertUnits(unit, 0, &bn);
        Redfearn r;
        if (r.GridToGeo(be, bn, m_geoTrimbleZone, m_geoTrimbleNorthern != 0) != 0) return false;
        const double benchLat = r.latitude, benchLon = r.longitude;
        gisTransform t(benchLat, benchLon, be, bn);
        if (t.GridToGeo(be, bn, m_geoTrimbleNorthern != 0) != 0) return false;
        // The local transform does not give back the bench exactly, so its error there is measured
        // and taken off each result. If it places the bench 0.00001 degrees too far north, the
        // cursor's latitude is lowered by 0.00001 and the bench itself comes out right.
        const double dLat = t.latitude - benchLat, dLon = t.longitude - benchLon;
        if (t.GridToGeo(me, mn, m_geoTrimbleNorthern != 0) != 0) return false;
        latitude = t.latitude - dLat;
        longitude = t.longitude - dLon;
        return true;
    }
    case kGeoidMasterBenchLatLon: {
        static MasterBenchReference bench;
        // The reference is worked out once and reused on later moves. If it cannot be established
        // the flag stays false, and the next move tries again.
        if (!m_benchKnown) {
            bench.Reset();
            if (!EstablishMasterBenchReference(bench, m_doc.m_points, unit, m_geoBenchLat,
                                               m_geoBenchLon))
                return false;
            m_benchKnown = true;
        }
        return LocalToLatLongThroughBench(bench, m_geoBenchLat, m_geoBenchLon, m_geoRotation, me,
                                          mn, &latitude, &longitude);
    }
    default:
        return false;
    }
}

ReadoutPanes CPlanToolController::ComputeReadouts(double e, double n)
{
    // Starts from the texts now shown, so a pane that no branch below touches keeps its text.
    ReadoutPanes panes = m_panes;
    if (std::fabs(e) >= 1e10) {
        panes[1] = "error";
        return panes;
    }
    FormTri* model = surface::GetWorkingModel(m_doc);
    const double h = model ? model->HeightAt(e, n) : kNone;
    const int s = m_field ? m_field->FindSectionContaining(e, n) : -1;
    // Section.
    if (s == -1) {
        panes[6].clear();
    } else if (s < m_field->GetSectionNameCount()) {
        const std::string name = m_field->GetSectionName(s);
        // Section indexes start at 0 but are shown from 1, so an unnamed section 0 reads "Section
        // 1".
        panes[6] = name.empty() ? Format("Section %.0f", s + 1.0) : name;
    }
    // Height and difference.
    if (std::fabs(h) > kNoValueLimit) {
        // Without a model h is kNone and this branch is taken, so the model can be used in the
        // other branch without a null test.
        panes[3].clear();
    } else {
        panes[3] = Format("H:%-8.3f", h);
        if (model->GetSurfaceKind() != 0) {
            panes[4].clear();
        } else {
            const double d = model->DesignHeightAt(e, n);
            // Design minus natural: ground at 10.0 and design at 10.5 show 0.500, a positive
            // figure where fill is needed.
            if (HasValue(d)) panes[4] = Format("DH:%-8.3f", d - h);
        }
    }
    // Slope.
    double b = 0, g = 0;
    if (model) model->GetSlopeAt(e, n, b, g);
    if (s == -1) {
        // The bearing comes in radians and the slope as a plain ratio, so 0.02 is shown as
        // "G:2.00%".
        panes[7] = Format("B:%.0f degs", b * 180.0 / kPi);
        panes[8] = Format("G:%.2f%%", g * 100.0);
    } else {
        panes[7] = Format("B:%.0f", b * 180.0 / kPi);
        panes[8] = Format("G:%7.3f", g);
        double beta = 0;
        if (m_field->GetSectionBearing(s, beta)) {
            beta = beta * kPi / 180.0;
            // Splits the slope into the parts along the section's bearing and square to it. For a
            // 2% slope bearing 90 degrees in a section bearing 90 degrees, X is 2.000% and Y is
            // zero; were the slope to bear 0 degrees, the two would change places.
            panes[7] = Format("X:%.3f%%", g * std::cos(beta - b) * 100.0);
            panes[8] = Format("Y:%.3f%%", g * std::cos(beta - kPi / 2.0 - b) * 100.0);
        }
    }
    // Position.
    const int option = platform::CurrentSettings().GetInt("Options", "EastNorth", 0);
    double latitude = 0, longitude = 0;
    // Option 1 shows decimal degrees and option 2 degrees, minutes and seconds. Any other option,
    // or a position that cannot be converted, falls back to easting and northing.
    if ((option == 1 || option == 2) && CursorToLatLong(e, n, latitude, longitude)) {
        if (option == 1) {
            panes[1] = Format("L:%-.8f", latitude);
            panes[2] = Format("L:%-.8f", longitude);
        } else {
            panes[1] = "L:" + DmsText(latitude);
            panes[2] = "L:" + DmsText(longitude);
        }
    } else {
        const std::string east = Format("E:%-8.3f", e), north = Format("N:%-8.3f", n);
        panes[1] = m_host.IsNorthingFirst() ? north : east;
        panes[2] = m_host.IsNorthingFirst() ? east : north;
    }
    panes[5] = UnitText(m_doc.m_nLengthUnit2);
    return panes;
}

void CPlanToolController::WriteReadouts(int x, int y)
{
    // Until the world window is set, pixels cannot be turned into meaningful coordinates.
    if (!m_worldWindowSet) return;
    const WorldPoint w = ScreenToWorld(x, y);
    const ReadoutPanes panes = ComputeReadouts(w.x, w.y);
    for (int i = 1; i <= 8; ++i) {
        // Panes whose text is unchanged are not written again, which spares the status bar a
        // repaint on each small move. Pane 0 is not used by the readouts.
        if (panes[static_cast<std::size_t>(i)] == m_panes[static_cast<std::size_t>(i)]) continue;
        m_panes[static_cast<std::size_t>(i)] = panes[static_cast<std::size_t>(i)];
        m_host.SetPaneText(i, panes[static_cast<std::size_t>(i)]);
    }
}

void CPlanToolController::ShowUnitPane()
{
    const std::string unit = UnitText(m_doc.m_nLengthUnit2);
    if (unit == m_panes[5]) return;
    // The cached text is updated with the pane, so the next WriteReadouts sees no difference.
    m_panes[5] = unit;
    m_host.SetPaneText(5, unit);
}

void CPlanToolController::OnMouseMove(int x, int y)
{
    // The readouts follow the cursor whatever else is going on. Of the rest, the chain below runs
    // one branch, with entry tools ahead of drags, so an armed tool keeps a vertex from moving.
    WriteReadouts(x, y);
    if (m_toolLateralCopy || m_toolFieldEdge) {
        TrackRubberBand(x, y);
    } else if (m_toolLengthGrade) {
        m_dragMode = kRedrawRubberBand;
        TrackRubberBand(x, y);
    } else if (m_toolAreaVolume) {
        m_dragMode = kRedrawRubberBand;
        TrackRubberBand(x, y);
    } else if (AnyEntryTool() && m_triPolylineCount == 0) {
        // The triangle polyline also counts as an entry tool, but at count 1 it has no vertex to
        // draw from; it is tracked by the next branch, from 2 upwards.
        TrackRubberBand(x, y);
    } else if (m_triPolylineCount >= 2) {
        TrackRubberBand(x, y);
    } else if (m_draggingFieldVertex) {
        if (!m_field || m_field->GetSelectedVertex() < 0) {
            // The selection can vanish during a drag, and the drag then ends instead of moving
            // vertex -1.
            m_draggingFieldVertex = false;
        } else if (!m_field->DragVertex(x, y)) {
            // A field that has no drag of its own: the vertex follows here.
            const WorldPoint w = ScreenToWorld(x, y);
            m_field->SetVertex(m_field->GetSelectedVertex(), w.x, w.y);
            m_dragMode = kRedrawField;
            m_host.Redraw(false);
        }
    } else if (m_field && m_field->IsBearingDragging()) {
        m_field->DragBearing(x, y);
    } else if ((*m_line).dragging) {
        // The line may have been cleared or redefined since the drag began, so the index is
        // checked against the present list before it is written to.
        const int v = (*m_line).selectedVertex;
        if (v < 0 || v >= static_cast<int>((*m_line).X.size())) {
            (*m_line).dragging = false;
        } else {
            const WorldPoint w = ScreenToWorld(x, y);
            (*m_line).X[static_cast<std::size_t>(v)] = w.x;
            (*m_line).Y[static_cast<std::size_t>(v)] = w.y;
            m_host.RedrawOverlay(kRedrawRubberBand);
        }
    }
    // The subsystem objects see each move, including those during an entry, so that their own
    // drags and highlights can keep up.
    for (IPlanObjects* objects : m_objects)
        if (objects) objects->OnMouseMove(x, y);
    if (m_grids && m_grids->Drag(x, y)) m_host.Redraw(true);
}

void CPlanToolController::FinishLengthGrade(double sx, double sy, double px, double py)
{
    m_rubberEnd[0] = m_rubberEnd[1] = kNone;
    // The tool is disarmed before the command below runs, so the command finds no measure in
    // progress.
    m_toolLengthGrade = false;
    m_dragMode = 0;
    // The contour bank dialog asked for a bearing: it opens again with it.
    if (m_contourBankPending) {
        // Taken in the order in which the line was drawn, not in the left-to-right order kept in
        // m_measureStart and m_measureEnd, so the user's direction is preserved. It is stored in
        // degrees.
        m_contourBankBearing = PointBearing(sx, sy, px, py) * 180.0 / kPi;
        m_contourBankPending = false;
        m_host.RunCommand(cmd::kInsertContourBank);
    }
}

void CPlanToolController::UpdateLengthGrade(double px, double py)
{
    const double lx = m_toolX.back(), ly = m_toolY.back();
    // The ends are kept in order of x, so the bearing shown is that of the line read from left to
    // right. A line drawn from (10,0) to (4,0) is stored as starting at (4,0) and reads 90
    // degrees.
    if (px < lx) {
        m_measureStart[0] = px;
        m_measureStart[1] = py;
        m_measureEnd[0] = lx;
        m_measureEnd[1] = ly;
    } else {
        m_measureStart[0] = lx;
        m_measureStart[1] = ly;
        m_measureEnd[0] = px;
        m_measureEnd[1] = py;
    }
    CSurfaceServices surfaces(m_doc);
    m_measureStartZ[0] = surfaces.CurrentHeightAt(lx, ly);
    m_measureStartZ[1] = surfaces.DesignHeightAt(lx, ly);
    m_measureEndZ[0] = surfaces.CurrentHeightAt(px, py);
    m_measureEndZ[1] = surfaces.DesignHeightAt(px, py);
    std::string text = LengthGradeText(m_measureStart[0], m_measureStart[1], m_measureEnd[0],
                                       m_measureEnd[1], m_measureStartZ, m_measureEndZ);
    // One line on the prompt line: the lines side by side.
    std::string line;
    // Carriage returns are dropped and each line feed becomes three spaces, which puts the four
    // parts of the text on one line.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') continue;
        line += text[i] == '\n' ? std::string("   ") : std::string(1, text[i]);
    }
    m_lengthGradeText = line;
    m_host.SetStatusText(line);
    m_host.RedrawOverlay(kRedrawRubberBand);
}

void CPlanToolController::TrackRubberBand(int x, int y)
{
    const WorldPoint p = ScreenToWorld(x, y);
    if (m_triPolylineCount >= 2 &&
        !(m_toolFieldEdge || m_toolLengthGrade || m_toolAreaVolume || m_toolLateralCopy)) {
        // The last entered vertex is at count - 2, and the slot after it holds where the cursor
        // was on the previous move. At count 3, slots 0 and 1 are vertices and slot 2 is the
        // cursor.
        const std::size_t last = static_cast<std::size_t>(m_triPolylineCount - 2);
        const std::size_t cur = static_cast<std::size_t>(m_triPolylineCount - 1);
        const TriPolylineEntry L = m_triPolyline[last];
        const TriPolylineEntry C =
            cur < m_triPolyline.size() ? m_triPolyline[cur] : TriPolylineEntry{};
        const int entered = m_triPolylineCount - 1;
        const TriPolylineEntry F = m_triPolyline[0];
        const bool cSet = HasValue(C.x);
        // A line that was drawn to the old cursor position is sent again before the new one is
        // drawn. After a fresh press the slot is empty and there is none.
        if (cSet) SendLine(L.x, L.y, C.x, C.y);
        // A polygon also has a closing line from its first vertex to the cursor. On the first move
        // after a press that line ends at the newest vertex. With two vertices entered it would be
        // the polygon's real side, so it is sent again only from three on.
        if (m_triPolygonMode && entered >= 2) {
            if (cSet)
                SendLine(F.x, F.y, C.x, C.y);
            else if (entered >= 3)
                SendLine(F.x, F.y, L.x, L.y);
        }
        SendLine(L.x, L.y, p.x, p.y);
        if (m_triPolygonMode && entered >= 2) SendLine(F.x, F.y, p.x, p.y);
        if (cur < m_triPolyline.size()) {
            // Remembered for the next move, which has to find this band again.
            m_triPolyline[cur].x = p.x;
            m_triPolyline[cur].y = p.y;
        }
        return;
    }
    // Before the first press there is nothing to draw a band from.
    if (m_toolX.empty()) return;
    const std::size_t n = m_toolX.size();
    const double lx = m_toolX.back(), ly = m_toolY.back();
    const double rx = m_rubberEnd[0], ry = m_rubberEnd[1];
    const bool rSet = HasValue(rx) && HasValue(ry);
    // These tools show a single straight band. The pipe tool belongs here unless its next segment
    // is an arc.
    const bool plainLines = m_toolFieldEdge || m_toolDefineSection || m_toolInsertDrain ||
                            (m_toolInsertPipe && !m_arcNext) || m_toolSectionAlignment ||
                            m_toolInsertBank || m_toolInsertStopBank || m_toolInsertStop ||
                            m_toolInsertOutlet || m_toolSelectPipes || m_toolTrimPipes;
    // 1. The previous line goes.
    if (m_toolInsertPipe && m_arcNext) {
        if (n == 1)
            SendLine(lx, ly, rx, ry);
        else
            ApplySelfMessage(
                {document::kPipeArc,
                 document::ArcRecord{PointBearing(m_toolX[n - 2], m_toolY[n - 2], lx, ly), lx, ly,
                                     rx, ry}});
    } else if (m_toolLateralCopy) {
        SendLine(lx, ly, rx, ry);
    } else if (plainLines && rSet) {
        SendLine(lx, ly, rx, ry);
    }
    // 2. The new one.
    if (m_toolLengthGrade) {
        UpdateLengthGrade(p.x, p.y);
    } else if (m_toolAreaVolume) {
        // For the area and point polygons no band is drawn: the message moves the last vertex of
        // the list to the cursor, and the whole polygon is shown from the list.
        ApplySelfMessage(
            {document::kMoveAreaVertex, document::LineRecord{lx, ly, p.x, p.y, kRubberColour}});
    } else if (m_toolSelectPointsPolygon) {
        ApplySelfMessage({document::kPointSelectionPolygon,
                          document::LineRecord{lx, ly, p.x, p.y, kRubberColour}});
    } else if (m_toolInsertPipe && m_arcNext && n >= 2) {
        ApplySelfMessage({document::kPipeArc,
                          document::ArcRecord{PointBearing(m_toolX[n - 2], m_toolY[n - 2], lx, ly),
                                              lx, ly, p.x, p.y}});
    } else {
        SendLine(lx, ly, p.x, p.y);
    }
    // Kept for the next move, and for KeepRubberAsSegment to judge whether the band already ends
    // at the press.
    m_rubberEnd[0] = p.x;
    m_rubberEnd[1] = p.y;
}

// ---- the finishing step
// ---------------------------------------------------------------------------

void CPlanToolController::CutArea()
{
    // Finishes the armed tool: cleans the vertex list, hands it to the matching branch and resets
    // the entry state. The branch is chosen by the tool flags, so callers clear a flag only after
    // this returns.
    m_host.ReleaseMouse();
    m_captured = false;
    // Neighbours within 0.001 on both axes are merged into the first of them. The index stays put
    // after a removal, so longer runs shrink too: A A B B B becomes A B.
    for (std::size_t i = 1; i < m_toolX.size();) {
        if (std::fabs(m_toolX[i] - m_toolX[i - 1]) < 0.001 &&
            std::fabs(m_toolY[i] - m_toolY[i - 1]) < 0.001) {
            m_toolX.erase(m_toolX.begin() + static_cast<std::ptrdiff_t>(i));
            m_toolY.erase(m_toolY.begin() + static_cast<std::ptrdiff_t>(i));
            // The height lists go with the vertices, so that they stay in step.
            if (i < m_toolNaturalZ.size())
                m_toolNaturalZ.erase(m_toolNaturalZ.begin() + static_cast<std::ptrdiff_t>(i));
            if (i < m_toolDesignZ.size())
                m_toolDesignZ.erase(m_toolDesignZ.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // The subsystem objects (drain, pipe, bank, stop, outlet) are made by
    // their own subsystems; their tools cannot be armed until those exist.
    if (m_toolLateralCopy) {
        // The guide line of a lateral copy goes back to the pipes' Copy.
        const std::vector<double> X = m_toolX, Y = m_toolY;
        // The subsystem gets copies, so the line stays intact for it even if the tool points are
        // reset while it works.
        if (IPlanObjects* pipes = GetObjects(ObjectKind::Pipes))
            pipes->OnToolLine(cmd::kCopyLateral, X, Y);
    } else if (m_toolFieldEdge) {
        CutFieldEdge();
    } else if (m_toolDefineSection) {
        (*m_line).Clear();
        (*m_line).X = m_toolX;
        (*m_line).Y = m_toolY;
        // An open profile window follows the new line.
        m_host.UpdateOtherViews();
    } else if (m_toolInsertDrain || m_toolInsertPipe || m_toolInsertBank || m_toolInsertStopBank ||
               m_toolInsertStop || m_toolInsertOutlet) {
        // Each subsystem makes its object from the polyline (its own prompts
        // and defaults); without the subsystem the tool cannot be armed.
        const ObjectKind kind = m_toolInsertDrain    ? ObjectKind::Drains
                                : m_toolInsertPipe   ? ObjectKind::Pipes
                                : m_toolInsertStop   ? ObjectKind::Stops
                                : m_toolInsertOutlet ? ObjectKind::Outlets
                                                     : ObjectKind::Banks;
        // Bank and stop bank both go to the Banks objects, the last arm of the choice above. A
        // kind without an object is passed over.
        if (IPlanObjects* objects = GetObjects(kind)) objects->AddFromPoints(m_toolX, m_toolY);
        if (m_toolInsertPipe) m_host.SetStatusText(std::string());
    } else if (m_toolSectionAlignment) {
        if (!m_field || m_field->GetSectionCount() == 0) {
            platform::CurrentPrompt().Message("No section set - alignment not stored");
            return;
        }
        CutSectionAlignment();
    } else if (m_toolAreaVolume) {
        CutAreaVolume();
    } else if (m_toolSelectPointsPolygon) {
        CutPointsPolygon();
    } else if (m_toolSelectPipes || m_toolTrimPipes) {
        const std::vector<double> X = m_toolX, Y = m_toolY;
        if (IPlanObjects* pipes = GetObjects(ObjectKind::Pipes))
            pipes->OnToolLine(m_toolSelectPipes ? cmd::kSelectPipe : cmd::kTrimPipe, X, Y);
    } else if (m_triPolylineCount >= 1) {
        CutTrianglePolyline();
    }
    m_toolFieldEdge = false;
    m_triPolylineCount = 0;
    m_triPolygonMode = 0;
    m_triPolylineFresh = 0;
    // The measured polygon stays on the plan after its message, so its points are kept until the
    // tool is armed again or OnEscape runs.
    if (!m_toolAreaVolume) ResetToolPoints();
    m_dragMode = 0;
    m_host.Redraw(false);
}

// Turns the entered polyline into field links. Each corner becomes an existing vertex if one is
// near, otherwise a new vertex that splits a nearby link, otherwise a free vertex; consecutive
// corners are then linked. At the end the new links are offered to the field, which may make a
// section from them.
void CPlanToolController::CutFieldEdge()
{
    if (!m_field) return;
    IToolField& f = *m_field;
    int prev = -1;
    std::vector<int> starts, ends;
    for (std::size_t i = 0; i < m_toolX.size(); ++i) {
        // Nearness is judged in pixels, so a corner snaps to what the user saw it touch, whatever
        // the zoom.
        const ScreenPoint P = WorldToScreen(m_toolX[i], m_toolY[i]);
        int cur = -1;
        for (int v = 0; v < f.GetVertexCount(); ++v)
            if (IsWithinPixels(f.GetVertexX(v), f.GetVertexY(v), P.x, P.y, kVertexTolerance)) {
                cur = v;
                break;
            }
        if (cur == -1) {
            for (int k = 0; k < f.GetLinkCount(); ++k) {
                const int a = f.GetLinkStart(k), b = f.GetLinkEnd(k);
                if (a < 0 || b < 0 || a == kUnsetVertex || b == kUnsetVertex ||
                    a >= f.GetVertexCount() || b >= f.GetVertexCount())
                    continue;
                const ScreenPoint S = WorldToScreen(f.GetVertexX(a), f.GetVertexY(a));
                const ScreenPoint E = WorldToScreen(f.GetVertexX(b), f.GetVertexY(b));
                // Along and across the link in pixels (the distance to the
                // press times the cosine and sine of the angle between the
                // link and the press, from the exact pixel products).
                const double b1 = PointBearing(S.x, -S.y, E.x, -E.y);
                const double ex = E.x - S.x, ey = E.y - S.y, px = P.x - S.x, py = P.y - S.y;
                const double length = std::sqrt(ex * ex + ey * ey);
                // A link of no length on the screen has no direction, and the divisions below
                // would fail on it.
                if (length <= 0.0) continue;
                // Dot and cross products give the position along and across the link. For a link
                // from (0,0) to (100,0) and a press at (40,6), along is 40 and across is 6, so the
                // press snaps to (40,0).
                const double along = (ex * px + ey * py) / length;
                if (along < 0 || along > length) continue;
                const double across = (ex * py - ey * px) / length;
                // The cast drops the fraction, so a press 10.9 pixels away still counts.
                if (std::abs(static_cast<int>(across)) >= 11) continue;
                double dx = 0, dy = 0;
                PolarOffset(b1, along, &dx, &dy);
                const ScreenPoint foot{static_cast<std::int32_t>(S.x + dx),
                                       static_cast<std::int32_t>(S.y - dy)};
                const WorldPoint w = m_conversion.ScreenPointToWorld(foot);
                // The corner is moved onto the link, so the new vertex does not bend the existing
                // boundary.
                m_toolX[i] = w.x;
                m_toolY[i] = w.y;
                // The two halves refer to the new vertex by the index it will get, before it
                // exists. AddVertex below must therefore append at exactly this index, and no
                // vertex may be added in between.
                const int n = f.GetVertexCount();
                const int first = f.AddLink(a, n);
                const int second = f.AddLink(n, b);
                for (auto& links : f.SectionLinks()) {
                    for (std::size_t j = 0; j < links.size(); ++j) {
                        if (links[j] != k) continue;
                        // Section boundaries keep their order: the old link's place is taken by
                        // the two halves. With k = 7, first = 12 and second = 13, the list 3 7 9
                        // becomes 3 12 13 9, and j steps over the inserted entry.
                        links[j] = static_cast<std::uint16_t>(first);
                        links.insert(links.begin() + static_cast<std::ptrdiff_t>(j) + 1,
                                     static_cast<std::uint16_t>(second));
                        ++j;
                    }
                }
                // Deleting link k lowers the number of each later link by one, so the section
                // lists are adjusted to match: 3 12 13 9 turns into 3 11 12 8. No list should
                // still name k at this point, hence the message if one does.
                f.DeleteLink(k);
                for (auto& links : f.SectionLinks())
                    for (std::uint16_t& l : links) {
                        if (l == k)
                            platform::CurrentPrompt().Message(
                                "Internal error - when replacing existing link with 2");
                        else if (l > k)
                            --l;
                    }
                // Only the first link found is split. The loop must stop here anyway, as the link
                // numbers have just changed.
                break;
            }
            cur = f.AddVertex(m_toolX[i], m_toolY[i]);
            // If the field refuses a vertex the rest of the edge is abandoned; links already added
            // stay.
            if (cur < 0) return;
        }
        // The ends are recorded as vertex pairs and not as link numbers, because a later split
        // renumbers the links.
        if (i > 0 && prev >= 0) {
            f.AddLink(prev, cur);
            starts.push_back(prev);
            ends.push_back(cur);
        }
        prev = cur;
    }
    f.CheckAddSection(starts, ends);
    m_host.UpdateFieldPane();
}

void CPlanToolController::CutSectionAlignment()
{
    // CutArea has already checked that there is a field with at least one section, so m_field is
    // not tested again.
    const int section = m_field->GetCurrentSection();
    std::vector<double> X = m_toolX, Y = m_toolY;
    for (std::size_t i = 1; i < X.size();) {
        // Of two points closer than 0.005 the earlier is removed, the reverse of CutArea, so the
        // end of the alignment stays where it was entered.
        if (PointDistance(X[i], Y[i], X[i - 1], Y[i - 1]) < 0.005) {
            X.erase(X.begin() + static_cast<std::ptrdiff_t>(i) - 1);
            Y.erase(Y.begin() + static_cast<std::ptrdiff_t>(i) - 1);
        } else {
            ++i;
        }
    }
    m_field->SetSectionAlignment(section, X, Y);
}

void CPlanToolController::CutAreaVolume()
{
    FormTri* model = surface::GetWorkingModel(m_doc);
    AreaVolumes v;
    // Without a model, or if the calculation fails, no message is shown.
    if (!model || !CalcCutAreaVolumes(*model, m_toolX, m_toolY, v)) return;
    // Square and cubic job units: hectares and cubic metres in a metric job,
    // acres and cubic yards (from feet) in the others.
    const int unit = m_doc.m_nLengthUnit2;
    std::string text =
        AreaVolumeText(v.cutArea, v.fillArea, v.matchArea, v.cutVolume, v.fillVolume, unit);
    // Ground without design heights takes no part in the cut and fill figures, so its area is
    // reported when there is any.
    if (v.missingArea > 0.0)
        text += "\r\n(" + AreaText(v.missingArea, unit) + " without design heights left out)";
    platform::CurrentPrompt().Message(text);
}

void CPlanToolController::CutPointsPolygon()
{
    // Fewer than three corners enclose nothing, so no point is selected. The ring is closed on
    // copies, leaving the tool's own list as entered.
    if (m_toolX.size() > 2) {
        std::vector<double> X = m_toolX, Y = m_toolY;
        X.push_back(X.front());
        Y.push_back(Y.front());
        const CPointDatabase& points = m_doc.m_points;
        const std::int32_t count = points.GetHeader() ? points.GetCount() : 0;
        for (std::int32_t i = 0; i < count; ++i) {
            if (points.GetPointNumber(i) <= 0) continue;
            if (PointInPolygon(X.data(), Y.data(), static_cast<int>(X.size()), points.GetX(i),
                               points.GetY(i)) != 0)
                m_selectedPointIndexes.push_back(i);
        }
    }
    // Written to the status line too, so the hint remains after the message is closed; OnEnterKey
    // does not clear the prompt for this tool.
    m_host.SetStatusText("Hit delete key to delete points - escape to cancel");
    platform::CurrentPrompt().Message("Hit delete key to delete points - escape to cancel");
}

void CPlanToolController::CutTrianglePolyline()
{
    // The last slot belongs to the cursor and is not a vertex. If none was pressed there is
    // nothing to do.
    const int entered = m_triPolylineCount - 1;
    if (entered < 1) return;
    const TriPolylineEntry& L = m_triPolyline[static_cast<std::size_t>(entered - 1)];
    const TriPolylineEntry C = entered < kTriPolylineSize
                                   ? m_triPolyline[static_cast<std::size_t>(entered)]
                                   : TriPolylineEntry{};
    const TriPolylineEntry& F = m_triPolyline[0];
    // The bands to the cursor are sent once more, as on a mouse move, and a polygon gets its
    // closing side between the first and last vertices.
    if (HasValue(C.x)) {
        SendLine(L.x, L.y, C.x, C.y);
        if (m_triPolygonMode) {
            SendLine(F.x, F.y, C.x, C.y);
            SendLine(F.x, F.y, L.x, L.y);
        }
    }
    // The selection is made once for an armed polyline; a further call stops here.
    if (m_triPolylineFresh != 1) return;
    m_triPolylineFresh = 0;
    FormTri* model = surface::GetWorkingModel(m_doc);
    if (!model) return;
    std::vector<double> X, Y;
    for (int i = 0; i < entered; ++i) {
        X.push_back(m_triPolyline[static_cast<std::size_t>(i)].x);
        Y.push_back(m_triPolyline[static_cast<std::size_t>(i)].y);
    }
    if (m_triPolygonMode) {
        if (X.size() < 3) return;
        X.push_back(X.front());
        Y.push_back(Y.front());
        const int n = static_cast<int>(X.size());
        for (int s = 0; s < model->GetTriangleCount(); ++s) {
            if (!model->ValidateTriangle(s)) continue;
            double x0, y0, x1, y1, x2, y2;
            model->GetTriangleCoordinates(s, x0, y0, x1, y1, x2, y2);
            // All three corners must lie inside, so triangles that merely cross the polygon's edge
            // are left out.
            if (PointInPolygon(X.data(), Y.data(), n, x0, y0) &&
                PointInPolygon(X.data(), Y.data(), n, x1, y1) &&
                PointInPolygon(X.data(), Y.data(), n, x2, y2))
                SelectTriangleIndex(s);
        }
    } else {
        for (int s = 0; s < model->GetTriangleCount(); ++s) {
            if (!model->ValidateTriangle(s)) continue;
            for (std::size_t i = 1; i < X.size(); ++i) {
                std::vector<double> cx, cy, cz;
                // A triangle is taken if any segment of the line cuts it. The cut points are not
                // used, so the segment's heights can be 0, and the break stops it being selected
                // again by a later segment.
                if (model->CutTriangle(s, X[i - 1], Y[i - 1], 0.0, X[i], Y[i], 0.0, cx, cy, cz,
                                       true) > 0) {
                    SelectTriangleIndex(s);
                    break;
                }
            }
        }
    }
}

// ---- Delete, Esc, right button, Add Field -------------------------------------------------------

void CPlanToolController::OnDeleteKey()
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    // With the Points pane shown last, Delete is the table's: its selected
    // rows go. But what the plan itself has selected (the points of the
    // points polygon, links, triangles, a picked point, the section line)
    // is what the user means when there is any: it goes first, and the
    // table's rows after it.
    const bool planSelection = !m_selectedPointIndexes.empty() ||
                               (m_field && !m_field->SelectedLinks().empty()) ||
                               !m_doc.m_selectedTriangles.empty() || m_pickedMark != -1 ||
                               m_pickedFixedPoint != -1 || (*m_line).selected;
    if (m_host.GetActivePane() == kPointsPane && !planSelection) {
        m_host.DeletePointsSelection();
        return;
    }
    // Collected over all the steps below, so the host is told about changed points once, at the
    // end.
    bool pointsChanged = false;
    // Links.
    if (m_field && !m_field->SelectedLinks().empty()) {
        char text[64];
        std::snprintf(text, sizeof text, "Deleting %d links",
                      static_cast<int>(m_field->SelectedLinks().size()));
        if (prompt.Question(text, platform::QuestionButtons::OkCancel, platform::Answer::Ok) ==
            platform::Answer::Ok) {
            // The ids are collected while the links are still intact, as the points along them are
            // found by id.
            std::vector<std::int32_t> ids;
            for (std::uint16_t link : m_field->SelectedLinks())
                if (link < m_field->GetLinkCount()) ids.push_back(m_field->GetLinkId(link));
            if (!ids.empty() && DeleteLinkPointsOf(m_doc, ids).deleted > 0) pointsChanged = true;
            for (std::uint16_t link : m_field->SelectedLinks()) {
                if (link >= m_field->GetLinkCount()) continue;
                // Links are marked by unset ends instead of being removed one by one: each removal
                // would renumber the later links and make the remaining selected indexes wrong.
                // ValidateLinks is called when all are marked.
                m_field->SetLinkStart(link, kUnsetVertex);
                m_field->SetLinkEnd(link, kUnsetVertex);
            }
            m_field->SelectedLinks().clear();
            m_field->ValidateLinks("Deleted Some Entity's");
        }
    }
    // Triangles.
    if (!m_doc.m_selectedTriangles.empty()) {
        if (FormTri* model = surface::GetWorkingModel(m_doc)) {
            // The triangle indexes belong to the current surface, so if the working model holds
            // another one it is reloaded before anything is deleted.
            if (model->GetModelNumber() != m_doc.m_nCurrentSurface) {
                model->Clear();
                model->SetModelNumber(m_doc.m_nCurrentSurface);
                model->ReadModel(true);
            }
            for (std::int32_t t : m_doc.m_selectedTriangles) model->DeleteTriangle(t);
            // The cached edges describe the triangles as they were before the deletion.
            model->m_edgeCacheValid = false;
            if (model->WriteModel() == 0) model->ReadModel(true);
            m_doc.SetModifiedFlag(true);
        }
        m_doc.m_selectedTriangles.clear();
    }
    // The picked bench or pivot mark: asked first, like every other deletion.
    if (m_pickedMark != -1) {
        char text[96];
        std::snprintf(text, sizeof text, "Deleting point %d.", static_cast<int>(m_pickedMark));
        if (prompt.Question(text, platform::QuestionButtons::OkCancel, platform::Answer::Ok) ==
            platform::Answer::Ok) {
            m_doc.m_points.DeletePoint(m_pickedMark, true);
            m_doc.SetModifiedFlag(true);
            pointsChanged = true;
        }
    }
    // The picked fixed-height point.
    if (m_pickedFixedPoint != -1) {
        // Answer 0 deletes the point and answer 1 only lifts its fixed height; any other answer
        // leaves it as it is.
        const int choice = m_host.AskDeleteConstraint();
        const std::int32_t record = m_doc.m_points.FindPoint(m_pickedFixedPoint);
        if (choice == 0) {
            m_doc.m_points.DeletePoint(m_pickedFixedPoint, true);
            pointsChanged = true;
        } else if (choice == 1 && record >= 0) {
            // Only the fixed-height bit goes; the point's other flags stay.
            m_doc.m_points.SetFlags(record, m_doc.m_points.GetFlags(record) & ~0x01);
            // 1e15 lies above kNoValueLimit, so HasValue would read the attribute as having no
            // value.
            m_doc.m_attributes.SetDoubleByName(record, "fixed dht", 1e15);
            pointsChanged = true;
        }
        if (choice == 0 || choice == 1) m_doc.SetModifiedFlag(true);
    }
    // The section line.
    if ((*m_line).selected) {
        (*m_line).Clear();
        m_host.UpdateOtherViews();
    }
    // Drains, pipes, banks, stops, outlets.
    for (IPlanObjects* objects : m_objects)
        if (objects) objects->DeleteSelected();
    // The points of the points polygon.
    if (!m_selectedPointIndexes.empty()) {
        char text[64];
        std::snprintf(text, sizeof text, "Deleting %d points.",
                      static_cast<int>(m_selectedPointIndexes.size()));
        if (prompt.Question(text, platform::QuestionButtons::OkCancel, platform::Answer::Ok) ==
            platform::Answer::Ok) {
            // This list holds record indexes, unlike the picked mark and the fixed point, which
            // are kept as point numbers and deleted with DeletePoint.
            for (std::int32_t record : m_selectedPointIndexes) m_doc.m_points.DeletePointAt(record);
            m_doc.SetModifiedFlag(true);
            pointsChanged = true;
        }
        m_selectedPointIndexes.clear();
    }
    m_host.DeletePointsSelection();
    if (pointsChanged) {
        m_doc.m_points.SetUnchanged(false);
        m_host.PointsChanged();
    }
    // Ends with nothing selected and no tool armed, even if the user declined one of the questions
    // above.
    OnEscape();
}

// The show flags go along with the tool flags, so finished measures are dropped too, not just the
// entry in progress.
void CPlanToolController::ClearEntryTools()
{
    m_toolFieldEdge = m_toolLengthGrade = m_showLengthGrade = m_toolDefineSection = false;
    m_toolAreaVolume = m_showAreaVolume = m_toolInsertDrain = m_toolInsertPipe = false;
    m_toolInsertBank = m_toolInsertStopBank = m_toolInsertStop = m_toolInsertOutlet = false;
    m_toolSectionAlignment = m_toolSelectPointsPolygon = m_toolSelectPipes = false;
    m_toolTrimPipes = m_toolLateralCopy = false;
}

// Brings the plan back to plain selection: tools, picks, selections, temporary lines and the
// prompt all go, and nothing in the job is altered. OnDeleteKey and OnAddField use it as their
// last step, so state that must survive them should not be cleared here.
void CPlanToolController::OnEscape()
{
    // The mouse is released only if these tools captured it, and the flag keeps it from being
    // released twice.
    if (m_captured) {
        m_host.ReleaseMouse();
        m_captured = false;
    }
    m_triPolygonMode = m_triPolylineFresh = m_triPolylineCount = 0;
    m_selectSingleTriangles = 0;
    m_selectedPointIndexes.clear();
    ClearEntryTools();
    m_pickedMark = m_pickedFixedPoint = -1;
    if (m_field) {
        m_field->SelectedLinks().clear();
        m_field->ResetBearingDrag();
    }
    ResetToolPoints();
    if (m_grids) m_grids->CancelDrag();
    m_doc.m_selectedTriangles.clear();
    m_tempLines.Clear();
    m_pickPointPending = m_pickPositionPending = m_reopenPointConstraint = false;
    for (IPlanObjects* objects : m_objects)
        if (objects) objects->ClearSelection();
    if (m_drainageLines) m_drainageLines->ClearTributarySelections();
    m_host.ClearPointsSelection();
    m_lengthGradeText.clear();
    m_dragMode = 0;
    m_host.SetStatusText(std::string());
    m_host.Redraw(false);
}

bool CPlanToolController::EditFieldVertexAt(int x, int y)
{
    if (!m_field) return false;
    for (int i = 0; i < m_field->GetVertexCount(); ++i) {
        if (!IsWithinPixels(m_field->GetVertexX(i), m_field->GetVertexY(i), x, y, kVertexTolerance))
            continue;
        m_field->SetSelectedVertex(i);
        m_host.Redraw(false);
        double ex = m_field->GetVertexX(i), ny = m_field->GetVertexY(i);
        // The coordinates are passed by reference and written back only if the dialog is accepted.
        // If it is not, the search goes on to other vertices within reach, and without an edit the
        // result is false.
        if (m_host.EditCoordinates(ex, ny)) {
            m_field->SetVertex(i, ex, ny);
            // Points laid along links that end at this vertex no longer lie on them once it has
            // moved.
            if (DeleteLinkPointsAtVertex(i)) m_host.PointsChanged();
            return true;
        }
    }
    return false;
}

bool CPlanToolController::EditDrainNodeAt(int x, int y)
{
    IPlanObjects* drains = GetObjects(ObjectKind::Drains);
    return drains && drains->EditNodeAt(x, y);
}

void CPlanToolController::OnRButtonUp(int x, int y)
{
    // The right button ends a polyline being entered, as Enter does.
    if (IsEnteringPolyline()) {
        OnEnterKey();
        return;
    }
    // The drain node is tried only if no field vertex was edited, so one click opens at most one
    // kind of edit; the context menu is what remains.
    if (EditFieldVertexAt(x, y) || EditDrainNodeAt(x, y)) {
        m_host.Redraw(false);
        return;
    }
    m_host.ShowContextMenu();
}

// Makes a section from the selected links if they form a closed loop; otherwise lists each link
// with its ends so the user can find the gap. On failure the selection is kept, so a missing link
// can be added and the command run again.
void CPlanToolController::OnAddField()
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    if (!m_field || m_field->SelectedLinks().empty()) {
        prompt.Message(
            "You need to select the links that define\nthe boundary of the field before running\n"
            "this option. Simply left click on all\nappropriate links and re-run this");
        return;
    }
    std::vector<int> loop;
    if (m_field->GetSelectedLinkLoop(loop)) {
        // A true result means the initial default field was removed when the new section was
        // added, which the user is told.
        if (m_field->AddSectionFromSelectedLinks())
            prompt.Message("Initial default field deleted - no longer required");
        OnEscape();
        m_host.UpdateFieldPane();
        return;
    }
    std::string text;
    for (std::uint16_t link : m_field->SelectedLinks()) {
        char line[160];
        const int s = m_field->GetLinkStart(link), e = m_field->GetLinkEnd(link);
        // Ends out of range, unset ones included, are printed with coordinates 0.000 instead of
        // being looked up.
        const bool sv = s >= 0 && s < m_field->GetVertexCount();
        const bool ev = e >= 0 && e < m_field->GetVertexCount();
        std::snprintf(line, sizeof line,
                      "link %d nodes (%d) (%.3f,%.3f) nodes (%d) (%.3f,%.3f)\r\n",
                      static_cast<int>(link), s, sv ? m_field->GetVertexX(s) : 0.0,
                      sv ? m_field->GetVertexY(s) : 0.0, e, ev ? m_field->GetVertexX(e) : 0.0,
                      ev ? m_field->GetVertexY(e) : 0.0);
        text += line;
    }
    prompt.Message(text);
    prompt.Message("Selected links do not close!");
}

void CPlanToolController::OnReloadGrids()
{
    m_host.ReloadGrids();
    m_host.Redraw(false);
}

}  // namespace planview
