// The outlet and stop streams: every older outlet version read with its
// defaults (fixtures written by tests/data/hydrology/make_outlet_streams.py),
// byte-exact round trips, damaged streams refused without a change, the
// lists' names on reading and saving, and the stops' outline.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hydrology/AllwayOutlet.h"
#include "hydrology/AllwayStop.h"
#include "platform/Archive.h"
#include "platform/Prompt.h"
#include "tests/support/SurfaceTestJob.h"

namespace {

// Reads a whole fixture as raw bytes; binary mode keeps the platform from translating line ends. A
// file that cannot be opened gives an empty result rather than an error.
Bytes Data(const std::string& name)
{
    std::ifstream in(std::string(BRANTLOW_TEST_DATA) + "/hydrology/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Expected values of the settings that depend on the stream version. The fields ending in 1 belong
// to node 1.
struct VersionCase {
    int version;
    double leftWidth1, rightWidth1;
    int useIdeal;
    double ideal;
    int useMin;
    double minDepth;
    bool junction1;
    double leftEdgeX1;
};

class OutletVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(OutletVersionTest, ReadsWithTheDefaultsOfItsVersion)
{
    const VersionCase& c = GetParam();
    const Bytes bytes = Data("outlet_v" + std::to_string(c.version) + ".bin");
    // A missing fixture reads as empty, so this stops the test before LoadBytes gets the blame.
    ASSERT_FALSE(bytes.empty());
    CAllwayOutlet o;
    ASSERT_TRUE(o.LoadBytes(bytes));
    EXPECT_EQ(o.name, "Main");
    EXPECT_DOUBLE_EQ(o.defaultWidth, 12.0);
    EXPECT_EQ(o.vFlag, 1);
    EXPECT_EQ(o.boxFlag, 0);
    EXPECT_EQ(o.useInletHeight, 1);
    EXPECT_DOUBLE_EQ(o.inletHeight, 100.5);
    EXPECT_DOUBLE_EQ(o.minGrade, 0.05);
    EXPECT_DOUBLE_EQ(o.maxGrade, 2.5);
    EXPECT_EQ(o.useSmoothing, 1);
    EXPECT_DOUBLE_EQ(o.smoothDistance, 15.0);
    ASSERT_EQ(o.GetNodeCount(), 3);
    EXPECT_DOUBLE_EQ(o.nodes[2].x, 100.0);
    EXPECT_DOUBLE_EQ(o.nodes[2].y, 20.0);
    ASSERT_EQ(o.keptPoints.size(), 1u);
    EXPECT_EQ(o.keptPoints[0].number, 7);
    EXPECT_EQ(o.keptPoints[0].Code(), "ns");
    EXPECT_EQ(o.keptPoints[0].Description(), "survey");
    ASSERT_EQ(o.gridPoints.size(), 2u);
    EXPECT_EQ(o.gridPoints[1].Code(), "outletledge");
    EXPECT_DOUBLE_EQ(o.gridPoints[1].offset, -5.0);

    EXPECT_DOUBLE_EQ(o.nodes[1].leftWidth, c.leftWidth1);
    EXPECT_DOUBLE_EQ(o.nodes[1].rightWidth, c.rightWidth1);
    EXPECT_EQ(o.useIdealDepth, c.useIdeal);
    EXPECT_DOUBLE_EQ(o.idealDepth, c.ideal);
    EXPECT_EQ(o.useMinDepth, c.useMin);
    EXPECT_DOUBLE_EQ(o.minDepth, c.minDepth);
    EXPECT_EQ(o.nodes[1].junction, c.junction1);
    EXPECT_DOUBLE_EQ(o.nodes[1].leftEdgeX, c.leftEdgeX1);
    // Node 0 stays at 1e15 in version 6 too, where node 1 has -6.0, so one node's edge must not be
    // spread to the others.
    EXPECT_DOUBLE_EQ(o.nodes[0].leftEdgeX, 1e15);
    // Loading leaves no node or edge selected, whatever the version.
    for (const auto& n : o.nodes) EXPECT_FALSE(n.selected || n.leftSelected || n.rightSelected);
}

// Successive rows show what a version adds: widths in 2, the ideal depth in 3, the minimum depth
// in 4, the junction in 5 and the edge position in 6. Before version 4 useMinDepth defaults to 1,
// not 0, so a zeroed outlet would fail the first three rows.
INSTANTIATE_TEST_SUITE_P(Versions, OutletVersionTest,
                         ::testing::Values(VersionCase{1, 0, 0, 0, 0, 1, 0, false, 1e15},
                                           VersionCase{2, 6.5, 5.5, 0, 0, 1, 0, false, 1e15},
                                           VersionCase{3, 6.5, 5.5, 1, 0.4, 1, 0, false, 1e15},
                                           VersionCase{4, 6.5, 5.5, 1, 0.4, 0, 0.25, false, 1e15},
                                           VersionCase{5, 6.5, 5.5, 1, 0.4, 0, 0.25, true, 1e15},
                                           VersionCase{6, 6.5, 5.5, 1, 0.4, 0, 0.25, true, -6.0}),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                             return "V" + std::to_string(info.param.version);
                         });

TEST(OutletStream, NewestVersionRoundTripsByteForByte)
{
    const Bytes bytes = Data("outlet_v6.bin");
    CAllwayOutlet o;
    ASSERT_TRUE(o.LoadBytes(bytes));
    EXPECT_EQ(o.SaveBytes(), bytes);

    // An older stream is written back as the newest with its defaults, and
    // reads back the same.
    CAllwayOutlet old, again;
    ASSERT_TRUE(old.LoadBytes(Data("outlet_v1.bin")));
    // The written bytes are compared with a second save, not with the fixture, because the version
    // on disk changes from 1 to 6.
    const Bytes written = old.SaveBytes();
    ASSERT_TRUE(again.LoadBytes(written));
    EXPECT_EQ(again.SaveBytes(), written);
    // The default of 1 filled in for version 1 must survive as a stored value once the outlet is
    // written in the newest version.
    EXPECT_EQ(again.useMinDepth, 1);
}

TEST(OutletStream, DamagedStreamIsRefusedAndLeavesTheOutletAsItWas)
{
    const Bytes bytes = Data("outlet_v6.bin");
    CAllwayOutlet o;
    // Contents unlike the fixture's, so that anything taken over from a failed load would show in
    // the saved bytes.
    o.Init("keep", {1, 2}, {3, 4}, 7);
    const Bytes before = o.SaveBytes();
    // Tries each shorter length, from the empty stream to one byte short. The full length is left
    // out because it loads.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        // A version 6 stream cut anywhere is damaged (even inside the
        // trailing arrays).
        ASSERT_FALSE(o.LoadBytes(cut)) << n;
        // The saved bytes serve as a snapshot: a load that fails halfway must not have replaced
        // some of the members.
        ASSERT_EQ(o.SaveBytes(), before) << n;
    }
    // A point count far beyond the bytes left is refused, not allocated.
    Bytes huge = Data("outlet_v1.bin");
    // Offset of the kept points' count, 137: the version (4), "Main" with its length byte (5), the
    // fixed settings, then two coordinate arrays, each a 2-byte count and three doubles (24). A
    // change to the layout or to the fixture's name or node count moves it.
    const std::size_t countAt =
        4 + 5 + 8 + 4 + 4 + 8 + 4 + 8 + 4 + 8 + 8 + 8 + 4 + 8 + 2 + 24 + 2 + 24;
    // Checks that the offset still lands on the low byte of the count, which is 1 in this fixture,
    // before the bytes are overwritten.
    ASSERT_EQ(huge[countAt], 1);
    // 0xFFFF in the 16-bit count says that a 32-bit count follows. The four bytes inserted after
    // it read, low byte first, as 0x7FFFFFFF, or 2147483647 points of 120 bytes.
    huge[countAt] = 0xFF;
    huge[countAt + 1] = 0xFF;
    huge.insert(huge.begin() + static_cast<std::ptrdiff_t>(countAt) + 2, {0xFF, 0xFF, 0xFF, 0x7F});
    EXPECT_FALSE(o.LoadBytes(huge));
    EXPECT_EQ(o.SaveBytes(), before);
}

TEST(OutletStream, AnOutletWithoutNodesOrNameIsHandled)
{
    CAllwayOutlet o;
    ASSERT_TRUE(o.LoadBytes(Data("outlet_v6.bin")));
    o.name.clear();
    CAllwayOutlet unnamed;
    // An empty name is saved as it is and replaced by a default on loading.
    ASSERT_TRUE(unnamed.LoadBytes(o.SaveBytes()));
    EXPECT_EQ(unnamed.name, "outlet1");
    o.nodes.clear();
    CAllwayOutlet empty;
    // The name is still empty here, which was just shown to load, so it is the lack of nodes that
    // makes the load fail.
    EXPECT_FALSE(empty.LoadBytes(o.SaveBytes()));
}

TEST(StopStream, ReadsNodesWithTheDefaultWidthAndAName)
{
    CAllwayStop s;
    ASSERT_TRUE(s.LoadBytes(Data("stop_v1.bin")));
    EXPECT_EQ(s.name, "Bank A");
    ASSERT_EQ(s.GetNodeCount(), 3);
    EXPECT_DOUBLE_EQ(s.nodes[1].x, 40.0);
    // The stream keeps no node widths: the default width comes back.
    EXPECT_DOUBLE_EQ(s.nodes[1].leftWidth, 30.0);
    EXPECT_DOUBLE_EQ(s.nodes[1].rightWidth, 30.0);
    EXPECT_EQ(s.SaveBytes(), Data("stop_v1.bin"));

    CAllwayStop unnamed;
    ASSERT_TRUE(unnamed.LoadBytes(Data("stop_noname.bin")));
    EXPECT_EQ(unnamed.name, "allway");

    const Bytes bytes = Data("stop_v1.bin");
    CAllwayStop cut;
    // Unlike an outlet, a stop that fails to load keeps what was read before the damage, so a
    // false result does not mean an unchanged object.
    EXPECT_FALSE(cut.LoadBytes(Bytes(bytes.begin(), bytes.end() - 4)));
    EXPECT_EQ(cut.name, "Bank A");
    // The Y array's count promises more than is left: none of it is read,
    // so the stop has its name and width but no node.
    EXPECT_DOUBLE_EQ(cut.defaultWidth, 30.0);
    EXPECT_EQ(cut.GetNodeCount(), 0);
}

TEST(AlignmentPoints, RecordLayoutAndCountEscape)
{
    CAlignment::point p;
    p.number = 0x01020304;
    p.x = 1.5;
    p.designHeight = -2.0;
    p.SetCode("outletcl");
    p.SetDescription(std::string(40, 'd'));
    std::uint8_t r[120];
    // Filled with a non-zero pattern so that bytes ToBytes leaves unwritten show up in the checks.
    std::memset(r, 0xAA, sizeof r);
    p.ToBytes(r);
    // The number is stored low byte first: 0x01020304 begins with 4 and ends with 1.
    EXPECT_EQ(r[0], 4);
    EXPECT_EQ(r[3], 1);
    // The four bytes between the number and the double at offset 8 must be written as zero, not
    // left with the 0xAA pattern.
    EXPECT_EQ(r[4] | r[5] | r[6] | r[7], 0);
    double x;
    std::memcpy(&x, r + 8, 8);
    EXPECT_EQ(x, 1.5);
    std::memcpy(&x, r + 32, 8);
    EXPECT_EQ(x, -2.0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r + 56)), "outletcl");
    // The description fills bytes 88 to 119. Of its 40 characters 31 stay, and the last byte is
    // the zero.
    EXPECT_EQ(r[88 + 31], 0);  // the description is cut with its terminator

    // A code field without its zero byte reads as 31 characters.
    std::memset(r + 56, 'c', 32);
    EXPECT_EQ(CAlignment::point::FromBytes(r).Code(), std::string(31, 'c'));

    // 70000 is more than a 16-bit count can hold, so the count takes six bytes: 0xFFFF, then 70000
    // in 32 bits, low byte first.
    std::vector<CAlignment::point> many(70000, p);
    platform::ArchiveWriter w;
    CAlignment::WritePoints(w, many);
    const auto& d = w.Data();
    ASSERT_EQ(d.size(), 6 + 70000u * 120);
    EXPECT_EQ(d[0], 0xFF);
    EXPECT_EQ(d[1], 0xFF);
    EXPECT_EQ(d[2] | (d[3] << 8) | (d[4] << 16) | (d[5] << 24), 70000);
    auto reader = platform::ArchiveReader::View(d);
    EXPECT_EQ(CAlignment::ReadPoints(reader).size(), 70000u);
}

