// The sample job in the program as it starts, with nothing installed by the
// test: shading by the sections' main and cross grade, the Design Contours
// display regrading a dragged field vertex and printed with the plan, and
// the section across an all-way outlet.
#include "tests/ui/PlanSampleViewTest.h"
#include "tests/ui/TwoSectionField.h"
#include "tests/ui/UiTestSupport.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gridlp/ui/BestFitCommands.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/HydrologyJobParts.h"
#include "planview/PlanPrinting.h"
#include "planview/PlanTools.h"
#include "planview/ui/PlanPrintout.h"
#include "kit/ui/SectionLine.h"
#include "kit/ui/ShellIds.h"
#include "surface/FormTri.h"
#include "surface/ShadeBands.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"

namespace {

// Adds to the sample view's fixture a redraw that can be waited for and a measure of how much of
// the plan is coloured.
class WiredSampleTest : public PlanSampleViewTest {
protected:
    // Draws the view anew and waits for the full pass.
    void Redraw(CBrantlowView* view)
    {
        // The count is read before the scene is invalidated, so the new pass cannot be missed. The
        // wait ends after 100 rounds of about 30 ms, roughly three seconds, without a failure of
        // its own; the checks that follow must then catch an old scene.
        const int before = view->GetFullPassCount();
        view->InvalidateScene();
        for (int i = 0; i < 100 && view->GetFullPassCount() == before; ++i)
            uitest::Pump(std::chrono::milliseconds(30));
    }
    // Pixels of the scene whose channels differ (not white, grey or black).
    static int ColouredPixels(const CBrantlowView* view)
    {
        const platform::ImageSurface* scene = view->GetSceneCache();
        if (!scene) return 0;
        int n = 0;
        // Every second pixel of every second row is taken, a quarter of the scene, so 5000 counted
        // pixels stand for about 20000 real ones.
        for (int y = 0; y < scene->PixelHeight(); y += 2)
            for (int x = 0; x < scene->PixelWidth(); x += 2) {
                const std::uint32_t c = scene->PixelRgb(x, y);
                const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
                // The spread between the strongest and weakest channel tells colour from grey:
                // (90, 90, 90) gives 0, while (200, 120, 90) gives 110 and counts.
                if (std::max({r, g, b}) - std::min({r, g, b}) > 40) ++n;
            }
        return n;
    }
};

TEST_F(WiredSampleTest, ShadingByMainAndCrossGradeColoursTheSectionsAndShadeByColourKeepsThem)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    uitest::DrawTwoSectionField(job);
    CSurfaceParams* surface =
        surface::GetSurfaceList(job)->SurfaceByNumber(view->GetCurrentSurface());
    ASSERT_NE(surface, nullptr);
    surface->SetShowColours(1);
    surface->SetShowLegend(1);
    // The baseline comes from the scene drawn before the shading is set, so colour already in the
    // plan is not credited to the bands.
    const int plain = ColouredPixels(view);

    for (int mode : {surface::kShadeMainGrade, surface::kShadeCrossGrade}) {
        SCOPED_TRACE(mode);
        double heights[surface::kEditedBandCount];
        // The defaults of the grade modes set the bands' limits and keep their
        // colours, which start as the built-in ones.
        std::uint32_t colours[surface::kEditedBandCount];
        surface::BuiltInBandColours(colours);
        surface::DefaultBands(mode, static_cast<surface::SurfaceKind>(surface->GetKind()),
                              surface->GetMinHeight(), surface->GetMaxHeight(), heights, colours);
        // Emptied in each round, so the second mode does not add its bands to those of the first.
        surface->ClearColourBands();
        for (int k = 0; k < surface::kEditedBandCount; ++k)
            surface->AddColourBand(heights[k], colours[k]);
        surface->SetShadingMode(static_cast<std::int16_t>(mode));
        Redraw(view);
        // The two sections (a quarter of the plan) are coloured.
        EXPECT_GT(ColouredPixels(view), plain + 5000);
        uitest::SaveWindowShot(view->GetWindow(), mode == surface::kShadeMainGrade
                                                      ? "WiredShadingMainGrade"
                                                      : "WiredShadingCrossGrade");
    }

