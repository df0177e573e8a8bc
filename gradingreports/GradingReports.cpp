/*
 * Builds the point, elevation, cut/fill and field edge reports as lists of text lines, writes them
 * as RTF or CSV and opens the file. ForJob gathers the document's field, points, triangles and
 * height callbacks into one job record. For the two grid reports ChooseReportScope then settles
 * the section and whether grading results exist, before the line builders run; those do the
 * arithmetic and touch no files. WriteGradingReport is the common end of the Run functions. RTF
 * lines carry marks between dollar signs, such as $tab$ and $cf0$, where CSV lines have commas.
 * Cut volumes are added to fills as negative amounts.
 */
#include "gradingreports/GradingReports.h"

#include <cmath>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gradingreports/SectionFigures.h"
#include "gridlp/GradingGrid.h"
#include "platform/Prompt.h"
#include "reports/ReportFile.h"
#include "reports/ReportShell.h"
#include "reports/ReportText.h"
#include "core/NumberString.h"
#include "surface/Basetri.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

using reports::CReportFile;
using reports::CsvText;
using reports::OpenReport;
using reports::ReplacedAll;
using reports::Sprintf;
using reports::Trimmed;

namespace gradingreports {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The callbacks mark a missing height with 1e15, so this limit lies far above any real height and
// far below the mark.
constexpr double kNoValueLimit = 1e10;

// NaN fails the comparison too, so it counts as no value.
bool HasValue(double v)
{
    return std::fabs(v) <= kNoValueLimit;
}

double Radians(double degrees)
{
    return degrees * kPi / 180.0;
}

// Areas and volumes of the job's unit as the reports print them: square and
// cubic metres in a metric job, square and cubic yards otherwise.
struct ReportUnits {
    // The stored figures of an imperial job are in square and cubic feet. 43560 square feet print
    // as 4840 square yards or 1.000 acre, and 27000 cubic feet as 1000 cubic yards.
    bool imperial;
    double Area(double a) const { return imperial ? a / 9.0 : a; }
    double Volume(double v) const { return imperial ? v / 27.0 : v; }
    // Hectares or acres.
    double LandArea(double a) const { return imperial ? a / 43560.0 : a / 10000.0; }
    const char* LandAreaName() const { return imperial ? "Acres" : "Hectares"; }
};

// The grid's rows and columns as the elevation and cut/fill reports walk them.
struct ReportGrid {
    // May be null, and then the counts stay 0. World and Node use it without a test, so the report
    // builders check for a grid first.
    const gridlp::CGrid* grid = nullptr;
    int columns = 0;
    int rows = 0;
    bool mirrorColumns = false;
    bool mirrorRows = false;

