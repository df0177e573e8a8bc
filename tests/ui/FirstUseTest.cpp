// What a new user meets in the first minutes: the program started on the
// sample survey as `make run` starts it, the ribbon and the job tabs painted
// after each thing that makes windows repaint, the Points pane after the
// import, and the screenshot the README shows.
#include "tests/ui/ShellTestSupport.h"

#include "core/PointDatabase.h"
#include "document/ui/BrantlowDocument.h"
#include "gps/ui/CommDialog.h"
#include "kit/ui/SharedDialogs.h"
#include "import/ui/VariableAsciiDialogs.h"
#include "planview/ui/BrantlowView.h"
#include "shell/ui/PointsView.h"
#include "shell/ui/ShellDialogs.h"
#include "kit/ui/ProgressStatusBar.h"
#include "shell/ui/Ribbon.h"
#include "kit/ui/ShellIds.h"
#include "tests/ui/ImportTestRobot.h"

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/choice.h>
#include <wx/dcscreen.h>
#include <wx/ribbon/bar.h>
#include <wx/toolbar.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>

#include <set>

#include <cmath>
#include <filesystem>
#include <fstream>

using gps::SerialSettings;

namespace fs = std::filesystem;
using importuitest::Robot;

namespace {

// The screen's own pixels of a window (what the user sees, whatever the
// window thinks it drew).
wxImage ScreenPixels(wxWindow* window, wxRect rect = wxRect())
{
    if (rect.IsEmpty()) rect = wxRect(wxPoint(0, 0), window->GetClientSize());
    const wxPoint at = window->ClientToScreen(rect.GetPosition());
    wxBitmap shot(rect.width, rect.height, 24);
    {
        wxScreenDC screen;
        wxMemoryDC mem(shot);
        mem.Blit(0, 0, rect.width, rect.height, &screen, at.x, at.y);
    }
    return shot.ConvertToImage();
}

// The share of pixels that are plain white.
double WhiteShare(const wxImage& image)
{
    const unsigned char* p = image.GetData();
    const long n = static_cast<long>(image.GetWidth()) * image.GetHeight();
    if (n <= 0) return 1.0;
    long white = 0;
    for (long i = 0; i < n; ++i, p += 3)
        if (p[0] >= 250 && p[1] >= 250 && p[2] >= 250) ++white;
    return static_cast<double>(white) / static_cast<double>(n);
}

// How many different colours an image holds (a painted ribbon has icons,
// labels and shading; a blank one one or two colours).
size_t ColourCount(const wxImage& image)
{
    std::set<unsigned> colours;
    const unsigned char* p = image.GetData();
    const long n = static_cast<long>(image.GetWidth()) * image.GetHeight();
    for (long i = 0; i < n && colours.size() < 64; ++i, p += 3)
        colours.insert((unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2]);
    return colours.size();
}

class FirstUse : public shelltest::ShellTest {
protected:
    // A small field survey in the sample's own layout: number, easting,
    // northing, height, code; no header.
    std::string Survey(const std::string& name, int rows = 20, int cols = 20)
    {
        const std::string path = dir + name;
        std::ofstream out(path);
        int number = 1;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const double x = 401250.0 + 10.0 * c, y = 6123400.0 + 10.0 * r;
                const double h =
                    112.0 - 0.01 * c - 0.005 * r + 0.2 * std::sin(c * 0.4) * std::cos(r * 0.3);
                char line[128];
                std::snprintf(line, sizeof line, "%d,%.3f,%.3f,%.3f,GND\n", number++, x, y, h);
                out << line;
            }
        return path;
    }

