/*
 * Grades a raster of nodes that lives in the caller's lists and carries it over to the job's
 * points. Init comes first: it checks the lists, widens the natural heights by a rim and copies
 * them to the design heights, which Iterate, FillPonds and CorrectCutFill then change in place and
 * SetPointHeights reads. When the lists do not fit the counts, Init sets the counts to zero and
 * the later raster steps find nothing to do. Iterate works line by line through GradeRow or hands
 * the whole raster to one linear programme; SolveModelText writes, runs and cleans up such a model
 * while the caller's thread polls for its end and for a cancel.
 */
#include "gridlp/SimplexGrading.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "fields/Field.h"
#include "core/LpRun.h"
#include "core/LpRunFile.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "surface/Basetri.h"

using core::CLpRun;
using core::kLpUserAbort;
using core::LpRunEnd;
using core::RemoveModelFile;
using core::WriteModelFile;

namespace gridlp {

namespace {

std::string Format(const char* format, int a, int b)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Extends one line of nodes (pointers into the natural lists) by one node at
// its first and at its last known height.
void ExtendFirst(std::vector<double*>& line)
{
    const int n = static_cast<int>(line.size());
    int r = 0;
    while (r < n && !CSimplexGrading::Known(*line[r])) ++r;
    // Nothing is known, or the line is already known from its first node and has no room before
    // it.
    if (r == n || r == 0) return;
    const double h = *line[r];
    // With two known heights the slope is carried on: none, 10.0, 10.2 makes the first node 2 *
    // 10.0 - 10.2 = 9.8. A lone known height is repeated level.
    if (r == n - 1 || !CSimplexGrading::Known(*line[r + 1]))
        *line[r - 1] = h;
    else
        *line[r - 1] = 2.0 * h - *line[r + 1];
}

void ExtendLast(std::vector<double*>& line)
{
    const int n = static_cast<int>(line.size());
    int r = n - 1;
    while (r >= 0 && !CSimplexGrading::Known(*line[r])) --r;
    // Past this test there is a node after r, so the writes to r + 1 stay inside the line.
    if (r < 0 || r == n - 1) return;
    const double h = *line[r];
    // Tested first because there is no node before r to look at. Otherwise the slope is carried on
    // as in ExtendFirst: 10.0, 10.3, none makes the last node 10.6.
    if (r == 0)
        *line[1] = h;
    else if (!CSimplexGrading::Known(*line[r - 1]))
        *line[r + 1] = h;
    else
        *line[r + 1] = 2.0 * h - *line[r - 1];
}

}  // namespace

CSimplexGrading::CSimplexGrading() = default;

platform::Progress& CSimplexGrading::Progress() const
{
    return m_progress ? *m_progress : platform::CurrentProgress();
}

bool CSimplexGrading::IsCancelled() const
{
    return Progress().IsCancelled();
}

void CSimplexGrading::Status(const std::string& text) const
{
    Progress().SetText(text);
}

// Asked again by each raster step, as the lists belong to the caller and may have changed size
// since Init. Lists longer than the counts are accepted; the limit and bearing lists are not
// looked at.
bool CSimplexGrading::HasRaster() const
{
    if (!m_x || !m_y || !m_natural || !m_design || m_rows <= 0 || m_columns <= 0) return false;
    const size_t rows = static_cast<size_t>(m_rows), columns = static_cast<size_t>(m_columns);
    for (const Raster* r : {m_x, m_y, m_natural, m_design}) {
        if (r->size() < rows) return false;
        for (size_t i = 0; i < rows; ++i)
            if ((*r)[i].size() < columns) return false;
    }
    return true;
}

void CSimplexGrading::Init(int rows, int columns, Raster* x, Raster* y, Raster* natural,
                           Raster* design, Raster* minX, Raster* minY, Raster* maxX, Raster* maxY,
                           Raster* bearing)
{
    m_rows = rows;
    m_columns = columns;
    m_x = x;
    m_y = y;
    m_natural = natural;
    m_design = design;
    m_minXList = minX;
    m_minYList = minY;
    m_maxXList = maxX;
    m_maxYList = maxY;
    m_bearingList = bearing;
    if (!HasRaster()) {
        // Lists shorter than the counts say: nothing here may read them.
        m_rows = m_columns = 0;
        return;
    }
    // The rim has to be there before the copy, so that the design heights get it too. It gives the
    // cells along the edge of the known area corners to interpolate from in SetPointHeights.
    ExtendNaturalHeights();
    CopyHeights();
}

// Only the outer ends of a line are extended; gaps between known nodes stay. The rows run after
// the columns and extend the nodes those have just written, which fills the corners: a single
// known node in the middle of a 5 by 5 raster grows to a level 3 by 3 block.
void CSimplexGrading::ExtendNaturalHeights()
{
    std::vector<double*> line;
    // Down, then up every column; each pass sees what the one before wrote.
    for (int pass = 0; pass < 2; ++pass) {
        for (int j = 0; j < m_columns; ++j) {
            line.clear();
            for (int i = 0; i < m_rows; ++i) line.push_back(&(*m_natural)[i][j]);
            if (pass == 0)
                ExtendFirst(line);
            else
                ExtendLast(line);
        }
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < m_rows; ++i) {
            line.clear();
            for (int j = 0; j < m_columns; ++j) line.push_back(&(*m_natural)[i][j]);
            if (pass == 0)
                ExtendFirst(line);
            else
                ExtendLast(line);
        }
    }
}

