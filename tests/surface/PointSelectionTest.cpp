// Choosing a surface's points: kinds, marks, ranges, selections and the
// minimum distance, and the message when too few remain.
#include "tests/support/SurfaceTestJob.h"

namespace {

// The model is bound before a test adds its points, so each test must add them and call Index
// before it selects.
class FormTriSelectionTest : public SurfaceTestJob {
protected:
    void SetUp() override
    {
        SurfaceTestJob::SetUp();
        Bind(m_model);
    }

    // Returns the chosen numbers in ascending order, so a test need not know the order of the work
    // points. The list is also empty when ReadPoints fails because too few points remain, so empty
    // does not mean that every point was rejected.
    std::vector<int> Selected(FormSurfaceParams s)
    {
        std::vector<int> numbers;
        if (m_model.ReadPoints(0, s))
            for (int i = 0; i < m_model.GetWorkPointCount(); ++i)
                numbers.push_back(m_model.GetWorkNumber(i));
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

    FormTri m_model;
};

}  // namespace

// Point 3 is off point 4 by 0.0009 in each direction, about 0.00127 along the diagonal. A round
// window of 0.001 would keep both, a square one does not. Point 4 survives although it was added
// later, so the earlier record does not win.
TEST_F(FormTriSelectionTest, MinimumDistanceIsASquareWindow)
{
    Add(1, 0, 0);
    Add(2, 0.0005, 0);       // 0.0005 from point 1: dropped
    Add(3, 5.0009, 5.0009);  // inside the square of point 4
    Add(4, 5, 5);
    Add(5, 10, 0);
    Add(6, 0, 10);
    Index();
    EXPECT_EQ(Selected(Everything()), (std::vector<int>{1, 4, 5, 6}));
}

TEST_F(FormTriSelectionTest, HeightsByKind)
{
    m_attributes.AddColumn("NonContourable", CAttributeTable::kInteger);
    // number, x, height, design height, flags, NonContourable
    struct P {
        int n;
        float h, dh;
        std::uint8_t flags;
        int nc;
    };
    // 1e15 stands for a height that is not there. The flag bits and the NonContourable bits each
    // bar a point from certain kinds, so one table serves all the selections below.
    const P pts[] = {
        {1, 1.0f, 2.0f, 0, 0},      // both
        {2, 1.0f, 1e15f, 0, 0},     // natural only
        {3, 1e15f, 2.0f, 0, 0},     // design only
        {4, 1.0f, 2.0f, 0x02, 0},   // out of natural
        {5, 1.0f, 2.0f, 0x04, 0},   // out of design
        {6, 1.0f, 1e15f, 0x08, 0},  // out of combined when only natural
        {7, 1.0f, 2.0f, 0, 1},      // NonContourable bit 1: out of natural
        {8, 1.0f, 2.0f, 0, 2},      // bit 2: out of design
        {9, 1.0f, 2.0f, 0, 4},      // bit 4: out of difference
        {10, 1.0f, 2.0f, 0x10, 0}   // out of everything
    };
    for (const P& p : pts) {
        // The number is also the x coordinate, which keeps the points a unit apart and out of
        // reach of the minimum distance.
        int r = Add(p.n, p.n * 1.0, 0, p.h, p.dh, "", p.flags);
        m_attributes.SetInt(r, 0, p.nc);
    }
    Index();
    // Kind 0 is natural: 3 has no natural height, while 4, 7 and 10 are barred. Kind 3 must choose
    // the same points.
    EXPECT_EQ(Selected(Everything(0)), (std::vector<int>{1, 2, 5, 6, 8, 9}));
    EXPECT_EQ(Selected(Everything(3)), (std::vector<int>{1, 2, 5, 6, 8, 9}));
    EXPECT_EQ(Selected(Everything(1)), (std::vector<int>{1, 3, 4, 7, 9}));
    // Combined accepts either height, so 2 and 3 both pass. 6 also has a natural height but its
    // 0x08 bars it.
    EXPECT_EQ(Selected(Everything(2)), (std::vector<int>{1, 2, 3, 4, 5, 7, 8, 9}));
    // Difference needs both heights, which loses 2, 3 and 6. The marks against natural or design
    // alone do not count here, so 4, 5, 7 and 8 stay.
    EXPECT_EQ(Selected(Everything(4)), (std::vector<int>{1, 4, 5, 7, 8}));
}

TEST_F(FormTriSelectionTest, CombinedHeightChoice)
{
    Add(1, 0, 0, 0.0f, 5.0f);  // natural 0.0 counts as missing: design 5
    Add(2, 1, 0, 5.0f, 0.0f);  // design 0.0 counts as missing: natural 5
    Add(3, 2, 0, 3.0f, 4.0f);  // both: design
    Index();
    FormSurfaceParams s = Everything(2);
    // Point 3 shows which height is taken: its design 4.0 is within 3.5 to 5.0, its natural 3.0 is
    // not. Points 1 and 2 lie exactly on the maximum, so that limit is inclusive.
    s.minHeight = 3.5;
    s.maxHeight = 5.0;
    EXPECT_EQ(Selected(s), (std::vector<int>{1, 2, 3}));
    // Points 1 and 2 still pass at 5.0, but two points can't form a triangle, so ReadPoints fails
    // and the list is empty.
    s.minHeight = 4.5;
    std::vector<int> none = Selected(s);
    EXPECT_TRUE(none.empty());
}

// The one rejected point yields two reasons, since its mark also leaves it without a usable
// height. A reason that did not occur, such as deletion, is not listed.
TEST_F(FormTriSelectionTest, NonContourablePointIsToldTwice)
{
    Add(1, 0, 0, 1.0f, 1e15f, "", 0x10);
    Add(2, 1, 0);
    Index();
    FormSurfaceParams s = Everything(0);
    EXPECT_EQ(m_model.ReadPoints(0, s), 0);
    std::string text = m_prompt->LastText();
    // rfind with position 0 can match at the very start or not at all, so a result of 0 means that
    // the text begins this way.
    EXPECT_EQ(text.rfind("1 points selected for triangulation\nThis is not enough to form triangles"
                         "\n\nPoints were rejected because:-",
                         0),
              0u);
    EXPECT_NE(text.find("\n* they were marked as non-contourable"), std::string::npos);
    EXPECT_NE(
        text.find("\n* their heights are not in range specified OR are null OR wrong surface"),
        std::string::npos);
    EXPECT_EQ(text.find("deleted"), std::string::npos);
}

// The records come as area, code, deleted, but the message lists deleted, area, code. Its order is
// fixed and does not follow the points.
TEST_F(FormTriSelectionTest, RejectionReasonsInTheirOrder)
{
    Add(1, 0, 0);
    Add(2, 1000, 0);                    // outside the extents
    Add(3, 1, 0, 1.0f, 1e15f, "TREE");  // code not selected
    Add(4, 2, 0);
    m_points.DeletePoint(4, false);
    Index();
    FormSurfaceParams s = Everything(0);
    s.maxEast = 100;
    s.codeRanges.push_back({"A", "B", 1});
    EXPECT_EQ(m_model.ReadPoints(0, s), 0);
    std::string text = m_prompt->LastText();
    std::size_t d = text.find("deleted"), a = text.find("Surface Area"),
                c = text.find("code ranges");
    // npos is the largest size_t, so without these checks a missing last reason would still pass
    // as coming later.
    ASSERT_NE(d, std::string::npos);
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(c, std::string::npos);
    EXPECT_LT(d, a);
    EXPECT_LT(a, c);
}

// A range is from, to and a status, 1 to include and 0 to exclude. 155 lies in 100 to 200 but also
// in 150 to 160, and the exclusion wins. Once there is an including range, a point in none of
// them, such as 300, is refused.
TEST_F(FormTriSelectionTest, PointRangesIncludeThenExclude)
{
    Add(120, 0, 0);
    Add(155, 1, 0);
    Add(300, 2, 0);
    Index();
    FormSurfaceParams s = Everything();
    s.pointRanges = {{100, 200, 1}, {150, 160, 0}};
    // Each call sets all three, so they start without values. They tell whether the point range,
    // code or layer rule refused the point, and pr is false again after 120 is accepted.
    bool pr, cr, lr;
    EXPECT_FALSE(m_model.IsPointSelected(155, s, pr, cr, lr));
    EXPECT_TRUE(pr);
    EXPECT_TRUE(m_model.IsPointSelected(120, s, pr, cr, lr));
    EXPECT_FALSE(pr);
    EXPECT_FALSE(m_model.IsPointSelected(300, s, pr, cr, lr));
    // With just an excluding range, everything outside it is admitted, 300 included.
    s.pointRanges = {{150, 160, 0}};
    EXPECT_TRUE(m_model.IsPointSelected(120, s, pr, cr, lr));
    EXPECT_TRUE(m_model.IsPointSelected(300, s, pr, cr, lr));
    EXPECT_FALSE(m_model.IsPointSelected(155, s, pr, cr, lr));
    // A number not in the database fails without a reason.
    EXPECT_FALSE(m_model.IsPointSelected(999, s, pr, cr, lr));
    EXPECT_FALSE(pr || cr || lr);
}

TEST_F(FormTriSelectionTest, CodeAndLayerSelections)
{
    Add(1, 0, 0, 1.0f, 1e15f, "P2", 0, "GROUND");
    Add(2, 1, 0, 1.0f, 1e15f, "P10", 0, "GROUND");
    Add(3, 2, 0, 1.0f, 1e15f, "P30", 0, "FENCE");
    Index();
    FormSurfaceParams s = Everything();
    s.codeRanges = {{"P1", "P20", 1}};
    bool pr, cr, lr;
    EXPECT_TRUE(m_model.IsPointSelected(1, s, pr, cr, lr));
    EXPECT_TRUE(m_model.IsPointSelected(2, s, pr, cr, lr));  // natural order: P10 within P1..P20
    EXPECT_FALSE(m_model.IsPointSelected(3, s, pr, cr, lr));
    EXPECT_TRUE(cr);
    // Without the code ranges, the refusal below can come from the layer rule alone, which lr
    // confirms. An excluding layer leaves the other layers in.
    s.codeRanges.clear();
    s.layers = {{"FENCE", 0}};
    EXPECT_TRUE(m_model.IsPointSelected(1, s, pr, cr, lr));
    EXPECT_FALSE(m_model.IsPointSelected(3, s, pr, cr, lr));
    EXPECT_TRUE(lr);
}

// The natural height of 100 is far outside the range of 0 to 1, so points can pass by their
// PondDepth of 0.3 alone. Point 3 is given no depth and drops out.
TEST_F(FormTriSelectionTest, PondingTakesThePondDepth)
{
    m_attributes.AddColumn("PondDepth", CAttributeTable::kDouble);
    for (int i = 0; i < 4; ++i) {
        int r = Add(i + 1, i * 1.0, (i % 2) * 1.0, 100.0f);
        if (i != 2) m_attributes.SetDoubleByName(r, "PondDepth", 0.3);
    }
    Index();
    FormSurfaceParams s = Everything(5);
    s.minHeight = 0;
    s.maxHeight = 1;
    EXPECT_EQ(Selected(s), (std::vector<int>{1, 2, 4}));
}
