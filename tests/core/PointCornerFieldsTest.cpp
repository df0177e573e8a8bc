// The number and the two heights are read from a copy kept beside the records
// once a stream has been read often enough; these tests hold every such read
// to the bytes of the stream itself, before and after the copy is made and
// after each kind of change to the records.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/PointDatabase.h"
#include "platform/Storage.h"
#include "tests/support/PointTestJob.h"

namespace {

// A 4-byte field of record index as the stream holds it: the bytes there,
// zeros for any beyond the end of the stream.
template <class T>
T FieldOf(const Bytes& bytes, int index, std::size_t offset)
{
    unsigned char raw[sizeof(T)] = {};
    const std::size_t at = static_cast<std::size_t>(index) * PointRecord::kSize + offset;
    for (std::size_t k = 0; k < sizeof(T); ++k)
        if (at + k < bytes.size()) raw[k] = bytes[at + k];
    T value;
    std::memcpy(&value, raw, sizeof value);
    return value;
}

// Equal as bits, so that NaN heights compare too.
bool Same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class PointCornerFieldsTest : public PointTestJob {
protected:
    void AddPoints(int count)
    {
        const float specials[] = {1e15f, -1e15f, std::numeric_limits<float>::quiet_NaN(), 0.0f,
                                  -0.0f};
        for (int k = 0; k < count; ++k) {
            const float h = k % 7 == 0 ? specials[(k / 7) % 5] : static_cast<float>(k * 0.125);
            const float d = k % 11 == 0 ? 1e15f : static_cast<float>(100 - k * 0.5);
            Add(k + 1, k * 1.5, k * -0.25, h, false, "", d);
        }
        m_points.RebuildIndexes();
    }

    // Every record, and the indexes either side of them, read as often as
    // asked; each read against the stream's bytes.
    void ExpectStreamValues(int rounds, const std::string& when)
    {
        const Bytes bytes = StreamBytes(*m_stream);
        const int records = static_cast<int>(bytes.size() / PointRecord::kSize) + 1;
        for (int round = 0; round < rounds; ++round)
            for (int i = -2; i <= records + 1; ++i) {
                const std::int32_t number =
                    i < 0 ? 0 : FieldOf<std::int32_t>(bytes, i, PointRecord::kNumberOffset);
                const double height =
                    i < 0 ? 0.0 : FieldOf<float>(bytes, i, PointRecord::kHeightOffset);
                const double design =
                    i < 0 ? 0.0 : FieldOf<float>(bytes, i, PointRecord::kDesignHeightOffset);
                ASSERT_EQ(m_points.GetPointNumber(i), number) << when << ", record " << i;
                ASSERT_TRUE(Same(m_points.GetHeight(i), height)) << when << ", record " << i;
                ASSERT_TRUE(Same(m_points.GetDesignHeight(i), design)) << when << ", record " << i;
            }
    }
};

TEST_F(PointCornerFieldsTest, ReadsGiveTheStreamsValuesBeforeAndAfterTheCopyIsMade)
{
    Open();
    AddPoints(300);
    // 1,024 reads at least before a copy is made: the first round reads from
    // the stream, the later ones from the copy.
    ExpectStreamValues(8, "unchanged");
}

TEST_F(PointCornerFieldsTest, EveryChangeToTheRecordsIsSeenAtOnce)
{
    Open();
    AddPoints(300);
    ExpectStreamValues(6, "before the changes");
    struct Change {
        const char* name;
        std::function<void(CPointDatabase&, platform::Stream&)> apply;
    };
    const std::vector<Change> changes = {
        {"a height set", [](CPointDatabase& db, platform::Stream&) { db.SetHeight(17, 4.5f); }},
        {"a design height set",
         [](CPointDatabase& db, platform::Stream&) { db.SetDesignHeight(230, -2.25f); }},
        {"a number changed",
         [](CPointDatabase& db, platform::Stream&) { db.SetPointNumber(40, 9001, true); }},
        {"a point deleted",
         [](CPointDatabase& db, platform::Stream&) { db.DeletePoint(120, true); }},
        {"a point added",
         [](CPointDatabase& db, platform::Stream&) {
             db.AddPoint("0", 5000, 1, 2, 3.5f, "", "", 0, 1e15f, 1e15f, 7.5f, 0, true);
         }},
        {"bytes written through the stream",
         [](CPointDatabase&, platform::Stream& stream) {
             const float h = 66.0f;
             stream.Seek(5 * PointRecord::kSize + PointRecord::kHeightOffset);
             stream.Write(&h, sizeof h);
         }},
        {"a record cut short",
         [](CPointDatabase&, platform::Stream& stream) {
             stream.SetSize(stream.Size() - PointRecord::kSize + PointRecord::kHeightOffset + 2);
         }},
        {"the records saved", [](CPointDatabase& db, platform::Stream&) { db.Save(); }},
    };
    for (const Change& change : changes) {
        change.apply(m_points, *m_stream);
        ExpectStreamValues(6, change.name);
    }
}

TEST_F(PointCornerFieldsTest, WritesBetweenReadsReadTheStream)
{
    // A command that writes after every read never has a copy made, and
    // reads what it wrote.
    Open();
    AddPoints(50);
    for (int k = 0; k < 5000; ++k) {
        const int i = k % 50;
        m_points.SetHeight(i, static_cast<float>(k));
        ASSERT_EQ(m_points.GetHeight(i), static_cast<double>(k));
    }
}

}  // namespace
