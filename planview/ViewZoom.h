// Zoom and pan of the plan view as pure operations on its world window.
//
// The view keeps a ViewZoomState (its world window, client size, whether a
// point database is open, the marked GPS position and its temporary lines)
// and calls these; the next drawing pass rebuilds the view transform from
// the window (BuildViewTransform).
#pragma once

#include <cstdint>

#include "planview/ScreenConversions.h"

class CTempLines;

namespace planview {

// Least and greatest X and Y of the job's points; an empty database answers
// (1e15, -1e15, 1e15, -1e15).
struct PointExtents {
    double minX = 1e15, maxX = -1e15, minY = 1e15, maxY = -1e15;
};

struct ViewZoomState {
    WorldWindow window;
    std::int32_t clientWidth = 0;  // pixels
    std::int32_t clientHeight = 0;
    bool pointsOpen = true;  // a document with an open point database
    double markedX = 1e15;   // the marked GPS position; 1e15 = none
    double markedY = 1e15;
    CTempLines* tempLines = nullptr;  // cleared when the GPS position is forgotten
};

}  // namespace planview

// Window = the points' extents (a side narrower than 0.001 widened by 500 each
// way); an empty job gets 0..1000 x 0..1000 and nothing more; otherwise the
// window is fitted to the client.
void ZoomExtents(planview::ViewZoomState& s, const planview::PointExtents& extents);

// Widens the window to the client's shape about its centre and adds 5 %.
// Nothing without open points or with a client of 1 pixel or less; an unset
// window is first zoomed to the extents.
void FitWindowToClient(planview::ViewZoomState& s, const planview::PointExtents& extents);

// Zoom about the window's centre; a factor above 1 zooms in. Factors below
// 0.001, above 100 or within 0.001 of 1 change nothing.
void ZoomByFactor(planview::ViewZoomState& s, double factor, const planview::PointExtents& extents);

// Zoom about the world point under the client pixel (x, y): that point stays
// under the cursor.
void ZoomAtPoint(planview::ViewZoomState& s, const planview::ViewConversion& conv, double factor,
                 float x, float y);

namespace planview {

// The factor of a mouse-wheel delta (120 per notch): 1.1^n in, 0.9^n out, n
// the whole notches; 1 below one notch.
double WheelZoomFactor(std::int16_t delta);

// Touch zoom: the gesture's first message sets the reference distance (and
// answers 1); later ones answer (reference + delta) / reference and move the
// reference on. A delta of 0 answers 1.
double GestureZoomFactor(bool begin, double delta, double& reference);

// Moves the window so that the world point under pixel `from` comes under
// pixel `to`. False (nothing done) when the pixels are equal. With
// forgetGps the marked GPS position is forgotten (touch pan); the
// middle-button pan keeps it.
bool PanByPixels(ViewZoomState& s, const ViewConversion& conv, ScreenPoint from, ScreenPoint to,
                 bool forgetGps);

}  // namespace planview

// The end of a zoom-window drag: when the release differs from the anchor in
// both x and y the window becomes the dragged rectangle; in every case it is
// then fitted to the client.
void ZoomToWindow(planview::ViewZoomState& s, const planview::ViewConversion& conv,
                  planview::ScreenPoint anchor, planview::ScreenPoint release,
                  const planview::PointExtents& extents);

namespace planview {

// Forgets a held GPS position (easting below 1e10) and clears the temporary
// lines that mark it. True when one was held.
bool ForgetGpsPosition(ViewZoomState& s);

}  // namespace planview
