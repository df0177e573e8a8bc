// GPS guidance in the running program: the recorded field run replayed
// through a pseudo-terminal into the sample job's plan view (points, codes,
// the log, the pickup file, the saves and the guidance windows), the GPS
// pane's layouts, the feedback pane, the GPS options, the stake-out line and
// the cut/fill readout.
#include "tests/ui/PlanSampleViewTest.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/Ddx.h"
#include "core/Units.h"
#include "gps/FixHandler.h"
#include "gps/GpsFiles.h"
#include "gps/HeightOutput.h"
#include "gps/ReceiverLink.h"
#include "gps/StakeOut.h"
#include "gps/ui/GpsDrawings.h"
#include "gps/ui/GpsFeedBackView.h"
#include "gps/ui/GpsGuidanceDialogs.h"
#include "gps/ui/GpsOptionsDlg.h"
#include "gps/ui/GpsParamsView.h"
#include "gps/ui/JohnDeereElev.h"
#include "planview/ui/GpsCodeDialog.h"
#include "platform/Serial.h"
#include "gps/GpsSettings.h"
#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/PropGridItems.h"
#include "kit/ui/ShellIds.h"
#include "tests/support/NmeaRun.h"
#include "tests/support/NmeaWriter.h"
#include "tests/support/PtyPair.h"
#include "tests/ui/DialogDriving.h"

namespace fs = std::filesystem;
using gpsui::CGPSParamsView;

namespace {

class GpsGuidanceUi : public PlanSampleViewTest {
protected:
    void BeforeStartUp() override
    {
        // The program's GPS panes.
        CMainFrame::RegisterPaneFactory(kit::kGpsPane, gpsui::MakeGpsParamsPane);
        CMainFrame::RegisterPaneFactory(kit::kGpsSignalPane, gpsui::MakeGpsFeedbackPane);
        ASSERT_TRUE(m_receiver.Open());
        ASSERT_TRUE(m_equipment.Open());
        gps::SerialSettings receiver;
        receiver.values = {10, 1, 0, 0, 2, 0};  // 115200 8N1, no flow control
        receiver.device = m_receiver.Path();
        gps::WriteSerialSettings("Comms1", receiver);
        gps::SerialSettings equipment;
        equipment.values = {6, 1, 0, 0, 2, 0};
        equipment.device = m_equipment.Path();
        gps::WriteSerialSettings("Comms2", equipment);
        platform::Settings& s = platform::CurrentSettings();
        s.SetString("GPS", "AntennaHeight", "   2.000");
        s.SetInt("GPS", "StopRecordingIfNotRTK", 1);
        s.SetInt("GPS", "PositionChange", 1);
        s.SetString("GPS", "PositionChangeValueS", "1.000");
        gps::CGpsFixHandler::ResetRecordingMemory();
    }
    void BeforeShutDown() override
    {
        if (CMainFrame* frame = wxGetApp().GetMainFrame())
            frame->GetReceiverLink().SetClock(nullptr);
        gps::CGpsFixHandler::SetClock(nullptr);
        CMainFrame::RegisterPaneFactory(kit::kGpsPane, nullptr);
        CMainFrame::RegisterPaneFactory(kit::kGpsSignalPane, nullptr);
    }
    // The 40-hectare sample field (samples/field.csv) the run drives over,
    // opened as after its import.
    CBrantlowView* OpenField()
    {
        const std::string path = m_jobs.SampleJob("field.qrvdat", "field.csv");
        documentui::SetImportPendingFile([](wxWindow*, CBrantlowDocument&) { return 1; });
        return OpenJobView(path, 2);
    }
    CGPSParamsView* Pane() const
    {
        return dynamic_cast<CGPSParamsView*>(wxGetApp().GetMainFrame()->GetPane(kit::kGpsPane));
    }
    gpsui::CGPSFeedBackView* Feedback() const
    {
        return dynamic_cast<gpsui::CGPSFeedBackView*>(
            wxGetApp().GetMainFrame()->GetPane(kit::kGpsSignalPane));
    }
    // The points the job file on disk holds now (read from a copy).
    static int PointsOnDisk(const std::string& job, const std::string& copy)
    {
        std::error_code ec;
        fs::copy_file(job, copy, fs::copy_options::overwrite_existing, ec);
        if (ec) return -1;
        CBrantlowDoc doc;
        if (!doc.OnOpenDocument(copy)) return -1;
        return doc.m_points.GetCount();
    }

    ptytest::PtyPair m_receiver;
    ptytest::PtyPair m_equipment;
};

// The screen as the X server holds it now (ImageMagick's import; the
// screen DC of the toolkit keeps its first picture), in the screenshot folder.
bool ScreenShot(const std::string& name)
{
    fs::create_directories(BRANTLOW_SCREENSHOT_DIR);
    const std::string command = std::string("import -window root '") + BRANTLOW_SCREENSHOT_DIR +
                                "/" + name + ".png' 2>/dev/null";
    return std::system(command.c_str()) == 0 || uitest::SaveScreenshot(name);
}

// One pickup line as the fix handling reads it.
gps::FixTextFields Fields(std::string line)
{
    if (!line.empty() && line.back() == '\r') line.pop_back();
    gps::FixTextFields f;
    EXPECT_TRUE(gps::ParseFixText(line, f)) << line;
    return f;
}

wxString Value(wxWindow* w, int id)
{
    auto* text = dynamic_cast<wxTextCtrl*>(w->FindWindow(id));
    return text ? text->GetValue() : wxString();
}

}  // namespace

