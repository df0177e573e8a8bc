// A drainage designer's whole job, walked in the program in one run: a
// 40 ha field of an exactly known surface (a plane falling 0.1 % to the
// east, a V tail drain 6 m wide along its east side that falls 0.1 % to the
// south-east corner, the field's low corner) brought in through the import
// wizard as a CSV survey, its georeference, Auto Drain on the tail drain's
// bottom shots, the Drainage Section dialog with a template saved and read
// back by the mouse, the grade line designed in the drain profile, the
// volumes with their field report and mass-haul PDF; a field drain drawn
// with the mouse and Drainage Properties; a contour bank and banks by
// distance along a bank alignment; Catchment Areas, Calculate Ponding and
// the rainfall model to its End; a main and a lateral pipe with their
// catchment, Calculate and Set All and Run in the pipe profile; the
// combined report; the drain shapefile and field-level XML exports; save,
// close and reopen with the job intact. At each step the test checks what
// the program shows and writes against the field's own figures, and takes
// a picture of the screen for looking at ("drainwalk-*.png").
#include "tests/ui/ShellTestSupport.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "coords/GeoidSettings.h"
#include "coords/ui/CoordCommands.h"
#include "coords/ui/GeoidDlg.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "core/Geometry.h"
#include "drains/Drain.h"
#include "drains/DrainJobPart.h"
#include "drains/DrainProfile.h"
#include "drains/DrainView.h"
#include "drains/Drains.h"
#include "drains/SectionTemplates.h"
#include "drains/ui/AutoDrainDialogs.h"
#include "drains/ui/DrainCommands.h"
#include "drains/ui/DrainDialogs.h"
#include "drains/ui/DrainProfilePane.h"
#include "drains/ui/DrainProfileView.h"
#include "drains/ui/DrainSectionDialog.h"
#include "export/DrainShapeExport.h"
#include "export/TrimbleXmlExport.h"
#include "export/ui/ExportContourBanks.h"
#include "export/ui/ExportTrimbleXML.h"
#include "hydrology/BankAlignment.h"
#include "hydrology/CatchmentAreas.h"
#include "hydrology/HydrologyJobParts.h"
#include "hydrology/OutletCommands.h"
#include "hydrology/ui/BankCommands.h"
#include "hydrology/ui/BankDialogs.h"
#include "hydrology/ui/RainfallPane.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/ShellIds.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "pipes/ui/PipeCommands.h"
#include "pipes/ui/PipeDesignRunner.h"
#include "pipes/ui/PipeJobDialogs.h"
#include "pipes/ui/PipeProfilePane.h"
#include "pipes/ui/PipeProfileView.h"
#include "planview/PlanCommandMap.h"
#include "planview/ui/BrantlowView.h"
#include "reports/ReportShell.h"
#include "reports/ui/CombinedReportDlg.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceKind.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/ReportTestSupport.h"
#include "tests/ui/ImportTestRobot.h"

namespace fs = std::filesystem;
using importuitest::Robot;

namespace {

constexpr double kE0 = 500000.0, kN0 = 4650000.0;  // the south-west corner, UTM 15 north
constexpr double kWidth = 800.0, kDepth = 500.0;   // 40 ha
constexpr double kDrainX = 790.0;                  // the tail drain's centre line
constexpr double kHalfWidth = 3.0;                 // 6 m wide at the top

// The plane the field lies on: 0.1 % down to the east.
double Plane(double x)
{
    return 100.0 - 0.001 * x;
}
// The tail drain's depth under the plane: 0.3 m at the north end, 0.1 %
// deeper to the south (0.8 m at the south edge, the field's low corner).
double DrainDepth(double y)
{
    return 0.3 + 0.001 * (kDepth - y);
}
// The ground: the plane, the V of the tail drain cut into it.
double Ground(double x, double y)
{
    const double off = std::fabs(x - kDrainX);
    return Plane(x) - (off < kHalfWidth ? DrainDepth(y) * (1 - off / kHalfWidth) : 0.0);
}

constexpr int kFirstBottom = 10001, kBottoms = 51;  // the drain's bottom, north to south

class DrainageDesignWalk : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        CBrantlowApp::RegisterProgramPanes();
        // The archive templates in the test's folder, not the user's.
        if (const char* old = std::getenv("XDG_DATA_HOME")) m_oldData = old;
        ::setenv("XDG_DATA_HOME", (dir + "data").c_str(), 1);
        drainsui::SetPdfPathChooserForTesting([this](wxWindow*) { return dir + "tail.pdf"; });
        reports::SetReportOpenerForTesting([this](const std::string& p) { m_opened.push_back(p); });
        exportfmt::SetTrimbleXmlOpenerForTesting(
            [this](const std::string& p) { m_opened.push_back(p); });
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        drainsui::SetPdfPathChooserForTesting(nullptr);
        reports::SetReportOpenerForTesting(nullptr);
        exportfmt::SetTrimbleXmlOpenerForTesting(nullptr);
        if (m_oldData.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", m_oldData.c_str(), 1);
    }

    // The survey: the field every 10 m (the drain's centre line left out),
    // then the drain's bottom every 10 m from the north end (10001 on),
    // its batters half way up and its top edges, and a master bench "mb".
    std::string Survey()
    {
        const std::string path = dir + "field.csv";
        std::ofstream out(path);
        char line[160];
        auto shot = [&](int number, double x, double y, const char* code) {
            std::snprintf(line, sizeof line, "%d,%.3f,%.3f,%.4f,%s\n", number, kE0 + x, kN0 + y,
                          Ground(x, y), code);
            out << line;
        };
        int number = 1;
        for (int r = 0; r <= 50; ++r)
            for (int c = 0; c <= 80; ++c)
                if (10.0 * c != kDrainX) shot(number++, 10.0 * c, 10.0 * r, "GND");
        for (int k = 0; k < kBottoms; ++k) shot(kFirstBottom + k, kDrainX, kDepth - 10.0 * k, "DR");
        number = 20001;
        for (int k = 0; k < kBottoms; ++k)
            for (double off : {-kHalfWidth, -kHalfWidth / 2, kHalfWidth / 2, kHalfWidth})
                shot(number++, kDrainX + off, kDepth - 10.0 * k, "BAT");
        std::snprintf(line, sizeof line, "%d,%.3f,%.3f,%.4f,mb\n", 30001, kE0 - 12, kN0 - 9,
                      Plane(-12) + 0.35);
        out << line;
        fs::copy_file(std::string(BRANTLOW_TEST_DATA) + "/../../samples/field.format",
                      dir + "field.format", fs::copy_options::overwrite_existing);
        return path;
    }

