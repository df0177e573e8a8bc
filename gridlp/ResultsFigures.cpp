/*
 * Reads the field's per-section results, converts them and formats them as text rows for the pane.
 * The section lists are padded first, then three passes fill the volumes, the volumes per area and
 * the ratios, the last through ActualCutFillRatio.
 */
#include "gridlp/ResultsFigures.h"

#include <cmath>
#include <cstdio>

#include "fields/Field.h"

namespace gridlp {

namespace {

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Reads 0 for an index outside the list.
double At(const std::vector<double>& list, int i)
{
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)]
                                                               : 0.0;
}

}  // namespace

ResultsFigures ComputeResultsFigures(CField& field, int unitMode)
{
    ResultsFigures f;
    f.imperial = unitMode != 0;
    field.SetSectionDefaults();
    const int n = field.GetSectionCount();
    const double toYards = f.imperial ? 27.0 : 1.0;

    double totalCut = 0.0, totalFill = 0.0;
    for (int i = 0; i < n; ++i) {
        const double cut = At(field.m_cutVol, i), fill = At(field.m_fillVol, i);
        // Totals add the unrounded volumes and are converted only when formatted, so the displayed
        // rows may differ from them in the last digit.
        totalCut += cut;
        totalFill += fill;
        f.cutFill.push_back(
            {Format("%.3f", cut / toYards), Format("%.3f", fill / toYards), "Cut Fill section ?"});
    }
    if (n > 0)
        f.cutFill.push_back({Format("%.3f", totalCut / toYards),
                             Format("%.3f", totalFill / toYards), "Cut Fill section ?", true});

    f.perAreaGroup = f.imperial ? kPerAcre : kPerHectare;
    for (int i = 0; i < n; ++i) {
        double v = At(field.m_cutPerHa, i);
        // An acre has 43560 square feet, 4.356 times 10000, and 27 cubic feet make a cubic yard:
        // 2700 becomes 435.6.
        if (f.imperial) v = v * 4.356 / 27.0;
        f.perArea.push_back(
            {Format("Sect %.0f", i + 1.0), Format("%.0f", v), "Cut Fill section ?"});
    }

    for (int i = 0; i < n; ++i)
        f.ratios.push_back({Format("Sect %.0f", i + 1.0),
                            Format("%.2f", ActualCutFillRatio(field, i, unitMode)),
                            "Actual Cut Fill Ratio"});
    return f;
}

double ActualCutFillRatio(const CField& field, int i, int unitMode)
{
    double cut = At(field.m_cutVol, i), fill = At(field.m_fillVol, i);
    const double b = field.GetBorrow(i, unitMode != 0 ? 1 : 0);
    if (b < -0.001) cut += b;
    // A ratio of 0 has no fraction to divide the borrow by.
    if (static_cast<std::size_t>(i) < field.m_cutFill.size() && b > 0.001) {
        // With cut 1000, fill 800, a borrow of 100 and a ratio of 125, the fill becomes 800 + 100
        // / 1.25 = 880 and the answer is about 1.14.
        const double fraction = field.m_cutFill[static_cast<std::size_t>(i)] / 100.0;
        if (std::fabs(fraction) > 1e-9) fill += b / fraction;
    }
    return std::fabs(fill) <= 0.001 ? 10000.0 : std::fabs(cut / fill);
}

}  // namespace gridlp
