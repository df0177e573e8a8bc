// The linear programmes of raster grading, in lp_solve's LP format: the whole
// raster (grid model), one section's raster (section model), a set of
// surface triangles (triangle model) and one profile (row model).
//
// Every node or point k has a cut variable X<k> and a fill variable Y<k>;
// the graded height is the incoming height minus X plus the fill factor
// times Y. Grades are tied to slack variables: C (rising) and D (falling)
// along a raster row, E and F down a column. lp_solve's default lower bound
// of 0 holds every variable that a model does not bound.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "gridlp/LpGradingSupport.h"
#include "gridlp/SimplexGrading.h"
#include "platform/Prompt.h"

using core::kNoBearing;

namespace gridlp {

namespace {

// Appends printf-style text to the model being built. A line is first formatted into the stack
// buffer; one that does not fit is formatted again into a string of the measured length, so long
// rows are not cut off. If vsnprintf reports an error, text stays as it was.
void Add(std::string& text, const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    // n does not count the terminating zero, so the test must be strict: 1023 characters fit, 1024
    // do not.
    if (static_cast<size_t>(n) < sizeof buffer) {
        text.append(buffer, static_cast<size_t>(n));
        return;
    }
    // One extra character leaves room for the terminating zero that vsnprintf writes; the resize
    // below takes it off again.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf has used up args, so the list must be started again before a second
    // pass.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    big.resize(static_cast<size_t>(n));
    text += big;
}

// A grade limit in percent as the models take it: a fraction, an unset
// limit (1e15) becoming 1e13.
double Fraction(double percent)
{
    return percent / 100.0;
}

// The value of column X<k> / Y<k> into the lists at k (0 <= k < size).
void Collect(const std::vector<std::string>& names, const std::vector<double>& values, int offset,
             std::vector<double>& cut, std::vector<double>& fill)
{
    // The lists are sized by the caller and keep their values where no column matches, so callers
    // fill them with 0 beforehand. The offset is the number of the first column: 0 for the raster
    // models, 1 for the row model, where X1 belongs to index 0.
    for (size_t c = 0; c < names.size() && c < values.size(); ++c) {
        int number = 0;
        std::vector<double>* list = nullptr;
        if (support::PointColumn(names[c], 'X', number))
            list = &cut;
        else if (support::PointColumn(names[c], 'Y', number))
            list = &fill;
        // Slack columns and the like share the solution with X and Y and are passed over here.
        if (!list) continue;
        // Signed arithmetic lets a number below the offset come out negative and fail the range
        // test, instead of wrapping to a huge index.
        const long k = static_cast<long>(number) - offset;
        if (k >= 0 && static_cast<size_t>(k) < list->size())
            (*list)[static_cast<size_t>(k)] = values[c];
    }
}

}  // namespace

// ---- grid model ---------------------------------------------------------------------

bool CSimplexGrading::WriteGridModel(std::string& text) const
{
    // Builds the model in a fixed order: objective, one equation per pair of neighbouring known
    // nodes, limits on the slacks of those equations, and last the cut-to-fill balance. Node (i,
    // j) has the number i * C + j, which ApplyRasterSolution relies on to find its way back. After
    // a false return the text is not a usable model.
    text.clear();
    // The two spacings below are measured from node (0, 0) to its neighbours, so at least two rows
    // and two columns must exist.
    if (!HasRaster() || m_rows < 2 || m_columns < 2) return false;
    const int C = m_columns;
    // The ratio comes in percent and gets a band of 0.05 either side: 110 gives r = 1.10, rlo =
    // 1.05 and rhi = 1.15.
    const double r = m_ratio / 100.0, rlo = r - 0.05, rhi = r + 0.05;
    const double minX = Fraction(m_minXGrade), maxX = Fraction(m_maxXGrade);
    const double minY = Fraction(m_minYGrade), maxY = Fraction(m_maxYGrade);
    int n = 1;

    bool any = false;
    // The objective sums the cut of the known nodes with equal weight. Fill carries no cost of its
    // own; it is held by the balance row at the end.
    text = "min:";
    for (int i = 0; i < m_rows; ++i)
        for (int j = 0; j < C; ++j)
            if (Known(D(i, j))) {
                Add(text, " X%d", i * C + j);
                any = true;
            }
    text += ";\n";
    if (!any) return false;

    // One spacing stands for all pairs along the rows, so the raster has to be evenly spaced in
    // that direction.
    double s = PointDistance(NX(0, 0), NY(0, 0), NX(0, 1), NY(0, 1));
    for (int i = 0; i < m_rows; ++i)
        for (int j = 0; j + 1 < C; ++j) {
            // A pair with an unknown node gets no equation, so grades are not carried across a gap
            // in the raster.
            if (!Known(D(i, j)) || !Known(D(i, j + 1))) continue;
            const int k = i * C + j;
            // The equation says that the graded difference equals spacing times grade, rearranged
            // to leave the incoming difference v on the right. With v = 0.5, a spacing of 10 and
            // neither cut nor fill, it reads 10 * C = 0.5, so C = 0.05.
            const double v = D(i, j + 1) - D(i, j);
            // The Y limits govern the direction along a row, the X limits the one down a column.
            // If the limits allow no falling grade, C alone is used; if they allow no rising one,
            // D alone; otherwise the grade is C - D. The small tolerance keeps a limit of zero on
            // the one-sided branch.
            if (minY > -1e-9)
                Add(text, "ROW%d: -X%d +X%d + %.3f Y%d - %.3f Y%d + %.3f C%d = %8.6f;\n", n++, k,
                    k + 1, r, k, r, k + 1, s, k, v);
            else if (maxY < 1e-9)
                Add(text, "ROW%d: -X%d +X%d + %.3f Y%d - %.3f Y%d - %.3f D%d = %8.6f;\n", n++, k,
                    k + 1, r, k, r, k + 1, s, k, v);
            else
                Add(text, "ROW%d: -X%d +X%d + %.3f Y%d - %.3f Y%d + %.3f C%d - %.3f D%d = %8.6f;\n",
                    n++, k, k + 1, r, k, r, k + 1, s, k, s, k, v);
        }
    // From here on s is the spacing between rows, which may differ from the spacing along a row.
    s = PointDistance(NX(0, 0), NY(0, 0), NX(1, 0), NY(1, 0));
    for (int i = 0; i + 1 < m_rows; ++i)
        for (int j = 0; j < C; ++j) {
            if (!Known(D(i, j)) || !Known(D(i + 1, j))) continue;
            // b is the node one row down. The slacks E and F take the number of the upper node, a.
            const int a = i * C + j, b = a + C;
            const double v = D(i + 1, j) - D(i, j);
            if (minX > -1e-9)
                Add(text, "ROW%d: -X%d +X%d + %.3f Y%d - %.3f Y%d + %.3f E%d = %8.6f;\n", n++, a, b,
                    r, a, r, b, s, a, v);
            else if (maxX < 1e-9)
                Add(text, "ROW%d: -X%d +X%d + %.3f Y%d - %.3f Y%d - %.3f F%d = %8.6f;\n", n++, a, b,
                    r, a, r, b, s, a, v);
            else
                Add(text, "ROW%d: -X%d +X%d + %.3f Y%d - %.3f Y%d + %.3f E%d - %.3f F%d = %8.6f;\n",
                    n++, a, b, r, a, r, b, s, a, s, a, v);
        }
    // The limits repeat the known-node test and the three-way choice of the grade equations. Both
    // places must change together, or a limit would apply to a slack that no equation uses, or a
    // slack would go without its limit.
    for (int i = 0; i < m_rows; ++i)
        for (int j = 0; j + 1 < C; ++j) {
            if (!Known(D(i, j)) || !Known(D(i, j + 1))) continue;
            const int k = i * C + j;
            if (minY > -1e-9) {
                Add(text, "ROW%d: C%d >= %8.6f;\n", n++, k, minY);
                Add(text, "ROW%d: C%d <= %8.6f;\n", n++, k, maxY);
            } else if (maxY < 1e-9) {
                // D holds the size of a fall, so the limits change sign and swap roles: grades
                // from -0.03 to -0.01 become D <= 0.03 and D >= 0.01.
                Add(text, "ROW%d: D%d <= %8.6f;\n", n++, k, -minY);
                Add(text, "ROW%d: D%d >= %8.6f;\n", n++, k, -maxY);
            } else {
                Add(text, "ROW%d: C%d >= 0.0;\n", n++, k);
                Add(text, "ROW%d: C%d <= %8.6f;\n", n++, k, maxY);
                Add(text, "ROW%d: D%d <= %8.6f;\n", n++, k, -minY);
                Add(text, "ROW%d: D%d >= 0.0;\n", n++, k);
            }
        }
    for (int i = 0; i + 1 < m_rows; ++i)
        for (int j = 0; j < C; ++j) {
            if (!Known(D(i, j)) || !Known(D(i + 1, j))) continue;
            const int a = i * C + j;
            if (minX > -1e-9) {
                Add(text, "ROW%d: E%d >= %8.6f;\n", n++, a, minX);
                Add(text, "ROW%d: E%d <= %8.6f;\n", n++, a, maxX);
            } else if (maxX < 1e-9) {
                Add(text, "ROW%d: F%d <= %8.6f;\n", n++, a, -minX);
                Add(text, "ROW%d: F%d >= %8.6f;\n", n++, a, -maxX);
            } else {
                Add(text, "ROW%d: E%d >= 0.0;\n", n++, a);
                Add(text, "ROW%d: E%d <= %8.6f;\n", n++, a, maxX);
                Add(text, "ROW%d: F%d <= %8.6f;\n", n++, a, -minX);
                Add(text, "ROW%d: F%d >= 0.0;\n", n++, a);
            }
        }
    Add(text, "ROW%d: R >= %8.3f;\n", n++, rlo);
    Add(text, "ROW%d: R <= %8.3f;\n", n++, rhi);
    // Balance row: total cut less rlo times total fill must not be negative. With rlo = 1.05, a
    // fill of 100 needs a cut of at least 105. There is no upper row here, unlike in the section
    // model.
    Add(text, "ROW%d:", n++);
    for (int i = 0; i < m_rows; ++i)
        for (int j = 0; j + 1 < C; ++j)
            if (Known(D(i, j))) {
                const int k = i * C + j;
                // The sign depends on the node number, not on what has been written: if node 0 is
                // unknown, the first term simply starts with a plus.
                text += k == 0 ? " " : " +";
                Add(text, "X%d", k);
            }
    for (int i = 0; i < m_rows; ++i)
        for (int j = 0; j + 1 < C; ++j)
            if (Known(D(i, j))) Add(text, " -%.3f Y%d", rlo, i * C + j);
    text += " >= 0;\n";
    return true;
}

// Turns the solved columns back into raster values; the grid and the section model both end here.
// A node without a column in the solution keeps a cut and fill of 0 and so takes the plain Z
// value.
void CSimplexGrading::ApplyRasterSolution(const std::vector<std::string>& names,
                                          const std::vector<double>& values)
{
    const size_t nodes = static_cast<size_t>(m_rows) * static_cast<size_t>(m_columns);
    std::vector<double> cut(nodes, 0.0), fill(nodes, 0.0);
    Collect(names, values, 0, cut, fill);
    // This must be the same factor that the writer put before Y in the grade equations, otherwise
    // the solved grades would not come out in the raster.
    const double r = m_ratio / 100.0;
    // Every column takes its solution: the nodes of the last column take part
    // in the grade rows, and their grades hold only with their own values.
    for (int i = 0; i < m_rows; ++i)
        for (int j = 0; j < m_columns; ++j) {
            const size_t k =
                static_cast<size_t>(i) * static_cast<size_t>(m_columns) + static_cast<size_t>(j);
            D(i, j) = Z(i, j) + r * fill[k] - cut[k];
        }
}

// Writes, solves and applies the grid model. The raster is changed only by the last step, after a
// successful solve, so a model that cannot be written or solved leaves it as it was.
bool CSimplexGrading::SolveGridModel()
{
    m_cancelled = false;
    std::string text;
    if (!WriteGridModel(text)) return false;
    std::vector<std::string> names;
    std::vector<double> values;
    if (!SolveModelText(text, "job.lpx", names, values)) return false;
    ApplyRasterSolution(names, values);
    return true;
}

// ---- section model -----------------------------------------------------------------

bool CSimplexGrading::WriteSectionModel(std::string& text) const
{
    // Differs from the grid model in three ways: both slacks of a direction appear in every grade
    // equation, the interior nodes get an extra variable Z<k> that is rewarded in the objective,
    // and the balance is limited from above as well as below. Node numbering is the same, so the
    // solution is applied by the same method.
    text.clear();
    // Two columns are enough. A raster of a single row is accepted and yields no equations down
    // the columns.
    if (!HasRaster() || m_columns < 2) return false;
    const int R = m_rows, C = m_columns;
    const double r = m_ratio / 100.0, rlo = r - 0.05, rhi = r + 0.05;
    // The magnitudes of the X limits, still in percent; they are divided by 100 where they are
    // written. They serve all four slacks, and the Y limits are not read here.
    const double gmin = std::fabs(m_minXGrade), gmax = std::fabs(m_maxXGrade);
    // True for a known node whose four direct neighbours are known too. The index tests come first
    // so that the neighbours are not looked up outside the raster. With fewer than three rows or
    // columns no node qualifies, and the model has no Z variables.
    auto inner = [&](int i, int j) {
        return i > 0 && i < R - 1 && j > 0 && j < C - 1 && Known(D(i, j)) && Known(D(i, j + 1)) &&
               Known(D(i, j - 1)) && Known(D(i + 1, j)) && Known(D(i - 1, j));
    };
    int n = 1;
    bool any = false;
    text = "min:";
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j)
            if (Known(D(i, j))) {
                Add(text, " X%d", i * C + j);
                any = true;
            }
    // Subtracting Z<k> in a minimisation pushes it upwards, against the limits written for it
    // further down.
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j)
            if (inner(i, j)) Add(text, " -Z%d", i * C + j);
    text += ";\n";
    if (!any) return false;

    // The spacing along a row is also used for the equations down a column, so this model needs a
    // raster with square cells.
    const double s = PointDistance(NX(0, 0), NY(0, 0), NX(0, 1), NY(0, 1));
    for (int i = 0; i < R; ++i)
        for (int j = 0; j + 1 < C; ++j) {
            const int k = i * C + j;
            if (Known(D(i, j)) && Known(D(i, j + 1)))
                Add(text, "ROW%d: -X%d +X%d + %.3f Y%d - %.3f Y%d + %.3f C%d - %.3f D%d = %8.6f;\n",
                    n++, k, k + 1, r, k, r, k + 1, s, k, s, k, D(i, j + 1) - D(i, j));
            if (i < R - 1 && Known(D(i, j)) && Known(D(i + 1, j))) {
                const int b = k + C;
                Add(text, "ROW%d: -X%d +X%d + %.3f Y%d - %.3f Y%d + %.3f E%d - %.3f F%d = %8.6f;\n",
                    n++, k, b, r, k, r, b, s, k, s, k, D(i + 1, j) - D(i, j));
            }
        }
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j) {
            if (!inner(i, j)) continue;
            const int k = i * C + j;
            // The node and its four neighbours each put one ceiling on Z<k>. Since the objective
            // pushes Z up, it comes to rest at the lowest of the five.
            const int around[5][2] = {{i, j}, {i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
            for (const auto& a : around) {
                const int m = a[0] * C + a[1];
                Add(text, "ROW%d: Z%d -X%d +Y%d <= %.6f;\n", n++, k, m, m, D(a[0], a[1]));
            }
        }
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j) {
            if (!Known(D(i, j))) continue;
            const int k = i * C + j;
            Add(text, "ROW%d: C%d >= %.6f;\n", n++, k, gmin / 100.0);
            Add(text, "ROW%d: C%d <= %.6f;\n", n++, k, gmax / 100.0);
            Add(text, "ROW%d: D%d >= %.6f;\n", n++, k, gmin / 100.0);
            Add(text, "ROW%d: D%d <= %.6f;\n", n++, k, gmax / 100.0);
            Add(text, "ROW%d: E%d >= %.6f;\n", n++, k, gmin / 100.0);
            Add(text, "ROW%d: E%d <= %.6f;\n", n++, k, gmax / 100.0);
            Add(text, "ROW%d: F%d >= %8.6f;\n", n++, k, gmin / 100.0);
            Add(text, "ROW%d: F%d <= %.6f;\n", n++, k, gmax / 100.0);
        }
    Add(text, "ROW%d: R >= %8.3f;\n", n++, rlo);
    Add(text, "ROW%d: R <= %8.3f;\n", n++, rhi);
    // The two passes enclose the balance: total cut lies between rlo and rhi times total fill.
    // With a ratio of 110 and a fill of 200, the cut must lie between 210 and 230. A solution
    // without any cut or fill meets both rows.
    for (int pass = 0; pass < 2; ++pass) {
        const double ratio = pass == 0 ? rlo : rhi;
        Add(text, "ROW%d:", n++);
        for (int i = 0; i < R; ++i)
            for (int j = 0; j + 1 < C; ++j)
                if (Known(D(i, j))) {
                    const int k = i * C + j;
                    text += k == 0 ? " " : " +";
                    Add(text, "X%d", k);
                }
        for (int i = 0; i < R; ++i)
            for (int j = 0; j + 1 < C; ++j)
                if (Known(D(i, j))) Add(text, " -%.3f Y%d", ratio, i * C + j);
        text += pass == 0 ? " >= 0;\n" : " <= 0;\n";
    }
    return true;
}

