/*
 * Gathers the sections, drains, outlets and pipes of a job and writes them as a PDF or a CSV
 * report. CombinedJobOf fills a CombinedReportJob, which WriteCombinedPdf hands to PdfWriter and
 * WriteCombinedCsv to CombinedCsvLines. Sections stay in the field the job points to, while
 * drains, outlets and pipes are copied. Both outputs pick sections with IsReportedSection, clean
 * earth figures with FiguresOf and convert units before they add up, so their totals rest on the
 * same numbers. PlanPictures makes a function of the form the job's picture callback has, which
 * PdfWriter calls for each chosen surface.
 */
#include "gradingreports/CombinedReport.h"

#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "document/BrantlowDoc.h"
#include "drains/DrainJobPart.h"
#include "drains/DrainView.h"
#include "drains/Drains.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gradingreports/SectionFigures.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/HydrologyJobParts.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "planview/ReportImages.h"
#include "platform/Canvas.h"
#include "platform/PngEncode.h"
#include "platform/Prompt.h"
#include "reports/PdfReport.h"
#include "reports/ReportFile.h"
#include "reports/ReportShell.h"
#include "reports/ReportText.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"

using reports::CsvLine;
using reports::PdfPageFlow;
using reports::Sprintf;

namespace gradingreports {

namespace {

// Any non-zero entry counts as set, unlike m_useSmooth, which SectionBlock compares with exactly
// 1.
bool Flag(const std::vector<std::uint16_t>& list, int i)
{
    return At<std::uint16_t>(list, i) != 0;
}

// Unit 0 gives metric figures; every other value gives feet, yards and acres.
ReportUnits UnitsOf(int unit)
{
    return ReportUnits{unit == 0};
}

// The name of a drain or outlet as the table's first column shows it: in
// pieces of at most 8 characters, broken at a blank where one falls within
// a piece, each padded on the left to 8. The figures go on the first piece's
// row; a longer name carries on in rows of its own.
std::vector<std::string> NameRows(const std::string& name)
{
    // "North Main Drain" becomes "   North", "    Main" and "   Drain": the last blank at or
    // before index 8 is first at 5, then, in "Main Drain", at 4, and the remaining five characters
    // fit.
    std::vector<std::string> rows;
    std::string rest = reports::Trimmed(name);
    while (rest.size() > 8) {
        // Index 8 is searched too, so a blank just after eight characters leaves a full piece:
        // "Northern Drain" is cut into "Northern" and "Drain". Without a blank the name is cut
        // hard at 8. A cut at 0 would leave the rest as long as before, and the loop would not
        // end.
        std::size_t cut = rest.rfind(' ', 8);
        if (cut == std::string::npos || cut == 0) cut = 8;
        rows.push_back(Sprintf("%8s", reports::Trimmed(rest.substr(0, cut)).c_str()));
        rest = reports::Trimmed(rest.substr(cut));
    }
    // This row is added even for an empty name, as eight blanks, so callers can rely on a first
    // piece.
    rows.push_back(Sprintf("%8s", rest.c_str()));
    return rows;
}

// The name of a drain or outlet in the CSV: whole, padded on the left to 8.
std::string CsvName(const std::string& name)
{
    return Sprintf("%8s", name.c_str());
}

// Guards the totals: one NaN added to a sum would make the whole sum NaN. The row itself still
// prints the figure as it came.
bool IsNumber(double v)
{
    return !std::isnan(v);
}

// The cut and fill of a drain or outlet as the report uses them: all four
// figures count as 0 when either volume passes a million cubic units, which
// only a broken surface gives.
struct EarthFigures {
    double cutArea = 0, cutVolume = 0, fillArea = 0, fillVolume = 0;
};
// The limit applies to the job's own figures, before any unit conversion, and exactly 1e6 still
// passes. A NaN fails both comparisons and goes through unchanged, which is why the totals ask
// IsNumber before they add.
EarthFigures Sane(double cutArea, double cutVolume, double fillArea, double fillVolume)
{
    if (std::fabs(cutVolume) > 1e6 || std::fabs(fillVolume) > 1e6) return {};
    return {cutArea, cutVolume, fillArea, fillVolume};
}
EarthFigures FiguresOf(const CombinedDrain& d)
{
    return Sane(d.cutArea, d.cutVolume, d.fillArea, d.fillVolume);
}
EarthFigures FiguresOf(const CombinedOutlet& o)
{
    return Sane(o.cutArea, o.cutVolume, o.fillArea, o.fillVolume);
}

// A cut volume as the report prints it: the amount of earth cut, without
// the minus sign cut carries in the job.
double CutAmount(double volume)
{
    return std::fabs(volume);
}

// "Min %8.3f%% Max %8.3f%%" with "--------" for a limit not set.
std::string LimitsText(bool useMin, double min, bool useMax, double max)
{
    return "Min " + (useMin ? Sprintf("%8.3f%%", min) : std::string("--------")) + " Max " +
           (useMax ? Sprintf("%8.3f%%", max) : std::string("--------"));
}

// The CSV form of one limit, without the percent sign. The eight dashes are as wide as the figure
// they replace.
std::string LimitField(bool use, double value)
{
    return use ? Sprintf("%8.3f", value) : std::string("--------");
}

// The design-value lines of a section block after its type line, with
// their indent (0 the block's second level, 1 one deeper).
struct BlockLine {
    int indent;
    std::string text;
};

// The type steers the block: 0 prints bearings, ratio and the two plane grades, 1 prints bearings,
// ratio and the limits, 2 prints its grade range. The lines are collected before any is drawn
// because BlockStart needs their number to decide whether the block still fits on the page.
std::vector<BlockLine> SectionBlock(const CField& f, int i, const ReportUnits& u)
{
    std::vector<BlockLine> lines;
    const int type = At<std::uint16_t>(f.m_type, i);
    lines.push_back({0, type == 1   ? "Graded surface to lie within specified grades."
                        : type == 2 ? "Water drains to edge."
                                    : "Plane Solution"});
    lines.push_back({0, "Field Name: " + At(f.m_name, i)});
    lines.push_back({0, "Field Desc: " + At(f.m_description, i)});
    lines.push_back({0, "Design Values:"});
    // The main grade runs along the section's bearing (X, as in the field's
    // pane and the design report), the cross grade at right angles (Y).
    const double bearing = At(f.m_bearing, i);
    if (type == 0 || type == 1) {
        lines.push_back({1, Sprintf("Main Bearing:  %8.4f dms %8.4f dec degrees",
                                    DegreesToDms(bearing), Bearing0To360(bearing))});
        lines.push_back({1, Sprintf("Cross Bearing: %8.4f dms %8.4f dec degrees",
                                    DegreesToDms(CrossBearing(bearing)), CrossBearing(bearing))});
        lines.push_back({1, Sprintf("Cut/Fill Ratio: %8.1f", At(f.m_cutFill, i))});
    }
    if (type == 1) {
        lines.push_back(
            {1, "\tMain Grades (X) : " + LimitsText(Flag(f.m_useMinX, i), At(f.m_minX, i),
                                                    Flag(f.m_useMaxX, i), At(f.m_maxX, i))});
        lines.push_back(
            {1, "Cross Grades (Y) : " + LimitsText(Flag(f.m_useMinY, i), At(f.m_minY, i),
                                                   Flag(f.m_useMaxY, i), At(f.m_maxY, i))});
    } else if (type == 2) {
        // Both cross limits must be set for this line; with one of them missing the block has no
        // grade line at all.
        if (Flag(f.m_useMinY, i) && Flag(f.m_useMaxY, i))
            lines.push_back({1, Sprintf("\tGrades          : Min %8.3f%% Max %8.3f%%",
                                        At(f.m_minY, i), At(f.m_maxY, i))});
    } else {
        // The condition of ?: is evaluated before its branches, so g has been filled when Sprintf
        // reads it, and a grade that cannot be told prints as Unknown.
        double g = 0;
        lines.push_back({1, PlaneSectionGrade(f, i, true, g)
                                ? Sprintf("Main Grade   (X) : %8.3f%%", g)
                                : std::string("Main Grade   (X) : Unknown")});
        lines.push_back({1, PlaneSectionGrade(f, i, false, g)
                                ? Sprintf("Cross Grade  (Y) : %8.3f%%", g)
                                : std::string("Cross Grade  (Y) : Unknown")});
    }
    if ((type == 1 || type == 2) && At<std::uint16_t>(f.m_useSmooth, i) == 1)
        lines.push_back({1, Sprintf("\tSmoothing Dist : %8.0f", At(f.m_smooth, i))});
    lines.push_back({0, "Volumes:"});
    const double ca = At(f.m_cutArea, i), fa = At(f.m_fillArea, i);
    // Cut loses its sign here while fill is taken as stored, so both print as plain amounts as
    // long as the job keeps fill positive.
    const double cv = CutAmount(At(f.m_cutVol, i)), fv = At(f.m_fillVol, i);
    const double area = SectionArea(f, i);  // with the level area, as the pane counts it
    const double index = u.PerArea(At(f.m_cutPerHa, i)), haul = At(f.m_haul, i);
    // The metric branch prints volumes as they are stored and converts areas only; the other
    // branch converts both. A change to one branch's rows needs the same look at the other.
    if (!u.metres) {
        lines.push_back(
            {1, Sprintf("Cut Area:   %8.0f yds**2 %8.3f acre", u.SquareYards(ca), u.Area(ca))});
        lines.push_back({1, Sprintf("Cut Volume:  %8.0f yds**3", u.Volume(cv))});
        lines.push_back(
            {1, Sprintf("Fill Area:  %8.0f yds**2 %8.3f acre", u.SquareYards(fa), u.Area(fa))});
        lines.push_back({1, Sprintf("Fill Volume: %8.0f yds**3", u.Volume(fv))});
        lines.push_back(
            {1, Sprintf("Total Area: %8.3f yds**2 %8.3f acre", u.SquareYards(area), u.Area(area))});
        lines.push_back({1, Sprintf("yd**3 / acre: %8.3f", index)});
        lines.push_back({1, Sprintf("Haul Distance: %.0f ft", haul)});
    } else {
        lines.push_back({1, Sprintf("Borrow:  %8.0f m**3 ", At(f.m_borrow, i))});
        lines.push_back(
            {1, Sprintf("Cut Area:   %8.3f ha  Cut Volume:  %8.0f m**3", u.Area(ca), cv)});
        lines.push_back(
            {1, Sprintf("Fill Area:  %8.3f ha  Fill Volume: %8.0f m**3", u.Area(fa), fv)});
        lines.push_back({1, Sprintf("Total Area: %8.3f ha", u.Area(area))});
        lines.push_back({1, Sprintf("m**3 / hect: %8.3f", index)});
        lines.push_back({1, Sprintf("Haul Distance: %.0f m", haul)});
    }
    return lines;
}

std::vector<BlockLine> DrainBlock(const CombinedDrain& d, const ReportUnits& u)
{
    std::vector<BlockLine> lines;
    lines.push_back({0, "Name: " + d.name});
    lines.push_back({0, "Design Values:"});
    lines.push_back({1, "Cut / Fill ratio: 100%"});
    if (d.boxDrain) {
        lines.push_back({1, "Box Drain"});
        lines.push_back({1, Sprintf("Channel width : %8.3f", d.channelWidth)});
    } else {
        lines.push_back({1, "V Drain"});
    }
    // A non-zero batter type describes the batter by its length; type 0 describes it by one figure
    // for cut and one for fill. CombinedJobOf takes these from the drain's left side.
    if (d.leftBatterType != 0) {
        lines.push_back({1, Sprintf("Batter Length : %8.3f", d.batterWidth)});
    } else {
        lines.push_back({1, Sprintf("Cut Batter : %8.3f", d.upBatter)});
        lines.push_back({1, Sprintf("Fill Batter : %8.3f", d.downBatter)});
    }
    lines.push_back({0, "Volumes:"});
    const char* unit = u.metres ? "m**3" : "yds**3";
    // Taken through FiguresOf so that a drain with broken volumes shows 0 here, just as it does in
    // the table and the CSV.
    const EarthFigures e = FiguresOf(d);
    lines.push_back({1, Sprintf("Cut Volume:  %8.0f %s", u.Volume(CutAmount(e.cutVolume)), unit)});
    lines.push_back({1, Sprintf("Fill Volume: %8.0f %s", u.Volume(e.fillVolume), unit)});
    return lines;
}

// A null field counts as having no sections. DrainBlocks uses this to learn whether section blocks
// were printed before it.
int ReportedSectionCount(const CField* f)
{
    int n = 0;
    if (f)
        for (int i = 0; i < f->GetSectionCount(); ++i) n += IsReportedSection(*f, i) ? 1 : 0;
    return n;
}

// Holds figures already converted to the report's units, so Index needs no conversion of its own.
// With a cut volume of 1200 over areas of 2 cut, 1.5 fill and 0.5 level it gives 1200 / 4 = 300;
// with no area at all it gives 0 rather than dividing by zero.
struct Sums {
    double cutArea = 0, cutVolume = 0, fillArea = 0, fillVolume = 0, borrow = 0;
    double levelArea = 0;  // of the sections, for the volume per area
    // The total's cut volume per area: over the cut, fill and level areas.
    double Index() const
    {
        const double area = cutArea + fillArea + levelArea;
        return area != 0 ? std::fabs(cutVolume / area) : 0.0;
    }
};

// ---- the PDF ----------------------------------------------------------------------------------

constexpr double kBottom = 40;  // no text below this

// Draws the whole report in one call of Write, whose order matters. FirstPage opens the page and
// sets m_pageTop, on which the table and BlockStart rely. The table and the blocks then hand the
// position on through m_flow, while PipeLengths and Pictures open pages of their own and place
// things by absolute coordinates. The pdf, job and options are held by reference and must outlive
// the writer.
class PdfWriter {
public:
    PdfWriter(reports::PdfReport& pdf, CombinedReportJob& job, const CombinedReportOptions& o)
        : m_pdf(pdf), m_job(job), m_options(o), m_units(UnitsOf(job.unit)), m_flow(pdf, 0, kBottom)
    {
    }