// Missing heights are copied as well, and any grading done so far is lost.
void CSimplexGrading::CopyHeights()
{
    if (!HasRaster()) return;
    for (int i = 0; i < m_rows; ++i)
        for (int j = 0; j < m_columns; ++j) D(i, j) = Z(i, j);
}

// Each line is copied out, graded as a profile and written back, so every line starts from what
// the lines before it left in the raster. The direction across is done first in a pass, and the
// columns then work on its result.
bool CSimplexGrading::Iterate(bool symmetric)
{
    if (!HasRaster()) return true;
    // The linear programme takes the place of the passes and symmetric plays no part. A solve that
    // fails without being cancelled still returns true.
    if (m_useSolver) {
        SolveGridModel();
        return !m_cancelled;
    }
    double lowest = -kNoValue, highest = kNoValue;
    double lo = 0.0, hi = 0.0;
    if (symmetric) {
        // Limits of -0.1 and 0.3 % give -0.003 to 0.003 in both directions; the Y limits are not
        // read. Setting all four switches is what makes both directions run below.
        const double g = std::max(std::fabs(m_maxXGrade), std::fabs(m_minXGrade)) / 100.0;
        lo = -g;
        hi = g;
        m_minXSet = m_minYSet = m_maxXSet = m_maxYSet = 1;
        m_minRLSet = m_maxRLSet = 0;
    }
    const bool across = m_minYSet || m_maxYSet, along = m_minXSet || m_maxXSet;
    // Grading one direction disturbs the other, so the two take turns five times. With a single
    // direition the lines do not affect each other and one pass is enough; with no limit set the
    // raster stays as it is.
    const int passes = across && along ? 5 : 1;

    // A cancelled run hands the raster back as it came.
    const Raster before = *m_design;
    auto cancel = [&] {
        *m_design = before;
        Status(kSimplexEscape);
        platform::CurrentPrompt().Message(kSimplexEscape);
        return false;
    };
    // A one-sided limit is paired with the least drainage grade (0.03 %) on
    // the side of the limit, or with a wide bound (500 %) on the other.
    auto defaults = [&](int minSet, double minGrade, int maxSet, double maxGrade) {
        if (minSet) lo = minGrade / 100.0;
        if (maxSet) hi = maxGrade / 100.0;
        // The limits that are set must be taken before this, since each default looks at the other
        // side. Only a maximum of 0.5 % gives 0.0003 to 0.005, only a maximum of -0.2 % gives -5
        // to -0.002, and only a minimum of 0.1 % gives 0.001 to 5. One of the two is set whenever
        // this is called, so no bound is left over from the other direction.
        if (!minSet) lo = hi > 0 ? 0.0003 : -5.0;
        if (!maxSet) hi = lo > 0 ? 5.0 : -0.0003;
        if (m_minRLSet) lowest = m_minRL;
        if (m_maxRLSet) highest = m_maxRL;
    };

    std::vector<double> chainages, heights, xs, ys;
    for (int p = 1; p <= passes; ++p) {
        if (IsCancelled()) return cancel();
        Status(Format(kSimplexIteration, p, passes));
        if (across) {
            if (!symmetric) defaults(m_minYSet, m_minYGrade, m_maxYSet, m_maxYGrade);
            for (int i = 0; i < m_rows; ++i) {
                if (IsCancelled()) return cancel();
                chainages.assign(static_cast<size_t>(m_columns), 0.0);
                heights.assign(static_cast<size_t>(m_columns), 0.0);
                xs.assign(static_cast<size_t>(m_columns), 0.0);
                ys.assign(static_cast<size_t>(m_columns), 0.0);
                for (int j = 0; j < m_columns; ++j) {
                    // Straight distance from the line's first node. It increases along the line,
                    // as GradeRow requires, because the nodes of a line lie in one direction.
                    chainages[j] = PointDistance(NX(i, 0), NY(i, 0), NX(i, j), NY(i, j));
                    heights[j] = D(i, j);
                    xs[j] = NX(i, j);
                    ys[j] = NY(i, j);
                }
                // The result is not tested: a profile that GradeRow refuses keeps its heights, and
                // the loop below writes the same values back.
                GradeRow(100.0, lowest, highest, lo, hi, 0, xs, ys, chainages, heights);
                for (int j = 0; j < m_columns; ++j)
                    D(i, j) = InterpolateProfile(chainages[j], chainages, heights);
            }
        }
        if (along) {
            if (!symmetric) defaults(m_minXSet, m_minXGrade, m_maxXSet, m_maxXGrade);
            for (int j = 0; j < m_columns; ++j) {
                if (IsCancelled()) return cancel();
                chainages.assign(static_cast<size_t>(m_rows), 0.0);
                heights.assign(static_cast<size_t>(m_rows), 0.0);
                xs.assign(static_cast<size_t>(m_rows), 0.0);
                ys.assign(static_cast<size_t>(m_rows), 0.0);
                for (int i = 0; i < m_rows; ++i) {
                    chainages[i] = PointDistance(NX(0, j), NY(0, j), NX(i, j), NY(i, j));
                    heights[i] = D(i, j);
                    xs[i] = NX(i, j);
                    ys[i] = NY(i, j);
                }
                // The columns take the X limits and start from the row heights of this same pass.
                GradeRow(100.0, lowest, highest, lo, hi, 0, xs, ys, chainages, heights);
                for (int i = 0; i < m_rows; ++i)
                    D(i, j) = InterpolateProfile(chainages[i], chainages, heights);
            }
        }
    }
    return true;
}