// Same course as SolveGridModel, under the same job name; the raster is written only once a
// solution has been found.
bool CSimplexGrading::SolveSectionModel()
{
    m_cancelled = false;
    std::string text;
    if (!WriteSectionModel(text)) return false;
    std::vector<std::string> names;
    std::vector<double> values;
    if (!SolveModelText(text, "job.lpx", names, values)) return false;
    ApplyRasterSolution(names, values);
    return true;
}

// ---- triangle model ----------------------------------------------------------------

bool CSimplexGrading::WriteTriangleModel(double minYGrade, double maxYGrade, double minXGrade,
                                         double maxXGrade, double turn,
                                         const std::vector<std::uint32_t>& points,
                                         const std::vector<std::uint32_t>& cornerA,
                                         const std::vector<std::uint32_t>& cornerB,
                                         const std::vector<std::uint32_t>& cornerC,
                                         std::string& text) const
{
    // Treats each triangle as a plane. The corners are first turned into the grading direction,
    // then the slope of the plane along each turned axis is written as a linear expression in the
    // corners' cuts and fills. X and Y columns carry point numbers, while slack columns carry the
    // index of the triangle in tris, which differs from the input index once a triangle has been
    // dropped.
    text.clear();
    if (!m_points) return false;
    const double minY = Fraction(minYGrade), maxY = Fraction(maxYGrade);
    const double minX = Fraction(minXGrade), maxX = Fraction(maxXGrade);
    // The second direction is limited only when both of its limits are set. Otherwise the E and F
    // equations and bounds are all left out.
    const bool along = std::fabs(minXGrade) < kNoValueLimit && std::fabs(maxXGrade) < kNoValueLimit;
    // The balance is centred on 1 here and m_ratio is not read; accordingly Y enters the grade
    // rows, and later the design heights, without a factor.
    const double rlo = 1.0 - 0.05, rhi = 1.0 + 0.05;

    // The coordinates are the turned ones. w is a third of the area, the share of each corner; D
    // is twice the signed area, its sign following the order of the corners.
    struct Tri {
        int a, b, c;
        double x[3], y[3], z[3], w, D;
    };
    std::vector<Tri> tris;
    // Should the corner lists differ in length, the surplus entries are ignored.
    const size_t count = std::min({cornerA.size(), cornerB.size(), cornerC.size()});
    double pivotX = 0.0, pivotY = 0.0;
    bool pivot = false;
    for (size_t t = 0; t < count; ++t) {
        Tri tri{};
        tri.a = static_cast<int>(cornerA[t]);
        tri.b = static_cast<int>(cornerB[t]);
        tri.c = static_cast<int>(cornerC[t]);
        const int numbers[3] = {tri.a, tri.b, tri.c};
        bool found = true;
        for (int k = 0; k < 3; ++k) {
            const std::int32_t r = m_points->FindPoint(numbers[k], false);
            if (r < 0) {
                found = false;
                break;
            }
            tri.x[k] = m_points->GetX(r);
            tri.y[k] = m_points->GetY(r);
            tri.z[k] = m_points->GetHeight(r);
        }
        // A triangle with a corner missing from the point database is left out as a whole.
        if (!found) continue;
        if (!pivot) {
            // The pivot is corner A of the first triangle.
            pivotX = tri.x[0];
            pivotY = tri.y[0];
            pivot = true;
        }
        // Turns the corner about the pivot by lowering its bearing by turn, so that a line with
        // bearing turn ends up at bearing 0. Distances are kept, so areas and slopes are too. The
        // one pivot serves all triangles.
        for (int k = 0; k < 3; ++k) {
            const double beta = PointBearing(pivotX, pivotY, tri.x[k], tri.y[k]);
            const double delta = PointDistance(pivotX, pivotY, tri.x[k], tri.y[k]);
            double dx = 0.0, dy = 0.0;
            // The pivot itself has no bearing; its offset stays at zero and it remains in place.
            if (beta != kNoBearing) PolarOffset(beta - turn, delta, &dx, &dy);
            tri.x[k] = pivotX + dx;
            tri.y[k] = pivotY + dy;
        }
        const double a = PointDistance(tri.x[0], tri.y[0], tri.x[1], tri.y[1]);
        const double b = PointDistance(tri.x[1], tri.y[1], tri.x[2], tri.y[2]);
        const double c = PointDistance(tri.x[2], tri.y[2], tri.x[0], tri.y[0]);
        // Area from the three side lengths: sides of 3, 4 and 5 give sp = 6, q = 36, an area of 6
        // and w = 2. For a very thin triangle rounding can push q just below zero, which the test
        // below turns into an area of 0 instead of a failed root.
        const double sp = (a + b + c) / 2.0;
        const double q = sp * (sp - a) * (sp - b) * (sp - c);
        tri.w = (q > 0 ? std::sqrt(q) : 0.0) / 3.0;
        tri.D = (tri.x[1] - tri.x[0]) * (tri.y[2] - tri.y[0]) -
                (tri.y[1] - tri.y[0]) * (tri.x[2] - tri.x[0]);
        // A triangle without area has no grade: its rows would divide by 0.
        if (std::fabs(tri.D) < 1e-9) continue;
        tris.push_back(tri);
    }
    if (tris.empty()) return false;

    int n = 1;
    text = "min: ";
    // Cut is weighted by area, so the objective stands for volume rather than a count of points. A
    // corner shared by several triangles gets a term from each of them.
    for (size_t t = 0; t < tris.size(); ++t) {
        text += t == 0 ? " " : " +";
        Add(text, " %.6f X%d +%.6f X%d +%.6f X%d ", tris[t].w, tris[t].a, tris[t].w, tris[t].b,
            tris[t].w, tris[t].c);
    }
    text += ";\n";
    // Writes one slope equation. K is the negated slope of the incoming plane, and p, q and u are
    // the factors of the heights at corners C, B and A within it, so cut and fill enter with the
    // same factors. The sum plus the rising slack less the falling one is 0, which makes up - down
    // equal to the graded slope.
    auto gradeRow = [&](const Tri& tr, int t, double p, double q, double u, double K, double lo,
                        double hi, char up, char down) {
        const char* head =
            "ROW%d: -%.6f X%d + %.6f Y%d - %.6f X%d + %.6f Y%d - %.6f X%d + %.6f Y%d + %.6f";
        Add(text, head, n++, p, tr.c, p, tr.c, q, tr.b, q, tr.b, u, tr.a, u, tr.a, K);
        if (lo > -1e-9)
            Add(text, " + %c%d  = 0.0;\n", up, t);
        else if (hi < 1e-9)
            Add(text, " - %c%d  = 0.0;\n", down, t);
        else
            Add(text, " + %c%d - %c%d  = 0.0;\n", up, t, down, t);
    };
    for (size_t i = 0; i < tris.size(); ++i) {
        const Tri& tr = tris[i];
        const int t = static_cast<int>(i);
        const double xA = tr.x[0], yA = tr.y[0], zA = tr.z[0], xB = tr.x[1], yB = tr.y[1],
                     zB = tr.z[1], xC = tr.x[2], yC = tr.y[2], zC = tr.z[2], D = tr.D;
        // Slope along the turned y axis. For corners (0, 0), (10, 0) and (0, 10) with heights 0, 0
        // and 1, D is 100 and K = -10 * 1 / 100 = -0.1, so the slack C comes out as 0.1. Reversing
        // the corner order flips numerator and D alike and leaves the slope unchanged.
        gradeRow(tr, t, (xA - xB) / D, (xC - xA) / D, (xB - xC) / D,
                 ((xB - xC) * zA + (xC - xA) * zB + (xA - xB) * zC) / D, minY, maxY, 'C', 'D');
        // The same expression with the roles of x and y exchanged gives the slope along the turned
        // x axis.
        if (along)
            gradeRow(tr, t, (yB - yA) / D, (yA - yC) / D, (yC - yB) / D,
                     ((yC - yB) * zA + (yA - yC) * zB + (yB - yA) * zC) / D, minX, maxX, 'E', 'F');
    }
    for (std::uint32_t p : points) {
        Add(text, "X%d >= 0.0;\n", static_cast<int>(p));
        Add(text, "Y%d >= 0.0;\n", static_cast<int>(p));
    }
    // These relations have no ROW label, so lp_solve reads them as bounds on the variable and not
    // as constraint rows. The choice of slacks must match the one in gradeRow.
    for (size_t i = 0; i < tris.size(); ++i) {
        const int t = static_cast<int>(i);
        if (minY > -1e-9) {
            Add(text, "C%d >= %.6f;\n", t, minY);
            Add(text, "C%d <= %.6f;\n", t, maxY);
        } else if (maxY < 1e-9) {
            Add(text, "D%d >= %.6f;\n", t, -maxY);
            Add(text, "D%d <= %.6f;\n", t, -minY);
        } else {
            Add(text, "C%d >= 0.0;\n", t);
            Add(text, "C%d <= %.6f;\n", t, maxY);
            Add(text, "D%d <= %.6f;\n", t, -minY);
            Add(text, "D%d >= 0.0;\n", t);
        }
        if (!along) continue;
        if (minX > -1e-9) {
            Add(text, "E%d >= %.6f;\n", t, minX);
            Add(text, "E%d <= %.6f;\n", t, maxX);
        } else if (maxX < 1e-9) {
            Add(text, "F%d >= %.6f;\n", t, -maxX);
            Add(text, "F%d <= %.6f;\n", t, -minX);
        } else {
            Add(text, "E%d >= 0.0;\n", t);
            Add(text, "E%d <= %.6f;\n", t, maxX);
            Add(text, "F%d <= %.6f;\n", t, -minX);
            Add(text, "F%d >= 0.0;\n", t);
        }
    }
    // Both ratio rows weigh each triangle's corners by its area.
    for (int pass = 0; pass < 2; ++pass) {
        const double ratio = pass == 0 ? rlo : rhi;
        Add(text, "ROW%d:", n++);
        for (size_t t = 0; t < tris.size(); ++t) {
            const Tri& tr = tris[t];
            text += t == 0 ? " " : " +";
            Add(text, " %.6f X%d -%.6f Y%d +%.6f X%d -%.6f Y%d +%.6f X%d -%.6f Y%d", tr.w, tr.a,
                tr.w * ratio, tr.a, tr.w, tr.b, tr.w * ratio, tr.b, tr.w, tr.c, tr.w * ratio, tr.c);
        }
        text += pass == 0 ? " >= 0;\n" : " <= 0;\n";
    }
    return true;
}

