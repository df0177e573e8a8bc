// The surface forming commands on a whole job: automatic surfaces, creating,
// re-forming and updating surfaces, and their streams in the job file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <tuple>

#include "core/AttributeTable.h"
#include "surface/SurfaceServices.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/SurfaceJobTest.h"

using surface::kSurfaceDesign;
using surface::kSurfaceDifference;
using surface::SetDocumentPlanViews;

namespace {

using Triangle = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

// A view that records what forming shows.
class RecordingView : public CSurfaceFormingView {
public:
    // The view hands back whatever surface number was last stored, so a test can choose the
    // surface to be formed through current and later read there which one forming ended on.
    int GetCurrentSurface() const override { return current; }
    void SetCurrentSurface(int number) override { current = number; }
    void Redraw() override { ++redraws; }
    void DrawWorldLine(double, double, double, double, std::uint32_t) override { ++lines; }
    void DrawSegment(double, double, double, double) override { ++segments; }
    void ZoomExtents() override { ++zooms; }

    int current = 1;
    int redraws = 0;
    int lines = 0;
    int segments = 0;
    int zooms = 0;
};

class OneViewPerJob : public CDocumentPlanViews {
public:
    explicit OneViewPerJob(CSurfaceFormingView* v) : view(v) {}
    CSurfaceFormingView* GetPlanView(CBrantlowDoc&) override { return view; }
    CSurfaceFormingView* FindFirstPlanView(CBrantlowDoc&) override { return view; }
    CSurfaceFormingView* view;
};

class SurfaceFormingTest : public jobtest::SurfaceJobTest {
protected:
    void TearDown() override
    {
        // What is installed here is not tied to a job and would outlive the test, so it is taken
        // out before the base class closes the job.
        SetDocumentPlanViews(nullptr);
        SurfaceJobTest::TearDown();
    }

    // A gently sloping survey of n x n points 10 units apart; design heights
    // on another plane when asked.
    void AddSurvey(int n, bool design)
    {
        int number = 1;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                // The small offsets move the points off an exact square grid, where either
                // diagonal of a cell would do equally well. The point at i 1, j 1 lies 10.37 east
                // and 10.21 north of the first one.
                const double x = 500000 + 10.0 * i + (j % 3) * 0.37;
                const double y = 6200000 + 10.0 * j + (i % 5) * 0.21;
                const float h =
                    static_cast<float>(100 + 0.004 * (x - 500000) + 0.002 * (y - 6200000));
                // A design height of 1e15 means that the point has none.
                const float d = design ? static_cast<float>(100.3 + 0.003 * (x - 500000)) : 1e15f;
                m_doc->AddPoint("0", number++, x, y, h, "NS", "", 0, 1e15f, 1e15f, d, 0, 0, false);
            }
        }
        m_doc->m_points.RebuildIndexes(nullptr);
    }

    CSurfaceParamsList& List() { return *surface::GetSurfaceList(*m_doc); }
    FormTri& Model() { return *surface::GetWorkingModel(*m_doc); }
    bool HasStream(const std::string& name)
    {
        // Only the existence of the stream is asked for; the opened stream is let go at once.
        return static_cast<bool>(m_doc->GetSurfaceStorage()->OpenStream(name));
    }
    std::vector<int> Kinds()
    {
        // Kinds come in list order, and the tests below read 0 as natural, 1 as design and 4 as
        // difference.
        std::vector<int> kinds;
        for (int i = 0; i < List().GetCount(); ++i) kinds.push_back(List().PeekAt(i)->GetKind());
        return kinds;
    }
    std::set<Triangle> TrianglesOf(int number, int kind)
    {
        // The stored stream is read into a model of its own. The job's working model stays as it
        // was, and what is compared is what was really written, not what is still in memory.
        FormTri copy;
        copy.SetDocument(FormTriDocument{&m_doc->m_points, &m_doc->m_attributes, &m_doc->m_layers});
        copy.SetStorage(m_doc->GetSurfaceStorage(), m_doc->GetDrive(), m_doc->GetDirectory(),
                        m_doc->GetJobName());
        copy.SetModelNumber(number);
        copy.SetSurfaceKind(kind);
        copy.ReadModel(false);
        // A set makes the order of the triangles irrelevant, but not that of the corners: (1, 2,
        // 3) and (2, 3, 1) count as different. Triangles marked deleted are left out.
        std::set<Triangle> out;
        for (int s = 0; s < copy.GetTriangleCount(); ++s)
            if (!copy.IsDeleted(s)) out.insert({copy.GetP0(s), copy.GetP1(s), copy.GetP2(s)});
        return out;
    }
};

