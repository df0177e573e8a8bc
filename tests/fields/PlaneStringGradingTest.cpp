// Planes and minimum-grade strings over a whole field, and cancelling the
// long grading commands: a cancelled run leaves the job's stored bytes as
// they were.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/AttributeTable.h"
#include "fields/SectionGrading.h"
#include "tests/support/GradingTestJob.h"

namespace {

using fields::CSectionGrading;
using fields::GradeStrings;
using fields::JobSnapshot;

class PlaneStringGradingTest : public gradingtest::GradingTest {
protected:
    // The bytes the job would store: the point records, the attribute table
    // and the field stream.
    struct Images {
        Bytes points, attributes, field;
        bool operator==(const Images&) const = default;
    };
    Images Take()
    {
        return {ReadStreamBytes(*m_stream), m_attributes.SaveBytes(), CField(m_field).SaveBytes()};
    }

    // A bumpy field of two sections, one Plane and one Variable.
    void TwoSectionField()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> bump(-0.05, 0.05);
        Grid(
            0, 0, 20, 10, 10,
            [&](double x, double y) { return 20 + 0.001 * x + 0.002 * y + bump(random); },
            [](double, double) { return 1e15; });
        Rect(0, 0, 100, 100);
        Rect(100, 0, 200, 100);
        m_field.m_type = {CField::kPlane, CField::kVariable};
        m_field.m_bearing = {90, 90};
        m_field.m_cutFill = {100, 100};
        m_field.m_useSmooth = {1, 1};
        m_field.m_smooth = {20, 20};
    }
};

TEST_F(PlaneStringGradingTest, PlaneSectionsTakeTheirBestFitPlane)
{
    TwoSectionField();
    GradeStrings strings;
    CSectionGrading grading(Job());
    ASSERT_TRUE(grading.OnGradeByPlanesAndStrings(strings));
    // Every point of the Plane section lies on one plane (the fit, moved by
    // the balancing): three collinear-free points fix it, the rest follow.
    auto d = [&](int i, int j) { return Design(1 + j * 21 + i); };
    const double gx = (d(5, 0) - d(0, 0)) / 50, gy = (d(0, 5) - d(0, 0)) / 50;
    for (int i = 0; i <= 9; ++i)
        for (int j = 0; j <= 10; ++j)
            EXPECT_NEAR(d(i, j), d(0, 0) + gx * 10 * i + gy * 10 * j, 2e-4) << i << "," << j;
    EXPECT_NEAR(gx, 0.001, 0.002);
    EXPECT_NEAR(gy, 0.002, 0.002);
    // Balanced at 100 percent, with the cut stored times the ratio: the
    // Variable section, balanced last, to the cubic metre; the Plane section
    // shares its east edge with it, whose points that balancing moved again
    // (by millimetres), so to within 2 percent.
    EXPECT_NEAR(m_field.m_cutVol[1], -m_field.m_fillVol[1], 1.0);
    EXPECT_NEAR(m_field.m_cutVol[0], -m_field.m_fillVol[0], 0.02 * m_field.m_fillVol[0]);
    EXPECT_GT(m_field.m_fillVol[0], 0);
}

TEST_F(PlaneStringGradingTest, FlatVariableSectionsRiseAtTheMinimumGrade)
{
    Grid(
        0, 0, 10, 10, 10, [](double, double) { return 5.0; }, [](double, double) { return 5.0; });
    Rect(0, 0, 100, 100);
    m_field.m_type = {CField::kVariable};
    m_field.m_bearing = {90};
    m_field.m_cutFill = {100};
    GradeStrings strings;
    CSectionGrading grading(Job());
    ASSERT_TRUE(grading.OnGradeByPlanesAndStrings(strings));
    // Lines across the bearing run north: 0.0006 per unit about the mean.
    EXPECT_NEAR(Design(6), 5.0 - 0.03, 2e-4);    // (50, 0)
    EXPECT_NEAR(Design(116), 5.0 + 0.03, 2e-4);  // (50, 100)
    EXPECT_NEAR(Design(61), 5.0, 2e-4);
    EXPECT_FALSE(strings.strings.empty());
    EXPECT_EQ(m_points.GetCount(), 121);  // no vertex became a point
}

TEST_F(PlaneStringGradingTest, CancelInTheMiddleLeavesTheJobByteForByte)
{
    TwoSectionField();
    // Earlier results in the job, so that restoring them is seen.
    m_attributes.AddColumn("Section", CAttributeTable::kInteger);
    m_attributes.SetIntByName(3, "Section", 7);
    m_field.m_cutVol = {-5, -6};

    struct Command {
        const char* name;
        std::function<bool(CSectionGrading&, GradeStrings&)> run;
    };
    const Command commands[] = {
        {"Smooth Entire Job",
         [](CSectionGrading& g, GradeStrings&) { return g.OnSmoothEntireJob(); }},
        {"Plane and minimum-grade grading",
         [](CSectionGrading& g, GradeStrings& s) { return g.OnGradeByPlanesAndStrings(s); }},
        {"String grading",
         [](CSectionGrading& g, GradeStrings& s) { return g.OnStringGrading(s, 10); }},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        for (int p = 1; p <= m_points.GetCount(); ++p)
            m_points.SetDesignHeight(
                m_points.FindPoint(p),
                static_cast<float>(m_points.GetHeight(m_points.FindPoint(p)) + 0.1 * (p % 3)));
        m_field.m_useMinX = {1, 1};
        m_field.m_minX = {0.2, 0.2};
        const Images before = Take();
        // How many texts a whole run shows.
        int texts = 0;
        {
            JobSnapshot undo(Job());
            auto counting = std::make_shared<gradingtest::CancelAt>(0);
            platform::SetCurrentProgress(counting);
            GradeStrings strings;
            CSectionGrading grading(Job());
            ASSERT_TRUE(command.run(grading, strings));
            texts = counting->Seen();
            EXPECT_FALSE(Take() == before);
            undo.Restore();
            ASSERT_TRUE(Take() == before);
        }
        ASSERT_GT(texts, 3);
        for (int at : {1, texts / 2, texts - 3}) {
            SCOPED_TRACE(at);
            auto cancel = std::make_shared<gradingtest::CancelAt>(at);
            platform::SetCurrentProgress(cancel);
            GradeStrings strings;
            CSectionGrading grading(Job());
            EXPECT_FALSE(command.run(grading, strings));
            EXPECT_TRUE(Take() == before);
        }
        platform::SetCurrentProgress(nullptr);
    }
}

}  // namespace
