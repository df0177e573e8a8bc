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
        CPlanGridList::SetHooks({}, {});
        ASSERT_EQ(damaged.GetCount(), 2);
        EXPECT_DOUBLE_EQ(damaged.GetAt(1).extentX, 300.0);
        ASSERT_NE(prompt.Scripted(), nullptr);
        EXPECT_TRUE(prompt.Scripted()->Saw("\"gradinggrid1\""));
    }
}
