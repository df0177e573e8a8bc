// The plan view's fix handling without a window: fix texts as the receiver
// link writes them, a job opened from a private folder, the clock of the
// time rule in the test's hands, and a host that records what the view
// would show.
#include "gps/FixHandler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gps/GuidanceWindows.h"
#include "gps/Nmea.h"
#include "platform/Settings.h"
#include "tests/support/DocTestSupport.h"

using gps::CGpsFixHandler;
using gps::FixTextFields;

namespace {

struct Host : gps::IFixHandlerHost {
    CBrantlowDoc* Job() override { return job; }
    const void* ViewKey() const override { return this; }
    void MarkPosition(double e, double n) override { marks.push_back({e, n}); }
    void SetPaneText(int pane, const std::string& t) override { panes[pane] = t; }
    void ShowGpsPosition(double e, double n, const FixTextFields&) override
    {
        shownEast = e;
        shownNorth = n;
    }
    void ShowAlarm(const std::string& t) override { alarms.push_back(t); }
    void PointRecorded(std::int32_t number) override { recorded.push_back(number); }
    void Beep() override { ++beeps; }
    bool SaveJob() override
    {
        ++saves;
        return true;
    }
    bool GetWorldWindow(double& a, double& b, double& c, double& d) override
    {
        a = window[0];
        b = window[1];
        c = window[2];
        d = window[3];
        return true;
    }
    void SetWorldWindow(double a, double b, double c, double d) override
    {
        window[0] = a;
        window[1] = b;
        window[2] = c;
        window[3] = d;
    }
    void ZoomExtents() override { ++zooms; }

    CBrantlowDoc* job = nullptr;
    std::vector<std::pair<double, double>> marks;
    std::string panes[9];
    double shownEast = 0, shownNorth = 0;
    std::vector<std::string> alarms;
    std::vector<std::int32_t> recorded;
    int beeps = 0, saves = 0, zooms = 0;
    double window[4] = {0, 100, 0, 100};
};

class FixHandlerTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        m_host.job = m_doc.get();
        gps::ReloadGuidanceSettings();
        CGpsFixHandler::ResetRecordingMemory();
        CGpsFixHandler::SetClock([this] { return m_now; });
    }
    void TearDown() override
    {
        CGpsFixHandler::SetClock(nullptr);
        CGpsFixHandler::ResetRecordingMemory();
        m_doc.reset();
        DocTest::TearDown();
        gps::ReloadGuidanceSettings();
    }
    // A fix text as the link builds it.
    static std::string Fix(double e, double n, double h, const std::string& type = "RTK fixed",
                           int sats = 12, double hdop = 0.8)
    {
        return gps::FixText(e, n, h, "-35.00000000 S", "145.54000000 E", hdop, sats, type);
    }
    int Points() const { return m_doc->m_points.GetCount(); }
    // The distance rule alone, without a beep.
    static gps::RecordingRules ByDistance(double metres)
    {
        gps::RecordingRules rules;
        rules.byDistance = true;
        rules.minDistance = metres;
        rules.beep = false;
        return rules;
    }

    std::unique_ptr<CBrantlowDoc> m_doc;
    Host m_host;
    double m_now = 1000.0;
};

}  // namespace

