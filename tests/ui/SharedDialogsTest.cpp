/*
 * Drives the shared question, range, unit and options dialogs and checks what they show on
 * opening, what OK stores and which input they refuse. Some tests run a dialog in its modal loop
 * and act on it through calls queued with CallAfter; others call OnInitDialog and OnOK directly,
 * with no loop at all. Results are read from the dialog's members, the job document or settings
 * held in memory, and messages from a prompt that records them. Fields must be filled by the
 * opening step before a test changes them.
 */
#include "tests/ui/UiTestSupport.h"

#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/SharedDialogs.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

namespace {

// Puts settings in memory and a recording prompt in place for each test, so that stored values and
// message counts start empty. The frame serves as parent for the dialogs.
class SharedDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings in force before the test are remembered and put back in TearDown, so later
        // tests find what was there.
        m_previous = platform::CurrentSettingsPtr();
        m_settings = std::make_shared<platform::MemorySettings>();
        platform::SetCurrentSettings(m_settings);
        m_frame = new wxFrame(nullptr, wxID_ANY, "dialogs");
        m_frame->Show();
    }
    void TearDown() override
    {
        platform::SetCurrentSettings(m_previous);
        m_frame->Destroy();
        // Destroy on a top-level window only marks it for deletion; wx deletes it once events are
        // processed, so the loop is pumped before the next test starts.
        uitest::Pump();
    }
    std::shared_ptr<platform::Settings> m_previous;
    std::shared_ptr<platform::MemorySettings> m_settings;
    platform::ScopedPrompt m_prompt;
    // Not owned through a smart pointer: wx frees the frame after Destroy, and deleting it here
    // would free it twice.
    wxFrame* m_frame = nullptr;
};

// Runs the same box twice. Typed text reaches m_strAnswer only through OK: leaving by Escape keeps
// "Design" although "Natural" was typed, and the second run takes over "No".
TEST_F(SharedDialogsTest, AskQuestionShowsTheMembersAndEscapeKeepsThePresetAnswer)
{
    CAskQuestion ask(m_frame);
    ask.m_strQuestion = "Which surface?";
    ask.m_strQuestion2 = "natural or design";
    ask.m_strAnswer = "Design";
    // Lets the call queued inside the first run know that this run is over.
    bool escaped = false;
    ask.CallAfter([&] {
        EXPECT_EQ(ask.QuestionCtrl()->GetLabel(), "Which surface?");
        EXPECT_EQ(ask.AnswerCtrl()->GetValue(), "Design");
        ask.AnswerCtrl()->SetValue("Natural");
        // The Escape key, though the box has no Cancel button.
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        // The event is made by hand, so it has to name the control it would have come from.
        escape.SetEventObject(ask.AnswerCtrl());
        ask.ProcessWindowEvent(escape);
        // Still open: ended as OK, so that the check below fails.
        ask.CallAfter([&] {
            // If this call is handled only once the second DoModal is running, IsModal is true
            // again; the flag then keeps it from ending that run.
            if (ask.IsModal() && !escaped) ask.EndModal(wxID_OK);
        });
    });
    EXPECT_EQ(ask.DoModal(), IDCANCEL_RESULT);
    escaped = true;
    EXPECT_EQ(ask.m_strAnswer, "Design");

    ask.CallAfter([&] {
        ask.AnswerCtrl()->SetValue("No");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(ask.FindWindow(wxID_OK));
        ask.FindWindow(wxID_OK)->ProcessWindowEvent(ok);
    });
    EXPECT_EQ(ask.DoModal(), IDOK_RESULT);
    EXPECT_EQ(ask.m_strAnswer, "No");
}

