// Editing a drain on the plan: selecting it, selecting, dragging, typing in,
// inserting and deleting its nodes, the readouts under the cursor, and a new
// drain from a line with heights.
#include <cmath>
#include <cstdio>

#include "core/Geometry.h"
#include "core/Text.h"
#include "drains/Drain.h"
#include "drains/DrainView.h"
#include "platform/Prompt.h"
#include "surface/Basetri.h"

namespace drains {

namespace {
// The %s takes the number of selected nodes, already turned into text.
inline constexpr const char* kDeleteNodes = "Do you wish to delete %s drain nodes";
inline constexpr const char* kInDrain = "in drain";
inline constexpr int kLockedDrain =
    2140;  // "This drain is locked. Unmerge from job and try again."

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// Also ends a drag, since a picked node of -1 means that none is being moved. The flags are zeroed
// in place, so the list keeps its length and stays matched to the nodes.
void CDrain::ClearSelection()
{
    m_Selected = 0;
    m_PickedNode = -1;
    std::fill(m_NodeSelected.begin(), m_NodeSelected.end(), 0);
}

// Asks once for all the selected nodes, and does nothing, not even a message, when none is
// selected.
void CDrain::DeleteSelectedNodes(CDrainView& view)
{
    std::vector<std::size_t> selected;
    for (std::size_t i = 0; i < m_NodeSelected.size() && i < m_NodeX.size(); ++i)
        if (m_NodeSelected[i] == 1) selected.push_back(i);
    if (selected.empty()) return;
    // A merged drain's nodes stay as they were merged.
    if (m_Locked) {
        platform::CurrentPrompt().Message(kLockedDrain);
        return;
    }
    if (platform::CurrentPrompt().Question(
            core::Format(kDeleteNodes, std::to_string(selected.size())),
            platform::QuestionButtons::YesNo) == platform::Answer::Yes) {
        // From the highest index down, so that the others stay valid.
        for (std::size_t k = selected.size(); k-- > 0;) {
            // With nodes 1 and 3 selected, 3 goes first and 1 still names the same node. In the
            // other order, erasing 1 would shift node 3 to index 2.
            const auto at = static_cast<long>(selected[k]);
            m_NodeX.erase(m_NodeX.begin() + at);
            m_NodeY.erase(m_NodeY.begin() + at);
            if (selected[k] < m_NodeSelected.size())
                m_NodeSelected.erase(m_NodeSelected.begin() + at);
        }
        // Erasing shifts the indices, so a remembered node number could now mean another node.
        m_PickedNode = -1;
    }
    // Reached after either answer; on a No the stations are simply rebuilt from unchanged nodes.
    RebuildStations(view);
    view.Invalidate(true);
}

// Finds the place for the new node by comparing distances, then puts it exactly at the clicked
// point, not on the nearest line.
void CDrain::InsertNodeAt(CDrainView& view, int x, int y)
{
    if (m_NodeX.empty() || m_NodeY.empty()) return;
    if (m_Locked) {
        platform::CurrentPrompt().Message(kLockedDrain);
        return;
    }
    const planview::WorldPoint p = view.ScreenToWorld(x, y);
    const std::size_t n = std::min(m_NodeX.size(), m_NodeY.size());
    const double d0 = PointDistance(p.x, p.y, m_NodeX[0], m_NodeY[0]);
    const double dn = PointDistance(p.x, p.y, m_NodeX[n - 1], m_NodeY[n - 1]);
    const double length = PointDistance(m_NodeX[0], m_NodeY[0], m_NodeX[n - 1], m_NodeY[n - 1]);
    // Appending after the last node is the fallback when no test below claims the point.
    std::size_t at = n;
    // The point lies before the first node when it is farther from the last node than the first
    // node is. With nodes at (0,0) and (100,0), a click at (-10,0) gives d0 = 10 and dn = 110 >
    // 100, so it goes in front.
    if (dn > d0 && dn > length) {
        at = 0;
    } else {
        // Takes the first segment that is longer than the distance from its start to the point.
        // With the same two nodes, a click at (40,0) gives 100 > 40 and index 1, while one at
        // (110,0) fails the test and is appended.
        for (std::size_t i = 0; i + 1 < n; ++i)
            if (PointDistance(m_NodeX[i], m_NodeY[i], m_NodeX[i + 1], m_NodeY[i + 1]) >
                PointDistance(m_NodeX[i], m_NodeY[i], p.x, p.y)) {
                at = i + 1;
                break;
            }
    }
    m_NodeX.insert(m_NodeX.begin() + static_cast<long>(at), p.x);
    m_NodeY.insert(m_NodeY.begin() + static_cast<long>(at), p.y);
    // The new node's flag goes in at the same index, so the flags after it still belong to their
    // nodes. The resize then evens out a list that had a different length.
    if (at <= m_NodeSelected.size())
        m_NodeSelected.insert(m_NodeSelected.begin() + static_cast<long>(at), 0);
    m_NodeSelected.resize(m_NodeX.size(), 0);
    RebuildStations(view);
    view.Invalidate(true);
}

// Hit-tests each segment as a rectangle reaching 5 screen units to either side, so the tolerance
// does not change with the zoom. A miss leaves m_Selected as it was; clearing it is up to
// ClearSelection.
bool CDrain::SelectAt(CDrainView& view, int x, int y)
{
    const std::size_t n = std::min(m_NodeX.size(), m_NodeY.size());
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const planview::ScreenPoint a = view.WorldToScreen(m_NodeX[i], m_NodeY[i]);
        const planview::ScreenPoint b = view.WorldToScreen(m_NodeX[i + 1], m_NodeY[i + 1]);
        const double bearing = PointBearing(a.x, a.y, b.x, b.y);
        double dx = 0, dy = 0;
        PolarOffset(bearing + kPi / 2, 5.0, &dx, &dy);
        // The corners go round the rectangle: along one side from a to b, then back along the
        // other. Any other order would make the polygon cross itself.
        const double bx[4] = {a.x - dx, b.x - dx, b.x + dx, a.x + dx};
        const double by[4] = {a.y - dy, b.y - dy, b.y + dy, a.y + dy};
        if (PointInPolygon(bx, by, 4, x, y) != 0) {
            m_Selected = 1;
            return true;
        }
    }
    return false;
}

// Works in two steps: the first hit on a node selects it, and a further hit on the selected node
// makes it the one OnMouseMove drags. A locked drain offers no nodes.
bool CDrain::PickNode(CDrainView& view, int x, int y)
{
    if (m_Locked) return false;
    const std::size_t n = std::min(m_NodeX.size(), m_NodeY.size());
    // A list that is too short is started afresh, which drops the selections it held.
    if (m_NodeSelected.size() < n) m_NodeSelected.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const planview::ScreenPoint p = view.WorldToScreen(m_NodeX[i], m_NodeY[i]);
        // The catch area is a square, less than 10 screen units each way. Where squares overlap,
        // the node with the lowest index wins, not the nearest.
        if (std::abs(p.x - x) >= 10 || std::abs(p.y - y) >= 10) continue;
        if (m_NodeSelected[i]) {
            // The drag moves the node by the cursor's movement from here.
            m_PickedNode = static_cast<int>(i);
            const planview::WorldPoint w = view.ScreenToWorld(x, y);
            m_DragX = w.x;
            m_DragY = w.y;
        } else {
            m_NodeSelected[i] = 1;
        }
        return true;
    }
    return false;
}

