// The GPS link in the running program: GPS Start/Stop with a receiver at the
// far end of a pseudo-terminal, the port settings dialog, the receiver
// monitor, and the height/depth readout with its output port captured at the
// far end of a second pseudo-terminal.
#include "tests/ui/PlanSampleViewTest.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>

#include "gps/HeightOutput.h"
#include "gps/ReceiverLink.h"
#include "gps/ui/CommDialog.h"
#include "gps/ui/GpsUtilities.h"
#include "gps/ui/JohnDeereElev.h"
#include "platform/Serial.h"
#include "gps/GpsSettings.h"
#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/ShellIds.h"
#include "tests/support/NmeaWriter.h"
#include "tests/support/PtyPair.h"
#include "tests/ui/DialogDriving.h"

namespace fs = std::filesystem;

namespace {

class GpsLinkUi : public PlanSampleViewTest {
protected:
    void BeforeStartUp() override
    {
        ASSERT_TRUE(m_receiver.Open());
        ASSERT_TRUE(m_equipment.Open());
        // The receiver at 38400 8N1 without flow control on Comms1, the
        // equipment on Comms2.
        // The receiver by a name of its own, as /dev/serial/by-id names an
        // adapter: plugged in again it is a new device behind the same name.
        m_receiverName =
            (fs::temp_directory_path() / ("brantlow-gps-receiver-" + std::to_string(::getpid())))
                .string();
        PlugInAt(m_receiver);
        gps::SerialSettings receiver;
        receiver.values = {8, 1, 0, 0, 2, 0};
        receiver.device = m_receiverName;
        gps::WriteSerialSettings("Comms1", receiver);
        gps::SerialSettings equipment;
        equipment.values = {6, 1, 0, 0, 2, 0};
        equipment.device = m_equipment.Path();
        gps::WriteSerialSettings("Comms2", equipment);
    }
    void BeforeShutDown() override
    {
        gpsui::CCommdlg::SetDeviceFolders("", "");
        std::error_code ec;
        fs::remove(m_receiverName, ec);
    }
    // The receiver's name leads to this device now.
    void PlugInAt(const ptytest::PtyPair& device)
    {
        std::error_code ec;
        fs::remove(m_receiverName, ec);
        fs::create_symlink(device.Path(), m_receiverName);
    }

    // A fix over the sample field (UTM zone 55 south, the field's zone).
    static std::string Fix(int i)
    {
        nmeatest::GgaFields f;
        f.latitude = -35.0 - i * 1e-5;
        f.longitude = 145.9;
        f.altitude = 111.5;
        return nmeatest::Gga(f);
    }

    ptytest::PtyPair m_receiver;
    ptytest::PtyPair m_equipment;
    std::string m_receiverName;
};

}  // namespace

