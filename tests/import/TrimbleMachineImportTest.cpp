// The Trimble machine file (.gps) import over the hand-made fixtures of
// tests/data/trimble: Check Data's summary, the master bench, benches, raw
// tracks and grid nodes (with and without the cut/fill grid, null heights,
// thinning), metres and feet, the moves of the whole job, and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coords/GeoidSettings.h"
#include "coords/Redfearn.h"
#include "coords/StatePlane.h"
#include "core/Geometry.h"
#include "core/Units.h"
#include "import/TrimbleMachineImport.h"
#include "platform/Settings.h"
#include "tests/support/AG3TestSupport.h"

namespace trimble_machine_import_test {

using coords::kGeoidStatePlane;
using core::kUnitMetres;
using core::kUnitUsSurveyFeet;

namespace {

using import::MachineImportOptions;
using import::MachineImportResult;
using import::ReadStatus;

// The file name is added to the trimble folder under the data root that the build defines.
std::string Data(const std::string& name)
{
    return std::string(BRANTLOW_TEST_DATA) + "/trimble/" + name;
}

// Tests that need several jobs call TearDown and SetUp themselves. Record indices and pointers
// into m_doc taken before that must not be used afterwards.
class TrimbleMachineImportTest : public ag3test::AG3JobTest {
protected:
    import::MachineFile Decode(const std::string& name) { m_bytes = ag3test::FileBytes(Data(name));
    EXPECT_FALSE(m_bytes.empty()) << name << ": run tests/data/trimble/make_trimble_fixtures.py";
    // The decoded file stays in m_file, so that a test going through Import can still look at its
    // problem text afterwards.
    m_file = import::DecodeMachineFile(m_bytes);
    return m_file;
} import::ImportSummary Import(const std::string& name, const MachineImportOptions& o,
                               MachineImportResult* r)
{
    return import::ImportMachineFile(*m_doc, Decode(name), o, *m_prompt, m_progress, r);
}
std::int32_t ByCode(const std::string& code)
{
    // Returns the first record with exactly this code, or -1. The case counts here: "mb" does not
    // find "MB".
    for (std::int32_t i = 0; i < m_doc->m_points.GetCount(); ++i)
        if (m_doc->m_points.GetCode(i) == code) return i;
    return -1;
}
std::vector<std::int32_t> OnLayer(const std::string& layer)
{
    // Indices come in record order. Tests rely on this when they take element 0 as grid node (0,
    // 0) or compare two imports element by element.
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; i < m_doc->m_points.GetCount(); ++i)
        if (m_doc->m_layers.GetLayerName(static_cast<unsigned>(m_doc->m_points.GetLayer(i))) ==
            layer)
            out.push_back(i);
    return out;
}
std::vector<std::uint8_t> m_bytes;
import::MachineFile m_file;  // the last file decoded
};                           // namespace

TEST_F(TrimbleMachineImportTest, CheckDataSummary)
{
    const import::MachineFile f = Decode("machine_m.gps");
    ASSERT_TRUE(f.usable);
    EXPECT_TRUE(f.problem.empty()) << f.problem;
    const import::MachineCheck c = import::CheckMachineFile(f);
    EXPECT_EQ(c.units, 0);
    EXPECT_EQ(c.benches, 2);
    EXPECT_EQ(c.rawPoints, 3);
    EXPECT_EQ(c.gridPoints, 12);
    // One of the twelve nodes has a null height; it counts as a grid point but not as a valid
    // height, and it must not enter the minimum or maximum.
    EXPECT_EQ(c.validHeights, 11);
    EXPECT_NEAR(c.benchHeight, 123.456, 1e-9);
    // Grid heights are stored relative to the bench in steps of 1/400 m: 400 gives 123.456 + 1 =
    // 124.456, and 452 gives 123.456 + 1.13 = 124.586.
    EXPECT_NEAR(c.minHeight, 123.456 + 400 / 400.0, 1e-9);
    EXPECT_NEAR(c.maxHeight, 123.456 + 452 / 400.0, 1e-9);
    // The padding spaces are part of the expected text, so the column widths are checked as well.
    EXPECT_EQ(c.benchLocation, "Lat -35.50000000       Lon 149.25000000    ");
    EXPECT_EQ(f.benches[0].name, "BM one");
    EXPECT_EQ(f.blocks.size(), 3u);
}

TEST_F(TrimbleMachineImportTest, MetresFileWithCutFillIntoUtm)
{
    MachineImportOptions o;
    // The entered height takes the place of the file's 123.456, so the heights below are counted
    // from 100.
    o.enteredBenchHeight = 100.0;
    MachineImportResult r;
    const auto s = Import("machine_m.gps", o, &r);
    ASSERT_EQ(s.status, ReadStatus::Imported) << s.failure;
    CPointDatabase& p = m_doc->m_points;
    EXPECT_EQ(m_doc->m_nLengthUnit, kUnitMetres);
    // The master bench ends at its own UTM position.
    const std::int32_t mb = ByCode("mb");
    ASSERT_GE(mb, 0);
    EXPECT_EQ(p.GetDescription(mb), "master bench");
    EXPECT_NEAR(p.GetHeight(mb), 100.0, 1e-4);
    Redfearn red;
    // The expected place is computed here from the bench's latitude and longitude in its own zone,
    // and not read back from the import.
    ASSERT_EQ(red.GeoToGrid(-35.5, 149.25, Redfearn::kDecimalDegrees, Redfearn::kOwnZone), 0);
    EXPECT_NEAR(p.GetX(mb), red.easting, 0.01);
    EXPECT_NEAR(p.GetY(mb), red.northing, 0.01);
    // Bench one: 8 and 4 quarter metres from the bench, height 100 + 200 / 400.
    const std::int32_t b1 = ByCode("BM one");
    ASSERT_GE(b1, 0);
    // Eight and four quarter metres are 2 m and 1 m, about 2.236 m apart. Comparing the distance
    // and not the two offsets keeps the check free of any turn of the job.
    EXPECT_NEAR(PointDistance(p.GetX(mb), p.GetY(mb), p.GetX(b1), p.GetY(b1)), std::hypot(2.0, 1.0),
                0.005);
    EXPECT_NEAR(p.GetHeight(b1), 100.5, 1e-4);
    EXPECT_EQ(p.GetDescription(b1), "bench");
    // Bench two has no height.
    EXPECT_GT(std::fabs(p.GetHeight(ByCode("BM two"))), 1e10);
    // Tracks: three lines; the first point 0.25 above the bench, the second (0) without height.
    EXPECT_EQ(r.rawPoints, 3);
    EXPECT_EQ(r.lines, 3);
    CStringStore* lines = m_doc->FindStringFolder("import_lines");
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->GetStringCount(), 3);
    EXPECT_EQ(lines->GetStringName(0), "line1");
    EXPECT_EQ(lines->GetVertexCount(0), 2);
    EXPECT_EQ(lines->GetVertexCount(1), 0);  // an empty block still makes its line
    EXPECT_EQ(lines->GetVertexCount(2), 1);
    // A string keeps point numbers, so FindPoint has to turn them into record indices before the
    // getters can be used.
    const std::int32_t g0 = p.FindPoint(lines->GetVertexPoint(0, 0), false);
    const std::int32_t g1 = p.FindPoint(lines->GetVertexPoint(0, 1), false);
    EXPECT_EQ(p.GetCode(g0), "gps");
    EXPECT_NEAR(p.GetHeight(g0), 100.25, 1e-4);
    EXPECT_GT(std::fabs(p.GetHeight(g1)), 1e10);
    // Grid nodes: both grids valid at 10 of 12 nodes.
    const auto nodes = OnLayer("IMPORT_GPS");
    // The design grid has 11 valid heights, and one of those nodes has no cut/fill value. Without
    // importNullHeights a node is brought in only where both are known.
    ASSERT_EQ(nodes.size(), 10u);
    EXPECT_EQ(r.gridPoints, 10);
    // Node (0, 0): design 400/400, cut/fill 40/400.
    const std::int32_t n0 = nodes[0];
    EXPECT_NEAR(p.GetDesignHeight(n0), 101.0, 1e-4);
    // The natural height is the design height plus the cut/fill: 101.0 + 40 / 400 = 101.1.
    EXPECT_NEAR(p.GetHeight(n0), 101.1, 1e-4);
    EXPECT_NEAR(p.GetChainage(n0), 0, 1e-9);
    EXPECT_NEAR(p.GetX(n0), p.GetX(mb), 0.005);
    // Node (1, 0): 1 m east.
    EXPECT_NEAR(p.GetX(nodes[1]) - p.GetX(n0), 1.0, 0.005);
    // Design 100 + 404 / 400 = 101.01 with a cut/fill of -0.1 gives 100.91, so the sign of the
    // cut/fill is checked here.
    EXPECT_NEAR(p.GetHeight(nodes[1]), 100 + 404 / 400.0 - 0.1, 1e-4);
}