// ---- the lists in a job file --------------------------------------------------------------

class OutletListTest : public SurfaceTestJob {
protected:
    // Catches the messages and questions the lists put to the user, and gives the scripted
    // answers.
    platform::ScopedPrompt m_prompt;

    static CAllwayOutlet Make(const std::string& name)
    {
        CAllwayOutlet o;
        o.Init(name, {0, 10}, {0, 0}, 10);
        return o;
    }
    // The stream name is passed apart from the outlet, so the two can differ. A failed ASSERT here
    // leaves only this helper, not the calling test.
    void PutOutlet(const std::string& stream, const CAllwayOutlet& o)
    {
        ASSERT_TRUE(o.Save(*m_job, stream));
    }
    // Writes a name list by hand in the layout Names reads: a 32-bit integer, the count, then the
    // strings. Names skips the integer, and both must change together.
    void PutNames(const char* list, const std::vector<std::string>& names)
    {
        platform::ArchiveWriter w;
        w.WriteInt32(1);
        w.WriteCount(names.size());
        for (const auto& n : names) w.WriteString(n);
        auto s = m_job->CreateStream(list);
        ASSERT_TRUE(s);
        s->Write(w.Data().data(), w.Size());
    }
    std::vector<std::string> Names(const char* list)
    {
        auto s = m_job->OpenStream(list);
        EXPECT_TRUE(s);
        Bytes b = ReadStreamBytes(*s);
        auto r = platform::ArchiveReader::View(b);
        r.ReadInt32();
        std::vector<std::string> names(r.ReadCount());
        for (auto& n : names) n = r.ReadString();
        return names;
    }
};

