/*
 * Checks the geoid record of a job on three levels: its byte layout through the encoder and
 * decoder, the readers and setters that work on the "geoid" stream of a storage file, and the
 * conversion of local grid positions to latitude and longitude through a master bench. Stored
 * binary files pin the layout, so a change made to encoder and decoder alike still shows. The
 * stream tests share a fixture class that owns a temporary folder and an open job file. Refusals
 * are checked by the result and often also by outputs or stream bytes that must stay as they were.
 */
#include "coords/GeoidSettings.h"
#include "coords/MasterBench.h"
#include "coords/Redfearn.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Storage.h"

namespace geoid_settings_test {

using coords::DecodeGeoidSettings;
using coords::EncodeGeoidSettings;
using coords::GeoidSettings;
using coords::GeoidStatus;
using coords::LocalToLatLongThroughBench;
using coords::ReadGeoid;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A missing file records a failure but does not stop the test, which then goes on with an empty
// vector.
Bytes Fixture(const std::string& name)
{
    std::ifstream in(std::string(BRANTLOW_TEST_DATA) + "/coords/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test a new job file in a folder of its own, so tests running side by side cannot meet
// in one file. The two stream helpers go straight to the storage and not through the geoid
// functions, which keeps the expected bytes independent of the code being tested.
class GeoidJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brantlow-geoid-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer, and
        // pattern holds the real folder name only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        auto job = platform::Storage::CreateFile(m_folder + "/job.qrvdat");
        ASSERT_TRUE(job);
        m_root = job.handle;
    }
    void TearDown() override
    {
        // The fixture lets go of the job file before its folder is deleted. The error_code
        // overload then keeps a failed cleanup from throwing out of TearDown.
        m_root.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    // A failed ASSERT in here leaves only this helper; the calling test runs on with the failure
    // recorded.
    void PutStream(const Bytes& bytes)
    {
        auto s = m_root->CreateStream("geoid");
        ASSERT_TRUE(s);
        ASSERT_EQ(s->Write(bytes.data(), bytes.size()), platform::StorageError::None);
    }
    Bytes StreamBytes()
    {
        auto s = m_root->OpenStream("geoid");
        // A missing stream and a stream of no bytes both come back as an empty vector.
        if (!s) return {};
        Bytes b(s->Size());
        s->Read(b.data(), b.size());
        return b;
    }

    std::string m_folder;
    std::shared_ptr<platform::Storage> m_root;
};

constexpr double kDeg = 3.14159265358979323846 / 180.0;

}  // namespace

TEST(GeoidSettingsTest, FixturesRoundTripByteExact)
{
    struct Case {
        const char* file;
        GeoidSettings expected;
    };
    GeoidSettings empty{2, 56, 0, "", 55, 0, -33.5, 150.5, 1.25};
    GeoidSettings alabama{1, 16, 1, "0101  Alabama, East", 16, 1, 32.5, -86.25, 0.0};
    std::string longText;
    // Each part is 21 characters long, so 20 of them give 420 and the cut to 300 always has enough
    // text. 300 is more than one length byte can hold, which brings the long form of the length
    // into the round trip.
    for (int i = 0; i < 20; ++i) {
        char part[32];
        std::snprintf(part, sizeof part, "%04d  Zone text %03d; ", i, i);
        longText += part;
    }
    longText.resize(300);
    GeoidSettings longOne{3, 0, 1, longText, 0, 0, -27.123456789, 151.987654321, -2.5};
    const Case cases[] = {{"geoid_empty_text.bin", empty},
                          {"geoid_alabama.bin", alabama},
                          {"geoid_long_text.bin", longOne}};
    for (const auto& c : cases) {
        const Bytes bytes = Fixture(c.file);
        GeoidSettings s;
        ASSERT_EQ(DecodeGeoidSettings(bytes, s), GeoidStatus::Ok) << c.file;
        EXPECT_EQ(s, c.expected) << c.file;
        // The record just decoded is encoded again, so a field that was dropped or altered on the
        // way in shows up as differing bytes.
        EXPECT_EQ(EncodeGeoidSettings(s), bytes) << c.file;
    }
}

TEST(GeoidSettingsTest, LayoutOffsets)
{
    GeoidSettings s{2, 56, 0, "", 55, 1, -33.5, 150.5, 1.25};
    Bytes b = EncodeGeoidSettings(s);
    // Version, type and the two UTM values take bytes 0 to 15, the text length byte 16, the two
    // Trimble values 17 to 24 and three doubles 25 to 48: 16 + 1 + 8 + 24 = 49.
    ASSERT_EQ(b.size(), 49u);
    EXPECT_EQ(b[16], 0);  // empty text: one length byte
    std::int32_t trimble = 0;
    // Offset 17 is not a multiple of four, so the value is copied out and not read through a cast
    // pointer.
    std::memcpy(&trimble, &b[17], 4);
    EXPECT_EQ(trimble, 55);
    double rotation = 0;
    std::memcpy(&rotation, &b[41], 8);
    EXPECT_EQ(rotation, 1.25);

    // 255 characters and more take 0xFF and a 16-bit length.
    s.statePlaneZone = std::string(255, 'x');
    b = EncodeGeoidSettings(s);
    // A first byte of 0xFF marks the long form, so a length of 255 cannot use the short one. The
    // length follows with its low byte first, FF 00, and adds two bytes to the record.
    EXPECT_EQ(b[16], 0xFF);
    EXPECT_EQ(b[17], 0xFF);
    EXPECT_EQ(b[18], 0x00);
    EXPECT_EQ(b.size(), 49u + 255 + 2);
}

TEST(GeoidSettingsTest, ShortAndForeignRecordsAreRefused)
{
    const Bytes good = Fixture("geoid_alabama.bin");
    GeoidSettings original{4, 9, 0, "keep", 8, 1, 1, 2, 3};
    // The cuts fall before the version, inside it, just before the text length, inside the text
    // (bytes 17 to 35 here) and one byte short of the end.
    for (std::size_t cut :
         {std::size_t(0), std::size_t(3), std::size_t(16), std::size_t(30), good.size() - 1}) {
        GeoidSettings s = original;
        EXPECT_EQ(DecodeGeoidSettings(std::span(good.data(), cut), s), GeoidStatus::Damaged) << cut;
        // At a cut of 30 the type and UTM values were already readable, so a decoder that filled
        // the caller's record while reading would fail here.
        EXPECT_EQ(s, original);
    }
    Bytes v2 = good;
    // Only the low byte of the version changes. The rest is still a complete record, so the
    // refusal can come from nothing but the version.
    v2[0] = 2;
    GeoidSettings s = original;
    EXPECT_EQ(DecodeGeoidSettings(v2, s), GeoidStatus::UnknownVersion);
    EXPECT_EQ(s, original);
    // Bytes after the record are ignored.
    Bytes longer = good;
    longer.push_back(0x55);
    EXPECT_EQ(DecodeGeoidSettings(longer, s), GeoidStatus::Ok);
    EXPECT_EQ(s.statePlaneZone, "0101  Alabama, East");
}

TEST_F(GeoidJob, MissingStreamLeavesOutputsAsTheCallerSetThem)
{
    // The integers all differ, so an output overwritten or swapped with another would be noticed.
    int type = 7, zone = 8, northern = 9, tz = 10, tn = 11;
    std::string text = "preset";
    double lat = 1, lon = 2, rot = 3;
    EXPECT_FALSE(ReadGeoidSettings(m_root.get(), &type, &zone, &northern, &text, &tz, &tn, &lat,
                                   &lon, &rot));
    EXPECT_FALSE(GetGeoidType(m_root.get(), &type));
    EXPECT_FALSE(GetGeoidUtmZone(m_root.get(), &zone, &northern));
    EXPECT_FALSE(GetGeoidTrimbleZone(m_root.get(), &tz, &tn));
    EXPECT_FALSE(GetGeoidStatePlaneZone(m_root.get(), &text));
    EXPECT_FALSE(GetGeoidMasterBench(m_root.get(), &lat, &lon, &rot));
    EXPECT_EQ(type, 7);
    EXPECT_EQ(zone, 8);
    EXPECT_EQ(northern, 9);
    EXPECT_EQ(text, "preset");
    EXPECT_EQ(tz, 10);
    EXPECT_EQ(lat, 1);
    EXPECT_FALSE(GetGeoidType(nullptr, &type));
}

TEST_F(GeoidJob, WriteThenReadEveryField)
{
    ASSERT_TRUE(WriteGeoidSettings(m_root.get(), 3, 56, 0, "0101  Alabama, East", 55, 1, -33.5,
                                   150.5, 2.5));
    // The 49 bytes of a record with empty text plus 19 characters of zone text.
    EXPECT_EQ(StreamBytes().size(), 68u);
    int type = -1, zone = -1, northern = -1, tz = -1, tn = -1;
    std::string text;
    double lat = 0, lon = 0, rot = 0;
    ASSERT_TRUE(ReadGeoidSettings(m_root.get(), &type, &zone, &northern, &text, &tz, &tn, &lat,
                                  &lon, &rot));
    EXPECT_EQ(type, 3);
    EXPECT_EQ(zone, 56);
    EXPECT_EQ(northern, 0);
    EXPECT_EQ(text, "0101  Alabama, East");
    EXPECT_EQ(tz, 55);
    EXPECT_EQ(tn, 1);
    EXPECT_EQ(lat, -33.5);
    EXPECT_EQ(lon, 150.5);
    EXPECT_EQ(rot, 2.5);
    ASSERT_TRUE(GetGeoidTrimbleZone(m_root.get(), &tz, &tn));
    ASSERT_TRUE(GetGeoidMasterBench(m_root.get(), &lat, &lon, &rot));

    // A second write replaces the whole stream (a shorter one leaves nothing behind).
    ASSERT_TRUE(WriteGeoidSettings(m_root.get(), 0, 1, 1, "", 0, 0, 0, 0, 0));
    EXPECT_EQ(StreamBytes().size(), 49u);
    EXPECT_FALSE(WriteGeoidSettings(nullptr, 0, 1, 1, "", 0, 0, 0, 0, 0));

    // What is written survives a commit and a reopen.
    ASSERT_EQ(m_root->Commit(), platform::StorageError::None);
    const std::string path = m_root->FilePath();
    // The path is fetched before this handle is dropped, and the file is opened anew after it, so
    // the zone read below comes from the committed file.
    m_root.reset();
    auto again = platform::Storage::OpenFile(path);
    ASSERT_TRUE(again);
    m_root = again.handle;
    ASSERT_TRUE(GetGeoidUtmZone(m_root.get(), &zone, &northern));
    EXPECT_EQ(zone, 1);
}

TEST_F(GeoidJob, SetGeoidTypeKeepsEveryOtherByte)
{
    for (const char* file : {"geoid_empty_text.bin", "geoid_alabama.bin", "geoid_long_text.bin"}) {
        const Bytes original = Fixture(file);
        PutStream(original);
        ASSERT_TRUE(SetGeoidType(m_root.get(), 4));
        Bytes expected = original;
        // The type is a 32-bit value at bytes 4 to 7, low byte first. Only these four may change,
        // whatever the length of the text behind them.
        expected[4] = 4;
        expected[5] = expected[6] = expected[7] = 0;
        EXPECT_EQ(StreamBytes(), expected) << file;
    }
}

TEST_F(GeoidJob, SetGeoidUtmZoneTurnsTheJobIntoUtm)
{
    const Bytes original = Fixture("geoid_empty_text.bin");  // type 2, zone 56 south
    PutStream(original);
    ASSERT_TRUE(SetGeoidUtmZone(m_root.get(), 14));
    GeoidSettings s;
    ASSERT_EQ(ReadGeoid(m_root.get(), s), GeoidStatus::Ok);
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.utmZone, 14);
    // The stored job was southern (0). Setting the zone also sets the hemisphere to northern and
    // the type to 0, while the Trimble zone, bench and rotation are kept.
    EXPECT_EQ(s.utmNorthern, 1);
    EXPECT_EQ(s.trimbleZone, 55);
    EXPECT_EQ(s.trimbleNorthern, 0);
    EXPECT_EQ(s.benchLatitude, -33.5);
    EXPECT_EQ(s.rotation, 1.25);
}

