// The plan's commands on the field's links and sections: the fence toggle,
// select all, remove all, sections to strings and strings back to links,
// and the new outline of a section from the selected links.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "core/StringStore.h"
#include "fields/Field.h"
#include "fields/FieldCommands.h"
#include "fields/FieldEditing.h"
#include "fields/FieldJobPart.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/FieldTestSupport.h"

namespace {

// One link's flags before and after a single toggle, with a name for the test report.
struct FenceCase {
    const char* name;
    std::uint32_t before, after;
};

class FenceToggleTest : public ::testing::TestWithParam<FenceCase> {};

// Bit 0 is inverted and the rest stay: 3 becomes 2, 2 becomes 3, and 0x10101 becomes 0x10100.
TEST_P(FenceToggleTest, OnlyTheFenceBitTurnsOver)
{
    CField f;
    f.AddVertex(0, 0);
    f.AddVertex(1, 0);
    f.AddLink(0, 1);
    f.SetLinkFlags(0, GetParam().before);
    f.m_selectedLinks = {0};
    fields::ToggleFenceLinks(f);
    EXPECT_EQ(f.GetLinkFlags(0), GetParam().after);
}

// The names become part of the gtest test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Flags, FenceToggleTest,
                         ::testing::Values(FenceCase{"FenceAndHinge", 3, 2},
                                           FenceCase{"Hinge", 2, 3}, FenceCase{"None", 0, 1},
                                           FenceCase{"HighBitsKept", 0x10101, 0x10100}),
                         [](const auto& info) { return std::string(info.param.name); });

class SectionParamsTest : public fieldtest::FieldTest {};

TEST_F(SectionParamsTest, ASectionMadeBySplittingStartsWithTheDefaultRatio)
{
    // The 0 pass leaves the setting unwritten and so expects the built-in 150. It has to run
    // first, because the 175 written by the second pass stays in the settings.
    for (int setting : {0, 175}) {
        if (setting) m_settings->SetInt("Options", "CutFill", setting);
        CField f;
        f.m_cutFill.clear();
        fields::CopySectionParams(f, 1, 7);  // no such source: only the padding
        // Asking for section 1 pads the empty list up to that index, giving two entries.
        ASSERT_EQ(f.m_cutFill.size(), 2u);
        EXPECT_EQ(f.m_cutFill[1], setting ? setting : 150);
    }
}

// Opens a job with a field part and scripts the prompt's answers, so the commands run without a
// user.
class FieldCommandsTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // Both parts are registered before the job is opened; GetField below must then find a
        // field in it.
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        m_field = fields::GetField(*m_doc);
        ASSERT_NE(m_field, nullptr);
        // Starts without sections, so that those added by a test are numbered from 0.
        m_field->m_sections.clear();
    }
    void TearDown() override
    {
        // The job goes before the base fixture is torn down; m_field came from it and must not be
        // used after this.
        m_doc.reset();
        DocTest::TearDown();
    }
    platform::ScriptedPrompt& Prompt() { return *m_prompt; }

    // Two squares sharing the edge x = 50.
    void TwoSquares()
    {
        const int a = m_field->AddVertex(0, 0), b = m_field->AddVertex(50, 0),
                  c = m_field->AddVertex(100, 0), d = m_field->AddVertex(100, 50),
                  e = m_field->AddVertex(50, 50), g = m_field->AddVertex(0, 50);
        auto link = [&](int s, int t) {
            return static_cast<std::uint16_t>(m_field->AddLink(s, t));
        };
        // Made first, so the shared edge is link 0. Braced lists are evaluated left to right,
        // which makes the first square's other links 1 to 3 and the second's 4 to 6. The tests
        // below use these numbers directly.
        const std::uint16_t shared = link(b, e);
        m_field->AddSection({link(a, b), shared, link(e, g), link(g, a)});
        m_field->AddSection({link(b, c), link(c, d), link(d, e), shared});
        m_field->SetSectionDefaults();
    }
    // The field's links as sets of coordinate pairs, orientation ignored.
    using Segment = std::pair<std::pair<double, double>, std::pair<double, double>>;
    // Compares geometry only: link numbers are dropped, and two links over the same edge become
    // one entry.
    std::set<Segment> Segments(const CField& f) const
    {
        std::set<Segment> out;
        for (int l = 0; l < f.GetLinkCount(); ++l) {
            std::pair<double, double> s{f.GetVertexX(f.GetLinkStart(l)),
                                        f.GetVertexY(f.GetLinkStart(l))};
            std::pair<double, double> e{f.GetVertexX(f.GetLinkEnd(l)),
                                        f.GetVertexY(f.GetLinkEnd(l))};
            // Puts the smaller coordinate pair first, so a link drawn from either end gives the
            // same entry.
            if (e < s) std::swap(s, e);
            out.insert({s, e});
        }
        return out;
    }

    std::unique_ptr<CBrantlowDoc> m_doc;
    CField* m_field = nullptr;
};