    // Counts whole cells, so a part cell at the far edge is dropped, and a cell size of zero or
    // less gives no columns or rows.
    explicit ReportGrid(const gridlp::CGrid* g) : grid(g)
    {
        if (!g) return;
        if (g->m_cellX > 0) columns = static_cast<int>(g->m_extentX / g->m_cellX);
        if (g->m_cellY > 0) rows = static_cast<int>(g->m_extentY / g->m_cellY);
        if (columns < 0) columns = 0;
        if (rows < 0) rows = 0;
        // Decides the printing order, not the numbering. If the X axis runs westwards the last
        // column is printed first, and if the Y axis runs northwards the last row is, so that the
        // sheet reads with north at the top and west at the left.
        mirrorColumns = g->m_xBearing > 180.0;
        mirrorRows = g->m_yBearing < 90.0 || g->m_yBearing > 270.0;
    }
    // The world point at u along the X axis and v along the Y axis.
    void World(double u, double v, double& x, double& y) const
    {
        // Each axis has its own bearing, so the point is the origin plus one offset along each of
        // them, and the axes need not be at right angles.
        double dx1, dy1, dx2, dy2;
        PolarOffset(Radians(grid->m_xBearing), u, &dx1, &dy1);
        PolarOffset(Radians(grid->m_yBearing), v, &dx2, &dy2);
        x = grid->m_originX + dx1 + dx2;
        y = grid->m_originY + dy1 + dy2;
    }
    // The node of column i and row j (centred in its cell, not past the extents).
    void Node(int i, int j, double& x, double& y) const
    {
        // The clamp matters for the extra column and row of the elevation report. With cells of 10
        // and an extent of 200, column 20 would fall at 205 and is pulled back to the edge at 200.
        // For columns within the grid the result is the cell's centre.
        const double u = std::min(grid->m_cellX / 2 + i * grid->m_cellX, grid->m_extentX);
        const double v = std::min(grid->m_cellY / 2 + j * grid->m_cellY, grid->m_extentY);
        World(u, v, x, y);
    }
    // The index counts from 0, so column 0 is "A", just as row 0 is "1".
    static std::string ColumnLabel(int i)
    {
        CNumberString s("A");
        s.Increment(i);
        return s;
    }
    static std::string RowLabel(int j)
    {
        CNumberString s("1");
        s.Increment(j);
        return s;
    }
};

// The format must hold "%.*f" or a like conversion, since the decimals are passed ahead of the
// value to fill its star.
std::string Fixed(const char* fmt, int decimals, double value)
{
    return Sprintf(fmt, decimals, value);
}

// The replacements at the end of a row: a zero before the point goes.
void DropLeadingZeros(std::string& heights1, std::string& heights2, std::string& difference)
{
    // The patterns lean on the marks around a number. A net figure "$cf2$F 0.25", padded by its
    // width of 5, becomes "$cf2$F .25", and a height "$cf4$0.25" becomes "$cf4$.25". A 0 inside a
    // longer number, as in 10.25, is not touched because no mark stands right before it. CSV rows
    // hold no dollar signs and pass unchanged.
    difference = ReplacedAll(ReplacedAll(difference, "$F 0.", "$F ."), "$C 0.", "$C .");
    heights1 = ReplacedAll(heights1, "$0.", "$.");
    heights2 = ReplacedAll(heights2, "$0.", "$.");
}

// Uses the field and the grid without testing them, so both must exist; the two grid reports
// return early when either is missing.
void GridHeader(const GradingReportJob& job, int section, bool noResults, const char* title,
                std::vector<std::string>& lines, const ReportGrid& rg)
{
    const CField& f = *job.field;
    const ReportUnits units{job.unit != 0};
    lines.push_back("");
    lines.push_back(title);
    lines.push_back("");
    if (section == kWholeJob) {
        // Without grading results the area, cut and fill all print as zero. The ratio stays blank
        // for the whole job, as the sections' ratios cannot be added up.
        double area = 0, cut = 0, fill = 0;
        if (!noResults) {
            for (int i = 0; i < f.GetSectionCount(); ++i) {
                area += SectionArea(f, i);
                cut += At(f.m_cutVol, i);
                fill += At(f.m_fillVol, i);
            }
        }
        lines.push_back(
            Sprintf("     Job:    %-22.22s Section:                      Area:  %6.3f %s",
                    job.jobName.c_str(), units.LandArea(area), units.LandAreaName()));
        lines.push_back(Sprintf("     Cut:    %10.0f Fill:    %10.0f Cut/Fill:      ",
                                units.Volume(cut), units.Volume(fill)));
    } else {
        const double area = SectionArea(f, section);
        lines.push_back(Sprintf("     Job:    %-22.22s Section: %-22.22s Area:  %6.3f %s",
                                job.jobName.c_str(), At(f.m_name, section).c_str(),
                                units.LandArea(area), units.LandAreaName()));
        lines.push_back(Sprintf("     Cut:    %10.0f Fill:    %10.0f Cut/Fill:  %5.2f",
                                units.Volume(At(f.m_cutVol, section)),
                                units.Volume(At(f.m_fillVol, section)), At(f.m_cutFill, section)));
        // The design's grades along the section's bearing and across it.
        double along = 0, across = 0;
        DesignPlaneGrades(f, section, along, across);
        lines.push_back(Sprintf("     Grade:  length %5.3f Width:   %5.3f", along, across) +
                        Sprintf("  Compound: %7.2f", std::hypot(along, across)));
    }
    lines.push_back(Sprintf("     N:      %-22.3f E:       %-22.3f Grid Size: %1.0f * %1.0f",
                            rg.grid->m_originY, rg.grid->m_originX, rg.grid->m_cellX,
                            rg.grid->m_cellY));
    lines.push_back(Sprintf("     # stn's %d", 20));
    lines.push_back("");
    lines.push_back("");
}

// With three mirrored columns the labels come out as C, B, A, so a column keeps its letter
// whichever way the sheet runs. The separator goes before each label, which leaves the first cell
// empty above the row labels.
void ColumnHeader(int count, bool mirrored, bool csv, std::vector<std::string>& lines)
{
    std::string header = csv ? "" : "$cf0$";
    for (int k = 0; k < count; ++k) {
        const int i = mirrored ? count - 1 - k : k;
        header += csv ? "," : "$tab$ ";
        header += ReportGrid::ColumnLabel(i);
    }
    lines.push_back(header);
}

// A name cut to 22 characters, then quoted for its CSV column when needed.
std::string CsvColumn22(const std::string& text)
{
    // The cut comes before the quoting. Cutting a quoted text could take off its closing quote and
    // run the column into the next one.
    return CsvText(text.substr(0, std::min<std::size_t>(text.size(), 22)));
}

// The whole-job test comes first, so the section is not looked up with an index that stands for no
// section.
bool InScope(const GradingReportJob& job, int section, double x, double y)
{
    return section == kWholeJob || job.field->IsPointInSection(section, x, y);
}

}  // namespace

