// Grade lines: straight lines laid across the sections at a regular spacing,
// along each section's bearing or across it, each carrying that direction's
// grade limits and the section's cut/fill ratio. Lines of a later section pass
// through the line ends of earlier ones on their shared edges, so the string
// grading can join them into strings through the whole field.

#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "fields/Field.h"

namespace {

// A section's frame: the westmost outline point at the origin, turned so
// that the lines run along its Y axis.
struct Frame {
    double ax = 0, ay = 0, r = 0;

    void In(double x, double y, double& fx, double& fy) const
    {
        const double d = PointDistance(0, 0, x - ax, y - ay);
        const double b = PointBearing(0, 0, x - ax, y - ay);
        PolarOffset(b - r, d, &fx, &fy);
    }
    void Out(double fx, double fy, double& x, double& y) const
    {
        const double d = PointDistance(0, 0, fx, fy);
        const double b = PointBearing(0, 0, fx, fy);
        PolarOffset(b + r, d, &x, &y);
        x += ax;
        y += ay;
    }
};

// Positions in a frame come out of the turns with rounding: a line this
// close to the outline's extreme X counts as lying on it.
constexpr double kFrameTolerance = 1e-6;

template <class T>
T At(const std::vector<T>& list, int i, T fallback)
{
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)]
                                                               : fallback;
}

struct Line {
    double x1, y1, x2, y2;
};

}  // namespace

void CField::GradeLines::clear()
{
    for (auto* list : {&startX, &startY, &endX, &endY, &lower, &upper, &ratio}) list->clear();
}

namespace {

Frame MakeFrame(const CField& field, bool along, int i, const std::vector<double>& X,
                const std::vector<double>& Y)
{
    Frame frame;
    std::size_t west = 0;
    for (std::size_t k = 1; k < X.size(); ++k)
        if (X[k] < X[west]) west = k;
    frame.ax = X[west];
    frame.ay = Y[west];
    double degrees = 90;
    if (i >= 0 && static_cast<std::size_t>(i) < field.m_bearing.size())
        degrees = along ? field.m_bearing[static_cast<std::size_t>(i)]
                        : field.m_bearing[static_cast<std::size_t>(i)] - 90;
    frame.r = degrees * M_PI / 180;
    return frame;
}

// The line's pieces inside the outline: cut at its crossings with the edges
// when it has two of them (or an even number, each piece inside), else kept.
std::vector<Line> Clip(const Line& line, const std::vector<double>& X, const std::vector<double>& Y)
{
    std::vector<double> cx, cy;
    for (std::size_t k = 1; k < X.size(); ++k) {
        double x, y;
        if (!SegmentIntersection(line.x1, line.y1, line.x2, line.y2, X[k - 1], Y[k - 1], X[k], Y[k],
                                 &x, &y))
            continue;
        bool seen = false;
        for (std::size_t m = 0; m < cx.size() && !seen; ++m)
            seen = std::fabs(cx[m] - x) < 0.001 && std::fabs(cy[m] - y) < 0.001;
        if (seen) continue;
        cx.push_back(x);
        cy.push_back(y);
    }
    if (cx.size() < 2 || cx.size() % 2 != 0) return {line};
    std::vector<std::size_t> order(cx.size());
    for (std::size_t m = 0; m < order.size(); ++m) order[m] = m;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return PointDistance(line.x1, line.y1, cx[a], cy[a]) <
               PointDistance(line.x1, line.y1, cx[b], cy[b]);
    });
    std::vector<Line> pieces;
    for (std::size_t m = 0; m + 1 < order.size(); m += 2) {
        const Line piece{cx[order[m]], cy[order[m]], cx[order[m + 1]], cy[order[m + 1]]};
        // A concave outline cuts a line into several pieces: each must lie
        // inside, or the crossings are not understood and the line stays.
        if (order.size() > 2 &&
            !CField::IsPointInPolygon(X, Y, (piece.x1 + piece.x2) / 2, (piece.y1 + piece.y2) / 2))
            return {line};
        pieces.push_back(piece);
    }
    return pieces;
}

void Append(CField::GradeLines& lines, const Line& line, double lower, double upper, double ratio)
{
    lines.startX.push_back(line.x1);
    lines.startY.push_back(line.y1);
    lines.endX.push_back(line.x2);
    lines.endY.push_back(line.y2);
    lines.lower.push_back(lower);
    lines.upper.push_back(upper);
    lines.ratio.push_back(ratio);
}

}  // namespace

