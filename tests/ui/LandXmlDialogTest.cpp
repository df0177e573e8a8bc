// The LandXML import window and command under Xvfb: the ribbon's command on
// the pending file through Read to the surfaces in the job, Escape while a
// large file is read, and the import dialog's LandXML button.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/wx.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "document/CalcMsg.h"
#include "document/ui/BrantlowDocument.h"
#include "import/ImportReader.h"
#include "import/ui/ImportCommands.h"
#include "import/ui/ImportDialog.h"
#include "import/ui/LandXmlDialog.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "shell/JobOpening.h"
#include "shell/ui/BrantlowApp.h"
#include "kit/ui/CommandRegistry.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"
#include "tests/ui/ImportTestRobot.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/TempJobFolder.h"

using importui::RegisterImportCommands;
using importuitest::Robot;

namespace {

// Imports LandXML files into an empty job and checks both how the windows end and what the job
// holds afterwards. The modal call blocks, so each test gives a Robot its step first; the step
// waits until the window is shown and then works its controls. Messages and questions go to a
// scripted prompt, which supplies the answers and keeps the texts for the checks at the end. The
// fixture files lie in the landxml folder under BRANTLOW_TEST_DATA, while the large one is written
// by its test.
std::string FixturePath(const std::string& name)
{
    std::string path = BRANTLOW_TEST_DATA;
    path += "/landxml/";
    path += name;
    return path;
}

// The command builds its own window, so the test has to look for it among the top-level windows.
// Null means it is not shown yet, and the robot step then waits.
CImportLandXML* ShownLandXmlDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<CImportLandXML*>(w); d && d->IsShown()) return d;
    return nullptr;
}

// Gives each test an open, empty job with its own settings and prompt, so that no answer or choice
// carries over from another test.
class LandXmlDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.Make("landxml-ui"));
        m_dir = m_jobs.Dir();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        surface::RegisterSurfaceJobParts();
        RegisterImportCommands();
        const std::string job = m_dir + "/job.qrvdat";
        ASSERT_TRUE(CreateEmptyJobFile(job));
        // The job's surface parts are made with its document.
        m_doc = std::make_unique<CBrantlowDocument>();
        ASSERT_TRUE(m_doc->OnOpenDocument(job));
    }
    void TearDown() override
    {
        // The document goes first, while the settings and the prompt are still set and the folder
        // with its job file still exists.
        m_doc.reset();
        wxGetApp().m_pendingImport.Clear();
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }

    uitest::TempJobFolder m_jobs;
    std::string m_dir;
    // Shared with the platform layer, so that a test can script answers before the import and read
    // the recorded texts after it.
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
    std::unique_ptr<CBrantlowDocument> m_doc;
};

TEST_F(LandXmlDialogTest, TheCommandReadsThePendingFileWhenReadIsPressed)
{
    // The command takes its file from here and clears the entry; the empty path is checked after
    // the run.
    wxGetApp().m_pendingImport.path = FixturePath("surface.xml");
    int zooms = 0;
    const int id = document::Subscribe(m_doc->GetJob(),
                                       [&](const document::Message& m) { zooms += m.code == 25; });
    // Both surfaces natural ("No" to design); no automatic surfaces are
    // offered, since the file held surfaces.
    m_prompt->Script({platform::Answer::No, platform::Answer::No});
    const int before = surface::GetSurfaceList(m_doc->GetJob())->GetCount();
    Robot robot;
    std::string title, status;
    robot.Add([&] {
        CImportLandXML* dialog = ShownLandXmlDialog();
        if (!dialog) return false;
        title = std::string(dialog->GetTitle().utf8_str());
        uitest::Pump();
        uitest::SaveScreenshot("landxml_dialog");
        // The press waits until this step has returned, so that the step is over before the read
        // begins.
        dialog->CallAfter([dialog] { Robot::Press(dialog->m_Read); });
        return true;
    });
    robot.Go();
    kit::Context context{nullptr, m_doc.get(), nullptr};
    EXPECT_TRUE(kit::Run(32856, context));
    robot.Stop();
    document::Unsubscribe(id);
    EXPECT_TRUE(robot.Done());
    EXPECT_EQ(title, "Import LandXML");
    EXPECT_TRUE(wxGetApp().m_pendingImport.path.empty());
    CSurfaceParamsList& list = *surface::GetSurfaceList(m_doc->GetJob());
    EXPECT_GE(list.GetCount(), before + 1);  // the new job's empty natural surface takes the first
    // Surfaces are counted by name, since their places in the list are not fixed. Each comparison
    // adds 0 or 1, so the two expected names give 2 and a surface imported twice would give more.
    int named = 0;
    for (int i = 0; i < list.GetCount(); ++i)
        named +=
            list.PeekAt(i)->GetName() == "Existing ground" || list.PeekAt(i)->GetName() == "Ridge";
    EXPECT_EQ(named, 2);
    EXPECT_EQ(zooms, 1);
    // The text counts "1 of 2", so the number of surfaces must be known before the first question
    // is asked.
    EXPECT_TRUE(m_prompt->Saw("Surface \"Existing ground\" (1 of 2): is it a design surface?"));
    EXPECT_FALSE(m_prompt->Saw("Do you want surfaces and contours created automatically"));
}