// Looks at the first section alone and takes it as speaking for the field. Three coefficients
// within 1e-6 of zero mean that no plane has been fitted, so a real design lying exactly at height
// 0 would also read as no results.
bool GradingResultsExist(const CField& field)
{
    if (field.m_aa.empty()) return false;
    const double a = field.m_aa[0];
    const double b = At(field.m_bb, 0);
    const double c = At(field.m_cc, 0);
    return !(std::fabs(a) < 1e-6 && std::fabs(b) < 1e-6 && std::fabs(c) < 1e-6);
}

// The record borrows: it points at the document's field and points, and its callbacks keep plain
// pointers to the surface model and the field. It has to be used while those still exist and be
// built again after they are replaced.
GradingReportJob ForJob(CBrantlowDoc& doc, const gridlp::CGrid* grid)
{
    GradingReportJob job;
    job.field = fields::GetField(doc);
    job.grid = grid;
    job.points = &doc.m_points;
    job.unit = doc.m_nLengthUnit2;
    job.folder = std::string(doc.GetDrive()) + doc.GetDirectory();
    job.jobName = doc.GetJobName();
    FormTri* model = surface::CurrentSurfaceModel(doc);
    if (model) {
        // The ground's heights, whichever surface the plan shows (the design
        // surface's own heights are its design heights).
        job.existingAt = [model](double x, double y) { return model->NaturalHeightAt(x, y); };
        job.designAt = [model](double x, double y) { return model->DesignHeightAt(x, y); };
        // Keeps the point numbers of the triangles that are not deleted. The point report looks
        // them up in the database when it sums the surface.
        for (int t = 0; t < model->GetTriangleCount(); ++t) {
            if (model->IsDeleted(t)) continue;
            std::int32_t p[3];
            model->GetTrianglePoints(t, p);
            job.triangles.push_back({p[0], p[1], p[2]});
        }
    } else {
        // Without a surface model each place answers with the no-value mark, so the reports leave
        // their cells empty and need no special case.
        job.existingAt = job.designAt = [](double, double) { return 1e15; };
    }
    CField* field = job.field;
    // A copy, because the callback below outlives this function and must not refer to the local
    // record.
    auto design = job.designAt;
    // The first plane section that contains the point and gives a height wins, so section order
    // decides where two overlap. Outside all planes the answer falls back on the surface's design
    // height.
    job.viewDesignAt = [field, design](double x, double y) {
        if (field) {
            for (int i = 0; i < field->GetSectionCount(); ++i) {
                if (At(field->m_type, i, std::uint16_t(1)) != CField::kPlane) continue;
                // The whole-job section (no links) has no plane of its own.
                if (field->GetSectionLinks(i).empty() || !field->IsPointInSection(i, x, y))
                    continue;
                const double h = field->GetPlaneHeight(i, x, y);
                if (HasValue(h)) return h;
            }
        }
        return design(x, y);
    };
    return job;
}

