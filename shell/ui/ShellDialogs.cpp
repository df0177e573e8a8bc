#include "shell/ui/ShellDialogs.h"

#include "document/ui/FileAlreadyExists.h"

#include <wx/artprov.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "platform/Shell.h"
#include "shell/SerialPorts.h"
#include "shell/ui/kit/DialogFit.h"
#include "shell/ui/kit/ShellIds.h"

using shell::BaudRateOfIndex;
using shell::NameClashChoice;
using shell::SerialSettings;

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
    const platform::Version version = platform::BuildVersion();
    texts->Add(new wxStaticText(
        this, kit::kAboutVersion,
        version.text.empty() ? wxString("Static") : wxString::FromUTF8(version.text)));
    texts->Add(new wxStaticText(this, wxID_ANY, "Quillmar Pty Ltd"), 0, wxTOP, 4);
    row->Add(texts, 1, wxALL, 10);
    top->Add(row, 1, wxEXPAND);
    top->Add(CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    CentreOnParent();
}

namespace {

const wxArrayString& Options(int column)
{
    static const wxArrayString baud = [] {
        wxArrayString a;
        for (int i = 0; i < 12; ++i) a.Add(wxString::Format("%d", BaudRateOfIndex(i)));
        return a;
    }();
    static const wxArrayString size = [] {
        wxArrayString a;
        a.Add("8");
        a.Add("7");
        return a;
    }();
    static const wxArrayString parity = [] {
        wxArrayString a;
        a.Add("Even");
        a.Add("None");
        a.Add("Odd");
        return a;
    }();
    static const wxArrayString stop = [] {
        wxArrayString a;
        a.Add("1");
        a.Add("2");
        return a;
    }();
    static const wxArrayString hand = [] {
        wxArrayString a;
        a.Add("None");
        a.Add("Hardware");
        a.Add("Xon/Xoff");
        return a;
    }();
    static const wxArrayString* all[] = {&baud, &size, &parity, &stop, &hand};
    return *all[column];
}

}  // namespace

CSerialSettingsDlg::CSerialSettingsDlg(wxWindow* parent, const SerialSettings& settings,
                                       bool output)
    : wxDialog(parent, 134, output ? "OUTPUT COMMUNICATION" : "INPUT COMMUNICATION")
{
    static const char* labels[] = {"Baud rate", "Data bits",    "Parity",
                                   "Stop bits", "Flow control", "Port"};
    auto* grid = new wxFlexGridSizer(2, 8, 12);
    for (int i = 0; i < 5; ++i) {
        grid->Add(new wxStaticText(this, wxID_ANY, labels[i]), 0, wxALIGN_CENTER_VERTICAL);
        m_choices[i] = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, Options(i));
        const int value = settings.values[i];
        if (value >= 0 && value < static_cast<int>(m_choices[i]->GetCount()))
            m_choices[i]->SetSelection(value);
        grid->Add(m_choices[i], 1, wxEXPAND);
    }
    // The port: the machine's serial devices. The stored port stays on the
    // list (and chosen) even when its device is not plugged in now.
    m_settings = settings;
    m_devices = shell::ListSerialDevices();
    const std::string current = shell::DeviceOfSettings(settings);
    int chosen = -1;
    for (size_t i = 0; i < m_devices.size(); ++i)
        if (m_devices[i].path == current) chosen = static_cast<int>(i);
    if (chosen < 0) {
        shell::SerialDevice stored;
        stored.path = current;
        if (settings.device.empty()) stored.connector = settings.values[5];
        stored.label =
            current + (stored.connector >= 0
                           ? " (COM" + std::to_string(stored.connector + 1) + ", not found)"
                           : std::string(" (not found)"));
        m_devices.insert(m_devices.begin(), stored);
        chosen = 0;
    }
    grid->Add(new wxStaticText(this, wxID_ANY, labels[5]), 0, wxALIGN_CENTER_VERTICAL);
    m_choices[5] = new wxChoice(this, wxID_ANY);
    for (const auto& d : m_devices) m_choices[5]->Append(wxString::FromUTF8(d.label));
    m_choices[5]->SetSelection(chosen);
    grid->Add(m_choices[5], 1, wxEXPAND);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 12);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    kit::FitToTitle(this);
    CentreOnParent();
}

SerialSettings CSerialSettingsDlg::GetSettings() const
{
    SerialSettings s = m_settings;
    for (int i = 0; i < 5; ++i) s.values[i] = static_cast<short>(m_choices[i]->GetSelection());
    const int port = m_choices[5]->GetSelection();
    if (port >= 0 && port < static_cast<int>(m_devices.size()))
        shell::ChooseDevice(s, m_devices[static_cast<size_t>(port)]);
    return s;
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
