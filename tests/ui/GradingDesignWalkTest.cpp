// A grading design from survey to machine control, walked as a designer does
// it in the program: a generated 20,000-point field brought in through the
// import wizard, its surface, a field edge and two sections drawn on the
// plan, least squares, triangle based grading with least squares, grid
// based grading, a small LP and the cancel of a large one, an outlet, Fill
// Ponds, every report the Reports tab offers, every machine export the
// Export tab offers for a grading design (AGD, AG3, Trimble machine, Smart
// Level, Topcon's points, design TN3, lines with the section lines and
// benchmarks, ESRI, Ditch Assist, Trimble Multiplane, AMW and the Croplane
// job file), save, close, reopen (the design heights and the reports as they
// were) and an edit of the Field pane. At each step the test checks what the
// program shows and writes: the panes' and the reports' figures are the
// engine's, the exports' heights are the design surface's at their positions.
#include "tests/ui/ShellTestSupport.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/prntbase.h>
#include <wx/propgrid/propgrid.h>
#include <wx/radiobut.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "coords/GeoidSettings.h"
#include "coords/Redfearn.h"
#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "core/StringStore.h"
#include "export/AgdExport.h"
#include "export/AmwExport.h"
#include "export/DitchAssistExport.h"
#include "export/MultiplaneExport.h"
#include "export/TillvaneJobFile.h"
#include "export/ShapefileExport.h"
#include "export/TrimbleMachineDesign.h"
#include "export/TopconAG3Export.h"
#include "export/TopconCivilExport.h"
#include "export/TrimbleMachineExport.h"
#include "export/ui/ExportAG3Dialog.h"
#include "export/ui/ExportAgdDialog.h"
#include "export/ui/ExportEsriShp.h"
#include "export/ui/ExportGPSDialog.h"
#include "export/ui/ExportLatLong.h"
#include "export/ui/ExportAmwFeb.h"
#include "export/ui/ExportMultiplane.h"
#include "export/ui/ExportTillvane.h"
#include "export/ui/ExportTopconCivilDialog.h"
#include "export/ui/ExportUiSupport.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/GradingJobOfDocument.h"
#include "fields/SectionGrading.h"
#include "fields/ui/FieldParamsView.h"
#include "fields/ui/FieldGradingCommands.h"
#include "fields/ui/GradingDialogs.h"
#include "gradingreports/PlanarReport.h"
#include "gridlp/GridBasedGrading.h"
#include "core/LpRun.h"
#include "gridlp/ResultsFigures.h"
#include "gridlp/ui/GradingOptionDialogs.h"
#include "gridlp/ui/GridBasedGradingCommand.h"
#include "gridlp/ui/GridCommands.h"
#include "gridlp/ui/GridHooks.h"
#include "gridlp/ui/GridParamsView.h"
#include "gridlp/ui/ResultsParamsView.h"
#include "gridlp/ui/LpDesignDialogs.h"
#include "hydrology/ui/FieldGradingRunCommands.h"
#include "hydrology/AlignmentPlanObjects.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/HydrologyJobParts.h"
#include "hydrology/OutletCommands.h"
#include "import/TopconAG3Import.h"
#include "import/TopconCivilImport.h"
#include "import/TrimbleMachineImport.h"
#include "planview/PlanCommandMap.h"
#include "planview/PlanTools.h"
#include "planview/ui/BrantlowView.h"
#include "platform/Progress.h"
#include "reports/ReportShell.h"
#include "reports/ui/ReportCommands.h"
#include "reports/ui/ReportOutput.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/ShellIds.h"
#include "kit/ui/ProgressStatusBar.h"
#include "kit/ui/SharedDialogs.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceChooser.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "surface/SurfaceServices.h"
#include "tests/ui/ImportTestRobot.h"

namespace fs = std::filesystem;
using importuitest::Robot;
using Row = fieldsui::CFieldParamsView::Row;

namespace {

constexpr double kE0 = 401250.0, kN0 = 6123400.0;  // the field's south-west corner
constexpr double kWidth = 800.0, kDepth = 500.0;

// The ground of the generated field: a gentle fall to the north-east, a swell
// and a low corner in the south-west (x, y from the south-west corner).
double Ground(double x, double y)
{
    const double d = std::hypot(x - 60.0, y - 55.0);
    return 112.0 - 0.0012 * x - 0.0009 * y + 0.18 * std::sin(x / 140.0) * std::cos(y / 110.0) -
           0.45 * std::exp(-(d / 75.0) * (d / 75.0));
}

// Whether a point lies in the field's main section, `margin` metres or more
// from its edges and west of 780 m (the strip beyond 783 m has a design of
// its own).
bool InMainSection(double x, double y, double margin)
{
    return x >= kE0 + margin && x <= kE0 + 780.0 - margin && y >= kN0 + margin &&
           y <= kN0 + kDepth - margin;
}

// Heights read back from an export: how many were checked, and how many
// were off the surface they should carry.
struct HeightTally {
    int checked = 0, differing = 0;
    void Take(double got, double expected, double tolerance)
    {
        ++checked;
        if (std::fabs(got - expected) > tolerance) ++differing;
    }
};

// The distance from a point to the nearest edge of a closed outline.
double PointToOutline(const std::vector<double>& X, const std::vector<double>& Y, double x,
                      double y)
{
    double best = 1e300;
    for (std::size_t i = 0; i + 1 < X.size(); ++i) {
        const double dx = X[i + 1] - X[i], dy = Y[i + 1] - Y[i];
        const double l = dx * dx + dy * dy;
        double t = l > 0 ? ((x - X[i]) * dx + (y - Y[i]) * dy) / l : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(x - X[i] - t * dx, y - Y[i] - t * dy));
    }
    return best;
}

class GradingDesignWalk : public shelltest::ShellTest {
protected:
    // The panes the program's start registers (the tests start the frame
    // without it).
    void SetUp() override
    {
        ShellTest::SetUp();
        CMainFrame::RegisterPaneFactory(kit::kGridPane, gridlpui::MakeGridPane);
        CMainFrame::RegisterPaneFactory(kit::kResultsPane, gridlpui::MakeResultsPane);
        CMainFrame::RegisterPaneFactory(kit::kFieldPane, fieldsui::MakeFieldPane);
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        for (int pane : {kit::kGridPane, kit::kResultsPane, kit::kFieldPane})
            CMainFrame::RegisterPaneFactory(pane, nullptr);
    }

    // A GPS survey of the 40 ha field: 50 rows running east-west 10 m apart,
    // a point about every 2 m along each (a little off the row's line), and
    // two bench marks outside the corners coded MB1 and MB2. 20,002 points.
    std::string Survey()
    {
        const std::string path = dir + "field.csv";
        std::ofstream out(path);
        std::mt19937 rng(20260101);
        std::normal_distribution<double> noise(0.0, 0.01);
        std::uniform_real_distribution<double> jitter(-0.2, 0.2);
        int number = 1;
        char line[160];
        for (const auto& [code, x, y] :
             {std::tuple{"MB1", -12.0, -9.0}, std::tuple{"MB2", kWidth + 11.0, kDepth + 8.0}}) {
            std::snprintf(line, sizeof line, "%d,%.3f,%.3f,%.3f,%s\n", number++, kE0 + x, kN0 + y,
                          Ground(x, y) + 0.35, code);
            out << line;
        }
        for (int r = 0; r < 50; ++r) {
            const double y = 5.0 + 10.0 * r;
            for (int c = 0; c < 400; ++c) {
                const double x = 1.0 + 2.0 * c + jitter(rng);
                const double py = y + 0.3 * std::sin(x / 37.0 + r) + jitter(rng) * 0.2;
                std::snprintf(line, sizeof line, "%d,%.3f,%.3f,%.3f,GND\n", number++, kE0 + x,
                              kN0 + py, Ground(x, py) + noise(rng));
                out << line;
            }
        }
        fs::copy_file(std::string(BRANTLOW_TEST_DATA) + "/../../samples/field.format",
                      dir + "field.format", fs::copy_options::overwrite_existing);
        return path;
    }

