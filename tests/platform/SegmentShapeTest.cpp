// Many lines of one pen laid down as one shape: the sampled drawing against
// Cairo's own stroke of the same lines, and the plan's triangle edges and
// point crosses against the batched strokes they were drawn with before.
#include <gtest/gtest.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Canvas.h"
#include "platform/SegmentRaster.h"
#include "platform/SegmentShape.h"

namespace segment_shape_test {

using namespace platform;

namespace {

constexpr int kW = 320, kH = 240;

// A jittered lattice's triangle edges (right, up and one diagonal per cell).
std::vector<CanvasPoint> LatticeEdges(int side, double spacing, unsigned seed, double x0 = 4,
                                      double y0 = 4)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<CanvasPoint> at;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            at.push_back({x0 + (c + jitter(rng)) * spacing, y0 + (r + jitter(rng)) * spacing});
    std::vector<CanvasPoint> ends;
    auto p = [&](int r, int c) { return at[static_cast<std::size_t>(r * side + c)]; };
    for (int r = 0; r + 1 < side; ++r)
        for (int c = 0; c + 1 < side; ++c) {
            ends.push_back(p(r, c));
            ends.push_back(p(r, c + 1));
            ends.push_back(p(r, c));
            ends.push_back(p(r + 1, c));
            ends.push_back(p(r, c + 1));
            ends.push_back(p(r + 1, c));
        }
    return ends;
}

// Cairo stroking every line in one path: overlaps coloured once.
void StrokeAsOnePath(ImageSurface& image, const std::vector<CanvasPoint>& ends, const Pen& pen)
{
    cairo_t* cr = cairo_create(image.Handle());
    cairo_set_source_rgb(cr, ColourRed(pen.colour) / 255.0, ColourGreen(pen.colour) / 255.0,
                         ColourBlue(pen.colour) / 255.0);
    cairo_set_line_width(cr, pen.width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    for (std::size_t i = 0; i + 1 < ends.size(); i += 2) {
        cairo_move_to(cr, ends[i].x, ends[i].y);
        cairo_line_to(cr, ends[i + 1].x, ends[i + 1].y);
    }
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image.Handle());
}

void DrawAsShape(ImageSurface& image, const std::vector<CanvasPoint>& ends, const Pen& pen,
                 bool* sampled = nullptr)
{
    Canvas canvas(image);
    SegmentShape shape(canvas, pen);
    // In parts, as the plan hands them over.
    for (std::size_t i = 0; i < ends.size(); i += 200)
        shape.Add(ends.data() + i, std::min<std::size_t>(200, ends.size() - i));
    if (sampled) *sampled = shape.Sampled();
    shape.Finish();
}

struct Difference {
    int largest = 0;       // largest channel difference
    double beyond8 = 0.0;  // share of channels that differ by more than 8
    double mean = 0.0;     // mean channel difference
    std::int64_t differing = 0;
};

Difference Compare(const ImageSurface& a, const ImageSurface& b)
{
    Difference d;
    std::int64_t beyond = 0, sum = 0, channels = 0;
    for (int y = 0; y < a.PixelHeight(); ++y)
        for (int x = 0; x < a.PixelWidth(); ++x) {
            const std::uint32_t p = a.PixelRgb(x, y), q = b.PixelRgb(x, y);
            bool any = false;
            for (int k = 0; k < 3; ++k) {
                const int e = std::abs(static_cast<int>((p >> (8 * k)) & 0xFF) -
                                       static_cast<int>((q >> (8 * k)) & 0xFF));
                d.largest = std::max(d.largest, e);
                beyond += e > 8;
                sum += e;
                any = any || e != 0;
                ++channels;
            }
            d.differing += any;
        }
    d.beyond8 = static_cast<double>(beyond) / static_cast<double>(channels);
    d.mean = static_cast<double>(sum) / static_cast<double>(channels);
    return d;
}

struct ShapeCase {
    const char* name;
    int side;
    double spacing;
    double width;
};

class SampledAgainstCairo : public ::testing::TestWithParam<ShapeCase> {};

// Lines long and short against pixels, one and half a pixel wide: the
// sampled shape matches Cairo's stroke of the same path to within its
// sampling (a few levels at edges, the odd pixel a little more).
TEST_P(SampledAgainstCairo, MatchesOneStrokeOfAllTheLines)
{
    const ShapeCase& c = GetParam();
    const auto ends = LatticeEdges(c.side, c.spacing, 11);
    const Pen pen(MakeColour(128, 128, 0), c.width);
    ImageSurface cairo(kW, kH), ours(kW, kH);
    cairo.Fill(0xFFFFFF);
    ours.Fill(0xFFFFFF);
    StrokeAsOnePath(cairo, ends, pen);
    bool sampled = false;
    DrawAsShape(ours, ends, pen, &sampled);
    ASSERT_TRUE(sampled);
    const Difference d = Compare(cairo, ours);
    EXPECT_GT(d.differing, 0) << "both drawn the same way: the test proves nothing";
    EXPECT_LE(d.largest, 40);
    EXPECT_LT(d.beyond8, 0.01);
    EXPECT_LT(d.mean, 0.6);
}

INSTANTIATE_TEST_SUITE_P(
    Lattices, SampledAgainstCairo,
    ::testing::Values(ShapeCase{"LongEdges", 12, 24.0, 1.0}, ShapeCase{"PixelEdges", 120, 2.0, 1.0},
                      ShapeCase{"SubPixelEdges", 200, 0.6, 1.0},
                      ShapeCase{"HalfPixelPen", 40, 7.0, 0.5}, ShapeCase{"WidePen", 10, 30.0, 3.0}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// Before and after: the plan stroked its edges by Cairo in batches of 16,
// where lines of one batch overlap once and lines of two batches twice. One
// shape differs from that only where lines overlap: at shared corners (over
// a few pixels where two lines meet at a sharp angle).
TEST(SegmentShape, DiffersFromTheBatchedStrokesOnlyAtSharedCorners)
{
    const auto ends = LatticeEdges(10, 25.0, 5);
    const Pen pen(MakeColour(128, 128, 0), 1.0);
    ImageSurface before(kW, kH), after(kW, kH);
    before.Fill(0xFFFFFF);
    after.Fill(0xFFFFFF);
    {
        Canvas canvas(before);
        canvas.DrawSegments(ends, pen);
    }
    DrawAsShape(after, ends, pen);
    int far = 0, worstFar = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::uint32_t p = before.PixelRgb(x, y), q = after.PixelRgb(x, y);
            int e = 0;
            for (int k = 0; k < 3; ++k)
                e = std::max(e, std::abs(static_cast<int>((p >> (8 * k)) & 0xFF) -
                                         static_cast<int>((q >> (8 * k)) & 0xFF)));
            if (e <= 40) continue;
            // How far the pixel's centre lies from the nearest line end.
            double nearest = 1e9;
            for (const CanvasPoint& c : ends)
                nearest = std::min(nearest, std::hypot(c.x - (x + 0.5), c.y - (y + 0.5)));
            if (nearest > 4.0) {
                ++far;
                worstFar = std::max(worstFar, e);
            }
        }
    EXPECT_EQ(far, 0) << "largest difference away from the corners " << worstFar;
    const Difference d = Compare(before, after);
    EXPECT_LT(d.mean, 0.5);
}

// The shape keeps to the clip and the canvas transform, and lines from far
// outside (or with no finite end) neither stop the drawing nor go astray.
TEST(SegmentShape, KeepsTheClipTheTransformAndFarLines)
{
    ImageSurface image(100, 100);
    image.Fill(0xFFFFFF);
    {
        Canvas canvas(image);
        canvas.ClipRect(0, 0, 50, 100);
        canvas.SetTransform({2.0, 0.0, 0.0, 2.0, 10.0, 0.0});  // x 2 + 10, y 2
        SegmentShape shape(canvas, Pen(MakeColour(0, 0, 255), 2.0));
        const double nan = std::numeric_limits<double>::quiet_NaN();
        shape.Add({{0, 10},
                   {40, 10},  // (10, 20) to (90, 20), clipped at 50
                   {-1e12, 30},
                   {1e12, 30},  // through the whole width at y 60
                   {nan, 5},
                   {10, 5},  // left out
                   {5, 5},
                   {5, 5}});  // no length
        ASSERT_TRUE(shape.Sampled());
    }
    EXPECT_EQ(image.PixelColour(30, 20), MakeColour(0, 0, 255));
    EXPECT_EQ(image.PixelColour(5, 20), MakeColour(255, 255, 255));   // left of the line
    EXPECT_EQ(image.PixelColour(70, 20), MakeColour(255, 255, 255));  // clipped
    EXPECT_EQ(image.PixelColour(2, 60), MakeColour(0, 0, 255));
    EXPECT_EQ(image.PixelColour(49, 60), MakeColour(0, 0, 255));
    EXPECT_EQ(image.PixelColour(51, 60), MakeColour(255, 255, 255));
    EXPECT_EQ(image.PixelColour(20, 10), MakeColour(255, 255, 255));
}

// On a scaled image the samples follow the device pixels.
TEST(SegmentShape, FollowsTheImageScale)
{
    const auto ends = LatticeEdges(10, 12.0, 9);
    const Pen pen(MakeColour(200, 0, 0), 1.0);
    ImageSurface cairo(150, 150, 2.0), ours(150, 150, 2.0);
    cairo.Fill(0xFFFFFF);
    ours.Fill(0xFFFFFF);
    StrokeAsOnePath(cairo, ends, pen);
    DrawAsShape(ours, ends, pen);
    const Difference d = Compare(cairo, ours);
    EXPECT_LE(d.largest, 40);
    EXPECT_LT(d.mean, 0.6);
}

// Where the canvas cannot sample (a PDF page, a dashed pen) the parts are
// stroked as DrawSegments strokes them.
TEST(SegmentShape, StrokesWhereItCannotSample)
{
    const auto ends = LatticeEdges(6, 20.0, 2);
    {
        ImageSurface image(kW, kH), stroked(kW, kH);
        image.Fill(0xFFFFFF);
        stroked.Fill(0xFFFFFF);
        Pen dashed(MakeColour(0, 0, 0), 1.0);
        dashed.dashes = {3.0, 2.0};
        bool sampled = true;
        DrawAsShape(image, ends, dashed, &sampled);
        EXPECT_FALSE(sampled);
        {
            Canvas canvas(stroked);
            for (std::size_t i = 0; i < ends.size(); i += 200)
                canvas.DrawSegments(
                    std::vector<CanvasPoint>(ends.begin() + i,
                                             ends.begin() + std::min(ends.size(), i + 200)),
                    dashed);
        }
        EXPECT_EQ(Compare(image, stroked).differing, 0);
    }
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("segment-shape-" + std::to_string(::getpid()) + ".pdf"))
                                 .string();
    {
        PdfDocument pdf(path, 200, 200);
        ASSERT_TRUE(pdf.Ok());
        Canvas canvas(pdf);
        SegmentShape shape(canvas, Pen(MakeColour(0, 0, 0), 1.0));
        EXPECT_FALSE(shape.Sampled());
        shape.Add(ends);
        shape.Finish();
        EXPECT_TRUE(pdf.Finish());
    }
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(path, ec), 500u);
    std::filesystem::remove(path, ec);
}