TEST_F(SurfaceFormingTest, AutomaticSurfacesGiveNaturalDesignAndDifferenceWithTheirStreams)
{
    AddSurvey(50, true);
    RecordingView view;
    CSurfaceForming(*m_doc, &view).OnAutocreateSurfaces();

    // An assertion, because the loop below takes the first three entries of the list without
    // checking.
    ASSERT_EQ(Kinds(), (std::vector<int>{0, 1, 4}));
    for (int i = 0; i < 3; ++i) {
        const int n = List().PeekAt(i)->GetNumber();
        EXPECT_TRUE(HasStream("model" + std::to_string(n))) << n;
        EXPECT_TRUE(HasStream("contour" + std::to_string(n))) << n;
        // A full grid of 50 x 50 points has 49 * 49 cells of two triangles, 4802 in all, so 4000
        // leaves room for some lost along the edges.
        EXPECT_GT(TrianglesOf(n, List().PeekAt(i)->GetKind()).size(), 4000u) << n;
        // Metres: the default longest side.
        EXPECT_FLOAT_EQ(static_cast<float>(List().PeekAt(i)->GetMaxTriangleSide()), 150.0f);
    }
    // Back on the surface the view showed, with its triangles.
    EXPECT_EQ(view.current, 1);
    EXPECT_EQ(Model().GetModelNumber(), 1);
    EXPECT_EQ(Model().GetSurfaceKind(), 0);
    EXPECT_GT(Model().GetTriangleCount(), 4000);
    EXPECT_EQ(surface::GetContours(*m_doc)->GetSurfaceNumber(), 1);
    EXPECT_GT(view.lines, 0);
    EXPECT_GT(view.segments, 0);

    // Running it again re-forms them rather than adding more.
    CSurfaceForming(*m_doc, &view).OnAutocreateSurfaces();
    EXPECT_EQ(Kinds(), (std::vector<int>{0, 1, 4}));

    // The saved job file holds the streams, as another reader sees them.
    ASSERT_TRUE(m_doc->OnFileSave());
    // The skip leaves the test here, so just the check of the saved file is lost without the tool;
    // the checks above have already run.
    if (!jobtest::HaveGsf()) GTEST_SKIP() << "gsf not installed";
    int status = 0;
    // Error output is joined to the listing, so that a failing command shows its reason in the
    // message below.
    const std::string listing = jobtest::RunCommand("gsf list '" + m_job + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << listing;
    for (const char* name :
         {"surface/model1", "surface/model2", "surface/model3", "surface/contour1",
          "surface/contour2", "surface/contour3", "SurfaceParametersList"})
        EXPECT_NE(listing.find(name), std::string::npos) << name << "\n" << listing;
}

TEST_F(SurfaceFormingTest, PointsWithoutDesignHeightsGiveOnlyTheNaturalSurface)
{
    AddSurvey(20, false);
    CSurfaceForming(*m_doc).OnAutocreateSurfaces();
    EXPECT_EQ(Kinds(), (std::vector<int>{0}));
    // A full grid of 20 x 20 points would give 19 * 19 * 2 = 722 triangles.
    EXPECT_GT(Model().GetTriangleCount(), 500);
    EXPECT_TRUE(HasStream("contour1"));
}

TEST_F(SurfaceFormingTest, UpdatingTheDesignGivesItTheNaturalTrianglesAndKeepsThem)
{
    AddSurvey(30, true);
    CSurfaceForming forming(*m_doc);
    forming.OnAutocreateSurfaces();
    const std::set<Triangle> natural = TrianglesOf(1, 0);
    ASSERT_FALSE(natural.empty());

    // Give the design surface triangles of its own first: one extra.
    CSurfaceParams* design = surface::FirstSurfaceOfKind(&List(), kSurfaceDesign);
    ASSERT_NE(design, nullptr);
    surface::LoadSurfaceIntoModel(Model(), design->GetNumber(), kSurfaceDesign);
    // Point 900 is the last of the 30 x 30 survey and points 1 and 2 are the first, so this
    // triangle reaches across the whole field and cannot be one of the natural ones.
    Model().AddTriangle(1, 2, 900);
    // The extra triangle has to be in the stored stream, since TrianglesOf reads from there and
    // the update is meant to replace it.
    ASSERT_EQ(Model().WriteModel(), 0);

    forming.UpdateDesignSurface();
    EXPECT_EQ(TrianglesOf(design->GetNumber(), 1), natural);
    // Copying the natural triangles to the design must leave the natural surface itself unchanged.
    EXPECT_EQ(TrianglesOf(1, 0), natural);

    forming.UpdateDifferenceSurface();
    CSurfaceParams* difference = surface::FirstSurfaceOfKind(&List(), kSurfaceDifference);
    ASSERT_NE(difference, nullptr);
    EXPECT_EQ(TrianglesOf(difference->GetNumber(), 4), natural);
}

TEST_F(SurfaceFormingTest, UpdateOfALockedDesignChangesNothing)
{
    AddSurvey(15, true);
    CSurfaceForming forming(*m_doc);
    forming.OnAutocreateSurfaces();
    CSurfaceParams* design = surface::FirstSurfaceOfKind(&List(), kSurfaceDesign);
    const auto before = TrianglesOf(design->GetNumber(), 1);
    // The lock is set after forming, so there are stored triangles that an update could have
    // changed.
    design->SetLocked(1);
    // Messages from the first forming are dropped, so that the one looked for can come only from
    // the update.
    m_prompt->Clear();
    forming.UpdateDesignSurface();
    EXPECT_TRUE(m_prompt->Saw("Design Surface is locked - not updated"));
    EXPECT_EQ(TrianglesOf(design->GetNumber(), 1), before);
}

TEST_F(SurfaceFormingTest, UpdateWithoutADesignSurfaceCreatesOne)
{
    AddSurvey(15, true);
    CSurfaceForming forming(*m_doc);
    forming.CreateNaturalSurface();
    // Confirms that there is no design surface yet; otherwise the update would have one to re-form
    // and the test would prove nothing.
    ASSERT_EQ(Kinds(), (std::vector<int>{0}));
    forming.UpdateDesignSurface();
    EXPECT_EQ(Kinds(), (std::vector<int>{0, 1}));
}

TEST_F(SurfaceFormingTest, CreateDesignSurfaceAddsANewSurfaceOnEveryCall)
{
    AddSurvey(12, true);
    m_doc->SetLengthUnit(1);  // feet
    CSurfaceForming forming(*m_doc);
    const int first = forming.CreateDesignSurface();
    const int second = forming.CreateDesignSurface();
    // The job already has its natural surface as number 1, so the new ones take 2 and 3.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 3);
    EXPECT_EQ(Kinds(), (std::vector<int>{0, 1, 1}));
    // With feet as the unit the default longest side is 450, against 150 in metres.
    EXPECT_FLOAT_EQ(static_cast<float>(List().PeekAt(2)->GetMaxTriangleSide()), 450.0f);
}

TEST_F(SurfaceFormingTest, TheHundredthSurfaceIsRefused)
{
    AddSurvey(8, true);
    // These 98 surfaces and the natural one the job starts with fill the list to its limit of 99.
    for (int n = 2; n <= 99; ++n) {
        auto s = std::make_unique<CSurfaceParams>();
        s->Setup(kSurfaceDesign, static_cast<std::uint16_t>(n), m_doc->m_points, false);
        ASSERT_TRUE(List().Add(std::move(s)));
    }
    m_prompt->Clear();
    CSurfaceForming forming(*m_doc);
    EXPECT_EQ(forming.CreateDesignSurface(), -1);
    EXPECT_EQ(forming.CreateDifferenceSurface(), -1);
    EXPECT_EQ(List().GetCount(), 99);
    EXPECT_TRUE(m_prompt->Saw("can only have 99 surfaces"));
    // The refusal comes before anything is stored, so no stream is left behind for a surface that
    // is not in the list.
    EXPECT_FALSE(HasStream("model100"));

    CSurfaceServices services(*m_doc);
    // The limit also holds for surfaces made from given triangles. Points 1, 2 and 9 are
    // neighbours in the 8 x 8 survey, so the triangle itself gives no cause for refusal.
    EXPECT_FALSE(services.AddSurfaceFromTriangles(kSurfaceDesign, 0, {1}, {2}, {9}));
    EXPECT_EQ(List().GetCount(), 99);
}

TEST_F(SurfaceFormingTest, ALockedNaturalSurfaceIsNotReformedButItsContoursAre)
{
    AddSurvey(15, false);
    CSurfaceForming forming(*m_doc);
    forming.CreateNaturalSurface();
    const auto before = TrianglesOf(1, 0);
    ASSERT_TRUE(HasStream("contour1"));
    List().SurfaceByNumber(1)->SetLocked(1);
    // With the contour stream removed, finding it again after the command proves that the contours
    // were made anew although the triangles were left alone.
    m_doc->GetSurfaceStorage()->DestroyElement("contour1");
    m_prompt->Clear();
    forming.FormNaturalModel();
    EXPECT_TRUE(m_prompt->Saw("Natural Surface Locked - ignoring form model command"));
    EXPECT_EQ(TrianglesOf(1, 0), before);
    EXPECT_TRUE(HasStream("contour1")) << ::testing::PrintToString(m_prompt->Texts());
}

TEST_F(SurfaceFormingTest, ASurfaceWithoutTriangleSideLimitGetsTheDefault)
{
    AddSurvey(10, false);
    CSurfaceParams* natural = List().SurfaceByNumber(1);
    // A longest side of 0 counts as not set. The default is written back to the surface's own
    // parameters, where the check below finds it.
    natural->SetMaxTriangleSide(0);
    CSurfaceForming(*m_doc).FormNaturalModel();
    EXPECT_FLOAT_EQ(static_cast<float>(natural->GetMaxTriangleSide()), 150.0f);
}

TEST_F(SurfaceFormingTest, BoundaryStringsClipTheModel)
{
    // Points on a 10 x 10 grid 10 apart; an outer square and an inner hole.
    int number = 1;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            m_doc->AddPoint("0", number++, 10.0 * i, 10.0 * j, 50.0f + i, "", "", 0, 1e15f, 1e15f,
                            1e15f, 0, 0, false);
    m_doc->m_points.RebuildIndexes(nullptr);
    auto* store = new CStringStore();
    store->SetName("bound");
    store->SetPointDatabase(&m_doc->m_points);
    auto ring = [&](const std::string& name, std::vector<int> pts) {
        // A ring is closed by naming its first point again at the end, as both lists below do.
        store->AddString(name, 0, 0, 0);
        for (int p : pts) store->AddVertex(p, 0);
    };
    // Corners of point numbers: (i, j) -> 10 i + j + 1.
    auto at = [](int i, int j) { return 10 * i + j + 1; };
    // The outer ring runs from 10 to 80 in both directions and the hole from 40 to 50, which are
    // the limits tested in the loop further down.
    ring("o1", {at(1, 1), at(8, 1), at(8, 8), at(1, 8), at(1, 1)});
    ring("i1", {at(4, 4), at(5, 4), at(5, 5), at(4, 5), at(4, 4)});
    m_doc->AddStringsToFolder(store, 0, 0);
    ASSERT_NE(m_doc->FindStringFolder("bound"), nullptr);

    CSurfaceForming(*m_doc).CreateNaturalSurface();
    FormTri& model = Model();
    int live = 0;
    for (int s = 0; s < model.GetTriangleCount(); ++s) {
        if (model.IsDeleted(s)) continue;
        ++live;
        double x0, y0, x1, y1, x2, y2;
        model.GetTriangleCoordinates(s, x0, y0, x1, y1, x2, y2);
        // The centroid always lies strictly inside its triangle, so triangles with corners or
        // sides on a ring are still sorted clearly to one side of it.
        const double cx = (x0 + x1 + x2) / 3, cy = (y0 + y1 + y2) / 3;
        EXPECT_TRUE(cx > 10 && cx < 80 && cy > 10 && cy < 80) << cx << "," << cy;
        EXPECT_FALSE(cx > 40 && cx < 50 && cy > 40 && cy < 50) << cx << "," << cy;
    }
    // 7 x 7 cells of two triangles, less the hole's cell.
    EXPECT_EQ(live, 2 * 49 - 2);
}

}  // namespace

