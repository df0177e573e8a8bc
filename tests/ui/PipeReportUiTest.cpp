// The plan view's PDF Report on the sample job under Xvfb: the questions
// asked on the way (no joins, sizes not worked out), the sizes dialog filling
// in the pipe lengths, the report written with the plan and the profiles,
// read back with pdftotext, and its pages rendered with pdftoppm into the
// screenshots to be looked at.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "kit/ui/MyCug.h"
#include "kit/ui/SharedDialogs.h"
#include "pipes/PipeJobParts.h"
#include "pipes/PipePlanObjects.h"
#include "pipes/PipeReport.h"
#include "pipes/Pipes.h"
#include "pipes/ui/PipeBomDialogs.h"
#include "pipes/ui/PipeCommands.h"
#include "pipes/ui/PipeDesignRunner.h"
#include "pipes/ui/PipeReportDialog.h"
#include "planview/PlanTools.h"
#include "planview/ui/BrantlowView.h"
#include "reports/ReportShell.h"
#include "shell/ui/BrantlowApp.h"
#include "shell/ui/MainFrame.h"
#include "tests/support/PipeGradeNetwork.h"
#include "tests/support/ReportTestSupport.h"
#include "tests/ui/PlanSampleViewTest.h"

namespace pipereportuitest {

using pipesui::CPipeReport;
using pipesui::CPipesBOMPipes;

// The fixture holds what the test body and the dialog runner share: m_asked collects the questions
// in the order they were put and m_opened the paths handed to the report opener. Hooks set for
// testing are global, so each one put in place here or in the test body is cleared again in
// BeforeShutDown.
class PipeReportUiTest : public PlanSampleViewTest {
protected:
    void BeforeStartUp() override { pipes::RegisterPipeJobParts(); }
    void AfterStartUp() override
    {
        pipesui::RegisterPipeCommands();
        // The lambda captures this fixture, so it may stay registered only while the fixture
        // lives. It just records the path, which lets the test count how often a report was
        // opened.
        reports::SetReportOpenerForTesting([this](const std::string& p) { m_opened.push_back(p); });
    }
    void BeforeShutDown() override
    {
        // The runner set in the test body captures that body's locals by reference and must not be
        // called once the body has returned, so an empty one replaces it.
        pipesui::SetPipeDialogRunnerForTesting({});
        reports::SetReportOpenerForTesting(nullptr);
        pipes::UnregisterPipePlanObjects();
        pipes::SetPipeDialogs({});
    }
    // Dereferences both m_view and the pipes found for its job, so it can be used only after
    // m_view has been set from OpenSample.
    pipes::CPipes& Network() { return *pipes::GetPipes(*m_view->GetJob()); }

