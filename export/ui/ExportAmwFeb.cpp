/*
 * Lets the user choose a base path, a surface and which of the AMW files to write, then writes
 * them together. DoModal calls OnInitDialog itself and shows the window only if the job has
 * surfaces to offer. TakeControls is the one way from the controls into m_options, and OnOK calls
 * it before writing. Success is judged afterwards, by comparing the files that were due with the
 * paths listed in m_result.
 */
#include "export/ui/ExportAmwFeb.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "coords/ui/CoordUiSupport.h"
#include "export/ui/ExportUiSupport.h"
#include "platform/Prompt.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/NumberBoxes.h"
#include "document/ui/BrantlowDocument.h"
#include "export/AmwExport.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FormatWindows.h"

using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

CExportAmwFeb::CExportAmwFeb(CBrantlowDoc* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Export AMW FBG File."), m_pDoc(doc)
{
    auto* nameButton = new wxButton(this, IDC_FILE_NAME_BUTTON, "Export File Name");
    nameButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnExportFileName(); });
    m_pPath = new wxTextCtrl(this, IDC_PATH, "", wxDefaultPosition, wxSize(360, -1));
    auto* path = new wxBoxSizer(wxHORIZONTAL);
    path->Add(nameButton, 0, wxRIGHT, 6);
    path->Add(m_pPath, 1);

    m_pControl = new wxCheckBox(this, IDC_CONTROL, "Export Control");
    m_pLinework = new wxCheckBox(this, IDC_LINEWORK, "Export Linework (DRW)");
    m_pTriangles = new wxCheckBox(this, IDC_TRIANGLES, "Export Triangulated Surface");
    m_pSurfaces = new wxChoice(this, IDC_SURFACES, wxDefaultPosition, wxSize(260, -1));
    auto* surface = new wxBoxSizer(wxHORIZONTAL);
    surface->Add(new wxStaticText(this, wxID_ANY, "Select triangular surface to export"), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    surface->Add(m_pSurfaces, 1);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(path, 0, wxALL | wxEXPAND, 8);
    top->Add(m_pControl, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    top->Add(m_pLinework, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    top->Add(m_pTriangles, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    top->Add(surface, 0, wxALL | wxEXPAND, 8);
    // The callback's result carries OnOK's verdict, true when the dialog may close.
    top->Add(coordsui::OkCancelButtons(this, [this] { return OnOK(); }), 0, wxALL | wxALIGN_RIGHT,
             8);
    SetSizerAndFit(top);
}

int CExportAmwFeb::DoModal()
{
    // The options set by the caller are put into the controls here, so changes to m_options must
    // be made before DoModal.
    if (!OnInitDialog()) return IDCANCEL_RESULT;
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

bool CExportAmwFeb::OnInitDialog()
{
    m_pPath->ChangeValue(wxString::FromUTF8(m_options.path));
    m_pTriangles->SetValue(m_options.triangles);
    m_pLinework->SetValue(m_options.linework);
    m_pControl->SetValue(m_options.control);
    const auto entries = exportfmt::AmwSurfaceEntries(*m_pDoc);
    if (entries.empty()) {
        platform::CurrentPrompt().Message(2249);
        return false;
    }
    m_pSurfaces->Clear();
    for (const auto& entry : entries) m_pSurfaces->Append(wxString::FromUTF8(entry));
    // The list is not empty at this point, so index 0 is valid.
    m_pSurfaces->SetSelection(0);
    return true;
}

void CExportAmwFeb::TakeControls()
{
    m_options.path = kit::BoxText(m_pPath);
    // The surface is passed on as its position in the list from AmwSurfaceEntries, not as a
    // surface number, so the choice must keep that order. No selection gives -1, which becomes 0.
    m_options.surface = std::max(m_pSurfaces->GetSelection(), 0);
    m_options.triangles = m_pTriangles->GetValue();
    m_options.linework = m_pLinework->GetValue();
    m_options.control = m_pControl->GetValue();
}

void CExportAmwFeb::OnExportFileName()
{
    TakeControls();
    const std::string path = exportui::ChooseExportFile(this, "fbg");
    // Only the box is changed; m_options.path follows when OnOK takes the controls again. Cancel
    // leaves the typed path.
    if (!path.empty()) m_pPath->ChangeValue(wxString::FromUTF8(path));
}

bool CExportAmwFeb::OnOK()
{
    TakeControls();
    m_result = exportfmt::WriteAmwFiles(*m_pDoc, m_options);
    // Every file that had something to hold is written: the surface's when
    // the surface has triangles, the linework's when ticked and the control
    // file's when ticked and the job has a bench. A file that could not be
    // created has been told.
    const auto written = [this](const std::string& path) {
        // The paths are compared as exact text, so those looked for below are built with the
        // export's own path helpers and not from what was typed.
        return std::find(m_result.written.begin(), m_result.written.end(), path) !=
               m_result.written.end();
    };
    const std::string base = exportfmt::AmwBasePath(m_options.path);
    exportfmt::AmwSurfaceText surface;
    // The surface's content is worked out again just to learn whether a file was due. With no
    // slots none was, and its absence does not hold the dialog open.
    if (exportfmt::AmwSurfaceFile(*m_pDoc, m_options.surface, m_options.triangles, surface) &&
        surface.slots > 0 && !written(base))
        return false;
    if (m_options.linework && !written(exportfmt::AmwPartnerPath(base, ".drw"))) return false;
    // A ticked control file with no content is not missed. With linework and control both ticked
    // in a job without control content, the .drw file alone has to be among the written ones.
    if (m_options.control && !exportfmt::AmwControlFile(*m_pDoc).empty() &&
        !written(exportfmt::AmwPartnerPath(base, ".ctl")))
        return false;
    return true;
}

namespace {

// The AMW FBG export: the command runs the dialog on the active job.
const kit::DeclareFormatWindow kExportAmwFebWindow(kit::FormatKind::Export, [] {
    kit::Register(
        exportfmt::kCommandExportAmw,
        [](const kit::Context& context, int) {
            if (!context.document) return;
            // Being declared before the dialog, it is destroyed after it.
            const exportui::KeepShownSurface keep(context);
            CExportAmwFeb dialog(&context.document->GetJob(), context.frame);
            dialog.DoModal();
        },
        {}, kit::Needs::Job);
});

}  // namespace
