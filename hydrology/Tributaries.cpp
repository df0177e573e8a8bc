/*
 * Holds the drainage lines as point lists and lets the user see, pick and convert them. Drawing
 * splits a line into runs by flow class and strokes each at its own width, while hit testing works
 * on the same points in the same DIP space. A hit sets the selection flag, which sets the colour
 * and decides which lines become outlets or drains. The list owns its tributaries and can re-join
 * them at junctions so that the longer branch carries on the line.
 */
#include "hydrology/Tributaries.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "document/BrantlowDoc.h"
#include "drains/DrainJobPart.h"
#include "drains/DrainView.h"
#include "drains/Drains.h"
#include "hydrology/AlignmentPlanObjects.h"
#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"

using planview::ViewConversion;

namespace hydrology {

int TributaryFlowClass(double flow, double maxFlow)
{
    // The comparisons are strict, so a flow exactly on a limit falls in the lower class: with a
    // largest flow of 100, 80 gives class 4 and 81 gives class 5.
    if (flow > 0.8 * maxFlow) return 5;
    if (flow > 0.6 * maxFlow) return 4;
    if (flow > 0.4 * maxFlow) return 3;
    if (flow > 0.2 * maxFlow) return 2;
    return 1;
}

std::vector<CTributary::Run> CTributary::ClassRuns(double maxFlow) const
{
    std::vector<Run> runs;
    if (m_points.size() < 2) return runs;
    runs.push_back({{m_points[0]}, TributaryFlowClass(m_points[1].flow, maxFlow)});
    for (size_t i = 1; i < m_points.size(); ++i) {
        const int c = TributaryFlowClass(m_points[i].flow, maxFlow);
        // The point joins the current run before its class is compared, so a change closes one run
        // and opens the next at the same point. If points 1 to 3 have classes 5, 3 and 3, the runs
        // are points 0-1-2 at class 5 and points 2-3 at class 3.
        runs.back().points.push_back(m_points[i]);
        if (c != runs.back().flowClass) runs.push_back({{m_points[i]}, c});
    }
    return runs;
}

void CTributary::Draw(platform::Canvas& canvas, const Matrix3x2D& toDips, double maxFlow) const
{
    const platform::Colour colour =
        m_selected ? platform::MakeColour(255, 0, 0) : platform::MakeColour(0, 255, 255);
    for (const Run& run : ClassRuns(maxFlow)) {
        std::vector<platform::CanvasPoint> line;
        for (const TributaryPt& p : run.points) {
            const auto d = toDips.TransformPointD(p.x, p.y);
            line.push_back({d.x, d.y});
        }
        // A class change at the last point leaves a run of one point, which has no line to stroke.
        if (line.size() >= 2) canvas.DrawPolyline(line, platform::Pen(colour, run.flowClass));
    }
}

void CTributary::KeepPointsTo(int last)
{
    // Only ever shortens: a last beyond the end changes nothing, and a negative one empties the
    // line.
    if (last + 1 < GetPointCount()) m_points.resize(static_cast<size_t>(std::max(0, last + 1)));
}

void CTributary::RemovePoint(int i)
{
    if (i < 0 || i >= GetPointCount()) return;
    m_points.erase(m_points.begin() + i);
}

int CTributary::FindPoint(double x, double y) const
{
    for (int i = 0; i < GetPointCount(); ++i) {
        const TributaryPt& p = m_points[static_cast<size_t>(i)];
        if (std::fabs(p.x - x) < 0.001 && std::fabs(p.y - y) < 0.001) return i;
    }
    return -1;
}

bool CTributary::HitTest(const ViewConversion& view, int x, int y)
{
    if (m_points.size() < 2) return false;
    // The line is stroked in DIPs, 5 wide; the click is compared there too.
    constexpr double kHalfWidth = 2.5;
    const auto click = view.PixelsToDips(x, y);
    const double cx = click.x, cy = click.y;
    auto dips = [&view](const TributaryPt& p) { return view.transform.TransformPointD(p.x, p.y); };
    auto a = dips(m_points.front());
    for (size_t i = 1; i < m_points.size(); ++i) {
        const auto b = dips(m_points[i]);
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len2 = dx * dx + dy * dy;
        double d2;
        // Two equal points would mean a division by zero below, so the distance to the point
        // itself is used.
        if (len2 <= 0) {
            d2 = (cx - a.x) * (cx - a.x) + (cy - a.y) * (cy - a.y);
        } else {
            // Flat ends: only the band beside each segment counts, not the
            // disc around its ends (the joins are covered by the next segment).
            const double t = ((cx - a.x) * dx + (cy - a.y) * dy) / len2;
            if (t < 0 || t > 1) {
                // The start must move on even when the segment is skipped, or the next segment
                // would be measured from the wrong point.
                a = b;
                continue;
            }
            // The cross product squared over the squared length is the squared distance from the
            // line, with no root needed. For a segment from (0, 0) to (10, 0) and a click at (4,
            // 2), across is -20 and d2 is 400 / 100 = 4, a hit against 6.25.
            const double across = (cx - a.x) * dy - (cy - a.y) * dx;
            d2 = across * across / len2;
        }
        if (d2 <= kHalfWidth * kHalfWidth) {
            m_selected = true;
            return true;
        }
        a = b;
    }
    return false;
}

int CTributary::CreateAllwayOutlet(CBrantlowDoc& doc) const
{
    if (!m_selected) return -1;
    std::vector<double> X, Y;
    X.reserve(m_points.size());
    Y.reserve(m_points.size());
    for (const TributaryPt& p : m_points) {
        X.push_back(p.x);
        Y.push_back(p.y);
    }
    return CreateOutletAlongLine(doc, X, Y);
}

int CTributary::CreateDrain(CBrantlowDoc& doc) const
{
    drains::CDrains* list = drains::GetDrains(doc);
    // Tested before the width is asked, so the user never answers a question that can lead to no
    // drain.
    if (!m_selected || !list || m_points.size() < 2) return -1;
    double width = 0;
    if (!AskWidth(kAskOutletWidth, 50.0, 150.0, doc.m_nLengthUnit2, width)) return -1;
    std::vector<double> X, Y;
    for (const TributaryPt& p : m_points) {
        X.push_back(p.x);
        Y.push_back(p.y);
    }
    drains::CDrainView view(&doc);
    return list->AddDrainFromPoints(view, X, Y, width);
}

CTributary* CTributaryList::GetAt(int i) const
{
    if (i < 0 || i >= GetCount()) return nullptr;
    return m_items[static_cast<size_t>(i)].get();
}

void CTributaryList::Add(std::unique_ptr<CTributary> tributary)
{
    // Refusing null keeps every entry valid, which the loops over the list rely on when they
    // dereference without a test.
    if (tributary) m_items.push_back(std::move(tributary));
}

std::unique_ptr<CTributary> CTributaryList::RemoveAt(int i)
{
    if (i < 0 || i >= GetCount()) return nullptr;
    std::unique_ptr<CTributary> out = std::move(m_items[static_cast<size_t>(i)]);
    m_items.erase(m_items.begin() + i);
    return out;
}

void CTributaryList::Draw(platform::Canvas& canvas, const Matrix3x2D& toDips, double maxFlow) const
{
    for (const auto& t : m_items) t->Draw(canvas, toDips, maxFlow);
}

int CTributaryList::SplitAtJunctions()
{
    int passes = 0;
    // Each pass makes at most one splice and then starts over, because the splice changes the list
    // and the point counts being compared. The last pass, which finds nothing, is not counted, so
    // 0 means no change.
    for (; passes < 100; ++passes) {
        bool changed = false;
        for (size_t p = 0; p < m_items.size() && !changed; ++p) {
            CTributary& P = *m_items[p];
            if (P.GetPointCount() == 0) continue;
            const TributaryPt first = P.GetPoint(0);
            for (size_t q = 0; q < m_items.size() && !changed; ++q) {
                if (q == p) continue;
                CTributary& Q = *m_items[q];
                const int d = Q.FindPoint(first.x, first.y);
                if (d < 0) continue;
                // P must outnumber what Q has from the junction on, by a margin. If Q has 10
                // points and the match is at 6, the limit is 5, so P needs at least 6 points. The
                // margin also stops the cut-off part from being swapped back in the next pass.
                if (!(static_cast<double>(P.GetPointCount()) >
                      static_cast<double>(Q.GetPointCount() - d + 1)))
                    continue;
                auto R = std::make_unique<CTributary>();
                // Copied before Q is cut. With P of 6 points in that example, R takes Q's points 6
                // to 9, Q keeps 0 to 6 and gains five of P's, ending with 12. R starts unselected,
                // and P's selection is lost with it.
                for (int i = d; i < Q.GetPointCount(); ++i) R->AddPoint(Q.GetPoint(i));
                Q.KeepPointsTo(d);
                // Starts at 1 because Q already ends at the junction, which is P's point 0.
                for (int i = 1; i < P.GetPointCount(); ++i) Q.AddPoint(P.GetPoint(i));
                m_items.push_back(std::move(R));
                // The erase destroys P, so it comes after the last use of P. The push above went
                // to the end, so p still names the right entry.
                m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(p));
                changed = true;
            }
        }
        if (!changed) break;
    }
    return passes;
}

bool CTributaryList::HitTest(const ViewConversion& view, int x, int y)
{
    bool hit = false;
    for (auto& t : m_items)
        if (t->HitTest(view, x, y)) hit = true;
    return hit;
}

int CTributaryList::ClearSelections()
{
    for (auto& t : m_items) t->ClearSelection();
    // Counts the whole list, not just the tributaries that were selected.
    return GetCount();
}

int CTributaryList::CreateAllwayOutlets(CBrantlowDoc& doc) const
{
    int made = 0;
    for (const auto& t : m_items)
        if (t->CreateAllwayOutlet(doc) >= 0) ++made;
    return made;
}

int CTributaryList::CreateDrains(CBrantlowDoc& doc) const
{
    int made = 0;
    for (const auto& t : m_items)
        if (t->CreateDrain(doc) >= 0) ++made;
    return made;
}

}  // namespace hydrology
