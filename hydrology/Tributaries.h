// The tributaries of the drainage-line model's last grid calculation: lines
// of the drainage network running from downstream to upstream, each point
// carrying the accumulated flow of its raster cell. The user selects them on
// the plan and turns the selected ones into all-way outlets.
//
// Plan coordinates (X east, Y north) are in the job's length unit.
#pragma once

#include <memory>
#include <vector>

class CBrantlowDoc;
struct Matrix3x2D;

namespace platform {
class Canvas;
}
namespace planview {
struct ViewConversion;
}

namespace hydrology {

// "Selected Tributary" (Outlets, Tributary): outlets along the selected tributaries.
inline constexpr int kCommandSelectedTributary = 33525;
// "Select" (Drain, Tributarys): drains along the selected tributaries.
inline constexpr int kCommandTributaryDrains = 33524;

struct TributaryPt {
    double x = 0;
    double y = 0;
    double flow = 0;  // accumulated flow of the cell at the point
};

// The flow class (1 to 5) of a flow against the largest flow: 5 above 0.8 of
// it, 4 above 0.6, 3 above 0.4, 2 above 0.2, else 1.
int TributaryFlowClass(double flow, double maxFlow);

class CTributary {
public:
    int GetPointCount() const { return static_cast<int>(m_points.size()); }
    // The point at i (downstream first); i must lie in 0 .. count - 1.
    const TributaryPt& GetPoint(int i) const { return m_points.at(static_cast<size_t>(i)); }
    void AddPoint(const TributaryPt& point) { m_points.push_back(point); }
    // Removes the point at i; an index outside the points does nothing.
    void RemovePoint(int i);
    // The first point whose X and Y both lie within 0.001 of (x, y); -1 for none.
    int FindPoint(double x, double y) const;

    bool IsSelected() const { return m_selected; }
    // Marks it as picked on the plan.
    void Select() { m_selected = true; }
    // A click at client pixel (x, y) on the line as drawn (a stroke 5 DIPs
    // wide with flat ends) selects it; true when it hit. A line of fewer than
    // two points has nothing to hit.
    bool HitTest(const planview::ViewConversion& view, int x, int y);
    void ClearSelection() { m_selected = false; }

    // One line per run of equal flow class (point 0 takes point 1's class),
    // as wide as its class in DIPs, red when selected and cyan otherwise;
    // consecutive runs share the point where the class changes. Nothing for
    // fewer than two points.
    void Draw(platform::Canvas& canvas, const Matrix3x2D& toDips, double maxFlow) const;
    // The runs Draw strokes: each run's points and class.
    struct Run {
        std::vector<TributaryPt> points;
        int flowClass = 1;
    };
    std::vector<Run> ClassRuns(double maxFlow) const;
    // Keeps the points 0 .. last (a tributary cut back at a junction).
    void KeepPointsTo(int last);

    // Only when selected: an all-way outlet along its points, after the width
    // question (CreateOutletAlongLine). The new outlet's index, -1 for none.
    int CreateAllwayOutlet(CBrantlowDoc& doc) const;
    // Only when selected: a drain along its points (the job's drains name
    // it), the same width question giving its corridor width. The new
    // drain's index, -1 for none (and for fewer than two points, without
    // asking).
    int CreateDrain(CBrantlowDoc& doc) const;

private:
    std::vector<TributaryPt> m_points;
    bool m_selected = false;
};

class CTributaryList {
public:
    int GetCount() const { return static_cast<int>(m_items.size()); }
    CTributary* GetAt(int i) const;
    void Add(std::unique_ptr<CTributary> tributary);
    // Takes the entry at i out of the list and hands it back (null for an
    // index outside the list).
    std::unique_ptr<CTributary> RemoveAt(int i);
    void DeleteAll() { m_items.clear(); }
    // Clears every selection; the count of tributaries.
    int ClearSelections();
    // Offers the click to every tributary (all of them, also after a hit);
    // true when any was hit.
    bool HitTest(const planview::ViewConversion& view, int x, int y);
    void Draw(platform::Canvas& canvas, const Matrix3x2D& toDips, double maxFlow) const;
    // Where a tributary's most downstream point lies inside a shorter
    // branch of another, the longer one continues the line below the
    // junction and the rest below it becomes a tributary of its own. At most
    // 100 passes; the passes run.
    int SplitAtJunctions();

    // An outlet along each selected tributary in list order, each asking its
    // own width; a cancelled question skips that one. The outlets made.
    int CreateAllwayOutlets(CBrantlowDoc& doc) const;
    // A drain along each selected tributary, in the same way. The drains made.
    int CreateDrains(CBrantlowDoc& doc) const;

private:
    std::vector<std::unique_ptr<CTributary>> m_items;
};

}  // namespace hydrology
