// A batch that holds its points until it finishes must leave the job exactly
// as one that writes each point as it is added: the same records byte for
// byte (index columns included), count, extents, layers and summary.
#include "import/PointBatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "platform/Storage.h"
#include "tests/import/ImportTestSupport.h"

namespace point_batch_test {

using import::CPointBatch;

namespace {

// Returns the job's point stream as it stands, or nothing if there is no stream or it cannot be
// wound back to its start. The second resize cuts the vector to what was really read, so a short
// read leaves no zeros at its end.
std::vector<std::uint8_t> StreamBytes(CPointDatabase& points)
{
    std::vector<std::uint8_t> bytes;
    platform::Stream* stream = points.GetStream();
    if (!stream || stream->Seek(0) != platform::StorageError::None) return bytes;
    bytes.resize(static_cast<std::size_t>(stream->Size()));
    bytes.resize(stream->Read(bytes.data(), bytes.size()));
    return bytes;
}

// The header's extents and dirty mark as they stand (not recalculated).
std::vector<double> RawExtents(CPointDatabase& points)
{
    // The eight extents come first and the dirty mark last as 1 or 0, so one comparison of vectors
    // covers both.
    std::vector<double> values;
    const PointDatabaseHeader* header = points.GetHeader();
    if (!header) return values;
    for (int k = 0; k < 8; ++k)
        values.push_back(header->GetExtent(static_cast<PointDatabaseHeader::Extent>(k)));
    values.push_back(header->GetExtentsDirty() ? 1 : 0);
    return values;
}

// Names come in the order of the layer table, so two jobs with the same layers created in a
// different order compare as different.
std::vector<std::string> LayerNames(CPointDatabase& points)
{
    std::vector<std::string> names;
    if (CLayerTable* layers = points.GetLayerTable())
        for (int i = 0; i < layers->GetCount(); ++i)
            names.push_back(layers->GetLayerName(static_cast<unsigned>(i)));
    return names;
}

// The same steps on two jobs: one batch writing each point, one holding them.
struct Pair {
    CPointDatabase& each;
    CPointDatabase& held;
    // The test owns both batches and sets these pointers before it runs the steps.
    CPointBatch* eachBatch = nullptr;
    CPointBatch* heldBatch = nullptr;