TEST(FixText, FieldsAsTheLinkWritesThemAndGarbleRefused)
{
    FixTextFields f;
    ASSERT_TRUE(gps::ParseFixText(
        gps::FixText(401234.5, 6123456.25, 110.125, "-35.1 S", "145.9 E", 0.7, 14, "RTK float"),
        f));
    EXPECT_DOUBLE_EQ(f.easting, 401234.5);
    EXPECT_DOUBLE_EQ(f.northing, 6123456.25);
    EXPECT_DOUBLE_EQ(f.height, 110.125);
    EXPECT_EQ(f.latitudeText, "-35.1 S");
    EXPECT_EQ(f.longitudeText, "145.9 E");
    EXPECT_DOUBLE_EQ(f.hdop, 0.7);
    EXPECT_DOUBLE_EQ(f.quality2, 0.0);
    EXPECT_EQ(f.satellites, 14);
    EXPECT_EQ(f.satelliteText, "14");
    EXPECT_EQ(f.fixName, "RTK float");
    EXPECT_FALSE(f.cutShort);

    // Three numbers: a position without the receiver's state.
    ASSERT_TRUE(gps::ParseFixText("  10.000,  20.000,   3.500", f));
    EXPECT_FALSE(f.cutShort);
    EXPECT_EQ(f.hdop, 1e15);
    EXPECT_EQ(f.satellites, 0);
    EXPECT_TRUE(f.fixName.empty());
    // Cut short after the position.
    ASSERT_TRUE(gps::ParseFixText("10,20,3,-35 S,145 E,0.9", f));
    EXPECT_TRUE(f.cutShort);
    EXPECT_DOUBLE_EQ(f.easting, 10.0);

    // A position that does not read is no position (never 0, 0).
    for (const char* garbled :
         {"", "10,20", "abc,20,3", "10,2x0,3", "10,20,", ",20,3", "nan,20,3", "1e400,2,3"})
        EXPECT_FALSE(gps::ParseFixText(garbled, f)) << garbled;
}

TEST_F(FixHandlerTest, TimeRuleRecordsOncePerIntervalWithLogAndDescription)
{
    gps::RecordingRules rules;
    rules.byTime = true;
    rules.interval = 5;
    CGpsFixHandler handler(m_host, rules);
    // The first fix only starts the clock; then one point per 5 s.
    for (int i = 0; i <= 12; ++i) {
        m_now = 1000.0 + i;
        EXPECT_EQ(handler.OnGpsInput(Fix(400000 + i, 6000000, 100 + 0.01 * i)), 1);
    }
    EXPECT_EQ(m_host.recorded, (std::vector<std::int32_t>{1, 2}));
    ASSERT_EQ(Points(), 2);
    const std::int32_t at = m_doc->m_points.FindPoint(2);
    EXPECT_DOUBLE_EQ(m_doc->m_points.GetX(at), 400010.0);
    EXPECT_NEAR(m_doc->m_points.GetHeight(at), 100.10, 1e-4);
    EXPECT_EQ(m_doc->m_points.GetDescription(at), "Sats 12,dev 0.800,ht dev 0.000");
    EXPECT_EQ(m_host.beeps, 2);
    EXPECT_EQ(m_host.panes[1], "d400012.000");
    EXPECT_EQ(m_host.marks.size(), 13u);

    std::ifstream log(m_dir + "/job_gpslog", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_EQ(
        text,
        "  400005.000, 6000000.000, 100.050,-35.00000000 S,145.54000000 E, 12,0.800,0.000\r\n"
        "  400010.000, 6000000.000, 100.100,-35.00000000 S,145.54000000 E, 12,0.800,0.000\r\n");
}

TEST_F(FixHandlerTest, DistanceRuleAddPointAndCodes)
{
    gps::RecordingRules rules = ByDistance(2.5);
    CGpsFixHandler handler(m_host, rules);
    handler.SetPointCode("ROW", true);
    // The first fix is recorded; then only 2.5 or more from the last point.
    const double east[] = {0, 1, 2, 2.49, 2.5, 4, 6, 7.5};
    for (double e : east) handler.OnGpsInput(Fix(500000 + e, 6100000, 50));
    EXPECT_EQ(m_host.recorded.size(), 3u);  // at 0, 2.5 and 6
    EXPECT_EQ(m_doc->m_points.GetCode(m_doc->m_points.FindPoint(1)), "ROW");
    EXPECT_EQ(m_doc->m_points.GetCode(m_doc->m_points.FindPoint(2)), "");
    EXPECT_EQ(m_host.beeps, 0);

    // Both rules off: nothing, until Add Point, which records exactly one.
    rules.byDistance = false;
    handler.SetRules(rules);
    handler.SetPointCode("TREE", false);
    handler.OnGpsInput(Fix(500100, 6100000, 50));
    EXPECT_EQ(m_host.recorded.size(), 3u);
    handler.RequestNextPoint();
    handler.OnGpsInput(Fix(500101, 6100000, 50));
    handler.OnGpsInput(Fix(500102, 6100000, 50));
    ASSERT_EQ(m_host.recorded.size(), 4u);
    EXPECT_EQ(m_doc->m_points.GetCode(m_doc->m_points.FindPoint(4)), "TREE");
    EXPECT_FALSE(handler.IsNextPointRequested());
}

TEST_F(FixHandlerTest, StopOptionsKeepPoorFixesOutAndAlarmsAreSaidOnce)
{
    gps::GuidanceSettings& g = gps::CurrentGuidanceSettings();
    g.stopRecordingIfNotRtk = true;
    g.alarmIfNotRtk = true;
    gps::RecordingRules rules;
    rules.byDistance = true;
    rules.minDistance = 1;
    rules.beep = false;
    CGpsFixHandler handler(m_host, rules);
    struct Step {
        const char* type;
        int sats;
        double hdop;
        bool recorded;
    };
    const Step steps[] = {
        {"RTK fixed", 12, 0.8, true}, {"RTK float", 11, 0.9, true}, {"DGPS", 9, 1.0, false},
        {"GPS", 7, 1.4, false},       {"RTK fixed", 3, 0.9, false}, {"RTK fixed", 12, 3.5, false},
        {"RTK fixed", 12, 0.8, true},
    };
    int e = 0;
    size_t expected = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.type);
        handler.OnGpsInput(Fix(600000 + 10 * ++e, 6200000, 20, s.type, s.sats, s.hdop));
        if (s.recorded) ++expected;
        EXPECT_EQ(m_host.recorded.size(), expected);
    }
    // Each alarm said when it began or changed, and its end; one beep as it began.
    EXPECT_EQ(m_host.alarms,
              (std::vector<std::string>{"Alarm: not RTK (DGPS)", "Alarm: not RTK (GPS)",
                                        "Alarm: 3 satellites", "Alarm: HDOP 3.500", ""}));
    EXPECT_EQ(m_host.beeps, 1);

    // Add Point on a fix that may not be recorded: refused, and said.
    rules.byDistance = false;
    handler.SetRules(rules);
    handler.RequestNextPoint();
    handler.OnGpsInput(Fix(600500, 6200000, 20, "DGPS"));
    EXPECT_EQ(m_host.recorded.size(), expected);
    EXPECT_FALSE(handler.IsNextPointRequested());
    EXPECT_EQ(m_host.alarms.back(), "Point not added: Recording stopped: not RTK (DGPS)");

    // With the stop options off the same fixes are recorded.
    g.stopRecordingIfNotRtk = false;
    g.stopRecordingOnAlarm = false;
    handler.RequestNextPoint();
    handler.OnGpsInput(Fix(600600, 6200000, 20, "GPS", 3, 5.0));
    EXPECT_EQ(m_host.recorded.size(), expected + 1);
}