TEST_F(GpsLinkUi, StartStopTakesTheReceiversFixesIntoThePickupFile)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    const size_t shown = m_prompt->Count();
    CMainFrame* frame = wxGetApp().GetMainFrame();
    gps::CReceiverLink& link = frame->GetReceiverLink();
    ASSERT_TRUE(frame->RunCommand(kit::kGpsStartStop));
    EXPECT_TRUE(frame->IsGpsRunning());
    EXPECT_TRUE(link.IsRunning());
    ASSERT_NE(link.Port(), nullptr);
    ASSERT_TRUE(link.Port()->IsOpen()) << m_prompt->LastText();
    platform::SerialParams got;
    ASSERT_TRUE(platform::ReadTerminalParams(m_receiver.Terminal(), got));
    EXPECT_EQ(got.baud, 38400);
    EXPECT_EQ(got.handshake, platform::Handshake::None);

    for (int i = 0; i < 5; ++i) m_receiver.Write(Fix(i) + nmeatest::Rmc("GP"));
    const std::string pickup = m_jobs.Path("sample_storegps.csv");
    for (int i = 0; i < 100 && nmeatest::FileLines(pickup).size() < 5; ++i)
        uitest::Pump(std::chrono::milliseconds(20));
    const std::vector<std::string> lines = nmeatest::FileLines(pickup);
    ASSERT_EQ(lines.size(), 5u);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.back(), '\r');  // CR LF
        EXPECT_NE(line.find(",RTK fixed,"), std::string::npos) << line;
    }
    EXPECT_EQ(link.LastFix().text + "\r", lines.back());
    // Over the field: the fix lies among the sample's points.
    EXPECT_NEAR(link.LastFix().easting, 401000, 20000);
    EXPECT_NEAR(link.LastFix().northing, 6124000, 20000);

    // Stop: no more polling, the port closed a second later.
    ASSERT_TRUE(frame->RunCommand(kit::kGpsStartStop));
    EXPECT_FALSE(frame->IsGpsRunning());
    EXPECT_TRUE(link.IsClosing());
    m_receiver.Write(Fix(9));
    uitest::Pump(std::chrono::milliseconds(1300));
    EXPECT_FALSE(link.IsClosing());
    EXPECT_EQ(link.Port(), nullptr);
    EXPECT_EQ(nmeatest::FileLines(pickup).size(), 5u);
    EXPECT_EQ(m_prompt->Count(), shown) << m_prompt->LastText();

    // Start, Stop and Start again before the close: the old port goes first.
    ASSERT_TRUE(frame->RunCommand(kit::kGpsStartStop));
    ASSERT_TRUE(frame->RunCommand(kit::kGpsStartStop));
    ASSERT_TRUE(frame->RunCommand(kit::kGpsStartStop));
    ASSERT_NE(link.Port(), nullptr);
    EXPECT_TRUE(link.Port()->IsOpen()) << m_prompt->LastText();
    m_receiver.Write(Fix(10));
    for (int i = 0; i < 100 && nmeatest::FileLines(pickup).size() < 6; ++i)
        uitest::Pump(std::chrono::milliseconds(20));
    ASSERT_EQ(nmeatest::FileLines(pickup).size(), 6u);
    // The receiver unplugged: told once, on the user-interface thread; the
    // link stopped and its port closed, as the command shows.
    m_receiver.CloseDevice();
    for (int i = 0; i < 100 && m_prompt->Count() == shown; ++i)
        uitest::Pump(std::chrono::milliseconds(20));
    uitest::Pump(std::chrono::milliseconds(200));
    ASSERT_EQ(m_prompt->Count(), shown + 1);
    EXPECT_NE(m_prompt->LastText().find("was closed or unplugged"), std::string::npos);
    EXPECT_NE(m_prompt->LastText().find(gps::kLinkStopped), std::string::npos);
    EXPECT_FALSE(frame->IsGpsRunning());
    EXPECT_FALSE(link.IsRunning());
    EXPECT_TRUE(link.IsLost());
    EXPECT_EQ(link.Port(), nullptr);
    wxUpdateUIEvent state(kit::kGpsStartStop);
    frame->ProcessWindowEvent(state);
    EXPECT_FALSE(state.GetChecked());

    // Plugged in again: one Start opens the new device, and its fixes come.
    ptytest::PtyPair replugged;
    ASSERT_TRUE(replugged.Open());
    PlugInAt(replugged);
    ASSERT_TRUE(frame->RunCommand(kit::kGpsStartStop));
    EXPECT_TRUE(frame->IsGpsRunning());
    ASSERT_NE(link.Port(), nullptr);
    EXPECT_TRUE(link.Port()->IsOpen()) << m_prompt->LastText();
    ASSERT_TRUE(replugged.Write(Fix(11)));
    for (int i = 0; i < 100 && nmeatest::FileLines(pickup).size() < 7; ++i)
        uitest::Pump(std::chrono::milliseconds(20));
    EXPECT_EQ(nmeatest::FileLines(pickup).size(), 7u);
    EXPECT_FALSE(link.IsLost());
    EXPECT_EQ(m_prompt->Count(), shown + 1) << m_prompt->LastText();
    ASSERT_TRUE(frame->RunCommand(kit::kGpsStartStop));
    EXPECT_FALSE(frame->IsGpsRunning());
}

