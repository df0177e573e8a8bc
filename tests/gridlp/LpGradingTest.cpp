// Plane and constrained section grading on a job: collection from the field
// and the working model, the model file in the private folder, the run, and
// the solution applied to the design heights and the field's plane records.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

#include "gridlp/ConstrainedGrading.h"
#include "core/LpRun.h"
#include "core/LpRunFile.h"
#include "gridlp/PlaneGrading.h"
#include "platform/Shell.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/LpJobBuilder.h"

namespace lp_grading_test {

using namespace gridlp;
using core::CLpRun;
using core::LpRunEnd;
using core::RemoveModelFile;
using core::WriteModelFile;

namespace {

// Runs section grading from a field set-up to the heights written back into the job. A test builds
// a grid with Make, sets the section's type, bearing and grade limits, and has a grading object
// write its model as text; Solve runs that text through an LP run and returns column names and
// values, which ApplySolution turns into design heights. The grading object must be the same one
// throughout, because it keeps the points it collected. Other tests stop part of the way, to check
// the collected points, triangles and edges or the messages for refused set-ups.
class LpGrading : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // Registration comes before Open, because Field and Model dereference the parts they look
        // up in the document without a null check.
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
    }
    void TearDown() override
    {
        // The document is released while the base fixture is still up.
        m_doc.reset();
        DocTest::TearDown();
    }
    void Make(const lpjob::GridLayout& g)
    {
        m_layout = g;
        lpjob::Build(*m_doc, g);
    }
    CField& Field() { return *fields::GetField(*m_doc); }
    FormTri& Model() { return *surface::GetWorkingModel(*m_doc); }
    CPointDatabase& Points() { return m_doc->m_points; }
    // Points are addressed by number in the tests but stored by record, so each of these helpers
    // looks the record up first.
    double Natural(int n) { return Points().GetHeight(Points().FindPoint(n)); }
    double Design(int n) { return Points().GetDesignHeight(Points().FindPoint(n)); }
    double X(int n) { return Points().GetX(Points().FindPoint(n)); }
    double Y(int n) { return Points().GetY(Points().FindPoint(n)); }

    // Writes the model file, solves it with an LP run as the dialogs do and
    // answers whether it solved; the file is gone afterwards.
    bool Solve(const std::string& text, int scaling, std::vector<std::string>& names,
               std::vector<double>& values, core::LpSolver solver = core::LpSolver::Auto,
               double* objective = nullptr)
    {
        // The run works from a file, not from the text, so a failed write shows up here with its
        // reason before the run is started.
        std::string error;
        std::string path = WriteModelFile("job", ".lpx", text, &error);
        EXPECT_FALSE(path.empty()) << error;
        CLpRun run;
        run.SetScaling(scaling);
        run.SetSolver(solver);
        int owner = 0;
        if (!run.Start(path, &owner)) return false;
        LpRunEnd end = LpRunEnd::Going;
        // The wait is bounded: 12000 polls with 5 ms between them give the solver at least a
        // minute, after which the end is still Going and the function answers false.
        for (int i = 0; i < 12000 && end == LpRunEnd::Going; ++i) {
            end = run.Poll();
            if (end == LpRunEnd::Going) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Names, values and objective are copied out before Finish closes the run. Entry i of the
        // names belongs to entry i of the values.
        names = run.ColumnNames();
        values = run.ColumnValues();
        if (objective) *objective = run.Objective();
        // With Auto the run is expected to report LpSolve, so Clp is accepted only when a test
        // asked for it.
        if (end == LpRunEnd::Solved)
            EXPECT_EQ(run.SolvedWith(), solver == core::LpSolver::Clp ? core::LpSolver::Clp
                                                                      : core::LpSolver::LpSolve);
        run.Finish();
        EXPECT_FALSE(jobtest::Exists(path)) << "Finish removes the model file";
        return end == LpRunEnd::Solved;
    }

    std::unique_ptr<CBrantlowDoc> m_doc;
    lpjob::GridLayout m_layout;
};

// The grade of the plane through a triangle's three design heights along a bearing.
double TriangleGrade(const double* x, const double* y, const double* d, double bearingDeg)
{
    // Two edges from corner 0 and their rises give two equations for the slopes gx (east) and gy
    // (north), solved by Cramer's rule. Edges (10, 0) and (0, 10) with rises 0.05 and 0 give det =
    // 100 and gx = 0.5 / 100 = 0.005. The corners must not lie on one line, or det is zero.
    double x1 = x[1] - x[0], y1 = y[1] - y[0], z1 = d[1] - d[0];
    double x2 = x[2] - x[0], y2 = y[2] - y[0], z2 = d[2] - d[0];
    double det = x1 * y2 - x2 * y1;
    double gx = (z1 * y2 - z2 * y1) / det, gy = (x1 * z2 - x2 * z1) / det;
    // Bearings run clockwise from north, so the sine goes with east: 90 degrees returns gx and 0
    // degrees returns gy. The result is a fraction; callers multiply by 100 for percent.
    double b = bearingDeg * M_PI / 180;
    return gx * std::sin(b) + gy * std::cos(b);
}

}  // namespace