TEST_F(GeoidJob, SettersWithoutAStreamStartFromTheDialogDefaults)
{
    ASSERT_TRUE(SetGeoidType(m_root.get(), 4));
    GeoidSettings s;
    ASSERT_EQ(ReadGeoid(m_root.get(), s), GeoidStatus::Ok);
    GeoidSettings expected;
    expected.type = 4;
    EXPECT_EQ(s, expected);
    EXPECT_EQ(s.utmNorthern, 1);

    // Without this the second setter would find the record written above and not start from the
    // defaults.
    m_root->DestroyElement("geoid");
    ASSERT_TRUE(SetGeoidUtmZone(m_root.get(), 55));
    ASSERT_EQ(ReadGeoid(m_root.get(), s), GeoidStatus::Ok);
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.utmZone, 55);
    EXPECT_EQ(s.trimbleZone, 0);
}

TEST_F(GeoidJob, DamagedStreamIsReportedAndNeverOverwritten)
{
    Bytes damaged = Fixture("geoid_alabama.bin");
    damaged.resize(30);
    PutStream(damaged);
    int type = 42;
    EXPECT_FALSE(GetGeoidType(m_root.get(), &type));  // no exception reaches the caller
    EXPECT_EQ(type, 42);
    GeoidSettings s;
    EXPECT_EQ(ReadGeoid(m_root.get(), s), GeoidStatus::Damaged);
    // A setter reads the record before it writes. A missing stream lets it start from defaults,
    // but an unreadable one must stop it, or the user's remaining data would be replaced by
    // defaults.
    EXPECT_FALSE(SetGeoidType(m_root.get(), 0));
    EXPECT_FALSE(SetGeoidUtmZone(m_root.get(), 12));
    EXPECT_EQ(StreamBytes(), damaged);

    Bytes foreign = Fixture("geoid_alabama.bin");
    foreign[0] = 9;
    PutStream(foreign);
    EXPECT_EQ(ReadGeoid(m_root.get(), s), GeoidStatus::UnknownVersion);
    EXPECT_FALSE(SetGeoidType(m_root.get(), 0));
    EXPECT_EQ(StreamBytes(), foreign);
}

