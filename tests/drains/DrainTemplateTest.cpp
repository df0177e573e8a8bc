// Section templates: the template and usage streams of every version, the
// template reader's messages, and how the stations of a drain take their
// templates (interpolated by path length between named stations).
#include <gtest/gtest.h>

#include "drains/Drain.h"
#include "drains/DrainTemplate.h"
#include "drains/DrainView.h"
#include "platform/Storage.h"
#include "tests/support/DocTestSupport.h"
#include "tests/drains/DrainTestSupport.h"

namespace {

using drains::CDrain;
using drains::DrainTemplate;
using drains::TemplateUsageRow;
using draintest::Data;
using Bytes = std::vector<std::uint8_t>;

// Reading a stream and writing it back compares every byte at once, but a pair of fields swapped
// in both the reader and the writer would still pass. The single values checked afterwards catch
// that for the fields they name.
TEST(DrainTemplateStream, NewestVersionRoundTripsByteForByte)
{
    const Bytes fixture = Data("template_v3.bin");
    DrainTemplate t;
    ASSERT_TRUE(t.ReadBytes(fixture));
    EXPECT_EQ(t.WriteBytes(), fixture);
    EXPECT_EQ(t.m_DrainWidth, 4.0);
    EXPECT_EQ(t.m_RightBatterType, 2);
    EXPECT_EQ(t.m_LeftRowCount, 2);
    EXPECT_EQ(t.m_LeftCodes[1], "b");
    EXPECT_EQ(t.m_RightOffsets[0], 2.0);
    EXPECT_EQ(t.m_LeftVariable, 1);
    EXPECT_EQ(t.m_LeftUpBatterMax, 16.0);
    EXPECT_EQ(t.m_RightBatterWidthMax, 4.0);
}

// The two older fixtures differ in their tables: version 1 ends with tables off and no rows,
// version 2 brings two rows of its own. Neither sets the batter ranges, so both must end with the
// same defaults.
TEST(DrainTemplateStream, OlderVersionsGetTheirDefaults)
{
    DrainTemplate v1;
    ASSERT_TRUE(v1.ReadBytes(Data("template_v1.bin")));
    EXPECT_EQ(v1.m_LeftBankTopWidth, 1.5);
    EXPECT_EQ(v1.m_LeftTableEnabled, 0);
    EXPECT_EQ(v1.m_LeftRowCount, 0);
    EXPECT_EQ(v1.m_RightRowCount, 0);
    // An unused slot holds 1e15 and not 0, because 0 is a valid offset or height. Index 19 is the
    // last of the 20 slots, so the fill has to reach the end of the array.
    EXPECT_EQ(v1.m_LeftOffsets[7], 1e15);
    EXPECT_EQ(v1.m_RightHeights[19], 1e15);
    EXPECT_EQ(v1.m_LeftCodes[0], "");
    DrainTemplate v2;
    ASSERT_TRUE(v2.ReadBytes(Data("template_v2.bin")));
    EXPECT_EQ(v2.m_LeftRowCount, 2);
    EXPECT_EQ(v2.m_LeftHeights[0], -0.5);
    for (const DrainTemplate* t : {&v1, &v2}) {
        EXPECT_EQ(t->m_LeftVariable, 0);
        EXPECT_EQ(t->m_RightVariable, 0);
        EXPECT_EQ(t->m_LeftUpBatterMin, 0);
        EXPECT_EQ(t->m_RightDownBatterMax, 999);
        EXPECT_EQ(t->m_LeftBatterWidthMin, 0.1);
        EXPECT_EQ(t->m_RightBatterWidthMax, 100);
    }
}

TEST(DrainTemplateStream, RowCountsAreBoundedAndDamageTold)
{
    Bytes bytes = Data("template_v3.bin");
    // The left row count follows 152 bytes of settings.
    bytes[152] = 25;
    // The same object is read into twice, so the second result also shows that the count left by
    // the first failed read is replaced.
    DrainTemplate t;
    EXPECT_FALSE(t.ReadBytes(bytes));
    EXPECT_EQ(t.m_LeftRowCount, 20);
    // Four bytes of 0xFF make the signed count -1, which is raised to 0. Taken as unsigned it
    // would be huge and end at 20, like the 25 before it.
    bytes[152] = 0xFF, bytes[153] = 0xFF, bytes[154] = 0xFF, bytes[155] = 0xFF;
    EXPECT_FALSE(t.ReadBytes(bytes));
    EXPECT_EQ(t.m_LeftRowCount, 0);
    const Bytes full = Data("template_v3.bin");
    // The cut at 300 bytes lies well past the left row count, so the reader has accepted the
    // settings before it runs out of bytes, and it must still report failure.
    EXPECT_FALSE(DrainTemplate().ReadBytes(Bytes(full.begin(), full.begin() + 300)));
    Bytes zero = full;
    // The rest of the stream is whole, so the refusal comes from this byte alone.
    zero[0] = 0;
    EXPECT_FALSE(DrainTemplate().ReadBytes(zero));
}

TEST(DrainTemplateUsage, ReadsTrimmedRowsAndKeepsGaps)
{
    std::vector<TemplateUsageRow> rows;
    ASSERT_TRUE(drains::ReadTemplateUsage(Data("usage_v1.bin"), rows));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].reach, "wide");
    EXPECT_EQ(rows[1].distance, "");
    EXPECT_EQ(rows[2].reach, "narrow");
    EXPECT_EQ(rows[2].height, "49.9");
    // Written again, the empty row in the middle stays; trailing empty
    // rows go.
    rows.resize(5);
    std::vector<TemplateUsageRow> back;
    // A row's place in the list is its station's number, so the gap must survive: without it
    // "narrow" would move from station 2 to station 1. The two empty rows added at the end carry
    // nothing, and five rows come back as three.
    ASSERT_TRUE(drains::ReadTemplateUsage(drains::WriteTemplateUsage(rows), back));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[2].reach, "narrow");
    // A row count beyond the bytes is damage.
    Bytes bad = Data("usage_v1.bin");
    // 0xF0 makes the count claim at least 240 rows, far more than the stream holds.
    bad[4] = 0xF0;
    EXPECT_FALSE(drains::ReadTemplateUsage(bad, back));
}

