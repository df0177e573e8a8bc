// Contours: forming the cuts file, joining it into the contour stream, and
// reading the stream back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/Progress.h"
#include "platform/Settings.h"
#include "surface/Contours.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/SurfaceTestJob.h"

namespace contours_test {

namespace {

// ---- little-endian helpers of the test's own ------------------------------------

template <class T>
T Get(const Bytes& b, std::size_t at)
{
    // Copied byte by byte because the fields are not aligned: the first double of both formats
    // starts at byte 2. Nothing checks the range, so the caller must know that at + sizeof(T) lies
    // within b.
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// The size written follows from T. A bare 1 would be taken as an int and add four bytes, so the
// two-byte fields name their type in the call.
template <class T>
void Append(Bytes& b, T v)
{
    std::uint8_t raw[sizeof v];
    std::memcpy(raw, &v, sizeof v);
    b.insert(b.end(), raw, raw + sizeof v);
}

// One record of the cuts file, 20 bytes: a float level and four integers. The coordinates are
// thousandths of a job unit, counted from the origin in the file's header.
struct Segment {
    float level;
    std::int32_t x1, y1, x2, y2;
};

// refX and refY are in thousandths too, so an end in job units is (x1 + refX) / 1000.
struct CutsFile {
    double refX = 0, refY = 0, major = 0, minor = 0, lowest = 0, highest = 0;
    std::vector<Segment> segments;
};

CutsFile ParseCuts(const Bytes& b)
{
    CutsFile f;
    // Bytes shorter than the header give a result of zeros without segments. Nothing else marks
    // the failure, so tests must look at the segments or the values.
    if (b.size() < 256) return f;
    f.refX = Get<double>(b, 2);
    f.refY = Get<double>(b, 10);
    f.major = Get<double>(b, 18);
    f.minor = Get<double>(b, 26);
    f.lowest = Get<double>(b, 34);
    f.highest = Get<double>(b, 42);
    // A tail shorter than a record is left out. With two records and 12 bytes more the size is
    // 308: records are read at 256 and 276, and 296 + 20 = 316 is past the end.
    for (std::size_t at = 256; at + 20 <= b.size(); at += 20)
        f.segments.push_back({Get<float>(b, at), Get<std::int32_t>(b, at + 4),
                              Get<std::int32_t>(b, at + 8), Get<std::int32_t>(b, at + 12),
                              Get<std::int32_t>(b, at + 16)});
    return f;
}

// Only the major interval and the origin can be chosen. The minor interval is 0.5 and the range
// -100 to 100 in each file made here, whatever the surface in the list says.
Bytes MakeCuts(const std::vector<Segment>& segments, double major = 1.0, double refX = 0,
               double refY = 0)
{
    Bytes b;
    Append<std::int16_t>(b, 1);
    for (double v : {refX, refY, major, 0.5, -100.0, 100.0}) Append(b, v);
    // The fields take 2 + 6 * 8 = 50 bytes; zeros fill the header up to 256, where the first
    // record starts.
    b.resize(256, 0);
    for (const Segment& s : segments) {
        // Written field by field, so the bytes do not depend on how the compiler lays out Segment.
        Append(b, s.level);
        for (std::int32_t v : {s.x1, s.y1, s.x2, s.y2}) Append(b, v);
    }
    return b;
}

// A line as read back from the contour stream, with its points already in job units. A ring
// repeats its first point at the end, so n points make n - 1 segments for rings and open lines
// alike.
struct Line {
    std::int16_t closed;
    double level;
    std::int16_t major;
    std::vector<double> x, y;
};

struct ContourStream {
    double major = 0, minor = 0, lowest = 0, highest = 0;
    std::vector<Line> lines;
    // False when the header is missing or a record runs past the end. Lines read before the break
    // are kept, so a test should check this before it trusts the count.
    bool whole = true;
};

ContourStream ParseStream(const Bytes& b)
{
    ContourStream s;
    // The size is tested first, so the marker is not read from bytes that are too few to hold it.
    if (b.size() < 256 || Get<std::int16_t>(b, 0) != 1) {
        s.whole = false;
        return s;
    }
    s.major = Get<double>(b, 2);
    s.minor = Get<double>(b, 10);
    s.lowest = Get<double>(b, 18);
    s.highest = Get<double>(b, 26);
    std::size_t at = 256;
    while (at + 2 <= b.size()) {
        // 16 bytes is the smallest record: closed 2, level 8, major 2, label count 2 and point
        // count 2, with no labels and no points.
        if (at + 16 > b.size()) {
            s.whole = false;
            break;
        }
        Line l;
        l.closed = Get<std::int16_t>(b, at);
        l.level = Get<double>(b, at + 2);
        l.major = Get<std::int16_t>(b, at + 10);
        std::int16_t labels = Get<std::int16_t>(b, at + 12);
        // Steps over the labels, 16 bytes each, to the point count. With two labels that is 14 +
        // 32 = 46 bytes from the start of the record.
        at += 14 + 16 * static_cast<std::size_t>(labels);
        std::int16_t n = Get<std::int16_t>(b, at);
        at += 2;
        // The room for all points is checked before the first is read: a count of 3 needs 48 more
        // bytes. A line that does not fit is dropped whole.
        if (at + 16 * static_cast<std::size_t>(n) > b.size()) {
            s.whole = false;
            break;
        }
        for (int i = 0; i < n; ++i) {
            l.x.push_back(Get<double>(b, at));
            l.y.push_back(Get<double>(b, at + 8));
            at += 16;
        }
        s.lines.push_back(std::move(l));
    }
    return s;
}

// Stands in for the pane during forming. It keeps the number of segments drawn and the messages,
// so a test can compare them with what reached the file.
class RecordingView : public CContourFormView {
public:
    void DrawSegment(double, double, double, double) override { ++segments; }
    void AddMessage(const std::string& text) override { messages.push_back(text); }
    void ShowMessagePane() override { shown = true; }
    int segments = 0;
    std::vector<std::string> messages;
    bool shown = false;
};

// Unlike the surface's storage, the contour intervals are not set up here: each test adds its own
// surface to m_list, or leaves the list empty on purpose.
class ContoursTest : public SurfaceTestJob {
protected:
    void SetUp() override
    {
        SurfaceTestJob::SetUp();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        Bind(m_model);
        m_contours.SetModel(&m_model);
        m_contours.SetDocument(nullptr, &m_points);
        m_contours.SetStorage(m_surface.get(), "", m_folder, "job", &m_list);
        m_contours.SetSurfaceNumber(1);
    }
    void TearDown() override
    {
        // The settings are shared beyond this fixture, so they are taken away again before the
        // base class tears down and do not reach the next test.
        platform::SetCurrentSettings(nullptr);
        SurfaceTestJob::TearDown();
    }

    // The minor set goes in first and so has index 0, which FormingFailuresReturnZero uses to
    // change the minor interval.
    void AddSurface(double minor, double major, double low, double high, int number = 1)
    {
        auto s = std::make_unique<CSurfaceParams>();
        s->SetNumber(static_cast<std::uint16_t>(number));
        s->AddContourSet(minor, "minor", low, high, true);
        s->AddContourSet(major, "major", low, high, true);
        ASSERT_TRUE(m_list.Add(std::move(s)));
    }

    // Lets the model choose the triangles over all points added so far. Tests that need to know
    // each triangle use Triangles instead.
    void Form()
    {
        Index();
        FormSurfaceParams s = Everything();
        ASSERT_EQ(m_model.FormModel(nullptr, s), 1);
        ASSERT_GT(m_model.GetTriangleCount(), 0);
    }

    // A model of the given triangles over points already added (by number).
    void Triangles(const std::vector<std::array<int, 3>>& corners)
    {
        // Indexing comes before FindPoint looks corners up by number, so all Add calls must have
        // been made by now.
        Index();
        m_model.SetModelNumber(1);
        m_model.SetSurfaceKind(0);
        for (const auto& c : corners)
            m_model.AppendTriangle(c[0], c[1], c[2], m_points.FindPoint(c[0]),
                                   m_points.FindPoint(c[1]), m_points.FindPoint(c[2]));
    }

    // The cuts file of surface 1 only. Its folder and the name "job" have to match what SetStorage
    // and Build are given.
    std::string CutsPath() const { return m_folder + "job.U01"; }

    // Gives 0 when the stream was written, even with no lines in it, and -1 when there was nothing
    // to build from or the surface's parameters were not found.
    int Build(int number = 1)
    {
        return BuildContoursFromCuts(nullptr, nullptr, m_surface.get(), "", m_folder, "job",
                                     &m_list, static_cast<std::int16_t>(number));
    }

    ContourStream Stream(int number = 1)
    {
        auto s = m_surface->OpenStream(CContours::StreamName(number));
        // No stream gives whole == false and no lines, so a test that only counts lines sees 0
        // here, just as for a stream with only a header.
        if (!s) return ContourStream{{}, {}, {}, {}, {}, false};
        return ParseStream(ReadStreamBytes(*s));
    }

    void WriteCuts(const Bytes& bytes)
    {
        // Opening for output empties a file that is already there, so a test can write one cuts
        // file after another. Binary mode keeps bytes equal to a line feed from being changed on
        // Windows. The file is closed on return, before Build reads it.
        std::ofstream out(CutsPath(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    FormTri m_model;
    CSurfaceParamsList m_list;
    // Holds pointers to m_model and m_list from SetUp on; declared after them, it is destroyed
    // before them.
    CContours m_contours;
};

}  // namespace

// ---- forming ------------------------------------------------------------------------------

TEST_F(ContoursTest, CutsFileBytesOfTwoTriangles)
{
    // Heights 10, 10, 11 above the shared edge and 10, 10, 9 below it.
    Add(1, 100.5, 200.25, 10.0f);
    Add(2, 110.5, 200.25, 10.0f);
    Add(3, 105.5, 210.25, 11.0f);
    Add(4, 105.5, 190.25, 9.0f);
    // The triangles run along their shared edge in opposite directions. Both have the edge on
    // level 10, and the test requires that it comes out once.
    Triangles({{1, 2, 3}, {2, 1, 4}});
    // The levels are 9, 9.5, 10, 10.5 and 11. 9 and 11 touch only one corner each, which makes no
    // segment, so three remain.
    AddSurface(0.5, 1.0, 9.0, 11.0);
    RecordingView view;
    ASSERT_EQ(m_contours.FormContours(&view), -1);
    EXPECT_EQ(view.segments, 3);

    Bytes expected;
    Append<std::int16_t>(expected, 1);
    // The origin is 100.5, 200.25 in thousandths, where point 1 lies. The offsets in the records
    // below count from there and can be negative.
    for (double v : {100500.0, 200250.0, 1.0, 0.5, 9.0, 11.0}) Append(expected, v);
    expected.resize(256, 0);
    // Level 10.5 is halfway up the sides from 10 to 11. On side 1-3 that is (100.5 + 105.5) / 2 =
    // 103 and (200.25 + 210.25) / 2 = 205.25, which less the origin gives 2500, 5000.
    struct {
        float level;
        std::int32_t o[4];
    } records[] = {
        {10.0f, {0, 0, 10000, 0}},  // the edge on the level, from the triangle above it
        {10.5f, {2500, 5000, 7500, 5000}},
        {9.5f, {7500, -5000, 2500, -5000}},  // the triangle below: nothing at 10
    };
    for (const auto& r : records) {
        Append(expected, r.level);
        for (std::int32_t v : r.o) Append(expected, v);
    }
    // Comparing all bytes pins the order of the records and the direction of each segment as well
    // as the values.
    EXPECT_EQ(ReadFileBytes(CutsPath()), expected);
}

TEST_F(ContoursTest, SegmentsKeptInMemoryWriteTheSameCutsFile)
{
    Add(1, 100.5, 200.25, 10.0f);
    Add(2, 110.5, 200.25, 10.0f);
    Add(3, 105.5, 210.25, 11.0f);
    Add(4, 105.5, 190.25, 9.0f);
    Triangles({{1, 2, 3}, {2, 1, 4}});
    AddSurface(0.5, 1.0, 9.0, 11.0);
    ASSERT_EQ(m_contours.FormContours(nullptr), -1);
    // Read before the file is removed. The removal lets the later check show that cutting in
    // memory wrote none.
    const Bytes formed = ReadFileBytes(CutsPath());
    std::filesystem::remove(CutsPath());

    // Cutting alone writes no file; the segments write the one forming wrote.
    RecordingView view;
    CContourCuts cuts;
    ASSERT_EQ(m_contours.CutContours(&view, nullptr, cuts), -1);
    EXPECT_EQ(view.segments, 3);
    EXPECT_FALSE(std::filesystem::exists(CutsPath()));
    ASSERT_EQ(m_contours.WriteCutsFile(cuts), 0);
    EXPECT_EQ(ReadFileBytes(CutsPath()), formed);

    // The lines made from them replace a cuts file left beside the job.
    ASSERT_EQ(m_contours.WriteContourLines(cuts, &m_list), 0);
    EXPECT_FALSE(std::filesystem::exists(CutsPath()));
    // The three segments lie on three different levels, so none can be joined to another.
    EXPECT_EQ(Stream().lines.size(), 3u);

    CSurfaceParamsList none;
    // The same cuts that have just worked fail here, so the -1 comes from the list without a
    // surface.
    EXPECT_EQ(m_contours.WriteContourLines(cuts, &none), -1);
    EXPECT_TRUE(m_prompt->Saw("problem with surface parameters"));
}

TEST_F(ContoursTest, FlatMissingAndOutOfRangeTrianglesGiveNothing)
{
    Add(1, 0, 0, 10.0f);
    Add(2, 10, 0, 10.0f);
    Add(3, 0, 10, 10.0f);
    Add(4, 10, 10, 1e15f);  // no height
    Add(5, 20, 0, 50.0f);
    Add(6, 20, 10, 60.0f);
    // The first triangle lies flat on level 10, the second has the corner without a height, and
    // the third rises from 10 to 50 and 60. Level 10 only touches the third at corner 2, so its
    // first cut is at 10.5.
    Triangles({{1, 2, 3}, {2, 4, 3}, {2, 5, 6}});
    AddSurface(0.5, 1.0, 10.0, 12.0);
    ASSERT_EQ(m_contours.FormContours(nullptr), -1);
    CutsFile f = ParseCuts(ReadFileBytes(CutsPath()));
    // Only the third triangle is cut, and only at 10 .. 12.
    std::vector<float> levels;
    for (const Segment& s : f.segments) levels.push_back(s.level);
    EXPECT_EQ(levels, (std::vector<float>{10.5f, 11.0f, 11.5f, 12.0f}));
}

TEST_F(ContoursTest, NoLevelCrossingTheSurfaceLeavesNoCutsFile)
{
    Add(1, 0, 0, 10.0f);
    Add(2, 10, 0, 10.2f);
    Add(3, 0, 10, 10.4f);
    Triangles({{1, 2, 3}});
    AddSurface(0.5, 1.0, 20.0, 30.0);  // levels far above the surface
    // Finding nothing to cut is still success, -1, and not the 0 of a failure. What shows it is
    // that no file is left.
    ASSERT_EQ(m_contours.FormContours(nullptr), -1);
    EXPECT_FALSE(std::filesystem::exists(CutsPath()));
    // An empty one left by an older run goes when contours are built from it.
    WriteCuts({});
    ASSERT_TRUE(std::filesystem::exists(CutsPath()));
    EXPECT_EQ(Build(), -1);
    EXPECT_FALSE(std::filesystem::exists(CutsPath()));
}

TEST_F(ContoursTest, NegativeHeightsStartBelowTheLowestCorner)
{
    Add(1, 0, 0, -0.35f);
    Add(2, 1, 0, -0.05f);
    Add(3, 0, 1, -0.15f);
    Triangles({{1, 2, 3}});
    // An empty list: levels from the corners, intervals 0.1 and 1.0.
    m_contours.SetLevels();
    // The corner heights were stored as floats, so the levels taken from them are compared with
    // float tolerance, while the default intervals are exact.
    EXPECT_FLOAT_EQ(m_contours.GetLowestLevel(), -0.35f);
    EXPECT_FLOAT_EQ(m_contours.GetHighestLevel(), -0.05f);
    EXPECT_EQ(m_contours.GetMinorInterval(), 0.1);
    EXPECT_EQ(m_contours.GetMajorInterval(), 1.0);
    ASSERT_EQ(m_contours.FormContours(nullptr), -1);
    CutsFile f = ParseCuts(ReadFileBytes(CutsPath()));
    std::vector<long> tenths;
    // 0.1 has no exact binary form, so the levels are compared as whole tenths. From -0.35 the
    // first multiple upwards is -0.3, and -0.1 is the last one below -0.05.
    for (const Segment& s : f.segments) tenths.push_back(std::lround(s.level * 10));
    EXPECT_EQ(tenths, (std::vector<long>{-3, -2, -1}));
}

TEST_F(ContoursTest, FormingFailuresReturnZero)
{
    // No triangles: the model says so, no cuts file.
    AddSurface(0.5, 1.0, 0, 10);
    // The surface is already in the list, so the missing triangles alone cause the failure.
    EXPECT_EQ(m_contours.FormContours(nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(CutsPath()));

    Add(1, 0, 0, 1.0f);
    Add(2, 10, 0, 2.0f);
    Add(3, 0, 10, 3.0f);
    Triangles({{1, 2, 3}});

    // Minor interval 0: a Message pane line and an empty cuts file.
    m_list.GetAt(0)->SetContourInterval(0, 0.0);
    RecordingView view;
    EXPECT_EQ(m_contours.FormContours(&view), 0);
    EXPECT_EQ(view.messages,
              std::vector<std::string>{"Error - minor interval is zero or negative"});
    EXPECT_TRUE(view.shown);
    EXPECT_EQ(std::filesystem::file_size(CutsPath()), 0u);

    // Cancelled.
    m_list.GetAt(0)->SetContourInterval(0, 0.5);
    // The interval is valid again and the model has its triangle, so only the token, cancelled
    // before the call, can make this return 0.
    platform::CancelToken cancel;
    cancel.Cancel();
    EXPECT_EQ(m_contours.FormContours(nullptr, &cancel), 0);

    // A folder that does not exist.
    m_contours.SetStorage(m_surface.get(), "", m_folder + "missing/", "job", &m_list);
    // The folder is put straight in front of the file name, as the message shows, so it has to
    // bring its own slash at the end.
    EXPECT_EQ(m_contours.FormContours(nullptr), 0);
    EXPECT_TRUE(m_prompt->Saw("Unable to open cuts file " + m_folder + "missing/job.U01 "));
}

TEST_F(ContoursTest, ExtentsBeyondTheCutsCoordinatesAreRefused)
{
    Add(1, 0, 0, 0.0f);
    // 5,000,000 units are 5,000,000,000 thousandths, more than the 2,147,483,647 that a record's
    // 32-bit coordinate can hold.
    Add(2, 5000000, 0, 0.0f);
    Add(3, 0, 10, 10.0f);
    Triangles({{1, 2, 3}});
    AddSurface(1.0, 5.0, 0, 10);
    EXPECT_EQ(m_contours.FormContours(nullptr), 0);
    EXPECT_TRUE(m_prompt->Saw("too far"));
    EXPECT_FALSE(std::filesystem::exists(CutsPath()));
}

// ---- cone, plane and an independent count --------------------------------------------

TEST_F(ContoursTest, ConeGivesOneRingPerLevel)
{
    int number = 1;
    Add(number++, 0, 0, 10.05f);
    for (int k = 1; k <= 10; ++k)
        for (int a = 0; a < 24; ++a) {
            // The 24 points of a ring are 15 degrees apart, and each ring is turned 7.5 degrees
            // from the one inside it, so its points face the gaps.
            double t = (a + 0.5 * k) * M_PI / 12;
            // Ring k lies at 10.05 - k, always 0.05 off a multiple of 0.5, so no level passes
            // through a point.
            Add(number++, k * std::cos(t), k * std::sin(t), static_cast<float>(10.05 - k));
        }
    Form();
    // The levels within 0.05 to 10.05 are 0.5 to 10.0 in steps of 0.5: 20 in all, ten of them
    // whole numbers and so major.
    AddSurface(0.5, 1.0, 0.05, 10.05);
    ASSERT_EQ(m_contours.FormContours(nullptr), -1);
    ASSERT_EQ(Build(), 0);
    EXPECT_FALSE(std::filesystem::exists(CutsPath()));

    ContourStream s = Stream();
    ASSERT_TRUE(s.whole);
    EXPECT_EQ(s.major, 1.0);
    EXPECT_EQ(s.minor, 0.5);
    ASSERT_EQ(s.lines.size(), 20u);
    for (std::size_t i = 0; i < s.lines.size(); ++i) {
        const Line& l = s.lines[i];
        // Majors 1..10 first, then 0.5..9.5.
        double expected = i < 10 ? 1.0 + static_cast<double>(i) : 0.5 + static_cast<double>(i - 10);
        EXPECT_EQ(l.level, expected);
        EXPECT_EQ(l.major, i < 10 ? 1 : 0);
        EXPECT_EQ(l.closed, 1);
        // The smallest ring is three segments, four points with the first one repeated.
        ASSERT_GE(l.x.size(), 4u);
        EXPECT_NEAR(l.x.front(), l.x.back(), 0.002);
        EXPECT_NEAR(l.y.front(), l.y.back(), 0.002);
        // The cone falls one unit for each unit outwards, so a level's radius is its depth below
        // the apex: level 4 has radius 6.05.
        double radius = 10.05 - expected;
        double area = 0;
        for (std::size_t p = 0; p < l.x.size(); ++p) {
            EXPECT_NEAR(m_model.HeightAt(l.x[p], l.y[p]), expected, 0.003);
            double r = std::hypot(l.x[p], l.y[p]);
            // The flat triangles lie inside the round cone, so a line may come nearer the axis
            // than the true circle but not go farther out. The 0.002 allows for coordinates kept
            // in thousandths.
            EXPECT_LE(r, radius + 0.002);
            EXPECT_GE(r, radius * 0.85 - 0.002);
            // Adds up twice the signed area. The sign depends on the direction of the ring, which
            // is not fixed here, so fabs is taken below.
            if (p + 1 < l.x.size()) area += l.x[p] * l.y[p + 1] - l.x[p + 1] * l.y[p];
        }
        // A full circle has about 3.14 r² and the check asks for more than 2 r². A ring that
        // stayed to one side of the apex, between 0.85 r and r, could enclose at most 0.87 r².
        EXPECT_GT(std::fabs(area) / 2, 2.0 * radius * radius);  // goes round the apex
    }
}

TEST_F(ContoursTest, TiltedPlaneGivesOneLinePerLevel)
{
    int number = 1;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j)
            Add(number++, i, j, static_cast<float>(0.37 * i + 0.11 * j + 0.013));
    Form();
    AddSurface(0.25, 1.0, 0.0, 5.0);
    ASSERT_EQ(m_contours.FormContours(nullptr), -1);
    ASSERT_EQ(Build(), 0);
    ContourStream s = Stream();
    // Heights run from 0.013 to 3.7 + 1.1 + 0.013 = 4.813, so the levels met are 0.25 to 4.75: 19,
    // of which 1, 2, 3 and 4 are major and 15 minor.
    ASSERT_EQ(s.lines.size(), 19u);
    std::vector<double> majors, minors;
    for (const Line& l : s.lines) {
        (l.major ? majors : minors).push_back(l.level);
        EXPECT_EQ(l.closed, 0);
        for (std::size_t p = 0; p < l.x.size(); ++p)
            EXPECT_NEAR(0.37 * l.x[p] + 0.11 * l.y[p] + 0.013, l.level, 0.002);
        // Only the first and last points are tested here: an open line across a plane without
        // holes must end on the border of the 10 by 10 square.
        for (std::size_t p : {std::size_t{0}, l.x.size() - 1}) {
            bool onEdge = l.x[p] < 0.002 || l.x[p] > 9.998 || l.y[p] < 0.002 || l.y[p] > 9.998;
            EXPECT_TRUE(onEdge) << l.level << " " << l.x[p] << "," << l.y[p];
        }
        EXPECT_GE(l.x.size(), 2u);
    }
    EXPECT_EQ(majors, (std::vector<double>{1, 2, 3, 4}));
    ASSERT_EQ(minors.size(), 15u);
    // Holds because the stream gives the minor levels from low to high; the lines are not sorted
    // by the test.
    EXPECT_TRUE(std::is_sorted(minors.begin(), minors.end()));
}

TEST_F(ContoursTest, SegmentsPerLevelAgreeWithMarchingTriangles)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::uniform_real_distribution<double> height(-2.3, 3.7);
    const double minor = 0.2;
    int number = 1;
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 15; ++j) {
            // Kept clear of the levels, where a cut shorter than a thousandth
            // is not made.
            double h = height(random);
            // off is the distance to the nearest level in intervals. For h = 1.01 it is 5.05 - 5 =
            // 0.05, so h becomes 1.06, which is 5.3 intervals and clear of the level.
            double off = h / minor - std::round(h / minor);
            if (std::fabs(off) < 0.1) h += 0.05;
            // A shift of at most 0.3 on a spacing of 1 keeps neighbours apart. Nothing below
            // depends on the exact points, since the expected counts are worked out from the model
            // itself.
            Add(number++, i + jitter(random), j + jitter(random), static_cast<float>(h));
        }
    Form();
    AddSurface(minor, 1.0, -10, 10);
    ASSERT_EQ(m_contours.FormContours(nullptr), -1);
    CutsFile cuts = ParseCuts(ReadFileBytes(CutsPath()));

    // Marching triangles: a triangle gives one segment at every multiple of
    // the interval strictly between its lowest and highest corner.
    std::map<long, int> expected;
    for (int t = 0; t < m_model.GetTriangleCount(); ++t) {
        if (m_model.IsDeleted(t)) continue;
        double h[3];
        m_model.GetVertexHeights(t, h[0], h[1], h[2]);
        double lo = *std::min_element(h, h + 3), hi = *std::max_element(h, h + 3);
        // With corners at 0.25, 0.5 and 0.7, lo / minor is 1.25 and k starts at 2: levels 0.4 and
        // 0.6 count, and 0.8 ends the loop. The test inside leaves out a level equal to the lowest
        // corner.
        for (long k = static_cast<long>(std::ceil(lo / minor)); k * minor < hi; ++k)
            if (k * minor > lo) ++expected[k];
    }
    // Ends are truncated to thousandths, so their height may be off by up to
    // the steepest slope times 0.0015.
    double steepest = 0;
    for (int t = 0; t < m_model.GetTriangleCount(); ++t) {
        double nx, ny, nz;
        m_model.GetTriangleNormal(t, nx, ny, nz);
        // The slope of a triangle is the horizontal part of its normal over the vertical part: (1,
        // 0, 2) gives 0.5. The limit avoids dividing by zero for an upright triangle.
        if (std::fabs(nz) > 1e-12)
            steepest = std::max(steepest, std::hypot(nx, ny) / std::fabs(nz));
    }
    const double tolerance = steepest * 0.0015 + 1e-6;
    std::map<long, int> found;
    for (const Segment& s : cuts.segments) {
        // Levels are counted by their whole number of intervals, as a float level and a multiple
        // of 0.2 seldom agree to the last bit.
        ++found[std::lround(s.level / minor)];
        // Both ends on the level.
        for (auto [x, y] : {std::pair{s.x1, s.y1}, std::pair{s.x2, s.y2}}) {
            double wx = (x + cuts.refX) / 1000, wy = (y + cuts.refY) / 1000;
            EXPECT_NEAR(m_model.HeightAt(wx, wy), s.level, tolerance);
        }
    }
    // Equal maps mean the same count at each level and also no level that was not expected.
    EXPECT_EQ(found, expected);

    // The lines use every segment exactly once.
    ASSERT_EQ(Build(), 0);
    std::map<long, int> linked;
    // Points less one gives the segments of a line, and of a ring too, since it repeats its first
    // point. A segment lost or used twice changes the sum of its level.
    for (const Line& l : Stream().lines)
        linked[std::lround(l.level / minor)] += static_cast<int>(l.x.size()) - 1;
    EXPECT_EQ(linked, expected);
}

// ---- linking hand-made cuts files --------------------------------------------------------

TEST_F(ContoursTest, DuplicateAndReversedSegmentsAreDropped)
{
    AddSurface(0.5, 1.0, 0, 10);
    const Segment ab{5, 0, 0, 1000, 0}, bc{5, 1000, 0, 2000, 500};
    const Segment ba{5, 1000, 0, 0, 0}, cb{5, 2000, 500, 1000, 0};
    // Five records but only two different segments, whichever way round they are given. If ba were
    // kept, the chain would run back on itself instead of being one open line of three points.
    WriteCuts(MakeCuts({ab, bc, ba, cb, ab}));
    ASSERT_EQ(Build(), 0);
    ContourStream s = Stream();
    ASSERT_EQ(s.lines.size(), 1u);
    EXPECT_EQ(s.lines[0].closed, 0);
    ASSERT_EQ(s.lines[0].x.size(), 3u);
    std::vector<double> xs = s.lines[0].x;
    // Which end the line starts from is not part of the test, so it is turned to run upwards in X.
    if (xs.front() > xs.back()) std::reverse(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<double>{0, 1, 2}));
}

TEST_F(ContoursTest, OpenLinesBeforeRingsWithinALevel)
{
    AddSurface(0.5, 1.0, 0, 10);
    // The ring comes first in the file and its parts are mixed with the chains, so the order
    // checked below cannot simply be the order of the records.
    std::vector<Segment> segs = {
        {3, 10000, 0, 11000, 0},      // ring part
        {3, 0, 0, 1000, 0},           // chain 1
        {3, 11000, 0, 10500, 800},    // ring part
        {3, 5000, 5000, 6000, 5000},  // chain 2
        {3, 1000, 0, 2000, 0},        // chain 1
        {3, 10500, 800, 10000, 0},    // ring closes
    };
    // An origin other than zero shows that it is added before the division: (10000 + 250000) /
    // 1000 = 260.
    WriteCuts(MakeCuts(segs, 1.0, 250000, -125000));
    ASSERT_EQ(Build(), 0);
    ContourStream s = Stream();
    ASSERT_EQ(s.lines.size(), 3u);
    EXPECT_EQ(s.lines[0].closed, 0);
    EXPECT_EQ(s.lines[1].closed, 0);
    EXPECT_EQ(s.lines[2].closed, 1);
    const Line& ring = s.lines[2];
    ASSERT_EQ(ring.x.size(), 4u);
    EXPECT_EQ(ring.x.front(), ring.x.back());
    EXPECT_EQ(ring.y.front(), ring.y.back());
    // Points in job units: (offset + origin) / 1000.
    for (double x : ring.x) EXPECT_TRUE(x == 260 || x == 261 || x == 260.5) << x;
    // The order of the two open lines is left free, so their sizes are sorted: two points for
    // chain 2 and three for chain 1.
    std::vector<std::size_t> sizes = {s.lines[0].x.size(), s.lines[1].x.size()};
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 3}));
}