TEST_F(FixHandlerTest, EveryTwoHundredthPointSavesTheJob)
{
    gps::RecordingRules rules;
    rules.byDistance = true;
    rules.minDistance = 0.5;
    CGpsFixHandler handler(m_host, rules);
    for (int i = 0; i < 450; ++i) handler.OnGpsInput(Fix(400000 + i, 6000000, 100));
    EXPECT_EQ(handler.RecordedCount(), 450);
    EXPECT_EQ(m_host.saves, 2);
}

TEST_F(FixHandlerTest, ALogThatCannotBeWrittenIsToldOnceAndPointsGoOn)
{
    ASSERT_EQ(::mkdir((m_dir + "/job_gpslog").c_str(), 0755), 0);  // a folder in its place
    gps::RecordingRules rules;
    rules.byDistance = true;
    rules.minDistance = 1;
    CGpsFixHandler handler(m_host, rules);
    for (int i = 0; i < 5; ++i) handler.OnGpsInput(Fix(400000 + 5 * i, 6000000, 100));
    EXPECT_EQ(Points(), 5);
    ASSERT_EQ(m_prompt->MessageCount(), 1u);
    EXPECT_NE(m_prompt->LastText().find("job_gpslog cannot be written"), std::string::npos)
        << m_prompt->LastText();
}

