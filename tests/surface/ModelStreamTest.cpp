// The "model%1d" stream: byte layout, round trips, stale indexes, vanished
// points, hostile and damaged streams, and the older side files.
#include <cstring>

#include "tests/support/SurfaceTestJob.h"

namespace {

// Stores v low byte first over the four bytes already at that offset, so b must reach at least to
// at + 3. 999 is 0x3E7 and goes in as E7 03 00 00.
void PutInt(Bytes& b, std::size_t at, std::uint32_t v)
{
    // The cast keeps the low eight bits of the shifted value, so no mask is needed.
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// The reverse of PutInt. The value is put together unsigned and turned signed at the end, so four
// FF bytes come back as -1.
std::int32_t GetInt(const Bytes& b, std::size_t at)
{
    std::uint32_t v = 0;
    // Each byte is widened before the shift. Left as a byte it would be promoted to a signed int,
    // and a high bit moved up by 24 would land on the sign.
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(b[at + k]) << (8 * k);
    return static_cast<std::int32_t>(v);
}

class BasetriStreamTest : public SurfaceTestJob {
protected:
    // The order of the Add calls matters: points 11 to 14 become records 0 to 3, and the tests
    // pass those record indexes to AppendTriangle by hand. The last two arguments are the natural
    // and the design height, kept different so that a test can tell which one was read.
    void SetUp() override
    {
        SurfaceTestJob::SetUp();
        Add(11, 0, 0, 1.0f, 2.0f);
        Add(12, 10, 0, 1.5f, 2.5f);
        Add(13, 0, 10, 2.0f, 3.0f);
        Add(14, 10, 10, 2.5f, 3.5f);
        Index();
        Bind(m_model);
    }

    // An ASSERT in a helper returns from the helper alone, so a stream that can't be created fails
    // the test but does not stop its remaining lines.
    void PutStream(const std::string& name, const Bytes& bytes)
    {
        auto stream = m_surface->CreateStream(name);
        ASSERT_TRUE(stream);
        stream->Write(bytes.data(), bytes.size());
    }

    // Reads the file anew on each call and returns it by value, so a test can patch its copy
    // without touching what another call gets.
    Bytes Fixture()
    {
        return ReadFileBytes(std::string(BRANTLOW_TEST_DATA) + "/surface/model_two_triangles.bin");
    }

    Basetri m_model;
};

}  // namespace

TEST_F(BasetriStreamTest, FixtureReadsAndWritesBackByteForByte)
{
    Bytes fixture = Fixture();
    // A 256-byte header and two records of 36 bytes: 256 + 2 * 36 = 328.
    ASSERT_EQ(fixture.size(), 328u);
    PutStream("model4", fixture);
    // The number picks the stream: 4 reads and writes "model4".
    m_model.SetModelNumber(4);
    m_model.ReadModel(true);
    ASSERT_EQ(m_model.GetTriangleCount(), 2);
    EXPECT_EQ(m_model.GetSurfaceKind(), 1);
    EXPECT_EQ(m_model.GetP0(0), 11);
    EXPECT_EQ(m_model.GetP1(1), 14);
    EXPECT_EQ(m_model.GetTriangleFlags(0), 5u);
    EXPECT_EQ(m_model.GetTriangleColour(0), 0x0000FFu);
    EXPECT_EQ(m_model.GetTriangleColour(1), 0x00FF00u);
    // A record holds point numbers, record indexes and three further words but no coordinates.
    // Corner 1 of the second triangle is point 14, so its (10, 10) has to come from the bound
    // points.
    EXPECT_DOUBLE_EQ(m_model.GetX1(1), 10.0);
    EXPECT_DOUBLE_EQ(m_model.GetY1(1), 10.0);

    // With the old stream gone, the bytes compared below can only be those WriteModel has just put
    // there.
    m_surface->DestroyElement("model4");
    ASSERT_EQ(m_model.WriteModel(), 0);
    EXPECT_EQ(ReadStreamBytes(*m_surface->OpenStream("model4")), fixture);
}

// The header count and the number of records differ once a triangle is deleted: five slots are
// counted, four records follow, and 4 * 36 = 144 bytes come after the header. A reader can't take
// the count as the number of records.
TEST_F(BasetriStreamTest, DeletedSlotsAreCountedButNotWritten)
{
    for (int s = 0; s < 5; ++s) m_model.AppendTriangle(11, 12, 13, 0, 1, 2);
    m_model.DeleteTriangle(2);
    m_model.SetSurfaceKind(4);
    m_model.SetModelNumber(7);
    ASSERT_EQ(m_model.WriteModel(), 0);
    Bytes b = ReadStreamBytes(*m_surface->OpenStream("model7"));
    ASSERT_EQ(b.size(), 256u + 144u);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[1], 0);
    // The count is a four-byte integer at offset 2, not aligned, which is why it is read bytewise.
    EXPECT_EQ(GetInt(b, 2), 5);
    // The surface kind set above sits in byte 6 of the header.
    EXPECT_EQ(b[6], 4);
    EXPECT_EQ(b[7], 0);
    for (std::size_t i = 8; i < 256; ++i) ASSERT_EQ(b[i], 0) << i;
    // Words never set are written as zeros.
    for (std::size_t r = 0; r < 4; ++r) {
        // Offsets 24, 28 and 32 of a record follow the three point numbers (0 to 11) and the three
        // record indexes (12 to 23).
        EXPECT_EQ(GetInt(b, 256 + 36 * r + 24), 0);
        EXPECT_EQ(GetInt(b, 256 + 36 * r + 28), 0);
        EXPECT_EQ(GetInt(b, 256 + 36 * r + 32), 0);
    }
}

