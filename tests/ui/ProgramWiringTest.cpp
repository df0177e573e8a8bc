// The program's own wiring: started as its main starts it, every hook a
// lower layer offers is installed, and the plan view's command map agrees
// with the handlers the subsystems registered.
#include "tests/ui/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/HookList.h"
#include "planview/PlanCommandMap.h"
#include "kit/ui/CommandRegistry.h"

namespace {

class ProgramWiringTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        shelltest::ShellTest::SetUp();
        // As OnInit: the panes first, then the start-up.
        CBrantlowApp::RegisterProgramPanes();
        ASSERT_NE(Start(), nullptr);
    }
};

TEST_F(ProgramWiringTest, EveryListedHookIsInstalledAtStartUp)
{
    const std::vector<core::HookState> hooks = core::ListHooks();
    // The list is made by the hooks themselves: an empty one means the
    // listing broke, not that there is nothing to install.
    ASSERT_GE(hooks.size(), 20u);
    std::string missing;
    for (const core::HookState& h : hooks)
        if (!h.installed) missing += "\n  " + h.name;
    EXPECT_TRUE(missing.empty()) << "not installed by the program:" << missing;
}

TEST_F(ProgramWiringTest, CommandMapAgreesWithTheRegisteredHandlers)
{
    // Subsystems the program has: a command may be disabled because one of
    // its own dialogs or tables is missing, never because one of these is.
    const std::vector<std::string> built = {"drains are",
                                            "pipes are",
                                            "banks, stops and outlets are",
                                            "the reports are",
                                            "best-fit grading",
                                            "design contours and grid creation are",
                                            "outlet gridding",
                                            "drainage lines and catchments are"};
    for (const planview::PlanCommand& c : planview::PlanCommandMap()) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.label);
        switch (c.route) {
        case planview::CommandRoute::Registered:
            EXPECT_TRUE(kit::IsRegistered(c.id)) << "mapped as registered, but nobody registers it";
            break;
        case planview::CommandRoute::Disabled: {
            EXPECT_FALSE(kit::IsRegistered(c.id))
                << "registered by its subsystem, but the map still disables it: " << c.reason;
            const std::string reason = c.reason;
            EXPECT_FALSE(reason.empty());
            for (const std::string& b : built)
                EXPECT_EQ(reason.find(b), std::string::npos)
                    << "the reason names a subsystem the program has: " << reason;
            break;
        }
        default:
            break;
        }
    }
}

}  // namespace
