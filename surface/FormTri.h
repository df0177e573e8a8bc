// The builder of triangle models: selects a surface's points from the point
// database, triangulates them by incremental Delaunay insertion with an
// x-sweep, filters the triangles, stores the model stream and reads it back.
// A FormTri is itself a triangle model (through Tria) with the height queries
// of the current surface.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/StringStore.h"
#include "surface/DelaunaySweep.h"
#include "surface/Tria.h"

class CAttributeTable;
class CLayerTable;
class CPointDatabase;
namespace platform {
class Progress;
}

// What forming needs of the job: the point database, the attribute table
// (columns "PondDepth", "NonContourable", "TempSmooth") and the layer table.
struct FormTriDocument {
    CPointDatabase* points = nullptr;
    CAttributeTable* attributes = nullptr;
    CLayerTable* layers = nullptr;
};

// The parameters of the surface being formed, as the surface list keeps them.
struct FormSurfaceParams {
    struct PointRange {
        std::int32_t min = 0;
        std::int32_t max = 0;
        std::int32_t include = 1;  // 1 include, other values exclude
    };
    struct CodeRange {
        std::string min;
        std::string max;
        std::int32_t include = 1;
    };
    struct LayerEntry {
        std::string name;
        std::int32_t include = 1;
    };
    struct Area {
        std::vector<double> x;
        std::vector<double> y;
    };

    std::string name;
    int number = 1;  // model number, 1..99
    int kind = 0;    // 0 natural .. 5 ponding
    bool locked = false;
    double minHeight = -1e15;
    double maxHeight = 1e15;
    double minEast = -1e15;
    double maxEast = 1e15;
    double minNorth = -1e15;
    double maxNorth = 1e15;
    float maxTriangleSide = 0;  // 0: no limit
    float minPointDistance = 0.001f;
    std::int16_t useAreas = 0;
    std::vector<Area> areas;
    std::vector<PointRange> pointRanges;
    std::vector<CodeRange> codeRanges;
    std::vector<LayerEntry> layers;
    std::int16_t removeSkinny = 0;
    double skinnyFactor = 0.05;
};

// What a forming run shows on the plan view and in the Message pane.
class FormTriView {
public:
    virtual ~FormTriView() = default;
    virtual void DrawWorldLine(double x1, double y1, double x2, double y2, std::uint32_t colour)
    {
        (void)x1;
        (void)y1;
        (void)x2;
        (void)y2;
        (void)colour;
    }
    virtual void AddMessage(const std::string& text) { (void)text; }
    virtual void ShowMessagePane() {}
};

class FormTri : public Tria {
public:
    // The colour of triangle sides drawn while forming, RGB(128, 128, 0).
    static constexpr std::uint32_t kFormingColour = 0x00008080;

    FormTri();
    ~FormTri() override;

    void SetDocument(const FormTriDocument& document);
    const FormTriDocument& GetDocument() const { return m_doc; }

    // Forms the surface into this model, writes its stream and reads it back.
    // 1 when formed; 0 when refused, when the points could not be read, when
    // cancelled (the previous model then stays) or when the stream could not
    // be written (the new triangles then stay in memory, unsaved, and the
    // stream is left empty). With areas
    // on, the surface's extents are set to those of the points used.
    int FormModel(FormTriView* view, FormSurfaceParams& surface);
    // Triangulates the listed points without touching the model: 1, 0 when a
    // listed point does not exist, -1 when a boundary point or a result corner
    // does not.
    int TriangulateList(const FormTriDocument& document, const std::vector<std::int32_t>& boundary,
                        const std::vector<std::int32_t>& points, std::vector<std::int32_t>& p0,
                        std::vector<std::int32_t>& p1, std::vector<std::int32_t>& p2);
    void RemoveSkinnyTriangles(double factor);

