// Drawing the grading field on an image surface and on a page: the colours
// of plain, current-section, fence, hinge and selected links at their
// pixels, the bearing arrows' lengths, the height labels, and the page path
// drawing the same field as the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fields/Field.h"
#include "fields/FieldDrawing.h"
#include "fields/FieldJobPart.h"
#include "planview/PlanLayers.h"
#include "platform/Canvas.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/FieldTestSupport.h"

namespace {

using platform::MakeColour;

// World (0..100, 0..100) onto pixels 50.5..350.5, Y up: lines of width 1 and
// 2 cover the pixel their centre falls in.
Matrix3x2D Transform()
{
    Matrix3x2D m;
    m.m11 = 3;
    m.m22 = -3;
    m.dx = 50.5;
    m.dy = 350.5;
    return m;
}

// Two squares side by side: A (section 0, current) and B (section 1), B's
// bottom link a fence, its right link a hinge, its top link selected.
void TwoSquares(CField& f)
{
    f.m_sections.clear();
    fieldtest::AddRectangle(f, 0, 0, 50, 50);    // links 0-3
    fieldtest::AddRectangle(f, 50, 0, 100, 50);  // links 4 (bottom) 5 (right) 6 (top) 7 (left)
    f.SetLinkFlags(4, CField::kFenceLink);
    f.SetLinkFlags(5, CField::kHingeLink);
    f.m_selectedLinks = {6};
    f.SetCurrentSection(0);
    // No labels or arrows over the links (they have tests of their own).
    f.m_name.clear();
    f.m_bearing.clear();
}

// The pixel of a world point under Transform().
platform::Colour At(const platform::ImageSurface& s, double x, double y)
{
    const auto p = Transform().TransformPointD(x, y);
    return s.PixelColour(static_cast<int>(p.x), static_cast<int>(p.y));
}

struct Expected {
    const char* name;
    double x, y;
    platform::Colour colour;
};

const Expected kLinkPixels[] = {
    {"current section bottom", 25, 0, fields::kCurrentSectionColour},
    {"current section left", 0, 25, fields::kCurrentSectionColour},
    {"fence", 75, 0, fields::kFenceColour},
    {"hinge", 100, 25, fields::kHingeColour},
    {"selected", 75, 50, fields::kSelectedColour},
    {"edge shared with the current section", 50, 40, fields::kCurrentSectionColour},
};

// Whether a pixel next to (x, y) has about the colour (a line of width 1
// off the pixel grid shares its colour between two pixels).
bool Near(const platform::ImageSurface& s, int x, int y, platform::Colour colour)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const platform::Colour c = s.PixelColour(x + dx, y + dy);
            if (std::abs(platform::ColourRed(c) - platform::ColourRed(colour)) <= 130 &&
                std::abs(platform::ColourGreen(c) - platform::ColourGreen(colour)) <= 130 &&
                std::abs(platform::ColourBlue(c) - platform::ColourBlue(colour)) <= 130)
                return true;
        }
    return false;
}

class FieldDrawingTest : public fieldtest::FieldTest {};

TEST_F(FieldDrawingTest, EachKindOfLinkHasItsColourAtItsPixels)
{
    CField f;
    TwoSquares(f);
    platform::ImageSurface surface(400, 400);
    surface.Fill(0xFFFFFF);
    platform::Canvas canvas(surface);
    fields::DrawField(canvas, f, Transform(), {});
    for (const Expected& e : kLinkPixels) EXPECT_EQ(At(surface, e.x, e.y), e.colour) << e.name;
    // The fence colour is red 52, green 63, blue 255: never the swapped bytes.
    EXPECT_EQ(fields::kFenceColour, MakeColour(52, 63, 255));
    // B's left link is A's right link drawn over by the current section; a
    // plain link is magenta once nothing else is drawn over it.
    f.SetCurrentSection(1);
    f.SetLinkFlags(4, 0);
    surface.Fill(0xFFFFFF);
    fields::DrawField(canvas, f, Transform(), {});
    EXPECT_EQ(At(surface, 25, 0), fields::kLinkColour);
    EXPECT_EQ(At(surface, 75, 0), fields::kCurrentSectionColour);
}

TEST_F(FieldDrawingTest, ALinkWithAnUnsetEndAndAFieldOfOnlyTheWholeJobSectionDrawNothing)
{
    CField f;
    f.m_sections = {{}};  // the whole-job section, without links
    f.SetSectionDefaults();
    f.AddVertex(0, 0);
    f.AddVertex(100, 0);
    f.AddLinkWithId(0, CField::kUnset, CField::kFenceLink, 1);
    f.m_selectedLinks = {0};
    f.m_bearing.clear();
    platform::ImageSurface surface(400, 400);
    surface.Fill(0xFFFFFF);
    platform::Canvas canvas(surface);
    fields::DrawField(canvas, f, Transform(), {});
    for (int y = 0; y < 400; y += 2)
        for (int x = 0; x < 400; x += 2)
            ASSERT_EQ(surface.PixelColour(x, y), 0xFFFFFFu) << x << "," << y;
}

