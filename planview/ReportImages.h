// Pictures of the plan for the PDF reports, written as image files into the
// program's private temporary folder (only this user can enter it), each
// under a new unique name.
//
// The screenshot is the view's cached scene of its last full redraw, as
// JPEG. The plan render draws layers 1 to 16 afresh into an A4-shaped image
// of 2970 x 2100 pixels (landscape) or 2100 x 2970 (portrait) on white: the
// world window's width fills the page width in landscape and its height the
// page height in portrait, centred, without margin.
#pragma once

#include <memory>
#include <string>

#include "planview/PlanPrinting.h"

namespace planview {

inline constexpr int kReportImageLong = 2970;
inline constexpr int kReportImageShort = 2100;

// The transform of the report page for the window.
Matrix3x2D ReportImageTransform(const WorldWindow& window, bool landscape);

// The plan drawn into the report page; null with the reason when the window
// is unset or empty or the image cannot be made.
std::unique_ptr<platform::ImageSurface> RenderPlanToImage(CBrantlowDoc& doc,
                                                          const WorldWindow& window, bool landscape,
                                                          const PlanPageContent& content,
                                                          std::string& error);

// RenderPlanToImage written as a PNG file of the private temporary folder;
// `path` is the file written. False with the reason otherwise (no file is
// left behind).
bool RenderPlanToPng(CBrantlowDoc& doc, const WorldWindow& window, bool landscape,
                     const PlanPageContent& content, std::string& path, std::string& error);

// The cached scene as a JPEG file of the private temporary folder.
bool SaveScreenshotJpeg(const platform::ImageSurface& scene, std::string& path, std::string& error);

// A new empty file of the private temporary folder named
// <stem>-XXXXXX<suffix>; empty with the reason when it cannot be made.
std::string NewPrivateTempFile(const std::string& stem, const std::string& suffix,
                               std::string& error);

}  // namespace planview
