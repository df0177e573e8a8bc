// The LandXML import: points with their attributes and monuments, linework,
// surfaces, and the files that are refused without changing the job.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "core/AttributeTable.h"
#include "core/Geometry.h"
#include "core/StringStore.h"
#include "core/Units.h"
#include "import/LandXml.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"
#include "tests/import/ImportTestSupport.h"

namespace land_xml_test {

using core::kUnitFeet;
using core::LowerAscii;
using core::StringTextList;
using surface::kSurfaceDesign;
using surface::kSurfaceNatural;
using surface::SurfaceKind;

namespace {

using import::CLandXmlImport;
using import::NumberClash;

// Checks that LandXML becomes points, attributes, strings and surfaces, and that a refused or
// cancelled import leaves the job's counts as they were. Input comes from fixture files, read in
// binary so their bytes and line numbers stay exact, or from literals in the tests. The import
// helper parses first and then adds to the job, where a scripted dialog answers the questions
// about surface kinds and number clashes. The tests read the job back through small helpers that
// turn cells, vertices and triangles into comparable values. Imports within one test share the job
// and the dialog, so their order matters.
std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(BRANTLOW_TEST_DATA) + "/landxml/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Stands in for the user's dialogs: the answers are set before an import, and what was asked is
// kept for the test to check.
class ScriptedUi : public import::LandXmlUi {
public:
    std::optional<SurfaceKind> AskSurfaceKind(const std::string& name, int index,
                                              int count) override
    {
        // The question is recorded before the cancel test, so a cancelled one is listed too. The
        // second of two surfaces gives "Ridge 2/2".
        asked.push_back(name + " " + std::to_string(index) + "/" + std::to_string(count));
        if (cancelKind) return std::nullopt;
        // The index counts from 1. Surfaces beyond the scripted kinds are answered as natural, so
        // tests with one natural surface need no script.
        return static_cast<std::size_t>(index - 1) < kinds.size()
                   ? kinds[static_cast<std::size_t>(index - 1)]
                   : kSurfaceNatural;
    }
    NumberClash AskNumberClash(int count, std::int32_t first) override
    {
        clashCount = count;
        clashFirst = first;
        return clash;
    }
    std::vector<SurfaceKind> kinds;
    bool cancelKind = false;
    NumberClash clash = NumberClash::Replace;
    int clashCount = 0;
    std::int32_t clashFirst = 0;
    std::vector<std::string> asked;
};

// What the job holds, to see that a refused import changed nothing.
struct JobState {
    // Equality compares these four counts, not the values behind them; a changed coordinate alone
    // would leave two states equal.
    std::int32_t points;
    std::size_t folders;
    int columns;
    int surfaces;
    bool operator==(const JobState&) const = default;
};

class LandXmlTest : public importtest::ImportTest {
protected:
    // The surface parts are registered before a test body runs, because the helpers below fetch
    // the surface list and the working model from the job.
    void SetUp() override
    {
        importtest::ImportTest::SetUp();
        surface::RegisterSurfaceJobParts();
    }

