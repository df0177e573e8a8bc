// Grade strings: parallel grade lines of the sections joined end to end, the
// design surface sampled along them, each run of a string pulled inside its
// section's grade limits, and the string heights carried back to the job's
// points through a triangulation of the string vertices.
//
// The string vertices are triangulated in memory: they never become points
// of the job, so no job point is numbered over, deleted or saved with them.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "fields/DesignGuard.h"
#include "fields/Field.h"
#include "fields/SectionGradingInternal.h"
#include "surface/Basetri.h"
#include "surface/DelaunaySweep.h"
#include "platform/Progress.h"
#include "surface/FormTri.h"

namespace fields {

namespace {

// Grades a field along its grade lines in two passes, first across the bearings and then along
// them. Each pass joins the lines into strings, samples the design surface at their vertices,
// fills missing heights, smooths each run of equal limits and interpolates the result onto the
// job's points. The GradeStrings object carries the state between the steps, and its spacing must
// be set before heights are transferred. Chainages tie the steps together: smoothing works on
// them, and its results find their vertices by them. The command methods hold the DesignGuard,
// while the steps below them report a stop by returning false.
bool Same(const GradeStringVertex& a, const GradeStringVertex& b)
{
    return std::fabs(a.x - b.x) < 0.001 && std::fabs(a.y - b.y) < 0.001;
}

// A line walked backwards rises where it fell, so its grades change sign. Limits of 1 and 3 become
// -1 and -3, which leaves the minimum above the maximum until SmoothGradeStrings swaps them.
GradeStringVertex Negated(GradeStringVertex v)
{
    v.minGrade = -v.minGrade;
    v.maxGrade = -v.maxGrade;
    return v;
}

bool LimitSet(double v)
{
    // Tests the size and not the sign, so an unset limit still counts as unset after Negated.
    return std::fabs(v) < kMissing;
}

// A triangle of string vertices, corners ordered so that the third lies
// furthest east.
struct StringTriangle {
    double x[3], y[3], z[3];
};

}  // namespace

void CSectionGrading::FreeGradeStrings(GradeStrings& strings)
{
    // Only the vertex lists go; spacing and runCount keep their values, so a rebuild does not lose
    // the spacing.
    strings.strings.clear();
}

// Replaces the strings with those of one direction. Each grade line starts as a string of two
// vertices carrying the same limits and ratio; the joining pass then links lines that share an
// end, and the last loop sets chainages and adds vertices between the ends. A spacing that is not
// positive yields no lines and so no strings.
void CSectionGrading::BuildGradeStrings(GradeStrings& strings, bool along, double spacing)
{
    FreeGradeStrings(strings);
    CField::GradeLines lines;
    m_job.field->GetAllGradeLines(along, spacing, lines);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        GradeStringVertex a;
        a.x = lines.startX[k];
        a.y = lines.startY[k];
        a.minGrade = lines.lower[k];
        a.maxGrade = lines.upper[k];
        a.cutFillRatio = lines.ratio[k];
        GradeStringVertex b = a;
        b.x = lines.endX[k];
        b.y = lines.endY[k];
        strings.strings.push_back({a, b});
    }
    // One pass: each string takes in at most one later string that meets it.
    auto& list = strings.strings;
    for (std::size_t g = 0; g + 1 < list.size(); ++g) {
        for (std::size_t h = g + 1; h < list.size(); ++h) {
            GradeString& G = list[g];
            const GradeString& Hs = list[h];
            if (Hs.size() != 2) continue;
            const GradeStringVertex H1 = Hs[0], H2 = Hs[1];
            bool joined = true;
            // Four ways to meet. The later line is added at the end of G that it touches, and is
            // reversed with Negated when its direction runs against G's. The shared point is kept
            // twice, once from each line, so each side keeps its own limits; SmoothGradeStrings
            // later finds the joint by this pair.
            if (Same(G.back(), H1)) {
                G.push_back(H1);
                G.push_back(H2);
            } else if (Same(G.back(), H2)) {
                G.push_back(Negated(H2));
                G.push_back(Negated(H1));
            } else if (Same(G.front(), H1)) {
                // Inserting at the front builds the order backwards: H1 goes in first and H2 then
                // lands before it, giving H2, H1, G.
                G.insert(G.begin(), Negated(H1));
                G.insert(G.begin(), Negated(H2));
            } else if (Same(G.front(), H2)) {
                G.insert(G.begin(), H2);
                G.insert(G.begin(), H1);
            } else {
                joined = false;
            }
            if (joined) {
                // The line now lives in G. Erasing moves the later strings down one place, but G
                // stands before h and is not moved.
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(h));
                break;
            }
        }
    }
    const int count = static_cast<int>(list.size());
    for (int i = 0; i < count; ++i) {
        Status(FormatInts(fields::kStringOf, i, count));
        DensifyGradeString(list[static_cast<std::size_t>(i)], spacing);
    }
}