// A box the link opens (here: the receiver went silent, on the link's own
// clock) stays open while the receiver goes on: the poll takes its fixes
// meanwhile, and the panes come back before the box is closed.
TEST_F(GpsLinkUi, TheLinkPollsOnWhileItsMessageIsOpen)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    gps::CReceiverLink& link = frame->GetReceiverLink();
    double now = 1000;
    link.SetClock([&] { return now; });
    const std::string pickup = m_jobs.Path("sample_storegps.csv");
    // A box that stays open (its own event loop) until the receiver's next
    // fix has been taken, or two seconds.
    struct OpenBox : platform::Prompt {
        using Prompt::Message;
        using Prompt::Question;
        void Message(const std::string& text) override
        {
            texts.push_back(text);
            const size_t before = nmeatest::FileLines(pickup).size();
            receiver->Write(Fix(40));
            for (int i = 0; i < 100 && nmeatest::FileLines(pickup).size() == before; ++i)
                uitest::Pump(std::chrono::milliseconds(20));
            takenWhileOpen = nmeatest::FileLines(pickup).size() > before;
            liveWhileOpen = !link->IsLost();
        }
        platform::Answer Question(const std::string&, platform::QuestionButtons,
                                  platform::Answer def) override
        {
            return def;
        }
        std::string pickup;
        ptytest::PtyPair* receiver = nullptr;
        gps::CReceiverLink* link = nullptr;
        std::vector<std::string> texts;
        bool takenWhileOpen = false, liveWhileOpen = false;
    };
    auto box = std::make_shared<OpenBox>();
    box->pickup = pickup;
    box->receiver = &m_receiver;
    box->link = &link;
    platform::SetCurrentPrompt(box);
    ASSERT_TRUE(frame->RunCommand(kit::kGpsStartStop));
    ASSERT_TRUE(m_receiver.Write(Fix(30)));
    for (int i = 0; i < 100 && nmeatest::FileLines(pickup).empty(); ++i)
        uitest::Pump(std::chrono::milliseconds(20));
    ASSERT_EQ(nmeatest::FileLines(pickup).size(), 1u);
    now += 5;
    for (int i = 0; i < 100 && box->texts.empty(); ++i) uitest::Pump(std::chrono::milliseconds(20));
    ASSERT_EQ(box->texts.size(), 1u);
    EXPECT_NE(box->texts[0].find("No position has come from the GPS receiver"), std::string::npos);
    EXPECT_TRUE(box->takenWhileOpen);
    EXPECT_TRUE(box->liveWhileOpen);
    ASSERT_TRUE(frame->RunCommand(kit::kGpsStartStop));
    platform::SetCurrentPrompt(m_prompt);
    link.SetClock(nullptr);
}