// The coverage alone: a pixel-aligned line a pixel wide covers its pixels
// fully and nothing else; half a pixel covers half.
TEST(SegmentCoverage, AlignedLinesCoverWholeAndHalfPixels)
{
    SegmentCoverage full(8, 8, 1.0);
    full.Add(2.0, 3.5, 6.0, 3.5);
    std::vector<std::uint8_t> alpha(64, 7);
    full.WriteAlpha(alpha.data(), 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(alpha[y * 8 + x], (y == 3 && x >= 2 && x < 6) ? 255 : 0) << x << "," << y;

    SegmentCoverage half(8, 8, 1.0);
    half.Add(1.0, 4.0, 7.0, 4.0);  // rows 3 and 4 each half covered
    half.Add(1.0, 4.0, 7.0, 4.0);  // twice: still half (one shape)
    half.WriteAlpha(alpha.data(), 8);
    EXPECT_EQ(alpha[3 * 8 + 4], 128);
    EXPECT_EQ(alpha[4 * 8 + 4], 128);
    EXPECT_EQ(alpha[5 * 8 + 4], 0);
    EXPECT_EQ(half.Count(), 2u);
}

// The wide way (four lines at a time) and the plain way write the same
// alpha, byte for byte: short and long lines at every angle, level and
// upright ones, thin and wide pens, lines reaching beyond the target and far
// out, targets whose width is no multiple of the wide way's step, and a
// target whose first pixel is not the coordinates' origin.
TEST(SegmentCoverage, WideAndPlainWaysWriteTheSameAlpha)
{
    if (!SegmentCoverage::WideInUse()) GTEST_SKIP() << "no wide instructions here";
    struct Case {
        int width, height;
        double lineWidth;
        int originX, originY;
        double reach;  // how long the lines are, in pixels
    };
    const Case cases[] = {{1, 1, 1.0, 0, 0, 3.0},       {37, 45, 0.5, 0, 0, 4.0},
                          {130, 70, 1.0, 0, 0, 1.5},    {130, 70, 1.0, 0, 0, 90.0},
                          {64, 300, 2.5, 0, 0, 12.0},   {97, 61, 7.0, -13, 40, 30.0},
                          {333, 129, 1.0, 500, 9, 2.0}, {20, 20, 0.25, 3, 3, 400.0}};
    std::mt19937 rng(20261218);
    for (const Case& c : cases) {
        std::uniform_real_distribution<double> x(c.originX - 10.0, c.originX + c.width + 10.0);
        std::uniform_real_distribution<double> y(c.originY - 10.0, c.originY + c.height + 10.0);
        std::uniform_real_distribution<double> turn(0.0, 6.283185307179586);
        std::uniform_real_distribution<double> length(0.05, c.reach);
        std::vector<double> lines;
        for (int i = 0; i < 4000; ++i) {
            const double ax = x(rng), ay = y(rng), a = turn(rng), l = length(rng);
            double bx = ax + l * std::cos(a), by = ay + l * std::sin(a);
            switch (i % 7) {
            case 0:  // level
                by = ay;
                break;
            case 1:  // upright
                bx = ax;
                break;
            case 2:  // on the grid the ends are kept on, at 45 degrees
                bx = std::round(ax * 4096) / 4096 + 1.25;
                by = std::round(ay * 4096) / 4096 - 1.25;
                break;
            case 3:  // reaching far out
                bx = ax + 3e5 * std::cos(a);
                by = ay + 3e5 * std::sin(a);
                break;
            default:
                break;
            }
            lines.insert(lines.end(), {ax, ay, bx, by});
        }
        // One by one, and in one batch through a transform (none, a move
        // and a scale, and a turn), with a count that leaves a remainder.
        const double moves[3][6] = {{1, 0, 0, 1, 0, 0},
                                    {1.0000001, 0, 0, 0.9999999, 0.125, -0.3},
                                    {0.8, 0.6, -0.6, 0.8, 5, -3}};
        for (int batch = -1; batch < 3; ++batch) {
            const auto write = [&](bool wide) {
                SegmentCoverage::AllowWide(wide);
                SegmentCoverage coverage(c.width, c.height, c.lineWidth, c.originX, c.originY);
                if (batch < 0) {
                    for (std::size_t i = 0; i < lines.size(); i += 4)
                        coverage.Add(lines[i], lines[i + 1], lines[i + 2], lines[i + 3]);
                } else {
                    coverage.AddTransformed(lines.data(), lines.size() / 4 - 3, moves[batch]);
                }
                std::vector<std::uint8_t> alpha(static_cast<std::size_t>(c.width) * c.height, 7);
                coverage.WriteAlpha(alpha.data(), c.width);
                return std::make_pair(alpha, coverage.Empty());
            };
            const auto plain = write(false), wide = write(true);
            SegmentCoverage::AllowWide(true);
            std::size_t differing = 0, inked = 0;
            for (std::size_t i = 0; i < plain.first.size(); ++i) {
                differing += plain.first[i] != wide.first[i];
                inked += plain.first[i] != 0;
            }
            EXPECT_EQ(differing, 0u)
                << c.width << "x" << c.height << " width " << c.lineWidth << " batch " << batch;
            EXPECT_GT(inked, 0u) << c.width << "x" << c.height;
        }
    }
}

}  // namespace

