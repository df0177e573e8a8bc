// The export dialogs of the Export tab as a user meets them after pressing
// their OK button: a file written closes the dialog; a file that cannot be
// written (its folder does not exist) is told and the dialog stays open with
// what was typed, for another name. One table over the dialogs, each on the
// same small job: nine points with a master bench, a natural and a design
// surface, the design loaded as the working model.
#include "tests/ui/TempJobFolder.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/BrantlowDoc.h"
#include "export/TopconCivilExport.h"
#include "export/ui/ExportAgdDialog.h"
#include "export/ui/ExportAmwFeb.h"
#include "export/ui/ExportEsriShp.h"
#include "export/ui/ExportPipeFiles.h"
#include "export/ui/ExportTopconCivilDialog.h"
#include "kit/ui/SharedDialogs.h"
#include "platform/Prompt.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "platform/Settings.h"
#include "surface/SurfaceChooser.h"
#include "surface/SurfaceJobParts.h"
#include "tests/ui/DialogDriving.h"

namespace {

namespace fs = std::filesystem;
using uitest::Press;
using uitest::Text;
using uitest::Tick;

// Builds one small temporary job and drives eight export rows through real modal loops, each row
// twice: first with a path in the job folder, then with one in a missing folder. A row supplies
// the functions that create the dialog, run it, fill it and name its output. The test queues a
// callback before it enters the modal loop; the callback fills the boxes, presses OK and records
// whether the dialog stayed up, and the checks run once the loop has returned. The document is
// shared by all the runs, while each run gets a new dialog and an emptied prompt record.
class ExportDialogsCloseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but still runs TearDown, which therefore has to
        // cope with a document that was never opened.
        ASSERT_TRUE(m_jobs.Make("export-close"));
        m_dir = m_jobs.Dir();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        // Both registrations come before the job is opened; the surface and pipe calls further
        // down work on the data of that job.
        surface::RegisterSurfaceJobParts();
        pipes::RegisterPipeJobParts();
        m_doc = m_jobs.OpenNewJob<CBrantlowDoc>("job.qrvdat");
        ASSERT_TRUE(m_doc);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Numbers run from 1 to 9 with j fastest: i = 1, j = 2 gives point 6 at 500010,
                // 6900020 with height 51. The triangles and the pipe below rely on this numbering
                // and spacing.
                const int n = 3 * i + j + 1;
                m_doc->AddPoint("0", n, 500000.0 + 10 * i, 6900000.0 + 10 * j, 50.0f + i,
                                n == 1 ? "MB" : "", "", 0, 1e15f, 1e15f, 49.0f, 0, 0, true);
            }
        // Triangles name their corners by point number. These two cover the square 1-4-5-2; the
        // design surface covers the same square and adds 2-5-6-3 beside it.
        uitest::StoreSurface(*m_doc, 0, 1, "Ground", {{1, 4, 5}, {1, 5, 2}});
        uitest::StoreSurface(*m_doc, 1, 3, "Finished",
                             {{1, 4, 5}, {1, 5, 2}, {2, 5, 6}, {2, 6, 3}});
        surface::MakeCurrent(*m_doc, 3);
        // A main along the points' first column.
        auto main = std::make_unique<pipes::CPipe>();
        main->name = "main1";
        main->kind = pipes::CPipe::kMain;
        main->alignmentX = {500000, 500000, 500000};
        main->alignmentY = {6900000, 6900010, 6900020};
        // The chainage and height lists hold one entry for each alignment vertex: three vertices
        // 10 apart give 0, 10 and 20. The natural height 50 is that of points 1 to 3, and the
        // design lies 1.2 below it at the start and 1.0 at the end.
        main->naturalChainages = main->designChainages = {0, 10, 20};
        main->naturalHeights = {50, 50, 50};
        main->designHeights = {48.8, 48.9, 49.0};
        main->FitNodeFlags();
        pipes::GetPipes(*m_doc)->pipes.push_back(std::move(main));
        m_prompt->Clear();
    }
    void TearDown() override
    {
        // The document goes first, while the settings and the job folder still exist.
        m_doc.reset();
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }

    uitest::TempJobFolder m_jobs;
    std::string m_dir;
    std::unique_ptr<CBrantlowDoc> m_doc;
    platform::ScopedPrompt m_prompt;
};