    template <class T>
    static T* Shown()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* t = dynamic_cast<T*>(w); t && t->IsShown()) return t;
        return nullptr;
    }
    // An action on the first shown window of type T once `act` says so;
    // tried only after the window has been up for a few ticks (drawn).
    template <class T>
    static Robot::Action When(std::function<bool(T&)> act)
    {
        auto seen = std::make_shared<std::pair<T*, int>>(nullptr, 0);
        return [act, seen] {
            T* t = Shown<T>();
            if (t != seen->first) *seen = {t, 0};
            if (!t || ++seen->second < 10) return false;
            return act(*t);
        };
    }
    template <class T>
    static Robot::Action On(std::function<void(T&)> act)
    {
        return When<T>([act](T& t) {
            act(t);
            return true;
        });
    }
    // A button pressed once the robot's action has returned (the press may
    // show a modal dialog of its own, which a later action answers).
    static void PressLater(wxWindow* dialog, int id)
    {
        wxWindow* button = dialog->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        wxTheApp->CallAfter([button] { Robot::Press(button); });
    }
    // A few robot ticks of nothing (a popup opening).
    static Robot::Action Wait(int ticks)
    {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    }
    static Robot::Action Answer(const std::string& text)
    {
        return On<CAskQuestion>([text](CAskQuestion& ask) {
            ask.AnswerCtrl()->SetValue(wxString::FromUTF8(text));
            Robot::Press(ask.FindWindow(wxID_OK));
        });
    }

    // The screen as the X server has it after the step, for looking at.
    void Shot(const std::string& name) const
    {
        if (view) view->InvalidateScene();
        DialogShot(name, 400);
    }
    // The same while a dialog is up (inside a robot's action), its edits
    // drawn first.
    static void DialogShot(const std::string& name, int settleMs = 300)
    {
        uitest::Pump(std::chrono::milliseconds(settleMs));
        fs::create_directories(BRANTLOW_SCREENSHOT_DIR);
        const std::string path =
            std::string(BRANTLOW_SCREENSHOT_DIR) + "/drainwalk-" + name + ".png";
        EXPECT_EQ(std::system(("import -window root '" + path + "' 2>/dev/null").c_str()), 0)
            << path;
    }
    static double Number(wxWindow* dialog, int id)
    {
        auto* box = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
        return box ? std::atof(box->GetValue().utf8_string().c_str()) : -1e300;
    }
    static void Type(wxWindow* dialog, int id, const char* text)
    {
        auto* box = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
        ASSERT_NE(box, nullptr) << id;
        box->SetValue(text);
    }
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The Geoid dialog: the job georeferenced in zone 15 north, as UTM or as
    // a Trimble FL2 control.
    void Georeference(bool trimble, const std::string& shot)
    {
        Robot robot;
        robot.Add(On<CGeoidDlg>([trimble, shot](CGeoidDlg& d) {
            auto* type = dynamic_cast<wxRadioButton*>(
                d.FindWindow(trimble ? CGeoidDlg::IDC_TYPE_TRIMBLE : CGeoidDlg::IDC_TYPE_UTM));
            type->SetValue(true);
            wxCommandEvent e(wxEVT_RADIOBUTTON, type->GetId());
            e.SetEventObject(type);
            type->GetEventHandler()->ProcessEvent(e);
            Type(&d, trimble ? CGeoidDlg::IDC_TRIMBLE_ZONE : CGeoidDlg::IDC_UTM_ZONE, "15");
            dynamic_cast<wxRadioButton*>(
                d.FindWindow(trimble ? CGeoidDlg::IDC_TRIMBLE_NORTH : CGeoidDlg::IDC_UTM_NORTH))
                ->SetValue(true);
            DialogShot(shot);
            Robot::Press(d.FindWindow(wxID_OK));
        }));
        robot.RunWhile([&] { ASSERT_TRUE(frame->RunCommand(coordsui::kCommandGeoid)); });
    }

    // A press and release of the left button on the plan at a field point
    // (metres from the south-west corner), and a key on the plan.
    void Click(double x, double y) const
    {
        const planview::ScreenPoint p = view->WorldToScreen(kE0 + x, kN0 + y);
        const double s = view->GetDpiScale();
        const wxPoint at(static_cast<int>(p.x / s), static_cast<int>(p.y / s));
        for (const auto& [type, down] : std::vector<std::pair<wxEventType, bool>>{
                 {wxEVT_MOTION, false}, {wxEVT_LEFT_DOWN, true}, {wxEVT_LEFT_UP, false}}) {
            wxMouseEvent e(type);
            e.SetPosition(at);
            e.m_leftDown = down;
            e.SetEventObject(view->GetWindow());
            view->GetWindow()->GetEventHandler()->ProcessEvent(e);
        }
    }
    void Key(int code) const
    {
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        e.SetEventObject(view->GetWindow());
        view->GetWindow()->GetEventHandler()->ProcessEvent(e);
    }
    // The kind of the surface the plan shows.
    int CurrentSurfaceKind() const
    {
        const CSurfaceParamsList* list = surface::GetSurfaceList(*job);
        const CSurfaceParams* s = list ? list->SurfaceByNumber(view->GetCurrentSurface()) : nullptr;
        return s ? static_cast<int>(s->GetKind()) : -1;
    }
    // The surface chooser set to the first surface whose name holds `name`.
    void ChooseSurface(const std::string& name) const
    {
        wxComboBox* chooser = frame->GetSurfaceCombo();
        ASSERT_NE(chooser, nullptr);
        for (unsigned i = 0; i < chooser->GetCount(); ++i)
            if (chooser->GetString(i).utf8_string().find(name) != std::string::npos) {
                chooser->SetSelection(static_cast<int>(i));
                wxCommandEvent pick(wxEVT_COMBOBOX, chooser->GetId());
                pick.SetEventObject(chooser);
                pick.SetInt(static_cast<int>(i));
                pick.SetString(chooser->GetString(i));
                chooser->ProcessWindowEvent(pick);
                uitest::Pump(std::chrono::milliseconds(300));
                return;
            }
        ADD_FAILURE() << "no surface " << name;
    }

    // The job's plan window once it has drawn its first two passes.
    bool TakePlan(wxView* plan)
    {
        view = dynamic_cast<CBrantlowView*>(plan);
        job = view ? view->GetJob() : nullptr;
        for (int i = 0; view && i < 200 && view->GetFullPassCount() < 2; ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        return view != nullptr;
    }
    drains::CDrains& Drains() const { return *drains::GetDrains(*job); }

    CMainFrame* frame = nullptr;
    CBrantlowView* view = nullptr;
    CBrantlowDoc* job = nullptr;
    std::vector<std::string> m_opened;
    std::string m_oldData;
};

