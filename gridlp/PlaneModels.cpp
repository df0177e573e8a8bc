/*
 * Turns collected points, triangles, sections and hinges into the text of a linear programme that
 * minimises the weighted raising of points. Both writers run Check first, then build one
 * PlaneFrame and one weight map that the row functions share, so point and hinge rows use the same
 * shifted coordinates and origin. In each row the plane is the sum of AA, BB and CC terms, split
 * into pairs because the variables are held non-negative. The plane enters with its sign turned:
 * height + X - Y plus those terms is 0, so BB1 - BB2 is minus the grade as a fraction.
 */
#include "gridlp/PlaneModels.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "core/Geometry.h"

namespace gridlp {

namespace {

// Formats printf-style onto the end of out. Text that does not fit the stack buffer is formatted a
// second time into a string of the exact size, so long rows are not cut off; a formatting error
// adds nothing.
void Append(std::string& out, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buffer) {
        out.append(buffer, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started again before the
    // second pass.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    out.append(big.data(), static_cast<size_t>(n));
}

// Matches the section's own index, not its position in the vector, and answers the first match or
// null. The pointer refers into input.sections, so it holds only while that vector is unchanged.
const PlaneSection* FindSection(const PlaneModelInput& input, int index)
{
    for (const auto& s : input.sections)
        if (s.index == index) return &s;
    return nullptr;
}

// Only the raising variables X are priced; the Y are held by the point rows and the ratio row.
// Every point number must be in w, since at() throws on a missing one; PlaneWeights enters them
// all.
void Objective(std::string& out, const PlaneModelInput& input, const std::map<int, double>& w)
{
    out += "min: ";
    for (size_t k = 0; k < input.points.size(); ++k) {
        int n = input.points[k].number;
        double weight = w.at(n);
        if (weight < 1e-9) continue;
        out += k == 0 ? " " : " +";
        Append(out, " %.6f X%d", weight, n);
    }
    out += ";\n";
}

// The point row; `suffix` is empty (single model) or the section index.
void PointRow(std::string& out, const PlanePoint& p, const PlaneSection& s, const PlaneFrame& frame,
              bool hinged)
{
    double xr, yr;
    // Points are shifted before rotation because the frame's origin is itself stored in shifted
    // coordinates.
    frame.Rotate(p.x - frame.xs, p.y - frame.ys, s.bearing, xr, yr);
    char sfx[16] = "";
    if (hinged) std::snprintf(sfx, sizeof sfx, "_%d", s.index);
    int n = p.number;
    // A fixed grade becomes a constant and its variable pair leaves the row. With minX = 0.5 and
    // xr = 200 the term is 200 * -0.005 = -1, which puts 1 unit of design height on the other side
    // of the equation.
    if (s.useMinX && s.useMinY) {
        Append(out, "%.6f + X%d - Y%d + %.6f + %.6f + AA1%s - AA2%s = 0.0;\n", p.height, n, n,
               xr * (-s.minX / 100), yr * (-s.minY / 100), sfx, sfx);
    } else if (s.useMinX) {
        Append(out, "%.6f + X%d - Y%d + %.6f + %.6f CC1%s - %.6f CC2%s + AA1%s - AA2%s = 0.0;\n",
               p.height, n, n, xr * (-s.minX / 100), yr, sfx, yr, sfx, sfx, sfx);
    } else if (s.useMinY) {
        Append(out, "%.6f + X%d - Y%d + %.6f BB1%s - %.6f BB2%s + %.6f  + AA1%s - AA2%s = 0.0;\n",
               p.height, n, n, xr, sfx, xr, sfx, yr * (-s.minY / 100), sfx, sfx);
    } else {
        Append(
            out,
            "%.6f + X%d - Y%d + %.6f BB1%s - %.6f BB2%s + %.6f CC1%s - %.6f CC2%s + AA1%s - AA2%s "
            "= 0.0;\n",
            p.height, n, n, xr, sfx, xr, sfx, yr, sfx, yr, sfx, sfx, sfx);
    }
}

void NonNegativePoints(std::string& out, const PlaneModelInput& input)
{
    for (const auto& p : input.points) {
        Append(out, "X%d >= 0.0;\n", p.number);
        Append(out, "Y%d >= 0.0;\n", p.number);
    }
}

// Fixed points. They follow the ">= 0.0" bounds of their variables: in the
// LP format a later bound on a single variable replaces the earlier one, so
// written first they would no longer be fixed.
void ConstrainedPoints(std::string& out, const PlaneModelInput& input)
{
    for (const auto& p : input.points) {
        if (!p.constrained || std::fabs(p.x) > 1e10 || std::fabs(p.y) > 1e10) continue;
        if (std::fabs(p.fixedDht) > 99999) continue;
        // The difference fixes one variable of the pair and sets the other to zero. A natural
        // height of 10.00 and a fixed height of 10.25 give X = 0.25 and Y = 0; differences within
        // 0.001 fix both at zero.
        double d = p.fixedDht - p.natural;
        int n = p.number;
        if (d > 0.001) {
            Append(out, "X%d = %.6f;\n", n, std::fabs(d));
            Append(out, "Y%d = 0.0;\n", n);
        } else if (d < -0.001) {
            Append(out, "Y%d = %.6f;\n", n, std::fabs(d));
            Append(out, "X%d = 0.0;\n", n);
        } else {
            Append(out, "X%d = 0.0;\n", n);
            Append(out, "Y%d = 0.0;\n", n);
        }
    }
}

void RatioRow(std::string& out, const PlaneModelInput& input, const std::map<int, double>& w,
              double ratio)
{
    // With a ratio of 100, r is 0.95 and each term reads X - 1.052632 Y, so the sum of the Y may
    // be at most 0.95 times the sum of the X. At a ratio of 5, r would be 0 and the division would
    // fail, which is why Check runs first.
    double r = ratio / 100 - 0.05;
    for (size_t k = 0; k < input.points.size(); ++k) {
        int n = input.points[k].number;
        if (w.at(n) < 1e-9) continue;
        out += k == 0 ? " " : " +";
        Append(out, "X%d - %.6f Y%d", n, 1 / r, n);
    }
    out += " >= 0;\n";
}

// A hinge row at one end of the link: the planes of s0 and s1 meet there.
void HingeRow(std::string& out, const PlaneHinge& h, int end, const PlaneSection& s0,
              const PlaneSection& s1, const PlaneFrame& frame)
{
    // The hinge vertex gets the same shift as the points, then is rotated once for each bearing,
    // since the two sections measure their grades in different directions.
    double x = h.x[end] - frame.xs, y = h.y[end] - frame.ys;
    double xr0, yr0, xr1, yr1;
    frame.Rotate(x, y, s0.bearing, xr0, yr0);
    frame.Rotate(x, y, s1.bearing, xr1, yr1);
    // Constants that would print as zero are left out of the row; the others carry their own plus
    // sign.
    auto constant = [&out](double c) {
        if (std::fabs(c) > 1e-9) Append(out, "+%.6f ", c);
    };
    if (s0.useMinX)
        constant(xr0 * (-s0.minX / 100));
    else
        Append(out, end == 0 ? "%.6f BB1_%d - %.6f BB2_%d " : "+%.6f BB1_%d - %.6f BB2_%d ", xr0,
               s0.index, xr0, s0.index);
    // The row is the plane of s0 minus the plane of s1, so the terms of s1 have the opposite
    // signs, and its fixed grade enters as +minX where that of s0 enters as -minX.
    if (s1.useMinX)
        constant(xr1 * s1.minX / 100);
    else
        Append(out, "- %.6f BB1_%d + %.6f BB2_%d ", xr1, s1.index, xr1, s1.index);
    if (s0.useMinY)
        constant(yr0 * (-s0.minY / 100));
    else
        Append(out, "+%.6f CC1_%d - %.6f CC2_%d ", yr0, s0.index, yr0, s0.index);
    if (s1.useMinY)
        constant(yr1 * s1.minY / 100);
    else
        Append(out, "- %.6f CC1_%d + %.6f CC2_%d ", yr1, s1.index, yr1, s1.index);
    Append(out, "+AA1_%d - AA2_%d - AA1_%d + AA2_%d = 0.0;\n", s0.index, s0.index, s1.index,
           s1.index);
}

// Tests run in order and the first failure is reported. The error is also written on success, as
// None, so a caller may reuse its variable.
bool Check(const PlaneModelInput& input, double ratio, PlaneModelError* error)
{
    PlaneModelError e = PlaneModelError::None;
    if (input.sections.empty())
        e = PlaneModelError::NoSection;
    else if (input.points.size() <= 2)
        e = PlaneModelError::NotEnoughPoints;
    else if (ratio <= 5.0)
        e = PlaneModelError::RatioTooSmall;  // 1 / (ratio / 100 - 0.05) would not be a factor
    if (error) *error = e;
    return e == PlaneModelError::None;
}

}  // namespace

void PlaneFrame::Rotate(double x, double y, double bearing, double& xr, double& yr) const
{
    // Turns the point about (x0, y0) so that the section's bearing becomes the x axis: a point
    // lying at distance d along the bearing gets t = 90 degrees, hence xr = x0 + d and yr = y0.
    double d = PointDistance(x0, y0, x, y);
    double t = PointBearing(x0, y0, x, y) + (90 - bearing) * M_PI / 180;
    xr = x0 + d * std::sin(t);
    yr = y0 + d * std::cos(t);
}

PlaneFrame MakePlaneFrame(const PlaneModelInput& input)
{
    PlaneFrame f;
    double inf = std::numeric_limits<double>::infinity();
    double xs = inf, ys = inf;
    // The smallest x and the smallest y are sought separately, so the shift may be a corner where
    // no vertex lies.
    for (const auto& t : input.triangles) {
        xs = std::min(xs, t.x[0]);
        ys = std::min(ys, t.y[0]);
    }
    if (input.triangles.empty()) {
        // No weighting triangle: shift by the points themselves.
        for (const auto& p : input.points) {
            xs = std::min(xs, p.x);
            ys = std::min(ys, p.y);
        }
    }
    // The minima are still infinite when there are neither triangles nor points; the shift is then
    // zero.
    f.xs = std::isfinite(xs) ? xs : 0.0;
    f.ys = std::isfinite(ys) ? ys : 0.0;
    if (!input.points.empty()) {
        f.x0 = input.points.front().x - f.xs;
        f.y0 = input.points.front().y - f.ys;
    }
    return f;
}

std::map<int, double> PlaneWeights(const PlaneModelInput& input, const PlaneFrame& frame)
{
    std::map<int, double> w;
    for (const auto& p : input.points) w[p.number] = 1.0;
    for (const auto& t : input.triangles) {
        double x[3], y[3];
        for (int i = 0; i < 3; ++i) {
            x[i] = t.x[i] - frame.xs;
            y[i] = t.y[i] - frame.ys;
        }
        // The area comes from the three side lengths by Heron's formula, so the order of the
        // corners does not matter.
        double a = std::hypot(x[1] - x[0], y[1] - y[0]);
        double b = std::hypot(x[2] - x[1], y[2] - y[1]);
        double c = std::hypot(x[0] - x[2], y[0] - y[2]);
        double s = (a + b + c) / 2;
        double q = s * (s - a) * (s - b) * (s - c);
        // Rounding can make q slightly negative for a flat triangle; it then counts as area 0
        // instead of giving NaN.
        double area = q > 0 ? std::sqrt(q) : 0.0;
        for (int i = 0; i < 3; ++i) {
            auto it = w.find(t.corner[i]);
            if (it == w.end()) it = w.emplace(t.corner[i], 1.0).first;
            it->second += area / 3;
        }
    }
    double largest = 0.0;
    for (const auto& [n, v] : w) largest = std::max(largest, v);
    // The floor matters only once the largest weight exceeds 100. A triangle of area 600 brings
    // each corner to 201, and a point in no triangle then rises from 1 to 2.01.
    for (auto& [n, v] : w) v = std::max(v, largest / 100);
    return w;
}

std::string WritePlaneModel(const PlaneModelInput& input, PlaneModelError* error)
{
    if (!Check(input, input.sections.empty() ? 100 : input.sections[0].ratio, error)) return {};
    const PlaneSection& s = input.sections[0];
    PlaneFrame frame = MakePlaneFrame(input);
    auto w = PlaneWeights(input, frame);
    std::string out;
    Objective(out, input, w);
    for (const auto& p : input.points) PointRow(out, p, s, frame, false);
    NonNegativePoints(out, input);
    ConstrainedPoints(out, input);
    out += "AA1 >= 0.0;\nAA2 >= 0.0;\nBB1 >= 0.0;\nBB2 >= 0.0;\nCC1 >= 0.0;\nCC2 >= 0.0;\n";
    RatioRow(out, input, w, s.ratio);
    return out;
}

std::string WriteHingedModel(const PlaneModelInput& input, PlaneModelError* error)
{
    if (!Check(input, input.sections.empty() ? 100 : input.sections.back().ratio, error)) return {};
    PlaneFrame frame = MakePlaneFrame(input);
    auto w = PlaneWeights(input, frame);
    std::string out;
    Objective(out, input, w);
    out += "// hinge points if present\n";
    for (const auto& h : input.hinges) {
        const PlaneSection* s0 = FindSection(input, h.s0);
        const PlaneSection* s1 = FindSection(input, h.s1);
        // A hinge naming an unknown section is left out, and the other hinges are still written.
        if (!s0 || !s1) continue;
        // Two planes that agree at both ends of a straight link agree along all of it, so two rows
        // are enough.
        HingeRow(out, h, 0, *s0, *s1, frame);
        HingeRow(out, h, 1, *s0, *s1, frame);
    }
    out += "// points in the job\n";
    for (const auto& p : input.points) {
        const PlaneSection* s = FindSection(input, p.section);
        if (s) PointRow(out, p, *s, frame, true);
    }
    out += "// constrained points if present\n";
    NonNegativePoints(out, input);
    ConstrainedPoints(out, input);
    for (const auto& s : input.sections)
        Append(out,
               "AA1_%d >= 0.0;\nAA2_%d >= 0.0;\nBB1_%d >= 0.0;\nBB2_%d >= 0.0;\nCC1_%d >= 0.0;\n"
               "CC2_%d >= 0.0;\n",
               s.index, s.index, s.index, s.index, s.index, s.index);
    RatioRow(out, input, w, input.sections.back().ratio);
    return out;
}

std::string PlaneModelErrorText(PlaneModelError error)
{
    switch (error) {
    case PlaneModelError::None:
        return {};
    case PlaneModelError::NotEnoughPoints:
        return "Not enough points to use, aborting!";
    case PlaneModelError::RatioTooSmall:
        return "The cut/fill ratio must be more than 5% for a linear programme.";
    case PlaneModelError::NoSection:
        return "No triangles, aborting!";
    }
    return {};
}

}  // namespace gridlp
