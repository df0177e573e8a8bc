// The grading field of a job: its vertices, the links (straight edges)
// between them, the sections (closed loops of links, each graded as one unit)
// and, per section, its design parameters, design plane and last results.
//
// The job document owns one CField (fields/FieldJobPart.h reaches it). Every
// per-section list is indexed by section number and may be shorter than the
// section count: readers test the index against the list they read, and
// SetSectionDefaults pads the lists after sections were added.
//
// Vertex and link indexes are 16-bit words in every list and in the job file;
// 0xFFFF is an unset end, so a field holds at most 65535 vertices (0..65534)
// and 65535 links. The adders refuse to go beyond that.
//
//   Field.cpp          model, outlines, defaults and the section checks
//   FieldStream.cpp    the job stream and the link validation
//   FieldQueries.cpp   containment and the other queries of sections and links
//   FieldMeasures.cpp  plane heights, maxima, grid frames, volumes, chainage
//   GradeLines.cpp     grade lines laid across the sections
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class Basetri;
class CPointDatabase;
class CScreenConversions;
namespace platform {
class Storage;
}

class CField {
public:
    // An unset vertex or link index.
    static constexpr std::uint16_t kUnset = 0xFFFF;
    // The most vertices and links a field holds (indexes 0..65534).
    static constexpr int kMaxVertices = 0xFFFF;
    static constexpr int kMaxLinks = 0xFFFF;
    // No value: beyond this in magnitude a height or result is missing.
    static constexpr double kNoValueLimit = 1e10;
    static constexpr double kNoValue = 1e15;
    // Link flag bits.
    static constexpr std::uint32_t kFenceLink = 0x1;
    static constexpr std::uint32_t kHingeLink = 0x2;
    // Solution types of m_type.
    enum SolutionType : std::uint16_t { kPlane = 0, kVariable = 1, kAllWay = 2 };
    // The version Save writes.
    static constexpr std::int32_t kStreamVersion = 14;
    // The newest version of the older "gradingfields" stream.
    static constexpr std::int32_t kOlderStreamVersion = 10;

    // Four 32-bit integers, in the stream's and the records' order.
    struct Link {
        std::int32_t start = kUnset;
        std::int32_t end = kUnset;
        std::uint32_t flags = 0;
        std::int32_t id = 0;
    };

    // Which of the two field streams a byte image holds.
    enum class StreamKind { Smooth, Older };
    // What reading a stream image found.
    enum class ReadResult { Complete, Damaged };

    CField();
    virtual ~CField();
    CField(const CField&) = default;
    CField& operator=(const CField&) = default;

    // ---- vertices -------------------------------------------------------------
    // Appends x and empties the label cache; always paired with AddVertexY.
    void AddVertexX(double x);
    // Appends y; the new vertex's index.
    int AddVertexY(double y);
    // Both at once; -1 (nothing added) when the field holds kMaxVertices.
    int AddVertex(double x, double y);
    int AddVertexFlag(std::uint16_t flag);
    double GetVertexX(int i) const { return m_vertexX.at(static_cast<std::size_t>(i)); }
    double GetVertexY(int i) const { return m_vertexY.at(static_cast<std::size_t>(i)); }
    void SetVertexX(int i, double value);
    void SetVertexY(int i, double value);
    std::uint16_t GetVertexFlag(int i) const
    {
        return m_vertexFlag.at(static_cast<std::size_t>(i));
    }
    int GetVertexCount() const { return static_cast<int>(m_vertexX.size()); }
    void ClearVertices();

