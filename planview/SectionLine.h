// The section line: the line Define Section draws on the plan and the
// profile window shows the ground along. The program has one (the frame's);
// the plan view's tools draw, pick, drag and delete it.
#pragma once

#include <vector>

namespace planview {

struct SectionLine {
    std::vector<double> X, Y;
    bool selected = false;
    int selectedVertex = -1;
    bool dragging = false;
    // Set from a drain's station (drain section) or an outlet's chainage
    // (outlet section); neither for a line drawn on the plan. The start
    // offset is the first point's signed distance from that centre line.
    bool drainSection = false;
    bool outletSection = false;
    int sectionNumber = 0;
    int outletChainage = 0;
    double startOffset = 0;
    void Clear()
    {
        X.clear();
        Y.clear();
        selected = false;
        selectedVertex = -1;
        dragging = false;
        drainSection = outletSection = false;
        sectionNumber = outletChainage = 0;
        startOffset = 0;
    }
};

}  // namespace planview