TEST_F(LpGrading, ModelFilesAreUniqueAndPrivate)
{
    // The first two calls have identical arguments and must still yield different files, so two
    // runs of one job cannot overwrite each other's model. The third tries a job name with path
    // steps in it.
    std::string a = WriteModelFile("my job", ".lpx", "min: ;\n");
    std::string b = WriteModelFile("my job", ".lpx", "min: ;\n");
    std::string c = WriteModelFile("../../etc/x", "outlet.lpx", "min: ;\n");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    std::string folder = platform::PrivateTempFolder();
    for (const auto& p : {a, b, c}) {
        EXPECT_EQ(p.rfind(folder, 0), 0u) << p;
        // The search starts right behind the folder text, so this holds only if that text ends in
        // its own slash and the file name adds none.
        EXPECT_EQ(p.find('/', folder.size()), std::string::npos)
            << "no folder from the job name: " << p;
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        // Owner read and write only; the folder is checked for 0700 further down.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        RemoveModelFile(p);
        EXPECT_FALSE(jobtest::Exists(p));
    }
    EXPECT_NE(c.find("outlet.lpx"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(LpGrading, SinglePlaneSolutionLiesOnAPlaneWithTheRequestedGrades)
{
    Make({});
    Field().m_type[0] = CField::kPlane;
    Field().m_bearing[0] = 90;
    // For a Plane section the minimum with its flag acts as a fixed grade: no maximum is set, yet
    // the solved grades must equal 0.5 and -0.2.
    Field().m_useMinX[0] = 1;
    Field().m_minX[0] = 0.5;
    Field().m_useMinY[0] = 1;
    Field().m_minY[0] = -0.2;
    CPlaneGrading grading(*m_doc, Model());
    grading.m_section = 0;
    std::string text;
    ASSERT_TRUE(grading.WriteModel(text));
    EXPECT_EQ(grading.m_points.size(), 15u) << "every corner once";
    std::vector<std::string> names;
    std::vector<double> values;
    ASSERT_TRUE(Solve(text, -1, names, values));
    grading.ApplySolution(names, values);
    // Bearing 90: along is east (0.5 %), across is north (-0.2 % toward bearing 0).
    for (int n = 1; n <= 15; ++n) {
        // Point 1 serves as the reference, so the plane's level is left to the solver and only its
        // slopes are tested. A point 10 east and 10 north of it must be 0.05 - 0.02 = 0.03 higher.
        double expected = Design(1) + 0.005 * (X(n) - X(1)) - 0.002 * (Y(n) - Y(1));
        EXPECT_NEAR(Design(n), expected, 2e-4) << "point " << n;
    }
    EXPECT_NEAR(Field().m_designGradeX[0], 0.5, 1e-3);
    EXPECT_NEAR(Field().m_designGradeY[0], -0.2, 1e-3);
    EXPECT_EQ(Field().m_lsqGraded[0], 0u) << "the linear-programme grades are reported";
    // The plane record kept in the field and the heights stored on the points are two results of
    // one solution and must agree.
    EXPECT_NEAR(Field().GetPlaneHeight(0, X(8), Y(8)), Design(8), 2e-4);
    EXPECT_TRUE(m_doc->IsModified());
}

TEST_F(LpGrading, HingedPlanesAgreeAtBothHingeVertices)
{
    lpjob::GridLayout g;
    g.splits = {0, 2, 4};
    Make(g);
    for (int s = 0; s < 2; ++s) Field().m_type[static_cast<size_t>(s)] = CField::kPlane;
    Field().m_bearing[0] = 90;
    Field().m_bearing[1] = 120;
    // Each plane has just one grade held, along for the first and across for the second, which
    // leaves the solver freedom to make them meet on the hinge.
    Field().m_useMinX[0] = 1;
    Field().m_minX[0] = 0.5;
    Field().m_useMinY[1] = 1;
    Field().m_minY[1] = -0.3;
    CPlaneGrading grading(*m_doc, Model());
    // In hinged mode the sections come from the list, not from m_section, and the links name the
    // lines on which the planes must meet.
    grading.m_hinged = true;
    grading.m_hingedSections = {0, 1};
    grading.m_hingeLinks = {lpjob::HingeLink(g, 0)};
    std::string text;
    ASSERT_TRUE(grading.WriteModel(text));
    EXPECT_EQ(grading.m_points.size(), 15u) << "the hinge column once";
    std::vector<std::string> names;
    std::vector<double> values;
    ASSERT_TRUE(Solve(text, -1, names, values));
    grading.ApplySolution(names, values);
    int link = lpjob::HingeLink(g, 0);
    // Two planes that agree at both ends of a straight link agree along its whole length, so
    // checking the two vertices is enough.
    for (int v : {Field().GetLinkStart(link), Field().GetLinkEnd(link)}) {
        double x = Field().GetVertexX(v), y = Field().GetVertexY(v);
        EXPECT_NEAR(Field().GetPlaneHeight(0, x, y), Field().GetPlaneHeight(1, x, y), 1e-3)
            << "vertex " << v;
    }
    EXPECT_NEAR(Field().m_designGradeX[0], 0.5, 1e-3);
    EXPECT_NEAR(Field().m_designGradeY[1], -0.3, 1e-3);
}

TEST_F(LpGrading, LeastSquaresHoldsSwitchedOnGradesAndSkipsOtherTypes)
{
    Make({});
    Field().m_type[0] = CField::kPlane;
    Field().m_bearing[0] = 90;
    Field().m_useMinX[0] = 1;
    Field().m_minX[0] = 0.5;
    Field().m_useMinY[0] = 1;
    Field().m_minY[0] = 0.25;
    CPlaneGrading grading(*m_doc, Model());
    grading.m_section = 0;
    // This path needs no model file and no solver run: the fit writes the grades and the design
    // heights directly.
    ASSERT_TRUE(grading.GradeByLeastSquares());
    EXPECT_NEAR(Field().m_lsqGradeX[0], 0.5, 1e-6);
    EXPECT_NEAR(Field().m_lsqGradeY[0], 0.25, 1e-6);
    for (int n = 1; n <= 15; ++n)
        EXPECT_NEAR(Design(n), Field().GetPlaneHeight(0, X(n), Y(n)), 1e-4);

    // The same grading object is used again, so the type is read from the field at each call and
    // not remembered from the successful fit.
    Field().m_type[0] = CField::kVariable;
    std::string text;
    EXPECT_FALSE(grading.WriteModel(text));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(grading.GradeByLeastSquares()) << "only Plane sections are fitted";
}

TEST_F(LpGrading, CollectionTakesEachCornerOnceAndRefusesRepeatedCorners)
{
    Make({});
    Field().m_type[0] = CField::kPlane;
    FormTri& m = Model();
    m.AddTriangle(1, 1, 7);  // n0 = n1: no corner
    // The corners of this triangle are already in the grid, so using it must not raise the count
    // above 15.
    m.AddTriangle(2, 3, 2);  // n0 = n2 only: still used
    CPlaneGrading grading(*m_doc, m);
    std::vector<int> points, sections;
    // The points come back sorted and without repeats, although neighbouring triangles share most
    // of their corners.
    grading.CollectTrianglePoints(0, points, sections);
    EXPECT_EQ(points.size(), 15u);
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end()));

    // Nothing inside section 1 of a field whose section 1 has no outline.
    CPlaneGrading none(*m_doc, m);
    points.clear();
    // Index 5 lies past the one section built here, which has to end in a message and an empty
    // list.
    none.CollectTrianglePoints(5, points, sections);
    EXPECT_TRUE(points.empty());
    EXPECT_TRUE(m_prompt->Saw(kNoValidPoints));
}

TEST_F(LpGrading, VariableSectionOnAGridKeepsItsGradesAndRatio)
{
    lpjob::GridLayout g;
    g.columns = 6;
    g.rows = 5;
    g.splits = {0, 5};
    // The ground falls outside the limits set below: 0.012 is a 1.2 % slope against a maximum of
    // 0.6 %, so the solver has to move earth. The last term is a repeatable bump between 0 and
    // 0.18; point 1 gets 37 % 7 = 2, or 0.06.
    g.height = [](double dx, double dy, int n) {
        return 50 + 0.012 * dx - 0.004 * dy + ((n * 37) % 7) * 0.03;
    };
    Make(g);
    CField& f = Field();
    f.m_type[0] = CField::kVariable;
    f.m_bearing[0] = 90;
    f.m_cutFill[0] = 130;
    f.m_useMinX[0] = f.m_useMaxX[0] = f.m_useMinY[0] = f.m_useMaxY[0] = 1;
    f.m_minX[0] = 0.2;
    f.m_maxX[0] = 0.6;
    f.m_minY[0] = -0.1;
    f.m_maxY[0] = 0.3;
    // The grading works on its own copy of the triangles. The copy gets the point database first,
    // so its point numbers refer to the same points as the document's model.
    FormTri model;
    model.SetPointDatabase(&Points());
    model.CopyFrom(Model());
    CConstrainedSectionGrading grading(*m_doc, model);
    grading.m_section = 0;
    std::string text;
    std::vector<std::string> lines;
    ASSERT_EQ(grading.WriteModel(text, lines), CConstrainedSectionGrading::Prepared::Written);
    EXPECT_EQ(lines, (std::vector<std::string>{"Solving field 1", ""}));
    // The counts follow from the 6 x 5 grid: 30 points, 5 x 4 cells of two triangles each make 40,
    // 6 columns of 4 edges run across and 5 rows of 5 edges run along.
    EXPECT_EQ(grading.m_points.size(), 30u);
    EXPECT_EQ(grading.m_triangles.size(), 40u);
    for (const auto& t : grading.m_triangles) EXPECT_TRUE(t.edgeGraded);
    // 5 columns of 4 across edges, 5 rows of 5 along edges, each once.
    EXPECT_EQ(grading.m_across.size(), 24u);
    EXPECT_EQ(grading.m_along.size(), 25u);
    std::vector<std::string> names;
    std::vector<double> values;
    ASSERT_TRUE(Solve(text, 0, names, values));
    // The return value is the number of points given a design height, here the whole grid.
    EXPECT_EQ(grading.ApplySolution(names, values), 30);

    double cut = 0, fill = 0;
    for (const auto& t : grading.m_triangles) {
        double d[3];
        for (int i = 0; i < 3; ++i) {
            d[i] = Design(t.p[i]);
            // The cross product is twice the triangle's area, so dividing by 6 gives each corner a
            // third of the area. The weighted changes then add up to prism volumes: legs of 10 and
            // 10 give 100 / 6 = 16.67 per corner, 50 for the triangle.
            double w = std::fabs((t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) -
                                 (t.y[1] - t.y[0]) * (t.x[2] - t.x[0])) /
                       6;
            // A negative change lowers the ground and counts as cut, the rest as fill.
            double change = d[i] - t.z[i];
            (change < 0 ? cut : fill) += w * std::fabs(change);
        }
        // Design heights are single precision: allow for their rounding over 10 m.
        double along = TriangleGrade(t.x, t.y, d, 90) * 100;
        double across = TriangleGrade(t.x, t.y, d, 0) * 100;
        EXPECT_GE(along, 0.2 - 1e-3);
        EXPECT_LE(along, 0.6 + 1e-3);
        EXPECT_GE(across, -0.1 - 1e-3);
        EXPECT_LE(across, 0.3 + 1e-3);
    }
    ASSERT_GT(fill, 0);
    // The section asks for 130 %, that is 1.3 of cut to each unit of fill. The result may lie up
    // to 0.1 away, plus a little for rounding.
    EXPECT_NEAR(cut / fill, 1.3, 0.1 + 1e-3);
}

TEST_F(LpGrading, ConstrainedChecksSayWhyNothingWasGraded)
{
    lpjob::GridLayout g;
    g.splits = {0, 2, 4};
    Make(g);
    CField& f = Field();
    f.m_type[0] = f.m_type[1] = CField::kVariable;
    CConstrainedSectionGrading grading(*m_doc, Model());
    // Section 1 is Variable but has no grade flag switched on, which counts as nothing to do and
    // not as a failure.
    grading.m_section = 1;
    std::string text;
    std::vector<std::string> lines;
    EXPECT_EQ(grading.WriteModel(text, lines), CConstrainedSectionGrading::Prepared::NothingToDo);
    EXPECT_TRUE(m_prompt->Saw("Nothing to do - no maingrade or cross-grade constraints set"));
    EXPECT_TRUE(text.empty());

    // Entire job with a section that is not Variable: a message, not silence.
    f.m_useMinX[0] = f.m_useMinX[1] = 1;
    f.m_type[1] = CField::kAllWay;
    CConstrainedSectionGrading all(*m_doc, Model());
    all.m_allSections = true;
    EXPECT_EQ(all.WriteModel(text, lines), CConstrainedSectionGrading::Prepared::Failed);
    EXPECT_TRUE(m_prompt->Saw("Section 2 is not a Variable section"));

    // A hinged Plane section without grade flags needs none.
    f.m_type[0] = CField::kPlane;
    f.m_useMinX[0] = 0;
    f.m_type[1] = CField::kVariable;
    CConstrainedSectionGrading hinged(*m_doc, Model());
    hinged.m_hinged = true;
    hinged.m_hingedSections = {0, 1};
    // The messages of the two refusals above are dropped, so the count of zero below speaks for
    // this run alone.
    m_prompt->Clear();
    lines.clear();
    EXPECT_EQ(hinged.WriteModel(text, lines), CConstrainedSectionGrading::Prepared::Written);
    EXPECT_EQ(m_prompt->Count(), 0u);
    EXPECT_EQ(lines.front(), "Solving multiple fields hinged together");
    EXPECT_EQ(lines[1], "     Solving field 1");

    // A section that turns back on itself: the boundary message with its number.
    int up = lpjob::HingeLink(g, 0);
    // The added link runs the same line in the opposite direction, so the section's two links
    // close into a loop that encloses no area.
    int back = f.AddLink(f.GetLinkEnd(up), f.GetLinkStart(up));
    f.m_sections[1] = {static_cast<std::uint16_t>(up), static_cast<std::uint16_t>(back)};
    CConstrainedSectionGrading bad(*m_doc, Model());
    bad.m_section = 1;
    EXPECT_EQ(bad.WriteModel(text, lines), CConstrainedSectionGrading::Prepared::Failed);
    EXPECT_TRUE(m_prompt->Saw(
        "Section boundary 2 not valid\r\nCheck whether section is closed\r\n"
        "Check whether section cuts back on itself\r\nRedefine the section boundary!"));
    // Links that form no loop at all give no outline: no triangle is taken.
    f.m_sections[1] = {static_cast<std::uint16_t>(up)};
    CConstrainedSectionGrading open(*m_doc, Model());
    open.m_section = 1;
    EXPECT_EQ(open.WriteModel(text, lines), CConstrainedSectionGrading::Prepared::Failed);
    EXPECT_TRUE(m_prompt->Saw("Error - no points within appropriate fields found!"));
}

TEST_F(LpGrading, GradeEdgesKeepDistinctEdgesFromOnePoint)
{
    lpjob::GridLayout g;
    g.splits = {0, 2, 4};
    Make(g);
    CField& f = Field();
    f.m_bearing[0] = f.m_bearing[1] = 90;
    CConstrainedSectionGrading grading(*m_doc, Model());
    grading.m_hinged = true;
    grading.m_hingedSections = {0, 1};
    // The edges are looked for in the triangles already collected, so this order matters.
    grading.CollectTriangles();
    grading.FindGradeEdges();
    // The column x = 20 is an across edge of both sections: one per section.
    int shared = 0;
    // Points are numbered along the rows of five, so the third column runs from point 3 to point 3
    // + 5 = 8. Each matching edge adds one to the count.
    for (const auto& e : grading.m_across) shared += e.from == 3 && e.to == 8;
    EXPECT_EQ(shared, 2);
    // Point 1 starts an along edge (1-2) and an across edge (1-6), both kept.
    bool along12 = false, across16 = false;
    for (const auto& e : grading.m_along) along12 = along12 || (e.from == 1 && e.to == 2);
    for (const auto& e : grading.m_across) across16 = across16 || (e.from == 1 && e.to == 6);
    EXPECT_TRUE(along12);
    EXPECT_TRUE(across16);
    // Edges are compared by section as well as by their ends, since the shared column rightly
    // appears once for each section.
    for (const auto& list : {grading.m_across, grading.m_along})
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t j = i + 1; j < list.size(); ++j)
                EXPECT_FALSE(list[i].section == list[j].section && list[i].from == list[j].from &&
                             list[i].to == list[j].to);
    // A bearing off the grid finds no edge: the triangles keep their own rows.
    f.m_bearing[0] = f.m_bearing[1] = 75;
    // A second search must replace the edges of the first and clear the triangles' marks, or the
    // results for bearing 90 would remain.
    grading.FindGradeEdges();
    EXPECT_TRUE(grading.m_across.empty());
    for (const auto& t : grading.m_triangles) EXPECT_FALSE(t.edgeGraded);
}