TEST_F(FieldCommandsTest, SelectAllThenRemoveAllAsksAndLeavesNothingOnYesOnly)
{
    TwoSquares();
    fields::SelectAllLinks(*m_field);
    // Two squares of four edges with one shared: 4 + 4 - 1 = 7.
    ASSERT_EQ(m_field->m_selectedLinks.size(), 7u);
    for (int l = 0; l < 7; ++l) EXPECT_EQ(m_field->m_selectedLinks[static_cast<std::size_t>(l)], l);

    Prompt().Script({platform::Answer::No});
    // Answering No returns false and leaves the sections in place.
    EXPECT_FALSE(fields::RemoveSectionsAndLinks(*m_field, nullptr));
    EXPECT_EQ(Prompt().LastText(), "Are you sure. All defined sections will be lost?");
    EXPECT_EQ(m_field->GetSectionCount(), 2);

    Prompt().Script({platform::Answer::Yes});
    EXPECT_TRUE(fields::RemoveSectionsAndLinks(*m_field, nullptr));
    EXPECT_EQ(m_field->GetSectionCount(), 0);
    EXPECT_EQ(m_field->GetLinkCount(), 0);
    // The vertices go along with the links, so no loose nodes remain.
    EXPECT_EQ(m_field->GetVertexCount(), 0);
    EXPECT_TRUE(m_field->m_selectedLinks.empty());
}

TEST_F(FieldCommandsTest, SectionsToStringsAndBackGiveTheSameLinks)
{
    TwoSquares();
    const std::set<Segment> before = Segments(*m_field);
    ASSERT_EQ(fields::SectionsToStrings(*m_doc, *m_field), 2);
    EXPECT_EQ(Prompt().LastText(), "field edge points added to database");
    CStringStore* store = m_doc->FindStringFolder("fields");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetName(), "fields");
    ASSERT_EQ(store->GetStringCount(), 2);
    EXPECT_EQ(store->GetStringName(0), "section1");
    // Each closed outline: four new points and the first again; the shared
    // vertices get a point for each section.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(store->GetVertexCount(i), 5);
        EXPECT_EQ(store->GetVertexPoint(i, 0), store->GetVertexPoint(i, 4));
    }
    // Four points for each square: the two shared vertices are written twice, so 8 and not 6.
    EXPECT_EQ(m_doc->m_points.GetCount(), 8);
    // The edge points have no height, natural or design.
    for (std::int32_t r = 0; r < m_doc->m_points.GetCount(); ++r) {
        // A missing height is stored as a huge number, so its magnitude is tested against 1e10
        // instead of comparing exactly.
        EXPECT_GT(std::fabs(m_doc->m_points.GetHeight(r)), 1e10) << r;
        EXPECT_GT(std::fabs(m_doc->m_points.GetDesignHeight(r)), 1e10) << r;
    }

    // Back: the strings go into a "Links" folder (any letter case) and
    // become links of an empty field.
    auto links = std::make_unique<CStringStore>(m_dir + "/Links." + m_doc->GetJobName());
    links->SetPointDatabase(&m_doc->m_points);
    for (int i = 0; i < store->GetStringCount(); ++i) {
        links->AddString(store->GetStringName(i), 0, 0, 1);
        for (int j = 0; j < store->GetVertexCount(i); ++j)
            links->AddVertex(store->GetVertexPoint(i, j), 0);
    }
    // A string of one vertex has no segment and must add nothing to the link count.
    links->AddString("single", 0, 0, 1);
    links->AddVertex(store->GetVertexPoint(0, 0), 0);
    // Ownership of the folder passes to the job here, so links is empty afterwards.
    m_doc->AddStringsToFolder(links.release(), 0, 0);
    CField back;
    back.m_sections.clear();
    // Four segments from each of the two outlines. The shared edge counts twice here, but Segments
    // folds it into one, so the sets still match.
    EXPECT_EQ(fields::StringsToLinks(*m_doc, back), 8);
    EXPECT_EQ(Prompt().LastText(), fields::kInsertSections);
    EXPECT_EQ(Segments(back), before);
}

