/*
 * Turns a section grading input into the text of a linear program. Run calls the writing steps in
 * a fixed order; they append to one string and number rows from one shared counter. GetGradeLimits
 * supplies the percent ranges that decide which grade rows exist and how their slack variables are
 * bounded. A row and its bounds come from separate steps, which agree only because both derive the
 * slack's name from the same range and index.
 */
#include "gridlp/SectionModel.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace gridlp {

namespace {

// Formats into a stack buffer first and, if the returned length does not fit, again into a string
// of that size, so long rows are not cut off. 1023 characters still fit; 1024 need the second pass
// because of the terminating null. A formatting error gives an empty string.
std::string Format(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf has used up the argument list, so it must be started again.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    big.resize(static_cast<size_t>(n));
    return big;
}

// Catches the -20 to 20 that callers preset before GetGradeLimits. A one-sided limit stays a real
// one: a minimum of 1 alone gives 1 to 20, and its low end fails the test.
bool Unconstrained(double lo, double hi)
{
    return lo < -19 && hi > 19;
}
bool Unusable(double lo, double hi)
{
    return std::fabs(lo) > 1000 && std::fabs(hi) > 1000;
}

// Twice the signed plan area below this: the triangle has no grade.
constexpr double kDegenerate = 1e-9;

double HeronArea(const double* x, const double* y)
{
    double a = std::hypot(x[1] - x[0], y[1] - y[0]);
    double b = std::hypot(x[2] - x[1], y[2] - y[1]);
    double c = std::hypot(x[0] - x[2], y[0] - y[2]);
    double s = (a + b + c) / 2;
    double q = s * (s - a) * (s - b) * (s - c);
    // Rounding can push the product below zero for a sliver, and its root would be NaN.
    return q > 0 ? std::sqrt(q) : 0.0;
}

double TwiceArea(const CsTriangle& t)
{
    return (t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.y[1] - t.y[0]) * (t.x[2] - t.x[0]);
}

class Writer {
public:
    explicit Writer(const CsModelInput& in) : m_in(in) {}

    // The objective opens the text, and rows are numbered in call order. Text and model are moved
    // out at the end, so a Writer serves one run.
    CsModel Run()
    {
        Objective();
        TriangleRows();
        EdgeRows(m_in.across, true);
        EdgeRows(m_in.along, false);
        for (int n : m_in.points) m_out += Format("X%d >= 0.0;\nY%d >= 0.0;\n", n, n);
        FixedPoints();
        MaxCut();
        LevelRows(true);
        LevelRows(false);
        TriangleBounds();
        EdgeBounds(m_in.across, true);
        EdgeBounds(m_in.along, false);
        Balance();
        m_model.text = std::move(m_out);
        return std::move(m_model);
    }

private:
    // An unknown section reads as a default one: bearing 0, ratio 100, limits off. The fallback is
    // static so that the returned reference outlives the call.
    const CsSection& Section(int s) const
    {
        static const CsSection none;
        auto it = m_in.sections.find(s);
        return it == m_in.sections.end() ? none : it->second;
    }
    bool Hinged() const { return m_in.mode == CsMode::Hinged; }

    void Objective()
    {
        // Weights per record: 1, plus a third of each triangle's area at each corner.
        std::map<int, double> w;
        for (const auto& [n, p] : m_in.database) w[n] = 1.0;
        for (int n : m_in.points) w.emplace(n, 1.0);
        for (const auto& t : m_in.triangles) {
            double third = HeronArea(t.x, t.y) / 3;
            for (int i = 0; i < 3; ++i) {
                auto it = w.emplace(t.p[i], 1.0).first;
                it->second += third;
            }
        }
        double largest = 0.0;
        for (const auto& [n, v] : w) largest = std::max(largest, v);
        // Keeps each weight at a hundredth of the largest or more, so no cut is almost free. With
        // a largest weight of 501, a point touching no triangle rises from 1 to 5.01.
        for (auto& [n, v] : w) v = std::max(v, largest / 100);
        m_out += "min: ";
        for (size_t k = 0; k < m_in.points.size(); ++k) {
            m_out += k == 0 ? " " : " +";
            m_out += Format(" %.6f X%d", w[m_in.points[k]], m_in.points[k]);
        }
        m_out += ";\n";
    }

