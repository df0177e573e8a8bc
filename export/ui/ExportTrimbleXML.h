// Dialog 1338 "Export Pipe Network to Trimble XML File": the output path
// ("Export File Name" or typed), the coordinate choice that gives the master
// bench's latitude and longitude (UTM zone and hemisphere, a state plane
// zone, or the bench's entered latitude and longitude with a rotation) and
// "Using Trimble Data". OK writes the file (export/TrimbleXmlExport.h) and
// closes; a refused choice, a job without a master bench or a file that
// cannot be written keeps the dialog open.
#pragma once

#include <wx/dialog.h>

#include <string>

#include "export/LatLongExport.h"
#include "export/ui/ExportUiSupport.h"

class CBrantlowDoc;
class wxCheckBox;
class wxComboBox;
class wxRadioButton;
class wxTextCtrl;

class CExportTrimbleXML : public wxDialog {
public:
    enum {
        IDD = 1338,
        IDC_FILE_BUTTON = 1155,
        IDC_FILE = 1156,
        IDC_UTM = 1168,
        IDC_STATE_PLANE = 1195,
        IDC_LATLON_MB = 1196,
        IDC_UTM_ZONE = 1134,
        IDC_NORTH = 1025,
        IDC_SOUTH = 1135,
        IDC_TRIMBLE = 1136,
        IDC_STATE_ZONE = 1183,
        IDC_ROTATE = 1068,
        IDC_ROTATION = 1067,
        IDC_LAT = 1171,
        IDC_LON = 1172,
    };
    static constexpr const char* kCaption = "Export Pipe Network to Trimble XML File";

    CExportTrimbleXML(CBrantlowDoc& doc, wxWindow* parent);

    void OnInitDialog();
    // The enabling of the coordinate choice (0 UTM, 1 State Plane, 2 Lat/Lon of MB).
    void OnChoice(int choice);
    void OnExportFileName();
    // False when the dialog stays open.
    bool OnOK();
    bool ReadControls(exportfmt::LatLongOptions& o);

    exportfmt::LatLongOptions m_options;
    wxTextCtrl* FileBox() const { return m_coords.file; }
    wxRadioButton* ChoiceCtrl(int i) const { return m_coords.choice[i]; }
    wxTextCtrl* UtmZoneCtrl() const { return m_coords.utmZone; }
    wxRadioButton* SouthCtrl() const { return m_coords.south; }

private:
    CBrantlowDoc& m_Document;
    exportui::LatLongControls m_coords;
};
