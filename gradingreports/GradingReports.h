// The text reports of a grading design, each as RTF (for a word processor)
// or CSV (for a spreadsheet), written beside the job:
//   - the point report: per section the survey points inside it with their
//     existing and proposed height ("point_report.rtf" / ".csv");
//   - the elevation report: existing height, design height and cut or fill at
//     the nodes of the plan view's first grading grid ("PrintElevations");
//   - the cut/fill report: cut, fill and net volume of each cell of that grid
//     ("PrintCutFill", a file of its own beside the elevation report's);
//   - the field edge list: the links and nodes of every section
//     ("FieldReport.rtf").
//
// The line builders read the job through GradingReportJob, so that they run
// on any field, grid and surface; ForJob fills it from a job.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBrantlowDoc;
class CField;
class CPointDatabase;
class FormTri;
namespace gridlp {
class CGrid;
}
namespace platform {
class Prompt;
}

namespace gradingreports {

// Section index meaning the whole job.
inline constexpr int kWholeJob = 9999;

struct GradingReportJob {
    CField* field = nullptr;
    const gridlp::CGrid* grid = nullptr;  // the plan view's first grid, or none
    const CPointDatabase* points = nullptr;
    int unit = 0;  // the job's distance unit: 0 metres, otherwise imperial
    // Heights of the current surface (existing) and of the design surface at
    // a point; beyond 1e10 in magnitude where there is none.
    std::function<double(double x, double y)> existingAt;
    std::function<double(double x, double y)> designAt;
    // The design of the job at a point: the plane of the plane section there,
    // else the design surface (the plan view's GetDesignHeightAt).
    std::function<double(double x, double y)> viewDesignAt;
    // Corner point numbers of the current surface's triangles.
    std::vector<std::array<std::int32_t, 3>> triangles;
    // The job's drive and folder, ending in '/'.
    std::string folder;
    // The job's name, as the headers of the grid reports give it.
    std::string jobName;
};

// The job's field, points, unit, folder, name and current surface; grid and
// viewDesignAt are the caller's (the plan view's). viewDesignAt defaults to
// the plane of a plane section at the point, else the design surface.
GradingReportJob ForJob(CBrantlowDoc& doc, const gridlp::CGrid* grid);

// Whether the field holds grading results: plane constants exist and the
// first section's plane is not all zeros (within 1e-6).
bool GradingResultsExist(const CField& field);

// The scope of an elevation or cut/fill report: false when the report stops
// (the user chose the active section and there is none: "No field found!").
// With results and several sections the user is asked.
bool ChooseReportScope(CField& field, platform::Prompt& prompt, int& section, bool& noResults);

std::vector<std::string> PointReportLines(const GradingReportJob& job, bool csv);
std::vector<std::string> ElevationReportLines(const GradingReportJob& job, int section,
                                              bool noResults, bool csv);
std::vector<std::string> CutFillReportLines(const GradingReportJob& job, int section,
                                            bool noResults, bool csv);
std::vector<std::string> FieldEdgeListLines(const CField& field);

// Writes the lines as folder + name (RTF or CSV by csv) and opens the file
// when the writer reports no error. Returns the path, empty after an error.
std::string WriteGradingReport(const std::vector<std::string>& lines, const std::string& folder,
                               const std::string& name, bool csv);

// The commands: build, write and open. Each returns the path written, empty
// when nothing was written. The elevation and cut/fill commands ask for their
// scope first (ChooseReportScope).
std::string RunPointReport(const GradingReportJob& job, bool csv);
std::string RunElevationReport(const GradingReportJob& job, platform::Prompt& prompt, bool csv);
std::string RunCutFillReport(const GradingReportJob& job, platform::Prompt& prompt, bool csv);
std::string RunFieldEdgeList(const CField& field, const std::string& folder);

inline constexpr const char* kWholeOrSection =
    "Do you wish to display results for the whole job\n or for the active section\nY for whole "
    "job\nN for "
    "active section";
inline constexpr const char* kNoField = "No field found!";
inline constexpr const char* kPointReportRtf = "point_report.rtf";
inline constexpr const char* kPointReportCsv = "point_report.csv";
inline constexpr const char* kElevationsRtf = "PrintElevations.rtf";
inline constexpr const char* kElevationsCsv = "PrintElevations.csv";
inline constexpr const char* kCutFillRtf = "PrintCutFill.rtf";
inline constexpr const char* kCutFillCsv = "PrintCutFill.csv";
inline constexpr const char* kFieldReport = "FieldReport.rtf";

}  // namespace gradingreports