    // The wizard as `make run` shows it: the sample's layout beside the
    // survey is chosen already, so Finish on Step 1 imports; then "All".
    static void ImportWithTheSavedFormat(Robot& robot)
    {
        robot.OnStep([](importui::CVariableAsciiStep& step) {
            auto& one = dynamic_cast<importui::CVariableAsciiDialog1&>(step);
            EXPECT_TRUE(one.RetrieveCtrl()->GetValue()) << "the sample's layout is chosen";
            EXPECT_TRUE(step.FinishButton()->IsEnabled());
            Robot::Press(step.FinishButton());
        });
        robot.Add([] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* range = dynamic_cast<CAllOrRangeDlg*>(w); range && range->IsShown()) {
                    Robot::Press(range->OkButton());
                    return true;
                }
            return false;
        });
    }

    // Starts the program on a survey as `brantlow -i survey.csv` and drives
    // the import through; the frame with the job open.
    CMainFrame* StartOnSurvey(const std::string& csv)
    {
        fs::copy_file(std::string(BRANTLOW_TEST_DATA) + "/../../samples/field.format",
                      fs::path(csv).replace_extension(".format"),
                      fs::copy_options::overwrite_existing);
        Robot robot;
        ImportWithTheSavedFormat(robot);
        robot.Go();
        CMainFrame* frame = Start({"-i", csv});
        for (int i = 0; i < 200 && !robot.Done(); ++i) uitest::Pump(std::chrono::milliseconds(50));
        robot.Stop();
        EXPECT_TRUE(robot.Done()) << "the import stopped after step " << robot.Performed();
        uitest::Pump(std::chrono::milliseconds(800));
        return frame;
    }

    // The ribbon's panel area (below the tab row) as the screen shows it.
    static wxImage RibbonPanels(CMainFrame* frame)
    {
        wxRibbonBar* bar = frame->GetRibbonBar();
        wxRibbonPage* page = bar->GetPage(bar->GetActivePage());
        return ScreenPixels(page);
    }

    // Checks that the ribbon, the quick-access toolbar and the job tabs are
    // painted; `when` names the action just done.
    static void ExpectPainted(CMainFrame* frame, const std::string& when)
    {
        SCOPED_TRACE(when);
        const wxImage panels = RibbonPanels(frame);
        EXPECT_LT(WhiteShare(panels), 0.6) << "the ribbon's panels are blank";
        EXPECT_GT(ColourCount(panels), 8u) << "the ribbon's panels are blank";
        const wxImage qat = ScreenPixels(frame->GetRibbon()->GetQuickAccessBar());
        EXPECT_GT(ColourCount(qat), 4u) << "the quick-access toolbar is blank";
        wxAuiNotebook* jobs = frame->GetJobNotebook();
        const wxImage tabs =
            ScreenPixels(jobs, wxRect(0, 0, jobs->GetClientSize().x, jobs->GetTabCtrlHeight()));
        EXPECT_GT(ColourCount(tabs), 3u) << "the job tab strip is blank";
    }
};

}  // namespace

TEST_F(FirstUse, RibbonAndTabsStayPaintedAfterWhatMakesThemRepaint)
{
    CMainFrame* frame = StartOnSurvey(Survey("field.csv"));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->GetActiveJob(), nullptr);
    ExpectPainted(frame, "after the import");
    shelltest::SaveFrameScreenshot(frame, "FirstUse-after-import");

    // A ribbon tab chosen by a click.
    wxRibbonBar* bar = frame->GetRibbonBar();
    wxUIActionSimulator sim;
    {
        wxRibbonPage* page = bar->GetPage(1);
        // The tabs run along the bar's top; the second one starts past the first.
        const wxPoint tab = bar->ClientToScreen(wxPoint(page->GetPosition().x + 10 + 60, 8));
        bar->SetActivePage(static_cast<size_t>(1));
        uitest::Pump(std::chrono::milliseconds(300));
        sim.MouseMove(tab.x, frame->GetScreenPosition().y + frame->GetSize().y - 40);
        uitest::Pump(std::chrono::milliseconds(300));
    }
    ExpectPainted(frame, "after a ribbon tab switch");

    // A side-pane tab.
    frame->ShowPane(kit::kPointsPane);
    uitest::Pump(std::chrono::milliseconds(300));
    ExpectPainted(frame, "after a side-pane tab");

    // A dialog over the ribbon, closed.
    {
        auto* dialog =
            new wxDialog(frame, wxID_ANY, "over the ribbon", wxPoint(20, 20), wxSize(600, 300));
        dialog->Show();
        uitest::Pump(std::chrono::milliseconds(300));
        dialog->Destroy();
        uitest::Pump(std::chrono::milliseconds(400));
    }
    ExpectPainted(frame, "after a dialog closed");

    // The sash between the job window and the side panes dragged.
    {
        wxAuiNotebook* panes = frame->GetTabbedPane();
        const wxPoint left = panes->GetScreenPosition();
        const int y = left.y + panes->GetSize().y / 2;
        sim.MouseMove(left.x - 3, y);
        uitest::Pump(std::chrono::milliseconds(100));
        sim.MouseDown();
        for (int dx = 0; dx <= 80; dx += 10) {
            sim.MouseMove(left.x - 3 - dx, y);
            uitest::Pump(std::chrono::milliseconds(30));
        }
        sim.MouseUp();
        uitest::Pump(std::chrono::milliseconds(400));
        sim.MouseMove(left.x - 200, y);
        uitest::Pump(std::chrono::milliseconds(300));
    }
    ExpectPainted(frame, "after a sash drag");
    shelltest::SaveFrameScreenshot(frame, "FirstUse-after-sash");
}

