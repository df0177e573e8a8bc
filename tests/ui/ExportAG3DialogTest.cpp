// The Topcon AG3 export dialog driven in its modal loop: a typed path is the
// one OK writes, the file chooser fills the box, a path that cannot be made
// keeps the dialog open, and the command is registered.
#include "tests/ui/TempJobFolder.h"
#include "tests/ui/UiTestSupport.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "document/BrantlowDoc.h"
#include "export/TopconAG3Export.h"
#include "export/ui/ExportAG3Dialog.h"
#include "export/ui/ExportCommands.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/SharedDialogs.h"
#include "tests/ui/DialogDriving.h"

using exportui::RegisterExportCommands;
using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

namespace {

using uitest::Press;

// Runs the dialog's real modal loop and steers it from inside: a test queues a lambda with
// CallAfter, then calls DoModal, whose loop runs the lambda to fill the box, press buttons and
// check state. Some press or EndModal has to end the loop, or DoModal does not return. The fixture
// gives the tests a temporary job with two points, in-memory settings and a prompt that records
// messages, so results are judged by files in the job folder and by the recorded text.
class ExportAG3DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.Make("ag3-ui"));
        m_dir = m_jobs.Dir();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        m_doc = m_jobs.OpenNewJob<CBrantlowDoc>("job.qrvdat");
        ASSERT_TRUE(m_doc);
        m_doc->AddPoint("0", 1, 100, 200, 10, "mb", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
        m_doc->AddPoint("0", 2, 110, 200, 11, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    }
    void TearDown() override
    {
        // The chooser is set through a static function and would outlive the test, while its
        // lambda holds a pointer to this fixture.
        CExportAG3Dialog::SetFileChooserForTesting(nullptr);
        // The document goes first, while the settings are still installed and the folder holding
        // its job file still exists.
        m_doc.reset();
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }

    uitest::TempJobFolder m_jobs;
    std::string m_dir;  // the job folder
    std::unique_ptr<CBrantlowDoc> m_doc;
    platform::ScopedPrompt m_prompt;
};

TEST_F(ExportAG3DialogTest, ATypedPathIsWrittenOnOk)
{
    CExportAG3Dialog dialog(m_doc.get(), nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Export Topcon AG3");
    ASSERT_NE(dialog.FindWindow(CExportAG3Dialog::IDC_EXPORT_FILE_NAME), nullptr);
    EXPECT_EQ(dialog.FindWindow(wxID_OK)->GetLabel(), "OK");
    const std::string path = m_dir + "/typed.ag3";
    int result = 0;
    dialog.CallAfter([&] {
        uitest::Pump();
        // ChangeValue sends no text event, so the path that gets written has to come from the box
        // itself when OK is pressed.
        dialog.FileNameCtrl()->ChangeValue(wxString::FromUTF8(path));
        uitest::Pump();
        EXPECT_TRUE(uitest::SaveScreenshot("ExportAG3Dialog"));
        Press(dialog, wxID_OK);
    });
    result = dialog.DoModal();
    EXPECT_EQ(result, IDOK_RESULT);
    EXPECT_TRUE(std::filesystem::exists(path));
    // One OK leaves two files in the folder: the typed one and agformimport.csv, whose name does
    // not depend on what was typed.
    EXPECT_TRUE(std::filesystem::exists(m_dir + "/agformimport.csv"));
    EXPECT_TRUE(m_prompt->Saw("created agformimport.csv")) << m_prompt->LastText();
}

// A name typed without the extension keeps its case and gets ".ag3".
TEST_F(ExportAG3DialogTest, ANameTypedWithoutTheExtensionGetsIt)
{
    CExportAG3Dialog dialog(m_doc.get(), nullptr);
    dialog.CallAfter([&] {
        uitest::Pump();
        dialog.FileNameCtrl()->ChangeValue(wxString::FromUTF8(m_dir + "/Ag3A"));
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);
    EXPECT_TRUE(std::filesystem::exists(m_dir + "/Ag3A.ag3"));
    // Checks that the extension was added to the name used for writing, with no second file left
    // under the bare name.
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/Ag3A"));
}

TEST_F(ExportAG3DialogTest, TheChooserFillsTheBoxAndABadPathKeepsTheDialogOpen)
{
    // Neither "missing" nor "folder" is created under the job folder, so the path is well formed
    // but cannot be opened.
    CExportAG3Dialog::SetFileChooserForTesting(
        [this] { return m_dir + "/missing/folder/out.ag3"; });
    CExportAG3Dialog dialog(m_doc.get(), nullptr);
    bool stayed = false;
    dialog.CallAfter([&] {
        uitest::Pump();
        Press(dialog, CExportAG3Dialog::IDC_EXPORT_FILE_NAME);
        EXPECT_EQ(dialog.FileNameCtrl()->GetValue().utf8_string(),
                  m_dir + "/missing/folder/out.ag3");
        Press(dialog, wxID_OK);
        uitest::Pump();
        // Has to be read before EndModal below, after which the dialog is no longer modal whatever
        // OK did.
        stayed = dialog.IsModal();
        EXPECT_TRUE(m_prompt->Saw("could not be opened or created")) << m_prompt->LastText();
        // The failed OK left the loop running, so the test ends it here; DoModal then reports the
        // cancel result.
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL_RESULT);
    EXPECT_TRUE(stayed);
}

TEST_F(ExportAG3DialogTest, TheCommandIsRegistered)
{
    RegisterExportCommands();
    EXPECT_TRUE(kit::IsRegistered(exportfmt::kCommandExportAG3));
}

}  // namespace
