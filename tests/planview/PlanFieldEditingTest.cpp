// Editing the grading field and the grading grids with the plan view's mouse:
// sections from drawn lines, vertex drops (merge, snap, the link points they
// take along), bearing-arrow drags, grid drags, and the points grading laid
// along links, which go with their links.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/StringStore.h"
#include "fields/Field.h"
#include "fields/FieldEditing.h"
#include "fields/FieldJobPart.h"
#include "planview/LinkPoints.h"
#include "planview/PlanTools.h"
#include "planview/TempLines.h"
#include "fields/FieldToolAdapter.h"
#include "gridlp/GridToolAdapter.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/DocTestSupport.h"

namespace plan_field_editing_test {

using planview::BuildViewTransform;
using planview::ScreenPoint;
using planview::ViewConversion;
using planview::WorldPoint;
using planview::WorldWindow;

using namespace planview;

namespace {

// Stands in for the program around the plan view: it counts or stores the calls the tool
// controller makes, so a test can check both that a call came and how often. Nothing is passed on,
// so no pane is redrawn and no section is really graded.
struct Host : IToolHost {
    void RunCommand(int id) override { commands.push_back(id); }
    void PointsChanged() override { ++pointChanges; }
    void UpdateGridPane() override { ++gridPanes; }
    void UpdateOtherViews() override { ++otherViews; }
    void SelectFieldSection(int s) override { selectedSection = s; }
    // The one answer the tools get back from the host. It starts false, so a vertex drop regrades
    // nothing until a test sets designContours.
    bool IsDesignContoursShown() const override { return designContours; }
    void RegradeSections(const std::vector<std::uint16_t>& s) override { regraded = s; }
    std::vector<int> commands;
    int pointChanges = 0, gridPanes = 0, otherViews = 0, selectedSection = -1;
    bool designContours = false;
    // Starts with a marker that is no section of these tests. An untouched {9999} means
    // RegradeSections was never called, which an empty list could not tell apart from a call with
    // no sections.
    std::vector<std::uint16_t> regraded{9999};
};

// The view as the field's editing sees it, without the tools.
struct EditView : fields::IFieldEditView {
    const ViewConversion& Conversion() const override { return conversion; }
    // Keeps the link numbers in the order they arrive, since the order of deletion is itself
    // checked. No points are touched here; tests that need real points removed go through the tool
    // controller or call planview's DeleteLinkPoints.
    void DeleteLinkPoints(int link) override { deletedLinkPoints.push_back(link); }
    void SelectFieldSection(int s) override { selected = s; }
    ViewConversion conversion;
    std::vector<int> deletedLinkPoints;
    int selected = -1;
};

// -12.5..237.5 world units over 900 of 1000 pixels: 3.6 pixels (and DIPs) a unit.
ViewConversion FourPixelsAUnit()
{
    ViewConversion c;
    c.transform = BuildViewTransform(WorldWindow{-12.5, 237.5, -12.5, 237.5}, 1000.0f, 1000.0f);
    return c;
}

// Sets up one job with an empty field that can be reached in two ways: directly, by calling the
// fields functions with m_view, or through m_tools, whose mouse and key events reach the same
// field through m_adapter. Both use the same view transform, so pixel distances mean the same in
// either kind of test.
class FieldEditingTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        m_doc = Open(m_job);
        // A fatal failure here ends SetUp, and gtest then skips the test body but still runs
        // TearDown. The resets there must therefore cope with pointers that were never filled, as
        // unique_ptr's do.
        ASSERT_TRUE(m_doc);
        m_field = fields::GetField(*m_doc);
        ASSERT_NE(m_field, nullptr);
        // Without the empty whole-job section.
        m_field->m_sections.clear();
        m_view.conversion = FourPixelsAUnit();
        m_adapter.SetField(m_field);
        // The controller is built on references to the document, the temporary lines and the host,
        // so these must outlive it. The conversion has to be set before any test calls Px, which
        // asks the controller for screen positions.
        m_tools = std::make_unique<CPlanToolController>(*m_doc, m_temp, m_host);
        m_tools->SetConversion(FourPixelsAUnit());
        m_tools->SetField(&m_adapter);
    }
    void TearDown() override
    {
        // The controller goes before the document it was built on, and the document before the
        // base fixture clears up the job it was opened from.
        m_tools.reset();
        m_doc.reset();
        DocTest::TearDown();
    }
    // A section of the links (appended with defaults).
    int Section(std::vector<std::uint16_t> links)
    {
        // The design values such as m_bearing and m_cutFill lie in arrays indexed by section
        // number. Setting the defaults straight after adding a section lets the tests write to
        // those arrays at the returned index.
        const int s = m_field->AddSection(std::move(links));
        m_field->SetSectionDefaults();
        return s;
    }
    // The square 10..90 (vertices 0-3, links 0-3) as one section.
    void Square()
    {
        // The first element names std::pair so that the plain braces after it take the same type.
        // The corners run anticlockwise from the south-west, which makes link 0 the south side, 1
        // the east, 2 the north and 3 the west.
        for (auto [x, y] : {std::pair{10.0, 10.0}, {90.0, 10.0}, {90.0, 90.0}, {10.0, 90.0}})
            m_field->AddVertex(x, y);
        // The remainder closes the ring: for i = 3 the end is (3 + 1) % 4 = 0, so link 3 runs from
        // vertex 3 back to vertex 0.
        for (int i = 0; i < 4; ++i) m_field->AddLink(i, (i + 1) % 4);
        Section({0, 1, 2, 3});
    }
    ScreenPoint Px(double x, double y) const { return m_tools->WorldToScreen(x, y); }
    // The world point dx, dy DIPs from (x, y) on the screen (y downwards).
    WorldPoint AtDips(double x, double y, double dx, double dy) const
    {
        // Goes to the screen and back rather than dividing by 3.6, so the offset is exact in DIPs
        // and the y axis is turned over by the transform itself. A positive dy gives a smaller
        // world y.
        const auto d = m_view.conversion.transform.TransformPointD(x, y);
        return m_view.conversion.DipToWorld(d.x + dx, d.y + dy);
    }
    int Points(const std::string& description) const
    {
        // Counts entries with a positive point number and exactly this description. The comparison
        // respects case, so a point added as "$LINK..." must be asked for in capitals, although
        // the code under test ignores case when it matches.
        int n = 0;
        for (std::int32_t i = 0; i < m_doc->m_points.GetCount(); ++i)
            if (m_doc->m_points.GetPointNumber(i) > 0 &&
                m_doc->m_points.GetDescription(i) == description)
                ++n;
        return n;
    }
    // The height is fixed at 10, so a surface formed from these points is flat. The layer matters
    // only to the test that locks one.
    void AddPoint(int number, double x, double y, const std::string& description,
                  const std::string& layer = "0")
    {
        m_doc->AddPoint(layer, number, x, y, 10.0f, "gs", description, 0, 0, 0, 1e15f, 0, 0, true);
    }

