// The receiver link end to end: a receiver played at the far end of a
// pseudo-terminal, the link polled as the frame's timer polls it, and the fix
// texts the plan view is handed.
#include "gps/ReceiverLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "coords/GeoidSettings.h"
#include "coords/StatePlane.h"
#include "document/BrantlowDoc.h"
#include "planview/GeoPosition.h"
#include "platform/Serial.h"
#include "platform/Settings.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/NmeaWriter.h"
#include "tests/support/PtyPair.h"

using coords::GeoidSettings;
using gps::CReceiverLink;
using nmeatest::GgaFields;
using ptytest::PtyPair;
using ptytest::WaitFor;

namespace {

// What the link showed, as the panes would show it.
struct RecordingDisplay : gps::ILinkDisplay {
    void SetStatus1(const std::string& t) override { status1 = t; }
    void SetStatus2(const std::string& t) override { status2 = t; }
    void SetSignalStrengths(const gps::SatelliteTable& t) override
    {
        ++signalUpdates;
        satellites = t;
    }
    void Heartbeat() override { ++heartbeats; }
    void SetFixType(const std::string& t, std::uint32_t c) override
    {
        fixType = t;
        fixColour = c;
    }
    void SetSatellites(int, std::uint32_t c) override { satColour = c; }
    void SetHdop(double, std::uint32_t c) override { hdopColour = c; }
    void PortError(const std::string& m) override { errors.push_back(m); }
    std::string status1, status2, fixType;
    std::uint32_t fixColour = 0, satColour = 0, hdopColour = 0;
    int heartbeats = 0, signalUpdates = 0;
    gps::SatelliteTable satellites;
    std::vector<std::string> errors;
};

// The numbers of a fix text's first three fields.
struct Position {
    double e = 0, n = 0, h = 0;
};
Position PositionOf(const std::string& text)
{
    Position p;
    EXPECT_EQ(std::sscanf(text.c_str(), "%lf,%lf,%lf", &p.e, &p.n, &p.h), 3) << text;
    return p;
}

class ReceiverLinkTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        ASSERT_TRUE(m_pty.Open());
        m_link = std::make_unique<CReceiverLink>(
            m_display,
            [this](const std::string& text) {
                if (m_busy > 0) {
                    --m_busy;
                    return 0;
                }
                m_delivered.push_back(text);
                return 1;
            },
            [this]() -> std::optional<planview::GeoPositionJob> {
                if (!m_withJob) return std::nullopt;
                return Job();
            });
    }
    void TearDown() override
    {
        m_link.reset();
        m_doc.reset();
        DocTest::TearDown();
    }
    planview::GeoPositionJob Job() const
    {
        return {m_doc->GetJobStorage(), &m_doc->m_points, m_doc->m_nLengthUnit2};
    }
    void Georeference(const GeoidSettings& g)
    {
        ASSERT_EQ(coords::WriteGeoid(m_doc->GetJobStorage(), g), coords::GeoidStatus::Ok);
    }
    gps::PortChoice Port(int baud = 115200) const
    {
        gps::PortChoice p;
        p.device = m_pty.Path();
        p.params.baud = baud;
        return p;
    }
    // Ticks as the frame's 50 ms timer does until `done` or the time is up.
    template <class F>
    bool TickUntil(F done, std::chrono::milliseconds wait = std::chrono::seconds(5))
    {
        const auto end = std::chrono::steady_clock::now() + wait;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            m_link->Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    std::unique_ptr<CBrantlowDoc> m_doc;
    PtyPair m_pty;
    RecordingDisplay m_display;
    std::unique_ptr<CReceiverLink> m_link;
    std::vector<std::string> m_delivered;
    int m_busy = 0;
    bool m_withJob = true;
};

// What one good position sentence should become.
struct Expected {
    std::string sentence;
    double lat, lon, altitude;
};

// The position the receiver's text stands for (the sentence rounds the
// minutes to six places).
Expected Expect(const GgaFields& f)
{
    const std::string s = nmeatest::Gga(f);
    std::vector<std::string> fields;
    size_t start = 1;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i] == ',' || s[i] == '*') {
            fields.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return {s, nmeatest::AngleOfText(fields[2], fields[3] == "S"),
            nmeatest::AngleOfText(fields[4], fields[5] == "W"), f.altitude};
}

}  // namespace

