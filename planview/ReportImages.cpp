/*
 * Draws a window of the plan into a page-shaped image and saves pictures to temporary files.
 * RenderPlanToPng has RenderPlanToImage draw the scene, then takes a file from NewPrivateTempFile
 * and writes to it; SaveScreenshotJpeg does the same with a picture that already exists. Failures
 * come back as a null, empty or false result with a message in `error`, and a path is handed out
 * only once its file has been written.
 */
#include "planview/ReportImages.h"

#include <cairo.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "document/BrantlowDoc.h"
#include "planview/DrawingPass.h"
#include "platform/Shell.h"

namespace planview {

std::string NewPrivateTempFile(const std::string& stem, const std::string& suffix,
                               std::string& error)
{
    const std::string folder = platform::PrivateTempFolder();
    if (folder.empty()) {
        error = "Problem getting temporary path name";
        return {};
    }
    // The folder is joined as it stands, so it must already end in a separator.
    std::string pattern = folder + stem + "-XXXXXX" + suffix;
    // mkstemps writes the chosen name over the X's, so it needs a writable buffer with a closing
    // zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        error = "Cannot make a temporary file in " + folder + ": " + std::strerror(errno);
        return {};
    }
    ::close(fd);
    // The empty file now exists and belongs to the caller, who must remove it if it is not used.
    return std::string(name.data());
}

Matrix3x2D ReportImageTransform(const WorldWindow& window, bool landscape)
{
    const double W = landscape ? kReportImageLong : kReportImageShort;
    const double H = landscape ? kReportImageShort : kReportImageLong;
    const double cx = (window.xmin + window.xmax) / 2.0, cy = (window.ymin + window.ymax) / 2.0;
    // World units per pixel along the page's long side. The extent along the short side follows
    // from the page's shape, not from the window.
    const double u = landscape ? (window.xmax - window.xmin) / W : (window.ymax - window.ymin) / H;
    // The window's centre moves to the image's centre and the scaling is done about that point,
    // with y negated because image rows run downwards. At u = 2 a point 100 units north of the
    // centre lands 50 pixels above it.
    return Matrix3x2D::Multiply(Matrix3x2D::Translation(W / 2.0 - cx, H / 2.0 - cy),
                                Matrix3x2D::Scale(1.0 / u, -1.0 / u, W / 2.0, H / 2.0));
}

std::unique_ptr<platform::ImageSurface> RenderPlanToImage(CBrantlowDoc& doc,
                                                          const WorldWindow& window, bool landscape,
                                                          const PlanPageContent& content,
                                                          std::string& error)
{
    const double span = landscape ? window.xmax - window.xmin : window.ymax - window.ymin;
    // This is the span that ReportImageTransform divides by, so zero and NaN must be stopped here.
    if (window.IsUnset() || !std::isfinite(span) || span <= 0.0) {
        error = "The plan has no window to draw.";
        return nullptr;
    }
    const int W = landscape ? kReportImageLong : kReportImageShort;
    const int H = landscape ? kReportImageShort : kReportImageLong;
    auto image = std::make_unique<platform::ImageSurface>(W, H, 1.0);
    if (!image->Ok()) {
        error = "The report image cannot be made: " + image->Error();
        return nullptr;
    }
    {
        // The inner block ends the canvas before the image is flushed and returned.
        platform::Canvas canvas(*image);
        canvas.Clear(0xFFFFFF);
        MarkTargetCachesStale(doc);
        // Makes the point layer read its positions and mark points again for this image.
        doc.m_points.SetUnchanged(false);
        if (content.flags.showContours) PrepareContoursFor(doc, content.currentSurface);
        ViewConversion conversion;
        conversion.transform = ReportImageTransform(window, landscape);
        // Stays 0, so the pass runs to its end when the caller gives no flag of its own.
        std::atomic<int> localAbort{0};
        PlanLayerContext context{canvas,
                                 doc,
                                 conversion,
                                 static_cast<double>(W),
                                 static_cast<double>(H),
                                 content.currentSurface,
                                 content.flags,
                                 true,
                                 content.abortDraw ? content.abortDraw : &localAbort,
                                 content.textHeight,
                                 content.view};
        DrawScene(context, CurrentModelKind(doc), false);
        // Repeated before the error check, so that even after a failed drawing the next pass does
        // not take up what this one left in the caches.
        MarkTargetCachesStale(doc);
        doc.m_points.SetUnchanged(false);
        if (!canvas.Ok()) {
            error = "The report image could not be drawn: " + canvas.Error();
            return nullptr;
        }
    }
    // Completes any pending cairo drawing before the pixels are read.
    cairo_surface_flush(image->Handle());
    return image;
}

bool RenderPlanToPng(CBrantlowDoc& doc, const WorldWindow& window, bool landscape,
                     const PlanPageContent& content, std::string& path, std::string& error)
{
    path.clear();
    auto image = RenderPlanToImage(doc, window, landscape, content, error);
    if (!image) return false;
    const std::string file = NewPrivateTempFile("screenshot", ".png", error);
    if (file.empty()) return false;
    if (!image->WritePng(file, &error)) {
        // The file was already created along with its name, so a failed write must remove it.
        std::remove(file.c_str());
        return false;
    }
    path = file;
    return true;
}

bool SaveScreenshotJpeg(const platform::ImageSurface& scene, std::string& path, std::string& error)
{
    // Emptied first so that no failure leaves the caller with an old path.
    path.clear();
    if (!scene.Ok()) {
        error = "The view has no picture to save.";
        return false;
    }
    const std::string file = NewPrivateTempFile("screenshot", ".jpeg", error);
    if (file.empty()) return false;
    if (!scene.WriteJpeg(file, 90, &error)) {
        std::remove(file.c_str());
        return false;
    }
    path = file;
    return true;
}

}  // namespace planview
