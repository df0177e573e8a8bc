// The Topcon AG3 reader on hand-made files of each record kind
// (tests/data/topcon/make_ag3_fixtures.py): points with their layers, names
// and second texts, line work numbered from the next thousand, the triangle
// sets and their classes, control points with latitudes and longitudes and
// the master bench; and damaged files, which are told about and add nothing
// they cannot back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coords/GeoidSettings.h"
#include "core/AttributeTable.h"
#include "import/ImportReader.h"
#include "import/ImportWork.h"
#include "surface/SurfaceForming.h"
#include "tests/support/AG3TestSupport.h"

using coords::GeoidSettings;
using coords::GeoidStatus;
using coords::kGeoidMasterBenchLatLon;
using coords::ReadGeoid;

namespace {

using import::ClassifyTriangleSets;
using import::ReadStatus;
using import::TriangleSetStats;

class TopconAG3ImportTest : public ag3test::AG3JobTest {};

TEST_F(TopconAG3ImportTest, PointsTakeLayersNamesAndSecondTexts)
{
    const import::ImportSummary s = ImportFixture("points.ag3");
    EXPECT_EQ(s.status, ReadStatus::Imported);
    EXPECT_EQ(s.pointsAdded, 4);
    CPointDatabase& p = m_doc->m_points;
    ASSERT_EQ(p.GetCount(), 4);
    struct Expected {
        std::int32_t number;
        double x, y, height;
        const char* code;
        const char* description;
        const char* layer;
    };
    const Expected expected[] = {
        {1, 101, 202, 3, "A1", "desc one",
         "FIELD"},                             // kind 6 name, kind 7 second text, layer offsets
        {2, 10, 20, 30.5, "B2", "", "0"},      // kind 8 name, no second text, no such layer
        {3, -5, -6, -7.25, "1", "", "OTHER"},  // a name of no text kind: the next free number
        {4, 107, 208, 9, "3", "", "FIELD"},    // no text record; number 2 went to a skipped point
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.number);
        const std::int32_t r = Record(*m_doc, e.number);
        ASSERT_GE(r, 0);
        EXPECT_DOUBLE_EQ(p.GetX(r), e.x);
        EXPECT_DOUBLE_EQ(p.GetY(r), e.y);
        EXPECT_FLOAT_EQ(p.GetHeight(r), e.height);
        EXPECT_GT(p.GetDesignHeight(r), 1e10);
        EXPECT_EQ(p.GetCode(r), e.code);
        EXPECT_EQ(p.GetDescription(r), e.description);
        EXPECT_EQ(p.GetLayerName(r), e.layer);
    }
    EXPECT_EQ(m_prompt->Count(), 0u) << m_prompt->LastText();  // no triangle sets: nothing to ask
}

TEST_F(TopconAG3ImportTest, PointsTheJobCannotKeepAreRefusedAndNamed)
{
    const import::ImportSummary s = ImportFixture("refused.ag3");
    EXPECT_EQ(s.status, ReadStatus::Imported);
    EXPECT_EQ(s.pointsAdded, 1);
    EXPECT_EQ(m_doc->m_points.GetCount(), 1);
    EXPECT_TRUE(
        m_prompt->Saw("2 points of the file could not be kept and were skipped (the "
                      "first is point 2).\nPoint 2: the height is not a number.\nPoint "
                      "3: the "))
        << m_prompt->LastText();
    EXPECT_TRUE(m_prompt->Saw("1e+300 is out of range")) << m_prompt->LastText();
}

TEST_F(TopconAG3ImportTest, PointsNumberOnFromTheJobsHighestAndLineWorkFromTheNextThousand)
{
    for (int n = 1; n <= 500; ++n)
        m_doc->AddPoint("0", n, n, 0, 0, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, false);
    m_doc->m_points.RebuildIndexes(nullptr);
    import::AG3Result result;
    ImportFixture("linework.ag3", &result);
    // The file's point does not take number 1 from the job's own point.
    const std::int32_t point = Record(*m_doc, 501);
    ASSERT_GE(point, 0);
    EXPECT_DOUBLE_EQ(m_doc->m_points.GetX(point), 1000);
    EXPECT_EQ(m_doc->m_points.GetX(Record(*m_doc, 1)), 1);
    EXPECT_GE(Record(*m_doc, 1000), 0);
    EXPECT_GE(Record(*m_doc, 2000), 0);
    EXPECT_EQ(result.points, 1);
    EXPECT_EQ(result.lineVertices, 5);
}

