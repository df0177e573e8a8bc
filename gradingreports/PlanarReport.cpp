/*
 * Writes a PDF for the plane sections of a field: for each one a page of figures in feet, acres
 * and cubic yards, then, where an outline is available, a plot of that outline with the cut or
 * fill at the grid nodes inside it. CanWritePlanarReport tells the user when there is no plane
 * section, PlanarReportPath settles the file name, and WritePlanarReport loops over the sections.
 * PDF errors gather in one static state that is cleared at the start of each report, so reports
 * must run one at a time. Plotting also stores the node heights in the job's grid.
 */
#include "gradingreports/PlanarReport.h"

#include <hpdf.h>

#include <cmath>
#include <ctime>
#include <map>
#include <vector>

#include "core/PointDatabase.h"
#include "core/Units.h"
#include "fields/Field.h"
#include "gridlp/GradingGrid.h"
#include "core/Geometry.h"
#include "platform/Prompt.h"
#include "reports/PdfReport.h"
#include "reports/ReportText.h"

using reports::PdfCentredText;
using reports::PdfErrorState;
using reports::PdfLine;
using reports::PdfReport;
using reports::PdfTextOut;
using reports::ReportPdfError;
using reports::Sprintf;

namespace gradingreports {

namespace {

constexpr double kPi = 3.14159265358979323846;

PdfErrorState& PlanarErrors()
{
    static PdfErrorState state;
    return state;
}

// Callback for the PDF library, which passes the user data back as an untyped pointer. Without
// user data the error goes to the shared state.
void PlanarReportErrorHandler(HPDF_STATUS error, HPDF_STATUS detail, void* data)
{
    ReportPdfError(data ? *static_cast<PdfErrorState*>(data) : PlanarErrors(), error, detail);
}

// Reads a per-section list that may be shorter than the section count: a negative or too large
// index gives the fallback, zero or an empty string by default, instead of reading out of bounds.
template <class T>
T At(const std::vector<T>& list, int i, T fallback = T{})
{
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)]
                                                               : fallback;
}

// Type 0 marks a plane section. An index with no entry in m_type counts as not a plane.
bool IsPlane(const CField& f, int i)
{
    return i >= 0 && static_cast<std::size_t>(i) < f.m_type.size() &&
           f.m_type[static_cast<std::size_t>(i)] == 0;
}

// Feet per unit of the job: the report is in feet whatever the job's unit.
double FeetPerUnit(int unit)
{
    return core::UnitFactor(unit) / core::UnitFactor(core::kUnitFeet);
}

// Turns an angle above 180 into its negative equivalent, so 270 becomes -90 while 180 stays. Only
// one turn is taken off, so the input is expected to be at most 540.
double Within180(double angle)
{
    return angle > 180.0 ? angle - 360.0 : angle;
}

