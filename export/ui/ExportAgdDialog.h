// "Export AGD": coordinates (UTM zone and hemisphere, or a state plane
// zone), the export file, the surface, default codes, the extra entities and
// the positions (the surface's points or a grid with its estimated size).
// OK writes the file (export/AgdExport.h) and closes; a file that cannot be
// written is told and the dialog stays open.
//
// In its Ditch Assist mode the same dialog serves the Ditch Assist export
// (caption "TXT File for Ditch Assist"): the controls that file does not use
// are hidden, the rows move up, and OK writes that text file
// (export/DitchAssistExport.h) under the same rule.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

#include "export/AgdExport.h"

class CBrantlowDoc;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class CExportAGD : public wxDialog {
public:
    enum {
        IDC_UTM = 1168,
        IDC_STATE_PLANE = 1195,
        IDC_UTM_ZONE = 1126,
        IDC_NORTH = 1025,
        IDC_SOUTH = 1135,
        IDC_STATE_ZONES = 243,
        IDC_EXPORT_FILE = 1005,
        IDC_BROWSE = 1110,
        IDC_SURFACES = 1096,
        IDC_DEFAULT_CODES = 1149,
        IDC_PIPES = 1199,
        IDC_OUTLETS = 1200,
        IDC_DRAINS = 1201,
        IDC_CONTOURS = 1202,
        IDC_EXISTING_POINTS = 1103,
        IDC_USE_GRID = 1296,
        IDC_GRID_DISTANCE = 1123,
        IDC_NUMBER_POINTS = 1124,
        IDC_LABEL_SURFACE = 1107,
        IDC_LABEL_FILE = 1106,
        IDC_LABEL_GRID = 1104,
        IDC_LABEL_NUMBER = 1105,
        IDC_LABEL_UTM = 1108,
    };

    enum class Mode { Agd, DitchAssist };
    static constexpr const char* kDitchAssistCaption = "TXT File for Ditch Assist";

    CExportAGD(CBrantlowDoc* doc, wxWindow* parent, Mode mode = Mode::Agd);

    int DoModal();
    bool IsDitchAssist() const { return m_mode == Mode::DitchAssist; }
    // The extension its file gets: "agd", or "txt" for Ditch Assist.
    const char* FileExtension() const { return IsDitchAssist() ? "txt" : "agd"; }

    void OnUtm();
    void OnStatePlane();
    void OnGridDistanceChange();
    void OnBrowse();
    // False when the dialog is to stay open.
    bool OnOK();

    // The values OK took from the controls.
    exportfmt::AgdOptions m_options;
    int m_nSurface = -1;

private:
    void OnInitDialog();
    void DoDataExchange(bool save);
    void UpdateEnabling();
    void MoveRow(std::initializer_list<wxWindow*> row, int y);

    CBrantlowDoc* m_pDoc;
    Mode m_mode;
    std::vector<int> m_surfaceNumbers;
    std::vector<std::string> m_surfaceTexts;
    wxRadioButton *m_pUtm, *m_pStatePlane, *m_pNorth, *m_pSouth, *m_pExisting, *m_pGrid;
    wxTextCtrl *m_pZone, *m_pFile, *m_pDistance, *m_pCount;
    wxChoice *m_pStateZones, *m_pSurfaces;
    wxCheckBox *m_pDefaultCodes, *m_pPipes, *m_pOutlets, *m_pDrains, *m_pContours;
};
