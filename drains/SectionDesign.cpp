/*
 * Carries a drain's cross-section between editable text cells, a scaled preview and the drains
 * themselves. Cells are read into a compact numeric table and can be filled again from stored
 * arrays, with kNoValue marking absent numbers. The preview turns the section state into coloured
 * pixel polylines, one side at a time. Applying a template writes its settings to each selected
 * drain through the collection's current-drain setters, so the current index is moved during the
 * work and put back afterwards.
 */
#include "drains/SectionDesign.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Text.h"
#include "drains/Drains.h"

namespace drains {

namespace {

// Blank text comes back empty, which ReadSectionTable relies on to recognise unused cells. For "
// 2.5\t" the first and last kept positions are 1 and 3, so three characters are copied.
std::string Trimmed(const std::string& s)
{
    const char* space = " \t\r\n";
    const std::size_t a = s.find_first_not_of(space);
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(space) - a + 1);
}

// atof: a text that is no number reads as 0.
double Number(const std::string& s)
{
    return std::atof(s.c_str());
}

// Always three decimals, so 2.5 is shown as "2.500"; finer digits are lost when the cell is read
// back.
std::string Fixed3(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    return buffer;
}

}  // namespace

// Only rows with both offset and height are kept, and they are packed together from the top. If
// rows 1 and 4 are complete, row 2 is blank and row 3 has only an offset, the count is 2 and
// halfRows receives 3. Passing null for halfRows drops that report.
SectionTable ReadSectionTable(const SectionCells& cells, std::vector<int>* halfRows)
{
    SectionTable t;
    t.offsets.fill(kNoValue);
    t.heights.fill(kNoValue);
    for (std::size_t r = 0; r < cells.size(); ++r) {
        const std::string offset = Trimmed(cells[r][0]), height = Trimmed(cells[r][1]);
        // A row holding nothing but a code counts as blank and is not reported.
        if (offset.empty() && height.empty()) continue;
        if (offset.empty() || height.empty()) {
            // Row numbers are reported from 1, as a user would count them.
            if (halfRows) halfRows->push_back(static_cast<int>(r) + 1);
            continue;
        }
        // The write position is the running count, not r; this is what closes the gaps.
        const auto i = static_cast<std::size_t>(t.count++);
        t.offsets[i] = Number(offset);
        t.heights[i] = Number(height);
        t.codes[i] = cells[r][2];
    }
    return t;
}

SectionCells FillSectionTable(std::int32_t count, const std::array<double, DrainTemplate::kRows>& o,
                              const std::array<double, DrainTemplate::kRows>& h,
                              const std::array<std::string, DrainTemplate::kRows>& codes)
{
    SectionCells cells;
    // The count is clamped because it indexes fixed arrays: a negative one gives an empty table
    // and a large one stops at kRows.
    const int n = std::clamp<std::int32_t>(count, 0, DrainTemplate::kRows);
    for (int r = 0; r < n; ++r) {
        const auto i = static_cast<std::size_t>(r);
        bool written = false;
        // Values at or above kNoValueLimit are absent and leave their cell blank. Rows keep their
        // positions here, and a code is written only beside at least one number.
        if (o[i] < kNoValueLimit) {
            cells[i][0] = Fixed3(o[i]);
            written = true;
        }
        if (h[i] < kNoValueLimit) {
            cells[i][1] = Fixed3(h[i]);
            written = true;
        }
        if (written) cells[i][2] = codes[i];
    }
    return cells;
}

