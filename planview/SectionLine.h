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
    // A section across a drain or an all-way outlet (both off: a free
    // section), the distance along it where the line starts, and the
    // outlet's chainage the line crosses at.
    bool drainSection = false;
    bool outletSection = false;
    double startOffset = 0;
    int outletChainage = 0;
    void Clear()
    {
        X.clear();
        Y.clear();
        selected = false;
        selectedVertex = -1;
        dragging = false;
        drainSection = false;
        outletSection = false;
        startOffset = 0;
        outletChainage = 0;
    }
};

}  // namespace planview
