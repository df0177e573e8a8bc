/*
 * Checks how the quick-access list is kept in the settings: a length under "qatLength" and one
 * numbered entry per command, with 0 for a separator. Loading trusts the stored length only above
 * five and up to a maximum, and falls back to the default list when it is missing or too short.
 * Each test has its own memory store, so the order of the tests does not matter.
 */
#include "shell/QatSettings.h"

#include "shell/RibbonTable.h"

#include <gtest/gtest.h>

TEST(QatSettings, DefaultListWithoutStoredLength)
{
    platform::MemorySettings s;
    EXPECT_EQ(shell::LoadJobQuickAccess(s), shell::DefaultQuickAccess());
}

TEST(QatSettings, FiveStoredEntriesGiveTheDefaultList)
{
    platform::MemorySettings s;
    s.SetInt("QAT", "qatLength", 5);
    // The entries are all present, so it is the length alone that brings the default list.
    for (int i = 0; i < 5; ++i) s.SetInt("QAT", "qat_array" + std::to_string(i), 57600);
    EXPECT_EQ(shell::LoadJobQuickAccess(s), shell::DefaultQuickAccess());
}

TEST(QatSettings, SixStoredEntriesAreRead)
{
    platform::MemorySettings s;
    // Six is the shortest stored length that is accepted; the 0 in second place must survive as a
    // separator.
    const std::vector<int> six{57600, 0, 32801, 32891, 33364, 57665};
    s.SetInt("QAT", "qatLength", 6);
    for (int i = 0; i < 6; ++i) s.SetInt("QAT", "qat_array" + std::to_string(i), six[i]);
    EXPECT_EQ(shell::LoadJobQuickAccess(s), six);
}

TEST(QatSettings, MissingEntryReadsAsSeparator)
{
    platform::MemorySettings s;
    s.SetInt("QAT", "qatLength", 7);
    // Entry 3 is left out, and the entries after it keep their places.
    for (int i = 0; i < 7; ++i)
        if (i != 3) s.SetInt("QAT", "qat_array" + std::to_string(i), 32801);
    EXPECT_EQ(shell::LoadJobQuickAccess(s),
              (std::vector<int>{32801, 32801, 32801, 0, 32801, 32801, 32801}));
}

TEST(QatSettings, StoresOnlyJobFormListsOfMoreThanFive)
{
    platform::MemorySettings s;
    EXPECT_FALSE(shell::StoreQuickAccess(s, {57600, 57601, 57665, 0, 32801, 32891}, false));
    EXPECT_FALSE(shell::StoreQuickAccess(s, {57600, 57601, 57665, 0, 32801}, true));
    // Both refusals leave the section untouched, without even a length.
    EXPECT_TRUE(s.ValueNames("QAT").empty());
    EXPECT_TRUE(shell::StoreQuickAccess(s, {57600, 57601, 57665, 0, 32801, 32891}, true));
    EXPECT_EQ(s.GetInt("QAT", "qatLength", 0), 6);
    // The separator is written as a real 0; a missing entry would give -1 here.
    EXPECT_EQ(s.GetInt("QAT", "qat_array3", -1), 0);
    EXPECT_EQ(s.GetInt("QAT", "qat_array5", -1), 32891);
}

TEST(QatSettings, LeftoversOfALongerListStayAndAreNotRead)
{
    platform::MemorySettings s;
    const std::vector<int> eight{57600, 57601, 57665, 0, 32801, 32891, 32884, 32885};
    const std::vector<int> six{32826, 32781, 32782, 32783, 32784, 32926};
    ASSERT_TRUE(shell::StoreQuickAccess(s, eight, true));
    ASSERT_TRUE(shell::StoreQuickAccess(s, six, true));
    EXPECT_EQ(s.GetInt("QAT", "qatLength", 0), 6);
    // The shorter list overwrites entries 0 to 5 only, and the new length keeps 6 and 7 from being
    // read.
    EXPECT_EQ(s.GetInt("QAT", "qat_array6", -1), 32884);
    EXPECT_EQ(s.GetInt("QAT", "qat_array7", -1), 32885);
    EXPECT_EQ(shell::LoadJobQuickAccess(s), six);
}

TEST(QatSettings, DamagedLengthIsBounded)
{
    platform::MemorySettings s;
    s.SetInt("QAT", "qatLength", 2000000000);
    // The length is cut to the maximum, so a damaged value cannot ask for two billion entries.
    EXPECT_EQ(shell::LoadJobQuickAccess(s).size(), static_cast<size_t>(shell::kMaxLength));
}
