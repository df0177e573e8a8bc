// The machine design file (.gps): byte layout of every block at the edge
// cases (no bench, one bench, no linework, design only, the fixed size and
// one step past it, long headers, missing values, values past 16 bits), the
// grid extents and their snapping, the export's refusals, and a file written
// from a job read back through the machine file import.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "coords/Redfearn.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "export/TrimbleMachineExport.h"
#include "export/TrimbleMachineDesign.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "import/TrimbleMachineImport.h"
#include "platform/Progress.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceServices.h"
#include "tests/support/ExportTestSupport.h"

using surface::SetDocumentPlanViews;

namespace {

using exportfmt::MachineDesignInput;

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
std::int16_t I16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::int16_t>((b[at] << 8) | b[at + 1]);
}
bool ZeroRange(const std::vector<std::uint8_t>& b, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
        if (b[i] != 0) return false;
    return true;
}

// A 3 x 3 grid of 1 m in metres around the bench.
MachineDesignInput SmallGrid()
{
    MachineDesignInput in;
    in.cardHeader = "card";
    in.fieldHeader = "field";
    in.latitude = -35.5;
    in.longitude = 149.25;
    in.benchHeight = 100;
    in.xmin = -1;
    in.ymin = -1;
    in.xmax = 1;
    in.ymax = 1;
    in.spacing = 1;
    in.design.assign(9, 0.5);
    in.cutfill.assign(9, -0.25);
    return in;
}

TEST(TrimbleMachineDesignLayout, NoBenchNoLineworkDesignOnly)
{
    MachineDesignInput in = SmallGrid();
    in.withCutfill = false;
    in.cutfill.clear();
    const auto f = exportfmt::AssembleMachineDesign(in);
    ASSERT_TRUE(f.ok) << f.error;
    const auto& b = f.bytes;
    ASSERT_EQ(b.size(), exportfmt::kMachineDesignSize);
    // Lead.
    EXPECT_EQ(U32(b, 0), 80u);
    EXPECT_EQ(U32(b, 4), 80u);
    EXPECT_EQ(U32(b, 8), 0u);
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "SPLP");
    // Header: L, 0, G, C; no bench block.
    EXPECT_EQ(U32(b, 116), 1252u);
    EXPECT_EQ(U32(b, 124), 36000u);
    EXPECT_EQ(U32(b, 128), 0u);
    EXPECT_EQ(U32(b, 186), 0u);
    EXPECT_TRUE(ZeroRange(b, 244, 252));
    const std::vector<std::uint8_t> fixed = {0, 0, 0, 0, 0x26, 0x73, 0, 0, 0, 0, 0, 6};
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 174, b.begin() + 186), fixed);
    // Latitude -35.5 and the height 100 m in millimetres.
    EXPECT_EQ(static_cast<std::int32_t>(U32(b, 194)), -127800000);
    EXPECT_EQ(static_cast<std::int32_t>(U32(b, 198)), 537300000);
    EXPECT_EQ(U32(b, 204), 100000u);
    // The one linework record at (10, 10).
    EXPECT_EQ(U32(b, 1252), 36000u);
    EXPECT_EQ(U32(b, 1256), 0u);
    EXPECT_EQ(U32(b, 1264), 1u);
    EXPECT_EQ(I16(b, 1276), 10);
    EXPECT_EQ(I16(b, 1278), 10);
    // Design grid: first field 0, extents in quarter metres, 9 values of 0.5 m.
    EXPECT_EQ(U32(b, 36000), 0u);
    EXPECT_EQ(I16(b, 36024), -4);
    EXPECT_EQ(I16(b, 36028), 4);
    EXPECT_EQ(I16(b, 36032), 4);
    EXPECT_EQ(U32(b, 36038), 9u);
    EXPECT_EQ(I16(b, 36048), 200);
    EXPECT_TRUE(ZeroRange(b, 36048 + 18, b.size()));
}