TEST_F(OutletListTest, UnreadableOutletsAreToldAndKeptInTheJob)
{
    PutOutlet("Main", Make("Main"));
    // Version 6, low byte first, then the name "lost" with its length, and nothing more. The name
    // inside differs in case from the stream's, so the message expected below shows that the user
    // is told the listed name.
    const Bytes damaged = {6, 0, 0, 0, 4, 'l', 'o', 's', 't'};
    {
        auto s = m_job->CreateStream("Lost");
        s->Write(damaged.data(), damaged.size());
    }
    PutNames("allwayoutlets", {"Main", "Lost", "Gone"});
    CAllwayOutletList list;
    list.Load(*m_job);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetCurrentIndex(), 0);
    // One message: the stream that cannot be read, and the name without one.
    EXPECT_TRUE(m_prompt->Saw("These outlets could not be read from the job: Lost"));
    EXPECT_TRUE(m_prompt->Saw("no data of their own in the job: Gone"));
    EXPECT_EQ(m_prompt->MessageCount(), 1u);

    ASSERT_TRUE(list.Save(*m_job));
    // Both names that gave no outlet go back into the list at their old places, although only
    // "Main" is in memory.
    EXPECT_EQ(Names("allwayoutlets"), (std::vector<std::string>{"Main", "Lost", "Gone"}));
    auto s = m_job->OpenStream("Lost");
    ASSERT_TRUE(s);
    EXPECT_EQ(ReadStreamBytes(*s), damaged);
}