TEST_F(ContoursTest, EndsWithinOneThousandthAreJoined)
{
    AddSurface(0.5, 1.0, 0, 10);
    struct Case {
        std::int32_t dx, dy;
        std::size_t lines;
    };
    // One thousandth off in X and in Y is one point rounded two ways: joined.
    const Case cases[] = {{0, 0, 1},   {1, 0, 1}, {1, -1, 1}, {0, 1, 1}, {1, 1, 1},
                          {-1, -1, 1}, {2, 0, 2}, {0, -2, 2}, {2, 1, 2}};
    for (const Case& c : cases) {
        // The second segment starts dx, dy away from the end of the first. Each pass writes the
        // file anew, and the build replaces the stream of the pass before.
        WriteCuts(MakeCuts({{4, 0, 0, 1000, 0}, {4, 1000 + c.dx, c.dy, 2000, 300}}));
        ASSERT_EQ(Build(), 0);
        EXPECT_EQ(Stream().lines.size(), c.lines) << c.dx << "," << c.dy;
    }
}

// Segments come in the file with their levels mixed, as the triangles give
// them, and in more records than are read at once: each level's lines are
// those its segments alone give, in the file's order. -0 and 0 are one level;
// a record cut short at the end is no segment.
TEST_F(ContoursTest, LevelsMixedInTheFileLinkAsEachAlone)
{
    AddSurface(0.5, 1.0, -10, 10);
    const float levels[] = {0.0f, 1.0f, 2.5f, -3.0f};
    constexpr int kSegments = 9000;  // of each level: 36,000 records in all
    // 7919 and 9000 have no common factor, so k takes each value from 0 to 8999 once: 0, 7919,
    // 6838 and so on. Changing kSegments to a multiple of 7919 would repeat pieces and leave gaps.
    auto segment = [](int level, int i) {
        // A zigzag, its pieces in no order along it.
        const int k = (i * 7919) % kSegments;
        const std::int32_t y = level * 100000;
        // Piece k ends where piece k + 1 starts: 0 runs from (0, 0) to (1000, 300), and 1 from
        // there to (2000, 0). Each level is thus one line of 9001 points.
        return Segment{0, k * 1000, y + (k % 2) * 300, (k + 1) * 1000, y + ((k + 1) % 2) * 300};
    };
    std::vector<Segment> mixed;
    std::vector<std::vector<Segment>> alone(4);
    for (int i = 0; i < kSegments; ++i)
        for (int l = 0; l < 4; ++l) {
            Segment seg = segment(l, i);
            seg.level = levels[l];
            alone[static_cast<std::size_t>(l)].push_back(seg);
            // Done after the copy for alone was stored, so the mixed file has both signs of zero
            // and the single one only 0.
            if (l == 0 && i % 2) seg.level = -0.0f;
            mixed.push_back(seg);
        }
    Bytes bytes = MakeCuts(mixed);
    bytes.insert(bytes.end(), 7, 0x41);
    WriteCuts(bytes);
    ASSERT_EQ(Build(), 0);
    // Read out now, because each Build in the loop below replaces the stream.
    const ContourStream all = Stream();
    for (int l = 0; l < 4; ++l) {
        WriteCuts(MakeCuts(alone[static_cast<std::size_t>(l)]));
        ASSERT_EQ(Build(), 0);
        const ContourStream one = Stream();
        std::vector<const Line*> found;
        // -0 == 0 is true for floating-point numbers, so lines of either sign are found. The
        // pointers stay valid because all is not changed.
        for (const Line& line : all.lines)
            if (line.level == levels[l]) found.push_back(&line);
        ASSERT_EQ(found.size(), one.lines.size()) << levels[l];
        for (std::size_t k = 0; k < found.size(); ++k) {
            EXPECT_EQ(found[k]->closed, one.lines[k].closed);
            // Compared exactly and in order, so a line that starts from another end or at another
            // place fails as well.
            EXPECT_EQ(found[k]->x, one.lines[k].x) << levels[l];
            EXPECT_EQ(found[k]->y, one.lines[k].y) << levels[l];
        }
    }
}