// Numbers the vertices by distance from the start of the string and adds one at each multiple of
// spacing. With spacing 10 and a first leg of 25, vertices come at 0, 10, 20 and 25, and the next
// leg goes on at 30, because multiples count from the start of the string and not of the leg.
void CSectionGrading::DensifyGradeString(GradeString& s, double spacing)
{
    if (s.empty()) return;
    GradeString out;
    s[0].chainage = 0;
    out.push_back(s[0]);
    for (std::size_t v = 1; v < s.size(); ++v) {
        const GradeStringVertex from = out.back();
        GradeStringVertex next = s[v];
        const double length = PointDistance(from.x, from.y, next.x, next.y);
        next.chainage = from.chainage + length;
        // The two vertices of a joint lie at practically the same place; a zero length is kept out
        // here because it is divided by below.
        if (spacing > 0 && length > 0) {
            for (double c = (std::floor(from.chainage / spacing) + 1) * spacing;
                 c < next.chainage - 1e-6; c += spacing) {
                // Strictly between: a multiple that only rounding puts
                // before the next vertex is that vertex.
                if (c <= from.chainage + 1e-6) continue;
                // Copying from gives the added vertex the limits and ratio of the leg it lies on.
                GradeStringVertex extra = from;
                const double t = (c - from.chainage) / length;
                extra.chainage = c;
                extra.x = from.x + (next.x - from.x) * t;
                extra.y = from.y + (next.y - from.y) * t;
                out.push_back(extra);
            }
        }
        out.push_back(next);
    }
    s = std::move(out);
}

void CSectionGrading::CopyRunHeights(std::size_t start, std::vector<double>& heights,
                                     const std::vector<double>& replacement)
{
    // Stops at the end of the shorter list, so a replacement that is too long cannot write past
    // heights.
    for (std::size_t k = 0; k < replacement.size() && start + k < heights.size(); ++k)
        heights[start + k] = replacement[k];
}

