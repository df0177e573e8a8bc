// The plan view's mouse tools without the window: the entry tools that
// collect a polyline with the left button and finish on Enter (CutArea), the
// one-shot picks of dialogs, the selection chain of a plain left press, the
// left release, the mouse-move readouts and rubber bands, Delete, Esc, the
// right-button edits and Add Field.
//
// The view owns one CPlanToolController, keeps its conversion up to date and
// feeds it the window's mouse and key events in client pixels; tests script
// it with the same calls. What the tools draw goes to the view's temporary
// lines (as the view's own calculation messages) and to the measure
// overlays, which the drawing pass paints over the cached scene.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/CalcMsg.h"
#include "planview/PlanToolServices.h"
#include "planview/SectionLine.h"
#include "planview/ScreenConversions.h"

class CBrantlowDoc;
class CTempLines;

namespace planview {

// "No sections defined. Command is ignored."
inline constexpr int kNoSectionsMessage = 2211;

struct TriPolylineEntry {
    double x = 1e15, y = 1e15;
    int flag = 0;
};

// The eight status panes the readouts write (1-based, [0] unused).
using ReadoutPanes = std::array<std::string, 9>;

class CPlanToolController {
public:
    // No value (heights, rubber-band end).
    static constexpr double kNone = 1e15;
    static constexpr int kTriPolylineSize = 100;
    // Pixel tolerances of the hit tests.
    static constexpr int kVertexTolerance = 10;
    static constexpr int kSegmentTolerance = 5;
    // The Points pane's number as the frame counts panes.
    static constexpr int kPointsPane = 6;
    static constexpr std::uint32_t kRubberColour = 0x808080;

    CPlanToolController(CBrantlowDoc& doc, CTempLines& tempLines, IToolHost& host);

    // ---- what the view keeps current --------------------------------------------------------
    void SetConversion(const ViewConversion& conversion) { m_conversion = conversion; }
    const ViewConversion& GetConversion() const { return m_conversion; }
    // The job's field (null: the job has none); objects of other subsystems.
    void SetField(IToolField* field);
    IToolField* GetField() const { return m_field; }
    // The objects of one subsystem on the plan (null: not built; its tools stay off).
    enum class ObjectKind { Drains, Pipes, Banks, Stops, Outlets };
    void SetObjects(ObjectKind kind, IPlanObjects* objects)
    {
        m_objects[static_cast<std::size_t>(kind)] = objects;
    }
    IPlanObjects* GetObjects(ObjectKind kind) const
    {
        return m_objects[static_cast<std::size_t>(kind)];
    }
    // The window around the tools (objects of the subsystems redraw through it).
    IToolHost& GetHost() const { return m_host; }
    void SetPointReceiver(IPointReceiver* receiver) { m_pointReceiver = receiver; }
    // The view's grading grids (null: none).
    void SetGrids(IToolGrids* grids) { m_grids = grids; }
    // The view's drainage lines (null: none).
    void SetDrainageLines(IToolDrainageLines* lines) { m_drainageLines = lines; }
    // The program's section line (null: the tools keep their own).
    void SetSectionLine(SectionLine* line) { m_line = line ? line : &m_ownSectionLine; }
    SectionLine& GetSectionLine() { return *m_line; }
    const SectionLine& GetSectionLine() const { return *m_line; }
    IPointReceiver* GetPointReceiver() const { return m_pointReceiver; }
    // Readouts are written only once the view has a world window.
    void SetWorldWindowSet(bool set) { m_worldWindowSet = set; }
    // The georeference is read again at the next readout (the job changed).
    void ForgetGeoreference()
    {
        m_geoRead = false;
        m_benchKnown = false;
    }

    // ---- commands that arm tools
    // ----------------------------------------------------------------- Empties the vertex lists
    // and the rubber band (the flags stay).
    void ResetToolPoints();
    void OnInsertFieldEdge();
    void OnMeasureLengthGrade();
    void OnMeasureAreaVolume();
    void OnDefineSection();
    void OnDefineSectionAlignment();
    void OnPointsSelectPolygon();
    void OnSelectTrianglesByLine();
    void OnSelectTrianglesByPolygon();
    void OnSelectSingleTriangles();
    void OnClearTriangleSelection();
    void OnDeleteSelectedTriangles();
    // Selects every triangle whose centroid lies in no section.
    void OnSelectTrianglesNotInSection();

