// The job file dialog: a file list with a preview panel that shows the
// description of the job under the cursor and lets the user edit it. The
// description is written to the chosen file when the dialog ends with OK
// (never after Cancel).
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <string>

#include "document/JobDescription.h"

class wxGenericFileCtrl;
class wxTextCtrl;
class wxFileCtrlEvent;

namespace documentui {

// The flags the callers pass (the values of the common file dialog's flags).
inline constexpr std::uint32_t kOfnOverwritePrompt = 0x00000002;
inline constexpr std::uint32_t kOfnHideReadOnly = 0x00000004;
inline constexpr std::uint32_t kOfnEnableHook = 0x00000020;
inline constexpr std::uint32_t kOfnEnableTemplate = 0x00000040;
inline constexpr std::uint32_t kOfnFileMustExist = 0x00001000;
inline constexpr std::uint32_t kOfnNoNetworkButton = 0x00020000;
inline constexpr std::uint32_t kOfnExplorer = 0x00080000;
// The document's New, the application's Open and New.
inline constexpr std::uint32_t kJobDialogDocumentNew = 0xA0066;
inline constexpr std::uint32_t kJobDialogOpen = 0xA1064;
inline constexpr std::uint32_t kJobDialogNew = 0xA0064;

}  // namespace documentui

class CFileDialogEx : public wxDialog {
public:
    enum {
        IDD = 218,
        IDC_BLANK = 1119,
        IDC_JOB_ID = 1001,
        IDC_DATE_CREATED = 1003,
        IDC_DESCRIPTION = 201,
        IDC_CLIENT = 1016,
        IDC_LOCATION = 1011,
        IDC_OPERATOR = 1018,
    };

    // defaultExtension: added to a new name that does not end in it (empty: none);
    // fileName: the initial name or pattern, with or without a folder;
    // filter: "text|pattern|text|pattern||".
    CFileDialogEx(const std::string& defaultExtension, const std::string& fileName,
                  std::uint32_t flags, const std::string& filter, wxWindow* parent,
                  const std::string& caption = "Open");

    // wxID_OK or wxID_CANCEL. After OK the preview fields are written into the
    // chosen file's "jobdescription".
    int DoModal();
    // The full path of the file chosen now (empty when none).
    std::string GetChosenPath() const;

    // Fills the preview from the file chosen now.
    void OnFileNameChange();
    bool WriteJobDescription();
    // The preview fields as the edit boxes hold them.
    document::JobDescription GetPreview() const;

    wxGenericFileCtrl* GetFileCtrl() const { return m_pFiles; }
    wxTextCtrl* GetField(int id) const;

    // The six preview texts.
    document::JobDescription m_preview;
    // The width of each stored field.
    const std::int32_t m_nFieldWidth =
        static_cast<std::int32_t>(document::kJobDescriptionFieldWidth);

private:
    void OnOk();
    void PutPreview();

    wxGenericFileCtrl* m_pFiles = nullptr;
    std::string m_strDefaultExtension;
    std::uint32_t m_nFlags = 0;
};
