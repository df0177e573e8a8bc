// The Trimble .svl, .svd and .ttm readers over the hand-made fixtures of
// tests/data/trimble (written by make_trimble_fixtures.py from the file
// layouts): which blocks each reads, numbering, the arc's vertex order, the
// colour table, triangles rebuilt from edges, the surface-kind question, and
// damaged files refused or read up to their damage.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/LayerTable.h"
#include "core/Units.h"
#include "import/ImportWork.h"
#include "import/TrimbleSurveyFiles.h"
#include "tests/support/AG3TestSupport.h"

namespace trimble_survey_files_test {

using core::kUnitFeet;
using surface::kSurfaceDesign;

namespace {

using import::ReadStatus;

std::string Data(const std::string& name)
{
    // Wrapping the macro in std::string makes each + a string concatenation; two string literals
    // could not be added.
    return std::string(BRANTLOW_TEST_DATA) + "/trimble/" + name;
}

// Gives the tests a job, a scripted prompt and helpers that find points by number. Point numbers
// and record indexes differ, so lookups go through Rec().
class TrimbleSurveyFilesTest : public ag3test::AG3JobTest {
protected:
    import::ImportSummary Run(import::ReaderFlag flag, const std::string& name) {
        import::RegisterStandardReaders();
    // The work object and the context refer to the same job, and both last for one Run only, so a
    // test can call Run several times.
    CImportWork work(m_doc.get());
    import::ImportContext context{*m_doc,    Data(name), true,    work,
                                  *m_prompt, m_progress, nullptr, {}};
    // The reader is chosen by its flag, which is why the standard readers are registered before
    // this call.
    return import::RunReader(flag, context);
} std::vector<std::uint8_t> Bytes(const std::string& name)
{
    auto bytes = ag3test::FileBytes(Data(name));
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function returning
    // void. The empty vector still goes back to the caller.
    EXPECT_FALSE(bytes.empty()) << name << ": run tests/data/trimble/make_trimble_fixtures.py";
    return bytes;
}
// Puts one point with a chosen number into the job before an import. The imported points must then
// number on from it: after Add(250) the first new point is 251.
void Add(std::int32_t number)
{
    m_doc->AddPoint("0", number, -1, -1, 1.0f, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
}
// Empties the job in the middle of a test by running the fixture's own tear-down and set-up again.
// Callers wrap it in ASSERT_NO_FATAL_FAILURE, since a fatal failure inside it would only leave the
// function and not the test.
void Fresh()
{
    TearDown();
    SetUp();
}
// Turns a point number into the record index that the database getters take. The tests assert that
// the result is not negative before they rely on it.
std::int32_t Rec(std::int32_t number)
{
    return m_doc->m_points.FindPoint(number, false);
}
// Goes from number to record, from record to layer index, and from there to the name. It does not
// check that the point exists, so assert Rec(number) >= 0 first.
std::string LayerOf(std::int32_t number)
{
    return m_doc->m_layers.GetLayerName(
        static_cast<unsigned>(m_doc->m_points.GetLayer(Rec(number))));
}
// Counts the records whose point number is not negative. GetCount() alone would also count records
// with a negative number.
std::int32_t Live()
{
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < m_doc->m_points.GetCount(); ++i)
        n += m_doc->m_points.GetPointNumber(i) >= 0;
    return n;
}
};  // namespace

TEST(TrimbleLineworkColour, TableAndOthers)
{
    EXPECT_EQ(import::LineworkColour(0), 0x000000u);
    EXPECT_EQ(import::LineworkColour(8), 0x808080u);
    EXPECT_EQ(import::LineworkColour(9), 0x0000FFu);
    EXPECT_EQ(import::LineworkColour(10), 0x00FF00u);
    EXPECT_EQ(import::LineworkColour(11), 0x00FFFFu);
    EXPECT_EQ(import::LineworkColour(12), 0xFF0000u);
    EXPECT_EQ(import::LineworkColour(13), 0xC37888u);
    EXPECT_EQ(import::LineworkColour(14), 0xFFFF00u);
    // Index 3 gives the same colour that the arc of mixed.svl must have further down.
    EXPECT_EQ(import::LineworkColour(3), 0xCBC0FFu);
}

// Each array holds three edges as pairs of end points. The corners are the distinct numbers in the
// order they appear: 12,10, 10,11, 11,12 gives 12, 10, 11.
TEST(TrimbleTriangleCorners, FromEdgesInTheOrderFirstMet)
{
    const std::int32_t a[6] = {10, 11, 11, 12, 12, 10};
    const std::int32_t b[6] = {12, 10, 10, 11, 11, 12};
    // The same edge three times yields only two distinct points, so there is no triangle.
    const std::int32_t once[6] = {10, 11, 10, 11, 10, 11};
    std::int32_t c[3];
    // Fatal, because c has no initial values and the next line would read them if the call had
    // failed.
    ASSERT_TRUE(import::TriangleCornersFromEdges(a, c));
    EXPECT_EQ(std::vector<std::int32_t>(c, c + 3), (std::vector<std::int32_t>{10, 11, 12}));
    ASSERT_TRUE(import::TriangleCornersFromEdges(b, c));
    EXPECT_EQ(std::vector<std::int32_t>(c, c + 3), (std::vector<std::int32_t>{12, 10, 11}));
    EXPECT_FALSE(import::TriangleCornersFromEdges(once, c));
}

TEST_F(TrimbleSurveyFilesTest, SvlReadsOnlyLineworkOfKnownVersions)
{
    // Takes number 1000, so the points of the file must start at 1001.
    Add(1000);
    const auto s = Run(import::ReaderFlag::SVL, "mixed.svl");
    ASSERT_EQ(s.status, ReadStatus::Imported) << s.failure;
    EXPECT_EQ(m_prompt->QuestionCount(), 0u);  // .svl asks nothing
    // 1.6 block: 2 + 3 + 2 + 3 + 1 points; 1.4 and 1.2 blocks 3 each; 1.5 skipped; the surface
    // block unread.
    EXPECT_EQ(s.pointsAdded, 17);
    // The 17 points of the file and the point 1000 added above.
    EXPECT_EQ(Live(), 18);
    CPointDatabase& p = m_doc->m_points;
    // Origin X 500 with dx 25.
    ASSERT_GE(Rec(1001), 0);
    // The offset counts in ten-thousandths: 500 + 25 * 0.0001 = 500.0025.
    EXPECT_NEAR(p.GetX(Rec(1001)), 500.0025, 1e-9);
    EXPECT_NEAR(p.GetY(Rec(1001)), 2000.0, 1e-9);
    EXPECT_EQ(LayerOf(1001), "0");
    // A size above 1e10 is how these tests recognise a height that was not set; this point must
    // have none.
    EXPECT_GT(std::fabs(p.GetHeight(Rec(1001))), 1e10);
    // The point record, on layer "points".
    ASSERT_GE(Rec(1011), 0);
    EXPECT_EQ(LayerOf(1011), "POINTS");  // layer names read back upper-cased
    EXPECT_NEAR(p.GetX(Rec(1011)), 512.3456, 1e-9);
    EXPECT_NEAR(p.GetY(Rec(1011)), 2065.4321, 1e-9);

    CStringStore* multi = m_doc->FindStringFolder("multi");
    CStringStore* arc = m_doc->FindStringFolder("arc");
    // Fatal, since both pointers are dereferenced from here on.
    ASSERT_TRUE(multi && arc);
    // Strings 0 to 2 come from the 1.6 block, string 3 from the 1.4 block and string 4 from the
    // 1.2 block.
    ASSERT_EQ(multi->GetStringCount(), 5);
    ASSERT_EQ(arc->GetStringCount(), 1);
    EXPECT_EQ(multi->GetStringName(0), "multi");
    EXPECT_EQ(multi->GetOwnColour(0), 0x0000FF);  // index 9
    EXPECT_EQ(multi->GetOwnColour(1), 0xFF0000);  // index 12
    EXPECT_EQ(multi->GetVertexCount(1), 3);
    EXPECT_EQ(multi->GetVertexCount(2), 2);
    EXPECT_EQ(multi->GetOwnColour(3), 0x00FF00);  // the 1.4 block's line, index 10
    // The arc stored as P0 P1 P2 becomes P1, P0 (type 1), P2 numbered in that order.
    EXPECT_EQ(arc->GetStringName(0), "arc");
    EXPECT_EQ(arc->GetOwnColour(0), 0xCBC0FF);
    ASSERT_EQ(arc->GetVertexCount(0), 3);
    // The lines before the arc use 2 + 3 + 2 = 7 points, 1001 to 1007, so the arc has 1008 to 1010
    // and the single point after it 1011.
    EXPECT_EQ(arc->GetVertexPoint(0, 0), 1008);
    EXPECT_EQ(arc->GetVertexPoint(0, 1), 1009);
    EXPECT_EQ(arc->GetVertexPoint(0, 2), 1010);
    EXPECT_EQ(arc->GetVertexTypeByte(0, 0), 0);
    EXPECT_EQ(arc->GetVertexTypeByte(0, 1), 1);
    EXPECT_EQ(arc->GetVertexTypeByte(0, 2), 0);
    // The X values prove the reordering: P0 lies at 500, P1 at 501 and P2 at 502, and the lowest
    // number must belong to P1.
    EXPECT_NEAR(p.GetX(Rec(1008)), 501, 1e-9);
    EXPECT_NEAR(p.GetY(Rec(1008)), 2001, 1e-9);
    EXPECT_NEAR(p.GetX(Rec(1009)), 500, 1e-9);
    EXPECT_NEAR(p.GetX(Rec(1010)), 502, 1e-9);
    // No triangles from an .svl (a job starts with an empty natural surface).
    EXPECT_TRUE(Triangles(*m_doc, 0).empty());
    EXPECT_TRUE(Triangles(*m_doc, 1).empty());
}

TEST_F(TrimbleSurveyFilesTest, SvdReadsLineworkAndSurfaceInTableOrder)
{
    // Runs the same file once for each surface kind, so every height and triangle check below is
    // made on the chosen surface and its opposite on the other.
    for (const bool natural : {true, false}) {
        SCOPED_TRACE(natural ? "natural" : "design");
        // Without a new job the second round would number on from the first, and the fixed number
        // 12 below would be wrong.
        ASSERT_NO_FATAL_FAILURE(Fresh());
        // No chooses the natural surface. The design round scripts nothing and relies on the
        // prompt's default answer.
        if (natural) m_prompt->Script(platform::Answer::No);
        const auto s = Run(import::ReaderFlag::SVD, "mixed.svd");
        ASSERT_EQ(s.status, ReadStatus::Imported) << s.failure;
        ASSERT_FALSE(m_prompt->History().empty());
        // A find result of 0 means that the text begins with the question; more text may follow
        // it.
        EXPECT_EQ(m_prompt->History().front().text.find(import::kTrimbleSurfaceQuestion), 0u);
        // 11 points of the first line work block, then the surface block's 4, then 6 more.
        EXPECT_EQ(s.pointsAdded, 21);
        CPointDatabase& p = m_doc->m_points;
        // The first line work block takes 1 to 11, so the four surface vertices are 12 to 15.
        const std::int32_t first = 12;
        ASSERT_GE(Rec(first), 0);
        EXPECT_NEAR(p.GetX(Rec(first)), 1000, 1e-9);
        EXPECT_NEAR(p.GetX(Rec(first + 1)), 1010, 1e-9);
        EXPECT_NEAR(p.GetY(Rec(first + 2)), 3010, 1e-9);
        // The file's height goes into the height field of the chosen surface, and the other field
        // must stay unset.
        const double h = natural ? p.GetHeight(Rec(first)) : p.GetDesignHeight(Rec(first));
        const double other = natural ? p.GetDesignHeight(Rec(first)) : p.GetHeight(Rec(first));
        EXPECT_NEAR(h, 12.3456, 1e-4);
        EXPECT_GT(std::fabs(other), 1e10);
        const auto tris = Triangles(*m_doc, natural ? 0 : 1);
        ASSERT_EQ(tris.size(), 2u);
        EXPECT_EQ(tris[0], (std::vector<std::int32_t>{first, first + 1, first + 2}));
        // The corners keep the order in which the edges name them, so this triangle starts at its
        // third vertex and not at the lowest number.
        EXPECT_EQ(tris[1], (std::vector<std::int32_t>{first + 2, first, first + 3}));
        // One triangle names an edge three times, one an edge the block lacks: one message for
        // both.
        EXPECT_TRUE(m_prompt->Saw(import::kTrimbleErrorInTri));
        EXPECT_TRUE(m_prompt->Saw("2 triangles"));
        EXPECT_TRUE(Triangles(*m_doc, natural ? 1 : 0).empty());
        EXPECT_TRUE(m_doc->FindStringFolder("multi"));
    }
}

TEST_F(TrimbleSurveyFilesTest, SecondSurfaceBlockContinuesTheNumbers)
{
    // The first block's vertices become 251 to 253 and the second's 254 to 256.
    Add(250);
    const auto s = Run(import::ReaderFlag::SVD, "twosurfaces.svd");
    ASSERT_EQ(s.status, ReadStatus::Imported) << s.failure;
    const auto tris = Triangles(*m_doc, 1);
    ASSERT_EQ(tris.size(), 2u);
    // Edges 2, 0, 1 give the corners first + 2, first, first + 1.
    EXPECT_EQ(tris[0], (std::vector<std::int32_t>{253, 251, 252}));
    // The same corner order as the first triangle, moved up by three. If the second block did not
    // count from its own first vertex, it would point back at the first block's points.
    EXPECT_EQ(tris[1], (std::vector<std::int32_t>{256, 254, 255}));
    // Both blocks go into a single design surface, not one surface each.
    EXPECT_EQ(SurfacesOfKind(*m_doc, 1), 1);
}

TEST_F(TrimbleSurveyFilesTest, DamagedContainers)
{
    {
        SCOPED_TRACE("a wrong tag ends the file's reading; the block before it stays");
        const auto s = Run(import::ReaderFlag::SVL, "badtag.svl");
        // Damage after a good block still counts as an import; the message tells the user that
        // reading stopped.
        EXPECT_EQ(s.status, ReadStatus::Imported);
        EXPECT_EQ(s.pointsAdded, 3);
        EXPECT_TRUE(m_prompt->Saw(import::kTrimbleErrorAtLines));
    }
    // Every case checks counts or messages, so each starts from a new job.
    ASSERT_NO_FATAL_FAILURE(Fresh());
    {
        SCOPED_TRACE("a polyline running past the end: the line before it stays");
        const auto s = Run(import::ReaderFlag::SVL, "truncated.svl");
        // The two points belong to the whole line. The cut polyline adds none of its points, not
        // even those that could be read.
        EXPECT_EQ(s.pointsAdded, 2);
        EXPECT_TRUE(m_prompt->Saw("is damaged"));
    }
    ASSERT_NO_FATAL_FAILURE(Fresh());
    {
        SCOPED_TRACE("a negative name length: refused, nothing added");
        const auto s = Run(import::ReaderFlag::SVL, "badname.svl");
        EXPECT_EQ(s.status, ReadStatus::Failed);
        EXPECT_TRUE(m_prompt->Saw("name length of -4"));
        // Checks the job itself as well as the status, so a refusal that came after points were
        // added would fail here.
        EXPECT_EQ(Live(), 0);
    }
    ASSERT_NO_FATAL_FAILURE(Fresh());
    {
        SCOPED_TRACE("a missing file");
        const auto s = Run(import::ReaderFlag::SVL, "no-such-file.svl");
        EXPECT_EQ(s.status, ReadStatus::Failed);
        EXPECT_TRUE(m_prompt->Saw("could not be opened"));
    }
}

TEST_F(TrimbleSurveyFilesTest, ContainerInTheJobsUnit)
{
    // Set before the import, because the coordinates are converted to the job's unit while they
    // are read.
    m_doc->m_nLengthUnit = kUnitFeet;
    const auto s = Run(import::ReaderFlag::SVL, "mixed.svl");
    ASSERT_EQ(s.status, ReadStatus::Imported);
    // The file's 500.0025 metres are about 1640.428 feet. The job was empty, so the first point
    // has number 1.
    EXPECT_NEAR(m_doc->m_points.GetX(Rec(1)), 500.0025 / 0.3048, 1e-6);
}

// ---- .ttm
// -----------------------------------------------------------------------------------------

struct TtmCase {
    const char* file;
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    double heightTolerance;
};

// Derives from the fixture as well as the parameter interface, so the parameterised test can use
// Run, Rec and the scripted prompt. The expected job is the same for each file; only the file's
// record layout differs.
class TrimbleTtmRecordSizes : public TrimbleSurveyFilesTest,
                              public ::testing::WithParamInterface<TtmCase> {};

TEST_P(TrimbleTtmRecordSizes, ThreeVerticesAndOneTriangle)
{
    Add(40);
    m_prompt->Script(platform::Answer::No);  // natural
    const auto s = Run(import::ReaderFlag::TTM, GetParam().file);
    ASSERT_EQ(s.status, ReadStatus::Imported) << s.failure;
    EXPECT_EQ(s.pointsAdded, 3);
    CPointDatabase& p = m_doc->m_points;
    ASSERT_GE(Rec(41), 0);
    EXPECT_NEAR(p.GetX(Rec(41)), 430.25, 1e-9);
    EXPECT_NEAR(p.GetY(Rec(41)), 612.5, 1e-9);
    EXPECT_NEAR(p.GetHeight(Rec(41)), 101.2, GetParam().heightTolerance);
    EXPECT_GT(std::fabs(p.GetDesignHeight(Rec(41))), 1e10);
    const auto tris = Triangles(*m_doc, 0);
    ASSERT_EQ(tris.size(), 1u);
    EXPECT_EQ(tris[0], (std::vector<std::int32_t>{41, 42, 43}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TrimbleTtmRecordSizes,
                         ::testing::Values(TtmCase{"model24_12.ttm", "Vertex24Triangle12", 1e-4},
                                           TtmCase{"model20_24.ttm", "Vertex20Triangle24", 1e-4},
                                           TtmCase{"model12_18.ttm", "Vertex12Triangle18", 1e-4}),
                         [](const ::testing::TestParamInfo<TtmCase>& info) {
                             // Gives readable names such as
                             // Sizes/TrimbleTtmRecordSizes.ThreeVerticesAndOneTriangle/Vertex24Triangle12
                             // in place of a running index.
                             return std::string(info.param.name);
                         });

// The counterpart of the natural case above: with no answer scripted the vertices get design
// heights and the triangle goes to surface 1.
TEST_F(TrimbleSurveyFilesTest, TtmDesignByDefault)
{
    const auto s = Run(import::ReaderFlag::TTM, "model24_12.ttm");
    ASSERT_EQ(s.status, ReadStatus::Imported);
    EXPECT_EQ(m_prompt->History().front().text.find(import::kTrimbleSurfaceQuestion), 0u);
    EXPECT_NEAR(m_doc->m_points.GetDesignHeight(Rec(1)), 101.2, 1e-4);
    EXPECT_GT(std::fabs(m_doc->m_points.GetHeight(Rec(1))), 1e10);
    EXPECT_EQ(Triangles(*m_doc, 1).size(), 1u);
}

// Vertices the job cannot keep are refused and named by their place in the
// file, and the triangles on them go with them.
TEST_F(TrimbleSurveyFilesTest, VerticesTheJobCannotKeepAreRefusedWithTheirTriangles)
{
    struct Case {
        import::ReaderFlag flag;
        const char* file;
        std::int64_t added;
        // Must occur in the prompt's text as it stands, so the count, the first refused point and
        // the reason for each one are all checked.
        const char* told;
        std::vector<std::int32_t> triangle;  // the one left, by its corners
    } cases[] = {
        {import::ReaderFlag::TTM,
         "refused.ttm",
         3,
         "2 points of the file could not be kept and were skipped (the first is point 2).\nPoint "
         "2: the height is not a number.\nPoint 4: the northing 1e+40 is out of range",
         {1, 3, 5}},
        {import::ReaderFlag::SVD,
         "refused.svd",
         3,
         "1 point of the file could not be kept and was skipped (point 2).\nPoint 2: the easting "
         "1e+40 is out of range",
         {1, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The corner numbers below assume that the first vertex of the file becomes point 1.
        ASSERT_NO_FATAL_FAILURE(Fresh());
        m_prompt->Script(platform::Answer::No);  // natural
        const auto s = Run(c.flag, c.file);
        ASSERT_EQ(s.status, ReadStatus::Imported) << s.failure;
        EXPECT_EQ(s.pointsAdded, c.added);
        EXPECT_EQ(Live(), c.added);
        EXPECT_TRUE(m_prompt->Saw(c.told)) << m_prompt->LastText();
        const auto tris = Triangles(*m_doc, 0);
        ASSERT_EQ(tris.size(), 1u);
        // A refused vertex leaves a gap in the numbers: with vertices 2 and 4 refused the triangle
        // is 1, 3, 5 and not 1, 2, 3. The corners of the file therefore still match their points.
        EXPECT_EQ(tris[0], c.triangle);
    }
}

TEST_F(TrimbleSurveyFilesTest, TtmDamage)
{
    {
        SCOPED_TRACE("vertex numbers 0 and 4 name no vertex");
        import::TrimbleResult r;
        // Calls the reader on the bytes directly. The surface kind is passed in, so no question is
        // asked, and the result gives counts that the summary is not asked for here.
        const auto s = import::ImportTtmBytes(*m_doc, Bytes("badcorners.ttm"), "badcorners.ttm",
                                              kSurfaceDesign, *m_prompt, m_progress, &r);
        EXPECT_EQ(s.status, ReadStatus::Imported);
        EXPECT_EQ(r.triangles, 1);
        // Triangles are dropped one by one, so the good one stays in the job. Vertex numbers in
        // the file start at 1, which makes 0 as wrong as a number past the end.
        EXPECT_EQ(r.droppedTriangles, 2);
        EXPECT_TRUE(m_prompt->Saw("2 triangles of the file name vertices it does not hold"));
    }
    for (const char* name : {"badsize.ttm", "toolong.ttm"}) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(Fresh());
        const auto s = import::ImportTtmBytes(*m_doc, Bytes(name), name, kSurfaceDesign, *m_prompt,
                                              m_progress);
        EXPECT_EQ(s.status, ReadStatus::Failed);
        EXPECT_EQ(Live(), 0);
        EXPECT_TRUE(m_prompt->Saw("cannot be imported as a Trimble TTM file"));
    }
    // The files above put up messages, and the count of 0 at the end needs a prompt without them.
    ASSERT_NO_FATAL_FAILURE(Fresh());
    const std::vector<std::uint8_t> none;
    const auto s =
        import::ImportTtmBytes(*m_doc, none, "empty.ttm", kSurfaceDesign, *m_prompt, m_progress);
    // An empty file is not treated as a damaged one: the status differs from Failed and the user
    // is told nothing.
    EXPECT_EQ(s.status, ReadStatus::NothingImported);
    EXPECT_EQ(m_prompt->Count(), 0u);
}

}  // namespace trimble_survey_files_test

}  // namespace trimble_survey_files_test
