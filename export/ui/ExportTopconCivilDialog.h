// The Topcon civil export dialog: a base path (typed, or chosen with "Export
// File Name"), a natural and a design surface, and which of the five files to
// write. OK writes the ticked files in a fixed order, showing which one it is
// on; a file that fails tells why and the others are still written. The
// dialog closes when every ticked file was written, else it stays open. The
// lines file carries the visible strings ("Export Strings"), the field's
// section outlines ("Export Section Lines"), or both.
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string>

#include "export/TopconCivilExport.h"

class CBrantlowDoc;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

class CExportTopconCivilDialog : public wxDialog {
public:
    enum {
        IDC_EXPORT_NATURAL = 1071,
        IDC_EXPORT_DESIGN = 1072,
        IDC_EXPORT_SECTION_LINES = 1073,
        IDC_EXPORT_STRINGS = 1074,
        IDC_EXPORT_POINTS = 1075,
        IDC_EXPORT_BENCHMARKS = 1076,
        IDC_PROGRESS = 1093,
        IDC_EXPORT_FILE_NAME = 1155,
        IDC_FILE_NAME = 1156,
        IDC_NATURAL_SURFACE = 1157,
        IDC_DESIGN_SURFACE = 1158,
    };

    CExportTopconCivilDialog(CBrantlowDoc* doc, wxWindow* parent);

    int DoModal();
    // False (the dialog is to close as cancelled) when the job has no surfaces.
    bool OnInitDialog();
    void OnBnClickedExportFileName();
    // True when every ticked file was written (the dialog then closes); a
    // file that was not has been told, and the dialog stays open.
    bool OnBnClickedOk();

    // The members the controls exchange.
    std::string m_strFileName;
    int m_bExportNatural = 0;
    int m_bExportDesign = 0;
    int m_bExportPoints = 0;
    int m_bExportStrings = 0;
    int m_bExportSectionLines = 0;  // the field's section outlines into the lines file
    int m_bExportBenchmarks = 0;
    std::string m_strProgress;

    CExportTopconCivil& Writer() { return m_writer; }
    // The paths OnBnClickedOk wrote to, in order (for tests and the summary).
    const std::vector<std::string>& Written() const { return m_written; }

    // For tests: replaces the file dialog (returns the path, empty for Cancel).
    static void SetFileChooserForTesting(std::function<std::string()> chooser);

private:
    void DoDataExchange(bool save);
    void ShowProgress(const std::string& text);

    CBrantlowDoc& m_doc;
    CExportTopconCivil m_writer;
    bool m_abort = false;
    std::vector<std::string> m_written;
    wxTextCtrl* m_pFileName = nullptr;
    wxChoice* m_pNatural = nullptr;
    wxChoice* m_pDesign = nullptr;
    wxCheckBox* m_pNaturalBox = nullptr;
    wxCheckBox* m_pDesignBox = nullptr;
    wxCheckBox* m_pSectionLines = nullptr;
    wxCheckBox* m_pStrings = nullptr;
    wxCheckBox* m_pPoints = nullptr;
    wxCheckBox* m_pBenchmarks = nullptr;
    wxTextCtrl* m_pProgress = nullptr;
};