TEST_F(ContoursTest, MajorLevelsFirst)
{
    AddSurface(0.5, 1.0, -10, 10);
    EXPECT_EQ(IntervalRemainder(2.0, 1.0), 0.0);
    EXPECT_EQ(IntervalRemainder(-3.0, 1.0), 0.0);
    EXPECT_NEAR(IntervalRemainder(2.5, 1.0), 0.5, 1e-12);
    // Neither the major levels nor the minor ones are in order here. The stream has to give the
    // majors upwards, -3 and 2, and then the minors, 1.5 and 2.5.
    WriteCuts(MakeCuts({{2.5f, 0, 0, 1000, 0},
                        {2.0f, 0, 0, 1000, 0},
                        {-3.0f, 0, 0, 1000, 0},
                        {1.5f, 0, 0, 1000, 0}}));
    ASSERT_EQ(Build(), 0);
    ContourStream s = Stream();
    ASSERT_EQ(s.lines.size(), 4u);
    const double levels[] = {-3.0, 2.0, 1.5, 2.5};
    const int majors[] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.lines[i].level, levels[i]);
        EXPECT_EQ(s.lines[i].major, majors[i]);
    }

    // With a major interval of 0 nothing is major.
    WriteCuts(MakeCuts({{2.0f, 0, 0, 1000, 0}}, 0.0));
    ASSERT_EQ(Build(), 0);
    // at() throws when no line was written, so the test fails instead of reading past an empty
    // vector.
    EXPECT_EQ(Stream().lines.at(0).major, 0);
}

