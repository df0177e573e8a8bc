// The linetype table: reading the definition file and drawing segments in a
// pattern.
#include "planview/LineTypes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/Geometry.h"
#include "core/StringStore.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"

using core::ClipSegmentToRect;
using core::kNoBearing;
using core::LowerAscii;
using core::StringLineTypeSupport;
using planview::CanvasLineTypeSink;
using planview::LineTypeSink;
using planview::SharedLineTypes;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Longest piece of a line read at once; the rest is read as the next line.
constexpr std::size_t kLinePiece = 79;
// The name that a load gives to each number without a definition, and to a definition with nothing
// after its closing parenthesis.
const std::string kContinuous = "Continuous";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// C atoi: leading white space, a sign, digits; anything else ends it.
int AtoI(const char* p)
{
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        if (value > 1000000000LL) break;  // far outside any linetype number
    }
    return static_cast<int>(negative ? -value : value);
}

// C atof without the locale: leading white space, an optional sign, then the
// longest number; 0 when there is none.
double AtoF(const char* p)
{
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    double value = 0.0;
    const char* end = p + std::strlen(p);
    // from_chars accepts neither leading white space nor a plus sign, so both are consumed by hand
    // above.
    auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec != std::errc()) value = 0.0;
    return negative ? -value : value;
}

// Makes names comparable: outer blanks go, letters become lower case and inner blanks become
// underscores, so " Dash Dot" and "dash_dot" are equal.
std::string Normalise(const std::string& name)
{
    std::size_t a = 0, b = name.size();
    while (a < b && IsBlank(name[a])) ++a;
    while (b > a && IsBlank(name[b - 1])) --b;
    std::string out = LowerAscii(name.substr(a, b - a));
    std::replace_if(out.begin(), out.end(), IsBlank, '_');
    return out;
}

// The file's lines as the reader sees them: a line ends at a line feed, a
// carriage return or both; a longer line than 79 characters is read as
// several.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string current;
    bool pending = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            pending = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            continue;
        }
        current.push_back(c);
        pending = true;
        if (current.size() == kLinePiece) {
            lines.push_back(current);
            current.clear();
            pending = false;
            // The line end right after a full piece ends that piece.
            if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) {
                ++i;
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            }
        }
    }
    // Keeps a last line that has no line end, without adding an empty one when the text does end
    // in a line end.
    if (pending) lines.push_back(current);
    return lines;
}

// Reads up to four fields separated by commas; fields that are not there stay 0. A quoted third
// field makes a text element: 0,0,"GAS",2.5 gives the text GAS with d = 2.5. A run of commas
// counts as one separator, so 1,,3 gives a = 1 and b = 3, and a zero has to be written out.
LineTypeElement ParsePatternLine(const std::string& line)
{
    LineTypeElement e;
    double f[4] = {0.0, 0.0, 0.0, 0.0};
    const char* p = line.c_str();
    const char* end = p + line.size();
    auto nextComma = [&](const char* from) {
        const char* q = std::strchr(from, ',');
        return q ? q : end;
    };
    for (int k = 0; k < 4; ++k) {
        while (p < end && (IsBlank(*p) || *p == ',')) ++p;
        if (p >= end) break;
        if (k == 2 && *p == '"') {
            ++p;
            const char* q = std::strchr(p, '"');
            if (q) {
                e.text.assign(p, q);
                p = nextComma(q + 1);
            } else {
                e.text.assign(p, end);
                p = end;
            }
            e.kind = LineTypeElement::kText;
            continue;
        }
        f[k] = AtoF(p);
        p = nextComma(p);
    }
    e.a = f[0];
    e.b = f[1];
    e.c = e.kind == LineTypeElement::kText ? 0.0 : f[2];
    e.d = f[3];
    return e;
}

// The pattern point's place across the segment as the device's Y axis has it.
double Across(double v, bool printing)
{
    return printing ? v : -v;
}

int Truncate(double v)
{
    if (!std::isfinite(v)) return 0;
    // Converting a double outside the range of int is undefined, so the value is limited first.
    // The cast then cuts towards zero: -2.7 becomes -2.
    v = std::clamp(v, -1.0e9, 1.0e9);
    return static_cast<int>(v);
}

}  // namespace

