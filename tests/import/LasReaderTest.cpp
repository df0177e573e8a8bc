// The LAS reader on the clouds of tests/data/las (written by make_las.py
// there, with the coordinates each point stands for beside them): exact
// coordinates of versions 1.2 and 1.4, the sampling counts, the extent
// window and its estimate, a stop mid-run, and the headers that are refused.
#include <gtest/gtest.h>

#include <limits>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "import/LasReader.h"
#include "tests/support/SurfaceJobTest.h"

namespace {

using import::CLasReader;
using import::LasPoint;

// The test data folder comes from BRANTLOW_TEST_DATA, a macro that must be defined as a string
// when the tests are built.
std::string Data(const std::string& name)
{
    return std::string(BRANTLOW_TEST_DATA) + "/las/" + name;
}

// Reads a whole file of the test clouds into memory, so that tests can change bytes before the
// reader sees them. A missing file gives an empty vector and a failure that does not end the test,
// with the script to run named in its message.
std::vector<std::uint8_t> Bytes(const std::string& name)
{
    std::ifstream in(Data(name), std::ios::binary);
    // The empty braces make a default iterator, which marks the end of the stream, so the vector
    // takes every byte up to there.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_FALSE(bytes.empty()) << name << ": run tests/data/las/make_las.py";
    return bytes;
}

struct Expected {
    double x, y, z;
};
// Gives one entry per line of an .xyz file, in the order of the cloud's records: index i here is
// record i, counted from 0. The fields are parsed as doubles, which lets the tests compare X and Y
// with exact equality.
std::vector<Expected> ExpectedPoints(const std::string& name)
{
    std::ifstream in(Data(name));
    std::vector<Expected> out;
    std::string line;
    while (std::getline(in, line)) {
        Expected e{};
        std::istringstream s(line);
        char comma;
        s >> e.x >> comma >> e.y >> comma >> e.z;
        out.push_back(e);
    }
    return out;
}

// Reads the bytes' points with the reader's settings left as `setup` makes them.
template <typename Setup>
std::vector<LasPoint> Read(const std::vector<std::uint8_t>& bytes, Setup setup,
                           CLasReader* out = nullptr)
{
    // This reader serves unless the caller passes its own, as the tests do that look at the
    // reader's state after the run.
    CLasReader local;
    CLasReader& reader = out ? *out : local;
    EXPECT_TRUE(reader.ReadHeader(import::LasBytes(bytes))) << reader.Error();
    // The settings are made after ReadHeader because that call sets the window to the header's
    // extents and would overwrite a window chosen before it.
    setup(reader);
    std::vector<LasPoint> kept;
    // ReadPoints does not raise this flag itself: entered with it false, it takes that for a stop
    // and keeps nothing. The caller raises it first, and it is down again when the run ends.
    reader.m_bRunning = true;
    reader.ReadPoints(kept);
    EXPECT_TRUE(reader.m_bFinished);
    EXPECT_FALSE(reader.m_bRunning);
    return kept;
}
// A sampling distance of 0 skips no record, so index i of the result is record i of the file.
// Other tests rely on that to name points by their index.
std::vector<LasPoint> ReadAll(const std::vector<std::uint8_t>& bytes)
{
    return Read(bytes, [](CLasReader& r) { r.m_dSamplingDist = 0; });
}

struct Cloud {
    const char* name;
    int minor;
    std::uint64_t count;
    // One scale and one offset, taken from different axes, stand for the header's six values.
    double scaleX, offsetY;
};
class LasCloudTest : public ::testing::TestWithParam<Cloud> {};

TEST_P(LasCloudTest, TheHeaderIsReadAndEveryPointComesWithItsExactCoordinates)
{
    const Cloud& c = GetParam();
    const auto bytes = Bytes(std::string(c.name) + ".las");
    CLasReader reader;
    ASSERT_TRUE(reader.ReadHeader(import::LasBytes(bytes))) << reader.Error();
    EXPECT_EQ(reader.m_nVersionMajor, 1);
    EXPECT_EQ(reader.m_nVersionMinor, c.minor);
    EXPECT_EQ(reader.m_strSoftware, "make_las.py");
    EXPECT_EQ(reader.m_nTotalPoints, c.count);
    EXPECT_EQ(reader.m_nPointCount, c.count);
    EXPECT_EQ(reader.m_dScaleX, c.scaleX);
    EXPECT_EQ(reader.m_dOffsetY, c.offsetY);
    // The window starts at the header's extents.
    EXPECT_EQ(reader.m_dWindowMinX, reader.m_dMinX);
    EXPECT_EQ(reader.m_dWindowMaxY, reader.m_dMaxY);
    EXPECT_EQ(reader.m_dSamplingDist, 5.0);

    const auto expected = ExpectedPoints(std::string(c.name) + ".xyz");
    // The sizes are asserted, not just expected, because the loop below indexes both vectors with
    // the same i.
    ASSERT_EQ(expected.size(), c.count);
    const auto kept = ReadAll(bytes);
    ASSERT_EQ(kept.size(), expected.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].x, expected[i].x) << i;
        EXPECT_EQ(kept[i].y, expected[i].y) << i;
        // The reader hands z over as a float, so the expected double is narrowed in the same way
        // before the exact comparison.
        EXPECT_EQ(kept[i].z, static_cast<float>(expected[i].z)) << i;
    }
}