TEST_F(FirstUse, PointsPaneShowsTheImportedPointsWhole)
{
    CMainFrame* frame = StartOnSurvey(Survey("field.csv", 12, 10));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->GetActiveJob(), nullptr);
    frame->ShowPane(kit::kPointsPane);
    uitest::Pump(std::chrono::milliseconds(400));
    CPointsView* pane = frame->GetPointsView();
    ASSERT_NE(pane, nullptr);
    CPointCug* grid = pane->GetGrid();
    EXPECT_EQ(grid->GetNumberRows(), 120);
    EXPECT_EQ(grid->GetCellValue(0, 1), "401250.000");
    // Every value fits its column at the pane's first width.
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE(c);
        int w = 0, h = 0;
        grid->GetTextExtent(grid->GetCellValue(0, c), &w, &h);
        EXPECT_GE(grid->GetColSize(c), w + 4);
        EXPECT_GE(grid->GetColSize(c), grid->MinimumColumnWidth(c));
    }
    // And the pane is wide enough to show all six, the height and the code too.
    int right = grid->GetRowLabelSize();
    for (int c = 0; c < 6; ++c) right += grid->GetColSize(c);
    EXPECT_LE(right, grid->GetClientSize().x)
        << "the last columns are cut off; the pane is " << pane->GetSize().x << " wide for "
        << pane->FullWidth();
    shelltest::SaveFrameScreenshot(frame, "FirstUse-points-pane");
}

// "Select Points to Import" opens with the lowest and highest point numbers
// of the file, and the range chosen there is what comes in.
TEST_F(FirstUse, TheRangeStepOpensWithTheFilesNumbersAndImportsTheRangeChosen)
{
    const std::string csv = dir + "numbered.csv";
    {
        std::ofstream out(csv);
        for (int n = 620; n >= 501; --n)
            out << n << "," << 401250.0 + 10.0 * (n % 12) << "," << 6123400.0 + 10.0 * (n / 12)
                << ",112.000,GND\n";
    }
    fs::copy_file(std::string(BRANTLOW_TEST_DATA) + "/../../samples/field.format",
                  fs::path(csv).replace_extension(".format"));
    std::string proposed;
    Robot robot;
    robot.OnStep([](importui::CVariableAsciiStep& step) { Robot::Press(step.FinishButton()); });
    robot.Add([&proposed] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* range = dynamic_cast<CAllOrRangeDlg*>(w); range && range->IsShown()) {
                proposed = range->MinCtrl()->GetValue().utf8_string() + ".." +
                           range->MaxCtrl()->GetValue().utf8_string();
                range->RangeCtrl()->SetValue(true);
                range->MinCtrl()->SetValue("510");
                range->MaxCtrl()->SetValue("519");
                Robot::Press(range->OkButton());
                return true;
            }
        return false;
    });
    robot.Go();
    CMainFrame* frame = Start({"-i", csv});
    for (int i = 0; i < 200 && !robot.Done(); ++i) uitest::Pump(std::chrono::milliseconds(50));
    robot.Stop();
    ASSERT_TRUE(robot.Done()) << "the import stopped after step " << robot.Performed();
    uitest::Pump(std::chrono::milliseconds(500));
    EXPECT_EQ(proposed, "501..620");
    ASSERT_NE(frame->GetActiveJob(), nullptr);
    const CPointDatabase& points = frame->GetActiveJob()->GetJob().m_points;
    EXPECT_EQ(points.GetCount(), 10);
    for (int r = 0; r < points.GetCount(); ++r) {
        EXPECT_GE(points.GetPointNumber(r), 510);
        EXPECT_LE(points.GetPointNumber(r), 519);
    }
}