    std::unique_ptr<CBrantlowDoc> m_doc;
    CField* m_field = nullptr;
    EditView m_view;
    fields::CFieldToolAdapter m_adapter;
    CTempLines m_temp;
    Host m_host;
    std::unique_ptr<CPlanToolController> m_tools;
};

// ---- sections from drawn lines ---------------------------------------------------------------

TEST_F(FieldEditingTest, AClosedLineAnsweredNoLeavesItsLinksWithoutASection)
{
    // A triangle whose three links already exist in the field, as they would once the line has
    // been drawn.
    for (auto [x, y] : {std::pair{10.0, 10.0}, {90.0, 10.0}, {50.0, 80.0}})
        m_field->AddVertex(x, y);
    for (int i = 0; i < 3; ++i) m_field->AddLink(i, (i + 1) % 3);
    m_prompt->Script(platform::Answer::No);
    // The two lists are read in pairs as the start and end vertices of the drawn links: 0-1, 1-2
    // and 2-0. The last pair returns to the first vertex, which makes the line closed.
    fields::CheckAddSection(*m_field, m_view, {0, 1, 2}, {1, 2, 0});
    EXPECT_EQ(m_prompt->LastText(), "Do you want to create a new Section?");
    EXPECT_EQ(m_field->GetSectionCount(), 0);
    EXPECT_EQ(m_field->GetLinkCount(), 3);
    m_prompt->Script(platform::Answer::Yes);
    // The same line is offered a second time. That the question leads to a section now shows that
    // the earlier No left the links fit for use.
    fields::CheckAddSection(*m_field, m_view, {0, 1, 2}, {1, 2, 0});
    ASSERT_EQ(m_field->GetSectionCount(), 1);
    EXPECT_EQ(m_field->m_sections[0], (std::vector<std::uint16_t>{0, 1, 2}));
}