// A job with templates and a drain of five stations 10 apart along x.
class StationTemplatesTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        m_view = std::make_unique<drains::CDrainView>(m_doc.get());
        // The name matters: the drain's usage table is looked up under it, as the stream "d1_tp".
        m_drain.m_Name = "d1";
        // With even spacing the share of the path is easy to follow: station 1 lies a quarter of
        // the way from station 0 to station 4, station 2 half way.
        m_drain.m_CentreX = {0, 10, 20, 30, 40};
        m_drain.m_CentreY = {0, 0, 0, 0, 0};
        m_drain.m_LeftX = m_drain.m_LeftY = m_drain.m_RightX = m_drain.m_RightY =
            std::vector<double>(5, drains::kNoValue);
        narrow.m_DrainWidth = 4;
        narrow.m_DrainType = 1;
        narrow.m_LeftEnabled = 1;
        narrow.m_RightEnabled = 0;
        narrow.m_LeftUpBatter = 10;
        narrow.m_LeftBankHeight = 1;
        // The drain's own batter width is 5, so a 77 turning up there would show that a template's
        // width was copied.
        narrow.m_LeftBatterWidth = 77;
        narrow.m_LeftTableEnabled = 1;
        narrow.m_LeftRowCount = 2;
        narrow.m_LeftOffsets[0] = 1, narrow.m_LeftOffsets[1] = 3;
        narrow.m_LeftHeights[0] = 0, narrow.m_LeftHeights[1] = 1;
        narrow.m_LeftCodes[0] = "n0", narrow.m_LeftCodes[1] = "n1";
        // Whatever is not set again below stays equal in both templates, such as the first height,
        // the second code and the batter width of 77.
        wide = narrow;
        wide.m_DrainWidth = 8;
        wide.m_DrainType = 0;
        wide.m_LeftUpBatter = 20;
        wide.m_LeftBankHeight = 3;
        wide.m_RightEnabled = 0;
        // Three rows against two in "narrow" show which template a table came from. The third
        // offset is never set and reads back as 0.
        wide.m_LeftRowCount = 3;
        wide.m_LeftOffsets[0] = 3, wide.m_LeftOffsets[1] = 5;
        wide.m_LeftHeights[1] = 2;
        wide.m_LeftCodes[0] = "w0";
        Put("narrow", narrow);
        Put("wide", wide);
    }
    // The view holds a plain pointer to the document, so it has to go first, and the document goes
    // before the base class cleans up.
    void TearDown() override
    {
        m_view.reset();
        m_doc.reset();
        DocTest::TearDown();
    }
    void Put(const std::string& name, const DrainTemplate& t)
    {
        // Creation fails once the storage exists, and the next line then opens the existing one.
        // The helper therefore serves both the first template and later ones, and also replaces a
        // template already stored.
        auto storage = m_doc->GetJobStorage()->CreateStorage("DrainTemplates",
                                                             platform::CreateMode::FailIfExists);
        auto open = storage ? storage : m_doc->GetJobStorage()->OpenStorage("DrainTemplates");
        ASSERT_TRUE(open);
        jobtest::PutStream(*open, name, t.WriteBytes());
    }
    std::unique_ptr<CBrantlowDoc> m_doc;
    std::unique_ptr<drains::CDrainView> m_view;
    CDrain m_drain;
    DrainTemplate narrow, wide;
};

