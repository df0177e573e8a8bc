// The Tillvane job file of a small job with a surface and strings, read back
// by a small reader: every block in order, the four forms of the heights, the
// northern-hemisphere northings, and surface triples that index the points
// the file lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "coords/GeoidSettings.h"
#include "core/StringStore.h"
#include "export/TillvaneJobFile.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "tests/support/ExportTestSupport.h"

using surface::kSurfaceDesign;

namespace {

// The blocks of a file: title line to the lines below it.
struct TillvaneFile {
    // Titles in file order, with repeats. The map below sorts its keys and runs blocks of the same
    // title together, so order and number of blocks can be checked only here.
    std::vector<std::string> titles;
    // A title with neither a value nor lines below it gets no entry, and at() on it throws, which
    // fails the test.
    std::map<std::string, std::vector<std::string>> lines;
};

// Sorts each line under the title above it. "#Version 2.1.2" becomes the title "#Version" with
// "2.1.2" as its first line, while "#Feature string1" and "#Field North" stay whole, because there
// the second word tells the blocks apart.
TillvaneFile Parse(const std::string& text)
{
    TillvaneFile file;
    std::istringstream in(text);
    std::string line, title;
    while (std::getline(in, line)) {
        // getline cuts at LF and leaves the CR on the line. A line without it is reported, but the
        // parsing goes on, so the later checks still have blocks to look at.
        EXPECT_FALSE(line.empty() || line.back() != '\r') << "CR LF line ends: " << line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("#", 0) == 0) {
            // The header's lines carry their value after the title word.
            title = line.substr(0, line.find(' ') == std::string::npos ||
                                           line.rfind("#Feature", 0) == 0 ||
                                           line.rfind("#Field", 0) == 0
                                       ? std::string::npos
                                       : line.find(' '));
            file.titles.push_back(title);
            // The value starts after the title and the one blank that follows it.
            if (title != line) file.lines[title].push_back(line.substr(title.size() + 1));
            continue;
        }
        file.lines[title].push_back(line);
    }
    return file;
}

class TillvaneJobFileTest : public exporttest::ExportTest {
protected:
    void Job()
    {
        // The four points cover the combinations of heights: both, natural only, design only and
        // neither. The natural height of point 2 is a true zero, which must not be taken for a
        // missing one. The codes have mixed case, and this one a trailing blank, to show how they
        // are tidied.
        Add(1, 500000, 6000000, 10, "mb ", 11);
        Add(2, 500010, 6000000, 0, "grd", 1e15);
        Add(3, 500000, 6000010, 1e15, "Bm1", 12);
        Add(4, 500010, 6000010, 1e15, "grd", 1e15);
        // Point 2 should appear under the descriptions, trimmed and in lower case; the "link
        // points" text of point 4 should keep it out of that block.
        m_doc->m_points.SetDescription(m_doc->m_points.FindPoint(2), "  Fence Post ");
        m_doc->m_points.SetDescription(m_doc->m_points.FindPoint(4), "link points 4");
        AddSurface(0, 1, {{1, 2, 3}, {2, 4, 3}});
        auto* store = new CStringStore("lines");
        store->SetPointDatabase(&m_doc->m_points);
        store->AddString("one", 0, 0, 1);
        store->AddVertex(1, 0);
        store->AddVertex(2, 0);
        store->AddString("single", 0, 0, 1);  // uses up a number, writes nothing
        store->AddVertex(3, 0);
        store->AddString("two", 0, 0, 1);
        store->AddVertex(3, 0);
        store->AddVertex(4, 0);
        m_doc->AddStringsToFolder(store, 0, 0);
    }
    // Left in its default state and handed to the writers of this fixture's tests.
    exportfmt::TillvaneGeoContext m_context;
};