    CBrantlowView* m_view = nullptr;
    std::vector<std::string> m_opened;
    std::vector<std::string> m_asked;
    reporttest::TempFolder m_folder;
};

// The order matters: entry i goes into the control with id IDC_SUPPLIER + i and is compared with
// the same control later. More strings than kSupplierFieldCount would not compile, and fewer would
// leave null pointers at the end.
const char* const kSupplier[pipes::kSupplierFieldCount] = {
    "Quillmar Supplies", "14 Ridge Road",         "Eastvale", "QLD 4350", "Australia",
    "07 5555 0101",      "sales@quillmar.example"};

TEST_F(PipeReportUiTest, TheReportOfTheDesignedSampleNetwork)
{
    m_view = OpenSample();
    ASSERT_NE(m_view, nullptr);
    m_view->PrepareTools();
    auto* objects = dynamic_cast<pipes::IPipePlanView*>(
        m_view->GetTools()->GetObjects(planview::CPlanToolController::ObjectKind::Pipes));
    ASSERT_NE(objects, nullptr);
    Network().SetView(objects);
    const CBrantlowDoc& job = *m_view->GetJob();
    pipetest::NetworkBox box;
    // The box is the extent of the survey points drawn in by 8 on each side; points running from
    // 100 to 500 in X would give 108 to 492.
    box.west = job.m_points.GetMinX() + 8;
    box.east = job.m_points.GetMaxX() - 8;
    box.south = job.m_points.GetMinY() + 8;
    box.north = job.m_points.GetMaxY() - 8;
    box.mainEast = false;
    pipetest::LayGradeNetwork(Network(), 8, 1, box);
    CMainFrame* frame = wxGetApp().GetMainFrame();

    // Not joined yet: the first question; "Yes" goes back without a report.
    const std::string pdf = m_folder / "sample pipes.pdf";
    // Stands in for the user at the report dialog: fills it, presses OK through its event and
    // hands back the code the dialog set, which the runner returns as its result.
    auto fillReport = [&](CPipeReport& report) {
        // Shown first: showing fills the boxes from the dialog's values.
        report.Show();
        uitest::Pump(std::chrono::milliseconds(100));
        dynamic_cast<wxTextCtrl*>(report.FindWindow(CPipeReport::IDC_NAME))
            ->SetValue(wxString::FromUTF8(pdf));
        dynamic_cast<wxTextCtrl*>(report.FindWindow(CPipeReport::IDC_HEADER))
            ->SetValue("Sample field\r\nSynthetic survey");
        dynamic_cast<wxCheckBox*>(report.FindWindow(CPipeReport::IDC_SECTIONS))->SetValue(true);
        // The supplier's edits answer once a quote is asked for.
        auto supplierBox = [&](int i) {
            return dynamic_cast<wxTextCtrl*>(report.FindWindow(CPipeReport::IDC_SUPPLIER + i));
        };
        for (int i = 0; i < pipes::kSupplierFieldCount; ++i) {
            // EXPECT is used with a null check because ASSERT returns without a value, which a
            // lambda returning int cannot do.
            EXPECT_NE(supplierBox(i), nullptr) << i;
            if (supplierBox(i)) {
                EXPECT_FALSE(supplierBox(i)->IsEnabled()) << i;
            }
        }
        auto* quote = dynamic_cast<wxCheckBox*>(report.FindWindow(CPipeReport::IDC_QUOTE));
        quote->SetValue(true);
        // SetValue on a wxCheckBox sends no event, so the click is sent by hand; without it the
        // dialog would not learn that a quote is wanted and the supplier boxes would stay
        // disabled.
        wxCommandEvent checked(wxEVT_CHECKBOX, CPipeReport::IDC_QUOTE);
        checked.SetEventObject(quote);
        checked.SetInt(1);
        quote->ProcessWindowEvent(checked);
        for (int i = 0; i < pipes::kSupplierFieldCount; ++i) {
            if (!supplierBox(i)) continue;
            EXPECT_TRUE(supplierBox(i)->IsEnabled()) << i;
            supplierBox(i)->SetValue(wxString::FromUTF8(kSupplier[i]));
        }
        uitest::Pump(std::chrono::milliseconds(100));
        EXPECT_TRUE(uitest::SaveWindowShot(&report, "PipeReport.dialog"));
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(report.FindWindow(wxID_OK));
        report.FindWindow(wxID_OK)->ProcessWindowEvent(ok);
        report.Hide();
        return report.GetReturnCode();
    };
    std::string answer = "Yes";
    bool sizesShown = false;
    // Called for each dialog the commands run, and picks the action by the dialog's type. A dialog
    // of another type is cancelled.
    pipesui::SetPipeDialogRunnerForTesting([&](wxDialog& d) -> int {
        if (auto* report = dynamic_cast<CPipeReport*>(&d)) return fillReport(*report);
        if (auto* ask = dynamic_cast<CAskQuestion*>(&d)) {
            // The dialog is not shown here, so its values are moved into the controls by hand
            // before the default answer is read and replaced.
            ask->TransferDataToWindow();
            m_asked.push_back(ask->m_strQuestion);
            EXPECT_EQ(ask->AnswerCtrl()->GetValue(), "Yes");
            ask->AnswerCtrl()->SetValue(answer);
            return wxID_OK;
        }
        if (auto* sizes = dynamic_cast<CPipesBOMPipes*>(&d)) {
            sizesShown = true;
            sizes->TransferDataToWindow();
            MyCug* grid = sizes->GetGrid();
            // Each row is diameter, description and price; the length is 6 throughout. Row 2 thus
            // becomes 225, PVC 225, 6 and 90.
            const char* rows[][3] = {{"100", "PVC 100", "30"},  {"150", "PVC 150", "60"},
                                     {"225", "PVC 225", "90"},  {"300", "PVC 300", "140"},
                                     {"450", "PVC 450", "210"}, {"600", "PVC 600", "330"}};
            for (int r = 0; r < 6; ++r) {
                grid->SetCellValue(r, CPipesBOMPipes::kDiam, rows[r][0]);
                grid->SetCellValue(r, CPipesBOMPipes::kDescription, rows[r][1]);
                grid->SetCellValue(r, CPipesBOMPipes::kLength, "6");
                grid->SetCellValue(r, CPipesBOMPipes::kPrice, rows[r][2]);
            }
            dynamic_cast<wxTextCtrl*>(sizes->FindWindow(CPipesBOMPipes::IDC_INTENSITY))
                ->SetValue("25");
            // Fill is pressed after the grid and the intensity are set, so that it works on them,
            // and before the transfer that takes the controls' contents back into the dialog.
            wxCommandEvent fill(wxEVT_BUTTON, CPipesBOMPipes::IDC_FILL);
            sizes->FindWindow(CPipesBOMPipes::IDC_FILL)->ProcessWindowEvent(fill);
            EXPECT_TRUE(sizes->TransferDataFromWindow());
            return wxID_OK;
        }
        return wxID_CANCEL;
    });
    // With no pipe joined to another, the first run meets the no joins question.
    for (auto& p : Network().pipes) p->SetJoinsTo("");
    ASSERT_TRUE(frame->RunCommand(pipesui::kCommandPipeReport));
    ASSERT_EQ(m_asked.size(), 1u) << m_prompt->LastText();
    EXPECT_EQ(m_asked[0], pipes::kNoJoinsQuestion);
    EXPECT_FALSE(std::filesystem::exists(pdf));

    // Designed and joined: the sizes question, the sizes dialog, the report.
    ASSERT_TRUE(frame->RunCommand(pipesui::kCommandRecalculateAll));
    // The design goes on after the command returns, so events are pumped until it is done, at most
    // 1200 times 50 ms, about 60 seconds. The assertion after the loop catches a run that is still
    // busy.
    for (int i = 0; i < 1200 && pipesui::IsPipeDesignBusy(*m_view->GetDocument()); ++i)
        uitest::Pump(std::chrono::milliseconds(50));
    ASSERT_FALSE(pipesui::IsPipeDesignBusy(*m_view->GetDocument()));
    // The drained areas, which the sizes are filled in on.
    ASSERT_TRUE(frame->RunCommand(pipesui::kCommandCatchment));
    // Emptied so that the counts and texts below belong to the second run alone.
    m_asked.clear();
    m_prompt->Clear();
    ASSERT_TRUE(frame->RunCommand(pipesui::kCommandPipeReport));
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0], pipes::kSizesQuestion);
    EXPECT_TRUE(sizesShown);
    ASSERT_TRUE(std::filesystem::exists(pdf)) << m_prompt->LastText();
    // m_opened is not cleared between the runs, so this also shows that the first run opened
    // nothing.
    EXPECT_EQ(m_opened, std::vector<std::string>{pdf});
    EXPECT_EQ(m_prompt->LastText(), "PDF file " + pdf + " created");

    if (!reporttest::HaveProgram("pdftotext") || !reporttest::HaveProgram("pdftoppm"))
        GTEST_SKIP() << "poppler-utils are not installed";
    // The sizes' lengths the engine allocated are the ones printed.
    ASSERT_EQ(reporttest::Run("pdftotext", {"-layout", "-f", "1", "-l", "1", pdf, pdf + ".txt"}),
              0);
    const std::string title = reporttest::ReadFile(pdf + ".txt");
    double printed = 0;
    for (const pipes::PipeBOM& size : Network().pipeRecords) {
        if (size.used < 0.001) continue;
        const auto row = title.find(size.description);
        ASSERT_NE(row, std::string::npos) << size.description;
        const std::string line = title.substr(row, title.find('\n', row) - row);
        // The length is looked for rounded and with a space on both sides: 59.6 is sought as " 60
        // ", which "160" does not match.
        EXPECT_NE(line.find(wxString::Format(" %.0f ", size.used).utf8_string()), std::string::npos)
            << line;
        printed += size.used;
    }
    double length = 0;
    for (const auto& p : Network().pipes) length += p->GetLength();
    // The unrounded lengths of the sizes must add up to the length of the whole network, within 1.
    EXPECT_NEAR(printed, length, 1.0);

    // The quote prints the supplier entered in the dialog, and the next
    // report's dialog starts with it.
    ASSERT_EQ(reporttest::Run("pdftotext", {"-layout", pdf, pdf + ".all.txt"}), 0);
    const std::string all = reporttest::ReadFile(pdf + ".all.txt");
    // The last page (each page ends with a form feed).
    const auto end = all.find_last_of('\f');
    ASSERT_NE(end, std::string::npos);
    // The guard is needed because end - 1 would wrap round at 0 and search the whole text.
    const auto begin = end == 0 ? std::string::npos : all.find_last_of('\f', end - 1);
    // For "A\fB\f", end is 3 and begin 1, so one character from position 2 is taken, "B". With a
    // single page begin is npos, and begin + 1 wraps to 0, so the count is still right.
    const std::string last =
        all.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin + 1));
    EXPECT_NE(last.find("Quote"), std::string::npos) << last;
    for (const char* line : {"Quillmar Supplies", "14 Ridge Road", "Eastvale", "QLD 4350",
                             "Australia", "Phone: 07 5555 0101", "E-mail: sales@quillmar.example"})
        EXPECT_NE(last.find(line), std::string::npos) << line << "\n" << last;
    EXPECT_EQ(m_settings->GetString("PIPES", "SUPPLIER_PHONE"), "07 5555 0101");
    {
        // A fresh dialog that is never shown; the transfer alone fills its boxes, so what they
        // hold comes from what the last report left behind.
        CPipeReport next(*m_view->GetJob(), nullptr, frame);
        next.TransferDataToWindow();
        for (int i = 0; i < pipes::kSupplierFieldCount; ++i)
            EXPECT_EQ(dynamic_cast<wxTextCtrl*>(next.FindWindow(CPipeReport::IDC_SUPPLIER + i))
                          ->GetValue()
                          .utf8_string(),
                      kSupplier[i]);
    }

    // The pages, to be looked at.
    const std::string shots = BRANTLOW_SCREENSHOT_DIR;
    std::filesystem::create_directories(shots);
    // Rendered at a low 40 dpi; pdftoppm adds the page number and extension to the given prefix,
    // giving one PNG for each page.
    EXPECT_EQ(reporttest::Run("pdftoppm", {"-r", "40", "-png", pdf, shots + "/PipeReport.page"}),
              0);
}

}  // namespace pipereportuitest
