// Linetypes: dash patterns (dashes, gaps and repeated texts) in which strings,
// layers and contours are drawn.
//
// The patterns come from the text file "ltype" in the folder "Variable" that
// stands beside the program's folder. Each definition starts with a line
//     *(n) Name
// (n = 1..249) followed by pattern lines of up to four numbers
//     a, b, c, d          a dash from (a, b) to (c, d)
//     a, b, "text", d     a text at (a, b), d high
// in pattern units; the last pattern line of a definition gives the offset
// (a, b) from one repetition's origin to the next and is not drawn.
//
// CLineTypes draws segments given in whole device units. The pattern's first
// axis runs along the segment, the second across it. One pattern unit is
// `scale` device units on a printed page and scale / 5 on the screen (the
// callers pass 10). The pattern phase runs on from one segment to the next,
// so a polyline's pattern continues round its vertices.
//
// The drawing goes to a LineTypeSink: a canvas (CanvasLineTypeSink) in the
// program, a recorder in tests.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Canvas.h"

// One pattern line.
struct LineTypeElement {
    enum Kind : std::uint8_t { kDash = 0, kText = 1, kEnd = 3 };
    std::uint8_t kind = kDash;
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
    std::string text;
};

namespace planview {

// Where a linetype draws. Coordinates are whole device units.
class LineTypeSink {
public:
    virtual ~LineTypeSink() = default;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    // A text with its bottom-left corner at (x, y), `height` device units
    // high, turned counter-clockwise as seen by angleDegrees.
    virtual void Text(int x, int y, const std::string& text, int height, double angleDegrees) = 0;
    // A printed page: Y runs up and a pattern unit is the whole scale.
    virtual bool IsPrinting() const { return false; }
    // The device's drawing area (for DrawPolyline's clipping).
    virtual int DeviceWidth() const { return 0; }
    virtual int DeviceHeight() const { return 0; }
};

}  // namespace planview

class CLineTypes {
public:
    static constexpr int kCount = 250;
    // Segments this long (in x or y, device units) or longer are not drawn.
    static constexpr int kMaxSegmentExtent = 16384;
    // Patterns repeating more often along one segment draw as a plain line.
    static constexpr double kMaxRepeats = 256.0;

    CLineTypes();
    CLineTypes(const CLineTypes&) = default;
    CLineTypes& operator=(const CLineTypes&) = default;

    // The linetype file of this installation: "<parent of the program
    // folder>/Variable/ltype" (the program folder as platform::ProgramFolder
    // gives it). Empty when the program folder has no parent.
    static std::string DefaultFilePath();

    // Reads the default file. False (with the message "error finding file
    // ltype") when the program folder has no parent; a missing file reads
    // nothing and is not reported.
    bool Load();
    // Reads the file at path: every linetype is undefined and named
    // "Continuous" first, then the file's definitions are read. The element
    // list is emptied first, so a second load gives the same table.
    // False when the file cannot be opened.
    bool LoadFile(const std::string& path);
    // The same from text (the file's contents).
    void LoadText(const std::string& text);

    // The number of the linetype with that name, compared lower-cased,
    // trimmed and with blanks as '_'; 1 when no linetype has the name (after
    // loading "Continuous" gives 0).
    int FindByName(const std::string& name) const;

    const std::string& GetName(int n) const;
    // Position of the linetype's first element in the element list; -1 when
    // the linetype is undefined.
    int GetFirst(int n) const;
    const std::vector<LineTypeElement>& Elements() const { return m_elements; }
    // Whether the linetype draws with a pattern (otherwise as a plain line).
    bool HasPattern(int n) const;
    // Length of one repetition in device units; 0 without a pattern.
    double RepeatLength(int n, double scale, bool printing) const;

    // Draws the segment (x1, y1)-(x2, y2) in linetype n. Returns 0.
    int DrawSegment(planview::LineTypeSink& sink, int n, int x1, int y1, int x2, int y2,
                    double scale = 10.0);
    // Draws the polyline of device points (cut to whole units and clipped to
    // the sink's device area): in the pattern when n is neither 0 nor 1,
    // else plain. Fewer than two points draw nothing.
    void DrawPolyline(planview::LineTypeSink& sink, int n, const std::vector<double>& X,
                      const std::vector<double>& Y);

    // The pattern state that runs on between segments.
    double GetPhase() const { return m_phase; }
    void SetPhase(double phase) { m_phase = phase; }
    // Moves the pattern on by a length of line that is not drawn (a piece
    // clipped off outside the window), so the pattern stays where it lies
    // on the whole line.
    void SkipLength(int n, double length, double scale, bool printing);
    // Forgets the phase and the pen position (a new drawing).
    void ResetPattern();

private:
    struct Pt {
        double x = 0.0, y = 0.0;
    };
    int EffectiveNumber(int n) const;
    // Position of the linetype's end element, or -1.
    int FindEnd(int n) const;
    double Unit(double scale, bool printing) const;
    // Device offset of the pattern point (u, v) on bearing S.
    Pt Offset(double S, double u, double v, double unit, bool printing) const;
    Pt DashOffset(double S, const LineTypeElement& e, double unit, bool printing) const;
    void Move(planview::LineTypeSink& sink, Pt p);
    void Line(planview::LineTypeSink& sink, Pt p);
    void DrawText(planview::LineTypeSink& sink, const LineTypeElement& e, Pt p, double S,
                  bool printing);
    void PlainLine(planview::LineTypeSink& sink, int x1, int y1, int x2, int y2);
    // Finishes a pending repetition on the segment; may move the start.
    void ContinueSegment(planview::LineTypeSink& sink, int first, int end, Pt& start, Pt stop,
                         double unit, bool printing);

    std::array<int, kCount> m_first;
    std::array<std::string, kCount> m_names;
    std::vector<LineTypeElement> m_elements;
    double m_phase = 0.0;
    // The pen's last position (where a move is left out).
    double m_lastX = 0.0, m_lastY = 0.0;
};

namespace planview {

// Draws linetypes on a canvas in its current coordinates (the caller sets an
// identity transform or device mode so that device units are canvas units).
// A canvas's Y axis runs down on every target, so the sink draws as the
// screen does; on paper the caller passes the scale that makes a pattern
// unit a millimetre and the text scale that makes the texts' heights
// millimetres too. Lines are gathered into one path and stroked with the pen
// on Flush (and on destruction); texts are drawn at once in Arial.
class CanvasLineTypeSink : public LineTypeSink {
public:
    CanvasLineTypeSink(platform::Canvas& canvas, const platform::Pen& pen,
                       platform::Colour textColour, double textScale = 1.0);
    ~CanvasLineTypeSink() override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Text(int x, int y, const std::string& text, int height, double angleDegrees) override;
    int DeviceWidth() const override;
    int DeviceHeight() const override;
    void SetPen(const platform::Pen& pen);
    void Flush();

private:
    platform::Canvas& m_canvas;
    platform::Pen m_pen;
    platform::Colour m_textColour;
    double m_textScale;
    platform::CanvasPath m_path;
    bool m_open = false;
    double m_x = 0.0, m_y = 0.0;
    std::size_t m_pieces = 0;
};

// Installs the string stores' linetype support: every new store gets a table
// loaded from the linetype file (read once and shared as a template), and
// layer linetypes are looked up by name in it. Call once at start-up (and in
// tests that draw strings). The file path may be given (tests); empty uses
// CLineTypes::DefaultFilePath().
void InstallStringLineTypes(const std::string& path = std::string());
// The table the stores copy (loaded on first use).
std::shared_ptr<const CLineTypes> SharedLineTypes();

}  // namespace planview