// The point number in a record decides and the stored index is a hint: a wrong index is looked up
// again, while a number with no point costs the model that triangle.
TEST_F(BasetriStreamTest, StaleIndexesAreResolvedAndVanishedPointsDropped)
{
    Bytes b = Fixture();
    PutInt(b, 256 + 12, 3);         // corner 11 said to be record 3 (point 14)
    PutInt(b, 256 + 36 + 16, 999);  // beyond the records
    PutStream("model2", b);
    m_model.SetModelNumber(2);
    m_model.ReadModel(true);
    ASSERT_EQ(m_model.GetTriangleCount(), 2);
    // Point 11 is record 0, so the patched 3 has been replaced. X is 0.0 there, where record 3
    // would have given 10.0.
    EXPECT_EQ(m_model.GetIndex0(0), 0);
    EXPECT_DOUBLE_EQ(m_model.GetX0(0), 0.0);
    EXPECT_EQ(m_model.GetIndex1(1), 3);

    // The stream still holds two triangles, but the second has point 14 as a corner and is left
    // out on the next read. m_pointsMissing stays 0, unlike a read with no point database at all.
    m_points.DeletePoint(14, false);
    m_model.ReadModel(true);
    ASSERT_EQ(m_model.GetTriangleCount(), 1);
    EXPECT_EQ(m_model.GetP0(0), 11);
    EXPECT_EQ(m_model.m_pointsMissing, 0);
}

// A number out of range leaves the model as it was. The one triangle added beforehand tells the
// outcomes apart: a read would give 2, a cleared model 0.
TEST_F(BasetriStreamTest, ModelNumbersOutsideTheListReadNothing)
{
    m_model.AppendTriangle(11, 12, 13, 0, 1, 2);
    // The stream for 100 does exist, so it is the number that stops the read and not a missing
    // stream.
    PutStream("model100", Fixture());
    // 0 (never set) and numbers beyond the 99 surfaces of a job.
    for (int number : {0, 100, 250}) {
        Basetri m;
        Bind(m);
        m.AppendTriangle(11, 12, 13, 0, 1, 2);
        // For 0 the setter is skipped, which tests a model whose number was not set at all.
        if (number) m.SetModelNumber(number);
        m.ReadModel(true);
        EXPECT_EQ(m.GetTriangleCount(), 1) << number;
    }
}

TEST_F(BasetriStreamTest, KindIsTakenFromTheHeaderAsItStands)
{
    Bytes b = Fixture();
    // 7 replaces the fixture's kind of 1 and is kept as it stands. Point 11 has natural height 1.0
    // and design height 2.0, so the height below shows which was used.
    b[6] = 7;
    PutStream("model1", b);
    m_model.SetModelNumber(1);
    m_model.ReadModel(true);
    EXPECT_EQ(m_model.GetSurfaceKind(), 7);
    EXPECT_DOUBLE_EQ(m_model.GetHeight0(0), 1.0);  // read as natural
}