TEST_F(GpsLinkUi, PortSettingsDialogShowsTheStoredChoicesAndListsPortsMarkingTheBusyOnes)
{
    CMainFrame* frame = wxGetApp().GetMainFrame();
    // A made-up machine: COM1, a USB adapter and its stable name.
    const std::string root = m_jobs.Path("machine");
    fs::create_directories(root + "/dev/serial/by-id");
    fs::create_directories(root + "/sys/class/tty/ttyS0/device");
    std::ofstream(root + "/sys/class/tty/ttyS0/type") << "4\n";
    std::ofstream(root + "/dev/ttyS0") << "";
    std::ofstream(root + "/dev/ttyUSB0") << "";
    fs::create_symlink("../../ttyUSB0", root + "/dev/serial/by-id/usb-GPS-port0");
    gpsui::CCommdlg::SetDeviceFolders(root + "/dev/", root + "/sys/");

    gps::SerialSettings s;
    s.values = {10, 1, 2, 1, 1, 3};  // 115200, 8, odd, 2, hardware, COM4 (not there)
    {
        gpsui::CCommdlg dialog(frame, s, false);
        EXPECT_EQ(dialog.GetTitle(), "INPUT COMMUNICATION");
        EXPECT_EQ(dialog.GroupBox(gpsui::CCommdlg::kBaud)->GetStringSelection(), "115200");
        EXPECT_EQ(dialog.GroupBox(gpsui::CCommdlg::kDataBits)->GetStringSelection(), "8");
        EXPECT_EQ(dialog.GroupBox(gpsui::CCommdlg::kParity)->GetStringSelection(), "Odd");
        EXPECT_EQ(dialog.GroupBox(gpsui::CCommdlg::kStopBits)->GetStringSelection(), "2");
        EXPECT_EQ(dialog.GroupBox(gpsui::CCommdlg::kFlowControl)->GetStringSelection(), "Hardware");
        ASSERT_EQ(dialog.PortChoice()->GetCount(), 4u);
        EXPECT_EQ(dialog.PortChoice()->GetStringSelection(), "/dev/ttyS3 (COM4, not found)");
        EXPECT_EQ(dialog.GetSettings().values, s.values);

        // 230400 and no flow control on the USB adapter.
        dialog.GroupBox(gpsui::CCommdlg::kBaud)->SetSelection(11);
        dialog.GroupBox(gpsui::CCommdlg::kFlowControl)->SetSelection(2);
        dialog.PortChoice()->SetSelection(2);
        const gps::SerialSettings chosen = dialog.GetSettings();
        EXPECT_EQ(chosen.values[0], 11);
        EXPECT_EQ(chosen.values[4], 2);
        EXPECT_EQ(chosen.device, root + "/dev/ttyUSB0");

        // List Ports tries each port: a second adapter that another program
        // holds open is marked.
        ptytest::PtyPair held;
        ASSERT_TRUE(held.Open());
        ptytest::HeldByAnotherProcess other(held.Path());
        ASSERT_TRUE(other.Held());
        fs::create_symlink(held.Path(), root + "/dev/ttyUSB1");
        uitest::Press(dialog, gpsui::CCommdlg::kListPorts);
        EXPECT_EQ(m_prompt->LastText(),
                  "List of available COM ports\r\nComm port " + root +
                      "/dev/ttyS0 (COM1) found\r\nComm port " + root +
                      "/dev/ttyUSB0 found\r\nComm port " + root +
                      "/dev/ttyUSB1 found Not available - may already be in use\r\n"
                      "Comm port usb-GPS-port0 (ttyUSB0) found\r\n");
        dialog.Show();
        uitest::Pump(std::chrono::milliseconds(200));
        EXPECT_TRUE(uitest::SaveWindowShot(&dialog, "GpsPortSettings"));
    }
    gpsui::CCommdlg::SetDeviceFolders(root + "/none/", root + "/none/");
    gpsui::CCommdlg output(frame, gps::SerialSettings{}, true);
    EXPECT_EQ(output.GetTitle(), "Output Communications");
    // The defaults: 2400, 7 bits, even parity, one stop bit, XonXoff.
    EXPECT_EQ(output.GroupBox(gpsui::CCommdlg::kBaud)->GetStringSelection(), "2400");
    EXPECT_EQ(output.GroupBox(gpsui::CCommdlg::kDataBits)->GetStringSelection(), "7");
    EXPECT_EQ(output.GroupBox(gpsui::CCommdlg::kParity)->GetStringSelection(), "Even");
    EXPECT_EQ(output.GroupBox(gpsui::CCommdlg::kFlowControl)->GetStringSelection(), "XonXoff");
    output.OnListPorts();
    EXPECT_EQ(m_prompt->LastText(), "No serial comms ports found on the computer");
}

