// A buried pipe network from survey to its files, walked as a drainage
// designer does it in the program: the 40 ha sample field brought in through
// the import wizard (its surface formed on the way), a main, two submains and
// laterals drawn on the plan with the mouse and joined, the catchment areas,
// the diameters by Calculate and Set All, each pipe's grade designed by Run in
// its profile window (picked on the plan), the pipe sizes with their lengths,
// the PDF report, the shapefile, Trimble XML and PLN exports, then save,
// close and reopen: the pipes drawn and sized as they were, and sizing on the
// lost catchments refused until Catchment has run again. At each step the
// test checks what the program shows and writes, and takes a picture of the
// screen for looking at ("pipewalk-*.png").
#include "tests/ui/ShellTestSupport.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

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

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "export/GeologicPlnExport.h"
#include "export/PipeShapeExport.h"
#include "export/TrimbleXmlExport.h"
#include "export/ui/ExportTrimbleXML.h"
#include "kit/ui/MyCug.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/ShellIds.h"
#include "pipes/PipeFlow.h"
#include "pipes/Pipes.h"
#include "pipes/PipeJobParts.h"
#include "pipes/ui/PipeBomDialogs.h"
#include "pipes/ui/PipeCommands.h"
#include "pipes/ui/PipeDesignRunner.h"
#include "pipes/ui/PipeJobDialogs.h"
#include "pipes/ui/PipeProfilePane.h"
#include "pipes/ui/PipeProfileView.h"
#include "pipes/ui/PipeReportDialog.h"
#include "planview/PlanCommandMap.h"
#include "planview/ui/BrantlowView.h"
#include "reports/ReportShell.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/ReportTestSupport.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/ImportTestRobot.h"

namespace fs = std::filesystem;
using importuitest::Robot;
using pipes::CPipe;