TEST_F(FieldDrawingTest, BearingArrowsAreFiftyLongAndFiveTimesThatWhileSelected)
{
    CField f;
    f.m_sections.clear();
    fieldtest::AddRectangle(f, 0, 0, 100, 100);
    f.m_bearing = {90.0};
    double lx = 0, ly = 0;
    ASSERT_TRUE(f.FindLabelPosition(nullptr, 0, lx, ly));
    const auto p = Transform().TransformPointD(lx, ly);
    const int px = static_cast<int>(p.x), py = static_cast<int>(p.y);
    auto draw = [&](platform::ImageSurface& s) {
        s.Fill(0xFFFFFF);
        platform::Canvas canvas(s);
        fields::DrawBearingArrow(canvas, f, Transform(), 0, {});
    };
    platform::ImageSurface surface(800, 800);
    draw(surface);
    // East along the bearing, and north along the bearing less 90 degrees.
    EXPECT_TRUE(Near(surface, px + 40, py, fields::kArrowColour));
    EXPECT_TRUE(Near(surface, px, py - 40, fields::kArrowColour));
    EXPECT_FALSE(Near(surface, px + 100, py, fields::kArrowColour));
    EXPECT_FALSE(Near(surface, px, py - 100, fields::kArrowColour));
    f.m_bearingDragSection = 0;
    draw(surface);
    EXPECT_TRUE(Near(surface, px + 180, py, fields::kArrowColour));
    EXPECT_TRUE(Near(surface, px, py - 180, fields::kArrowColour));
    // The handle's outline, 10 across the shaft from 210 to 230 along it.
    EXPECT_TRUE(Near(surface, px + 220, py - 10, fields::kArrowHandleColour));
    EXPECT_TRUE(Near(surface, px + 220, py + 10, fields::kArrowHandleColour));
    EXPECT_FALSE(Near(surface, px + 220, py - 20, fields::kArrowHandleColour));

    // On a page (drawn in points) the arrows are as long as on the screen.
    f.m_bearingDragSection = -1;
    fields::FieldDrawOptions paper;
    paper.target = fields::FieldTarget::Paper;
    surface.Fill(0xFFFFFF);
    {
        platform::Canvas canvas(surface);
        fields::DrawBearingArrow(canvas, f, Transform(), 0, paper);
    }
    EXPECT_TRUE(Near(surface, px + 40, py, fields::kArrowColour));
    EXPECT_TRUE(Near(surface, px, py - 40, fields::kArrowColour));
    EXPECT_FALSE(Near(surface, px + 100, py, fields::kArrowColour));
    EXPECT_FALSE(Near(surface, px, py - 100, fields::kArrowColour));
}

TEST_F(FieldDrawingTest, AVertexSharedByThreeSectionsGetsOneHeightLabelPerSection)
{
    CField f;
    f.m_sections.clear();
    const int centre = f.AddVertex(50, 50);
    const int a = f.AddVertex(0, 50), b = f.AddVertex(50, 100), c = f.AddVertex(100, 50),
              d = f.AddVertex(50, 0);
    auto link = [&](int s, int e) { return static_cast<std::uint16_t>(f.AddLink(s, e)); };
    const std::uint16_t ca = link(centre, a), cb = link(centre, b), cc = link(centre, c),
                        cd = link(centre, d);
    f.AddSection({ca, link(a, b), cb});
    f.AddSection({cb, link(b, c), cc});
    f.AddSection({cc, link(c, d), cd});
    f.SetSectionDefaults();
    f.m_type = {CField::kPlane, CField::kVariable, CField::kVariable};
    f.PadSectionLists(3);
    f.m_aa = {5, 0, 0};
    f.m_bb = {0, 0, 0};
    f.m_cc = {0, 0, 0};
    f.m_me = {0, 0, 0};
    f.m_mn = {0, 0, 0};
    f.m_hc = {0, 0, 0};
    fields::FieldDrawOptions options;
    options.designHeightAt = [](double x, double) { return x > 99 ? 1e15 : 12.25; };
    const std::vector<std::string> labels = fields::VertexHeightLabels(f, centre, options);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].substr(0, 2), "1,");
    EXPECT_EQ(labels[1], "2,  12.250");
    EXPECT_EQ(labels[2], "3,  12.250");
    // The vertex where the design surface has no height keeps the plane's label only.
    EXPECT_EQ(fields::VertexHeightLabels(f, c, options).size(), 0u);
    EXPECT_EQ(fields::VertexHeightLabels(f, a, options).size(), 1u);
}

// The field as the plan's layer paints it, on the screen and on a page.
class FieldLayerTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        fields::RegisterFieldLayer();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        TwoSquares(*fields::GetField(*m_doc));
    }
    void TearDown() override
    {
        planview::RegisterLayerPainter(planview::PlanLayer::Fields, {});
        m_doc.reset();
        DocTest::TearDown();
    }
    void Paint(platform::Canvas& canvas, bool printing, double width, double height)
    {
        planview::PlanLayerContext c{canvas, *m_doc, {}, width, height, 1, {}};
        c.conversion.transform = Transform();
        c.printing = printing;
        ASSERT_TRUE(planview::PaintLayer(planview::PlanLayer::Fields, c));
    }
    std::unique_ptr<CBrantlowDoc> m_doc;
};

TEST_F(FieldLayerTest, ThePagePathDrawsTheSameLinksInTheSameColours)
{
    for (bool printing : {false, true}) {
        platform::ImageSurface surface(400, 400);
        surface.Fill(0xFFFFFF);
        platform::Canvas canvas(surface);
        Paint(canvas, printing, 400, 400);
        for (const Expected& e : kLinkPixels)
            EXPECT_EQ(At(surface, e.x, e.y), e.colour) << e.name << (printing ? " on paper" : "");
    }
    // And a PDF page takes the same drawing.
    const std::string pdf = m_dir + "/field.pdf";
    {
        platform::PdfDocument page(pdf, 400, 400);
        ASSERT_TRUE(page.Ok());
        platform::Canvas canvas(page);
        Paint(canvas, true, 400, 400);
        EXPECT_TRUE(canvas.Ok());
        EXPECT_TRUE(page.Finish());
    }
    EXPECT_GT(std::filesystem::file_size(pdf), 500u);
}

}  // namespace
