// The dialog that closes a grading run: its list of the design report, the
// RTF and CSV files its buttons write and open, and the report commands'
// registration.
#include "tests/ui/TempJobFolder.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/listbox.h>

#include <filesystem>
#include <memory>
#include <string>

#include "document/ui/BrantlowDocument.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "reports/ReportShell.h"
#include "reports/ui/ReportCommands.h"
#include "reports/ui/ReportOutput.h"
#include "kit/ui/CommandRegistry.h"
#include "surface/SurfaceJobParts.h"
#include "tests/ui/DialogDriving.h"

namespace {

using uitest::Press;

// Checks the report dialog from its list to the files its buttons leave on disk. Each test gets
// its own job folder and open job, with in-memory settings, a scripted prompt and a file opener
// that only records paths. A test gives the job's field a section, presses the dialog's buttons
// and then reads the result from the recorded paths, the prompt and the folder. The settings,
// prompt and opener are shared by the whole process, so they are set before the job opens and
// cleared again after each test.
class ReportOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.Make("reports-ui"));
        m_dir = m_jobs.Dir();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        // The lambda holds `this`, so it must be taken out again before the fixture is gone.
        reports::SetReportOpenerForTesting([this](const std::string& p) { m_opened.push_back(p); });
        // Both job parts are registered before the job is opened, since the field is fetched from
        // that job below.
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        m_frame = new wxFrame(nullptr, wxID_ANY, "reports", wxDefaultPosition, wxSize(600, 400));
        m_frame->Show();
        m_doc = m_jobs.OpenNewJob<CBrantlowDocument>("farm.qrvdat");
        ASSERT_TRUE(m_doc);
        m_field = fields::GetField(m_doc->GetJob());
        ASSERT_NE(m_field, nullptr);
    }
    void TearDown() override
    {
        // The document goes first, while the frame, settings and prompt are still in place.
        // m_field points into its job and must not be used after this.
        m_doc.reset();
        // Destroy on a frame only queues the deletion; pumping the events lets it happen before
        // the next test.
        m_frame->Destroy();
        uitest::Pump();
        reports::SetReportOpenerForTesting(nullptr);
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }

    // A field of one square section graded to a maximum main grade.
    void OneSection()
    {
        std::vector<std::uint16_t> links;
        const int v[4] = {m_field->AddVertex(0, 0), m_field->AddVertex(100, 0),
                          m_field->AddVertex(100, 100), m_field->AddVertex(0, 100)};
        // The modulo closes the ring: corners 0-1, 1-2, 2-3 and 3-0.
        for (int k = 0; k < 4; ++k)
            links.push_back(static_cast<std::uint16_t>(m_field->AddLink(v[k], v[(k + 1) % 4])));
        const int s = m_field->AddSection(links);
        // Defaults come before the values below, so that they cannot overwrite them.
        m_field->SetSectionDefaults();
        m_field->m_name[s] = "Back paddock";
        m_field->m_type[s] = CField::kVariable;
        // Only the maximum is switched on, so the report line shows dashes for the minimum and
        // 0.500% for the maximum.
        m_field->m_useMaxX[s] = 1;
        m_field->m_maxX[s] = 0.5;
        m_field->m_cutArea[s] = 5000;
        m_field->m_fillArea[s] = 5000;
        // Cut is negative and fill positive. 1200 of cut covers 1000 of fill, which is why the
        // report expects a borrow of 0.
        m_field->m_cutVol[s] = -1200;
        m_field->m_fillVol[s] = 1000;
    }

    uitest::TempJobFolder m_jobs;
    std::string m_dir;  // the job folder
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
    std::vector<std::string> m_opened;
    wxFrame* m_frame = nullptr;
    std::unique_ptr<CBrantlowDocument> m_doc;
    CField* m_field = nullptr;
};

