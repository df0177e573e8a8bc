// The weighted least-squares plane and the plane through three points.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "fields/LeastSquaresPlane.h"
#include "platform/Prompt.h"

namespace {

using fields::FitLeastSquaresPlane;
using fields::kNoLimit;
using fields::PlaneThroughThreePoints;

// Weighted least squares by Householder QR on the raw coordinates, rows
// sqrt(w) (1, x, y) against sqrt(w) z: the reference, solved a different way.
std::array<double, 3> ReferenceFit(const std::vector<double>& x, const std::vector<double>& y,
                                   const std::vector<double>& z, const std::vector<double>& w)
{
    // The four vectors need the same length, at least three entries and no negative weight. The
    // weighted points must not lie on one line, or a divisor below becomes zero or close to it.
    const std::size_t n = x.size();
    std::vector<std::array<double, 3>> A(n);
    std::vector<double> b(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The root of the weight is used because the residual gets squared: a weight of 4 scales
        // the row by 2 and its squared residual by 4.
        const double s = std::sqrt(w[i]);
        A[i] = {s, s * x[i], s * y[i]};
        b[i] = s * z[i];
    }
    for (int k = 0; k < 3; ++k) {
        double norm = 0;
        for (std::size_t i = k; i < n; ++i) norm += A[i][k] * A[i][k];
        norm = std::sqrt(norm);
        // Taking the sign opposite to the diagonal entry makes the subtraction from v[k] add
        // magnitudes, so no digits cancel: for a column (3, 4), alpha is -5 and v becomes (8, 4).
        const double alpha = A[k][k] > 0 ? -norm : norm;
        std::vector<double> v(n, 0.0);
        // v has to be a copy, because the loop over j starts at column k itself and overwrites
        // A[i][k].
        for (std::size_t i = k; i < n; ++i) v[i] = A[i][k];
        v[k] -= alpha;
        double vv = 0;
        for (std::size_t i = k; i < n; ++i) vv += v[i] * v[i];
        for (int j = k; j < 3; ++j) {
            double dot = 0;
            for (std::size_t i = k; i < n; ++i) dot += v[i] * A[i][j];
            for (std::size_t i = k; i < n; ++i) A[i][j] -= 2 * dot / vv * v[i];
        }
        double dot = 0;
        for (std::size_t i = k; i < n; ++i) dot += v[i] * b[i];
        for (std::size_t i = k; i < n; ++i) b[i] -= 2 * dot / vv * v[i];
    }
    std::array<double, 3> c{};
    // The first three rows are now upper triangular, so the unknowns come out last to first: c[2]
    // is the north gradient, c[1] the east gradient and c[0] the height at raw (0, 0).
    for (int k = 2; k >= 0; --k) {
        double s = b[k];
        for (int j = k + 1; j < 3; ++j) s -= A[k][j] * c[j];
        c[k] = s / A[k][k];
    }
    return c;
}

// googletest builds a new fixture for each test, so the outputs start at zero and the report
// empty. Several Fit calls within one test share them, so a test that counts report lines again
// clears m_report first.
class PlaneFitTest : public ::testing::Test {
protected:
    platform::ScriptedPrompt& Prompt() { return *m_prompt.Scripted(); }
    platform::ScopedPrompt m_prompt;
    std::vector<std::string> m_report;
    double a = 0, gx = 0, ox = 0, gy = 0, oy = 0, hc = 0;