// The lambda makes the cloud's name the suffix of the test's name. GoogleTest needs these suffixes
// to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Versions, LasCloudTest,
                         ::testing::Values(Cloud{"v12", 2, 30, 0.01, 6900000.0},
                                           Cloud{"v14", 4, 25, 0.001, 5000000.0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Sampling {
    const char* name;
    double distance;
    std::vector<std::size_t> candidates;  // record indexes from 0
};
class LasSamplingTest : public ::testing::TestWithParam<Sampling> {};

// The distance is cut to a whole number k, and k records are skipped before each one that is kept,
// so the kept indexes are k, 2k+1, 3k+2 and so on. With 5 that gives 5, 11, 17, 23 and 29 of the
// 30 records. With 7 it gives 7, 15 and 23, since the next, 31, lies past the end.
TEST_P(LasSamplingTest, CandidatesAreEveryKthRecordPlusOne)
{
    const auto bytes = Bytes("v12.las");
    const auto all = ReadAll(bytes);
    const auto kept = Read(bytes, [&](CLasReader& r) { r.m_dSamplingDist = GetParam().distance; });
    ASSERT_EQ(kept.size(), GetParam().candidates.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].x, all[GetParam().candidates[i]].x) << i;
}

// 2.9 counts as 2 and 0.5 as 0, which keeps all records. 1e30 is far beyond what an integer type
// holds, and must end as a step longer than the file that keeps nothing.
INSTANTIATE_TEST_SUITE_P(
    Distances, LasSamplingTest,
    ::testing::Values(Sampling{"Default5EverySixth", 5.0, {5, 11, 17, 23, 29}},
                      Sampling{"Truncated2point9AsTwo", 2.9, {2, 5, 8, 11, 14, 17, 20, 23, 26, 29}},
                      Sampling{"BelowOneSkipsNothing",
                               0.5,
                               {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
                      Sampling{"Seven", 7.0, {7, 15, 23}}, Sampling{"BeyondTheCount", 1e30, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LasReader, TheWindowKeepsPointsOnItsEdgesAndTheEstimateFollowsItsArea)
{
    const auto bytes = Bytes("v12.las");
    const auto all = ReadAll(bytes);
    // Points 3 to 7 (from 0): X from all[3].x to all[7].x, Y between.
    const auto kept = Read(bytes, [&](CLasReader& r) {
        // Without sampling, the window alone decides which points are kept.
        r.m_dSamplingDist = 0;
        r.m_dWindowMinX = all[3].x;
        r.m_dWindowMaxX = all[7].x;
        // Y falls while X rises along these points, so the lower Y edge comes from point 7 and the
        // upper one from point 3. Both corner points lie exactly on the edges, and the count of 5
        // holds only if edges are inside.
        r.m_dWindowMinY = all[7].y;
        r.m_dWindowMaxY = all[3].y;
    });
    ASSERT_EQ(kept.size(), 5u);
    EXPECT_EQ(kept.front().x, all[3].x);
    EXPECT_EQ(kept.back().x, all[7].x);

    // A window of zeros keeps only points at 0,0 (none here).
    EXPECT_TRUE(Read(bytes, [](CLasReader& r) {
                    r.m_dSamplingDist = 0;
                    // Zeros are a real window here, not a sign for "no window".
                    r.m_dWindowMinX = r.m_dWindowMinY = r.m_dWindowMaxX = r.m_dWindowMaxY = 0;
                }).empty());

    CLasReader reader;
    ASSERT_TRUE(reader.ReadHeader(import::LasBytes(bytes)));
    // The sampling distance is still 5 here, yet the estimate is the full 30: it follows the
    // window and leaves sampling out.
    EXPECT_EQ(reader.EstimatePoints(), 30u);
    const double w = reader.m_dMaxX - reader.m_dMinX;
    // Half the width at full height is half the area: 30 * 0.5 = 15.
    reader.m_dWindowMaxX = reader.m_dMinX + w / 2;
    EXPECT_EQ(reader.EstimatePoints(), 15u);
    reader.m_dWindowMaxX = reader.m_dMinX + w / 4;  // 7.5, rounded toward zero
    EXPECT_EQ(reader.EstimatePoints(), 7u);
    // Wider than the extents counts no more than the file holds.
    reader.m_dWindowMinX -= 1e6;
    // Both X edges now lie a million units outside the cloud. The window is cut to the extents
    // before its area is taken, otherwise the tiny share of the cloud in it would shrink the
    // estimate.
    reader.m_dWindowMaxX = reader.m_dMaxX + 1e6;
    EXPECT_EQ(reader.EstimatePoints(), 30u);
    // Maximum below minimum, and a window beside the cloud.
    reader.m_dWindowMaxX = reader.m_dWindowMinX - 1;
    EXPECT_EQ(reader.EstimatePoints(), 0u);
    // The window is well formed but shares no area with the extents, so the overlap must come out
    // as 0 and not as a negative width.
    reader.m_dWindowMinX = reader.m_dMaxX + 1;
    reader.m_dWindowMaxX = reader.m_dMaxX + 2;
    EXPECT_EQ(reader.EstimatePoints(), 0u);
}

// A stop can arrive before the worker has begun. ReadPoints must respect the lowered flag and not
// raise it again, or that stop would be lost. m_bFinished is set here too: it says that the run
// has ended, not that it read everything, and m_bStopped tells the two apart.
TEST(LasReader, AStopBeforeTheFirstPieceKeepsNothingAndSaysItStopped)
{
    const auto bytes = Bytes("v14.las");
    CLasReader reader;
    ASSERT_TRUE(reader.ReadHeader(import::LasBytes(bytes)));
    std::vector<LasPoint> kept;
    reader.m_bRunning = false;  // the stop came first
    reader.ReadPoints(kept);
    EXPECT_TRUE(kept.empty());
    EXPECT_TRUE(reader.m_bStopped);
    EXPECT_TRUE(reader.m_bFinished);
    EXPECT_EQ(reader.ProgressText(), "0.0%");
}

TEST(LasReader, AJobThatIsFullStopsTheKeeping)
{
    const auto bytes = Bytes("v12.las");
    CLasReader reader;
    const auto kept = Read(
        bytes,
        [](CLasReader& r) {
            r.m_dSamplingDist = 0;
            // The limit is below the 30 points that would be kept, so the run ends early with
            // exactly 4 and m_bFull says why.
            r.m_nMaxKept = 4;
        },
        &reader);
    EXPECT_EQ(kept.size(), 4u);
    EXPECT_TRUE(reader.m_bFull);
}

TEST(LasReader, AnEmptyCloudReadsNothingAndEndsAtOnce)
{
    auto bytes = Bytes("v12.las");
    std::uint32_t zero = 0;
    // In a LAS 1.2 header the number of point records is a four-byte integer at offset 107. The
    // records stay in the file, so the reader has to go by the count and not by the file's length.
    std::memcpy(bytes.data() + 107, &zero, 4);
    CLasReader reader;
    EXPECT_TRUE(Read(
                    bytes, [](CLasReader&) {}, &reader)
                    .empty());
    EXPECT_EQ(reader.m_nPointCount, 0u);
    // With no points to divide by, the progress text must still be a plain zero percentage.
    EXPECT_EQ(reader.ProgressText(), "0.0%");
}

// Headers that are refused, each made from a good cloud by changing bytes.
struct BadHeader {
    const char* name;
    const char* cloud;
    // Offsets count from 0 at the start of the file.
    std::size_t at;                   // where to write
    std::vector<std::uint8_t> bytes;  // what (none: cut the file to `at` bytes)
    const char* message;              // part of the message
};
class LasBadHeaderTest : public ::testing::TestWithParam<BadHeader> {};

TEST_P(LasBadHeaderTest, IsRefusedWithAMessage)
{
    const BadHeader& b = GetParam();
    auto bytes = Bytes(std::string(b.cloud) + ".las");
    // The case with `at` 0 and no bytes cuts the file to nothing, which must be refused for its
    // missing signature like any other file without one.
    if (b.bytes.empty())
        bytes.resize(b.at);
    else
        std::copy(b.bytes.begin(), b.bytes.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(b.at));
    CLasReader reader;
    EXPECT_FALSE(reader.ReadHeader(import::LasBytes(bytes)));
    // Only a part of the message is compared, so wording around it may change without breaking the
    // test.
    EXPECT_NE(reader.Error().find(b.message), std::string::npos) << reader.Error();
}

// LAS stores its numbers with the low byte first, so {0xE3, 0} is 227 and {0, 0, 1, 0} is 65536.
// Offset 24 holds the version, 94 the header's size, 96 where the points start, 104 the point
// format, 105 the record length and 247 the point count of version 1.4. Writing 26 there changes
// the low byte of a count of 25, one record more than the file has. 0x81 is format 1 with the high
// bit that marks compressed points.
INSTANTIATE_TEST_SUITE_P(
    Cases, LasBadHeaderTest,
    ::testing::Values(BadHeader{"Signature",
                                "v12",
                                0,
                                {'L', 'A', 'S', 'X'},
                                "Not a valid LAS file - no valid signature"},
                      BadHeader{"Empty", "v12", 0, {}, "Not a valid LAS file - no valid signature"},
                      BadHeader{"CutInTheHeader", "v12", 200, {}, "ends within its header"},
                      BadHeader{"CutInThePoints", "v12", 1000, {}, "holds only"},
                      BadHeader{"CountPastTheEnd", "v14", 247, {26}, "counts 26 point records"},
                      BadHeader{"RecordShorterThanTheFormat",
                                "v12",
                                105,
                                {27, 0},
                                "shorter than point format 1 needs (28"},
                      BadHeader{"Format6Short", "v14", 105, {29, 0}, "point format 6 needs (30"},
                      BadHeader{"RecordOfNoBytes", "v12", 105, {0, 0}, "0 bytes long"},
                      BadHeader{"Laz", "v12", 104, {0x81}, "compressed (LAZ)"},
                      BadHeader{"FormatEleven", "v12", 104, {11}, "Point format 11"},
                      BadHeader{"Version2", "v12", 24, {2, 0}, "LAS version 2.0"},
                      BadHeader{"Version15", "v12", 24, {1, 5}, "LAS version 1.5"},
                      BadHeader{"Header14TooShort",
                                "v14",
                                94,
                                {0xE3, 0},
                                "header is 227 bytes long where the version needs 375"},
                      BadHeader{
                          "PointsWithinTheHeader", "v12", 96, {100, 0, 0, 0}, "within its header"},
                      BadHeader{"PointsPastTheEnd", "v12", 96, {0, 0, 1, 0}, "past its end"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LasReader, AFileThatCannotBeOpenedSaysSo)
{
    CLasReader reader;
    EXPECT_FALSE(reader.ReadHeader("/nonexistent/cloud.las"));
    EXPECT_EQ(reader.Error(), "Error opening file");
    // A folder gets its own message, since on some platforms opening one succeeds and only reading
    // from it fails.
    EXPECT_FALSE(reader.ReadHeader(std::string(BRANTLOW_TEST_DATA) + "/las"));
    EXPECT_EQ(reader.Error(), "Error opening file: it is a folder, not a file.");
}

class LasJobTest : public jobtest::SurfaceJobTest {};

TEST_F(LasJobTest, ThePointsFromTheFileGoIntoTheJobNumberedFromOneOnLayerZero)
{
    CLasReader reader;
    ASSERT_TRUE(reader.ReadHeader(Data("v14.las"))) << reader.Error();
    std::vector<LasPoint> kept;
    reader.m_bRunning = true;
    // The points are read on a second thread. `kept` belongs to that thread until the join, so
    // nothing here may touch it earlier.
    std::thread worker([&] { reader.ReadPoints(kept); });
    worker.join();
    ASSERT_EQ(kept.size(), 4u);  // records 6, 12, 18 and 24 of 25
    const std::int32_t before = m_doc->m_points.GetCount();
    // The points go in as two portions, [0, 2) and [2, 4). The first call returns 3, the next free
    // number, and passing it on keeps the numbering unbroken, so the second returns 5.
    std::int32_t next = import::AddLasPoints(*m_doc, kept, 0, 2, 1);
    next = import::AddLasPoints(*m_doc, kept, 2, kept.size(), next);
    m_doc->m_points.RebuildIndexes(nullptr);
    EXPECT_EQ(next, 5);
    ASSERT_EQ(m_doc->m_points.GetCount(), before + 4);
    const auto expected = ExpectedPoints("v14.xyz");
    // Number 2 is kept[1], which is record 12 of the file and so index 11 of the expected points.
    const std::int32_t r = m_doc->m_points.FindPoint(2, false);
    ASSERT_GE(r, 0);
    EXPECT_EQ(m_doc->m_points.GetX(r), expected[11].x);
    EXPECT_EQ(m_doc->m_points.GetY(r), expected[11].y);
    EXPECT_FLOAT_EQ(static_cast<float>(m_doc->m_points.GetHeight(r)),
                    static_cast<float>(expected[11].z));
    EXPECT_EQ(m_doc->m_points.GetLayerName(r), "0");
    EXPECT_EQ(m_doc->m_points.GetCode(r), "");
}

TEST_F(LasJobTest, PointsTheJobCannotKeepAreLeftOutAndNamedByTheirRecord)
{
    std::vector<LasPoint> kept = Read(Bytes("v14.las"), [](CLasReader&) {});
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[0].record, 6u);
    EXPECT_EQ(kept[3].record, 24u);
    // A scale that passes what a height holds, a point far beyond any field.
    kept[1].z = std::numeric_limits<float>::infinity();
    // This is still a finite double, so it tests the range check on positions and not the check
    // for infinity.
    kept[2].x = 1e300;
    const std::int32_t before = m_doc->m_points.GetCount();
    import::ImportSummary refused;
    const std::int32_t next = import::AddLasPoints(*m_doc, kept, 0, kept.size(), 1, &refused);
    // kept[0] gets number 1 and kept[3] gets number 2, with the two refused points between them
    // leaving no gap.
    EXPECT_EQ(next, 3) << "a refused point takes no number";
    EXPECT_EQ(m_doc->m_points.GetCount(), before + 2);
    refused.place = import::SourcePlace::Point;
    // The text names the points by LasPoint::record, their place in the file counted from 1: 12
    // and 18, not their indexes 1 and 2 in `kept`.
    EXPECT_EQ(import::SkippedText(refused),
              "2 points of the file could not be kept and were skipped (the first is point "
              "12).\nPoint 12: the height is infinite.\nPoint 18: the easting 1e+300 is out of "
              "range (the job keeps positions below 1e9 in size).");
}

}  // namespace
