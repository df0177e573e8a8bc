// The section lookup of fix ponding answers as CField::IsPointInSection does,
// point for point: inside, on the outline, within its edge band, just beyond
// it, near corners, beside edges the polygon test takes as level, and far
// away.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "fields/Field.h"
#include "hydrology/PondingSections.h"

namespace {

using Outline = std::vector<std::pair<double, double>>;

void AddSection(CField& field, const Outline& corners)
{
    std::vector<int> v;
    for (const auto& [x, y] : corners) v.push_back(field.AddVertex(x, y));
    std::vector<std::uint16_t> links;
    for (std::size_t k = 0; k < v.size(); ++k)
        links.push_back(static_cast<std::uint16_t>(field.AddLink(v[k], v[(k + 1) % v.size()])));
    field.AddSection(links);
}

struct FieldCase {
    const char* name;
    std::vector<Outline> sections;
};

class PondingSectionsTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(PondingSectionsTest, AnswersAsTheFieldDoesEverywhere)
{
    CField field;
    for (const Outline& o : GetParam().sections) AddSection(field, o);
    field.SetSectionDefaults();
    const hydrology::SectionLookup lookup(&field);
    ASSERT_EQ(lookup.Count(), field.GetSectionCount());

    std::vector<std::pair<double, double>> points;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Outline& o : GetParam().sections)
        for (const auto& [x, y] : o) {
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
            // Around every corner, and across the edge band of the edges.
            for (double d : {0.0, 1e-10, 1e-4, 0.0009, 0.0011, 0.05, 0.0999, 0.1001, 0.5, 1.5})
                for (int s = 0; s < 8; ++s)
                    points.emplace_back(x + d * std::cos(s * 0.785398),
                                        y + d * std::sin(s * 0.785398));
        }
    for (const Outline& o : GetParam().sections)
        for (std::size_t k = 0; k < o.size(); ++k) {
            const auto [ax, ay] = o[k];
            const auto [bx, by] = o[(k + 1) % o.size()];
            const double len = std::hypot(bx - ax, by - ay);
            if (len == 0) continue;
            const double nx = -(by - ay) / len, ny = (bx - ax) / len;
            for (double t : {0.0, 0.001, 0.25, 0.5, 0.77, 0.999, 1.0})
                for (double d :
                     {-2.0, -0.1001, -0.0999, -0.01, -1e-7, 0.0, 1e-7, 0.01, 0.0999, 0.1001, 2.0}) {
                    points.emplace_back(ax + t * (bx - ax) + d * nx, ay + t * (by - ay) + d * ny);
                    // Along the height of the edge, far across the outline.
                    points.emplace_back(x0 - 50 + t * (x1 - x0 + 100), ay + d * 1e-6);
                }
        }
    // Everywhere over the outlines' box and beyond it.
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> ux(x0 - 50, x1 + 50), uy(y0 - 50, y1 + 50);
    for (int k = 0; k < 200000; ++k) points.emplace_back(ux(random), uy(random));
    for (int i = 0; i <= 300; ++i)
        for (int j = 0; j <= 300; ++j)
            points.emplace_back(x0 - 3 + (x1 - x0 + 6) * i / 300, y0 - 3 + (y1 - y0 + 6) * j / 300);

    int wrong = 0;
    for (const auto& [x, y] : points) {
        int expected = -1;
        for (int i = 0; i < field.GetSectionCount() && expected < 0; ++i)
            if (field.IsPointInSection(i, x, y)) expected = i;
        if (lookup.First(x, y) != expected && ++wrong <= 5)
            ADD_FAILURE() << "at " << x << ", " << y << ": " << lookup.First(x, y) << " not "
                          << expected;
        // Asked again, from a cell now known.
        if (lookup.First(x, y) != expected) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PondingSectionsTest,
    ::testing::Values(
        FieldCase{"Square", {{{0, 0}, {400, 0}, {400, 300}, {0, 300}}}},
        FieldCase{"Rotated", {{{200, 0}, {400, 200}, {200, 400}, {0, 200}}}},
        // An L with a notch, and an edge that rises less than the polygon
        // test's tolerance (it passes over such an edge).
        FieldCase{"Concave",
                  {{{0, 0}, {300, 0}, {300, 100.0000004}, {100, 100}, {100, 300}, {0, 300}}}},
        FieldCase{"Survey coordinates",
                  {{{512345.25, 6143210.5},
                    {513001.75, 6143250.125},
                    {512950.5, 6143900.75},
                    {512300.125, 6143800.25}}}},
        FieldCase{"Sections side by side",
                  {{{0, 0}, {100, 0}, {100, 100}, {0, 100}},
                   {{100, 0}, {250, 0}, {250, 100}, {100, 100}},
                   {{0, 100}, {250, 100}, {120, 180}}}},
        FieldCase{"A sliver", {{{0, 0}, {1000, 0}, {1000, 0.3}, {0, 0.2}}}}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

TEST(PondingSectionLookupTest, NoFieldHoldsNoPoint)
{
    const hydrology::SectionLookup lookup(nullptr);
    EXPECT_EQ(lookup.Count(), 0);
    EXPECT_EQ(lookup.First(1, 2), -1);
}

}  // namespace
