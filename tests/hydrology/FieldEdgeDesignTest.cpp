// The design at the field's edge, on a 40-ha field over an exactly known
// surface whose edge was walked a few centimetres either side of the line:
// triangle based grading with least-squares or linear-programme planes, then
// the AGD, the design TN3 and the section lines of the LN3. Every point the
// field holds gets the plane; every point of the design, the edge's
// included, reaches the AGD and the TN3 at the height of the design surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "document/JobArchive.h"
#include "export/AgdExport.h"
#include "export/TopconCivilExport.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gridlp/PlaneGrading.h"
#include "hydrology/FieldGradingRun.h"
#include "import/TopconCivilImport.h"
#include "platform/Progress.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "surface/SurfaceServices.h"
#include "surface/Tria.h"
#include "tests/hydrology/FieldGradingLpSolver.h"
#include "tests/support/FortyHectareJob.h"
#include "tests/support/HydrologyJobTest.h"

using hydrology::CFieldGradingRun;
using hydrology::DesignEnd;
using hydrology::FieldGradingEnd;

namespace {

class FieldEdgeDesign : public hydrotest::HydrologyDocTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HydrologyDocTest::SetUp());
        m_survey = fortyha::Build(*m_doc, &m_grids);
        document::SetArchiveClockForTesting(jobtest::TickingArchiveClock());
        platform::SetCurrentProgress(std::make_shared<platform::RecordingProgress>());
        ASSERT_TRUE(m_doc->OnFileSave());
        m_prompt->Clear();
    }
    void TearDown() override
    {
        platform::SetCurrentProgress(nullptr);
        document::SetArchiveClockForTesting(nullptr);
        HydrologyDocTest::TearDown();
    }

    // Triangle based grading, the planes by least squares or by the linear
    // programme, solved as the plane dialog solves them.
    void Grade(bool linearProgram = false)
    {
        fieldgradingtest::HeadlessLpSolver solver(*m_doc);
        hydrology::FieldGradingHooks hooks;
        hooks.askOptions = [linearProgram](hydrology::TriangleGradingOptions& o) {
            o.leastSquares = !linearProgram;
            o.linearProgram = linearProgram;
            return true;
        };
        CFieldGradingRun run(*m_doc, &m_grids, false, solver, hooks);
        ASSERT_EQ(run.GradeByTriangles(), FieldGradingEnd::Graded) << m_prompt->LastText();
    }

    // The first surface of the kind, its triangles in a model of their own.
    std::unique_ptr<FormTri> Model(surface::SurfaceKind kind = surface::kSurfaceDesign)
    {
        FormTri& working = *surface::GetWorkingModel(*m_doc);
        surface::LoadSurfaceIntoModel(working, Number(kind), kind);
        auto model = std::make_unique<FormTri>();
        model->CopyFrom(working);
        model->SetPointDatabase(&m_doc->m_points);
        return model;
    }
    int Number(surface::SurfaceKind kind = surface::kSurfaceDesign)
    {
        return surface::FirstSurfaceOfKind(surface::GetSurfaceList(*m_doc), kind)->GetNumber();
    }

    // The live points the field holds, its edge band included.
    std::vector<std::int32_t> HeldRecords()
    {
        const CField& f = Field();
        const CPointDatabase& db = Points();
        std::vector<std::int32_t> held;
        for (std::int32_t r = 0; r < db.GetCount(); ++r) {
            if (db.GetPointNumber(r) < 0) continue;
            for (int s = 0; s < f.GetSectionCount(); ++s)
                if (f.IsPointInSection(s, db.GetX(r), db.GetY(r))) {
                    held.push_back(r);
                    break;
                }
        }
        return held;
    }

    fortyha::Job m_survey;
    CPlanGridList m_grids;
};

class FieldEdgeDesignByMethod : public FieldEdgeDesign,
                                public ::testing::WithParamInterface<bool> {};

TEST_P(FieldEdgeDesignByMethod, EveryPointTheFieldHoldsGetsItsPlane)
{
    ASSERT_NO_FATAL_FAILURE(Grade(GetParam()));
    const CField& f = Field();
    const CPointDatabase& db = Points();
    int held = 0, off = 0, outside = 0;
    for (std::int32_t r = 0; r < db.GetCount(); ++r) {
        if (db.GetPointNumber(r) < 0) continue;
        const double x = db.GetX(r), y = db.GetY(r);
        if (!f.IsPointInSection(0, x, y)) {
            ++outside;
            continue;
        }
        ++held;
        const double plane = f.GetPlaneHeight(0, x, y);
        if (std::fabs(db.GetDesignHeight(r) - plane) > 0.0005) {
            ++off;
            ADD_FAILURE() << "point " << db.GetPointNumber(r) << " at " << x - fortyha::kE0 << ", "
                          << y - fortyha::kN0 << ": design " << db.GetDesignHeight(r) << ", plane "
                          << plane << ", natural " << db.GetHeight(r);
            if (off > 10) break;
        }
    }
    std::printf("[ figures  ] %d points held, %d off the plane, %d outside\n", held, off, outside);
}