// Checks the numbers without a modal loop by calling the transfer step directly, once for each row
// of the table.
TEST_F(SharedDialogsTest, AllOrRangeChecksBothNumbers)
{
    CAllOrRangeDlg dlg(m_frame);
    EXPECT_EQ(dlg.m_nChoice, -1);
    // Fills the controls from the members, as opening the box would; the checks that follow read
    // those controls.
    dlg.InitDialog();
    EXPECT_TRUE(dlg.AllCtrl()->GetValue());
    EXPECT_EQ(dlg.MinCtrl()->GetValue(), "1");
    // Enter takes the choice (All Points has the focus when the box opens).
    EXPECT_EQ(dlg.GetDefaultItem(), dlg.FindWindow(wxID_OK));
    struct Case {
        bool range;
        const char* min;
        const char* max;
        bool ok;
    };
    // The first row is refused although All is chosen, so the numbers are checked with either
    // choice. The largest number taken is 99999999, and 100000000 is one too many. The last row
    // passes with a minimum above its maximum.
    const Case cases[] = {
        {false, "0", "5", false},         {false, "1", "5", true}, {true, "10", "20", true},
        {true, "10", "100000000", false}, {true, "x", "3", false}, {true, "99999999", "1", true},
    };
    for (const Case& c : cases) {
        (c.range ? dlg.RangeCtrl() : dlg.AllCtrl())->SetValue(true);
        dlg.MinCtrl()->ChangeValue(c.min);
        dlg.MaxCtrl()->ChangeValue(c.max);
        // Cleared for each row, so that the count below is that row's own: one message when
        // refused, none when taken.
        m_prompt->Clear();
        EXPECT_EQ(dlg.TransferDataFromWindow(), c.ok) << c.min << " " << c.max;
        EXPECT_EQ(m_prompt->Count(), c.ok ? 0u : 1u);
        if (c.ok) {
            // The members are compared only for accepted rows; the test makes no claim about them
            // after a refusal.
            EXPECT_EQ(dlg.m_nChoice, c.range ? 1 : 0);
            EXPECT_EQ(dlg.m_nMin, std::atoi(c.min));
            EXPECT_EQ(dlg.m_nMax, std::atoi(c.max));
        }
    }
}