// The run at twenty times its pace, the distance rule (1 m) with "Stop
// recording if not RTK" and "Stop recording if alarm", the code "ROW": every
// fix reaches the pickup file, the points are exactly those the rules take
// from them, the log holds each, the job on disk was saved at every 200th,
// and the guidance windows show the last position's figures.
TEST_F(GpsGuidanceUi, FieldRunRecordsTheRulesPointsWithLogPickupAndSaves)
{
    CBrantlowView* view = OpenField();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    CBrantlowDoc& job = *view->GetJob();
    const int before = job.m_points.GetCount();
    const std::int32_t highest = job.m_points.GetHighestNumber();
    const std::string jobPath = job.GetPathName();
    const int onDiskBefore = PointsOnDisk(jobPath, m_jobs.Path("look.qrvdat"));
    ASSERT_EQ(onDiskBefore, before);
    const nmearun::Run run = nmearun::Make(m_jobs.Path("field-run.nmea"));
    ASSERT_FALSE(run.lines.empty()) << "tools/make-nmea-run.py did not run";

    // The code of the points, as the operator sets it.
    uitest::WhenModal([&](wxDialog* d) {
        uitest::Type(d, planviewui::CGpsCode::IDC_CODE, "ROW");
        uitest::Press(d, wxID_OK);
    });
    ASSERT_TRUE(view->RunViewCommand(CBrantlowView::kCmdGpsSetCode));
    ASSERT_EQ(view->GetGpsFix().PointCode(), "ROW");
    // The guidance windows: cut/fill, stake-out from BM1 towards BM2, the
    // height/depth readout with its output port.
    const kit::Context context = ContextOf(view);
    ASSERT_TRUE(kit::Run(gpsui::kCutFillCommand, context));
    ASSERT_TRUE(kit::Run(gpsui::kStakeOutLineCommand, context));
    gpsui::CGpsStakeOutLine* stakeOut = gpsui::StakeOutLineOf(view);
    ASSERT_NE(stakeOut, nullptr);
    uitest::Type(stakeOut, gpsui::CGpsStakeOutLine::IDC_PT1, "1");
    uitest::Type(stakeOut, gpsui::CGpsStakeOutLine::IDC_PT2, "2");
    uitest::Type(stakeOut, gpsui::CGpsStakeOutLine::IDC_DISTANCE, "100");
    uitest::Type(stakeOut, gpsui::CGpsStakeOutLine::IDC_OFFSET, "10");
    ASSERT_TRUE(kit::Run(gpsui::kHeightDepthCommand, context));
    frame->ShowPane(kit::kGpsPane);
    Pane()->SetMode(CGPSParamsView::kValues);

    ASSERT_TRUE(frame->RunCommand(kit::kGpsStartStop));
    ASSERT_NE(frame->GetReceiverLink().Port(), nullptr);
    ASSERT_TRUE(frame->GetReceiverLink().Port()->IsOpen()) << m_prompt->LastText();

    // Replay at twenty times the pace; screenshots along the way.
    // A pass that holds the program up (the saves) lets the run wait rather
    // than rush in (a receiver sends at its own pace, never faster).
    constexpr double kPace = 20.0;
    constexpr double kMostPerStep = 0.5;  // seconds of the run
    auto last = std::chrono::steady_clock::now();
    double virtualNow = 0;
    size_t next = 0;
    const std::pair<double, const char*> shots[] = {{30, "gps-run-plan-rtk"},
                                                    {50, "gps-run-signal"},
                                                    {108, "gps-run-dgps-stopped"},
                                                    {203, "gps-run-four-satellites"}};
    size_t shot = 0;
    std::string equipment;
    while (next < run.lines.size()) {
        const auto now = std::chrono::steady_clock::now();
        virtualNow +=
            std::min(kMostPerStep, std::chrono::duration<double>(now - last).count() * kPace);
        last = now;
        std::string chunk;
        for (; next < run.lines.size() && run.lines[next].t <= virtualNow; ++next)
            chunk += run.lines[next].bytes;
        if (!chunk.empty()) {
            ASSERT_TRUE(m_receiver.Write(chunk));
        }
        // The equipment on the output port takes its lines.
        equipment += m_equipment.Read(1 << 16, std::chrono::milliseconds(1));
        if (shot < std::size(shots) && virtualNow >= shots[shot].first) {
            // The run waits a moment for the picture, as the program draws
            // when it has caught up.
            Pane()->SetMode(shot == 1 ? CGPSParamsView::kSignal : CGPSParamsView::kValues);
            uitest::Pump(std::chrono::milliseconds(400));
            last = std::chrono::steady_clock::now();
            EXPECT_TRUE(ScreenShot(shots[shot].second));
            ++shot;
        }
        uitest::Pump(std::chrono::milliseconds(20));
    }
    // Every fix the receiver sent with a position reaches the pickup file.
    size_t good = 0;
    for (const nmearun::Fix& f : run.fixes) good += f.Good() ? 1 : 0;
    const std::string pickupPath = gps::PickupPath(job);
    for (int i = 0; i < 200 && nmeatest::FileLines(pickupPath).size() < good; ++i)
        uitest::Pump(std::chrono::milliseconds(25));
    uitest::Pump(std::chrono::milliseconds(100));
    const std::vector<std::string> pickup = nmeatest::FileLines(pickupPath);
    EXPECT_EQ(frame->GetReceiverLink().DroppedFixes(), 0u);
    ASSERT_EQ(pickup.size(), good);
    EXPECT_TRUE(ScreenShot("gps-run-end"));

    // The points the rules take from those fixes: RTK, more than four
    // satellites, at least 1 from the last point.
    std::vector<gps::FixTextFields> expected;
    double lastE = 1e15, lastN = 1e15;
    for (const std::string& line : pickup) {
        const gps::FixTextFields f = Fields(line);
        const bool rtk = gps::IsRtkFix(f.fixName);
        if (lastE < 1e10 && std::hypot(f.easting - lastE, f.northing - lastN) < 1.0) continue;
        if (!rtk || f.satellites <= 4 || f.hdop > 3.0) continue;
        expected.push_back(f);
        lastE = f.easting;
        lastN = f.northing;
    }
    const int recorded = job.m_points.GetCount() - before;
    ASSERT_EQ(recorded, static_cast<int>(expected.size()));
    ASSERT_GE(recorded, 400);
    const std::vector<std::string> log = nmeatest::FileLines(gps::GpsLogPath(job));
    ASSERT_EQ(log.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const std::int32_t at = job.m_points.FindPoint(highest + 1 + static_cast<int>(i));
        ASSERT_GE(at, 0);
        EXPECT_DOUBLE_EQ(job.m_points.GetX(at), expected[i].easting);
        EXPECT_DOUBLE_EQ(job.m_points.GetY(at), expected[i].northing);
        EXPECT_NEAR(job.m_points.GetHeight(at), expected[i].height, 1e-3);
        EXPECT_EQ(job.m_points.GetCode(at), "ROW");
        double e = 0, n = 0;
        ASSERT_EQ(std::sscanf(log[i].c_str(), "%lf,%lf", &e, &n), 2);
        EXPECT_NEAR(e, expected[i].easting, 5e-4);
        EXPECT_NEAR(n, expected[i].northing, 5e-4);
    }
    // Saved at every 200th point: the job on disk holds them.
    EXPECT_EQ(PointsOnDisk(jobPath, m_jobs.Path("look.qrvdat")), before + recorded / 200 * 200);

    // The guidance windows show the last position's figures.
    gps::CGpsFixHandler& fix = view->GetGpsFix();
    const double east = fix.East(), north = fix.North(), height = fix.Height();
    FormTri* model = surface::GetWorkingModel(job);
    ASSERT_NE(model, nullptr);
    const double design = model->HeightAt(east, north);
    ASSERT_LT(std::fabs(design), 1e10);
    gpsui::Cgpscutfill* cutFill = gpsui::CutFillReadoutOf(view);
    ASSERT_NE(cutFill, nullptr);
    EXPECT_NEAR(cutFill->GetValue(), height - design, 1e-9);
    const gps::StakeOutLineResult so =
        gps::StakeOutBetweenPoints(job.m_points, 1, 2, 100, 10, east, north);
    ASSERT_TRUE(so.ok);
    std::string distance;
    double d = so.distance;
    DDX_Distance(core::DdxDirection::ToText, distance, d, 0, 0, 3);
    EXPECT_EQ(stakeOut->Output(gpsui::CGpsStakeOutLine::IDC_TO_TARGET),
              wxString::FromUTF8(distance).Strip(wxString::both).utf8_string());
    EXPECT_NEAR(stakeOut->GetCompass()->GetAngle(), so.needle, 1e-12);
    const std::string line = gps::SecondPortLine(design, height, 0);
    const std::string sent = equipment + m_equipment.Read(1 << 16, std::chrono::milliseconds(200));
    ASSERT_GE(sent.size(), line.size());
    EXPECT_EQ(sent.substr(sent.size() - line.size()), line);
    // The position on the plan (the cross) and in the panes.
    EXPECT_DOUBLE_EQ(view->m_markedPosition[0], east);
    EXPECT_DOUBLE_EQ(view->m_markedPosition[1], north);
    EXPECT_EQ(Pane()->GetValue("East"), wxString::Format("%12.3f", east).utf8_string());
    EXPECT_EQ(Pane()->GetValue("Cut Fill"),
              wxString::Format("%.3f", height - design).utf8_string());
    gpsui::CMyColorButton* type = Feedback()->FieldAt(gpsui::CGPSFeedBackView::kFixType);
    EXPECT_EQ(type->GetText(), "RTK fixed");
    EXPECT_EQ(type->GetColour(), wxColour(0, 255, 0));
    EXPECT_EQ(Feedback()->FieldAt(gpsui::CGPSFeedBackView::kSatellites)->GetText(),
              "Satellites: 13");
    EXPECT_TRUE(uitest::SaveWindowShot(cutFill, "gps-run-cut-fill"));
    EXPECT_TRUE(uitest::SaveWindowShot(stakeOut, "gps-run-stake-out-line"));
    // Stopped, the feedback pane goes (the plan then forgets the mark).
    ASSERT_TRUE(frame->RunCommand(kit::kGpsStartStop));
    EXPECT_FALSE(frame->IsPaneShown(kit::kGpsSignalPane));
}