namespace {

struct Limits {
    double lower, upper, ratio;
};

Limits LimitsOf(const CField& f, bool along, int i)
{
    Limits limits;
    if (along) {
        limits.lower = At(f.m_useMinX, i, std::uint16_t{0}) ? At(f.m_minX, i, 0.0) : 1e15;
        limits.upper = At(f.m_useMaxX, i, std::uint16_t{0}) ? At(f.m_maxX, i, 0.0) : 1e15;
    } else {
        limits.lower = At(f.m_useMinY, i, std::uint16_t{0}) ? At(f.m_minY, i, 0.0) : 1e15;
        limits.upper = At(f.m_useMaxY, i, std::uint16_t{0}) ? At(f.m_maxY, i, 0.0) : 1e15;
    }
    limits.ratio = At(f.m_cutFill, i, 150.0);
    return limits;
}

// Lines at the frame's X positions, taken out of the frame, clipped and
// appended.
void Lay(CField::GradeLines& lines, const Frame& frame, const std::vector<double>& positions,
         double minY, double maxY, const Limits& limits, const std::vector<double>& X,
         const std::vector<double>& Y)
{
    for (double fx : positions) {
        Line line;
        frame.Out(fx, minY, line.x1, line.y1);
        frame.Out(fx, maxY, line.x2, line.y2);
        for (const Line& piece : Clip(line, X, Y))
            Append(lines, piece, limits.lower, limits.upper, limits.ratio);
    }
}

}  // namespace

void CField::GetSectionGradeLines(bool along, int i, double spacing, GradeLines& lines)
{
    if (i < 0) return;
    const auto need = static_cast<std::size_t>(i) + 1;
    for (auto* words : {&m_useMinX, &m_useMaxX, &m_useMinY, &m_useMaxY})
        while (words->size() < need) words->push_back(0);
    std::vector<double> X, Y;
    if (!GetSectionOutline(i, X, Y) || !(spacing > 0)) return;
    const Frame frame = MakeFrame(*this, along, i, X, Y);
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (std::size_t k = 0; k < X.size(); ++k) {
        double fx, fy;
        frame.In(X[k], Y[k], fx, fy);
        minX = std::min(minX, fx);
        maxX = std::max(maxX, fx);
        minY = std::min(minY, fy);
        maxY = std::max(maxY, fy);
    }
    std::vector<double> positions;
    for (int k = 1; minX + k * spacing < maxX - kFrameTolerance; ++k)
        positions.push_back(minX + k * spacing);
    Lay(lines, frame, positions, minY, maxY, LimitsOf(*this, along, i), X, Y);
}

void CField::ContinueSectionGradeLines(bool along, int i, double spacing, GradeLines& lines)
{
    std::vector<double> X, Y;
    if (!GetSectionOutline(i, X, Y) || !(spacing > 0)) return;
    // The line ends already laid that lie on this section's boundary.
    std::vector<double> sharedX, sharedY;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (PointInPolygonArrays(X, Y, lines.startX[k], lines.startY[k]) == -1) {
            sharedX.push_back(lines.startX[k]);
            sharedY.push_back(lines.startY[k]);
        }
        if (PointInPolygonArrays(X, Y, lines.endX[k], lines.endY[k]) == -1) {
            sharedX.push_back(lines.endX[k]);
            sharedY.push_back(lines.endY[k]);
        }
    }
    const Frame frame = MakeFrame(*this, along, i, X, Y);
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (std::size_t k = 0; k < X.size(); ++k) {
        double fx, fy;
        frame.In(X[k], Y[k], fx, fy);
        minX = std::min(minX, fx);
        maxX = std::max(maxX, fx);
        minY = std::min(minY, fy);
        maxY = std::max(maxY, fy);
    }
    std::vector<double> positions;
    if (sharedX.empty()) {
        for (int k = 1; minX + k * spacing <= maxX + kFrameTolerance; ++k)
            positions.push_back(minX + k * spacing);
    } else {
        std::vector<double> sharedFrameX;
        for (std::size_t k = 0; k < sharedX.size(); ++k) {
            double fx, fy;
            frame.In(sharedX[k], sharedY[k], fx, fy);
            sharedFrameX.push_back(fx);
        }
        const double sMin = *std::min_element(sharedFrameX.begin(), sharedFrameX.end());
        const double sMax = *std::max_element(sharedFrameX.begin(), sharedFrameX.end());
        for (int k = 1; minX + k * spacing < sMin - kFrameTolerance &&
                        minX + k * spacing <= maxX + kFrameTolerance;
             ++k)
            positions.push_back(minX + k * spacing);
        positions.insert(positions.end(), sharedFrameX.begin(), sharedFrameX.end());
        for (int k = 1; sMax + k * spacing < maxX - kFrameTolerance && sMax + k * spacing >= 0.001;
             ++k)
            positions.push_back(sMax + k * spacing);
    }
    Lay(lines, frame, positions, minY, maxY, LimitsOf(*this, along, i), X, Y);
}

void CField::GetAllGradeLines(bool along, double spacing, GradeLines& lines)
{
    lines.clear();
    for (int i = 0; i < GetSectionCount(); ++i) {
        if (i == 0)
            GetSectionGradeLines(along, i, spacing, lines);
        else
            ContinueSectionGradeLines(along, i, spacing, lines);
    }
}
