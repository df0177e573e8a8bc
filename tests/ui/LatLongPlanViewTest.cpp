// "Export to Google Earth" (32849) from a job open in the program: the dialog
// takes the plan view's grading grids, so ticking "Cut Fills from Grid" puts a
// pin at every grid node with a value into the KML document.
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "core/PointDatabase.h"
#include "document/ui/BrantlowDocument.h"
#include "export/LatLongExport.h"
#include "export/ui/ExportLatLong.h"
#include "gridlp/GradingGrid.h"
#include "gridlp/ui/GridHooks.h"
#include "planview/PlanViewProfile.h"
#include "planview/ui/BrantlowView.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "shell/ui/BrantlowApp.h"
#include "shell/ui/MainFrame.h"
#include "kit/ui/CommandRegistry.h"
#include "tests/ui/TempJobFolder.h"

namespace {

namespace fs = std::filesystem;

// Each test runs the started program itself, with in-memory settings, scripted answers to prompts
// and a temporary job folder. These are process-wide, so TearDown has to put back what SetUp
// installs, or the next test inherits it.
class LatLongPlanViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings and prompt are replaced before StartUp, so the start already runs on them and
        // not on the user's own.
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        ASSERT_TRUE(m_jobs.Make("latlong-plan"));
        m_dir = m_jobs.Dir() + "/";
        ASSERT_TRUE(wxGetApp().StartUp({}));
        // Must come before the test opens its job: the test casts the document's first view to
        // CBrantlowView to reach the grids.
        CBrantlowView::UseForPlanWindows(wxGetApp().GetPlanTemplate());
        wxGetApp().m_bStartedWithImports = 1;
        uitest::Pump(std::chrono::milliseconds(200));
        // Records the path instead of opening the written file in another program.
        exportfmt::LatLongExport::SetOpenerForTesting(
            [this](const std::string& p) { m_opened.push_back(p); });
    }
    void TearDown() override
    {
        // The opener captures this fixture, so it is dropped before the fixture is destroyed.
        exportfmt::LatLongExport::SetOpenerForTesting(nullptr);
        wxGetApp().m_bStartedWithImports = 0;
        // TearDown also runs when an assertion in SetUp failed, and then there may be no main
        // frame to shut down.
        if (wxGetApp().GetMainFrame()) {
            wxGetApp().ShutDown();
            uitest::Pump();
        }
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }
    // Reads in binary, so the \r\n that the pin pattern looks for is kept. A file that can't be
    // opened gives an empty string.
    static std::string FileText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    uitest::TempJobFolder m_jobs;
    std::string m_dir;
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
    std::vector<std::string> m_opened;
};

TEST_F(LatLongPlanViewTest, CutFillPinsComeFromThePlanViewsGrid)
{
    // The job is built, saved and closed in its own scope, so the program below opens a finished
    // file from disk.
    const std::string path = m_dir + "farm.qrvdat";
    {
        CBrantlowDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        int n = 1;
        // 49 points numbered 1 to 49, 100 apart on a square of 600 by 600, all at height 10.
        for (int i = 0; i <= 6; ++i)
            for (int j = 0; j <= 6; ++j)
                doc.AddPoint("0", n++, 500000 + 100.0 * i, 6000000 + 100.0 * j, 10.0f, "", "", 0,
                             1e15f, 1e15f, 1e15f, 0, 0, false);
        doc.m_points.RebuildIndexes(nullptr);
        ASSERT_TRUE(doc.OnFileSave());
        doc.OnCloseDocument();
    }
    auto* document = dynamic_cast<CBrantlowDocument*>(wxGetApp().OpenDocumentFile(path));
    ASSERT_NE(document, nullptr) << m_prompt->LastText();
    auto* view = dynamic_cast<CBrantlowView*>(document->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_GE(view->GetGridList().GetCount(), 1);
    // The default grid: 6 x 6 cells of 50; every node filled 0.25 over ground
    // but one 0.5 under it.
    gridlp::CGrid& grid = gridlp::GridOf(view->GetGridList().GetAt(0));
    grid.ResetNodeValues();
    // Node (2, 3) gets 9.5 against 10.0, a cut of 0.50; the others get 10.25, a fill of 0.25.
    // These are the two labels looked for at the end.
    for (int i = 0; i < grid.NodeColumns(); ++i)
        for (int j = 0; j < grid.NodeRows(); ++j)
            grid.SetNodeValues(i, j, 10.0, i == 2 && j == 3 ? 9.5 : 10.25);
    const int nodes = grid.NodeColumns() * grid.NodeRows();
    ASSERT_GT(nodes, 1);

    const std::string kml = m_dir + "farm.kml";
    bool boxesEnabled = false;
    std::string written;
    // Queued before the command runs, because the command blocks in the dialog's modal loop, and
    // that loop then calls this. The captured locals outlive the call, as the command returns only
    // after EndModal.
    wxTheApp->CallAfter([&] {
        uitest::Pump();
        CExportLatLong* dialog = nullptr;
        // The command creates the dialog itself, so it is found among the top-level windows.
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<CExportLatLong*>(w)) dialog = d;
        if (!dialog) return;
        boxesEnabled = dialog->FindWindow(CExportLatLong::IDC_CUT_FILLS)->IsEnabled() &&
                       dialog->FindWindow(CExportLatLong::IDC_PIPES)->IsEnabled() &&
                       dialog->FindWindow(CExportLatLong::IDC_TRIBUTARIES)->IsEnabled();
        // ChangeValue sets the text without sending a text event.
        dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CExportLatLong::IDC_FILE))->ChangeValue(kml);
        for (int id : {CExportLatLong::IDC_CUT_FILLS, CExportLatLong::IDC_PIPES,
                       CExportLatLong::IDC_TRIBUTARIES})
            dynamic_cast<wxCheckBox*>(dialog->FindWindow(id))->SetValue(true);
        dialog->Raise();
        dialog->Refresh();
        dialog->Update();
        uitest::Pump(std::chrono::milliseconds(300));
        uitest::SaveScreenshot("ExportLatLongEntities");
        wxWindow* button = dialog->FindWindow(CExportLatLong::IDC_KML_EXPORT);
        wxCommandEvent click(wxEVT_BUTTON, CExportLatLong::IDC_KML_EXPORT);
        click.SetEventObject(button);
        // The click is handled before ProcessEvent returns, so the file can be read on the next
        // line.
        button->GetEventHandler()->ProcessEvent(click);
        written = FileText(kml);
        dialog->EndModal(wxID_CANCEL);
    });
    kit::Context context;
    context.frame = wxGetApp().GetMainFrame();
    context.document = document;
    context.view = view;
    ASSERT_TRUE(kit::Run(exportfmt::kCommandExportLatLong, context));

    EXPECT_TRUE(boxesEnabled);
    EXPECT_EQ(m_opened, std::vector<std::string>{kml});
    // Matches the style reference only where a geometry follows directly, so the definition of the
    // style is not counted as a pin.
    std::regex pin("<styleUrl>#cutfillpin</styleUrl>\r\n<MultiGeometry>");
    EXPECT_EQ(std::distance(std::sregex_iterator(written.begin(), written.end(), pin),
                            std::sregex_iterator()),
              nodes)
        << written;
    EXPECT_NE(written.find("<name>C0.50</name>"), std::string::npos);
    EXPECT_NE(written.find("<name>F0.25</name>"), std::string::npos);
    // No pipes in the job; the tributaries' styles without lines.
    EXPECT_NE(written.find("<Style id=\"flow7\">"), std::string::npos);
    EXPECT_EQ(written.find("<name>flow</name>"), std::string::npos);
}

}  // namespace
