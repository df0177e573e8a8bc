// Dialog 159 "Import Trimble Machine File (*.gps)": the file, Check Data's
// summary (master bench, counts, unit, grid rotation, height range), the
// choices of the import (raw points, null heights, thinning, the master
// bench height, UTM or a state plane zone) and Import Data
// (import/TrimbleMachineImport.h). Import Data stays disabled until Check
// Data has run; a completed import closes the dialog.
#pragma once

#include <string>

#include <wx/dialog.h>

#include "import/TrimbleMachineImport.h"

class CBrantlowDoc;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxGauge;
class wxRadioButton;
class wxTextCtrl;

class CImportGPS : public wxDialog {
public:
    enum {
        IDD = 159,
        IDC_FILE = 1005,
        IDC_BROWSE = 1110,
        IDC_BENCH_LOCATION = 267,
        IDC_BENCH_COUNT = 1113,
        IDC_RAW_COUNT = 1115,
        IDC_GRID_COUNT = 1116,
        IDC_VALID_COUNT = 1117,
        IDC_METERS = 1111,
        IDC_FEET = 1112,
        IDC_BENCH_HEIGHT = 1120,
        IDC_IMPORT_RAW = 1114,
        IDC_IMPORT_NULL = 298,
        IDC_ROTATION = 1129,
        IDC_MIN_HEIGHT = 1017,
        IDC_MAX_HEIGHT = 1018,
        IDC_PROGRESS = 1039,
        IDC_THIN = 280,
        IDC_ENTERED_HEIGHT = 1239,
        IDC_UTM = 1168,
        IDC_STATE_PLANE = 1169,
        IDC_ZONE = 243,
        IDC_CHECK = 1119,
        IDC_IMPORT = 1118,
    };

    CImportGPS(CBrantlowDoc* doc, const std::string& path, wxWindow* parent);

    // Always cancel (the caller ignores it); m_summary tells what happened.
    int DoModal();
    void OnBrowse();
    void OnCheckData();
    // True when the import ran to its end (the dialog then closes).
    bool OnImportData();
    void OnGridSystem(int system);

    std::string m_strFileName;
    std::string m_strBenchLocation, m_strBenchCount, m_strRawPointCount, m_strGridPointCount,
        m_strValidHeightCount;
    int m_nUnits = 0;
    double m_dBenchHeight = 0;
    bool m_bImportRawPoints = true;
    bool m_bImportNullHeights = false;
    double m_dGridRotation = 0;
    double m_dMinHeight = 0, m_dMaxHeight = 0;
    bool m_bThinPoints = false;
    double m_dEnteredBenchHeight = 0;  // 1e15: "NULL"
    int m_nGridSystem = 0;
    double m_dBenchLatitude = 0, m_dBenchLongitude = 0;
    bool m_bCommandLineImport = false;

    import::ImportSummary m_summary;
    wxButton* ImportButton() const { return m_pImport; }

private:
    void OnInitDialog();
    bool ReadControls();
    void ShowMembers();

    CBrantlowDoc* m_pDoc;
    wxTextCtrl* m_pFile{};
    wxTextCtrl* m_pBenchLocation{};
    wxTextCtrl* m_pCounts[4]{};
    wxRadioButton* m_pUnits[2]{};
    wxTextCtrl* m_pBenchHeight{};
    wxCheckBox* m_pImportRaw{};
    wxCheckBox* m_pImportNull{};
    wxTextCtrl* m_pRotation{};
    wxTextCtrl* m_pMin{};
    wxTextCtrl* m_pMax{};
    wxGauge* m_pProgress{};
    wxCheckBox* m_pThin{};
    wxTextCtrl* m_pEntered{};
    wxRadioButton* m_pSystem[2]{};
    wxChoice* m_pZone{};
    wxButton* m_pImport{};
};

namespace importui {
// Makes the machine file reader of the import dialog show this dialog.
void InstallImportGpsDialog();
}  // namespace importui