TEST_F(FieldEditingTest, ADiagonalAcrossASquareSplitsItIntoTwoWithItsDesignParameters)
{
    Square();
    m_field->m_name[0] = "square";
    // These values are set on the square before the split so that both halves can be checked for a
    // copy of them, while the name set above is expected not to be carried over.
    m_field->m_cutFill[0] = 1.4;
    m_field->m_bearing[0] = 45.0;
    m_field->m_useMaxCut[0] = 1;
    m_field->m_maxCut[0] = 0.75;
    m_field->AddLink(0, 2);  // link 4
    m_prompt->Script(platform::Answer::Yes);
    // A single drawn link from vertex 0 to vertex 2, both on the square's outline. The halves are
    // 0-1-2 (links 0, 1) and 2-3-0 (links 2, 3), each closed by the diagonal, link 4.
    fields::CheckAddSection(*m_field, m_view, {0}, {2});
    EXPECT_EQ(m_prompt->LastText(),
              "Do you want to delete existing section and create 2 new ones?");
    ASSERT_EQ(m_field->GetSectionCount(), 2);
    // The test is about which links each half has, not where its ring starts or which way it runs,
    // so the lists are sorted before they are compared.
    auto sorted = [](std::vector<std::uint16_t> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(m_field->m_sections[0]), (std::vector<std::uint16_t>{0, 1, 4}));
    EXPECT_EQ(sorted(m_field->m_sections[1]), (std::vector<std::uint16_t>{2, 3, 4}));
    for (int s = 0; s < 2; ++s) {
        EXPECT_TRUE(m_field->IsSectionClosed(s));
        EXPECT_DOUBLE_EQ(m_field->m_cutFill[static_cast<std::size_t>(s)], 1.4);
        EXPECT_DOUBLE_EQ(m_field->m_bearing[static_cast<std::size_t>(s)], 45.0);
        EXPECT_EQ(m_field->m_useMaxCut[static_cast<std::size_t>(s)], 1);
        EXPECT_DOUBLE_EQ(m_field->m_maxCut[static_cast<std::size_t>(s)], 0.75);
        EXPECT_EQ(m_field->m_name[static_cast<std::size_t>(s)], "");
    }
    // While the square was still section 0 the halves were sections 1 and 2, and 2 was selected.
    // Deleting the square moved them down to 0 and 1, so the recorded number is not an index into
    // the final list.
    EXPECT_EQ(m_view.selected, 2);  // the last made, before the square went
}

TEST_F(FieldEditingTest, TheEmptyWholeJobSectionIsNotOfferedForSplitting)
{
    m_field->m_sections.push_back({});
    m_field->SetSectionDefaults();
    Square();
    m_field->AddLink(0, 2);
    m_prompt->Script(platform::Answer::Yes);
    // The count is taken before the call because only the difference matters. With the empty
    // section at 0 and the square at 1, a second question would mean that the empty one had been
    // offered too.
    const std::size_t asked = m_prompt->QuestionCount();
    fields::CheckAddSection(*m_field, m_view, {0}, {2});
    EXPECT_EQ(m_prompt->QuestionCount(), asked + 1) << ::testing::PrintToString(m_prompt->Texts());
    // The empty section stays first; the square became its two halves.
    ASSERT_EQ(m_field->GetSectionCount(), 3);
    EXPECT_TRUE(m_field->m_sections[0].empty());
}

// Two squares side by side sharing the link 1-4:
//   5 ---- 4 ---- 3
//   |  A   |  B   |
//   0 ---- 1 ---- 2
class OpenLineTest : public FieldEditingTest {
protected:
    void SetUp() override
    {
        FieldEditingTest::SetUp();
        // Vertices 0 to 5 are the corners of the two squares. Vertices 6 and 7 lie 50 above the
        // top edge for a line drawn outside, and vertex 8 stands apart, with no link until a test
        // draws one.
        for (auto [x, y] : {std::pair{0.0, 0.0},
                            {50.0, 0.0},
                            {100.0, 0.0},
                            {100.0, 50.0},
                            {50.0, 50.0},
                            {0.0, 50.0},
                            {100.0, 100.0},
                            {0.0, 100.0},
                            {150.0, 150.0}})
            m_field->AddVertex(x, y);
        // A: 0-1 (0), 1-4 (1), 4-5 (2), 5-0 (3); B: 1-2 (4), 2-3 (5), 3-4 (6).
        for (auto [a, b] : {std::pair{0, 1}, {1, 4}, {4, 5}, {5, 0}, {1, 2}, {2, 3}, {3, 4}})
            m_field->AddLink(a, b);
        Section({0, 1, 2, 3});
        // Link 1 is in both sections. It was added as 1-4, but B's ring 1-2-3-4 needs it from 4 to
        // 1, so a section may use a link against its direction.
        Section({4, 5, 6, 1});
    }
};

