// The outlet grading dialog on a small outlet: it starts by itself, solves,
// applies the levels to the centre line and the box points and closes with
// OK; an outlet without usable points is told and the dialog waits for
// Cancel; a later dialog cannot resume a model it did not write.
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "document/BrantlowDoc.h"
#include "fields/FieldJobPart.h"
#include "core/LpRun.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/HydrologyJobParts.h"
#include "hydrology/ui/OutletGradingDialog.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "surface/SurfaceJobParts.h"
#include "tests/ui/TempJobFolder.h"

using hydrologyui::CGradeOutlet;

namespace {

class OutletGradingDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.Make("outletui"));
        m_dir = m_jobs.Dir();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        hydrology::RegisterHydrologyJobParts();
        m_frame = new wxFrame(nullptr, wxID_ANY, "outlets", wxPoint(0, 0), wxSize(900, 700));
        m_frame->Show();
        m_doc = std::make_unique<CBrantlowDoc>();
        ASSERT_TRUE(m_doc->OnOpenDocument(m_dir + "/drain.qrvdat"));
        m_prompt->Clear();  // the new job's question
    }
    void TearDown() override
    {
        if (m_doc) m_doc->OnCloseDocument();
        m_doc.reset();
        m_frame->Destroy();
        uitest::Pump();
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }

    CAllwayOutletList& Outlets() { return *hydrology::GetOutlets(*m_doc); }
    double Design(int n) { return m_doc->m_points.GetDesignHeight(m_doc->m_points.FindPoint(n)); }

    // Outlet `name` with centre-line points from `first` at 10 spacing and a
    // left box point beside each (first + 100 ...).
    int MakeOutlet(const std::string& name, int first, int count, double y)
    {
        const int o = Outlets().AddOutlet(name, {0, 10.0 * (count - 1)}, {y, y}, 4.0, 0.0);
        CAllwayOutlet& outlet = Outlets().GetOutlet(o);
        auto add = [&](int number, double chainage, double offset, const char* code) {
            const double h = 10.0 + 0.025 * chainage;
            m_doc->AddPoint("0", number, chainage, y + offset, static_cast<float>(h), code, name, 0,
                            static_cast<float>(chainage), static_cast<float>(offset), 1e15f, 0, 0,
                            false);
            CAlignment::point p;
            p.number = number;
            p.chainage = chainage;
            p.offset = offset;
            p.SetCode(code);
            outlet.gridPoints.push_back(p);
        };
        for (int k = 0; k < count; ++k) {
            add(first + k, 10.0 * k, 0.0, "outlet");
            add(first + 100 + k, 10.0 * k, -2.0, "outlet lbox");
        }
        m_doc->m_points.RebuildIndexes();
        return o;
    }

    bool PumpUntil(const std::function<bool()>& done)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            uitest::Pump(std::chrono::milliseconds(20));
        }
        return done();
    }
    static void Press(wxDialog& dialog, int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(dialog.FindWindow(id));
        dialog.ProcessWindowEvent(click);
    }

    uitest::TempJobFolder m_jobs;
    std::string m_dir;
    platform::ScopedPrompt m_prompt;
    wxFrame* m_frame = nullptr;
    std::unique_ptr<CBrantlowDoc> m_doc;
};

}  // namespace

TEST_F(OutletGradingDialogTest, StartsBySolvingAppliesAndClosesWithOk)
{
    const int o = MakeOutlet("channel", 101, 2, 0.0);  // 10.000 and 10.250
    CAllwayOutlet& outlet = Outlets().GetOutlet(o);
    outlet.useMinDepth = 0;
    Outlets().SetCurrent(-1);
    auto dialog = std::make_unique<CGradeOutlet>(*m_doc, o, m_frame);
    EXPECT_EQ(dialog->GetTitle(), "Grade Outlet");
    dialog->CallAfter([&] {
        EXPECT_TRUE(PumpUntil([&] { return dialog->HasClosed(); }));
        if (!dialog->HasClosed()) dialog->EndModal(wxID_ABORT);
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    dialog.reset();
    EXPECT_FALSE(core::CLpRun::ForClass("outlet").HasModel())
        << "the closed dialog leaves no model";
    EXPECT_EQ(m_prompt->Count(), 0u) << m_prompt->LastText();
    // The optimum lies on the natural surface; the box point copies it.
    EXPECT_FLOAT_EQ(Design(101), 10.0f);
    EXPECT_FLOAT_EQ(Design(102), 10.25f);
    EXPECT_FLOAT_EQ(Design(201), 10.0f);
    EXPECT_FLOAT_EQ(Design(202), 10.25f);
    EXPECT_EQ(Outlets().GetCurrentIndex(), o) << "the graded outlet stays current";
}

TEST_F(OutletGradingDialogTest, AnOutletWithoutPointsIsToldAndWaitsForCancel)
{
    // A solved outlet first, so the class's last result is 0.
    const int good = MakeOutlet("first", 101, 3, 0.0);
    {
        CGradeOutlet dialog(*m_doc, good, m_frame);
        dialog.CallAfter([&] { PumpUntil([&] { return dialog.HasClosed(); }); });
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    }
    const int empty = Outlets().AddOutlet("empty", {0, 50}, {40, 40}, 4.0, 0.0);
    CGradeOutlet dialog(*m_doc, empty, m_frame);
    dialog.CallAfter([&] {
        PumpUntil([&] { return m_prompt->Count() > 0; });
        EXPECT_EQ(m_prompt->LastText(), "No outlet alignment points found");
        EXPECT_FALSE(dialog.StartButton()->IsEnabled());
        EXPECT_FALSE(dialog.IsRunning());
        EXPECT_TRUE(uitest::SaveScreenshot("GradeOutlet"));
        // Resume finds no model of this dialog: nothing of the first outlet
        // is solved again.
        m_prompt->Clear();
        Press(dialog, CGradeOutlet::IDC_RESUME);
        PumpUntil([&] { return m_prompt->Count() > 0; });
        EXPECT_NE(m_prompt->LastText().find("Solution has not yet started"), std::string::npos);
        Press(dialog, wxID_CANCEL);
    });
    // The class's last solve was another dialog's: this outlet was not graded.
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL) << "Cancel after a solved run of the class";
}
