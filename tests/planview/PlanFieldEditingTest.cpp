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
#include "planview/ui/FieldToolAdapter.h"
#include "planview/ui/GridToolAdapter.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"
#include "tests/document/DocTestSupport.h"

using namespace planview;

namespace {

struct Host : IToolHost {
    void RunCommand(int id) override { commands.push_back(id); }
    void PointsChanged() override { ++pointChanges; }
    void UpdateGridPane() override { ++gridPanes; }
    void UpdateOtherViews() override { ++otherViews; }
    void SelectFieldSection(int s) override { selectedSection = s; }
    bool IsDesignContoursShown() const override { return designContours; }
    void RegradeSections(const std::vector<std::uint16_t>& s) override { regraded = s; }
    std::vector<int> commands;
    int pointChanges = 0, gridPanes = 0, otherViews = 0, selectedSection = -1;
    bool designContours = false;
    std::vector<std::uint16_t> regraded{9999};
};

// The view as the field's editing sees it, without the tools.
struct EditView : fields::IFieldEditView {
    const ViewConversion& Conversion() const override { return conversion; }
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

class FieldEditingTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        doc_ = Open(job_);
        ASSERT_TRUE(doc_);
        field_ = fields::GetField(*doc_);
        ASSERT_NE(field_, nullptr);
        // Without the empty whole-job section.
        field_->m_sections.clear();
        view_.conversion = FourPixelsAUnit();
        adapter_.SetField(field_);
        tools_ = std::make_unique<CPlanToolController>(*doc_, temp_, host_);
        tools_->SetConversion(FourPixelsAUnit());
        tools_->SetField(&adapter_);
    }
    void TearDown() override
    {
        tools_.reset();
        doc_.reset();
        DocTest::TearDown();
    }
    // A section of the links (appended with defaults).
    int Section(std::vector<std::uint16_t> links)
    {
        const int s = field_->AddSection(std::move(links));
        field_->SetSectionDefaults();
        return s;
    }
    // The square 10..90 (vertices 0-3, links 0-3) as one section.
    void Square()
    {
        for (auto [x, y] : {std::pair{10.0, 10.0}, {90.0, 10.0}, {90.0, 90.0}, {10.0, 90.0}})
            field_->AddVertex(x, y);
        for (int i = 0; i < 4; ++i) field_->AddLink(i, (i + 1) % 4);
        Section({0, 1, 2, 3});
    }
    ScreenPoint Px(double x, double y) const { return tools_->WorldToScreen(x, y); }
    // The world point dx, dy DIPs from (x, y) on the screen (y downwards).
    WorldPoint AtDips(double x, double y, double dx, double dy) const
    {
        const auto d = view_.conversion.transform.TransformPointD(x, y);
        return view_.conversion.DipToWorld(d.x + dx, d.y + dy);
    }
    int Points(const std::string& description) const
    {
        int n = 0;
        for (std::int32_t i = 0; i < doc_->m_points.GetCount(); ++i)
            if (doc_->m_points.GetPointNumber(i) > 0 &&
                doc_->m_points.GetDescription(i) == description)
                ++n;
        return n;
    }
    void AddPoint(int number, double x, double y, const std::string& description,
                  const std::string& layer = "0")
    {
        doc_->AddPoint(layer, number, x, y, 10.0f, "gs", description, 0, 0, 0, 1e15f, 0, 0, true);
    }

    std::unique_ptr<CBrantlowDoc> doc_;
    CField* field_ = nullptr;
    EditView view_;
    planviewui::CFieldToolAdapter adapter_;
    CTempLines temp_;
    Host host_;
    std::unique_ptr<CPlanToolController> tools_;
};

// ---- sections from drawn lines ---------------------------------------------------------------

