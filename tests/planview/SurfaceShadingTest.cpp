// The shading layer drawn offscreen: each shading mode on a small fixture
// surface against reference images, and the legend's areas (read back from
// a printed PDF page with pdftotext) against the engine's table.
//
// Set BRANTLOW_UPDATE_SHADING_REFERENCES=1 to write the reference images
// again after a deliberate change of the drawing.
#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "planview/PlanLayers.h"
#include "planview/ScreenConversions.h"
#include "planview/SurfaceShading.h"
#include "surface/SurfaceForming.h"
#include "platform/Canvas.h"
#include "surface/FormTri.h"
#include "surface/ShadeBands.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/SurfaceJobTest.h"

using planview::BuildViewTransform;
using planview::WorldWindow;
using surface::SurfaceColourBand;

namespace {

// The image is square like the 60 x 60 unit world window, which gives 4 pixels per unit.
constexpr int kSize = 240;

// Comparing and updating use the same path, so an update run overwrites the stored image.
std::string ReferencePath(const std::string& name)
{
    return std::string(BRANTLOW_TEST_DATA) + "/shading/" + name + ".png";
}

// Fixture with one numbered surface, its colour bands and a legend. Tests change the parameters,
// draw through Render(), and then check pixels, band areas or a stored image.
class SurfaceShadingTest : public jobtest::SurfaceJobTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp only leaves that function; the macro makes this one
        // stop too, before m_doc is used.
        ASSERT_NO_FATAL_FAILURE(SurfaceJobTest::SetUp());
        // A 6 x 6 grid of points 10 apart over a saddle-shaped surface.
        int number = 1;
        // Points are numbered from 1 with x running fastest, the order that the lambda at() below
        // relies on.
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i) {
                double x = 10.0 * i, y = 10.0 * j;
                // The heights on the grid run from about 19.2 at (20, 0) to about 24.9 at (50,
                // 20), so they lie between the lowest band at 19 and the top one at 30.
                float h = static_cast<float>(20.0 + 0.004 * (x - 25) * (x - 25) -
                                             0.003 * (y - 25) * (y - 25) + 0.05 * x);
                m_doc->AddPoint("0", number++, x, y, h, "", "", 0, 0, 0, 1e15f, 0, 0, false);
            }
        m_doc->m_points.RebuildIndexes(nullptr);
        m_model = surface::GetWorkingModel(*m_doc);
        ASSERT_NE(m_model, nullptr);
        m_model->SetSurfaceKind(0);
        m_model->SetModelNumber(1);
        // Turns a grid position into its point number: at(2, 1) is 1 + 2 + 6 = 9, the point at
        // (20, 10).
        auto at = [](int i, int j) { return 1 + i + 6 * j; };
        std::uint32_t word = 0;
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 5; ++i) {
                // Each cell is split along its diagonal from lower left to upper right, with both
                // triangles listed counter-clockwise. The 25 cells give 50 triangles.
                int a = m_model->AddTriangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                int b = m_model->AddTriangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
                // No two triangles share a colour: 40 * i reaches 160 at most, so the red of a
                // first triangle never equals the 200 of a second one.
                m_model->SetTriangleColour(a, platform::MakeColour(40 * i, 50 * j, 200));
                m_model->SetTriangleColour(b, platform::MakeColour(200, 40 * i, 50 * j));
                ++word;
            }
        m_list = surface::GetSurfaceList(*m_doc);
        ASSERT_NE(m_list, nullptr);
        m_params = m_list->SurfaceByNumber(1);
        ASSERT_NE(m_params, nullptr);
        // The bands present beforehand are removed, so that the positions 0 to 4 used by the tests
        // are exactly the five added below.
        m_params->ClearColourBands();
        const std::uint32_t colours[] = {
            platform::MakeColour(0, 0, 255), platform::MakeColour(85, 85, 255),
            platform::MakeColour(0, 128, 0), platform::MakeColour(255, 136, 136),
            platform::MakeColour(255, 0, 0),
        };
        const double heights[] = {19.0, 20.0, 21.0, 22.0, 30.0};
        for (int k = 0; k < 5; ++k) m_params->AddColourBand(heights[k], colours[k]);
        m_params->SetShowColours(1);
        m_params->SetShowLegend(1);
        m_params->SetShowArea(1);
        m_params->SetBumpMap(0);
        m_params->SetLegendEasting(2.0);
        m_params->SetLegendNorthing(48.0);

        // The window leaves a margin of 5 units around the 50 x 50 grid, so the outline of the
        // surface is in the picture.
        m_window.xmin = -5;
        m_window.xmax = 55;
        m_window.ymin = -5;
        m_window.ymax = 55;
        surface::SetSectionBearingProvider([](const CBrantlowDoc&) {
            return surface::SectionBearingFn([](double x, double, double& bearing) {
                // Beyond x = 30 there is no bearing and the output stays untouched, so the surface
                // has parts with a section bearing and parts without.
                if (x > 30) return false;
                bearing = 60.0;
                return true;
            });
        });
    }

    void TearDown() override
    {
        // The provider is set through a free function and not on the document, so it has to be
        // removed here or it would stay for later tests.
        surface::SetSectionBearingProvider({});
        SurfaceJobTest::TearDown();
    }

    planview::PlanLayerContext Context(platform::Canvas& canvas, double w, double h)
    {
        planview::PlanLayerContext c{canvas, *m_doc, {}, w, h, 1, {}};
        c.conversion.transform =
            BuildViewTransform(m_window, static_cast<float>(w), static_cast<float>(h));
        // Must be the number given to the model and looked up in the parameter list in SetUp.
        c.currentSurface = 1;
        c.abortDraw = &m_abort;
        return c;
    }

    std::unique_ptr<platform::ImageSurface> Render(surface::ShadeResult* result = nullptr)
    {
        auto image = std::make_unique<platform::ImageSurface>(kSize, kSize);
        // The white ground matters: NoColoursDrawsNothing counts white pixels to show that nothing
        // was drawn.
        image->Fill(platform::MakeColour(255, 255, 255));
        platform::Canvas canvas(*image);
        auto c = Context(canvas, kSize, kSize);
        planview::ShadeSurface(c, result);
        return image;
    }

    // Compares with the reference image: each channel within 24 and no more
    // than 0.5 % of the pixels outside that (text rasterising may differ by
    // a pixel at glyph edges).
    void ExpectMatchesReference(const platform::ImageSurface& image, const std::string& name)
    {
        const std::string path = ReferencePath(name);
        const char* update = std::getenv("BRANTLOW_UPDATE_SHADING_REFERENCES");
        // An unset or empty variable means compare. When updating, the helper returns after
        // writing, so such a run checks no pixels.
        if (update && *update) {
            ASSERT_TRUE(image.WritePng(path));
            return;
        }
        auto reference = platform::ImageSurface::ReadPng(path);
        // A fatal check leaves only this helper, so the loop over the modes goes on and reports
        // the remaining images as well.
        ASSERT_TRUE(reference && reference->Ok()) << "missing reference " << path;
        ASSERT_EQ(reference->PixelWidth(), image.PixelWidth());
        ASSERT_EQ(reference->PixelHeight(), image.PixelHeight());
        int off = 0;
        for (int y = 0; y < image.PixelHeight(); ++y)
            for (int x = 0; x < image.PixelWidth(); ++x) {
                std::uint32_t a = image.PixelRgb(x, y), b = reference->PixelRgb(x, y);
                // Steps through the three 8-bit channels; the break counts a pixel once even if
                // several channels differ.
                for (int shift = 0; shift < 24; shift += 8) {
                    // Both sides become signed before the subtraction, as an unsigned difference
                    // would wrap round when b is the larger.
                    int d = static_cast<int>((a >> shift) & 0xFF) -
                            static_cast<int>((b >> shift) & 0xFF);
                    if (std::abs(d) > 24) {
                        ++off;
                        break;
                    }
                }
            }
        // For 240 x 240 pixels this allows 57600 / 200 = 288 that differ.
        EXPECT_LE(off, image.PixelWidth() * image.PixelHeight() / 200) << name;
    }

    // Number of pixels of exactly this colour.
    static int CountColour(const platform::ImageSurface& image, platform::Colour colour)
    {
        // Only exact matches count, so pixels blended at an edge are left out and the result is a
        // lower bound for the area drawn in that colour.
        int n = 0;
        for (int y = 0; y < image.PixelHeight(); ++y)
            for (int x = 0; x < image.PixelWidth(); ++x) n += image.PixelColour(x, y) == colour;
        return n;
    }

    // These three pointers come from the document's surface data and are not deleted by the
    // fixture.
    FormTri* m_model = nullptr;
    CSurfaceParamsList* m_list = nullptr;
    CSurfaceParams* m_params = nullptr;
    WorldWindow m_window;
    // Stays 0 in these tests; the context gets its address, so it must live as long as the
    // drawing.
    std::atomic<int> m_abort{0};
};