// Sloped lines that leave the target at its right edge, on a target whose
// rows' words end right after their spare words (40 pixels: ten words), lay
// the same alpha either way; the wide way once touched the word past a row's
// end for the rows where such a line lies wholly right of the target, which
// for the band's last pixel row lay past the end of its sample buffer (a
// build with the address checker reports it). On a thread of its own, so
// that the buffers are fresh ones of just the size this target needs.
TEST(SegmentCoverage, SlopedLinesLeavingAtTheRightEdgeStayWithinTheSamples)
{
    const auto write = [](bool wide) {
        std::vector<std::uint8_t> alpha(40 * 32, 7);
        std::thread([&] {
            SegmentCoverage::AllowWide(wide);
            SegmentCoverage coverage(40, 32, 1.0);
            for (int i = 0; i < 8; ++i) coverage.Add(20.0 + i, 10.0, 80.0 + i, 31.9);
            coverage.WriteAlpha(alpha.data(), 40);
            SegmentCoverage::AllowWide(true);
        }).join();
        return alpha;
    };
    const std::vector<std::uint8_t> plain = write(false), wide = write(true);
    EXPECT_EQ(plain, wide);
    // Inked along the lines up to the right edge, nothing above or below them.
    EXPECT_GT(plain[12 * 40 + 30], 0);
    EXPECT_GT(plain[15 * 40 + 39], 0);
    EXPECT_EQ(plain[5 * 40 + 20], 0);
    EXPECT_EQ(plain[31 * 40 + 10], 0);
}

