// Smooth Entire Job on the bundled sample survey: three sections drawn over
// it, each graded to a plane within its grade limits, then balanced by the
// command. The sections' design grades stay within their
// limits; the test prints the worst.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "fields/LeastSquaresPlane.h"
#include "fields/SectionGrading.h"
#include "tests/support/GradingTestJob.h"

namespace {

using fields::CSectionGrading;

// Measures whether a command run over adjoining sections leaves each one's overall slope inside
// its percent limits. The fixture reads survey points and triangulates them, and the test places
// its sections from the lowest coordinates seen while reading, so loading comes first. Limits must
// be set before the starting planes are made, because the fit reads them from the field. Design
// heights then carry the state: one helper writes them, the command changes them, and the other
// helper fits a fresh plane to them to get the grades that are compared.
class SampleSurveyGradingTest : public gradingtest::GradingTest {
protected:
    void LoadSample()
    {
        std::ifstream csv(std::string(BRANTLOW_TEST_DATA) + "/../../samples/sample-survey.csv");
        ASSERT_TRUE(csv) << "samples/sample-survey.csv";
        std::string line;
        std::vector<std::int32_t> numbers;
        while (std::getline(csv, line)) {
            // Blanks in place of commas let stream extraction split the fields: "7,10.5,20,3.2,GL"
            // reads as four numbers and a code.
            std::replace(line.begin(), line.end(), ',', ' ');
            std::istringstream in(line);
            int n;
            double x, y, h;
            std::string code;
            // A line that does not yield all five values, such as a heading or one with no code,
            // is skipped.
            if (!(in >> n >> x >> y >> h >> code)) continue;
            Add(n, x, y, static_cast<float>(h), 1e15f, code);
            numbers.push_back(n);
            m_minX = std::min(m_minX, x);
            m_minY = std::min(m_minY, y);
        }
        Index();
        std::vector<std::int32_t> p0, p1, p2;
        // The three lists run in parallel: triangle t has its corners at p0[t], p1[t] and p2[t].
        ASSERT_EQ(
            m_model.TriangulateList({&m_points, &m_attributes, &m_layers}, {}, numbers, p0, p1, p2),
            1);
        for (std::size_t t = 0; t < p0.size(); ++t) m_model.AddTriangle(p0[t], p1[t], p2[t]);
    }
    // Plane through the section's points within its limits, the way the
    // plane design leaves a section.
    void GradeToLimits(int s)
    {
        // One entry per inside point in each list; the equal weights let every point count the
        // same.
        std::vector<double> E, N, H, W;
        std::vector<int> inside;
        for (int i = 0; i < m_points.GetCount(); ++i) {
            const double x = m_points.GetX(i), y = m_points.GetY(i);
            if (m_field.FindSectionContaining(x, y) != s) continue;
            inside.push_back(i);
            E.push_back(x);
            N.push_back(y);
            H.push_back(m_points.GetHeight(i));
            W.push_back(1);
        }
        double a, gx, ox, gy, oy, hc;
        ASSERT_TRUE(fields::FitLeastSquaresPlane(
            E, N, H, W, a, gx, ox, gy, oy, hc, m_field.m_bearing[s], m_field.m_minX[s],
            m_field.m_maxX[s], m_field.m_minY[s], m_field.m_maxY[s]));
        // The plane has height a at (ox, oy). With gx = 0.001, a point 50 east of ox and level
        // with oy gets a + 0.05.
        for (int i : inside)
            m_points.SetDesignHeight(i, static_cast<float>(a + gx * (m_points.GetX(i) - ox) +
                                                           gy * (m_points.GetY(i) - oy)));
    }
    // The section's design grades along and across its bearing (percent).
    void DesignGrades(int s, double& along, double& across)
    {
        std::vector<double> E, N, H, W;
        for (int i = 0; i < m_points.GetCount(); ++i) {
            const double x = m_points.GetX(i), y = m_points.GetY(i);
            if (m_field.FindSectionContaining(x, y) != s) continue;
            E.push_back(x);
            N.push_back(y);
            H.push_back(m_points.GetDesignHeight(i));
            W.push_back(1);
        }
        double a, gx, ox, gy, oy, hc;
        // The section's own limits are not passed here, so the grades found can be compared with
        // them independently.
        ASSERT_TRUE(fields::FitLeastSquaresPlane(E, N, H, W, a, gx, ox, gy, oy, hc, 90, 1e15, 1e15,
                                                 1e15, 1e15));
        // Bearings run clockwise from north. At 90, along reduces to 100 * gx and across, taken 90
        // degrees less, to 100 * gy, so gx = 0.001 gives 0.1 percent along.
        const double b = m_field.m_bearing[s] * M_PI / 180;
        along = 100 * (std::sin(b) * gx + std::cos(b) * gy);
        across = 100 * (std::sin(b - M_PI / 2) * gx + std::cos(b - M_PI / 2) * gy);
    }

