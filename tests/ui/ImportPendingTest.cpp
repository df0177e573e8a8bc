// The import left pending for a job made beside a CSV: run from the document
// hook on the job's first draw, through the real wizard and dialogs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/spinctrl.h>
#include <wx/wx.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "document/CalcMsg.h"
#include "document/ui/BrantlowDocument.h"
#include "document/ui/DocumentHooks.h"
#include "import/ImportReader.h"
#include "import/ui/ImportCommands.h"
#include "import/ui/ImportDialog.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "shell/JobOpening.h"
#include "shell/ui/BrantlowApp.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/SharedDialogs.h"
#include "tests/ui/ImportTestRobot.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/TempJobFolder.h"

namespace import_pending_test {

using import::ImportKind;
using importui::RegisterImportCommands;
using importuitest::Robot;
using namespace importui;

namespace {

// Runs text imports into freshly made empty jobs and checks the points, the messages and what is
// left pending. A test writes its files to a temporary folder, puts a path in the application's
// m_pendingImport, and starts the import through the document hook or a command number; one test
// presses the import dialog's own button instead. Modal dialogs hold up the calling test, so a
// Robot gets its steps before the import starts and works the dialogs while it runs. The pending
// import, settings and prompt belong to the whole process, so SetUp installs new ones and TearDown
// clears them.
class ImportPendingTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, but TearDown still runs. The settings
    // live in memory only, so no stored option of the user can sway a test.
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.Make("import-ui"));
        m_dir = m_jobs.Dir();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        // The fixture keeps its own pointer to the prompt, so that a test can queue answers before
        // an import and read the texts afterwards.
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        // This runs before every test of the same process, so registering has to bear being
        // repeated.
        RegisterImportCommands();
    }
    void TearDown() override
    {
        // A cancelled import leaves its path pending, so without this the next test could start
        // with a file that is already gone.
        wxGetApp().m_pendingImport.Clear();
        wxGetApp().m_bStartedWithImports = 0;
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }

    // Binary mode keeps the line ends exactly as given. The stream is a temporary, closed at the
    // end of its statement, so the file is complete when the path is returned. The name may hold a
    // subfolder, but the caller must have made it: a failed open is not reported here.
    std::string Csv(const std::string& name, const std::string& text)
    {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The wizard's steps for a "number, easting, northing, height, code" file.
    static void FiveColumns(Robot& robot)
    {
        robot.OnStep([](CVariableAsciiStep& step) { Robot::Press(step.NextButton()); });
        // The steps run in the order they were added, so each cast names the wizard page due at
        // that point. A different page makes the reference cast throw std::bad_cast rather than
        // press a wrong button.
        robot.OnStep([](CVariableAsciiStep& step) {
            auto& delimited = dynamic_cast<CVariableAsciiDialog2a&>(step);
            delimited.FieldsCtrl()->SetValue(5);
            Robot::Press(step.NextButton());
        });
        // Roles 0 to 4 are clicked in the order of the file's columns. No column is picked between
        // clicks, so the order alone ties a role to its column.
        robot.OnStep([](CVariableAsciiStep& step) {
            auto& roles = dynamic_cast<CVariableAsciiDialog3&>(step);
            for (int radio = 0; radio < 5; ++radio) roles.ClickRole(radio);
            Robot::Press(step.FinishButton());
        });
    }
    // Answers the range dialog that follows the wizard, so add it after FiveColumns. Returning
    // false means the dialog is not up yet and the action has to be tried again; the IsShown test
    // passes over one that exists but is still hidden.
    static void AllPoints(Robot& robot)
    {
        robot.Add([] {
            for (wxWindow* w : wxTopLevelWindows) {
                auto* range = dynamic_cast<CAllOrRangeDlg*>(w);
                if (range && range->IsShown()) {
                    Robot::Press(range->OkButton());
                    return true;
                }
            }
            return false;
        });
    }

    uitest::TempJobFolder m_jobs;
    std::string m_dir;
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
};

}  // namespace