// ---------------------------------------------------------------- the table

CLineTypes::CLineTypes()
{
    // -1 marks a number without a definition; 0 could not, because it is a valid index into
    // m_elements.
    m_first.fill(-1);
}

std::string CLineTypes::DefaultFilePath()
{
    std::string folder = platform::ProgramFolder();  // ends in '/'
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    const auto slash = folder.rfind('/');
    if (slash == std::string::npos) return std::string();
    // The file lies beside the program folder, not in it: /opt/app/ gives /opt/Variable/ltype.
    return folder.substr(0, slash + 1) + "Variable/ltype";
}

bool CLineTypes::Load()
{
    const std::string path = DefaultFilePath();
    if (path.empty()) {
        m_first.fill(-1);
        platform::CurrentPrompt().Message("error finding file ltype");
        return false;
    }
    LoadFile(path);
    return true;
}

bool CLineTypes::LoadFile(const std::string& path)
{
    // The table is emptied before the file is opened, so after a failed open every number draws as
    // a plain line.
    m_first.fill(-1);
    m_names.fill(kContinuous);
    m_elements.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    LoadText(text.str());
    return true;
}

// Lays the definitions end to end in m_elements. A line starting with * opens one and records its
// first index; the lines after it add elements, and the last of them becomes the end element,
// whose a is the repeat length. For example *(3)Fence, then 0,0,6,0, then 10,0 gives m_first[3] =
// 0, a dash from 0 to 6 and a repeat of 10.
void CLineTypes::LoadText(const std::string& text)
{
    m_first.fill(-1);
    m_names.fill(kContinuous);
    m_elements.clear();
    auto closeLast = [this] {
        if (!m_elements.empty()) m_elements.back().kind = LineTypeElement::kEnd;
    };
    bool seenDefinition = false;
    for (const std::string& line : SplitLines(text)) {
        if (!line.empty() && line[0] == '*') {
            // Pattern lines ahead of the first * belong to no number, so there is no definition to
            // close yet.
            if (seenDefinition) closeLast();
            seenDefinition = true;
            // The number may stand in parentheses or directly after the star, as in *(12) or *12;
            // AtoI stops at the first character that is not a digit.
            const std::size_t from = line.size() > 1 && line[1] == '(' ? 2 : 1;
            const int number = AtoI(line.c_str() + std::min(from, line.size()));
            // The definition before is already closed, so the lines of a refused number are stored
            // without lengthening it, and no entry of m_first points to them.
            if (number < 1 || number > kCount - 1) continue;
            m_first[static_cast<std::size_t>(number)] = static_cast<int>(m_elements.size());
            const auto paren = line.find(')');
            if (paren != std::string::npos) {
                const std::string name = line.substr(paren + 1);
                m_names[static_cast<std::size_t>(number)] = name.empty() ? kContinuous : name;
            }
            continue;
        }
        m_elements.push_back(ParsePatternLine(line));
    }
    closeLast();
}

int CLineTypes::FindByName(const std::string& name) const
{
    const std::string wanted = Normalise(name);
    for (int n = 0; n < kCount; ++n) {
        const std::string stored = Normalise(m_names[static_cast<std::size_t>(n)]);
        // After a load number 0 still has the default name, so a search for Continuous answers 0,
        // which EffectiveNumber turns into 1. An unknown name answers 1 directly, the plain line.
        if (!stored.empty() && stored == wanted) return n;
    }
    return 1;
}

const std::string& CLineTypes::GetName(int n) const
{
    static const std::string none;
    if (n < 0 || n >= kCount) return none;
    return m_names[static_cast<std::size_t>(n)];
}

int CLineTypes::GetFirst(int n) const
{
    if (n < 0 || n >= kCount) return -1;
    return m_first[static_cast<std::size_t>(n)];
}

int CLineTypes::EffectiveNumber(int n) const
{
    // Every number the file may define (1..249) draws in its pattern.
    return n < 1 || n > kCount - 1 ? 1 : n;
}