double CSimplexGrading::InterpolateProfile(double x, const std::vector<double>& c,
                                           const std::vector<double>& h)
{
    const size_t n = std::min(c.size(), h.size());
    if (n == 0) return 0.0;
    if (x < c[0]) return h[0];
    if (x > c[n - 1]) return h[n - 1];
    if (n == 1) return h[0];
    for (size_t k = 1; k < n; ++k) {
        if (std::fabs(x - c[k - 1]) < 0.001) return h[k - 1];
        if (std::fabs(x - c[k]) < 0.001) return h[k];
        if (c[k - 1] - 0.001 < x && x < c[k] + 0.001) {
            const double span = c[k] - c[k - 1];
            if (span == 0.0) return h[k - 1];
            return h[k - 1] + (h[k] - h[k - 1]) * (x - c[k - 1]) / span;
        }
    }
    // Not reached while the chainages ascend, since a position between the ends then falls into
    // one of the spans.
    return 0.0;
}

// Every node weighs the same, as each stands for an equal square of the raster. With differences
// 0.3 and -0.1 and a ratio of 150 %, the shift comes out at -0.14: the fill is then 0.16 and the
// cut 0.24, which is 1.5 times as much.
void CSimplexGrading::CorrectCutFill()
{
    if (!HasRaster()) return;
    Status(kSimplexCorrecting);
    // The nodes that count: design and natural both known. Each keeps its
    // design minus natural, so that a trial shift is measured without
    // touching the raster.
    std::vector<double> e;
    for (int i = 0; i < m_rows; ++i)
        for (int j = 0; j < m_columns; ++j)
            if (Known(D(i, j)) && Known(Z(i, j))) e.push_back(D(i, j) - Z(i, j));
    // Cut less the fill weighed by the ratio after a shift c; it falls as c
    // grows (the raster rises).
    const double r = m_ratio / 100.0;
    auto imbalance = [&](double c) {
        double cut = 0.0, fill = 0.0;
        for (double v : e) {
            const double d = v + c;
            // Differences within 0.001 count as neither cut nor fill.
            if (d > 0.001) fill += d;
            if (d < -0.001) cut -= d;
        }
        return cut - r * fill;
    };
    // Without a ratio the cut cannot be weighed against the fill: the raster
    // is left as it is. Otherwise the shift that balances is found by halving
    // between one that leaves every node in cut and one that leaves every
    // node in fill, so that the cut comes out at the ratio times the fill
    // rather than near it.
    if (!e.empty() && m_ratio > 0.0) {
        const auto [lowest, highest] = std::minmax_element(e.begin(), e.end());
        // The margin of 0.01 is wider than that 0.001 band, so the imbalance is sure to be
        // positive at lo and negative at hi. For the differences 0.3 and -0.1 the search starts
        // between -0.31 and 0.11.
        double lo = -*highest - 0.01, hi = -*lowest + 0.01;
        for (int k = 0; k < 200 && hi - lo > 1e-9; ++k) {
            // Too much cut means the raster must rise further, so the lower bound moves up.
            const double mid = 0.5 * (lo + hi);
            (imbalance(mid) > 0.0 ? lo : hi) = mid;
        }
        const double c = 0.5 * (lo + hi);
        // Missing nodes are shifted too, but 1e15 stays far above the limit for known heights.
        // Nodes with a design but no natural height move along although they were not weighed.
        for (int i = 0; i < m_rows; ++i)
            for (int j = 0; j < m_columns; ++j) D(i, j) += c;
    }
    Status(kSimplexCorrected);
}

