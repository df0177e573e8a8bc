// The "Reading LAS file" window under Xvfb: the command on the pending cloud
// shows the header, estimates the window, imports every sixth record on its
// worker and closes by itself; Cancel during the read adds nothing; a cloud
// whose header disagrees with its size is refused before the window shows.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/wx.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "core/PointDatabase.h"
#include "document/CalcMsg.h"
#include "document/ui/BrantlowDocument.h"
#include "import/LasReader.h"
#include "import/ui/ImportCommands.h"
#include "import/ui/LasDialog.h"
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

namespace {

// Reads LAS clouds through the import window and checks the boxes, the states of a run and the
// points in the job. A test writes its cloud into the temporary folder, either a fixture as it is
// or one made longer or shorter, and sets up robot steps before the modal call. The steps follow
// the run by the dialog's state: Header, then StopRequested if Cancel comes during the read, and
// Finished at the end. Elapsed time tells whether the window closed on its own timer or by a
// press.
std::vector<std::uint8_t> Fixture(const std::string& name)
{
    std::ifstream in(std::string(BRANTLOW_TEST_DATA) + "/las/" + name, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// Gives "?" when the ID is not a text box, so a missing control shows up as a failed comparison
// instead of a null pointer being followed.
std::string BoxText(wxWindow* dialog, int id)
{
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
    return edit ? std::string(edit->GetValue().utf8_str()) : "?";
}

// Finds the window made by the command. Null stands for "not up yet" in the steps that wait, and
// for the wanted outcome in the refusal test.
CImportLas* Shown()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<CImportLas*>(w); d && d->IsShown()) return d;
    return nullptr;
}

class LasDialogUi : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.Make("las-ui"));
        m_dir = m_jobs.Dir();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        RegisterImportCommands();
        m_job = m_dir + "/job.qrvdat";
        ASSERT_TRUE(CreateEmptyJobFile(m_job));
    }
    void TearDown() override
    {
        wxGetApp().m_pendingImport.Clear();
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }
    // The stream is a temporary, so the cloud is complete on disk before its path is returned.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    uitest::TempJobFolder m_jobs;
    std::string m_dir, m_job;
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
};

TEST_F(LasDialogUi, TheCommandImportsEverySixthRecordAndTheWindowClosesByItself)
{
    const std::string cloud = Write("cloud.las", Fixture("v12.las"));
    CBrantlowDocument doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_job));
    wxGetApp().m_pendingImport.path = cloud;
    int zooms = 0;
    const int id = document::Subscribe(doc.GetJob(),
                                       [&](const document::Message& m) { zooms += m.code == 25; });
    std::string title, version, software, count, estimate, sampling, progress;
    bool closedByItself = false;
    // Set by the second step. It means something only if that step ran, which is why
    // closedByItself is checked before the time.
    std::chrono::steady_clock::time_point finished;
    Robot robot;
    robot.Add([&] {
        CImportLas* d = Shown();
        if (!d) return false;
        title = std::string(d->GetTitle().utf8_str());
        version = BoxText(d, CImportLas::IDC_VERSION_MAJOR) + ":" +
                  BoxText(d, CImportLas::IDC_VERSION_MINOR);
        software = BoxText(d, CImportLas::IDC_SOFTWARE);
        count = BoxText(d, CImportLas::IDC_POINT_COUNT);
        sampling = BoxText(d, CImportLas::IDC_SAMPLING);
        uitest::Pump();
        uitest::SaveScreenshot("las_dialog");
        // A little over half the extents in X: half the points.
        auto* maxX = dynamic_cast<wxTextCtrl*>(d->FindWindow(CImportLas::IDC_WINDOW_MAX_X));
        // The middle of the X range plus 1.0 becomes the new upper limit. The lower limit is left
        // alone, so 15 of the 30 records remain inside the window.
        const double half = (d->m_reader.m_dMinX + d->m_reader.m_dMaxX) / 2 + 1.0;
        const wxString shownMax = maxX->GetValue();
        // ChangeValue sends no text event, so it is the press on the check button that brings the
        // estimate up to date.
        maxX->ChangeValue(wxString::FromCDouble(half, 6));
        Robot::Press(d->FindWindow(CImportLas::IDC_CHECK_NUMBER));
        estimate = BoxText(d, CImportLas::IDC_POINT_COUNT);
        // Back to the whole cloud, as shown, then import.
        maxX->ChangeValue(shownMax);
        Robot::Press(d->FindWindow(wxID_OK));
        return true;
    });
    // Only watches: it notes the time and the progress text at Finished and presses nothing, so
    // the window has to close without help.
    robot.Add([&] {
        CImportLas* d = Shown();
        if (!d || d->GetState() != CImportLas::State::Finished) return false;
        finished = std::chrono::steady_clock::now();
        progress = d->m_strProgress;
        return true;
    });
    robot.Go();
    kit::Context context{nullptr, &doc, nullptr};
    EXPECT_TRUE(kit::Run(32951, context));
    closedByItself = robot.Done();
    const double afterFinish =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - finished).count();
    robot.Stop();
    document::Unsubscribe(id);
    EXPECT_TRUE(closedByItself);
    // Measured from Finished to the return of the command. The window must stay up for a while
    // with its final state before it closes.
    EXPECT_GT(afterFinish, 1.5);
    EXPECT_EQ(title, "Reading LAS file");
    EXPECT_EQ(version, "1:2");
    EXPECT_EQ(software, "make_las.py");
    EXPECT_EQ(count, "30");
    EXPECT_EQ(estimate, "15");
    // Five records are skipped for each one taken, so the 30 records give 30 / 6 = 5 points.
    EXPECT_EQ(sampling, "5");
    EXPECT_EQ(progress, "100.0%");
    EXPECT_EQ(zooms, 1);
    // Records 6, 12, 18, 24 and 30, numbered 1 to 5.
    CPointDatabase& points = doc.GetJob().m_points;
    ASSERT_EQ(points.GetCount(), 5);
    const std::int32_t r = points.FindPoint(5, false);
    ASSERT_GE(r, 0);
    // The comparison is exact, so the expected value is worked out as scale first and offset
    // second: 29007 * 0.01 + 500000 gives 500290.07.
    EXPECT_EQ(points.GetX(r), 29007 * 0.01 + 500000.0);  // record 30: X = 1000 * 29 + 7
    EXPECT_EQ(m_prompt->Count(), 0u) << m_prompt->LastText();
}