// Finds the end element that closes the definition of n, or -1 without one. n indexes m_first
// unchecked, so callers pass it through EffectiveNumber first.
int CLineTypes::FindEnd(int n) const
{
    const int first = m_first[static_cast<std::size_t>(n)];
    if (first < 0) return -1;
    for (std::size_t k = static_cast<std::size_t>(first); k < m_elements.size(); ++k)
        if (m_elements[k].kind == LineTypeElement::kEnd) return static_cast<int>(k);
    return -1;
}

bool CLineTypes::HasPattern(int n) const
{
    n = EffectiveNumber(n);
    if (n == 1) return false;
    const int end = FindEnd(n);
    return end >= 0 && m_elements[static_cast<std::size_t>(end)].a > 0.0;
}

double CLineTypes::RepeatLength(int n, double scale, bool printing) const
{
    n = EffectiveNumber(n);
    if (n == 1) return 0.0;
    const int end = FindEnd(n);
    if (end < 0) return 0.0;
    const double L = Unit(scale, printing) * m_elements[static_cast<std::size_t>(end)].a;
    // A repeat shorter than one device unit counts as no pattern, the same limit at which
    // DrawSegment falls back to a plain line. The two have to agree, or SkipLength would advance a
    // pattern that is not drawn.
    return L >= 1.0 ? L : 0.0;
}

// Device units for one pattern unit: a scale of 10 gives 10 when printing and 2 on the screen.
double CLineTypes::Unit(double scale, bool printing) const
{
    return printing ? scale : scale / 5.0;
}

// Turns a pattern point, u along the line and v across it, into a device offset for a line of
// bearing S. The point's own bearing less a quarter turn is its angle away from the line, and the
// distance is scaled by unit: u = 3, v = 4 with unit 2 lies 10 away. The pattern's origin has no
// bearing and gives a zero offset.
CLineTypes::Pt CLineTypes::Offset(double S, double u, double v, double unit, bool printing) const
{
    const double b = PointBearing(0.0, 0.0, u, Across(v, printing));
    if (b == kNoBearing) return {};
    double dx = 0.0, dy = 0.0;
    PolarOffset(S - (b - kPi / 2.0), unit * std::sqrt(u * u + v * v), &dx, &dy);
    return {dx, dy};
}

// Applies the same turn to the vector from a dash's start (a, b) to its end (c, d). The result is
// relative to the dash's start, so callers add it to that point and not to the pattern's origin.
CLineTypes::Pt CLineTypes::DashOffset(double S, const LineTypeElement& e, double unit,
                                      bool printing) const
{
    const double b = PointBearing(e.a, Across(e.b, printing), e.c, Across(e.d, printing));
    if (b == kNoBearing) return {};
    double dx = 0.0, dy = 0.0;
    const double length = std::hypot(e.c - e.a, e.d - e.b);
    PolarOffset(S - (b - kPi / 2.0), unit * length, &dx, &dy);
    return {dx, dy};
}

void CLineTypes::Move(LineTypeSink& sink, Pt p)
{
    const int x = Truncate(p.x), y = Truncate(p.y);
    // A move to where the pen already stands is dropped, because a sink may break its path at each
    // MoveTo; lines that meet then stay joined.
    if (x == static_cast<int>(m_lastX) && y == static_cast<int>(m_lastY)) return;
    sink.MoveTo(x, y);
    m_lastX = x;
    m_lastY = y;
}

void CLineTypes::Line(LineTypeSink& sink, Pt p)
{
    const int x = Truncate(p.x), y = Truncate(p.y);
    sink.LineTo(x, y);
    m_lastX = x;
    m_lastY = y;
}

void CLineTypes::DrawText(LineTypeSink& sink, const LineTypeElement& e, Pt p, double S,
                          bool printing)
{
    if (e.text.empty()) return;
    // The height follows d by a different factor on each device: d = 6 gives 60 when printing and
    // 6 * 254 / 72, cut to 21, on the screen.
    const double h = printing ? e.d * 10.0 : e.d * 254.0 / 72.0;
    const int height = Truncate(h);
    if (height <= 0) return;
    // remainder brings the angle into -180 to 180, so 270 becomes -90.
    double angle = std::remainder(-BearingToAngle(S) * 180.0 / kPi, 360.0);
    if (angle == 0.0) angle = 0.0;  // no negative zero
    sink.Text(Truncate(p.x), Truncate(p.y), e.text, height, angle);
}