    // ---- breaklines (Breaklines.cpp) -----------------------------------------------------
    // Forces the surface's breaklines into the model: the links of the
    // folders' "discon<n>" stores and of the strings listed for surface n
    // (the model number) become edges. Links that cross another breakline or
    // have a surface point lying on them are left out, with a warning to the
    // view's Message pane; links that cannot be merged are told in the
    // report. The model is written back when there was any link. Progress
    // may be null. Answers 1.
    int EnforceBreaklines(FormTriView* view, const FormSurfaceParams& surface,
                          core::StringFolderList& folders, platform::Progress* progress = nullptr);
    // The links to enforce, each as its first and second point number.
    void CollectBreaklines(FormTriView* view, const FormSurfaceParams& surface,
                           core::StringFolderList& folders, std::vector<std::int32_t>& first,
                           std::vector<std::int32_t>& second);
    // The edge index of the enforcement: whether a link is known (either
    // order), and entering one (false when it was there already).
    bool HasLink(std::int32_t a, std::int32_t b) const;
    bool AddLink(std::int32_t a, std::int32_t b);
    // Replaces the crossed triangles by triangles on either side of the link
    // a-d: 0 when merged, -1 when the link is ignored (nothing changed).
    int MergeLink(const std::vector<int>& crossed, std::int32_t a, double ax, double ay,
                  std::int32_t d, double dx, double dy);
    // The closed outline of the triangles (point numbers, first = last):
    // 1, or -1 (with report lines) when it does not close.
    int TraceMergeOutline(std::vector<std::int32_t>& outline, const std::vector<int>& crossed,
                          std::int32_t a, std::int32_t b);
    // Appends one triangle per position; answers the count.
    int AddTriangles(const std::vector<std::int32_t>& p0, const std::vector<std::int32_t>& p1,
                     const std::vector<std::int32_t>& p2);
    // The live triangles whose inside the segment crosses, through the bucket
    // grid (rebuilt first when asked or when there is none); ascending.
    void FindCrossedTriangles(double x1, double y1, double x2, double y2, std::vector<int>& slots,
                              bool rebuild);

    void ClearReport();
    void AddReportLine(const std::string& line)
    {
        m_report.push_back(line);
        ++m_reportCount;
    }
    const std::vector<std::string>& GetReport() const { return m_report; }
    void ShowReport(FormTriView* view) const;

    // ---- heights of the current surface ------------------------------------------
    double HeightAt(double x, double y);
    double SmoothHeightAt(double x, double y);
    int GetVertexHeights(int s, double& h0, double& h1, double& h2);
    double GetVertexHeight0(int s);
    double GetVertexHeight1(int s);
    double GetVertexHeight2(int s);

    // ---- point selection -------------------------------------------------------------
    // Fills the work points of area i in ascending X; -1 when at least three
    // were accepted, 0 when reading failed.
    int ReadPoints(int area, FormSurfaceParams& surface);
    bool IsPointSelected(std::int32_t number, const FormSurfaceParams& surface, bool& pointReason,
                         bool& codeReason, bool& layerReason) const;
    // Whether the last ReadPoints stopped because the X index was out of order
    // (the indexes have been rebuilt since).
    bool IndexWasOutOfOrder() const { return m_indexOutOfOrder; }

    // ---- work points (after ReadPoints) ------------------------------------------------
    int GetWorkPointCount() const { return static_cast<int>(m_wx.size()); }
    double GetWorkX(int i) const { return m_wx[static_cast<std::size_t>(i)]; }
    double GetWorkY(int i) const { return m_wy[static_cast<std::size_t>(i)]; }
    std::int32_t GetWorkNumber(int i) const { return m_wnum[static_cast<std::size_t>(i)]; }
    void ClearWorkArrays();

private:
    double VertexHeight(std::int32_t index) const;
    void Normalize();
    void AddSuperTriangle(const double corners[6]);
    void OutputTriangle(int area, std::int32_t a, std::int32_t b, std::int32_t c);
    void ReserveSlots(std::size_t more);
    void AppendWorkTriangle(const std::int32_t w[3]);
    bool AppendsSweptWhole() const;
    bool AppendSweptTriangles(const LargeVector<DelaunaySweep::Triangle>& triangles);
    void FinishFormedModel();

    FormTriDocument m_doc;
    FormTriView* m_view = nullptr;
    const FormSurfaceParams* m_surface = nullptr;
    std::vector<std::string> m_report;
    int m_reportCount = 0;

    // Work points: X, Y (real, then unit-square), point number, record index.
    LargeVector<double> m_wx;
    LargeVector<double> m_wy;
    LargeVector<std::int32_t> m_wnum;
    LargeVector<std::int32_t> m_widx;
    // The work points' plan positions as the model keeps them for corners.
    LargeVector<double> m_ux;
    LargeVector<double> m_uy;
    // The model's place of work point 0 in this area's triangles.
    std::uint32_t m_placeBase = 0;
    double m_normMinX = 0;
    double m_normMinY = 0;
    double m_normScale = 1;
    bool m_sideCheck = false;
    double m_sideLimit2 = 0;
    std::vector<double> m_areaX;
    std::vector<double> m_areaY;
    bool m_indexOutOfOrder = false;
    // Breakline enforcement: the job's folders during a run and the edge index.
    core::StringFolderList* m_breaklineFolders = nullptr;
    std::unordered_set<std::uint64_t> m_edgeIndex;
    // Extents of the points used in this forming run (area-limited surfaces).
    double m_runMinX = 1e15;
    double m_runMaxX = -1e15;
    double m_runMinY = 1e15;
    double m_runMaxY = -1e15;
};