TEST_F(StationTemplatesTest, NamedStationTakesItsTemplate)
{
    // The list may be shorter than the drain: two names for five stations are enough, as station 1
    // finds its own name at index 1.
    m_drain.ApplyStationTemplate(*m_view, {"", "wide"}, 1);
    EXPECT_EQ(m_drain.m_DrainWidth, 8);
    EXPECT_EQ(m_drain.m_DrainType, 0);
    EXPECT_EQ(m_drain.m_LeftTableOffsets, (std::vector<double>{3, 5, 0}));
    EXPECT_EQ(m_drain.m_LeftTableCodes[0], "w0");
    // Never the batter widths.
    EXPECT_EQ(m_drain.m_LeftBatterWidth, 5);
    // A station beyond the list takes nothing.
    m_drain.ApplyStationTemplate(*m_view, {"narrow"}, 3);
    // The 8 is left from the first call; had "narrow" been applied, it would be 4.
    EXPECT_EQ(m_drain.m_DrainWidth, 8);
}

TEST_F(StationTemplatesTest, StationBetweenTwoNamedStationsIsInterpolated)
{
    const std::vector<std::string> names = {"narrow", "", "", "", "wide"};
    m_drain.ApplyStationTemplate(*m_view, names, 2);
    // Station 2 is 20 along a path of 40, so each value lies half way: 4 and 8 give 6, up batters
    // 10 and 20 give 15, bank heights 1 and 3 give 2.
    EXPECT_DOUBLE_EQ(m_drain.m_DrainWidth, 6);
    EXPECT_DOUBLE_EQ(m_drain.m_LeftUpBatter, 15);
    EXPECT_DOUBLE_EQ(m_drain.m_LeftBankHeight, 2);
    // Types, rows and codes from the earlier template; offsets slot by slot.
    EXPECT_EQ(m_drain.m_DrainType, 1);
    // Only the two rows of "narrow" count, although "wide" has three. Half way between the slots,
    // offsets 1 and 3 give 2, 3 and 5 give 4, and heights 1 and 2 give 1.5.
    ASSERT_EQ(m_drain.m_LeftTableOffsets.size(), 2u);
    EXPECT_DOUBLE_EQ(m_drain.m_LeftTableOffsets[0], 2);
    EXPECT_DOUBLE_EQ(m_drain.m_LeftTableOffsets[1], 4);
    EXPECT_DOUBLE_EQ(m_drain.m_LeftTableHeights[1], 1.5);
    EXPECT_EQ(m_drain.m_LeftTableCodes[1], "n1");
    // Off in both: off; on in one: on.
    EXPECT_EQ(m_drain.m_RightEnabled, 0);
    EXPECT_EQ(m_drain.m_LeftEnabled, 1);
    wide.m_RightEnabled = 1;
    wide.m_LeftTableEnabled = 0;
    // Templates are found by name in the job, so a change to the member has no effect until it is
    // stored again.
    Put("wide", wide);
    m_drain.ApplyStationTemplate(*m_view, names, 1);
    EXPECT_EQ(m_drain.m_RightEnabled, 1);
    // Station 1 is a quarter of the way along: 4 + 0.25 * (8 - 4) = 5.
    EXPECT_DOUBLE_EQ(m_drain.m_DrainWidth, 5);
    // One table off: the earlier template's table as it is.
    EXPECT_DOUBLE_EQ(m_drain.m_LeftTableOffsets[0], 1);
}

