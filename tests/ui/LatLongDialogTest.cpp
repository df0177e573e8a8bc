// The lat/long export dialog driven inside its modal loop: a CSV point list
// written, checked and handed to the opener, the dialog still open after;
// the coordinate dialogs starting at the job's georeference, else at the
// last choice made in any of them.
#include "tests/ui/UiTestSupport.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "coords/GeoidSettings.h"
#include "document/BrantlowDoc.h"
#include "export/LatLongExport.h"
#include "export/ui/ExportAgdDialog.h"
#include "export/ui/ExportLatLong.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/SharedDialogs.h"
#include "surface/SurfaceJobParts.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/TempJobFolder.h"

using coords::kGeoidUtmWgs84;
using exportui::LatLongDefaultFileName;
using kit::IDCANCEL_RESULT;

namespace {

using uitest::Press;

// Drives the coordinate dialogs on a job of two points and checks the written list, the starting
// choices and the files handed to the opener. The work is queued with CallAfter before DoModal and
// runs once the modal loop handles events, so each queued function must end the dialog itself. The
// last choice lives outside the dialogs, in state that outlasts each of them; the second test
// depends on this and on the order in which its four dialogs are opened. Every test starts with
// new settings, so no earlier choice reaches it.
class LatLongDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.Make("latlong-ui"));
        m_dir = m_jobs.Dir();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        surface::RegisterSurfaceJobParts();
        const std::string path = m_dir + "/farm.qrvdat";
        ASSERT_TRUE(CBrantlowDoc::CreateJobFile(path));
        m_doc = std::make_unique<CBrantlowDoc>();
        ASSERT_TRUE(m_doc->OnOpenDocument(path));
        // The opener is shared by all exports and this one refers to the fixture, so TearDown must
        // take it out before the fixture is destroyed. Paths are collected here and no program is
        // started.
        exportfmt::LatLongExport::SetOpenerForTesting(
            [this](const std::string& p) { m_opened.push_back(p); });
    }
    void TearDown() override
    {
        exportfmt::LatLongExport::SetOpenerForTesting(nullptr);
        // The document is released while the prompt and the settings are still set, and before the
        // folder with its file is removed.
        m_doc.reset();
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }
    // Only number, position, height and code differ between the points of these tests; the other
    // arguments stay fixed.
    void Add(int number, double x, double y, float h, const char* code)
    {
        m_doc->AddPoint("0", number, x, y, h, code, "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    }
    static std::string FileText(const std::string& path)
    {
        // Binary mode keeps the "\r\n" line ends, which the checks look for.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    uitest::TempJobFolder m_jobs;
    std::string m_dir;
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
    std::unique_ptr<CBrantlowDoc> m_doc;
    std::vector<std::string> m_opened;
};

TEST_F(LatLongDialogTest, ReportAsCsvWritesTheListAndStaysOpen)
{
    // A job georeferenced as UTM zone 55 south opens with that zone.
    ASSERT_TRUE(
        WriteGeoidSettings(m_doc->GetJobStorage(), kGeoidUtmWgs84, 55, 0, "", 0, 0, 0, 0, 0));
    // An easting of 500000 lies on the zone's central meridian, which for zone 55 is 55 * 6 - 183
    // = 147 degrees east; hence the longitude of exactly 147 in the list. In the south a northing
    // of 6000000 is 4000000 m below the equator, near latitude -36.
    Add(1, 500000, 6000000, 10.0f, "MB");
    Add(2, 500010, 6000020, 11.0f, "grd");
    // The default name follows the job and ends in .kml. The CSV report is written beside it as
    // farm.csv, so the extension is changed by the report itself.
    const std::string name = LatLongDefaultFileName(m_doc->GetPathName());
    EXPECT_EQ(name, m_dir + "/farm.kml");
    CExportLatLong dialog(m_doc.get(), name, nullptr);
    bool south = false, stateZoneEnabled = true, stillShown = false;
    dialog.CallAfter([&] {
        uitest::Pump();
        south =
            dynamic_cast<wxRadioButton*>(dialog.FindWindow(CExportLatLong::IDC_SOUTH))->GetValue();
        stateZoneEnabled = dialog.FindWindow(CExportLatLong::IDC_STATE_ZONE)->IsEnabled();
        dynamic_cast<wxCheckBox*>(dialog.FindWindow(CExportLatLong::IDC_POINTS))->SetValue(true);
        // These calls and the longer pump give the window time to be drawn in full before the
        // screenshot is taken.
        dialog.Raise();
        dialog.Refresh();
        dialog.Update();
        uitest::Pump(std::chrono::milliseconds(400));
        uitest::SaveScreenshot("ExportLatLong");
        Press(dialog, CExportLatLong::IDC_REPORT_CSV);
        uitest::Pump();
        // Read after the report has run and before EndModal, which would make it false in any
        // case.
        stillShown = dialog.IsModal();
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL_RESULT);
    EXPECT_TRUE(south);
    EXPECT_FALSE(stateZoneEnabled);
    EXPECT_TRUE(stillShown);
    const std::string csv = FileText(m_dir + "/farm.csv");
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the file begins with the heading line.
    EXPECT_EQ(csv.rfind("Point,East,North,Latitude,Longitude\r\n", 0), 0u) << csv;
    EXPECT_NE(csv.find("         1,       500000.000,      6000000.000,       -36.144718099,       "
                       "147.000000000\r\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\r\n         2,       500010.000,      6000020.000,"), std::string::npos)
        << csv;
    EXPECT_TRUE(m_prompt->Saw("created"));
    // Comparing the whole vector also shows that the file was handed over exactly once.
    EXPECT_EQ(m_opened, std::vector<std::string>{m_dir + "/farm.csv"});
}

TEST_F(LatLongDialogTest, WithoutAGeoreferenceTheNextCoordinateDialogStartsAtTheLastChoice)
{
    // The job says nothing about its coordinates: each dialog starts where
    // the one before it was left, whichever dialog that was.
    Add(1, 500000, 6000000, 10.0f, "MB");
    Add(2, 500010, 6000020, 11.0f, "grd");
    auto radio = [](wxWindow& d, int id) {
        return dynamic_cast<wxRadioButton*>(d.FindWindow(id))->GetValue();
    };
    {
        CExportLatLong dialog(m_doc.get(), m_dir + "/farm.kml", nullptr);
        dialog.CallAfter([&] {
            uitest::Pump();
            uitest::Choose(dialog, CExportLatLong::IDC_UTM);
            uitest::Text(dialog, CExportLatLong::IDC_UTM_ZONE)->ChangeValue("33");
            uitest::Choose(dialog, CExportLatLong::IDC_NORTH);
            // The report reads the boxes, and with that the choice is kept. The dialog is ended as
            // cancelled afterwards, so the choice does not depend on leaving with OK.
            Press(dialog, CExportLatLong::IDC_REPORT_CSV);
            uitest::Pump();
            dialog.EndModal(wxID_CANCEL);
        });
        dialog.DoModal();
    }
    std::string chosenZone;
    {
        CExportAGD dialog(m_doc.get(), nullptr);
        bool north = false;
        wxString zone;
        dialog.CallAfter([&] {
            uitest::Pump();
            // Zone and hemisphere are read before anything is changed here, so they show what the
            // other dialog passed on: zone 33, north.
            zone = uitest::Text(dialog, CExportAGD::IDC_UTM_ZONE)->GetValue();
            north = radio(dialog, CExportAGD::IDC_NORTH);
            // Now a state plane zone, kept by the OK.
            uitest::Choose(dialog, CExportAGD::IDC_STATE_PLANE);
            auto* zones = dynamic_cast<wxChoice*>(dialog.FindWindow(CExportAGD::IDC_STATE_ZONES));
            // The zone is picked by its row and its name is read back from the list, so the test
            // does not have to know what the row is called.
            zones->SetSelection(7);
            chosenZone = zones->GetStringSelection().utf8_string();
            uitest::Text(dialog, CExportAGD::IDC_EXPORT_FILE)
                ->ChangeValue(wxString::FromUTF8(m_dir + "/farm.agd"));
            // The choice is kept once the dialog's boxes are read, whether
            // or not the job has a surface to write.
            Press(dialog, wxID_OK);
            uitest::Pump();
            // OK may already have closed the dialog, and EndModal is meant only for one that is
            // still modal.
            if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
        });
        dialog.DoModal();
        EXPECT_EQ(zone, "33");
        EXPECT_TRUE(north);
    }
    {
        CExportLatLong dialog(m_doc.get(), m_dir + "/farm.kml", nullptr);
        bool statePlane = false;
        std::string zone;
        dialog.CallAfter([&] {
            uitest::Pump();
            statePlane = radio(dialog, CExportLatLong::IDC_STATE_PLANE);
            zone = dynamic_cast<wxComboBox*>(dialog.FindWindow(CExportLatLong::IDC_STATE_ZONE))
                       ->GetStringSelection()
                       .utf8_string();
            dialog.EndModal(wxID_CANCEL);
        });
        dialog.DoModal();
        EXPECT_TRUE(statePlane);
        // Checked before the comparison below, where two empty strings would count as equal.
        EXPECT_FALSE(chosenZone.empty());
        // The two dialogs keep their zones in different kinds of control, so only the first four
        // characters are compared and the rest of the text may differ.
        EXPECT_EQ(zone.substr(0, 4), chosenZone.substr(0, 4)) << zone << " / " << chosenZone;
    }
    // A georeference given to the job now comes first.
    ASSERT_TRUE(
        WriteGeoidSettings(m_doc->GetJobStorage(), kGeoidUtmWgs84, 55, 0, "", 0, 0, 0, 0, 0));
    {
        // The last choice was a state plane zone and the last UTM zone typed was 33. UTM, south
        // and 55 can therefore only come from the georeference just written to the job.
        CExportAGD dialog(m_doc.get(), nullptr);
        bool utm = false, south = false;
        wxString zone;
        dialog.CallAfter([&] {
            uitest::Pump();
            utm = radio(dialog, CExportAGD::IDC_UTM);
            south = radio(dialog, CExportAGD::IDC_SOUTH);
            zone = uitest::Text(dialog, CExportAGD::IDC_UTM_ZONE)->GetValue();
            Press(dialog, wxID_CANCEL);
        });
        dialog.DoModal();
        EXPECT_TRUE(utm);
        EXPECT_TRUE(south);
        EXPECT_EQ(zone, "55");
    }
}

}  // namespace