TEST_F(FixHandlerTest, GarbledOrCutShortFixesChangeNothingTheyCannotRead)
{
    gps::RecordingRules rules;
    rules.byDistance = true;
    CGpsFixHandler handler(m_host, rules);
    EXPECT_EQ(handler.OnGpsInput("garbage,,*"), 1);
    EXPECT_EQ(handler.OnGpsInput(",,"), 1);
    EXPECT_TRUE(m_host.marks.empty());
    EXPECT_EQ(Points(), 0);
    // Cut short: marked and the windows fed, nothing recorded.
    EXPECT_EQ(handler.OnGpsInput("400000.0,6000000.0,10.0,-35 S"), 1);
    EXPECT_EQ(m_host.marks.size(), 1u);
    EXPECT_EQ(Points(), 0);
    // Three numbers: recorded, the description (as long as the point keeps
    // it) says nothing is known.
    EXPECT_EQ(handler.OnGpsInput("400000.0,6000000.0,10.0"), 1);
    ASSERT_EQ(Points(), 1);
    EXPECT_EQ(m_doc->m_points.GetDescription(0).rfind("Sats 0,dev 1000000000000000.000", 0), 0u);
}

TEST_F(FixHandlerTest, LocalCorrectionsAreTheJobsAndAskedForOnceAfterARestart)
{
    gps::GuidanceSettings& g = gps::CurrentGuidanceSettings();
    g.localEast = 1000;
    g.localNorth = 5000;
    gps::RecordingRules rules;
    rules.local = true;
    const size_t asked = m_prompt->QuestionCount();  // the job's making asked already
    {
        CGpsFixHandler handler(m_host, rules);
        handler.OnGpsInput(Fix(401234.5, 6123456.25, 10));
        EXPECT_DOUBLE_EQ(handler.East(), 1000.0);
        EXPECT_DOUBLE_EQ(handler.North(), 5000.0);
        handler.OnGpsInput(Fix(401244.5, 6123466.25, 10));
        EXPECT_DOUBLE_EQ(handler.East(), 1010.0);
        EXPECT_DOUBLE_EQ(m_host.shownNorth, 5010.0);
        // The received position in the status bar, the corrected one on the plan.
        EXPECT_EQ(m_host.panes[1], "d401244.500");
        EXPECT_EQ(m_host.marks.back().first, 1010.0);
    }
    EXPECT_EQ(m_prompt->QuestionCount(), asked);
    // Kept with the job, not in the program's settings.
    EXPECT_FALSE(platform::CurrentSettings().HasValue("GPS", "EastCorrection"));
    std::ifstream kept(m_dir + "/job_gpslocal");
    std::string line;
    std::getline(kept, line);
    EXPECT_EQ(line, "400234.500,6118456.250\r");

    // A new view of the job asks: Yes goes on with them.
    m_prompt->Script(platform::Answer::Yes);
    CGpsFixHandler again(m_host, rules);
    again.OnGpsInput(Fix(401300.5, 6123500.25, 10));
    EXPECT_EQ(m_prompt->QuestionCount(), asked + 1);
    EXPECT_DOUBLE_EQ(again.East(), 1066.0);
    again.OnGpsInput(Fix(401301.5, 6123500.25, 10));
    EXPECT_EQ(m_prompt->QuestionCount(), asked + 1);
    // Reset Local takes new ones from the next fix.
    again.RequestLocalReset();
    again.OnGpsInput(Fix(401400.5, 6123600.25, 10));
    EXPECT_DOUBLE_EQ(again.East(), 1000.0);
    EXPECT_DOUBLE_EQ(again.North(), 5000.0);

    // No takes them afresh too.
    m_prompt->Script(platform::Answer::No);
    CGpsFixHandler third(m_host, rules);
    third.OnGpsInput(Fix(402000.0, 6124000.0, 10));
    EXPECT_DOUBLE_EQ(third.East(), 1000.0);
    EXPECT_DOUBLE_EQ(third.NorthCorrection(), 6119000.0);
}

