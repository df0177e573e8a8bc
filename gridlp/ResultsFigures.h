// The figures of the Results pane, read afresh from the grading field's
// per-section results each time: the cut and fill volumes with their
// totals, the volume per hectare (per acre in feet) and the ratio of cut to
// fill after each section's borrow. Volumes are in the cube of the job's
// length unit; in feet they are shown in cubic yards.
#pragma once

#include <string>
#include <vector>

class CField;

namespace gridlp {

struct ResultsRow {
    std::string name, value, description;
    bool total = false;  // the grey totals row of "Cut Fill"
};

struct ResultsFigures {
    bool imperial = false;
    std::vector<ResultsRow> cutFill;  // name: cut, value: fill
    std::string perAreaGroup;         // "M**3 per Hectare" or "Yds**3 per Acre"
    std::vector<ResultsRow> perArea;  // "Sect %d"
    std::vector<ResultsRow> ratios;   // "Sect %d"
};

inline constexpr const char* kCutFillGroup = "Cut Fill";
inline constexpr const char* kActualCutFillGroup = "Actual Cut Fill";
inline constexpr const char* kPerHectare = "M**3 per Hectare";
inline constexpr const char* kPerAcre = "Yds**3 per Acre";

// The ratio of cut to fill of section i that the pane shows under "Actual
// Cut Fill": its cut volume, with a negative borrow added, over its fill
// volume, with a positive borrow divided by its cut/fill fraction (10000
// when that fill is 0). The borrow is taken in the job's length unit
// (unitMode as below).
double ActualCutFillRatio(const CField& field, int i, int unitMode);

// unitMode: the job's length unit, 0 metres, 1 feet, 4 US survey feet. The
// field's per-section lists are padded to its sections; nothing else in it
// changes.
ResultsFigures ComputeResultsFigures(CField& field, int unitMode);

}  // namespace gridlp
