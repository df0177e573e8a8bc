// Gridding an alignment into design points and breaklines, and the queries
// on its outline and its kept and grid points.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "hydrology/Alignment.h"
#include "platform/Prompt.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "surface/Tria.h"

using core::kVertexPlain;
using hydrology::IsUndefinedValue;
using surface::kSurfaceDesign;

namespace {

// Thin name for PointDistance, used for chainages, offsets and coincidence tests here.
double Dist(double x1, double y1, double x2, double y2)
{
    return PointDistance(x1, y1, x2, y2);
}

// The number of the job's first design surface, as the strings' surfaces text.
std::string DesignSurfaceText(CBrantlowDoc& doc)
{
    // Number 2 is the fallback when the document has no surface list or no design surface in it;
    // otherwise the first design surface in list order wins.
    int number = 2;
    if (CSurfaceParamsList* list = surface::GetSurfaceList(doc); list && list->GetCount() > 0) {
        for (int k = 0; k < list->GetCount(); ++k) {
            CSurfaceParams* s = list->GetAt(k);
            if (s && s->GetKind() == kSurfaceDesign) {
                number = s->GetNumber();
                break;
            }
        }
    }
    return std::to_string(number);
}

}  // namespace

// Appends one position per node, in node order. A node that cannot be offset still gets an entry,
// 0.0 in both vectors, so index i keeps meaning node i; Grid relies on this when it indexes the
// box lines by segment. The placeholder cannot be told from a real point at the origin, so a
// caller that must know passes ok.
int CAlignment::GetOffsetLine(double offset, std::vector<double>& xs, std::vector<double>& ys,
                              std::vector<bool>* ok) const
{
    for (int i = 0; i < GetNodeCount(); ++i) {
        double x = 0, y = 0;
        const bool made = OffsetPointAtNode(i, offset, x, y);
        xs.push_back(made ? x : 0.0);
        ys.push_back(made ? y : 0.0);
        if (ok) ok->push_back(made);
    }
    return GetNodeCount();
}

// Keeps the closest foot over the polyline's segments. With fewer than two positions no segment is
// tested, best keeps its undefined start value, and the result is false with fx and fy untouched.
bool CAlignment::NearestOnPolyline(double x, double y, const std::vector<double>& xs,
                                   const std::vector<double>& ys, double& fx, double& fy)
{
    double best = kUndefined, bx = 0, by = 0;
    // Vectors of unequal length are read only as far as the shorter one reaches.
    const std::size_t n = std::min(xs.size(), ys.size());
    for (std::size_t k = 1; k < n; ++k) {
        double sx = 0, sy = 0;
        const double d = PointToSegment(xs[k - 1], ys[k - 1], xs[k], ys[k], x, y, &sx, &sy);
        if (d < best) {
            best = d;
            bx = sx;
            by = sy;
        }
    }
    if (!(best < kMissingLimit)) return false;
    fx = bx;
    fy = by;
    return true;
}