TEST_F(FieldEditingTest, AClosedLineAnsweredNoLeavesItsLinksWithoutASection)
{
    for (auto [x, y] : {std::pair{10.0, 10.0}, {90.0, 10.0}, {50.0, 80.0}}) field_->AddVertex(x, y);
    for (int i = 0; i < 3; ++i) field_->AddLink(i, (i + 1) % 3);
    prompt_->Script(platform::Answer::No);
    fields::CheckAddSection(*field_, view_, {0, 1, 2}, {1, 2, 0});
    EXPECT_EQ(prompt_->LastText(), "Do you want to create a new Section?");
    EXPECT_EQ(field_->GetSectionCount(), 0);
    EXPECT_EQ(field_->GetLinkCount(), 3);
    prompt_->Script(platform::Answer::Yes);
    fields::CheckAddSection(*field_, view_, {0, 1, 2}, {1, 2, 0});
    ASSERT_EQ(field_->GetSectionCount(), 1);
    EXPECT_EQ(field_->m_sections[0], (std::vector<std::uint16_t>{0, 1, 2}));
}

TEST_F(FieldEditingTest, ADiagonalAcrossASquareSplitsItIntoTwoWithItsDesignParameters)
{
    Square();
    field_->m_name[0] = "square";
    field_->m_cutFill[0] = 1.4;
    field_->m_bearing[0] = 45.0;
    field_->m_useMaxCut[0] = 1;
    field_->m_maxCut[0] = 0.75;
    field_->AddLink(0, 2);  // link 4
    prompt_->Script(platform::Answer::Yes);
    fields::CheckAddSection(*field_, view_, {0}, {2});
    EXPECT_EQ(prompt_->LastText(), "Do you want to delete existing section and create 2 new ones?");
    ASSERT_EQ(field_->GetSectionCount(), 2);
    auto sorted = [](std::vector<std::uint16_t> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(field_->m_sections[0]), (std::vector<std::uint16_t>{0, 1, 4}));
    EXPECT_EQ(sorted(field_->m_sections[1]), (std::vector<std::uint16_t>{2, 3, 4}));
    for (int s = 0; s < 2; ++s) {
        EXPECT_TRUE(field_->IsSectionClosed(s));
        EXPECT_DOUBLE_EQ(field_->m_cutFill[static_cast<std::size_t>(s)], 1.4);
        EXPECT_DOUBLE_EQ(field_->m_bearing[static_cast<std::size_t>(s)], 45.0);
        EXPECT_EQ(field_->m_useMaxCut[static_cast<std::size_t>(s)], 1);
        EXPECT_DOUBLE_EQ(field_->m_maxCut[static_cast<std::size_t>(s)], 0.75);
        EXPECT_EQ(field_->m_name[static_cast<std::size_t>(s)], "");
    }
    EXPECT_EQ(view_.selected, 2);  // the last made, before the square went
}

TEST_F(FieldEditingTest, TheEmptyWholeJobSectionIsNotOfferedForSplitting)
{
    field_->m_sections.push_back({});
    field_->SetSectionDefaults();
    Square();
    field_->AddLink(0, 2);
    prompt_->Script(platform::Answer::Yes);
    const std::size_t asked = prompt_->QuestionCount();
    fields::CheckAddSection(*field_, view_, {0}, {2});
    EXPECT_EQ(prompt_->QuestionCount(), asked + 1) << ::testing::PrintToString(prompt_->Texts());
    // The empty section stays first; the square became its two halves.
    ASSERT_EQ(field_->GetSectionCount(), 3);
    EXPECT_TRUE(field_->m_sections[0].empty());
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
        for (auto [x, y] : {std::pair{0.0, 0.0},
                            {50.0, 0.0},
                            {100.0, 0.0},
                            {100.0, 50.0},
                            {50.0, 50.0},
                            {0.0, 50.0},
                            {100.0, 100.0},
                            {0.0, 100.0},
                            {150.0, 150.0}})
            field_->AddVertex(x, y);
        // A: 0-1 (0), 1-4 (1), 4-5 (2), 5-0 (3); B: 1-2 (4), 2-3 (5), 3-4 (6).
        for (auto [a, b] : {std::pair{0, 1}, {1, 4}, {4, 5}, {5, 0}, {1, 2}, {2, 3}, {3, 4}})
            field_->AddLink(a, b);
        Section({0, 1, 2, 3});
        Section({4, 5, 6, 1});
    }
};

