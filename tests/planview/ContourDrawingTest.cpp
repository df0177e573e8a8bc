// Contour drawing: labelled lines with their gaps and upright labels, the
// render set's brushes, culling, and the plan layer's painter on a job.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "planview/LineTypes.h"
#include "planview/PlanLayers.h"
#include "platform/Canvas.h"
#include "planview/ContourDrawing.h"
#include "surface/Contours.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/SurfaceJobTest.h"

namespace contour_drawing_test {

using planview::BuildViewTransform;
using planview::ContourDrawOptions;
using planview::ContourDrawStats;
using planview::ContourLineSink;
using planview::DrawRenderContourSet;
using planview::GetContourRenderSet;
using planview::LoadRenderContourSet;
using planview::RegisterContourLayers;
using planview::ViewConversion;
using planview::WorldWindow;

namespace {

// Records the pieces and labels of a labelled line; texts are 20 x 9.
class RecordingSink : public ContourLineSink {
public:
    struct Written {
        double x, y, angle;
        std::string text;
    };
    // Called once for an unbroken piece of the line. xs and ys stay parallel, so the same index in
    // both gives one piece.
    void Polyline(const std::vector<double>& x, const std::vector<double>& y) override
    {
        xs.push_back(x);
        ys.push_back(y);
    }
    void Label(double x, double y, const std::string& text, double angle) override
    {
        labels.push_back({x, y, angle, text});
    }
    // A fixed text size makes the gap positions exact numbers, free of font metrics. A label 20
    // wide opens a gap of 10 on either side of its distance.
    void Measure(const std::string&, double& w, double& h) override
    {
        w = 20;
        h = 9;
    }
    std::vector<std::vector<double>> xs, ys;
    std::vector<Written> labels;
};

// Distances 15, 55, 95 and so on. The step of 40 leaves room between gaps 20 wide, so n labels cut
// a long enough line into n + 1 pieces. For n = 100 the last one is at 3975.
std::vector<double> Spaced(int n)
{
    std::vector<double> labels;
    for (int i = 0; i < n; ++i) labels.push_back(15 + 40.0 * i);
    return labels;
}

// A level line from x = 0, so the distance along it equals x. The middle point at 100 makes the
// walk pass a vertex.
const std::vector<double> kLineX = {0, 100, 300};
const std::vector<double> kLineY = {50, 50, 50};

TEST(ContourDrawingLine, GapsAndLabelsLieAtTheirOwnDistances)
{
    RecordingSink sink;
    DrawContour(sink, kLineX, kLineY, 101.25, {50, 150, 200}, 1);
    // Pieces 0-40, 60-140, 160-190, 210-300.
    ASSERT_EQ(sink.xs.size(), 4u);
    const double starts[] = {0, 60, 160, 210};
    const double ends[] = {40, 140, 190, 300};
    for (int i = 0; i < 4; ++i) {
        // Only the ends are compared. The piece from 60 to 140 also holds the vertex at 100, so a
        // piece may have more than two points.
        EXPECT_NEAR(sink.xs[i].front(), starts[i], 1e-9) << i;
        EXPECT_NEAR(sink.xs[i].back(), ends[i], 1e-9) << i;
    }
    ASSERT_EQ(sink.labels.size(), 3u);
    // A label starts where the piece before it ends: the label at distance 50 is 20 wide and
    // starts at 40.
    const double labelStarts[] = {40, 140, 190};
    for (int i = 0; i < 3; ++i) {
        // 101.25 is an exact tie at one decimal and comes out as 101.2, to the even digit. The
        // blanks on both sides are part of the text that is measured.
        EXPECT_EQ(sink.labels[i].text, " 101.2 ");
        EXPECT_NEAR(sink.labels[i].x, labelStarts[i], 1e-9);
        EXPECT_NEAR(sink.labels[i].y, 53, 1e-9);  // a third of the height below the line
        EXPECT_NEAR(sink.labels[i].angle, 0, 1e-9);
    }
}

TEST(ContourDrawingLine, EdgeCases)
{
    struct Case {
        const char* name;
        std::vector<double> x, y, labels;
        // The counts expected from the sink. In the last case the label at 100 gives the pieces
        // 0-90 and 110-300, while the one at 400 would start at 390, past the line's end of 300,
        // and changes nothing.
        std::size_t pieces, labelsWritten;
    } cases[] = {
        {"one point", {0}, {0}, {}, 0, 0},
        {"two points, no labels", {0, 10}, {0, 0}, {}, 1, 0},
        {"two points in one place with labels", {5, 5.0005}, {5, 5}, {1}, 0, 0},
        {"101 labels draw nothing", kLineX, kLineY, std::vector<double>(101, 1.0), 0, 0},
        {"100 labels are drawn", {0, 5000}, {0, 0}, Spaced(100), 101, 100},
        {"a negative distance makes no gap", kLineX, kLineY, {-5}, 1, 0},
        {"a gap past the end: unbroken from the last gap", kLineX, kLineY, {100, 295}, 3, 1},
        {"a gap starting past the end", kLineX, kLineY, {100, 400}, 2, 1},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        DrawContour(sink, c.x, c.y, 10, c.labels, 0);
        EXPECT_EQ(sink.xs.size(), c.pieces) << c.name;
        EXPECT_EQ(sink.labels.size(), c.labelsWritten) << c.name;
    }
}

TEST(ContourDrawingLine, LabelsNeverReadUpsideDown)
{
    // A circle run both ways, labelled all round.
    for (int direction : {1, -1}) {
        std::vector<double> x, y;
        // Runs to 360 inclusive so that the last point closes the circle.
        for (int i = 0; i <= 360; ++i) {
            const double a = direction * i * M_PI / 180;
            x.push_back(500 + 200 * std::cos(a));
            y.push_back(500 + 200 * std::sin(a));
        }
        std::vector<double> labels;
        // The circle is about 1257 long and the last label is at 1199, so its gap ends at 1209.
        // All the gaps fit, which is why the sink must receive as many labels as were asked for.
        for (double d = 15; d < 1200; d += 37) labels.push_back(d);
        RecordingSink sink;
        DrawContour(sink, x, y, 3, labels, 0);
        ASSERT_EQ(sink.labels.size(), labels.size());
        for (const auto& l : sink.labels) {
            EXPECT_GE(l.angle, -90.0 - 1e-9);
            EXPECT_LE(l.angle, 90.0 + 1e-9);
        }
    }
    // Right to left: written from the gap's far end, reading left to right.
    RecordingSink sink;
    DrawContour(sink, {300, 0}, {50, 50}, 7, {100}, 0);
    ASSERT_EQ(sink.labels.size(), 1u);
    // The label at distance 100 is centred on x = 200 and its gap runs from 210 to 190. Written
    // along the line it would start at 210 with an angle of 180. Starting at 190 with angle 0
    // keeps it readable.
    EXPECT_NEAR(sink.labels[0].x, 190, 1e-9);
    EXPECT_NEAR(sink.labels[0].angle, 0, 1e-9);
}

TEST(ContourDrawingSet, BrushesAreKeyedByColourAndWidth)
{
    RenderContourSet set;
    const int major = set.FindOrAddBrush(0x0000FF, 2.0);
    const int minor = set.FindOrAddBrush(0x0000FF, 1.0);
    EXPECT_NE(major, minor);
    // Asking again for the same pair returns the old index. A contour keeps that index as its
    // brush, so it must stay fixed while more brushes are added.
    EXPECT_EQ(set.FindOrAddBrush(0x0000FF, 2.0), major);
    EXPECT_EQ(set.GetWidth(major), 2.0);
    EXPECT_EQ(set.GetWidth(minor), 1.0);
    EXPECT_EQ(set.GetBrushCount(), 2);
}

// Clearly inked: some channel well below white.
bool Visible(std::uint32_t rgb)
{
    // A pixel with all three channels at 0xE0 or more counts as blank, which leaves out the faint
    // edges of antialiased strokes. The order of the channels does not matter.
    return (rgb & 0xFF) < 0xE0 || ((rgb >> 8) & 0xFF) < 0xE0 || ((rgb >> 16) & 0xFF) < 0xE0;
}

TEST(ContourDrawingSet, CullingDropsNothingVisible)
{
    // A fixed seed repeats the same contours from run to run, so a failure can be reproduced.
    std::mt19937 random(7);
    // The target shows the world 0..800 x 0..600. Starting points from -400 to 1400 put contours
    // inside, outside and across its border.
    std::uniform_real_distribution<double> coordinate(-400, 1400);
    RenderContourSet set;
    for (int c = 0; c < 300; ++c) {
        auto contour = std::make_unique<RenderContour>();
        double x = coordinate(random), y = coordinate(random);
        for (int i = 0; i < 20; ++i) {
            contour->AddPoint(x, y);
            // The range -400..1400 divided by 20 is -20..70, and less 25 it is -45..45. The steps
            // have no preferred direction, so a contour wanders about its start.
            x += coordinate(random) / 20 - 25;
            y += coordinate(random) / 20 - 25;
        }
        // The two remainders combine two colours with two widths, which gives four brushes and so
        // four batches.
        contour->brush = set.FindOrAddBrush(c % 2 ? 0x00FF0000 : 0x000000FF, c % 3 ? 1.0 : 3.0);
        set.AddContour(std::move(contour));
    }
    // World to target: y flipped, scaled 0.5, onto 400 x 300.
    Matrix3x2D t;
    t.m11 = 0.5;
    t.m22 = -0.5;
    t.dx = 0;
    t.dy = 300;
    platform::ImageSurface culled(400, 300), whole(400, 300);
    culled.Fill(0xFFFFFF);
    whole.Fill(0xFFFFFF);
    ContourDrawOptions options;
    // Labels would cut gaps into the lines, and the reference picture below is drawn from plain
    // segments without gaps.
    options.labels = false;
    {
        platform::Canvas canvas(culled);
        ContourDrawStats stats = DrawRenderContourSet(canvas, set, t, 400, 300, options);
        // Both kinds of culling must have happened, or the comparison of the two pictures would
        // prove nothing.
        EXPECT_GT(stats.contoursCulled, 0);
        EXPECT_GT(stats.segmentsCulled, 0);
        EXPECT_GT(stats.contoursDrawn, 0);
    }
    {
        // Every segment, in the same batches.
        platform::Canvas canvas(whole);
        // One batch per brush, indexed by the brush number, with two points for a segment. It
        // follows the grouping of the render set but leaves nothing out.
        std::vector<std::vector<platform::CanvasPoint>> batches(set.GetBrushCount());
        for (int c = 0; c < set.GetContourCount(); ++c) {
            const RenderContour& contour = *set.GetContour(c);
            for (int i = 0; i + 1 < contour.GetPointCount(); ++i) {
                const auto a = t.TransformPointD(contour.GetPoint(i).x, contour.GetPoint(i).y);
                const auto b =
                    t.TransformPointD(contour.GetPoint(i + 1).x, contour.GetPoint(i + 1).y);
                batches[contour.brush].push_back({a.x, a.y});
                batches[contour.brush].push_back({b.x, b.y});
            }
        }
        for (int b = 0; b < set.GetBrushCount(); ++b)
            canvas.DrawSegments(batches[b], platform::Pen(set.GetColour(b), set.GetWidth(b)));
    }
    int differing = 0, inked = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            // Inked when every segment is drawn, but left blank by culling.
            // (Overlapping strokes composite a little differently when the
            // batches differ; that is not a dropped line.)
            if (Visible(whole.PixelRgb(x, y)) && culled.PixelRgb(x, y) == 0xFFFFFF) ++differing;
            if (Visible(whole.PixelRgb(x, y))) ++inked;
        }
    // Guards the check below: two blank pictures would differ nowhere and pass.
    EXPECT_GT(inked, 1000);
    EXPECT_EQ(differing, 0);
}

class ContourDrawingJobTest : public jobtest::SurfaceJobTest {};

// Writes "contour<n>": a minor line with a label count (skipped), and a
// labelled major line below zero.
void PutContourStream(platform::Storage& storage, int n)
{
    // 256 zero bytes come before the first record.
    std::vector<std::uint8_t> b(256, 0);
    // Appends the low byte first, as the reader expects. The double below is copied to an integer
    // of the same size so that its bits can be written in the same order.
    auto i16 = [&](int v) {
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
        b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    auto f64 = [&](double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int k = 0; k < 8; ++k) b.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
    };
    // In a record the level is followed by the major flag, the label count with its distances, and
    // later the point count with the x, y pairs. This one is level 0.5, minor, with one label at 3
    // and two points. The next is level -1, major, with a label at 4 and three points.
    i16(0), f64(0.5), i16(0), i16(1), f64(3), f64(0), i16(2), f64(0), f64(0), f64(10), f64(0);
    i16(0), f64(-1.0), i16(1), i16(1), f64(4), f64(0), i16(3), f64(0), f64(5), f64(10), f64(5),
        f64(20), f64(5);
    // A record cut short ends the reading.
    i16(0), f64(2.0);
    auto stream = storage.CreateStream(CContours::StreamName(n));
    ASSERT_TRUE(stream);
    stream->Write(b.data(), b.size());
}

TEST_F(ContourDrawingJobTest, TheRenderSetTakesTheSurfacesColoursAndSkipsMinorLabels)
{
    CSurfaceParamsList* list = surface::GetSurfaceList(*m_doc);
    CSurfaceParams* s = list->SurfaceByNumber(1);
    s->SetPosMinorColor(0x000011);
    s->SetNegMajorColor(0x000022);
    s->SetPosMajorColor(0x000022);
    s->SetMinorWidth(1);
    s->SetMajorWidth(3);
    PutContourStream(*m_doc->GetSurfaceStorage(), 1);
    CContours* contours = surface::GetContours(*m_doc);
    RenderContourSet set;
    ASSERT_TRUE(LoadRenderContourSet(*contours, 1, set));
    // Two and not three: the record cut short is left out, and the load still succeeds with what
    // came before it.
    ASSERT_EQ(set.GetContourCount(), 2);
    EXPECT_TRUE(set.GetContour(0)->labels.empty());
    EXPECT_EQ(set.GetColour(set.GetContour(0)->brush), 0x000011u);
    EXPECT_EQ(set.GetContour(1)->labels, std::vector<double>{4});
    EXPECT_EQ(set.GetColour(set.GetContour(1)->brush), 0x000022u);
    EXPECT_EQ(set.GetWidth(set.GetContour(1)->brush), 3.0);
    // The bounds grow with the points as they are added. The last point of this contour is at x =
    // 20. Culling a whole contour depends on such bounds.
    EXPECT_EQ(set.GetContour(1)->maxX, 20);
    // No stream was written for surface 2. The load reports false and also empties the set, so
    // contours of the surface shown before cannot stay on the screen.
    EXPECT_FALSE(LoadRenderContourSet(*contours, 2, set));
    EXPECT_EQ(set.GetContourCount(), 0);
}

TEST_F(ContourDrawingJobTest, ThePainterDrawsTheShownSurfacesContoursWithLabels)
{
    // A grid of 40 x 30 points 10 units apart, from (0, 0) to (390, 290). The heights rise gently
    // from 100 to about 102.5, so contours cross the whole area.
    int number = 1;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 30; ++j)
            m_doc->AddPoint("0", number++, 10.0 * i, 10.0 * j,
                            static_cast<float>(100 + 0.05 * i + 0.02 * j), "", "", 0, 1e15f, 1e15f,
                            1e15f, 0, 0, false);
    // The points were added straight to the document, so the indexes are rebuilt before the
    // surfaces are formed from them.
    m_doc->m_points.RebuildIndexes(nullptr);
    CSurfaceForming(*m_doc).OnAutocreateSurfaces();
    RegisterContourLayers();
    ASSERT_TRUE(planview::HasLayerPainter(planview::PlanLayer::Contours));

