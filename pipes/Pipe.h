// One buried pipe of the job's pipe network: a plan polyline (its alignment,
// outlet first) with a name and a kind, the design constraints its grade
// design obeys, a natural profile sampled from the ground, a design profile
// of nodes, its hydraulic results and the runs of pipe sizes along it.
//
// Chainage runs along the alignment from the first vertex, the outlet end;
// water flows towards it. Lengths, heights, depths and chainages are in job
// units, grades in percent. A height or constraint of kNoValue (any value
// beyond 1e10 in size) is missing.
//
//   Pipe.cpp          the record, its defaults by kind and its stream
//   PipeGeometry.cpp  the alignment: chainages, offsets, corridor, crossings
//   PipeProfiles.cpp  the natural and design profiles and the samples
//   PipeDrawing.cpp   the pipe on the plan, on the screen and on paper
//   PipeEditing.cpp   node editing with the mouse, reversing, recalculating
//
// Each pipe has its own stream in the job's root storage, named after the
// pipe. The writer writes version 11; the reader takes versions 1 to 11 (a
// higher version reads as 11). Layout, little-endian, texts and arrays as
// the archive writes them:
//   int32 version, name, alignment x[], alignment y[], sample x[],
//   sample y[], natural chainages[], natural heights[], design heights[],
//   uint16 profile type, double node spacing, then the on flag (byte) and
//   value (double) of min depth, the ideal depth (double), max depth,
//   min grade, max grade, min height, max height, smooth; int32 kind,
//   design chainages[];
//   v3: diameter, description, full flow, velocity;
//   v4: int32 catchment colour, float catchment opacity;  v5: coefficient;
//   v6: flow-run lengths[], diameters[], colours[] (uint32), size-run
//       lengths[], diameters[], colours[];
//   v7: locked;  v8: offset on, offset;  v9: solved;  v10: catch width;
//   v11: extra area.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "planview/ScreenConversions.h"

class CBrantlowDoc;

namespace platform {
class Storage;
}

namespace pipes {

// A height, depth or constraint value meaning "none"; any value beyond
// kNoValueLimit in size counts as none.
inline constexpr double kNoValue = 1e15;
inline constexpr double kNoValueLimit = 1e10;
inline bool IsNoValue(double v)
{
    return !(v >= -kNoValueLimit && v <= kNoValueLimit);
}

class CPipe {
public:
    static constexpr std::int32_t kStreamVersion = 11;
    enum Kind : int { kMain = 0, kSubmain = 1, kLateral = 2 };

    // The twenty values of SetConstraints / GetConstraints, in their order.
    struct Constraints {
        bool locked = false;
        std::uint16_t profileType = 0;
        double nodeSpacing = 10.0;
        bool minDepthOn = true;
        double minDepth = 0.0;
        double idealDepth = 0.0;
        bool maxDepthOn = false;
        double maxDepth = kNoValue;
        bool minGradeOn = true;
        double minGrade = 0.03;
        bool maxGradeOn = true;
        double maxGrade = 3.0;
        bool minHeightOn = false;
        double minHeight = kNoValue;
        bool maxHeightOn = false;
        double maxHeight = kNoValue;
        bool smoothOn = false;
        double smooth = kNoValue;
        bool offsetOn = false;
        double offset = 0.0;
    };

    // ---- plain accessors -----------------------------------------------------------
    bool IsSelected() const { return selected; }
    void SetSelected(bool flag) { selected = flag; }
    bool IsLocked() const { return locked; }
    void SetLocked(bool flag) { locked = flag; }
    bool IsSolved() const { return solved; }
    void SetSolved(bool flag) { solved = flag; }
    double GetCatchWidth() const { return catchWidth; }
    void SetCatchWidth(double width) { catchWidth = width; }
    double GetExtraArea() const { return extraArea; }
    void SetExtraArea(double area) { extraArea = area; }
    // The min height value only, not its on flag.
    void SetMinHeight(double height) { minHeight = height; }
    // The exporters' outlet figure: the min height value.
    double GetOutletDepth() const { return minHeight; }
    void SetJoinsTo(const std::string& name) { joinsTo = name; }
    std::string GetJoinsTo() const { return joinsTo; }
    void SetCatchmentColour(std::uint32_t colour, float opacity)
    {
        catchmentColour = colour;
        catchmentOpacity = opacity;
    }
    // Empties the samples, unless the pipe is locked.
    void ClearSamples();

