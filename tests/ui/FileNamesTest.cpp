// The names a user types for a job or an export, through the program's own
// commands: New, Save As, the export save dialog and the GPS export's name
// box. Each keeps the name's case and ends in its kind's extension once.
#include "tests/ui/ShellTestSupport.h"

#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "export/ui/ExportGPSDialog.h"
#include "export/ui/ExportUiSupport.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/ShellIds.h"
#include "platform/Messenger.h"

namespace {

namespace fs = std::filesystem;

struct NameCase {
    const char* typed;
    const char* written;
};

// A name typed in mixed case, one typed with the extension, one with the
// extension in capitals, one with a dot of its own.
const NameCase kJobNames[] = {
    {"jobA", "jobA.qrvdat"},
    {"jobb.qrvdat", "jobb.qrvdat"},
    {"North Field.QRVDAT", "North Field.qrvdat"},
    {"v1.2 Plan", "v1.2 Plan.qrvdat"},
};

class FileNamesTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        if (HasFatalFailure()) return;
        UsePrivateMessengerFolder();
    }
    void TearDown() override
    {
        wxGetApp().SetJobFileChooser(nullptr);
        CBrantlowDocument::SetSaveAsChooser(nullptr);
        exportui::SetExportFileChooserForTesting(nullptr);
        Stop();
        platform::SetMessengerFolderForTesting("");
        ShellTest::TearDown();
    }
    // The files of the folder whose names begin with the prefix.
    std::vector<std::string> FilesStarting(const std::string& prefix) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(FileNamesTest, NewAndSaveAsKeepTheTypedNameWithOneExtension)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    for (const NameCase& c : kJobNames) {
        const std::string typed = dir + "new " + c.typed;
        wxGetApp().SetJobFileChooser(
            [typed](const CBrantlowApp::JobDialogRequest&) { return typed; });
        wxGetApp().CreateNewJob();
        uitest::Pump();
        EXPECT_EQ(FilesStarting("new "), std::vector<std::string>{std::string("new ") + c.written})
            << c.typed;
        ASSERT_NE(frame->GetActiveJob(), nullptr) << c.typed;
        EXPECT_EQ(frame->GetActiveJob()->GetFilename().utf8_string(), dir + "new " + c.written);

        // Save As from the job just made.
        const std::string copy = dir + "copy " + c.typed;
        CBrantlowDocument::SetSaveAsChooser([copy](wxWindow*, const std::string&) { return copy; });
        EXPECT_TRUE(frame->RunCommand(57604));
        uitest::Pump();
        EXPECT_EQ(FilesStarting("copy "),
                  std::vector<std::string>{std::string("copy ") + c.written})
            << c.typed;
        EXPECT_EQ(frame->GetActiveJob()->GetFilename().utf8_string(), dir + "copy " + c.written);
        frame->RunCommand(kit::kCloseJob);
        uitest::Pump();
        for (const std::string& name : FilesStarting("new ")) fs::remove(dir + name);
        for (const std::string& name : FilesStarting("copy ")) fs::remove(dir + name);
    }
}

// Every export's save dialog goes through one chooser: what is typed there
// keeps its case and gets the export's extension once.
TEST_F(FileNamesTest, ExportNamesKeepTheTypedNameWithOneExtension)
{
    struct Case {
        const char* extension;
        const char* typed;
        const char* written;
    };
    const Case cases[] = {
        {"agd", "Field A", "Field A.agd"},   {"agd", "fieldB.agd", "fieldB.agd"},
        {"gps", "Design.GPS", "Design.gps"}, {"txt", "plan.v2", "plan.v2.txt"},
        {"drw", "Lines", "Lines.drw"},       {"shp", "jobA_2d.shp", "jobA_2d.shp"},
    };
    for (const Case& c : cases) {
        const std::string typed = dir + c.typed;
        exportui::SetExportFileChooserForTesting(
            [typed](wxWindow*, const std::string&, const std::string&) { return typed; });
        EXPECT_EQ(exportui::ChooseExportFile(nullptr, c.extension), dir + c.written) << c.typed;
    }
    exportui::SetExportFileChooserForTesting(
        [](wxWindow*, const std::string&, const std::string&) { return std::string(); });
    EXPECT_EQ(exportui::ChooseExportFile(nullptr, "agd"), "");  // cancelled

    // The GPS export's name box, typed without the extension.
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    auto* job =
        dynamic_cast<CBrantlowDocument*>(wxGetApp().OpenDocumentFile(MakeJob("gps.qrvdat")));
    ASSERT_NE(job, nullptr);
    CExportGPSDialog dialog(&job->GetJob(), frame);
    dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CExportGPSDialog::IDC_FILE))
        ->ChangeValue(wxString::FromUTF8(dir + "North Field"));
    ASSERT_TRUE(dialog.ReadControls());
    EXPECT_EQ(dialog.m_export.m_options.path, dir + "North Field.gps");
}

}  // namespace
