/*
 * Exercises CPointDatabase, which keeps fixed-size point records in a stream and shares a header
 * with the count, extents and field layout through named memory. Points are added to an empty or
 * prepared stream, changed, and compared with both the getters and the raw bytes. Deleting only
 * marks a record; Save or Reload later drops it, and the attribute rows must move in step with the
 * records. Further tests open a second database on the same folder and name, in this process or a
 * forked one, to follow the attach count that decides how long the header lives.
 */
#include "core/PointDatabase.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/SharedMem.h"
#include "tests/support/PointTestJob.h"

namespace {

// Adds nothing to its base; it gives these tests a suite name of their own.
class PointDatabaseTest : public PointTestJob {};

// ---------------------------------------------------------------------------
// Records in the stream

TEST_F(PointDatabaseTest, TwoRecordFixtureReadsFieldByField)
{
    const Bytes fixture = ReadFixture("two_records.bin");
    // Two records of 123 bytes each make 246.
    ASSERT_EQ(fixture.size(), 246u);
    // Records hold a layer index and not a name, so the layers must be in the table in this order:
    // index 1 in the second record then reads as "TREES".
    m_layers.FindOrAdd("0");
    m_layers.FindOrAdd("TREES");
    Open(fixture);
    ASSERT_EQ(m_points.GetCount(), 2);

    EXPECT_EQ(m_points.GetLayer(0), 0);
    EXPECT_EQ(m_points.GetPointNumber(0), 5);
    EXPECT_DOUBLE_EQ(m_points.GetX(0), 1000.5);
    EXPECT_DOUBLE_EQ(m_points.GetY(0), 2000.25);
    EXPECT_DOUBLE_EQ(m_points.GetHeight(0), 10.5);
    EXPECT_EQ(m_points.GetCode(0), "TREE");
    EXPECT_EQ(m_points.GetDescription(0), "Oak");
    EXPECT_EQ(m_points.GetTag(0), 7);
    EXPECT_EQ(m_points.GetFlags(0), 0);

    EXPECT_EQ(m_points.GetLayer(1), 1);
    EXPECT_EQ(m_points.GetLayerName(1), "TREES");
    EXPECT_EQ(m_points.GetPointNumber(1), 3);
    EXPECT_EQ(m_points.GetCode(1), "CAF\xC3\x89");  // byte 0xC9 on disk
    EXPECT_EQ(m_points.GetDescription(1), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    EXPECT_DOUBLE_EQ(m_points.GetChainage(1), 12.5);
    EXPECT_DOUBLE_EQ(m_points.GetOffset(1), -2.0);
    EXPECT_DOUBLE_EQ(m_points.GetDesignHeight(1), 11.0);
    EXPECT_EQ(m_points.GetFlags(1), 0x02);
    // Flag 0x02 prefers the design height, so the surface height is the design value of 11.0.
    EXPECT_DOUBLE_EQ(m_points.GetSurfaceHeight(1), 11.0);

    // The columns in the fixture are in order: loading leaves the bytes alone.
    EXPECT_EQ(StreamBytes(*m_stream), fixture);
    // Lookup goes by point number, not by place in the stream: the records hold 5 and then 3, so
    // point 3 is found at record 1.
    EXPECT_EQ(m_points.FindPoint(3), 1);
    EXPECT_EQ(m_points.FindPoint(5), 0);
}

TEST_F(PointDatabaseTest, AppendingTheFixturePointsWritesItsBytes)
{
    Open();
    const int number5 = 5, number3 = 3;
    // AddPoint returns the index of the new record, and 1e15f stands for a height, chainage or
    // offset without a value.
    EXPECT_EQ(m_points.AddPoint("0", number5, 1000.5, 2000.25, 10.5f, "TREE", "Oak", 7, 1e15f,
                                1e15f, 1e15f, 0, false),
              0);
    // The description is cut to 32 characters, ending at "012345". The flags are passed as 0, yet
    // the fixture holds 0x02 here: a point with a design height and no height gets that flag when
    // it is added.
    EXPECT_EQ(m_points.AddPoint("trees", number3, 999.0, 2100.0, 1e15f, "CAF\xC3\x89",
                                "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"
                                "6789 cut off",
                                0, 12.5f, -2.0f, 11.0f, 0, false),
              1);
    m_points.RebuildIndexes();
    EXPECT_EQ(StreamBytes(*m_stream), ReadFixture("two_records.bin"));
}

TEST_F(PointDatabaseTest, CountIgnoresBytesBeyondTheLastWholeRecord)
{
    Bytes bytes = ReadFixture("two_records.bin");
    // 250 bytes hold two whole records of 123 and 4 bytes over, and the remainder must not count
    // as a third.
    bytes.insert(bytes.end(), {1, 2, 3, 4});  // 250 bytes
    Open(bytes);
    EXPECT_EQ(m_points.GetCount(), 2);
}

TEST_F(PointDatabaseTest, PointZeroIsRefused)
{
    Open();
    Add(1, 0, 0);
    // Taken before the refused call, to show that the refusal leaves the layer table as it was.
    const int layers = m_layers.GetCount();
    EXPECT_EQ(Add(0, 5, 5), -1);
    EXPECT_EQ(m_points.GetCount(), 1);
    EXPECT_EQ(m_layers.GetCount(), layers);
    EXPECT_EQ(m_prompt->LastText(), "point zero is not a valid point number");
    EXPECT_EQ(m_stream->Size(), 123u);
}

TEST_F(PointDatabaseTest, CoordinatesBeyondTheLimitBecomeZero)
{
    Open();
    // One coordinate out of range clears both, so (2e10, 55) is stored as (0, 0). The limit itself
    // is allowed: 1e10 and -1e10 are kept.
    struct Case {
        double x, y, expectX, expectY;
    } cases[] = {
        {2e10, 55, 0, 0},
        {55, -2e10, 0, 0},
        {1e10, -1e10, 1e10, -1e10},
        {12.5, 7.25, 12.5, 7.25},
    };
    int number = 1;
    for (const Case& c : cases) {
        const int i = Add(number++, c.x, c.y);
        EXPECT_EQ(m_points.GetX(i), c.expectX) << c.x;
        EXPECT_EQ(m_points.GetY(i), c.expectY) << c.y;
    }
}

TEST_F(PointDatabaseTest, SurfaceHeightAndThePreferredFlag)
{
    Open();
    // Bit 0x02 matters only when both heights are valid: 10 and 12.5 give 10 without it and 12.5
    // with it. When neither height is valid no flag is added.
    struct Case {
        float height, design;
        std::uint8_t flags;
        std::uint8_t expectFlags;
        double expect;
    } cases[] = {
        {1e15f, 12.5f, 0, 0x02, 12.5},    // design only: flag added
        {10.f, 12.5f, 0, 0, 10.0},        // both valid, no flag: height
        {10.f, 12.5f, 0x02, 0x02, 12.5},  // both valid, flag: design
        {10.f, 1e15f, 0, 0, 10.0},       {1e15f, 1e15f, 0, 0, 1e15},
    };
    int number = 1;
    for (const Case& c : cases) {
        const int i = m_points.AddPoint("0", number++, 1, 1, c.height, "", "", 0, 0, 0, c.design,
                                        c.flags, false);
        EXPECT_EQ(m_points.GetFlags(i), c.expectFlags);
        // 1e15f widened to a double is 999999986991104, too far from 1e15 for this comparison, so
        // the "no value" result has to come back as the double 1e15 itself.
        EXPECT_DOUBLE_EQ(m_points.GetSurfaceHeight(i), c.expect);
    }
}

TEST_F(PointDatabaseTest, CodesAreCutAndCleared)
{
    Open();
    // Forty letters go in and 32 come back, the full width of the code field.
    const int i = Add(1, 0, 0, 1e15f, false, std::string(40, 'C'));
    EXPECT_EQ(m_points.GetCode(i), std::string(32, 'C'));
    m_points.SetCode(i, "");
    EXPECT_EQ(m_points.GetCode(i), "");
    // Only the terminator was written; the old bytes behind it stay.
    const PointRecord rec = m_points.GetRecord(i);
    EXPECT_EQ(rec.code[0], 0);
    EXPECT_EQ(rec.code[1], 'C');
    m_points.SetDescription(i,
                            "Stra\xC3\x9F"
                            "e");
    EXPECT_EQ(m_points.GetDescription(i),
              "Stra\xC3\x9F"
              "e");
    // The two UTF-8 bytes of the sharp s are stored as the single byte 0xDF, at index 4 after
    // "Stra". The getter turns it back into UTF-8.
    EXPECT_EQ(static_cast<unsigned char>(m_points.GetRecord(i).description[4]), 0xDF);
}

TEST_F(PointDatabaseTest, SettersWidenExtentsAndClearTheUnchangedFlag)
{
    Open();
    const int i = Add(1, 10, 20, 5.f);
    m_points.RecalcExtents();
    m_points.SetUnchanged(true);
    // Setting the layer or an entry of the X index does not count as a change to the points, so
    // the flag set above survives both calls. SetX below clears it.
    m_points.SetLayer(i, 0);
    m_points.SetByXIndex(0, 0);
    EXPECT_TRUE(m_points.IsUnchanged());
    m_points.SetX(i, 50, false);
    EXPECT_FALSE(m_points.IsUnchanged());
    EXPECT_EQ(m_points.GetMaxX(), 50);
    EXPECT_EQ(m_points.GetMinX(), 10);  // setters only widen
    m_points.SetHeight(i, 1e15f);
    EXPECT_EQ(m_points.GetMaxHeight(), 5);  // no value never raises a maximum
    // Only a full recalculation forgets where the point used to be: its X went from 10 to 50, and
    // the minimum follows only now.
    m_points.RecalcExtents();
    EXPECT_EQ(m_points.GetMinX(), 50);
}

TEST_F(PointDatabaseTest, ExtentsSkipDeletedPointsAndEmptyIsInfinite)
{
    Open();
    // With no points the minimum is above the maximum, so the first point added replaces both.
    EXPECT_EQ(m_points.GetMinX(), 1e15);
    EXPECT_EQ(m_points.GetMaxX(), -1e15);
    Add(1, 10, 100, 3.f, false, "", 4.f);
    Add(2, 20, 200, 1e15f, false, "", 9.f);
    // Kept in the extents, this point would give a maximum X of 1000, a minimum Y of -5 and a
    // minimum height of -50. The values below show that deleting it takes it out, with no
    // RecalcExtents call here.
    Add(3, 1000, -5, -50.f);
    m_points.DeletePoint(3, false);
    EXPECT_EQ(m_points.GetMinX(), 10);
    EXPECT_EQ(m_points.GetMaxX(), 20);
    EXPECT_EQ(m_points.GetMinY(), 100);
    EXPECT_EQ(m_points.GetMaxY(), 200);
    // The argument picks which heights are measured: 0 the heights, 1 the design heights, 2 both
    // together and 4 design height minus height. Heights {3} and design heights {4, 9} give 3 to 9
    // for choice 2.
    EXPECT_EQ(m_points.GetMinHeight(0), 3);
    EXPECT_EQ(m_points.GetMaxHeight(0), 3);
    EXPECT_EQ(m_points.GetMinHeight(1), 4);
    EXPECT_EQ(m_points.GetMaxHeight(1), 9);
    EXPECT_EQ(m_points.GetMinHeight(2), 3);
    EXPECT_EQ(m_points.GetMaxHeight(2), 9);
    // Point 2 has no height, so point 1 alone gives a difference: 4 - 3 = 1.
    EXPECT_EQ(m_points.GetMinHeight(4), 1);  // only point 1 has both
    EXPECT_EQ(m_points.GetMaxHeight(4), 1);
}

TEST_F(PointDatabaseTest, HeightDifferencesWithoutDesignHeights)
{
    Open();
    Add(1, 0, 0, 3.f);
    // No point has both heights, so there is no difference to measure and the range falls back to
    // 0 to 100.
    EXPECT_EQ(m_points.GetMaxHeight(4), 100);
    EXPECT_EQ(m_points.GetMinHeight(4), 0);
}

TEST(PointDatabaseUnattached, NoHeaderValues)
{
    // Without a header the getters give fixed ranges, such as 0 to 9999 for X, unlike an opened
    // but empty database, whose limits are 1e15 and -1e15.
    CPointDatabase points;
    EXPECT_EQ(points.GetCount(), 0);
    EXPECT_EQ(points.GetMinX(), 0);
    EXPECT_EQ(points.GetMaxX(), 9999);
    EXPECT_EQ(points.GetMinY(), 0);
    EXPECT_EQ(points.GetMaxY(), 9999);
    EXPECT_EQ(points.GetMinHeight(), -9999);
    EXPECT_EQ(points.GetMaxHeight(), 9999);
    EXPECT_EQ(points.GetHeader(), nullptr);
    EXPECT_EQ(points.Save(0), 0);
    EXPECT_TRUE(points.IsUnchanged());
}

TEST_F(PointDatabaseTest, LayerIndexBeyondTheTableIsRepaired)
{
    m_layers.FindOrAdd("0");
    m_layers.FindOrAdd("A");
    // Three layers give the valid indexes 0 to 2, so the 9 set below lies outside the table.
    m_layers.FindOrAdd("B");
    Open();
    const int i = Add(1, 0, 0);
    m_points.SetLayer(i, 9);
    // GetRecord shows the stored index as it is, so it must be read before GetLayer, which
    // replaces a bad index with 0 and writes that back to the record.
    EXPECT_EQ(m_points.GetRecord(i).layer, 9);
    EXPECT_EQ(m_points.GetLayer(i), 0);
    EXPECT_EQ(m_points.GetRecord(i).layer, 0);
}

TEST_F(PointDatabaseTest, FixedPointsGoOnTheLockedFixedLayer)
{
    m_layers.FindOrAdd("0");
    Open();
    // The point is added on layer "0" with the fixed flag. After the reopening below it must stand
    // on "$FIXED", while the ordinary point stays on "0".
    m_points.AddPoint("0", 1, 0, 0, 0, "", "", 0, 0, 0, 0, PointRecord::kFlagFixed, false);
    Add(2, 1, 1);
    // The bytes are copied before Detach so that the same records can be opened again as a new
    // stream.
    const Bytes bytes = StreamBytes(*m_stream);
    m_points.Detach();
    Open(bytes);
    EXPECT_EQ(m_points.GetLayerName(0), "$FIXED");
    EXPECT_NE(m_points.IsLayerLocked(0), 0);
    EXPECT_EQ(m_points.GetLayerName(1), "0");
    EXPECT_EQ(m_points.IsLayerLocked(1), 0);
}

// ---------------------------------------------------------------------------
// Numbers

TEST_F(PointDatabaseTest, DeletingKeepsTheRecordUntilSave)
{
    Open();
    Add(5, 0, 0);
    Add(7, 1, 1);
    Add(9, 2, 2);
    m_points.RebuildIndexes();
    m_points.DeletePoint(7, false);
    EXPECT_EQ(m_points.GetCount(), 3);
    EXPECT_EQ(m_points.FindPoint(7), -1);
    // The second argument lets the search find deleted records too. The plain search above no
    // longer sees point 7, though its record is still at index 1.
    EXPECT_EQ(m_points.FindPoint(7, true), 1);
    EXPECT_EQ(m_points.GetHeader()->GetModified(), 1);
    // Save returns -1 when it has saved; the other tests here get 0 when there is nothing to save
    // or the write fails.
    EXPECT_EQ(m_points.Save(0), -1);
    EXPECT_EQ(m_points.GetCount(), 2);
    EXPECT_EQ(m_stream->Size(), 2u * 123);
    EXPECT_EQ(m_points.FindPoint(7, true), -1);
    // Point 9 was at index 2 and has moved into the gap left by point 7, so an index kept from
    // before a save may name another point.
    EXPECT_EQ(m_points.FindPoint(9), 1);
    EXPECT_EQ(m_points.GetHeader()->GetSaved(), -1);
    EXPECT_EQ(m_points.GetHeader()->GetModified(), 0);
}

TEST_F(PointDatabaseTest, DeletingTwiceKeepsThePointDeleted)
{
    Open();
    const int i = Add(5, 0, 0);
    m_points.DeletePointAt(i);
    // Deletion is stored as a negative number, so simply negating again would bring point 5 back.
    // The second call must leave -5 as it is.
    m_points.DeletePointAt(i);
    EXPECT_EQ(m_points.GetPointNumber(i), -5);
}

TEST_F(PointDatabaseTest, EmptyDatabaseNumbers)
{
    Open();
    EXPECT_EQ(m_points.GetHighestNumber(), 0);
    EXPECT_EQ(m_points.GetLowestNumber(), 0);
    // With no numbers in use, the starting number itself is the answer.
    EXPECT_EQ(m_points.FindFreeNumbers(100, 5), 100);
    EXPECT_EQ(m_points.Save(0), 0);
}

TEST_F(PointDatabaseTest, FindFreeNumbers)
{
    Open();
    // The numbers go in out of order, 30 down to 20 and then 1 to 10, so the answers cannot depend
    // on the order of the records.
    for (int n = 30; n >= 20; --n) Add(n, n, 0);
    for (int n = 1; n <= 10; ++n) Add(n, n, 0);
    Add(45, 45, 0);
    Add(46, 46, 0);
    m_points.DeletePoint(46, false);  // deleted numbers count as free
    m_points.RebuildIndexes();
    EXPECT_EQ(m_points.GetLowestNumber(), 1);
    EXPECT_EQ(m_points.GetHighestNumber(), 45);
    // In use are 1 to 10, 20 to 30 and 45. The answer is the first number, from start on, that
    // begins a run of count free ones. From 5, nine numbers fit in 11 to 19, but ten do not and
    // move to 31. From 36, only nine are free before 45, so ten begin at 46.
    struct Case {
        int start, count, expect;
    } cases[] = {
        {5, 5, 11},   {5, 9, 11},   {5, 10, 31},  {11, 9, 11}, {12, 3, 12}, {1, 1, 11},
        {15, 10, 31}, {31, 10, 31}, {36, 10, 46}, {46, 1, 46}, {0, 1, 0},   {100, 5, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_points.FindFreeNumbers(c.start, c.count), c.expect)
            << c.start << " " << c.count;
}

// ---------------------------------------------------------------------------
// Marks and codes

TEST_F(PointDatabaseTest, Marks)
{
    Open();
    Add(1, 0, 0);
    Add(2, 1, 1);
    m_points.RebuildIndexes();
    m_points.SetFlags(0, 0x04);
    // The import mark is bit 0x40, which joins the 0x04 already there to make 0x44.
    m_points.SetImportMark(0, true);
    EXPECT_EQ(m_points.GetFlags(0), 0x44);
    m_points.MarkPoint(2);
    // There is no point 99, so this call must change nothing.
    m_points.MarkPoint(99);
    EXPECT_FALSE(m_points.IsMarked(0));
    EXPECT_TRUE(m_points.IsMarked(1));
    m_points.DeletePoint(2, false);
    m_points.ClearMarks();  // deleted records too
    EXPECT_FALSE(m_points.IsMarked(1));
    // The import mark is separate from the marks set by MarkPoint: ClearMarks leaves it and the
    // other flags alone.
    EXPECT_EQ(m_points.GetFlags(0), 0x44);
}

TEST_F(PointDatabaseTest, FirstAndLastCodesInNaturalOrder)
{
    Open();
    EXPECT_EQ(m_points.GetFirstCode(), "");
    // Natural order ignores case and compares digits as numbers: a10, B, p2, P10, ZZ. A plain text
    // comparison would put "P10" before "p2" and begin with "B".
    const char* codes[] = {"P10", "p2", "B", "a10", "ZZ"};
    int number = 1;
    for (const char* code : codes) Add(number++, 0, 0, 1e15f, false, code);
    m_points.RebuildIndexes();
    m_points.DeletePoint(5, false);  // ZZ
    EXPECT_EQ(m_points.GetFirstCode(), "a10");
    EXPECT_EQ(m_points.GetLastCode(), "P10");
}

// ---------------------------------------------------------------------------
// Header

TEST_F(PointDatabaseTest, HeaderLayoutForMasks)
{
    Open();
    // Each mask bit switches on the field of that number, and the chosen fields are packed in bit
    // order, with -1 for the rest. Mask 0x00e1 has bits 0, 5, 6 and 7, which land at 0, 4, 8 and
    // 16. The record size is listed separately because it can go beyond the last field.
    struct Case {
        std::uint16_t mask;
        std::vector<int> offsets;
        int recordSize;
    } cases[] = {
        {0xffff, {0, 4, 8, 12, 16, 20, 24, 32, 40, 44, 76, 108, 110, 114, 118, 122}, 128},
        {0x00e1, {0, -1, -1, -1, -1, 4, 8, 16, -1, -1, -1, -1, -1, -1, -1, -1}, 32},
        {0x0001, {0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 4},
        {0x8000, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0}, 4},
    };
    for (const Case& c : cases) {
        m_points.InitHeader(c.mask);
        const PointDatabaseHeader* header = m_points.GetHeader();
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->GetFieldMask(), c.mask);
        EXPECT_EQ(header->GetRecordSize(), c.recordSize) << std::hex << c.mask;
        for (int k = 0; k < 16; ++k) EXPECT_EQ(header->GetFieldOffset(k), c.offsets[k]) << k;
        // InitHeader also sets the extents back to the empty state, with minimum above maximum,
        // and leaves them not marked as dirty.
        EXPECT_EQ(header->GetExtent(PointDatabaseHeader::MinX), 1e15);
        EXPECT_EQ(header->GetExtent(PointDatabaseHeader::MaxDesignHeight), -1e15);
        EXPECT_FALSE(header->GetExtentsDirty());
    }
    // Byte positions of the layout words.
    const std::uint8_t* base = m_points.GetHeader()->Base();
    // The header still holds the layout of the last case, mask 0x8000, so these checks depend on
    // the order of the table. Field offsets start at byte 736 with 4 bytes each, which puts field
    // 15 at 736 + 60 = 796.
    std::int32_t word;
    std::memcpy(&word, base + 76, 4);
    EXPECT_EQ(word, 4);
    std::uint16_t mask;
    std::memcpy(&mask, base + 92, 2);
    EXPECT_EQ(mask, 0x8000);
    std::memcpy(&word, base + 736 + 15 * 4, 4);
    EXPECT_EQ(word, 0);
}

TEST_F(PointDatabaseTest, HeaderBytesAfterOpen)
{
    Open(ReadFixture("two_records.bin"));
    const std::uint8_t* base = m_points.GetHeader()->Base();
    // Values are copied out with memcpy because some sit at offsets that do not suit their type,
    // such as the double at byte 12.
    auto i32 = [&](std::size_t at) {
        std::int32_t v;
        std::memcpy(&v, base + at, 4);
        return v;
    };
    auto f64 = [&](std::size_t at) {
        double v;
        std::memcpy(&v, base + at, 8);
        return v;
    };
    // The header begins with the process id of its creator, followed by the attach count; the
    // point count is at byte 80.
    EXPECT_EQ(static_cast<pid_t>(i32(0)), getpid());
    EXPECT_EQ(i32(4), 1);
    EXPECT_EQ(i32(80), 2);
    EXPECT_EQ(m_points.GetMinX(), 999.0);
    // Four doubles follow one another from byte 12: minimum X, maximum X, minimum Y, maximum Y.
    // The fixture points (1000.5, 2000.25) and (999.0, 2100.0) give the values.
    EXPECT_EQ(f64(12), 999.0);
    EXPECT_EQ(f64(20), 1000.5);
    EXPECT_EQ(f64(28), 2000.25);
    EXPECT_EQ(f64(36), 2100.0);
    EXPECT_EQ(i32(8), 0);
    // Folder and name are zero-terminated texts at fixed places, 97 and 357, so each can be read
    // straight from its address.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(base + 97)), m_folder);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(base + 357)), "job");
    EXPECT_EQ(base[94], 0);
}

TEST(PointDatabaseNames, PathAndMappingNames)
{
    // The mapping name keeps the drive and folder but moves the dot to the front of the name and
    // adds a dollar sign: "north.dbdata" becomes ".northdbdata$".
    struct Case {
        const char *drive, *folder, *name, *path, *mapping;
    } cases[] = {
        {"C:", "\\Jobs\\", "north", "C:\\Jobs\\north.dbdata", "C:\\Jobs\\.northdbdata$"},
        {"C:", "\\Jobs\\Farm A\\", "north", "C:\\Jobs\\Farm A\\north.dbdata",
         "C:\\Jobs\\Farm A\\.northdbdata$"},
        {"", "/home/ann/jobs/", "north", "/home/ann/jobs/north.dbdata",
         "/home/ann/jobs/.northdbdata$"},
    };
    for (const Case& c : cases) {
        platform::ScopedPrompt prompt;
        CPointDatabase points;
        // Both names are built from these three strings alone, so no job, stream or layer table is
        // needed to check them.
        points.Open(nullptr, nullptr, nullptr, c.drive, c.folder, c.name,
                    CPointDatabase::kAllFields);
        EXPECT_EQ(points.GetDatabasePath(), c.path);
        EXPECT_EQ(points.GetMappingName(), c.mapping);
        points.Detach();
    }
}

TEST_F(PointDatabaseTest, SecondObjectJoinsTheHeader)
{
    Open();
    Add(1, 10, 20);
    Add(2, 30, 40);
    // Kept in a variable so that the shared memory can still be looked for by name after Detach.
    const std::string mapping = m_points.GetMappingName();
    ASSERT_TRUE(platform::SharedMemoryExists(mapping));
    EXPECT_EQ(m_points.GetHeader()->GetAttachCount(), 1);
    EXPECT_FALSE(m_points.HasJoinedExistingHeader());
    {
        auto second = m_job->OpenStream("database");
        ASSERT_TRUE(second);
        CPointDatabase other;
        // The same folder and name lead to the same mapping, so this database joins the existing
        // header and does not set up a new one.
        ASSERT_TRUE(other.Open(m_job.get(), second.handle.get(), &m_layers, "", m_folder, "job",
                               CPointDatabase::kAllFields));
        EXPECT_TRUE(other.HasJoinedExistingHeader());
        EXPECT_EQ(other.GetHeader()->GetAttachCount(), 2);
        EXPECT_EQ(other.GetCount(), 2);
        EXPECT_EQ(other.GetMaxX(), 30);
        other.Detach();
        // Leaving takes one off the attach count and must not disturb the database that stays.
        EXPECT_EQ(m_points.GetHeader()->GetAttachCount(), 1);
        EXPECT_EQ(m_points.GetCount(), 2);
    }
    m_points.Detach();
    // The last one to leave takes the shared memory with it.
    EXPECT_FALSE(platform::SharedMemoryExists(mapping));
    EXPECT_EQ(m_points.GetCount(), 0);
}

TEST_F(PointDatabaseTest, CountFromAPeerIsClampedToTheStream)
{
    Open();
    Add(1, 10, 20);
    Add(2, 30, 40);
    m_points.GetHeader()->SetCount(1000000);  // as a confused peer might
    // The shared count is limited to the whole records in the stream, so a million becomes 2 and
    // no read goes past the end.
    EXPECT_EQ(m_points.GetCount(), 2);
    std::vector<int> found;
    // The search has to respect the limited count too, as the header still says a million at this
    // point.
    m_points.FindWithin(10, 20, 1, found);
    EXPECT_EQ(found, std::vector<int>{0});
    m_points.GetHeader()->SetCount(-5);
    EXPECT_EQ(m_points.GetCount(), 0);
    // A count below the number of records is taken as it stands; only negative or too large ones
    // are corrected.
    m_points.GetHeader()->SetCount(1);
    EXPECT_EQ(m_points.GetCount(), 1);
}

// A child process opens the same job: it joins the header, sees the parent's
// count and extents, and on leaving gives the attach count back.
TEST_F(PointDatabaseTest, ForkedProcessJoinsTheHeader)
{
    Open();
    Add(1, 10, 20, 3.f);
    Add(2, 30, 40, 7.f);
    m_points.RebuildIndexes();
    const std::string mapping = m_points.GetMappingName();
    // Test results in the child do not reach the parent's run, so the child sends its findings
    // back through a pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        // The child's copy of the job's stream stands in for the job it opened.
        std::int32_t report[6] = {};
        {
            // The inner block ends the database's life before the child exits, as _exit runs no
            // destructors.
            CPointDatabase mine;
            const bool ok = mine.Open(nullptr, m_stream.get(), nullptr, "", m_folder, "job",
                                      CPointDatabase::kAllFields);
            report[0] = ok && mine.HasJoinedExistingHeader();
            // Two is expected here: the parent's attachment and this one.
            report[1] = mine.GetHeader() ? mine.GetHeader()->GetAttachCount() : -1;
            report[2] = mine.GetCount();
            report[3] = static_cast<std::int32_t>(mine.GetMaxX());
            report[4] = static_cast<std::int32_t>(mine.GetMaxHeight());
            report[5] = mine.FindPoint(2);
            mine.Detach();
        }
        ssize_t written = write(fds[1], report, sizeof report);
        // _exit skips the clean-up that the child inherited with the fork, such as that of the
        // test fixture, which belongs to the parent.
        _exit(written == sizeof report ? 0 : 1);
    }
    // The parent must close its own writing end, or the read below would wait for ever if the
    // child died without writing.
    close(fds[1]);
    std::int32_t report[6] = {};
    const ssize_t got = read(fds[0], report, sizeof report);
    close(fds[0]);
    int status = 0;
    // The child is collected before any ASSERT can leave the test, so it is not left behind as a
    // zombie.
    waitpid(child, &status, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof report));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(report[0], 1);
    EXPECT_EQ(report[1], 2);
    EXPECT_EQ(report[2], 2);
    EXPECT_EQ(report[3], 30);
    EXPECT_EQ(report[4], 7);
    EXPECT_EQ(report[5], 1);
    // The child's Detach has brought the count from 2 back to 1, and the header must outlive it
    // while the parent is attached.
    EXPECT_EQ(m_points.GetHeader()->GetAttachCount(), 1);
    EXPECT_TRUE(platform::SharedMemoryExists(mapping));
    m_points.Detach();
    EXPECT_FALSE(platform::SharedMemoryExists(mapping));
}

