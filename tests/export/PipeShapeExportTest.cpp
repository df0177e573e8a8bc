// The pipe network's shapefile, judged by GDAL's ogrinfo (one PolyLineZ per
// pipe through its design nodes, the pipe's attributes in the table), and
// the Geologic PLN file: its lines, and the pipes the PLN reader makes of it
// again.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "export/GeologicPlnExport.h"
#include "export/PipeShapeExport.h"
#include "import/GeologicPlnImport.h"
#include "tests/support/PipeExchangeJob.h"

namespace pipeshapeexporttest {

// Returns the command's printed output, or an empty string when the pipe can't be opened. The exit
// status is not looked at, so the tests judge by the text.
std::string Capture(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// Binary mode keeps the \r\n line ends as they stand in the file, which the comparison with the
// expected PLN text needs. A file that can't be opened reads as empty.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The vertices of every LINESTRING of ogrinfo's listing, in order.
std::vector<std::vector<std::array<double, 3>>> Lines(const std::string& info)
{
    std::vector<std::vector<std::array<double, 3>>> lines;
    std::size_t at = 0;
    // Each round takes the text between the next pair of brackets and goes on from the closing
    // one, so the order of the lines is that of the listing. Taking "(1 2 3,4 5 6)" gives the two
    // vertices (1, 2, 3) and (4, 5, 6).
    while ((at = info.find("LINESTRING", at)) != std::string::npos) {
        const std::size_t open = info.find('(', at), close = info.find(')', at);
        std::string body = info.substr(open + 1, close - open - 1);
        // With blanks for commas, the stream reads the numbers straight through without regard to
        // where a vertex ends.
        for (char& c : body)
            if (c == ',') c = ' ';
        std::istringstream in(body);
        std::vector<std::array<double, 3>> line;
        std::array<double, 3> p{};
        // The 13 characters of "LINESTRING ZM" tell that each vertex has a fourth number. It must
        // be read and dropped, or it would be taken as the x of the next vertex.
        const bool measured = info.compare(at, 13, "LINESTRING ZM") == 0;
        double m = 0;
        while (in >> p[0] >> p[1] >> p[2] && (!measured || in >> m)) line.push_back(p);
        lines.push_back(line);
        at = close;
    }
    return lines;
}

using PipeShapeExportTest = pipeexchange::PipeExchangeTest;

TEST_F(PipeShapeExportTest, OgrinfoShowsOneFeaturePerPipeWithItsAttributes)
{
    AddTwoPipes();
    // A design node past the end lies on the prolongation of the last segment.
    pipes::CPipe& lateral = *Network().pipes[1];
    // The lateral ends at chainage 80, so 130 is 50 beyond it. Chainage and height are added
    // together, as the two lists are matched by index.
    lateral.designChainages.push_back(130);
    lateral.designHeights.push_back(20.3);
    // A pipe without design nodes gives no feature.
    AddPipe({"bare", pipes::CPipe::kSubmain, {kE + 5, kE + 9}, {kN, kN}, {}, {}, {}, {}});

    const auto result = exportfmt::WritePipeShapefile(*m_doc, Path("Pipes.SHP"), *m_prompt);
    ASSERT_TRUE(result.written) << m_prompt->LastText();
    // Three pipes are in the job by now, but the one without design nodes has no record.
    EXPECT_EQ(result.records, 2);
    // The ending was asked for in capitals and comes back as .shp.
    EXPECT_EQ(result.shp, Path("Pipes.shp"));
    EXPECT_TRUE(m_prompt->Saw("Files Created."));

    // The checks on the result and the message are already done; the rest needs GDAL's listing.
    if (std::system("command -v ogrinfo > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    const std::string info = Capture("ogrinfo -al " + result.shp + " 2>&1");
    EXPECT_NE(info.find("Feature Count: 2"), std::string::npos) << info;
    EXPECT_NE(info.find("NAME (String) = main1"), std::string::npos) << info;
    EXPECT_NE(info.find("KIND (String) = main"), std::string::npos) << info;
    EXPECT_NE(info.find("NAME (String) = lat1"), std::string::npos) << info;
    EXPECT_NE(info.find("KIND (String) = lateral"), std::string::npos) << info;
    EXPECT_NE(info.find("LENGTH (Real) = 100"), std::string::npos) << info;
    // The lateral's own three nodes and the one added at 130.
    EXPECT_NE(info.find("NODES (Integer) = 4"), std::string::npos) << info;
    const auto lines = Lines(info);
    ASSERT_EQ(lines.size(), 2u) << info;
    for (int i = 0; i < 2; ++i) {
        const pipes::CPipe& p = Network().GetPipe(i);
        const auto& line = lines[static_cast<std::size_t>(i)];
        // Stops on a wrong vertex count, as the loop reads both lists by the same index.
        ASSERT_EQ(line.size(), p.designChainages.size()) << i;
        for (std::size_t k = 0; k < line.size(); ++k) {
            double x = 0, y = 0;
            // The expected position is found from the chainage, the same call covering the node
            // beyond the pipe's end.
            p.GetPointAtChainage(p.designChainages[k], x, y);
            EXPECT_NEAR(line[k][0], x, 1e-6);
            EXPECT_NEAR(line[k][1], y, 1e-6);
            EXPECT_NEAR(line[k][2], p.designHeights[k], 1e-6);
        }
    }
    // 130 along the lateral: 50 past its end, northeast as its last leg (30, 40).
    EXPECT_NEAR(lines[1].back()[0], kE + 60 + 30, 1e-6);
    EXPECT_NEAR(lines[1].back()[1], kN + 90 + 40, 1e-6);
}

TEST_F(PipeShapeExportTest, WithoutPipesOrAFolderNothingIsWrittenAndTold)
{
    struct Case {
        const char* name;
        bool pipes;
        const char* file;
        const char* message;
    } cases[] = {
        {"no pipes", false, "none", "No pipes - nothing to do."},
        {"no folder", true, "missing/pipes", "unable to open output file"},
    };
    // The order of the cases matters: the job starts without pipes, and those added for the second
    // case stay in it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pipes) AddTwoPipes();
        EXPECT_FALSE(
            exportfmt::WritePipeShapefile(*m_doc, Path(std::string(c.file) + ".shp"), *m_prompt)
                .written);
        EXPECT_TRUE(m_prompt->Saw(c.message));
        // The PLN writer must return an empty path for a job without pipes; where the case has
        // pipes, either result is accepted.
        EXPECT_TRUE(exportfmt::WriteGeologicPln(*m_doc, Path(c.file), *m_prompt).empty() ||
                    c.pipes);
        EXPECT_FALSE(std::filesystem::exists(Path(std::string(c.file) + ".shp")));
    }
}

TEST_F(PipeShapeExportTest, ThePlnFileHasABlockPerPipeWithTheNaturalHeightAtEachNode)
{
    AddTwoPipes();
    // The natural profile sampled apart from the design nodes: the depth is
    // the ground interpolated at the node's own chainage.
    pipes::CPipe& main = *Network().pipes[0];
    // No sample lies at the middle node, chainage 50. The ground there is 20.4 + (10 / 60) * 0.6 =
    // 20.5, and with the pipe at 18.9 the depth is 1.60, as in the expected text.
    main.naturalChainages = {0, 40, 100};
    main.naturalHeights = {20.0, 20.4, 21.0};
    const std::string path = exportfmt::WriteGeologicPln(*m_doc, Path("job"), *m_prompt);
    EXPECT_EQ(path, Path("job.pln"));
    EXPECT_TRUE(m_prompt->Saw("PLN file: " + Path("job.pln") + " created"));
    const std::string text = ReadText(path);
    // One line with the starting position, three with the limits, then one per node: the position,
    // the chainage with the rise above the first node (18.90 - 18.80 = 0.100), and the chainage
    // with the depth below ground.
    const std::string expectedMain =
        "[ '2M3main1',good_pos,xyh(500000.000,6950000.000,18.800) ]\r\n"
        "[ '2M3main1',min_depth,1.2 ]\r\n"
        "[ '2M3main1',absolute_min_depth,0.8 ]\r\n"
        "[ '2M3main1',min_slope,0.0010 ]\r\n"
        "[ '2M3main1',xyh(500000.00,6950000.00,18.80),xyh(0.000000,0.000,0),xyh(0.000000,1.20,0) "
        "]\r\n"
        "[ '2M3main1',xyh(500000.00,6950050.00,18.90),xyh(50.000000,0.100,0),xyh(50.000000,1.60,0) "
        "]\r\n"
        "[ '2M3main1',xyh(500000.00,6950100.00,19.00),xyh(100.000000,0.200,0),xyh(100.000000,2."
        "00,0) ]\r\n";
    // The main is the first pipe of the network, so its block must open the file; the comparison
    // ends where the lateral's begins.
    EXPECT_EQ(text.substr(0, expectedMain.size()), expectedMain);
    EXPECT_NE(text.find("[ '2L3lat1',good_pos,"), std::string::npos);
    // A name already ending in .pln (any case) is kept.
    EXPECT_EQ(exportfmt::PlnFileName("Job.PLN"), "Job.PLN");
    // A submain shares the tag 2M3 with the main, while kind 7 gets the 2L3 of a lateral.
    EXPECT_EQ(exportfmt::PlnTag(pipes::CPipe::kSubmain, "s"), "2M3s");
    EXPECT_EQ(exportfmt::PlnTag(7, "d7"), "2L3d7");
}

TEST_F(PipeShapeExportTest, PlnExportThenImportGivesTheSamePipes)
{
    AddTwoPipes();
    const std::string path = exportfmt::WriteGeologicPln(*m_doc, Path("round.pln"), *m_prompt);
    ASSERT_FALSE(path.empty());
    // Reads the file back from disk, so the line ends and the rounding of the written numbers are
    // part of the test.
    const import::PlnFile file = import::ReadPlanText(ReadText(path));
    EXPECT_EQ(file.unreadItems, 0);
    ASSERT_EQ(file.blocks.size(), 2u);
    // A second job takes the pipes, so what is compared there can have come from the file alone.
    CBrantlowDoc& other = Other();
    const import::PlnAddResult added = import::AddPlanToJob(other, file);
    EXPECT_EQ(added.pipes, 2);
    // Two pipes of three nodes each.
    EXPECT_EQ(added.points, 6) << "a point per node at its design height";
    ASSERT_EQ(Network(other).GetPipeCount(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const pipes::CPipe& a = Network().GetPipe(i);
        const pipes::CPipe& b = Network(other).GetPipe(i);
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.kind, a.kind);
        ASSERT_EQ(b.alignmentX.size(), a.alignmentX.size());
        for (std::size_t k = 0; k < a.alignmentX.size(); ++k) {
            // The node lines give positions to two decimals, so rounding can move a coordinate by
            // up to 0.005.
            EXPECT_NEAR(b.alignmentX[k], a.alignmentX[k], 0.005);
            EXPECT_NEAR(b.alignmentY[k], a.alignmentY[k], 0.005);
        }
        ASSERT_EQ(b.designHeights.size(), a.designHeights.size());
        for (std::size_t k = 0; k < a.designHeights.size(); ++k) {
            EXPECT_NEAR(b.designHeights[k], a.designHeights[k], 0.005);
            // The file holds the depth and not the ground height, so the ground is design height
            // plus depth. Each may be off by 0.005, together 0.01.
            EXPECT_NEAR(b.GetNaturalHeightAt(a.designChainages[k]),
                        a.GetNaturalHeightAt(a.designChainages[k]), 0.01);
        }
        EXPECT_TRUE(b.minDepthOn);
        // The depth limits are written with one decimal, which leaves up to 0.05.
        EXPECT_NEAR(b.minDepth, a.minDepth, 0.05);
        EXPECT_NEAR(b.idealDepth, a.idealDepth, 0.05);
        EXPECT_TRUE(b.minGradeOn);
        EXPECT_NEAR(b.minGrade, a.minGrade, 0.005);
    }
    // The first point made in the other job belongs to the main's first node and takes its design
    // height.
    EXPECT_NEAR(other.m_points.GetHeight(0), 18.8, 0.005);
}

}  // namespace pipeshapeexporttest
