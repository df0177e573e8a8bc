/*
 * Turns a drain's followed surface into a linear program and turns the solver's answer back into a
 * grade line. Sampling comes first, the model text is built from the samples and written to disk,
 * and the solution is applied to the drain. The link between the steps is the sample index: X and
 * Y columns carry it in their names, so the same samples and ideal depth must be used for building
 * and applying. Throughout, the grade height at sample i is surface - ideal depth + X - Y. Only
 * the last step changes the drain.
 */
#include "drains/DrainGradeModel.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "drains/DrainProfile.h"

namespace drains {

namespace {

// vsnprintf returns the length the full text would need, so the count is capped at the 511
// characters the buffer can hold. A negative result, meaning a formatting error, appends nothing.
void Append(std::string& out, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0) out.append(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
}

// A limit applies only when it is switched on and also has a value.
bool Set(bool on, double value)
{
    return on && !IsMissing(value);
}

}  // namespace

GradeSamples SampleGradeSurface(const CDrain& drain, const CDrain::Constraints& c)
{
    GradeSamples out;
    const bool design = c.profileSurfaceType != 0;
    const std::vector<double>& s = drain.m_SurfaceChainages;
    const std::vector<double>& h =
        design ? drain.m_SurfaceDesignHeights : drain.m_SurfaceNaturalHeights;
    // Written as a negated comparison so that a NaN spacing is refused too. A spacing of zero
    // would keep the loop below from ever ending.
    if (s.empty() || h.empty() || !(c.designDist > 0) || !std::isfinite(c.designDist)) return out;
    out.chainages.push_back(s.front());
    out.heights.push_back(h.front());
    const double last = s.back();
    // The strict comparison keeps the last station from being sampled twice: with stations from 0
    // to 20 and a spacing of 10 the samples are 0, 10, 20, and with an end at 25 they are 0, 10,
    // 20, 25.
    for (double x = c.designDist; last > x; x += c.designDist) {
        out.chainages.push_back(x);
        out.heights.push_back(design ? DesignSurfaceHeightAt(drain, x)
                                     : drain.NaturalHeightAtChainage(x));
    }
    out.chainages.push_back(last);
    out.heights.push_back(h.back());
    // Gives every missing height the same marker, which BuildGradeModel recognises by its limit
    // test.
    for (double& v : out.heights)
        if (IsMissing(v)) v = kNoValue;
    return out;
}

std::string BuildGradeModel(const GradeSamples& samples, const CDrain::Constraints& c)
{
    const std::vector<double>& s = samples.chainages;
    const std::vector<double>& h = samples.heights;
    const int n = static_cast<int>(std::min(s.size(), h.size()));
    const double ideal = c.idealDepth;
    auto have = [&](int i) { return h[static_cast<std::size_t>(i)] <= kNoValueLimit; };
    auto H = [&](int i) { return h[static_cast<std::size_t>(i)]; };
    auto S = [&](int i) { return s[static_cast<std::size_t>(i)]; };

    // Minimises the total departure from the ideal depth; two samples give X0 + Y0 + X1 + Y1. LP
    // format columns are non-negative by default, so a move up and a move down need a column each.
    std::string m = "min: ";
    for (int i = 0; i < n; ++i) {
        m += i == 0 ? " " : " +";
        Append(m, " X%d + Y%d", i, i);
    }
    m += ";\n";

    // Crossed limits are taken the right way round; a limit with no value
    // (an empty row of the pane) is no limit.
    double minGrade = c.minGrade, maxGrade = c.maxGrade;
    if (!IsMissing(minGrade) && !IsMissing(maxGrade) && minGrade > maxGrade)
        std::swap(minGrade, maxGrade);
    const bool useMinGrade = Set(c.useMinGrade, minGrade);
    const bool useMaxGrade = Set(c.useMaxGrade, maxGrade);
    for (int j = 0; j + 1 < n; ++j) {
        if (!have(j) || !have(j + 1)) continue;
        const double dx = S(j + 1) - S(j);
        const double rise = H(j + 1) - H(j);
        // The ideal depth cancels out between neighbours, leaving the surface rise plus the
        // shifts. Grades are signed percentages: over dx = 10, a minimum of -2 demands a rise of
        // at least -0.2.
        if (useMinGrade) {
            Append(m, " %.6f + X%d - X%d + Y%d - Y%d >= %.6f", rise, j + 1, j, j, j + 1,
                   dx * minGrade / 100);
            m += ";\n";
        }
        if (useMaxGrade) {
            Append(m, " %.6f + X%d - X%d + Y%d - Y%d <= %.6f", rise, j + 1, j, j, j + 1,
                   dx * maxGrade / 100);
            m += ";\n";
        }
    }

    // Depth is surface minus grade line, so the surface height drops out. With an ideal of 1.2 and
    // a minimum of 1.0, X may exceed Y by at most 0.2.
    if (Set(c.useMinDepth, c.minDepth))
        for (int k = 0; k < n; ++k)
            if (have(k)) {
                Append(m, " %.6f - X%d + Y%d >= %.6f", ideal, k, k, c.minDepth);
                m += ";\n";
            }
    if (Set(c.useMaxDepth, c.maxDepth))
        for (int k = 0; k < n; ++k)
            if (have(k)) {
                Append(m, " %.6f - X%d + Y%d <= %.6f", ideal, k, k, c.maxDepth);
                m += ";\n";
            }
    // These limits bound the level of the grade line itself, so here the surface height does
    // count.
    if (Set(c.useMinHeight, c.minHeight))
        for (int k = 0; k < n; ++k)
            if (have(k)) {
                Append(m, " %.6f + X%d - Y%d >= %.6f", H(k) - ideal, k, k, c.minHeight);
                m += ";\n";
            }
    if (Set(c.useMaxHeight, c.maxHeight))
        for (int k = 0; k < n; ++k)
            if (have(k)) {
                Append(m, " %.6f + X%d - Y%d <= %.6f", H(k) - ideal, k, k, c.maxHeight);
                m += ";\n";
            }

    if (c.useSmooth && !IsMissing(c.smooth) && c.smooth > 1.0) {
        // The allowed change of slope between neighbouring intervals, as a ratio and not a
        // percentage: a smoothing value of 4 gives 0.005.
        const double L = 0.02 / c.smooth;
        for (int i = 1; i + 1 < n; ++i) {
            if (!have(i - 1) || !have(i) || !have(i + 1)) continue;
            const double d1 = S(i) - S(i - 1), d2 = S(i + 1) - S(i);
            // The last interval can be very short, and its reciprocal would swamp the other
            // coefficients.
            if (d1 < 0.001 || d2 < 0.001) continue;
            const double a = 1 / d1, b = 1 / d2;
            // The slope after sample i minus the slope before it, with the line at the ideal
            // depth.
            const double C = (H(i + 1) / d2 - ideal / d2 - H(i) / d2 + ideal / d2) -
                             (H(i) / d1 - ideal / d1 - H(i - 1) / d1 + ideal / d1);
            // Two rows, one with -L and one with L, keep the change of slope within the band both
            // ways.
            for (const char* op : {">=", "<="}) {
                Append(m,
                       " %.6f + %fX%d - %fY%d - %fX%d + %fY%d - %fX%d + %fY%d + %fX%d - %fY%d "
                       "%s %f",
                       C, b, i + 1, b, i + 1, b, i, b, i, a, i, a, i, a, i - 1, a, i - 1, op,
                       op[0] == '>' ? -L : L);
                m += ";\n";
            }
        }
    }
    return m;
}

std::string WriteGradeModel(const std::string& path, const std::string& model)
{
    std::remove(path.c_str());
    // Binary mode leaves line ends alone. In text mode on Windows the CR added below would be
    // doubled.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return std::string();
    std::string text;
    text.reserve(model.size() + model.size() / 20);
    for (char ch : model) {
        if (ch == '\n') text += '\r';
        text += ch;
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    // Tested after close, because buffered data may fail to reach the disk only then.
    return out ? path : std::string();
}

bool ApplyGradeSolution(CDrain& drain, const GradeSamples& samples, double idealDepth,
                        const std::vector<std::string>& names, const std::vector<double>& values)
{
    const std::size_t n = std::min(samples.chainages.size(), samples.heights.size());
    std::vector<double> c(n), h(n);
    for (std::size_t i = 0; i < n; ++i) {
        c[i] = samples.chainages[i] + StartChainageOf(drain);
        // The line starts at the ideal depth, so columns absent from the solution count as zero.
        h[i] = samples.heights[i] - idealDepth;
    }
    for (std::size_t p = 0; p < names.size() && p < values.size(); ++p) {
        const std::string& name = names[p];
        // Names may come in any order; those with another first letter or an index outside the
        // samples are passed over.
        if (name.empty() || (name[0] != 'X' && name[0] != 'Y')) continue;
        const int k = std::atoi(name.c_str() + 1);
        if (k < 0 || static_cast<std::size_t>(k) >= n) continue;
        // With a surface at 50, an ideal depth of 1.2 and X = 0.3, the height becomes 48.8 + 0.3 =
        // 49.1.
        h[static_cast<std::size_t>(k)] += name[0] == 'X' ? values[p] : -values[p];
    }
    std::vector<double> keptC, keptH;
    // The test runs on the shifted height, so the missing marker must still count as missing after
    // the ideal depth is taken off.
    for (std::size_t i = 0; i < n; ++i)
        if (!IsMissing(h[i])) {
            keptC.push_back(c[i]);
            keptH.push_back(h[i]);
        }
    // Leaves before either member is assigned, so a failure keeps the old grade line whole.
    if (keptC.empty()) return false;
    drain.m_GradeChainages = std::move(keptC);
    drain.m_GradeHeights = std::move(keptH);
    return true;
}

}  // namespace drains
