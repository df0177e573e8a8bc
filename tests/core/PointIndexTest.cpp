/*
 * Builds small point sets in a CPointDatabase and checks both the orders its index columns keep
 * and the answers its searches give from them. Records are numbered from 0 in the order they are
 * added, while point numbers are chosen freely, so most expected values below are record indexes
 * and not point numbers. Points go in either without sorting, followed by RebuildIndexes, or with
 * the re-sort flag set, which has to place the new entry at once. Deleted points keep their place
 * in the columns until a search steps over them, so several tests delete after the rebuild on
 * purpose.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/PointDatabase.h"
#include "platform/Progress.h"
#include "tests/support/PointTestJob.h"

namespace {

class PointIndexTest : public PointTestJob {
protected:
    // Whether a column lists every record once, in ascending key order.
    template <typename Key>
    void ExpectOrdered(std::int32_t (CPointDatabase::*get)(std::int32_t) const, Key key)
    {
        // Sorting a copy and comparing it with 0, 1, 2 and so on shows a record listed twice as
        // well as one left out, which an order check on the keys alone would miss.
        const std::vector<int> column = Column(get);
        std::vector<int> sorted = column;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < static_cast<int>(sorted.size()); ++i)
            ASSERT_EQ(sorted[i], i) << "not a permutation";
        // Equal keys may stand in either order here. A NaN key would fail, since no comparison
        // with NaN is true.
        for (std::size_t p = 1; p < column.size(); ++p)
            ASSERT_LE(key(column[p - 1]), key(column[p])) << "position " << p;
    }
    // A deleted point holds its number negated, so the column is ordered by the magnitude and a
    // deletion doesn't move the entry. Converting to double first keeps the most negative int from
    // overflowing when its sign is dropped.
    double AbsNumber(int r) const { return std::fabs(double(m_points.GetPointNumber(r))); }
};

TEST_F(PointIndexTest, EmptyDatabase)
{
    Open();
    m_points.RebuildIndexes();
    EXPECT_EQ(m_points.FindPoint(1), -1);
    EXPECT_EQ(m_points.FindNearest(0, 0), -1);
    EXPECT_EQ(m_points.SearchX(0), -1);
    // The list starts with leftovers because an empty database must clear it, whereas a search
    // over existing points appends to what is there.
    std::vector<int> list{4, 5};
    m_points.FindWithin(0, 0, 10, list);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(m_points.IsNumberIndexValid());
}

TEST_F(PointIndexTest, NumberColumnOrdersByAbsoluteNumber)
{
    Open();
    Add(5, 0, 0);
    Add(3, 1, 0);
    Add(1, 2, 0);
    m_points.DeletePoint(3, false);
    m_points.RebuildIndexes();
    // The magnitudes are 5, 3 and 1 for records 0, 1 and 2, giving 2, 1, 0. Ordering by the signed
    // number would put the deleted record 1 first.
    EXPECT_EQ(Column(&CPointDatabase::GetByNumberIndex), (std::vector<int>{2, 1, 0}));
}

TEST_F(PointIndexTest, LiveDuplicateIsPreferredToADeletedOne)
{
    Open();
    Add(6, 0, 0);
    Add(7, 1, 0);
    Add(7, 2, 0);
    Add(8, 3, 0);
    // Both sevens have the same key and stand side by side in the column, so a search that lands
    // on the deleted record 1 still has to look at its neighbour.
    m_points.DeletePointAt(1);
    m_points.RebuildIndexes();
    EXPECT_EQ(m_points.FindPoint(7), 2);
    const int any = m_points.FindPoint(7, true);
    EXPECT_TRUE(any == 1 || any == 2);
    // The index isn't rebuilt after this second deletion. The number column is still in order, and
    // the plain search must now reject both sevens while the one that accepts deleted points still
    // finds one.
    m_points.DeletePointAt(2);
    EXPECT_EQ(m_points.FindPoint(7), -1);
    EXPECT_NE(m_points.FindPoint(7, true), -1);
    // A negative number is no way to ask for a deleted point, even with deleted points admitted.
    EXPECT_EQ(m_points.FindPoint(-7, true), -1);
}

TEST_F(PointIndexTest, SearchByNumberAcrossSizes)
{
    Open();
    // Odd numbers only, added in a shuffled order.
    std::vector<int> numbers;
    for (int n = 1; n <= 401; n += 2) numbers.push_back(n);
    std::mt19937 rng(3);
    std::shuffle(numbers.begin(), numbers.end(), rng);
    for (int n : numbers) Add(n, n, 0);
    m_points.RebuildIndexes();
    EXPECT_TRUE(m_points.IsNumberIndexValid());
    // The even numbers fall between two neighbours of the column, and -1, 0, 402 and 403 lie
    // beyond its ends, so misses are tried in the gaps as well as outside the range.
    for (int n = -1; n <= 403; ++n) {
        const int r = m_points.FindPoint(n);
        if (n > 0 && n <= 401 && n % 2 == 1) {
            ASSERT_GE(r, 0) << n;
            EXPECT_EQ(m_points.GetPointNumber(r), n);
        } else {
            EXPECT_EQ(r, -1) << n;
        }
    }
}

TEST_F(PointIndexTest, NearestOnALine)
{
    Open();
    for (int k = 0; k < 10; ++k) Add(k + 1, 100 + k, 50);
    m_points.RebuildIndexes();
    // Record k lies at x = 100 + k. At 104.4 the distances to records 4 and 5 are 0.4 and 0.6, so
    // 4 wins; at 104.6 they swap. The remaining queries lie outside 100 to 109 and must settle on
    // an end record.
    struct Case {
        double x;
        int expect;  // record
    } cases[] = {
        {96, 0}, {94, 0}, {-1e9, 0}, {104.4, 4}, {104.6, 5}, {150, 9}, {1e9, 9},
    };
    for (const Case& c : cases) EXPECT_EQ(m_points.FindNearest(c.x, 50), c.expect) << c.x;
}

TEST_F(PointIndexTest, WithinFindsOwnPositionAtRadiusZero)
{
    Open();
    Add(1, 10, 10);
    Add(2, 11, 10);
    m_points.RebuildIndexes();
    std::vector<int> list;
    // The radius is inclusive: a point at distance 0 passes a radius of 0. The other point, 1
    // away, does not.
    m_points.FindWithin(11, 10, 0, list);
    EXPECT_EQ(list, std::vector<int>{1});
}

TEST_F(PointIndexTest, WithinListsEqualDistancesInWalkOrder)
{
    Open();
    Add(1, 9, 0);   // record 0, below the start
    Add(2, 11, 0);  // record 1, after it
    Add(3, 10, 1);  // record 2, at the start position
    Add(4, 10, 0.5);
    // The X column becomes records 0, 2, 3, 1. Records 2 and 3 tie at x = 10, and the expected
    // list relies on 2 standing before 3.
    m_points.RebuildIndexes();
    std::vector<int> list;
    m_points.FindWithin(10, 0, 1, list);
    // Distances: record 3 0.5; records 0, 1, 2 all 1. The search starts at
    // record 2; walking back it meets records 2 and 0, then forward 3 and 1.
    EXPECT_EQ(m_points.GetByXIndex(m_points.SearchX(10)), 2);
    EXPECT_EQ(list, (std::vector<int>{3, 2, 0, 1}));
}

TEST_F(PointIndexTest, WithinSkipsDeletedAndAppends)
{
    Open();
    Add(1, 0, 0);
    Add(2, 1, 0);
    Add(3, 2, 0);
    m_points.RebuildIndexes();
    // Deleting after the rebuild leaves record 1 in the X column, between two live points, so the
    // searches must pass over it without stopping.
    m_points.DeletePoint(2, false);
    std::vector<int> list{99};
    m_points.FindWithin(0, 0, 5, list);
    EXPECT_EQ(list, (std::vector<int>{99, 0, 2}));
    // The query sits on the deleted point. Records 0 and 2 are both 1 away, and the tie goes to
    // record 0.
    EXPECT_EQ(m_points.FindNearest(1, 0), 0);
}

TEST_F(PointIndexTest, ZeroChainagesLeaveTheChainageColumnAlone)
{
    Open();
    for (int n = 1; n <= 3; ++n) m_points.AddPoint("0", n, n, 0, 0, "", "", 0, 0, 0, 0, 0, false);
    // The column is filled by hand with an order no sort would be likely to leave: three equal
    // keys kept in record order would give 0, 1, 2. Finding 2, 0, 1 after the rebuild shows that
    // it was not touched.
    m_points.SetByChainageIndex(0, 2);
    m_points.SetByChainageIndex(1, 0);
    m_points.SetByChainageIndex(2, 1);
    m_points.RebuildIndexes();
    EXPECT_EQ(Column(&CPointDatabase::GetByChainageIndex), (std::vector<int>{2, 0, 1}));
}

TEST_F(PointIndexTest, ChainageColumnOrdersByChainageThenOffset)
{
    Open();
    struct P {
        float chainage, offset;
    } ps[] = {{20, 0}, {10, 5}, {10, -5}, {NAN, 1}, {10, 0}, {30, 2}, {30, -2}};
    int number = 0;
    for (const P& p : ps) {
        ++number;
        m_points.AddPoint("0", number, number, 0, 0, "", "", 0, p.chainage, p.offset, 0, 0, false);
    }
    m_points.RebuildIndexes();
    // NaN has no place in an ordering, so the chainage must read as a very low number once the
    // rebuild is done. That puts record 3 ahead of chainage 10, whose records follow by offset:
    // -5, 0, 5.
    EXPECT_FLOAT_EQ(static_cast<float>(m_points.GetChainage(3)), -1e15f);
    EXPECT_EQ(Column(&CPointDatabase::GetByChainageIndex), (std::vector<int>{3, 2, 4, 1, 0, 6, 5}));
}

TEST_F(PointIndexTest, AppendWithResortKeepsColumnsOrdered)
{
    Open();
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> coord(0, 1000);
    std::uniform_int_distribution<int> num(1, 500);
    // RebuildIndexes is not called in this test, so the order must come from the re-sort done with
    // each added point. With numbers drawn from 1 to 500, repeated ones are likely too.
    for (int k = 0; k < 150; ++k)
        m_points.AddPoint("0", num(rng), coord(rng), coord(rng), 0, "", "", 0,
                          static_cast<float>(coord(rng)), static_cast<float>(coord(rng) - 500), 0,
                          0, true);
    ExpectOrdered(&CPointDatabase::GetByNumberIndex, [&](int r) { return AbsNumber(r); });
    ExpectOrdered(&CPointDatabase::GetByXIndex, [&](int r) { return m_points.GetX(r); });
    ExpectOrdered(&CPointDatabase::GetByYIndex, [&](int r) { return m_points.GetY(r); });
    ExpectOrdered(&CPointDatabase::GetByChainageIndex, [&](int r) {
        // Chainage and offset share one key: chainage 400 with offset -250 gives 399.75, so an
        // offset can outweigh a small difference in chainage. The sum is taken in float because
        // near 1000 a float resolves only about 0.00006, and sums closer than that may tie.
        return static_cast<float>(float(m_points.GetChainage(r)) +
                                  float(m_points.GetOffset(r)) / 1000.0f);
    });
    EXPECT_TRUE(m_points.IsNumberIndexValid());
}

TEST_F(PointIndexTest, SettersWithResortMoveTheirEntries)
{
    Open();
    for (int k = 0; k < 20; ++k) Add(k + 1, k * 10, k * 10);
    m_points.RebuildIndexes();
    struct Change {
        int record;
        // X starts as 0, 10, up to 190. The changes send the first record past the end, the last
        // to the front, leave record 7 in place (70 to 72), move record 12 back, and put record 5
        // between 190 and the 500 set before.
        double value;
    } changes[] = {{0, 500}, {19, -5}, {7, 72}, {12, 12}, {5, 191}};
    for (const Change& c : changes) {
        m_points.SetX(c.record, c.value, true);
        m_points.SetY(c.record, -c.value, true);
        m_points.SetPointNumber(c.record, static_cast<int>(c.value) + 1000, true);
    }
    ExpectOrdered(&CPointDatabase::GetByXIndex, [&](int r) { return m_points.GetX(r); });
    ExpectOrdered(&CPointDatabase::GetByYIndex, [&](int r) { return m_points.GetY(r); });
    ExpectOrdered(&CPointDatabase::GetByNumberIndex, [&](int r) { return AbsNumber(r); });
    EXPECT_EQ(m_points.FindPoint(1500), 0);
}

TEST_F(PointIndexTest, AppendedPointBelowEveryXGoesFirst)
{
    Open();
    for (int k = 0; k < 5; ++k) Add(k + 1, 100 + k, 0);
    m_points.RebuildIndexes();
    // The new X is below the whole column, so the entry has to travel from the last position to
    // position 0.
    const int r = Add(6, 90, 0, 1e15f, true);
    EXPECT_EQ(m_points.GetByXIndex(0), r);
    EXPECT_EQ(m_points.FindNearest(80, 0), r);
}

TEST_F(PointIndexTest, ColumnAbsentFromTheMaskIsNotResorted)
{
    Open();
    Add(2, 5, 0);
    Add(1, 4, 0);
    m_points.RebuildIndexes();
    m_points.InitHeader(0x00e1);
    // The count is set to 2 again after the header is initialised, so that the point added next
    // follows the two existing records.
    m_points.GetHeader()->SetCount(2);
    const int r = Add(3, 1, 0, 1e15f, true);
    // X = 1 is below 5 and 4, so a re-sort would have moved the entry to position 0; staying at
    // position r shows that the X column was left alone. Number 3 is the largest, so its last
    // place is also its sorted one.
    EXPECT_EQ(m_points.GetByXIndex(r), r);
    EXPECT_EQ(m_points.GetByNumberIndex(r), r);
}

TEST_F(PointIndexTest, OrderedColumnsAreCheckedNotSorted)
{
    Open();
    // Number, X and Y rise together with the record, so the three columns must come out as 0 to
    // 299, and progress must still be reported along the way.
    for (int k = 0; k < 300; ++k) Add(k + 1, k, k);
    platform::RecordingProgress progress;
    m_points.RebuildIndexes(&progress);
    std::vector<int> identity(300);
    for (int i = 0; i < 300; ++i) identity[i] = i;
    EXPECT_EQ(Column(&CPointDatabase::GetByNumberIndex), identity);
    EXPECT_EQ(Column(&CPointDatabase::GetByXIndex), identity);
    EXPECT_EQ(Column(&CPointDatabase::GetByYIndex), identity);
    const std::vector<std::string> texts = progress.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Sorting point index"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Writing northing index"), texts.end());
    EXPECT_GT(progress.Steps(), 0);
}

TEST_F(PointIndexTest, NumberColumnValidity)
{
    Open();
    for (int n = 10; n >= 1; --n) Add(n * 2, n, 0);
    EXPECT_FALSE(m_points.IsNumberIndexValid());
    m_points.RebuildNumberIndex();
    EXPECT_TRUE(m_points.IsNumberIndexValid());
    EXPECT_EQ(m_points.GetByXIndex(0), 0);  // only the number column was rebuilt
    // Position 3 now repeats the record at position 2. The numbers read 2, 4, 6, 6, 10, still
    // ascending, so the check has to notice the repeated record and not just a break in order.
    m_points.SetByNumberIndex(3, m_points.GetByNumberIndex(2));
    EXPECT_FALSE(m_points.IsNumberIndexValid());
    m_points.SetByNumberIndex(3, 77);  // a record that does not exist
    EXPECT_FALSE(m_points.IsNumberIndexValid());
}

// Orders that drive a naive middle-pivot quicksort deep, and many equal keys.
TEST_F(PointIndexTest, AdversarialOrdersSortCompletely)
{
    Open();
    const int n = 200000;
    std::vector<double> xs(n);
    // Even records rise 0, 2, 4 while odd ones fall 199999, 199997, so neighbours are far apart
    // and no X occurs twice. Y and the point number are the same throughout, which covers the case
    // of equal keys.
    for (int i = 0; i < n; ++i) xs[i] = (i % 2 == 0) ? i : n - i;  // organ pipe
    for (int i = 0; i < n; ++i)
        m_points.AddPoint("0", 7, xs[i], 1.0, 0, "", "", 0, 0, 0, 0, 0, false);
    m_points.RebuildIndexes();
    ExpectOrdered(&CPointDatabase::GetByXIndex, [&](int r) { return m_points.GetX(r); });
    ExpectOrdered(&CPointDatabase::GetByYIndex, [&](int r) { return m_points.GetY(r); });
    EXPECT_GE(m_points.FindPoint(7), 0);
}

// The searches agree with looking at every point, also far outside the data.
TEST_F(PointIndexTest, SearchesAgreeWithBruteForce)
{
    Open();
    const int n = 100000;
    std::mt19937 rng(20240601);
    std::uniform_real_distribution<double> coordX(5000, 6000), coordY(-300, 700);
    std::vector<double> xs(n), ys(n);
    std::vector<bool> deleted(n, false);
    for (int i = 0; i < n; ++i) {
        xs[i] = coordX(rng);
        ys[i] = coordY(rng);
        if (i % 1000 == 0) xs[i] = std::round(xs[i]);  // some exact ties in X
        Add(i + 1, xs[i], ys[i]);
    }
    m_points.RebuildIndexes();
    // The deletions come after the rebuild, so the searches meet dead entries throughout the
    // columns. Record 1 is not a multiple of 37 and stays live for the query on its own position.
    for (int i = 0; i < n; i += 37) {
        m_points.DeletePointAt(i);
        deleted[i] = true;
    }

    struct Query {
        double x, y, radius;
    };
    // With X from 5000 to 6000, radius 5050 from 0 reaches 50 into the data and radius 1 from -1e8
    // reaches nothing. Radius 1e8 from 1e8 takes in every live point, as the nearest and farthest
    // are both a little less than 1e8 away.
    std::vector<Query> queries;
    std::uniform_real_distribution<double> qx(4900, 6100), qy(-400, 800), qr(0, 25);
    for (int k = 0; k < 150; ++k) queries.push_back({qx(rng), qy(rng), qr(rng)});
    // Far below and far above every X, with radii that reach the data or not.
    queries.push_back({0, 200, 5050});
    queries.push_back({4990, 200, 30});
    queries.push_back({4994, 100, 7});
    queries.push_back({-1e8, 0, 1});
    queries.push_back({1e8, 0, 1e8});
    queries.push_back({xs[1], ys[1], 0});  // a point's own position

    for (const Query& q : queries) {
        std::vector<std::pair<double, int>> expect;
        double nearest = std::numeric_limits<double>::infinity();
        for (int i = 0; i < n; ++i) {
            if (deleted[i]) continue;
            const double d =
                std::sqrt((q.x - xs[i]) * (q.x - xs[i]) + (q.y - ys[i]) * (q.y - ys[i]));
            if (d <= q.radius) expect.push_back({d, i});
            nearest = std::min(nearest, d);
        }
        std::vector<int> got;
        m_points.FindWithin(q.x, q.y, q.radius, got);
        ASSERT_EQ(got.size(), expect.size()) << q.x << "," << q.y << " r " << q.radius;
        // Membership is compared by record index, since the brute-force list is in record order.
        // The order of the result is checked separately by distance, which lets ties stand either
        // way.
        std::vector<int> gotSorted = got, expectSorted;
        for (auto& e : expect) expectSorted.push_back(e.second);
        std::sort(gotSorted.begin(), gotSorted.end());
        std::sort(expectSorted.begin(), expectSorted.end());
        EXPECT_EQ(gotSorted, expectSorted);
        for (std::size_t k = 1; k < got.size(); ++k) {
            auto dist = [&](int r) { return std::hypot(q.x - xs[r], q.y - ys[r]); };
            ASSERT_LE(dist(got[k - 1]), dist(got[k]) + 1e-9);
        }

        const int r = m_points.FindNearest(q.x, q.y);
        ASSERT_GE(r, 0) << q.x << "," << q.y;
        EXPECT_FALSE(deleted[r]);
        // The distances are compared, not the records, because two points may be equally near.
        EXPECT_DOUBLE_EQ(std::sqrt((q.x - xs[r]) * (q.x - xs[r]) + (q.y - ys[r]) * (q.y - ys[r])),
                         nearest);
    }
}

}  // namespace