TEST_F(ContoursTest, CutsFilesThatHoldNoLines)
{
    AddSurface(0.5, 1.0, 0, 10);
    // Missing: -1, nothing said.
    EXPECT_EQ(Build(), -1);
    // The silence matters: a missing or empty cuts file is an ordinary case, while the damaged and
    // header-only ones below do tell the user.
    EXPECT_EQ(m_prompt->Count(), 0u);
    // Empty.
    WriteCuts({});
    EXPECT_EQ(Build(), -1);
    EXPECT_EQ(m_prompt->Count(), 0u);
    // Header only.
    WriteCuts(MakeCuts({}));
    // The same -1 as before, so only the message tells this case from a missing file.
    EXPECT_EQ(Build(), -1);
    EXPECT_TRUE(
        m_prompt->Saw("Cuts file only contains parameters\nYou need to reform the contours"));
    // Shorter than its header.
    WriteCuts(Bytes(100, 0));
    EXPECT_EQ(Build(), -1);
    EXPECT_TRUE(m_prompt->Saw("Unable to allocate sufficient memory for cc"));
    // No surface of the number in an empty list.
    CSurfaceParamsList empty;
    EXPECT_EQ(
        BuildContoursFromCuts(nullptr, nullptr, m_surface.get(), "", m_folder, "job", &empty, 1),
        -1);
    EXPECT_TRUE(m_prompt->Saw("problem with surface parameters"));

    // Only zero-length segments (and a trailing partial record): the stream
    // has its header alone and the cuts file stays.
    Bytes b = MakeCuts({{1, 5, 5, 5, 5}, {2, 7, 8, 7, 8}}, 2.0);
    // 12 bytes are less than a record of 20, so they add no segment.
    b.insert(b.end(), 12, 0xAB);
    WriteCuts(b);
    // Records were there, so this counts as built, 0, although none of them makes a line.
    EXPECT_EQ(Build(), 0);
    auto stream = m_surface->OpenStream("contour1");
    ASSERT_TRUE(stream);
    Bytes bytes = ReadStreamBytes(*stream);
    Bytes header;
    Append<std::int16_t>(header, 1);
    // The values come from the cuts file: major 2 and the range -100 to 100, not the 1 and 0 to 10
    // of the surface in the list. There is no origin, since the stream's points are in job units.
    for (double v : {2.0, 0.5, -100.0, 100.0}) Append(header, v);
    header.resize(256, 0);
    EXPECT_EQ(bytes, header);
    EXPECT_TRUE(std::filesystem::exists(CutsPath()));
}

