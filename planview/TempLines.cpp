/*
 * Keeps a list of temporary marks in world coordinates and draws them over the plan, and
 * separately holds an off-screen image that can be filled, copied into and painted back. Add,
 * RemoveAt and Clear keep the list's parallel arrays in step; DrawTempLines reads the entries back
 * through GetAt, maps their points through the view transform and picks a shape by kind. The image
 * exists only after a successful Create, and until then filling and copying do nothing.
 */
#include "planview/TempLines.h"

#include <cmath>

// ----------------------------------------------------------------- CTempLines

void CTempLines::Add(double x1, double y1, double x2, double y2, std::uint32_t colour,
                     float opacity, std::uint32_t style, std::uint32_t flag, std::uint32_t kind)
{
    // Also refuses NaN: it stands for no position as much as 1e15 does.
    if (!(std::fabs(x1) <= 1e10) || !(std::fabs(y1) <= 1e10) || !(std::fabs(x2) <= 1e10) ||
        !(std::fabs(y2) <= 1e10))
        return;
    // These two kinds toggle: adding a line that is already there removes it, so drawing it twice
    // leaves nothing. Ends match when each coordinate differs by less than 0.001, and in the same
    // order: (0,0)-(10,0) does not cancel (10,0)-(0,0). Other kinds are stored even when they
    // repeat.
    if (kind == kWorldLine || kind == kPointerLine) {
        for (std::size_t i = 0; i < m_x1.size(); ++i) {
            if (std::fabs(m_x1[i] - x1) < 0.001 && std::fabs(m_y1[i] - y1) < 0.001 &&
                std::fabs(m_x2[i] - x2) < 0.001 && std::fabs(m_y2[i] - y2) < 0.001) {
                RemoveAt(i);
                return;
            }
        }
    }
    // One line is spread over nine arrays under the same index, so each array must grow here
    // together.
    m_x1.push_back(x1);
    m_y1.push_back(y1);
    m_x2.push_back(x2);
    m_y2.push_back(y2);
    m_colour.push_back(colour);
    m_opacity.push_back(opacity);
    m_style.push_back(style);
    m_flag.push_back(flag);
    m_kind.push_back(kind);
}

// Needs i below the count, as erasing at the end is undefined. Later lines move down by one and
// keep their order, so an index held from before may now mean another line.
void CTempLines::RemoveAt(std::size_t i)
{
    m_x1.erase(m_x1.begin() + i);
    m_y1.erase(m_y1.begin() + i);
    m_x2.erase(m_x2.begin() + i);
    m_y2.erase(m_y2.begin() + i);
    m_colour.erase(m_colour.begin() + i);
    m_opacity.erase(m_opacity.begin() + i);
    m_style.erase(m_style.begin() + i);
    m_flag.erase(m_flag.begin() + i);
    m_kind.erase(m_kind.begin() + i);
}

void CTempLines::Clear()
{
    m_x1.clear();
    m_y1.clear();
    m_x2.clear();
    m_y2.clear();
    m_colour.clear();
    m_opacity.clear();
    m_style.clear();
    m_flag.clear();
    m_kind.clear();
}

void CTempLines::GetAt(int index, double& x1, double& y1, double& x2, double& y2,
                       std::uint32_t& colour, float& opacity, std::uint32_t& style,
                       std::uint32_t& flag, std::uint32_t& kind) const
{
    // An index out of range gives fixed values, not an error, so a caller that must tell the
    // difference has to check GetCount first.
    if (index < 0 || index >= GetCount()) {
        x1 = y1 = x2 = y2 = 0.0;
        colour = 0;
        opacity = 255.0f;
        style = 0;
        flag = 1;
        kind = 0;
        return;
    }
    const auto i = static_cast<std::size_t>(index);
    x1 = m_x1[i];
    y1 = m_y1[i];
    x2 = m_x2[i];
    y2 = m_y2[i];
    colour = m_colour[i];
    opacity = m_opacity[i];
    style = m_style[i];
    flag = m_flag[i];
    kind = m_kind[i];
}

