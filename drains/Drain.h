// One surface drain of the job: a polyline of alignment nodes on the plan
// with everything computed along it: the stations with their corridor edge
// points, the ground profile and the design grade line, the sampled cross
// sections of the ground, the cross-section settings (drain type and width,
// batters, banks, tables, the surface each side meets, variable batter
// ranges), the designed section lines, the drain surface's triangles and
// contours, the design constraints of the drain's grade optimisation, and
// its display and selection state.
//
//   Drain.cpp          the record, its accessors and its stream
//   DrainStations.cpp  stations, section lines and points along the drain
//   DrainSections.cpp  the sampled sections and the designed cross sections
//   DrainCutFill.cpp   section profiles, cut and fill and the balancing of
//                      variable batters
//   DrainTemplate.cpp  section templates and the stations' template usage
//
// Lengths and heights are in the job's length unit, grades and ratios in
// percent, bearings in radians clockwise from north (+Y). A value whose
// magnitude is above 1e10 is missing; 1e15 is written where one is missing,
// never 0. Per-station arrays have one entry per station, in station order;
// builders append missing placeholders instead of skipping, so that they stay
// aligned.
//
// Stream. Each drain has its own stream in the job's root storage, named
// after the drain. Layout (the archive's little-endian numbers, counted
// texts, arrays as a count and their elements; a flag is one byte): the
// writer writes version 11, the reader takes 1 to 11.
//   int32 version; name; node x[], y[]; left x[], y[]; centre x[], y[];
//   station grade heights[]; right x[], y[]; surface chainages[], natural
//   heights[]; grade chainages[], heights[]; eight spare arrays (written
//   empty, skipped); drain width, left up and down batter (doubles); int32
//   drain type; left and right enabled (flags); int32 left batter type;
//   corridor width; int32 spare (0); show triangles, show contours (flags);
//   min and max contour interval; reserved arrays 1 and 2; two spare arrays;
//   reserved array 3; two spare arrays; left batter width; right up batter,
//   down batter, batter width; locked (flag);
//   v2: int32 right batter type (older: the left one);
//   v3: int32 left and right intersect surface (older: 1, 1);
//   v4: four reserved doubles;
//   v5: left bank flag, top width, grade, height; the same on the right;
//   v6: int16 profile surface type, design distance, then the constraints'
//       flag and value pairs (min depth, ideal depth alone, max depth, min
//       grade, max grade, min height, max height, smooth);
//   v7: left and right table flags, left table offsets[], heights[],
//       codes (texts), the same on the right;
//   v8: start chainage;  v9: include in all-way grading (flag);
//   v10: section-line id;
//   v11: cut/fill ratio (older: 120), int32 left and right variable flags,
//        the twelve variable limits (older: each equals its setting).
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "drains/DrainTemplate.h"

struct Matrix3x2D;

namespace platform {
class Canvas;
class Storage;
class Stream;
}  // namespace platform

namespace drains {

class CDrainView;

// A height, coordinate or value meaning "none"; anything beyond
// kNoValueLimit in size (or not a number) counts as none.
inline constexpr double kNoValue = 1e15;
inline constexpr double kNoValueLimit = 1e10;
inline bool IsMissing(double v)
{
    return !(v >= -kNoValueLimit && v <= kNoValueLimit);
}

// Every byte of a stream, from its start.
std::vector<std::uint8_t> ReadStreamBytes(platform::Stream& stream);

// The ground sampled across the drain at each station: offsets (negative to
// the left of the centre line, ascending; 0 twice when both halves are
// sampled) with the natural and the design height at each.
class DrainSectionSet {
public:
    // Surface selectors of the lookups.
    static constexpr int kNatural = 0;
    static constexpr int kDesign = 1;

    std::vector<std::vector<double>> m_Offsets;
    std::vector<std::vector<double>> m_NaturalHeights;
    std::vector<std::vector<double>> m_DesignHeights;

    void Clear();
    void AddSection(const std::vector<double>& offsets, const std::vector<double>& natural,
                    const std::vector<double>& design, bool filled = false);
    int GetCount() const { return static_cast<int>(m_Offsets.size()); }