// The bench is given in both grids, with its grid position computed from the same latitude and
// longitude that are passed to the conversion. A local position equal to the bench must therefore
// come back as the bench itself.
TEST(GeoidLocalToLatLongTest, BenchItselfAndRotation)
{
    const double benchLat = -27.5, benchLon = 151.25;
    Redfearn r;
    ASSERT_EQ(r.GeoToGrid(benchLat, benchLon, 3, -1), 0);
    MasterBenchReference bench;
    bench.localEasting = 1000.0;
    bench.localNorthing = 5000.0;
    bench.gridEasting = r.easting;
    bench.gridNorthing = r.northing;

    double lat = 0, lon = 0;
    ASSERT_TRUE(
        LocalToLatLongThroughBench(bench, benchLat, benchLon, 0, 1000.0, 5000.0, &lat, &lon));
    EXPECT_NEAR(lat, benchLat, 1e-12);
    EXPECT_EQ(lon, benchLon);

    // Turned by 90 degrees, 100 m north in the local grid is 100 m east.
    double latR = 0, lonR = 0, latE = 0, lonE = 0;
    // Positive rotation turns clockwise: local (0 east, 100 north) becomes grid (100 east, 0
    // north). The unrotated call below starts from exactly that offset, so both must end at the
    // same point.
    ASSERT_TRUE(
        LocalToLatLongThroughBench(bench, benchLat, benchLon, 90, 1000.0, 5100.0, &latR, &lonR));
    ASSERT_TRUE(
        LocalToLatLongThroughBench(bench, benchLat, benchLon, 0, 1100.0, 5000.0, &latE, &lonE));
    EXPECT_NEAR(latR, latE, 1e-11);
    EXPECT_NEAR(lonR, lonE, 1e-11);
    EXPECT_GT(lonE, benchLon);
    // 100 m on a scale of 0.9996: a little more than 100 m on the ground.
    const double east = (lonE - benchLon) * kDeg * 6378137.0 * std::cos(benchLat * kDeg) /
                        std::sqrt(1 - 0.00669438 * std::pow(std::sin(benchLat * kDeg), 2));
    EXPECT_NEAR(east, 100.0 / 0.9996, 0.01);

    // Not established: nothing converted.
    MasterBenchReference none;
    lat = lon = 77;
    EXPECT_FALSE(LocalToLatLongThroughBench(none, benchLat, benchLon, 0, 1000, 5000, &lat, &lon));
    EXPECT_EQ(lat, 77);
}

