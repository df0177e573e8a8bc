// Small tools on a job's surfaces and points: giving one surface the
// triangles of another, and a ring of new points at a fixed distance
// outside a boundary (a boundary string or the outer edge of the current
// surface).
//
// The boundary offset is split so that its long part can run on a worker:
// the boundary is taken from the job on the user-interface thread, the
// offset points are computed from that copy alone (ComputeBoundaryOffset,
// safe on any thread), and the points are added to the job on the
// user-interface thread again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBrantlowDoc;
class CPointDatabase;
class CSurfaceParamsList;
class FormTri;

namespace surface {

inline constexpr int kFromSurfaceNotFoundId = 2286;  // "From surface not found"
inline constexpr int kToSurfaceNotFoundId = 2138;    // "To surface not found"
inline constexpr int kTargetLockedId = 2152;         // "Surface to set is locked - command aborted"
inline constexpr int kNoBoundaryStringId = 2242;     // "No boundary string exists."
inline constexpr const char* kOffsetCode = "offset";

// ---- copying triangles ------------------------------------------------------------------

enum class CopyResult { Copied, NoSource, NoTarget, TargetLocked };

// Gives the surface numbered `to` the triangles of the surface numbered
// `from` (surfaces found by their numbers). With removeExisting the target's
// own triangles go first; otherwise it keeps them and gets the copies as
// well. Shows the locked message only. The working model holds the target
// afterwards; contours are not formed again.
CopyResult CopyTriangles(CBrantlowDoc& doc, int from, int to, bool removeExisting);
// The target's triangles replaced: true when copied.
bool CopyTrianglesToSurface(CBrantlowDoc& doc, int from, int to);

// The entries offered for choosing a surface: "<name> (<kind name>)" per
// surface, in list order.
std::vector<std::string> SurfaceChoiceTexts(const CSurfaceParamsList& list);
// The number of the surface the text names: the first whose entry text, or
// failing that whose name, is the whole text (so "Surface1" never picks
// "Surface10"). -1 when none.
int FindSurfaceByChoiceText(const CSurfaceParamsList& list, const std::string& text);

// ---- boundary offset ----------------------------------------------------------------------

// The first number proposed for the new points: the next thousand above the
// highest live number (1234 -> 2000, 998 -> 1000, none -> 1000).
std::int32_t ProposedOffsetNumber(const CPointDatabase& points);

// A boundary string the tool offers: every string with vertices of every
// folder whose name, in lower case, contains "bound".
struct BoundaryChoice {
    std::string text;  // "folder: <folder in lower case> id: <string name>"
    int folder = -1;   // position in the job's folders
    int string = -1;   // position in the folder's store
};
std::vector<BoundaryChoice> BoundaryStringChoices(CBrantlowDoc& doc);

// A boundary as a polyline of plan points with their heights.
struct BoundaryPolyline {
    std::vector<double> x, y, z;
    std::size_t Size() const { return x.size(); }
};
// The vertices of the chosen string (heights: the points' surface heights).
// False when the choice no longer names a string with vertices.
bool BoundaryFromString(CBrantlowDoc& doc, const BoundaryChoice& choice, BoundaryPolyline& out);
// The outer edge of the model, chained from its first boundary edge. False
// when the model has no outer edge.
bool BoundaryFromModel(FormTri& model, const CPointDatabase& points, BoundaryPolyline& out);

struct OffsetPoint {
    double x = 0;
    double y = 0;
    double height = 0;
};

// The points at distance d on both sides of every vertex (along the bisector
// of the two segments at the vertex), keeping the side whose smallest x is
// the smaller: the outer ring of a closed boundary. Reports progress in
// percent every 50 vertices; stops (false) when `cancelled` answers true.
bool ComputeBoundaryOffset(const BoundaryPolyline& boundary, double distance,
                           std::vector<OffsetPoint>& out,
                           const std::function<void(int percent)>& progress = {},
                           const std::function<bool()>& cancelled = {});

// Adds the points coded "offset", numbered from `firstNumber` up, and
// rebuilds the indexes once. Returns the next free number.
std::int32_t AddOffsetPoints(CBrantlowDoc& doc, const std::vector<OffsetPoint>& points,
                             std::int32_t firstNumber);

}  // namespace surface