TEST_F(SharedDialogsTest, AllOrRangeModalClosesOnlyWithGoodNumbers)
{
    CAllOrRangeDlg dlg(m_frame);
    // It says what it is for: the caption and a line above the choice.
    EXPECT_EQ(dlg.GetTitle(), "Select Points to Import");
    bool explained = false;
    // The explaining line is searched for among the children by type and opening words, so its
    // position in the box may change.
    for (wxWindow* child : dlg.GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            explained = explained || text->GetLabel().StartsWith("Import every point");
    EXPECT_TRUE(explained);
    dlg.CallAfter([&] {
        dlg.MinCtrl()->ChangeValue("0");
        dlg.OnOK();  // stays open with the message
        EXPECT_TRUE(dlg.IsModal());
        // The box is still in the same modal session after the refused 0, so the corrected input
        // can be given and confirmed at once.
        dlg.RangeCtrl()->SetValue(true);
        dlg.MinCtrl()->ChangeValue("4");
        dlg.MaxCtrl()->ChangeValue("9");
        dlg.OnOK();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK_RESULT);
    EXPECT_EQ(dlg.m_nChoice, 1);
    EXPECT_EQ(dlg.m_nMin, 4);
    EXPECT_EQ(dlg.m_nMax, 9);
    EXPECT_TRUE(
        m_prompt->Saw("The minimum point number must be a whole number from 1 to 99999999."));
}

// Changes a job from feet to survey feet and checks that one choice sets all three unit fields of
// the document, while the XML unit stays a result of the dialog.
TEST_F(SharedDialogsTest, SetUnitsShowsAndSetsTheJobUnits)
{
    CBrantlowDoc doc;
    doc.m_nLengthUnit = doc.m_nLengthUnit2 = doc.m_nLengthUnit3 = 1;
    CSetUnits units(&doc, m_frame);
    units.OnInitDialog();
    EXPECT_EQ(units.XmlCtrl()->GetStringSelection(), "feet");
    EXPECT_EQ(units.JobCtrl()->GetStringSelection(), "feet");
    ASSERT_EQ(units.JobCtrl()->GetCount(), 3u);
    // The list position is not the unit code: survey feet is entry 2 but is stored as 4.
    EXPECT_EQ(units.JobCtrl()->GetString(2), "survey feet");
    units.JobCtrl()->SetStringSelection("survey feet");
    units.XmlCtrl()->SetStringSelection("meters");
    units.OnOK();
    EXPECT_EQ(units.m_nJobUnits, 4);
    EXPECT_EQ(units.m_nXmlUnits, 0);
    EXPECT_EQ(doc.m_nLengthUnit, 4);
    EXPECT_EQ(doc.m_nLengthUnit2, 4);
    EXPECT_EQ(doc.m_nLengthUnit3, 4);
    // The choice goes into the document only; this settings entry must not appear as a side
    // effect.
    EXPECT_FALSE(m_settings->HasValue("MODES", "DISTANCE"));
    // A text that names no known unit gives -1, which cannot be mistaken for 0, the code for
    // meters.
    EXPECT_EQ(CSetUnits::UnitOfText("yards"), -1);
}

TEST_F(SharedDialogsTest, OptionsRoundTripThroughTheSettings)
{
    struct Case {
        int type;
        int zone;
        bool north;
        const char* planeEntry;  // prefix to pick, null for none
        // The value expected under "UtmSouth": 1 in the rows that pick North and 0 in those that
        // pick South. Go by these numbers and not by the entry's name.
        int storedSouth;
        const char* storedPlane;
    };
    const Case cases[] = {
        {0, 55, false, nullptr, 0, ""},
        {0, 15, true, nullptr, 1, ""},
        {1, 12, true, "0101", 1, "0101  Alabama, East"},
        {1, 12, false, "4203", 0, "4203  Texas, Central"},
        {2, 3, false, nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        // Removes what the previous row stored, so that each value read below was written by this
        // row's OK.
        m_settings->DeleteSection("TrimbleGPS");
        {
            COptions options(m_frame);
            options.OnInitDialog();
            EXPECT_EQ(options.ZoneCtrl()->GetCount(), 138u);
            options.TypeCtrl(c.type)->SetValue(true);
            // The zone is filled in for every type, and the check below expects it to be stored
            // even when the type is not 0.
            options.UtmZoneCtrl()->ChangeValue(wxString::Format("%d", c.zone));
            (c.north ? options.NorthCtrl() : options.SouthCtrl())->SetValue(true);
            if (c.planeEntry) {
                // Finds the entry by its leading code, so the test does not depend on list
                // positions. What is stored is the full entry: "4203" picks and stores "4203
                // Texas, Central".
                for (unsigned i = 0; i < options.ZoneCtrl()->GetCount(); ++i)
                    if (options.ZoneCtrl()->GetString(i).StartsWith(c.planeEntry))
                        options.ZoneCtrl()->SetSelection(i);
            }
            ASSERT_TRUE(options.OnOK());
        }
        // The fallback -1 is expected by no row, so a missing entry fails the comparison.
        EXPECT_EQ(m_settings->GetInt("TrimbleGPS", "GeographicType", -1), c.type);
        EXPECT_EQ(m_settings->GetInt("TrimbleGPS", "UtmZone", -1), c.zone);
        EXPECT_EQ(m_settings->GetInt("TrimbleGPS", "UtmSouth", -1), c.storedSouth);
        EXPECT_EQ(m_settings->GetString("TrimbleGPS", "StatePlane", ""), c.storedPlane);

        // Opening again shows what was stored.
        COptions again(m_frame);
        again.OnInitDialog();
        EXPECT_EQ(again.m_nGeographicType, c.type);
        EXPECT_TRUE(again.TypeCtrl(c.type)->GetValue());
        EXPECT_EQ(again.UtmZoneCtrl()->GetValue(), wxString::Format("%d", c.zone));
        EXPECT_EQ(again.NorthCtrl()->GetValue(), c.north);
        if (*c.storedPlane) {
            EXPECT_EQ(again.ZoneCtrl()->GetStringSelection(), c.storedPlane);
        }
    }
}

// A missing state plane zone only brings a message: OK still succeeds and stores the type and the
// UTM zone. A bad UTM zone with type 0 makes OK fail.
TEST_F(SharedDialogsTest, OptionsWithoutAZoneTellAndStoreTheRest)
{
    COptions options(m_frame);
    options.OnInitDialog();
    options.TypeCtrl(1)->SetValue(true);
    options.UtmZoneCtrl()->ChangeValue("17");
    EXPECT_TRUE(options.OnOK());
    EXPECT_TRUE(m_prompt->Saw("No State Grid Zone selected in state plane combo box"));
    EXPECT_EQ(m_settings->GetInt("TrimbleGPS", "GeographicType", -1), 1);
    EXPECT_EQ(m_settings->GetInt("TrimbleGPS", "UtmZone", -1), 17);
    EXPECT_FALSE(m_settings->HasValue("TrimbleGPS", "StatePlane"));

    // For UTM positions a zone that is no zone keeps the dialog open and
    // writes nothing.
    m_settings->DeleteSection("TrimbleGPS");
    // The same dialog can be used again because OnOK was called outside a modal loop and closed
    // nothing.
    options.TypeCtrl(0)->SetValue(true);
    // One text that is no number, and the two values just outside the range of 1 to 60.
    for (const char* bad : {"abc", "0", "61"}) {
        options.UtmZoneCtrl()->ChangeValue(bad);
        EXPECT_FALSE(options.OnOK()) << bad;
        EXPECT_FALSE(m_settings->HasValue("TrimbleGPS", "UtmZone")) << bad;
    }
    EXPECT_EQ(m_prompt->LastText(), "The UTM zone must be a whole number from 1 to 60.");
}

TEST_F(SharedDialogsTest, OptionsOpenWithAZoneTheirOkTakes)
{
    // Nothing kept: the coordinate dialogs' own default. A zone chosen last
    // in a coordinate dialog: that one, with its hemisphere.
    struct Case {
        int lastZone;  // 0: none kept
        bool lastNorth;
        const char* shown;
        bool north;
    } cases[] = {{0, false, "55", false}, {15, true, "15", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // The first row's OK leaves its zone under TrimbleGPS, so both sections are emptied to let
        // each row start with only what it sets itself.
        m_settings->DeleteSection("TrimbleGPS");
        m_settings->DeleteSection("Coordinates");
        if (c.lastZone) {
            m_settings->SetInt("Coordinates", "System", 0);
            m_settings->SetInt("Coordinates", "UtmZone", c.lastZone);
            m_settings->SetInt("Coordinates", "Northern", c.lastNorth ? 1 : 0);
        }
        COptions options(m_frame);
        options.OnInitDialog();
        EXPECT_TRUE(options.TypeCtrl(0)->GetValue());
        EXPECT_EQ(options.UtmZoneCtrl()->GetValue(), c.shown);
        EXPECT_EQ(options.NorthCtrl()->GetValue(), c.north);
        m_prompt->Clear();
        // OK is given with the fields untouched: the zone offered on opening must pass the
        // dialog's own check without a message.
        EXPECT_TRUE(options.OnOK()) << m_prompt->LastText();
        EXPECT_EQ(m_prompt->Count(), 0u) << m_prompt->LastText();
        EXPECT_EQ(m_settings->GetInt("TrimbleGPS", "UtmZone", -1), std::atoi(c.shown));
    }
}

// Calls the handler directly, without clicking a button. Type 0 leaves the UTM zone usable and the
// state plane list disabled, type 1 enables the list and disables the hemisphere choice, and type
// 2 disables both.
TEST_F(SharedDialogsTest, OptionsRadioButtonsEnableTheirFields)
{
    COptions options(m_frame);
    options.OnInitDialog();
    options.OnGeographicType(0);
    EXPECT_FALSE(options.ZoneCtrl()->IsEnabled());
    EXPECT_TRUE(options.UtmZoneCtrl()->IsEnabled());
    options.OnGeographicType(1);
    EXPECT_TRUE(options.ZoneCtrl()->IsEnabled());
    EXPECT_FALSE(options.SouthCtrl()->IsEnabled());
    options.OnGeographicType(2);
    EXPECT_FALSE(options.ZoneCtrl()->IsEnabled());
    EXPECT_FALSE(options.NorthCtrl()->IsEnabled());
}

}  // namespace
