// The job's drains as a collection: names of new drains, drains from lines,
// selection over several drains, the current drain's settings and their
// values without one, junctions of drains that meet, constraints of imported
// section lines, renaming and deleting, merging the selected drains, and a
// listed drain whose data cannot be read kept with the job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "drains/Drains.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"
#include "tests/support/TestNames.h"
#include "tests/support/DrainTestSupport.h"

namespace {

using drains::CDrain;
using drains::CDrains;
using drains::kNoValue;
using draintest::MakeDrain;
using draintest::PixelView;

// A drain along the line with a falling grade line, recalculated.
CDrain& AddRecalculated(CDrains& drains, PixelView& view, std::vector<double> x,
                        std::vector<double> y, const std::string& name, double start = 98,
                        double end = 97)
{
    // The grade line needs the plan length, so the segment lengths are summed before the drain is
    // handed over.
    auto d = MakeDrain(std::move(x), std::move(y), name);
    double length = 0;
    for (std::size_t i = 1; i < d->m_NodeX.size(); ++i)
        length += std::hypot(d->m_NodeX[i] - d->m_NodeX[i - 1], d->m_NodeY[i] - d->m_NodeY[i - 1]);
    // The two grade points span the whole drain. From x 100 to 300 the length is 200, so the
    // default heights fall from 98 to 97 and give 97.5 halfway.
    d->m_GradeChainages = {0, length};
    d->m_GradeHeights = {start, end};
    // Add takes over the drain and leaves d empty, so from here on it is reached through the
    // returned index.
    CDrain& added = drains.GetDrain(drains.Add(std::move(d)));
    added.Recalculate(view);
    return added;
}

TEST(DrainCollection, NewDrainsTakeTheFirstFreeNumberWithoutCase)
{
    PixelView view;
    CDrains drains;
    drains.Add(MakeDrain({0, 10}, {0, 0}, "drain1"));
    drains.Add(MakeDrain({0, 10}, {5, 5}, "DRAIN2"));
    drains.Add(MakeDrain({0, 10}, {9, 9}, "drain3"));
    // "DRAIN2" counts as number 2 taken, because names are compared without case. With 1, 2 and 3
    // in use the first free number is 4, and the added drain becomes the current one.
    const int index = drains.AddDrainFromPoints(view, {0, 50}, {20, 20}, 12);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(drains.m_Current, 3);
    EXPECT_EQ(drains.GetName(3), "drain4");
    EXPECT_EQ(drains.GetDrain(3).m_CorridorWidth, 12);

    // With drain1 to drain100 all taken the search for a number ends at 100. The new drain, at
    // index 100, shares the name "drain100", so code must not count on a name being unique.
    CDrains full;
    for (int n = 1; n <= 100; ++n)
        full.Add(MakeDrain({0, 10}, {0, 0}, "drain" + std::to_string(n)));
    full.AddDrainFromPoints(view, {0, 50}, {20, 20}, 12);
    EXPECT_EQ(full.GetName(100), "drain100");
}

TEST(DrainCollection, DrainsWithHeightsKeepTheirNameUnlessItSaysDrain)
{
    PixelView view;
    CDrains drains;
    drains.Add(MakeDrain({0, 10}, {0, 0}, "drain1"));
    const std::vector<double> x{0, 100}, y{0, 0}, h{99, 98};
    EXPECT_EQ(drains.GetName(drains.AddDrainWithHeights(view, "ContourBank", x, y, h)),
              "ContourBank");
    // A name containing "drain" in small letters is replaced by the next free number, here 2
    // because drain1 exists. The test for the word minds letter case, so "My Drain" on the next
    // line is kept, although the search for a free number ignores case.
    EXPECT_EQ(drains.GetName(drains.AddDrainWithHeights(view, "my drain", x, y, h)), "drain2");
    EXPECT_EQ(drains.GetName(drains.AddDrainWithHeights(view, "My Drain", x, y, h)), "My Drain");
    EXPECT_EQ(drains.m_Current, 3);
}

// A line to make a drain from, and the number of nodes that should be left after simplifying and
// merging.
struct LineCase {
    const char* name;
    std::vector<double> x, y;
    std::size_t nodes;
};

class DrainFromLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(DrainFromLine, IsSimplifiedAndNearNodesMerged)
{
    PixelView view;
    CDrains drains;
    const int index = drains.AddDrainFromPoints(view, GetParam().x, GetParam().y, 10);
    const CDrain& d = drains.GetDrain(index);
    EXPECT_EQ(d.m_NodeX.size(), GetParam().nodes);
    // The selection flags run parallel to the nodes and must shrink with them.
    EXPECT_EQ(d.m_NodeSelected.size(), GetParam().nodes);
    // The end of the line survives every reduction. When two nodes merge it is the later one that
    // stays: {0, 0.004} leaves the single node 0.004.
    EXPECT_EQ(d.m_NodeX.back(), GetParam().x.back());
    EXPECT_EQ(d.m_NodeY.back(), GetParam().y.back());
}

// The cases bracket the simplifying tolerance: a middle point 1.5 off the straight line is kept
// and one 0.9 off is dropped. The single point shows that a line too short to simplify passes
// through unchanged.
INSTANTIATE_TEST_SUITE_P(Lines, DrainFromLine,
                         ::testing::Values(LineCase{"three in line", {0, 10, 20}, {0, 0, 0}, 2},
                                           LineCase{"middle 1.5 off", {0, 10, 20}, {0, 1.5, 0}, 3},
                                           LineCase{"middle 0.9 off", {0, 10, 20}, {0, 0.9, 0}, 2},
                                           LineCase{"two 0.004 apart", {0, 0.004}, {0, 0}, 1},
                                           LineCase{"one point", {5}, {5}, 1}),
                         [](const auto& info) {
                             return testnames::CaseName(info.index, info.param.name);
                         });

TEST(DrainCollection, DrainWithAProfileHasTheHeightsAtThePlanDistances)
{
    PixelView view;
    CDrains drains;
    // Chainages are summed along the plan: 30 east, then 40 north, gives 0, 30 and 70. Each height
    // stays paired with the chainage of its own point.
    const int index = drains.AddDrainWithProfile(view, {0, 30, 30}, {0, 0, 40}, {99, 98.5, 98}, 20);
    const CDrain& d = drains.GetDrain(index);
    EXPECT_EQ(d.m_Name, "drain1");
    EXPECT_EQ(d.m_GradeChainages, (std::vector<double>{0, 30, 70}));
    EXPECT_EQ(d.m_GradeHeights, (std::vector<double>{99, 98.5, 98}));
    EXPECT_EQ(d.m_CorridorWidth, 20);
    // The surface profile is already there, so the call has recalculated the drain and the caller
    // need not do so.
    EXPECT_FALSE(d.m_SurfaceChainages.empty());
}

TEST(DrainCollection, OneClickOnOverlappingDrainsMakesTheLaterCurrent)
{
    PixelView view;
    CDrains drains;
    // Drains a and b share the stretch from x 150 to 250 on y = 100, so a click at x = 200 hits
    // both. Drain c lies far away and shows what happens to a selection the click does not touch.
    AddRecalculated(drains, view, {100, 300}, {100, 100}, "a");
    AddRecalculated(drains, view, {150, 250}, {100, 100}, "b");
    AddRecalculated(drains, view, {100, 300}, {300, 300}, "c");
    drains.GetDrain(2).m_Selected = 1;
    // With false as the last argument the click replaces the selection: c is cleared, and a is
    // cleared as well although it was hit, which leaves only b.
    ASSERT_TRUE(drains.SelectAt(view, 200, 102, false));
    EXPECT_EQ(drains.m_Current, 1);
    EXPECT_EQ(drains.GetDrain(0).m_Selected, 0);
    EXPECT_EQ(drains.GetDrain(1).m_Selected, 1);
    EXPECT_EQ(drains.GetDrain(2).m_Selected, 0);

    drains.GetDrain(2).m_Selected = 1;
    // With true the click adds to the selection, so c keeps its flag and a gains one.
    ASSERT_TRUE(drains.SelectAt(view, 200, 98, true));
    EXPECT_EQ(drains.GetDrain(0).m_Selected, 1);
    EXPECT_EQ(drains.GetDrain(2).m_Selected, 1);
    // A miss changes nothing.
    EXPECT_FALSE(drains.SelectAt(view, 200, 200, false));
    EXPECT_EQ(drains.m_Current, 1);
    EXPECT_EQ(drains.GetDrain(2).m_Selected, 1);
    EXPECT_TRUE(drains.IsCurrentSelected());
    // All three drains are selected by now, and the call returns that number.
    EXPECT_EQ(drains.ClearSelection(), 3);
    EXPECT_FALSE(drains.IsCurrentSelected());
}

// Each getter has a fixed answer for the case of no current drain, so callers may ask without
// checking first. Heights answer kNoValue, because 0 could be a real height, and setters change
// nothing and return 0 or false.
TEST(DrainCollection, WithoutACurrentDrainTheSettingsHaveTheirNeutralValues)
{
    PixelView view;
    CDrains drains;
    EXPECT_EQ(drains.GetCurrentName(), "");
    EXPECT_FALSE(drains.IsDisplayed());
    EXPECT_EQ(drains.GetCorridorWidth(), 0);
    EXPECT_EQ(drains.GetMinContourInterval(), 0.1);
    EXPECT_EQ(drains.GetMaxContourInterval(), 1.0);
    EXPECT_EQ(drains.GetStartChainage(), 0);
    EXPECT_TRUE(drains.GetIncludeInAllWay());
    EXPECT_EQ(drains.GetCutFillRatio(), kNoValue);
    EXPECT_EQ(drains.GetNodeXs(), nullptr);
    EXPECT_EQ(drains.GetDesignHeights(), nullptr);
    EXPECT_EQ(drains.GetNaturalHeightAt(5), kNoValue);
    double x = 0, y = 0;
    EXPECT_FALSE(drains.GetPointAtChainage(5, x, y));
    EXPECT_EQ(drains.SetLeftTable(2, {1, 2}, {3, 4}, {"a", "b"}), 0);
    CDrain::Constraints c;
    EXPECT_FALSE(drains.GetDesignConstraints(c));
    EXPECT_FALSE(drains.SetDesignConstraints(c));
    EXPECT_EQ(drains.UpdateCurrent(view), 0);
    EXPECT_EQ(drains.ShowVolumes(view), 0);
    std::vector<double> a, b;
    drains.GetJunctionHeights(a, b);
    EXPECT_TRUE(a.empty());
    // A current index past the list is no current drain.
    drains.Add(MakeDrain({0, 10}, {0, 0}, "d"));
    // The list holds one drain, so 0 is the only valid index. The width set below must not reach
    // drain 0, which keeps the width of a newly constructed drain.
    drains.m_Current = 1;
    EXPECT_FALSE(drains.HasCurrent());
    drains.SetCorridorWidth(40);
    EXPECT_EQ(drains.GetDrain(0).m_CorridorWidth, CDrain().m_CorridorWidth);
}

TEST(DrainCollection, SideTablesAreReplacedByTheFirstRows)
{
    CDrains drains;
    drains.Add(MakeDrain({0, 10}, {0, 0}, "d"));
    // The first argument limits how many rows are taken: of three rows two are stored, the third
    // is dropped, and the number stored is returned.
    EXPECT_EQ(drains.SetLeftTable(2, {1, 2, 3}, {0.5, 0.25, 0}, {"a", "b", "c"}), 2);
    const CDrain& d = drains.GetDrain(0);
    EXPECT_EQ(d.m_LeftTableOffsets, (std::vector<double>{1, 2}));
    EXPECT_EQ(d.m_LeftTableHeights, (std::vector<double>{0.5, 0.25}));
    EXPECT_EQ(d.m_LeftTableCodes, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(drains.SetRightTable(1, {4}, {1}, {"r"}), 1);
    EXPECT_EQ(d.m_RightTableOffsets, (std::vector<double>{4}));
    // A count of 0 empties the offsets, heights and codes of the left side together. The right
    // table is separate and keeps its row.
    EXPECT_EQ(drains.SetLeftTable(0, {}, {}, {}), 0);
    EXPECT_TRUE(d.m_LeftTableOffsets.empty());
    EXPECT_TRUE(d.m_LeftTableCodes.empty());
    EXPECT_EQ(d.m_RightTableCodes, (std::vector<std::string>{"r"}));
}

TEST(DrainCollection, JunctionsAreWhereOtherDrainsPassWithinFiftyOfTheEnds)
{
    PixelView view;
    CDrains drains;
    // The current drain runs 200 east; one drain crosses 30 beyond its end,
    // one 20 before its start, one 60 beyond its end.
    AddRecalculated(drains, view, {100, 300}, {100, 100}, "current");
    // Each of these drains runs from y = 200 to 0 or the reverse, so it meets the line y = 100 at
    // its own midpoint, where its height is the mean of its two ends.
    AddRecalculated(drains, view, {330, 330}, {0, 200}, "beyond", 97.0, 96.0);
    AddRecalculated(drains, view, {80, 80}, {200, 0}, "before", 99.0, 98.0);
    AddRecalculated(drains, view, {360, 360}, {0, 200}, "far", 95.0, 94.0);
    drains.m_Current = 0;
    std::vector<double> chainages, heights;
    // Chainages are measured from the start of the current drain along its extended line: x = 330
    // gives 330 - 100 = 230, and x = 80 gives -20. The heights are (97 + 96) / 2 = 96.5 and (99 +
    // 98) / 2 = 98.5. The drain at x = 360 is 60 beyond the end, over the limit of 50, and is left
    // out.
    drains.GetJunctionHeights(chainages, heights);
    ASSERT_EQ(chainages.size(), 2u);
    EXPECT_NEAR(chainages[0], 230, 1e-9);
    EXPECT_NEAR(heights[0], 96.5, 1e-6);
    EXPECT_NEAR(chainages[1], -20, 1e-9);
    EXPECT_NEAR(heights[1], 98.5, 1e-6);
    // The first drain whose surface holds the point gives the design height.
    EXPECT_NEAR(drains.GetDesignHeightAt(330, 100), 96.5, 1e-6);
    // This point is halfway along the current drain, between 98 and 97. The point below lies on no
    // drain's surface and so has no value.
    EXPECT_NEAR(drains.GetDesignHeightAt(200, 100), 97.5, 1e-6);
    EXPECT_EQ(drains.GetDesignHeightAt(200, 250), kNoValue);
}

TEST(DrainCollection, ImportedSectionLineSetsTheConstraintsOfTheFirstDrainOfItsId)
{
    // The ground rises with x, so the height found tells which end was taken as the outlet: 101 at
    // x = 100, but 103 at x = 300.
    PixelView view([](double x, double) { return 100.0 + 0.01 * x; });
    CDrains drains;
    drains.Add(MakeDrain({100, 300}, {100, 100}, "a"));
    drains.Add(MakeDrain({100, 300}, {200, 200}, "b"));
    drains.Add(MakeDrain({100, 300}, {300, 300}, "c"));
    drains.GetDrain(1).m_SectionLineId = "L7";
    drains.GetDrain(2).m_SectionLineId = "L7";
    // After the id come the minimum grade, the minimum, maximum and ideal depths, and the depth of
    // the outlet below the ground.
    drains.SetConstraintsById(view, "L7", -0.1, 0.3, 1.5, 0.6, 0.5);
    const CDrain::Constraints c = drains.GetDrain(1).GetConstraints();
    // The surface type and the design distance do not come from the arguments; the import sets
    // them to fixed values.
    EXPECT_EQ(c.profileSurfaceType, 1);
    EXPECT_EQ(c.designDist, 20.0);
    EXPECT_TRUE(c.useMinDepth);
    EXPECT_EQ(c.minDepth, 0.3);
    EXPECT_EQ(c.idealDepth, 0.6);
    EXPECT_TRUE(c.useMaxDepth);
    EXPECT_EQ(c.maxDepth, 1.5);
    EXPECT_TRUE(c.useMinGrade);
    EXPECT_EQ(c.minGrade, -0.1);
    EXPECT_FALSE(c.useMaxGrade);
    EXPECT_TRUE(c.useMinHeight);
    // The ground at the first node, 100 + 0.01 * 100 = 101, less the outlet depth of 0.5 gives
    // 100.5. The outlet is therefore the drain's first node.
    EXPECT_NEAR(c.minHeight, 101.0 - 0.5, 1e-9);
    EXPECT_FALSE(c.useSmooth);
    // Only the first drain of the id; an id no drain has changes nothing.
    EXPECT_EQ(drains.GetDrain(2).GetConstraints().designDist, CDrain::Constraints().designDist);
    // Ids are compared with case, unlike drain names, so "l7" finds no drain and the grade stays
    // at -0.1.
    drains.SetConstraintsById(view, "l7", -0.2, 0, 0, 0, 0);
    EXPECT_EQ(drains.GetDrain(1).GetConstraints().minGrade, -0.1);

    // Without ground at the outlet there is no outlet height (not 0).
    PixelView bare(draintest::NoGround);
    // The same import on a view without ground must also switch off the minimum height that the
    // first import had set.
    drains.SetConstraintsById(bare, "L7", -0.1, 0.3, 1.5, 0.6, 0.5);
    EXPECT_FALSE(drains.GetDrain(1).GetConstraints().useMinHeight);
}

TEST(DrainCollection, RenamingALockedDrainIsRefused)
{
    platform::ScopedPrompt prompt;
    CDrains drains;
    drains.Add(MakeDrain({0, 10}, {0, 0}, "a"));
    drains.Add(MakeDrain({0, 10}, {5, 5}, "b"));
    drains.GetDrain(1).m_Locked = 1;
    EXPECT_TRUE(drains.RenameDrain(0, "main"));
    EXPECT_EQ(drains.GetName(0), "main");
    EXPECT_TRUE(drains.SetDrainId(0, "L1"));
    EXPECT_EQ(drains.GetDrain(0).m_SectionLineId, "L1");
    // Both refusals return false, leave the drain as it was and show the message once each, which
    // makes the two messages counted below.
    EXPECT_FALSE(drains.RenameDrain(1, "other"));
    EXPECT_FALSE(drains.SetDrainId(1, "L2"));
    EXPECT_EQ(drains.GetName(1), "b");
    EXPECT_EQ(prompt->MessageCount(), 2u);
    EXPECT_TRUE(prompt->Saw("This drain is locked. Unmerge from job and try again."));
    // An index past the list is refused too, and IsLocked answers false for it.
    EXPECT_FALSE(drains.RenameDrain(2, "x"));
    std::vector<std::string> names;
    EXPECT_TRUE(drains.GetNames(names));
    EXPECT_EQ(names, (std::vector<std::string>{"main", "b"}));
    EXPECT_TRUE(drains.IsLocked(1));
    EXPECT_FALSE(drains.IsLocked(2));
}

// The drains and the storage are looked up through m_doc at each call, so the helpers still work
// after a test has closed and reopened the job. A reference kept from before the reopening would
// not.
class DrainCollectionJobTest : public draintest::DrainJobTest {
protected:
    CDrains& Drains() { return *drains::GetDrains(*m_doc); }
    platform::Storage& Job() { return *m_doc->GetJobStorage(); }
};

TEST_F(DrainCollectionJobTest, DeletingByNameOrTheCurrentDrain)
{
    for (const char* name : {"a", "b", "c"}) Drains().Add(MakeDrain({0, 10}, {0, 0}, name));
    // The drains get their streams in the job file only at a save, so without this there would be
    // nothing for the deletion to remove.
    ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
    ASSERT_TRUE(Job().HasElement("b"));
    Drains().m_Current = 2;
    // The name is matched without case, and the drain leaves both the list and the storage.
    EXPECT_TRUE(Drains().DeleteByName(Job(), "B", false));
    EXPECT_FALSE(Job().HasElement("b"));
    EXPECT_EQ(Drains().GetCount(), 2);
    EXPECT_EQ(Drains().m_Current, 2);  // left as it was: past the list
    EXPECT_FALSE(Drains().HasCurrent());
    // Deleting a name that no drain has counts as success and changes nothing, whereas an index
    // past the list returns false.
    EXPECT_TRUE(Drains().DeleteByName(Job(), "nobody", false));
    EXPECT_EQ(Drains().GetCount(), 2);
    EXPECT_FALSE(Drains().DeleteDrain(Job(), 2, false));

    // The last of the two drains is current. Deleting it moves the current index back to 0, so
    // that a drain remains current until the list is empty.
    Drains().m_Current = 1;
    EXPECT_TRUE(Drains().DeleteCurrent(Job(), false));
    EXPECT_EQ(Drains().m_Current, 0);
    EXPECT_EQ(Drains().GetCurrentName(), "a");
    EXPECT_TRUE(Drains().DeleteCurrent(Job(), false));
    EXPECT_EQ(Drains().GetCount(), 0);
    EXPECT_FALSE(Drains().HasCurrent());
    EXPECT_FALSE(Drains().DeleteCurrent(Job(), false));
}

TEST_F(DrainCollectionJobTest, MergingTheSelectedDrainsMergesTheCurrentOneToo)
{
    Field(0, 0, 20, 10);
    drains::CDrainView view(m_doc.get());
    for (double y : {40.0, 100.0, 160.0}) {
        auto d = MakeDrain({30, 170}, {y, y}, "d" + std::to_string(static_cast<int>(y)));
        d->m_CorridorWidth = 20;
        d->m_GradeChainages = {0, 140};
        d->m_GradeHeights = {98.5, 98.0};
        Drains().Add(std::move(d));
    }
    Drains().RecalculateAll(view);
    // Drain 0 is selected but not current, drain 1 is current but not selected, and drain 2 is
    // neither. The first two must be merged and the third left alone.
    Drains().GetDrain(0).m_Selected = 1;
    Drains().m_Current = 1;
    EXPECT_TRUE(Drains().MergeSelected(view, true, true));
    EXPECT_TRUE(Drains().IsLocked(0));
    EXPECT_TRUE(Drains().IsLocked(1));
    EXPECT_FALSE(Drains().IsLocked(2));
    EXPECT_EQ(Drains().m_Current, 1);
    const auto merged = drains::MergedDrainPoints(*m_doc);
    EXPECT_GT(std::count(merged.begin(), merged.end(), true), 0);
    // Unmerging works on the current drain only, so drain 0 stays locked though both were merged
    // by one call.
    EXPECT_TRUE(Drains().UnmergeCurrent(view, true));
    EXPECT_FALSE(Drains().IsLocked(1));
    EXPECT_TRUE(Drains().IsLocked(0));
}

TEST_F(DrainCollectionJobTest, ListedDrainWhoseDataCannotBeReadIsToldAndKept)
{
    Drains().Add(MakeDrain({0, 10}, {0, 0}, "good"));
    Drains().Add(MakeDrain({0, 10}, {5, 5}, "odd"));
    ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
    // The document is closed first, because the test opens the job file itself to change it.
    m_doc.reset();
    {
        // The job file holds a folder where the drain's data should be.
        auto job = platform::Storage::OpenFile(m_job);
        ASSERT_TRUE(job);
        // The stream has to go before a folder can be created under the same name.
        ASSERT_EQ(job->DestroyElement("odd"), platform::StorageError::None);
        auto folder = job->CreateStorage("odd");
        ASSERT_TRUE(folder);
        jobtest::PutStream(*folder, "inside", {1, 2, 3});
        folder.handle.reset();
        ASSERT_EQ(job->Commit(), platform::StorageError::None);
    }
    // Clearing the prompt makes sure that a message found below comes from this opening of the
    // job.
    m_prompt->Clear();
    m_doc = Open(m_job);
    ASSERT_TRUE(m_doc);
    ASSERT_EQ(Drains().GetCount(), 1);
    EXPECT_TRUE(m_prompt->Saw("These drains could not be read from the job: odd"));
    // Kept at a save the user does not agree to replace it at.
    m_prompt->Script(platform::Answer::No);
    // The changed width proves that answering No does not stop the save: it is read back as 7,
    // while "odd" stays listed and is reported again.
    Drains().GetDrain(0).m_CorridorWidth = 7;
    ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
    m_doc.reset();
    m_prompt->Clear();
    m_doc = Open(m_job);
    ASSERT_EQ(Drains().GetCount(), 1);
    EXPECT_EQ(Drains().GetDrain(0).m_CorridorWidth, 7);
    EXPECT_TRUE(m_prompt->Saw("These drains could not be read from the job: odd"));
    ASSERT_TRUE(Job().HasElement("odd"));
    // Agreeing drops it from the list; the folder is not the drains' to delete.
    m_prompt->Script(platform::Answer::Yes);
    ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
    m_doc.reset();
    m_prompt->Clear();
    m_doc = Open(m_job);
    // Only "good" is left in the list, so this opening has nothing to report.
    EXPECT_EQ(Drains().GetCount(), 1);
    EXPECT_FALSE(m_prompt->Saw("could not be read"));
}

}  // namespace
