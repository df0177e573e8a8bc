// The dialog that closes a grading run: it says grading has been done, lists
// the design report of every section and writes the same report as RTF
// ("Print Report") and the section volumes as CSV ("Vols CSV").
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class CBrantlowDoc;
class wxListBox;

class CReportOutput : public wxDialog {
public:
    static constexpr int kListId = 1089;
    static constexpr int kPrintReportId = 287;
    static constexpr int kVolsCsvId = 1184;

    CReportOutput(CBrantlowDoc& doc, wxWindow* parent);
    ~CReportOutput() override;

    // Set by the caller before ShowModal, from its run.
    double m_gridSize = 0;
    bool m_smoothing = false;
    double m_smoothing1 = 0;
    double m_smoothing2 = 0;

    bool TransferDataToWindow() override;
    void FillReportList();
    void BuildDesignReport(std::vector<std::string>& lines) const;
    void OnPrintReport();
    void OnVolsCsv();
    wxListBox* GetList() const { return m_list; }

private:
    CBrantlowDoc& m_doc;
    wxListBox* m_list = nullptr;
};

namespace reportsui {

// Shows the dialog after a grading run with that run's grid size and smoothing.
void ShowGradingReport(CBrantlowDoc& doc, wxWindow* parent, double gridSize, bool smoothing,
                       double smoothing1, double smoothing2);

}  // namespace reportsui
