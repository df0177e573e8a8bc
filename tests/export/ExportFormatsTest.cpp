// The exports declare themselves in their writers' files; the job document's
// command table is read from the declarations. An export declared here, in a
// file of its own, is known like any other.
#include "export/ExportFormats.h"

#include <gtest/gtest.h>

#include <set>

#include "export/AgdExport.h"
#include "export/ShapefileExport.h"
#include "export/TopconCivilExport.h"
#include "export/TrimbleMachineDesign.h"
#include "export/DrainShapeExport.h"

namespace {

constexpr int kTestCommand = 39992;

const exportfmt::DeclareExportFormat kTestExport{{
    .command = kTestCommand,
    .label = "Test design",
    .runs = "CExportTestDesign",
    .documentCommand = false,
    .extension = "tds",
}};

TEST(ExportFormats, AnExportDeclaredInItsOwnFileIsKnown)
{
    const exportfmt::ExportFormat* found = nullptr;
    for (const exportfmt::ExportFormat& f : exportfmt::ExportFormats())
        if (f.command == kTestCommand) found = &f;
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->runs, "CExportTestDesign");
    EXPECT_STREQ(found->extension, "tds");
    // Not one of the document's commands: the document's table leaves it out.
    EXPECT_EQ(exportfmt::FindExportCommand(kTestCommand), nullptr);
}

TEST(ExportFormats, EveryExportIsDeclaredOnceInCommandOrder)
{
    std::set<int> commands;
    int previous = 0;
    for (const exportfmt::ExportFormat& f : exportfmt::ExportFormats()) {
        SCOPED_TRACE(f.label);
        EXPECT_TRUE(commands.insert(f.command).second);
        EXPECT_GT(f.command, previous);
        previous = f.command;
    }
    for (int id : {exportfmt::kCommandExportTrimbleMachine, exportfmt::kCommandExportAgd,
                   exportfmt::kCommandExportCivil, exportfmt::kCommandExportShapeSmartLevel,
                   exportfmt::kCommandExportEsriShape})
        EXPECT_NE(exportfmt::FindExportCommand(id), nullptr) << id;
    // The drains' shapefile is declared too, though the document does not carry it.
    EXPECT_TRUE(commands.count(exportfmt::kCommandExportDrainShape));
    EXPECT_EQ(exportfmt::FindExportCommand(exportfmt::kCommandExportDrainShape), nullptr);
}

}  // namespace
