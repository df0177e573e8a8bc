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
#include "tests/export/ExportTestSupport.h"

namespace {

// The blocks of a file: title line to the lines below it.
struct TillvaneFile {
    std::vector<std::string> titles;
    std::map<std::string, std::vector<std::string>> lines;
};

TillvaneFile Parse(const std::string& text) {
    TillvaneFile file;
    std::istringstream in(text);
    std::string line, title;
    while (std::getline(in, line)) {
        EXPECT_FALSE(line.empty() || line.back() != '\r') << "CR LF line ends: " << line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("#", 0) == 0) {
            // The header's lines carry their value after the title word.
            title = line.substr(0, line.find(' ') == std::string::npos || line.rfind("#Feature", 0) == 0 ||
                                        line.rfind("#Field", 0) == 0
                                    ? std::string::npos
                                    : line.find(' '));
            file.titles.push_back(title);
            if (title != line) file.lines[title].push_back(line.substr(title.size() + 1));
            continue;
        }
        file.lines[title].push_back(line);
    }
    return file;
}

class TillvaneJobFileTest : public exporttest::ExportTest {
protected:
    void Job() {
        Add(1, 500000, 6000000, 10, "mb ", 11);
        Add(2, 500010, 6000000, 0, "grd", 1e15);
        Add(3, 500000, 6000010, 1e15, "Bm1", 12);
        Add(4, 500010, 6000010, 1e15, "grd", 1e15);
        doc_->m_points.SetDescription(doc_->m_points.FindPoint(2), "  Fence Post ");
        doc_->m_points.SetDescription(doc_->m_points.FindPoint(4), "link points 4");
        AddSurface(0, 1, {{1, 2, 3}, {2, 4, 3}});
        auto* store = new CStringStore("lines");
        store->SetPointDatabase(&doc_->m_points);
        store->AddString("one", 0, 0, 1);
        store->AddVertex(1, 0);
        store->AddVertex(2, 0);
        store->AddString("single", 0, 0, 1);  // uses up a number, writes nothing
        store->AddVertex(3, 0);
        store->AddString("two", 0, 0, 1);
        store->AddVertex(3, 0);
        store->AddVertex(4, 0);
        doc_->AddStringsToFolder(store, 0, 0);
    }
    exportfmt::TillvaneGeoContext context_;
};

TEST_F(TillvaneJobFileTest, TheSampleJobHasEveryBlockAndItsSurfaceIndexesItsPoints) {
    Job();
    ASSERT_TRUE(WriteGeoidSettings(doc_->GetJobStorage(), 0, 55, 1, "", 0, 0, 0, 0, 0));
    exportfmt::TillvaneOptions options;
    options.path = Path("job.brantlow");
    options.surface = 1;
    options.strings = true;
    options.grids.push_back({500000, 6000000, 30, 300, 200, 10, 20});
    exportfmt::CTillvaneJobFile writer(*doc_, context_);
    ASSERT_TRUE(writer.Export(options, *prompt_)) << prompt_->LastText();
    EXPECT_TRUE(prompt_->Saw("File " + options.path + " created"));
    const TillvaneFile file = Parse(exporttest::ReadFile(options.path));
    const std::vector<std::string> order = {"#Version", "#File",           "#Date",          "#Time",
                                            "#Grid1",   "#Feature string1", "#Feature string3", "#Code",
                                            "#Description", "#Points",     "#Surface"};
    EXPECT_EQ(file.titles, order);
    EXPECT_EQ(file.lines.at("#Version").front(), "2.1.2");
    EXPECT_EQ(file.lines.at("#Grid1").front(), "  Origin 500000.000000,6000000.000000");
    // Northern hemisphere: northings 10,000,000 higher.
    EXPECT_EQ(file.lines.at("#Feature string1").front(), "500000.000,16000000.000");
    const auto& code = file.lines.at("#Code");
    ASSERT_EQ(code.size(), 3u);
    EXPECT_EQ(code[1], "      0,    1,500000.000,16000000.000,  10.000,  11.000, MB");
    EXPECT_EQ(code[2], "      2,    3,500000.000,16000010.000,null,  12.000, BM1");
    const auto& description = file.lines.at("#Description");
    ASSERT_EQ(description.size(), 1u);
    EXPECT_EQ(description[0], "      1,    2,500010.000,16000000.000,   0.001,null, fence post");
    const auto& listed = file.lines.at("#Points");
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[4], "      3,    4,500010.000,16000010.000,null,null, grd");
    // The triples index the first column of the point lines.
    std::set<int> indexes;
    for (std::size_t k = 1; k < listed.size(); ++k) indexes.insert(std::stoi(listed[k]));
    const auto& surface = file.lines.at("#Surface");
    ASSERT_EQ(surface.front(), "  // id 1");
    ASSERT_EQ(surface.size(), 3u);
    for (std::size_t k = 1; k < surface.size(); ++k) {
        int a = -1, b = -1, c = -1;
        ASSERT_EQ(std::sscanf(surface[k].c_str(), "%d,%d,%d", &a, &b, &c), 3) << surface[k];
        EXPECT_TRUE(indexes.count(a) && indexes.count(b) && indexes.count(c)) << surface[k];
    }
}

TEST_F(TillvaneJobFileTest, TheHeightOptionsFillMissingValues) {
    Job();
    doc_->m_points.SetHeight(doc_->m_points.FindPoint(3), 12.0f);
    Add(5, 500002, 6000002, 1e15, "grd");  // inside the natural surface, no height of its own
    exportfmt::TillvaneOptions options;
    options.path = Path("fill.brantlow");
    options.nullDesign = true;
    options.interpolate = true;
    exportfmt::CTillvaneJobFile writer(*doc_, context_);
    std::string text;
    ASSERT_TRUE(writer.Build(options, text)) << writer.Error();
    const TillvaneFile file = Parse(text);
    const auto& listed = file.lines.at("#Points");
    ASSERT_EQ(listed.size(), 6u);
    // Point 2: design from its height (0 written 0.001); point 5: height from the surface.
    EXPECT_EQ(listed[2], "      1,    2,500010.000,6000000.000,   0.001,   0.001, grd");
    EXPECT_EQ(listed[5].rfind("      4,    5,500002.000,6000002.000,", 0), 0u) << listed[5];
    EXPECT_EQ(listed[5].find("null,null"), std::string::npos) << listed[5];
    EXPECT_NE(listed[5].find(",null, grd"), std::string::npos) << "the design was filled before the height: " << listed[5];
    EXPECT_EQ(file.lines.at("#Surface").size(), 1u) << "no surface asked for: no triangles";
    EXPECT_EQ(file.titles.end(), std::find(file.titles.begin(), file.titles.end(), "#Feature string1"));
}

TEST_F(TillvaneJobFileTest, NoBenchIsWarnedAndAnUnwritableFileLeavesNothing) {
    Add(1, 10, 20, 1, "grd");
    exportfmt::TillvaneOptions options;
    options.path = Path("missing/x.brantlow");
    exportfmt::CTillvaneJobFile writer(*doc_, context_);
    EXPECT_FALSE(writer.Export(options, *prompt_));
    EXPECT_TRUE(prompt_->Saw(exportfmt::kTillvaneNoBench));
    EXPECT_TRUE(prompt_->Saw("Error writing file to path '" + options.path + "'"));
}

}  // namespace
