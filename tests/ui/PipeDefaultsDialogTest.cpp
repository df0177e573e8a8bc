// The "Pipe Defaults" dialog for real under Xvfb: what it shows with no
// settings, OK storing every value and tick, "null" and empty boxes, Cancel,
// depths out of order refused, and the ribbon's Defaults command opening it
// for a job.
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <functional>
#include <memory>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "pipes/Pipe.h"
#include "pipes/PipeDefaults.h"
#include "pipes/ui/PipeCommands.h"
#include "pipes/ui/PipeDefaultsDlg.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/CommandRegistry.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/TempJobFolder.h"

namespace {

using pipes::PipeFlag;
using pipes::PipeValue;
using pipesui::CPipeDefaults;

class PipeDefaultsDialogTest : public ::testing::Test {
protected:
    // Fresh in-memory settings for each test, so the PIPES section starts empty. The tests that
    // count the stored names or expect none depend on that.
    void SetUp() override
    {
        m_settings = std::make_shared<platform::MemorySettings>();
        platform::SetCurrentSettings(m_settings);
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
    }
    // Clears the process-wide prompt and settings so that the next test does not meet this one's,
    // then handles events still queued.
    void TearDown() override
    {
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        uitest::Pump();
    }

    // Runs the dialog modally; `drive` works it and ends it.
    int Run(CPipeDefaults& dialog, std::function<void()> drive)
    {
        // Queued before ShowModal because that call blocks; the modal loop then runs it. The
        // dialog can be captured by reference, as it outlives the loop, while `drive` is copied.
        wxTheApp->CallAfter([&dialog, drive] {
            uitest::Pump();
            drive();
            // If `drive` leaves the dialog open, it is ended with wxID_ABORT, so a test fails on
            // its result instead of hanging. After an accepted OK or a Cancel the dialog is no
            // longer modal and this is skipped.
            if (dialog.IsModal()) dialog.EndModal(wxID_ABORT);
        });
        return dialog.ShowModal();
    }
    // Kind is 0 for a main, 1 for a submain and 2 for a lateral. The box must exist: Edit gives
    // null for a main's offset.
    static std::string Text(CPipeDefaults& d, PipeValue key, int kind)
    {
        return d.Edit(key, kind)->GetValue().utf8_string();
    }
    // ChangeValue sets the text without sending a text event, so what is typed reaches the
    // settings only through OK.
    static void Type(CPipeDefaults& d, PipeValue key, int kind, const std::string& text)
    {
        d.Edit(key, kind)->ChangeValue(wxString::FromUTF8(text));
    }
    // The default "(none)" tells a key that was never written from one stored as empty text.
    std::string Stored(const std::string& key) const
    {
        return m_settings->GetString("PIPES", key, "(none)");
    }