TEST_F(ImportPendingTest, PendingCsvImportRunsFromTheHookOnAJobMadeBesideIt)
{
    // The last line has no line end and whole-number coordinates; it must still give a point,
    // hence the count of 3 and the code BM1 below.
    const std::string csv = Csv("field.csv",
                                "1,401250.5,6123400.25,112.3,GND\n2,401260.5,6123410.25,112.1,GND\n"
                                "3,401238,6123391,112.27,BM1");
    const std::string job = m_dir + "/field.qrvdat";
    ASSERT_TRUE(CreateEmptyJobFile(job));
    CBrantlowApp& app = wxGetApp();
    app.m_pendingImport.Raise(ImportKind::Csv, csv);
    app.m_bStartedWithImports = 1;

    CBrantlowDocument doc;
    ASSERT_TRUE(doc.OnOpenDocument(job));
    int zooms = 0;
    // Subscribed after the job is opened, so messages sent by the opening are not counted. The
    // callback refers to the local counter, so it must be unsubscribed before the test returns.
    const int id = document::Subscribe(doc.GetJob(),
                                       [&](const document::Message& m) { zooms += m.code == 25; });

    Robot robot;
    FiveColumns(robot);
    AllPoints(robot);
    // The robot has to be running before the call below, which does not return until the dialogs
    // are closed.
    robot.Go();
    const int result = documentui::ImportPendingFile(nullptr, doc);
    robot.Stop();
    document::Unsubscribe(id);
    EXPECT_TRUE(robot.Done()) << "stopped after action " << robot.Performed();

    EXPECT_EQ(result, 1);
    EXPECT_TRUE(app.m_pendingImport.path.empty());
    EXPECT_FALSE(app.m_pendingImport.Any());
    CPointDatabase& points = doc.GetJob().m_points;
    ASSERT_EQ(points.GetCount(), 3);
    // FindPoint turns a point number into a row. The getters take rows, so point 2 is not row 2.
    EXPECT_DOUBLE_EQ(points.GetX(points.FindPoint(2)), 401260.5);
    EXPECT_EQ(points.GetCode(points.FindPoint(3)), "BM1");
    // The runner itself offers nothing and sends no "CalcMsg": the plan view does.
    EXPECT_EQ(zooms, 0);
    EXPECT_EQ(m_prompt->Count(), 0u);

    // Nothing pending any more: the hook runs nothing.
    EXPECT_EQ(documentui::ImportPendingFile(nullptr, doc), 0);
}

// Cancelling returns 0, as having nothing pending does; the difference is that the path stays,
// where a finished import clears it.
TEST_F(ImportPendingTest, CancelledWizardLeavesThePendingPathAndImportsNothing)
{
    const std::string csv = Csv("cancel.csv", "1,10,20,30,GND\n");
    const std::string job = m_dir + "/cancel.qrvdat";
    ASSERT_TRUE(CreateEmptyJobFile(job));
    wxGetApp().m_pendingImport.Raise(ImportKind::Csv, csv);
    CBrantlowDocument doc;
    ASSERT_TRUE(doc.OnOpenDocument(job));
    Robot robot;
    robot.OnStep([](CVariableAsciiStep& step) { Robot::Press(step.CancelButton()); });
    robot.Go();
    EXPECT_EQ(documentui::ImportPendingFile(nullptr, doc), 0);
    robot.Stop();
    EXPECT_TRUE(robot.Done());
    EXPECT_EQ(wxGetApp().m_pendingImport.path, csv);
    EXPECT_EQ(doc.GetJob().m_points.GetCount(), 0);

    // The plan window the import runs over is painted whole before the
    // wizard comes up, so that no part of it stays unpainted behind it.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "plan", wxDefaultPosition, wxSize(400, 300));
    auto* plan = new wxWindow(frame, wxID_ANY);
    // If the wizard never came up, -1 would remain and fail the comparison below, since the paint
    // count is never negative.
    int paints = 0, paintsAtWizard = -1;
    plan->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
        // A paint handler must create a wxPaintDC even if it draws nothing; otherwise the area can
        // stay invalid and paint events keep coming.
        wxPaintDC dc(plan);
        ++paints;
    });
    frame->Show();
    // Lets the first paints of the new window happen now. With a count of 1 here, the wizard must
    // find at least 2, so the import itself has to cause a repaint.
    uitest::Pump();
    const int before = paints;
    wxGetApp().m_pendingImport.Raise(ImportKind::Csv, csv);
    Robot again;
    again.OnStep([&](CVariableAsciiStep& step) {
        paintsAtWizard = paints;
        Robot::Press(step.CancelButton());
    });
    again.Go();
    EXPECT_EQ(documentui::ImportPendingFile(plan, doc), 0);
    again.Stop();
    EXPECT_TRUE(again.Done());
    EXPECT_GT(paintsAtWizard, before);
    // The frame owns the plan window. Destroy only queues the deletion, and the pump after it
    // carries it out while the counters used by the paint handler still exist.
    frame->Destroy();
    uitest::Pump();
}