// Returns false in one case: the user wants a single section and none is current, which is told in
// a message. A field without results is no failure; the report then covers the whole job with
// noResults set, and no question is asked.
bool ChooseReportScope(CField& field, platform::Prompt& prompt, int& section, bool& noResults)
{
    section = kWholeJob;
    noResults = true;
    if (field.GetSectionCount() > 0 && !field.m_aa.empty() && !field.m_bb.empty() &&
        !field.m_cc.empty() && GradingResultsExist(field)) {
        noResults = false;
        // With a single section there is nothing to choose, so the question is left out.
        if (field.GetSectionCount() == 1) {
            section = 0;
        } else if (prompt.Question(kWholeOrSection, platform::QuestionButtons::YesNo) ==
                   platform::Answer::Yes) {
            section = kWholeJob;
        } else {
            section = field.GetCurrentSection();
            if (section == -1) {
                prompt.Message(kNoField);
                return false;
            }
        }
    }
    return true;
}

// Lists all sections in turn, so it needs no choice of scope. With results the figures are those
// stored per section; without them the surface triangles are summed and points use their own
// design heights.
std::vector<std::string> PointReportLines(const GradingReportJob& job, bool csv)
{
    std::vector<std::string> lines;
    if (!job.field) return lines;
    const CField& f = *job.field;
    const ReportUnits units{job.unit != 0};
    const double xBearing = job.grid ? job.grid->m_xBearing : 90.0;
    const double yBearing = job.grid ? job.grid->m_yBearing : 0.0;
    // Decided once for the whole field, so sections never mix the two kinds of figures.
    const bool results = GradingResultsExist(f);
    lines.push_back("     Brantlow - Random Point Grading Report");
    lines.push_back("");

    // The surface totals are the same under every section: summed once.
    double cutArea = 0, fillArea = 0, levelArea = 0, cutVol = 0, fillVol = 0;
    // Needed only when no section has stored volumes. The triangles belong to the surface and not
    // to a section, hence the totals cover all of it.
    if (!results && job.points) {
        const CPointDatabase& db = *job.points;
        for (const auto& t : job.triangles) {
            double x[3], y[3], e[3], d[3];
            bool ok = true;
            for (int k = 0; k < 3 && ok; ++k) {
                const std::int32_t idx = db.FindPoint(t[static_cast<std::size_t>(k)]);
                if (idx < 0) {
                    ok = false;
                    break;
                }
                x[k] = db.GetX(idx);
                y[k] = db.GetY(idx);
                e[k] = db.GetHeight(idx);
                d[k] = db.GetDesignHeight(idx);
                // One corner without a design height drops the whole triangle, because its cut and
                // fill cannot be worked out from the other two.
                if (!HasValue(d[k])) ok = false;
            }
            if (!ok) continue;
            CutFillResult r;
            TriangleCutFill(x[0], y[0], e[0], d[0], x[1], y[1], e[1], d[1], x[2], y[2], e[2], d[2],
                            r);
            cutArea += r.cutPlanArea;
            fillArea += r.fillPlanArea;
            levelArea += r.levelPlanArea;
            cutVol += r.cutVolume;
            fillVol += r.fillVolume;
        }
    }

    for (int i = 0; i < f.GetSectionCount(); ++i) {
        const std::string name = At(f.m_name, i);
        const std::string desc = At(f.m_description, i);
        // The plane's grades along the grid's two axes; its direction of
        // rise from its east and north grades.
        const double gx = PlaneGradeAlong(f, i, xBearing), gy = PlaneGradeAlong(f, i, yBearing);
        lines.push_back("********************************************************");
        if (csv)
            lines.push_back(Sprintf("Field Name:,%-22s,Field Description:,%-22s",
                                    CsvColumn22(name).c_str(), CsvColumn22(desc).c_str()));
        else
            lines.push_back(Sprintf("Field Name:    %-22.22s Field Description:   %-22.22s",
                                    name.c_str(), desc.c_str()));
        lines.push_back("");
        if (results) {
            lines.push_back(
                Sprintf(csv ? "Axis1:,%6.3f%%,at,%-9.4f" : "Axis1:    %6.3f%% at %-9.4f", gx * 100,
                        xBearing));
            lines.push_back(
                Sprintf(csv ? "Axis2:,%6.3f%%,at,%-9.4f" : "Axis2:    %6.3f%% at %-9.4f", gy * 100,
                        yBearing));
            const double compound = std::hypot(gx, gy);
            // Taken from the plane's east and north coefficients, so this is a true bearing and
            // does not depend on the grid.
            const double direction = PointBearing(0, 0, At(f.m_bb, i), At(f.m_cc, i));
            // The turn from the X axis to the direction of rise, clockwise. A rise at bearing 80
            // with the axis at 90 gives -10, then 350, and prints as 10 degrees anti-clockwise.
            double turn = direction * 180.0 / kPi - xBearing;
            if (turn < 0) turn += 360.0;
            const char* word = "clockwise";
            if (turn > 180.0) {
                turn = 360.0 - turn;
                word = "anti-clockwise";
            }
            lines.push_back(
                Sprintf("Compound: %6.3f%% Turn %-5.0f degrees %s", compound * 100, turn, word) +
                "  (bearing " + Trimmed(BearingText(0, direction, 15)) + " )");
            const double ratio = At(f.m_cutFill, i);
            const double ca = At(f.m_cutArea, i), fa = At(f.m_fillArea, i);
            const double cv = At(f.m_cutVol, i), fv = At(f.m_fillVol, i);
            lines.push_back(Sprintf("Cut/Fill Ratio: %3.0f", ratio));
            lines.push_back(
                Sprintf("Cut Area:   %8.0f  Cut Volume:  %8.0f", units.Area(ca), units.Volume(cv)));
            lines.push_back(
                Sprintf("Fill Area:  %8.0f  Fill Volume: %8.0f", units.Area(fa), units.Volume(fv)));
            lines.push_back(Sprintf("Total Area: %8.3f", units.Area(SectionArea(f, i))));
            // The ratio is a percentage that weights the fill. With 120, a fill of 1000 and a cut
            // of -1200 the net is 1.2 * 1000 - 1200 = 0, a balanced section.
            lines.push_back(Sprintf("Net Volume: %-12.3f", units.Volume(ratio / 100.0 * fv + cv)));
            lines.push_back("");
        } else {
            lines.push_back(Sprintf("Cut Area:   %8.0f  Cut Volume:  %8.0f", units.Area(cutArea),
                                    units.Volume(cutVol)));
            lines.push_back(Sprintf("Fill Area:  %8.0f  Fill Volume: %8.0f", units.Area(fillArea),
                                    units.Volume(fillVol)));
            lines.push_back(
                Sprintf("Total Area: %8.3f", units.Area(cutArea + fillArea + levelArea)));
            lines.push_back(Sprintf("Net Volume: %-12.3f", units.Volume(cutVol + fillVol)));
            lines.push_back("");
        }
        lines.push_back(csv ? "Pt#,Section,North,East,Exist,Proposed,Adjust"
                            : "Pt#       North          East           Exist     Proposed  Adjust");
        // Without a point database the section still gets its figures and the column titles, but
        // no rows.
        if (!job.points) continue;
        const CPointDatabase& db = *job.points;
        for (std::int32_t r = 0; r < db.GetCount(); ++r) {
            const std::int32_t number = db.GetPointNumber(r);
            if (number < 0) continue;  // a deleted record
            const double x = db.GetX(r), y = db.GetY(r);
            if (!f.IsPointInSection(i, x, y)) continue;
            // viewDesignAt is called without testing that it is set, so a job not made by ForJob
            // must supply it whenever there are results.
            const double design = results ? job.viewDesignAt(x, y) : db.GetDesignHeight(r);
            const double existing = db.GetHeight(r);
            if (!HasValue(design) || !HasValue(existing)) continue;
            const double adjust = design - existing;
            std::string line;
            if (csv) {
                line = Sprintf("%-10d,", number) + CsvText(name) +
                       Sprintf(",%-15.3f,%-15.3f,%-10.3f,%-10.3f", y, x, existing, design);
                // A rise leaves the sign's place free by its shorter field; here and in the text
                // form the two variants differ by one character.
                line += Sprintf(adjust > 0 ? ",%-9.3f" : ",%-10.3f", adjust);
            } else {
                line = Sprintf("%-10d%-15.3f%-15.3f%-10.3f%-10.3f", number, y, x, existing, design);
                // A positive adjustment gets a blank where a negative one has its minus, so the
                // digits line up: " 0.250" above "-0.250".
                line += Sprintf(adjust > 0 ? " %-9.3f" : "%-10.3f", adjust);
            }
            lines.push_back(line);
        }
    }
    return lines;
}

