// The cell grid that finds a layer's items near a part of the plan: every
// item whose box reaches the part is found, each once, whatever the part.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "planview/DrawIndex.h"

namespace draw_index_test {

using planview::CDrawIndex;
using planview::WorldRect;

namespace {

bool Meets(const WorldRect& a, const WorldRect& b)
{
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

TEST(DrawIndex, FindsEveryItemReachingThePartOnce)
{
    // Short lines over a field, a few lines across most of it, points, and
    // items left out (never drawn).
    std::mt19937 random(11);
    std::uniform_real_distribution<double> at(500000.0, 501000.0), step(-3.0, 3.0);
    std::vector<WorldRect> boxes;
    for (int i = 0; i < 20000; ++i) {
        const double x = at(random), y = at(random) + 5.5e6 - 500000.0;
        const double dx = i % 3 == 0 ? 0.0 : step(random), dy = i % 3 == 0 ? 0.0 : step(random);
        boxes.push_back(
            {std::min(x, x + dx), std::min(y, y + dy), std::max(x, x + dx), std::max(y, y + dy)});
    }
    for (int i = 0; i < 20; ++i) {
        const double x = at(random), y = at(random) + 5.5e6 - 500000.0;
        boxes.push_back({x - 400.0, y - 300.0, x + 200.0, y + 350.0});
    }
    const auto left = [](std::size_t i) { return i % 101 == 50; };
    CDrawIndex index;
    index.Build(boxes.size(), [&](std::size_t i, WorldRect& b) {
        b = boxes[i];
        return !left(i);
    });
    ASSERT_TRUE(index.Built());
    const WorldRect parts[] = {
        {500100.0, 5500200.0, 500140.0, 5500900.0},  // a strip up the field
        {499000.0, 5500500.0, 502000.0, 5500503.0},  // a thin band across it, and beyond
        {500000.0, 5500000.0, 501000.0, 5501000.0},  // all of it
        {500500.0, 5500500.0, 500500.0, 5500500.0},  // a point
        {600000.0, 5500000.0, 600010.0, 5500010.0},  // far away
    };
    for (const WorldRect& part : parts) {
        std::multiset<std::size_t> found;
        index.ForEach(part, [&](std::size_t i) { found.insert(i); });
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const std::size_t n = found.count(i);
            if (left(i)) {
                EXPECT_EQ(n, 0u) << i;
            } else if (Meets(boxes[i], part)) {
                EXPECT_EQ(n, 1u) << i;
            } else {
                EXPECT_LE(n, 1u) << i;
            }
        }
        // Near the part, not everything: a small part finds a small share.
        const double area = (part.x1 - part.x0) * (part.y1 - part.y0);
        if (area < 0.1 * 1e6) EXPECT_LT(found.size(), boxes.size() / 4) << part.x0;
    }
}

TEST(DrawIndex, ItemsAllInOnePlaceOrNoneAtAll)
{
    CDrawIndex index;
    index.Build(0, [](std::size_t, WorldRect&) { return true; });
    int n = 0;
    index.ForEach({-1e9, -1e9, 1e9, 1e9}, [&](std::size_t) { ++n; });
    EXPECT_EQ(n, 0);
    // A thousand points on one spot.
    index.Build(1000, [](std::size_t, WorldRect& b) {
        b = {7.0, 7.0, 7.0, 7.0};
        return true;
    });
    index.ForEach({6.0, 6.0, 8.0, 8.0}, [&](std::size_t) { ++n; });
    EXPECT_EQ(n, 1000);
    n = 0;
    index.ForEach({8.0, 8.0, 9.0, 9.0}, [&](std::size_t) { ++n; });
    EXPECT_EQ(n, 0);
    index.Clear();
    EXPECT_FALSE(index.Built());
}

// The index made on a thread of its own: ready once made (never waited
// for), stopped and forgotten before its items change, made again after.
TEST(DrawIndex, MadeOnAThreadOfItsOwnAndForgottenBeforeAChange)
{
    std::vector<double> xs(200000);
    for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = static_cast<double>(i % 1000);
    const auto build = [&xs](CDrawIndex& index, const std::atomic<bool>& stop) {
        index.Build(
            xs.size(),
            [&xs](std::size_t i, WorldRect& b) {
                b = {xs[i], 0.0, xs[i], 0.0};
                return true;
            },
            16.0, &stop);
    };
    const auto count = [](const CDrawIndex& index, double x0, double x1) {
        int n = 0;
        index.ForEach({x0, -1.0, x1, 1.0}, [&](std::size_t) { ++n; });
        return n;
    };
    planview::CIndexMaker maker;
    EXPECT_EQ(maker.Ready(), nullptr);
    maker.Start(build);
    EXPECT_TRUE(maker.Started());
    const CDrawIndex* ready = nullptr;
    for (int i = 0; i < 20000 && !(ready = maker.Ready()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(ready, nullptr);
    EXPECT_GE(count(*ready, 10.0, 10.0), 200);

    // A change: the making stops (here while under way) and the index goes.
    maker.Stop();
    maker.Start(build);
    maker.Stop();
    EXPECT_FALSE(maker.Started());
    EXPECT_EQ(maker.Ready(), nullptr);
    for (double& x : xs) x += 5000.0;
    const CDrawIndex& made = maker.Made(build);
    EXPECT_TRUE(made.Built());
    EXPECT_EQ(count(made, 10.0, 10.0), 0);
    EXPECT_GE(count(made, 5010.0, 5010.0), 200);
    EXPECT_EQ(maker.Ready(), &made);

    // A making told to stop leaves no index.
    CDrawIndex stopped;
    const std::atomic<bool> stop{true};
    stopped.Build(
        xs.size(),
        [&xs](std::size_t i, WorldRect& b) {
            b = {xs[i], 0.0, xs[i], 0.0};
            return true;
        },
        16.0, &stop);
    EXPECT_FALSE(stopped.Built());
}

}  // namespace

}  // namespace draw_index_test