TEST(TrimbleMachineDesignLayout, OneBenchLinesAndCutFill)
{
    MachineDesignInput in = SmallGrid();
    in.benches.push_back({"BM1", 2.0, -1.5, 0.1});
    in.lines.push_back({{0, 0}, {1, 1}});
    in.lines.push_back({{2, 2}});
    in.design[4] = exportfmt::kMachineMissing;
    in.cutfill[4] = exportfmt::kMachineMissing;
    in.useRotation = true;
    in.rotation = -30;
    const auto f = exportfmt::AssembleMachineDesign(in);
    ASSERT_TRUE(f.ok) << f.error;
    const auto& b = f.bytes;
    EXPECT_EQ(U32(b, 186), 244u);
    EXPECT_EQ(U32(b, 244), 296u);
    EXPECT_EQ(U32(b, 248), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[252])), "BM1");
    EXPECT_EQ(I16(b, 284), 8);
    EXPECT_EQ(I16(b, 286), -6);
    EXPECT_EQ(I16(b, 288), 40);
    EXPECT_TRUE(ZeroRange(b, 296, 1328));
    EXPECT_EQ(U32(b, 116), 1328u);
    // -30 degrees stored unsigned.
    EXPECT_EQ(U32(b, 170), 3300000000u);
    // Two records: the first links to the second, the second to the design grid.
    EXPECT_EQ(U32(b, 1328), 1328u + 24 + 12);
    EXPECT_EQ(U32(b, 1332), 1328u + 24 + 12);
    EXPECT_EQ(U32(b, 1328 + 36), 36000u);
    EXPECT_EQ(U32(b, 1328 + 40), 0u);
    EXPECT_EQ(I16(b, 1328 + 24 + 6), 4);
    // Cut/fill 1000 bytes after the design grid; the lead's end field after it.
    const std::uint32_t C = 36000 + 48 + 18 + 1000;
    EXPECT_EQ(U32(b, 128), C);
    EXPECT_EQ(U32(b, 36000), C);
    EXPECT_EQ(U32(b, 8), C + 48 + 18);
    EXPECT_EQ(U32(b, C), 0u);
    EXPECT_EQ(I16(b, C + 48), -100);
    // The missing node: 80 00 in both grids.
    EXPECT_EQ(b[36048 + 8], 0x80);
    EXPECT_EQ(b[36048 + 9], 0x00);
    EXPECT_EQ(b[C + 48 + 8], 0x80);
    EXPECT_EQ(b[C + 48 + 9], 0x00);
}

TEST(TrimbleMachineDesignLayout, TextsCutToTheirFields)
{
    MachineDesignInput in = SmallGrid();
    in.cardHeader = std::string(45, 'c');
    in.fieldHeader = std::string(45, 'f');
    in.feet = true;
    const auto f = exportfmt::AssembleMachineDesign(in);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f.bytes[20])), std::string(39, 'c'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f.bytes[132])), std::string(37, 'f'));
    EXPECT_EQ(f.bytes[185], 14);
    // 100 ft is 30.48 m.
    EXPECT_EQ(U32(f.bytes, 204), 30480u);
    // Feet: positions in whole feet, heights in hundredths.
    EXPECT_EQ(I16(f.bytes, 36024), -1);
    EXPECT_EQ(I16(f.bytes, 36048), 50);
}

TEST(TrimbleMachineDesignLayout, FixedSizeAndRzt)
{
    // 4799 x 104 points fill the file to the byte.
    MachineDesignInput in;
    in.withCutfill = false;
    in.xmin = 0;
    in.xmax = 4798;
    in.ymin = 0;
    in.ymax = 103;
    in.spacing = 1;
    in.design.assign(4799 * 104, 0.0);
    auto f = exportfmt::AssembleMachineDesign(in);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.bytes.size(), exportfmt::kMachineDesignSize);
    EXPECT_NE(f.bytes.back(), 0x80);
    // Two bytes more (the data grows in 16-bit steps): 4984 x 100 points after a
    // linework record that moves the grid to 37394.
    in.xmax = 4983;
    in.ymax = 99;
    in.design.assign(4984 * 100, 0.0);
    in.lines.push_back(std::vector<std::pair<double, double>>(5853, {0.0, 0.0}));
    f = exportfmt::AssembleMachineDesign(in);
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.error, "Data doesn't fit  allowed:1034240 actual:1034242");
    // An RZT file has no fixed size: it ends after its grid.
    in.rzt = true;
    f = exportfmt::AssembleMachineDesign(in);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.bytes.size(), 1034242u);
    EXPECT_EQ(U32(f.bytes, 124), 37394u);
}

