// The survey points on the plan: a small cross at every live point, one
// label beside each point by the view's label mode, and coloured discs at the
// mark points (master benches, bench marks and pivots).
//
// Everything is drawn through the canvas in the target's units: DIPs on the
// screen and on images; on paper a DIP stands for 0.1 mm (the caller passes
// the page units of 0.1 mm as `dip`).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "planview/DrawIndex.h"
#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"

class CPointDatabase;

namespace planview {

// The point label mode (PlanDisplayFlags::labelMode); at most one is on.
enum PointLabelMode : int {
    kLabelNone = 0,
    kLabelNumbers = 1,
    kLabelHeights = 2,
    kLabelDesignHeights = 3,
    kLabelDifferenceHeights = 4,
    kLabelCodes = 5,
    kLabelDescriptions = 6,
};

enum class MarkPointKind : int { MasterBench = 0, BenchMark = 1, Pivot = 2 };

// The mark point a code makes (trimmed, compared lower-cased: "mb..." a
// master bench, "bm..." or "bench..." a bench mark, "pivot..." a pivot).
bool MarkPointKindOfCode(const std::string& code, MarkPointKind* kind);

// The view's cache of mark points, filled from the point database.
class CMarkPointCache {
public:
    void Add(std::int32_t number, double x, double y, MarkPointKind kind);
    // The kind of entry i, with its number and position.
    MarkPointKind GetAt(int i, std::int32_t& number, double& x, double& y) const;
    void RemoveAll();
    int GetCount() const { return static_cast<int>(m_number.size()); }

private:
    std::vector<double> m_x, m_y;
    std::vector<std::int32_t> m_number;
    std::vector<MarkPointKind> m_kind;
};

// Refills the cache with every live point whose code makes a mark point.
void CollectMarkPoints(const CPointDatabase& points, CMarkPointCache& cache);

// The label of a point in every mode but difference heights ("" for none):
// numbers "%ld", heights "%.2f", codes up to 8 characters, descriptions up
// to 20, design heights "%.3f". A height of 1e14 or more has no label.
std::string PointLabelText(int mode, std::int32_t number, double height, double designHeight,
                           const std::string& code, const std::string& description);

enum class GradeKind { OnGrade, Cut, Fill };
// The difference label (design height minus height, "%.3f"), when both
// heights exist; within 0.005 of 0 it is on grade.
bool DifferenceLabel(double height, double designHeight, std::string& text, GradeKind& kind);
// The label colours on the plan.
platform::Colour GradeColour(GradeKind kind);

// The positions of the live points, kept between passes and read again
// when a record changed since the last complete pass.
struct PointPositionCache {
    bool valid = false;
    std::int32_t count = -1;
    std::vector<double> x, y;
    std::vector<std::int32_t> number;  // negative for a deleted record
    // The live points by where they lie, made (on a thread of its own) when
    // only a part of the plan is first drawn; dropped whenever the positions
    // are read again.
    CIndexMaker index;
    // The box of the live points (x0 above x1 when there are none).
    WorldRect extent{1.0, 1.0, 0.0, 0.0};

    void Refresh(const CPointDatabase& points, bool force);
    // Starts making the index unless it is made or being made.
    void StartIndex();
    // The index, made now when it is not made.
    const CDrawIndex& Index();
};

struct PointDrawOptions {
    bool showPoints = true;
    int labelMode = kLabelNone;
    // "MODES/TEXTHEIGHT"; labels are 0.6 of it in DIPs.
    int textHeight = 12;
    // Canvas units per DIP (1 on the screen).
    double dip = 1.0;
    // Checked before every 1000th record of the crosses: when set the crosses
    // stop (the labels are still drawn). It is left set for the pass.
    std::atomic<int>* abort = nullptr;
};

struct PointDrawResult {
    int crosses = 0;
    int labels = 0;
    bool crossesStopped = false;
};

// Draws the crosses and labels. `transform` maps world to canvas units;
// width and height are the target's size.
PointDrawResult DrawPoints(platform::Canvas& canvas, const CPointDatabase& points,
                           PointPositionCache& positions, const Matrix3x2D& transform, double width,
                           double height, const PointDrawOptions& options);

// Draws the mark point discs, refilling the cache first when it is not
// valid or a record changed since the last complete pass. The picked mark
// point (its number) is red, master benches green, the others pink.
int DrawMarkPoints(platform::Canvas& canvas, const CPointDatabase& points, CMarkPointCache& cache,
                   bool& cacheValid, std::int32_t pickedMark, const Matrix3x2D& transform,
                   double width, double height, double dip = 1.0);

// The text height setting: "MODES/TEXTHEIGHT", 12 when not set.
int ReadTextHeight();

}  // namespace planview
