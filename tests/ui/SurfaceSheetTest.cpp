// The surface property sheet driven page by page: adding, deleting and
// resetting surfaces, point selections by range, code and layer, colour
// bands, the saved defaults, and Cancel putting everything back.
#include "tests/ui/UiTestSupport.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/SharedDialogs.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "surface/ui/ModePropertySheet.h"
#include "surface/ui/PointSelectionAddEditDlg.h"
#include "surface/ui/PointSelectionAddLayerDlg.h"
#include "surface/ui/SurfaceColorsPage.h"
#include "surface/ui/SurfaceDialogCommands.h"
#include "surface/ui/SurfaceElevationDlg.h"
#include "surface/ShadeBands.h"
#include "surface/ui/SurfacePage.h"
#include "surface/ui/SurfaceParamsAddDlg.h"
#include "surface/ui/SurfacePointSelPage.h"
#include "surface/ui/SurfaceViewAdaptor.h"
#include "tests/ui/TempJobFolder.h"

using surface::kSurfaceDesign;
using surface::kSurfaceDifference;
using surface::kSurfaceNatural;
using surfaceui::RegisterSurfaceDialogCommands;

namespace {

using DialogAnswer = std::function<int(wxDialog&)>;

// Drives the surface property sheet and its small dialogs without a modal loop: the sheet is shown
// modeless, boxes are filled and the page handlers are called directly. Dialogs that a handler
// opens go to a runner, which takes the next queued answer, so answers must be queued in the order
// the dialogs appear and before the call that opens them. Edits travel from box to page member to
// surface object, and tests check at which step each happens. The sheet works on the document's
// own surface list, which is how Cancel, OK and refusals are judged.
class SurfaceSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.Make("sheet"));
        m_dir = m_jobs.Dir();
        // Kept so that TearDown can put back the settings that were in force, rather than leave
        // none.
        m_previousSettings = platform::CurrentSettingsPtr();
        m_settings = std::make_shared<platform::MemorySettings>();
        platform::SetCurrentSettings(m_settings);
        surface::RegisterSurfaceJobParts();
        // Takes the place of showing a dialog modally. A dialog nobody queued an answer for is
        // cancelled, so it cannot leave the test waiting for a user.
        surfaceui::SetDialogRunnerForTesting([this](wxDialog& d) {
            ++m_dialogsRun;
            if (m_answers.empty()) return static_cast<int>(wxID_CANCEL);
            // The answer is moved out and removed from the queue before it runs, so it may itself
            // lead to another dialog.
            DialogAnswer a = std::move(m_answers.front());
            m_answers.pop_front();
            return a(d);
        });
        m_frame = new wxFrame(nullptr, wxID_ANY, "sheet");
        m_frame->Show();
        m_document = new CBrantlowDocument;
        ASSERT_TRUE(m_document->OnOpenDocument(m_dir + "/job.qrvdat"));
        CBrantlowDoc& doc = Job();
        // Points 1..12 on two layers, heights 10..19 (with a spread), codes A..C.
        const char* codes[] = {"A", "B", "C"};
        // Point i is at (10 * (i % 4), 10 * (i / 4)), so point 5 is at (10, 10). Heights rise
        // evenly from 10 for point 1 to 10 + 9 * 11 / 11 = 19 for point 12. Codes go by i % 3, so
        // point 1 has code B and point 3 has code A.
        for (int i = 1; i <= 12; ++i)
            doc.AddPoint(i <= 6 ? "GROUND" : "TREES", i, 10.0 * (i % 4), 10.0 * (i / 4),
                         static_cast<float>(10.0 + 9.0 * (i - 1) / 11.0), codes[i % 3], "", 0, 0, 0,
                         1e15f, 0, 0, true);
        m_list = surface::GetSurfaceList(doc);
        ASSERT_NE(m_list, nullptr);
        ASSERT_EQ(m_list->GetCount(), 1);
        // The range is taken again now that the points exist, which gives the surface the heights
        // 10 to 19 that the tests expect.
        m_list->GetAt(0)->ResetRange(&doc.m_attributes, doc.m_points);
        // Clears the mark left by the setup, so a modified list later means that the test changed
        // it.
        m_list->ClearModified();
        m_view = std::make_unique<surfaceui::DocumentSheetView>(doc);
    }

    void TearDown() override
    {
        // The runner captures this fixture, so it is removed before anything it uses goes away.
        surfaceui::SetDialogRunnerForTesting({});
        // The sheet refers to the job and the view adaptor and is a child of the frame, so it is
        // released before the document and the frame.
        m_sheet.reset();
        if (m_document) {
            m_document->OnCloseDocument();
            delete m_document;
        }
        m_frame->Destroy();
        uitest::Pump();
        platform::SetCurrentSettings(m_previousSettings);
        m_jobs.Remove();
    }

    CBrantlowDoc& Job() { return m_document->GetJob(); }

    // Opens the sheet on the given page and returns a reference that is good until m_sheet is
    // reset or Open is called again. The new sheet is built before the old one is released, so
    // tests that open several reset m_sheet in between. The selected list is passed as a pointer
    // because the point page may reorder it.
    CModePropertySheet& Open(int page, std::vector<std::int32_t>* selected = nullptr)
    {
        m_sheet = std::make_unique<CModePropertySheet>(Job(), *m_view, CModePropertySheet::kCaption,
                                                       m_frame, page, selected);
        m_sheet->Show();
        uitest::Pump();
        return *m_sheet;
    }

    void Answer(std::function<int(wxDialog&)> a) { m_answers.push_back(std::move(a)); }

    // Queues an answer for the dialog that asks for a surface kind; -1 presses OK with no kind
    // chosen. If a different dialog appears, the cast to a reference throws instead of filling in
    // the wrong one.
    void AnswerKind(int kind)
    {
        Answer([kind](wxDialog& d) {
            auto& add = dynamic_cast<CSurfaceParamsAdd&>(d);
            if (kind >= 0) add.KindCtrl(kind)->SetValue(true);
            // Copies the controls into the dialog's members, which the runner would otherwise
            // skip, as no real OK button is pressed.
            add.TransferDataFromWindow();
            return static_cast<int>(wxID_OK);
        });
    }

    void AnswerRange(const std::string& title, const std::string& min, const std::string& max,
                     bool include)
    {
        // Captures copies, because the strings passed in may be gone by the time the dialog opens.
        Answer([=](wxDialog& d) {
            auto& range = dynamic_cast<CSurfPointSelAddEdit&>(d);
            range.OnInitDialog();
            EXPECT_EQ(range.GetTitle().utf8_string(), title);
            // The dialog serves both point and code ranges, and this flag must agree with its
            // title.
            EXPECT_EQ(range.m_pointNumbers, title.find("Point Range") != std::string::npos);
            range.MinCtrl()->ChangeValue(min);
            range.MaxCtrl()->ChangeValue(max);
            (include ? range.IncludeCtrl() : range.ExcludeCtrl())->SetValue(true);
            range.TransferDataFromWindow();
            return static_cast<int>(wxID_OK);
        });
    }

    void AnswerColour(std::uint32_t colour)
    {
        Answer([colour](wxDialog& d) {
            auto& dialog = dynamic_cast<wxColourDialog&>(d);
            // wxWidgets reads the number as blue, green, red from the high byte down, so
            // 0x00FF0000 is blue and 0x000000FF is red.
            dialog.GetColourData().SetColour(wxColour(static_cast<unsigned long>(colour)));
            return static_cast<int>(wxID_OK);
        });
    }

    uitest::TempJobFolder m_jobs;
    std::string m_dir;
    std::shared_ptr<platform::Settings> m_previousSettings;
    std::shared_ptr<platform::MemorySettings> m_settings;
    platform::ScopedPrompt m_prompt;
    wxFrame* m_frame = nullptr;
    CBrantlowDocument* m_document = nullptr;
    CSurfaceParamsList* m_list = nullptr;
    std::unique_ptr<surfaceui::DocumentSheetView> m_view;
    std::unique_ptr<CModePropertySheet> m_sheet;
    std::deque<std::function<int(wxDialog&)>> m_answers;
    // Lets a test show that a refused action opened no dialog at all.
    int m_dialogsRun = 0;
};

