// State plane (NAD83) to UTM for the whole job: the user picks the job's
// state plane zone; OK converts every point through the state plane services
// into the UTM zone of the first point and records the job as UTM WGS84.
#pragma once

#include <wx/dialog.h>

#include <string>

class CBrantlowDoc;
class wxComboBox;

class CStatePlaneToUTM : public wxDialog {
public:
    enum { IDC_ZONE = 243 };

    CStatePlaneToUTM(CBrantlowDoc* doc, wxWindow* parent);

    int DoModal();
    // Fills the zone list; selects the job's zone when it is georeferenced
    // in state plane.
    void OnInitDialog();
    // The conversion; false (dialog stays open) when it was refused.
    bool OnOK();

    wxComboBox* ZoneCtrl() const { return m_pZone; }

private:
    // The zone chosen, or typed and found in the list; empty when none.
    std::string ChosenZone() const;
    CBrantlowDoc* m_pDoc;
    wxComboBox* m_pZone;
};
