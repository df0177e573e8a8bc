// The plot and display settings of a job: defaults from the job's points,
// the stream "plotcontrolparameters" of versions 29 to 39 (fixtures written
// by tests/data/plotcontrol/make_fixtures.py, where each item holds a value
// made from its number), all-or-nothing reading of damaged streams and the
// store direction.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/BrantlowDoc.h"
#include "planview/PlotControlParams.h"
#include "platform/Settings.h"
#include "tests/support/DocTestSupport.h"

using planview::CPlotControlParams;
using LoadResult = CPlotControlParams::LoadResult;

namespace {

// A fixture that cannot be opened gives an empty vector and no error here, because the iterator of
// a failed stream equals the end iterator at once. It shows up later as a load result other than
// Read. Binary mode keeps line end bytes inside the data as they are.
std::vector<std::uint8_t> PlotFixture(const std::string& name)
{
    std::ifstream in(std::string(BRANTLOW_TEST_DATA) + "/plotcontrol/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The value the fixtures give item n of each type.
double D(int n)
{
    // The half is exact in binary and keeps every double apart from the whole numbers that integer
    // items hold: item 5 gives 5.5, while the integer item 8 gives plain 8.
    return n + 0.5;
}
std::uint32_t C(int n)
{
    // Bit 16 is set in addition to the item number, so item 77 gives 0x1004D and cannot be
    // mistaken for a small integer item.
    return 0x10000u + static_cast<std::uint32_t>(n);
}
std::string S(int n)
{
    return "s" + std::to_string(n);
}

class PlotControlParamsTest : public jobtest::DocTest {
protected:
    // The base class is set up before the job is opened. If Open gives nothing, ASSERT_TRUE leaves
    // before m_doc is dereferenced, and googletest then skips the test body.
    void SetUp() override
    {
        jobtest::DocTest::SetUp();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        CPointDatabase& points = m_doc->m_points;
        // Numbers out of order, a deleted number and codes whose natural
        // order differs from their byte order.
        points.AddPoint("0", 12, 300.0, 900.0, 10.0f, "A10", "", 0, 0, 0, 0, 0, true);
        points.AddPoint("0", 5, 100.0, 950.0, 11.0f, "B", "", 0, 0, 0, 0, 0, true);
        points.AddPoint("0", 9, 200.0, 800.0, 12.0f, "A2", "", 0, 0, 0, 0, 0, true);
        // The smallest x (100) belongs to point 5 and the smallest y (800) to point 9, so the
        // origin (100, 800) that ExpectDefaults looks for is a corner where no point lies.
        points.RecalcExtents();
    }

    // Construction already reads the plot stream if the job has one, so a test that wants it read
    // this way must put it into the storage before calling this. The raw pointers refer to m_doc,
    // which outlives the locals of a test body.
    CPlotControlParams ForJob()
    {
        return CPlotControlParams("", m_dir + "/", "job", &m_doc->m_points, m_doc.get());
    }

    std::unique_ptr<CBrantlowDoc> m_doc;
};

// An ASSERT in this helper returns from the helper only; the calling test goes on. The two count
// checks are ASSERTs because the lines after them index element 0.
void ExpectDefaults(const CPlotControlParams& p)
{
    EXPECT_DOUBLE_EQ(p.GetPlotBearing(), 90.0);
    EXPECT_EQ(p.GetScale(), 1000u);
    EXPECT_DOUBLE_EQ(p.GetSheetWidth(), 800.0);
    EXPECT_DOUBLE_EQ(p.GetSheetHeight(), 500.0);
    EXPECT_DOUBLE_EQ(p.GetOffsetX(), 0.0);
    EXPECT_DOUBLE_EQ(p.GetOffsetY(), 0.0);
    EXPECT_DOUBLE_EQ(p.GetOriginX(), 100.0);
    EXPECT_DOUBLE_EQ(p.GetOriginY(), 800.0);
    EXPECT_TRUE(p.GetDisplayStrings());
    ASSERT_EQ(p.GetPointRangeCount(), 1);
    // One range runs from the lowest to the highest number, 5 to 12, although 12 was added first.
    EXPECT_EQ(p.PointRanges()[0], (planview::PlotPointRange{5, 12, 1}));
    ASSERT_EQ(p.GetCodeRangeCount(), 1);
    // By natural order A2 comes before A10. Byte order would put A10 first and give the range A10
    // to B.
    EXPECT_EQ(p.CodeRanges()[0], (planview::PlotCodeRange{"A2", "B", 1}));
    EXPECT_EQ(p.GetNamedEntryCount(), 0);
    EXPECT_DOUBLE_EQ(p.GetAnnotationPrecision(5), 0.0);
    EXPECT_EQ(p.GetBearingLabelStyle().name, "BEAR");
    EXPECT_EQ(p.GetDistanceLabelStyle().name, "DIST");
    // Red is in the low byte, so this colour is 0x008080 and not 0x808000.
    EXPECT_EQ(p.GetDistanceLabelStyle().colour, 0x008080u);  // RGB(128, 128, 0)
    EXPECT_EQ(p.GetPointLabelStyle(1).decimals, 2);
    EXPECT_EQ(p.GetPointLabelStyle(3).decimals, 3);
    EXPECT_DOUBLE_EQ(p.GetLabelGrid(9).x, -1e15);
    EXPECT_EQ(p.GetCadBackgroundColour(), 1);
    EXPECT_EQ(p.GetCadVersion(), 1);
}

TEST_F(PlotControlParamsTest, JobWithoutTheStreamTakesDefaultsFromItsPoints)
{
    CPlotControlParams p = ForJob();
    ExpectDefaults(p);
    EXPECT_EQ(p.GetPointFilePath(), m_dir + "/db.job");
    // Defaults set again do not pile up ranges.
    p.SetDefaults();
    EXPECT_EQ(p.GetPointRangeCount(), 1);
    EXPECT_EQ(p.GetCodeRangeCount(), 1);
}

TEST_F(PlotControlParamsTest, ReadsTheStreamOfTheJobFile)
{
    ASSERT_TRUE(m_doc->GetJobStorage());
    jobtest::PutStream(*m_doc->GetJobStorage(), planview::kPlotControlStream,
                       PlotFixture("v39.bin"));
    // No Load call follows: the values checked below can only come from the constructor reading
    // the stream stored above.
    CPlotControlParams p = ForJob();
    EXPECT_EQ(p.GetVersion(), 39);
    EXPECT_DOUBLE_EQ(p.GetPlotBearing(), D(5));
    EXPECT_EQ(p.GetScale(), 8u);
}

// What each version holds; the items newer than it take the older value.
struct VersionCase {
    // Becomes the suffix of the test name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* file;
    int version;
};

class PlotControlVersionTest : public PlotControlParamsTest,
                               public ::testing::WithParamInterface<VersionCase> {};

TEST_P(PlotControlVersionTest, ReadsEveryItemOfItsVersion)
{
    const VersionCase& c = GetParam();
    CPlotControlParams p = ForJob();
    ASSERT_EQ(p.Load(PlotFixture(c.file)), LoadResult::Read);
    // A stream newer than 39 is expected to give the known items just as 39 does, while GetVersion
    // still reports the stream's own number, 45.
    const int v = std::min(c.version, 39);
    EXPECT_EQ(p.GetVersion(), c.version);

    // Present in every version.
    EXPECT_DOUBLE_EQ(p.GetPlotBearing(), D(5));
    EXPECT_DOUBLE_EQ(p.GetOriginX(), D(6));
    EXPECT_DOUBLE_EQ(p.GetOriginY(), D(7));
    EXPECT_EQ(p.GetScale(), 8u);
    EXPECT_DOUBLE_EQ(p.GetOffsetX(), D(9));
    EXPECT_DOUBLE_EQ(p.GetOffsetY(), D(10));
    EXPECT_DOUBLE_EQ(p.GetSheetWidth(), D(11));
    EXPECT_DOUBLE_EQ(p.GetSheetHeight(), D(12));
    EXPECT_TRUE(p.GetDisplayStrings());  // 67
    const auto& bear = p.GetBearingLabelStyle();
    const auto& dist = p.GetDistanceLabelStyle();
    EXPECT_EQ(bear.colour, C(77));
    EXPECT_EQ(dist.colour, C(78));
    EXPECT_EQ(bear.font, S(85));
    EXPECT_EQ(bear.text, S(86));
    EXPECT_EQ(dist.font, S(87));
    EXPECT_EQ(dist.text, S(88));
    EXPECT_DOUBLE_EQ(bear.size, D(95));
    EXPECT_DOUBLE_EQ(dist.size, D(96));
    EXPECT_EQ(bear.name, S(107));
    EXPECT_DOUBLE_EQ(p.GetAnnotationValue(0), D(117));
    EXPECT_DOUBLE_EQ(p.GetAnnotationValue(1), D(118));
    ASSERT_EQ(p.GetPointRangeCount(), 2);
    EXPECT_EQ(p.PointRanges()[1], (planview::PlotPointRange{1000, 1010, 0}));
    // ForJob had already set the range A2 to B. A count of 1 shows that loading replaces the
    // default ranges and does not append to them.
    ASSERT_EQ(p.GetCodeRangeCount(), 1);
    EXPECT_EQ(p.CodeRanges()[0], (planview::PlotCodeRange{"FENCE", "TREE", 1}));
    EXPECT_EQ(p.GetNamedEntryCount(), 0);
    // Point label styles: "pt" has no decimals (items 133-141), "height"
    // does (142-151); label grid 0 starts at item 231, grid 9 at 375.
    EXPECT_EQ(p.GetPointLabelStyle(0).name, S(141));
    EXPECT_EQ(p.GetPointLabelStyle(1).decimals, 151);
    EXPECT_EQ(p.GetPointLabelStyle(9).decimals, 229);
    // The ten grids lie 16 items apart: 231 + 9 * 16 = 375. Grid 9 therefore ends at item 390,
    // which is the flag2 checked below.
    EXPECT_DOUBLE_EQ(p.GetLabelGrid(0).x, D(231));
    EXPECT_DOUBLE_EQ(p.GetLabelGrid(0).value2, D(241));
    EXPECT_EQ(p.GetLabelGrid(9).flag2, 390);
    EXPECT_EQ(p.GetPointFilePath(), S(398));

    // Items that came with later versions.
    EXPECT_DOUBLE_EQ(p.GetAnnotation(0).textHeight, v >= 30 ? D(99) : 3.5);
    EXPECT_DOUBLE_EQ(p.GetPointLabelStyle(0).values[1], v >= 30 ? D(137) : 3.5);
    EXPECT_EQ(p.GetGridTextFont(), v >= 31 ? S(408) : "arial");
    EXPECT_EQ(p.GetGridTextSize(), v >= 31 ? 409 : 10);
    EXPECT_DOUBLE_EQ(p.GetAnnotationPrecision(5), v >= 33 ? D(116) : 3.5);
    EXPECT_EQ(p.GetCadBackgroundColour(), v >= 37 ? 18 : 1);
    EXPECT_EQ(p.GetCadVersion(), v >= 37 ? 19 : 1);
}

// Version 29 lies below all the thresholds checked in the test body, the other three cases on or
// above them, so both sides of each conditional expectation are used.
INSTANTIATE_TEST_SUITE_P(Versions, PlotControlVersionTest,
                         ::testing::Values(VersionCase{"V29", "v29.bin", 29},
                                           VersionCase{"V37", "v37.bin", 37},
                                           VersionCase{"V39", "v39.bin", 39},
                                           VersionCase{"NewerV45", "v45.bin", 45}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlotControlParamsTest, TitleKeepsItsWindowsLetter)
{
    CPlotControlParams p = ForJob();
    ASSERT_EQ(p.Load(PlotFixture("v39.bin")), LoadResult::Read);
    // Stored again it is the same single byte (0xE9) as in the stream.
    EXPECT_EQ(p.Store(), PlotFixture("v39_stored.bin"));
}

// Streams that are not read: all defaults, whatever was read before.
struct BadCase {
    const char* name;
    const char* file;
    // Refused is expected for a wrong tag or a version below 29, Damaged for a stream that is
    // accepted at first but is cut off or ends with a wrong mark.
    LoadResult result;
};

class PlotControlBadStreamTest : public PlotControlParamsTest,
                                 public ::testing::WithParamInterface<BadCase> {};

TEST_P(PlotControlBadStreamTest, LeavesExactlyTheDefaults)
{
    const BadCase& c = GetParam();
    CPlotControlParams p = ForJob();
    // A good stream is loaded first so that p holds no defaults. Anything the failed load left
    // behind, or had read before it failed, would then show.
    ASSERT_EQ(p.Load(PlotFixture("v39.bin")), LoadResult::Read);
    EXPECT_EQ(p.Load(PlotFixture(c.file)), c.result);
    ExpectDefaults(p);
    // Comparing the stored bytes with those of a fresh object also covers the stored items that
    // ExpectDefaults does not check.
    EXPECT_EQ(p.Store(), ForJob().Store());
}

INSTANTIATE_TEST_SUITE_P(
    Streams, PlotControlBadStreamTest,
    ::testing::Values(BadCase{"LowerCaseTag", "tag_lower.bin", LoadResult::Refused},
                      BadCase{"Version28", "v28.bin", LoadResult::Refused},
                      BadCase{"CutInsidePointLabels", "cut_short.bin", LoadResult::Damaged},
                      BadCase{"EndMarkOne", "bad_end_mark.bin", LoadResult::Damaged}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlotControlParamsTest, EveryCutOfAWholeStreamGivesTheDefaults)
{
    const std::vector<std::uint8_t> whole = PlotFixture("v39.bin");
    const std::vector<std::uint8_t> defaults = ForJob().Store();
    CPlotControlParams p = ForJob();
    // The sizes run 0, 7, 14 and so on, always below the full size, so the complete stream is
    // never tried. As 7 is odd, the cuts also fall inside fields of 2, 4 or 8 bytes.
    for (std::size_t size = 0; size < whole.size(); size += 7) {
        const LoadResult r = p.Load(std::span(whole.data(), size));
        // Either failure result will do, since it depends on where the cut falls. The size is
        // printed to tell which cut failed.
        ASSERT_NE(r, LoadResult::Read) << size;
        ASSERT_EQ(p.Store(), defaults) << size;
    }
}

TEST_F(PlotControlParamsTest, StoreAndLoadGiveTheSameSettings)
{
    CPlotControlParams p = ForJob();
    p.AddPointRange(20, 30, 0);
    p.AddCodeRange("X", "Y", 0);
    p.AddNamedEntry("fence", 1);
    // An entry with an empty name must survive storing and loading like any other.
    p.AddNamedEntry("", 0);
    p.SetScale(2500);
    p.SetOffsets(12.5, -3.25);
    p.SetDisplayStrings(false);
    const std::vector<std::uint8_t> bytes = p.Store();

    CPlotControlParams q = ForJob();
    ASSERT_EQ(q.Load(bytes), LoadResult::Read);
    EXPECT_EQ(q.Store(), bytes);
    // Both objects started with the default range 5 to 12. If Load appended, q would hold three
    // ranges and p two.
    EXPECT_EQ(q.PointRanges(), p.PointRanges());
    EXPECT_EQ(q.CodeRanges(), p.CodeRanges());
    EXPECT_EQ(q.NamedEntries(), p.NamedEntries());
    EXPECT_EQ(q.GetScale(), 2500u);
    EXPECT_DOUBLE_EQ(q.GetOffsetY(), -3.25);
    EXPECT_FALSE(q.GetDisplayStrings());
}

TEST_F(PlotControlParamsTest, ReadingAJobWritesNoProgramSettings)
{
    auto settings = std::make_shared<platform::MemorySettings>();
    // Installed before ForJob, so that a write made during construction would be caught as well as
    // one made by Load.
    platform::SetCurrentSettings(settings);
    CPlotControlParams p = ForJob();
    // The list mixes whole streams that carry the CAD items with a damaged one. The results are
    // dropped because only the side effect on the settings matters here.
    for (const char* file : {"v37.bin", "cut_short.bin", "v39.bin"})
        (void)p.Load(PlotFixture(file));
    EXPECT_TRUE(settings->ValueNames("AcadOptions").empty());
}

}  // namespace
