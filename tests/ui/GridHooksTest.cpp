/*
 * Checks how the plan view's grid list and the grading grids work together through a job's storage
 * once the list hooks are installed. One test saves a grid with edited text and cell values and
 * loads it back, then damages its stream and expects a message and the default layout. The other
 * damages the count or a grid in turn and checks that saving leaves the stored bytes alone until
 * the prompt is answered Yes. The hooks are static to CPlanGridList, so each test installs them
 * before it uses a list and clears them afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/PointDatabase.h"
#include "gridlp/GradingGrid.h"
#include "gridlp/ui/GridHooks.h"
#include "planview/PlanViewProfile.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"
#include "tests/ui/TempJobFolder.h"

TEST(GridHooks, ThePlanViewListReadsAndWritesGradingGrids)
{
    uitest::TempJobFolder tempFolder;
    ASSERT_TRUE(tempFolder.Make("gridhooks"));
    const std::string dir = tempFolder.Dir();
    {
        auto job = platform::Storage::CreateFile(dir + "/job.brj").handle;
        ASSERT_TRUE(job);
        gridlp::InstallGridListHooks();
        CPointDatabase points;

        CPlanGridList list;
        list.Add(CPlanGrid{});
        list.Add(CPlanGrid{});
        // Index 1 is the second grid; its stream is "gradinggrid1", the one damaged further down.
        gridlp::CGrid& g = gridlp::GridOf(list.GetAt(1));
        g.m_text1 = "kept";
        g.ResetCellValues();
        g.SetCellValues(0, 0, 2500, -4, 5, 1);
        list.GetAt(1).originX = 123.0;  // the entry's layout is what is saved
        list.Save(job.get());

        CPlanGridList back;
        back.Load(job.get(), points);
        ASSERT_EQ(back.GetCount(), 2);
        EXPECT_DOUBLE_EQ(back.GetAt(1).originX, 123.0);
        const gridlp::CGrid& read = gridlp::GridOf(back.GetAt(1));
        EXPECT_EQ(read.m_text1, "kept");
        double cut = 0;
        EXPECT_TRUE(read.GetCellCut(0, 0, cut));
        EXPECT_DOUBLE_EQ(cut, -4);

        // A damaged grid stream is said and the default layout takes its place.
        auto s = job->CreateStream("gradinggrid1").handle;
        const std::uint8_t bad[] = {4, 0, 0, 0, 1, 2};
        s->Write(bad, sizeof bad);
        platform::ScopedPrompt prompt;
        CPlanGridList damaged;
        damaged.Load(job.get(), points);
        // Cleared before the assertions that follow, since a failing ASSERT returns at once and
        // would leave the hooks set for the next test.
        CPlanGridList::SetHooks({}, {});
        ASSERT_EQ(damaged.GetCount(), 2);
        EXPECT_DOUBLE_EQ(damaged.GetAt(1).extentX, 300.0);
        ASSERT_NE(prompt.Scripted(), nullptr);
        EXPECT_TRUE(prompt.Scripted()->Saw("\"gradinggrid1\""));
    }
}

// Damaged grid streams and a damaged count are told, and a save without the
// user's consent leaves their bytes as they were.
TEST(GridHooks, DamagedGridsKeepTheirStoredBytesUnlessReplaced)
{
    uitest::TempJobFolder tempFolder;
    ASSERT_TRUE(tempFolder.Make("griddamage"));
    auto job = platform::Storage::CreateFile(tempFolder.Dir() + "/job.brj").handle;
    ASSERT_TRUE(job);
    gridlp::InstallGridListHooks();
    CPointDatabase points;
    {
        CPlanGridList list;
        for (int i = 0; i < 3; ++i) list.Add(CPlanGrid{});
        list.GetAt(2).originX = 77.0;
        list.Save(job.get());
    }
    auto bytesOf = [&](const std::string& name) {
        auto s = job->OpenStream(name);
        std::vector<std::uint8_t> b(s ? static_cast<std::size_t>(s->Size()) : 0);
        if (!b.empty()) {
            s->Seek(0);
            s->Read(b.data(), b.size());
        }
        return b;
    };
    // An empty vector still creates the stream but writes nothing, which is what the "grid
    // emptied" row relies on.
    auto put = [&](const std::string& name, std::vector<std::uint8_t> b) {
        auto s = job->CreateStream(name);
        if (!b.empty()) s->Write(b.data(), b.size());
    };
    const std::vector<std::uint8_t> info = bytesOf("gridinformation");
    const std::vector<std::uint8_t> grid1 = bytesOf("gradinggrid1");
    struct Variant {
        const char* name;
        const char* stream;
        std::vector<std::uint8_t> bytes;
    } variants[] = {
        {"count cut short", "gridinformation", {info.begin(), info.end() - 1}},
        {"count below zero", "gridinformation", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"grid one byte short", "gradinggrid1", {grid1.begin(), grid1.end() - 1}},
        {"grid emptied", "gradinggrid1", {}},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        // Both streams go back to their good bytes first, because the previous round ended by
        // saving over them; each round then has a single fault.
        put("gridinformation", info);
        put("gradinggrid1", grid1);
        put(v.stream, v.bytes);
        // Taken after the damage: keeping means that even the broken bytes stay as they are.
        const auto before = std::make_pair(bytesOf("gridinformation"), bytesOf("gradinggrid1"));
        const auto grid2 = bytesOf("gradinggrid2");
        platform::ScopedPrompt prompt;
        CPlanGridList list;
        list.Load(job.get(), points);
        EXPECT_TRUE(prompt.Scripted()->Saw("grading grids could not all be read"));
        list.Save(job.get());  // the question's default: keep
        EXPECT_TRUE(prompt.Scripted()->Saw("Replace their stored data"));
        EXPECT_EQ(std::make_pair(bytesOf("gridinformation"), bytesOf("gradinggrid1")), before);
        EXPECT_EQ(bytesOf("gradinggrid2"), grid2);
        // Agreed: the grids the list has are written.
        prompt.Scripted()->Script(platform::Answer::Yes);
        CPlanGridList again;
        // Loaded afresh: the first save changed nothing, so this list meets the same damage and
        // Save asks again, now with Yes waiting.
        again.Load(job.get(), points);
        again.Save(job.get());
        // The stored count now matches what was loaded, however many grids the damage let through.
        EXPECT_EQ(CPlanGridList::ReadGridInformation(*job), again.GetCount());
    }
    CPlanGridList::SetHooks({}, {});
}