    std::shared_ptr<platform::MemorySettings> m_settings;
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
};

TEST_F(PipeDefaultsDialogTest, WithoutSettingsItShowsTheDefaultsAndOkStoresThemAll)
{
    CPipeDefaults dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Pipe Defaults");
    // A main has no offset row.
    EXPECT_EQ(dialog.Edit(PipeValue::Offset, 0), nullptr);
    EXPECT_EQ(dialog.Tick(PipeFlag::Offset, 0), nullptr);
    EXPECT_NE(dialog.FindWindow(1163), nullptr);
    EXPECT_NE(dialog.FindWindow(1171), nullptr);
    const int result = Run(dialog, [&] {
        EXPECT_EQ(Text(dialog, PipeValue::MinDepth, 0), "0.100");
        EXPECT_EQ(Text(dialog, PipeValue::IdealDepth, 0), "0.200");
        EXPECT_EQ(Text(dialog, PipeValue::MaxDepth, 0), "0.300");
        EXPECT_EQ(Text(dialog, PipeValue::MinDepth, 2), "0.100");
        EXPECT_EQ(Text(dialog, PipeValue::IdealDepth, 2), "0.300");
        // The lateral's maximum starts at 0.100, under its ideal of 0.300. OK still passes here
        // because the maximum is not ticked; the test of depths out of order ticks it and is
        // refused.
        EXPECT_EQ(Text(dialog, PipeValue::MaxDepth, 2), "0.100");
        EXPECT_EQ(Text(dialog, PipeValue::MinGrade, 1), "0.030");
        EXPECT_EQ(Text(dialog, PipeValue::Width, 1), "10.000");
        EXPECT_EQ(Text(dialog, PipeValue::Offset, 2), "0.000");
        for (int kind = 0; kind < 3; ++kind)
            for (int k = 0; k < pipes::kPipeKeyCount; ++k)
                if (wxCheckBox* tick = dialog.Tick(static_cast<PipeFlag>(k), kind))
                    EXPECT_EQ(tick->GetValue(), static_cast<PipeFlag>(k) == PipeFlag::MinGrade)
                        << kind << " " << k;
        EXPECT_TRUE(
            uitest::SaveWindowShot(&dialog, "pipe-defaults", std::chrono::milliseconds(200)));
        uitest::Press(dialog, wxID_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    // Eight values and eight ticks for three kinds make 48, less the offset value and the offset
    // tick that a main lacks.
    EXPECT_EQ(m_settings->ValueNames("PIPES").size(), 46u);
    EXPECT_EQ(Stored("LATERAL_MAXDEPTH"), "0.100");
    EXPECT_EQ(Stored("MAIN_SMOOTH"), "10.000");
    // The default of -1 keeps a missing key apart from a stored 0 or 1.
    EXPECT_EQ(m_settings->GetInt("PIPES", "MAIN_CHECKMINGRADE", -1), 1);
    EXPECT_EQ(m_settings->GetInt("PIPES", "SUBMAIN_CHECKMINGRADE", -1), 1);
    EXPECT_EQ(m_settings->GetInt("PIPES", "LATERAL_CHECKMINGRADE", -1), 1);
    // The drainage-width ticks of 10 showed unticked and are stored so.
    for (const char* key : {"MAIN_CHECKWIDTH", "SUBMAIN_CHECKWIDTH", "LATERAL_CHECKWIDTH"})
        EXPECT_EQ(m_settings->GetInt("PIPES", key, -1), 0) << key;
    EXPECT_EQ(m_prompt->MessageCount(), 0u);
}

TEST_F(PipeDefaultsDialogTest, TypedValuesTicksNullAndEmptyBoxes)
{
    // Stored before the dialog is made, so that it has something to load: "25.5" comes up as
    // "25.500".
    m_settings->SetString("PIPES", "SUBMAIN_SMOOTH", "25.5");
    m_settings->SetInt("PIPES", "SUBMAIN_CHECKSMOOTH", 1);
    CPipeDefaults dialog(nullptr);
    const int result = Run(dialog, [&] {
        EXPECT_EQ(Text(dialog, PipeValue::Smooth, 1), "25.500");
        EXPECT_TRUE(dialog.Tick(PipeFlag::Smooth, 1)->GetValue());
        // Stored with three decimals, so 0.12345 becomes "0.123".
        Type(dialog, PipeValue::MinGrade, 0, "0.12345");
        // The word is taken in any mix of case. It is stored as the number 1000000000000000.000,
        // which IsNoValue recognises and which a new dialog shows as "null" again.
        Type(dialog, PipeValue::MaxGrade, 2, "nULL");
        // An empty box is stored as 0.000, unlike "null", which means no value.
        Type(dialog, PipeValue::Offset, 1, "");
        dialog.Tick(PipeFlag::MaxGrade, 2)->SetValue(true);
        // The setting began as 1, so OK has to write a 0 over it; leaving the key alone would keep
        // the tick on.
        dialog.Tick(PipeFlag::Smooth, 1)->SetValue(false);
        dialog.Tick(PipeFlag::Width, 0)->SetValue(true);
        uitest::Press(dialog, wxID_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(Stored("MAIN_MINGRADE"), "0.123");
    EXPECT_EQ(Stored("LATERAL_MAXGRADE"), "1000000000000000.000");
    EXPECT_EQ(Stored("SUBMAIN_OFFSET"), "0.000");
    EXPECT_EQ(Stored("SUBMAIN_SMOOTH"), "25.500");
    EXPECT_EQ(m_settings->GetInt("PIPES", "LATERAL_CHECKMAXGRADE", -1), 1);
    EXPECT_EQ(m_settings->GetInt("PIPES", "SUBMAIN_CHECKSMOOTH", -1), 0);
    EXPECT_EQ(m_settings->GetInt("PIPES", "MAIN_CHECKWIDTH", -1), 1);

    // A lateral then has its maximum grade on and unset.
    pipes::CPipe lateral;
    // The kind is set first because it decides which stored defaults apply, here the LATERAL ones.
    lateral.kind = pipes::CPipe::kLateral;
    lateral.ApplyAllDefaults();
    EXPECT_TRUE(lateral.maxGradeOn);
    EXPECT_TRUE(pipes::IsNoValue(lateral.maxGrade));

    // The dialog shows the stored values again; "null" for no value.
    CPipeDefaults again(nullptr);
    Run(again, [&] {
        EXPECT_EQ(Text(again, PipeValue::MaxGrade, 2), "null");
        EXPECT_EQ(Text(again, PipeValue::MinGrade, 0), "0.123");
        uitest::Press(again, wxID_CANCEL);
    });
}

TEST_F(PipeDefaultsDialogTest, CancelWritesNothing)
{
    CPipeDefaults dialog(nullptr);
    const int result = Run(dialog, [&] {
        // A ticked minimum of 0.5 lies above the main's ideal of 0.200. Cancel closes the dialog
        // all the same and drops both changes.
        Type(dialog, PipeValue::MinDepth, 0, "0.5");
        dialog.Tick(PipeFlag::MinDepth, 0)->SetValue(true);
        uitest::Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    // An empty section also shows that opening the dialog writes no defaults of its own.
    EXPECT_TRUE(m_settings->ValueNames("PIPES").empty());
}

TEST_F(PipeDefaultsDialogTest, DepthsOutOfOrderAreRefusedUntilPutRight)
{
    CPipeDefaults dialog(nullptr);
    const int result = Run(dialog, [&] {
        // The lateral's maximum below its ideal depth, ticked.
        Type(dialog, PipeValue::MaxDepth, 2, "0.1");
        // The box already held 0.100, so it is the tick that brings the maximum into the check
        // against the ideal of 0.300.
        dialog.Tick(PipeFlag::MaxDepth, 2)->SetValue(true);
        uitest::Press(dialog, wxID_OK);
        // A refused OK leaves the dialog open, so the same run can correct the value and press OK
        // again.
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_TRUE(
            m_prompt->Saw("The Lateral depths must hold Min Depth <= Ideal Depth <= Max Depth."));
        // The check comes before any storing: not even the main's and submain's values, which are
        // in order, have been written.
        EXPECT_TRUE(m_settings->ValueNames("PIPES").empty());
        // Minimum, ideal and maximum are now all 0.1, and equal depths are accepted.
        Type(dialog, PipeValue::IdealDepth, 2, "0.1");
        uitest::Press(dialog, wxID_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(Stored("LATERAL_IDEALDEPTH"), "0.100");
    EXPECT_EQ(Stored("LATERAL_MAXDEPTH"), "0.100");
}

TEST_F(PipeDefaultsDialogTest, TheDefaultsCommandOpensItForAJob)
{
    pipesui::RegisterPipeCommands();
    // Without a document in the context the command is disabled; the same question is asked again
    // below with a job.
    EXPECT_FALSE(kit::IsEnabled(pipesui::kCommandPipeDefaults, kit::Context{}));
    // Declared before the document, so the folder is destroyed after it.
    uitest::TempJobFolder folder;
    ASSERT_TRUE(folder.Make("pipedefaults"));
    auto document = folder.OpenNewJob<CBrantlowDocument>("job.qrvdat");
    ASSERT_TRUE(document);
    kit::Context context;
    context.document = document.get();
    EXPECT_TRUE(kit::IsEnabled(pipesui::kCommandPipeDefaults, context));
    bool seen = false;
    // Set up before the command runs, since kit::Run does not return until the modal dialog has
    // ended. The locals captured by reference are still alive then.
    uitest::WhenModal([&](wxDialog* d) {
        seen = d->GetTitle() == "Pipe Defaults";
        auto* dialog = dynamic_cast<CPipeDefaults*>(d);
        // A failed ASSERT leaves only this lambda, not the whole test.
        ASSERT_NE(dialog, nullptr);
        dialog->Edit(PipeValue::Smooth, 2)->ChangeValue("12");
        uitest::Press(d, wxID_OK);
    });
    EXPECT_TRUE(kit::Run(pipesui::kCommandPipeDefaults, context));
    // Stays false if no dialog came up, which the command's own result might not show.
    EXPECT_TRUE(seen);
    EXPECT_EQ(Stored("LATERAL_SMOOTH"), "12.000");
    document->OnCloseDocument();
}

}  // namespace