TEST_F(ContoursTest, VeryLongLinesAreWrittenInPieces)
{
    AddSurface(0.5, 1.0, 0, 10);
    std::vector<Segment> segs;
    const int n = 40000;
    // A zigzag of 40,000 joined segments, so one line of 40,001 points. That is more than the
    // 32,767 a 16-bit point count can hold.
    for (int i = 0; i < n; ++i)
        segs.push_back({1, i * 10, (i % 2) * 7, (i + 1) * 10, ((i + 1) % 2) * 7});
    std::shuffle(segs.begin(), segs.end(), std::mt19937(5));
    WriteCuts(MakeCuts(segs));
    ASSERT_EQ(Build(), 0);
    ContourStream s = Stream();
    ASSERT_TRUE(s.whole);
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_EQ(s.lines[0].x.size(), 32767u);
    // The point at the break is written in both pieces, hence 40,001 + 1 points: 32,767 in the
    // first and 7,235 in the second. Without it the line would show a gap.
    EXPECT_EQ(s.lines[0].x.size() + s.lines[1].x.size(), static_cast<std::size_t>(n + 2));
    EXPECT_EQ(s.lines[0].x.back(), s.lines[1].x.front());
    EXPECT_EQ(s.lines[0].y.back(), s.lines[1].y.front());
}

