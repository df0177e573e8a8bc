// Dialog 419 "Export to Tillvane" of the multi-surface export: the natural
// surface whose triangles go out, the design surfaces (one or more, in list
// order) that fill missing design heights first, the strings of the
// "brantlow" folders and the two height options.
//
// Command 33259 (the plan view's; no ribbon entry): the file chosen, this
// dialog, the design heights filled (they stay in the job, saved with it
// like any change), then the file written in the job's own coordinates and
// unit (export/TillvaneJobFile.h).
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class CBrantlowDoc;
class wxCheckBox;
class wxComboBox;
class wxListBox;

class CExportTillvaneMultiSurface : public wxDialog {
public:
    enum {
        IDD = 419,
        IDC_NULL_DESIGN = 298,
        IDC_INTERPOLATE = 299,
        IDC_SURFACE = 1096,
        IDC_DESIGNS = 1001,
        IDC_STRINGS = 1097,
    };

    CExportTillvaneMultiSurface(CBrantlowDoc* doc, wxWindow* parent);

    int DoModal();
    void OnOK();

    CBrantlowDoc* m_Document;
    int m_SurfaceNumber = -1;
    std::vector<unsigned> m_DesignSurfaces;
    bool m_Strings = false;
    int m_NullDesignToNatural = 0;
    int m_InterpolateNatural = 0;

private:
    std::vector<std::string> m_entries;
    std::vector<int> m_numbers;
    wxComboBox* m_pSurface;
    wxListBox* m_pDesigns;
    wxCheckBox* m_pStrings;
    wxCheckBox* m_pNullDesign;
    wxCheckBox* m_pInterpolate;
};

namespace exportui {

void RegisterTillvaneMultiSurfaceCommand();

}  // namespace exportui