bool CDrain::EditNodeAt(CDrainView& view, int x, int y)
{
    // With all flags cleared, PickNode can only select and never start a drag, and the loop below
    // finds exactly the node that was hit.
    std::fill(m_NodeSelected.begin(), m_NodeSelected.end(), 0);
    if (!PickNode(view, x, y)) return false;
    for (std::size_t i = 0; i < m_NodeSelected.size() && i < m_NodeX.size(); ++i) {
        if (!m_NodeSelected[i]) continue;
        double ex = m_NodeX[i], ey = m_NodeY[i];
        // Edited on copies, so a false result leaves the node where it was, though still selected.
        if (!view.EditCoordinates(ex, ey)) return false;
        m_NodeX[i] = ex;
        m_NodeY[i] = ey;
        return true;
    }
    return false;
}

// Shows a readout while no node is held and moves the held node otherwise. True means that a
// height was shown or a drag step was made.
bool CDrain::OnMouseMove(CDrainView& view, int x, int y)
{
    const planview::WorldPoint w = view.ScreenToWorld(x, y);
    if (m_PickedNode < 0) {
        std::vector<double> ox, oy;
        if (GetOutline(ox, oy) > 2 && PointInPolygonArrays(ox, oy, w.x, w.y) != 0) {
            // Stays in the pane when the cursor is within the outline but in none of the
            // triangles; otherwise the height replaces it.
            view.SetStatusPane(6, kInDrain);
            const std::size_t n = std::min({m_TriX1.size(), m_TriX2.size(), m_TriX3.size(),
                                            m_TriY1.size(), m_TriY2.size(), m_TriY3.size(),
                                            m_TriZ1.size(), m_TriZ2.size(), m_TriZ3.size()});
            for (std::size_t t = 0; t < n; ++t) {
                const double tx[3] = {m_TriX1[t], m_TriX2[t], m_TriX3[t]};
                const double ty[3] = {m_TriY1[t], m_TriY2[t], m_TriY3[t]};
                if (PointInPolygon(tx, ty, 3, w.x, w.y) == 0) continue;
                char readout[64];
                // The height is taken on the plane through the triangle's corners. It is
                // left-aligned in 8 places, so 12.5 reads "drh:12.500" and two blanks.
                std::snprintf(readout, sizeof readout, "drh:%-8.3f",
                              PlaneHeight(w.x, w.y, tx[0], ty[0], m_TriZ1[t], tx[1], ty[1],
                                          m_TriZ2[t], tx[2], ty[2], m_TriZ3[t]));
                view.SetStatusPane(6, readout);
                return true;
            }
        }
    }
    if (m_Locked || m_PickedNode < 0) return false;
    const auto k = static_cast<std::size_t>(m_PickedNode);
    if (k < m_NodeX.size() && k < m_NodeY.size() && k < m_NodeSelected.size() &&
        m_NodeSelected[k]) {
        // Adds only the movement since the last event, so a node grabbed off its centre keeps that
        // offset and does not jump to the cursor. This works only because the reference point is
        // moved on below each time.
        m_NodeX[k] += w.x - m_DragX;
        m_NodeY[k] += w.y - m_DragY;
    }
    m_DragX = w.x;
    m_DragY = w.y;
    view.SetDragMode(1);
    view.Invalidate(false);
    return true;
}