TEST_F(LpGrading, AppliedColumnsMoveOnlyTheirPoints)
{
    Make({});
    CConstrainedSectionGrading grading(*m_doc, Model());
    // The point list is set by hand, so no model or solver is needed to test how columns are
    // applied.
    grading.m_points = {3, 7};
    // X lowers its point and Y raises it: point 3 drops by 0.25 and point 7 rises by 0.125. X999
    // is skipped because 999 is not in the list, C0 and E12 because they are not point columns, so
    // two points are counted.
    EXPECT_EQ(grading.ApplySolution({"X3", "Y3", "X7", "Y7", "C0", "X999", "E12"},
                                    {0.25, 0.0, 0.0, 0.125, 0.5, 9.0, 1.0}),
              2);
    EXPECT_NEAR(Design(3), Natural(3) - 0.25, 1e-5);
    EXPECT_NEAR(Design(7), Natural(7) + 0.125, 1e-5);
    // A point without a design height reads as a huge number, so this shows that point 4 was never
    // written.
    EXPECT_GT(std::fabs(Design(4)), 1e10) << "not in the run";
}

// Constrained fields graded by lp_solve and by CLP: the same objective and,
// where the optimum is a single vertex, the same design change at every point.
struct SolverField {
    const char* what;
    int columns, rows;
    // The four limits are in percent, along the bearing for X and across it for Y.
    double bearing, minX, maxX, minY, maxY;
};

