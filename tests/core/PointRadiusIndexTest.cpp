// The radius search answers from a cell index kept beside the records; these
// tests hold it to the record-by-record walk along the X column, result for
// result and in the same order, and check that no edit leaves it stale.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/PointDatabase.h"
#include "platform/Storage.h"
#include "tests/support/PointTestJob.h"

namespace {

// The radius search as the database did it before the cell index: from
// SearchX's position backward, then forward, each direction stopping at the
// first live point beyond the radius in X; nearest first, equal distances in
// the order the walk met them.
std::vector<int> WalkWithin(const CPointDatabase& db, double x, double y, double radius)
{
    std::vector<int> list;
    const int n = db.GetCount();
    if (n == 0) return list;
    const int start = db.SearchX(x);
    if (start < 0) return list;
    std::vector<std::pair<double, int>> found;
    auto visit = [&](int p, bool backward) {
        const int r = db.GetByXIndex(p);
        if (db.GetPointNumber(r) < 0) return true;
        const double px = db.GetX(r), py = db.GetY(r);
        if (backward ? (px - x < -radius) : (px - x > radius)) return false;
        const double d = std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
        if (d <= radius) found.push_back({d, r});
        return true;
    };
    for (int p = start; p >= 0; --p)
        if (!visit(p, true)) break;
    for (int p = start + 1; p < n; ++p)
        if (!visit(p, false)) break;
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& f : found) list.push_back(f.second);
    return list;
}

struct PointSet {
    std::string name;
    int count;
    unsigned seed;
    double side;         // the points lie in a square of this side...
    double lattice;      // ...on a lattice of this step (0: anywhere)
    double aspect;       // height of the square over its width (0: a line)
    int duplicateEvery;  // every k-th point repeats an earlier one (0: none)
    int deleteEvery;     // every k-th record is deleted (0: none)
};

class PointRadiusIndexTest : public PointTestJob, public ::testing::WithParamInterface<PointSet> {
protected:
    void Fill(const PointSet& set)
    {
        std::mt19937 rng(set.seed);
        std::uniform_real_distribution<double> u(0, 1);
        std::vector<std::pair<double, double>> made;
        for (int i = 0; i < set.count; ++i) {
            double x = 5000 + u(rng) * set.side, y = -200 + u(rng) * set.side * set.aspect;
            if (set.lattice > 0) {
                x = std::round(x / set.lattice) * set.lattice;
                y = std::round(y / set.lattice) * set.lattice;
            }
            if (set.duplicateEvery > 0 && i > 0 && i % set.duplicateEvery == 0)
                std::tie(x, y) = made[std::uniform_int_distribution<int>(0, i - 1)(rng)];
            made.push_back({x, y});
            Add(i + 1, x, y);
        }
        m_points.RebuildIndexes();
        if (set.deleteEvery > 0)
            for (int i = 0; i < set.count; i += set.deleteEvery) m_points.DeletePointAt(i);
    }

    // Queries at random places, on points (exact ties at distance 0), on
    // lattice places (ties at equal distances), with radii from none to all.
    void ExpectSameAsWalk(const PointSet& set, int queries)
    {
        std::mt19937 rng(set.seed + 1);
        std::uniform_real_distribution<double> u(0, 1);
        std::vector<double> radii{0,
                                  1e-9,
                                  0.001,
                                  0.5,
                                  1,
                                  2.5,
                                  7,
                                  25,
                                  set.side * 2,
                                  std::numeric_limits<double>::infinity(),
                                  -1,
                                  std::numeric_limits<double>::quiet_NaN()};
        const int n = m_points.GetCount();
        for (int k = 0; k < queries; ++k) {
            double x = 4990 + u(rng) * (set.side + 20),
                   y = -210 + u(rng) * (set.side * set.aspect + 20);
            if (k % 3 == 1 && n > 0) {
                const int r = std::uniform_int_distribution<int>(0, n - 1)(rng);
                x = m_points.GetX(r);
                y = m_points.GetY(r);
            } else if (k % 3 == 2 && set.lattice > 0) {
                x = std::round(x / set.lattice) * set.lattice + set.lattice / 2;
                y = std::round(y / set.lattice) * set.lattice;
            }
            const double radius = radii[static_cast<std::size_t>(k) % radii.size()];
            const std::vector<int> expect = WalkWithin(m_points, x, y, radius);
            std::vector<int> got{-7};  // the search appends
            m_points.FindWithin(x, y, radius, got);
            ASSERT_FALSE(got.empty());
            ASSERT_EQ(got.front(), -7);
            got.erase(got.begin());
            ASSERT_EQ(got, expect) << set.name << ": at " << x << "," << y << " radius " << radius;
        }
    }
};