    void SetConstraints(const Constraints& c);
    Constraints GetConstraints() const;

    // ---- defaults by kind, from the "PIPES" settings (pipes/PipeDefaults.h) -------
    // Each true flag applies that group of its kind's defaults: min depth (on
    // flag and value), ideal depth, max depth, min grade, max grade, smooth,
    // offset (never on a main) and catch width. A submain or lateral also has
    // both height limits switched off and unset, whichever groups were asked.
    // A locked pipe is left as it is.
    void ApplyDefaults(bool minGradeGroup, bool maxGradeGroup, bool minDepthGroup,
                       bool idealDepthGroup, bool maxDepthGroup, bool smoothGroup, bool offsetGroup,
                       bool catchWidthGroup);
    void ApplyAllDefaults();
    void ApplyMinGradeDefault();
    void ApplyMaxGradeDefault();
    void ApplyMinDepthDefault();
    void ApplyIdealDepthDefault();
    void ApplyMaxDepthDefault();
    void ApplySmoothDefault();
    void ApplyOffsetDefault();
    void ApplyCatchWidthDefault();

    // ---- alignment geometry (PipeGeometry.cpp) -------------------------------------
    // Chainage runs from the first vertex; segments shorter than 0.001 carry
    // no direction. Bearings are clockwise from north; "left" of a segment is
    // its bearing less a right angle.
    //
    // Chainage of the point's perpendicular foot on the pipe: the first
    // segment whose foot lies on it strictly within 5 of the point. The last
    // segment is prolonged by 5 past the end, and a foot there counts no
    // farther than that. kNoValue when no segment is that near.
    double GetChainageOfPoint(double x, double y) const;
    // The point at a distance along the alignment from its first vertex,
    // passing over segments shorter than 0.001. A chainage before the start
    // or past the end lies on the prolongation of the first or last usable
    // segment. False, with kNoValue in both, when the alignment has no
    // segment of 0.001 or more.
    bool GetPointAtChainage(double chainage, double& x, double& y) const;
    // That point moved square to its segment by |offset|: to the left for a
    // negative offset, to the right otherwise.
    bool GetOffsetPoint(double chainage, double offset, double& x, double& y) const;
    // The point at a chainage that lies on the pipe (within 0.001 of a
    // segment's chainages); otherwise both outputs are kNoValue. True when
    // a point was found.
    bool GetPointAtChainageWithin(double chainage, double& x, double& y) const;
    // The corridor of half width w: each vertex offset square to the segment
    // that leaves it, to both sides, and the end prolonged by w; no mitres.
    // Appended to x and y open (left side in order, then the right side
    // back); stored in the pipe closed, with its box. False, and no corridor
    // stored, for an alignment without a segment of 0.001 or more.
    bool GetCorridor(std::vector<double>& x, std::vector<double>& y, double halfWidth);
    // GetCorridor with the catch width as half width when it lies strictly
    // between 0 and 10000, else 5.
    bool GetCatchCorridor(std::vector<double>& x, std::vector<double>& y);
    // Inside or on the stored corridor (false without one).
    bool ContainsPoint(double x, double y) const;
    // Some segment has the point's foot on it at a distance below 1.
    bool IsNearPoint(double x, double y) const;
    // The first crossing of the segment with the pipe, walking from the outlet.
    bool IntersectSegment(double x1, double y1, double x2, double y2, double& x, double& y) const;
    // The same for the segment from the second point through the first and
    // 50 beyond it (false for two coincident points).
    bool IntersectProlongedSegment(double x1, double y1, double x2, double y2, double& x,
                                   double& y) const;
    // The segment against the pipe with its last segment prolonged by reach.
    bool IntersectExtendedEnd(double reach, double x1, double y1, double x2, double y2, double& x,
                              double& y) const;
    // True only when the segment crosses the line through the pipe's end
    // square to the segment (halfLength to each side) before it crosses the
    // pipe; a crossing of the pipe's body gives false with that crossing
    // written; no crossing leaves the outputs as they were.
    bool IntersectPerpendicularAtEnd(double halfLength, double x1, double y1, double x2, double y2,
                                     double& x, double& y) const;
    // Cuts the pipe at a point on it: the end of the segment the point lies
    // on becomes the point and the vertices after it go. False when the
    // point is on no segment.
    bool TrimAt(double x, double y);
    bool MoveFirstVertex(double x, double y);
    bool MoveLastVertex(double x, double y);
    bool AppendVertex(double x, double y);
    // Vertices 0 and 1, or the last two in order; false with fewer than two.
    bool GetFirstLeg(double& x0, double& y0, double& x1, double& y1) const;
    bool GetLastLeg(double& x0, double& y0, double& x1, double& y1) const;
    // Length of the alignment.
    double GetLength() const;