TEST_F(TrimbleMachineImportTest, GridChoices)
{
    struct Case {
        const char* file;
        bool nulls, thin, raw;
        std::size_t nodes, tracks;
    };
    // The node counts follow from the grids: 12 with nulls kept, 10 where design and cut/fill are
    // both known, and 11 where there is no usable cut/fill grid and the design alone decides.
    const Case cases[] = {
        {"machine_m.gps", true, false, true, 12, 3},    // null heights kept
        {"machine_m.gps", false, true, true, 1, 3},     // thinning: only node (0, 0)
        {"machine_m.gps", false, false, false, 10, 0},  // no raw points, no lines
        {"machine_design_only.gps", false, false, true, 11, 0},
        {"machine_cutfill_past_end.gps", false, false, true, 11, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.nulls ? " nulls" : "") + (c.thin ? " thin" : "") +
                     (c.raw ? "" : " noraw"));
        TearDown();
        // A fatal failure inside SetUp leaves only SetUp, so the wrapper is needed to end the test
        // as well and not go on without a job.
        ASSERT_NO_FATAL_FAILURE(SetUp());
        MachineImportOptions o;
        o.importNullHeights = c.nulls;
        o.thinPoints = c.thin;
        o.importRawPoints = c.raw;
        MachineImportResult r;
        ASSERT_EQ(Import(c.file, o, &r).status, ReadStatus::Imported);
        EXPECT_EQ(OnLayer("IMPORT_GPS").size(), c.nodes);
        EXPECT_EQ(static_cast<std::size_t>(r.rawPoints), c.tracks);
        if (!c.raw) {
            EXPECT_FALSE(m_doc->FindStringFolder("import_lines"));
        }
        // Design only: the node's design height without a height.
        if (std::string(c.file) != "machine_m.gps") {
            // With no height entered, the file's own bench height is the base: 123.456 + 400 / 400
            // = 124.456.
            const std::int32_t n0 = OnLayer("IMPORT_GPS")[0];
            EXPECT_GT(std::fabs(m_doc->m_points.GetHeight(n0)), 1e10);
            EXPECT_NEAR(m_doc->m_points.GetDesignHeight(n0), 123.456 + 1.0, 1e-3);
        }
    }
}