    void Write()
    {
        FirstPage();
        VolumeTable();
        if (!m_job.drains.empty()) m_flow.Line(m_pdf.Courier(), 11, 60, 30, kNoDrainRatio);
        SectionBlocks();
        DrainBlocks();
        if (m_options.pipeReport && !m_job.pipes.empty()) PipeLengths();
        Pictures();
    }

private:
    double W() const { return HPDF_Page_GetWidth(m_flow.Page()); }
    double H() const { return HPDF_Page_GetHeight(m_flow.Page()); }

    void FirstPage()
    {
        m_flow.NewPage();
        HPDF_Page page = m_flow.Page();
        if (!page) return;
        // Taken from the real page height: 842 points give 782, the value the member starts with.
        // SetTop must come before the first Line, since any Line may run over onto a new page.
        m_pageTop = H() - 60;
        m_flow.SetTop(m_pageTop);
        reports::PdfText(page, m_pdf.Courier(), 6, W() - 90, H() - 30, "created by brantlow.");
        // libharu shows text only between BeginText and EndText, and the text object must be
        // closed again before lines or images are drawn.
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, m_pdf.Courier(), 24);
        reports::PdfCentredText(page, H() - 50, "Land Grading Report");
        HPDF_Page_EndText(page);
        m_flow.SetY(H() - 60);
        m_flow.Line(m_pdf.Helvetica(), 12, 60, 17, "Design Report: Job - " + m_job.jobPath);
        // A line that starts a paragraph steps down 20 points, one that merely continues a wrapped
        // paragraph 12.
        for (const HeaderLine& line : WrapHeaderText(m_options.headerText))
            Line(m_pdf.Courier(), 12, 60, line.afterBreak ? 20 : 12, line.text);
    }