    // ---- input (client pixels) --------------------------------------------------------------
    void OnLButtonDown(int x, int y);
    void OnLButtonUp(int x, int y);
    void OnMouseMove(int x, int y);
    void OnRButtonUp(int x, int y);
    void OnEnterKey();
    void OnEscape();
    void OnDeleteKey();
    void OnAddField();
    void OnReloadGrids();

    // The finishing step of the entry tools.
    void CutArea();

    // The view's own calculation messages that change its temporary lines or
    // the entered polyline (codes 12, 17, 31, 32, 34). False for others.
    bool ApplySelfMessage(const document::Message& message);

    // ---- helpers the view and tests use ----------------------------------------------------
    ScreenPoint WorldToScreen(double x, double y) const { return m_conversion.WorldToScreen(x, y); }
    WorldPoint ScreenToWorld(int x, int y) const { return m_conversion.ScreenToWorld(x, y); }
    // |dx| < n and |dy| < n in client pixels, both strict.
    bool IsWithinPixels(double wx, double wy, int x, int y, int n) const;
    // Within 5 pixels across the segment, not beyond its ends.
    bool IsNearSegment(double x1, double y1, double x2, double y2, int x, int y) const;
    // The world distance of 5 pixels at the press.
    double PickRadius(int x, int y) const;
    // The nearest live point within the pick radius (the closest-selection
    // dialog chooses among several); -1 when none. A record index.
    std::int32_t PickNearestPoint(int x, int y);
    // The readouts of a cursor position (nothing written).
    ReadoutPanes ComputeReadouts(double e, double n);
    // The unit pane shows the job's unit now (after the unit was changed),
    // without waiting for the mouse to move.
    void ShowUnitPane();
    // Whether any entry tool (or the triangle polyline) is active.
    bool AnyEntryTool() const;
    // Whether a polyline tool has vertices entered (Enter or the right
    // button finishes it).
    bool IsEnteringPolyline() const;

    // ---- state (names as the view has always had them) --------------------------------------
    bool m_toolFieldEdge = false;
    bool m_toolLengthGrade = false, m_showLengthGrade = false;
    bool m_toolDefineSection = false;
    bool m_toolAreaVolume = false, m_showAreaVolume = false;
    bool m_toolInsertDrain = false;
    bool m_toolInsertPipe = false;
    int m_pipeKind = 0;
    bool m_toolInsertBank = false, m_toolInsertStopBank = false, m_toolInsertStop = false;
    bool m_toolInsertOutlet = false;
    bool m_toolSectionAlignment = false;
    bool m_toolSelectPointsPolygon = false;
    bool m_toolSelectPipes = false, m_toolTrimPipes = false, m_toolLateralCopy = false;

    std::vector<double> m_toolX, m_toolY, m_toolNaturalZ, m_toolDesignZ;
    std::vector<std::uint16_t> m_toolWords;
    double m_rubberEnd[2] = {kNone, kNone};

    std::array<TriPolylineEntry, kTriPolylineSize> m_triPolyline{};
    int m_triPolylineCount = 0;
    int m_triPolygonMode = 0;
    int m_triPolylineFresh = 0;
    std::int32_t m_selectSingleTriangles = 0;

    bool m_pickPointPending = false, m_pickPositionPending = false;
    bool m_reopenPointConstraint = false, m_contourBankPending = false;
    std::int32_t m_pickedPointNumber = -1;
    double m_pickedPosition[2] = {kNone, kNone};
    double m_contourBankSeed[2] = {kNone, kNone};
    double m_contourBankBearing = 0.0;

    bool m_ctrlDown = false;
    bool m_arcNext = false;
    std::int32_t m_pickedFixedPoint = -1;
    std::int32_t m_pickedMark = -1;
    bool m_draggingFieldVertex = false;
    bool m_captured = false;
    int m_dragMode = 0;

