// Outlets as design data: outlines, parents and children, the junction nodes
// of a join, gridding and ungridding, heights along the outlet tree and the
// cross line.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "document/BrantlowDoc.h"
#include "hydrology/AllwayOutlet.h"
#include "platform/Prompt.h"
#include "surface/Basetri.h"
#include "surface/FormTri.h"
#include "surface/SurfaceServices.h"

using hydrology::IsUndefinedValue;

namespace {

constexpr double kPi = std::numbers::pi;

// The start is taken by value, so ox, oy may be the same variables as x, y. BuildOutline,
// IntersectCentreLines and FindEdgeJunctions rely on this to move a point in place.
void Offset(double x, double y, double bearing, double d, double& ox, double& oy)
{
    double dx = 0, dy = 0;
    PolarOffset(bearing, d, &dx, &dy);
    ox = x + dx;
    oy = y + dy;
}

}  // namespace

// ---- the outlet
// -------------------------------------------------------------------------------------

bool CAllwayOutlet::BuildOutline(double d, std::vector<double>& X, std::vector<double>& Y) const
{
    // Each segment adds the two corners square to its start, and the last one also those at its
    // end. The ring is appended, so callers pass empty arrays for a single outline. With fewer
    // than two nodes nothing is added and the result is still true.
    std::vector<double> lx, ly, rx, ry;
    const std::size_t n = nodes.size();
    for (std::size_t k = 1; k < n; ++k) {
        const double ax = nodes[k - 1].x, ay = nodes[k - 1].y;
        double bx = nodes[k].x, by = nodes[k].y;
        const double b = PointBearing(ax, ay, bx, by);
        const bool last = k + 1 == n;
        // The far end moves d beyond the last node, while the first node's end stays where it is.
        // Nodes (0,0) and (0,100) with d 5 give corners at x -5 and 5, y 0 and 105.
        if (last) Offset(bx, by, b, d, bx, by);
        double x, y;
        Offset(ax, ay, b - kPi / 2, d, x, y);
        lx.push_back(x), ly.push_back(y);
        Offset(ax, ay, b + kPi / 2, d, x, y);
        rx.push_back(x), ry.push_back(y);
        if (last) {
            Offset(bx, by, b - kPi / 2, d, x, y);
            lx.push_back(x), ly.push_back(y);
            Offset(bx, by, b + kPi / 2, d, x, y);
            rx.push_back(x), ry.push_back(y);
        }
    }
    X.insert(X.end(), lx.begin(), lx.end());
    Y.insert(Y.end(), ly.begin(), ly.end());
    // The right side goes in backwards, so the ring runs up one side and down the other without
    // crossing itself.
    X.insert(X.end(), rx.rbegin(), rx.rend());
    Y.insert(Y.end(), ry.rbegin(), ry.rend());
    return true;
}

// Puts a node at the position and flags it, which is how Ungrid later knows which nodes to erase.
// The index returned holds only until nodes are next inserted or erased.
int CAllwayOutlet::AddJunctionNode(double x, double y)
{
    const int i = InsertNodeAt(x, y);
    nodes[static_cast<std::size_t>(i)].junction = true;
    return i;
}

double CAllwayOutlet::GetHeightAtChainage(CBrantlowDoc& doc, double chainage) const
{
    // Collects the centre-line points that still exist and have a design height, then interpolates
    // linearly between the two around the chainage. With heights 10 at chainage 0 and 12 at 20,
    // chainage 5 gives 10 + 2 * 5 / 20 = 10.5.
    std::vector<std::pair<double, double>> line;  // chainage, design height
    for (const point& p : gridPoints) {
        if (std::fabs(p.offset) >= 0.001) continue;
        const std::int32_t r = doc.m_points.FindPoint(p.number);
        if (r < 0) continue;
        const double h = doc.m_points.GetDesignHeight(r);
        if (!IsUndefinedValue(h)) line.emplace_back(p.chainage, h);
    }
    if (line.empty()) return kUndefined;
    // The interpolation walks neighbouring pairs, so they must be in chainage order; the grid
    // points are not assumed to be.
    std::sort(line.begin(), line.end());
    // No height is extrapolated: beyond 0.001 outside the graded stretch the answer is undefined,
    // and UpdateJunctions then leaves the child alone.
    if (chainage < line.front().first - 0.001 || chainage > line.back().first + 0.001)
        return kUndefined;
    if (chainage <= line.front().first) return line.front().second;
    for (std::size_t k = 1; k < line.size(); ++k) {
        const auto& [c0, h0] = line[k - 1];
        const auto& [c1, h1] = line[k];
        // Two points at practically one chainage would divide by zero, so the later one's height
        // is taken.
        if (chainage <= c1)
            return c1 - c0 < 1e-9 ? h1 : h0 + (h1 - h0) * (chainage - c0) / (c1 - c0);
    }
    // Reached only by a chainage within the 0.001 tolerance past the last point.
    return line.back().second;
}