    // The triangles keep the colours the last mode gave them.
    FormTri& model = *surface::GetWorkingModel(job);
    // Deleted triangles keep their place in the numbering and have to be skipped.
    int coloured = 0;
    for (int s = 0; s < model.GetTriangleCount(); ++s)
        if (!model.IsDeleted(s) && model.GetTriangleColour(s) != 0) ++coloured;
    EXPECT_GT(coloured, 100);
    // This mode gets no new bands; it has to draw from the colours counted above, left on the
    // triangles by the cross grade pass.
    surface->SetShadingMode(surface::kShadeByColour);
    Redraw(view);
    EXPECT_GT(ColouredPixels(view), plain + 5000);
    uitest::SaveWindowShot(view->GetWindow(), "WiredShadingByColour");
}

TEST_F(WiredSampleTest, DesignContoursFollowADraggedVertexAndArePrinted)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    const uitest::TwoSectionField field = uitest::DrawTwoSectionField(job);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    // The command switches the display on, as the view's flag below confirms, and the contours can
    // then be read from the view.
    ASSERT_TRUE(frame->RunCommand(32787));
    uitest::Pump();
    ASSERT_TRUE(view->m_showDesignContours);
    // Held as a copy, since the view's own contours change with the drag; the later one can be a
    // reference because nothing regrades after it.
    const gridlp::DesignContours before = gridlpui::ViewDesignContours(*view);
    ASSERT_GT(before.Count(), 0u);

    // A vertex of the shared edge dragged east: both sections are graded
    // again and the contours move with them.
    CField& f = *fields::GetField(job);
    // The tools are prepared before they are fetched and before a world point is turned into a
    // screen point.
    view->PrepareTools();
    planview::CPlanToolController* tools = view->GetTools();
    ASSERT_NE(tools, nullptr);
    const int v = field.sharedSouthVertex;
    const planview::ScreenPoint p = tools->WorldToScreen(f.GetVertexX(v), f.GetVertexY(v));
    // The vertex is pressed twice at the same point, and the drag is checked only after the second
    // press.
    tools->OnLButtonDown(p.x, p.y);
    tools->OnLButtonDown(p.x, p.y);
    ASSERT_TRUE(tools->m_draggingFieldVertex);
    // A fifth of a section's width to the east at the same height. With a width of 100 the west
    // section's south edge grows from 100 to 120 and the east one's shrinks to 80, so both need
    // new grades.
    const planview::ScreenPoint q =
        tools->WorldToScreen(f.GetVertexX(v) + field.width / 5, f.GetVertexY(v));
    tools->OnMouseMove(q.x, q.y);
    tools->OnLButtonUp(q.x, q.y);
    uitest::Pump();
    const gridlp::DesignContours& after = gridlpui::ViewDesignContours(*view);
    ASSERT_GT(after.Count(), 0u);
    // A change in either coordinate list is enough to show that the contours moved.
    EXPECT_TRUE(after.startX != before.startX || after.startY != before.startY);

    // The printed plan shows them: the page with the display on differs from
    // the page with it off, and looks like a plan with contours over it.
    auto print = [&](const std::string& name) {
        const std::string pdf = m_jobs.Dir() + "/" + name + ".pdf";
        const planviewui::PrintPage page = planviewui::MakePrintPage(*view, 210, 297);
        std::string error;
        EXPECT_TRUE(planview::PrintPageToPdf(pdf, page.layout, page.wholePage, page.draw, error))
            << error;
        const std::string png = std::string(BRANTLOW_SCREENSHOT_DIR) + "/" + name;
        // The picture's name is given without an extension because pdftoppm adds .png itself, and
        // singlefile keeps a page number out of it. A zero exit status also shows that the PDF
        // could be read.
        const std::string command =
            "pdftoppm -r 60 -gray -png -singlefile '" + pdf + "' '" + png + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        // Read in binary as a whole, so the length returned is the true file size compared at the
        // end.
        std::ifstream in(pdf, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string with = print("WiredPrintDesignContours");
    // The flag is cleared directly and the view is not redrawn, so the page must take it from the
    // view when it is made.
    view->m_showDesignContours = false;
    const std::string without = print("WiredPrintWithoutDesignContours");
    EXPECT_GT(with.size(), without.size());
}

TEST_F(WiredSampleTest, TheOutletCommandTakesTheCrossLineOfTheCurrentOutlet)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    const kit::Context context = ContextOf(view);
    // Disabled while the job has no outlet.
    EXPECT_FALSE(kit::IsEnabled(33475, context));
    const uitest::TwoSectionField field = uitest::DrawTwoSectionField(job);
    // The outlet runs east-west at half the field's height, from the west edge of the first
    // section to the east edge of the second.
    const double y = field.y0 + field.height / 2;
    hydrology::GetOutlets(job)->AddOutlet("outlet", {field.x0, field.x0 + 2 * field.width}, {y, y},
                                          10, 0);
    ASSERT_TRUE(kit::IsEnabled(33475, context));
    ASSERT_TRUE(kit::Run(33475, context));
    uitest::Pump();
    // The command leaves its result in the section line shared by the program, not in a return
    // value.
    const planview::SectionLine& line = kit::GetSectionLine();
    ASSERT_EQ(line.X.size(), 2u);
    EXPECT_TRUE(line.outletSection);
    EXPECT_NEAR(line.X[0], field.x0, 1e-6);
    // The outlet has a constant y, so a line across it differs in y; its two ends lie 60 apart.
    EXPECT_NEAR(std::abs(line.Y[0] - line.Y[1]), 60, 1e-6);
    Redraw(view);
    uitest::SaveWindowShot(view->GetWindow(), "WiredSectionFromOutlet");
}

