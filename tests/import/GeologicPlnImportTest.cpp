// The Geologic PLN reader: blocks at every good_pos item, items by their
// keyword field, the xyh groups, names and kinds from the tags, the pipes,
// constraints and points it adds, and files it cannot read whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "import/GeologicPlnImport.h"
#include "import/ImportWork.h"
#include "platform/Progress.h"
#include "tests/support/PipeExchangeJob.h"

namespace geologicplnimporttest {

using import::PlnFile;

// One position item as the export writes it.
std::string Pos(const std::string& tag, double x, double y, double design, double depth)
{
    // The design level is the third number of the first group and the depth the second number of
    // the last. Values are rounded to two decimals, and a long tag would be cut off at the
    // buffer's size, so tags here must stay short.
    char text[256];
    std::snprintf(text, sizeof text, "[ '%s',xyh(%.2f,%.2f,%.2f),xyh(0,0,0),xyh(0,%.2f,0) ]\r\n",
                  tag.c_str(), x, y, design, depth);
    return text;
}

auto Add(CBrantlowDoc& doc, const std::string& text) -> import::PlnAddResult
{
    // Reading and adding are separate steps: ReadPlanText only builds blocks, and the job changes
    // first in AddPlanToJob.
    return import::AddPlanToJob(doc, import::ReadPlanText(text));
}

using GeologicPlnImportTest = pipeexchange::PipeExchangeTest;

TEST_F(GeologicPlnImportTest, EveryGoodPosItemStartsAPipeHoweverCloseTheyLie)
{
    const std::string text = "[ '2M3a',good_pos ]" + Pos("2M3a", 0, 0, 10, 1) +
                             Pos("2M3a", 0, 10, 10.1, 1) + "[ '2L3b',good_pos ]" +
                             Pos("2L3b", 0, 5, 10, 1) + Pos("2L3b", 8, 5, 10.2, 1);
    // Guards the test's own data: the second pipe has to begin within the first 200 characters, or
    // the text would no longer show that blocks lying close together are kept apart.
    ASSERT_LT(text.find("2L3b"), 200u);
    const PlnFile file = import::ReadPlanText(text);
    ASSERT_EQ(file.blocks.size(), 2u);
    EXPECT_EQ(file.blocks[0].nameSource, "2M3a");
    EXPECT_EQ(file.blocks[1].nameSource, "2L3b");
    const import::PlnAddResult r = Add(*m_doc, text);
    EXPECT_EQ(r.pipes, 2);
    ASSERT_EQ(Network().GetPipeCount(), 2);
    EXPECT_EQ(Network().GetPipe(0).name, "a");
    EXPECT_EQ(Network().GetPipe(0).kind, pipes::CPipe::kMain);
    EXPECT_EQ(Network().GetPipe(1).name, "b");
    EXPECT_EQ(Network().GetPipe(1).kind, pipes::CPipe::kLateral);
}

TEST_F(GeologicPlnImportTest, TheKeywordIsTheItemsOwnFieldNotAWordOfItsName)
{
    // Names holding "pass" and "min_depth" are still positions.
    const std::string text = "[ 'p',good_pos ]" + Pos("2M3bypass", 0, 0, 10, 1) +
                             Pos("2M3min_depth", 0, 10, 10.1, 1.5) +
                             "[ '2M3x',min_depth,0.7 ][ '2M3x', opt_depth , 1.1 ]";
    // Only the second field decides what an item is, and blanks around it or its value do no harm.
    // The positions also carry other tags than the good_pos item, p, yet land in its block: an
    // item belongs to the block that is open, whatever its name.
    const PlnFile file = import::ReadPlanText(text);
    ASSERT_EQ(file.blocks.size(), 1u);
    EXPECT_EQ(file.blocks[0].positions.size(), 2u);
    EXPECT_DOUBLE_EQ(file.blocks[0].minDepth, 0.7);
    EXPECT_DOUBLE_EQ(file.blocks[0].optDepth, 1.1);
    EXPECT_EQ(file.unreadItems, 0);
}

TEST_F(GeologicPlnImportTest, XyhGroupsReadTheirThreeNumbers)
{
    // Two numbers are taken as the first and the last with 0 between, so 4,7 gives 4, 0, 7. A
    // single number is refused and sets all three outputs to 1e15. An empty or unreadable field
    // within a group counts as 0.
    struct Case {
        const char* group;
        bool ok;
        double a, b, c;
    } cases[] = {
        {"1,2,3", true, 1, 2, 3},
        {" 500000.25 , 6950000.5 ,18.8", true, 500000.25, 6950000.5, 18.8},
        {"4,7", true, 4, 0, 7},
        {"5", false, 1e15, 1e15, 1e15},
        {",,", true, 0, 0, 0},
        {"1e,2,1e3", true, 0, 2, 1000},  // an exponent without digits is no number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        double a = 0, b = 0, x = 0;
        EXPECT_EQ(import::ParseXyh(c.group, a, b, x), c.ok);
        EXPECT_DOUBLE_EQ(a, c.a);
        EXPECT_DOUBLE_EQ(b, c.b);
        EXPECT_DOUBLE_EQ(x, c.c);
    }
}

TEST_F(GeologicPlnImportTest, TagsGiveTheNameAndTheKind)
{
    // The second character decides the kind: M is a main and the other tags shown give a lateral,
    // even an empty one. The first two characters are dropped, and a digit in third place goes
    // too, so 2M3pipe_1 and 2Mfoo both lose just their prefix. Digits later in the name stay.
    struct Case {
        const char* tag;
        const char* name;
        int kind;
    } cases[] = {
        {"2M3pipe_1", "pipe_1", pipes::CPipe::kMain},
        {"2L3drain7", "drain7", pipes::CPipe::kLateral},
        {"2Mfoo", "foo", pipes::CPipe::kMain},
        {"XYfoo", "foo", pipes::CPipe::kLateral},
        {"2M", "", pipes::CPipe::kMain},
        {"", "", pipes::CPipe::kLateral},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        std::string name;
        // Starts at a value that the table never expects, so a call that leaves the kind unset is
        // noticed.
        int kind = -1;
        import::PlnNameAndKind(c.tag, name, kind);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(kind, c.kind);
    }
}

TEST_F(GeologicPlnImportTest, TheBlocksLimitsBecomeThePipesConstraints)
{
    const std::string text =
        "[ '2L3lat',good_pos ][ '2L3lat',absolute_min_depth,0.6 ]"
        "[ '2L3lat',min_depth,0.9 ][ '2L3lat',min_slope,0.0015 ]"
        "[ '2L3lat',max_slope_rest,0.02 ][ '2L3lat',flows_into, main1 ]" +
        Pos("2L3lat", 0, 0, 10, 1) + Pos("2L3lat", 0, 10, 10.1, 1);
    ASSERT_EQ(Add(*m_doc, text).pipes, 1);
    const pipes::CPipe& p = Network().GetPipe(0);
    // The names cross over here: absolute_min_depth becomes the pipe's minDepth, while min_depth
    // becomes idealDepth. Slopes are ratios in the file and percentages in the pipe, so 0.0015 is
    // stored as 0.15 and 0.02 as 2. The blank before main1 is trimmed.
    EXPECT_TRUE(p.minDepthOn);
    EXPECT_DOUBLE_EQ(p.minDepth, 0.6);
    EXPECT_DOUBLE_EQ(p.idealDepth, 0.9);
    EXPECT_TRUE(p.minGradeOn);
    EXPECT_NEAR(p.minGrade, 0.15, 1e-12);
    EXPECT_TRUE(p.maxGradeOn);
    EXPECT_NEAR(p.maxGrade, 2.0, 1e-12);
    EXPECT_EQ(p.GetJoinsTo(), "main1");
    EXPECT_EQ(p.sectionLineId, "lat");
}

TEST_F(GeologicPlnImportTest, ABlockOfOnePositionMakesNoPipeButItsPointIsAdded)
{
    const std::string text = "[ '2M3one',good_pos ]" + Pos("2M3one", 3, 4, 12.5, 1) +
                             "[ '2M3two',good_pos ]" + Pos("2M3two", 0, 0, 10, 1) +
                             Pos("2M3two", 0, 10, 10.1, 1) + Pos("2M3two", 0, 10, 10.1, 1e15);
    // Four positions are read. The one with depth 1e15 gives no point, which leaves three. The
    // lone position of the first block makes no pipe but is still added first, as record 0, with
    // its design level as the height.
    const import::PlnAddResult r = Add(*m_doc, text);
    EXPECT_EQ(r.pipes, 1);
    EXPECT_EQ(r.blocksWithoutPipe, 1);
    EXPECT_EQ(r.points, 3) << "positions without a depth give no point";
    EXPECT_DOUBLE_EQ(m_doc->m_points.GetX(0), 3);
    EXPECT_NEAR(m_doc->m_points.GetHeight(0), 12.5, 1e-5);
    EXPECT_EQ(m_doc->m_points.GetPointNumber(2), 3);
}

TEST_F(GeologicPlnImportTest, ItemsThatCannotBeReadAreCountedAndTheRestIsRead)
{
    // An item with an unknown keyword and one with no keyword both count as unread. An item
    // without its closing bracket is not counted but flagged separately, and the block before it
    // is kept. The length 33 is 16 characters, the zero byte and 16 more, so that the second block
    // is really in the text.
    struct Case {
        const char* name;
        std::string text;
        int blocks, unread;
        bool unclosed;
    } cases[] = {
        {"unknown keyword", "[ 'a',good_pos ][ 'a',colour,3 ][ 'a' ]", 1, 2, false},
        {"unclosed", "[ 'a',good_pos ][ 'a',min_depth,1", 1, 0, true},
        {"nul ends the text", std::string("[ 'a',good_pos ]\0[ 'b',good_pos ]", 33), 1, 0, false},
        {"no brackets", "just text", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlnFile file = import::ReadPlanText(c.text);
        EXPECT_EQ(static_cast<int>(file.blocks.size()), c.blocks);
        EXPECT_EQ(file.unreadItems, c.unread);
        EXPECT_EQ(file.unclosedItem, c.unclosed);
    }
}

TEST_F(GeologicPlnImportTest, TheReaderTellsWhatItImportedAndAFileItCannotOpen)
{
    const std::string path = Path("plan.pln");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the reader opens it.
    std::ofstream(path, std::ios::binary) << "[ '2M3a',good_pos ]" + Pos("2M3a", 0, 0, 10, 1) +
                                                 Pos("2M3a", 0, 10, 10.1, 1) + "[ 'a',odd,1 ]";
    platform::NullProgress progress;
    // Each file gets its own CImportWork but the same job and prompt. The messages of both runs
    // are therefore checked together afterwards, and the final count of one pipe shows that the
    // missing file added nothing.
    for (const std::string& file : {path, Path("missing.pln")}) {
        CImportWork work(m_doc.get());
        work.m_strFileName = file;
        work.SetFlag(static_cast<int>(import::ReaderFlag::PLN));
        work.RunFlagged(*m_prompt, progress, nullptr);
    }
    EXPECT_TRUE(m_prompt->Saw("1 pipes and 2 points imported."));
    EXPECT_TRUE(m_prompt->Saw("1 items of the file could not be read and were skipped."));
    EXPECT_TRUE(m_prompt->Saw("File " + Path("missing.pln") + " could not be opened"));
    EXPECT_EQ(Network().GetPipeCount(), 1);
}

}  // namespace geologicplnimporttest
