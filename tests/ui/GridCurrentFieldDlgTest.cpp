// Dialog 317 "Grid CurrentField": its texts, Check's counts, a refused grid
// size, and OK laying the points over the section.
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <memory>

#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gridlp/ui/GridCurrentFieldDlg.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "tests/ui/ShellTestSupport.h"
#include "tests/ui/TempJobFolder.h"

namespace {

namespace fs = std::filesystem;
using gridlpui::CGridCurrentFieldDlg;

// Opens a job holding a 50 by 50 square section with points and surfaces, and replaces the
// program-wide settings and prompt, so the dialog's defaults do not come from the user's own
// settings.
class GridCurrentFieldDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        ASSERT_TRUE(m_jobs.Make("grid-field"));
        m_dir = m_jobs.Dir() + "/";
        m_doc = std::make_unique<CBrantlowDoc>();
        ASSERT_TRUE(m_doc->OnOpenDocument(m_dir + "job.qrvdat"));
        m_field = fields::GetField(*m_doc);
        ASSERT_NE(m_field, nullptr);
        std::vector<int> v;
        for (auto [x, y] : {std::pair{0.0, 0.0}, {50.0, 0.0}, {50.0, 50.0}, {0.0, 50.0}})
            v.push_back(m_field->AddVertex(x, y));
        std::vector<std::uint16_t> links;
        // The links close the ring: for k = 3 the second end is v[(3 + 1) % 4] = v[0], so the last
        // side runs back to the first corner.
        for (int k = 0; k < 4; ++k)
            links.push_back(static_cast<std::uint16_t>(m_field->AddLink(v[k], v[(k + 1) % 4])));
        m_field->SetCurrentSection(m_field->AddSection(links));  // after the whole-job section
        m_field->SetSectionDefaults();
        int n = 1;
        // Six by six points, 10 apart from 0 to 50, make the 36 that Check later counts inside the
        // section, those on its border included.
        for (int i = 0; i <= 5; ++i)
            for (int j = 0; j <= 5; ++j)
                m_doc->AddPoint("0", n++, 10.0 * i, 10.0 * j, 10.0f, "", "", 0, 1e15f, 1e15f, 10.5f,
                                0, 0, false);
        m_doc->m_points.RebuildIndexes(nullptr);
        CSurfaceForming(*m_doc).OnAutocreateSurfaces();
    }
    void TearDown() override
    {
        // The document goes first, while the prompt, the settings and the folder holding its job
        // file are still there.
        m_doc.reset();
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }

    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
    uitest::TempJobFolder m_jobs;
    std::string m_dir;
    std::unique_ptr<CBrantlowDoc> m_doc;
    // Fetched from m_doc and not freed here; it must not be used once m_doc is reset.
    CField* m_field = nullptr;
};

TEST_F(GridCurrentFieldDlgTest, CheckCountsRefusesABadGridSizeAndOkLaysThePoints)
{
    CGridCurrentFieldDlg dialog(*m_doc, *m_field, nullptr);
    dialog.Show();
    uitest::Pump();
    EXPECT_EQ(dialog.SectionCtrl()->GetValue(), "Section 2");
    EXPECT_EQ(dialog.OffsetCtrl()->GetValue(), "0.5");
    EXPECT_EQ(dialog.GridSizeCtrl()->GetValue(), "5");
    dialog.AllSectionsCtrl()->SetValue(true);
    // Called by hand because SetValue on a wxCheckBox sends no event, so ticking alone would leave
    // the section text as it was.
    dialog.OnDoAllSections();
    EXPECT_EQ(dialog.SectionCtrl()->GetValue(), "All Sections");
    dialog.AllSectionsCtrl()->SetValue(false);
    dialog.OnDoAllSections();
    EXPECT_EQ(dialog.SectionCtrl()->GetValue(), "Section 2");

    dialog.OnCheck();
    EXPECT_EQ(dialog.InsideCountCtrl()->GetValue(), "36");
    // A side of 50 at a grid size of 5 has 50 / 5 + 1 = 11 positions, and 11 * 11 = 121.
    EXPECT_EQ(dialog.NewCountCtrl()->GetValue(), "121");
    EXPECT_EQ(m_doc->m_points.GetHighestNumber(), 36);  // Check changes nothing
    EXPECT_TRUE(shelltest::SaveFrameScreenshot(&dialog, "GridCurrentFieldDlg"));

    // A grid size of 0 would never step: it is refused with a message.
    dialog.GridSizeCtrl()->ChangeValue("0");
    dialog.OnCheck();
    EXPECT_TRUE(m_prompt->Saw("The grid size must be a number of 0.01 or more."));
    dialog.GridSizeCtrl()->ChangeValue("5");
    // The dialog has been shown modelessly so far; it is hidden so that ShowModal can open it
    // afresh.
    dialog.Hide();

    // OK in the modal loop lays the points and closes.
    dialog.CallAfter([&dialog] { dialog.OnOK(); });
    // The OnOK queued above cannot run until this call handles events, so it lands inside the
    // modal loop and ends it.
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.m_report.result, gridlp::GridPointsResult::Done);
    EXPECT_EQ(dialog.m_report.added, 121);
    EXPECT_EQ(m_doc->m_points.GetHighestNumber(), 36 + 121);
}

}  // namespace