TEST_F(OpenLineTest, AnOpenLineOutsideIsClosedAlongTheShortestRunOfOuterEdges)
{
    // Up from 3, across the top, down to 5.
    field_->AddLink(3, 6), field_->AddLink(6, 7), field_->AddLink(7, 5);
    fields::CheckAddSection(*field_, view_, {3, 6, 7}, {6, 7, 5});
    ASSERT_EQ(field_->GetSectionCount(), 3);
    std::vector<std::uint16_t> links = field_->m_sections[2];
    std::sort(links.begin(), links.end());
    // Closed over 5-4 and 4-3 (the top edges), never over the shared link 1-4.
    EXPECT_EQ(links, (std::vector<std::uint16_t>{2, 6, 7, 8, 9}));
    EXPECT_TRUE(field_->IsSectionClosed(2));
    EXPECT_EQ(view_.selected, 2);
}

TEST_F(OpenLineTest, AnOpenLineEndingOnNoUsableLinkCannotBeClosed)
{
    field_->AddLink(3, 6), field_->AddLink(6, 8);
    fields::CheckAddSection(*field_, view_, {3, 6}, {6, 8});
    EXPECT_EQ(prompt_->LastText(), "internal error - can't make closing string");
    EXPECT_EQ(field_->GetSectionCount(), 2);
    EXPECT_EQ(field_->GetLinkCount(), 9);  // the drawn links stay
}

TEST_F(OpenLineTest, DeletingASectionWithItsLinksKeepsTheSharedOneAndTakesTheirPoints)
{
    fields::DeleteSection(*field_, &view_, 1, true, false);
    ASSERT_EQ(field_->GetSectionCount(), 1);
    EXPECT_EQ(field_->GetLinkCount(), 4);
    // Last link first, the shared link 1-4 left alone.
    EXPECT_EQ(view_.deletedLinkPoints, (std::vector<int>{6, 5, 4}));
    EXPECT_TRUE(field_->IsSectionClosed(0));
}

// ---- dropping a dragged vertex -----------------------------------------------------------------

struct DropCase {
    const char* name;
    double dx, dy;  // DIPs from the target (screen y downwards)
    bool merges;
};

class VertexMergeTest : public FieldEditingTest, public testing::WithParamInterface<DropCase> {};

