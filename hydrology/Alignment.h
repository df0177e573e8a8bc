// An alignment: a line of nodes laid out on the plan with a left and a right
// edge at a width from it. All-way outlets and all-way stops are built on it;
// they share its node editing, its geometry, its drawing and its two arrays
// of 120-byte point records (the points a gridding took out of the point
// database, and the points it made).
//
// Positions are world coordinates (easting x, northing y); bearings are
// radians clockwise from north. Walking from the first node to the last, the
// left side lies at bearing - pi/2. A value above 1e10 in magnitude counts as
// undefined; 1e15 is written for one.
//
//   Alignment.cpp          nodes, geometry, editing, drawing, point arrays
//   AlignmentGridding.cpp  gridding into design points and strings, outline
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "planview/ScreenConversions.h"

class CBrantlowDoc;
class FormTri;
class Tria;

namespace platform {
class ArchiveReader;
class ArchiveWriter;
class Canvas;
}  // namespace platform

class CAlignment {
public:
    static constexpr double kUndefined = 1e15;
    static constexpr double kMissingLimit = 1e10;
    // Size of one point record as the job file keeps it.
    static constexpr std::size_t kPointRecordSize = 120;
    static constexpr std::size_t kTextFieldSize = 32;
    static constexpr const char* kDeleteNodesQuestion =
        "Do you wish to delete %d allway stop alignment nodes";
    static constexpr const char* kNeedToUngrid = "need to ungrid first";
    static constexpr const char* kNoSurfaceToGrid =
        "The outlet cannot be gridded: the job needs a natural and a design surface.";

    struct Node {
        double x = 0, y = 0;
        double value = 0;  // chainage (bank alignments: their spacing value)
        double leftWidth = 0, rightWidth = 0;
        double leftEdgeX = kUndefined, leftEdgeY = kUndefined;
        double rightEdgeX = kUndefined, rightEdgeY = kUndefined;
        bool selected = false, leftSelected = false, rightSelected = false;
        bool junction = false;

        void Init();
        bool HasLeftEdge() const;
        bool HasRightEdge() const;
    };

    // A kept or grid point, the job file's 120-byte record.
    struct point {
        std::int32_t number = 0;
        double x = 0, y = 0;
        double height = kUndefined, designHeight = kUndefined;
        double chainage = 0, offset = 0;
        char code[kTextFieldSize] = {};
        char description[kTextFieldSize] = {};

        std::string Code() const;
        std::string Description() const;
        // Copies the text, cut to 31 bytes, zero-padded.
        void SetCode(const std::string& text);
        void SetDescription(const std::string& text);
        void ToBytes(std::uint8_t* out) const;
        // Reads a record; a text field without its zero byte gets one in
        // its last byte.
        static point FromBytes(const std::uint8_t* in);
    };

    CAlignment() = default;
    virtual ~CAlignment() = default;

    // ---- point arrays in the archive form ------------------------------------------
    static void WritePoints(platform::ArchiveWriter& ar, const std::vector<point>& points);
    // Throws platform::ArchiveError for a count the bytes left cannot hold.
    static std::vector<point> ReadPoints(platform::ArchiveReader& ar);

    // ---- node caches ---------------------------------------------------------------------
    const std::vector<double>& GetNodeXs();
    const std::vector<double>& GetNodeYs();
    const std::vector<double>& GetNodeValues();

    // ---- node list ---------------------------------------------------------------------------
    int GetNodeCount() const { return static_cast<int>(nodes.size()); }
    int InsertNode(double x, double y);
    int InsertNodeAt(double x, double y) { return InsertNode(x, y); }
    // Asks before deleting the marked nodes; true when nodes were deleted.
    bool DeleteSelectedNodes();
    int RemoveDuplicateNodes();
    void RecomputeChainages();
    void ResolveEdges();
    void UpdateNodes();

