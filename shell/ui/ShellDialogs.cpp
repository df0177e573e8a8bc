/*
 * Builds the shell's modal dialogs and turns their results into plain values the caller can act
 * on. CAboutDlg lays itself out in its constructor, while the two functions create a dialog on the
 * stack, run it and return only after it closes. Both functions treat any result but OK as a
 * cancel, so a caller must handle NameClashChoice::Cancel and an empty path.
 */
#include "shell/ui/ShellDialogs.h"

#include "document/ui/FileAlreadyExists.h"

#include <wx/artprov.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "platform/Shell.h"
#include "kit/ui/ShellIds.h"

using shell::NameClashChoice;

CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, 100, "About brantlow", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY,
                                wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)),
             0, wxALL, 10);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    auto* name = new wxStaticText(this, wxID_ANY, "brantlow");
    name->SetFont(name->GetFont().Bold().Scaled(1.4f));
    texts->Add(name, 0, wxBOTTOM, 4);
    texts->Add(new wxStaticText(this, wxID_ANY, "Land grading, drainage and pipe design"), 0,
               wxBOTTOM, 4);
    // A build without version text shows the word Static instead of an empty label.
    const platform::Version version = platform::BuildVersion();
    texts->Add(new wxStaticText(
        this, kit::kAboutVersion,
        version.text.empty() ? wxString("Static") : wxString::FromUTF8(version.text)));
    texts->Add(new wxStaticText(this, wxID_ANY, "Quillmar Pty Ltd"), 0, wxTOP, 4);
    row->Add(texts, 1, wxALL, 10);
    top->Add(row, 1, wxEXPAND);
    top->Add(CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, 10);
    // Fitting comes before centring, because the centre depends on the final size.
    SetSizerAndFit(top);
    CentreOnParent();
}

NameClashChoice shellui::ChooseNameClash(wxWindow* parent, const std::string&)
{
    CFileAlreadyExists dlg(parent);
    dlg.CentreOnParent();
    if (dlg.DoModal() != wxID_OK) return NameClashChoice::Cancel;
    switch (dlg.m_nChoice) {
    case CFileAlreadyExists::kNewName:
        return NameClashChoice::NewName;
    case CFileAlreadyExists::kOverwrite:
        return NameClashChoice::Overwrite;
    // An answer other than the two above counts as UseExisting.
    default:
        return NameClashChoice::UseExisting;
    }
}

std::string shellui::ChooseJobFile(wxWindow* parent, bool forNew, const std::string& initialFile,
                                   const std::string& filter)
{
    const wxFileName initial(wxString::FromUTF8(initialFile));
    wxString file = initial.GetFullName();
    if (file.Contains("*")) file.clear();
    // A new job is named: a save-style dialog with a name field (the
    // overwrite question comes after, from the job's own rules).
    const long style = forNew ? wxFD_SAVE : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    wxFileDialog dlg(parent, forNew ? "New Job" : "Open", initial.GetPath(), file,
                     wxString::FromUTF8(filter), style);
    if (dlg.ShowModal() != wxID_OK) return std::string();
    return dlg.GetPath().utf8_string();
}
