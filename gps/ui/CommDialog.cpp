/*
 * Builds the port settings dialog from a copy of the settings and hands back an edited copy on
 * request; storing it is up to the caller. The radio selections are the stored indexes themselves,
 * so the order of the labels must not change. m_devices and the entries of the port list run in
 * step: the constructor fills the list from that vector, and GetSettings takes the selection back
 * through it. List Ports reads the devices afresh and leaves the shown list alone.
 */
#include "gps/ui/CommDialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/Prompt.h"
#include "kit/ui/DialogFit.h"

namespace gpsui {

namespace {

// Shared by all these dialogs; an empty text stands for the machine's own folder.
std::string g_devFolder, g_sysFolder;

wxArrayString Labels(std::initializer_list<const char*> texts)
{
    wxArrayString a;
    for (const char* t : texts) a.Add(t);
    return a;
}

void Select(wxRadioBox* box, int index, int otherwise)
{
    // Stored indexes may be negative or past the last button, which SetSelection must not be
    // given.
    box->SetSelection(index >= 0 && index < static_cast<int>(box->GetCount()) ? index : otherwise);
}

}  // namespace

void CCommdlg::SetDeviceFolders(const std::string& dev, const std::string& sys)
{
    g_devFolder = dev;
    g_sysFolder = sys;
}

std::vector<gps::SerialDevice> CCommdlg::Devices() const
{
    // The folders are read again at each call, so a device plugged in since the dialog opened
    // turns up in List Ports.
    return gps::ListSerialDevices(g_devFolder.empty() ? "/dev/" : g_devFolder,
                                  g_sysFolder.empty() ? "/sys/" : g_sysFolder);
}

CCommdlg::CCommdlg(wxWindow* parent, const gps::SerialSettings& settings, bool output)
    : wxDialog(parent, 134, output ? "Output Communications" : "INPUT COMMUNICATION"),
      m_settings(settings)
{
    // The position of a label is its stored index: 9600 is index 6, the fallback used below.
    m_groups[kBaud] = new wxRadioBox(this, wxID_ANY, "Baud Rate", wxDefaultPosition, wxDefaultSize,
                                     Labels({"110", "300", "600", "1200", "2400", "4800", "9600",
                                             "19200", "38400", "57600", "115200", "230400"}),
                                     3, wxRA_SPECIFY_COLS);
    m_groups[kDataBits] = new wxRadioBox(this, wxID_ANY, "Data Bits", wxDefaultPosition,
                                         wxDefaultSize, Labels({"7", "8"}), 2, wxRA_SPECIFY_COLS);
    m_groups[kStopBits] = new wxRadioBox(this, wxID_ANY, "Stop Bits", wxDefaultPosition,
                                         wxDefaultSize, Labels({"1", "2"}), 2, wxRA_SPECIFY_COLS);
    m_groups[kParity] = new wxRadioBox(this, wxID_ANY, "Parity", wxDefaultPosition, wxDefaultSize,
                                       Labels({"None", "Even", "Odd"}), 3, wxRA_SPECIFY_COLS);
    m_groups[kFlowControl] =
        new wxRadioBox(this, wxID_ANY, "Flow Control", wxDefaultPosition, wxDefaultSize,
                       Labels({"XonXoff", "Hardware", "None", "By Line then Wait (GTS6)", "Ack/Nak",
                               "Ack/Nak with CR LF"}),
                       1, wxRA_SPECIFY_COLS);

    // The stored values; an index outside a group shows what the port opens with.
    Select(m_groups[kBaud], settings.values[0], 6);
    Select(m_groups[kDataBits], settings.values[1], 1);
    // The stored order is not that of the Group enum: parity is value 2 and stop bits value 3,
    // while kStopBits comes before kParity. GetSettings must write them back the same way.
    Select(m_groups[kParity], settings.values[2], 0);
    Select(m_groups[kStopBits], settings.values[3], 0);
    Select(m_groups[kFlowControl], settings.values[4], 2);

    // The port: the machine's serial devices, the stored one first when it
    // is not among them.
    m_devices = Devices();
    // Worked on as a copy, so that correcting the number for display leaves m_settings as it was
    // stored.
    gps::SerialSettings stored = settings;
    if (stored.Connector() < 0 || stored.Connector() > 255) stored.Connector() = 0;
    const std::string current = gps::DeviceOfSettings(stored);
    int chosen = -1;
    for (size_t i = 0; i < m_devices.size(); ++i)
        if (m_devices[i].path == current) chosen = static_cast<int>(i);
    // Without an entry for the absent port, pressing OK would switch the settings to some other
    // device.
    if (chosen < 0) {
        gps::SerialDevice d;
        d.path = current;
        // Set only for a port stored by number, so ChooseDevice stores it the same way again.
        // Number 4 shows as "/dev/ttyS4 (COM5, not found)"; a stored path keeps -1.
        if (stored.device.empty()) d.connector = stored.Connector();
        d.label =
            current + (d.connector >= 0 ? " (COM" + std::to_string(d.connector + 1) + ", not found)"
                                        : std::string(" (not found)"));
        // Has to happen before the list is filled, or the selection would point at the wrong
        // device.
        m_devices.insert(m_devices.begin(), d);
        chosen = 0;
    }
    m_port = new wxChoice(this, wxID_ANY);
    for (const auto& d : m_devices) m_port->Append(wxString::FromUTF8(d.label));
    m_port->SetSelection(chosen);

    auto* middle = new wxBoxSizer(wxVERTICAL);
    middle->Add(m_groups[kDataBits], 0, wxEXPAND | wxBOTTOM, 6);
    middle->Add(m_groups[kStopBits], 0, wxEXPAND | wxBOTTOM, 6);
    middle->Add(m_groups[kParity], 0, wxEXPAND);
    auto* groups = new wxBoxSizer(wxHORIZONTAL);
    groups->Add(m_groups[kBaud], 0, wxEXPAND | wxRIGHT, 8);
    groups->Add(middle, 0, wxEXPAND | wxRIGHT, 8);
    groups->Add(m_groups[kFlowControl], 0, wxEXPAND);

    auto* connector = new wxBoxSizer(wxHORIZONTAL);
    connector->Add(new wxStaticText(this, wxID_ANY, "Connector"), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    connector->Add(m_port, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    auto* list = new wxButton(this, kListPorts, "List Ports");
    connector->Add(list, 0, wxALIGN_CENTER_VERTICAL);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(groups, 0, wxALL, 10);
    top->Add(connector, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    kit::FitToTitle(this);
    // Centring comes last because it depends on the final size.
    CentreOnParent();
    // Capturing this is sound because the button is a child of the dialog and does not outlive it.
    list->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnListPorts(); });
}

gps::SerialSettings CCommdlg::GetSettings() const
{
    // Starting from the original settings carries over the values that have no control here.
    gps::SerialSettings s = m_settings;
    s.values[0] = static_cast<short>(m_groups[kBaud]->GetSelection());
    s.values[1] = static_cast<short>(m_groups[kDataBits]->GetSelection());
    s.values[2] = static_cast<short>(m_groups[kParity]->GetSelection());
    s.values[3] = static_cast<short>(m_groups[kStopBits]->GetSelection());
    s.values[4] = static_cast<short>(m_groups[kFlowControl]->GetSelection());
    // With nothing selected the index is -1, and the stored port is left unchanged.
    const int port = m_port->GetSelection();
    if (port >= 0 && port < static_cast<int>(m_devices.size()))
        gps::ChooseDevice(s, m_devices[static_cast<size_t>(port)]);
    return s;
}

void CCommdlg::OnListPorts()
{
    // Takes a new listing and not m_devices, which may hold the "not found" entry.
    const std::string report = gps::ListPortsReport(Devices());
    if (report.empty())
        platform::CurrentPrompt().Message(kNoPortsFound);
    else
        platform::CurrentPrompt().Message(report);
}

}  // namespace gpsui