TEST_F(TrimbleMachineImportTest, FeetFileTurnedByTheGridRotation)
{
    MachineImportOptions o;
    o.enteredBenchHeight = 1e15;  // "NULL": the file's bench height
    MachineImportResult r;
    ASSERT_EQ(Import("machine_ft.gps", o, &r).status, ReadStatus::Imported);
    EXPECT_EQ(m_doc->m_nLengthUnit, kUnitUsSurveyFeet);
    CPointDatabase& p = m_doc->m_points;
    const std::int32_t mb = ByCode("mb"), b1 = ByCode("BM one");
    // 30480 mm is 100 ft.
    EXPECT_NEAR(p.GetHeight(mb), 100.0, 1e-3);
    // Bench heights stay relative without an entered height: 200 / 100 ft.
    EXPECT_NEAR(p.GetHeight(b1), 2.0, 1e-4);
    // (8, 4) ft offsets, turned 30 degrees clockwise; on the zone's central meridian.
    const double dx = p.GetX(b1) - p.GetX(mb), dy = p.GetY(b1) - p.GetY(mb);
    // The file's feet go to metres by 3.2808 and from there to the job's US survey feet: 8.944 ft
    // are 2.726 m. The expected value takes the same two steps.
    double metres = std::hypot(8.0, 4.0) / 3.2808;
    ConvertUnits(kUnitMetres, kUnitUsSurveyFeet, &metres);
    EXPECT_NEAR(std::hypot(dx, dy), metres, 0.01);
    // A bearing runs clockwise from north, hence east before north in atan2: offsets (8, 4) bear
    // 63.43 degrees, and the rotation of 30 makes 93.43.
    EXPECT_NEAR(PointBearing(0, 0, dx, dy), std::atan2(8.0, 4.0) + 30 * M_PI / 180, 2e-3);
    // The grid's design heights in feet: 400 / 100 above the bench.
    EXPECT_NEAR(p.GetDesignHeight(OnLayer("IMPORT_GPS")[0]), 104.0, 1e-3);
}