TEST_F(OpenLineTest, AnOpenLineOutsideIsClosedAlongTheShortestRunOfOuterEdges)
{
    // Up from 3, across the top, down to 5.
    m_field->AddLink(3, 6), m_field->AddLink(6, 7), m_field->AddLink(7, 5);
    // The new links are 7, 8 and 9, and the line runs from vertex 3 to vertex 5. Back from 5 to 3
    // over the top edges is 50 + 50 = 100 units; round by 0, 1 and 2 it is 50 + 50 + 50 + 50 =
    // 200, so the top edges win.
    fields::CheckAddSection(*m_field, m_view, {3, 6, 7}, {6, 7, 5});
    ASSERT_EQ(m_field->GetSectionCount(), 3);
    std::vector<std::uint16_t> links = m_field->m_sections[2];
    std::sort(links.begin(), links.end());
    // Closed over 5-4 and 4-3 (the top edges), never over the shared link 1-4.
    EXPECT_EQ(links, (std::vector<std::uint16_t>{2, 6, 7, 8, 9}));
    EXPECT_TRUE(m_field->IsSectionClosed(2));
    EXPECT_EQ(m_view.selected, 2);
}

TEST_F(OpenLineTest, AnOpenLineEndingOnNoUsableLinkCannotBeClosed)
{
    m_field->AddLink(3, 6), m_field->AddLink(6, 8);
    // The line ends at vertex 8, whose one link is the one just drawn, so there is no edge of a
    // section to go back along. The failure is reported by a message and adds no section.
    fields::CheckAddSection(*m_field, m_view, {3, 6}, {6, 8});
    EXPECT_EQ(m_prompt->LastText(), "internal error - can't make closing string");
    EXPECT_EQ(m_field->GetSectionCount(), 2);
    // Seven links from the fixture and the two drawn here.
    EXPECT_EQ(m_field->GetLinkCount(), 9);  // the drawn links stay
}

TEST_F(OpenLineTest, DeletingASectionWithItsLinksKeepsTheSharedOneAndTakesTheirPoints)
{
    // Section 1 is B with links 4, 5, 6 and 1. Link 1 must survive because A still uses it, which
    // leaves links 0 to 3.
    fields::DeleteSection(*m_field, &m_view, 1, true, false);
    ASSERT_EQ(m_field->GetSectionCount(), 1);
    EXPECT_EQ(m_field->GetLinkCount(), 4);
    // Last link first, the shared link 1-4 left alone.
    EXPECT_EQ(m_view.deletedLinkPoints, (std::vector<int>{6, 5, 4}));
    EXPECT_TRUE(m_field->IsSectionClosed(0));
}

// ---- dropping a dragged vertex -----------------------------------------------------------------

struct DropCase {
    // Shared by the merge and the snap tests. For the snap tests dx and dy are measured from the
    // start of the link, dy is turned to point upwards, and merges means that the vertex snaps.
    const char* name;
    double dx, dy;  // DIPs from the target (screen y downwards)
    bool merges;
};

class VertexMergeTest : public FieldEditingTest, public testing::WithParamInterface<DropCase> {};

TEST_P(VertexMergeTest, ADropWithinTenDipsOfAVertexJoinsIt)
{
    const DropCase& c = GetParam();
    // The target gets number 0 and the dragged vertex number 2, the last. Removing the dragged one
    // in a merge therefore renumbers neither of the others.
    m_field->AddVertex(50, 50);
    m_field->AddVertex(10, 10);
    // The dragged vertex 2 with a link to vertex 1.
    const WorldPoint w = AtDips(50, 50, c.dx, c.dy);
    m_field->AddVertex(w.x, w.y);
    m_field->AddLink(1, 2);
    // DropVertex returns the number the dropped vertex has afterwards: the target's when the two
    // were joined, its own when not. A caller must go on with that number, because vertex 2 no
    // longer exists after a merge.
    const int left = fields::DropVertex(*m_field, m_view, 2);
    if (c.merges) {
        EXPECT_EQ(left, 0);
        EXPECT_EQ(m_field->GetVertexCount(), 2);
        // The link from vertex 1 is moved over to the target rather than lost with the dragged
        // vertex.
        EXPECT_EQ(m_field->GetLinkEnd(0), 0);
    } else {
        EXPECT_EQ(left, 2);
        EXPECT_EQ(m_field->GetVertexCount(), 3);
        EXPECT_EQ(m_field->GetLinkEnd(0), 2);
    }
}