    // Height of the chosen surface (0 natural, else design) at a signed
    // offset at one station. Before the first sample without extrapolation
    // the offset moves to the first sample and its height is answered; after
    // the last, the last height (the offset stays). With extrapolation the
    // line of the two outer samples is extended, and a missing height is
    // taken from the nearest pair of samples that both have heights.
    // kNoValue when the station has no samples or no height can be found.
    double HeightAtOffset(int surface, int station, double& offset, bool extrapolate) const;

    // The batter line from (start offset, start height) going left (right)
    // at a grade in percent against the station's sampled surface: true with
    // the meeting point when it meets it; otherwise false with the outermost
    // sample (or kNoValue as height when the station has no samples).
    bool IntersectLeft(int surface, int station, double startOffset, double startHeight,
                       double grade, double& offset, double& height) const;
    bool IntersectRight(int surface, int station, double startOffset, double startHeight,
                        double grade, double& offset, double& height) const;

    // Cut (negative) and fill (positive) areas between a section profile
    // (offsets ascending, heights) and the station's sampled ground, the left
    // selector serving negative offsets and the right one the others. The
    // areas are integrated exactly over the profile's width: both lines are
    // straight between their points. A stretch without ground adds nothing.
    // False, with cut and fill 0, for fewer than two points; false with both
    // kNoValue when a point of the profile is missing (its areas cannot be
    // known).
    bool CutFillAreas(int leftSurface, int rightSurface, int station,
                      const std::vector<double>& offsets, const std::vector<double>& heights,
                      double& cut, double& fill) const;

    // The same for a profile of the left (right) side alone, from its outer
    // end to the centre line; false only for an empty profile.
    bool LeftCutFillAreas(int surface, int station, const std::vector<double>& offsets,
                          const std::vector<double>& heights, double& cut, double& fill) const;
    bool RightCutFillAreas(int surface, int station, const std::vector<double>& offsets,
                           const std::vector<double>& heights, double& cut, double& fill) const;

    // Per station: 1 where a gap of the ground samples was filled from the
    // neighbouring heights (the surface does not reach there).
    std::vector<std::uint8_t> m_Filled;

    // The height of a profile at an offset, after removing from both arrays
    // every point whose offset or height is missing (the arrays shrink).
    // kNoValue outside the profile.
    static double ProfileHeightAt(double offset, std::vector<double>& offsets,
                                  std::vector<double>& heights);

private:
    const std::vector<double>* Heights(int surface, int station) const;
    bool Intersect(int surface, int station, double startOffset, double startHeight, double grade,
                   bool left, double& offset, double& height) const;
    // Exact signed area of (profile - ground) over [from, to].
    void Integrate(int leftSurface, int rightSurface, int station,
                   const std::vector<double>& offsets, const std::vector<double>& heights,
                   double from, double to, double& cut, double& fill) const;
};

class CDrain {
public:
    static constexpr std::int32_t kStreamVersion = 11;
    enum DrainType : int { kVDrain = 0, kBoxDrain = 1 };
    enum BatterType : int {
        kBatterGrades = 0,
        kBatterWidth = 1,
        kBatterFieldEdge = 2,
        kJoinFieldEdge = 3,
    };
    enum class ReadResult { Complete, Damaged };

    // The design constraints of the grade optimisation, in member order.
    struct Constraints {
        std::int16_t profileSurfaceType = 0;
        double designDist = 10.0;
        bool useMinDepth = true;
        double minDepth = 0.0;
        double idealDepth = 0.0;
        bool useMaxDepth = false;
        double maxDepth = kNoValue;
        bool useMinGrade = true;
        double minGrade = -0.03;
        bool useMaxGrade = true;
        double maxGrade = -3.0;
        bool useMinHeight = false;
        double minHeight = kNoValue;
        bool useMaxHeight = false;
        double maxHeight = kNoValue;
        bool useSmooth = false;
        double smooth = kNoValue;
    };

    CDrain();
    ~CDrain();
    CDrain(const CDrain&) = delete;
    CDrain& operator=(const CDrain&) = delete;