TEST_F(OutletListTest, AllMissingGivesAnEmptyListWithCurrentZero)
{
    PutNames("allwayoutlets", {"a", "b"});
    CAllwayOutletList list;
    list.Load(*m_job);
    EXPECT_EQ(list.GetCount(), 0);
    // The index is 0 even with nothing in the list, so IsCurrentValid has to be asked before it is
    // used.
    EXPECT_EQ(list.GetCurrentIndex(), 0);
    EXPECT_FALSE(list.IsCurrentValid());
    // Without a current outlet the getters return fixed values, 1e15 for a grade and 0 for a flag,
    // instead of reaching into the empty list.
    EXPECT_EQ(list.GetMinGrade(), 1e15);
    EXPECT_EQ(list.GetUseMinDepth(), 0);
}

TEST_F(OutletListTest, OnlyRepeatedNamesAreRenamedOnSave)
{
    CAllwayOutletList list;
    for (const char* n : {"Main", "north", "main", "MAIN"}) {
        // Pushed directly, because AddOutlet would change the repeated names before Save could
        // meet them.
        list.outlets.push_back(std::make_unique<CAllwayOutlet>(Make(n)));
    }
    ASSERT_TRUE(list.Save(*m_job));
    // Names are compared without regard to case and the first holder keeps its own. A later one is
    // named after its index: "main" at 2 becomes allwayoutlet_2.
    EXPECT_EQ(Names("allwayoutlets"),
              (std::vector<std::string>{"Main", "north", "allwayoutlet_2", "allwayoutlet_3"}));
    CAllwayOutletList back;
    back.Load(*m_job);
    ASSERT_EQ(back.GetCount(), 4);
    EXPECT_EQ(back.GetOutlet(0).name, "Main");
}

