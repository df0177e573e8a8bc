/*
 * Checks CGrid from its cell counts to its mouse editing. The model tests cover how extent, cell
 * size and height mode set the sizes of the cell and node lists; the stream tests read stored byte
 * files of several versions and write them back. The storage test takes grids and their count
 * through a real job file. The editing test is one long sequence on a single grid, where each step
 * starts from the origin, cell size and selection the steps before it left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gridlp/GradingGrid.h"
#include "platform/Storage.h"

using gridlp::CGrid;

namespace {

// A file that cannot be opened gives an empty vector rather than an error, so a test that compares
// bytes must first check that it got some.
std::vector<std::uint8_t> Fixture(const std::string& name)
{
    std::ifstream in(std::string(BRANTLOW_TEST_DATA) + "/gridlp/grid/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A job storage in a private temporary folder, removed afterwards.
class GridStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's name over the X characters in place, so this has to be a
        // writable array and not a pointer to a literal.
        char tmpl[] = "/tmp/gridtestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        auto opened = platform::Storage::CreateFile(m_dir + "/job.brj");
        ASSERT_TRUE(opened.handle);
        m_job = opened.handle;
    }
    void TearDown() override
    {
        // Let go of the job before its folder is deleted, so that this fixture no longer holds the
        // storage when the file goes.
        m_job.reset();
        std::filesystem::remove_all(m_dir);
    }
    std::string m_dir;
    std::shared_ptr<platform::Storage> m_job;
};

// A view with the world's X to the right and Y up, 1 pixel a unit, origin at (0, 1000).
gridlp::GridViewTransform View()
{
    // The two mappings must stay exact inverses: world y = 510 is pixel 490, and pixel 490 is
    // world y = 510 again.
    gridlp::GridViewTransform v;
    v.worldToScreen = [](double wx, double wy, double& px, double& py) {
        px = wx;
        py = 1000.0 - wy;
    };
    v.screenToWorld = [](double px, double py, double& wx, double& wy) {
        wx = px;
        wy = 1000.0 - py;
    };
    return v;
}

}  // namespace

TEST(GridModel, CountsNodesAndLabels)
{
    CGrid g = CGrid::Default(0, 0);
    EXPECT_EQ(g.Columns(), 6);
    // A shortfall of 0.0005 still counts the sixth column, while 280 / 50 = 5.6 counts only the
    // five whole ones.
    g.m_extentX = 299.9995;
    EXPECT_EQ(g.Columns(), 6);
    g.m_extentX = 280;
    EXPECT_EQ(g.Columns(), 5);
    g.m_extentX = 300;
    g.m_heightMode = CGrid::kGridEdges;
    // This sizes the node lists as well, by the height mode at the time: 6 x 6 cells have 7 x 7
    // nodes on the grid lines. After a change of mode, ResetNodeValues has to size them again,
    // here to one node for each of the 36 cells.
    g.ResetCellValues();
    EXPECT_EQ(g.m_cellArea.size(), 36u);
    EXPECT_EQ(g.m_nodeNatural.size(), 49u);
    g.m_heightMode = CGrid::kGridCenter;
    g.ResetNodeValues();
    EXPECT_EQ(g.m_nodeDesign.size(), 36u);
    EXPECT_EQ(CGrid::ColumnLabel(0), "A");
    EXPECT_EQ(CGrid::ColumnLabel(25), "Z");
    EXPECT_EQ(CGrid::ColumnLabel(26), "A1");
    EXPECT_EQ(CGrid::ColumnLabel(27), "A2");
    EXPECT_EQ(CGrid::RowLabel(0), "1");
    EXPECT_EQ(CGrid::StreamName(0), "gradinggrid");
    EXPECT_EQ(CGrid::StreamName(3), "gradinggrid3");
}

TEST(GridModel, AZeroOrDamagedCellSizeGivesNoCells)
{
    CGrid g = CGrid::Default(0, 0);
    // NaN is a case of its own, because it compares false with any limit.
    for (double cell : {0.0, 0.001, -5.0, std::nan("")}) {
        g.m_cellX = g.m_cellY = cell;
        EXPECT_EQ(g.Columns(), 0) << cell;
        // No cells is a valid outcome and not a failure: the call returns true and leaves the
        // lists empty.
        EXPECT_TRUE(g.ResetCellValues());
        EXPECT_TRUE(g.m_cellArea.empty());
    }
}

TEST(GridModel, ValuesStayInsideTheLists)
{
    CGrid g = CGrid::Default(0, 0);
    g.SetCellValues(5, 5, 2500, -3, 4, 1);  // grows the empty lists
    double v = 1;
    EXPECT_TRUE(g.GetCellCut(5, 5, v));
    EXPECT_DOUBLE_EQ(v, -3);
    EXPECT_TRUE(g.GetCellFill(5, 5, v));
    EXPECT_DOUBLE_EQ(v, 4);
    // Valid indexes run from 0 to 5. A refused read also sets the value to 0, so the caller does
    // not keep the -3 or 4 read before.
    EXPECT_FALSE(g.GetCellCut(6, 0, v));
    EXPECT_DOUBLE_EQ(v, 0);
    EXPECT_FALSE(g.GetCellCut(-1, 0, v));
    g.SetCellValues(6, 0, 1, 1, 1, 1);  // outside: nothing
    EXPECT_EQ(g.m_cellArea.size(), 36u);
    // Unlike SetCellValues, this does not grow empty lists, so a reset must come first.
    g.SetNodeValues(0, 0, 1, 2);  // lists empty: nothing
    EXPECT_TRUE(g.m_nodeNatural.empty());
}

TEST(GridModel, NodeCutFillLeavesOutMissingHeights)
{
    CGrid g = CGrid::Default(1000, 2000);
    g.m_heightMode = CGrid::kGridCenter;
    // Without this the node lists would be empty and the SetNodeValues calls below would store
    // nothing.
    g.ResetCellValues();
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) g.SetNodeValues(i, j, 10.0, 10.0);
    g.SetNodeValues(0, 0, 10.25, 10.00);
    // A missing design height leaves the node out altogether, so 35 of the 36 remain.
    g.SetNodeValues(1, 0, 10.0, 1e15);
    std::vector<double> xs, ys, ds;
    g.GetNodeCutFill(xs, ys, ds);
    ASSERT_EQ(ds.size(), 35u);
    // Design minus natural, 10.00 - 10.25, so cut is negative. The node sits at the centre of cell
    // (0, 0), 25 from the origin each way.
    EXPECT_DOUBLE_EQ(ds[0], -0.25);
    EXPECT_NEAR(xs[0], 1025.0, 1e-9);
    EXPECT_NEAR(ys[0], 2025.0, 1e-9);
    double x, y;
    // GridToWorld takes its position in cells: 1.5 x 50 = 75 from the origin.
    g.GridToWorld(1.5, 0.5, x, y);
    EXPECT_NEAR(x, 1075.0, 1e-9);
    EXPECT_NEAR(y, 2025.0, 1e-9);
}

TEST(GridStream, RoundTripIsByteExact)
{
    const std::vector<std::uint8_t> v4 = Fixture("grid_v4.bin");
    ASSERT_FALSE(v4.empty());
    CGrid g;
    ASSERT_TRUE(g.FromBytes(v4));
    EXPECT_EQ(g.ToBytes(), v4);
    const std::vector<std::uint8_t> longText = Fixture("grid_v4_longtext.bin");
    CGrid l;
    ASSERT_TRUE(l.FromBytes(longText));
    // More characters than a single length byte could count, and they must come back whole.
    EXPECT_EQ(l.m_text1.size(), 300u);
    // In memory the text is UTF-8, with two bytes for the accented letter.
    EXPECT_EQ(l.m_text2, "caf\xc3\xa9");
    EXPECT_EQ(l.ToBytes(), longText);
}

TEST(GridStream, OlderVersionsReadTheirLists)
{
    struct Case {
        const char* file;
        std::size_t area, cut, nodes;
    };
    // A size of 3 means the old list was kept. Version 1 replaces none of those checked, version 2
    // brings area and net, version 3 adds cut, and version 4 adds the nodes.
    for (const Case& c : {Case{"grid_v1.bin", 3, 3, 3}, Case{"grid_v2.bin", 24, 3, 3},
                          Case{"grid_v3.bin", 24, 24, 3}, Case{"grid_v4.bin", 24, 24, 24},
                          Case{"grid_v5.bin", 24, 24, 24}}) {
        CGrid g;
        // What the grid held before: lists the version lacks keep it.
        g.m_cellArea = g.m_cellNet = g.m_cellCut = g.m_cellFill = {7, 8, 9};
        g.m_nodeNatural = g.m_nodeDesign = {7, 8, 9};
        ASSERT_TRUE(g.FromBytes(Fixture(c.file))) << c.file;
        EXPECT_DOUBLE_EQ(g.m_originX, 1000.5) << c.file;
        EXPECT_DOUBLE_EQ(g.m_originY, 2000.25);
        EXPECT_DOUBLE_EQ(g.m_extentY, 200.0);
        EXPECT_EQ(g.m_text1, "north block");
        EXPECT_EQ(g.m_cellArea.size(), c.area) << c.file;
        EXPECT_EQ(g.m_cellNet.size(), c.area) << c.file;
        EXPECT_EQ(g.m_cellCut.size(), c.cut) << c.file;
        EXPECT_EQ(g.m_nodeDesign.size(), c.nodes) << c.file;
    }
}

TEST(GridStream, DamagedStreamsAreRefusedWithAMessage)
{
    const std::vector<std::uint8_t> v4 = Fixture("grid_v4.bin");
    std::vector<std::vector<std::uint8_t>> bad = {Fixture("grid_badcount.bin"), {}, {4, 0, 0}};
    // Prefixes of a valid stream, so that the bytes run out at different depths of the read.
    for (std::size_t cut : {10u, 68u, 100u, 1244u})
        bad.emplace_back(v4.begin(), v4.begin() + static_cast<long>(cut));
    for (const auto& bytes : bad) {
        // The origin (5, 6) serves as a mark: a failed read must leave the grid as it was, even
        // when the first fields could be read.
        CGrid g = CGrid::Default(5, 6);
        std::string message;
        EXPECT_FALSE(g.FromBytes(bytes, &message)) << bytes.size();
        EXPECT_NE(message.find("damaged"), std::string::npos) << message;
        EXPECT_DOUBLE_EQ(g.m_originX, 5.0);  // unchanged
        EXPECT_TRUE(g.m_cellArea.empty());
    }
}

TEST_F(GridStorageTest, GridsAndTheirCountGoThroughTheJob)
{
    EXPECT_EQ(gridlp::ReadGridInformation(*m_job), 0);
    CGrid missing;
    // The text is filled beforehand to show that Load clears it. A stream that does not exist
    // fails with an empty message, and a damaged one fails with a message that names the stream.
    std::string message = "x";
    EXPECT_FALSE(missing.Load(2, *m_job, &message));
    EXPECT_TRUE(message.empty());

    CGrid g = CGrid::Default(10, 20);
    g.ResetCellValues();
    g.SetCellValues(1, 2, 2500, -1, 2, 1);
    ASSERT_TRUE(g.Save(2, *m_job));
    ASSERT_TRUE(gridlp::WriteGridInformation(3, *m_job));
    EXPECT_EQ(gridlp::ReadGridInformation(*m_job), 3);
    CGrid back;
    ASSERT_TRUE(back.Load(2, *m_job));
    EXPECT_EQ(back.ToBytes(), g.ToBytes());

    // Grid 0 has no number in its stream name, so this is the stream that Load(0) reads.
    auto s = m_job->CreateStream("gradinggrid");
    const auto bad = Fixture("grid_badcount.bin");
    s.handle->Write(bad.data(), bad.size());
    EXPECT_FALSE(back.Load(0, *m_job, &message));
    EXPECT_NE(message.find("\"gradinggrid\""), std::string::npos) << message;
}

TEST(GridEditing, SelectHandlesAndDrag)
{
    const auto view = View();
    CGrid g = CGrid::Default(100, 500);         // origin pixel (100, 500), X end (400, 500)
    EXPECT_FALSE(g.StartDrag(view, 200, 520));  // far from both axes
    EXPECT_TRUE(g.StartDrag(view, 200, 504));   // inside the band along X
    EXPECT_TRUE(g.m_selected);
    // The origin handle: 4 pixels away grabs, 5 does not.
    EXPECT_FALSE(g.StartDrag(view, 105, 495));
    EXPECT_TRUE(g.m_selected);
    // A first hit on an axis only selects the grid; now that it is selected, a hit on a handle
    // starts a drag.
    EXPECT_TRUE(g.StartDrag(view, 104, 496));
    EXPECT_TRUE(g.m_movingOrigin);
    EXPECT_TRUE(g.Drag(&view, 110, 490));
    EXPECT_DOUBLE_EQ(g.m_originX, 110);
    EXPECT_DOUBLE_EQ(g.m_originY, 510);
    g.EndDrag();
    EXPECT_TRUE(g.m_selected);
    EXPECT_FALSE(g.Drag(&view, 0, 0));  // no handle held

    // The first X mark snaps the cell to whole units.
    ASSERT_TRUE(g.StartDrag(view, 160, 490));
    EXPECT_TRUE(g.m_sizingByX);
    // 37.8 is cut down to 37, not rounded to 38, and both cell sizes follow.
    g.Drag(&view, 110 + 37.8, 490);
    EXPECT_DOUBLE_EQ(g.m_cellX, 37);
    EXPECT_DOUBLE_EQ(g.m_cellY, 37);
    // Onto the origin: the size stays (a cell of 0 has no grid).
    g.Drag(&view, 110.4, 490);
    EXPECT_DOUBLE_EQ(g.m_cellX, 37);
    g.EndDrag();
    // The first Y mark does not round.
    ASSERT_TRUE(g.StartDrag(view, 110, 490 - 37));
    EXPECT_TRUE(g.m_sizingByY);
    g.Drag(&view, 110, 490 - 37.8);
    EXPECT_NEAR(g.m_cellY, 37.8, 1e-9);
    g.EndDrag();

    // Rotation from the middle of the X axis turns both axes.
    ASSERT_TRUE(g.StartDrag(view, 260, 490));
    EXPECT_TRUE(g.m_rotating);
    g.Drag(&view, 110, 490 - 100);  // due north of the origin
    EXPECT_NEAR(g.m_xBearing, 0.0, 1e-9);
    // The Y axis stays 90 degrees behind X, and the bearing is left at -90 rather than turned into
    // 270.
    EXPECT_NEAR(g.m_yBearing, -90.0, 1e-9);
    // CancelDrag also drops the selection, which EndDrag keeps.
    g.CancelDrag();
    EXPECT_FALSE(g.m_selected);
    EXPECT_FALSE(g.IsDragging());
}
