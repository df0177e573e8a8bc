/*
 * Lets the user choose the output file, UTM zone, hemisphere and surface for the export, and keeps
 * the answers in m_options. The constructor fills the controls from the job, OnBrowse can fill in
 * the path, and OnOK checks the input and copies it back. The surface list and m_surfaceNumbers
 * run in parallel, so a selection can be turned into a surface number.
 */
#include "export/ui/DitchAssistExportDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "coords/GeoidSettings.h"
#include "coords/ui/CoordUiSupport.h"
#include "document/BrantlowDoc.h"
#include "export/ui/ExportUiSupport.h"
#include "platform/Prompt.h"
#include "shell/ui/kit/SharedDialogs.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"

CDitchAssistExportDlg::CDitchAssistExportDlg(CBrantlowDoc* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "TXT File for Ditch Assist"), m_pDoc(doc)
{
    // The job's own UTM zone when it has one.
    int zone = 0, northern = 0;
    // The job's zone is taken only when it was read and lies between 1 and 60; otherwise the
    // defaults already in m_options stand.
    if (GetGeoidUtmZone(doc->GetJobStorage(), &zone, &northern) && zone >= 1 && zone <= 60) {
        m_options.utmZone = zone;
        m_options.southern = northern == 0;
    }

    m_pFile = new wxTextCtrl(this, IDC_FILE, "", wxDefaultPosition, wxSize(320, -1));
    auto* browse = new wxButton(this, IDC_BROWSE, "Browse");
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    auto* file = new wxBoxSizer(wxHORIZONTAL);
    file->Add(new wxStaticText(this, wxID_ANY, "Export File"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    file->Add(m_pFile, 1, wxRIGHT, 6);
    file->Add(browse);

    m_pUtmZone = new wxTextCtrl(this, IDC_UTM_ZONE, wxString::Format("%d", m_options.utmZone), wxDefaultPosition,
                                wxSize(60, -1));
    // wxRB_GROUP starts the group that North then joins, so North must be created directly after
    // South.
    m_pSouth = new wxRadioButton(this, IDC_SOUTH, "South", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pNorth = new wxRadioButton(this, IDC_NORTH, "North");
    (m_options.southern ? m_pSouth : m_pNorth)->SetValue(true);
    auto* utm = new wxBoxSizer(wxHORIZONTAL);
    utm->Add(coordsui::LabelledRow(this, "UTM zone", m_pUtmZone), 0, wxRIGHT, 12);
    utm->Add(m_pSouth, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    utm->Add(m_pNorth, 0, wxALIGN_CENTER_VERTICAL);

    m_pSurfaces = new wxChoice(this, IDC_SURFACES, wxDefaultPosition, wxSize(260, -1));
    m_pSurfaces->Append("Current surface");
    // Each Append needs a matching push_back. Null surfaces are skipped in both, so with surfaces
    // numbered 4 and 9 around a null entry, choice 2 gives 9.
    m_surfaceNumbers.push_back(-1);
    if (CSurfaceParamsList* list = surface::GetSurfaceList(*doc))
        for (int i = 0; i < list->GetCount(); ++i)
            if (const CSurfaceParams* s = list->PeekAt(i)) {
                m_pSurfaces->Append(wxString::FromUTF8(s->GetName() + "  " + s->GetKindName()));
                m_surfaceNumbers.push_back(s->GetNumber());
            }
    m_pSurfaces->SetSelection(0);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(file, 0, wxALL | wxEXPAND, 8);
    top->Add(utm, 0, wxALL, 8);
    top->Add(coordsui::LabelledRow(this, "Surface", m_pSurfaces), 0, wxALL | wxEXPAND, 8);
    top->Add(coordsui::OkCancelButtons(this, [this] { return OnOK(); }), 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(top);
}

// Any way of closing other than OK counts as cancel.
int CDitchAssistExportDlg::DoModal()
{
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

void CDitchAssistExportDlg::OnBrowse()
{
    // An empty path means nothing was chosen, and the text already in the box is kept.
    const std::string path = exportui::ChooseExportFile(this, "txt");
    if (!path.empty())
        m_pFile->ChangeValue(wxString::FromUTF8(path));
}

// Returns false after the first entry it refuses. Values are stored as they are checked, so
// m_options is complete only after a true result.
bool CDitchAssistExportDlg::OnOK()
{
    if (!coordsui::ReadIntBox(m_pUtmZone, m_options.utmZone))
        return false;
    if (m_options.utmZone < 1 || m_options.utmZone > 60) {
        platform::CurrentPrompt().Message(2133);
        return false;
    }
    m_options.southern = m_pSouth->GetValue();
    m_options.path = coordsui::TrimmedText(m_pFile);
    if (m_options.path.empty()) {
        platform::CurrentPrompt().Message("Choose the file to export to.");
        return false;
    }
    const int at = m_pSurfaces->GetSelection();
    // Entry 0 and no selection (a negative index) both give -1, the current surface; the test also
    // keeps a negative index out of the vector.
    m_options.surface = at > 0 ? m_surfaceNumbers[static_cast<std::size_t>(at)] : -1;
    return true;
}
