// The receiver link and a plan view's fix handling together, as a receiver in
// a field drives them through a pseudo-terminal: several talkers in every
// epoch with binary messages between the sentences, a receiver that falls
// silent or is unplugged, a window held up while fixes keep coming, and
// fixes the job cannot place. The time of the link and of the recording
// rules is the test's own clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "coords/GeoidSettings.h"
#include "document/BrantlowDoc.h"
#include "gps/FixHandler.h"
#include "gps/GpsFiles.h"
#include "gps/GuidanceWindows.h"
#include "gps/HeightOutput.h"
#include "gps/ReceiverLink.h"
#include "planview/GeoPosition.h"
#include "platform/Serial.h"
#include "platform/Settings.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/NmeaWriter.h"
#include "tests/support/PtyPair.h"

namespace receiver_guidance_test {

using gps::CGpsFixHandler;
using gps::CReceiverLink;
using nmeatest::GgaFields;
using nmeatest::WithChecksum;

// The field the receiver drives over (UTM zone 55 south).
constexpr double kFieldLatitude = -35.0;
constexpr double kFieldLongitude = 145.9;

// What the panes show.
struct PaneDisplay : gps::ILinkDisplay {
    void SetStatus1(const std::string& t) override { status1 = t; }
    void SetStatus2(const std::string& t) override { status2 = t; }
    void Heartbeat() override { ++heartbeats; }
    void SetFixType(const std::string& t, std::uint32_t c) override
    {
        fixType = t;
        fixColour = c;
    }
    void SetSatellites(int n, std::uint32_t) override { satellites.push_back(n); }
    void SetPosition(double e, double, double) override { east = e; }
    void PortError(const std::string& m) override { told.push_back(m); }
    std::string status1, status2, fixType;
    std::uint32_t fixColour = 0;
    int heartbeats = 0;
    std::vector<int> satellites;
    double east = 0;
    std::vector<std::string> told;
};

// What the plan view shows of the fix handling.
struct ViewHost : gps::IFixHandlerHost {
    CBrantlowDoc* Job() override { return job; }
    const void* ViewKey() const override { return this; }
    void MarkPosition(double, double) override { ++marks; }
    void SetPaneText(int pane, const std::string& t) override { panes[pane] = t; }
    void ShowGpsPosition(double e, double, const gps::FixTextFields& f) override
    {
        shownEast = e;
        shownFix = f.fixName;
    }
    void ShowAlarm(const std::string& t) override { alarm = t; }
    void PointRecorded(std::int32_t n) override { recorded.push_back(n); }
    void Beep() override {}
    bool SaveJob() override { return job->OnFileSave(); }
    bool GetWorldWindow(double&, double&, double&, double&) override { return false; }
    void SetWorldWindow(double, double, double, double) override {}
    void ZoomExtents() override {}
    CBrantlowDoc* job = nullptr;
    int marks = 0;
    std::string panes[9];
    double shownEast = 0;
    std::string shownFix, alarm;
    std::vector<std::int32_t> recorded;
};

// The guidance windows open over the view.
struct GuidanceWindows : gps::ICutFillReadout, gps::IStakeOutWindow, gps::IHeightReadout {
    void SetValue(double v) override
    {
        cutFill = v;
        blank = false;
    }
    void UpdatePosition(double e, double) override
    {
        stakeOutEast = e;
        blank = false;
    }
    void ShowElevation(double, double d) override
    {
        difference = d;
        blank = false;
    }
    void Blank() override
    {
        blank = true;
        ++blanks;
    }
    double cutFill = 0, stakeOutEast = 0, difference = 0;
    bool blank = false;
    int blanks = 0;
};

class ReceiverGuidance : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        coords::GeoidSettings g;
        g.type = coords::kGeoidUtmWgs84;
        g.utmZone = 55;
        g.utmNorthern = 0;
        ASSERT_EQ(coords::WriteGeoid(m_doc->GetJobStorage(), g), coords::GeoidStatus::Ok);
        // The field's corners as job points.
        for (int i = 0; i < 4; ++i) {
            const auto at = planview::LatLongToJobPosition(Job(), kFieldLatitude + (i / 2) * 0.003,
                                                           kFieldLongitude + (i % 2) * 0.004);
            ASSERT_TRUE(at.ok);
            ASSERT_GE(m_doc->AddPoint("", i + 1, at.easting, at.northing, 110.0f, "EDGE", "", 0,
                                      0.0f, 0.0f, 0.0f, 0, 0, true),
                      0);
        }
        ASSERT_TRUE(m_doc->OnFileSave());
        gps::ReloadGuidanceSettings();
        CGpsFixHandler::ResetRecordingMemory();
        CGpsFixHandler::SetClock([this] { return m_now; });
        m_host.job = m_doc.get();
        m_handler = std::make_unique<CGpsFixHandler>(m_host, gps::RecordingRules{});
        m_link = std::make_unique<CReceiverLink>(
            m_display,
            [this](const std::string& text) {
                if (m_now < m_busyUntil) return 0;
                m_delivered.push_back(text);
                return m_handler->OnGpsInput(text);
            },
            [this]() -> std::optional<planview::GeoPositionJob> { return Job(); });
        m_link->SetClock([this] { return m_now; });
        ASSERT_TRUE(m_receiver.Open());
    }
    void TearDown() override
    {
        gps::CutFillReadouts::Set(&m_host, nullptr);
        gps::StakeOutWindows::Set(&m_host, nullptr);
        gps::SetHeightReadout(&m_host, nullptr);
        m_link.reset();
        m_handler.reset();
        CGpsFixHandler::SetClock(nullptr);
        CGpsFixHandler::ResetRecordingMemory();
        m_doc.reset();
        DocTest::TearDown();
        gps::ReloadGuidanceSettings();
    }
    planview::GeoPositionJob Job() const
    {
        return {m_doc->GetJobStorage(), &m_doc->m_points, m_doc->m_nLengthUnit2};
    }
    gps::PortChoice Port(const ptytest::PtyPair& pty) const
    {
        gps::PortChoice p;
        p.device = pty.Path();
        p.params.baud = 115200;
        return p;
    }
    void OpenGuidanceWindows()
    {
        gps::CutFillReadouts::Set(&m_host, &m_windows);
        gps::StakeOutWindows::Set(&m_host, &m_windows);
        gps::SetHeightReadout(&m_host, &m_windows);
    }
    // Writes the bytes, waits until the port has them all, and polls once
    // (the frame's timer tick).
    void Send(const std::string& bytes, ptytest::PtyPair& pty)
    {
        platform::Serial* port = m_link->Port();
        ASSERT_NE(port, nullptr);
        const std::size_t before = port->ReceivedCount();
        ASSERT_TRUE(pty.Write(bytes));
        ASSERT_TRUE(ptytest::WaitFor(
            [&] { return m_link->Port()->ReceivedCount() >= before + bytes.size(); }));
    }
    void Send(const std::string& bytes) { Send(bytes, m_receiver); }
    int Points() const { return m_doc->m_points.GetCount(); }

    std::unique_ptr<CBrantlowDoc> m_doc;
    PaneDisplay m_display;
    ViewHost m_host;
    GuidanceWindows m_windows;
    std::unique_ptr<CGpsFixHandler> m_handler;
    std::unique_ptr<CReceiverLink> m_link;
    ptytest::PtyPair m_receiver;
    std::vector<std::string> m_delivered;
    double m_now = 5000.0;
    double m_busyUntil = 0;
};