TEST_F(TopconAG3ImportTest, LineWork)
{
    import::AG3Result result;
    ImportFixture("linework.ag3", &result);
    CPointDatabase& p = m_doc->m_points;
    CStringStore* store = m_doc->FindStringFolder("strings");
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->GetStringCount(), 3);
    EXPECT_EQ(store->GetStringName(0), "str1");
    EXPECT_EQ(store->GetStringName(2), "str3");
    EXPECT_EQ(store->GetVertexCount(2), 0);  // a line without vertices is still a string
    // Line 1: three vertices on the layer with offsets, from 1000.
    ASSERT_EQ(store->GetVertexCount(0), 3);
    const int first[] = {1000, 1001, 1002};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(store->GetVertexPoint(0, k), first[k]);
        const std::int32_t r = Record(*m_doc, first[k]);
        ASSERT_GE(r, 0);
        EXPECT_DOUBLE_EQ(p.GetX(r), 1001 + k);
        EXPECT_DOUBLE_EQ(p.GetY(r), 2000);
        EXPECT_GT(p.GetHeight(r), 1e10);  // the height is a design height only
        EXPECT_FLOAT_EQ(p.GetDesignHeight(r), 51 + k);
        EXPECT_EQ(p.GetLayerName(r), "LINEWORK");
        EXPECT_EQ(p.GetCode(r), "");
    }
    // Line 2: layer -1 (no offsets); only two of its five vertices exist; it
    // starts at the next thousand above 1002.
    ASSERT_EQ(store->GetVertexCount(1), 2);
    EXPECT_EQ(store->GetVertexPoint(1, 0), 2000);
    EXPECT_DOUBLE_EQ(p.GetX(Record(*m_doc, 2001)), 5);
    EXPECT_EQ(p.GetLayerName(Record(*m_doc, 2001)), "LINEWORK");
    EXPECT_EQ(result.strings, 3);
}

TEST_F(TopconAG3ImportTest, TriangleSetsBecomeNaturalDesignAndDifferenceSurfaces)
{
    m_prompt->Script(platform::Answer::No);
    import::AG3Result result;
    ImportFixture("surfaces.ag3", &result);
    ASSERT_TRUE(m_prompt->Saw(import::kAG3Individually));
    // The later set lies near the natural ground: design, also kept as difference.
    EXPECT_EQ(result.classes, (std::vector<int>{0, 3}));
    CPointDatabase& p = m_doc->m_points;
    // Set 0: points 1-5 on tris_natural with their heights, 500/600 on.
    const std::int32_t centre = Record(*m_doc, 5);
    ASSERT_GE(centre, 0);
    EXPECT_DOUBLE_EQ(p.GetX(centre), 505);
    EXPECT_DOUBLE_EQ(p.GetY(centre), 605);
    EXPECT_FLOAT_EQ(p.GetHeight(centre), 26);
    EXPECT_EQ(p.GetLayerName(centre), "TRIS_NATURAL");
    EXPECT_EQ(p.GetCode(centre), "surf0");
    const auto natural = Triangles(*m_doc, 0);
    ASSERT_EQ(natural.size(), 4u);  // the triangle with a negative corner is skipped
    EXPECT_EQ(natural[0], (std::vector<std::int32_t>{1, 2, 5}));
    // Set 1: first points 6-10 on tris_design, second points 11-15 on tris_diff.
    const std::int32_t design = Record(*m_doc, 10), diff = Record(*m_doc, 15);
    ASSERT_GE(design, 0);
    ASSERT_GE(diff, 0);
    EXPECT_EQ(p.GetLayerName(design), "TRIS_DESIGN");
    EXPECT_EQ(p.GetLayerName(diff), "TRIS_DIFF");
    EXPECT_EQ(p.GetCode(diff), "surf1");
    EXPECT_FLOAT_EQ(p.GetDesignHeight(design), 25.5f);
    EXPECT_NEAR(p.GetHeight(design), 26, 1e-4);  // the natural ground under it
    EXPECT_NEAR(p.GetHeight(diff), 26, 1e-4);
    EXPECT_NEAR(p.GetDesignHeight(diff), 0.5, 1e-4);  // natural minus the file's value
    EXPECT_EQ(SurfacesOfKind(*m_doc, 1), 1);
    EXPECT_EQ(SurfacesOfKind(*m_doc, 4), 1);
    const auto designTriangles = Triangles(*m_doc, 1);
    ASSERT_EQ(designTriangles.size(), 4u);
    EXPECT_EQ(designTriangles[0], (std::vector<std::int32_t>{6, 7, 10}));
    EXPECT_EQ(Triangles(*m_doc, 4), designTriangles);  // the same corners
}

TEST_F(TopconAG3ImportTest, AskedIndividuallyTheLaterSetIsOneDesignSurface)
{
    m_prompt->Script(platform::Answer::Yes);
    import::AG3Result result;
    ImportFixture("surfaces.ag3", &result);
    EXPECT_EQ(result.classes, (std::vector<int>{0, 1}));
    EXPECT_EQ(SurfacesOfKind(*m_doc, 1), 1);
    EXPECT_EQ(SurfacesOfKind(*m_doc, 4), 0);
    EXPECT_LT(Record(*m_doc, 11), 0);  // no second points
}

