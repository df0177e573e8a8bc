// Separate straight lines of one pen drawn as one shape, handed over in
// parts (pairs of end points, as Canvas::DrawSegments takes them, through the
// canvas transform of when each part is added): where lines overlap, their
// colour is laid once, as one stroke of them all would lay it.
//
// On raster targets (image surfaces, windows) whose matrix only moves and
// scales, a solid butt-ended pen's lines are sampled here (SegmentCoverage)
// and laid on the target in one pass when the shape is finished: millions of
// lines cost a fraction of what Cairo's stroker needs for them. Elsewhere (PDF
// pages, turned contexts, dashed or capped pens) each part is stroked by
// DrawSegments as it is added.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/Canvas.h"

namespace platform {

class SegmentCoverage;

class SegmentShape {
public:
    SegmentShape(Canvas& canvas, const Pen& pen);
    ~SegmentShape();  // lays what was added
    SegmentShape(const SegmentShape&) = delete;
    SegmentShape& operator=(const SegmentShape&) = delete;

    void Add(const std::vector<CanvasPoint>& endPoints);
    void Add(const CanvasPoint* endPoints, std::size_t count);
    // Lays the lines added so far on the target; later parts make a shape
    // of their own.
    void Finish();
    // Whether the lines are sampled here (else they are stroked).
    bool Sampled() const { return m_coverage != nullptr; }

private:
    void Start();
    void Lay();

    Canvas& m_canvas;
    Pen m_pen;
    std::unique_ptr<SegmentCoverage> m_coverage;
    // User units to the sampler's pixels.
    double m_scaleX = 1.0, m_scaleY = 1.0, m_offsetX = 0.0, m_offsetY = 0.0;
    double m_deviceScale = 1.0;
    // The sampler's pixel (0, 0) in device pixels, and its size.
    int m_originX = 0, m_originY = 0, m_pixelWidth = 0, m_pixelHeight = 0;
};

}  // namespace platform