    // Constrains the grade of the design plane through three corners, in `direction` degrees
    // clockwise from the y axis. Each a is the change of that grade per unit of height at its
    // corner. With height z - X + Y, the written terms and k add up to minus the grade, so adding
    // the slacks and equating to zero makes the grade equal up slack minus down slack. Dividing by
    // the signed J gives the same result for either corner order.
    void TriangleRow(const CsTriangle& t, double direction, double lo, double hi, int i, bool cross)
    {
        if (t.p[0] == t.p[1] || t.p[1] == t.p[2] || t.p[0] == t.p[2]) return;
        double J = TwiceArea(t);
        if (std::fabs(J) < kDegenerate) return;  // counted once in TriangleRows
        double s = std::sin(direction * M_PI / 180), c = std::cos(direction * M_PI / 180);
        const double *x = t.x, *y = t.y, *z = t.z;
        double a0 = (c * (x[2] - x[1]) - s * (y[2] - y[1])) / J;
        double a1 = (c * (x[0] - x[2]) - s * (y[0] - y[2])) / J;
        double a2 = (c * (x[1] - x[0]) - s * (y[1] - y[0])) / J;
        double k = -(a0 * z[0] + a1 * z[1] + a2 * z[2]);
        int row = m_row++;
        const int* P = t.p;
        std::string text;
        // When the direction runs parallel to an edge, the opposite corner has no influence and
        // its terms are left out. For corners (0,0), (1,0), (0,1) and direction 90, J is 1 and a0,
        // a1, a2 are -1, 1, 0, so only corners 0 and 1 appear.
        if (std::fabs(a2) < 1e-6)
            text = Format(cross ? "ROW%d: %.12f X%d + %.12f Y%d + %.12f X%d + %.12f Y%d + %.12f"
                                : "ROW%d: +%.12f X%d + %.12f Y%d + %.12f X%d + %.12f Y%d + %.12f",
                          row, a1, P[1], -a1, P[1], a0, P[0], -a0, P[0], k);
        else if (std::fabs(a1) < 1e-6)
            text = Format("ROW%d: +%.12f X%d + %.12f Y%d + %.12f X%d + %.12f Y%d + %.12f", row, a2,
                          P[2], -a2, P[2], a0, P[0], -a0, P[0], k);
        else if (std::fabs(a0) < 1e-6)
            text = Format("ROW%d: +%.12f X%d + %.12f Y%d + %.12f X%d + %.12f Y%d + %.12f", row, a2,
                          P[2], -a2, P[2], a1, P[1], -a1, P[1], k);
        else
            text = Format(
                "ROW%d: +%.12f X%d + %.12f Y%d + %.12f X%d + %.12f Y%d + %.12f X%d + %.12f Y%d + "
                "%.12f",
                row, a2, P[2], -a2, P[2], a1, P[1], -a1, P[1], a0, P[0], -a0, P[0], k);
        if (!Unusable(lo, hi)) {
            m_out += text + SlackSuffix(lo, hi, i, cross) + (cross ? " = 0;\n" : " = 0.0;\n");
        } else {
            // Without a usable limit, such triangles of a section share one slack pair named after
            // the section, so they take the same grade and the solver picks its value. Two
            // inequalities 0.00001 apart stand in for the equation and leave room for rounding.
            std::string line =
                text + Format(cross ? " + CSECT%d - DSECT%d" : " + ESECT%d - FSECT%d", t.section,
                              t.section);
            m_out += line + " > -0.000005;\n" + line + " < 0.000005;\n";
        }
    }

    void TriangleRows()
    {
        for (size_t i = 0; i < m_in.triangles.size(); ++i) {
            const CsTriangle& t = m_in.triangles[i];
            if (std::fabs(TwiceArea(t)) < kDegenerate) ++m_model.skippedTriangles;
            if (t.edgeGraded) continue;
            double theta = m_in.lpCoordinates ? 180.0 : Section(t.section).bearing;
            // The presets are needed: GetGradeLimits leaves them as they are for an unknown
            // section or a direction without limits, and Unconstrained then drops the row.
            double clo = -20, chi = 20, mlo = -20, mhi = 20;
            GetGradeLimits(m_in, t.section, clo, chi, mlo, mhi);
            if (!Unconstrained(clo, chi))
                TriangleRow(t, theta - 90, clo, chi, static_cast<int>(i), true);
            if (!Unconstrained(mlo, mhi))
                TriangleRow(t, theta, mlo, mhi, static_cast<int>(i), false);
        }
    }

    // Whether an edge gets a row, and its range.
    bool EdgeUsable(const CsEdge& e, bool cross, double& lo, double& hi) const
    {
        if (e.from == e.to) return false;
        if (!m_in.database.count(e.from) || !m_in.database.count(e.to)) return false;
        double clo = -20, chi = 20, mlo = -20, mhi = 20;
        GetGradeLimits(m_in, e.section, clo, chi, mlo, mhi);
        lo = cross ? clo : mlo;
        hi = cross ? chi : mhi;
        if (Unconstrained(lo, hi)) return false;
        const CsPoint& a = m_in.database.at(e.from);
        const CsPoint& b = m_in.database.at(e.to);
        return std::hypot(b.x - a.x, b.y - a.y) > 1e-9;  // coincident points have no grade
    }

