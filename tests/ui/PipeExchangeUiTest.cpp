// The pipe network's exchange files from the program's commands under Xvfb:
// the field-level XML import window (Read, then pipes or drains), the
// Trimble XML, ESRI shapefile and Geologic PLN export dialogs writing their
// files, and the PLN and DRW imports reading them back into a job.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "document/CalcMsg.h"
#include "document/ui/BrantlowDocument.h"
#include "drains/DrainJobPart.h"
#include "export/TrimbleXmlExport.h"
#include "export/ui/ExportCommands.h"
#include "import/ui/ImportCommands.h"
#include "import/ui/TrimbleXmlDialog.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/SharedDialogs.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "shell/JobOpening.h"
#include "shell/ui/BrantlowApp.h"
#include "surface/SurfaceJobParts.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/ImportTestRobot.h"
#include "tests/ui/TempJobFolder.h"
#include "tests/ui/UiTestSupport.h"

namespace pipe_exchange_ui_test {

namespace {

using importuitest::Robot;

// Base easting and northing for the test job. The DRW text in the last test spells out the same
// figures, so the two have to change together.
constexpr double kE = 500000, kN = 6950000;

// One section line, main1, runs 100 north and rises from 20 to 21; the design refers to it by that
// name. The import test expects three points and one pipe with an ideal depth of 1.2 from this
// text, so an edit here changes those checks.
const char* const kFieldLevel = R"(<?xml version="1.0" encoding="UTF-8" ?>
<field_level>
  <origin lat='-27.50000000' lon='151.00000000' alt='20.00000000'>
    <transform><x>0.000</x><y>0.000</y><z>20.000</z></transform>
  </origin>
  <survey>
    <benchmarks><pt id="MB"><x>0</x><y>0</y><z>20</z></pt></benchmarks>
    <survey_points><pt id="2"><x>30</x><y>40</y><z>20.5</z></pt></survey_points>
    <section_lines>
     <section_line id='main1' name='main1'>
       <pt><x>0</x><y>0</y><z>20</z></pt><pt><x>0</x><y>100</y><z>21</z></pt>
      </section_line>
    </section_lines>
  </survey>
  <designs>
    <autoslope_design section_line='main1'>
      <min_slope>0.001</min_slope><optimal_depth>1.2</optimal_depth><pipe_type>main</pipe_type>
    </autoslope_design>
  </designs>
</field_level>
)";

// Returns what the command writes to standard output. Its exit status is dropped, and a pipe that
// can't be opened gives an empty string, so callers check the text itself.
std::string Capture(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        // Appends exactly the n bytes read, so a short last block adds nothing stale from the
        // buffer.
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// Asks the shell through the exit status of "command -v", with all output discarded. Tests use it
// to skip a check when an outside tool is not installed.
bool Have(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class PipeExchangeUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, though TearDown still runs.
        ASSERT_TRUE(m_folder.Make("pipe-exchange-ui"));
        m_dir = m_folder.Dir();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        // The fixture keeps its own share of the prompt so that tests can script answers
        // beforehand and look at the texts afterwards.
        platform::SetCurrentPrompt(m_prompt);
        // The job parts are registered before a test opens a job; PipeJob and the tests
        // dereference GetPipes without a null check.
        surface::RegisterSurfaceJobParts();
        pipes::RegisterPipeJobParts();
        drains::RegisterDrainJobPart();
        importui::RegisterImportCommands();
        exportui::RegisterExportCommands();
        // Records the exported path in place of opening the file. The lambda holds this, so
        // TearDown has to clear it before the fixture is destroyed.
        exportfmt::SetTrimbleXmlOpenerForTesting([this](const std::string& p) { m_opened = p; });
    }
    void TearDown() override
    {
        exportfmt::SetTrimbleXmlOpenerForTesting(nullptr);
        // The pending import belongs to the application, which outlives the test, so a path left
        // here would carry over into the next one.
        wxGetApp().m_pendingImport.Clear();
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        m_folder.Remove();
    }
    std::unique_ptr<CBrantlowDocument> OpenJob(const std::string& name)
    {
        // Makes the job file on disk first, then opens it as a document that the caller owns. The
        // checks are EXPECT because ASSERT can't be used in a function that returns a value, so a
        // document comes back even when opening failed.
        const std::string job = m_dir + "/" + name;
        EXPECT_TRUE(CreateEmptyJobFile(job));
        auto doc = std::make_unique<CBrantlowDocument>();
        EXPECT_TRUE(doc->OnOpenDocument(job));
        return doc;
    }
    // A job with its master bench and two pipes with design nodes.
    std::unique_ptr<CBrantlowDocument> PipeJob()
    {
        auto doc = OpenJob("pipes.qrvdat");
        CBrantlowDoc& job = doc->GetJob();
        job.AddPoint("0", 1, kE, kN, 20.0f, "mb", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, false);
        job.m_points.RebuildIndexes(nullptr);
        pipes::CPipes& network = *pipes::GetPipes(job);
        // The main runs 100 north from the bench. The lateral starts on it at its midpoint, kN +
        // 50, and runs 60 east.
        struct Layout {
            const char* name;
            int kind;
            std::vector<double> x, y;
        } layouts[] = {{"main1", pipes::CPipe::kMain, {kE, kE}, {kN, kN + 100}},
                       {"lat1", pipes::CPipe::kLateral, {kE, kE + 60}, {kN + 50, kN + 50}}};
        for (const Layout& s : layouts) {
            auto p = std::make_unique<pipes::CPipe>();
            p->name = s.name;
            p->kind = s.kind;
            p->alignmentX = s.x;
            p->alignmentY = s.y;
            // Gives 100 for main1 and 60 for lat1, so the design nodes fall at 0, 50, 100 and at
            // 0, 30, 60.
            const double length = std::hypot(s.x[1] - s.x[0], s.y[1] - s.y[0]);
            p->naturalChainages = {0, length};
            p->naturalHeights = {20.0, 20.8};
            p->designChainages = {0, length / 2, length};
            // Against the natural heights this puts the pipe 1.2 deep at its start, equal to the
            // ideal depth, and 1.6 deep at its end (20.8 - 19.2).
            p->designHeights = {18.8, 19.0, 19.2};
            p->idealDepth = 1.2;
            p->FitNodeFlags();
            // The network takes ownership and p is empty afterwards, so every field has to be set
            // before this.
            network.pipes.push_back(std::move(p));
        }
        return doc;
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_dir + "/" + name;
        // Binary mode keeps the \r\n endings as given. The temporary stream closes at the end of
        // the statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Runs an export command whose dialog takes a path in its file box: the
    // path typed, a screenshot, OK, and Cancel when the dialog stays open.
    void RunExport(int command, CBrantlowDocument& doc, const std::string& path,
                   const std::string& screenshot, std::string& title)
    {
        Robot robot;
        // The step is queued before the command runs, because the modal dialog holds up kit::Run
        // until something closes it. It returns false while no dialog is up.
        robot.Add([&] {
            wxDialog* d = uitest::ModalDialog();
            if (!d) return false;
            title = std::string(d->GetTitle().utf8_str());
            auto* box = dynamic_cast<wxTextCtrl*>(d->FindWindow(1156));
            EXPECT_NE(box, nullptr);
            // ChangeValue sets the text without sending a text event.
            if (box) box->ChangeValue(wxString::FromUTF8(path));
            uitest::Pump();
            EXPECT_TRUE(uitest::SaveWindowShot(d, screenshot, std::chrono::milliseconds(200)));
            // The presses are deferred until this step has returned, so the dialog is not closed
            // underneath it.
            d->CallAfter([d] {
                Robot::Press(d->FindWindow(wxID_OK));
                // A dialog that refuses OK would otherwise keep its modal loop going, and kit::Run
                // would not return.
                if (d->IsModal() && d->IsShown()) Robot::Press(d->FindWindow(wxID_CANCEL));
            });
            return true;
        });
        robot.Go();
        kit::Context context{nullptr, &doc, nullptr};
        EXPECT_TRUE(kit::Run(command, context));
        robot.Stop();
        // Fails when the dialog never came up, which the command's own result might not show.
        EXPECT_TRUE(robot.Done());
    }

    uitest::TempJobFolder m_folder;
    std::string m_dir;
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
    // Stays empty until the export calls the opener.
    std::string m_opened;
};

TEST_F(PipeExchangeUiTest, TheTrimbleXmlCommandReadsTheFileAndMakesPipesWhenAskedFor)
{
    auto doc = OpenJob("xml.qrvdat");
    wxGetApp().m_pendingImport.path = Write("field.xml", kFieldLevel);
    int zooms = 0;
    // Counts messages with code 25, of which the import should send exactly one. The lambda refers
    // to the local counter, so it is unsubscribed before the test ends.
    const int id = document::Subscribe(doc->GetJob(),
                                       [&](const document::Message& m) { zooms += m.code == 25; });
    m_prompt->Script(platform::Answer::No);  // no automatic surfaces
    std::string question;
    Robot robot;
    robot.Add([&] {
        // Looks for the window by its class among the shown top-level windows, which works whether
        // or not it is modal.
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<CImportTrimbleXML*>(w); d && d->IsShown()) {
                EXPECT_EQ(d->m_XmlUnits->GetStringSelection(), "meters");
                EXPECT_EQ(d->m_JobUnits->GetCount(), 3u);
                uitest::Pump();
                EXPECT_TRUE(uitest::SaveWindowShot(d, "trimble_xml_import",
                                                   std::chrono::milliseconds(200)));
                // Deferred so that this step is finished before Read brings up the question that
                // the next step answers.
                d->CallAfter([d] { Robot::Press(d->m_Read); });
                return true;
            }
        return false;
    });
    robot.Add([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* ask = dynamic_cast<CAskQuestion*>(w); ask && ask->IsShown()) {
                question = std::string(ask->QuestionCtrl()->GetLabel().utf8_str());
                EXPECT_EQ(ask->AnswerCtrl()->GetValue(), "pipes");
                // The capital differs from the offered "pipes" on purpose of the check: the answer
                // must still lead to a pipe being made.
                ask->AnswerCtrl()->ChangeValue("Pipes");
                uitest::Pump();
                EXPECT_TRUE(uitest::SaveWindowShot(ask, "trimble_xml_pipes_or_drains",
                                                   std::chrono::milliseconds(200)));
                ask->CallAfter([ask] { Robot::Press(ask->FindWindow(wxID_OK)); });
                return true;
            }
        return false;
    });
    robot.Go();
    kit::Context context{nullptr, doc.get(), nullptr};
    EXPECT_TRUE(kit::Run(33440, context));
    robot.Stop();
    document::Unsubscribe(id);
    EXPECT_TRUE(robot.Done());
    EXPECT_EQ(question, "Are we importing pipes or drains ?");
    EXPECT_EQ(zooms, 1);
    EXPECT_EQ(doc->GetJob().m_points.GetCount(), 3);
    const pipes::CPipes& network = *pipes::GetPipes(doc->GetJob());
    ASSERT_EQ(network.GetPipeCount(), 1);
    EXPECT_EQ(network.GetPipe(0).name, "main1");
    // The depth comes from optimal_depth in the design block.
    EXPECT_NEAR(network.GetPipe(0).idealDepth, 1.2, 1e-9);
    EXPECT_TRUE(m_prompt->Saw("3 points, 1 pipes imported."));
    // The surfaces were offered once, before the designs were applied.
    EXPECT_EQ(m_prompt->QuestionCount(), 1u);
}

