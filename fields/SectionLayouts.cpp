/*
 * Builds whole groups of field sections from a few parameters and turns the number texts given for
 * them into values. Both builders check their counts against the field's limits before changing
 * anything, then level the per-section lists, add vertices with their words, join them with links,
 * add each section and push its entries onto the parallel parameter lists. A list's index is the
 * section's index, so a missed or extra push would shift the parameters of later sections.
 */
#include "fields/SectionLayouts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/Geometry.h"
#include "fields/Field.h"
#include "fields/FieldEditing.h"

using core::kNoBearing;

namespace fields {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
// A margin or gap counts from this size on.
constexpr double kPresent = 0.001;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The pieces are views into `text` and must not outlive it. There is one more piece than there are
// commas: an empty text gives one empty piece, and "1,,2" gives "1", "" and "2".
std::vector<std::string_view> SplitAtCommas(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        if (comma == std::string_view::npos) {
            pieces.push_back(text.substr(from));
            return pieces;
        }
        pieces.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
}

bool IsBlankText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), IsBlank);
}

std::string Numbered(const char* format, std::size_t n)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(n));
    return buffer;
}

void Offset(double bearingDegrees, double distance, double& dx, double& dy)
{
    PolarOffset(bearingDegrees * kDegree, distance, &dx, &dy);
}

// The limit switch and value a limit text gives.
void AppendLimit(std::vector<std::uint16_t>& use, std::vector<double>& value,
                 const std::string& text)
{
    const bool on = !IsBlankText(text);
    use.push_back(on ? 1 : 0);
    value.push_back(on ? LeadingNumber(text) : 0.0);
}

// One greater than the largest vertex word (1 without words); the word list
// is first brought to one word per vertex so new words stay beside their vertex.
std::uint16_t NextVertexWord(CField& field)
{
    // Must run before new vertices are added: the resize pads or cuts the list to the vertices
    // counted at this moment.
    field.m_vertexFlag.resize(static_cast<std::size_t>(field.GetVertexCount()), 0);
    std::uint16_t largest = 0;
    for (std::uint16_t w : field.m_vertexFlag) largest = std::max(largest, w);
    return static_cast<std::uint16_t>(largest + 1);
}

bool Fits(const CField& field, int vertices, int links)
{
    return field.GetVertexCount() + vertices <= CField::kMaxVertices &&
           field.GetLinkCount() + links <= CField::kMaxLinks;
}

}  // namespace

// Marks out the number's extent by hand, text[start, i), and only then converts that slice.
// "+2.5e3x" becomes the slice "2.5e3" and gives 2500. `read` separates a real 0 from a text
// without a number.
double LeadingNumber(std::string_view text, bool* read)
{
    if (read) *read = false;
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t digitsFrom = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    // One digit on either side of the point is enough: "5." and ".5" are numbers, "-." is not.
    bool digits = i > digitsFrom;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = ++i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        digits = digits || i > fraction;
    }
    if (!digits) return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent is scanned with its own index and taken over only when a digit follows, so
        // "3em" reads as 3 rather than failing.
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const std::size_t exponent = j;
        while (j < text.size() && IsDigit(text[j])) ++j;
        if (j > exponent) i = j;
    }
    // from_chars takes no leading '+'.
    std::size_t from = start;
    if (text[from] == '+') ++from;
    double value = 0.0;
    const auto result = std::from_chars(text.data() + from, text.data() + i, value);
    if (result.ec == std::errc::result_out_of_range)
        value = text[from] == '-' ? -HUGE_VAL : HUGE_VAL;
    else if (result.ec != std::errc())
        return 0.0;
    if (read) *read = true;
    return value;
}

