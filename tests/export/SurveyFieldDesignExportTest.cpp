// A plane design on a 200-ha field over real terrain, carried to the AGD and
// the design TN3: the GPS-rover survey of hill country (121,000 points, its
// boundary walked, rows driven 10-12.5 m apart), a field drawn over about
// half of it whose south-east edge follows the walked boundary point by point
// and whose other edges cut across the rows, triangle based grading with
// least-squares planes. Every point the field holds gets the plane, every
// point outside it keeps its natural height or none, and every point of the
// design reaches the AGD and the TN3 at the height of the design surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/PointDatabase.h"
#include "document/JobArchive.h"
#include "export/AgdExport.h"
#include "export/TopconCivilExport.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gridlp/GridBasedGrading.h"
#include "gridlp/PlaneGrading.h"
#include "hydrology/FieldGradingRun.h"
#include "import/ImportCommands.h"
#include "import/TopconCivilImport.h"
#include "planview/PlanViewProfile.h"
#include "platform/Progress.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "surface/SurfaceServices.h"
#include "tests/support/FieldTestSupport.h"
#include "tests/support/HydrologyJobTest.h"

namespace surveyfielddesigntest {

const std::string kSurvey =
    std::string(BRANTLOW_TEST_DATA) + "/../../../shared/data/survey-rover-120k.csv";

// The survey lies in UTM zone 16 north.
constexpr int kZone = 16;

// How the field is designed: triangle based grading with least-squares
// planes, or grid based grading. (The plane's linear programme on these
// 64,000 points takes minutes: it is left to the 40-ha field's tests.)
enum class Method { TrianglesLeastSquares, GridBased };
const char* NameOf(Method m)
{
    return m == Method::GridBased ? "GridBased" : "TrianglesLeastSquares";
}
void PrintTo(Method m, std::ostream* os)
{
    *os << NameOf(m);
}

// The triangle based run's single Plane sections, by least squares as the
// plane dialog grades them when its least-squares default is ticked.
class LeastSquaresPlanes : public hydrology::IFieldDesignSolver {
public:
    explicit LeastSquaresPlanes(CBrantlowDoc& doc) : m_doc(doc) {}
    hydrology::DesignEnd GradeSection(Basetri& model, const hydrology::SectionDesign& d) override
    {
        if (d.type != CField::kPlane) return hydrology::DesignEnd::NotGraded;
        gridlp::CPlaneGrading g(m_doc, model);
        g.m_section = d.section;
        return g.GradeByLeastSquares() ? hydrology::DesignEnd::Graded
                                       : hydrology::DesignEnd::NotGraded;
    }
    hydrology::DesignEnd GradeHingedPlanes(Basetri&, const std::vector<int>&,
                                           const std::vector<int>&) override
    {
        return hydrology::DesignEnd::NotGraded;
    }
    hydrology::DesignEnd GradeHingedSections(Basetri&, const std::vector<int>&, double,
                                             hydrology::HingedOutcome&) override
    {
        return hydrology::DesignEnd::NotGraded;
    }
    hydrology::DesignEnd GradeOutlet(int) override { return hydrology::DesignEnd::Graded; }

private:
    CBrantlowDoc& m_doc;
};

class SurveyFieldDesign : public hydrotest::HydrologyDocTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HydrologyDocTest::SetUp());
        document::SetArchiveClockForTesting(jobtest::TickingArchiveClock());
        platform::SetCurrentProgress(std::make_shared<platform::RecordingProgress>());
        ASSERT_NO_FATAL_FAILURE(LoadSurvey());
        ASSERT_NO_FATAL_FAILURE(DrawField());
        ASSERT_TRUE(m_doc->OnFileSave());
        m_prompt->Clear();
    }
    void TearDown() override
    {
        platform::SetCurrentProgress(nullptr);
        document::SetArchiveClockForTesting(nullptr);
        HydrologyDocTest::TearDown();
    }

    // The survey's points, its walked boundary as the import offers it (the
    // string of the points coded BND, closed) and the natural surface.
    void LoadSurvey()
    {
        std::ifstream csv(kSurvey);
        ASSERT_TRUE(csv) << kSurvey;
        std::string line;
        std::getline(csv, line);  // the heading
        while (std::getline(csv, line)) {
            std::istringstream row(line);
            std::string number, x, y, h, code;
            if (!std::getline(row, number, ',') || !std::getline(row, x, ',') ||
                !std::getline(row, y, ',') || !std::getline(row, h, ','))
                continue;
            std::getline(row, code);
            const double e = std::stod(x), n = std::stod(y);
            m_doc->AddPoint("0", std::stoi(number), e, n, std::stof(h), code, "", 0, 0, 0, 1e15f, 0,
                            0, false);
            if (code == "BND") m_walked.push_back({e, n});
        }
        m_doc->m_points.RebuildIndexes(nullptr);
        ASSERT_GT(m_walked.size(), 1000u);
        std::vector<std::string> codes = {"BND"};
        m_prompt->Script(platform::Answer::Yes);
        ASSERT_TRUE(import::OfferBoundaryString(*m_doc, codes, *m_prompt));
        CSurfaceServices services(*m_doc);
        if (services.FormNaturalSurface() < 0) services.FormNaturalSurface();
        ASSERT_NE(
            surface::FirstSurfaceOfKind(surface::GetSurfaceList(*m_doc), surface::kSurfaceNatural),
            nullptr);
    }

    // About 198 ha: along the walked boundary from its first shot, every
    // fifth shot a corner, for 2 km to the east corner, then back across the
    // rows by an irregular line as a designer draws it. One Plane section.
    void DrawField()
    {
        std::vector<std::pair<double, double>> corners;
        for (std::size_t k = 0; k <= 415; k += 5) corners.push_back(m_walked[k]);
        for (const auto& p : std::vector<std::pair<double, double>>{{749330, 4057990},
                                                                    {749000, 4058070},
                                                                    {748850, 4057800},
                                                                    {748520, 4057660},
                                                                    {748300, 4057380},
                                                                    {748060, 4057060},
                                                                    {747880, 4056800},
                                                                    {748060, 4056560},
                                                                    {748420, 4056330},
                                                                    {748600, 4056140}})
            corners.push_back(p);
        CField& f = Field();
        f.Clear();
        const int s = fieldtest::AddPolygonSection(f, corners);
        f.m_type[s] = CField::kPlane;
        f.m_bearing[s] = 90;
        f.m_cutFill[s] = 150;
        f.m_borrow[s] = 0;
        f.m_useSmooth[s] = 0;
        f.m_useMaxCut[s] = 0;
        f.SetCurrentSection(s);
        std::vector<double> X, Y;
        ASSERT_TRUE(f.GetSectionOutline(s, X, Y));
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (std::size_t k = 0; k < X.size(); ++k) {
            minX = std::min(minX, X[k]);
            maxX = std::max(maxX, X[k]);
            minY = std::min(minY, Y[k]);
            maxY = std::max(maxY, Y[k]);
        }
        CPlanGrid g;
        g.originX = minX;
        g.originY = minY;
        g.extentX = maxX - minX;
        g.extentY = maxY - minY;
        g.cellX = g.cellY = 50;
        m_grids.Add(g);
    }

    void Grade(Method method)
    {
        if (method == Method::GridBased) {
            gridlp::GridGradingHooks hooks;
            hooks.askGridSize = [](double& size) {
                size = 10;
                return true;
            };
            gridlp::CGridBasedGrading run(*m_doc, &m_grids, false, hooks);
            ASSERT_EQ(run.Run(), gridlp::GridGradingEnd::Graded) << m_prompt->LastText();
            return;
        }
        LeastSquaresPlanes solver(*m_doc);
        hydrology::FieldGradingHooks hooks;
        hooks.askOptions = [](hydrology::TriangleGradingOptions& o) {
            o.leastSquares = true;
            o.linearProgram = false;
            return true;
        };
        hydrology::CFieldGradingRun run(*m_doc, &m_grids, false, solver, hooks);
        ASSERT_EQ(run.GradeByTriangles(), hydrology::FieldGradingEnd::Graded)
            << m_prompt->LastText();
    }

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
    std::string Where(std::int32_t r)
    {
        const CPointDatabase& db = Points();
        char text[96];
        std::snprintf(text, sizeof text, "point %d (%s) at %.3f, %.3f", db.GetPointNumber(r),
                      db.GetCode(r).c_str(), db.GetX(r), db.GetY(r));
        return text;
    }

    // Every point the field holds has the plane and is a corner of the
    // design surface; none beyond it is, and one there with a design height
    // has its natural height or the plane, nothing in between.
    void ExpectPlaneWithinAndNothingBeyond()
    {
        const CField& f = Field();
        const CPointDatabase& db = Points();
        auto design = Model();
        std::vector<std::int32_t> corners;
        design->GetUsedPoints(corners);
        int held = 0, outside = 0, faults = 0;
        for (std::int32_t r = 0; r < db.GetCount(); ++r) {
            const std::int32_t n = db.GetPointNumber(r);
            if (n < 0) continue;
            const double x = db.GetX(r), y = db.GetY(r), d = db.GetDesignHeight(r);
            const double plane = f.GetPlaneHeight(0, x, y);
            const bool corner = std::binary_search(corners.begin(), corners.end(), n);
            if (f.IsPointInSection(0, x, y)) {
                ++held;
                if (std::fabs(d - plane) > 0.0005 && ++faults <= 10)
                    ADD_FAILURE() << Where(r) << ": design " << d << ", plane " << plane;
                if (!corner && ++faults <= 10)
                    ADD_FAILURE() << Where(r) << " is not a corner of the design surface";
                continue;
            }
            ++outside;
            if (corner && ++faults <= 10)
                ADD_FAILURE() << Where(r) << " is outside the field and a corner of the design";
            if (std::fabs(d) < 1e10 && std::fabs(d - db.GetHeight(r)) > 0.001 &&
                std::fabs(d - plane) > 0.001 && ++faults <= 10)
                ADD_FAILURE() << Where(r) << ": design " << d << ", natural " << db.GetHeight(r)
                              << ", plane " << plane;
        }
        EXPECT_GT(held, 60000);
        EXPECT_GT(outside, 50000);
        std::printf("[ figures  ] %d points held, %d outside, %d faults\n", held, outside, faults);
    }

    std::vector<std::pair<double, double>> m_walked;
    CPlanGridList m_grids;
};