    // Runs the robot's actions while `step` runs (a command that shows modal
    // dialogs), then pumps until every action has been done.
    static void WithRobot(Robot& robot, const std::function<void()>& step, int seconds = 60)
    {
        robot.Go();
        step();
        for (int i = 0; i < seconds * 20 && !robot.Done(); ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        robot.Stop();
        EXPECT_TRUE(robot.Done()) << "the robot stopped after step " << robot.Performed();
    }

    // An action on the first shown top-level window of type T.
    template <class T>
    static Robot::Action On(std::function<void(T&)> action)
    {
        return [action] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* t = dynamic_cast<T*>(w); t && t->IsShown()) {
                    action(*t);
                    return true;
                }
            return false;
        };
    }
    // The same, done once `action` answers true (it is tried again on later
    // ticks until then).
    template <class T>
    static Robot::Action When(std::function<bool(T&)> action)
    {
        return [action] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* t = dynamic_cast<T*>(w); t && t->IsShown()) return action(*t);
            return false;
        };
    }
    template <class T>
    static void Press(T& dialog, int id)
    {
        wxWindow* button = dialog.FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        Robot::Press(button);
    }

    CMainFrame* frame = nullptr;
    CBrantlowView* view = nullptr;
    CBrantlowDoc* job = nullptr;

    fieldsui::CFieldParamsView* FieldPane() const
    {
        return dynamic_cast<fieldsui::CFieldParamsView*>(
            wxWindow::FindWindowById(kit::kFieldPane, frame));
    }
    CField& Field() const { return *fields::GetField(*job); }
    std::string PaneText(Row row) const { return FieldPane()->GetRowText(row).utf8_string(); }

    // Mouse on the plan, in world coordinates of the field (from its corner).
    wxPoint Px(double x, double y) const
    {
        const planview::ScreenPoint p = view->WorldToScreen(kE0 + x, kN0 + y);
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
        const wxPoint p = Px(x, y);
        Mouse(wxEVT_MOTION, p, false);
        Mouse(wxEVT_LEFT_DOWN, p, true);
        Mouse(wxEVT_LEFT_UP, p, false);
    }
    void Key(int code) const
    {
        wxWindow* w = view->GetWindow();
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        e.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(e);
    }
    // A line with the field edge tool through the points, ended by Enter.
    void DrawFieldEdge(const std::vector<std::pair<double, double>>& points)
    {
        ASSERT_TRUE(frame->RunCommand(planview::cmd::kInsertFieldEdge));
        for (const auto& [x, y] : points) Click(x, y);
        Key(WXK_RETURN);
        uitest::Pump(std::chrono::milliseconds(300));
    }

    // The screen as the X server has it after the step (ImageMagick's
    // import: wx's own capture of the screen can repeat an earlier picture
    // here), for looking at.
    void Shot(const std::string& name) const
    {
        view->InvalidateScene();
        uitest::Pump(std::chrono::milliseconds(400));
        fs::create_directories(BRANTLOW_SCREENSHOT_DIR);
        const std::string path = std::string(BRANTLOW_SCREENSHOT_DIR) + "/walk-" + name + ".png";
        EXPECT_EQ(std::system(("import -window root '" + path + "' 2>/dev/null").c_str()), 0)
            << path;
        std::fprintf(
            stderr, "[ walk     ] %s at %.1f s\n", name.c_str(),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count());
    }
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();

    // What GDAL's ogrinfo reads of a shapefile.
    static std::string Ogr(const std::string& path)
    {
        std::string out;
        if (FILE* p = ::popen(("ogrinfo -al '" + path + "' 2>&1").c_str(), "r")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
            ::pclose(p);
        }
        return out;
    }

    // The volumes of a section as the engine computes them now.
    fields::SectionVolumes EngineVolumes(int section) const
    {
        fields::SectionVolumes v;
        fields::CSectionGrading(fields::GradingJobOf(*job)).CalcSectionVolumes(section, v);
        return v;
    }

    // The pane shows the field's figures of the section, as stored.
    void ExpectPaneShowsSection(int section) const
    {
        SCOPED_TRACE("Field pane, section " + std::to_string(section + 1));
        const auto i = static_cast<std::size_t>(section);
        const CField& f = Field();
        char text[64];
        auto expect = [&](Row row, const char* format, double value) {
            std::snprintf(text, sizeof text, format, value);
            EXPECT_EQ(PaneText(row), text) << static_cast<int>(row);
        };
        expect(Row::CutArea, "%.3f", f.m_cutArea[i] / 10000);
        expect(Row::FillArea, "%.3f", f.m_fillArea[i] / 10000);
        expect(Row::CutVol, "%.0f", f.m_cutVol[i]);
        expect(Row::FillVol, "%.0f", f.m_fillVol[i]);
        expect(Row::LeastSqX, "%.3f", f.m_lsqGradeX[i]);
        expect(Row::LeastSqY, "%.3f", f.m_lsqGradeY[i]);
    }
};