void CLineTypes::PlainLine(LineTypeSink& sink, int x1, int y1, int x2, int y2)
{
    Move(sink, {static_cast<double>(x1), static_cast<double>(y1)});
    Line(sink, {static_cast<double>(x2), static_cast<double>(y2)});
}

// Starts the next segment at the beginning of the pattern. DrawPolyline does not call this, so
// without a reset a new polyline carries on where the last one stopped.
void CLineTypes::ResetPattern()
{
    m_phase = 0.0;
    m_lastX = 0.0;
    m_lastY = 0.0;
}

void CLineTypes::SkipLength(int n, double length, double scale, bool printing)
{
    if (!(length > 0.0) || !std::isfinite(length)) return;
    const double L = RepeatLength(n, scale, printing);
    if (L <= 0.0) return;
    // Moves the pattern on as if the length had been drawn: phase 3 plus 25 with a repeat of 10
    // gives 28 mod 10 = 8.
    m_phase = std::fmod(m_phase + length, L);
}

// Draws one segment in three steps: ContinueSegment finishes a repetition left open by the segment
// before, then come the whole repetitions, then a partial one cut at the end. m_phase carries the
// length used of the open repetition to the next call, so segments have to be drawn in order along
// the line. Numbers without a usable pattern are drawn as plain lines and leave m_phase as it was.
int CLineTypes::DrawSegment(LineTypeSink& sink, int n, int x1, int y1, int x2, int y2, double scale)
{
    // The subtraction is done in long long because the difference of two ints can overflow an int.
    // A segment this long is not drawn at all.
    if (std::abs(static_cast<long long>(x2) - x1) >= kMaxSegmentExtent ||
        std::abs(static_cast<long long>(y2) - y1) >= kMaxSegmentExtent)
        return 0;
    n = EffectiveNumber(n);
    const bool printing = sink.IsPrinting();
    const double unit = Unit(scale, printing);
    if (n == 1 || m_first[static_cast<std::size_t>(n)] == -1) {
        PlainLine(sink, x1, y1, x2, y2);
        return 0;
    }
    const int end = FindEnd(n);
    if (end < 0) {
        PlainLine(sink, x1, y1, x2, y2);
        return 0;
    }
    const int first = m_first[static_cast<std::size_t>(n)];
    const double L = unit * m_elements[static_cast<std::size_t>(end)].a;
    if (L < 1.0) {
        PlainLine(sink, x1, y1, x2, y2);
        return 0;
    }
    Pt start{static_cast<double>(x1), static_cast<double>(y1)};
    const Pt stop{static_cast<double>(x2), static_cast<double>(y2)};
    double D = std::hypot(stop.x - start.x, stop.y - start.y);
    // Limits the work for a long segment with a very short repeat.
    if (D / L > kMaxRepeats) {
        PlainLine(sink, x1, y1, x2, y2);
        return 0;
    }
    if (D <= 0.0) return 0;
    // A phase of 1 or less is not worth continuing, and one at or beyond L does not fit this
    // pattern, as after a change of type. In both cases the pattern begins afresh at the start.
    if (L > m_phase && m_phase > 1.0) {
        ContinueSegment(sink, first, end, start, stop, unit, printing);
        // A phase still above zero means the open repetition used up the whole segment, so nothing
        // is left to draw.
        if (m_phase >= 0.001) return 0;
    }
    // ContinueSegment may have moved start forward, so the length is measured again.
    D = std::hypot(stop.x - start.x, stop.y - start.y);
    if (D <= 0.0) {
        m_phase = 0.0;
        return 0;
    }
    const double S = PointBearing(start.x, start.y, stop.x, stop.y);
    double ux = 0.0, uy = 0.0;
    PolarOffset(S, 1.0, &ux, &uy);
    // With D = 47 and L = 20 there are 2 whole repetitions and a rest of 7, which becomes the
    // phase for the next segment.
    const int repeats = static_cast<int>(D / L);
    const double rest = D - repeats * L;
    Pt O = start;
    const auto at = [&](const LineTypeElement& e) {
        const Pt off = Offset(S, e.a, e.b, unit, printing);
        return Pt{O.x + off.x, O.y + off.y};
    };
    for (int r = 0; r < repeats; ++r) {
        for (int k = first; k <= end; ++k) {
            const LineTypeElement& e = m_elements[static_cast<std::size_t>(k)];
            const Pt P = at(e);
            Move(sink, P);
            if (e.kind == LineTypeElement::kEnd) {
                // The end element's point is the origin of the next repetition, and at() reads O,
                // so this is what carries the pattern along the line.
                O = P;
                break;
            }
            if (e.kind == LineTypeElement::kText) {
                DrawText(sink, e, P, S, printing);
                continue;
            }
            const Pt off = DashOffset(S, e, unit, printing);
            Line(sink, {P.x + off.x, P.y + off.y});
        }
    }
    // The last, partial repetition, cut at the perpendicular through the end.
    const auto beyond = [&](Pt q) { return (q.x - stop.x) * ux + (q.y - stop.y) * uy; };
    for (int k = first; k <= end; ++k) {
        const LineTypeElement& e = m_elements[static_cast<std::size_t>(k)];
        const Pt P = at(e);
        const double pp = beyond(P);
        if (pp < 0.0) {
            Move(sink, P);
        } else {
            // Elements that start past the end are skipped, but the loop goes on, since a later
            // element may lie further back. At the end element the pen is put on the segment's
            // end, so that the next segment joins there.
            if (e.kind != LineTypeElement::kEnd) continue;
            Move(sink, stop);
            break;
        }
        if (e.kind == LineTypeElement::kEnd) break;
        if (e.kind == LineTypeElement::kText) {
            DrawText(sink, e, P, S, printing);
            continue;
        }
        const Pt off = DashOffset(S, e, unit, printing);
        Pt E{P.x + off.x, P.y + off.y};
        const double pe = beyond(E);
        if (pe > 0.0) {
            // pp and pe are signed distances from the end, negative before it. With pp = -6 and pe
            // = 2, t is 6 / 8 = 0.75, and the dash stops three quarters of the way along.
            const double t = -pp / (pe - pp);
            E = {P.x + t * (E.x - P.x), P.y + t * (E.y - P.y)};
        }
        Line(sink, E);
    }
    m_phase = rest;
    return 0;
}

