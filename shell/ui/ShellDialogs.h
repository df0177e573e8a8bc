// The shell's small dialogs: About, the choice when a job of a foreign
// file's name exists, the job file dialog and the windows list.
#pragma once

#include <wx/dialog.h>

#include <string>

#include "shell/FrameRules.h"
#include "shell/JobOpening.h"

class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* parent);
};

namespace shellui {

// Use the existing job, make a new numbered one, or overwrite it.
shell::NameClashChoice ChooseNameClash(wxWindow* parent, const std::string& jobPath);

// The open (or new) job dialog; empty on Cancel.
std::string ChooseJobFile(wxWindow* parent, bool forNew, const std::string& initialFile,
                          const std::string& filter);

}  // namespace shellui