TEST_F(BasetriStreamTest, HostileHeaderCountReservesOnlyWhatTheStreamHolds)
{
    // The largest signed count, then two values that are negative when read as signed. The stream
    // has (328 - 256) / 36 = 2 whole records, and that decides how many are read.
    for (std::uint32_t count : {0x7fffffffu, 0x80000000u, 0xffffffffu}) {
        Bytes b = Fixture();
        PutInt(b, 2, count);
        PutStream("model1", b);
        m_model.SetModelNumber(1);
        m_model.ReadModel(true);
        EXPECT_EQ(m_model.GetTriangleCount(), 2) << count;
    }
}

TEST_F(BasetriStreamTest, ShortAndDamagedStreams)
{
    // A header cut short: an empty model.
    PutStream("model1", Bytes(100, 0));
    m_model.SetModelNumber(1);
    // Gives the model something to lose: a header that is too short empties it, whereas a number
    // out of range leaves it alone.
    m_model.AppendTriangle(11, 12, 13, 0, 1, 2);
    m_model.ReadModel(true);
    EXPECT_EQ(m_model.GetTriangleCount(), 0);

    // A last record cut short: the whole ones are read and the damage told.
    Bytes b = Fixture();
    // 318 bytes leave 62 after the header: one record of 36 and 26 bytes of the next.
    b.resize(b.size() - 10);
    PutStream("model1", b);
    m_model.ReadModel(true);
    EXPECT_EQ(m_model.GetTriangleCount(), 1);
    EXPECT_TRUE(m_model.WasStreamDamaged());
    EXPECT_TRUE(m_prompt->Saw("damaged"));
}

TEST_F(BasetriStreamTest, MissingStreamAndMissingPoints)
{
    m_model.SetModelNumber(9);
    // The argument decides whether a missing stream is told to the user. With false the prompt
    // count stays 0, with true the stream's name is in the message.
    m_model.ReadModel(false);
    EXPECT_EQ(m_prompt->Count(), 0u);
    m_model.ReadModel(true);
    EXPECT_EQ(m_prompt->LastText(), "can't read tri file 'model9'");
    EXPECT_EQ(m_model.GetTriangleCount(), 0);

    PutStream("model1", Fixture());
    // Gets storage but no point database, so no corner can be resolved: both triangles are
    // dropped, m_pointsMissing is set and CheckTriangles reports it, with its argument worked into
    // the text.
    Basetri noPoints;
    noPoints.SetStorage(m_surface.get(), "", m_folder, "job");
    noPoints.SetModelNumber(1);
    noPoints.ReadModel(true);
    EXPECT_EQ(noPoints.GetTriangleCount(), 0);
    EXPECT_EQ(noPoints.m_pointsMissing, 1);
    EXPECT_EQ(noPoints.CheckTriangles("Natural"), 1);
    EXPECT_EQ(
        m_prompt->LastText(),
        "Point(s) in Natural Triangles do not exist in Database.\nYou need to re-Form the Model.");
}

TEST_F(BasetriStreamTest, WriteWithoutStorageFails)
{
    Basetri m;
    // The point database is set directly instead of through Bind, so the model has points and a
    // triangle but nowhere to write.
    m.SetPointDatabase(&m_points);
    m.AppendTriangle(11, 12, 13, 0, 1, 2);
    EXPECT_EQ(m.WriteModel(), -1);
    EXPECT_EQ(m_prompt->LastText(), "Unable to save DTM into the output file");
}