void CAllwayOutlet::RemoveGridPoints(CBrantlowDoc& doc)
{
    // Grid points are deleted before the kept ones return, each under its old number with its
    // height, code, description and design height. An outlet without grid points is left as it is,
    // its kept points included.
    if (gridPoints.empty()) return;
    CPointDatabase& db = doc.m_points;
    for (const point& p : gridPoints)
        if (db.FindPoint(p.number) >= 0) db.DeletePoint(p.number, false);
    db.RebuildIndexes();
    doc.CleanStrings();
    for (const point& p : keptPoints)
        doc.AddPoint("0", p.number, p.x, p.y, static_cast<float>(p.height), p.Code(),
                     p.Description(), 0, 0.0f, 0.0f, static_cast<float>(p.designHeight), 0, 0,
                     true);
    db.RebuildIndexes();
    // With both lists empty a second call returns at once and cannot add the kept points twice.
    keptPoints.clear();
    gridPoints.clear();
}

void CAllwayOutlet::Ungrid()
{
    UpdateNodes();
    // A first node without width on either side gets the default width back, together with edge
    // points to match. Negative offsets are on the left, as in GetCrossLine.
    if (!nodes.empty() && nodes[0].leftWidth < 0.001 && nodes[0].rightWidth < 0.001) {
        Node& first = nodes[0];
        first.leftWidth = first.rightWidth = defaultWidth;
        double x, y;
        if (OffsetPointAtNode(0, -defaultWidth, x, y)) first.leftEdgeX = x, first.leftEdgeY = y;
        if (OffsetPointAtNode(0, defaultWidth, x, y)) first.rightEdgeX = x, first.rightEdgeY = y;
    }
    // Only nodes flagged by AddJunctionNode go. The chainages are recomputed afterwards because
    // the erased nodes no longer count in them.
    std::erase_if(nodes, [](const Node& n) { return n.junction; });
    RecomputeChainages();
}

bool CAllwayOutlet::GetCrossLine(double chainage, double& x1, double& y1, double& x2, double& y2,
                                 double& startOffset) const
{
    // Tries points 30 to the left, on the centre line and 30 to the right, and uses the widest
    // line they allow. A side without the centre is not enough.
    double lx, ly, cx, cy, rx, ry;
    auto place = [&](double o, double& x, double& y) {
        return PointAtChainage(chainage, o, x, y) && !IsUndefinedValue(x) && !IsUndefinedValue(y);
    };
    const bool L = place(-30, lx, ly), C = place(0, cx, cy), R = place(30, rx, ry);
    startOffset = 0;
    if (L && C && R) {
        x1 = lx, y1 = ly, x2 = rx, y2 = ry;
        // The start offset puts zero at the centre line: ends 60 apart give -30.
        startOffset = -PointDistance(lx, ly, rx, ry) / 2;
        return true;
    }
    if (L && C) {
        x1 = lx, y1 = ly, x2 = cx, y2 = cy;
        // The line stops at the centre, so its full length lies on the negative side. The right
        // half below begins at the centre and keeps offset 0.
        startOffset = -PointDistance(lx, ly, cx, cy);
        return true;
    }
    if (C && R) {
        x1 = cx, y1 = cy, x2 = rx, y2 = ry;
        return true;
    }
    // Only the first end is marked undefined; x2 and y2 keep what the caller had in them.
    x1 = y1 = kUndefined;
    return false;
}

// ---- relations
// ------------------------------------------------------------------------------------