    bool Fit(const std::vector<double>& x, const std::vector<double>& y,
             const std::vector<double>& z, const std::vector<double>& w, double bearing = 90,
             double minAlong = kNoLimit, double maxAlong = kNoLimit, double minAcross = kNoLimit,
             double maxAcross = kNoLimit)
    {
        return FitLeastSquaresPlane(x, y, z, w, a, gx, ox, gy, oy, hc, bearing, minAlong, maxAlong,
                                    minAcross, maxAcross, &m_report);
    }
    // a is the height at (ox, oy), not at raw zero, so the offsets must be subtracted before the
    // gradients apply.
    double Height(double x, double y) const { return a + gx * (x - ox) + gy * (y - oy); }
};

TEST_F(PlaneFitTest, MatchesAnIndependentSolutionFarFromTheOrigin)
{
    std::mt19937 random(130);
    std::uniform_real_distribution<double> u(0, 1);
    std::normal_distribution<double> noise(0, 0.05);
    std::vector<double> x, y, z, w;
    for (int i = 0; i < 2000; ++i) {
        x.push_back(500000 + u(random) * 300);
        y.push_back(6200000 + u(random) * 200);
        z.push_back(100 + 0.012 * (x.back() - 500000) - 0.007 * (y.back() - 6200000) +
                    noise(random));
        w.push_back(0.1 + 3 * u(random));
    }
    ASSERT_TRUE(Fit(x, y, z, w));
    const auto ref = ReferenceFit(x, y, z, w);
    EXPECT_NEAR(gx, ref[1], 1e-9);
    EXPECT_NEAR(gy, ref[2], 1e-9);
    EXPECT_EQ(ox, *std::min_element(x.begin(), x.end()));
    EXPECT_EQ(oy, *std::min_element(y.begin(), y.end()));
    // The intercepts cannot be compared directly: a belongs to the smallest coordinates, but
    // ref[0] to raw zero, where the plane is near 100 - 6000 + 43400 = 37500. Heights at every
    // 97th point are compared instead.
    for (int i = 0; i < 2000; i += 97)
        EXPECT_NEAR(Height(x[i], y[i]), ref[0] + ref[1] * x[i] + ref[2] * y[i], 1e-6);
    EXPECT_EQ(hc, 0);
    EXPECT_TRUE(m_report.empty());
    EXPECT_EQ(Prompt().Count(), 0u);
}

TEST_F(PlaneFitTest, ThreePointsGiveTheirOwnPlane)
{
    ASSERT_TRUE(
        Fit({500000, 500010, 500000}, {6000000, 6000000, 6000020}, {10, 10.5, 9}, {1, 1, 1}));
    EXPECT_NEAR(Height(500000, 6000000), 10, 1e-9);
    EXPECT_NEAR(Height(500010, 6000000), 10.5, 1e-9);
    EXPECT_NEAR(Height(500000, 6000020), 9, 1e-9);
    EXPECT_TRUE(m_report.empty());
}

TEST_F(PlaneFitTest, TooFewPointsAreRefused)
{
    EXPECT_FALSE(Fit({1, 2}, {1, 2}, {3, 4}, {1, 1}));
    EXPECT_EQ(ox, 1e15);
    EXPECT_EQ(oy, 1e15);
    const auto texts = Prompt().Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0],
              "1.000000,1.000000,3.000000,1.000000\r\n2.000000,2.000000,4.000000,1.000000\r\n");
    EXPECT_EQ(texts[1], "2 points or less when calculating best fit plane");
}

TEST_F(PlaneFitTest, CollinearOrWeightlessPointsAreRefused)
{
    EXPECT_FALSE(Fit({500000, 500001, 500002, 500003}, {7, 8, 9, 10}, {1, 2, 3, 4}, {1, 1, 1, 1}));
    EXPECT_EQ(Prompt().LastText(), fields::kCollinearPoints);
    // A refusal must not leave the result of a division by zero in the gradients.
    EXPECT_TRUE(std::isfinite(gx) && std::isfinite(gy));
    // These three points do span a plane; only their zero weights make the fit impossible, and the
    // message is the same.
    EXPECT_FALSE(Fit({0, 1, 0}, {0, 0, 1}, {1, 2, 3}, {0, 0, 0}));
    EXPECT_EQ(Prompt().LastText(), fields::kCollinearPoints);
}