TEST_F(TopconAG3ImportTest, TheNaturalSetReplacesTheJobsNaturalSurface)
{
    // A natural surface of the job's own points (901-904) first.
    for (int n = 1; n <= 4; ++n)
        m_doc->AddPoint("0", 900 + n, (n % 2) * 50.0, (n / 2) * 50.0, 1.0f * n, "", "", 0, 1e15f,
                        1e15f, 1e15f, 0, 0, false);
    m_doc->m_points.RebuildIndexes(nullptr);
    CSurfaceForming(*m_doc).FormNaturalModel();
    ASSERT_GT(Triangles(*m_doc, 0).size(), 0u);
    ImportFixture("surfaces.ag3");
    const auto natural = Triangles(*m_doc, 0);
    ASSERT_EQ(natural.size(), 4u);
    for (const auto& t : natural)
        for (std::int32_t c : t) EXPECT_GT(c, 904);  // none of the job's own points
    EXPECT_EQ(SurfacesOfKind(*m_doc, 0), 1);
}

TEST_F(TopconAG3ImportTest, ControlPointsAndTheMasterBench)
{
    import::AG3Result result;
    ImportFixture("control.ag3", &result);
    CPointDatabase& p = m_doc->m_points;
    EXPECT_EQ(result.controlPoints, 2);  // "Base Station 1" is not imported
    const std::int32_t mb = Record(*m_doc, 1000), cp2 = Record(*m_doc, 1001);
    ASSERT_GE(mb, 0);
    ASSERT_GE(cp2, 0);
    EXPECT_EQ(p.GetCode(mb), "MB");
    EXPECT_DOUBLE_EQ(p.GetX(mb), 500200);
    EXPECT_DOUBLE_EQ(p.GetY(mb), 6000100);
    EXPECT_FLOAT_EQ(p.GetHeight(mb), 101.5);
    EXPECT_EQ(p.GetLayerName(mb), "0");
    EXPECT_EQ(p.GetCode(cp2), "CP2");
    const CAttributeTable& a = m_doc->m_attributes;
    EXPECT_NEAR(a.GetDoubleByName("latitude", mb), -35.25, 1e-12);
    EXPECT_NEAR(a.GetDoubleByName("longitude", mb), 149.125, 1e-12);
    EXPECT_GT(a.GetDoubleByName("latitude", cp2), 1e10);  // not a number: not remembered
    GeoidSettings g;
    ASSERT_EQ(ReadGeoid(m_doc->GetJobStorage(), g), GeoidStatus::Ok);
    EXPECT_EQ(g.type, kGeoidMasterBenchLatLon);
    EXPECT_NEAR(g.benchLatitude, -35.25, 1e-12);
    EXPECT_NEAR(g.benchLongitude, 149.125, 1e-12);
    EXPECT_EQ(g.utmZone, 1);
    EXPECT_EQ(g.rotation, 0);
    EXPECT_TRUE(result.georeferenced);
}