bool CAllwayOutletList::FindChildOutlets(int i, std::vector<int>& indexes) const
{
    // An outlet is a child when its first node lies inside this one's outline. The list is emptied
    // before the checks, so a false result also means an empty list.
    indexes.clear();
    if (!IsCurrentValid() || i < 0 || i >= GetCount()) return false;
    const CAllwayOutlet& parent = GetOutlet(i);
    for (int j = 0; j < GetCount(); ++j) {
        if (j == i) continue;
        const CAllwayOutlet& o = GetOutlet(j);
        if (!o.nodes.empty() && parent.IsInsideOutline(o.nodes[0].x, o.nodes[0].y))
            indexes.push_back(j);
    }
    return !indexes.empty();
}

// The same test as FindChildOutlets seen from the child. If several outlines hold the first node,
// the lowest index wins; -1 means no parent.
int CAllwayOutletList::FindParentOutlet(int i) const
{
    if (i < 0 || i >= GetCount() || GetOutlet(i).nodes.empty()) return -1;
    const auto& first = GetOutlet(i).nodes[0];
    for (int j = 0; j < GetCount(); ++j)
        if (j != i && GetOutlet(j).IsInsideOutline(first.x, first.y)) return j;
    return -1;
}

// Without a valid current outlet index stays untouched; with one but no parent it becomes -1.
bool CAllwayOutletList::FindCurrentParent(int& index) const
{
    if (!IsCurrentValid()) return false;
    index = FindParentOutlet(current);
    return index != -1;
}

void CAllwayOutletList::SetJoinsToNames()
{
    for (int i = 0; i < GetCount(); ++i) {
        CAllwayOutlet& o = GetOutlet(i);
        if (o.nodes.size() < 2) continue;
        const double px = o.nodes[0].x, py = o.nodes[0].y;
        for (int j = 0; j < GetCount(); ++j) {
            const CAllwayOutlet& other = GetOutlet(j);
            if (j == i || other.nodes.size() < 2) continue;
            // Fresh arrays for each candidate, since BuildOutline appends to what it is given.
            std::vector<double> X, Y;
            other.BuildOutline(5.0, X, Y);
            // An outlet joins the first other one whose band, 5 to each side, holds its start. A
            // start less than 5 from the other's own first node does not count, so two outlets
            // beginning together are not joined. Without a match joinsTo keeps its value.
            if (PointInPolygonArrays(X, Y, px, py) != 0 &&
                PointDistance(px, py, other.nodes[0].x, other.nodes[0].y) >= 5.0) {
                o.joinsTo = other.name;
                break;
            }
        }
    }
}

// ---- joins
// ------------------------------------------------------------------------------------------

bool CAllwayOutletList::IntersectCentreLines(int p, int c, double& x, double& y) const
{
    // Only the child's first segment is tested, against the parent's segments in node order, and
    // the first crossing is returned.
    const CAllwayOutlet& child = GetOutlet(c);
    const CAllwayOutlet& parent = GetOutlet(p);
    if (child.nodes.size() < 2) return false;
    double ax = child.nodes[0].x, ay = child.nodes[0].y, bx = child.nodes[1].x,
           by = child.nodes[1].y;
    const double b = PointBearing(ax, ay, bx, by);
    // The segment grows by 5 at both ends, so a child that stops just short still meets the
    // parent. One from (0,3) to (0,50) is tested from (0,-2) to (0,55) and crosses a parent lying
    // along y = 0.
    Offset(ax, ay, b + kPi, 5, ax, ay);
    Offset(bx, by, b, 5, bx, by);
    for (std::size_t k = 1; k < parent.nodes.size(); ++k) {
        double ix, iy;
        if (SegmentIntersection(parent.nodes[k - 1].x, parent.nodes[k - 1].y, parent.nodes[k].x,
                                parent.nodes[k].y, ax, ay, bx, by, &ix, &iy)) {
            x = ix;
            y = iy;
            return true;
        }
    }
    return false;
}