    double m_measureStart[2] = {kNone, kNone}, m_measureEnd[2] = {kNone, kNone};
    double m_measureStartZ[2] = {kNone, kNone}, m_measureEndZ[2] = {kNone, kNone};
    std::vector<std::int32_t> m_selectedPointIndexes;
    // The readouts last written (the panes are written only when they change).
    ReadoutPanes m_panes;
    // The last line of the length-and-grade readout (also on the prompt line).
    std::string m_lengthGradeText;

private:
    void AddToolPoint(int x, int y);
    void AppendVertex(double x, double y, double natural, double design);
    void AppendWithHeights(double x, double y);
    void SendLine(double x1, double y1, double x2, double y2);
    void SendLastSegment();
    void KeepRubberAsSegment(double px, double py);
    void TrackRubberBand(int x, int y);
    void WriteReadouts(int x, int y);
    void UpdateLengthGrade(double px, double py);
    // The vertex that followed the cursor goes back onto the last press.
    void DropCursorVertex();
    // The end of the length-and-grade line from (sx, sy): the measure taken
    // to it, the tool ended.
    void FinishLengthGrade(double sx, double sy, double px, double py);
    bool CursorToLatLong(double e, double n, double& latitude, double& longitude);
    void SelectionChain(int x, int y);
    bool PickFieldVertex(int x, int y);
    bool ToggleLinkAt(int x, int y);
    bool TogglePickedFixedPoint(int x, int y);
    bool TogglePickedMark(int x, int y);
    bool PickSectionLineVertex(int x, int y);
    bool HitTestSectionLine(int x, int y);
    void SendCoordMsgSequence(int x, int y);
    void CutFieldEdge();
    void CutSectionAlignment();
    void CutAreaVolume();
    void CutPointsPolygon();
    void CutTrianglePolyline();
    bool EditFieldVertexAt(int x, int y);
    bool EditDrainNodeAt(int x, int y);
    void SelectTriangleIndex(int index);
    void ClearEntryTools();
    void DropFieldVertex();
    // Deletes the link points of the links at the vertex; true when any matched.
    bool DeleteLinkPointsAtVertex(int vertex);
    void ReformNaturalSurface();
    class FieldHost;
    friend class FieldHost;

    CBrantlowDoc& m_doc;
    CTempLines& m_tempLines;
    IToolHost& m_host;
    ViewConversion m_conversion;
    IToolField* m_field = nullptr;
    std::array<IPlanObjects*, 5> m_objects{};
    IToolDrainageLines* m_drainageLines = nullptr;
    // The objects the registered makers made for this controller.
    std::array<std::unique_ptr<IPlanObjects>, 5> m_madeObjects;
    IPointReceiver* m_pointReceiver = nullptr;
    IToolGrids* m_grids = nullptr;
    SectionLine m_ownSectionLine;
    SectionLine* m_line = &m_ownSectionLine;
    std::unique_ptr<IToolFieldHost> m_fieldHost;
    bool m_worldWindowSet = true;
    // Where the last press of the length-and-grade tool was (client pixels).
    ScreenPoint m_pressAt{};

    // The georeference, read once.
    bool m_geoRead = false;
    int m_geoType = 4, m_geoZone = 0, m_geoNorthern = 1, m_geoTrimbleZone = 0,
        m_geoTrimbleNorthern = 1;
    std::string m_geoStateZone;
    double m_geoBenchLat = 0, m_geoBenchLon = 0, m_geoRotation = 0;
    bool m_benchKnown = false;
    double m_bench[5] = {0, 0, 0, 0, 0};
};

// A subsystem whose objects live on the plan registers a maker of its
// IPlanObjects; every controller makes its own set when it is constructed
// (SetObjects replaces one). An empty maker removes the kind's maker.
using PlanObjectsMaker =
    std::function<std::unique_ptr<IPlanObjects>(CBrantlowDoc&, CPlanToolController&)>;
void RegisterPlanObjects(CPlanToolController::ObjectKind kind, PlanObjectsMaker maker);

// ---- formatting of the readouts and measures (shared with the drawing) ----------------------

// The length unit's pane text: the unit's suffix ("m", "ft", "lk", "v") for
// the codes 0..5, else "?".
std::string UnitText(int unit);
// Absolute shoelace area of the polygon (last vertex joined to the first).
double ShoelaceArea(const std::vector<double>& X, const std::vector<double>& Y);
// "%.3f Hectares" (metres) or "%.3f Acres" (any other unit).
std::string AreaText(double squareUnits, int lengthUnit);
// The length-and-grade text: distance, bearing (ddd.mmss) "dms", grade and
// design grade, one per line (CR LF between lines).
std::string LengthGradeText(double x1, double y1, double x2, double y2, const double startZ[2],
                            const double endZ[2]);
// The cut and fill message of the Area and Volume tool.
std::string AreaVolumeText(double cutArea, double fillArea, double matchArea, double cutVolume,
                           double fillVolume, int lengthUnit);

}  // namespace planview