TEST_P(PointRadiusIndexTest, SameListInSameOrderAsTheWalk)
{
    Open();
    Fill(GetParam());
    ExpectSameAsWalk(GetParam(), 600);
}

// After each kind of edit the search sees the points as they are now.
TEST_P(PointRadiusIndexTest, EditsNeverLeaveTheIndexStale)
{
    const PointSet& set = GetParam();
    Open();
    Fill(set);
    ExpectSameAsWalk(set, 60);
    std::mt19937 rng(set.seed + 2);
    auto any = [&] { return std::uniform_int_distribution<int>(0, m_points.GetCount() - 1)(rng); };

    // Added with a re-sort of the columns.
    for (int k = 0; k < 20; ++k) Add(1000000 + k, 5000 + k * 3.0, 0, 1e15f, true);
    ExpectSameAsWalk(set, 60);
    // Moved, with and without re-sorting the X column (the column then
    // stands out of order and the search must still agree with the walk).
    for (int k = 0; k < 20; ++k) m_points.SetX(any(), 5000 + set.side / 2, k % 2 == 0);
    for (int k = 0; k < 10; ++k) m_points.SetY(any(), 0, false);
    ExpectSameAsWalk(set, 60);
    m_points.RebuildIndexes();
    ExpectSameAsWalk(set, 60);
    // Deleted.
    for (int k = 0; k < 30; ++k) m_points.DeletePointAt(any());
    ExpectSameAsWalk(set, 60);
    // Saved and loaded again (records compacted).
    m_points.Reload();
    ExpectSameAsWalk(set, 60);
    // The stream's bytes replaced from outside the database.
    const Bytes bytes = StreamBytes(*m_stream);
    Bytes moved = bytes;
    for (std::size_t r = 0; r + PointRecord::kSize <= moved.size(); r += PointRecord::kSize) {
        double x;
        std::memcpy(&x, moved.data() + r + PointRecord::kXOffset, sizeof x);
        x += 0.25;  // every point a quarter east: the column stays in order
        std::memcpy(moved.data() + r + PointRecord::kXOffset, &x, sizeof x);
    }
    SetStreamBytes(*m_stream, moved);
    ExpectSameAsWalk(set, 60);
    // Emptied.
    m_points.Clear();
    std::vector<int> list{1, 2};
    m_points.FindWithin(5000, 0, 1e9, list);
    EXPECT_TRUE(list.empty());
}

const PointSet kSets[] = {
    {"Uniform", 3000, 11, 500, 0, 1, 0, 0},
    {"LatticeTies", 3000, 12, 60, 1, 1, 0, 0},
    {"Duplicates", 2000, 13, 100, 0, 1, 3, 0},
    {"LatticeDuplicatesDeleted", 3000, 14, 40, 0.5, 1, 4, 7},
    {"AllOnOneSpot", 300, 15, 0, 0, 1, 0, 5},
    {"OneLine", 2000, 16, 800, 0.25, 0, 5, 9},
    {"NarrowStrip", 2000, 17, 2000, 0, 0.002, 0, 11},
    {"Few", 3, 18, 10, 1, 1, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Sets, PointRadiusIndexTest, ::testing::ValuesIn(kSets),
                         [](const ::testing::TestParamInfo<PointSet>& info) {
                             return info.param.name;
                         });

TEST(StreamRevision, ChangesWithEveryWriteAndIsZeroOnceReverted)
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brantlow-revision-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    {
        auto job = platform::Storage::CreateFile(pattern + "/job.qrvdat");
        ASSERT_TRUE(job);
        auto a = job.handle->CreateStream("database");
        ASSERT_TRUE(a);
        auto b = job.handle->OpenStream("database");
        ASSERT_TRUE(b);
        const std::uint64_t first = a.handle->Revision();
        EXPECT_NE(first, 0u);
        EXPECT_EQ(b.handle->Revision(), first);
        const char bytes[] = "abc";
        a.handle->Write(bytes, 3);
        EXPECT_NE(a.handle->Revision(), first);
        EXPECT_EQ(b.handle->Revision(), a.handle->Revision());  // one stream, two handles
        const std::uint64_t written = a.handle->Revision();
        b.handle->SetSize(1);
        EXPECT_NE(a.handle->Revision(), written);
        job.handle->Revert();
        EXPECT_EQ(a.handle->Revision(), 0u);
    }
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
}

}  // namespace
