// The alignment polyline: nodes, edge points, chainages, editing and drawing.
#include "hydrology/Alignment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "core/Geometry.h"
#include "platform/Archive.h"
#include "platform/Canvas.h"
#include "platform/Prompt.h"

using hydrology::IsUndefinedValue;
using planview::ScreenPoint;
using planview::ViewConversion;
using planview::WorldPoint;

namespace {

constexpr double kPi = std::numbers::pi;

double Dist(double x1, double y1, double x2, double y2)
{
    return PointDistance(x1, y1, x2, y2);
}

// Moves a point by distance d along a bearing. Bearings run clockwise from north, so adding pi/2
// to a walking direction points to its right and subtracting pi/2 to its left.
void Offset(double x, double y, double bearing, double d, double& ox, double& oy)
{
    double dx = 0, dy = 0;
    PolarOffset(bearing, d, &dx, &dy);
    ox = x + dx;
    oy = y + dy;
}

// Writes the lowest byte first by shifting, so the record does not depend on the byte order of the
// machine; 258 becomes 02 01 00 00.
void PutInt32(std::uint8_t* out, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(u >> (8 * k));
}

// Carries the bit pattern over unchanged through a 64-bit integer, so undefined markers and NaN
// survive a round trip with GetDouble.
void PutDouble(std::uint8_t* out, double v)
{
    std::uint64_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    for (int k = 0; k < 8; ++k) out[k] = static_cast<std::uint8_t>(u >> (8 * k));
}

std::int32_t GetInt32(const std::uint8_t* in)
{
    std::uint32_t u = 0;
    for (int k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>(in[k]) << (8 * k);
    return static_cast<std::int32_t>(u);
}

double GetDouble(const std::uint8_t* in)
{
    std::uint64_t u = 0;
    for (int k = 0; k < 8; ++k) u |= static_cast<std::uint64_t>(in[k]) << (8 * k);
    double v = 0;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// The bounded length keeps the read inside the field even when all 32 bytes are used and no zero
// byte follows.
std::string FieldText(const char (&field)[CAlignment::kTextFieldSize])
{
    return std::string(field, strnlen(field, CAlignment::kTextFieldSize));
}

void SetField(char (&field)[CAlignment::kTextFieldSize], const std::string& text)
{
    // Clearing the whole field first removes the tail of a longer earlier text, which would
    // otherwise be written out with the record.
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

// The 0xRRGGBB colour numbers of plan objects as the canvas's colour words.
platform::Colour PlanColour(std::uint32_t rgb)
{
    return platform::MakeColour(static_cast<int>((rgb >> 16) & 0xFF),
                                static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
}

}  // namespace

// The comparison is negated so that NaN, which fails every ordered comparison, also counts as
// undefined. Exactly 1e10 is still defined.
bool hydrology::IsUndefinedValue(double v)
{
    return !(std::fabs(v) <= CAlignment::kMissingLimit);
}

// ---- node and point records -------------------------------------------------------------------

void CAlignment::Node::Init()
{
    x = y = value = leftWidth = rightWidth = 0;
    selected = leftSelected = rightSelected = junction = false;
}

// One undefined coordinate is enough to discard the stored edge; the callers then work from
// leftWidth instead.
bool CAlignment::Node::HasLeftEdge() const
{
    return !IsUndefinedValue(leftEdgeX) && !IsUndefinedValue(leftEdgeY);
}

bool CAlignment::Node::HasRightEdge() const
{
    return !IsUndefinedValue(rightEdgeX) && !IsUndefinedValue(rightEdgeY);
}

std::string CAlignment::point::Code() const
{
    return FieldText(code);
}
std::string CAlignment::point::Description() const
{
    return FieldText(description);
}
void CAlignment::point::SetCode(const std::string& text)
{
    SetField(code, text);
}
void CAlignment::point::SetDescription(const std::string& text)
{
    SetField(description, text);
}

// Lays the record out at fixed offsets: the number at 0, six doubles from 8 to 55, then the texts
// at 56 and 88, which ends at 88 + 32 = 120. The buffer must hold kPointRecordSize bytes, and
// FromBytes must change together with this order.
void CAlignment::point::ToBytes(std::uint8_t* out) const
{
    PutInt32(out, number);
    // These four bytes carry no value and FromBytes skips them; writing zero keeps stack leftovers
    // out of the archive.
    PutInt32(out + 4, 0);
    PutDouble(out + 8, x);
    PutDouble(out + 16, y);
    PutDouble(out + 24, height);
    PutDouble(out + 32, designHeight);
    PutDouble(out + 40, chainage);
    PutDouble(out + 48, offset);
    std::memcpy(out + 56, code, kTextFieldSize);
    std::memcpy(out + 88, description, kTextFieldSize);
}

CAlignment::point CAlignment::point::FromBytes(const std::uint8_t* in)
{
    point p;
    p.number = GetInt32(in);
    p.x = GetDouble(in + 8);
    p.y = GetDouble(in + 16);
    p.height = GetDouble(in + 24);
    p.designHeight = GetDouble(in + 32);
    p.chainage = GetDouble(in + 40);
    p.offset = GetDouble(in + 48);
    std::memcpy(p.code, in + 56, kTextFieldSize);
    std::memcpy(p.description, in + 88, kTextFieldSize);
    if (!std::memchr(p.code, 0, kTextFieldSize)) p.code[kTextFieldSize - 1] = 0;
    if (!std::memchr(p.description, 0, kTextFieldSize)) p.description[kTextFieldSize - 1] = 0;
    return p;
}

void CAlignment::WritePoints(platform::ArchiveWriter& ar, const std::vector<point>& points)
{
    ar.WriteCount(points.size());
    std::uint8_t record[kPointRecordSize];
    for (const point& p : points) {
        p.ToBytes(record);
        ar.WriteBytes(record, sizeof record);
    }
}

std::vector<CAlignment::point> CAlignment::ReadPoints(platform::ArchiveReader& ar)
{
    // The record size lets the archive check the count against the bytes left, so a damaged count
    // is refused before reserve allocates memory for it.
    const std::uint32_t count = ar.ReadCount(kPointRecordSize);
    std::vector<point> points;
    points.reserve(count);
    std::uint8_t record[kPointRecordSize];
    for (std::uint32_t k = 0; k < count; ++k) {
        ar.ReadBytes(record, sizeof record);
        points.push_back(point::FromBytes(record));
    }
    return points;
}

// ---- caches and node list ----------------------------------------------------------------------

const std::vector<double>& CAlignment::GetNodeXs()
{
    // The cache is refilled on each call. A reference kept by a caller goes stale when nodes
    // change and is overwritten by the next call.
    nodeXs.clear();
    for (const Node& n : nodes) nodeXs.push_back(n.x);
    return nodeXs;
}

const std::vector<double>& CAlignment::GetNodeYs()
{
    nodeYs.clear();
    for (const Node& n : nodes) nodeYs.push_back(n.y);
    return nodeYs;
}

const std::vector<double>& CAlignment::GetNodeValues()
{
    nodeValues.clear();
    for (const Node& n : nodes) nodeValues.push_back(n.value);
    return nodeValues;
}

void CAlignment::InitNodes(const std::vector<double>& X, const std::vector<double>& Y, double width)
{
    defaultWidth = width;
    nodes.clear();
    // Surplus coordinates in the longer array are ignored.
    const std::size_t n = std::min(X.size(), Y.size());
    for (std::size_t k = 0; k < n; ++k) {
        Node node;
        node.x = X[k];
        node.y = Y[k];
        node.leftWidth = node.rightWidth = width;
        nodes.push_back(node);
    }
    // Of two nodes closer than 0.005 the earlier one goes, and k stays put so that the survivor is
    // compared with its next neighbour. Nodes at x = 0, 0.003 and 10 leave 0.003 and 10. The last
    // input node therefore always survives.
    for (std::size_t k = 1; k < nodes.size();) {
        if (Dist(nodes[k - 1].x, nodes[k - 1].y, nodes[k].x, nodes[k].y) < 0.005)
            nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(k - 1));
        else
            ++k;
    }
    ClearNodeMarks();
    // The node values are the chainages until someone changes them.
    RecomputeChainages();
}

void CAlignment::ClearNodeMarks()
{
    for (Node& n : nodes) n.selected = n.leftSelected = n.rightSelected = false;
}

// Tries three places in turn: before the first node, inside a segment, and after the last node.
// Returns the index the new node got. An empty or single-node alignment falls through to the
// append.
int CAlignment::InsertNode(double x, double y)
{
    Node node;
    node.x = x;
    node.y = y;
    int index = -1;
    const int n = GetNodeCount();
    if (n > 0) {
        const Node& first = nodes.front();
        const Node& last = nodes.back();
        const double e = Dist(x, y, first.x, first.y);
        const double h = Dist(x, y, last.x, last.y);
        const double u = Dist(last.x, last.y, first.x, first.y);
        // The point goes in front when it is nearer to the first node than to the last and also
        // farther from the last than the first node is. With nodes at (0,0) and (100,0), the point
        // (-10,0) gives e = 10, h = 110 and u = 100, so it becomes node 0.
        if (e < h && h > u) {
            node.leftWidth = node.rightWidth = defaultWidth / 2;
            nodes.insert(nodes.begin(), node);
            index = 0;
        }
    }
    if (index < 0) {
        for (int k = 0; k + 1 < n; ++k) {
            const Node& a = nodes[static_cast<std::size_t>(k)];
            const Node& b = nodes[static_cast<std::size_t>(k + 1)];
            const double L = Dist(a.x, a.y, b.x, b.y);
            const double d = Dist(a.x, a.y, x, y);
            // The first segment longer than the point's distance from its start node takes the
            // point. The strict comparison also keeps a zero length out of the division below.
            if (L > d) {
                const double r = d / L;
                // Widths are interpolated by that distance: 25 along a segment of 100 with left
                // widths 4 and 8 gives 4 + 0.25 * 4 = 5.
                node.leftWidth = a.leftWidth + r * (b.leftWidth - a.leftWidth);
                node.rightWidth = a.rightWidth + r * (b.rightWidth - a.rightWidth);
                // The insert can move the vector's storage, so the references a and b must not be
                // used after it.
                nodes.insert(nodes.begin() + k + 1, node);
                index = k + 1;
                break;
            }
        }
    }
    if (index < 0) {
        node.leftWidth = node.rightWidth = defaultWidth / 2;
        nodes.push_back(node);
        index = n;
    }
    // Nodes behind the new one need new chainages, and a value set by other means is overwritten
    // here.
    RecomputeChainages();
    return index;
}

// Counts marks on centre nodes; marked edge handles do not matter here. The remaining nodes keep
// their old chainages until RecomputeChainages or UpdateNodes runs.
bool CAlignment::DeleteSelectedNodes()
{
    std::vector<int> marked;
    for (int k = 0; k < GetNodeCount(); ++k)
        if (nodes[static_cast<std::size_t>(k)].selected) marked.push_back(k);
    if (marked.empty()) return false;
    char text[128];
    std::snprintf(text, sizeof text, kDeleteNodesQuestion, static_cast<int>(marked.size()));
    if (platform::CurrentPrompt().Question(text, platform::QuestionButtons::YesNo) !=
        platform::Answer::Yes)
        return false;
    // Erasing from the highest index down keeps the lower indices valid; with 1 and 3 marked,
    // erasing 1 first would shift node 3 to 2.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) nodes.erase(nodes.begin() + *it);
    return true;
}

// Keeps the earlier node of a close pair, the reverse of InitNodes, so the first node stays. Each
// candidate is compared with the last survivor: at x = 0, 0.0008 and 0.0016 the second goes, but
// the third stays, being 0.0016 from the first.
int CAlignment::RemoveDuplicateNodes()
{
    for (std::size_t k = 1; k < nodes.size();) {
        if (Dist(nodes[k - 1].x, nodes[k - 1].y, nodes[k].x, nodes[k].y) < 0.001)
            nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(k));
        else
            ++k;
    }
    return GetNodeCount();
}

// Accumulates straight distances in node order, since each value builds on the one before. Nodes
// (0,0), (3,4) and (3,10) get 0, 5 and 11.
void CAlignment::RecomputeChainages()
{
    for (std::size_t k = 0; k < nodes.size(); ++k)
        nodes[k].value = k == 0 ? 0.0
                                : nodes[k - 1].value +
                                      Dist(nodes[k - 1].x, nodes[k - 1].y, nodes[k].x, nodes[k].y);
}

// Brings widths and edge positions into agreement. Normally a stored edge position wins and sets
// the width, while a missing one is computed from the width. Chainages must be current, because
// edges are located through each node's value.
void CAlignment::ResolveEdges()
{
    // A width that is NaN or beyond 3000 in magnitude is replaced by half the default width.
    auto bad = [](double w) { return std::isnan(w) || std::fabs(w) > 3000; };
    bool changed = false;
    for (Node& n : nodes) {
        if (bad(n.leftWidth)) {
            n.leftWidth = defaultWidth / 2;
            changed = true;
        }
        if (bad(n.rightWidth)) {
            n.rightWidth = defaultWidth / 2;
            changed = true;
        }
    }
    for (Node& n : nodes) {
        double x = 0, y = 0;
        // Once a width had to be replaced, the stored edges are no longer taken as the source, and
        // the edges of the whole alignment are laid out again from the widths. With fewer than two
        // nodes the lookup fails and the edges stay as they are.
        if (changed) {
            if (PointAtChainage(n.value, -n.leftWidth, x, y)) n.leftEdgeX = x, n.leftEdgeY = y;
            if (PointAtChainage(n.value, n.rightWidth, x, y)) n.rightEdgeX = x, n.rightEdgeY = y;
            continue;
        }
        if (!n.HasLeftEdge()) {
            if (std::isnan(n.leftWidth)) n.leftWidth = defaultWidth / 2;
            // At an inner node the lookup finds the incoming segment first, so the edge lies
            // square to that segment rather than on the corner between both.
            if (PointAtChainage(n.value, -n.leftWidth, x, y)) n.leftEdgeX = x, n.leftEdgeY = y;
        } else {
            n.leftWidth = Dist(n.x, n.y, n.leftEdgeX, n.leftEdgeY);
        }
        if (!n.HasRightEdge()) {
            if (std::isnan(n.rightWidth)) n.rightWidth = defaultWidth / 2;
            if (PointAtChainage(n.value, n.rightWidth, x, y)) n.rightEdgeX = x, n.rightEdgeY = y;
        } else {
            n.rightWidth = Dist(n.x, n.y, n.rightEdgeX, n.rightEdgeY);
        }
    }
}

// The order matters: dropping nodes changes the list the chainages are summed over, and
// ResolveEdges looks positions up by those chainages.
void CAlignment::UpdateNodes()
{
    RemoveDuplicateNodes();
    RecomputeChainages();
    ResolveEdges();
}

// ---- geometry
// ------------------------------------------------------------------------------------

bool CAlignment::GetLeftEdgePoint(int i, double& x, double& y) const
{
    const int n = GetNodeCount();
    if (n < 2 || i < 0 || i >= n) return false;
    const Node& node = nodes[static_cast<std::size_t>(i)];
    // A stored edge position takes precedence; the width is used when there is none.
    if (node.HasLeftEdge()) {
        x = node.leftEdgeX;
        y = node.leftEdgeY;
        return true;
    }
    const double w = node.leftWidth;
    // An end node has one segment, so its edge point lies square to it.
    if (i == 0) {
        Offset(node.x, node.y, PointBearing(node.x, node.y, nodes[1].x, nodes[1].y) - kPi / 2, w, x,
               y);
        return true;
    }
    const Node& prev = nodes[static_cast<std::size_t>(i - 1)];
    const double b1 = PointBearing(prev.x, prev.y, node.x, node.y);
    if (i == n - 1) {
        Offset(node.x, node.y, b1 - kPi / 2, w, x, y);
        return true;
    }
    const Node& next = nodes[static_cast<std::size_t>(i + 1)];
    // On a straight run the two offset lines coincide and have no single crossing, so the point is
    // set square to the incoming segment.
    if (AreCollinear(prev.x, prev.y, node.x, node.y, next.x, next.y)) {
        Offset(node.x, node.y, b1 - kPi / 2, w, x, y);
        return true;
    }
    // At a bend the edge point is where the two offset segments cross. b2 runs backwards from the
    // next node, so left of the walking direction is b2 + pi/2. For (0,0), (100,0), (100,100) and
    // width 5 the lines y = 5 and x = 95 meet at (95,5).
    const double b2 = PointBearing(next.x, next.y, node.x, node.y);
    double ax, ay, aex, aey, bx, by, bex, bey;
    Offset(prev.x, prev.y, b1 - kPi / 2, w, ax, ay);
    Offset(ax, ay, b1, 10000, aex, aey);
    Offset(next.x, next.y, b2 + kPi / 2, w, bx, by);
    Offset(bx, by, b2, 10000, bex, bey);
    double ix = 0, iy = 0;
    // Without a crossing the caller's x and y stay untouched, so they must not be read after
    // false.
    if (!SegmentIntersection(ax, ay, aex, aey, bx, by, bex, bey, &ix, &iy)) return false;
    x = ix;
    y = iy;
    return true;
}

bool CAlignment::GetRightEdgePoint(int i, double& x, double& y) const
{
    const int n = GetNodeCount();
    if (n < 2 || i < 0 || i >= n) return false;
    const Node& node = nodes[static_cast<std::size_t>(i)];
    if (node.HasRightEdge()) {
        x = node.rightEdgeX;
        y = node.rightEdgeY;
        return true;
    }
    const double w = node.rightWidth;
    if (i == 0) {
        Offset(node.x, node.y, PointBearing(node.x, node.y, nodes[1].x, nodes[1].y) + kPi / 2, w, x,
               y);
        return true;
    }
    const Node& prev = nodes[static_cast<std::size_t>(i - 1)];
    const double b1 = PointBearing(prev.x, prev.y, node.x, node.y);
    if (i == n - 1) {
        Offset(node.x, node.y, b1 + kPi / 2, w, x, y);
        return true;
    }
    const Node& next = nodes[static_cast<std::size_t>(i + 1)];
    if (AreCollinear(prev.x, prev.y, node.x, node.y, next.x, next.y)) {
        Offset(node.x, node.y, b1 + kPi / 2, w, x, y);
        return true;
    }
    // Same construction as on the left with both quarter turns reversed. The bend (0,0), (100,0),
    // (100,100) with width 5 gives (105,-5), on the outside of the corner.
    const double b2 = PointBearing(next.x, next.y, node.x, node.y);
    double ax, ay, aex, aey, bx, by, bex, bey;
    Offset(prev.x, prev.y, b1 + kPi / 2, w, ax, ay);
    Offset(ax, ay, b1, 10000, aex, aey);
    Offset(next.x, next.y, b2 - kPi / 2, w, bx, by);
    Offset(bx, by, b2, 10000, bex, bey);
    double ix = 0, iy = 0;
    if (!SegmentIntersection(ax, ay, aex, aey, bx, by, bex, bey, &ix, &iy)) return false;
    x = ix;
    y = iy;
    return true;
}

// Finds the segment holding chainage c, interpolates along it and steps sideways by o, negative to
// the left and positive to the right. With nodes (0,0) and (0,100), c = 25 and o = -3 give
// (-3,25). Relies on the stored node values and returns false beyond either end.
bool CAlignment::PointAtChainage(double c, double o, double& x, double& y) const
{
    const int n = GetNodeCount();
    for (int k = 1; k < n; ++k) {
        const Node& a = nodes[static_cast<std::size_t>(k - 1)];
        const Node& b = nodes[static_cast<std::size_t>(k)];
        // The margin of 0.001 admits the end chainages despite rounding. At an inner node it makes
        // the earlier segment match first.
        if (!(a.value - 0.001 < c && c < b.value + 0.001)) continue;
        const double span = b.value - a.value;
        // A segment without length would divide by zero; its start point is used instead.
        const double t = span != 0 ? (c - a.value) / span : 0.0;
        const double bx = a.x + t * (b.x - a.x);
        const double by = a.y + t * (b.y - a.y);
        const double brg = PointBearing(a.x, a.y, b.x, b.y);
        Offset(bx, by, o < 0 ? brg - kPi / 2 : brg + kPi / 2, std::fabs(o), x, y);
        return true;
    }
    return false;
}

// Interpolates the width between the two nodes around c and hands it to PointAtChainage with the
// sign of the side. Widths 3 and 7 give 5 halfway along.
bool CAlignment::EdgeAtChainage(double c, bool left, double& x, double& y)
{
    const int n = GetNodeCount();
    if (n < 2) return false;
    // Refreshing the chainages here overwrites the node values, which is why the edge lookups are
    // not const.
    RecomputeChainages();
    for (int k = 1; k < n; ++k) {
        const Node& a = nodes[static_cast<std::size_t>(k - 1)];
        const Node& b = nodes[static_cast<std::size_t>(k)];
        if (!(a.value - 0.001 < c && c < b.value + 0.001)) continue;
        // The distance to a stored edge position counts before the width field, the same
        // precedence as in GetLeftEdgePoint and GetRightEdgePoint.
        auto width = [left](const Node& node) {
            if (left)
                return node.HasLeftEdge() ? Dist(node.x, node.y, node.leftEdgeX, node.leftEdgeY)
                                          : node.leftWidth;
            return node.HasRightEdge() ? Dist(node.x, node.y, node.rightEdgeX, node.rightEdgeY)
                                       : node.rightWidth;
        };
        const double w0 = width(a), w1 = width(b);
        const double span = b.value - a.value;
        const double w = w0 + (span != 0 ? (w1 - w0) * (c - a.value) / span : 0.0);
        return PointAtChainage(c, left ? -w : w, x, y);
    }
    return false;
}

bool CAlignment::LeftEdgeAtChainage(double c, double& x, double& y)
{
    return EdgeAtChainage(c, true, x, y);
}
bool CAlignment::RightEdgeAtChainage(double c, double& x, double& y)
{
    return EdgeAtChainage(c, false, x, y);
}

// Sums segment lengths itself, so it does not depend on the stored node values. Returns kUndefined
// when no segment accepts the point.
double CAlignment::ChainageOf(double x, double y) const
{
    double sum = 0;
    for (std::size_t k = 1; k < nodes.size(); ++k) {
        const Node& a = nodes[k - 1];
        const Node& b = nodes[k];
        const double L = Dist(a.x, a.y, b.x, b.y);
        const double da = Dist(a.x, a.y, x, y);
        const double db = Dist(x, y, b.x, b.y);
        // A segment accepts a point no farther from either end than its own length. The result
        // adds the straight distance from the start node, not that of the foot, so it is exact for
        // points on the line: for (0,0) to (100,0), the point (30,40) gives 50.
        if (da < L + 0.001 && db < L + 0.001) return sum + da;
        sum += L;
    }
    return kUndefined;
}

// Works from the centre line alone and ignores widths and stored edges. A positive o lies to the
// right, a negative one to the left.
bool CAlignment::OffsetPointAtNode(int i, double o, double& x, double& y) const
{
    const int n = GetNodeCount();
    if (n < 2 || i < 0 || i >= n) return false;
    const Node& node = nodes[static_cast<std::size_t>(i)];
    if (i == 0) {
        Offset(node.x, node.y, PointBearing(node.x, node.y, nodes[1].x, nodes[1].y) + kPi / 2, o, x,
               y);
        return true;
    }
    const Node& prev = nodes[static_cast<std::size_t>(i - 1)];
    const double b1 = PointBearing(prev.x, prev.y, node.x, node.y);
    if (i == n - 1) {
        Offset(node.x, node.y, b1 + kPi / 2, o, x, y);
        return true;
    }
    const Node& next = nodes[static_cast<std::size_t>(i + 1)];
    const double b2 = PointBearing(next.x, next.y, node.x, node.y);
    double p1x, p1y, p2x, p2y;
    Offset(prev.x, prev.y, b1 + kPi / 2, o, p1x, p1y);
    Offset(next.x, next.y, b2 - kPi / 2, o, p2x, p2y);
    double ix = 0, iy = 0;
    // If the two offset lines have no crossing, as on a straight run, the point is set square to
    // the incoming segment, so an inner node still gets a result.
    if (IntersectBearings(p1x, p1y, b1, p2x, p2y, b2, &ix, &iy)) {
        x = ix;
        y = iy;
    } else {
        Offset(node.x, node.y, b1 + kPi / 2, o, x, y);
    }
    return true;
}

void CAlignment::NearestPoint(double x, double y, double& fx, double& fy) const
{
    fx = fy = kUndefined;
    double best = kUndefined;
    for (std::size_t k = 1; k < nodes.size(); ++k) {
        double sx = 0, sy = 0;
        const double d =
            PointToSegment(nodes[k - 1].x, nodes[k - 1].y, nodes[k].x, nodes[k].y, x, y, &sx, &sy);
        // The strict comparison keeps the earlier segment when two are equally near, as happens at
        // a shared node.
        if (d < best) {
            best = d;
            fx = sx;
            fy = sy;
        }
    }
}

// The side is judged against the nearest segment, because a bent line has no single side. Fewer
// than two nodes give false.
bool CAlignment::IsLeftOf(double x, double y) const
{
    double best = kUndefined;
    int segment = -1;
    for (std::size_t k = 1; k < nodes.size(); ++k) {
        double sx = 0, sy = 0;
        const double d =
            PointToSegment(nodes[k - 1].x, nodes[k - 1].y, nodes[k].x, nodes[k].y, x, y, &sx, &sy);
        if (d < best) {
            best = d;
            segment = static_cast<int>(k);
        }
    }
    if (segment < 0) return false;
    const Node& a = nodes[static_cast<std::size_t>(segment - 1)];
    const Node& b = nodes[static_cast<std::size_t>(segment)];
    return IsLeftOfLine(a.x, a.y, b.x, b.y, x, y);
}

// ---- mouse editing ------------------------------------------------------------------------------

bool CAlignment::HitTestNodes(const ViewConversion& view, int px, int py)
{
    // The first click on a handle marks it; a click on a handle already marked starts the drag by
    // setting selectedNode. The handle reacts up to 9 pixels away in each direction.
    auto hit = [&](double x, double y, bool& mark, int i) {
        const ScreenPoint s = view.WorldToScreen(x, y);
        if (std::abs(s.x - px) >= 10 || std::abs(s.y - py) >= 10) return false;
        if (mark) {
            selectedNode = i;
            // The drag starts from the handle's own position rather than the mouse, so the first
            // move brings a node under the pointer.
            const WorldPoint w = view.ScreenToWorld(s.x, s.y);
            dragX = w.x;
            dragY = w.y;
        } else {
            mark = true;
        }
        return true;
    };
    // Centre nodes are tested before left and right edges, so where handles overlap, as with a
    // width of zero, the centre node gets the click.
    for (int i = 0; i < GetNodeCount(); ++i) {
        Node& n = nodes[static_cast<std::size_t>(i)];
        if (hit(n.x, n.y, n.selected, i)) return true;
    }
    for (int i = 0; i < GetNodeCount(); ++i) {
        double x, y;
        if (GetLeftEdgePoint(i, x, y) &&
            hit(x, y, nodes[static_cast<std::size_t>(i)].leftSelected, i))
            return true;
    }
    for (int i = 0; i < GetNodeCount(); ++i) {
        double x, y;
        if (GetRightEdgePoint(i, x, y) &&
            hit(x, y, nodes[static_cast<std::size_t>(i)].rightSelected, i))
            return true;
    }
    return false;
}

bool CAlignment::HitTestLine(const ViewConversion& view, int px, int py)
{
    for (std::size_t k = 0; k + 1 < nodes.size(); ++k) {
        const ScreenPoint s1 = view.WorldToScreen(nodes[k].x, nodes[k].y);
        const ScreenPoint s2 = view.WorldToScreen(nodes[k + 1].x, nodes[k + 1].y);
        // The strip is built in pixels, so its reach of 5 to each side is the same at any zoom. It
        // extends equally both ways, so the downward screen y does not affect it.
        const double b = PointBearing(s1.x, s1.y, s2.x, s2.y);
        double dx = 0, dy = 0;
        PolarOffset(b + kPi / 2, 5, &dx, &dy);
        const double X[5] = {s1.x - dx, s2.x - dx, s2.x + dx, s1.x + dx, s1.x - dx};
        const double Y[5] = {s1.y - dy, s2.y - dy, s2.y + dy, s1.y + dy, s1.y - dy};
        if (PointInPolygon(X, Y, 5, px, py) != 0) {
            selected = true;
            return true;
        }
    }
    return false;
}

void CAlignment::ClearSelection()
{
    selected = false;
    selectedNode = -1;
    ClearNodeMarks();
}

bool CAlignment::Drag(const ViewConversion& view, int px, int py)
{
    const WorldPoint p = view.PixelPointToWorld(static_cast<float>(px), static_cast<float>(py));
    // selectedNode stays -1 until a marked handle is hit; the range check also covers nodes
    // deleted since.
    if (selectedNode < 0 || selectedNode >= GetNodeCount()) return false;
    const double dx = p.x - dragX, dy = p.y - dragY;
    Node& node = nodes[static_cast<std::size_t>(selectedNode)];
    // Drops the mouse position onto a line from the node through its edge point and takes the
    // distance to the foot, so sideways movement has no effect. With the node at (0,0), the edge
    // at (0,5) and the mouse at (2,8), the foot is (0,8) and the width 8.
    auto width = [&](double ex, double ey) {
        double rx, ry, fx = 0, fy = 0;
        Offset(node.x, node.y, PointBearing(node.x, node.y, ex, ey), 1000, rx, ry);
        PointToSegment(node.x, node.y, rx, ry, p.x, p.y, &fx, &fy);
        return Dist(node.x, node.y, fx, fy);
    };
    double ex, ey;
    // One handle follows the mouse: a marked centre node comes before the edges, and left before
    // right.
    if (node.selected) {
        node.x += dx;
        node.y += dy;
    } else if (node.leftSelected) {
        if (GetLeftEdgePoint(selectedNode, ex, ey)) node.leftWidth = width(ex, ey);
    } else if (node.rightSelected) {
        if (GetRightEdgePoint(selectedNode, ex, ey)) node.rightWidth = width(ex, ey);
    }
    // The next move is measured from here; without this, each step would add the whole distance
    // since the start again.
    dragX = p.x;
    dragY = p.y;
    return true;
}

// Ending a drag also clears the marks, so a handle must be marked again before the next one.
bool CAlignment::EndDrag()
{
    if (selectedNode == -1) return false;
    ClearSelection();
    return true;
}

// ---- drawing ------------------------------------------------------------------------------------

void CAlignment::Draw(platform::Canvas& canvas, const Matrix3x2D& transform) const
{
    const int n = GetNodeCount();
    if (n == 0) return;
    const platform::Pen line(PlanColour(selected ? 0x00FF00 : colour), 1.0);
    auto at = [&](double x, double y) {
        const auto p = transform.TransformPoint(x, y);
        return platform::CanvasPoint{p.x, p.y};
    };
    std::vector<platform::CanvasPoint> centre;
    for (const Node& node : nodes) centre.push_back(at(node.x, node.y));
    if (centre.size() > 1) canvas.DrawPolyline(centre, line);

    // The default width decides for the whole alignment whether edges appear, whatever widths the
    // single nodes have.
    const bool edges = defaultWidth > 0.001;
    if (edges && n >= 2) {
        std::vector<platform::CanvasPoint> left, right;
        for (int i = 0; i < n; ++i) {
            double x, y;
            // A node without an edge point is skipped, and the line joins its neighbours directly.
            if (GetLeftEdgePoint(i, x, y)) left.push_back(at(x, y));
            if (GetRightEdgePoint(i, x, y)) right.push_back(at(x, y));
        }
        if (left.size() > 1) canvas.DrawPolyline(left, line);
        if (right.size() > 1) canvas.DrawPolyline(right, line);
        // Cross lines at the first and last node close the outline.
        for (int i : {0, n - 1}) {
            double lx, ly, rx, ry;
            if (GetLeftEdgePoint(i, lx, ly) && GetRightEdgePoint(i, rx, ry)) {
                const auto a = at(lx, ly), b = at(rx, ry);
                canvas.DrawLine(a.x, a.y, b.x, b.y, line);
            }
        }
    }
    auto square = [&](double x, double y, bool marked) {
        const auto p = at(x, y);
        const platform::Pen pen(PlanColour(marked ? 0xFFFF00 : 0), 1.0);
        // The 3 units are added after the transform, so the squares keep their size at any zoom.
        canvas.DrawRectangle(p.x - 3, p.y - 3, p.x + 3, p.y + 3, &pen, nullptr);
    };
    if (edges) {
        for (int i = 0; i < n; ++i) {
            const Node& node = nodes[static_cast<std::size_t>(i)];
            double x, y;
            if (GetLeftEdgePoint(i, x, y)) square(x, y, node.leftSelected);
            if (GetRightEdgePoint(i, x, y)) square(x, y, node.rightSelected);
        }
    }
    // Centre squares are drawn last and stay visible where edge squares overlap them.
    for (const Node& node : nodes) square(node.x, node.y, node.selected);
}