// A line that lies wholly beyond one side of the target lays nothing, however
// far its other end: cutting it to the target's margin in floating point
// once left stray pixels for ends some 1e16 pixels away.
TEST(SegmentCoverage, LinesWhollyBeyondOneSideLayNothing)
{
    struct Case {
        double ax, ay, bx, by;
    };
    const Case cases[] = {
        {-1e18, -1e18, -5.0, 30.0},   // left of the target, from far up and left
        {-1e18, 1e18, 3.3, 60.0},     // below it, from far down and left
        {1e18, -1e18, 25.7, -5.0},    // above it
        {-1e308, 20.0, -4.0, 20.0},   // level, left of it
        {70.0, 1e308, 70.0, -1e308},  // upright, right of it
    };
    for (const Case& c : cases) {
        SegmentCoverage coverage(50, 40, 0.5);
        coverage.Add(c.ax, c.ay, c.bx, c.by);
        std::vector<std::uint8_t> alpha(50 * 40, 7);
        coverage.WriteAlpha(alpha.data(), 50);
        EXPECT_EQ(std::count(alpha.begin(), alpha.end(), std::uint8_t{0}), 50 * 40)
            << "(" << c.ax << ", " << c.ay << ") to (" << c.bx << ", " << c.by << ")";
    }
    // A far line that does cross the target is still laid.
    SegmentCoverage crossing(50, 40, 1.0);
    crossing.Add(-1e12, 20.5, 1e12, 20.5);
    std::vector<std::uint8_t> alpha(50 * 40, 7);
    crossing.WriteAlpha(alpha.data(), 50);
    EXPECT_EQ(alpha[20 * 50 + 25], 255);
    EXPECT_EQ(alpha[10 * 50 + 25], 0);
}

}  // namespace segment_shape_test
