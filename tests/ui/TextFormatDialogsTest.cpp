// The dialogs of the text formats driven inside their modal loops: the
// Multiplane export's Create, the AMW export's OK, the NEZ import's unit
// choice, and the export commands as the ribbon finds them.
#include "tests/ui/UiTestSupport.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "coords/TransformCommandTable.h"
#include "document/BrantlowDoc.h"
#include "export/DitchAssistExport.h"
#include "export/AgdExport.h"
#include "export/AmwExport.h"
#include "export/DrawingExport.h"
#include "export/MultiplaneExport.h"
#include "export/DrainShapeExport.h"
#include "export/ui/ExportAmwFeb.h"
#include "export/ui/ExportMultiplane.h"
#include "import/AmwImport.h"
#include "import/ImportWork.h"
#include "import/ui/ImportAMWNEZ.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/SharedDialogs.h"
#include "surface/SurfaceJobParts.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/TempJobFolder.h"

using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

namespace {

using uitest::Press;
using uitest::Type;
using uitest::WhenShown;

// Each test starts from a newly created, opened job in a temporary folder, adds the points it
// needs and queues a lambda before the dialog goes modal. The modal loop then runs that lambda,
// which fills in the controls and presses a button or ends the dialog. Once the modal call is
// back, the test compares the result with the files written, the prompt's texts or the job. The
// last test opens no dialog and asks the command registry instead. Settings and prompt are
// process-wide, so each test puts in its own and takes them away again.
class TextFormatDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs, so TearDown has to
        // cope with a job that was never opened.
        ASSERT_TRUE(m_jobs.Make("textfmt-ui"));
        m_dir = m_jobs.Dir();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        // The fixture keeps its own reference, so a test can ask what was said after the dialog
        // has gone.
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        surface::RegisterSurfaceJobParts();
        import::RegisterStandardReaders();
        const std::string path = m_dir + "/job.qrvdat";
        // The file has to be on disk before a document can open it, so creating and opening are
        // two separate steps.
        ASSERT_TRUE(CBrantlowDoc::CreateJobFile(path));
        m_doc = std::make_unique<CBrantlowDoc>();
        ASSERT_TRUE(m_doc->OnOpenDocument(path));
    }
    // The order matters: the job goes while the prompt and settings it was opened under are still
    // in place, and the folder goes last, once nothing holds the job file.
    void TearDown() override
    {
        import::SetNezDialogRunner(nullptr);
        m_doc.reset();
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }
    // Number, position, height and code vary; the other arguments are the same for each point, so
    // a test's expected text follows from these alone.
    void Add(int number, double x, double y, float h, const char* code)
    {
        m_doc->AddPoint("0", number, x, y, h, code, "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    }
    // Read as binary so that "\r\n" can be compared byte for byte. A file that can't be opened
    // gives an empty string, which makes the text comparison fail instead of throwing.
    static std::string FileText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A picture of the dialog once it has painted itself.
    static void Picture(wxWindow& dialog, const std::string& name)
    {
        dialog.Raise();
        dialog.Refresh();
        dialog.Update();
        // The wait lets pending paint events through before the screen is captured.
        uitest::Pump(std::chrono::milliseconds(400));
        uitest::SaveScreenshot(name);
    }

    uitest::TempJobFolder m_jobs;
    std::string m_dir;
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
    std::unique_ptr<CBrantlowDoc> m_doc;
};

TEST_F(TextFormatDialogsTest, MultiplaneCreateWritesTheFileAndCloses)
{
    // This point is the origin of the export. For point 8 the file must hold 500133.456 -
    // 500123.456 = 10.000 and 6960783.762 - 6960789.012 = -5.250, while its height stays at
    // 100.750.
    Add(7, 500123.456, 6960789.012, 101.5f, "MB");
    Add(8, 500133.456, 6960783.762, 100.75f, "grd");
    CExportMultiplane dialog(m_doc.get(), nullptr);
    const std::string path = m_dir + "/out.txt";
    // Starts at the value that fails, so the test can't pass if the lambda never runs.
    bool enabledLatLon = true;
    WhenShown(dialog, [&] {
        // UTM is chosen: the bench's own latitude and longitude are off.
        enabledLatLon = dialog.FindWindow(CExportMultiplane::IDC_LAT)->IsEnabled();
        Type(dialog, CExportMultiplane::IDC_FILE, path);
        Picture(dialog, "ExportMultiplane");
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);
    EXPECT_FALSE(enabledLatLon);
    const std::string text = FileText(path);
    // Searching backwards from position 0 can match at the start alone, so this is a test of the
    // file's first characters.
    EXPECT_EQ(text.rfind("0007\t0.000\t0.000\t101.500\tMB S", 0), 0u) << text;
    // The line ends on both sides make this match a whole line: the number 8 is not padded as 0007
    // is, and the code "grd" comes out in capitals.
    EXPECT_NE(text.find("\r\n8\t10.000\t-5.250\t100.750\tGRD\r\n"), std::string::npos) << text;
}

// The heights offered: the design's when the job has a design surface, else
// the natural surface's.
TEST_F(TextFormatDialogsTest, MultiplaneOffersTheDesignHeightsOfAJobWithADesign)
{
    Add(1, 0, 0, 1.0f, "MB");
    Add(2, 10, 0, 1.0f, "");
    Add(3, 0, 10, 1.0f, "");
    // The pass without a design has to come first, because the surface stored in the second pass
    // stays in the job.
    for (bool design : {false, true}) {
        if (design) uitest::StoreSurface(*m_doc, 1, 2, "Design", {{1, 2, 3}});
        CExportMultiplane dialog(m_doc.get(), nullptr);
        // Set to the opposite of what is expected, so a lambda that never ran shows up as a
        // failure.
        bool designChosen = !design;
        WhenShown(dialog, [&] {
            designChosen =
                dynamic_cast<wxRadioButton*>(dialog.FindWindow(CExportMultiplane::IDC_DESIGN))
                    ->GetValue();
            dialog.EndModal(wxID_CANCEL);
        });
        dialog.DoModal();
        EXPECT_EQ(designChosen, design);
    }
}

TEST_F(TextFormatDialogsTest, MultiplaneTroubleKeepsTheDialogOpen)
{
    // The code "mb1" doesn't count as a master bench, though "MB" does, so the export has nothing
    // to measure from.
    Add(1, 0, 0, 1.0f, "mb1");
    CExportMultiplane dialog(m_doc.get(), nullptr);
    bool stillShown = false;
    WhenShown(dialog, [&] {
        Type(dialog, CExportMultiplane::IDC_FILE, m_dir + "/out.txt");
        Press(dialog, wxID_OK);
        uitest::Pump();
        // Still modal means the press did not end the dialog. The test then has to end it itself,
        // or DoModal would not return.
        stillShown = dialog.IsModal();
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL_RESULT);
    EXPECT_TRUE(stillShown);
    EXPECT_TRUE(m_prompt->Saw("No master bench point found."));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/out.txt"));
}

TEST_F(TextFormatDialogsTest, AmwOkWritesTheChosenFiles)
{
    Add(1, 100, 200, 10.0f, "mb");
    Add(2, 110, 200, 11.0f, "bm");
    CExportAmwFeb dialog(m_doc.get(), nullptr);
    WhenShown(dialog, [&] {
        // The path has no extension; the export makes Field.drw and Field.ctl from it.
        Type(dialog, CExportAmwFeb::IDC_PATH, m_dir + "/Field");
        dynamic_cast<wxCheckBox*>(dialog.FindWindow(CExportAmwFeb::IDC_TRIANGLES))->SetValue(false);
        Picture(dialog, "ExportAmwFeb");
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);
    EXPECT_TRUE(std::filesystem::exists(m_dir + "/Field.drw"));
    // No point was given the code "bm1", so the digit is put on by the export.
    EXPECT_NE(FileText(m_dir + "/Field.ctl").find("bm1"), std::string::npos);
}

TEST_F(TextFormatDialogsTest, NezDialogTakesTheUnitChoice)
{
    const std::string path = m_dir + "/a.nez";
    // The temporary stream is closed at the end of the statement, so the whole text is on disk
    // before the import reads it.
    std::ofstream(path) << "1 612.1 402.2 101.5 2PER\n2 650 440 101.6 2PER\n";
    importui::InstallAmwNezDialog();
    // The import creates this dialog itself, so the test has no pointer to it. The call queued on
    // the application runs inside the dialog's modal loop and looks for it among the top-level
    // windows.
    wxTheApp->CallAfter([&] {
        uitest::Pump();
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* nez = dynamic_cast<CImportAMWNEZ*>(w); nez && nez->IsModal()) {
                EXPECT_EQ(nez->m_options.path, path);
                dynamic_cast<wxRadioButton*>(nez->FindWindow(CImportAMWNEZ::IDC_US_FEET))
                    ->SetValue(true);
                Picture(*nez, "ImportAMWNEZ");
                Press(*nez, wxID_OK);
            }
    });
    CImportWork work(m_doc.get());
    work.m_strFileName = path;
    work.SetFlag(static_cast<int>(import::ReaderFlag::NEZ));
    platform::RecordingProgress progress;
    const auto summary = work.RunFlagged(*m_prompt, progress, nullptr);
    EXPECT_EQ(summary.status, import::ReadStatus::Imported);
    EXPECT_EQ(m_doc->m_points.GetCount(), 2);
    // The US feet button pressed in the dialog must reach the job as length unit 4.
    EXPECT_EQ(m_doc->m_nLengthUnit, 4);
}

TEST_F(TextFormatDialogsTest, ExportCommandsAsTheRibbonFindsThem)
{
    kit::RegisterAll();
    kit::Context context;
    for (int id : {exportfmt::kCommandExportMultiplane, exportfmt::kCommandExportAmw,
                   exportfmt::kCommandExportDitchAssist, exportfmt::kCommandExportStringsDrw,
                   exportfmt::kCommandExportAgd, exportfmt::kCommandExportDrainShape, 33448})
        EXPECT_TRUE(kit::IsRegistered(id)) << id;
    EXPECT_TRUE(kit::IsRegistered(exportfmt::kCommandExportPipesDrw));
    for (const auto& info : exportfmt::ExportCommandTable())
        if (info.built) {
            EXPECT_TRUE(kit::IsRegistered(info.command)) << info.label;
        }
    for (const auto& info : coords::TransformCommandTable())
        EXPECT_TRUE(kit::IsRegistered(info.id)) << info.label;
}

}  // namespace
