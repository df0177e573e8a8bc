// One drawing interface for the screen, the scene cache and back buffer,
// printed pages and report images.
//
// A Canvas draws on a Cairo context: the view's paint context (wrapped), an
// ImageSurface (ARGB32, with a scale factor for high-DPI screens) or a page
// of a PdfDocument. Engine drawing code takes a Canvas, so it runs offscreen
// in tests exactly as it runs on the screen.
//
// Coordinates. A point passes through the canvas transform (CanvasTransform,
// row vectors like the view's world-to-screen matrix) into user units: DIPs
// on the screen and on image surfaces (an image surface with scale factor s
// has s pixels per user unit), points (1/72 inch) on PDF pages. Stroke
// widths, dash lengths, text sizes and image sizes are always in user units;
// the transform moves and scales positions only. In device mode the
// transform is bypassed and coordinates are the target's own pixels.
//
// Every coordinate is transformed and clipped in double precision against a
// guard rectangle a little larger than the target before Cairo sees it, so a
// line from far outside the window is drawn where it crosses the window and
// huge or non-finite values never reach Cairo (whose fixed-point coordinates
// and error state would otherwise lose the drawing).
//
// Arcs have one direction convention: ArcDirection names the turn as seen on
// the output. Clockwise is clockwise on the screen and on paper whatever the
// transform, so a world arc that turns clockwise (Y up) is passed as
// Clockwise through a Y-flipping view transform and still looks clockwise.
//
// Colours are COLORREF words, 0x00BBGGRR (red in the low byte).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform {

using Colour = std::uint32_t;  // 0x00BBGGRR