TEST(TrimbleMachineDesignLayout, ValuesPastSixteenBitsAreRefused)
{
    MachineDesignInput in = SmallGrid();
    in.benches.push_back({"BM far", 9000.0, 0, 0});  // 36000 quarter metres
    in.design[0] = 90;                               // 36000 steps of 2.5 mm
    const auto f = exportfmt::AssembleMachineDesign(in);
    EXPECT_FALSE(f.ok);
    EXPECT_NE(f.error.find("2 values do not fit"), std::string::npos) << f.error;
    EXPECT_NE(f.error.find("bench mark BM far"), std::string::npos);
    EXPECT_NE(f.error.find("the design value at -1.00, -1.00"), std::string::npos);
    EXPECT_TRUE(f.bytes.empty());
}

TEST(TrimbleGpsGrid, SnappingAndSpacing)
{
    exportfmt::GpsGridExtents e;
    e.xmin = 12.3;
    e.xmax = 47.9;
    e.ymin = 12.3;
    e.ymax = 47.9;
    exportfmt::CExportGPS::SnapGridExtents(5, 7, true, false, e);
    EXPECT_DOUBLE_EQ(e.xmin, 0);
    EXPECT_DOUBLE_EQ(e.xmax, 60);
    // Square: x width 60, y width 40 centred on 20.
    exportfmt::GpsGridExtents r{0, 5, 50, 35};  // snaps to -5..55 and 0..40 with s = 5
    exportfmt::CExportGPS::SnapGridExtents(5, 0, false, false, r);
    EXPECT_DOUBLE_EQ(r.xmin, -5);
    EXPECT_DOUBLE_EQ(r.xmax, 55);
    EXPECT_DOUBLE_EQ(r.ymin, -10);
    EXPECT_DOUBLE_EQ(r.ymax, 50);
    EXPECT_EQ(exportfmt::GpsSpacing("0"), 1);
    EXPECT_EQ(exportfmt::GpsSpacing("text"), 1);
    EXPECT_EQ(exportfmt::GpsSpacing("2.5"), 2.5);
    EXPECT_EQ(exportfmt::MachineGridCount(0, 60, 5), 13);
}

class TrimbleGpsExportTest : public exporttest::ExportTest {
protected:
    // A 100 m square of design plane (1 % to the east) and natural ground 0.3 above it,
    // around a master bench in UTM zone 55 south.
    void MakeJob()
    {
        Add(1, E0, N0, 50.0, "mb");
        Add(2, E0 + 20, N0 + 10, 50.4, "BM1");
        Add(3, E0 - 15, N0 + 30, 49.9, "tbm2", Design(-15));
        const double c[4][2] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
        for (int k = 0; k < 4; ++k) {
            Add(10 + k, E0 + c[k][0], N0 + c[k][1], Design(c[k][0]) + 0.3, "", Design(c[k][0]));
        }
        AddSurface(0, 1, {{10, 11, 12}, {10, 12, 13}});
        AddSurface(1, 2, {{10, 11, 12}, {10, 12, 13}});
        auto store = std::make_unique<CStringStore>("lines");
        store->SetPointDatabase(&m_doc->m_points);
        store->AddStringEx("s", 0, 0, 1, 1, "0", 1, 0, "");
        store->AddVertex(10, 0);
        store->AddVertex(12, 0);
        m_doc->AddStringsToFolder(store.release(), 0, 0);
        for (int i = 0; i < List().GetCount(); ++i) {
            if (List().PeekAt(i)->GetKind() == 1) m_design = List().PeekAt(i)->GetName();
            if (List().PeekAt(i)->GetKind() == 0 && m_natural.empty())
                m_natural = List().PeekAt(i)->GetName();
        }
    }
    static double Design(double dx) { return 50 + 0.01 * dx; }
    exportfmt::GpsExportOptions Options()
    {
        exportfmt::GpsExportOptions o;
        o.utmZone = 55;
        o.hemisphere = 0;
        o.spacingText = "5";
        o.designSurface = m_design;
        o.naturalSurface = m_natural;
        o.visibleStrings = true;
        o.path = Path("design.gps");
        return o;
    }
    static constexpr double E0 = 700000, N0 = 6070000;
    std::string m_design, m_natural;
    platform::NullProgress m_progress;
};