    // ---- links ------------------------------------------------------------------
    // A link with flags 0 and the next identifier; its index, or -1 when the
    // field holds kMaxLinks.
    int AddLink(int start, int end);
    // The id is used when it is positive and not 0xFFFF, else the next one.
    int AddLinkWithId(int start, int end, std::uint32_t flags, std::int32_t id);
    // Removes link i (later links move down); sections are not touched.
    void DeleteLink(int i);
    void DeleteAllLinks();
    // Largest id in 0..65535; 0 without links.
    std::int32_t GetMaxLinkId() const;
    int GetLinkCount() const { return static_cast<int>(m_links.size()); }
    // 0xFFFF for an index outside the list.
    int GetLinkStart(int i) const;
    int GetLinkEnd(int i) const;
    void SetLinkStart(int i, int vertex) { m_links.at(static_cast<std::size_t>(i)).start = vertex; }
    void SetLinkEnd(int i, int vertex) { m_links.at(static_cast<std::size_t>(i)).end = vertex; }
    std::uint32_t GetLinkFlags(int i) const
    {
        return m_links.at(static_cast<std::size_t>(i)).flags;
    }
    void SetLinkFlags(int i, std::uint32_t flags)
    {
        m_links.at(static_cast<std::size_t>(i)).flags = flags;
    }
    // Turns one flag bit over, keeping the others.
    void ToggleLinkFlag(int i, std::uint32_t bit)
    {
        m_links.at(static_cast<std::size_t>(i)).flags ^= bit;
    }
    bool IsFenceLink(int i) const { return (GetLinkFlags(i) & kFenceLink) != 0; }
    bool IsHingeLink(int i) const { return (GetLinkFlags(i) & kHingeLink) != 0; }
    std::int32_t GetLinkId(int i) const { return m_links.at(static_cast<std::size_t>(i)).id; }
    void SetLinkId(int i, std::int32_t id) { m_links.at(static_cast<std::size_t>(i)).id = id; }
    // Whether a link end is a vertex of the field.
    bool IsValidVertex(int v) const { return v >= 0 && v != kUnset && v < GetVertexCount(); }

    // ---- sections -------------------------------------------------------------------
    int GetSectionCount() const { return static_cast<int>(m_sections.size()); }
    // Appends a section bounded by the links (no defaults: SetSectionDefaults).
    int AddSection(std::vector<std::uint16_t> links);
    const std::vector<std::uint16_t>& GetSectionLinks(int i) const
    {
        return m_sections.at(static_cast<std::size_t>(i));
    }
    // True when section i is one closed loop; X and Y then hold its boundary
    // with the first point repeated at the end.
    bool GetSectionOutline(int i, std::vector<double>& X, std::vector<double>& Y) const;
    bool IsSectionClosed(int i) const;
    // Reorders vertex pairs (start, end, start, end, ...) into a chain of
    // vertices; true when it closes.
    static bool OrderLinkLoop(std::vector<int>& V);
    bool GetSelectedLinkLoop(std::vector<int>& V) const;
    void SetSectionDefaults();
    void PadSectionLists(int n);
    void Clear();
    // Reports the sections that are not closed (once until all close again).
    bool CheckSectionsClosed(const std::string& label);
    // Reports every pair of sections made of the same links; true.
    bool ReportIdenticalSections() const;
    // The section's label text: its name, or "Section %d" while it has none.
    std::string GetSectionLabel(int i) const;

    // The default type from the settings ("Options"/"DefaultSolution").
    static std::uint16_t DefaultSolutionType();
    // The default cut/fill ratio from the settings ("Options"/"CutFill").
    static double DefaultCutFill();

    // ---- stream (FieldStream.cpp) ---------------------------------------------------
    // Reads "gradingfieldssmooth" (or the older "gradingfields") of the job.
    // A stream that cannot be read whole is reported; the field then holds
    // only the whole-job section and Save keeps the stored bytes unless the
    // user agrees to replace them.
    void Load(platform::Storage& job);
    // Writes "gradingfieldssmooth" at version 14. False when nothing was
    // written (the stored damaged stream was kept, or writing failed; the
    // latter is reported).
    bool Save(platform::Storage& job);
    // Load and Save on byte images of a stream.
    ReadResult LoadBytes(std::span<const std::uint8_t> bytes, StreamKind kind);
    std::vector<std::uint8_t> SaveBytes();
    // Whether the last Load found the stored stream damaged.
    bool WasStreamDamaged() const { return m_streamDamaged; }
    // Whether Save may replace a damaged stream (asked once when not set).
    void SetOverwriteDamaged(bool overwrite) { m_overwriteDamaged = overwrite ? 1 : 0; }
    // Repairs vertices and links and reports broken and identical sections.
    void ValidateLinks(const std::string& label);
    // Removes the link from every section and from the field, then validates.
    void DeleteLinkEverywhere(int link);
    void MergeCoincidentVertices();
    void MergeDuplicateLinks();