// Pulls one run inside its limits, which are slopes here and not percentages. On true, both lists
// come back without repeated chainages, so they may be shorter than they were. False means two
// different heights at one chainage, and the lists are then untouched. A run that still breaks its
// limits is reported in a message, yet it returns true and its heights are used.
bool CSectionGrading::SmoothGradeRun(double ratio, double minGrade, double maxGrade,
                                     std::vector<double>& chainagesIn,
                                     std::vector<double>& heightsIn, int runNumber)
{
    std::vector<double> c, h;
    const std::size_t n0 = std::min(chainagesIn.size(), heightsIn.size());
    for (std::size_t k = 0; k < n0; ++k) {
        if (!c.empty() && std::fabs(chainagesIn[k] - c.back()) < 0.001) {
            // The same point twice, as at a joint, is taken once. It also keeps neighbouring
            // chainages at least 0.001 apart, so the slopes below never divide by zero.
            if (std::fabs(heightsIn[k] - h.back()) < 0.001) continue;
            return false;
        }
        c.push_back(chainagesIn[k]);
        h.push_back(heightsIn[k]);
    }
    const std::vector<double> before = h;
    const bool hasMin = std::fabs(minGrade) < kMissing, hasMax = std::fabs(maxGrade) < kMissing;
    const std::size_t n = c.size();
    // Checks neighbours only, with a wider tolerance than the passes below: against a maximum of
    // 0.03, a slope of 0.0305 passes here but is still corrected there.
    auto outside = [&]() {
        for (std::size_t k = 1; k < n; ++k) {
            if (Missing(h[k]) || Missing(h[k - 1])) continue;
            if (c[k] < c[k - 1]) return true;
            const double g = (h[k] - h[k - 1]) / (c[k] - c[k - 1]);
            if (hasMin && g < minGrade - 0.001) return true;
            if (hasMax && g > maxGrade + 0.001) return true;
        }
        return false;
    };
    // Balances the stretch from k to l, both included, on copies, then writes its heights back
    // over the same places in h.
    auto replace = [&](std::size_t k, std::size_t l, double slope) {
        std::vector<double> cc(c.begin() + static_cast<std::ptrdiff_t>(k),
                               c.begin() + static_cast<std::ptrdiff_t>(l) + 1);
        std::vector<double> hh(h.begin() + static_cast<std::ptrdiff_t>(k),
                               h.begin() + static_cast<std::ptrdiff_t>(l) + 1);
        BalanceGradeLine(slope, cc, hh, ratio);
        CopyRunHeights(k, h, hh);
    };
    // The maximum pass can move heights that the minimum pass had settled, so the two take turns,
    // for ten rounds at most.
    for (int iteration = 0; iteration < 10; ++iteration) {
        if (hasMin) {
            for (std::size_t k = 0; k < n; ++k) {
                if (Missing(h[k])) continue;
                // Starts from the far end, so the longest stretch from k that is too flat is
                // replaced first. With a minimum of 0.01, a rise of 0.05 over 10 is 0.005 and gets
                // replaced.
                for (std::size_t l = n - 1; l > k; --l) {
                    if (Missing(h[l]) || c[l] == c[k]) continue;
                    if ((h[l] - h[k]) / (c[l] - c[k]) < minGrade - 0.000001) {
                        replace(k, l, minGrade);
                        break;
                    }
                }
            }
        }
        if (hasMax) {
            // After each replacement the pass starts again; the restarts are
            // bounded so that rounding cannot keep it going for ever.
            std::size_t restarts = 0;
            for (std::size_t k = 0; k < n; ++k) {
                if (Missing(h[k])) continue;
                bool replaced = false;
                for (std::size_t l = n - 1; l > k; --l) {
                    if (Missing(h[l]) || c[l] == c[k]) continue;
                    if ((h[l] - h[k]) / (c[l] - c[k]) > maxGrade + 0.000001) {
                        replace(k, l, maxGrade);
                        replaced = true;
                        break;
                    }
                }
                // The largest size_t wraps to 0 at the loop's ++k, which starts the pass again at
                // the first vertex. For five vertices the bound is 5 * 5 + 10 = 35.
                if (replaced && ++restarts < n * n + 10) k = static_cast<std::size_t>(-1);
            }
        }
        if (!outside()) break;
    }
    if (outside()) {
        char line[200];
        std::snprintf(line, sizeof line, fields::kOutsideLimits, minGrade, maxGrade, runNumber);
        std::string text = line;
        for (std::size_t k = 0; k < n; ++k) {
            // These rows have no grade to show: there is no vertex before, a height is missing, or
            // the distance is zero.
            if (k == 0 || Missing(h[k]) || Missing(h[k - 1]) || c[k] == c[k - 1])
                std::snprintf(line, sizeof line, "%2d dist %8.3f before %8.3f after %8.3f\r\n",
                              static_cast<int>(k), c[k], before[k], h[k]);
            else
                std::snprintf(line, sizeof line,
                              "%2d dist %8.3f before %8.3f after %8.3f grade %8.3f\r\n",
                              static_cast<int>(k), c[k], before[k], h[k],
                              100 * (h[k] - h[k - 1]) / (c[k] - c[k - 1]));
            text += line;
        }
        platform::CurrentPrompt().Message(text);
    }
    chainagesIn = std::move(c);
    heightsIn = std::move(h);
    return true;
}

void CSectionGrading::SampleStrings(GradeStrings& strings)
{
    const int count = static_cast<int>(strings.strings.size());
    for (int i = 0; i < count; ++i) {
        Status(FormatInts(fields::kStringOf, i, count));
        GradeString& s = strings.strings[static_cast<std::size_t>(i)];
        for (std::size_t v = 0; v < s.size(); ++v) {
            // Without a model each vertex gets kNone and is left to the later steps as having no
            // height.
            double h = m_job.model ? m_job.model->DesignHeightAt(s[v].x, s[v].y) : kNone;
            // A height beyond 10000 either way counts as no hit on the surface, and the nearest
            // design height is taken instead. The last vertex of a string is left out of this.
            if (std::fabs(h) > 10000 && v + 1 < s.size() && m_job.model)
                h = m_job.model->NearestDesignHeightAt(s[v].x, s[v].y);
            // Both start equal; smoothing changes only height, so surfaceHeight goes on holding
            // the value before smoothing.
            s[v].surfaceHeight = s[v].height = h;
            s[v].stringNumber = i;
        }
    }
}

