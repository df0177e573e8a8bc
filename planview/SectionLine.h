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
    void Clear()
    {
        X.clear();
        Y.clear();
        selected = false;
        selectedVertex = -1;
        dragging = false;
    }
};

}  // namespace planview