// A process that dies while attached leaves no header for the next opener to
// join once everyone else has gone.
TEST_F(PointDatabaseTest, HeaderOfACrashedProcessIsNotJoined)
{
    Open();
    Add(1, 10, 20);
    const std::string mapping = m_points.GetMappingName();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Held by a bare pointer so that no destructor can detach it; the exit below then looks
        // like a crash to the shared header.
        auto* mine = new CPointDatabase;  // never detached
        mine->Open(nullptr, m_stream.get(), nullptr, "", m_folder, "job",
                   CPointDatabase::kAllFields);
        // The exit code carries the one finding needed, so no pipe is used here.
        _exit(mine->HasJoinedExistingHeader() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(m_points.GetHeader()->GetAttachCount(), 2);  // the dead one never left
    const Bytes bytes = StreamBytes(*m_stream);
    // Taking one off the count would leave 1, held by the dead process, so the count alone cannot
    // decide this: the shared memory has to go all the same.
    m_points.Detach();
    EXPECT_FALSE(platform::SharedMemoryExists(mapping));
    Open(bytes);
    EXPECT_FALSE(m_points.HasJoinedExistingHeader());
    // A stale header would show 2 or more here; 1 proves that the count began afresh.
    EXPECT_EQ(m_points.GetHeader()->GetAttachCount(), 1);
    EXPECT_EQ(m_points.GetCount(), 1);
}

// ---------------------------------------------------------------------------
// Save, compaction and attributes

TEST_F(PointDatabaseTest, SaveKeepsAttributeRowsWithTheirPoints)
{
    Open();
    const int column = m_attributes.AddColumn("Tag", CAttributeTable::kInteger);
    for (int n = 1; n <= 6; ++n) {
        const int i = Add(n, n, n);
        // The attribute row has the same index as the record. A value of 100 times the point
        // number lets the check below pair them wherever a save has moved them.
        m_attributes.SetInt(i, column, n * 100);
    }
    m_points.RebuildIndexes();
    // One of the deleted points stands in the middle and one near the end, so the rows that stay
    // have to move up to match their records.
    m_points.DeletePoint(2, false);
    m_points.DeletePoint(5, false);
    EXPECT_EQ(m_points.Save(0), -1);
    ASSERT_EQ(m_points.GetCount(), 4);
    ASSERT_EQ(m_attributes.GetRowCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_attributes.GetInt(i, column), m_points.GetPointNumber(i) * 100) << i;
}

TEST_F(PointDatabaseTest, AttributeRowsAreDroppedOncePerCompaction)
{
    Open();
    const int column = m_attributes.AddColumn("Tag", CAttributeTable::kInteger);
    for (int n = 1; n <= 5; ++n) m_attributes.SetInt(Add(n, n, n), column, n);
    m_points.RebuildIndexes();
    m_points.DeletePoint(1, false);
    m_points.DeletePoint(3, false);
    // The job writer drops the rows to save the attributes first ...
    m_points.RemoveDeletedAttributeRows();
    // The records are still uncompacted, so a second removal by the same record indexes would hit
    // rows of living points. The call must do nothing: five rows less two stay three.
    m_points.RemoveDeletedAttributeRows();
    ASSERT_EQ(m_attributes.GetRowCount(), 3);
    // ... and the save then must not drop them again.
    EXPECT_EQ(m_points.Save(0), -1);
    ASSERT_EQ(m_attributes.GetRowCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_attributes.GetInt(i, column), m_points.GetPointNumber(i));
}

TEST_F(PointDatabaseTest, ReloadCompactsAndKeepsAttributes)
{
    Open();
    const int column = m_attributes.AddColumn("Tag", CAttributeTable::kInteger);
    for (int n = 1; n <= 4; ++n) m_attributes.SetInt(Add(n, n * 10, 0), column, n);
    m_points.RebuildIndexes();
    m_points.DeletePoint(2, false);
    // Reload both drops the deleted record and opens the job again; the checks below show that it
    // leaves one attachment and the same name.
    m_points.Reload();
    ASSERT_NE(m_points.GetHeader(), nullptr);
    EXPECT_EQ(m_points.GetCount(), 3);
    EXPECT_EQ(m_points.GetHeader()->GetAttachCount(), 1);
    EXPECT_EQ(m_points.GetHeader()->GetName(), "job");
    // Point 4 moves from index 3 to 2 once point 2 is gone, so the number index must be rebuilt as
    // well.
    EXPECT_EQ(m_points.FindPoint(4), 2);
    EXPECT_EQ(m_points.GetMinX(), 10);
    EXPECT_EQ(m_points.GetMaxX(), 40);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_attributes.GetInt(i, column), m_points.GetPointNumber(i));
}