// The run's first seconds, then the receiver falls silent for five seconds
// (on the link's own clock, in the test's hands): every readout shows the
// lost state, nothing is recorded, the user is told once; the first new fix
// brings it all back.
TEST_F(GpsGuidanceUi, AReceiverFallingSilentIsShownLostUntilItsNextFix)
{
    CBrantlowView* view = OpenField();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    gps::CReceiverLink& link = frame->GetReceiverLink();
    CBrantlowDoc& job = *view->GetJob();
    const nmearun::Run run = nmearun::Make(m_jobs.Path("field-run.nmea"));
    ASSERT_FALSE(run.lines.empty()) << "tools/make-nmea-run.py did not run";
    double now = 1000;
    link.SetClock([&] { return now; });
    const kit::Context context = ContextOf(view);
    ASSERT_TRUE(kit::Run(gpsui::kCutFillCommand, context));
    ASSERT_TRUE(kit::Run(gpsui::kStakeOutLineCommand, context));
    ASSERT_TRUE(kit::Run(gpsui::kHeightDepthCommand, context));
    gpsui::Cgpscutfill* cutFill = gpsui::CutFillReadoutOf(view);
    gpsui::CGpsStakeOutLine* stakeOut = gpsui::StakeOutLineOf(view);
    gpsui::CJohnDeereElev* height = gpsui::ReadoutOf(view);
    ASSERT_TRUE(cutFill && stakeOut && height);
    frame->ShowPane(kit::kGpsPane);
    Pane()->SetMode(CGPSParamsView::kValues);
    ASSERT_TRUE(frame->RunCommand(kit::kGpsStartStop));
    ASSERT_TRUE(link.Port() && link.Port()->IsOpen()) << m_prompt->LastText();
    const size_t shown = m_prompt->Count();
    using S = gpsui::CGpsStakeOutLine;
    gpsui::CMyColorButton* type = Feedback()->FieldAt(gpsui::CGPSFeedBackView::kFixType);
    // The run's seconds from `from` to `to`, sent at once; back once the
    // pickup file holds their fixes.
    const auto send = [&](double from, double to) {
        std::string bytes;
        size_t fixes = 0;
        for (const nmearun::Line& l : run.lines)
            if (l.t >= from && l.t < to) bytes += l.bytes;
        for (const nmearun::Fix& f : run.fixes) fixes += f.t >= from && f.t < to && f.Good();
        const size_t before = nmeatest::FileLines(gps::PickupPath(job)).size();
        ASSERT_TRUE(m_receiver.Write(bytes));
        for (int i = 0;
             i < 200 && nmeatest::FileLines(gps::PickupPath(job)).size() < before + fixes; ++i)
            uitest::Pump(std::chrono::milliseconds(20));
        ASSERT_EQ(nmeatest::FileLines(gps::PickupPath(job)).size(), before + fixes);
        uitest::Pump(std::chrono::milliseconds(100));
    };
    const auto expectLive = [&] {
        EXPECT_EQ(type->GetText(), "RTK fixed");
        EXPECT_EQ(type->GetColour(), wxColour(0, 255, 0));
        EXPECT_NE(Pane()->GetValue("East"), "");
        EXPECT_NE(Pane()->GetValue("Cut Fill"), "");
        EXPECT_NE(cutFill->ValueCtrl()->GetValue(), "");
        EXPECT_NE(stakeOut->Output(S::IDC_TO_TARGET), "");
        EXPECT_NE(height->DifferenceCtrl()->GetValue(), "");
        EXPECT_NE(Bar().GetPaneText(1), "");
        EXPECT_FALSE(link.IsLost());
    };
    send(0, 15);
    const int recorded = job.m_points.GetCount();
    expectLive();
    EXPECT_TRUE(ScreenShot("gps-live"));

    // Five seconds without a word from the receiver.
    now += 5;
    for (int i = 0; i < 100 && type->GetText() != gps::kReceiverLost; ++i)
        uitest::Pump(std::chrono::milliseconds(20));
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_EQ(type->GetText(), gps::kReceiverLost);
    EXPECT_EQ(type->GetColour(), wxColour(255, 0, 0));
    EXPECT_TRUE(link.IsLost());
    for (const char* item : {"East", "North", "Height", "Cut Fill", "Dsn Ht"})
        EXPECT_EQ(Pane()->GetValue(item), "") << item;
    EXPECT_EQ(cutFill->ValueCtrl()->GetValue(), "");
    for (int id : {S::IDC_BEARING, S::IDC_TO_TARGET, S::IDC_CHAINAGE, S::IDC_ACROSS})
        EXPECT_EQ(stakeOut->Output(id), "") << id;
    EXPECT_EQ(stakeOut->GetCompass()->GetAngle(), gpsui::CCompass::kNoAngle);
    EXPECT_EQ(height->DifferenceCtrl()->GetValue(), "");
    for (int pane = 1; pane <= 3; ++pane) EXPECT_EQ(Bar().GetPaneText(pane), "") << pane;
    EXPECT_EQ(Bar().GetMessageText(), "No GPS position (Receiver lost): recording paused");
    ASSERT_EQ(m_prompt->Count(), shown + 1);
    EXPECT_NE(m_prompt->LastText().find("No position has come from the GPS receiver"),
              std::string::npos)
        << m_prompt->LastText();
    EXPECT_TRUE(ScreenShot("gps-lost"));
    // Silent on: told once, nothing recorded.
    now += 10;
    uitest::Pump(std::chrono::milliseconds(300));
    EXPECT_EQ(m_prompt->Count(), shown + 1);
    EXPECT_EQ(job.m_points.GetCount(), recorded);

    // The first new fix brings everything back, and recording goes on.
    send(15, 25);
    expectLive();
    EXPECT_GT(job.m_points.GetCount(), recorded);
    EXPECT_EQ(m_prompt->Count(), shown + 1) << m_prompt->LastText();
    ASSERT_TRUE(frame->RunCommand(kit::kGpsStartStop));
}