class LpGradingSolvers : public LpGrading, public ::testing::WithParamInterface<SolverField> {};

TEST_P(LpGradingSolvers, ConstrainedFieldGradesAlikeWithEitherSolver)
{
    const SolverField& c = GetParam();
    lpjob::GridLayout g;
    g.columns = c.columns;
    g.rows = c.rows;
    // Splitting at the first and last column makes the whole grid one section; the last index is
    // one less than the column count.
    g.splits = {0, c.columns - 1};
    g.height = [](double dx, double dy, int n) {
        return 50 + 0.004 * dx - 0.002 * dy + 0.3 * std::sin(dx / 90) * std::cos(dy / 70) +
               ((n * 37) % 11) * 0.01;
    };
    Make(g);
    CField& f = Field();
    f.m_type[0] = CField::kVariable;
    f.m_bearing[0] = c.bearing;
    f.m_cutFill[0] = 130;
    f.m_useMinX[0] = f.m_useMaxX[0] = f.m_useMinY[0] = f.m_useMaxY[0] = 1;
    f.m_minX[0] = c.minX;
    f.m_maxX[0] = c.maxX;
    f.m_minY[0] = c.minY;
    f.m_maxY[0] = c.maxY;
    CConstrainedSectionGrading grading(*m_doc, Model());
    grading.m_section = 0;
    std::string text;
    std::vector<std::string> lines;
    ASSERT_EQ(grading.WriteModel(text, lines), CConstrainedSectionGrading::Prepared::Written);
    std::vector<std::string> names[2];
    std::vector<double> values[2];
    double objective[2] = {0, 0};
    // Both solvers get the same text, so a difference can come only from the solving. Solve also
    // checks that the requested solver did the work.
    ASSERT_TRUE(Solve(text, 0, names[0], values[0], core::LpSolver::LpSolve, &objective[0]));
    ASSERT_TRUE(Solve(text, 0, names[1], values[1], core::LpSolver::Clp, &objective[1]));
    ASSERT_EQ(names[0], names[1]);
    // The tolerance scales with the objective, so it does not depend on the size of the field.
    EXPECT_NEAR(objective[1], objective[0], 1e-6 * std::fabs(objective[0]));
    // A point's design change is its fill less its cut: both must agree.
    double worst = 0;
    for (size_t k = 0; k < names[0].size(); ++k) {
        // The first letter tells the columns apart: X and Y belong to points, and the others are
        // left out of the comparison. Pairing by index k relies on the equal name lists asserted
        // above.
        const char kind = names[0][k][0];
        if (kind == 'X' || kind == 'Y')
            worst = std::max(worst, std::fabs(values[1][k] - values[0][k]));
    }
    EXPECT_LE(worst, 1e-6) << "largest difference of a point's cut or fill, m";
}

