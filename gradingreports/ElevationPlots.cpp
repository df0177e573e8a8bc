/*
 * Draws the two printed pages on a canvas: a heading with figures from a section's plane, then
 * either a lattice of node heights or a coloured map of cells. ComputeSectionSlopes turns the
 * plane into grades relative to the grid, SummaryLines formats them, and both draw functions use
 * the two. Positions pass through TwipPage: a layout runs once without inking to find its extent,
 * a scale is set from that, and the same layout runs again with drawing on. Heights come from the
 * job's callbacks, where a huge or non-finite number stands for no height. The canvas is asked for
 * its error state at the end, not after each stroke.
 */
#include "gradingreports/ElevationPlots.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numbers>

#include "core/Geometry.h"
#include "fields/Field.h"
#include "gradingreports/SectionFigures.h"
#include "gridlp/GradingGrid.h"
#include "gridlp/ResultsFigures.h"

namespace gradingreports {

namespace {

// Canvas units are points, layout units are twips: measured text is multiplied by this, drawn
// positions are divided by it.
constexpr double kTwipsPerPoint = 20.0;
// The reports line up their columns with spaces, so the type has to be of fixed width. Another
// kind of font would shift the tables and part the row labels from the coloured cells.
const char* kFont = "Courier New";

// Formats through a fixed buffer, so a result longer than 511 characters is cut off. Section names
// and descriptions, whose length is not limited here, are joined on as strings instead of passing
// through it.
std::string Printf(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Unit 0 is the metric job and any other value counts as imperial, with lengths in feet and areas
// in square feet.
bool Imperial(const GradingReportJob& job)
{
    return job.unit != 0;
}

// The height callbacks report no height as 1e15, far beyond the limit of 1e10. NaN and infinity
// are caught as well, so a difference is taken only from two real heights.
bool Missing(double v)
{
    return !std::isfinite(v) || std::fabs(v) > 1e10;
}

// Drawing in twips: x to the right, y up from the page's top (negative down).
// The layout is made at the reports' own sizes; a scale below 1 draws the
// whole of it (positions and type) smaller, so that it fits the paper. The
// page keeps the extent of what it drew, in layout twips, and can lay out
// without drawing to find it.
class TwipPage {
public:
    // SetFont has to run before any layout, because the line height and character width are zero
    // until it has measured them.
    TwipPage(platform::Canvas& canvas, double heightTwips, double pointSize)
        : m_canvas(canvas), m_height(heightTwips)
    {
        SetFont(pointSize);
    }
    // Measures at the unscaled size, so line height and character width stay in layout twips
    // whatever the scale. Both passes of a layout therefore step by the same amounts. The width is
    // the mean over ten digits.
    void SetFont(double points)
    {
        m_points = points;
        m_font = platform::Font(kFont, points);
        const platform::TextExtents e = m_canvas.MeasureText("Xg", m_font);
        m_line = e.height * kTwipsPerPoint;
        m_charWidth = m_canvas.MeasureText("0000000000", m_font).width / 10.0 * kTwipsPerPoint;
    }
    // Layout twips to page twips.
    void SetScale(double scale) { m_scale = scale; }
    double Scale() const { return m_scale; }
    // Without drawing only the extent is kept.
    void SetDrawing(bool drawing) { m_drawing = drawing; }
    double LineHeight() const { return m_line; }
    double CharWidth() const { return m_charWidth; }
    // The extent is recorded before the drawing test, so a measuring pass sees the same text as a
    // drawing pass. An angle other than 0 is taken as text running down the page, which fits the
    // -90 used here: its height then counts to the right and its width downwards. The font is made
    // anew at the scaled size, while measuring keeps the unscaled one. The sign of y flips because
    // the canvas counts downwards.
    void Text(double x, double y, const std::string& text, double angle = 0.0)
    {
        const platform::TextExtents e = m_canvas.MeasureText(text, m_font);
        const double w = e.width * kTwipsPerPoint, h = e.height * kTwipsPerPoint;
        if (angle == 0.0)
            Extend(x + w, y - h);
        else
            Extend(x + h, y - w);
        if (!m_drawing) return;
        const platform::Font font(kFont, m_points * m_scale);
        m_canvas.DrawText(P(x), -P(y), text, font, 0x000000, angle);
    }
    // The ends follow the scale but the pen does not: a line is 0.5 points wide on a reduced page
    // too.
    void Line(double x1, double y1, double x2, double y2, std::uint32_t colour = 0)
    {
        Extend(std::max(x1, x2), std::min(y1, y2));
        if (!m_drawing) return;
        m_canvas.DrawLine(P(x1), -P(y1), P(x2), -P(y2), platform::Pen(colour, 0.5));
    }
    // The outline is hairline thin and has the colour of the fill, so neighbouring cells of one
    // colour run together without a visible border.
    void Rect(double x1, double y1, double x2, double y2, std::uint32_t colour)
    {
        Extend(std::max(x1, x2), std::min(y1, y2));
        if (!m_drawing) return;
        const platform::Pen pen(colour, 0.05);
        const platform::Brush brush(colour);
        m_canvas.DrawRectangle(P(x1), -P(y1), P(x2), -P(y2), &pen, &brush);
    }
    // The diameter is in layout twips and the canvas takes a radius in points: 80 twips give 40 /
    // 20 = 2 points at scale 1.
    void Disc(double x, double y, double diameter)
    {
        Extend(x + diameter / 2.0, y - diameter / 2.0);
        if (!m_drawing) return;
        const platform::Brush brush(0x000000);
        m_canvas.DrawCircle(P(x), -P(y), diameter / 2.0 / kTwipsPerPoint * m_scale, nullptr,
                            &brush);
    }
    double Height() const { return m_height; }
    // The right-most and lowest place inked so far (layout twips).
    double Right() const { return m_right; }
    double Lowest() const { return m_lowest; }

private:
    // Layout twips to points on the page.
    double P(double twips) const { return twips * m_scale / kTwipsPerPoint; }
    // The extent only grows, and changing the scale or starting a second pass does not reset it.
    // Since y is negative down the page, the lowest place is the minimum. Left and top are not
    // kept, as layouts start from a fixed corner there.
    void Extend(double right, double lowest)
    {
        m_right = std::max(m_right, right);
        m_lowest = std::min(m_lowest, lowest);
    }

    // Held by reference, so the canvas must outlive the page object.
    platform::Canvas& m_canvas;
    double m_height;
    platform::Font m_font;
    double m_points = 11.0;
    double m_line = 0, m_charWidth = 0;
    double m_scale = 1.0;
    bool m_drawing = true;
    double m_right = 0, m_lowest = 0;
};

// The margin the reports keep from every edge of the paper.
constexpr double kMargin = 360;

// The scale (at most 1) that brings what a layout inked within the margins
// of a page of the given size (twips).
double FitScale(const TwipPage& page, double widthTwips, double heightTwips)
{
    // Width and height are tested apart and the smaller factor wins, so proportions are kept. On a
    // page 11900 twips wide a layout reaching 15000 gets (11900 - 360) / 15000 = 0.77. The floor
    // of 0.05 keeps the factor positive on a very small page.
    double scale = 1.0;
    if (page.Right() > widthTwips - kMargin)
        scale = std::min(scale, (widthTwips - kMargin) / page.Right());
    if (-page.Lowest() > heightTwips - kMargin)
        scale = std::min(scale, (heightTwips - kMargin) / -page.Lowest());
    return std::max(scale, 0.05);
}

// Whole cells are counted and a part cell at the end is dropped: an extent of 205 with cells of 10
// gives 20. A cell size of zero or less gives 0, which callers treat as a grid without cells.
int GridRows(const gridlp::CGrid& g)
{
    return g.m_cellY > 0 ? static_cast<int>(g.m_extentY / g.m_cellY) : 0;
}
int GridColumns(const gridlp::CGrid& g)
{
    return g.m_cellX > 0 ? static_cast<int>(g.m_extentX / g.m_cellX) : 0;
}

// Leaves the error text alone on success, so a caller should read it only after a false return.
bool CheckCanvas(platform::Canvas& canvas, std::string& error)
{
    if (canvas.Ok()) return true;
    error = canvas.Error();
    return false;
}

}  // namespace

// Returns a default record, with plane false and all figures zero, when the section is out of
// range or not a plane. Callers must test plane before they print the figures.
SectionSlopes ComputeSectionSlopes(const CField& field, int s, const gridlp::CGrid* grid)
{
    SectionSlopes r;
    if (s < 0 || s >= field.GetSectionCount()) return r;
    if (At(field.m_type, s, std::uint16_t(1)) != CField::kPlane) return r;
    r.plane = true;
    // Its grades along the grid's rows and down its columns are its plane's
    // along the grid's two bearings, however it was graded (least squares
    // or LP).
    r.gx = PlaneGradeAlong(field, s, grid ? grid->m_xBearing : 90.0);
    r.gy = PlaneGradeAlong(field, s, grid ? grid->m_yBearing : 0.0);
    // A grade below 1e-9 is level, and its "one in" figure is set to 0 instead of dividing by
    // almost nothing. Otherwise the sign is kept: a grade of -0.002 gives 1 in -500.
    r.yOneIn = std::fabs(r.gy) < 1e-9 ? 0.0 : 1.0 / r.gy;
    r.xOneIn = std::fabs(r.gx) < 1e-9 ? 0.0 : 1.0 / r.gx;
    const double g = std::sqrt(r.gx * r.gx + r.gy * r.gy);
    // The compound figures are filled when neither axis is level. With grades of 0.003 and 0.004
    // the steepest grade is 0.005, which gives 1 in 200 and 0.5 percent.
    if (std::fabs(r.yOneIn) > 1e-6 && std::fabs(r.xOneIn) > 1e-6 && g > 0.0) {
        r.compoundOneIn = 1.0 / g;
        r.compoundPercent = 100.0 * g;
    }
    // The two grades are treated as an east and a north component, so the bearing is relative to
    // the grid and not to true north. Taking off 90 degrees measures it from the row instead. A
    // negative bearing is replaced by 0 before that.
    double b = PointBearing(0.0, 0.0, r.gx, r.gy);
    b = (b < 0 ? 0.0 : b) * 180.0 / std::numbers::pi - 90.0;
    if (b < 0) b += 360.0;
    r.word = "clockwise";
    // Turns of more than half a circle are told the other way round: 270 degrees clockwise becomes
    // 90 degrees anti-clockwise.
    if (b > 180.0) {
        b = 360.0 - b;
        r.word = "anti-clockwise";
    }
    r.direction = b;
    // Contours run at right angles to the rise. The quarter turn is taken in whichever direction
    // keeps the result between 0 and 180: a rise at 30 degrees gives 120, one at 120 gives 30.
    r.contourAngle = b > 90.0 ? b - 90.0 : b + 90.0;
    return r;
}

// Gives either no lines or exactly three. The height report counts on this when it adds five more
// to fill its eight heading lines.
std::vector<std::string> SummaryLines(const GradingReportJob& job, int s)
{
    if (!job.field || !job.grid) return {};
    const SectionSlopes k = ComputeSectionSlopes(*job.field, s, job.grid);
    if (!k.plane) return {};
    const CField& f = *job.field;
    const gridlp::CGrid& g = *job.grid;
    const double area = SectionArea(f, s) / (Imperial(job) ? 43560.0 : 10000.0);
    const int rows = GridRows(g), columns = GridColumns(g);
    std::vector<std::string> lines;
    // The column titles go in as arguments because one of them holds a percent sign, which the
    // format string would read as a conversion.
    lines.push_back(Printf("                                 SLOPES                  %s%s%s%s",
                           "         One in", "      %Slopes", "   Fall/Station", "   Fall/100 m"));
    lines.push_back(Printf(Imperial(job)
                               ? "AREA Rows    %3d to %3d Area %7.2f acres  Down Columns  "
                                 " %13.0f%13.3f%13.4f m%13.2f"
                               : "AREA Rows    %3d to %3d Area %7.2f hect   Down Columns  "
                                 " %13.0f%13.3f%13.4f m%13.2f",
                           1, rows, area, k.yOneIn, 100 * k.gy, k.gy * g.m_cellY, 100 * k.gy));
    lines.push_back(
        Printf("     Columns %3d to %3d Points  %8d    Along Rows(LR) "
               "%13.0f%13.3f%13.4f m%13.2f",
               1, columns, rows * columns, k.xOneIn, 100 * k.gx, k.gx * g.m_cellX, 100 * k.gx));
    return lines;
}

// Bins are 5 cm wide and ignore the sign; the caller chooses between cuts and fills. A difference
// of 0.12 passes the limits 0.05 and 0.10 and falls under 0.15, so it lands in bin 2. Bin 7 takes
// everything from 0.35 up.
int DistributionBin(double d)
{
    const double a = std::fabs(d);
    for (int i = 0; i < 7; ++i)
        if (a < 0.05 * (i + 1)) return i;
    return 7;
}

std::uint32_t DifferenceColour(double d, const ColourLegend& legend)
{
    // The first threshold above the difference decides, so thresholds must ascend. With -0.1, 0
    // and 0.1 a difference of 0.05 gets the third colour, and so does 0.3, since values past the
    // end keep the last one.
    if (legend.Usable()) {
        for (std::size_t i = 0; i < legend.thresholds.size(); ++i)
            if (legend.thresholds[i] > d) return legend.colours[i];
        return legend.colours.back();
    }
    // The order of these tests matters, as each relies on the ones before it. At 0.05 exactly the
    // level band is already left, and -0.1 exactly falls through to the last colour. The built-in
    // legend of the section report lists the same five values and must change with them.
    if (std::fabs(d) < 0.05) return 13172680;
    if (d >= 0.05 && d < 0.1) return 16752800;
    if (d >= 0.1) return 16711680;
    if (d > -0.1) return 10526975;
    return 255;
}

// Needs a grid but not a field: without a plane in the first section the heading lines stay blank
// and the lattice is still drawn.
bool DrawGridHeightReport(platform::Canvas& canvas, double pageWidth, double pageHeight,
                          const GradingReportJob& job, std::string& error)
{
    if (!job.grid) {
        error = "There is no grading grid to report.";
        return false;
    }
    const double We = pageWidth * kTwipsPerPoint, He = pageHeight * kTwipsPerPoint;
    TwipPage page(canvas, He, 11.0);
    const double h = page.LineHeight();
    // Eight lines either way, blank or filled, so the space taken by the heading does not depend
    // on whether there is a plane to describe.
    std::vector<std::string> lines(8);
    if (job.field && job.field->GetSectionCount() > 0) {
        const std::vector<std::string> summary = SummaryLines(job, 0);
        if (!summary.empty()) {
            const CField& f = *job.field;
            const SectionSlopes k = ComputeSectionSlopes(f, 0, job.grid);
            lines = summary;
            lines.push_back(Printf(Imperial(job)
                                       ? "Volume: (Cubic ft)                          Compound    "
                                         "   %13.1f%13.3f"
                                       : "Volume: (Cubic m)                           Compound    "
                                         "   %13.1f%13.3f",
                                   k.compoundOneIn, k.compoundPercent));
            lines.push_back(Printf("     Cut:   %12.0f    Contour Angle %6.1f degrees %s from Row",
                                   At(f.m_cutVol, 0, 0.0), k.contourAngle, k.word.c_str()));
            lines.push_back(
                Printf("     Fill:  %12.0f    Point Single Grade Laser for Uphill "
                       "Direction %6.1f degrees %s from Row",
                       At(f.m_fillVol, 0, 0.0), k.direction, k.word.c_str()));
            lines.push_back(Printf("     Extra: %12.0f", At(f.m_borrow, 0, 0.0)));
            lines.push_back(
                Printf("     Ratio: %12.2f", gridlp::ActualCutFillRatio(f, 0, job.unit)));
        }
    }
    // The heading and the summary, at 11 points or smaller where their lines
    // are wider than the paper; the grid takes the rest of the page.
    auto heading = [&]() {
        double y = -200;
        page.Text(kMargin, y, "Gridded Height Report");
        y -= 2 * h;
        for (const std::string& line : lines) {
            if (!line.empty()) page.Text(kMargin, y, line);
            y -= h;
        }
        return y - h;
    };
    // This pass records how far right the heading reaches. The scale is then chosen by width
    // alone, and the maximum with 1 keeps the divisor from being zero.
    page.SetDrawing(false);
    heading();
    page.SetScale(std::min(1.0, (We - kMargin) / std::max(page.Right(), 1.0)));
    page.SetDrawing(true);
    // The returned y is in layout twips, so it is multiplied by the scale to get the place on the
    // paper. With a line height of 250 it is -200 - 11 * 250 = -2950, or -2360 at a scale of 0.8.
    // The scale then returns to 1 because the lattice is sized in paper twips.
    const double y = heading() * page.Scale();
    page.SetScale(1.0);

    const gridlp::CGrid& g = *job.grid;
    const int rows = GridRows(g), columns = GridColumns(g);
    if (rows < 1 || columns < 1) return CheckCanvas(canvas, error);
    // A node's three labels stand right of it from a quarter of a cell above
    // to about half a cell below, up to nine tenths of a cell wide: the
    // lattice with them lies within the margins.
    const double across = (We - 2 * kMargin - 50) / (columns - 0.1);
    const double down = (He - std::fabs(y) - kMargin) / (rows - 0.25);
    // Cells are square, so the tighter direction decides. On a page 11900 twips wide with 20
    // columns, across is 11130 / 19.9, which allows 559 twips. The lower limit of 1 keeps a very
    // dense grid from getting a cell size of zero.
    const int B = std::max(1, static_cast<int>(std::min(across, down)));
    // The lowest lattice line stands half a cell above the bottom margin, leaving room for the
    // label under its nodes. Rows count upwards from here.
    const double bottom = kMargin - He + B / 2.0;
    for (int j = 0; j < columns; ++j)
        page.Line(kMargin + j * B, bottom, kMargin + j * B, bottom + (rows - 1) * B);
    for (int k = 0; k < rows; ++k)
        page.Line(kMargin, bottom + k * B, kMargin + (columns - 1) * B, bottom + k * B);
    // Type a fifth of a cell high fits the three labels, which stand a quarter of a cell apart.
    page.SetFont(std::max(1.0, B / 5.0 / kTwipsPerPoint));
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            const double nx = kMargin + c * B, ny = bottom + r * B;
            double wx = 0, wy = 0;
            g.GridToWorld(c, r, wx, wy);
            const double E = job.existingAt ? job.existingAt(wx, wy) : 1e15;
            // A node lacking either height gets no labels and no disc, though the lattice lines
            // still pass through it.
            if (Missing(E)) continue;
            const double D = job.viewDesignAt ? job.viewDesignAt(wx, wy) : 1e15;
            if (Missing(D)) continue;
            page.Text(nx + 50, ny + B / 4.0, Printf("%.2f", D));
            page.Text(nx + 50, ny, Printf("%.2f", E));
            // Existing minus design, so a positive figure means ground to be cut. The section
            // report takes its difference the other way round.
            page.Text(nx + 50, ny - B / 4.0, Printf("%.2f", E - D));
            if (c % 4 == 0 && r % 4 == 0) page.Disc(nx, ny, 80);
        }
    return CheckCanvas(canvas, error);
}

// Fails before drawing when the field or the grid is missing. Otherwise the result is the canvas's
// own state after the second pass.
bool DrawSectionReport(platform::Canvas& canvas, double pageWidth, double pageHeight,
                       const GradingReportJob& job, int s, bool sectionOnly,
                       const ColourLegend& legend, std::string& error)
{
    if (!job.field) {
        error = "No field found!";
        return false;
    }
    if (!job.grid) {
        error = "There is no grading grid to report.";
        return false;
    }
    const CField& f = *job.field;
    const gridlp::CGrid& g = *job.grid;
    const bool imperial = Imperial(job);
    const double He = pageHeight * kTwipsPerPoint;
    // Laid out at the report's own sizes, then drawn smaller when that
    // layout is wider or taller than the paper.
    auto layout = [&](TwipPage& page) {
        // Taken once at 11 points. Later steps use it after the font has been changed and
        // restored, so the map's larger type does not affect the spacing of the text lines.
        const double h = page.LineHeight();
        std::string title = Printf("Landgrading report for Section %d", s + 1);
        if (!At(f.m_name, s, std::string()).empty()) title += "   Name: " + f.m_name[s];
        if (!At(f.m_description, s, std::string()).empty())
            title += "   Description: " + f.m_description[s];
        page.Text(360, -200, title);
        double y = -200 - 2 * h;
        const SectionSlopes k = ComputeSectionSlopes(f, s, &g);
        // Seventeen fixed slots, with blanks where there is nothing to say. A section that is not
        // a plane thus keeps its volumes and distribution at the same height on the page.
        std::vector<std::string> lines(17);
        if (k.plane) {
            const std::vector<std::string> summary = SummaryLines(job, s);
            for (std::size_t i = 0; i < summary.size() && i < 3; ++i) lines[i] = summary[i];
            lines[3] =
                Printf("                                            Compound       %13.1f%13.3f",
                       k.compoundOneIn, k.compoundPercent);
            lines[4] = Printf(
                "                                            Contour Angle %6.1f degrees "
                "%s from Row",
                k.contourAngle, k.word.c_str());
            lines[5] = Printf(
                "                                            Point Single Grade Laser "
                "for Uphill Direction %6.1f degrees %s from Row",
                k.direction, k.word.c_str());
        }
        lines[7] = Printf("                                 VOLUME   %s%s%s%s%s", "         Cut",
                          "        Fill", "       Extra", "       Ratio", "  Haul Index");
        lines[8] = imperial
                       ? "                                       |--------  (Cubic ft) ---------|"
                       : "                                       |--------  (Cubic m) ----------|";
        lines[9] =
            Printf("                                          %12.0f%12.0f%12.0f%12.2f%12.0f",
                   At(f.m_cutVol, s, 0.0), At(f.m_fillVol, s, 0.0), At(f.m_borrow, s, 0.0),
                   gridlp::ActualCutFillRatio(f, s, job.unit), At(f.m_haul, s, 0.0));
        lines[12] = imperial ? "                                             Distribution of cuts "
                               "and fills (ins)"
                             : "                                             Distribution of cuts "
                               "and fills (cms)";
        lines[13] =
            imperial
                ? Printf("                                 No. less than%8d%8d%8d%8d%8d%8d%8d%8d",
                         2, 4, 6, 8, 10, 12, 14, 16)
                : Printf("                                 No. less than%8d%8d%8d%8d%8d%8d%8d%8d",
                         5, 10, 15, 20, 25, 30, 35, 40);
        // Slot 9 anchors the arrows and the legend. Slots 15 and 16 are left blank here because
        // their counts are known only after the map has been walked; the text is put at these
        // heights afterwards.
        double y9 = 0, y15 = 0, y16 = 0;
        for (int i = 0; i < 17; ++i) {
            if (i == 9) y9 = y;
            if (i == 15) y15 = y;
            if (i == 16) y16 = y;
            if (!lines[static_cast<std::size_t>(i)].empty())
                page.Text(360, y, lines[static_cast<std::size_t>(i)]);
            y -= h;
        }
        y -= h;

        // The window of rows and columns.
        const int rows = GridRows(g), columns = GridColumns(g);
        int c0 = 0, c1 = columns - 1, r0 = 0, r1 = rows - 1;
        auto centre = [&](int c, int r, double& x, double& wy) {
            g.GridToWorld(c + 0.5, r + 0.5, x, wy);
        };
        if (sectionOnly) {
            // Starts as an inverted window that the first cell found turns into a real one. If no
            // cell centre lies in the section it stays inverted, the map is skipped and the counts
            // print as zeros.
            c0 = columns, c1 = -1, r0 = rows, r1 = -1;
            for (int c = 0; c < columns; ++c)
                for (int r = 0; r < rows; ++r) {
                    double x = 0, wy = 0;
                    centre(c, r, x, wy);
                    if (!f.IsPointInSection(s, x, wy)) continue;
                    c0 = std::min(c0, c), c1 = std::max(c1, c), r0 = std::min(r0, r),
                    r1 = std::max(r1, r);
                }
        }
        // These belong to the layout call and start from zero in each pass. Kept outside it, they
        // would count every cell twice.
        int cuts[8] = {}, fills[8] = {};
        if (c0 <= c1 && r0 <= r1) {
            page.SetFont(14.0);
            const double h14 = page.LineHeight(), w = page.CharWidth();
            // The 31 blanks match what stands before the cells in a row: 20 blanks, 3 for the row
            // number and 8 for the first height. The cells then take two characters per column.
            std::string header(31, ' ');
            for (int c = c0; c <= c1; ++c) header += (c + 1) % 5 == 0 ? Printf("%2d", c + 1) : "  ";
            page.Text(360, y, header);
            y -= h14 + 20;
            // Runs from the highest row down, because row numbers grow up the page.
            for (int r = r1; r >= r0; --r, y -= h14) {
                double x = 0, wy = 0;
                g.GridToWorld(0.5, r + 0.5, x, wy);
                const double first = job.viewDesignAt ? job.viewDesignAt(x, wy) : 1e15;
                g.GridToWorld(columns - 0.5, r + 0.5, x, wy);
                const double last = job.viewDesignAt ? job.viewDesignAt(x, wy) : 1e15;
                std::string row = Printf("                    %3d", r + 1);
                row += std::fabs(first) >= 1e10 ? std::string(8, ' ') : Printf(" %6.2f ", first);
                // The cells cover two characters more than the blanks counted here, so of the
                // three added ones a single blank is left as a gap before the last height.
                row += std::string(static_cast<std::size_t>(2 * (c1 - c0)), ' ') + "   ";
                row += std::fabs(last) >= 1e10 ? std::string(6, ' ') : Printf("%6.2f", last);
                page.Text(360, y, row);
                for (int c = c0; c <= c1; ++c) {
                    centre(c, r, x, wy);
                    if (sectionOnly && !f.IsPointInSection(s, x, wy)) continue;
                    const double D = job.viewDesignAt ? job.viewDesignAt(x, wy) : 1e15;
                    const double N = job.existingAt ? job.existingAt(x, wy) : 1e15;
                    if (Missing(D) || Missing(N)) continue;
                    double d = D - N;
                    // Bins and colours work in metres. A fill of 0.3 ft becomes 0.091 m, which
                    // counts in bin 1 and takes the colour for 0.05 to 0.1. A difference of
                    // exactly zero counts among the cuts.
                    if (imperial) d *= 0.3048;
                    (d > 0 ? fills : cuts)[DistributionBin(d)]++;
                    const double left = 360 + 31 * w + 2 * w * (c - c0);
                    page.Rect(left, y, left + 2 * w, y - h14, DifferenceColour(d, legend));
                }
            }
            page.SetFont(11.0);
        }
        page.Text(360, y15,
                  Printf("                                 Cuts         %8d%8d%8d%8d%8d%8d%8d%8d",
                         cuts[0], cuts[1], cuts[2], cuts[3], cuts[4], cuts[5], cuts[6], cuts[7]));
        page.Text(
            360, y16,
            Printf("                                 Fills        %8d%8d%8d%8d%8d%8d%8d%8d",
                   fills[0], fills[1], fills[2], fills[3], fills[4], fills[5], fills[6], fills[7]));
        if (k.plane) {
            page.Line(1000, y9, 950, y9 - 200);
            page.Line(1000, y9, 1050, y9 - 200);
            page.Line(1000, y9, 1000, y9 - 2500);
            page.Line(1000, y9 - 2500, 3500, y9 - 2500);
            page.Line(3500, y9 - 2500, 3300, y9 - 2450);
            page.Line(3500, y9 - 2500, 3300, y9 - 2550);
            // Up on the page is the grid's Y axis, so north lies at minus its bearing: with a Y
            // bearing of 30 degrees the arrow leans 30 degrees to the left.
            const double a = -g.m_yBearing * std::numbers::pi / 180.0;
            const double qx = 1000, qy = y9 - 2500;
            const double tx = qx + 750 * std::sin(a), ty = qy + 750 * std::cos(a);
            page.Line(qx, qy, tx, ty);
            // The strokes of the arrow head leave the tip at 150 and 210 degrees from its
            // direction, which is 30 degrees to either side of the way back.
            for (double turn : {150.0, 210.0}) {
                const double b = a + turn * std::numbers::pi / 180.0;
                page.Line(tx, ty, tx + 200 * std::sin(b), ty + 200 * std::cos(b));
            }
            page.Text(2000, y9 - 2600, Printf("Slope %6.3f%%", 100 * k.gx));
            page.Text(700, y9 - 1500, Printf("Slope %6.3f%%", 100 * k.gy), -90.0);
            page.SetFont(15.0);
            page.Text(qx + 1100 * std::sin(a), qy + 1100 * std::cos(a), "N");
            page.SetFont(11.0);
        }
        const double x0 = k.plane ? 1000 : 0;
        double ly = y9 - 4000;
        page.Text(x0, ly, "LEGEND");
        ly -= 2 * h;
        const double sw = 2 * page.CharWidth();
        auto row = [&](std::uint32_t colour, const std::string& text) {
            page.Rect(x0 + 150, ly, x0 + 150 + sw, ly - h, colour);
            page.Text(x0 + 500, ly, text);
            ly -= h;
        };
        if (legend.Usable()) {
            for (std::size_t i = 0; i < legend.thresholds.size(); ++i)
                row(legend.colours[i], i == 0 ? Printf("less than %6.2f", legend.thresholds[0])
                                              : Printf("%6.2f to %6.2f", legend.thresholds[i - 1],
                                                       legend.thresholds[i]));
        } else {
            row(255, imperial ? "less than -4in" : "less than -10cm");
            row(10526975, imperial ? "-4in to -2in" : "-10cm to -5cm");
            row(13172680, imperial ? "-2in to 2in" : "-5cm to 5cm");
            row(16752800, imperial ? "2in to 4in" : "5cm to 10cm");
            row(16711680, imperial ? "greater than 4in" : "greater than 10cm");
        }
    };
    TwipPage page(canvas, He, 11.0);
    // Measuring pass. The layout's steps must not depend on the scale or on whether drawing is on,
    // or the extent found here would not fit what the second pass inks.
    page.SetDrawing(false);
    layout(page);
    page.SetScale(FitScale(page, pageWidth * kTwipsPerPoint, He));
    page.SetDrawing(true);
    page.SetFont(11.0);
    layout(page);
    return CheckCanvas(canvas, error);
}

}  // namespace gradingreports