std::string UtcOf(double seconds)
{
    const int whole = static_cast<int>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%05.2f", 2 + whole / 3600, (whole / 60) % 60,
                  seconds - whole / 60 * 60);
    return text;
}

// Bytes of a binary message between the sentences (a receiver's own
// protocol: sync bytes, class, length, payload and check bytes, any value).
std::string Binary(int epoch)
{
    std::string bytes = "\xB5\x62\x01\x07\x5C";
    unsigned state = 2166136261u + static_cast<unsigned>(epoch);
    for (int i = 0; i < 92; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>((state >> 16) & 0xFF);
    }
    return bytes;
}

// One epoch of a multi-constellation receiver at 10 Hz: the combined
// position ($GNGGA, 14 satellites) and the GLONASS-only one ($GLGGA, 5),
// the satellites in view of both systems, the DOPs, course and speed, and
// a binary message, as such receivers send them.
std::string Epoch(int i, int satellites = 14)
{
    const double t = i * 0.1;
    GgaFields gn;
    gn.talker = "GN";
    gn.utc = UtcOf(t);
    gn.latitude = kFieldLatitude + 0.001;
    gn.longitude = kFieldLongitude + 0.001 + i * 3e-6;  // east at about 2.7 m/s
    gn.satellites = satellites;
    GgaFields gl = gn;
    gl.talker = "GL";
    gl.satellites = 5;
    gl.quality = 1;
    gl.hdop = 2.9;
    std::string e = nmeatest::Gga(gn) + nmeatest::Gga(gl);
    e += WithChecksum("GNGSA,A,3,02,05,09,12,15,17,19,24,,,,,1.2,0.7,1.0,1");
    e += WithChecksum("GNGSA,A,3,65,66,72,81,88,,,,,,,,1.2,0.7,1.0,2");
    e += nmeatest::Gsv("GP", 3, 1, 9, {{2, 40}, {5, 41}, {7, -1}, {9, 30}});
    e += nmeatest::Gsv("GP", 3, 2, 9, {{12, 35}, {15, 36}, {17, 20}, {19, 21}});
    e += nmeatest::Gsv("GP", 3, 3, 9, {{24, 44}});
    e += nmeatest::Gsv("GL", 2, 1, 5, {{65, 38}, {66, 33}, {72, 29}, {81, 40}});
    e += nmeatest::Gsv("GL", 2, 2, 5, {{88, 25}});
    e += Binary(i);
    e += nmeatest::Rmc("GN");
    e += WithChecksum("GNVTG,89.9,T,,M,5.2,N,9.7,K,A");
    return e;
}