TEST_F(GpsGuidanceUi, GpsPaneLayoutsAndItsCommands)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    frame->ShowPane(kit::kGpsPane);
    uitest::Pump();
    CGPSParamsView* pane = Pane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetMode(), CGPSParamsView::kButtons);
    EXPECT_EQ(pane->GetValue("Status1"), "Stopped");
    // Five rows, two columns, the right column beside the left.
    wxButton* utilities = pane->Button(32852);
    wxButton* options = pane->Button(133);
    wxButton* line = pane->Button(32933);
    ASSERT_TRUE(utilities && options && line);
    EXPECT_TRUE(utilities->IsShown());
    EXPECT_EQ(utilities->GetPosition().y, options->GetPosition().y);
    EXPECT_GT(options->GetPosition().x, utilities->GetPosition().x + utilities->GetSize().x);
    EXPECT_GT(line->GetPosition().y, utilities->GetPosition().y + 3 * utilities->GetSize().y);
    EXPECT_TRUE(uitest::SaveWindowShot(pane, "gps-pane-buttons"));

    // The toolbar picks the layouts; its numbers stay in the pane.
    auto tool = [&](int id) {
        wxCommandEvent e(wxEVT_TOOL, pane->ToolId(id));
        e.SetEventObject(pane->GetToolBar());
        pane->GetToolBar()->GetEventHandler()->ProcessEvent(e);
    };
    tool(CGPSParamsView::kToolSignal);
    EXPECT_EQ(pane->GetMode(), CGPSParamsView::kSignal);
    const int prns[16] = {2, 5, 12, 66};
    const double snr[16] = {41, 35.8, 120, 20};
    pane->SetSignalStrengths(prns, snr, 16);
    EXPECT_EQ(pane->Bar(0)->m_nLabel, 2);
    EXPECT_EQ(pane->Bar(1)->m_nPercentage, 35);
    EXPECT_EQ(pane->Bar(2)->m_nPercentage, 100);
    uitest::Pump();
    EXPECT_TRUE(uitest::SaveWindowShot(pane, "gps-pane-signal"));
    tool(CGPSParamsView::kToolValues);
    EXPECT_EQ(pane->GetMode(), CGPSParamsView::kValues);
    pane->SetSignalStrengths(prns, snr, 0);  // not in the signal layout: the bars stay
    EXPECT_EQ(pane->Bar(0)->m_nLabel, 2);
    tool(CGPSParamsView::kToolButtons);
    EXPECT_EQ(pane->GetMode(), CGPSParamsView::kButtons);

    // While the pane is shown, 135 and 136 switch its layout...
    ASSERT_TRUE(frame->RunCommand(gpsui::kCutFillCommand));
    EXPECT_EQ(pane->GetMode(), CGPSParamsView::kCutFillMode);
    EXPECT_EQ(gpsui::CutFillReadoutOf(view), nullptr);
    ASSERT_TRUE(frame->RunCommand(136));
    EXPECT_EQ(pane->GetMode(), CGPSParamsView::kStakeOut);
    // ... and otherwise reach the plan view: the readout, the stake-out pane.
    frame->ShowPane(kit::kFieldPane);
    ASSERT_TRUE(frame->RunCommand(gpsui::kCutFillCommand));
    EXPECT_NE(gpsui::CutFillReadoutOf(view), nullptr);
    ASSERT_TRUE(frame->RunCommand(gpsui::kCutFillCommand));
    EXPECT_EQ(gpsui::CutFillReadoutOf(view), nullptr);
    pane->SetMode(CGPSParamsView::kButtons);
    ASSERT_TRUE(frame->RunCommand(136));
    EXPECT_TRUE(frame->IsPaneShown(kit::kGpsPane));
    EXPECT_EQ(pane->GetMode(), CGPSParamsView::kStakeOut);

    // Stake-out to BM1 from a position 30 east and 40 north of it.
    CBrantlowDoc& job = *view->GetJob();
    const std::int32_t bm1 = job.m_points.FindPoint(1);
    const double x = job.m_points.GetX(bm1), y = job.m_points.GetY(bm1);
    pane->SetStakeOutPoint(1);
    pane->SetEast(wxString::Format("%12.3f", x + 30).utf8_string());
    pane->SetNorth(wxString::Format("%12.3f", y + 40).utf8_string());
    EXPECT_EQ(pane->GetValue("Distance"), "50.000");
    EXPECT_EQ(pane->GetValue("Bearing"),
              wxString::Format("%.4f", 180 + 36.869897645844).utf8_string());
    EXPECT_NEAR(pane->GetCompass()->GetAngle(), std::atan2(-30.0, -40.0) + 2 * M_PI, 1e-9);
    uitest::Pump();
    EXPECT_TRUE(uitest::SaveWindowShot(pane, "gps-pane-stake-out"));
    // Point 0: nothing is worked out.
    pane->SetStakeOutPoint(0);
    pane->SetNorth(wxString::Format("%12.3f", y + 80).utf8_string());
    EXPECT_EQ(pane->GetValue("Distance"), "50.000");

    // Cut/fill over the field, and off it: no value and no triangle lit.
    pane->SetMode(CGPSParamsView::kCutFillMode);
    FormTri* model = surface::GetWorkingModel(job);
    ASSERT_NE(model, nullptr);
    ASSERT_GT(model->GetTriangleCount(), 100);
    const double e = (job.m_points.GetMinX() + job.m_points.GetMaxX()) / 2;
    const double n = (job.m_points.GetMinY() + job.m_points.GetMaxY()) / 2;
    const double design = model->HeightAt(e, n);
    ASSERT_LT(std::fabs(design), 1e10) << e << " " << n << " " << model->GetTriangleCount();
    pane->SetEast(wxString::Format("%12.3f", e).utf8_string());
    pane->SetNorth(wxString::Format("%12.3f", n).utf8_string());
    pane->SetHeight(wxString::Format("%12.3f", design + 0.25).utf8_string());
    EXPECT_EQ(pane->GetValue("Dsn Ht"), wxString::Format("%.3f", design).utf8_string());
    EXPECT_EQ(pane->GetValue("Cut Fill"), "0.250");
    EXPECT_TRUE(pane->GetIndicator()->UpperLit());
    EXPECT_FALSE(pane->GetIndicator()->LowerLit());
    uitest::Pump();
    EXPECT_TRUE(uitest::SaveWindowShot(pane, "gps-pane-cut-fill"));
    pane->SetHeight(wxString::Format("%12.3f", design + 0.01).utf8_string());
    EXPECT_FALSE(pane->GetIndicator()->UpperLit());
    pane->SetEast("  390000.000");
    pane->SetNorth(" 6000000.000");
    pane->SetHeight("     100.000");
    EXPECT_EQ(pane->GetValue("Dsn Ht"), "null");
    EXPECT_EQ(pane->GetValue("Cut Fill"), "null");
    EXPECT_FALSE(pane->GetIndicator()->UpperLit());
    EXPECT_FALSE(pane->GetIndicator()->LowerLit());

    // A button issues its command: Options opens the GPS options.
    pane->SetMode(CGPSParamsView::kButtons);
    bool shown = false;
    uitest::WhenModal([&](wxDialog* d) {
        shown = d->GetTitle() == "GPS Options";
        uitest::Press(d, wxID_CANCEL);
    });
    wxButton* optionsButton = pane->Button(133);
    wxCommandEvent click(wxEVT_BUTTON, optionsButton->GetId());
    click.SetEventObject(optionsButton);
    optionsButton->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(shown);
}

