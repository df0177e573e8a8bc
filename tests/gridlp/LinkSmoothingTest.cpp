// Link smoothing: a stepped design across a selected link is evened out onto
// the fitted cross-section, large changes are not applied, and the command's
// questions (width, reform contours) behave as the user expects.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/AttributeTable.h"
#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gridlp/LinkSmoothing.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/LpJobBuilder.h"

namespace {

// Builds a small two-section job with a step in its design heights at the shared link, smooths
// across that link and reads the heights back. Each test calls Build on the document SetUp opened,
// then runs either the smoothing itself or the interactive command with scripted answers. Record
// and Design turn a grid position into a stored height, using the layout that Build left behind,
// so they are valid only after it.
class LinkSmoothing : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        // The job parts are registered before Open so that the document has its field and surface
        // parts when Build asks for them.
        DocTest::SetUp();
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        doc = Open(m_job);
        ASSERT_TRUE(doc);
    }
    void TearDown() override
    {
        // The document goes before the base fixture is torn down, so it never outlives what that
        // fixture set up.
        doc.reset();
        DocTest::TearDown();
    }
    // 41 x 5 points one unit apart; two sections meet at column 20, whose
    // link is the one smoothed across.
    void Build(double step)
    {
        layout.columns = 41;
        layout.rows = 5;
        layout.cell = 1.0;
        layout.splits = {0, 20, 40};
        lpjob::Build(*doc, layout);
        // Column 20 lies on the link and takes the high side: with a step of 0.5, column 19 starts
        // at 100.0 and column 20 at 100.5.
        for (int r = 0; r < layout.rows; ++r)
            for (int c = 0; c < layout.columns; ++c)
                doc->m_points.SetDesignHeight(Record(c, r),
                                              c < 20 ? 100.0f : static_cast<float>(100.0 + step));
        fields::GetField(*doc)->m_selectedLinks = {
            static_cast<std::uint16_t>(lpjob::HingeLink(layout, 0))};
    }
    int Record(int c, int r) const
    {
        return doc->m_points.FindPoint(lpjob::PointNumber(layout, c, r), false);
    }
    double Design(int c, int r) const { return doc->m_points.GetDesignHeight(Record(c, r)); }

    std::unique_ptr<CBrantlowDoc> doc;
    lpjob::GridLayout layout;
};

TEST_F(LinkSmoothing, SteppedDesignIsEvenedAcrossTheLink)
{
    Build(0.5);
    EXPECT_GT(gridlp::SmoothAlongLinks(*doc, 3.0), 0);
    const int r = 2;  // the middle row: its feet fall on the link
    EXPECT_GT(Design(20, r), 100.05);
    EXPECT_LT(Design(19, r), Design(20, r));
    EXPECT_GT(Design(19, r), 100.0);
    EXPECT_LT(Design(21, r), 100.5);
    // An exact comparison works here because 100.0 and 100.5 have exact single-precision values
    // and column 10 lies 10 units from the link, well outside the width of 3.
    EXPECT_EQ(Design(10, r), 100.0f) << "beyond the width nothing moves";
    EXPECT_EQ(Design(30, r), 100.5f);
    EXPECT_LT(doc->m_attributes.FindColumn(gridlp::kLinkSmoothingColumn), 0)
        << "the working column is gone afterwards";
}

TEST_F(LinkSmoothing, ChangesOfOneOrMoreAreNotApplied)
{
    Build(6.0);
    gridlp::SmoothAlongLinks(*doc, 3.0);
    for (int r = 0; r < layout.rows; ++r)
        for (int c = 0; c < layout.columns; ++c) {
            // A step of 6 would need changes of more than one unit near the link, so each point is
            // compared with its own starting height, not with a smoothed one.
            const double start = c < 20 ? 100.0 : 106.0;
            EXPECT_LT(std::fabs(Design(c, r) - start), 1.0) << c << "," << r;
        }
}

TEST_F(LinkSmoothing, CommandAnswersTable)
{
    struct Case {
        const char* name;
        std::vector<std::pair<bool, std::string>> answers;
        bool smoothed;
        bool reformed;
        // Only the sign matters: a negative value expects exactly -1, and otherwise the smoothed
        // flag decides whether the count must be above zero.
        int result;  // -1: cancelled at the first question
    } cases[] = {
        {"cancel", {{false, ""}}, false, false, -1},
        {"default width, reform", {{true, ""}, {true, "yes"}}, true, true, 1},
        {"narrow width has two samples only", {{true, "0.3"}, {true, ""}}, false, true, 0},
        {"no thanks", {{true, "4"}, {true, "No thanks"}}, true, false, 1},
        {"NO", {{true, "4"}, {true, "NO"}}, true, false, 1},
        {"cancel counts as yes", {{true, "4"}, {false, ""}}, true, true, 1},
    };
    for (const Case& k : cases) {
        // Each case starts from a newly opened and rebuilt document, since heights smoothed by the
        // case before would change the count.
        doc.reset();
        doc = Open(m_job);
        ASSERT_TRUE(doc);
        Build(0.5);
        size_t asked = 0;
        std::vector<std::string> questions;
        auto ask = [&](const std::string& q, std::string& answer) {
            questions.push_back(q);
            // A question beyond the scripted answers reads as a cancel, which also keeps the index
            // inside the list.
            if (asked >= k.answers.size()) return false;
            answer = k.answers[asked].second;
            return k.answers[asked++].first;
        };
        bool reformed = false;
        const int n = gridlp::LinkSmoothingCommand(*doc, ask, [&] { reformed = true; });
        EXPECT_EQ(questions.front(), "Enter smooth width [10]?") << k.name;
        if (k.result < 0) {
            EXPECT_EQ(n, -1) << k.name;
        } else {
            EXPECT_EQ(n > 0, k.smoothed) << k.name;
            // Reforming is still asked about when nothing was smoothed, as the 0.3 width case
            // shows; only a cancel at the width ends the command early.
            EXPECT_EQ(questions.back(), gridlp::kAskReformContours) << k.name;
        }
        EXPECT_EQ(reformed, k.reformed) << k.name;
    }
}

}  // namespace
