// What the Drainage Section dialog computes without a window: its two side
// tables read from and written to grid texts, the sketch of the section,
// and the "Design Section" command applying a section to the drains.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "drains/DrainTemplate.h"

namespace drains {

class CDrains;
class CDrainView;

// Twenty rows of Offset, Height and Code texts.
using SectionCells = std::array<std::array<std::string, 3>, DrainTemplate::kRows>;

inline constexpr const char* kHalfSectionRow =
    "%s table, row %d: an offset needs its height and a height its offset - fill in both or "
    "clear the row.";

// One side's table from its grid texts. Rows with neither an offset nor a
// height are passed over, so rows after an empty one still count; a row
// with only one of the two is not taken, and its number (from 1) goes to
// `halfRows`. A text that is no number reads as 0. Entries past the count
// hold 1e15 and empty codes.
struct SectionTable {
    std::int32_t count = 0;
    std::array<double, DrainTemplate::kRows> offsets{};
    std::array<double, DrainTemplate::kRows> heights{};
    std::array<std::string, DrainTemplate::kRows> codes;
};
SectionTable ReadSectionTable(const SectionCells& cells, std::vector<int>* halfRows = nullptr);
// The grid texts of a table: "%.3f" offsets and heights below 1e10, the
// code where either was written.
SectionCells FillSectionTable(std::int32_t count, const std::array<double, DrainTemplate::kRows>& o,
                              const std::array<double, DrainTemplate::kRows>& h,
                              const std::array<std::string, DrainTemplate::kRows>& codes);

// ---- the sketch ---------------------------------------------------------------
struct SketchLine {
    std::uint32_t colour = 0;  // 0x00BBGGRR
    std::vector<std::array<int, 2>> points;
};
// One side's batter and bank as the dialog's edits hold them.
struct SketchSide {
    int batterType = 0;  // 0 grades, 1 width, 2 field edge, 3 join field edge
    double upBatter = 0, downBatter = 0, batterWidth = 0;  // grades in percent
    double bankHeight = 0, bankGrade = 0, bankTopWidth = 0;
};
struct SketchState {
    bool leftOn = false, rightOn = false;
    bool leftTable = false, rightTable = false;
    bool leftBank = false, rightBank = false;
    int drainType = 0;      // 0 V drain, 1 box drain
    double drainWidth = 0;  // the bottom width of a box drain
    SketchSide left, right;
    // The tables' rows as the grids hold them (offset, height).
    std::vector<std::array<double, 2>> leftRows, rightRows;
};
inline constexpr std::uint32_t kSketchBlack = 0x000000;
inline constexpr std::uint32_t kSketchMagenta = 0xFF00FF;
inline constexpr std::uint32_t kSketchCyan = 0xFFFF00;
// The lines of the sketch in a W x H pixel area, in drawing order: the two
// axes, then each side that is on, the left first. A table is drawn through
// its rows; a batter side to the scale of the tables (the drain's bottom on
// the axes): the bottom half of a box drain, the bank (its rise at its grade
// out of the drain and its top), then the up and the down batter at their
// grades out to the sketch's edge, or over the batter width, rising and
// falling 2 units (the grades of that side are not used), or to the edge at
// that rise where the batter meets the field's edge.
std::vector<SketchLine> SectionSketch(int width, int height, const SketchState& state);

// ---- applying a section -----------------------------------------------------------
// Every value of the dialog goes to each selected drain (the current one
// when none is selected) through the collection's setters, whose cut and
// fill are then computed again; the current drain stays current. The
// number of drains given the section.
int ApplySectionToDrains(CDrains& drains, CDrainView& view, const DrainTemplate& t);

}  // namespace drains