TEST_F(SurfaceShadingTest, EachModeMatchesItsReference)
{
    struct Case {
        int mode;
        bool bump;
        const char* name;
    } cases[] = {
        {0, false, "mode0"},     {1, false, "mode1"}, {2, false, "mode2"}, {3, false, "mode3"},
        {3, true, "mode3-bump"}, {4, false, "mode4"}, {5, false, "mode5"},
    };
    // A copy of the height bands, needed because the slope and grade modes replace them in the
    // shared parameters.
    std::vector<SurfaceColourBand> heightBands(
        static_cast<std::size_t>(m_params->GetColourBandCount()));
    for (std::size_t k = 0; k < heightBands.size(); ++k)
        m_params->GetColourBand(static_cast<int>(k), heightBands[k].height, heightBands[k].colour);
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        m_params->SetShadingMode(static_cast<std::int16_t>(tc.mode));
        m_params->SetBumpMap(tc.bump ? 1 : 0);
        m_params->SetBumpScale(2.0);
        const bool gradeBands = tc.mode == 2 || tc.mode == 4 || tc.mode == 5;
        if (gradeBands) {
            // Slope and grade bands in percent.
            m_params->ClearColourBands();
            const double grades[] = {-4, -1, 1, 4, 8, 30};
            // With k up to 5 the red ends at 250 and the green at 5, so both stay within a byte.
            for (int k = 0; k < 6; ++k)
                m_params->AddColourBand(grades[k], platform::MakeColour(50 * k, 255 - 50 * k, 60));
        }
        auto image = Render();
        ExpectMatchesReference(*image, tc.name);
        // The height bands are put back before the next case: mode 3 follows mode 2 and would
        // otherwise be drawn with percentages as heights.
        if (gradeBands) {
            m_params->ClearColourBands();
            for (const auto& band : heightBands) m_params->AddColourBand(band.height, band.colour);
        }
    }
}