TEST_P(VertexMergeTest, ADropWithinTenDipsOfAVertexJoinsIt)
{
    const DropCase& c = GetParam();
    field_->AddVertex(50, 50);
    field_->AddVertex(10, 10);
    // The dragged vertex 2 with a link to vertex 1.
    const WorldPoint w = AtDips(50, 50, c.dx, c.dy);
    field_->AddVertex(w.x, w.y);
    field_->AddLink(1, 2);
    const int left = fields::DropVertex(*field_, view_, 2);
    if (c.merges) {
        EXPECT_EQ(left, 0);
        EXPECT_EQ(field_->GetVertexCount(), 2);
        EXPECT_EQ(field_->GetLinkEnd(0), 0);
    } else {
        EXPECT_EQ(left, 2);
        EXPECT_EQ(field_->GetVertexCount(), 3);
        EXPECT_EQ(field_->GetLinkEnd(0), 2);
    }
}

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
    field_->AddVertex(10, 10);
    field_->AddVertex(90, 10);
    const WorldPoint w = AtDips(10, 10, c.dx, -c.dy);
    field_->AddVertex(w.x, w.y);
    field_->AddLink(0, 1);
    Section({0});
    Section({0});
    fields::DropVertex(*field_, view_, 2);
    if (c.merges) {
        EXPECT_NEAR(field_->GetVertexY(2), 10.0, 1e-6);
        EXPECT_NEAR(field_->GetVertexX(2), w.x, 1e-3);
        ASSERT_EQ(field_->GetLinkCount(), 2);
        EXPECT_EQ(field_->GetLinkStart(0), 0);
        EXPECT_EQ(field_->GetLinkEnd(0), 2);
        EXPECT_EQ(field_->GetLinkStart(1), 2);
        EXPECT_EQ(field_->GetLinkEnd(1), 1);
        // Both sections that used the link have the two halves.
        for (int s = 0; s < 2; ++s)
            EXPECT_EQ(field_->m_sections[static_cast<std::size_t>(s)],
                      (std::vector<std::uint16_t>{0, 1}));
    } else {
        EXPECT_EQ(field_->GetLinkCount(), 1);
        EXPECT_NEAR(field_->GetVertexY(2), w.y, 1e-9);
    }
}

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
    field_->m_bearing[0] = 0.0;
    double lx = 0, ly = 0;
    ASSERT_TRUE(field_->FindLabelPosition(&doc_->m_points, 0, lx, ly));
    // A press on the northward arrow selects it.
    ScreenPoint p = Px(lx, ly + 20);
    tools_->OnLButtonDown(p.x, p.y);
    EXPECT_EQ(field_->m_bearingDragSection, 0);
    EXPECT_FALSE(field_->m_bearingDragging);
    tools_->OnLButtonUp(p.x, p.y);
    // The handle stands 220 DIPs along the arrow.
    p = Px(lx, ly + 220 / 3.6);
    tools_->OnLButtonDown(p.x + 20, p.y - 20);
    EXPECT_TRUE(field_->m_bearingDragging);
    const ScreenPoint east = Px(lx + 40, ly);
    tools_->OnMouseMove(east.x, east.y);
    EXPECT_NEAR(field_->m_bearing[0], 90.0, 0.5);
    tools_->OnLButtonUp(east.x, east.y);
    EXPECT_EQ(field_->m_bearingDragSection, -1);
    EXPECT_FALSE(field_->m_bearingDragging);
    EXPECT_EQ(host_.otherViews, 1);
}

TEST_F(FieldEditingTest, APressAwayFromTheSelectedArrowsHandleDropsTheSelectionAndEscResetsIt)
{
    Square();
    double lx = 0, ly = 0;
    field_->FindLabelPosition(&doc_->m_points, 0, lx, ly);
    const ScreenPoint p = Px(lx, ly + 20);
    tools_->OnLButtonDown(p.x, p.y);
    ASSERT_EQ(field_->m_bearingDragSection, 0);
    const ScreenPoint handle = Px(lx, ly + 220 / 3.6);
    tools_->OnLButtonDown(handle.x + 26, handle.y);  // 26 DIPs off: a miss
    EXPECT_EQ(field_->m_bearingDragSection, -1);
    tools_->OnLButtonDown(p.x, p.y);
    ASSERT_EQ(field_->m_bearingDragSection, 0);
    tools_->OnEscape();
    EXPECT_EQ(field_->m_bearingDragSection, -1);
}