TEST_F(PipeExchangeUiTest, TheTrimbleXmlExportDialogWritesAFileXmllintAccepts)
{
    auto doc = PipeJob();
    const std::string path = m_dir + "/network.xml";
    std::string title;
    RunExport(33470, *doc, path, "trimble_xml_export", title);
    EXPECT_EQ(title, "Export Pipe Network to Trimble XML File");
    // On failure the prompt's last text is printed, as it may hold the export's own message.
    ASSERT_TRUE(std::filesystem::exists(path)) << m_prompt->LastText();
    EXPECT_EQ(m_opened, path);
    // The skip comes after the checks on the title, the file and the opener, so those still count
    // where the tool is not installed.
    if (!Have("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
}

TEST_F(PipeExchangeUiTest, TheShapefileExportDialogWritesOneFeaturePerPipe)
{
    auto doc = PipeJob();
    const std::string path = m_dir + "/network.shp";
    std::string title;
    RunExport(33469, *doc, path, "pipe_shape_export", title);
    EXPECT_EQ(title, "Export Pipe Network to ESRI Shape File");
    EXPECT_TRUE(m_prompt->Saw("Files Created."));
    ASSERT_TRUE(std::filesystem::exists(path));
    if (!Have("ogrinfo")) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    // Error output is folded in so that a failing check prints what ogrinfo complained about.
    const std::string info = Capture("ogrinfo -al '" + path + "' 2>&1");
    EXPECT_NE(info.find("Feature Count: 2"), std::string::npos) << info;
    EXPECT_NE(info.find("NAME (String) = lat1"), std::string::npos) << info;
}

TEST_F(PipeExchangeUiTest, PlnAndDrwFilesGoOutAndComeBackThroughTheCommands)
{
    auto doc = PipeJob();
    std::string title;
    // The path is given without an extension; the checks below expect the export to add ".pln".
    RunExport(33485, *doc, m_dir + "/network", "pipe_pln_export", title);
    EXPECT_EQ(title, "Export Pipe Network to Geologic PLN File");
    const std::string pln = m_dir + "/network.pln";
    ASSERT_TRUE(std::filesystem::exists(pln));
    EXPECT_TRUE(m_prompt->Saw("PLN file: " + pln + " created"));

    auto other = OpenJob("back.qrvdat");
    m_prompt->Script({platform::Answer::No, platform::Answer::No});  // no automatic surfaces
    kit::Context context{nullptr, other.get(), nullptr};
    wxGetApp().m_pendingImport.path = pln;
    EXPECT_TRUE(kit::Run(33484, context));
    const pipes::CPipes& network = *pipes::GetPipes(other->GetJob());
    ASSERT_EQ(network.GetPipeCount(), 2);
    EXPECT_EQ(network.GetPipe(0).name, "main1");
    EXPECT_EQ(network.GetPipe(1).kind, pipes::CPipe::kLateral);
    // The DRW checks count from here, so they don't depend on how many points the PLN import left.
    // It is also the index of the first point added next.
    const std::int32_t before = other->GetJob().m_points.GetCount();

    // The rows hold northing, easting and height in that order, so the second column must come
    // back as X. The second row lies at 6950100, which is kN + 100.
    wxGetApp().m_pendingImport.path =
        Write("lines.drw",
              "color : rgb(0,0,255)\r\n  6950000.000     500000.000         18.800  "
              "1  \r\n  6950100.000     500000.000         19.000  0  \r\n");
    EXPECT_TRUE(kit::Run(33488, context));
    CBrantlowDoc& job = other->GetJob();
    // Fatal, because the lines below read the points at before and before + 1.
    ASSERT_EQ(job.m_points.GetCount(), before + 2);
    EXPECT_DOUBLE_EQ(job.m_points.GetX(before), kE);
    EXPECT_DOUBLE_EQ(job.m_points.GetY(before + 1), kN + 100);
    ASSERT_NE(job.FindStringFolder("drw"), nullptr);
}

}  // namespace

}  // namespace pipe_exchange_ui_test