// The reach is tested on each axis, not as a circle: 9 right and 9 below is about 12.7 DIPs away
// and still joins, while 10.001 along one axis does not.
INSTANTIATE_TEST_SUITE_P(Distances, VertexMergeTest,
                         testing::Values(DropCase{"NineRightNineBelow", 9, 9, true},
                                         DropCase{"TenRight", 10.001, 0, false},
                                         DropCase{"TenBelow", 0, 10.001, false}),
                         [](const testing::TestParamInfo<DropCase>& info) {
                             return std::string(info.param.name);
                         });

class VertexSnapTest : public FieldEditingTest, public testing::WithParamInterface<DropCase> {};

TEST_P(VertexSnapTest, ADropCloseAcrossALinkSnapsOntoItAndSplitsIt)
{
    const DropCase& c = GetParam();
    // Link 10,10 - 90,10 in a section; the dragged vertex 2 off it.
    m_field->AddVertex(10, 10);
    m_field->AddVertex(90, 10);
    // The sign of dy is changed because screen y grows downwards. For 144 and 10.9 DIPs this gives
    // a point 40 units along the link and about 3.03 above it, near (50, 13.03).
    const WorldPoint w = AtDips(10, 10, c.dx, -c.dy);
    m_field->AddVertex(w.x, w.y);
    m_field->AddLink(0, 1);
    Section({0});
    // Two sections share the link, as neighbours do. A split that updated just the first section
    // found would leave the other without its second half.
    Section({0});
    fields::DropVertex(*m_field, m_view, 2);
    if (c.merges) {
        // The vertex is moved square onto the link: y becomes the link's 10, while x stays where
        // it was dropped.
        EXPECT_NEAR(m_field->GetVertexY(2), 10.0, 1e-6);
        EXPECT_NEAR(m_field->GetVertexX(2), w.x, 1e-3);
        ASSERT_EQ(m_field->GetLinkCount(), 2);
        // The old link keeps number 0 and now ends at the dropped vertex; the rest of it, from
        // there to vertex 1, is added as link 1.
        EXPECT_EQ(m_field->GetLinkStart(0), 0);
        EXPECT_EQ(m_field->GetLinkEnd(0), 2);
        EXPECT_EQ(m_field->GetLinkStart(1), 2);
        EXPECT_EQ(m_field->GetLinkEnd(1), 1);
        // Both sections that used the link have the two halves.
        for (int s = 0; s < 2; ++s)
            EXPECT_EQ(m_field->m_sections[static_cast<std::size_t>(s)],
                      (std::vector<std::uint16_t>{0, 1}));
    } else {
        EXPECT_EQ(m_field->GetLinkCount(), 1);
        EXPECT_NEAR(m_field->GetVertexY(2), w.y, 1e-9);
    }
}