// Reports at nodes, three lines per row: existing height, design height and difference. Returns no
// lines without a field or a grid. Both height callbacks are called untested and must be set.
std::vector<std::string> ElevationReportLines(const GradingReportJob& job, int section,
                                              bool noResults, bool csv)
{
    std::vector<std::string> lines;
    if (!job.field || !job.grid) return lines;
    const ReportGrid rg(job.grid);
    GridHeader(job, section, noResults, "     Brantlow - Elevation Report", lines, rg);
    // One more than the cells in each direction, so the far edge is reported too: 20 cells give 21
    // nodes, the last held at the extent by Node.
    const int nodeColumns = rg.columns + 1;
    const int nodeRows = rg.rows + 1;
    ColumnHeader(nodeColumns, rg.mirrorColumns, csv, lines);
    const char* sep = csv ? "," : "$tab$";
    for (int kr = 0; kr < nodeRows; ++kr) {
        // Counts from rows down to 0 when mirrored, since the nodes run to rows inclusive.
        const int j = rg.mirrorRows ? rg.rows - kr : kr;
        lines.push_back("");
        // The first two lines open with a bare separator and the third with the row label, so all
        // three have the same columns.
        std::string existingLine = sep, designLine = sep;
        std::string diffLine =
            csv ? ReportGrid::RowLabel(j) + "," : "$cf0$" + ReportGrid::RowLabel(j) + "$tab$";
        for (int kc = 0; kc < nodeColumns; ++kc) {
            const int i = rg.mirrorColumns ? rg.columns - kc : kc;
            double x, y;
            rg.Node(i, j, x, y);
            const bool in = InScope(job, section, x, y);
            // Heights are looked up only for nodes in scope.
            const double e = in ? job.existingAt(x, y) : 1e15;
            if (!in || !HasValue(e)) {
                // All three lines get an empty cell. Leaving it out of one would shift the rest of
                // that row to the left.
                const char* empty = csv ? "," : "    $tab$";
                existingLine += empty;
                designLine += empty;
                diffLine += empty;
                continue;
            }
            const double d = job.designAt(x, y);
            if (!HasValue(d)) {
                // No design here: neither cut nor fill, in the automatic colour.
                if (csv) {
                    existingLine += Fixed("%.*f", 2, e) + ",";
                    designLine += "Null,";
                    diffLine += "Null,";
                } else {
                    existingLine += "$cf0$" + Fixed("%.*f", 2, e) + "$tab$";
                    designLine += "$cf0$Null$tab$";
                    diffLine += "$cf0$Null$tab$";
                }
                continue;
            }
            const double diff = d - e;
            // Differences under 0.005 would print as 0.00, so they count as level and get a colour
            // of their own. The letter is then C. From 10.00 to 10.25 gives F0.25, and down to
            // 9.70 gives C0.30.
            const bool level = std::fabs(diff) < 0.005;
            const char* colour = level ? "$cf4$" : diff > 0 ? "$cf2$" : "$cf6$";
            const char* letter = (!level && diff > 0) ? "F" : "C";
            if (csv) {
                existingLine += Fixed("%.*f", 2, e) + ",";
                designLine += Fixed("%.*f", 2, d) + ",";
                diffLine += std::string(letter) + Fixed("%.*f", 2, std::fabs(diff)) + ",";
            } else {
                existingLine += colour + Fixed("%.*f", 2, e) + "$tab$";
                designLine += colour + Fixed("%.*f", 2, d) + "$tab$";
                diffLine +=
                    colour + std::string(letter) + Fixed("%.*f", 2, std::fabs(diff)) + "$tab$";
            }
        }
        DropLeadingZeros(existingLine, designLine, diffLine);
        lines.push_back(existingLine);
        lines.push_back(designLine);
        lines.push_back(diffLine);
    }
    return lines;
}

