// The sections' natural grade ranges (the Field pane's Grade Results), which
// the job file does not keep: a job read again gets them from its natural
// surface, the same as the section grade command gave before the close, once
// per read, and nothing else of the field changes.
#include <gtest/gtest.h>

#include <vector>

#include "fields/GradingJobOfDocument.h"
#include "fields/NaturalGradeRanges.h"
#include "fields/SectionGrading.h"
#include "tests/support/FieldJobTest.h"
#include "tests/support/FortyHectareJob.h"

namespace {

class NaturalGradeRanges : public fieldtest::FieldJobTest {};

std::vector<double> Ranges(const CField& f)
{
    return {f.m_resMinX.at(0), f.m_resMaxX.at(0), f.m_resMinY.at(0), f.m_resMaxY.at(0)};
}

TEST_F(NaturalGradeRanges, AJobReadAgainShowsTheRangesTheSectionGradeCommandGave)
{
    fortyha::Build(*m_doc);
    Field().SetSectionDefaults();
    fields::TakeGradeRangesToFill(*m_doc);  // as the command does
    fields::CSectionGrading(fields::GradingJobOf(*m_doc)).OnGetSectionGrades();
    const std::vector<double> found = Ranges(Field());
    ASSERT_LT(found[0], found[1]) << "the ground is not a plane";
    ASSERT_TRUE(m_doc->OnFileSave());
    m_doc->OnCloseDocument();

    m_doc = Open(m_job);
    ASSERT_TRUE(m_doc);
    for (const auto* list : {&Field().m_resMinX, &Field().m_resMaxX})
        EXPECT_TRUE(list->empty() || list->front() == 0) << "the job file keeps them";
    const CField before(Field());
    m_prompt->Clear();
    ASSERT_TRUE(fields::FillNaturalGradeRanges(*m_doc));
    const std::vector<double> shown = Ranges(Field());
    for (std::size_t k = 0; k < found.size(); ++k) EXPECT_NEAR(shown[k], found[k], 1e-9) << k;
    // The command's other findings are not made again.
    EXPECT_EQ(Field().m_lsqGradeX, before.m_lsqGradeX);
    EXPECT_EQ(Field().m_minX, before.m_minX);
    EXPECT_EQ(Field().m_maxY, before.m_maxY);
    EXPECT_EQ(m_prompt->LastText(), "") << "filled without a word";

    // Once per read: ranges the user's own command finds later stay.
    Field().m_resMinX[0] = 42;
    EXPECT_FALSE(fields::FillNaturalGradeRanges(*m_doc));
    EXPECT_EQ(Field().m_resMinX[0], 42);
}

}  // namespace
