// A printed plan page, drawn by the same layers as the screen.
//
// The page is laid out in tenths of a millimetre of paper from its top-left
// corner: W = paper width in mm x 10 by H = paper height in mm x 10. The plot
// window (a world rectangle) is mapped onto the whole page, its centre on the
// page's centre, north up, W / window width page units per world unit. The
// plan is drawn only inside the margins, each cut to whole millimetres; the
// paper outside them stays blank.
//
// One drawing path serves every output: DrawPageOn draws a page on a Cairo
// context whose user units are points (1/72 inch) from the paper's top-left
// corner, which is what a PDF page is; the page image (1 pixel per 0.1 mm)
// that the printer and the print preview receive is such a context too.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "planview/PlanLayers.h"
#include "planview/PlotWindow.h"
#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"

class CBrantlowDoc;

namespace planview {

inline constexpr double kPointsPerTenthMm = 72.0 / 254.0;

struct PlanPageLayout {
    double paperWidthMm = 0.0, paperHeightMm = 0.0;
    // The page in tenths of a millimetre.
    int width = 0, height = 0;
    // Margins in whole millimetres.
    int marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    // The area inside the margins, tenths of a millimetre from the top-left.
    int clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
    // World to tenths of a millimetre (Y down the page).
    Matrix3x2D transform;
    // False (with the reason) when the page cannot be laid out.
    bool ok = false;
    std::string error;

    // World to points on the paper.
    Matrix3x2D PointTransform() const;
};

// Lays out a page of the paper for the window. Fails for a paper or window
// without size and for margins that leave nothing to print.
PlanPageLayout MakePlanPageLayout(double paperWidthMm, double paperHeightMm,
                                  const PlotPageSettings& settings, const PlotWindowRect& window);

// What a plan page shows: the view's switches and surface.
struct PlanPageContent {
    // The design contours (Design Contours on): segments in world units,
    // index contours marked; drawn over the grids.
    struct Contour {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        bool major = false;
    };
    std::vector<Contour> designContours;
    PlanDisplayFlags flags;
    int currentSurface = 1;
    int textHeight = 12;
    void* view = nullptr;
    std::atomic<int>* abortDraw = nullptr;
};

// Draws a page on the canvas (user units are points from the paper's
// top-left corner). Answers false with a reason when the drawing failed.
using PageDrawer = std::function<bool(platform::Canvas& canvas, std::string& error)>;

// Draws on a Cairo context in points from the paper's top-left: the page is
// cleared to white and `draw` runs clipped to the rectangle (in points).
// False, with the reason, when the context fails or `draw` does.
bool DrawPageOn(cairo_t* cr, double widthPoints, double heightPoints, double clipX, double clipY,
                double clipWidth, double clipHeight, const PageDrawer& draw, std::string& error);

// The plan's layers 1 to 16 (the scene without the measuring overlays and
// the temporary lines) through the layout's transform. The screen caches of
// the job are marked stale before and after.
bool DrawPlanLayers(platform::Canvas& canvas, CBrantlowDoc& doc, const PlanPageLayout& layout,
                    const PlanPageContent& content, std::string& error);

// The plan page as an image of W x H pixels (one per 0.1 mm); null with the
// reason when it cannot be made or drawn.
std::unique_ptr<platform::ImageSurface> RenderPlanPageImage(CBrantlowDoc& doc,
                                                            const PlanPageLayout& layout,
                                                            const PlanPageContent& content,
                                                            std::string& error);
// Any page drawer into a page image of that layout's size (whole paper, not
// clipped to the margins when `wholePage`).
std::unique_ptr<platform::ImageSurface> RenderPageImage(const PlanPageLayout& layout,
                                                        bool wholePage, const PageDrawer& draw,
                                                        std::string& error);

// The plan page as a one-page PDF file of the paper's size (vector drawing).
bool PrintPlanToPdf(const std::string& path, CBrantlowDoc& doc, const PlanPageLayout& layout,
                    const PlanPageContent& content, std::string& error);
// Any page drawer as a one-page PDF of the layout's paper.
bool PrintPageToPdf(const std::string& path, const PlanPageLayout& layout, bool wholePage,
                    const PageDrawer& draw, std::string& error);

}  // namespace planview