// Fills vertices without a height from the two beyond them, first working towards the start of the
// string and then towards its end. A filled vertex serves as the base for the next one, which is
// why each search starts afresh after a fill. Strings of fewer than three vertices are left as
// they are.
void CSectionGrading::ExtrapolateStringEnds(GradeString& s)
{
    auto present = [&](std::size_t k) { return !Missing(s[k].surfaceHeight); };
    auto fill = [&](std::size_t v, std::size_t n, std::size_t a) {
        double h;
        if (!present(a))
            h = s[n].surfaceHeight;
        else
            h = s[n].surfaceHeight - (s[n].chainage - s[v].chainage) *
                                         (s[a].surfaceHeight - s[n].surfaceHeight) /
                                         (s[a].chainage - s[n].chainage);
        // At a joint n and a can share a chainage, where the slope has no meaning, so the height
        // of n is carried on level.
        if (s[a].chainage == s[n].chainage) h = s[n].surfaceHeight;
        s[v].surfaceHeight = s[v].height = h;
    };
    for (bool again = true; again;) {
        again = false;
        for (std::size_t v = 0; v + 2 < s.size(); ++v)
            if (!present(v) && present(v + 1)) {
                fill(v, v + 1, v + 2);
                again = true;
                break;
            }
    }
    for (bool again = true; again;) {
        again = false;
        for (std::size_t v = s.size(); v-- > 2;)
            if (!present(v) && present(v - 1)) {
                fill(v, v - 1, v - 2);
                again = true;
                break;
            }
    }
}

