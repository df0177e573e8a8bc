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

class GridCurrentFieldDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        prompt_ = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(prompt_);
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        ASSERT_TRUE(jobs_.Make("grid-field"));
        dir_ = jobs_.Dir() + "/";
        doc_ = std::make_unique<CBrantlowDoc>();
        ASSERT_TRUE(doc_->OnOpenDocument(dir_ + "job.qrvdat"));
        field_ = fields::GetField(*doc_);
        ASSERT_NE(field_, nullptr);
        std::vector<int> v;
        for (auto [x, y] : {std::pair{0.0, 0.0}, {50.0, 0.0}, {50.0, 50.0}, {0.0, 50.0}})
            v.push_back(field_->AddVertex(x, y));
        std::vector<std::uint16_t> links;
        for (int k = 0; k < 4; ++k)
            links.push_back(static_cast<std::uint16_t>(field_->AddLink(v[k], v[(k + 1) % 4])));
        field_->SetCurrentSection(field_->AddSection(links));  // after the whole-job section
        field_->SetSectionDefaults();
        int n = 1;
        for (int i = 0; i <= 5; ++i)
            for (int j = 0; j <= 5; ++j)
                doc_->AddPoint("0", n++, 10.0 * i, 10.0 * j, 10.0f, "", "", 0, 1e15f, 1e15f, 10.5f,
                               0, 0, false);
        doc_->m_points.RebuildIndexes(nullptr);
        CSurfaceForming(*doc_).OnAutocreateSurfaces();
    }
    void TearDown() override
    {
        doc_.reset();
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        jobs_.Remove();
    }

    std::shared_ptr<platform::ScriptedPrompt> prompt_;
    uitest::TempJobFolder jobs_;
    std::string dir_;
    std::unique_ptr<CBrantlowDoc> doc_;
    CField* field_ = nullptr;
};

TEST_F(GridCurrentFieldDlgTest, CheckCountsRefusesABadGridSizeAndOkLaysThePoints)
{
    CGridCurrentFieldDlg dialog(*doc_, *field_, nullptr);
    dialog.Show();
    uitest::Pump();
    EXPECT_EQ(dialog.SectionCtrl()->GetValue(), "Section 2");
    EXPECT_EQ(dialog.OffsetCtrl()->GetValue(), "0.5");
    EXPECT_EQ(dialog.GridSizeCtrl()->GetValue(), "5");
    dialog.AllSectionsCtrl()->SetValue(true);
    dialog.OnDoAllSections();
    EXPECT_EQ(dialog.SectionCtrl()->GetValue(), "All Sections");
    dialog.AllSectionsCtrl()->SetValue(false);
    dialog.OnDoAllSections();
    EXPECT_EQ(dialog.SectionCtrl()->GetValue(), "Section 2");

    dialog.OnCheck();
    EXPECT_EQ(dialog.InsideCountCtrl()->GetValue(), "36");
    EXPECT_EQ(dialog.NewCountCtrl()->GetValue(), "121");
    EXPECT_EQ(doc_->m_points.GetHighestNumber(), 36);  // Check changes nothing
    EXPECT_TRUE(shelltest::SaveFrameScreenshot(&dialog, "GridCurrentFieldDlg"));

    // A grid size of 0 would never step: it is refused with a message.
    dialog.GridSizeCtrl()->ChangeValue("0");
    dialog.OnCheck();
    EXPECT_TRUE(prompt_->Saw("Grid Size takes a number of at least 0.01."));
    dialog.GridSizeCtrl()->ChangeValue("5");
    dialog.Hide();

    // OK in the modal loop lays the points and closes.
    dialog.CallAfter([&dialog] { dialog.OnOK(); });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.m_report.result, gridlp::GridPointsResult::Done);
    EXPECT_EQ(dialog.m_report.added, 121);
    EXPECT_EQ(doc_->m_points.GetHighestNumber(), 36 + 121);
}

}  // namespace