TEST_F(TillvaneJobFileTest, TheSampleJobHasEveryBlockAndItsSurfaceIndexesItsPoints)
{
    Job();
    // These settings, with the 1 after zone 55, make the job a northern one. The test that fills
    // heights writes no settings, and its northings stay at 6000000.
    ASSERT_TRUE(WriteGeoidSettings(m_doc->GetJobStorage(), 0, 55, 1, "", 0, 0, 0, 0, 0));
    exportfmt::TillvaneOptions options;
    options.path = Path("job.brantlow");
    options.surface = 1;
    options.strings = true;
    options.grids.push_back({500000, 6000000, 30, 300, 200, 10, 20});
    exportfmt::CTillvaneJobFile writer(*m_doc, m_context);
    ASSERT_TRUE(writer.Export(options, *m_prompt)) << m_prompt->LastText();
    EXPECT_TRUE(m_prompt->Saw("File " + options.path + " created"));
    const TillvaneFile file = Parse(exporttest::ReadFile(options.path));
    // The strings are numbered from 1 in their order in the job. "single" takes number 2 without
    // writing a block, so the second block is string3.
    const std::vector<std::string> order = {
        "#Version",         "#File", "#Date",        "#Time",   "#Grid1",  "#Feature string1",
        "#Feature string3", "#Code", "#Description", "#Points", "#Surface"};
    EXPECT_EQ(file.titles, order);
    EXPECT_EQ(file.lines.at("#Version").front(), "2.1.2");
    // The grid's origin keeps the job's northing, while the strings and points below are shifted.
    EXPECT_EQ(file.lines.at("#Grid1").front(), "  Origin 500000.000000,6000000.000000");
    // Northern hemisphere: northings 10,000,000 higher.
    EXPECT_EQ(file.lines.at("#Feature string1").front(), "500000.000,16000000.000");
    const auto& code = file.lines.at("#Code");
    // One heading line and the two benches. Points coded "grd" are not in this block.
    ASSERT_EQ(code.size(), 3u);
    // The columns are index from 0, point number, east, north, height, design height and code. The
    // code is trimmed and in capitals.
    EXPECT_EQ(code[1], "      0,    1,500000.000,16000000.000,  10.000,  11.000, MB");
    // A missing height is the bare word null, without the padding of the numbers, so this line
    // cannot be read by fixed columns.
    EXPECT_EQ(code[2], "      2,    3,500000.000,16000010.000,null,  12.000, BM1");
    const auto& description = file.lines.at("#Description");
    ASSERT_EQ(description.size(), 1u);
    // The height of 0 is written as 0.001, which keeps it distinct from a missing one.
    EXPECT_EQ(description[0], "      1,    2,500010.000,16000000.000,   0.001,null, fence post");
    const auto& listed = file.lines.at("#Points");
    ASSERT_EQ(listed.size(), 5u);
    // The block of points lists the benches and described points again, under the same indexes as
    // in their own blocks.
    EXPECT_EQ(listed[4], "      3,    4,500010.000,16000010.000,null,null, grd");
    // The triples index the first column of the point lines.
    std::set<int> indexes;
    // The heading at 0 is passed over. stoi skips the leading blanks and stops at the comma, so it
    // yields the first column.
    for (std::size_t k = 1; k < listed.size(); ++k) indexes.insert(std::stoi(listed[k]));
    const auto& surface = file.lines.at("#Surface");
    ASSERT_EQ(surface.front(), "  // id 1");
    ASSERT_EQ(surface.size(), 3u);
    for (std::size_t k = 1; k < surface.size(); ++k) {
        int a = -1, b = -1, c = -1;
        // The initial -1 is not an index in the file, so a triple that failed to parse could not
        // pass the test below.
        ASSERT_EQ(std::sscanf(surface[k].c_str(), "%d,%d,%d", &a, &b, &c), 3) << surface[k];
        EXPECT_TRUE(indexes.count(a) && indexes.count(b) && indexes.count(c)) << surface[k];
    }
}