    // Start above any coordinate, so the first point read replaces both.
    double m_minX = 1e300, m_minY = 1e300;
};

TEST_F(SampleSurveyGradingTest, SmoothEntireJobKeepsTheSectionsGradesWithinTheirLimits)
{
    LoadSample();
    // Three sections side by side over the 400 x 300 field, sharing edges.
    const double x0 = m_minX + 5, y0 = m_minY + 5, xs[4] = {x0, x0 + 140, x0 + 270, x0 + 390},
                 y1 = y0 + 290;
    int bottom[4], top[4];
    for (int k = 0; k < 4; ++k) {
        bottom[k] = m_field.AddVertex(xs[k], y0);
        top[k] = m_field.AddVertex(xs[k], y1);
    }
    std::uint16_t sides[4];
    // One link per upright side: sections k and k + 1 both use sides[k + 1], so neighbours share
    // the edge itself and not two copies of it.
    for (int k = 0; k < 4; ++k)
        sides[k] = static_cast<std::uint16_t>(m_field.AddLink(bottom[k], top[k]));
    // Links go bottom, right, top, left, closing the loop.
    for (int k = 0; k < 3; ++k)
        m_field.AddSection(
            {static_cast<std::uint16_t>(m_field.AddLink(bottom[k], bottom[k + 1])), sides[k + 1],
             static_cast<std::uint16_t>(m_field.AddLink(top[k + 1], top[k])), sides[k]});
    // Needs the sections to exist already, and comes before the settings below so that those are
    // what remain.
    m_field.SetSectionDefaults();
    // Limits in percent along (east) and across (north) each section.
    m_field.m_bearing = {90, 90, 90};
    m_field.m_minX = {0.05, -0.3, 0.0};
    m_field.m_maxX = {0.15, -0.1, 0.1};
    m_field.m_minY = {-0.2, -0.2, 0.05};
    m_field.m_maxY = {0.0, 0.0, 0.2};
    m_field.m_useMinX = m_field.m_useMaxX = m_field.m_useMinY = m_field.m_useMaxY = {1, 1, 1};
    m_field.m_useSmooth = {1, 1, 1};
    m_field.m_smooth = {30, 15, 30};
    m_field.m_cutFill = {130, 130, 130};
    m_field.m_type = {CField::kPlane, CField::kPlane, CField::kPlane};
    for (int s = 0; s < 3; ++s) {
        GradeToLimits(s);
        double along = 0, across = 0;
        DesignGrades(s, along, across);
        std::printf("graded section %d: along %.4f %%, across %.4f %%\n", s + 1, along, across);
    }

    CSectionGrading grading(Job());
    ASSERT_TRUE(grading.OnSmoothEntireJob());

    // Low enough that the first section is taken as the worst even when it lies inside its limits.
    double worst = -1e300;
    std::string where;
    for (int s = 0; s < 3; ++s) {
        double along = 0, across = 0;
        DesignGrades(s, along, across);
        // How far inside (negative) or outside (positive) the limits.
        const double a = std::max(m_field.m_minX[s] - along, along - m_field.m_maxX[s]);
        const double c = std::max(m_field.m_minY[s] - across, across - m_field.m_maxY[s]);
        std::printf("section %d: along %.4f %% in [%.2f, %.2f], across %.4f %% in [%.2f, %.2f]\n",
                    s + 1, along, m_field.m_minX[s], m_field.m_maxX[s], across, m_field.m_minY[s],
                    m_field.m_maxY[s]);
        // For limits 0.05 to 0.15, a grade of 0.12 scores -0.03 and one of 0.16 scores 0.01; the
        // larger score is the worse.
        if (std::max(a, c) > worst) {
            worst = std::max(a, c);
            where = "section " + std::to_string(s + 1) + (a > c ? " along" : " across");
        }
        // The results are stored for the pane.
        EXPECT_GT(m_field.m_cutArea[s] + m_field.m_fillArea[s] + m_field.m_matchArea[s], 10000);
    }
    std::printf("worst distance from the limits: %.6f %% (%s; negative is inside)\n", worst,
                where.c_str());
    // The tolerance is in percent, so a limit of 0.15 admits a grade up to 0.151.
    EXPECT_LE(worst, 1e-3);
}

}  // namespace