    // A line down the flow; a new page starts at the top.
    void Line(HPDF_Font font, double size, double x, double dy, const std::string& text)
    {
        m_flow.Line(font, size, x, dy, text);
    }

    // The table, in as many pieces as pages it needs, each with its heading
    // and grid; the total row ends the last piece.
    void VolumeTable()
    {
        std::vector<std::string> lines = VolumeTableLines(m_job);
        if (lines.empty()) return;
        const std::string heading = lines.front();
        // rfind with position 0 looks at the start of the string alone, so this asks whether the
        // last line begins with the total's label. The total is kept out of rows, which lets the
        // paging below count plain rows and put the total under the last piece.
        const bool total = lines.size() > 2 && lines.back().rfind("   Total", 0) == 0;
        std::vector<std::string> rows(lines.begin() + 1, lines.end() - (total ? 1 : 0));
        std::size_t next = 0;
        // Runs at least once, so a job without rows still gets the heading and its grid.
        do {
            HPDF_Page page = m_flow.Page();
            double Y = m_flow.Y();
            // The grid of n rows reaches T - 12(n + 2) with T = Y - 30.
            int fit = static_cast<int>(std::floor((Y - 30 - kBottom) / 12)) - 2;
            // At Y = 700 the space is 630 points, which is 52 bands of 12; two are kept for the
            // heading and the total, leaving 50 rows. Below 1 there is no room for even one row,
            // and the piece moves to a new page. With m_pageTop at 782, Y becomes 802 there, which
            // gives 61 bands and 59 rows.
            if (fit < 1) {
                m_flow.NewPage();
                page = m_flow.Page();
                Y = m_pageTop + 20;
                fit = static_cast<int>(std::floor((Y - 30 - kBottom) / 12)) - 2;
            }
            const std::size_t n = std::min(rows.size() - next, static_cast<std::size_t>(fit));
            const bool last = next + n == rows.size();
            const double T = Y - 30;
            const double right = W() - 60;
            const std::size_t R = n;
            // The loop rules the top, the foot of the heading and the foot of each row. The extra
            // rule 24 points under the last row's top edge band closes the total's band, which
            // stays empty on pieces that do not end with a total.
            for (std::size_t k = 0; k <= R + 1; ++k)
                reports::PdfLine(page, 65, T - 12.0 * k, right, T - 12.0 * k);
            const double bottom = T - 12.0 * R - 24;
            reports::PdfLine(page, 65, bottom, right, bottom);
            // These follow from the row format. Courier at 10 points is 6 points wide, so the
            // 8-character name ends at 60 + 48 = 108 and each 14-character figure adds 84; the
            // rules stand 5 points further right, at 113, 197, 281 and so on. A changed column
            // width in VolumeTableLines must be carried over here.
            for (double x : {65.0, 113.0, 197.0, 281.0, 365.0, 449.0, right})
                reports::PdfLine(page, x, bottom, x, T);
            // The first baseline lies 10 points below the grid's top edge T, inside the 12-point
            // heading band; each row then goes down by one band.
            double y = Y - 20 - 20;
            reports::PdfText(page, m_pdf.Courier(), 10, 60, y, heading);
            for (std::size_t k = 0; k < n; ++k) {
                y -= 12;
                reports::PdfText(page, m_pdf.Courier(), 10, 60, y, rows[next + k]);
            }
            if (last && total) {
                y -= 12;
                reports::PdfText(page, m_pdf.Courier(), 10, 60, y, lines.back());
            }
            next += n;
            m_flow.SetY(y);
            // At 39 the next pass works out a fit of -5, which is below 1, and therefore opens the
            // new page itself.
            if (!last) m_flow.SetY(kBottom - 1);  // the rest goes on the next page
        } while (next < rows.size());
    }