struct Row {
    const char* name;
    std::function<std::unique_ptr<wxDialog>(CBrantlowDoc&)> make;
    // Runs the dialog's own modal entry (some fill their lists first).
    std::function<int(wxDialog&)> modal;
    // Types the path (without extension) and ticks what the export needs.
    std::function<void(wxDialog&, const std::string& path)> fill;
    // The file a successful export leaves, for the path typed.
    std::function<std::string(const std::string& path)> written;
};

// The cast is unchecked, so T has to be the class that the same row's make function creates.
template <class T>
std::function<int(wxDialog&)> DoModalOf()
{
    return [](wxDialog& d) { return static_cast<T&>(d).DoModal(); };
}

TEST_F(ExportDialogsCloseTest, SuccessClosesTheDialogAndAFailureKeepsItOpenWithTheMessage)
{
    const std::vector<Row> rows = {
        {"Smart Level",
         [](CBrantlowDoc& d) { return std::make_unique<CExportShapeSmartLevel>(&d, nullptr); },
         DoModalOf<CExportShapeSmartLevel>(),
         [](wxDialog& d, const std::string& path) {
             // ChangeValue sends no text event, unlike SetValue, so the dialog has to take the
             // path from the box itself when OK is pressed.
             Text(d, CExportShapeSmartLevel::IDC_FILE)->ChangeValue(wxString::FromUTF8(path));
             Text(d, CExportShapeSmartLevel::IDC_GRID_SIZE)->ChangeValue("5");
         },
         [](const std::string& path) { return path + ".shp"; }},
        {"2D ESRI Shape",
         [](CBrantlowDoc& d) { return std::make_unique<CExportEsriShp>(&d, nullptr); },
         DoModalOf<CExportEsriShp>(),
         [](wxDialog& d, const std::string& path) {
             Tick(d, CExportEsriShp::IDC_POINTS);
             Text(d, CExportEsriShp::IDC_FILE)->ChangeValue(wxString::FromUTF8(path));
         },
         [](const std::string& path) { return path + "_ptz.shp"; }},
        {"AGD", [](CBrantlowDoc& d) { return std::make_unique<CExportAGD>(&d, nullptr); },
         DoModalOf<CExportAGD>(),
         [](wxDialog& d, const std::string& path) {
             Text(d, CExportAGD::IDC_EXPORT_FILE)->ChangeValue(wxString::FromUTF8(path));
             Text(d, CExportAGD::IDC_UTM_ZONE)->ChangeValue("56");
         },
         [](const std::string& path) { return path + ".agd"; }},
        {"Ditch Assist",
         [](CBrantlowDoc& d) {
             // The same class as in the AGD row, switched by its mode; the file expected here ends
             // in .txt instead of .agd.
             return std::make_unique<CExportAGD>(&d, nullptr, CExportAGD::Mode::DitchAssist);
         },
         DoModalOf<CExportAGD>(),
         [](wxDialog& d, const std::string& path) {
             Text(d, CExportAGD::IDC_EXPORT_FILE)->ChangeValue(wxString::FromUTF8(path));
             Text(d, CExportAGD::IDC_UTM_ZONE)->ChangeValue("56");
         },
         [](const std::string& path) { return path + ".txt"; }},
        {"Topcon CIVIL",
         [](CBrantlowDoc& d) { return std::make_unique<CExportTopconCivilDialog>(&d, nullptr); },
         DoModalOf<CExportTopconCivilDialog>(),
         [](wxDialog& d, const std::string& path) {
             Text(d, CExportTopconCivilDialog::IDC_FILE_NAME)
                 ->ChangeValue(wxString::FromUTF8(path));
             Tick(d, CExportTopconCivilDialog::IDC_EXPORT_POINTS);
         },
         [](const std::string& path) { return path + exportfmt::kPointsSuffix; }},
        {"AMW FBG", [](CBrantlowDoc& d) { return std::make_unique<CExportAmwFeb>(&d, nullptr); },
         DoModalOf<CExportAmwFeb>(),
         [](wxDialog& d, const std::string& path) {
             Text(d, CExportAmwFeb::IDC_PATH)->ChangeValue(wxString::FromUTF8(path));
         },
         [](const std::string& path) { return path + ".fbg"; }},
        {"Pipes ESRI Shape",
         [](CBrantlowDoc& d) { return std::make_unique<CExportPipeShape>(d, nullptr); },
         [](wxDialog& d) {
             // The pipe dialogs are run with plain ShowModal, so its wx result is mapped to the
             // kit codes and one comparison serves all the rows.
             return d.ShowModal() == wxID_OK ? kit::IDOK_RESULT : kit::IDCANCEL_RESULT;
         },
         [](wxDialog& d, const std::string& path) {
             // This row types the extension as well, and the file expected is still path + ".shp",
             // with the extension once.
             Text(d, CExportPipeFile::IDC_FILE)->ChangeValue(wxString::FromUTF8(path + ".shp"));
         },
         [](const std::string& path) { return path + ".shp"; }},
        {"Geologic PLN",
         [](CBrantlowDoc& d) { return std::make_unique<CExportPipeGeologic>(d, nullptr); },
         [](wxDialog& d) {
             return d.ShowModal() == wxID_OK ? kit::IDOK_RESULT : kit::IDCANCEL_RESULT;
         },
         [](wxDialog& d, const std::string& path) {
             Text(d, CExportPipeFile::IDC_FILE)->ChangeValue(wxString::FromUTF8(path));
         },
         [](const std::string& path) { return path + ".pln"; }},
    };
    for (const Row& row : rows) {
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (fails ? ": a folder that is not there" : ""));
            // The row name doubles as the file name, so names must differ between rows. stem()
            // would cut a name at its last dot; none of these has one, so "Smart Level" stays
            // whole.
            const std::string path =
                m_dir + (fails ? "/no such folder/" : "/") + fs::path(row.name).stem().string();
            std::unique_ptr<wxDialog> dialog = row.make(*m_doc);
            // Without this, a message left by an earlier run could pass for the one the failing
            // export has to give.
            m_prompt->Clear();
            // Starting at true means a success run cannot pass unless the callback has really seen
            // the dialog closed.
            bool openAfter = true;
            std::string typedAfter;
            bool pressed = false;
            // Queued now and run by the modal loop that starts below. The captured locals outlive
            // it because the modal call blocks until the dialog has ended.
            dialog->CallAfter([&] {
                uitest::Pump();
                row.fill(*dialog, path);
                Press(*dialog, wxID_OK);
                pressed = true;
                uitest::Pump();
                openAfter = dialog->IsModal();
                if (!openAfter) return;
                // Looks for a direct child text box whose value begins with the path. A prefix is
                // enough because the pipe shape row typed path + ".shp"; if none matches,
                // typedAfter stays empty and the check below fails.
                for (wxWindow* child : dialog->GetChildren())
                    if (auto* box = dynamic_cast<wxTextCtrl*>(child);
                        box && box->GetValue().utf8_string().rfind(path, 0) == 0)
                        typedAfter = path;
                // A dialog that stayed open has to be ended here, or the modal call would never
                // return. It also yields the cancel result expected of a failed export.
                dialog->EndModal(wxID_CANCEL);
            });
            const int result = row.modal(*dialog);
            // Guards the failure run, where openAfter would look right even if the dialog had
            // returned without OK being pressed.
            ASSERT_TRUE(pressed);
            if (!fails) {
                EXPECT_FALSE(openAfter) << m_prompt->LastText();
                EXPECT_EQ(result, kit::IDOK_RESULT);
                EXPECT_TRUE(fs::exists(row.written(path))) << m_prompt->LastText();
            } else {
                EXPECT_TRUE(openAfter) << "closed after a failure";
                EXPECT_EQ(result, kit::IDCANCEL_RESULT);
                EXPECT_FALSE(m_prompt->Texts().empty()) << "nothing was told";
                EXPECT_EQ(typedAfter, path) << "what was typed is kept";
            }
        }
    }
}

}  // namespace