// Draws the text page of section i. Positions are given as H minus an offset because PDF
// coordinates start at the bottom left. The lines come first, since a PDF text object, open from
// BeginText to EndText, may not contain path drawing.
void FiguresPage(PdfReport& pdf, const PlanarReportJob& job, int i)
{
    CField& f = *job.field;
    HPDF_Page page = pdf.AddPage();
    if (!page) return;
    const double W = HPDF_Page_GetWidth(page), H = HPDF_Page_GetHeight(page);
    PdfLine(page, 20, H - 155, W - 20, H - 155);
    PdfLine(page, W - 200, H - 340, W - 80, H - 340);
    // The vertical arrow, barbed at both ends, and the horizontal one.
    PdfLine(page, W - 200, H - 370, W - 200, H - 520);
    PdfLine(page, W - 200, H - 520, W - 205, H - 515);
    PdfLine(page, W - 200, H - 520, W - 195, H - 515);
    PdfLine(page, W - 200, H - 370, W - 205, H - 375);
    PdfLine(page, W - 200, H - 370, W - 195, H - 375);
    PdfLine(page, W - 200, H - 445, W - 80, H - 445);
    PdfLine(page, W - 80, H - 445, W - 85, H - 450);
    PdfLine(page, W - 80, H - 445, W - 85, H - 440);

    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, pdf.Courier(), 10);
    PdfCentredText(page, H - 70, "Planar Leveling Analysis");
    PdfCentredText(page, H - 82, "Brantlow V4");
    char when[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "Date: %F  Time: %R", &local);
    PdfCentredText(page, H - 110, when);
    PdfCentredText(page, H - 122, "File: " + job.drive + job.directory + job.jobName + ".qrvdat");
    PdfCentredText(page, H - 134, "Section Name: " + At(f.m_name, i));

    // Lengths, areas and volumes need the factor to the first, second and third power. With metres
    // (about 3.281 feet), 100 square metres become about 1076 square feet, or 0.025 acres.
    const double ft = FeetPerUnit(job.unit), ft2 = ft * ft, ft3 = ft2 * ft;
    double cx = 0, cy = 0;
    f.FindLabelPosition(job.points, i, cx, cy);
    double elevation = f.GetPlaneHeight(i, cx, cy);
    // A magnitude beyond 1e10 means there is no height. The test comes before the conversion to
    // feet, and the report then shows 0.
    if (std::fabs(elevation) > 1e10) elevation = 0;
    elevation *= ft;
    const double cutArea = At(f.m_cutArea, i) * ft2, fillArea = At(f.m_fillArea, i) * ft2,
                 level = At(f.m_matchArea, i) * ft2;
    // The area that is neither cut nor filled counts towards the total too; an acre is 43560
    // square feet.
    const double acres = (cutArea + fillArea + level) / 43560.0;
    const double borrow = At(f.m_borrow, i) * ft3;
    const double cutYards = std::fabs(At(f.m_cutVol, i)) * ft3 / 27.0;
    // The plane's coefficients are rise per unit of distance, so they need no unit conversion:
    // 0.002 gives 0.2 feet per 100 feet, which is also 0.2 percent.
    const double gx = At(f.m_bb, i) * 100.0, gy = At(f.m_cc, i) * 100.0;
    const double ratio = At(f.m_cutFill, i) / 100.0;
    auto text = [&](double offset, const std::string& s, double x = 30) {
        PdfTextOut(page, x, H - offset, s);
    };
    text(190, Sprintf("Centroid in the Y direction   = %12.3f", cy * ft));
    text(202, Sprintf("Centroid in the X direction   = %12.3f", cx * ft));
    text(214, Sprintf("Centroid of elevation         = %12.3f", elevation));
    text(236, Sprintf("Total Field Area     (acres)  = %12.3f", acres));
    text(248, Sprintf("      Cut Area       (acres)  = %12.3f", cutArea / 43560.0));
    text(260, Sprintf("      Fill Area      (acres)  = %12.3f", fillArea / 43560.0));
    // The sign of borrow picks the line that gets the volume: 270 cubic feet print as 10 cubic
    // yards of borrow and 0 of waste, -270 the other way round. Subtracting from 0.0 keeps a zero
    // borrow from printing as -0.000.
    text(284, Sprintf("Borrow (e.g. ditches)         = %12.3f cu. yds.",
                      borrow > 0 ? borrow / 27.0 : 0.0));
    text(296, Sprintf("Cut excavation                = %12.3f cu. yds.", cutYards));
    text(308, Sprintf("Compacted waste (e.g. roads)  = %12.3f cu. yds.",
                      borrow <= 0 ? 0.0 - borrow / 27.0 : 0.0));
    text(320, Sprintf("Compacted fill                = %12.3f cu. yds.",
                      At(f.m_fillVol, i) * ft3 / 27.0));
    text(330, "Design Specifications", W - 200);
    // The vertical arrow points north and carries the north (Y) grade, the
    // horizontal one the east (X) grade.
    text(390, Sprintf("%.3f'/100'", gy), W - 190);
    text(460, Sprintf("%.3f'/100'", gx), W - 125);
    text(354,
         Sprintf("Cut/Fill ratio                    = %13.3f               %13.3f", ratio, ratio));
    text(378, "Earth moving averages (in bank cu.yds/acre):");
    // A section without area gets 0 here rather than a division by zero.
    const double perAcre = acres != 0 ? cutYards / acres : 0.0;
    text(402, Sprintf("Cut used in field                 = %13.3f", perAcre));
    text(426, Sprintf("Total                             = %13.3f", perAcre));
    double mx = 0, my = 0;
    const double maxCut = job.points ? f.GetMaxCut(*job.points, i, mx, my) : 0.0;
    text(458, Sprintf("Max cut is  %5.3f  at Y           = %13.3f", maxCut * ft, my * ft));
    text(470, Sprintf("                   at X           = %13.3f", mx * ft));
    // Cleared so that the position of the largest cut cannot show up as that of the largest fill.
    mx = my = 0;
    const double maxFill = job.points ? f.GetMaxFill(*job.points, i, mx, my) : 0.0;
    text(482, Sprintf("Max fill is %5.3f  at Y           = %13.3f", maxFill * ft, my * ft));
    text(496, Sprintf("                   at X           = %13.3f", mx * ft));
    double zeroSlope = 0, maxSlope = 0;
    const double steepest = f.GetMaxGrade(i, zeroSlope, maxSlope);
    text(518, Sprintf("Angle of zero slope               = %13.3f", Within180(zeroSlope)));
    text(530, Sprintf("Angle of maximum slope            = %13.3f", Within180(maxSlope)));
    text(542, Sprintf("Maximum slope (percent)           = %13.3f", steepest));
    text(566, "Slope                                                    Maximum       Minimum");
    // A plane has the same slope everywhere, so the section's value, the maximum and the minimum
    // are one number.
    text(590, Sprintf("Percent slope in Y direction      = %13.3f %13.3f %13.3f", gy, gy, gy));
    text(602, Sprintf("Percent slope in X direction      = %13.3f %13.3f %13.3f", gx, gx, gx));
    HPDF_Page_EndText(page);
}