// Builds the preview in pixels for a W by H area, with y growing downward. Lines are returned in
// drawing order: the two axes, then the left side, then the right.
std::vector<SketchLine> SectionSketch(int W, int H, const SketchState& s)
{
    std::vector<SketchLine> lines;
    // The ground line lies two thirds of the way down and the centre line halfway across.
    const int b = H * 2 / 3, c = W / 2;
    lines.push_back({kSketchBlack, {{0, b}, {W, b}}});
    lines.push_back({kSketchBlack, {{c, 0}, {c, H}}});

    // Each side spans at least 20 units; table rows can widen it and stretch the height range,
    // which always includes 0.
    double L = 20, R = 20, lo = 0, hi = 0;
    auto extents = [&](const std::vector<std::array<double, 2>>& rows, double& side) {
        for (const auto& row : rows) {
            side = std::max(side, std::fabs(row[0]));
            lo = std::min(lo, row[1]);
            hi = std::max(hi, row[1]);
        }
    };
    if (s.leftOn && s.leftTable) extents(s.leftRows, L);
    if (s.rightOn && s.rightTable) extents(s.rightRows, R);
    // The full width in section units, with 10 more for each side that is on. Both sides on
    // without tables gives 20 + 20 + 20 = 60.
    const double t = L + R + 10.0 * ((s.leftOn ? 1 : 0) + (s.rightOn ? 1 : 0));
    double u = s.leftOn ? hi - lo + 10 : hi - lo;
    // With nothing to span the heights the scale would be undefined.
    if (!(u > 1e-9)) u = 10;

    for (const bool left : {true, false}) {
        if (!(left ? s.leftOn : s.rightOn)) continue;
        // Maps section units to pixels; left offsets run towards smaller x. With W 300, H 150, t
        // 60 and u 10, a left offset of 10 and height of 5 gives x = 150 - 50 = 100 and y = 100 -
        // 37.5, cut to 62.
        auto At = [&](double offset, double height) {
            const double x = left ? c - W * offset / t : c + W * offset / t;
            const double y = b - H * height / (2 * u);
            return std::array<int, 2>{static_cast<int>(x), static_cast<int>(y)};
        };
        const bool bank = left ? s.leftBank : s.rightBank;
        if (left ? s.leftTable : s.rightTable) {
            const auto& rows = left ? s.leftRows : s.rightRows;
            SketchLine table{left ? kSketchMagenta : kSketchCyan, {}};
            for (const auto& row : rows) table.points.push_back(At(row[0], row[1]));
            if (table.points.size() >= 2) lines.push_back(table);
            // Two short lines open outward from the last table point, 10 across and 5 up or down,
            // to suggest the batters. An empty table starts them at the centre.
            const double o = rows.empty() ? 0 : rows.back()[0];
            const double h = rows.empty() ? 0 : rows.back()[1];
            lines.push_back({kSketchBlack, {At(o, h), At(o + 10, h + 5)}});
            lines.push_back({kSketchBlack, {At(o, h), At(o + 10, h - 5)}});
            continue;
        }
        // The batter side to scale, from the centre outward.
        const SketchSide& side = left ? s.left : s.right;
        auto finite = [](double v) { return std::isfinite(v) && std::fabs(v) < kNoValueLimit; };
        // The offset at which this side meets the sketch border: c 150, t 60 and W 300 give 30.
        const double edge = static_cast<double>(left ? c : W - c) * t / W;
        std::vector<std::array<double, 2>> path = {{0.0, 0.0}};
        double o = 0, h = 0;
        if (s.drainType == 1) {
            // Only half the drain's width belongs to each side, so a width of 4 moves the start of
            // the side out to 2.
            o = finite(s.drainWidth) ? std::max(0.0, s.drainWidth) / 2 : 0.0;
            path.push_back({o, h});
        }
        // A grade near zero would make the division below blow up, so such a bank is left out.
        if (bank && finite(side.bankGrade) && std::fabs(side.bankGrade) > 1e-4 &&
            finite(side.bankHeight)) {
            // The grade is a percentage: a bank 1 high at 50 runs 2 outward. The absolute value
            // keeps the path moving outward for a negative height or grade.
            o += std::fabs(side.bankHeight * 100.0 / side.bankGrade);
            h += side.bankHeight;
            path.push_back({o, h});
            o += finite(side.bankTopWidth) ? std::max(0.0, side.bankTopWidth) : 0.0;
            path.push_back({o, h});
        }
        // Fallback ends at the border, 2 above and below; they stand when the batter type is not
        // 0, 1 or 2.
        std::array<double, 2> up{edge, h + 2}, down{edge, h - 2};
        if (side.batterType == 0 || side.batterType == 2) {
            // Here the batters are percentage slopes drawn as far as the border: from offset 2 to
            // edge 30, a batter of 25 rises 28 * 25 / 100 = 7.
            const double run = std::max(0.0, edge - o);
            up = {edge, h + run * (finite(side.upBatter) ? side.upBatter : 0.0) / 100.0};
            down = {edge, h - run * (finite(side.downBatter) ? side.downBatter : 0.0) / 100.0};
        } else if (side.batterType == 1) {
            // Type 1 fixes the horizontal width, so only the offset is to scale; the rise and fall
            // of 2 are nominal.
            const double w = finite(side.batterWidth) ? std::max(0.0, side.batterWidth) : 0.0;
            up = {o + w, h + 2};
            down = {o + w, h - 2};
        }
        // In pixels; a batter that leaves the sketch ends at its border.
        auto pixels = [&](const std::vector<std::array<double, 2>>& points) {
            std::vector<std::array<int, 2>> out;
            for (const auto& p : points) out.push_back(At(p[0], p[1]));
            return out;
        };
        auto clipped = [&](std::array<double, 2> from, std::array<double, 2> to) {
            const double px = left ? c - W * from[0] / t : c + W * from[0] / t;
            const double py = b - H * from[1] / (2 * u);
            const double qx = left ? c - W * to[0] / t : c + W * to[0] / t;
            const double qy = b - H * to[1] / (2 * u);
            double f = 1;
            // f is the share of the line that can be drawn, and the smallest limit wins. Going
            // from x 150 to -50, the border at 0 gives 150 / 200 = 0.75, which ends the line
            // exactly at 0. Shortening both axes by the same share keeps the slope.
            auto limit = [&](double a, double z, double lo, double hi) {
                if (z < lo && a >= lo) f = std::min(f, (a - lo) / (a - z));
                if (z > hi && a <= hi) f = std::min(f, (hi - a) / (z - a));
            };
            limit(px, qx, 0, W);
            limit(py, qy, 0, H);
            return std::array<int, 2>{static_cast<int>(std::lround(px + (qx - px) * f)),
                                      static_cast<int>(std::lround(py + (qy - py) * f))};
        };
        const std::uint32_t colour = s.drainType == 1 || bank ? kSketchCyan : kSketchBlack;
        // The outline ends with the up batter, or with the down batter
        // beyond a bank; the other batter is a line of its own.
        const std::array<double, 2>& outer = bank ? down : up;
        const std::array<double, 2>& other = bank ? up : down;
        SketchLine outline{colour, pixels(path)};
        outline.points.push_back(clipped(path.back(), outer));
        lines.push_back(outline);
        lines.push_back(
            {colour, {At(path.back()[0], path.back()[1]), clipped(path.back(), other)}});
    }
    return lines;
}

