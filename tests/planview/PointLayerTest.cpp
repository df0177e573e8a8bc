// Point crosses, labels and mark points.
#include <gtest/gtest.h>

#include <atomic>

#include "planview/PointLayer.h"
#include "platform/Canvas.h"
#include "platform/Settings.h"
#include "tests/support/SurfaceTestJob.h"

namespace point_layer_test {

using namespace planview;

namespace {

// World (0..100, 0..100) onto a 100 x 100 target, north up.
Matrix3x2D FlipY(double height = 100.0)
{
    // A world y becomes the row height - y: the point (20, 20) lands on pixel (20, 80), and y = 50
    // stays on row 50.
    Matrix3x2D m;
    m.m22 = -1.0;
    m.dy = height;
    return m;
}

// The cases fix the matching rule: outer spaces and letter case do not count, and the code must
// begin with the key word. " MB3 " matches, whereas "xmb", "m b" with its inner space and the
// incomplete "benc" do not.
TEST(PointLabels, MarkPointCodes)
{
    struct Case {
        const char* code;
        bool mark;
        MarkPointKind kind;
    };
    const Case cases[] = {
        {" MB3 ", true, MarkPointKind::MasterBench}, {"mb", true, MarkPointKind::MasterBench},
        {"Bench7", true, MarkPointKind::BenchMark},  {"BM12", true, MarkPointKind::BenchMark},
        {"pivot", true, MarkPointKind::Pivot},       {"PIVOT 2", true, MarkPointKind::Pivot},
        {"xmb", false, MarkPointKind::MasterBench},  {"m b", false, MarkPointKind::MasterBench},
        {"", false, MarkPointKind::MasterBench},     {"benc", false, MarkPointKind::MasterBench},
    };
    for (const Case& c : cases) {
        MarkPointKind kind = MarkPointKind::MasterBench;
        EXPECT_EQ(MarkPointKindOfCode(c.code, &kind), c.mark) << c.code;
        // The kind is compared only for codes that match; the kinds listed for the others are
        // fillers.
        if (c.mark) {
            EXPECT_EQ(kind, c.kind) << c.code;
        }
    }
}

TEST(PointLabels, LabelTextByMode)
{
    struct Case {
        int mode;
        double height, design;
        const char* expected;
    };
    // Ten characters, so that the cut to eight for code labels shows. The description is likewise
    // cut after 20 characters, which is just at the end of "longer".
    const std::string code = "ABCDEFGHIJ";
    const std::string description = "a description longer than twenty";
    // Heights get two decimals and design heights three. A value of 1e14 or 1e15 counts as not set
    // and gives no text, and a missing design height is not replaced by the height 5.0. The double
    // nearest to 12.345 lies slightly above it, hence 12.35.
    const Case cases[] = {
        {kLabelNumbers, 1e15, 1e15, "1234"},
        {kLabelHeights, 12.345, 1e15, "12.35"},  // %.2f of the stored value
        {kLabelHeights, 1e14, 1e15, ""},
        {kLabelDesignHeights, 1e15, 3.14159, "3.142"},
        {kLabelDesignHeights, 5.0, 1e15, ""},
        {kLabelCodes, 0, 0, "ABCDEFGH"},
        {kLabelDescriptions, 0, 0, "a description longer"},
        {kLabelNone, 1, 1, ""},
        {kLabelDifferenceHeights, 1, 2, ""},  // has its own label
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointLabelText(c.mode, 1234, c.height, c.design, code, description), c.expected)
            << c.mode;
}

// The text is design minus height with three decimals: 9.90 - 10.00 gives "-0.100", ground above
// the design, which is a cut. A difference of 0.004 still counts as on grade and one of 0.1 does
// not, but the text shows the small difference all the same.
TEST(PointLabels, DifferenceLabels)
{
    struct Case {
        float height, design;
        const char* text;
        GradeKind kind;
    };
    const Case cases[] = {
        {10.004f, 10.000f, "-0.004", GradeKind::OnGrade},
        {10.00f, 9.90f, "-0.100", GradeKind::Cut},
        {10.00f, 10.10f, "0.100", GradeKind::Fill},
    };
    for (const Case& c : cases) {
        std::string text;
        // Starts as Fill, so the on grade and cut cases pass only if the call really writes the
        // kind.
        GradeKind kind = GradeKind::Fill;
        ASSERT_TRUE(DifferenceLabel(c.height, c.design, text, kind));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(kind, c.kind) << c.text;
    }
    std::string text;
    GradeKind kind;
    // If either of the two heights is not set there is no difference to show, and the call returns
    // false.
    EXPECT_FALSE(DifferenceLabel(10.0, 1e15, text, kind));
    EXPECT_FALSE(DifferenceLabel(1e14, 10.0, text, kind));
    EXPECT_EQ(GradeColour(GradeKind::Cut), platform::MakeColour(255, 0, 0));
    EXPECT_EQ(GradeColour(GradeKind::Fill), platform::MakeColour(0, 0, 255));
    EXPECT_EQ(GradeColour(GradeKind::OnGrade), platform::MakeColour(0, 128, 0));
}

TEST(PointLabels, TextHeightSetting)
{
    auto settings = std::make_shared<platform::MemorySettings>();
    platform::SetCurrentSettings(settings);
    // With no value stored the height is 12. The setting is read on each call, so the 24 stored
    // next takes effect at once.
    EXPECT_EQ(ReadTextHeight(), 12);
    settings->SetInt("MODES", "TEXTHEIGHT", 24);
    EXPECT_EQ(ReadTextHeight(), 24);
    // Takes out the store that holds 24, so that tests running later in the same process do not
    // pick it up.
    platform::SetCurrentSettings(nullptr);
}

class PointLayerTest : public SurfaceTestJob {};

TEST_F(PointLayerTest, AbortStopsTheCrossesButNotTheLabels)
{
    // Fifty points to a row and fifty rows, 1.9 apart. The last one lies at 1.0 + 49 * 1.9 = 94.1
    // in both directions, so all 2500 are on the target and none is missing from the counts for
    // being outside.
    for (int i = 0; i < 2500; ++i) Add(i + 1, 1.0 + (i % 50) * 1.9, 1.0 + (i / 50) * 1.9, 1.0f);
    platform::ImageSurface img(100, 100);
    platform::Canvas canvas(img);
    PointPositionCache positions;
    std::atomic<int> abort{0};
    PointDrawOptions options;
    options.labelMode = kLabelNumbers;
    options.abort = &abort;
    PointDrawResult all = DrawPoints(canvas, m_points, positions, FlipY(), 100, 100, options);
    EXPECT_EQ(all.crosses, 2500);
    EXPECT_FALSE(all.crossesStopped);
    abort = 1;
    PointDrawResult stopped = DrawPoints(canvas, m_points, positions, FlipY(), 100, 100, options);
    EXPECT_TRUE(stopped.crossesStopped);
    // The flag is up before the call starts, yet 1000 crosses are drawn: it takes effect at the
    // thousandth cross and not at once. The labels ignore it, so all 2500 appear.
    EXPECT_EQ(stopped.crosses, 1000);
    EXPECT_EQ(stopped.labels, 2500);
    EXPECT_EQ(abort.load(), 1);  // left for the pass
}

TEST_F(PointLayerTest, CrossesSkipDeletedAndFarPoints)
{
    Add(1, 50, 50);
    Add(2, 60, 50);
    Add(3, 5000, 50);  // off the target
    // The argument is a position counted from 0, not a point number: this deletes point 2 at (60,
    // 50), which is why that pixel stays white below.
    m_points.DeletePointAt(1);
    platform::ImageSurface img(100, 100);
    platform::Canvas canvas(img);
    canvas.Clear(0xFFFFFF);
    PointPositionCache positions;
    PointDrawOptions options;
    const PointDrawResult r = DrawPoints(canvas, m_points, positions, FlipY(), 100, 100, options);
    EXPECT_EQ(r.crosses, 1);
    // A red cross at (50, 50); nothing at (60, 50).
    const std::uint32_t centre = img.PixelRgb(50, 49) | img.PixelRgb(49, 50) | img.PixelRgb(50, 50);
    EXPECT_GT((centre >> 16) & 0xFF, 200u);
    EXPECT_EQ(img.PixelRgb(60, 50), 0xFFFFFFu);
    // Labels of a mode without a value are left out.
    options.labelMode = kLabelDesignHeights;
    EXPECT_EQ(DrawPoints(canvas, m_points, positions, FlipY(), 100, 100, options).labels, 0);
    options.labelMode = kLabelHeights;
    // Only point 1 gets a label; the deleted point and the one off the target are left out here
    // just as they are for the crosses.
    EXPECT_EQ(DrawPoints(canvas, m_points, positions, FlipY(), 100, 100, options).labels, 1);
}

TEST_F(PointLayerTest, MarkPointDiscs)
{
    Add(1, 20, 20, 0, 1e15f, " MB3 ");
    Add(2, 50, 50, 0, 1e15f, "Bench7");
    Add(3, 80, 80, 0, 1e15f, "pivot");
    Add(4, 80, 20, 0, 1e15f, "xmb");
    CMarkPointCache cache;
    // Starts false so that the first call fills the cache; the call then sets it to true.
    bool valid = false;
    platform::ImageSurface img(100, 100);
    platform::Canvas canvas(img);
    canvas.Clear(0xFFFFFF);
    EXPECT_EQ(DrawMarkPoints(canvas, m_points, cache, valid, -1, FlipY(), 100, 100), 3);
    EXPECT_TRUE(valid);
    EXPECT_EQ(cache.GetCount(), 3);
    // The rows are flipped: the master bench at world (20, 20) is found at pixel (20, 80) and the
    // pivot at (80, 80) at pixel (80, 20). Pixel (80, 80) belongs to "xmb", which is no mark point
    // and stays white.
    EXPECT_EQ(img.PixelColour(20, 80), platform::MakeColour(0, 128, 0));
    EXPECT_EQ(img.PixelColour(50, 50), platform::MakeColour(255, 192, 203));
    EXPECT_EQ(img.PixelColour(80, 20), platform::MakeColour(255, 192, 203));
    EXPECT_EQ(img.PixelColour(80, 80), 0xFFFFFFu);
    // Picking the master bench turns it red; picking nothing turns it back.
    EXPECT_EQ(DrawMarkPoints(canvas, m_points, cache, valid, 1, FlipY(), 100, 100), 3);
    EXPECT_EQ(img.PixelColour(20, 80), platform::MakeColour(255, 0, 0));
    DrawMarkPoints(canvas, m_points, cache, valid, -1, FlipY(), 100, 100);
    EXPECT_EQ(img.PixelColour(20, 80), platform::MakeColour(0, 128, 0));
    // The cache is kept while nothing changed, and filled again after a change.
    m_points.SetUnchanged(true);
    // The cache is emptied behind the back of the valid flag, which stays true. The next call
    // draws 0 marks, which proves that it used the cache and did not search the points again.
    cache.RemoveAll();
    EXPECT_EQ(DrawMarkPoints(canvas, m_points, cache, valid, -1, FlipY(), 100, 100), 0);
    // Position 3 is the fourth point, "xmb", which now becomes a bench mark and raises the count
    // to 4. The change of code alone is enough to have the cache filled again, without resetting
    // valid.
    m_points.SetCode(3, "bm");
    EXPECT_EQ(DrawMarkPoints(canvas, m_points, cache, valid, -1, FlipY(), 100, 100), 4);
}

}  // namespace

}  // namespace point_layer_test
