// The AGD design file: the order and codes of its lines (master bench,
// perimeter, breakline strings, the rest), the elevation fields, grid
// positions and the estimate, the header by unit, a file that cannot be
// written, and the round trip through our AGD import, which must give back
// the same positions and heights.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "export/AgdExport.h"
#include "import/AgdImport.h"
#include "platform/Progress.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/SurfaceJobTest.h"

using core::kUnitFeet;

namespace {

// Positions of the size found in a UTM zone, whose central meridian has the easting 500000,
// because the export turns them into latitude and longitude.
constexpr double kE0 = 500000, kN0 = 6900000;

// Splits the text at CR LF and leaves the line ends out. Text after the last CR LF fails the test
// and is not returned.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
        // The check above does not end the function, so the loop has to be left here; going on
        // with npos would compute a wrong next position.
        if (end == std::string::npos) break;
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// Splits a line at its commas and keeps blanks, so a height comes back as " 60.000" with its
// leading space.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string f;
    while (std::getline(in, f, ',')) out.push_back(f);
    // getline gives nothing for an empty field after the last comma. Without this, a perimeter
    // line, which has no comment, would come out one field short.
    if (!line.empty() && line.back() == ',') out.push_back("");
    return out;
}

// A job with nine grid points, a master bench, a natural and a design surface, a closed perimeter
// and two breakline strings. The expected line counts, codes and heights in the tests all follow
// from this set-up.
class AgdExportTest : public jobtest::SurfaceJobTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp only leaves that function; the macro makes this one
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(jobtest::SurfaceJobTest::SetUp());
        // A 3 x 3 grid 10 apart: natural 50 + x/10, design 49 + y/100.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Numbers run north first, then east: point 6 has i = 1 and j = 2, so it lies 10
                // east and 20 north with natural height 51 and design height 49.2.
                const int n = 3 * i + j + 1;
                m_doc->AddPoint("0", n, kE0 + 10.0 * i, kN0 + 10.0 * j, 50.0f + i,
                                n == 6 ? "  " : "", "d" + std::to_string(n), 0, 1e15f, 1e15f,
                                static_cast<float>(49.0 + 0.1 * j), 0, 0, true);
            }
        // The master bench is no corner of the surface.
        m_doc->AddPoint("0", 10, kE0 + 50, kN0 + 50, 60.0f, " mb ", "bench", 0, 1e15f, 1e15f, 1e15f,
                        0, 0, true);
        // Both surfaces use the same eight triangles, so any position on the grid has an existing
        // and a proposed height.
        AddSurface(0, 1, "Ground", kTriangles);
        AddSurface(1, 2, "Finished", kTriangles);
        // The perimeter goes round the four corners and names point 1 again to close.
        AddStrings("bound", {{1, 3, 9, 7, 1}});
        // Two strings, one through points 2 and 5 and one of point 8 alone. With the perimeter
        // this leaves only points 4 and 6 for the rest of the file.
        AddStrings("discon2", {{2, 5}, {8}});
        m_prompt->Clear();
    }
    CSurfaceParamsList& List() { return *surface::GetSurfaceList(*m_doc); }
    // Enters the surface in the job's list, then builds its triangles in the job's single working
    // model and writes them out under the same number and kind.
    void AddSurface(int kind, int number, const std::string& name,
                    const std::vector<std::array<int, 3>>& triangles)
    {
        auto s = std::make_unique<CSurfaceParams>();
        s->Setup(static_cast<std::uint16_t>(kind), static_cast<std::uint16_t>(number),
                 m_doc->m_points, false);
        s->SetName(name);
        ASSERT_TRUE(List().Add(std::move(s)));
        FormTri& model = *surface::GetWorkingModel(*m_doc);
        model.Clear();
        // Number and kind have to be set before WriteModel, as they tell which surface the
        // triangles belong to.
        model.SetModelNumber(number);
        model.SetSurfaceKind(kind);
        for (const auto& t : triangles) model.AddTriangle(t[0], t[1], t[2]);
        ASSERT_EQ(model.WriteModel(), 0);
        // The working model is emptied and given a number and kind that neither surface has, so an
        // export cannot simply find the last surface still lying in it.
        model.Clear();
        model.SetModelNumber(99);
        model.SetSurfaceKind(3);
    }
    void AddStrings(const std::string& folder, const std::vector<std::vector<int>>& strings)
    {
        // The store is handed to the document at the end, and the fixture keeps no pointer to it.
        auto* store = new CStringStore(folder);
        store->SetPointDatabase(&m_doc->m_points);
        for (std::size_t s = 0; s < strings.size(); ++s) {
            store->AddStringEx("s" + std::to_string(s), 0, 0, 1, 1, "", 1, 1, "");
            // The vertices are point numbers and go to the string added just before, so each
            // string must be filled before the next is added.
            for (int v : strings[s]) store->AddVertex(v, 0);
        }
        m_doc->AddStringsToFolder(store, 0, 0);
    }
    // A writer with the options the tests share; each test changes what it needs before building
    // or writing.
    exportfmt::AgdExport Writer(int surface)
    {
        exportfmt::AgdExport writer(*m_doc);
        writer.options.utmZone = 55;
        writer.options.hemisphere = 1;
        writer.options.surface = surface;
        writer.options.path = m_dir + "/design.agd";
        return writer;
    }
    // The code of every line after the header, which is skipped at index 0. A line with fewer than
    // six fields makes at() throw instead of reading past the end.
    static std::vector<std::string> Codes(const std::vector<std::string>& lines)
    {
        std::vector<std::string> out;
        for (std::size_t k = 1; k < lines.size(); ++k) out.push_back(Fields(lines[k]).at(5));
        return out;
    }

    // Each of the four grid squares is split into two triangles. Point 10, the bench, is in none
    // of them.
    static inline const std::vector<std::array<int, 3>> kTriangles = {
        {1, 4, 5}, {1, 5, 2}, {2, 5, 6}, {2, 6, 3}, {4, 7, 8}, {4, 8, 5}, {5, 8, 9}, {5, 9, 6}};
};