    // A block starts on a new page when less than 200 points are left or
    // when it would not fit on what is left of this one.
    void BlockStart(bool& first, std::size_t lines)
    {
        // Ten points a line, as Block steps, and 40 for the gap. A block of 20 lines needs 240: at
        // Y = 270 that would end at 30, under kBottom, so it moves on; at Y = 290 it ends at 50
        // and stays.
        const double needed = 10.0 * static_cast<double>(lines) + 40;
        if (m_flow.Y() < 200 || m_flow.Y() - needed < kBottom) {
            m_flow.NewPage();
            m_flow.SetY(m_pageTop - 40);
        } else {
            // The first block keeps more distance from what stands above it. The flag is cleared
            // on a new page too, so the wider gap is used once at most.
            m_flow.SetY(m_flow.Y() - (first ? 40 : 30));
        }
        first = false;
    }

    // The title is drawn at the current Y without moving it, so BlockStart must have set the
    // position before. The lines then step down from there, at x = 80 for indent 0 and 100 for
    // indent 1.
    void Block(const std::string& title, const std::vector<BlockLine>& lines)
    {
        HPDF_Page page = m_flow.Page();
        reports::PdfText(page, m_pdf.Courier(), 11, 60, m_flow.Y(), title);
        for (const BlockLine& line : lines)
            Line(m_pdf.Courier(), 10, 80 + 20.0 * line.indent, 10, line.text);
    }

    void SectionBlocks()
    {
        const CField* f = m_job.field;
        if (!f) return;
        bool first = true;
        for (int i = 0; i < f->GetSectionCount(); ++i) {
            if (!IsReportedSection(*f, i)) continue;
            const std::vector<BlockLine> lines = SectionBlock(*f, i, m_units);
            BlockStart(first, lines.size());
            // The number is the section's place in the field, not a running count of printed
            // blocks. Skipping section 2 leaves 1 and 3, which match the numbers in the table and
            // the CSV.
            Block(Sprintf("Section Number : %d", i + 1), lines);
        }
    }

    void DrainBlocks()
    {
        // Drains carry on after the section blocks; when there were none, the first drain takes
        // the wider gap instead.
        bool first = m_job.field == nullptr || ReportedSectionCount(m_job.field) == 0;
        for (std::size_t d = 0; d < m_job.drains.size(); ++d) {
            const std::vector<BlockLine> lines = DrainBlock(m_job.drains[d], m_units);
            BlockStart(first, lines.size());
            Block(Sprintf("Drain Number : %d", static_cast<int>(d) + 1), lines);
        }
    }

    // Lists the pipes in three passes, one for each heading, which groups them by kind and keeps
    // the job's order within a group. It tracks its own height v instead of the flow's Y, so each
    // step down must be followed by the test against 50. A heading is printed even when no pipe
    // falls under it.
    void PipeLengths()
    {
        m_flow.NewPage();
        HPDF_Page page = m_flow.Page();
        if (!page) return;
        const double top = H() - 50;
        double v = top;
        reports::PdfText(page, m_pdf.Courier(), 20, 220, v, "Pipe lengths:");
        const char* headings[] = {"Main:", "SubMain:", "Lateral:"};
        for (int kind = 0; kind < 3; ++kind) {
            v -= 30;
            if (v < 50) {
                page = m_flow.NewPage();
                v = top;
            }
            reports::PdfText(page, m_pdf.Courier(), 12, 20, v, headings[kind]);
            for (const CombinedPipe& p : m_job.pipes) {
                // Kinds 0 and 1 have headings of their own; every other value is listed as
                // lateral, so no pipe is dropped.
                const int k = p.kind == 0 ? 0 : p.kind == 1 ? 1 : 2;
                if (k != kind) continue;
                v -= 12;
                if (v < 50) {
                    page = m_flow.NewPage();
                    v = top;
                }
                reports::PdfText(page, m_pdf.Courier(), 8, 80, v, p.name);
                reports::PdfText(page, m_pdf.Courier(), 8, 230, v, Sprintf("%.01f", p.length));
            }
        }
    }