TEST_F(SurfaceSheetTest, AddDeleteAndResetSurfaces)
{
    CModePropertySheet& sheet = Open(0);
    CSurfPge& page = *sheet.GetSurfacePage();
    ASSERT_TRUE(page.IsInitialised());
    EXPECT_EQ(page.SurfaceBox()->GetCount(), 1u);

    // Add without a kind: told, nothing added.
    AnswerKind(-1);
    page.OnAddSurface();
    EXPECT_TRUE(m_prompt->Saw("You must select a surface type"));
    EXPECT_EQ(m_list->GetCount(), 1);

    // Add a design surface, then four natural ones.
    AnswerKind(kSurfaceDesign);
    page.OnAddSurface();
    ASSERT_EQ(m_list->GetCount(), 2);
    // The new surface is selected at once and named after its number.
    EXPECT_EQ(page.SurfaceBox()->GetStringSelection(), "Surface2");
    EXPECT_EQ(sheet.m_surfaceNumber, 2);
    EXPECT_EQ(page.m_kind, kSurfaceDesign);
    EXPECT_TRUE(page.KindCtrl(kSurfaceDesign)->GetValue());
    // With the job's own surface and the design one, three more make five.
    for (int i = 0; i < 3; ++i) {
        AnswerKind(kSurfaceNatural);
        page.OnAddSurface();
    }
    ASSERT_EQ(m_list->GetCount(), 5);

    // Edits go into the surface shown when another is chosen.
    page.SurfaceBox()->SetSelection(2);
    // Setting the selection from code sends no event, so the handler is called by hand.
    page.OnSelChangeSurface();
    EXPECT_EQ(sheet.m_surfaceNumber, 3);
    // Only the box changes here; the value has to reach surface 3 when another surface is chosen.
    page.Edit(230)->ChangeValue("0.250");
    page.SurfaceBox()->SetSelection(0);
    page.OnSelChangeSurface();
    // Interval 0 is the minor one, typed in box 230; interval 1 is the major one, typed in box
    // 229.
    EXPECT_DOUBLE_EQ(m_list->SurfaceByNumber(3)->GetContourInterval(0), 0.25);

    // Deleting number 3 of five selects position 1.
    page.SurfaceBox()->SetSelection(2);
    page.OnSelChangeSurface();
    page.OnDeleteSurface();
    EXPECT_EQ(m_list->GetCount(), 4);
    // The others keep their numbers after a delete: 1, 2, 4 and 5 remain, so a number is not a
    // position in the list.
    EXPECT_EQ(m_list->SurfaceByNumber(3), nullptr);
    EXPECT_EQ(page.SurfaceBox()->GetSelection(), 1);
    EXPECT_EQ(sheet.m_surfaceNumber, 2);

    // The last surface cannot go.
    for (int i = 0; i < 5; ++i) page.OnDeleteSurface();
    // Four surfaces were left and five deletes were tried: three went through, and the last two
    // changed nothing.
    EXPECT_EQ(m_list->GetCount(), 1);
    EXPECT_EQ(page.SurfaceBox()->GetCount(), 1u);

    // Reset takes the heights from the points again.
    page.Edit(225)->ChangeValue("55.000");
    // Two steps are needed without OK: the first takes the box into the page's members, the second
    // puts the members into the surface.
    page.TransferDataFromWindow();
    page.ApplyToSurface();
    EXPECT_DOUBLE_EQ(page.GetCurrent()->GetMinHeight(), 55.0);
    page.OnResetSurface();
    // 10 is the height of the lowest point, so the 55 typed before has been dropped from both the
    // surface and the page.
    EXPECT_NEAR(page.GetCurrent()->GetMinHeight(), 10.0, 0.01);
    EXPECT_NEAR(page.m_minRL, 10.0, 0.01);

    sheet.FinishOk();
    // OK also makes the surface shown on the page the job's current one, here the only one left.
    EXPECT_EQ(Job().m_nCurrentSurface, m_list->PeekAt(0)->GetNumber());
}

