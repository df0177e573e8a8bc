// The grading grid: a rotated rectangular grid of square cells laid over the
// grading field. Each cell holds its area with heights and its cut, fill and
// net volumes; each node the natural and the design height there. Columns are
// lettered (A..Z, A1, A2, ...) and rows numbered from 1.
//
// Geometry is in the job's length unit; bearings are decimal degrees
// clockwise from north. The point at u along X and v along Y is
//   origin + PolarOffset(X bearing, u) + PolarOffset(Y bearing, v).
//
// Streams: "gradinggrid" for grid 0, "gradinggrid<n>" otherwise. Save writes
// version 4; the reader takes versions 1 to 4 (a higher version reads as 4).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace platform {
class Storage;
}

namespace gridlp {

// The plan view's pixel <-> world conversion, for the mouse editing.
struct GridViewTransform {
    std::function<void(double wx, double wy, double& px, double& py)> worldToScreen;
    std::function<void(double px, double py, double& wx, double& wy)> screenToWorld;
    // Asked after a drag moved something (the view repaints).
    std::function<void()> invalidate;
};

class CGrid {
public:
    static constexpr std::int32_t kStreamVersion = 4;
    // Beyond this in magnitude a node height is missing.
    static constexpr double kNoValueLimit = 1e10;
    // The smallest cell size the grid draws, counts or is edited to.
    static constexpr double kMinCellSize = 0.01;
    // Height modes.
    enum HeightMode : int { kGridCenter = 0, kGridEdges = 1 };

    CGrid() = default;
    virtual ~CGrid() = default;

    // ---- geometry -----------------------------------------------------------
    double m_originX = 0.0, m_originY = 0.0;
    double m_xBearing = 0.0, m_yBearing = 0.0;
    double m_extentX = 0.0, m_extentY = 0.0;
    double m_cellX = 0.0, m_cellY = 0.0;
    std::string m_text1, m_text2;

    // ---- display settings (copied from the plan view before drawing) --------
    int m_valueDisplay = 0;  // 0 "Full", 1 "Net"
    double m_cutTextHeight = 0.0;
    std::string m_cutFont;
    std::uint32_t m_cutColour = 0;  // 0x00BBGGRR
    double m_fillTextHeight = 0.0;
    std::string m_fillFont;
    std::uint32_t m_fillColour = 0;
    int m_heightMode = kGridCenter;

    // ---- interaction ----------------------------------------------------------
    bool m_selected = false;
    bool m_movingOrigin = false, m_stretchingX = false, m_stretchingY = false;
    bool m_rotating = false, m_sizingByX = false, m_sizingByY = false;

    // ---- values ---------------------------------------------------------------
    std::vector<double> m_cellArea, m_cellCut, m_cellFill, m_cellNet;
    std::vector<double> m_nodeNatural, m_nodeDesign;

    // The default grid: centred at (x, y), 300 x 300 with cells of 50.
    static CGrid Default(double x, double y);

    // Whole cells along X (columns) and Y (rows), with 0.001 of tolerance;
    // 0 when the cell size is below kMinCellSize.
    int Columns() const;
    int Rows() const;
    int NodeColumns() const { return m_heightMode == kGridCenter ? Columns() : Columns() + 1; }
    int NodeRows() const { return m_heightMode == kGridCenter ? Rows() : Rows() + 1; }

    static std::string ColumnLabel(int i);
    static std::string RowLabel(int j);

    bool ResetNodeValues();
    bool ResetCellValues();
    void SetNodeValues(int i, int j, double natural, double design);
    void SetCellValues(int i, int j, double area, double cut, double fill, double net);
    bool GetCellCut(int i, int j, double& value) const;
    bool GetCellFill(int i, int j, double& value) const;
    bool GridToWorld(double a, double b, double& x, double& y) const;
    // Appends X, Y and design - natural (-999 when that is no value) of every
    // node that has both heights.
    void GetNodeCutFill(std::vector<double>& xs, std::vector<double>& ys,
                        std::vector<double>& diffs) const;
    // The world point at u along X and v along Y.
    void Point(double u, double v, double& x, double& y) const;

    // ---- streams ----------------------------------------------------------------
    static std::string StreamName(int index);
    std::vector<std::uint8_t> ToBytes() const;
    // Reads a stream image; false (the grid unchanged) and a message when
    // it is short or damaged.
    bool FromBytes(std::span<const std::uint8_t> bytes, std::string* message = nullptr);
    // False when the stream is missing (message empty) or cannot be read.
    bool Load(int index, platform::Storage& job, std::string* message = nullptr);
    // False when the stream cannot be created or written.
    bool Save(int index, platform::Storage& job) const;

    // ---- mouse editing (client pixels) ----------------------------------------------
    bool StartDrag(const GridViewTransform& view, double x, double y);
    bool Drag(const GridViewTransform* view, double x, double y);
    void EndDrag();
    void CancelDrag();
    bool IsDragging() const
    {
        return m_movingOrigin || m_stretchingX || m_stretchingY || m_rotating || m_sizingByX ||
               m_sizingByY;
    }

private:
    void ClearDragFlags();
};

// "gridinformation": int32 version 1, int32 count.
int ReadGridInformation(platform::Storage& job);
bool WriteGridInformation(int count, platform::Storage& job);

}  // namespace gridlp
