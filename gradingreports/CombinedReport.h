// The combined report: the land-grading design report of a whole job. As a
// PDF: a title, the optional header text, one table of cut, fill and volume
// per graded section, drain and outlet, a block of design values and volumes
// per section and per drain, optionally the pipe lengths of the pipe network
// and pictures of the plan on the natural, design, cut/fill and ponding
// surfaces, upright as the plan shows them, each with a north arrow. As a
// CSV file: the table's figures with the sections' design values, with or
// without the topsoil columns.
//
// Figures come from the job in its length unit; a job not in metres is
// reported in acres, square yards, cubic yards and feet, one in metres in
// hectares and cubic metres. Bearings, grades and areas are those of the
// field's pane (gradingreports/SectionFigures.h); cut volumes are printed as
// the amounts cut, without the job's minus sign. A drain or outlet whose
// cut or fill passes a million cubic units is counted as 0 throughout;
// drain and outlet names are printed whole. The report takes as many pages
// as the job needs; a report that met a libHaru error or could not be
// written is neither announced nor opened.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CBrantlowDoc;
class CField;
namespace planview {
struct PlanPageContent;
struct WorldWindow;
}  // namespace planview

namespace gradingreports {

struct CombinedDrain {
    std::string name;
    bool merged = false;                                              // locked into the job
    double cutArea = 0, cutVolume = 0, fillArea = 0, fillVolume = 0;  // job units
    bool boxDrain = false;
    double channelWidth = 0;
    int leftBatterType = 0;  // 0: grades, else a batter width
    double upBatter = 0, downBatter = 0, batterWidth = 0;
};

struct CombinedOutlet {
    std::string name;
    double cutArea = 0, cutVolume = 0, fillArea = 0, fillVolume = 0;  // job units
};

struct CombinedPipe {
    int kind = 0;  // 0 main, 1 submain, 2 lateral
    std::string name;
    double length = 0;  // the last chainage of its profile
};

// The surfaces the report can picture, in the order their pages come.
enum class ReportSurface { Ponding, Natural, Design, CutFill };
const char* ReportSurfaceTitle(ReportSurface surface);

struct CombinedReportOptions {
    bool pipeReport = false;
    bool natural = false, design = false, cutFill = false, ponding = false;
    int picturesPerPage = 0;  // 0 one to a page, 1 two to a page
    std::string headerText;
    bool topsoil = false;     // the CSV's topsoil columns
    double topsoilDepth = 0;  // job length unit
};

struct CombinedReportJob {
    CField* field = nullptr;  // its report header text is set from the options
    int unit = 0;             // the job's distance unit: 0 metres, else feet
    std::string jobPath;      // the job file's full path
    std::vector<CombinedDrain> drains;
    std::vector<CombinedOutlet> outlets;
    std::vector<CombinedPipe> pipes;
    // The cut topsoil of section i: how much its volume changes when the
    // design is raised by the depth (job units). Without it the column is 0.
    std::function<double(int section, double depth)> cutTopsoil;
    // Makes the surface current and draws the plan on it as PNG bytes; false
    // with the reason when the job has no such surface or it cannot be drawn.
    std::function<bool(ReportSurface, std::vector<unsigned char>& png, std::string& error)> picture;
};

// The report's figures of a job in its unit.
struct ReportUnits {
    bool metres = true;
    double Area(double a) const { return metres ? a / 10000 : a / 43560; }  // ha or acres
    double SquareYards(double a) const { return a / 9; }
    double Volume(double v) const { return metres ? v : v / 27; }  // m3 or yd3
    // A volume per 10000 square units as m3/ha or yd3/acre.
    double PerArea(double v) const { return metres ? v : v * 4.356 / 27; }
};

// The drains, outlets and pipes of the job, read from it (the drains'
// totals worked out on the job's surfaces).
CombinedReportJob CombinedJobOf(CBrantlowDoc& doc);
// Pictures of the plan drawn in memory through the window and content given
// (the surface made current in turn: the caller puts back the one shown).
std::function<bool(ReportSurface, std::vector<unsigned char>&, std::string&)> PlanPictures(
    CBrantlowDoc& doc, const planview::WorldWindow& window,
    const planview::PlanPageContent& content);

// The header text cut into the lines the PDF shows: at each line break, and
// at the first blank at or after 55 characters. `afterBreak` tells a line
// that follows a line break (or is the first).
struct HeaderLine {
    std::string text;
    bool afterBreak = true;
};
std::vector<HeaderLine> WrapHeaderText(const std::string& text);

// Whether the report reads section i: every list it reads holds an entry.
bool IsReportedSection(const CField& field, int i);

// The table's lines (heading, rows, total) as the PDF shows them.
std::vector<std::string> VolumeTableLines(const CombinedReportJob& job);

// The CSV's lines.
std::vector<std::string> CombinedCsvLines(const CombinedReportJob& job,
                                          const CombinedReportOptions& options);

// The PDF, announced and opened. False when it was not written.
bool WriteCombinedPdf(CombinedReportJob& job, const CombinedReportOptions& options,
                      const std::string& path);
// The CSV, announced ("CSV file %s created") and opened. False when it was
// not written (told).
bool WriteCombinedCsv(CombinedReportJob& job, const CombinedReportOptions& options,
                      const std::string& path);

inline constexpr const char* kCsvCreated = "CSV file %s created";
inline constexpr const char* kCsvCannotCreate = "The CSV file %s could not be written: %s";
inline constexpr const char* kNoDrainRatio = "WARNING: No Cut/Fill ratio applied to drain volumes";

}  // namespace gradingreports