// Gives the job's points heights from the triangulated strings. With sections null, points inside
// a triangle are set wherever they lie; with a list, points outside the listed sections are
// skipped. Too few vertices or no usable triangle count as success with nothing changed. False
// means it stopped early, and points already set stay set until the caller deals with them.
bool CSectionGrading::TransferStringHeights(const GradeStrings& strings,
                                            const std::vector<int>* sections)
{
    // The vertices, triangulated in the unit square.
    std::vector<double> X, Y, Z;
    for (const GradeString& s : strings.strings)
        for (const GradeStringVertex& v : s) {
            X.push_back(v.x);
            Y.push_back(v.y);
            Z.push_back(v.height);
        }
    if (X.size() < 3) return true;
    double minX = *std::min_element(X.begin(), X.end()),
           maxX = *std::max_element(X.begin(), X.end());
    double minY = *std::min_element(Y.begin(), Y.end()),
           maxY = *std::max_element(Y.begin(), Y.end());
    // One scale for both axes keeps the shape; scaling them separately would change which
    // triangles are Delaunay.
    double scale = std::max(maxX - minX, maxY - minY);
    if (!(scale > 0)) return true;
    // Three helper corners far outside the unit square enclose the vertices. They take indices 0
    // to 2, so vertex k of X, Y and Z is number k + 3 in the triangulation.
    std::vector<double> ux{-100.51, 10.5, 110.51}, uy{-100.01, 120.0, -100.01};
    for (std::size_t k = 0; k < X.size(); ++k) {
        ux.push_back((X[k] - minX) / scale);
        uy.push_back((Y[k] - minY) / scale);
    }
    DelaunaySweep sweep;
    if (!sweep.Run(ux, uy, false, {}, &platform::CurrentProgress().Token())) return false;
    const double limit = 2.5 * strings.spacing;
    std::vector<StringTriangle> triangles;
    for (const auto& t : sweep.Triangles()) {
        const std::int32_t w[3] = {t.a - 3, t.b - 3, t.c - 3};
        // A negative index is a helper corner, which has no height.
        if (w[0] < 0 || w[1] < 0 || w[2] < 0) continue;
        StringTriangle T;
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            const auto at = static_cast<std::size_t>(w[k]);
            T.x[k] = X[at];
            T.y[k] = Y[at];
            T.z[k] = Z[at];
            ok = ok && !Missing(Z[at]);
        }
        if (!ok) continue;
        auto swap = [&](int a, int b) {
            std::swap(T.x[a], T.x[b]);
            std::swap(T.y[a], T.y[b]);
            std::swap(T.z[a], T.z[b]);
        };
        // Two swaps are enough to bring the largest x to the last corner: 5, 9, 7 becomes 5, 7, 9.
        // The order of the other two does not matter.
        if (T.x[0] > T.x[2]) swap(0, 2);
        if (T.x[1] > T.x[2]) swap(1, 2);
        // Long triangles bridge gaps between strings that are not neighbours; with a spacing of
        // 10, a corner distance above 25 in x or y drops the triangle. The point search below also
        // relies on this bound on the width.
        if (std::fabs(T.x[1] - T.x[0]) > limit || std::fabs(T.x[2] - T.x[0]) > limit ||
            std::fabs(T.x[2] - T.x[1]) > limit || std::fabs(T.y[1] - T.y[0]) > limit ||
            std::fabs(T.y[2] - T.y[0]) > limit || std::fabs(T.y[2] - T.y[1]) > limit)
            continue;
        triangles.push_back(T);
    }
    // The binary search below needs this order. The stable sort keeps triangles with equal east
    // corners in the sweep's order.
    std::stable_sort(
        triangles.begin(), triangles.end(),
        [](const StringTriangle& a, const StringTriangle& b) { return a.x[2] < b.x[2]; });
    if (triangles.empty()) return true;

    auto inScope = [&](int r) {
        const auto k = static_cast<std::size_t>(r);
        if (sections) {
            for (int s : *sections)
                if (IsInSection(s, m_points->x[k], m_points->y[k])) return true;
            return false;
        }
        return FirstSectionOfPoint(r) >= 0;
    };
    const int count = m_points->Count();
    for (int i = 0; i < count; ++i) {
        if (i % 50 == 0) {
            if (Cancelled()) return false;
            Status(FormatInts(fields::kPointOfSet, i, count));
        }
        if (!m_points->Live(i)) continue;
        const auto k = static_cast<std::size_t>(i);
        const double px = m_points->x[k], py = m_points->y[k];
        if (sections && !inScope(i)) continue;
        // The triangles are sorted by their east corner: those ending west
        // of the point cannot hold it, nor those starting east of it.
        auto first =
            std::lower_bound(triangles.begin(), triangles.end(), px,
                             [](const StringTriangle& t, double x) { return t.x[2] < x - 0.001; });
        const StringTriangle* hit = nullptr;
        // No triangle is wider than limit, so once the east corner less limit lies east of the
        // point, this triangle and the later ones start beyond it. With a limit of 25 and a point
        // at x = 100, the search ends past east corners of about 125.
        for (auto it = first; it != triangles.end() && it->x[2] - limit <= px + 0.001; ++it)
            if (PointInPolygon(it->x, it->y, 3, px, py) != 0) {
                hit = &*it;
                break;
            }
        if (!hit && !Missing(m_points->d[k]) && inScope(i)) {
            // Beside the strings, inside a section: the nearest triangle.
            double best = 1e300;
            for (const StringTriangle& t : triangles) {
                const double cx = (t.x[0] + t.x[1] + t.x[2]) / 3,
                             cy = (t.y[0] + t.y[1] + t.y[2]) / 3;
                // Nearest is measured to the mean of the corners, not to the triangle's edges.
                const double d = PointDistance(px, py, cx, cy);
                if (d < best) {
                    best = d;
                    hit = &t;
                }
            }
        }
        if (!hit) continue;
        // For a point beside the strings this carries the nearest triangle's plane on beyond its
        // edges.
        const double h = PlaneHeight(px, py, hit->x[0], hit->y[0], hit->z[0], hit->x[1], hit->y[1],
                                     hit->z[1], hit->x[2], hit->y[2], hit->z[2]);
        if (!Missing(h)) SetDesign(i, h);
    }
    Status("");
    return true;
}

// Smooths as a command of its own. OnStringGrading calls SmoothGradeStrings directly, because it
// holds a guard over both of its passes.
bool CSectionGrading::OnSmoothGradeStrings(GradeStrings& strings)
{
    DesignGuard guard(m_job, kSmoothGradeStringsCommand);
    if (!SmoothGradeStrings(strings)) {
        guard.Cancelled();
        Refresh();
        return false;
    }
    guard.Keep();
    return true;
}