TEST_F(FixHandlerTest, AutoPanKeepsTheSizeAndAutoZoomShowsTheJob)
{
    gps::RecordingRules rules;
    rules.byDistance = true;
    rules.minDistance = 0;
    rules.zoomPan = gps::kAutoPan;
    CGpsFixHandler handler(m_host, rules);
    handler.OnGpsInput(Fix(50, 50, 1));  // inside: nothing moves
    EXPECT_DOUBLE_EQ(m_host.window[0], 0.0);
    handler.OnGpsInput(Fix(130, -20, 1));  // left by the east and the south
    EXPECT_NEAR(m_host.window[0], 130 - 200.0 / 3, 1e-9);
    EXPECT_NEAR(m_host.window[1], 130 + 100.0 / 3, 1e-9);
    EXPECT_NEAR(m_host.window[2], -20 - 100.0 / 3, 1e-9);
    EXPECT_NEAR(m_host.window[3], -20 + 200.0 / 3, 1e-9);
    EXPECT_NEAR(m_host.window[1] - m_host.window[0], 100.0, 1e-9);
    rules.zoomPan = gps::kAutoZoom;
    handler.SetRules(rules);
    handler.OnGpsInput(Fix(100, 0, 1));
    EXPECT_EQ(m_host.zooms, 0);
    handler.OnGpsInput(Fix(1000, 0, 1));
    EXPECT_EQ(m_host.zooms, 1);
}

namespace {

struct Readouts : gps::ICutFillReadout, gps::IStakeOutWindow {
    void SetValue(double v) override { cutFill.push_back(v); }
    void UpdatePosition(double e, double n) override { positions.push_back({e, n}); }
    // Blank is a member of both: one count for the two windows.
    void Blank() override { ++blanks; }
    std::vector<double> cutFill;
    std::vector<std::pair<double, double>> positions;
    int blanks = 0;
};

}  // namespace

TEST_F(FixHandlerTest, OpenGuidanceWindowsGetEveryFixAndABusyHandlerRefuses)
{
    Readouts windows;
    gps::CutFillReadouts::Set(&m_host, &windows);
    gps::StakeOutWindows::Set(&m_host, &windows);
    CGpsFixHandler handler(m_host, gps::RecordingRules{});
    handler.OnGpsInput(Fix(10, 20, 3));
    handler.OnGpsInput("11,21,3,cut");
    ASSERT_EQ(windows.positions.size(), 2u);
    EXPECT_EQ(windows.positions[1], std::make_pair(11.0, 21.0));
    // No surface under the receiver: no cut or fill.
    EXPECT_EQ(windows.cutFill, (std::vector<double>{1e15, 1e15}));
    gps::CutFillReadouts::Set(&m_host, nullptr);
    gps::StakeOutWindows::Set(&m_host, nullptr);
    handler.OnGpsInput(Fix(12, 22, 3));
    EXPECT_EQ(windows.positions.size(), 2u);

    // A fix offered while one is handled (a box pumping the timers) is refused.
    struct Reentrant : Host {
        CGpsFixHandler* handler = nullptr;
        int inner = -1;
        void MarkPosition(double, double) override
        {
            if (inner < 0) inner = handler->OnGpsInput("1,2,3");
        }
    } reentrant;
    reentrant.job = m_doc.get();
    CGpsFixHandler second(reentrant, gps::RecordingRules{});
    reentrant.handler = &second;
    EXPECT_EQ(second.OnGpsInput(Fix(1, 2, 3)), 1);
    EXPECT_EQ(reentrant.inner, 0);
    EXPECT_EQ(second.OnGpsInput(Fix(1, 2, 3)), 1);
}