TEST_F(LandXmlDialogTest, EscapeWhileReadingLeavesTheJobAsItWas)
{
    // Enough points that the read is still under way when Escape comes.
    const std::string path = m_dir + "/large.xml";
    {
        std::ofstream out(path, std::ios::binary);
        out << "<LandXML><CgPoints>\n";
        // Point 3, for example, is written as "3 6 3". The block around the stream closes the file
        // before the dialog is given its path.
        for (int i = 1; i <= 300000; ++i)
            out << "<CgPoint name=\"" << i << "\">" << i << " " << i * 2 << " 3</CgPoint>\n";
        out << "</CgPoints></LandXML>\n";
    }
    // The dialog is made here and not by the command, so that m_result can still be read after
    // DoModal has returned.
    CImportLandXML dialog(&m_doc->GetJob(), path, nullptr);
    Robot robot;
    robot.Add([&] {
        if (!dialog.IsShown()) return false;
        // Pressed directly and not through CallAfter, because the same step must see the read
        // under way and send Escape before it can end. IsReading being true straight after the
        // press means that Read returns without waiting for the file.
        Robot::Press(dialog.m_Read);
        EXPECT_TRUE(dialog.IsReading());
        // wxWidgets offers a key to the window as a char hook event before the focused control
        // sees it. Passing it to ProcessEvent handles it at once instead of queueing it.
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        dialog.GetEventHandler()->ProcessEvent(escape);
        return true;
    });
    robot.Go();
    EXPECT_EQ(dialog.DoModal(), wxID_CANCEL);
    robot.Stop();
    EXPECT_TRUE(robot.Done());
    EXPECT_EQ(dialog.m_result.status, import::ReadStatus::Cancelled);
    // A cancelled read must leave no part of its points behind, and it must not put up a message
    // either.
    EXPECT_EQ(m_doc->GetJob().m_points.GetCount(), 0);
    EXPECT_EQ(m_prompt->Count(), 0u);
}

// The import dialog with its file dialog answered by the test.
class ChosenFileImportDialog : public CImportDialog {
public:
    ChosenFileImportDialog(CBrantlowDoc* doc, std::string file)
        : CImportDialog(doc, nullptr), m_file(std::move(file))
    {
    }
    // Answers in place of a real file dialog, which would wait for a user. The filter is kept so
    // that the test can check what would have been offered.
    std::string ChooseFile(const std::string&, const std::string& filter) override
    {
        m_filter = filter;
        return m_file;
    }
    std::string m_file, m_filter;
};

TEST_F(LandXmlDialogTest, TheImportDialogsLandXmlButtonImportsTheChosenFile)
{
    ChosenFileImportDialog dialog(&m_doc->GetJob(), FixturePath("points.xml"));
    wxButton* button = nullptr;
    // The button is found by its label among the direct children, which exist as soon as the
    // dialog is constructed. It is looked up before DoModal so that a missing button fails the
    // test before anything can block.
    for (wxWindow* child : dialog.GetChildren())
        if (auto* b = dynamic_cast<wxButton*>(child); b && b->GetLabel() == "Import LandXML")
            button = b;
    ASSERT_NE(button, nullptr);
    Robot robot;
    robot.Add([&] {
        if (!dialog.IsShown()) return false;
        dialog.CallAfter([button] { Robot::Press(button); });
        return true;
    });
    robot.Go();
    EXPECT_EQ(dialog.DoModal(), wxID_OK);
    robot.Stop();
    EXPECT_EQ(dialog.m_filter, "xml files (*.xml) | *.xml||");
    CPointDatabase& points = m_doc->GetJob().m_points;
    // FindPoint gives a record index, so 0 is a hit and only a negative value means that the point
    // is absent.
    EXPECT_GE(points.FindPoint(101), 0);
    EXPECT_GE(points.FindPoint(100001), 0);
    // One point was left out; the summary says so.
    EXPECT_TRUE(m_prompt->Saw("could not be read and were left out"));
}

TEST_F(LandXmlDialogTest, AFileThatIsNotWellFormedIsReportedWithItsLine)
{
    CImportLandXML dialog(&m_doc->GetJob(), FixturePath("unclosed.xml"), nullptr);
    Robot robot;
    robot.Add([&] {
        if (!dialog.IsShown()) return false;
        dialog.CallAfter([&dialog] { Robot::Press(dialog.m_Read); });
        return true;
    });
    robot.Go();
    EXPECT_EQ(dialog.DoModal(), wxID_CANCEL);
    robot.Stop();
    EXPECT_TRUE(m_prompt->Saw("<CgPoint> (line 5) is closed by </CgPoints> on line 6"));
    EXPECT_EQ(m_doc->GetJob().m_points.GetCount(), 0);
}

}  // namespace