TEST_F(WiredSampleTest, DeleteSectionRemovesTheFieldsCurrentSection)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    uitest::DrawTwoSectionField(job);
    CField& f = *fields::GetField(job);
    // Sections are numbered from 0 here but from 1 in the question, so index 1 is asked about as
    // section 2.
    f.SetCurrentSection(1);
    // The answer is scripted first because the question is asked, and has to be answered, inside
    // RunCommand.
    m_prompt->Script(platform::Answer::Ok);
    ASSERT_TRUE(wxGetApp().GetMainFrame()->RunCommand(kit::kDeleteSection));
    EXPECT_EQ(m_prompt->LastText(), "Are you sure you wish to delete section 2?");
    EXPECT_EQ(f.GetSectionCount(), 1);
    // The deleted section was the last one, so the current index has to fall back to the one that
    // remains.
    EXPECT_EQ(f.GetCurrentSection(), 0);
}

TEST_F(WiredSampleTest, TextLabelMessagesDrawOnTheWindowUntilTheNextScene)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    const uitest::TwoSectionField field = uitest::DrawTwoSectionField(job);
    // A label inside the west section.
    const double x = field.x0 + field.width * 0.2, y = field.y0 + field.height * 0.3;
    // Counts dark pixels in a box around the label's point, from 10 left to 200 right and 40 up
    // and down. It reads the window, not the scene cache, because the label is drawn straight on
    // the window.
    auto dark = [&] {
        wxWindow* w = view->GetWindow();
        w->Update();
        uitest::Pump(std::chrono::milliseconds(100));
        const wxImage image = uitest::ClientImage(w);
        const planview::ScreenPoint p = view->WorldToScreen(x, y);
        const double k = view->GetDpiScale();
        int n = 0;
        for (int dy = -40; dy <= 40; ++dy)
            for (int dx = -10; dx <= 200; ++dx) {
                // The view's screen points are divided by the display scale to match the image's
                // pixels: 300 at a scale of 2 becomes 150.
                const int px = static_cast<int>(p.x / k) + dx, py = static_cast<int>(p.y / k) + dy;
                // The box can reach past the window's edge, where the image has no pixel to read.
                if (px < 0 || py < 0 || px >= image.GetWidth() || py >= image.GetHeight()) continue;
                if (image.GetRed(px, py) < 100 && image.GetGreen(px, py) < 100) ++n;
            }
        return n;
    };
    // The plan's own lines may be dark here too, so the later counts are compared with this one
    // and not with zero.
    const int before = dark();
    document::TextLabelRecord label{"LABEL 26", x, y, 90.0, 0x000000, 8.0};
    ASSERT_TRUE(view->OnCalcMsg({document::kShowTextLabel, label}));
    const int shown = dark();
    EXPECT_GT(shown, before + 20);
    uitest::SaveWindowShot(view->GetWindow(), "WiredTextLabel");
    // Erased: drawn white, the window is as before.
    ASSERT_TRUE(view->OnCalcMsg({document::kEraseTextLabel, label}));
    // A few pixels of slack are allowed, but far fewer than the 20 that the label had to add.
    EXPECT_LE(dark(), before + 5);
}

}  // namespace
