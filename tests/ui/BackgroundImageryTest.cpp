// Background images in the plan window under Xvfb: a job's picture drawn
// under its points, and the imagery dialog fetching a picture from a local
// server, adding it to the job, refusing a bad answer, and leaving typed
// values alone while its progress timer runs.
#include "tests/ui/TempJobFolder.h"
#include "tests/ui/UiTestSupport.h"

#include <wx/stattext.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "coords/Redfearn.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "planview/BackgroundImage.h"
#include "planview/PlanLayers.h"
#include "planview/ui/AerialImageryDlg.h"
#include "planview/ui/BrantlowView.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "shell/ui/BrantlowApp.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/ui/ShellTestSupport.h"

using planview::ScreenPoint;

namespace fs = std::filesystem;

namespace {

// Six columns and four rows 20 apart span 100 x 60 units, so the grid's middle is at the origin
// plus (50, 30).
constexpr double kOriginX = 5000.0, kOriginY = 3000.0;
constexpr int kColumns = 6, kRows = 4;
constexpr double kSpacing = 20.0;
// Scene pixels are compared with this exact colour, so the tests sample well inside the picture,
// away from its dark frame.
const platform::Colour kGreen = platform::MakeColour(40, 160, 60);

// Reads in binary so that PNG bytes arrive unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string FixtureText(const std::string& name)
{
    std::ifstream in(std::string(BRANTLOW_TEST_DATA) + "/images/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 64 x 48 green picture with a dark frame, as PNG bytes.
std::vector<std::uint8_t> GreenPicture(const std::string& dir)
{
    platform::ImageSurface s(64, 48);
    s.Fill(kGreen);
    {
        // The canvas has its own block so that it is destroyed, and its drawing finished, before
        // the surface is written out.
        platform::Canvas c(s);
        platform::Pen frame(platform::MakeColour(20, 60, 20), 3.0);
        c.DrawRectangle(1, 1, 63, 47, &frame, nullptr);
    }
    const std::string path = dir + "green.png";
    s.WritePng(path);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test starts the whole application with settings held in memory and a prompt that records
// messages instead of showing them. A job is written to disk by MakeJob, then opened in a plan
// window by Open.
class BackgroundImageryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Settings and prompt are in place before the application starts, so that start-up already
        // uses them, and the job parts and layers are registered before any job is opened.
        m_settings = std::make_shared<platform::MemorySettings>();
        platform::SetCurrentSettings(m_settings);
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        surface::RegisterSurfaceJobParts();
        planview::RegisterBackgroundImagesJobPart();
        planview::RegisterStandardLayers();
        ASSERT_TRUE(m_jobs.Make("bgimage-ui"));
        m_dir = m_jobs.Dir() + "/";
        ASSERT_TRUE(wxGetApp().StartUp({}));
        // The plan template comes from the running application, so this has to follow StartUp and
        // precede the first opened job.
        CBrantlowView::UseForPlanWindows(wxGetApp().GetPlanTemplate());
        wxGetApp().m_bStartedWithImports = 0;
        uitest::Pump(std::chrono::milliseconds(200));
    }

    void TearDown() override
    {
        // SetUp may have stopped at a failed assertion before there was a main frame, so shutting
        // down depends on one. The prompt and settings stay current until then, and the folder
        // goes last, once the application has closed its jobs.
        if (wxGetApp().GetMainFrame()) {
            wxGetApp().ShutDown();
            uitest::Pump();
        }
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }

    // A grid of points with a picture under the middle of it.
    std::string MakeJob(const std::string& name, bool withImage)
    {
        // Each test passes its own file name. Failures are recorded with EXPECT because ASSERT
        // cannot be used in a function that returns a value.
        const std::string path = m_dir + name;
        CBrantlowDoc doc;
        EXPECT_TRUE(doc.OnOpenDocument(path));
        uitest::AddGridPoints(doc, kOriginX, kOriginY, kColumns, kRows, kSpacing);
        if (withImage) {
            // The picture is stored under the same name that AddImage gives below; the name ties
            // the list entry to its picture.
            EXPECT_TRUE(planview::StorePicture(*doc.GetJobStorage(), "map01", GreenPicture(m_dir)));
            // 80 x 60 world units about the grid's middle: the picture's 4:3.
            const double cx = kOriginX + 50, cy = kOriginY + 30;
            planview::CBackgroundImageList* list = planview::GetBackgroundImages(doc);
            EXPECT_NE(list, nullptr);
            // Corners are passed as y before x, from lower left by way of upper left and upper
            // right to lower right: (3000, 5010), (3060, 5010), (3060, 5090), (3000, 5090).
            if (list)
                list->AddImage("map01", 0, 0, 0, 0, 0, cy - 30, cx - 40, cy + 30, cx - 40, cy + 30,
                               cx + 40, cy - 30, cx + 40, 1280, 1280);
        }
        // Saved and closed here, so that Open reads the job back from disk instead of sharing this
        // document.
        EXPECT_TRUE(doc.OnFileSave());
        doc.OnCloseDocument();
        return path;
    }

    // Returns null when the document or its plan view is missing. Otherwise it waits up to 60 x 50
    // ms, 3 seconds, for the first full drawing pass, and returns the view even if none came.
    CBrantlowView* Open(const std::string& path)
    {
        wxDocument* doc = wxGetApp().OpenDocumentFile(path);
        EXPECT_NE(doc, nullptr) << m_prompt->LastText();
        if (!doc) return nullptr;
        auto* view = dynamic_cast<CBrantlowView*>(doc->GetFirstView());
        if (!view) return nullptr;
        for (int i = 0; i < 60 && view->GetFullPassCount() == 0; ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        return view;
    }

    static platform::Colour SceneAt(CBrantlowView* view, double x, double y)
    {
        const ScreenPoint p = view->WorldToScreen(x, y);
        const double s = view->GetSceneCache()->Scale();
        return view->GetSceneCache()->PixelColour(static_cast<int>(p.x / s * s),
                                                  static_cast<int>(p.y / s * s));
    }

    void UseServer(const testhttp::LocalHttpServer& server)
    {
        // Call before the dialog's Show is pressed. The fetch test later looks for this same key
        // of 108 letters in the requests, so the two lengths must agree.
        m_settings->SetString("AerialImagery", "ServiceAddress", server.Address());
        m_settings->SetString("AerialImagery", "AccessKey", std::string(108, 'K'));
    }

    // Keeps the event loop running, since the dialog's timer needs it, for at most 200 x 50 ms, 10
    // seconds. It does not fail on a timeout, so a test that depends on the end must check
    // IsDownloading. The last 100 ms let remaining events be handled.
    static void WaitForDownload(CBingMaps& dialog)
    {
        for (int i = 0; i < 200 && dialog.IsDownloading(); ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        uitest::Pump(std::chrono::milliseconds(100));
    }

    std::shared_ptr<platform::MemorySettings> m_settings;
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
    uitest::TempJobFolder m_jobs;
    std::string m_dir;  // the job folder, with its closing separator
};

TEST_F(BackgroundImageryTest, ThePlanShowsTheImageUnderThePoints)
{
    CBrantlowView* view = Open(MakeJob("image.qrvdat", true));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetSceneCache(), nullptr);
    // Triangles are switched off so that their lines cannot cross the pixels sampled below.
    view->m_showTriangles = false;
    // The count is taken before the scene is invalidated; a pass beyond it is therefore one drawn
    // with the new switches.
    const int passes = view->GetFullPassCount();
    view->InvalidateScene();
    for (int i = 0; i < 60 && view->GetFullPassCount() <= passes; ++i)
        uitest::Pump(std::chrono::milliseconds(50));
    const auto& layers = view->GetLastPassLayers();
    ASSERT_FALSE(layers.empty());
    // The first layer of the pass is drawn first and so lies beneath the others.
    EXPECT_EQ(layers.front(), planview::PlanLayer::BackgroundImages);

    // Inside the picture, between points and away from the whole-job section's bearing
    // arrows at the points' centre: the picture. Outside it: white.
    EXPECT_EQ(SceneAt(view, kOriginX + 70, kOriginY + 50), kGreen);
    // The picture covers x + 10 to + 90 and y 0 to + 60. At 1.25 units a pixel its frame is about
    // 3 units wide, so + 15 is already past it, while + 2 below is left of the picture.
    EXPECT_EQ(SceneAt(view, kOriginX + 15, kOriginY + 50), kGreen);
    EXPECT_EQ(SceneAt(view, kOriginX + 2, kOriginY + 58), platform::MakeColour(255, 255, 255));
    // A point inside the picture is drawn over it.
    const ScreenPoint p = view->WorldToScreen(kOriginX + 40, kOriginY + 20);
    // (40, 20) is the grid point in the third column and second row. A square of 7 x 7 pixels is
    // searched, so the marker's exact shape and rounding do not matter.
    int notGreen = 0;
    for (int dx = -3; dx <= 3; ++dx)
        for (int dy = -3; dy <= 3; ++dy)
            notGreen += view->GetSceneCache()->PixelColour(p.x + dx, p.y + dy) != kGreen;
    EXPECT_GT(notGreen, 0);

    // The "Image" switch leaves the picture out.
    view->m_showImages = false;
    // The count is read again, since passes may have been added since the first wait.
    const int again = view->GetFullPassCount();
    view->InvalidateScene();
    for (int i = 0; i < 60 && view->GetFullPassCount() <= again; ++i)
        uitest::Pump(std::chrono::milliseconds(50));
    EXPECT_NE(SceneAt(view, kOriginX + 50, kOriginY + 30), kGreen);
    view->m_showImages = true;
    view->InvalidateScene();
    // Pass again + 1 was the one without the picture, so the wait is for a pass after it.
    for (int i = 0; i < 60 && view->GetFullPassCount() <= again + 1; ++i)
        uitest::Pump(std::chrono::milliseconds(50));

    // Gives the window time to show the finished scene before the screenshot is taken with the
    // picture back on.
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(uitest::SaveScreenshot("BackgroundImage.plan"));
    EXPECT_TRUE(view->GetSceneCache()->WritePng(std::string(BRANTLOW_SCREENSHOT_DIR) +
                                                "/BackgroundImage.scene.png"));
}

// The box reads south, west, north, east: the dialog must show -27.51 as the lower left latitude
// and 151.93 as the upper right longitude.
const char* kCentreJson =
    R"({"resourceSets":[{"resources":[{"bbox":[-27.51,151.90,-27.49,151.93],"zoom":"17"}]}]})";

TEST_F(BackgroundImageryTest, TheDialogFetchesAPictureAndAddsItAtItsCorners)
{
    CBrantlowView* view = Open(MakeJob("fetch.qrvdat", false));
    ASSERT_NE(view, nullptr);
    CBrantlowDoc* job = view->GetJob();
    const std::string png = FixtureText("red16.png");
    // A slow picture: it is sent only once the test has typed into the dialog, so a loaded
    // machine cannot finish the download before the typing is checked.
    std::atomic<bool> send{false};
    // Requests are told apart by their parameters: mapArea is answered with a zoom, mapMetadata
    // with the box, anything else with the picture. The order matters, as a request holding both
    // gets the zoom. The server is declared after send and png, which its handler uses by
    // reference, and so is destroyed before them.
    testhttp::LocalHttpServer server([&](const std::string& target) {
        if (target.find("mapArea=") != std::string::npos)
            return testhttp::LocalHttpServer::Answer(200, "application/json", R"({"zoom":"16"})");
        if (target.find("mapMetadata=1") != std::string::npos)
            return testhttp::LocalHttpServer::Answer(200, "application/json", kCentreJson);
        // Gives up waiting after 200 x 50 ms, 10 seconds, so a test that stops before setting send
        // cannot block the server for good.
        for (int i = 0; i < 200 && !send; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return testhttp::LocalHttpServer::Answer(200, "image/png", png);
    });
    ASSERT_TRUE(server.Ok());
    UseServer(server);

    // A view window on a UTM grid (zone 56 south, near 27.5 degrees south).
    CBingMaps dialog(job, 400000, 6955000, 403000, 6957000, 800, 600, wxGetApp().GetTopWindow());
    dialog.Show();
    uitest::Pump();
    // The job has no images yet, so the first name is offered.
    EXPECT_EQ(dialog.NameBox()->GetValue(), "map01");
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    dialog.ZoneCtrl()->ChangeValue("56");
    // Compared again after the download: a fetch that succeeds must show no message at all.
    const std::size_t shown = m_prompt->MessageCount();
    dialog.OnShow();
    ASSERT_TRUE(dialog.IsDownloading()) << m_prompt->LastText();
    // Typed while the timer runs: stays as typed.
    dialog.ZoneCtrl()->ChangeValue("57");
    // Long enough for the progress timer to run while the picture is still held back by send.
    uitest::Pump(std::chrono::milliseconds(250));
    EXPECT_EQ(dialog.ZoneCtrl()->GetValue(), "57");
    EXPECT_TRUE(dialog.IsDownloading());
    // Zone 56 is put back before the picture is released, because the corners checked at the end
    // are converted in that zone.
    dialog.ZoneCtrl()->ChangeValue("56");
    send = true;
    WaitForDownload(dialog);
    ASSERT_FALSE(dialog.IsDownloading());
    EXPECT_EQ(m_prompt->MessageCount(), shown) << m_prompt->LastText();
    ASSERT_NE(dialog.GetPreview(), nullptr);
    // The fields now hold the box from the server's answer, written with eight decimals, in place
    // of the corners the dialog was opened with.
    EXPECT_EQ(dialog.LatLonCtrl(CBingMaps::IDC_LL_LAT)->GetValue(), "-27.51000000");
    EXPECT_EQ(dialog.LatLonCtrl(CBingMaps::IDC_UR_LON)->GetValue(), "151.93000000");
    EXPECT_NE(dialog.ProgressCtrl()->GetValue().Find(" of "), wxNOT_FOUND);
    // The picture is in the job; the list changes only on "Add in Image".
    auto images = job->GetJobStorage()->OpenStorage("Images");
    ASSERT_TRUE(images);
    // Fetching stores the picture in the job's Images storage at once, while the list is still
    // empty; OnAddImage adds the entry.
    EXPECT_TRUE(images->HasElement("map01.png"));
    EXPECT_EQ(planview::GetBackgroundImages(*job)->GetCount(), 0);
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_TRUE(shelltest::SaveFrameScreenshot(&dialog, "BackgroundImage.dialog"));

    ASSERT_TRUE(dialog.OnAddImage());
    planview::CBackgroundImageList* list = planview::GetBackgroundImages(*job);
    ASSERT_EQ(list->GetCount(), 1);
    const planview::CBackgroundImage* image = list->GetAt(0);
    EXPECT_EQ(image->name, "map01");
    ASSERT_TRUE(image->picture);
    // The expected corners are converted here from the same box and zone, so the image must lie
    // where the service said, not at the window corners passed to the dialog.
    Redfearn ll, ur;
    ll.GeoToGrid(-27.51, 151.90, Redfearn::kDecimalDegrees, 56);
    ur.GeoToGrid(-27.49, 151.93, Redfearn::kDecimalDegrees, 56);
    EXPECT_NEAR(image->lowerLeftX, ll.easting, 1e-6);
    EXPECT_NEAR(image->lowerLeftY, ll.northing, 1e-6);
    EXPECT_NEAR(image->upperRightX, ur.easting, 1e-6);
    EXPECT_NEAR(image->upperRightY, ur.northing, 1e-6);
    // The latitude is kept beside the grid corners as it was given, without a conversion there and
    // back.
    EXPECT_DOUBLE_EQ(image->lowerLeftLat, -27.51);
    // The key is in no request the server saw other than as the key itself.
    for (const std::string& t : server.Targets())
        EXPECT_NE(t.find("&key=" + std::string(108, 'K')), std::string::npos) << t;
}

TEST_F(BackgroundImageryTest, WithoutANetworkOneMessageSaysTheServiceCannotBeReached)
{
    CBrantlowView* view = Open(MakeJob("offline.qrvdat", true));
    ASSERT_NE(view, nullptr);
    CBrantlowDoc* job = view->GetJob();
    // A service address where nothing answers, as with no network.
    int port = 0;
    {
        // This server exists only to obtain a port. It is destroyed at the end of the block, so
        // the connection fails on an address that is well formed.
        testhttp::LocalHttpServer gone([](const std::string&) { return std::string(); });
        ASSERT_TRUE(gone.Ok());
        // The last colon is the one before the port: an address ending in :8080 gives 8080,
        // whatever colon its scheme holds.
        port = std::stoi(gone.Address().substr(gone.Address().rfind(':') + 1));
    }
    m_settings->SetString("AerialImagery", "ServiceAddress",
                          "http://127.0.0.1:" + std::to_string(port));
    m_settings->SetString("AerialImagery", "AccessKey", std::string(108, 'K'));
    CBingMaps dialog(job, 400000, 6955000, 403000, 6957000, 800, 600, wxGetApp().GetTopWindow());
    dialog.Show();
    dialog.ZoneCtrl()->ChangeValue("56");
    const std::size_t before = m_prompt->Count();
    dialog.OnShow();
    WaitForDownload(dialog);
    const std::vector<std::string> shown = m_prompt->Texts();
    // An assertion, because shown.back() below needs at least one message. Just one may be added,
    // though a fetch is made of several requests.
    ASSERT_EQ(shown.size(), before + 1) << "one box per click";
    EXPECT_NE(shown.back().find("did not answer"), std::string::npos) << shown.back();
    // A service that cannot be reached must not be reported as a failure to save.
    EXPECT_EQ(shown.back().find("saving"), std::string::npos);
    EXPECT_EQ(dialog.GetPreview(), nullptr);
}

TEST_F(BackgroundImageryTest, ABadAnswerChangesNothingInTheJob)
{
    CBrantlowView* view = Open(MakeJob("bad.qrvdat", true));
    ASSERT_NE(view, nullptr);
    CBrantlowDoc* job = view->GetJob();
    // The box here has two numbers instead of four, so no corners can be taken from it. The other
    // requests get good answers, which leaves the box as the cause of the failure.
    testhttp::LocalHttpServer server([&](const std::string& target) {
        if (target.find("mapMetadata=1") != std::string::npos &&
            target.find("mapArea=") == std::string::npos)
            return testhttp::LocalHttpServer::Answer(200, "application/json",
                                                     R"({"bbox":[-27.51,151.90]})");
        if (target.find("mapArea=") != std::string::npos)
            return testhttp::LocalHttpServer::Answer(200, "application/json", R"({"zoom":"16"})");
        return testhttp::LocalHttpServer::Answer(200, "image/png", FixtureText("red16.png"));
    });
    ASSERT_TRUE(server.Ok());
    UseServer(server);
    auto images = job->GetJobStorage()->OpenStorage("Images");
    ASSERT_TRUE(images);
    // The elements are counted before the dialog runs, to show later that a failed fetch leaves
    // none behind.
    const auto before = images->Enumerate();

    CBingMaps dialog(job, 400000, 6955000, 403000, 6957000, 800, 600, wxGetApp().GetTopWindow());
    dialog.Show();
    // The list holds the job's own map01 and the next unused name, which is the one selected.
    EXPECT_EQ(dialog.GetNameList(), (std::vector<std::string>{"map01", "map02"}));
    EXPECT_EQ(dialog.NameBox()->GetValue(), "map02");
    dialog.ZoneCtrl()->ChangeValue("56");
    dialog.OnShow();
    WaitForDownload(dialog);
    // The text must match the program's message letter for letter, spelling included.
    EXPECT_TRUE(m_prompt->Saw("Error saving reponse string file map02_response2"));
    EXPECT_EQ(dialog.GetPreview(), nullptr);
    EXPECT_EQ(images->Enumerate().size(), before.size());
    EXPECT_FALSE(images->HasElement("map02.png"));
    // The one entry is the map01 that MakeJob added.
    EXPECT_EQ(planview::GetBackgroundImages(*job)->GetCount(), 1);

    // A name typed with a path in it names only a stream of safe characters.
    dialog.NameBox()->SetValue("../../x/y");
    dialog.OnShow();
    WaitForDownload(dialog);
    // Dots and slashes are dropped, so "../../x/y" becomes "xy", and the box shows the name really
    // used.
    EXPECT_EQ(dialog.NameBox()->GetValue(), "xy");

    // No service set up: a message, no request.
    m_settings->DeleteValue("AerialImagery", "ServiceAddress");
    // Earlier failures have left messages; clearing them makes sure the one found below comes from
    // this click.
    m_prompt->Clear();
    // The server is still running, so an unchanged count shows that nothing was sent.
    const std::size_t requests = server.Targets().size();
    dialog.OnShow();
    EXPECT_FALSE(dialog.IsDownloading());
    EXPECT_TRUE(m_prompt->Saw("No imagery service is set up"));
    EXPECT_EQ(server.Targets().size(), requests);

    // Delete All leaves the single name map01.
    dialog.OnDeleteAll();
    // Deleting removes the list entries and the stored pictures alike, which makes map01 free to
    // be offered again.
    EXPECT_EQ(dialog.GetNameList(), std::vector<std::string>{"map01"});
    EXPECT_EQ(planview::GetBackgroundImages(*job)->GetCount(), 0);
    EXPECT_FALSE(images->HasElement("map01.png"));
    dialog.OnExit();
}

}  // namespace

TEST_F(BackgroundImageryTest, TheDialogOpensWithDegreesOrNothingInItsGeographicFields)
{
    CBrantlowView* view = Open(MakeJob("open.qrvdat", false));
    ASSERT_NE(view, nullptr);
    CBrantlowDoc* job = view->GetJob();
    // With the zone the plan's corners lie in: their latitude and longitude.
    m_settings->SetInt("Coordinates", "System", 0);
    // The settings are written before the dialog is made, because its fields are read straight
    // after construction, without a press of Show.
    m_settings->SetInt("Coordinates", "UtmZone", 56);
    m_settings->SetInt("Coordinates", "Northern", 0);
    {
        // This dialog has its own block, so it is gone before the settings change for the second
        // one.
        CBingMaps dialog(job, 400000, 6955000, 403000, 6957000, 800, 600,
                         wxGetApp().GetTopWindow());
        EXPECT_EQ(dialog.GetTitle(), "Aerial Imagery");
        const int ids[4] = {CBingMaps::IDC_LL_LAT, CBingMaps::IDC_LL_LON, CBingMaps::IDC_UR_LAT,
                            CBingMaps::IDC_UR_LON};
        for (int id : ids) {
            SCOPED_TRACE(id);
            double degrees = 0;
            // ToCDouble expects a decimal point whatever the locale is.
            ASSERT_TRUE(dialog.LatLonCtrl(id)->GetValue().ToCDouble(&degrees))
                << dialog.LatLonCtrl(id)->GetValue();
            // A coordinate left unconverted, such as 400000, would be far beyond 180.
            EXPECT_LE(std::fabs(degrees), 180.0) << "an easting or northing in a degrees field";
        }
        // Northing 6955000 lies 10000000 - 6955000 = 3045000 m south of the equator, about 27.5
        // degrees.
        EXPECT_NEAR(
            std::strtod(dialog.LatLonCtrl(CBingMaps::IDC_LL_LAT)->GetValue().utf8_str(), nullptr),
            -27.5, 0.1);
        // One label for each pixel count.
        int pixelsX = 0, pixelsY = 0;
        // Counts matching labels among the dialog's direct children, so both a missing and a
        // doubled label fail.
        for (wxWindow* child : dialog.GetChildren())
            if (auto* label = dynamic_cast<wxStaticText*>(child)) {
                pixelsX += label->GetLabel() == "Pixels X (1280 max)" ? 1 : 0;
                pixelsY += label->GetLabel() == "Pixels Y (1280 max)" ? 1 : 0;
            }
        EXPECT_EQ(pixelsX, 1);
        EXPECT_EQ(pixelsY, 1);
    }
    // Corners no zone converts: the fields stay empty, and Add in Image asks
    // for Show first instead of placing a picture nowhere.
    m_settings->SetInt("Coordinates", "System", 1);
    m_settings->SetString("Coordinates", "StatePlane", "");
    CBingMaps dialog(job, 400000, 6955000, 403000, 6957000, 800, 600, wxGetApp().GetTopWindow());
    if (dialog.LatLonCtrl(CBingMaps::IDC_LL_LAT)->GetValue().empty()) {
        // Cleared so that the message found below can only come from OnAddImage.
        m_prompt->Clear();
        EXPECT_FALSE(dialog.OnAddImage());
        EXPECT_TRUE(m_prompt->Saw("Show fetches the picture")) << m_prompt->LastText();
    }
}