namespace {

TEST_F(SurfaceFormingTest, TheSampleSurveyGetsItsNaturalSurfaceAndContours)
{
    std::ifstream in(std::string(BRANTLOW_TEST_DATA) + "/../../samples/sample-survey.csv");
    if (!in) GTEST_SKIP() << "no sample survey";
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        int number = 0;
        double x = 0, y = 0, h = 0;
        // Room for the 15 characters that the format below allows and the closing zero.
        char code[16] = {};
        // The code is optional: four fields are enough to add a point. A heading or an empty line
        // yields fewer and is passed over.
        if (std::sscanf(line.c_str(), "%d,%lf,%lf,%lf,%15s", &number, &x, &y, &h, code) < 4)
            continue;
        m_doc->AddPoint("0", number, x, y, static_cast<float>(h), code, "", 0, 1e15f, 1e15f, 1e15f,
                        0, 0, false);
        ++count;
    }
    m_doc->m_points.RebuildIndexes(nullptr);
    // Makes sure the file was really read, since the limits below are worked out from the count.
    ASSERT_GT(count, 1000);
    // As a new job's import leaves it: one natural surface made before
    // there were points.
    CSurfaceForming forming(*m_doc);
    forming.OnAutocreateSurfaces();
    EXPECT_EQ(Kinds(), (std::vector<int>{0}));
    // A triangulation of n points with h of them on the outer edge has 2n - 2 - h triangles, so
    // this allows for nearly 200 edge points or dropped triangles.
    EXPECT_GT(Model().GetTriangleCount(), 2 * count - 200);
    // Intervals to suit the field's metre of relief.
    EXPECT_DOUBLE_EQ(List().SurfaceByNumber(1)->GetContourInterval(0), 0.1);
    CContours* contours = surface::GetContours(*m_doc);
    std::shared_ptr<platform::Stream> stream;
    std::int64_t position = 0;
    // The reading loop below needs an open stream, so the test stops here without one.
    ASSERT_EQ(contours->OpenContourStream(1, stream, position), 1);
    int lines = 0;
    std::int16_t major = 0, n = 0;
    double level = 0;
    std::vector<double> xs, ys;
    while (contours->ReadContour(stream, position, major, level, n, xs, ys)) ++lines;
    // A metre of relief at an interval of 0.1 crosses about ten levels, so five lines is a
    // cautious lower limit.
    EXPECT_GE(lines, 5);
    EXPECT_TRUE(m_prompt->Texts().size() <= 1) << ::testing::PrintToString(m_prompt->Texts());
}

}  // namespace

