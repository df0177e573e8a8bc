// What the measuring tools draw over the plan: the polyline being entered,
// the section line, the length-and-grade readout, the area of the Area and
// Volume tool, the points picked by the points polygon, and text labels.
// Everything goes through the canvas, so the screen overlay, the scene
// cache and the tests draw alike.
#pragma once

#include <cstdint>
#include <string>

#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"

class CPointDatabase;

namespace planview {

class CPlanToolController;

// A text label on the plan.
struct PlanTextLabel {
    std::string name;
    // The text; a CR LF pair starts a new line.
    std::string text;
    // World position, used when the point number is below 1.
    double x = 0.0, y = 0.0;
    // When 1 or more the label stands at that point of the job.
    std::int32_t pointNumber = -1;
    // Degrees clockwise from north; 90 writes left to right.
    double angle = 90.0;
    std::string second = "0";
    std::uint32_t colour = 0;
    std::string face = "Arial";
    // Holds "Bold" and/or "Italic".
    std::string style;
    double size = 3.0;
    std::uint8_t flags[2] = {0, 0};
};

// Draws the label: its lines one line height apart across the text's
// direction. A point number that the job does not have draws nothing; the
// last line is drawn only within +-32000 pixels.
void DrawTextLabel(platform::Canvas& canvas, const Matrix3x2D& transform,
                   const CPointDatabase* points, const PlanTextLabel& label);

// The closed outline of the entered polyline (nothing with fewer than two
// vertices).
void DrawAreaOutline(platform::Canvas& canvas, const Matrix3x2D& transform,
                     const std::vector<double>& X, const std::vector<double>& Y);
// The entered polygon filled, with its area at the mean of its vertices.
void DrawAreaReadout(platform::Canvas& canvas, const Matrix3x2D& transform,
                     const std::vector<double>& X, const std::vector<double>& Y, int lengthUnit);

// The measure overlays of the tools' state (nothing for a null state).
void DrawMeasureOverlays(platform::Canvas& canvas, const Matrix3x2D& transform,
                         const CPlanToolController* tools, const CPointDatabase* points,
                         int lengthUnit);

}  // namespace planview