// A 10 Hz receiver sending GGA from three talkers with GSV and RMC between
// them, a bad checksum, garbage, fixes lost and sentences split across
// reads: every good fix of the GP and GN talkers reaches the plan view, in
// order, as it comes; the GLONASS talker's position sentences are no fixes.
TEST_F(ReceiverLinkTest, TenHertzReceiverEveryGoodFixDeliveredInOrder)
{
    GeoidSettings g;
    g.type = coords::kGeoidUtmWgs84;
    g.utmZone = 55;
    g.utmNorthern = 0;
    Georeference(g);
    ASSERT_TRUE(m_link->Start(Port())) << (m_display.errors.empty() ? "" : m_display.errors[0]);

    std::vector<Expected> expected;
    std::vector<std::string> stream;  // one entry per write
    const char* talkers[] = {"GP", "GN", "GL"};
    for (int i = 0; i < 30; ++i) {
        GgaFields f;
        f.talker = talkers[i % 3];
        f.latitude = -37.8136 - i * 1e-5;
        f.longitude = 144.9631 + i * 2e-5;
        f.altitude = 40.0 + i * 0.01;
        f.quality = i % 7 == 3 ? 5 : 4;
        const Expected e = Expect(f);
        std::string cycle;
        if (i % 10 == 4) {
            // A bad checksum, then garbage, then a lost fix and an empty one.
            std::string bad = e.sentence;
            bad[bad.find('*') + 1] = bad[bad.find('*') + 1] == '0' ? '1' : '0';
            cycle += bad + std::string("\x13\x11\xff\0garbage\r\n", 13);
            cycle += nmeatest::GgaWithoutPosition(f.talker, 0);
            cycle += nmeatest::GgaWithoutPosition(f.talker, 1);
            stream.push_back(cycle);
            continue;
        }
        if (f.talker != "GL") expected.push_back(e);
        if (i % 10 == 7) {
            // The position sentence split across two reads.
            stream.push_back(e.sentence.substr(0, 30));
            stream.push_back(e.sentence.substr(30));
        } else {
            cycle += e.sentence;
        }
        // The satellites in view from the same talker as the position.
        cycle += nmeatest::Gsv(f.talker, 3, 1, 9, {{2, 40}, {5, 41}, {7, -1}, {9, 30}});
        cycle += nmeatest::Gsv(f.talker, 3, 2, 9, {{12, 35}, {15, 36}, {17, 20}, {19, 21}});
        cycle += nmeatest::Gsv(f.talker, 3, 3, 9, {{24, 44}});
        cycle += nmeatest::Rmc(f.talker);
        stream.push_back(cycle);
    }

    std::atomic<bool> written{false};
    std::thread receiver([&] {
        for (const std::string& chunk : stream) {
            m_pty.Write(chunk);
            std::this_thread::sleep_for(std::chrono::milliseconds(100 / 3));
        }
        written = true;
    });
    const bool all = TickUntil([&] { return written && m_delivered.size() >= expected.size(); },
                               std::chrono::seconds(20));
    receiver.join();
    ASSERT_TRUE(all) << m_delivered.size() << " of " << expected.size();
    // A few more ticks bring nothing that was not sent.
    for (int i = 0; i < 5; ++i) m_link->Tick();
    ASSERT_EQ(m_delivered.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const planview::GeoPositionResult at =
            planview::LatLongToJobPosition(Job(), expected[i].lat, expected[i].lon);
        ASSERT_TRUE(at.ok);
        const Position p = PositionOf(m_delivered[i]);
        EXPECT_NEAR(p.e, at.easting, 0.0006);
        EXPECT_NEAR(p.n, at.northing, 0.0006);
        EXPECT_NEAR(p.h, expected[i].altitude, 0.0006);
    }
    EXPECT_EQ(m_link->PendingFixes(), 0u);
    EXPECT_EQ(m_link->DroppedFixes(), 0u);
    EXPECT_GE(m_link->RefusedSentences(), 3u);  // the bad checksums
    EXPECT_EQ(m_display.status1, gps::kOnLine);
    // Every GSV cycle refreshed the bars once; the empty signal is 0.
    EXPECT_EQ(m_display.signalUpdates, 27);
    EXPECT_EQ(m_display.satellites.Numbers()[0], 2);
    EXPECT_EQ(m_display.satellites.Values()[2], 0);
    EXPECT_TRUE(m_display.errors.empty());
}