TEST_F(OutletListTest, AddOutletNamesWithoutChangingOthers)
{
    CAllwayOutletList list;
    list.AddOutlet("", {0, 10}, {0, 0}, 10, 0);
    EXPECT_EQ(list.GetOutlet(0).name, "outlet1");
    list.AddOutlet("AllwayOutlet", {0, 10}, {5, 5}, 10, 0);
    EXPECT_EQ(list.GetOutlet(1).name, "allwayoutlet");
    // Set directly to bring back the capitals that AddOutlet took away. The next call then has to
    // find the clash regardless of case and leave this name alone.
    list.outlets[1]->name = "AllwayOutlet";
    list.AddOutlet("allwayoutlet", {0, 10}, {9, 9}, 10, 0);
    EXPECT_EQ(list.GetOutlet(2).name, "outlet2");
    EXPECT_EQ(list.GetOutlet(1).name, "AllwayOutlet");  // not lower-cased
    // The outlet added last becomes the current one, and the grades and flag read below are its
    // defaults.
    EXPECT_EQ(list.GetCurrentIndex(), 2);
    EXPECT_DOUBLE_EQ(list.GetMinGrade(), 0.03);
    EXPECT_DOUBLE_EQ(list.GetMaxGrade(), 3.0);
    EXPECT_EQ(list.GetUseMinDepth(), 1);

    // Near nodes: of two 0.004 apart only the second stays.
    list.AddOutlet("near", {0, 10, 10.004, 20}, {0, 0, 0, 0}, 10, 0);
    ASSERT_EQ(list.GetOutlet(3).GetNodeCount(), 3);
    EXPECT_DOUBLE_EQ(list.GetOutlet(3).nodes[1].x, 10.004);
}

TEST_F(OutletListTest, SaveWritesOneStreamPerOutlet)
{
    CAllwayOutletList list;
    list.AddOutlet("one", {0, 10}, {0, 0}, 10, 0);
    ASSERT_TRUE(list.Save(*m_job));
    EXPECT_TRUE(m_job->HasElement("one"));
}

TEST_F(OutletListTest, StopsKeepTheirNamesAndOutlineIncludesItsBoundary)
{
    CAllwayStopList stops;
    stops.AddStop("Allway", {0, 100}, {0, 0}, 10);
    // AddStop accepts a name that differs only in case. The clash is settled in Save, where the
    // second stop, at index 1, is written as allwaystop_1.
    stops.AddStop("allway", {0, 100}, {50, 50}, 10);
    EXPECT_EQ(stops.GetStop(0).name, "Allway");
    ASSERT_TRUE(stops.Save(*m_job));
    EXPECT_EQ(Names("allwaystops"), (std::vector<std::string>{"Allway", "allwaystop_1"}));

    CAllwayStopList back;
    back.Load(*m_job);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_DOUBLE_EQ(back.GetStop(0).nodes[0].leftWidth, 10.0);

    // Points: one on the stop's edge (10 to the left of the line), one inside,
    // one outside.
    Add(1, 50, 10);
    Add(2, 50, 3);
    Add(3, 50, 25);
    Index();
    // The first stop covers y from -10 to 10 and the second from 40 to 60. So 10 lies on an edge,
    // which counts as inside, and 25 falls in the gap between them.
    EXPECT_TRUE(back.IsInsideAnyStop(50, 10));
    EXPECT_TRUE(back.IsInsideAnyStop(50, 3));
    EXPECT_FALSE(back.IsInsideAnyStop(50, 25));

    // Given the job, deleting the current stop also removes its stream, without a question. The
    // index stays 0 and now means the former second stop.
    EXPECT_TRUE(back.DeleteCurrent(m_job.get()));
    EXPECT_EQ(back.GetCurrentIndex(), 0);
    EXPECT_FALSE(m_job->HasElement("Allway"));
    EXPECT_EQ(m_prompt->QuestionCount(), 0u);
}

TEST_F(OutletListTest, DamagedStopIsToldAndKeptUnlessReplaced)
{
    const Bytes full = Data("stop_v1.bin");
    const Bytes cut(full.begin(), full.end() - 4);
    {
        auto s = m_job->CreateStream("Bank A");
        s->Write(cut.data(), cut.size());
    }
    PutNames("allwaystops", {"Bank A"});
    CAllwayStopList stops;
    stops.Load(*m_job);
    // A damaged stop stays in the list with what could be read, whereas a damaged outlet is left
    // out of its list.
    ASSERT_EQ(stops.GetCount(), 1);
    EXPECT_TRUE(m_prompt->Saw("could not be read completely"));
    // The answer must be scripted before Save, which asks before replacing the damaged stream.
    // With No, Save still succeeds and the stream keeps its bytes.
    m_prompt->Script(platform::Answer::No);
    ASSERT_TRUE(stops.Save(*m_job));
    auto s = m_job->OpenStream("Bank A");
    EXPECT_EQ(ReadStreamBytes(*s), cut);
}

}  // namespace
