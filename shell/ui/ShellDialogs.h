// The shell's small dialogs: About, the serial-port settings of the receiver
// and output ports, the choice when a job of a foreign file's name exists,
// the job file dialog and the windows list.
#pragma once

#include <wx/dialog.h>

#include <string>

#include "shell/FrameRules.h"
#include "shell/JobOpening.h"
#include "shell/SerialPorts.h"

class wxChoice;

class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* parent);
};

// One port's six settings; the output port's form has its own caption.
class CSerialSettingsDlg : public wxDialog {
public:
    CSerialSettingsDlg(wxWindow* parent, const shell::SerialSettings& settings, bool output);
    shell::SerialSettings GetSettings() const;
    // The port list as shown.
    wxChoice* PortChoice() const { return m_choices[5]; }

private:
    std::array<wxChoice*, 6> m_choices{};
    shell::SerialSettings m_settings;
    std::vector<shell::SerialDevice> m_devices;
};

namespace shellui {

// Use the existing job, make a new numbered one, or overwrite it.
shell::NameClashChoice ChooseNameClash(wxWindow* parent, const std::string& jobPath);

// The open (or new) job dialog; empty on Cancel.
std::string ChooseJobFile(wxWindow* parent, bool forNew, const std::string& initialFile,
                          const std::string& filter);

}  // namespace shellui