TEST_F(SurfaceShadingTest, NoColoursDrawsNothing)
{
    m_params->SetShadingMode(3);
    m_params->SetShowColours(0);
    auto image = Render();
    // SetUp leaves the legend switched on, so a fully white image also shows that the legend is
    // left out when colours are off.
    EXPECT_EQ(CountColour(*image, platform::MakeColour(255, 255, 255)), kSize * kSize);
}

TEST_F(SurfaceShadingTest, HeightBandsColourTheSurfaceAndTheLegend)
{
    m_params->SetShadingMode(3);
    surface::ShadeResult result;
    auto image = Render(&result);
    EXPECT_TRUE(result.drew);
    // Every band below the top colours some of the surface.
    EXPECT_GT(CountColour(*image, platform::MakeColour(0, 128, 0)), 100);
    EXPECT_GT(CountColour(*image, platform::MakeColour(255, 136, 136)), 100);
    // The legend swatches at (30, 35 + 20k) in band order.
    EXPECT_EQ(image->PixelColour(40, 44), platform::MakeColour(0, 0, 255));
    // Band k is read at y = 44 + 20k, nine pixels below the top of its swatch: 64 for k = 1 and
    // 124 for k = 4.
    EXPECT_EQ(image->PixelColour(40, 64), platform::MakeColour(85, 85, 255));
    EXPECT_EQ(image->PixelColour(40, 124), platform::MakeColour(255, 0, 0));
}