// Scans for sinks, raises each just above its lowest neighbour and scans again until none is left.
// Nodes only rise, so neighbouring sinks lift each other step by step until the pond spills over
// its edge.
void CSimplexGrading::FillPonds()
{
    if (!HasRaster()) return;
    const double a = std::fabs(m_minXGrade), b = std::fabs(m_maxXGrade);
    // The flatter X limit sets the fall: -0.2 and 0.5 % at a spacing of 10 give a rise of 0.02 per
    // node. Anything steeper than 3 %, which includes limits left at 1e15, is replaced by 0.05 %.
    double g = (a < b ? a : b) / 100.0;
    if (g > 0.03) g = 0.0005;
    // The rise over one node spacing (the distance between the first nodes of
    // rows 0 and 1, whatever the raster's bearing).
    double spacing = 0.0;
    if (m_rows > 1) spacing = PointDistance(NX(0, 0), NY(0, 0), NX(1, 0), NY(1, 0));
    const double h = std::fabs(g * spacing);

    struct Sink {
        int column, row;
        double height;
    };
    std::vector<Sink> sinks;
    for (int iteration = 0; iteration < 10000; ++iteration) {
        sinks.clear();
        // The outermost rows and columns are left out, as their nodes lack a neighbour; they serve
        // as outlets and are not raised.
        for (int i = 1; i < m_rows - 1; ++i)
            for (int j = 1; j < m_columns - 1; ++j) {
                const double d = D(i, j);
                if (!Known(d)) continue;
                const double n[4] = {D(i, j - 1), D(i - 1, j), D(i + 1, j), D(i, j + 1)};
                bool sink = true;
                // A node drains when one neighbour lies lower by more than h - 0.001, or when one
                // is missing. The 0.001 keeps a node just raised to its neighbour plus h from
                // being taken for a sink again through rounding.
                for (double v : n)
                    if (!Known(v) || d > v + h - 0.001) sink = false;
                if (sink) sinks.push_back({j, i, d});
            }
        if (sinks.empty()) break;
        if (iteration % 100 == 0)
            Status(Format(kSimplexFilling, iteration, static_cast<int>(sinks.size())));
        // Stopping here keeps the nodes raised so far; unlike Iterate, nothing is put back.
        if (IsCancelled()) break;
        // Lowest first; sinks of one height in raster order (row by row, then
        // by column), the order they were found in.
        std::sort(sinks.begin(), sinks.end(), [](const Sink& l, const Sink& r) {
            // The order matters because a raised node changes the lowest neighbour of the sinks
            // after it. The ties are settled in full since std::sort does not keep equal elements
            // in place.
            if (l.height != r.height) return l.height < r.height;
            if (l.row != r.row) return l.row < r.row;
            return l.column < r.column;
        });
        for (const Sink& s : sinks) {
            const int i = s.row, j = s.column;
            // Read from the raster as it is now, with the sinks already raised in this round. With
            // a lowest neighbour at 10.00 and h at 0.02 a node at 9.95 goes to 10.02.
            double m = kNoValue;
            for (double v : {D(i - 1, j), D(i, j - 1), D(i + 1, j), D(i, j + 1)})
                if (v < m) m = v;
            D(i, j) = m + h;
        }
    }
}