TEST_F(TillvaneJobFileTest, TheHeightOptionsFillMissingValues)
{
    Job();
    // Gives the triangle 1, 2, 3 a height at its three corners: 10, 0 and 12. Point 5 lies 2 east
    // and 2 north of point 1, where that plane has 10 - 2 + 0.4 = 8.4.
    m_doc->m_points.SetHeight(m_doc->m_points.FindPoint(3), 12.0f);
    Add(5, 500002, 6000002, 1e15, "grd");  // inside the natural surface, no height of its own
    exportfmt::TillvaneOptions options;
    options.path = Path("fill.brantlow");
    options.nullDesign = true;
    options.interpolate = true;
    exportfmt::CTillvaneJobFile writer(*m_doc, m_context);
    std::string text;
    // Build makes the text without touching the disk, so the path in the options is not used here.
    ASSERT_TRUE(writer.Build(options, text)) << writer.Error();
    const TillvaneFile file = Parse(text);
    const auto& listed = file.lines.at("#Points");
    ASSERT_EQ(listed.size(), 6u);
    // Point 2: design from its height (0 written 0.001); point 5: height from the surface.
    EXPECT_EQ(listed[2], "      1,    2,500010.000,6000000.000,   0.001,   0.001, grd");
    // The start of the line is compared without the interpolated height. The checks after it ask
    // that a height is there and that the design is still null.
    EXPECT_EQ(listed[5].rfind("      4,    5,500002.000,6000002.000,", 0), 0u) << listed[5];
    EXPECT_EQ(listed[5].find("null,null"), std::string::npos) << listed[5];
    EXPECT_NE(listed[5].find(",null, grd"), std::string::npos)
        << "the design was filled before the height: " << listed[5];
    // The block's title is written with one line below it even when no surface is chosen.
    EXPECT_EQ(file.lines.at("#Surface").size(), 1u) << "no surface asked for: no triangles";
    EXPECT_EQ(file.titles.end(),
              std::find(file.titles.begin(), file.titles.end(), "#Feature string1"));
}

TEST_F(TillvaneJobFileTest, NoBenchIsWarnedAndAnUnwritableFileLeavesNothing)
{
    Add(1, 10, 20, 1, "grd");
    exportfmt::TillvaneOptions options;
    options.path = Path("missing/x.brantlow");
    exportfmt::CTillvaneJobFile writer(*m_doc, m_context);
    // The warning about the missing bench does not stop the export: it goes on to the file and
    // fails there, so both messages are seen.
    EXPECT_FALSE(writer.Export(options, *m_prompt));
    EXPECT_TRUE(m_prompt->Saw(exportfmt::kTillvaneNoBench));
    EXPECT_TRUE(m_prompt->Saw("Error writing file to path '" + options.path + "'"));
}

}  // namespace