    void EdgeRows(const std::vector<CsEdge>& edges, bool cross)
    {
        // Edge slacks are numbered after those of the triangles, and k advances only for edges
        // that get a row. EdgeBounds must skip the same edges, or a bound would land on another
        // edge's slack. The two edge lists can reuse numbers because one takes C/D and the other
        // E/F.
        int k = static_cast<int>(m_in.triangles.size());
        for (const auto& e : edges) {
            double lo, hi;
            if (!EdgeUsable(e, cross, lo, hi)) continue;
            const CsPoint& a = m_in.database.at(e.from);
            const CsPoint& b = m_in.database.at(e.to);
            // The row holds minus the grade from `from` to `to`, as in TriangleRow. Over a length
            // of 50 with natural ground rising 1, q is 0.02 and the constant -0.02, so without cut
            // or fill the slacks must supply 0.02.
            double q = 1 / std::hypot(b.x - a.x, b.y - a.y);
            std::string text =
                Format("ROW%d:  %.12f X%d - %.12f Y%d - %.12f X%d + %.12f Y%d + %.12f", m_row++, q,
                       e.to, q, e.to, q, e.from, q, e.from, -q * (b.z - a.z)) +
                SlackSuffix(lo, hi, k, cross);
            if (Unusable(lo, hi))
                m_out += text + " > -0.000005;\n" + text + " < 0.000005;\n";
            else
                m_out += text + " = 0;\n";
            ++k;
        }
    }

    // Pins both variables of a point with a fixed design height: natural 10 and fixed 10.25 give Y
    // = 0.25 and X = 0. Differences up to 0.001 count as none, and heights beyond 99999, such as
    // the preset 1e15, as not given.
    void FixedPoints()
    {
        bool any = false;
        for (int n : m_in.points) {
            auto it = m_in.database.find(n);
            if (it == m_in.database.end()) continue;
            const CsPoint& p = it->second;
            if (!p.fixed || std::fabs(p.fixedDht) > 99999) continue;
            any = true;
            double v = p.fixedDht - p.z;
            if (v > 0.001)
                m_out += Format("Y%d = %.12f;\nX%d = 0.0;\n", n, std::fabs(v), n);
            else if (v < -0.001)
                m_out += Format("X%d = %.12f;\nY%d = 0.0;\n", n, std::fabs(v), n);
            else
                m_out += Format("X%d = 0.0;\nY%d = 0.0;\n", n, n);
        }
        if (any) {
            m_model.fineTune = false;
            m_model.warnings +=
                "Warning: One or more fixed design points found. No fine tuning of volumes will be "
                "done\r\n";
        }
    }

    static bool CutUsable(const CsLimit& l)
    {
        return l.on && std::fabs(l.value) > 0.001 && std::fabs(l.value) < 1000;
    }

    // A hinged run limits the corners of each hinged section's triangles, so a shared corner gets
    // its line more than once. Other runs put the run section's limit on every listed point.
    void MaxCut()
    {
        bool any = false;
        if (Hinged()) {
            for (int s : m_in.hinged) {
                const CsLimit& m = Section(s).maxCut;
                if (!CutUsable(m)) continue;
                for (const auto& t : m_in.triangles) {
                    if (t.section != s) continue;
                    for (int i = 0; i < 3; ++i)
                        m_out += Format("X%d <= %.3f;\n", t.p[i], std::fabs(m.value));
                    any = true;
                }
            }
        } else {
            const CsLimit& m = Section(m_in.runSection).maxCut;
            if (CutUsable(m)) {
                for (int n : m_in.points) m_out += Format("X%d <= %.3f;\n", n, std::fabs(m.value));
                any = !m_in.points.empty();
            }
        }
        if (any) {
            m_model.fineTune = false;
            m_model.warnings +=
                "Warning: Max cut is set. No fine tuning of volumes will be done\r\n";
        }
    }