bool CAllwayOutletList::FindEdgeJunctions(int p, int c, double& x1, double& y1, double& x2,
                                          double& y2) const
{
    // Crosses both edges of the parent with both edges of the child. Only exactly two crossings
    // count as a join; on false the outputs may already have been written, so callers must not use
    // them.
    const CAllwayOutlet& parent = GetOutlet(p);
    const CAllwayOutlet& child = GetOutlet(c);
    auto edges = [](const CAlignment& a, bool left, std::vector<double>& X,
                    std::vector<double>& Y) {
        for (int i = 0; i < a.GetNodeCount(); ++i) {
            double x, y;
            if (left ? a.GetLeftEdgePoint(i, x, y) : a.GetRightEdgePoint(i, x, y))
                X.push_back(x), Y.push_back(y);
        }
    };
    std::vector<double> PLX, PLY, PRX, PRY, CLX, CLY, CRX, CRY;
    edges(parent, true, PLX, PLY);
    edges(parent, false, PRX, PRY);
    edges(child, true, CLX, CLY);
    edges(child, false, CRX, CRY);
    // Two points are needed on each child edge, because the extension takes its direction from the
    // first pair.
    if (CLX.size() < 2 || CRX.size() < 2) return false;
    // The child's edges start a little before its first node.
    auto extend = [](std::vector<double>& X, std::vector<double>& Y) {
        Offset(X[0], Y[0], PointBearing(X[1], Y[1], X[0], Y[0]), 5, X[0], Y[0]);
    };
    extend(CLX, CLY);
    extend(CRX, CRY);
    int found = 0;
    auto cross = [&](const std::vector<double>& AX, const std::vector<double>& AY,
                     const std::vector<double>& BX, const std::vector<double>& BY) {
        double x, y;
        if (!PolylineIntersection(AX, AY, BX, BY, &x, &y)) return;
        if (found == 0)
            x1 = x, y1 = y;
        else
            x2 = x, y2 = y;
        ++found;
    };
    // This order decides which crossing becomes point 1. JoinAtParent judges the side by it, while
    // JoinAtChild sorts the two points itself.
    cross(PLX, PLY, CRX, CRY);
    cross(PLX, PLY, CLX, CLY);
    cross(PRX, PRY, CRX, CRY);
    cross(PRX, PRY, CLX, CLY);
    return found == 2;
}

namespace {

// Both outlets of a join must be V outlets; otherwise says which they are.
bool BothV(const CAllwayOutlet& parent, const CAllwayOutlet& child)
{
    if (parent.vFlag && child.vFlag) return true;
    // The last text stands for every pair the first two tests leave over.
    const char* text = parent.boxFlag && child.boxFlag ? hydrology::kOutletBothBox
                       : parent.boxFlag && child.vFlag ? hydrology::kOutletParentBoxChildV
                                                       : hydrology::kOutletParentVChildBox;
    platform::CurrentPrompt().Message(text);
    return false;
}

}  // namespace