    // ---- geometry -----------------------------------------------------------------------------
    bool GetLeftEdgePoint(int i, double& x, double& y) const;
    bool GetRightEdgePoint(int i, double& x, double& y) const;
    bool PointAtChainage(double chainage, double offset, double& x, double& y) const;
    bool LeftEdgeAtChainage(double chainage, double& x, double& y);
    bool RightEdgeAtChainage(double chainage, double& x, double& y);
    double ChainageOf(double x, double y) const;
    bool OffsetPointAtNode(int i, double offset, double& x, double& y) const;
    // Foot on the nearest centre-line segment; (1e15, 1e15) when none.
    void NearestPoint(double x, double y, double& fx, double& fy) const;
    bool IsLeftOf(double x, double y) const;

    // ---- mouse editing (client pixels of the view) -----------------------------------------
    bool HitTestNodes(const planview::ViewConversion& view, int px, int py);
    bool HitTestLine(const planview::ViewConversion& view, int px, int py);
    void ClearSelection();
    bool Drag(const planview::ViewConversion& view, int px, int py);
    // True when a drag ended (the caller redraws).
    bool EndDrag();

    // ---- drawing --------------------------------------------------------------------------------
    // Through the world-to-device transform; colours read as 0xRRGGBB.
    void Draw(platform::Canvas& canvas, const Matrix3x2D& transform) const;

    // ---- gridding (AlignmentGridding.cpp) ------------------------------------------------------
    // Returns the number of grid points, 0 when nothing was done.
    int Grid(CBrantlowDoc& doc, const std::string& storeName, int parentIndex,
             FormTri* naturalModel, Tria* designModel, const std::string& prefix,
             const std::string& description, int hasBox, double boxWidth);
    void InsertBoundaryCrossings(CBrantlowDoc& doc, Tria& designModel, std::vector<point>& points,
                                 std::int32_t& nextNumber, const std::string& code);
    // Vertices the alignment cannot offset are left out of the line (and
    // false is returned for them through ok, when given).
    int GetOffsetLine(double offset, std::vector<double>& xs, std::vector<double>& ys,
                      std::vector<bool>* ok = nullptr) const;
    static bool NearestOnPolyline(double x, double y, const std::vector<double>& xs,
                                  const std::vector<double>& ys, double& fx, double& fy);
    // The edge outline: left edges forward, right edges back, closed.
    bool GetEdgeOutline(std::vector<double>& X, std::vector<double>& Y) const;
    bool IsInsideOutline(double x, double y) const;
    void SelectPointsInside(CBrantlowDoc& doc, double distance,
                            std::vector<std::int32_t>& numbers) const;
    int KeepPoints(CBrantlowDoc& doc, const std::vector<std::int32_t>& numbers);
    int GetCentrelinePoints(std::vector<std::int32_t>& numbers) const;
    int GetLeftBoxPairs(std::vector<std::int32_t>& boxNumbers,
                        std::vector<std::int32_t>& centreNumbers) const;
    int GetRightBoxPairs(std::vector<std::int32_t>& boxNumbers,
                         std::vector<std::int32_t>& centreNumbers) const;
    bool IsGridded() const { return !gridPoints.empty(); }

    // ---- members
    // ---------------------------------------------------------------------------------------
    std::vector<Node> nodes;
    std::vector<double> nodeXs, nodeYs, nodeValues;
    bool selected = false;
    std::vector<point> keptPoints;
    std::vector<point> gridPoints;
    int selectedNode = -1;
    double dragX = 0, dragY = 0;
    std::uint32_t colour = 0;  // 0xRRGGBB
    double defaultWidth = 0;

protected:
    // Appends one node per pair with both widths `width` and removes a node
    // closer than 0.005 to the one after it.
    void InitNodes(const std::vector<double>& X, const std::vector<double>& Y, double width);
    void ClearNodeMarks();

private:
    int BoxPairs(const char* tag, std::vector<std::int32_t>& boxNumbers,
                 std::vector<std::int32_t>& centreNumbers) const;
    bool EdgeAtChainage(double chainage, bool left, double& x, double& y);
};

namespace hydrology {

bool IsUndefinedValue(double v);

}  // namespace hydrology