// Any release on an unlocked drain makes the nearest station current; the rebuilding below happens
// only at the end of a drag.
void CDrain::OnLButtonUp(CDrainView& view, int x, int y)
{
    if (m_Locked) return;
    const planview::WorldPoint w = view.ScreenToWorld(x, y);
    // Station 0 is also what the view gets when there are no stations.
    int nearest = 0;
    double best = kNoValue;
    for (int i = 0; i < GetStationCount(); ++i) {
        const double d = PointDistance(w.x, w.y, m_CentreX[i], m_CentreY[i]);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    view.SetCurrentDrainStation(nearest);
    if (m_PickedNode < 0) return;
    // While dragging, only the node coordinates change. The derived geometry is brought up to date
    // here, once, in the order stations, sections, triangles, contours. ClearSelection comes after
    // it and releases the picked node, so later mouse moves no longer drag.
    RebuildStations(view);
    ComputeSections(view);
    BuildTriangles();
    BuildContours();
    ClearSelection();
    view.SetDragMode(0);
    view.Invalidate(true);
}

// Replaces the nodes and the grade line together. The line's points are taken from the coordinates
// as given, before close nodes are removed, so each height keeps its own chainage and the grade
// line may have more points than the drain has nodes.
void CDrain::CreateFromHeights(CDrainView& view, const std::string& name,
                               const std::vector<double>& x, const std::vector<double>& y,
                               const std::vector<double>& heights)
{
    m_Name = name;
    const std::size_t n = std::min(x.size(), y.size());
    m_NodeX.assign(x.begin(), x.begin() + static_cast<long>(n));
    m_NodeY.assign(y.begin(), y.begin() + static_cast<long>(n));
    m_GradeChainages.clear();
    m_GradeHeights.clear();
    double chainage = 0;
    for (std::size_t j = 0; j < heights.size(); ++j) {
        // Points at x = 0, 3 and 7 on a level line give chainages 0, 3 and 7. Heights beyond the
        // last point repeat the last chainage.
        if (j > 0 && j < n) chainage += PointDistance(x[j - 1], y[j - 1], x[j], y[j]);
        m_GradeChainages.push_back(chainage);
        m_GradeHeights.push_back(heights[j]);
    }
    // A node closer than 0.005 to the next one goes (the earlier of the two).
    for (std::size_t i = 1; i < m_NodeX.size();) {
        if (PointDistance(m_NodeX[i - 1], m_NodeY[i - 1], m_NodeX[i], m_NodeY[i]) < 0.005) {
            // The index stays put after erasing, so the new neighbours are compared next. For x =
            // 0, 0.003, 1 the first node goes, leaving 0.003 and 1.
            m_NodeX.erase(m_NodeX.begin() + static_cast<long>(i - 1));
            m_NodeY.erase(m_NodeY.begin() + static_cast<long>(i - 1));
        } else {
            ++i;
        }
    }
    // Sized after the removal, so there is one flag per remaining node.
    m_NodeSelected.assign(m_NodeX.size(), 0);
    RebuildStations(view);
}

}  // namespace drains