// The fix lands where the job's own conversion puts that latitude and
// longitude, and its height is the altitude less the antenna height, both
// in the job's unit.
TEST_F(ReceiverLinkTest, PositionsAreTheJobsOwnConversionAndHeightsInItsUnit)
{
    std::vector<std::string> zones;
    FillStatePlaneZones(zones);
    std::string nebraska;
    for (const std::string& z : zones)
        if (z.rfind("2600", 0) == 0) nebraska = z;
    ASSERT_FALSE(nebraska.empty());
    struct Case {
        const char* name;
        int type, zone, northern;
        std::string stateZone;
        int unit;
        double lat, lon;
    };
    const Case cases[] = {
        {"UTM south, metres", coords::kGeoidUtmWgs84, 55, 0, "", 0, -37.8136, 144.9631},
        {"UTM north, feet", coords::kGeoidUtmWgs84, 13, 1, "", 1, 40.0150, -105.2705},
        {"UTM west of Greenwich", coords::kGeoidUtmWgs84, 30, 1, "", 0, 51.5072, -0.1276},
        {"state plane, survey feet", coords::kGeoidStatePlane, 0, 1, nebraska, 4, 41.2565,
         -95.9345},
        {"state plane, feet", coords::kGeoidStatePlane, 0, 1, nebraska, 1, 40.8136, -96.7026},
    };
    platform::CurrentSettings().SetString("GPS", "AntennaHeight", "   2.000");
    ASSERT_TRUE(m_link->Start(Port()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeoidSettings g;
        g.type = c.type;
        g.utmZone = c.zone;
        g.utmNorthern = c.northern;
        g.statePlaneZone = c.stateZone;
        Georeference(g);
        m_doc->m_nLengthUnit2 = c.unit;
        GgaFields f;
        f.latitude = c.lat;
        f.longitude = c.lon;
        f.altitude = 100.0;
        const Expected e = Expect(f);
        m_delivered.clear();
        m_pty.Write(e.sentence);
        ASSERT_TRUE(TickUntil([&] { return !m_delivered.empty(); }));
        const planview::GeoPositionResult at = planview::LatLongToJobPosition(Job(), e.lat, e.lon);
        ASSERT_TRUE(at.ok) << at.message;
        const Position p = PositionOf(m_delivered[0]);
        EXPECT_NEAR(p.e, at.easting, 0.0006);
        EXPECT_NEAR(p.n, at.northing, 0.0006);
        const double perMetre = c.unit == 0 ? 1.0 : c.unit == 4 ? 3.2808333333333333 : 1 / 0.3048;
        EXPECT_NEAR(p.h, (100.0 - 2.0) * perMetre, 0.0006);
        // UTM against PROJ as well.
        if (c.type != coords::kGeoidUtmWgs84 || std::system("command -v cs2cs >/dev/null") != 0)
            continue;
        char command[256];
        std::snprintf(command, sizeof command,
                      "echo '%.12f %.12f' | cs2cs -f %%.4f +proj=longlat +datum=WGS84 +to "
                      "+proj=utm +zone=%d %s +datum=WGS84",
                      e.lon, e.lat, c.zone, c.northern ? "" : "+south");
        FILE* proj = ::popen(command, "r");
        ASSERT_NE(proj, nullptr);
        double pe = 0, pn = 0;
        ASSERT_EQ(std::fscanf(proj, "%lf %lf", &pe, &pn), 2);
        ::pclose(proj);
        const double toMetres = c.unit == 1 ? 0.3048 : 1.0;
        EXPECT_NEAR(p.e * toMetres, pe, 0.002);
        EXPECT_NEAR(p.n * toMetres, pn, 0.002);
    }

    // A job without a georeference takes the fix's own UTM zone.
    coords::GeoidSettings none;
    none.type = coords::kGeoidNotDefined;
    Georeference(none);
    m_doc->m_nLengthUnit2 = 0;
    GgaFields f;
    const Expected e = Expect(f);
    m_delivered.clear();
    m_pty.Write(e.sentence);
    ASSERT_TRUE(TickUntil([&] { return !m_delivered.empty(); }));
    GeoidSettings zone55;
    zone55.utmZone = 55;
    zone55.utmNorthern = 0;
    Georeference(zone55);
    const planview::GeoPositionResult at = planview::LatLongToJobPosition(Job(), e.lat, e.lon);
    ASSERT_TRUE(at.ok);
    EXPECT_NEAR(PositionOf(m_delivered[0]).e, at.easting, 0.0006);
    EXPECT_NEAR(PositionOf(m_delivered[0]).n, at.northing, 0.0006);
}

// Fixes without a position, a lower-case sentence, no job: nothing reaches
// the plan view, and the panes say "No Solution".
TEST_F(ReceiverLinkTest, FixesWithoutAPositionAreRefused)
{
    ASSERT_TRUE(m_link->Start(Port(4800)));
    struct Case {
        const char* name;
        std::string sentence;
        const char* status2;
    };
    GgaFields f;
    std::string lower = nmeatest::Gga(f);
    lower.replace(1, 5, "gpgga");
    const std::string body = lower.substr(1, lower.find('*') - 1);
    lower = nmeatest::WithChecksum(body);  // right checksum over lower-case letters
    const Case cases[] = {
        {"quality 0", nmeatest::GgaWithoutPosition("GP", 0), "Invalid"},
        {"empty position with a quality", nmeatest::GgaWithoutPosition("GN", 2), "DGPS"},
        {"lower case", lower, gps::kChecksumError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int heartbeats = m_display.heartbeats;
        m_display.fixType.clear();
        m_pty.Write(c.sentence);
        ASSERT_TRUE(TickUntil([&] { return m_display.heartbeats > heartbeats; }));
        EXPECT_EQ(m_display.fixType, gps::kNoSolution);
        EXPECT_EQ(m_display.fixColour, gps::kRed);
        EXPECT_EQ(m_display.status2, c.status2);
    }
    m_withJob = false;
    const int heartbeats = m_display.heartbeats;
    m_pty.Write(nmeatest::Gga(f));
    ASSERT_TRUE(TickUntil([&] { return m_display.heartbeats > heartbeats; }));
    EXPECT_EQ(m_display.fixType, gps::kNoSolution);
    EXPECT_TRUE(m_delivered.empty());

    // A good one after all that, in orange for few satellites and a poor HDOP.
    m_withJob = true;
    f.satellites = 5;
    f.hdop = 2.5;
    m_pty.Write(nmeatest::Gga(f));
    ASSERT_TRUE(TickUntil([&] { return m_delivered.size() == 1; }));
    EXPECT_EQ(m_display.fixType, "RTK fixed");
    EXPECT_EQ(m_display.fixColour, gps::kGreen);
    EXPECT_EQ(m_display.satColour, gps::kOrange);
    EXPECT_EQ(m_display.hdopColour, gps::kOrange);
}

// A plan view that is busy gets its fixes later, every one of them, oldest
// first: none is dropped while it cannot take them.
TEST_F(ReceiverLinkTest, ABusyViewGetsEveryFixInOrderLater)
{
    ASSERT_TRUE(m_link->Start(Port(38400)));
    m_busy = 1000;
    std::string burst;
    std::vector<Expected> sent;
    for (int i = 0; i < 100; ++i) {
        GgaFields f;
        f.latitude = -37.8 - i * 1e-4;  // each fix further south
        sent.push_back(Expect(f));
        burst += sent.back().sentence;
    }
    m_pty.Write(burst);
    ASSERT_TRUE(WaitFor([&] { return m_link->Port()->ReceivedCount() >= burst.size(); }));
    m_link->Tick();
    EXPECT_TRUE(m_delivered.empty());
    EXPECT_EQ(m_link->PendingFixes(), 100u);
    EXPECT_EQ(m_link->DroppedFixes(), 0u);
    // The view is free again: the waiting fixes come, oldest first.
    m_busy = 0;
    m_link->Tick();
    EXPECT_EQ(m_link->PendingFixes(), 0u);
    ASSERT_EQ(m_delivered.size(), 100u);
    const Expected& oldest = sent.front();
    const planview::GeoPositionResult at =
        planview::LatLongToJobPosition(Job(), oldest.lat, oldest.lon);
    // The job has no georeference: the fix's own zone, which is the job's
    // conversion in zone 55 south.
    GeoidSettings g;
    g.utmZone = 55;
    g.utmNorthern = 0;
    Georeference(g);
    const planview::GeoPositionResult in55 =
        planview::LatLongToJobPosition(Job(), oldest.lat, oldest.lon);
    ASSERT_FALSE(at.ok);
    ASSERT_TRUE(in55.ok);
    EXPECT_NEAR(PositionOf(m_delivered.front()).n, in55.northing, 0.0006);
    for (size_t i = 1; i < m_delivered.size(); ++i)
        EXPECT_LT(PositionOf(m_delivered[i]).n, PositionOf(m_delivered[i - 1]).n) << i;
}

TEST_F(ReceiverLinkTest, StartStopAndCloseAtEveryReceiverSpeed)
{
    for (int baud : {4800, 9600, 19200, 38400, 57600, 115200}) {
        SCOPED_TRACE(baud);
        ASSERT_TRUE(m_link->Start(Port(baud)));
        EXPECT_TRUE(m_link->IsRunning());
        platform::SerialParams got;
        ASSERT_TRUE(platform::ReadTerminalParams(m_pty.Terminal(), got));
        EXPECT_EQ(got.baud, baud);
        m_pty.Write(nmeatest::Gga(GgaFields{}));
        m_delivered.clear();
        ASSERT_TRUE(TickUntil([&] { return m_delivered.size() == 1; }));
        m_link->Stop();
        EXPECT_FALSE(m_link->IsRunning());
        EXPECT_TRUE(m_link->IsClosing());
        EXPECT_EQ(m_display.status1, gps::kGpsIgnored);
        // Stopped: nothing more is polled; a Start before the close comes
        // closes the old port first (it is held, so it must).
        m_pty.Write(nmeatest::Gga(GgaFields{}));
        EXPECT_FALSE(m_link->Tick());
        if (baud == 9600) {
            ASSERT_TRUE(m_link->Start(Port(baud)));
            m_link->Stop();
        }
        m_link->ClosePort();
        EXPECT_FALSE(m_link->IsClosing());
    }
    // A port that cannot be opened: said once, the link runs without data.
    gps::PortChoice missing = Port();
    missing.device = "/dev/brantlow-no-such-port";
    EXPECT_FALSE(m_link->Start(missing));
    ASSERT_EQ(m_display.errors.size(), 1u);
    EXPECT_NE(m_display.errors[0].find("Unable to open serial port"), std::string::npos);
    EXPECT_TRUE(m_link->IsRunning());
    EXPECT_FALSE(m_link->Tick());
    m_link->Stop();
    m_link->ClosePort();
}

TEST_F(ReceiverLinkTest, AReceiverThatGoesAwayMidStreamIsReportedOnceAndStopsTheLink)
{
    std::atomic<int> posted{0};
    int stopped = 0;
    m_link->SetPortEventPoster([&] { ++posted; });
    m_link->SetStoppedHandler([&] { ++stopped; });
    ASSERT_TRUE(m_link->Start(Port()));
    GgaFields f;
    m_pty.Write(nmeatest::Gga(f) + nmeatest::Gga(f));
    ASSERT_TRUE(TickUntil([&] { return m_delivered.size() == 2; }));
    // Half a sentence, then the far end is gone.
    m_pty.Write(nmeatest::Gga(f).substr(0, 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    m_pty.CloseDevice();
    ASSERT_TRUE(WaitFor([&] { return posted.load() == 1; }));
    // The frame's posted call, then its next ticks: told once.
    m_link->CheckPort();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) m_link->Tick();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ASSERT_EQ(m_display.errors.size(), 1u);
    EXPECT_NE(m_display.errors[0].find(m_pty.Path()), std::string::npos) << m_display.errors[0];
    EXPECT_NE(m_display.errors[0].find(gps::kLinkStopped), std::string::npos);
    EXPECT_EQ(m_display.status1, gps::kPortClosed);
    EXPECT_EQ(m_display.fixType, gps::kReceiverLost);
    EXPECT_EQ(m_display.fixColour, gps::kRed);
    EXPECT_EQ(m_delivered.size(), 2u);
    // Stopped, its port closed: nothing is left to stop.
    EXPECT_FALSE(m_link->IsRunning());
    EXPECT_FALSE(m_link->IsClosing());
    EXPECT_EQ(m_link->Port(), nullptr);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(posted.load(), 1);
}
