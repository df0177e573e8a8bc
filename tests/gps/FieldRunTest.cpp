// The recorded field run through a pseudo-terminal into the receiver link and
// a plan view's fix handling, in a program of its own that is killed half
// way: the job opened again offers the points recorded since the last save
// and holds every recorded point after Yes.
//
// The parent test starts this test program again with only the child test
// chosen and the job's path in BRANTLOW_GPS_RUN_JOB; the child replays the
// run (one epoch at a time, a point every metre), prints
// "recorded N" and "saved N" as it goes, waits once it has recorded
// kKillAfter points, well past the first save, and is killed there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "document/BrantlowDoc.h"
#include "document/SubsystemHooks.h"
#include "gps/FixHandler.h"
#include "gps/GpsFiles.h"
#include "gps/ReceiverLink.h"
#include "gps/RecordingJournal.h"
#include "planview/GeoPosition.h"
#include "platform/Prompt.h"
#include "platform/Serial.h"
#include "platform/Settings.h"
#include "tests/support/NmeaRun.h"
#include "tests/support/PtyPair.h"

extern char** environ;

namespace {

constexpr const char* kJobVariable = "BRANTLOW_GPS_RUN_JOB";
constexpr int kKillAfter = 250;

// The view as the child's fix handling sees it: saves the job, tells the
// parent what it recorded and saved.
struct ChildHost : gps::IFixHandlerHost {
    CBrantlowDoc* Job() override { return doc; }
    const void* ViewKey() const override { return this; }
    void MarkPosition(double, double) override {}
    void SetPaneText(int, const std::string&) override {}
    void ShowGpsPosition(double, double, const gps::FixTextFields&) override {}
    void ShowAlarm(const std::string&) override {}
    void PointRecorded(std::int32_t) override
    {
        std::printf("recorded %d\n", ++recorded);
        std::fflush(stdout);
        // Held here, in the middle of the run, until the kill.
        if (recorded == kKillAfter)
            for (;;) ::pause();
    }
    void Beep() override {}
    bool SaveJob() override
    {
        const bool saved = doc->OnFileSave();
        std::printf("saved %d %d\n", doc->m_points.GetCount(), saved ? 1 : 0);
        std::fflush(stdout);
        return saved;
    }
    bool GetWorldWindow(double&, double&, double&, double&) override { return false; }
    void SetWorldWindow(double, double, double, double) override {}
    void ZoomExtents() override {}
    CBrantlowDoc* doc = nullptr;
    int recorded = 0;
};

}  // namespace

TEST(FieldRunChild, RecordsTheRunUntilKilled)
{
    const char* job = std::getenv(kJobVariable);
    if (!job) GTEST_SKIP() << "run by GpsFieldRun as a program of its own";
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    platform::SetCurrentPrompt(std::make_shared<platform::ScriptedPrompt>());
    platform::CurrentSettings().SetString("GPS", "AntennaHeight", "   2.000");
    platform::CurrentSettings().SetInt("GPS", "StopRecordingIfNotRTK", 1);
    gps::ReloadGuidanceSettings();
    CBrantlowDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(job));
    const nmearun::Run run = nmearun::Make(std::string(job) + ".nmea");
    ASSERT_FALSE(run.lines.empty());

    ChildHost host;
    host.doc = &doc;
    gps::RecordingRules rules;
    rules.byDistance = true;
    rules.minDistance = 1.0;
    gps::CGpsFixHandler handler(host, rules);
    handler.SetPointCode("ROW", false);
    struct Display : gps::ILinkDisplay {
    } display;
    gps::CReceiverLink link(
        display, [&](const std::string& text) { return handler.OnGpsInput(text); },
        [&]() -> std::optional<planview::GeoPositionJob> {
            return planview::GeoPositionJob{doc.GetJobStorage(), &doc.m_points, doc.m_nLengthUnit2};
        });
    link.SetStoreLine([&](const std::string& text) {
        gps::AppendToFile(gps::PickupPath(doc), text + "\r\n", nullptr);
    });
    ptytest::PtyPair receiver;
    ASSERT_TRUE(receiver.Open());
    gps::PortChoice port;
    port.device = receiver.Path();
    port.params.baud = 115200;
    ASSERT_TRUE(link.Start(port));
    // One epoch at a time: its sentences written, received, then handled.
    for (size_t i = 0; i < run.lines.size();) {
        std::string epoch;
        const double t = run.lines[i].t;
        for (; i < run.lines.size() && run.lines[i].t == t; ++i) epoch += run.lines[i].bytes;
        ASSERT_TRUE(receiver.Write(epoch));
        ASSERT_TRUE(ptytest::WaitFor([&] { return link.Port()->ReceivedCount() >= epoch.size(); }));
        link.Tick();
    }
    link.Stop();
    link.ClosePort();
}