// Only the path is set, without Raise, and the command still takes it. Unlike the hook, the
// command sends one message of code 25 and asks about surfaces, so an answer must be queued before
// it runs.
TEST_F(ImportPendingTest, FormatCommandTakesThePendingPathAndRunsItsTail)
{
    const std::string csv = Csv("cmd.csv", "7,10,20,30,GND\n8,11,21,31,GND\n");
    const std::string job = m_dir + "/cmd.qrvdat";
    ASSERT_TRUE(CreateEmptyJobFile(job));
    wxGetApp().m_pendingImport.path = csv;
    CBrantlowDocument doc;
    ASSERT_TRUE(doc.OnOpenDocument(job));
    int zooms = 0;
    const int id = document::Subscribe(doc.GetJob(),
                                       [&](const document::Message& m) { zooms += m.code == 25; });
    m_prompt->Script(platform::Answer::No);  // no automatic surfaces

    EXPECT_TRUE(kit::IsRegistered(33374));
    EXPECT_TRUE(kit::IsRegistered(33484)) << "the PLN reader is built";
    Robot robot;
    FiveColumns(robot);
    AllPoints(robot);
    robot.Go();
    kit::Context context{nullptr, &doc, nullptr};
    EXPECT_TRUE(kit::Run(33374, context));
    robot.Stop();
    document::Unsubscribe(id);
    EXPECT_TRUE(robot.Done());
    EXPECT_EQ(doc.GetJob().m_points.GetCount(), 2);
    EXPECT_EQ(zooms, 1);
    EXPECT_TRUE(m_prompt->Saw("Do you want surfaces and contours created automatically"));
    EXPECT_TRUE(wxGetApp().m_pendingImport.path.empty());
}

// The dialog is built without a job and never shown; only the state of its buttons is read.
// ButtonOf gives null for a reader that has no button, so the loop has to test for it.
TEST_F(ImportPendingTest, ButtonModeOffersOnlyBuiltReaders)
{
    CImportDialog dialog(nullptr, nullptr);
    EXPECT_TRUE(dialog.ButtonOf(import::ReaderFlag::VariableAscii)->IsEnabled());
    EXPECT_TRUE(dialog.ButtonOf(import::ReaderFlag::Shape)->IsEnabled());
    // Every reader's button follows whether its reader is built (registered):
    // the machine-file reader is registered by the program's commands, which an
    // earlier test of the same process may have set up.
    for (const auto& info : import::ReaderTable())
        if (wxWindow* button = dialog.ButtonOf(info.flag))
            EXPECT_EQ(button->IsEnabled(), import::HasReader(info.flag)) << info.buttonText;
    EXPECT_EQ(dialog.ButtonOf(import::ReaderFlag::TN3), nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Import");
}

// The import dialog with its file dialog answered by the test.
class ScriptedFileImportDialog : public CImportDialog {
public:
    ScriptedFileImportDialog(CBrantlowDoc* doc, std::string file)
        : CImportDialog(doc, nullptr), m_file(std::move(file))
    {
    }
    // Takes the place of the system's file dialog, which the robot has no step for, and keeps the
    // filter so the test can check what the reader asked for.
    std::string ChooseFile(const std::string&, const std::string& filter) override
    {
        m_filter = filter;
        return m_file;
    }
    std::string m_file;
    std::string m_filter;
};

TEST_F(ImportPendingTest, ButtonModeRunsTheChosenReaderAndCloses)
{
    const std::string csv = Csv("button.csv", "1,10,20,30,GND\n2,11,21,31,GND\n");
    const std::string job = m_dir + "/button.qrvdat";
    ASSERT_TRUE(CreateEmptyJobFile(job));
    CBrantlowDocument doc;
    ASSERT_TRUE(doc.OnOpenDocument(job));
    ScriptedFileImportDialog dialog(&doc.GetJob(), csv);
    Robot robot;
    // The dialog's own button; the reader then asks for its file.
    robot.Add([&] {
        // DoModal shows the dialog only after the robot has started, so this waits for it.
        if (!dialog.IsShown()) return false;
        // Pressing the button here directly would run the reader's modal wizard inside this
        // action, and the wizard's steps could not follow until it returned. CallAfter puts the
        // press off to the event loop, so the action finishes first.
        dialog.CallAfter(
            [&dialog] { Robot::Press(dialog.ButtonOf(import::ReaderFlag::VariableAscii)); });
        return true;
    });
    FiveColumns(robot);
    AllPoints(robot);
    robot.Go();
    const int result = dialog.DoModal();
    robot.Stop();
    EXPECT_TRUE(robot.Done()) << "stopped after action " << robot.Performed();
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.m_filter, "All Ascii/Text Files (*.*)|*.*||");
    EXPECT_EQ(doc.GetJob().m_points.GetCount(), 2);
}