TEST_F(AgdExportTest, LinesComeInTheirOrderWithTheirCodes)
{
    auto writer = Writer(1);
    // Starts as true, so the false expected below must have been set by BuildAgdText.
    bool noBench = true;
    const auto lines = Lines(writer.BuildAgdText(&noBench));
    EXPECT_FALSE(noBench);
    // The header, the bench, five perimeter lines, three string points and the two points left
    // over: 12 lines.
    ASSERT_EQ(lines.size(), 1u + 1 + 5 + 3 + 2);
    EXPECT_EQ(lines[0],
              "Latitude (deg), Longitude (deg), Elevation Existing(m), Elevation Proposed(m), "
              "CutFill(m), Code, Comments");
    // The bench from the point database (no design height), then the closed
    // perimeter with its first point twice, then the breakline strings
    // numbered from 0 (no plan view, so no sections), the perimeter string
    // using up number 0.
    const std::vector<std::string> codes = {"0MB", "2PER", "2PER", "2PER", "2PER", "2PER",
                                            "2S1", "2S1",  "2S2",  "3GRD", "3GRD"};
    EXPECT_EQ(Codes(lines), codes);
    EXPECT_EQ(Fields(lines[1]).at(2), " 60.000");
    EXPECT_EQ(Fields(lines[1]).at(3), "");
    EXPECT_EQ(Fields(lines[1]).at(6), "bench");
    // Point 1: existing 50, proposed 49, fill -1; perimeter lines have no comment.
    EXPECT_NE(lines[2].find(", 50.000, 49.000, -1.000,2PER,"), std::string::npos) << lines[2];
    // The first and last perimeter lines are both point 1 and must match in full.
    EXPECT_EQ(lines[2], lines[6]);
    // The rest in the surface's point order: 4 and 6 (blank code), none of
    // the perimeter or string points again.
    EXPECT_EQ(Fields(lines[10]).at(6), "d4");
    // Point 6 has a code of two blanks, which gets the default code just as the empty code of
    // point 4 does.
    EXPECT_EQ(Fields(lines[11]).at(6), "d6");

    // Without default codes the blanks stay.
    auto raw = Writer(1);
    raw.options.defaultCodes = false;
    const auto rawLines = Lines(raw.BuildAgdText());
    EXPECT_EQ(Fields(rawLines.at(11)).at(5), "  ");
    EXPECT_EQ(Fields(rawLines.at(10)).at(5), "");
}

TEST_F(AgdExportTest, ElevationFieldsLeaveMissingHeightsEmpty)
{
    using exportfmt::AgdElevationFields;
    // Cut and fill is proposed less existing: 49.5 - 50 gives -0.500. A height that is present is
    // written with a blank before it, a missing one leaves only its comma.
    EXPECT_EQ(AgdElevationFields(50, 49.5), " 50.000, 49.500, -0.500,");
    EXPECT_EQ(AgdElevationFields(50, 1e15), " 50.000,,,");
    // With one height missing there is no difference to give, so the cut and fill field stays
    // empty too.
    EXPECT_EQ(AgdElevationFields(1e15, 49.5), ", 49.500,,");
    // A large negative value counts as missing as well, so the size of the number decides and not
    // only the value 1e15.
    EXPECT_EQ(AgdElevationFields(-1e11, 1e15), ",,,");
}