    void Pictures()
    {
        std::vector<ReportSurface> chosen;
        if (m_options.ponding) chosen.push_back(ReportSurface::Ponding);
        if (m_options.natural) chosen.push_back(ReportSurface::Natural);
        if (m_options.design) chosen.push_back(ReportSurface::Design);
        if (m_options.cutFill) chosen.push_back(ReportSurface::CutFill);
        if (chosen.empty()) return;
        // The option is a choice, not a count: 1 puts two pictures on a page, any other value one.
        const bool two = m_options.picturesPerPage == 1;
        m_flow.NewPage();
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            // With two to a page, even positions take the upper half and odd ones the lower. Of
            // three surfaces, the first two share the page opened before the loop and the third
            // opens another.
            const bool upper = !two || k % 2 == 0;
            if (k > 0 && upper) m_flow.NewPage();
            HPDF_Page page = m_flow.Page();
            if (!page) return;
            const double w0 = W(), h0 = H();
            const double titleY = upper ? h0 - 50 : h0 / 2 - 50;
            reports::PdfText(page, m_pdf.Courier(), 20, 220, titleY, ReportSurfaceTitle(chosen[k]));
            std::vector<unsigned char> png;
            std::string error;
            // A surface that cannot be drawn does not stop the report: the reason is printed where
            // the picture would stand, and the next surface follows. A job without a picture
            // function takes the same way.
            if (!m_job.picture || !m_job.picture(chosen[k], png, error)) {
                reports::PdfText(page, m_pdf.Courier(), 10, 60, titleY - 30,
                                 error.empty() ? "No picture of this surface." : error);
                continue;
            }
            HPDF_Image image = m_pdf.LoadPng(png);
            if (!image) return;  // the handler told the user; the report is not written
            if (upper) {
                HPDF_Destination dest = HPDF_Page_CreateDestination(page);
                HPDF_Destination_SetXYZ(dest, 0, static_cast<HPDF_REAL>(h0), 1);
                HPDF_SetOpenAction(m_pdf.Doc(), dest);
            }
            // Upright, as the plan shows the job (north up), with its north
            // arrow to the right of the picture's top.
            double w = HPDF_Image_GetWidth(image), h = HPDF_Image_GetHeight(image);
            double x = 0, y = 0;
            if (!two) {
                // Centred below the title, within the page's width and the
                // height under the title and the arrow.
                const double room = h0 - 200;
                // In each pair the other side is scaled first, because the ratio needs the old
                // value. A picture of 1190 by 842 on a page of 595 by 842 becomes 595 by 421, then
                // 476 by 336.8 after the 0.8, and stands at x = 59.5, y = 252.6.
                if (w > w0) h *= w0 / w, w = w0;
                if (h > room) w *= room / h, h = room;
                w *= 0.8, h *= 0.8;
                x = (w0 - w) / 2;
                y = (h0 - h) / 2;
            } else {
                // Fits the picture first to the page's width, then to half its height, keeping its
                // proportions. On a page of 595 by 842 a square of 1190 shrinks to 595, then to
                // 421, and with the 0.8 to 336.8.
                if (w > w0) h *= w0 / w, w = w0;
                if (h > h0 / 2) w *= (h0 / 2) / h, h = h0 / 2;
                w *= 0.8, h *= 0.8;
                // Its top stays under its title (whose baseline is 50 points
                // below the top of its half), however tall the picture.
                const double room = h0 / 2 - 98;
                // On a page 842 high the room is 421 - 98 = 323, so a height of 336.8 is cut to
                // 323. In the upper half it starts at 461 and ends at 784, 8 points under the
                // title's baseline at 792.
                if (h > room) w *= room / h, h = room;
                x = 40;
                y = upper ? h0 / 2 + 40 : 40;
            }
            HPDF_Page_DrawImage(page, image, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y),
                                static_cast<HPDF_REAL>(w), static_cast<HPDF_REAL>(h));
            // Stands 20 points right of the picture, but no closer than 15 points to the page's
            // right edge, where a wide picture would otherwise push it off the page.
            const double arrowX = std::min(x + w + 20, w0 - 15);
            const double arrowY = two ? y + h - 50 : y + h + 15;
            reports::PdfNorthArrow(page, arrowX, arrowY, false);
        }
    }

    reports::PdfReport& m_pdf;
    CombinedReportJob& m_job;
    const CombinedReportOptions& m_options;
    ReportUnits m_units;
    PdfPageFlow m_flow;
    double m_pageTop = 782;
};

// One state for all combined reports, created at first use. It outlasts each report, so
// WriteCombinedPdf must clear it before starting, or an earlier error would still stand in it.
reports::PdfErrorState& CombinedErrors()
{
    static reports::PdfErrorState state;
    return state;
}

// libharu passes back the pointer it was given as data; without one, the error goes to the shared
// state, so it is recorded either way.
void CombinedReportErrorHandler(HPDF_STATUS error, HPDF_STATUS detail, void* data)
{
    reports::ReportPdfError(data ? *static_cast<reports::PdfErrorState*>(data) : CombinedErrors(),
                            error, detail);
}

}  // namespace

// Serves both as the title over a picture and as the middle of the message for a surface the job
// lacks. The return after the switch covers a value outside the enumeration.
const char* ReportSurfaceTitle(ReportSurface surface)
{
    switch (surface) {
    case ReportSurface::Ponding:
        return "Ponding Depth Surface";
    case ReportSurface::Natural:
        return "Natural Surface";
    case ReportSurface::Design:
        return "Design Surface";
    case ReportSurface::CutFill:
        return "Cut-Fill Surface";
    }
    return "";
}

// The field keeps its sections as parallel lists, so a section is reported only when all five of
// these have it. The blocks, the table and the CSV share this test; changing it in one place keeps
// them listing the same sections.
bool IsReportedSection(const CField& f, int i)
{
    return Has(f.m_type, i) && Has(f.m_name, i) && Has(f.m_description, i) && Has(f.m_bearing, i) &&
           Has(f.m_cutFill, i);
}

// Splits at line breaks and, in long text, at the first blank from index 55 on, so a line may run
// past 55 characters to finish a word. With blanks at 50 and 58 in a text of 70 characters, the
// first line ends at 58. Text with no blank from there on stays whole. Empty text gives no lines.
std::vector<HeaderLine> WrapHeaderText(const std::string& text)
{
    std::vector<HeaderLine> lines;
    std::string rest = text;
    bool afterBreak = true;
    while (true) {
        const std::size_t lf = rest.find('\n');
        const std::size_t blank = rest.size() > 55 ? rest.find(' ', 55) : std::string::npos;
        if (lf == std::string::npos && blank == std::string::npos) {
            const std::string last = reports::Trimmed(rest);
            if (!last.empty()) lines.push_back({last, afterBreak});
            break;
        }
        // Whichever comes first ends the line. The test for npos comes first because a missing
        // blank would otherwise have to be compared as a position.
        const bool atBreak = blank == std::string::npos || (lf != std::string::npos && lf < blank);
        const std::size_t end = atBreak ? lf : blank;
        const std::string line = reports::Trimmed(rest.substr(0, end));
        // Blank lines between paragraphs keep their space.
        if (!line.empty() || atBreak) lines.push_back({line, afterBreak});
        // Tells the next line how this one ended, which decides its spacing in FirstPage. It must
        // follow the push above, which still needs the old value.
        afterBreak = atBreak;
        // Skips the blank or line break itself. The position found lies inside the text, so end +
        // 1 is at most its length and substr accepts it.
        rest = rest.substr(end + 1);
    }
    // A trailing empty paragraph adds nothing.
    while (!lines.empty() && lines.back().text.empty()) lines.pop_back();
    return lines;
}