bool CSectionGrading::SmoothGradeStrings(GradeStrings& strings)
{
    SampleStrings(strings);
    const int count = static_cast<int>(strings.strings.size());
    for (int i = 0; i < count; ++i) {
        Status(FormatInts(fields::kStringOf, i, count));
        ExtrapolateStringEnds(strings.strings[static_cast<std::size_t>(i)]);
    }
    bool anyLimit = false;
    for (const GradeString& s : strings.strings)
        for (const GradeStringVertex& v : s)
            anyLimit = anyLimit || LimitSet(v.minGrade) || LimitSet(v.maxGrade);
    // With no limit on any vertex there is nothing to pull in, so it returns before the transfer
    // and the job's points keep their heights.
    if (!anyLimit) return true;

    int run = 0;
    for (GradeString& s : strings.strings) {
        if (Cancelled()) return false;
        bool limited = false;
        for (const GradeStringVertex& v : s)
            limited = limited || LimitSet(v.minGrade) || LimitSet(v.maxGrade);
        if (!limited || s.empty()) continue;
        const double ratio = s.front().cutFillRatio;
        // A run goes on while both limits match those of its first vertex, so a joint between
        // sections with different limits starts a new run.
        for (std::size_t start = 0; start < s.size();) {
            std::size_t end = start + 1;
            while (end < s.size() && std::fabs(s[end].minGrade - s[start].minGrade) < 0.001 &&
                   std::fabs(s[end].maxGrade - s[start].maxGrade) < 0.001)
                ++end;
            std::vector<double> c, h;
            for (std::size_t v = start; v < end; ++v)
                if (!Missing(s[v].height)) {
                    c.push_back(s[v].chainage);
                    h.push_back(s[v].height);
                }
            double lo = s[start].minGrade, hi = s[start].maxGrade;
            // Puts the limits of reversed lines back in order: -1 and -3 from Negated become -3
            // and -1.
            if (LimitSet(lo) && LimitSet(hi) && !(lo < hi)) std::swap(lo, hi);
            ++run;
            // The strings carry limits in percent, the smoothing takes slopes: 3 becomes 0.03.
            if (SmoothGradeRun(ratio, lo / 100, hi / 100, c, h, run)) {
                for (GradeStringVertex& v : s)
                    for (std::size_t e = 0; e < c.size(); ++e)
                        if (std::fabs(c[e] - v.chainage) < 0.001) {
                            v.height = h[e];
                            // Each smoothed height is used once; the entry is removed so that no
                            // second vertex at the same chainage takes it too.
                            c.erase(c.begin() + static_cast<std::ptrdiff_t>(e));
                            h.erase(h.begin() + static_cast<std::ptrdiff_t>(e));
                            break;
                        }
            }
            start = end;
        }
        // Joints: the two vertices where strings were joined and their
        // neighbours take their mean.
        for (std::size_t d = 2; d + 1 < s.size(); ++d)
            if (std::fabs(s[d].chainage - s[d - 1].chainage) < 0.001) {
                // Heights 4, 5, 7 and 8 around a joint give 24 / 4 = 6 for all four, so both sides
                // meet level.
                const double mean =
                    (s[d - 2].height + s[d - 1].height + s[d].height + s[d + 1].height) / 4;
                for (std::size_t k = d - 2; k <= d + 1; ++k) s[k].height = mean;
            }
    }
    strings.runCount = run;
    if (!TransferStringHeights(strings, nullptr)) return false;
    return true;
}

// Runs the whole grading under one guard, so a stop in either pass cancels both. The pass across
// the bearings writes its heights to the points before the strings along the bearings are built.
bool CSectionGrading::OnStringGrading(GradeStrings& strings, double tileSize)
{
    DesignGuard guard(m_job, kStringGradingCommand);
    auto cancelled = [&]() {
        guard.Cancelled();
        Refresh();
        FreeGradeStrings(strings);
        return false;
    };
    OnResetDrainHeights();
    BuildGradeStrings(strings, false, tileSize);
    // Must be set before SmoothGradeStrings, whose transfer takes its triangle size limit from it;
    // the second build leaves it in place.
    strings.spacing = tileSize;
    if (!SmoothGradeStrings(strings)) return cancelled();
    BuildGradeStrings(strings, true, tileSize);
    if (!SmoothGradeStrings(strings)) return cancelled();
    // The last chance to cancel: after Keep the volumes are computed and the result stands.
    if (Cancelled()) return cancelled();
    guard.Keep();
    OnSectionVolumesByTriangulation();
    FreeGradeStrings(strings);
    platform::CurrentPrompt().Message(kFinishedGrading);
    return true;
}

}  // namespace fields