// ---- the stream reader -----------------------------------------------------------------------

TEST_F(ContoursTest, ReaderWalksTheStreamToItsEnd)
{
    AddSurface(0.5, 1.0, 0, 10);
    std::shared_ptr<platform::Stream> stream;
    std::int64_t position = 0;
    EXPECT_EQ(m_contours.OpenContourStream(1, stream, position), 0);  // none yet

    // Level 2 gets one line of two segments and level 2.5 one of a single segment, so the reader
    // has two records to walk through.
    WriteCuts(MakeCuts({{2, 0, 0, 1000, 0}, {2, 1000, 0, 2000, 0}, {2.5f, 0, 500, 1000, 500}}));
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(m_contours.OpenContourStream(1, stream, position), 1);
    EXPECT_EQ(position, 256);
    // One value is put in beforehand to show that ReadContour adds to the vectors and does not
    // clear them. A caller that wants one line at a time must empty them itself.
    std::vector<double> xs{99}, ys{99};
    std::int16_t major = -1, count = -1;
    double level = 0;
    ASSERT_EQ(m_contours.ReadContour(stream, position, major, level, count, xs, ys), 1);
    EXPECT_EQ(level, 2.0);
    EXPECT_EQ(major, 1);
    // count is the number of points of this line alone, while the vectors hold 1 + 3 = 4 values.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(xs.size(), 4u);  // appended to what was there
    ASSERT_EQ(m_contours.ReadContour(stream, position, major, level, count, xs, ys), 1);
    EXPECT_EQ(level, 2.5);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(ys.back(), 0.5);
    // 0 ends the walk, and the stream pointer is let go with it, so the caller has to open the
    // stream again to read once more.
    EXPECT_EQ(m_contours.ReadContour(stream, position, major, level, count, xs, ys), 0);
    EXPECT_FALSE(m_contours.WasStreamDamaged());
    EXPECT_EQ(stream, nullptr);

    // A record cut short.
    auto s = m_surface->OpenStream("contour1");
    ASSERT_TRUE(s);
    // Takes half of the last Y off the second record. The first is whole and must still be read.
    s->SetSize(s->Size() - 4);
    // This handle is given up before the reader opens the same stream.
    s.handle.reset();
    ASSERT_EQ(m_contours.OpenContourStream(1, stream, position), 1);
    ASSERT_EQ(m_contours.ReadContour(stream, position, major, level, count, xs, ys), 1);
    // The return is 0 as at a proper end; only WasStreamDamaged tells the two apart.
    EXPECT_EQ(m_contours.ReadContour(stream, position, major, level, count, xs, ys), 0);
    EXPECT_TRUE(m_contours.WasStreamDamaged());
}

