// The small dialogs of the plan view's tools run for real under Xvfb:
// "Update Coordinates" refuses text that is no number and keeps the values,
// the constraint dialog answers each of its buttons, and "Select the
// appropriate point" puts the chosen point first or, on Cancel, nothing.
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "document/BrantlowDoc.h"
#include "document/CalcMsg.h"
#include "planview/PlanTools.h"
#include "planview/TempLines.h"
#include "core/StringStore.h"
#include "planview/ui/PlanSmallDialogs.h"
#include "planview/ui/StringDisplayDialog.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/TempJobFolder.h"

namespace {

using uitest::Press;
using uitest::WhenShown;

namespace fs = std::filesystem;
using planviewui::CAddPointConstraint;
using planviewui::CAddTriangle;
using planviewui::CClosestSelection;
using planviewui::CCoordinates;
using planviewui::CDeleteConstraint;

// Runs the dialogs without the main program. Settings and prompt are global, so they are put in
// place for a test and taken out after it; the prompt is also kept here because refusals are read
// from its last text.
class PlanToolsDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
    }
    void TearDown() override
    {
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
    }
    // Gives null when the dialog has no control with this id or the control is not a text box.
    // Most callers use the result directly, so the id must be that of a text box.
    static wxTextCtrl* Box(wxWindow& dialog, int id)
    {
        return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
    }
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
};