// No robot is needed, as this command shows no wizard. The command is given job.path alone and
// finds Mark.path in the same folder: two points from the first and one from the second make
// three.
TEST_F(ImportPendingTest, CroplaneMultiReadsThePendingPathAndItsMarks)
{
    std::filesystem::create_directories(m_dir + "/guide");
    const std::string path =
        Csv("guide/job.path", "500100,16100200,12.5,a,b,c,d,e\n500110,16100210,12.6,a,b,c,d,e\n");
    Csv("guide/Mark.path", "500120,16100220,12.7,4,5,6,7,8,mb1,10\n");
    const std::string job = m_dir + "/guide.qrvdat";
    ASSERT_TRUE(CreateEmptyJobFile(job));
    CBrantlowDocument doc;
    ASSERT_TRUE(doc.OnOpenDocument(job));
    wxGetApp().m_pendingImport.path = path;
    m_prompt->Script(platform::Answer::No);
    kit::Context context{nullptr, &doc, nullptr};
    ASSERT_TRUE(kit::Run(33399, context));
    EXPECT_TRUE(wxGetApp().m_pendingImport.path.empty());
    CPointDatabase& points = doc.GetJob().m_points;
    ASSERT_EQ(points.GetCount(), 3);
    // The file's northing is 10,000,000 above the job's: 16100200 is stored as 6100200.
    EXPECT_DOUBLE_EQ(points.GetY(0), 6100200);
    EXPECT_EQ(points.GetCode(2), "mb1");
    EXPECT_TRUE(m_prompt->Saw("Do you want surfaces and contours created automatically"));
}