TEST_F(SurfaceSheetTest, TriangleSideAndDistanceRules)
{
    CSurfPge& page = *Open(0).GetSurfacePage();
    page.Edit(231)->ChangeValue("0.0005");
    page.OnKillFocusMaxSide();
    // 0.0005 is too small to serve as a side limit, so leaving the box switches the check off,
    // while 2.5 below switches it on.
    EXPECT_EQ(page.m_sideCheck, 0);
    EXPECT_TRUE(page.NoCheckCtrl()->GetValue());
    page.Edit(231)->ChangeValue("2.5");
    page.OnKillFocusMaxSide();
    EXPECT_EQ(page.m_sideCheck, 1);
    EXPECT_TRUE(page.CheckCtrl()->GetValue());
    // A negative side is not taken when the box loses the focus (OK says why).
    m_prompt->Clear();
    page.Edit(231)->ChangeValue("-3");
    page.OnKillFocusMaxSide();
    // The last accepted value stays in force after the refused -3.
    EXPECT_EQ(page.m_maxSide, 2.5);
    EXPECT_EQ(page.m_sideCheck, 1);
    EXPECT_EQ(m_prompt->Count(), 0u) << m_prompt->LastText();
    page.Edit(231)->ChangeValue("7");
    page.NoCheckCtrl()->SetValue(true);
    page.OnNoCheck();
    // Choosing no check resets the box, so the 7 typed before cannot come back as a limit.
    EXPECT_EQ(page.Edit(231)->GetValue(), "0.000");
}