    // ---- stream (Drain.cpp) --------------------------------------------------------
    // Reads a drain's stream image over this drain's values: the fields of
    // the version found, the older versions' defaults for the rest. Damaged
    // when the bytes end early or hold what no drain writes (a count beyond
    // the bytes, a version below 1 or above the newest); what was read stays.
    ReadResult ReadBytes(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> WriteBytes() const;

    // Reads the drain from the stream of that name. False when there is no
    // such stream (nothing read). A stream read in part, or holding another
    // drain's record, sets `damaged` and the drain remembers it: its save
    // then leaves the stored stream as it is until AllowReplaceStored.
    bool LoadFromStorage(platform::Storage& storage, const std::string& streamName,
                         bool* damaged = nullptr);
    // Writes the drain's stream under that name (replacing it). Refuses, with
    // false, a name that cannot be a drain's own stream (one of the job's, or
    // one the storage cannot hold); false too when the stream cannot be
    // written. A damaged drain that is not allowed to replace its stored
    // stream writes nothing under the name it was read from and answers true.
    bool SaveToStorage(platform::Storage& storage, const std::string& streamName);
    // Asks (with the flag), then clears the stations and sections and removes
    // the drain's own stream (the one it was read from or last written to)
    // from the storage; never a stream of the job's own. False, nothing
    // changed, when the user declines.
    bool DeleteFromStorage(platform::Storage& storage, bool ask);

    bool IsDamaged() const { return m_damaged; }
    // The user agreed to replace the stored stream of a damaged drain.
    void AllowReplaceStored() { m_damaged = false; }
    // The stream this drain was read from or last written to; empty when none.
    const std::string& GetStreamName() const { return m_streamName; }

    // ---- plain accessors (Drain.cpp) -----------------------------------------------
    void GetTemplate(DrainTemplate& t) const;
    void SetConstraints(const Constraints& c);
    Constraints GetConstraints() const;
    double GetCutFillRatio() const { return m_CutFillRatio; }
    void SetCutFillRatio(double ratio) { m_CutFillRatio = ratio; }
    void SetLeftVariable(int flag) { m_LeftVariable = flag; }
    void SetRightVariable(int flag) { m_RightVariable = flag; }
    void GetLeftUpBatterRange(double& min, double& value, double& max) const;
    void SetLeftUpBatterRange(double min, double value, double max);
    void GetRightUpBatterRange(double& min, double& value, double& max) const;
    void SetRightUpBatterRange(double min, double value, double max);
    void GetLeftDownBatterRange(double& min, double& value, double& max) const;
    void SetLeftDownBatterRange(double min, double value, double max);
    void GetRightDownBatterRange(double& min, double& value, double& max) const;
    void SetRightDownBatterRange(double min, double value, double max);
    void GetLeftBatterWidthRange(double& min, double& value, double& max) const;
    void SetLeftBatterWidthRange(double min, double value, double max);
    void GetRightBatterWidthRange(double& min, double& value, double& max) const;
    void SetRightBatterWidthRange(double min, double value, double max);
    // Adds the value to every grade-line height; the number of control points.
    int OffsetDesignHeights(double value);

    // ---- stations (DrainStations.cpp) ----------------------------------------------
    // Rebuilds every station from the nodes (spacing 10 in a metric job, else
    // 30; three stations at a bend; edge points at the corridor width, missing
    // on the inside of a bend; crossing section lines re-spaced). Nodes
    // closer than 0.001 to the one before are passed over. Nothing for a
    // locked drain or one without nodes.
    void BuildStations(CDrainView& view);
    // Empties the station arrays, unless the drain is locked.
    void ClearStations();
    // The stations that have all six points (a stored drain's arrays may
    // differ in length).
    int GetStationCount() const;
    bool GetStationPoints(int station, double& lx, double& ly, double& cx, double& cy, double& rx,
                          double& ry) const;
    // The station's section line, left end first, with the signed offset of
    // the first end from the centre line; false when none can be formed.
    bool GetSectionLine(int station, double& x1, double& y1, double& x2, double& y2,
                        double& offset) const;
    // The point at a distance along the stations from the first (the start
    // chainage not added); kNoValue in both off the stations.
    void GetPointAtChainage(double distance, double& x, double& y) const;
    // Per station: centre x, y; left x, y and the ground height at the
    // station's distance; right x, y and the same height. The station count.
    int GetStationEdges(std::vector<double>& centreX, std::vector<double>& centreY,
                        std::vector<double>& leftX, std::vector<double>& leftY,
                        std::vector<double>& leftH, std::vector<double>& rightX,
                        std::vector<double>& rightY, std::vector<double>& rightH) const;
    // The distance of each station from the first along the stations.
    std::vector<double> StationDistances() const;
    // Keeps the section lines of one edge (station to edge point) from
    // crossing: lines that cross another within the look-ahead more than 10
    // out from their station (and more than 1 from the other's) have their
    // edge points re-placed in equal steps towards the next sound point.
    static void Untangle(const std::vector<double>& centreX, const std::vector<double>& centreY,
                         std::vector<double>& edgeX, std::vector<double>& edgeY, int lookAhead);

    // ---- profiles and sampled sections (DrainSections.cpp) ---------------------------
    // The ground profile at the stations (natural and design surface), near
    // duplicates removed, gaps continued from the neighbouring heights.
    void BuildNaturalProfile(CDrainView& view);
    // The grade line's height at every station; kNoValue beyond its ends.
    void InterpolateDesignHeights(CDrainView& view);
    // One sampled ground section per station.
    void BuildSections(CDrainView& view);
    // After the nodes or the grade line changed: the stations, the ground
    // profile, the grade heights at the stations and the sampled sections.
    void RebuildStations(CDrainView& view);
    // 201 samples over each enabled half of one station's section line.
    // `filled` (when given) tells whether natural gaps were filled.
    void SampleSection(CDrainView& view, double lx, double ly, double cx, double cy, double rx,
                       double ry, std::vector<double>& offsets, std::vector<double>& natural,
                       std::vector<double>& design, bool* filled = nullptr);
    // The ground profile's natural height at a distance along the stations;
    // kNoValue off the profile.
    double NaturalHeightAtChainage(double distance) const;

    // ---- designed cross sections (DrainSections.cpp) ------------------------------
    // Append the side's points of one station, from the centre outward, at a
    // variable-batter fraction in -1..1 (0 the settings themselves).
    void BuildLeftSection(CDrainView& view, int station, std::vector<double>& x,
                          std::vector<double>& y, std::vector<double>& h, double fraction);
    void BuildRightSection(CDrainView& view, int station, std::vector<double>& x,
                           std::vector<double>& y, std::vector<double>& h, double fraction);
    // Pushes the section points of corner stations out by 1/sin(angle/2).
    void MitreCornerSections();

    // ---- cut and fill (DrainCutFill.cpp) -------------------------------------------
    // The designed section lines of every station (templates applied,
    // variable batters balanced at the cut/fill ratio). Nothing when locked.
    void ComputeSections(CDrainView& view);
    void CombineSectionProfile(int station, std::vector<double>& offsets,
                               std::vector<double>& heights, const std::vector<double>& lx,
                               const std::vector<double>& ly, const std::vector<double>& lh,
                               const std::vector<double>& rx, const std::vector<double>& ry,
                               const std::vector<double>& rh) const;
    void GetSectionProfile(int station, std::vector<double>& offsets,
                           std::vector<double>& heights) const;
    // The profile a fraction t of the way from station `from` to station
    // `to`: each section line's point moved straight, by its offset and its
    // height, from the one station's to the other's (GetSectionProfile at t
    // = 0 and at t = 1). False when a line has its point at one of the
    // stations only: the two sections are not alike, and the profile holds
    // the lines both have.
    bool GetSectionProfileBetween(int from, int to, double t, std::vector<double>& offsets,
                                  std::vector<double>& heights) const;

    // ---- templates (DrainTemplate.cpp) -------------------------------------------------
    // One template name per station from the drain's usage stream.
    void LoadTemplateUsage(CDrainView& view, std::vector<std::string>& names);
    // Writes the template governing the station into the section settings.
    void ApplyStationTemplate(CDrainView& view, const std::vector<std::string>& names, int station);

    // ---- drawing and outline (DrainDrawing.cpp) ------------------------------------
    // Draws the drain when it is displayed: the alignment with its direction
    // marks, the section lines, the drain surface's triangles and contours,
    // the name and the nodes, through the transform from world to canvas
    // units. On paper the footprint is cleared first when the drain says so.
    void Draw(platform::Canvas& canvas, const Matrix3x2D& transform, bool printing) const;
    // The closed outline of the drain's footprint from its outermost section
    // lines (missing points passed over); the vertex count.
    int GetOutline(std::vector<double>& x, std::vector<double>& y) const;
    // Per station the outermost present point of each enabled side.
    void GetEdges(std::vector<double>& leftX, std::vector<double>& leftY,
                  std::vector<double>& rightX, std::vector<double>& rightY) const;

    // ---- the drain surface and the recalculation (DrainSurface.cpp) -------------------
    static constexpr std::size_t kContourCap = 200000;
    // Triangles between neighbouring section lines, bridging stations where
    // either line has no point. Nothing when locked.
    void BuildTriangles();
    // Contour segments of the triangles at m_MinContourInterval, at most
    // kContourCap of them. Nothing when locked.
    void BuildContours();
    // The drain surface's height at a point inside its outline; kNoValue
    // elsewhere.
    double HeightAt(double x, double y) const;
    // Stations, ground profile, grade heights, sampled and designed sections,
    // triangles and contours, then a repaint. A locked drain is refused
    // (told) with false.
    bool Recalculate(CDrainView& view);
    // The same chain for a locked drain, against the natural surface and
    // without contours; the drain is locked afterwards.
    void RecalculateLocked(CDrainView& view);

    // ---- volumes and the field report (DrainVolumes.cpp) ------------------------------
    // One station of the volume walk.
    struct StationVolume {
        int station = 0;
        double x = 0, y = 0;  // on the reported side's first line
        double distance = 0;  // from the previous accepted station
        double chainage = 0;  // along the drain, from its first station
        double width = 0;     // of the section profile
        double cutArea = 0, fillArea = 0;
        double cutVolume = 0, fillVolume = 0;  // running totals
        bool groundContinued = false;          // ground continued beyond the surface
    };
    struct VolumeWalk {
        double cutArea = 0, cutVolume = 0, fillArea = 0, fillVolume = 0;
        std::vector<StationVolume> stations;  // the accepted ones, the first included
        int passedOver = 0;  // stations with both ends whose areas are missing or too large
    };
    // Recalculates the drain (a locked one keeps its sections) and walks its
    // stations: the areas at each accepted station, and the volume between
    // two by average end areas over the sections between them every tenth
    // of the station spacing (each profile moved straight from the one
    // station's to the other's, the ground sampled across it), so that a
    // survey shot in step with the stations is measured between its shots as
    // well; where those sections cannot be formed, by the two stations'
    // areas alone.
    VolumeWalk WalkVolumes(CDrainView& view);
    // The four totals; with the report, "FieldReport.csv" in the job's folder
    // is written and opened. False when the report could not be written.
    bool ComputeVolumes(CDrainView& view, double& cutArea, double& cutVolume, double& fillArea,
                        double& fillVolume, bool report);
    void GetVolumeTotals(CDrainView& view, double& cutArea, double& cutVolume, double& fillArea,
                         double& fillVolume);
    // ComputeVolumes with the report, then the summary message.
    void ShowVolumes(CDrainView& view);
    // Distance, section width, cut area, running cut volume, fill area and
    // running fill volume per accepted station, appended.
    void GetMassHaulTables(CDrainView& view, std::vector<double>& distances,
                           std::vector<double>& widths, std::vector<double>& cutAreas,
                           std::vector<double>& cutVolumes, std::vector<double>& fillAreas,
                           std::vector<double>& fillVolumes);

    // ---- node and plan editing (DrainEditing.cpp) ---------------------------------------
    // Asks, then removes the selected nodes and rebuilds. A locked drain is
    // refused (told).
    void DeleteSelectedNodes(CDrainView& view);
    // Inserts the clicked point (client pixels) where it fits the alignment
    // and rebuilds. A locked drain is refused (told).
    void InsertNodeAt(CDrainView& view, int x, int y);
    void ClearSelection();
    // Selects the drain when the click lies within 5 pixels of its centre line.
    bool SelectAt(CDrainView& view, int x, int y);
    // Selects the node within 10 pixels of the click, or picks a selected one
    // for dragging; never on a locked drain.
    bool PickNode(CDrainView& view, int x, int y);
    // "Update Coordinates" of the node under the click; true when it moved.
    bool EditNodeAt(CDrainView& view, int x, int y);
    // Status texts inside the drain, or one step of a node drag.
    bool OnMouseMove(CDrainView& view, int x, int y);
    // The station nearest the click becomes the current one; a drag ends.
    void OnLButtonUp(CDrainView& view, int x, int y);
    // A new drain along a line with a grade line of the given heights.
    void CreateFromHeights(CDrainView& view, const std::string& name, const std::vector<double>& x,
                           const std::vector<double>& y, const std::vector<double>& heights);

    // ---- merging into the job (DrainMerge.cpp) --------------------------------------------
    // The drain's section points become survey points, its section lines
    // breaklines of the design (or natural) surface, the job's points inside
    // it are marked, the surfaces formed again (unless batch) and the drain
    // locked. A merged drain is refused (told) with false.
    bool MergeIntoJob(CDrainView& view, bool design, bool batch);
    // Takes out exactly what the merge put in and unlocks the drain.
    bool Unmerge(CDrainView& view, bool batch);
    void ClearDrainPointFlags(CDrainView& view);

    // ---- members, in declaration order ---------------------------------------------
    std::uint8_t m_Selected = 0;
    std::uint8_t m_Displayed = 1;
    std::uint8_t m_ShowTriangles = 1;
    std::uint8_t m_ShowContours = 1;
    std::uint8_t m_ClearBackground = 1;
    double m_MinContourInterval = 0.1;
    double m_MaxContourInterval = 1.0;
    double m_StartChainage = 0.0;
    std::uint8_t m_IncludeInAllWay = 1;
    double m_DragX = 0.0, m_DragY = 0.0;
    std::unique_ptr<DrainSectionSet> m_Sections;
    std::vector<double> m_LeftX, m_LeftY;
    std::vector<double> m_CentreX, m_CentreY;
    std::vector<double> m_StationGradeHeights;
    std::vector<double> m_RightX, m_RightY;
    std::vector<double> m_StationAngles;
    std::vector<double> m_SurfaceChainages;
    std::vector<double> m_SurfaceNaturalHeights;
    std::vector<double> m_SurfaceDesignHeights;
    // Not stored: 1 where the ground profile's natural height was continued
    // from its neighbours because the surface has none there.
    std::vector<std::uint8_t> m_SurfaceNaturalFilled;
    std::vector<double> m_GradeChainages;
    std::vector<double> m_GradeHeights;
    double m_CorridorWidth = 40.0;
    double m_CutFillRatio = 0.0;
    std::int32_t m_DrainType = kBoxDrain;
    std::int32_t m_LeftBatterType = kBatterGrades;
    std::int32_t m_RightBatterType = kBatterGrades;
    std::uint8_t m_LeftEnabled = 1, m_RightEnabled = 1;
    double m_DrainWidth = 8.0;
    double m_LeftUpBatter = 10.0;
    double m_LeftDownBatter = 10.0;
    double m_LeftBatterWidth = 5.0;
    double m_RightUpBatter = 10.0;
    double m_RightDownBatter = 10.0;
    double m_RightBatterWidth = 5.0;
    std::int32_t m_LeftIntersectSurface = 1, m_RightIntersectSurface = 1;
    std::uint8_t m_LeftBank = 0;
    double m_LeftBankTopWidth = 0.0, m_LeftBankGrade = 0.0, m_LeftBankHeight = 0.0;
    std::uint8_t m_RightBank = 0;
    double m_RightBankTopWidth = 0.0, m_RightBankGrade = 0.0, m_RightBankHeight = 0.0;
    std::uint8_t m_LeftTableEnabled = 0, m_RightTableEnabled = 0;
    std::vector<double> m_LeftTableOffsets, m_LeftTableHeights;
    std::vector<std::string> m_LeftTableCodes;
    std::vector<double> m_RightTableOffsets, m_RightTableHeights;
    std::vector<std::string> m_RightTableCodes;
    // Lines 3k, 3k+1 and 3k+2 hold x, y and height of the side's k-th section
    // point (from the centre outward) at every station.
    std::vector<std::vector<double>> m_LeftSectionLines, m_RightSectionLines;
    std::vector<std::string> m_LeftSectionCodes, m_RightSectionCodes;
    std::int32_t m_LeftVariable = 0, m_RightVariable = 0;
    double m_LeftUpBatterMin = 0.0, m_LeftUpBatterMax = 0.0;
    double m_RightUpBatterMin = 0.0, m_RightUpBatterMax = 0.0;
    double m_LeftDownBatterMin = 0.0, m_LeftDownBatterMax = 0.0;
    double m_RightDownBatterMin = 0.0, m_RightDownBatterMax = 0.0;
    double m_LeftBatterWidthMin = 0.0, m_LeftBatterWidthMax = 0.0;
    double m_RightBatterWidthMin = 0.0, m_RightBatterWidthMax = 0.0;
    std::vector<double> m_Reserved1, m_Reserved2, m_Reserved3;
    std::vector<double> m_TriX1, m_TriY1, m_TriZ1, m_TriX2, m_TriY2, m_TriZ2, m_TriX3, m_TriY3,
        m_TriZ3;
    std::vector<double> m_ContourX1, m_ContourY1, m_ContourX2, m_ContourY2, m_ContourLevels;
    std::string m_Name;
    std::string m_SectionLineId;
    std::uint8_t m_Locked = 0;
    double m_Reserved4 = 0.0, m_Reserved5 = 0.0, m_Reserved6 = 0.0, m_Reserved7 = 0.0;
    std::vector<double> m_NodeX, m_NodeY;
    int m_PickedNode = -1;
    std::vector<std::uint8_t> m_NodeSelected;
    std::int16_t m_ProfileSurfaceType = 0;
    double m_DesignDist = 10.0;
    std::uint8_t m_UseMinDepth = 1;
    double m_MinDepth = 0.0;
    double m_IdealDepth = 0.0;
    std::uint8_t m_UseMaxDepth = 0;
    double m_MaxDepth = kNoValue;
    std::uint8_t m_UseMinGrade = 1;
    double m_MinGrade = -0.03;
    std::uint8_t m_UseMaxGrade = 1;
    double m_MaxGrade = -3.0;
    std::uint8_t m_UseMinHeight = 0;
    double m_MinHeight = kNoValue;
    std::uint8_t m_UseMaxHeight = 0;
    double m_MaxHeight = kNoValue;
    std::uint8_t m_UseSmooth = 0;
    double m_Smooth = kNoValue;

private:
    // The variable setting at a fraction: towards max for fractions >= 0,
    // towards min below; unchanged outside -1.1..1.1.
    static double Vary(double min, double value, double max, double fraction);
    // One side of BuildLeftSection / BuildRightSection.
    void BuildSide(CDrainView& view, bool left, int station, std::vector<double>& x,
                   std::vector<double>& y, std::vector<double>& h, double fraction);
    // Writes a template's cross-section settings into the drain.
    void TakeTemplate(const DrainTemplate& t);

    // "FieldReport.csv" of the walk in the job's folder, opened; false when
    // it could not be written (told).
    bool WriteFieldReport(CDrainView& view, const VolumeWalk& walk);
    // The template of that name, read from the job (null when it cannot
    // be read); kept for the length of one section computation.
    const DrainTemplate* FindTemplate(CDrainView& view, const std::string& name);

    bool m_damaged = false;
    std::string m_streamName;
    bool m_cachingTemplates = false;
    std::map<std::string, std::optional<DrainTemplate>> m_templateCache;
    std::vector<std::string> m_unreadTemplates;
    std::optional<DrainTemplate> m_lastTemplate;
};

}  // namespace drains