// Writes the template to every selected drain and returns how many there were. The selection is
// read once, before the loop moves m_Current.
int ApplySectionToDrains(CDrains& drains, CDrainView& view, const DrainTemplate& t)
{
    const std::vector<int> indices = drains.GetSelectedIndices();
    const int current = drains.m_Current;
    auto table = [](std::int32_t count, const auto& o, const auto& h, const auto& c,
                    std::vector<double>& offsets, std::vector<double>& heights,
                    std::vector<std::string>& codes) {
        // The full arrays are copied, but only the clamped count is returned; SetLeftTable and
        // SetRightTable then keep just that many rows.
        offsets.assign(o.begin(), o.end());
        heights.assign(h.begin(), h.end());
        codes.assign(c.begin(), c.end());
        return std::clamp<std::int32_t>(count, 0, DrainTemplate::kRows);
    };
    std::vector<double> lo, lh, ro, rh;
    std::vector<std::string> lc, rc;
    const int ln =
        table(t.m_LeftRowCount, t.m_LeftOffsets, t.m_LeftHeights, t.m_LeftCodes, lo, lh, lc);
    const int rn =
        table(t.m_RightRowCount, t.m_RightOffsets, t.m_RightHeights, t.m_RightCodes, ro, rh, rc);
    for (int index : indices) {
        // The setters have no index argument and act on the current drain, so this must come
        // before them.
        drains.m_Current = index;
        drains.SetDrainWidth(t.m_DrainWidth);
        drains.SetLeftUpBatter(t.m_LeftUpBatter);
        drains.SetLeftDownBatter(t.m_LeftDownBatter);
        drains.SetLeftBatterWidth(t.m_LeftBatterWidth);
        drains.SetRightUpBatter(t.m_RightUpBatter);
        drains.SetRightDownBatter(t.m_RightDownBatter);
        drains.SetRightBatterWidth(t.m_RightBatterWidth);
        drains.SetDrainType(t.m_DrainType);
        drains.SetLeftBatterType(t.m_LeftBatterType);
        drains.SetRightBatterType(t.m_RightBatterType);
        drains.SetLeftSideEnabled(t.m_LeftEnabled != 0);
        drains.SetRightSideEnabled(t.m_RightEnabled != 0);
        drains.SetLeftIntersectSurface(t.m_LeftIntersectSurface);
        drains.SetRightIntersectSurface(t.m_RightIntersectSurface);
        drains.SetLeftBankEnabled(t.m_LeftBank != 0);
        drains.SetLeftBankTopWidth(t.m_LeftBankTopWidth);
        drains.SetLeftBankGrade(t.m_LeftBankGrade);
        drains.SetLeftBankHeight(t.m_LeftBankHeight);
        drains.SetRightBankEnabled(t.m_RightBank != 0);
        drains.SetRightBankTopWidth(t.m_RightBankTopWidth);
        drains.SetRightBankGrade(t.m_RightBankGrade);
        drains.SetRightBankHeight(t.m_RightBankHeight);
        drains.SetLeftTableEnabled(t.m_LeftTableEnabled != 0);
        drains.SetRightTableEnabled(t.m_RightTableEnabled != 0);
        drains.SetLeftTable(ln, lo, lh, lc);
        drains.SetRightTable(rn, ro, rh, rc);
        drains.SetLeftVariable(t.m_LeftVariable);
        drains.SetRightVariable(t.m_RightVariable);
        // Each range call takes the minimum, the value itself and the maximum, in that order.
        drains.SetLeftUpBatterRange(t.m_LeftUpBatterMin, t.m_LeftUpBatter, t.m_LeftUpBatterMax);
        drains.SetLeftDownBatterRange(t.m_LeftDownBatterMin, t.m_LeftDownBatter,
                                      t.m_LeftDownBatterMax);
        drains.SetRightUpBatterRange(t.m_RightUpBatterMin, t.m_RightUpBatter, t.m_RightUpBatterMax);
        drains.SetRightDownBatterRange(t.m_RightDownBatterMin, t.m_RightDownBatter,
                                       t.m_RightDownBatterMax);
        drains.SetLeftBatterWidthRange(t.m_LeftBatterWidthMin, t.m_LeftBatterWidth,
                                       t.m_LeftBatterWidthMax);
        drains.SetRightBatterWidthRange(t.m_RightBatterWidthMin, t.m_RightBatterWidth,
                                        t.m_RightBatterWidthMax);
        // Rebuilding comes after all the setters, so each drain is computed once from the complete
        // section.
        drains.UpdateCurrent(view);
    }
    // The user's current drain is put back, whether or not it was among the selected ones.
    drains.m_Current = current;
    return static_cast<int>(indices.size());
}

}  // namespace drains
