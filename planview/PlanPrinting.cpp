/*
 * Lays out a plan page in tenths of a millimetre, draws it through the layer painters and delivers
 * it as an image or a PDF. A layout comes first, and its ok flag is tested before anything is
 * drawn from it. RenderPageImage and PrintPageToPdf each prepare a Cairo context in points and
 * hand it to DrawPageOn, which runs the page drawer inside a clip. The plan versions pass
 * DrawPlanLayers as that drawer. Failures come back as false or null, with the reason in the error
 * string.
 */
#include "planview/PlanPrinting.h"

#include <cairo.h>

#include <cmath>

#include "document/BrantlowDoc.h"
#include "planview/DrawingPass.h"

namespace planview {

namespace {

int WholeMm(double mm)
{
    // The cast cuts toward zero, so 12.7 gives 12 and 0.9 gives 0. Negative margins and NaN also
    // count as no margin.
    return std::isfinite(mm) && mm > 0.0 ? static_cast<int>(mm) : 0;
}

void MarkScreenCachesStale(CBrantlowDoc& doc)
{
    MarkTargetCachesStale(doc);
    doc.m_points.SetUnchanged(false);
}

bool ContextFailed(cairo_t* cr, std::string& error)
{
    // A Cairo context keeps its first error and ignores later drawing, so one look after a run of
    // calls covers them all.
    const cairo_status_t status = cairo_status(cr);
    if (status == CAIRO_STATUS_SUCCESS) return false;
    error = cairo_status_to_string(status);
    return true;
}

}  // namespace

Matrix3x2D PlanPageLayout::PointTransform() const
{
    // The left matrix is applied first: world to tenths of a millimetre, then tenths to points. A
    // position 2540 tenths across the page becomes 720 points.
    return Matrix3x2D::Multiply(transform,
                                Matrix3x2D::Scale(kPointsPerTenthMm, kPointsPerTenthMm, 0.0, 0.0));
}

PlanPageLayout MakePlanPageLayout(double paperWidthMm, double paperHeightMm,
                                  const PlotPageSettings& settings, const PlotWindowRect& window)
{
    PlanPageLayout p;
    p.paperWidthMm = paperWidthMm;
    p.paperHeightMm = paperHeightMm;
    // The test is written as a negated whole so that NaN, which fails every comparison, is refused
    // too.
    if (!(paperWidthMm >= 1.0 && paperHeightMm >= 1.0 && paperWidthMm < 3000.0 &&
          paperHeightMm < 3000.0)) {
        p.error = "The paper has no usable size.";
        return p;
    }
    if (!(std::isfinite(window.width) && std::isfinite(window.height) && window.width > 0.0 &&
          window.height > 0.0 && std::isfinite(window.x) && std::isfinite(window.y))) {
        p.error = "The plot window has no size.";
        return p;
    }
    p.width = static_cast<int>(std::lround(paperWidthMm * 10.0));
    p.height = static_cast<int>(std::lround(paperHeightMm * 10.0));
    p.marginLeft = WholeMm(settings.marginLeft);
    p.marginRight = WholeMm(settings.marginRight);
    p.marginTop = WholeMm(settings.marginTop);
    p.marginBottom = WholeMm(settings.marginBottom);
    p.clipX = p.marginLeft * 10;
    p.clipY = p.marginTop * 10;
    // For paper 210 mm wide with margins of 10 and 15 mm, the clip starts at 100 and is 2100 - 250
    // = 1850 wide.
    p.clipWidth = p.width - (p.marginLeft + p.marginRight) * 10;
    p.clipHeight = p.height - (p.marginTop + p.marginBottom) * 10;
    if (p.clipWidth <= 0 || p.clipHeight <= 0) {
        p.error = "The margins leave nothing of the page to print on.";
        return p;
    }
    const double W = p.width, H = p.height;
    const double cx = window.x + window.width / 2.0, cy = window.y + window.height / 2.0;
    // Only the window's width sets the scale. Its height just helps to place the centre, so a
    // window of other proportions than the paper shows more or less of the world up and down the
    // page.
    const double s = W / window.width;
    // The window's centre is moved to the page's centre, then scaled about it, with -s turning
    // world Y up into page Y down. With W = 2100 and a window from x = 0 to 100, s is 21, and
    // world x 60 goes to 1060 and then to 1050 + 21 * 10 = 1260.
    p.transform = Matrix3x2D::Multiply(Matrix3x2D::Translation(W / 2.0 - cx, H / 2.0 - cy),
                                       Matrix3x2D::Scale(s, -s, W / 2.0, H / 2.0));
    p.ok = true;
    return p;
}

bool DrawPageOn(cairo_t* cr, double widthPoints, double heightPoints, double clipX, double clipY,
                double clipWidth, double clipHeight, const PageDrawer& draw, std::string& error)
{
    if (!cr) {
        error = "There is no page to draw on.";
        return false;
    }
    if (ContextFailed(cr, error)) return false;
    // The save and the restore below keep the clip from reaching the caller's later drawing.
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_rectangle(cr, 0.0, 0.0, widthPoints, heightPoints);
    // The white must be laid before the clip is set, or the margins would stay unpainted.
    cairo_fill(cr);
    cairo_rectangle(cr, clipX, clipY, clipWidth, clipHeight);
    cairo_clip(cr);
    bool ok = true;
    {
        // The inner block ends the canvas before cairo_restore, while the state it was made in
        // still holds.
        platform::Canvas canvas(cr, widthPoints, heightPoints);
        if (!canvas.Ok()) {
            error = canvas.Error();
            ok = false;
        } else if (draw) {
            // An empty drawer never gets here and leaves a blank white page, which counts as
            // success.
            ok = draw(canvas, error);
            if (ok && !canvas.Ok()) {
                error = canvas.Error();
                ok = false;
            }
        }
    }
    cairo_restore(cr);
    // Asked only while ok still holds, so an earlier and more exact reason is not overwritten.
    if (ok && ContextFailed(cr, error)) ok = false;
    return ok;
}

namespace {

// Index contours 0.2 mm wide in black, the others 0.1 mm in grey.
void DrawDesignContours(platform::Canvas& canvas, const Matrix3x2D& transform,
                        const std::vector<PlanPageContent::Contour>& contours)
{
    // Pen widths are in points like the canvas: two tenths of a millimetre are about 0.57 points.
    const platform::Pen major(0x000000, 2 * kPointsPerTenthMm);
    const platform::Pen minor(0x808080, 1 * kPointsPerTenthMm);
    for (const PlanPageContent::Contour& c : contours) {
        const auto a = transform.TransformPointD(c.x1, c.y1);
        const auto b = transform.TransformPointD(c.x2, c.y2);
        canvas.DrawLine(a.x, a.y, b.x, b.y, c.major ? major : minor);
    }
}

}  // namespace

bool DrawPlanLayers(platform::Canvas& canvas, CBrantlowDoc& doc, const PlanPageLayout& layout,
                    const PlanPageContent& content, std::string& error)
{
    if (!layout.ok) {
        error = layout.error;
        return false;
    }
    // Caches made for the screen's transform must not be reused for the page's.
    MarkScreenCachesStale(doc);
    if (content.flags.showContours) PrepareContoursFor(doc, content.currentSurface);
    ViewConversion conversion;
    conversion.transform = layout.PointTransform();
    // The layers see a flag of the page's own (they clear what they see);
    // the caller's flag (Esc) is looked at between layers, so a page stops
    // after the layer during which it was set.
    std::atomic<int> pageAbort{0};
    // The values follow the member order of PlanLayerContext, so a member added in the middle
    // there must be added here too. The bare true is the printing flag, and drewFixedToWindow
    // keeps its default.
    PlanLayerContext context{canvas,
                             doc,
                             conversion,
                             layout.width * kPointsPerTenthMm,
                             layout.height * kPointsPerTenthMm,
                             content.currentSurface,
                             content.flags,
                             true,
                             &pageAbort,
                             content.textHeight,
                             content.view};
    auto requested = [&] {
        return content.abortDraw && content.abortDraw->load(std::memory_order_relaxed) != 0;
    };
    const int kind = CurrentModelKind(doc);
    bool aborted = false;
    for (int i = 1; i <= kPlanLayerCount && !aborted; ++i) {
        const auto layer = static_cast<PlanLayer>(i);
        if (layer == PlanLayer::MeasureOverlays || layer == PlanLayer::TempLines) continue;
        // Design contours have no layer number. They are drawn on reaching Tributaries, before the
        // test of whether that layer is enabled, so they appear even when tributaries are switched
        // off.
        if (layer == PlanLayer::Tributaries && !content.designContours.empty()) {
            if (requested()) {
                aborted = true;
                break;
            }
            DrawDesignContours(canvas, conversion.transform, content.designContours);
        }
        if (!SceneLayerEnabled(layer, context.flags, kind)) continue;
        if (requested()) {
            aborted = true;
            break;
        }
        // The answer is ignored because a layer without a painter is no failure.
        PaintLayer(layer, context);
    }
    // Catches a flag set during the last layer drawn, after which the loop does not look again.
    aborted = aborted || requested();
    // Done ahead of the error returns, so that an interrupted page also leaves no page geometry
    // for the next screen pass.
    MarkScreenCachesStale(doc);
    if (aborted) {
        error = "The drawing of the page was interrupted.";
        return false;
    }
    if (!canvas.Ok()) {
        error = canvas.Error();
        return false;
    }
    return true;
}

std::unique_ptr<platform::ImageSurface> RenderPageImage(const PlanPageLayout& layout,
                                                        bool wholePage, const PageDrawer& draw,
                                                        std::string& error)
{
    if (!layout.ok) {
        error = layout.error;
        return nullptr;
    }
    auto image = std::make_unique<platform::ImageSurface>(layout.width, layout.height, 1.0);
    if (!image->Ok()) {
        error = "The page image of " + std::to_string(layout.width) + " x " +
                std::to_string(layout.height) + " pixels cannot be made: " + image->Error();
        return nullptr;
    }
    cairo_t* cr = cairo_create(image->Handle());
    // The image has one pixel per tenth of a millimetre, so this scale makes the user unit a
    // point, as on a PDF page. 595.28 points then cover 2100 pixels.
    cairo_scale(cr, 1.0 / kPointsPerTenthMm, 1.0 / kPointsPerTenthMm);
    const double k = kPointsPerTenthMm;
    const bool ok = wholePage ? DrawPageOn(cr, layout.width * k, layout.height * k, 0.0, 0.0,
                                           layout.width * k, layout.height * k, draw, error)
                              : DrawPageOn(cr, layout.width * k, layout.height * k,
                                           layout.clipX * k, layout.clipY * k, layout.clipWidth * k,
                                           layout.clipHeight * k, draw, error);
    cairo_destroy(cr);
    // Completes pending drawing before the caller reads the pixels.
    cairo_surface_flush(image->Handle());
    if (!ok) return nullptr;
    return image;
}

std::unique_ptr<platform::ImageSurface> RenderPlanPageImage(CBrantlowDoc& doc,
                                                            const PlanPageLayout& layout,
                                                            const PlanPageContent& content,
                                                            std::string& error)
{
    // Capturing by reference is enough, since the drawer runs before this call returns.
    return RenderPageImage(
        layout, false,
        [&](platform::Canvas& canvas, std::string& e) {
            return DrawPlanLayers(canvas, doc, layout, content, e);
        },
        error);
}

bool PrintPageToPdf(const std::string& path, const PlanPageLayout& layout, bool wholePage,
                    const PageDrawer& draw, std::string& error)
{
    if (!layout.ok) {
        error = layout.error;
        return false;
    }
    auto pdf =
        platform::PdfDocument::FromMillimetres(path, layout.paperWidthMm, layout.paperHeightMm);
    if (!pdf || !pdf->Ok()) {
        error = pdf ? pdf->Error() : "The PDF file cannot be made.";
        return false;
    }
    cairo_t* cr = cairo_create(pdf->Handle());
    const double k = kPointsPerTenthMm;
    // The page size comes from the PDF itself and the clip from the layout, whose size was rounded
    // to whole tenths.
    const bool ok =
        wholePage ? DrawPageOn(cr, pdf->Width(), pdf->Height(), 0.0, 0.0, pdf->Width(),
                               pdf->Height(), draw, error)
                  : DrawPageOn(cr, pdf->Width(), pdf->Height(), layout.clipX * k, layout.clipY * k,
                               layout.clipWidth * k, layout.clipHeight * k, draw, error);
    cairo_destroy(cr);
    if (!ok) return false;
    // Finishing can fail even after all drawing succeeded, so its result decides too.
    if (!pdf->Finish()) {
        error = pdf->Error();
        return false;
    }
    return true;
}

bool PrintPlanToPdf(const std::string& path, CBrantlowDoc& doc, const PlanPageLayout& layout,
                    const PlanPageContent& content, std::string& error)
{
    return PrintPageToPdf(
        path, layout, false,
        [&](platform::Canvas& canvas, std::string& e) {
            return DrawPlanLayers(canvas, doc, layout, content, e);
        },
        error);
}

}  // namespace planview
