// The archive list dialog and the wx side of the archive commands.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

#include "document/JobArchive.h"

class CBrantlowDoc;
class wxListBox;

class CArchiveContents : public wxDialog {
public:
    enum { IDD = 194, IDC_LIST = 285, IDC_DELETE = 1324, IDC_RESTORE = 288 };

    explicit CArchiveContents(wxWindow* parent);

    // The open archive file (not owned; the caller commits and releases it).
    void SetArchiveStorage(platform::Storage* archive) { m_list.SetArchiveStorage(archive); }
    // Sorts the names and builds the display lines.
    void SetArchiveNames(const std::vector<std::string>& names) { m_list.SetArchiveNames(names); }
    // wxID_OK when a copy was chosen, else wxID_CANCEL.
    int DoModal();
    // The chosen copy name; empty until Restore From Archive is pressed.
    const std::string& GetChosenName() const { return m_strChosenName; }

    const std::vector<std::string>& GetDisplayLines() const { return m_list.DisplayLines(); }
    const std::vector<std::string>& GetCopyNames() const { return m_list.CopyNames(); }
    wxListBox* GetListBox() const { return m_pListBox; }

    void OnDeleteFromArchive();
    void OnRestoreFromArchive();

private:
    void OnInitDialog();

    document::ArchiveContentsList m_list;
    std::string m_strChosenName;
    wxListBox* m_pListBox = nullptr;
    // The entry last clicked (the one with the focus); -1 for none.
    int m_nFocus = -1;
};

namespace documentui {

// A chooser for the archive functions that runs CArchiveContents.
document::ChooseArchiveCopy ArchiveContentsChooser(wxWindow* parent);

// The document's Archive command (32954): asks for the label, then archives.
void ArchiveCommand(wxWindow* parent, CBrantlowDoc& doc);
// The document's Restore command (32955). True when a copy was restored: the
// caller then redraws the job's views.
bool RestoreArchiveCommand(wxWindow* parent, CBrantlowDoc& doc);
// The application's archive-contents command (33356).
bool ArchiveContentsCommand(wxWindow* parent);

}  // namespace documentui