namespace {

TEST_F(SurfaceFormingTest, FormModelOfAPondingSurfaceWorksOutPondDepthsOnlyWhenNoPointHasOne)
{
    AddSurvey(12, true);
    auto pond = std::make_unique<CSurfaceParams>();
    pond->Setup(surface::kSurfacePonding, 2, m_doc->m_points, false);
    ASSERT_TRUE(List().Add(std::move(pond)));
    std::vector<std::pair<bool, bool>> calls;
    surface::SetPondDepthFiller([&](CBrantlowDoc& doc, bool seedFromDesign, bool allTriangles) {
        // Each call is noted with its two switches, so the test can tell both how often the filler
        // ran and what it was asked for.
        calls.emplace_back(seedFromDesign, allTriangles);
        CAttributeTable& table = doc.m_attributes;
        // The column is looked up before it is added, so that a second run would fill the same
        // one.
        int column = table.FindColumn("PondDepth");
        if (column < 0) column = table.AddColumn("PondDepth", CAttributeTable::kDouble);
        for (std::int32_t i = 0; i < doc.m_points.GetCount(); ++i)
            table.SetDouble(i, column, 0.05 * (i % 7));
    });
    struct Uninstall {
        // The filler refers to the local list of calls. A destructor takes it out even when an
        // assertion leaves the test early, and it runs before that list is gone, being declared
        // later.
        ~Uninstall() { surface::SetPondDepthFiller({}); }
    } uninstall;

    RecordingView view;
    // The view decides which surface is formed: number 2, the ponding surface, instead of the
    // natural one.
    view.current = 2;
    EXPECT_TRUE(CSurfaceForming(*m_doc, &view).OnFormModel());
    // Seeded from the design heights, on the grading field's triangles.
    ASSERT_EQ(calls, (std::vector<std::pair<bool, bool>>{{true, false}}));
    EXPECT_TRUE(surface::HasPondDepths(*m_doc));
    EXPECT_TRUE(HasStream("model2"));
    EXPECT_FALSE(TrianglesOf(2, surface::kSurfacePonding).empty());

    // The points carry depths now: forming again leaves them alone.
    EXPECT_TRUE(CSurfaceForming(*m_doc, &view).OnFormModel());
    // The count stays at one, so the second forming found the depths in the table and did not run
    // the filler again.
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SurfaceFormingTest, TheAreaSwitchOfASurfaceReachesTheTriangulation)
{
    CSurfaceParams s;
    s.Setup(surface::kSurfaceNatural, 1, m_doc->m_points, false);
    EXPECT_EQ(surface::MakeFormParams(s).useAreas, 0);
    // The switch is stored under the name of interpolation in the surface's parameters and comes
    // out as useAreas in those for forming; it is off after Setup.
    s.SetInterpolation(1);
    EXPECT_EQ(surface::MakeFormParams(s).useAreas, 1);
}

}  // namespace
