// How a pan or zoom reuses the cached scene instead of drawing the job again.
//
// The cached scene was drawn with one world-to-DIP transform; the view now
// shows another. When the two differ by a move of whole pixels (a pan), the
// cache is moved and only the strips that come into view are drawn, with a
// border along the window's edges where the layers' culling (labels drawn
// right of and below their point, discs about it) may differ. When the
// scale differs (a zoom), the cache is shown scaled at once and the scene is
// drawn afresh a moment later.
#pragma once

#include <vector>

#include "planview/ScreenConversions.h"

namespace planview {

enum class SceneReuse {
    None,   // draw the scene afresh
    Shift,  // move the cache by whole pixels and draw the strips
    Scale,  // show the cache scaled now, draw afresh after
};

struct SceneReusePlan {
    SceneReuse kind = SceneReuse::None;
    // Shift: the move in device pixels (right and down positive).
    int dx = 0, dy = 0;
    // Scale: cached pixel p shows at p * scale + (offsetX, offsetY).
    double scale = 1.0, offsetX = 0.0, offsetY = 0.0;
};

// How the scene cached with `cached` can show the view of `now` on a target
// of pixelWidth x pixelHeight device pixels (deviceScale pixels a DIP).
SceneReusePlan PlanSceneReuse(const Matrix3x2D& cached, const Matrix3x2D& now, double deviceScale,
                              int pixelWidth, int pixelHeight);

// A rectangle of device pixels [x0, x1) x [y0, y1).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    bool operator==(const PixelRect&) const = default;
};

// How far, in device pixels, what a layer draws for an item may reach past
// the window's edge on which the item is culled: `edge` on every side, and
// `right` and `down` more where the item's anchor is left or above of what
// it draws (point labels).
struct CullReach {
    int edge = 0;
    int right = 0;
    int down = 0;
};

// The rectangles to draw afresh after the cache was moved by (dx, dy): the
// strips that came into view, widened by the reach, and the borders along
// the edges where items culled by their anchor may have left ink in the
// cache or may now reach into it. They do not overlap. Nothing when the
// cache was not moved.
std::vector<PixelRect> StripsToRedraw(int dx, int dy, int width, int height,
                                      const CullReach& reach);

// The scene a pan reuses is good only while it is as the job is: these are
// what a full redraw wrote and what the next paint compares.
struct SceneStamp {
    bool valid = false;
    Matrix3x2D transform;
    double deviceScale = 1.0;
    // A layer drew something fixed to the window (a legend).
    bool fixedToWindow = false;
    // The display switches and the job's state the scene was drawn with.
    int labelMode = 0;
    unsigned switches = 0;
    int currentSurface = 0;
    long long points = -1;
    const void* model = nullptr;
    long long triangles = -1;
    int modelNumber = 0;

    // Whether a scene of this stamp shows what one of `other` would (all but
    // the transform and fixedToWindow).
    bool SameJobState(const SceneStamp& other) const
    {
        return valid && other.valid && labelMode == other.labelMode && switches == other.switches &&
               currentSurface == other.currentSurface && points == other.points &&
               model == other.model && triangles == other.triangles &&
               modelNumber == other.modelNumber && deviceScale == other.deviceScale;
    }
};

}  // namespace planview