namespace {
double g_now = 0;
double Now()
{
    return g_now;
}
}  // namespace

TEST_F(GpsGuidanceUi, FeedbackPaneHeartbeatColoursAndLayout)
{
    gpsui::CGPSFeedBackView::SetClock(&Now);
    g_now = 100.0;
    CMainFrame* frame = wxGetApp().GetMainFrame();
    frame->ShowGpsFeedbackPane();
    uitest::Pump();
    // Made now, with the clock of the test.
    auto* pane = new gpsui::CGPSFeedBackView(frame, wxID_ANY, wxSize(700, 40));
    pane->SetSize(700, 40);
    pane->AdjustLayout();
    using F = gpsui::CGPSFeedBackView;
    // m = 5, s = 12, f = 30, b = (700 - 40 - 12) / 6 = 108.
    EXPECT_EQ(pane->FieldAt(F::kHeartbeat)->GetRect(), wxRect(5, 9, 12, 12));
    EXPECT_EQ(pane->FieldAt(F::kFixType)->GetRect(), wxRect(22, 5, 108, 30));
    EXPECT_EQ(pane->FieldAt(F::kHeight)->GetRect(), wxRect(12 + 35 + 5 * 108, 5, 108, 30));
    const wxColour start = pane->FieldAt(F::kHeartbeat)->GetColour();
    g_now = 100.5;
    pane->Heartbeat();  // the same second: no change
    EXPECT_EQ(pane->FieldAt(F::kHeartbeat)->GetColour(), start);
    g_now = 101.0;
    pane->Heartbeat();
    EXPECT_EQ(pane->FieldAt(F::kHeartbeat)->GetColour(), *wxBLACK);
    g_now = 161.0;  // exactly 60 s later: the seconds part is 0
    pane->Heartbeat();
    EXPECT_EQ(pane->FieldAt(F::kHeartbeat)->GetColour(), *wxBLACK);
    g_now = 162.0;
    pane->Heartbeat();
    EXPECT_EQ(pane->FieldAt(F::kHeartbeat)->GetColour(), *wxWHITE);

    pane->SetPosition(1e15, 1e15, 1e15);
    EXPECT_EQ(pane->FieldAt(F::kEast)->GetText(), "###");
    EXPECT_EQ(pane->FieldAt(F::kNorth)->GetText(), "####");
    EXPECT_EQ(pane->FieldAt(F::kHeight)->GetColour(), wxColour(255, 0, 0));
    pane->SetPosition(401234.5, 6123456.25, 111.5);
    EXPECT_EQ(pane->FieldAt(F::kEast)->GetText(), "401234.500");
    EXPECT_EQ(pane->FieldAt(F::kHeight)->GetColour(), wxColour(200, 200, 200));
    pane->Destroy();
    gpsui::CGPSFeedBackView::SetClock(nullptr);

    // The link colours the program's own pane: few satellites and a poor
    // HDOP orange, "Alarm if not RTK" a DGPS fix red.
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    gps::CurrentGuidanceSettings().alarmIfNotRtk = true;
    ASSERT_TRUE(frame->RunCommand(kit::kGpsStartStop));
    nmeatest::GgaFields f;
    f.latitude = -35.0272;
    f.longitude = 145.9175;
    f.satellites = 6;
    f.hdop = 2.5;
    f.quality = 2;
    m_receiver.Write(nmeatest::Gga(f));
    for (int i = 0; i < 100 && Feedback()->FieldAt(F::kFixType)->GetText() != "DGPS"; ++i)
        uitest::Pump(std::chrono::milliseconds(20));
    EXPECT_EQ(Feedback()->FieldAt(F::kFixType)->GetColour(), wxColour(255, 0, 0));
    EXPECT_EQ(Feedback()->FieldAt(F::kSatellites)->GetColour(), wxColour(255, 128, 0));
    EXPECT_EQ(Feedback()->FieldAt(F::kHdop)->GetText(), "HDOP: 2.500");
    EXPECT_EQ(Feedback()->FieldAt(F::kHdop)->GetColour(), wxColour(255, 128, 0));
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_TRUE(uitest::SaveWindowShot(Feedback(), "gps-feedback-pane"));
    // The alarm is told in the status bar.
    EXPECT_NE(Bar().GetMessageText().find("not RTK"), std::string::npos) << Bar().GetMessageText();
    ASSERT_TRUE(frame->RunCommand(kit::kGpsStartStop));
}