TEST_F(SurfaceShadingTest, ScreenLegendAreasAreTheEngineTable)
{
    m_params->SetShadingMode(3);
    surface::ShadeResult drawn;
    Render(&drawn);

    // Throws the polygons away, since only the area table of the engine's result is wanted.
    struct Null : surface::ShadeSink {
        void FillPolygon(const surface::ShadePoint*, int, std::uint32_t) override {}
    } sink;
    // The request names the same model, parameters, surface and points as the drawing, so both
    // tables can be compared entry by entry.
    surface::ShadeRequest request;
    request.model = m_model;
    request.params = m_params;
    request.surfaceNumber = 1;
    request.points = &m_doc->m_points;
    auto engine = surface::ShadeSurface(request, sink);
    ASSERT_EQ(drawn.areas.size(), engine.areas.size());
    double total = 0;
    for (std::size_t k = 0; k < engine.areas.size(); ++k) {
        EXPECT_DOUBLE_EQ(drawn.areas[k], engine.areas[k]);
        total += engine.areas[k];
    }
    // Every height lies below the top band, so the table covers the surface.
    double whole = 0;
    // Adds up the sloping area of the uncut triangles as an independent total; the band areas come
    // from pieces of them, hence the tolerance below.
    for (int s = 0; s < m_model->GetTriangleCount(); ++s) {
        surface::ShadePoint c[3];
        m_model->GetTriangleCoordinates(s, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y);
        m_model->GetVertexHeights(s, c[0].z, c[1].z, c[2].z);
        whole += surface::TriangleArea3D(c[0], c[1], c[2]);
    }
    EXPECT_NEAR(total, whole, 1e-6);
}

TEST_F(SurfaceShadingTest, PrintedLegendListsTheBandAreasHighestFirst)
{
    int status = 0;
    // The exit status tells whether the tool is there; without it the test is skipped, not failed.
    jobtest::RunCommand("command -v pdftotext >/dev/null 2>&1", &status);
    if (status != 0) GTEST_SKIP() << "pdftotext not installed";

    m_params->SetShadingMode(3);
    // An A4 page in tenths of a millimetre, drawn on a PDF page in points.
    const std::string pdf = m_dir + "/legend.pdf";
    surface::ShadeResult result;
    {
        auto document = platform::PdfDocument::FromMillimetres(pdf, 210, 297);
        ASSERT_TRUE(document && document->Ok());
        // Page units of 0.1 mm: the context's base matrix scales them to points.
        cairo_t* cr = cairo_create(document->Handle());
        // About 0.283 points per unit, so 2100 units become the 595 points of an A4 page's width.
        const double k = platform::kPointsPerMillimetre / 10.0;
        cairo_scale(cr, k, k);
        {
            // The inner block ends the canvas before cairo_destroy releases the context it draws
            // on.
            platform::Canvas canvas(cr, 2100, 2970);
            planview::PlanLayerContext c{canvas, *m_doc, {}, 2100, 2970, 1, {}};
            c.conversion.transform = BuildViewTransform(m_window, 2100.0f, 2970.0f);
            c.currentSurface = 1;
            // Printing also turns the legend round: the screen lists the lowest band first, paper
            // the highest.
            c.printing = true;
            planview::ShadeSurface(c, &result);
        }
        cairo_destroy(cr);
        // The document is finished only after its context is gone, and before pdftotext reads the
        // file.
        ASSERT_TRUE(document->Finish());
    }
    // The dash sends the text to standard output, which RunCommand returns; -layout keeps the
    // arrangement of the page, so positions in the text follow the page downwards.
    std::string text = jobtest::RunCommand("pdftotext -layout '" + pdf + "' - 2>/dev/null");
    ASSERT_NE(text.find("Legend"), std::string::npos) << text;
    std::vector<SurfaceColourBand> bands(static_cast<std::size_t>(m_params->GetColourBandCount()));
    for (std::size_t k = 0; k < bands.size(); ++k)
        m_params->GetColourBand(static_cast<int>(k), bands[k].height, bands[k].colour);
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < bands.size(); ++k) {
        char area[32];
        // The areas are searched for as text with three decimals, so the legend has to print them
        // in this format.
        std::snprintf(area, sizeof area, "%.3f", result.areas[k]);
        std::size_t p = text.find(area);
        ASSERT_NE(p, std::string::npos) << "band " << k << " area " << area << " in\n" << text;
        at.push_back(p);
    }
    // On paper the highest band stands at the top.
    for (std::size_t k = 1; k < at.size(); ++k) EXPECT_LT(at[k], at[k - 1]);
}

}  // namespace