INSTANTIATE_TEST_SUITE_P(Planes, FieldEdgeDesignByMethod, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "LinearProgramme" : "LeastSquares";
                         });

// Beyond the field's edge: no point the field does not hold is a corner of
// the design surface, and one with a design height has its natural height or
// the plane there, nothing in between (what the AGD and TN3 would carry).
TEST_F(FieldEdgeDesign, PointsOutsideTheFieldAreNaturalOrOnThePlane)
{
    ASSERT_NO_FATAL_FAILURE(Grade());
    const CField& f = Field();
    const CPointDatabase& db = Points();
    auto design = Model();
    std::vector<std::int32_t> corners;
    design->GetUsedPoints(corners);
    int outside = 0, designed = 0, faults = 0;
    for (std::int32_t r = 0; r < db.GetCount(); ++r) {
        const std::int32_t n = db.GetPointNumber(r);
        if (n < 0 || f.IsPointInSection(0, db.GetX(r), db.GetY(r))) continue;
        ++outside;
        const std::string where = "point " + std::to_string(n) + " at " +
                                  std::to_string(db.GetX(r) - fortyha::kE0) + ", " +
                                  std::to_string(db.GetY(r) - fortyha::kN0);
        if (std::binary_search(corners.begin(), corners.end(), n) && ++faults <= 10)
            ADD_FAILURE() << where << " is a corner of the design surface";
        const double d = db.GetDesignHeight(r), h = db.GetHeight(r);
        if (!(std::fabs(d) < 1e10)) continue;
        ++designed;
        const double plane = f.GetPlaneHeight(0, db.GetX(r), db.GetY(r));
        if (std::fabs(d - h) <= 0.001 || std::fabs(d - plane) <= 0.001) continue;
        if (++faults <= 10)
            ADD_FAILURE() << where << ": design " << d << ", natural " << h << ", plane " << plane;
    }
    ASSERT_GT(outside, 100) << "the survey runs on past the field's edge";
    std::printf("[ figures  ] %d points outside the field, %d with a design height, %d faults\n",
                outside, designed, faults);
}

// Every point the field holds is a corner of the design surface, and the AGD
// and the design TN3 carry it at the height the design surface gives there.
TEST_F(FieldEdgeDesign, EveryPointOfTheFieldReachesTheAgdAndTn3AtTheDesignSurfacesHeight)
{
    ASSERT_NO_FATAL_FAILURE(Grade());
    const CPointDatabase& db = Points();
    const std::vector<std::int32_t> held = HeldRecords();
    ASSERT_GT(held.size(), 1000u);

    auto design = Model();
    std::vector<std::int32_t> corners;
    design->GetUsedPoints(corners);
    std::map<std::int32_t, double> surfaceHeight;  // by record
    for (std::int32_t r : held) surfaceHeight[r] = design->DesignHeightAt(db.GetX(r), db.GetY(r));

    // The AGD: its lines by position, each with its proposed elevation.
    exportfmt::AgdExport agd(*m_doc);
    agd.options.surface = Number();
    agd.options.utmZone = 55;
    agd.options.hemisphere = 1;
    std::multimap<std::string, std::string> proposed;
    {
        std::istringstream lines(agd.BuildAgdText());
        std::string line;
        std::getline(lines, line);  // the header
        while (std::getline(lines, line)) {
            std::vector<std::string> f;
            std::stringstream cells(line);
            for (std::string c; std::getline(cells, c, ',');) f.push_back(c);
            ASSERT_GE(f.size(), 4u) << line;
            proposed.emplace(f[0] + "," + f[1], f[3]);
        }
    }

    // The design TN3, read back into a job of its own: heights by place.
    std::map<std::pair<long long, long long>, double> tn3;
    {
        CExportTopconCivil civil(*m_doc, *m_prompt);
        civil.m_designSurface =
            surface::FirstSurfaceOfKind(surface::GetSurfaceList(*m_doc), surface::kSurfaceDesign)
                ->GetName();
        std::vector<std::uint8_t> bytes;
        std::string problem;
        ASSERT_TRUE(civil.BuildSurfaceFile(m_dir + "/field_design.tn3", true, bytes, problem))
            << problem;
        auto copy = Open(m_dir + "/copy.qrvdat");
        ASSERT_TRUE(copy);
        platform::RecordingProgress progress;
        const auto read = import::ImportTN3Bytes(*copy, bytes, "d", true, *m_prompt, progress);
        ASSERT_EQ(read.status, import::ReadStatus::Imported) << read.failure;
        const CPointDatabase& p = copy->m_points;
        for (std::int32_t r = 0; r < p.GetCount(); ++r)
            if (p.GetPointNumber(r) >= 0)
                tn3[{std::llround(p.GetX(r) * 1000), std::llround(p.GetY(r) * 1000)}] =
                    p.GetDesignHeight(r);
    }

    int faults = 0;
    for (std::int32_t r : held) {
        if (faults > 10) break;
        const std::int32_t n = db.GetPointNumber(r);
        const double x = db.GetX(r), y = db.GetY(r), h = surfaceHeight[r];
        const std::string where = "point " + std::to_string(n) + " at " +
                                  std::to_string(x - fortyha::kE0) + ", " +
                                  std::to_string(y - fortyha::kN0);
        if (!std::binary_search(corners.begin(), corners.end(), n)) {
            ++faults;
            ADD_FAILURE() << where << " is not on the design surface";
            continue;
        }
        EXPECT_NEAR(db.GetDesignHeight(r), h, 0.0005) << where;
        double lat = 0, lon = 0;
        ASSERT_TRUE(agd.GridToLatLong(x, y, lat, lon));
        char key[64];
        std::snprintf(key, sizeof key, "%.8f, %.8f", lat, lon);
        const auto [first, last] = proposed.equal_range(key);
        bool found = false;
        for (auto it = first; it != last && !found; ++it)
            found = !it->second.empty() && std::fabs(std::stod(it->second) - h) <= 0.0006;
        if (!found) {
            ++faults;
            ADD_FAILURE() << where << " is not in the AGD at " << h;
        }
        const auto t = tn3.find({std::llround(x * 1000), std::llround(y * 1000)});
        if (t == tn3.end() || std::fabs(t->second - h) > 0.0005) {
            ++faults;
            ADD_FAILURE() << where << " is not in the TN3 at " << h;
        }
    }
}

