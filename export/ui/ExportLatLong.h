// Dialog 376 "Export as Lat's and Long's": the coordinate choice (UTM zone
// and hemisphere, a state plane zone, or the master bench's latitude and
// longitude with a rotation), the Trimble correction, the entities and labels
// of the KML document, and three buttons that write an RTF or CSV point list
// or the KML document (export/LatLongExport.h) and open it. The cut/fill pins
// and the tributaries come from the plan view the dialog is given. The dialog stays
// open for further exports; Cancel closes it.
#pragma once

#include <memory>
#include <string>

#include <wx/dialog.h>

#include "export/LatLongExport.h"
#include "export/ui/ExportUiSupport.h"

class CBrantlowDoc;
namespace kit {
class IPlanView;
}
class wxCheckBox;
class wxComboBox;
class wxRadioButton;
class wxTextCtrl;

class CExportLatLong : public wxDialog {
public:
    enum {
        IDD = 376,
        IDC_FILE = 1005,
        IDC_OUTPUT_FILE = 440,
        IDC_UTM = 1168,
        IDC_STATE_PLANE = 1195,
        IDC_LATLON_MB = 1196,
        IDC_UTM_ZONE = 1134,
        IDC_NORTH = 1025,
        IDC_SOUTH = 1135,
        IDC_STATE_ZONE = 1183,
        IDC_LAT = 1171,
        IDC_LON = 1172,
        IDC_ROTATION = 1067,
        IDC_TRIMBLE = 1136,
        IDC_CONTROL_POINTS = 1109,
        IDC_POINTS = 475,
        IDC_STRINGS = 1140,
        IDC_CONTOURS = 1141,
        IDC_CUT_FILLS = 1142,
        IDC_PIPES = 1143,
        IDC_TRIANGLES = 1219,
        IDC_SECTION_LINES = 1144,
        IDC_TRIBUTARIES = 1145,
        IDC_BACKGROUND = 1218,
        IDC_LABEL_NONE = 1015,
        IDC_LABEL_NUMBER = 1159,
        IDC_LABEL_CODE = 200,
        IDC_LABEL_DESC = 1158,
        IDC_TRIANGLE_NUDGE = 1148,
        IDC_SECTION_NUDGE = 1149,
        IDC_REPORT_RTF = 1131,
        IDC_REPORT_CSV = 1132,
        IDC_KML_EXPORT = 1133,
    };

    CExportLatLong(CBrantlowDoc* doc, const std::string& fileName, wxWindow* parent);

    int DoModal();
    void OnInitDialog();
    void OnChoice(int choice);  // enabling by the coordinate choice
    void OnOutputFile();
    // Reads the controls and runs one export; the path written, empty when nothing was.
    std::string WriteExport(int kind);
    bool ReadControls(exportfmt::LatLongOptions& o);

    exportfmt::LatLongExport& Engine() { return m_export; }
    // The plan view whose grading grids give the cut/fill pins and whose
    // drainage-line model gives the tributaries; null for none.
    void UsePlanView(kit::IPlanView* view);

private:
    CBrantlowDoc* m_pDoc;
    exportfmt::LatLongExport m_export;
    exportui::LatLongControls m_coords;
    wxCheckBox* m_pEntity[10];
    wxRadioButton* m_pLabel[4];
    wxTextCtrl* m_pTriangleNudge;
    wxTextCtrl* m_pSectionNudge;
};

namespace exportui {

// The file name the plan view hands the dialog: the job's path cut at
// ".qrvdat" with ".kml" appended, or the path as it is.
std::string LatLongDefaultFileName(const std::string& jobPath);

}  // namespace exportui