TEST_F(ReportOutputTest, ListShowsTheDesignReportAndTheButtonsWriteIt)
{
    // The new job's field holds its whole-job section; start from none.
    while (m_field->GetSectionCount() > 0) m_field->m_sections.pop_back();
    CReportOutput empty(m_doc->GetJob(), m_frame);
    empty.m_gridSize = 20;
    empty.TransferDataToWindow();
    EXPECT_EQ(empty.GetList()->GetCount(), 3u);
    // A smoothing run with no section to smooth tells only its distances.
    empty.m_smoothing = true;
    empty.m_smoothing1 = 30;
    empty.m_smoothing2 = 50;
    empty.TransferDataToWindow();
    // Five and not eight: a second transfer replaces the three earlier lines instead of adding to
    // them.
    EXPECT_EQ(empty.GetList()->GetCount(), 5u);
    EXPECT_EQ(empty.GetList()->GetString(3), "Smoothing distances are 30 and 50");

    OneSection();
    CReportOutput dialog(m_doc->GetJob(), m_frame);
    dialog.m_gridSize = 20;
    dialog.Show();
    dialog.TransferDataToWindow();
    wxListBox* list = dialog.GetList();
    ASSERT_GT(list->GetCount(), 6u);
    EXPECT_EQ(list->GetString(0), "Design Report for Grading");
    EXPECT_EQ(list->GetString(2), "Grid size for calculation used is 20");
    // FindString compares whole entries, so the leading tab and any trailing blank are part of
    // what is checked.
    EXPECT_NE(list->FindString("\tField Name: Back paddock"), wxNOT_FOUND);
    EXPECT_NE(list->FindString("\tMain Grades (X) : Min -------- Max    0.500%"), wxNOT_FOUND);
    EXPECT_NE(list->FindString("Borrow:         0 m**3 "), wxNOT_FOUND);
    EXPECT_TRUE(uitest::SaveWindowShot(&dialog, "ReportOutput", std::chrono::milliseconds(50)));

    Press(&dialog, CReportOutput::kPrintReportId);
    Press(&dialog, CReportOutput::kVolsCsvId);
    const std::string rtf = m_dir + "/farm_grading_report.rtf";
    const std::string csv = m_dir + "/farm_grading_volreport.csv";
    // Comparing the whole vector also proves the order and that each file was opened just once.
    EXPECT_EQ(m_opened, (std::vector<std::string>{rtf, csv}));
    EXPECT_TRUE(std::filesystem::exists(rtf));
    EXPECT_TRUE(std::filesystem::exists(csv));
    EXPECT_TRUE(m_prompt->Saw("file " + csv + " created"));
    dialog.Hide();
}

TEST_F(ReportOutputTest, AReportThatCannotBeWrittenIsNotOpened)
{
    OneSection();
    // A directory of the same name makes opening the file for writing fail, whatever rights the
    // user running the test has.
    std::filesystem::create_directory(m_dir +
                                      "/farm_grading_volreport.csv");  // a folder in its place
    CReportOutput dialog(m_doc->GetJob(), m_frame);
    Press(&dialog, CReportOutput::kVolsCsvId);
    EXPECT_TRUE(m_opened.empty());
    EXPECT_FALSE(m_prompt->Saw("created"));
    EXPECT_TRUE(m_prompt->Saw("error opening file"));
}

TEST_F(ReportOutputTest, ReportCommandsAreRegisteredAndNeedAPlanView)
{
    reportsui::RegisterReportCommands();
    kit::Context context;
    context.frame = m_frame;
    context.document = m_doc.get();
    for (int id : {reportsui::kCmdPointReport, reportsui::kCmdPointReportCsv,
                   reportsui::kCmdElevationReport, reportsui::kCmdElevationReportCsv,
                   reportsui::kCmdCutFillReport, reportsui::kCmdCutFillReportCsv,
                   reportsui::kCmdFieldEdgeList, reportsui::kCmdPlanarReport}) {
        // Registration is checked first, so that the disabled answer below is known to concern a
        // registered command.
        EXPECT_TRUE(kit::IsRegistered(id)) << id;
        EXPECT_FALSE(kit::IsEnabled(id, context)) << id;  // this job has no plan view
    }
}

}  // namespace