TEST_F(PlanToolsDialogsTest, UpdateCoordinatesShowsThePositionRefusesTextAndTakesNumbers)
{
    // The members carry the values both ways: set before DoModal they fill the boxes, and after OK
    // they hold what was typed.
    CCoordinates dialog(nullptr);
    dialog.m_easting = 1234.5;
    dialog.m_northing = 6789.25;
    EXPECT_EQ(dialog.GetTitle(), "Update Coordinates");
    // The answers are armed before DoModal, which blocks until the dialog closes; they run from
    // inside its event loop.
    WhenShown(dialog, [&] {
        ASSERT_NE(Box(dialog, CCoordinates::IDC_EASTING), nullptr);
        EXPECT_EQ(Box(dialog, CCoordinates::IDC_EASTING)->GetValue(), "1234.500");
        EXPECT_EQ(Box(dialog, CCoordinates::IDC_NORTHING)->GetValue(), "6789.250");
        uitest::SaveScreenshot("plan-update-coordinates");
        // Trailing letters, empty text and the word "null" are refused alike. The elevation plot
        // setup reads "null" as no value, but a coordinate must have one.
        for (const char* bad : {"12x", "", "null"}) {
            Box(dialog, CCoordinates::IDC_EASTING)->ChangeValue(bad);
            Press(dialog, wxID_OK);
            EXPECT_TRUE(dialog.IsModal()) << bad;
            EXPECT_EQ(m_prompt->LastText(), "The easting must be a number.") << bad;
        }
        // The refused attempts must not have reached the member, which still holds the value given
        // before the dialog opened.
        EXPECT_DOUBLE_EQ(dialog.m_easting, 1234.5);
        Box(dialog, CCoordinates::IDC_EASTING)->ChangeValue("1300.125");
        // Blanks around a number are accepted, and so is a negative value: the text becomes -20.
        Box(dialog, CCoordinates::IDC_NORTHING)->ChangeValue(" -20 ");
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(dialog.DoModal(), wxID_OK);
    EXPECT_DOUBLE_EQ(dialog.m_easting, 1300.125);
    EXPECT_DOUBLE_EQ(dialog.m_northing, -20.0);
}

TEST_F(PlanToolsDialogsTest, UpdateCoordinatesCancelKeepsThePosition)
{
    CCoordinates dialog(nullptr);
    dialog.m_easting = 5;
    dialog.m_northing = 6;
    WhenShown(dialog, [&] {
        // Valid text is typed before Cancel, so the unchanged member shows that values are taken
        // over on OK and not while typing.
        Box(dialog, CCoordinates::IDC_EASTING)->ChangeValue("99");
        Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), wxID_CANCEL);
    EXPECT_DOUBLE_EQ(dialog.m_easting, 5.0);
}

TEST_F(PlanToolsDialogsTest, TheConstraintDialogAnswersEachButton)
{
    struct Case {
        int button, result, choice;
    };
    // Both buttons end the dialog with OK, and m_choice alone tells them apart: 0 or 1. After
    // Cancel it is -1. A new dialog is made for each case, so no choice carries over.
    for (const Case c : {Case{CDeleteConstraint::IDC_DELETE_POINT, wxID_OK, 0},
                         Case{CDeleteConstraint::IDC_REMOVE_CONSTRAINT, wxID_OK, 1},
                         Case{wxID_CANCEL, wxID_CANCEL, -1}}) {
        CDeleteConstraint dialog(nullptr);
        WhenShown(dialog, [&] {
            auto* del =
                dynamic_cast<wxButton*>(dialog.FindWindow(CDeleteConstraint::IDC_DELETE_POINT));
            auto* rem = dynamic_cast<wxButton*>(
                dialog.FindWindow(CDeleteConstraint::IDC_REMOVE_CONSTRAINT));
            ASSERT_TRUE(del && rem);
            // The id speaks of deleting a point while the button reads "Delete Constraint". The
            // labels are checked so that id, text and answer stay paired.
            EXPECT_EQ(del->GetLabel(), "Delete Constraint");
            EXPECT_EQ(rem->GetLabel(), "Remove Constraint");
            Press(dialog, c.button);
        });
        EXPECT_EQ(dialog.DoModal(), c.result) << c.button;
        EXPECT_EQ(dialog.m_choice, c.choice) << c.button;
    }
}

TEST_F(PlanToolsDialogsTest, TheClosestSelectionPutsTheChosenPointFirstAndCancelNothing)
{
    // Declared outside the inner block, so the document is destroyed before the folder that holds
    // its job.
    uitest::TempJobFolder tempFolder;
    ASSERT_TRUE(tempFolder.Make("plan-dialogs"));
    const std::string dir = tempFolder.Dir();
    {
        CBrantlowDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(dir + "/job.qrvdat"));
        doc.AddPoint("0", 7, 0, 0, 1.0f, "fence", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
        doc.AddPoint("0", 12, 1, 0, 1.0f, "gs", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
        doc.AddPoint("0", 30, 2, 0, 1.0f, "tree", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
        // The candidates are records, not point numbers, and are deliberately not in number order:
        // 12, 7, 30.
        const std::int32_t a = doc.m_points.FindPoint(12), b = doc.m_points.FindPoint(7),
                           c = doc.m_points.FindPoint(30);
        std::vector<std::int32_t> candidates{a, b, c};
        {
            CClosestSelection dialog(doc.m_points, candidates, nullptr);
            EXPECT_EQ(dialog.GetTitle(), "Select the appropriate point");
            {
                // The title is shown whole: the dialog is as wide as it in bold.
                wxClientDC dc(&dialog);
                dc.SetFont(dialog.GetFont().Bold());
                // The 100 extra pixels leave room beside the title text for the rest of the title
                // bar.
                EXPECT_GE(dialog.GetSize().x, dc.GetTextExtent(dialog.GetTitle()).x + 100);
            }
            WhenShown(dialog, [&] {
                wxListBox* list = dialog.GetList();
                ASSERT_EQ(list->GetCount(), 3u);
                // The rows follow the order of the candidates, not of the numbers, so a row index
                // is also an index into the vector. The first candidate is selected at the start.
                EXPECT_EQ(list->GetString(0), "Pt  12  Code 'gs'");
                EXPECT_EQ(list->GetString(2), "Pt  30  Code 'tree'");
                EXPECT_EQ(list->GetSelection(), 0);
                list->SetSelection(2);
                uitest::SaveScreenshot("plan-closest-selection");
                Press(dialog, wxID_OK);
            });
            EXPECT_EQ(dialog.DoModal(), wxID_OK);
        }
        // The chosen record is copied over the first one, not swapped with it: choosing row 2 of
        // {a, b, c} leaves {c, b, c}. The record that stood first is gone and the chosen one
        // appears twice, so the first entry is the answer.
        EXPECT_EQ(candidates, (std::vector<std::int32_t>{c, b, c}));
        // The first run overwrote the front entry, so the list is filled again before Cancel is
        // tried.
        candidates = {a, b, c};
        {
            CClosestSelection dialog(doc.m_points, candidates, nullptr);
            WhenShown(dialog, [&] {
                // The selection is moved off the first row before Cancel. With row 0 still
                // selected, copying it to the front would change nothing and the test could not
                // tell the difference.
                dialog.GetList()->SetSelection(1);
                Press(dialog, wxID_CANCEL);
            });
            EXPECT_EQ(dialog.DoModal(), wxID_CANCEL);
        }
        EXPECT_EQ(candidates, (std::vector<std::int32_t>{a, b, c}));
        doc.OnCloseDocument();
    }
}

TEST_F(PlanToolsDialogsTest, AddTriangleFillsItsFieldsFromPicksAndSendsTheTriangleOnOk)
{
    uitest::TempJobFolder tempFolder;
    ASSERT_TRUE(tempFolder.Make("plan-dialogs"));
    const std::string dir = tempFolder.Dir();
    {
        CBrantlowDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(dir + "/job.qrvdat"));
        for (int n : {4, 9, 16})
            doc.AddPoint("0", n, n, n % 5, 1.0f, "gs", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
        // Collects what the dialog sends about the document. The callback writes into this vector,
        // so it must outlive the subscription, which is ended before the block closes.
        std::vector<document::Message> sent;
        const int id =
            document::Subscribe(doc, [&](const document::Message& m) { sent.push_back(m); });
        // Shown without a modal loop, so Show returns at once and the test calls the dialog
        // directly. As a wxWidgets top-level window it is made on the heap and not deleted here.
        auto* dialog = new CAddTriangle(doc, nullptr);
        dialog->Show();
        uitest::Pump();
        EXPECT_EQ(dialog->GetTitle(), "Add triangle to surface");
        // Fields are counted from 1 to 3, as are the boxes that GetBox returns.
        EXPECT_EQ(dialog->GetActiveField(), 1);
        // Three picks fill the fields in order; a fourth before OK changes nothing;
        // positions and ends are not taken.
        for (int n : {9, 4, 16, 25}) {
            const double at[3] = {1, 2, 0};
            // Code 0 brings a picked point number, 8 a position and 12 an end. The last two come
            // after every pick, so a dialog that took them would put 4 and 16 in the wrong fields.
            // The pick of 25 arrives when the three fields are already full.
            dialog->OnCoordMsg(0, n, nullptr);
            dialog->OnCoordMsg(8, 0, at);
            dialog->OnCoordMsg(12, 0, nullptr);
        }
        EXPECT_EQ(dialog->GetBox(1)->GetValue(), "9");
        EXPECT_EQ(dialog->GetBox(2)->GetValue(), "4");
        EXPECT_EQ(dialog->GetBox(3)->GetValue(), "16");
        uitest::SaveScreenshot("plan-add-triangle");
        // A number that is no point of the job is refused; nothing is sent.
        dialog->GetBox(2)->ChangeValue("5");
        Press(*dialog, wxID_OK);
        EXPECT_EQ(m_prompt->LastText(), "Point 5 is not in the job.");
        dialog->GetBox(2)->ChangeValue("x");
        Press(*dialog, wxID_OK);
        EXPECT_EQ(m_prompt->LastText(),
                  "The second point number must be a whole number from 1 to 99999999.");
        // Checked after both refusals: a triangle is sent when its three numbers hold, not piece
        // by piece.
        EXPECT_TRUE(sent.empty());
        dialog->GetBox(2)->ChangeValue("4");
        Press(*dialog, wxID_OK);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].code, document::kAddTriangle);
        // The corners come in the order of the fields, 9, 4, 16, and are not sorted by number.
        // Asserting the count first keeps the index into `sent` valid.
        const auto& corners = std::get<document::TriangleCornersRecord>(sent[0].record);
        EXPECT_EQ(corners.p0, 9);
        EXPECT_EQ(corners.p1, 4);
        EXPECT_EQ(corners.p2, 16);
        // Still open, with its numbers, the next pick going to the first field.
        EXPECT_TRUE(dialog->IsShown());
        EXPECT_EQ(dialog->GetActiveField(), 1);
        EXPECT_EQ(dialog->GetBox(3)->GetValue(), "16");
        Press(*dialog, wxID_CANCEL);
        uitest::Pump();
        // Closing sends a message of its own, by which the dialog gives up receiving picks. It is
        // the second and last message, after the triangle.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1].code, document::kReleasePointReceiver);
        // Ends the subscription while both the vector it writes to and the document are still
        // alive.
        document::Unsubscribe(id);
        doc.OnCloseDocument();
    }
}

TEST_F(PlanToolsDialogsTest, PointConstraintPicksCloseItAndBadInputIsRefused)
{
    uitest::TempJobFolder tempFolder;
    ASSERT_TRUE(tempFolder.Make("plan-dialogs"));
    const std::string dir = tempFolder.Dir();
    {
        CBrantlowDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(dir + "/job.qrvdat"));
        // The controller is given the document, the temporary lines and the host, so these are
        // declared before it and destroyed after it.
        CTempLines temp;
        planview::IToolHost host;
        planview::CPlanToolController tools(doc, temp, host);
        {
            CAddPointConstraint dialog(&tools, nullptr);
            EXPECT_EQ(dialog.GetTitle(), "Add Point Constraint");
            WhenShown(dialog, [&] {
                uitest::Pump();
                // The existing-point state: number and height, not the position.
                EXPECT_TRUE(dialog.FindWindow(CAddPointConstraint::IDC_NUMBER)->IsEnabled());
                EXPECT_FALSE(dialog.FindWindow(CAddPointConstraint::IDC_EASTING)->IsEnabled());
                EXPECT_TRUE(dialog.FindWindow(CAddPointConstraint::IDC_DESIGN_HEIGHT)->IsEnabled());
                uitest::SaveScreenshot("plan-point-constraint");
                // Picking needs the plan window, which a modal dialog blocks, so this button
                // closes the dialog.
                Press(dialog, CAddPointConstraint::IDC_PICK_POSITION);
            });
            EXPECT_EQ(dialog.DoModal(), wxID_CANCEL);
        }
        // A pick and a plain Cancel both return wxID_CANCEL; the flags on the controller make the
        // difference. They say that the dialog is to come back and that a position, not an
        // existing point, is awaited.
        EXPECT_TRUE(tools.m_reopenPointConstraint);
        EXPECT_TRUE(tools.m_pickPositionPending);
        EXPECT_FALSE(tools.m_pickPointPending);
        {
            CAddPointConstraint dialog(&tools, nullptr);
            // Values set before the dialog is shown fill its boxes, so the boxes not retyped below
            // keep valid content.
            dialog.m_number = 12;
            dialog.m_designHeight = 4.5;
            WhenShown(dialog, [&] {
                uitest::Pump();
                Box(dialog, CAddPointConstraint::IDC_NUMBER)->ChangeValue("twelve");
                Press(dialog, wxID_OK);
                EXPECT_TRUE(dialog.IsModal());
                EXPECT_EQ(m_prompt->LastText(),
                          "The point number must be a whole number from 1 to 99999999.");
                // The number is put right before the height is spoilt, so the next message must
                // come from the height check and not from the number again.
                Box(dialog, CAddPointConstraint::IDC_NUMBER)->ChangeValue("12");
                Box(dialog, CAddPointConstraint::IDC_DESIGN_HEIGHT)->ChangeValue("high");
                Press(dialog, wxID_OK);
                EXPECT_TRUE(dialog.IsModal());
                EXPECT_EQ(m_prompt->LastText(), "The design height must be a number.");
                EXPECT_EQ(dialog.m_number, 12);
                // The refused OK left the earlier height in place; 5.75 arrives with the accepted
                // one.
                EXPECT_DOUBLE_EQ(dialog.m_designHeight, 4.5);
                Box(dialog, CAddPointConstraint::IDC_DESIGN_HEIGHT)->ChangeValue("5.75");
                Press(dialog, wxID_OK);
            });
            EXPECT_EQ(dialog.DoModal(), wxID_OK);
            // Source 0 goes with the existing-point state the dialog opened in, which no step here
            // changes.
            EXPECT_EQ(dialog.m_source, 0);
            EXPECT_DOUBLE_EQ(dialog.m_designHeight, 5.75);
        }
        doc.OnCloseDocument();
    }
}

TEST_F(PlanToolsDialogsTest, TheStringTreeAppliesOnOkOnlyAndCancelChangesNothing)
{
    uitest::TempJobFolder tempFolder;
    ASSERT_TRUE(tempFolder.Make("plan-dialogs"));
    const std::string dir = tempFolder.Dir();
    {
        CBrantlowDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(dir + "/job.qrvdat"));
        for (int n : {1, 2, 3})
            doc.AddPoint("0", n, n, 0, 1.0f, "gs", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
        auto* store = new CStringStore();
        store->SetName("edges");
        for (const char* name : {"a", "b", "c"}) {
            // String a differs from b and c in one argument, so the folder starts out mixed. That
            // matters below, where a click on its icon has to change something.
            store->AddStringEx(name, 0, 0, 0, 1, "E", name[0] == 'a' ? 1 : 0, 0, "");
            store->AddVertex(1, 0);
            store->AddVertex(2, 0);
        }
        doc.AddStringsToFolder(store, 0, 0);
        // From here on the test works with the store found in the document, so it reads what the
        // dialogs really change.
        CStringStore* held = doc.FindStringFolder("edges");
        ASSERT_NE(held, nullptr);
        // Reads the flags anew at each call, which allows the state before a dialog to be compared
        // with the state after it. It depends on the folder staying in the document.
        auto visible = [held] {
            std::vector<bool> v;
            for (int i = 0; i < held->GetStringCount(); ++i) v.push_back(held->IsStringVisible(i));
            return v;
        };
        const std::vector<bool> before = visible();
        // Passed to the dialogs as the switch for drawing strings at all. It is separate from the
        // flags of the single strings, and OK writes it back.
        bool shown = true;
        // Items belong to one tree, so the folder is looked up again for each dialog. wxWidgets
        // asks for the cookie even when just the first child is wanted.
        auto firstFolder = [](planviewui::CStringDisplay& d) {
            wxTreeItemIdValue cookie;
            return d.GetTree()->GetFirstChild(d.GetTree()->GetRootItem(), cookie);
        };
        {
            planviewui::CStringDisplay dialog(doc, shown, nullptr);
            EXPECT_EQ(dialog.GetTitle(), "String Display");
            WhenShown(dialog, [&] {
                const wxTreeItemId folder = firstFolder(dialog);
                ASSERT_TRUE(folder.IsOk());
                EXPECT_EQ(dialog.GetTree()->GetItemText(folder), "edges");
                EXPECT_EQ(dialog.GetTree()->GetItemImage(folder), 1);  // some drawn
                dialog.GetTree()->ExpandAll();
                // A click on the icon of a mixed folder turns image 1 into 2, which stands for all
                // strings drawn, as the result of the next dialog shows.
                dialog.ClickIcon(folder);
                EXPECT_EQ(dialog.GetTree()->GetItemImage(folder), 2);
                uitest::SaveScreenshot("plan-string-display");
                dynamic_cast<wxCheckBox*>(
                    dialog.FindWindow(planviewui::CStringDisplay::IDC_DISPLAY_STRINGS))
                    ->SetValue(false);
                // By now both an icon and the check box have been changed in the dialog, so Cancel
                // has to drop two kinds of edit.
                Press(dialog, wxID_CANCEL);
            });
            EXPECT_EQ(dialog.DoModal(), wxID_CANCEL);
        }
        EXPECT_EQ(visible(), before);
        EXPECT_TRUE(shown);
        {
            planviewui::CStringDisplay dialog(doc, shown, nullptr);
            WhenShown(dialog, [&] {
                dialog.ClickIcon(firstFolder(dialog));
                Press(dialog, wxID_OK);
            });
            EXPECT_EQ(dialog.DoModal(), wxID_OK);
        }
        EXPECT_EQ(visible(), (std::vector<bool>{true, true, true}));
        {
            planviewui::CStringDisplay dialog(doc, shown, nullptr);
            WhenShown(dialog, [&] {
                // Starts from three visible strings, so the three false values at the end come
                // from this button. Clearing the check box beside it tests the other switch in the
                // same OK.
                Press(dialog, planviewui::CStringDisplay::IDC_DISPLAY_NONE);
                dynamic_cast<wxCheckBox*>(
                    dialog.FindWindow(planviewui::CStringDisplay::IDC_DISPLAY_STRINGS))
                    ->SetValue(false);
                // A folder that holds strings is not deleted.
                dialog.GetTree()->SelectItem(firstFolder(dialog));
                // The refusal is given through the prompt and the dialog stays usable. OK is
                // pressed afterwards, and the folder must still be in the document then.
                dialog.DeleteSelected();
                EXPECT_EQ(m_prompt->LastText(),
                          "The folder contains strings - delete the strings first");
                Press(dialog, wxID_OK);
            });
            EXPECT_EQ(dialog.DoModal(), wxID_OK);
        }
        EXPECT_EQ(visible(), (std::vector<bool>{false, false, false}));
        EXPECT_FALSE(shown);
        EXPECT_NE(doc.FindStringFolder("edges"), nullptr);
        doc.OnCloseDocument();
    }
}

}  // namespace
