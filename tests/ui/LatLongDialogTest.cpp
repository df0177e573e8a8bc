// The lat/long export dialog driven inside its modal loop: a CSV point list
// written, checked and handed to the opener, the dialog still open after.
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

#include "coords/GeoidSettings.h"
#include "document/BrantlowDoc.h"
#include "export/LatLongExport.h"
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
        exportfmt::LatLongExport::SetOpenerForTesting(
            [this](const std::string& p) { m_opened.push_back(p); });
    }
    void TearDown() override
    {
        exportfmt::LatLongExport::SetOpenerForTesting(nullptr);
        m_doc.reset();
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }
    void Add(int number, double x, double y, float h, const char* code)
    {
        m_doc->AddPoint("0", number, x, y, h, code, "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    }
    static std::string FileText(const std::string& path)
    {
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
    Add(1, 500000, 6000000, 10.0f, "MB");
    Add(2, 500010, 6000020, 11.0f, "grd");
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
        dialog.Raise();
        dialog.Refresh();
        dialog.Update();
        uitest::Pump(std::chrono::milliseconds(400));
        uitest::SaveScreenshot("ExportLatLong");
        Press(dialog, CExportLatLong::IDC_REPORT_CSV);
        uitest::Pump();
        stillShown = dialog.IsModal();
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL_RESULT);
    EXPECT_TRUE(south);
    EXPECT_FALSE(stateZoneEnabled);
    EXPECT_TRUE(stillShown);
    const std::string csv = FileText(m_dir + "/farm.kml.csv");
    EXPECT_EQ(csv.rfind("Point,East,North,Latitude,Longitude\r\n", 0), 0u) << csv;
    EXPECT_NE(csv.find("         1,       500000.000,      6000000.000,          -36.144718,       "
                       "   147.000000\r\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\r\n         2,       500010.000,      6000020.000,"), std::string::npos)
        << csv;
    EXPECT_TRUE(m_prompt->Saw("created"));
    EXPECT_EQ(m_opened, std::vector<std::string>{m_dir + "/farm.kml.csv"});
}

}  // namespace