// The easting a fix text gives.
double EastOf(const std::string& text)
{
    return std::atof(text.c_str());
}

}  // namespace receiver_guidance_test

using namespace receiver_guidance_test;

// Every epoch brings $GNGGA and $GLGGA: one fix an epoch, with the combined
// solution's 14 satellites (the GLONASS-only 5 never shows).
TEST_F(ReceiverGuidance, GlonassPositionSentencesInEveryEpochGiveOneFixPerEpoch)
{
    ASSERT_TRUE(m_link->Start(Port(m_receiver)));
    constexpr int kEpochs = 40;
    for (int i = 0; i < kEpochs; ++i) {
        m_now += 0.1;
        Send(Epoch(i));
        m_link->Tick();
    }
    ASSERT_EQ(m_delivered.size(), static_cast<size_t>(kEpochs));
    for (size_t i = 0; i < m_delivered.size(); ++i) {
        gps::FixTextFields f;
        ASSERT_TRUE(gps::ParseFixText(m_delivered[i], f)) << m_delivered[i];
        EXPECT_EQ(f.satellites, 14) << i;
        EXPECT_EQ(f.fixName, "RTK fixed") << i;
        if (i > 0) {
            EXPECT_GT(f.easting, EastOf(m_delivered[i - 1])) << i;
        }
    }
    EXPECT_EQ(m_display.satellites, std::vector<int>(kEpochs, 14));
    EXPECT_EQ(m_display.heartbeats, kEpochs);
    EXPECT_EQ(m_display.fixType, "RTK fixed");
    EXPECT_EQ(m_link->DroppedFixes(), 0u);
    EXPECT_TRUE(m_display.told.empty());
}