    // Holds each triangle corner's design height above or below the limit. Outside a hinged run,
    // the run section's limit goes on every triangle, whatever its own section.
    void LevelRows(bool minimum)
    {
        const char* format = minimum ? "%.3f - X%d + Y%d > %.3f;\n" : "%.3f - X%d + Y%d < %.3f;\n";
        bool any = false;
        auto write = [&](const CsTriangle& t, double value) {
            for (int i = 0; i < 3; ++i) m_out += Format(format, t.z[i], t.p[i], t.p[i], value);
            any = true;
        };
        if (Hinged()) {
            for (int s : m_in.hinged) {
                const CsLimit& l = minimum ? Section(s).minRL : Section(s).maxRL;
                if (!l.on) continue;
                m_model.fineTune = false;
                for (const auto& t : m_in.triangles)
                    if (t.section == s) write(t, l.value);
            }
        } else {
            const CsLimit& l =
                minimum ? Section(m_in.runSection).minRL : Section(m_in.runSection).maxRL;
            if (l.on)
                for (const auto& t : m_in.triangles) write(t, l.value);
        }
        if (any) {
            m_model.fineTune = false;
            m_model.warnings +=
                minimum ? "Warning: Minimum RL is set. No fine tuning of volumes will be done\r\n"
                        : "Warning: Maximum RL is set. No fine tuning of volumes will be done\r\n";
        }
    }

    // The bound lines of one range for index k; `sharedDone` keeps the shared
    // variable to one line per block.
    void Bounds(double lo, double hi, int k, bool cross, bool sharedDone[2])
    {
        const char* up = cross ? "C" : "E";
        const char* down = cross ? "D" : "F";
        // Limits are in percent and slacks are plain ratios, hence the division by 100: 0.5 to 2
        // gives C between 0.005 and 0.02. A range narrower than 0.0001 uses the variable without
        // an index.
        if (lo > -1e-9 && hi - lo < 1e-4) {
            if (!sharedDone[0]) m_out += Format("%s = %.12f;\n", up, lo / 100);
            sharedDone[0] = true;
        } else if (lo > -1e-9) {
            m_out += Format("%s%d >= %.12f;\n%s%d <= %.12f;\n", up, k, lo / 100, up, k, hi / 100);
        } else if (hi < 1e-9 && hi - lo < 1e-4) {
            if (!sharedDone[1]) m_out += Format("%s = %.12f;\n", down, -hi / 100);
            sharedDone[1] = true;
        } else if (hi < 1e-9) {
            // In a wholly negative range the down slack holds the size of the grade, so the ends
            // swap: -3 to -1 gives D between 0.01 and 0.03.
            m_out +=
                Format("%s%d >= %.12f;\n%s%d <= %.12f;\n", down, k, -hi / 100, down, k, -lo / 100);
        } else {
            // The range spans zero, so both slacks start at 0: -1 to 2 lets C reach 0.02 and D
            // reach 0.01.
            m_out += Format("%s%d >= 0.0;\n%s%d <= %.12f;\n%s%d <= %.12f;\n%s%d >= 0.0;\n", up, k,
                            up, k, hi / 100, down, k, -lo / 100, down, k);
        }
    }

    void TriangleBounds()
    {
        bool cross[2] = {false, false}, main[2] = {false, false};
        for (size_t i = 0; i < m_in.triangles.size(); ++i) {
            const CsTriangle& t = m_in.triangles[i];
            if (t.edgeGraded) continue;
            double clo = -20, chi = 20, mlo = -20, mhi = 20;
            GetGradeLimits(m_in, t.section, clo, chi, mlo, mhi);
            // The list index is the slack number in TriangleRows too, so skipped triangles must
            // not shift it.
            int k = static_cast<int>(i);
            if (!Unusable(clo, chi)) Bounds(clo, chi, k, true, cross);
            if (std::fabs(mlo) < 1e10 && std::fabs(mhi) < 1e10 && !Unusable(mlo, mhi))
                Bounds(mlo, mhi, k, false, main);
        }
    }

    void EdgeBounds(const std::vector<CsEdge>& edges, bool cross)
    {
        bool shared[2] = {false, false};
        int k = static_cast<int>(m_in.triangles.size());
        for (const auto& e : edges) {
            double lo, hi;
            if (!EdgeUsable(e, cross, lo, hi)) continue;
            if (!Unusable(lo, hi)) Bounds(lo, hi, k, cross, shared);
            ++k;
        }
    }

