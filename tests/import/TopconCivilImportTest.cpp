// The Topcon civil readers (.pt3, .tn3, .gc3, .ln3) over the hand-made
// fixtures of tests/data/import/<format>: numbering, layers and offsets,
// heights outside the window, triangles and strings that name no vertex of
// the file, arc centres against the fixture script's own computation, and
// damaged files refused or read up to their damage.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/AttributeTable.h"
#include "core/LayerTable.h"
#include "import/ImportWork.h"
#include "import/TopconCivilImport.h"
#include "tests/support/AG3TestSupport.h"

namespace {

using import::ReadStatus;

// Joins the data root, the format's folder and the file name: "pt3" and "far.pt3" give the root
// followed by /import/pt3/far.pt3. The root is a macro that the build must define.
std::string Data(const std::string& format, const std::string& name)
{
    return std::string(BRANTLOW_TEST_DATA) + "/import/" + format + "/" + name;
}

// The helpers work on whatever m_doc points to at the time of the call. A test may therefore put a
// new job in m_doc with Open, and Add, Rec, Live and Run follow it without further setup.
class TopconCivilImportTest : public ag3test::AG3JobTest {
protected:
    // Runs a reader of the flag table on the fixture, flagged.
    import::ImportSummary Run(import::ReaderFlag flag, const std::string& path) {
        import::RegisterStandardReaders();
    // The work object is bound to the job it is built from, so it is made anew in each call; one
    // kept in the fixture would still belong to the old job after a test replaces m_doc.
    CImportWork work(m_doc.get());
    import::ImportContext context{*m_doc, path, true, work, *m_prompt, m_progress, nullptr, {}};
    return import::RunReader(flag, context);
} std::vector<std::uint8_t> Bytes(const std::string& format, const std::string& name)
{
    // EXPECT and not ASSERT, because the fatal gtest macros cannot stand in a function that
    // returns a value. After a failure here the test goes on with an empty vector.
    auto bytes = ag3test::FileBytes(Data(format, name));
    EXPECT_FALSE(bytes.empty()) << name << ": run tests/data/import/" << format << "/make_"
                                << format << "_fixtures.py";
    return bytes;
}
void Add(std::int32_t number, double x, double y, float h = 1.0f)
{
    // The three 1e15f values mean "nothing given": the tests take a magnitude of 1e10 or more as
    // absent.
    m_doc->AddPoint("0", number, x, y, h, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
}
std::int32_t Rec(std::int32_t number)
{
    // Turns a point number into the record index that the getters of m_points want. The tests take
    // a result below 0 as "no such point", so check it before indexing where the point may be
    // absent.
    return m_doc->m_points.FindPoint(number, false);
}
std::int32_t Live()
{
    // Counts the records whose point number is 0 or more. GetCount also takes in records with a
    // negative number, so the two can differ.
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < m_doc->m_points.GetCount(); ++i)
        n += m_doc->m_points.GetPointNumber(i) >= 0;
    return n;
}
};  // namespace

// ---- .pt3 ----------------------------------------------------------------------------------

TEST_F(TopconCivilImportTest, PT3NumbersFromNamesAndRepeatsRenumberedWithoutTouchingTheJob)
{
    Add(40, -5, -5);
    // The job's highest number decides where renumbering begins. With 1500 here the block starts
    // at 2000; in an empty job the same file's repeats start at 1000, as the next test expects.
    Add(1500, -6, -6);
    import::TopconCivilResult result;
    // Called on the bytes and not through Run, because Run returns the summary alone and the
    // renumbering counts are in the TopconCivilResult.
    const auto s = import::ImportPT3Bytes(*m_doc, Bytes("pt3", "points.pt3"), "points.pt3",
                                          *m_prompt, m_progress, &result);
    ASSERT_EQ(s.status, ReadStatus::Imported) << s.failure;
    EXPECT_EQ(result.points, 6);
    // 17, then the unnamed point follows on; 40 is the job's, the second 5
    // repeats the first and A1 gives no number: those three start at 2000.
    EXPECT_EQ(result.renumbered, 3);
    EXPECT_EQ(result.renumberedFrom, 2000);
    EXPECT_TRUE(m_prompt->Saw("There are 3 duplicate points"));
    EXPECT_TRUE(m_prompt->Saw("renumbered starting at point 2000"));
    CPointDatabase& p = m_doc->m_points;
    struct Expect {
        std::int32_t number;
        double x, y;
        std::string layer, description, code;
    };
    // Rows are in file order, with x running 10, 11, 12 and so on before offsets. The two points
    // on MOVED lie 1000 further east and 2000 further north: 11 + 1000 = 1011 and 21 + 2000 =
    // 2021. The last row has a description of sixteen characters that must arrive uncut, and its
    // name A1, which gives no number, is kept as the code.
    const Expect expected[] = {
        {17, 10, 20, "GROUND", "first", ""},
        {18, 1011, 2021, "MOVED", "", ""},
        {2000, 1012, 2022, "MOVED", "third", ""},
        {5, 13, 23, "GROUND", "fourth", ""},
        {2001, 14, 24, "GROUND", "fifth", ""},
        {2002, 15, 25, "GROUND", "sixteen chars ab", "A1"},
    };
    for (const Expect& e : expected) {
        // Looked up by number, so the check does not depend on the order of the records in the
        // job.
        const std::int32_t r = Rec(e.number);
        ASSERT_GE(r, 0) << e.number;
        EXPECT_DOUBLE_EQ(p.GetX(r), e.x) << e.number;
        EXPECT_DOUBLE_EQ(p.GetY(r), e.y) << e.number;
        EXPECT_EQ(p.GetLayerName(r), e.layer) << e.number;
        EXPECT_EQ(p.GetDescription(r), e.description) << e.number;
        EXPECT_EQ(p.GetCode(r), e.code) << e.number;
    }
    // The job's own point 40 keeps its number and place.
    EXPECT_DOUBLE_EQ(p.GetX(Rec(40)), -5);
    EXPECT_NEAR(p.GetHeight(Rec(5)), 4.5, 1e-6);
    // The writer's mark for a missing height is no height.
    EXPECT_GE(std::fabs(p.GetHeight(Rec(2002))), 1e10);
}

TEST_F(TopconCivilImportTest, PT3InAnEmptyJobAndWithItsFirstBlockBeyond64KiB)
{
    for (const char* name : {"points.pt3", "far.pt3"}) {
        // Each file gets a job of its own. In a shared one the second import would meet the
        // numbers of the first and be renumbered, and Live would no longer be 6.
        m_doc = Open(m_dir + "/" + name + ".qrvdat");
        ASSERT_TRUE(m_doc);
        const auto s = Run(import::ReaderFlag::PT3, Data("pt3", name));
        ASSERT_EQ(s.status, ReadStatus::Imported) << name << s.failure;
        // Nothing in the job holds 40 here, so the file's 40 stays. Only the second 5 and the
        // unnumbered A1 move, to 1000 and 1001.
        for (std::int32_t n : {17, 18, 40, 5, 1000, 1001}) EXPECT_GE(Rec(n), 0) << name << " " << n;
        EXPECT_EQ(Live(), 6);
    }
}

TEST_F(TopconCivilImportTest, PT3DamagedFiles)
{
    Add(7, 1, 1);
    // Cut in the last block: the points before it come in, and the user is told.
    auto s = Run(import::ReaderFlag::PT3, Data("pt3", "truncated.pt3"));
    // A file read up to its damage still counts as imported, so the status does not tell it from a
    // whole one; the message to the user does.
    EXPECT_EQ(s.status, ReadStatus::Imported);
    // The job's own point 7 and six from the file.
    EXPECT_EQ(Live(), 7);
    EXPECT_TRUE(m_prompt->Saw("is damaged")) << m_prompt->LastText();
    // A header cut short adds nothing.
    m_prompt->Clear();
    // The prompt was cleared so that only a message of this run can satisfy Saw.
    s = Run(import::ReaderFlag::PT3, Data("pt3", "header.pt3"));
    EXPECT_EQ(s.status, ReadStatus::Failed);
    EXPECT_TRUE(m_prompt->Saw("cannot be imported as a Topcon PT3 file")) << m_prompt->LastText();
    EXPECT_EQ(Live(), 7);
    // A file that is not there.
    m_prompt->Clear();
    s = Run(import::ReaderFlag::PT3, m_dir + "/missing.pt3");
    EXPECT_EQ(s.status, ReadStatus::Failed);
    EXPECT_TRUE(m_prompt->Saw("could not be opened"));
}

// ---- .tn3 ----------------------------------------------------------------------------------

TEST_F(TopconCivilImportTest, TN3NaturalAndDesignSurfaces)
{
    for (const bool design : {false, true}) {
        m_doc = Open(m_dir + (design ? "/design.qrvdat" : "/natural.qrvdat"));
        ASSERT_TRUE(m_doc);
        // Point 350 makes the file's four vertices follow on as 351 to 354, so a vertex place
        // mistaken for a point number would show up in the triangles.
        Add(350, -1, -1);
        m_prompt->Clear();
        // The reader asks which surface the file holds, and the answer has to be scripted before
        // Run. Yes puts the heights into the design height, No into the natural one.
        m_prompt->Script(design ? platform::Answer::Yes : platform::Answer::No);
        const auto s = Run(import::ReaderFlag::TN3, Data("tn3", "surface.tn3"));
        ASSERT_EQ(s.status, ReadStatus::Imported) << s.failure;
        ASSERT_EQ(m_prompt->QuestionCount(), 1u);
        EXPECT_TRUE(m_prompt->History().front().text.find(import::kTN3SurfaceQuestion) == 0);
        CPointDatabase& p = m_doc->m_points;
        // Expected heights of points 351 to 354 in turn. The 1e15 stands for a vertex without a
        // height, which is compared by magnitude and not by value.
        const double heights[] = {10, 11, 1e15, 13};
        for (int k = 0; k < 4; ++k) {
            const std::int32_t r = Rec(351 + k);
            ASSERT_GE(r, 0);
            const double h = design ? p.GetDesignHeight(r) : p.GetHeight(r);
            // The height of the surface that was not chosen must stay absent, or an import into
            // one surface would disturb the other.
            const double other = design ? p.GetHeight(r) : p.GetDesignHeight(r);
            if (heights[k] > 1e10)
                EXPECT_GE(std::fabs(h), 1e10) << k;
            else
                EXPECT_NEAR(h, heights[k], 1e-6) << k;
            EXPECT_GE(std::fabs(other), 1e10);
        }
        EXPECT_DOUBLE_EQ(p.GetX(Rec(352)), 10);
        EXPECT_DOUBLE_EQ(p.GetY(Rec(354)), 10);
        // The third triangle names vertex 128, which the file does not hold.
        EXPECT_TRUE(m_prompt->Saw("1 triangles of the file name vertices it does not hold"));
        // Triangles are kept by surface, 1 for design and 0 for natural, so they must be looked
        // for on the surface that was answered.
        const auto tris = Triangles(*m_doc, design ? 1 : 0);
        ASSERT_EQ(tris.size(), 2u) << design;
        // Corners are compared as job point numbers and in order, so a change of the winding or of
        // the starting corner fails here too.
        EXPECT_EQ(tris[0], (std::vector<std::int32_t>{351, 352, 354}));
        EXPECT_EQ(tris[1], (std::vector<std::int32_t>{352, 353, 354}));
    }
}

TEST_F(TopconCivilImportTest, TN3TruncatedKeepsTheVerticesAndTells)
{
    // Here the surface is an argument, false for natural, so no answer is scripted.
    const auto s = import::ImportTN3Bytes(*m_doc, Bytes("tn3", "truncated.tn3"), "t.tn3", false,
                                          *m_prompt, m_progress);
    EXPECT_EQ(s.status, ReadStatus::Imported);
    EXPECT_EQ(Live(), 4);
    EXPECT_TRUE(m_prompt->Saw("runs past the end of the file")) << m_prompt->LastText();
    // The vertices stay although no triangle could be read, which leaves the user four usable
    // points.
    EXPECT_TRUE(Triangles(*m_doc, 0).empty());
}

// Points the job cannot keep (a height that is no number, a position far
// beyond any field) are refused and named by their place in the file; a
// triangle on a refused vertex goes with it.
TEST_F(TopconCivilImportTest, PointsTheJobCannotKeepAreRefusedAndNamed)
{
    // The message names points by their place in the file. The PT3 file has six points and keeps 6
    // - 2 = 4; the TN3 file has five and keeps 5 - 2 = 3.
    struct Case {
        import::ReaderFlag flag;
        const char* format;
        std::int64_t added;
        const char* told;
    } cases[] = {
        {import::ReaderFlag::PT3, "pt3", 4,
         "2 points of the file could not be kept and were skipped (the first is point 3).\nPoint "
         "3: the height is not a number.\nPoint 5: the easting 1e+300 is out of range"},
        {import::ReaderFlag::TN3, "tn3", 3,
         "2 points of the file could not be kept and were skipped (the first is point 2).\nPoint "
         "2: the height is not a number.\nPoint 4: the easting 1e+40 is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        m_doc = Open(m_dir + "/" + c.format + ".qrvdat");
        ASSERT_TRUE(m_doc);
        m_prompt->Clear();
        // Only the TN3 reader asks a question, so only its case needs an answer.
        if (c.flag == import::ReaderFlag::TN3) m_prompt->Script(platform::Answer::No);  // natural
        const auto s = Run(c.flag, Data(c.format, std::string("refused.") + c.format));
        ASSERT_EQ(s.status, ReadStatus::Imported) << s.failure;
        EXPECT_EQ(s.pointsAdded, c.added);
        EXPECT_EQ(Live(), c.added);
        EXPECT_TRUE(m_prompt->Saw(c.told)) << m_prompt->LastText();
        // Looks at the records themselves, since a refused point must not be left behind in the
        // table. An absent height of 1e15 is finite and passes; NaN does not.
        for (std::int32_t i = 0; i < m_doc->m_points.GetCount(); ++i) {
            EXPECT_LT(std::fabs(m_doc->m_points.GetX(i)), 1e9);
            EXPECT_TRUE(std::isfinite(m_doc->m_points.GetHeight(i)));
        }
    }
    // After the loop m_doc and m_prompt still belong to the last case, so the TN3 row has to stay
    // last in the table.
    EXPECT_TRUE(m_prompt->Saw(
        "2 triangles of the file name vertices it does not hold, or that the job could not keep"));
    const auto tris = Triangles(*m_doc, 0);
    ASSERT_EQ(tris.size(), 1u);
    // A refused vertex leaves its number unused: vertices 2 and 4 are gone and the others keep 1,
    // 3 and 5. Closing the gap would shift the corners of the triangles.
    EXPECT_EQ(tris[0], (std::vector<std::int32_t>{1, 3, 5}));
}

// ---- .gc3 ----------------------------------------------------------------------------------

TEST_F(TopconCivilImportTest, GC3ControlPointsWithLatitudesAndLongitudes)
{
    // The control points are numbered on from 10, which gives 11, 12 and 13 below.
    Add(10, 0, 0);
    const auto s = Run(import::ReaderFlag::GC3, Data("gc3", "controls.gc3"));
    ASSERT_EQ(s.status, ReadStatus::Imported) << s.failure;
    CPointDatabase& p = m_doc->m_points;
    const CAttributeTable& a = m_doc->m_attributes;
    const std::int32_t r1 = Rec(11), r2 = Rec(12), r3 = Rec(13);
    ASSERT_GE(r1, 0);
    ASSERT_GE(r2, 0);
    ASSERT_GE(r3, 0);
    EXPECT_EQ(p.GetLayerName(r1), "0");
    EXPECT_DOUBLE_EQ(p.GetX(r1), 400000);
    EXPECT_DOUBLE_EQ(p.GetY(r1), 6100000);
    EXPECT_NEAR(p.GetHeight(r1), 55.25, 1e-6);
    EXPECT_GE(std::fabs(p.GetHeight(r2)), 1e10);  // 20000 is out of the window
    EXPECT_EQ(p.GetCode(r1), "MB1");
    EXPECT_EQ(p.GetCode(r2), "BM 2");
    EXPECT_EQ(p.GetCode(r3), "bm7");  // the code the file keeps beside the name
    EXPECT_NEAR(a.GetDoubleByName("Latitude", r1), -35.25, 1e-12);
    EXPECT_NEAR(a.GetDoubleByName("Longitude", r1), 149.125, 1e-12);
    EXPECT_NEAR(a.GetDoubleByName("WGS84 height", r1), 75.5, 1e-12);
    EXPECT_NEAR(a.GetDoubleByName("Latitude", r3), -35.5, 1e-12);
    // Flags 0: no position; a WGS84 height of -999 is outside the bounds.
    EXPECT_NE(a.GetDoubleByName("Latitude", r2), -35.25);
    // What the table returns for a value never set is left open. Exactly 0 or a magnitude of 90
    // and above passes, while anything else, such as -35.5, would be a real latitude and fails.
    EXPECT_FALSE(std::fabs(a.GetDoubleByName("Latitude", r2)) < 90 &&
                 a.GetDoubleByName("Latitude", r2) != 0);
    EXPECT_NE(a.GetDoubleByName("WGS84 height", r3), -999.0);
}

TEST_F(TopconCivilImportTest, GC3ChainsThatEndEarly)
{
    struct Case {
        const char* file;
        std::int32_t added;
        const char* message;
    };
    // The count is of the points that stay in the job: those read before the chain broke off are
    // kept, three in the loop and one before the unsupported entity.
    const Case cases[] = {
        {"wrongsize.gc3", 0, "We cant convert this file. Can you send it to "},
        {"loop.gc3", 3, "returns to offset"},
        {"unsupported.gc3", 1, "An unsupported enity is found. Please send file to "},
        {"truncated.gc3", 0, "outside the file"},
    };
    for (const Case& c : cases) {
        m_doc = Open(m_dir + "/" + c.file + ".qrvdat");
        ASSERT_TRUE(m_doc);
        m_prompt->Clear();
        Run(import::ReaderFlag::GC3, Data("gc3", c.file));
        EXPECT_EQ(Live(), c.added) << c.file;
        EXPECT_TRUE(m_prompt->Saw(c.message)) << c.file << ": " << m_prompt->LastText();
        // The two messages that ask for the file to be sent must also say where to; the other two
        // have no such request.
        if (std::string(c.message).find("send") != std::string::npos) {
            EXPECT_TRUE(m_prompt->Saw(import::kTopconSupportAddress)) << c.file;
        }
    }
}

// ---- .ln3 ----------------------------------------------------------------------------------

TEST_F(TopconCivilImportTest, LN3LayersPointsStringsAndArcCentres)
{
    // A layer the job has already keeps its colour.
    m_doc->m_layers.AddLayer("FENCE", 0x00FF0000u, "Continuous");
    import::TopconCivilResult result;
    const auto s = import::ImportLN3Bytes(*m_doc, Bytes("ln3", "lines.ln3"), "lines.ln3", *m_prompt,
                                          m_progress, &result);
    ASSERT_EQ(s.status, ReadStatus::Imported) << s.failure;
    EXPECT_EQ(result.points, 9);
    // Centres are counted apart from the nine points and numbered after them, as 10 and 11.
    EXPECT_EQ(result.arcCentres, 2);
    CLayerTable& layers = m_doc->m_layers;
    // Colours hold red in the lowest byte, so 0x0000FF00 is green and 0x00FF0000 blue. A layer
    // that is not found gives 0xFFFFFFFF, which equals neither, so an absent layer cannot pass.
    auto colourOf = [&](const std::string& name) {
        for (int i = 0; i < layers.GetCount(); ++i)
            if (layers.GetLayerName(static_cast<unsigned>(i)) == name)
                return layers.GetLayer(static_cast<unsigned>(i))->colour;
        return 0xFFFFFFFFu;
    };
    EXPECT_EQ(colourOf("ROAD"), 0x0000FF00u);  // index 3, green
    EXPECT_EQ(colourOf("FENCE"), 0x00FF0000u);

    CPointDatabase& p = m_doc->m_points;
    EXPECT_EQ(p.GetLayerName(Rec(1)), "ROAD");
    EXPECT_EQ(p.GetLayerName(Rec(5)), "FENCE");
    EXPECT_DOUBLE_EQ(p.GetX(Rec(5)), 500100);  // the layer's offset east
    EXPECT_NEAR(p.GetHeight(Rec(6)), 51, 1e-6);

    CStringStore* road = m_doc->FindStringFolder("ROAD");
    CStringStore* fence = m_doc->FindStringFolder("FENCE");
    ASSERT_NE(road, nullptr);
    ASSERT_NE(fence, nullptr);
    ASSERT_EQ(road->GetStringCount(), 2);  // lines 0 and 2 share the layer
    // The name carries the line's place in the file and not its place in the folder, so the second
    // string of ROAD is id2.
    EXPECT_EQ(road->GetStringName(0), "id0");
    EXPECT_EQ(road->GetStringName(1), "id2");
    EXPECT_EQ(road->GetStringCode(0), "ROAD");
    // Pairs each vertex's point number with its type byte: 0 for a plain vertex, 1 or -1 for the
    // centre of an arc, the sign giving the direction.
    auto vertices = [](CStringStore* store, int i) {
        std::vector<std::pair<int, int>> out;
        for (int j = 0; j < store->GetVertexCount(i); ++j)
            out.push_back({store->GetVertexPoint(i, j), store->GetVertexTypeByte(i, j)});
        return out;
    };
    // Closed: the first vertex again at the end.
    EXPECT_EQ(vertices(road, 0),
              (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {1, 0}}));
    // A bulge of 1e-7 is straight.
    EXPECT_EQ(vertices(road, 1), (std::vector<std::pair<int, int>>{{8, 0}, {9, 0}}));
    // A clockwise arc after vertex 5, and the last vertex's arc back to the first.
    ASSERT_EQ(fence->GetStringCount(), 1);
    // A centre stands between the ends of its arc: 5, centre 10, 6. The closing arc ends the list
    // with centre 11, and vertex 5 is not repeated, unlike the straight closed line on ROAD.
    EXPECT_EQ(vertices(fence, 0),
              (std::vector<std::pair<int, int>>{{5, 0}, {10, 1}, {6, 0}, {7, 0}, {11, -1}}));

    std::ifstream centres(Data("ln3", "lines_centres.txt"));
    ASSERT_TRUE(centres);
    for (std::int32_t n : {10, 11}) {
        double e = 0, north = 0;
        // The file holds one east and north pair for each centre, in the order of the numbers 10
        // and 11, so the loop must keep that order.
        ASSERT_TRUE(centres >> e >> north);
        const std::int32_t r = Rec(n);
        ASSERT_GE(r, 0);
        EXPECT_NEAR(p.GetX(r), e, 1e-6) << n;
        EXPECT_NEAR(p.GetY(r), north, 1e-6) << n;
        EXPECT_EQ(p.GetLayerName(r), "FENCE");
        EXPECT_GE(std::fabs(p.GetHeight(r)), 1e10);  // a centre has no height
    }
}

TEST_F(TopconCivilImportTest, LN3DamagedFiles)
{
    // The job's 3 is also a number the file would use; the count of 1 + 9 below shows that neither
    // point replaces the other.
    Add(3, 1, 1);
    auto s = Run(import::ReaderFlag::LN3, Data("ln3", "nodirectory.ln3"));
    EXPECT_EQ(s.status, ReadStatus::Failed);
    EXPECT_TRUE(m_prompt->Saw("We cant convert this file. Can you send it to "));
    EXPECT_EQ(Live(), 1);
    m_prompt->Clear();
    s = Run(import::ReaderFlag::LN3, Data("ln3", "truncated.ln3"));
    EXPECT_EQ(Live(), 1 + 9);
    EXPECT_TRUE(m_prompt->Saw("is damaged")) << m_prompt->LastText();
    // The damage cost the lines but not the points, and a folder is not made when there is no
    // string to put in it.
    EXPECT_EQ(m_doc->FindStringFolder("ROAD"), nullptr);
    // Two lines over the same vertices would use more vertices than the file holds.
    m_prompt->Clear();
    s = Run(import::ReaderFlag::LN3, Data("ln3", "shared.ln3"));
    EXPECT_EQ(s.status, ReadStatus::Failed);
    // Two lines over the same nine vertices need 2 * 9 = 18. The total is held against the number
    // in the file.
    EXPECT_TRUE(m_prompt->Saw("its lines use 18 vertices, more than the 9"))
        << m_prompt->LastText();
    // Still the ten from the run before: the file is refused before any of its points is added.
    EXPECT_EQ(Live(), 1 + 9);
}

// ---- the palette ------------------------------------------------------------------------------

TEST(TopconAciPalette, TellingRows)
{
    // Packs red into the lowest byte: rgb(255, 128, 128) is 0x008080FF.
    auto rgb = [](int r, int g, int b) {
        return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
               (static_cast<std::uint32_t>(b) << 16);
    };
    // Rows 10 to 19 show the pattern of one hue. Even rows darken the pure colour from 255 through
    // 166, 128 and 76 to 38; the odd row after each keeps the red and lifts the other two channels
    // to about half of it, as 166 gives 83. Rows 90, 130, 170 and 210 sample the start of other
    // hues, and 250 to 255 are greys up to white.
    const std::map<int, std::uint32_t> rows = {
        {0, rgb(0, 0, 0)},         {1, rgb(255, 0, 0)},       {2, rgb(255, 255, 0)},
        {3, rgb(0, 255, 0)},       {4, rgb(0, 255, 255)},     {5, rgb(0, 0, 255)},
        {6, rgb(255, 0, 255)},     {7, rgb(255, 255, 255)},   {8, rgb(128, 128, 128)},
        {9, rgb(192, 192, 192)},   {10, rgb(255, 0, 0)},      {11, rgb(255, 128, 128)},
        {12, rgb(166, 0, 0)},      {13, rgb(166, 83, 83)},    {14, rgb(128, 0, 0)},
        {15, rgb(128, 64, 64)},    {16, rgb(76, 0, 0)},       {17, rgb(76, 38, 38)},
        {18, rgb(38, 0, 0)},       {19, rgb(38, 19, 19)},     {90, rgb(0, 255, 0)},
        {130, rgb(0, 255, 255)},   {170, rgb(0, 0, 255)},     {210, rgb(255, 0, 255)},
        {250, rgb(84, 84, 84)},    {251, rgb(91, 91, 91)},    {252, rgb(152, 152, 152)},
        {253, rgb(187, 187, 187)}, {254, rgb(221, 221, 221)}, {255, rgb(255, 255, 255)},
    };
    for (const auto& [index, colour] : rows) EXPECT_EQ(import::AciColour(index), colour) << index;
}

TEST(TopconCivilReaders, AreInTheReaderTable)
{
    import::RegisterStandardReaders();
    // The readers must be registered before the table is asked. A failure names the reader by its
    // operation text.
    for (auto flag : {import::ReaderFlag::PT3, import::ReaderFlag::TN3, import::ReaderFlag::GC3,
                      import::ReaderFlag::LN3})
        EXPECT_TRUE(import::HasReader(flag)) << import::InfoOf(flag).operation;
}

}  // namespace
