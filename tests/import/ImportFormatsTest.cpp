// The formats declare themselves in their readers' files: the flag table, the
// command table, the import dialog's own-window buttons and the opening of
// foreign files are all read from the declarations. A format declared here,
// in a file of its own, takes part like any other.
#include "import/ImportReader.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "import/ImportCommands.h"
#include "import/PendingImport.h"

namespace {

constexpr int kTestCommand = 39991;

const import::DeclareImportFormat kTestFormat{{
    .command = kTestCommand,
    .label = "Test survey",
    .initialName = "*.tsv",
    .filter = "test files (*.tsv) | *.tsv||",
    .tail = import::Tail::C,
    .buttonText = "Import test survey",
    .read =
        [](import::ImportContext&) {
            import::ImportSummary summary;
            summary.status = import::ReadStatus::Imported;
            return summary;
        },
}};

TEST(ImportFormats, AFormatDeclaredInItsOwnFileIsOfferedEverywhere)
{
    const import::ImportCommandInfo* command = import::FindImportCommand(kTestCommand);
    ASSERT_NE(command, nullptr);
    EXPECT_STREQ(command->label, "Test survey");
    EXPECT_EQ(import::WxFilter(command->filter), "test files (*.tsv)|*.tsv");
    EXPECT_EQ(command->tail, import::Tail::C);
    EXPECT_EQ(command->readerFlag, import::kNoFlag);

    // A format with a window of its own and a reader without one: a button of
    // the import dialog.
    bool offered = false;
    for (const import::OwnDialogReader& reader : import::OwnDialogReaders())
        if (reader.command == kTestCommand) {
            offered = true;
            EXPECT_EQ(reader.buttonText, "Import test survey");
            ASSERT_TRUE(reader.read);
        }
    EXPECT_TRUE(offered);
    // Commands keep the order: flagged formats first, own windows after them.
    const auto& table = import::ImportCommandTable();
    bool ownSeen = false;
    for (const auto& info : table) {
        if (info.readerFlag == import::kNoFlag)
            ownSeen = true;
        else
            EXPECT_FALSE(ownSeen) << info.label;
    }
}

TEST(ImportFormats, EveryFormatIsDeclaredOnce)
{
    std::set<int> commands, flags, kinds, places;
    std::set<std::string> extensions;
    for (const import::ImportFormat& f : import::ImportFormats()) {
        SCOPED_TRACE(f.label);
        EXPECT_TRUE(commands.insert(f.command).second);
        if (f.flag != import::kNoFlag) {
            EXPECT_TRUE(flags.insert(f.flag).second);
            ASSERT_GE(f.flag, 0);
            ASSERT_LT(f.flag, import::kReaderFlagCount);
            // The flag table's row is the format's.
            const import::ReaderInfo& row = import::InfoOf(static_cast<import::ReaderFlag>(f.flag));
            EXPECT_EQ(row.command, f.command);
            EXPECT_STREQ(row.memberName, f.memberName);
        }
        if (f.opening) {
            EXPECT_TRUE(kinds.insert(static_cast<int>(f.opening->kind)).second);
            EXPECT_TRUE(places.insert(f.opening->place).second);
            EXPECT_TRUE(extensions.insert(f.opening->extension).second);
            EXPECT_STREQ(import::ImportKindExtension(f.opening->kind), f.opening->extension);
            if (f.opening->opensAsJob)
                EXPECT_EQ(import::ForeignKindOfExtension(f.opening->extension),
                          static_cast<int>(f.opening->kind));
        }
    }
    // Each of the ten pending kinds is some format's.
    EXPECT_EQ(kinds.size(), static_cast<std::size_t>(import::kPendingImportKinds));
}

}  // namespace
