// Containment of many points in one field: the outlines of the sections are
// built once and their boxes kept in a grid of cells, so a point is tested
// only against the sections whose box covers it. Answers are those of
// CField::HitTestSection and CField::FindSectionContaining for the field as it
// was when the locator was made.
#pragma once

#include <vector>

class CField;

namespace fields {

class SectionLocator {
public:
    explicit SectionLocator(const CField& field);

    // As CField::HitTestSection (with the 0.1 edge band).
    int HitTestSection(double x, double y) const;
    // As CField::FindSectionContaining (the core test without the band).
    int FindSectionContaining(double x, double y) const;

private:
    struct Outline {
        int section = -1;
        std::vector<double> X, Y;
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
    };

    template <class Test>
    int Find(double x, double y, int limit, Test test) const;

    std::vector<Outline> m_outlines;  // closed sections, ascending
    int m_sectionCount = 0;
    int m_firstEverythingHit = -1;   // first section without links or outline
    int m_firstEverythingFind = -1;  // first section without links
    double m_minX = 0, m_minY = 0, m_cellW = 1, m_cellH = 1;
    int m_columns = 0, m_rows = 0;
    std::vector<std::vector<int>> m_cells;  // indexes into m_outlines, ascending
};

}  // namespace fields