// Plane sections at a survey's coordinates (UTM-sized eastings and
// northings), free and fixed slopes, single and hinged: lp_solve and CLP
// both solve them, to the same objective and the same design heights.
TEST_F(LpGrading, PlaneFieldsAtSurveyCoordinatesGradeAlikeWithEitherSolver)
{
    struct Case {
        const char* what;
        bool fixed, hinged;
    };
    for (const Case c : {Case{"free slopes", false, false}, Case{"fixed slopes", true, false},
                         Case{"hinged", false, true}}) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp once, so each case first closes the current document
        // and opens a new one. The last one stays open for the framework's own TearDown.
        TearDown();
        SetUp();
        lpjob::GridLayout g;
        g.columns = 31;
        g.rows = 21;
        g.cell = 9.7;
        g.x0 = 614480.3;
        g.y0 = 3823560.8;
        g.splits = c.hinged ? std::vector<int>{0, 15, 30} : std::vector<int>{0, 30};
        g.height = [](double dx, double dy, int n) {
            return 61.6 + 0.001 * dx - 0.0004 * dy + 0.05 * std::sin(dx / 40) * std::cos(dy / 30) +
                   ((n * 37) % 11) * 0.003;
        };
        Make(g);
        for (int s = 0; s < (c.hinged ? 2 : 1); ++s) {
            const auto k = static_cast<size_t>(s);
            Field().m_type[k] = CField::kPlane;
            Field().m_bearing[k] = 90 + 25 * s;
            Field().m_cutFill[k] = 130;
            // The grades below are written in each case, but they bind only when these flags are
            // on; with the flags off the slopes are free.
            Field().m_useMinX[k] = Field().m_useMinY[k] = c.fixed ? 1 : 0;
            Field().m_minX[k] = 0.1;
            Field().m_minY[k] = 0.0;
        }
        CPlaneGrading grading(*m_doc, Model());
        grading.m_section = 0;
        if (c.hinged) {
            grading.m_hinged = true;
            grading.m_hingedSections = {0, 1};
            grading.m_hingeLinks = {lpjob::HingeLink(g, 0)};
        }
        std::string text;
        ASSERT_TRUE(grading.WriteModel(text));
        std::vector<std::string> names[2];
        std::vector<double> values[2];
        double objective[2] = {0, 0};
        ASSERT_TRUE(Solve(text, -1, names[0], values[0], core::LpSolver::LpSolve, &objective[0]));
        ASSERT_TRUE(Solve(text, -1, names[1], values[1], core::LpSolver::Clp, &objective[1]));
        ASSERT_EQ(names[0], names[1]);
        EXPECT_NEAR(objective[1], objective[0], 1e-6 * std::fabs(objective[0]));
        // The design height a solution gives each point: natural + X - Y.
        std::map<std::string, double> design[2];
        for (int k = 0; k < 2; ++k)
            for (size_t j = 0; j < names[k].size(); ++j) {
                const std::string& name = names[k][j];
                if (name[0] != 'X' && name[0] != 'Y') continue;
                // A point's X and Y are folded into one net change under its number, so X7 = 0.2
                // and Y7 = 0.05 give 0.15 for "7". Solutions that split the same net differently
                // still compare equal.
                design[k][name.substr(1)] += (name[0] == 'X' ? 1 : -1) * values[k][j];
            }
        double worst = 0;
        for (const auto& [n, change] : design[0])
            worst = std::max(worst, std::fabs(design[1][n] - change));
        // The objective may agree while single heights drift, so the largest difference at a point
        // is limited separately.
        EXPECT_LE(worst, 1e-4) << "largest difference of a point's design change, m";
    }
}

const SolverField kSolverFields[] = {
    {"6x5", 6, 5, 90, 0.2, 0.6, -0.1, 0.3},
    {"12x9", 12, 9, 90, 0.1, 0.5, -0.2, 0.2},
    {"20x14 at bearing 30", 20, 14, 30, 0.05, 0.4, -0.3, 0.1},
};

INSTANTIATE_TEST_SUITE_P(Fields, LpGradingSolvers, ::testing::ValuesIn(kSolverFields),
                         [](const auto& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so "20x14
                             // at bearing 30" becomes "20x14_at_bearing_30". The cast matters
                             // because isalnum is undefined for negative char values.
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace lp_grading_test