TEST_F(AgdExportTest, WithoutAnyMasterBenchTheFileHasNone)
{
    // The bench is the only point coded as one, so giving it another code leaves the job without
    // any.
    m_doc->m_points.SetCode(m_doc->m_points.FindPoint(10), "x");
    auto writer = Writer(1);
    // A missing bench is told but does not stop the export: both messages appear and the file is
    // written.
    ASSERT_TRUE(writer.WriteAgdFile());
    EXPECT_TRUE(m_prompt->Saw("No master bench point found!"));
    EXPECT_TRUE(m_prompt->Saw("File " + m_dir + "/design.agd created"));
    // Opened as binary so that no platform turns CR LF into LF before Lines has checked the line
    // ends.
    std::ifstream in(m_dir + "/design.agd", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto lines = Lines(text.str());
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(Codes(lines).front(), "2PER");
}

TEST_F(AgdExportTest, GridNodesStopBeforeTheMaximumAndTakeBothSurfaces)
{
    auto writer = Writer(2);
    writer.options.useGrid = true;
    writer.options.gridDistance = 5;
    // Extents 0..20 each way: (4 + 2) x (4 + 2).
    EXPECT_EQ(writer.EstimatedGridPoints(5), 36);
    // The distance of 0.1 is raised to 0.25, so the 20 of each side count as 80 steps.
    EXPECT_EQ(writer.EstimatedGridPoints(0.1), (80 + 2) * (80 + 2));  // at least 0.25
    writer.options.surface = 2;
    writer.lists.Clear();
    writer.CollectGridPoints();
    // The nodes lie at 0, 5, 10 and 15 each way and those at 20 are left out, giving 4 x 4, fewer
    // than the 36 estimated. They run north first, so index 13 = 3 * 4 + 1 is the node 15 east and
    // 5 north.
    ASSERT_EQ(writer.lists.Size(), 16u);
    for (std::size_t k = 0; k < writer.lists.Size(); ++k) {
        // A grid node is not a point of the job and carries -1 in place of a number.
        EXPECT_EQ(writer.lists.number[k], -1);
        EXPECT_LT(writer.lists.existing[k], 1e10) << k;
    }
    // The first node is the corner (point 1): natural 50, design 49.
    EXPECT_NEAR(writer.lists.existing[0], 50.0, 1e-4);
    EXPECT_NEAR(writer.lists.proposed[0], 49.0, 1e-4);
    // Node (15, 5): natural 51.5, design 49.05.
    EXPECT_NEAR(writer.lists.existing[13], 51.5, 1e-4);
    EXPECT_NEAR(writer.lists.proposed[13], 49.05, 1e-4);

    writer.options.gridDistance = 0.005;  // below the smallest grid
    writer.lists.Clear();
    writer.CollectGridPoints();
    EXPECT_EQ(writer.lists.Size(), 0u);
}

TEST_F(AgdExportTest, AJobInFeetGetsTheFeetHeader)
{
    m_doc->SetLengthUnit(kUnitFeet);
    auto writer = Writer(1);
    const auto lines = Lines(writer.BuildAgdText());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0],
              "Latitude (deg), Longitude (deg), Elevation Existing(f), Elevation Proposed(f), "
              "CutFill(f), Code, Comments");
}

TEST_F(AgdExportTest, AFileThatCannotBeWrittenIsToldAndNothingIsLeft)
{
    auto writer = Writer(1);
    // The folder does not exist, so the file cannot be created in it.
    writer.options.path = m_dir + "/no such folder/design.agd";
    EXPECT_FALSE(writer.WriteAgdFile());
    EXPECT_FALSE(m_prompt->Saw("File " + writer.options.path + " created"));
    EXPECT_FALSE(std::filesystem::exists(writer.options.path));
    EXPECT_NE(m_prompt->LastText().find("could not be created"), std::string::npos)
        << m_prompt->LastText();
}