TEST_F(SurfaceSheetTest, OkRefusesANegativeDistanceOnceAndStoresNothing)
{
    // The box the user typed in has the focus when OK is clicked: leaving it
    // says nothing, OK says why once and keeps the sheet open.
    struct Case {
        int box;
        const char* field;
    } cases[] = {{232, "minimum distance between points"},
                 {231, "maximum distance along edge of triangle"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        CModePropertySheet& sheet = Open(0);
        CSurfPge& page = *sheet.GetSurfacePage();
        // Comparing the serialized list as bytes catches a change to a field that no single check
        // here names.
        const std::vector<std::uint8_t> before = m_list->Serialize();
        m_prompt->Clear();
        page.Edit(c.box)->SetFocus();
        page.Edit(c.box)->ChangeValue("-1");
        uitest::Pump();
        wxWindow* okButton = sheet.FindWindow(wxID_OK);
        ASSERT_NE(okButton, nullptr);
        // Moves the focus as a click on OK would, so the handling for leaving the box runs before
        // the button event.
        okButton->SetFocus();
        if (c.box == 231) page.OnKillFocusMaxSide();  // as leaving the box does
        uitest::Pump(std::chrono::milliseconds(100));
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        // Sends a real button event, so the sheet's own checks decide whether it may close;
        // calling FinishOk directly would go past that decision.
        sheet.ProcessWindowEvent(ok);
        uitest::Pump(std::chrono::milliseconds(100));
        // The sheet is modeless and starts with return code 0, so 0 means that OK did not end it.
        EXPECT_EQ(sheet.GetReturnCode(), 0) << "the sheet did not close";
        ASSERT_EQ(m_prompt->Count(), 1u) << "one refusal for one OK";
        EXPECT_NE(m_prompt->LastText().find(c.field), std::string::npos) << m_prompt->LastText();
        EXPECT_NE(m_prompt->LastText().find("0 or more"), std::string::npos)
            << m_prompt->LastText();
        EXPECT_EQ(m_list->Serialize(), before) << "nothing was stored";
        // The next round then starts with boxes filled from the unchanged surface, not with the
        // refused -1.
        m_sheet.reset();
    }
}

TEST_F(SurfaceSheetTest, CancelOnAnUntouchedSheetAsksNothing)
{
    for (int first : {0, 1, 2}) {
        SCOPED_TRACE(first);
        // Each page is tried as the opening page, since a page fills its boxes on first showing
        // and that must not count as a change.
        CModePropertySheet& sheet = Open(first);
        // Every page looked at, nothing typed.
        for (int page : {0, 1, 2}) sheet.ShowPage(page);
        m_prompt->Clear();
        sheet.FinishCancel();
        EXPECT_EQ(m_prompt->Count(), 0u) << m_prompt->LastText();
        m_sheet.reset();
    }
    // A change made is still asked about.
    CModePropertySheet& sheet = Open(0);
    CSurfPge& page = *sheet.GetSurfacePage();
    page.Edit(229)->ChangeValue("7.000");
    page.TransferDataFromWindow();
    page.ApplyToSurface();
    // Queued before FinishCancel, which asks the question before it returns.
    m_prompt->Script(platform::Answer::Yes);
    sheet.FinishCancel();
    EXPECT_TRUE(m_prompt->Saw("Save the changes made to"));
}

TEST_F(SurfaceSheetTest, EditsStayWithTheChosenSurfaceWhenTwoShareAName)
{
    auto twin = std::make_unique<CSurfaceParams>();
    // Both surfaces now answer to the same name, so a lookup by name could find the first one. The
    // page has to keep to the chosen entry instead.
    twin->Setup(kSurfaceDesign, 2, Job().m_points, false);
    twin->SetName("SURFACE1");  // names match without regard to case
    ASSERT_TRUE(m_list->Add(std::move(twin)));
    CSurfaceParams* first = m_list->GetAt(0);
    CSurfaceParams* second = m_list->GetAt(1);
    // Remembered so that the check at the end can show the edit did not spill over into the first
    // surface.
    const double firstMajor = first->GetContourInterval(1);
    CSurfPge& page = *Open(0).GetSurfacePage();

    page.SurfaceBox()->SetSelection(1);
    page.OnSelChangeSurface();
    EXPECT_EQ(page.GetCurrent(), second);
    EXPECT_EQ(page.m_kind, kSurfaceDesign);
    page.OnSaveDefaults();
    // Saving the defaults must not move the page to the other surface of the same name.
    EXPECT_EQ(page.GetCurrent(), second);
    page.Edit(229)->ChangeValue("7.000");
    // Leaving the second surface is what stores the 7.000 typed for it, and it must go to the
    // surface being left, not the one being entered.
    page.SurfaceBox()->SetSelection(0);
    page.OnSelChangeSurface();

    EXPECT_EQ(page.GetCurrent(), first);
    EXPECT_DOUBLE_EQ(second->GetContourInterval(1), 7.0);
    EXPECT_DOUBLE_EQ(first->GetContourInterval(1), firstMajor);
    EXPECT_EQ(first->GetNumber(), 1);
    EXPECT_EQ(second->GetNumber(), 2);
    EXPECT_EQ(first->GetKind(), kSurfaceNatural);
}

TEST_F(SurfaceSheetTest, SaveDefaultsWritesTheKeysOfTheKind)
{
    CSurfPge& page = *Open(0).GetSurfacePage();
    AnswerKind(kSurfaceDifference);
    page.OnAddSurface();
    // Queued first, because OnColorButton opens the colour dialog at once.
    AnswerColour(0x00112233);
    page.OnColorButton(2);  // negative major
    EXPECT_EQ(page.m_negMajor, 0x00112233u);
    page.Edit(1060)->ChangeValue("2.5");
    page.OnSaveDefaults();
    EXPECT_TRUE(m_prompt->Saw("Parameters saved to the registry."));
    std::vector<std::string> names = m_settings->ValueNames("Contours");
    // The names are compared in order, and they come back sorted. A difference surface saves four
    // colours under names ending in Diff and two widths, but no contour intervals.
    EXPECT_EQ(names, (std::vector<std::string>{"MajorWidth", "MinorWidth", "NegMajorColorDiff",
                                               "NegMinorColorDiff", "PosMajorColorDiff",
                                               "PosMinorColorDiff"}));
    EXPECT_EQ(m_settings->GetInt("Contours", "NegMajorColorDiff", 0), 0x00112233);
    // The width is kept as text, just as it was typed.
    EXPECT_EQ(m_settings->GetString("Contours", "MajorWidth"), "2.5");

    // A natural surface writes its colours and intervals.
    m_settings->DeleteSection("Contours");
    page.SurfaceBox()->SetSelection(0);
    page.OnSelChangeSurface();
    page.OnSaveDefaults();
    names = m_settings->ValueNames("Contours");
    // The section was emptied before this save, so these names come from the natural surface
    // alone: it adds the intervals and has no negative colours.
    EXPECT_EQ(names, (std::vector<std::string>{"MajorInterval", "MajorWidth", "MinorInterval",
                                               "MinorWidth", "PosMajorColor", "PosMinorColor"}));
    // Colour controls by kind: natural shows only "Color +".
    EXPECT_TRUE(page.ColourButton(0)->IsShown());
    EXPECT_FALSE(page.ColourButton(2)->IsShown());
}

TEST_F(SurfaceSheetTest, PointSelectionByRangeCodeAndLayer)
{
    CModePropertySheet& sheet = Open(1);
    CSurfPointSelPge& page = *sheet.GetPointSelectionPage();
    // Every column shows its heading whole.
    for (int l = 0; l < 3; ++l) {
        wxListCtrl* list = page.List(l);
        for (int c = 0; c < list->GetColumnCount(); ++c) {
            wxListItem heading;
            heading.SetMask(wxLIST_MASK_TEXT);
            list->GetColumn(c, heading);
            // The width must be greater than the text, not merely equal to it, so that there is
            // some room beside the heading.
            EXPECT_GT(list->GetColumnWidth(c), list->GetTextExtent(heading.GetText()).GetWidth())
                << heading.GetText();
        }
    }
    CSurfaceParams& s = *page.GetCurrent();
    // The surface starts with no selections of its own, so the counts below are exactly what the
    // test adds. OnSetActive then fills the lists from the emptied surface.
    s.ClearPointRanges();
    s.ClearCodeRanges();
    s.ClearLayers();
    page.OnSetActive();

    // Points list active: a point range.
    AnswerRange("Add a Point Range", "3", "8", true);
    page.OnAdd();
    ASSERT_EQ(s.GetPointRangeCount(), 1);
    EXPECT_EQ(s.GetPointRangeFrom(0), 3);
    EXPECT_EQ(s.GetPointRangeTo(0), 8);
    EXPECT_EQ(page.Lines(0), (std::vector<std::string>{"3\t8\tinclude"}));

    // Code list active, nothing selected: a code range.
    page.OnSetFocusList(1);
    // The active list decides what OnAdd, OnEdit and the titles of their dialogs refer to.
    EXPECT_TRUE(page.IsActive(1));
    EXPECT_FALSE(page.IsActive(0));
    AnswerRange("Add a Code Range", "A", "B", false);
    page.OnAdd();
    ASSERT_EQ(s.GetCodeRangeCount(), 1);
    EXPECT_EQ(page.Lines(1), (std::vector<std::string>{"A\tB\texclude"}));

    // Layer list active: a layer selection, from the job's layers.
    page.OnSetFocusList(2);
    Answer([](wxDialog& d) {
        auto& layer = dynamic_cast<CSurfPointSelAddLayer&>(d);
        layer.OnInitDialog();
        // Points 7 to 12 were added on this layer, so the job must offer it.
        EXPECT_NE(layer.LayerCtrl()->FindString("TREES"), wxNOT_FOUND);
        layer.LayerCtrl()->SetStringSelection("TREES");
        layer.IncludeCtrl()->SetValue(true);
        layer.TransferDataFromWindow();
        return static_cast<int>(wxID_OK);
    });
    page.OnAdd();
    ASSERT_EQ(s.GetLayerCount(), 1);
    EXPECT_EQ(s.GetLayerName(0), "TREES");
    // A layer line has no second value, and its middle column stays empty.
    EXPECT_EQ(page.Lines(2), (std::vector<std::string>{"TREES\t\tinclude"}));

    // Edit the point range; two selected lines refuse.
    page.OnSetFocusList(0);
    page.List(0)->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The answer copies the boxes without the dialog's OK check, so "9x" gets through and is read
    // as 9. The OK button itself refuses such text, as the next test shows.
    AnswerRange("Edit a Point Range", "4", "9x", false);
    page.OnEdit();
    EXPECT_EQ(s.GetPointRangeFrom(0), 4);
    EXPECT_EQ(s.GetPointRangeTo(0), 9);
    // Status 0 is exclude and 1 is include.
    EXPECT_EQ(s.GetPointRangeStatus(0), 0);
    AnswerRange("Add a Point Range", "20", "30", true);
    page.OnAdd();
    for (long i = 0; i < 2; ++i)
        page.List(0)->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The refusal must come before the dialog is opened, so the number of dialogs run may not
    // move.
    const int before = m_dialogsRun;
    page.OnEdit();
    EXPECT_TRUE(m_prompt->Saw("Can only have 1 line selected when editing"));
    EXPECT_EQ(m_dialogsRun, before);

    // Include with lines selected in two lists sets them all.
    page.List(1)->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Works on the selected lines of the lists together and not just the active one: two point
    // lines and one code line here.
    page.SetSelectedStatus(1);
    EXPECT_EQ(s.GetPointRangeStatus(0), 1);
    EXPECT_EQ(s.GetPointRangeStatus(1), 1);
    EXPECT_EQ(s.GetCodeRangeStatus(0), 1);
    EXPECT_EQ(page.Lines(1), (std::vector<std::string>{"A\tB\tinclude"}));

    // Remove the second point line only.
    page.List(0)->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    // With the first point line and the code line deselected, only the second point line, 20 to
    // 30, is left for OnRemove.
    page.List(1)->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    page.OnRemove();
    ASSERT_EQ(s.GetPointRangeCount(), 1);
    EXPECT_EQ(s.GetPointRangeFrom(0), 4);
    EXPECT_EQ(page.Lines(0).size(), 1u);

    // Reset empties everything.
    page.OnReset();
    EXPECT_EQ(s.GetPointRangeCount() + s.GetCodeRangeCount() + s.GetLayerCount(), 0);
    EXPECT_TRUE(page.Lines(0).empty());
}

TEST_F(SurfaceSheetTest, APointRangeTakesWholeNumbersOnlyACodeRangeAnyText)
{
    // Each row gives the kind of range, the two texts and the refusal expected. Spaces round a
    // number are accepted; letters after it, an empty box and a minus sign are not.
    const struct {
        bool points;
        const char* min;
        const char* max;
        const char* refusal;  // empty: closes
    } cases[] = {
        {true, "12a", "30", "The minimum point must be a whole number from 0 to 99999999."},
        {true, "12", "", "The maximum point must be a whole number from 0 to 99999999."},
        {true, "12", "-4", "The maximum point must be a whole number from 0 to 99999999."},
        {true, " 12 ", "30", ""},
        {false, "A1", "B9", ""},
    };
    for (const auto& c : cases) {
        m_prompt->Clear();
        CSurfPointSelAddEdit dialog(m_frame);
        // Set before the boxes are read, as it decides whether the texts are checked as numbers.
        dialog.m_pointNumbers = c.points;
        dialog.m_include = 0;
        dialog.Show();
        dialog.OnInitDialog();
        dialog.MinCtrl()->ChangeValue(c.min);
        dialog.MaxCtrl()->ChangeValue(c.max);
        dialog.OnOkButton();
        if (*c.refusal) {
            // Still 0, so the dialog has not been closed and the user can correct the text.
            EXPECT_EQ(dialog.GetReturnCode(), 0) << c.min << " " << c.max;
            EXPECT_EQ(m_prompt->LastText(), c.refusal);
        } else {
            EXPECT_EQ(dialog.GetReturnCode(), wxID_OK) << c.min << " " << c.max;
            // The text is kept as typed: " 12 " passes the check with its spaces and is not
            // trimmed in the member.
            EXPECT_EQ(dialog.m_min, c.min);
            EXPECT_TRUE(m_prompt->LastText().empty()) << m_prompt->LastText();
        }
    }
}

TEST_F(SurfaceSheetTest, SelectedPointsBecomeRanges)
{
    std::vector<std::int32_t> selected = {7, 3, 4, 5, 10, 11};
    CModePropertySheet& sheet = Open(1, &selected);
    CSurfPointSelPge& page = *sheet.GetPointSelectionPage();
    page.OnSelectedPoints();
    // The caller's own list is sorted in place, and neighbouring numbers are then joined: 3, 4, 5
    // become 3 to 5, the single 7 becomes 7 to 7, and 10, 11 become 10 to 11.
    EXPECT_EQ(selected, (std::vector<std::int32_t>{3, 4, 5, 7, 10, 11}));
    EXPECT_EQ(page.Lines(0),
              (std::vector<std::string>{"3\t5\tinclude", "7\t7\tinclude", "10\t11\tinclude"}));
    EXPECT_TRUE(page.Lines(1).empty());
    EXPECT_TRUE(page.Lines(2).empty());
}

TEST_F(SurfaceSheetTest, ColourBandsStartFromTheHeightsAndAreStoredOnOk)
{
    // Counted before the sheet opens, so a message shown while the page fills itself is noticed.
    const std::size_t told = m_prompt->Count();
    CModePropertySheet& sheet = Open(2);
    CSurfaceColorsParameters& page = *sheet.GetColoursPage();
    ASSERT_TRUE(page.IsInitialised());
    // Opening the page reads no box before it is filled (an empty legend
    // spacing box was refused as the page opened).
    EXPECT_EQ(m_prompt->Count(), told) << m_prompt->LastText();
    EXPECT_EQ(page.SpacingCtrl()->GetValue(), "5.000");
    // No bands yet: equal steps over 10..19 and the built-in colours.
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(page.m_heights[static_cast<std::size_t>(k)], 11.0 + k, 0.01) << k;
    EXPECT_EQ(page.m_colours[0], 0x00FF0000u);  // blue
    EXPECT_EQ(page.m_colours[8], 0x000000FFu);  // red
    EXPECT_EQ(page.ToCtrl(0)->GetValue(), "11.00");
    EXPECT_EQ(page.FromCtrl(0)->GetValue(), "-9999.00");
    // A band starts where the one below it ends; the first has no band below and starts at -9999.
    EXPECT_EQ(page.FromCtrl(1)->GetValue(), "11.00");

    // Typing into a "To" edit mirrors into the "From" edit above, and back.
    page.ToCtrl(3)->SetValue("2.5");
    EXPECT_EQ(page.FromCtrl(4)->GetValue(), "2.5");
    // SetValue sends a text event and ChangeValue does not. The mirroring between the boxes
    // depends on that event.
    page.FromCtrl(6)->SetValue("16.25");
    EXPECT_EQ(page.ToCtrl(5)->GetValue(), "16.25");

    // Slope defaults.
    page.ModeCtrl(2)->SetValue(true);
    page.OnDefaults();
    EXPECT_DOUBLE_EQ(page.m_heights[0], 0.1);
    EXPECT_DOUBLE_EQ(page.m_heights[8], 9999.0);

    page.ModeCtrl(3)->SetValue(true);
    page.ShowColoursCtrl()->SetValue(true);
    // No event is sent, so this value can reach the surface only if OK reads the box again.
    page.ToCtrl(0)->ChangeValue("10.50");
    AnswerColour(0x00ABCDEF);
    page.OnColorButton(4);
    page.BumpCtrl()->SetValue(true);
    page.OnBumpMap();
    EXPECT_TRUE(page.BumpScaleCtrl()->IsEnabled());
    page.BumpScaleCtrl()->ChangeValue("25");

    sheet.FinishOk();
    const CSurfaceParams& s = *m_list->PeekAt(0);
    // The surface had no bands before; OK stores the full set of nine, including those that were
    // not touched.
    ASSERT_EQ(s.GetColourBandCount(), 9);
    double h;
    std::uint32_t c;
    s.GetColourBand(0, h, c);
    // The height kept for a band is its upper end, from the "To" box.
    EXPECT_DOUBLE_EQ(h, 10.5);
    s.GetColourBand(4, h, c);
    // Band 4 holds the colour chosen through its button, so button and band use the same index.
    EXPECT_EQ(c, 0x00ABCDEFu);
    EXPECT_EQ(s.GetShadingMode(), 3);
    EXPECT_TRUE(s.GetShowColours());
    EXPECT_TRUE(s.GetBumpMap());
    EXPECT_DOUBLE_EQ(s.GetBumpScale(), 25.0);
    EXPECT_TRUE(m_list->IsModified());
}

TEST_F(SurfaceSheetTest, OkWithABadIntervalStaysOpenAndShadeByColorSaysWhyItShowsNothing)
{
    CModePropertySheet& sheet = Open(0);
    CSurfPge& page = *sheet.GetSurfacePage();
    ASSERT_TRUE(page.IsInitialised());
    // A negative minor contour interval keeps the sheet open on its page,
    // with the field and its range named; nothing is applied.
    page.Edit(230)->ChangeValue("-0.5");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    sheet.ProcessWindowEvent(ok);
    EXPECT_EQ(sheet.GetReturnCode(), 0) << "the sheet did not close";
    EXPECT_EQ(m_prompt->LastText(),
              "The minor contour interval must be a number greater than 0 and at most 10000.");
    // The refused value has not reached the surface either.
    EXPECT_NE(m_list->PeekAt(0)->GetContourInterval(0), -0.5);
    // A valid value is needed here, or the next OK would be stopped by this page again and not get
    // as far as the colours.
    page.Edit(230)->ChangeValue("0.25");

    // "Shade by color" on a fresh surface, whose triangles no grade shading
    // has coloured: the user is told why the plan shows no shading and how
    // to give the triangles colours.
    sheet.ShowPage(2);
    CSurfaceColorsParameters& colours = *sheet.GetColoursPage();
    colours.ShowColoursCtrl()->SetValue(true);
    colours.ModeCtrl(1)->SetValue(true);
    sheet.ProcessWindowEvent(ok);
    // The missing colours are only explained, not refused: the sheet closes with OK and the
    // shading mode is stored.
    EXPECT_EQ(sheet.GetReturnCode(), wxID_OK);
    sheet.FinishOk();
    EXPECT_EQ(m_list->PeekAt(0)->GetShadingMode(), 1);
    EXPECT_EQ(m_prompt->LastText(), surface::kNoTriangleColours);
}

TEST_F(SurfaceSheetTest, ColoursAndHeightsKeptPerSurfaceNumber)
{
    CSurfaceColorsParameters& page = *Open(2).GetColoursPage();
    // Fills the nine colours with a value unlike the built-in ones, so a later match can only come
    // from what was saved.
    page.m_colours.fill(0x00010203);
    page.TransferDataToWindow();
    page.ToCtrl(2)->ChangeValue("12.75");
    page.OnSaveColors();
    page.OnSaveHeights();
    // The section is named after the surface number, and the keys count from 1: COLOR9 is colour
    // index 8 and HEIGHT3 is height index 2.
    EXPECT_EQ(m_settings->GetInt("surface1", "COLOR9", 0), 0x00010203);
    EXPECT_EQ(m_settings->GetString("surface1", "HEIGHT3"), "12.750");
    // Members and boxes are both wiped, so the values checked below must have been read from the
    // settings.
    page.m_colours.fill(0);
    page.m_heights.fill(0);
    page.TransferDataToWindow();
    page.OnRestoreColors();
    page.OnRestoreHeights();
    EXPECT_EQ(page.m_colours[5], 0x00010203u);
    EXPECT_DOUBLE_EQ(page.m_heights[2], 12.75);
    // Nothing saved for another number: heights 0, built-in colours.
    m_settings->DeleteSection("surface1");
    page.m_colours.fill(0);
    page.TransferDataToWindow();
    page.OnRestoreColors();
    page.OnRestoreHeights();
    EXPECT_EQ(page.m_colours[0], 0x00FF0000u);
    EXPECT_DOUBLE_EQ(page.m_heights[2], 0.0);
}

TEST_F(SurfaceSheetTest, CopyFromSurfaceTakesOnlyAKnownNumber)
{
    auto second = std::make_unique<CSurfaceParams>();
    second->Setup(kSurfaceNatural, 2, Job().m_points, false);
    second->SetShadingMode(2);
    second->SetShowColours(1);
    // Mode, colours flag and band all differ from what the first surface holds, so each copied
    // value can be told from an untouched one.
    second->AddColourBand(3.5, 0x00123456);
    ASSERT_TRUE(m_list->Add(std::move(second)));
    CSurfaceColorsParameters& page = *Open(2).GetColoursPage();
    // Queues a reply to the question for a surface number. The text is copied into the answer, as
    // the dialog opens only later.
    auto answer = [this](const std::string& text) {
        Answer([text](wxDialog& d) {
            auto& ask = dynamic_cast<CAskQuestion&>(d);
            ask.AnswerCtrl()->ChangeValue(text);
            return static_cast<int>(wxID_OK);
        });
    };
    // Text that is no number, a number no surface has, and an empty reply must each be refused.
    for (const char* bad : {"abc", "7", ""}) {
        m_prompt->Clear();
        answer(bad);
        page.OnCopyFromSurface();
        EXPECT_TRUE(m_prompt->Saw("problem in current section")) << bad;
        // A refused copy leaves the page as it was, still in mode 0.
        EXPECT_EQ(page.m_shadingMode, 0);
    }
    answer("2");
    page.OnCopyFromSurface();
    EXPECT_EQ(page.m_shadingMode, 2);
    EXPECT_EQ(page.m_showColours, 1);
    EXPECT_DOUBLE_EQ(page.m_heights[0], 3.5);
    EXPECT_EQ(page.m_colours[0], 0x00123456u);
}

TEST_F(SurfaceSheetTest, CancelPutsEverythingBack)
{
    const std::vector<std::uint8_t> before = m_list->Serialize();
    // Remembered as an address: after Cancel the list must hold this same object, so pointers kept
    // elsewhere stay good.
    const CSurfaceParams* original = m_list->PeekAt(0);
    struct Run {
        platform::Answer answer;
        // The restoring run has to come first. Yes keeps the added surface, so after it the list
        // would no longer match the bytes taken at the start.
        bool restored;
    } runs[] = {{platform::Answer::No, true}, {platform::Answer::Yes, false}};
    for (const auto& run : runs) {
        CModePropertySheet& sheet = Open(0);
        CSurfPge& surfacePage = *sheet.GetSurfacePage();
        AnswerKind(kSurfaceDesign);
        surfacePage.OnAddSurface();
        surfacePage.Edit(229)->ChangeValue("7.000");
        // Going back to the first surface stores the 7.000 in the new one, so there are changes to
        // undo in more than one surface.
        surfacePage.SurfaceBox()->SetSelection(0);
        surfacePage.OnSelChangeSurface();
        sheet.ShowPage(1);
        CSurfPointSelPge& points = *sheet.GetPointSelectionPage();
        points.OnReset();
        sheet.ShowPage(2);
        CSurfaceColorsParameters& colours = *sheet.GetColoursPage();
        colours.ModeCtrl(3)->SetValue(true);
        // Makes sure that there is something to ask about before Cancel is tried.
        ASSERT_TRUE(m_list->IsModified());

        m_prompt->Script(run.answer);
        sheet.FinishCancel();
        EXPECT_TRUE(m_prompt->Saw("Save the changes made to"));
        if (run.restored) {
            EXPECT_EQ(m_list->Serialize(), before);
            EXPECT_EQ(m_list->GetCount(), 1);
            EXPECT_EQ(m_list->PeekAt(0), original);  // the same object, its values put back
            EXPECT_FALSE(m_list->IsModified());
            // A second Cancel has nothing more to put back.
            m_list->SetModified();
            sheet.FinishCancel();
            EXPECT_EQ(m_list->GetCount(), 1);
            m_list->ClearModified();
        } else {
            // The changes made on the pages are kept: the original surface and the added design
            // one.
            EXPECT_EQ(m_list->GetCount(), 2);
            EXPECT_TRUE(m_list->IsModified());
        }
        // The next round needs a new sheet, as the old one has already been through its Cancel.
        m_sheet.reset();
    }
}

TEST_F(SurfaceSheetTest, ElevationAndAddDialogs)
{
    CSurfaceElevation elevation(m_frame);
    // Row r gets the height 1.5 * r and the colour 0x10 * r, so row 7 is 10.5 and row 3 is 0x30,
    // the values checked after OK.
    for (int r = 0; r < 8; ++r) {
        elevation.m_heightArray.push_back(1.5 * r);
        elevation.m_colourArray.push_back(static_cast<std::uint32_t>(0x10 * r));
    }
    elevation.OnInitDialog();
    AnswerColour(0x00445566);
    elevation.OnColorButton(2);
    Answer([](wxDialog&) { return static_cast<int>(wxID_CANCEL); });
    elevation.OnColorButton(3);  // cancelled: unchanged
    elevation.OnOK();
    ASSERT_EQ(elevation.m_heightArray.size(), 8u);
    EXPECT_DOUBLE_EQ(elevation.m_heightArray[7], 10.5);
    EXPECT_EQ(elevation.m_colourArray[2], 0x00445566u);
    EXPECT_EQ(elevation.m_colourArray[3], 0x30u);

    CSurfaceElevation shortArrays(m_frame);
    // One height too few and no colours at all. The first box then shows 0.000 and not 4.0, so a
    // short array is replaced rather than filled up, and OK leaves eight rows.
    shortArrays.m_heightArray.assign(7, 4.0);
    shortArrays.OnInitDialog();
    EXPECT_EQ(shortArrays.HeightCtrl(0)->GetValue(), "0.000");
    shortArrays.OnOK();
    EXPECT_EQ(shortArrays.m_heightArray.size(), 8u);

    CSurfaceParamsAdd add(m_frame);
    add.TransferDataFromWindow();
    // -1 stands for no kind chosen, which the surface page answers with a message.
    EXPECT_EQ(add.m_kind, -1);
    add.KindCtrl(5)->SetValue(true);
    add.TransferDataFromWindow();
    EXPECT_EQ(add.m_kind, 5);
}

TEST_F(SurfaceSheetTest, CommandsOpenTheSheetOnTheirPage)
{
    RegisterSurfaceDialogCommands();
    ASSERT_TRUE(kit::IsRegistered(surfaceui::kCommandSurfaceParameters));
    ASSERT_TRUE(kit::IsRegistered(surfaceui::kCommandSurfaceColors));
    kit::Context none;
    // With neither frame nor document there is nothing to open the sheet on, so the command is
    // disabled.
    EXPECT_FALSE(kit::IsEnabled(surfaceui::kCommandSurfaceParameters, none));
    kit::Context context;
    context.frame = m_frame;
    context.document = m_document;
    EXPECT_TRUE(kit::IsEnabled(surfaceui::kCommandSurfaceColors, context));
    struct Case {
        int id;
        int page;
    } cases[] = {{surfaceui::kCommandSurfaceParameters, 0}, {surfaceui::kCommandSurfaceColors, 2}};
    for (const auto& tc : cases) {
        int seenPage = -1;
        // Captures by reference, which holds because the answer runs inside kit::Run, while
        // seenPage still exists.
        Answer([&seenPage](wxDialog& d) {
            auto& sheet = dynamic_cast<CModePropertySheet&>(d);
            seenPage = sheet.GetBookCtrl()->GetSelection();
            // Opened on the colours page, the surface page never started.
            if (seenPage == 2) {
                // A page is set up only when it is first shown, so OK from the colours page must
                // also work with a surface page that was never filled.
                EXPECT_FALSE(sheet.GetSurfacePage()->IsInitialised());
            }
            return static_cast<int>(wxID_OK);
        });
        EXPECT_TRUE(kit::Run(tc.id, context));
        EXPECT_EQ(seenPage, tc.page);
    }
    // Command registrations are shared by the whole test program, so they are removed again here.
    kit::Unregister(surfaceui::kCommandSurfaceParameters);
    kit::Unregister(surfaceui::kCommandSurfaceColors);
}

}  // namespace