inline constexpr Colour MakeColour(int r, int g, int b)
{
    return static_cast<Colour>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline constexpr int ColourRed(Colour c)
{
    return static_cast<int>(c & 0xFF);
}
inline constexpr int ColourGreen(Colour c)
{
    return static_cast<int>((c >> 8) & 0xFF);
}
inline constexpr int ColourBlue(Colour c)
{
    return static_cast<int>((c >> 16) & 0xFF);
}

struct CanvasPoint {
    double x = 0.0;
    double y = 0.0;
};

// Affine map of row vectors: (x, y) -> (x m11 + y m21 + dx, x m12 + y m22 + dy).
struct CanvasTransform {
    double m11 = 1.0, m12 = 0.0, m21 = 0.0, m22 = 1.0, dx = 0.0, dy = 0.0;

    CanvasPoint Apply(double x, double y) const
    {
        return {x * m11 + y * m21 + dx, x * m12 + y * m22 + dy};
    }
    double Determinant() const { return m11 * m22 - m21 * m12; }
};

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
enum class ArcDirection { Clockwise, CounterClockwise };
enum class FillRule { EvenOdd, Winding };

struct Pen {
    Colour colour = 0;
    double width = 1.0;          // user units; 0 or less draws nothing
    double opacity = 1.0;        // 0..1
    std::vector<double> dashes;  // on/off lengths in user units; empty = solid
    double dashOffset = 0.0;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;

    Pen() = default;
    Pen(Colour c, double w, double a = 1.0) : colour(c), width(w), opacity(a) {}
};

struct Brush {
    Colour colour = 0;
    double opacity = 1.0;

    Brush() = default;
    Brush(Colour c, double a = 1.0) : colour(c), opacity(a) {}
};

struct Font {
    std::string family = "Verdana";  // resolved through fontconfig
    double size = 12.0;              // user units (pixels on screen, points on PDF)
    int weight = 400;                // 100..900, 400 normal, 700 bold
    bool italic = false;

    Font() = default;
    Font(std::string f, double s, int w = 400, bool i = false)
        : family(std::move(f)), size(s), weight(w), italic(i)
    {
    }
    // A font given in typographic points for a target of the given
    // resolution (96 for DIPs, 72 for PDF points).
    static Font FromPoints(std::string family, double points, double unitsPerInch = 96.0)
    {
        return Font(std::move(family), points * unitsPerInch / 72.0);
    }
};

// Where the text's anchor point lies on its layout box.
enum class TextAlign { Left, Centre, Right };
enum class TextBaseline { Top, Middle, Baseline, Bottom };

struct TextExtents {
    double width = 0.0;   // logical advance of the laid-out text
    double height = 0.0;  // logical line height (ascent + descent, times lines)
    double ascent = 0.0;  // top of the box to the first baseline
    double inkLeft = 0.0, inkTop = 0.0, inkWidth = 0.0, inkHeight = 0.0;  // ink box
};

// A path of straight and circular pieces in canvas coordinates.
class CanvasPath {
public:
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    // A circular arc from the current point to (ex, ey) about (cx, cy),
    // turning as given. The radius is that of the current point; when the end
    // lies at another distance the arc blends the radius from start to end.
    void ArcTo(double cx, double cy, double ex, double ey, ArcDirection dir);
    void Close();
    bool Empty() const { return m_figures.empty(); }
    void Clear() { m_figures.clear(); }

    struct Piece {
        bool arc = false;
        double x = 0.0, y = 0.0;    // end point
        double cx = 0.0, cy = 0.0;  // arc centre
        ArcDirection dir = ArcDirection::Clockwise;
    };
    struct Figure {
        double x0 = 0.0, y0 = 0.0;
        std::vector<Piece> pieces;
        bool closed = false;
    };
    const std::vector<Figure>& Figures() const { return m_figures; }

private:
    std::vector<Figure> m_figures;
};

class ImageSurface;
class PdfDocument;

class Canvas {
public:
    // Wraps a context handed over by the screen (its current matrix is the
    // base of all drawing); width and height are the visible area in the
    // context's user units. The context is referenced, not taken over.
    Canvas(cairo_t* cr, double width, double height, double deviceScale = 1.0);
    // Draws on an image surface (user units are the surface's DIPs).
    explicit Canvas(ImageSurface& surface);
    // Draws on the current page of a PDF document (user units are points).
    explicit Canvas(PdfDocument& document);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // False when the Cairo context is in an error state; drawing then does
    // nothing. Error() names the failure.
    bool Ok() const;
    std::string Error() const;

    double Width() const { return m_width; }
    double Height() const { return m_height; }
    double DeviceScale() const { return m_scale; }

    // State: the transform, device mode and clip are saved and restored.
    void Save();
    void Restore();
    void SetTransform(const CanvasTransform& t);
    const CanvasTransform& Transform() const { return m_transform; }
    void ResetTransform() { SetTransform(CanvasTransform{}); }
    // In device mode coordinates are target pixels and the transform is not used.
    void SetDeviceMode(bool on) { m_deviceMode = on; }
    bool DeviceMode() const { return m_deviceMode; }
    // Canvas coordinates -> user units (double, not clipped).
    CanvasPoint ToUser(double x, double y) const;

    // Clipping, in canvas coordinates, intersected with the current clip.
    void ClipRect(double x1, double y1, double x2, double y2);
    void ClipPolygon(const std::vector<CanvasPoint>& points);
    // Back to the clip the context had when the canvas was made (a window's
    // context comes clipped to the window: that clip always stays).
    void ResetClip();
    // The box of what can be drawn on now (the clip, within the target), in
    // user units (before the canvas transform). False when it is not known.
    bool ClipExtents(double& x1, double& y1, double& x2, double& y2) const;

    // Fills the whole target (ignoring clip and transform; within the clip
    // the context came with).
    void Clear(Colour colour, double opacity = 1.0);

    void DrawLine(double x1, double y1, double x2, double y2, const Pen& pen);
    // Separate lines in one stroke: points 0-1, 2-3, ... (an odd last point is
    // left out). Much cheaper than one DrawLine per line for long lists.
    void DrawSegments(const std::vector<CanvasPoint>& endPoints, const Pen& pen);
    void DrawPolyline(const std::vector<CanvasPoint>& points, const Pen& pen);
    // Outline with the pen (when given) and fill with the brush (when given).
    void DrawPolygon(const std::vector<CanvasPoint>& points, const Pen* pen, const Brush* brush,
                     FillRule rule = FillRule::EvenOdd);
    void DrawRectangle(double x1, double y1, double x2, double y2, const Pen* pen,
                       const Brush* brush);
    void DrawEllipse(double cx, double cy, double rx, double ry, const Pen* pen,
                     const Brush* brush);
    void DrawCircle(double cx, double cy, double r, const Pen* pen, const Brush* brush)
    {
        DrawEllipse(cx, cy, r, r, pen, brush);
    }
    // Arc about (cx, cy) from the start point to the end point.
    void DrawArc(double cx, double cy, double sx, double sy, double ex, double ey, ArcDirection dir,
                 const Pen& pen);
    void StrokePath(const CanvasPath& path, const Pen& pen);
    void FillPath(const CanvasPath& path, const Brush& brush, FillRule rule = FillRule::EvenOdd);

    // Text (UTF-8, may hold several lines). The anchor (x, y) is transformed;
    // the text itself is not scaled. angleDegrees turns it counter-clockwise
    // as seen, about the anchor.
    void DrawText(double x, double y, const std::string& text, const Font& font, Colour colour,
                  double angleDegrees = 0.0, TextAlign align = TextAlign::Left,
                  TextBaseline baseline = TextBaseline::Top, double opacity = 1.0);
    TextExtents MeasureText(const std::string& text, const Font& font);

    // Images, drawn into the rectangle with top-left (x, y) (transformed) and
    // the size w x h in user units, turned counter-clockwise as seen by
    // angleDegrees about the rectangle's centre.
    void DrawImage(cairo_surface_t* image, double x, double y, double w, double h,
                   double opacity = 1.0, double angleDegrees = 0.0);
    void DrawImage(const ImageSurface& image, double x, double y, double w, double h,
                   double opacity = 1.0, double angleDegrees = 0.0);
    // Straight RGBA bytes (not premultiplied), stride in bytes.
    void DrawRgba(const std::uint8_t* rgba, int width, int height, int stride, double x, double y,
                  double w, double h, double opacity = 1.0, double angleDegrees = 0.0);

    cairo_t* Context() const { return m_cr; }

private:
    struct State {
        CanvasTransform transform;
        bool deviceMode;
    };
    void Init(cairo_t* cr, double width, double height, double scale);
    CanvasTransform Effective() const;
    double Guard(double penWidth) const;
    void SetSource(Colour c, double opacity);
    void ApplyPen(const Pen& pen);
    void Flatten(const CanvasPath& path, std::vector<std::vector<CanvasPoint>>& out,
                 std::vector<bool>& closed) const;
    void StrokeFigures(const std::vector<std::vector<CanvasPoint>>& figs,
                       const std::vector<bool>& closed, const Pen& pen);
    void FillFigures(const std::vector<std::vector<CanvasPoint>>& figs, const Brush& brush,
                     FillRule rule);
    bool BeginStroke(const Pen& pen, double& guard);
    void EndStroke(const Pen& pen, bool any);
    bool AddClippedSegment(CanvasPoint a, CanvasPoint b, double guard);
    void AddClippedFigureToPath(const std::vector<CanvasPoint>& fig, double guard);
    // Replaces the clip by the context's own clip of when the canvas was made.
    void RestoreBaseClip();

    struct TextCache;
    void ReleaseText();
    void PrepareLayout(const std::string& text, const Font& font);

    cairo_t* m_cr = nullptr;
    TextCache* m_text = nullptr;
    double m_width = 0.0, m_height = 0.0, m_scale = 1.0;
    CanvasTransform m_transform;
    bool m_deviceMode = false;
    std::vector<State> m_stack;
    double m_baseMatrix[6] = {1, 0, 0, 1, 0, 0};
    // The context's clip when the canvas was made, as rectangles in the base
    // user space; empty with m_baseClipKnown false when it was no rectangle list
    // (the clip is then never widened).
    std::vector<double> m_baseClip;
    bool m_baseClipKnown = false;
};

// An ARGB32 image surface: scene cache, back buffer, report images.
class ImageSurface {
public:
    // width x height user units at scale s gives ceil(w s) x ceil(h s) pixels.
    // Fails (Ok() false) on sizes below 1 or beyond 32767 pixels.
    ImageSurface(int width, int height, double scale = 1.0);
    // Reads a PNG file; Ok() false when it cannot be read.
    static std::unique_ptr<ImageSurface> ReadPng(const std::string& path);
    ~ImageSurface();
    ImageSurface(const ImageSurface&) = delete;
    ImageSurface& operator=(const ImageSurface&) = delete;

    bool Ok() const;
    std::string Error() const;
    int Width() const { return m_width; }  // user units
    int Height() const { return m_height; }
    int PixelWidth() const;
    int PixelHeight() const;
    double Scale() const { return m_scale; }
    cairo_surface_t* Handle() const { return m_surface; }

    // The pixel at (x, y) as 0x00RRGGBB of its un-premultiplied colour, with
    // the alpha in Alpha(); 0 outside the surface.
    std::uint32_t PixelRgb(int x, int y) const;
    int Alpha(int x, int y) const;
    // The same pixel as a COLORREF (0x00BBGGRR).
    Colour PixelColour(int x, int y) const;

    void Fill(Colour colour);
    // Copies the other surface's pixels (top-left aligned, as far as both reach).
    void CopyFrom(const ImageSurface& other);
    // Moves the picture by whole pixels (right and down for positive
    // values); what comes into view is filled with the colour.
    void Shift(int dx, int dy, Colour fill);

    // Writers; false with a message in *error on failure.
    bool WritePng(const std::string& path, std::string* error = nullptr) const;
    // quality 1..100. Needs the JPEG library at build time (JpegSupported()).
    bool WriteJpeg(const std::string& path, int quality = 90, std::string* error = nullptr) const;
    static bool JpegSupported();

private:
    explicit ImageSurface(cairo_surface_t* adopted);
    cairo_surface_t* m_surface = nullptr;
    int m_width = 0, m_height = 0;
    double m_scale = 1.0;
    std::string m_error;
};

// Draws the pixels [x0, x1) x [y0, y1) of an image surface afresh: `draw`
// gets a canvas with the whole surface's size and coordinates, white, that
// reaches only those pixels; what it draws replaces them. Drawing a part so
// gives the pixels drawing the whole surface gives (no clip is blended in).
void DrawSurfacePart(ImageSurface& surface, int x0, int y0, int x1, int y1,
                     const std::function<void(Canvas&)>& draw);

// A PDF file of one or more pages; sizes in points (1/72 inch).
class PdfDocument {
public:
    PdfDocument(const std::string& path, double widthPoints, double heightPoints);
    static std::unique_ptr<PdfDocument> FromMillimetres(const std::string& path, double widthMm,
                                                        double heightMm);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    bool Ok() const;
    std::string Error() const;
    double Width() const { return m_width; }
    double Height() const { return m_height; }
    // Ends the current page and starts a new one (optionally of another size).
    void NewPage();
    void NewPage(double widthPoints, double heightPoints);
    // Writes the file out; further drawing is refused.
    bool Finish();
    cairo_surface_t* Handle() const { return m_surface; }

private:
    cairo_surface_t* m_surface = nullptr;
    double m_width = 0.0, m_height = 0.0;
    bool m_finished = false;
    std::string m_error;
};

inline constexpr double kPointsPerMillimetre = 72.0 / 25.4;

}  // namespace platform