// Draws what is left of a repetition begun on an earlier segment. Afterwards either start has
// moved to where the repetition ended and m_phase is 0, or start equals stop and m_phase holds the
// length used so far. DrawSegment tells the two apart by m_phase.
void CLineTypes::ContinueSegment(LineTypeSink& sink, int first, int end, Pt& start, Pt stop,
                                 double unit, bool printing)
{
    const double S = PointBearing(start.x, start.y, stop.x, stop.y);
    double ux = 0.0, uy = 0.0;
    PolarOffset(S, 1.0, &ux, &uy);
    // The origin is placed m_phase behind the start, as if the line had come straight from there.
    // On a line running along x from 100 with phase 7 it is at 93, so a point 10 device units into
    // the pattern falls at 103.
    const Pt O{start.x - m_phase * ux, start.y - m_phase * uy};
    const Pt s0 = start;
    const auto fromStart = [&](Pt q) { return (q.x - s0.x) * ux + (q.y - s0.y) * uy; };
    const auto fromEnd = [&](Pt q) { return (q.x - stop.x) * ux + (q.y - stop.y) * uy; };
    const auto at = [&](double u, double v) {
        const Pt off = Offset(S, u, v, unit, printing);
        return Pt{O.x + off.x, O.y + off.y};
    };
    // Finds the point between a and b where the signed distance is zero: da = -2 and db = 6 give t
    // = 2 / 8 = 0.25. Equal distances have no such point and would divide by zero.
    const auto cut = [](Pt a, Pt b, double da, double db) {
        if (db == da) return a;
        const double t = -da / (db - da);
        return Pt{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    };
    Pt P{};
    for (int k = first; k <= end; ++k) {
        const LineTypeElement& e = m_elements[static_cast<std::size_t>(k)];
        P = at(e.a, e.b);
        if (e.kind == LineTypeElement::kEnd) break;
        if (e.kind == LineTypeElement::kText) {
            // Text is never cut. It is drawn whole by the segment that holds its anchor, so one
            // whose anchor lies before the start is not drawn a second time.
            if (fromStart(P) >= 0.0 && fromEnd(P) < 0.0) DrawText(sink, e, P, S, printing);
            continue;
        }
        Pt E = at(e.c, e.d);
        const bool pBefore = fromStart(P) < 0.0;
        const bool eBefore = fromStart(E) <= 0.0;
        // The dash lies wholly before the start, on the part already covered. The <= for its end
        // also drops a dash that only touches the start.
        if (pBefore && eBefore) continue;
        if (pBefore || eBefore) P = cut(P, E, fromStart(P), fromStart(E));
        const bool pInside = fromEnd(P) < 0.0;
        const bool eInside = fromEnd(E) < 0.0;
        if (!pInside && !eInside) continue;
        // P was already cut at the start if need be, so this trims only the far side.
        if (pInside != eInside) E = cut(P, E, fromEnd(P), fromEnd(E));
        Move(sink, P);
        Line(sink, E);
    }
    // The loop left P at the end element's point, which decides whether the repetition closes
    // within this segment.
    if (fromEnd(P) < 0.0) {
        // The pending repetition ended inside the segment.
        start = P;
        m_phase = 0.0;
    } else {
        // The whole segment lay inside it.
        start = stop;
        Move(sink, stop);
        // Measured from the pattern's origin, so it includes the earlier part: phase 7 and a
        // segment of 5 give 12.
        m_phase = std::hypot(stop.x - O.x, stop.y - O.y);
    }
}

void CLineTypes::DrawPolyline(LineTypeSink& sink, int n, const std::vector<double>& X,
                              const std::vector<double>& Y)
{
    const std::size_t count = std::min(X.size(), Y.size());
    if (count < 2) return;
    const double w = sink.DeviceWidth(), h = sink.DeviceHeight();
    if (w <= 0.0 && h <= 0.0) return;
    const bool pattern = n != 0 && n != 1;
    const bool printing = sink.IsPrinting();
    for (std::size_t i = 1; i < count; ++i) {
        // The ends are cut to whole device units before the length is taken, so skipped and drawn
        // parts are measured on the same line.
        const double x1 = Truncate(X[i - 1]), y1 = Truncate(Y[i - 1]);
        const double x2 = Truncate(X[i]), y2 = Truncate(Y[i]);
        const double length = std::hypot(x2 - x1, y2 - y1);
        double t0 = 0.0, t1 = 1.0;
        if (!ClipSegmentToRect(0.0, 0.0, std::max(w, 0.0), std::max(h, 0.0), x1, y1, x2, y2, t0,
                               t1)) {
            // Off the device: the pattern still runs on along the line.
            if (pattern) SkipLength(n, length, 10.0, printing);
            continue;
        }
        // The part cut off in front still uses up pattern: t0 = 0.25 of a length of 100 skips 25.
        // Without this the dashes would shift as the line is moved across the device's edge.
        if (pattern && t0 > 0.0) SkipLength(n, t0 * length, 10.0, printing);
        // The ends are whole units already; where the clip cut, the nearest one.
        const int a = Truncate(std::round(x1 + t0 * (x2 - x1)));
        const int b = Truncate(std::round(y1 + t0 * (y2 - y1)));
        const int c = Truncate(std::round(x1 + t1 * (x2 - x1)));
        const int d = Truncate(std::round(y1 + t1 * (y2 - y1)));
        if (pattern) {
            // The scale has to be the same 10.0 as in the SkipLength calls, or the phase would be
            // reckoned in another repeat length than the one drawn.
            DrawSegment(sink, n, a, b, c, d, 10.0);
            if (t1 < 1.0) SkipLength(n, (1.0 - t1) * length, 10.0, printing);
        } else {
            PlainLine(sink, a, b, c, d);
        }
    }
}

// ---------------------------------------------------------------- canvas sink

CanvasLineTypeSink::CanvasLineTypeSink(platform::Canvas& canvas, const platform::Pen& pen,
                                       platform::Colour textColour, double textScale)
    : m_canvas(canvas), m_pen(pen), m_textColour(textColour), m_textScale(textScale)
{
}

CanvasLineTypeSink::~CanvasLineTypeSink()
{
    // Lines are stroked in batches, so the last ones may still be waiting here and would otherwise
    // not reach the canvas.
    Flush();
}

void CanvasLineTypeSink::MoveTo(int x, int y)
{
    m_x = x;
    m_y = y;
    // Only the point is remembered. The next LineTo opens the path there, so moves without a line
    // add nothing to it.
    m_open = false;
}

void CanvasLineTypeSink::LineTo(int x, int y)
{
    if (!m_open) {
        m_path.MoveTo(m_x, m_y);
        m_open = true;
    }
    m_path.LineTo(x, y);
    m_x = x;
    m_y = y;
    // Keeps a batch to 4096 lines. Flush closes the path but leaves m_x and m_y, so the next
    // LineTo reopens it at the same point and the line has no gap.
    if (++m_pieces >= 4096) {
        Flush();
    }
}

// Text goes to the canvas at once while lines wait for Flush, so lines queued earlier are stroked
// after it.
void CanvasLineTypeSink::Text(int x, int y, const std::string& text, int height,
                              double angleDegrees)
{
    const double size = height * m_textScale;
    if (!(size > 0.0)) return;
    m_canvas.DrawText(x, y, text, platform::Font("Arial", size), m_textColour, angleDegrees,
                      platform::TextAlign::Left, platform::TextBaseline::Bottom);
}

int CanvasLineTypeSink::DeviceWidth() const
{
    // Rounded up so that a partly covered last unit still counts: 799.2 gives 800.
    return static_cast<int>(std::ceil(m_canvas.Width()));
}
int CanvasLineTypeSink::DeviceHeight() const
{
    return static_cast<int>(std::ceil(m_canvas.Height()));
}

void CanvasLineTypeSink::SetPen(const platform::Pen& pen)
{
    // Lines already queued have to be stroked with the old pen before it is replaced.
    Flush();
    m_pen = pen;
}

void CanvasLineTypeSink::Flush()
{
    if (!m_path.Empty()) m_canvas.StrokePath(m_path, m_pen);
    m_path.Clear();
    m_open = false;
    m_pieces = 0;
}

// ---------------------------------------------------------------- string stores

namespace {

// The table that all string stores start from, with the path it is read from; the mutex guards
// both.
struct SharedTable {
    std::mutex mutex;
    std::string path;
    std::shared_ptr<CLineTypes> table;
};

SharedTable& Shared()
{
    static SharedTable shared;
    return shared;
}

}  // namespace

// Loads the table at the first request and then hands out the same one. The lock is held during
// the load, so two threads cannot both read the file. Callers share ownership, so a table they
// hold outlives a later InstallStringLineTypes.
std::shared_ptr<const CLineTypes> planview::SharedLineTypes()
{
    SharedTable& s = Shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.table) {
        auto table = std::make_shared<CLineTypes>();
        if (s.path.empty())
            table->Load();
        else
            table->LoadFile(s.path);
        s.table = std::move(table);
    }
    return s.table;
}

void planview::InstallStringLineTypes(const std::string& path)
{
    {
        SharedTable& s = Shared();
        std::lock_guard<std::mutex> lock(s.mutex);
        // An unchanged path keeps the loaded table; an empty path drops it each time, so the
        // default file is read again at the next request.
        if (s.path != path || path.empty()) s.table.reset();
        s.path = path;
    }
    StringLineTypeSupport support;
    // Each call makes a copy, because drawing changes the phase and the last pen position, which
    // must not be shared between lines drawn separately. The table is looked up when the copy is
    // made, so a path installed later is followed.
    support.create = [] { return std::make_shared<CLineTypes>(*SharedLineTypes()); };
    support.findByName = [](const CLineTypes& table, const std::string& name) {
        return table.FindByName(name);
    };
    CStringStore::SetLineTypeSupport(std::move(support));
}