// Reports per cell, not per node, with lines for cut, fill and net. With results the volumes are
// read from the grid; without them they are worked out from the heights at the cell's corners.
std::vector<std::string> CutFillReportLines(const GradingReportJob& job, int section,
                                            bool noResults, bool csv)
{
    std::vector<std::string> lines;
    if (!job.field || !job.grid) return lines;
    const ReportGrid rg(job.grid);
    GridHeader(job, section, noResults, "     Brantlow - Cut Fill Report", lines, rg);
    ColumnHeader(rg.columns, rg.mirrorColumns, csv, lines);
    const char* sep = csv ? "," : "$tab$";
    const double cx = job.grid->m_cellX, cy = job.grid->m_cellY;
    for (int kr = 0; kr < rg.rows; ++kr) {
        // Here the last row is rows - 1, as there is no extra edge row like the one in the
        // elevation report.
        const int j = rg.mirrorRows ? rg.rows - 1 - kr : kr;
        lines.push_back("");
        std::string cutLine = sep, fillLine = sep;
        std::string netLine =
            csv ? ReportGrid::RowLabel(j) + "," : "$cf0$" + ReportGrid::RowLabel(j) + "$tab$";
        for (int kc = 0; kc < rg.columns; ++kc) {
            const int i = rg.mirrorColumns ? rg.columns - 1 - kc : kc;
            double x, y;
            rg.Node(i, j, x, y);
            double c = 0, f = 0;
            // The centre speaks for the whole cell: a cell crossed by the section's boundary is
            // reported with its full volume or left out.
            bool in = InScope(job, section, x, y);
            if (in && !noResults) {
                // c and f start at 0, so if the grid sets neither, the cell falls under the
                // smallness test below and prints empty.
                job.grid->GetCellCut(i, j, c);
                job.grid->GetCellFill(i, j, f);
            } else if (in) {
                // The corners go round the cell: 0 at its origin, 1 along X, 2 opposite, 3 along
                // Y. The two triangles below depend on this order to share the diagonal from 0 to
                // 2 and cover the cell once.
                const double u[4] = {i * cx, (i + 1) * cx, (i + 1) * cx, i * cx};
                const double v[4] = {j * cy, j * cy, (j + 1) * cy, (j + 1) * cy};
                double px[4], py[4], pe[4], pd[4];
                for (int k = 0; k < 4; ++k) {
                    rg.World(u[k], v[k], px[k], py[k]);
                    pe[k] = job.existingAt(px[k], py[k]);
                    pd[k] = job.designAt(px[k], py[k]);
                }
                // A triangle with a missing height at a corner adds nothing, while the other half
                // of the cell may still count. At the edge of the surface a cell can thus show
                // part of its volume.
                auto triangle = [&](int a, int b, int t) {
                    for (int k : {a, b, t})
                        if (!HasValue(pe[k]) || !HasValue(pd[k])) return;
                    CutFillResult r;
                    TriangleCutFill(px[a], py[a], pe[a], pd[a], px[b], py[b], pe[b], pd[b], px[t],
                                    py[t], pe[t], pd[t], r);
                    c += r.cutVolume;
                    f += r.fillVolume;
                };
                triangle(0, 1, 2);
                triangle(0, 2, 3);
            }
            // A cell is blank when both volumes are below 0.001, and also where it is out of
            // scope, so untouched ground leaves no zeros on the sheet.
            if (!in || !HasValue(c) || !HasValue(f) ||
                (std::fabs(c) < 0.001 && std::fabs(f) < 0.001)) {
                const char* empty = csv ? "," : "    $tab$";
                cutLine += empty;
                fillLine += empty;
                netLine += empty;
                continue;
            }
            // The cut is negative, so the sum is the balance: a fill of 30 and a cut of -12.5 give
            // F17.50, while -45 in place of -12.5 gives C15.00.
            const double net = f + c;
            const char* colour = net > 0 ? "$cf2$" : "$cf6$";
            const char* letter = net > 0 ? "F" : "C";
            if (csv) {
                cutLine += Fixed("%.*f", 2, c) + ",";
                fillLine += Fixed("%.*f", 2, f) + ",";
                netLine += std::string(letter) + Fixed("%.*f", 2, std::fabs(net)) + ",";
            } else {
                // Large volumes give up a decimal to stay within the column: 12.34 keeps two,
                // 250.5 prints with one. The CSV form has no such limit and keeps two throughout.
                cutLine += colour + Fixed("%6.*f", std::fabs(c) > 100 ? 1 : 2, c) + "$tab$";
                fillLine += colour + Fixed("%6.*f", std::fabs(f) > 100 ? 1 : 2, f) + "$tab$";
                netLine += colour + std::string(letter) +
                           Fixed("%5.*f", std::fabs(net) > 100 ? 1 : 2, std::fabs(net)) + "$tab$";
            }
        }
        DropLeadingZeros(cutLine, fillLine, netLine);
        lines.push_back(cutLine);
        lines.push_back(fillLine);
        lines.push_back(netLine);
    }
    return lines;
}