TEST_F(FirstUse, TheSampleAsMakeRunShowsItForTheReadme)
{
    // `make run`: the sample and its layout, copied into a folder of their own.
    const std::string csv = dir + "field.csv";
    fs::copy_file(std::string(BRANTLOW_TEST_DATA) + "/../../samples/field.csv", csv);
    CMainFrame* frame = StartOnSurvey(csv);
    ASSERT_NE(frame, nullptr);
    CBrantlowDocument* job = frame->GetActiveJob();
    ASSERT_NE(job, nullptr);
    EXPECT_GT(job->GetJob().m_points.GetCount(), 20000);
    frame->ShowPane(kit::kPointsPane);
    uitest::Pump(std::chrono::milliseconds(1500));
    EXPECT_EQ(frame->GetTitle(), "field - brantlow");
    // The Points pane filling itself marks no point in the plan: a grey
    // line from the plan's corner to the first point was left there.
    auto* view = dynamic_cast<CBrantlowView*>(job->GetFirstView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_tempLines.GetCount(), 0);
    // The status bar after the import: no step of the import or the forming
    // is left on it, and the readouts show a position or nothing.
    CProgressStatusBar1& bar = frame->GetStatusBar();
    EXPECT_EQ(bar.GetMessageText().find("point "), std::string::npos) << bar.GetMessageText();
    EXPECT_EQ(bar.GetMessageText().find(" of "), std::string::npos) << bar.GetMessageText();
    for (int pane = 1; pane <= 4; ++pane) {
        const std::string text = bar.GetPaneText(pane);
        EXPECT_TRUE(text.empty() || text.find(':') != std::string::npos) << pane << ": " << text;
    }
    EXPECT_EQ(bar.GetPaneText(5), "m");
    ExpectPainted(frame, "the sample drawn");
    // The README's picture: build/ui-screenshots/readme-sample.png.
    EXPECT_TRUE(shelltest::SaveFrameScreenshot(frame, "readme-sample"));
}

TEST_F(FirstUse, JobsNamedOnTheCommandLineOpen)
{
    const std::string job = MakeJob("older.qrvdat");
    CMainFrame* frame = Start({job, dir + "missing.qrvdat"});
    ASSERT_NE(frame, nullptr);
    uitest::Pump(std::chrono::milliseconds(300));
    ASSERT_NE(frame->GetActiveJob(), nullptr);
    EXPECT_EQ(frame->GetTitle(), "older - brantlow");
    EXPECT_TRUE(prompt->Saw("missing.qrvdat could not be found"));
    EXPECT_TRUE(frame->GetRibbon()->IsJobFormShown());

    // Save As renames the job: the frame's title follows.
    const std::string renamed = dir + "renamed.qrvdat";
    CBrantlowDocument::SetSaveAsChooser(
        [renamed](wxWindow*, const std::string&) { return renamed; });
    frame->RunCommand(57604);
    uitest::Pump(std::chrono::milliseconds(200));
    CBrantlowDocument::SetSaveAsChooser(nullptr);
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_EQ(frame->GetTitle(), "renamed - brantlow");

    // A file that is no job fails to open: the title names the job still shown.
    const std::string damaged = dir + "damaged.qrvdat";
    std::ofstream(damaged) << "not a job file";
    EXPECT_EQ(wxGetApp().OpenDocumentFile(damaged), nullptr);
    uitest::Pump(std::chrono::milliseconds(300));
    EXPECT_EQ(frame->GetTitle(), "renamed - brantlow");
    EXPECT_EQ(frame->GetActiveJob()->GetUserReadableName(), "renamed");
}

TEST_F(FirstUse, StatusPromptsShowWholeAndDialogsShowTheirTitles)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CProgressStatusBar1& bar = frame->GetStatusBar();
    const std::string prompt = "Zoom Window: drag a rectangle around the part of the plan to show";
    bar.SetMessageText(prompt);
    uitest::Pump(std::chrono::milliseconds(100));
    wxRect field;
    ASSERT_TRUE(bar.GetFieldRect(0, field));
    EXPECT_GE(field.width, bar.GetTextExtent(wxString::FromUTF8(prompt)).x);

    // The serial port dialog is as wide as its title.
    SerialSettings serial;
    gpsui::CCommdlg dialog(frame, serial, false);
    wxClientDC dc(&dialog);
    wxFont bold = dialog.GetFont().Bold();
    dc.SetFont(bold);
    EXPECT_GE(dialog.GetSize().x, dc.GetTextExtent(dialog.GetTitle()).x + 100);
    EXPECT_GE(dialog.PortChoice()->GetCount(), 1u);
}