TEST_F(TrimbleMachineImportTest, AJobWithPointsKeepsItsUnit)
{
    // A single point is enough to fix the job's unit. Without it this file would switch the job to
    // US survey feet, as in the test before.
    m_doc->AddPoint("0", 7, 0, 0, 1.0f, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    MachineImportOptions o;
    o.enteredBenchHeight = 1e15;
    // The result is optional; a null pointer is accepted.
    ASSERT_EQ(Import("machine_ft.gps", o, nullptr).status, ReadStatus::Imported);
    EXPECT_EQ(m_doc->m_nLengthUnit, kUnitMetres);
    // 100 ft in metres.
    EXPECT_NEAR(m_doc->m_points.GetHeight(ByCode("mb")), 30.48, 1e-3);
}

TEST_F(TrimbleMachineImportTest, StatePlaneZoneChecks)
{
    MachineImportOptions o;
    // Selects state plane while no zone has been chosen yet.
    o.gridSystem = 1;
    MachineImportResult r;
    auto s = Import("machine_m.gps", o, &r);
    EXPECT_EQ(s.status, ReadStatus::Failed);
    EXPECT_TRUE(r.stayOpen);
    EXPECT_TRUE(m_prompt->Saw("No State Grid Zone selected in state plane combo box"));
    // A text without a zone number at its start; it is refused with another message than an absent
    // choice.
    o.zoneText = "Alabama";
    s = Import("machine_m.gps", o, &r);
    EXPECT_TRUE(m_prompt->Saw("Problem getting zone number"));
    // The zone is checked before anything is added, so both refused attempts leave the job empty
    // and the user can choose again.
    EXPECT_EQ(m_doc->m_points.GetCount(), 0);
}

TEST_F(TrimbleMachineImportTest, StatePlaneImportTurnsTheJobAndKeepsTheZone)
{
    // The bench moved to North Dakota: 47 N, 100.5 W.
    auto bytes = ag3test::FileBytes(Data("machine_m.gps"));
    // Writes a 32-bit value with its highest byte first: 47 * 3600000 = 169200000 is stored as 0A
    // 15 C9 80. The cast to unsigned comes before the shift so that a negative longitude is split
    // into its two's complement bytes.
    auto put = [&](std::size_t at, std::int32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes[at + k] =
                static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (24 - 8 * k));
    };
    put(194, 47 * 3600000);
    // Angles are stored in thousandths of a second, 3600000 to the degree. -1005 * 360000 is
    // -100.5 degrees in whole numbers, and west is negative in the file.
    put(198, -1005 * 360000);
    std::vector<std::string> zones;
    FillStatePlaneZones(zones);
    std::string zone;
    // rfind with position 0 asks whether the text begins with 3301. The whole text is taken from
    // the list, since the import expects the zone as the list writes it.
    for (const auto& z : zones)
        if (z.rfind("3301", 0) == 0) zone = z;
    ASSERT_FALSE(zone.empty());
    MachineImportOptions o;
    o.gridSystem = 1;
    o.zoneText = zone;
    MachineImportResult r;
    ASSERT_EQ(import::ImportMachineFile(*m_doc, import::DecodeMachineFile(bytes), o, *m_prompt,
                                        m_progress, &r)
                  .status,
              ReadStatus::Imported);
    EXPECT_TRUE(r.moved);
    // The zone is remembered as its full text, in the form that zoneText takes.
    EXPECT_EQ(platform::CurrentSettings().GetString("TrimbleGPS", "StatePlane", ""), zone);
    // The bench where the zone puts 47 N 100.5 W.
    double n = 0, e = 0, h = 0;
    // Longitude is counted positive to the west here, unlike in the file, and the northing comes
    // back before the easting.
    ASSERT_TRUE(LatLongToStatePlane(0, 47.0, 100.5, 0, n, e, h));
    CPointDatabase& p = m_doc->m_points;
    const std::int32_t mb = ByCode("mb"), b1 = ByCode("BM one");
    EXPECT_NEAR(p.GetX(mb), e, 0.01);
    EXPECT_NEAR(p.GetY(mb), n, 0.01);
    // Turned about the bench: the distance stays.
    EXPECT_NEAR(PointDistance(p.GetX(mb), p.GetY(mb), p.GetX(b1), p.GetY(b1)), std::hypot(2.0, 1.0),
                1e-6);
    int type = -1;
    // The job itself must record that it is now in state plane, since its coordinates alone do not
    // tell.
    ASSERT_TRUE(GetGeoidType(m_doc->GetJobStorage(), &type));
    EXPECT_EQ(type, kGeoidStatePlane);
}