// "Export Section Lines": the lines file carries the field's outline, closed,
// at the heights of the design surface (of the natural one where the design
// has none), and no vertex without a height.
TEST_F(FieldEdgeDesign, SectionLinesCarryTheOutlineAtTheDesignSurfacesHeights)
{
    ASSERT_NO_FATAL_FAILURE(Grade());
    std::vector<double> X, Y;
    ASSERT_TRUE(Field().GetSectionOutline(0, X, Y));
    CExportTopconCivil civil(*m_doc, *m_prompt);
    CSurfaceParamsList* list = surface::GetSurfaceList(*m_doc);
    civil.m_designSurface = surface::FirstSurfaceOfKind(list, surface::kSurfaceDesign)->GetName();
    civil.m_naturalSurface = surface::FirstSurfaceOfKind(list, surface::kSurfaceNatural)->GetName();
    civil.m_exportStrings = false;
    civil.m_exportSectionLines = true;
    std::vector<std::uint8_t> bytes;
    std::string problem;
    ASSERT_TRUE(civil.BuildLinesFile(bytes, problem)) << problem;

    auto design = Model();
    auto natural = Model(surface::kSurfaceNatural);
    auto copy = Open(m_dir + "/lines.qrvdat");
    ASSERT_TRUE(copy);
    platform::RecordingProgress progress;
    const auto read = import::ImportLN3Bytes(*copy, bytes, "l", *m_prompt, progress);
    ASSERT_EQ(read.status, import::ReadStatus::Imported) << read.failure;
    CStringStore* store = copy->FindStringFolder("Topcon");
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->GetStringCount(), 1);
    ASSERT_EQ(store->GetVertexCount(0), static_cast<int>(X.size()));
    for (std::size_t k = 0; k < X.size(); ++k) {
        const std::int32_t r =
            copy->m_points.FindPoint(store->GetVertexPoint(0, static_cast<int>(k)));
        ASSERT_GE(r, 0) << k;
        EXPECT_NEAR(copy->m_points.GetX(r), X[k], 0.001) << k;
        EXPECT_NEAR(copy->m_points.GetY(r), Y[k], 0.001) << k;
        double h = design->DesignHeightAt(X[k], Y[k]);
        if (std::fabs(h) > 1e10) h = natural->NaturalHeightAt(X[k], Y[k]);
        ASSERT_LT(std::fabs(h), 1e10) << k;
        EXPECT_NEAR(copy->m_points.GetHeight(r), h, 0.001) << k;
    }
}

}  // namespace