namespace {

class TillvaneMultiSurfaceTest : public TillvaneJobFileTest {};

// FillDesignHeights writes into the job itself and returns the number of points it filled, passing
// over points that have a design height already or lie outside the surfaces named.
TEST_F(TillvaneMultiSurfaceTest, DesignHeightsComeFromTheChosenSurfacesInTheirOrderAndStayInTheJob)
{
    // Design heights of surfaces 2 and 3 differ: what the first gives is kept.
    Add(1, 0, 0, 10, "", 20);
    Add(2, 100, 0, 10, "", 30);
    Add(3, 0, 100, 10, "", 40);
    Add(4, 100, 100, 10, "", 50);
    Add(5, 25, 25, 10, "");    // inside both surfaces
    // x + y is 150 here, beyond the line x + y = 100 between points 2 and 3, so the point falls
    // into the triangle 2, 4, 3, which surface 2 lacks.
    Add(6, 75, 75, 10, "");    // inside surface 3 only
    Add(7, 500, 500, 10, "");  // outside both
    AddSurface(kSurfaceDesign, 2, {{1, 2, 3}});
    AddSurface(kSurfaceDesign, 3, {{1, 2, 3}, {2, 4, 3}});
    // Points 5 and 6 are counted. The four corners have design heights of their own, and point 7
    // stays as it was.
    EXPECT_EQ(exportfmt::FillDesignHeights(*m_doc, {2, 3}), 2);
    CPointDatabase& p = m_doc->m_points;
    // Both planes are h = 20 + 0.1 x + 0.2 y.
    EXPECT_NEAR(p.GetDesignHeight(p.FindPoint(5)), 20 + 2.5 + 5, 1e-4);
    EXPECT_NEAR(p.GetDesignHeight(p.FindPoint(6)), 20 + 7.5 + 15, 1e-4);
    // The missing mark 1e15 has no exact float value, so it is tested against a lower bound rather
    // than for equality.
    EXPECT_GT(p.GetDesignHeight(p.FindPoint(7)), 1e10);
    EXPECT_TRUE(m_doc->IsModified());
    // Points 5 and 6 are no longer missing: nothing more to fill.
    EXPECT_EQ(exportfmt::FillDesignHeights(*m_doc, {3}), 0);
}

TEST_F(TillvaneMultiSurfaceTest, TheFileIsInJobUnitsWithOnlyTheBrantlowStrings)
{
    m_doc->SetLengthUnit(1);  // feet: nothing is converted
    Add(1, 1000, 2000, 10, "MB", 11);
    Add(2, 1010, 2000, 12, "", 1e15);
    // The "link points" text keeps a point out of the descriptions wherever it stands, not just at
    // the start.
    m_doc->m_points.SetDescription(m_doc->m_points.FindPoint(2), "fence link points");
    Add(3, 1000, 2010, 13, "", 14);
    m_doc->m_points.SetDescription(m_doc->m_points.FindPoint(3), "Gate");
    // With jobUnits the strings come from this folder alone, and its name is matched without
    // regard to case.
    auto* brantlow = new CStringStore("Brantlow");
    brantlow->SetPointDatabase(&m_doc->m_points);
    brantlow->AddString("single", 0, 0, 1);
    brantlow->AddVertex(1, 0);
    // This is index 1, and with jobUnits the block is named by that index: "#Feature string1". In
    // the other mode the numbers start from 1.
    brantlow->AddString("pair", 0, 0, 1);
    brantlow->AddVertex(2, 0);
    brantlow->AddVertex(3, 0);
    m_doc->AddStringsToFolder(brantlow, 0, 0);
    auto* other = new CStringStore("lines");
    other->SetPointDatabase(&m_doc->m_points);
    other->AddString("one", 0, 0, 1);
    other->AddVertex(1, 0);
    other->AddVertex(2, 0);
    m_doc->AddStringsToFolder(other, 0, 0);
    // The northern settings of the first test, written here to show that jobUnits leaves the
    // northings alone.
    ASSERT_TRUE(WriteGeoidSettings(m_doc->GetJobStorage(), 0, 55, 1, "", 0, 0, 0, 0, 0));
    exportfmt::TillvaneOptions options;
    options.path = Path("multi.brantlow");
    options.strings = true;
    options.jobUnits = true;
    options.grids.push_back({1000, 2000, 30, 300, 200, 10, 20});
    exportfmt::CTillvaneJobFile writer(*m_doc, m_context);
    ASSERT_TRUE(writer.Export(options, *m_prompt)) << m_prompt->LastText();
    // The last message is the success, and the bench warning does not appear because point 1 is
    // coded MB.
    EXPECT_EQ(m_prompt->LastText(), "File " + options.path + " created");
    EXPECT_FALSE(m_prompt->Saw(exportfmt::kTillvaneNoBench));
    const TillvaneFile file = Parse(exporttest::ReadFile(options.path));
    // The #File line names the job, not the file being written.
    EXPECT_EQ(file.lines.at("#File").front(), m_doc->GetPathName());
    EXPECT_EQ(file.lines.at("#Grid1").front(), "  Origin 1000.000000,2000.000000");
    // Only the "brantlow" folder's strings, by their index; the single-vertex one is skipped.
    EXPECT_EQ(std::count(file.titles.begin(), file.titles.end(), "#Feature string1"), 1);
    EXPECT_EQ(std::count(file.titles.begin(), file.titles.end(), "#Feature string0"), 0);
    EXPECT_EQ(file.lines.at("#Feature string1"),
              (std::vector<std::string>{"1010.000,2000.000", "1000.000,2010.000"}));
    // Positions and heights as stored (feet, no northern offset).
    EXPECT_EQ(file.lines.at("#Code")[1], "      0,    1,1000.000,2000.000,  10.000,  11.000, MB");
    const auto& description = file.lines.at("#Description");
    ASSERT_EQ(description.size(), 1u);
    // In this mode the description keeps its capitals; the other mode writes it in lower case.
    EXPECT_EQ(description[0], "      2,    3,1000.000,2010.000,  13.000,  14.000, Gate");
    EXPECT_EQ(file.lines.at("#Points").front(),
              "  // index, point,   east, north, height, dsn ht, code");
}

TEST_F(TillvaneMultiSurfaceTest, AJobWithoutPointsStillGetsItsFile)
{
    exportfmt::TillvaneOptions options;
    options.path = Path("empty.brantlow");
    options.jobUnits = true;
    exportfmt::CTillvaneJobFile writer(*m_doc, m_context);
    // No points is no failure, and the block of points still has its title and heading.
    ASSERT_TRUE(writer.Export(options, *m_prompt)) << m_prompt->LastText();
    const TillvaneFile file = Parse(exporttest::ReadFile(options.path));
    EXPECT_EQ(file.lines.at("#Points").size(), 1u);  // the comment line
}

}  // namespace