TEST_F(TopconAG3ImportTest, Bm1BecomesTheMasterBenchWhenThereIsNone)
{
    m_doc->AddPoint("0", 7, 0, 0, 0, "BM1", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    ImportFixture("points.ag3");
    EXPECT_EQ(m_doc->m_points.GetCode(Record(*m_doc, 7)), "mb");
}

TEST_F(TopconAG3ImportTest, DamagedFilesAreToldAbout)
{
    // Cut inside its last block: what came before is imported, and the user hears of it.
    import::ImportSummary s = ImportFixture("truncated.ag3");
    EXPECT_EQ(s.status, ReadStatus::Imported);
    EXPECT_EQ(s.pointsAdded, 4);
    EXPECT_TRUE(m_prompt->Saw("is damaged")) << m_prompt->LastText();
    EXPECT_TRUE(m_prompt->Saw("runs past the end of the file"));

    // A header that stops short: nothing at all.
    m_prompt->Clear();
    const std::int32_t before = m_doc->m_points.GetCount();
    auto bytes = ag3test::FileBytes(ag3test::Fixture("points.ag3"));
    bytes.resize(40);
    s = Import(*m_doc, bytes);
    EXPECT_EQ(s.status, ReadStatus::Failed);
    EXPECT_TRUE(m_prompt->Saw("cannot be imported as a Topcon AG3 file")) << m_prompt->LastText();
    EXPECT_EQ(m_doc->m_points.GetCount(), before);

    // An empty file: nothing, and nothing said.
    m_prompt->Clear();
    s = Import(*m_doc, {});
    EXPECT_EQ(s.status, ReadStatus::NothingImported);
    EXPECT_EQ(m_prompt->Count(), 0u);
}

TEST_F(TopconAG3ImportTest, LinesThatReuseCoordinatesAreRefused)
{
    // One coordinates record and a thousand lines that all start on it.
    std::vector<std::uint8_t> bytes = ag3test::FileBytes(ag3test::Fixture("linework.ag3"));
    // Append a block of 1000 lines of 6 vertices each from record 0.
    auto u16 = [&](std::uint16_t v) { bytes.push_back(v & 0xFF), bytes.push_back(v >> 8); };
    auto i32 = [&](std::int32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes.push_back((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xFF);
    };
    u16(12), u16(18), u16(128), u16(1000), u16(28), i32(-2), i32(-2);
    for (int l = 0; l < 1000; ++l) {
        u16(2), u16(0), u16(0), u16(27), u16(0), u16(0), i32(6), u16(0), u16(0), u16(0), u16(0),
            u16(0), u16(0);
    }
    const import::ImportSummary s = Import(*m_doc, bytes);
    EXPECT_EQ(s.status, ReadStatus::Failed);
    EXPECT_TRUE(m_prompt->Saw("more than the 6 coordinates")) << m_prompt->LastText();
    EXPECT_EQ(m_doc->m_points.GetCount(), 0);
}

TEST_F(TopconAG3ImportTest, TheFlaggedReaderOpensItsFile)
{
    import::RegisterStandardReaders();
    ASSERT_TRUE(import::HasReader(import::ReaderFlag::AG3));
    CImportWork work(m_doc.get());
    work.m_strFileName = ag3test::Fixture("points.ag3");
    work.SetFlag(static_cast<int>(import::ReaderFlag::AG3));
    platform::RecordingProgress progress;
    EXPECT_EQ(work.RunFlagged(*m_prompt, progress, nullptr).status, ReadStatus::Imported);
    EXPECT_EQ(m_doc->m_points.GetCount(), 4);

    CImportWork missing(m_doc.get());
    missing.m_strFileName = m_dir + "/none.ag3";
    missing.SetFlag(static_cast<int>(import::ReaderFlag::AG3));
    EXPECT_EQ(missing.RunFlagged(*m_prompt, progress, nullptr).status, ReadStatus::Failed);
    EXPECT_TRUE(m_prompt->Saw("File " + m_dir + "/none.ag3 could not be opened"));
}

// ---- the classes of the later sets -----------------------------------------------------------

struct ClassCase {
    const char* name;
    std::vector<TriangleSetStats> sets;
    bool individually;
    std::vector<int> classes;
};

TriangleSetStats Set(double low, double high, std::int64_t negative = 0, std::int64_t positive = 10)
{
    TriangleSetStats s;
    s.lowest = low;
    s.highest = high;
    s.negative = negative;
    s.positive = positive;
    return s;
}

class TriangleSetClassTest : public ::testing::TestWithParam<ClassCase> {};

TEST_P(TriangleSetClassTest, Classes)
{
    const ClassCase& c = GetParam();
    EXPECT_EQ(ClassifyTriangleSets(c.sets, c.individually), c.classes);
}

const ClassCase kClassCases[] = {
    {"OnlyNatural", {Set(20, 30)}, false, {0}},
    {"NearBaseIsDesignAndDifference", {Set(20, 30), Set(20.5, 29.5)}, false, {0, 3}},
    {"NearBaseAskedIsDesign", {Set(20, 30), Set(20.5, 29.5)}, true, {0, 1}},
    {"NearZeroAskedIsDifference", {Set(20, 30), Set(-1, 1)}, true, {0, 2}},
    {"AllNearZeroAreDifferenceAndDesign",
     {Set(20, 30), Set(-1, 1), Set(-0.5, 0.2)},
     false,
     {0, 4, 4}},
    {"AsManyNearBaseAsNearZero", {Set(20, 30), Set(-1, 1), Set(21, 29)}, false, {0, 2, 1}},
    {"PairNearerHalfIsDifference",
     {Set(20, 30), Set(-1, 0.5, 45, 55), Set(-2, 0.4, 5, 95), Set(22, 28)},
     false,
     {0, 2, 1, 3}},
    {"PairWithoutHeightsIsDesignThenDifference",
     {Set(20, 30), Set(-1, 1, 0, 0), Set(-1, 1, 0, 0), Set(22, 28)},
     false,
     {0, 1, 2, 3}},
    {"UnpairedFlatSetIsDifferenceAndDesign",
     {Set(20, 30), Set(-0.5, 0.5, 3, 7), Set(-0.2, 0.6, 2, 9), Set(22, 28)},
     false,
     {0, 4, 4, 3}},
};

INSTANTIATE_TEST_SUITE_P(Rules, TriangleSetClassTest, ::testing::ValuesIn(kClassCases),
                         [](const ::testing::TestParamInfo<ClassCase>& info) {
                             return info.param.name;
                         });

}  // namespace