// "5,,3" for two sectors gives 5, 0, 3, and "5," gives 5, 0, 0. A text with more values than
// boundaries keeps its extra ones.
std::vector<double> MarginList(std::string_view text, int sectors)
{
    std::vector<double> margins;
    if (!text.empty()) {
        std::vector<std::string_view> pieces = SplitAtCommas(text);
        // A comma at the very end adds nothing.
        if (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
        for (std::string_view piece : pieces) margins.push_back(LeadingNumber(piece));
    }
    if (margins.size() < static_cast<std::size_t>(std::max(sectors, 0)) + 1)
        margins.resize(static_cast<std::size_t>(std::max(sectors, 0)) + 1, 0.0);
    return margins;
}

// The fill is the first value, not the last: "1,2" for four gives 1, 2, 1, 1. A text without
// commas leaves `values` empty, so "7" for three comes wholly from the fill.
std::vector<double> BayList(std::string_view text, int count, double emptyFill)
{
    std::vector<double> values;
    // A comma at the end does add a 0 here, unlike in MarginList: "4," for three gives 4, 0, 4.
    if (text.find(',') != std::string_view::npos)
        for (std::string_view piece : SplitAtCommas(text)) values.push_back(LeadingNumber(piece));
    const double fill = IsBlankText(text) ? emptyFill : LeadingNumber(text);
    if (values.size() < static_cast<std::size_t>(std::max(count, 0)))
        values.resize(static_cast<std::size_t>(count), fill);
    return values;
}

// Blankness is judged on the whole text only. An empty piece holds no number, so "1,,2" and "1,"
// fail even with `blankAllowed`, while "3 m" passes because the rest of a piece is ignored.
bool IsNumberList(std::string_view text, bool blankAllowed)
{
    if (IsBlankText(text)) return blankAllowed;
    for (std::string_view piece : SplitAtCommas(text)) {
        bool read = false;
        LeadingNumber(piece, &read);
        if (!read) return false;
    }
    return true;
}

void RemoveAllSections(CField& field, IFieldEditView* view)
{
    while (field.GetSectionCount() > 0) {
        const int before = field.GetSectionCount();
        DeleteSection(field, view, 0, true, false);
        // Stops when a deletion did not lower the count; otherwise the loop would never end.
        if (field.GetSectionCount() >= before) break;
    }
    field.DeleteAllLinks();
    field.ClearVertices();
    field.m_sections.clear();
    field.m_selectedLinks.clear();
    field.m_dragVertex = -1;
    ResetBearingDrag(field);
    field.m_type.clear();
    field.m_description.clear();
    field.m_name.clear();
    field.m_cutFill.clear();
    field.m_bearing.clear();
    for (auto* words : {&field.m_useMinX, &field.m_useMaxX, &field.m_useMinY, &field.m_useMaxY,
                        &field.m_useMinRL, &field.m_useMaxRL, &field.m_useMaxCut})
        words->clear();
    for (auto* values : {&field.m_minX, &field.m_maxX, &field.m_minY, &field.m_maxY, &field.m_minRL,
                         &field.m_maxRL, &field.m_maxCut})
        values->clear();
    field.SetCurrentSection(0);
    field.ClearLabelCache();
}

// ---- ring sectors ----------------------------------------------------------------------------

int AddCircularSections(CField& field, const CircularLayout& layout)
{
    const int n = layout.sectors;
    // Checked before the field is touched. Corners shared by neighbours are counted in full,
    // because they merge only at the end.
    if (n < 1 || !Fits(field, CircularVertexCount(n), 4 * n)) return 0;
    std::vector<double> m = layout.margins;
    if (m.size() < static_cast<std::size_t>(n) + 1) m.resize(static_cast<std::size_t>(n) + 1, 0.0);
    // New entries go beside their sections even when the lists ran short.
    field.SetSectionDefaults();
    std::uint16_t word = NextVertexWord(field);
    const double px = layout.pivotX, py = layout.pivotY;
    // Margins are measured into the sector, whichever way the sectors turn.
    const double inwards = layout.angle < 0 ? -90.0 : 90.0;

    struct P {
        double x, y;
    };
    auto at = [&](double bearing, double distance) {
        double dx = 0, dy = 0;
        Offset(bearing, distance, dx, dy);
        return P{px + dx, py + dy};
    };
    // Moves `moving` to where the radial through `from`, shifted by d, meets
    // the chord a-b; it stays when they do not meet.
    auto shiftOnto = [&](P& moving, P from, double dx, double dy, P a, P b) {
        // The segment runs from the shifted outer end to the equally shifted pivot, so it is
        // parallel to the radial at the margin's distance.
        double x = 0, y = 0;
        if (SegmentIntersection(from.x + dx, from.y + dy, px + dx, py + dy, a.x, a.y, b.x, b.y, &x,
                                &y))
            moving = P{x, y};
    };

    double t = layout.startBearing;
    int added = 0;
    for (int k = 0; k < n; ++k) {
        const double startBearing = t;
        P v1 = at(t, layout.innerRadius), v2 = at(t, layout.radius);
        // The end of this sector and the start of the next use the very same t, so without margins
        // their corners coincide exactly.
        t += layout.angle;
        const double endBearing = t;
        P v3 = at(t, layout.innerRadius), v4 = at(t, layout.radius);
        // Kept because v1 to v4 move below: both margins cut the full chords, and the section's
        // bearing does not depend on the margins.
        const P first1 = v1, first2 = v2, first3 = v3, first4 = v4;

        // A boundary between two sectors has one margin that they share by halves; the first and
        // last are used whole. With margins 2, 6, 6, 2 the three sectors lose 2 and 3, 3 and 3, 3
        // and 2.
        double s = m[static_cast<std::size_t>(k)];
        if (k != 0) s /= 2;
        if (s > kPresent) {
            double dx = 0, dy = 0;
            Offset(startBearing + inwards, s, dx, dy);
            // Both calls start from the outer corner, so one line cuts both chords. With the pivot
            // at (0, 0), start bearing 0, angle 90, radii 20 and 100 and a margin of 10, that line
            // is x = 10: v2 moves from (0, 100) to (10, 90) and v1 from (0, 20) to (10, 10).
            shiftOnto(v2, first2, dx, dy, first2, first4);
            shiftOnto(v1, first2, dx, dy, first1, first3);
        }
        double e = m[static_cast<std::size_t>(k) + 1];
        if (k + 1 != n) e /= 2;
        if (e > kPresent) {
            double dx = 0, dy = 0;
            Offset(endBearing - inwards, e, dx, dy);
            shiftOnto(v4, first4, dx, dy, first2, first4);
            shiftOnto(v3, first4, dx, dy, first1, first3);
        }

        int ids[4];
        const P corners[4] = {v1, v2, v3, v4};
        for (int c = 0; c < 4; ++c) {
            ids[c] = field.AddVertex(corners[c].x, corners[c].y);
            field.AddVertexFlag(word++);
        }
        // The corners are inner start, outer start, inner end, outer end, so going round the
        // sector means 0, 1, 3, 2: out along the start, across the outer chord, in along the end,
        // back over the inner chord.
        const int l1 = field.AddLink(ids[0], ids[1]), l2 = field.AddLink(ids[1], ids[3]),
                  l3 = field.AddLink(ids[3], ids[2]), l4 = field.AddLink(ids[2], ids[0]);
        field.AddSection({static_cast<std::uint16_t>(l1), static_cast<std::uint16_t>(l2),
                          static_cast<std::uint16_t>(l3), static_cast<std::uint16_t>(l4)});

        field.m_borrow.push_back(0.0);
        field.m_cutFill.push_back(layout.cutFill);
        field.m_type.push_back(layout.type);
        // From the middle of the outer chord to the middle of the inner one:
        // through the sector towards the pivot.
        const double b = PointBearing((first2.x + first4.x) / 2, (first2.y + first4.y) / 2,
                                      (first1.x + first3.x) / 2, (first1.y + first3.y) / 2);
        // kNoBearing is a marker and not an angle, so it becomes 0 instead of being converted. A
        // sector from bearing 0 to 90 gets a bearing to the southwest.
        field.m_bearing.push_back(b == kNoBearing ? 0.0 : b / kDegree);
        field.m_description.push_back(Numbered("desc%d", field.m_description.size() + 1));
        field.m_name.push_back(Numbered("sect%d", field.m_name.size() + 1));
        AppendLimit(field.m_useMinX, field.m_minX, layout.minX);
        AppendLimit(field.m_useMaxX, field.m_maxX, layout.maxX);
        AppendLimit(field.m_useMinY, field.m_minY, layout.minY);
        AppendLimit(field.m_useMaxY, field.m_maxY, layout.maxY);
        field.PadSectionLists(field.GetSectionCount());
        ++added;
    }
    // Runs after the loop, when the whole ring exists: in a closed ring the last corners may
    // differ from the first by rounding.
    field.MergeCoincidentVertices();
    return added;
}

// ---- bays ------------------------------------------------------------------------------------

BaysLayout LayoutOfGaps(double columnGap, double rowGap)
{
    // The sign is dropped only for this choice: a gap of -2 counts as present, and AddBays then
    // applies it as it stands, so the bays overlap.
    const bool columns = std::fabs(columnGap) > kPresent, rows = std::fabs(rowGap) > kPresent;
    if (columns && rows) return BaysLayout::B;
    if (columns) return BaysLayout::C;
    if (rows) return BaysLayout::D;
    return BaysLayout::A;
}

// Has to match what AddBays adds, since the limits are checked with it beforehand. Two rows by
// three columns give A 12, C 18, D 16 and B 24.
int BaysVertexCount(BaysLayout layout, int rows, int columns)
{
    const long long R = rows, C = columns;
    long long n = 0;
    switch (layout) {
    case BaysLayout::A:
        n = (C + 1) * (R + 1);
        break;
    case BaysLayout::C:
        n = 2 * C * (R + 1);
        break;
    case BaysLayout::D:
        n = (C + 1) * 2 * R;
        break;
    case BaysLayout::B:
        n = 4 * C * R;
        break;
    }
    // Counted in long long because the products outgrow int: 40000 by 40000 in B makes 6.4e9. The
    // cap at 2^30 keeps the narrowing valid and leaves room for the addition in Fits.
    return static_cast<int>(std::min<long long>(n, 1LL << 30));
}

// Two rows by three columns give A 17, C 21, D 20 and B 24.
int BaysLinkCount(BaysLayout layout, int rows, int columns)
{
    const long long R = rows, C = columns;
    long long n = 0;
    switch (layout) {
    case BaysLayout::A:
        n = (C + 1) * R + C * (R + 1);
        break;
    case BaysLayout::C:
        n = C * (3 * R + 1);
        break;
    case BaysLayout::D:
        n = (C + 1) * R + C * 2 * R;
        break;
    case BaysLayout::B:
        n = 4 * C * R;
        break;
    }
    return static_cast<int>(std::min<long long>(n, 1LL << 30));
}

// Bays are added column by column, each from row 0 up. In A, C and D all vertices come first and
// links find them by computed index, which works only if the vertex loops run in the order that
// `at`, `bottomAt` and `topAt` assume.
int AddBays(CField& field, const BaysFrame& frame, const BaysRequest& request)
{
    const int R = request.rows, C = request.columns;
    if (R < 1 || C < 1) return 0;
    if (request.lengths.size() < static_cast<std::size_t>(C) ||
        request.heights.size() < static_cast<std::size_t>(R))
        return 0;
    const BaysLayout layout = LayoutOfGaps(request.columnGap, request.rowGap);
    if (!Fits(field, BaysVertexCount(layout, R, C), BaysLinkCount(layout, R, C))) return 0;
    field.SetSectionDefaults();

    // A gap too small to count must also vanish from the positions, because the chosen layout
    // shares vertices across it.
    const double columnGap = std::fabs(request.columnGap) > kPresent ? request.columnGap : 0.0;
    const double rowGap = std::fabs(request.rowGap) > kPresent ? request.rowGap : 0.0;
    // U[c] is where column c starts and V[r] where row r starts, each step including the gap.
    // Lengths 10 and 20 with a gap of 2 give U = 0, 12, 34: column 1 ends at 32, and 34 is one gap
    // further.
    std::vector<double> U(static_cast<std::size_t>(C) + 1, 0.0),
        V(static_cast<std::size_t>(R) + 1, 0.0);
    for (int c = 0; c < C; ++c)
        U[static_cast<std::size_t>(c) + 1] = U[static_cast<std::size_t>(c)] +
                                             request.lengths[static_cast<std::size_t>(c)] +
                                             columnGap;
    for (int r = 0; r < R; ++r)
        V[static_cast<std::size_t>(r) + 1] =
            V[static_cast<std::size_t>(r)] + request.heights[static_cast<std::size_t>(r)] + rowGap;
    auto L = [&](int c) { return request.lengths[static_cast<std::size_t>(c)]; };
    auto H = [&](int r) { return request.heights[static_cast<std::size_t>(r)]; };
    auto grade = [](const std::vector<double>& grades, int i) {
        return static_cast<std::size_t>(i) < grades.size() ? grades[static_cast<std::size_t>(i)]
                                                           : CField::kNoValue;
    };

    // Words count on from the largest word of the field.
    const int base = NextVertexWord(field);
    const int verticesBefore = field.GetVertexCount();
    // Adds the two axis offsets, so the axes need not be at right angles. With the default frame,
    // u = 12 and v = 5 land at (12, 5).
    auto vertex = [&](double u, double v, int word) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        Offset(frame.bearing1, u, x1, y1);
        Offset(frame.bearing2, v, x2, y2);
        const int i = field.AddVertex(frame.originX + x1 + x2, frame.originY + y1 + y2);
        field.AddVertexFlag(static_cast<std::uint16_t>(word));
        return i;
    };
    auto link = [&](int a, int b) { return static_cast<std::uint16_t>(field.AddLink(a, b)); };

    // One bay: its links and entries.
    auto bay = [&](std::vector<std::uint16_t> links, int c, int r, const std::string& description,
                   const std::string& name, bool grades) {
        field.AddSection(std::move(links));
        field.m_borrow.push_back(0.0);
        field.m_cutFill.push_back(request.cutFill);
        field.m_type.push_back(CField::kPlane);
        field.m_bearing.push_back(frame.bearing1);
        field.m_description.push_back(description);
        field.m_name.push_back(name);
        // Minimum and maximum get the same grade, which pins it: 0.5 gives both switches 1 and
        // both values 0.5. Without a usable grade, zeros are still pushed to keep the lists level.
        auto fix = [&](std::vector<std::uint16_t>& useMin, std::vector<double>& min,
                       std::vector<std::uint16_t>& useMax, std::vector<double>& max, double g) {
            const bool on = grades && std::fabs(g) < CField::kNoValueLimit;
            useMin.push_back(on ? 1 : 0);
            useMax.push_back(on ? 1 : 0);
            min.push_back(on ? g : 0.0);
            max.push_back(on ? g : 0.0);
        };
        fix(field.m_useMinX, field.m_minX, field.m_useMaxX, field.m_maxX,
            grade(request.columnGrades, c));
        fix(field.m_useMinY, field.m_minY, field.m_useMaxY, field.m_maxY,
            grade(request.rowGrades, r));
        for (auto [use, value] : {std::pair{&field.m_useMinRL, &field.m_minRL},
                                  std::pair{&field.m_useMaxRL, &field.m_maxRL},
                                  std::pair{&field.m_useMaxCut, &field.m_maxCut}}) {
            use->push_back(0);
            value->push_back(0.0);
        }
        field.SetSectionDefaults();
    };

    switch (layout) {
    case BaysLayout::A: {
        // One lattice: column line k, row line l at index (R + 1) k + l.
        auto at = [&](int k, int l) { return verticesBefore + (R + 1) * k + l; };
        for (int k = 0; k <= C; ++k)
            for (int l = 0; l <= R; ++l)
                vertex(U[static_cast<std::size_t>(k)], V[static_cast<std::size_t>(l)],
                       (R + 1) * k + l + base);
        // Per column line: R links up it, then (before the last) R + 1 across.
        std::vector<std::uint16_t> up(static_cast<std::size_t>((C + 1) * R)),
            across(static_cast<std::size_t>(C * (R + 1)));
        for (int m = 0; m <= C; ++m) {
            for (int n = 0; n < R; ++n)
                up[static_cast<std::size_t>(m * R + n)] = link(at(m, n), at(m, n + 1));
            if (m < C)
                for (int n = 0; n <= R; ++n)
                    across[static_cast<std::size_t>(m * (R + 1) + n)] =
                        link(at(m, n), at(m + 1, n));
        }
        // Neighbouring bays share the link between them. With R = 2, bay (0, 1) uses up[1],
        // across[1], up[3] and across[2], and up[3] is also the first side of bay (1, 1).
        for (int c = 0; c < C; ++c)
            for (int r = 0; r < R; ++r)
                bay({up[static_cast<std::size_t>(c * R + r)],
                     across[static_cast<std::size_t>(c * (R + 1) + r)],
                     up[static_cast<std::size_t>((c + 1) * R + r)],
                     across[static_cast<std::size_t>(c * (R + 1) + r + 1)]},
                    c, r, Numbered("desc%d", field.m_description.size() + 1),
                    Numbered("sect%d", field.m_name.size() + 1), true);
        break;
    }
    case BaysLayout::C: {
        // Two lines per column (j = 2c at its start, 2c + 1 at its end), each
        // with its row lines.
        auto at = [&](int j, int l) { return verticesBefore + (R + 1) * j + l; };
        for (int c = 0; c < C; ++c)
            for (int j = 2 * c; j <= 2 * c + 1; ++j) {
                const double u = j == 2 * c ? U[static_cast<std::size_t>(c)]
                                            : U[static_cast<std::size_t>(c)] + L(c);
                for (int l = 0; l <= R; ++l)
                    vertex(u, V[static_cast<std::size_t>(l)],
                           (R + 1) * j + verticesBefore + l + base);
            }
        for (int c = 0; c < C; ++c) {
            std::vector<std::uint16_t> left, right, bottom;
            for (int r = 0; r < R; ++r) {
                left.push_back(link(at(2 * c, r), at(2 * c, r + 1)));
                right.push_back(link(at(2 * c + 1, r), at(2 * c + 1, r + 1)));
                bottom.push_back(link(at(2 * c, r), at(2 * c + 1, r)));
            }
            const std::uint16_t closing = link(at(2 * c, R), at(2 * c + 1, R));
            for (int r = 0; r < R; ++r) {
                // A row's top link is the next row's bottom link; with three rows, bay 0 takes
                // bottom[1] and bay 2 takes `closing`.
                const std::uint16_t top =
                    r + 1 < R ? bottom[static_cast<std::size_t>(r) + 1] : closing;
                const int number = c * R + verticesBefore + r + 1;
                bay({left[static_cast<std::size_t>(r)], right[static_cast<std::size_t>(r)],
                     bottom[static_cast<std::size_t>(r)], top},
                    c, r, Numbered("desc%d", static_cast<std::size_t>(number)),
                    Numbered("sect%d", static_cast<std::size_t>(number)), true);
            }
        }
        break;
    }
    case BaysLayout::D: {
        // Per column line k and row r, the row's bottom and top vertex.
        auto bottomAt = [&](int k, int r) { return verticesBefore + 2 * R * k + 2 * r; };
        auto topAt = [&](int k, int r) { return bottomAt(k, r) + 1; };
        for (int k = 0; k <= C; ++k)
            for (int r = 0; r < R; ++r) {
                // A row's top is reckoned as v + H(r) rather than V[r + 1], which would include
                // the row gap.
                const double u = U[static_cast<std::size_t>(k)], v = V[static_cast<std::size_t>(r)];
                vertex(u, v, 2 * R * k + base + 2 * r);
                vertex(u, v + H(r), (2 * R + 1) * k + base + 2 * r + 1);
            }
        std::vector<std::uint16_t> up(static_cast<std::size_t>((C + 1) * R)),
            bottoms(static_cast<std::size_t>(C * R)), tops(static_cast<std::size_t>(C * R));
        for (int k = 0; k <= C; ++k) {
            for (int r = 0; r < R; ++r)
                up[static_cast<std::size_t>(k * R + r)] = link(bottomAt(k, r), topAt(k, r));
            if (k < C)
                for (int r = 0; r < R; ++r) {
                    bottoms[static_cast<std::size_t>(k * R + r)] =
                        link(bottomAt(k, r), bottomAt(k + 1, r));
                    tops[static_cast<std::size_t>(k * R + r)] = link(topAt(k, r), topAt(k + 1, r));
                }
        }
        // Side links are shared across columns: with R = 2, bay (1, 0) uses up[2] and up[4], and
        // up[2] also closes bay (0, 0).
        for (int c = 0; c < C; ++c)
            for (int r = 0; r < R; ++r) {
                const int number = c * R + verticesBefore + r + 1;
                bay({up[static_cast<std::size_t>(c * R + r)],
                     bottoms[static_cast<std::size_t>(c * R + r)],
                     up[static_cast<std::size_t>((c + 1) * R + r)],
                     tops[static_cast<std::size_t>(c * R + r)]},
                    c, r, Numbered("desc%d", static_cast<std::size_t>(number)),
                    Numbered("sect%d", static_cast<std::size_t>(number)), true);
            }
        break;
    }
    case BaysLayout::B: {
        int word = base, counter = 1;
        for (int c = 0; c < C; ++c)
            for (int r = 0; r < R; ++r) {
                const double u0 = U[static_cast<std::size_t>(c)], u1 = u0 + L(c);
                const double v0 = V[static_cast<std::size_t>(r)], v1 = v0 + H(r);
                const int a = vertex(u0, v0, word++), b = vertex(u1, v0, word++),
                          d = vertex(u1, v1, word++), e = vertex(u0, v1, word++);
                // A braced list is evaluated left to right, so the links are added in order round
                // the rectangle. The final false leaves any requested grades unused.
                bay({link(a, b), link(b, d), link(d, e), link(e, a)}, c, r,
                    Numbered("desc %d", static_cast<std::size_t>(counter)),
                    Numbered("name %d", static_cast<std::size_t>(counter)), false);
                ++counter;
            }
        break;
    }
    }
    field.SetSectionDefaults();
    field.ClearLabelCache();
    return R * C;
}

}  // namespace fields