    // ---- profiles (PipeProfiles.cpp) -----------------------------------------------
    // A height at a plan point; kNoValue off the surface.
    using HeightAt = std::function<double(double x, double y)>;
    // Fills the pipe from a polyline with one height per vertex (a missing
    // height is kNoValue): name, kind and its defaults, the vertices (in
    // reverse order with `reverse`), both profiles from the heights by
    // distance along the input, vertices closer than 0.005 to the next one
    // removed (the profiles keep their points), the samples and the natural
    // profile from the job's first natural surface. False, the pipe as it
    // was, with fewer than two vertices.
    bool CreateFromHeights(CBrantlowDoc& doc, const std::vector<double>& x,
                           const std::vector<double>& y, const std::vector<double>& heights,
                           const std::string& name, int kind, bool reverse);
    // The same for an imported pipe design: design and natural heights.
    bool CreateFromImport(CBrantlowDoc& doc, const std::vector<double>& x,
                          const std::vector<double>& y, const std::vector<double>& designHeights,
                          const std::vector<double>& naturalHeights, const std::string& name,
                          int kind);
    // The natural profile from the job's first natural surface at the
    // samples. A pipe wholly off the surface keeps a profile it has; points
    // less than 0.001 past the one before are dropped; missing heights
    // between, before and after known ones are filled along the line of the
    // two nearest. A locked pipe is left as it is.
    void UpdateNaturalProfile(CBrantlowDoc& doc);
    void UpdateNaturalProfile(const HeightAt& heightAt);
    // The natural height at a chainage (clamped to the profile), or kNoValue
    // when the profile gives none there. Never shows anything.
    double GetNaturalHeightAt(double chainage) const;
    // The design height at a chainage: below the first node the first node's,
    // more than 0.001 past the last node the last node's; kNoValue without
    // nodes.
    double GetDesignHeightAt(double chainage) const;
    // The design height at the point's chainage, clamped to the nodes (a
    // point off the pipe gives the last node's).
    double GetDesignHeightAtPoint(double x, double y) const;
    // One entry per size-run break and vertex, in chainage order: northing,
    // easting, design height and the colour of the run there (0xFF0000 before
    // any run).
    void GetDiameterBreaks(std::vector<double>& y, std::vector<double>& x,
                           std::vector<double>& heights, std::vector<std::uint32_t>& colours) const;
    // The break entries the drawing walks: chainage, point and colour.
    struct Break {
        double chainage, x, y;
        std::uint32_t colour;
    };
    std::vector<Break> GetBreaks() const;
    // The samples along the alignment: every vertex, and between two
    // vertices the points one step apart that lie more than a step from the
    // segment's end. The step is 10 in metric jobs, 30 in feet jobs. Nothing
    // for a locked pipe or one without vertices.
    void SampleAlignment(const CBrantlowDoc& doc);
    void SampleAlignment(double step);
    // The sampling step of a length unit: 10 for metres (0), else 30.
    static double SampleStep(int lengthUnit) { return lengthUnit == 0 ? 10.0 : 30.0; }