// ---- points exactly on the levels ----------------------------------------------------------

namespace {

double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double f = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    f = std::clamp(f, 0.0, 1.0);
    return std::hypot(px - (ax + f * dx), py - (ay + f * dy));
}

}  // namespace

TEST_F(ContoursTest, PointsOnTheLevelsGiveUnbrokenLines)
{
    // A rolling field surveyed to the millimetre, heights about 120, with
    // every third shot exactly on a 0.1 level (stored as a float, so a few
    // micrometres off it).
    std::mt19937 random(23);
    std::uniform_real_distribution<double> jitter(-0.35, 0.35);
    int number = 1;
    for (int i = 0; i < 25; ++i)
        for (int j = 0; j < 25; ++j) {
            const double x = 631000 + 2.0 * i + jitter(random);
            const double y = 4850000 + 2.0 * j + jitter(random);
            double h = 120 + 0.8 * std::sin(i * 0.37) + 0.6 * std::cos(j * 0.29) + 0.02 * i;
            h = std::round(h * 1000) / 1000;
            if (number % 3 == 0) h = std::round(h * 10) / 10;
            Add(number++, x, y, static_cast<float>(h));
        }
    Form();
    AddSurface(0.1, 0.5, 100, 140);
    ASSERT_EQ(m_contours.FormContours(nullptr), -1);
    ASSERT_EQ(Build(), 0);

    // The model's outer edge: the sides that only one triangle has.
    using Corner = std::pair<double, double>;
    // minmax puts the two corners in a fixed order, so both triangles of a side count under one
    // key whichever way they run. Exact comparison works because both take the corner from the
    // same point.
    std::map<std::pair<Corner, Corner>, int> sides;
    for (int t = 0; t < m_model.GetTriangleCount(); ++t) {
        if (m_model.IsDeleted(t)) continue;
        Corner c[3];
        m_model.GetTriangleCoordinates(t, c[0].first, c[0].second, c[1].first, c[1].second,
                                       c[2].first, c[2].second);
        for (int k = 0; k < 3; ++k) ++sides[std::minmax(c[k], c[(k + 1) % 3])];
    }
    std::vector<std::array<double, 4>> outer;
    for (const auto& [side, count] : sides)
        if (count == 1)
            outer.push_back(
                {side.first.first, side.first.second, side.second.first, side.second.second});
    ASSERT_FALSE(outer.empty());
    auto onOuterEdge = [&](double x, double y) {
        // 0.003 leaves room for line ends that are kept only to thousandths.
        for (const auto& e : outer)
            if (DistanceToSegment(x, y, e[0], e[1], e[2], e[3]) < 0.003) return true;
        return false;
    };

    ContourStream s = Stream();
    ASSERT_TRUE(s.whole);
    ASSERT_GT(s.lines.size(), 20u);
    int closed = 0;
    for (const Line& l : s.lines) {
        ASSERT_GE(l.x.size(), 2u);
        if (l.closed) {
            ++closed;
            EXPECT_EQ(l.x.front(), l.x.back());
            EXPECT_EQ(l.y.front(), l.y.back());
            continue;
        }
        // A line that stops at a corner lying on its level would end inside the model, and that is
        // the break looked for here.
        EXPECT_TRUE(onOuterEdge(l.x.front(), l.y.front()))
            << l.level << " starts inside at " << l.x.front() << "," << l.y.front();
        EXPECT_TRUE(onOuterEdge(l.x.back(), l.y.back()))
            << l.level << " ends inside at " << l.x.back() << "," << l.y.back();
    }
    // Makes sure the surface gave rings too, so the checks for closed lines have really run.
    EXPECT_GT(closed, 0);
}

