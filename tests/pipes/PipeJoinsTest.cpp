// Re-joining a whole kind of pipes to their parents: the same outlets, to
// the last bit, as joining the pipes one by one in list order, on networks
// where crossings tie, a leg crosses several pipes or one pipe twice, and a
// pipe joined early becomes the parent of one joined later.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "pipes/Pipes.h"
#include "tests/pipes/PipeTestSupport.h"

using pipes::CPipe;
using pipes::CPipes;
using V = std::vector<double>;

namespace pipejoins {
namespace {

struct Drawn {
    std::string name;
    int kind;
    V x, y;
    bool locked = false;
};

void Fill(CPipes& network, const std::vector<Drawn>& drawn)
{
    network.pipes.clear();
    for (const Drawn& d : drawn) {
        auto p = pipetest::MakePipe(d.name, d.x, d.y);
        p->kind = d.kind;
        p->locked = d.locked;
        p->FitNodeFlags();
        network.pipes.push_back(std::move(p));
    }
}

// The old way: each pipe of the kind joined on its own, in list order.
int OneByOne(CPipes& network, int kind)
{
    int moved = 0;
    for (const auto& p : network.pipes) {
        const bool ofKind = kind == CPipe::kSubmain
                                ? p->kind == CPipe::kSubmain
                                : p->kind != CPipe::kMain && p->kind != CPipe::kSubmain;
        if (ofKind && !p->locked && network.JoinToParent(*p)) ++moved;
    }
    return moved;
}

// Every vertex of every pipe, compared bit for bit.
void ExpectSameVertices(const CPipes& a, const CPipes& b)
{
    ASSERT_EQ(a.pipes.size(), b.pipes.size());
    for (std::size_t i = 0; i < a.pipes.size(); ++i) {
        const CPipe& p = *a.pipes[i];
        const CPipe& q = *b.pipes[i];
        ASSERT_EQ(p.alignmentX.size(), q.alignmentX.size()) << p.name;
        for (std::size_t k = 0; k < p.alignmentX.size(); ++k) {
            EXPECT_EQ(std::memcmp(&p.alignmentX[k], &q.alignmentX[k], sizeof(double)), 0)
                << p.name << " x[" << k << "] " << p.alignmentX[k] << " vs " << q.alignmentX[k];
            EXPECT_EQ(std::memcmp(&p.alignmentY[k], &q.alignmentY[k], sizeof(double)), 0)
                << p.name << " y[" << k << "] " << p.alignmentY[k] << " vs " << q.alignmentY[k];
        }
    }
}

// Both ways on the same drawing; the outlets of the batch come back.
std::vector<std::pair<double, double>> RejoinBothWays(const std::vector<Drawn>& drawn, int kind)
{
    CPipes batch, single;
    Fill(batch, drawn);
    Fill(single, drawn);
    const int moved = batch.RejoinKind(kind);
    EXPECT_EQ(moved, OneByOne(single, kind));
    ExpectSameVertices(batch, single);
    std::vector<std::pair<double, double>> outlets;
    for (const auto& p : batch.pipes) outlets.emplace_back(p->alignmentX[0], p->alignmentY[0]);
    return outlets;
}

TEST(PipeRejoin, TiesCrossingsAndLaterJoinsGoAsOneByOne)
{
    const int M = CPipe::kMain, S = CPipe::kSubmain, L = CPipe::kLateral;
    struct Case {
        const char* what;
        std::vector<Drawn> drawn;
        std::size_t pipe;  // the lateral looked at
        double x, y;       // its outlet after the re-join
    };
    const std::vector<Case> cases = {
        {"a submain and a main crossed at the same point: the submain's pass wins",
         {{"main", M, {-100, 100}, {50, 50}},
          {"sub", S, {-100, 100}, {50, 50}},
          {"lat", L, {0, 0}, {60, 150}}},
         2,
         0,
         50},
        // Crossings 10 before and 10 past the outlet tie: the submain, in the
        // earlier pass, keeps its point although the main comes first.
        {"a tie on both sides of the outlet",
         {{"main", M, {-100, 100}, {70, 70}},
          {"sub", S, {-100, 100}, {50, 50}},
          {"lat", L, {0, 0}, {60, 150}}},
         2,
         0,
         50},
        {"two submains tied on both sides: the earlier of the list wins",
         {{"sub2", S, {-100, 100}, {70, 70}},
          {"sub1", S, {-100, 100}, {50, 50}},
          {"lat", L, {0, 0}, {60, 150}}},
         2,
         0,
         70},
        {"a leg across three pipes: the nearest crossing",
         {{"far", S, {-100, 100}, {20, 20}},
          {"main", M, {-100, 100}, {35, 35}},
          {"near", S, {-100, 100}, {30, 30}},
          {"lat", L, {0, 0}, {40, 150}}},
         3,
         0,
         35},
        // The submain crosses the leg at y = 15 on its first segment and at
        // y = 25 (nearer the outlet) on its second: its first crossing counts.
        {"one submain crossed twice: its first segment's crossing",
         {{"bent", S, {-50, 50, -50}, {10, 20, 30}}, {"lat", L, {0, 0}, {40, 150}}},
         1,
         0,
         15},
        // The first lateral's outlet moves down onto the submain, which puts
        // the lateral across the second one's prolonged leg.
        {"a lateral moved earlier becomes a later one's parent",
         {{"sub", S, {0, 20}, {-40, -40}},
          {"first", L, {10, 10}, {0, 100}},
          {"second", L, {30, 60}, {-20, -20}}},
         2,
         10,
         -20},
        {"a locked lateral stays",
         {{"sub", S, {-100, 100}, {50, 50}}, {"lat", L, {0, 0}, {60, 150}, true}},
         1,
         0,
         60},
    };
    // The ties are ties to the last bit: both crossings lie 10 from the outlet.
    for (std::size_t k : {1u, 2u}) {
        CPipes n;
        Fill(n, cases[k].drawn);
        double d[2] = {0, 0};
        for (int j = 0; j < 2; ++j) {
            double x = 0, y = 0;
            ASSERT_TRUE(n.pipes[static_cast<std::size_t>(j)]->IntersectProlongedSegment(0, 60, 0,
                                                                                        150, x, y));
            d[j] = PointDistance(x, y, 0, 60);
        }
        EXPECT_EQ(d[0], d[1]) << cases[k].what;
        EXPECT_EQ(d[0], 10.0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto outlets = RejoinBothWays(c.drawn, L);
        ASSERT_LT(c.pipe, outlets.size());
        EXPECT_NEAR(outlets[c.pipe].first, c.x, 1e-6);
        EXPECT_NEAR(outlets[c.pipe].second, c.y, 1e-9);
    }
}

// A dense tangle: mains, submains and laterals of every length and bearing,
// some far off, some bent, many crossing each other, several on the same
// lines (ties), laterals joining laterals. Submains re-join, then laterals.
TEST(PipeRejoin, ATangleOfAThousandPipesJoinsAsOneByOne)
{
    std::mt19937 random(94);
    std::uniform_real_distribution<double> place(0, 1000), turn(-3.1416, 3.1416);
    std::exponential_distribution<double> length(1 / 60.0);
    std::uniform_int_distribution<int> kindOf(0, 9), vertices(2, 5), snap(0, 3);
    std::vector<Drawn> drawn;
    for (int i = 0; i < 1000; ++i) {
        Drawn d;
        d.name = "p" + std::to_string(i);
        const int k = kindOf(random);
        d.kind = k == 0 ? CPipe::kMain : k < 3 ? CPipe::kSubmain : k < 9 ? CPipe::kLateral : 7;
        d.locked = kindOf(random) == 0;
        double x = place(random), y = place(random);
        // A quarter start on a coarse lattice, so that legs and pipes share
        // lines and crossings tie.
        if (snap(random) == 0) x = std::round(x / 50) * 50, y = std::round(y / 50) * 50;
        const int n = d.kind == CPipe::kMain ? 3 : vertices(random);
        double bearing = turn(random);
        for (int v = 0; v < n; ++v) {
            d.x.push_back(x);
            d.y.push_back(y);
            const double step = d.kind == CPipe::kMain ? 300 : length(random) + 1;
            if (snap(random) == 0) bearing = std::round(bearing / 1.5708) * 1.5708;
            x += step * std::cos(bearing);
            y += step * std::sin(bearing);
            bearing += turn(random) / 4;
        }
        drawn.push_back(std::move(d));
    }
    // One far away, off every cell of the rest.
    drawn.push_back({"far", CPipe::kLateral, {1e12, 1e12 + 80}, {-1e12, -1e12 + 5}});
    drawn.push_back({"across", CPipe::kSubmain, {-1e12, 1e12}, {400, 410}});
    drawn.push_back({"short", CPipe::kLateral, {500, 500}, {500, 500}});

    CPipes batch, single;
    Fill(batch, drawn);
    Fill(single, drawn);
    int movedBatch = batch.RejoinKind(CPipe::kSubmain);
    int movedSingle = OneByOne(single, CPipe::kSubmain);
    movedBatch += batch.RejoinKind(CPipe::kLateral);
    movedSingle += OneByOne(single, CPipe::kLateral);
    EXPECT_EQ(movedBatch, movedSingle);
    // Enough joins, of each kind of parent, that the comparison means something.
    EXPECT_GT(movedBatch, 300);
    ExpectSameVertices(batch, single);
}

}  // namespace
}  // namespace pipejoins