TEST_F(DrainageDesignWalk, FromSurveyToTheDrainsFiles)
{
    // ---- import through the wizard, as `brantlow -i field.csv` ----------------------------
    const std::string csv = Survey();
    {
        Robot robot;
        robot.OnStep([](importui::CVariableAsciiStep& step) { Robot::Press(step.FinishButton()); });
        robot.Add(On<CAllOrRangeDlg>([](CAllOrRangeDlg& d) { Robot::Press(d.OkButton()); }));
        ASSERT_TRUE(robot.RunWhile([&] { frame = Start({"-i", csv}); }, 30));
    }
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(TakePlan(frame->GetActiveView()));
    EXPECT_EQ(job->m_points.GetCount(), 80 * 51 + kBottoms * 5 + 1);
    FormTri* model = surface::GetWorkingModel(*job);
    ASSERT_NE(model, nullptr);
    // The survey's own surface, before any drain: beside the tail drain it
    // is the plane; in the drain, the V.
    std::vector<std::pair<double, double>> beside;
    for (double y : {45.0, 155.0, 255.0, 395.0})
        for (double off : {-18.0, -15.0, -12.0, -8.0, 8.0}) beside.push_back({kDrainX + off, y});
    std::vector<double> surveyed;
    for (const auto& [x, y] : beside) {
        surveyed.push_back(model->NaturalHeightAt(kE0 + x, kN0 + y));
        EXPECT_NEAR(surveyed.back(), Ground(x, y), 0.002) << x << " " << y;
    }
    EXPECT_NEAR(model->NaturalHeightAt(kE0 + kDrainX, kN0 + 255), Ground(kDrainX, 255), 0.003);
    Shot("01-imported");

    // ---- the job's georeference: a Trimble FL2 control in zone 15 north -----------------------
    Georeference(true, "02-georeference");
    {
        coords::GeoidSettings g;
        ASSERT_EQ(coords::ReadGeoid(job->GetJobStorage(), g), coords::GeoidStatus::Ok);
        EXPECT_EQ(g.type, coords::kGeoidTrimbleFl2);
        EXPECT_EQ(g.trimbleZone, 15);
        EXPECT_EQ(g.trimbleNorthern, 1);
    }

    // ---- Auto Drain on the tail drain's bottom shots --------------------------------------
    {
        Robot robot;
        robot.Add(
            On<drainsui::CAutoCreateDrainAlignment>([](drainsui::CAutoCreateDrainAlignment& d) {
                d.RangeCtrl()->SetValue(
                    wxString::Format("%d ~ %d", kFirstBottom, kFirstBottom + kBottoms - 1));
                DialogShot("03-auto-drain-dialog");
                Robot::Press(d.FindWindow(wxID_OK));
            }));
        robot.RunWhile([&] { ASSERT_TRUE(frame->RunCommand(drainsui::kCommandAutoDrain)); });
    }
    uitest::Pump(std::chrono::milliseconds(500));
    ASSERT_EQ(Drains().GetCount(), 1) << prompt->LastText();
    drains::CDrain* d = &Drains().GetDrain(0);
    EXPECT_EQ(d->m_Name, "drain1");
    ASSERT_GE(d->GetStationCount(), kBottoms - 1);
    EXPECT_NEAR(d->m_NodeY.front(), kN0 + kDepth, 1e-6);  // from the north end
    EXPECT_NEAR(d->m_NodeY.back(), kN0, 1e-6);
    // The natural surface beside the drain is still the survey's.
    model = surface::GetWorkingModel(*job);
    ASSERT_NE(model, nullptr);
    for (std::size_t k = 0; k < beside.size(); ++k)
        EXPECT_NEAR(model->NaturalHeightAt(kE0 + beside[k].first, kN0 + beside[k].second),
                    surveyed[k], 0.01)
            << beside[k].first << " " << beside[k].second;
    // The plan shows the whole field.
    {
        const planview::WorldPoint a = view->GetViewConversion().ScreenToWorld(0, 0);
        const wxSize size = view->GetWindow()->GetClientSize();
        const planview::WorldPoint b = view->GetViewConversion().ScreenToWorld(
            static_cast<std::int32_t>(size.x * view->GetDpiScale()),
            static_cast<std::int32_t>(size.y * view->GetDpiScale()));
        EXPECT_LE(std::min(a.x, b.x), kE0 + 1);
        EXPECT_GE(std::max(a.x, b.x), kE0 + kWidth - 1);
        EXPECT_LE(std::min(a.y, b.y), kN0 + 1);
        EXPECT_GE(std::max(a.y, b.y), kN0 + kDepth - 1);
    }
    Shot("03-auto-drain");

    // ---- the drain's section: a V with 1 in 4 batters, kept as a template ---------------------
    using drainsui::CDrainageCrossSection;
    {
        Robot robot;
        robot.Add(On<CDrainageCrossSection>([](CDrainageCrossSection& s) {
            auto* v =
                dynamic_cast<wxRadioButton*>(s.FindWindow(CDrainageCrossSection::IDC_V_DRAIN));
            v->SetValue(true);
            wxCommandEvent e(wxEVT_RADIOBUTTON, v->GetId());
            e.SetEventObject(v);
            v->GetEventHandler()->ProcessEvent(e);
            for (int id : {1218, 1219, 1222, 1223}) Type(&s, id, "25");
            DialogShot("04-section-v");
            PressLater(&s, CDrainageCrossSection::IDC_LOCAL_SAVE);
        }));
        robot.Add(Answer("tail-v"));
        robot.Add(When<CDrainageCrossSection>([](CDrainageCrossSection& s) {
            if (s.LocalList()->GetCount() != 1) return false;
            PressLater(&s, CDrainageCrossSection::IDC_ARCHIVE_SAVE);
            return true;
        }));
        robot.Add(Answer("tail-v"));
        // Another section typed over it, then the template read back by the mouse.
        robot.Add(When<CDrainageCrossSection>([](CDrainageCrossSection& s) {
            if (s.ArchiveList()->GetCount() != 1) return false;
            for (int id : {1218, 1219, 1222, 1223}) Type(&s, id, "50");
            s.Raise();
            const wxRect box = s.LocalList()->GetScreenRect();
            wxUIActionSimulator sim;
            sim.MouseMove(box.x + box.width / 2, box.y + box.height / 2);
            sim.MouseClick();
            return true;
        }));
        robot.Add(Wait(15));
        robot.Add(On<CDrainageCrossSection>(
            [this](CDrainageCrossSection&) { Shot("05-template-list-open"); }));
        robot.Add(On<CDrainageCrossSection>([](CDrainageCrossSection& s) {
            const wxRect box = s.LocalList()->GetScreenRect();
            wxUIActionSimulator sim;
            sim.MouseMove(box.x + box.width / 2, box.y + box.height / 2);
            sim.MouseClick();
        }));
        robot.Add(When<CDrainageCrossSection>([](CDrainageCrossSection& s) {
            if (Number(&s, 1218) != 25) return false;
            for (int id : {1219, 1222, 1223}) EXPECT_EQ(Number(&s, id), 25) << id;
            DialogShot("05-template-read");
            Robot::Press(s.FindWindow(wxID_OK));
            return true;
        }));
        robot.RunWhile([&] { ASSERT_TRUE(frame->RunCommand(drainsui::kCommandSections)); });
    }
    d = &Drains().GetDrain(0);
    EXPECT_EQ(d->m_DrainType, drains::CDrain::kVDrain);
    EXPECT_EQ(d->m_LeftUpBatter, 25);
    EXPECT_EQ(d->m_RightDownBatter, 25);
    std::vector<std::string> local;
    ASSERT_TRUE(drains::ListDrainTemplates(*job, local));
    EXPECT_EQ(local, std::vector<std::string>{"tail-v"});
    EXPECT_TRUE(fs::exists(dir + "data/Brantlow4/tail-v.section"));

    // ---- the grade line designed in the drain profile ---------------------------------------
    ASSERT_TRUE(frame->RunCommand(kit::kDrainProfile));
    uitest::Pump(std::chrono::milliseconds(600));
    drainsui::CKelvarodrainageView* profile = drainsui::DrainProfileViewOf(view->GetDocument());
    ASSERT_NE(profile, nullptr);
    auto* pane =
        dynamic_cast<drainsui::CDrainProfileParamsView*>(frame->GetPane(kit::kDrainProfilePane));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetRow("Name")->GetValueAsString(), "drain1");
    drains::CDrain::Constraints c = pane->ReadGrid();
    c.designDist = 20;
    c.useMinDepth = true;
    c.minDepth = 0.5;
    c.idealDepth = 0.6;
    c.useMaxDepth = true;
    c.maxDepth = 1.5;
    // Falling 0.2 % to 3 % to the south (grades in percent, negative down
    // the drain's way): at least twice the ground's fall.
    c.useMinGrade = true;
    c.minGrade = -3;
    c.useMaxGrade = true;
    c.maxGrade = -0.2;
    c.useSmooth = false;
    pane->ShowConstraints(c);
    pane->ApplyToDrain();
    Robot::Press(pane->GetRunButton());
    for (int i = 0; i < 400 && profile->IsDesignGoing(); ++i)
        uitest::Pump(std::chrono::milliseconds(50));
    uitest::Pump(std::chrono::milliseconds(400));
    d = &Drains().GetDrain(0);
    ASSERT_GT(d->m_GradeChainages.size(), 5u) << prompt->LastText();
    for (std::size_t i = 0; i < d->m_GradeChainages.size(); ++i) {
        const double ground = d->NaturalHeightAtChainage(d->m_GradeChainages[i]);
        EXPECT_GE(ground - d->m_GradeHeights[i], 0.5 - 1e-6) << i;
        EXPECT_LE(ground - d->m_GradeHeights[i], 1.5 + 1e-6) << i;
        if (i > 0) {
            EXPECT_LE((d->m_GradeHeights[i] - d->m_GradeHeights[i - 1]) /
                          (d->m_GradeChainages[i] - d->m_GradeChainages[i - 1]),
                      -0.002 + 1e-6)
                << i;
        }
    }
    profile->OnUpdate(nullptr, nullptr);
    Shot("06-profile");

    // ---- volumes: the field report, the summary and the mass-haul PDF -------------------------
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandRecalculate));
    uitest::Pump(std::chrono::milliseconds(300));
    prompt->Clear();
    {
        Robot robot;
        robot.Add(On<drainsui::CDrainageVolume>([](drainsui::CDrainageVolume& v) {
            for (int id : {drainsui::CDrainageVolume::IDC_CSV, drainsui::CDrainageVolume::IDC_PDF,
                           drainsui::CDrainageVolume::IDC_SUMMARY}) {
                auto* box = dynamic_cast<wxCheckBox*>(v.FindWindow(id));
                EXPECT_TRUE(box->IsEnabled()) << id;
                box->SetValue(true);
            }
            DialogShot("07-volume-dialog");
            Robot::Press(v.FindWindow(wxID_OK));
        }));
        robot.RunWhile([&] { ASSERT_TRUE(frame->RunCommand(drainsui::kCommandVolumes)); });
    }
    const std::string report = ReadText(dir + "FieldReport.csv");
    double tailCut = 0;  // the tail drain's cut volume, from its mass haul
    EXPECT_EQ(report.substr(0, report.find('\n')),
              "East,North,Chainage,Dist,Cut,Total Cit,Fill, Total Fill\r");
    ASSERT_TRUE(fs::exists(dir + "tail.pdf")) << prompt->LastText();
    EXPECT_NE(std::find(m_opened.begin(), m_opened.end(), dir + "tail.pdf"), m_opened.end());
    if (reporttest::HaveProgram("pdftotext") && reporttest::HaveProgram("pdftoppm")) {
        ASSERT_EQ(reporttest::Run("pdftotext", {"-layout", dir + "tail.pdf", dir + "tail.txt"}), 0);
        const std::string text = ReadText(dir + "tail.txt");
        EXPECT_NE(text.find("Drain Mass Haulage and Volumes"), std::string::npos);
        EXPECT_NE(text.find("Drain Name: drain1"), std::string::npos);
        // Every station's row, to the drain's end.
        std::vector<double> dist, width, cutA, cutV, fillA, fillV;
        drains::CDrainView engine(job);
        d->GetMassHaulTables(engine, dist, width, cutA, cutV, fillA, fillV);
        ASSERT_GT(dist.size(), 40u);
        EXPECT_NEAR(dist.back(), kDepth, 1e-6);
        // The cut of the designed V (1 in 4 batters from the grade line up
        // to the ground) in the field's own surface, integrated finely: the
        // drain's volume is that within 1 %.
        double exact = 0;
        const double step = 0.25;
        for (double ch = step / 2; ch < kDepth; ch += step) {
            const double invert = drains::GradeLineHeightAt(*d, ch);
            ASSERT_LT(std::fabs(invert), 1e10) << ch;
            double area = 0;
            for (double t = -20; t < 20; t += 0.01) {
                const double ground = Ground(kDrainX + t + 0.005, kDepth - ch);
                const double design = invert + 0.25 * std::fabs(t + 0.005);
                if (design < ground) area += (ground - design) * 0.01;
            }
            exact += area * step;
        }
        EXPECT_NEAR(-cutV.back(), exact, 0.01 * exact);
        tailCut = -cutV.back();
        std::fprintf(stderr, "[ walk     ] cut volume %.1f, integrated %.1f\n", -cutV.back(),
                     exact);
        for (double at : dist)
            EXPECT_NE(text.find(wxString::Format("%.3f", at).utf8_string()), std::string::npos)
                << at;
        EXPECT_NE(text.find(wxString::Format("%.1f", cutV.back()).utf8_string()), std::string::npos)
            << cutV.back();
        EXPECT_EQ(reporttest::Run(
                      "pdftoppm",
                      {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", dir + "tail.pdf",
                       std::string(BRANTLOW_SCREENSHOT_DIR) + "/drainwalk-07-pdf"}),
                  0);
    }
    Shot("07-volumes");

    // ---- a field drain drawn with the mouse across the field to the tail drain ----------------
    prompt->Clear();
    {
        ASSERT_TRUE(frame->RunCommand(drainsui::kCommandInsertDrain));
        for (const auto& [x, y] : std::vector<std::pair<double, double>>{
                 {100, 250}, {450, 262}, {kDrainX - kHalfWidth - 4, 250}})
            Click(x, y);
        Key(WXK_RETURN);
        uitest::Pump(std::chrono::milliseconds(400));
    }
    ASSERT_EQ(Drains().GetCount(), 2) << prompt->LastText();
    {
        const drains::CDrain& field = Drains().GetDrain(1);
        EXPECT_EQ(field.m_Name, "drain2");
        ASSERT_EQ(field.m_NodeX.size(), 3u);
        EXPECT_NEAR(field.m_NodeX[0], kE0 + 100, 2);
        EXPECT_NEAR(field.m_NodeY[2], kN0 + 250, 2);
        EXPECT_GT(field.GetStationCount(), 30);
        // Its natural profile is the plane's.
        for (double ch : {50.0, 300.0, 600.0}) {
            const double h = field.NaturalHeightAtChainage(ch);
            EXPECT_GT(h, Plane(kDrainX)) << ch;
            EXPECT_LT(h, Plane(100) + 1e-3) << ch;
        }
    }
    Shot("08-field-drain");

    // ---- Drainage Properties: both drains, the field drain current ---------------------------
    {
        Robot robot;
        robot.Add(On<drainsui::CDrainageProperties>([](drainsui::CDrainageProperties& p) {
            EXPECT_EQ(p.NameCtrl()->GetCount(), 2u);
            EXPECT_EQ(p.NameCtrl()->GetStringSelection(), "drain2");
            EXPECT_EQ(Number(&p, drainsui::CDrainageProperties::IDC_CORRIDOR), 40);
            DialogShot("09-drain-properties");
            Robot::Press(p.FindWindow(wxID_OK));
        }));
        robot.RunWhile([&] { ASSERT_TRUE(frame->RunCommand(drainsui::kCommandProperties)); });
    }
    ASSERT_EQ(Drains().GetCount(), 2);

    // ---- banks: a contour bank from a typed seed, then banks by distance along an alignment --
    // The plane's contours run north-south: a level bank from (300, 60)
    // heading north keeps to x = 300 up to the field's north edge.
    prompt->Clear();
    {
        Robot robot;
        robot.Add(On<CContourBank>([](CContourBank& c) {
            c.Edit(CContourBank::IDC_DRAIN_NAME)->SetValue("contour1");
            c.Edit(CContourBank::IDC_GRADE)->SetValue("0");
            c.Edit(CContourBank::IDC_MIN_DISTANCE)->SetValue("10");
            c.Edit(CContourBank::IDC_TOTAL)->SetValue("600");
            c.Edit(CContourBank::IDC_EAST)->SetValue(wxString::Format("%.1f", kE0 + 300));
            c.Edit(CContourBank::IDC_NORTH)->SetValue(wxString::Format("%.1f", kN0 + 60));
            c.Edit(CContourBank::IDC_DIRECTION)->SetValue("0");
            c.Edit(CContourBank::IDC_SMOOTHING)->SetValue("20");
            DialogShot("10-contour-bank-dialog");
            PressLater(&c, wxID_OK);
        }));
        robot.RunWhile(
            [&] { ASSERT_TRUE(frame->RunCommand(hydrologyui::kCommandInsertContourBank)); });
    }
    uitest::Pump(std::chrono::milliseconds(300));
    ASSERT_EQ(Drains().GetCount(), 3) << ::testing::PrintToString(prompt->Texts());
    {
        const drains::CDrain& bank = Drains().GetDrain(2);
        EXPECT_EQ(bank.m_Name, "contour1");
        ASSERT_GE(bank.m_NodeX.size(), 2u);
        EXPECT_NEAR(bank.m_NodeY.front(), kN0 + 60, 1);
        EXPECT_GT(bank.m_NodeY.back(), kN0 + kDepth - 15) << "stopped short";
        for (std::size_t k = 0; k < bank.m_NodeX.size(); ++k)
            EXPECT_NEAR(bank.m_NodeX[k], kE0 + 300, 0.5) << k;
    }
    // The natural surface stays the current one: a second seed on it is taken.
    EXPECT_EQ(CurrentSurfaceKind(), surface::kSurfaceNatural);
    Shot("10-contour-bank");

    // A bank alignment west to east; banks every 150 m along it, level, both sides.
    ASSERT_TRUE(frame->RunCommand(hydrologyui::kCommandInsertBankAlignment));
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{100, 120}, {700, 120}})
        Click(x, y);
    Key(WXK_RETURN);
    uitest::Pump(std::chrono::milliseconds(300));
    CBankAlignmentList* banks = hydrology::GetBanks(*job);
    ASSERT_NE(banks, nullptr);
    ASSERT_EQ(banks->GetCount(), 1);
    Shot("11-bank-alignment");
    const double alignment = banks->GetBank(0).GetLength();
    EXPECT_NEAR(alignment, 600, 3);
    prompt->Clear();
    {
        Robot robot;
        robot.Add(On<CBankAlignmentProperties>([](CBankAlignmentProperties& p) {
            using P = CBankAlignmentProperties;
            for (int id : {P::IDC_LEFT_GRADE, P::IDC_RIGHT_GRADE, P::IDC_SMOOTHING})
                p.Edit(id)->SetValue("0");
            p.Edit(P::IDC_POINT_DISTANCE)->SetValue("10");
            p.Grid()->ClearGrid();
            p.Grid()->SetCellValue(0, 0, "150");
            p.Grid()->SetCellValue(1, 0, "300");
            p.Grid()->SetCellValue(2, 0, "450");
            auto* radio = dynamic_cast<wxRadioButton*>(p.FindWindow(P::IDC_BY_DISTANCE));
            radio->SetValue(true);
            wxCommandEvent click(wxEVT_RADIOBUTTON, P::IDC_BY_DISTANCE);
            click.SetEventObject(radio);
            radio->GetEventHandler()->ProcessEvent(click);
            EXPECT_EQ(p.Grid()->GetCellValue(0, 0), "150");
            EXPECT_EQ(p.Grid()->GetCellValue(2, 0), "450");
            DialogShot("12-banks-by-distance-dialog");
            PressLater(&p, wxID_OK);
        }));
        robot.RunWhile([&] { ASSERT_TRUE(frame->RunCommand(hydrologyui::kCommandBankProperties)); },
                       120);
    }
    uitest::Pump(std::chrono::milliseconds(300));
    ASSERT_EQ(Drains().GetCount(), 9) << ::testing::PrintToString(prompt->Texts());
    // Each bank starts on the alignment at its chainage and, on the plane,
    // keeps to its contour.
    for (int i = 3; i < 9; ++i) {
        const drains::CDrain& bank = Drains().GetDrain(i);
        const double x = 100 + 150 * ((i - 3) / 2 + 1);
        ASSERT_GE(bank.m_NodeX.size(), 2u) << bank.m_Name;
        EXPECT_NEAR(bank.m_NodeY.front(), kN0 + 120, 1) << bank.m_Name;
        for (std::size_t k = 0; k < bank.m_NodeX.size(); ++k)
            EXPECT_NEAR(bank.m_NodeX[k], kE0 + x, 1) << bank.m_Name << " " << k;
    }
    EXPECT_EQ(CurrentSurfaceKind(), surface::kSurfaceNatural);
    Shot("12-banks-by-distance");

    // ---- hydrology: Catchment Areas, Calculate Ponding, the rainfall model ---------------------
    prompt->Clear();
    ASSERT_TRUE(frame->RunCommand(CBrantlowView::kCmdCatchments));
    {
        // The whole field drains down the tail drain to the low corner.
        const hydrology::CCatchmentAreas& areas = *view->GetCatchments();
        std::vector<int> cells(static_cast<std::size_t>(std::max(1, areas.CatchmentCount())), 0);
        int defined = 0;
        for (const auto& cell : areas.cells)
            if (cell.catchment >= 0) {
                ++cells[static_cast<std::size_t>(cell.catchment)];
                ++defined;
            }
        ASSERT_GT(defined, 1000);
        const int largest =
            static_cast<int>(std::max_element(cells.begin(), cells.end()) - cells.begin());
        EXPECT_GE(cells[static_cast<std::size_t>(largest)], 0.9 * defined)
            << areas.CatchmentCount() << " catchments";
        // Its outlet: the cell of it that drains off the surface.
        const hydrology::CCatchmentAreas::CellCA* outlet = nullptr;
        for (const auto& cell : areas.cells)
            if (cell.catchment == largest && (!outlet || cell.height < outlet->height))
                outlet = &cell;
        ASSERT_NE(outlet, nullptr);
        const double ox = areas.originX + (outlet->column + 0.5) * areas.cellSize;
        const double oy = areas.originY + (outlet->row + 0.5) * areas.cellSize;
        EXPECT_NEAR(ox, kE0 + kDrainX, 3 * areas.cellSize) << oy;
        EXPECT_NEAR(oy, kN0, 3 * areas.cellSize) << ox;
        std::fprintf(stderr, "[ walk     ] %d catchments, the largest %.1f %% of %d cells\n",
                     areas.CatchmentCount(),
                     100.0 * cells[static_cast<std::size_t>(largest)] / defined, defined);
    }
    Shot("13-catchments");
    ASSERT_TRUE(frame->RunCommand(CBrantlowView::kCmdCatchments));  // hidden again

    prompt->Clear();
    ASSERT_TRUE(frame->RunCommand(hydrology::kCommandCalculatePonding));
    EXPECT_NE(prompt->LastText().find("PondDepth attribute has been set"), std::string::npos)
        << prompt->LastText();
    EXPECT_GE(job->m_attributes.FindColumn("PondDepth"), 0);
    EXPECT_EQ(CurrentSurfaceKind(), surface::kSurfacePonding);
    Shot("14-ponding");
    ChooseSurface("Natural");
    ASSERT_EQ(CurrentSurfaceKind(), surface::kSurfaceNatural);

    {
        auto* rain =
            dynamic_cast<hydrologyui::CRainfallParamsView*>(frame->GetPane(kit::kRainfallPane));
        ASSERT_NE(rain, nullptr);
        rain->m_slider->SetValue(60);
        wxCommandEvent start(wxEVT_BUTTON, kit::kRainfallStart);
        start.SetEventObject(rain->m_start);
        rain->m_start->GetEventHandler()->ProcessEvent(start);
        ASSERT_TRUE(view->IsRainfallRunning()) << prompt->LastText();
        for (int i = 0; i < 400 && view->GetRainfallPassCount() < 40; ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        ASSERT_GE(view->GetRainfallPassCount(), 40);
        EXPECT_GT(view->m_tempLines.GetCount(), 0);
        EXPECT_NE(rain->m_note->GetLabel().Find("does not show"), wxNOT_FOUND);
        Shot("15-rainfall");
        wxCommandEvent end(wxEVT_BUTTON, kit::kRainfallStop);
        end.SetEventObject(rain->m_end);
        rain->m_end->GetEventHandler()->ProcessEvent(end);
        uitest::Pump(std::chrono::milliseconds(300));
        EXPECT_FALSE(view->IsRainfallRunning());
        EXPECT_EQ(view->m_tempLines.GetCount(), 0) << "the water stays on the plan after End";
        Shot("15-rainfall-ended");
    }

    // ---- pipes: a main along the field to the tail drain and a lateral, sized and designed ----
    ASSERT_TRUE(frame->RunCommand(planview::cmd::kInsertMainPipe));
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{770, 200}, {100, 200}})
        Click(x, y);
    Key(WXK_RETURN);
    uitest::Pump(std::chrono::milliseconds(200));
    ASSERT_TRUE(frame->RunCommand(planview::cmd::kInsertLateralPipe));
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{475, 202}, {475, 450}})
        Click(x, y);
    Key(WXK_RETURN);
    uitest::Pump(std::chrono::milliseconds(300));
    pipes::CPipes* network = pipes::GetPipes(*job);
    ASSERT_NE(network, nullptr);
    ASSERT_EQ(network->GetPipeCount(), 2) << prompt->LastText();
    EXPECT_EQ(network->GetPipe(0).kind, pipes::CPipe::kMain);
    EXPECT_EQ(network->GetPipe(1).kind, pipes::CPipe::kLateral);
    {
        // The lateral's outlet went onto the main.
        const pipes::CPipe& main = network->GetPipe(0);
        const pipes::CPipe& lateral = network->GetPipe(1);
        double fx = 0, fy = 0;
        EXPECT_LT(PointToSegment(main.alignmentX[0], main.alignmentY[0], main.alignmentX[1],
                                 main.alignmentY[1], lateral.alignmentX[0], lateral.alignmentY[0],
                                 &fx, &fy),
                  1e-6);
    }
    Shot("16-pipes-drawn");

    prompt->Clear();
    ASSERT_TRUE(frame->RunCommand(pipesui::kCommandCatchment));
    std::vector<double> drained;
    for (const auto& p : network->pipes) drained.push_back(p->GetCatchmentArea());
    {
        // The field falls east: the main, running east, drains the cells of
        // its corridor (5 m either side; the first pipe's corridor takes the
        // cells the two share); the lateral, across the fall, drains its
        // corridor and the cells up to twice its catch width west of it.
        const pipes::CPipe& main = network->GetPipe(0);
        const pipes::CPipe& lateral = network->GetPipe(1);
        EXPECT_NEAR(drained[0], 10 * main.GetLength(), 0.2 * 10 * main.GetLength());
        const double across = (10 + 2 * lateral.GetCatchWidth()) * lateral.GetLength();
        EXPECT_NEAR(drained[1], across, 0.1 * across);
        std::fprintf(stderr, "[ walk     ] drained areas %.0f and %.0f m2 (%.0f, %.0f)\n",
                     drained[0], drained[1], 10 * main.GetLength(), across);
    }
    Shot("17-pipe-catchment");
    {
        Robot robot;
        robot.Add(On<pipesui::CCalculatePipeDiameter>([](pipesui::CCalculatePipeDiameter& c) {
            Type(&c, pipesui::CCalculatePipeDiameter::IDC_COEFFICIENT, "12");
            Robot::Press(c.FindWindow(pipesui::CCalculatePipeDiameter::IDC_ALL));
            DialogShot("18-pipe-diameters");
            Robot::Press(c.FindWindow(wxID_CANCEL));
        }));
        robot.RunWhile([&] { ASSERT_TRUE(frame->RunCommand(pipesui::kCommandCalcDiameter)); });
    }
    EXPECT_TRUE(prompt->Saw(pipesui::kDiameterDone)) << prompt->LastText();
    std::vector<double> sizes;
    for (const auto& p : network->pipes) {
        EXPECT_GT(p->diameter, 0) << p->name;
        sizes.push_back(p->diameter);
    }
    EXPECT_GE(sizes[0], sizes[1]) << "the main carries the lateral's water";
    // The flow of 12 mm a day off the area upstream of each pipe.
    EXPECT_NEAR(network->GetUpstreamArea(0), drained[0] + drained[1], 1e-6);
    for (int i = 0; i < 2; ++i) {
        const double flow = network->GetUpstreamArea(i) * 0.012 / 86400;
        EXPECT_NEAR(network->GetPipe(i).fullFlow, flow, 0.01 * flow) << i;
    }

    // The profile window of the main, designed by Run; then the lateral's.
    network->currentIndex = 0;
    ASSERT_TRUE(frame->RunCommand(kit::kPipeProfile));
    uitest::Pump(std::chrono::milliseconds(500));
    pipesui::CKelvaropipeView* pipeProfile = nullptr;
    for (wxView* v : view->GetDocument()->GetViewsVector())
        if (auto* p = dynamic_cast<pipesui::CKelvaropipeView*>(v)) pipeProfile = p;
    ASSERT_NE(pipeProfile, nullptr);
    auto* pipePane =
        dynamic_cast<pipesui::CPipeProfileParamsView*>(frame->GetPane(kit::kPipeProfilePane));
    ASSERT_NE(pipePane, nullptr);
    for (int index : {0, 1}) {
        network->currentIndex = index;
        uitest::Pump(std::chrono::milliseconds(300));
        const pipes::CPipe& p = network->GetPipe(index);
        EXPECT_EQ(pipePane->GetShownSerial(), p.serial) << index;
        EXPECT_EQ(pipeProfile->GetDrawnSerial(), p.serial) << index;
        // The main laid a metre deep, so that the lateral falls into it.
        if (index == 0) {
            ASSERT_TRUE(pipePane->GetGrid()->ChangePropertyValue("Depth", "1.0"));
            pipePane->ApplyToPipe();
            EXPECT_DOUBLE_EQ(p.idealDepth, 1.0);
        }
        prompt->Clear();
        Robot::Press(pipePane->GetRunButton());
        for (int i = 0; i < 1200 && pipesui::IsPipeDesignBusy(*view->GetDocument()); ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        ASSERT_FALSE(pipesui::IsPipeDesignBusy(*view->GetDocument()));
        EXPECT_TRUE(p.IsSolved()) << p.name << ": " << prompt->LastText();
        ASSERT_GT(p.designHeights.size(), 1u) << p.name;
        // Below the ground along its straight line, falling to its outlet.
        const double length =
            std::hypot(p.alignmentX[1] - p.alignmentX[0], p.alignmentY[1] - p.alignmentY[0]);
        for (std::size_t k = 0; k < p.designHeights.size(); ++k) {
            const double f = p.designChainages[k] / length;
            const double ground =
                Ground(p.alignmentX[0] + f * (p.alignmentX[1] - p.alignmentX[0]) - kE0,
                       p.alignmentY[0] + f * (p.alignmentY[1] - p.alignmentY[0]) - kN0);
            EXPECT_GT(ground - p.designHeights[k], 0.1) << p.name << " " << k;
        }
        for (std::size_t k = 1; k < p.designHeights.size(); ++k)
            EXPECT_GE(p.designHeights[k] - p.designHeights[k - 1], -1e-6) << p.name << " " << k;
        uitest::Pump(std::chrono::milliseconds(200));
        Shot(std::string("19-pipe-run-") + (index == 0 ? "main" : "lateral"));
    }
    {
        std::string parent;
        const pipes::CPipe& lateral = network->GetPipe(1);
        // At its outlet height to the millimetre the design heights are kept to.
        EXPECT_GE(lateral.designHeights.front(), network->GetOutletHeight(lateral, parent) - 5e-4);
        EXPECT_EQ(parent, network->GetPipe(0).name);
    }

    // ---- the combined report: the drains' and pipes' figures -----------------------------------
    prompt->Clear();
    m_opened.clear();
    {
        Robot robot;
        robot.Add(On<reportsui::CCombinedReport>([this](reportsui::CCombinedReport& r) {
            Type(&r, reportsui::CCombinedReport::kReportNameId, (dir + "combined.pdf").c_str());
            if (auto* pipesBox = dynamic_cast<wxCheckBox*>(
                    r.FindWindow(reportsui::CCombinedReport::kPipeReportId)))
                pipesBox->SetValue(true);
            DialogShot("20-combined-report-dialog");
            Robot::Press(r.FindWindow(wxID_OK));
        }));
        robot.RunWhile([&] { ASSERT_TRUE(frame->RunCommand(reportsui::kCmdCombinedPdf)); }, 120);
    }
    ASSERT_TRUE(fs::exists(dir + "combined.pdf")) << prompt->LastText();
    EXPECT_EQ(m_opened, std::vector<std::string>{dir + "combined.pdf"});
    if (reporttest::HaveProgram("pdftotext")) {
        ASSERT_EQ(
            reporttest::Run("pdftotext", {"-layout", dir + "combined.pdf", dir + "combined.txt"}),
            0);
        const std::string text = ReadText(dir + "combined.txt");
        for (const char* name :
             {"drain1", "drain2", "contour1", "bank1_left0", "Pipe lengths:", "pipe_0"})
            EXPECT_NE(text.find(name), std::string::npos) << name;
        // The tail drain's block gives its cut volume as its mass haul does.
        if (tailCut > 0) {
            const std::string cut = wxString::Format("%.0f m**3", tailCut).utf8_string();
            EXPECT_NE(text.find(cut), std::string::npos) << cut;
        }
        if (reporttest::HaveProgram("pdftoppm")) {
            EXPECT_EQ(reporttest::Run("pdftoppm", {"-png", "-r", "50", "-f", "1", "-l", "1",
                                                   "-singlefile", dir + "combined.pdf",
                                                   std::string(BRANTLOW_SCREENSHOT_DIR) +
                                                       "/drainwalk-20-combined-report"}),
                      0);
        }
    }

    // ---- exports: the drain shapefile and the field-level XML ----------------------------------
    {
        Robot robot;
        robot.Add(On<CExportContourBanks>([this](CExportContourBanks& e) {
            Type(&e, CExportContourBanks::IDC_FILE, (dir + "drains.shp").c_str());
            DialogShot("21-drain-shapefile-dialog");
            Robot::Press(e.FindWindow(wxID_OK));
        }));
        robot.RunWhile(
            [&] { ASSERT_TRUE(frame->RunCommand(exportfmt::kCommandExportDrainShape)); });
        EXPECT_EQ(Shown<CExportContourBanks>(), nullptr) << "the dialog stays after its export";
        EXPECT_TRUE(fs::exists(dir + "drains.shp")) << prompt->LastText();
        // GDAL reads every drain and bank as a line named as the job names it.
        if (reporttest::HaveProgram("ogrinfo")) {
            ASSERT_EQ(
                std::system(
                    ("ogrinfo -al '" + dir + "drains.shp' > '" + dir + "drains.txt' 2>&1").c_str()),
                0);
            const std::string info = ReadText(dir + "drains.txt");
            EXPECT_NE(info.find("Feature Count: 9"), std::string::npos) << info.substr(0, 600);
            EXPECT_NE(info.find("Line String"), std::string::npos) << info.substr(0, 600);
            std::vector<std::string> names;
            Drains().GetNames(names);
            for (const std::string& name : names)
                EXPECT_NE(info.find("NAME (String) = " + name), std::string::npos) << name;
        }
    }
    // The field-level XML in the job's zone, whether the job is georeferenced
    // in UTM or as a Trimble FL2 control (its zone is the Trimble zone).
    for (const bool trimble : {true, false}) {
        const std::string how = trimble ? "Trimble FL2" : "UTM";
        if (!trimble) Georeference(false, "21-georeference-utm");
        std::string zone, hemisphere;
        bool trimbleTicked = false;
        m_opened.clear();
        Robot robot;
        robot.Add(On<CExportTrimbleXML>([&](CExportTrimbleXML& e) {
            zone = e.UtmZoneCtrl()->GetValue().utf8_string();
            hemisphere = e.SouthCtrl()->GetValue() ? "south" : "north";
            trimbleTicked =
                dynamic_cast<wxCheckBox*>(e.FindWindow(CExportTrimbleXML::IDC_TRIMBLE))->GetValue();
            e.FileBox()->SetValue(wxString::FromUTF8(dir + "field.xml"));
            DialogShot(std::string("21-field-level-xml-dialog-") + (trimble ? "fl2" : "utm"));
            Robot::Press(e.FindWindow(wxID_OK));
        }));
        robot.RunWhile(
            [&] { ASSERT_TRUE(frame->RunCommand(exportfmt::kCommandExportPipesTrimbleXml)); });
        EXPECT_EQ(zone, "15") << how;
        EXPECT_EQ(hemisphere, "north") << how;
        EXPECT_EQ(trimbleTicked, trimble) << how;
        EXPECT_EQ(Shown<CExportTrimbleXML>(), nullptr)
            << how << ": the dialog stays after its export";
        EXPECT_TRUE(fs::exists(dir + "field.xml")) << how << ": " << prompt->LastText();
        EXPECT_EQ(m_opened, std::vector<std::string>{dir + "field.xml"}) << how;
        // The origin is the master bench's latitude and longitude in zone 15 north.
        const std::string xml = ReadText(dir + "field.xml");
        const std::size_t at = xml.find("<origin lat='");
        ASSERT_NE(at, std::string::npos) << xml.substr(0, 400);
        const double lat = std::atof(xml.c_str() + at + 13);
        const double lon = std::atof(xml.c_str() + xml.find("lon='", at) + 5);
        EXPECT_NEAR(lat, 42.0, 0.1) << how;   // 4,650 km north of the equator
        EXPECT_NEAR(lon, -93.0, 0.1) << how;  // zone 15's central meridian
    }
    Shot("21-exports");

    // ---- save, close, reopen ------------------------------------------------------------------
    const std::string jobPath = job->GetPathName();
    const std::vector<double> grades = d->m_GradeHeights;
    std::vector<std::string> drainNames;
    Drains().GetNames(drainNames);
    // "contour1" is the name of the job's own contour data: the save gives
    // the bank another name and says so.
    prompt->Clear();
    std::vector<std::vector<double>> pipeDesigns;
    for (const auto& p : network->pipes) pipeDesigns.push_back(p->designHeights);
    ASSERT_TRUE(view->GetDocument()->Save());
    EXPECT_TRUE(prompt->Saw("The drain name contour1 cannot name the drain's data in the job file"))
        << ::testing::PrintToString(prompt->Texts());
    drainNames[2] = Drains().GetDrain(2).m_Name;
    EXPECT_EQ(drainNames[2], "drain_2");
    ASSERT_TRUE(frame->RunCommand(33381));  // File, Close
    uitest::Pump(std::chrono::milliseconds(300));
    view = nullptr;
    job = nullptr;
    Shot("22-closed");
    // Reopened from the File menu's recent jobs, the first of which it is.
    ASSERT_TRUE(frame->RunCommand(kit::kRecentFirst));
    uitest::Pump(std::chrono::milliseconds(300));
    ASSERT_TRUE(TakePlan(frame->GetActiveView()));
    EXPECT_EQ(job->GetPathName(), jobPath);
    EXPECT_NE(frame->GetSurfaceCombo(), nullptr) << "the job's own ribbon is not shown";
    std::vector<std::string> reopenedNames;
    Drains().GetNames(reopenedNames);
    EXPECT_EQ(reopenedNames, drainNames);
    ASSERT_GE(Drains().GetCount(), 1);
    d = &Drains().GetDrain(0);
    EXPECT_EQ(d->m_GradeHeights, grades);
    EXPECT_EQ(d->m_LeftUpBatter, 25);
    ASSERT_NE(hydrology::GetBanks(*job), nullptr);
    EXPECT_EQ(hydrology::GetBanks(*job)->GetCount(), 1);
    network = pipes::GetPipes(*job);
    ASSERT_NE(network, nullptr);
    ASSERT_EQ(network->GetPipeCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(network->GetPipe(i).diameter, sizes[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(network->GetPipe(i).designHeights, pipeDesigns[static_cast<std::size_t>(i)]) << i;
    }
    {
        coords::GeoidSettings g;
        ASSERT_EQ(coords::ReadGeoid(job->GetJobStorage(), g), coords::GeoidStatus::Ok);
        EXPECT_EQ(g.type, coords::kGeoidUtmWgs84);
        EXPECT_EQ(g.utmZone, 15);
    }
    // The pipes' drained areas are not kept: Calculate and Set All says so
    // and keeps the sizes, and after Catchment sizes them as before.
    prompt->Clear();
    auto sizeAll = [&] {
        Robot robot;
        robot.Add(On<pipesui::CCalculatePipeDiameter>([](pipesui::CCalculatePipeDiameter& c) {
            Robot::Press(c.FindWindow(pipesui::CCalculatePipeDiameter::IDC_ALL));
            Robot::Press(c.FindWindow(wxID_CANCEL));
        }));
        robot.RunWhile([&] { ASSERT_TRUE(frame->RunCommand(pipesui::kCommandCalcDiameter)); });
    };
    sizeAll();
    EXPECT_FALSE(prompt->Saw(pipesui::kDiameterDone)) << prompt->LastText();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(network->GetPipe(i).diameter, sizes[static_cast<std::size_t>(i)]) << i;
    ASSERT_TRUE(frame->RunCommand(pipesui::kCommandCatchment));
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(network->GetPipe(i).GetCatchmentArea(), drained[static_cast<std::size_t>(i)],
                    1e-6)
            << i;
    prompt->Clear();
    sizeAll();
    EXPECT_TRUE(prompt->Saw(pipesui::kDiameterDone)) << prompt->LastText();
    for (int i = 0; i < 2; ++i)
        EXPECT_DOUBLE_EQ(network->GetPipe(i).diameter, sizes[static_cast<std::size_t>(i)]) << i;
    {
        Robot robot;
        robot.Add(On<CDrainageCrossSection>([](CDrainageCrossSection& s) {
            EXPECT_EQ(s.LocalList()->GetCount(), 1u);
            EXPECT_EQ(s.ArchiveList()->GetCount(), 1u);
            EXPECT_EQ(Number(&s, 1218), 25);
            DialogShot("23-reopened-section");
            Robot::Press(s.FindWindow(wxID_CANCEL));
        }));
        robot.RunWhile([&] { ASSERT_TRUE(frame->RunCommand(drainsui::kCommandSections)); });
    }
    Shot("23-reopened");
}

}  // namespace