TEST_F(ContoursTest, ACornerOnTheLevelIsCutOnce)
{
    // A fan of four triangles round a centre exactly on level 10.3, two of
    // its corners above the level and two below: the line passes through
    // the centre itself, as one line of two segments.
    Add(1, 0, 0, 10.3f);
    Add(2, 10, 0, 11.0f);
    Add(3, 0, 10, 9.5f);
    Add(4, -10, 0, 9.7f);
    Add(5, 0, -10, 10.9f);
    // In the first and third triangles the other two corners lie on either side of the level, so
    // each gives a segment from the centre to the far side. In the second both are below and in
    // the fourth both above; these touch the level only at the centre and give nothing.
    Triangles({{1, 2, 3}, {1, 3, 4}, {1, 4, 5}, {1, 5, 2}});
    // Lowest and highest are the same, so 10.3 is the only level. It must not be lost to rounding,
    // since 0.1 and 10.3 have no exact binary form.
    AddSurface(0.1, 1.0, 10.3, 10.3);
    ASSERT_EQ(m_contours.FormContours(nullptr), -1);
    CutsFile cuts = ParseCuts(ReadFileBytes(CutsPath()));
    ASSERT_EQ(cuts.segments.size(), 2u);
    int throughCentre = 0;
    for (const Segment& seg : cuts.segments)
        for (auto [x, y] : {std::pair{seg.x1, seg.y1}, std::pair{seg.x2, seg.y2}})
            if ((x + cuts.refX) == 0 && (y + cuts.refY) == 0) ++throughCentre;
    // The centre is at 0, 0, and each of the two segments has one end there. It is that shared end
    // which lets Build join them into one line of three points.
    EXPECT_EQ(throughCentre, 2);
    ASSERT_EQ(Build(), 0);
    ContourStream s = Stream();
    ASSERT_EQ(s.lines.size(), 1u);
    EXPECT_EQ(s.lines[0].x.size(), 3u);
}

}  // namespace contours_test