TEST_F(TrimbleGpsExportTest, RoundTripThroughTheMachineFileImport)
{
    MakeJob();
    exportfmt::CExportGPS gps(*m_doc);
    gps.m_options = Options();
    // A job on the UTM grid: the machine's frame is true north about the bench.
    gps.m_options.rotateToTrimbleLocal = true;
    ASSERT_EQ(gps.WriteDesignFile(*m_prompt, m_progress), exportfmt::GpsExportOutcome::Written)
        << m_prompt->LastText();
    ASSERT_EQ(std::filesystem::file_size(Path("design.gps")), exportfmt::kMachineDesignSize);
    // The job is unchanged by the export: no columns, no points.
    EXPECT_EQ(m_doc->m_points.GetCount(), 7);

    const auto bytes = exporttest::ReadFile(Path("design.gps"));
    const import::MachineFile f = import::DecodeMachineFile(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(f.usable);
    EXPECT_TRUE(f.problem.empty()) << f.problem;
    // Benches: BM1 and tbm2 in record order, in the true-north frame about the bench (the
    // grid convergence here is about 1.3 degrees), offsets truncated to quarter metres.
    const double gamma = 1.3 * M_PI / 180;
    ASSERT_EQ(f.benches.size(), 2u);
    EXPECT_EQ(f.benches[0].name, "BM1");
    EXPECT_NEAR(f.benches[0].east, 4 * (20 * std::cos(gamma) - 10 * std::sin(gamma)), 4);
    EXPECT_NEAR(f.benches[0].north, 4 * (10 * std::cos(gamma) + 20 * std::sin(gamma)), 4);
    EXPECT_EQ(f.benches[0].height, 160);
    EXPECT_EQ(f.benches[1].name, "tbm2");
    // Linework: the visible string.
    ASSERT_EQ(f.blocks.size(), 1u);
    ASSERT_EQ(f.blocks[0].size(), 6u);
    EXPECT_NEAR(f.blocks[0][0], -200, 8);
    EXPECT_NEAR(f.blocks[0][3], 200, 8);
    // Grid: extents of the design points (tbm2 counts, the mb does not), snapped and squared.
    EXPECT_EQ(f.design.spacing, 20);
    EXPECT_EQ(f.design.xmin % 20, 0);
    EXPECT_LE(f.design.xmin, -220);
    EXPECT_EQ(f.design.xmax, -f.design.xmin);
    EXPECT_EQ(f.design.ymax - f.design.ymin, f.design.xmax - f.design.xmin);
    EXPECT_TRUE(f.cutfill.present);
    EXPECT_NEAR(
        f.latitude,
        [] {
            Redfearn r;
            r.GridToGeo(E0, N0, 55, false);
            return r.latitude;
        }(),
        1e-6);

    // Imported into a new job: the same benches and the design heights within the file's
    // resolution.
    ASSERT_NO_FATAL_FAILURE(TearDown());
    ASSERT_NO_FATAL_FAILURE(SetUp());
    import::MachineImportOptions o;
    o.enteredBenchHeight = 50.0;
    import::MachineImportResult r;
    ASSERT_EQ(import::ImportMachineFile(*m_doc, f, o, *m_prompt, m_progress, &r).status,
              import::ReadStatus::Imported);
    CPointDatabase& p = m_doc->m_points;
    std::int32_t mb = -1, bm1 = -1;
    for (std::int32_t i = 0; i < p.GetCount(); ++i) {
        if (p.GetCode(i) == "mb") mb = i;
        if (p.GetCode(i) == "BM1") bm1 = i;
    }
    ASSERT_GE(mb, 0);
    ASSERT_GE(bm1, 0);
    EXPECT_NEAR(p.GetX(mb), E0, 0.05);
    EXPECT_NEAR(p.GetY(mb), N0, 0.05);
    // Within the quarter-metre steps of the file's offsets.
    EXPECT_NEAR(p.GetX(bm1) - p.GetX(mb), 20, 0.36);
    EXPECT_NEAR(p.GetY(bm1) - p.GetY(mb), 10, 0.36);
    EXPECT_NEAR(p.GetHeight(bm1), 50.4, 0.0025);
    EXPECT_EQ(r.lines, 1);
    std::int64_t nodes = 0, inside = 0;
    for (std::int32_t i = 0; i < p.GetCount(); ++i) {
        if (p.GetCode(i) != "" || p.GetDescription(i) != "") continue;
        ++nodes;
        const double dx = p.GetX(i) - p.GetX(mb), dy = p.GetY(i) - p.GetY(mb);
        if (std::fabs(dx) > 49 || std::fabs(dy) > 49) continue;
        ++inside;
        EXPECT_NEAR(p.GetDesignHeight(i), Design(dx), 0.003) << dx << " " << dy;
        EXPECT_NEAR(p.GetHeight(i), Design(dx) + 0.3, 0.0056) << dx << " " << dy;
    }
    EXPECT_GT(inside, 300);
    EXPECT_EQ(nodes, r.gridPoints);
}

TEST_F(TrimbleGpsExportTest, Refusals)
{
    MakeJob();
    struct Case {
        const char* what;
        std::function<void(exportfmt::GpsExportOptions&, CBrantlowDoc&)> change;
        exportfmt::GpsExportOutcome outcome;
        const char* message;
    };
    const Case cases[] = {
        {"no master bench", [](auto&, CBrantlowDoc& d) { d.m_points.SetCode(0, "x"); },
         exportfmt::GpsExportOutcome::HeaderFailed, exportfmt::kGpsNoMasterBench},
        {"two master benches and none chosen",
         [](auto&, CBrantlowDoc& d) { d.m_points.SetCode(1, "MB1"); },
         exportfmt::GpsExportOutcome::HeaderFailed, "Choose the master bench in the Master Bench"},
        {"a bench without height", [](auto&, CBrantlowDoc& d) { d.m_points.SetHeight(0, 1e15f); },
         exportfmt::GpsExportOutcome::HeaderFailed, exportfmt::kGpsBenchWithoutHeight},
        {"UTM zone 0", [](auto& o, CBrantlowDoc&) { o.utmZone = 0; },
         exportfmt::GpsExportOutcome::HeaderFailed, exportfmt::kGpsBadUtmZone},
        {"no state plane zone",
         [](auto& o, CBrantlowDoc&) { o.georeference = exportfmt::GpsGeoreference::StatePlane; },
         exportfmt::GpsExportOutcome::HeaderFailed, exportfmt::kGpsNoStateZone},
        {"no design surface", [](auto& o, CBrantlowDoc&) { o.designSurface = "none"; },
         exportfmt::GpsExportOutcome::GridFailed, exportfmt::kGpsNoDesignSurface},
        {"one section without a section", [](auto& o, CBrantlowDoc&) { o.oneSectionOnly = true; },
         exportfmt::GpsExportOutcome::GridFailed, exportfmt::kGpsNoDesignHeights},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(TearDown());
        ASSERT_NO_FATAL_FAILURE(SetUp());
        MakeJob();
        exportfmt::CExportGPS gps(*m_doc);
        gps.m_options = Options();
        c.change(gps.m_options, *m_doc);
        EXPECT_EQ(gps.WriteDesignFile(*m_prompt, m_progress), c.outcome);
        EXPECT_TRUE(m_prompt->Saw(c.message)) << m_prompt->LastText();
        // Nothing is left behind.
        EXPECT_FALSE(std::filesystem::exists(Path("design.gps")));
    }
}

// Two bench marks are the rule on a farm: the one chosen in the dialog is the
// file's origin, whether it is coded mb or bm.
TEST_F(TrimbleGpsExportTest, TheChosenMasterBenchIsTheOrigin)
{
    for (const char* secondCode : {"MB1", "BM1"}) {
        SCOPED_TRACE(secondCode);
        ASSERT_NO_FATAL_FAILURE(TearDown());
        ASSERT_NO_FATAL_FAILURE(SetUp());
        MakeJob();
        m_doc->m_points.SetCode(1, secondCode);
        exportfmt::CExportGPS gps(*m_doc);
        gps.m_options = Options();
        const auto candidates = gps.MasterBenchCandidates();
        ASSERT_EQ(candidates.size(), 2u);
        EXPECT_EQ(m_doc->m_points.GetPointNumber(candidates[0]), 1);  // the mb first
        // Point 2 chosen: the file is laid out about it.
        gps.m_options.masterBench = 2;
        EXPECT_EQ(gps.MasterBenchRecord(), m_doc->m_points.FindPoint(2, false));
        ASSERT_EQ(gps.WriteDesignFile(*m_prompt, m_progress), exportfmt::GpsExportOutcome::Written)
            << m_prompt->LastText();
        gps.FillLocalColumns();
        EXPECT_NEAR(gps.MasterBenchLocalE(), E0 + 20, 1e-6);
        EXPECT_NEAR(gps.MasterBenchLocalN(), N0 + 10, 1e-6);
        const auto bytes = exporttest::ReadFile(Path("design.gps"));
        const import::MachineFile f = import::DecodeMachineFile(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        ASSERT_TRUE(f.usable);
        Redfearn r;
        r.GridToGeo(E0 + 20, N0 + 10, 55, false);
        EXPECT_NEAR(f.latitude, r.latitude, 1e-6);
        EXPECT_NEAR(f.longitude, r.longitude, 1e-6);
        // A chosen number that is no point falls back to the only mb, if any.
        gps.m_options.masterBench = 999;
        EXPECT_EQ(gps.MasterBenchRecord(),
                  std::string(secondCode) == "BM1" ? m_doc->m_points.FindPoint(1, false) : -1);
    }
}

TEST_F(TrimbleGpsExportTest, PreviewAndBenchRoles)
{
    MakeJob();
    exportfmt::CExportGPS gps(*m_doc);
    gps.m_options = Options();
    gps.FillLocalColumns();
    const auto e = gps.GetGridExtents();
    // tbm2 counts for the extents; BM1 and the mb do not.
    EXPECT_NEAR(e.xmin, -50, 1e-9);
    EXPECT_NEAR(e.xmax, 50, 1e-9);
    const auto p = gps.UpdatePointCounts();
    EXPECT_EQ(p.nx, 23);
    EXPECT_EQ(p.ny, 23);
    EXPECT_DOUBLE_EQ(p.originX, -55);
    // Local positions stay the job's without a rotation.
    ASSERT_EQ(gps.LocalE().size(), 7u);
    EXPECT_DOUBLE_EQ(gps.LocalE()[1], E0 + 20);
}

// The document's views as the export asks for them: a plan view first, or not.
class FirstViews : public CDocumentPlanViews {
public:
    CSurfaceFormingView* GetPlanView(CBrantlowDoc&) override { return planFirst ? &view : nullptr; }
    CSurfaceFormingView* FindFirstPlanView(CBrantlowDoc&) override { return &view; }

    CDetachedFormingView view{1};
    bool planFirst = true;
};

// Adds a rectangle of the job's plane (offsets from the master bench) as a section.
int AddSectionRectangle(CField& field, double x0, double y0, double x1, double y1)
{
    const double c[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    std::vector<int> v;
    for (const auto& p : c) v.push_back(field.AddVertex(p[0], p[1]));
    std::vector<std::uint16_t> links;
    for (std::size_t k = 0; k < v.size(); ++k)
        links.push_back(static_cast<std::uint16_t>(field.AddLink(v[k], v[(k + 1) % v.size()])));
    const int s = field.AddSection(links);
    field.SetSectionDefaults();
    return s;
}

TEST_F(TrimbleGpsExportTest, SectionOutlinesAndOneSectionNeedAPlanViewFirst)
{
    // The job again, now with its grading field: a west section holding the two
    // western corners and an east one holding the eastern corners and tbm2.
    fields::RegisterFieldJobPart();
    m_doc = Open(Path("field.qrvdat"));
    ASSERT_TRUE(m_doc);
    MakeJob();
    CField* field = fields::GetField(*m_doc);
    ASSERT_NE(field, nullptr);
    const int west = AddSectionRectangle(*field, E0 - 50, N0 - 50, E0 - 20, N0 + 50);
    const int east = AddSectionRectangle(*field, E0 - 20, N0 - 50, E0 + 50, N0 + 50);
    const int sections = field->GetSectionCount();
    auto views = std::make_shared<FirstViews>();
    struct Reset {
        ~Reset() { SetDocumentPlanViews(nullptr); }
    } reset;

    auto exportWith = [&](bool planFirst, bool oneSection, int section) {
        views->planFirst = planFirst;
        SetDocumentPlanViews(views);
        auto gps = std::make_unique<exportfmt::CExportGPS>(*m_doc);
        gps->m_options = Options();
        gps->m_options.sectionLines = true;
        gps->m_options.oneSectionOnly = oneSection;
        gps->m_options.section = section;
        std::filesystem::remove(Path("design.gps"));
        return gps;
    };

    // A plan view first: every section's outline, then the visible string, in
    // the file frame about the bench; the file holds them in quarter metres.
    {
        auto gps = exportWith(true, false, -1);
        ASSERT_EQ(gps->WriteDesignFile(*m_prompt, m_progress), exportfmt::GpsExportOutcome::Written)
            << m_prompt->LastText();
        const auto& lines = gps->Input().lines;
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(sections) + 1);
        const auto bytes = exporttest::ReadFile(Path("design.gps"));
        const import::MachineFile f = import::DecodeMachineFile(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        ASSERT_TRUE(f.usable);
        // A section that is no closed loop (the whole job's) has no outline to write.
        std::vector<std::size_t> blockOf;
        std::size_t written = 0;
        for (const auto& l : lines) blockOf.push_back(l.empty() ? SIZE_MAX : written++);
        ASSERT_EQ(f.blocks.size(), written);
        for (int s : {west, east}) {
            SCOPED_TRACE(s);
            std::vector<double> X, Y;
            ASSERT_TRUE(field->GetSectionOutline(s, X, Y));
            const auto& line = lines[static_cast<std::size_t>(s)];
            ASSERT_NE(blockOf[static_cast<std::size_t>(s)], SIZE_MAX);
            const auto& block = f.blocks[blockOf[static_cast<std::size_t>(s)]];
            ASSERT_EQ(line.size(), X.size());
            ASSERT_EQ(block.size(), 3 * X.size());
            for (std::size_t v = 0; v < X.size(); ++v) {
                EXPECT_NEAR(line[v].first, X[v] - E0, 1e-9);
                EXPECT_NEAR(line[v].second, Y[v] - N0, 1e-9);
                EXPECT_NEAR(block[3 * v], 4 * (X[v] - E0), 1);
                EXPECT_NEAR(block[3 * v + 1], 4 * (Y[v] - N0), 1);
                EXPECT_EQ(block[3 * v + 2], 0);
            }
        }
        EXPECT_EQ(lines.back().size(), 2u);  // the visible string comes last
    }
    // Without a plan view first, the outlines are left out: the string alone.
    {
        auto gps = exportWith(false, false, -1);
        ASSERT_EQ(gps->WriteDesignFile(*m_prompt, m_progress),
                  exportfmt::GpsExportOutcome::Written);
        ASSERT_EQ(gps->Input().lines.size(), 1u);
        EXPECT_EQ(gps->Input().lines[0].size(), 2u);
    }

    // One section only: the grid covers that section's design points alone.
    struct Case {
        const char* what;
        int section;
        double xmin, xmax;
    };
    for (const Case& c : {Case{"west", west, -50, -50}, Case{"east", east, -15, 50}}) {
        SCOPED_TRACE(c.what);
        auto gps = exportWith(true, true, c.section);
        gps->FillLocalColumns();
        const exportfmt::GpsGridExtents e = gps->GetGridExtents();
        ASSERT_FALSE(e.Empty());
        EXPECT_NEAR(e.xmin, c.xmin, 1e-9);
        EXPECT_NEAR(e.xmax, c.xmax, 1e-9);
        EXPECT_NEAR(e.ymin, -50, 1e-9);
        EXPECT_NEAR(e.ymax, 50, 1e-9);
        ASSERT_EQ(gps->WriteDesignFile(*m_prompt, m_progress), exportfmt::GpsExportOutcome::Written)
            << m_prompt->LastText();
        const auto bytes = exporttest::ReadFile(Path("design.gps"));
        const import::MachineFile f = import::DecodeMachineFile(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        ASSERT_TRUE(f.usable);
        // Snapped outward to the spacing and squared about the section's points.
        EXPECT_LE(f.design.xmin, 4 * c.xmin);
        EXPECT_GE(f.design.xmax, 4 * c.xmax);
        EXPECT_EQ(f.design.ymax - f.design.ymin, f.design.xmax - f.design.xmin);
    }
    // A section past the list, or no plan view first: no design heights, nothing written.
    for (auto [planFirst, section] : {std::pair{true, sections}, std::pair{false, east}}) {
        auto gps = exportWith(planFirst, true, section);
        EXPECT_EQ(gps->WriteDesignFile(*m_prompt, m_progress),
                  exportfmt::GpsExportOutcome::GridFailed);
        EXPECT_TRUE(m_prompt->Saw(exportfmt::kGpsNoDesignHeights));
        EXPECT_FALSE(std::filesystem::exists(Path("design.gps")));
    }
}

}  // namespace
