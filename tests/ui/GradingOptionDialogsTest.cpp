// The option dialogs the grading commands ask before they run, for real under
// Xvfb: the triangle grading options (guide, smoothing and number boxes), the
// grid size and tile size boxes, the choice for a constrained point, and the
// on-screen keyboard raised by the two that have typed distances.
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "fields/ui/GradingDialogs.h"
#include "gridlp/ui/GradingOptionDialogs.h"
#include "planview/ui/PlanSmallDialogs.h"
#include "platform/Prompt.h"
#include "kit/ui/Companions.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/FakeKeyboard.h"
#include "tests/ui/TempJobFolder.h"

using gridlpui::CPreGradeByTriangle;

namespace {

using uitest::Choose;
using uitest::Press;
using uitest::WhenShown;

// Puts a fresh scripted prompt in place of real message boxes for each test, so that a refusal is
// recorded in m_prompt, where it can be counted and read, instead of waiting for a click.
class GradingOptionDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
    }
    void TearDown() override { platform::SetCurrentPrompt(nullptr); }

    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
};

}  // namespace

TEST_F(GradingOptionDialogsTest, TheGuideFollowsTheCallerEvenOntoADisabledDesignSurface)
{
    struct Case {
        bool available;
        int wanted;
        int guide;  // what OK returns
    };
    // All four combinations are tried: the guide follows the wish alone, and availability decides
    // only whether the control can be changed.
    for (const Case c :
         {Case{false, 1, 1}, Case{false, 0, 0}, Case{true, 1, 1}, Case{true, 0, 0}}) {
        CPreGradeByTriangle dialog(nullptr);
        dialog.m_designAvailable = c.available;
        dialog.m_designGuideWanted = c.wanted;
        // Starts from the opposite answer, 0 where 1 is expected and 1 where 0 is, so a dialog
        // that merely handed its preset back would fail.
        dialog.m_guide = 1 - c.guide;  // overridden by the wish at initialisation
        // ShowModal blocks until the dialog ends, so the checks are handed over first and run from
        // inside its loop; the press of OK at their end is what lets the loop return.
        WhenShown(dialog, [&] {
            EXPECT_EQ(dialog.DesignGuideCtrl()->IsEnabled(), c.available);
            EXPECT_EQ(dialog.DesignGuideCtrl()->GetValue(), c.wanted != 0);
            EXPECT_EQ(dialog.NaturalGuideCtrl()->GetValue(), c.wanted == 0);
            Press(dialog, wxID_OK);
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(dialog.m_guide, c.guide) << c.available << c.wanted;
    }
}

TEST_F(GradingOptionDialogsTest, TheSmoothingDistanceIsOpenOnlyWhileSmoothingIsOn)
{
    CPreGradeByTriangle dialog(nullptr);
    // What triangle-based grading presets.
    dialog.m_linearProgram = 1;
    // Smoothing, distance and tolerance all start with values other than those expected after OK,
    // so the final checks prove that OK copied the controls into the members.
    dialog.m_smoothing = 0;
    dialog.m_smoothDistance = 40;
    dialog.m_zeroTolerance = 0.01;
    WhenShown(dialog, [&] {
        EXPECT_FALSE(dialog.SmoothDistanceCtrl()->IsEnabled());
        EXPECT_EQ(dialog.SmoothDistanceCtrl()->GetValue(), "40");
        EXPECT_EQ(dialog.ZeroToleranceCtrl()->GetValue(), "0.01");
        EXPECT_TRUE(dialog.LinearProgramCtrl()->GetValue());
        EXPECT_FALSE(dialog.LeastSquaresCtrl()->GetValue());
        EXPECT_TRUE(dialog.ExactMatchCtrl()->GetValue()) << "on by default";
        Choose(dialog.SmoothOnCtrl());
        EXPECT_TRUE(dialog.SmoothDistanceCtrl()->IsEnabled());
        Choose(dialog.SmoothOffCtrl());
        EXPECT_FALSE(dialog.SmoothDistanceCtrl()->IsEnabled());
        Choose(dialog.SmoothOnCtrl());
        // The blanks around the number must be tolerated: the member ends as 55.5 and no message
        // comes. ChangeValue sends no text event, so OK has to read the box itself.
        dialog.SmoothDistanceCtrl()->ChangeValue(" 55.5 ");
        dialog.ZeroToleranceCtrl()->ChangeValue("0.02");
        dialog.LeastSquaresCtrl()->SetValue(true);
        dialog.ExactMatchCtrl()->SetValue(false);
        EXPECT_TRUE(uitest::SaveScreenshot("PreGradeByTriangle"));
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.m_smoothing, 1);
    EXPECT_DOUBLE_EQ(dialog.m_smoothDistance, 55.5);
    EXPECT_DOUBLE_EQ(dialog.m_zeroTolerance, 0.02);
    EXPECT_EQ(dialog.m_leastSquares, 1);
    EXPECT_EQ(dialog.m_linearProgram, 1);
    EXPECT_EQ(dialog.m_exactMatch, 0);
    EXPECT_EQ(m_prompt->Count(), 0u);
}

TEST_F(GradingOptionDialogsTest, TextThatIsNoNumberKeepsEveryDialogOpen)
{
    // One row per box: make returns a new dialog that the loop below has to destroy, box finds the
    // text control in it, and message is the exact refusal expected.
    struct Case {
        const char* name;
        std::function<wxDialog*()> make;
        std::function<wxTextCtrl*(wxDialog&)> box;
        const char* message;
    };
    const Case cases[] = {
        {"tolerance", [] { return new CPreGradeByTriangle(nullptr); },
         [](wxDialog& d) { return static_cast<CPreGradeByTriangle&>(d).ZeroToleranceCtrl(); },
         "The zero grade tolerance must be a number of 0 or more."},
        {"smoothing distance",
         [] {
             // The distance is open for typing only with smoothing on.
             auto* d = new CPreGradeByTriangle(nullptr);
             d->m_smoothing = 1;
             return d;
         },
         [](wxDialog& d) { return static_cast<CPreGradeByTriangle&>(d).SmoothDistanceCtrl(); },
         "The smoothing distance must be a number of 0 or more."},
        {"grid size", [] { return new fieldsui::CMovingLeastSquares(nullptr, 10); },
         [](wxDialog& d) { return static_cast<fieldsui::CMovingLeastSquares&>(d).GetEdit(); },
         "The grid size must be a number greater than 0."},
        {"tile size", [] { return new fieldsui::CTileSize(nullptr, 10); },
         [](wxDialog& d) { return static_cast<fieldsui::CTileSize&>(d).GetEdit(); },
         "The tile size must be a number greater than 0."},
    };
    for (const Case& c : cases) {
        // Earlier rows leave their refusal in the shared prompt; without the clearing, the count
        // of 1 below would fail from the second row on.
        m_prompt->Clear();
        wxDialog* dialog = c.make();
        bool stayedOpen = false;
        WhenShown(*dialog, [&] {
            // "12x" starts like a number, so a parser that stops at the first bad character would
            // take it as 12; the whole text has to be refused.
            c.box(*dialog)->ChangeValue("12x");
            Press(*dialog, wxID_OK);
            uitest::Pump();
            // Read here, because once ShowModal has returned the dialog is no longer modal and
            // nothing would tell whether the first OK closed it.
            stayedOpen = dialog->IsShown() && dialog->IsModal();
            // A valid text and a second OK end the modal loop; with the bad text left in,
            // ShowModal would not return.
            c.box(*dialog)->ChangeValue("12.5");
            Press(*dialog, wxID_OK);
        });
        EXPECT_EQ(dialog->ShowModal(), wxID_OK) << c.name;
        EXPECT_TRUE(stayedOpen) << c.name;
        EXPECT_EQ(m_prompt->MessageCount(), 1u) << c.name;
        EXPECT_EQ(m_prompt->LastText(), c.message) << c.name;
        // Destroy rather than delete, as wxWidgets wants for a top-level window, so that events
        // still pending for it do not reach a freed object.
        dialog->Destroy();
    }
}

TEST_F(GradingOptionDialogsTest, TheSizeDialogsShowTheirCaptionsAndValues)
{
    fieldsui::CMovingLeastSquares grid(nullptr, 30);
    EXPECT_EQ(grid.GetTitle(), "Grid Size");
    WhenShown(grid, [&] {
        EXPECT_EQ(grid.GetEdit()->GetValue(), "30");
        EXPECT_TRUE(uitest::SaveScreenshot("MovingLeastSquares"));
        Press(grid, wxID_OK);
    });
    EXPECT_EQ(grid.ShowModal(), wxID_OK);
    EXPECT_DOUBLE_EQ(grid.GetGridSize(), 30);

    fieldsui::CTileSize tile(nullptr, 10.0);
    EXPECT_EQ(tile.GetTitle(), "Tile Size");
    WhenShown(tile, [&] {
        tile.GetEdit()->ChangeValue("7.25");
        EXPECT_TRUE(uitest::SaveScreenshot("TileSize"));
        Press(tile, wxID_CANCEL);
    });
    EXPECT_EQ(tile.ShowModal(), wxID_CANCEL);
    EXPECT_DOUBLE_EQ(tile.GetTileSize(), 10.0) << "Cancel keeps the preset";
}

TEST_F(GradingOptionDialogsTest, TheConstraintChoiceIsCancelledByTheCloseBoxAndEscape)
{
    for (const char* how : {"close box", "Escape"}) {
        planviewui::CDeleteConstraint dialog(nullptr);
        EXPECT_EQ(dialog.GetTitle(), "Delete Point Constraint");
        // A value that cancelling has to overwrite, so the -1 checked at the end cannot be a
        // leftover.
        dialog.m_choice = 5;
        WhenShown(dialog, [&] {
            if (std::string(how) == "Escape") {
                dialog.FindWindow(planviewui::CDeleteConstraint::IDC_DELETE_POINT)->SetFocus();
                wxKeyEvent key(wxEVT_CHAR_HOOK);
                key.m_keyCode = WXK_ESCAPE;
                key.SetEventObject(&dialog);
                dialog.ProcessWindowEvent(key);
            } else {
                EXPECT_TRUE(uitest::SaveScreenshot("DeleteConstraint"));
                dialog.Close();
            }
            uitest::Pump();
            // If the close box or Escape did nothing, this ends the loop with another code, and
            // the test fails on wxID_CANCEL instead of hanging.
            if (dialog.IsModal()) dialog.EndModal(wxID_ABORT);
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL) << how;
        EXPECT_EQ(dialog.m_choice, -1) << how;
    }
}

TEST_F(GradingOptionDialogsTest, TheTypedDistanceDialogsRaiseTheKeyboard)
{
    uitest::FakeKeyboard keys;
    ASSERT_TRUE(keys.Install());
    auto waitFor = [&](int n) { return keys.WaitForStarts(n, 500); };
    auto show = [&](wxDialog& dialog) {
        WhenShown(dialog, [&] { Press(dialog, wxID_CANCEL); });
        dialog.ShowModal();
    };
    bool skipped = false;
    {
        // The tile size has no keyboard of its own.
        fieldsui::CTileSize tile(nullptr, 10);
        show(tile);
        fieldsui::CMovingLeastSquares grid(nullptr, 10);
        show(grid);
        // A missing start leads to a skip only when a keyboard is already running; otherwise the
        // count at the end fails the test.
        if (!waitFor(1) && kit::IsKeyboardRunning()) skipped = true;
        CPreGradeByTriangle options(nullptr);
        show(options);
        if (!skipped && !waitFor(2) && kit::IsKeyboardRunning()) skipped = true;
    }
    // Comes before the skip below, because GTEST_SKIP returns from the test and nothing after it
    // would run.
    keys.Remove();
    const int started = keys.Starts();
    if (skipped) GTEST_SKIP() << "another keyboard runs: none is started";
    // Two starts for three dialogs: the grid size and the triangle options give one each, the tile
    // size none; a start by the tile size would make it three.
    EXPECT_EQ(started, 2);
}