namespace {

// Where the network lies on the sample field (800 m by 500 m, falling to
// the east and north): the main down its east side, its outlet at the north
// end; two submains running west from it; laterals north and south of them.
constexpr double kMainX = 402035, kNorth = 6123880, kSouth = 6123415;
constexpr double kSubmainY[] = {6123530, 6123770};
constexpr double kSubmainWest = 401265;
constexpr double kLateralX[] = {401940, 401700, 401460};
constexpr double kLateralReach = 105;
constexpr int kPipeCount = 1 + 2 + 2 * 3 * 2;

class PipeDesignWalk : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        CBrantlowApp::RegisterProgramPanes();
        reports::SetReportOpenerForTesting([this](const std::string& p) { m_opened.push_back(p); });
        exportfmt::SetTrimbleXmlOpenerForTesting(
            [this](const std::string& p) { m_opened.push_back(p); });
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        reports::SetReportOpenerForTesting(nullptr);
        exportfmt::SetTrimbleXmlOpenerForTesting(nullptr);
    }

    // The sample survey and its import layout in the test's folder.
    std::string Survey() const
    {
        const std::string samples = std::string(BRANTLOW_TEST_DATA) + "/../../samples/";
        for (const char* name : {"field.csv", "field.format"})
            fs::copy_file(samples + name, dir + name, fs::copy_options::overwrite_existing);
        return dir + "field.csv";
    }
    static int Lines(const std::string& path)
    {
        std::ifstream in(path);
        std::string line;
        int n = 0;
        while (std::getline(in, line))
            if (!line.empty()) ++n;
        return n;
    }

    template <class T>
    static T* Shown()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* t = dynamic_cast<T*>(w); t && t->IsShown()) return t;
        return nullptr;
    }
    // An action on the first shown window of type T, once it has been up for
    // a few ticks (drawn).
    template <class T>
    static Robot::Action On(std::function<void(T&)> act)
    {
        auto seen = std::make_shared<std::pair<T*, int>>(nullptr, 0);
        return [act, seen] {
            T* t = Shown<T>();
            if (t != seen->first) *seen = {t, 0};
            if (!t || ++seen->second < 10) return false;
            act(*t);
            return true;
        };
    }
    // An action on the modal dialog up now, once it has been up a few ticks.
    static Robot::Action OnModal(std::function<void(wxDialog&)> act)
    {
        auto seen = std::make_shared<std::pair<wxDialog*, int>>(nullptr, 0);
        return [act, seen] {
            wxDialog* d = uitest::ModalDialog();
            if (d != seen->first) *seen = {d, 0};
            if (!d || ++seen->second < 10) return false;
            act(*d);
            return true;
        };
    }

    // The screen as the X server has it after the step, for looking at.
    void Shot(const std::string& name) const
    {
        if (view) view->InvalidateScene();
        DialogShot(name, 400);
    }
    static void DialogShot(const std::string& name, int settleMs = 300)
    {
        uitest::Pump(std::chrono::milliseconds(settleMs));
        fs::create_directories(BRANTLOW_SCREENSHOT_DIR);
        const std::string path =
            std::string(BRANTLOW_SCREENSHOT_DIR) + "/pipewalk-" + name + ".png";
        EXPECT_EQ(std::system(("import -window root '" + path + "' 2>/dev/null").c_str()), 0)
            << path;
    }
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string Capture(const std::string& command)
    {
        std::string out;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
            ::pclose(p);
        }
        return out;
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
    pipes::CPipes& Network() const { return *pipes::GetPipes(*job); }
    CBrantlowDocument& Document() const { return *view->GetDocument(); }

    // Mouse and keys on the plan window, at world points.
    wxPoint At(double x, double y) const
    {
        const planview::ScreenPoint p = view->WorldToScreen(x, y);
        const double s = view->GetDpiScale();
        return wxPoint(static_cast<int>(p.x / s), static_cast<int>(p.y / s));
    }
    void Mouse(wxEventType type, wxPoint p, bool left) const
    {
        wxWindow* w = view->GetWindow();
        wxMouseEvent e(type);
        e.SetPosition(p);
        e.m_leftDown = left;
        e.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(e);
    }
    void Click(double x, double y) const
    {
        const wxPoint p = At(x, y);
        Mouse(wxEVT_MOTION, p, false);
        Mouse(wxEVT_LEFT_DOWN, p, true);
        Mouse(wxEVT_LEFT_UP, p, false);
    }
    // A pipe drawn with the tool of the command, outlet first.
    void Draw(int command, const std::vector<std::pair<double, double>>& points) const
    {
        ASSERT_TRUE(frame->RunCommand(command));
        for (auto [x, y] : points) Click(x, y);
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_RETURN;
        key.SetEventObject(view->GetWindow());
        view->GetWindow()->GetEventHandler()->ProcessEvent(key);
        uitest::Pump(std::chrono::milliseconds(30));
    }
    // The job window's tab that holds the window shown.
    void ShowTab(wxWindow* inside) const
    {
        CJobNotebook* tabs = frame->GetJobNotebook();
        for (std::size_t i = 0; i < tabs->GetPageCount(); ++i) {
            wxWindow* page = tabs->GetPage(i);
            for (wxWindow* w = inside; w; w = w->GetParent())
                if (w == page) {
                    tabs->SetSelection(i);
                    uitest::Pump(std::chrono::milliseconds(150));
                    return;
                }
        }
        ADD_FAILURE() << "no tab holds the window";
    }
    // The pipe picked on the plan by a press at its middle (no tool armed).
    void Pick(int index) const
    {
        const CPipe& p = Network().GetPipe(index);
        const std::size_t n = p.alignmentX.size();
        ASSERT_GE(n, 2u);
        ShowTab(view->GetWindow());
        Click((p.alignmentX[0] + p.alignmentX[n - 1]) / 2,
              (p.alignmentY[0] + p.alignmentY[n - 1]) / 2);
        uitest::Pump(std::chrono::milliseconds(100));
    }
    // The share of 200 places along the pipe's line on the plan with a
    // pixel of its kind's colour at most a pixel away (survey points, contours
    // and the surface's lines cover only a little of it).
    double Drawn(int index, bool redraw) const
    {
        if (redraw) view->InvalidateScene();
        uitest::Pump(std::chrono::milliseconds(400));
        const wxImage image = uitest::ClientImage(view->GetWindow());
        const CPipe& p = Network().GetPipe(index);
        auto ofKind = [&p](int r, int g, int b) {
            if (p.kind == CPipe::kMain) return r > 180 && g < 90 && b < 90;
            if (p.kind == CPipe::kLateral) return g - r > 40 && g - b > 40;
            return r - g > 50 && r - b > 50 && r < 220;  // brown
        };
        const std::size_t n = p.alignmentX.size();
        int hits = 0;
        for (int k = 0; k < 200; ++k) {
            const double t = (k + 0.5) / 200;
            const wxPoint c = At(p.alignmentX[0] + t * (p.alignmentX[n - 1] - p.alignmentX[0]),
                                 p.alignmentY[0] + t * (p.alignmentY[n - 1] - p.alignmentY[0]));
            bool hit = false;
            for (int dy = -1; dy <= 1 && !hit; ++dy)
                for (int dx = -1; dx <= 1 && !hit; ++dx) {
                    const int x = c.x + dx, y = c.y + dy;
                    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) continue;
                    hit = ofKind(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
                }
            hits += hit;
        }
        return hits / 200.0;
    }
    void WaitForDesign() const
    {
        for (int i = 0; i < 1200 && pipesui::IsPipeDesignBusy(Document()); ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        ASSERT_FALSE(pipesui::IsPipeDesignBusy(Document()));
        uitest::Pump(std::chrono::milliseconds(100));
    }
    // Calc Diameter's Calculate and Set All at 12 mm a day.
    void SizeAll(const std::string& shot) const
    {
        uitest::WhenModal([shot](wxDialog* d) {
            EXPECT_EQ(d->GetTitle(), pipesui::CCalculatePipeDiameter::kCaption);
            uitest::Type(d, pipesui::CCalculatePipeDiameter::IDC_COEFFICIENT, "12");
            uitest::Press(d, pipesui::CCalculatePipeDiameter::IDC_ALL);
            if (!shot.empty()) DialogShot(shot);
            d->EndModal(wxID_CANCEL);
        });
        ASSERT_TRUE(frame->RunCommand(pipesui::kCommandCalcDiameter));
    }
    std::vector<double> Diameters() const
    {
        std::vector<double> d;
        for (const auto& p : Network().pipes) d.push_back(p->diameter);
        return d;
    }
    // An export whose dialog takes a path in its file box (1156): the path,
    // a picture, OK. The dialog closes after its export.
    void Export(int command, const std::string& path, const std::string& shot)
    {
        bool stayed = false;
        Robot robot;
        robot.Add(OnModal([&](wxDialog& d) {
            auto* box = dynamic_cast<wxTextCtrl*>(d.FindWindow(1156));
            ASSERT_NE(box, nullptr) << d.GetTitle();
            box->ChangeValue(wxString::FromUTF8(path));
            DialogShot(shot);
            d.CallAfter([&d, &stayed] {
                Robot::Press(d.FindWindow(wxID_OK));
                if (d.IsModal() && d.IsShown()) {
                    stayed = true;
                    Robot::Press(d.FindWindow(wxID_CANCEL));
                }
            });
        }));
        robot.RunWhile([&] { ASSERT_TRUE(frame->RunCommand(command)); });
        // Reported, not this walk's to mend: some export dialogs stay open
        // after their file is written.
        if (stayed)
            std::fprintf(stderr, "[ walk     ] %s: the dialog stays after its export\n",
                         shot.c_str());
    }

    CMainFrame* frame = nullptr;
    CBrantlowView* view = nullptr;
    CBrantlowDoc* job = nullptr;
    std::vector<std::string> m_opened;
};

