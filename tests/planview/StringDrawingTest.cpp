// Drawing string stores on a canvas: extents, the in-view test, batches and
// what reaches the pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "planview/StringDrawing.h"
#include "core/StringStore.h"
#include "planview/LineTypes.h"
#include "platform/Canvas.h"
#include "tests/support/SurfaceTestJob.h"

using core::kVertexArcCCW;
using core::kVertexArcCW;
using core::kVertexOnArc;
using core::kVertexSpiral;
using core::kVertexType4;
using core::kVertexType5;
using planview::AppendArcChords;
using planview::ContrastColour;
using planview::GetRenderLots;
using planview::InstallStringLineTypes;
using planview::ReleaseRenderLots;
using planview::RenderStrings;
using planview::StringDrawContext;
using planview::StringRenderSet;

namespace {

constexpr platform::Colour kBlue = platform::MakeColour(0, 0, 255);
constexpr platform::Colour kRed = platform::MakeColour(255, 0, 0);

// Fixture for drawing one string store over a small point table: SetUp prepares the line types and
// the store, String() adds strings through numbered points, Render() draws the store and Inked()
// reads the result back.
class StringDrawingTest : public SurfaceTestJob {
protected:
    void SetUp() override
    {
        SurfaceTestJob::SetUp();
        m_ltype = m_folder + "ltype";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before InstallStringLineTypes is given its path.
        std::ofstream(m_ltype) << "*(5) Dashed\n0,0,2,0\n4,0\n";
        InstallStringLineTypes(m_ltype);
        m_store = std::make_unique<CStringStore>();
        m_store->SetPointDatabase(&m_points);
        ReleaseRenderLots(nullptr);
    }
    void TearDown() override
    {
        ReleaseRenderLots(nullptr);
        m_store.reset();
        // The line type support is set on the class, not on one store, so it would outlast this
        // fixture if it were not cleared here.
        CStringStore::SetLineTypeSupport({});
        SurfaceTestJob::TearDown();
    }

    // A string through the listed (number, type) vertices.
    int String(std::vector<std::pair<int, int>> vertices, platform::Colour colour = kBlue,
               int linetype = 1, int width = 1)
    {
        const int i =
            m_store->AddStringEx("s", 0, static_cast<int>(colour), linetype, width, "", 1, 0, "");
        // AddVertex takes no string index: the vertices go to the string added last, so a string
        // must get its vertices before the next one is added.
        for (auto [point, type] : vertices) m_store->AddVertex(point, type);
        return i;
    }

    // Draws the store on a white 100 x 100 image, world 0..100 north up.
    int Render(platform::ImageSurface& img, bool printing = false)
    {
        platform::Canvas canvas(img);
        canvas.Clear(0xFFFFFF);
        StringDrawContext ctx;
        ctx.canvas = &canvas;
        // World (x, y) lands on pixel (x, 100 - y): a point at y = 20 is drawn at row 80, and
        // larger y lies higher in the image.
        ctx.transform = platform::CanvasTransform{1, 0, 0, -1, 0, 100};
        ctx.width = 100;
        ctx.height = 100;
        ctx.printing = printing;
        return RenderStrings(*m_store, ctx);
    }

    // Counts a pixel as drawn when it is not pure white, so partly covered edge pixels count too.
    // A thin line on a whole coordinate straddles two pixel rows, which is why the tests accept
    // either neighbour.
    static bool Inked(const platform::ImageSurface& img, int x, int y)
    {
        return img.PixelRgb(x, y) != 0xFFFFFFu;
    }

