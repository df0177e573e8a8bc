/*
 * Writes the job's drains to a shapefile at a path that is typed or chosen. The file button puts
 * its path into the edit box, and OK reads the box again, so what stands there last is what
 * counts. OnBnClickedOk ends the modal loop itself and also returns the outcome, so it can be
 * called while the dialog is not shown modally.
 */
#include "export/ui/ExportContourBanks.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "export/ui/ExportUiSupport.h"
#include "platform/Prompt.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FormatWindows.h"
#include "kit/ui/NumberBoxes.h"

CExportContourBanks::CExportContourBanks(CBrantlowDoc& doc, wxWindow* parent)
    : wxDialog(parent, IDD, kCaption), m_Document(doc)
{
    m_pFile = new wxTextCtrl(this, IDC_FILE, "", wxDefaultPosition, wxSize(360, -1));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(this, IDC_FILE_BUTTON, "Export File Name"), 0, wxRIGHT, 6);
    row->Add(m_pFile, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    ok->SetDefault();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(row, 0, wxALL | wxEXPAND, 10);
    sizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(sizer);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnExportFileName(); }, IDC_FILE_BUTTON);
    // A handler bound to the dialog at run time is tried before wxDialog's own event table, and
    // without a Skip the default closing on OK does not happen.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedOk(); }, wxID_OK);
}

void CExportContourBanks::OnExportFileName()
{
    const std::string path = exportui::ChooseExportFile(this, "shp", "*.shp");
    // Cancel keeps the earlier path.
    if (path.empty()) return;
    m_FileName = path;
    m_pFile->ChangeValue(wxString::FromUTF8(m_FileName));
}

bool CExportContourBanks::OnBnClickedOk()
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    const drains::CDrains* drains = drains::GetDrains(m_Document);
    // Tested before the path, so a job without drains closes the dialog even with an empty box.
    if (!drains || drains->GetCount() == 0) {
        prompt.Message(exportfmt::kNoDrainsToExport);
        // EndModal is valid only while the dialog is running modally, hence the test.
        if (IsModal()) EndModal(wxID_OK);
        return true;
    }
    m_FileName = kit::BoxText(m_pFile);
    // An empty box just keeps the dialog open, with no message.
    if (m_FileName.empty()) return false;
    m_result = exportfmt::WriteDrainShapefile(m_Document, m_FileName, prompt);
    if (!m_result.written) return false;
    if (IsModal()) EndModal(wxID_OK);
    return true;
}

namespace {

// The contour banks' shapefile: the command runs the dialog on the active job.
const kit::DeclareFormatWindow kExportContourBanksWindow(kit::FormatKind::Export, [] {
    kit::Register(
        exportfmt::kCommandExportDrainShape,
        [](const kit::Context& context, int) {
            if (!context.document) return;
            CExportContourBanks dialog(context.document->GetJob(), context.frame);
            dialog.ShowModal();
        },
        {}, kit::Needs::Job);
});

}  // namespace