TEST_F(FieldEditingTest, DroppingAVertexTakesTheLinkPointsOfItsLinksAndFormsTheSurfaceAgain)
{
    Square();
    // Survey points to form a surface from, and points grading laid along links.
    int n = 1;
    for (int r = 0; r <= 10; ++r)
        for (int c = 0; c <= 10; ++c) AddPoint(n++, c * 10.0, r * 10.0, "");
    const std::int32_t id0 = field_->GetLinkId(0), id1 = field_->GetLinkId(1),
                       id2 = field_->GetLinkId(2);
    AddPoint(500, 50, 11, "$link" + std::to_string(id0));
    AddPoint(501, 89, 50, "$LINK" + std::to_string(id1));
    AddPoint(502, 50, 89, "$link" + std::to_string(id2));
    // Select vertex 1, press it again and drag it out a little.
    ScreenPoint p = Px(90, 10);
    tools_->OnLButtonDown(p.x, p.y);
    tools_->OnLButtonDown(p.x, p.y);
    ASSERT_TRUE(tools_->m_draggingFieldVertex);
    const ScreenPoint q = Px(100, 5);
    tools_->OnMouseMove(q.x, q.y);
    tools_->OnLButtonUp(q.x, q.y);
    EXPECT_NEAR(field_->GetVertexX(1), 100, 0.3);
    // The points of links 0 and 1 (at vertex 1) went; those of link 2 stayed.
    EXPECT_EQ(Points("$link" + std::to_string(id0)), 0);
    EXPECT_EQ(Points("$LINK" + std::to_string(id1)), 0);
    EXPECT_EQ(Points("$link" + std::to_string(id2)), 1);
    EXPECT_EQ(host_.pointChanges, 1);
    // The natural surface was formed from the points left.
    CSurfaceParamsList* list = surface::GetSurfaceList(*doc_);
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->GetCount(), 0);
    // Design contours off: nothing graded.
    EXPECT_EQ(host_.regraded, (std::vector<std::uint16_t>{9999}));
}

TEST_F(FieldEditingTest, WithDesignContoursShownADropRegradesTheSectionsAtTheVertex)
{
    Square();
    host_.designContours = true;
    ScreenPoint p = Px(10, 90);
    tools_->OnLButtonDown(p.x, p.y);
    tools_->OnLButtonDown(p.x, p.y);
    const ScreenPoint q = Px(5, 95);
    tools_->OnMouseMove(q.x, q.y);
    tools_->OnLButtonUp(q.x, q.y);
    EXPECT_EQ(host_.regraded, (std::vector<std::uint16_t>{0}));
    // No link points matched: no points changed.
    EXPECT_EQ(host_.pointChanges, 0);
}

TEST_F(FieldEditingTest, DeletingSelectedLinksTakesTheirLinkPointsOnly)
{
    Square();
    const std::int32_t id = field_->GetLinkId(0);
    AddPoint(1, 50, 11, "$link" + std::to_string(id));
    AddPoint(2, 50, 12, "$link" + std::to_string(id) + "2");
    AddPoint(3, 50, 13, "$link points");
    field_->m_selectedLinks = {0};
    prompt_->Script(platform::Answer::Ok);
    tools_->OnDeleteKey();
    EXPECT_EQ(field_->GetLinkCount(), 3);
    EXPECT_EQ(Points("$link" + std::to_string(id)), 0);
    EXPECT_EQ(Points("$link" + std::to_string(id) + "2"), 1);
    EXPECT_EQ(Points("$link points"), 1);
    EXPECT_EQ(host_.pointChanges, 1);
}

TEST_F(FieldEditingTest, LinkPointsGoFromTheStringsAndLockedOnesStay)
{
    AddPoint(1, 0, 0, "$link1");
    AddPoint(2, 1, 0, "$Link1");
    AddPoint(3, 2, 0, "$link12");
    AddPoint(4, 3, 0, "$link points");
    AddPoint(5, 4, 0, "$link1", "kept");
    AddPoint(6, 5, 0, "other");
    doc_->m_points.LockLayer(doc_->m_points.FindOrAddLayer("kept"));
    auto* store = new CStringStore();
    store->SetName("edges");
    store->AddString("edge", 0, 0, 0);
    for (int p : {1, 3, 6}) store->AddVertex(p, 0);
    doc_->AddStringsToFolder(store, 0, 0);
    CStringStore* held = doc_->FindStringFolder("edges");
    ASSERT_NE(held, nullptr);

    LinkPointsResult r = DeleteLinkPoints(*doc_, 1);
    EXPECT_TRUE(r.matched);
    EXPECT_EQ(r.deleted, 2);
    EXPECT_EQ(r.locked, 1);
    EXPECT_EQ(prompt_->LastText(), "Not all points deleted - some are on locked layers");
    EXPECT_LT(doc_->m_points.FindPoint(1), 0);
    EXPECT_LT(doc_->m_points.FindPoint(2), 0);
    EXPECT_GE(doc_->m_points.FindPoint(3), 0);
    EXPECT_GE(doc_->m_points.FindPoint(5), 0);
    EXPECT_EQ(held->GetVertexCount(0), 2);

    r = DeleteAllLinkPoints(*doc_);
    EXPECT_EQ(r.deleted, 2);
    EXPECT_LT(doc_->m_points.FindPoint(3), 0);
    EXPECT_LT(doc_->m_points.FindPoint(4), 0);
    EXPECT_GE(doc_->m_points.FindPoint(6), 0);
    EXPECT_EQ(held->GetVertexCount(0), 1);

    EXPECT_FALSE(DeleteLinkPoints(*doc_, 7).matched);
}