TEST_F(GpsLinkUi, MonitorListsWhatComesFilteredAndClosesASecondAfterOk)
{
    CMainFrame* frame = wxGetApp().GetMainFrame();
    bool checked = false;
    uitest::WhenModal([&](wxDialog* d) {
        auto* monitor = dynamic_cast<gpsui::CGpsUtilities*>(d);
        ASSERT_NE(monitor, nullptr);
        uitest::Press(d, gpsui::CGpsUtilities::kStart);
        ASSERT_TRUE(monitor->IsMonitoring());
        EXPECT_TRUE(monitor->Port()->IsOpen()) << m_prompt->LastText();
        monitor->FilterBox(gpsui::CGpsUtilities::kGsv)->SetValue(false);
        m_receiver.Write(Fix(0) + nmeatest::Gsv("GP", 1, 1, 1, {{3, 40}}) +
                         nmeatest::Gsv("GN", 1, 1, 1, {{3, 40}}) + nmeatest::Rmc("GN") +
                         "$GPGGA,1,2");
        uitest::Pump(std::chrono::milliseconds(1300));
        wxListBox* list = monitor->SentenceList();
        ASSERT_EQ(list->GetCount(), 2u);
        EXPECT_TRUE(list->GetString(0).StartsWith("$GPGGA,123519.00,3500.000000,S"));
        EXPECT_TRUE(list->GetString(1).StartsWith("$GNRMC"));
        EXPECT_EQ(monitor->StatusText()->GetLabel(), gpsui::kOnLine);
        // The rest of the split sentence comes with the next second.
        m_receiver.Write(",3*00\r\n");
        uitest::Pump(std::chrono::milliseconds(1100));
        EXPECT_EQ(list->GetCount(), 3u);
        EXPECT_TRUE(uitest::SaveWindowShot(d, "GpsMonitor"));
        // OK while monitoring: the port closes, then the dialog ends.
        uitest::Press(d, wxID_OK);
        EXPECT_EQ(monitor->StatusText()->GetLabel(), gpsui::kTurningOff);
        EXPECT_TRUE(d->IsModal());
        checked = true;
    });
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(frame->RunCommand(kit::kGpsUtilities));
    EXPECT_TRUE(checked);
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));

    // While the receiver link holds the port the monitor cannot have it.
    ASSERT_TRUE(frame->RunCommand(kit::kGpsStartStop));
    uitest::WhenModal([&](wxDialog* d) {
        auto* monitor = dynamic_cast<gpsui::CGpsUtilities*>(d);
        uitest::Press(d, gpsui::CGpsUtilities::kStart);
        EXPECT_NE(m_prompt->LastText().find("in use"), std::string::npos) << m_prompt->LastText();
        uitest::Pump(std::chrono::milliseconds(1100));
        EXPECT_EQ(monitor->StatusText()->GetLabel(), gpsui::kNoComms);
        uitest::Press(d, wxID_CANCEL);
    });
    ASSERT_TRUE(frame->RunCommand(kit::kGpsUtilities));
    ASSERT_TRUE(frame->RunCommand(kit::kGpsStartStop));
}

TEST_F(GpsLinkUi, MonitorsWatchdogTellsOnceWhenNothingComes)
{
    CMainFrame* frame = wxGetApp().GetMainFrame();
    const size_t shown = m_prompt->Count();
    bool checked = false;
    uitest::WhenModal([&](wxDialog* d) {
        auto* monitor = dynamic_cast<gpsui::CGpsUtilities*>(d);
        ASSERT_NE(monitor, nullptr);
        uitest::Press(d, gpsui::CGpsUtilities::kStart);
        ASSERT_TRUE(monitor->Port()->IsOpen()) << m_prompt->LastText();
        // A step that finds nothing sets the watchdog going; its five
        // seconds are played here by its timer's event.
        for (int i = 0; i < 100 && !monitor->IsWatching(); ++i)
            uitest::Pump(std::chrono::milliseconds(20));
        ASSERT_TRUE(monitor->IsWatching());
        wxTimer watchdog(monitor, gpsui::CGpsUtilities::kWatchdogTimer);
        const auto timeUp = [&] {
            wxTimerEvent up(watchdog);
            monitor->ProcessWindowEvent(up);
        };
        timeUp();
        ASSERT_EQ(m_prompt->Count(), shown + 1);
        EXPECT_EQ(m_prompt->LastText(), "timeout looking for data");
        // Told once: not again while nothing comes.
        timeUp();
        uitest::Pump(std::chrono::milliseconds(1100));
        EXPECT_FALSE(monitor->IsWatching());
        EXPECT_EQ(m_prompt->Count(), shown + 1);
        // Data came: the watchdog watches again once it stops.
        m_receiver.Write(Fix(0));
        for (int i = 0; i < 150 && monitor->SentenceList()->GetCount() == 0; ++i)
            uitest::Pump(std::chrono::milliseconds(20));
        ASSERT_EQ(monitor->SentenceList()->GetCount(), 1u);
        for (int i = 0; i < 150 && !monitor->IsWatching(); ++i)
            uitest::Pump(std::chrono::milliseconds(20));
        ASSERT_TRUE(monitor->IsWatching());
        timeUp();
        EXPECT_EQ(m_prompt->Count(), shown + 2);
        // Stopped, it watches no more.
        uitest::Press(d, gpsui::CGpsUtilities::kStop);
        EXPECT_FALSE(monitor->IsWatching());
        uitest::Pump(std::chrono::milliseconds(1100));
        uitest::Press(d, wxID_CANCEL);
        checked = true;
    });
    ASSERT_TRUE(frame->RunCommand(kit::kGpsUtilities));
    EXPECT_TRUE(checked);
}

