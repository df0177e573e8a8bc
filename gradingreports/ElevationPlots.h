// The printed elevation reports of the plan view, one page each: the
// "Gridded Height Report" (the grading grid's nodes with design height,
// surface height and their difference) and the landgrading report of one
// section (slopes, volumes and the distribution of cuts and fills with a
// coloured map of the section's grid cells and a legend).
//
// They draw on a page canvas whose user units are points from the paper's
// top-left corner; positions are laid out in twips (1/1440 inch, 20 to the
// point) from the page's top-left as the reports have always been.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "gradingreports/GradingReports.h"

namespace gradingreports {

// A colour legend of the plan view: thresholds with their colours.
struct ColourLegend {
    std::vector<double> thresholds;
    std::vector<std::uint32_t> colours;
    // The settings' bands never given colours are all black, which would
    // show no cut or fill: the reports' own bands are drawn instead.
    bool Usable() const
    {
        if (thresholds.empty() || thresholds.size() != colours.size()) return false;
        for (std::uint32_t c : colours)
            if (c != 0) return true;
        return false;
    }
};

// The three summary lines of a plane section (empty when the section is
// not a plane or does not exist), and the slope figures behind them.
struct SectionSlopes {
    bool plane = false;
    double gx = 0, gy = 0;  // grades along the rows and down the columns
    double xOneIn = 0, yOneIn = 0, compoundOneIn = 0, compoundPercent = 0;
    double direction = 0;  // the uphill laser direction, degrees from the row
    std::string word;      // "clockwise" or "anti-clockwise"
    double contourAngle = 0;
};
// The grades are the section's plane (m_bb east, m_cc north) along the grid's
// X and Y bearings (90 and 0 without a grid).
SectionSlopes ComputeSectionSlopes(const CField& field, int section,
                                   const gridlp::CGrid* grid = nullptr);
std::vector<std::string> SummaryLines(const GradingReportJob& job, int section);

// The bin (0..7) of a difference in metres among the fills (d > 0) or cuts.
int DistributionBin(double d);
// The cell colour of a difference in metres.
std::uint32_t DifferenceColour(double d, const ColourLegend& legend);

bool DrawGridHeightReport(platform::Canvas& canvas, double pageWidth, double pageHeight,
                          const GradingReportJob& job, std::string& error);
// With `sectionOnly` only the cells whose centres lie in the section.
bool DrawSectionReport(platform::Canvas& canvas, double pageWidth, double pageHeight,
                       const GradingReportJob& job, int section, bool sectionOnly,
                       const ColourLegend& legend, std::string& error);

}  // namespace gradingreports
