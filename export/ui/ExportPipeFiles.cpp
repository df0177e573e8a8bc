/*
 * Asks for one output path and writes the job's pipe network to it, as a shapefile or as a
 * Geologic PLN file. The base dialog builds the path box and buttons and does the browsing and the
 * check for pipes; each derived dialog supplies the OK step with its own writer. OK checks for
 * pipes, then reads the box, then writes, and a failure at the last two leaves the dialog open for
 * another try. The commands at the end build a dialog on the job and run it modally.
 */
#include "export/ui/ExportPipeFiles.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "export/GeologicPlnExport.h"
#include "export/PipeShapeExport.h"
#include "export/ui/ExportUiSupport.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FormatWindows.h"
#include "kit/ui/NumberBoxes.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "platform/Prompt.h"

// The extension pointer is stored, not copied, so it must outlive the dialog; the derived classes
// pass string literals.
CExportPipeFile::CExportPipeFile(CBrantlowDoc& doc, wxWindow* parent, int id, const char* caption,
                                 const char* extension)
    : wxDialog(parent, id, caption), m_Document(doc), m_extension(extension)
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
    // The handler does not skip the event, so wxDialog's own OK handling does not run and the
    // dialog closes only where OnBnClickedOk calls EndModal. Its return value is dropped here.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedOk(); }, wxID_OK);
}

void CExportPipeFile::OnExportFileName()
{
    const std::string path =
        exportui::ChooseExportFile(this, m_extension, std::string("*.") + m_extension);
    // An empty path leaves both the box and m_FileName as they were.
    if (path.empty()) return;
    m_FileName = path;
    m_pFile->ChangeValue(wxString::FromUTF8(m_FileName));
}

// A null network counts the same as one with no pipes.
bool CExportPipeFile::HavePipes()
{
    const pipes::CPipes* network = pipes::GetPipes(m_Document);
    if (network && network->GetPipeCount() > 0) return true;
    platform::CurrentPrompt().Message(exportfmt::kNoPipesToExport);
    // EndModal is valid only while the dialog runs modally, so a caller that invokes the handler
    // directly gets just the message and the result.
    if (IsModal()) EndModal(wxID_OK);
    return false;
}

CExportPipeShape::CExportPipeShape(CBrantlowDoc& doc, wxWindow* parent)
    : CExportPipeFile(doc, parent, IDD, kCaption, "shp")
{
}

bool CExportPipeShape::OnBnClickedOk()
{
    // True here means that the dialog is finished, not that a file was written.
    if (!HavePipes()) return true;
    // The box is read again, so a path typed after browsing replaces the chosen one.
    m_FileName = kit::BoxText(m_pFile);
    if (m_FileName.empty()) return false;
    const exportfmt::PipeShapeResult result =
        exportfmt::WritePipeShapefile(m_Document, m_FileName, platform::CurrentPrompt());
    if (!result.written) return false;
    if (IsModal()) EndModal(wxID_OK);
    return true;
}

CExportPipeGeologic::CExportPipeGeologic(CBrantlowDoc& doc, wxWindow* parent)
    : CExportPipeFile(doc, parent, IDD, kCaption, "pln")
{
}

bool CExportPipeGeologic::OnBnClickedOk()
{
    if (!HavePipes()) return true;
    const std::string typed = kit::BoxText(m_pFile);
    if (typed.empty()) return false;
    // m_FileName takes the name that PlnFileName derives, while the writer below is given the text
    // as typed.
    m_FileName = exportfmt::PlnFileName(typed);
    // The writer reports failure by an empty name, so a failed retry also clears the name of an
    // earlier success.
    m_written = exportfmt::WriteGeologicPln(m_Document, typed, platform::CurrentPrompt());
    if (m_written.empty()) return false;
    if (IsModal()) EndModal(wxID_OK);
    return true;
}

namespace {

const kit::DeclareFormatWindow kExportPipeFilesWindow(kit::FormatKind::Export, [] {
    kit::Register(
        exportfmt::kCommandExportPipeShape,
        [](const kit::Context& context, int) {
            if (!context.document) return;
            CExportPipeShape dialog(context.document->GetJob(), context.frame);
            dialog.ShowModal();
        },
        {}, kit::Needs::Job);
    kit::Register(
        exportfmt::kCommandExportPipesPln,
        [](const kit::Context& context, int) {
            if (!context.document) return;
            CExportPipeGeologic dialog(context.document->GetJob(), context.frame);
            dialog.ShowModal();
        },
        {}, kit::Needs::Job);
});

}  // namespace
