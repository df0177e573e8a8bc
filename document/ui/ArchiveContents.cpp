// The archive list dialog and the wx side of the archive commands.

#include "document/ui/ArchiveContents.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>

#include "document/BrantlowDoc.h"

using document::ArchiveWithLabel;
using document::ChooseArchiveCopy;
using document::RestoreArchive;
using document::RestoreFromArchiveFile;
using documentui::ArchiveContentsChooser;

// The controls are created with new and belong to the dialog as their parent window, which deletes
// them. The list stays empty here, because the names are set only after construction.
CArchiveContents::CArchiveContents(wxWindow* parent)
    : wxDialog(parent, IDD, "Archive Contents", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Several entries can be selected, each click toggles one; not sorted.
    m_pListBox = new wxListBox(this, IDC_LIST, wxDefaultPosition, wxSize(420, 240), 0, nullptr,
                               wxLB_MULTIPLE | wxLB_NEEDED_SB);
    sizer->Add(m_pListBox, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_DELETE, "Delete From Archive"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, IDC_RESTORE, "Restore From Archive"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
    SetSizerAndFit(sizer);

    // With several entries selectable, the selection does not say which one to restore, so the
    // last clicked position is kept separately.
    m_pListBox->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { m_nFocus = event.GetInt(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteFromArchive(); }, IDC_DELETE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRestoreFromArchive(); }, IDC_RESTORE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, wxID_CANCEL);
}

// Called by DoModal before the window is shown. Rows are appended in the order of DisplayLines,
// because a row's position is later used as an index into CopyNames.
void CArchiveContents::OnInitDialog()
{
    m_pListBox->Clear();
    for (const auto& line : m_list.DisplayLines()) m_pListBox->Append(wxString::FromUTF8(line));
    m_nFocus = -1;
}

// Set the storage and names before this call. Clearing the name keeps an earlier choice from being
// returned when the dialog is shown again and cancelled.
int CArchiveContents::DoModal()
{
    OnInitDialog();
    m_strChosenName.clear();
    return ShowModal();
}

void CArchiveContents::OnDeleteFromArchive()
{
    wxArrayInt selections;
    m_pListBox->GetSelections(selections);
    std::vector<int> positions(selections.begin(), selections.end());
    // Rows are removed one at a time in the order DeleteSelected gives, and the focus follows each
    // removal. With the focus on 4 and positions 3 and then 1, it moves to 3 and then 2; removing
    // the focused row itself leaves -1.
    for (int position : m_list.DeleteSelected(positions)) {
        m_pListBox->Delete(static_cast<unsigned>(position));
        if (m_nFocus == position)
            m_nFocus = -1;
        else if (m_nFocus > position)
            --m_nFocus;
    }
}

void CArchiveContents::OnRestoreFromArchive()
{
    // Restores the focused entry, whatever else is selected. Without a focus the dialog just stays
    // open.
    if (m_nFocus < 0 || m_nFocus >= static_cast<int>(m_list.CopyNames().size())) return;
    m_strChosenName = m_list.CopyNames()[static_cast<std::size_t>(m_nFocus)];
    EndModal(wxID_OK);
}

// The dialog lives only for one call of the returned function, so the name is returned as a copy.
// An empty string means that nothing was chosen. The parent pointer is captured and has to outlive
// the function.
ChooseArchiveCopy documentui::ArchiveContentsChooser(wxWindow* parent)
{
    return [parent](platform::Storage& archive, const std::vector<std::string>& names) {
        CArchiveContents dialog(parent);
        dialog.SetArchiveStorage(&archive);
        dialog.SetArchiveNames(names);
        if (dialog.DoModal() != wxID_OK) return std::string();
        return dialog.GetChosenName();
    };
}

void documentui::ArchiveCommand(wxWindow* parent, CBrantlowDoc& doc)
{
    wxTextEntryDialog ask(parent, document::kAskLabel, "brantlow", wxEmptyString);
    // Cancel ends the command before the job is touched; a label left empty is passed on as it is.
    if (ask.ShowModal() != wxID_OK) return;
    ArchiveWithLabel(doc, ask.GetValue().utf8_string());
}

bool documentui::RestoreArchiveCommand(wxWindow* parent, CBrantlowDoc& doc)
{
    // Shows the busy cursor until the function returns, by its destructor.
    wxBusyCursor wait;
    return RestoreArchive(doc, ArchiveContentsChooser(parent));
}

bool documentui::ArchiveContentsCommand(wxWindow* parent)
{
    wxFileDialog dialog(parent, wxFileSelectorPromptStr, wxEmptyString, "*.qrvdat_archive",
                        "QRV/BRANTLOW archive files (*.qrvdat_archive)|*.qrvdat_archive",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // False here means the file dialog was cancelled; otherwise the result is that of the restore.
    if (dialog.ShowModal() != wxID_OK) return false;
    return RestoreFromArchiveFile(dialog.GetPath().utf8_string(), ArchiveContentsChooser(parent));
}
