// The "Export to Tillvane" dialog driven in its modal loop: the surface
// chosen by its entry, the options, and a Trimble FL2 job without its master
// bench ending the dialog as cancelled.
#include "tests/ui/UiTestSupport.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/wx.h>

#include <filesystem>
#include <memory>

#include "coords/GeoidSettings.h"
#include "document/BrantlowDoc.h"
#include "export/ui/ExportTillvane.h"
#include "export/ui/ExportTillvaneMultiSurface.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/SharedDialogs.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "tests/ui/TempJobFolder.h"

using coords::kGeoidTrimbleFl2;
using exportui::TillvaneDefaultFileName;
using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;
using surface::kSurfaceDesign;

namespace {

// Each test opens a new job, adds the surfaces or points it needs and runs a Tillvane export
// dialog modally. A lambda queued with CallAfter before DoModal acts as the user once the modal
// loop is running, and the dialog's public members are read after it returns. One geoid context is
// handed to the single-surface dialogs, which fill it in, so a test can look there for the master
// bench and zone. The prompt records what the user was told.
class TillvaneDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.Make("tillvane-ui"));
        m_dir = m_jobs.Dir();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        surface::RegisterSurfaceJobParts();
        const std::string path = m_dir + "/job.qrvdat";
        ASSERT_TRUE(CBrantlowDoc::CreateJobFile(path));
        m_doc = std::make_unique<CBrantlowDoc>();
        ASSERT_TRUE(m_doc->OnOpenDocument(path));
        // Whatever was said while the job was opened is dropped, so a later look at the prompt
        // finds the dialog's own messages.
        m_prompt->Clear();
    }
    void TearDown() override
    {
        // The job is let go first, while its prompt and settings still stand, and its folder is
        // removed last.
        m_doc.reset();
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }
    uitest::TempJobFolder m_jobs;
    std::string m_dir;
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
    std::unique_ptr<CBrantlowDoc> m_doc;
    exportfmt::TillvaneGeoContext m_geo;
};