// Each row is a name or number of 8 characters followed by five figures of 14, to which PdfWriter
// fits its vertical rules. The heading comes first, even without rows, and the total, when there
// is one, comes last; VolumeTable relies on both.
std::vector<std::string> VolumeTableLines(const CombinedReportJob& job)
{
    const ReportUnits u = UnitsOf(job.unit);
    std::vector<std::string> lines;
    lines.push_back(
        " Section      Cut Area    Cut Volume     Fill Area  Fill Volume         Index");
    Sums s;
    // Counts entries, not lines, so a drain whose name takes three lines is still one.
    int rows = 0;
    const CField* f = job.field;
    if (f)
        for (int i = 0; i < f->GetSectionCount(); ++i) {
            if (!IsReportedSection(*f, i)) continue;
            ++rows;
            const double ca = u.Area(At(f->m_cutArea, i));
            const double cv = u.Volume(CutAmount(At(f->m_cutVol, i)));
            const double fa = u.Area(At(f->m_fillArea, i)), fv = u.Volume(At(f->m_fillVol, i));
            lines.push_back(Sprintf("%8d%14.3f%14.3f%14.3f%14.3f%14.3f", i + 1, ca, cv, fa, fv,
                                    u.PerArea(At(f->m_cutPerHa, i))));
            s.cutArea += ca, s.cutVolume += cv, s.fillArea += fa, s.fillVolume += fv;
            // The level area appears in no column; it is summed for Index alone.
            s.levelArea += u.Area(At(f->m_matchArea, i));
        }
    // A name's further pieces follow its row.
    auto named = [&lines](const std::string& name, const std::string& figures) {
        // NameRows returns at least one piece, so front() and begin() + 1 are valid.
        const std::vector<std::string> pieces = NameRows(name);
        lines.push_back(pieces.front() + figures);
        lines.insert(lines.end(), pieces.begin() + 1, pieces.end());
    };
    for (const CombinedDrain& d : job.drains) {
        ++rows;
        // An unmerged drain counts as a row but adds nothing to the total. "Not Merged" with its
        // four blanks fills the 14 characters of a volume column, so the row keeps its width.
        if (!d.merged) {
            named(d.name, Sprintf("%14s    Not Merged%14s    Not Merged%14s", "", "", ""));
            continue;
        }
        const EarthFigures e = FiguresOf(d);
        const double cv = u.Volume(CutAmount(e.cutVolume)), fv = u.Volume(e.fillVolume);
        named(d.name, Sprintf("%14s%14.3f%14s%14.3f%14s", "", cv, "", fv, ""));
        if (IsNumber(cv)) s.cutVolume += cv;
        if (IsNumber(fv)) s.fillVolume += fv;
    }
    for (const CombinedOutlet& o : job.outlets) {
        ++rows;
        const EarthFigures e = FiguresOf(o);
        const double cv = u.Volume(CutAmount(e.cutVolume)), fv = u.Volume(e.fillVolume);
        named(o.name, Sprintf("%14.3f%14.3f%14.3f%14.3f%14s", u.Area(e.cutArea), cv,
                              u.Area(e.fillArea), fv, ""));
        if (IsNumber(cv)) s.cutVolume += cv;
        if (IsNumber(fv)) s.fillVolume += fv;
    }
    // A single entry gets no total, which would merely repeat it.
    if (rows > 1)
        lines.push_back(Sprintf("   Total%14.3f%14.3f%14.3f%14.3f%14.3f", s.cutArea, s.cutVolume,
                                s.fillArea, s.fillVolume, s.Index()));
    return lines;
}