// Lists the links of each section with their end nodes. An outline that cannot be formed gives a
// warning but does not stop the listing, so the links that leave the gap can be found.
std::vector<std::string> FieldEdgeListLines(const CField& field)
{
    std::vector<std::string> lines;
    const int links = static_cast<int>(field.m_links.size());
    for (int i = 0; i < field.GetSectionCount(); ++i) {
        lines.push_back("");
        lines.push_back("");
        lines.push_back(Sprintf("Field %d", i + 1));
        // The outline's coordinates are not used; the call is made for its result, which tells
        // whether the links close.
        std::vector<double> X, Y;
        if (!field.GetSectionOutline(i, X, Y)) lines.push_back("Warning - Field is not closed");
        const std::vector<std::uint16_t>& list = field.GetSectionLinks(i);
        if (list.empty()) {
            lines.push_back("No links");
            continue;
        }
        for (const std::uint16_t link : list) {
            std::string line = Sprintf("link %d ", link);
            // A link number past the end of the field's links is reported as an error, and its end
            // nodes are not looked up.
            if (link < links)
                line +=
                    Sprintf(" nodes %d to %d", field.GetLinkStart(link), field.GetLinkEnd(link));
            else
                line += " nodes error";
            lines.push_back(line);
        }
    }
    return lines;
}