// Draws the outline of section i and labels the grid nodes inside it. X and Y must be of equal
// length and not empty, which WritePlanarReport checks before the call.
void PlotPage(PdfReport& pdf, const PlanarReportJob& job, int i, const std::vector<double>& X,
              const std::vector<double>& Y)
{
    CField& f = *job.field;
    PlanarPlotMapping m;
    // The page mapping is fitted to the outline alone; the nodes use the same mapping and so fall
    // into place inside it.
    m.minX = m.maxX = X[0];
    m.minY = m.maxY = Y[0];
    for (std::size_t k = 1; k < X.size(); ++k) {
        m.minX = std::min(m.minX, X[k]);
        m.maxX = std::max(m.maxX, X[k]);
        m.minY = std::min(m.minY, Y[k]);
        m.maxY = std::max(m.maxY, Y[k]);
    }
    HPDF_Page page = pdf.AddPage();
    if (!page) return;
    m.W = HPDF_Page_GetWidth(page);
    m.H = HPDF_Page_GetHeight(page);
    for (std::size_t k = 1; k < X.size(); ++k) {
        double x1 = X[k - 1], y1 = Y[k - 1], x2 = X[k], y2 = Y[k];
        m.MapToPage(x1, y1);
        m.MapToPage(x2, y2);
        PdfLine(page, x1, y1, x2, y2);
    }
    gridlp::CGrid* grid = job.grid;
    // Without a usable grid the page keeps just the outline. A cell size of zero or less would
    // also keep the loops below from ever ending.
    if (!grid || grid->m_cellX <= 0 || grid->m_cellY <= 0) return;
    grid->ResetNodeValues();
    // Nodes are collected before anything is drawn for them, because the label size depends on the
    // distances between all of them. The heights stay in the job's unit.
    struct Node {
        int r, c;
        double px, py, natural, design;
    };
    std::vector<Node> nodes;
    const double b1 = grid->m_xBearing * kPi / 180.0, b2 = grid->m_yBearing * kPi / 180.0;
    int r = 0;
    // The 0.001 keeps the last node when repeated addition lands slightly past the extent: an
    // extent of 100 with cells of 25 gives rows 0 to 4. Both counters advance past skipped nodes
    // too, so r and c remain the node's true grid indices.
    for (double along = 0; along < grid->m_extentX + 0.001; along += grid->m_cellX, ++r) {
        int c = 0;
        for (double across = 0; across < grid->m_extentY + 0.001; across += grid->m_cellY, ++c) {
            double dx1, dy1, dx2, dy2;
            PolarOffset(b1, along, &dx1, &dy1);
            PolarOffset(b2, across, &dx2, &dy2);
            const double x = grid->m_originX + dx1 + dx2, y = grid->m_originY + dy1 + dy2;
            if (!f.IsPointInSection(i, x, y)) continue;
            // A missing height function yields 1e15, which the 1e10 test below treats as no
            // surface, so the node is left out.
            const double natural = job.existingAt ? job.existingAt(x, y) : 1e15;
            const double design = job.designAt ? job.designAt(x, y) : 1e15;
            if (std::fabs(natural) > 1e10 || std::fabs(design) > 1e10) continue;
            double px = x, py = y;
            m.MapToPage(px, py);
            nodes.push_back({r, c, px, py, natural, design});
        }
    }
    for (const Node& n : nodes) {
        PdfLine(page, n.px - 2, n.py, n.px + 2, n.py);
        PdfLine(page, n.px, n.py - 2, n.px, n.py + 2);
    }
    const PlanarLabelLayout layout = PlanarLabelsFor([&] {
        std::vector<PlanarNodePosition> at;
        for (const Node& n : nodes) at.push_back({n.r, n.c, n.px, n.py});
        return at;
    }());
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, pdf.Courier(), static_cast<HPDF_REAL>(layout.fontSize));
    const double ft = FeetPerUnit(job.unit);
    for (const Node& n : nodes) {
        // Stored before the label test, so nodes whose label is thinned out still get their
        // heights in the grid.
        grid->SetNodeValues(n.r, n.c, n.natural, n.design);
        // With a step of 2, labels appear where row and column are both even; the crosses above
        // mark every collected node regardless.
        if (n.r % layout.step != 0 || n.c % layout.step != 0) continue;
        // Fill is written in blue and cut in red. Equal heights take the cut branch and read "C
        // 0.00".
        if (n.design > n.natural) {
            HPDF_Page_SetRGBFill(page, 0, 0, 0.99f);
            PdfTextOut(page, n.px + 2, n.py + 2, Sprintf("F %0.2f", (n.design - n.natural) * ft));
        } else {
            HPDF_Page_SetRGBFill(page, 0.99f, 0, 0);
            PdfTextOut(page, n.px + 2, n.py + 2, Sprintf("C %0.2f", (n.natural - n.design) * ft));
        }
    }
    HPDF_Page_EndText(page);
}

}  // namespace