TEST_F(AgdExportTest, OurImportReadsBackTheSamePositions)
{
    auto writer = Writer(1);
    ASSERT_TRUE(writer.WriteAgdFile());
    std::ifstream in(m_dir + "/design.agd", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const auto lines = Lines(bytes.str());

    auto target = Open(m_dir + "/back.qrvdat");
    ASSERT_TRUE(target);
    platform::NullProgress progress;
    const auto summary = import::ImportAgdText(*target, import::AgdFormat::AGD, bytes.str(),
                                               "design.agd", *m_prompt, progress);
    // Every line but the header becomes a point, including the second line of point 1 that closes
    // the perimeter.
    ASSERT_EQ(summary.pointsAdded, static_cast<std::int64_t>(lines.size() - 1)) << summary.failure;
    const CPointDatabase& back = target->m_points;
    const CPointDatabase& ours = m_doc->m_points;
    int matched = 0;
    // Points are paired by position and not by number. The nearest one is never in doubt, as the
    // job's points are at least 10 apart and the tolerance is 2 mm.
    for (std::int32_t r = 0; r < back.GetCount(); ++r) {
        std::int32_t best = -1;
        double bestD = 1e30;
        for (std::int32_t o = 0; o < ours.GetCount(); ++o) {
            const double d = std::hypot(back.GetX(r) - ours.GetX(o), back.GetY(r) - ours.GetY(o));
            if (d < bestD) bestD = d, best = o;
        }
        ASSERT_GE(best, 0);
        EXPECT_LT(bestD, 0.002) << "point "
                                << back.GetPointNumber(r);  // 1e-8 degrees is about 1 mm
        // Heights are written with three decimals, so rounding can move them by up to 0.0005.
        EXPECT_NEAR(back.GetHeight(r), ours.GetHeight(best), 0.0005);
        // The bench has no design height, so there is nothing to compare for it.
        if (std::fabs(ours.GetDesignHeight(best)) < 1e10) {
            EXPECT_NEAR(back.GetDesignHeight(r), ours.GetDesignHeight(best), 0.0005);
        }
        matched += bestD < 0.002;
    }
    EXPECT_EQ(matched, static_cast<int>(lines.size() - 1));
    // The bench comes back as the job's master bench and the perimeter as "B".
    EXPECT_EQ(back.GetCode(0), "MB");
    EXPECT_EQ(back.GetCode(1), "B");
}

// With "Export Drains" each drain's stations follow the strings, at the
// design grade height where the station has one, coded by the drain's place.
class AgdDrainExportTest : public AgdExportTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AgdExportTest::SetUp());
        // The same job again, now with its drains.
        drains::RegisterDrainJobPart();
        // The base fixture opened its document before the drain part was registered, so the job is
        // saved and opened again to get one.
        ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
        m_doc.reset();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        m_prompt->Clear();
    }
};

TEST_F(AgdDrainExportTest, DrainStationsComeWithTheirGradeHeights)
{
    drains::CDrains* list = drains::GetDrains(*m_doc);
    ASSERT_NE(list, nullptr);
    for (int k = 0; k < 2; ++k) {
        auto d = std::make_unique<drains::CDrain>();
        // The names count from 0 but the codes from 1, so DRAIN1 and DRAIN2 can only come from the
        // drain's place in the list.
        d->m_Name = "d" + std::to_string(k);
        d->m_CentreX = {kE0 + 1, kE0 + 11};
        d->m_CentreY = {kN0 + 5 + k, kN0 + 5 + k};
        // Both edges lie on the centre line; only the centre stations and their grade heights
        // matter here.
        d->m_LeftX = d->m_RightX = d->m_CentreX;
        d->m_LeftY = d->m_RightY = d->m_CentreY;
        // The second station of the first drain has no grade height, so its line must come out
        // with all elevation fields empty.
        d->m_StationGradeHeights = {48.25, k == 0 ? 1e15 : 47.5};
        list->Add(std::move(d));
    }
    auto writer = Writer(1);
    const auto without = Lines(writer.BuildAgdText());
    writer.options.drains = true;
    const auto lines = Lines(writer.BuildAgdText());
    // Two drains with two stations each add four lines to what the same writer gave without them.
    ASSERT_EQ(lines.size(), without.size() + 4);
    std::vector<std::string> added;
    for (const std::string& l : lines)
        if (l.find("DRAIN") != std::string::npos) added.push_back(l);
    ASSERT_EQ(added.size(), 4u);
    // No existing height or cut/fill: the grade height is the proposed one.
    EXPECT_NE(added[0].find(",,48.250,,2DRAIN1,"), std::string::npos) << added[0];
    EXPECT_NE(added[1].find(",,,,2DRAIN1,"), std::string::npos) << added[1];
    EXPECT_NE(added[2].find(",,48.250,,2DRAIN2,"), std::string::npos) << added[2];
    EXPECT_NE(added[3].find(",,47.500,,2DRAIN2,"), std::string::npos) << added[3];
}

}  // namespace