TEST_F(GradingDesignWalk, FromSurveyToMachineControl)
{
    // ---- import through the wizard, as `brantlow -i field.csv` ----------------------------
    const std::string csv = Survey();
    {
        Robot robot;
        robot.OnStep([](importui::CVariableAsciiStep& step) {
            // The layout beside the survey is chosen already: Finish imports.
            Robot::Press(step.FinishButton());
        });
        robot.Add(On<CAllOrRangeDlg>([](CAllOrRangeDlg& d) { Robot::Press(d.OkButton()); }));
        robot.Go();
        frame = Start({"-i", csv});
        // Up to two minutes: 20,000 points take a while under the sanitizers.
        for (int i = 0; i < 2400 && !robot.Done(); ++i) uitest::Pump(std::chrono::milliseconds(50));
        robot.Stop();
        ASSERT_TRUE(robot.Done()) << "the import stopped after step " << robot.Performed();
    }
    ASSERT_NE(frame, nullptr);
    view = dynamic_cast<CBrantlowView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    job = view->GetJob();
    for (int i = 0; i < 200 && view->GetFullPassCount() < 2; ++i)
        uitest::Pump(std::chrono::milliseconds(50));
    int live = 0;
    for (std::int32_t r = 0; r < job->m_points.GetCount(); ++r)
        live += job->m_points.GetPointNumber(r) >= 0;
    EXPECT_EQ(live, 20002);
    // The surface was formed with the import.
    // The job's surface list is made afresh whenever the job is read again
    // (a cancelled run puts the job back from the archive): it is asked for
    // each time, never kept.
    auto surfaces = [this] { return surface::GetSurfaceList(*job); };
    ASSERT_NE(surfaces(), nullptr);
    ASSERT_GE(surfaces()->GetCount(), 1);
    EXPECT_EQ(surfaces()->PeekAt(0)->GetKind(), surface::kSurfaceNatural);
    // The first grid of the new job lies over the survey, not at (0, 0).
    ASSERT_GT(view->GetGridList().GetCount(), 0);
    const CPlanGrid& grid = view->GetGridList().GetAt(0);
    EXPECT_GT(grid.originX, kE0);
    EXPECT_LT(grid.originX, kE0 + kWidth);
    EXPECT_GT(grid.originY, kN0);
    EXPECT_LT(grid.originY, kN0 + kDepth);
    Shot("01-imported");

    // ---- field edge and two sections -------------------------------------------------------
    // The field's edge along the survey's edge, then a line across near its
    // east end that splits off a narrow strip (the small LP's section).
    prompt->Script(platform::Answer::Yes);
    DrawFieldEdge({{0.5, 0.5}, {799.5, 0.5}, {799.5, 499.5}, {0.5, 499.5}, {0.5, 0.5}});
    ASSERT_EQ(Field().GetSectionCount(), 1) << prompt->LastText();
    prompt->Script(platform::Answer::Yes);
    DrawFieldEdge({{783.0, 0.5}, {783.0, 499.5}});
    ASSERT_EQ(Field().GetSectionCount(), 2) << prompt->LastText();
    EXPECT_TRUE(Field().IsSectionClosed(0));
    EXPECT_TRUE(Field().IsSectionClosed(1));
    EXPECT_EQ(FieldPane()->GetSectionChoice()->GetCount(), 2u);
    Shot("02-sections");

    // ---- least squares: the pane shows the grades at once ----------------------------------
    ASSERT_TRUE(frame->RunCommand(fieldsui::kCmdGetSectionGrades));
    uitest::Pump(std::chrono::milliseconds(200));
    {
        double along = 0, across = 0;
        ASSERT_TRUE(fields::CSectionGrading(fields::GradingJobOf(*job))
                        .CalcSectionGrades(0, along, across));
        // The ground falls 0.12 % east and 0.09 % north (with its swell).
        EXPECT_NEAR(100 * along, -0.12, 0.05);
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", 100 * along);
        EXPECT_EQ(PaneText(Row::LeastSqX), text);
        std::snprintf(text, sizeof text, "%.3f", 100 * across);
        EXPECT_EQ(PaneText(Row::LeastSqY), text);
    }
    Shot("03-least-squares");
    // The natural surface's grade ranges, which the job file does not keep.
    const std::vector<Row> rangeRows = {Row::GradeMinX, Row::GradeMaxX, Row::GradeMinY,
                                        Row::GradeMaxY};
    std::vector<std::string> ranges;
    for (Row row : rangeRows) ranges.push_back(PaneText(row));
    EXPECT_NE(ranges[0], ranges[1]) << ranges[0];

    // ---- triangle based grading, planes by least squares -------------------------------------
    std::vector<std::string> reportLines;
    auto readReport = [&reportLines](CReportOutput& report) {
        reportLines.clear();
        for (unsigned i = 0; i < report.GetList()->GetCount(); ++i)
            reportLines.push_back(report.GetList()->GetString(i).utf8_string());
        Robot::Press(report.FindWindow(wxID_OK));
    };
    {
        Robot robot;
        robot.Add(On<gridlpui::CPreGradeByTriangle>([](gridlpui::CPreGradeByTriangle& d) {
            d.LeastSquaresCtrl()->SetValue(true);
            d.LinearProgramCtrl()->SetValue(false);
            Robot::Press(d.FindWindow(wxID_OK));
        }));
        robot.Add(On<CReportOutput>(readReport));
        WithRobot(robot,
                  [&] { ASSERT_TRUE(frame->RunCommand(hydrologyui::kCmdGradeByTriangles)); });
    }
    for (int s = 0; s < 2; ++s) {
        const fields::SectionVolumes v = EngineVolumes(s);
        EXPECT_NEAR(Field().m_cutVol[static_cast<std::size_t>(s)], v.cutVolume, 1e-6) << s;
        EXPECT_NEAR(Field().m_fillVol[static_cast<std::size_t>(s)], v.fillVolume, 1e-6) << s;
        // Balanced at 150 %.
        EXPECT_NEAR(-v.cutVolume / v.fillVolume, 1.5, 0.01) << s;
    }
    ExpectPaneShowsSection(0);
    // The report tells this run and these sections: no grid, the bearing
    // the main grade runs along.
    auto hasLine = [&reportLines](const std::string& line) {
        return std::find(reportLines.begin(), reportLines.end(), line) != reportLines.end();
    };
    EXPECT_TRUE(hasLine("\tMain Bearing:   90.0000 dms"));
    EXPECT_TRUE(hasLine("\tCross Bearing:   0.0000 dms"));
    for (const std::string& l : reportLines) {
        EXPECT_EQ(l.find("Grid size"), std::string::npos) << l;
        EXPECT_EQ(l.find("Main Grade   (Y)"), std::string::npos) << l;
    }
    {
        char line[96];
        std::snprintf(line, sizeof line, "Cut Area:   %8.3f ha  Cut Volume:  %8.0f m**3",
                      Field().m_cutArea[0] / 10000, Field().m_cutVol[0]);
        EXPECT_TRUE(hasLine(line)) << line;
    }
    // The surfaces of the design.
    bool design = false;
    for (int i = 0; i < surfaces()->GetCount(); ++i)
        design = design || surfaces()->PeekAt(i)->GetKind() == surface::kSurfaceDesign;
    EXPECT_TRUE(design);
    Shot("04-triangle-based");

    // ---- grid based grading: the grid size refused and told, then 10 -----------------------
    {
        Robot robot;
        robot.Add(On<fieldsui::CMovingLeastSquares>([](fieldsui::CMovingLeastSquares& d) {
            d.GetEdit()->SetFocus();
            d.GetEdit()->SelectAll();
            wxUIActionSimulator sim;
            sim.Text("abc");
        }));
        robot.Add(When<fieldsui::CMovingLeastSquares>([](fieldsui::CMovingLeastSquares& d) {
            if (d.GetEdit()->GetValue() != "abc") return false;
            Robot::Press(d.FindWindow(wxID_OK));
            return true;
        }));
        robot.Add(On<fieldsui::CMovingLeastSquares>([this](fieldsui::CMovingLeastSquares& d) {
            // Still open, the text as typed, the refusal naming the box.
            EXPECT_TRUE(prompt->Saw("The grid size must be a number greater than 0."));
            EXPECT_EQ(d.GetEdit()->GetValue(), "abc");
            d.GetEdit()->ChangeValue("10");
            Robot::Press(d.FindWindow(wxID_OK));
        }));
        robot.Add(On<CReportOutput>(readReport));
        WithRobot(robot, [&] { ASSERT_TRUE(frame->RunCommand(gridlpui::kCmdGridBasedGrading)); });
    }
    EXPECT_TRUE(hasLine("Grid size for calculation used is 10"));
    for (int s = 0; s < 2; ++s) {
        const fields::SectionVolumes v = EngineVolumes(s);
        EXPECT_NEAR(Field().m_cutVol[static_cast<std::size_t>(s)], v.cutVolume, 1e-6) << s;
        EXPECT_LT(v.cutVolume, -1.0) << "the grid based design is made";
    }
    ExpectPaneShowsSection(0);
    // The plan shows the design it made, as the surface chooser names it:
    // its contours, not the difference's formed just before.
    {
        const CSurfaceParams* shown = surfaces()->SurfaceByNumber(view->GetCurrentSurface());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetKind(), surface::kSurfaceDesign);
        ASSERT_NE(surface::GetContours(*job), nullptr);
        EXPECT_EQ(surface::GetContours(*job)->GetSurfaceNumber(), view->GetCurrentSurface());
        EXPECT_EQ(surface::GetWorkingModel(*job)->GetModelNumber(), view->GetCurrentSurface());
    }
    Shot("05-grid-based");

    // ---- a small LP: the strip graded to limits ----------------------------------------------
    auto setLimits = [this](int section, const char* type, const char* minX, const char* maxX,
                            const char* minY, const char* maxY) {
        fieldsui::CFieldParamsView* pane = FieldPane();
        pane->ChooseSection(section);
        pane->EditRow(Row::Type, type);
        pane->EditRow(Row::MinX, minX);
        pane->EditRow(Row::MaxX, maxX);
        pane->EditRow(Row::MinY, minY);
        pane->EditRow(Row::MaxY, maxY);
    };
    setLimits(1, "Variable", "-0.3", "0.0", "-0.2", "0.1");
    ASSERT_EQ(Field().m_type[1], CField::kVariable);
    EXPECT_EQ(Field().m_useMinX[1], 1);
    EXPECT_DOUBLE_EQ(Field().m_maxY[1], 0.1);
    std::vector<std::string> lpProgress;
    auto planesByLeastSquares = [](gridlpui::CPreGradeByTriangle& d) {
        d.LeastSquaresCtrl()->SetValue(true);
        d.LinearProgramCtrl()->SetValue(false);
        Robot::Press(d.FindWindow(wxID_OK));
    };
    {
        Robot robot;
        robot.Add(On<gridlpui::CPreGradeByTriangle>(planesByLeastSquares));
        // The constrained dialog starts its run as soon as it is shown and closes
        // when its design is in: its progress is read while the run goes, and the
        // step is done once the run has ended or the dialog has gone (it may close
        // between two ticks of the robot).
        robot.Add([&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<gridlpui::CGradeConstrainedSection*>(w);
                    d && d->IsShown()) {
                    if (d->IsRunning()) lpProgress.push_back(d->ProgressText().utf8_string());
                    return !lpProgress.empty() && !d->IsRunning();
                }
            // Gone before a tick saw it: the report that follows it is up.
            for (wxWindow* w : wxTopLevelWindows)
                if (dynamic_cast<CReportOutput*>(w) && w->IsShown()) return true;
            return !lpProgress.empty();
        });
        robot.Add(On<CReportOutput>(readReport));
        WithRobot(
            robot, [&] { ASSERT_TRUE(frame->RunCommand(hydrologyui::kCmdGradeByTriangles)); }, 240);
    }
    EXPECT_FALSE(prompt->Saw("It is not possible to get a solution!"));
    // What the dialog showed while it solved: the iterations and the time.
    for (const std::string& text : lpProgress) EXPECT_EQ(text.rfind("Solving: ", 0), 0u) << text;
    {
        // Every design triangle of the strip lies within its limits.
        FormTri* model = surface::GetWorkingModel(*job);
        ASSERT_NE(model, nullptr);
        // The design's grades, east (along the bearing of 90) and north, of
        // each triangle whose centroid lies in the strip.
        const CPointDatabase& db = job->m_points;
        std::vector<double> outlineX, outlineY;
        ASSERT_TRUE(Field().GetSectionOutline(1, outlineX, outlineY));
        double minAlong = 1e9, maxAlong = -1e9, minAcross = 1e9, maxAcross = -1e9;
        int triangles = 0, undesigned = 0;
        for (int t = 0; t < model->GetTriangleCount(); ++t) {
            const int idx[3] = {model->GetIndex0(t), model->GetIndex1(t), model->GetIndex2(t)};
            if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0) continue;
            double x[3], y[3], z[3];
            bool designed = true;
            for (int k = 0; k < 3; ++k) {
                x[k] = db.GetX(idx[k]) - kE0;
                y[k] = db.GetY(idx[k]) - kN0;
                z[k] = db.GetDesignHeight(idx[k]);
                designed = designed && std::fabs(z[k]) < 1e10;
            }
            // Wholly inside the strip's outline, clear of its edges (the
            // points on an edge belong to the next section too, or to none).
            bool inside = true;
            for (int k = 0; k < 3; ++k)
                inside = inside &&
                         PointInPolygon(outlineX.data(), outlineY.data(),
                                        static_cast<int>(outlineX.size()), x[k] + kE0,
                                        y[k] + kN0) == 1 &&
                         PointToOutline(outlineX, outlineY, x[k] + kE0, y[k] + kN0) > 0.2;
            if (!inside) continue;
            if (!designed) {
                ++undesigned;
                continue;
            }
            // The plane z = a + gx x + gy y through the corners.
            const double d = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
            if (std::fabs(d) < 1e-9) continue;
            const double gx = ((z[1] - z[0]) * (y[2] - y[0]) - (z[2] - z[0]) * (y[1] - y[0])) / d;
            const double gy = ((x[1] - x[0]) * (z[2] - z[0]) - (x[2] - x[0]) * (z[1] - z[0])) / d;
            minAlong = std::min(minAlong, 100 * gx);
            maxAlong = std::max(maxAlong, 100 * gx);
            // Across: at a right angle to the bearing (bearing - 90: north).
            minAcross = std::min(minAcross, 100 * gy);
            maxAcross = std::max(maxAcross, 100 * gy);
            ++triangles;
        }
        EXPECT_GT(triangles, 300);
        EXPECT_EQ(undesigned, 0);
        // Within the limits and the grades the design's single floats allow.
        EXPECT_GE(minAlong, -0.3 - 0.02);
        EXPECT_LE(maxAlong, 0.0 + 0.02);
        EXPECT_GE(minAcross, -0.2 - 0.02);
        EXPECT_LE(maxAcross, 0.1 + 0.02);
        const fields::SectionVolumes v = EngineVolumes(1);
        EXPECT_NEAR(Field().m_cutVol[1], v.cutVolume, 1e-6);
    }
    EXPECT_TRUE(hasLine("\tMain Grades (X) : Min   -0.300% Max    0.000%"));
    EXPECT_TRUE(hasLine("\tCross Grades (Y) : Min   -0.200% Max    0.100%"));
    Shot("06-small-lp");

    // ---- the LP of the whole field, cancelled ------------------------------------------------
    setLimits(0, "Variable", "-0.3", "0.0", "-0.2", "0.1");
    std::vector<float> before;
    for (std::int32_t r = 0; r < job->m_points.GetCount(); r += 97)
        before.push_back(job->m_points.GetDesignHeight(r));
    prompt->Clear();
    {
        Robot robot;
        robot.Add(On<gridlpui::CPreGradeByTriangle>(planesByLeastSquares));
        // Cancel while it solves: the stop is told as the user's.
        robot.Add(
            When<gridlpui::CGradeConstrainedSection>([](gridlpui::CGradeConstrainedSection& d) {
                if (!d.IsRunning() || d.Run().Iterations() < 200) return false;
                Robot::Press(d.FindWindow(wxID_CANCEL));
                return true;
            }));
        robot.Add(
            When<gridlpui::CGradeConstrainedSection>([this](gridlpui::CGradeConstrainedSection& d) {
                if (d.IsRunning() || !prompt->Saw(core::kMsgStopped)) return false;
                EXPECT_EQ(d.ProgressText().Find("Stopped: "), 0) << d.ProgressText();
                Robot::Press(d.FindWindow(wxID_CANCEL));  // the second Cancel leaves
                return true;
            }));
        WithRobot(
            robot, [&] { ASSERT_TRUE(frame->RunCommand(hydrologyui::kCmdGradeByTriangles)); }, 240);
    }
    EXPECT_TRUE(prompt->Saw(core::kMsgStopped));
    EXPECT_FALSE(prompt->Saw("It is not possible to get a solution!"));
    EXPECT_FALSE(prompt->Saw("There is no feasible solution"));
    EXPECT_TRUE(prompt->Saw("Grading was cancelled"));
    {
        std::vector<float> after;
        for (std::int32_t r = 0; r < job->m_points.GetCount(); r += 97)
            after.push_back(job->m_points.GetDesignHeight(r));
        EXPECT_EQ(after, before) << "the job is as it was before the cancelled run";
    }
    // The big section goes back to its plane for the rest of the walk.
    FieldPane()->ChooseSection(0);
    FieldPane()->EditRow(Row::Type, "Plane");
    Shot("07-lp-cancelled");

    // ---- an outlet laid with the mouse, then Fill Ponds --------------------------------------
    {
        Robot robot;
        robot.Add(On<CAskQuestion>([](CAskQuestion& d) {
            d.AnswerCtrl()->SetValue("20");
            Robot::Press(d.FindWindow(wxID_OK));
        }));
        WithRobot(robot, [&] {
            ASSERT_TRUE(frame->RunCommand(hydrology::kCommandInsertOutlet));
            for (const auto& [x, y] : {std::pair{100.0, 250.0}, {300.0, 250.0}, {300.0, 420.0}})
                Click(x, y);
            Key(WXK_RETURN);
        });
    }
    CAllwayOutletList* outlets = hydrology::GetOutlets(*job);
    ASSERT_NE(outlets, nullptr);
    ASSERT_EQ(outlets->GetCount(), 1);
    EXPECT_DOUBLE_EQ(outlets->GetOutlet(0).defaultWidth, 20.0);
    Shot("08-outlet");
    prompt->Clear();
    prompt->Script(platform::Answer::Yes);
    {
        Robot robot;
        // The ponds' grade: the default.
        robot.Add(On<CAskQuestion>([](CAskQuestion& d) { Robot::Press(d.FindWindow(wxID_OK)); }));
        WithRobot(robot, [&] { ASSERT_TRUE(frame->RunCommand(hydrology::kCommandFillPonds)); });
    }
    EXPECT_TRUE(prompt->Saw("Fill")) << prompt->LastText();
    EXPECT_GE(job->m_attributes.FindColumn("PondDepth"), 0);
    Shot("09-fill-ponds");

    // ---- every report the Reports tab offers --------------------------------------------------
    std::vector<std::string> opened;
    reports::SetReportOpenerForTesting([&opened](const std::string& p) { opened.push_back(p); });
    prompt->Clear();
    const std::vector<int> reportIds = {
        reportsui::kCmdPointReport,     reportsui::kCmdPointReportCsv,
        reportsui::kCmdElevationReport, reportsui::kCmdElevationReportCsv,
        reportsui::kCmdCutFillReport,   reportsui::kCmdCutFillReportCsv,
        reportsui::kCmdFieldEdgeList};
    for (int id : reportIds) {
        const std::size_t before = opened.size();
        EXPECT_TRUE(frame->RunCommand(id)) << id;
        uitest::Pump(std::chrono::milliseconds(100));
        ASSERT_EQ(opened.size(), before + 1) << id << " " << prompt->LastText();
        EXPECT_TRUE(fs::exists(opened.back())) << opened.back();
    }
    // The point report gives each section's figures as the field holds them.
    {
        std::ifstream in(opened[0]);
        std::stringstream text;
        text << in.rdbuf();
        char line[96];
        std::snprintf(line, sizeof line, "%.0f", Field().m_cutVol[0]);
        EXPECT_NE(text.str().find(line), std::string::npos) << line;
    }
    // The cut/fill report of the active section (the first): each whole grid
    // cell of the section gives the cut and fill of the design as it is now
    // (each corner a quarter of the cell), not an empty cell.
    {
        const std::size_t before = opened.size();
        prompt->Script(platform::Answer::No);
        ASSERT_TRUE(frame->RunCommand(reportsui::kCmdCutFillReportCsv));
        uitest::Pump(std::chrono::milliseconds(100));
        ASSERT_EQ(opened.size(), before + 1) << prompt->LastText();
        std::ifstream in(opened.back());
        std::vector<std::vector<std::string>> rows;
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> cells;
            std::stringstream split(line);
            for (std::string cell; std::getline(split, cell, ',');) cells.push_back(cell);
            rows.push_back(cells);
        }
        const gridlp::CGrid& g = gridlp::GridOf(view->GetGridList().GetAt(0));
        FormTri* model = surface::GetWorkingModel(*job);
        ASSERT_NE(model, nullptr);
        int filled = 0;
        for (std::size_t k = 2; k < rows.size(); ++k) {
            // The net line of a row: its label (1 at the grid's origin), then a
            // cell a column; the cut and fill lines are the two above it.
            if (rows[k].empty() || rows[k][0].empty() ||
                !std::isdigit(static_cast<unsigned char>(rows[k][0][0])))
                continue;
            const int j = std::stoi(rows[k][0]) - 1;
            const std::vector<std::string>& cut = rows[k - 2];
            const std::vector<std::string>& fill = rows[k - 1];
            for (int i = 0; i < g.Columns(); ++i) {
                const auto at = static_cast<std::size_t>(i) + 1;
                double x0, y0, x1, y1;
                g.Point(i * g.m_cellX, j * g.m_cellY, x0, y0);
                g.Point((i + 1) * g.m_cellX, (j + 1) * g.m_cellY, x1, y1);
                // Whole cells within the surveyed part of the section.
                const bool inside = std::min(x0, x1) > kE0 + 2 && std::max(x0, x1) < kE0 + 782 &&
                                    std::min(y0, y1) > kN0 + 6 && std::max(y0, y1) < kN0 + 494;
                if (!inside) continue;
                const std::string shown = at < cut.size() ? cut[at] : "";
                double c = 0, f = 0;
                const double quarter = g.m_cellX * g.m_cellY / 4;
                for (const auto& [u, v] :
                     {std::pair{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}}) {
                    double x, y;
                    g.Point(u * g.m_cellX, v * g.m_cellY, x, y);
                    const double d =
                        (model->DesignHeightAt(x, y) - model->NaturalHeightAt(x, y)) * quarter;
                    (d < 0 ? c : f) += d;
                }
                ASSERT_FALSE(shown.empty()) << "cell " << i << " " << j << " is in the section";
                EXPECT_NEAR(std::stod(shown), c, 0.006) << i << " " << j;
                EXPECT_NEAR(std::stod(fill.at(at)), f, 0.006) << i << " " << j;
                ++filled;
            }
        }
        EXPECT_GT(filled, 10);
    }
    // The plots, as their previews show what they print.
    for (int id : {32804, 32811, 32858}) {
        prompt->Clear();
        ASSERT_TRUE(frame->RunCommand(id)) << id;
        uitest::Pump(std::chrono::milliseconds(300));
        wxPreviewFrame* preview = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* p = dynamic_cast<wxPreviewFrame*>(w); p && p->IsShown()) preview = p;
        ASSERT_NE(preview, nullptr) << id << " " << prompt->LastText();
        EXPECT_FALSE(prompt->Saw("could not")) << prompt->LastText();
        if (id == 32811) Shot("10-section-plot-preview");
        preview->Close(true);
        uitest::Pump(std::chrono::milliseconds(200));
    }
    // The planar report takes this metre job (its figures in feet).
    {
        gradingreports::PlanarReportJob planar;
        planar.field = &Field();
        planar.unit = job->m_nLengthUnit2;
        ASSERT_EQ(planar.unit, 0);
        EXPECT_TRUE(gradingreports::CanWritePlanarReport(planar, platform::CurrentPrompt()))
            << prompt->LastText();
    }
    reports::SetReportOpenerForTesting(nullptr);
    Shot("10-reports");

    // ---- the job's georeference: every coordinate dialog starts from it ---------------------
    ASSERT_TRUE(
        WriteGeoidSettings(job->GetJobStorage(), coords::kGeoidUtmWgs84, 55, 0, "", 0, 0, 0, 0, 0));
    {
        CExportAGD agd(job, frame);
        EXPECT_EQ(static_cast<wxTextCtrl*>(agd.FindWindow(CExportAGD::IDC_UTM_ZONE))->GetValue(),
                  "55");
        EXPECT_TRUE(static_cast<wxRadioButton*>(agd.FindWindow(CExportAGD::IDC_SOUTH))->GetValue());
        CExportGPSDialog gps(job, frame);
        EXPECT_EQ(gps.m_export.m_options.utmZone, 55);
        EXPECT_EQ(gps.m_export.m_options.hemisphere, 0);  // South
        CExportLatLong earth(job, dir + "field.kml", frame);
        EXPECT_EQ(earth.Engine().options.utmZone, 55);
        EXPECT_EQ(earth.Engine().options.hemisphere, 1);  // South
    }

    // ---- machine control: AGD, AG3, Trimble, Smart Level, and the Topcon and ESRI files ------
    // The heights a design file must carry: the design surface's.
    CSurfaceServices services(*job);
    ASSERT_NE(services.SelectDesignSurface(CSurfaceServices::kAcceptWithTriangles), -1);
    FormTri designModel;
    designModel.CopyFrom(*surface::GetWorkingModel(*job));
    designModel.SetPointDatabase(&job->m_points);
    auto designAt = [&designModel](double x, double y) { return designModel.HeightAt(x, y); };
    ASSERT_NE(services.SelectNaturalSurface(CSurfaceServices::kAcceptWithTriangles), -1);
    FormTri naturalModel;
    naturalModel.CopyFrom(*surface::GetWorkingModel(*job));
    naturalModel.SetPointDatabase(&job->m_points);
    auto naturalAt = [&naturalModel](double x, double y) { return naturalModel.HeightAt(x, y); };
    // The designer looks at the design (chosen in the surface chooser); every
    // export leaves the plan on it, whatever surfaces it read.
    const int designNumber =
        surface::FirstSurfaceOfKind(surfaces(), surface::kSurfaceDesign)->GetNumber();
    frame->SelectSurface(surface::PositionOfNumber(*surfaces(), designNumber));
    auto expectPlanOnDesign = [&](const char* after) {
        uitest::Pump(std::chrono::milliseconds(100));
        EXPECT_EQ(view->GetCurrentSurface(), designNumber) << after;
        EXPECT_EQ(surface::GetWorkingModel(*job)->GetModelNumber(), designNumber) << after;
        EXPECT_EQ(surface::GetContours(*job)->GetSurfaceNumber(), designNumber) << after;
    };
    expectPlanOnDesign("the choice");

    const std::string agdPath = dir + "design.agd";
    {
        Robot robot;
        robot.Add(On<CExportAGD>([&](CExportAGD& d) {
            // The design surface is chosen: Proposed are the design's heights.
            auto* surface = static_cast<wxChoice*>(d.FindWindow(CExportAGD::IDC_SURFACES));
            EXPECT_NE(surface->GetStringSelection().Find("Design"), wxNOT_FOUND)
                << surface->GetStringSelection();
            static_cast<wxTextCtrl*>(d.FindWindow(CExportAGD::IDC_EXPORT_FILE))
                ->ChangeValue(agdPath);
            Robot::Press(d.FindWindow(wxID_OK));
        }));
        WithRobot(robot, [&] { ASSERT_TRUE(frame->RunCommand(exportfmt::kCommandExportAgd)); });
    }
    expectPlanOnDesign("AGD");
    {
        std::ifstream in(agdPath);
        ASSERT_TRUE(in) << agdPath;
        std::string line;
        std::getline(in, line);  // the header
        HeightTally tally;
        while (std::getline(in, line)) {
            // The surface's points (the survey's, coded GND).
            if (line.find(",GND,") == std::string::npos) continue;
            double lat = 0, lon = 0, existing = 0, proposed = 0, cutFill = 0;
            if (std::sscanf(line.c_str(), "%lf, %lf,%lf,%lf,%lf", &lat, &lon, &existing, &proposed,
                            &cutFill) != 5)
                continue;
            Redfearn r;
            ASSERT_EQ(r.GeoToGrid(lat, lon, Redfearn::kDecimalDegrees, 55), 0);
            const double e = r.easting, n = r.northing;
            if (!InMainSection(e, n, 5)) continue;
            tally.Take(proposed, designAt(e, n), 0.002);
            EXPECT_NEAR(cutFill, proposed - existing, 0.0011) << line;
        }
        EXPECT_GT(tally.checked, 10000);
        EXPECT_EQ(tally.differing, 0) << "of " << tally.checked;
    }

    const std::string ag3Path = dir + "design.ag3";
    {
        Robot robot;
        robot.Add(On<CExportAG3Dialog>([&](CExportAG3Dialog& d) {
            d.FileNameCtrl()->ChangeValue(ag3Path);
            Robot::Press(d.FindWindow(wxID_OK));
        }));
        WithRobot(robot, [&] { ASSERT_TRUE(frame->RunCommand(exportfmt::kCommandExportAG3)); });
    }
    expectPlanOnDesign("AG3");
    {
        // Read back by the AG3 import into a job of its own. The AG3 file
        // carries the job's points and its triangulated natural surface (the
        // machine's own software designs on it): those heights come back.
        CBrantlowDoc back;
        ASSERT_TRUE(back.OnOpenDocument(dir + "ag3.qrvdat"));
        platform::NullProgress progress;
        std::ifstream in(ag3Path, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_FALSE(bytes.empty());
        const import::ImportSummary s =
            import::ImportAG3Bytes(back, bytes, ag3Path, *prompt.Scripted(), progress);
        ASSERT_EQ(s.status, import::ReadStatus::Imported) << s.failure;
        HeightTally tally;
        for (std::int32_t r = 0; r < back.m_points.GetCount(); ++r) {
            const double h = std::fabs(back.m_points.GetHeight(r)) < 1e10
                                 ? back.m_points.GetHeight(r)
                                 : back.m_points.GetDesignHeight(r);
            const double x = back.m_points.GetX(r), y = back.m_points.GetY(r);
            if (std::fabs(h) > 1e10 || !InMainSection(x, y, 5)) continue;
            tally.Take(h, naturalAt(x, y), 0.002);
        }
        EXPECT_GT(tally.checked, 15000);
        EXPECT_EQ(tally.differing, 0) << "of " << tally.checked;
    }

    // The Trimble machine file: the two bench marks are listed, MB1 is chosen.
    const std::string gpsPath = dir + "design.gps";
    {
        Robot robot;
        robot.Add(On<CExportGPSDialog>([&](CExportGPSDialog& d) {
            wxChoice* benches = d.MasterBenchList();
            EXPECT_EQ(benches->GetCount(), 2u);
            benches->SetSelection(0);
            static_cast<wxTextCtrl*>(d.FindWindow(CExportGPSDialog::IDC_FILE))
                ->ChangeValue(gpsPath);
            auto* design =
                static_cast<wxChoice*>(d.FindWindow(CExportGPSDialog::IDC_DESIGN_SURFACE));
            EXPECT_NE(design->GetSelection(), wxNOT_FOUND);
            Robot::Press(d.FindWindow(wxID_OK));
        }));
        WithRobot(robot,
                  [&] { ASSERT_TRUE(frame->RunCommand(exportfmt::kCommandExportTrimbleMachine)); });
    }
    expectPlanOnDesign("Trimble");
    EXPECT_FALSE(prompt->Saw("Give the code mb to the master bench only"));
    {
        ASSERT_TRUE(fs::exists(gpsPath)) << prompt->LastText();
        CBrantlowDoc back;
        ASSERT_TRUE(back.OnOpenDocument(dir + "gps.qrvdat"));
        platform::NullProgress progress;
        import::MachineImportOptions o;
        const import::ImportSummary s =
            import::ImportMachineFilePath(back, gpsPath, o, *prompt.Scripted(), progress);
        ASSERT_EQ(s.status, import::ReadStatus::Imported) << s.failure;
        // The grid nodes (no code) at the design's heights, within the
        // file's 2.5 mm steps and its quarter-metre positions.
        HeightTally tally;
        for (std::int32_t r = 0; r < back.m_points.GetCount(); ++r) {
            if (!back.m_points.GetCode(r).empty()) continue;
            const double d = back.m_points.GetDesignHeight(r);
            const double x = back.m_points.GetX(r), y = back.m_points.GetY(r);
            if (std::fabs(d) > 1e10 || !InMainSection(x, y, 5)) continue;
            tally.Take(d, designAt(x, y), 0.005);
        }
        EXPECT_GT(tally.checked, 1000);
        EXPECT_EQ(tally.differing, 0) << "of " << tally.checked;
    }

    // Smart Level: square cells with the design's height at their middles.
    const std::string smartPath = dir + "smart.shp";
    {
        Robot robot;
        robot.Add(On<CExportShapeSmartLevel>([&](CExportShapeSmartLevel& d) {
            static_cast<wxTextCtrl*>(d.FindWindow(CExportShapeSmartLevel::IDC_FILE))
                ->ChangeValue(smartPath);
            static_cast<wxTextCtrl*>(d.FindWindow(CExportShapeSmartLevel::IDC_GRID_SIZE))
                ->ChangeValue("20");
            Robot::Press(d.FindWindow(wxID_OK));
        }));
        WithRobot(robot, [&] {
            ASSERT_TRUE(frame->RunCommand(exportfmt::kCommandExportShapeSmartLevel));
        });
    }
    expectPlanOnDesign("Smart Level");
    {
        const std::string info = Ogr(smartPath);
        HeightTally tally;
        std::istringstream lines(info);
        std::string line;
        double design = 1e15;
        while (std::getline(lines, line)) {
            if (line.find("DSN ELEV (Real) = ") != std::string::npos)
                design = std::stod(line.substr(line.find('=') + 1));
            if (line.find("POLYGON") == std::string::npos) continue;
            // The cell's corners: its middle is their mean.
            std::vector<double> v;
            for (std::size_t at = line.find('(') + 2; at < line.size();) {
                char* end = nullptr;
                const double value = std::strtod(line.c_str() + at, &end);
                if (end == line.c_str() + at) {
                    ++at;
                    continue;
                }
                v.push_back(value);
                at = static_cast<std::size_t>(end - line.c_str());
            }
            const std::size_t stride = line.find(" ZM ") != std::string::npos ? 4 : 3;
            if (v.size() < 4 * stride) continue;
            double cx = 0, cy = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                cx += v[stride * k] / 4;
                cy += v[stride * k + 1] / 4;
            }
            if (!InMainSection(cx, cy, 10)) continue;
            tally.Take(design, designAt(cx, cy), 0.0011);
        }
        EXPECT_GT(tally.checked, 500) << info.substr(0, 2000);
        EXPECT_EQ(tally.differing, 0) << "of " << tally.checked;
    }
    Shot("11-exports");

    // The Topcon lines file: its vertices come back to the millimetre. The
    // visible strings of the job (the field's outline and a line across it).
    {
        auto store = std::make_unique<CStringStore>("walk lines");
        store->SetPointDatabase(&job->m_points);
        store->AddStringEx("edge", 0, 0, 1, 1, "0", 1, 0, "");
        for (std::int32_t n : {3, 402, 19603, 20002}) store->AddVertex(n, 0);
        job->AddStringsToFolder(store.release(), 0, 0);
    }
    const std::string civilBase = dir + "civil";
    {
        Robot robot;
        robot.Add(On<CExportTopconCivilDialog>([&](CExportTopconCivilDialog& d) {
            static_cast<wxTextCtrl*>(d.FindWindow(CExportTopconCivilDialog::IDC_FILE_NAME))
                ->ChangeValue(civilBase);
            for (int box : {CExportTopconCivilDialog::IDC_EXPORT_STRINGS,
                            CExportTopconCivilDialog::IDC_EXPORT_SECTION_LINES,
                            CExportTopconCivilDialog::IDC_EXPORT_DESIGN,
                            CExportTopconCivilDialog::IDC_EXPORT_POINTS,
                            CExportTopconCivilDialog::IDC_EXPORT_BENCHMARKS})
                static_cast<wxCheckBox*>(d.FindWindow(box))->SetValue(true);
            Robot::Press(d.FindWindow(wxID_OK));
        }));
        WithRobot(robot, [&] { ASSERT_TRUE(frame->RunCommand(exportfmt::kCommandExportCivil)); });
    }
    expectPlanOnDesign("Topcon");
    {
        const std::string ln3 = civilBase + exportfmt::kLinesSuffix;
        ASSERT_TRUE(fs::exists(ln3)) << prompt->LastText();
        CBrantlowDoc back;
        ASSERT_TRUE(back.OnOpenDocument(dir + "ln3.qrvdat"));
        platform::NullProgress progress;
        std::ifstream in(ln3, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        const import::ImportSummary s =
            import::ImportLN3Bytes(back, bytes, ln3, *prompt.Scripted(), progress);
        ASSERT_EQ(s.status, import::ReadStatus::Imported) << s.failure;
        // Every vertex of the job's visible strings, in the order written.
        std::vector<std::pair<double, double>> written;
        for (const auto& folder : job->m_folders) {
            CStringStore* st = folder ? folder->GetStore() : nullptr;
            if (!st) continue;
            for (int i = 0; i < st->GetStringCount(); ++i) {
                if (!st->IsStringVisible(i)) continue;
                for (int v = 0; v < st->GetVertexCount(i); ++v) {
                    const std::int32_t r = job->m_points.FindPoint(st->GetVertexPoint(i, v), false);
                    if (r >= 0 && st->GetVertexTypeByte(i, v) == 0)
                        written.push_back({job->m_points.GetX(r), job->m_points.GetY(r)});
                }
            }
        }
        ASSERT_FALSE(written.empty());
        int far = 0;
        for (const auto& [x, y] : written) {
            double nearest = 1e300;
            for (std::int32_t r = 0; r < back.m_points.GetCount(); ++r)
                nearest = std::min(
                    nearest, std::hypot(back.m_points.GetX(r) - x, back.m_points.GetY(r) - y));
            if (nearest > 0.001) ++far;
        }
        EXPECT_EQ(far, 0) << "of " << written.size() << " vertices beyond 1 mm";
        // The field's section lines came too (their corners lie just beyond
        // the surveyed ground, so without a height): no vertex at -999 or 0.
        int vertices = 0;
        for (std::int32_t r = 0; r < back.m_points.GetCount(); ++r) {
            const double h = back.m_points.GetHeight(r);
            if (back.m_points.GetPointNumber(r) < 0) continue;
            ++vertices;
            if (std::fabs(h) < 1e10) EXPECT_GT(h, 100.0) << r;
        }
        std::size_t outlineVertices = 0;
        for (int sec = 0; sec < Field().GetSectionCount(); ++sec) {
            std::vector<double> X, Y;
            ASSERT_TRUE(Field().GetSectionOutline(sec, X, Y));
            outlineVertices += X.size();
        }
        EXPECT_GE(static_cast<std::size_t>(vertices), written.size() + outlineVertices / 2);
    }
    // The design TN3: every point of the design at the design surface's height.
    {
        const std::string tn3 = civilBase + exportfmt::kDesignSuffix;
        ASSERT_TRUE(fs::exists(tn3)) << prompt->LastText();
        for (const char* suffix : {exportfmt::kPointsSuffix, exportfmt::kControlsSuffix})
            EXPECT_TRUE(fs::exists(civilBase + suffix)) << suffix;
        CBrantlowDoc back;
        ASSERT_TRUE(back.OnOpenDocument(dir + "tn3.qrvdat"));
        platform::NullProgress progress;
        std::ifstream in(tn3, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        const import::ImportSummary s =
            import::ImportTN3Bytes(back, bytes, tn3, true, *prompt.Scripted(), progress);
        ASSERT_EQ(s.status, import::ReadStatus::Imported) << s.failure;
        HeightTally tally;
        for (std::int32_t r = 0; r < back.m_points.GetCount(); ++r) {
            const double x = back.m_points.GetX(r), y = back.m_points.GetY(r);
            if (back.m_points.GetPointNumber(r) < 0 || !InMainSection(x, y, 5)) continue;
            tally.Take(back.m_points.GetDesignHeight(r), designAt(x, y), 0.001);
        }
        EXPECT_GT(tally.checked, 15000);
        EXPECT_EQ(tally.differing, 0) << "of " << tally.checked;
    }
    Shot("12-topcon");

    // The job's shapefile of points: GDAL reads each point's height in
    // ELEVATION as in its Z.
    const std::string shapeBase = dir + "job";
    {
        Robot robot;
        robot.Add(On<CExportEsriShp>([&](CExportEsriShp& d) {
            static_cast<wxCheckBox*>(d.FindWindow(CExportEsriShp::IDC_POINTS))->SetValue(true);
            static_cast<wxTextCtrl*>(d.FindWindow(CExportEsriShp::IDC_FILE))
                ->ChangeValue(shapeBase);
            Robot::Press(d.FindWindow(wxID_OK));
        }));
        WithRobot(robot,
                  [&] { ASSERT_TRUE(frame->RunCommand(exportfmt::kCommandExportEsriShape)); });
    }
    expectPlanOnDesign("ESRI");
    {
        const std::string info = Ogr(shapeBase + "_ptz.shp");
        ASSERT_NE(info.find("Feature Count: 20002"), std::string::npos) << info.substr(0, 1500);
        // ELEVATION and Z of the first points, as ogrinfo prints them.
        std::istringstream lines(info);
        std::string line;
        double elevation = 1e15;
        int checked = 0;
        while (std::getline(lines, line) && checked < 200) {
            if (line.find("ELEVATION (Real) = ") != std::string::npos)
                elevation = std::stod(line.substr(line.find('=') + 1));
            if (line.find("POINT Z") == std::string::npos) continue;
            double x = 0, y = 0, z = 0;
            ASSERT_EQ(std::sscanf(line.c_str() + line.find('(') + 1, "%lf %lf %lf", &x, &y, &z), 3)
                << line;
            EXPECT_NEAR(elevation, z, 5e-7) << line;
            EXPECT_GT(elevation, 100.0);
            ++checked;
        }
        EXPECT_EQ(checked, 200);
    }

    Shot("13-esri");

    // ---- Ditch Assist: the design's points as latitude, longitude and height ------------------
    {
        Robot robot;
        robot.Add(On<CExportAGD>([&](CExportAGD& d) {
            EXPECT_TRUE(d.IsDitchAssist());
            auto* surface = static_cast<wxChoice*>(d.FindWindow(CExportAGD::IDC_SURFACES));
            EXPECT_NE(surface->GetStringSelection().Find("Design"), wxNOT_FOUND)
                << surface->GetStringSelection();
            // Typed without its extension: it gets ".txt" once.
            static_cast<wxTextCtrl*>(d.FindWindow(CExportAGD::IDC_EXPORT_FILE))
                ->ChangeValue(dir + "DitchA");
            Robot::Press(d.FindWindow(wxID_OK));
        }));
        WithRobot(robot,
                  [&] { ASSERT_TRUE(frame->RunCommand(exportfmt::kCommandExportDitchAssist)); });
    }
    expectPlanOnDesign("Ditch Assist");
    {
        std::ifstream in(dir + "DitchA.txt");
        ASSERT_TRUE(in) << prompt->LastText();
        HeightTally tally;
        for (std::string line; std::getline(in, line);) {
            double lat = 0, lon = 0, h = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "%lf\t%lf\t%lf", &lat, &lon, &h), 3) << line;
            Redfearn r;
            ASSERT_EQ(r.GeoToGrid(lat, lon, Redfearn::kDecimalDegrees, 55), 0);
            if (!InMainSection(r.easting, r.northing, 5)) continue;
            tally.Take(h, designAt(r.easting, r.northing), 0.002);
        }
        EXPECT_GT(tally.checked, 15000);
        EXPECT_EQ(tally.differing, 0) << "of " << tally.checked;
    }
    Shot("14-ditch-assist");

    // ---- Trimble Multiplane: the points at their design heights -------------------------------
    // Its file starts from the bench coded MB: the designer codes the first
    // bench so (MB1 served the Trimble machine file as a listed bench).
    ASSERT_EQ(job->m_points.GetCode(0), "MB1");
    job->m_points.SetCode(0, "MB");
    {
        Robot robot;
        robot.Add(On<CExportMultiplane>([&](CExportMultiplane& d) {
            static_cast<wxTextCtrl*>(d.FindWindow(CExportMultiplane::IDC_FILE))
                ->ChangeValue(dir + "Multiplane");
            auto* design = static_cast<wxRadioButton*>(d.FindWindow(CExportMultiplane::IDC_DESIGN));
            EXPECT_TRUE(design->GetValue()) << "the design's heights are offered";
            Robot::Press(d.FindWindow(wxID_OK));
        }));
        WithRobot(robot,
                  [&] { ASSERT_TRUE(frame->RunCommand(exportfmt::kCommandExportMultiplane)); });
    }
    expectPlanOnDesign("Multiplane");
    {
        std::ifstream in(dir + "Multiplane.txt");
        ASSERT_TRUE(in) << prompt->LastText();
        std::string line;
        std::getline(in, line);  // the master bench
        int checked = 0, differing = 0;
        while (std::getline(in, line)) {
            int number = 0;
            double e = 0, n = 0, h = 0;
            if (std::sscanf(line.c_str(), "%d\t%lf\t%lf\t%lf", &number, &e, &n, &h) != 4) continue;
            const std::int32_t r = job->m_points.FindPoint(number);
            ASSERT_GE(r, 0) << line;
            const double d = job->m_points.GetDesignHeight(r);
            if (std::fabs(d) > 1e10) continue;
            ++checked;
            if (std::fabs(h - d) > 0.0011) ++differing;
        }
        EXPECT_GT(checked, 15000);
        EXPECT_EQ(differing, 0) << "of " << checked;
    }
    Shot("15-multiplane");

    // ---- AMW: the design surface's triangles ---------------------------------------------------
    {
        Robot robot;
        robot.Add(On<CExportAmwFeb>([&](CExportAmwFeb& d) {
            static_cast<wxTextCtrl*>(d.FindWindow(CExportAmwFeb::IDC_PATH))
                ->ChangeValue(dir + "amw.fbg");
            auto* surfaces = static_cast<wxChoice*>(d.FindWindow(CExportAmwFeb::IDC_SURFACES));
            for (unsigned i = 0; i < surfaces->GetCount(); ++i)
                if (surfaces->GetString(i).Find("Design") != wxNOT_FOUND) {
                    surfaces->SetSelection(static_cast<int>(i));
                    break;
                }
            Robot::Press(d.FindWindow(wxID_OK));
        }));
        WithRobot(robot, [&] { ASSERT_TRUE(frame->RunCommand(exportfmt::kCommandExportAmw)); });
    }
    expectPlanOnDesign("AMW");
    EXPECT_GT(fs::exists(dir + "amw.fbg") ? fs::file_size(dir + "amw.fbg") : 0u, 1000u)
        << prompt->LastText();
    Shot("16-amw");

    // ---- Croplane: the Tillvane job file, kept here (not handed back) --------------------------
    exportui::SetExportFileChooserForTesting(
        [&](wxWindow*, const std::string&, const std::string&) { return dir + "Croplane"; });
    prompt->Clear();
    prompt->Script(platform::Answer::No);  // stay in the program if asked to return
    {
        Robot robot;
        robot.Add(On<CExportTillvane>([&](CExportTillvane& d) {
            auto* surface = static_cast<wxComboBox*>(d.FindWindow(CExportTillvane::IDC_SURFACE));
            for (unsigned i = 0; i < surface->GetCount(); ++i)
                if (surface->GetString(i).Find("Design") != wxNOT_FOUND) {
                    surface->SetSelection(static_cast<int>(i));
                    break;
                }
            Robot::Press(d.FindWindow(wxID_OK));
        }));
        WithRobot(robot,
                  [&] { ASSERT_TRUE(frame->RunCommand(exportfmt::kCommandExportTillvane)); });
    }
    exportui::SetExportFileChooserForTesting(nullptr);
    expectPlanOnDesign("Croplane");
    {
        std::ifstream in(dir + "Croplane.brantlow");
        ASSERT_TRUE(in) << prompt->LastText();
        std::stringstream text;
        text << in.rdbuf();
        for (const char* block : {"#Version", "#Field", "#Points", "#Surface"})
            EXPECT_NE(text.str().find(block), std::string::npos) << block;
    }
    Shot("17-croplane");

    // ---- feet: the status bar says so at once ------------------------------------------------
    Mouse(wxEVT_MOTION, Px(400, 250), false);
    EXPECT_EQ(frame->GetStatusBar().GetPaneText(5), "m");
    ASSERT_TRUE(frame->RunCommand(document::kCommandFeet));
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_NE(frame->GetStatusBar().GetPaneText(5), "m");
    EXPECT_EQ(frame->GetStatusBar().GetPaneText(5), planview::UnitText(job->m_nLengthUnit2));
    ASSERT_TRUE(frame->RunCommand(document::kCommandMeters));
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_EQ(frame->GetStatusBar().GetPaneText(5), "m");

    // ---- save, close, reopen, edit the Field pane ---------------------------------------------
    const std::string jobPath = job->GetPathName();
    const double cutVol = Field().m_cutVol[0];
    std::vector<float> designBefore;
    for (std::int32_t r = 0; r < job->m_points.GetCount(); ++r)
        designBefore.push_back(job->m_points.GetDesignHeight(r));
    // The reports' text, to be written again after the reopen.
    std::vector<std::string> reportPaths;
    reports::SetReportOpenerForTesting(
        [&reportPaths](const std::string& p) { reportPaths.push_back(p); });
    auto reportTexts = [&] {
        std::vector<std::string> texts;
        for (int id : {reportsui::kCmdPointReportCsv, reportsui::kCmdElevationReportCsv,
                       reportsui::kCmdCutFillReportCsv}) {
            reportPaths.clear();
            prompt->Script(platform::Answer::No);
            EXPECT_TRUE(frame->RunCommand(id)) << id;
            uitest::Pump(std::chrono::milliseconds(100));
            EXPECT_EQ(reportPaths.size(), 1u) << id << " " << prompt->LastText();
            std::ifstream in(reportPaths.empty() ? std::string() : reportPaths.back());
            std::stringstream text;
            text << in.rdbuf();
            texts.push_back(text.str());
        }
        return texts;
    };
    const std::vector<std::string> reportsBefore = reportTexts();
    ASSERT_TRUE(view->GetDocument()->Save());
    ASSERT_TRUE(frame->RunCommand(33381));  // File, Close
    uitest::Pump(std::chrono::milliseconds(300));
    view = nullptr;
    job = nullptr;
    // The pane lets the closed job go.
    EXPECT_EQ(FieldPane()->GetSectionChoice()->GetString(0), "Empty");
    FieldPane()->EditRow(Row::MinX, "1.0");  // nothing to write to: nothing happens
    EXPECT_FALSE(frame->IsDocumentRibbonShown());
    // File > Open, the job chosen in the file chooser, as the user opens it.
    std::vector<std::string> offered;
    wxGetApp().SetJobFileChooser([&](const CBrantlowApp::JobDialogRequest& request) {
        offered.push_back(request.initialFile);
        return jobPath;
    });
    ASSERT_TRUE(frame->RunCommand(kit::kFileOpen));
    wxGetApp().SetJobFileChooser(nullptr);
    uitest::Pump(std::chrono::milliseconds(300));
    EXPECT_EQ(offered.size(), 1u);
    ASSERT_EQ(wxGetApp().CountOpenDocuments(), 1);
    wxDocument* reopened = frame->GetActiveDocument();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetFilename(), wxString::FromUTF8(jobPath));
    // The job's ribbon, not the one of no job.
    EXPECT_TRUE(frame->IsDocumentRibbonShown());
    view = dynamic_cast<CBrantlowView*>(reopened->GetFirstView());
    ASSERT_NE(view, nullptr);
    job = view->GetJob();
    uitest::Pump(std::chrono::milliseconds(500));
    ASSERT_EQ(FieldPane()->GetSectionChoice()->GetCount(), 2u);
    EXPECT_EQ(FieldPane()->GetSectionChoice()->GetString(1), "Section2");
    EXPECT_NEAR(Field().m_cutVol[0], cutVol, 1e-6);
    {
        // Every point's design height as it was saved, and the reports as
        // they were written before.
        ASSERT_EQ(job->m_points.GetCount(), static_cast<std::int32_t>(designBefore.size()));
        int changed = 0;
        for (std::int32_t r = 0; r < job->m_points.GetCount(); ++r)
            changed +=
                job->m_points.GetDesignHeight(r) != designBefore[static_cast<std::size_t>(r)];
        EXPECT_EQ(changed, 0);
        const std::vector<std::string> reportsAfter = reportTexts();
        ASSERT_EQ(reportsAfter.size(), reportsBefore.size());
        for (std::size_t k = 0; k < reportsAfter.size(); ++k) {
            EXPECT_GT(reportsBefore[k].size(), 100u) << k;
            EXPECT_EQ(reportsAfter[k], reportsBefore[k]) << "report " << k << " after reopening";
        }
        reports::SetReportOpenerForTesting(nullptr);
    }
    ExpectPaneShowsSection(0);
    for (std::size_t k = 0; k < rangeRows.size(); ++k)
        EXPECT_EQ(PaneText(rangeRows[k]), ranges[k]) << "the natural grade range, after reopening";
    FieldPane()->EditRow(Row::Type, "Variable");
    FieldPane()->EditRow(Row::MinX, "1.0");
    EXPECT_EQ(Field().m_type[0], CField::kVariable);
    EXPECT_DOUBLE_EQ(Field().m_minX[0], 1.0);
    EXPECT_EQ(Field().m_useMinX[0], 1);
    Shot("18-reopened");
}

}  // namespace