    // ---- measures of the design (PipeFlow.cpp) ---------------------------------------
    // The first design height; kNoValue without one.
    double GetStartDesignHeight() const;
    // The min depth when its constraint is on, else kNoValue.
    double GetMinDepthIfSet() const;
    double GetIdealDepth() const { return idealDepth; }
    // Mean of natural less design height at a hundred steps along the pipe
    // (or between two chainages), over the steps where both are known; 0
    // for a length below 0.001 or no such step.
    double GetMeanDepth() const;
    double GetMeanDepthBetween(double from, double to) const;
    // Grades as rise over run. The least segment grade of the design nodes
    // (1e10 when every pair is closer than 0.001; 0 with fewer than two).
    double GetMinDesignGrade() const;
    // First to last node; 0 with fewer than two or no run between them.
    double GetDesignGrade() const;
    // Between two chainages held to the nodes' span: 999 when that span is
    // below 0.001 or the upper height is missing, 0 when the lower is.
    double GetDesignGradeBetween(double from, double to) const;

    // ---- drawing on the plan (PipeDrawing.cpp) ---------------------------------------
    // The pipe on the screen, world to DIPs through `toDips`: its line in its
    // kind's colour (dashed 5 on 2 off when selected) or in the colours of
    // its size runs, markers every 10 chainage units (chevrons pointing to
    // the outlet; purple crosses between them while the pipe is not designed
    // or solved, reaching 5 each way, 15 in feet jobs; markers below a pixel
    // are left out), its name along the middle (never
    // upside down, " !!!!" added while it has no design nodes) and, when
    // selected, the squares of its nodes (cyan when marked).
    void Draw(platform::Canvas& canvas, const Matrix3x2D& toDips, bool feet) const;
    // The catchment cells filled and the stored corridor outlined in the
    // catchment colour at the catchment opacity.
    void DrawCatchment(platform::Canvas& canvas, const Matrix3x2D& toDips) const;
    // The printed pipe: a solid line with the pen of its state and kind,
    // chevrons on the segments before the first one longer than 1000, the
    // name at the first vertex and the node rectangles. `toPage` maps world
    // to page units; `penScale` turns the pens' device widths into them.
    void DrawGdi(platform::Canvas& canvas, const Matrix3x2D& toPage, double penScale,
                 const platform::Font& font) const;
    // The label: the name, and " !!!!" while the pipe has no design nodes.
    std::string LabelText() const;
    // The catchment cells' area: cell width x cell height x cells.
    double GetCatchmentArea() const;
    void ClearCatchmentCells() { catchmentCells.clear(); }

    // ---- node editing and the network-wide edits (PipeEditing.cpp) -------------------
    // Screen points are client pixels of the plan view through `view`.
    //
    // True when the point lies within 5 pixels of a segment (on the band's
    // edge too); the pipe becomes selected. The caller shows the pipe pane.
    bool HitTest(const planview::ViewConversion& view, int x, int y);
    // A vertex within 10 pixels: the first press marks it, a press on a
    // marked one starts dragging it. False for a locked pipe or no vertex near.
    bool PickNode(const planview::ViewConversion& view, int x, int y);
    // Moves the dragged vertex (when still marked) by the pointer's move;
    // true while a node is dragged (the view then redraws the pipes only).
    bool DragNode(const planview::ViewConversion& view, int x, int y);
    // Selected off, no dragged node, every node flag 0.
    void ClearSelection();
    // The indices of the marked vertices, in order.
    std::vector<int> MarkedNodes() const;
    // Asks "Do you wish to delete %d point nodes" when vertices are marked;
    // Yes removes them and leaves the remaining vertices unmarked. The
    // samples and the natural profile follow whatever the answer. A locked
    // pipe keeps its vertices.
    void DeleteMarkedNodes(CBrantlowDoc& doc);
    // Inserts a world point as a vertex: before the outlet when it lies
    // beyond it, else after the first vertex whose segment is longer than
    // the point's distance from that vertex, else at the end.
    void InsertNode(CBrantlowDoc& doc, double x, double y);
    // The node flags resized to one per vertex (new ones cleared).
    void FitNodeFlags();
    // The vertex order reversed, and both profiles with it (chainage c
    // becomes the last chainage less c). A locked pipe is left as it is.
    bool Reverse();
    // The samples and the natural profile again (nothing for a locked pipe).
    void Recalculate(CBrantlowDoc& doc);
    // Whether the pipe may be deleted: with `confirm` a locked pipe asks "Are
    // you sure you wish to delete the locked pipe", another "Are you sure you
    // wish to delete the pipe"; No keeps it. The samples are emptied; the
    // pipe's stream leaves the job when the network is saved next.
    bool DeleteStream(bool confirm);