// Gives 1e15 for a point outside the triangle. A missing corner can also make the result huge, so
// the caller accepts only heights below 1e10.
double CSimplexGrading::TriangleHeightAt(const double* x, const double* y, const double* z,
                                         double px, double py) const
{
    if (PointInPolygon(x, y, 3, px, py) == 0) return kNoValue;
    return Basetri::InterpolateHeight(px, py, x[0], y[0], z[0], x[1], y[1], z[1], x[2], y[2], z[2]);
}

// Each point is looked up in the raster's cells, each cell split into two triangles along its
// diagonal from (i, j) to (i + 1, j + 1). Points outside the tested outline keep the design height
// they have.
void CSimplexGrading::SetPointHeights(Basetri& surface)
{
    if (!m_points) return;
    std::vector<double> ox, oy;
    bool outlined = false;
    if (m_section != -1 && m_field) outlined = m_field->GetSectionOutline(m_section, ox, oy);
    if (outlined && ox.empty()) {
        platform::CurrentPrompt().Message(kSimplexFieldProblem);
        return;
    }
    // Without a section, or for section 0 without an outline, all points of the surface are taken.
    const bool tested = !(m_section == -1 || (m_section == 0 && ox.empty()));

    std::vector<std::int32_t> numbers;
    surface.GetSurfacePoints(numbers);
    // Sorted so that unique can drop repeated numbers and each point is searched for once; the
    // search may go through every cell.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    const bool raster = HasRaster();
    for (std::int32_t number : numbers) {
        const std::int32_t r = m_points->FindPoint(number, false);
        if (r < 0) continue;
        const double px = m_points->GetX(r), py = m_points->GetY(r);
        if (tested &&
            PointInPolygon(ox.data(), oy.data(), static_cast<int>(ox.size()), px, py) == 0)
            continue;
        // Without a usable raster both found and fallback stay at 1e15, so the point ends up with
        // no height.
        m_points->SetDesignHeight(r, static_cast<float>(kNoValue));
        double least = kNoValue, fallback = kNoValue, found = kNoValue;
        for (int j = 0; raster && j < m_columns - 1 && !Known(found); ++j)
            for (int i = 0; i < m_rows - 1; ++i) {
                const double tx[2][3] = {{NX(i, j), NX(i + 1, j), NX(i + 1, j + 1)},
                                         {NX(i, j), NX(i + 1, j + 1), NX(i, j + 1)}};
                const double ty[2][3] = {{NY(i, j), NY(i + 1, j), NY(i + 1, j + 1)},
                                         {NY(i, j), NY(i + 1, j + 1), NY(i, j + 1)}};
                const double tz[2][3] = {{D(i, j), D(i + 1, j), D(i + 1, j + 1)},
                                         {D(i, j), D(i + 1, j + 1), D(i, j + 1)}};
                for (int t = 0; t < 2; ++t) {
                    const double cx = (tx[t][0] + tx[t][1] + tx[t][2]) / 3.0;
                    const double cy = (ty[t][0] + ty[t][1] + ty[t][2]) / 3.0;
                    const double d = PointDistance(px, py, cx, cy);
                    // Done ahead of the box test below, because the fallback has to consider cells
                    // that do not hold the point.
                    if (d < least) {
                        least = d;
                        fallback = Basetri::InterpolateHeight(px, py, tx[t][0], ty[t][0], tz[t][0],
                                                              tx[t][1], ty[t][1], tz[t][1],
                                                              tx[t][2], ty[t][2], tz[t][2]);
                    }
                }
                const double cellX[4] = {NX(i, j), NX(i + 1, j), NX(i + 1, j + 1), NX(i, j + 1)};
                const double cellY[4] = {NY(i, j), NY(i + 1, j), NY(i + 1, j + 1), NY(i, j + 1)};
                const double minX = *std::min_element(cellX, cellX + 4);
                const double maxX = *std::max_element(cellX, cellX + 4);
                const double minY = *std::min_element(cellY, cellY + 4);
                const double maxY = *std::max_element(cellY, cellY + 4);
                // A cheap test that spares most cells the two polygon tests; the 0.001 lets points
                // on a cell's edge through.
                if (px < minX - 0.001 || px > maxX + 0.001 || py < minY - 0.001 ||
                    py > maxY + 0.001)
                    continue;
                for (int t = 0; t < 2; ++t) {
                    const double z = TriangleHeightAt(tx[t], ty[t], tz[t], px, py);
                    // A triangle without a usable height does not end the search: the other half
                    // and then the remaining cells are still tried.
                    if (z < kNoValueLimit) {
                        found = z;
                        break;
                    }
                }
                if (Known(found)) break;
            }
        const double height = Known(found) ? found : fallback;
        m_points->SetDesignHeight(r, static_cast<float>(height));
    }
}