// Builds the rows from the same figures as VolumeTableLines, with more columns for each section.
// The heading and the section's fields are put together separately, so a new column needs a place
// in all four headings and at the same position among the fields.
std::vector<std::string> CombinedCsvLines(const CombinedReportJob& job,
                                          const CombinedReportOptions& o)
{
    const ReportUnits u = UnitsOf(job.unit);
    const bool feet = !u.metres;
    std::vector<std::string> lines;
    if (feet)
        lines.push_back(o.topsoil ? "Section,Cut/Fill,Borrow,Cut Area,Cut Volume,Topsoil Depth,Cut "
                                    "Topsoil,Fill Area,Fill Volume,yd**3/acre,Haul,Type,Bear(dms),"
                                    "Main Grade,Main Grade,Cross Grade,Cross Grade,Smooth"
                                  : "Section,Cut/Fill,Borrow,Cut Area,Cut Volume,Fill Area,Fill "
                                    "Volume,yd**3/acre,Haul,Type,Bear(dms),Main Grade,Main "
                                    "Grade,Cross Grade,Cross Grade,Smooth");
    else
        lines.push_back(o.topsoil ? "Section,Cut/Fill,Borrow,Cut Area,Cut Volume,Topsoil Depth,Cut "
                                    "TopSoil,Fill Area,Fill Volume,m**3/hectare,Haul,Type,Bear("
                                    "dms),Main Grade,Main Grade,Cross Grade,Cross Grade,Smooth"
                                  : "Section,Cut/Fill,Borrow,Cut Area,Cut Volume,Fill Area,Fill "
                                    "Volume,m**3/hectare,Haul,Type,Bear(dms),Main Grade,Main "
                                    "Grade,Cross Grade,Cross Grade,Smooth");
    Sums s;
    int rows = 0;
    const CField* f = job.field;
    if (f)
        for (int i = 0; i < f->GetSectionCount(); ++i) {
            if (!IsReportedSection(*f, i)) continue;
            ++rows;
            const double ca = u.Area(At(f->m_cutArea, i));
            const double cv = u.Volume(CutAmount(At(f->m_cutVol, i)));
            const double fa = u.Area(At(f->m_fillArea, i)), fv = u.Volume(At(f->m_fillVol, i));
            const double borrow = At(f->m_borrow, i);
            std::vector<std::string> fields = {
                Sprintf("%8d", i + 1), Sprintf("%.0f", At(f->m_cutFill, i)),
                Sprintf("%.3f", borrow), Sprintf("%.3f", ca), Sprintf("%.0f", cv)};
            if (o.topsoil) {
                // Without a function for it the change counts as 0. The call measures against the
                // design surface anew for each section, so it can take its time on large jobs.
                const double change = job.cutTopsoil ? job.cutTopsoil(i, o.topsoilDepth) : 0.0;
                fields.push_back(Sprintf("%.3f", o.topsoilDepth));
                fields.push_back(Sprintf("%.0f", u.Volume(change)));
            }
            for (const std::string& v : {Sprintf("%.3f", fa), Sprintf("%.0f", fv),
                                         Sprintf("%.0f", u.PerArea(At(f->m_cutPerHa, i))),
                                         Sprintf("%.0f", At(f->m_haul, i))})
                fields.push_back(v);
            const int type = At<std::uint16_t>(f->m_type, i);
            fields.push_back(type == 0 ? "plane" : type == 1 ? "Var" : "Allway");
            // The main bearing, as the PDF and the field's pane give it.
            fields.push_back(type == 2 ? std::string()
                                       : Sprintf("%8.4f", DegreesToDms(At(f->m_bearing, i))));
            // Four cells are kept whatever the type, so that the smoothing distance stays in its
            // column; those not filled below remain empty.
            std::vector<std::string> grades(4);
            if (type == 1) {
                grades = {LimitField(Flag(f->m_useMinX, i), At(f->m_minX, i)),
                          LimitField(Flag(f->m_useMaxX, i), At(f->m_maxX, i)),
                          LimitField(Flag(f->m_useMinY, i), At(f->m_minY, i)),
                          LimitField(Flag(f->m_useMaxY, i), At(f->m_maxY, i))};
            } else if (type == 2) {
                if (Flag(f->m_useMinY, i) && Flag(f->m_useMaxY, i))
                    grades = {Sprintf("%8.3f", At(f->m_minY, i)),
                              Sprintf("%8.3f", At(f->m_maxY, i)), "", ""};
            } else {
                // A plane has one grade in each direction, put in the first cell of each pair.
                // Grades of 0.15 and 0.05 give "   0.150", empty, "   0.050", empty; an unknown
                // grade leaves its cell empty too.
                double g = 0;
                if (PlaneSectionGrade(*f, i, true, g)) grades[0] = Sprintf("%8.3f", g);
                if (PlaneSectionGrade(*f, i, false, g)) grades[2] = Sprintf("%8.3f", g);
            }
            for (const std::string& g : grades) fields.push_back(g);
            fields.push_back(Sprintf("%.0f", At(f->m_smooth, i)));
            lines.push_back(CsvLine(fields));
            s.cutArea += ca, s.cutVolume += cv, s.fillArea += fa, s.fillVolume += fv;
            s.levelArea += u.Area(At(f->m_matchArea, i));
            s.borrow += borrow;
        }
    for (const CombinedDrain& d : job.drains) {
        ++rows;
        const std::string name = CsvName(d.name);
        if (!d.merged) {
            lines.push_back(CsvLine({name, "", "", Sprintf("%14s", ""), "Not Merged",
                                     Sprintf("%14s", ""), "Not Merged", Sprintf("%14s", "")}));
            continue;
        }
        const EarthFigures e = FiguresOf(d);
        const double cv = u.Volume(CutAmount(e.cutVolume)), fv = u.Volume(e.fillVolume);
        lines.push_back(
            CsvLine({name, "", "", feet ? Sprintf("%14s", "") : std::string(), Sprintf("%.0f", cv),
                     Sprintf("%14s", ""), Sprintf("%.0f", fv), Sprintf("%14s", "")}));
        if (IsNumber(cv)) s.cutVolume += cv;
        if (IsNumber(fv)) s.fillVolume += fv;
    }
    for (const CombinedOutlet& out : job.outlets) {
        ++rows;
        const EarthFigures e = FiguresOf(out);
        const double cv = u.Volume(CutAmount(e.cutVolume)), fv = u.Volume(e.fillVolume);
        lines.push_back(
            CsvLine({out.name, "", "", Sprintf("%.3f", u.Area(e.cutArea)), Sprintf("%.0f", cv),
                     Sprintf("%.3f", u.Area(e.fillArea)), Sprintf("%.0f", fv), ""}));
        if (IsNumber(cv)) s.cutVolume += cv;
        if (IsNumber(fv)) s.fillVolume += fv;
    }
    if (rows > 1) {
        // Cut as a percentage of fill: 1200 against 1000 gives 120. A fill of at most 0.001 gives
        // 0, which avoids a division by nothing or by a rounding remainder.
        const double ratio =
            std::fabs(s.fillVolume) <= 0.001 ? 0.0 : std::fabs(s.cutVolume / s.fillVolume) * 100;
        const double index = s.Index();
        lines.push_back(CsvLine({"Total", Sprintf("%.0f", ratio), Sprintf("%.0f", s.borrow),
                                 Sprintf("%14.3f", s.cutArea), Sprintf("%.0f", s.cutVolume),
                                 Sprintf("%14.3f", s.fillArea), Sprintf("%.0f", s.fillVolume),
                                 feet ? Sprintf("%.0f", index) : Sprintf("%14.3f", index)}));
    }
    return lines;
}

bool WriteCombinedPdf(CombinedReportJob& job, const CombinedReportOptions& options,
                      const std::string& path)
{
    // The text is kept in the job's field, so it is stored even if writing the report fails
    // afterwards.
    if (job.field) job.field->m_reportHeader = options.headerText;
    reports::PdfErrorState& state = CombinedErrors();
    state.Clear();
    reports::PdfReport pdf(state, CombinedReportErrorHandler);
    if (!pdf.Doc()) return false;
    PdfWriter writer(pdf, job, options);
    // Write returns nothing. Errors reach the handler, which records them in the state, and the
    // outcome is what Finish returns.
    writer.Write();
    return pdf.Finish(path);
}