TEST_F(FieldEditingTest, AGridIsSelectedOnItsAxisThenDraggedByItsOriginAndEscCancels)
{
    CPlanGridList list;
    CPlanGrid g;
    g.originX = 50;
    g.originY = 50;
    g.xBearing = 90;
    g.yBearing = 0;
    g.extentX = 100;
    g.extentY = 100;
    g.cellX = g.cellY = 25;
    list.Add(g);
    planviewui::CGridToolAdapter grids(list, tools_->GetConversion());
    tools_->SetGrids(&grids);
    // A press on the X axis selects the grid; a press on its origin starts the move.
    ScreenPoint p = Px(100, 50);
    tools_->OnLButtonDown(p.x, p.y);
    EXPECT_TRUE(planviewui::CGridToolAdapter::GridOf(list.GetAt(0)).m_selected);
    tools_->OnLButtonUp(p.x, p.y);
    EXPECT_EQ(host_.gridPanes, 1);
    p = Px(50, 50);
    tools_->OnLButtonDown(p.x + 3, p.y - 3);
    EXPECT_TRUE(planviewui::CGridToolAdapter::GridOf(list.GetAt(0)).m_movingOrigin);
    const ScreenPoint q = Px(60, 40);
    tools_->OnMouseMove(q.x, q.y);
    tools_->OnLButtonUp(q.x, q.y);
    EXPECT_NEAR(list.GetAt(0).originX, 60, 0.3);
    EXPECT_NEAR(list.GetAt(0).originY, 40, 0.3);
    EXPECT_FALSE(planviewui::CGridToolAdapter::GridOf(list.GetAt(0)).IsDragging());
    // Esc drops a drag under way.
    tools_->OnLButtonDown(q.x, q.y);
    ASSERT_TRUE(planviewui::CGridToolAdapter::GridOf(list.GetAt(0)).IsDragging());
    tools_->OnEscape();
    EXPECT_FALSE(planviewui::CGridToolAdapter::GridOf(list.GetAt(0)).IsDragging());
}

TEST_F(FieldEditingTest, ASectionLineDraggedByItsVertexTellsTheOtherViews)
{
    SectionLine line;
    line.X = {20, 80};
    line.Y = {20, 20};
    tools_->SetSectionLine(&line);
    ScreenPoint p = Px(80, 20);
    tools_->OnLButtonDown(p.x, p.y);
    EXPECT_EQ(line.selectedVertex, 1);
    tools_->OnLButtonDown(p.x, p.y);
    EXPECT_TRUE(line.dragging);
    const ScreenPoint q = Px(80, 60);
    tools_->OnMouseMove(q.x, q.y);
    tools_->OnLButtonUp(q.x, q.y);
    EXPECT_NEAR(line.Y[1], 60, 0.3);
    EXPECT_EQ(line.selectedVertex, -1);
    EXPECT_EQ(host_.otherViews, 1);
    // Selected by a press on it, then deleted: the other views follow again.
    const ScreenPoint mid = Px(50, 40);
    tools_->OnLButtonDown(mid.x, mid.y + 2);
    ASSERT_TRUE(line.selected);
    tools_->OnDeleteKey();
    EXPECT_TRUE(line.X.empty());
    EXPECT_EQ(host_.otherViews, 2);
}

}  // namespace