    // ---- queries (FieldQueries.cpp) ----------------------------------------------------
    static bool IsPointInPolygon(const std::vector<double>& X, const std::vector<double>& Y,
                                 double x, double y);
    bool IsPointInSection(int section, double x, double y) const;
    int HitTestSection(double x, double y) const;
    int FindSectionContaining(double x, double y) const;
    // The sections whose boundary passes through the vertex (every link of
    // each section, both ends).
    void FindSectionsAtVertex(std::vector<std::uint16_t>& sections, int vertex) const;
    bool FindSectionsUsingLink(int link, std::vector<int>& sections) const;
    void SectionsUsingLink(int link, std::vector<int>& sections) const;
    int CollectHingeLinks(const std::vector<int>& sections, std::vector<int>& links) const;
    bool FindSectionsUsingLinks(const std::vector<int>& links, std::vector<int>& sections) const;
    bool CollectHingedSections(int seed, std::vector<int>& links, std::vector<int>& sections) const;
    bool SelectLinksBetweenTwoSections();
    std::uint32_t FindLinkFlagsBetween(double x1, double y1, double x2, double y2) const;
    bool GetSectionExtents(int section, double& minX, double& minY, double& maxX,
                           double& maxY) const;
    bool GetRotatedSectionExtents(double x0, double y0, double angle, int section, double& minX,
                                  double& minY, double& maxX, double& maxY) const;
    bool GetLabelPosition(int section, double& x, double& y) const;
    void SetLabelPosition(int section, double x, double y);
    // A point well inside the section (cached); the points' mean (or 0, 0)
    // when the section has no extents. Always true.
    bool FindLabelPosition(const CPointDatabase* points, int section, double& x, double& y);
    int GetCurrentSection();
    void SetCurrentSection(int section) { m_currentSection = section; }
    void ClearLabelCache();

    // ---- measures (FieldMeasures.cpp) ---------------------------------------------------
    double GetPlaneHeight(int i, double x, double y) const;
    // 1e15 when the section has no plane.
    double GetPlaneHeightRotated(int i, double x0, double y0, double angle, double px,
                                 double py) const;
    double GetMaxCut(const CPointDatabase& points, int i, double& x, double& y) const;
    double GetMaxFill(const CPointDatabase& points, int i, double& x, double& y) const;
    double GetMaxGrade(int i, double& crossAngle, double& riseAngle) const;
    bool FitGridToSection(const CPointDatabase* points, int i, double& x0, double& y0, double cell,
                          int& columns, int& rows) const;
    bool GetInsetEdgePoints(int i, double offset, double step, std::vector<double>& xs,
                            std::vector<double>& ys) const;
    bool GetPointsNearLink(const CPointDatabase& points, int link, double w,
                           std::vector<std::int32_t>& list) const;
    bool CalcVolumeChange(const CPointDatabase& points, Basetri& model, int i, double raise,
                          double& volume, double& change) const;
    bool IntersectLinks(double x1, double y1, double x2, double y2, double& x, double& y) const;
    bool IntersectLinksEx(double x1, double y1, double x2, double y2, double& x, double& y,
                          double& height) const;
    bool IsSegmentClearOfFences(double x1, double y1, double x2, double y2) const;
    double GetBorrow(int i, int unit) const;
    bool GetSectionChainage(int i, double x, double y, double& chainage, double& offset);

    // ---- grade lines (GradeLines.cpp) ---------------------------------------------------
    // Seven parallel lists, one entry per line.
    struct GradeLines {
        std::vector<double> startX, startY, endX, endY, lower, upper, ratio;
        std::size_t size() const { return startX.size(); }
        void clear();
    };
    void GetSectionGradeLines(bool along, int i, double spacing, GradeLines& lines);
    void ContinueSectionGradeLines(bool along, int i, double spacing, GradeLines& lines);
    void GetAllGradeLines(bool along, double spacing, GradeLines& lines);

    // ---- geometry ------------------------------------------------------------------------
    std::vector<double> m_vertexX;
    std::vector<double> m_vertexY;
    std::vector<std::uint16_t> m_vertexFlag;
    std::vector<Link> m_links;
    std::vector<std::vector<std::uint16_t>> m_sections;
    std::vector<std::uint16_t> m_selectedLinks;
    std::vector<std::vector<double>> m_alignEast;
    std::vector<std::vector<double>> m_alignNorth;
    int m_alignSegment = -1;
    std::vector<std::uint16_t> m_labelValid;
    std::vector<double> m_labelX;
    std::vector<double> m_labelY;

