// Contour banks on a real survey: seeds on a grid over a GPS-rover survey of
// hill country (121,000 points, 15 % mean slope). Every trace either runs to
// the edge of the surface (or the length asked for), or says why it stopped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/PointDatabase.h"
#include "hydrology/ContourBank.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/HydrologyJobTest.h"

namespace contourbanksurveytest {

using hydrology::ContourBankPath;
using hydrology::ContourBankRequest;

const std::string kSurvey =
    std::string(BRANTLOW_TEST_DATA) + "/../../../shared/data/survey-rover-120k.csv";

// Forms a triangle model from the survey, then traces banks both ways from seeds 250 apart and
// sorts each path into one outcome: a message, full length, the edge, or none of these, which
// fails the test. LoadSurvey has to succeed first, because the heights and the traces are taken
// from the job it fills.
class ContourBankSurvey : public hydrotest::HydrologyDocTest {
protected:
    // The survey's points and its natural surface in the job's working model.
    void LoadSurvey()
    {
        std::ifstream csv(kSurvey);
        ASSERT_TRUE(csv) << kSurvey;
        std::string line;
        std::getline(csv, line);  // the heading
        while (std::getline(csv, line)) {
            std::istringstream row(line);
            std::string number, x, y, h, code;
            // Number, x, y and height are required; the code after them may be missing and then
            // stays empty.
            if (!std::getline(row, number, ',') || !std::getline(row, x, ',') ||
                !std::getline(row, y, ',') || !std::getline(row, h, ','))
                continue;
            std::getline(row, code);
            m_doc->m_points.AddPoint("0", std::stoi(number), std::stod(x), std::stod(y),
                                     std::stof(h), code, "", 0, 1e15f, 1e15f, 1e15f, 0, false);
        }
        m_doc->m_points.RebuildIndexes(nullptr);
        FormTri* model = surface::GetWorkingModel(*m_doc);
        ASSERT_NE(model, nullptr);
        model->SetPointDatabase(&m_doc->m_points);
        FormSurfaceParams s;
        s.kind = 0;
        s.number = 1;
        s.minPointDistance = 0.001f;
        ASSERT_EQ(model->FormModel(nullptr, s), 1);
        // A triangulation has nearly two triangles per point, so 121,000 points should give some
        // 240,000; far fewer means much of the survey was lost.
        ASSERT_GT(model->GetTriangleCount(), 200000);
    }
    double Height(double x, double y) { return hydrology::ContourBankHeightAt(*m_doc, x, y); }
};

TEST_F(ContourBankSurvey, EverySeedTracesToTheEdgeOrSaysWhyItStopped)
{
    ASSERT_NO_FATAL_FAILURE(LoadSurvey());
    int traced = 0, told = 0, toEdge = 0, toLength = 0;
    for (double e = 747600; e < 749800; e += 250)
        for (double n = 4056200; n < 4058800; n += 250) {
            // A height beyond 1e10 means no ground, so a seed off the surface is neither traced
            // nor counted.
            if (std::fabs(Height(e, n)) > 1e10) continue;
            for (double direction : {90.0, 0.0}) {
                ContourBankRequest request;
                request.name = "bank";
                request.startX = e;
                request.startY = n;
                request.direction = direction;
                request.step = 10;
                // With a step of 10 this allows 3000 / 10 - 1 = 299 steps, or 300 points with the
                // start, the count tested below.
                request.maxLength = 3000;
                request.grade = 0.2;
                request.smoothing = 0;
                const ContourBankPath path = hydrology::TraceContourBank(*m_doc, request);
                ++traced;
                const std::size_t points = path.walkX.size();
                // The length asked for: at most maxLength / step - 1 steps.
                const bool length = points >= 300;
                // The edge: ground missing within two steps beyond the last point.
                bool edge = false;
                // A path of fewer than two points gets no edge search, so only a message lets it
                // pass.
                if (points >= 2) {
                    const double x = path.walkX.back(), y = path.walkY.back();
                    for (int k = 0; k < 72 && !edge; ++k) {
                        // Looks every 5 degrees around the last point, starting north, at a radius
                        // of 20, which is two steps; one direction without ground is enough.
                        const double b = k * 3.14159265358979 / 36;
                        edge = std::fabs(Height(x + 20 * std::sin(b), y + 20 * std::cos(b))) > 1e10;
                    }
                }
                // The message is tested first, so a bank that gives a reason counts as told even
                // if it also reached the edge or its length.
                if (!path.message.empty())
                    ++told;
                else if (length)
                    ++toLength;
                else if (edge)
                    ++toEdge;
                else
                    ADD_FAILURE() << "the bank from " << e << ", " << n << " heading " << direction
                                  << " stopped after " << points << " points without a word";
            }
        }
    std::printf("%d traced: %d to the edge, %d to their length, %d told why they stopped\n", traced,
                toEdge, toLength, told);
    // The grid has 9 by 11 seeds with two directions each, 198 traces at most, so over half must
    // start on ground.
    EXPECT_GT(traced, 100);
}

}  // namespace contourbanksurveytest