TEST_F(PlaneFitTest, BadPointsAreLeftOutAndToldOnce)
{
    const double nan = std::nan("");
    std::vector<double> x{0, 10, 0, 10, nan, 5, 5}, y{0, 0, 10, 10, 5, 5, 5},
        z{1, 2, 3, 4, 5, nan, 2e11}, w{1, 1, 1, 1, 1, 1, 1};
    x.push_back(3);
    y.push_back(3);
    z.push_back(1);
    w.push_back(2e10);
    x.push_back(4);
    y.push_back(4);
    z.push_back(1);
    w.push_back(nan);
    ASSERT_TRUE(Fit(x, y, z, w));
    // Five bad points give one prompt with four lines. The corners that remain hold 1, 2, 3 and 4,
    // which is 1 + 0.1 x + 0.2 y. That plane is 1.9 at (3, 3), so the point there, with height 1
    // and weight 2e10, would pull it down if it were kept.
    ASSERT_EQ(Prompt().Count(), 1u);
    EXPECT_EQ(Prompt().LastText(), "nan east\nnan height\nInvalid height\nInvalid weight");
    EXPECT_NEAR(gx, 0.1, 1e-12);
    EXPECT_NEAR(gy, 0.2, 1e-12);
}

TEST_F(PlaneFitTest, TiltsAboutTheCentroidToAFixedAlongGrade)
{
    // A plane rising 0.5 % east and 0.3 % north; the along grade (east) is
    // held at 2 %.
    std::vector<double> x, y, z, w;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            x.push_back(500000 + 10 * i);
            y.push_back(6200000 + 10 * j);
            z.push_back(50 + 0.005 * 10 * i + 0.003 * 10 * j);
            w.push_back(1);
        }
    ASSERT_TRUE(Fit(x, y, z, w, 90, 2, 2));
    EXPECT_NEAR(gx, 0.02, 1e-12);
    EXPECT_NEAR(gy, 0.003, 1e-12);
    // The centroid keeps its height of 50.4 while the east grade goes from 0.5 % to 2 %, so the
    // middle of the east edge rises from 50.65 to 51.4. Limits are given in percent, gx as a
    // ratio.
    EXPECT_NEAR(Height(500050, 6200050), 50 + 0.25 + 0.15, 1e-9);
    ASSERT_EQ(m_report.size(), 2u);
    EXPECT_EQ(m_report[0], "grade along horizontal axis is 2.000");
    EXPECT_EQ(m_report[1], "grade along vertical axis is 0.300");

    // Limits that hold change nothing, and still report.
    m_report.clear();
    ASSERT_TRUE(Fit(x, y, z, w, 90, 0, 1, 0, 1));
    EXPECT_NEAR(gx, 0.005, 1e-12);
    EXPECT_EQ(m_report.size(), 2u);

    // An absent minimum is never met: the maximum alone does not tilt.
    ASSERT_TRUE(Fit(x, y, z, w, 90, kNoLimit, 0.1));
    EXPECT_NEAR(gx, 0.005, 1e-12);

    // Across a bearing of 0 (east is bearing - 90 ... the across direction is
    // west), a fixed across grade of -1 % along west means 1 % rise east.
    ASSERT_TRUE(Fit(x, y, z, w, 0, kNoLimit, kNoLimit, -1, -1));
    EXPECT_NEAR(gx, 0.01, 1e-12);
    // The along direction is now north and has no limits, so its fitted grade stays.
    EXPECT_NEAR(gy, 0.003, 1e-12);
}

TEST_F(PlaneFitTest, PlaneThroughThreePoints)
{
    double i = 0, gX = 0, oX = -1, gY = 0, oY = -1;
    ASSERT_TRUE(PlaneThroughThreePoints(500000, 6200000, 10, 500100, 6200000, 11, 500000, 6200100,
                                        9, i, gX, oX, gY, oY));
    EXPECT_NEAR(gX, 0.01, 1e-12);
    EXPECT_NEAR(gY, -0.01, 1e-12);
    // Here i is the height at raw (0, 0), 10 - 5000 + 62000 = 57010, unlike the fit above, whose
    // offsets are the smallest coordinates. The middle point gives 57010 + 5000.5 - 62000.5 = 10.
    EXPECT_NEAR(i + gX * 500050 + gY * 6200050, 10, 1e-6);
    EXPECT_EQ(oX, 0);
    EXPECT_FALSE(PlaneThroughThreePoints(500000, 6200000, 1, 500001, 6200001, 2, 500002, 6200002, 3,
                                         i, gX, oX, gY, oY));
    EXPECT_EQ(Prompt().LastText(), "problem adjusting plane to the points specified");
}

}  // namespace