TEST_F(LasDialogUi, CancelDuringTheReadAddsNothingAndASecondCancelLeaves)
{
    // The fixture's records repeated to 1,000,000, so that the read takes a while.
    auto bytes = Fixture("v12.las");
    ASSERT_FALSE(bytes.empty());
    // The fixture's 30 records of 32 bytes are taken to be the last 960 bytes of the file; what
    // comes before them is header.
    const std::size_t start = bytes.size() - 30 * 32;
    // A separate copy is needed because a vector must not be given a range of itself to insert.
    const std::vector<std::uint8_t> records(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                            bytes.end());
    // A multiple of 30, as whole blocks are appended: the fixture supplies the first 30 records
    // and 33,333 copies bring the count to 1,000,020.
    const std::uint32_t total = 1000020;
    bytes.reserve(start + std::size_t(total) * 32);
    for (std::uint32_t n = 30; n < total; n += 30)
        bytes.insert(bytes.end(), records.begin(), records.end());
    // The point count in the LAS header sits at byte 107. It has to agree with the new length, or
    // the cloud would be refused before any reading began.
    std::memcpy(bytes.data() + 107, &total, 4);
    const std::string cloud = Write("big.las", bytes);

    CBrantlowDocument doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_job));
    const std::int32_t before = doc.GetJob().m_points.GetCount();
    CImportLas dialog(&doc.GetJob(), cloud, nullptr);
    CImportLas::State afterFirst = CImportLas::State::Header, afterStop = CImportLas::State::Header;
    Robot robot;
    robot.Add([&] {
        if (!dialog.IsShown()) return false;
        // Import and Cancel are pressed in the same step, so that the stop is asked for while the
        // long read is still going on.
        Robot::Press(dialog.FindWindow(wxID_OK));
        Robot::Press(dialog.FindWindow(wxID_CANCEL));
        afterFirst = dialog.GetState();
        // Import Points does nothing once a run has started.
        Robot::Press(dialog.FindWindow(wxID_OK));
        return true;
    });
    // The first Cancel only asks the read to stop. This step waits until the run has ended, so
    // that its own Cancel is the one that leaves.
    robot.Add([&] {
        if (dialog.GetState() != CImportLas::State::Finished) return false;
        afterStop = dialog.GetState();
        Robot::Press(dialog.FindWindow(wxID_CANCEL));  // leaves at once
        return true;
    });
    robot.Go();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(dialog.DoModal(), wxID_CANCEL);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    robot.Stop();
    EXPECT_TRUE(robot.Done());
    EXPECT_EQ(afterFirst, CImportLas::State::StopRequested);
    EXPECT_EQ(afterStop, CImportLas::State::Finished);
    EXPECT_LT(seconds, 1.8);  // the second Cancel, not the 2 s close
    EXPECT_EQ(m_prompt->Count(), 1u);
    EXPECT_EQ(m_prompt->LastText(), "stopping import - hit cancel again to leave");
    EXPECT_EQ(doc.GetJob().m_points.GetCount(), before);
    // The dialog's own count and the number of points in the job are both checked, as either could
    // be wrong alone.
    EXPECT_EQ(dialog.PointsAdded(), 0u);
    EXPECT_NE(dialog.m_strProgress.find("no points were imported"), std::string::npos)
        << dialog.m_strProgress;
}

TEST_F(LasDialogUi, ACloudWhoseHeaderDisagreesWithItsSizeIsRefusedBeforeTheWindowShows)
{
    auto bytes = Fixture("v14.las");
    ASSERT_FALSE(bytes.empty());
    // One byte is cut from the last record while the header still counts 25, the number quoted in
    // the message.
    bytes.resize(bytes.size() - 1);
    const std::string cloud = Write("cut.las", bytes);
    CBrantlowDocument doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_job));
    const std::int32_t before = doc.GetJob().m_points.GetCount();
    bool shown = false;
    Robot robot;
    // The step never reports itself done, so it can keep watching for as long as the robot runs.
    // If the window does appear it is closed, and the test fails instead of hanging.
    robot.Add([&] {
        if (CImportLas* d = Shown()) {
            shown = true;
            d->EndModal(wxID_CANCEL);
        }
        return false;
    });
    robot.Go();
    // Built after the robot has started, so a window shown at any moment from here on would be
    // noticed.
    CImportLas dialog(&doc.GetJob(), cloud, nullptr);
    EXPECT_EQ(dialog.DoModal(), wxID_CANCEL);
    robot.Stop();
    EXPECT_FALSE(shown);
    EXPECT_EQ(m_prompt->Count(), 1u);
    EXPECT_NE(m_prompt->LastText().find("counts 25 point records"), std::string::npos)
        << m_prompt->LastText();
    EXPECT_EQ(doc.GetJob().m_points.GetCount(), before);
}

}  // namespace