bool WriteCombinedCsv(CombinedReportJob& job, const CombinedReportOptions& options,
                      const std::string& path)
{
    if (job.field) job.field->m_reportHeader = options.headerText;
    std::string bytes;
    // Rows end in CR LF on every platform, and the whole text is ready in memory before the file
    // is touched.
    for (const std::string& line : CombinedCsvLines(job, options)) bytes += line + "\r\n";
    std::string reason;
    platform::Prompt& prompt = platform::CurrentPrompt();
    if (!reports::ReplaceFileContents(path, bytes, &reason)) {
        prompt.Message(Sprintf(kCsvCannotCreate, path.c_str(), reason.c_str()));
        return false;
    }
    prompt.Message(Sprintf(kCsvCreated, path.c_str()));
    reports::OpenReport(path);
    return true;
}

// ---- from the job -------------------------------------------------------------------------------

CombinedReportJob CombinedJobOf(CBrantlowDoc& doc)
{
    // Each part of the job may be missing: without a drain, outlet or pipe list the matching list
    // stays empty, and a null field means a report without sections. The field is pointed to, not
    // copied, so the job must not outlive it.
    CombinedReportJob job;
    job.field = fields::GetField(doc);
    job.unit = doc.m_nLengthUnit2;
    job.jobPath = doc.GetPathName();
    if (drains::CDrains* list = drains::GetDrains(doc)) {
        drains::CDrainView view(&doc);
        for (int i = 0; i < list->GetCount(); ++i) {
            CombinedDrain d;
            d.name = list->GetName(i);
            // The report calls a drain merged when the drain list has it locked.
            d.merged = list->IsLocked(i);
            list->GetCutFillTotals(view, i, d.cutArea, d.cutVolume, d.fillArea, d.fillVolume);
            d.boxDrain = list->GetDrainTypeAt(i) == drains::CDrain::kBoxDrain;
            d.channelWidth = list->GetDrainWidthAt(i);
            d.leftBatterType = list->GetLeftBatterTypeAt(i);
            d.upBatter = list->GetLeftUpBatterAt(i);
            d.downBatter = list->GetLeftDownBatterAt(i);
            d.batterWidth = list->GetLeftBatterWidthAt(i);
            job.drains.push_back(d);
        }
    }
    if (CAllwayOutletList* outlets = hydrology::GetOutlets(doc)) {
        for (int i = 0; i < outlets->GetCount(); ++i) {
            CombinedOutlet o;
            o.name = outlets->GetOutletName(i);
            outlets->GetOutlet(i).CalcVolumes(doc, o.cutArea, o.cutVolume, o.fillArea,
                                              o.fillVolume);
            job.outlets.push_back(o);
        }
    }
    if (const pipes::CPipes* network = pipes::GetPipes(doc))
        for (const auto& p : network->pipes) {
            // The length is the last design chainage, so 0, 50 and 120 give 120. With fewer than
            // two chainages there is no run to measure, and the length is 0.
            const double length = p->designChainages.size() > 1 ? p->designChainages.back() : 0;
            job.pipes.push_back({p->kind, p->name, length});
        }
    CBrantlowDoc* d = &doc;
    // Captures the document's address, so the document must outlive the job. Field and model are
    // looked up at each call rather than kept, since either may have been replaced in the
    // meantime.
    job.cutTopsoil = [d](int section, double depth) {
        CSurfaceServices services(*d);
        // Comes before the working model is fetched, so that the model is the one in force after
        // the selection.
        services.SelectDesignSurface(CSurfaceServices::kAcceptWithTriangles);
        FormTri* model = surface::GetWorkingModel(*d);
        double volume = 0, change = 0;
        CField* field = fields::GetField(*d);
        // A missing model or field, or a failed calculation, gives 0. Of the two results only the
        // change is used.
        if (model && field &&
            field->CalcVolumeChange(d->m_points, *model, section, depth, volume, change))
            return change;
        return 0.0;
    };
    return job;
}

std::function<bool(ReportSurface, std::vector<unsigned char>&, std::string&)> PlanPictures(
    CBrantlowDoc& doc, const planview::WorldWindow& window,
    const planview::PlanPageContent& content)
{
    CBrantlowDoc* d = &doc;
    const planview::WorldWindow w = window;
    // Takes over just the flags, the text height and the view, so anything else set in the
    // caller's content stays out of the report's pictures. The window and these values are copied
    // and may go once the function is made; the document is held by address and must stay.
    planview::PlanPageContent base;
    base.flags = content.flags;
    base.textHeight = content.textHeight;
    base.view = content.view;
    return
        [d, w, base](ReportSurface surface, std::vector<unsigned char>& png, std::string& error) {
            CSurfaceServices services(*d);
            // Stays negative for a value outside the enumeration, which then ends in the message
            // below like a surface that cannot be selected.
            int number = -1;
            switch (surface) {
            case ReportSurface::Ponding:
                number = services.SelectPondingSurface();
                break;
            case ReportSurface::Natural:
                number = services.SelectNaturalSurface(CSurfaceServices::kAcceptWithTriangles);
                break;
            case ReportSurface::Design:
                number = services.SelectDesignSurface(CSurfaceServices::kAcceptWithTriangles);
                break;
            case ReportSurface::CutFill:
                number = services.SelectDifferenceSurface(CSurfaceServices::kAcceptWithTriangles);
                break;
            }
            if (number < 0) {
                // For the natural surface this reads "The job has no Natural Surface.", which
                // Pictures prints in place of the picture.
                error = std::string("The job has no ") + ReportSurfaceTitle(surface) + ".";
                return false;
            }
            // A lambda that is not mutable cannot change what it captured, so each call fills a
            // content of its own to set the surface number.
            planview::PlanPageContent content;
            content.flags = base.flags;
            content.textHeight = base.textHeight;
            content.view = base.view;
            content.currentSurface = number;
            auto image = planview::RenderPlanToImage(*d, w, true, content, error);
            // Without an image the encoder is not called, and error keeps what the rendering put
            // there.
            return image && platform::EncodePng(*image, png, &error);
        };
}

}  // namespace gradingreports