// Solves the triangle model and stores the result as design heights; the heights it started from
// are read but not overwritten here. Grade limits are in percent, as for the raster models.
bool CSimplexGrading::SolveTriangleModel(double, double minYGrade, double maxYGrade,
                                         double minXGrade, double maxXGrade, double, double turn,
                                         const std::vector<std::uint32_t>& points,
                                         const std::vector<std::uint32_t>& cornerA,
                                         const std::vector<std::uint32_t>& cornerB,
                                         const std::vector<std::uint32_t>& cornerC)
{
    m_cancelled = false;
    std::string text;
    if (!WriteTriangleModel(minYGrade, maxYGrade, minXGrade, maxXGrade, turn, points, cornerA,
                            cornerB, cornerC, text))
        return false;
    std::vector<std::string> names;
    std::vector<double> values;
    if (!SolveModelText(text, "trijob.lpx", names, values)) {
        // The message is kept for a solver run that ended without an optimum; a cancelled run or a
        // negative m_lastResult returns without it.
        if (!m_cancelled && m_lastResult >= 0) platform::CurrentPrompt().Message(kSimplexNoOptimal);
        return false;
    }
    // m_points can be used without a test from here on, because WriteTriangleModel has already
    // returned false if it is null.
    const size_t records = static_cast<size_t>(std::max<std::int32_t>(0, m_points->GetCount()));
    std::vector<double> cut(records, 0.0), fill(records, 0.0);
    // Collect does not fit here: these columns carry point numbers, which FindPoint has to
    // translate into record indices first.
    for (size_t c = 0; c < names.size() && c < values.size(); ++c) {
        int number = 0;
        const bool isCut = support::PointColumn(names[c], 'X', number);
        if (!isCut && !support::PointColumn(names[c], 'Y', number)) continue;
        const std::int32_t r = m_points->FindPoint(number, false);
        if (r < 0) continue;
        if (static_cast<size_t>(r) >= records) {
            platform::CurrentPrompt().Message(isCut ? kSimplexCutsIndex : kSimplexFillsIndex);
            continue;
        }
        (isCut ? cut : fill)[static_cast<size_t>(r)] = values[c];
    }
    // Every listed point that is found gets a design height. One that belongs to no solved
    // triangle has a cut and fill of 0 and takes its incoming height.
    for (std::uint32_t p : points) {
        const std::int32_t r = m_points->FindPoint(static_cast<std::int32_t>(p), false);
        if (r < 0) continue;
        const double h =
            m_points->GetHeight(r) - cut[static_cast<size_t>(r)] + fill[static_cast<size_t>(r)];
        m_points->SetDesignHeight(r, static_cast<float>(h));
    }
    return true;
}