// Five seconds without a sentence: the receiver is lost (panes, readouts,
// recording), the user is told once, and the first new fix brings it all
// back, with the point asked for meanwhile.
TEST_F(ReceiverGuidance, AReceiverSilentForFiveSecondsIsLostUntilItsNextFix)
{
    gps::RecordingRules rules;
    rules.byTime = true;
    rules.interval = 1;
    m_handler->SetRules(rules);
    OpenGuidanceWindows();
    ASSERT_TRUE(m_link->Start(Port(m_receiver)));
    int i = 0;
    for (; i < 30; ++i) {
        m_now += 0.1;
        Send(Epoch(i));
        m_link->Tick();
    }
    ASSERT_EQ(m_delivered.size(), 30u);
    ASSERT_FALSE(m_windows.blank);
    const int recorded = Points();
    EXPECT_GE(recorded, 4 + 2);  // the field's corners, then a point a second
    EXPECT_FALSE(m_link->IsLost());

    // Silence, the link polled every 50 ms; Add Point pressed meanwhile.
    const double silentFrom = m_now;
    bool askedForPoint = false;
    while (m_now < silentFrom + 5.0) {
        m_now += 0.05;
        m_link->Tick();
        if (!askedForPoint && m_now > silentFrom + 4.0) {
            m_handler->RequestNextPoint();
            askedForPoint = true;
        }
        if (m_now < silentFrom + CReceiverLink::kLostAfterSeconds - 0.1) {
            ASSERT_FALSE(m_link->IsLost()) << m_now - silentFrom;
        }
    }
    EXPECT_TRUE(m_link->IsLost());
    // The panes: the lost state in red, no position, not the last fix in green.
    EXPECT_EQ(m_display.fixType, gps::kReceiverLost);
    EXPECT_EQ(m_display.fixColour, gps::kRed);
    EXPECT_GT(m_display.east, 1e10);
    EXPECT_EQ(m_display.status1, gps::kReceiverLost);
    // The readouts and guidance windows show nothing.
    EXPECT_TRUE(m_windows.blank);
    EXPECT_EQ(m_windows.blanks, 3);  // each of the three windows, once
    for (int pane = 1; pane <= 3; ++pane) EXPECT_EQ(m_host.panes[pane], "") << pane;
    EXPECT_GT(m_host.shownEast, 1e10);
    EXPECT_EQ(m_host.shownFix, gps::kReceiverLost);
    // Recording paused, and said so.
    EXPECT_TRUE(m_handler->IsShowingNoPosition());
    EXPECT_NE(m_host.alarm.find("recording paused"), std::string::npos) << m_host.alarm;
    EXPECT_EQ(Points(), recorded);
    // Told once, not at every tick.
    ASSERT_EQ(m_display.told.size(), 1u);
    EXPECT_NE(m_display.told[0].find("No position has come from the GPS receiver"),
              std::string::npos);

    // The receiver is back: its first fix shows, guides and takes the point.
    m_now += 0.1;
    Send(Epoch(i++));
    m_link->Tick();
    EXPECT_FALSE(m_link->IsLost());
    EXPECT_EQ(m_display.fixType, "RTK fixed");
    EXPECT_EQ(m_display.fixColour, gps::kGreen);
    EXPECT_EQ(m_display.status1, gps::kOnLine);
    EXPECT_FALSE(m_windows.blank);
    EXPECT_NEAR(m_windows.stakeOutEast, EastOf(m_delivered.back()), 1e-9);
    EXPECT_FALSE(m_handler->IsShowingNoPosition());
    EXPECT_EQ(m_host.alarm, "");
    EXPECT_NE(m_host.panes[1], "");
    EXPECT_EQ(Points(), recorded + 1);
    EXPECT_EQ(m_display.told.size(), 1u);
}

// The far end closed (the receiver unplugged): told once, the panes lost,
// the link stopped with its port closed; the receiver plugged in again as a
// new device is opened by one Start.
TEST_F(ReceiverGuidance, AnUnpluggedReceiverStopsTheLinkAndOneStartOpensTheNewDevice)
{
    int stopped = 0;
    m_link->SetStoppedHandler([&] { ++stopped; });
    OpenGuidanceWindows();
    ASSERT_TRUE(m_link->Start(Port(m_receiver)));
    for (int i = 0; i < 5; ++i) {
        m_now += 0.1;
        Send(Epoch(i));
        m_link->Tick();
    }
    ASSERT_EQ(m_delivered.size(), 5u);
    // A last epoch, then the plug comes out.
    m_now += 0.1;
    Send(Epoch(5));
    m_receiver.CloseDevice();
    ASSERT_TRUE(ptytest::WaitFor([&] { return !m_link->Port()->ReaderError().empty(); }));
    for (int tick = 0; tick < 5; ++tick) m_link->Tick();
    EXPECT_EQ(m_delivered.size(), 6u);  // what came before the plug went is taken
    ASSERT_EQ(m_display.told.size(), 1u);
    EXPECT_NE(m_display.told[0].find("was closed or unplugged"), std::string::npos);
    EXPECT_EQ(m_display.fixType, gps::kReceiverLost);
    EXPECT_EQ(m_display.fixColour, gps::kRed);
    EXPECT_EQ(m_display.status1, gps::kPortClosed);
    EXPECT_TRUE(m_windows.blank);
    EXPECT_TRUE(m_handler->IsShowingNoPosition());
    EXPECT_FALSE(m_link->IsRunning());
    EXPECT_EQ(m_link->Port(), nullptr);
    EXPECT_EQ(stopped, 1);

    // Plugged in again: a new device, opened by the one Start.
    ptytest::PtyPair again;
    ASSERT_TRUE(again.Open());
    ASSERT_TRUE(m_link->Start(Port(again)));
    EXPECT_TRUE(m_link->IsRunning());
    m_now += 0.1;
    Send(Epoch(6), again);
    m_link->Tick();
    ASSERT_EQ(m_delivered.size(), 7u);
    EXPECT_EQ(m_display.fixType, "RTK fixed");
    EXPECT_FALSE(m_windows.blank);
    EXPECT_FALSE(m_handler->IsShowingNoPosition());
    EXPECT_EQ(m_display.told.size(), 1u);
}