    // Leaves a margin of 10 units around the points, so the whole surface is in view.
    WorldWindow window{-10, 400, -10, 300};
    platform::ImageSurface image(800, 600);
    image.Fill(0xFFFFFF);
    platform::Canvas canvas(image);
    planview::PlanLayerContext context{canvas,
                                       *m_doc,
                                       ViewConversion{BuildViewTransform(window, 800, 600), 1.0},
                                       800,
                                       600,
                                       1,
                                       planview::PlanDisplayFlags{}};
    context.width = 800;
    context.height = 600;
    context.currentSurface = 1;
    CContours* contours = surface::GetContours(*m_doc);
    // Makes the painter load the render set itself. The checks after the paint then show that it
    // did, and for which surface.
    contours->Invalidate();
    ASSERT_TRUE(planview::PaintLayer(planview::PlanLayer::Contours, context));
    EXPECT_TRUE(contours->IsRenderSetValid());
    EXPECT_EQ(contours->GetRenderSetSurface(), 1);
    const RenderContourSet& set = GetContourRenderSet(*contours);
    EXPECT_GT(set.GetContourCount(), 10);
    // Looks at every second pixel in both directions, which is 120,000 of the 480,000.
    int inked = 0;
    for (int y = 0; y < 600; y += 2)
        for (int x = 0; x < 800; x += 2)
            if (image.PixelRgb(x, y) != 0xFFFFFF) ++inked;
    EXPECT_GT(inked, 200);
    // The labelled majors were written.
    ContourDrawStats stats =
        DrawRenderContourSet(canvas, set, context.conversion.transform, 800, 600, {});
    // Default options leave the labels on. This second draw goes over the same canvas, but the ink
    // was counted before it.
    EXPECT_GT(stats.labels, 0);

