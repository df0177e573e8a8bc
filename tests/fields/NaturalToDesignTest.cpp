// Natural heights copied to design heights: every design height cleared,
// then copied in the sections or everywhere; a job without sections takes
// them everywhere; points on locked layers keep their design heights; and
// which answers to the sections question keep to the sections.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/PointDatabase.h"
#include "fields/NaturalToDesign.h"
#include "tests/support/FieldJobTest.h"
#include "tests/support/FieldTestSupport.h"

namespace {

struct AnswerCase {
    bool ok;
    const char* answer;
    bool sections;
};

TEST(NaturalToDesignAnswers, OnlyAnAnswerHoldingNoGivenWithOkCopiesEverywhere)
{
    for (const AnswerCase& c : {AnswerCase{true, "no", false}, AnswerCase{true, "No thanks", false},
                                AnswerCase{true, "not now", false}, AnswerCase{true, "", true},
                                AnswerCase{true, "yes", true}, AnswerCase{true, "y", true},
                                AnswerCase{false, "no", true}, AnswerCase{false, "", true}})
        EXPECT_EQ(fields::KeepsToSections(c.ok, c.answer), c.sections)
            << c.ok << " '" << c.answer << "'";
}

class NaturalToDesignTest : public fieldtest::FieldJobTest {
protected:
    // Points along a line y = 5 at x = 5, 15, ... 95, natural height 10 + x/10,
    // design height 99; the last on the locked layer "$FIXED".
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FieldJobTest::SetUp());
        for (int k = 0; k < 10; ++k)
            m_doc->AddPoint(k == 9 ? "$FIXED" : "0", k + 1, 5 + 10.0 * k, 5,
                            static_cast<float>(10 + 0.5 + k), "ns", "", 0, 1e15f, 1e15f, 99.0f, 0,
                            0, false);
        Points().LockLayer(Points().FindOrAddLayer("$FIXED"));
        Points().RebuildIndexes();
    }
    // Per point: its design height as natural (N), cleared (-), or else (the value).
    std::string Designs()
    {
        std::string out;
        for (std::int32_t r = 0; r < Points().GetCount(); ++r) {
            const double d = Points().GetDesignHeight(r);
            if (std::fabs(d) > 1e10)
                out += '-';
            else if (d == Points().GetHeight(r))
                out += 'N';
            else
                out += d == 99.0 ? 'F' : '?';
        }
        return out;
    }
};

TEST_F(NaturalToDesignTest, SectionsTakeTheirPointsNaturalHeightsOthersAreCleared)
{
    // Two sections: x 0..30 and x 60..80 (in place of the whole job's).
    Field().Clear();
    fieldtest::AddRectangle(Field(), 0, 0, 30, 10);
    fieldtest::AddRectangle(Field(), 60, 0, 80, 10);
    EXPECT_EQ(fields::NaturalToDesign(*m_doc, true), 5);
    EXPECT_EQ(Designs(), "NNN---NN-F");
    EXPECT_TRUE(m_doc->IsModified());

    EXPECT_EQ(fields::NaturalToDesign(*m_doc, false), 9);
    EXPECT_EQ(Designs(), "NNNNNNNNNF");
}

TEST_F(NaturalToDesignTest, AJobWithoutSectionsTakesTheHeightsEverywhere)
{
    Field().Clear();
    ASSERT_EQ(Field().GetSectionCount(), 0);
    EXPECT_EQ(fields::NaturalToDesign(*m_doc, true), 9);
    EXPECT_EQ(Designs(), "NNNNNNNNNF");
}

}  // namespace