// Works in a fixed order: take chainages and edge lines from the nodes as they stand, update the
// nodes, place points at stations and at the end, add crossings with the design boundary, look up
// heights, then build the strings and write the points. Each point lives as a copy in its own
// line's list and in gridPoints; the lists drive the strings, gridPoints feeds the database.
// Returns the number of grid points, or 0 when it refuses.
int CAlignment::Grid(CBrantlowDoc& doc, const std::string& storeName, int parentIndex,
                     FormTri* naturalModel, Tria* designModel, const std::string& prefix,
                     const std::string& description, int hasBox, double boxWidth)
{
    // Station spacing along each segment: 10 for length unit 0, otherwise 30.
    const double s = doc.m_nLengthUnit2 == 0 ? 10.0 : 30.0;
    // The points made below are appended to gridPoints, so an earlier grid must be gone first.
    // This and the refusals after it return before nodes, points or strings are changed.
    if (!gridPoints.empty()) {
        platform::CurrentPrompt().Message(kNeedToUngrid);
        return 0;
    }
    if (defaultWidth < 0.001) return 0;
    if (!naturalModel || !designModel) {
        platform::CurrentPrompt().Message(kNoSurfaceToGrid);
        return 0;
    }
    const int n = GetNodeCount();
    if (n == 0) return 0;

    // Station base from the nodes as they are now.
    std::vector<double> chain(static_cast<std::size_t>(n), 0.0);
    // Running distance from the first node: nodes at (0,0), (30,40) and (30,100) give 0, 50 and
    // 110.
    for (int k = 1; k < n; ++k)
        chain[static_cast<std::size_t>(k)] =
            chain[static_cast<std::size_t>(k - 1)] +
            Dist(nodes[static_cast<std::size_t>(k - 1)].x, nodes[static_cast<std::size_t>(k - 1)].y,
                 nodes[static_cast<std::size_t>(k)].x, nodes[static_cast<std::size_t>(k)].y);

    // New points are numbered upwards from above the highest number in use, and never below 1, so
    // they do not take over an existing point.
    std::int32_t next = doc.m_points.GetHighestNumber() + 1;
    if (next < 1) next = 1;
    const std::string surfaces = DesignSurfaceText(doc);

    auto store = std::make_unique<CStringStore>();
    store->SetName(storeName);
    store->SetFileParts(doc.GetDrive(), doc.GetDirectory(), doc.GetJobName());
    store->SetPointDatabase(&doc.m_points);

    std::vector<point> centre, leftBox, leftEdge, rightBox, rightEdge;
    const std::string cCode = prefix + "cl", lbCode = prefix + "lbox", leCode = prefix + "ledge",
                      rbCode = prefix + "rbox", reCode = prefix + "redge";

    // The edge polylines before the nodes are tidied.
    std::vector<double> LX, LY, RX, RY;
    for (int i = 0; i < n; ++i) {
        double x, y;
        // Nodes without an edge point are skipped, so these vectors may be shorter than the node
        // list and must not be indexed by node. They serve only the nearest-position search at the
        // end of the line.
        if (GetLeftEdgePoint(i, x, y)) LX.push_back(x), LY.push_back(y);
        if (GetRightEdgePoint(i, x, y)) RX.push_back(x), RY.push_back(y);
    }

    UpdateNodes();
    // The edges are resolved only if the update leaves at least one node without a left edge
    // position.
    if (std::any_of(nodes.begin(), nodes.end(), [](const Node& node) {
            return IsUndefinedValue(node.leftEdgeX) || IsUndefinedValue(node.leftEdgeY);
        }))
        ResolveEdges();
    // Counted again because the update may change the nodes; n still goes with chain, m with the
    // nodes from here on.
    const int m = GetNodeCount();

    std::vector<double> BLX, BLY, BRX, BRY;
    if (hasBox) {
        // Negative offsets lie left and positive ones right: a boxWidth of 6 gives lines at -3 and
        // 3. They are taken after the update so that their indexes match the m nodes used below.
        GetOffsetLine(-boxWidth / 2, BLX, BLY);
        GetOffsetLine(boxWidth / 2, BRX, BRY);
    }

    // Creates one numbered point and stores it twice, in its line's list and in gridPoints. These
    // are separate copies, so a later change to one does not reach the other.
    auto make = [&](std::vector<point>& list, double x, double y, double chainage, double offset,
                    const std::string& code) {
        point p;
        p.number = next++;
        p.x = x;
        p.y = y;
        p.chainage = chainage;
        p.offset = offset;
        p.SetCode(code);
        list.push_back(p);
        gridPoints.push_back(p);
    };
    // Gives the position at distance d from the first point towards the second.
    auto along = [](double x0, double y0, double x1, double y1, double d, double& x, double& y) {
        double dx = 0, dy = 0;
        PolarOffset(PointBearing(x0, y0, x1, y1), d, &dx, &dy);
        x = x0 + dx;
        y = y0 + dy;
    };

    // Stations along each segment. The station base is the one taken before
    // the tidy; the segment lengths are the tidied nodes' own.
    for (int k = 0; k + 1 < m; ++k) {
        const Node& a = nodes[static_cast<std::size_t>(k)];
        const Node& b = nodes[static_cast<std::size_t>(k + 1)];
        const double length = b.value - a.value;
        // A segment beyond the old node count has no entry in chain and falls back to the node's
        // own value.
        const double base = k < n ? chain[static_cast<std::size_t>(k)] : a.value;
        // The end of the segment is left out because the next segment starts there with d = 0, and
        // the last node is handled after the loop. A segment 25 long with spacing 10 gets stations
        // at 0, 10 and 20.
        for (double d = 0; d < length; d += s) {
            const double c = base + d;
            double cx, cy, x, y;
            along(a.x, a.y, b.x, b.y, d, cx, cy);
            make(centre, cx, cy, c, 0, cCode);
            const auto kk = static_cast<std::size_t>(k);
            if (hasBox) {
                // The box lines have one entry per node, so kk and kk + 1 are the ends of the same
                // segment; d is measured from that line's own start.
                along(BLX[kk], BLY[kk], BLX[kk + 1], BLY[kk + 1], d, x, y);
                make(leftBox, x, y, c, -boxWidth / 2, lbCode);
            }
            // An edge point the alignment cannot place is left out (it would
            // otherwise lie at the origin).
            if (LeftEdgeAtChainage(c, x, y)) make(leftEdge, x, y, c, -Dist(x, y, cx, cy), leCode);
            if (hasBox) {
                along(BRX[kk], BRY[kk], BRX[kk + 1], BRY[kk + 1], d, x, y);
                make(rightBox, x, y, c, boxWidth / 2, rbCode);
            }
            if (RightEdgeAtChainage(c, x, y)) make(rightEdge, x, y, c, Dist(x, y, cx, cy), reCode);
        }
    }

    // The end of the line.
    {
        // The station loop never reaches the last node, so each line is closed here, at the
        // nearest position on its polyline. Without a box BLX and BRX are empty, and hasBox keeps
        // them out of the search.
        const Node& last = nodes.back();
        const double c = chain.back();
        double x, y;
        make(centre, last.x, last.y, c, 0, cCode);
        if (hasBox && NearestOnPolyline(last.x, last.y, BLX, BLY, x, y))
            make(leftBox, x, y, c, -boxWidth / 2, lbCode);
        // The end edge points carry their own distance from the centre, as
        // the stations' do (half the default width is not where they lie
        // when the node widths differ from it).
        if (NearestOnPolyline(last.x, last.y, LX, LY, x, y))
            make(leftEdge, x, y, c, -Dist(x, y, last.x, last.y), leCode);
        if (hasBox && NearestOnPolyline(last.x, last.y, BRX, BRY, x, y))
            make(rightBox, x, y, c, boxWidth / 2, rbCode);
        if (NearestOnPolyline(last.x, last.y, RX, RY, x, y))
            make(rightEdge, x, y, c, Dist(x, y, last.x, last.y), reCode);
    }

    // Must run before the heights are looked up, since the crossings join gridPoints and need
    // heights too. The shared next keeps numbers unique across the five lines.
    InsertBoundaryCrossings(doc, *designModel, centre, next, cCode);
    InsertBoundaryCrossings(doc, *designModel, leftBox, next, lbCode);
    InsertBoundaryCrossings(doc, *designModel, leftEdge, next, leCode);
    InsertBoundaryCrossings(doc, *designModel, rightBox, next, rbCode);
    InsertBoundaryCrossings(doc, *designModel, rightEdge, next, reCode);

    // Heights: the natural surface first, then the design surface.
    for (point& p : gridPoints) p.height = naturalModel->HeightAt(p.x, p.y);
    // The copies in the lists get only the natural height, which decides what enters a string. The
    // design height is needed in gridPoints alone, from which the database is written.
    for (point& p : gridPoints) p.designHeight = designModel->DesignHeightAt(p.x, p.y);
    // The per-line lists hold copies of the same records.
    for (auto* list : {&centre, &leftBox, &leftEdge, &rightBox, &rightEdge})
        for (point& p : *list) p.height = naturalModel->HeightAt(p.x, p.y);
    // A point with an undefined natural height is still written to the database, but plainString
    // and the zigzag's box side pass over it.
    auto defined = [](const point& p) { return !IsUndefinedValue(p.height); };

    auto addString = [&](const char* name) {
        store->AddStringEx(name, 0, 0, 1, 1, "outlet", 1, 0, surfaces);
    };
    auto plainString = [&](const char* name, const std::vector<point>& list) {
        if (list.empty()) return;
        addString(name);
        for (const point& p : list)
            if (defined(p)) store->AddVertex(p.number, kVertexPlain);
    };
    plainString("left", leftEdge);
    if (!leftBox.empty()) {
        // Zigzag between the left edge and the left box: each box point is
        // paired with the left edge point of the nearest chainage.
        addString("leftedge");
        for (const point& box : leftBox) {
            if (!defined(box)) continue;
            const point* edge = nullptr;
            double best = kUndefined;
            for (const point& e : leftEdge) {
                const double d = std::fabs(e.chainage - box.chainage);
                // On equal distances the earlier edge point stays, because only a strictly smaller
                // one replaces it.
                if (d < best) best = d, edge = &e;
            }
            if (edge) store->AddVertex(edge->number, kVertexPlain);
            store->AddVertex(box.number, kVertexPlain);
        }
    }
    plainString("cl", centre);
    plainString("rightedge", rightBox);
    plainString("right", rightEdge);

    // Left to right across the alignment, so the start and end strings run as cross lines from
    // edge to edge.
    const std::vector<point>* order[5] = {&leftEdge, &leftBox, &centre, &rightBox, &rightEdge};
    // The start string is made only for a parentIndex of -1, from the first point with a height in
    // each line. The end string below is made for every value.
    if (parentIndex == -1) {
        std::vector<std::int32_t> start;
        for (const auto* list : order) {
            auto it = std::find_if(list->begin(), list->end(), defined);
            if (it != list->end()) start.push_back(it->number);
        }
        if (!start.empty()) {
            addString("start");
            for (std::int32_t number : start) store->AddVertex(number, kVertexPlain);
        }
    }
    addString("end");
    for (const auto* list : order)
        if (!list->empty()) store->AddVertex(list->back().number, kVertexPlain);

    // release gives up ownership, so store is null afterwards; the strings must be complete by
    // now.
    doc.AddStringsToFolder(store.release(), 0, 1);

    for (const point& p : gridPoints)
        doc.AddPoint("0", p.number, p.x, p.y, static_cast<float>(p.height), p.Code(), description,
                     0, static_cast<float>(p.chainage), static_cast<float>(p.offset),
                     static_cast<float>(p.designHeight), 0, 0, true);
    // One rebuild after the whole batch, so that lookups by number see the new points.
    doc.m_points.RebuildIndexes();
    return static_cast<int>(gridPoints.size());
}