    import::LandXmlResult Import(const std::string& bytes) { CLandXmlImport reader;
    // Parsing gets no access to the job, so a failure here cannot have changed it. The status is
    // set by hand, since no result exists yet.
    if (!reader.ReadBytes(bytes, m_progress)) {
        m_error = reader.Error();
        import::LandXmlResult failed;
        failed.status = import::ReadStatus::Failed;
        return failed;
    }
    // The reader is local to this call, so its counters are copied out before it goes. After a
    // failed read they keep the values of the import before.
    m_skipped = reader.m_nSkipped;
    m_surfaceRead = reader.m_bSurfaceRead;
    return reader.AddToJob(Job(), m_ui, m_progress);
}

JobState
State()
{
    CSurfaceParamsList* list = surface::GetSurfaceList(Job());
    // A job without a surface list gives -1, which keeps it apart from a job whose list is empty.
    return {Job().m_points.GetCount(), Job().m_folders.size(), Job().m_attributes.GetColumnCount(),
            list ? list->GetCount() : -1};
}

// Turns a point number into the record index that the database's getters take. A number the job
// lacks gives -1, so tests check the index before relying on it.
std::int32_t Record(std::int32_t number)
{
    return Job().m_points.FindPoint(number, false);
}

std::string Cell(std::int32_t number, const std::string& column)
{
    CAttributeTable& a = Job().m_attributes;
    const int c = a.FindColumn(column);
    if (c < 0) {
        // Columns with value lists are found by their first line.
        for (int i = 0; i < a.GetColumnCount(); ++i)
            if (a.GetColumnName(i) == column) return a.FormatCell(Record(number), i);
        // The text differs from an empty cell, so a test expecting "" also proves that the column
        // exists.
        return "<no column>";
    }
    return a.FormatCell(Record(number), c);
}

// The vertices of string i of a folder as "number:type" texts.
std::vector<std::string> Vertices(const std::string& folder, int i)
{
    std::vector<std::string> out;
    CStringStore* store = Job().FindStringFolder(folder);
    // A missing folder gives a text no vertex can have, so a comparison fails with a readable
    // reason.
    if (!store) return {"<no folder>"};
    // The type goes through a signed byte so that a stored 255 prints as -1, as in "100004:-1" for
    // the centre of a counter-clockwise curve.
    for (int j = 0; j < store->GetVertexCount(i); ++j)
        out.push_back(
            std::to_string(store->GetVertexPoint(i, j)) + ":" +
            std::to_string(static_cast<int>(static_cast<std::int8_t>(store->GetVertexType(i, j)))));
    return out;
}

// Puts a point in the job ahead of an import, with height 1 and code "OLD". The number decides
// whether the file's points clash with it and where new numbers start.
void AddJobPoint(std::int32_t number, double x, double y)
{
    Job().AddPoint("0", number, x, y, 1.0f, "OLD", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
}

// Returns the first surface of that name, or null. The pointer belongs to the job's list, and the
// list itself must exist.
const CSurfaceParams* Named(const std::string& name)
{
    CSurfaceParamsList& list = *surface::GetSurfaceList(Job());
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.PeekAt(i)->GetName() == name) return list.PeekAt(i);
    return nullptr;
}

// The triangles stored for a surface, as point-number triples.
std::vector<std::array<std::int32_t, 3>> StoredTriangles(int number, SurfaceKind kind)
{
    FormTri& model = *surface::GetWorkingModel(Job());
    // The reload fills the job's shared working model, so the triangles are copied out at once and
    // a later call may replace them. Their order and corner order are kept, as the tests compare
    // both.
    surface::ReloadSurfaceIntoModel(model, number, kind);
    std::vector<std::array<std::int32_t, 3>> out;
    for (int s = 0; s < model.GetTriangleCount(); ++s)
        out.push_back({model.GetP0(s), model.GetP1(s), model.GetP2(s)});
    return out;
}

// One dialog serves all imports of a test, so the list of questions grows from one import to the
// next.
ScriptedUi m_ui;
std::string m_error;
std::int64_t m_skipped = 0;
bool m_surfaceRead = false;
};  // namespace

TEST_F(LandXmlTest, PointsWithNamesFeaturesAttributesAndMonuments)
{
    const auto result = Import(Fixture("points.xml"));
    ASSERT_EQ(result.status, import::ReadStatus::Imported) << m_error << result.message;
    CPointDatabase& db = Job().m_points;
    // The five are 101, the named tree, 102, 103 and the nested group's point.
    EXPECT_EQ(result.points, 5);
    EXPECT_EQ(m_skipped, 1);  // point 104 refers to another point and has no coordinates
    EXPECT_FALSE(m_surfaceRead);

    const std::int32_t p101 = Record(101);
    ASSERT_GE(p101, 0);
    // The text is northing, easting, height, so 1.5 is Y and 2.5 is X.
    EXPECT_DOUBLE_EQ(db.GetY(p101), 1.5);  // northing first
    EXPECT_DOUBLE_EQ(db.GetX(p101), 2.5);
    EXPECT_FLOAT_EQ(static_cast<float>(db.GetHeight(p101)), 3.5f);
    EXPECT_EQ(db.GetCode(p101), "FENCE");
    EXPECT_EQ(db.GetDescription(p101), "");
    EXPECT_EQ(Cell(101, "owner"), "Smith");

    // The first text name gets 100001 and keeps its name as the description.
    const std::int32_t tree = Record(100001);
    ASSERT_GE(tree, 0);
    EXPECT_EQ(db.GetDescription(tree), "TREE1");
    EXPECT_GE(db.GetHeight(tree), 1e10);  // no height
    // ... and is the monument: marked, on the layer "monument", with its cells.
    EXPECT_EQ(LowerAscii(db.GetLayerName(tree)), "monument");
    EXPECT_EQ(Cell(100001, "mon.pntRef"), "100001");
    EXPECT_EQ(Cell(100001, "mon.type"), "DH&W");  // the entity decoded
    EXPECT_EQ(Cell(100001, "mon.state"), "Found");
    EXPECT_EQ(Cell(100001, "mon.osurvey"), "DP1234");
    EXPECT_EQ(Cell(100001, "desc"), "old peg");

    // Numbers on two lines are two numbers, not one.
    const std::int32_t p102 = Record(102);
    EXPECT_DOUBLE_EQ(db.GetX(p102), 20.0);
    EXPECT_FLOAT_EQ(static_cast<float>(db.GetHeight(p102)), 30.0f);
    EXPECT_EQ(Cell(102, "state"), "existing");
    EXPECT_EQ(Cell(102, "pntSurv"), "control");
    EXPECT_EQ(Cell(102, "desc"), "peg");
    // A description alone gives no cell.
    EXPECT_EQ(Cell(103, "desc"), "");
    // The nested group's point.
    EXPECT_EQ(db.GetCode(Record(100002)), "TR");
    EXPECT_EQ(Cell(100002, "oID"), "A7");
    EXPECT_EQ(Cell(100002, "role"), "tree");
    // The monument of a point the job does not have changes nothing.
    EXPECT_EQ(Record(100003), -1);
}

TEST_F(LandXmlTest, Utf16AndNamespacePrefixesReadLikeUtf8)
{
    const std::string utf8 = Fixture("points.xml");
    std::string text = utf8;
    // The declaration must agree with the bytes built below, as a file whose declared encoding
    // does not match its content is refused.
    text.replace(text.find("UTF-8"), 5, "UTF-16");
    for (bool bigEndian : {false, true}) {
        std::string utf16 = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        // Each character becomes two bytes by adding a zero before or after it, which is right for
        // ASCII text. The byte order mark in front tells the reader which order was used.
        for (char c : text) {
            if (bigEndian) utf16 += '\0';
            utf16 += c;
            if (!bigEndian) utf16 += '\0';
        }
        CLandXmlImport reader;
        ASSERT_TRUE(reader.ReadBytes(utf16, m_progress)) << reader.Error();
        // Looks at the reader's own list, in file order, because nothing is added to the job in
        // this loop.
        ASSERT_EQ(reader.m_Points.size(), 5u);
        EXPECT_EQ(reader.m_Points[1].textName, "TREE1");
        EXPECT_EQ(reader.m_Points[2].height, 30.0);
    }
    const auto result = Import(Fixture("prefixed.xml"));
    ASSERT_EQ(result.status, import::ReadStatus::Imported) << m_error;
    EXPECT_EQ(Job().m_points.GetCode(Record(7)), "PRE");
}

TEST_F(LandXmlTest, PointsOfNumbersTheJobHasAreReplacedOrRenumberedAsAsked)
{
    // Point 5 clashes with the job, 6 does not, and the third has no name and needs a new number.
    // The parcel refers to 5 and 6, to show that linework follows a renumbering.
    const std::string file =
        "<LandXML><CgPoints><CgPoint name=\"5\">1 2 3</CgPoint><CgPoint name=\"6\">4 5 6</CgPoint>"
        "<CgPoint>7 8 9</CgPoint></CgPoints>"
        "<Parcels><Parcel name=\"L\"><CoordGeom><Line><Start pntRef=\"5\"/><End "
        "pntRef=\"6\"/></Line></CoordGeom>"
        "</Parcel></Parcels></LandXML>";
    // The job's highest number is 1200, so renumbering starts at the next thousand, 2000.
    AddJobPoint(5, 100, 100);
    AddJobPoint(1200, 300, 300);

    m_ui.clash = NumberClash::Cancel;
    // The state is taken after the job's own points are added, so it is what a cancelled import
    // must leave behind.
    const JobState before = State();
    EXPECT_EQ(Import(file).status, import::ReadStatus::Cancelled);
    EXPECT_EQ(m_ui.clashCount, 1);
    EXPECT_EQ(m_ui.clashFirst, 5);
    EXPECT_EQ(State(), before);

    m_ui.clash = NumberClash::Renumber;
    auto result = Import(file);
    ASSERT_EQ(result.status, import::ReadStatus::Imported);
    EXPECT_EQ(result.renumbered, 1);
    CPointDatabase& db = Job().m_points;
    EXPECT_DOUBLE_EQ(db.GetX(Record(5)), 100.0);   // the job's point stays
    EXPECT_DOUBLE_EQ(db.GetX(Record(2000)), 2.0);  // the file's 5, from the next thousand
    EXPECT_DOUBLE_EQ(db.GetX(Record(2001)), 8.0);  // the nameless point after that
    // The parcel's reference to the file's 5 now leads to 2000, while 6 kept its number.
    EXPECT_EQ(Vertices("parcels", 0), (std::vector<std::string>{"2000:0", "6:0"}));

    m_ui.clash = NumberClash::Replace;
    result = Import(file);
    ASSERT_EQ(result.status, import::ReadStatus::Imported);
    // The renumbering import above already added point 6, so this time both numbers clash.
    EXPECT_EQ(result.replaced, 2);  // 5 and 6
    EXPECT_DOUBLE_EQ(db.GetX(Record(5)), 2.0);
}

TEST_F(LandXmlTest, LineworkOfParcelsAlignmentsAndPlanFeatures)
{
    const auto result = Import(Fixture("linework.xml"));
    ASSERT_EQ(result.status, import::ReadStatus::Imported) << m_error;
    EXPECT_EQ(m_skipped, 1);  // the plan feature's curve has no centre
    // The file's four named points get numbers from 100001 in order, in a job that was empty
    // before.
    const std::int32_t P1 = 100001, P2 = 100002, P3 = 100003, C = 100004;
    auto v = [](std::int32_t n, int type) {
        return std::to_string(n) + ":" + std::to_string(type);
    };

    CStringStore* parcels = Job().FindStringFolder("parcels");
    ASSERT_NE(parcels, nullptr);
    ASSERT_EQ(parcels->GetStringCount(), 4);
    EXPECT_EQ(parcels->GetStringName(0), "Block 1");
    // The parcel closes by naming its first point again as the last vertex.
    EXPECT_EQ(Vertices("parcels", 0),
              (std::vector<std::string>{v(P1, 0), v(P2, 0), v(P3, 0), v(P1, 0)}));
    StringTextList keys, values;
    parcels->GetStringAttributes(0, keys, values);
    ASSERT_EQ(keys.size(), 5u);
    // A column with a value list carries the list in its key after the first line, so the
    // comparison stops at the line break.
    EXPECT_EQ(keys[0].substr(0, 6), "class\n");
    EXPECT_EQ(values[0], "Easement");
    EXPECT_EQ(keys[1], "desc");
    EXPECT_EQ(values[1], "drainage easement");
    EXPECT_EQ(keys[4], "geomName");

    // A counter-clockwise curve, then two runs that do not join.
    EXPECT_EQ(parcels->GetStringName(1), "Lot 2");
    // A curve is stored as start, centre and end. The centre's type gives the turning direction:
    // -1 is counter-clockwise, and the road below has 1 for clockwise.
    EXPECT_EQ(Vertices("parcels", 1), (std::vector<std::string>{v(P1, 0), v(C, -1), v(P3, 0)}));
    // When a parcel's lines do not join, each run becomes a string of its own, named with 1, 2 and
    // so on after the parcel's name.
    EXPECT_EQ(parcels->GetStringName(2), "Lot 21");
    EXPECT_EQ(Vertices("parcels", 2), (std::vector<std::string>{v(P2, 0), v(P3, 0)}));
    EXPECT_EQ(parcels->GetStringName(3), "Lot 22");
    parcels->GetStringAttributes(3, keys, values);
    // The same two lists held five entries before, so a count of one also shows that the call
    // replaces their content.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], "center");
    EXPECT_EQ(values[0], "C");
    // Positions become new points coded "$string".
    CPointDatabase& db = Job().m_points;
    const std::int32_t start = parcels->GetVertexPoint(3, 0);
    const std::int32_t r = Record(start);
    EXPECT_DOUBLE_EQ(db.GetX(r), 20.0);
    EXPECT_DOUBLE_EQ(db.GetY(r), 10.0);
    EXPECT_EQ(db.GetCode(r), "$string");
    EXPECT_GE(db.GetHeight(r), 1e10);
    EXPECT_FLOAT_EQ(static_cast<float>(db.GetHeight(Record(parcels->GetVertexPoint(3, 1)))), 5.0f);

    // A clockwise curve and an irregular line whose first position is P3.
    CStringStore* alignment = Job().FindStringFolder("alignment");
    ASSERT_NE(alignment, nullptr);
    ASSERT_EQ(alignment->GetStringCount(), 1);
    const auto road = Vertices("alignment", 0);
    // The curve gives three vertices and the irregular line two more, as its first position is P3
    // and is not stored twice.
    ASSERT_EQ(road.size(), 5u);
    EXPECT_EQ(road[0], v(P1, 0));
    EXPECT_EQ(road[1], v(C, 1));
    EXPECT_EQ(road[2], v(P3, 0));
    // The plan feature's start lies within 0.001 of the road's last position.
    CStringStore* feature = Job().FindStringFolder("planfeature");
    ASSERT_NE(feature, nullptr);
    // Both strings hold the same point number, so the nearby position reused the road's point and
    // made no second one.
    EXPECT_EQ(feature->GetVertexPoint(0, 0), alignment->GetVertexPoint(0, 4));
    EXPECT_EQ(feature->GetVertexCount(0), 2);
}

TEST_F(LandXmlTest, SurfacesWithTrianglesBoundariesAndBreaklines)
{
    // The loop runs for 1 and 500 and then stops at 999. With 500 as the highest number, the
    // file's P id k becomes 500 + k.
    for (int n = 1; n <= 500; n += 499) AddJobPoint(n, n, n);  // the job's highest is 500
    // The answers follow the order of the surfaces in the file: the ground is natural, the ridge
    // design.
    m_ui.kinds = {kSurfaceNatural, kSurfaceDesign};
    const auto result = Import(Fixture("surface.xml"));
    ASSERT_EQ(result.status, import::ReadStatus::Imported) << m_error;
    EXPECT_TRUE(m_surfaceRead);
    EXPECT_EQ(m_ui.asked, (std::vector<std::string>{"Existing ground 1/2", "Ridge 2/2"}));
    EXPECT_EQ(result.surfaces, 2);

    // (The new job's empty natural surface takes the first one.)
    const CSurfaceParams* ground = Named("Existing ground");
    const CSurfaceParams* ridge = Named("Ridge");
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(ridge, nullptr);
    EXPECT_NE(ground->GetNumber(), ridge->GetNumber());
    EXPECT_EQ(ground->GetName(), "Existing ground");
    EXPECT_TRUE(ground->GetLocked());
    EXPECT_EQ(ground->GetKind(), 0);
    EXPECT_EQ(ridge->GetName(), "Ridge");
    EXPECT_FALSE(ridge->GetLocked());
    EXPECT_EQ(ridge->GetKind(), 1);

    // P ids 1..4 become 501..504; the faces follow them, the invisible one too.
    CPointDatabase& db = Job().m_points;
    EXPECT_DOUBLE_EQ(db.GetX(Record(504)), 0.0);
    EXPECT_DOUBLE_EQ(db.GetY(Record(504)), 20.0);
    EXPECT_FLOAT_EQ(static_cast<float>(db.GetHeight(Record(504))), 10.25f);  // numbers on two lines
    const auto triangles = StoredTriangles(ground->GetNumber(), kSurfaceNatural);
    // The corner order is the file's as well: face 1 2 3 is stored as 501 502 503.
    EXPECT_EQ(triangles,
              (std::vector<std::array<std::int32_t, 3>>{{501, 502, 503}, {501, 503, 504}}));

    // Data points, boundary and breakline points after them, on "breakline".
    const std::int32_t data = Record(505);
    EXPECT_EQ(db.GetCode(data), "surfPt");
    EXPECT_EQ(LowerAscii(db.GetLayerName(data)), "breakline");
    // The folder number counts on through the whole import: the ground's boundary is discon1, its
    // breaklines discon2 and the ridge's breaklines discon3.
    CStringStore* boundary = Job().FindStringFolder("discon1");
    ASSERT_NE(boundary, nullptr);
    EXPECT_EQ(boundary->GetStringName(0), "outer");
    EXPECT_EQ(boundary->GetVertexCount(0), 4);
    CStringStore* breaklines = Job().FindStringFolder("discon2");
    ASSERT_NE(breaklines, nullptr);
    ASSERT_EQ(breaklines->GetStringCount(), 1);  // the one-point breakline makes no string
    EXPECT_EQ(breaklines->GetStringName(0), "bank");
    const std::int32_t bank = Record(breaklines->GetVertexPoint(0, 1));
    EXPECT_EQ(db.GetCode(bank), "bank");
    EXPECT_NEAR(db.GetChainage(bank), 14.142, 1e-4);
    // The design surface's breakline points carry design heights only.
    CStringStore* ridgeLines = Job().FindStringFolder("discon3");
    ASSERT_NE(ridgeLines, nullptr);
    const std::int32_t top = Record(ridgeLines->GetVertexPoint(0, 1));
    // Heights from 1e10 up stand for no height. The elevation is found as the design height
    // instead.
    EXPECT_GE(db.GetHeight(top), 1e10);
    EXPECT_FLOAT_EQ(static_cast<float>(db.GetDesignHeight(top)), 2.0f);
}

TEST_F(LandXmlTest, PointsTheJobCannotKeepAreLeftOutByLineWithTheFacesOnThem)
{
    const auto result = Import(
        "<?xml version=\"1.0\"?>\n"
        "<LandXML><CgPoints>\n"
        "<CgPoint name=\"1\">10 20 30</CgPoint>\n"
        "<CgPoint name=\"2\">11 21 1e40</CgPoint>\n"
        "<CgPoint name=\"3\">1e300 22 32</CgPoint>\n"
        "</CgPoints><Surfaces><Surface name=\"S\"><Definition surfType=\"TIN\"><Pnts>\n"
        "<P id=\"1\">0 0 10</P>\n"
        "<P id=\"2\">0 20 10.5</P>\n"
        "<P id=\"3\">20 20 -1e40</P>\n"
        "<P id=\"4\">20 0 11</P>\n"
        "</Pnts><Faces><F>1 2 3</F><F>1 2 4</F></Faces></Definition></Surface></Surfaces>"
        "</LandXML>\n");
    ASSERT_EQ(result.status, import::ReadStatus::Imported) << m_error << result.message;
    EXPECT_EQ(result.refused.malformedLines, 3);
    // One CgPoint and P 1, 2 and 4 remain.
    EXPECT_EQ(result.points, 4);
    EXPECT_EQ(Job().m_points.GetCount(), 4);
    // This walks record indexes, not point numbers, so it covers all four points however they were
    // numbered.
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_LT(std::fabs(Job().m_points.GetY(i)), 1e9);
        EXPECT_LT(std::fabs(Job().m_points.GetHeight(i)), 1e6);
    }
    // Face 1 2 3 rests on the refused P 3 and goes with it; face 1 2 4 stays.
    EXPECT_EQ(result.triangles, 1);
    const std::string text = import::ResultText(result, m_skipped);
    EXPECT_NE(text.find("3 lines could not be read as points and were skipped (the first is line "
                        "4).\nLine 4: the height 1e+40 is out of range (the job keeps heights "
                        "below 1e6 in size).\nLine 5: the northing 1e+300 is out of range (the "
                        "job keeps positions below 1e9 in size).\nLine 9: the height -1e+40 is "
                        "out of range"),
              std::string::npos)
        << text;
    // Position 0 means that the summary line comes first, ahead of the text on skipped lines.
    EXPECT_EQ(text.find("4 points, 0 strings and 1 surfaces were imported."), 0u) << text;
}

TEST_F(LandXmlTest, ATenThousandFaceSurfaceKeepsTheFilesTriangles)
{
    // A 51 x 101 grid of points, two faces per cell, ids from 1 in an empty
    // job (numbers unchanged); the diagonals alternate.
    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>\n<LandXML version=\"1.2\"><Surfaces><Surface name=\"grid\">"
           "<Definition surfType=\"TIN\"><Pnts>\n";
    const int cols = 101, rows = 51;
    // Ids run row by row from 1: the first corner is 1, the one below it 102, and the last is 50 *
    // 101 + 100 + 1 = 5151.
    auto id = [&](int r, int c) { return r * cols + c + 1; };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            out << "<P id=\"" << id(r, c) << "\">" << r * 2.5 << " " << c * 2.5 << " "
                << 10 + 0.01 * (r + c) << "</P>\n";
    out << "</Pnts><Faces>\n";
    std::vector<std::array<std::int32_t, 3>> expected;
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < cols; ++c) {
            // The cells are squares, so neither diagonal is the better one by shape. Alternating
            // them gives a pattern that triangulating the points afresh would hardly repeat, so a
            // match shows that the file's faces were kept.
            const bool flip = (r + c) % 2 == 1;
            // Cell (0,0) gives faces 1 2 103 and 1 103 102. Cell (0,1) is flipped and gives 2 3
            // 103 and 3 104 103.
            const std::array<std::int32_t, 3> a =
                flip ? std::array<std::int32_t, 3>{id(r, c), id(r, c + 1), id(r + 1, c)}
                     : std::array<std::int32_t, 3>{id(r, c), id(r, c + 1), id(r + 1, c + 1)};
            const std::array<std::int32_t, 3> b =
                flip ? std::array<std::int32_t, 3>{id(r, c + 1), id(r + 1, c + 1), id(r + 1, c)}
                     : std::array<std::int32_t, 3>{id(r, c), id(r + 1, c + 1), id(r + 1, c)};
            for (const auto& t : {a, b}) {
                out << "<F>" << t[0] << " " << t[1] << " " << t[2] << "</F>\n";
                expected.push_back(t);
            }
        }
    out << "</Faces></Definition></Surface></Surfaces></LandXML>\n";
    // 50 rows of 100 cells with two faces each.
    ASSERT_EQ(expected.size(), 10000u);