TEST(GeoidLocalToLatLongTest, BenchOnTheEquator)
{
    // A bench on the equator has a grid northing without the false northing.
    Redfearn r;
    ASSERT_EQ(r.GeoToGrid(0.0, 30.0, 3, -1), 0);
    MasterBenchReference bench;
    bench.localEasting = 0;
    bench.localNorthing = 0;
    bench.gridEasting = r.easting;
    bench.gridNorthing = r.northing;
    double lat = 0, lon = 0;
    ASSERT_TRUE(LocalToLatLongThroughBench(bench, 0.0, 30.0, 0, 0, 1000, &lat, &lon));
    // 1000 grid metres are 1000.4 on the ground, and at about 110574 m per degree of latitude near
    // the equator that makes 0.00905 degrees north.
    EXPECT_NEAR(lat, 1000.0 / 0.9996 / 110574.0, 1e-5);
    EXPECT_NEAR(lon, 30.0, 1e-12);
}

TEST_F(GeoidJob, GeoidLocalToLatLongReadsTheBenchFromTheJob)
{
    MasterBenchReference bench;
    Redfearn r;
    ASSERT_EQ(r.GeoToGrid(-27.5, 151.25, 3, -1), 0);
    bench.localEasting = 0;
    bench.localNorthing = 0;
    bench.gridEasting = r.easting;
    bench.gridNorthing = r.northing;
    double lat = 5, lon = 6;
    // The job has no geoid stream yet, so there is no bench latitude and longitude to start from,
    // even though the caller's bench reference is complete.
    EXPECT_FALSE(GeoidLocalToLatLong(m_root.get(), bench, 10, 10, &lat, &lon));
    EXPECT_EQ(lat, 5);
    ASSERT_TRUE(WriteGeoidSettings(m_root.get(), 3, 0, 1, "", 0, 0, -27.5, 151.25, 0));
    ASSERT_TRUE(GeoidLocalToLatLong(m_root.get(), bench, 0, 0, &lat, &lon));
    EXPECT_NEAR(lat, -27.5, 1e-12);
    EXPECT_EQ(lon, 151.25);
}

}  // namespace geoid_settings_test