TEST_F(GpsGuidanceUi, OptionsDialogsSetTheRulesAndTheProgramsSettings)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    using D = gpsui::CGpsOptions;
    uitest::WhenModal([&](wxDialog* dialog) {
        auto* d = dynamic_cast<D*>(dialog);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(Value(d, D::IDC_ANTENNA), "2.000");
        EXPECT_TRUE(d->Check(D::IDC_BY_DISTANCE)->GetValue());
        EXPECT_EQ(Value(d, D::IDC_DISTANCE), "1.000");
        EXPECT_FALSE(d->Edit(D::IDC_INTERVAL)->IsEnabled());
        EXPECT_TRUE(d->Check(D::IDC_STORE)->GetValue());
        EXPECT_TRUE(d->Check(D::IDC_STOP_ALARM)->GetValue());
        // The interval opens with its tick.
        d->Check(D::IDC_BY_TIME)->SetValue(true);
        wxCommandEvent tick(wxEVT_CHECKBOX, D::IDC_BY_TIME);
        d->Check(D::IDC_BY_TIME)->GetEventHandler()->ProcessEvent(tick);
        EXPECT_TRUE(d->Edit(D::IDC_INTERVAL)->IsEnabled());
        // A box without a number keeps the dialog open.
        uitest::Type(d, D::IDC_INTERVAL, "abc");
        uitest::Press(d, wxID_OK);
        EXPECT_TRUE(d->IsModal());
        EXPECT_EQ(m_prompt->LastText(), gpsui::kEnterInteger);
        uitest::Type(d, D::IDC_INTERVAL, "3");
        uitest::Type(d, D::IDC_DISTANCE, "2.7");
        uitest::Type(d, D::IDC_ANTENNA, "1.85");
        uitest::Type(d, D::IDC_ALARM_SATS, "5");
        d->ZoomPan()->SetSelection(2);
        d->Check(D::IDC_STOP_NOT_RTK)->SetValue(false);
        d->Check(D::IDC_ALARM_NOT_RTK)->SetValue(true);
        d->Check(D::IDC_STORE)->SetValue(false);
        EXPECT_TRUE(uitest::SaveWindowShot(d, "gps-options"));
        uitest::Press(d, wxID_OK);
    });
    ASSERT_TRUE(frame->RunCommand(133));
    const gps::RecordingRules& rules = view->GetGpsFix().Rules();
    EXPECT_TRUE(rules.byTime);
    EXPECT_EQ(rules.interval, 3);
    EXPECT_DOUBLE_EQ(rules.minDistance, 2.7);  // as typed in the running view
    EXPECT_EQ(rules.zoomPan, gps::kAutoPan);
    const gps::GuidanceSettings& g = gps::CurrentGuidanceSettings();
    EXPECT_EQ(g.alarmSatellites, 5);
    EXPECT_TRUE(g.alarmIfNotRtk);
    EXPECT_FALSE(g.stopRecordingIfNotRtk);
    EXPECT_FALSE(frame->IsStoreCollectedPoints());
    platform::Settings& s = platform::CurrentSettings();
    EXPECT_EQ(s.GetString("GPS", "AntennaHeight"), "   1.850");
    EXPECT_EQ(s.GetInt("GPS", "PositionChangeValue", 0), 2);
    EXPECT_EQ(gps::ReadRecordingRules(s).minDistance, 2.7);  // and after a restart
    EXPECT_EQ(s.GetInt("GPS", "AutoZoomPan", 0), 2);
    EXPECT_EQ(s.GetInt("GPS", "STopRecordingOnAlarm", 0), 1);
    EXPECT_EQ(s.GetInt("GPS", "StopRecordingIfNotRTK", 1), 0);

    // Opened again, "Store Collected Points" is ticked whatever it was.
    uitest::WhenModal([&](wxDialog* d) {
        EXPECT_TRUE(dynamic_cast<D*>(d)->Check(D::IDC_STORE)->GetValue());
        uitest::Press(d, wxID_CANCEL);
    });
    ASSERT_TRUE(frame->RunCommand(133));
    EXPECT_FALSE(frame->IsStoreCollectedPoints());

    // While the Tillvane pickup runs, Options is the Tillvane Options; what
    // it sets lasts for the view and is not stored.
    ASSERT_TRUE(frame->RunCommand(32817));
    EXPECT_TRUE(frame->IsTillvanePickup());
    uitest::WhenModal([&](wxDialog* d) {
        EXPECT_EQ(d->GetTitle(), "Tillvane Options");
        EXPECT_TRUE(dynamic_cast<wxCheckBox*>(d->FindWindow(1104))->GetValue());
        uitest::Type(d, gpsui::CTillvaneOptions::IDC_INTERVAL, "7");
        uitest::Press(d, wxID_OK);
    });
    ASSERT_TRUE(frame->RunCommand(133));
    EXPECT_EQ(view->GetGpsFix().Rules().interval, 7);
    EXPECT_EQ(s.GetInt("GPS", "TimeIntervalValue", 0), 3);
    ASSERT_TRUE(frame->RunCommand(32818));
    EXPECT_FALSE(frame->IsTillvanePickup());
}

