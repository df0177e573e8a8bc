// Merging a drain into the job and taking it out again: the points, marks,
// breaklines and surfaces a merge makes, a second merge refused, and an
// unmerge that leaves the job's data as it was before the merge.
#include <gtest/gtest.h>

#include <map>

#include "core/AttributeTable.h"
#include "core/StringStore.h"
#include "drains/Drains.h"
#include "surface/FormTri.h"
#include "surface/SurfaceServices.h"
#include "tests/support/DrainTestSupport.h"

namespace {

using drains::CDrain;
using draintest::MakeDrain;
using Bytes = std::vector<std::uint8_t>;

class DrainMergeTest : public draintest::DrainJobTest {
protected:
    void SetUp() override
    {
        DrainJobTest::SetUp();
        Field(0, 0, 20, 10);
        auto d = MakeDrain({50, 50, 150}, {20, 120, 170}, "ditch");
        d->m_CorridorWidth = 30;
        d->m_GradeChainages = {0, 220};
        d->m_GradeHeights = {98.5, 96.0};
        drains::GetDrains(*m_doc)->Add(std::move(d));
        m_view = std::make_unique<drains::CDrainView>(m_doc.get());
        Drain().Recalculate(*m_view);
        ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
        m_prompt->Clear();
    }
    void TearDown() override
    {
        m_view.reset();
        DrainJobTest::TearDown();
    }
    CDrain& Drain() { return drains::GetDrains(*m_doc)->GetDrain(0); }
    void SaveAndReopen()
    {
        ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
        m_view.reset();
        m_doc.reset();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        m_view = std::make_unique<drains::CDrainView>(m_doc.get());
    }
    // Every stream of the job file but the drains' own and the layers (the
    // merge's layer "$drain" stays), by path.
    std::map<std::string, Bytes> JobStreams()
    {
        std::map<std::string, Bytes> streams;
        auto root = platform::Storage::OpenFile(m_job + ".copy", platform::OpenMode::ReadOnly);
        std::function<void(platform::Storage&, const std::string&)> walk =
            [&](platform::Storage& s, const std::string& path) {
                for (const auto& e : s.Enumerate()) {
                    if (e.kind == platform::ElementKind::Storage) {
                        if (auto child = s.OpenStorage(e.name)) walk(*child, path + e.name + "/");
                    } else if (path != "" || (e.name != "drains" && e.name != "ditch" &&
                                              e.name != "layers" && e.name != "layers_new")) {
                        streams[path + e.name] = jobtest::StreamBytes(s, e.name);
                    }
                }
            };
        if (root) walk(*root, "");
        return streams;
    }
    std::map<std::string, Bytes> Snapshot()
    {
        m_view.reset();
        m_doc.reset();
        std::filesystem::copy_file(m_job, m_job + ".copy",
                                   std::filesystem::copy_options::overwrite_existing);
        auto streams = JobStreams();
        m_doc = Open(m_job);
        m_view = std::make_unique<drains::CDrainView>(m_doc.get());
        return streams;
    }
    std::unique_ptr<drains::CDrainView> m_view;
};

TEST_F(DrainMergeTest, MergeAddsTheSectionsAndUnmergeTakesOutExactlyThat)
{
    const auto before = Snapshot();
    ASSERT_TRUE(before.count("database"));
    const std::int32_t points = m_doc->m_points.GetCount();

    ASSERT_TRUE(Drain().MergeIntoJob(*m_view, true, false));
    EXPECT_EQ(Drain().m_Locked, 1);
    CPointDatabase& db = m_doc->m_points;
    EXPECT_GT(db.GetCount(), points);
    // The added points: numbered from the next thousand, on "$drain", coded
    // by their line.
    const std::int32_t first = db.FindPoint(1000);
    ASSERT_GE(first, 0);
    EXPECT_EQ(db.GetCode(first), "drain_lcl");
    EXPECT_EQ(db.GetDescription(first), "ditch");
    CAttributeTable& attributes = m_doc->m_attributes;
    const int marks = attributes.FindColumn("NonContourable");
    ASSERT_GE(marks, 0);
    EXPECT_EQ(attributes.GetInt(first, marks), 1);
    // Points of the job inside the drain are marked 6.
    int inside = 0;
    for (std::int32_t r = 0; r < points; ++r) inside += attributes.GetInt(r, marks) == 6;
    EXPECT_GT(inside, 0);
    // Breaklines in "discon2", copied to "discon3".
    CStringStore* discon2 = m_doc->FindStringFolder("discon2");
    CStringStore* discon3 = m_doc->FindStringFolder("discon3");
    ASSERT_TRUE(discon2 && discon3);
    EXPECT_EQ(discon2->GetStringName(0), "ditch_lcl");
    EXPECT_EQ(discon3->GetStringCount(), discon2->GetStringCount());
    // The design surface carries the drain's heights inside its outline.
    CSurfaceServices surfaces(*m_doc);
    ASSERT_GE(surfaces.SelectDesignSurface(1), 0);
    FormTri& model = *surface::GetWorkingModel(*m_doc);
    for (auto [x, y] : {std::pair{51.0, 60.0}, std::pair{49.0, 100.0}, std::pair{100.0, 145.5}}) {
        const double drain = Drain().HeightAt(x, y);
        ASSERT_LT(std::fabs(drain), 1e10) << x << "," << y;
        EXPECT_NEAR(model.HeightAt(x, y), drain, 2e-3) << x << "," << y;
    }
    // A second merge is refused and adds nothing.
    const std::int32_t merged = db.GetCount();
    m_prompt->Clear();
    EXPECT_FALSE(Drain().MergeIntoJob(*m_view, true, false));
    EXPECT_EQ(db.GetCount(), merged);
    EXPECT_TRUE(m_prompt->Saw("It is locked"));

    // Saved and opened again, the merged drain is unmerged.
    SaveAndReopen();
    ASSERT_EQ(Drain().m_Locked, 1);
    ASSERT_TRUE(Drain().Unmerge(*m_view, false));
    EXPECT_EQ(Drain().m_Locked, 0);
    ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
    const auto after = Snapshot();
    for (const auto& [name, bytes] : before) {
        ASSERT_TRUE(after.count(name)) << name;
        EXPECT_TRUE(after.at(name) == bytes)
            << name << " differs: " << bytes.size() << " bytes before, " << after.at(name).size()
            << " after";
    }
    for (const auto& [name, bytes] : after) EXPECT_TRUE(before.count(name)) << name << " is new";
}

// A point of the user's own with a drain's code and the drain's name, inside
// the drain, is marked by the merge but not taken out by the unmerge.
TEST_F(DrainMergeTest, UnmergeLeavesTheUsersOwnPoints)
{
    m_doc->AddPoint("0", 900, 60, 60, 100.f, "drain_lcl", "ditch", 0, 1e15f, 1e15f, 1e15f, 0, 0,
                    true);
    ASSERT_TRUE(Drain().MergeIntoJob(*m_view, true, true));
    ASSERT_TRUE(Drain().Unmerge(*m_view, true));
    EXPECT_GE(m_doc->m_points.FindPoint(900), 0);
    EXPECT_LT(m_doc->m_points.FindPoint(1000), 0);
}

}  // namespace
