// The design report that closes a grading run ("Design Report for Grading"):
// per section its solution, names, bearings, ratio, grade limits or
// least-squares grades, haul distance and areas and volumes. It fills the
// grading report dialog's list and its RTF file; the section volumes also go
// to a CSV file of fourteen columns.
#pragma once

#include <string>
#include <vector>

class CField;

namespace gradingreports {

struct DesignReportRun {
    double gridSize = 0;  // of the calculation
    bool smoothing = false;
    double smoothing1 = 0, smoothing2 = 0;
};

void BuildDesignReport(const CField& field, int unit, const DesignReportRun& run,
                       std::vector<std::string>& lines);
std::vector<std::string> VolumesCsvLines(const CField& field, int unit);

// "<folder><job>_grading_report.rtf" and "<folder><job>_grading_volreport.csv",
// written and opened; the path, or empty when the writer failed.
std::string WriteDesignReport(const CField& field, int unit, const DesignReportRun& run,
                              const std::string& folder, const std::string& jobName);
std::string WriteVolumesCsv(const CField& field, int unit, const std::string& folder,
                            const std::string& jobName);

}  // namespace gradingreports