TEST_F(PipeDesignWalk, FromSurveyToThePipesFiles)
{
    // ---- the sample field imported through the wizard, as `brantlow -i field.csv` ----------
    const std::string csv = Survey();
    {
        Robot robot;
        robot.OnStep([](importui::CVariableAsciiStep& step) { Robot::Press(step.FinishButton()); });
        robot.Add(On<CAllOrRangeDlg>([](CAllOrRangeDlg& d) { Robot::Press(d.OkButton()); }));
        ASSERT_TRUE(robot.RunWhile([&] { frame = Start({"-i", csv}); }, 60));
    }
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(TakePlan(frame->GetActiveView()));
    EXPECT_EQ(job->m_points.GetCount(), Lines(csv));
    // ---- its natural surface, formed on the way ---------------------------------------------
    FormTri* model = surface::GetWorkingModel(*job);
    ASSERT_NE(model, nullptr);
    EXPECT_GT(model->GetTriangleCount(), 30000);
    const double mid = model->NaturalHeightAt(401650, 6123650);
    EXPECT_GT(mid, 109) << "the field lies at about 110-112 m";
    EXPECT_LT(mid, 113);
    Shot("01-imported");

    // ---- the network drawn with the mouse: a main, two submains, laterals -------------------
    Draw(planview::cmd::kInsertMainPipe, {{kMainX, kNorth}, {kMainX, kSouth}});
    for (double y : kSubmainY)
        Draw(planview::cmd::kInsertSubmainPipe, {{kMainX - 2, y}, {kSubmainWest, y}});
    for (int s = 0; s < 2; ++s)
        for (double x : kLateralX)
            for (double side : {1.0, -1.0})
                Draw(planview::cmd::kInsertLateralPipe,
                     {{x, kSubmainY[s] + 2 * side}, {x, kSubmainY[s] + kLateralReach * side}});
    ASSERT_EQ(Network().GetPipeCount(), kPipeCount) << prompt->LastText();
    EXPECT_EQ(Network().GetPipe(0).kind, CPipe::kMain);
    for (int i : {1, 2}) EXPECT_EQ(Network().GetPipe(i).kind, CPipe::kSubmain) << i;
    // Every pipe joins the one below it: its outlet on its parent.
    Network().UpdateParentNames();
    for (int i : {1, 2}) EXPECT_EQ(Network().GetPipe(i).GetJoinsTo(), "pipe_0") << i;
    for (int i = 3; i < kPipeCount; ++i) {
        const CPipe& p = Network().GetPipe(i);
        EXPECT_EQ(p.kind, CPipe::kLateral) << i;
        EXPECT_EQ(p.GetJoinsTo(), i < 9 ? "pipe_1" : "pipe_2") << i;
        EXPECT_NEAR(p.alignmentY[0], Network().GetPipe(i < 9 ? 1 : 2).alignmentY[0], 0.01) << i;
        EXPECT_FALSE(p.naturalHeights.empty()) << i;
    }
    for (int i : {0, 1, 3, 14}) EXPECT_GT(Drawn(i, i == 0), 0.6) << i;
    Shot("02-network");

    // ---- catchment areas --------------------------------------------------------------------
    ASSERT_TRUE(frame->RunCommand(pipesui::kCommandCatchment));
    uitest::Pump(std::chrono::milliseconds(200));
    double cells = 0;
    for (const auto& p : Network().pipes) {
        EXPECT_GT(p->GetCatchmentArea(), 0) << p->name;
        cells += p->GetCatchmentArea();
    }
    // The main drains them all.
    EXPECT_NEAR(Network().GetUpstreamArea(0), cells, 1e-6 * cells);
    EXPECT_LT(cells, 800.0 * 500.0);
    std::fprintf(stderr, "[ walk     ] drained at the main's outlet: %.3f ha\n", cells / 1e4);
    // The main picked: its catchment and every one upstream of it shown.
    Pick(0);
    EXPECT_EQ(Network().currentIndex, 0);
    Shot("03-catchments");

    // ---- diameters: Calculate and Set All ---------------------------------------------------
    prompt->Clear();
    SizeAll("04-diameters-dialog");
    EXPECT_EQ(prompt->LastText(), pipesui::kDiameterDone);
    EXPECT_EQ(Network().GetDrainageCoefficient(), 12);
    for (const auto& p : Network().pipes) EXPECT_GT(p->diameter, 0) << p->name;
    for (int i = 1; i < kPipeCount; ++i)
        EXPECT_GE(Network().GetPipe(0).diameter, Network().GetPipe(i).diameter) << i;
    for (int i = 3; i < kPipeCount; ++i)
        EXPECT_GE(Network().GetPipe(i < 9 ? 1 : 2).diameter, Network().GetPipe(i).diameter) << i;
    const std::vector<double> sized = Diameters();
    Shot("04-diameters");

    // ---- grade design: each pipe's profile window, Run, from the main up ---------------------
    Pick(0);
    ASSERT_TRUE(frame->RunCommand(kit::kPipeProfile));
    uitest::Pump(std::chrono::milliseconds(500));
    pipesui::CKelvaropipeView* profile = nullptr;
    for (wxView* v : Document().GetViewsVector())
        if (auto* p = dynamic_cast<pipesui::CKelvaropipeView*>(v)) profile = p;
    ASSERT_NE(profile, nullptr);
    auto* pane =
        dynamic_cast<pipesui::CPipeProfileParamsView*>(frame->GetPane(kit::kPipeProfilePane));
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(frame->IsPaneShown(kit::kPipeProfilePane));
    prompt->Clear();
    for (int i = 0; i < kPipeCount; ++i) {
        // Picked on the plan, then looked at in its profile window.
        if (i > 0) Pick(i);
        ShowTab(profile->GetWindow());
        uitest::Pump(std::chrono::milliseconds(200));
        const CPipe& p = Network().GetPipe(i);
        ASSERT_EQ(Network().currentIndex, i);
        EXPECT_EQ(pane->GetShownSerial(), p.serial) << p.name;
        EXPECT_EQ(profile->GetDrawnSerial(), p.serial) << p.name;
        Robot::Press(pane->GetRunButton());
        WaitForDesign();
        EXPECT_TRUE(p.IsSolved()) << p.name << ": " << prompt->LastText();
        if (i == 0 || i == 3) Shot(i == 0 ? "05-main-designed" : "05-lateral-designed");
    }
    EXPECT_TRUE(prompt->Texts().empty()) << prompt->LastText();
    int aboveGround = 0;
    for (int i = 0; i < kPipeCount; ++i) {
        const CPipe& p = Network().GetPipe(i);
        ASSERT_GT(p.designHeights.size(), 1u) << p.name;
        for (std::size_t k = 0; k < p.designHeights.size(); ++k) {
            // Falling all the way to the outlet; a main and the submains
            // below the ground (a lateral running down the slope away from
            // its submain may come out of it: the layout's, not the design's).
            const double ground = p.GetNaturalHeightAt(p.designChainages[k]);
            if (!pipes::IsNoValue(ground) && p.kind != CPipe::kLateral)
                EXPECT_LT(p.designHeights[k], ground) << p.name << " " << k;
            if (!pipes::IsNoValue(ground) && p.designHeights[k] >= ground) ++aboveGround;
            if (k > 0)
                EXPECT_GE(p.designHeights[k], p.designHeights[k - 1] - 1e-6) << p.name << " " << k;
        }
        // A joined pipe's outlet is not below its parent's pipe there.
        if (i > 0) {
            std::string parent;
            const double outlet = Network().GetOutletHeight(p, parent);
            ASSERT_FALSE(pipes::IsNoValue(outlet)) << p.name;
            EXPECT_GE(p.designHeights.front(), outlet - 1e-3) << p.name << " joins " << parent;
        }
    }

    std::fprintf(stderr, "[ walk     ] design nodes at or above the ground: %d\n", aboveGround);

    // ---- the profile window of a lateral ----------------------------------------------------
    Pick(4);
    ShowTab(profile->GetWindow());
    uitest::Pump(std::chrono::milliseconds(300));
    EXPECT_EQ(profile->GetDrawnSerial(), Network().GetPipe(4).serial);
    Shot("06-profile");
    ShowTab(view->GetWindow());

    // ---- the pipe sizes and their lengths ------------------------------------------------------
    {
        const char* rows[][3] = {{"100", "Slotted 100", "28"}, {"150", "Slotted 150", "55"},
                                 {"225", "PVC 225", "95"},     {"300", "PVC 300", "150"},
                                 {"375", "PVC 375", "210"},    {"450", "PVC 450", "290"},
                                 {"600", "PVC 600", "480"}};
        uitest::WhenModal([&](wxDialog* d) {
            auto* bom = dynamic_cast<pipesui::CPipesBOMPipes*>(d);
            ASSERT_NE(bom, nullptr) << d->GetTitle();
            MyCug* grid = bom->GetGrid();
            for (int r = 0; r < 7; ++r) {
                grid->SetCellValue(r, pipesui::CPipesBOMPipes::kDiam, rows[r][0]);
                grid->SetCellValue(r, pipesui::CPipesBOMPipes::kDescription, rows[r][1]);
                grid->SetCellValue(r, pipesui::CPipesBOMPipes::kLength, "6");
                grid->SetCellValue(r, pipesui::CPipesBOMPipes::kPrice, rows[r][2]);
            }
            uitest::Type(d, pipesui::CPipesBOMPipes::IDC_INTENSITY, "12");
            uitest::Press(d, pipesui::CPipesBOMPipes::IDC_FILL);
            DialogShot("07-pipe-sizes");
            uitest::Press(d, wxID_OK);
        });
        prompt->Clear();
        ASSERT_TRUE(frame->RunCommand(pipesui::kCommandPipeSizes));
    }
    EXPECT_TRUE(prompt->Texts().empty()) << prompt->LastText();
    ASSERT_EQ(Network().pipeRecords.size(), 7u);
    double used = 0, length = 0;
    for (const pipes::PipeBOM& r : Network().pipeRecords) used += r.used;
    for (const auto& p : Network().pipes) length += p->GetLength();
    EXPECT_NEAR(used, length, 1.0);
    for (const auto& p : Network().pipes) EXPECT_FALSE(p->sizeRunLengths.empty()) << p->name;

    // ---- the PDF report ------------------------------------------------------------------------
    m_opened.clear();
    prompt->Clear();
    {
        Robot robot;
        robot.Add(On<pipesui::CPipeReport>([](pipesui::CPipeReport& r) {
            dynamic_cast<wxTextCtrl*>(r.FindWindow(pipesui::CPipeReport::IDC_NAME))
                ->SetValue("field pipes");
            dynamic_cast<wxTextCtrl*>(r.FindWindow(pipesui::CPipeReport::IDC_HEADER))
                ->SetValue("Sample field\r\nTile drainage");
            dynamic_cast<wxCheckBox*>(r.FindWindow(pipesui::CPipeReport::IDC_SECTIONS))
                ->SetValue(true);
            DialogShot("08-report-dialog");
            r.CallAfter([&r] { Robot::Press(r.FindWindow(wxID_OK)); });
        }));
        robot.RunWhile([&] { ASSERT_TRUE(frame->RunCommand(pipesui::kCommandPipeReport)); });
    }
    const std::string pdf = fs::path(job->GetPathName()).parent_path() / "field pipes.pdf";
    ASSERT_TRUE(fs::exists(pdf)) << prompt->LastText();
    EXPECT_EQ(m_opened, std::vector<std::string>{pdf});
    EXPECT_EQ(prompt->LastText(), "PDF file " + pdf + " created");
    if (reporttest::HaveProgram("pdftotext") && reporttest::HaveProgram("pdftoppm")) {
        ASSERT_EQ(reporttest::Run("pdftotext", {"-layout", pdf, dir + "report.txt"}), 0);
        const std::string text = ReadText(dir + "report.txt");
        EXPECT_NE(text.find("Sample field"), std::string::npos);
        for (const char* size : {"Slotted 100", "PVC 225"})
            EXPECT_NE(text.find(size), std::string::npos) << size;
        EXPECT_NE(text.find("pipe_4"), std::string::npos);
        EXPECT_EQ(reporttest::Run("pdftoppm",
                                  {"-png", "-r", "50", "-f", "1", "-l", "3", pdf,
                                   std::string(BRANTLOW_SCREENSHOT_DIR) + "/pipewalk-08-pdf"}),
                  0);
    }

    // ---- exports: shapefile, Trimble XML, Geologic PLN ------------------------------------------
    prompt->Clear();
    Export(exportfmt::kCommandExportPipeShape, dir + "pipes.shp", "09-shapefile-dialog");
    ASSERT_TRUE(fs::exists(dir + "pipes.shp")) << prompt->LastText();
    if (std::system("command -v ogrinfo >/dev/null 2>&1") == 0) {
        const std::string info = Capture("ogrinfo -al '" + dir + "pipes.shp' 2>&1");
        EXPECT_NE(info.find("Feature Count: " + std::to_string(kPipeCount)), std::string::npos)
            << info.substr(0, 600);
        EXPECT_NE(info.find("pipe_12"), std::string::npos);
    }
    // The Trimble XML places the network by the job's master bench: the
    // sample's bench marks are coded BM1 and BM2, so the export refuses and
    // its dialog stays for another try.
    prompt->Clear();
    {
        Robot robot;
        robot.Add(On<CExportTrimbleXML>([](CExportTrimbleXML& e) {
            e.FileBox()->SetValue(wxString::FromUTF8("pipes.xml"));
            e.CallAfter([&e] {
                Robot::Press(e.FindWindow(wxID_OK));
                EXPECT_TRUE(e.IsShown());
                DialogShot("09-trimble-xml-no-bench");
                Robot::Press(e.FindWindow(wxID_CANCEL));
            });
        }));
        robot.RunWhile(
            [&] { ASSERT_TRUE(frame->RunCommand(exportfmt::kCommandExportPipesTrimbleXml)); });
    }
    EXPECT_EQ(prompt->LastText(), exportfmt::kTrimbleXmlNoMasterBench);
    // BM1 coded "mb", as in the Points pane.
    for (std::int32_t i = 0; i < job->m_points.GetCount(); ++i)
        if (job->m_points.GetCode(i) == "BM1") job->m_points.SetCode(i, "mb");
    m_opened.clear();
    {
        bool stayed = false;
        Robot robot;
        robot.Add(On<CExportTrimbleXML>([&](CExportTrimbleXML& e) {
            e.FileBox()->SetValue(wxString::FromUTF8(dir + "pipes.xml"));
            DialogShot("09-trimble-xml-dialog");
            e.CallAfter([&e, &stayed] {
                Robot::Press(e.FindWindow(wxID_OK));
                if (e.IsModal() && e.IsShown()) {
                    stayed = true;
                    Robot::Press(e.FindWindow(wxID_CANCEL));
                }
            });
        }));
        robot.RunWhile(
            [&] { ASSERT_TRUE(frame->RunCommand(exportfmt::kCommandExportPipesTrimbleXml)); });
        EXPECT_FALSE(stayed) << "the Trimble XML dialog stays after its export";
    }
    ASSERT_TRUE(fs::exists(dir + "pipes.xml")) << prompt->LastText();
    EXPECT_EQ(m_opened, std::vector<std::string>{dir + "pipes.xml"});
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0)
        EXPECT_EQ(std::system(("xmllint --noout '" + dir + "pipes.xml'").c_str()), 0);
    EXPECT_NE(ReadText(dir + "pipes.xml").find("pipe_12"), std::string::npos);
    Export(exportfmt::kCommandExportPipesPln, dir + "pipes", "09-pln-dialog");
    ASSERT_TRUE(fs::exists(dir + "pipes.pln")) << prompt->LastText();
    EXPECT_TRUE(prompt->Saw("PLN file: " + dir + "pipes.pln created")) << prompt->LastText();
    Shot("09-exports");

    // ---- save, close, reopen -----------------------------------------------------------------
    Network().ClearSelection();
    std::vector<double> drawn;
    for (int i = 0; i < kPipeCount; ++i) drawn.push_back(Drawn(i, i == 0));
    std::vector<std::vector<double>> designs;
    for (const auto& p : Network().pipes) designs.push_back(p->designHeights);
    const std::string jobPath = job->GetPathName();
    ASSERT_TRUE(Document().Save());
    ASSERT_TRUE(frame->RunCommand(33381));  // File, Close
    uitest::Pump(std::chrono::milliseconds(300));
    view = nullptr;
    job = nullptr;
    Shot("10-closed");
    wxDocument* reopened = wxGetApp().OpenDocumentFile(jobPath);
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(TakePlan(reopened->GetFirstView()));
    ASSERT_EQ(Network().GetPipeCount(), kPipeCount);
    // Drawn at once, without a click on a pipe.
    for (int i = 0; i < kPipeCount; ++i) {
        EXPECT_GT(drawn[i], 0.6) << i;
        EXPECT_GT(Drawn(i, false), drawn[i] - 0.1) << i;
    }
    EXPECT_EQ(Diameters(), sized);
    for (int i = 0; i < kPipeCount; ++i) {
        EXPECT_EQ(Network().GetPipe(i).designHeights, designs[i]) << i;
        EXPECT_TRUE(Network().GetPipe(i).IsSolved()) << i;
    }
    Shot("10-reopened");

    // The catchments are not kept: sizing again is refused with a word, the
    // sizes stay, until Catchment has run again.
    prompt->Clear();
    SizeAll("");
    std::vector<std::string> names;
    for (int i = 0; i < kPipeCount; ++i) names.push_back(Network().GetName(i));
    EXPECT_TRUE(prompt->Saw(pipes::NoDrainedAreaMessage(names))) << prompt->LastText();
    EXPECT_EQ(Diameters(), sized);
    ASSERT_TRUE(frame->RunCommand(pipesui::kCommandCatchment));
    prompt->Clear();
    SizeAll("11-sized-again");
    EXPECT_EQ(prompt->LastText(), pipesui::kDiameterDone);
    EXPECT_EQ(Diameters(), sized);
    Shot("11-reopened-sized");
}

}  // namespace