TEST_F(PointDatabaseTest, FailedCompactionLosesNothing)
{
    Open();
    const int column = m_attributes.AddColumn("Tag", CAttributeTable::kInteger);
    for (int n = 1; n <= 300; ++n) m_attributes.SetInt(Add(n, n, n), column, n);
    m_points.RebuildIndexes();
    // Deletes 1, 4, 7 and so on to 298, which is 100 points, each with remainder 1 when divided by
    // 3. That leaves 200.
    for (int n = 1; n <= 300; n += 3) m_points.DeletePoint(n, false);
    // Taken after the deletions, so it includes the negated numbers, which a failed save must
    // keep.
    const Bytes before = StreamBytes(*m_stream);

    int writes = 0;
    // Returning true makes the write fail. The counter proves that Save got as far as writing,
    // since it would also return 0 with nothing to do.
    m_points.SetWriteFaultHookForTesting([&](std::uint64_t, std::size_t) {
        ++writes;
        return true;
    });
    EXPECT_EQ(m_points.Save(0), 0);
    EXPECT_GT(writes, 0);
    EXPECT_EQ(m_prompt->LastText(), "Problem writing database");
    EXPECT_EQ(StreamBytes(*m_stream), before);
    EXPECT_EQ(m_points.GetCount(), 300);
    EXPECT_EQ(m_attributes.GetRowCount(), 300);

    // With the hook removed, the same save must now succeed: the failure has left the deletions
    // pending and the attribute rows undropped.
    m_points.SetWriteFaultHookForTesting(nullptr);
    EXPECT_EQ(m_points.Save(0), -1);
    ASSERT_EQ(m_points.GetCount(), 200);
    ASSERT_EQ(m_attributes.GetRowCount(), 200);
    // One entry more than the highest number, so that point 300 can be its own index.
    std::vector<bool> seen(301, false);
    for (int i = 0; i < 200; ++i) {
        const int number = m_points.GetPointNumber(i);
        // This must stop the test: a negative number, meaning a deleted record, would index
        // outside the vector below.
        ASSERT_GT(number, 0);
        EXPECT_NE(number % 3, 1);
        EXPECT_FALSE(seen[number]) << "point " << number << " stands twice";
        seen[number] = true;
        // The value was set to the point number, so a row that went to the wrong record shows up
        // here.
        EXPECT_EQ(m_attributes.GetInt(i, column), number);
        EXPECT_EQ(m_points.FindPoint(number), i);
    }
}

TEST_F(PointDatabaseTest, ClearEmptiesTheStream)
{
    Open();
    Add(1, 5, 5);
    EXPECT_EQ(m_points.Clear(), 0);
    EXPECT_EQ(m_points.GetCount(), 0);
    // Clear cuts the stream itself to nothing, without a Save.
    EXPECT_EQ(m_stream->Size(), 0u);
    EXPECT_EQ(m_points.GetMinX(), 1e15);
    // The database stays open after Clear, and the next point becomes record 0 again.
    EXPECT_EQ(Add(2, 1, 1), 0);
}

}  // namespace