// The folder must already end in a separator, because the name is simply appended. On a write
// error the result is empty and nothing is opened.
std::string WriteGradingReport(const std::vector<std::string>& lines, const std::string& folder,
                               const std::string& name, bool csv)
{
    const std::string path = folder + name;
    CReportFile writer;
    if (csv) {
        writer.WriteCsv(lines, path);
    } else {
        // The RTF writer gets its own copy of the path, so the one opened and returned is the path
        // as composed here.
        std::string target = path;
        writer.WriteRtf(lines, target, true, false, false);
    }
    if (writer.m_bError) return {};
    OpenReport(path);
    return path;
}

std::string RunPointReport(const GradingReportJob& job, bool csv)
{
    return WriteGradingReport(PointReportLines(job, csv), job.folder,
                              csv ? kPointReportCsv : kPointReportRtf, csv);
}

// The scope is settled before any line is built, as it decides both the header and the nodes
// reported. An empty result can mean a missing field or grid, a stop at the section choice, or a
// failed write.
std::string RunElevationReport(const GradingReportJob& job, platform::Prompt& prompt, bool csv)
{
    if (!job.field || !job.grid) return {};
    int section = kWholeJob;
    bool noResults = true;
    if (!ChooseReportScope(*job.field, prompt, section, noResults)) return {};
    return WriteGradingReport(ElevationReportLines(job, section, noResults, csv), job.folder,
                              csv ? kElevationsCsv : kElevationsRtf, csv);
}

std::string RunCutFillReport(const GradingReportJob& job, platform::Prompt& prompt, bool csv)
{
    // Tested before the question, so the user is not asked about a report that cannot be made.
    if (!job.field || !job.grid) return {};
    int section = kWholeJob;
    bool noResults = true;
    if (!ChooseReportScope(*job.field, prompt, section, noResults)) return {};
    return WriteGradingReport(CutFillReportLines(job, section, noResults, csv), job.folder,
                              csv ? kCutFillCsv : kCutFillRtf, csv);
}

// Needs the field alone, without grid, surface or results, and is written as RTF.
std::string RunFieldEdgeList(const CField& field, const std::string& folder)
{
    return WriteGradingReport(FieldEdgeListLines(field), folder, kFieldReport, false);
}

}  // namespace gradingreports
