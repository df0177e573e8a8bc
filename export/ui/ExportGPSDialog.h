// Dialog 160 "Export GPS": the georeference of the master bench, the file,
// its headers, unit and kind (design + cut/fill or design only, RZT), the
// surfaces, the linework, the grid spacing and margin with a preview of the
// number of grid points, the machine's data-folder tree, and Create, which
// writes the machine design file (export/TrimbleMachineExport.h). Cancel during
// an export stops the grid sampling at its next point.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "export/TrimbleMachineExport.h"

class CBrantlowDoc;
namespace kit {
struct Context;
}
class wxButton;
class wxCheckBox;
class wxChoice;
class wxGauge;
class wxRadioButton;
class wxTextCtrl;

class CExportGPSDialog : public wxDialog {
public:
    enum {
        IDD = 160,
        IDC_UTM = 1168,
        IDC_STATE_PLANE = 1169,
        IDC_LATLON_MB = 1170,
        IDC_ZONE = 243,
        IDC_UTM_ZONE = 1126,
        IDC_SOUTH = 1127,
        IDC_NORTH = 1128,
        IDC_ROTATE = 1238,
        IDC_ROTATE_HELP = 287,
        IDC_CONVERGENCE = 288,
        IDC_CONVERGENCE_RESULT = 1247,
        IDC_ROTATE_MANUAL = 1068,
        IDC_MANUAL_ANGLE = 1067,
        IDC_LAT = 1171,
        IDC_LON = 1172,
        IDC_FILE = 1005,
        IDC_BROWSE = 1110,
        IDC_CARD = 267,
        IDC_FIELD = 1002,
        IDC_ONE_SECTION = 1152,
        IDC_SECTION = 1153,
        IDC_SECTION_LINES = 1148,
        IDC_VISIBLE_STRINGS = 1151,
        IDC_DESIGN_CUTFILL = 1001,
        IDC_DESIGN_ONLY = 1125,
        IDC_DESIGN_SURFACE = 1121,
        IDC_NATURAL_SURFACE = 1122,
        IDC_METERS = 1360,
        IDC_FEET = 1361,
        IDC_SPACING = 1123,
        IDC_MARGIN = 1144,
        IDC_POINTS_X = 1141,
        IDC_POINTS_Y = 1145,
        IDC_ORIGIN_X = 1142,
        IDC_ORIGIN_Y = 1143,
        IDC_TOTAL = 1124,
        IDC_RECTANGULAR = 1162,
        IDC_USE_ROTATION = 280,
        IDC_ROTATION = 1000,
        IDC_RZT = 298,
        IDC_PROGRESS = 1039,
        IDC_DATA_FOLDER = 1146,
        IDC_MASTER_BENCH = 1149,
    };

    CExportGPSDialog(CBrantlowDoc* doc, wxWindow* parent);

    int DoModal();
    // The plan view's first grading grid, by the bearing of its X axis
    // (decimal degrees): shown in "Field Rotation (from grid)", it makes
    // "Use Field Rotation" available and turns the grid frame by the bearing
    // less 90 degrees. Without a grid the rotation has no source.
    void SetGridBearing(double xBearing);
    void OnGeoreference(int choice);
    void OnBrowse();
    void UpdatePointCounts();
    void OnOneSectionOnly();
    void OnConvergence();
    void OnRotateHelp();
    void OnCreateDataFolder();
    // Create: the outcome of the export (the dialog closes after Written and HeaderFailed).
    exportfmt::GpsExportOutcome OnCreateButton();
    void OnCancelButton();

    bool ReadControls();
    exportfmt::CExportGPS m_export;
    // The master bench list (its point numbers in list order).
    wxChoice* MasterBenchList() const { return m_pMasterBench; }

    // The command's dialog for the job and plan view of the context: the
    // plan's first grading grid gives the field rotation.
    static int RunFor(const kit::Context& context);

    // Replaces the folder browser ("Select Root Folder"); empty on cancel.
    static void SetFolderChooserForTesting(std::function<std::string(wxWindow*)> chooser);

private:
    void OnInitDialog();
    void ShowMembers();
    void FillMasterBenches();

    CBrantlowDoc* m_pDoc;
    std::atomic<bool> m_running{false};
    bool m_cancelRequested = false;
    bool m_finished = false;

    wxRadioButton* m_pGeoref[3]{};
    wxChoice* m_pZone{};
    wxTextCtrl* m_pUtmZone{};
    wxRadioButton* m_pSouth{};
    wxRadioButton* m_pNorth{};
    wxCheckBox* m_pRotate{};
    wxTextCtrl* m_pConvergence{};
    wxCheckBox* m_pRotateManual{};
    wxTextCtrl* m_pManualAngle{};
    wxTextCtrl* m_pLat{};
    wxTextCtrl* m_pLon{};
    wxTextCtrl* m_pFile{};
    wxTextCtrl* m_pCard{};
    wxTextCtrl* m_pField{};
    wxCheckBox* m_pOneSection{};
    wxChoice* m_pSection{};
    wxCheckBox* m_pSectionLines{};
    wxCheckBox* m_pVisibleStrings{};
    wxRadioButton* m_pGridKind[2]{};
    wxChoice* m_pDesignSurface{};
    wxChoice* m_pNaturalSurface{};
    wxRadioButton* m_pUnit[2]{};
    wxTextCtrl* m_pSpacing{};
    wxTextCtrl* m_pMargin{};
    wxTextCtrl* m_pPointsX{};
    wxTextCtrl* m_pPointsY{};
    wxTextCtrl* m_pOriginX{};
    wxTextCtrl* m_pOriginY{};
    wxTextCtrl* m_pTotal{};
    wxCheckBox* m_pRectangular{};
    wxCheckBox* m_pUseRotation{};
    wxTextCtrl* m_pRotation{};
    wxCheckBox* m_pRzt{};
    wxGauge* m_pProgress{};
    wxChoice* m_pMasterBench{};
    std::vector<std::int32_t> m_benchNumbers;
};
