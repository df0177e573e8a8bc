// The Trimble machine export run from the plan view takes its field rotation
// from the plan's first grading grid: "Field Rotation (from grid)" shows the
// grid's bearing, "Use Field Rotation" can be ticked, and ticked it turns the
// bench marks and the grid frame of the export by the bearing less 90.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <cmath>

#include "export/TrimbleMachineDesign.h"
#include "export/TrimbleMachineExport.h"
#include "export/ui/ExportGPSDialog.h"
#include "gridlp/GradingGrid.h"
#include "gridlp/ui/GridHooks.h"
#include "kit/ui/CommandRegistry.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/PlanSampleViewTest.h"

namespace {

class GpsFieldRotationTest : public PlanSampleViewTest {};

TEST_F(GpsFieldRotationTest, TheGridsBearingTurnsTheExport)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    // A master bench and a bench mark 10 east of it.
    const CPointDatabase& db = job.m_points;
    const double x = db.GetX(0), y = db.GetY(0);
    job.AddPoint("0", 90001, x, y, 50.0f, "mb1", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    job.AddPoint("0", 90002, x + 10, y, 51.0f, "bm1", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    // The plan's grid turned to 120 degrees.
    ASSERT_GT(view->GetGridList().GetCount(), 0);
    gridlp::CGrid& grid = gridlp::GridOf(view->GetGridList().GetAt(0));
    grid.m_xBearing = 120;
    grid.m_yBearing = 30;

    struct Seen {
        bool enabled = false;
        std::string shown;
        bool used = false;
        double rotation = 0;
        double benchX = 0, benchY = 0, plainX = 0, plainY = 0;
        std::size_t benches = 0;
    } seen;
    uitest::WhenModal(
        [&](wxDialog* d) {
            auto& dialog = dynamic_cast<CExportGPSDialog&>(*d);
            auto* use =
                dynamic_cast<wxCheckBox*>(dialog.FindWindow(CExportGPSDialog::IDC_USE_ROTATION));
            seen.enabled = use->IsEnabled();
            seen.shown =
                dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CExportGPSDialog::IDC_ROTATION))
                    ->GetValue()
                    .utf8_string();
            dialog.m_export.m_options.rotateToTrimbleLocal = false;
            // The master bench added above.
            wxChoice* benches = dialog.MasterBenchList();
            for (unsigned i = 0; i < benches->GetCount(); ++i)
                if (benches->GetString(i).StartsWith("90001"))
                    benches->SetSelection(static_cast<int>(i));
            auto bench = [&dialog]() -> const exportfmt::MachineDesignBench* {
                for (const auto& b : dialog.m_export.Input().benches)
                    if (b.code == "bm1") return &b;
                return nullptr;
            };
            // Without the rotation: the bench mark where it lies.
            use->SetValue(false);
            dialog.ReadControls();
            dialog.m_export.FillLocalColumns();
            dialog.m_export.BuildBenchMarkBlock();
            if (const auto* b = bench()) {
                seen.plainX = b->x;
                seen.plainY = b->y;
            }
            // Ticked: turned with the grid.
            use->SetValue(true);
            dialog.ReadControls();
            seen.used = dialog.m_export.m_options.useFieldRotation;
            seen.rotation = dialog.m_export.m_options.fieldRotation;
            dialog.m_export.FillLocalColumns();
            dialog.m_export.BuildBenchMarkBlock();
            if (const auto* b = bench()) {
                seen.benches = 1;
                seen.benchX = b->x;
                seen.benchY = b->y;
            }
            dialog.Raise();
            uitest::Pump(std::chrono::milliseconds(100));
            EXPECT_TRUE(uitest::SaveWindowShot(d, "ExportGPSDialog.fieldRotation",
                                               std::chrono::milliseconds(50)));
            uitest::Press(d, wxID_CANCEL);
        },
        300, std::chrono::milliseconds(50));
    ASSERT_TRUE(kit::Run(exportfmt::kCommandExportTrimbleMachine, ContextOf(view)));

    EXPECT_TRUE(seen.enabled);
    EXPECT_NE(seen.shown.find("120"), std::string::npos) << seen.shown;
    EXPECT_TRUE(seen.used);
    EXPECT_DOUBLE_EQ(seen.rotation, 30);
    ASSERT_EQ(seen.benches, 1u);
    EXPECT_NEAR(seen.plainX, 10, 1e-6);
    EXPECT_NEAR(seen.plainY, 0, 1e-6);
    // 10 east at a bearing of 90, turned back by 30: 10 at 60 degrees.
    EXPECT_NEAR(seen.benchX, 10 * std::sin(60 * M_PI / 180), 1e-6);
    EXPECT_NEAR(seen.benchY, 10 * std::cos(60 * M_PI / 180), 1e-6);
}

}  // namespace