TEST_F(StationTemplatesTest, NothingIsAppliedBetweenEqualNamesOrBeyondTheNamedStations)
{
    // 11 is neither template's width nor between them, so any value applied by the calls below
    // would show.
    m_drain.m_DrainWidth = 11;
    m_drain.ApplyStationTemplate(*m_view, {"narrow", "", "narrow"}, 1);
    EXPECT_EQ(m_drain.m_DrainWidth, 11);
    m_drain.ApplyStationTemplate(*m_view, {"", "", "narrow"}, 1);
    EXPECT_EQ(m_drain.m_DrainWidth, 11);
    m_drain.ApplyStationTemplate(*m_view, {"narrow", "", ""}, 2);
    EXPECT_EQ(m_drain.m_DrainWidth, 11);
}

TEST_F(StationTemplatesTest, ReaderTellsWhatIsMissing)
{
    DrainTemplate t;
    // A failed read must leave the caller's template as it was; the 3 stands in for its former
    // contents.
    t.m_DrainWidth = 3;
    EXPECT_FALSE(drains::ReadDrainTemplate(*m_doc, "absent", t));
    EXPECT_EQ(m_prompt->LastText(), "Drain Template Doesn't Exist");
    EXPECT_EQ(t.m_DrainWidth, 3);
    ASSERT_TRUE(drains::ReadDrainTemplate(*m_doc, "wide", t));
    EXPECT_EQ(t.m_DrainWidth, 8);
    // With the whole storage gone the reader gives another message than for a single missing name.
    ASSERT_EQ(m_doc->GetJobStorage()->DestroyElement("DrainTemplates"),
              platform::StorageError::None);
    EXPECT_FALSE(drains::ReadDrainTemplate(*m_doc, "wide", t));
    EXPECT_EQ(m_prompt->LastText(), "We have no saved Drain Templates");
}

// The usage table of a drain governs its stations during a computation;
// the drain's own settings stay its own afterwards, and a template that
// cannot be read is told once.
TEST_F(StationTemplatesTest, ComputationUsesTheUsageTableAndKeepsTheDrainsSettings)
{
    auto storage = m_doc->GetJobStorage()->OpenStorage("DrainTemplates");
    ASSERT_TRUE(storage);
    // One row for each station. Only the first and last name a template, so stations 1 to 3 depend
    // on both names.
    std::vector<TemplateUsageRow> rows(5);
    rows[0].reach = "narrow";
    rows[4].reach = "gone";
    jobtest::PutStream(*storage, "d1_tp", drains::WriteTemplateUsage(rows));
    std::vector<std::string> names;
    m_drain.LoadTemplateUsage(*m_view, names);
    EXPECT_EQ(names, (std::vector<std::string>{"narrow", "", "", "", "gone"}));

    // The stations lie on a straight line, so the angle at each is pi, and the list needs one
    // entry per station.
    m_drain.m_StationAngles.assign(5, 3.14159265358979323846);
    m_drain.m_DrainWidth = 9;
    m_drain.ComputeSections(*m_view);
    // Station 0 works with the 4 of "narrow" during the computation, so finding 9 here means the
    // drain's own width was put back.
    EXPECT_EQ(m_drain.m_DrainWidth, 9);
    EXPECT_TRUE(m_drain.m_LeftTableOffsets.empty());
    // Stations 1 to 4 all need the unreadable "gone", yet the user sees a single message.
    EXPECT_EQ(m_prompt->MessageCount(), 1u);
    EXPECT_TRUE(m_prompt->Saw("could not be read"));
    EXPECT_TRUE(m_prompt->Saw(": gone"));
    // The table-mode left side of "narrow" reached station 0: its lines
    // have one entry per station.
    for (const auto& line : m_drain.m_LeftSectionLines) EXPECT_EQ(line.size(), 5u);
}

}  // namespace