void CAllwayOutletList::JoinAtParent(int p, int c)
{
    // Adds up to three junction nodes to the parent: full width opposite each edge crossing, and
    // one at the centre-line crossing with no width on the child's side. With default width 4 and
    // a child from the left, the left widths run 4, 0, 4.
    CAllwayOutlet& parent = GetOutlet(p);
    CAllwayOutlet& child = GetOutlet(c);
    if (child.nodes.size() < 2) return;
    if (!BothV(parent, child)) return;
    // Left is assumed when the edges give no clear pair of crossings.
    bool side = true;
    double x1, y1, x2, y2;
    if (FindEdgeJunctions(p, c, x1, y1, x2, y2)) {
        for (auto [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
            double fx, fy;
            parent.NearestPoint(x, y, fx, fy);
            if (IsUndefinedValue(fx)) continue;
            const int k = parent.AddJunctionNode(fx, fy);
            parent.nodes[static_cast<std::size_t>(k)].leftWidth = parent.defaultWidth;
            parent.nodes[static_cast<std::size_t>(k)].rightWidth = parent.defaultWidth;
        }
        side = parent.IsLeftOf(x1, y1);
    }
    double ix, iy;
    // Without a centre-line crossing the parent keeps the edge junctions added above, and neither
    // side is opened.
    if (!IntersectCentreLines(p, c, ix, iy)) return;
    const int k = parent.AddJunctionNode(ix, iy);
    auto& node = parent.nodes[static_cast<std::size_t>(k)];
    if (side) {
        node.leftWidth = 0;
        node.rightWidth = parent.defaultWidth;
    } else {
        node.rightWidth = 0;
        node.leftWidth = parent.defaultWidth;
    }
}

void CAllwayOutletList::JoinAtChild(int c, int p)
{
    CAllwayOutlet& parent = GetOutlet(p);
    CAllwayOutlet& child = GetOutlet(c);
    if (child.nodes.size() < 2 || parent.nodes.size() < 2) return;
    if (!BothV(parent, child)) return;
    double x1, y1, x2, y2;
    if (!FindEdgeJunctions(p, c, x1, y1, x2, y2)) return;
    // The child's mouth is the midpoint of the two edge crossings. Nothing has been changed up to
    // here, so the returns above leave both outlets as they were.
    const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    CAlignment::Node node;
    node.x = mx;
    node.y = my;
    // The crossing left of the child's line must become the left edge, whichever one
    // FindEdgeJunctions found first.
    if (!child.IsLeftOf(x1, y1)) {
        node.leftEdgeX = x2, node.leftEdgeY = y2;
        node.rightEdgeX = x1, node.rightEdgeY = y1;
    } else {
        node.leftEdgeX = x1, node.leftEdgeY = y1;
        node.rightEdgeX = x2, node.rightEdgeY = y2;
    }
    // Both widths are half the distance between the crossings, so they hold for either assignment
    // of the edges. Crossings (0,0) and (6,8) give midpoint (3,4) and widths of 5.
    node.leftWidth = PointDistance(mx, my, x1, y1);
    node.rightWidth = PointDistance(mx, my, x2, y2);
    // The mouth becomes the second node. The insertion can move the nodes in memory, so the
    // reference to the first node is taken only after it.
    child.nodes.insert(child.nodes.begin() + 1, node);
    double fx, fy;
    parent.NearestPoint(mx, my, fx, fy);
    if (IsUndefinedValue(fx)) return;
    auto& first = child.nodes[0];
    // Both edges collapse onto the parent's centre line, so the child narrows from its mouth to a
    // point there.
    first.x = first.leftEdgeX = first.rightEdgeX = fx;
    first.y = first.leftEdgeY = first.rightEdgeY = fy;
}

void CAllwayOutletList::UpdateJunctions(CBrantlowDoc& doc,
                                        const std::function<bool(int)>& gradeOutlet)
{
    // The work list starts with the outlets that have both a parent and children; an outlet
    // without a parent is not put in.
    std::vector<int> B;
    for (int i = 0; i < GetCount(); ++i) {
        std::vector<int> children;
        const bool hasChildren = FindChildOutlets(i, children);
        if (hasChildren && FindParentOutlet(i) != -1) B.push_back(i);
    }
    std::vector<bool> graded(static_cast<std::size_t>(GetCount()), false);
    while (!B.empty()) {
        const int o = B.front();
        B.erase(B.begin());
        if (graded[static_cast<std::size_t>(o)]) continue;  // a tree has no loops; a bad job might
        graded[static_cast<std::size_t>(o)] = true;
        // A failed grading also skips the children, as there are no new heights to hand down. The
        // outlet is already marked, so it is not tried again.
        if (!gradeOutlet || !gradeOutlet(o)) continue;
        std::vector<int> children;
        FindChildOutlets(o, children);
        CAllwayOutlet& parent = GetOutlet(o);
        for (int c : children) {
            CAllwayOutlet& child = GetOutlet(c);
            if (child.nodes.empty()) continue;
            double fx, fy;
            parent.NearestPoint(child.nodes[0].x, child.nodes[0].y, fx, fy);
            // The child's outlet height is the parent's design height at the centre-line point
            // nearest the child's start, read after the parent has been graded.
            const double h = IsUndefinedValue(fx)
                                 ? CAlignment::kUndefined
                                 : parent.GetHeightAtChainage(doc, parent.ChainageOf(fx, fy));
            // A parent not graded there leaves the child as it was.
            if (!IsUndefinedValue(h)) {
                child.useOutletHeight = 1;
                child.outletHeight = h;
            }
            std::vector<int> grandChildren;
            // Only children with children of their own are queued; the others get their height but
            // are not graded here. An outlet may be queued twice, and the marks above keep it to
            // one grading.
            if (FindChildOutlets(c, grandChildren)) B.push_back(c);
        }
    }
}

// ---- gridding
// -----------------------------------------------------------------------------------------

void CAllwayOutletList::SelectPointsInCurrent(CBrantlowDoc& doc, double distance, int index,
                                              std::vector<std::int32_t>& numbers) const
{
    if (!IsCurrentValid()) return;
    GetOutlet(current).SelectPointsInside(doc, distance, numbers);
    if (index < 0 || index >= GetCount()) return;
    std::vector<std::int32_t> parentPoints;
    GetOutlet(index).SelectPointsInside(doc, distance, parentPoints);
    // Keeps the other outlet's "outletcl" points, and numbers no longer in the database, as those
    // to take out of the selection. Its remaining points stay selected.
    std::erase_if(parentPoints, [&](std::int32_t number) {
        const std::int32_t r = doc.m_points.FindPoint(number);
        return r >= 0 && doc.m_points.GetCode(r).find("outletcl") == std::string::npos;
    });
    for (std::int32_t number : parentPoints) {
        auto it = std::find(numbers.begin(), numbers.end(), number);
        if (it != numbers.end()) numbers.erase(it);
    }
}

int CAllwayOutletList::RemoveOutletTriangles(CBrantlowDoc& doc, Basetri& model, int i) const
{
    if (i < 0 || i >= GetCount()) return 0;
    const std::string& name = GetOutlet(i).name;
    CPointDatabase& db = doc.m_points;
    // Ownership needs both a code containing "outlet" and a description equal to the outlet's
    // name. All three corners must pass, so triangles reaching out to the surrounding ground stay.
    auto ofOutlet = [&](std::int32_t number) {
        const std::int32_t r = db.FindPoint(number);
        return r >= 0 && db.GetCode(r).find("outlet") != std::string::npos &&
               db.GetDescription(r) == name;
    };
    int removed = 0;
    for (int s = 0; s < model.GetTriangleCount(); ++s) {
        if (model.IsDeleted(s)) continue;
        if (ofOutlet(model.GetP0(s)) && ofOutlet(model.GetP1(s)) && ofOutlet(model.GetP2(s))) {
            model.DeleteTriangle(s);
            ++removed;
        }
    }
    if (removed) model.SetGridDirty();
    return removed;
}

int CAllwayOutletList::GridOutlet(CBrantlowDoc& doc, int i, int parent)
{
    CAllwayOutlet& outlet = GetOutlet(i);
    CSurfaceServices services(doc);
    std::unique_ptr<FormTri> natural = services.LoadNaturalSurface();
    std::unique_ptr<FormTri> design = services.LoadDesignSurface();
    if (parent != -1) {
        // The parent's channel comes out of both models before Grid gets them. Either model may be
        // null, and both are freed on return, so Grid's pointers are good for this call only.
        if (natural) RemoveOutletTriangles(doc, *natural, parent);
        if (design) RemoveOutletTriangles(doc, *design, parent);
    }
    return outlet.Grid(doc, outlet.name, parent, natural.get(), design.get(), "outlet", outlet.name,
                       outlet.boxFlag, outlet.boxWidth);
}

int CAllwayOutletList::GridCurrent(CBrantlowDoc& doc, int index)
{
    if (!IsCurrentValid()) return 0;
    // This result is returned on every path below; splitting the parent's string does not alter
    // it.
    const int r = GridOutlet(doc, current, index);
    if (index == -1 || index >= GetCount()) return r;
    if (!doc.FindStringFolder(GetOutlet(current).name)) return r;
    // Where the child starts: its first centre-line point. (Its first "cl"
    // string vertex is that point only when it has a natural height, and it
    // lies in the parent's channel, whose triangles were taken out for the
    // heights.)
    const auto& grid = GetOutlet(current).gridPoints;
    auto first = std::find_if(grid.begin(), grid.end(), [&](const CAlignment::point& p) {
        return std::fabs(p.offset) < 0.001 && doc.m_points.FindPoint(p.number) >= 0;
    });
    if (first == grid.end()) return r;
    const double px = first->x, py = first->y;
    CStringStore* folder = doc.FindStringFolder(GetOutlet(index).name);
    if (!folder) return r;
    for (int s = 0; s < folder->GetStringCount(); ++s) {
        for (int k = 1; k < folder->GetVertexCount(s); ++k) {
            double x0, y0, x1, y1, z;
            if (!folder->GetVertexCoordinates(s, k - 1, &x0, &y0, &z) ||
                !folder->GetVertexCoordinates(s, k, &x1, &y1, &z))
                continue;
            const double L = PointDistance(x0, y0, x1, y1);
            const double a = PointDistance(x0, y0, px, py);
            const double b = PointDistance(x1, y1, px, py);
            // The child's start may be a vertex of the parent's line: the
            // segment that ends there holds it.
            if (L < 0.001 || a < 0.001 || a > L + 0.001 || b > L + 0.001) continue;
            // c1 and c2 are the cosines of the angles at the two ends between the segment and the
            // direction to P. One of them above 0.99999 is enough. On a segment 100 long, P
            // opposite the middle passes at 0.2 off the line (0.999992) but not at 0.3 (0.999982).
            const double c1 = ((x1 - x0) * (px - x0) + (y1 - y0) * (py - y0)) / (L * a);
            const double c2 =
                b < 1e-12 ? 1.0 : ((x0 - x1) * (px - x1) + (y0 - y1) * (py - y1)) / (L * b);
            if (std::fabs(c1) <= 0.99999 && std::fabs(c2) <= 0.99999) continue;
            // P lies on this segment: the string is split there.
            const int count = folder->GetVertexCount(s);
            // The halves take vertices 0 to k - 1 and k to the end, so the segment holding P is in
            // neither and leaves a gap for the child. Five vertices with k = 2 give two and three.
            for (auto [from, to] : {std::pair{0, k}, std::pair{k, count}}) {
                folder->AddStringEx(
                    folder->GetStringName(s), 0, folder->GetOwnColour(s), folder->GetOwnLinetype(s),
                    folder->GetOwnLineWidth(s), folder->GetStringCode(s), 1,
                    folder->GetUseLayerAttributes(s) ? 1 : 0, folder->GetOwnSurfaces(s));
                for (int j = from; j < to; ++j)
                    folder->AddVertex(folder->GetVertexPoint(s, j), folder->GetVertexType(s, j));
            }
            // The original goes last because both halves are copied from it. The search ends here,
            // since the folder's strings have changed under the loop.
            folder->DeleteString(s);
            return r;
        }
    }
    return r;
}

void CAllwayOutletList::KeepPointsInCurrent(CBrantlowDoc& doc,
                                            const std::vector<std::int32_t>& numbers)
{
    if (CAllwayOutlet* o = GetCurrent()) o->KeepPoints(doc, numbers);
}

void CAllwayOutletList::RemoveCurrentGridPoints(CBrantlowDoc& doc)
{
    CAllwayOutlet* o = GetCurrent();
    // Reform runs only when there were grid points to remove.
    if (!o || o->gridPoints.empty()) return;
    o->RemoveGridPoints(doc);
    Reform(doc);
}

void CAllwayOutletList::UngridCurrent()
{
    if (CAllwayOutlet* o = GetCurrent()) o->Ungrid();
}

// Like the two box-pair calls below, hands i straight to GetOutlet without a range test of its
// own.
int CAllwayOutletList::GetCentrelinePoints(int i, std::vector<std::int32_t>& numbers) const
{
    return GetOutlet(i).GetCentrelinePoints(numbers);
}

int CAllwayOutletList::GetLeftBoxPairs(int i, std::vector<std::int32_t>& box,
                                       std::vector<std::int32_t>& centre) const
{
    return GetOutlet(i).GetLeftBoxPairs(box, centre);
}

int CAllwayOutletList::GetRightBoxPairs(int i, std::vector<std::int32_t>& box,
                                        std::vector<std::int32_t>& centre) const
{
    return GetOutlet(i).GetRightBoxPairs(box, centre);
}

bool CAllwayOutletList::GetCurrentCrossLine(int chainage, double& x1, double& y1, double& x2,
                                            double& y2, double& startOffset) const
{
    // Without a valid current outlet none of the outputs is written.
    if (!IsCurrentValid()) return false;
    return GetOutlet(current).GetCrossLine(chainage, x1, y1, x2, y2, startOffset);
}