namespace {

class FakePlanView : public wxView {
public:
    void OnDraw(wxDC*) override {}
};

// Stands in for the link between the surface commands and a plan view. It recognises just the view
// it was given, remembers the surface number set on it and counts the sets and redraws; the
// drawing calls do nothing.
class FakeBinding : public surfaceui::PlanViewBinding {
public:
    explicit FakeBinding(wxView* view) : m_view(view) {}
    bool IsPlanView(wxView* view) const override { return view == m_view; }
    int GetCurrentSurface(wxView*) const override { return current; }
    void SetCurrentSurface(wxView*, int number) override
    {
        current = number;
        ++sets;
    }
    void DrawWorldLine(wxView*, double, double, double, double, std::uint32_t) override {}
    void DrawSegment(wxView*, double, double, double, double) override {}
    void Redraw(wxView*) override { ++redraws; }
    void ZoomExtents(wxView*) override {}
    // Starts at 2 and not at 1, so a command that ignored the view and opened on the first surface
    // would be noticed.
    int current = 2;
    int sets = 0;
    int redraws = 0;

private:
    // Not owned; the view must outlive the time this binding is installed.
    wxView* m_view;
};

TEST_F(SurfaceSheetTest, CommandsFollowThePlanViewsSurface)
{
    // The job itself has only surface 1, so the number 2 reported by the binding needs a surface
    // to refer to.
    auto second = std::make_unique<CSurfaceParams>();
    second->Setup(kSurfaceDesign, 2, Job().m_points, false);
    ASSERT_TRUE(m_list->Add(std::move(second)));
    FakePlanView view;
    // The test keeps its own share so that it can read the counts after the commands have run.
    auto binding = std::make_shared<FakeBinding>(&view);
    surfaceui::SetPlanViewBinding(binding);
    RegisterSurfaceDialogCommands();
    kit::Context context;
    context.frame = m_frame;
    context.document = m_document;
    context.view = &view;
    int shown = -1;
    Answer([&shown](wxDialog& d) {
        auto& sheet = dynamic_cast<CModePropertySheet&>(d);
        shown = sheet.m_surfaceNumber;
        return static_cast<int>(wxID_OK);
    });
    EXPECT_TRUE(kit::Run(surfaceui::kCommandSurfaceParameters, context));
    EXPECT_EQ(shown, 2);
    // After OK the number is set on the view once and the view is redrawn once, although the
    // surface is the same as before.
    EXPECT_EQ(binding->sets, 1);
    EXPECT_EQ(binding->current, 2);
    EXPECT_EQ(binding->redraws, 1);
    EXPECT_EQ(Job().m_nCurrentSurface, 2);
    // The binding points at a view local to this test, so it is taken out before that view goes.
    surfaceui::SetPlanViewBinding(nullptr);
    kit::Unregister(surfaceui::kCommandSurfaceParameters);
    kit::Unregister(surfaceui::kCommandSurfaceColors);
}

}  // namespace

namespace {

TEST_F(SurfaceSheetTest, AddRefusesBeyondTheLastSurfaceNumber)
{
    auto last = std::make_unique<CSurfaceParams>();
    // The list holds only two surfaces, but the highest number is 99. The limit is therefore on
    // the next number, which would be 100, and not on how many surfaces there are.
    last->Setup(kSurfaceNatural, 99, Job().m_points, false);
    ASSERT_TRUE(m_list->Add(std::move(last)));
    CSurfPge& page = *Open(0).GetSurfacePage();
    AnswerKind(kSurfaceDesign);
    page.OnAddSurface();
    EXPECT_TRUE(m_prompt->Saw("can only have 99 surfaces"));
    EXPECT_EQ(m_list->GetCount(), 2);
    // The box must not show a surface that the list has refused.
    EXPECT_EQ(page.SurfaceBox()->GetCount(), 2u);
}

}  // namespace