TEST_F(GpsGuidanceUi, StakeOutLineAndCutFillWindows)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    CBrantlowDoc& job = *view->GetJob();
    const size_t shown = m_prompt->Count();
    ASSERT_TRUE(frame->RunCommand(gpsui::kStakeOutLineCommand));
    gpsui::CGpsStakeOutLine* dialog = gpsui::StakeOutLineOf(view);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), "GPS Stakeout");
    // A window of the frame like any other: a message box or another
    // dialog comes over it.
    EXPECT_FALSE(dialog->HasFlag(wxSTAY_ON_TOP));
    EXPECT_EQ(dialog->GetParent(), frame);
    using S = gpsui::CGpsStakeOutLine;
    // It opens on the line from the job's first point to its second, and
    // says nothing against it; nothing is shown before a fix.
    EXPECT_EQ(dialog->GetCompass()->GetAngle(), gpsui::CCompass::kNoAngle);
    EXPECT_EQ(Value(dialog, S::IDC_PT1), "1");
    EXPECT_EQ(Value(dialog, S::IDC_PT2), "2");
    dialog->UpdatePosition(job.m_points.GetX(job.m_points.FindPoint(1)) + 5,
                           job.m_points.GetY(job.m_points.FindPoint(1)) + 5);
    EXPECT_EQ(dialog->MessageText(), "");
    EXPECT_NE(dialog->Output(S::IDC_TO_TARGET), "");
    EXPECT_LT(std::fabs(dialog->GetCompass()->GetAngle()), 10.0);
    // Without a position (the receiver lost) the outputs are blank and the
    // compass has no needle.
    dialog->Blank();
    for (int id : {S::IDC_BEARING, S::IDC_TO_TARGET, S::IDC_CHAINAGE, S::IDC_ACROSS})
        EXPECT_EQ(dialog->Output(id), "") << id;
    EXPECT_EQ(dialog->GetCompass()->GetAngle(), gpsui::CCompass::kNoAngle);
    // Emptied, the line is not asked for: nothing shown, nothing said.
    uitest::Type(dialog, S::IDC_PT2, "");
    dialog->UpdatePosition(job.m_points.GetX(job.m_points.FindPoint(1)) + 5,
                           job.m_points.GetY(job.m_points.FindPoint(1)) + 5);
    EXPECT_EQ(dialog->MessageText(), "");
    EXPECT_EQ(dialog->Output(S::IDC_TO_TARGET), "");
    // A point picked on the plan fills Pt1, and only Pt1.
    const std::int32_t bm2 = job.m_points.FindPoint(2);
    const wxPoint at = At(view, job.m_points.GetX(bm2), job.m_points.GetY(bm2));
    wxWindow* w = view->GetWindow();
    Mouse(w, wxEVT_MOTION, at, false);
    Mouse(w, wxEVT_LEFT_DOWN, at, true);
    Mouse(w, wxEVT_LEFT_UP, at, false);
    uitest::Pump();
    EXPECT_EQ(Value(dialog, S::IDC_PT1), "2");
    EXPECT_EQ(Value(dialog, S::IDC_PT2), "");
    // Pt1 = Pt2: refused, the outputs stay empty.
    const std::int32_t bm1 = job.m_points.FindPoint(1);
    const double e = job.m_points.GetX(bm1) + 262, n = job.m_points.GetY(bm1) + 209;
    uitest::Type(dialog, S::IDC_PT2, "2");
    dialog->UpdatePosition(e, n);
    EXPECT_EQ(dialog->MessageText(), gps::kStakeOutSamePoints);
    EXPECT_EQ(dialog->Output(S::IDC_TO_TARGET), "");
    // BM1 -> BM2, 100 along and 10 right, from a position in the field.
    uitest::Type(dialog, S::IDC_PT1, "1");
    uitest::Type(dialog, S::IDC_DISTANCE, "100");
    uitest::Type(dialog, S::IDC_OFFSET, "10");
    dialog->UpdatePosition(e, n);
    EXPECT_EQ(dialog->MessageText(), "");
    const gps::StakeOutLineResult r = gps::StakeOutBetweenPoints(job.m_points, 1, 2, 100, 10, e, n);
    ASSERT_TRUE(r.ok);
    ASSERT_LT(std::fabs(r.offset), 1e10);
    EXPECT_EQ(dialog->Output(S::IDC_BEARING), BearingText(job.m_nAngleFormat, r.needle, 10));
    EXPECT_EQ(std::atof(dialog->Output(S::IDC_CHAINAGE).c_str()),
              std::round(r.chainage * 1000) / 1000);
    EXPECT_EQ(std::atof(dialog->Output(S::IDC_ACROSS).c_str()), std::round(r.offset * 1000) / 1000);
    EXPECT_NEAR(dialog->GetCompass()->GetAngle(), r.needle, 1e-12);
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_TRUE(uitest::SaveWindowShot(dialog, "gps-stake-out-line"));
    // Its close box closes it; the plan's picks go nowhere then.
    dialog->Close();
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_EQ(gpsui::StakeOutLineOf(view), nullptr);

    // The cut/fill readout's pictures and its close box.
    ASSERT_TRUE(frame->RunCommand(gpsui::kCutFillCommand));
    gpsui::Cgpscutfill* readout = gpsui::CutFillReadoutOf(view);
    ASSERT_NE(readout, nullptr);
    EXPECT_FALSE(readout->HasFlag(wxSTAY_ON_TOP));
    using C = gpsui::Cgpscutfill;
    // Nothing shown before the first fix: no figure, no arrow.
    EXPECT_EQ(readout->ValueCtrl()->GetValue(), "");
    EXPECT_FALSE(readout->FindWindow(C::IDC_ABOVE)->IsEnabled());
    EXPECT_FALSE(readout->FindWindow(C::IDC_BELOW)->IsEnabled());
    struct Case {
        double value;
        const char* text;
        bool above, notAbove, below, notBelow;
    };
    for (const Case& c : {Case{0.005, "0.005", false, true, false, true},
                          Case{-0.5, "-0.500", false, true, true, false},
                          Case{0.5, "0.500", true, false, false, true},
                          Case{1e15, "null", false, true, false, true}}) {
        readout->SetValue(c.value);
        EXPECT_EQ(readout->ValueCtrl()->GetValue(), c.text);
        EXPECT_EQ(readout->FindWindow(C::IDC_ABOVE)->IsEnabled(), c.above) << c.value;
        EXPECT_EQ(readout->FindWindow(C::IDC_NOT_ABOVE)->IsEnabled(), c.notAbove) << c.value;
        EXPECT_EQ(readout->FindWindow(C::IDC_BELOW)->IsEnabled(), c.below) << c.value;
        EXPECT_EQ(readout->FindWindow(C::IDC_NOT_BELOW)->IsEnabled(), c.notBelow) << c.value;
    }
    // Without a position: no figure and no arrow, not "null" (off the design).
    readout->Blank();
    EXPECT_EQ(readout->ValueCtrl()->GetValue(), "");
    EXPECT_FALSE(readout->FindWindow(C::IDC_ABOVE)->IsEnabled());
    EXPECT_FALSE(readout->FindWindow(C::IDC_BELOW)->IsEnabled());
    readout->SetValue(-0.5);
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_TRUE(uitest::SaveWindowShot(readout, "gps-cut-fill-readout"));
    readout->Close();
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_EQ(gpsui::CutFillReadoutOf(view), nullptr);
    EXPECT_EQ(m_prompt->Count(), shown) << m_prompt->LastText();
}