TEST_F(BasetriStreamTest, StreamSurvivesCommitAndReopen)
{
    m_model.AppendTriangle(11, 12, 13, 0, 1, 2);
    m_model.AppendTriangle(12, 14, 13, 1, 3, 2);
    m_model.SetTriangleColour(1, 0x123456);
    m_model.SetModelNumber(5);
    ASSERT_EQ(m_model.WriteModel(), 0);
    // Taken before the commit, so the comparison at the end spans both the commit and the
    // reopening.
    Bytes written = ReadStreamBytes(*m_surface->OpenStream("model5"));
    ASSERT_EQ(m_job->Commit(), platform::StorageError::None);
    // The old handle is let go first, so what is read below comes through a storage opened again
    // from the job.
    m_surface.reset();
    auto surface = m_job->OpenStorage("surface");
    ASSERT_TRUE(surface);
    m_surface = surface.handle;
    auto stream = m_surface->OpenStream("model5");
    ASSERT_TRUE(stream);
    EXPECT_EQ(ReadStreamBytes(*stream), written);
}

// The two digits of the extension give the stream number: m03 becomes "model3" and M00 "model0".
// The return value is the number of files copied, a number without a file makes no stream, and the
// side file stays on disk.
TEST_F(BasetriStreamTest, OlderSideFilesAreCopiedUnchanged)
{
    Bytes fixture = Fixture();
    {
        // The inner block closes the file, which flushes it before the copy reads it.
        std::ofstream out(m_folder + "job.m03", std::ios::binary);
        out.write(reinterpret_cast<const char*>(fixture.data()),
                  static_cast<std::streamsize>(fixture.size()));
    }
    {
        std::ofstream out(m_folder + "JOB.M00", std::ios::binary);  // case differs
        // Three bytes are no valid model, yet they arrive whole: the copy does not parse what it
        // moves.
        out << "abc";
    }
    EXPECT_EQ(Basetri::CopyLegacyModelFiles(m_surface.get(), "", m_folder, "job"), 2);
    EXPECT_EQ(ReadStreamBytes(*m_surface->OpenStream("model3")), fixture);
    EXPECT_EQ(ReadStreamBytes(*m_surface->OpenStream("model0")), (Bytes{'a', 'b', 'c'}));
    EXPECT_FALSE(m_surface->HasElement("model1"));
    EXPECT_TRUE(std::filesystem::exists(m_folder + "job.m03"));
}

// The flags and colours of a model read before do not come back: not on the
// slots of a smaller model read over it, nor on triangles appended to that.
TEST_F(BasetriStreamTest, WordsOfAnEarlierModelDoNotReachTrianglesAppendedLater)
{
    PutStream("model4", Fixture());  // two triangles with flags and colours
    Basetri none;
    none.SetStorage(m_surface.get(), "", m_folder, "job");
    none.SetPointDatabase(&m_points);
    none.SetModelNumber(5);
    none.AppendTriangle(11, 12, 13, 0, 1, 2);
    ASSERT_EQ(none.WriteModel(), 0);  // one triangle without words

    // Reading the larger model first leaves flags and colours in slots 0 and 1, the two slots the
    // checks below look at again.
    m_model.SetModelNumber(4);
    m_model.ReadModel(true);
    ASSERT_EQ(m_model.GetTriangleColour(1), 0x00FF00u);
    m_model.SetModelNumber(5);
    m_model.ReadModel(true);
    ASSERT_EQ(m_model.GetTriangleCount(), 1);
    EXPECT_EQ(m_model.GetTriangleFlags(0), 0u);
    EXPECT_EQ(m_model.GetTriangleColour(0), 0u);
    // The new triangle takes slot 1, which held colour 0x00FF00 a moment ago and must now read 0.
    const int s = m_model.AppendTriangle(12, 14, 13, 1, 3, 2);
    EXPECT_EQ(m_model.GetTriangleFlags(s), 0u);
    EXPECT_EQ(m_model.GetTriangleColour(s), 0u);

    // A word set on a model without words reads back after a write and a read.
    m_model.SetTriangleColour(s, 0x123456u);
    // Setting the colour of slot 1 must leave slot 0 at 0, both now and after the round trip.
    EXPECT_EQ(m_model.GetTriangleColour(0), 0u);
    ASSERT_EQ(m_model.WriteModel(), 0);
    m_model.ReadModel(true);
    ASSERT_EQ(m_model.GetTriangleCount(), 2);
    EXPECT_EQ(m_model.GetTriangleColour(0), 0u);
    EXPECT_EQ(m_model.GetTriangleColour(1), 0x123456u);
    EXPECT_EQ(m_model.GetTriangleFlags(1), 0u);
}
