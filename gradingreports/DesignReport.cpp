/*
 * Turns the figures a field holds for its graded sections into a text report and a CSV table, and
 * puts both on disk. BuildDesignReport and VolumesCsvLines only read the field and produce lines,
 * while WriteDesignReport and WriteVolumesCsv pass those lines to a CReportFile and open the
 * result once the write raised no error. The field keeps its section values in parallel lists
 * indexed by section number, so entries are tested with Has before At reads them. A unit of 0
 * means metres and gives hectares and cubic metres; another unit gives acres and cubic yards, with
 * square yards as well in the text report.
 */
#include "gradingreports/DesignReport.h"

#include <cmath>

#include "core/Geometry.h"
#include "fields/Field.h"
#include "gradingreports/SectionFigures.h"
#include "reports/ReportFile.h"
#include "reports/ReportShell.h"
#include "reports/ReportText.h"

using reports::CReportFile;
using reports::CsvText;
using reports::OpenReport;
using reports::Sprintf;

namespace gradingreports {

namespace {

// "Min %8.3f%% Max %8.3f%%" with "--------" for a limit that is not set.
std::string Limits(const char* label, bool useMin, double min, bool useMax, double max)
{
    // A limit not in use prints dashes whatever its stored number, so a stale value never shows.
    // With only a maximum of 0.5 in use the line ends "Min -------- Max    0.500%".
    std::string line = Sprintf("\t%s : Min ", label);
    line += useMin ? Sprintf("%8.3f%%", min) : std::string("--------");
    line += " Max ";
    line += useMax ? Sprintf("%8.3f%%", max) : std::string("--------");
    return line;
}

}  // namespace

// Appends to the lines passed in without clearing them, so a caller can put its own text first.
// Heading and run settings come first, then one block per section.
void BuildDesignReport(const CField& f, int unit, const DesignReportRun& run,
                       std::vector<std::string>& lines)
{
    lines.push_back("Design Report for Grading");
    lines.push_back("");
    // A run on the survey's triangles used no grid: its size is not told.
    if (run.gridSize > 0)
        lines.push_back(Sprintf("Grid size for calculation used is %.0f", run.gridSize));
    // Smoothing follows each section's own Smooth switch and distance.
    auto smoothed = [&f](int i) { return Has(f.m_useSmooth, i) && f.m_useSmooth[i] != 0; };
    if (run.smoothing) {
        // Starts false for a field without sections; otherwise the loop would leave it true and
        // claim smoothing for sections that do not exist.
        bool all = f.GetSectionCount() > 0;
        for (int i = 0; i < f.GetSectionCount(); ++i) all = all && smoothed(i);
        // The count taken here shows whether either smoothing line was added, so the blank line
        // after them appears only when there is something to set apart.
        const std::size_t before = lines.size();
        if (all) lines.push_back("Each section has smoothing applied");
        if (run.smoothing1 > 0 && run.smoothing2 > 0)
            lines.push_back(
                Sprintf("Smoothing distances are %.0f and %.0f", run.smoothing1, run.smoothing2));
        if (lines.size() > before) lines.push_back("");
    }
    for (int i = 0; i < f.GetSectionCount(); ++i) {
        // These six lists are read below without a fallback, so a section missing from one of them
        // is skipped whole. The other lists are tested where they are read, and a gap there costs
        // the section only that figure.
        if (!Has(f.m_type, i) || !Has(f.m_name, i) || !Has(f.m_description, i) ||
            !Has(f.m_bearing, i) || !Has(f.m_cutFill, i) || !Has(f.m_borrow, i))
            continue;
        // Type 0 is a least-squares plane, which has resulting grades to show; another type is
        // graded to limits, which are shown as minimum and maximum.
        const bool graded = At(f.m_type, i) != 0;
        lines.push_back("");
        lines.push_back(graded ? "\tGraded surface to specified grades" : "\tLeast Squares Plane");
        lines.push_back("\tField Name: " + At(f.m_name, i));
        lines.push_back("\tField Desc: " + At(f.m_description, i));
        lines.push_back("\tDesign Values:");
        lines.push_back("");
        // The main grade runs along the section's bearing (X, as in the
        // field's pane), the cross grade at right angles to it (Y).
        const double bearing = At(f.m_bearing, i);
        lines.push_back("\tMain Bearing:  " + Sprintf("%8.4f dms", DegreesToDms(bearing)));
        lines.push_back("\tCross Bearing: " +
                        Sprintf("%8.4f dms", DegreesToDms(CrossBearing(bearing))));
        if (run.smoothing)
            lines.push_back(smoothed(i) && Has(f.m_smooth, i)
                                ? Sprintf("\tSmoothing distance: %.0f", At(f.m_smooth, i))
                                : std::string("\tSmoothing: none"));
        lines.push_back(Sprintf("\tCut/Fill Ratio: %8.1f", At(f.m_cutFill, i)));
        // A graded section always gets both limit lines. A plane section gets its two grade lines
        // only if PlaneSectionGrade succeeds in both directions; if either fails, both are left
        // out.
        if (graded) {
            // A list too short for this section counts as a switch that is off, so Limits prints
            // dashes for it.
            auto flag = [](const std::vector<std::uint16_t>& l, int k) {
                return Has(l, k) && l[k] != 0;
            };
            auto value = [](const std::vector<double>& l, int k) { return Has(l, k) ? l[k] : 0.0; };
            lines.push_back(Limits("Main Grades (X)", flag(f.m_useMinX, i), value(f.m_minX, i),
                                   flag(f.m_useMaxX, i), value(f.m_maxX, i)));
            lines.push_back(Limits("Cross Grades (Y)", flag(f.m_useMinY, i), value(f.m_minY, i),
                                   flag(f.m_useMaxY, i), value(f.m_maxY, i)));
        } else if (double mainGrade = 0, crossGrade = 0;
                   PlaneSectionGrade(f, i, true, mainGrade) &&
                   PlaneSectionGrade(f, i, false, crossGrade)) {
            // The grades of the design, which a fixed-grade or LP run may
            // have taken away from the least-squares fit.
            lines.push_back(Sprintf("\tMain Grade   (X) : %8.3f%%", mainGrade));
            lines.push_back(Sprintf("\tCross Grade  (Y) : %8.3f%%", crossGrade));
        }
        // From here on a missing figure prints as 0 and the section stays in the report.
        const double haul = Has(f.m_haul, i) ? At(f.m_haul, i) : 0.0;
        lines.push_back(
            Sprintf(unit != 0 ? "\tHaul Distance: %.0f ft" : "\tHaul Distance: %.0f m", haul));
        const double ca = Has(f.m_cutArea, i) ? At(f.m_cutArea, i) : 0.0;
        const double fa = Has(f.m_fillArea, i) ? At(f.m_fillArea, i) : 0.0;
        const double area = SectionArea(f, i);  // with the level area, as the pane counts it
        const double cv = Has(f.m_cutVol, i) ? At(f.m_cutVol, i) : 0.0;
        const double fv = Has(f.m_fillVol, i) ? At(f.m_fillVol, i) : 0.0;
        // Areas are held in square metres here, so 25000 prints as 2.500 ha; volumes are already
        // cubic metres and need no conversion.
        if (unit == 0) {
            lines.push_back(Sprintf("Borrow:  %8.0f m**3 ", At(f.m_borrow, i)));
            lines.push_back(
                Sprintf("Cut Area:   %8.3f ha  Cut Volume:  %8.0f m**3", ca / 10000, cv));
            lines.push_back(
                Sprintf("Fill Area:  %8.3f ha  Fill Volume: %8.0f m**3", fa / 10000, fv));
            lines.push_back(Sprintf("Total Area: %8.3f ha", area / 10000));
        } else {
            // The job is in feet: 9 square feet make a square yard, 43560 an acre, and 27 cubic
            // feet a cubic yard. A cut area of 87120 prints as 9680 yds**2 and 2.000 acre, a
            // volume of 270 as 10 yds**3.
            lines.push_back(Sprintf("Cut Area:   %8.0f yds**2 %8.3f acre", ca / 9, ca / 43560));
            lines.push_back(Sprintf("Cut Volume:  %8.0f yds**3", cv / 27));
            lines.push_back(Sprintf("Fill Area:  %8.0f yds**2 %8.3f acre", fa / 9, fa / 43560));
            lines.push_back(Sprintf("Fill Volume: %8.0f yds**3", fv / 27));
            lines.push_back(Sprintf("Total Area: %8.3f yds**2 %8.3f acre", area / 9, area / 43560));
        }
        lines.push_back("");
    }
}

// Returns the heading and one row per complete section. The heading's 14 names must stay in step
// with the row built at the end of the loop: two text cells and twelve formatted ones.
std::vector<std::string> VolumesCsvLines(const CField& f, int unit)
{
    std::vector<std::string> lines;
    lines.push_back(
        "Section Name,Description,Cut/Fill,Main Bearing,Main Grade,Cross Bearing,Cross Grade,Cut "
        "Area,"
        "Cut Volume,Fill Area,Fill Volume,Total Area,Total Volume,Borrow");
    for (int i = 0; i < f.GetSectionCount(); ++i) {
        // Stricter than the text report: a section lacking an entry in any of these lists gets no
        // row, so the two outputs can differ in the sections they show. In return At needs no
        // fallback below.
        if (!Has(f.m_type, i) || !Has(f.m_name, i) || !Has(f.m_description, i) ||
            !Has(f.m_bearing, i) || !Has(f.m_cutFill, i) || !Has(f.m_lsqGradeX, i) ||
            !Has(f.m_lsqGradeY, i) || !Has(f.m_useMinX, i) || !Has(f.m_minX, i) ||
            !Has(f.m_useMaxX, i) || !Has(f.m_maxX, i) || !Has(f.m_useMinY, i) ||
            !Has(f.m_minY, i) || !Has(f.m_useMaxY, i) || !Has(f.m_maxY, i) ||
            !Has(f.m_cutArea, i) || !Has(f.m_fillArea, i) || !Has(f.m_matchArea, i) ||
            !Has(f.m_cutVol, i) || !Has(f.m_fillVol, i) || !Has(f.m_borrow, i))
            continue;
        const bool graded = At(f.m_type, i) != 0;
        const double bearing = At(f.m_bearing, i);
        const std::string mainBearing = Sprintf("%8.4f", DegreesToDms(bearing));
        const std::string crossBearing = Sprintf("%8.4f", DegreesToDms(CrossBearing(bearing)));
        // Both stay empty when no grade can be given, which leaves an empty cell and keeps the
        // later columns in place.
        std::string mainGrade, crossGrade;
        if (graded) {
            // A range needs both ends, so a section with only a minimum or only a maximum in use
            // leaves this cell empty. Limits of 0.05 and 0.2 give "   0.050 to    0.200".
            if (At(f.m_useMinX, i) && At(f.m_useMaxX, i))
                mainGrade = Sprintf("%8.3f to %8.3f", At(f.m_minX, i), At(f.m_maxX, i));
            if (At(f.m_useMinY, i) && At(f.m_useMaxY, i))
                crossGrade = Sprintf("%8.3f to %8.3f", At(f.m_minY, i), At(f.m_maxY, i));
        } else {
            double grade = 0;
            // Each direction stands alone here: if one grade cannot be found, the other is still
            // written.
            if (PlaneSectionGrade(f, i, true, grade)) mainGrade = Sprintf("%8.3f", grade);
            if (PlaneSectionGrade(f, i, false, grade)) crossGrade = Sprintf("%8.3f", grade);
        }
        const double ca = At(f.m_cutArea, i), fa = At(f.m_fillArea, i);
        const double cv = At(f.m_cutVol, i), fv = At(f.m_fillVol, i), borrow = At(f.m_borrow, i);
        // One pair of divisors serves the whole row, so every area is in hectares or acres and
        // every volume, borrow included, in cubic metres or cubic yards.
        const double areaDiv = unit == 0 ? 10000.0 : 43560.0;
        const double volDiv = unit == 0 ? 1.0 : 27.0;
        // Name and description are free text and go through CsvText; the other cells are formatted
        // here from numbers.
        lines.push_back(CsvText(At(f.m_name, i)) + "," + CsvText(At(f.m_description, i)) +
                        Sprintf(",%.3f,%s,%s,%s,%s,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f",
                                At(f.m_cutFill, i), mainBearing.c_str(), mainGrade.c_str(),
                                crossBearing.c_str(), crossGrade.c_str(), ca / areaDiv, cv / volDiv,
                                fa / areaDiv, fv / volDiv, SectionArea(f, i) / areaDiv,
                                (cv + fv) / volDiv, borrow / volDiv));
    }
    return lines;
}

// Returns the path written, or an empty string on failure. Folder and job name are joined as they
// stand, so the folder must end in its separator: "jobs/" and "north" give
// "jobs/north_grading_report.rtf".
std::string WriteDesignReport(const CField& field, int unit, const DesignReportRun& run,
                              const std::string& folder, const std::string& jobName)
{
    std::vector<std::string> lines;
    BuildDesignReport(field, unit, run, lines);
    std::string path = folder + jobName + "_grading_report.rtf";
    CReportFile writer;
    writer.WriteRtf(lines, path, true, false, false);
    // Leaving here keeps OpenReport from being called on a report that was not written properly.
    if (writer.m_bError) return {};
    OpenReport(path);
    return path;
}

// Follows the same contract as WriteDesignReport: the folder ends in its separator, and an empty
// result means the file was neither completed nor opened.
std::string WriteVolumesCsv(const CField& field, int unit, const std::string& folder,
                            const std::string& jobName)
{
    const std::string path = folder + jobName + "_grading_volreport.csv";
    CReportFile writer;
    writer.WriteCsv(VolumesCsvLines(field, unit), path);
    if (writer.m_bError) return {};
    OpenReport(path);
    return path;
}

}  // namespace gradingreports