// Names and values are emptied first, so a failed solve hands back nothing from an earlier one.
// True means an optimum was found and copied out.
bool CSimplexGrading::SolveModelText(const std::string& text, const char* suffix,
                                     std::vector<std::string>& names, std::vector<double>& values)
{
    m_cancelled = false;
    m_lastResult = -1;
    names.clear();
    values.clear();
    if (IsCancelled()) {
        m_cancelled = true;
        return false;
    }
    std::string error;
    const std::string path = WriteModelFile("simplex", suffix, text, &error);
    if (path.empty()) {
        platform::CurrentPrompt().Message(kSimplexUnreadable);
        return false;
    }
    CLpRun run;
    run.SetFileWait(std::chrono::milliseconds(10));
    run.Start(path, this);
    LpRunEnd end;
    // Cancelling does not leave the loop: the wait goes on until the run itself reports its end,
    // so the model file is not removed while the run is still going. The hook is called on the
    // caller's thread in every round, about every 2 ms, and holds up the polling for as long as it
    // takes.
    while ((end = run.Poll()) == LpRunEnd::Going) {
        if (IsCancelled()) run.Cancel();
        if (m_waitHook) m_waitHook();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    bool solved = false;
    if (end == LpRunEnd::ReadFailed) {
        platform::CurrentPrompt().Message(kSimplexUnreadable);
    } else {
        m_lastResult = run.ResultCode();
        // Both are needed: an abort result without the token set is an ordinary failure and not a
        // cancel by the user.
        m_cancelled = m_lastResult == kLpUserAbort && IsCancelled();
        if (end == LpRunEnd::Solved) {
            solved = true;
            const auto& n = run.ColumnNames();
            const auto& v = run.ColumnValues();
            // get_variables fills from position 0; the names are 1-based columns.
            names = n;
            // Cut to the number of names so that no value is left without one. Both lists are
            // copied here because Finish below drops the model.
            values.assign(v.begin(),
                          v.begin() + static_cast<std::ptrdiff_t>(std::min(v.size(), n.size())));
        }
    }
    run.Finish();  // drops the model and removes its file
    RemoveModelFile(path);
    return solved;
}

}  // namespace gridlp