    void Add(const std::string& layer, std::int64_t number, double x, double y, double h,
             const std::string& code = "", const std::string& description = "",
             double chainage = 1e15, double offset = 1e15, double design = 1e15,
             std::uint8_t flags = 0)
    {
        // The line number rises once per call and goes to both batches, so they get identical
        // input. Being static, it runs on through all cases in the process and does not start
        // again at 1.
        static std::int64_t line = 0;
        ++line;
        const std::int32_t a = eachBatch->Add(layer, number, x, y, h, code, description, 3,
                                              chainage, offset, design, flags, line);
        const std::int32_t b = heldBatch->Add(layer, number, x, y, h, code, description, 3,
                                              chainage, offset, design, flags, line);
        // Add returns the point's record index. The holding batch must give the same index for a
        // point it has not written yet, and the same answer for a refused one.
        EXPECT_EQ(a, b) << "point " << number;
    }
    // A change of the job's points made beside the batch.
    void Both(const std::function<void(CPointDatabase&)>& change)
    {
        change(each);
        change(held);
    }
};

struct Case {
    const char* name;
    // May be null, which leaves the job empty before the batch.
    std::function<void(CPointDatabase&)> before;  // the job before the batch
    std::function<void(Pair&)> steps;
    // When false, the batches are destroyed without Finish.
    bool finish;
};

// Spreads points over a patch of 101 by 89 units in scattered order. For i = 3 the easting offset
// is 111 % 101 = 10 and the northing offset 159 % 89 = 70. As 101 and 89 are primes, no position
// repeats within 8989 points. A negative step gives falling numbers.
void Survey(Pair& p, int count, std::int64_t firstNumber, int step)
{
    for (int i = 0; i < count; ++i)
        p.Add("0", firstNumber + static_cast<std::int64_t>(i) * step, 400000.0 + (i * 37 % 101),
              6100000.0 + (i * 53 % 89), 100.0 + 0.01 * i);
}

// Gives the job records of its own: numbers out of order, two layers and a deleted point. The
// deleted point 50 keeps its record, so the job still counts three.
void ThreePoints(CPointDatabase& points)
{
    points.AddPoint("held", 7, 400010.0, 6100010.0, 99.5f, "FENCE", "post", 0, 12.0f, 1.5f, 1e15f,
                    0, true);
    points.AddPoint("0", 50, 400000.5, 6100003.25, 98.0f, "GND", "", 0, 1e15f, 1e15f, 1e15f, 0,
                    true);
    points.AddPoint("held", 3, 399990.0, 6100020.0, 1e15f, "", "", 0, 1e15f, 1e15f, 101.0f, 0,
                    true);
    points.DeletePoint(50, false);
}

const Case kCases[] = {
    {"a survey into an empty job", nullptr, [](Pair& p) { Survey(p, 3000, 1, 1); }, true},
    {"a survey after the job's own points, numbers repeated and falling", ThreePoints,
     [](Pair& p) {
         // The numbers fall from 2000 to 1201.
         Survey(p, 800, 2000, -1);
         // The numbers rise from 3 to 202, and so meet 3 and 7, which the job already has.
         Survey(p, 200, 3, 1);
     },
     true},
    {"layers, texts, chainages and heights of every kind", ThreePoints,
     [](Pair& p) {
         // Layer names that differ only in case and texts with letters outside ASCII go through
         // here. Whatever the job makes of them, both ways of writing must make the same.
         p.Add("Fence", 11, 400001.0, 6100001.0, 101.0, "Café", "über die Brücke");
         p.Add("FENCE", 12, 400002.0, 6100002.0, 1e15, "a code of forty characters, cut to 32", "",
               5.0, -2.0, 102.5);
         p.Add("", 13, 400003.0, 6100000.5, 1e12, "GND", "", 3.0, 1.0, 1e15, 0x81);
         p.Add("0", 14, 399999.0, 6100004.0, -12.25, "€ sign", "", 3.0, -1.0, 1e11);
         p.Add("new layer", 15, 400004.0, 6099999.0, 100.0, "", "edge", 1e15, 1e15, 99.0);
         p.Add("Fence", 16, 400005.0, 6100005.0, 103.0);
     },
     true},
    {"points the job refuses among them", ThreePoints,
     [](Pair& p) {
         // Extreme values stand between ordinary points such as 23 and 25. If a refused point took
         // up a record in one batch but not in the other, the indexes of the points after it would
         // differ.
         p.Add("0", 21, 400001.0, 6100001.0, std::nan(""));
         p.Add("0", 0, 400002.0, 6100002.0, 100.0);
         p.Add("0", 22, 4e12, 6100003.0, 100.0);
         p.Add("0", 23, 400004.0, 6100004.0, 100.0);
         p.Add("0", 3000000000LL, 400005.0, 6100005.0, 100.0);
         p.Add("0", 24, 400006.0, 6100006.0, 2e6);
         p.Add("0", 25, 400007.0, 6100007.0, 100.0);
     },
     true},
    {"a batch that ends without finishing", ThreePoints, [](Pair& p) { Survey(p, 500, 100, 3); },
     false},
    {"the job's points changed beside the batch", ThreePoints,
     [](Pair& p) {
         Survey(p, 300, 100, 1);
         // Record 0 is one of the job's own points. The holding batch has 300 points waiting when
         // its height changes, and the stream and extents must still come out as if they had been
         // written before it.
         p.Both([](CPointDatabase& points) { points.SetHeight(0, 97.0f); });
         Survey(p, 300, 400, 1);
     },
     true},
    {"nothing added", ThreePoints, [](Pair& p) { p.Add("0", 0, 1.0, 1.0, 1.0); }, true},
};

// The parameter is an index into kCases, so test names show a number and the trace gives the
// case's name.
class PointBatchTest : public importtest::ImportTest, public ::testing::WithParamInterface<int> {};

TEST_P(PointBatchTest, HoldingThePointsLeavesTheSameJob)
{
    const Case& c = kCases[GetParam()];
    SCOPED_TRACE(c.name);
    CBrantlowDoc each, held;
    ASSERT_TRUE(each.OnOpenDocument(m_dir + "/each.qrvdat"));
    ASSERT_TRUE(held.OnOpenDocument(m_dir + "/held.qrvdat"));
    if (c.before) {
        c.before(each.m_points);
        c.before(held.m_points);
    }
    import::ImportSummary eachSummary, heldSummary;
    {
        // The batches live in a block of their own, so both are destroyed before the jobs are
        // compared. For the case that does not finish, the comparison therefore includes what the
        // destructors leave.
        CPointBatch eachBatch(each.m_points);
        CPointBatch heldBatch(held.m_points, CPointBatch::Writing::AtFinish);
        // This is a hint and not a limit: the longest case adds 3000 points after it.
        eachBatch.Reserve(100);
        heldBatch.Reserve(100);
        Pair pair{each.m_points, held.m_points, &eachBatch, &heldBatch};
        c.steps(pair);
        if (c.finish) {
            eachBatch.Finish(eachSummary);
            heldBatch.Finish(heldSummary);
        }
        // These counters must agree even in the case where Finish was not called.
        EXPECT_EQ(eachBatch.Added(), heldBatch.Added());
        EXPECT_EQ(eachBatch.Refused(), heldBatch.Refused());
    }
    EXPECT_EQ(each.m_points.GetCount(), held.m_points.GetCount());
    EXPECT_TRUE(StreamBytes(each.m_points) == StreamBytes(held.m_points));
    EXPECT_EQ(RawExtents(each.m_points), RawExtents(held.m_points));
    EXPECT_EQ(LayerNames(each.m_points), LayerNames(held.m_points));
    EXPECT_EQ(eachSummary.pointsAdded, heldSummary.pointsAdded);
    EXPECT_EQ(eachSummary.malformedLines, heldSummary.malformedLines);
    EXPECT_EQ(eachSummary.duplicateNumbers, heldSummary.duplicateNumbers);
    EXPECT_EQ(eachSummary.firstDuplicateNumber, heldSummary.firstDuplicateNumber);
    // The job goes on from there as it would have.
    for (CPointDatabase* points : {&each.m_points, &held.m_points})
        points->AddPoint("0", 999999, 400000.0, 6100000.0, 100.0f, "", "", 0, 1e15f, 1e15f, 1e15f,
                         0, true);
    // The extra point was added straight to each job, after the batches had gone. A difference in
    // state kept outside the stream, such as where the next record goes, would show in these
    // bytes.
    EXPECT_TRUE(StreamBytes(each.m_points) == StreamBytes(held.m_points));
    each.ReleaseStorages();
    held.ReleaseStorages();
}

INSTANTIATE_TEST_SUITE_P(Cases, PointBatchTest,
                         ::testing::Range(0, static_cast<int>(std::size(kCases))));

// Until it finishes, a holding batch leaves the job as it was: what another
// reader of the job sees then is the points it had.
class HoldingBatchTest : public importtest::ImportTest {};

TEST_F(HoldingBatchTest, ItsPointsReachTheJobWhenItFinishes)
{
    CPointDatabase& points = Job().m_points;
    ThreePoints(points);
    import::ImportSummary summary;
    // The indexes that Add returns run from 3 to 12, after the three records already there,
    // although the job itself still counts 3 until Finish.
    CPointBatch batch(points, CPointBatch::Writing::AtFinish);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(batch.Add("0", 100 + i, 400000.0 + i, 6100000.0, 100.0, "", "", 0, 1e15, 1e15,
                            1e15, 0, i),
                  2 + i);
    EXPECT_EQ(points.GetCount(), 3);
    batch.Finish(summary);
    EXPECT_EQ(points.GetCount(), 13);
    EXPECT_EQ(summary.pointsAdded, 10);
    // Number 105 was added with i = 5, which makes it record 2 + 5 = 7. The lookups work straight
    // after Finish, with no rebuild of the indexes by the caller.
    EXPECT_EQ(points.FindPoint(105), 7);
    // Point 110 lies 0.2 away. The job's own point 7 has the same easting but lies 10 units
    // further north.
    EXPECT_EQ(points.GetX(points.FindNearest(400010.2, 6100000.0)), 400010.0);
    EXPECT_EQ(points.GetHighestNumber(), 110);
}

}  // namespace
}  // namespace point_batch_test
