// Temporary overlay lines of the plan view and its back buffer.
//
// CTempLines holds the rubber bands, markers, plot-window outline and
// rainfall cells drawn over the plan in every pass until cleared, in world
// coordinates so that they follow zoom and pan. CMyMemDC is the back buffer:
// an image of the client area that panning, the rainfall repaint and the
// page drawing copy to and from.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"

class CTempLines {
public:
    enum Kind : std::uint32_t {
        kWorldLine = 0,     // (x1, y1) to (x2, y2)
        kPointerLine = 1,   // a marker at (x2, y2): a ring with hairs pointing at it
        kFilledRect = 2,    // corners (x1, y1) and (x2, y2), outlined and filled
        kTriangleEdge = 3,  // an edge of a selected triangle, drawn as a world line
    };

    // The radius of the pointer marker's ring, in DIPs; its hairs reach
    // twice as far from the point.
    static constexpr double kPointerRing = 8.0;

    CTempLines() = default;

    // Adds a line. Coordinates beyond 1e10 in size (no position) are ignored.
    // A new kind 0 or 1 line that matches an existing entry of any kind within
    // 0.001 in all four coordinates removes that entry instead: those lines
    // toggle.
    void Add(double x1, double y1, double x2, double y2, std::uint32_t colour, float opacity,
             std::uint32_t style, std::uint32_t flag, std::uint32_t kind);
    void Clear();
    int GetCount() const { return static_cast<int>(m_x1.size()); }
    // The entry at the index; outside the list 0, 0, 0, 0, colour 0,
    // opacity 255, style 0, flag 1, kind 0.
    void GetAt(int index, double& x1, double& y1, double& x2, double& y2, std::uint32_t& colour,
               float& opacity, std::uint32_t& style, std::uint32_t& flag,
               std::uint32_t& kind) const;

private:
    void RemoveAt(std::size_t i);

    std::vector<double> m_x1, m_y1, m_x2, m_y2;
    std::vector<std::uint32_t> m_colour;
    std::vector<float> m_opacity;
    std::vector<std::uint32_t> m_style, m_flag, m_kind;
};

// Draws every temporary line in order through the view transform, 1 DIP wide,
// in its colour and opacity. Kinds other than 0-3 are not drawn.
void DrawTempLines(platform::Canvas& canvas, const CTempLines& lines,
                   const Matrix3x2D& viewTransform);

// The back buffer: an ARGB32 image of the client area.
class CMyMemDC {
public:
    CMyMemDC() = default;

    // (Re)creates the buffer at width x height user units and the given
    // scale, cleared to white. False when the image cannot be made; the
    // buffer then has no image and the other operations do nothing.
    bool Create(int width, int height, double scale = 1.0);
    void Fill(platform::Colour colour);
    void ClearWhite() { Fill(0xFFFFFF); }
    // Copies the picture of the window (its scene image) into the buffer.
    void CopyFrom(const platform::ImageSurface& screen);
    // Copies the buffer onto a canvas at its top-left corner, pixel for pixel.
    void CopyTo(platform::Canvas& canvas) const;

    bool IsCreated() const { return m_created; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    platform::ImageSurface* Surface() const { return m_bitmap.get(); }

private:
    bool m_created = false;
    std::unique_ptr<platform::ImageSurface> m_bitmap;
    int m_width = 0, m_height = 0;
};