// Adds a point wherever the line through points crosses a boundary edge of the design surface.
// Each crossing is inserted between its neighbours in points, but appended at the end of
// gridPoints, so gridPoints is not in chainage order afterwards. next is advanced for the caller.
void CAlignment::InsertBoundaryCrossings(CBrantlowDoc& doc, Tria& designModel,
                                         std::vector<point>& points, std::int32_t& next,
                                         const std::string& code)
{
    std::vector<std::int32_t> A, B;
    designModel.GetBoundaryEdges(A, B);
    struct Edge {
        double x1, y1, x2, y2;
    };
    std::vector<Edge> edges;
    CPointDatabase& db = doc.m_points;
    for (std::size_t k = 0; k < std::min(A.size(), B.size()); ++k) {
        const std::int32_t ra = db.FindPoint(A[k]), rb = db.FindPoint(B[k]);
        // A boundary edge with an end that the database does not hold has no coordinates and is
        // left out.
        if (ra < 0 || rb < 0) continue;
        edges.push_back({db.GetX(ra), db.GetY(ra), db.GetX(rb), db.GetY(rb)});
    }
    if (edges.empty()) return;
    for (std::size_t r = 0; r + 1 < points.size(); ++r) {
        // Taken by value, because the insert below can move the vector's storage and leave
        // references dangling.
        const point a = points[r], b = points[r + 1];
        const double length = Dist(a.x, a.y, b.x, b.y);
        for (const Edge& e : edges) {
            double x = 0, y = 0;
            if (!SegmentIntersection(e.x1, e.y1, e.x2, e.y2, a.x, a.y, b.x, b.y, &x, &y)) continue;
            // Crossings within 0.005 of an end of either segment count as already present. This
            // also stops the same crossing from being added again when the loop moves on to the
            // segment that begins at the new point.
            if (Dist(x, y, e.x1, e.y1) < 0.005 || Dist(x, y, e.x2, e.y2) < 0.005 ||
                Dist(x, y, a.x, a.y) < 0.005 || Dist(x, y, b.x, b.y) < 0.005)
                continue;
            point p;
            p.number = next++;
            p.x = x;
            p.y = y;
            p.chainage = a.chainage;
            p.offset = a.offset;
            // Chainage and offset are interpolated by distance. Between chainages 20 and 30 on a
            // length of 10, a crossing 4 from a has t = 0.4 and chainage 24; offsets -5 and -7
            // give -5.8. On a segment too short to divide by, the values of a stand.
            if (length > 0.001) {
                const double t = Dist(a.x, a.y, x, y) / length;
                p.chainage = a.chainage + t * (b.chainage - a.chainage);
                p.offset = a.offset + t * (b.offset - a.offset);
            }
            p.SetCode(code);
            points.insert(points.begin() + static_cast<std::ptrdiff_t>(r + 1), p);
            gridPoints.push_back(p);
        }
    }
}