// The link is 80 units or 288 DIPs long. At 144 the drop is at its middle, far from both end
// vertices, so no merge can interfere. 306 lies 18 DIPs past the end: too far to join vertex 1,
// and beyond the stretch on which a drop can snap, although it is just 2 DIPs off the line.
INSTANTIATE_TEST_SUITE_P(Distances, VertexSnapTest,
                         testing::Values(DropCase{"TenPointNineAcrossTheMiddle", 144, 10.9, true},
                                         DropCase{"ElevenAcross", 144, 11.001, false},
                                         DropCase{"BeyondTheEnd", 306, 2, false}),
                         [](const testing::TestParamInfo<DropCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- the tools: drags, drops and their consequences
// ------------------------------------------------

TEST_F(FieldEditingTest, ABearingArrowIsPickedThenDraggedByItsHandleToTheMouse)
{
    Square();
    m_field->m_bearing[0] = 0.0;
    double lx = 0, ly = 0;
    // The arrow starts at the label position, so the test asks the field for it instead of
    // assuming the middle of the square.
    ASSERT_TRUE(m_field->FindLabelPosition(&m_doc->m_points, 0, lx, ly));
    // A press on the northward arrow selects it.
    ScreenPoint p = Px(lx, ly + 20);
    m_tools->OnLButtonDown(p.x, p.y);
    EXPECT_EQ(m_field->m_bearingDragSection, 0);
    EXPECT_FALSE(m_field->m_bearingDragging);
    m_tools->OnLButtonUp(p.x, p.y);
    // The handle stands 220 DIPs along the arrow.
    p = Px(lx, ly + 220 / 3.6);
    // Pressed 20 pixels off on both axes, about 28 in a straight line, and still a hit. The next
    // test misses at 26 on one axis, so the handle's reach is a box, not a circle.
    m_tools->OnLButtonDown(p.x + 20, p.y - 20);
    EXPECT_TRUE(m_field->m_bearingDragging);
    const ScreenPoint east = Px(lx + 40, ly);
    m_tools->OnMouseMove(east.x, east.y);
    // Bearings run clockwise from north, so the mouse due east of the arrow's foot gives 90. The
    // half degree allows for rounding on the screen.
    EXPECT_NEAR(m_field->m_bearing[0], 90.0, 0.5);
    m_tools->OnLButtonUp(east.x, east.y);
    EXPECT_EQ(m_field->m_bearingDragSection, -1);
    EXPECT_FALSE(m_field->m_bearingDragging);
    // One call for the whole sequence: selecting the arrow and moving the mouse do not add to it.
    EXPECT_EQ(m_host.otherViews, 1);
}

TEST_F(FieldEditingTest, APressAwayFromTheSelectedArrowsHandleDropsTheSelectionAndEscResetsIt)
{
    Square();
    double lx = 0, ly = 0;
    m_field->FindLabelPosition(&m_doc->m_points, 0, lx, ly);
    const ScreenPoint p = Px(lx, ly + 20);
    m_tools->OnLButtonDown(p.x, p.y);
    ASSERT_EQ(m_field->m_bearingDragSection, 0);
    const ScreenPoint handle = Px(lx, ly + 220 / 3.6);
    m_tools->OnLButtonDown(handle.x + 26, handle.y);  // 26 DIPs off: a miss
    EXPECT_EQ(m_field->m_bearingDragSection, -1);
    m_tools->OnLButtonDown(p.x, p.y);
    ASSERT_EQ(m_field->m_bearingDragSection, 0);
    // Escape is pressed while the arrow is merely selected, with no drag begun, and must still
    // clear the selection.
    m_tools->OnEscape();
    EXPECT_EQ(m_field->m_bearingDragSection, -1);
}

TEST_F(FieldEditingTest, DroppingAVertexTakesTheLinkPointsOfItsLinksAndFormsTheSurfaceAgain)
{
    Square();
    // Survey points to form a surface from, and points grading laid along links.
    int n = 1;
    // 121 points, numbered 1 to 121, on a grid with a spacing of 10 that covers the square.
    for (int r = 0; r <= 10; ++r)
        for (int c = 0; c <= 10; ++c) AddPoint(n++, c * 10.0, r * 10.0, "");
    // Link points carry the link's lasting id in their description, not its index, which changes
    // when other links are deleted. Link 1's point is written in capitals to check that case does
    // not matter.
    const std::int32_t id0 = m_field->GetLinkId(0), id1 = m_field->GetLinkId(1),
                       id2 = m_field->GetLinkId(2);
    AddPoint(500, 50, 11, "$link" + std::to_string(id0));
    AddPoint(501, 89, 50, "$LINK" + std::to_string(id1));
    AddPoint(502, 50, 89, "$link" + std::to_string(id2));
    // Select vertex 1, press it again and drag it out a little.
    ScreenPoint p = Px(90, 10);
    m_tools->OnLButtonDown(p.x, p.y);
    // The first press selects the vertex and the second, on the selected vertex, begins the drag.
    // With one press the move below would drag nothing.
    m_tools->OnLButtonDown(p.x, p.y);
    ASSERT_TRUE(m_tools->m_draggingFieldVertex);
    const ScreenPoint q = Px(100, 5);
    m_tools->OnMouseMove(q.x, q.y);
    m_tools->OnLButtonUp(q.x, q.y);
    // One pixel is 1 / 3.6, or about 0.28 units, so 0.3 allows for a position rounded to a whole
    // pixel.
    EXPECT_NEAR(m_field->GetVertexX(1), 100, 0.3);
    // The points of links 0 and 1 (at vertex 1) went; those of link 2 stayed.
    EXPECT_EQ(Points("$link" + std::to_string(id0)), 0);
    EXPECT_EQ(Points("$LINK" + std::to_string(id1)), 0);
    EXPECT_EQ(Points("$link" + std::to_string(id2)), 1);
    // One notice for the drop, although the points of two links were removed.
    EXPECT_EQ(m_host.pointChanges, 1);
    // The natural surface was formed from the points left.
    CSurfaceParamsList* list = surface::GetSurfaceList(*m_doc);
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->GetCount(), 0);
    // Design contours off: nothing graded.
    EXPECT_EQ(m_host.regraded, (std::vector<std::uint16_t>{9999}));
}

TEST_F(FieldEditingTest, WithDesignContoursShownADropRegradesTheSectionsAtTheVertex)
{
    Square();
    m_host.designContours = true;
    ScreenPoint p = Px(10, 90);
    // Vertex 3, the north-west corner, which belongs to section 0, the field's one section.
    m_tools->OnLButtonDown(p.x, p.y);
    m_tools->OnLButtonDown(p.x, p.y);
    const ScreenPoint q = Px(5, 95);
    m_tools->OnMouseMove(q.x, q.y);
    m_tools->OnLButtonUp(q.x, q.y);
    EXPECT_EQ(m_host.regraded, (std::vector<std::uint16_t>{0}));
    // No link points matched: no points changed.
    EXPECT_EQ(m_host.pointChanges, 0);
}

TEST_F(FieldEditingTest, DeletingSelectedLinksTakesTheirLinkPointsOnly)
{
    Square();
    const std::int32_t id = m_field->GetLinkId(0);
    AddPoint(1, 50, 11, "$link" + std::to_string(id));
    // This description begins with the link's own, as link 12's would begin with link 1's.
    // Matching by prefix alone would delete it too.
    AddPoint(2, 50, 12, "$link" + std::to_string(id) + "2");
    AddPoint(3, 50, 13, "$link points");
    m_field->m_selectedLinks = {0};
    // Deleting links asks first, so the answer has to be scripted before the key is pressed.
    m_prompt->Script(platform::Answer::Ok);
    m_tools->OnDeleteKey();
    EXPECT_EQ(m_field->GetLinkCount(), 3);
    EXPECT_EQ(Points("$link" + std::to_string(id)), 0);
    EXPECT_EQ(Points("$link" + std::to_string(id) + "2"), 1);
    EXPECT_EQ(Points("$link points"), 1);
    EXPECT_EQ(m_host.pointChanges, 1);
}

TEST_F(FieldEditingTest, LinkPointsGoFromTheStringsAndLockedOnesStay)
{
    // Points 1, 2 and 5 belong to link 1, and 5 is on the layer about to be locked. Point 3
    // belongs to link 12, point 4 has the prefix without a number, and point 6 is no link point.
    AddPoint(1, 0, 0, "$link1");
    AddPoint(2, 1, 0, "$Link1");
    AddPoint(3, 2, 0, "$link12");
    AddPoint(4, 3, 0, "$link points");
    AddPoint(5, 4, 0, "$link1", "kept");
    AddPoint(6, 5, 0, "other");
    m_doc->m_points.LockLayer(m_doc->m_points.FindOrAddLayer("kept"));
    auto* store = new CStringStore();
    store->SetName("edges");
    store->AddString("edge", 0, 0, 0);
    for (int p : {1, 3, 6}) store->AddVertex(p, 0);
    m_doc->AddStringsToFolder(store, 0, 0);
    // The strings are looked up again by name once the document has taken them, so the checks
    // below read what the document holds.
    CStringStore* held = m_doc->FindStringFolder("edges");
    ASSERT_NE(held, nullptr);

    LinkPointsResult r = DeleteLinkPoints(*m_doc, 1);
    EXPECT_TRUE(r.matched);
    // Points 1 and 2 went; point 5 matched but is counted as locked instead, which brings up the
    // message.
    EXPECT_EQ(r.deleted, 2);
    EXPECT_EQ(r.locked, 1);
    EXPECT_EQ(m_prompt->LastText(), "Not all points deleted - some are on locked layers");
    EXPECT_LT(m_doc->m_points.FindPoint(1), 0);
    EXPECT_LT(m_doc->m_points.FindPoint(2), 0);
    EXPECT_GE(m_doc->m_points.FindPoint(3), 0);
    EXPECT_GE(m_doc->m_points.FindPoint(5), 0);
    // The string ran through points 1, 3 and 6 and has lost the vertex at point 1. A vertex left
    // behind would refer to a point that is gone.
    EXPECT_EQ(held->GetVertexCount(0), 2);

    r = DeleteAllLinkPoints(*m_doc);
    // Points 3 and 4: this call takes whatever begins with the prefix, even "$link points", which
    // has no link number. Point 5 stays because its layer is still locked.
    EXPECT_EQ(r.deleted, 2);
    EXPECT_LT(m_doc->m_points.FindPoint(3), 0);
    EXPECT_LT(m_doc->m_points.FindPoint(4), 0);
    EXPECT_GE(m_doc->m_points.FindPoint(6), 0);
    EXPECT_EQ(held->GetVertexCount(0), 1);

    // No point names link 7, and matched reports that, so a caller can tell that nothing changed.
    EXPECT_FALSE(DeleteLinkPoints(*m_doc, 7).matched);
}

TEST_F(FieldEditingTest, AGridIsSelectedOnItsAxisThenDraggedByItsOriginAndEscCancels)
{
    CPlanGridList list;
    CPlanGrid g;
    g.originX = 50;
    g.originY = 50;
    // With bearings of 90 and 0 the X axis runs east and the Y axis north from (50, 50), so the
    // grid lines up with the world axes.
    g.xBearing = 90;
    g.yBearing = 0;
    g.extentX = 100;
    g.extentY = 100;
    g.cellX = g.cellY = 25;
    list.Add(g);
    gridlp::CGridToolAdapter grids(list, m_tools->GetConversion());
    m_tools->SetGrids(&grids);
    // A press on the X axis selects the grid; a press on its origin starts the move.
    ScreenPoint p = Px(100, 50);
    // The press is 50 units or 180 pixels from the origin, so it can only mean the axis and not
    // the origin.
    m_tools->OnLButtonDown(p.x, p.y);
    EXPECT_TRUE(gridlp::CGridToolAdapter::GridOf(list.GetAt(0)).m_selected);
    m_tools->OnLButtonUp(p.x, p.y);
    EXPECT_EQ(m_host.gridPanes, 1);
    p = Px(50, 50);
    // Three pixels off on both axes still takes hold of the origin. This works in one press
    // because the grid is already selected.
    m_tools->OnLButtonDown(p.x + 3, p.y - 3);
    EXPECT_TRUE(gridlp::CGridToolAdapter::GridOf(list.GetAt(0)).m_movingOrigin);
    const ScreenPoint q = Px(60, 40);
    m_tools->OnMouseMove(q.x, q.y);
    m_tools->OnLButtonUp(q.x, q.y);
    EXPECT_NEAR(list.GetAt(0).originX, 60, 0.3);
    EXPECT_NEAR(list.GetAt(0).originY, 40, 0.3);
    EXPECT_FALSE(gridlp::CGridToolAdapter::GridOf(list.GetAt(0)).IsDragging());
    // Esc drops a drag under way.
    m_tools->OnLButtonDown(q.x, q.y);
    ASSERT_TRUE(gridlp::CGridToolAdapter::GridOf(list.GetAt(0)).IsDragging());
    m_tools->OnEscape();
    EXPECT_FALSE(gridlp::CGridToolAdapter::GridOf(list.GetAt(0)).IsDragging());
}

TEST_F(FieldEditingTest, ASectionLineDraggedByItsVertexTellsTheOtherViews)
{
    SectionLine line;
    line.X = {20, 80};
    line.Y = {20, 20};
    m_tools->SetSectionLine(&line);
    ScreenPoint p = Px(80, 20);
    m_tools->OnLButtonDown(p.x, p.y);
    EXPECT_EQ(line.selectedVertex, 1);
    // As with a field vertex, the first press selects and the second begins the drag.
    m_tools->OnLButtonDown(p.x, p.y);
    EXPECT_TRUE(line.dragging);
    const ScreenPoint q = Px(80, 60);
    m_tools->OnMouseMove(q.x, q.y);
    m_tools->OnLButtonUp(q.x, q.y);
    EXPECT_NEAR(line.Y[1], 60, 0.3);
    EXPECT_EQ(line.selectedVertex, -1);
    EXPECT_EQ(m_host.otherViews, 1);
    // Selected by a press on it, then deleted: the other views follow again.
    const ScreenPoint mid = Px(50, 40);
    // After the drag the line runs from (20, 20) to (80, 60), with its middle at (50, 40). The
    // press is 2 pixels below that, close enough to select the line and far from both of its
    // vertices.
    m_tools->OnLButtonDown(mid.x, mid.y + 2);
    ASSERT_TRUE(line.selected);
    m_tools->OnDeleteKey();
    EXPECT_TRUE(line.X.empty());
    EXPECT_EQ(m_host.otherViews, 2);
}

}  // namespace

}  // namespace plan_field_editing_test
