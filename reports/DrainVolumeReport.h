// The drain volume report: a one-drain PDF, "Drain Mass Haulage and
// Volumes", with a mass-haul chart of the drain (cut and fill areas per
// station as bars, the fill again at the cut/fill ratio, and the running
// earthwork balance as a heavy line) and the table of its stations with
// their areas and running volumes, continued over as many pages as it
// needs.
#pragma once

#include <hpdf.h>

#include <string>
#include <vector>

#include "reports/PdfReport.h"

namespace reports {

// libHaru's handler of this report (one message a run).
void DrainVolumeReportErrorHandler(HPDF_STATUS error, HPDF_STATUS detail, void* user);

class CDrainVolumeReport {
public:
    CDrainVolumeReport() = default;

    // Appends the columns' entries, as many as the distances hold; that
    // count. Lengths and areas in the job's unit.
    int SetColumns(const std::vector<double>& distance, const std::vector<double>& cutArea,
                   const std::vector<double>& sumCutVolume, const std::vector<double>& fillArea,
                   const std::vector<double>& sumFillVolume);

    // The fill's factor in the balance: the drain's cut/fill ratio in
    // percent over 100, 1.2 when the drain has none.
    double FillFactor() const;

    // Writes the report to the path (".pdf" added when the name does not
    // hold it), announces and opens it. False, with nothing written, for
    // fewer than 2 stations; false after a libHaru or write failure (told).
    bool WritePdf(const std::string& path);

    std::vector<double> m_distance, m_cutArea, m_sumCutVolume, m_fillArea, m_sumFillVolume;
    std::string m_pdfPath;
    std::string m_file;  // the job file's full path
    std::string m_drainName;
    double m_cutFillRatio = 120.0;
    int m_unitMode = 0;  // not 0: feet
    // The date and time line; the clock's when empty.
    std::string m_dateLine;

private:
    PdfErrorState m_errors;
};

// The chosen path with ".pdf" appended when it does not hold ".pdf".
std::string PdfPathOf(const std::string& chosen);

}  // namespace reports
