// Grading of one height profile of the raster: every grade between a minimum
// and a maximum, every height between the lowest and highest design height,
// the cut balanced against the fill times the cut/fill ratio, and otherwise
// as close to the incoming heights as the window moves can bring it.
#include <algorithm>
#include <cmath>

#include "gridlp/SimplexGrading.h"
#include "platform/Prompt.h"

namespace gridlp {

namespace {

// Serves both as the start value of the minimum and maximum searches and as an open bound.
constexpr double kBig = CSimplexGrading::kNoValue;
constexpr double kLimit = CSimplexGrading::kNoValueLimit;

bool Known(double h)
{
    return CSimplexGrading::Known(h);
}

// Rise per unit of length as a fraction, not a percentage. The chainages k and k + 1 must differ;
// GradeProfile ensures it by dropping close points first.
double Grade(const std::vector<double>& c, const std::vector<double>& w, int k)
{
    return (w[k + 1] - w[k]) / (c[k + 1] - c[k]);
}

// Raises the whole profile onto the lowest design height or lowers it under
// the highest; true when it moved.
bool KeepWithinHeights(double lowest, double highest, std::vector<double>& W)
{
    bool shifted = false;
    // A limit beyond kLimit counts as not given and is skipped.
    if (lowest > -kLimit) {
        double m = kBig;
        for (double w : W) m = std::min(m, w);
        if (lowest > m) {
            for (double& w : W) w += lowest - m;
            shifted = true;
        }
    }
    // Runs on the profile as already raised, so the highest limit wins when both cannot hold.
    // Heights from 9 to 13 with limits 10 and 12 go up by 1, then down by 2, and end at 8 to 12.
    if (highest < kLimit) {
        double M = -kBig;
        // An unknown height is a very large number: it cannot win the minimum above but would win
        // this maximum, so it is passed over here.
        for (double w : W)
            if (Known(w)) M = std::max(M, w);
        if (highest < M) {
            for (double& w : W) w -= M - highest;
            shifted = true;
        }
    }
    return shifted;
}

}  // namespace

bool CSimplexGrading::GradeRow(double factor, double lowest, double highest, double minGrade,
                               double maxGrade, int flag, const std::vector<double>&,
                               const std::vector<double>&, const std::vector<double>& chainages,
                               std::vector<double>& heights)
{
    // Reversed limits are refused only when both are given; the tolerance lets equal limits
    // through.
    if (std::fabs(minGrade) < kLimit && std::fabs(maxGrade) < kLimit && minGrade - maxGrade > 1e-6)
        return false;
    if (chainages.size() != heights.size()) return false;
    size_t first = 0;
    while (first < heights.size() && !Known(heights[first])) ++first;
    if (first == heights.size()) return false;

    // Grading works on copies that begin at the first known height. Nodes before it keep their
    // values, and the caller's chainages stay whole even when GradeProfile removes points.
    std::vector<double> c(chainages.begin() + static_cast<std::ptrdiff_t>(first), chainages.end());
    std::vector<double> h(heights.begin() + static_cast<std::ptrdiff_t>(first), heights.end());
    const size_t length = c.size();
    const bool result = GradeProfile(factor, lowest, highest, minGrade, maxGrade, c, h, flag, 0);
    // An unchanged length means no point was dropped, so the heights can go back one to one.
    if (c.size() == length) {
        for (size_t k = 0; k < length; ++k) heights[first + k] = h[k];
    } else {
        // Close points were dropped: every node takes the graded profile's
        // height at its chainage.
        for (size_t k = first; k < heights.size(); ++k)
            heights[k] = InterpolateProfile(chainages[k], c, h);
    }
    return result;
}

bool CSimplexGrading::GradeProfile(double, double lowest, double highest, double minGrade,
                                   double maxGrade, std::vector<double>& c,
                                   std::vector<double>& heights, int, int)
{
    // The solver path takes the profile as it is, before any close point is dropped or height
    // clamped.
    if (m_useSolver) return SolveRowModel(minGrade, maxGrade, c, heights);
    if (c.size() != heights.size()) return false;

    // 1. Points closer than one length unit to the one before are dropped.
    for (size_t k = 0; k + 1 < c.size();) {
        // After a removal k stays put, so the next point is measured from the same kept one: of 0,
        // 0.4, 0.9 and 1.5 only 0 and 1.5 remain. This also leaves every spacing at 1 or more,
        // which the divisions below rely on.
        if (c[k + 1] - c[k] < 1.0) {
            platform::CurrentPrompt().Message(kSimplexCloseWarning);
            c.erase(c.begin() + static_cast<std::ptrdiff_t>(k) + 1);
            heights.erase(heights.begin() + static_cast<std::ptrdiff_t>(k) + 1);
        } else {
            ++k;
        }
    }
    const int n = static_cast<int>(c.size());
    // H keeps the incoming heights as the target for the balance and the window moves, while W is
    // changed step by step.
    const std::vector<double> H = heights;
    std::vector<double> W = heights;

    // 3. Forward grade clamp.
    for (int k = 0; k + 1 < n; ++k) {
        if (!Known(W[k]) || !Known(W[k + 1])) continue;
        // Goes left to right from the height already corrected, so one pass settles each known
        // pair. With a maximum of 0.02, heights 10 and 13 at a spacing of 100 become 10 and 12.
        const double g = Grade(c, W, k);
        if (g < minGrade)
            W[k + 1] = W[k] + (c[k + 1] - c[k]) * minGrade;
        else if (g > maxGrade)
            W[k + 1] = W[k] + (c[k + 1] - c[k]) * maxGrade;
    }
    // 4, 5. Height limits, or else the cut/fill balance.
    if (!KeepWithinHeights(lowest, highest, W)) BalanceProfile(lowest, highest, c, H, W);

    // 6. Window moves: every run of L neighbouring points is shifted, within
    // the grades to its neighbours and the height limits, to where it lies
    // closest to the incoming heights.
    double prev = 0.0;
    // Short runs are tried first. A run never covers the whole profile, so it always has a
    // neighbour on at least one side.
    for (int L = 1; L < n - 1; ++L) {
        int count = 0;
        for (;;) {
            bool changed = false;
            ++count;
            for (int p = 0; p <= n - L; ++p) {
                const int e = p + L - 1;
                if (!Known(W[p]) || !Known(W[e])) continue;
                const double gin = p > 0 ? (W[p] - W[p - 1]) / (c[p] - c[p - 1]) : 0.0;
                const double gout = p < n - L ? (W[p + L] - W[e]) / (c[p + L] - c[e]) : 0.0;
                // With both outer grades at the same limit no move is possible: raising the run
                // increases the grade into it and decreases the grade out of it, so one of the two
                // would break the limit.
                if (p > 0 && p < n - L &&
                    ((std::fabs(gin - minGrade) < 1e-6 && std::fabs(gout - minGrade) < 1e-6) ||
                     (std::fabs(gin - maxGrade) < 1e-6 && std::fabs(gout - maxGrade) < 1e-6)))
                    continue;
                // The A bounds are heights allowed at the run's first point by its left neighbour,
                // the B bounds heights allowed at its last point by its right neighbour. On the
                // right the two grade limits change places because the height is worked out
                // backwards.
                double lowA = -kBig, highA = kBig, lowB = -kBig, highB = kBig;
                if (p >= 1 && Known(W[p - 1])) {
                    lowA = W[p - 1] + (c[p] - c[p - 1]) * minGrade;
                    highA = W[p - 1] + (c[p] - c[p - 1]) * maxGrade;
                }
                if (p < n - L && Known(W[p + L])) {
                    lowB = W[p + L] - (c[p + L] - c[e]) * maxGrade;
                    highB = W[p + L] - (c[p + L] - c[e]) * minGrade;
                }
                if (lowest > lowA) lowA = lowest;
                if (lowest > lowB) lowB = lowest;
                if (highest < highA) highA = highest;
                if (highest < highB) highB = highest;
                // Height bounds become bounds on one common shift: a first point at 10 allowed
                // between 9.5 and 10.2 may move from -0.5 to +0.2, and the last point can narrow
                // that further.
                const double lo = std::max(lowA - W[p], lowB - W[e]);
                const double hi = std::min(highA - W[p], highB - W[e]);
                double best = kBig, shift = 0.0;
                // With a range of 0.001 or less nothing is tried; best stays at kBig and the run
                // is left where it is.
                if (hi > lo + 0.001) {
                    const double step = (hi - lo) / 10.0;
                    // Tries eleven evenly spaced shifts. The small margin keeps hi itself among
                    // them in spite of rounding in the repeated additions.
                    for (double s = lo; s < hi + 1e-6; s += step) {
                        double dev = 0.0;
                        for (int k = p; k <= e; ++k) dev += std::fabs(W[k] + s - H[k]);
                        if (dev < best) {
                            best = dev;
                            shift = s;
                        }
                    }
                }
                double cur = 0.0;
                for (int k = p; k <= e; ++k) cur += std::fabs(W[k] - H[k]);
                // The present position need not be among the tried shifts, so the best of them is
                // taken only when it beats staying put.
                if (std::fabs(cur) > std::fabs(best)) {
                    for (int k = p; k <= e; ++k) W[k] += shift;
                    changed = true;
                }
            }
            // Passes for one run length end when nothing moved, after 101 passes, or when the
            // summed squares hardly change, so tiny moves back and forth cannot go on forever.
            if (!changed || count > 100) break;
            double above = 0.0, below = 0.0;
            SumSquaredDeviation(c, H, W, above, below);
            const double d = std::fabs(above) + std::fabs(below);
            if (std::fabs(prev - d) < 1e-6) break;
            prev = d;
        }
    }

    // 7. Grades that still break a limit are reported; the heights stand.
    for (int k = 1; k + 1 < n; ++k) {
        // The tolerance keeps grades that were clamped exactly onto a limit from being reported.
        if (!Known(W[k - 1]) || !Known(W[k]) || !Known(W[k + 1])) continue;
        const double gin = Grade(c, W, k - 1), gout = Grade(c, W, k);
        if (gin < minGrade - 1e-6) platform::CurrentPrompt().Message(kSimplexMinGradeError);
        if (gout < minGrade - 1e-6) platform::CurrentPrompt().Message(kSimplexMinGradeError);
        if (gin > maxGrade + 1e-6) platform::CurrentPrompt().Message(kSimplexMaxGradeError);
        if (gout > maxGrade + 1e-6) platform::CurrentPrompt().Message(kSimplexMaxGradeError);
    }
    heights = W;
    return true;
}

// Shifts the whole profile by one amount, which leaves its grades unchanged. The height limits are
// applied last and may move it again, so they take precedence over the balance.
void CSimplexGrading::BalanceProfile(double lowest, double highest, const std::vector<double>& c,
                                     const std::vector<double>& H, std::vector<double>& W) const
{
    const size_t n = std::min({c.size(), H.size(), W.size()});
    if (n == 0) return;
    double fill = 0.0, cut = 0.0;
    for (size_t i = 1; i < n; ++i) {
        // Trapezoid area between the two profiles, positive where W lies above H. A segment in
        // which they cross counts by its net area only.
        const double seg = ((W[i - 1] + W[i]) / 2.0 - (H[i - 1] + H[i]) / 2.0) * (c[i] - c[i - 1]);
        if (seg > 0)
            fill += seg * m_ratio / 100.0;
        else
            cut += seg;
    }
    const double span = c[n - 1] - c[0];
    if (span != 0.0) {
        // With a fill area of 100 at a ratio of 120, a cut area of -80 and a span of 100, the
        // profile is lowered by (120 - 80) / 100 = 0.4.
        const double shift = (fill + cut) / span;
        for (double& w : W) w -= shift;
    }
    KeepWithinHeights(lowest, highest, W);
}

void CSimplexGrading::SumSquaredDeviation(const std::vector<double>&, const std::vector<double>& H,
                                          const std::vector<double>& W, double& above,
                                          double& below)
{
    // Both sums are squares and so never negative; GradeProfile uses their total only to see
    // whether a pass still changed anything.
    above = below = 0.0;
    const size_t n = std::min(H.size(), W.size());
    for (size_t k = 0; k < n; ++k) {
        const double d = W[k] - H[k];
        if (W[k] > H[k])
            above += d * d;
        else
            below += d * d;
    }
}

}  // namespace gridlp
