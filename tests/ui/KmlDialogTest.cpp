// The KML import window and command under Xvfb: the ribbon's command on the
// pending file, Read, and the points and strings in the job.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/wx.h>

#include <filesystem>
#include <fstream>

#include "document/CalcMsg.h"
#include "document/ui/BrantlowDocument.h"
#include "import/ui/ImportCommands.h"
#include "import/ui/KmlDialog.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "shell/JobOpening.h"
#include "shell/ui/BrantlowApp.h"
#include "kit/ui/CommandRegistry.h"
#include "tests/ui/ImportTestRobot.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/TempJobFolder.h"

using importui::RegisterImportCommands;
using importuitest::Robot;

// Runs command 33527 on an open job with a small KML file waiting as the pending import, and
// checks the result in the job. The command blocks in its window's modal loop, so the robot step
// that finds the window and presses Read must be in place before the command runs. The settings
// and the prompt are shared by the whole process: they are set before the document is opened and
// cleared only after it has been destroyed.
TEST(KmlDialogUi, TheCommandReadsThePendingFileWhenReadIsPressed)
{
    uitest::TempJobFolder tempFolder;
    ASSERT_TRUE(tempFolder.Make("kml-ui"));
    const std::string dir = tempFolder.Dir();
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    auto prompt = std::make_shared<platform::ScriptedPrompt>();
    platform::SetCurrentPrompt(prompt);
    RegisterImportCommands();
    const std::string kmlPath = dir + "/field.kml";
    // The stream is a temporary, so the file is flushed and closed at the end of the statement.
    // KML gives longitude, latitude and altitude in that order; the line has two vertices, which
    // become the two points expected below, and its folder name becomes the string folder
    // "Drains".
    std::ofstream(kmlPath, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<kml "
           "xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
           "<Folder><name>Drains</name><Placemark><LineString><coordinates>151.2,-33.8,1 "
           "151.201,-33.801,2"
           "</coordinates></LineString></Placemark></Folder></Document></kml>\n";
    const std::string job = dir + "/job.qrvdat";
    ASSERT_TRUE(CreateEmptyJobFile(job));
    {
        CBrantlowDocument doc;
        ASSERT_TRUE(doc.OnOpenDocument(job));
        wxGetApp().m_pendingImport.path = kmlPath;
        int zooms = 0;
        // Counts messages with code 25. The handler refers to a local variable, so it is
        // unsubscribed before that variable goes out of scope.
        const int id = document::Subscribe(
            doc.GetJob(), [&](const document::Message& m) { zooms += m.code == 25; });
        std::string title;
        Robot robot;
        // The step returns false until the window is up, which leaves it to be tried again, and
        // true once the press has been queued.
        robot.Add([&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<CImportKML*>(w); d && d->IsShown()) {
                    title = std::string(d->GetTitle().utf8_str());
                    uitest::Pump();
                    uitest::SaveScreenshot("kml_dialog");
                    // The press is put off until the step has returned, so the read does not start
                    // inside it. The pointer is captured by value because the loop variable is
                    // gone by then.
                    d->CallAfter([d] { Robot::Press(d->m_Read); });
                    return true;
                }
            return false;
        });
        robot.Go();
        kit::Context context{nullptr, &doc, nullptr};
        EXPECT_TRUE(kit::Run(33527, context));
        robot.Stop();
        document::Unsubscribe(id);
        EXPECT_TRUE(robot.Done());
        EXPECT_EQ(title, "Import KML");
        EXPECT_EQ(zooms, 1);
        EXPECT_EQ(doc.GetJob().m_points.GetCount(), 2);
        CStringStore* drains = doc.GetJob().FindStringFolder("Drains");
        ASSERT_NE(drains, nullptr);
        EXPECT_EQ(drains->GetStringName(0), "KML0");
        // The import must go through without asking or reporting anything.
        EXPECT_EQ(prompt->Count(), 0u);
    }
    wxGetApp().m_pendingImport.Clear();
    platform::SetCurrentPrompt(nullptr);
    platform::SetCurrentSettings(nullptr);
}