// Walks the left edge forwards and the right edge backwards, then repeats the first left point to
// close the ring. Two nodes with all edge points give 2 + 2 + 1 = 5 positions. The vectors are
// appended to, so callers pass them empty, and after a false result they may hold a partial
// outline.
bool CAlignment::GetEdgeOutline(std::vector<double>& X, std::vector<double>& Y) const
{
    const int n = GetNodeCount();
    if (defaultWidth < 0.001 || n < 2) return false;
    double x, y;
    for (int i = 0; i < n; ++i)
        if (GetLeftEdgePoint(i, x, y)) X.push_back(x), Y.push_back(y);
    for (int i = n - 1; i >= 0; --i)
        if (GetRightEdgePoint(i, x, y)) X.push_back(x), Y.push_back(y);
    if (GetLeftEdgePoint(0, x, y)) X.push_back(x), Y.push_back(y);
    return X.size() >= 4;
}

bool CAlignment::IsInsideOutline(double x, double y) const
{
    std::vector<double> X, Y;
    if (!GetEdgeOutline(X, Y)) return false;
    // The test uses the outline moved by 1.0, not the edge line itself.
    OffsetPolygon(1.0, X.data(), Y.data(), static_cast<int>(X.size()));
    return PointInPolygon(X.data(), Y.data(), static_cast<int>(X.size()), x, y) != 0;
}