// ---- row model ---------------------------------------------------------------------

bool CSimplexGrading::WriteRowModel(double gmin, double gmax, const std::vector<double>& c,
                                    const std::vector<double>& h, std::string& text) const
{
    // Works on a profile of points at even spacing. Unlike the other writers it takes gmin and
    // gmax as they are, without Fraction, so they must be fractions already: 0.02 for two percent.
    text.clear();
    // If the lists differ in length, the shorter one sets the number of points. SolveRowModel uses
    // the same rule, so its indices agree with the column numbers.
    const int n = static_cast<int>(std::min(c.size(), h.size()));
    if (n < 2) return false;
    // The band is half as wide as in the raster models: a ratio of 110 gives 1.075 to 1.125.
    const double r = m_ratio / 100.0, rlo = r - 0.025, rhi = r + 0.025;
    // The first step stands for all of them, so the chainages have to be evenly spaced.
    const double s = c[1] - c[0];
    int row = 1;
    bool any = false;
    text = "min:";
    for (int k = 0; k < n; ++k)
        if (Known(h[k])) {
            // Columns are numbered from 1 here, so point k has X<k+1>. SolveRowModel passes the
            // matching offset of 1 to Collect.
            Add(text, " X%d", k + 1);
            any = true;
        }
    text += ";\n";
    if (!any) return false;
    for (int k = 0; k + 1 < n; ++k) {
        if (!Known(h[k]) || !Known(h[k + 1])) continue;
        const double v = h[k + 1] - h[k];
        // The same three-way choice as in the grid model; the slack takes the number of the left
        // point of the pair.
        if (gmin > -1e-9)
            Add(text, "ROW%d: -X%d +X%d + %.3f Y%d - %8.3f Y%d + %.3f C%d = %8.3f;\n", row++, k + 1,
                k + 2, r, k + 1, r, k + 2, s, k + 1, v);
        else if (gmax < 1e-9)
            Add(text, "ROW%d: -X%d +X%d + %.3f Y%d - %.3f Y%d - %.3f D%d = %8.3f;\n", row++, k + 1,
                k + 2, r, k + 1, r, k + 2, s, k + 1, v);
        else
            Add(text, "ROW%d: -X%d +X%d + %.3f Y%d - %.3f Y%d + %.3f C%d - %.3f D%d = %8.3f;\n",
                row++, k + 1, k + 2, r, k + 1, r, k + 2, s, k + 1, s, k + 1, v);
    }
    // Limits are written for each known point but the last, even if its right neighbour is
    // unknown. Such a slack occurs in no grade equation and does not influence the heights.
    for (int k = 0; k + 1 < n; ++k) {
        if (!Known(h[k])) continue;
        const int v = k + 1;
        if (gmin > -1e-9) {
            Add(text, "ROW%d: C%d >= %8.6f;\n", row++, v, gmin);
            Add(text, "ROW%d: C%d <= %8.6f;\n", row++, v, gmax);
        } else if (gmax < 1e-9) {
            Add(text, "ROW%d: D%d <= %8.6f;\n", row++, v, -gmin);
            Add(text, "ROW%d: D%d >= %8.6f;\n", row++, v, -gmax);
        } else {
            Add(text, "ROW%d: C%d >= 0.0;\n", row++, v);
            Add(text, "ROW%d: C%d <= %8.6f;\n", row++, v, gmax);
            Add(text, "ROW%d: D%d <= %8.6f;\n", row++, v, -gmin);
            Add(text, "ROW%d: D%d >= 0.0;\n", row++, v);
        }
    }
    Add(text, "ROW%d: R >= %8.3f;\n", row++, rlo);
    Add(text, "ROW%d: R <= %8.3f;\n", row++, rhi);
    // As in the section model, one row limits the total cut from below and one from above, here
    // over all known points of the profile.
    for (int pass = 0; pass < 2; ++pass) {
        const double ratio = pass == 0 ? rlo : rhi;
        Add(text, "ROW%d:", row++);
        for (int k = 0; k < n; ++k)
            if (Known(h[k])) {
                text += k == 0 ? " " : " +";
                Add(text, "X%d", k + 1);
            }
        for (int k = 0; k < n; ++k)
            if (Known(h[k])) Add(text, " -%.3f Y%d", ratio, k + 1);
        text += pass == 0 ? " >= 0;\n" : " <= 0;\n";
    }
    return true;
}

// heights is both input and output. It is overwritten only after a successful solve, so on false
// the caller still has the incoming profile.
bool CSimplexGrading::SolveRowModel(double minGrade, double maxGrade,
                                    const std::vector<double>& chainages,
                                    std::vector<double>& heights)
{
    m_cancelled = false;
    std::string text;
    if (!WriteRowModel(minGrade, maxGrade, chainages, heights, text)) return false;
    std::vector<std::string> names;
    std::vector<double> values;
    if (!SolveModelText(text, "row.lpx", names, values)) return false;
    const size_t n = std::min(chainages.size(), heights.size());
    std::vector<double> cut(n, 0.0), fill(n, 0.0);
    Collect(names, values, 1, cut, fill);
    const double r = m_ratio / 100.0;
    // An unknown height has no columns and therefore keeps its value. With a ratio of 110, a fill
    // of 0.2 lifts a height of 50.0 to 50.22, while a cut of 0.3 lowers it to 49.7.
    for (size_t k = 0; k < n; ++k) heights[k] = heights[k] + r * fill[k] - cut[k];
    return true;
}

}  // namespace gridlp