class SurveyFieldDesignByMethod : public SurveyFieldDesign,
                                  public ::testing::WithParamInterface<Method> {};

// One design, graded once (the survey is large): the design heights, then
// the two files.
TEST_P(SurveyFieldDesignByMethod, EveryPointOfTheDesignReachesTheAgdAndTn3AtTheDesignSurfacesHeight)
{
    ASSERT_NO_FATAL_FAILURE(Grade(GetParam()));
    ASSERT_NO_FATAL_FAILURE(ExpectPlaneWithinAndNothingBeyond());
    const CPointDatabase& db = Points();
    const CField& f = Field();
    auto design = Model();
    std::vector<std::int32_t> corners;
    design->GetUsedPoints(corners);

    // The AGD: its lines by position, each with its proposed elevation.
    exportfmt::AgdExport agd(*m_doc);
    agd.options.surface = Number();
    agd.options.utmZone = kZone;
    agd.options.hemisphere = 0;
    std::multimap<std::string, std::string> proposed;
    {
        std::istringstream lines(agd.BuildAgdText());
        std::string line;
        std::getline(lines, line);  // the header
        while (std::getline(lines, line)) {
            std::vector<std::string> cells;
            std::stringstream row(line);
            for (std::string c; std::getline(row, c, ',');) cells.push_back(c);
            ASSERT_GE(cells.size(), 4u) << line;
            proposed.emplace(cells[0] + "," + cells[1], cells[3]);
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

    // Every point the field holds and every corner of the design surface.
    int checked = 0, faults = 0, missingAgd = 0, missingTn3 = 0;
    for (std::int32_t r = 0; r < db.GetCount() && faults <= 20; ++r) {
        const std::int32_t n = db.GetPointNumber(r);
        if (n < 0) continue;
        const double x = db.GetX(r), y = db.GetY(r);
        if (!f.IsPointInSection(0, x, y) && !std::binary_search(corners.begin(), corners.end(), n))
            continue;
        ++checked;
        const double h = design->DesignHeightAt(x, y);
        if (!(std::fabs(h) < 1e10)) {
            ++faults;
            ADD_FAILURE() << Where(r) << " has no height on the design surface";
            continue;
        }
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
            ++missingAgd;
            ADD_FAILURE() << Where(r) << " is not in the AGD at " << h
                          << (first == last ? " (no line)" : " (at " + first->second + ")");
        }
        const auto t = tn3.find({std::llround(x * 1000), std::llround(y * 1000)});
        if (t == tn3.end() || std::fabs(t->second - h) > 0.0005) {
            ++faults;
            ++missingTn3;
            ADD_FAILURE() << Where(r) << " is not in the TN3 at " << h;
        }
    }
    EXPECT_GT(checked, 60000);
    std::printf("[ figures  ] %d points checked, %d not in the AGD, %d not in the TN3\n", checked,
                missingAgd, missingTn3);
}

INSTANTIATE_TEST_SUITE_P(Designs, SurveyFieldDesignByMethod,
                         ::testing::Values(Method::TrianglesLeastSquares, Method::GridBased),
                         [](const ::testing::TestParamInfo<Method>& p) { return NameOf(p.param); });

}  // namespace surveyfielddesigntest