void DrawTempLines(platform::Canvas& canvas, const CTempLines& lines,
                   const Matrix3x2D& viewTransform)
{
    canvas.Save();
    canvas.SetDeviceMode(false);
    canvas.ResetTransform();  // points are mapped here, in DIPs
    const int n = lines.GetCount();
    for (int i = 0; i < n; ++i) {
        double x1, y1, x2, y2;
        std::uint32_t colour, style, flag, kind;
        float opacity;
        lines.GetAt(i, x1, y1, x2, y2, colour, opacity, style, flag, kind);
        // The mask drops the top byte of the stored colour; transparency comes from the separate
        // opacity value.
        const platform::Pen pen(colour & 0xFFFFFF, 1.0, opacity);
        switch (kind) {
        case CTempLines::kWorldLine:
        case CTempLines::kTriangleEdge: {
            const auto a = viewTransform.TransformPoint(x1, y1);
            const auto b = viewTransform.TransformPoint(x2, y2);
            canvas.DrawLine(a.x, a.y, b.x, b.y, pen);
            break;
        }
        // Only the second point is used; the first plays no part in the drawing, though Add still
        // checks it and compares it.
        case CTempLines::kPointerLine: {
            // The point is ringed, with short hairs pointing at it from
            // four sides, where it lies: a line from the window's corner
            // crossed the plan and pointed nowhere a user could tell.
            const auto b = viewTransform.TransformPoint(x2, y2);
            const platform::Pen marker(colour & 0xFFFFFF, 2.0, opacity);
            canvas.DrawCircle(b.x, b.y, CTempLines::kPointerRing, &marker, nullptr);
            static constexpr int kHairs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            const double r = CTempLines::kPointerRing;
            // Each hair runs from half the ring's radius to twice it, so it crosses the ring and
            // leaves the middle open: for a radius of 10 it would go from 5 to 20 off the point.
            for (const auto& hair : kHairs)
                canvas.DrawLine(b.x + hair[0] * r / 2, b.y + hair[1] * r / 2, b.x + hair[0] * r * 2,
                                b.y + hair[1] * r * 2, marker);
            break;
        }
        case CTempLines::kFilledRect: {
            const auto a = viewTransform.TransformPoint(x1, y1);
            const auto b = viewTransform.TransformPoint(x2, y2);
            const platform::Brush brush(colour & 0xFFFFFF, opacity);
            // Outline and fill are separate calls, with the fill last, so it also tints the inner
            // half of the outline.
            canvas.DrawRectangle(a.x, a.y, b.x, b.y, &pen, nullptr);
            canvas.DrawRectangle(a.x, a.y, b.x, b.y, nullptr, &brush);
            break;
        }
        // Add takes any kind, so an entry of another kind stays in the list but is not drawn.
        default:
            break;
        }
    }
    canvas.Restore();
}

// ------------------------------------------------------------------ CMyMemDC

bool CMyMemDC::Create(int width, int height, double scale)
{
    m_created = true;
    m_bitmap.reset();  // the old image goes before the new one is made
    m_width = width;
    m_height = height;
    auto bitmap = std::make_unique<platform::ImageSurface>(width, height, scale);
    // On failure m_bitmap stays null, the old image is already gone, and m_width and m_height hold
    // the size that was asked for.
    if (!bitmap->Ok()) return false;
    m_bitmap = std::move(bitmap);
    ClearWhite();
    return true;
}

void CMyMemDC::Fill(platform::Colour colour)
{
    if (m_bitmap) m_bitmap->Fill(colour);
}

void CMyMemDC::CopyFrom(const platform::ImageSurface& screen)
{
    if (m_bitmap) m_bitmap->CopyFrom(screen);
}

void CMyMemDC::CopyTo(platform::Canvas& canvas) const
{
    if (!m_bitmap) return;
    canvas.Save();
    // Without clip and transform the image lands whole at the canvas origin; Restore then gives
    // the caller's own settings back.
    canvas.ResetClip();
    canvas.ResetTransform();
    canvas.SetDeviceMode(false);
    canvas.DrawImage(*m_bitmap, 0.0, 0.0, m_bitmap->Width(), m_bitmap->Height());
    canvas.Restore();
}
