// The builder of triangle models: selects a surface's points from the point
// database, triangulates them by incremental Delaunay insertion with an
// x-sweep, filters the triangles, stores the model stream and reads it back.
// A FormTri is itself a triangle model (through Tria) with the height queries
// of the current surface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "surface/Tria.h"

class CAttributeTable;
class CLayerTable;
class CPointDatabase;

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
    int number = 1;        // model number, 1..99
    int kind = 0;          // 0 natural .. 5 ponding
    bool locked = false;
    double minHeight = -1e15;
    double maxHeight = 1e15;
    double minEast = -1e15;
    double maxEast = 1e15;
    double minNorth = -1e15;
    double maxNorth = 1e15;
    float maxTriangleSide = 0;       // 0: no limit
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
        (void)x1; (void)y1; (void)x2; (void)y2; (void)colour;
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
    // be written (the new triangles then stay in memory, unsaved). With areas
    // on, the surface's extents are set to those of the points used.
    int FormModel(FormTriView* view, FormSurfaceParams& surface);
    // Triangulates the listed points without touching the model: 1, 0 when a
    // listed point does not exist, -1 when a boundary point or a result corner
    // does not.
    int TriangulateList(const FormTriDocument& document, const std::vector<std::int32_t>& boundary,
                        const std::vector<std::int32_t>& points, std::vector<std::int32_t>& p0,
                        std::vector<std::int32_t>& p1, std::vector<std::int32_t>& p2);
    void RemoveSkinnyTriangles(double factor);

    void ClearReport();
    void AddReportLine(const std::string& line) { m_report.push_back(line); ++m_reportCount; }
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

    FormTriDocument m_doc;
    FormTriView* m_view = nullptr;
    const FormSurfaceParams* m_surface = nullptr;
    std::vector<std::string> m_report;
    int m_reportCount = 0;

    // Work points: X, Y (real, then unit-square), point number, record index.
    std::vector<double> m_wx;
    std::vector<double> m_wy;
    std::vector<std::int32_t> m_wnum;
    std::vector<std::int32_t> m_widx;
    double m_normMinX = 0;
    double m_normMinY = 0;
    double m_normScale = 1;
    bool m_sideCheck = false;
    double m_sideLimit2 = 0;
    std::vector<double> m_areaX;
    std::vector<double> m_areaY;
    bool m_indexOutOfOrder = false;
    // Extents of the points used in this forming run (area-limited surfaces).
    double m_runMinX = 1e15;
    double m_runMaxX = -1e15;
    double m_runMinY = 1e15;
    double m_runMaxY = -1e15;
};