// Picks a font size, and a step for leaving labels out, from the smallest gap between neighbouring
// nodes. Looking only at the next row and the next column is enough to meet each neighbouring pair
// once.
PlanarLabelLayout PlanarLabelsFor(const std::vector<PlanarNodePosition>& nodes)
{
    // The closest two neighbouring nodes on the page.
    std::map<std::pair<int, int>, std::pair<double, double>> at;
    for (const PlanarNodePosition& n : nodes) at[{n.row, n.column}] = {n.x, n.y};
    double closest = 1e300;
    for (const auto& [rc, p] : at)
        for (const auto& next :
             {std::make_pair(rc.first + 1, rc.second), std::make_pair(rc.first, rc.second + 1)}) {
            const auto it = at.find(next);
            if (it == at.end()) continue;
            closest = std::min(
                closest, std::hypot(it->second.first - p.first, it->second.second - p.second));
        }
    PlanarLabelLayout layout;
    // No two nodes are neighbours, so nothing can collide and the default layout serves.
    if (closest >= 1e299) return layout;
    // A label ("C 12.34", Courier) is about 4.2 times its size wide: it must
    // end before the next node's label begins.
    const double fits = closest / (kPlanarLabelChars * kCourierWidth);
    // Nodes 42 points apart leave room for size 10 at 4.2 times the size, subject to the upper
    // limit.
    if (fits >= kPlanarMinFont) {
        layout.fontSize = std::min(kPlanarMaxFont, fits);
        return layout;
    }
    // Labelling every step-th node widens the gap by that factor. If the minimum were 4 and only
    // 1.5 fitted, the step would be 3 and the size 4.5.
    layout.step = static_cast<int>(std::ceil(kPlanarMinFont / fits));
    layout.fontSize = std::min(kPlanarMaxFont, fits * layout.step);
    return layout;
}

// Converts job coordinates to page coordinates in place, leaving a margin of 100 on each side. On
// a page 612 wide, minX goes to 100, the middle to 306 and maxX to 512. The axes are scaled
// separately, so the plot fills the page but does not keep proportions. An extent of zero is
// centred instead of dividing by zero.
void PlanarPlotMapping::MapToPage(double& x, double& y) const
{
    x = maxX > minX ? (W - 200) * (x - minX) / (maxX - minX) + 100 : W / 2;
    y = maxY > minY ? (H - 200) * (y - minY) / (maxY - minY) + 100 : H / 2;
}

// Call this before WritePlanarReport, which does not repeat the test. A missing field gives the
// same message as a field without planes.
bool CanWritePlanarReport(const PlanarReportJob& job, platform::Prompt& prompt)
{
    bool any = false;
    if (job.field)
        for (int i = 0; i < job.field->GetSectionCount() && !any; ++i) any = IsPlane(*job.field, i);
    if (!any) {
        prompt.Message(gradingreports::kNoPlanes);
        return false;
    }
    return true;
}

// Adds the extension only if ".pdf" occurs nowhere in the chosen path; the comparison is case
// sensitive.
std::string PlanarReportPath(const std::string& chosen)
{
    return chosen.find(".pdf") == std::string::npos ? chosen + ".pdf" : chosen;
}

bool WritePlanarReport(const PlanarReportJob& job, const std::string& path)
{
    if (!job.field) return false;
    PdfErrorState& state = PlanarErrors();
    // Cleared before the document is created, so errors of an earlier report do not count against
    // this one.
    state.Clear();
    PdfReport pdf(state, PlanarReportErrorHandler);
    if (!pdf.Doc()) return false;
    CField& f = *job.field;
    for (int i = 0; i < f.GetSectionCount(); ++i) {
        if (!IsPlane(f, i)) continue;
        FiguresPage(pdf, job, i);
        std::vector<double> X, Y;
        // A section whose outline is missing, has fewer than three points or has lists of unequal
        // length keeps its figures page and simply gets no plot.
        if (f.GetSectionOutline(i, X, Y) && X.size() > 2 && X.size() == Y.size())
            PlotPage(pdf, job, i, X, Y);
    }
    return pdf.Finish(path);
}

}  // namespace gradingreports