TEST(GpsFieldRun, AKilledRecordingKeepsEveryRecordedPoint)
{
    if (std::getenv(kJobVariable)) GTEST_SKIP() << "the child's own run";
    char pattern[] = "/tmp/brantlow-gps-run-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string job = folder + "/field-run.qrvdat";

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=FieldRunChild.*";
    char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string(kJobVariable) + "=" + job);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    // Follow the child until it has recorded well past a save, then kill it.
    FILE* from = ::fdopen(out[0], "r");
    ASSERT_NE(from, nullptr);
    char line[256];
    int recorded = 0, saved = -1, saves = 0;
    bool killed = false;
    std::string tail;
    while (std::fgets(line, sizeof line, from)) {
        int n = 0, ok = 0;
        if (std::sscanf(line, "recorded %d", &n) == 1) recorded = n;
        if (std::sscanf(line, "saved %d %d", &n, &ok) == 2) {
            EXPECT_EQ(ok, 1);
            saved = n;
            ++saves;
        }
        tail = line;
        if (recorded >= kKillAfter) {
            ::kill(child, SIGKILL);
            killed = true;
            break;
        }
    }
    std::fclose(from);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(killed) << "the child ended after " << recorded << " points: " << tail;
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(saved, gps::CGpsFixHandler::kSaveEvery);

    // Opened again as the program opens jobs: the points recorded since the
    // save are offered; after Yes the job holds every recorded point, each
    // with its code.
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    auto prompt = std::make_shared<platform::ScriptedPrompt>();
    platform::SetCurrentPrompt(prompt);
    gps::RegisterRecordingJournal();
    {
        CBrantlowDoc doc;
        prompt->Script(platform::Answer::Yes);
        ASSERT_TRUE(doc.OnOpenDocument(job)) << prompt->LastText();
        ASSERT_EQ(prompt->QuestionCount(), 1u) << prompt->LastText();
        EXPECT_EQ(prompt->MessageCount(), 0u) << prompt->LastText();
        EXPECT_TRUE(prompt->Saw(std::to_string(kKillAfter - saved) + " GPS points recorded"))
            << prompt->LastText();
        EXPECT_EQ(doc.m_points.GetCount(), kKillAfter) << prompt->LastText();
        for (int number = 1; number <= kKillAfter; ++number) {
            const std::int32_t at = doc.m_points.FindPoint(number);
            ASSERT_GE(at, 0) << number;
            EXPECT_EQ(doc.m_points.GetCode(at), "ROW");
            EXPECT_EQ(doc.m_points.GetDescription(at).rfind("Sats ", 0), 0u);
        }
        // The log beside the job holds every recording pass, saved or not.
        std::ifstream log(gps::GpsLogPath(doc));
        int lines = 0;
        for (std::string l; std::getline(log, l);) ++lines;
        EXPECT_GE(lines, recorded);
        // Saved, the job holds them and the journal is done with.
        ASSERT_TRUE(doc.OnFileSave());
    }
    {
        prompt->Clear();
        CBrantlowDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(job)) << prompt->LastText();
        EXPECT_EQ(doc.m_points.GetCount(), kKillAfter);
        EXPECT_EQ(prompt->Count(), 0u) << prompt->LastText();
    }
    document::RegisterJobOpenedHook(gps::kRecordingJournalHook, nullptr);
    platform::SetCurrentPrompt(nullptr);
    platform::SetCurrentSettings(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