// Appends to numbers without clearing it. The result holds point numbers, not record indexes, and
// nothing is added when the alignment has no outline.
void CAlignment::SelectPointsInside(CBrantlowDoc& doc, double distance,
                                    std::vector<std::int32_t>& numbers) const
{
    std::vector<double> X, Y;
    if (!GetEdgeOutline(X, Y)) return;
    OffsetPolygon(distance, X.data(), Y.data(), static_cast<int>(X.size()));
    CPointDatabase& db = doc.m_points;
    for (std::int32_t r = 0; r < db.GetCount(); ++r) {
        const std::int32_t number = db.GetPointNumber(r);
        if (number <= 0) continue;
        if (PointInPolygon(X.data(), Y.data(), static_cast<int>(X.size()), db.GetX(r),
                           db.GetY(r)) != 0 &&
            db.FindPoint(number) >= 0)
            numbers.push_back(number);
    }
}

// Moves points from the database into keptPoints, replacing what was kept before. Numbers that are
// not found are skipped, so the result can be smaller than the input.
int CAlignment::KeepPoints(CBrantlowDoc& doc, const std::vector<std::int32_t>& numbers)
{
    keptPoints.clear();
    CPointDatabase& db = doc.m_points;
    for (std::int32_t number : numbers) {
        // Looked up afresh for each number, since the deletion at the end of each pass may shift
        // the records.
        const std::int32_t r = db.FindPoint(number);
        if (r < 0) continue;
        point p;
        p.number = number;
        p.x = db.GetX(r);
        p.y = db.GetY(r);
        p.height = db.GetHeight(r);
        p.designHeight = db.GetDesignHeight(r);
        std::string code = db.GetCode(r), text = db.GetDescription(r);
        CutAtHighAscii(code, kTextFieldSize);
        CutAtHighAscii(text, kTextFieldSize);
        p.SetCode(code);
        p.SetDescription(text);
        p.chainage = p.offset = 0;
        keptPoints.push_back(p);
        // The record must be copied completely before this, as keptPoints then holds what is left
        // of the point.
        db.DeletePoint(number, false);
    }
    return static_cast<int>(keptPoints.size());
}

int CAlignment::GetCentrelinePoints(std::vector<std::int32_t>& numbers) const
{
    numbers.clear();
    for (const point& p : gridPoints)
        if (std::fabs(p.offset) < 0.001) numbers.push_back(p.number);
    return static_cast<int>(gridPoints.size());
}

// Pairs each grid point whose code contains tag with the centre point nearest in chainage. The two
// vectors run in parallel, entry i with entry i, and one centre point may occur in several pairs.
int CAlignment::BoxPairs(const char* tag, std::vector<std::int32_t>& boxNumbers,
                         std::vector<std::int32_t>& centreNumbers) const
{
    boxNumbers.clear();
    centreNumbers.clear();
    for (const point& p : gridPoints) {
        // The tag is searched for anywhere in the code because Grid puts the caller's prefix in
        // front of it.
        if (p.Code().find(tag) == std::string::npos) continue;
        const point* best = nullptr;
        double bestD = kUndefined;
        for (const point& c : gridPoints) {
            if (std::fabs(c.offset) >= 0.001) continue;
            const double d = std::fabs(c.chainage - p.chainage);
            if (d < bestD) bestD = d, best = &c;
        }
        if (best) {
            boxNumbers.push_back(p.number);
            centreNumbers.push_back(best->number);
        }
    }
    return static_cast<int>(gridPoints.size());
}

int CAlignment::GetLeftBoxPairs(std::vector<std::int32_t>& b, std::vector<std::int32_t>& c) const
{
    // Must stay the text Grid appends to the prefix for its left box code.
    return BoxPairs("lbox", b, c);
}

int CAlignment::GetRightBoxPairs(std::vector<std::int32_t>& b, std::vector<std::int32_t>& c) const
{
    return BoxPairs("rbox", b, c);
}