TEST_F(FixHandlerTest, WithoutAPositionReadoutsBlankAndRecordingPausesUntilTheNextFix)
{
    Readouts windows;
    gps::CutFillReadouts::Set(&m_host, &windows);
    gps::StakeOutWindows::Set(&m_host, &windows);
    const gps::RecordingRules rules = ByDistance(1.0);
    CGpsFixHandler handler(m_host, rules);
    handler.OnGpsInput(Fix(400000, 6100000, 100));
    ASSERT_EQ(m_host.recorded.size(), 1u);
    ASSERT_EQ(m_host.panes[1], "d400000.000");

    // The receiver went quiet (the link tells every handler): nothing shown,
    // nothing recorded, said once.
    CGpsFixHandler::ShowNoPositionInAll("Receiver lost");
    CGpsFixHandler::ShowNoPositionInAll("Receiver lost");
    EXPECT_TRUE(handler.IsShowingNoPosition());
    for (int pane = 1; pane <= 3; ++pane) EXPECT_EQ(m_host.panes[pane], "") << pane;
    EXPECT_GE(m_host.shownEast, 1e15);
    EXPECT_EQ(windows.blanks, 4);  // the cut/fill and the stake-out window, each twice
    ASSERT_FALSE(m_host.alarms.empty());
    EXPECT_EQ(m_host.alarms.back(), "No GPS position (Receiver lost): recording paused");
    EXPECT_EQ(std::count(m_host.alarms.begin(), m_host.alarms.end(), m_host.alarms.back()), 1);
    EXPECT_EQ(handler.East(), 1e15);

    // The first new fix brings everything back and records again.
    handler.OnGpsInput(Fix(400005, 6100000, 100));
    EXPECT_FALSE(handler.IsShowingNoPosition());
    EXPECT_EQ(m_host.panes[1], "d400005.000");
    EXPECT_EQ(m_host.recorded.size(), 2u);
    EXPECT_EQ(m_host.alarms.back(), "");
    EXPECT_EQ(windows.positions.back(), std::make_pair(400005.0, 6100000.0));

    // Asked while a fix is handled (a box pumping the timers): shown once
    // that fix is done, never half way through it.
    struct Pumping : Host {
        bool ask = false;
        void MarkPosition(double e, double n) override
        {
            Host::MarkPosition(e, n);
            if (ask) CGpsFixHandler::ShowNoPositionInAll("Receiver lost");
        }
    } pumping;
    pumping.job = m_doc.get();
    CGpsFixHandler inner(pumping, rules);
    pumping.ask = true;
    inner.OnGpsInput(Fix(400010, 6100000, 100));
    EXPECT_TRUE(inner.IsShowingNoPosition());
    EXPECT_EQ(pumping.panes[1], "");
    EXPECT_EQ(pumping.alarms.back(), "No GPS position (Receiver lost): recording paused");
    gps::CutFillReadouts::Set(&m_host, nullptr);
    gps::StakeOutWindows::Set(&m_host, nullptr);
}

TEST_F(FixHandlerTest, AFixFarFromTheJobIsOutOfRangeAndNotRecorded)
{
    const gps::RecordingRules rules = ByDistance(1.0);
    CGpsFixHandler handler(m_host, rules);
    handler.OnGpsInput(Fix(400000, 6100000, 100));
    handler.OnGpsInput(Fix(400100, 6100100, 100));
    ASSERT_EQ(Points(), 2);
    // Within the limit of the job's extent: recorded; well beyond: shown as
    // out of range, not recorded, and Add Point not kept waiting.
    const struct {
        double east, north;
        bool recorded;
    } cases[] = {
        {400100 + 450000, 6100100, true},
        {400000, 6100000 - 2000000, false},
        {400000 - 600000, 6100000, false},
        {1e9, 1e9, false},
    };
    for (const auto& c : cases) {
        const int before = Points();
        handler.RequestNextPoint();
        handler.OnGpsInput(Fix(c.east, c.north, 100));
        EXPECT_EQ(Points(), before + (c.recorded ? 1 : 0)) << c.east << " " << c.north;
        EXPECT_EQ(handler.IsShowingNoPosition(), !c.recorded) << c.east << " " << c.north;
        if (c.recorded) continue;
        EXPECT_FALSE(handler.IsNextPointRequested());
        EXPECT_EQ(m_host.panes[1], "");
        EXPECT_EQ(m_host.alarms.back().rfind("Out of range: the position lies ", 0), 0u)
            << m_host.alarms.back();
    }
    EXPECT_EQ(std::count_if(
                  m_host.alarms.begin(), m_host.alarms.end(),
                  [](const std::string& a) { return a.find(" 2000 km ") != std::string::npos; }),
              1);
}
