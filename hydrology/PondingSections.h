// Which grading-field sections hold a point, for commands that ask of many
// points of a job (fix ponding asks of every corner of its triangles).
//
// The answer is CField::IsPointInPolygon's on the section's outline: inside,
// or on or within its edge band of the outline. Each section keeps a grid of
// cells over its outline's box; a cell that no edge comes near holds the same
// answer throughout, so it is found once (at the cell's middle) and then
// given for every point in the cell. Points in cells that an edge crosses or
// comes near are tested as they are.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

class CField;

namespace hydrology {

class SectionLookup {
public:
    explicit SectionLookup(const CField* field);

    int Count() const { return static_cast<int>(m_sections.size()); }
    // Whether section i holds the point.
    bool Contains(int i, double x, double y) const
    {
        const Section& s = m_sections[static_cast<std::size_t>(i)];
        if (s.all) return true;
        // A point in a cell of known answer (the commonest case), at once.
        if (s.gridded && x >= s.x0 && x < s.x1 && y >= s.y0 && y < s.y1) {
            const int column = std::min(static_cast<int>((x - s.x0) / s.width), kCells - 1);
            const int row = std::min(static_cast<int>((y - s.y0) / s.height), kCells - 1);
            const std::int8_t cell = s.cells[static_cast<std::size_t>(row) * kCells + column];
            if (cell >= 0) return cell == kInside;
        }
        return Look(s, x, y);
    }
    // The first section holding the point, or -1.
    int First(double x, double y) const
    {
        for (int i = 0; i < Count(); ++i)
            if (Contains(i, x, y)) return i;
        return -1;
    }

private:
    static constexpr int kCells = 64;  // a side of the grid
    enum Cell : std::int8_t { kUnknown = -2, kTest = -1, kOutside = 0, kInside = 1 };
    struct Section {
        bool all = false;  // holds every point
        bool gridded = false;
        std::vector<double> X, Y;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the grid's box
        double width = 0, height = 0;           // of a cell
        mutable std::vector<std::int8_t> cells;
        // The heights (with a clearance) of the edges the polygon test takes
        // as level: its answer changes along the whole of such a height.
        std::vector<std::pair<double, double>> flat;
    };
    Cell Classify(const Section& s, int column, int row) const;
    bool Look(const Section& s, double x, double y) const;

    std::vector<Section> m_sections;
};

}  // namespace hydrology