    // ---- per section -------------------------------------------------------------------
    std::vector<std::string> m_description;
    std::vector<std::string> m_name;
    std::vector<double> m_cutFill;
    std::vector<double> m_borrow;
    std::vector<double> m_bearing;
    std::vector<std::uint16_t> m_type;
    std::vector<std::uint16_t> m_useMinX;
    std::vector<double> m_minX;
    std::vector<std::uint16_t> m_useMaxX;
    std::vector<double> m_maxX;
    std::vector<std::uint16_t> m_useMinY;
    std::vector<double> m_minY;
    std::vector<std::uint16_t> m_useMaxY;
    std::vector<double> m_maxY;
    std::vector<std::uint16_t> m_useMinRL;
    std::vector<double> m_minRL;
    std::vector<std::uint16_t> m_useMaxRL;
    std::vector<double> m_maxRL;
    std::vector<std::uint16_t> m_useMaxCut;
    std::vector<double> m_maxCut;
    std::vector<std::uint16_t> m_useSmooth;
    std::vector<double> m_smooth;
    std::vector<double> m_smoothHalf;
    std::vector<double> m_aa;
    std::vector<double> m_bb;
    std::vector<double> m_cc;
    std::vector<double> m_me;
    std::vector<double> m_mn;
    std::vector<double> m_hc;
    std::vector<double> m_heightShift;
    std::vector<double> m_cutArea;
    std::vector<double> m_fillArea;
    std::vector<double> m_matchArea;
    std::vector<double> m_cutVol;
    std::vector<double> m_fillVol;
    std::vector<double> m_cutPerHa;
    std::vector<double> m_haul;
    std::vector<double> m_resMinX;
    std::vector<double> m_resMaxX;
    std::vector<double> m_resMinY;
    std::vector<double> m_resMaxY;
    std::vector<double> m_lsqGradeX;
    std::vector<double> m_lsqGradeY;
    std::vector<std::uint32_t> m_lsqGraded;
    std::vector<double> m_designGradeX;
    std::vector<double> m_designGradeY;
    std::vector<double> m_minGradeAlong;
    std::vector<double> m_maxGradeAlong;
    std::vector<double> m_minGradeAcross;
    std::vector<double> m_maxGradeAcross;
    std::vector<double> m_minSlope;
    std::vector<double> m_maxSlope;
    std::vector<double> m_ratioUsed;
    std::vector<double> m_ratioSpare;
    std::vector<double> m_ratioAchieved;

    // ---- field-wide ---------------------------------------------------------------------
    int m_currentSection = 0;
    int m_bearingDragSection = -1;
    std::uint8_t m_bearingDragging = 0;
    int m_dragVertex = -1;
    std::uint8_t m_closureReported = 0;
    std::string m_reportHeader;
    std::uint8_t m_smoothBetween = 0;
    double m_smoothBetweenDist = 40.0;
    // The plan view's screen converter, set by the view before it prints.
    CScreenConversions* m_screen = nullptr;

private:
    void MakeWholeJobSection();
    void RemoveLinksWithoutStart();
    void RemoveLinkFromSections(int link);

    bool m_streamDamaged = false;
    // -1 not asked yet, 0 keep the stored stream, 1 replace it.
    int m_overwriteDamaged = -1;
};

// Texts the field shows.
namespace fields {
inline constexpr const char* kNotClosed = "Section %d is not closed \r\n";
inline constexpr const char* kNumberNodes = "  number nodes %d\r\n";
inline constexpr const char* kIdentical =
    "Field sections %d and %d are identical\nPlease remove one of the sections.";
inline constexpr const char* kStreamUnreadable =
    "The grading field of this job could not be read completely.\nThe field holds only the "
    "whole-job section; the stored field is kept unless you agree to replace it.";
inline constexpr const char* kReplaceField =
    "The grading field stored in this job could not be read completely when it was opened.\n"
    "Replace it with the field the job has now?";
inline constexpr const char* kCannotWrite =
    "The grading field could not be written to the job file.";
}  // namespace fields