TEST_F(TillvaneDialogTest, TheChosenEntryGivesItsSurfaceAndTheOptionsStartUnticked)
{
    m_doc->AddPoint("0", 1, 0, 0, 1, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    CSurfaceParamsList* list = surface::GetSurfaceList(*m_doc);
    ASSERT_NE(list, nullptr);
    for (int n : {2, 3}) {
        auto s = std::make_unique<CSurfaceParams>();
        // The surface is set up with its number and the job's points before it joins the list; the
        // move then hands its ownership over.
        s->Setup(kSurfaceDesign, static_cast<std::uint16_t>(n), m_doc->m_points, false);
        ASSERT_TRUE(list->Add(std::move(s)));
    }
    // Builds the entry as the combo box shows it, the name followed by the kind in brackets.
    // Surface 3 is taken, the later of the two added, so a dialog that kept to the first design
    // would fail.
    const std::string second =
        list->FindByNumber(3)->GetName() + " (" + list->FindByNumber(3)->GetKindName() + ")";
    CExportTillvane dialog(m_doc.get(), m_geo, nullptr);
    bool unticked = false;
    // DoModal blocks, so the user's part has to be queued before it.
    dialog.CallAfter([&] {
        uitest::Pump();
        // The boxes are read before anything is touched, since the strings box is ticked further
        // down.
        unticked = !dynamic_cast<wxCheckBox*>(dialog.FindWindow(CExportTillvane::IDC_STRINGS))
                        ->GetValue() &&
                   !dynamic_cast<wxCheckBox*>(dialog.FindWindow(CExportTillvane::IDC_NULL_DESIGN))
                        ->GetValue() &&
                   !dynamic_cast<wxCheckBox*>(dialog.FindWindow(CExportTillvane::IDC_INTERPOLATE))
                        ->GetValue();
        // The entry is set as text, and the dialog has to turn that text back into the number 3.
        dynamic_cast<wxComboBox*>(dialog.FindWindow(CExportTillvane::IDC_SURFACE))
            ->SetValue(wxString::FromUTF8(second));
        // Setting a check box from code sends no click event, so the dialog must read the box
        // itself for m_Strings to become true.
        dynamic_cast<wxCheckBox*>(dialog.FindWindow(CExportTillvane::IDC_STRINGS))->SetValue(true);
        dialog.Raise();
        uitest::Pump(std::chrono::milliseconds(400));
        uitest::SaveScreenshot("ExportTillvane");
        // A click made by hand: ProcessEvent runs the OK handler at once, before this lambda
        // returns.
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(dialog.FindWindow(wxID_OK));
        dialog.FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);
    EXPECT_TRUE(unticked);
    EXPECT_EQ(dialog.m_SurfaceNumber, 3);
    EXPECT_TRUE(dialog.m_Strings);
    // An extension is replaced by .brantlow, while a path without one comes back unchanged.
    EXPECT_EQ(TillvaneDefaultFileName("/data/Job.qrvdat"), "/data/Job.brantlow");
    EXPECT_EQ(TillvaneDefaultFileName("/data/job"), "/data/job");
}

TEST_F(TillvaneDialogTest, ATrimbleJobWithoutItsMasterBenchEndsCancelled)
{
    // The settings go into the job's storage before the dialog is built, because the dialog takes
    // them from the job. The 55 stored here is expected again as m_UtmZone.
    ASSERT_TRUE(
        WriteGeoidSettings(m_doc->GetJobStorage(), kGeoidTrimbleFl2, 55, 0, "", 55, 0, 0, 0, 0));
    // A lone "grd" point leaves the job without a master bench.
    m_doc->AddPoint("0", 1, 0, 0, 1, "grd", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    CExportTillvane dialog(m_doc.get(), m_geo, nullptr);
    // Nothing is queued to close this dialog, so it has to end by itself; otherwise the test would
    // hang here.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL_RESULT);
    EXPECT_TRUE(m_prompt->Saw("We need a MB point to do a conversion from Trimble Pickup."));

    // The spaces and small letters are deliberate: " mb " must still be found as the master bench.
    m_doc->AddPoint("0", 2, 12.5, 7.5, 1, " mb ", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    CExportTillvane again(m_doc.get(), m_geo, nullptr);
    // With a bench present the dialog stays open, so this time it has to be closed from inside its
    // loop.
    again.CallAfter([&] { again.EndModal(wxID_CANCEL); });
    again.DoModal();
    // The dialog was cancelled, so these values must have been filled in without OK being pressed.
    EXPECT_DOUBLE_EQ(m_geo.m_MasterBenchX, 12.5);
    EXPECT_EQ(m_geo.m_UtmZone, 55);
}

}  // namespace

namespace {

TEST_F(TillvaneDialogTest, TheMultiSurfaceDialogGivesTheChosenDesignsInListOrder)
{
    CSurfaceParamsList* list = surface::GetSurfaceList(*m_doc);
    ASSERT_NE(list, nullptr);
    for (int n : {2, 3, 4, 5}) {
        auto s = std::make_unique<CSurfaceParams>();
        s->Setup(kSurfaceDesign, static_cast<std::uint16_t>(n), m_doc->m_points, false);
        ASSERT_TRUE(list->Add(std::move(s)));
    }
    // The label as the dialog's lists show it. The number must be in the list, as the lookup's
    // result is used unchecked.
    auto entry = [&](int n) {
        return list->FindByNumber(n)->GetName() + " (" + list->FindByNumber(n)->GetKindName() + ")";
    };
    // Four designs were added, so a count of five proves that the job already had a surface. The
    // test takes the one at position 0 as the natural surface.
    ASSERT_GE(list->GetCount(), 5);
    CExportTillvaneMultiSurface dialog(m_doc.get(), nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Export to Tillvane");
    bool unticked = false;
    dialog.CallAfter([&] {
        uitest::Pump();
        unticked =
            !dynamic_cast<wxCheckBox*>(dialog.FindWindow(CExportTillvaneMultiSurface::IDC_STRINGS))
                 ->GetValue() &&
            !dynamic_cast<wxCheckBox*>(
                 dialog.FindWindow(CExportTillvaneMultiSurface::IDC_NULL_DESIGN))
                 ->GetValue();
        auto* natural =
            dynamic_cast<wxComboBox*>(dialog.FindWindow(CExportTillvaneMultiSurface::IDC_SURFACE));
        // Selects an existing entry by its text, so the label has to match one in the box exactly.
        natural->SetStringSelection(wxString::FromUTF8(entry(list->PeekAt(0)->GetNumber())));
        auto* designs =
            dynamic_cast<wxListBox*>(dialog.FindWindow(CExportTillvaneMultiSurface::IDC_DESIGNS));
        // The fourth entry, then the second: the list's order counts, not the order of choosing.
        designs->SetSelection(3);
        // The earlier selection stays, as the list box takes several at once.
        designs->SetSelection(1);
        dynamic_cast<wxCheckBox*>(dialog.FindWindow(CExportTillvaneMultiSurface::IDC_INTERPOLATE))
            ->SetValue(true);
        uitest::Pump(std::chrono::milliseconds(300));
        uitest::SaveScreenshot("ExportTillvaneMultiSurface");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(dialog.FindWindow(wxID_OK));
        dialog.FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);
    EXPECT_TRUE(unticked);
    EXPECT_EQ(dialog.m_SurfaceNumber, list->PeekAt(0)->GetNumber());
    // Rows 3 and 1 were selected in that order and come back as list positions 1 and 3, which also
    // shows that a row of the box is a position in the surface list.
    EXPECT_EQ(dialog.m_DesignSurfaces,
              (std::vector<unsigned>{static_cast<unsigned>(list->PeekAt(1)->GetNumber()),
                                     static_cast<unsigned>(list->PeekAt(3)->GetNumber())}));
    EXPECT_EQ(dialog.m_InterpolateNatural, 1);
    // This box was left alone, so it checks that ticking the interpolation did not carry over to
    // its neighbour.
    EXPECT_EQ(dialog.m_NullDesignToNatural, 0);
    EXPECT_FALSE(dialog.m_Strings);
}

}  // namespace