TEST_F(GpsLinkUi, HeightDepthOpensTheReadoutAndTheOutputPortAndClosesBoth)
{
    CBrantlowView* plan = OpenSample();
    ASSERT_NE(plan, nullptr);
    wxView* view = plan;  // readouts are kept by the framework's view
    const kit::Context context = ContextOf(plan);
    const size_t shown = m_prompt->Count();
    ASSERT_TRUE(kit::IsEnabled(gpsui::kHeightDepthCommand, context));
    ASSERT_TRUE(kit::Run(gpsui::kHeightDepthCommand, context));
    gpsui::CJohnDeereElev* readout = gpsui::ReadoutOf(view);
    ASSERT_NE(readout, nullptr);
    EXPECT_TRUE(readout->IsShown());
    EXPECT_FALSE(readout->HasFlag(wxSTAY_ON_TOP));
    // Nothing shown before the first fix.
    EXPECT_EQ(readout->DifferenceCtrl()->GetValue(), "");
    ASSERT_TRUE(gps::SecondPort().IsOpen()) << m_prompt->LastText();
    platform::SerialParams got;
    ASSERT_TRUE(platform::ReadTerminalParams(m_equipment.Terminal(), got));
    EXPECT_EQ(got.baud, 9600);

    // What the fix handling gives it: the receiver 1.25 below the design.
    ASSERT_TRUE(gps::FeedHeightReadout(view, 112.25, 111.0, 0));
    EXPECT_EQ(readout->DifferenceCtrl()->GetValue(), "1.250");
    EXPECT_TRUE(readout->FindWindow(gpsui::CJohnDeereElev::kUpLit)->IsEnabled());
    EXPECT_FALSE(readout->FindWindow(gpsui::CJohnDeereElev::kDownLit)->IsEnabled());
    EXPECT_EQ(readout->LineText()->GetLabel(), "112.250,1.250");
    EXPECT_EQ(m_equipment.Read(17), "112.250,111.000\r\n");
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(uitest::SaveWindowShot(readout, "GpsHeightDepthReadout"));
    // Off the design surface: "null" in the readout and on the line.
    ASSERT_TRUE(gps::FeedHeightReadout(view, 1e15, 111.0, 0));
    EXPECT_EQ(readout->DifferenceCtrl()->GetValue(), "null");
    EXPECT_EQ(readout->LineText()->GetLabel(), "-999.900,-999.900");
    EXPECT_EQ(m_equipment.Read(14), "null,111.000\r\n");

    // The command again closes window and port.
    ASSERT_TRUE(kit::Run(gpsui::kHeightDepthCommand, context));
    EXPECT_EQ(gpsui::ReadoutOf(view), nullptr);
    EXPECT_FALSE(gps::SecondPort().IsOpen());
    EXPECT_FALSE(gps::FeedHeightReadout(view, 112.25, 111.0, 0));
    uitest::Pump();

    // So does the window's close box.
    ASSERT_TRUE(kit::Run(gpsui::kHeightDepthCommand, context));
    readout = gpsui::ReadoutOf(view);
    ASSERT_NE(readout, nullptr);
    ASSERT_TRUE(gps::SecondPort().IsOpen());
    readout->Close();
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_EQ(gpsui::ReadoutOf(view), nullptr);
    EXPECT_FALSE(gps::SecondPort().IsOpen());
    EXPECT_EQ(m_prompt->Count(), shown) << m_prompt->LastText();
}