    // ---- the pipe's stream ---------------------------------------------------------
    // How far a stream could be read.
    enum class ReadResult {
        Complete,  // read to its last field
        Damaged,   // short or damaged: the fields after the damage keep their values
    };
    // Reads the fields a stream image holds (see the top of this file).
    ReadResult ReadBytes(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> WriteBytes() const;
    // A usable pipe has at least two vertices.
    bool IsUsable() const { return alignmentX.size() > 1 && alignmentY.size() > 1; }

    // True when the stream was read and the pipe has at least two vertices.
    // `damaged`, when given, tells whether the stream ended early or was
    // damaged, holds the record of a pipe of another name (the pipe then
    // takes the stream's name), or is an element that cannot be read as a
    // stream.
    bool LoadFromStorage(platform::Storage& storage, const std::string& streamName,
                         bool* damaged = nullptr);
    // False when the stream could not be created or written, or the name is
    // one no pipe's stream may have (document/ObjectStreams.h).
    bool SaveToStorage(platform::Storage& storage, const std::string& streamName) const;

    // ---- the record ------------------------------------------------------------------
    bool selected = false;
    double corridorMinX = 0, corridorMinY = 0, corridorMaxX = 0, corridorMaxY = 0;
    std::vector<double> corridorX, corridorY;  // closed
    std::vector<std::int32_t> catchmentCells;
    std::vector<double> flowRunLengths, flowRunDiameters;
    std::vector<std::uint32_t> flowRunColours;
    std::vector<double> sizeRunLengths, sizeRunDiameters;
    std::vector<std::uint32_t> sizeRunColours;  // 0x00BBGGRR
    bool showName = false;
    double catchmentOriginX = 0, catchmentOriginY = 0;
    double catchmentColumns = 0, catchmentRows = 0;
    double catchmentCellWidth = 0, catchmentCellHeight = 0;
    int kind = kSubmain;  // any value but 0 and 1 is a lateral
    bool locked = false;
    bool solved = false;
    double startChainage = 0;
    double dragX = 0, dragY = 0;
    std::vector<double> alignmentX, alignmentY;  // outlet first
    std::vector<double> sampleX, sampleY;
    std::vector<double> naturalHeights;  // kNoValue: missing
    std::vector<double> designChainages, designHeights;
    std::vector<double> naturalChainages;
    std::string name;
    std::string sectionLineId;  // given by an importer; not stored
    double diameter = 0;        // millimetres (metric jobs) or inches (feet jobs)
    std::string description;
    double fullFlow = 0;
    double velocity = 0;
    int draggedNode = -1;
    std::vector<std::uint8_t> nodeFlags;  // one per vertex
    std::uint16_t profileType = 0;        // 0 "Natural", 1 "Design"
    double nodeSpacing = 10.0;
    bool minDepthOn = true;
    double minDepth = 0;
    double idealDepth = 0;
    bool maxDepthOn = false;
    double maxDepth = kNoValue;
    bool minGradeOn = true;
    double minGrade = 0.03;
    bool maxGradeOn = true;
    double maxGrade = 3.0;
    bool minHeightOn = false;
    double minHeight = kNoValue;
    bool maxHeightOn = false;
    double maxHeight = kNoValue;
    bool smoothOn = false;
    double smooth = kNoValue;
    bool offsetOn = false;
    double offset = 0;
    std::string joinsTo;
    double catchWidth = 10.0;
    std::uint32_t catchmentColour = 0;
    float catchmentOpacity = 0.5f;
    double coefficient = 0;
    double extraArea = 0;  // square job units
    // The pipe's identity in this program run (a grade design finds the pipe
    // it ran by it); not stored.
    std::uint64_t serial = NewSerial();

private:
    static std::uint64_t NewSerial()
    {
        static std::atomic<std::uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
};

}  // namespace pipes