    // Keeps the cut, less any borrow, between ratio - 0.1 and ratio + 0.1 times the fill. A third
    // of the plan area times the cut at each corner adds up to a triangle's cut volume, and
    // likewise for fill. A ratio of 120 gives cut - 1.1 fill >= 0 in the first row and cut - 1.3
    // fill <= 0 in the second.
    void Balance()
    {
        double r = Section(m_in.runSection).ratio / 100;
        for (double f : {r - 0.1, r + 0.1}) {
            std::string row = Format("ROW%d:", m_row++);
            auto borrow = [&](int s) {
                double b = Section(s).borrow;
                if (std::fabs(b) > 10) row += Format(" %.3f", -b);
            };
            if (Hinged())
                for (int s : m_in.hinged) borrow(s);
            else
                borrow(m_in.runSection);
            for (size_t i = 0; i < m_in.triangles.size(); ++i) {
                const CsTriangle& t = m_in.triangles[i];
                bool inside = true;
                for (int j = 0; j < 3; ++j)
                    inside = inside && std::fabs(t.x[j]) < 1e10 && std::fabs(t.y[j]) < 1e10;
                if (!inside) continue;
                double w = HeronArea(t.x, t.y) / 3;
                row += i == 0 ? " " : " +";
                row +=
                    Format(" %.6f X%d -%.6f Y%d +%.6f X%d -%.6f Y%d +%.6f X%d -%.6f Y%d", w, t.p[0],
                           w * f, t.p[0], w, t.p[1], w * f, t.p[1], w, t.p[2], w * f, t.p[2]);
            }
            m_out += row + (f < r ? " >= 0;\n" : " <= 0;\n");
        }
    }

    const CsModelInput& m_in;
    CsModel m_model;
    std::string m_out;
    int m_row = 1;
};

void Order(double& lo, double& hi)
{
    if (lo > hi) std::swap(lo, hi);
}

}  // namespace

// Chooses both ranges by run mode and section type; the Y limits govern cross grades and the X
// limits main grades. The caller must preset all four ends, since an unknown section returns
// without touching them.
void GetGradeLimits(const CsModelInput& input, int s, double& clo, double& chi, double& mlo,
                    double& mhi)
{
    auto it = input.sections.find(s);
    if (it == input.sections.end()) return;
    const CsSection& sec = it->second;
    bool hinged = input.mode == CsMode::Hinged;
    if ((hinged && sec.type == 2) || input.mode == CsMode::AllWay) {
        double m = std::fabs(sec.maxX.value);
        clo = mlo = -m;
        chi = mhi = m;
    } else if (hinged && sec.type == 0) {
        // A Plane section has a single grade per direction, so both ends are equal: the minimum if
        // it is on, else the least-squares grade. 9999 marks that there is neither, which Unusable
        // detects.
        if (sec.minY.on)
            clo = chi = sec.minY.value;
        else
            clo = chi = sec.hasLsGrades ? sec.lsGradeY : 9999;
        if (sec.minX.on)
            mlo = mhi = sec.minX.value;
        else
            mlo = mhi = sec.hasLsGrades ? sec.lsGradeX : 9999;
    } else {
        // A lone limit is completed with 20 or -20 on its open side. Order then swaps reversed
        // ends, because SlackSuffix and Bounds rely on lo <= hi.
        auto range = [](const CsLimit& lo, const CsLimit& hi, double& a, double& b) {
            if (lo.on && hi.on) {
                a = lo.value;
                b = hi.value;
            } else if (lo.on) {
                a = lo.value;
                b = 20;
            } else if (hi.on) {
                a = -20;
                b = hi.value;
            } else {
                return;
            }
            Order(a, b);
        };
        range(sec.minY, sec.maxY, clo, chi);
        range(sec.minX, sec.maxX, mlo, mhi);
    }
    // Opens an exact grade by the tolerance on each side: 1.5 becomes 1.495 to 1.505 at the preset
    // 0.005. The 1000 test leaves the 9999 marker as it is.
    auto widen = [&](double& lo, double& hi) {
        if (std::fabs(lo) < 1000 && std::fabs(hi) < 1000 && std::fabs(hi - lo) < 0.001) {
            hi += input.tolerance;
            lo -= input.tolerance;
        }
    };
    widen(clo, chi);
    widen(mlo, mhi);
}

// Must choose by the same thresholds as Bounds, or a row would use a slack that was bounded under
// another name. For k = 7 across, 0.5 to 2 gives + C7, -1 to 2 gives + C7 - D7, and -3 to -1 gives
// - D7.
std::string SlackSuffix(double lo, double hi, int k, bool cross)
{
    const char* up = cross ? "C" : "E";
    const char* down = cross ? "D" : "F";
    if (lo > -1e-9) return hi - lo >= 1e-4 ? Format(" + %s%d", up, k) : Format(" + %s", up);
    if (hi >= 1e-9) return Format(" + %s%d - %s%d", up, k, down, k);
    return hi - lo >= 1e-4 ? Format(" - %s%d", down, k) : Format(" - %s", down);
}

CsModel WriteSectionModel(const CsModelInput& input)
{
    return Writer(input).Run();
}

}  // namespace gridlp