// Survey values the job cannot keep, imported through the CSV command: the
// import's message counts only the points the job keeps, which is what the
// saved and reopened job holds, and names each refused line (the message
// names ten; the reader's tests have every value the job cannot keep).
TEST_F(ImportPendingTest, RefusedSurveyValuesAreNamedAndTheCountShownIsWhatTheSavedJobHolds)
{
    struct Refused {
        const char* line;
        const char* why;
    };
    // Each line breaks one rule. 2147483648 is one more than a 32-bit signed number holds; the
    // 23-digit number does not fit 64 bits either, so its message leaves the value out. 1e40 is a
    // valid double but beyond a float. The lines numbered 4 use a number no good line has, so a
    // clash cannot be the reason. Keep to ten entries, because the message names no more.
    const Refused refused[] = {
        {"-5,100,201,10,GND", "the point number -5 is negative"},
        {"0,100,201,10,GND", "point zero is not a valid point number"},
        {"2147483648,100,201,10,GND", "the point number 2147483648 is beyond the largest"},
        {"10000000000000000000000,100,201,10,GND", "the point number is beyond the largest"},
        {"4,1e308,201,10,GND", "the easting 1e+308 is out of range"},
        {"4,100,1e40,10,GND", "the northing 1e+40 is out of range"},
        {"4,nan,201,10,GND", "the easting is not a number"},
        {"4,100,201,1e40,GND", "the height 1e+40 is out of range"},
        {"4,100,201,inf,GND", "the height is not a number"},
        {"4,1e,201,10,GND", "the easting is not a number"},
    };
    std::string text = "1,100,200,10,GND\n";
    for (const Refused& r : refused) text += std::string(r.line) + "\n";
    // A good line after the refused ones shows that reading goes on past them.
    text += "3,100,202,11,GND\n";
    const std::string csv = Csv("refused.csv", text);
    const std::string job = m_dir + "/refused.qrvdat";
    ASSERT_TRUE(CreateEmptyJobFile(job));
    auto doc = std::make_unique<CBrantlowDocument>();
    ASSERT_TRUE(doc->OnOpenDocument(job));
    wxGetApp().m_pendingImport.path = csv;
    m_prompt->Script(platform::Answer::No);  // no automatic surfaces
    Robot robot;
    FiveColumns(robot);
    AllPoints(robot);
    kit::Context context{nullptr, doc.get(), nullptr};
    robot.RunWhile([&] { EXPECT_TRUE(kit::Run(33374, context)); });

    const std::vector<std::string> shown = m_prompt->Texts();
    ASSERT_FALSE(shown.empty());
    // The import's own message comes before the question about surfaces, so it is the first text.
    const std::string& message = shown.front();
    EXPECT_EQ(message.rfind("2 points were imported.\n", 0), 0u) << message;
    const std::size_t count = std::size(refused);
    EXPECT_NE(message.find(std::to_string(count) +
                           " lines could not be read as points and were skipped (the first is "
                           "line 2)"),
              std::string::npos)
        << message;
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(refused[i].line);
        EXPECT_NE(message.find("Line " + std::to_string(i + 2) + ": " + refused[i].why),
                  std::string::npos)
            << message;
    }

    ASSERT_TRUE(doc->OnSaveDocument(wxString::FromUTF8(job)));
    doc->OnCloseDocument();
    // A new document reads everything from the saved file, so nothing still held in memory can
    // make the check pass.
    doc = std::make_unique<CBrantlowDocument>();
    ASSERT_TRUE(doc->OnOpenDocument(wxString::FromUTF8(job)));
    const CPointDatabase& points = doc->GetJob().m_points;
    std::vector<std::int32_t> kept;
    for (std::int32_t i = 0; i < points.GetCount(); ++i)
        if (points.GetPointNumber(i) > 0) kept.push_back(points.GetPointNumber(i));
    EXPECT_EQ(kept, (std::vector<std::int32_t>{1, 3}));
    // Goes over all rows, including those without a positive number that the list above leaves
    // out.
    for (std::int32_t i = 0; i < points.GetCount(); ++i) {
        EXPECT_DOUBLE_EQ(points.GetX(i), 100);
        EXPECT_TRUE(std::isfinite(points.GetHeight(i)));
    }
    doc->OnCloseDocument();
}

// A folder or a named pipe given to the CSV command is refused with a
// clear message before anything reads it (a pipe would wait for a writer).
TEST_F(ImportPendingTest, AFolderOrAPipeGivenToTheCsvCommandIsRefusedWithAClearMessage)
{
    // Both names end in .csv, so the refusal must come from what the path is and not from its
    // extension.
    const std::string fifo = m_dir + "/pipe.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = m_dir + "/folder.csv";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string job = m_dir + "/nofile.qrvdat";
    ASSERT_TRUE(CreateEmptyJobFile(job));
    CBrantlowDocument doc;
    ASSERT_TRUE(doc.OnOpenDocument(job));
    for (const auto& [path, why] :
         {std::pair{fifo, ": it is not a regular file (a pipe, a device or a socket)."},
          std::pair{folder, ": it is a folder, not a file."}}) {
        SCOPED_TRACE(path);
        // Emptied in each round, because the check below expects exactly one message.
        m_prompt->Clear();
        wxGetApp().m_pendingImport.path = path;
        // Were the wizard to come up, it is cancelled, and that is told.
        Robot robot;
        robot.OnStep([](CVariableAsciiStep& step) { Robot::Press(step.CancelButton()); });
        robot.Go();
        kit::Context context{nullptr, &doc, nullptr};
        // True only says that the command was found and run: it is returned here although the file
        // is refused.
        EXPECT_TRUE(kit::Run(33374, context));
        robot.Stop();
        // The cancel step must stay unused, so the test checks Performed and not Done.
        EXPECT_EQ(robot.Performed(), 0u) << "the wizard came up";
        EXPECT_EQ(m_prompt->Texts(), (std::vector<std::string>{"Can't open file " + path + why}));
        EXPECT_EQ(doc.GetJob().m_points.GetCount(), 0);
    }
}

}  // namespace import_pending_test