TEST_F(TrimbleMachineImportTest, DamagedFiles)
{
    {
        SCOPED_TRACE("a bench chain that loops back is read once");
        const import::MachineFile f = Decode("machine_loop.gps");
        EXPECT_EQ(f.benches.size(), 2u);
        EXPECT_NE(f.problem.find("loops back"), std::string::npos);
    }
    {
        SCOPED_TRACE("a file that ends inside the grid");
        const import::MachineFile f = Decode("machine_short.gps");
        ASSERT_TRUE(f.usable);
        // Eight of the twelve values are there: two of the three rows.
        EXPECT_EQ(f.design.rows, 2);
        EXPECT_EQ(f.design.values.size(), 8u);
        EXPECT_NE(f.problem.find("past the end"), std::string::npos);
        MachineImportResult r;
        EXPECT_EQ(import::ImportMachineFile(*m_doc, f, {}, *m_prompt, m_progress, &r).status,
                  ReadStatus::Imported);
        EXPECT_TRUE(m_prompt->Saw("is damaged"));
    }
    {
        SCOPED_TRACE("a grid of spacing 0: the points so far stay, the dialog stays open");
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
        auto bytes = ag3test::FileBytes(Data("machine_m.gps"));
        // The header holds the offset of the design grid at bytes 124 to 127, highest byte first.
        // Reading it here keeps the change below in the right place if the fixture is laid out
        // anew.
        const std::uint32_t design =
            (bytes[124] << 24) | (bytes[125] << 16) | (bytes[126] << 8) | bytes[127];
        // The spacing is a two-byte value 32 bytes into the grid, so both bytes are cleared.
        bytes[design + 32] = bytes[design + 33] = 0;
        MachineImportResult r;
        import::ImportMachineFile(*m_doc, import::DecodeMachineFile(bytes), {}, *m_prompt,
                                  m_progress, &r);
        EXPECT_TRUE(r.stayOpen);
        EXPECT_TRUE(m_prompt->Saw("internal error - natural height grid has zero grid size."));
        // The master bench, two benches and three track points go in before the grid is looked at,
        // and they are not taken back.
        EXPECT_EQ(m_doc->m_points.GetCount(), 1 + 2 + 3);
    }
    {
        SCOPED_TRACE("a header cut short");
        // The header needs more than 100 bytes: the bench's latitude and longitude alone stand at
        // 194 to 201.
        const std::vector<std::uint8_t> shortHeader(100, 0);
        EXPECT_FALSE(import::DecodeMachineFile(shortHeader).usable);
    }
}