    const auto result = Import(out.str());
    ASSERT_EQ(result.status, import::ReadStatus::Imported) << m_error;
    EXPECT_EQ(result.triangles, 10000);
    EXPECT_EQ(result.points, rows * cols);
    const CSurfaceParams* grid = Named("grid");
    ASSERT_NE(grid, nullptr);
    // The ids stayed as they were, so the file's triples compare directly, order included.
    EXPECT_EQ(StoredTriangles(grid->GetNumber(), kSurfaceNatural), expected);
}

// One refused file: the name becomes the end of the test's name and must therefore be letters and
// digits, and the expected text is a part of the error message, not all of it.
struct Refused {
    const char* name;
    const char* fixture;
    const char* expected;
};

class LandXmlRefused : public LandXmlTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(LandXmlRefused, FilesThatCannotBeReadChangeNothing)
{
    // The job holds a point beforehand, so an import that cleared it would show as well as one
    // that added to it.
    AddJobPoint(1, 5, 5);
    const JobState before = State();
    const auto result = Import(Fixture(GetParam().fixture));
    EXPECT_EQ(result.status, import::ReadStatus::Failed);
    EXPECT_NE(m_error.find(GetParam().expected), std::string::npos) << m_error;
    EXPECT_EQ(State(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LandXmlRefused,
    ::testing::Values(
        Refused{"UnclosedTag", "unclosed.xml",
                "<CgPoint> (line 5) is closed by </CgPoints> on line 6"},
        Refused{"WrongEncoding", "wrong_encoding.xml",
                "declares the encoding UTF-8, but line 4 holds bytes that are not UTF-8"},
        Refused{
            "FaceNamesAMissingPoint", "missing_face_point.xml",
            "Surface \"broken\": face 2 on line 16 names point 9, which the surface's points do "
            "not hold."}),
    [](const ::testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

TEST_F(LandXmlTest, ATruncatedFileIsRefusedWithAMessage)
{
    for (const char* name : {"points.xml", "linework.xml", "surface.xml"}) {
        const std::string whole = Fixture(name);
        // Cuts the file at every fifth byte, starting with an empty input. Adding 1 to the length
        // instead of taking 1 from the size avoids an unsigned wrap if the fixture is empty.
        for (std::size_t length = 0; length + 1 < whole.size(); length += 5) {
            CLandXmlImport reader;
            // Every cut before the root's closing tag leaves an element open.
            const bool read = reader.ReadBytes(whole.substr(0, length), m_progress);
            // Later cuts are still read, to see that they end normally, but their result is left
            // open.
            if (length < whole.rfind("</LandXML>")) {
                EXPECT_FALSE(read) << name << " cut at " << length;
                EXPECT_FALSE(reader.Error().empty()) << name << " cut at " << length;
            }
        }
    }
}

TEST_F(LandXmlTest, CancellingLeavesTheJobAsItWas)
{
    AddJobPoint(1, 5, 5);
    const JobState before = State();
    // Escape while reading.
    CLandXmlImport reader;
    // The token is cancelled before reading starts, so the outcome does not depend on timing.
    m_progress.Token().Cancel();
    EXPECT_FALSE(reader.ReadBytes(Fixture("surface.xml"), m_progress));
    EXPECT_TRUE(reader.WasCancelled());
    // A cancelled read returns false like a failed one; the empty error text and the cancelled
    // flag tell them apart.
    EXPECT_EQ(reader.Error(), "");
    // The next import uses the same progress object. Without the reset it would stop while reading
    // and come back as failed, never reaching the surface question.
    m_progress.Token().Reset();
    // Cancel of the surface question.
    m_ui.cancelKind = true;
    // The file reads well here, and the cancel comes while adding to the job. The state check
    // below covers both ways of cancelling.
    EXPECT_EQ(Import(Fixture("surface.xml")).status, import::ReadStatus::Cancelled);
    EXPECT_EQ(State(), before);
}

TEST_F(LandXmlTest, LengthsInTheFilesUnitReachTheJobInItsUnit)
{
    // The job's unit is set before the import, since lengths are converted on their way in. A foot
    // is 0.3048 m, so the file's values become 1, 10 and 100.
    Job().m_nLengthUnit = kUnitFeet;
    const std::string file =
        "<LandXML><Units><Metric linearUnit=\"meter\"/></Units>"
        "<CgPoints><CgPoint name=\"1\">0.3048 3.048 30.48</CgPoint></CgPoints></LandXML>";
    ASSERT_EQ(Import(file).status, import::ReadStatus::Imported) << m_error;
    CPointDatabase& db = Job().m_points;
    EXPECT_NEAR(db.GetY(Record(1)), 1.0, 1e-9);
    EXPECT_NEAR(db.GetX(Record(1)), 10.0, 1e-9);
    // The height has a wider tolerance than the positions: floats near 100 lie about 8e-6 apart,
    // too coarse for 1e-9.
    EXPECT_NEAR(db.GetHeight(Record(1)), 100.0, 1e-4);
}

TEST_F(LandXmlTest, AFileWithNothingToImportSaysSo)
{
    // The file is valid LandXML, so reading succeeds and the outcome is a status of its own with a
    // message, not a failure.
    const auto result = Import("<LandXML><Project name=\"x\"/></LandXML>");
    EXPECT_EQ(result.status, import::ReadStatus::NothingImported);
    EXPECT_NE(result.message.find("holds nothing this program imports"), std::string::npos);
}

}  // namespace land_xml_test

}  // namespace land_xml_test