namespace {

TEST_F(TillvaneJobFileTest, FieldBlocksAreTitledByTheSectionNameAndCarryThePlaneAsStored)
{
    // Done before the job is opened, because GetField then looks for the field in that job.
    fields::RegisterFieldJobPart();
    CBrantlowDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("field.qrvdat")));
    // The test uses a document of its own, so the fixture's helpers, which fill m_doc, do not
    // serve here.
    doc.AddPoint("0", 1, 500000, 6000000, 10, "MB", "", 0, 1e15f, 1e15f, 11, 0, 0, true);
    CField* field = fields::GetField(doc);
    ASSERT_NE(field, nullptr);
    const int first = field->AddSection({});
    field->AddSection({});
    // The values lie in parallel vectors with one entry for each section. They are brought to the
    // section count before they are written by index, and the zeros they are filled with remain
    // wherever nothing is set below.
    const std::size_t n = static_cast<std::size_t>(field->GetSectionCount());
    for (auto* values :
         {&field->m_aa, &field->m_bb, &field->m_cc, &field->m_me, &field->m_mn, &field->m_hc})
        values->resize(n, 0.0);
    field->m_name.resize(n);
    const auto f = static_cast<std::size_t>(first);
    field->m_name[f] = "North";
    // A section without a name gets the title "field" and its index counted from 0, here first +
    // 1.
    field->m_name[f + 1] = "";
    field->m_aa[f] = 1.5;
    field->m_bb[f] = 0.01;
    field->m_me[f] = 500000;
    field->m_mn[f] = 6000000;
    field->m_hc[f] = 0.25;
    exportfmt::TillvaneOptions options;
    options.path = Path("field.brantlow");
    std::string text;
    exportfmt::CTillvaneJobFile writer(doc, m_context);
    ASSERT_TRUE(writer.Build(options, text)) << writer.Error();
    const TillvaneFile file = Parse(text);
    const auto& north = file.lines.at("#Field North");
    ASSERT_EQ(north.size(), 3u);
    EXPECT_EQ(north[1], "  // parameter order   aa,bb,cc,me,mn,hc");
    // m_cc was not set and shows the filled-in zero. The position in m_me and m_mn is written
    // without any shift, with eight decimals.
    EXPECT_EQ(
        north[2],
        "        1.50000000,      0.01000000,      0.00000000, 500000.00000000,6000000.00000000,"
        "      0.25000000");
    const auto& unnamed = file.lines.at("#Field field" + std::to_string(first + 1));
    EXPECT_EQ(unnamed, (std::vector<std::string>{
                           "  // older versions tillvane still need parameters, even if not used",
                           "  0.0, 0.0, 0.0, 0.0, 0.0, 0.0"}));
}

}  // namespace