    // Another surface shown: the set is loaded again for it.
    context.currentSurface = 2;
    planview::PaintLayer(planview::PlanLayer::Contours, context);
    // The stored set belongs to one surface number. The painter must notice the change by itself,
    // as nothing invalidates the set here. Surface 2 has no contours, so the set becomes empty.
    EXPECT_EQ(contours->GetRenderSetSurface(), 2);
    EXPECT_EQ(GetContourRenderSet(*contours).GetContourCount(), 0);
    // The painter is registered outside the document and would outlast this test. An empty one
    // takes its place.
    planview::RegisterLayerPainter(planview::PlanLayer::Contours, {});
}

}  // namespace

namespace {

// Tests one channel, which is enough for black on white. The limit of 0x80 leaves out lightly
// covered pixels.
int InkedAlongRow(const platform::ImageSurface& image, int y)
{
    int inked = 0;
    for (int x = 0; x < image.Width(); ++x)
        if ((image.PixelRgb(x, y) & 0xFF) < 0x80) ++inked;
    return inked;
}

TEST(ContourDrawingSet, ALinetypeOfTheTableDrawsItsPattern)
{
    RenderContourSet set;
    auto contour = std::make_unique<RenderContour>();
    contour->AddPoint(10, 50);
    // A middle point splits the line into two segments, so the pattern has to run across a vertex.
    contour->AddPoint(200, 50);
    contour->AddPoint(390, 50);
    contour->brush = set.FindOrAddBrush(0, 1.0);
    set.AddContour(std::move(contour));
    CLineTypes table;
    table.LoadText("*(5) Dashed\n0,0,1,0\n2,0\n");
    ContourDrawOptions options;
    options.labels = false;
    int inked[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        platform::ImageSurface image(400, 100);
        image.Fill(0xFFFFFF);
        platform::Canvas canvas(image);
        // Type 1 is not in the table loaded above and serves as the solid line to compare with.
        // Type 5 is the dashed entry.
        options.lineType = k == 0 ? 1 : 5;
        options.lineTypes = &table;
        // The table keeps its place in the pattern between draws. The reset starts both rounds
        // from the same point.
        table.ResetPattern();
        DrawRenderContourSet(canvas, set, Matrix3x2D{}, 400, 100, options);
        // A line one pixel wide at y = 50 lies on the border between rows 49 and 50, so its ink
        // may fall in either row. Adding both keeps the count independent of the rounding.
        inked[k] = InkedAlongRow(image, 50) + InkedAlongRow(image, 49);
    }
    EXPECT_GT(inked[0], 300);
    // Loose bounds on both sides: the dashed line must have clearly less ink than the solid one,
    // but must not vanish.
    EXPECT_GT(inked[1], inked[0] / 4);
    EXPECT_LT(inked[1], inked[0] * 3 / 4);
}

}  // namespace

}  // namespace contour_drawing_test
