// The job file dialog with its description preview.

#include "document/ui/FileDialogEx.h"

#include <sys/stat.h>

#include <wx/button.h>
#include <wx/filectrl.h>
#include <wx/generic/filectrlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/Text.h"
#include "platform/Prompt.h"

using document::JobDescription;
using document::PreviewJobDescription;
using documentui::kOfnFileMustExist;

namespace {

// Strips blanks and tabs at both ends, not line breaks; a text of nothing else becomes empty.
std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// "text|pattern|...||" as a wx wildcard "text|pattern|...".
wxString WildcardOf(const std::string& filter)
{
    std::string parts;
    std::size_t start = 0;
    // The test is <= so that the empty part after a closing bar is still visited.
    // "Jobs|*.qrvdat||" splits into "Jobs", "*.qrvdat" and two empty parts; the empty ones are
    // dropped, which leaves "Jobs|*.qrvdat".
    while (start <= filter.size()) {
        const auto bar = filter.find('|', start);
        const std::string part =
            Trim(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (!part.empty()) {
            if (!parts.empty()) parts += '|';
            parts += part;
        }
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    // A filter without a usable part shows every file.
    return parts.empty() ? wxString("*") : wxString::FromUTF8(parts);
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    // A folder of that name does not count, since the path must lead to a regular file.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

CFileDialogEx::CFileDialogEx(const std::string& defaultExtension, const std::string& fileName,
                             std::uint32_t flags, const std::string& filter, wxWindow* parent,
                             const std::string& caption)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(caption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_strDefaultExtension(defaultExtension),
      m_nFlags(flags)
{
    std::string folder, name;
    const auto slash = fileName.find_last_of('/');
    if (slash != std::string::npos) {
        // The folder keeps its slash: "/jobs/a.qrvdat" splits into "/jobs/" and "a.qrvdat".
        // Without a slash the folder stays empty.
        folder = fileName.substr(0, slash + 1);
        name = fileName.substr(slash + 1);
    } else {
        name = fileName;
    }
    // A name such as "*.qrvdat" is a pattern and not a file, so the file list starts without a
    // chosen name.
    const bool pattern = name.find('*') != std::string::npos;

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pFiles = new wxGenericFileCtrl(
        this, wxID_ANY, wxString::FromUTF8(folder), pattern ? wxString() : wxString::FromUTF8(name),
        WildcardOf(filter), wxFC_OPEN, wxDefaultPosition, wxSize(560, 300));
    sizer->Add(m_pFiles, 1, wxEXPAND | wxALL, 6);

    // The preview panel below the file list.
    auto* panel = new wxFlexGridSizer(2, 4, 6);
    panel->AddGrowableCol(1);
    auto* blank = new wxStaticText(this, IDC_BLANK, wxEmptyString);
    blank->Disable();
    panel->Add(blank);
    panel->AddSpacer(0);
    const struct {
        int label;
        const char* text;
        int edit;
    } fields[] = {{1029, "Job ID", IDC_JOB_ID},           {1028, "Date Created", IDC_DATE_CREATED},
                  {1020, "Description", IDC_DESCRIPTION}, {1021, "Client", IDC_CLIENT},
                  {1023, "Location", IDC_LOCATION},       {1027, "Operator", IDC_OPERATOR}};
    for (const auto& field : fields) {
        panel->Add(new wxStaticText(this, field.label, field.text), 0, wxALIGN_CENTER_VERTICAL);
        auto* edit = new wxTextCtrl(this, field.edit);
        // One less than the width of the stored field, so a typed text never fills it completely.
        edit->SetMaxLength(static_cast<unsigned long>(m_nFieldWidth - 1));
        panel->Add(edit, 1, wxEXPAND);
    }
    sizer->Add(panel, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(sizer);

    // Bound after the controls and fields exist, because OnFileNameChange writes into the edit
    // boxes.
    m_pFiles->Bind(wxEVT_FILECTRL_SELECTIONCHANGED,
                   [this](wxFileCtrlEvent&) { OnFileNameChange(); });
    m_pFiles->Bind(wxEVT_FILECTRL_FILEACTIVATED, [this](wxFileCtrlEvent&) { OnOk(); });
    // These handlers take the place of wxDialog's own button handling: OK must pass the checks in
    // OnOk, as a double click in the list does, before the dialog can end.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, wxID_CANCEL);
}

wxTextCtrl* CFileDialogEx::GetField(int id) const
{
    // Null when the id belongs to no control or to one that is not a text box. The callers here
    // pass ids the constructor has created and use the result unchecked.
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

std::string CFileDialogEx::GetChosenPath() const
{
    // Without a file name GetPath could still name the folder, so an empty name is answered first.
    if (m_pFiles->GetFilename().empty()) return std::string();
    const std::string path = m_pFiles->GetPath().utf8_string();
    // A new name gets the default extension once; the case stays as typed.
    if (m_strDefaultExtension.empty() || FileExists(path)) return path;
    return core::TypedFileName(path, "." + m_strDefaultExtension);
}

void CFileDialogEx::OnFileNameChange()
{
    const std::string path = GetChosenPath();
    if (path.empty()) return;
    // Fills m_preview from the file, and PutPreview then shows it. With no file chosen, the fields
    // keep what they held.
    PreviewJobDescription(path, m_preview);
    PutPreview();
}

void CFileDialogEx::PutPreview()
{
    // ChangeValue, unlike SetValue, sends no text event, so filling the boxes does not look like
    // typing.
    GetField(IDC_DESCRIPTION)->ChangeValue(wxString::FromUTF8(m_preview.description));
    GetField(IDC_JOB_ID)->ChangeValue(wxString::FromUTF8(m_preview.jobId));
    GetField(IDC_CLIENT)->ChangeValue(wxString::FromUTF8(m_preview.client));
    GetField(IDC_DATE_CREATED)->ChangeValue(wxString::FromUTF8(m_preview.dateCreated));
    GetField(IDC_OPERATOR)->ChangeValue(wxString::FromUTF8(m_preview.operatorName));
    GetField(IDC_LOCATION)->ChangeValue(wxString::FromUTF8(m_preview.location));
}

JobDescription CFileDialogEx::GetPreview() const
{
    // Reads the boxes and not m_preview, so what the user typed since the last selection is
    // included.
    JobDescription d;
    d.jobId = GetField(IDC_JOB_ID)->GetValue().utf8_string();
    d.dateCreated = GetField(IDC_DATE_CREATED)->GetValue().utf8_string();
    d.description = GetField(IDC_DESCRIPTION)->GetValue().utf8_string();
    d.client = GetField(IDC_CLIENT)->GetValue().utf8_string();
    d.location = GetField(IDC_LOCATION)->GetValue().utf8_string();
    d.operatorName = GetField(IDC_OPERATOR)->GetValue().utf8_string();
    return d;
}

bool CFileDialogEx::WriteJobDescription()
{
    // The boxes can still be read after ShowModal has returned, because the controls live as long
    // as the dialog object.
    m_preview = GetPreview();
    // The leading :: picks the free function; without it the member of the same name would hide
    // it.
    return ::WriteJobDescription(GetChosenPath(), m_preview);
}

void CFileDialogEx::OnOk()
{
    const std::string path = GetChosenPath();
    if (path.empty()) return;
    // The dialog stays open when a required file is absent. kJobDialogOpen (0xA1064) contains the
    // 0x1000 bit, while kJobDialogNew (0xA0064) does not and so accepts a name that is not on disk
    // yet.
    if ((m_nFlags & kOfnFileMustExist) && !FileExists(path)) return;
    EndModal(wxID_OK);
}

int CFileDialogEx::DoModal()
{
    const int result = ShowModal();
    // Only a confirmed choice gets a description: Cancel writes nothing.
    if (result == wxID_OK) WriteJobDescription();
    return result;
}