TEST_F(FieldCommandsTest, SectionsToStringsWithoutSectionsStillMakesTheFolderAndTells)
{
    // No sections means no strings, yet the folder is made and the closing message shown.
    EXPECT_EQ(fields::SectionsToStrings(*m_doc, *m_field), 0);
    ASSERT_NE(m_doc->FindStringFolder("fields"), nullptr);
    EXPECT_EQ(Prompt().LastText(), "field edge points added to database");
    // Strings to links without a links folder says where to put them.
    EXPECT_EQ(fields::StringsToLinks(*m_doc, *m_field), 0);
    EXPECT_EQ(Prompt().LastText(), fields::kNoLinkStrings);
}

TEST_F(FieldCommandsTest, SelectedLinksThatCloseBecomeTheCurrentSectionsOutline)
{
    TwoSquares();
    // These values belong to the section, not its outline; redefining the boundary must leave them
    // alone.
    m_field->m_name[0] = "north";
    m_field->m_cutFill[0] = 133.5;
    m_field->m_useMinX[0] = 1;
    m_field->m_minX[0] = 0.25;
    // The outer run around both squares, picked out of order.
    m_field->m_selectedLinks = {5, 1, 3, 4, 6, 2};
    m_field->SetCurrentSection(0);
    ASSERT_TRUE(fields::RedefineSectionBoundary(*m_field));
    // Everything but shared link 0. The links close although they are not in running order, and
    // the section keeps them in the order picked.
    const std::vector<std::uint16_t> expected{5, 1, 3, 4, 6, 2};
    EXPECT_EQ(m_field->GetSectionLinks(0), expected);
    EXPECT_EQ(m_field->m_name[0], "north");
    EXPECT_EQ(m_field->m_cutFill[0], 133.5);
    EXPECT_EQ(m_field->m_useMinX[0], 1);
    EXPECT_EQ(m_field->m_minX[0], 0.25);
    // The current section's outline was replaced, not added as a third section.
    EXPECT_EQ(m_field->GetSectionCount(), 2);
    EXPECT_EQ(Prompt().MessageCount(), 0u);
}

TEST_F(FieldCommandsTest, WithoutSectionsTheClosedSelectionBecomesTheFirstSection)
{
    TwoSquares();
    // Only the section list is emptied; the links stay and can still be selected.
    m_field->m_sections.clear();
    m_field->m_selectedLinks = {0, 1, 2, 3};
    ASSERT_TRUE(fields::RedefineSectionBoundary(*m_field));
    ASSERT_EQ(m_field->GetSectionCount(), 1);
    EXPECT_TRUE(m_field->IsSectionClosed(0));
}

TEST_F(FieldCommandsTest, ASelectionThatDoesNotCloseIsListedAndNothingChanges)
{
    TwoSquares();
    // A copy, so the comparison at the end is with the outline as it was before the failed
    // command.
    const auto links = m_field->GetSectionLinks(0);
    // The shared edge alone: both of its ends are open.
    m_field->m_selectedLinks = {0};
    EXPECT_FALSE(fields::RedefineSectionBoundary(*m_field));
    ASSERT_EQ(Prompt().MessageCount(), 2u);
    const std::vector<std::string> texts = Prompt().Texts();
    ASSERT_GE(texts.size(), 2u);
    // The list of links comes before the refusal. Link 0 runs from vertex 1 at (50, 0) to vertex 4
    // at (50, 50).
    EXPECT_EQ(texts[texts.size() - 2],
              "link 0 node 1 to 4\r\nnodes 50.000,0.000 to 50.000,50.000\r\n");
    EXPECT_EQ(Prompt().LastText(), "Selected links do not close!");
    EXPECT_EQ(m_field->GetSectionLinks(0), links);
    EXPECT_EQ(m_field->m_selectedLinks.size(), 1u);

    // An empty selection is turned away with a message of its own, not the one about links that do
    // not close.
    m_field->m_selectedLinks.clear();
    EXPECT_FALSE(fields::RedefineSectionBoundary(*m_field));
    EXPECT_EQ(Prompt().LastText(), fields::kSelectBoundaryFirst);
}

}  // namespace