// A cut/fill node takes the design value of the node at its place, however
// either grid is laid out: a negative spacing walks a grid from its far
// corner.
TEST_F(TrimbleMachineImportTest, ADesignGridLaidOutFromItsFarCornerGivesTheSameNodes)
{
    MachineImportOptions o;
    o.enteredBenchHeight = 100.0;
    struct Node {
        double x, y, h, design;
    };
    std::vector<Node> nodes[2];
    const char* names[] = {"machine_m.gps", "machine_reversed_design.gps"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(names[k]);
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
        MachineImportResult r;
        ASSERT_EQ(Import(names[k], o, &r).status, ReadStatus::Imported);
        EXPECT_TRUE(m_file.problem.empty()) << m_file.problem;
        EXPECT_EQ(r.gridPoints, 10);
        CPointDatabase& p = m_doc->m_points;
        // Copied out as values, because the next round replaces the job these records belong to.
        for (std::int32_t i : OnLayer("IMPORT_GPS"))
            nodes[k].push_back({p.GetX(i), p.GetY(i), p.GetHeight(i), p.GetDesignHeight(i)});
    }
    ASSERT_EQ(nodes[0].size(), 10u);
    ASSERT_EQ(nodes[1].size(), nodes[0].size());
    // Compared index by index, so the nodes must come in the same order too, and not only at the
    // same places.
    for (std::size_t i = 0; i < nodes[0].size(); ++i) {
        EXPECT_NEAR(nodes[1][i].x, nodes[0][i].x, 1e-6) << i;
        EXPECT_NEAR(nodes[1][i].y, nodes[0][i].y, 1e-6) << i;
        EXPECT_NEAR(nodes[1][i].h, nodes[0][i].h, 1e-4) << i;
        EXPECT_NEAR(nodes[1][i].design, nodes[0][i].design, 1e-4) << i;
    }
}

// The shape of a file the fuzzer found: a design grid of no nodes under a
// cut/fill grid that claims more values than the file holds. Only the nodes
// the file holds are read, and none finds a design value it does not have.
TEST_F(TrimbleMachineImportTest, AGridClaimingMoreValuesThanTheFileHoldsReadsWhatItHolds)
{
    const import::MachineFile f = Decode("machine_grid_claims_more.gps");
    ASSERT_TRUE(f.usable);
    EXPECT_EQ(f.design.rows * f.design.columns, 0);
    EXPECT_EQ(f.cutfill.columns, 2);
    EXPECT_EQ(f.cutfill.rows, 6);
    // Two columns by six rows are the twelve values the file really holds; rows has been cut down
    // to match, so rows times columns never passes the end of values.
    EXPECT_EQ(f.cutfill.values.size(), 12u);
    EXPECT_NE(f.problem.find("past the end"), std::string::npos) << f.problem;
    for (const bool nulls : {false, true}) {
        SCOPED_TRACE(nulls ? "with null heights" : "without null heights");
        // Only the job is renewed; f is a copy decoded once and serves both rounds.
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
        MachineImportOptions o;
        o.importNullHeights = nulls;
        MachineImportResult r;
        import::ImportMachineFile(*m_doc, f, o, *m_prompt, m_progress, &r);
        // Without a design value no node has a height, so none comes in by default. With nulls
        // kept the twelve nodes come in at their places, still without heights.
        EXPECT_EQ(r.gridPoints, nulls ? 12 : 0);
        for (std::int32_t i : OnLayer("IMPORT_GPS")) {
            EXPECT_GT(std::fabs(m_doc->m_points.GetHeight(i)), 1e10);
            EXPECT_GT(std::fabs(m_doc->m_points.GetDesignHeight(i)), 1e10);
        }
        EXPECT_TRUE(m_prompt->Saw("is damaged"));
    }
}

TEST_F(TrimbleMachineImportTest, MovesNeedAMasterBench)
{
    m_doc->AddPoint("0", 1, 10, 10, 1.0f, "x", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    EXPECT_FALSE(import::ConvertJobToUtm(*m_doc, -35.5, 149.25, *m_prompt));
    EXPECT_TRUE(m_prompt->Saw("No master bench point found."));
    // A refused move leaves the points where they were.
    EXPECT_NEAR(m_doc->m_points.GetX(0), 10, 1e-12);
    // "MB" counts as the master bench.
    m_doc->AddPoint("0", 2, 20, 20, 1.0f, "MB", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    EXPECT_TRUE(import::ConvertJobToUtm(*m_doc, -35.5, 149.25, *m_prompt));
}

}  // namespace trimble_machine_import_test

}  // namespace trimble_machine_import_test