// Twelve seconds at ten fixes a second, with every sentence and binary
// message of the epoch (more than 64 KiB of bytes), while the window cannot
// take them: every fix comes afterwards, in order, and the receiver is never
// taken for lost.
TEST_F(ReceiverGuidance, ATwelveSecondStallAtTenFixesASecondLosesNoFix)
{
    struct Case {
        const char* name;
        bool polled;  // the poll goes on while the plan view refuses every fix
    };
    for (const Case& c :
         {Case{"the user-interface thread held up", false}, Case{"the plan view busy", true}}) {
        SCOPED_TRACE(c.name);
        m_delivered.clear();
        ptytest::PtyPair receiver;
        ASSERT_TRUE(receiver.Open());
        ASSERT_TRUE(m_link->Start(Port(receiver)));
        constexpr int kEpochs = 120;
        std::size_t bytes = 0;
        m_busyUntil = m_now + 12.01;
        for (int i = 0; i < kEpochs; ++i) {
            m_now += 0.1;
            const std::string epoch = Epoch(i);
            bytes += epoch.size();
            Send(epoch, receiver);
            if (c.polled) m_link->Tick();
        }
        ASSERT_GT(bytes, 65536u);
        EXPECT_TRUE(m_delivered.empty());
        m_now += 0.05;
        m_link->Tick();
        ASSERT_EQ(m_delivered.size(), static_cast<size_t>(kEpochs));
        for (size_t i = 1; i < m_delivered.size(); ++i)
            ASSERT_GT(EastOf(m_delivered[i]), EastOf(m_delivered[i - 1])) << i;
        EXPECT_EQ(m_link->DroppedFixes(), 0u);
        EXPECT_EQ(m_link->PendingFixes(), 0u);
        EXPECT_FALSE(m_link->IsLost());
        EXPECT_TRUE(m_display.told.empty());
        m_link->Stop();
        m_link->ClosePort();
    }
}

// Fixes the job cannot mean are shown for what they are and never recorded,
// even with Add Point pressed: no satellites, 2,000 km from the job's
// points, a receiver in another UTM zone than the job's.
TEST_F(ReceiverGuidance, FixesTheJobCannotPlaceAreNotRecorded)
{
    OpenGuidanceWindows();
    ASSERT_TRUE(m_link->Start(Port(m_receiver)));
    GgaFields good;
    good.talker = "GN";
    good.latitude = kFieldLatitude + 0.001;
    good.longitude = kFieldLongitude + 0.001;
    m_handler->RequestNextPoint();
    m_now += 0.1;
    Send(nmeatest::Gga(good));
    m_link->Tick();
    ASSERT_EQ(Points(), 5);

    struct Case {
        const char* name;
        std::string sentence;
        const char* fixType;  // the feedback pane's
        const char* alarm;    // in the status bar
    };
    GgaFields noSatellites = good;
    noSatellites.quality = 1;
    noSatellites.satellites = 0;
    GgaFields far = good;
    far.latitude = kFieldLatitude + 18.0;  // 2,000 km north, the same zone
    GgaFields otherZone = good;
    otherZone.longitude = kFieldLongitude - 60.0;  // zone 45
    const Case cases[] = {
        {"00 satellites", nmeatest::Gga(noSatellites), gps::kNoSolution, ""},
        {"2,000 km from the job", nmeatest::Gga(far), "RTK fixed", "Out of range"},
        {"another UTM zone", nmeatest::Gga(otherZone), gps::kOutOfRange, "recording paused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = Points();
        m_host.alarm.clear();
        m_windows.blank = false;
        m_handler->RequestNextPoint();
        m_now += 0.1;
        Send(c.sentence);
        m_link->Tick();
        EXPECT_EQ(Points(), before);
        EXPECT_EQ(m_display.fixType, c.fixType);
        EXPECT_NE(m_host.alarm.find(c.alarm), std::string::npos) << m_host.alarm;
        if (*c.alarm) {
            EXPECT_TRUE(m_windows.blank);
        }
        // The good fix after it is recorded again.
        m_handler->RequestNextPoint();
        m_now += 0.1;
        Send(nmeatest::Gga(good));
        m_link->Tick();
        EXPECT_EQ(Points(), before + 1);
        EXPECT_EQ(m_display.fixType, "RTK fixed");
        EXPECT_FALSE(m_windows.blank);
    }
    // The log beside the job has a line for each recorded point only.
    EXPECT_EQ(nmeatest::FileLines(gps::GpsLogPath(*m_doc)).size(), m_host.recorded.size());
}
