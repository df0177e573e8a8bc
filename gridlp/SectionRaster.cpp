/*
 * Builds the node grid for grading a section and marks it with the section's limits.
 * LayOutSectionRaster must run first, since it sets the size, coordinates and outline that the
 * other functions read. Values start as 1e15, so whatever a later step does not fill still reads
 * as none.
 */
#include "gridlp/SectionRaster.h"

#include <cmath>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "fields/Field.h"
#include "gridlp/LpGradingSupport.h"
#include "platform/Prompt.h"

namespace gridlp {

namespace {

constexpr double kNone = 1e15;

}  // namespace

// Without an outline every position counts as inside, which lets section 0 cover the whole field.
bool SectionRaster::Inside(double px, double py) const
{
    if (!HasOutline()) return true;
    return PointInPolygon(outlineX.data(), outlineY.data(), static_cast<int>(outlineX.size()), px,
                          py) != 0;
}

bool LayOutSectionRaster(const CField& field, const CPointDatabase& points, int section,
                         double cell, SectionRaster& raster)
{
    raster = SectionRaster{};
    std::vector<double> X, Y;
    if (field.GetSectionOutline(section, X, Y) && !X.empty()) {
        raster.outlineX = std::move(X);
        raster.outlineY = std::move(Y);
    }
    if (section >= 1 && !raster.HasOutline()) return false;
    // Written as a negation so that a NaN cell size is refused along with zero and negative ones.
    if (!(cell > 0)) return false;
    double x0 = 0, y0 = 0;
    int rows = 0, columns = 0;
    field.FitGridToSection(&points, section, x0, y0, cell, rows, columns);
    if (rows <= 0 || columns <= 0) return false;
    raster.rows = rows;
    raster.columns = columns;
    // Degrees become radians here. A bearing of 90 steps rows at 90 and columns at 0.
    const double b = support::At(field.m_bearing, section, 90.0) * M_PI / 180;
    double ax, ay, cx, cy;
    PolarOffset(b, cell, &ax, &ay);
    PolarOffset(b - M_PI / 2, cell, &cx, &cy);
    // One row of empty values, copied into every list so that all nine have the same shape and
    // share the index (r, c).
    const std::vector<double> none(static_cast<std::size_t>(columns), kNone);
    for (auto* list : {&raster.x, &raster.y, &raster.natural, &raster.design, &raster.minX,
                       &raster.minY, &raster.maxX, &raster.maxY, &raster.bearing})
        list->assign(static_cast<std::size_t>(rows), none);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            raster.x[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                x0 + r * ax + c * cx;
            raster.y[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                y0 + r * ay + c * cy;
        }
    return true;
}

bool AcceptRasterSize(const SectionRaster& raster, int section)
{
    // Exactly 100 passes; 101 rows with 5 columns already asks.
    if (raster.rows <= 100 && raster.columns <= 100) return true;
    auto& prompt = platform::CurrentPrompt();
    const auto buttons = platform::QuestionButtons::OkCancel;
    if (section == 0 && !raster.HasOutline() &&
        prompt.Question(gridlp::kTooLargeNoEdges, buttons, platform::Answer::Ok) ==
            platform::Answer::Ok)
        return false;
    // OK means abort, so the comparison is inverted: only an answer other than OK accepts the
    // raster.
    return prompt.Question(gridlp::kTooLarge, buttons, platform::Answer::Ok) !=
           platform::Answer::Ok;
}

void SetSectionLimits(const CField& f, int s, SectionRaster& raster)
{
    using support::At;
    if (!raster.HasOutline()) return;
    const bool useMinX = At<std::uint16_t>(f.m_useMinX, s, 0) != 0;
    const bool useMinY = At<std::uint16_t>(f.m_useMinY, s, 0) != 0;
    const bool useMaxX = At<std::uint16_t>(f.m_useMaxX, s, 0) != 0;
    const bool useMaxY = At<std::uint16_t>(f.m_useMaxY, s, 0) != 0;
    const double bearing = At(f.m_bearing, s, 90.0);
    for (int r = 0; r < raster.rows; ++r)
        for (int c = 0; c < raster.columns; ++c) {
            const auto i = static_cast<std::size_t>(r), j = static_cast<std::size_t>(c);
            // Nodes outside the outline keep 1e15 for limits and bearing alike, so the grader can
            // tell them from limited ones.
            if (!raster.Inside(raster.x[i][j], raster.y[i][j])) continue;
            if (useMinX) raster.minX[i][j] = At(f.m_minX, s, kNone);
            if (useMinY) raster.minY[i][j] = At(f.m_minY, s, kNone);
            if (useMaxX) raster.maxX[i][j] = At(f.m_maxX, s, kNone);
            if (useMaxY) raster.maxY[i][j] = At(f.m_maxY, s, kNone);
            raster.bearing[i][j] = bearing;
        }
}

}  // namespace gridlp