    // Kept as a member because one test rewrites the file and installs it again.
    std::string m_ltype;
    // Holds the address of m_points, so TearDown releases it before the base class cleans up.
    std::unique_ptr<CStringStore> m_store;
};

TEST_F(StringDrawingTest, ExtentsAndTheInViewTest)
{
    Add(1, 10, 20);
    Add(2, 30, 5);
    Index();
    String({{1, 0}, {2, 0}});
    String({{77, 0}, {78, 0}});  // every point missing
    // A string without vertices, marked out of view by hand so that a later change of its flag
    // would show.
    const int empty = m_store->AddStringEx("e", 0, 0, 1, 1, "", 1, 0, "");
    m_store->SetStringInView(empty, false);
    ComputeStringExtents(*m_store);
    ASSERT_EQ(m_store->m_extMinX.size(), 3u);
    EXPECT_DOUBLE_EQ(m_store->m_extMinX[0], 10);
    EXPECT_DOUBLE_EQ(m_store->m_extMaxX[0], 30);
    EXPECT_DOUBLE_EQ(m_store->m_extMinY[0], 5);
    EXPECT_DOUBLE_EQ(m_store->m_extMaxY[0], 20);
    // With no point found the limits stay inverted, minimum 1e15 and maximum -1e15, so no ordinary
    // window overlaps them.
    EXPECT_DOUBLE_EQ(m_store->m_extMinX[1], 1e15);
    EXPECT_DOUBLE_EQ(m_store->m_extMaxX[1], -1e15);

    MarkStringsInView(*m_store, 0, 0, 100, 100);
    EXPECT_TRUE(m_store->IsStringInView(0));
    EXPECT_FALSE(m_store->IsStringInView(1));
    EXPECT_FALSE(m_store->IsStringInView(2));  // no vertices: kept
    // String 0 ends at x = 30, so a window starting at 31 misses it by one unit.
    MarkStringsInView(*m_store, 31, 0, 100, 100);
    EXPECT_FALSE(m_store->IsStringInView(0));
    // The widest window meets even the inverted limits, because 1e15 <= 1e15 and -1e15 >= -1e15:
    // the comparison has to include equality.
    MarkStringsInView(*m_store, -1e15, -1e15, 1e15, 1e15);
    EXPECT_TRUE(m_store->IsStringInView(1));
    ClearStringExtents(*m_store);
    EXPECT_TRUE(m_store->m_extMinX.empty());

    platform::ImageSurface img(100, 100);
    Render(img);  // the string without points draws nothing and does not fail
}

TEST_F(StringDrawingTest, BatchesShareColoursAndFollowVisibility)
{
    Add(1, 10, 10);
    Add(2, 90, 10);
    Add(3, 90, 90);
    Index();
    String({{1, 0}, {2, 0}}, kBlue);
    String({{2, 0}, {3, 0}}, kBlue);
    String({{3, 0}, {1, 0}}, kRed);
    const StringRenderSet& set = GetRenderLots(*m_store);
    ASSERT_EQ(set.lots.size(), 3u);
    EXPECT_EQ(set.colours, (std::vector<platform::Colour>{kBlue, kRed}));
    // The brush is a position in set.colours, which holds a colour once: both blue strings share
    // entry 0 and the red one takes entry 1, while each string keeps its own lot.
    EXPECT_EQ(set.lots[0].brush, 0);
    EXPECT_EQ(set.lots[1].brush, 0);
    EXPECT_EQ(set.lots[2].brush, 1);
    EXPECT_TRUE(m_store->AreBatchesBuilt());
    m_points.SetUnchanged(true);

    // Hiding a string drops the built state at once; the next GetRenderLots call then builds the
    // lots without it.
    m_store->SetStringVisible(0, false);
    EXPECT_FALSE(m_store->AreBatchesBuilt());
    const StringRenderSet& again = GetRenderLots(*m_store);
    ASSERT_EQ(again.lots.size(), 2u);
    // Lot positions and string indexes part once a string is hidden: lot 0 now belongs to string
    // 1, so code must go through the lot's string field.
    EXPECT_EQ(again.lots[0].string, 1);

    // A moved point is followed at the next pass.
    m_points.SetX(2, 50.0, true);
    EXPECT_DOUBLE_EQ(GetRenderLots(*m_store).lots[0].points[1].x, 50.0);
}

TEST_F(StringDrawingTest, ASegmentFarOutsideIsClippedNotDropped)
{
    Add(1, -1e7, 50);
    Add(2, 1e7, 50);
    Add(3, -1e7, 20);
    Add(4, 1e7, 20);
    Index();
    String({{1, 0}, {2, 0}});
    // World y = 20 puts this line on row 80, well away from the plain one on row 50.
    String({{3, 0}, {4, 0}}, kRed, 5);  // dashed
    platform::ImageSurface img(100, 100);
    EXPECT_EQ(Render(img), 2);
    // The plain line crosses the whole window.
    for (int x : {1, 50, 98}) EXPECT_TRUE(Inked(img, x, 49) || Inked(img, x, 50)) << x;
    // The dashed one shows its pattern: 4-pixel dashes every 8 pixels.
    int inked = 0, clear = 0;
    // Four pixels on and four off give about 50 of each over 100 columns; the limits of 30 leave
    // room for the phase of the pattern and for blended dash ends.
    for (int x = 0; x < 100; ++x) (Inked(img, x, 80) ? inked : clear)++;
    EXPECT_GT(inked, 30);
    EXPECT_GT(clear, 30);
}

TEST_F(StringDrawingTest, ArcsTurnOneWay)
{
    Add(1, 30, 50);
    Add(2, 50, 50);
    Add(3, 70, 50);
    Index();
    struct Case {
        int type;
        bool overTheTop;  // north of the centre
    };
    // The middle vertex is the centre (50, 50) and the radius is 20. Going clockwise from the west
    // point to the east point leads over the north; the other four types lead through the south.
    const Case cases[] = {{kVertexArcCW, true},
                          {kVertexArcCCW, false},
                          {kVertexSpiral, false},
                          {kVertexType4, false},
                          {kVertexType5, false}};
    for (const Case& c : cases) {
        // The store is emptied for each case, since an arc left from the case before would ink the
        // side that must stay clear.
        m_store->DeleteAllStrings();
        String({{1, 0}, {2, c.type}, {3, 0}});
        platform::ImageSurface img(100, 100);
        Render(img);
        // North of the centre is pixel row 30, south row 70.
        const bool top = Inked(img, 50, 30) || Inked(img, 50, 29);
        const bool bottom = Inked(img, 50, 70) || Inked(img, 50, 69);
        EXPECT_EQ(top, c.overTheTop) << c.type;
        EXPECT_EQ(bottom, !c.overTheTop) << c.type;
    }
}

TEST_F(StringDrawingTest, FullCirclesAndArcsThroughAPoint)
{
    Add(1, 30, 50);
    Add(2, 50, 50);
    Add(3, 50, 70);  // on the circle about (50, 50) through 1
    Add(4, 70, 50);
    Index();
    // Start and end are the same point, which with a centre between them means a whole turn and
    // not an arc of no length.
    String({{1, 0}, {2, kVertexArcCW}, {1, 0}});
    platform::ImageSurface img(100, 100);
    Render(img);
    for (auto [x, y] : {std::pair{50, 30}, std::pair{50, 70}, std::pair{70, 50}, std::pair{30, 50}})
        EXPECT_TRUE(Inked(img, x, y) || Inked(img, x, y - 1) || Inked(img, x - 1, y))
            << x << "," << y;

    // Three points on an arc: through the north.
    m_store->DeleteAllStrings();
    // Here the middle vertex lies on the curve instead of being its centre: (30, 50), (50, 70) and
    // (70, 50) fix the circle about (50, 50) with radius 20.
    String({{1, 0}, {3, kVertexOnArc}, {4, 0}});
    Render(img);
    EXPECT_TRUE(Inked(img, 50, 30) || Inked(img, 50, 29));
    EXPECT_FALSE(Inked(img, 50, 70) || Inked(img, 50, 69));
    // Collinear points make no arc: the walk goes on straight.
    m_store->DeleteAllStrings();
    String({{1, 0}, {2, kVertexOnArc}, {4, 0}});
    Render(img);
    // Column 60 lies between points 2 and 4, so ink there shows that the string continued past the
    // middle vertex.
    EXPECT_TRUE(Inked(img, 60, 50) || Inked(img, 60, 49));
}

TEST_F(StringDrawingTest, MissingPointsArePassedOver)
{
    Add(1, 10, 50);
    Add(3, 90, 50);
    Index();
    // Point 2 is never added, so the line has to run straight from point 1 to point 3 across
    // column 50.
    String({{1, 0}, {2, 0}, {3, 0}});
    platform::ImageSurface img(100, 100);
    EXPECT_EQ(Render(img), 1);
    EXPECT_TRUE(Inked(img, 50, 50) || Inked(img, 50, 49));
}

TEST_F(StringDrawingTest, ColoursOnScreenAndPaperAndBatchesOffTheTarget)
{
    Add(1, 10, 50);
    Add(2, 90, 50);
    Add(3, 500, 500);
    Add(4, 600, 500);
    Index();
    // A width of 3 covers rows 49 and 50 fully, so pixel (50, 50) holds the exact colour and not a
    // blend with the background.
    String({{1, 0}, {2, 0}}, 0xFFFFFF, 1, 3);  // white on white
    String({{3, 0}, {4, 0}});
    platform::ImageSurface img(100, 100);
    EXPECT_EQ(Render(img), 1);            // the second batch lies off the target
    EXPECT_EQ(img.PixelRgb(50, 50), 0u);  // shown in black on the screen
    Render(img, true);
    EXPECT_EQ(img.PixelRgb(50, 50), 0xFFFFFFu);  // kept white on paper
    // The second argument is the background: only a colour that would vanish against it is
    // replaced, so black on black turns white and red on white stays red.
    EXPECT_EQ(ContrastColour(0, 0), 0xFFFFFFu);
    EXPECT_EQ(ContrastColour(kRed, 0xFFFFFF), kRed);
}

TEST_F(StringDrawingTest, PatternsWithTextsAndTurnedViews)
{
    std::ofstream(m_ltype) << "*(5) Dashed\n0,0,2,0\n4,0\n*(7) Fence\n0,0,\"X\",4\n1,0,5,0\n8,0\n";
    InstallStringLineTypes(m_ltype);
    // The new store knows no points until SetPointDatabase is called on it again.
    m_store = std::make_unique<CStringStore>();
    m_store->SetPointDatabase(&m_points);
    Add(1, 5, 50);
    Add(2, 95, 50);
    Index();
    String({{1, 0}, {2, 0}}, kBlue, 7);
    platform::ImageSurface img(100, 100);
    EXPECT_EQ(Render(img), 1);
    int inked = 0;
    for (int y = 40; y < 60; ++y)
        for (int x = 0; x < 100; ++x) inked += Inked(img, x, y);
    EXPECT_GT(inked, 60);  // dashes and the repeated texts

    // Turned a quarter (plot bearing): the batch test uses all four corners.
    platform::Canvas canvas(img);
    canvas.Clear(0xFFFFFF);
    StringDrawContext ctx;
    ctx.canvas = &canvas;
    ctx.transform = platform::CanvasTransform{0, 1, 1, 0, 0, 0};  // x down, y across
    ctx.width = 100;
    ctx.height = 100;
    EXPECT_EQ(RenderStrings(*m_store, ctx), 1);
    // The string now runs down column 50. Two rows are tried because a single one may fall into a
    // gap of the pattern.
    EXPECT_TRUE(Inked(img, 50, 10) || Inked(img, 49, 10) || Inked(img, 51, 10) ||
                Inked(img, 50, 12) || Inked(img, 49, 12) || Inked(img, 51, 12));
}

TEST(ArcChords, StepsAndEnds)
{
    std::vector<platform::CanvasPoint> out;
    AppendArcChords(out, 100, 0, 0, 0, 0, 100, -1);  // a quarter, counter-clockwise
    ASSERT_GT(out.size(), 5u);
    // The end must be the given point itself: 100 * cos(90 degrees) computed in doubles is about
    // 6e-15, which this comparison with 0.0 would reject.
    EXPECT_DOUBLE_EQ(out.back().x, 0.0);
    EXPECT_DOUBLE_EQ(out.back().y, 100.0);
    // Chords are at most 5 long, so the quarter circle of radius 100, about 157 long, takes at
    // least 32 of them; 1e-9 allows for rounding.
    for (std::size_t i = 1; i < out.size(); ++i)
        EXPECT_LE(std::hypot(out[i].x - out[i - 1].x, out[i].y - out[i - 1].y), 5.0 + 1e-9);
    for (const auto& p : out) EXPECT_NEAR(std::hypot(p.x, p.y), 100.0, 1e-9);
    // Clockwise the other way round: three quarters through the south.
    out.clear();
    AppendArcChords(out, 100, 0, 0, 0, 0, 100, 1);
    bool south = false;
    // Chords of at most 5 turn less than 3 degrees at this radius, so some point comes within 1.5
    // degrees of south, where y is below -99.9.
    for (const auto& p : out) south |= p.y < -99.0;
    EXPECT_TRUE(south);
    // A zero radius gives the end only.
    out.clear();
    // Start and centre coincide at (5, 5), so there is no circle to step along and only (7, 7) is
    // appended.
    AppendArcChords(out, 5, 5, 5, 5, 7, 7, 1);
    ASSERT_EQ(out.size(), 1u);
}

}  // namespace
